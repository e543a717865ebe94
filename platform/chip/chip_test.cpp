// The chip model: register behaviours, narrow accesses, aliasing mappings,
// PCI configuration space, the free-running counter and the demodulator
// port.
#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/chip/chip.h"
#include "platform/chip/chip_model_testing.h"
#include "platform/chip/models/frontend/demod_model.h"
#include "platform/chip/models/system/timers_model.h"
#include "platform/clock/clock.h"
#include "platform/shared/shared.h"
#include "platform/testing/wait.h"

namespace {

class ChipModel : public chipmodeltest::ChipModelTest {
 protected:
  // Accesses through this pointer exercise the address translation, while reg_read and reg_write
  // go by physical address.
  static volatile uint8_t* regs() { return chip::kernel_view(chip::kRegWindowPhys, chip::kRegWindowSize); }
};

TEST_F(ChipModel, IdentityAndMemoryConfiguration) {
  EXPECT_EQ(chip::reg_read(0xF00), 0x48845659u);
  // The device id is the upper half of the word at 0xF00, so the read at 0xF02 shifts it down by
  // 16 bits.
  EXPECT_EQ(chip::read16(regs() + 0xF02), 0x4884u);
  EXPECT_EQ(chip::reg_read(0xF18), chip::kHostBridgePhys);
  EXPECT_EQ(chip::reg_read(0x848), 0x32u);
  EXPECT_EQ(chip::reg_read(0x840), 0x10000000u);
  EXPECT_EQ(chip::reg_read(0x4014), 11u);
}

TEST_F(ChipModel, ReadyMadeBehaviours) {
  const uint32_t ro = chip::kRegWindowPhys + 0x100, w1c = chip::kRegWindowPhys + 0x104,
                 sc = chip::kRegWindowPhys + 0x108;
  chip::make_read_only(ro, 0xABCD);
  chip::write32(regs() + 0x100, 1);
  EXPECT_EQ(chip::read32(regs() + 0x100), 0xABCDu);

  chip::make_write_one_to_clear(w1c);
  // Poked past the hook, because a normal write to this register could only clear bits.
  chip::poke(w1c, 0xFF);
  chip::write32(regs() + 0x104, 0x0F);
  EXPECT_EQ(chip::peek(w1c), 0xF0u);
  chip::write8(regs() + 0x104, 0x10);  // a byte write clears only its own bits
  EXPECT_EQ(chip::peek(w1c), 0xE0u);

  chip::make_self_clearing(sc, 0x80000000u);
  chip::write32(regs() + 0x108, 0x80000005u);
  EXPECT_EQ(chip::read32(regs() + 0x108), 0x5u);

  // An address with no register behind it takes none of them.
  constexpr uint32_t kNowhere = 0xFFFFFF00;
  EXPECT_EQ(chip::make_read_only(kNowhere, 1), -1);
  EXPECT_EQ(chip::make_write_one_to_clear(kNowhere), -1);
  EXPECT_EQ(chip::make_self_clearing(kNowhere, 1), -1);
  // Null hooks do no harm here: the missing region is found before anything is installed.
  EXPECT_EQ(chip::set_unlocked_read(kNowhere, nullptr, nullptr), -1);
}

TEST_F(ChipModel, NarrowAccessesOfPlainRegisters) {
  chip::write32(regs() + 0x200, 0x11223344);
  EXPECT_EQ(chip::read8(regs() + 0x201), 0x33);
  EXPECT_EQ(chip::read16(regs() + 0x202), 0x1122);
  chip::write16(regs() + 0x202, 0xAABB);
  chip::write8(regs() + 0x200, 0x00);
  // The half-word turns 0x11223344 into 0xAABB3344, and the byte at offset 0 then clears the
  // lowest lane.
  EXPECT_EQ(chip::read32(regs() + 0x200), 0xAABB3300u);
}

TEST_F(ChipModel, AHookSeesTheWrittenLanes) {
  struct Seen {
    uint32_t value, mask;
  };
  // Static because the hook table keeps its address, and handed over as the context because a
  // lambda used as a plain function pointer cannot capture.
  static Seen seen;
  chip::set_behaviour(
      chip::kRegWindowPhys + 0x300, nullptr,
      [](void* ctx, uint32_t, uint32_t* stored, uint32_t v, uint32_t mask) {
        *static_cast<Seen*>(ctx) = {v, mask};
        *stored = chip::merge(*stored, v, mask);
      },
      &seen);
  // Offset 0x302 is lane 2, so the hook gets the byte already shifted left by 16, with a mask for
  // that lane alone.
  chip::write8(regs() + 0x302, 0x5A);
  EXPECT_EQ(seen.value, 0x5A0000u);
  EXPECT_EQ(seen.mask, 0xFF0000u);
  EXPECT_EQ(chip::reg_peek(0x300), 0x5A0000u);
}

TEST_F(ChipModel, TwoMappingsOfOnePageAlias) {
  uint32_t off = 0;
  int fd = chip::region_file(0x200000, 4096, &off);
  ASSERT_GE(fd, 0);
  void* p = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, fd, static_cast<off_t>(off));
  ASSERT_NE(p, MAP_FAILED);
  // A direct store is fine here: DRAM is plain memory without hooks.
  static_cast<volatile uint32_t*>(p)[3] = 77;
  EXPECT_EQ(reinterpret_cast<volatile uint32_t*>(chip::kernel_view(0x200000, 4096))[3], 77u);
  munmap(p, 4096);
  EXPECT_EQ(chip::kernel_view(0x30000000, 4), nullptr);
  EXPECT_EQ(chip::phys_read32(0x30000000), 0xFFFFFFFFu) << "nothing answers outside the chip";
}

TEST_F(ChipModel, PciBarSizingAndReadOnlyIdentity) {
  ASSERT_EQ(chip::pci_count(), 1);
  EXPECT_EQ(chip::pci_config_read(0, 0, 4), 0x48845659u);
  EXPECT_EQ(chip::pci_config_read(0, 8, 1), 1u);  // revision 1
  chip::pci_config_write(0, 0x10, 4, 0xFFFFFFFFu);
  // The window is 0x10000 bytes, so the probe reads back 0xFFFF0000.
  EXPECT_EQ(chip::pci_config_read(0, 0x10, 4), ~(chip::kRegWindowSize - 1));
  // The probe replaced the register's contents, so the base has to be written again before it can
  // be read.
  chip::pci_config_write(0, 0x10, 4, chip::kRegWindowPhys);
  EXPECT_EQ(chip::pci_config_read(0, 0x10, 4), chip::kRegWindowPhys);
  chip::pci_config_write(0, 0, 2, 0x1111);
  EXPECT_EQ(chip::pci_config_read(0, 0, 2), 0x5659u);
  EXPECT_EQ(chip::pci_config_read(3, 0, 4), 0xFFFFFFFFu);
}

TEST_F(ChipModel, CounterCountsDownAtHalfTheReferenceClock) {
  pc::power_on();
  pc::use_manual();
  // Advances by what is missing to exactly 1 s, so the tick counts below can be compared exactly.
  pc::advance(1000000000ull - pc::now_ns());  // 1 s after power-on
  EXPECT_EQ(chip::counter_ticks(), 27000000ull);
  EXPECT_EQ(~chip::reg_read(0x296C), 27000000u);
  EXPECT_EQ(~chip::reg_read(0x2970), 0u);
  pc::advance(160ull * 1000000000ull);  // past 2^32 ticks
  // 161 * 27000000 is 4347000000, which is 2^32 + 52032704: the high half becomes 1 and the low
  // half starts over.
  uint64_t t = 161ull * 27000000ull;
  EXPECT_EQ(~chip::reg_read(0x296C), static_cast<uint32_t>(t));
  EXPECT_EQ(~chip::reg_read(0x2970), static_cast<uint32_t>(t >> 32));
  pc::use_real();
}

// A behaviour that holds the model until it is let go.
std::atomic<int> g_holding{0};
std::atomic<bool> g_let_go{false};
// Runs under the model's lock, so spinning here blocks every other hooked access that needs the
// lock.
uint32_t holding_read(void*, uint32_t, uint32_t* stored) {
  g_holding = 1;
  while (!g_let_go) std::this_thread::yield();
  return *stored;
}

TEST_F(ChipModel, TheCounterAnswersWhileAnotherBehaviourRuns) {
  pc::power_on();
  pc::use_manual();
  pc::advance(2000000000ull - pc::now_ns());  // 2 s after power-on
  // The flags are globals, so they are reset before the hook can run, in case the test is repeated
  // in one process.
  g_holding = 0;
  g_let_go = false;
  ASSERT_GE(chip::set_behaviour(chip::kRegWindowPhys + 0x10C, holding_read, nullptr, nullptr), 0);
  std::thread holder([] { (void)chip::reg_read(0x10C); });
  ASSERT_TRUE(vyrtest::wait_until([] { return g_holding.load() == 1; }, "the behaviour to hold the model"));
  // The counter's halves keep no state: no lock of the model is needed.
  std::atomic<uint32_t> low{0}, high{1};
  std::atomic<bool> read{false};
  std::thread reader([&] {
    low = ~chip::reg_read(0x296C);
    high = ~chip::reg_read(0x2970);
    read = true;
  });
  // Kept for a later check instead of asserted: a fatal assertion would return with both threads
  // still joinable, and destroying them would end the process.
  const bool answered = vyrtest::wait_until([&] { return read.load(); }, "the counter to answer");
  // Released whether or not the counter answered, since a reader stuck on the lock could not be
  // joined otherwise.
  g_let_go = true;
  holder.join();
  reader.join();
  EXPECT_TRUE(answered);
  EXPECT_EQ(low.load(), 54000000u);
  // high starts at 1, so a 0 here shows that the reader really stored its result.
  EXPECT_EQ(high.load(), 0u);
  chip::clear_behaviour(chip::kRegWindowPhys + 0x10C);
  pc::use_real();
}

TEST_F(ChipModel, TheDemodulatorPortStoresBytesAndReadsOnFromItsPointer) {
  using namespace chip::demod;
  // The shift binds tighter than the or: the address goes in from bit 8 up and the data byte in
  // the low eight bits.
  chip::reg_write(kPortReg, kWriteByte | 0x1234u << 8 | 0xA5);
  chip::reg_write(kPortReg, kWriteByte | 0x1235u << 8 | 0x5A);
  chip::reg_write(kPortReg, kWriteByte | 0xFFFFu << 8 | 0x77);
  chip::reg_write(kPortReg, 0x00123400u);  // neither bit: ignored
  // This peek comes from chip::demod and takes an address behind the port, not a physical one like
  // chip::peek.
  EXPECT_EQ(peek(0x1234), 0xA5);
  EXPECT_EQ(peek(0x1235), 0x5A);
  EXPECT_EQ(peek(0x1236), 0x00);

  chip::reg_write(kPortReg, kSetReadPointer | 0x1234u << 8);
  EXPECT_EQ(peek(0x1234), 0xA5) << "setting the pointer stores nothing";
  // Each read answers the byte at the pointer and moves it on by one, so three reads from 0x1234
  // leave it at 0x1237.
  EXPECT_EQ(chip::reg_read(kPortReg), 0xA5u);
  EXPECT_EQ(chip::reg_read(kPortReg), 0x5Au);
  EXPECT_EQ(chip::reg_read(kPortReg), 0x00u);
  EXPECT_EQ(read_pointer(), 0x1237u);

  chip::reg_write(kPortReg, kSetReadPointer | 0xFFFFu << 8);
  EXPECT_EQ(chip::reg_read(kPortReg), 0x77u);
  EXPECT_EQ(read_pointer(), 0u) << "the pointer wraps at the end of the register space";
}

// In real time the timers' thread sleeps until the next expiry: a timer started with a sooner one wakes it (here the
// first timer's expiry lies some 159 s away, beyond any wait's bound).
TEST_F(ChipModel, InRealTimeATimerDueSoonerWakesTheTimersThread) {
  using namespace chip::timers;
  // 0xFFFFFFFF ticks at 27 MHz take about 159 s, so timer 0 cannot expire while the test runs its
  // course.
  chip::reg_write(kTimerLoad0, 0xFFFFFFFFu);
  chip::reg_write(kTimerCtrlA, 1u << 8 | 1u << 16);  // reload and start timer 0
  ASSERT_TRUE(vyrtest::wait_until(
      [] {
        // Read once, so that both comparisons judge the same value while the timers' thread may be
        // changing it.
        const uint64_t until = driver_asleep_until();
        return until != 0 && until != UINT64_MAX;
      },
      "the timers' thread asleep until timer 0's expiry"));
  // Sleeping more than 100 s ahead shows that the thread is waiting for timer 0, so only a wake-up
  // can make timer 1 expire in time.
  EXPECT_GT(driver_asleep_until(), pc::now_ns() + 100ull * 1000000000ull);
  chip::reg_write(kTimerLoad0 + 4, 27000);           // 1 ms
  chip::reg_write(kTimerCtrlA, 1u << 9 | 1u << 17);  // reload and start timer 1
  // Several expiries from a single start show that the timer also reloads itself.
  EXPECT_TRUE(vyrtest::wait_until([] { return expiries(1) >= 3; }, "timer 1's expiries"));
  EXPECT_EQ(expiries(0), 0u);
}

}  // namespace
