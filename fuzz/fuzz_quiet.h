// The fuzz targets run the set's code millions of times: what it prints on
// the standard output goes to /dev/null (VYR_FUZZ_VERBOSE=1 keeps it, for
// reading what a found input does). libFuzzer and the sanitizers report on
// the standard error, which stays.
//
// A target whose host machine (or board) lives until the process ends
// also ends the process without the static destructors: the machine's
// threads (serial-line relays, the chip model's timers, the set's own
// threads) still run then, and the destructors would free the host
// layers' objects under them. The leak check that the exit would make is
// made first (libFuzzer's check of every input stops once a target keeps
// memory across inputs), and a leak ends the process with 1; the replay
// makes its own before it ends.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#define VYR_FUZZ_EXIT_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VYR_FUZZ_EXIT_LEAK_CHECK 1
#endif
#endif
#ifdef VYR_FUZZ_EXIT_LEAK_CHECK
#include <sanitizer/lsan_interface.h>
#endif

namespace fuzzquiet {

inline void exit_with_host_up() {
  static bool done = false;
  if (done) return;
  done = true;
  on_exit(
      [](int status, void*) {
        std::fflush(stdout);
        std::fflush(stderr);
#ifdef VYR_FUZZ_EXIT_LEAK_CHECK
        if (__lsan_do_recoverable_leak_check() != 0 && status == 0) status = 1;
#endif
        _exit(status);
      },
      nullptr);
}

inline void silence() {
  static bool done = false;
  if (done) return;
  done = true;
  const char* verbose = std::getenv("VYR_FUZZ_VERBOSE");
  if (verbose && *verbose && *verbose != '0') return;
  std::fflush(stdout);
  const int null = ::open("/dev/null", O_WRONLY);
  if (null < 0) return;
  ::dup2(null, STDOUT_FILENO);
  ::close(null);
}

}  // namespace fuzzquiet
