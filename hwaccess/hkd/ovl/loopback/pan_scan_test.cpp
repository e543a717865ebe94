// Pan-and-scan: the aspect fit by bars against the display-aspect arithmetic
// of MPEG-2 computed here, the fill, the 1088-line crop, the empty window,
// the anamorphic stretch's swapped ratios and its empty result, a zero
// divisor's report.
#include "hwaccess/hkd/ovl/loopback/pan_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>

#include "hwaccess/hkd/disp/disp.h"
#include "hwaccess/hkd/testing/kernel_board_testing.h"

namespace {

// Runs PanScanAlgorithm on a one-field picture, by default 720x480 at 4:3 on a 1920x1080 panel at
// 16:9, and checks the rectangles, reports and stretch figures. SetUp prepares the VLB, overlay
// state and descriptor, each test changes what it needs, and run returns the result. That is a
// reference to the VLB's live result, so a second run changes what an earlier reference shows, and
// checks on the first must come before it. The stretch is compared with a separate calculation in
// stretch.
class PanScan : public hkdtest::KernelBoard {
 protected:
  void SetUp() override {
    KernelBoard::SetUp();
    ovl_vlb_info_init();
    vlb_ = ovl_vlb_info(0);
    // Without loopback the destination height is neither limited to the active lines nor made
    // even.
    state().LoopbackEnabled = 0;
    state().AnamorphicEnable = 0;
    const uint32_t options[OVL_ANAMORPHIC_WORDS] = {20, 30, 100, 0, 100, 0, 100};
    std::copy(std::begin(options), std::end(options), state().AnamorphicOptions);
    picture(720, 480, 2);
    ps_.picture = &pic_;
    ps_.nDisplayActiveRegionWidth = 1920;
    ps_.nDisplayActiveRegionHeight = 1080;
    ps_.AspectMode = 3;
  }
  OvlhkiOverlayState& state() { return vlb_state(vlb_); }
  void picture(uint16_t w, uint16_t h, uint8_t aspect) {
    pic_ = {};
    pic_.coded_width = pic_.display_width = w;
    pic_.coded_height = pic_.display_height = h;
    pic_.aspect_ratio = aspect;
    pic_.nFieldSequenceLength = 1;
    // Type 3 for the only field, so the picture is handled as not interlaced.
    pic_.nFieldSequence = 3;
  }
  const PanScanResult& run() {
    PanScanAlgorithm(&ps_, vlb_, &mode_, kPanScanFromDecoder);
    return vlb_->PanScanResult;
  }
  VLB_Info* vlb_ = nullptr;
  tag_PICT_DESC pic_{};
  PanScanDescriptor ps_{};
  ModeInfo mode_{};
};

// The width a picture of display aspect ratio dar takes on a display of
// aspect ratio screen, its height filling the panel's active lines.
double pillarbox_width(double dar, double screen, double width) { return width * dar / screen; }

TEST_F(PanScan, AFourByThreePictureIsPillarboxedOnASixteenByNinePanelAndCodeThreeFills) {
  ps_.AspectCorrection = 1;
  const struct {
    uint8_t code;
    double dar;
  } cases[] = {{2, 4.0 / 3.0}, {3, 16.0 / 9.0}};
  for (const auto& c : cases) {
    picture(720, 480, c.code);
    const PanScanResult& r = run();
    // Code 2 gives 1920 * (4/3) / (16/9) = 1440, so x is 240 and the right edge 1679; code 3 gives
    // the full 1920 with x at 0.
    const double width = pillarbox_width(c.dar, 16.0 / 9.0, 1920);
    const auto w = static_cast<int32_t>(std::lround(width));
    const auto x = (1920 - w) / 2;
    EXPECT_EQ(r.DestLeft[0], x) << "code " << int{c.code};
    EXPECT_EQ(r.DestRight[0], x + w - 1) << "code " << int{c.code};
    EXPECT_EQ(r.DestTop[0], 0);
    EXPECT_EQ(r.DestBottom[0], 1079);
    EXPECT_EQ(r.SrcLeft[0], 0);
    EXPECT_EQ(r.SrcRight[0], 720);
    EXPECT_EQ(r.SrcTop[0], 0);
    EXPECT_EQ(r.SrcBottom[0], 480);
    EXPECT_EQ(r.CodedWidthM1, 719u);
    EXPECT_EQ(r.PictureDescriptor, &pic_);
  }
  // Code 2: 1440 wide at x 240.
  picture(720, 480, 2);
  EXPECT_EQ(run().DestLeft[0], 240);
  EXPECT_EQ(run().DestRight[0] - run().DestLeft[0] + 1, 1440);
  // No zero divisor may have been reported on the way.
  EXPECT_EQ(hkdtest::tap_count("ASSERT:"), 0u);
}

TEST_F(PanScan, AWideScreenPictureIsLetterboxedOnAFourByThreePanel) {
  ps_.AspectCorrection = 1;
  ps_.nDisplayActiveRegionWidth = 720;
  ps_.nDisplayActiveRegionHeight = 480;
  ps_.AspectMode = 2;
  picture(1920, 1080, 3);
  const PanScanResult& r = run();
  // 16:9 in a 4:3 frame: the height is 3/4 of 16/9's inverse share.
  const auto h = static_cast<int32_t>(std::lround(480.0 * (4.0 / 3.0) / (16.0 / 9.0)));
  EXPECT_EQ(r.DestBottom[0] - r.DestTop[0] + 1, h);
  EXPECT_EQ(r.DestTop[0], (480 - h) / 2);
  EXPECT_EQ(r.DestLeft[0], 0);
  EXPECT_EQ(r.DestRight[0], 719);
}

TEST_F(PanScan, APictureFactorAboveTheCapIsFittedWithItsOwnValue) {
  ps_.AspectCorrection = 1;
  // Code 0 takes the picture's pixel counts as its shape. The factor counts as 4:3 only when
  // shapes are compared, so the width must be about 1543; one pixel of tolerance covers the 16.16
  // rounding.
  picture(700, 490, 0);  // code 0: its own shape, 0.7
  const PanScanResult& r = run();
  EXPECT_NEAR(r.DestRight[0] - r.DestLeft[0] + 1, 1080.0 / 0.7, 1.0) << "not 0.75's 1440";
}

TEST_F(PanScan, A1088LinePictureShows1080LinesAndItsPanVectorsStartFourLinesDown) {
  picture(1920, 1088, 3);
  const PanScanResult& r = run();
  EXPECT_EQ(r.SrcTop[0], 0);
  EXPECT_EQ(r.SrcBottom[0], 1080);
  EXPECT_EQ(r.CodedHeightM1, 1087u) << "the result keeps the coded size";
  // The display height now differs from the coded 1088, so the algorithm takes the pan-vector path
  // with its shift of 64 sixteenths.
  pic_.display_height = 1080;
  ps_.PanVectors = 1;
  const PanScanResult& p = run();
  EXPECT_EQ(p.SrcTop[0], 4);
  // Stays at 1084 because clipping uses the 1088 lines held.
  EXPECT_EQ(p.SrcBottom[0], 1084);
  EXPECT_EQ(p.DestBottom[0], 1079);
}

TEST_F(PanScan, AnEmptyWindowShowsThePictureOnTheWholeActiveRegion) {
  // Only the width is zero; the height and position set below must be ignored with it.
  ps_.nWinWidth = 0;
  ps_.nWinHeight = 300;
  ps_.nWinLeft = 100;
  ps_.nWinTop = 50;
  const PanScanResult& r = run();
  EXPECT_EQ(r.DestLeft[0], 0);
  EXPECT_EQ(r.DestTop[0], 0);
  EXPECT_EQ(r.DestRight[0], 1919);
  EXPECT_EQ(r.DestBottom[0], 1079);
  EXPECT_EQ(r.SrcRight[0], 720);
  EXPECT_EQ(r.SrcBottom[0], 480);
  // A window of its own, both flags clear: the picture takes the window's shape.
  ps_.nWinWidth = 400;
  // Height and position still hold the values from above, so the window is 400x300 at 100, 50. Its
  // top is even, so parity moves nothing.
  const PanScanResult& w = run();
  EXPECT_EQ(w.DestLeft[0], 100);
  EXPECT_EQ(w.DestRight[0], 499);
  EXPECT_EQ(w.DestTop[0], 50);
  EXPECT_EQ(w.DestBottom[0], 349);
}

TEST_F(PanScan, NoFieldsLeavesOnlyThePicture) {
  pic_.nFieldSequenceLength = 0;
  // A leftover value shows that the result is cleared before the return for an empty sequence.
  vlb_->PanScanResult.DestRight[0] = 77;
  const PanScanResult& r = run();
  EXPECT_EQ(r.PictureDescriptor, &pic_);
  EXPECT_EQ(r.DestRight[0], 0);
}

TEST_F(PanScan, AZeroActiveWidthIsReportedAndStops) {
  ps_.AspectCorrection = 1;
  // Modes outside 1 to 4 derive the display's shape from the active region, which is the division
  // by its width.
  ps_.AspectMode = 9;
  ps_.nDisplayActiveRegionWidth = 0;
  run();
  // Exactly one report, since the first failure ends the run.
  EXPECT_EQ(hkdtest::tap_count("PanScanAlgorithm: nDisplayActiveRegionWidth = 0, div. by zero!!"), 1u);
  EXPECT_EQ(vlb_->PanScanResult.DestRight[0], 0) << "nothing of the field is written";
}

// The anamorphic stretch as its steps define it, with the ratios x and y.
struct Expected {
  uint64_t width, start, step, direction;
};
// Leaves out the exchange of ratios, the scale (fixed at 100) and the empty cases: x and y must be
// passed in the order they are used, with inner below outer and a start that stays positive.
Expected stretch(uint64_t a, uint64_t b, uint64_t c, uint64_t d, uint64_t x, uint64_t y, uint64_t inner,
                 uint64_t outer) {
  const uint64_t v = ((a * c * x) << 20) * 100 / (100 * 100 * d * b);
  const uint64_t u = ((a * c * y) << 20) * 100 / (100 * 100 * d * b);
  const uint64_t w = (a * x << 20) / 100;
  Expected e{w / u, 0, 0, b * v < w ? 1u : 0u};
  const uint64_t diff = b * v < w ? w - b * v : b * v - w;
  e.step = diff / (outer * outer - inner * inner);
  // Odd steps go up and odd starts down, as in the algorithm.
  e.step += e.step & 1;
  e.start = e.direction ? v + (outer - inner) * e.step : v - (outer - inner) * e.step;
  e.start -= e.start & 1;
  return e;
}

TEST_F(PanScan, TheAnamorphicStretchSwapsItsRatiosWhenTheDisplayIsWiderAndIsEmptyForEqualPositions) {
  AnamorphicOptionRecord r{};
  r.HZoomPercent = 100;
  // Unequal percentages make the exchange visible: swapped, the width is 576 / 0.5 = 1152;
  // unswapped, 720 / 0.4 = 1800.
  r.VZoomPercent = 80;
  r.AnamorphicScale = 100;
  r.AnamorphicInner = 192;
  r.AnamorphicOuter = 576;
  AnamorphicAlgorithm(&r, 720, 1920, kAspect4_3, kAspect16_9);
  const Expected swapped = stretch(720, 1920, kAspect4_3, kAspect16_9, 80, 100, 192, 576);
  const Expected plain = stretch(720, 1920, kAspect4_3, kAspect16_9, 100, 80, 192, 576);
  // Guards the test itself: with equal widths, the checks below could not tell the two orders
  // apart.
  ASSERT_NE(swapped.width, plain.width);
  EXPECT_EQ(r.AnamorphicWidth, swapped.width);
  EXPECT_EQ(r.AnamorphicStartInc, swapped.start);
  EXPECT_EQ(r.AnamorphicIncStep, swapped.step);
  EXPECT_EQ(r.AnamorphicDirection, swapped.direction);
  EXPECT_NE(r.AnamorphicIncStep, 0u);
  EXPECT_EQ(r.AnamorphicStartInc % 2, 0u);
  EXPECT_EQ(r.AnamorphicIncStep % 2, 0u);
  // Equal positions: no result.
  r.AnamorphicInner = r.AnamorphicOuter;
  AnamorphicAlgorithm(&r, 720, 1920, kAspect4_3, kAspect16_9);
  EXPECT_EQ(r.AnamorphicWidth, 0u);
  EXPECT_EQ(r.AnamorphicStartInc, 0u);
  EXPECT_EQ(r.AnamorphicIncStep, 0u);
  EXPECT_EQ(r.AnamorphicDirection, 0u);
}

TEST_F(PanScan, WithTheAnamorphicModeTheWindowKeepsItsSizeAndThePlanGetsTheStretch) {
  ps_.AspectCorrection = 1;
  state().AnamorphicEnable = 1;
  // These two widths become the record's inner and outer positions on each run.
  state().AnamorphicWidth[0] = 192;
  state().AnamorphicWidth[1] = 576;
  picture(720, 480, 2);
  const PanScanResult& r = run();
  EXPECT_EQ(r.DestLeft[0], 0);
  EXPECT_EQ(r.DestRight[0], 1919) << "no bars";
  // Both ratios are 100, so their order does not matter here: the width is 1440 and the step 854.
  const Expected e = stretch(720, 1920, kAspect4_3, kAspect16_9, 100, 100, 192, 576);
  EXPECT_EQ(vlb_->Anamorphic.AnamorphicWidth, e.width);
  EXPECT_EQ(vlb_->Anamorphic.AnamorphicIncStep, e.step);
}

}  // namespace
