// The picture category's pages, the picture settings page with its slider
// bar and choosers, the PC settings page and the menu's alert, in the real
// menu manager of the main screen (menus_testing.h) driven by the remote's
// keys, the middleware's picture entries in memory (picture_testing.h and
// the dialogs' ../../dialogs/dialogs_testing.h).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "picture_texts.h"
#include "platform/steps/step_journal.h"
#include "platform/testing/standin.h"
#include "tvapp/TMW/QE/api/tmw_api_settings.h"
#include "tvapp/gui/app/gui_events.h"
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/app/input_source.h"
#include "tvapp/gui/data/gui_data_testing.h"
#include "tvapp/gui/dialogs/dialogs_testing.h"
#include "tvapp/gui/menus/picture/alert_message.h"
#include "tvapp/gui/menus/base/menus_testing.h"
#include "tvapp/gui/menus/picture/pc_settings_menu.h"
#include "tvapp/gui/menus/picture/picture_dialogs.h"
#include "tvapp/gui/menus/picture/picture_menu.h"
#include "tvapp/gui/menus/picture/picture_settings_menu.h"
#include "tvapp/gui/menus/picture/picture_testing.h"
#include "tvapp/gui/multimedia/music_player.h"
#include "tvapp/gui/screen/active_app.h"
#include "tvapp/gui/dialogs/source_labels.h"

namespace {

// The music player the media browser answers while a test sets one.
XObject* g_player = nullptr;

}  // namespace

// Answers with the test's own g_player and records whether a browser was passed, 1 or 0. The
// pointer is null unless a test sets it, which stands for a browser without a player.
VYR_STANDIN(XObject*, MultiMedia_MediaBrowser_GetMusicPlayer, (Core::View* browser)) {
  steps::step("MultiMedia::MediaBrowser::GetMusicPlayer", browser ? 1u : 0u);
  return g_player;
}
// The song's picture the player asks the middleware to draw.
VYR_STANDIN(int32_t, TMW_RenderMp3Picture, (int32_t id, int32_t x, int32_t y, uint32_t width, uint32_t height)) {
  // The answer is whatever the journal scripts for this step. The coordinates are recorded as
  // unsigned words, so a test has to cast its expected values the same way.
  return steps::step("TMW_RenderMp3Picture", static_cast<uint32_t>(id), static_cast<uint32_t>(x),
                     static_cast<uint32_t>(y), width, height);
}

namespace {

using dialogstest::g_pas;
using picturetest::g_picture;

// Copies the kit's string character by character, narrowing each to a char, so that captions
// compare with plain literals such as "-7" and print readably when a check fails.
std::string text_of(const Core::String* s) {
  std::string t;
  for (uint32_t i = 0; i < kit_string_length(s); ++i) t += static_cast<char>(kit_string_at(s, i));
  return t;
}

// Fixture for the picture pages. Its helpers move through the menu by key presses alone, so each
// one depends on where the focus stands when it is called; the comment at each helper gives its
// starting point.
class PicturePages : public menutest::MenuBoard {
 protected:
  void SetUp() override {
    g_pas = {};
    g_picture = {};
    g_player = nullptr;
    menutest::MenuBoard::SetUp();
  }
  // The menu on the Picture category (the main page's third row), the main window showing a picture or not.
  MenuSystem::MenuSystem* open_picture(bool picture = true, const std::string& file = "[SetupStep]=<9>\n") {
    // The file text holds the stored settings the test starts with, so a label or a remembered
    // choice must be in it before begin() runs.
    if (!begin(file)) return nullptr;
    // Set before the menu opens, because the settings page reads its values on opening only when
    // the main window has a picture.
    app_->pictureInWindow0 = picture ? 1 : 0;
    MenuSystem::MenuSystem* m = open_menu();
    if (!m) return nullptr;
    press(kKeyDown);
    press(kKeyDown);
    // Null here means the two DOWN presses did not land on the Picture category, so a caller's
    // null check also covers the navigation.
    return kit_is(m->LeftPage, &MenuSystem::PictureMenuSTBClass) ? m : nullptr;
  }
  // Looks up the page in the right pane. It is there as soon as its category or row is selected,
  // before the focus enters it.
  MenuSystem::PictureSettingsMenu* settings(MenuSystem::MenuSystem* m) {
    return kit_as<MenuSystem::PictureSettingsMenu>(m->RightPage, MenuSystem::PictureSettingsMenuClass);
  }
  // Into the picture settings page: RIGHT to the list, OK on its first row.
  MenuSystem::PictureSettingsMenu* enter_settings(MenuSystem::MenuSystem* m) {
    // The page is looked up again after the keys, so a caller can compare it with the one shown
    // before and prove that entering does not build a new page.
    press(kKeyRight);
    press(kKeyEnter);
    return settings(m);
  }
  // Corners on the screen, not within the parent: left, top, right, bottom. For example {560, 75,
  // 860, 445} is 300 wide and 370 high.
  static kittest::Corners at(const Core::View* v) { return kittest::corners(kit_view_screen(v)); }
  static std::vector<uint32_t> last(const char* name) { return screentest::ScreenBoard::last_words(name); }
  // The slider bar over the brightness row: UP five times from the preset button, then OK.
  PictureSettings::PopUpEditSetting* brightness_bar(MenuSystem::PictureSettingsMenu* p) {
    // The five value rows lie above the preset button, so five UP presses pass sharpness, hue,
    // saturation and contrast and end on brightness. Called again with the focus already on
    // brightness, the presses have to leave it there, which the check below confirms.
    for (int i = 0; i < 5; ++i) press(kKeyUp);
    EXPECT_EQ(p->focus, p->Rows[MenuSystem::kBrightness]);
    press(kKeyEnter);
    return p->SliderBar;
  }
};

// Values are stored first and the menu opened afterwards, so the counts show what merely
// displaying the page sends to the middleware.
TEST_F(PicturePages, OpeningThePageSendsEachValueBackThreeTimesAndOnlyAChangedPresetReadsThemAgain) {
  g_picture.values[0] = 40;
  g_picture.values[1] = 45;
  g_picture.values[2] = 55;
  g_picture.values[3] = -7;
  g_picture.values[4] = 60;
  // Cleared before the menu opens, not after: the page sends its values while the category is
  // being shown, without being entered.
  steps::clear();
  MenuSystem::MenuSystem* m = open_picture();
  ASSERT_NE(m, nullptr);
  MenuSystem::PictureSettingsMenu* p = settings(m);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(at(p), (kittest::Corners{560, 75, 860, 445}));
  const char* setters[] = {"TMW_SetBrightness", "TMW_SetContrast", "TMW_SetSaturation", "TMW_SetHue",
                           "TMW_SetSharpness"};
  const int32_t expected[] = {40, 45, 55, -7, 60};
  uint64_t total = 0;
  for (int i = 0; i < MenuSystem::kPictureValueRows; ++i) {
    SCOPED_TRACE(setters[i]);
    EXPECT_EQ(steps::count(setters[i]), 3u) << "the value, the maximum and the minimum";
    total += steps::count(setters[i]);
    // The journal keeps unsigned words, so both sides are cast: hue's -7 is compared as
    // 4294967289. The first word is the window, 0.
    EXPECT_EQ(last(setters[i]), (std::vector<uint32_t>{0, static_cast<uint32_t>(expected[i])}));
    EXPECT_EQ(g_picture.values[i], expected[i]) << "reads back unchanged";
    EXPECT_EQ(p->Rows[i]->CurrentValue, expected[i]);
  }
  EXPECT_EQ(total, 15u);
  EXPECT_EQ(text_of(p->Rows[MenuSystem::kHue]->ValueText), "-7");
  EXPECT_EQ(p->Rows[MenuSystem::kHue]->Minimum, -50);
  // The preset chooser over the preset in force (1): opening it applies 1 again and reads nothing.
  g_pas.preset = 1;
  ASSERT_EQ(enter_settings(m), p);
  EXPECT_EQ(p->focus, p->PresetButton) << "nothing remembered yet";
  // Entering the page is left out of the counts from here, so they belong to the chooser alone.
  steps::clear();
  press(kKeyEnter);
  auto* c = kit_as<PictureSettings::Chooser>(p->OpenChooser, PictureSettings::PopUpPresetsClass);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->focus, c->Buttons[1]);
  EXPECT_EQ(last("TMW_SetVideoPreset"), (std::vector<uint32_t>{0, 1}));
  EXPECT_EQ(steps::count("TMW_GetBrightness"), 0u) << "the same preset reads nothing again";
  // Moving the focus in the chooser applies the preset at once; no OK is needed. The page's copy
  // and its button caption follow in the same key press.
  press(kKeyDown);
  EXPECT_EQ(g_pas.preset, 2);
  EXPECT_EQ(p->Preset, 2);
  EXPECT_EQ(text_of(p->PresetButton->Caption), text_of(MenuSystem::PresetName(2)));
  EXPECT_EQ(steps::count("TMW_GetBrightness"), 1u) << "a changed preset reads the values again";
  EXPECT_EQ(steps::count("TMW_GetNoiseReduction"), 1u);
  EXPECT_EQ(steps::count("TMW_GetColorTemperature"), 1u);
  // Through all five presets: each one sent.
  press(kKeyUp);
  // The focus stood on preset 2, so two UP presses reach 0. The journal is cleared only then, and
  // the four DOWN presses send 1, 2, 3 and 4.
  press(kKeyUp);
  steps::clear();
  for (int i = 0; i < 4; ++i) press(kKeyDown);
  EXPECT_EQ(steps::count("TMW_SetVideoPreset"), 4u);
  EXPECT_EQ(g_pas.preset, 4);
  press(kKeyDown);
  EXPECT_EQ(g_pas.preset, 4) << "no wrap below the last";
  // Closing does not restore the preset that was in force when the chooser opened, since each step
  // has already been applied.
  press(kKeyLeft);
  EXPECT_EQ(p->OpenChooser, nullptr) << "LEFT closed the chooser";
  EXPECT_EQ(g_pas.preset, 4) << "the last choice stays";
  EXPECT_EQ(text_of(p->PresetButton->Caption), text_of(MenuSystem::PresetName(4)));
}

// Follows one bar from brightness to sharpness: stepping, changing to the next value and closing
// with OK.
TEST_F(PicturePages, TheSliderBarStepsOneValueAtATimeAndUpAndDownWalkTheValuesWithTheMenuHidden) {
  g_picture.values[0] = 40;
  MenuSystem::MenuSystem* m = open_picture();
  ASSERT_NE(m, nullptr);
  MenuSystem::PictureSettingsMenu* p = enter_settings(m);
  ASSERT_NE(p, nullptr);
  // Must come after the page has opened, because its refresh sends brightness three times and
  // would spoil the zero expected below.
  steps::clear();
  PictureSettings::PopUpEditSetting* bar = brightness_bar(p);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(steps::count("TMW_SetBrightness"), 0u) << "showing the bar sends nothing";
  EXPECT_EQ(at(bar), (kittest::Corners{205, 430, 755, 510}));
  // The bar is the top modal view, so it gets the remote's keys ahead of the page below it.
  EXPECT_EQ(kit_modal_top(), bar);
  for (Core::View* v : {static_cast<Core::View*>(m->MainPage), static_cast<Core::View*>(m->LeftPage),
                        static_cast<Core::View*>(m->RightPage), static_cast<Core::View*>(m->Background)})
    EXPECT_FALSE(v->visible) << "the whole menu is hidden";
  for (int i = 0; i < 3; ++i) press(kKeyRight);
  EXPECT_EQ(steps::count("TMW_SetBrightness"), 3u) << "one call per step";
  int32_t read = 0;
  // Read through the middleware's getter rather than from the slider, to prove that the steps
  // arrived: 40 and three steps give 43.
  EXPECT_EQ(TMW_GetBrightness(0, &read), 0);
  EXPECT_EQ(read, 43);
  EXPECT_EQ(text_of(bar->ValueView->String), "43");
  press(kKeyUp);
  EXPECT_EQ(p->SliderBar, bar) << "UP in brightness does nothing";
  press(kKeyDown);
  ASSERT_NE(p->SliderBar, nullptr);
  // DOWN puts a new bar in place of the old one. From here the old pointer serves only for
  // comparing addresses and must not be followed.
  EXPECT_NE(p->SliderBar, bar);
  EXPECT_EQ(text_of(p->SliderBar->Caption), text_of(MenuSystem::PictureValueLabel(MenuSystem::kContrast)));
  EXPECT_FALSE(m->MainPage->visible) << "still hidden";
  // From contrast, three presses go through saturation and hue to sharpness, the last value.
  for (int i = 0; i < 3; ++i) press(kKeyDown);
  PictureSettings::PopUpEditSetting* sharpness = p->SliderBar;
  ASSERT_NE(sharpness, nullptr);
  EXPECT_EQ(text_of(sharpness->Caption), text_of(MenuSystem::PictureValueLabel(MenuSystem::kSharpness)));
  press(kKeyDown);
  EXPECT_EQ(p->SliderBar, sharpness) << "DOWN in sharpness does nothing";
  press(kKeyRight);
  const std::string out = press(kKeyEnter);
  EXPECT_EQ(p->SliderBar, nullptr);
  EXPECT_TRUE(m->MainPage->visible);
  EXPECT_TRUE(p->visible);
  EXPECT_EQ(p->focus, p->Rows[MenuSystem::kSharpness]) << "the edited row keeps the focus";
  EXPECT_EQ(p->Rows[MenuSystem::kSharpness]->CurrentValue, 51);
  EXPECT_EQ(p->LastExit, nullptr) << "OK hands over nothing";
  EXPECT_NE(out.find("slider bar closed, exit 0"), std::string::npos) << out;
}

// The refused set is tried first. Then the bar is opened three times over and closed in three
// ways, so each close must leave the page ready for the next opening.
TEST_F(PicturePages, ARefusedSetPutsTheSliderBackAndEveryCloseButOkHandsOverExitReasonOne) {
  MenuSystem::MenuSystem* m = open_picture();
  ASSERT_NE(m, nullptr);
  MenuSystem::PictureSettingsMenu* p = enter_settings(m);
  ASSERT_NE(p, nullptr);
  PictureSettings::PopUpEditSetting* bar = brightness_bar(p);
  ASSERT_NE(bar, nullptr);
  // With this answer the set fails and the stored value stays at 50, so the slider has to return
  // from 51 to what it reads back.
  g_picture.setAnswer = 6;  // a scan runs
  const std::string out = press(kKeyRight);
  EXPECT_NE(out.find("TMW_SetBrightness returned ERROR result code = 6\n"), std::string::npos) << out;
  // The slider, its inner bar and the number beside it each hold the value separately, so all
  // three are checked after the refusal.
  EXPECT_EQ(bar->Slider->Value, 50) << "back to the value read";
  EXPECT_EQ(bar->Slider->Bar->Value, 50);
  EXPECT_EQ(text_of(bar->ValueView->String), "50");
  g_picture.setAnswer = 0;
  // Closed by the time-out, by a channel key and by MENU: exit kind 1 each time.
  run_ms(15000);
  EXPECT_EQ(p->SliderBar, nullptr);
  auto* reason = kit_as<PictureSettings::ExitReason>(p->LastExit, PictureSettings::ExitReasonClass);
  ASSERT_NE(reason, nullptr);
  EXPECT_EQ(reason->Kind, 1);
  EXPECT_TRUE(m->MainPage->visible);
  EXPECT_TRUE(p->focused) << "page focused after the time-out";
  // The next brightness_bar() call relies on this: the focus has to be back on the page, on the
  // edited row, for its keys to arrive.
  EXPECT_EQ(p->focus, p->Rows[0]);
  ASSERT_NE(brightness_bar(p), nullptr);
  press(kKeyChannelUp);
  // Fetched again, because the reason taken after the time-out belongs to an earlier close.
  reason = kit_as<PictureSettings::ExitReason>(p->LastExit, PictureSettings::ExitReasonClass);
  ASSERT_NE(reason, nullptr);
  EXPECT_EQ(reason->Kind, 1);
  ASSERT_NE(brightness_bar(p), nullptr);
  // MENU closes the bar and then the whole menu, so p must not be read afterwards. The exit kind
  // is taken from the trace instead of p->LastExit.
  const std::string menu = press(kKeyMenu);
  EXPECT_NE(menu.find("slider bar closed, exit 1"), std::string::npos) << menu;
  EXPECT_EQ(manager(), nullptr) << "MENU went on and closed the menu";
}

// Covers a chooser whose button order differs from its values, and a slider at the lower end of a
// range that goes below zero.
TEST_F(PicturePages, TheChoosersOrderTheirValuesAndAStoredValueOfNoButtonFocusesTheDefault) {
  // No button carries 5. The page therefore shows the name of value 2, and the chooser opens on
  // that value's button.
  g_picture.temperature = 5;
  g_picture.values[3] = -49;
  MenuSystem::MenuSystem* m = open_picture();
  ASSERT_NE(m, nullptr);
  MenuSystem::PictureSettingsMenu* p = enter_settings(m);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(text_of(p->TemperatureButton->Caption), text_of(MenuSystem::ColorTemperatureName(2)));
  // The buttons follow each other as preset, noise reduction, colour temperature, so two DOWN
  // presses from the preset button are needed.
  press(kKeyDown);
  press(kKeyDown);
  ASSERT_EQ(p->focus, p->TemperatureButton);
  steps::clear();
  press(kKeyEnter);
  auto* c = kit_as<PictureSettings::Chooser>(p->OpenChooser, PictureSettings::PopUpColorTemperatureClass);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->Count, 3);
  // A button's position is not its value: positions 0, 1 and 2 carry the values 1, 2 and 0. Code
  // that takes the focused position for the value would send the wrong temperature.
  EXPECT_EQ((std::vector<int32_t>{PictureSettings::ChooserValue(c, 0), PictureSettings::ChooserValue(c, 1),
                                  PictureSettings::ChooserValue(c, 2)}),
            (std::vector<int32_t>{1, 2, 0}));
  EXPECT_EQ(c->focus, c->Buttons[1]) << "the middle button";
  // Opening applies the focused button's value, so the stored 5 is already replaced by 2 before
  // any choice is made.
  EXPECT_EQ(last("TMW_SetColorTemperature"), std::vector<uint32_t>{2});
  // Position 2 carries value 0, which is why moving down lowers the temperature value from 2 to 0.
  press(kKeyDown);
  EXPECT_EQ(g_picture.temperature, 0);
  EXPECT_EQ(p->ColorTemperature, 0);
  press(kKeyEnter);
  EXPECT_EQ(p->OpenChooser, nullptr);
  // Hue below zero, with its minus sign, down to -50 in the bar.
  EXPECT_EQ(text_of(p->Rows[MenuSystem::kHue]->ValueText), "-49");
  // Four steps up from the temperature button: noise reduction, preset, sharpness, hue.
  press(kKeyUp);
  press(kKeyUp);
  press(kKeyUp);
  press(kKeyUp);
  ASSERT_EQ(p->focus, p->Rows[MenuSystem::kHue]);
  press(kKeyEnter);
  ASSERT_NE(p->SliderBar, nullptr);
  press(kKeyLeft);
  EXPECT_EQ(g_picture.values[3], -50);
  EXPECT_EQ(text_of(p->SliderBar->ValueView->String), "-50");
  EXPECT_FALSE(p->SliderBar->Slider->LeftArrow) << "at the minimum";
  // The step from -49 to -50 was sent; clearing it leaves only the press at the minimum to be
  // counted.
  steps::clear();
  press(kKeyLeft);
  EXPECT_EQ(steps::count("TMW_SetHue"), 0u) << "nothing below the minimum";
}

// Also shows how the two time-outs follow each other: the page's own waits while a chooser is
// open.
TEST_F(PicturePages, TheTitleIsFollowedDirectlyByTheInputsLabelAndTheNoiseChooserOpensOnTheLevelShown) {
  guidatatest::g_mw.source[0] = 1;  // the second input: its label's key counts from 1
  g_picture.noise = 2;
  MenuSystem::MenuSystem* m = open_picture(true, "[SetupStep]=<9>\n[Source2Label]=<Cable Box>\n");
  ASSERT_NE(m, nullptr);
  MenuSystem::PictureSettingsMenu* p = settings(m);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(text_of(dialogs::source_label_key(1)), "Source2Label");
  // The label is appended with no space or other separator, so the expected text runs together on
  // purpose.
  EXPECT_EQ(text_of(p->Title->String), "Picture SettingsCable Box");
  EXPECT_EQ(text_of(p->NoiseButton->Caption), text_of(MenuSystem::NoiseReductionName(2)));
  ASSERT_EQ(enter_settings(m), p);
  press(kKeyDown);
  ASSERT_EQ(p->focus, p->NoiseButton);
  steps::clear();
  press(kKeyEnter);
  auto* c = kit_as<PictureSettings::Chooser>(p->OpenChooser, PictureSettings::PopUpNoiseReductionClass);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->Count, 4);
  // For noise reduction the level and the button's position are the same, unlike the colour
  // temperature: level 2 is button 2.
  EXPECT_EQ(c->focus, c->Buttons[2]);
  EXPECT_EQ(last("TMW_SetNoiseReduction"), std::vector<uint32_t>{2}) << "opening sends the level again";
  // Every step applies its level; the page's button follows.
  press(kKeyDown);
  press(kKeyUp);
  press(kKeyUp);
  // Opening sent 2, then DOWN sent 3 and the two UP presses 2 and 1, which makes four calls and
  // leaves level 1.
  EXPECT_EQ(steps::count("TMW_SetNoiseReduction"), 4u);
  EXPECT_EQ(g_picture.noise, 1u);
  EXPECT_EQ(p->NoiseReduction, 1);
  EXPECT_EQ(text_of(p->NoiseButton->Caption), text_of(MenuSystem::NoiseReductionName(1)));
  // Stopping at 14,000 ms first proves that the chooser does not close early; the next 1,000 ms
  // complete its time-out.
  run_ms(14000);
  EXPECT_NE(p->OpenChooser, nullptr);
  run_ms(1000);
  EXPECT_EQ(p->OpenChooser, nullptr) << "the chooser's time-out, 15,000 ms after its last key";
  ASSERT_NE(manager(), nullptr) << "the page's time-out waited for the chooser";
  EXPECT_EQ(g_picture.noise, 1u) << "the last choice stays";
  // The page's time starts over when the chooser closes, so the menu stays for another full 15,000
  // ms.
  run_ms(15000);
  EXPECT_EQ(manager(), nullptr) << "then the page's own time-out";
}

// The alert takes the place of the rows when the page is entered without a picture.
TEST_F(PicturePages, WithoutAPictureThePageShowsTheAlertAndLeftGoesBackToTheList) {
  MenuSystem::MenuSystem* m = open_picture(false);
  ASSERT_NE(m, nullptr);
  MenuSystem::PictureSettingsMenu* p = settings(m);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(steps::count("TMW_GetBrightness"), 0u) << "no refresh without a picture";
  press(kKeyRight);
  press(kKeyEnter);
  MenuSystem::AlertMessageSTB* alert = p->Alert;
  ASSERT_NE(alert, nullptr);
  // The alert belongs to the menu manager, not to the page, which only points to it. Closing it
  // has to do both: remove it from the manager and clear p->Alert.
  EXPECT_EQ(alert->parent, m);
  EXPECT_EQ(at(alert), (kittest::Corners{570, 75, 860, 425}));
  EXPECT_TRUE(alert->Button->focused);
  EXPECT_EQ(p->focus, nullptr) << "no row takes the focus";
  EXPECT_EQ(text_of(alert->Text), text_of(kit_text({&kPictureTexts, kPictureTexts_ALERT_NO_PICTURE})));
  press(kKeyDown);
  EXPECT_TRUE(holds(m, alert)) << "DOWN goes on to the menu and leaves the alert";
  // Whether the manager saw the key can be told only from its trace line, so the absence of that
  // line shows that the alert kept LEFT to itself.
  const std::string out = press(kKeyLeft);
  EXPECT_EQ(out.find("Left key received by MenuSystem"), std::string::npos) << "LEFT is the alert's own";
  // The alert may be gone by now, so its pointer is only compared with the manager's children.
  EXPECT_FALSE(holds(m, alert));
  EXPECT_EQ(p->Alert, nullptr);
  EXPECT_TRUE(m->LeftPage->focused) << "the next focus gain goes to the category list";
  // MENU under a new alert reaches the manager.
  press(kKeyEnter);
  ASSERT_NE(p->Alert, nullptr);
  const std::string menu = press(kKeyMenu);
  EXPECT_NE(menu.find("Menu key received by MenuSystem"), std::string::npos) << menu;
  EXPECT_EQ(manager(), nullptr);
}

// The alert is made on its own, without the page. Text stays null while the view already shows the
// default message, so a null Text does not mean an empty alert.
TEST_F(PicturePages, AnAlertWithoutAMessageShowsTheDefaultOne) {
  ASSERT_NE(begin(), nullptr);
  auto* alert = static_cast<MenuSystem::AlertMessageSTB*>(kit_new(&MenuSystem::AlertMessageSTBClass, nullptr));
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->Text, nullptr);
  EXPECT_EQ(text_of(alert->MessageView->String), text_of(kit_text({&kPictureTexts, kPictureTexts_ALERT_DEFAULT})));
  EXPECT_EQ(alert->Backdrop->Colour, MenuSystem::kAlertBackdrop);
  EXPECT_EQ(kittest::corners(alert->Button->bounds), (kittest::Corners{82, 232, 196, 262}));
}

TEST_F(PicturePages, TheListLeavesOutBlueStretchAndShowsTheStates) {
  g_pas.viewMode = 1;
  g_picture.onOff[0] = 1;
  MenuSystem::MenuSystem* m = open_picture();
  ASSERT_NE(m, nullptr);
  auto* list = kit_as<MenuSystem::PictureMenuSTB>(m->LeftPage, MenuSystem::PictureMenuSTBClass);
  ASSERT_NE(list, nullptr);
  // The row object still exists but has no parent, so code that walks Rows must not take every
  // entry for a visible one.
  EXPECT_EQ(list->Rows[MenuSystem::kListBlueStretch]->parent, nullptr);
  // Game mode and reset picture stand 30 apart, at 130 and 160.
  EXPECT_EQ(list->Rows[MenuSystem::kListGameMode]->bounds.y1, 130);
  EXPECT_EQ(list->Rows[MenuSystem::kListResetPicture]->bounds.y1, 160);
  // The cast is not checked, so this may be called only for rows that are SubMenuStateItem
  // objects.
  auto state = [&](int row) { return text_of(static_cast<SkinBin::SubMenuStateItem*>(list->Rows[row])->StateText); };
  EXPECT_EQ(state(MenuSystem::kListAspect), "Full Screen") << "the list's own text for mode 1";
  EXPECT_EQ(state(MenuSystem::kListDynamicContrast), "On");
  EXPECT_EQ(state(MenuSystem::kListFleshTone), "Off");
  EXPECT_EQ(state(MenuSystem::kListGameMode), "Off");
  // With a computer picture a stored mode 3 is named as mode 0.
  g_pas.pcSignal = 1;
  g_pas.viewMode = 3;
  // The values were changed behind the list's back, so it has to be told to read the view mode
  // again.
  list->UpdateAspectItem();
  EXPECT_EQ(state(MenuSystem::kListAspect), "Normal");
}

// Modes 3 and 4 get no row on a computer picture, so both the page's layout and its mark have to
// cope with a stored mode that cannot be shown.
TEST_F(PicturePages, OnAComputerPictureTheAspectPageHasFiveRowsAndTheCustomModeOverMusicRedrawsTheArt) {
  g_pas.pcSignal = 1;
  g_pas.viewMode = 4;
  guidatatest::g_mw.source_types = {1, 5, 8};
  // An index into the source types above: 2 picks the third entry, type 8.
  guidatatest::g_mw.source[0] = 2;  // the USB music source in the main window
  MenuSystem::MenuSystem* m = open_picture();
  ASSERT_NE(m, nullptr);
  press(kKeyRight);
  press(kKeyDown);  // the aspect row
  auto* page = kit_as<MenuSystem::ChoicePage>(m->RightPage, MenuSystem::AspectRatioMenuClass);
  ASSERT_NE(page, nullptr);
  std::vector<int32_t> shown;
  for (int i = 0; i < MenuSystem::kViewModes; ++i) {
    // All rows exist in the array; only those whose parent is the page are shown.
    if (page->Rows[i]->parent == page) shown.push_back(i);
  }
  EXPECT_EQ(shown, (std::vector<int32_t>{0, 1, 2, 5, 6}));
  EXPECT_EQ(page->Rows[5]->bounds.y1, 158);
  EXPECT_EQ(page->Rows[6]->bounds.y1, 188);
  EXPECT_EQ(page->Marked, page->Rows[0]) << "a stored mode 4 is marked as mode 0";
  // Mode 6 on music without a loaded track: blanked, written, no album art.
  press(kKeyEnter);
  ASSERT_TRUE(page->focused);
  // Hidden rows are skipped, so four presses lead from row 0 through 1, 2 and 5 to 6.
  for (int i = 0; i < 4; ++i) press(kKeyDown);
  ASSERT_EQ(page->focus, page->Rows[6]);
  steps::clear();
  press(kKeyEnter);
  EXPECT_EQ(last("TMW_SetPictureMute"), (std::vector<uint32_t>{0, 1}));
  EXPECT_EQ(last("TMW_SetPathProperty"), (std::vector<uint32_t>{0, 38, 6}));
  EXPECT_EQ(g_pas.viewMode, 6);
  EXPECT_EQ(page->Marked, page->Rows[6]);
  EXPECT_EQ(steps::count("TMW_RenderMp3Picture"), 0u) << "no media browser";
  // With a browser whose player has a current song its picture is drawn again
  // at the player's window (the player shown in the screen, placed as the browser places it).
  Core::View* browser = m;  // any view stands for the browser the main screen holds
  app_->activeApp->mediaBrowser = browser;
  auto* player = static_cast<MultiMedia::MusicPlayer*>(kit_new(&MultiMedia::MusicPlayerClass, app_->activeApp));
  ASSERT_NE(player, nullptr);
  kit_group_add(app_->activeApp, player);
  kit_set_bounds(player, {250, 0, 854, 150});
  player->CurrentSong = 3;
  g_player = player;
  // Needed before the placeholder's bounds are read below; they are settled only when the kit has
  // laid out the player.
  kit_pass();  // the player lays its views out for its width
  // Row 6 is already marked, yet OK applies the mode again, and that is what redraws the picture.
  press(kKeyEnter);
  const KitRect window = player->Placeholder->bounds;
  // The placeholder's bounds are relative to the player, whose corner is at 250 and 0, so 250 is
  // added to x1 and y1 stays as it is.
  EXPECT_EQ(last("TMW_RenderMp3Picture"), (std::vector<uint32_t>{3, static_cast<uint32_t>(window.y1),
                                                                 static_cast<uint32_t>(250 + window.x1), 120, 120}));
  player->CurrentSong = -1;
  steps::clear();
  press(kKeyEnter);
  EXPECT_EQ(steps::count("TMW_RenderMp3Picture"), 0u) << "no song loaded";
  kit_group_remove(player);
  g_player = nullptr;
  // The menu only stood in for a browser, so the screen must not keep the pointer when the test
  // ends.
  app_->activeApp->mediaBrowser = nullptr;
}

// On these pages row 0 is On and row 1 is Off, the reverse of the values 1 and 0 that are read and
// sent.
TEST_F(PicturePages, TheOnOffPagesMarkWhatTheyReadAndSendTheChoice) {
  g_picture.onOff[0] = 1;
  MenuSystem::MenuSystem* m = open_picture();
  ASSERT_NE(m, nullptr);
  press(kKeyRight);
  press(kKeyDown);
  // The trace of this press is kept because the page reads its state as the list's focus reaches
  // its row, before it is entered.
  const std::string out = press(kKeyDown);  // dynamic contrast
  auto* page = kit_as<MenuSystem::ChoicePage>(m->RightPage, MenuSystem::DynamicContrastMenuClass);
  ASSERT_NE(page, nullptr);
  EXPECT_NE(out.find("Calling TMW_GetDynamicContrast\nTMW_GetDynamicContrast returned 1\n"), std::string::npos) << out;
  EXPECT_EQ(page->Marked, page->Rows[0]);
  press(kKeyEnter);
  press(kKeyDown);
  press(kKeyEnter);
  EXPECT_EQ(last("TMW_SetDynamicContrast"), std::vector<uint32_t>{0});
  EXPECT_EQ(g_picture.onOff[0], 0);
  EXPECT_EQ(page->Marked, page->Rows[1]);
  auto* list = kit_as<MenuSystem::PictureMenuSTB>(m->LeftPage, MenuSystem::PictureMenuSTBClass);
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(page->focused) << "the page keeps the focus";
  EXPECT_EQ(text_of(static_cast<SkinBin::SubMenuStateItem*>(list->Rows[MenuSystem::kListDynamicContrast])->StateText),
            "Off")
      << "the owner notification refreshes the list's row at once";
  steps::clear();
  press(kKeyEnter);
  EXPECT_EQ(steps::count("TMW_SetDynamicContrast"), 1u) << "the marked row again sends again";
  // A failed read marks the off row.
  g_picture.onOffAnswer = 4;
  press(kKeyLeft);
  const std::string flesh = press(kKeyDown);
  page = kit_as<MenuSystem::ChoicePage>(m->RightPage, MenuSystem::FleshToneMenuClass);
  ASSERT_NE(page, nullptr);
  EXPECT_NE(flesh.find("TMW_GetFleshToneCorrection returned error 4\n"), std::string::npos) << flesh;
  EXPECT_EQ(page->Marked, page->Rows[1]);
  // The game mode follows the main screen's flag and sets it.
  g_picture.onOffAnswer = 0;
  press(kKeyDown);
  page = kit_as<MenuSystem::ChoicePage>(m->RightPage, MenuSystem::GameModeMenuClass);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->Marked, page->Rows[1]);
  // The first OK enters the page on its first row, On, although Off is marked; the second one
  // chooses it. The result is 1 in both the screen's flag and the middleware.
  press(kKeyEnter);
  press(kKeyEnter);
  EXPECT_EQ(app_->activeApp->gameMode, 1);
  EXPECT_EQ(last("TMW_SetGameMode"), std::vector<uint32_t>{1});
}

// This page is reached from the Set Up category, so the test goes there itself instead of using
// open_picture().
TEST_F(PicturePages, ThePcPageWritesTheStoredWindowAndModeSixAndReadsAgainOnStatusSixteen) {
  g_pas.window[0] = 4;
  g_pas.window[1] = 7;
  g_pas.window[2] = 180;
  g_pas.window[3] = 150;
  g_pas.viewMode = 6;  // the Setup list offers "Scale Window" in view mode 6 with a picture
  ASSERT_NE(begin(), nullptr);
  app_->pictureInWindow0 = 1;
  // View mode 6 and the picture flag must both be set by now, as the list decides from them
  // whether to offer the page's row.
  MenuSystem::MenuSystem* m = open_menu();  // on Set Up
  ASSERT_NE(m, nullptr);
  press(kKeyRight);
  press(kKeyDown);
  // Cleared one key before the page appears, so that the count below holds only what its opening
  // writes.
  steps::clear();
  press(kKeyDown);  // PC settings
  auto* page = kit_as<MenuSystem::PCSettingsMenu>(m->RightPage, MenuSystem::PCSettingsMenuClass);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(g_pas.viewMode, 6);
  EXPECT_EQ((std::vector<int32_t>{g_pas.window[0], g_pas.window[1], g_pas.window[2], g_pas.window[3]}),
            (std::vector<int32_t>{4, 7, 180, 150}))
      << "written back unchanged";
  EXPECT_EQ(page->Rows[2]->CurrentValue, 180);
  // Four rows, three sets for each and two property writes in every set make 24.
  EXPECT_EQ(steps::count("TMW_SetPathProperty"), 4u * 3u * 2u) << "each of the three sets of a row, then mode 6";
  EXPECT_EQ(steps::count("TMW_SetPictureMute"), 0u) << "not the music source";
  // Editing in place: OK, RIGHT, OK.
  press(kKeyEnter);
  ASSERT_TRUE(page->focused);
  // The first OK only moved the focus into the page; this one starts editing the row.
  press(kKeyEnter);
  EXPECT_EQ(page->Rows[0]->Editing, 1);
  press(kKeyDown);
  EXPECT_EQ(page->focus, page->Rows[0]) << "DOWN is swallowed while editing";
  press(kKeyRight);
  // The step from 4 to 5 is written while editing is still on. The OK that follows only ends the
  // editing and gives UP and DOWN back to the rows.
  EXPECT_EQ(g_pas.window[0], 5);
  press(kKeyEnter);
  EXPECT_EQ(page->Rows[0]->Editing, 0);
  press(kKeyDown);
  EXPECT_EQ(page->focus, page->Rows[1]);
  // Status 16 reads the values again; other statuses only trace.
  g_pas.window[3] = 120;
  steps::clear();
  source_event(2, 5);
  EXPECT_EQ(steps::count("TMW_GetPathProperty"), 0u);
  source_event(2, 16);
  EXPECT_EQ(page->Rows[3]->CurrentValue, 120);
  // A resolution change of source 6 is the page's; another goes on.
  auto* e =
      static_cast<Events::VideoResolutionChangedEvent*>(kit_new(&Events::VideoResolutionChangedEventClass, nullptr));
  e->SourceType = 6;
  // The return value 1 means that the page has taken the event and it goes no further.
  EXPECT_EQ(kit_handle(page, e), 1);
}

// The manager loads the page's remembered row as it opens it, before the page reads its values.
TEST_F(PicturePages, ThePcPageLoadsItsRememberedRowAsItOpens) {
  g_pas.viewMode = 6;
  // The remembered row has to be in the stored settings before the menu is built, because it is
  // loaded while the page opens.
  ASSERT_NE(begin("[SetupStep]=<9>\n[PCSettingsMenu_LastChoice]=<3>\n"), nullptr);
  app_->pictureInWindow0 = 1;
  MenuSystem::MenuSystem* m = open_menu();  // on Set Up
  ASSERT_NE(m, nullptr);
  press(kKeyRight);
  press(kKeyDown);
  press(kKeyDown);  // PC settings
  auto* page = kit_as<MenuSystem::PCSettingsMenu>(m->RightPage, MenuSystem::PCSettingsMenuClass);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->LastChoice, 3);
  EXPECT_EQ(page->RefreshDone, 1) << "and then it read its values";
}

}  // namespace
