// The input banner on the main screen: the banner keys on an input open it
// with the input's label, the picture's format line (the computer timings'
// rates, 1080i/720p/576/480, the inputs' own heights) and the second
// window's line; its keys, time-out and acquisition close; the channel
// banner hidden while it has the focus (the guide's middleware answers,
// ../guide/guide_testing.h, on the main screen's board).
#include "tvapp/gui/channels/input_banner.h"

#include <gtest/gtest.h>

#include <string>

#include "tvapp/gui/app/gui_events.h"
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/app/input_source.h"
#include "tvapp/gui/app/persistent_data.h"
#include "tvapp/gui/channels/channel_banner.h"
#include "tvapp/gui/channels/channel_entry.h"
#include "tvapp/gui/channels/time_date_banner.h"
#include "tvapp/gui/data/gui_data_testing.h"
#include "tvapp/gui/dialogs/source_labels.h"
#include "tvapp/gui/guide/guide_board_testing.h"
#include "tvapp/gui/menus/base/menu_system.h"
#include "tvapp/gui/screen/active_app.h"

namespace {

using guidatatest::g_mw;
using guidetest::g_db;

using guidetest::text;

// Runs the banner through the keys and events a user or the middleware would send, on a main
// screen whose main window shows source 1. The tests set the middleware's answers in g_mw and g_db
// first, then press INFO through open() or call Update() on a banner already open, which reads the
// answers again. expect_closed() then checks the main screen rather than the old pointer, so a
// test that goes on after a close has to take a new banner from open().
class InputBannerTest : public guidetest::GuideBoard {
 protected:
  void SetUp() override {
    guidetest::GuideBoard::SetUp();
    guidatatest::set_map({{10, 1, "KOVA-1", 1, 0, 0, 0, 1}});
    // The index is the source number: source 0 is of type 1, source 1 of type 5, source 2 of type
    // 6 and source 3 of type 3. Window 0 on source 1 is therefore a component input.
    g_mw.source_types = {1, 5, 6, 3};  // the tuner, component, computer, composite
    g_mw.source[0] = 1;
    g_mw.current[0][0] = 10;
    g_mw.current[0][1] = 1;
    ASSERT_NE(start(), nullptr);
    key(kKeyClear);  // the main screen is made on the first key
    app_a_ = app_->activeApp;
    ASSERT_NE(app_a_, nullptr);
    // Sources 1 and 2 get a label and source 3 gets none, which a later test uses for the empty
    // label line.
    label(1, "DVD");
    label(2, "PC");
  }
  void label(int32_t source, const char* text) {
    app_->settings->SetValue(dialogs::source_label_key(source), kit_string_c(text));
  }
  Guide::InputBanner* open() {
    key(kKeyInfo);  // INFO
    return banner();
  }
  Guide::InputBanner* banner() { return kit_as<Guide::InputBanner>(app_a_->banner, Guide::InputBannerClass); }
  // The banner and its time banner gone.
  void expect_closed(const char* how) {
    // Lets posted work run before the main screen is looked at.
    kit_pass();
    EXPECT_EQ(app_a_->banner, nullptr) << how;
    // The time banner is a child of the main screen, not of the input banner, so a null banner
    // pointer alone would not show that it went too.
    for (Core::View* v = app_a_->first; v; v = v->next) EXPECT_FALSE(kit_is(v, &Guide::TimeDateBannerClass)) << how;
  }
  MainApp::ActiveApp* app_a_ = nullptr;
};

TEST_F(InputBannerTest, TheBannerKeysOnAnInputOpenItWithTheLabelTheFormatAndTheTimeBanner) {
  Guide::InputBanner* b = open();
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(kit_modal_top(), b);
  EXPECT_EQ(b->bounds.x1, 50);
  EXPECT_EQ(b->bounds.y1, 30);
  EXPECT_EQ(kit_view_width(b), 250) << "the main screen's placement, (50, 30)-(300, 125)";
  EXPECT_EQ(kit_view_height(b), 70) << "no second-window line";
  EXPECT_EQ(kit_view_height(b->Background), 70);
  EXPECT_EQ(text(b->SourceText->String), "DVD");
  EXPECT_EQ(text(b->FormatText->String), "1080i") << "type 5 with the format flag 0: the height and i";
  EXPECT_FALSE(b->SecondText->visible);
  EXPECT_EQ(b->Timeout, 20000);
  EXPECT_EQ(b->Navigator, app_a_->navigator);
  ASSERT_NE(b->TimeBanner, nullptr);
  EXPECT_TRUE(b->TimeBanner->visible);
  // SetVisible only posts the refresh, so this text also shows that the post has run by the time
  // open() returns. Hour 20 is written as 20 - 12 = 8 with the afternoon suffix.
  EXPECT_EQ(text(b->TimeBanner->Date), "Sat Dec 19 8:30 PM");
  key(kKeyEnter);  // OK closes
  expect_closed("OK");
}

TEST_F(InputBannerTest, MadeAloneItIs210By95WithATwentySecondTimeOut) {
  // Made without the main screen, the banner keeps its own size instead of the 250 wide placement,
  // and its time-out already runs.
  auto* b = static_cast<Guide::InputBanner*>(kit_new(&Guide::InputBannerClass, nullptr));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(kit_view_width(b), 210);
  EXPECT_EQ(kit_view_height(b), 95);
  EXPECT_EQ(b->Timeout, 20000);
  EXPECT_EQ(b->InactivityTimer->enabled, 1);
}

TEST_F(InputBannerTest, TheFormatLineByTypeTimingAndScan) {
  // Type 6 gives the computer timing even with pc 0, while types 5 and 9 need pc 1 for it. The
  // others give a height and a scan letter: 240 lines interlaced become 480i, and type 1 at 720
  // stays 720p despite scan 1 and pc 1. Rate code 0 leaves out the rate, two codes can share one
  // rate (14 and 20 both give 85Hz), and a zero width gives an empty line.
  const struct {
    uint32_t type, w, h, scan, rate, pc;
    const char* line;
  } cases[] = {
      {6, 1024, 768, 2, 9, 0, "1024X768@60Hz"},
      {6, 1024, 768, 2, 0, 0, "1024X768"},
      {6, 1024, 768, 2, 20, 0, "1024X768@85Hz"},
      {6, 800, 600, 2, 1, 0, "800X600@23Hz"},
      {6, 800, 600, 2, 13, 0, "800X600@75Hz"},
      {6, 800, 600, 2, 14, 0, "800X600@85Hz"},
      {6, 0, 768, 2, 9, 0, ""},
      {5, 1024, 768, 2, 9, 1, "1024X768@60Hz"},
      {9, 1280, 1024, 2, 11, 1, "1280X1024@70Hz"},
      {5, 1920, 1080, 1, 0, 0, "1080i"},
      {9, 1280, 720, 2, 0, 0, "720p"},
      {5, 720, 480, 1, 0, 0, "480i"},
      {3, 1280, 720, 2, 0, 0, "720p"},
      {3, 1920, 1080, 1, 0, 0, "1080i"},
      {3, 1920, 1080, 2, 0, 0, "1080p"},
      {3, 720, 576, 1, 0, 0, "576i"},
      {3, 720, 576, 2, 0, 0, "576p"},
      {3, 720, 240, 1, 0, 0, "480i"},
      {3, 640, 480, 2, 0, 0, "480p"},
      {3, 1366, 768, 2, 0, 0, ""},
      {1, 1280, 720, 1, 0, 1, "720p"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text(Guide::InputBanner_FormatLine(c.type, c.w, c.h, c.scan, c.rate, c.pc)), c.line)
        << "type " << c.type << " " << c.w << "x" << c.h << " scan " << c.scan << " rate " << c.rate;
  }
}

TEST_F(InputBannerTest, AComputerInputAt1024x768ShowsItsRateAndAFailedReadAnEmptyLine) {
  g_mw.source[0] = 2;
  g_db.width = 1024;
  g_db.height = 768;
  g_db.scan = 2;
  g_db.frame_rate = 9;
  Guide::InputBanner* b = open();
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(text(b->SourceText->String), "PC");
  EXPECT_EQ(text(b->FormatText->String), "1024X768@60Hz");
  // Only the rate changes here, so the size must stay and just the "@60Hz" part go.
  g_db.frame_rate = 0;
  b->Update();
  EXPECT_EQ(text(b->FormatText->String), "1024X768");
  g_db.video_answer = 5;
  b->Update();
  EXPECT_EQ(text(b->FormatText->String), "") << "a failed video-properties call";
  // The call answers well again before the status is changed, so the next empty line can come from
  // the status alone.
  g_db.video_answer = 0;
  Structures::AcquiredStatus::Shared()->MainStatus = 0x13;
  b->Update();
  EXPECT_EQ(text(b->FormatText->String), "") << "the main window still acquiring";
  // The picture has not changed since the 1024X768 line above, so its return shows that Update()
  // reads it afresh and does not keep the empty line.
  Structures::AcquiredStatus::Shared()->MainStatus = 0x10;
  b->Update();
  EXPECT_EQ(text(b->FormatText->String), "1024X768");
  // The height is still 768, which has no line of its own on a composite input, unlike 720 or
  // 1080.
  g_db.width = 1366;
  g_mw.source[0] = 3;
  b->Update();
  EXPECT_EQ(text(b->FormatText->String), "") << "1366 x 768 on a composite input";
  EXPECT_EQ(text(b->SourceText->String), "") << "no stored label";
}

TEST_F(InputBannerTest, TheSecondWindowsChannelOrLabelIsTheThirdLine) {
  g_mw.dual = 1;
  g_mw.source[1] = 0;  // the tuner in the second window
  // The first index is the window and the second picks major (0) or minor (1), so this is channel
  // 10.1 in the second window.
  g_mw.current[1][0] = 10;
  g_mw.current[1][1] = 1;
  Guide::InputBanner* b = open();
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(b->SecondText->visible);
  EXPECT_EQ(text(b->SecondText->String), "10.1 in PIP");
  EXPECT_EQ(kit_view_height(b), 95);
  g_mw.current[1][0] = 4;
  g_mw.current[1][1] = -1;
  b->Update();
  EXPECT_EQ(text(b->SecondText->String), "4 in PIP") << "no minor";
  // The channel is still 4 with no minor, but a second window on an input shows the label instead.
  g_mw.source[1] = 2;
  b->Update();
  EXPECT_EQ(text(b->SecondText->String), "PC in PIP") << "an input's label";
  // Back on the tuner, otherwise the label of source 2 would be shown and the channel never
  // matter.
  g_mw.source[1] = 0;
  g_mw.current[1][0] = -2;
  g_mw.current[1][1] = -2;
  b->Update();
  EXPECT_FALSE(b->SecondText->visible) << "the channel cannot be read";
  EXPECT_EQ(kit_view_height(b), 70);
  // A readable channel is put back first, so that only the dual flag can hide the line.
  g_mw.current[1][0] = 7;
  g_mw.current[1][1] = 1;
  g_mw.dual = 0;
  b->Update();
  EXPECT_FALSE(b->SecondText->visible) << "dual window off";
}

TEST_F(InputBannerTest, AnAcquisitionClosesItAndStillReachesTheMainScreen) {
  // Both events must pass the same two checks: the banner is gone, and the shared status holds the
  // value the event carried, major 10 for the channel or source 2 for the input.
  for (bool channel : {true, false}) {
    ASSERT_NE(open(), nullptr);
    if (channel) {
      channel_event(10, 1, 0);
      expect_closed("a channel acquired");
      EXPECT_EQ(Structures::AcquiredStatus::Shared()->Major, 10) << "the event reached the main screen";
    } else {
      source_event(2, 0x10);
      expect_closed("a source acquired");
      EXPECT_EQ(Structures::AcquiredStatus::Shared()->Source, 2);
    }
  }
}

TEST_F(InputBannerTest, KeysTimeOutAndTheChannelEntry) {
  Guide::InputBanner* b = open();
  ASSERT_NE(b, nullptr);
  key(kKeyVolumeUp);  // volume: the dialog's own handling; the banner stays
  EXPECT_EQ(banner(), b);
  // 19,900 ms stay below the 20,000 ms time-out; the next 300 make 20,200 and pass it.
  run_ms(19900);
  ASSERT_EQ(banner(), b);
  run_ms(300);
  expect_closed("20 s without a key");
  b = open();
  ASSERT_NE(b, nullptr);
  key(kKeyGuide);
  expect_closed("the guide key");
  b = open();
  ASSERT_NE(b, nullptr);
  key(kKeyMenu);  // MENU: closes, and the main screen opens the menu
  expect_closed("menu");
  EXPECT_NE(app_a_->menuSystem, nullptr);
  // The menu opened by the last key has to go before INFO can open the banner again.
  key(kKeyMenu);
  b = open();
  ASSERT_NE(b, nullptr);
  key(kKeyDot);
  EXPECT_EQ(b->Entry, nullptr) << "the dot alone opens nothing";
  key(kKeyDigit1);
  ASSERT_NE(b->Entry, nullptr);
  EXPECT_EQ(b->Entry->bounds.x1, 50);
  EXPECT_EQ(b->Entry->bounds.y1, 460);
  EXPECT_EQ(b->Entry->Navigator, app_a_->navigator);
  // The banner's time-out stands still while the entry is open, so it cannot close the banner
  // under a half-typed number.
  EXPECT_EQ(b->InactivityTimer->enabled, 0);
  key(kKeyDigit2);
  EXPECT_EQ(text(b->Entry->Field->Entry()), "12") << "digits go to the open entry";
  EXPECT_EQ(banner(), b);
  key(kKeyEnter);  // OK enters: the entry tunes, is done, and the banner closes
  expect_closed("the entry done");
  EXPECT_EQ(g_mw.source[0], 0) << "the entry tuned on the TV source";
  // The entry left the main window on the tuner, source 0. The banner is for the other inputs, so
  // the window goes back to source 1 before the next INFO.
  g_mw.source[0] = 1;
  b = open();
  ASSERT_NE(b, nullptr);
  key(kKeyDigit3);
  ASSERT_NE(b->Entry, nullptr);
  key(kKeyGuide);  // to the entry, which the guide key dismisses: the banner goes with it
  expect_closed("the entry dismissed");
}

TEST_F(InputBannerTest, TheChannelBannerIsHiddenWhileTheBannerHasTheFocus) {
  auto* cb = static_cast<ChannelBanner::ChannelBanner*>(kit_new(&ChannelBanner::ChannelBannerClass, nullptr));
  ASSERT_NE(cb, nullptr);
  // With its own hide timer stopped, a change of the channel banner's visibility can come only
  // from the input banner's focus.
  kit_timer_enable(cb->HideTimer, 0);
  app_a_->Add(cb);
  ASSERT_TRUE(cb->visible);
  Guide::InputBanner* b = open();
  ASSERT_NE(b, nullptr);
  EXPECT_FALSE(cb->visible);
  EXPECT_EQ(b->HidChannelBanner, 1);
  key(kKeyInfo);
  expect_closed("info");
  EXPECT_TRUE(cb->visible) << "shown again when the banner lost the focus";
}

}  // namespace
