// What the HDMI receiver control's registered information callbacks were
// given, collected on the process's collecting thread; a test waits for the
// calls it expects. Header only: the receiver's own tests (hdmi_testing.h)
// and the kernel HDMI handler's tests both use it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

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
    self->arrived_.notify_all();
  }
  // The cookie every registration passes, so that calls reach this record.
  void* cookie() { return this; }
  // Waits (at most 10 s) until `count` calls came: true when they did.
  bool wait_for(size_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    return arrived_.wait_for(lock, std::chrono::seconds(10), [&] { return calls_.size() >= count; });
  }
  std::vector<Call> calls() {
    std::lock_guard<std::mutex> guard(mutex_);
    return calls_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<Call> calls_;
};

}  // namespace hdmitest
