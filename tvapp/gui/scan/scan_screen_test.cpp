// The menu skin's scan dialog on the composition manager (the widgets'
// screen board, ../widgets/base/widgets_testing.h; the middleware's scan
// entries standing in, scan_testing.h): mid-scan, after a progress event of
// two channels at 40 %, the set's screenshot (PNG) shows the bar filled to
// 40 % of its rectangle, the digital count "2" in the count's white inside
// its rectangle, and the heading and the list's "Signal" over its rows'
// meters, read back by tesseract, inside their own; at the end of the
// setup's scan, the bar full, the button's continue caption and the running
// label's word that the scan is over.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tvapp/gui/app/gui_events.h"
#include "tvapp/gui/data/channel_events_testing.h"
#include "tvapp/gui/data/gui_data_testing.h"
#include "tvapp/gui/scan/scan_channels.h"
#include "tvapp/gui/scan/scan_testing.h"
#include "tvapp/gui/widgets/base/widgets_testing.h"

namespace {

using ScanDialogOnScreen = widgettest::WidgetScreen;

TEST_F(ScanDialogOnScreen, MidScanTheBarAndTheCountStandAtTheirRectangles) {
  scantest::g_scan = {};
  guidatatest::g_mw = {};
  guidatatest::set_map({{10, 1, "KOVA-1"}, {10, 2, "KOVA-2"}});
  auto* form = make<KeyRouters::KeyRoutingForm>(KeyRouters::KeyRoutingFormClass, root_);
  kit_view_set_bounds(form, {0, 0, 960, 540});
  ScanChannels::ScanChannelsSTB* d = ScanChannelsSTB_New(0, 0);
  ASSERT_NE(d, nullptr);
  kit_set_bounds(d, ScanChannels::kScanDialogBounds);
  kit_group_add(form, d);
  kit_group_focus(form, d);
  kit_group_focus(root_, form);
  kit_pass();
  ASSERT_TRUE(d->Scanning) << "mid-scan";
  constexpr int32_t kX = 205, kY = 70;  // the dialog's corner
  auto bright = [](uint32_t c) { return ((c >> 16) & 0xFF) > 180 && ((c >> 8) & 0xFF) > 180 && (c & 0xFF) > 180; };
  // The list's heading (442, 44)-(491, 67) over its rows' meters.
  const KitRect heading_box{kX + 436, kY + 44, kX + 500, kY + 68};
  auto handle = kit_op(d, &KitClass::HandleEvent, nullptr);
  handle(d, guidatatest::scan_event({{10, 1}, {10, 2}}, 7, 1, 40));
  ASSERT_EQ(d->Bar->Value, 40);

  const std::vector<uint32_t> shot = shoot("scan.png");
  ASSERT_EQ(shot.size(), 1920u * 1080u);
  auto screen = [&](int32_t x, int32_t y) { return at(shot, kX + x, kY + y); };
  // With the found channels' rows the heading stands over their meters, read whole.
  EXPECT_EQ(words(read_line("scan.png", heading_box)), "Signal");
  auto count = [&](const KitRect& r, auto pick) {
    int n = 0;
    for (int32_t y = r.y1; y < r.y2; ++y)
      for (int32_t x = r.x1; x < r.x2; ++x) n += pick(screen(x, y)) ? 1 : 0;
    return n;
  };
  // The bar (25, 72)-(180, 94): the fill's colour on its left part, the track's on its right.
  const uint32_t filled = screen(40, 83), empty = screen(170, 83);
  EXPECT_NE(filled, empty) << std::hex << filled;
  EXPECT_EQ(screen(60, 83), filled) << "within the 40 %";
  EXPECT_EQ(screen(150, 83), empty) << "past the 40 %";
  // The digital count (101, 160)-(153, 184), right aligned: white only there, none in the label gap beside it.
  EXPECT_EQ(words(read_line("scan.png", {kX + 101, kY + 160, kX + 155, kY + 184})), "2") << "the count";
  EXPECT_EQ(count({100, 160, 125, 184}, bright), 0) << "nothing between label and count";
  // The heading (30, 130)-(165, 150), read back.
  const std::string heading = read_line("scan.png", {kX + 30, kY + 130, kX + 165, kY + 152});
  EXPECT_EQ(words(heading), "Channels found");
  // The button has the focus: the only lit arrows are its navigator's, none beside the found-channel list or the bar.
  ASSERT_EQ(d->focus, d->ActionButton);
  const KitRect nav = kit_view_screen(d->Navigator), box = kit_view_screen(d);
  auto amber = [](uint32_t c) {
    const uint32_t r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
    return r > 0xD0 && g > 0x90 && g < 0xD8 && b < 0x50;
  };
  int32_t lit = 0;
  for (int32_t y = box.y1; y < box.y2; ++y)
    for (int32_t x = box.x1; x < box.x2; ++x)
      if (!(x >= nav.x1 && x < nav.x2 && y >= nav.y1 && y < nav.y2) && amber(at(shot, x, y))) ++lit;
  EXPECT_EQ(lit, 0) << "amber pixels outside the button's navigator";
}

TEST_F(ScanDialogOnScreen, TheFinishedScanShowsTheFullBarTheContinueButtonAndThatItIsOver) {
  scantest::g_scan = {};
  guidatatest::g_mw = {};
  guidatatest::set_map({{10, 1, "KOVA-1"}, {10, 2, "KOVA-2"}});
  auto* form = make<KeyRouters::KeyRoutingForm>(KeyRouters::KeyRoutingFormClass, root_);
  kit_view_set_bounds(form, {0, 0, 960, 540});
  ScanChannels::ScanChannelsSTB* d = ScanChannelsSTB_New(0, 0);
  ASSERT_NE(d, nullptr);
  d->NoRetune = 1;  // as the first-time setup's scan step has it
  kit_set_bounds(d, ScanChannels::kScanDialogBounds);
  kit_group_add(form, d);
  kit_group_focus(form, d);
  kit_group_focus(root_, form);
  kit_pass();
  ASSERT_TRUE(d->Scanning);
  auto handle = kit_op(d, &KitClass::HandleEvent, nullptr);
  handle(d, guidatatest::scan_event({{10, 1}, {10, 2}}, 7, 1, 40));
  const std::vector<uint32_t> mid = shoot("mid.png");
  ASSERT_EQ(mid.size(), 1920u * 1080u);
  constexpr int32_t kX = 205, kY = 70;  // the dialog's corner
  const uint32_t track = at(mid, kX + 170, kY + 83);
  const std::string running = read_line("mid.png", {kX + 30, kY + 100, kX + 165, kY + 122});
  EXPECT_EQ(words(running), "Scanning");

  handle(d, static_cast<XObject*>(kit_new(&Events::FullScanCompletedEventClass, nullptr)));
  kit_pass();
  ASSERT_FALSE(d->Scanning);
  const std::vector<uint32_t> end = shoot("end.png");
  ASSERT_EQ(end.size(), 1920u * 1080u);
  // The bar (25, 72)-(180, 94) full: its right end in the fill's colour of its left end, no longer the track's.
  EXPECT_EQ(at(end, kX + 170, kY + 83), at(end, kX + 40, kY + 83));
  EXPECT_NE(at(end, kX + 170, kY + 83), track) << std::hex << track;
  const std::string label = read_line("end.png", {kX + 30, kY + 100, kX + 165, kY + 122});
  EXPECT_EQ(words(label), "Scan finished");
  // The button (30, 320)-(170, 350): its caption dark on its fill, read inside its frame.
  const std::string button = read_line("end.png", {kX + 40, kY + 325, kX + 160, kY + 345}, false);
  EXPECT_EQ(words(button), "Continue");
}

}  // namespace
