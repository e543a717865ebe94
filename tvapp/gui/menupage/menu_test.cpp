// The page base and its skin in the application root (menus_testing.h): rows
// stacked from (15, 10), Up and Down without wrap, the 15,000 ms time-out on
// the manual clock and the keys that postpone it, the remembered row in the
// settings store (written only on a change, the mended reading of stored
// indexes), the selected look while the focus is elsewhere, the skin's size,
// opacity and hidden shade.
#include "tvapp/gui/menupage/menu.h"

#include <gtest/gtest.h>

#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/app/gui_nvm_testing.h"
#include "tvapp/gui/app/persistent_data.h"
#include "tvapp/gui/menupage/menu_items.h"
#include "tvapp/gui/menus/base/menus_testing.h"
#include "widget_skin.h"

namespace {

// Drives whole pages of rows with simulated keys and a clock the tests move themselves, then reads
// back the focused row, the timer, the settings store and the printed messages. A page signals its
// time-out through a slot to a counter here, which also keeps the sender. A second control beside
// the page takes the focus away, since losing the focus is what stops the timer, saves the row and
// gives it the selected look. Tests of the remembered row call UpdateFocusedItem() before they
// focus the page, so that the stored index is read before the focus picks a row.
int g_timeouts = 0;
int g_selects = 0;
XObject* g_sender = nullptr;
void count_timeout(XObject*, XObject* sender) {
  ++g_timeouts;
  g_sender = sender;
}
void count_select(XObject*, XObject* sender) {
  ++g_selects;
  g_sender = sender;
}

class MenuPage : public menutest::MenuBoard {
 protected:
  void SetUp() override {
    menutest::MenuBoard::SetUp();
    g_timeouts = g_selects = 0;
    g_sender = nullptr;
    ASSERT_NE(start(), nullptr);
    holder_ = holder();
    // Lives in the same holder as the pages, so a test can move the focus off a page while the
    // page stays in the tree.
    other_ = static_cast<Forms::Ctrl*>(kit_new(&Forms::CtrlClass, nullptr));
    kit_group_add(holder_, other_);
  }
  // A page of `n` sub-menu rows (30 high) in the root, its slots set before the rows.
  SkinBin::Menu* rows_page(const char* name, int n) {
    SkinBin::Menu* p = page(name);
    // AddItem hands the page's OnItemSelect to the row as its OnActivate, so the slot has to be
    // set before the loop adds the rows.
    p->OnItemSelect = kit_slot(app_, count_select);
    p->OnTimeout = kit_slot(app_, count_timeout);
    for (int i = 0; i < n; ++i) {
      auto* r = static_cast<MenuItem::SubMenuItem*>(kit_new(&MenuItem::SubMenuItemClass, nullptr));
      r->SetCaption(kit_string_int(i));
      p->AddItem(r);
    }
    kit_group_add(holder_, p);
    return p;
  }
  // The kit pass runs inside the capture, so messages printed while the focus change is carried
  // out are caught too.
  std::string focus_and_print(Core::View* v) {
    return guitest::printed([&] {
      kit_focus(v);
      kit_pass();
    });
  }
  Core::Group* holder_ = nullptr;  // holds the pages
  Forms::Ctrl* other_ = nullptr;   // takes the focus from the page
};

TEST_F(MenuPage, TheSkinGivesAnUnplacedPageItsSizeAndOpacityAndAHiddenShadeUnderTheRows) {
  SkinBin::Menu* p = page("Bare");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(kittest::corners(p->bounds), (kittest::Corners{0, 0, 240, 350}));
  EXPECT_EQ(p->Opacity, 250);
  EXPECT_EQ(p->IsSubMenu, 1);
  EXPECT_EQ(p->KeepFocusedRow, 1);
  ASSERT_NE(p->look, nullptr);
  EXPECT_EQ(p->look->cls, &SkinBin::KOVA_MenuClass);
  // The shade is the page's first child, so rows added later are drawn over it.
  EXPECT_EQ(p->first, p->look->Shade);
  EXPECT_EQ(kittest::corners(p->look->Shade->bounds), (kittest::Corners{25, 211, 211, 251}));
  EXPECT_EQ(p->look->Shade->Colour, 0x8A000000u);
  EXPECT_FALSE(p->look->Shade->visible);
  // The timer exists from the start but stays off until the page gains the focus; a period of 0
  // makes it fire once and not repeat.
  EXPECT_EQ(p->InactivityTimer->enabled, 0);
  EXPECT_EQ(p->InactivityTimer->begin, Menu::kInactivityMs);
  EXPECT_EQ(p->InactivityTimer->period, 0);
}

TEST_F(MenuPage, RowsStackFromFifteenTenAsWideAsThePageLessThirtyWithThePagesSlots) {
  SkinBin::Menu* p = page("Stack");
  p->OnItemSelect = kit_slot(app_, count_select);
  auto* a = static_cast<MenuItem::SubMenuItem*>(kit_new(&MenuItem::SubMenuItemClass, nullptr));
  auto* b = static_cast<MenuItem::SubMenuStateItem*>(kit_new(&MenuItem::SubMenuStateItemClass, nullptr));
  // A height of 44 in place of the row's usual 30 shows that AddItem keeps the height and replaces
  // the position and width: 240 - 30 = 210 wide from x 15 to 225, top at 10, bottom at 10 + 44 =
  // 54, where the next row starts and ends at 54 + 30 = 84.
  kit_set_bounds(a, {0, 0, 230, 44});
  p->AddItem(nullptr);
  EXPECT_EQ(p->NextItemTop, 0) << "no row, nothing";
  p->AddItem(a);
  p->AddItem(b);
  EXPECT_EQ(kittest::corners(a->bounds), (kittest::Corners{15, 10, 225, 54}));
  EXPECT_EQ(kittest::corners(b->bounds), (kittest::Corners{15, 54, 225, 84}));
  EXPECT_EQ(p->NextItemTop, 84);
  EXPECT_EQ(a->OnActivate.method, count_select);
  EXPECT_EQ(p->last, b);
  // Indexes count rows only. The shade is a child of the page as well, yet the first row is 0 and
  // the second 1.
  EXPECT_EQ(p->IndexOf(b), 1);
  EXPECT_EQ(p->ControlAt(0), a);
  EXPECT_EQ(p->ControlAt(2), nullptr);
}

TEST_F(MenuPage, UpAndDownStopAtTheEndsAndSkipRowsThatCannotTakeTheFocus) {
  SkinBin::Menu* p = rows_page("Walk", 4);
  auto* third = static_cast<Forms::Ctrl*>(p->ControlAt(2));
  // Row 2 is disabled before the page gets the focus, so the second Down below has to go from row
  // 1 straight to row 3.
  kit_ctrl_enable(third, 0);
  kit_focus(p);
  kit_pass();
  EXPECT_EQ(focused_row(p), p->ControlAt(0)) << "no remembered row: the first";
  // The page takes the key even when the focus has nowhere to go, hence the 1.
  EXPECT_EQ(key(kKeyUp), 1);
  EXPECT_EQ(focused_row(p), p->ControlAt(0)) << "no wrap at the top";
  key(kKeyDown);
  key(kKeyDown);
  EXPECT_EQ(focused_row(p), p->ControlAt(3)) << "the disabled row is skipped";
  EXPECT_EQ(key(kKeyDown), 1);
  EXPECT_EQ(focused_row(p), p->ControlAt(3)) << "no wrap at the bottom";
}

TEST_F(MenuPage, TheTimeOutComesOnceFifteenSecondsAfterTheLastNavigationKey) {
  SkinBin::Menu* p = rows_page("Timer", 3);
  kit_focus(p);
  kit_pass();
  EXPECT_EQ(p->InactivityTimer->enabled, 1) << "on at the focus gain";
  run_ms(14900);
  EXPECT_EQ(g_timeouts, 0);
  // Up on the first row moves nothing but restarts the timer; so do Down, the digits and the dot.
  struct Case {
    uint16_t code;
    bool postpones;
  };
  // Enter is among the keys that do not postpone, because these are sub-menu rows; restarting the
  // timer on OK belongs to the switch rows.
  for (const Case& c : {Case{kKeyUp, true}, Case{kKeyDown, true}, Case{kKeyDigit0, true}, Case{kKeyDigit9, true},
                        Case{kKeyDot, true}, Case{kKeyLeft, false}, Case{kKeyRight, false}, Case{kKeyEnter, false}}) {
    SCOPED_TRACE(c.code);
    g_timeouts = 0;
    kit_timer_restart(p->InactivityTimer);
    // The key comes 14,000 ms after the restart and 1,000 ms more completes the 15,000, so an
    // untouched timer fires by then. A postponed one is due 15,000 ms after the key: still silent
    // at 1,000 + 13,900 = 14,900, fired at 15,100.
    run_ms(14000);
    key(c.code);
    run_ms(1000);
    EXPECT_EQ(g_timeouts, c.postpones ? 0 : 1);
    if (c.postpones) {
      run_ms(13900);
      EXPECT_EQ(g_timeouts, 0);
      run_ms(200);
      EXPECT_EQ(g_timeouts, 1) << "15,000 ms after the key";
      EXPECT_EQ(g_sender, p);
    }
    // The single shot is spent in both kinds of case by now, so the timer is switched on again for
    // the next one.
    kit_timer_enable(p->InactivityTimer, 1);
  }
  g_timeouts = 0;
  kit_timer_restart(p->InactivityTimer);
  // Two full intervals: a repeating timer would count 2 here.
  run_ms(30000);
  EXPECT_EQ(g_timeouts, 1) << "once";
  // Switched on again so that the focus loss below has a running timer to stop.
  kit_timer_enable(p->InactivityTimer, 1);
  kit_focus(other_);
  kit_pass();
  EXPECT_EQ(p->InactivityTimer->enabled, 0) << "off at the focus loss";
  run_ms(16000);
  EXPECT_EQ(g_timeouts, 1);
}

TEST_F(MenuPage, TheRememberedRowIsWrittenOnlyWhenItChangesAndReopensThere) {
  SkinBin::Menu* p = rows_page("Memory", 4);
  p->UpdateFocusedItem();
  kit_focus(p);
  kit_pass();
  // Taken after the page has opened, so that the comparison covers just what leaving it writes.
  const int32_t writes = guiapptest::g_nvm.writes;
  kit_focus(other_);
  kit_pass();
  EXPECT_EQ(stored("Memory_LastChoice"), "(none)") << "left on the row it opened on: nothing written";
  EXPECT_EQ(guiapptest::g_nvm.writes, writes);
  kit_focus(p);
  kit_pass();
  key(kKeyDown);
  key(kKeyDown);
  kit_focus(other_);
  kit_pass();
  // Two Downs from row 0 give index 2, stored under the page's name followed by "_LastChoice".
  EXPECT_EQ(stored("Memory_LastChoice"), "2");
  EXPECT_EQ(p->LastSubMenuItem, p->ControlAt(2));
  // A new page of the same name opens on that row.
  SkinBin::Menu* again = rows_page("Memory", 4);
  again->UpdateFocusedItem();
  // UpdateFocusedItem() brings the stored index into LastChoice; the focus gain afterwards lands
  // on that row.
  EXPECT_EQ(again->LastChoice, 2);
  kit_focus(again);
  kit_pass();
  EXPECT_EQ(focused_row(again), again->ControlAt(2));
}

TEST_F(MenuPage, StoredIndexesThatAreNoRowOpenOnTheFirstRow) {
  // "-1" (what a main page stores for no row), letters and an index past the rows.
  for (const char* value : {"-1", "abc", "99", "1a", "", "40000"}) {
    SCOPED_TRACE(value);
    app_->settings->SetValue(kit_string_c("Odd_LastChoice"), kit_string_c(value));
    SkinBin::Menu* p = rows_page("Odd", 3);
    const std::string out = guitest::printed([&] { p->UpdateFocusedItem(); });
    // "99" is a valid number, so it is kept and no message is printed, but the page has no such
    // row and remembers none. The other values fail to parse and are replaced by 0, so row 0 is
    // the remembered one. Either way the page opens on its first row.
    EXPECT_EQ(p->LastSubMenuItem == nullptr, std::string(value) == "99") << "no row at 99: none remembered";
    if (std::string(value) != "99") {
      EXPECT_NE(out.find("Unable to retrieve actual index for last highlighted item, defaulting to 0\n"),
                std::string::npos)
          << out;
    }
    kit_focus(p);
    kit_pass();
    EXPECT_EQ(focused_row(p), p->ControlAt(0));
    kit_group_remove(p);
  }
}

TEST_F(MenuPage, TheStoredIndexIsReadDigitByDigit) {
  struct Case {
    const char* text;
    int32_t index;
  };
  // 32767 is the largest index accepted and one more gives -1. Leading zeros are allowed, but a
  // sign, a trailing space or any other non-digit spoils the whole text; "/" comes just before "0"
  // in the character table and so tests the lower edge of the digit check.
  for (const Case& c :
       {Case{"0", 0}, Case{"7", 7}, Case{"12", 12}, Case{"007", 7}, Case{"32767", 32767}, Case{"32768", -1},
        Case{"-1", -1}, Case{"+1", -1}, Case{"1 ", -1}, Case{"", -1}, Case{"abc", -1}, Case{"9/", -1}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Menu::ParseIndex(kit_string_c(c.text)), c.index);
  }
  EXPECT_EQ(Menu::ParseIndex(nullptr), -1);
}

TEST_F(MenuPage, AnUnnamedPageSaysSoAtItsMakingAndItsFocusLossAndOpensOnRowZero) {
  SkinBin::Menu* p = rows_page(nullptr, 3);
  const std::string made = guitest::printed([&] { p->UpdateFocusedItem(); });
  EXPECT_NE(made.find("Menu was not given a name while being instantiated\n"), std::string::npos) << made;
  kit_focus(p);
  kit_pass();
  // The row has to change first, as leaving a page on the row it opened on writes nothing anyway
  // and would prove little.
  key(kKeyDown);
  const std::string lost = focus_and_print(other_);
  EXPECT_NE(lost.find("Menu was not given a name while being instantiated\n"), std::string::npos) << lost;
  // This is the key that an empty name would produce, so the check shows that nothing was stored
  // under it.
  EXPECT_EQ(stored("_LastChoice"), "(none)");
  // Outside the application root nothing is stored either.
  SkinBin::Menu* loose = page("Loose");
  const std::string none = guitest::printed([&] { loose->SaveLastIndex(); });
  EXPECT_NE(none.find("Unable to get root in SaveLastIndex()\n"), std::string::npos) << none;
  EXPECT_EQ(stored("Loose_LastChoice"), "(none)");
  const std::string read = guitest::printed([&] { EXPECT_EQ(loose->GetLastIndex(), 0); });
  EXPECT_NE(read.find("Unable to get root in GetLastIndex()\n"), std::string::npos) << read;
}

TEST_F(MenuPage, TheRowThatHadTheFocusKeepsItsSelectedLookUntilThePageGetsTheFocusBack) {
  SkinBin::Menu* p = rows_page("Look", 3);
  auto* row = static_cast<MenuItem::SubMenuItem*>(p->ControlAt(1));
  // A selected frame different from the focused one, so that the bitmap alone tells which look the
  // row is drawing.
  row->SetFrameSelected(&kSkinStateFrame);
  kit_focus(p);
  kit_pass();
  key(kKeyDown);
  EXPECT_EQ(row->look->Frame->Bitmap, &kSkinSubMenuFrame) << "focused";
  kit_focus(other_);
  kit_pass();
  // Selected marks the row only while the focus is elsewhere; it is cleared once the page has the
  // focus back, and the focused look takes over again.
  EXPECT_EQ(row->Selected, 1);
  EXPECT_EQ(row->look->Frame->Bitmap, &kSkinStateFrame) << "the selected look while the focus is elsewhere";
  EXPECT_EQ(row->look->Caption->Colour, MenuItem::kRowTextSelected);
  kit_focus(p);
  kit_pass();
  EXPECT_EQ(row->Selected, 0);
  EXPECT_EQ(focused_row(p), row);
  EXPECT_EQ(row->look->Frame->Bitmap, &kSkinSubMenuFrame);
  EXPECT_EQ(kit_tree_check(), "");
}

}  // namespace
