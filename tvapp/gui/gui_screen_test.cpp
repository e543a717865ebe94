// A test screen drawn through the port alone into a 960 x 540 canvas, the
// canvas registered with the composition manager as the GUI registers its
// root canvas, and the set's screenshot of the panel: fills, a copied
// resource bitmap and DejaVu text are where the calls put them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui_test_resources.h"
#include "platform/steps/step_journal.h"
#include "platform/testing/standin.h"
#include "tvapp/BCM/bcm.h"
#include "tvapp/BCM/base/bcm_records.h"
#include "tvapp/gui/graphics_engine.h"
#include "tvapp/gui/gui_testing.h"

// The output configuration as board control answers it: 16:9.
VYR_STANDIN(int32_t, BCM_GetOutputConfig, (uint32_t destinations, BcmOutputConfig* config)) {
  if (config != nullptr) config->AspectRatio = 3;
  return steps::step("BCM_GetOutputConfig", destinations);
}

namespace {

using guitest::PortBoard;
using guitest::text;

using guitest::PortScreen;

constexpr uint32_t kBackground = 0xFF102040, kRed = 0xFFE02020, kWhite = 0xFFFFFFFF, kYellow = 0xFFF0E000;

TEST_F(PortScreen, FillsABitmapAndTextDrawnThroughThePortAreOnThePanel) {
  ASSERT_NO_FATAL_FAILURE(start_composition());

  // The test screen: a background, an opaque and a half-transparent fill,
  // the test picture copied blended, tiled frames, a line and DejaVu text.
  GenBitmapRecord* root = keep(GenBitmap_CreateShared(960, 540, 0));  // the composition manager reads it
  ASSERT_NE(root, nullptr);
  GenBitmapRecord* picture = keep(GenBitmap_CreateFromResource(&kTestPicture));
  GenBitmapRecord* frames = keep(GenBitmap_CreateFromResource(&kTestFrames));
  GenFontRecord* book = open(kBookFont);
  const int32_t clip[4] = {0, 0, 960, 540};
  GraphicsEngine_FillRect(root, clip, kBackground, 0, 0, 960, 540, 1);
  GraphicsEngine_FillRect(root, clip, kRed, 40, 40, 240, 140, 1);
  GraphicsEngine_FillRect(root, clip, 0x80FFFFFF, 300, 40, 420, 100, 1);
  GraphicsEngine_CopyBitmap(root, clip, picture, 500, 100, 0, 0, 20, 12, 1, 255);
  GraphicsEngine_TileFrame(root, clip, frames, 1, 600, 100, 0, 0, 50, 18, 10, 6, 1, 255);
  GraphicsEngine_DrawLine(root, clip, kYellow, 40, 200, 600, 200, 1);
  const std::vector<uint16_t> words = text("Channel 12-1");
  const int32_t advance = GraphicsEngine_TextAdvance(book, words.data(), 0, 0);
  GraphicsEngine_DrawText(root, clip, 300, 420, book, words.data(), 0, 0, kWhite, 1);

  // Registered as the GUI registers its root canvas: copy mode 1, the whole
  // canvas dirty.
  dirty_ = {960, 540, 0, 0, nullptr};
  gui_.width = 960;
  gui_.height = 540;
  gui_.surface = root->surface;
  gui_.dirtyRects = &dirty_;
  gui_.visible = 1;
  gui_.dirty = 1;
  gui_.copyMode = 1;
  ASSERT_EQ(PMCM_SetRendSurface(handle_, &gui_, 0), 0);
  compose();
  compose();
  // The first frames clear the ticker's band (rows 49 to 60) after the
  // surfaces: the GUI's next redraw of the whole canvas covers it again.
  dirty_ = {960, 540, 0, 0, nullptr};
  gui_.dirty = 1;
  compose();
  compose();

  // The canvas holds what the calls drew.
  EXPECT_EQ(at(root, 40, 40), kRed);
  EXPECT_EQ(at(root, 239, 139), kRed);
  EXPECT_EQ(at(root, 240, 139), kBackground);
  EXPECT_EQ(at(root, 500, 100), 0xFFFF0000u) << "the picture's red rows";
  EXPECT_EQ(at(root, 600 + 10, 100), at(root, 600, 100)) << "tiles repeat";
  EXPECT_EQ(at(root, 600, 100 + 6), at(root, 600, 100));
  EXPECT_EQ(at(root, 320, 200), kYellow);
  // The screen shows the canvas, every pixel doubled on the 1920 x 1080 panel.
  std::vector<uint32_t> expect = all(root);
  expect[0] = 0;  // the composition's frame counter, transparent
  EXPECT_EQ(graphicstest::screen_differs(file("port.png"), expect.data(), 960, 540, 960), "");
  uint32_t w = 0, h = 0;
  const std::vector<uint32_t> shot = graphicstest::read_picture(file("port.png"), &w, &h);
  ASSERT_EQ(w, 1920u);
  ASSERT_EQ(h, 1080u);
  auto screen = [&](int32_t x, int32_t y) { return shot[static_cast<size_t>(2 * y) * w + 2 * x]; };
  EXPECT_EQ(screen(40, 40), kRed & 0xFFFFFF);
  EXPECT_EQ(screen(239, 139), kRed & 0xFFFFFF);
  EXPECT_EQ(screen(241, 139), kBackground & 0xFFFFFF);
  EXPECT_EQ(screen(500, 100), 0xFF0000u);
  EXPECT_EQ(screen(519, 102), 0xFF0000u);
  EXPECT_EQ(screen(520, 102), kBackground & 0xFFFFFF);
  // The text's ink lies right of its pen and within its advance, above the
  // baseline by at most the font's ascent and below it by the descent.
  int32_t x0 = 960, x1 = -1, y0 = 540, y1 = -1, white = 0;
  for (int32_t y = 380; y < 460; ++y) {
    for (int32_t x = 280; x < 560; ++x) {
      const uint32_t p = screen(x, y);
      if (p == (kBackground & 0xFFFFFF)) continue;
      white += p == 0xFFFFFF;
      x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
  }
  ASSERT_GE(x1, 0) << "no text on the screen";
  EXPECT_GT(white, 100);
  EXPECT_GE(x0, 300);
  EXPECT_LT(x1, 300 + advance);
  EXPECT_GT(x1 - x0, advance - 8);
  EXPECT_GE(y0, 420 - book->ascent);
  EXPECT_LT(y1, 420 + book->descent);
  EXPECT_LT(y0, 420 - book->ascent / 2) << "capitals reach well above the baseline";
}

}  // namespace
