// What the HDMI receiver control's registered information callbacks were
// given, collected on the process's collecting thread; a test waits for the
// calls it expects. Header only: the receiver's own tests (hdmi_testing.h)
// and the kernel HDMI handler's tests both use it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/testing/source_location.h"
#include "platform/testing/wait.h"

namespace hdmitest {

class Callbacks {
 public:
  struct Call {
    void* cookie;
    uint32_t component;
    uint32_t bit;
    void* record;
  };
  static void callback(void* cookie, uint32_t component, uint32_t bit, void* record) {
    auto* self = static_cast<Callbacks*>(cookie);
    std::lock_guard<std::mutex> guard(self->mutex_);
    self->calls_.push_back({cookie, component, bit, record});
  }
  // The cookie every registration passes, so that calls reach this record.
  void* cookie() { return this; }
  // Waits until `count` calls came: true when they did.
  bool wait_for(size_t count, vyrtest::source_location where = vyrtest::source_location::current()) {
    return vyrtest::wait_until([&] { return size() >= count; }, "the callbacks' calls",
                               [&] { return std::to_string(size()) + " calls of " + std::to_string(count); }, 0, where);
  }
  size_t size() {
    std::lock_guard<std::mutex> guard(mutex_);
    return calls_.size();
  }
  std::vector<Call> calls() {
    std::lock_guard<std::mutex> guard(mutex_);
    return calls_;
  }

 private:
  std::mutex mutex_;
  std::vector<Call> calls_;
};

}  // namespace hdmitest
