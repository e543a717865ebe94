// The screen saver in the main screen on the kit's board (manual clock): the
// root shows the window after its delay without a picture; the backdrop from
// the colour entry, the fades and the logo's jumps by the C library's rand()
// (seeded here), the first key; the delay and colour choosers with the
// settings store and the root's timer.
#include "tvapp/gui/dialogs/screen_saver.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tvapp/gui/app/gui_events.h"
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/dialogs/dialogs_testing.h"

namespace {

using ScreenSaver::ScreenSaverWindow;

class ScreenSaverTest : public dialogstest::DialogBoard {
 protected:
  // The main screen on `settings`, its picture lost (status 3): the delay runs.
  MainApp::ActiveApp* open_without_picture(const std::string& settings) {
    MainApp::ActiveApp* a = open("[SetupStep]=<9>\n" + settings);
    if (a) channel_event(10, 1, 3);
    return a;
  }
  ScreenSaverWindow* saver() const {
    return app_ ? kit_as<ScreenSaverWindow>(app_->screenSaver, ScreenSaver::ScreenSaverWindowClass) : nullptr;
  }
  // Passes every `step` ms for `ms` ms from now, on the manual clock.
  void step_for(uint64_t ms, uint64_t step = 50) {
    const uint64_t t0 = now_ms();
    for (uint64_t t = step; t <= ms; t += step) pass_at(t0 + t);
  }
  static Core::String* str(const char* s) { return kit_string_c(s); }
};

TEST_F(ScreenSaverTest, AfterOneMinuteWithoutAPictureTheLogoFadesOutAndJumpsWhereRandSays) {
  ASSERT_NE(open_without_picture("[ScreenSaverMinutes]=<1>\n[ScreenSaverColor]=<10212025000>\n"), nullptr);
  run_ms(59 * 1000);
  EXPECT_EQ(saver(), nullptr) << "not before the minute";
  // Passes 10 ms apart until it shows (bounded): its fades count from there.
  const uint64_t t0 = now_ms();
  for (uint64_t t = 10; t <= 2000 && !saver(); t += 10) pass_at(t0 + t);
  ScreenSaverWindow* w = saver();
  ASSERT_NE(w, nullptr) << "one minute without a picture";
  EXPECT_LE(now_ms() - t0, 1100u);
  EXPECT_EQ(kit_modal_top(), w);
  EXPECT_EQ(kittest::corners(w->bounds), (kittest::Corners{0, 0, 960, 540}));
  EXPECT_EQ(kittest::corners(w->Backdrop->bounds), (kittest::Corners{0, 0, 960, 540}));
  // Row 1, column 0: red 212, green 25, blue 0 (the kit's word 0xAARRGGBB).
  EXPECT_EQ(w->Backdrop->Colour, 0xFFD41900u);
  EXPECT_EQ(kit_view_width(w->Logo), 168);
  EXPECT_EQ(kit_view_height(w->Logo), 59);
  EXPECT_EQ(w->FadingOut, 1);
  EXPECT_TRUE(kit_effect_animating(w->FadeOut));
  EXPECT_FALSE(kit_effect_animating(w->FadeIn));

  // The seed hook: the C library's generator, seeded by the test.
  std::srand(163);
  const int r1 = std::rand();
  const int r2 = std::rand();
  const int r3 = std::rand();
  const int r4 = std::rand();
  std::srand(163);
  // The fade-out: 20 steps of 50 ms from 255 down, the logo still at (110, 100).
  const KitRect start = w->Logo->bounds;
  EXPECT_EQ(kittest::corners(start), (kittest::Corners{110, 100, 278, 159}));
  int previous = 256;
  for (int i = 0; i < 19; ++i) {
    step_for(50);
    EXPECT_LT(w->Logo->Opacity, previous) << "a step each 50 ms";
    EXPECT_EQ(w->FadingOut, 1);
    previous = w->Logo->Opacity;
  }
  EXPECT_EQ(w->Logo->bounds.x1, start.x1);
  step_for(50);
  EXPECT_EQ(w->FadingOut, 0) << "after 1,000 ms";
  EXPECT_EQ(w->Logo->Opacity, 0);
  EXPECT_EQ(kittest::corners(w->Logo->bounds), (kittest::Corners{r1 % 792, r2 % 481, r1 % 792 + 168, r2 % 481 + 59}));
  EXPECT_TRUE(kit_effect_animating(w->FadeIn));
  EXPECT_FALSE(kit_effect_animating(w->FadeOut));
  step_for(1000);
  EXPECT_EQ(w->FadingOut, 1) << "faded in for a second";
  EXPECT_EQ(w->Logo->Opacity, 255);
  EXPECT_EQ(w->Logo->bounds.x1, r1 % 792) << "in place while fading in";
  step_for(1000);
  EXPECT_EQ(kittest::corners(w->Logo->bounds), (kittest::Corners{r3 % 792, r4 % 481, r3 % 792 + 168, r4 % 481 + 59}))
      << "the next jump";
}

TEST_F(ScreenSaverTest, TheFirstKeyOkOrADigitOnlyRemovesTheWindow) {
  MainApp::ActiveApp* a = open_without_picture("[ScreenSaverMinutes]=<1>\n");
  ASSERT_NE(a, nullptr);
  for (uint16_t code : {kKeyEnter, kKeyDigit3}) {
    SCOPED_TRACE(code);
    run_ms(60 * 1000);
    ScreenSaverWindow* w = saver();
    ASSERT_NE(w, nullptr) << "the delay counts again after each close";
    key(code);
    EXPECT_EQ(app_->screenSaver, nullptr);
    EXPECT_FALSE(holds(app_, w)) << "removed by the root";
    EXPECT_EQ(a->channelEntry, nullptr) << "the key reached no one else";
    EXPECT_EQ(a->quickPopup, nullptr);
    EXPECT_EQ(kit_modal_top(), nullptr);
  }
  key(kKeyDigit3);
  EXPECT_NE(a->channelEntry, nullptr) << "the next digit goes to the main screen";
}

TEST_F(ScreenSaverTest, TheColourEntryGivesTheBackdropOrLeavesIt) {
  struct Case {
    const char* entry;
    uint32_t want;
  };
  // clang-format off
  const Case cases[] = {
      {"10212025000", 0xFFD41900},  // row 1, column 0
      {"10300025000", 0xFF111111},  // a red piece of 300: unchanged
      {"00255255256", 0xFF111111},  // a blue piece of 256
      {"", 0xFF111111},
      {"46057036089", 0xFF392459},  // row 4, column 6
      {"1021", 0xFF150000},         // a short entry: the missing pieces count 0
      {"10x12025000", 0xFF0C1900},  // a non-digit counts 0 in its place: red "x12" is 12
  };
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_EQ(ScreenSaver::colour_entry_backdrop(str(c.entry), ScreenSaver::kDefaultBackdrop), c.want) << c.entry;
  }
  EXPECT_EQ(ScreenSaver::colour_entry(1, 0, 0xFFD41900), "10212025000");
  EXPECT_EQ(ScreenSaver::colour_entry(4, 6, 0xFF392459), "46057036089");
  int32_t row = -1;
  int32_t column = -1;
  EXPECT_TRUE(ScreenSaver::colour_entry_cell(str("49000000000"), &row, &column));
  EXPECT_EQ(row, 4);
  EXPECT_EQ(column, 0) << "a column of 9 reads 0";
  EXPECT_TRUE(ScreenSaver::colour_entry_cell(str("7"), &row, &column));
  EXPECT_EQ(row, 0);
  EXPECT_FALSE(ScreenSaver::colour_entry_cell(str(""), &row, &column));

  // In the window: a red piece of 300 leaves the default backdrop.
  ASSERT_NE(open_without_picture("[ScreenSaverMinutes]=<1>\n[ScreenSaverColor]=<10300025000>\n"), nullptr);
  run_ms(60 * 1000);
  ASSERT_NE(saver(), nullptr);
  EXPECT_EQ(saver()->Backdrop->Colour, 0xFF111111u);
}

// ---- the choosers ----------------------------------------------------------------------------------

class ScreenSaverChoosers : public ScreenSaverTest {
 protected:
  template <typename T>
  T* show(KitClass* cls) {
    auto* d = static_cast<T*>(kit_new(cls, app_->activeApp));
    if (!d) return nullptr;
    d->closed = kit_slot(app_->activeApp, [](XObject*, XObject* sender) {
      if (auto* v = kit_as<Core::View>(sender, Core::ViewClass)) kit_group_remove(v);
    });
    kit_modal_begin(d);
    kit_pass();
    return d;
  }
};

TEST_F(ScreenSaverChoosers, TheDelayChooserFocusesTheStoredDelayAndStoresAndTimesTheChoice) {
  ASSERT_NE(open_without_picture("[ScreenSaverMinutes]=<30>\n"), nullptr);
  auto* d = show<ScreenSaver::ActivationDelayPopup>(&ScreenSaver::ActivationDelayPopupClass);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(kittest::corners(d->bounds), (kittest::Corners{0, 0, 190, 380}));
  for (int32_t k = 0; k < ScreenSaver::kDelayChoices; ++k) {
    EXPECT_EQ(kittest::corners(d->Buttons[static_cast<size_t>(k)]->bounds),
              (kittest::Corners{30, 30 + 40 * k, 160, 70 + 40 * k}));
  }
  EXPECT_EQ(kit_focused(app_), d->Buttons[7]) << "30 minutes";
  // Up to Off, and OK: the delay stops.
  EXPECT_TRUE(app_->inactivityTimer->enabled);
  for (int i = 0; i < 7; ++i) key(kKeyUp);
  EXPECT_EQ(kit_focused(app_), d->Buttons[0]);
  key(kKeyEnter);
  EXPECT_EQ(stored("ScreenSaverMinutes"), "0");
  EXPECT_FALSE(app_->inactivityTimer->enabled) << "Off stops the timer";
  EXPECT_FALSE(holds(app_->activeApp, d)) << "dismissed";

  // A stored 4 matches no button: the focus stays on the first.
  app_->settings->SetValue(ScreenSaver::DelayKey(), str("4"));
  d = show<ScreenSaver::ActivationDelayPopup>(&ScreenSaver::ActivationDelayPopupClass);
  EXPECT_EQ(kit_focused(app_), d->Buttons[0]);
  for (int i = 0; i < 5; ++i) key(kKeyDown);
  key(kKeyEnter);
  EXPECT_EQ(stored("ScreenSaverMinutes"), "10");
  EXPECT_TRUE(app_->inactivityTimer->enabled);
  EXPECT_EQ(app_->inactivityTimer->begin, 10 * 60 * 1000);

  // With a picture the choice is stored and the timer left to the root.
  channel_event(10, 1, 0);
  EXPECT_FALSE(app_->inactivityTimer->enabled);
  d = show<ScreenSaver::ActivationDelayPopup>(&ScreenSaver::ActivationDelayPopupClass);
  EXPECT_EQ(kit_focused(app_), d->Buttons[5]) << "10 minutes";
  key(kKeyDown);
  key(kKeyEnter);
  EXPECT_EQ(stored("ScreenSaverMinutes"), "15");
  EXPECT_FALSE(app_->inactivityTimer->enabled);
}

TEST_F(ScreenSaverChoosers, TheDelayChooserDismissesAfterItsTimeOutWithoutAChange) {
  ASSERT_NE(open_without_picture("[ScreenSaverMinutes]=<5>\n"), nullptr);
  auto* d = show<ScreenSaver::ActivationDelayPopup>(&ScreenSaver::ActivationDelayPopupClass);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(kit_focused(app_), d->Buttons[4]);
  key(kKeyDown);
  run_ms(14900);
  EXPECT_TRUE(holds(app_->activeApp, d));
  run_ms(200);
  EXPECT_FALSE(holds(app_->activeApp, d)) << "15,000 ms after the last key";
  EXPECT_EQ(stored("ScreenSaverMinutes"), "5");
}

TEST_F(ScreenSaverChoosers, TheColourChooserMovesByRowAndColumnAndStoresTheFocusedSwatch) {
  ASSERT_NE(open_without_picture("[ScreenSaverColor]=<46057036089>\n"), nullptr);
  auto* p = show<ScreenSaver::BackgroundColor>(&ScreenSaver::BackgroundColorClass);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(kittest::corners(p->bounds), (kittest::Corners{0, 0, 350, 270}));
  EXPECT_FALSE(p->BroadcastButton->visible);
  EXPECT_EQ(kittest::corners(p->Cell(1, 2)->bounds), (kittest::Corners{120, 80, 150, 110}));
  EXPECT_EQ(p->Row, 4);
  EXPECT_EQ(p->Column, 6);
  EXPECT_EQ(kit_focused(app_), p->Cell(4, 6));
  // RIGHT on column 6 and DOWN on row 4 change nothing but restart the time-out.
  run_ms(10000);
  key(kKeyRight);
  key(kKeyDown);
  EXPECT_EQ(kit_focused(app_), p->Cell(4, 6));
  run_ms(10000);
  EXPECT_TRUE(holds(app_->activeApp, p)) << "the time-out started again";
  // Up three rows, left six columns: row 1, column 0.
  for (int i = 0; i < 3; ++i) key(kKeyUp);
  for (int i = 0; i < 6; ++i) key(kKeyLeft);
  EXPECT_EQ(kit_focused(app_), p->Cell(1, 0));
  key(kKeyEnter);
  EXPECT_EQ(stored("ScreenSaverColor"), "10212025000");
  EXPECT_FALSE(holds(app_->activeApp, p));

  // UP on row 0 stays; the time-out stores the focused swatch.
  p = show<ScreenSaver::BackgroundColor>(&ScreenSaver::BackgroundColorClass);
  EXPECT_EQ(kit_focused(app_), p->Cell(1, 0));
  key(kKeyUp);
  key(kKeyUp);
  EXPECT_EQ(p->Row, 0);
  key(kKeyRight);
  EXPECT_EQ(kit_focused(app_), p->Cell(0, 1));
  run_ms(15100);
  EXPECT_EQ(stored("ScreenSaverColor"), "01217217217") << "0xFFD9D9D9 at row 0, column 1";
  EXPECT_FALSE(holds(app_->activeApp, p));

  // LEFT on column 0 dismisses without a change.
  p = show<ScreenSaver::BackgroundColor>(&ScreenSaver::BackgroundColorClass);
  key(kKeyLeft);
  key(kKeyLeft);
  EXPECT_FALSE(holds(app_->activeApp, p));
  EXPECT_EQ(stored("ScreenSaverColor"), "01217217217");
}

TEST_F(ScreenSaverChoosers, FreshSettingsFocusSwatchZeroAndTheWindowKeepsTheDefaultBackdrop) {
  ASSERT_NE(open_without_picture("[ScreenSaverMinutes]=<1>\n"), nullptr);
  auto* p = show<ScreenSaver::BackgroundColor>(&ScreenSaver::BackgroundColorClass);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(kit_focused(app_), p->Cell(0, 0));
  key(kKeyLeft);
  run_ms(60 * 1000);
  ASSERT_NE(saver(), nullptr);
  EXPECT_EQ(saver()->Backdrop->Colour, ScreenSaver::kDefaultBackdrop);
}

}  // namespace
