// The PLL library against the chip model: programming, read-back, taps,
// multiplexers, gates, the loss-of-lock interrupt and the entry checks.
#include <cstring>

#include <gtest/gtest.h>

#include "hwaccess/hfw/pll/hfw_pll.h"
#include "hwaccess/lld/lld_device.h"
#include "hwaccess/testing/test_machine.h"
#include "platform/chip/models/system/pll_model.h"

namespace {

constexpr uint32_t kRef = 54000000;

class Pll : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(m_.ok()); }
  tag_HKD_DEVICE_INFO* dev() { return &vyr_dev.info; }
  static uint32_t bits(uint32_t v, int lo, int hi) { return (v >> lo) & ((1u << (hi - lo + 1)) - 1); }

  HFW_PLL_REQUEST request(uint32_t pll, uint32_t tap, uint32_t hz) {
    HFW_PLL_REQUEST r = {};
    r.dwRefFrequency = kRef;
    r.ePll = pll;
    r.dwTap = tap;
    r.dwDesiredFrequency = hz;
    r.bFullSequence = 1;
    return r;
  }
  int set(HFW_PLL_REQUEST r, HFW_PLL_STATUS* st, HFW_PLL_INFO* info = nullptr) {
    HFW_PLL_INFO local = {};
    *st = {};
    return HfwPll_setPLL(dev(), info ? info : &local, &r, st);
  }
  int get(uint32_t pll, uint32_t tap, HFW_PLL_STATUS* st) {
    HFW_PLL_INFO info = {};
    HFW_PLL_REQUEST r = request(pll, tap, 0);
    *st = {};
    return HfwPll_getPLL(dev(), &info, &r, st);
  }
  void snapshot(uint32_t* regs) {
    for (int i = 0; i < chip::pll::kRegisters; ++i) regs[i] = chip::pll::peek(i);
  }

  vyrtest::TestMachine m_;
};

// Frequency of PLLs 1-5 at a tap, recomputed from the register file.
struct Layout {
  uint32_t pll, control_reg, ref_reg, fb_reg, tap, tap_reg, lo, hi;
};

TEST_F(Pll, SetProgramsDividersThatGiveTheFrequency) {
  // clang-format off
  const Layout lay[] = {
      {1, 2, 3, 4, 0, 4, 27, 31},    {2, 40, 41, 42, 1, 42, 27, 31}, {3, 22, 23, 24, 8, 24, 16, 28},
      {4, 28, 29, 30, 9, 30, 16, 28}, {5, 31, 16, 116, 28, 12, 0, 4},
  };
  // clang-format on
  const uint32_t targets[] = {148500000, 74250000, 27000000, 25175000, 100000000};
  for (const Layout& l : lay) {
    for (uint32_t hz : targets) {
      SCOPED_TRACE(testing::Message() << "PLL " << l.pll << " at " << hz);
      HFW_PLL_STATUS st;
      int r = set(request(l.pll, l.tap, hz), &st);
      if (l.pll == 5 && hz < 40000000) {
        continue;  // needs a divider beyond PLL 5's 5-bit tap
      }
      ASSERT_EQ(r, HFW_PLL_OK);
      uint32_t n = bits(chip::pll::peek(l.ref_reg), 0, 9);
      uint32_t fb = chip::pll::peek(l.fb_reg);
      uint32_t m = bits(fb, 0, 11);
      uint32_t p = bits(chip::pll::peek(l.tap_reg), l.lo, l.hi);
      uint32_t internal = l.pll <= 2 ? (1u << (bits(fb, 16, 18) / 2)) : 1;  // codes 1, 2, 4, 6
      uint64_t hw = static_cast<uint64_t>(kRef) * m / (n * p * internal);
      EXPECT_EQ(hw, st.dwTunedFrequency);
      EXPECT_LE((hw > hz ? hw - hz : hz - hw) * 1000000 / hz, 50u);
      EXPECT_EQ(st.ePll, l.pll);
      EXPECT_EQ(st.dwRefDivider, n);
      EXPECT_EQ(st.dwFeedbackDivider, m);
      // Reading back gives the same frequency.
      HFW_PLL_STATUS back;
      ASSERT_EQ(get(l.pll, l.tap, &back), HFW_PLL_OK);
      EXPECT_EQ(back.dwTunedFrequency, hw);
      EXPECT_EQ(chip::pll::peek(l.control_reg) & 3u, 0u) << "running: out of reset and powered";
    }
  }
}

TEST_F(Pll, XpllAndVgaPll) {
  HFW_PLL_STATUS st;
  ASSERT_EQ(set(request(8, 37, 200000000), &st), HFW_PLL_OK);
  uint32_t n = bits(chip::pll::peek(10), 0, 5) + 1;
  uint32_t m = bits(chip::pll::peek(168), 15, 25);
  EXPECT_EQ(static_cast<uint64_t>(kRef) * m / (n * 8), st.dwTunedFrequency);
  EXPECT_EQ(bits(chip::pll::peek(13), 0, 2), 1u);
  EXPECT_TRUE(chip::reg_peek(0x860) & 2u);
  // PLL 7 in fixed-VCO mode: the one-time set-up runs once.
  HFW_PLL_REQUEST v = request(7, 44, 36000000);
  v.bVgaFixedVco = 1;
  v.bWaitLock = 1;
  g_PllVgaSetupDone = 0;
  ASSERT_EQ(set(v, &st), HFW_PLL_OK);
  EXPECT_EQ(g_PllVgaSetupDone, 1u);
  EXPECT_EQ(chip::reg_peek(0xB0), 0x80u);
  EXPECT_EQ(bits(chip::reg_peek(0xB90), 0, 5), 31u);
  EXPECT_EQ(st.dwTunedFrequency, HFW_PLL_VGA_FIXED_VCO / 31);
  chip::reg_poke(0xB0, 0);
  v.dwDesiredFrequency = 40000000;
  ASSERT_EQ(set(v, &st), HFW_PLL_OK);
  EXPECT_EQ(chip::reg_peek(0xB0), 0u) << "the second write skips the set-up";
  EXPECT_EQ(bits(chip::reg_peek(0xB90), 8, 13), 28u);
  // No lock in fixed-VCO mode: the write fails.
  chip::pll::hold_off_lock(7, true);
  v.dwDesiredFrequency = 50000000;
  EXPECT_EQ(set(v, &st), HFW_PLL_NO_DIVIDERS);
}

TEST_F(Pll, UnchangedFrequencyWritesNothing) {
  uint32_t before[chip::pll::kRegisters], after[chip::pll::kRegisters];
  snapshot(before);
  HFW_PLL_REQUEST r = request(1, 0, 148500000);  // the reset value
  r.bReadHardware = 1;
  HFW_PLL_STATUS st;
  ASSERT_EQ(set(r, &st), HFW_PLL_OK);
  snapshot(after);
  EXPECT_EQ(std::memcmp(before, after, sizeof before), 0);
  EXPECT_EQ(st.dwOrigFrequency, 148500000u);
  EXPECT_EQ(st.dwTunedFrequency, 148500000u);
}

TEST_F(Pll, ClockModeFixesFrequencyAndTaps) {
  HFW_PLL_REQUEST r = request(1, 2, 0);
  r.dwClockMode = 5;
  HFW_PLL_STATUS st;
  ASSERT_EQ(set(r, &st), HFW_PLL_OK);
  EXPECT_EQ(st.dwTunedFrequency, 648000000u);
  EXPECT_EQ(st.dwPostSel, 2u);
  EXPECT_EQ(bits(chip::pll::peek(129), 0, 14), 2u | 2u << 5 | 2u << 10);
  EXPECT_EQ(st.dwClockMode, 5u);
  EXPECT_EQ(st.dwModeDiv[2], 2u);
  r.dwClockMode = 99;
  EXPECT_EQ(set(r, &st), HFW_PLL_BAD_ARG);
}

TEST_F(Pll, UnacknowledgedGlitchFreeLoad) {
  chip::pll::set_load_ack(false);
  HFW_PLL_REQUEST r = request(3, 8, 0);
  r.bReadHardware = 1;
  r.bFixedPostDivider = 1;
  r.bFullSequence = 0;
  r.iPpmAdjust = 100000;  // +1 %
  HFW_PLL_STATUS st;
  EXPECT_EQ(set(r, &st), HFW_PLL_NO_LOAD_ACK);
  EXPECT_EQ(st.ePll, 3u);
  EXPECT_NE(st.dwTunedFrequency, 0u);
  EXPECT_EQ(chip::pll::peek(23) & (1u << 15), 0u) << "the request is taken back";
  EXPECT_EQ(chip::pll::peek(22) & (1u << 16), 0u);
  chip::pll::set_load_ack(true);
  EXPECT_EQ(set(r, &st), HFW_PLL_OK);
  EXPECT_NE(chip::pll::peek(22) & (1u << 16), 0u);
}

TEST_F(Pll, InitProgramsGivenDividers) {
  struct Case {
    uint32_t pll, n, p, m, tap;
    int result;
  } cases[] = {
      {6, 2, 3, 40, 25, HFW_PLL_OK},          {6, 3, 3, 40, 25, HFW_PLL_NO_DIVIDERS},  // PLL 6 takes only N = 2
      {8, 2, 4, 60, 37, HFW_PLL_NO_DIVIDERS},                                          // the XPLL divides by 8 only
      {8, 2, 8, 60, 37, HFW_PLL_OK},          {3, 2, 20, 416, 8, HFW_PLL_OK},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "PLL " << k.pll << " N " << k.n << " P " << k.p);
    HFW_PLL_INFO info = {};
    HFW_PLL_INIT init = {};
    init.dwRefFrequency = kRef;
    init.ePll = k.pll;
    init.dwRefDivider = k.n;
    init.dwPostSel = k.p;
    init.dwFeedbackDivider = k.m;
    init.dwTap = k.tap;
    chip::reg_poke(0x860, 0);
    EXPECT_EQ(HfwPll_initPLL(dev(), &info, &init), k.result);
    if (k.pll == 6) {
      EXPECT_EQ(bits(chip::pll::peek(155), 0, 9), k.n);
      EXPECT_EQ(bits(chip::pll::peek(156), 0, 11), k.m);
      EXPECT_EQ(chip::pll::peek(153) & 1u, k.result == HFW_PLL_OK ? 0u : 1u) << "reset bit";
    }
    if (k.pll == 8) {
      EXPECT_TRUE(chip::reg_peek(0x860) & 2u);
    }
  }
  EXPECT_EQ(bits(chip::pll::peek(94), 16, 23), 0xD6u);
  EXPECT_EQ(bits(chip::pll::peek(164), 12, 15), 7u);
}

TEST_F(Pll, VcoBandFollowsTheFeedbackDivider) {
  struct Case {
    uint32_t m, band, pump;
  } cases[] = {{72, 0xCF, 7}, {416, 0xD6, 7}, {417, 0xFC, 5}, {557, 0xF1, 4}, {0, 0xAB, 9}};
  for (const Case& k : cases) {
    chip::pll::poke(95, 0xAB << 16);
    chip::pll::poke(165, 9 << 12);
    HFW_PLL_INFO info = {};
    HFW_PLL_INIT init = {};
    init.dwRefFrequency = kRef;
    init.ePll = 4;
    init.dwRefDivider = 2;
    init.dwPostSel = 40;
    init.dwFeedbackDivider = k.m;
    init.dwTap = 9;
    HfwPll_initPLL(dev(), &info, &init);
    EXPECT_EQ(bits(chip::pll::peek(95), 16, 23), k.band) << k.m;
    EXPECT_EQ(bits(chip::pll::peek(165), 12, 15), k.pump) << k.m;
  }
}

TEST_F(Pll, EntryChecksAnswerTheirStatus) {
  uint32_t before[chip::pll::kRegisters], after[chip::pll::kRegisters];
  snapshot(before);
  struct Case {
    uint32_t ref, pll, record_pll, tap, hz, mode;
    int result;
  } cases[] = {
      {0, 1, 0, 0, 1000000, 0, HFW_PLL_BAD_ARG},        {kRef, 0, 0, 0, 1000000, 0, HFW_PLL_BAD_ARG},
      {kRef, 9, 0, 0, 1000000, 0, HFW_PLL_MISMATCH},    {kRef, 1, 2, 0, 1000000, 0, HFW_PLL_MISMATCH},
      {kRef, 1, 0, 48, 1000000, 0, HFW_PLL_MISMATCH},   {kRef, 4, 0, 2, 1000000, 0, HFW_PLL_MISMATCH},
      {kRef, 7, 0, 44, 0, 1, HFW_PLL_MISMATCH},         {kRef, 1, 0, 0, 0, 0, HFW_PLL_MISMATCH},
      {kRef, 1, 0, 0, 2000000000, 0, HFW_PLL_MISMATCH},  // above the tune range
  };
  for (const Case& k : cases) {
    HFW_PLL_INFO info = {};
    info.ePll = k.record_pll;
    HFW_PLL_REQUEST r = request(k.pll, k.tap, k.hz);
    r.dwRefFrequency = k.ref;
    r.dwClockMode = k.mode;
    HFW_PLL_STATUS st = {};
    EXPECT_EQ(HfwPll_setPLL(dev(), &info, &r, &st), k.result) << "PLL " << k.pll << " tap " << k.tap;
  }
  HFW_PLL_INFO info = {};
  HFW_PLL_REQUEST r = request(1, 0, 1000000);
  HFW_PLL_STATUS st = {};
  EXPECT_EQ(HfwPll_setPLL(nullptr, &info, &r, &st), HFW_PLL_NULL);
  EXPECT_EQ(HfwPll_getPLL(dev(), &info, nullptr, &st), HFW_PLL_NULL);
  snapshot(after);
  EXPECT_EQ(std::memcmp(before, after, sizeof before), 0) << "no check writes a register";
  // Reads: a tap of another PLL is refused only for PLLs 3-5.
  EXPECT_EQ(get(4, 2, &st), HFW_PLL_MISMATCH);
  EXPECT_EQ(get(1, 9, &st), HFW_PLL_OK);
  EXPECT_EQ(get(1, 47, &st), HFW_PLL_OK);
}

TEST_F(Pll, TapsMultiplexersAndGates) {
  EXPECT_EQ(HfwPll_setPostDivider(dev(), 8, 8191), HFW_PLL_OK);
  EXPECT_EQ(bits(chip::pll::peek(24), 16, 28), 0x1FFFu);
  struct Refused {
    uint32_t tap, divider;
  } refused[] = {{8, 8192}, {0, 32}, {3, 0}, {23, 1}, {37, 8}, {47, 1}, {48, 1}};
  for (const Refused& k : refused) EXPECT_EQ(HfwPll_setPostDivider(dev(), k.tap, k.divider), HFW_PLL_BAD_ARG);
  EXPECT_EQ(bits(chip::pll::peek(24), 16, 28), 0x1FFFu);
  uint32_t v = 0;
  chip::pll::poke(129, 0);
  EXPECT_EQ(HfwPll_getPostDivider(dev(), 3, &v), HFW_PLL_OK);
  EXPECT_EQ(v, 1u) << "a zero field divides by 1";
  EXPECT_EQ(HfwPll_getPostDivider(dev(), 37, &v), HFW_PLL_BAD_ARG);
  EXPECT_EQ(HfwPll_getPostDivider(nullptr, 3, &v), HFW_PLL_NULL);

  EXPECT_EQ(HfwPll_setClockMux(dev(), 7, 9), HFW_PLL_OK);
  EXPECT_EQ(bits(chip::pll::peek(15), 0, 2), 1u);
  EXPECT_EQ(HfwPll_setClockMux(dev(), 0, 2), HFW_PLL_OK);
  EXPECT_EQ(bits(chip::pll::peek(6), 28, 28), 0u);
  EXPECT_EQ(HfwPll_setClockMux(dev(), 47, 3), HFW_PLL_OK);
  EXPECT_EQ(bits(chip::reg_peek(0x2400), 15, 16), 3u);
  chip::pll::poke(78, 0x12345);
  EXPECT_EQ(HfwPll_getClockMux(dev(), 10, &v), HFW_PLL_OK);
  EXPECT_EQ(v, 1u);
  EXPECT_EQ(chip::pll::peek(78), 0x12345u);
  EXPECT_EQ(HfwPll_getClockMux(dev(), 94, &v), HFW_PLL_BAD_ARG);
  EXPECT_EQ(HfwPll_setClockMux(dev(), 94, 0), HFW_PLL_BAD_ARG);

  struct GateCase {
    uint32_t id, reg, bit;
  } gates[] = {{1, 45, 3}, {25, 91, 3}, {55, 158, 13}, {79, 77, 15}, {90, 77, 29}};
  for (const GateCase& g : gates) {
    EXPECT_EQ(HfwPll_setClockGate(dev(), g.id, 3), HFW_PLL_OK);
    EXPECT_EQ(bits(chip::pll::peek(g.reg), g.bit, g.bit), 1u) << g.id;
    EXPECT_EQ(HfwPll_getClockGate(dev(), g.id, &v), HFW_PLL_OK);
    EXPECT_EQ(v, 1u);
    EXPECT_EQ(HfwPll_setClockGate(dev(), g.id, 2), HFW_PLL_OK);
    EXPECT_EQ(bits(chip::pll::peek(g.reg), g.bit, g.bit), 0u) << g.id;
  }
  for (uint32_t id : {11u, 24u, 91u}) {
    EXPECT_EQ(HfwPll_setClockGate(dev(), id, 1), HFW_PLL_BAD_ARG);
    EXPECT_EQ(HfwPll_getClockGate(dev(), id, &v), HFW_PLL_BAD_ARG);
  }
}

TEST_F(Pll, LossOfLockInterrupt) {
  chip::pll::poke(184, 0x5);  // PLL 3 (bit 0) and PLL 1 (bit 2) lost lock
  uint32_t v = 0;
  EXPECT_EQ(HfwPLL_UnlockedInterrupt_GetStatus(dev(), 3, &v), HFW_PLL_OK);
  EXPECT_EQ(v, 1u);
  EXPECT_EQ(HfwPLL_UnlockedInterrupt_Ack(dev(), 3), HFW_PLL_OK);
  EXPECT_EQ(chip::pll::peek(184) & 0x3Fu, 0x4u) << "PLL 1's loss of lock is still pending";
  EXPECT_EQ(HfwPLL_UnlockedInterrupt_Test(dev(), 5), HFW_PLL_OK);
  EXPECT_EQ(chip::pll::peek(184) & 0x3Fu, 0x24u);
  chip::pll::poke(92, 0xFFFFFFE0u);
  EXPECT_EQ(HfwPLL_UnlockedInterrupt_SetEnable(dev(), 1, 1), HFW_PLL_OK);
  EXPECT_EQ(chip::pll::peek(92), 0xFFFFFFE7u);
  EXPECT_EQ(HfwPLL_UnlockedInterrupt_GetEnable(dev(), 1, &v), HFW_PLL_OK);
  EXPECT_EQ(v, 1u);
  EXPECT_EQ(chip::pll::peek(184) & 0x3Fu, 0x24u) << "enabling acknowledges nothing";
  for (uint32_t bad : {0u, 7u, 8u}) {
    EXPECT_EQ(HfwPLL_UnlockedInterrupt_Ack(dev(), bad), HFW_PLL_MISMATCH);
    EXPECT_EQ(HfwPLL_UnlockedInterrupt_GetEnable(dev(), bad, &v), HFW_PLL_MISMATCH);
  }
}

TEST_F(Pll, TestOutputAndPower) {
  HFW_PLL_INFO info = {};
  HFW_PLL_TEST t = {0, 3, 0x10, 0};
  EXPECT_EQ(HfwPll_testPLL(dev(), &info, &t), HFW_PLL_BAD_ARG);
  EXPECT_EQ(chip::reg_peek(0xCA4), 0u);
  chip::pll::poke(22, 2);  // PLL 3 powered down
  t.dwFlags = 0x29;        // test output on, power on
  EXPECT_EQ(HfwPll_testPLL(dev(), &info, &t), HFW_PLL_OK);
  EXPECT_EQ(chip::reg_peek(0xCA4) & 0x60u, 0x60u);
  EXPECT_EQ(chip::pll::peek(22) & 3u, 0u);
  t.dwFlags = 0x05;
  t.ePll = 3;
  EXPECT_EQ(HfwPll_testPLL(dev(), &info, &t), HFW_PLL_OK);
  EXPECT_EQ(bits(chip::reg_peek(0x824), 8, 15), 116u);
  t.dwFlags = 0x18;
  EXPECT_EQ(HfwPll_testPLL(dev(), &info, &t), HFW_PLL_OK);
  EXPECT_EQ(chip::pll::peek(22) & 3u, 2u) << "powered down";
  EXPECT_EQ(chip::pll::peek(52) & (1u << 8), 1u << 8) << "bypassed";
}

TEST_F(Pll, PropertiesAndRanges) {
  HFW_PLL_INFO info = {};
  HFW_PLL_PROPERTY p = {7, {}};
  EXPECT_EQ(HfwPll_setPLLProperty(dev(), &info, &p), HFW_PLL_MISMATCH);
  HFW_PLL_INFO info8 = {};
  p = {8, {1, 2, 3, 4, 5, 6, 7}};
  EXPECT_EQ(HfwPll_setPLLProperty(dev(), &info8, &p), HFW_PLL_OK);
  EXPECT_EQ(g_PllPropertyTable[6][7], 7u);
  HFW_PLL_PROPERTY q = {8, {}};
  EXPECT_EQ(HfwPll_getPLLProperty(dev(), &info8, &q), HFW_PLL_OK);
  EXPECT_EQ(q.dwWord[0], 1u);
  HFW_PLL_PROPERTY one = {1, {}};
  HFW_PLL_INFO info1 = {};
  EXPECT_EQ(HfwPll_getPLLProperty(dev(), &info1, &one), HFW_PLL_OK);
  EXPECT_EQ(one.dwWord[0], 600000000u);

  HFW_PLL_INFO r = {};
  HFW_PLL_IO_RANGE io = {kRef, 2, 1000000, 0, 0, 0, 0};
  EXPECT_EQ(HfwPll_setPLLIORange(dev(), &r, &io), HFW_PLL_OK);
  EXPECT_EQ(r.dwPfdMin, 1000000u);
  EXPECT_EQ(r.dwPfdMax, 55000000u);
  HFW_PLL_IO_RANGE out = {};
  EXPECT_EQ(HfwPll_getPLLIORange(dev(), &r, &out), HFW_PLL_OK);
  EXPECT_EQ(out.dwPfdMin, 1000000u);
  EXPECT_EQ(out.ePll, 2u);
  HFW_PLL_IO_RANGE zero = {0, 2, 0, 0, 0, 0, 0};
  EXPECT_EQ(HfwPll_setPLLIORange(dev(), &r, &zero), HFW_PLL_BAD_ARG);
  HFW_PLL_TUNE_RANGE tr = {};
  HFW_PLL_INFO r8 = {};
  tr.ePll = 8;
  EXPECT_EQ(HfwPll_getPLLTuneRange(dev(), &r8, &tr), HFW_PLL_OK);
  EXPECT_EQ(tr.dwMinPostDivider, 8u);
  EXPECT_EQ(tr.dwRefFrequency, 55474000u);
}

}  // namespace

namespace {

// With the manual clock the tick counter stands still: the waits end
// without it, so programming never hangs a caller with interrupts off.
TEST(PllManualClock, ProgrammingCompletesWhileTheCounterStandsStill) {
  vyrtest::MachineOptions o;
  o.manual_clock = true;
  vyrtest::TestMachine m(o);
  ASSERT_TRUE(m.ok());
  HFW_PLL_INFO info = {};
  HFW_PLL_REQUEST r = {};
  r.dwRefFrequency = kRef;
  r.ePll = 3;
  r.dwTap = 8;
  r.dwDesiredFrequency = 24576000;
  r.bFullSequence = 1;
  r.bWaitLock = 1;
  HFW_PLL_STATUS st = {};
  EXPECT_EQ(HfwPll_setPLL(&vyr_dev.info, &info, &r, &st), HFW_PLL_OK);
  EXPECT_EQ(st.dwTunedFrequency, 24576000u);
}

}  // namespace
