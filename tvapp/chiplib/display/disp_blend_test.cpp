// The video overlays' blender registers on the chip model: routing of
// overlays 4 and 5 with the pixel-clock copy, mute and release, the blend
// order, and overlay 5's copy of display 2's line length.
#include <gtest/gtest.h>

#include "platform/chip/chip.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/display/base/disp_output.h"
#include "tvapp/chiplib/display/base/disp_regs.h"
#include "tvapp/chiplib/display/display_testing.h"

namespace {

using namespace dispreg;

constexpr uint32_t kA = 1u << 1;      // CRTC_OVL_MIX_CNTL: blend select A
constexpr uint32_t kOrder = 3u << 4;  // CRTC_OVL_MIX_CNTL: blend order
constexpr uint32_t kB = 1u << 17;     // CRTC1_OVL_MIX_CNTL: blend select B
// Bits the routines do not own, kept through every change.
constexpr uint32_t kOtherMix = 0x80000100;
// Bits 0 and 1 lie outside bits 16 to 18, the ones the routines change in this register.
constexpr uint32_t kOtherMix1 = 0x00000003;

// Both displays are opened on one board, so a test can move an overlay between them and watch the
// shared registers.
class DispBlend : public disptest::DisplayBoard {
 protected:
  void SetUp() override {
    DisplayBoard::SetUp();
    d1_ = open_display(1);
    d2_ = open_display(2);
    // Poked after the displays are opened, so each test starts from these exact values, with the
    // routing bits, both selects and the order at 0.
    chip::reg_poke(CRTC_OVL_MIX_CNTL, kOtherMix);
    chip::reg_poke(CRTC1_OVL_MIX_CNTL, kOtherMix1);
  }
  static uint32_t mix() { return chip::reg_peek(CRTC_OVL_MIX_CNTL); }
  static uint32_t mix1() { return chip::reg_peek(CRTC1_OVL_MIX_CNTL); }
  static uint32_t pclk() { return VyrCore_ReadPllReg(0, PCLK_SELECT); }
  HWL_HANDLE d1_ = nullptr;
  HWL_HANDLE d2_ = nullptr;
};

TEST_F(DispBlend, RoutingOverlay4FollowsTheLastDisplayAndItsClock) {
  // Display 1's clock bit is 1 and display 2's is 0, so the copied bits show which display was
  // used. Bit 15 starts at 1 to prove that routing clears it.
  VyrCore_WritePllReg(0, PCLK_SELECT, (pclk() | 1u << 0 | 1u << 15) & ~(1u << 1));
  ASSERT_EQ(Disp_RouteOverlayPlane(d2_, 4), 0);
  EXPECT_EQ(mix() & 1u, 0u);
  EXPECT_EQ(mix1() & (1u << 18), 0u);
  EXPECT_EQ(pclk() & (1u << 5 | 1u << 16 | 1u << 15), 0u) << "display 2's clock bit is 0";
  ASSERT_EQ(Disp_RouteOverlayPlane(d1_, 4), 0);
  // The whole register is compared, which also catches a change to a bit the routing does not own.
  EXPECT_EQ(mix(), kOtherMix | 1u);
  EXPECT_EQ(mix1(), kOtherMix1 | 1u << 18);
  EXPECT_EQ(pclk() & (1u << 5 | 1u << 16 | 1u << 15), 1u << 5 | 1u << 16);
  // Overlay 3 always belongs to display 1: nothing changes.
  const uint32_t before[3] = {mix(), mix1(), pclk()};
  ASSERT_EQ(Disp_RouteOverlayPlane(d2_, 3), 0);
  EXPECT_EQ(mix(), before[0]);
  EXPECT_EQ(mix1(), before[1]);
  EXPECT_EQ(pclk(), before[2]);
  EXPECT_EQ(Disp_RouteOverlayPlane(nullptr, 4), HWL_ERROR_INVALID_HANDLE);
}

TEST_F(DispBlend, Overlay5OnDisplay2CopiesItsLineLengthAndInterlace) {
  // 1715 fits in the low 14 bits; the upper half is filled so that copying too much would show.
  chip::reg_poke(CRTC1_TOTAL, 0xABCD0000u | 1715);
  // The target starts with its low 14 bits clear and the rest set, so the expected value proves
  // both the copy and the kept upper bits.
  chip::reg_poke(OVL5_CRTC_TOTAL, 0xFFFFC000u);
  chip::reg_poke(CRTC_GEN_CNTL, chip::reg_peek(CRTC_GEN_CNTL) | 1u << 8);
  VyrCore_WritePllReg(0, PCLK_SELECT, pclk() | 1u << 1);
  ASSERT_EQ(Disp_RouteOverlayPlane(d2_, 5), 0);
  EXPECT_EQ(mix() & (1u << 7), 0u);
  EXPECT_EQ(mix1() & (1u << 16), 1u << 16);
  EXPECT_EQ(chip::reg_peek(OVL5_CRTC_TOTAL), 0xFFFFC000u | 1715);
  EXPECT_NE(chip::reg_peek(CRTC_GEN_CNTL) & (1u << 24), 0u);
  EXPECT_NE(pclk() & (1u << 14), 0u);
  // Going back to display 1 must flip both routing bits, not just set its own.
  ASSERT_EQ(Disp_RouteOverlayPlane(d1_, 5), 0);
  EXPECT_EQ(mix() & (1u << 7), 1u << 7);
  EXPECT_EQ(mix1() & (1u << 16), 0u);
}

TEST_F(DispBlend, MutingFollowsTheDisplayTheOverlayIsOn) {
  ASSERT_EQ(Disp_RouteOverlayPlane(d2_, 4), 0);
  // B is set first because clear is overlay 4's muted state on display 2; without this the mute
  // would have nothing to change.
  chip::reg_poke(CRTC1_OVL_MIX_CNTL, mix1() | kB);
  ASSERT_EQ(Disp_MuteOverlay(0, 0, 4, 1, 0), 0);
  EXPECT_EQ(mix1() & kB, 0u) << "muted on display 2";
  ASSERT_EQ(Disp_MuteOverlay(0, 0, 4, 0, 0), 0);
  EXPECT_EQ(mix1() & kB, kB);
  ASSERT_EQ(Disp_RouteOverlayPlane(d1_, 4), 0);
  ASSERT_EQ(Disp_MuteOverlay(0, 0, 4, 1, 0), 0);
  EXPECT_EQ(mix() & kA, kA) << "muted on display 1";
  // Mute and release are both 1 here, and release must win.
  ASSERT_EQ(Disp_MuteOverlay(0, 0, 4, 1, 1), 0);
  EXPECT_EQ(mix() & kA, 0u) << "released";
  // Overlay 5 on display 1 moves the blend order; its release sets order 2.
  ASSERT_EQ(Disp_RouteOverlayPlane(d1_, 5), 0);
  ASSERT_EQ(Disp_MuteOverlay(0, 0, 5, 1, 0), 0);
  EXPECT_EQ(mix() & kOrder, 0u);
  EXPECT_EQ(mix() & kA, 0u) << "overlay 4 is on display 1 too: A stays";
  ASSERT_EQ(Disp_MuteOverlay(0, 0, 5, 0, 1), 0);
  EXPECT_EQ(mix() & kOrder, 2u << 4);
  // B was still set from overlay 4's unmute on display 2, as neither the rerouting nor display 1's
  // mute touches it; overlay 5's release is what clears it.
  EXPECT_EQ(mix1() & kB, 0u);
  EXPECT_EQ(mix() & kOtherMix, kOtherMix);
}

TEST_F(DispBlend, TheBlendOrderOfTheThreeVideoOverlays) {
  // In the last row overlay 5 is on display 1 and the order is 3, 5, 4: 3 is ahead of 5, so A is
  // set; 5 is second, so the order is 1; 4 is behind 5, so B is clear.
  struct Case {
    uint32_t overlays_on_display1;  // CRTC_OVL_MIX_CNTL bits 0 and 7
    uint32_t first, second, third;
    bool a;
    uint32_t order;
    bool b;
  } cases[] = {
      {0, 3, 4, 5, true, 0, true},          // 4 and 5 on display 2
      {1u << 0, 5, 4, 3, false, 2, false},  // 4 on display 1
      {1u << 7, 4, 3, 0, true, 2, true},    // two given, 5 on display 1
      {1u << 7, 3, 5, 4, true, 1, false},
  };
  for (const Case& c : cases) {
    // A and B start set and the order starts at 1, so a result of false, 0 or 2 can only come from
    // the call.
    chip::reg_poke(CRTC_OVL_MIX_CNTL, kOtherMix | c.overlays_on_display1 | kA | 1u << 4);
    chip::reg_poke(CRTC1_OVL_MIX_CNTL, kOtherMix1 | kB);
    ASSERT_EQ(Disp_SetZOrder(0, 0, c.first, c.second, c.third), 0);
    SCOPED_TRACE(testing::Message() << c.first << ", " << c.second << ", " << c.third);
    EXPECT_EQ((mix() & kA) != 0, c.a);
    EXPECT_EQ((mix() & kOrder) >> 4, c.order);
    EXPECT_EQ((mix1() & kB) != 0, c.b);
    // Everything outside the blend fields must survive, the routing bits included, since
    // Disp_SetZOrder only reads those.
    EXPECT_EQ(mix() & ~(kA | kOrder), kOtherMix | c.overlays_on_display1);
    EXPECT_EQ(mix1() & ~kB, kOtherMix1);
  }
}

}  // namespace
