// Helpers of the SI table engine's tests: one host machine on the manual
// clock for the whole binary (the engine's semaphores, events and threads
// are the chip library's kernel objects), and waits for what another
// thread brings about.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "hwaccess/lld/lld_kobj.h"
#include "hwaccess/testing/test_machine.h"
#include "tvapp/chiplib/os/os_device.h"

namespace sitest {

class MachineEnvironment : public ::testing::Environment {
 public:
  explicit MachineEnvironment(const char* microcode = nullptr) : microcode_(microcode) {}
  void SetUp() override {
    vyrtest::MachineOptions o;
    o.manual_clock = true;
    o.tspf_microcode = microcode_;
    machine_ = std::make_unique<vyrtest::TestMachine>(o);
    ASSERT_TRUE(machine_->ok());
    ASSERT_EQ(machine_->load_result(), 0);
    ASSERT_EQ(Os_Initialize(1), 1);
  }
  void TearDown() override {
    Os_Initialize(0);
    machine_.reset();
  }

 private:
  const char* microcode_;
  std::unique_ptr<vyrtest::TestMachine> machine_;
};

// Waits in real time (bounded) for what another thread brings about.
template <typename F>
bool eventually(F done, int timeout_ms = 5000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

// Threads asleep in the kernel on a semaphore or an event.
inline uint32_t sem_sleepers(uint32_t id) { return lld_sem_table()[id - 1].wq.sleepers; }
inline uint32_t event_sleepers(uint32_t id) { return lld_event_table()[id - 1].wq.sleepers; }

}  // namespace sitest
