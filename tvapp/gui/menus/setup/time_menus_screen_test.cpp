// The date and time page on the composition manager's screen (the widgets'
// screen board, ../../widgets/base/widgets_testing.h), with automatic time on: the
// panel's screenshot (the GUI surface scaled to 1920 x 1080) read back shows
// neither the focus frame's nor the button frame's colour inside the date
// and time buttons while the zone button keeps its frame and the focused
// switch its focus frame; the view dump holds the date and time texts. The
// middleware's clock entries stand in here: a fixed local time, automatic
// time on, zone 5.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "platform/steps/step_journal.h"
#include "platform/testing/standin.h"
#include "tvapp/TMW/QE/api/tmw_api_settings.h"
#include "tvapp/gui/menus/setup/date_time_menu.h"
#include "tvapp/gui/widgets/base/skin_button.h"
#include "tvapp/gui/widgets/base/widgets_testing.h"

#include "gui_dialog_skin.h"

VYR_STANDIN(int32_t, TMW_GetLocalTime, (struct tm* local)) {
  *local = {};
  local->tm_year = 124;
  local->tm_mon = 3;
  local->tm_mday = 30;
  local->tm_hour = 9;
  local->tm_min = 5;
  return 0;
}
VYR_STANDIN(int32_t, TMW_SetLocalTime, (const struct tm*)) { return steps::step("TMW_SetLocalTime"); }
VYR_STANDIN(int32_t, TMW_GetAutoTimeUpdate, (uint32_t* on)) {
  *on = 1;
  return 0;
}
VYR_STANDIN(int32_t, TMW_SetAutoTimeUpdate, (uint32_t on)) { return steps::step("TMW_SetAutoTimeUpdate", on); }
VYR_STANDIN(int32_t, TMW_GetTimeZone, (uint32_t* zone, uint32_t* daylight)) {
  *zone = 5;
  *daylight = 0;
  return 0;
}
VYR_STANDIN(int32_t, TMW_SetTimeZone, (uint32_t zone, uint32_t daylight)) { return steps::step("TMW_SetTimeZone", zone, daylight); }

namespace {

constexpr uint32_t kRgb = 0xFFFFFF;
// What lies beneath; the focus frame and the buttons' frames are found by their bitmaps' own pixels where the
// looks lay them.
constexpr uint32_t kBeneath = 0x204060;

// `over` composed at the page's opacity 250 over `under`.
uint32_t blended(uint32_t over, uint32_t under) { return widgettest::blended(over, under, 250); }
// Each channel within 3 of the expected one.
bool near(uint32_t got, uint32_t want) { return widgettest::near(got, want, 3); }

class TimeMenusOnScreen : public widgettest::WidgetScreen {
 protected:
  // How many points of the canvas rectangle show `colour` (every pixel of the screenshot's 2 x 2 of each).
  static int count(const std::vector<uint32_t>& shot, const KitRect& r, uint32_t colour) {
    int n = 0;
    for (int32_t y = r.y1; y < r.y2; ++y) {
      for (int32_t x = r.x1; x < r.x2; ++x) n += near(at(shot, x, y), colour);
    }
    return n;
  }
  // How many points of the canvas rectangle show the button frame's skin, as the look would lay it over the
  // rectangle, at the page's opacity over what lies beneath.
  static int frame_points(const std::vector<uint32_t>& shot, const KitRect& r) {
    int n = 0;
    for (int32_t y = r.y1; y < r.y2; ++y) {
      for (int32_t x = r.x1; x < r.x2; ++x) {
        const uint32_t skin = widgettest::frame_at(kDialogButtonFrame, r, x, y);
        n += skin != 0 && near(at(shot, x, y), blended(skin, kBeneath));
      }
    }
    return n;
  }
};

TEST_F(TimeMenusOnScreen, WithAutomaticTimeTheDateAndTimeButtonsShowTheirTextsWithoutAFrame) {
  kit_rectangle(root_, {0, 0, 960, 540}, 0xFF000000 | kBeneath);
  auto* p = make<MenuSystem::DateTimeMenu>(MenuSystem::DateTimeMenuClass, root_);
  ASSERT_NE(p, nullptr);
  kit_view_move_to(p, 560, 85);
  p->UpdateFocusedItem();
  kit_focus(p);
  ASSERT_EQ(p->AutoTime, 1);
  ASSERT_EQ(p->focus, p->DaylightSwitch);
  const std::vector<uint32_t> shot = shoot("date_time.png");
  ASSERT_FALSE(shot.empty());
  const KitRect date = kit_view_screen(p->DateButton), time = kit_view_screen(p->TimeButton),
                zone = kit_view_screen(p->ZoneButton), daylight = kit_view_screen(p->DaylightSwitch);
  // Side by side across the pane, each as wide as its widest text.
  EXPECT_EQ(kittest::corners(date), (kittest::Corners{562, 185, 748, 215}));
  EXPECT_EQ(kittest::corners(time), (kittest::Corners{751, 185, 848, 215}));
  // The focus frame round the focused switch, its edges drawn there as its
  // bitmap draws them (probed on its top and left sides, one pixel in).
  ASSERT_TRUE(p->FocusFrame->visible);
  const Views::Frame* focus = p->FocusFrame->look->Frame;
  const KitRect ring = kit_view_screen(focus);
  EXPECT_TRUE(ring.x1 <= daylight.x1 && ring.y1 <= daylight.y1 && ring.x2 >= daylight.x2 && ring.y2 >= daylight.y2)
      << "on the switch";
  const uint32_t top = widgettest::frame_at(focus, (ring.x1 + ring.x2) / 2, ring.y1 + 1);
  const uint32_t left = widgettest::frame_at(focus, ring.x1 + 1, (ring.y1 + ring.y2) / 2);
  ASSERT_NE(top, 0u) << "an opaque pixel of the focus frame";
  ASSERT_NE(left, 0u);
  EXPECT_TRUE(near(at(shot, (ring.x1 + ring.x2) / 2, ring.y1 + 1), blended(top, kBeneath)))
      << "the focus frame's top side on the screen";
  EXPECT_TRUE(near(at(shot, ring.x1 + 1, (ring.y1 + ring.y2) / 2), blended(left, kBeneath)))
      << "the focus frame's left side on the screen";
  for (const KitRect& r : {date, time}) {
    EXPECT_EQ(count(shot, r, blended(top, kBeneath)), 0) << "no focus-frame pixel";
    EXPECT_EQ(frame_points(shot, r), 0) << "no frame";
  }
  ASSERT_EQ(p->ZoneButton->look->Frame->Bitmap, &kDialogButtonFrame);
  EXPECT_EQ(kittest::corners(kit_view_screen(p->ZoneButton->look->Frame)), kittest::corners(zone));
  EXPECT_GT(frame_points(shot, zone), 2 * ((zone.x2 - zone.x1) + (zone.y2 - zone.y1)))
      << "the zone button keeps its frame, more than its rim";
  EXPECT_NE(kit_dump().find("\"9:05 AM\""), std::string::npos) << kit_dump();
  EXPECT_NE(kit_dump().find("\"April 30, 2024\""), std::string::npos);
  EXPECT_NE(kit_dump().find("\"Eastern\""), std::string::npos);
}

}  // namespace
