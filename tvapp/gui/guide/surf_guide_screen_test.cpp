// The surf guide on the composition manager (guide_screen_testing.h: the
// widgets' screen board, the channel map in memory, the guide's middleware
// answers): on the set's screenshot (PNG) each cell of the programme row is
// as wide as its programme (the focused cell's frame drawn as its bitmap
// draws it, the others in the cell frame's colour), a cell starting too far right is not
// drawn, and the start times stand above their cells, read back by
// tesseract; the time and date banner's line beside it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tvapp/TMW/QE/api/tmw_api_epg.h"
#include "tvapp/gui/channels/time_date_banner.h"
#include "tvapp/gui/data/gui_data_testing.h"
#include "tvapp/gui/guide/guide_screen_testing.h"
#include "tvapp/gui/guide/surf_guide.h"
#include "widget_skin.h"

namespace {

constexpr KitRect kGuideAt{117, 426, 854, 540};  // where the main screen puts the guide

bool bright(uint32_t c) { return ((c >> 16) & 0xFF) > 180 && ((c >> 8) & 0xFF) > 180 && (c & 0xFF) > 180; }

struct Layout {
  std::vector<int32_t> minutes;
  int32_t focused, others;          // the widths of the focused cell and of the other cells drawn
  std::vector<std::string> labels;  // the start times above the cells drawn
};

class SurfGuideOnScreen : public guidetest::GuideScreen {};

TEST_F(SurfGuideOnScreen, TheRowsCellsAreAsWideAsTheirProgrammesWithTheirStartsAboveThem) {
  guidatatest::g_mw = {};
  guidatatest::set_map({{10, 1, "KULX", 1, 0, 0, 0, 1}});
  guidatatest::g_mw.current[0][0] = 10;
  guidatatest::g_mw.current[0][1] = 1;
  const Layout layouts[] = {
      {{45, 30, 30}, 273, 182, {"8:30", "9:15"}},  // 45 min: 273; the third would start at x 465: not drawn
      {{90, 30, 30}, 546, 0, {"8:30"}},            // 90 min: the whole row
      {{15, 15, 30}, 91, 91 + 182, {"8:30", "8:45", "9:00"}},
      {{45, 60}, 273, 273, {"8:30", "9:15"}},  // two entries: 273 each
  };
  auto* form = make<KeyRouters::KeyRoutingForm>(KeyRouters::KeyRoutingFormClass, root_);
  kit_view_set_bounds(form, {0, 0, 960, 540});
  auto* time = static_cast<Guide::TimeDateBanner*>(kit_new(&Guide::TimeDateBannerClass, form));
  ASSERT_NE(time, nullptr);
  kit_set_bounds(time, {650, 30, 840, 70});
  int n = 0;
  for (const Layout& l : layouts) {
    const std::string name = "layout " + std::to_string(n);
    guidetest::back_to_back(l.minutes, "Show ");
    auto* g = static_cast<Guide::SurfGuideMain*>(kit_new(&Guide::SurfGuideMainClass, form));
    ASSERT_NE(g, nullptr);
    kit_set_bounds(g, kGuideAt);
    g->TimeBanner = time;
    g->Refresh();
    kit_focus(g);
    // Every event as the row's entries, the row shown from entry 0.
    ASSERT_TRUE(guidetest::hold_events(g->Source, 10, 1, 3));
    kit_view_show(g->Row, 1);
    kit_view_show(g->ChannelButton, 0);
    kit_focus(g->Row);
    g->Row->Reload();
    g->PlaceTimeLabels();

    const std::string png = "surf" + std::to_string(n) + ".png";
    const std::vector<uint32_t> shot = shoot(png);
    // The cells' top edge, one pixel inside: the focused cell's frame (its
    // bitmap's own pixels where the look lays it), then the others'.
    const int32_t x0 = kGuideAt.x1 + Guide::kSurfRow.x1, y = kGuideAt.y1 + Guide::kSurfRow.y1 + 11;
    const Views::Frame* focus = g->Row->Cells[0]->look->Frame;
    ASSERT_EQ(focus->Bitmap, &kSkinRowFocusFrame) << name << ": the focused cell";
    const KitRect ff = kit_view_screen(focus);
    EXPECT_EQ(ff.x1, x0 + 10) << name << ": the first cell at the row's left plus 10";
    EXPECT_EQ(ff.x2 - ff.x1, l.focused) << name;
    int32_t drawn = 0, shown = 0, others = 0;
    // The other cells' frame as the skin draws its top band, one pixel inside.
    const uint32_t cell_frame = guitest::opaque(guitest::stored_pixel(kSkinCellFrame, kSkinCellFrame.width / 2, 1));
    ASSERT_NE(cell_frame, 0u);
    for (int32_t x = x0; x < x0 + kit_view_width(g->Row); ++x) {
      const uint32_t c = at(shot, x, y);
      if (const uint32_t want = widgettest::frame_at(focus, x, y)) {
        ++drawn;
        shown += widgettest::near(c, want) ? 1 : 0;
      }
      if (widgettest::near(c, cell_frame)) ++others;
    }
    EXPECT_GT(drawn, l.focused - 8) << name << ": the focused frame's edge is opaque along the cell";
    EXPECT_EQ(shown, drawn) << name << ": the focused cell's frame on the screen";
    EXPECT_EQ(others, l.others) << name;
    // Each start time in light text above its cell, as tesseract reads it.
    for (size_t i = 0; i < 3; ++i) {
      Views::Text* t = g->TimeLabels[i];
      const KitRect r = kit_rect_move(t->bounds, kGuideAt.x1, kGuideAt.y1);
      int lit = 0;
      for (int32_t yy = r.y1; yy < r.y2; ++yy)
        for (int32_t xx = r.x1; xx < r.x1 + 60; ++xx) lit += bright(at(shot, xx, yy)) ? 1 : 0;
      if (i >= l.labels.size()) {
        EXPECT_EQ(lit, 0) << name << ": no start time " << i;
        continue;
      }
      EXPECT_GT(lit, 15) << name << ": start time " << i;
      if (i > 0) {
        EXPECT_EQ(r.x1, x0 + g->Row->Cells[i]->bounds.x1) << name << ": above its cell";
      }
      const std::string read = read_line(png, {r.x1, r.y1, r.x1 + 60, r.y2});
      EXPECT_NE(read.find(l.labels[i]), std::string::npos) << name << " label " << i << " read as " << read;
    }
    if (n == 0) {
      const std::string line = read_line(png, kit_rect_move(Guide::kTimeBannerText, 650, 30));
      EXPECT_NE(line.find("Dec 19"), std::string::npos) << line;
      EXPECT_NE(line.find("8:30 PM"), std::string::npos) << line;
      // The channel number's blue on its light ground at least 4.5:1, the name's and the time's light grey on the
      // panel too; tesseract reads the number, dark on light.
      const KitRect number = kit_rect_move(Guide::kSurfNumber, kGuideAt.x1, kGuideAt.y1);
      uint32_t ground = 0, ink = 0;
      EXPECT_GE(widgettest::text_contrast(shot, number, &ground, &ink), 4.5) << std::hex << ink << " on " << ground;
      EXPECT_GT(widgettest::luminance(ground), widgettest::luminance(ink)) << "a light ground under the number";
      const KitRect channel_name = kit_rect_move(Guide::kSurfName, kGuideAt.x1, kGuideAt.y1);
      EXPECT_GE(widgettest::text_contrast(shot, channel_name, &ground, &ink), 4.5)
          << std::hex << ink << " on " << ground;
      const KitRect digits{number.x1 + 2, number.y1 + 3, number.x2 - 2, number.y2 - 2};  // the crop inside the ground
      const std::string read = read_line(png, digits, false);
      EXPECT_NE(read.find("10.1"), std::string::npos) << read;
    }
    DataSource_Release(g->Source);
    kit_group_remove(g);
    ++n;
  }
}

}  // namespace
