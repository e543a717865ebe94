// Test support of the GUI port: the 2D layer's board (graphics_testing.h)
// with the port context made as the GUI thread makes it, the font port
// started with the GUI's limit and the board's GUI faces registered, with
// the board's DejaVu book and bold copies that the tests' own font
// descriptions name (testdata/gui);
// the bitmaps and fonts a test makes go at the end. Pixels are read by the
// processor once the engine has finished; strings are 16-bit texts.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/fonts/shipped_fonts.h"
#include "platform/fs/workdir.h"
#include "tvapp/chiplib/display/base/hwl_disp.h"
#include "tvapp/graphics/bcl_2dm_context.h"
#include "tvapp/graphics/graphics_testing.h"
#include "tvapp/graphics/pmcm.h"
#include "tvapp/graphics/pmcm_internal.h"
#include "tvapp/gui/gen_port.h"
#include "tvapp/gui/kit_resource.h"
#include "tvapp/gui/nine_part_testing.h"

namespace guitest {

// The stored pixel (x, y) of a bitmap, 0xAARRGGBB; 0 outside it.
inline uint32_t stored_pixel(const GenBitmapResource& bitmap, int32_t x, int32_t y) {
  if (x < 0 || y < 0 || x >= bitmap.width || y >= bitmap.height) return 0;
  std::vector<uint8_t> pixels(KitResource_UnpackedSize(bitmap.data));
  if (pixels.size() < 4u * static_cast<size_t>(bitmap.width) * static_cast<size_t>(bitmap.height) ||
      KitResource_Unpack(bitmap.data, pixels.data(), static_cast<uint32_t>(pixels.size())) != 0)
    return 0;
  const uint8_t* p = pixels.data() + 4 * (static_cast<size_t>(y) * static_cast<size_t>(bitmap.width) + x);
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// What a nine-part frame of a stored bitmap laid over the canvas rectangle
// (x1, y1)-(x2, y2) shows at canvas point (x, y), 0xAARRGGBB as stored: the
// skin's own pixel at that place, whatever the skin draws; 0 outside.
inline uint32_t frame_pixel(const GenBitmapResource& bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x,
                            int32_t y) {
  if (x < x1 || x >= x2 || y < y1 || y >= y2) return 0;
  const int32_t bw = bitmap.frameWidth > 0 ? bitmap.frameWidth : bitmap.width;
  const int32_t bh = bitmap.frameHeight > 0 ? bitmap.frameHeight : bitmap.height;
  return stored_pixel(bitmap, frame_source(bw, x2 - x1, x - x1), frame_source(bh, y2 - y1, y - y1));
}

// The pixel (x, y) of frame `n` of a strip of equal frames (numbered in
// reading order), 0xAARRGGBB; 0 outside the frame.
inline uint32_t strip_pixel(const GenBitmapResource& bitmap, int32_t n, int32_t x, int32_t y) {
  const int32_t fw = bitmap.frameWidth > 0 ? bitmap.frameWidth : bitmap.width;
  const int32_t fh = bitmap.frameHeight > 0 ? bitmap.frameHeight : bitmap.height;
  const int32_t columns = bitmap.width / fw;
  if (x < 0 || y < 0 || x >= fw || y >= fh || columns <= 0) return 0;
  return stored_pixel(bitmap, (n % columns) * fw + x, (n / columns) * fh + y);
}

// The colour (0xRRGGBB) a screenshot shows for a stored pixel: its own when
// it is opaque (0 when it is not: a probe is meant for an opaque one).
inline uint32_t opaque(uint32_t argb) { return (argb >> 24) == 0xFF ? argb & 0xFFFFFF : 0; }

// A zero-terminated 16-bit text of an ASCII or Latin-1 string.
inline std::vector<uint16_t> text(const std::string& s) {
  std::vector<uint16_t> t;
  for (const char c : s) t.push_back(static_cast<uint8_t>(c));
  t.push_back(0);
  return t;
}

// Standard output of `f` (the port reports there).
template <typename F>
std::string printed(F f) {
  std::fflush(stdout);
  testing::internal::CaptureStdout();
  f();
  std::fflush(stdout);
  return testing::internal::GetCapturedStdout();
}

class PortBoard : public graphicstest::GraphicsBoard {
 protected:
  void SetUp() override {
    GraphicsBoard::SetUp();
    library();
    ASSERT_EQ(bclCreateContext(&gen_port_context, BCL_RENDERER_VYR_2DM), 0) << console_.text();
    ASSERT_EQ(GenFont_InitPort(20000), 0);
    for (const fonts::ShippedFont& f : fonts::kShippedFonts) ASSERT_EQ(GenFont_RegisterFile(f.target), 0) << f.target;
    for (const char* dejavu : kTestFaces) ASSERT_EQ(GenFont_RegisterFile(dejavu), 0) << dejavu;
  }
  // The board's copies of DejaVu Sans and DejaVu Sans Bold (fonts::kCaptionFonts).
  static constexpr const char* kTestFaces[] = {"/KOVA/fonts/cctv_ssp.ttf", "/KOVA/fonts/ashlsalt.ttf"};
  void TearDown() override {
    for (GenFontRecord* f : fonts_) GenFont_Close(f);
    fonts_.clear();
    // A test that ended the port context (the display's) leaves its bitmaps to a new one.
    if (!gen_port_context && bclGetGlobal()) bclCreateContext(&gen_port_context, BCL_RENDERER_VYR_2DM);
    for (GenBitmapRecord* b : bitmaps_) GenBitmap_Destroy(b);
    bitmaps_.clear();
    GenFont_DonePort();
    if (gen_port_context) bclDestroyContext(gen_port_context);
    gen_port_context = nullptr;
    GraphicsBoard::TearDown();
  }
  // A canvas bitmap the fixture destroys, every pixel `fill` when given.
  GenBitmapRecord* canvas(int32_t width, int32_t height, uint32_t fill = 0) {
    GenBitmapRecord* b = GenBitmap_Create(width, height, 0);
    EXPECT_NE(b, nullptr) << console_.text();
    if (!b) return nullptr;
    bitmaps_.push_back(b);
    if (fill) {
      uint32_t* p = pixels(b);
      for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) p[y * (width + b->rowGap) + x] = fill;
      }
    }
    return b;
  }
  GenBitmapRecord* keep(GenBitmapRecord* b) {
    if (b) bitmaps_.push_back(b);
    return b;
  }
  // A font the fixture closes.
  GenFontRecord* open(const GenFontResource& resource) {
    GenFontRecord* f = GenFont_Open(&resource);
    EXPECT_NE(f, nullptr);
    if (f) fonts_.push_back(f);
    return f;
  }
  // The processor's view of a bitmap's pixels, the engine finished.
  static uint32_t* pixels(const GenBitmapRecord* b) {
    gen_port_wait_surface(b->surface);
    uint32_t address = 0;
    EXPECT_EQ(bclGetSurfaceAttribute(b->surface, kBclCpuAddress, &address), 0);
    return reinterpret_cast<uint32_t*>(static_cast<uintptr_t>(address));
  }
  static uint32_t at(const GenBitmapRecord* b, int32_t x, int32_t y) {
    return pixels(b)[y * (b->width + b->rowGap) + x];
  }
  // All pixels, row after row without gaps.
  static std::vector<uint32_t> all(const GenBitmapRecord* b) {
    std::vector<uint32_t> v;
    const uint32_t* p = pixels(b);
    for (int32_t y = 0; y < b->height; ++y)
      v.insert(v.end(), p + y * (b->width + b->rowGap), p + y * (b->width + b->rowGap) + b->width);
    return v;
  }
  // The bounding box of the pixels that differ from `back` ({x0, y0, x1, y1}
  // inclusive; x1 < 0 when none).
  static std::vector<int32_t> ink(const GenBitmapRecord* b, uint32_t back) {
    std::vector<int32_t> box{1 << 30, 1 << 30, -1, -1};
    const uint32_t* p = pixels(b);
    for (int32_t y = 0; y < b->height; ++y) {
      for (int32_t x = 0; x < b->width; ++x) {
        if (p[y * (b->width + b->rowGap) + x] == back) continue;
        box[0] = std::min(box[0], x), box[1] = std::min(box[1], y);
        box[2] = std::max(box[2], x), box[3] = std::max(box[3], y);
      }
    }
    return box;
  }

  std::vector<GenFontRecord*> fonts_;
  std::vector<GenBitmapRecord*> bitmaps_;
};

// The port's board with display 1 in the full-HD mode 51 and the working
// folder /KOVA, for tests that show a canvas through the composition
// manager as the GUI shows its root canvas. A binary using it stands in
// for board control's output configuration (BCM_GetOutputConfig).
class PortScreen : public PortBoard {
 protected:
  static constexpr uint32_t kFullHdMode = 51;
  static constexpr HWL_RECT kMain{0, 0, 1080, 1920};
  static constexpr HWL_RECT kPip{540, 1440, 270, 480};

  void SetUp() override {
    PortBoard::SetUp();
    if (HasFatalFailure()) return;
    display_ = open_display(1);
    forget_timestamp_timer();
    ASSERT_EQ(HwlDisp_SetMode(display_, kFullHdMode), 0) << console_.text();
    ASSERT_EQ(bfs::chdir("/KOVA"), 0);
  }
  void TearDown() override {
    stop_composition();
    bfs::chdir("/");
    PortBoard::TearDown();
  }
  // The composition manager ended (before the canvases it shows go).
  void stop_composition() {
    while (pmcm_global().userCount != 0) {
      EXPECT_TRUE(ovltest::with_vblanks([&] { PMCM_Terminate(handle_); })) << "stuck";
    }
    for (uint32_t slot = 0; slot < kPmcmSlots; ++slot) pmcm_statics().slotKeys[slot] = kPmcmSlotKeyBase + slot;
  }
  // The composition manager started on the main and PIP windows.
  void start_composition() {
    int32_t r = -1;
    ASSERT_TRUE(ovltest::with_vblanks([&] { r = PMCM_Initialize(0, &handle_, kMain, kPip); })) << "stuck";
    ASSERT_EQ(r, 0) << console_.text();
  }
  // One frame composed, and the engine done with it.
  void compose() {
    ASSERT_TRUE(ovltest::with_vblanks([&] { PMCM_ComposeNow(0); })) << "stuck";
    int finished = -1;
    ASSERT_TRUE(ovltest::with_vblanks([&] {
      PMCM_LockCompEnv(handle_, 1);
      finished = bcl2dmFinish(bcl2dmContextOf(pmcm_global().context)->engine);
      PMCM_LockCompEnv(handle_, 0);
    }));
    EXPECT_EQ(finished, 0);
  }
  HWL_HANDLE display_ = nullptr;
  uint32_t handle_ = 0;
  PmcmSurface gui_{};
  PmcmDirtyRect dirty_{};
};

}  // namespace guitest
