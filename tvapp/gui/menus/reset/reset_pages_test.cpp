// The reset pages, the reset handles, the screen-saver page and the
// automatic scan's PIN handle in the menu over the main screen (the menus'
// board, menus_testing.h), the middleware's reset entries standing in here
// (each call in the step journal, answers scripted); the channel-ring-full
// notice of the main screen. The resets on the real middleware are
// reset_handles_fe_test.cpp.
#include <gtest/gtest.h>

#include <string>

#include "platform/steps/step_journal.h"
#include "platform/testing/standin.h"
#include "tvapp/TMW/QE/api/tmw_api.h"
#include "tvapp/TMW/QE/api/tmw_api_audio.h"
#include "tvapp/TMW/QE/api/tmw_api_caption.h"
#include "tvapp/TMW/QE/api/tmw_api_settings.h"
#include "tvapp/TMW/QE/api/tmw_api_sources.h"
#include "tvapp/TMW/QE/api/tmw_api_tuning.h"
#include "tvapp/gui/app/gui_events.h"
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/app/gui_nvm_testing.h"
#include "tvapp/gui/dialogs/change_pin.h"
#include "tvapp/gui/dialogs/verify_popup.h"
#include "tvapp/gui/menus/base/menus_testing.h"
#include "tvapp/gui/menus/reset/reset_menus.h"
#include "tvapp/gui/menus/setup/screen_saver_menu.h"
#include "tvapp/gui/scan/scan_channels.h"
#include "tvapp/gui/screen/ring_full_handle.h"

// Drives the pages and handles by key presses and checks what a user or the middleware would
// notice: the top modal view, the focus, the stored settings, the printed lines and the journalled
// calls. The functions here replace middleware entries; each one logs its arguments and returns
// the answer a test has scripted for it. The fixture opens the menu, places a page in it and
// focuses it, after which keys take the same route as in the program. Tests that loop over cases
// rebuild the board between them, so no stored setting or open dialog carries over.
VYR_STANDIN(int32_t, TMW_SetVideoMute, (int32_t window, uint32_t state)) { return steps::step("TMW_SetVideoMute", window, state); }
VYR_STANDIN(int32_t, TMW_ResetVideoPresets, ()) { return steps::step("TMW_ResetVideoPresets"); }
VYR_STANDIN(int32_t, TMW_ResetAudioPresets, ()) { return steps::step("TMW_ResetAudioPresets"); }
VYR_STANDIN(int32_t, TMW_SetSpdifMode, (uint32_t format)) { return steps::step("TMW_SetSpdifMode", format); }
VYR_STANDIN(int32_t, TMW_SetBtscMode, (uint32_t mode)) { return steps::step("TMW_SetBtscMode", mode); }
// Four characters are logged one by one, so a test can check the terminator after a three-letter
// code as well. The caller's buffer must therefore hold at least four.
VYR_STANDIN(int32_t, TMW_SetAudioLanguage, (char* language)) {
  return steps::step("TMW_SetAudioLanguage", language[0], language[1], language[2], language[3]);
}
VYR_STANDIN(int32_t, TMW_GetMedium, (uint32_t* medium)) {
  const int32_t r = steps::step("TMW_GetMedium");
  // The output is written only on success; after a scripted error the caller is left with whatever
  // it had put there.
  if (r == 0) *medium = 1;
  return r;
}

namespace {

using steps::count;

// Cuts each character down to one byte, so comparisons are meaningful only for plain ASCII texts.
std::string narrow(const Core::String* s) {
  std::string out;
  for (uint32_t i = 0; i < kit_string_length(s); ++i) out += static_cast<char>(kit_string_at(s, i));
  return out;
}

// Gives 0xDEAD when the entry was never called, so a missing call cannot pass for one whose
// argument was 0.
uint32_t last_word(const char* name, uint32_t word) {
  steps::Entry e{};
  return steps::last(name, &e) ? e.words[word] : 0xDEADu;
}

class ResetPages : public menutest::MenuBoard {
 protected:
  // The menu open over the main screen on `file`; the page of `cls` in its right pane, focused.
  template <typename P, typename K>
  P* page(K& cls, const std::string& file = "[SetupStep]=<9>\n") {
    // The board has to be running before the menu can open. Either failure gives null, which the
    // tests assert on before touching the page.
    if (!begin(file) || !open_menu()) return nullptr;
    MenuSystem::MenuSystem* m = manager();
    auto* p = static_cast<P*>(kit_new(&cls, nullptr));
    if (!p) return nullptr;
    kit_view_move_to(p, MenuSystem::kRightPaneX, MenuSystem::kPaneY);
    // The page is made without an owner and joins the manager here. StartReset later hands its
    // owner to the handle, which is why the tests expect the manager as the dialogs' parent.
    kit_group_add(m, p);
    // The page settles which of its items has the focus before it is focused itself, so the first
    // key already reaches a button.
    p->UpdateFocusedItem();
    kit_focus(p);
    kit_pass();
    return p;
  }
  // Null also when the top modal view is of another kind, such as the PIN dialog, so a null result
  // does not mean that nothing is open.
  VerifyPopup::VerifyDialog* dialog() const {
    return kit_as<VerifyPopup::VerifyDialog>(kit_modal_top(), VerifyPopup::VerifyDialogClass);
  }
  // Bounds are relative to the parent: a page is measured in the menu, a button in its page.
  static kittest::Corners at(const Core::View* v) { return kittest::corners(v->bounds); }
};

// ---- the reset pages -------------------------------------------------------------------------------

TEST_F(ResetPages, EachPageHasItsTextAndOneButtonWhoseOkAsksAndTheLeftAnswerResetsNothing) {
  struct Case {
    MenuSystem::ResetMenuKitClass* cls;
    const char* text;
    const char* trace;  // the reset's own trace line
  };
  const Case cases[] = {
      {&MenuSystem::ResetPictureMenuClass, "Reset Picture Settings", "resetting the picture"},
      {&MenuSystem::ResetAudioMenuClass, "Reset Audio Settings", "resetting the audio"},
      {&MenuSystem::ResetCCMenuClass, "Reset Caption Settings", "resetting the captions"},
      {&MenuSystem::ResetLocksMenuClass, "Reset Parental Locks", "resetting the locks"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The journal is emptied for each case, so calls from the case before cannot be counted.
    steps::clear();
    auto* p = page<MenuSystem::ResetMenu>(*c.cls);
    ASSERT_NE(p, nullptr);
    // The page's 290 by 350 bounds moved to the right pane at 560, 85: 560 + 290 = 850 and 85 +
    // 350 = 435.
    EXPECT_EQ(at(p), (kittest::Corners{560, 85, 850, 435}));
    EXPECT_EQ(narrow(p->Text->String), c.text);
    EXPECT_EQ(at(p->Button), (kittest::Corners{60, 177, 220, 210}));
    EXPECT_EQ(menutest::MenuBoard::caption_of(p->Button), "Yes") << "the confirmation's right caption";
    EXPECT_EQ(p->Button->ColorNormal, 0xFF3B3B3Bu);
    EXPECT_EQ(p->Button->TextColorFocused, 0xFFDDDDDDu);
    EXPECT_EQ(kit_focused(app_), p->Button);
    // OK at once: the left button (focused) answers; nothing is reset.
    key(kKeyEnter);
    VerifyPopup::VerifyDialog* d = dialog();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->bounds.x1, (960 - kit_view_width(d)) / 2) << "centred";
    EXPECT_EQ(d->bounds.y1, (540 - kit_view_height(d)) / 2);
    // Shows that the handle was given the page's owner and not the page.
    EXPECT_EQ(d->parent, manager());
    EXPECT_EQ(kit_focused(app_), d->LeftButton);
    std::string out = press(kKeyEnter);
    EXPECT_EQ(dialog(), nullptr);
    // The trace line is printed by the reset itself, so its absence is the proof that the left
    // answer stopped short of it.
    EXPECT_EQ(out.find(c.trace), std::string::npos) << out;
    // A new press: a new handle and a new confirmation; the right button resets.
    key(kKeyEnter);
    ASSERT_NE(dialog(), nullptr);
    // The focus starts on the left answer, so confirming takes a deliberate move to the right
    // first.
    key(kKeyRight);
    out = press(kKeyEnter);
    EXPECT_NE(out.find(c.trace), std::string::npos) << out;
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_EQ(kit_focused(app_), p->Button) << "the page as it was";
    // Run by hand to give the next case a fresh board. Ending on SetUp leaves a live fixture for
    // the TearDown that gtest calls after the test.
    TearDown();
    SetUp();
  }
}

TEST_F(ResetPages, TheAudioResetCallsItsFourEntriesAndPrintsEachFailureWithALineEnd) {
  auto* p = page<MenuSystem::ResetMenu>(MenuSystem::ResetAudioMenuClass);
  ASSERT_NE(p, nullptr);
  // One entry out of the four is made to fail. The checks on the BTSC mode and the language below
  // show that the failure does not stop the others.
  steps::answer("TMW_SetSpdifMode", 2);
  key(kKeyEnter);
  key(kKeyRight);
  // Only the confirming key is captured, since the reset runs inside it.
  const std::string out = guitest::printed([&] { key(kKeyEnter); });
  EXPECT_EQ(count("TMW_ResetAudioPresets"), 1u);
  EXPECT_EQ(last_word("TMW_SetSpdifMode", 0), 0u);
  EXPECT_EQ(last_word("TMW_SetBtscMode", 0), 1u);
  EXPECT_EQ(last_word("TMW_SetAudioLanguage", 0), static_cast<uint32_t>('e'));
  EXPECT_EQ(last_word("TMW_SetAudioLanguage", 2), static_cast<uint32_t>('g'));
  EXPECT_EQ(last_word("TMW_SetAudioLanguage", 3), 0u) << "terminated";
  EXPECT_NE(out.find("Failed to reset OpticalOut state to default\n"), std::string::npos) << out;
  // An entry that succeeded prints no failure line.
  EXPECT_EQ(out.find("AnalogPreference"), std::string::npos) << out;
}

// ---- reset all --------------------------------------------------------------------------------------

TEST_F(ResetPages, ResetAllAsksForTheStoredPinFirstAndThenResetsEverythingAndStartsTheSetup) {
  auto* p = page<MenuSystem::ResetMenu>(MenuSystem::ResetAllMenuClass, "[SetupStep]=<9>\n[PINString]=<0042>\n");
  ASSERT_NE(p, nullptr);
  // Drops the calls made while the menu and page were opening, so the counts below belong to the
  // reset alone.
  steps::clear();
  key(kKeyEnter);
  auto* pin = kit_as<ChangePIN::PinDialog>(kit_modal_top(), ChangePIN::PinDialogClass);
  ASSERT_NE(pin, nullptr) << "the PIN first";
  EXPECT_EQ(pin->bounds.x1, 340);
  EXPECT_EQ(pin->bounds.y1, 150);
  EXPECT_EQ(pin->parent, manager());
  // The PIN is judged at the fourth digit, without OK. The wrong try also leaves no digits behind:
  // the next four are taken as a complete new PIN.
  for (uint16_t digit : {kKeyDigit1, kKeyDigit2, kKeyDigit3, kKeyDigit4}) key(digit);
  EXPECT_EQ(kit_modal_top(), pin) << "a wrong PIN keeps the dialog";
  // The confirmation must not appear until the PIN has matched.
  EXPECT_EQ(dialog(), nullptr);
  for (uint16_t digit : {kKeyDigit0, kKeyDigit0, kKeyDigit4, kKeyDigit2}) key(digit);
  VerifyPopup::VerifyDialog* d = dialog();
  ASSERT_NE(d, nullptr) << "the right PIN: the confirmation";
  EXPECT_EQ(d->bounds.x1, (960 - kit_view_width(d)) / 2);
  EXPECT_EQ(d->bounds.y1, (540 - kit_view_height(d)) / 2);
  EXPECT_EQ(narrow(d->Question), "Reset every setting to its factory value and start the setup again?");
  EXPECT_EQ(narrow(d->Title), "Please Confirm") << "the dialog's own title";
  key(kKeyRight);
  key(kKeyEnter);
  EXPECT_EQ(count("TMW_SetVideoMute"), 1u);
  EXPECT_EQ(last_word("TMW_SetVideoMute", 0), 0u);
  EXPECT_EQ(last_word("TMW_SetVideoMute", 1), 1u) << "the picture blanked";
  EXPECT_EQ(count("TMW_ResetAllSettings"), 1u);
  EXPECT_EQ(stored("PINString"), "0000") << "the PIN back at its default";
  EXPECT_EQ(stored("TimeZone"), "Eastern") << "every setting at its default";
  EXPECT_EQ(stored("SetupStep"), "1") << "the wizard at its first step";
  // The saved file: the 51 defaults, one line each (the wizard's step among
  // them), and the menu language the wizard's language step stores as soon
  // as it shows its first button.
  const std::string& file = guiapptest::g_nvm.bytes;
  size_t lines = 0;
  // i stands at the start of a line in each round and moves to just past the next line end. The
  // walk stops at the end of the text, at a zero byte or at a line that does not open with a
  // bracket.
  for (size_t i = 0; i < file.size() && file[i] != '\0'; i = file.find('\n', i) + 1) {
    if (file[i] != '[') break;
    // The 11 is the length of "[Language]=". That entry is left out because it is written after
    // the defaults and would make the count one too high.
    if (file.compare(i, 11, "[Language]=") != 0) ++lines;
    // Needed when the last line has no line end: find would then give npos, and npos + 1 wraps to
    // 0, which would start the walk again from the top.
    if (file.find('\n', i) == std::string::npos) break;
  }
  EXPECT_EQ(lines, kGuiDefaultSettings);
  EXPECT_EQ(stored("Language"), "1");
  EXPECT_EQ(app_->setupFinished, 0);
  ASSERT_NE(app_->setupWizard, nullptr);
  EXPECT_EQ(app_->setupWizard->step, 1);
}

TEST_F(ResetPages, ResetAllWithoutAPinConfirmsAtOnceAndOkAloneResetsNothing) {
  auto* p = page<MenuSystem::ResetMenu>(MenuSystem::ResetAllMenuClass);
  ASSERT_NE(p, nullptr);
  steps::clear();
  key(kKeyEnter);
  ASSERT_NE(dialog(), nullptr) << "no PIN stored: the confirmation at once";
  // The left answer has the focus, so a second OK declines. Pressing OK twice from the page can
  // therefore never erase the settings.
  key(kKeyEnter);
  EXPECT_EQ(dialog(), nullptr);
  EXPECT_EQ(count("TMW_ResetAllSettings"), 0u);
  EXPECT_EQ(count("TMW_SetVideoMute"), 0u);
  EXPECT_EQ(app_->setupWizard, nullptr);
  // The stored step is still the 9 the board began with, so the settings were not put back to
  // their defaults.
  EXPECT_EQ(stored("SetupStep"), "9");
}

TEST_F(ResetPages, AFailedMiddlewareResetIsPrintedWithoutALineEndAndTheGuiResetGoesOn) {
  auto* p = page<MenuSystem::ResetMenu>(MenuSystem::ResetAllMenuClass);
  ASSERT_NE(p, nullptr);
  // Any answer other than 0 counts as a failure here; the wizard at the end shows that the rest of
  // the reset ran all the same.
  steps::answer("TMW_ResetAllSettings", 6);
  key(kKeyEnter);
  key(kKeyRight);
  const std::string out = guitest::printed([&] { key(kKeyEnter); });
  EXPECT_NE(out.find("To reset system all is failed."), std::string::npos) << out;
  // The first check finds the message; this one finds that no line end follows it directly.
  EXPECT_EQ(out.find("To reset system all is failed.\n"), std::string::npos) << out;
  EXPECT_NE(app_->setupWizard, nullptr);
}

// ---- the screen-saver page --------------------------------------------------------------------------

TEST_F(ResetPages, TheScreenSaverPageShowsTheStoredDelayAndColour) {
  struct Case {
    const char* file;
    const char* delay;
    // Expected for both the swatch and the page's own Color. The row and column digits decide it:
    // the entry starting with 49 carries 000 three times, yet the swatch shows a palette colour
    // and not black.
    uint32_t swatch;  // 0xAARRGGBB
  };
  // clang-format off
  const Case cases[] = {
      {"", "Off", 0xFF111111},
      {"[ScreenSaverMinutes]=<30>\n", "30 Minutes", 0xFF111111},
      {"[ScreenSaverMinutes]=<1>\n", "1 Minute", 0xFF111111},
      {"[ScreenSaverMinutes]=<4>\n", "Off", 0xFF111111},  // not offered
      {"[ScreenSaverColor]=<46057036089>\n", "Off", 0xFF392459},  // row 4, column 6
      {"[ScreenSaverColor]=<49000000000>\n", "Off", 0xFF4C0F0F},  // column 9 reads 0
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    auto* p = page<MenuSystem::ScreenSaverMenuSTB>(MenuSystem::ScreenSaverMenuSTBClass,
                                                   std::string("[SetupStep]=<9>\n") + c.file);
    ASSERT_NE(p, nullptr);
    // A stored delay the chooser does not offer, such as 4, is shown as Off and not as a number of
    // minutes.
    EXPECT_EQ(menutest::MenuBoard::caption_of(p->DelayButton), c.delay);
    EXPECT_EQ(p->ColorSwatch->Color, c.swatch);
    EXPECT_EQ(p->Color, c.swatch);
    EXPECT_EQ(at(p->DelayButton), (kittest::Corners{160, 87, 280, 117}));
    EXPECT_EQ(at(p->ColorSwatch), (kittest::Corners{200, 150, 280, 180}));
    TearDown();
    SetUp();
  }
}

TEST_F(ResetPages, TheScreenSaverPageMovesWithoutWrapAndItsChoosersAndPreviewAndReset) {
  auto* p = page<MenuSystem::ScreenSaverMenuSTB>(MenuSystem::ScreenSaverMenuSTBClass);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(kit_focused(app_), p->DelayButton);
  // Switched off by hand so that the next key can be seen switching it on again, even though that
  // key moves nothing.
  p->InactivityTimer->enabled = 0;
  key(kKeyUp);
  EXPECT_EQ(kit_focused(app_), p->DelayButton) << "no wrap";
  EXPECT_TRUE(p->InactivityTimer->enabled) << "still restarts the time-out";
  // The delay chooser centred over the page; 15 minutes chosen.
  key(kKeyEnter);
  auto* delay = kit_as<ScreenSaver::ActivationDelayPopup>(kit_modal_top(), ScreenSaver::ActivationDelayPopupClass);
  ASSERT_NE(delay, nullptr);
  // The chooser is 190 wide and 380 high. Centred on a 290 by 350 page it starts at (290 - 190) /
  // 2 = 50 and (350 - 380) / 2 = -15, so it reaches 15 above and below the page.
  EXPECT_EQ(at(delay), (kittest::Corners{560 + 50, 85 - 15, 560 + 240, 85 + 365}));
  // Nothing is stored yet, so the chooser opens at Off, and six steps down lead to 15 minutes.
  for (int i = 0; i < 6; ++i) key(kKeyDown);
  key(kKeyEnter);
  EXPECT_EQ(kit_modal_top(), nullptr);
  EXPECT_EQ(stored("ScreenSaverMinutes"), "15");
  EXPECT_EQ(menutest::MenuBoard::caption_of(p->DelayButton), "15 Minutes");
  // The colour chooser: row 1, column 0.
  key(kKeyDown);
  EXPECT_EQ(kit_focused(app_), p->ColorSwatch);
  key(kKeyEnter);
  auto* colour = kit_as<ScreenSaver::BackgroundColor>(kit_modal_top(), ScreenSaver::BackgroundColorClass);
  ASSERT_NE(colour, nullptr);
  key(kKeyDown);
  key(kKeyEnter);
  // One digit for the row, one for the column, then three digits for each of red, green and blue:
  // 1, 0, 212, 025, 000. In hexadecimal 212 is D4 and 25 is 19, which gives the D41900 of the
  // swatch.
  EXPECT_EQ(stored("ScreenSaverColor"), "10212025000");
  EXPECT_EQ(p->ColorSwatch->Color, 0xFFD41900u);
  // The preview: the window over the canvas until a key, the root's shown screen saver meanwhile.
  key(kKeyDown);
  key(kKeyEnter);
  auto* w = kit_as<ScreenSaver::ScreenSaverWindow>(kit_modal_top(), ScreenSaver::ScreenSaverWindowClass);
  ASSERT_NE(w, nullptr);
  // The root points at the preview only while it is shown; the null check after the key makes sure
  // that no pointer to a closed window stays behind.
  EXPECT_EQ(app_->screenSaver, w);
  EXPECT_EQ(at(w), (kittest::Corners{0, 0, 960, 540}));
  EXPECT_EQ(w->Backdrop->Colour, 0xFFD41900u);
  // A digit has no meaning on this page, so the window closes on an ordinary key and not just on
  // OK or an exit key.
  key(kKeyDigit3);
  EXPECT_EQ(kit_modal_top(), nullptr);
  EXPECT_EQ(app_->screenSaver, nullptr);
  EXPECT_FALSE(holds(manager(), w));
  EXPECT_EQ(kit_focused(app_), p->PreviewButton) << "the focus back on the page";
  // The reset: confirmation, then the two entries' reset values.
  key(kKeyDown);
  // One Down leads from the preview to the reset button; this second one has nowhere to go and
  // must leave the focus there.
  key(kKeyDown);
  EXPECT_EQ(kit_focused(app_), p->ResetButton) << "no wrap";
  key(kKeyEnter);
  VerifyPopup::VerifyDialog* d = dialog();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(narrow(d->Title), "Reset Screen Saver");
  key(kKeyRight);
  key(kKeyEnter);
  EXPECT_EQ(stored("ScreenSaverMinutes"), "0");
  // The same layout as above: row 0, column 6 and 017 three times, which is the 111111 shown when
  // no colour is stored.
  EXPECT_EQ(stored("ScreenSaverColor"), "06017017017");
}

// The screen-saver reset writes through the application root's settings store: with no root there is no store, and
// the confirmed reset writes nothing.
TEST_F(ResetPages, TheScreenSaverResetWithoutTheApplicationsRootWritesNothing) {
  // The settings bytes are set directly because begin would create the root, and the case is about
  // having none.
  guiapptest::g_nvm.bytes = "[ScreenSaverMinutes]=<30>\n";
  ASSERT_EQ(MainApp::Root::Get(), nullptr);
  // Called directly with null arguments, as there is no dialog to confirm in; the call must return
  // without touching the settings.
  VerifyPopup::ResetScreenSaverHandle::Execute(nullptr, nullptr);
  EXPECT_EQ(guiapptest::g_nvm.bytes, "[ScreenSaverMinutes]=<30>\n");
}

// ---- the automatic scan's PIN --------------------------------------------------------------------

TEST_F(ResetPages, TheAutomaticScanKeepsTheMapWhenTheAdditiveEntryHoldsOne) {
  struct Case {
    const char* file;
    int32_t medium_answer;
    uint32_t medium_flag;
    // Expected to be 1 only when the entry holds exactly 1; a 0, a 2 and a missing entry all give
    // 0.
    uint32_t keep_map;
  };
  const Case cases[] = {
      {"[AdditiveScan]=<1>\n", 0, 1, 1},
      {"[AdditiveScan]=<0>\n", 0, 1, 0},
      {"", 4, 0, 0},
      {"[AdditiveScan]=<2>\n", 0, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ASSERT_NE(begin(std::string("[SetupStep]=<9>\n") + c.file), nullptr);
    ASSERT_NE(open_menu(), nullptr);
    steps::clear();
    // Scripted before the handle starts, because the medium is asked for while the scan dialog is
    // being opened.
    steps::answer("TMW_GetMedium", c.medium_answer);
    std::string out;
    out = guitest::printed([&] { VerifyPopup_StartNew(&VerifyPopup::ChannelScanPinSTBClass, manager()); });
    kit_pass();
    Core::View* scan = kit_modal_top();
    ASSERT_TRUE(kit_is(scan, &ScanChannels::ScanChannelsSTBClass)) << "no PIN stored: the scan at once";
    EXPECT_EQ(at(scan), (kittest::Corners{205, 70, 755, 470}));
    EXPECT_EQ(scan->parent, manager());
    EXPECT_EQ(static_cast<ScanChannels::ScanDialog*>(scan)->Medium, static_cast<int32_t>(c.medium_flag));
    EXPECT_EQ(static_cast<ScanChannels::ScanDialog*>(scan)->KeepMap, c.keep_map);
    // Compares two truths, so it fails both when an error goes unprinted and when a success prints
    // the error line.
    EXPECT_EQ(out.find("TMW_GetMedium returned error") != std::string::npos, c.medium_answer != 0) << out;
    TearDown();
    SetUp();
  }
}

TEST_F(ResetPages, TheAutomaticScanAsksForAStoredPinFirst) {
  ASSERT_NE(begin("[SetupStep]=<9>\n[PINString]=<0042>\n[AdditiveScan]=<1>\n"), nullptr);
  ASSERT_NE(open_menu(), nullptr);
  VerifyPopup_StartNew(&VerifyPopup::ChannelScanPinSTBClass, manager());
  kit_pass();
  ASSERT_NE(kit_as<ChangePIN::PinDialog>(kit_modal_top(), ChangePIN::PinDialogClass), nullptr);
  EXPECT_EQ(kit_modal_top()->bounds.x1, 340);
  for (uint16_t digit : {kKeyDigit0, kKeyDigit0, kKeyDigit4, kKeyDigit2}) key(digit);
  // The scan follows the right PIN directly, with no confirmation in between as there is for the
  // full reset.
  ASSERT_TRUE(kit_is(kit_modal_top(), &ScanChannels::ScanChannelsSTBClass));
  // The additive setting still takes effect when the scan starts by way of the PIN dialog.
  EXPECT_EQ(static_cast<ScanChannels::ScanDialog*>(kit_modal_top())->KeepMap, 1u);
}

// ---- the ring-full notice -----------------------------------------------------------------------

TEST_F(ResetPages, TheRingFullNoticeConfirmsOnAPlainOkAndThenOpensTheScanDialog) {
  // The menu is not opened here: the notice belongs to the main screen, so the app view is its
  // parent.
  MainApp::ActiveApp* a = begin();
  ASSERT_NE(a, nullptr);
  steps::clear();
  dispatch(static_cast<Events::ChannelRingFullEvent*>(kit_new(&Events::ChannelRingFullEventClass, nullptr)));
  VerifyPopup::VerifyDialog* d = dialog();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(a->notice, d) << "the TV screen's ring-full dialog";
  EXPECT_EQ(d->parent, a);
  // The opposite of the reset confirmations, where the left answer has the focus and a plain OK
  // declines.
  EXPECT_EQ(kit_focused(app_), d->RightButton) << "OK alone confirms";
  EXPECT_EQ(menutest::MenuBoard::caption_of(d->RightButton), "Scan");
  EXPECT_EQ(menutest::MenuBoard::caption_of(d->LeftButton), "Later");
  EXPECT_EQ(d->bounds.x1, (960 - kit_view_width(d)) / 2);
  key(kKeyEnter);
  // The app's pointer must be cleared once the notice is answered, or it would go on naming a
  // dialog that has left the screen.
  EXPECT_EQ(a->notice, nullptr);
  Core::View* scan = kit_modal_top();
  // This path opens ScanChannelsClass, whereas the automatic scan's PIN handle above opens
  // ScanChannelsSTBClass.
  ASSERT_TRUE(kit_is(scan, &ScanChannels::ScanChannelsClass)) << "after the notice has gone";
  EXPECT_FALSE(holds(a, d));
  EXPECT_EQ(scan->parent, a);
  EXPECT_EQ(at(scan), (kittest::Corners{205, 70, 755, 470}));
  EXPECT_EQ(static_cast<ScanChannels::ScanDialog*>(scan)->Medium, 1) << "the medium TMW_GetMedium gave";
}

}  // namespace
