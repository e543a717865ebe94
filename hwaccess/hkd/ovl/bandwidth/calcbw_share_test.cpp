// The loopback's bandwidth share and the spacing of a field's passes: the
// bandwidth index, the overflow pacing, the accumulator walk, the serial,
// parallel and SERA distributions and the minimum spacing, on pass lists
// built here and hand-computed figures.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "hwaccess/hkd/dlm/dlm.h"
#include "hwaccess/hkd/ovl/bandwidth/calcbw.h"
#include "hwaccess/hkd/testing/kernel_board_testing.h"
#include "platform/chip/models/video/display_model.h"
#include "platform/steps/step_journal.h"

namespace {

// Processing clock 100 MHz (PCLK10 10000), memory 200 MHz (XCLK10 20000),
// display 27 MHz over 858 x 525 interlaced: a field is 16683 us.
constexpr OvlDisplayMode kMode{100000000, 27000000, 200000000, 857, 524, 1};

class LoopbackShare : public hkdtest::KernelBoard {
 protected:
  void SetUp() override {
    KernelBoard::SetUp();
    info()->chip_id = 0x14865;
    state_.VLB_Table = ring_.data();
    state_.PhysicalOverlay = 1;
    state_.CmdListEnabled = 1;
    state_.FdDisplayFields = 1;
    state_.FirstNewPass = 250;  // the new passes wrap round the ring's indices
    state_.VLBTableWrite = 250;
  }
  // A pass of format 12, pixels 0 to 63 (128 bytes a line), `lines` lines
  // from line 0, pitch 136 and 500 lines written: the serial conversion
  // factor (136 / 8 + 3) x 500 and the parallel one (136 / 8 + 0 + 3) x 500
  // are both 10000.
  LOOP_BACK_OP& add(uint32_t lines) {
    LOOP_BACK_OP& p = ring_[state_.VLBTableWrite % VLB_RING_SLOTS];
    p = {};
    p.rfv_SURFACE_FORMAT = 12;
    p.rfv_OV0_SOURCE_X_END = 63;
    p.rfv_OV0_SOURCE_Y_END = static_cast<uint16_t>(lines - 1);
    p.rfv_OV0_V_INC = 0x1000;
    p.PassHRatio = 0x1000;
    p.rv_VLBW_PITCH = 136;
    p.rfv_VLBW_HEIGHT = 500;
    state_.VLBTableWrite = (state_.VLBTableWrite + 1) & 0xFFu;
    return p;
  }
  LOOP_BACK_OP& pass(uint32_t i) { return ring_[(state_.FirstNewPass + i) % VLB_RING_SLOTS]; }
  // Spacings in sixteenths as written: (M1 + 1) x 16 + LSB.
  std::vector<uint32_t> spacings() {
    std::vector<uint32_t> out;
    for (uint32_t i = 0; i < ((state_.VLBTableWrite - state_.FirstNewPass) & 0xFFu); ++i) {
      out.push_back((pass(i).rfv_VLBW_SPACING_M1 + 1u) * 16 + pass(i).rfv_VLBW_SPACING_M1_LSB);
    }
    return out;
  }
  std::vector<uint32_t> clocks() {
    std::vector<uint32_t> out;
    for (uint32_t s : spacings()) out.push_back(s / 16);
    return out;
  }
  uint32_t serial(const OvlDisplayMode& mode = kMode) {
    uint32_t overflow = 7;
    CalcLB_BW_Serial(info(), &state_, &mode, &overflow);
    return overflow;
  }
  uint32_t parallel(uint32_t target, const OvlDisplayMode& mode = kMode) {
    uint32_t overflow = 7;
    CalcLB_BW_Parallel(info(), &state_, &mode, &overflow, target);
    return overflow;
  }

  std::array<LOOP_BACK_OP, VLB_RING_SLOTS> ring_{};
  OvlhkiOverlayState state_{};
  DisplayOutput output_{};
};

// ---- The bandwidth index ----

TEST_F(LoopbackShare, TheBandwidthIndexFollowsTheSourceAndTheDeinterlacer) {
  enum : uint32_t { kSera = 1, kNrp = 2, kEgad = 4, kNrhd = 8, kHdmfd = 16, kMpeg = 32, kBound = 64, kLarge = 128 };
  struct Case {
    uint32_t kinds, width, height, flags, mode_code, previous, request, chip;
    uint32_t index, percent;
  };
  // clang-format off
  const Case cases[] = {
      {0,              720,  480,  0,       0,  0, 0, 0x14865, 0,  25},  // Must show: 720 x 480 progressive, 64
      {0,              1920, 1080, 0,       0,  0, 0, 0x14865, 3,  35},  // 1920 x 1080: 90
      {kBound,         1920, 1080, 0,       0,  0, 0, 0x14865, 2,  28},
      {kEgad,          720,  480,  0,       0,  0, 0, 0x14865, 1,  28},
      {kSera,          720,  480,  0,       0,  3, 0, 0x14865, 4,  50},  // after index 3
      {kSera,          720,  480,  0,       0,  3, 0, 0x14884, 4,  42},  // table B
      {kSera | kLarge, 1920, 1080, 1 << 5,  0,  0, 0, 0x14865, 43, 70},
      {kSera,          1920, 1080, 1 << 5,  0,  0, 0, 0x14865, 6,  65},  // large unchecked
      {kSera,          720,  480,  0x420,   13, 0, 0, 0x14865, 39, 65},
      {kSera,          720,  480,  0x420,   13, 0, 0, 0x14884, 39, 63},
      {kSera,          720,  480,  0x420,   12, 0, 0, 0x14865, 41, 70},
      {kSera | kLarge, 1920, 1080, 0,       0,  0, 0, 0x14865, 42, 70},
      {kSera,          720,  480,  0,       0,  0, 0, 0x14865, 5,  65},
      {kSera,          720,  480,  1 << 10, 13, 0, 0, 0x14865, 38, 65},
      {kSera,          720,  480,  1 << 10, 13, 0, 0, 0x14884, 38, 56},
      {kSera,          720,  480,  1 << 10, 12, 0, 0, 0x14884, 40, 63},
      {kNrp,           720,  480,  0,       0,  0, 0, 0x14884, 7,  52},
      {kHdmfd | kMpeg, 1920, 1080, 0,       0,  0, 0, 0x14865, 28, 48},
      {kHdmfd | kMpeg, 1920, 1080, 1 << 15, 0,  0, 0, 0x14865, 37, 52},
      {kHdmfd,         1280, 720,  0,       0,  0, 0, 0x14865, 16, 40},
      {kHdmfd,         1408, 720,  1 << 15, 0,  0, 0, 0x14865, 17, 44},
      {kHdmfd,         1536, 720,  0,       0,  0, 0, 0x14865, 18, 48},
      {kHdmfd,         1920, 1080, 0,       0,  0, 0, 0x14865, 19, 52},
      {kHdmfd | kNrhd, 1920, 1080, 0,       0,  0, 0, 0x14865, 23, 60},
      {kHdmfd | kNrhd, 1920, 1080, 0,       0,  0, 1, 0x14865, 27, 73},
      {kHdmfd | kNrhd, 1280, 1080, 1 << 15, 0,  0, 0, 0x14865, 29, 54},
      {kHdmfd | kNrhd, 1280, 1080, 1 << 15, 0,  0, 1, 0x14865, 33, 60},
      {kNrhd,          1920, 1080, 0,       0,  0, 0, 0x14865, 8,  46},
      {kNrhd,          1920, 1080, 0,       0,  0, 1, 0x14865, 10, 52},
      {kNrhd | kMpeg,  1920, 1080, 0,       0,  0, 0, 0x14865, 9,  32},
      {kNrhd | kMpeg,  1920, 1080, 1 << 15, 0,  0, 1, 0x14865, 15, 42},
      {kNrhd,          1920, 1080, 1 << 15, 0,  0, 0, 0x14865, 12, 57},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "index " << c.index << " on 0x" << std::hex << c.chip);
    state_ = {};
    state_.PhysicalOverlay = 1;
    info()->chip_id = c.chip;
    ASSERT_EQ(HKI_RouteDispList(info(), 1, c.kinds & kMpeg ? 21 : 20, 0), 0u);
    state_.DeintActive = c.kinds != 0 && c.kinds != kBound;
    state_.Sera3Active = (c.kinds & kSera) != 0;
    state_.NRProgressiveActive = (c.kinds & kNrp) != 0;
    state_.EgadActive = (c.kinds & kEgad) != 0;
    state_.NrhdActive = (c.kinds & kNrhd) != 0;
    state_.HdmfdActive = (c.kinds & kHdmfd) != 0;
    state_.LBBoundFlag = (c.kinds & kBound) != 0;
    state_.LBLargeSrcCheck = (c.kinds & kLarge) != 0;
    state_.FdSourceWidth = static_cast<uint16_t>(c.width);
    state_.FdSourceHeight = static_cast<uint16_t>(c.height);
    state_.FdFlags = c.flags;
    state_.FdSourceMode = c.mode_code;
    state_.LBBandwidthIndex = c.previous;
    state_.DeintIntRequest[1] = c.request;
    CalcLB_BW(info(), &state_, &kMode);
    EXPECT_EQ(state_.LBBandwidthIndex, c.index);
    EXPECT_EQ(state_.LBBandwidthX256, (c.percent * 256 + 99) / 100);
  }
  EXPECT_EQ(hkdtest::tap_count("ASSERT:"), 0u);
}

TEST_F(LoopbackShare, HdmfdParameterNineIsThePercentAndTheHdmfdRuleSetsTheShare) {
  state_.DeintActive = 1;
  state_.HdmfdActive = 1;
  state_.FdSourceWidth = 1920;
  state_.Deint.Hdmfd[9] = 60;
  CalcLB_BW(info(), &state_, &kMode);
  EXPECT_EQ(state_.LBBandwidthIndex, 19u);
  EXPECT_EQ(state_.LBBandwidthX256, (60u * 256 + 99) / 100);
  // The parallel distribution with the HDMFD rule and no percent: 80 percent.
  state_.Deint.Hdmfd[9] = 0;
  state_.LBParallelMode = 2;
  state_.LBSnapshotDisplay = 2;  // nothing distributed
  CalcLB_BW(info(), &state_, &kMode);
  EXPECT_EQ(state_.LBBandwidthX256, 205u);
  EXPECT_EQ(hkdtest::tap_count("No operations to distribute."), 1u);
}

// ---- Overflow pacing and the accumulator walk ----

TEST_F(LoopbackShare, TheOverflowCountRisesOnTheThirdOverflowingFieldThenEveryTenth) {
  // One format-13 pass: its minimum source transfer time stays, and 40000 us
  // is more than the field's 16666.
  LOOP_BACK_OP& p = add(100);
  p.rfv_SURFACE_FORMAT = 13;
  state_.LBSpacingRelaxed = 1;
  CalcLB_BW(info(), &state_, &kMode);
  EXPECT_EQ(state_.LBOverflowHoldoff, 3u) << "a field without overflow";
  EXPECT_EQ(state_.LBOverflowCount, 0u);
  state_.MinSrcTransferTime = 40000;
  const uint8_t counts[] = {0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2};
  for (uint32_t field = 0; field < std::size(counts); ++field) {
    CalcLB_BW(info(), &state_, &kMode);
    EXPECT_EQ(state_.LBOverflowCount, counts[field]) << "overflowing field " << field + 1;
  }
  state_.MinSrcTransferTime = 0;
  state_.LBOverflowHoldoff = 1;
  CalcLB_BW(info(), &state_, &kMode);
  EXPECT_EQ(state_.LBOverflowHoldoff, 3u);
  EXPECT_EQ(state_.LBOverflowCount, 2u);
}

TEST_F(LoopbackShare, TheAccumulatorWalkAlternatesTheParityAfterEachDisplayOutput) {
  for (uint32_t i = 0; i < 4; ++i) add(1000);
  // Two display records showing frames: each takes the parity the walk
  // gives its pass as its polarity; a pass shown on the other field of its
  // even destination line starts half a step (0x1000 / 256) later.
  DisplayOutput second{};
  pass(1).Display_Read_Pntr = &output_;
  pass(2).Display_Read_Pntr = &second;
  struct Case {
    uint8_t explicit_parity, field_parity;
    uint32_t fits;
    uint32_t parities[2];
  };
  const Case cases[] = {
      {0, 1, 1, {1, 2}},  // fits in the field: the field's parity
      {0, 2, 0, {1, 2}},  // else the opposite
      {2, 1, 0, {2, 1}},  // the explicit parity holds
  };
  // The parallel distribution stops before it for display 2, so the test
  // sets whether the work fits in the field.
  state_.LBParallelMode = 1;
  state_.LBSnapshotDisplay = 2;
  state_.DisplayInterlaced = 1;
  for (const Case& c : cases) {
    state_.LBExplicitParity = c.explicit_parity;
    state_.FdParity = c.field_parity;
    state_.LBFitsInField = c.fits;
    for (DisplayOutput* d : {&output_, &second}) {
      *d = {};
      d->LoopbackImageType = 3;
    }
    for (uint32_t i = 0; i < 4; ++i) {
      pass(i).rfv_OV0_V_INC = 0x1000;
      pass(i).rfv_OV0_P1_V_ACCUM_INIT = 100;
    }
    CalcLB_BW(info(), &state_, &kMode);
    EXPECT_EQ(state_.LBFitsInField, c.fits);
    EXPECT_EQ(output_.FieldPolarityOfDispBuffer, c.parities[0]);
    EXPECT_EQ(second.FieldPolarityOfDispBuffer, c.parities[1]);
    EXPECT_EQ(pass(1).rfv_OV0_P1_V_ACCUM_INIT, c.parities[0] == 1 ? 100u : 116u);
    EXPECT_EQ(pass(2).rfv_OV0_P1_V_ACCUM_INIT, c.parities[1] == 1 ? 100u : 116u);
    EXPECT_EQ(pass(0).rfv_OV0_P1_V_ACCUM_INIT, 100u) << "a pass without a display record keeps its start";
    EXPECT_EQ(state_.LBZeroAccum, 0u) << "a pass without a display record counts as set";
  }
  output_ = {};
  state_.DisplayInterlaced = 0;
}

// ---- Serial ----

TEST_F(LoopbackShare, SerialAPassBelowTheMinimumIsPinnedAndTheOthersShareTheRest) {
  // One field, format 12: budget 8333 us x 10000 x 9 / 1000 = 749970 clocks,
  // less three prefetches of (4 x 128 + 296) / 2 = 404. Work 128 x 1000 for
  // the outer passes, 128 x 10 for the middle one.
  struct Case {
    uint32_t vinc;
    std::vector<uint32_t> clocks;
  };
  const Case cases[] = {
      // The middle pass's share rounds to 0: pinned at 6; then 688758 left,
      // 8 / 16 of it for the last pass (34) and the rest for the first (34).
      {0x1000, {34, 6, 34}},
      // Above 0x2800 the minimum is 7: 678758 left, 34 and 33.
      {0x2801, {33, 7, 34}},
  };
  for (const Case& c : cases) {
    state_.VLBTableWrite = state_.FirstNewPass;
    add(1000);
    add(10).rfv_OV0_V_INC = c.vinc;
    add(1000).bFirstDisplayOutput = 1;
    EXPECT_EQ(serial(), 0u);
    EXPECT_EQ(clocks(), c.clocks);
    for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(pass(i).rfv_VLBW_SPACING_M1_LSB, 0u);
    // (34 + 6 + 34) x 10000 clocks end the list after 7400 us: it fits.
    EXPECT_EQ(state_.LBFitsInField, 1u);
  }
  EXPECT_EQ(hkdtest::tap_count("ASSERT:"), 0u);
  EXPECT_EQ(hkdtest::tap_count("CalcLB_BW SPACING[1] = 7 TimeInPCLKsToSpacingConvFact[1] = 2710"), 1u);
}

TEST_F(LoopbackShare, SerialTheDecoderReleaseSplitsTheListIntoTwoGroups) {
  // Six equal passes. Released on the fourth: passes 0-2 share the
  // non-overlap budget 749970 - 1212 and passes 3-5 the overlap budget
  // (16666 / 2 us, the same), each walked from its last pass: 5/16, 8/16
  // and the rest (the group's first pass truncated).
  for (uint32_t i = 0; i < 6; ++i) add(1000);
  pass(3).ReleaseDecoderWhenThisOpIsAccepted = 0x101;  // the low byte counts
  EXPECT_EQ(serial(), 0u);
  EXPECT_EQ(clocks(), (std::vector<uint32_t>{25, 26, 23, 25, 26, 23}));
  // Without a release the six share one budget of 749970 - 2424.
  pass(3).ReleaseDecoderWhenThisOpIsAccepted = 0;
  for (uint32_t i = 0; i < 6; ++i) pass(i).rfv_VLBW_SPACING_M1 = 0;
  EXPECT_EQ(serial(), 0u);
  EXPECT_EQ(clocks(), (std::vector<uint32_t>{13, 14, 13, 13, 12, 9}));
  EXPECT_EQ(hkdtest::tap_count("ASSERT:"), 0u);
}

TEST_F(LoopbackShare, SerialTimesOverflowAndZeroFigures) {
  add(1000);
  add(1000).ReleaseDecoderWhenThisOpIsAccepted = 1;
  // A format-13 first pass of 64 x 1008 takes 836 x 1.2 = 1003 us to
  // transfer, the serial and the overlap time (halved: 501) with it. The
  // first pass's 89994 clocks give 8 (8 x 10000 x 100 / 10000 = 800 us to
  // the release); with a minimum source transfer of 16000 us the field
  // (one, 16666 us) overflows; the second pass's 4 clocks rise to 5 and
  // overrun the overlap budget of 45090.
  pass(0).rfv_SURFACE_FORMAT = 13;
  state_.LBSpacingRelaxed = 1;
  state_.MinSrcTransferTime = 16000;
  EXPECT_EQ(serial(), 1u);
  EXPECT_EQ(clocks(), (std::vector<uint32_t>{8, 5}));
  EXPECT_EQ(hkdtest::tap_count("ASSERT:calcbw:"), 1u);
  EXPECT_EQ(hkdtest::tap_count("use up too much time for overlap loopback operations"), 1u);
  state_.MinSrcTransferTime = 15000;
  EXPECT_EQ(serial(), 0u) << "15000 + 800 fits";
  // A preset spacing replaces the share and the minimum.
  pass(1).rfv_VLBW_SPACING_M1 = 40;  // (40 x 16 + 31) / 16 = 41
  state_.MinSrcTransferTime = 0;
  EXPECT_EQ(serial(), 0u);
  EXPECT_EQ(pass(1).rfv_VLBW_SPACING_M1, 40u);
  // Zero clocks and a zero conversion factor end the call.
  const struct {
    OvlDisplayMode mode;
    uint32_t height;
    const char* text;
  } ends[] = {
      {{100000000, 0, 4999, 0, 0, 0}, 500, "CalcLB_BW_Serial: XCLKInTensOfKHz is ZERO"},
      {{4999, 0, 200000000, 0, 0, 0}, 500, "CalcLB_BW_Serial: PCLKInTensOfKHz is ZERO"},
      {kMode, 0, "CalcLB_BW_Serial: TimeInPCLKsToSpacingConvFact is ZERO"},
  };
  for (const auto& e : ends) {
    hkdtest::tap_start();
    pass(0).rfv_VLBW_SPACING_M1 = 77;
    pass(0).rfv_VLBW_HEIGHT = static_cast<uint16_t>(e.height);
    pass(1).rfv_VLBW_SPACING_M1 = 0;
    EXPECT_EQ(serial(e.mode), 0u) << e.text;
    EXPECT_EQ(hkdtest::tap_count(e.text), 1u) << e.text;
    EXPECT_EQ(pass(0).rfv_VLBW_SPACING_M1, 77u) << "the passes keep their spacing";
  }
  // A pass of an unknown format asserts and takes the previous pass's
  // figures: two equal passes of format 12 share 749970 - 808.
  hkdtest::tap_start();
  pass(0).rfv_SURFACE_FORMAT = 12;
  state_.LBSpacingRelaxed = 0;
  pass(0).rfv_VLBW_HEIGHT = 500;
  pass(0).rfv_VLBW_SPACING_M1 = 0;
  pass(1).rfv_SURFACE_FORMAT = 7;
  pass(1).ReleaseDecoderWhenThisOpIsAccepted = 0;
  EXPECT_EQ(serial(), 0u);
  EXPECT_EQ(hkdtest::tap_count("ASSERT:calcbw:"), 1u);
  EXPECT_EQ(hkdtest::tap_count("Illegal Surface format"), 1u);
  EXPECT_EQ(clocks(), (std::vector<uint32_t>{37, 37}));
}

// ---- Parallel ----

class LoopbackParallel : public LoopbackShare {
 protected:
  void SetUp() override {
    LoopbackShare::SetUp();
    state_.LBParallelMode = 1;
    state_.FdDisplayFields = 2;
  }
  // Six passes in two fields: lines 1000, 1000, 1000 (its output closes the
  // first field), then 1000, 1000, 2000. Work 128 x 1000 >> 4 = 8000 a
  // thousand lines, prefetch (128 x 16 >> 4) / 8 + 295 = 311 / 2 + 40 = 195.
  void six() {
    for (uint32_t i = 0; i < 5; ++i) add(1000);
    add(2000);
    pass(2).Display_Read_Pntr = &output_;
  }
};

TEST_F(LoopbackParallel, TwoFieldsShareTheTargetInProportionToTheirWork) {
  // Two fields of 225225 pixels at 2700: 16683 us, 99 percent 16516 us,
  // 1651600 clocks, 825800 a field; less 585 of prefetch. The relaxed
  // minimum 0x50 holds no pass back.
  six();
  state_.LBSpacingRelaxed = 1;
  EXPECT_EQ(parallel(990), 0u);
  EXPECT_EQ(spacings(), (std::vector<uint32_t>{440, 440, 440, 330, 330, 660}));
  EXPECT_EQ(pass(5).rfv_VLBW_SPACING_M1, 40u);
  EXPECT_EQ(pass(5).rfv_VLBW_SPACING_M1_LSB, 4u);
  EXPECT_EQ(state_.LBFitsInField, 0u);
  EXPECT_NE(pass(0).rfv_OV0_REQ_INTERVAL, 0u) << "the request interval follows the spacing";
  EXPECT_EQ(hkdtest::tap_count("ASSERT:"), 0u);
  // Without a display output the list is one field: asserted, and the six
  // passes share the whole target.
  // (The written spacings would count as presets: they are cleared.)
  pass(2).Display_Read_Pntr = nullptr;
  for (uint32_t i = 0; i < 6; ++i) pass(i).rfv_VLBW_SPACING_M1 = pass(i).rfv_VLBW_SPACING_M1_LSB = 0;
  EXPECT_EQ(parallel(990), 0u);
  EXPECT_EQ(hkdtest::tap_count("Too few fields in the loopback list"), 1u);
  EXPECT_EQ(spacings(), (std::vector<uint32_t>{378, 377, 377, 377, 377, 754}));
}

TEST_F(LoopbackParallel, EarlyChipsTakeWholeClocksBeforeTheSkew) {
  info()->chip_id = 0x14845;
  six();
  state_.LBSpacingRelaxed = 1;
  pass(0).OpSkew = 3;
  EXPECT_EQ(parallel(990), 0u);
  // 1802682 x 2^-16 rounds to 28 clocks; then 545215 left gives 27; the
  // list's first pass is truncated to 27; then the skew.
  const std::vector<uint32_t> s = spacings();
  EXPECT_EQ(s[0], 27u * 16 + 3);
  EXPECT_EQ(s[1], 27u * 16);
  EXPECT_EQ(s[2], 28u * 16);
  for (uint32_t i = 1; i < 6; ++i) EXPECT_EQ(s[i] % 16, 0u) << "pass " << i;
}

TEST_F(LoopbackParallel, NoTargetGivesEveryPassItsMinimumAndHalfUsedGrowsByHalf) {
  six();
  // Pitch 1536 leaves the width bound below the base (ceil(506 x 0x80000 /
  // (512 x 1408)) = 368); 50 written lines: conversion factor 9750.
  for (uint32_t i = 0; i < 6; ++i) {
    pass(i).rv_VLBW_PITCH = 1536;
    pass(i).rfv_VLBW_HEIGHT = 50;
  }
  // The minimum of each pass at the loopback's share (64 x 8 / 2048): the
  // base 0x400, six lines a line (s1 = 1024 x 1920 x 8 / 8192 = 1920) and
  // three pixels a pixel (s1 = 1152).
  state_.LBBandwidthX256 = 64;
  pass(1).rfv_OV0_V_INC = 0x6000;
  pass(4).PassHRatio = 0x3000;
  const std::vector<uint32_t> minima = {64, 120, 64, 64, 72, 64};
  for (uint32_t i = 0; i < 6; ++i) {
    EXPECT_EQ((CalcMinSpacing_Parallel(&pass(i), &kMode, 1, 512, 4, 128) + 15) / 16, minima[i]) << "pass " << i;
  }
  // In one field of 1001 us (99 percent: 990 us, 99000 clocks) their
  // 273000 clocks are too many: reported, and no pass grows.
  state_.LBFieldsOverride = 1;
  const OvlDisplayMode short_field{100000000, 27000000, 200000000, 857, 62, 1};
  EXPECT_EQ(parallel(0, short_field), 1u);
  EXPECT_EQ(spacings(), minima);
  EXPECT_EQ(hkdtest::tap_count("Failed to distribute LBW operations."), 1u);
  // In a field of 8341 us (8257 us used) they take less than half: each
  // grows by half, except one skewed to 0x8000 or more.
  hkdtest::tap_start();
  pass(3).OpSkew = 0x8000;
  EXPECT_EQ(parallel(0), 0u);
  const std::vector<uint32_t> s = spacings();
  for (uint32_t i = 0; i < 6; ++i) {
    if (i != 3) {
      EXPECT_EQ(s[i], minima[i] + minima[i] / 2) << "pass " << i;
    }
  }
  // 0x8040 sixteenths: the 8-bit M1 keeps the low bits of 2051.
  EXPECT_EQ(pass(3).rfv_VLBW_SPACING_M1_LSB, 0u);
  EXPECT_EQ(pass(3).rfv_VLBW_SPACING_M1, static_cast<uint8_t>(2051));
  EXPECT_EQ(hkdtest::tap_count("ASSERT:"), 0u);
}

TEST_F(LoopbackParallel, APassBelowItsBandwidthMinimumIsGivenMoreWork) {
  // One field of three equal passes of pitch 1536; the middle one reads six
  // lines a line, so its bandwidth minimum lies above its proportional share.
  state_.FdDisplayFields = 1;
  for (uint32_t i = 0; i < 3; ++i) {
    LOOP_BACK_OP& p = add(1000);
    p.rv_VLBW_PITCH = 1536;
    p.rfv_VLBW_HEIGHT = 50;
  }
  pass(1).rfv_OV0_V_INC = 0x6000;
  pass(1).rfv_VLBW_HEIGHT = 200;  // four times the others' conversion factor: a quarter of their spacing by share
  EXPECT_EQ(parallel(990), 0u);
  const std::vector<uint32_t> s = spacings();
  // Its minimum at any share the walk can find is at least the one at the
  // whole bandwidth (fraction 2048).
  const uint32_t floor = (CalcMinSpacing_Parallel(&pass(1), &kMode, 1, 2048, 4, 128) + 15) / 16;
  EXPECT_GE(s[1], floor);
  EXPECT_GT(s[1], s[0]) << s[0] << " " << s[1] << " " << s[2] << " floor " << floor;
  EXPECT_EQ(hkdtest::tap_count("ASSERT:"), 0u);
}

TEST_F(LoopbackParallel, AMinimumOutOfReachEndsTheWalkAfterBoundedRestarts) {
  // Presets of 2048 sixteenths: each pass would need 1280000 clocks of a
  // field's 825800. The walk scales the last pass's work up until the
  // bound, asserts once, and every pass takes its minimum.
  six();
  for (uint32_t i = 0; i < 6; ++i) pass(i).rfv_VLBW_SPACING_M1 = 127;
  EXPECT_EQ(parallel(990), 1u);
  EXPECT_EQ(hkdtest::tap_count("walk restarted too often"), 1u);
  EXPECT_EQ(hkdtest::tap_count("Failed to distribute LBW operations."), 1u);
  EXPECT_EQ(spacings(), std::vector<uint32_t>(6, 2048));
}

TEST_F(LoopbackParallel, ASpacingAbove256ClocksIsCappedAndTheRestShared) {
  // One field of two passes: 4000 lines in a pass of 50 written lines
  // (conversion factor 1000) asks for more than 256 clocks.
  state_.FdDisplayFields = 1;
  state_.LBSpacingRelaxed = 1;
  add(4000).rfv_VLBW_HEIGHT = 50;
  add(1000);
  EXPECT_EQ(parallel(990), 0u);
  const std::vector<uint32_t> s = spacings();
  // One field of 8341 us: 825700 clocks less 390 less 0x1000 x 1000 / 16 =
  // 256000: 569310 for the last pass alone, 569310 x 16 / 10000 = 910.
  EXPECT_EQ(s[0], 0x1000u);
  EXPECT_EQ(s[1], 910u);
}

TEST_F(LoopbackParallel, SnapshotDisplayAndReuse) {
  six();
  state_.LBSpacingRelaxed = 1;
  for (uint32_t i = 0; i < 6; ++i) pass(i).rfv_VLBW_SPACING_M1 = 3;
  // Display 2: nothing is written.
  state_.LBSnapshotDisplay = 2;
  chip::display::log(true);
  EXPECT_EQ(parallel(990), 0u);
  EXPECT_EQ(chip::display::log_total(), 0u);
  for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(pass(i).rfv_VLBW_SPACING_M1, 3u);
  // Display 1: its snapshot is taken first.
  state_.LBSnapshotDisplay = 1;
  for (uint32_t i = 0; i < 6; ++i) pass(i).rfv_VLBW_SPACING_M1 = 0;
  EXPECT_EQ(parallel(990), 0u);
  std::array<chip::display::DisplayWrite, 16> w{};
  const uint32_t n = chip::display::log_read(w.data(), w.size());
  bool snapshot = false;
  for (uint32_t i = 0; i < n; ++i) snapshot |= w[i].offset == 0x105C + 0x800;
  EXPECT_TRUE(snapshot);
  chip::display::log(false);
  const std::vector<uint32_t> first = spacings();
  // Reuse writes the kept spacings again, whatever the passes hold and
  // whatever a serial distribution left in the shared tables since.
  EXPECT_EQ(serial(), 0u);
  for (uint32_t i = 0; i < 6; ++i) pass(i).rfv_VLBW_SPACING_M1 = 9;
  state_.SpacingReuse = 1;
  EXPECT_EQ(parallel(990), 0u);
  EXPECT_EQ(spacings(), first);
}

TEST_F(LoopbackParallel, ZeroFiguresAssertAndEndTheCall) {
  const struct {
    OvlDisplayMode mode;
    uint32_t passes;
    const char* text;
  } cases[] = {
      {kMode, 0, "No operations to distribute."},
      {{100000000, 4999, 200000000, 857, 524, 1}, 6, "CalcLB_BW_Parallel: DCLKInTensOfKHz is ZERO"},
      {{100000000, 27000000, 4999, 857, 524, 1}, 6, "CalcLB_BW_Parallel: XCLKInTensOfKHz is ZERO"},
  };
  for (const auto& c : cases) {
    hkdtest::tap_start();
    state_.VLBTableWrite = state_.FirstNewPass;
    if (c.passes) six();
    EXPECT_EQ(parallel(990, c.mode), 0u);
    EXPECT_EQ(hkdtest::tap_count(c.text), 1u) << c.text;
    for (uint32_t s : spacings()) EXPECT_EQ(s, 16u);
  }
  // A pass that cannot be written: the conversion factor is 0.
  hkdtest::tap_start();
  state_.LBSpacingRelaxed = 1;
  pass(4).rfv_VLBW_HEIGHT = 0;
  EXPECT_EQ(parallel(990), 0u);
  EXPECT_EQ(hkdtest::tap_count("CalcLB_BW_Parallel: TimeInPCLKsToSpacingConvFact[i] is ZERO"), 1u);
}

// ---- The minimum spacing ----

TEST_F(LoopbackShare, TheMinimumSpacingIsTheLargestOfItsBounds) {
  // 100 MHz and 200 MHz: PC 390625, XCLK / PC 512, output bound
  // 0x80000 / (512 x 517 / 256) = 507; PCLK / (XCLK >> 11) = 1024.
  struct Case {
    uint32_t pitch, vinc, h_ratio, step_by, bf, w;
    uint32_t result;
  };
  // clang-format off
  const Case cases[] = {
      {1536, 0x1000, 0x1000, 0, 2048, 4, 0x400},   // base; s1 ceil(1024 x 640 x 8 / 32768) = 160
      {1536, 0x1000, 0x1000, 1, 2048, 4, 0x200},   // both step-by: the base halves
      {1536, 0x1000, 0x1000, 1, 0,    4, 0x200},   // a fraction of 0 counts 2048
      {1536, 0x1000, 0x1000, 0, 30,   4, 10923},   // ceil(5242880 / 480)
      {1536, 0x1000, 0x1000, 0, 30,   3, 21846},   // ceil(5242880 / 240)
      {136,  0x1000, 0x1000, 0, 2048, 4, 64768},   // width: (490 + 16) x 0x80000 / (512 x 8)
      {136,  0x1000, 0x2000, 0, 2048, 4, 0x10000}, // (490 + 32) x 128 above 0xFFFF
  };
  // clang-format on
  for (const Case& c : cases) {
    LOOP_BACK_OP p{};
    p.rfv_SURFACE_FORMAT = 12;
    p.rv_VLBW_PITCH = static_cast<uint16_t>(c.pitch);
    p.rfv_OV0_V_INC = c.vinc;
    p.PassHRatio = c.h_ratio;
    p.rfv_OV0_P1_H_STEP_BY = p.rfv_OV0_P23_H_STEP_BY = static_cast<uint8_t>(c.step_by);
    EXPECT_EQ(CalcMinSpacing_Parallel(&p, &kMode, 1, c.bf, c.w, 128), c.result)
        << "pitch " << c.pitch << " bf " << c.bf << " w " << c.w;
  }
  EXPECT_EQ(hkdtest::tap_count("ASSERT:"), 0u);
  // No memory clock: three bounds assert and count 0; the base remains.
  LOOP_BACK_OP p{};
  p.rv_VLBW_PITCH = 1536;
  const OvlDisplayMode none{100000000, 0, 0, 0, 0, 0};
  EXPECT_EQ(CalcMinSpacing_Parallel(&p, &none, 1, 512, 4, 128), 0x400u);
  EXPECT_EQ(hkdtest::tap_count("CalcMinSpacing_Parallel: XCLK is ZERO"), 1u);
  EXPECT_EQ(hkdtest::tap_count("CalcMinSpacing_Parallel: XCLKdivPCLKx256 is ZERO"), 1u);
  EXPECT_EQ(hkdtest::tap_count("CalcMinSpacing_Parallel: MaxOutputBytesPerPCLKx256 is ZERO"), 1u);
}

// ---- SERA ----

TEST_F(LoopbackShare, TheSeraCostModelSpacesEachPassAndSumsItsTime) {
  // Format 12, 720 pixels, both planes, VInc 0x1000: m 4, r 400, o 1, l 2,
  // t' 400; v = 1536 / 8 + 3 = 195; XB 400, PB 200, 50 percent.
  // S1 = (200 x 128000 + 200 x 3920000) / (768 x 400 - 51200) = 3162,
  // S2 = 1979, S3 = 6 x 200 x 1666 x 128 / 207792 = 1231, floor 2000.
  state_.LBBandwidthX256 = 128;
  state_.LBSpacingK = 100;
  auto sera_pass = [&]() -> LOOP_BACK_OP& {
    LOOP_BACK_OP& p = add(480);
    p.rfv_OV0_SOURCE_X_END = 719;
    p.rv_VLBW_PITCH = 1536;
    p.rfv_OV0_P1_H_STEP_BY = 1;
    return p;
  };
  sera_pass();
  uint32_t overflow = 7;
  // 3600 + 1275 + 400 x 100 x 195 / 100 x 3162 x 2 / 200 + 200 + 400 ns.
  EXPECT_EQ(CalcLB_BW_Sera(info(), &state_, &kMode, &overflow), 2471835u);
  EXPECT_EQ(overflow, 0u);
  // (16 x 3162 + 999) / 1000 = 51 sixteenths: M1 2, LSB 3.
  EXPECT_EQ(pass(0).rfv_VLBW_SPACING_M1, 2u);
  EXPECT_EQ(pass(0).rfv_VLBW_SPACING_M1_LSB, 3u);
  EXPECT_EQ(pass(0).rfv_OV0_REQ_INTERVAL, 13u);
  EXPECT_EQ(hkdtest::tap_count("ASSERT:"), 0u);
  // Seven such passes use more than 95 percent of the 16683333 ns frame.
  for (uint32_t i = 0; i < 6; ++i) sera_pass();
  EXPECT_EQ(CalcLB_BW_Sera(info(), &state_, &kMode, &overflow), 7u * 2471835u);
  EXPECT_EQ(overflow, 1u);
  EXPECT_EQ(hkdtest::tap_count("use up too much time for non-overlap loopback operations"), 1u);
  // The floor of 4000 without step-by.
  hkdtest::tap_start();
  state_.VLBTableWrite = state_.FirstNewPass;
  sera_pass().rfv_OV0_P1_H_STEP_BY = 0;
  CalcLB_BW_Sera(info(), &state_, &kMode, &overflow);
  EXPECT_EQ(pass(0).rfv_VLBW_SPACING_M1, 3u);  // (64000 + 999) / 16000 - 1
  EXPECT_EQ(pass(0).rfv_VLBW_SPACING_M1_LSB, 0u);
  // A share of 3 percent is reported, and lengthens the output bound:
  // S3 = 255897600 / (195 x 63936 / 1000) = 20525, 329 sixteenths.
  state_.LBBandwidthX256 = 10;
  CalcLB_BW_Sera(info(), &state_, &kMode, &overflow);
  EXPECT_EQ(hkdtest::tap_count("Percent of Loopback Bandwidth is not set or is too small"), 1u);
  EXPECT_EQ(pass(0).rfv_VLBW_SPACING_M1, 19u);
  EXPECT_EQ(pass(0).rfv_VLBW_SPACING_M1_LSB, 9u);
  state_.LBBandwidthX256 = 250;
  CalcLB_BW_Sera(info(), &state_, &kMode, &overflow);
  EXPECT_EQ(hkdtest::tap_count("Percent of Loopback Bandwidth is set to too large"), 1u);
  // Zero figures assert without dividing by them.
  hkdtest::tap_start();
  pass(0).rfv_OV0_V_INC = 0;
  CalcLB_BW_Sera(info(), &state_, &kMode, &overflow);
  EXPECT_EQ(hkdtest::tap_count("List_Pntr->rfv_OV0_V_INC is ZERO"), 1u);
  const OvlDisplayMode no_clocks{0, 0, 0, 0, 0, 0};
  CalcLB_BW_Sera(info(), &state_, &no_clocks, &overflow);
  EXPECT_EQ(hkdtest::tap_count("XClkInMHzX2 is ZERO"), 1u);
  EXPECT_EQ(hkdtest::tap_count("PClkInMHzX2 is ZERO"), 1u);
  EXPECT_EQ(hkdtest::tap_count("ModeInfo->DCLKInHz is ZERO"), 1u);
}

}  // namespace
