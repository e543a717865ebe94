// Board control's reader threads run with cancellation off, so that ending
// one (VyrCore_TaskDelete) takes effect only where it waits for input,
// never while it holds a lock or is inside the driver.
#pragma once

#include <pthread.h>
#include <unistd.h>

#include <cstddef>

namespace bcm {

inline void cancel_off() { pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, nullptr); }

// Runs f (a wait for input) with cancellation on.
template <typename F>
auto cancellable(F f) {
  int old = 0;
  pthread_setcancelstate(PTHREAD_CANCEL_ENABLE, &old);
  auto r = f();
  pthread_setcancelstate(old, nullptr);
  return r;
}

inline ssize_t read_input(int fd, void* buf, size_t size) {
  return cancellable([&] { return ::read(fd, buf, size); });
}

// Host: the longest a join waits (in real time) for one of board control's
// threads to end. Generous: a thread that ends within a board second on the
// set may take far longer on a loaded host, or under a test's pump that
// moves the clock step by step, and a join that gives up early leaves the
// thread running into the next start.
inline constexpr int kHostJoinMs = 120000;

}  // namespace bcm
