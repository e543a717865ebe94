// The tests' one wait for an event: a condition that another thread, a
// child process or the running set brings about, looked at again and again
// with one generous bound of wall time. The bound only keeps a broken
// implementation from hanging its test; it is not a measure of speed, so a
// host loaded at twice its cores (or more) still sees every event long
// before it. A wait that times out prints where it was, what it waited for
// and, when the caller says how, what it saw last.
#pragma once

#include <errno.h>
#include <poll.h>
#include <time.h>

#include <concepts>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/testing/source_location.h"

namespace vyrtest {

// The bound of every wait, in seconds of wall time: 120, or the
// environment's VYR_WAIT_SECONDS.
inline int wait_bound_seconds() {
  const char* s = std::getenv("VYR_WAIT_SECONDS");
  const int n = s ? std::atoi(s) : 0;
  return n > 0 ? n : 120;
}

inline long long wait_clock_ns() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

// The wall bound of a loop that waits in steps of its own (one that moves
// the manual clock a step at a time until an event, or hands work over piece
// by piece): `passed()` answers whether the bound has gone by since the
// guard was made and, the first time it has, prints where and what the loop
// waited for (`over()` answers the same without a word). A bound longer
// than the wait bound is kept, a shorter one is raised to it, as for
// wait_until.
class WallBound {
 public:
  explicit WallBound(const char* what = nullptr, long long bound_ms = 0,
                     vyrtest::source_location where = vyrtest::source_location::current())
      : what_(what), where_(where) {
    bound_ms_ = bound_ms > wait_bound_seconds() * 1000LL ? bound_ms : wait_bound_seconds() * 1000LL;
    end_ns_ = wait_clock_ns() + bound_ms_ * 1000000LL;
  }
  bool over() const { return wait_clock_ns() > end_ns_; }
  bool passed() {
    if (!over()) return false;
    if (!said_) {
      said_ = true;
      std::fprintf(stderr, "%s:%u: waited %lld s for %s: it never came\n", where_.file_name(),
                   static_cast<unsigned>(where_.line()), bound_ms_ / 1000, what_ ? what_ : "the condition");
    }
    return true;
  }

 private:
  const char* what_;
  vyrtest::source_location where_;
  long long bound_ms_ = 0;
  long long end_ns_ = 0;
  bool said_ = false;
};

// Waits until `done()` holds: true, or false once the bound has passed
// (`done` is asked once more at the end). A wait whose work is long by
// nature (a whole scan) may give a longer bound in milliseconds; a shorter
// one than the bound is taken as the bound. The looks start 100 us apart and
// space out to 10 ms, so a long wait costs a loaded host little.
template <typename Done>
bool wait_until(Done done, const char* what, long long bound_ms = 0,
                vyrtest::source_location where = vyrtest::source_location::current()) {
  WallBound bound(what, bound_ms, where);
  long long nap_ns = 100000;
  while (!done()) {
    if (bound.over()) {
      if (done()) return true;
      bound.passed();
      return false;
    }
    timespec nap{0, static_cast<long>(nap_ns)};
    ::nanosleep(&nap, nullptr);
    if (nap_ns < 10000000) nap_ns *= 2;
  }
  return true;
}

// The same, printing what `seen()` (a std::string) says of the last look when the bound passes.
template <typename Done, typename Seen>
  requires std::invocable<Seen>
bool wait_until(Done done, const char* what, Seen seen, long long bound_ms = 0,
                vyrtest::source_location where = vyrtest::source_location::current()) {
  if (wait_until(done, what, bound_ms, where)) return true;
  std::fprintf(stderr, "%s:%u: last seen: %s\n", where.file_name(), static_cast<unsigned>(where.line()),
               std::string(seen()).c_str());
  return false;
}

// The layers' short form: `eventually(done)` or `eventually(done, bound_ms)`
// for work long by nature.
template <typename Done>
bool eventually(Done done, long long bound_ms = 0,
                vyrtest::source_location where = vyrtest::source_location::current()) {
  return wait_until(done, nullptr, bound_ms, where);
}

// Waits until `fd` is ready for `events` (POLLIN: a byte on a pipe, a line
// on a terminal; POLLOUT: room to write), or has hung up or failed, which
// the next read or write then tells: true, or false once the wait bound has
// passed. The wait is the descriptor's own, so it ends the moment it is ready.
inline bool wait_ready(int fd, short events, const char* what = nullptr,
                       vyrtest::source_location where = vyrtest::source_location::current()) {
  WallBound bound(what, 0, where);
  for (;;) {
    pollfd p{fd, events, 0};
    const int r = ::poll(&p, 1, 1000);  // a second at a time, so that the bound is looked at
    if (r > 0) return true;
    if (r < 0 && errno != EINTR) return false;
    if (bound.passed()) return false;
  }
}

// Waits until `done()` holds while another thread moves a clock (a pump
// moving the manual clock): true, or false once `now_ns()` has moved
// `bound_ns` past its reading at the start, the wait's bound in that
// clock's time. A loaded host that runs the pump slowly makes the wait
// longer, never wrong; only a clock that stands still for the wait bound of
// wall time ends it too. A wait that ends without `done` says which bound
// passed.
template <typename Done, typename Now>
bool wait_on_clock(Done done, const char* what, Now now_ns, unsigned long long bound_ns,
                   vyrtest::source_location where = vyrtest::source_location::current()) {
  const unsigned long long start = now_ns();
  unsigned long long seen = start;
  WallBound still(what, 0, where);
  long long nap_ns = 100000;
  while (!done()) {
    const unsigned long long now = now_ns();
    if (now - start > bound_ns) {
      if (done()) return true;
      std::fprintf(stderr, "%s:%u: waited %llu ms of its clock for %s: it never came\n", where.file_name(),
                   static_cast<unsigned>(where.line()), bound_ns / 1000000, what ? what : "the condition");
      return false;
    }
    if (now != seen) {
      seen = now;
      still = WallBound(what, 0, where);
    } else if (still.over()) {
      if (done()) return true;
      still.passed();
      std::fprintf(stderr, "%s:%u: its clock stood still at %llu ns\n", where.file_name(),
                   static_cast<unsigned>(where.line()), now);
      return false;
    }
    timespec nap{0, static_cast<long>(nap_ns)};
    ::nanosleep(&nap, nullptr);
    if (nap_ns < 10000000) nap_ns *= 2;
  }
  return true;
}

}  // namespace vyrtest
