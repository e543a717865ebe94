// The kit root on the screen: a root holding a red rectangle, a line, a
// resource image and the DejaVu text "Menu", redrawn through the port into
// its canvas, the canvas registered with the composition manager as the
// GUI thread registers it and the changed rectangle handed over as its one
// dirty rectangle; the set's screenshot shows each view where its bounds
// put it. Switching the language re-reads the text and redraws only it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit_test_resources.h"
#include "platform/steps/step_journal.h"
#include "platform/testing/standin.h"
#include "tvapp/BCM/bcm.h"
#include "tvapp/BCM/base/bcm_records.h"
#include "tvapp/graphics/pmcm.h"
#include "tvapp/gui/graphics_engine.h"
#include "tvapp/gui/kit/kit_gfx.h"
#include "tvapp/gui/kit/kit_testing.h"
#include "tvapp/gui/kit/kit_views.h"

// The output configuration as board control answers it: 16:9.
VYR_STANDIN(int32_t, BCM_GetOutputConfig, (uint32_t destinations, BcmOutputConfig* config)) {
  if (config != nullptr) config->AspectRatio = 3;
  return steps::step("BCM_GetOutputConfig", destinations);
}

namespace {

constexpr uint32_t kBackground = 0xFF102040, kRed = 0xFFE02020, kYellow = 0xFFF0E000, kWhite = 0xFFFFFFFF;

using KitScreen = kittest::KitShown;

TEST_F(KitScreen, TheRootsViewsAreOnThePanelWhereTheirBoundsPutThem) {
  root_->background = kBackground;
  kit_rectangle(root_, {40, 40, 240, 140}, kRed);
  kit_line(root_, {40, 200, 601, 201}, kYellow);
  Views::Image* image = kit_image(root_, {500, 100, 520, 112}, &kTestPicture);
  ASSERT_NE(image->Bitmap, nullptr);
  const kittest::StoredTexts texts({u"Menu", u"Men\u00FA", u"Menu"});
  const KitLangText menu{{{&texts.table, 0}, {&texts.table, 1}, {&texts.table, 2}}};
  Views::Text* label = kit_text_view(root_, {300, 380, 600, 440}, &kBookFont, nullptr);
  kit_text_set_lang(label, &menu);
  GenFontRecord* book = kit_font(&kBookFont);
  ASSERT_NE(book, nullptr);

  const KitRect first = flush();
  EXPECT_EQ(kittest::corners(first), (kittest::Corners{0, 0, 960, 540}));
  // The first frames clear the ticker's band after the surfaces: the next
  // redraw of the whole canvas covers it again.
  kit_view_invalidate(root_);
  flush();

  uint32_t w = 0, h = 0;
  EXPECT_EQ(graphicstest::screenshot(file("kit.png")), 0);
  const std::vector<uint32_t> shot = graphicstest::read_picture(file("kit.png"), &w, &h);
  ASSERT_EQ(w, 1920u);
  ASSERT_EQ(h, 1080u);
  auto screen = [&](int32_t x, int32_t y) { return shot[static_cast<size_t>(2 * y) * w + 2 * x]; };
  const uint32_t back = kBackground & 0xFFFFFF;
  EXPECT_EQ(screen(40, 40), kRed & 0xFFFFFF);
  EXPECT_EQ(screen(239, 139), kRed & 0xFFFFFF);
  EXPECT_EQ(screen(240, 139), back);
  EXPECT_EQ(screen(239, 140), back);
  EXPECT_EQ(screen(39, 40), back);
  EXPECT_EQ(screen(40, 200), kYellow & 0xFFFFFF);
  EXPECT_EQ(screen(600, 200), kYellow & 0xFFFFFF);
  EXPECT_EQ(screen(320, 201), back);
  EXPECT_EQ(screen(500, 100), 0xFF0000u) << "the picture's red rows";
  EXPECT_EQ(screen(519, 102), 0xFF0000u);
  EXPECT_EQ(screen(520, 102), back);
  // The text's ink lies inside the label, its baseline the font's ascent below the top.
  auto ink = [&] {
    std::vector<int32_t> box{960, 540, -1, -1};
    int32_t white = 0;
    for (int32_t y = 360; y < 460; ++y) {
      for (int32_t x = 280; x < 620; ++x) {
        const uint32_t p = screen(x, y);
        if (p == back) continue;
        white += p == (kWhite & 0xFFFFFF);
        box[0] = std::min(box[0], x), box[1] = std::min(box[1], y), box[2] = std::max(box[2], x),
        box[3] = std::max(box[3], y);
      }
    }
    box.push_back(white);
    return box;
  };
  const std::vector<uint16_t> word = guitest::text("Menu");
  const int32_t advance = GraphicsEngine_TextAdvance(book, word.data(), 0, 0);
  const std::vector<int32_t> box = ink();
  ASSERT_GE(box[2], 0) << "no text on the screen";
  EXPECT_GT(box[4], 50);
  EXPECT_GE(box[0], 300);
  EXPECT_LT(box[2], 300 + advance);
  EXPECT_GE(box[1], 380);
  EXPECT_LE(box[3], 380 + book->ascent) << "no descenders in \"Menu\"";
  EXPECT_LT(box[1], 380 + book->ascent / 2) << "the capital reaches well above the baseline";
  EXPECT_NE(kit_dump().find("Views::Text (300, 380, 600, 440) \"Menu\""), std::string::npos) << kit_dump();
  // Everything else of the screen is the canvas doubled.
  std::vector<uint32_t> expect = PortBoard::all(root_->canvas);
  expect[0] = 0;  // the composition's frame counter, transparent
  EXPECT_EQ(graphicstest::screen_differs(file("kit-full.png"), expect.data(), 960, 540, 960), "");

  // The second language: only the label is read again and redrawn.
  ASSERT_EQ(kit_set_language(1), 0);
  const KitRect changed = flush();
  EXPECT_EQ(kittest::corners(changed), (kittest::Corners{300, 380, 600, 440}));
  EXPECT_NE(kit_dump().find("Views::Text (300, 380, 600, 440) \"Men\\u00FA\""), std::string::npos) << kit_dump();
  EXPECT_EQ(graphicstest::screenshot(file("kit2.png")), 0);
  const std::vector<uint32_t> shot2 = graphicstest::read_picture(file("kit2.png"), &w, &h);
  ASSERT_EQ(shot2.size(), shot.size());
  uint32_t differ = 0, outside = 0;
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      if (shot[y * w + x] == shot2[y * w + x]) continue;
      ++differ;
      if (x < 600 || x >= 1200 || y < 760 || y >= 880) ++outside;
    }
  }
  EXPECT_GT(differ, 0u) << "the accent";
  EXPECT_EQ(outside, 0u);
}

}  // namespace
