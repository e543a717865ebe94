// Power management through the device node: block clocks counted per
// process, the deferred mode, a process that ends, the XCLK power saving on
// the chip model, and the cache maintenance's range.
#include <signal.h>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "hwaccess/lld/bus/lld_bus_testing.h"
#include "hwaccess/lld/clock/lld_pm.h"
#include "hwaccess/lld/mem/lld_vidmem.h"
#include "hwaccess/testing/device_testing.h"
#include "platform/chip/chip.h"
#include "platform/chip/models/frontend/demod_model.h"
#include "platform/chip/models/buses/gpio_model.h"
#include "platform/chip/models/system/pll_model.h"
#include "platform/chip/models/buses/uart_model.h"

namespace {

using bustest::open_device;
using vyrtest::kio;
using vyrtest::TestMachine;

constexpr uint32_t kRelease = 1, kRequest = 0;

// The low word of the mask carries blocks 0 to 31 and the high word blocks 32 to 63, so block 20
// is bit 20 of the low word. The deferred-mode values pass through the same split:
// 0xFFFFFFFFFFFFFFFD becomes the pair {-3, -1}.
int power(int fd, uint32_t release, uint64_t mask) {
  vyrhw_pm_req r = {0, release, static_cast<uint32_t>(mask), static_cast<uint32_t>(mask >> 32)};
  return kio(fd, VYRHWIOC_PM_POWER_SAVING, &r);
}

// Block 20 is gate 5, bit 8 of PLL register 45; block 2 bit 2 of register 77.
bool block20_on() { return (chip::pll::peek(45) & 0x100u) != 0; }

vyrtest::MachineOptions options() {
  vyrtest::MachineOptions o;
  o.hwaccess_params = "debug=7";
  o.manual_clock = true;
  return o;
}

TEST(Power, TwoProcessesKeepABlockOnUntilBothHaveReleasedIt) {
  TestMachine m(options());
  ASSERT_EQ(m.load_result(), 0);
  int fd = open_device();
  ASSERT_GE(fd, 0);
  ASSERT_FALSE(block20_on());
  ASSERT_EQ(power(fd, kRequest, 1ull << 20), 0);
  EXPECT_TRUE(block20_on());
  // The child opens the device itself, so it is a second client with its own usage slot. The
  // messages fix the order: the child requests, the parent releases and checks, then the child
  // releases and reports the register bit it sees.
  bustest::Forked other([](bustest::Forked& self) {
    int c = open_device();
    if (c < 0 || power(c, kRequest, 1ull << 20) != 0) return 1;
    self.send(1);
    self.receive_or(0);
    power(c, kRelease, 1ull << 20);
    self.send(block20_on() ? 1 : 0);
    self.receive_or(0);
    return 0;
  });
  // The child's 1 says its request has been counted. Releasing before that could switch the block
  // off with no second holder yet. The fallback 9 is neither 0 nor 1, so a failed child cannot
  // pass for an answer.
  ASSERT_EQ(other.receive_or(9), 1u);
  ASSERT_EQ(power(fd, kRelease, 1ull << 20), 0);
  EXPECT_TRUE(block20_on()) << "the other process still needs it";
  // Released again by a process that holds it no more: nothing changes.
  ASSERT_EQ(power(fd, kRelease, 1ull << 20), 0);
  EXPECT_TRUE(block20_on());
  other.send(1);
  EXPECT_EQ(other.receive_or(9), 0u) << "off with the last user";
  other.send(1);
  EXPECT_EQ(other.wait(), 0);
  hd::close(fd);
}

TEST(Power, AtMostEightProcessesCountOnABlock) {
  TestMachine m(options());
  ASSERT_EQ(m.load_result(), 0);
  std::vector<std::unique_ptr<bustest::Forked>> holders;
  // Eight children fill the PM_PROCESS_SLOTS slots of block 21, and each stays blocked in
  // receive_or so that it keeps its slot while the parent tries as the ninth.
  for (int i = 0; i < 8; ++i) {
    holders.push_back(std::make_unique<bustest::Forked>([](bustest::Forked& self) {
      int c = open_device();
      if (c < 0 || power(c, kRequest, 1ull << 21) != 0) return 1;
      self.send(1);
      self.receive_or(0);
      power(c, kRelease, 1ull << 21);
      return 0;
    }));
    // Waiting here for each child makes sure all eight are counted before the parent's own
    // request.
    ASSERT_EQ(holders.back()->receive_or(0), 1u) << i;
  }
  int fd = open_device();
  hk_log_clear();
  // The call still returns 0 when no slot is left; the log line and the slot counts are what show
  // that the ninth was turned away.
  EXPECT_EQ(power(fd, kRequest, 1ull << 21), 0);
  EXPECT_TRUE(hk_log_contains("LLD_PWRM: Max number of procs reached\n"));
  const PmUsageSlot* usage = lld_pm_usage(21);
  ASSERT_NE(usage, nullptr);
  uint32_t total = 0;
  for (uint32_t s = 0; s < PM_PROCESS_SLOTS; ++s) total += usage[s].count;
  EXPECT_EQ(total, 8u) << "the ninth is not counted";
  // The ninth's release changes nothing: it holds no slot.
  EXPECT_EQ(power(fd, kRelease, 1ull << 21), 0);
  // Bit 9 of register 45 is the gate of block 21. It must still be on, because the eight children
  // have not released yet.
  EXPECT_TRUE(chip::pll::peek(45) & 0x200u);
  for (auto& h : holders) {
    h->send(1);
    EXPECT_EQ(h->wait(), 0);
  }
  EXPECT_FALSE(chip::pll::peek(45) & 0x200u) << "off once all eight have released it";
  hd::close(fd);
}

TEST(Power, AlwaysOffBlocksGoOffAtAnyReleaseAndBitsWithoutAClockAreSkipped) {
  TestMachine m(options());
  ASSERT_EQ(m.load_result(), 0);
  int a = open_device(), b = open_device();
  // Bit 8 names a block without a clock. The call succeeds all the same and block 0 from the same
  // mask is switched on.
  ASSERT_EQ(power(a, kRequest, 1ull << 0 | 1ull << 8), 0);
  ASSERT_EQ(power(b, kRequest, 1ull << 0), 0);
  EXPECT_EQ(chip::pll::peek(77) & 0x1u, 0x1u);
  EXPECT_EQ(lld_pm_usage(8), nullptr) << "block 8 has no clock";
  // File b still holds block 0 here, yet the release by a alone clears bit 0 of register 77. For
  // an ordinary block such as 20 the second holder would have kept it on.
  ASSERT_EQ(power(a, kRelease, 1ull << 0), 0);
  EXPECT_EQ(chip::pll::peek(77) & 0x1u, 0u) << "block 0 goes off whoever else holds it";
  // A process that ends releases what it held.
  ASSERT_EQ(power(b, kRequest, 1ull << 26), 0);
  // Block 26 shows in two bits of register 158, 0x40 and 0x400; both must come on with the request
  // and go off together.
  EXPECT_EQ(chip::pll::peek(158) & 0x440u, 0x440u);
  // No release call precedes the close, so the bits can go off only through the release of the
  // client's file.
  hd::close(b);
  EXPECT_EQ(chip::pll::peek(158) & 0x440u, 0u);
  bustest::Forked dies([](bustest::Forked& self) {
    int c = open_device();
    if (c < 0 || power(c, kRequest, 1ull << 22) != 0) return 1;
    self.send(1);
    self.receive_or(0);
    // SIGKILL cannot be caught, so the child gets no chance to release block 22 or close its file
    // itself; the return of 2 is reached only if the signal did not end it.
    kill(getpid(), SIGKILL);
    return 2;
  });
  ASSERT_EQ(dies.receive_or(0), 1u);
  EXPECT_TRUE(chip::pll::peek(45) & 0x400u);
  dies.send(1);
  EXPECT_EQ(dies.wait(), -1);
  // The dead child's file is released by this point at the latest, so the gate and the slots are
  // checked after it.
  hk_reap_dead_processes();
  EXPECT_FALSE(chip::pll::peek(45) & 0x400u);
  for (uint32_t s = 0; s < PM_PROCESS_SLOTS; ++s) EXPECT_EQ(lld_pm_usage(22)[s].process, PM_FREE_SLOT);
  hd::close(a);
}

TEST(Power, TheDeferredModeWritesOnlyAtItsEnd) {
  TestMachine m(options());
  ASSERT_EQ(m.load_result(), 0);
  int fd = open_device();
  ASSERT_GE(fd, 0);
  ASSERT_EQ(power(fd, kRequest, 1ull << 25), 0);  // bit 13 of register 45
  // Taken after block 25 was requested, so that r45 has bit 13 set and the later deferred release
  // has something to clear.
  const uint32_t r77 = chip::pll::peek(77), r45 = chip::pll::peek(45);
  hk_log_clear();
  // The mask {-3, -1} enters the deferred mode; it is not read as a list of blocks to request.
  EXPECT_EQ(power(fd, kRequest, 0xFFFFFFFFFFFFFFFDull), 0);
  EXPECT_TRUE(lld_pm_deferred());
  EXPECT_TRUE(hk_log_contains("CLK Read = 0x"));
  EXPECT_EQ(power(fd, kRequest, 1ull << 20 | 1ull << 2), 0);
  EXPECT_EQ(power(fd, kRelease, 1ull << 25), 0);
  EXPECT_EQ(chip::pll::peek(77), r77) << "deferred: no register changes";
  EXPECT_EQ(chip::pll::peek(45), r45);
  EXPECT_EQ(power(fd, kRequest, 0xFFFFFFFFFFFFFFFEull), 0);
  EXPECT_FALSE(lld_pm_deferred());
  EXPECT_TRUE(hk_log_contains("CLK Write = 0x"));
  // All deferred changes arrive with the leaving call: block 2 adds 0x4 to register 77, while in
  // register 45 block 20 adds 0x100 and block 25 takes 0x2000 away.
  EXPECT_EQ(chip::pll::peek(77), r77 | 0x4u);
  EXPECT_EQ(chip::pll::peek(45), (r45 | 0x100u) & ~0x2000u);
  // Leaving a mode that was never entered writes nothing.
  chip::pll::poke(45, 0x12345);
  EXPECT_EQ(power(fd, kRequest, 0xFFFFFFFFFFFFFFFEull), 0);
  EXPECT_EQ(chip::pll::peek(45), 0x12345u);
  hd::close(fd);
}

// Clocks found on at load belong to nobody; a gate found on counts for
// nothing, a register bit found on keeps its block on.
void switch_on_before_load() {
  chip::pll::poke(77, chip::pll::peek(77) | 0x4u);    // block 2
  chip::pll::poke(45, chip::pll::peek(45) | 0x100u);  // block 20, a gate
}

// Two kinds of block are found on at load. Block 2 starts with a count of 1 that no process owns,
// block 20 with a count of 0, and the request and release at the end show the difference.
TEST(Power, ClocksOnAtLoadAndTheStartWrites) {
  vyrtest::MachineOptions o = options();
  o.before_load = switch_on_before_load;
  TestMachine m(o);
  ASSERT_EQ(m.load_result(), 0);
  EXPECT_EQ(lld_pm_usage(2)[0].process, PM_ON_AT_START);
  EXPECT_EQ(lld_pm_usage(2)[0].count, 1u);
  EXPECT_EQ(lld_pm_usage(20)[0].process, PM_ON_AT_START);
  EXPECT_EQ(lld_pm_usage(20)[0].count, 0u);
  for (uint32_t a : {0xF008u, 0xF009u, 0xF00Au}) EXPECT_EQ(chip::demod::peek(a), 0xFF) << std::hex << a;
  EXPECT_EQ(chip::reg_peek(0xB90) & 0x40000000u, 0x40000000u);
  int fd = open_device();
  // For block 2 the count left from load outlasts this process's release, so its bit stays set.
  // Block 20 has nothing left after the same pair of calls and goes off.
  power(fd, kRequest, 1ull << 2 | 1ull << 20);
  power(fd, kRelease, 1ull << 2 | 1ull << 20);
  EXPECT_TRUE(chip::pll::peek(77) & 0x4u) << "on since load";
  EXPECT_FALSE(block20_on());
  hd::close(fd);
}

// ---- XCLK power saving ---------------------------------------------------------------------

class Xclk : public vyrtest::DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::boot_with_video_memory(options());
    if (HasFatalFailure()) return;
    // Drops whatever was sent before the test, so that uart() returns just the characters of the
    // sleep.
    chip::uart::clear();
  }
  // The ioctl's result word: the wake index or -1.
  int32_t shutdown(uint32_t delay_unit, std::initializer_list<std::array<uint32_t, 3>> entries) {
    // The zeroed request matters: entries fill params three words at a time, and the first unused
    // address stays 0, which ends the wake table.
    vyrhw_xclk_req r = {};
    r.arg = delay_unit;
    uint32_t i = 0;
    for (const auto& e : entries) {
      for (uint32_t w : e) r.params[i++] = w;
    }
    // The ioctl itself returns 0 even when the table is refused; the outcome comes back in arg,
    // which carried the delay unit on the way in.
    EXPECT_EQ(kio(fd_, VYRHWIOC_XCLK_SHUTDOWN, &r), 0);
    return static_cast<int32_t>(r.arg);
  }
  // Flattens the start, size and allocation offset of each video memory row into one list, so that
  // two snapshots can be compared with ==.
  static std::vector<uint32_t> pool() {
    HkCpu cpu;
    static vyrhw_vidmem_row rows[VYRHW_VIDMEM_MAX_ROWS];
    int n = lld_get_mcbs_info(&vyr_dev.info, rows, VYRHW_VIDMEM_MAX_ROWS);
    std::vector<uint32_t> out;
    for (int i = 0; i < n; ++i) out.insert(out.end(), {rows[i].start, rows[i].size, rows[i].alloc_offset});
    return out;
  }
  static std::string uart() {
    // Large enough for the longest output expected here, the 1000 characters of the wake-up that
    // never comes.
    char buf[4096];
    chip::uart::transmitted(buf, sizeof buf);
    return buf;
  }
};

// Group 0's inputs at 0x8A0, group 1's at 0x8A4, as the board sets them.
constexpr uint32_t kGpio0 = 0x8A0, kGpio1 = 0x8A4, kWord = 2, kByte = 0;

TEST_F(Xclk, TheEntryTheModelSatisfiesWakesTheChipAndEveryStepIsUndone) {
  const uint32_t* dram = static_cast<const uint32_t*>(hk_phys_to_virt(0));
  // The words at physical 0, 0x180 and 0x200 are kept to show that memory there reads the same
  // after the sleep as before.
  const uint32_t vectors[3] = {dram[0], dram[0x180 / 4], dram[0x200 / 4]};
  const uint32_t pll14 = chip::pll::peek(0x14);
  const uint32_t memcfg = chip::reg_peek(0x840);
  const std::vector<uint32_t> pool_before = pool();
  // Set before the call, so entry 1 is met on the first pass. Entry 0 is tested first and fails
  // once, which gives the single "z" and the result 1.
  chip::gpio::set_levels(1, 0x10);
  EXPECT_EQ(shutdown(1, {{kGpio0, 0x1, kWord}, {kGpio1, 0x10, kWord}}), 1);
  EXPECT_EQ(uart(), "z") << "the first failed test";
  for (uint32_t p : {0x16u, 0x19u, 0x1Cu, 0x2Eu, 0x02u, 0x28u}) EXPECT_EQ(chip::pll::peek(p) & 3u, 0u) << p;
  for (uint32_t p = 0x24; p <= 0x27; ++p) EXPECT_EQ(chip::pll::peek(p) & 0x03030303u, 0u) << p;
  EXPECT_EQ(chip::pll::peek(0x14), pll14);
  EXPECT_EQ(chip::pll::peek(0x0D), 1u);
  EXPECT_EQ(chip::pll::peek(0x99) & 3u, 0u);
  EXPECT_EQ(chip::pll::peek(0x0B) & 0x43u, 0u);
  EXPECT_EQ(chip::pll::peek(0x4F) & 0xCu, 0x8u) << "the memory PLL runs again";
  EXPECT_EQ(chip::reg_peek(0x840), memcfg | (1u << 26)) << "self-refresh left, bit 26 set";
  EXPECT_EQ(chip::reg_peek(0x878), 0u);
  EXPECT_EQ(chip::reg_peek(0x8D0) & 0x6FFFu, 0u);
  EXPECT_EQ(chip::reg_peek(0x860), 2u);
  EXPECT_EQ(chip::reg_peek(0xFE0) & 0xFFu, 0x22u);
  EXPECT_EQ(chip::reg_peek(0x864) & (1u << 9), 1u << 9);
  EXPECT_EQ(chip::reg_peek(0xFF4) & (1u << 25), 0u);
  EXPECT_EQ(dram[0], vectors[0]);
  EXPECT_EQ(dram[0x180 / 4], vectors[1]);
  EXPECT_EQ(dram[0x200 / 4], vectors[2]);
  EXPECT_EQ(pool(), pool_before) << "the code area is given back";
  // A byte of free video memory through its uncached kernel address.
  static_cast<uint8_t*>(hk_phys_to_virt(0x3000000))[3] = 0x80;
  // 0xA3000003 is the uncached address of physical 0x03000003, the byte just set to 0x80. The
  // byte-sized test with mask 0x80 is met at once, so the index is 0.
  EXPECT_EQ(shutdown(0, {{0xA3000003, 0x80, kByte}}), 0);
}

TEST_F(Xclk, AWakeUpThatComesWhileTheChipSleepsEndsTheSleep) {
  std::atomic<bool> done{false};
  // The ioctl blocks the calling thread until a wake condition is met, so the key has to come from
  // a second thread. It waits for the first "z" to be sure the sleep has begun.
  std::thread board([&] {
    // The sleeping sequence's "z" on the console, then a key.
    while (!done && chip::uart::count() == 0) std::this_thread::yield();
    chip::gpio::set_levels(0, 0x4);
  });
  EXPECT_EQ(shutdown(100, {{kGpio0, 0x4, kWord}}), 0);
  // Lets the thread leave its loop if no character was ever sent; without it the join could wait
  // for ever.
  done = true;
  board.join();
  EXPECT_EQ(uart().substr(0, 1), "z");
}

TEST_F(Xclk, AWakeUpThatNeverComesEndsWithMinusOneOnTheHost) {
  EXPECT_EQ(shutdown(0, {{kGpio0, 0x1, kWord}}), -1);
  // One "z" goes out per 1000 failed tests, so the limit of 1000000 gives exactly 1000 of them.
  EXPECT_EQ(uart(), std::string(XCLK_HOST_FAILED_TESTS / 1000, 'z'));
  EXPECT_EQ(chip::reg_peek(0xFE0) & 0xFFu, 0x22u) << "woken as usual";
}

TEST_F(Xclk, TablesThatCouldNeverWakeTheSetAndTooLongWaitsAreRefusedUntouched) {
  const uint32_t pll16 = chip::pll::peek(0x16);
  // Each row spoils one thing. A byte test, for example, sees values up to 0xFF, so the mask
  // 0xFFFFFF00 always yields 0; and 0x8A2 is two bytes off a word boundary.
  const struct {
    const char* what;
    uint32_t unit;
    std::array<uint32_t, 3> entry;
  } cases[] = {
      {"no entry", 1, {0, 0x1, kWord}},
      {"a mask no value shows", 1, {kGpio0, 0xFFFFFF00, kByte}},
      {"a register past the window", 1, {0xFFFE, 0x1, kWord}},
      {"a register not word aligned", 1, {0x8A2, 0x1, kWord}},
      {"memory the board does not have", 1, {0x40000000, 0x1, kWord}},
      {"a kernel address of nothing", 1, {0xC0000000, 0x1, kWord}},
      {"a delay unit beyond the limit", XCLK_MAX_DELAY_UNIT + 1, {kGpio0, 0x1, kWord}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shutdown(c.unit, {c.entry}), -1) << c.what;
    // A refusal must come before the sequence starts: the PLL register keeps its value and no "z"
    // is sent.
    EXPECT_EQ(chip::pll::peek(0x16), pll16) << c.what;
    EXPECT_EQ(uart(), "") << c.what;
  }
}

TEST(XclkMemory, WithoutVideoMemoryForTheCodeItAnswersMinusOne) {
  // A plain machine in place of the Xclk fixture, whose set-up provides the video memory this case
  // must lack.
  TestMachine m(options());
  ASSERT_EQ(m.load_result(), 0);
  int fd = open_device();
  vyrhw_xclk_req r = {};
  r.arg = 1;
  r.params[0] = kGpio0;
  r.params[1] = 1;
  r.params[2] = kWord;
  hk_log_clear();
  EXPECT_EQ(kio(fd, VYRHWIOC_XCLK_SHUTDOWN, &r), 0);
  EXPECT_EQ(static_cast<int32_t>(r.arg), -1);
  // A wake-up that never comes also answers -1, so this log line is what proves the reason.
  EXPECT_TRUE(hk_log_contains("\n*** Error: Could not allocate video memory for XCLK power saving ***\n"));
  hd::close(fd);
}

// ---- Cache maintenance ------------------------------------------------------------------------

TEST(Cache, InvalidationWalksTheLinesOfARangeOfMemoryOnly) {
  TestMachine m;
  ASSERT_EQ(m.load_result(), 0);
  int fd = open_device();
  const struct {
    uint32_t address, length;
    uint64_t lines;
  } cases[] = {
      {0x1000, 0x100, 16},     {0x1008, 0x10, 2},     {0x1000, 1, 1},
      {0x80000000, 0x20, 2},   {0x0FFFFFF0, 0x10, 1}, {0x0FFFFFF0, 0x11, 0},
      {0x1000, 0xFFFFFFFF, 0}, {0x7FFFFFF0, 0x20, 0}, {0, 0, 0},
  };
  for (const auto& c : cases) {
    // The counter runs on since load, so each case compares the difference. The ioctl returns 0
    // for refused ranges too, which leaves this count as the sign of what was done.
    const uint64_t before = lld_pm_cache_lines();
    vyrhw_cache_req r = {c.address, c.length};
    EXPECT_EQ(kio(fd, VYRHWIOC_CACHE_INVALIDATE, &r), 0);
    EXPECT_EQ(lld_pm_cache_lines() - before, c.lines) << std::hex << c.address << " " << c.length;
  }
  // Kernel callers: a range that would wrap the address space walks nothing.
  const uint64_t before = lld_pm_cache_lines();
  flush_data_cache(0x7FFFFFF0, 0x20);
  invalidate_data_cache(0xFFFFFFF0, 0x10);
  EXPECT_EQ(lld_pm_cache_lines() - before, 1u);
  hd::close(fd);
}

}  // namespace
