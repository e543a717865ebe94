// Test helpers of the OS layer: the core console's text, captured.
#pragma once

#include <mutex>
#include <string>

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

}  // namespace ostest
