// The screen end to end: a 960 x 540 surface drawn by the processor and the
// 2D engine, put on graphics plane 1 through the overlay component on a
// 1920 x 1080 display mode, and the set's screenshot of it against
// ImageMagick's sampling of the surface's own picture.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "tvapp/chiplib/display/base/disp_state.h"
#include "tvapp/chiplib/display/base/hwl_disp.h"
#include "tvapp/chiplib/display/hwl_disp_control.h"
#include "tvapp/chiplib/overlay/hwl_ovl.h"
#include "tvapp/chiplib/overlay/ovl_api.h"
#include "tvapp/graphics/graphics_testing.h"
#include "tvapp/host_screen.h"

namespace {

using graphicstest::GraphicsBoard;
using graphicstest::Surface;

constexpr uint32_t kFullHdMode = 51;

class Screen : public GraphicsBoard {
 protected:
  // Shows the surface on graphics plane 1 across the whole of display 1's
  // mode, as the 2D library puts a surface on an overlay.
  void show(const Surface& s, HWL_HANDLE display) {
    HWL_HANDLE plane = open(HWL_OVL_GR0);
    ASSERT_EQ(HwlOvl_Connect(plane, HWL_DISP, display), 0) << console_.text();
    const HWL_RECT whole{0, 0, 1080, 1920};
    ASSERT_EQ(HwlOvl_SetDstWindow(plane, &whole, 0), 0) << console_.text();
    uint32_t word = 0;
    ASSERT_EQ(HwlOvl_SetSrcFormat(plane, 0, &word), 0) << console_.text();
    ASSERT_EQ(HwlOvl_SetSrcWindowSize(plane, static_cast<uint16_t>(s.width), static_cast<uint16_t>(s.height), &word),
              0);
    ASSERT_EQ(HwlOvl_SetSrcOffset(plane, s.address, 0), 0) << console_.text();
    ASSERT_EQ(HwlOvl_SetGraphicsAlpha(plane, 1, 0, 255), 0);
    ASSERT_EQ(HwlOvl_Enable(plane, 1), 0) << console_.text();
  }
};

TEST_F(Screen, APlaneOneSurfaceOnTheFullHdModeIsItsPictureSampledTwice) {
  HWL_HANDLE display = open_display(1);
  forget_timestamp_timer();
  ASSERT_EQ(HwlDisp_SetMode(display, kFullHdMode), 0) << console_.text();
  uint32_t width = 0, height = 0;
  host_panel_size(&width, &height);
  EXPECT_EQ(width, 1920u);
  EXPECT_EQ(height, 1080u);

  // The test pattern: a gradient by the processor, then bars, a line and a
  // triangle by the engine.
  const Surface s = new_surface(960, 540);
  for (uint32_t y = 0; y < s.height; ++y) {
    for (uint32_t x = 0; x < s.width; ++x) {
      s.at(x, y) = 0xFF000000u | (x * 255 / 959) << 16 | (y * 255 / 539) << 8 | ((x ^ y) & 0xFF);
    }
  }
  Bcl2dmState* st = new_state();
  ASSERT_NE(st, nullptr);
  const Bcl2dmSurfaceDesc d = s.desc();
  ASSERT_EQ(bcl2dmSetDestination(st, &d), 0);
  const uint32_t bars[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
  for (int i = 0; i < 4; ++i) {
    const Bcl2dmRect r{40 + 120 * i, 60, 101, 77};
    ASSERT_EQ(bcl2dmSetFillColor(st, bars[i]), 0);
    ASSERT_EQ(bcl2dmFillRect(st, &r, 0), 0);
  }
  ASSERT_EQ(bcl2dmSetFillColor(st, 0xFF202020), 0);
  const Bcl2dmPoint a{13, 500}, b{950, 201};
  ASSERT_EQ(bcl2dmLine(st, &a, &b, 0), 0);
  const Bcl2dmPoint triangle[3] = {{600, 300}, {900, 330}, {700, 520}};
  ASSERT_EQ(bcl2dmSetFillColor(st, 0xFF8040C0), 0);
  ASSERT_EQ(bcl2dmFillPolygon(st, triangle, 3, 1), 0);
  // The engine left the filled pixels in video memory.
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(s.at(40 + 120 * i, 60), bars[i]);
    EXPECT_EQ(s.at(40 + 120 * i + 100, 60 + 76), bars[i]);
    EXPECT_NE(s.at(40 + 120 * i + 101, 60 + 76), bars[i]) << "one past the bar";
  }
  EXPECT_EQ(s.at(13, 500), 0xFF202020u);
  EXPECT_EQ(s.at(950, 201), 0xFF202020u);
  EXPECT_EQ(s.at(700, 400), 0xFF8040C0u);

  const std::string pattern = file("pattern.png"), shot = file("screen.png"), expect = file("expect.png");
  ASSERT_TRUE(graphicstest::write_picture(pattern, s.pixels, s.width, s.height, s.pitch));
  show(s, display);
  ASSERT_EQ(graphicstest::screenshot(shot), 0) << std::strerror(errno);
  ASSERT_TRUE(graphicstest::run(graphicstest::convert() + " " + pattern + " -sample 200% " + expect));
  uint32_t sw = 0, sh = 0, ew = 0, eh = 0;
  const std::vector<uint32_t> got = graphicstest::read_picture(shot, &sw, &sh);
  const std::vector<uint32_t> want = graphicstest::read_picture(expect, &ew, &eh);
  ASSERT_EQ(sw, 1920u);
  ASSERT_EQ(sh, 1080u);
  ASSERT_EQ(ew, 1920u);
  ASSERT_EQ(eh, 1080u);
  ASSERT_EQ(got.size(), want.size());
  size_t differing = 0, first = 0;
  for (size_t i = 0; i < got.size(); ++i) {
    if (got[i] != want[i] && differing++ == 0) first = i;
  }
  EXPECT_EQ(differing, 0u) << "first at " << first % 1920 << "," << first / 1920 << ": " << std::hex << got[first]
                           << " for " << want[first];
}

TEST_F(Screen, ThePanelTakesTheModesSizeAndTheDisplaysBackground) {
  uint32_t width = 0, height = 0;
  host_panel_size(&width, &height);
  EXPECT_EQ(width, 1920u) << "no display open: the panel's own size";
  EXPECT_EQ(height, 1080u);
  HWL_HANDLE display = open_display(1);
  state(1)->mode_index = 95;  // a 1366 x 768 panel mode (its word's width reads 1360)
  host_panel_size(&width, &height);
  EXPECT_EQ(width, 1366u);
  EXPECT_EQ(height, 768u);
  const uint8_t colour[3] = {0x10, 0x20, 0x30};  // red, green, blue
  ASSERT_EQ(HwlDisp_SetBackgroundColour(display, colour), 0) << console_.text();
  const std::string shot = file("background.png");
  ASSERT_EQ(graphicstest::screenshot(shot), 0);
  uint32_t w = 0, h = 0;
  const std::vector<uint32_t> got = graphicstest::read_picture(shot, &w, &h);
  EXPECT_EQ(w, 1366u);
  EXPECT_EQ(h, 768u);
  ASSERT_EQ(got.size(), 1366u * 768);
  for (uint32_t p : got) ASSERT_EQ(p, 0x102030u);
  state(1)->mode_index = 0;
  host_panel_size(&width, &height);
  EXPECT_EQ(width, 1920u) << "no mode";
}

}  // namespace
