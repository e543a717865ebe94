// Test support of the front-end component: a host board on the manual
// clock with chip 0 open in this process, the real demodulator driver on
// the chip model's demodulator and an RF environment, sleeps that move the
// manual clock by their length, and a recorder of the notification
// callback's events with the manual time of each.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "hwaccess/testing/test_machine.h"
#include "platform/chip/models/frontend/rf_model.h"
#include "platform/clock/clock.h"
#include "platform/testing/source_location.h"
#include "tvapp/chiplib/frontend/fe/hwl_fe.h"
#include "tvapp/chiplib/fw/chip_board_testing.h"
#include "tvapp/chiplib/os/os_testing.h"

namespace fetest {

struct FeEvent {
  HWL_HANDLE context;
  uint32_t event;
  void* user;
  uint64_t at_ns;  // manual time
};

// The events the callback received, in order.
class EventLog {
 public:
  static void callback(HWL_HANDLE context, uint32_t event, void* user);
  std::vector<FeEvent> events();
  std::vector<uint32_t> codes();
  void clear();
  size_t size();
  // Waits until `count` events are in.
  bool wait_for(size_t count, vyrtest::source_location where = vyrtest::source_location::current());

 private:
  std::mutex mutex_;
  std::vector<FeEvent> events_;
};

// The next status thread created starts held: it first runs once another
// thread sleeps. Counts of held threads that started and that returned.
void hold_next_status_thread();
uint32_t held_status_thread_starts();
uint32_t held_status_thread_returns();

// Counts the sleeps that a process's status thread begins after its
// running flag was cleared (null: none). A sleep that it begins while the
// flag is still set lasts until the flag clears, so that a close comes
// while the thread sleeps; wait_watched_thread_asleep waits until the
// thread is in such a sleep.
void watch_late_sleeps(FeProcessContext* process);
uint32_t watched_sleeps();
bool wait_watched_thread_asleep(vyrtest::source_location where = vyrtest::source_location::current());

class FeBoard : public chiptest::ChipBoard {
 protected:
  void SetUp() override;
  void TearDown() override;

  HWL_HANDLE open(uint32_t name, uint32_t mode = HWL_MODE_SHARED, uint32_t* exists = nullptr);
  // Board control's sequence up to the start: Init, period 100 ms,
  // callback with `mask`, Connect 19 with 8-VSB, Acquire, Start.
  void tune(HWL_HANDLE fe, uint32_t khz, uint32_t mask = 12);
  FeContext* shared() const;
  // An 8-VSB source carrying `ts_file` (may be "").
  static void add_source(uint32_t hz, const char* ts_file = "");
  // Waits until the manual clock has reached `ns` (the status thread's
  // sleeps move it).
  static bool wait_until(uint64_t ns, vyrtest::source_location where = vyrtest::source_location::current());

  ostest::ConsoleCapture console_;
  EventLog log_;
};

}  // namespace fetest
