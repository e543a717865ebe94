// The loopback pass sizes: halving widths and pitches, logical heights,
// limited ratios, the carried rounding and the zero divisors.
#include "hwaccess/hkd/ovl/bandwidth/lbcalc.h"

#include <gtest/gtest.h>

#include <array>

#include "hwaccess/hkd/testing/kernel_board_testing.h"

namespace {

// Checks the horizontal and vertical loopback sizing against figures worked out by hand. A test
// writes a source and destination rectangle into a display link, sets the pass count and limits in
// the overlay state, runs one or both calculations and reads back the array of size records. The
// source pitch is reached through two pointers: link word 0 points at holder_, which points at
// source_. Traces and assertions are counted by their text, so the messages are part of what is
// checked.
class PassSizes : public hkdtest::KernelBoard {
 protected:
  void SetUp() override {
    KernelBoard::SetUp();
    state_.DisplayLink = link_.data();
    // A link word has 32 bits, so the address of holder_ must fit in them; the cast drops the
    // upper half of a wider one.
    link_[0] = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&holder_));
    state_.VertFuzzFactor = 100;
    state_.LBHorzImageFormat = 12;
    state_.LBVertImageFormat = 12;
    state_.LBFieldMode = 3;
  }
  // The source bottom is exclusive and the destination bottom inclusive: 0 to 480 and 0 to 479
  // both mean 480 lines, and 5 to 5 is one line.
  void rect(uint32_t left, uint32_t right, uint32_t top, uint32_t bottom, uint32_t dst_top, uint32_t dst_bottom,
            uint32_t index = 0) {
    uint32_t* r = &link_[1 + OVL_LINK_RECT_WORDS * index];
    r[LINK_SRC_LEFT] = left;
    r[LINK_SRC_RIGHT] = right;
    r[LINK_SRC_TOP] = top;
    r[LINK_SRC_BOTTOM] = bottom;
    r[LINK_DST_TOP] = dst_top;
    r[LINK_DST_BOTTOM] = dst_bottom;
  }
  OvlhkiOverlayState state_{};
  std::array<uint32_t, OVL_DISPLAY_LINK_WORDS> link_{};
  uint16_t source_[2] = {3840, 0};
  const uint16_t* holder_ = source_;
  std::array<LbPassSize, 8> sizes_{};
};

TEST_F(PassSizes, HalvingPassesWidthsAndPitches) {
  // Pitches are two bytes a pixel rounded up to 128: 960 gives 1920, already a multiple, 962 gives
  // 1924 and so 2048, and 484 gives 968 and so 1024.
  const struct {
    uint32_t kind, halving;
    std::array<uint32_t, 2> dest, pitch;
  } cases[] = {
      {1, 1, {960, 960}, {1920, 1920}},  // the formula's 962 clamped to 960
      {2, 1, {960, 960}, {1920, 1920}},
      {0, 1, {962, 962}, {2048, 2048}},
      {1, 2, {962, 484}, {2048, 1024}},  // two halving passes: no clamp
  };
  rect(0x70000, 0x70000 + 1920, 0, 480, 0, 479);  // the right edge's low 16 bits
  rect(0, 1920, 0, 480, 0, 479);
  for (const auto& c : cases) {
    state_.LBPassCount = 2;
    state_.LBHalvingPasses = c.halving;
    // Cleared so that a figure left by the case before cannot satisfy this one.
    sizes_ = {};
    HorzLoopBackCalc(&state_, sizes_.data(), c.kind, 0);
    EXPECT_EQ(sizes_[0].SrcWidth, 1920u);
    EXPECT_EQ(sizes_[0].SrcPitch, 3840u) << "the source record's pitch";
    for (uint32_t i = 0; i < 2; ++i) {
      EXPECT_EQ(sizes_[i].DestWidth, c.dest[i]) << "kind " << c.kind << " pass " << i;
      EXPECT_EQ(sizes_[i].DestPitch, c.pitch[i]) << "kind " << c.kind << " pass " << i;
      EXPECT_EQ(sizes_[i].HInc, i < c.halving ? 8192u : 4096u);
    }
    // The passes form a chain: one reads what the one before it wrote, and the record after the
    // last pass carries the final width.
    EXPECT_EQ(sizes_[1].SrcPitch, sizes_[0].DestPitch);
    EXPECT_EQ(sizes_[2].SrcWidth, c.dest[1]);
  }
  // Format 13 writes one byte a pixel except in the last pass.
  state_.LBHorzImageFormat = 13;
  // Without halving both passes stay 1920 wide, so the pitch shows the bytes a pixel alone.
  state_.LBHalvingPasses = 0;
  HorzLoopBackCalc(&state_, sizes_.data(), 0, 0);
  EXPECT_EQ(sizes_[0].DestPitch, 1920u);
  EXPECT_EQ(sizes_[1].DestPitch, 3840u);
  EXPECT_EQ(hkdtest::tap_count("ASSERT:"), 0u);
  state_.LBHorzImageFormat = 7;
  HorzLoopBackCalc(&state_, sizes_.data(), 0, 0);
  EXPECT_EQ(hkdtest::tap_count("ASSERT:lbcalc:"), 1u);
  EXPECT_EQ(hkdtest::tap_count("Unsupported format"), 1u);
  EXPECT_EQ(sizes_[0].DestPitch, 3840u) << "the factor stays 2";
}

TEST_F(PassSizes, TheFuzzFactorScalesTheLogicalHeight) {
  rect(0, 720, 0, 480, 0, 479);
  state_.LBPassCount = 1;
  const struct {
    uint32_t fuzz, ratio;
  } cases[] = {{100, 4096}, {200, 2048}, {250, 2048}, {50, 5120}};
  for (const auto& c : cases) {
    state_.VertFuzzFactor = c.fuzz;
    VertLoopBackCalc(&state_, sizes_.data(), 0);
    EXPECT_EQ(sizes_[0].VRatio, c.ratio) << "fuzz " << c.fuzz;
    EXPECT_EQ(sizes_[0].VInc, 4096u);
    EXPECT_EQ(sizes_[0].DestHeight, 480u);
    EXPECT_EQ(sizes_[1].SrcHeight, 480u) << "the final size is the physical height";
  }
  // Two hits, because the factors 200 and 250 both end at 0x0800.
  EXPECT_EQ(hkdtest::tap_count("VertLoopBackCalc: [0] SrcHeight= 480 DestHeight= 480 VRatio=0800 VInc=1000"), 2u);
}

TEST_F(PassSizes, AnIntermediatePassNeverEnlarges) {
  rect(0, 720, 0, 240, 0, 479);
  state_.LBPassCount = 2;
  // The limits are in sixteenths and 4096 is 1 to 1, so 8 to 1 is allowed here and neither limit
  // touches the ratio of 240 * 4096 / 480 = 2048.
  state_.LBMaxVRatioFirstX16 = 16 * 0x8000;
  state_.LBMaxVRatioLaterX16 = 16 * 0x8000;
  VertLoopBackCalc(&state_, sizes_.data(), 0);
  EXPECT_EQ(sizes_[0].VRatio, 2048u);
  EXPECT_EQ(sizes_[0].VInc, 4096u);
  EXPECT_EQ(sizes_[0].DestHeight, 240u);
  EXPECT_EQ(sizes_[1].SrcHeight, 240u);
  EXPECT_EQ(sizes_[1].VInc, 2048u) << "the last pass feeds the display and may enlarge";
  EXPECT_EQ(sizes_[1].DestHeight, 480u);
  EXPECT_EQ(sizes_[2].SrcHeight, 480u);
}

TEST_F(PassSizes, ALimitedRatioAndTheCarriedRounding) {
  // 1078 field lines to 240: the first pass's ratio 18397 is limited to
  // 0x2000 and so is its increment; 539 lines round to 540 and the carry
  // takes the added line off the next pass's source.
  rect(0, 720, 0, 1078, 0, 239);
  state_.LBFieldMode = 0;
  state_.LBPassCount = 2;
  state_.LBMaxVRatioFirstX16 = 16 * 0x2000;
  state_.LBVertImageFormat = 13;
  for (uint32_t no_rounding : {0u, 1u}) {
    state_.LBNoRounding = no_rounding;
    VertLoopBackCalc(&state_, sizes_.data(), 0);
    EXPECT_EQ(sizes_[0].SrcHeight, 1078u);
    EXPECT_EQ(sizes_[0].VRatio, 0x2000u);
    EXPECT_EQ(sizes_[0].VInc, 0x2000u);
    EXPECT_EQ(sizes_[0].DestHeight, no_rounding ? 539u : 540u);
    EXPECT_EQ(sizes_[1].SrcHeight, sizes_[0].DestHeight);
    // The ratio is 9198 with and without rounding: it is taken from the true 539 lines even where
    // the source height reads 540.
    EXPECT_EQ(sizes_[1].VRatio, 539u * 4096 / 240);
    EXPECT_EQ(sizes_[1].VInc, 539u * 4096 / 240);
    EXPECT_EQ(sizes_[1].DestHeight, 240u);
  }
  EXPECT_EQ(hkdtest::tap_count("ASSERT:"), 0u);
}

TEST_F(PassSizes, NoPassesSetOnlyTheFinalSizeAndAZeroHeightEndsTheSizing) {
  rect(0, 720, 0, 480, 0, 479);
  state_.LBPassCount = 0;
  // A marker: with no pass to size, the destination fields must keep what they held.
  sizes_[0].DestWidth = 77;
  HorzLoopBackCalc(&state_, sizes_.data(), 0, 0);
  VertLoopBackCalc(&state_, sizes_.data(), 0);
  EXPECT_EQ(sizes_[0].SrcWidth, 720u);
  EXPECT_EQ(sizes_[0].SrcHeight, 480u);
  EXPECT_EQ(sizes_[0].DestWidth, 77u);
  EXPECT_EQ(sizes_[0].VInc, 0u);
  // One destination line halved: no physical height.
  rect(0, 720, 0, 480, 5, 5);
  state_.LBPassCount = 1;
  state_.LBHalving = 1;
  VertLoopBackCalc(&state_, sizes_.data(), 0);
  EXPECT_EQ(hkdtest::tap_count("VertLoopBackCalc: PhysDestHeight = 0, div. by zero!!"), 1u);
  EXPECT_EQ(sizes_[0].VInc, 0u);
  EXPECT_EQ(sizes_[1].SrcHeight, 0u);
  EXPECT_EQ(hkdtest::tap_count("ASSERT:lbcalc:"), 1u);
}

}  // namespace
