// Test helpers of the OS layer: the core console's text, captured, and a
// test fixture with a host machine that leaves the process's device closed.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>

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

}  // namespace ostest
