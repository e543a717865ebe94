// Test helpers of the OS layer: the core console's text, captured, a test
// fixture with a host machine that leaves the process's device closed, and
// a host machine with the OS layer started, for a test or for the whole
// binary (MachineEnvironment).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>

#include "hwaccess/testing/device_testing.h"
#include "hwaccess/testing/test_machine.h"
#include "tvapp/chiplib/os/os_device.h"
#include "tvapp/chiplib/os/os_pending.h"

namespace ostest {

inline std::mutex& console_lock() {
  static std::mutex m;
  return m;
}
inline std::string& console_text() {
  static std::string s;
  return s;
}
inline void console_sink(const char* text) {
  std::lock_guard<std::mutex> guard(console_lock());
  console_text() += text;
}

// Captures the console while in scope.
class ConsoleCapture {
 public:
  ConsoleCapture() {
    clear();
    VyrCore_HostSetConsoleSink(console_sink);
  }
  ~ConsoleCapture() { VyrCore_HostSetConsoleSink(nullptr); }
  ConsoleCapture(const ConsoleCapture&) = delete;
  ConsoleCapture& operator=(const ConsoleCapture&) = delete;
  std::string text() const {
    std::lock_guard<std::mutex> guard(console_lock());
    return console_text();
  }
  bool contains(const std::string& s) const { return text().find(s) != std::string::npos; }
  void clear() {
    std::lock_guard<std::mutex> guard(console_lock());
    console_text().clear();
  }
};

// A host machine per test. The OS layer is stopped before a new machine
// starts and again while the machine still runs at the end.
class MachineTest : public ::testing::Test {
 protected:
  void boot(const vyrtest::MachineOptions& o = vyrtest::MachineOptions()) {
    Os_Initialize(0);
    m_.reset();
    m_ = std::make_unique<vyrtest::TestMachine>(o);
    ASSERT_TRUE(m_->ok());
  }
  void TearDown() override {
    Os_Initialize(0);
    m_.reset();
  }
  std::unique_ptr<vyrtest::TestMachine> m_;
};

// A host machine with `hwaccess` loaded (on the options given) and the OS
// layer started in this process, held in `machine`; stop_machine stops the
// OS layer and powers the machine off.
inline void start_machine(std::unique_ptr<vyrtest::TestMachine>& machine, const vyrtest::MachineOptions& o) {
  ASSERT_NO_FATAL_FAILURE(vyrtest::power_on(machine, o));
  ASSERT_EQ(Os_Initialize(1), 1);
}
inline void stop_machine(std::unique_ptr<vyrtest::TestMachine>& machine) {
  Os_Initialize(0);
  machine.reset();
}

// One such machine for the whole binary (a global test environment), on the
// manual clock unless the options say otherwise. An environment of a test
// binary's own derives from it: its start() runs once the machine is up,
// its stop() before the machine goes.
class MachineEnvironment : public ::testing::Environment {
 public:
  explicit MachineEnvironment(const vyrtest::MachineOptions& o = vyrtest::manual_clock()) : options_(o) {}
  void SetUp() final {
    start_machine(machine_, options_);
    if (!::testing::Test::HasFatalFailure()) start();
  }
  void TearDown() final {
    stop();
    stop_machine(machine_);
  }

 protected:
  virtual void start() {}
  virtual void stop() {}

 private:
  std::unique_ptr<vyrtest::TestMachine> machine_;
  vyrtest::MachineOptions options_;
};

}  // namespace ostest
