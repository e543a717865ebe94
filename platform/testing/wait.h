// The tests' one wait for an event: a condition that another thread, a
// child process or the running set brings about, looked at again and again
// with one generous bound of wall time. The bound only keeps a broken
// implementation from hanging its test; it is not a measure of speed, so a
// host loaded at twice its cores (or more) still sees every event long
// before it. A wait that times out prints where it was, what it waited for
// and, when the caller says how, what it saw last.
#pragma once

#include <time.h>

#include <concepts>
#include <cstdio>
#include <cstdlib>
#include <source_location>
#include <string>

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

// Waits until `done()` holds: true, or false once the bound has passed
// (`done` is asked once more at the end). A wait whose work is long by
// nature (a whole scan) may give a longer bound in milliseconds; a shorter
// one than the bound is taken as the bound. The looks start 100 us apart and
// space out to 10 ms, so a long wait costs a loaded host little.
template <typename Done>
bool wait_until(Done done, const char* what, long long bound_ms = 0,
                std::source_location where = std::source_location::current()) {
  const long long bound = bound_ms > wait_bound_seconds() * 1000LL ? bound_ms : wait_bound_seconds() * 1000LL;
  const long long end = wait_clock_ns() + bound * 1000000LL;
  long long nap_ns = 100000;
  while (!done()) {
    if (wait_clock_ns() > end) {
      if (done()) return true;
      std::fprintf(stderr, "%s:%u: waited %lld s for %s: it never came\n", where.file_name(),
                   static_cast<unsigned>(where.line()), bound / 1000, what ? what : "the condition");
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
                std::source_location where = std::source_location::current()) {
  if (wait_until(done, what, bound_ms, where)) return true;
  std::fprintf(stderr, "%s:%u: last seen: %s\n", where.file_name(), static_cast<unsigned>(where.line()),
               std::string(seen()).c_str());
  return false;
}

// The layers' short form: `eventually(done)` or `eventually(done, bound_ms)`
// for work long by nature.
template <typename Done>
bool eventually(Done done, long long bound_ms = 0, std::source_location where = std::source_location::current()) {
  return wait_until(done, nullptr, bound_ms, where);
}

}  // namespace vyrtest
