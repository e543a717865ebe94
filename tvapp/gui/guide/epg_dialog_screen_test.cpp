// The programme guide on the composition manager (the widgets' screen board,
// ../widgets/base/widgets_testing.h; the channel map in memory and the guide's
// middleware answers, guide_testing.h): on the set's screenshot (PNG) the
// twelve rows of the list carry the stored events' titles (read back by
// tesseract), each row's text inside its rectangle, the picture window's
// white frame round a rectangle the GUI leaves clear for the video, and the
// guide's background everywhere else.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tvapp/gui/data/gui_data_testing.h"
#include "tvapp/gui/guide/epg_dialog.h"
#include "tvapp/gui/guide/guide_screen_testing.h"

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

using GuideOnScreen = guidetest::GuideScreen;

const char* const kTitles[] = {"Evening News", "Weather",   "Quiz Night",  "Cooking",    "Football", "Documentary",
                               "Movie Time",   "Late Show", "Comedy Hour", "Music Live", "Travel",   "Science"};

TEST_F(GuideOnScreen, TwelveRowsOfTheStoredEventsAndThePictureWindowOnTheScreenshot) {
  guidatatest::g_mw = {};
  guidatatest::set_map({{10, 1, "KULX", 1, 0, 0, 0, 1}});
  guidatatest::g_mw.current[0][0] = 10;
  guidatatest::g_mw.current[0][1] = 1;
  guidetest::g_db.now = guidetest::at(19, 0);
  for (int i = 0; i < 14; ++i)
    guidetest::g_db.events.push_back(
        {19 + (20 * i) / 60, (20 * i) % 60, 1200, i < 12 ? kTitles[i] : "Later " + std::to_string(i), "About it"});
  auto* form = make<KeyRouters::KeyRoutingForm>(KeyRouters::KeyRoutingFormClass, root_);
  kit_view_set_bounds(form, {0, 0, 960, 540});
  auto* g = static_cast<Guide::EPGDialog*>(kit_new(&Guide::EPGDialogClass, form));
  ASSERT_NE(g, nullptr);
  kit_set_bounds(g, Guide::kDialogSize);
  g->Refresh();
  kit_focus(g);
  ASSERT_EQ(g->List->RowCount, 12);

  flush();
  kit_view_invalidate(root_);  // the first frames clear the ticker's band after the surfaces
  flush();
  uint32_t w = 0, h = 0;
  ASSERT_EQ(graphicstest::screenshot(file("guide.png")), 0);
  const std::vector<uint32_t> shot = graphicstest::read_picture(file("guide.png"), &w, &h);
  ASSERT_EQ(w, 1920u);
  ASSERT_EQ(h, 1080u);
  auto screen = [&](int32_t x, int32_t y) { return shot[static_cast<size_t>(2 * y) * w + 2 * x] & kRgb; };
  auto bright = [](uint32_t c) { return ((c >> 16) & 0xFF) > 180 && ((c >> 8) & 0xFF) > 180 && (c & 0xFF) > 180; };
  auto count = [&](const KitRect& r, auto pick) {
    int n = 0;
    for (int32_t y = r.y1; y < r.y2; ++y)
      for (int32_t x = r.x1; x < r.x2; ++x) n += pick(screen(x, y)) ? 1 : 0;
    return n;
  };

  // Each row: its start time and its title in light text inside the row's rectangle.
  const int32_t x0 = Guide::kDialogList.x1, y0 = Guide::kDialogList.y1 + Guide::kListFirstRowY;
  for (int i = 0; i < 12; ++i) {
    const KitRect time{x0 + 10, y0 + 32 * i + 4, x0 + 70, y0 + 32 * i + 28};
    const KitRect title{x0 + 72, y0 + 32 * i + 4, x0 + 330, y0 + 32 * i + 28};
    EXPECT_GT(count(time, bright), 15) << "row " << i << "'s start time";
    EXPECT_GT(count(title, bright), 15) << "row " << i << "'s title";
  }
  EXPECT_EQ(count({x0, y0 + 32 * 12 + 2, x0 + 330, Guide::kDialogList.y2 - 20}, bright), 0) << "no thirteenth row";
  // The focused row's fill begins before its start time: at the time's middle line, the columns left of its first
  // letter back to the frame's rim are the fill's colour.
  {
    Guide::EPGListItem* row = g->List->Rows[0];
    ASSERT_TRUE(row && row->focused) << "the first row focused";
    const KitRect t = kit_text_extent(row->StartText, kit_view_screen(row->StartText));
    const int32_t mid = (t.y1 + t.y2) / 2;
    int32_t first = -1;
    for (int32_t x = t.x1; x < t.x2 && first < 0; ++x)
      for (int32_t y = t.y1; y < t.y2; ++y)
        if (bright(screen(x, y))) {
          first = x;
          break;
        }
    ASSERT_GT(first, 0) << "the time's ink";
    const uint32_t fill = 0xFFFFFFu & row->ColorFocused;
    for (int32_t x = first - 3; x < first; ++x)
      EXPECT_EQ(screen(x, mid), fill) << std::hex << screen(x, mid) << std::dec << " at " << x << " (time from "
                                      << first << ")";
  }

  // The picture window: its white frame, and inside it nothing of the GUI (the video shows through).
  const KitRect m = Guide::kDialogMicro;
  EXPECT_EQ(screen(m.x1, (m.y1 + m.y2) / 2), 0xFFFFFFu & Guide::kMicroBorder) << std::hex << screen(m.x1, 150);
  EXPECT_EQ(screen((m.x1 + m.x2) / 2, m.y2 - 1), 0xFFFFFFu & Guide::kMicroBorder);
  EXPECT_EQ(count({m.x1 + 3, m.y1 + 3, m.x2 - 3, m.y2 - 3}, [](uint32_t c) { return c != 0; }), 0)
      << "the GUI is clear over the picture";
  EXPECT_EQ(screen(20, 300), 0xFFFFFFu & Guide::kBackgroundColour) << std::hex << screen(20, 300);
  EXPECT_EQ(screen(m.x1 - 10, 150), 0xFFFFFFu & Guide::kBackgroundColour);

  // The titles as tesseract reads the list's title column, each pixel by its
  // least channel and negated: the light text reads dark on light whatever
  // the colours of the rows' faces and of the focused row's frame around it
  // (only a light pixel is light in all three channels).
  char crop[64];
  std::snprintf(crop, sizeof crop, "%dx%d+%d+%d", 2 * 270, 2 * (32 * 12), 2 * (x0 + 68), 2 * y0);
  ASSERT_TRUE(graphicstest::run(graphicstest::convert() + " " + file("guide.png") + " -crop " + crop +
                                " +repage -separate -evaluate-sequence Min -negate " + file("titles.png")));
  const std::string text = run("tesseract " + file("titles.png") + " - --psm 6 2>/dev/null");
  for (const char* t : kTitles) EXPECT_NE(text.find(t), std::string::npos) << t << " in:\n" << text;
  // The header's number, its blue on a light ground as wide as it at 4.5:1 at least (the dark panel gave 2.6:1).
  EXPECT_GT(count(Guide::kDialogNumber, [](uint32_t c) { return (c & 0xFF) > 150 && ((c >> 16) & 0xFF) < 90; }), 10);
  ASSERT_TRUE(g->NumberGround && g->NumberGround->visible);
  const KitRect ground = g->NumberGround->bounds;
  const KitRect inside{ground.x1 + 2, ground.y1 + 3, ground.x2 - 2, ground.y2 - 3};
  uint32_t paper = 0, ink = 0;
  EXPECT_GE(widgettest::text_contrast(shot, inside, &paper, &ink), 4.5) << std::hex << ink << " on " << paper;
  EXPECT_GT(widgettest::luminance(paper), widgettest::luminance(ink)) << "a light ground under the number";
  const KitRect letters = kit_text_extent(g->NumberText, g->NumberText->bounds);
  EXPECT_LE(ground.x1, letters.x1 - 2) << "the ground round the number's letters";
  EXPECT_GE(ground.x2, letters.x2 + 2);
  EXPECT_LT(ground.x2, Guide::kDialogName.x1) << "short of the channel's name";
}

}  // namespace
