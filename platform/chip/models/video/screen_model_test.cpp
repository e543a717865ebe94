// The screen's model: the panel's frame from CRTC0's active window and the
// two graphics planes' registers, sampled from memory and blended over the
// background.
#include "platform/chip/models/video/screen_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "hwaccess/uapi/vyr_vdc.h"
#include "platform/chip/models/video/display_raster_model.h"
#include "platform/chip/models/video/screen2d_testing.h"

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

// The overlay scaler at `b` (OV0 0x1200, OV1 0x1A00) showing a 4 x 2 decoder
// picture (pitch 64) at half a source pixel per panel pixel horizontally, one
// line per line, over raster (x0, y0) .. +7, +1.
void video_scaler(uint32_t b, uint32_t x0, uint32_t y0) {
  w(b + 0x20, 1u << 12 | 13u << 8 | 1u << 6);
  w(b + 0x00, 0);
  w(b + 0x04, 1u << 16 | 3u);
  w(b + 0x10, y0 << 16 | x0);
  w(b + 0x14, (y0 + 1) << 16 | (x0 + 7));
  w(b + 0x30, 2048);
  w(b + 0x34, 0);
  w(b + 0x24, 4096u << 8);
  w(b + 0x40, kVideoLuma);
  w(b + 0x44, kVideoChroma);
  w(b + 0x58, 1u << 6);
}
void video0(uint32_t x0, uint32_t y0) { video_scaler(0x1200, x0, y0); }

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
  // Enabled again but not yet given a picture (no luma buffer): the background, not the converted zeros (green).
  video0(300, 40);
  w(0x1240, 0);
  for (uint32_t p : frame(8, 2)) ASSERT_EQ(p, 0x000080u);
}

// A resync delay moves the raster origin of the video overlays as it moves
// the planes': a picture and a plane programmed at the same raster column
// stay together on the panel, where the display component tells the overlay
// engine the active picture starts.
TEST_F(Screen, TheResyncDelayMovesTheVideoOverlaysWithThePlanes) {
  crtc(300, 12, 40, 2);
  chip::screen::set_background(0x000080);
  for (uint32_t y = 0; y < 2; ++y) set_word(kVideoLuma + 64 * y, 16u | 80u << 8 | 144u << 16 | 208u << 24);
  set_word(kVideoChroma, 0x80808080u);
  set_word(kVideoChroma + 4, 0x80808080u);
  const uint32_t grey[8] = {0, 19, 56, 93, 130, 168, 205, 224};
  w(0x1034, 100 + 3);  // three clocks of resync delay: the active picture starts at raster column 303
  video0(303, 40);
  fill_source(kPlane1Pixels, 2, 1);
  plane1(1, 2, 1, 311, 40, 313, 41);  // just right of the picture's last column (310)
  const auto f = frame(12, 2);
  for (uint32_t x = 0; x < 8; ++x) ASSERT_EQ(f[x], grey[x] * 0x010101u) << "the picture from panel column 0, " << x;
  EXPECT_EQ(f[8], source(0, 0) & 0xFFFFFF) << "the plane right after it";
  EXPECT_EQ(f[9], source(1, 0) & 0xFFFFFF);
  EXPECT_EQ(f[12 + 8], 0x000080u) << "the background below the plane";
}

// A loopback reader (LB0 at 0x1300, LB1 0x1B00, LB2 0x1F00) feeding its
// overlay a packed 4:2:2 buffer of 4 x 2 (pitch 128) at `base`, shown over
// raster (x0, y0) .. +7, +1 at half a buffer pixel per panel pixel.
void reader(uint32_t block, uint32_t base, uint32_t x0, uint32_t y0) {
  w(block + 0x04, y0 << 16 | x0);
  w(block + 0x08, (y0 + 1) << 16 | (x0 + 7));
  w(block + 0x10, base);
  w(block + 0x14, 1u << 7);
  w(block + 0x3C, 0);
  w(block + 0x40, 1u << 16 | 3u);
  w(block + 0x44, 2048);
  w(block + 0x64, 1);
  w(block, 1);
}
constexpr uint32_t kReaderBuffer = 0x03300000;

TEST_F(Screen, ALoopbackReaderFeedsItsOverlayAndOV2LiesAboveTheOthers) {
  crtc(300, 8, 40, 2);
  chip::screen::set_background(0x000080);
  // Y0 Cb Y1 Cr: luma 16, 80, 144, 208 on both lines, grey chroma.
  for (uint32_t y = 0; y < 2; ++y) {
    set_word(kReaderBuffer + 128 * y, 16u | 128u << 8 | 80u << 16 | 128u << 24);
    set_word(kReaderBuffer + 128 * y + 4, 144u | 128u << 8 | 208u << 16 | 128u << 24);
  }
  // OV0 shows its own (black) picture below.
  for (uint32_t y = 0; y < 2; ++y) set_word(kVideoLuma + 64 * y, 0x10101010u);
  set_word(kVideoChroma, 0x80808080u);
  set_word(kVideoChroma + 4, 0x80808080u);
  video0(300, 40);
  const uint32_t grey[8] = {0, 19, 56, 93, 130, 168, 205, 224};
  w(0x1044, 1u << 7);  // OV2 routed to this display's blender
  reader(0x1F00, kReaderBuffer, 300, 40);
  auto f = frame(8, 2);
  for (uint32_t y = 0; y < 2; ++y) {
    for (uint32_t x = 0; x < 8; ++x) ASSERT_EQ(f[y * 8 + x], grey[x] * 0x010101u) << "OV2 " << x << "," << y;
  }
  // Only its left half: OV0 shows beside it.
  w(0x1F08, 41u << 16 | 303u);
  f = frame(8, 2);
  EXPECT_EQ(f[3], grey[3] * 0x010101u) << "OV2's first four columns";
  EXPECT_EQ(f[4], 0u) << "OV0's black beside it";
  // A layout other than 1 is not shown; a stopped reader neither.
  w(0x1F64, 0);
  EXPECT_EQ(frame(8, 2)[0], 0u);
  w(0x1F64, 1);
  w(0x1F00, 0);
  for (uint32_t p : frame(8, 2)) ASSERT_EQ(p, 0u) << "OV0 alone";
  // LB0 in front of OV0 replaces OV0's own source.
  reader(0x1300, kReaderBuffer, 300, 40);
  f = frame(8, 2);
  for (uint32_t x = 0; x < 8; ++x) EXPECT_EQ(f[x], grey[x] * 0x010101u) << "LB0 " << x;
  w(0x1300, 0);
}

// OV0 showing buffer 1 of a tiled decoder frame store of 64 x 48 pictures
// (pitch 128, 48 lines a buffer, chroma of buffers 0 and 1 woven) one to one
// over raster (300, 40); the tiles are the decoder's (`vyrvdc::tile_address`),
// their page kind the memory controller's (0x848 bits 5-6).
constexpr uint32_t kStoreLuma = 0x03400000;
constexpr uint32_t kStoreChroma = 0x03440000;
constexpr uint32_t kStorePitch = 128, kStoreLines = 48;

uint8_t store_luma(uint32_t x, uint32_t y, uint32_t buffer) {
  return static_cast<uint8_t>(16 + (x * 7 + y * 13 + buffer * 50) % 219);
}

class TiledStore : public Screen, public ::testing::WithParamInterface<bool> {
 protected:
  bool kind_a() const { return GetParam(); }
  uint8_t* at(uint32_t base, uint32_t x, uint32_t line, uint32_t swap) {
    return chip::kernel_view(vyrvdc::tile_address(base, x, line, kStorePitch, swap, kind_a()), 1);
  }
  // Luma of both buffers; chroma Cr Cb pairs: buffer 0 grey, buffer 1 (cr, cb).
  void fill(uint8_t cr, uint8_t cb) {
    for (uint32_t n = 0; n < 2; ++n) {
      for (uint32_t y = 0; y < kStoreLines; ++y) {
        for (uint32_t x = 0; x < 64; ++x) *at(kStoreLuma, x, n * kStoreLines + y, 0) = store_luma(x, y, n);
      }
      for (uint32_t r = 0; r < kStoreLines / 2; ++r) {
        for (uint32_t k = 0; k < 32; ++k) {
          *at(kStoreChroma, 2 * k, 2 * r + n, 1) = n ? cr : 128;
          *at(kStoreChroma, 2 * k + 1, 2 * r + n, 1) = n ? cb : 128;
        }
      }
    }
  }
  void show(uint32_t buffer, bool tiled) {
    w(0x848, kind_a() ? 1u << 5 : 0);
    crtc(300, 64, 40, kStoreLines);
    w(0x1220, 1u << 12 | 13u << 8 | (tiled ? 1u << 7 : 0) | 1u << 6);
    w(0x1200, 0);
    w(0x1204, (kStoreLines - 1) << 16 | 63u);
    w(0x1210, 40u << 16 | 300u);
    w(0x1214, (40 + kStoreLines - 1) << 16 | 363u);
    w(0x1230, 4096);
    w(0x1234, 0);
    w(0x1224, 4096u << 8);
    w(0x1240, kStoreLuma);
    w(0x1244, kStoreChroma);
    w(0x1250, kStoreLines << 12 | 1u << 10 | buffer << 4 | buffer);
    w(0x1258, (kStorePitch / 64) << 6);
  }
};

TEST_P(TiledStore, TheOverlayShowsTheDecodersTiledBufferItIsGiven) {
  fill(128, 128);
  for (uint32_t buffer = 0; buffer < 2; ++buffer) {
    show(buffer, true);
    const auto f = frame(64, kStoreLines);
    for (uint32_t y = 0; y < kStoreLines; ++y) {
      for (uint32_t x = 0; x < 64; ++x) {
        const auto grey = static_cast<uint32_t>(std::lround(1.164383 * (store_luma(x, y, buffer) - 16)));
        ASSERT_EQ(f[y * 64 + x], std::min(grey, 255u) * 0x010101u) << "buffer " << buffer << " at " << x << "," << y;
      }
    }
  }
  // The same registers without the tiled bit read the memory line by line:
  // not the picture.
  show(1, false);
  const auto f = frame(64, kStoreLines);
  uint32_t same = 0;
  for (uint32_t y = 0; y < kStoreLines; ++y) {
    for (uint32_t x = 0; x < 64; ++x) {
      const auto grey = static_cast<uint32_t>(std::lround(1.164383 * (store_luma(x, y, 1) - 16)));
      same += f[y * 64 + x] == std::min(grey, 255u) * 0x010101u;
    }
  }
  EXPECT_LT(same, 64u * kStoreLines / 2);
}

TEST_P(TiledStore, ChromaIsReadAsTheDecoderWeavesItsCrCbPairs) {
  fill(208, 48);
  show(1, true);
  // Cr 208 and Cb 48 put red at least 128 above blue at every luma (swapped,
  // blue would lead).
  for (uint32_t p : frame(64, kStoreLines)) ASSERT_GE((p >> 16) & 0xFFu, (p & 0xFFu) + 128) << std::hex << p;
  show(0, true);
  for (uint32_t p : frame(64, kStoreLines)) {
    ASSERT_EQ(p & 0xFFu, (p >> 16) & 0xFFu) << "buffer 0's grey chroma " << std::hex << p;
  }
}

INSTANTIATE_TEST_SUITE_P(PageKinds, TiledStore, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "FourKiB" : "TwoKiB"; });

}  // namespace

// The first display mixes OV0 always and OV1 and OV2 only while the display
// component routes them to it (0x1044 bit 0 OV1, bit 7 OV2): an enabled
// overlay routed to the second display (0x1A6C bit 16 OV2) or to none, as the
// bound master of the scaler pair is, is not drawn on the panel.
TEST_F(Screen, OnlyTheOverlaysRoutedToTheDisplayAreDrawn) {
  crtc(300, 8, 40, 2);
  chip::screen::set_background(0x000080);
  // OV1's decoder picture: luma 16, 80, 144, 208; LB2's buffer the same for OV2.
  for (uint32_t y = 0; y < 2; ++y) {
    set_word(kVideoLuma + 64 * y, 16u | 80u << 8 | 144u << 16 | 208u << 24);
    set_word(kReaderBuffer + 128 * y, 16u | 128u << 8 | 80u << 16 | 128u << 24);
    set_word(kReaderBuffer + 128 * y + 4, 144u | 128u << 8 | 208u << 16 | 128u << 24);
  }
  set_word(kVideoChroma, 0x80808080u);
  set_word(kVideoChroma + 4, 0x80808080u);
  const uint32_t grey[8] = {0, 19, 56, 93, 130, 168, 205, 224};
  struct Case {
    const char* what;
    uint32_t overlay;  // 1 OV1 (its own scaler), 2 OV2 (through LB2)
    uint32_t mix, mix1;
    bool drawn;
  };
  // clang-format off
  const Case cases[] = {
      {"OV1 on no display",                     1, 0,                 0,                 false},
      {"OV1 routed to display 1",               1, 1u << 0,           1u << 18,          true},
      {"OV1 off, OV2 routed to display 1",      1, 1u << 7,           0,                 false},
      {"OV2 on no display",                     2, 0,                 0,                 false},
      {"OV2 routed to display 2",               2, 0,                 1u << 16,          false},
      {"OV2 routed to display 1",               2, 1u << 7,           0,                 true},
      {"OV2 off, OV1 routed to display 1",      2, 1u << 0,           1u << 18,          false},
  };
  // clang-format on
  for (const Case& c : cases) {
    w(0x1A20, 0);
    w(0x1F00, 0);
    if (c.overlay == 1) {
      video_scaler(0x1A00, 300, 40);
    } else {
      reader(0x1F00, kReaderBuffer, 300, 40);
    }
    w(0x1044, c.mix);
    w(0x1A6C, c.mix1);
    const auto f = frame(8, 2);
    for (uint32_t y = 0; y < 2; ++y) {
      for (uint32_t x = 0; x < 8; ++x) {
        ASSERT_EQ(f[y * 8 + x], c.drawn ? grey[x] * 0x010101u : 0x000080u) << c.what << ": " << x << "," << y;
      }
    }
  }
  // OV0 belongs to the first display whatever the mixer holds.
  w(0x1A20, 0);
  w(0x1F00, 0);
  w(0x1044, 0);
  w(0x1A6C, 0);
  video0(300, 40);
  const auto f = frame(8, 2);
  for (uint32_t x = 0; x < 8; ++x) EXPECT_EQ(f[x], grey[x] * 0x010101u) << "OV0 " << x;
}

// The colour converter behind OV0 and OV1 (0x6800.., OV1's 0x50 higher): one without coefficients gives its
// offsets' colour over the whole picture (the picture mute: the muted channel change shows its mute colour, not
// the last picture), clamped to its limits; one never programmed leaves the picture converted from studio-range
// BT.601. Outputs in the converter's order green, blue, red, 10-bit codes, the offset 8 times the code.
TEST_F(Screen, AConverterWithoutCoefficientsShowsItsConstantColourOverThePicture) {
  crtc(300, 8, 40, 2);
  chip::screen::set_background(0x000080);
  for (uint32_t y = 0; y < 2; ++y) set_word(kVideoLuma + 64 * y, 16u | 80u << 8 | 144u << 16 | 208u << 24);
  set_word(kVideoChroma, 0x80808080u);
  set_word(kVideoChroma + 4, 0x80808080u);
  const uint32_t grey[8] = {0, 19, 56, 93, 130, 168, 205, 224};
  constexpr uint32_t kFull = 1023;  // limits 0 .. 1023
  struct Case {
    const char* what;
    uint32_t overlay;
    uint32_t codes[3];  // green, blue, red
    uint32_t high;      // the limits' high code
    uint32_t coefficient;
    bool programmed;
    uint32_t want;  // 0xFFFFFFFF: the converted picture
  };
  // clang-format off
  const Case cases[] = {
      {"OV0 never programmed",          0, {0, 0, 0},        0,     0,     false, 0xFFFFFFFF},
      {"OV0 muted to black",            0, {0, 0, 0},        kFull, 0,     true,  0x000000},
      {"OV0 muted to a colour",         0, {400, 800, 1020}, kFull, 0,     true,  0xFF64C8},
      {"OV0 mute colour clamped",       0, {400, 800, 1020}, 200,   0,     true,  0x323232},
      {"OV1 muted to black",            1, {0, 0, 0},        kFull, 0,     true,  0x000000},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (uint32_t bank = 0; bank < 2; ++bank) {
      for (uint32_t r = 0; r < 0x30; r += 4) w(0x6800 + 0x50 * bank + r, 0);
    }
    const uint32_t bank = 0x6800 + 0x50 * c.overlay;
    if (c.programmed) {
      // w0 .. w5 at +0x0C .. +0x20 (coefficients, offsets bits 16-29 of w1, w3, w5), the limits w9 .. w11 at +0x2C,
      // +0x28, +0x24 (w11 green's, w10 blue's, w9 red's).
      const uint32_t words[6] = {0x0C, 0x10, 0x14, 0x18, 0x1C, 0x20};
      for (uint32_t k = 0; k < 3; ++k) {
        w(bank + words[2 * k], k == 0 ? c.coefficient : 0);
        w(bank + words[2 * k + 1], (c.codes[k] * 8) << 16);
      }
      for (uint32_t reg : {0x24u, 0x28u, 0x2Cu}) w(bank + reg, c.high);
    }
    w(0x1A20, 0);
    w(0x1220, 0);
    if (c.overlay == 0) {
      w(0x1044, 0);
      video0(300, 40);
    } else {
      w(0x1044, 1u << 0);
      video_scaler(0x1A00, 300, 40);
    }
    const auto f = frame(8, 2);
    for (uint32_t y = 0; y < 2; ++y) {
      for (uint32_t x = 0; x < 8; ++x) {
        ASSERT_EQ(f[y * 8 + x], c.want == 0xFFFFFFFF ? grey[x] * 0x010101u : c.want) << x << "," << y;
      }
    }
  }
}

// The overlays are taken at display 0's vertical sync, as the chip takes them: a picture written into the buffer
// shown, or another buffer's address given, within a field shows from the next vertical sync on, and every frame
// composed in between holds the whole picture latched (the raster on the manual clock, 858 x 525 at 27 MHz, its
// vsync at line 500, its vertical blank enabled).
TEST_F(Screen, APictureWrittenOrAnAddressChangedWithinAFieldShowsFromTheNextVsync) {
  constexpr uint32_t kOther = 0x03300000;
  struct Case {
    const char* what;
    bool new_address;
  };
  const Case cases[] = {{"a picture written into the buffer shown", false}, {"another buffer's address", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    chip::destroy();
    pc::clear_listeners();
    pc::use_manual();
    ASSERT_EQ(chip::create(chip::Config()), 0);
    crtc(300, 8, 40, 2);
    chip::screen::set_background(0x000080);
    auto grey_picture = [](uint32_t luma, uint8_t level) {
      for (uint32_t y = 0; y < 2; ++y) set_word(luma + 64 * y, level * 0x01010101u);
    };
    for (uint32_t base : {kVideoChroma, kOther + 0x800}) {
      set_word(base, 0x80808080u);
      set_word(base + 4, 0x80808080u);
    }
    grey_picture(kVideoLuma, 80);
    grey_picture(kOther, 16);
    video0(300, 40);
    w(0x1000, 857u | 524u << 16);
    w(0x1020, 500);
    chip::reg_write(0x1060, 10);
    chip::reg_write(0x1064, 429496729);  // 2/11 of the PLL's 148.5 MHz
    chip::reg_write(0x1068, 6);
    chip::reg_write(0xA28, chip::reg_read(0xA28) | 1u);
    chip::reg_write(0x50, chip::reg_read(0x50) & ~1u);
    chip::reg_write(0x50, (chip::reg_read(0x50) & ~1u) | 1u << 16);
    const double hz = chip::display_raster::dot_hz(0);
    ASSERT_GT(hz, 0);
    const auto field = static_cast<uint64_t>(858.0 * 525 * 1e9 / hz);
    const uint32_t before = 75u * 0x010101u;  // studio luma 80
    const uint32_t after = c.new_address ? 0u : 224u * 0x010101u;
    auto expect_all = [&](uint32_t want, const char* when) {
      const auto f = frame(8, 2);
      for (uint32_t x = 0; x < 16; ++x) ASSERT_EQ(f[x], want) << when << ", pixel " << x;
    };
    expect_all(before, "before the first vsync");  // the raster has no vsync yet: the registers as they are
    pc::advance(field);
    const uint64_t latched = chip::display_raster::vsyncs(0);
    ASSERT_NE(latched, UINT64_MAX);
    expect_all(before, "latched");
    if (c.new_address) {
      w(0x1240, kOther);
      w(0x1244, kOther + 0x800);
    } else {
      grey_picture(kVideoLuma, 208);
    }
    pc::advance(field / 4);
    ASSERT_EQ(chip::display_raster::vsyncs(0), latched) << "still the same field";
    expect_all(before, "within the field");
    expect_all(before, "composed again within the field");
    pc::advance(field);
    ASSERT_EQ(chip::display_raster::vsyncs(0), latched + 1);
    expect_all(after, "after the next vsync");
  }
  chip::destroy();
  pc::clear_listeners();
  pc::use_real();
  ASSERT_EQ(chip::create(chip::Config()), 0);
}

// A converter with coefficients converts the overlay's picture as its registers say (outputs green, blue, red of the
// inputs Y, Cb, Cr plus the input offsets, in 10-bit codes): the studio-range BT.601 table shows what the plain
// conversion shows, and the picture controls' changes to it move the picture: an output offset (brightness), smaller
// luma coefficients (contrast), a lower limit. Grey chroma: every output is the grey of the column's luma.
TEST_F(Screen, AConverterWithCoefficientsConvertsThePictureAsItsRegistersSay) {
  crtc(300, 8, 40, 2);
  for (uint32_t y = 0; y < 2; ++y) set_word(kVideoLuma + 64 * y, 16u | 80u << 8 | 144u << 16 | 208u << 24);
  set_word(kVideoChroma, 0x80808080u);
  set_word(kVideoChroma + 4, 0x80808080u);
  const int grey[8] = {0, 19, 56, 93, 130, 168, 205, 224};
  struct Case {
    const char* what;
    double gain;    // times the studio luma gain
    double offset;  // output offset, 8-bit steps
    uint32_t high;  // the limits' high code
    int want[8];
  };
  // clang-format off
  const Case cases[] = {
      {"studio BT.601",         1.0, 0,   1023, {0, 19, 56, 93, 130, 168, 205, 224}},
      {"brightness up",         1.0, 20,  1023, {20, 39, 76, 113, 150, 188, 225, 244}},
      {"brightness down",       1.0, -20, 1023, {0, 0, 36, 73, 110, 148, 185, 204}},
      {"contrast halved",       0.5, 0,   1023, {0, 10, 28, 47, 65, 84, 103, 112}},
      {"white limited",         1.0, 0,   400,  {0, 19, 56, 93, 100, 100, 100, 100}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Rows green, blue, red of (Y, Cb, Cr); input offsets -16 and -128 (times 4: 10-bit codes).
    const double m[3][3] = {
        {1.164383 * c.gain, -0.391762, -0.812968}, {1.164383 * c.gain, 2.017232, 0}, {1.164383 * c.gain, 0, 1.596027}};
    auto coef = [](double v) { return static_cast<uint32_t>(static_cast<int32_t>(std::lround(v * 512))) & 0xFFFu; };
    const uint32_t offset = static_cast<uint32_t>(static_cast<int32_t>(std::lround(c.offset * 4 * 8))) & 0x3FFFu;
    const uint32_t words[6] = {0x0C, 0x10, 0x14, 0x18, 0x1C, 0x20};
    for (uint32_t k = 0; k < 3; ++k) {
      w(0x6800 + words[2 * k], coef(m[k][0]) | coef(m[k][1]) << 16);
      w(0x6800 + words[2 * k + 1], coef(m[k][2]) | offset << 16);
    }
    w(0x6800, static_cast<uint32_t>(-64) & 0x7FFu);
    w(0x6804, static_cast<uint32_t>(-512) & 0x7FFu);
    w(0x6808, static_cast<uint32_t>(-512) & 0x7FFu);
    for (uint32_t reg : {0x24u, 0x28u, 0x2Cu}) w(0x6800 + reg, c.high);
    video0(300, 40);
    const auto f = frame(8, 2);
    for (uint32_t x = 0; x < 8; ++x) {
      for (uint32_t shift : {0u, 8u, 16u}) {
        const int got = static_cast<int>((f[x] >> shift) & 0xFF);
        EXPECT_NEAR(got, c.want[x], 1) << "column " << x << " (grey " << grey[x] << "), shift " << shift;
      }
    }
  }
}
