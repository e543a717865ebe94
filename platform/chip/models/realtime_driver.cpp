#include "platform/chip/models/realtime_driver.h"

#include <time.h>
#include <unistd.h>

#include "platform/shared/shared.h"

namespace chip {
namespace {

// The driver whose step this thread runs, so that a stop from the step only asks.
thread_local const RealtimeDriver* t_running = nullptr;

}  // namespace

bool RealtimeDriver::start(uint64_t period_ns, Step step, void* context) {
  if (thread_ || !step) return false;
  process_ = getpid();  // first: from here on no other process stops it
  step_ = step;
  context_ = context;
  period_ns_ = period_ns;
  stop_asked_ = 0;
  thread_ = new std::thread(hs::start_running([this] { run(); }));
  return true;
}

void RealtimeDriver::run() {
  t_running = this;
  while (!stop_asked_.load()) {
    const uint64_t wait = step_(context_, period_ns_);
    if (wait == kDone) break;
    if (wait == 0) continue;
    timespec ts{static_cast<time_t>(wait / 1000000000u), static_cast<long>(wait % 1000000000u)};
    ::nanosleep(&ts, nullptr);
  }
  t_running = nullptr;
}

void RealtimeDriver::stop() noexcept {
  if (t_running == this) {  // from the step: the thread ends when it returns
    stop_asked_ = 1;
    return;
  }
  if (process_ != 0 && process_ != getpid()) return;  // another process's thread (or one starting there)
  stop_asked_ = 1;
  if (!thread_) return;
  if (thread_->joinable()) thread_->join();
  delete thread_;
  thread_ = nullptr;
  process_ = 0;
}

void RealtimeDriver::forget() {
  thread_ = nullptr;
  process_ = 0;
}

bool RealtimeDriver::ours() const { return thread_ && process_ == getpid(); }

}  // namespace chip
