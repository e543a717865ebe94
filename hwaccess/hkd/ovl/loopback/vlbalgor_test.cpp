// Loopback pass planning: the vertical passes with the fuzz (1080 to 240,
// 400, 539, 540, 100), the pre-down-scale passes of a wide source, the
// stages by size, mask and display, the older chips' limits, the pass
// reduction, a manual plan and the zero divisors.
#include "hwaccess/hkd/ovl/loopback/vlbalgor.h"

#include <gtest/gtest.h>

#include "hwaccess/hkd/disp/disp.h"
#include "hwaccess/hkd/testing/kernel_board_testing.h"

namespace {

// The base plan of the tests: overlay 0 on display 0, a progressive display with a 1:1 multiplier,
// and a 1920 x 1080 format-13 frame shown at its own size. A test changes just what it is about
// and then calls plan(), which reads the globals as they stand at that moment.
class PassPlan : public hkdtest::KernelBoard {
 protected:
  void SetUp() override {
    KernelBoard::SetUp();
    ovl_vlb_info_init();
    // Every overlay starts without a display and overlay 0 then gets display 0. A test that plans
    // another overlay has to map it first, since an overlay with neither display nor partner gets
    // no plan.
    for (auto& d : ovl_overlay_display) d = 0xFFFF;
    ovl_overlay_display[0] = 0;
    mode().uwFmultNumerator = 1;
    mode().uwFmultDenominator = 1;
    mode().ulModeIndex = 0;
    mode().uwInterlaceEn = 0;
    for (uint32_t u = 0; u < OVL_UNITS; ++u) {
      OvlhkiOverlayState& s = g_ovlhki.unit[u];
      s.LoopbackEnabled = 1;
      s.LoopbackMode = 1;
      s.LoopbackFeatureMask = 0;
      s.VertFuzzFactor = 100;
      s.PartnerActive = 0;
      s.DisplayInterlaced = 0;
    }
    surface_.Format = 13;
    info()->chip_id = 0x14884;
    picture(1920, 1080, 3);
  }
  ModeInfo& mode() { return g_hkd_disp.display[0].mode; }
  VLB_Info& vlb(uint32_t u = 0) { return g_vlb_info[u]; }
  OvlhkiOverlayState& state(uint32_t u = 0) { return g_ovlhki.unit[u]; }
  // A picture shown from (0, 0, w, h) into a destination of dw x dh.
  void picture(uint16_t w, uint16_t h, uint8_t fields, uint32_t dw = 0, uint32_t dh = 0, uint32_t u = 0) {
    pic_ = {};
    pic_.coded_width = pic_.display_width = w;
    pic_.coded_height = pic_.display_height = h;
    pic_.nFieldSequenceLength = 1;
    pic_.nFieldSequence = fields;
    // The descriptor keeps a pointer to the fixture's one surface, so a test may change
    // surface_.Format before or after picture() and the next plan sees the new value.
    pic_.surface = &surface_;
    PanScanResult& r = vlb(u).PanScanResult;
    r = {};
    r.PictureDescriptor = &pic_;
    r.SrcRight[0] = w;
    r.SrcBottom[0] = h;
    // Destination edges are inclusive while source edges are exclusive: a 1920 wide picture has
    // SrcRight 1920 and DestRight 1919. A destination size of 0 means the picture's own size.
    r.DestRight[0] = static_cast<int32_t>(dw ? dw : w) - 1;
    r.DestBottom[0] = static_cast<int32_t>(dh ? dh : h) - 1;
  }
  void plan(uint32_t u = 0) { LoopbackAlgorithm(info(), &vlb(u), u); }
  tag_PICT_DESC pic_{};
  VideoSurface surface_{};
};

// Final ratios are 16.16 and truncated. For 240 lines one pass halves 1080 to 540 and the last
// takes 540 / 240 = 2.25, which is 147456. For 100 lines two halvings give 270 and the last pass
// takes 2.7, which is 176947.
TEST_F(PassPlan, VerticalPassesFollowTheFuzzAndTheLastPassAbsorbsTheRest) {
  // 540 follows the loop's step: 1080 is not within 150 % of 540, so a pass
  // is added (the edge case's "no vertical pass" does not hold).
  const struct {
    uint32_t dest;
    uint32_t multi;
    uint8_t passes;
    uint32_t final_ratio;
  } cases[] = {
      {240, 1, 2, 147456}, {240, 0, 1, 147456}, {400, 1, 1, 176947},  {539, 1, 1, 131315},
      {540, 1, 1, 131072}, {100, 1, 3, 176947}, {1080, 1, 0, 131072},
  };
  for (const auto& c : cases) {
    picture(1920, 1080, 3, 1920, c.dest);
    // SetUp leaves LoopbackMode at 1; the 1080 row, which needs no scaling, expects a plan of zero
    // passes with mode 0.
    state().LoopbackMode = 0;
    vlb().VertMultiPassEnable = c.multi;
    plan();
    EXPECT_EQ(state().TotalNumOfPasses, c.passes) << "to " << c.dest << " multi " << c.multi;
    EXPECT_EQ(vlb().LoopbackCntrl.FinalVRatio, c.final_ratio) << "to " << c.dest;
    EXPECT_EQ(vlb().LoopbackCntrl.VRatio, 131072u);
  }
  EXPECT_EQ(hkdtest::tap_count("ASSERT:"), 0u);
  EXPECT_GE(hkdtest::tap_count("VlbAlgor Mask = 0 TotalNumOfPasses = 2  PreDwnScalePasses = 1"), 1u);
}

// 484 is still wider than the 400 wanted, and a third halving would fall to about 240, below the
// destination, so the plan stops at two. The height is unchanged, so the two halvings are the
// whole plan.
TEST_F(PassPlan, AWideSourceOnANarrowDestinationTakesTwoPreDownScalePasses) {
  picture(1920, 1080, 3, 400, 1080);
  plan();
  EXPECT_EQ(vlb().LoopbackCntrl.PreDwnScalePasses, 2u) << "962, then 484";
  EXPECT_EQ(state().TotalNumOfPasses, 2u);
  EXPECT_EQ(vlb().LoopbackCntrl.FinalVRatio, vlb().LoopbackCntrl.VRatio);
  EXPECT_EQ(ovl_lb_halve_width(1920, 0x20000), 962u);
  EXPECT_EQ(ovl_lb_halve_width(962, 0x20000), 484u);
  // A ratio of 3.0 divides plainly: 1000 * 65536 / 196608 gives 333, without the few extra columns
  // the 2.0 cases add.
  EXPECT_EQ(ovl_lb_halve_width(1000, 0x30000), 1000u * 65536 / 0x30000);
  // 1910 of 1920 counts as the whole width: still one halving for 970.
  picture(1920, 1080, 3, 970, 1080);
  vlb().PanScanResult.SrcRight[0] = 1910;
  plan();
  EXPECT_EQ(vlb().LoopbackCntrl.PreDwnScalePasses, 1u);
}

// With mode 0 and source and destination of equal size, scaling asks for no pass, so the one pass
// expected here comes from the chosen stage. The second half changes nothing but the display kind
// and loses both the stage and the pass.
TEST_F(PassPlan, Interlaced1080OnTheHdDisplayTakesHdmfd) {
  mode().ulModeIndex = kLbHdDisplayKind;
  state().LoopbackFeatureMask = kLbMaskHdmfd;
  state().LoopbackMode = 0;
  picture(1920, 1080, 1);
  plan();
  EXPECT_EQ(vlb().LoopbackCntrl.ChosenForHDMFD, 1u);
  EXPECT_EQ(vlb().LoopbackCntrl.ChosenForNRHD, 0u);
  EXPECT_EQ(state().TotalNumOfPasses, 1u);
  EXPECT_EQ(vlb().LoopbackCntrl.PreDwnScalePasses, 1u) << "wider than 1900";
  // Another display kind: no HD stage, no pass.
  mode().ulModeIndex = 143;
  plan();
  EXPECT_EQ(vlb().LoopbackCntrl.ChosenForHDMFD, 0u);
  EXPECT_EQ(state().TotalNumOfPasses, 0u);
}

TEST_F(PassPlan, StagesByMaskSizeAndField) {
  const struct {
    uint32_t mask;
    uint16_t w, h;
    uint8_t fields;
    uint32_t surface_format;
    uint32_t adv, nrp, nrhd, egad;
  } cases[] = {
      {kLbMaskAdv | kLbMaskEgad, 720, 480, 1, 11, 1, 0, 0, 0},  // Adv, not EGAD
      {kLbMaskEgad, 720, 480, 1, 11, 0, 0, 0, 0},               // EGAD needs bit 0 and a wide picture
      {kLbMaskAdv | kLbMaskEgad, 1920, 1080, 2, 13, 0, 0, 0, 1},
      {kLbMaskNrp, 720, 480, 3, 11, 0, 1, 0, 0},
      {kLbMaskNrp, 720, 480, 1, 11, 0, 0, 0, 0},  // NRP is progressive only
      {kLbMaskNrhd, 1280, 720, 3, 13, 0, 0, 1, 0},
      {kLbMaskNrhd, 1920, 1080, 3, 13, 0, 0, 0, 0},  // progressive HD without bit 17
      {kLbMaskNrhd | kLbMaskHdProgressive, 1920, 1080, 3, 13, 0, 0, 1, 0},
      {kLbMaskAdv, 720, 480, 1, 7, 0, 0, 0, 0},  // format 7: not supported
  };
  mode().ulModeIndex = kLbHdDisplayKind;
  for (const auto& c : cases) {
    surface_.Format = c.surface_format;
    state().LoopbackFeatureMask = c.mask;
    state().LoopbackMode = 0;
    picture(c.w, c.h, c.fields);
    // Set again for each row, so that the 0 expected in the EGAD row shows the planner cleared it
    // and is not left over from an earlier row.
    vlb().VertMultiPassEnable = 1;
    plan();
    const LoopbackCntrl& k = vlb().LoopbackCntrl;
    EXPECT_EQ(k.ChosenForAdv, c.adv) << c.mask << " " << c.w;
    EXPECT_EQ(k.ChosenForNRP, c.nrp) << c.mask << " " << c.w;
    EXPECT_EQ(k.ChosenForNRHD, c.nrhd) << c.mask << " " << c.w;
    EXPECT_EQ(k.ChosenForEGAD, c.egad) << c.mask << " " << c.w;
    if (c.egad) {
      EXPECT_EQ(vlb().VertMultiPassEnable, 0u) << "EGAD keeps one vertical pass";
    }
    // The rows show the picture at its own size with mode 0, so a pass can't come from scaling
    // here; it has to come from the stage.
    if (c.adv || c.nrp || c.nrhd || c.egad) {
      EXPECT_GE(state().TotalNumOfPasses, 1u) << "a chosen stage makes a pass";
    }
  }
}

// The field picture counts as 960 lines, and 960 / 200 would be a ratio of 4.8. The older chip's
// limit of 4.0, halved for the interlaced display, caps the last pass at 2.0 instead.
TEST_F(PassPlan, OlderChipsLimitTheLastRatioAndOv1AlwaysPreDownScales) {
  info()->chip_id = 0x14855;
  state().DisplayInterlaced = 1;
  g_vlb_device.VertMultiPassRequest[0] = 1;
  picture(720, 480, 1, 720, 200);  // doubled to 960 lines of a format-11 field picture
  surface_.Format = 11;
  vlb().VertMultiPassEnable = 0;
  plan();
  EXPECT_EQ(vlb().LoopbackCntrl.FinalVRatio, 0x20000u) << "4.0 >> 1 on an interlaced display";
  EXPECT_EQ(state().TotalNumOfPasses, 2u);
  // OV1 on 0x4845 with a narrow source still gets one pre-down-scale pass.
  info()->chip_id = 0x14845;
  // picture() fills the pan and scan result of unit 1 here, but the picture descriptor itself is
  // shared by all units, so unit 0 now points at the 720 x 480 picture as well.
  ovl_overlay_display[1] = 0;
  picture(720, 480, 3, 720, 480, 1);
  plan(1);
  EXPECT_EQ(vlb(1).LoopbackCntrl.PreDwnScalePasses, 1u);
}

// Without a reduction this picture takes three passes, as in the 100-line row above. Taking one
// out leaves 540 lines for the last pass, whose ratio grows from 2.7 to 5.4.
TEST_F(PassPlan, APassReductionTakesPassesOutAndRecomputesTheLastRatio) {
  picture(1920, 1080, 3, 1920, 100);
  vlb().VertMultiPassEnable = 1;
  vlb().LoopbackCntrl.PassReduction = 1;
  plan();
  EXPECT_EQ(state().TotalNumOfPasses, 2u);
  EXPECT_EQ(vlb().LoopbackCntrl.FinalVRatio, (540u << 16) / 100) << "1080 halved once, then to 100";
  // A reduction larger than the plan can't empty it: one pass stays, the stored reduction is
  // rewritten to 1, and the pending multi-pass request is cleared.
  vlb().LoopbackCntrl.PassReduction = 5;
  g_vlb_device.VertMultiPassRequest[0] = 1;
  plan();
  EXPECT_EQ(state().TotalNumOfPasses, 1u);
  EXPECT_EQ(vlb().LoopbackCntrl.PassReduction, 1u);
  EXPECT_EQ(g_vlb_device.VertMultiPassRequest[0], 0u);
}

// The three plans run on one board and the trace counts add up over them, so each count below
// covers the calls before it too.
TEST_F(PassPlan, AManualPlanIsPrintedUnchangedAndAZeroMultiplierStops) {
  vlb().ManualPlan = 1;
  state().TotalNumOfPasses = 5;
  vlb().LoopbackCntrl.FinalVRatio = 1234;
  vlb().LoopbackCntrl.VRatio = 17;
  plan();
  EXPECT_EQ(state().TotalNumOfPasses, 5u);
  EXPECT_EQ(vlb().LoopbackCntrl.FinalVRatio, 1234u);
  EXPECT_EQ(vlb().LoopbackCntrl.VRatio, 65536u) << "a ratio below 1.0 becomes 1.0";
  EXPECT_EQ(hkdtest::tap_count("VlbAlgor Mask = 0 TotalNumOfPasses = 5"), 1u);
  vlb().ManualPlan = 0;
  mode().uwFmultNumerator = 0;
  plan();
  EXPECT_EQ(hkdtest::tap_count("****LoopbackAlgorithm: ModeInfo->uwFmultNumerator is ZERO ****"), 1u);
  EXPECT_EQ(hkdtest::tap_count("VlbAlgor"), 1u) << "no trace after a report";
  // No display and no partner: nothing at all.
  ovl_overlay_display[0] = 0xFFFF;
  // 9 is a marker no earlier step produces; finding it unchanged shows that the planner returned
  // before it wrote the pass count.
  state().TotalNumOfPasses = 9;
  plan();
  EXPECT_EQ(state().TotalNumOfPasses, 9u);
}

}  // namespace
