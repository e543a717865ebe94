// The VGA input: the decoder's mode numbers through the two mode tables,
// the set's supported modes, the clock and phase controls, the board mode
// table's layout, and the lock from the standby micro-controller's sync
// report (the simulator on the far end of the standby link).
#include <gtest/gtest.h>

#include <cstring>

#include "platform/board/sbm_sim.h"
#include "platform/steps/step_journal.h"
#include "tvapp/BCM/bcm.h"
#include "tvapp/BCM/base/bcm_dbg.h"
#include "tvapp/BCM/input/bcm_input_testing.h"
#include "tvapp/BCM/input/bcm_sbm.h"
#include "tvapp/BCM/sources/bcm_vga.h"
#include "tvapp/chiplib/os/os_sync.h"

namespace {

namespace sim = board::sbm;

// The record as the reader leaves it before it looks the mode up.
VideoSignalInfo before_lookup() {
  VideoSignalInfo v{};
  v.VideoWindow = {0, 0, 11, 22};
  v.VideoAspectRatio = 1;
  return v;
}

TEST(VgaModes, NumbersReadThroughTheirTables) {
  struct Case {
    uint32_t decoder;  // the decoder's standard number
    uint32_t index;    // after get_vga_mode_index
    uint32_t unsupported;
    uint32_t vga_mode;
    HWL_RECT window;
    uint32_t frame_type;
    uint32_t rate_code;
    uint32_t pixel_rate;
    uint32_t h_pol, v_pol;
  } cases[] = {
      {0x103, 261, 1, 259, {0, 0, 768, 1366}, 5, 9, 1528u * 790 * 59, 0, 0},
      {533, 257, 0, 533, {0, 0, 1080, 1920}, 5, 9, 2200u * 1125 * 60, 1, 1},
      {14, 14, 1, 14, {38, 188, 384, 1024}, 3, 6, 1264u * 817 * 43, 1, 1},
      {4, 4, 0, 4, {33, 48, 480, 640}, 5, 9, 800u * 525 * 60, 0, 0},
      {0x1F2, 260, 0, 258, {40, 40, 400, 720}, 5, 14, 900u * 449 * 80, 0, 1},
      {42, 42, 1, 0, {0, 0, 0, 0}, 5, 0, 0, 0, 0},        // a row the table does not list
      {0x107, 265, 1, 0, {0, 0, 11, 22}, 0, 0, 0, 0, 0},  // above the standard table
      {0x8000 + 30, 0x8000 + 30, 1, 0, {0, 0, 11, 22}, 0, 0, 0, 0, 0},
      {0x8000, 0x8000, 1, 0, {0, 0, 11, 22}, 0, 0, 0, 0, 0},  // board row 0 is not looked up
      {0x200, 0x200, 1, 0, {0, 0, 11, 22}, 0, 0, 0, 0, 0},
      {0x8000 + 19, 0x8000 + 19, 0, 0x8000 + 19, {0, 0, 1080, 1920}, 5, 9, 2200u * 1125 * 60, 1, 1},
      {0x8000 + 18, 0x8000 + 18, 0, 0x8000 + 18, {0, 0, 1080, 1920}, 5, 5, 2200u * 1125 * 30, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.decoder);
    uint32_t m = c.decoder;
    get_vga_mode_index(&m);
    EXPECT_EQ(m, c.index);
    VideoSignalInfo v = before_lookup();
    vga_FillVideoSignalInfo(m, &v);
    EXPECT_EQ(v.Unsupported, c.unsupported);
    EXPECT_EQ(v.VgaMode, c.vga_mode);
    EXPECT_EQ(v.VideoWindow.top, c.window.top);
    EXPECT_EQ(v.VideoWindow.left, c.window.left);
    EXPECT_EQ(v.VideoWindow.height, c.window.height);
    EXPECT_EQ(v.VideoWindow.width, c.window.width);
    EXPECT_EQ(v.FrameType, c.frame_type);
    EXPECT_EQ(v.FrameRateCode, c.rate_code);
    EXPECT_EQ(v.PixelRate, c.pixel_rate);
    EXPECT_EQ(v.hSyncPolarity, c.h_pol);
    EXPECT_EQ(v.vSyncPolarity, c.v_pol);
  }
}

TEST(VgaModes, SupportedModesAndClocks) {
  uint32_t supported = 0;
  for (const VgaStandardMode& r : VgaStandardModes) supported += vga_IsSupportedStandard(r.standard) ? 1 : 0;
  EXPECT_EQ(supported, 23u) << "every supported number is a row of the table";
  for (uint32_t s : {8u, 14u, 19u, 256u, 259u, 533u + 1}) EXPECT_FALSE(vga_IsSupportedStandard(s)) << s;

  struct Clock {
    uint32_t mode;
    uint32_t total;
  } clocks[] = {{4, 800}, {257, 2200}, {0x8000 + 16, 1650}, {0x8000, 1040}, {0x8000 + 26, 0}, {263, 0}, {42, 0}};
  for (const Clock& c : clocks) EXPECT_EQ(vga_HorizontalTotal(c.mode), c.total) << c.mode;

  const void* table = nullptr;
  uint32_t size = 0;
  ASSERT_EQ(BCM_GetVgaModeTable(&table, &size), 0);
  EXPECT_EQ(size, 1144u);
  const auto* bytes = static_cast<const uint8_t*>(table);
  // Row 16 (1280 x 720 at 60 Hz) at byte 16 x 44: v total, v active, ...
  uint16_t halves[11];
  std::memcpy(halves, bytes + 16 * 44, sizeof halves);
  const uint16_t row16[11] = {750, 720, 5, 20, 5, 1650, 1280, 40, 220, 110, 60};
  EXPECT_EQ(std::memcmp(halves, row16, sizeof halves), 0);
  uint32_t words[5];
  std::memcpy(words, bytes + 16 * 44 + 24, sizeof words);
  EXPECT_EQ(words[0], 1u);
  EXPECT_EQ(words[1], 1u);
  EXPECT_EQ(words[2], 1u);
  EXPECT_EQ(words[3], 0u);
  EXPECT_EQ(words[4], 220u);
}

// The standby link to the simulator, the component decoder and capture
// not opened (their calls answer a bad handle).
class VgaLink : public bcmtest::LinkBoard {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(LinkBoard::SetUp());
    VyrCore_HostSetSleeper([](uint32_t) {});
  }
  void TearDown() override {
    VyrCore_HostSetSleeper(nullptr);
    LinkBoard::TearDown();
  }
  static void sync_report(uint8_t sync) {
    const uint8_t answer[8] = {0x23, sync};
    sim::set_answer(0x23, answer);
  }
};

TEST_F(VgaLink, SyncOnlyFromTheStandbyLinkLocksButIsUnsupported) {
  sync_report(1);
  EXPECT_EQ(vga_GetSignalState(), 2);
  EXPECT_EQ(vga_GetLockStatus(), 1);
  VideoSignalInfo v{};
  v.VideoWindow = {5, 6, 480, 640};
  VGA_GetInputVideoSignalInfo(&v);
  EXPECT_EQ(v.Unsupported, 1u);
  EXPECT_EQ(v.VideoWindow.width, 0);
  EXPECT_EQ(v.VideoWindow.height, 0);
  EXPECT_EQ(v.Format, 12u);
  EXPECT_EQ(v.ColorSpaceFormat, 1u);
  EXPECT_EQ(v.PixelFormat, 2u);
  EXPECT_EQ(v.AuxWindow.width, 0) << "the reader stops before the auxiliary window";

  sync_report(0);
  EXPECT_EQ(vga_GetSignalState(), 0);
  EXPECT_EQ(vga_GetLockStatus(), 0);
  VGA_GetInputVideoSignalInfo(&v);
  EXPECT_EQ(v.AuxWindow.width, 2048);
  EXPECT_EQ(v.VideoAspectRatio, 1u);
  EXPECT_EQ(v.Unsupported, 1u) << "mode 0 is no mode the set accepts";
  EXPECT_TRUE(tap_->has("@$ BCM:VGA_GetInputVideoSignalInfo2: mode(0x0) $@\n"));
}

TEST_F(VgaLink, PhaseAndClock) {
  VGA_SetPhaseAdjust(256);
  EXPECT_TRUE(tap_->has("@$ BCM:VGA_SetPhaseAdjust: 0 $@\n"));
  EXPECT_FALSE(tap_->has("failed to adjust phase")) << "phase 0 does nothing more";
  VGA_SetPhaseAdjust(0x105);
  EXPECT_TRUE(tap_->has("@$ BCM:VGA_SetPhaseAdjust: 5 $@\n"));
  EXPECT_TRUE(tap_->has("@$ BCM:VGA_SetPhaseAdjust: failed to adjust phase (rc: ")) << "no capture is open";

  steps::clear();
  steps::answer("bcm_dest_GetMainVideoPath", 1);
  bcm_vga_SetClock(4, 10);
  EXPECT_TRUE(tap_->has("bcm_vga_SetClock: mode(0x4), ClockOffset = 10\n"));
  EXPECT_TRUE(tap_->has("bcm_vga_SetClock: new Format htotal = 810, vTotal=525, vrate=60\n"));
  steps::Entry e{};
  ASSERT_TRUE(steps::last("bcm_property_path_ApplyVideo", &e));
  EXPECT_EQ(e.words[0], 1u) << "the main path's picture settings again";

  bcm_vga_SetClock(0x8000 + 16, -2);
  EXPECT_TRUE(tap_->has("bcm_vga_SetClock: new Format htotal = 1648, vTotal=750, vrate=60\n"));
  steps::clear();
  for (uint32_t mode : {0u, 0x8000u + 26, 263u}) bcm_vga_SetClock(mode, 3);
  EXPECT_EQ(steps::count("bcm_property_path_ApplyVideo"), 0u) << "no mode: nothing more";

  uint32_t total = 7;
  EXPECT_EQ(BCM_GetVGAHtotal(0, &total), 0);
  EXPECT_EQ(total, 0u) << "the decoder reports no mode";
}

}  // namespace
