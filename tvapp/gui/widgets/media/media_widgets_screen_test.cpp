// The colour pad over a file list on the composition manager: the list's
// rows with a music entry's title, artist and album, the modal pad above
// them, redrawn into the root canvas and shown; every swatch's pixels on
// the set's screenshot equal its listed colour, and tesseract (tesseract-ocr)
// reads a title from the list beside the pad.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tvapp/gui/widgets/media/color_pad.h"
#include "tvapp/gui/widgets/media/skin_file_browser_testing.h"
#include "tvapp/gui/widgets/base/widgets_testing.h"

namespace {

constexpr uint32_t kRgb = 0xFFFFFF;

std::string run(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buffer[256];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, p)) out.append(buffer, n);
    pclose(p);
  }
  return out;
}

class MediaWidgetsOnScreen : public widgettest::WidgetScreen {};

TEST_F(MediaWidgetsOnScreen, ThePadOverAFileListShowsEverySwatchAndATitleReads) {
  root_->background = 0xFF000000;
  auto* form = make<KeyRouters::KeyRoutingForm>(KeyRouters::KeyRoutingFormClass, root_);
  kit_view_set_bounds(form, {0, 0, 960, 540});
  std::vector<Structures::FileData*> records = {filetest::file_record("Winter Rain\nAnna Vale\nQuiet Roads"),
                                                filetest::file_record("Harbour Lights\nThe Keel\nSaltwater"),
                                                filetest::file_record("Songs", 1, 0)};
  filetest::RecordList* list = filetest::record_list(form, &records, {20, 40, 500, 420}, 12, 3);
  ASSERT_EQ(kit_list_rows(list), 12);
  auto* pad = make<ColorPad::ColorPad>(ColorPad::ColorPadClass, root_);
  kit_view_move_to(pad, 560, 100);
  ASSERT_EQ(kit_modal_begin(pad), 0);
  ASSERT_EQ(kit_tree_check(), "");

  const std::vector<uint32_t> shot = shoot("pad.png");
  ASSERT_EQ(shot.size(), 1920u * 1080u);
  auto screen = [&](int32_t x, int32_t y) { return at(shot, x, y); };

  for (int32_t r = 0; r < ColorPad::kRows; ++r) {
    for (int32_t c = 0; c < ColorPad::kColumns; ++c) {
      const KitRect s = kit_view_screen(pad->Cell(r, c)->look->Swatch);
      const uint32_t listed = ColorPad::kColors[static_cast<size_t>(r * 7 + c)] & kRgb;
      for (const auto& [x, y] :
           {std::pair{s.x1, s.y1}, std::pair{s.x2 - 1, s.y2 - 1}, std::pair{(s.x1 + s.x2) / 2, (s.y1 + s.y2) / 2}}) {
        EXPECT_EQ(screen(x, y), listed) << std::hex << "swatch " << r << "," << c << " at " << x << "," << y;
      }
    }
  }

  // The first row's title column, cut out of the screenshot, read as one line.
  const KitRect title = kit_view_screen(filetest::record_list_row(list, 0)->look->Columns[0]);
  char crop[64];
  std::snprintf(crop, sizeof crop, "%dx%d+%d+%d", static_cast<int>(2 * (title.x2 - title.x1) + 16),
                static_cast<int>(2 * (title.y2 - title.y1) + 8), static_cast<int>(2 * title.x1 - 8),
                static_cast<int>(2 * title.y1 - 4));
  ASSERT_TRUE(graphicstest::run(graphicstest::convert() + " " + file("pad.png") + " -crop " + crop +
                                " -colorspace Gray -negate " + file("title.png")));
  const std::string text = run("tesseract " + file("title.png") + " - --psm 7 2>/dev/null");
  EXPECT_NE(text.find("Winter Rain"), std::string::npos) << text;
}

}  // namespace
