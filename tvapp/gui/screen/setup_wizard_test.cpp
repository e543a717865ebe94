// The setup wizard in the root on the kit's board (screen_testing.h): one
// dialog per step on focus, the resume after a power cut, the answers in the
// settings store, the time zones round-tripping and a refused zone.
#include "tvapp/gui/screen/setup_wizard.h"

#include <gtest/gtest.h>

#include "platform/steps/step_journal.h"
#include "tvapp/gui/gui_testing.h"
#include "tvapp/gui/screen/out_of_box.h"
#include "tvapp/gui/screen/screen_testing.h"

namespace {

using screentest::g_answers;

class WizardTest : public screentest::ScreenBoard {
 protected:
  MainApp::SetupWizard* wizard(const std::string& file) {
    if (!start(file)) return nullptr;
    return app_->setupWizard;
  }
  // The dialog the wizard shows (its one child), modal.
  Core::View* dialog(MainApp::SetupWizard* w) { return w->first; }
  // The dialog moves the wizard to `step`, then ends its modal view.
  void answer(MainApp::SetupWizard* w, int32_t step) {
    w->SetStep(step);
    kit_modal_end(dialog(w));
    kit_pass();
  }
};

TEST_F(WizardTest, EachStepShowsItsDialogAndStepNineFinishes) {
  MainApp::SetupWizard* w = wizard("");
  ASSERT_NE(w, nullptr);
  EXPECT_STREQ(w->header.cls->name, "MainApp::SetupWizard");
  EXPECT_EQ(steps::count("TMW_ResetAllSettings"), 1u);
  KitClass* const dialogs[] = {&OutOfBox::LanguageDialogClass,        &OutOfBox::TimeZoneDialogClass,
                               &OutOfBox::DaylightSavingDialogClass,  &OutOfBox::RFInputSourceDialogClass,
                               &OutOfBox::ScanProgressDialogClass,    &OutOfBox::ScanStoppedDialogClass,
                               &OutOfBox::NoChannelsFoundDialogClass, &OutOfBox::SetupCompletedDialogClass};
  for (int32_t step = 1; step <= 8; ++step) {
    SCOPED_TRACE(step);
    Core::View* d = dialog(w);
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(kit_is(d, dialogs[step - 1])) << d->header.cls->name;
    EXPECT_EQ(d->next, nullptr) << "one dialog at a time";
    EXPECT_EQ(kit_modal_top(), d);
    const KitRect want = step == 5 ? kWizardScanBounds : kWizardDialogBounds;
    EXPECT_EQ(d->bounds.x1, want.x1);
    EXPECT_EQ(d->bounds.y2, want.y2);
    if (step < 8) {
      answer(w, step + 1);
      EXPECT_EQ(stored("SetupStep"), std::to_string(step + 1));
    }
  }
  w->answers->SetLanguage(2);
  answer(w, 9);
  EXPECT_EQ(app_->setupWizard, nullptr) << "the root ended the setup";
  EXPECT_NE(app_->activeApp, nullptr);
  EXPECT_EQ(stored("Language"), "2");
  EXPECT_EQ(stored("SetupStep"), "9");
}

TEST_F(WizardTest, APowerCutDuringTheScanResumesAtTheScanDialog) {
  MainApp::SetupWizard* w = wizard("[SetupStep]=<5>\n");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->step, 5);
  ASSERT_NE(dialog(w), nullptr);
  EXPECT_TRUE(kit_is(dialog(w), &OutOfBox::ScanProgressDialogClass));
  EXPECT_EQ(static_cast<ScanChannels::ScanDialog*>(dialog(w))->Medium, 1) << "nothing stored: the record's 1";
  EXPECT_EQ(stored("SetupStep"), "5");
}

// Before the mend the input answer lived in the record only, so a setup
// resumed at the scan scanned whatever the record held at Init.
TEST_F(WizardTest, AResumedScanScansTheStoredInput) {
  MainApp::SetupWizard* w = wizard("[SetupStep]=<5>\n[SetupInput]=<0>\n");
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(kit_is(dialog(w), &OutOfBox::ScanProgressDialogClass));
  EXPECT_EQ(static_cast<ScanChannels::ScanDialog*>(dialog(w))->Medium, 0) << "antenna, as chosen before the restart";
  EXPECT_EQ(last_words("TMW_StartChannelScan"), (std::vector<uint32_t>{0, 1, 1, 0})) << "the map cleared";
}

TEST_F(WizardTest, ScanningAgainFromNoChannelsShowsTheAntennaDialog) {
  MainApp::SetupWizard* w = wizard("[SetupStep]=<7>\n");
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(kit_is(dialog(w), &OutOfBox::NoChannelsFoundDialogClass));
  answer(w, 4);
  ASSERT_NE(dialog(w), nullptr);
  EXPECT_TRUE(kit_is(dialog(w), &OutOfBox::RFInputSourceDialogClass));
  w->answers->SetRFInput(0);
  EXPECT_EQ(stored("SetupInput"), "0");
  answer(w, 5);
  EXPECT_EQ(static_cast<ScanChannels::ScanDialog*>(dialog(w))->Medium, 0);
}

// Before the mend the preview asked for index - 1 (zone 0 refused) while the
// daylight-saving step applied the index itself: the preview now uses the index.
TEST_F(WizardTest, ZoneThreeStoresThreeAndPreviewsTheMiddlewaresZoneThree) {
  MainApp::SetupWizard* w = wizard("");
  ASSERT_NE(w, nullptr);
  g_answers.daylight = 0;
  w->answers->SetTimeZone(3);
  EXPECT_EQ(stored("TimeZone"), "3");
  EXPECT_EQ(last_words("TMW_SetTimeZone"), (std::vector<uint32_t>{3, 0})) << "with the current daylight flag";
  EXPECT_EQ(MainApp::WizardData::GetTimeZone(w->answers), 3);
}

// At the language step (the zone step's list stores its selection at once).
TEST_F(WizardTest, WithNothingStoredTheTimeZoneIsZero) {
  MainApp::SetupWizard* w = wizard("[SetupStep]=<1>\n");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(stored("TimeZone"), "(none)");
  EXPECT_EQ(MainApp::WizardData::GetTimeZone(w->answers), 0);
}

// Every zone the list offers, the first and last ones too, round-trips and
// is the middleware's zone of the same index.
TEST_F(WizardTest, EveryOfferedZoneRoundTripsTheFirstAndLastOnesToo) {
  MainApp::SetupWizard* w = wizard("");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(kWizardTimeZones, OutOfBox::kTimeZones);
  for (int32_t zone = kWizardTimeZones - 1; zone >= 0; --zone) {
    SCOPED_TRACE(zone);
    w->answers->SetTimeZone(zone);
    EXPECT_EQ(stored("TimeZone"), std::to_string(zone));
    EXPECT_EQ(MainApp::WizardData::GetTimeZone(w->answers), zone);
    EXPECT_EQ(g_answers.zone, static_cast<uint32_t>(zone)) << "the middleware took it";
  }
}

TEST_F(WizardTest, ARefusedZoneIsLoggedAndKeepsTheOldZone) {
  MainApp::SetupWizard* w = wizard("");
  ASSERT_NE(w, nullptr);
  w->answers->SetTimeZone(3);
  g_answers.zone_refused = 5;
  const std::string printed = guitest::printed([&] { w->answers->SetTimeZone(4); });
  EXPECT_NE(printed.find("TMW_SetTimeZone refused zone 4"), std::string::npos) << printed;
  EXPECT_EQ(stored("TimeZone"), "3");
  EXPECT_EQ(MainApp::WizardData::GetTimeZone(w->answers), 3);
  EXPECT_EQ(w->answers->timeZone, 3);
  EXPECT_EQ(g_answers.zone, 3u);
}

TEST_F(WizardTest, DaylightSavingAndLanguageAreStoredAsDecimalTexts) {
  MainApp::SetupWizard* w = wizard("");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->answers->daylightSaving, 1);
  EXPECT_EQ(w->answers->rfInput, 1);
  w->answers->SetDaylightSaving(0);
  EXPECT_EQ(stored("DaylightSaving"), "0");
  EXPECT_FALSE(MainApp::WizardData::GetDaylightSaving(w->answers));
  w->answers->SetDaylightSaving(1);
  EXPECT_TRUE(MainApp::WizardData::GetDaylightSaving(w->answers));
  w->answers->SetLanguage(3);
  EXPECT_EQ(stored("Language"), "3");
}

}  // namespace
