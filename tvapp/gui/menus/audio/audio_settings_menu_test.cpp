// The audio settings page in the real menu manager of the main screen
// (menus_testing.h), driven by the remote's keys, the middleware's sound
// entries in memory (audio_testing.h).
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "platform/steps/step_journal.h"
#include "tvapp/TMW/QE/api/tmw_api_settings.h"
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/menus/picture/alert_message.h"
#include "tvapp/gui/menus/audio/audio_settings_menu.h"
#include "tvapp/gui/menus/audio/audio_testing.h"
#include "tvapp/gui/menus/base/menus_testing.h"

namespace {

using audiotest::g_audio;

class AudioSettingsPage : public menutest::MenuBoard {
 protected:
  void SetUp() override {
    g_audio = {};
    g_audio.bass = 60;
    g_audio.treble = 40;
    g_audio.balance = -5;
    menutest::MenuBoard::SetUp();
  }
  // The menu on the Audio category, its settings page on the right (a signal in the main window or not).
  MenuSystem::AudioSettingsMenu* open_audio(bool signal = true) {
    if (!begin()) return nullptr;
    app_->pictureInWindow0 = signal ? 1 : 0;
    m_ = open_menu();
    if (!m_) return nullptr;
    press(kKeyDown);
    return kit_as<MenuSystem::AudioSettingsMenu>(m_->RightPage, MenuSystem::AudioSettingsMenuClass);
  }
  // Into the page from the category list: RIGHT to the list, OK on its first row.
  void enter() {
    press(kKeyRight);
    press(kKeyEnter);
  }
  MenuSystem::MenuSystem* m_ = nullptr;
};

TEST_F(AudioSettingsPage, TheRowsShowTheStoredValuesAndEachStepReachesTheMiddleware) {
  MenuSystem::AudioSettingsMenu* p = open_audio();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->Rows[MenuSystem::kBass]->CurrentValue, 60);
  EXPECT_EQ(p->Rows[MenuSystem::kTreble]->CurrentValue, 40);
  EXPECT_EQ(p->Rows[MenuSystem::kBalance]->CurrentValue, -5) << "a negative balance shown as read";
  EXPECT_EQ(p->Rows[MenuSystem::kBalance]->Minimum, -50);
  for (int32_t i : {MenuSystem::kBass, MenuSystem::kTreble}) {
    EXPECT_EQ(p->Rows[i]->Minimum, 0);
    EXPECT_EQ(p->Rows[i]->Maximum, 100);
    EXPECT_TRUE(p->Rows[i]->focusable);
  }
  enter();
  ASSERT_TRUE(p->focused);
  ASSERT_EQ(p->GetFocusedItem(), p->Rows[MenuSystem::kBass]);
  // Bass up to the top: one setter call per step, read back, never past 100.
  press(kKeyEnter);
  ASSERT_TRUE(p->Rows[MenuSystem::kBass]->Editing);
  steps::clear();
  for (int i = 0; i < 45; ++i) press(kKeyRight);
  EXPECT_EQ(steps::count("TMW_SetBass"), 40u) << "one call per step, none past the top";
  int32_t bass = -1;
  EXPECT_EQ(TMW_GetBass(&bass), 0);
  EXPECT_EQ(bass, 100);
  EXPECT_EQ(p->Rows[MenuSystem::kBass]->CurrentValue, 100);
  press(kKeyDown);
  EXPECT_EQ(p->GetFocusedItem(), p->Rows[MenuSystem::kBass]) << "editing keeps the focus on the row";
  press(kKeyEnter);
  EXPECT_FALSE(p->Rows[MenuSystem::kBass]->Editing);
  // Treble down to the bottom, never below 0.
  press(kKeyDown);
  ASSERT_EQ(p->GetFocusedItem(), p->Rows[MenuSystem::kTreble]);
  press(kKeyEnter);
  for (int i = 0; i < 45; ++i) press(kKeyLeft);
  int32_t treble = -1;
  EXPECT_EQ(TMW_GetTreble(&treble), 0);
  EXPECT_EQ(treble, 0);
  press(kKeyEnter);
  // Balance down to -50.
  press(kKeyDown);
  ASSERT_EQ(p->GetFocusedItem(), p->Rows[MenuSystem::kBalance]);
  press(kKeyEnter);
  for (int i = 0; i < 50; ++i) press(kKeyLeft);
  int32_t balance = 0;
  EXPECT_EQ(TMW_GetBalance(&balance), 0);
  EXPECT_EQ(balance, -50);
  EXPECT_EQ(m_, manager()) << "the menu stays open while the user adjusts";
}

// The rows' arrows (up, down, left, right): bass none up, balance none down, left on each, right never; the rows at
// their places.
TEST_F(AudioSettingsPage, EachRowsArrowsAndPlace) {
  MenuSystem::AudioSettingsMenu* p = open_audio();
  ASSERT_NE(p, nullptr);
  const struct {
    int32_t row;
    std::array<uint8_t, 4> arrows;
    int32_t top;
  } kRows[] = {
      {MenuSystem::kBass, {0, 1, 1, 0}, 68},
      {MenuSystem::kTreble, {1, 1, 1, 0}, 102},
      {MenuSystem::kBalance, {1, 0, 1, 0}, 136},
  };
  for (const auto& r : kRows) {
    SCOPED_TRACE(testing::Message() << "row " << r.row);
    const auto* row = p->Rows[r.row];
    ASSERT_NE(row, nullptr);
    EXPECT_EQ((std::array<uint8_t, 4>{row->UpArrow, row->DownArrow, row->LeftArrow, row->RightArrow}), r.arrows);
    EXPECT_EQ((std::array{row->bounds.x1, row->bounds.y1, row->bounds.x2, row->bounds.y2}),
              (std::array{20, r.top, 290, r.top + 30}));
  }
}

TEST_F(AudioSettingsPage, APresetTheSurroundOrOutputKindNineLeaveOnlyBalanceFocusable) {
  struct Case {
    int32_t preset;
    uint32_t mode;
    uint32_t kind;
    int32_t outputAnswer;
    bool locked;
  };
  const Case cases[] = {
      {0, 0, 1, 0, false}, {3, 0, 1, 0, true},  {0, 1, 1, 0, true}, {0, 2, 1, 0, false},  // BBE leaves the tone rows
      {0, 0, 9, 0, true},  {0, 0, 9, 2, false},  // a failed output read counts as kind 1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.preset << " " << c.mode << " " << c.kind << " " << c.outputAnswer);
    g_audio.preset = c.preset;
    g_audio.advancedMode = c.mode;
    g_audio.outputKind = c.kind;
    g_audio.outputAnswer = c.outputAnswer;
    MenuSystem::AudioSettingsMenu* p = open_audio();
    ASSERT_NE(p, nullptr);
    for (int32_t i : {MenuSystem::kBass, MenuSystem::kTreble}) {
      EXPECT_EQ(p->Rows[i]->focusable, c.locked ? 0 : 1);
      EXPECT_EQ(p->Rows[i]->TextColorNormal, c.locked ? MenuSystem::kSoundGrey : 0xFFFFFFFFu);
    }
    EXPECT_EQ(p->Rows[MenuSystem::kBalance]->UpArrow, c.locked ? 0 : 1);
    if (c.locked) {
      enter();
      EXPECT_EQ(p->GetFocusedItem(), p->Rows[MenuSystem::kBalance]);
      press(kKeyUp);
      EXPECT_EQ(p->GetFocusedItem(), p->Rows[MenuSystem::kBalance]) << "balance is the top";
    }
    TearDown();
    SetUp();
  }
}

TEST_F(AudioSettingsPage, WithoutASignalOffTheTunerTheAlertShowsAndTheNextFocusGoesToTheList) {
  MenuSystem::AudioSettingsMenu* p = open_audio(false);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(steps::count("TMW_GetBass"), 0u) << "nothing read without sound settings";
  press(kKeyRight);
  press(kKeyEnter);
  ASSERT_NE(p->Alert, nullptr);
  EXPECT_TRUE(p->Alert->focused);
  EXPECT_EQ(p->Alert->bounds.x1, p->bounds.x1 + 10);
  EXPECT_EQ(p->Alert->bounds.y1, p->bounds.y1);
  EXPECT_EQ(p->focus, nullptr) << "no row takes the focus";
  press(kKeyLeft);  // LEFT closes the alert
  EXPECT_EQ(p->Alert, nullptr);
  EXPECT_TRUE(m_->LeftPage->focused) << "the focus gain after the alert goes to the category list";
}

// The page placed while the channel is still being acquired reads nothing; when the owner enters it once the picture
// is there, it reads the stored values and the tone lock before a row takes the focus.
TEST_F(AudioSettingsPage, APagePlacedBeforeTheSignalReadsTheValuesWhenItTakesTheFocus) {
  g_audio.advancedMode = 1;  // the surround on: only balance may take the focus
  MenuSystem::AudioSettingsMenu* p = open_audio(false);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(steps::count("TMW_GetBass"), 0u) << "nothing read without sound settings";
  app_->pictureInWindow0 = 1;
  enter();
  ASSERT_TRUE(p->focused);
  EXPECT_EQ(p->Alert, nullptr);
  EXPECT_EQ(p->Rows[MenuSystem::kBass]->CurrentValue, 60);
  EXPECT_EQ(p->Rows[MenuSystem::kTreble]->CurrentValue, 40);
  EXPECT_EQ(p->Rows[MenuSystem::kBalance]->CurrentValue, -5);
  for (int32_t i : {MenuSystem::kBass, MenuSystem::kTreble}) EXPECT_EQ(p->Rows[i]->focusable, 0);
  ASSERT_EQ(p->GetFocusedItem(), p->Rows[MenuSystem::kBalance]);
  press(kKeyEnter);
  press(kKeyLeft);
  int32_t balance = 0;
  EXPECT_EQ(TMW_GetBalance(&balance), 0);
  EXPECT_EQ(balance, -6) << "one step down from the stored value";
}

}  // namespace
