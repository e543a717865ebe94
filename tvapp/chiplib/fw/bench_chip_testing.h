// Benchmark support: the start every benchmark of the chip makes. The host
// machine comes up (the kernel's log not echoed), then chip 0 opens in this
// process with sleeps skipped: the chip's start waits for an NVM file the
// bench board lacks. What else a benchmark starts in the same window (its 2D
// library, say) runs before the sleeps are back.
#pragma once

#include <cstdio>

#include "hwaccess/testing/test_machine.h"
#include "tvapp/chiplib/fw/hwl_context.h"
#include "tvapp/chiplib/os/os_sync.h"

namespace chiptest {

inline void bench_no_sleep(uint32_t) {}

inline vyrtest::MachineOptions bench_machine_options() {
  vyrtest::MachineOptions options;
  options.echo_kernel_log = false;
  return options;
}

// A benchmark's machine and its chip.
struct BenchChip {
  vyrtest::TestMachine machine{bench_machine_options()};

  // Chip 0 opened and `more` run (when given; true when it started); null
  // after "<bench>: the host machine did not start\n" or "<bench>: <failed>\n"
  // on stderr.
  HwlProcessContext* open(const char* bench, const char* failed = "the chip did not open", bool (*more)() = nullptr) {
    if (!machine.ok()) {
      std::fprintf(stderr, "%s: the host machine did not start\n", bench);
      return nullptr;
    }
    VyrCore_HostSetSleeper(bench_no_sleep);
    HwlProcessContext* chip = nullptr;
    if (Hwl_Open(0, &chip) != 0 || (more && !more())) {
      std::fprintf(stderr, "%s: %s\n", bench, failed);
      return nullptr;
    }
    VyrCore_HostSetSleeper(nullptr);
    return chip;
  }
};

}  // namespace chiptest
