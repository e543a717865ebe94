// The engine's register routines: fields, ADC inputs and their
// programming, routing fields, the lock test, the microsecond wait and the
// phase and fast-blanking reads.
#include "tvapp/chiplib/avdc/vdec/vdec_testing.h"
#include "platform/clock/clock.h"

namespace {

using namespace vdectest;

TEST(VdecFields, ExtractAndInsertByMask) {
  EXPECT_EQ(HfwVdec_GetField(0x00F0, 0x0030), 3u);
  EXPECT_EQ(HfwVdec_GetField(0x80000000u, 0x80000000u), 1u);
  EXPECT_EQ(HfwVdec_GetField(0xFFFFFFFFu, 0), 0u) << "an empty mask gives 0";
  EXPECT_EQ(HfwVdec_SetField(0xFFFF, 0x0F00, 2), 0xF2FFu);
  EXPECT_EQ(HfwVdec_SetField(0, 0xFF000000u, 0x1FF), 0xFF000000u) << "a field wider than its mask is cut";
  EXPECT_EQ(HfwVdec_SetField(0x1234, 0, 7), 0x1234u) << "an empty mask leaves the word";
  EXPECT_EQ(VdecBits(0, 31), 0xFFFFFFFFu);
  EXPECT_EQ(VdecBits(16, 25), 0x03FF0000u);
}

TEST(VdecFields, InputNumbersAndRoutingFields) {
  const VdecAdcInput i9 = HfwVdec_SplitInput(9);
  EXPECT_EQ(i9.adc, 1u);
  EXPECT_EQ(i9.mux, 4u);
  for (uint32_t n : {0u, 3u, 5u, 9u, 18u}) EXPECT_TRUE(HfwVdec_IsValidInput(n)) << n;
  for (uint32_t n : {4u, 19u, 20u, 255u}) EXPECT_FALSE(HfwVdec_IsValidInput(n)) << n;
  EXPECT_TRUE(HfwVdec_IsSinglePinOrIf(6));
  EXPECT_TRUE(HfwVdec_IsSinglePinOrIf(7));
  EXPECT_FALSE(HfwVdec_IsSinglePinOrIf(1));

  uint32_t w = 0x00FFFFFF;
  HfwVdec_SetRouteField(&w, 0, 3);
  HfwVdec_SetRouteField(&w, 2, 1);
  EXPECT_EQ(w, 0x13FFFFFFu);
  HfwVdec_SetRouteField(&w, 9, 2);  // beyond the four fields: the last
  EXPECT_EQ(w >> 24, 0x93u);
}

using VdecRegs = VdecBoard;

TEST_F(VdecRegs, ProgrammingAnAdcSetsItsThreeRegistersAndPowersItUp) {
  poke(0xB80, 0xFFFFFFFFu);
  HfwVdec_ProgramAdcInput(1, kVdecAdcMode, 2);
  EXPECT_EQ(reg(0xBA4), 0x02A0C700u | 2u << 4 | 0x2000u | 1u << 18);
  EXPECT_EQ(reg(0xB68), 2u);
  EXPECT_EQ(reg(0xBA8), 4u);
  EXPECT_EQ(reg(0xB80), ~(3u << 18)) << "only ADC 1's power-down bits clear";
  HfwVdec_ProgramAdcInput(3, 1, 4);
  EXPECT_EQ(reg(0xBB4), 0x02A0C700u | 4u << 4 | 3u << 18) << "mode 1 has no 0x2000";
  EXPECT_EQ(reg(0xB70), 1u);
  EXPECT_EQ(reg(0xBB8), 0x10u);
  log_on();
  HfwVdec_ProgramAdcInput(4, kVdecAdcMode, 0);  // no such ADC
  EXPECT_FALSE(wrote_adc_register());
}

TEST_F(VdecRegs, LockIsAnyOfTheFourLockBits) {
  struct Case {
    uint32_t c4, f8, e0, locked;
  } cases[] = {
      {0, 0, 0, 0},        {1u << 8, 0, 0, 1}, {0, 1u << 11, 0, 1},
      {0, 1u << 29, 0, 1}, {0, 0, 1u << 3, 1}, {~(1u << 8), ~((1u << 11) | (1u << 29)), ~(1u << 3), 0},
  };
  for (const Case& c : cases) {
    status(0xA0C4, c.c4);
    status(0xA0F8, c.f8);
    status(0xA0E0, c.e0);
    EXPECT_EQ(HfwVdec_TestLock(), c.locked) << std::hex << c.c4 << " " << c.f8 << " " << c.e0;
  }
}

TEST_F(VdecRegs, PhaseAndFastBlankingReads) {
  for (auto [raw, degrees] : {std::pair{0xFFFu, 719}, {0x800u, 360}, {0x1000u, 0}, {0x5u, 0}, {0x6u, 1}}) {
    poke(0x3B8C, raw);
    HfwVdec_ReadPhase(&state());
    EXPECT_EQ(state().phase, degrees) << raw;
  }
  poke(0xAD90, 0x12345678);
  poke(0xAD94, 0x9ABCDEF0);
  uint32_t saved[2] = {};
  HfwVdec_ReadScartFbRegs(saved);
  EXPECT_EQ(saved[0], 0x12345678u);
  EXPECT_EQ(saved[1], 0x9ABCDEF0u);
}

TEST_F(VdecRegs, ClearingA71cFollowsConnectorAndAllowedStandards) {
  struct Case {
    uint32_t connector, allowed, left;
  } cases[] = {{1, 0, 0xFFFFFFFF}, {5, 0, 0x0000FFFF}, {1, 4, 0xFFFF0000}, {5, 0xFF, 0}};
  for (const Case& c : cases) {
    poke(0xA71C, 0xFFFFFFFF);
    state().connector = c.connector;
    state().allowedStandards = c.allowed;
    HfwVdec_ClearA71c(&state());
    EXPECT_EQ(reg(0xA71C), c.left) << c.connector << " " << c.allowed;
  }
}

TEST_F(VdecRegs, TheMicrosecondWaitRunsOnTheCounter) {
  const uint64_t before = chip::counter_ticks();
  HfwVdec_WaitUs(200);
  // (ticks x 500) / 27737 must exceed 200: at least 11,150 ticks.
  EXPECT_GE(chip::counter_ticks() - before, 11150u);
}

class VdecStandingClock : public VdecBoard {
 protected:
  void SetUp() override {
    coretest::BoardOptions o;
    o.manual_clock = true;
    start_board(o);
  }
};

TEST_F(VdecStandingClock, TheMicrosecondWaitEndsWhenTheCounterStandsStill) {
  const uint64_t before = chip::counter_ticks();
  HfwVdec_WaitUs(200);  // returns after its bounded reads
  HfwVdec_WaitUs(0);
  EXPECT_EQ(chip::counter_ticks(), before) << "the manual clock did not move";
}

}  // namespace
