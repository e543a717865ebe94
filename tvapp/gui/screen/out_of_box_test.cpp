// The setup's step dialogs driven by keys through the root on the kit's
// board (screen_testing.h: manual clock, the channel map in memory; the
// middleware's scan and audio-language entries standing in,
// ../scan/scan_testing.h): a whole run from the language to step 9 with its
// answers in the store, every transition of the result steps, the time-outs
// of steps 6 and 8 only, Back from daylight saving, and the zone list's ends.
#include "tvapp/gui/screen/out_of_box.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/steps/step_journal.h"
#include "platform/testing/standin.h"
#include "tvapp/TMW/QE/api/tmw_api.h"
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/data/channel_events_testing.h"
#include "tvapp/gui/data/gui_data_testing.h"
#include "tvapp/gui/scan/scan_testing.h"
#include "tvapp/gui/screen/screen_testing.h"
#include "tvapp/gui/screen/setup_wizard.h"

// The middleware's standby request, recorded (the real one powers the board off).
VYR_STANDIN(int32_t, TMW_Standby, ()) {
  // Journalled under its own name, so a test can count the requests by the difference between two
  // readings.
  return steps::step("TMW_Standby");
}

namespace {

using guidatatest::scan_event;
using screentest::g_answers;

// Narrows each kit character to one char, so comparisons hold for plain ASCII texts; a string of
// length 0 gives an empty result.
std::string str(const Core::String* s) {
  std::string out;
  for (uint32_t i = 0; i < kit_string_length(s); ++i) out += static_cast<char>(kit_string_at(s, i));
  return out;
}

// Reads the setup from outside: the wizard's first child is taken as the step dialog, and a test
// follows the run through that child, the step number and the store.
class SetupDialogsTest : public screentest::ScreenBoard {
 protected:
  void SetUp() override {
    screentest::ScreenBoard::SetUp();
    scantest::g_scan = {};
  }
  // Starts the application on the given store text, written as entries such as "[SetupStep]=<5>".
  // The result is null when the start fails or no setup is running, so callers assert on it before
  // they touch a dialog.
  MainApp::SetupWizard* wizard(const std::string& file) {
    if (!start(file)) return nullptr;
    return app_->setupWizard;
  }
  Core::View* dialog() const { return app_->setupWizard ? app_->setupWizard->first : nullptr; }
  // Gives -1 once the wizard is gone, so a test that ends the setup has to read the last step from
  // the store instead.
  int32_t step() const { return app_->setupWizard ? app_->setupWizard->step : -1; }
  // Asks for two things: the wizard's dialog has the expected class, and it is the topmost modal
  // view. A dialog that was built but never made modal fails.
  bool showing(const KitClass& cls) const { return kit_is(dialog(), &cls) && kit_modal_top() == dialog(); }
  // An unchecked cast, valid only while the wizard stands at step 5.
  ScanChannels::ScanDialog* scan() const { return static_cast<ScanChannels::ScanDialog*>(dialog()); }
  // Sends an event with no field filled in, for classes whose arrival alone is the message. Events
  // that carry data are built by the test or by scan_event.
  void event(KitClass& cls) { dispatch(static_cast<XObject*>(kit_new(&cls, nullptr))); }
};

// One run from first start to end, by keys and scan events alone. Each step depends on the focus
// and the answers left by the step before, so the order of the keys matters.
TEST_F(SetupDialogsTest, AScriptedRunEndsAtStepNineWithItsAnswersStored) {
  ASSERT_NE(wizard(""), nullptr);
  ASSERT_TRUE(showing(OutOfBox::LanguageDialogClass));
  auto* lang = static_cast<OutOfBox::LanguageDialog*>(dialog());
  EXPECT_EQ(lang->focus, lang->Languages[0]) << "language 1 at Init";
  // Moving the focus is enough to apply a language: no Enter is sent before the checks below. The
  // kit counts languages from 0 and the store from 1, so the second button reads as 1 in the kit
  // and "2" in the store.
  key(kKeyDown);
  EXPECT_EQ(kit_language(), 1) << "the second button switches the texts at once";
  EXPECT_EQ(str(lang->Title), "Bienvenue");
  EXPECT_EQ(stored("Language"), "2");
  // The language code is packed into one word with the first letter lowest: 'f' is 0x66, 'r' is
  // 0x72 and 'e' is 0x65, which gives 0x657266.
  EXPECT_EQ(last_words("TMW_SetAudioLanguage"), std::vector<uint32_t>{'f' | 'r' << 8 | 'e' << 16});
  // Goes back to the first language, which is why the store holds "1" at the end of the run.
  key(kKeyUp);
  EXPECT_EQ(kit_language(), 0);
  key(kKeyEnter);
  ASSERT_TRUE(showing(OutOfBox::TimeZoneDialogClass));
  EXPECT_EQ(step(), 2);
  // With no zone stored the list starts at 0, so five steps down end at zone 5.
  for (int i = 0; i < 5; ++i) key(kKeyDown);
  EXPECT_EQ(stored("TimeZone"), "5");
  EXPECT_EQ(g_answers.zone, 5u) << "the preview applies the index";
  key(kKeyEnter);
  ASSERT_TRUE(showing(OutOfBox::DaylightSavingDialogClass));
  auto* dst = static_cast<OutOfBox::ChoiceDialog*>(dialog());
  EXPECT_EQ(dst->Form->focus, dst->Form->Second) << "nothing stored: No";
  key(kKeyUp);
  EXPECT_EQ(stored("DaylightSaving"), "1") << "stored on focus";
  // Read after the zone previews, so the difference of one below can only come from leaving the
  // daylight saving step.
  const uint64_t zones = steps::count("TMW_SetTimeZone");
  key(kKeyEnter);
  ASSERT_TRUE(showing(OutOfBox::RFInputSourceDialogClass));
  EXPECT_EQ(steps::count("TMW_SetTimeZone"), zones + 1);
  EXPECT_EQ(last_words("TMW_SetTimeZone"), (std::vector<uint32_t>{5, 1})) << "zone and daylight saving leaving forward";
  auto* input = static_cast<OutOfBox::ChoiceDialog*>(dialog());
  EXPECT_EQ(input->Form->focus, input->Form->Second) << "the input 1 of Init: Cable";
  key(kKeyEnter);
  ASSERT_TRUE(showing(OutOfBox::ScanProgressDialogClass));
  EXPECT_EQ(stored("SetupInput"), "1");
  EXPECT_EQ(last_words("TMW_StartChannelScan"), (std::vector<uint32_t>{1, 1, 1, 0})) << "cable, map cleared";
  // The four channel pairs become the four rows counted in the dialog's list below.
  dispatch(scan_event({{10, 1}, {10, 2}, {10, 3}, {10, 4}}, 7, 1, 100));
  event(Events::FullScanCompletedEventClass);
  EXPECT_EQ(guidatatest::g_mw.calls["TMW_SetChannel"], 0) << "the setup tunes nothing itself";
  EXPECT_EQ(str(scan()->ActionButton->Caption), "Continue");
  EXPECT_EQ(scan()->List->Table->Count, 4u);
  // The scan is complete and has found channels, so Enter leads to step 8 and not to step 7.
  key(kKeyEnter);
  ASSERT_TRUE(showing(OutOfBox::SetupCompletedDialogClass));
  key(kKeyEnter);
  EXPECT_EQ(app_->setupWizard, nullptr) << "step 9 ended the setup";
  EXPECT_NE(app_->activeApp, nullptr);
  EXPECT_EQ(stored("SetupStep"), "9");
  EXPECT_EQ(stored("Language"), "1");
  EXPECT_EQ(stored("TimeZone"), "5");
  EXPECT_EQ(stored("DaylightSaving"), "1");
  EXPECT_EQ(stored("SetupInput"), "1");
}

// The stored language counts from 1 and the buttons from 0, so 3 selects button 2 and 2 selects
// button 1. The values 0 (no answer) and 7 (no such button) both fall back to button 0.
TEST_F(SetupDialogsTest, TheLanguageStepFocusesTheStoredLanguageAndNoneLeavesTheFirst) {
  struct Case {
    int32_t language;
    size_t button;
  };
  for (const Case c : {Case{3, 2}, Case{2, 1}, Case{0, 0}, Case{7, 0}}) {
    SCOPED_TRACE(c.language);
    MainApp::SetupWizard* w = wizard("[SetupStep]=<1>\n");
    ASSERT_NE(w, nullptr);
    auto* d = static_cast<OutOfBox::LanguageDialog*>(dialog());
    ASSERT_TRUE(showing(OutOfBox::LanguageDialogClass));
    // Changed after the dialog has opened, so the check passes only if the focus handler reads the
    // answer again instead of keeping what it saw at the start.
    w->answers->language = c.language;
    auto focus = kit_op(d, &KitClass::OnFocusChanged, nullptr);
    focus(d, 1);  // the dialog gains the focus again
    EXPECT_EQ(d->focus, d->Languages[c.button]);
    // The framework calls TearDown and SetUp once per test, so the loop rebuilds the board itself
    // between cases. The last SetUp is matched by the framework's own TearDown.
    TearDown();
    SetUp();
  }
}

// Standby reaches a step dialog first: it goes on to the root, which asks the
// middleware for standby once (the wizard takes rating events only).
TEST_F(SetupDialogsTest, StandbyDuringAStepReachesTheRootOnce) {
  // Covers a plain question step and the scan step, whose dialog is of another kind.
  for (const char* file : {"[SetupStep]=<1>\n", "[SetupStep]=<5>\n"}) {
    SCOPED_TRACE(file);
    ASSERT_NE(wizard(file), nullptr);
    auto* e = static_cast<Events::StandbyEvent*>(kit_new(&Events::StandbyEventClass, nullptr));
    const uint64_t before = steps::count("TMW_Standby");
    dispatch(e);
    EXPECT_EQ(steps::count("TMW_Standby"), before + 1) << "once, by the root";
    TearDown();
    SetUp();
  }
}

// The table is ordered by step number, so step s finds its dialog at index s - 1. Step 9 has no
// entry because reaching it ends the setup.
TEST_F(SetupDialogsTest, ARestartAtEachStoredStepResumesThere) {
  const KitClass* const dialogs[] = {&OutOfBox::LanguageDialogClass,        &OutOfBox::TimeZoneDialogClass,
                                     &OutOfBox::DaylightSavingDialogClass,  &OutOfBox::RFInputSourceDialogClass,
                                     &OutOfBox::ScanProgressDialogClass,    &OutOfBox::ScanStoppedDialogClass,
                                     &OutOfBox::NoChannelsFoundDialogClass, &OutOfBox::SetupCompletedDialogClass};
  for (int32_t s = 1; s <= 8; ++s) {
    SCOPED_TRACE(s);
    ASSERT_NE(wizard("[SetupStep]=<" + std::to_string(s) + ">\n"), nullptr);
    EXPECT_EQ(step(), s);
    EXPECT_TRUE(showing(*dialogs[s - 1])) << (dialog() ? dialog()->header.cls->name : "none");
    TearDown();
    SetUp();
  }
}

// The key press and the aborted event are checked apart: Enter only sends the request, and the
// step changes when the event arrives. One reported channel is enough to lead to 6 instead of 7.
TEST_F(SetupDialogsTest, AnAbortLeadsToStepSixWithChannelsAndSevenWithout) {
  struct Case {
    bool found;
    int32_t step;
  };
  for (const Case c : {Case{false, 7}, Case{true, 6}}) {
    SCOPED_TRACE(c.step);
    ASSERT_NE(wizard("[SetupStep]=<5>\n"), nullptr);
    if (c.found) dispatch(scan_event({{10, 1}}));
    key(kKeyEnter);  // the button asks for the abort
    EXPECT_EQ(steps::count("TMW_AbortChannelScan"), 1u);
    EXPECT_EQ(step(), 5) << "waiting for the aborted event";
    // Taken just before the event, so the comparison shows whether handling the abort itself tunes
    // a channel.
    const int tunes = guidatatest::g_mw.calls["TMW_SetChannel"];
    event(Events::FullScanAbortedEventClass);
    EXPECT_EQ(step(), c.step);
    EXPECT_EQ(guidatatest::g_mw.calls["TMW_SetChannel"], tunes) << "no first-channel tuning";
    // Both branches are cast to one reference type, as the conditional expression needs a common
    // type for the two class objects.
    EXPECT_TRUE(showing(c.found ? static_cast<KitClass&>(OutOfBox::ScanStoppedDialogClass)
                                : static_cast<KitClass&>(OutOfBox::NoChannelsFoundDialogClass)));
    TearDown();
    SetUp();
  }
}

// Completion alone must not leave step 5, even with nothing found. The two waits bracket the
// time-out: still open after 14,800 ms, closed after 15,200 ms in all.
TEST_F(SetupDialogsTest, ACompletedScanWaitsForTheButtonOrTheTimeOut) {
  ASSERT_NE(wizard("[SetupStep]=<5>\n"), nullptr);
  event(Events::FullScanCompletedEventClass);
  EXPECT_EQ(step(), 5) << "counts at 0, still open";
  EXPECT_EQ(str(scan()->Texts[ScanChannels::kDigitalCount]->String), "0");
  run_ms(14800);
  EXPECT_EQ(step(), 5);
  run_ms(400);
  EXPECT_EQ(step(), 7) << "the time-out closes: no channel found";
  ASSERT_TRUE(showing(OutOfBox::NoChannelsFoundDialogClass));
}

// Left does here what Enter does in the scripted run. The channel has to be reported before the
// completion, or the dialog would lead to step 7.
TEST_F(SetupDialogsTest, ACompletedScanWithChannelsGoesToStepEightByLeft) {
  ASSERT_NE(wizard("[SetupStep]=<5>\n"), nullptr);
  dispatch(scan_event({{10, 1}}));
  event(Events::FullScanCompletedEventClass);
  key(kKeyLeft);
  EXPECT_EQ(step(), 8);
  EXPECT_TRUE(showing(OutOfBox::SetupCompletedDialogClass));
}

// Both result dialogs share one layout: the first button returns to the input choice at step 4,
// the second ends the setup at step 9.
TEST_F(SetupDialogsTest, TheResultDialogsButtonsLeadToFourAndNine) {
  struct Case {
    const char* file;
    bool second;
    int32_t step;
  };
  const Case cases[] = {{"[SetupStep]=<6>\n", false, 4},
                        {"[SetupStep]=<6>\n", true, 9},
                        {"[SetupStep]=<7>\n", false, 4},
                        {"[SetupStep]=<7>\n", true, 9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + (c.second ? " second" : " first"));
    ASSERT_NE(wizard(c.file), nullptr);
    auto* d = static_cast<OutOfBox::ResultDialog*>(dialog());
    EXPECT_EQ(d->focus, d->Buttons[0]);
    if (c.second) {
      key(kKeyDown);
      EXPECT_EQ(d->focus, d->Buttons[1]);
    }
    const std::string message = str(d->Message);
    EXPECT_FALSE(message.empty()) << "the focused button's text";
    key(kKeyEnter);
    // Read from the store and not from step(), because at 9 the wizard no longer exists and step()
    // would give -1.
    EXPECT_EQ(stored("SetupStep"), std::to_string(c.step));
    if (c.step == 4) {
      EXPECT_TRUE(showing(OutOfBox::RFInputSourceDialogClass)) << "the input first, not the scan";
    }
    TearDown();
    SetUp();
  }
}

// Each case names the step expected after the wait: 6 and 8 move to 9, the others stay. Step 5 is
// left out, as its time-out after a completed scan has its own test.
TEST_F(SetupDialogsTest, OnlyTheStoppedAndCompletedStepsTimeOut) {
  struct Case {
    const char* file;
    int32_t after;
  };
  // clang-format off
  const Case cases[] = {{"[SetupStep]=<1>\n", 1}, {"[SetupStep]=<2>\n", 2}, {"[SetupStep]=<3>\n", 3},
                        {"[SetupStep]=<4>\n", 4}, {"[SetupStep]=<6>\n", 9}, {"[SetupStep]=<7>\n", 7},
                        {"[SetupStep]=<8>\n", 9}};
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ASSERT_NE(wizard(c.file), nullptr);
    // A little more than 15 s, so a dialog with that time-out has surely closed.
    run_ms(15300);
    EXPECT_EQ(stored("SetupStep"), std::to_string(c.after));
    TearDown();
    SetUp();
  }
}

// Leaving daylight saving forward applies zone and daylight saving together; leaving by Back must
// not, though the choice stays stored because focusing it stored it.
TEST_F(SetupDialogsTest, BackFromDaylightSavingSetsNoZoneAndReturnsToTheStoredZone) {
  ASSERT_NE(wizard("[SetupStep]=<3>\n[TimeZone]=<4>\n"), nullptr);
  auto* d = static_cast<OutOfBox::ChoiceDialog*>(dialog());
  ASSERT_TRUE(showing(OutOfBox::DaylightSavingDialogClass));
  key(kKeyUp);  // Yes, stored on focus
  // Read after Yes was focused, so only calls made on the way back are counted. One more call is
  // the zone list previewing zone 4; a second one would mean that the leaving call was made too.
  const uint64_t zones = steps::count("TMW_SetTimeZone");
  key(kKeyLeft);
  EXPECT_EQ(d->focus, d->Back);
  key(kKeyEnter);
  EXPECT_EQ(step(), 2);
  EXPECT_EQ(stored("DaylightSaving"), "1") << "the one focused last";
  ASSERT_TRUE(showing(OutOfBox::TimeZoneDialogClass));
  auto* z = static_cast<OutOfBox::TimeZoneDialog*>(dialog());
  EXPECT_EQ(z->List->Current, 4) << "the stored zone selected again";
  EXPECT_EQ(steps::count("TMW_SetTimeZone"), zones + 1) << "only the zone list's own preview, no leaving call";
  EXPECT_EQ(last_words("TMW_SetTimeZone")[0], 4u);
}

// Goes round the loop from input to scan to no channels and back to the input, to show that the
// given answer and not the default gets the focus, and that a changed answer reaches the next
// scan.
TEST_F(SetupDialogsTest, CableChosenScannedAndBackAtTheInputStepFocusesCable) {
  ASSERT_NE(wizard("[SetupStep]=<4>\n"), nullptr);
  auto* d = static_cast<OutOfBox::ChoiceDialog*>(dialog());
  key(kKeyUp);  // Antenna
  key(kKeyEnter);
  EXPECT_EQ(stored("SetupInput"), "0");
  EXPECT_EQ(scan()->Medium, 0);
  // With no channel reported, the aborted event leads to step 7, whose first button returns to
  // step 4.
  event(Events::FullScanAbortedEventClass);
  ASSERT_TRUE(showing(OutOfBox::NoChannelsFoundDialogClass));
  key(kKeyEnter);
  ASSERT_TRUE(showing(OutOfBox::RFInputSourceDialogClass));
  // The step has been opened again, so the dialog is fetched anew; the earlier pointer belongs to
  // the one that was left.
  d = static_cast<OutOfBox::ChoiceDialog*>(dialog());
  EXPECT_EQ(d->Form->focus, d->Form->First) << "Antenna, the answer given";
  key(kKeyDown);
  key(kKeyEnter);
  EXPECT_EQ(step(), 5) << "Cable goes on to the scan";
  EXPECT_EQ(scan()->Medium, 1);
}

// Zones run from 0 to 8. The selected zone stands in the first row, so at 8 no zone is left for
// the rows below it and they are hidden, while at 0 every row has a zone to show.
TEST_F(SetupDialogsTest, TheZoneListStaysWithinItsNineZones) {
  ASSERT_NE(wizard("[SetupStep]=<2>\n[TimeZone]=<8>\n"), nullptr);
  auto* z = static_cast<OutOfBox::TimeZoneDialog*>(dialog());
  ASSERT_NE(z->List, nullptr);
  EXPECT_EQ(z->List->Current, 8);
  EXPECT_EQ(str(z->List->Rows[0]->Caption), "Samoa");
  for (int k = 1; k < OutOfBox::kZoneRows; ++k) EXPECT_FALSE(kit_view_shown(z->List->Rows[static_cast<size_t>(k)]));
  key(kKeyDown);
  EXPECT_EQ(z->List->Current, 8) << "DOWN stays";
  EXPECT_EQ(stored("TimeZone"), "8");
  TearDown();
  SetUp();
  // No zone is stored this time, which tests the default and the upper end in one start.
  ASSERT_NE(wizard("[SetupStep]=<2>\n"), nullptr);
  z = static_cast<OutOfBox::TimeZoneDialog*>(dialog());
  EXPECT_EQ(z->List->Current, 0) << "nothing stored: zone 0";
  key(kKeyUp);
  EXPECT_EQ(z->List->Current, 0) << "UP at 0 stays";
  EXPECT_EQ(g_answers.zone, 0u) << "zone 0 previewed, no more refused";
  for (int k = 0; k < OutOfBox::kZoneRows; ++k) EXPECT_TRUE(kit_view_shown(z->List->Rows[static_cast<size_t>(k)]));
}

}  // namespace
