// The factory menu in the main screen on the kit's board (factory_testing.h):
// key 81 opening it centred with the exit button focused, the row's layout
// on each page and its keys, the keys the dialog consumes, the page switch
// that ignores an index out of range, the wizard after a reset; page 1's
// version and reset; page 2's property reads, writes and the out-of-range
// value; page 3's pop-up, load option, erase rule and frequency region, a
// pop-up result without a focused button.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/steps/step_journal.h"
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/app/main_screen.h"
#include "tvapp/gui/factory/factory_menu.h"
#include "tvapp/gui/factory/factory_testing.h"
#include "tvapp/gui/kit/kit_testing.h"
#include "tvapp/gui/kit/kit_views.h"

namespace {

using FactoryMenu::FactoryDialog;
using factorytest::g_fmw;
using Writes = std::vector<std::pair<uint32_t, int32_t>>;

class FactoryMenuTest : public factorytest::FactoryBoard {
 protected:
  FactoryDialog* menu() {
    if (!open()) return nullptr;
    return open_menu();
  }
  static KitRect screen_rect(const Core::View* v) { return kit_view_screen(v); }
  static std::string title(const FactoryDialog* d) { return caption(d->Title); }
};

TEST_F(FactoryMenuTest, Key81OpensPageOneCentredWithTheExitButtonFocused) {
  FactoryDialog* d = menu();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(kit_modal_top(), d);
  EXPECT_EQ(d->bounds.x1, 215);
  EXPECT_EQ(d->bounds.y1, 35);
  EXPECT_EQ(kit_view_width(d), 530);
  EXPECT_EQ(kit_view_height(d), 470);
  EXPECT_EQ(d->FrameVisible, 0);
  ASSERT_TRUE(kit_is(d->Page, &FactoryMenu::FactoryMenuPage01Class));
  EXPECT_EQ(title(d), "Factory Menu - 1/3 - Version");
  // The row: the exit button at (90, 10) of the row, the next one beside it,
  // the previous one hidden; the focus on the exit button.
  const KitRect exit = screen_rect(d->Row->ExitButton);
  EXPECT_EQ(exit.x1, 355);
  EXPECT_EQ(exit.y1, 465);
  EXPECT_EQ(d->Row->ExitButton->bounds.x1, 90);
  EXPECT_EQ(d->Row->NextButton->bounds.x1, 200);
  EXPECT_EQ(d->Row->NextButton->bounds.y1, 10);
  EXPECT_FALSE(d->Row->PreviousButton->visible);
  EXPECT_FALSE(d->Row->PreviousButton->Enabled);
  EXPECT_EQ(focused(), d->Row->ExitButton);
  EXPECT_EQ(d->Row->ExitButton->RightArrow, 1);
  EXPECT_EQ(d->Row->ExitButton->LeftArrow, 0);
  // The page lies before the row in the child order; Up goes into it.
  bool page_before_row = false;
  for (Core::View* v = d->Row; v; v = v->prev) page_before_row = page_before_row || v == d->Page;
  EXPECT_TRUE(page_before_row);
  key(kKeyUp);
  EXPECT_EQ(focused(), static_cast<FactoryMenu::FactoryMenuPage01*>(d->Page)->ResetButton);
  key(kKeyDown);
  EXPECT_EQ(focused(), d->Row->ExitButton);
}

TEST_F(FactoryMenuTest, TheRowLaysOutEachPageAndKeepsTheFocusOnExit) {
  FactoryDialog* d = menu();
  ASSERT_NE(d, nullptr);
  key(kKeyRight);  // Right: to the next button
  EXPECT_EQ(focused(), d->Row->NextButton);
  key(kKeyRight);  // none further right: consumed
  EXPECT_EQ(focused(), d->Row->NextButton);
  key(kKeyEnter);
  ASSERT_TRUE(kit_is(d->Page, &FactoryMenu::FactoryMenuPage02Class));
  EXPECT_EQ(title(d), "Factory Menu - 2/3 - ADC Correction");
  EXPECT_EQ(focused(), d->Row->ExitButton);
  // Page 2: all three from x 35.
  EXPECT_TRUE(d->Row->PreviousButton->visible);
  EXPECT_EQ(d->Row->PreviousButton->bounds.x1, 35);
  EXPECT_EQ(d->Row->ExitButton->bounds.x1, 145);
  EXPECT_EQ(d->Row->NextButton->bounds.x1, 255);
  EXPECT_EQ(d->Row->ExitButton->LeftArrow, 1);
  EXPECT_EQ(d->Row->ExitButton->RightArrow, 1);
  key(kKeyLeft);
  EXPECT_EQ(focused(), d->Row->PreviousButton);
  key(kKeyLeft);
  EXPECT_EQ(focused(), d->Row->PreviousButton) << "consumed at the left end";
  key(kKeyRight);
  key(kKeyRight);
  key(kKeyEnter);
  ASSERT_TRUE(kit_is(d->Page, &FactoryMenu::FactoryMenuPage03Class));
  EXPECT_EQ(title(d), "Factory Menu - 3/3 - Channel Map");
  EXPECT_FALSE(d->Row->NextButton->visible);
  EXPECT_EQ(d->Row->PreviousButton->bounds.x1, 90);
  EXPECT_EQ(d->Row->ExitButton->bounds.x1, 200);
  EXPECT_EQ(d->Row->ExitButton->RightArrow, 0);
  EXPECT_EQ(focused(), d->Row->ExitButton);
  key(kKeyLeft);
  key(kKeyEnter);
  EXPECT_TRUE(kit_is(d->Page, &FactoryMenu::FactoryMenuPage02Class));
}

TEST_F(FactoryMenuTest, KeysSixAndEightyOneAreConsumedAndAnIndexOutOfRangeChangesNothing) {
  FactoryDialog* d = menu();
  ASSERT_NE(d, nullptr);
  for (uint16_t code : {kKeyLeft, kKeyConnect, kKeyMenu, kKeyClear, kKeyDigit0, kKeyEnter}) {
    if (code == kKeyEnter) kit_group_focus(d->Row, d->Row->ExitButton);
    if (code == kKeyEnter) continue;  // OK on the exit button would close it
    key(code);
    EXPECT_EQ(screen_->factoryDialog, d) << "key " << code;
    EXPECT_EQ(kit_modal_top(), d) << "key " << code;
  }
  int dialogs = 0;
  for (Core::View* v = static_cast<Core::Group*>(screen_)->first; v; v = v->next)
    dialogs += kit_is(v, &FactoryMenu::FactoryDialogClass);
  EXPECT_EQ(dialogs, 1) << "81 opens no second menu";
  FactoryMenu::FactoryMenuPage* page = d->Page;
  for (int32_t index : {-1, 3, 7}) {
    d->Row->PageIndex = index;
    FactoryMenu::FactoryDialog_OnPageChanged(d, d->Row);
    EXPECT_EQ(d->Page, page);
    EXPECT_EQ(title(d), "Factory Menu - 1/3 - Version");
  }
  // The dialog's own time-out does nothing.
  run_ms(20000);
  EXPECT_EQ(kit_modal_top(), d);
}

TEST_F(FactoryMenuTest, LeavingAfterTheResetStartsTheWizardAndWithoutItDoesNot) {
  FactoryDialog* d = menu();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(app_->setupFinished, 1);
  key(kKeyEnter);  // exit
  EXPECT_EQ(screen_->factoryDialog, nullptr);
  EXPECT_EQ(app_->setupWizard, nullptr) << "a set that was set up starts no wizard";

  d = open_menu();
  ASSERT_NE(d, nullptr);
  steps::answer("TMW_ResetAllSettings", 6);  // a scan runs: the middleware refuses
  key(kKeyUp);                               // into page 1, onto the reset button
  key(kKeyEnter);
  auto* p1 = static_cast<FactoryMenu::FactoryMenuPage01*>(d->Page);
  ASSERT_NE(p1->Confirm, nullptr);
  EXPECT_EQ(kit_modal_top(), p1->Confirm);
  EXPECT_EQ(p1->Confirm->bounds.x1, 70);
  EXPECT_EQ(p1->Confirm->bounds.y1, 130);
  EXPECT_EQ(focused(), p1->Confirm->YesButton);
  app_->settings->SetValue(kit_string_c("Language"), kit_string_c("2"));
  key(kKeyEnter);  // yes
  EXPECT_EQ(steps::count("TMW_ResetAllSettings"), 1u);
  EXPECT_EQ(app_->setupFinished, 0);
  EXPECT_EQ(PersistentData::PersistentData::GetValue(app_->settings, kit_string_c("Language")), nullptr)
      << "the GUI's settings are reset even when the middleware answers 6";
  EXPECT_EQ(p1->Confirm, nullptr);
  EXPECT_EQ(kit_modal_top(), d) << "the menu stays open on page 1";
  EXPECT_EQ(d->Page, p1);
  kit_group_focus(d, d->Row);
  kit_focus_sync();
  key(kKeyEnter);  // exit
  EXPECT_NE(app_->setupWizard, nullptr) << "leaving after the reset starts the wizard";
  EXPECT_NE(kit_modal_top(), d) << "the menu is gone";
}

TEST_F(FactoryMenuTest, NoOrAClosingKeyRunsNothing) {
  FactoryDialog* d = menu();
  ASSERT_NE(d, nullptr);
  auto* p1 = static_cast<FactoryMenu::FactoryMenuPage01*>(d->Page);
  for (uint16_t answer : {kKeyDown, kKeyMenu, kKeyConnect, kKeyLeft}) {
    key(kKeyUp);
    key(kKeyEnter);
    ASSERT_NE(p1->Confirm, nullptr) << answer;
    if (answer == kKeyDown) {
      key(kKeyDown);  // down to no
      EXPECT_EQ(focused(), p1->Confirm->NoButton);
      key(kKeyEnter);
    } else {
      key(answer);
    }
    if (answer == kKeyConnect || answer == kKeyLeft) {
      EXPECT_NE(p1->Confirm, nullptr) << "key " << answer << " is consumed by the question";
      key(kKeyDown);
      key(kKeyEnter);  // no
    }
    EXPECT_EQ(p1->Confirm, nullptr) << "key " << answer;
    EXPECT_EQ(steps::count("TMW_ResetAllSettings"), 0u);
    EXPECT_EQ(app_->setupFinished, 1);
    kit_group_focus(d, d->Row);
    kit_focus_sync();
  }
  key(kKeyEnter);  // exit
  EXPECT_EQ(app_->setupWizard, nullptr);
}

struct VersionCase {
  std::string version;
  int32_t answer;
  std::string shown;
};

TEST_F(FactoryMenuTest, PageOneShowsTheVersionFromItsFirstSeparator) {
  const VersionCase cases[] = {
      {"Version: 1.0.7.T02.05\nS/N: 3QR.61.22.04", 0, "S/N: 3QR.61.22.04"},
      {"Version: 1.0.7 S/N: A S/N: B", 0, "S/N: A S/N: B"},
      {"Version: 1.0.7", 0, "Version: 1.0.7"},
      {"", 0, "Version: unknown"},
      {"Version: 9", 2, "Version: unknown"},
  };
  ASSERT_NE(open(), nullptr);
  for (const VersionCase& c : cases) {
    g_fmw.version = c.version;
    g_fmw.version_answer = c.answer;
    std::string out;
    FactoryDialog* d = nullptr;
    out = guitest::printed([&] { d = open_menu(); });
    ASSERT_NE(d, nullptr);
    auto* p1 = static_cast<FactoryMenu::FactoryMenuPage01*>(d->Page);
    EXPECT_EQ(caption(p1->VersionText->String), c.shown) << c.version;
    EXPECT_EQ(out.find("Cannot get the firmware version info.") != std::string::npos, c.answer != 0);
    key(kKeyEnter);  // exit
    ASSERT_EQ(screen_->factoryDialog, nullptr);
  }
}

TEST_F(FactoryMenuTest, PageTwoReadsWritesAndStepsItsProperties) {
  g_fmw.properties = {{2, 1}, {4, 40}, {5, 50}, {6, 60}, {7, 700}, {8, 800}, {9, 1023}};
  FactoryDialog* d = menu();
  ASSERT_NE(d, nullptr);
  steps::clear();
  go_to_page(d, 1);
  auto* p2 = static_cast<FactoryMenu::FactoryMenuPage02*>(d->Page);
  ASSERT_TRUE(kit_is(p2, &FactoryMenu::FactoryMenuPage02Class));
  // The input read first, the second box ticked; 2 and 3 written; 7, 8, 9, 4, 5, 6 read.
  EXPECT_EQ(factorytest::property_reads(), (std::vector<uint32_t>{2, 7, 8, 9, 4, 5, 6}));
  EXPECT_EQ(factorytest::property_writes(), (Writes{{2, 1}, {3, 0}}));
  EXPECT_EQ(p2->Inputs->Selection, 1);
  EXPECT_EQ(p2->Inputs->Boxes[1]->Checked, 1);
  EXPECT_EQ(p2->Inputs->Boxes[0]->Checked, 0);
  FactoryMenu::RGBSliders* up = p2->Correction->Upper;
  FactoryMenu::RGBSliders* low = p2->Correction->Lower;
  EXPECT_EQ(up->Sliders[1]->Value, 800);
  EXPECT_EQ(up->Sliders[2]->Value, 1023);
  EXPECT_EQ(low->Sliders[0]->Value, 40);
  EXPECT_EQ(caption(up->Values[0]->String), "700");
  EXPECT_EQ(caption(low->Values[2]->String), "60");
  EXPECT_EQ(up->Sliders[0]->Maximum, 1023);
  // Up into the page: the upper group's first slider; a step writes 2, 3 and 7.
  key(kKeyUp);
  EXPECT_EQ(focused(), up->Sliders[0]);
  steps::clear();
  key(kKeyRight);
  EXPECT_EQ(factorytest::property_writes(), (Writes{{2, 1}, {3, 0}, {7, 701}}));
  EXPECT_EQ(caption(up->Values[0]->String), "701");
  // Down through the sliders to the lower group's second one: 2, 3 and 5.
  key(kKeyDown);
  key(kKeyDown);
  key(kKeyDown);
  key(kKeyDown);
  EXPECT_EQ(focused(), low->Sliders[1]);
  steps::clear();
  key(kKeyLeft);
  EXPECT_EQ(factorytest::property_writes(), (Writes{{2, 1}, {3, 0}, {5, 49}}));
  // Up from the upper group's first slider: the calibration, then the check boxes.
  kit_group_focus(p2->Correction, up);
  kit_group_focus(up, up->Sliders[0]);
  kit_focus_sync();
  key(kKeyUp);
  EXPECT_EQ(focused(), p2->CalibrateButton);
  steps::clear();
  key(kKeyEnter);  // calibrate: 3 and 10, then a load of the chosen input
  EXPECT_EQ(factorytest::property_writes(), (Writes{{3, 0}, {10, 1}, {2, 1}, {3, 0}}));
  key(kKeyUp);
  EXPECT_EQ(focused(), p2->Inputs->Boxes[1]);
  key(kKeyLeft);
  EXPECT_EQ(focused(), p2->Inputs->Boxes[0]);
  steps::clear();
  key(kKeyEnter);  // the first input
  EXPECT_EQ(p2->Inputs->Selection, 0);
  EXPECT_EQ(p2->Inputs->Boxes[0]->Checked, 1);
  EXPECT_EQ(p2->Inputs->Boxes[1]->Checked, 0);
  EXPECT_EQ(factorytest::property_writes(), (Writes{{2, 0}, {3, 0}}));
  steps::clear();
  key(kKeyEnter);  // again on the ticked box: still ticked, loaded again
  EXPECT_EQ(p2->Inputs->Boxes[0]->Checked, 1);
  EXPECT_EQ(factorytest::property_reads(), (std::vector<uint32_t>{7, 8, 9, 4, 5, 6}));
  key(kKeyUp);  // at the top: to the dialog, which has nothing above the page
  EXPECT_EQ(focused(), p2->Inputs->Boxes[0]);
}

TEST_F(FactoryMenuTest, AValueAbove1023ShowsZerosAndDisablesBothGroups) {
  ASSERT_NE(open(), nullptr);
  for (uint32_t id : {4u, 5u, 6u, 7u, 8u, 9u}) {
    g_fmw.properties = {{4, 1}, {5, 2}, {6, 3}, {7, 4}, {8, 5}, {9, 6}};
    g_fmw.properties[id] = 1024;
    FactoryDialog* d = open_menu();
    ASSERT_NE(d, nullptr);
    go_to_page(d, 1);
    auto* p2 = static_cast<FactoryMenu::FactoryMenuPage02*>(d->Page);
    for (FactoryMenu::RGBSliders* g : {p2->Correction->Upper, p2->Correction->Lower}) {
      EXPECT_EQ(g->Active, 0) << id;
      for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(g->Sliders[i]->Value, 0) << id;
        EXPECT_EQ(g->Sliders[i]->Enabled, 0) << id;
        EXPECT_EQ(caption(g->Values[i]->String), "0") << id;
        EXPECT_EQ(g->Values[i]->Colour, 0xFF969696u) << "RGB (150, 150, 150)";
      }
    }
    EXPECT_EQ(p2->Correction->Enabled, 0);
    // Up from the row lands on the calibration button: the correction takes no focus.
    key(kKeyUp);
    EXPECT_EQ(focused(), p2->CalibrateButton) << id;
    key(kKeyDown);
    EXPECT_EQ(focused(), d->Row->ExitButton) << id;
    key(kKeyEnter);  // exit
    ASSERT_EQ(screen_->factoryDialog, nullptr);
  }
  // 0 and 1023 are shown as they are, white.
  g_fmw.properties = {{4, 0}, {9, 1023}};
  FactoryDialog* d = open_menu();
  ASSERT_NE(d, nullptr);
  go_to_page(d, 1);
  auto* p2 = static_cast<FactoryMenu::FactoryMenuPage02*>(d->Page);
  EXPECT_EQ(p2->Correction->Upper->Sliders[2]->Value, 1023);
  EXPECT_EQ(p2->Correction->Upper->Values[2]->Colour, 0xFFFFFFFFu);
  EXPECT_EQ(p2->Correction->Enabled, 1);
  EXPECT_EQ(p2->Correction->Upper->Active, 1);
}

TEST_F(FactoryMenuTest, PageTwoStartsOnTheBoxOfTheReportedInput) {
  const std::pair<int32_t, int32_t> cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 0}, {-1, 0}, {1024, 0}};
  ASSERT_NE(open(), nullptr);
  for (const auto& [reported, box] : cases) {
    g_fmw.properties = {{2, reported}};
    FactoryDialog* d = open_menu();
    ASSERT_NE(d, nullptr);
    go_to_page(d, 1);
    auto* p2 = static_cast<FactoryMenu::FactoryMenuPage02*>(d->Page);
    EXPECT_EQ(p2->Inputs->Selection, box) << reported;
    EXPECT_EQ(p2->Inputs->Boxes[box]->Checked, 1) << reported;
    EXPECT_EQ(p2->Inputs->focus, p2->Inputs->Boxes[box]) << reported;
    EXPECT_EQ(p2->Correction->Input, box) << reported;
    kit_group_focus(d, d->Row);
    kit_focus_sync();
    key(kKeyEnter);  // exit
  }
}

TEST_F(FactoryMenuTest, PageThreeLoadsErasesAndOffersTheFrequencyOnlyForMapOne) {
  g_fmw.map_type = 2;
  FactoryDialog* d = menu();
  ASSERT_NE(d, nullptr);
  go_to_page(d, 2);
  auto* p3 = static_cast<FactoryMenu::FactoryMenuPage03*>(d->Page);
  FactoryMenu::LoadEraseRegion* r = p3->Maps;
  EXPECT_EQ(r->MapId, 2);
  EXPECT_EQ(caption(r->MapButton->Caption), "2");
  EXPECT_EQ(r->OptionBox->Enabled, 0);
  EXPECT_EQ(r->OptionBox->CaptionVisible, 0);
  EXPECT_EQ(p3->Frequencies->Enabled, 0) << "disabled until the first change, though map 2 is loaded";
  key(kKeyUp);
  EXPECT_EQ(focused(), r->MapButton);
  key(kKeyDown);
  EXPECT_EQ(focused(), d->Row->ExitButton) << "the frequency region takes no focus";
  key(kKeyUp);
  // The pop-up: its button of the chosen id focused.
  key(kKeyEnter);
  auto* pop = kit_as<FactoryMenu::ChooseMapIDPopup>(r->Popup, FactoryMenu::ChooseMapIDPopupClass);
  ASSERT_NE(pop, nullptr);
  EXPECT_EQ(kit_modal_top(), pop);
  EXPECT_EQ(pop->bounds.x1, 0);
  EXPECT_EQ(kit_view_width(pop), 110);
  EXPECT_EQ(pop->BackgroundColor, 0xFF413F3Eu);
  EXPECT_EQ(focused(), pop->Buttons[2]);
  steps::clear();
  key(kKeyEnter);  // the same id: nothing
  EXPECT_EQ(r->Popup, nullptr);
  EXPECT_EQ(steps::count("TMW_GetChannelMapType"), 0u);
  // Id 3: the box usable and unticked; erase refused (map 2 loaded).
  key(kKeyEnter);
  key(kKeyDown);
  key(kKeyEnter);
  EXPECT_EQ(r->MapId, 3);
  EXPECT_EQ(r->OptionBox->Enabled, 1);
  EXPECT_EQ(r->OptionLabel->Colour, 0xFFFFFFFFu);
  EXPECT_EQ(r->EraseButton->Enabled, 0);
  EXPECT_EQ(r->EraseButton->TextColorNormal, 0xFF969696u);
  // Load with the box unticked: option 1; the erase button then usable.
  key(kKeyRight);
  key(kKeyRight);
  EXPECT_EQ(focused(), r->LoadButton);
  key(kKeyEnter);
  steps::Entry e{};
  ASSERT_TRUE(steps::last("TMW_LoadChannelMap", &e));
  EXPECT_EQ(e.words[0], 3u);
  EXPECT_EQ(e.words[1], 1u);
  EXPECT_EQ(r->EraseButton->Enabled, 1);
  EXPECT_EQ(r->EraseButton->TextColorSelected, 0xFF000000u);
  // Ticked: option 0.
  key(kKeyLeft);
  key(kKeyEnter);  // tick
  EXPECT_EQ(r->OptionBox->Checked, 1);
  key(kKeyRight);
  key(kKeyEnter);
  ASSERT_TRUE(steps::last("TMW_LoadChannelMap", &e));
  EXPECT_EQ(e.words[1], 0u);
  // Id 1: the box disabled, its tick kept; the frequency region usable.
  kit_group_focus(r, r->MapButton);
  kit_focus_sync();
  key(kKeyEnter);
  key(kKeyUp);
  key(kKeyUp);
  EXPECT_EQ(focused(), static_cast<FactoryMenu::ChooseMapIDPopup*>(r->Popup)->Buttons[1]);
  key(kKeyEnter);
  EXPECT_EQ(r->MapId, 1);
  EXPECT_EQ(r->OptionBox->Enabled, 0);
  EXPECT_EQ(r->OptionBox->Checked, 1);
  EXPECT_EQ(p3->Frequencies->Enabled, 1);
  EXPECT_EQ(p3->Frequencies->Label->Colour, 0xFFFFFFFFu);
  EXPECT_EQ(p3->Frequencies->FieldBorder->Colour, 0xFF3B3B3Bu);
  // A load of id 1 is refused: nothing changes.
  key(kKeyRight);
  key(kKeyRight);
  const uint8_t erase_before = r->EraseButton->Enabled;
  key(kKeyEnter);
  ASSERT_TRUE(steps::last("TMW_LoadChannelMap", &e));
  EXPECT_EQ(e.words[0], 1u);
  EXPECT_EQ(e.words[1], 0u) << "id 1 never takes the option";
  EXPECT_EQ(r->EraseButton->Enabled, erase_before);
  EXPECT_EQ(g_fmw.map_type, 3u);
  // Down into the frequency region: digits, Right to add, add reads the number.
  key(kKeyDown);
  EXPECT_EQ(focused(), p3->Frequencies->Field);
  for (uint16_t digit : {kKeyDigit5, kKeyDigit7, kKeyDigit0, kKeyDigit0, kKeyDigit0}) key(digit);  // 5 7 0 0 0
  key(kKeyRight);
  EXPECT_EQ(focused(), p3->Frequencies->AddButton);
  key(kKeyEnter);
  EXPECT_EQ(p3->Frequencies->LastAdded, 57000);
  key(kKeyLeft);
  EXPECT_EQ(focused(), p3->Frequencies->Field);
  key(kKeyUp);
  EXPECT_EQ(focused(), r->LoadButton);
  // Erase: the middleware's erase, then the change (id 1 keeps the region usable).
  kit_group_focus(r, r->EraseButton);
  kit_focus_sync();
  if (r->EraseButton->Enabled) {
    key(kKeyEnter);
    EXPECT_EQ(steps::count("TMW_EraseChannelMap"), 1u);
    EXPECT_EQ(p3->Frequencies->Enabled, 1);
  }
}

TEST_F(FactoryMenuTest, TheMapPopupClosesItself15SecondsAfterItsLastKey) {
  FactoryDialog* d = menu();
  ASSERT_NE(d, nullptr);
  go_to_page(d, 2);
  auto* p3 = static_cast<FactoryMenu::FactoryMenuPage03*>(d->Page);
  key(kKeyUp);
  key(kKeyEnter);
  ASSERT_NE(p3->Maps->Popup, nullptr);
  run_ms(10000);
  key(kKeyDown);  // a key restarts the time-out
  run_ms(10000);
  ASSERT_NE(p3->Maps->Popup, nullptr);
  run_ms(5100);
  EXPECT_EQ(p3->Maps->Popup, nullptr);
  EXPECT_EQ(p3->Maps->MapId, 0) << "closed without a choice";
  EXPECT_EQ(kit_modal_top(), d);
}

// The region takes the pop-up's focused child as the pressed button: a result while no button of the pop-up has
// the focus chooses nothing, and the pop-up stays open.
TEST_F(FactoryMenuTest, AMapResultWithoutAFocusedButtonChoosesNothing) {
  g_fmw.map_type = 2;
  FactoryDialog* d = menu();
  ASSERT_NE(d, nullptr);
  go_to_page(d, 2);
  FactoryMenu::LoadEraseRegion* r = static_cast<FactoryMenu::FactoryMenuPage03*>(d->Page)->Maps;
  key(kKeyUp);
  key(kKeyEnter);
  auto* pop = kit_as<FactoryMenu::ChooseMapIDPopup>(r->Popup, FactoryMenu::ChooseMapIDPopupClass);
  ASSERT_NE(pop, nullptr);
  for (Core::View* focus : {static_cast<Core::View*>(nullptr), static_cast<Core::View*>(pop->Navigator)}) {
    kit_group_focus(pop, focus);
    ASSERT_EQ(pop->focus, focus);
    steps::clear();
    kit_raise(pop->OnResult, pop);
    EXPECT_EQ(r->MapId, 2) << (focus ? "the navigator focused" : "nothing focused");
    EXPECT_EQ(caption(r->MapButton->Caption), "2");
    EXPECT_EQ(steps::count("TMW_GetChannelMapType"), 0u);
    EXPECT_EQ(r->Popup, pop);
  }
}

TEST_F(FactoryMenuTest, ReturningToAPageReadsItsValuesAfresh) {
  g_fmw.properties = {{8, 10}};
  FactoryDialog* d = menu();
  ASSERT_NE(d, nullptr);
  go_to_page(d, 1);
  auto* p2 = static_cast<FactoryMenu::FactoryMenuPage02*>(d->Page);
  EXPECT_EQ(p2->Correction->Upper->Sliders[1]->Value, 10);
  g_fmw.properties[8] = 700;  // what a factory command writes meanwhile
  EXPECT_EQ(p2->Correction->Upper->Sliders[1]->Value, 10) << "an open page is not refreshed";
  go_to_page(d, 2);
  go_to_page(d, 1);
  p2 = static_cast<FactoryMenu::FactoryMenuPage02*>(d->Page);
  EXPECT_EQ(p2->Correction->Upper->Sliders[1]->Value, 700);
}

}  // namespace

namespace {

// The load's option: 1 only for ids 2 and 3 with the box unticked.
TEST_F(FactoryMenuTest, TheLoadOptionIsOneOnlyForIdsTwoAndThreeUnticked) {
  struct Case {
    uint32_t id;
    bool ticked;
    uint32_t option;
  };
  const Case cases[] = {{0, false, 0}, {2, false, 1}, {2, true, 0}, {3, false, 1}, {3, true, 0}};
  FactoryDialog* d = menu();
  ASSERT_NE(d, nullptr);
  for (const Case& c : cases) {
    g_fmw.map_type = c.id;
    go_to_page(d, 0);
    go_to_page(d, 2);  // built afresh: the chosen id is the map loaded
    auto* r = static_cast<FactoryMenu::FactoryMenuPage03*>(d->Page)->Maps;
    ASSERT_EQ(r->MapId, static_cast<int32_t>(c.id));
    r->OptionBox->OnSetChecked(c.ticked ? 1 : 0);
    kit_focus(r->LoadButton);
    kit_focus_sync();
    key(kKeyEnter);
    steps::Entry e{};
    ASSERT_TRUE(steps::last("TMW_LoadChannelMap", &e));
    EXPECT_EQ(e.words[0], c.id);
    EXPECT_EQ(e.words[1], c.option) << "id " << c.id << (c.ticked ? " ticked" : " unticked");
    EXPECT_EQ(r->EraseButton->Enabled, 1) << "a successful load makes erase usable";
  }
}

}  // namespace
