// The channel banner on the composition manager (the widgets' screen board,
// ../widgets/base/widgets_testing.h, the channel map in memory,
// ../data/gui_data_testing.h): the banner placed as the programme manager
// places it shows the current channel; on the set's screenshot (PNG) its
// number is in the number's blue and its name in white inside their
// rectangles of the banner at (50, 30)-(430, 70), the panel's colour under
// them, nothing of it outside; the name read back by tesseract. Every
// text against its ground by the contrast ratio of the screenshot's
// pixels; the number the viewer types on its light field.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tvapp/gui/channels/channel_banner.h"
#include "tvapp/gui/channels/channel_entry.h"
#include "tvapp/graphics/graphics_testing.h"
#include "tvapp/gui/data/gui_data_testing.h"
#include "tvapp/gui/widgets/base/widgets_testing.h"
#include "widget_skin.h"

namespace {

constexpr uint32_t kRgb = 0xFFFFFF;

using ChannelBannerOnScreen = widgettest::WidgetScreen;
using widgettest::luminance;

TEST_F(ChannelBannerOnScreen, TheChannelLineStandsAtItsRectangleOnTheScreenshot) {
  guidatatest::g_mw = {};
  guidatatest::set_map({{10, 1, "KULX"}, {10, 2, "TelXito"}});
  guidatatest::g_mw.current[0][0] = 10;
  guidatatest::g_mw.current[0][1] = 1;
  auto* form = make<KeyRouters::KeyRoutingForm>(KeyRouters::KeyRoutingFormClass, root_);
  kit_view_set_bounds(form, {0, 0, 960, 540});
  auto* b = static_cast<ChannelBanner::ChannelBanner*>(kit_new(&ChannelBanner::ChannelBannerClass, form));
  ASSERT_NE(b, nullptr);
  kit_set_bounds(b, {50, 30, 430, 70});
  b->Show(0);
  ASSERT_EQ(kit_string_length(b->NumberView->String), 4u);

  const std::vector<uint32_t> shot = shoot("banner.png");
  ASSERT_EQ(shot.size(), 1920u * 1080u);
  auto screen = [&](int32_t x, int32_t y) { return at(shot, x, y); };
  auto red = [](uint32_t c) { return (c >> 16) & 0xFF; };
  auto green = [](uint32_t c) { return (c >> 8) & 0xFF; };
  auto blue = [](uint32_t c) { return c & 0xFF; };
  auto count = [&](const KitRect& r, auto pick) {
    int n = 0;
    for (int32_t y = r.y1; y < r.y2; ++y)
      for (int32_t x = r.x1; x < r.x2; ++x) n += pick(screen(x, y)) ? 1 : 0;
    return n;
  };
  auto number_blue = [&](uint32_t c) { return blue(c) > 150 && red(c) < 90 && green(c) < 120; };
  // White composed at the banner's opacity: a light grey (0xC8 on the host's composition).
  auto white = [&](uint32_t c) { return red(c) > 180 && red(c) == green(c) && green(c) == blue(c); };

  const KitRect number{50 + 39, 30 + 5, 50 + 81, 30 + 35};
  const KitRect name{50 + 140, 30 + 5, 50 + 202, 30 + 35};
  EXPECT_GT(count(number, number_blue), 20) << "the number's blue inside its rectangle";
  EXPECT_GT(count(name, white), 20) << "the name's white inside its rectangle";
  EXPECT_EQ(count({0, 0, 960, 30}, number_blue) + count({0, 70, 960, 540}, number_blue), 0) << "none outside";
  EXPECT_EQ(count({0, 0, 960, 29}, white) + count({0, 71, 960, 540}, white), 0);
  // The panel under the line: the skin's dialog panel there, composed at the background's and the banner's opacity
  // over black: every channel darker than the panel's own, each in the same measure.
  EXPECT_EQ(b->Background->Bitmap, &kSkinDialogPanel);
  const uint32_t drawn = widgettest::frame_at(b->Background, 50 + 300, 30 + 20);
  ASSERT_NE(drawn, 0u) << "an opaque pixel of the panel";
  const uint32_t panel = screen(50 + 300, 30 + 20);
  EXPECT_NE(panel, 0u);
  const double k = static_cast<double>(red(panel)) / red(drawn);
  EXPECT_GT(k, 0.1) << std::hex << panel << " " << drawn;
  EXPECT_LT(k, 1.0) << std::hex << panel << " " << drawn;
  EXPECT_NEAR(green(panel), k * green(drawn), 2.0) << std::hex << panel << " " << drawn;
  EXPECT_NEAR(blue(panel), k * blue(drawn), 2.0) << std::hex << panel << " " << drawn;
  EXPECT_EQ(screen(20, 20), 0u) << "the screen round the banner";

  // The name, cut out of the screenshot, read as one line.
  const std::string text = read_line("banner.png", name);
  EXPECT_NE(text.find("KULX"), std::string::npos) << text;

  // Every text against what lies behind it: the number's blue on its light ground at least 4.5:1, the name's
  // white on the panel too; tesseract reads the number, dark on light.
  uint32_t ground = 0, ink = 0;
  const double number_contrast = widgettest::text_contrast(shot, number, &ground, &ink);
  EXPECT_GE(number_contrast, 4.5) << std::hex << ink << " on " << ground;
  EXPECT_GT(luminance(ground), luminance(ink)) << "a light ground under the number";
  EXPECT_GE(widgettest::text_contrast(shot, name, &ground, &ink), 4.5) << std::hex << ink << " on " << ground;
  const std::string digits = read_line("banner.png", {50 + 38, 30 + 8, 50 + 83, 30 + 32}, false);
  EXPECT_NE(digits.find("10.1"), std::string::npos) << digits;
}

// A channel that stays dark (type 3): once its message swaps in, "Searching" stands at the message's place and the
// channel line after it, the number on its light ground and the name, each read back whole and at least 3:1.
TEST_F(ChannelBannerOnScreen, ADarkChannelsMessageStandsBeforeItsNumberAndName) {
  guidatatest::g_mw = {};
  guidatatest::set_map({{10, 1, "KULX"}, {10, 2, "TelXito"}});
  guidatatest::g_mw.current[0][0] = 10;
  guidatatest::g_mw.current[0][1] = 2;
  auto* form = make<KeyRouters::KeyRoutingForm>(KeyRouters::KeyRoutingFormClass, root_);
  kit_view_set_bounds(form, {0, 0, 960, 540});
  auto* b = static_cast<ChannelBanner::ChannelBanner*>(kit_new(&ChannelBanner::ChannelBannerClass, form));
  ASSERT_NE(b, nullptr);
  kit_set_bounds(b, {50, 30, 430, 70});
  b->Show(3);
  ChannelBanner::ChannelBanner::SwapMessage(b, nullptr);  // the swap timer's expiry
  const std::vector<uint32_t> shot = shoot("dark.png");
  ASSERT_EQ(shot.size(), 1920u * 1080u);
  const int32_t dx = ChannelBanner::kLineBesideMessage;
  const KitRect message = kit_rect_move(ChannelBanner::kMessageBesideLine, 50, 30);
  const KitRect number{50 + 38 + dx, 30 + 8, 50 + 83 + dx, 30 + 32},
      name{50 + 140 + dx, 30 + 5, 50 + 202 + dx, 30 + 35};
  EXPECT_NE(read_line("dark.png", message).find("Searching"), std::string::npos) << "the message";
  EXPECT_NE(read_line("dark.png", number, false).find("10.2"), std::string::npos) << "the number after it";
  EXPECT_NE(read_line("dark.png", name).find("TelXito"), std::string::npos) << "and the name";
  for (const KitRect& r : {message, number, name}) {
    uint32_t ground = 0, ink = 0;
    EXPECT_GE(widgettest::text_contrast(shot, r, &ground, &ink), 3.0) << std::hex << ink << " on " << ground;
  }
  if (std::getenv("VYR_KEEP_SHOTS")) graphicstest::run("cp " + file("dark.png") + " " + std::getenv("VYR_KEEP_SHOTS"));
}

}  // namespace

namespace {

// The number the viewer types, in the main screen's entry and the lists' jump box: dark digits on the field's light
// ground of the skin, at least 4.5:1, their ink inside the field and centred in its height (within 3 pixels: the
// trailing mark sits on the baseline); the title legible on the panel; tesseract reads the digits.
TEST_F(ChannelBannerOnScreen, TheTypedNumberIsDarkOnALightFieldCentredInItsBox) {
  guidatatest::g_mw = {};
  guidatatest::set_map({{12, 1, "KULX"}});
  for (ChannelEntry::ChannelEntryBoxKitClass* cls :
       {&ChannelEntry::ChannelEntryClass, &ChannelEntry::JumpToDialogClass}) {
    const std::string png = cls == &ChannelEntry::ChannelEntryClass ? "entry.png" : "jump.png";
    SCOPED_TRACE(png);
    auto* b = static_cast<ChannelEntry::ChannelEntryBox*>(kit_new(cls, root_));
    ASSERT_NE(b, nullptr);
    kit_view_move_to(b, 400, 200);
    kit_timer_enable(b->InactivityTimer, 0);
    ASSERT_EQ(kit_modal_begin(b), 0);
    ASSERT_EQ(dispatch(11), 1);  // 1
    ASSERT_EQ(dispatch(12), 1);  // 2
    const std::vector<uint32_t> shot = shoot(png);
    const KitRect box = kit_view_screen(b), field = kit_view_screen(b->Field);
    EXPECT_GE(field.y1, box.y1);
    EXPECT_LE(field.y2, box.y2) << "the field inside its box";
    // Inside the field's rim (3 pixels): the ground and the digits.
    const KitRect inner{field.x1 + 3, field.y1 + 3, field.x2 - 3, field.y2 - 3};
    uint32_t ground = 0, ink = 0;
    EXPECT_GE(widgettest::text_contrast(shot, inner, &ground, &ink), 4.5) << std::hex << ink << " on " << ground;
    EXPECT_GT(luminance(ground), 0.5) << std::hex << ground << ": a light ground";
    int32_t top = -1, bottom = -1;
    for (int32_t y = 2 * inner.y1; y < 2 * inner.y2; ++y) {
      for (int32_t x = 2 * inner.x1; x < 2 * inner.x2; ++x) {
        if (widgettest::contrast(shot[static_cast<size_t>(y) * 1920 + x] & kRgb, ground) < 3) continue;
        if (top < 0) top = y;
        bottom = y;
        break;
      }
    }
    ASSERT_GE(top, 0) << "the digits' ink";
    EXPECT_NEAR((top + bottom + 1) / 4.0, (field.y1 + field.y2) / 2.0, 3.0) << top / 2 << ".." << bottom / 2;
    const std::string digits = read_line(png, {inner.x1 + 4, inner.y1 + 2, inner.x2 - 4, inner.y2 - 2}, false);
    EXPECT_NE(digits.find("12"), std::string::npos) << digits;
    // The title, the number entry's blue, on the panel above the field.
    const KitRect title{box.x1 + 8, box.y1 + 2, box.x2 - 8, field.y1 - 1};
    EXPECT_GE(widgettest::text_contrast(shot, title, &ground, &ink), 3.0) << std::hex << ink << " on " << ground;
    kit_modal_end(b);
    flush();
  }
}

}  // namespace
