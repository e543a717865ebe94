// The loopback memory's layout: display buffer widths and pitches with and
// without a pre-down-scale pass, the interlaced display's half height, the
// EGAD buffer count and the check that then fails, the loopback buffer, the
// newer chips' reserved area, a region too small, and the layout policy.
#include "hwaccess/hkd/ovl/loopback/vlbbuf.h"

#include <gtest/gtest.h>

#include "hwaccess/hkd/disp/disp.h"
#include "hwaccess/hkd/testing/kernel_board_testing.h"

namespace {

// A multiple of 4096, so the first buffer can start exactly at the region's base.
constexpr uint32_t kRegion = 0x00400000;

// A 16 MB region on a chip without the reserved area, a 1920 x 1080 display, a 720 x 480 frame,
// three requested display buffers and a plan of one pass. The pass plan is set by hand; the
// planner does not run in these tests.
class LoopbackLayout : public hkdtest::KernelBoard {
 protected:
  void SetUp() override {
    KernelBoard::SetUp();
    ovl_vlb_info_init();
    info()->chip_id = 0x14845;
    state().LoopbackBufferOffset = kRegion;
    state().LoopbackBufferSize = 0x01000000;
    state().LoopbackFeatureMask = 0;
    state().LoopbackEnabled = 1;
    state().TotalNumOfPasses = 1;
    // Starts at 0, so the first new layout has to store the count itself and a check before it
    // would fail.
    state().NumOfDisplayBuffers = 0;
    state().DisplayInterlaced = 0;
    state().PartnerActive = 0;
    vlb().LoopbackCntrl.RequestedDisplayBuffers = 3;
    mode_.ulHStart = 0;
    mode_.ulHEnd = 1919;
    mode_.uwYStart = 0;
    mode_.ulYEnd = 1079;
    mode_.uwFmultNumerator = mode_.uwFmultDenominator = 1;
    picture(720, 480, 3);
  }
  OvlhkiOverlayState& state() { return g_ovlhki.unit[0]; }
  VLB_Info& vlb() { return g_vlb_info[0]; }
  void picture(uint16_t w, uint16_t h, uint8_t fields, uint32_t format = 13) {
    pic_ = {};
    pic_.coded_width = w;
    pic_.coded_height = h;
    pic_.nFieldSequenceLength = 1;
    pic_.nFieldSequence = fields;
    surface_ = {};
    surface_.Format = format;
    pic_.surface = &surface_;
    PanScanResult& r = vlb().PanScanResult;
    r = {};
    r.PictureDescriptor = &pic_;
    r.DestRight[0] = w - 1;
    r.DestBottom[0] = h - 1;
  }
  uint32_t layout(uint32_t kind, uint32_t display = 0) {
    return CalcLBBuffers(info(), &vlb(), &ps_, kind, &mode_, display);
  }
  tag_PICT_DESC pic_{};
  VideoSurface surface_{};
  PanScanDescriptor ps_{};
  ModeInfo mode_{};
};

// Without halving the width is 722, rounded to 768. One halving gives 363, rounded to 384, and two
// give 183, rounded to 192. The pitch is twice the width because format 11 takes two bytes per
// pixel.
TEST_F(LoopbackLayout, DisplayBuffersAreThePictureWidthRoundedAndHalvedByPreDownScalePasses) {
  const struct {
    uint8_t pre;
    uint32_t width, pitch;
  } cases[] = {{0, 768, 1536}, {1, 384, 768}, {2, 192, 384}};
  for (const auto& c : cases) {
    vlb().LoopbackCntrl.PreDwnScalePasses = c.pre;
    ASSERT_EQ(layout(kLbLayoutPicture), 0u);
    EXPECT_EQ(state().NumOfDisplayBuffers, 3u);
    for (uint32_t i = 0; i < 3; ++i) {
      const VideoSurface& b = vlb().DisplayBufferSurface[i];
      EXPECT_EQ(b.Width, c.width) << "pre " << int{c.pre};
      EXPECT_EQ(b.LumaPitch, c.pitch);
      EXPECT_EQ(b.Height, 480u);
      EXPECT_EQ(b.Format, 11u);
      EXPECT_EQ(b.TotalSize, c.pitch * 480);
      EXPECT_EQ(b.LumaBase % 4096, 0u);
      EXPECT_GE(b.LumaBase,
                i ? vlb().DisplayBufferSurface[i - 1].LumaBase + vlb().DisplayBufferSurface[i - 1].TotalSize : kRegion);
    }
    EXPECT_EQ(vlb().DisplayBufferSurface[3].Height, 0u) << "an unused descriptor";
  }
  EXPECT_EQ(vlb().DisplayBufferSurface[0].LumaBase, kRegion) << "no reserved area on 0x4845";
  EXPECT_GE(hkdtest::tap_count("Display bufffer 2: B"), 3u);
}

TEST_F(LoopbackLayout, AnInterlacedDisplaysWholeAreaLayoutUsesHalfItsLines) {
  state().DisplayInterlaced = 1;
  ASSERT_EQ(layout(kLbLayoutDisplay), 0u);
  EXPECT_EQ(vlb().DisplayBufferSurface[0].Height, 540u);
  // A kind-2 layout always has a loopback buffer: 722 rounded to 768, the
  // format-13 picture's own 480 lines (2 x 540 is more).
  EXPECT_EQ(vlb().LoopbackBuffer.Format, 13u);
  EXPECT_EQ(vlb().LoopbackBuffer.LumaPitch, 768u);
  EXPECT_EQ(vlb().LoopbackBuffer.Height, 480u);
  EXPECT_EQ(vlb().LoopbackBuffer.LumaBase % 4096, 0u);
  EXPECT_GE(vlb().LoopbackBuffer.LumaBase,
            vlb().DisplayBufferSurface[2].LumaBase + vlb().DisplayBufferSurface[2].TotalSize);
}

// The buffer count is compared before any size, so choosing EGAD makes the check fail although the
// two existing buffers are large enough.
TEST_F(LoopbackLayout, EgadTakesThreeDisplayBuffersAndACheckOfTwoFails) {
  vlb().LoopbackCntrl.RequestedDisplayBuffers = 2;
  ASSERT_EQ(layout(kLbLayoutPicture), 0u);
  EXPECT_EQ(state().NumOfDisplayBuffers, 2u);
  EXPECT_EQ(layout(kLbLayoutCheck), 0u) << "the layout still fits";
  vlb().LoopbackCntrl.ChosenForEGAD = 1;
  EXPECT_EQ(layout(kLbLayoutCheck), kLbLayoutFails) << "2 allocated, 3 needed";
  EXPECT_EQ(state().NumOfDisplayBuffers, 2u) << "a check changes nothing";
  ASSERT_EQ(layout(kLbLayoutPicture), 0u);
  EXPECT_EQ(state().NumOfDisplayBuffers, 3u);
  // More than the eight descriptors asked for: eight.
  vlb().LoopbackCntrl.RequestedDisplayBuffers = 12;
  ASSERT_EQ(layout(kLbLayoutPicture), 0u);
  EXPECT_EQ(state().NumOfDisplayBuffers, 8u);
  EXPECT_NE(vlb().DisplayBufferSurface[7].Height, 0u);
}

TEST_F(LoopbackLayout, TheNewerChipsReserve32KBFirstAndAMultiPassPlanGetsALoopbackBuffer) {
  info()->chip_id = 0x14884;
  // Three display buffers and the loopback buffer take 1984 * 2 * 1080 = 4285440 bytes each, about
  // 17.1 million together, which the fixture's 16 MB would not hold.
  state().LoopbackBufferSize = 0x02000000;
  state().TotalNumOfPasses = 2;
  picture(1920, 1080, 3, 11);
  ASSERT_EQ(layout(kLbLayoutPicture), 0u);
  EXPECT_EQ(vlb().ReservedAreaStart, kRegion);
  EXPECT_EQ(vlb().DisplayBufferSurface[0].LumaBase, kRegion + 0x8000);
  const VideoSurface& lb = vlb().LoopbackBuffer;
  EXPECT_EQ(lb.Format, 11u);
  EXPECT_EQ(lb.Width, 1984u) << "1922 rounded up to 64";
  EXPECT_EQ(lb.LumaPitch, 2u * 1984);
  EXPECT_EQ(lb.Height, 1080u);
  // One pass: the minimal 256 x 8 buffer.
  state().TotalNumOfPasses = 1;
  ASSERT_EQ(layout(kLbLayoutPicture), 0u);
  EXPECT_EQ(vlb().LoopbackBuffer.LumaPitch, 256u);
  EXPECT_EQ(vlb().LoopbackBuffer.TotalSize, 2048u);
}

// Each 768 x 480 buffer takes exactly 180 pages of 4096 bytes, so a region one page short of three
// of them fails on the third. The taller whole-display buffers fail already on the second, which
// leaves the policy no layout to fall back on.
TEST_F(LoopbackLayout, ARegionTooSmallFailsBothNewLayoutsAndThePolicyAnswers8) {
  state().LoopbackBufferSize = 3 * 1536 * 480 - 4096;
  EXPECT_EQ(layout(kLbLayoutPicture), kLbLayoutFails);
  EXPECT_EQ(SetLoopBackBuffers(info(), &vlb(), &ps_, &mode_, 0), kLbLayoutFails);
  EXPECT_EQ(vlb().BuffersAllocated, 0u);
  EXPECT_EQ(layout(7), kLbLayoutFails) << "an unknown kind";
  // The unknown kind above returned before the multiplier was looked at, so the single report
  // counted below comes from this call alone.
  mode_.uwFmultNumerator = 0;
  EXPECT_EQ(layout(kLbLayoutPicture), kLbLayoutFails);
  EXPECT_EQ(hkdtest::tap_count("CalcLBBuffers: uwFmultNumerator = 0, div. by zero!!"), 1u);
}

// The first layout has the display's 1080 lines but the small picture's width, 768. A repeated
// call passes the check; the 1920 wide picture needs 1984 columns, so the check fails and a new
// layout follows.
TEST_F(LoopbackLayout, ThePolicyLaysOutOnceAndAgainWhenThePictureOutgrowsIt) {
  ASSERT_EQ(SetLoopBackBuffers(info(), &vlb(), &ps_, &mode_, 0), 0u);
  EXPECT_EQ(vlb().BuffersAllocated, 1u);
  EXPECT_EQ(vlb().Reallocated, 0u);
  EXPECT_EQ(vlb().DisplayBufferSurface[0].Height, 1080u) << "the whole active area first";
  ASSERT_EQ(SetLoopBackBuffers(info(), &vlb(), &ps_, &mode_, 0), 0u);
  EXPECT_EQ(vlb().Reallocated, 0u) << "the layout still fits";
  picture(1920, 1080, 3);
  ASSERT_EQ(SetLoopBackBuffers(info(), &vlb(), &ps_, &mode_, 0), 0u);
  EXPECT_EQ(vlb().Reallocated, 1u) << "1922 does not fit 768";
  EXPECT_EQ(vlb().DisplayBufferSurface[0].Width, 1984u);
  // Turning loopback off is not a failure: the policy answers 0 and only forgets the allocation.
  state().LoopbackEnabled = 0;
  ASSERT_EQ(SetLoopBackBuffers(info(), &vlb(), &ps_, &mode_, 0), 0u);
  EXPECT_EQ(vlb().BuffersAllocated, 0u);
}

}  // namespace
