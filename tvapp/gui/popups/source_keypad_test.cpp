// The input-label key pad and the skip alert, opened as the input-labels
// page opens them (a recording stand-in of the page, which stores a changed
// name when the key pad's modal state ends), on the manual clock.
#include <gtest/gtest.h>

#include <string>

#include "platform/steps/step_journal.h"
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/app/gui_nvm_testing.h"
#include "tvapp/gui/app/persistent_data.h"
#include "tvapp/gui/popups/input_popup.h"
#include "tvapp/gui/popups/popups_testing.h"
#include "tvapp/gui/dialogs/source_keypad.h"
#include "tvapp/gui/dialogs/source_labels.h"
#include "tvapp/gui/kit/kit_string.h"
#include "tvapp/gui/screen/active_app.h"

namespace {

// Gives one byte per character, which equals UTF-8 for the ASCII names used here.
std::string utf8(const Core::String* s) {
  std::string out;
  for (uint32_t i = 0; i < kit_string_length(s); ++i) out += static_cast<char>(kit_string_at(s, i));
  return out;
}

// What the input-labels page does with the two dialogs.
struct LabelsPage : Core::Group {
  // Zero-based, while the settings key counts from one: input 2 is stored as "Source3Label".
  int32_t Input;
  // The name the key pad was opened with; on closing, the edited text is compared with it to
  // decide whether to store.
  Core::String* GivenName;
  // Set while the pad is open and cleared by on_keypad_closed.
  SourceLabeling::SourceKeyPad* KeyPad;
  // Doubles as the guard against a second alert: open_alert refuses while it is set.
  SourceLabeling::AlertDialog* Alert;
};

// Reports the page's own references to the collector. GivenName in particular is held here for as
// long as the pad is open and is needed again when it closes.
void page_mark(XObject* self) {
  auto* p = static_cast<LabelsPage*>(self);
  kit_mark(p->GivenName);
  kit_mark(p->KeyPad);
  kit_mark(p->Alert);
}

// The size given is that of LabelsPage, so kit_new allocates room for the fields added to the
// group, and Mark is set so that the collector sees them.
KitClass LabelsPageClass = widget_class<KitClass>("MenuSystem::InputLabelsMenu (stand-in)", &Core::GroupClass,
                                                  sizeof(LabelsPage), [](KitClass& c) { c.Mark = page_mark; });

// Runs for each way the pad closes (done key, Left, time-out), so typed text is kept in all of
// them. The text is compared by content, and a changed name goes to the settings under the key of
// the page's Input. The pad is removed last, after its text has been read.
void on_keypad_closed(XObject* self, XObject* sender) {
  auto* p = static_cast<LabelsPage*>(self);
  auto* k = kit_as<SourceLabeling::SourceKeyPad>(sender, SourceLabeling::SourceKeyPadClass);
  if (!k) return;
  if (kit_string_equal(k->EditText, p->GivenName)) {
    steps::step("MenuSystem::InputLabelsMenu::NameUnchanged");
  } else {
    MainApp::Root::Get()->settings->SetValue(dialogs::source_label_key(p->Input), k->EditText);
    steps::step("MenuSystem::InputLabelsMenu::NameStored", static_cast<uint32_t>(p->Input));
  }
  kit_group_remove(k);
  p->KeyPad = nullptr;
}

// Clearing Alert is what lets open_alert make the next one; the recorded step is what the tests
// count.
void on_alert_closed(XObject* self, XObject* sender) {
  auto* p = static_cast<LabelsPage*>(self);
  if (auto* v = kit_as<Core::View>(sender, Core::ViewClass)) kit_group_remove(v);
  p->Alert = nullptr;
  steps::step("MenuSystem::InputLabelsMenu::AlertClosed");
}

// Fixture that makes the page on first use and opens the two dialogs on it. open() has to come
// first, since the page is added to app_.
class SourceKeyPadTest : public popupstest::PopupBoard {
 protected:
  LabelsPage* page() {
    if (!page_) {
      page_ = static_cast<LabelsPage*>(kit_new(&LabelsPageClass, nullptr));
      // 340 wide and 400 high; the alert is centred over this area, not over the screen.
      kit_set_bounds(page_, {560, 85, 900, 485});
      kit_group_add(app_, page_);
    }
    return page_;
  }
  // Opens the pad centred on the 960 by 540 screen: with 310 by 440 it starts at (325, 50). The
  // name, the slot and the parent are set before the modal state begins, so whatever closes the
  // pad finds the page ready to receive it.
  SourceLabeling::SourceKeyPad* open_keypad(int32_t input, const char* name) {
    LabelsPage* p = page();
    auto* k = static_cast<SourceLabeling::SourceKeyPad*>(kit_new(&SourceLabeling::SourceKeyPadClass, nullptr));
    if (!k) return nullptr;
    kit_view_move_to(k, (960 - SourceLabeling::kKeyPadWidth) / 2, (540 - SourceLabeling::kKeyPadHeight) / 2);
    p->Input = input;
    // The page and the pad start from the same string, so closing without an edit compares equal
    // and stores nothing.
    p->GivenName = kit_string_c(name);
    k->SetEditText(p->GivenName);
    k->closed = kit_slot(p, on_keypad_closed);
    kit_group_add(p, k);
    kit_modal_begin(k);
    kit_pass();
    p->KeyPad = k;
    return k;
  }
  SourceLabeling::AlertDialog* open_alert() {
    LabelsPage* p = page();
    if (p->Alert) return nullptr;  // one at a time
    auto* d = static_cast<SourceLabeling::AlertDialog*>(kit_new(&SourceLabeling::AlertDialogClass, nullptr));
    // The alert is wider than the page, so the horizontal offset is negative: 560 + (340 - 350) /
    // 2 = 555. Vertically it is 85 + (400 - 190) / 2 = 190.
    kit_view_move_to(d, p->bounds.x1 + (kit_view_width(p) - kit_view_width(d)) / 2,
                     p->bounds.y1 + (kit_view_height(p) - kit_view_height(d)) / 2);
    d->closed = kit_slot(p, on_alert_closed);
    kit_group_add(p, d);
    kit_modal_begin(d);
    kit_pass();
    p->Alert = d;
    return d;
  }
  // OK on a key of the pad.
  void press(SourceLabeling::SourceKeyPad* k, SkinBin::Button* b) {
    // The focus is put on the key directly, so a test does not depend on the arrow path to it; OK
    // then takes the normal key route.
    kit_focus(b);
    key(kKeyEnter);
    (void)k;
  }
  // Reads the settings store in memory; stored() looks at the settings file instead.
  std::string label(int32_t input) {
    return utf8(PersistentData::PersistentData::GetValue(app_->settings, dialogs::source_label_key(input)));
  }
  LabelsPage* page_ = nullptr;
};

// Starts with a full name of 14 characters, so a further key has no free place and overwrites the
// last one.
TEST_F(SourceKeyPadTest, TheKeyPadIsCentredAndLaidOutAgainAndAFifteenthCharacterReplacesTheFourteenth) {
  ASSERT_NE(open(), nullptr);
  SourceLabeling::SourceKeyPad* k = open_keypad(0, "ABCDEFGHIJKLMN");
  ASSERT_NE(k, nullptr);
  EXPECT_EQ(kit_modal_top(), k);
  EXPECT_EQ(kittest::corners(k->bounds), (kittest::Corners{325, 50, 635, 490}));
  EXPECT_EQ(kittest::corners(k->Keys[0]->bounds), (kittest::Corners{20, 105, 50, 135}));
  // Keys are 30 square at a pitch of 40, seven to a row. Key 34 is row 4, column 6: x = 20 + 6 *
  // 40 = 260, y = 105 + 4 * 40 = 265.
  EXPECT_EQ(kittest::corners(k->Keys[34]->bounds), (kittest::Corners{260, 265, 290, 295}));
  EXPECT_EQ(kittest::corners(k->PageKey()->bounds), (kittest::Corners{100, 305, 130, 335}));
  // Two keys and the gap of 10 between them: 70 wide.
  EXPECT_EQ(kittest::corners(k->SpaceKey()->bounds), (kittest::Corners{140, 305, 210, 335}));
  EXPECT_EQ(kittest::corners(k->EraseKey()->bounds), (kittest::Corners{220, 305, 290, 335}));
  EXPECT_EQ(kittest::corners(k->DoneKey()->bounds), (kittest::Corners{220, 345, 290, 375}));
  EXPECT_EQ(k->DoneKey()->ColorSelected, SourceLabeling::kDoneSelectedColour);
  EXPECT_EQ(kittest::corners(k->EditField->bounds), (kittest::Corners{140, 65, 282, 85}));
  EXPECT_EQ(k->FrameVisible, 0);
  EXPECT_EQ(k->MaxLength, 14);
  // The underscore is the cursor; it is drawn after the text and does not count towards the 14.
  EXPECT_EQ(utf8(k->EditField->String), "ABCDEFGHIJKLMN_");
  press(k, k->Keys[25]);  // "Z"
  EXPECT_EQ(utf8(k->EditText), "ABCDEFGHIJKLMZ");
  // Pressed once more to show that the replacing repeats: "B" takes the place of "Z", and the "M"
  // before it stays.
  press(k, k->Keys[1]);
  EXPECT_EQ(utf8(k->EditText), "ABCDEFGHIJKLMB") << "never longer than 14";
}

// Left has two meanings: on a character key it moves the focus, on the done key it closes the pad.
// Closing that way stores the name just as OK would.
TEST_F(SourceKeyPadTest, LeftMovesBetweenKeysAndOnTheDoneKeyClosesItAndThePageStoresTheName) {
  ASSERT_NE(open(), nullptr);
  SourceLabeling::SourceKeyPad* k = open_keypad(2, "");
  ASSERT_NE(k, nullptr);
  press(k, k->Keys[6]);  // "G"
  press(k, k->Keys[0]);  // "A"
  // The focus is still on key 0, where the last press left it.
  key(kKeyLeft);
  EXPECT_EQ(kit_modal_top(), k) << "Left on a character key moves";
  EXPECT_NE(kit_focused(app_), k->Keys[0]);
  kit_focus(k->DoneKey());
  key(kKeyLeft);
  EXPECT_EQ(kit_modal_top(), nullptr) << "closed";
  EXPECT_EQ(page_->KeyPad, nullptr) << "the page removed it";
  EXPECT_EQ(label(2), "GA");
  EXPECT_EQ(stored("Source3Label"), "GA") << "in the settings file";
}

// The time-out is no cancel: the "B" added to "DVD" is stored. 14,900 ms after the key the pad is
// still open, and at 15,100 ms it is gone.
TEST_F(SourceKeyPadTest, FifteenSecondsWithoutAKeyCloseItAndTheTypedTextIsStored) {
  ASSERT_NE(open(), nullptr);
  SourceLabeling::SourceKeyPad* k = open_keypad(1, "DVD");
  ASSERT_NE(k, nullptr);
  press(k, k->Keys[1]);
  run_ms(14900);
  EXPECT_EQ(kit_modal_top(), k);
  run_ms(200);
  EXPECT_EQ(kit_modal_top(), nullptr);
  EXPECT_EQ(label(1), "DVDB");
}

// Erasing an empty name leaves it empty, so it equals the given name and the page takes the
// unchanged branch.
TEST_F(SourceKeyPadTest, DeleteOnAnEmptyNameChangesNothingAndDoneStoresNothing) {
  ASSERT_NE(open(), nullptr);
  SourceLabeling::SourceKeyPad* k = open_keypad(3, "");
  ASSERT_NE(k, nullptr);
  press(k, k->EraseKey());
  press(k, k->EraseKey());
  EXPECT_EQ(kit_string_length(k->EditText), 0u);
  EXPECT_EQ(utf8(k->EditField->String), "_");
  press(k, k->DoneKey());
  EXPECT_EQ(kit_modal_top(), nullptr) << "the done key closes";
  EXPECT_EQ(steps::count("MenuSystem::InputLabelsMenu::NameUnchanged"), 1u);
  EXPECT_EQ(steps::count("MenuSystem::InputLabelsMenu::NameStored"), 0u);
  // "(none)" is the answer for an entry the file does not hold: not even an empty label was
  // written.
  EXPECT_EQ(stored("Source4Label"), "(none)");
}

// The file encloses values in "<" and ">" and keys in brackets, so a name holding these characters
// tests the writing and the reading back. The same name is checked in the store, in the file, in
// the store after a restart and in the source list.
TEST_F(SourceKeyPadTest, ANameHoldingBracketAndAngleSurvivesARestartAndShowsInTheSourceList) {
  ASSERT_NE(open(), nullptr);
  SourceLabeling::SourceKeyPad* k = open_keypad(0, "x");
  ASSERT_NE(k, nullptr);
  k->SetEditText(kit_string_c("Game]>Box<["));
  // One key is typed through the pad, so the name that is stored has passed through the editing as
  // well; with it the name has 12 characters, below the limit of 14.
  press(k, k->Keys[2]);  // "C"
  press(k, k->DoneKey());
  EXPECT_EQ(label(0), "Game]>Box<[C");
  // A copy, so it outlives the teardown below and can feed the new set.
  const std::string file = guiapptest::g_nvm.bytes;
  // The "]" before ">" is written with a backslash; the "<[" further on stands as it is.
  EXPECT_NE(file.find("Game\\]>Box<[C"), std::string::npos) << file;
  // The set again from the settings file it wrote (the old root and its
  // settings store collected first: the table is the process's one).
  kit_remove_root(app_);
  kit_root_release(app_);
  kit_collect();
  // The three pointers refer to the collected set. Clearing page_ also makes page() build a new
  // page if it is asked again.
  root_ = nullptr;
  app_ = nullptr;
  page_ = nullptr;
  ASSERT_NE(open(file), nullptr);
  EXPECT_EQ(label(0), "Game]>Box<[C");
  key(kKeyInput);
  auto* p = kit_as<InputPopUp::InputPopUp>(app_->activeApp->quickPopup, InputPopUp::InputPopUpClass);
  ASSERT_NE(p, nullptr);
  ASSERT_NE(p->RowOf(0), nullptr);
  EXPECT_EQ(utf8(p->RowOf(0)->Caption), "Game]>Box<[C");
}

// Opens the alert three times, once for each way of closing it. Each opening works only because
// the previous close cleared the page's Alert.
TEST_F(SourceKeyPadTest, TheAlertClosesOnOkOnLeftAndAfterFifteenSecondsOneAtATime) {
  ASSERT_NE(open(), nullptr);
  SourceLabeling::AlertDialog* d = open_alert();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(open_alert(), nullptr) << "one at a time";
  EXPECT_EQ(kittest::corners(d->bounds), (kittest::Corners{555, 190, 905, 380})) << "centred over the page";
  EXPECT_EQ(d->focus, d->Button);
  EXPECT_EQ(d->FrameVisible, 0);
  key(kKeyEnter);
  EXPECT_EQ(kit_modal_top(), nullptr);
  EXPECT_EQ(steps::count("MenuSystem::InputLabelsMenu::AlertClosed"), 1u);
  ASSERT_NE(open_alert(), nullptr);
  key(kKeyLeft);
  EXPECT_EQ(kit_modal_top(), nullptr);
  ASSERT_NE(open_alert(), nullptr);
  // 100 ms past the fifteen seconds.
  run_ms(15100);
  EXPECT_EQ(kit_modal_top(), nullptr);
  // Counted over the whole test: each of the three closings reached the page once.
  EXPECT_EQ(steps::count("MenuSystem::InputLabelsMenu::AlertClosed"), 3u);
}

}  // namespace
