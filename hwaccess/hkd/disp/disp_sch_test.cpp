// Subcarrier-phase control: the phase filter's jumps, drifts and priming,
// the coarse offset and the fine shift of the encoders' subcarrier DTO,
// and the restore of its nominal increment once the shift has run out.
#include <gtest/gtest.h>

#include "hwaccess/hkd/disp/testing/disp_fixture.h"
#include "platform/chip/chip.h"
#include "platform/chip/models/video/display_model.h"

namespace disptest {
namespace {

constexpr uint32_t kSd[2] = {0x1400, 0x1C00};
constexpr uint32_t kBackend[2] = {0x1038, 0x1838};

class DispSch : public DispBoard {
 protected:
  void SetUp() override {
    DispBoard::SetUp();
    for (uint32_t d = 0; d < 2; ++d) {
      tag_SCH_PHASE& r = g_hkd_disp.display[d].sch;
      r = {};
      r.step = 4;
      r.period = 1023;
      r.coarse_threshold = 56;
      r.fine_threshold = 8;
      r.count_limit = 64;
      r.reference = 512;
      r.nominal_increment = 0x15555555;
      r.nominal_correction = 0x15555556;
      r.last_field = 0;
      r.offset_base = 42;
      r.enabled = 1;
      chip::reg_poke(kSd[d] + 0x04, 857);  // 858 dots a line
      chip::reg_poke(kSd[d] + 0x08, 524);  // 525 lines
      chip::reg_poke(kSd[d] + 0xF8, 0xE0000000u | 0x15555555);
      chip::reg_poke(kSd[d] + 0xFC, 0xE0000000u | 0x15555556);
      field_index(d, 0);
    }
  }
  // The encoder's colour-field index.
  static void field_index(uint32_t d, uint32_t f) { chip::display::set_status(kSd[d] + 0x10, f << 16); }
  void measure(uint32_t d, uint32_t phase) {
    uint32_t flag = 1;
    kernel([&] {
      SCHPhaseControl(info(), &g_hkd_disp.display[d].sch, &flag, phase, d);
      return 0;
    });
    EXPECT_EQ(flag, 0u) << "the measurement is taken";
  }
  // A field without a new measurement.
  void field(uint32_t d) {
    uint32_t flag = 0;
    kernel([&] {
      SCHPhaseControl(info(), &g_hkd_disp.display[d].sch, &flag, 0, d);
      return 0;
    });
  }
  static uint32_t increment(uint32_t d) { return chip::reg_peek(kSd[d] + 0xF8); }
  static uint32_t coarse(uint32_t d) { return chip::reg_peek(kBackend[d]) & 0x3FFF; }
};

TEST_F(DispSch, AJumpOf57ReAlignsAtOnceAndEightOnlyCounts) {
  measure(0, 512 + 8);
  EXPECT_EQ(coarse(0), 0u) << "counted towards the next average";
  EXPECT_EQ(g_hkd_disp.display[0].sch.count, 1u);
  measure(0, 512 + 57);
  // Coarse: 16 - (571 x 12 / 1024) = 10; error 571 + 860 - 1420 = 11.
  EXPECT_EQ(coarse(0), 10u);
  EXPECT_EQ(chip::reg_peek(0x1414) & 0xFFF, 10u) << "the encoder's coarse phase";
  const tag_SCH_PHASE& r = g_hkd_disp.display[0].sch;
  EXPECT_EQ(r.reference, 569u);
  EXPECT_EQ(r.count, 0u);
  EXPECT_EQ(r.direction, 1);
  EXPECT_EQ(r.error, 11u);
  EXPECT_EQ(r.fine_count, (11ull << 23) / (4ull * 858 * 525));
  EXPECT_EQ(r.hold, r.fine_count - 1) << "this field is the first of the shift";
  EXPECT_EQ(increment(0), 0xE0000000u | (0x15555555 + 4)) << "the top bits kept";
  EXPECT_EQ(chip::reg_peek(kSd[0] + 0xFC) & 0x1FFFFFFF, 0x15555556u + 4);
  // The shift runs out and the nominal increment comes back.
  for (uint32_t i = 0; i < r.fine_count - 1; ++i) field(0);
  EXPECT_EQ(increment(0) & 0x1FFFFFFF, 0x15555559u);
  field(0);
  EXPECT_EQ(increment(0) & 0x1FFFFFFF, 0x15555555u);
}

TEST_F(DispSch, TheFirstAverageAfterAJumpPrimesTheFilterAndTheNextCanReAlign) {
  g_hkd_disp.display[0].sch.count_limit = 4;
  for (int i = 0; i < 5; ++i) measure(0, 512 + 20);
  EXPECT_EQ(g_hkd_disp.display[0].sch.primed, 1u);
  EXPECT_EQ(g_hkd_disp.display[0].sch.average, 532u);
  EXPECT_EQ(coarse(0), 0u) << "the priming average does not re-align";
  for (int i = 0; i < 4; ++i) measure(0, 512 + 20);
  EXPECT_EQ(coarse(0), 0u);
  measure(0, 512 + 20);
  EXPECT_EQ(g_hkd_disp.display[0].sch.reference, 532u) << "a drift of 20 re-aligns";
  EXPECT_EQ(coarse(0), 16u - (534u * 12 / 1024));
}

TEST_F(DispSch, OnColourFieldIndex1ThePhaseIsTakenHalfAPeriodFurther) {
  field_index(0, 1);
  g_hkd_disp.display[0].sch.last_field = 1;
  measure(0, 512 + 57);
  EXPECT_EQ(g_hkd_disp.display[0].sch.measured, (569u + 512) % 1024);
  EXPECT_EQ(coarse(0), 16u - ((57u + 2) * 12 / 1024));
  // A new colour-field index re-aligns without a measurement.
  field_index(0, 2);
  field(0);
  EXPECT_EQ(g_hkd_disp.display[0].sch.last_field, 2u);
  EXPECT_EQ(g_hkd_disp.display[0].sch.reference, g_hkd_disp.display[0].sch.measured);
}

TEST_F(DispSch, WithAStepOf4TheHoldCountsOfSd0AndSd1AgreeAndWithAnotherTheyDiffer) {
  for (uint32_t w : {4u, 8u}) {
    for (uint32_t d = 0; d < 2; ++d) {
      g_hkd_disp.display[d].sch.step = w;
      g_hkd_disp.display[d].sch.measured = 700;
      g_hkd_disp.display[d].sch.coarse = 9;
    }
    const uint32_t h0 = kernel([&] { return D0_FineSCPhaseAdjust(info(), 0); });
    const uint32_t h1 = kernel([&] { return D1_FineSCPhaseAdjust(info(), 1); });
    const uint64_t e = 702 + 86 * 9 - 1420;  // 56
    EXPECT_EQ(h0, (e << 23) / (uint64_t{w} * 858 * 525)) << w;
    EXPECT_EQ(h1, (e << 23) / (4ull * 858 * 525)) << w;
    EXPECT_EQ(h0 == h1, w == 4) << w;
  }
}

TEST_F(DispSch, AHoldCountOf0RestoresTheNominalIncrementInTheSameField) {
  // Phase 42: coarse 16 and an error of 44 + 1376 - 1420 = 0.
  measure(0, 42);
  EXPECT_EQ(coarse(0), 16u);
  EXPECT_EQ(g_hkd_disp.display[0].sch.hold, 0u);
  EXPECT_EQ(increment(0) & 0x1FFFFFFF, 0x15555555u);
}

TEST_F(DispSch, Sd1RestoresItsFixedIncrementOnceItsShiftEnds) {
  measure(1, 512 + 100);
  const uint32_t hold = g_hkd_disp.display[1].sch.hold;
  ASSERT_GT(hold, 0u);
  EXPECT_EQ(g_hkd_disp.sd1_dto_offset, 1u);
  for (uint32_t i = 0; i < hold; ++i) field(1);
  chip::reg_poke(kSd[1] + 0xF8, 0x15555555 + 4);
  field(1);
  EXPECT_EQ(increment(1), 0x15555555u);
  EXPECT_EQ(chip::reg_peek(kSd[1] + 0xFC) & 0x1FFFFFFF, 0x15555556u);
  EXPECT_EQ(g_hkd_disp.sd1_dto_offset, 0u);
  chip::reg_poke(kSd[1] + 0xF8, 7);
  field(1);
  EXPECT_EQ(increment(1), 7u) << "restored only once";
}

TEST_F(DispSch, ADisabledRecordDoesNothing) {
  g_hkd_disp.display[0].sch.enabled = 0;
  uint32_t flag = 1;
  kernel([&] {
    SCHPhaseControl(info(), &g_hkd_disp.display[0].sch, &flag, 0, 0);
    return 0;
  });
  EXPECT_EQ(flag, 1u) << "not even taken";
  EXPECT_EQ(coarse(0), 0u);
  EXPECT_EQ(increment(0), 0xE0000000u | 0x15555555);
}

}  // namespace
}  // namespace disptest
