// The PIN record and the two PIN dialogs in the application root, keys typed
// through the root's dispatch: a wrong PIN, Left in cell 1, a new PIN taken
// twice and stored as a salted hash (no digits in the settings file or the
// trace), the enter-PIN dialog of the next record, mismatching entries, a PIN
// stored in the clear by an older set, the service override code from the
// set's flash variable, and the blocked programme's dialog and its time-out.
#include "tvapp/gui/dialogs/change_pin.h"

#include <gtest/gtest.h>

#include <string>

#include "tvapp/BCM/nvm/bcm_sysinfo.h"
#include "tvapp/TMW/QE/api/tmw_api_system.h"
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/app/gui_nvm_testing.h"
#include "tvapp/gui/dialogs/parental_testing.h"
#include "tvapp/gui/gui_testing.h"
#include "tvapp/gui/kit/kit_loop.h"
#include "tvapp/gui/screen/program_manager.h"
#include "tvapp/gui/widgets/base/widgets_testing.h"

namespace {

using parentaltest::g_slots;

// Drives the PIN record and its dialogs with typed keys and reads the outcome from the slot
// counters in g_slots, the value stored under ChangePIN_PinKey, the saved settings bytes and the
// trace. A test that needs an existing PIN first calls choose_0042, which goes through the new-PIN
// dialog and then zeroes the counters; after that a fresh record makes the enter-PIN dialog
// instead. The counters add up within a test, so a second round has to reset them first.
class PinTest : public parentaltest::ParentalBoard {
 protected:
  void SetUp() override {
    ParentalBoard::SetUp();
    ASSERT_NE(open(), nullptr);
  }
  // The dialog the record makes, shown modally.
  ChangePIN::PinDialog* show(ChangePIN::PinData* r) {
    // CreateDialog may give null; nothing is shown then and the null goes back to the caller.
    auto* d = static_cast<ChangePIN::PinDialog*>(r->CreateDialog(&ChangePIN::PinDialogClass));
    if (d) show_modal(d);
    return d;
  }
  std::string stored_pin() {
    return text(PersistentData::PersistentData::GetValue(app_->settings, ChangePIN_PinKey()));
  }
  // The PIN "0042" chosen through the new-PIN dialog.
  void choose_0042() {
    ChangePIN::PinDialog* d = show(record());
    ASSERT_TRUE(kit_is(d, &ChangePIN::NewPINClass));
    type("0042");
    type("0042");
    ASSERT_EQ(g_slots.accepted, 1);
    // Zeroed so that the caller counts its own dialog's signals without this one's accept and
    // close.
    g_slots = {};
  }
};

TEST_F(PinTest, AnEmptyStoreGivesNewPinAndTwoMatchingEntriesStoreOnlyAHash) {
  std::string trace = traced([&] {
    ChangePIN::PinData* r = record();
    EXPECT_FALSE(r->HasPIN());
    auto* d = static_cast<ChangePIN::NewPIN*>(show(r));
    ASSERT_TRUE(kit_is(d, &ChangePIN::NewPINClass));
    EXPECT_EQ(kit_focused(app_), d->First->Cells[0]);
    type("0042");
    EXPECT_EQ(kit_focused(app_), d->Confirm->Cells[0]) << "the first entry complete";
    type("0042");
    EXPECT_EQ(g_slots.accepted, 1);
    EXPECT_EQ(g_slots.sender, d);
    EXPECT_EQ(g_slots.closed, 1) << "closed before the accepted slot";
    EXPECT_FALSE(shown(d));
  });
  const std::string value = stored_pin();
  // "$y$" is the crypt prefix of a yescrypt hash; rfind from position 0 can match only at the
  // start, which makes this a starts-with test.
  EXPECT_EQ(value.rfind("$y$", 0), 0u) << value;
  EXPECT_EQ(value.find("0042"), std::string::npos);
  // Looks in the saved bytes as well as the value in memory, so a hash that was set but not saved
  // would fail here.
  EXPECT_NE(guiapptest::g_nvm.bytes.find("[PINString]=<$y$"), std::string::npos) << guiapptest::g_nvm.bytes;
  EXPECT_EQ(guiapptest::g_nvm.bytes.find("0042"), std::string::npos);
  g_slots = {};
  trace += traced([&] {
    ChangePIN::PinData* next = record();
    ChangePIN::PinDialog* d = show(next);
    ASSERT_TRUE(kit_is(d, &ChangePIN::EnterPINClass)) << "the next record has a PIN";
    // The same digits as 0042 in another order, so a check that ignored the order would show up.
    // The trace is searched for this wrong entry too.
    type("0420");
    EXPECT_EQ(g_slots.rejected, 1);
    EXPECT_EQ(g_slots.accepted, 0);
    type("0042");
    EXPECT_EQ(g_slots.accepted, 1);
    EXPECT_FALSE(shown(d));
  });
  EXPECT_EQ(trace.find("0042"), std::string::npos) << trace;
  EXPECT_EQ(trace.find("0420"), std::string::npos) << trace;
  EXPECT_EQ(out_.find("0042"), std::string::npos);
}

TEST_F(PinTest, EachHashHasItsOwnSalt) {
  choose_0042();
  const std::string first = stored_pin();
  ChangePIN::PinData* r = record();
  // Hashing the same digits again must give a different text, and CheckPIN must still match them
  // under the new salt.
  r->SetPIN(kit_string_c("0042"));
  EXPECT_NE(stored_pin(), first);
  EXPECT_TRUE(r->CheckPIN(kit_string_c("0042")));
}

TEST_F(PinTest, AWrongPinClearsTheFormSignalsRejectedAndStaysOpen) {
  choose_0042();
  auto* d = static_cast<ChangePIN::EnterPIN*>(show(record()));
  ASSERT_TRUE(kit_is(d, &ChangePIN::EnterPINClass));
  // Copied before the wrong entry, because the message is expected to change with it.
  const std::string prompt = text(d->GetMessage());
  type("0043");
  EXPECT_EQ(g_slots.rejected, 1);
  EXPECT_EQ(g_slots.sender, d);
  EXPECT_EQ(g_slots.accepted, 0);
  EXPECT_TRUE(shown(d));
  EXPECT_EQ(text(d->Entry->Typed), "");
  EXPECT_EQ(kit_focused(app_), d->Entry->Cells[0]);
  EXPECT_NE(text(d->GetMessage()), prompt) << "the wrong-PIN message";
  // Three more wrong entries on top of the first make 4 rejections, and the right PIN must still
  // pass afterwards.
  for (int i = 0; i < 3; ++i) type("9999");
  EXPECT_EQ(g_slots.rejected, 4) << "no limit";
  type("0042");
  EXPECT_EQ(g_slots.accepted, 1);
  EXPECT_FALSE(shown(d));
}

TEST_F(PinTest, LeftInCellOneClosesWithNeitherSlot) {
  choose_0042();
  ChangePIN::PinDialog* d = show(record());
  kit_add_root(d);  // kept for the check after it closed
  key(kKeyLeft);
  EXPECT_FALSE(shown(d));
  EXPECT_EQ(g_slots.closed, 1);
  EXPECT_EQ(g_slots.accepted + g_slots.rejected, 0);
  EXPECT_EQ(d->InactivityTimer->enabled, 0) << "the key that closed it starts no time-out";
}

TEST_F(PinTest, MismatchingEntriesClearBothAndStoreNothing) {
  auto* d = static_cast<ChangePIN::NewPIN*>(show(record()));
  ASSERT_TRUE(kit_is(d, &ChangePIN::NewPINClass));
  type("1234");
  // The complete first entry has moved the focus to cell 1 of the confirmation. Left there steps
  // back into the first form's last cell and does not close the dialog.
  key(kKeyLeft);
  EXPECT_EQ(kit_focused(app_), d->First->Cells[3]) << "back from the confirmation keeps the first digits";
  EXPECT_EQ(text(d->First->Typed), "1234");
  // Puts the focus back so that the next digits land in the confirmation, which then differs from
  // 1234 in its last digit.
  kit_focus(d->Confirm);
  type("1235");
  // Two entries that differ are no rejection: the dialog starts over without raising either slot.
  EXPECT_EQ(g_slots.rejected, 0);
  EXPECT_EQ(g_slots.accepted, 0);
  EXPECT_TRUE(shown(d));
  EXPECT_EQ(text(d->First->Typed), "");
  EXPECT_EQ(text(d->Confirm->Typed), "");
  EXPECT_EQ(kit_focused(app_), d->First->Cells[0]);
  EXPECT_EQ(stored_pin(), "");
  key(kKeyLeft);
  EXPECT_FALSE(shown(d)) << "Left in the first form's cell 1";
  EXPECT_EQ(stored_pin(), "");
}

TEST_F(PinTest, APinKeptInTheClearMatchesOnceAndIsThenReplacedByItsHash) {
  // Written straight into the settings, since SetPIN would store a hash.
  app_->settings->SetValue(ChangePIN_PinKey(), kit_string_c("0000"));
  ChangePIN::PinDialog* d = show(record());
  ASSERT_TRUE(kit_is(d, &ChangePIN::EnterPINClass));
  type("0000");
  EXPECT_EQ(g_slots.accepted, 1);
  EXPECT_EQ(stored_pin().rfind("$y$", 0), 0u);
  // The angle brackets match a whole stored value; the bare digits could turn up inside a hash by
  // chance.
  EXPECT_EQ(guiapptest::g_nvm.bytes.find("<0000>"), std::string::npos) << guiapptest::g_nvm.bytes;
  ChangePIN::PinData* r = record();
  EXPECT_TRUE(r->CheckPIN(kit_string_c("0000")));
  EXPECT_FALSE(r->CheckPIN(kit_string_c("0001")));
  kit_pass();
}

TEST_F(PinTest, WithoutAStoreNothingIsStoredAndNoDialogIsMade) {
  // Made directly and not through record(), so that it has no store; the root keeps it alive
  // meanwhile.
  auto* r = static_cast<ChangePIN::PinData*>(kit_new(&ChangePIN::PinDataClass, nullptr));
  kit_add_root(r);
  const std::string trace = traced([&] {
    r->SetPIN(kit_string_c("0042"));
    EXPECT_EQ(r->CreateDialog(&ChangePIN::PinDialogClass), nullptr);
  });
  EXPECT_FALSE(r->HasPIN());
  EXPECT_NE(trace.find("no settings store"), std::string::npos) << trace;
  EXPECT_EQ(trace.find("0042"), std::string::npos);
  // With a store attached, the null below can come only from the class asked for.
  r->AttachStore(app_->settings);
  EXPECT_EQ(r->CreateDialog(&ChangePIN::EnterPINClass), nullptr) << "another class";
  kit_remove_root(r);
}

// The override code: the flash variable's default, then a code of the set's own.
TEST_F(PinTest, TheServiceCodeFromTheFlashVariablePassesAndIsNeverWrittenOrTraced) {
  choose_0042();
  char code[8] = {};
  ASSERT_EQ(TMW_GetServiceCode(code, sizeof code), 0);
  const std::string defaults = code;
  // Makes sure that the variable still gives the default, or the first round would test some other
  // code.
  ASSERT_EQ(defaults, kTmwDefaultServiceCode);
  std::string trace = traced([&] {
    ChangePIN::PinDialog* d = show(record());
    type(defaults);
    EXPECT_EQ(g_slots.accepted, 1) << "the default code";
    EXPECT_FALSE(shown(d));
  });
  ASSERT_EQ(bcm_sysinfo_Set(kTmwServiceCodeVariable, "5317"), 0);
  g_slots = {};
  trace += traced([&] {
    ChangePIN::PinDialog* d = show(record());
    type(defaults);
    EXPECT_EQ(g_slots.rejected, 1) << "the changed variable replaces the default";
    type("5317");
    EXPECT_EQ(g_slots.accepted, 1);
    EXPECT_FALSE(shown(d));
  });
  ASSERT_EQ(bcm_sysinfo_Set(kTmwServiceCodeVariable, nullptr), 0);
  for (const std::string& c : {defaults, std::string("5317")}) {
    EXPECT_EQ(trace.find(c), std::string::npos) << trace;
    EXPECT_EQ(guiapptest::g_nvm.bytes.find(c), std::string::npos) << guiapptest::g_nvm.bytes;
    EXPECT_EQ(stored_pin().find(c), std::string::npos);
  }
}

// The blocked programme's dialog, made by the programme manager.
TEST_F(PinTest, TheBlockedProgrammesDialogWaitsForTheFirstKeyThenClosesFifteenSecondsAfterTheLast) {
  Structures::ProgramManager* pm = app_->activeApp->programManager;
  ASSERT_NE(pm, nullptr);
  channel_event(10, 1, 4);
  run_ms(1000);
  auto* d = kit_as<ChangePIN::EnterPIN>(pm->PinDialog, ChangePIN::EnterPINClass);
  ASSERT_NE(d, nullptr);
  kit_add_root(d);  // kept for the checks after it closed
  // The box is 260 x 322 with its middle at (480, 270), the middle of a 960 x 540 screen.
  EXPECT_EQ(widgettest::rect_text(d->bounds), "(350, 109, 610, 431)") << "centred";
  EXPECT_TRUE(d->modal);
  run_ms(60000);
  ASSERT_EQ(pm->PinDialog, d) << "no time-out before the first key";
  type("1");
  // The second key comes 10 s after the first and restarts the count: the next check is 24.9 s
  // after the first key but 14.9 s after the last.
  run_ms(10000);
  type("2");
  run_ms(14900);
  ASSERT_EQ(pm->PinDialog, d) << "15 s after the last key";
  run_ms(200);
  EXPECT_FALSE(shown(d));
  // The root held on d keeps its memory in use, so a new dialog cannot have the same address and
  // the comparison is sound.
  EXPECT_NE(pm->PinDialog, d) << "the programme is still blocked: the manager asks again";
  EXPECT_NE(pm->PinDialog, nullptr);
  kit_remove_root(d);
}

TEST_F(PinTest, TheOtherPinDialogsTimeOutFifteenSecondsAfterTheyAreMade) {
  ChangePIN::PinDialog* d = show(record());
  // No key is typed here, so the 15 s run from the showing: still open at 14.9 s, closed at 15.1
  // s.
  run_ms(14900);
  EXPECT_TRUE(shown(d));
  run_ms(200);
  EXPECT_FALSE(shown(d));
  EXPECT_EQ(g_slots.closed, 1);
  EXPECT_EQ(g_slots.accepted + g_slots.rejected, 0);
}

}  // namespace
