#include "platform/chip/models/system/realtime_driver.h"

#include <errno.h>
#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>

#include "platform/clock/clock.h"
#include "platform/shared/shared.h"

namespace chip {
namespace {

// The driver whose step this thread runs, so that a stop from the step only asks.
thread_local const RealtimeDriver* t_running = nullptr;

}  // namespace

bool RealtimeDriver::start(uint64_t period_ns, Step step, void* context, const char* name) {
  if (thread_ || !step) return false;
  std::snprintf(name_, sizeof name_, "%s", name ? name : "");
  process_ = getpid();  // first: from here on no other process stops it
  step_ = step;
  context_ = context;
  period_ns_ = period_ns;
  stop_asked_ = 0;
  state_ = kStepping;
  hs::wake_init(&wake_);
  thread_ = new std::thread(hs::start_running([this] { run(); }));
  return true;
}

void RealtimeDriver::run() {
  t_running = this;
  if (name_[0]) pthread_setname_np(pthread_self(), name_);
  while (!stop_asked_.load()) {
    hs::fork_point();  // between steps: one that answers "at once" again and again never sleeps
    state_.store(kStepping);
    const uint64_t wait = step_(context_, period_ns_);
    if (wait == kDone || stop_asked_.load()) break;
    if (wait == 0) continue;
    const uint64_t now = pc::now_ns();
    uint64_t moment = wait == kUntilWoken || wait > UINT64_MAX - 1 - now ? UINT64_MAX : now + wait;
    if (moment < kFirstMoment) moment = kFirstMoment;
    uint64_t stepping = kStepping;
    // A wake that came while the step ran: what it looked at may have changed, so it runs again.
    if (!state_.compare_exchange_strong(stepping, moment)) continue;
    sleep_until(moment, wait);
  }
  state_.store(kStepping);
  t_running = nullptr;
}

void RealtimeDriver::sleep_until(uint64_t moment_ns, uint64_t wait_ns) {
  if (moment_ns == UINT64_MAX) {
    hs::Rest rest;
    while (sem_wait(&wake_) != 0 && errno == EINTR) {
    }
  } else {
    hs::wake_wait(&wake_, hs::monotonic_ns() + wait_ns);
  }
  // A wake given as the sleep ended by itself is not kept for the next one.
  while (sem_trywait(&wake_) == 0) {
  }
}

void RealtimeDriver::wake_by(uint64_t moment_ns) {
  if (t_running == this) return;  // the step answers after what it changed
  uint64_t s = state_.load();
  for (;;) {
    if (s == kWoken) return;
    if (s != kStepping && s <= moment_ns) return;  // it wakes by then
    if (state_.compare_exchange_weak(s, kWoken)) break;
  }
  // From a sleep (not from a step): the thread waits on the wake. Only one waker gets here per sleep.
  if (s != kStepping) hs::wake_give(&wake_);
}

void RealtimeDriver::wake() { wake_by(0); }

uint64_t RealtimeDriver::asleep_until() const {
  const uint64_t s = state_.load();
  return s < kFirstMoment ? 0 : s;
}

void RealtimeDriver::stop() noexcept {
  if (t_running == this) {  // from the step: the thread ends when it returns
    stop_asked_ = 1;
    return;
  }
  if (process_ != 0 && process_ != getpid()) return;  // another process's thread (or one starting there)
  stop_asked_ = 1;
  if (!thread_) return;
  wake();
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
