// A structure-aware fuzz of the ioctl door. For every command word of the
// table it builds records from the command's own layout, with edge values
// (0, -1, INT_MAX, INT_MIN, sizes at and past the limits), ids that earlier
// calls handed out, and argument pointers into the caller's own buffers, at
// the edge of a guard page or into kernel memory. Valid requests succeed
// often enough to reach the deep paths: kernel and video memory, shared
// blocks, queue posts and the firmware dispatcher, kernel objects, PLL
// requests and stream elements, hardware reservations and their clean-ups
// on a frame block whose records the caller scribbles on, block clocks, the
// XCLK power saving, the real-time clock and the register log. No sanitizer
// report, no hang, and every byte of kernel memory and every page back after
// the last close.
//
// Bounded for CI: a few seeds (printed) of a fixed number of calls each.
// VYR_FUZZ_ITERATIONS=<calls per seed> and VYR_FUZZ_SEEDS=<count> run it
// longer; VYR_FUZZ_SEED=<seed> repeats one seed.
#include <cstdio>
#include <cstdlib>
#include <random>

#include <gtest/gtest.h>

#include "hwaccess/lld/door/lld_ioctl_fuzz_util.h"
#include "hwaccess/lld/door/lld_kobj.h"
#include "hwaccess/testing/test_machine.h"
#include "platform/clock/clock.h"
#include "platform/kernel/hostkernel.h"
#include "platform/shared/shared.h"

namespace {

using lldfuzz::kio;
using lldfuzz::kMs;

unsigned long env_number(const char* name, unsigned long fallback) {
  const char* v = std::getenv(name);
  if (!v || !*v) return fallback;
  char* end = nullptr;
  unsigned long n = std::strtoul(v, &end, 0);
  return end && *end == 0 ? n : fallback;
}

TEST(IoctlFuzz, EveryCommandSurvivesEdgeRecordsAndReleasesEverything) {
  std::setvbuf(stdout, nullptr, _IONBF, 0);  // the seed is on the console before any crash
  const unsigned long iterations = env_number("VYR_FUZZ_ITERATIONS", 1500);
  const unsigned long seeds = env_number("VYR_FUZZ_SEEDS", 3);
  const unsigned long first_seed = env_number("VYR_FUZZ_SEED", 0x5EED0000);
  for (unsigned long s = 0; s < seeds; ++s) {
    const uint32_t seed = static_cast<uint32_t>(first_seed + s);
    std::printf("ioctl fuzz: seed 0x%08x, %lu calls (VYR_FUZZ_SEED=0x%08x repeats it)\n", seed, iterations, seed);
    SCOPED_TRACE(testing::Message() << "seed 0x" << std::hex << seed);
    vyrtest::MachineOptions o;
    o.manual_clock = true;
    vyrtest::TestMachine m(o);
    ASSERT_EQ(m.load_result(), 0);
    hwaccess_set_debug_level(0);
    const size_t arena_before = hs::arena_bytes_in_use();
    const uint32_t pages_before = hk_nr_free_pages();
    uint8_t* kernel_block = static_cast<uint8_t*>(hk_kmalloc(1024));
    lldfuzz::Clients c;
    ASSERT_EQ(lldfuzz::open_clients(&c), 0);
    uint32_t successes = 0, allocations = 0, messages = 0, plls = 0, streams = 0, reservations = 0;
    {
      lldfuzz::Fuzzer<std::mt19937> f(std::mt19937(seed), c.a, c.b, kernel_block, c.frame);
      for (unsigned long i = 0; i < iterations; ++i) {
        f.call();
        if (i % 64 == 63) pc::advance(20 * kMs);  // the firmware's timers run now and then
      }
      f.finish();
      successes = f.successes();
      allocations = f.allocations();
      messages = f.messages();
      plls = f.plls();
      streams = f.streams();
      reservations = f.reservations();
      EXPECT_FALSE(f.hung());
    }
    lldfuzz::close_clients(&c);
    hk_kfree(kernel_block);
    std::printf(
        "ioctl fuzz: seed 0x%08x: %u calls succeeded; %u allocations, %u queued messages, %u PLL requests, %u stream "
        "requests on set-up elements or lists, %u reservations with a frame block\n",
        seed, successes, allocations, messages, plls, streams, reservations);
    EXPECT_GT(successes, iterations / 3) << "valid requests must succeed often";
    EXPECT_GT(allocations, iterations / 100) << "memory and kernel objects";
    EXPECT_GT(messages, iterations / 300) << "posts that came back through a queue";
    EXPECT_GT(plls, iterations / 200) << "PLL requests";
    EXPECT_GT(streams, iterations / 150) << "stream requests on set-up elements or lists";
    EXPECT_GT(reservations, iterations / 300) << "reservations and releases that reach the clean-ups";
    EXPECT_EQ(hs::arena_bytes_in_use(), arena_before) << "kernel memory back at its baseline";
    EXPECT_EQ(hk_nr_free_pages(), pages_before) << "every page back";
    for (int i = 0; i < VYRHW_KOBJ_ENTRIES; ++i) {
      EXPECT_EQ(lld_sem_table()[i].kind, -1) << "semaphore " << i + 1;
      EXPECT_EQ(lld_event_table()[i].state, -1) << "event " << i + 1;
    }
  }
}

}  // namespace
