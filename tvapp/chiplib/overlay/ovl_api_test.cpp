// Public overlay entries over the window and enable workers: their checks
// come first and change nothing.
#include <gtest/gtest.h>

#include "platform/steps/step_journal.h"
#include "tvapp/chiplib/display/disp_mode_table.h"
#include "tvapp/chiplib/display/disp_state.h"
#include "tvapp/chiplib/overlay/ovl_gr.h"
#include "tvapp/chiplib/overlay/ovl_api.h"
#include "tvapp/chiplib/overlay/overlay_testing.h"

namespace {

using ovltest::OverlayBoard;

class OvlApi : public OverlayBoard {
 protected:
  void SetUp() override {
    OverlayBoard::SetUp();
    for (uint32_t n = 1; n <= 5; ++n) h_[n] = open(n);
    steps::clear();
    console_.clear();
  }
  void TearDown() override {
    for (uint32_t n = 1; n <= 5; ++n) HwlOvl_Close(h_[n]);
    OverlayBoard::TearDown();
  }
  // Overlay `name` connected to display 1 running a 1920 x 1080 timing.
  void connect_to_display(uint32_t name) {
    HWL_HANDLE display = display_with_mode(1);
    ASSERT_EQ(HwlOvl_Connect(h_[name], HWL_DISP, display), 0) << console_.text();
    DispCrtcInfo t{};
    t.h_total = 2199;
    t.v_total = 1124;
    t.h_active_end = 1919;
    t.v_active_end = 1079;
    t.encoder_scale = 1.0f;
    t.mode_index = HWL_VIDEO_FMT_HD_720P;
    t.dto_rate = 148500000;
    shared()->timing[0] = t;
    state(1)->mode_index = t.mode_index;
    ovltest::clear_messages();
    console_.clear();
  }
  HWL_HANDLE h_[6] = {};
};

TEST_F(OvlApi, DestinationWindowOfFewerThanFivePixelsIsRefusedAndNotSaved) {
  connect_to_display(HWL_OVL_V0SCALE);
  uint32_t bogus[30] = {};
  HWL_RECT narrow{10, 20, 100, 4};
  EXPECT_EQ(HwlOvl_SetDstWindow(bogus, &narrow, 0), HWL_ERROR_INVALID_HANDLE);
  EXPECT_EQ(HwlOvl_SetDstWindow(h_[3], nullptr, 0), HWL_ERROR_NULL_POINTER);
  EXPECT_TRUE(console_.contains("HwlOvl_SetDstWindow: Null pointer\n"));
  const HWL_RECT before = record(3)->saved_dst_crop;
  EXPECT_EQ(HwlOvl_SetDstWindow(h_[3], &narrow, 0), HWL_OVL_ERROR_TOO_SMALL);
  EXPECT_TRUE(console_.contains("HwlOvl_SetDstWindow: Width is too small\n"));
  EXPECT_TRUE(ovltest::messages_of(OVL_HKI_SET_DST_WINDOW).empty());
  EXPECT_EQ(record(3)->saved_dst_crop.width, before.width);

  HWL_RECT five{10, 20, 100, 5};
  ASSERT_EQ(HwlOvl_SetDstWindow(h_[3], &five, 1), 0) << console_.text();
  const auto sent = ovltest::messages_of(OVL_HKI_SET_DST_WINDOW);
  ASSERT_EQ(sent.size(), 1u);
  const uint32_t expect[5] = {1, 10, 20, 100, 5};
  for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(sent[0].payload[i], expect[i]) << i;
  for (const HWL_RECT* saved : {&record(3)->saved_src_crop, &record(3)->saved_dst_crop}) {
    EXPECT_EQ(saved->top, 10u);
    EXPECT_EQ(saved->left, 20u);
    EXPECT_EQ(saved->height, 100u);
    EXPECT_EQ(saved->width, 5u);
  }
  // A window the worker refuses (its start past the active area) is not saved either.
  HWL_RECT outside{1, 1921, 3, 50};
  EXPECT_EQ(HwlOvl_SetDstWindow(h_[3], &outside, 0), HWL_OVL_ERROR_BAD_START);
  EXPECT_EQ(record(3)->saved_dst_crop.width, 5u) << "a refused window is not saved";
  EXPECT_EQ(HwlOvl_GetDstWindow(h_[3], nullptr), HWL_ERROR_NULL_POINTER);
}

TEST_F(OvlApi, EnableInStandbyIsRefused) {
  record(4)->standby = 1;
  EXPECT_EQ(HwlOvl_Enable(h_[4], 1), 29);
  EXPECT_TRUE(console_.contains("HwlOvl_Enable: Standby mode\n"));
  EXPECT_EQ(steps::count("Ovl_EnableOverlay"), 0u);
  record(4)->standby = 0;
  ASSERT_EQ(HwlOvl_Enable(h_[4], 1), 0);
  steps::Entry e{};
  ASSERT_TRUE(steps::last("Ovl_EnableOverlay", &e));
  EXPECT_EQ(e.words[3], 4u) << "name";
  EXPECT_EQ(e.words[4], 1u) << "enable";
}

TEST_F(OvlApi, ZOrderTakesThreeDifferentVideoOverlays) {
  EXPECT_EQ(HwlOvl_SetZOrder(h_[3], h_[1], nullptr), HWL_OVL_ERROR_WRONG_KIND);
  EXPECT_TRUE(console_.contains("HwlOvl_SetZOrder: Graphics overlay handle\n"));
  EXPECT_EQ(HwlOvl_SetZOrder(h_[3], h_[4], h_[2]), HWL_OVL_ERROR_WRONG_KIND);
  EXPECT_EQ(HwlOvl_SetZOrder(h_[3], h_[3], nullptr), HWL_ERROR_BAD_PARAMETER);
  EXPECT_EQ(HwlOvl_SetZOrder(h_[3], h_[4], h_[4]), HWL_ERROR_BAD_PARAMETER);
  EXPECT_TRUE(console_.contains("HwlOvl_SetZOrder: Identical OVL hardware resource\n"));
  uint32_t bogus[30] = {};
  EXPECT_EQ(HwlOvl_SetZOrder(h_[3], h_[4], bogus), HWL_ERROR_INVALID_HANDLE);
}

}  // namespace
