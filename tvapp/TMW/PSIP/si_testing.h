// Helpers of the SI table engine's tests: one host machine on the manual
// clock for the whole binary (the engine's semaphores, events and threads
// are the chip library's kernel objects), and waits for what another
// thread brings about.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "hwaccess/lld/door/lld_kobj.h"
#include "hwaccess/testing/test_machine.h"
#include "platform/testing/wait.h"
#include "tvapp/chiplib/os/os_device.h"
#include "tvapp/chiplib/os/os_testing.h"

namespace sitest {

class MachineEnvironment : public ostest::MachineEnvironment {
 public:
  explicit MachineEnvironment(const char* microcode = nullptr) : ostest::MachineEnvironment(options(microcode)) {}

 private:
  static vyrtest::MachineOptions options(const char* microcode) {
    vyrtest::MachineOptions o = vyrtest::manual_clock();
    o.tspf_microcode = microcode;
    return o;
  }
};

// The tests' one wait for an event (platform/testing/wait.h).
using vyrtest::eventually;

// Threads asleep in the kernel on a semaphore, or on one of the chip library's events (timed or not; 0 for no
// event, or before the table is there).
inline uint32_t sem_sleepers(uint32_t id) { return lld_sem_table()[id - 1].wq.sleepers; }
inline uint32_t event_sleepers(uint32_t id) {
  const lld_event_entry* table = lld_event_table();
  return table && id >= 1 && id <= 128 ? table[id - 1].wq.sleepers : 0;
}

}  // namespace sitest
