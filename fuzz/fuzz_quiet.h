// The fuzz targets run the set's code millions of times: what it prints on
// the standard output goes to /dev/null (VYR_FUZZ_VERBOSE=1 keeps it, for
// reading what a found input does). libFuzzer and the sanitizers report on
// the standard error, which stays.
//
// A target whose host machine (or board) lives until the process ends
// also ends the process without the static destructors: the machine's
// threads (serial-line relays, the chip model's timers, the set's own
// threads) still run then, and the destructors would free the host
// layers' objects under them. libFuzzer has checked every input for leaks
// by then; the replay makes its leak check before it ends.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace fuzzquiet {

inline void exit_with_host_up() {
  static bool done = false;
  if (done) return;
  done = true;
  on_exit(
      [](int status, void*) {
        std::fflush(stdout);
        std::fflush(stderr);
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
