// The pause-live-TV floater as the main screen's time-shift step shows it
// (dialogs_testing.h) on the manual clock: mode 3's hide timer and what
// stops it, the modes that keep the icon, the expanded time and its
// updates from the middleware's time-shift service, which answers 3 here.
#include "tvapp/gui/dialogs/pause_live_tv.h"

#include <gtest/gtest.h>

#include <string>

#include "tvapp/gui/dialogs/dialogs_testing.h"
#include "tvapp/gui/gui_testing.h"
#include "tvapp/gui/screen/active_app.h"

namespace {

using dialogstest::g_pas;
using PauseLiveTV::PLTVFloater;

constexpr char kError[] = "\ncalling to TMW_PvrTimeShift returns error!";

int g_hidden = 0;
void on_hidden(XObject*, XObject*) { ++g_hidden; }

std::string text_of(const Core::String* s) {
  std::string out;
  for (uint32_t i = 0; i < kit_string_length(s); ++i) out += static_cast<char>(kit_string_at(s, i));
  return out;
}

size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

class FloaterTest : public dialogstest::DialogBoard {
 protected:
  void SetUp() override {
    dialogstest::DialogBoard::SetUp();
    g_hidden = 0;
  }
  PLTVFloater* floater() { return static_cast<PLTVFloater*>(kit_shared(&PauseLiveTV::PLTVFloaterClass)); }
};

TEST_F(FloaterTest, TheTimeShiftStepShowsModeThreeExpandedAndItHidesItselfAfterFiveSeconds) {
  MainApp::ActiveApp* a = open();
  ASSERT_NE(a, nullptr);
  PLTVFloater* f = floater();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(kit_view_width(f), 160);
  EXPECT_EQ(kit_view_height(f), 80);
  f->HiddenSlot = kit_slot(app_, on_hidden);
  const std::string out = guitest::printed([&] { a->UpdateTimeShift(1); });
  EXPECT_TRUE(holds(a, f));
  EXPECT_EQ(f->Mode, 3);
  EXPECT_EQ(f->Expanded, 1);
  EXPECT_EQ(kit_view_width(f), 760);
  EXPECT_TRUE(kit_view_shown(f->TimeText));
  EXPECT_EQ(count(out, kError), 1u) << "the time shown once: " << out;
  EXPECT_EQ(text_of(f->TimeText->String), "Paused: 00:00");
  EXPECT_FALSE(f->UpdateTimer->enabled) << "mode 3 updates nothing";
  EXPECT_TRUE(f->HideTimer->enabled);
  run_ms(4900);
  EXPECT_TRUE(holds(a, f));
  EXPECT_EQ(g_hidden, 0);
  run_ms(100);
  EXPECT_FALSE(holds(a, f)) << "hidden 5,000 ms after mode 3";
  EXPECT_EQ(g_hidden, 1);
  EXPECT_FALSE(f->HideTimer->enabled);
  EXPECT_FALSE(f->UpdateTimer->enabled);
}

TEST_F(FloaterTest, ModeZeroFourOrFiveWithinFiveSecondsKeepsItAndOneOrTwoChangeNothing) {
  MainApp::ActiveApp* a = open();
  ASSERT_NE(a, nullptr);
  struct Case {
    uint16_t then;
    bool kept;  // and the icon changed
  };
  const Case cases[] = {{0, true}, {4, true}, {5, true}, {1, false}, {2, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.then);
    PLTVFloater* f = floater();
    f->SetMode(0);
    a->Add(f);
    f->SetMode(3);
    run_ms(2000);
    f->SetMode(3);  // the same mode does not restart the timer
    GenBitmapRecord* mode3_icon = f->Icon->Bitmap;
    f->SetMode(c.then);
    EXPECT_EQ(f->Mode, c.then);
    EXPECT_EQ(f->HideTimer->enabled != 0, !c.kept);
    EXPECT_EQ(f->Icon->Bitmap != mode3_icon, c.kept) << "the icon of its mode, or mode 3's kept";
    run_ms(3000);
    EXPECT_EQ(holds(a, f), c.kept) << "5,000 ms after the first mode 3";
    if (c.kept) a->Remove(f);
  }
}

TEST_F(FloaterTest, ExpandedInModeZeroItUpdatesEverySecondPrintingTheErrorAndZeroTime) {
  MainApp::ActiveApp* a = open();
  ASSERT_NE(a, nullptr);
  PLTVFloater* f = floater();
  a->Add(f);
  std::string out = guitest::printed([&] { f->SetExpanded(true); });
  EXPECT_EQ(count(out, kError), 1u);
  EXPECT_TRUE(f->UpdateTimer->enabled);
  out = guitest::printed([&] { run_ms(3000); });
  EXPECT_EQ(count(out, kError), 3u) << "one line a second: " << out;
  EXPECT_EQ(text_of(f->TimeText->String), "Paused: 00:00") << "the eight-character label, zero minutes and seconds";
  f->SetExpanded(false);
  EXPECT_EQ(kit_view_width(f), 160);
  EXPECT_FALSE(kit_view_shown(f->TimeText));
  EXPECT_FALSE(f->UpdateTimer->enabled);
  out = guitest::printed([&] { run_ms(2000); });
  EXPECT_EQ(count(out, kError), 0u);
}

TEST_F(FloaterTest, SixThousandSecondsShowThreeDigitsOfMinutes) {
  MainApp::ActiveApp* a = open();
  ASSERT_NE(a, nullptr);
  g_pas.timeShiftSeconds = 6005;
  PLTVFloater* f = floater();
  f->SetExpanded(true);
  EXPECT_EQ(text_of(f->TimeText->String), "Paused: 100:05");
  g_pas.timeShiftSeconds = 61;
  run_ms(1000);
  EXPECT_EQ(text_of(f->TimeText->String), "Paused: 01:01") << "the label is the first eight characters again";
}

}  // namespace
