// The screen's model: the panel's frame from CRTC0's active window and the
// two graphics planes' registers, sampled from memory and blended over the
// background.
#include "platform/chip/models/screen_model.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/chip/models/screen2d_testing.h"

namespace {

using screen2dtest::ChipOnly;

constexpr uint32_t kPlane1Pixels = 0x03000000;
constexpr uint32_t kPlane2Pixels = 0x03100000;

void w(uint32_t reg, uint32_t value) { chip::reg_poke(reg, value); }

class Screen : public ChipOnly {
 protected:
  // CRTC0's active window: `clocks` per line from raster column `x0`,
  // `lines` from `y0`; the resync delay leaves the overlays' origin there.
  void crtc(uint32_t x0, uint32_t clocks, uint32_t y0, uint32_t lines) {
    w(0x1004, y0 << 16 | x0);
    w(0x1008, (y0 + lines - 1) << 16 | (x0 + clocks - 1));
    w(0x1034, 100);
  }
  // Plane 1 (control bits as given) over the raster window [l, r) x [t, b)
  // from a source of width x height at kPlane1Pixels, pitch 128 bytes.
  void plane1(uint32_t control, uint32_t width, uint32_t height, uint32_t l, uint32_t t, uint32_t r, uint32_t b) {
    w(0x1100, control);
    w(0x1104, width << 16 | height);
    w(0x100C, t << 16 | l);
    w(0x1010, b << 16 | r);
    w(0x1118, kPlane1Pixels);
    w(0x111C, 1u << 7);
  }
  void plane2(uint32_t control, uint32_t width, uint32_t height, uint32_t l, uint32_t t, uint32_t r, uint32_t b) {
    w(0x6900, control);
    w(0x6904, 0);
    w(0x6908, height << 16 | width);
    w(0x690C, t << 16 | l);
    w(0x6910, b << 16 | r);
    w(0x6914, kPlane2Pixels);
    w(0x6918, 1u << 7);
  }
  std::vector<uint32_t> frame(uint32_t width, uint32_t height) {
    std::vector<uint32_t> f(width * height, 0xDEAD);
    EXPECT_EQ(chip::screen::compose(width, height, f.data()), 0);
    return f;
  }
  static uint32_t source(uint32_t x, uint32_t y) { return 0xFF000000u | (x * 0x10 + y) * 0x010203u; }
  void fill_source(uint32_t base, uint32_t width, uint32_t height) {
    for (uint32_t y = 0; y < height; ++y) {
      for (uint32_t x = 0; x < width; ++x) set_word(base + y * 128 + x * 4, source(x, y));
    }
  }
};

TEST_F(Screen, WithoutAnActiveWindowThePanelShowsTheBackground) {
  chip::screen::set_background(0x203040);
  plane1(1, 4, 4, 0, 0, 4, 4);
  fill_source(kPlane1Pixels, 4, 4);
  for (uint32_t p : frame(8, 4)) ASSERT_EQ(p, 0x203040u);
  std::vector<uint32_t> f(4);
  EXPECT_EQ(chip::screen::compose(0, 4, f.data()), -1);
  EXPECT_EQ(chip::screen::compose(5000, 1, f.data()), -1);
}

TEST_F(Screen, APlaneShowsItsSourceInItsWindowOverTheBackground) {
  chip::screen::set_background(0x000080);
  crtc(300, 16, 40, 8);
  fill_source(kPlane1Pixels, 6, 3);
  plane1(1, 6, 3, 300 + 5, 40 + 2, 300 + 11, 40 + 5);  // at panel (5, 2), 6 x 3, unscaled
  const auto f = frame(16, 8);
  for (uint32_t y = 0; y < 8; ++y) {
    for (uint32_t x = 0; x < 16; ++x) {
      const bool inside = x >= 5 && x < 11 && y >= 2 && y < 5;
      ASSERT_EQ(f[y * 16 + x], inside ? source(x - 5, y - 2) & 0xFFFFFF : 0x000080u) << x << "," << y;
    }
  }
  w(0x1100, 0);  // disabled
  for (uint32_t p : frame(16, 8)) ASSERT_EQ(p, 0x000080u);
  w(0x1100, 1 | 2u << 6);  // a 16-bit format is left out
  for (uint32_t p : frame(16, 8)) ASSERT_EQ(p, 0x000080u);
}

TEST_F(Screen, TwoClocksPerPixelAreShownAtThePixelSize) {
  // As an encoder that runs two clocks per pixel: 16 pixels in 31 clocks
  // from column 21 (the doubled start), the plane's window ending one past
  // its last clock; a 8 x 4 source fills the 16 x 8 panel, each of its
  // pixels two by two.
  crtc(21, 31, 10, 8);
  fill_source(kPlane1Pixels, 8, 4);
  plane1(1, 8, 4, 21, 10, 52, 18);
  const auto f = frame(16, 8);
  for (uint32_t y = 0; y < 8; ++y) {
    for (uint32_t x = 0; x < 16; ++x) ASSERT_EQ(f[y * 16 + x], source(x / 2, y / 2) & 0xFFFFFF) << x << "," << y;
  }
}

TEST_F(Screen, AlphaOfThePixelsAndTheGlobalAlphaAndPlaneTwoOnTop) {
  chip::screen::set_background(0x0000FF);
  crtc(100, 4, 0, 1);
  set_word(kPlane1Pixels, 0x80FF0000);      // half red
  set_word(kPlane1Pixels + 4, 0x00FF0000);  // transparent red
  set_word(kPlane1Pixels + 8, 0xFF00FF00);  // green
  set_word(kPlane1Pixels + 12, 0xFF00FF00);
  set_word(kPlane2Pixels, 0xFFFFFFFF);       // white, pixel 3 only
  plane1(1 | 1 << 3, 4, 1, 100, 0, 104, 1);  // its own alpha
  plane2(0, 1, 1, 103, 0, 104, 1);
  auto f = frame(4, 1);
  EXPECT_EQ(f[0], 0x80007Fu) << "128 of red over 127 of blue";
  EXPECT_EQ(f[1], 0x0000FFu) << "alpha 0 shows the background";
  EXPECT_EQ(f[2], 0x00FF00u);
  EXPECT_EQ(f[3], 0x00FF00u) << "plane 2 disabled";
  w(0x6900, 1);
  f = frame(4, 1);
  EXPECT_EQ(f[3], 0xFFFFFFu) << "plane 2 over plane 1";
  // The global alpha on: 0x40 of the pixels' own.
  w(0x1100, 1 | 1 << 3 | 0x40 << 8 | 1 << 16);
  f = frame(4, 1);
  EXPECT_EQ(f[2], 0x0040BFu) << "green at 64 over blue";
  EXPECT_EQ(f[0], 0x2000DFu) << "red at 128 * 64 / 255 = 32";
  // Without the pixels' alpha the plane is opaque (times the global).
  w(0x1100, 1);
  f = frame(4, 1);
  EXPECT_EQ(f[1], 0xFF0000u);
}

}  // namespace

namespace {

constexpr uint32_t kVideoLuma = 0x03200000;
constexpr uint32_t kVideoChroma = 0x03200800;

// OV0 showing a 4 x 2 decoder picture (pitch 64) at half a source pixel per
// panel pixel horizontally, one line per line, over raster (x0, y0) .. +7, +1.
void video0(uint32_t x0, uint32_t y0) {
  w(0x1220, 1u << 12 | 13u << 8 | 1u << 6);
  w(0x1200, 0);
  w(0x1204, 1u << 16 | 3u);
  w(0x1210, y0 << 16 | x0);
  w(0x1214, (y0 + 1) << 16 | (x0 + 7));
  w(0x1230, 2048);
  w(0x1234, 0);
  w(0x1224, 4096u << 8);
  w(0x1240, kVideoLuma);
  w(0x1244, kVideoChroma);
  w(0x1258, 1u << 6);
}

TEST_F(Screen, AVideoOverlayIsScaledLinearlyAndConvertedUnderThePlanes) {
  crtc(300, 8, 40, 2);
  chip::screen::set_background(0x000080);
  // Luma 16, 80, 144, 208 across both lines; grey chroma.
  for (uint32_t y = 0; y < 2; ++y) set_word(kVideoLuma + 64 * y, 16u | 80u << 8 | 144u << 16 | 208u << 24);
  set_word(kVideoChroma, 0x80808080u);
  set_word(kVideoChroma + 4, 0x80808080u);
  video0(300, 40);
  // Source x = (column + 0.5) / 2 - 0.5, clamped to [0, 3]: luma 16, 32, 64, 96, ... 208;
  // studio range: 1.164383 x (Y - 16), rounded.
  const uint32_t grey[8] = {0, 19, 56, 93, 130, 168, 205, 224};
  auto f = frame(8, 2);
  for (uint32_t y = 0; y < 2; ++y) {
    for (uint32_t x = 0; x < 8; ++x) ASSERT_EQ(f[y * 8 + x], grey[x] * 0x010101u) << x << "," << y;
  }
  // A plane over it covers it; the overlay disabled shows the background.
  fill_source(kPlane1Pixels, 2, 2);
  plane1(1, 2, 2, 300, 40, 302, 42);
  f = frame(8, 2);
  EXPECT_EQ(f[0], source(0, 0) & 0xFFFFFF);
  EXPECT_EQ(f[2], grey[2] * 0x010101u);
  w(0x1100, 0);
  w(0x1220, 13u << 8 | 1u << 6);
  for (uint32_t p : frame(8, 2)) ASSERT_EQ(p, 0x000080u);
}

TEST_F(Screen, ALoopbackReaderShowsItsPackedDisplayBufferWhileTheDirectReaderIsOff) {
  crtc(300, 8, 40, 2);
  chip::screen::set_background(0x000080);
  // Y0 Cb Y1 Cr: luma 16, 80, 144, 208, grey chroma, on both lines.
  constexpr uint32_t kBuffer = 0x03400000;
  for (uint32_t y = 0; y < 2; ++y) {
    set_word(kBuffer + 128 * y, 16u | 128u << 8 | 80u << 16 | 128u << 24);
    set_word(kBuffer + 128 * y + 4, 144u | 128u << 8 | 208u << 16 | 128u << 24);
  }
  w(0x1304, 40u << 16 | 300u);
  w(0x1308, 41u << 16 | 307u);
  w(0x1310, kBuffer);
  w(0x1314, 1u << 7);
  w(0x133C, 0);
  w(0x1340, 1u << 16 | 3u);
  w(0x1344, 2048);
  w(0x1220, 1u << 6);
  w(0x1300, 1);
  // As the overlay's own scaler would: linear between the samples.
  const uint32_t grey[8] = {0, 19, 56, 93, 130, 168, 205, 224};
  auto f = frame(8, 2);
  for (uint32_t y = 0; y < 2; ++y) {
    for (uint32_t x = 0; x < 8; ++x) ASSERT_EQ(f[y * 8 + x], grey[x] * 0x010101u) << x << "," << y;
  }
  // The direct reader on (or the reader off): the reader shows nothing.
  w(0x1220, 1u << 6 | 1u << 12 | 11u << 8);
  for (uint32_t p : frame(8, 2)) ASSERT_EQ(p, 0x000080u);
  w(0x1220, 0);
  w(0x1300, 0);
  for (uint32_t p : frame(8, 2)) ASSERT_EQ(p, 0x000080u);
}

}  // namespace
