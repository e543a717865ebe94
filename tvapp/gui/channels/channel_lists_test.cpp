// The channel list pages on the main screen's board (channels_testing.h):
// each page focused in a group of the root, its keys through the root's
// dispatch, its ticks, locks and favourites in the map in memory; the jump
// box over the channel menu's page stand-ins, whose typed text comes back to
// the list as an update event.
#include "tvapp/gui/channels/channel_lists.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tvapp/TMW/QE/api/tmw_api_tuning.h"
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/channels/channel_entry.h"
#include "tvapp/gui/channels/channels_testing.h"
#include "tvapp/gui/data/gui_data_testing.h"
#include "tvapp/gui/dialogs/verify_popup.h"
#include "tvapp/gui/menus/channel/channel_list_menus.h"
#include "tvapp/gui/widgets/base/widget_class.h"

namespace {

using channelstest::g_answers;
using channelstest::str;
using guidatatest::calls;
using guidatatest::g_mw;

// Runs the list pages by key presses and checks each outcome in up to three places: the fields of
// the page and its rows, the calls logged in g_answers, and the channel map held in g_mw. A test
// that needs its own map sets it before opening the page, because the page builds its table from
// the map. SetUp opens the screen, page() opens a list and hooks its change signal, and key() then
// sends codes through the root to whatever holds the focus. Digit keys are numbered from 10, so
// digit(3) is code 13.
constexpr uint16_t digit(int d) { return static_cast<uint16_t>(10 + d); }

using Call = std::vector<int32_t>;

// An owner that keeps the keys its list hands it.
struct Recorder : Core::Group {
  // Code of the latest key event to reach the owner. It means something only once count is above
  // zero.
  int32_t last;
  int32_t count;
};
// The handler returns 1 for a key event, so the key counts as handled here, and 0 for other
// events. It does not look at Down, so a press and a release would each be counted.
KitClass RecorderClass =
    widget_class<KitClass>("channelstest::Recorder", &Core::GroupClass, sizeof(Recorder), [](KitClass& c) {
      c.HandleEvent = [](XObject* self, XObject* event) -> int32_t {
        auto* k = kit_as<Core::KeyEvent>(event, Core::KeyEventClass);
        if (!k) return 0;
        static_cast<Recorder*>(self)->last = k->Code;
        ++static_cast<Recorder*>(self)->count;
        return 1;
      };
    });

// Shared by all tests in the process, so SetUp puts it back to zero before a page is opened.
int g_changed = 0;
void on_changed(XObject*, XObject*) { ++g_changed; }

class ChannelListsTest : public channelstest::ChannelsBoard {
 protected:
  // A failed ASSERT in the base SetUp leaves just that function, so the check is needed before the
  // screen is opened on a half-built board.
  void SetUp() override {
    channelstest::ChannelsBoard::SetUp();
    if (HasFatalFailure()) return;
    g_changed = 0;
    ASSERT_NE(open_screen(), nullptr);
  }
  // The change slot is hooked after the page has opened, so g_changed holds what the test's own
  // actions cause. A null page is handed back as it is, for the caller's ASSERT_NE to report.
  template <typename T>
  T* page(KitClass* cls) {
    T* p = open_page<T>(cls);
    if (p) p->OnChanged = kit_slot(p, on_changed);
    return p;
  }
  // The answer starts at -1, so a call that writes nothing reads as not in the list, while the
  // EXPECT reports the failed call itself.
  static bool in_list(uint32_t list, int32_t major, int32_t minor) {
    int32_t in = -1;
    EXPECT_EQ(TMW_IsChannelInList(list, major, minor, &in), 0);
    return in == 1;
  }
  // The row counts from the top of the visible window, not from the start of the table: with
  // TopItem 3, row 6 holds the channel at index 9. A row with nothing to show gives null.
  static Structures::ChannelData* row_data(ChannelLists::ChannelListPage* p, int32_t row) {
    return static_cast<Structures::ChannelData*>(kit_ctrl_get_data(p->Rows[static_cast<size_t>(row)]));
  }
  // Channels 10.1 to 10.n (n up to 99), in list `list` while their minor is at most `members`.
  static void many(int32_t n, uint32_t list = 0, int32_t members = 0) {
    std::vector<guidatatest::Channel> map;
    for (int32_t i = 1; i <= n; ++i) {
      guidatatest::Channel c{10, i, "CH" + std::to_string(i)};
      // With members left at 0 no channel joins a list. many(20, 2, 16) puts 10.1 to 10.16 in list
      // 2 and leaves 10.17 to 10.20 outside it.
      if (i <= members) c.lists.push_back(list);
      map.push_back(c);
    }
    guidatatest::set_map(map);
  }
};

// ---- the master list ----

TEST_F(ChannelListsTest, AnEmptyMapShowsThePlaceholderRowOnWhichOkAndSelectAllDoNothing) {
  // The placeholder counts as an item, so GetCount is 1 for an empty map. It is the first and the
  // last row at once, and neither OK nor the two whole-list actions may turn it into a middleware
  // call.
  guidatatest::set_map({});
  auto* p = page<MasterList::MasterChannelListSTB>(&MasterList::MasterChannelListSTBClass);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(ChannelLists::GetCount(p), 1);
  Structures::ChannelData* d = row_data(p, 0);
  ASSERT_NE(d, nullptr) << "the placeholder row";
  EXPECT_EQ(d->FirstRow, 1);
  EXPECT_EQ(d->LastRow, 1);
  EXPECT_EQ(row_data(p, 1), nullptr);
  key(kKeyEnter);
  p->SelectAll();
  p->DeselectAll();
  EXPECT_TRUE(g_answers.list_calls.empty());
}

// Both pages keep rows 30 pixels high. The compact one narrows them from 260 to 190 pixels and
// sets them closer together, so a change to the shared row layout has to hold for both sets of
// numbers.
TEST_F(ChannelListsTest, TheMasterListsLayoutAndTheCompactPage) {
  auto* p = page<MasterList::MasterChannelListSTB>(&MasterList::MasterChannelListSTBClass);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(kittest::corners(p->bounds), (kittest::Corners{0, 0, 300, 320}));
  EXPECT_EQ(kittest::corners(p->Rows[6]->bounds), (kittest::Corners{20, 260, 280, 290}));
  EXPECT_EQ(p->PageStep, 8);
  auto* m = page<MasterList::MasterListSTB>(&MasterList::MasterListSTBClass);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(kittest::corners(m->bounds), (kittest::Corners{0, 0, 230, 300}));
  EXPECT_EQ(kittest::corners(m->Rows[2]->bounds), (kittest::Corners{20, 93, 210, 123}));
  EXPECT_EQ(kittest::corners(m->DownIndicator->bounds), (kittest::Corners{10, 280, 40, 295}));
}

// A logged list call reads as add or remove, list, major, minor: {0, 0, 10, 1} removes 10.1 from
// list 0, the active list.
TEST_F(ChannelListsTest, ATickGoesToTheMiddlewareAndMovesTheFocusDown) {
  auto* p = page<MasterList::MasterChannelListSTB>(&MasterList::MasterChannelListSTBClass);
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(ChannelLists::GetCount(p), 4);
  EXPECT_TRUE(in_list(0, 10, 1));
  key(kKeyEnter);
  EXPECT_EQ(g_answers.list_calls, (std::vector<Call>{{0, 0, 10, 1}})) << "10.1 leaves the active list";
  EXPECT_FALSE(in_list(0, 10, 1));
  EXPECT_EQ(p->Current, 1);
  EXPECT_EQ(p->FocusedRow(), p->Rows[1]);
  EXPECT_TRUE(p->Rows[1]->focused);
  EXPECT_EQ(row_data(p, 0)->ListFlag, 0);
  EXPECT_EQ(g_changed, 1);
  // The first tick moved the focus to 10.2, so Up is needed to reach 10.1 again before the second
  // OK.
  key(kKeyUp);
  key(kKeyEnter);
  EXPECT_TRUE(in_list(0, 10, 1)) << "ticked again";
  EXPECT_EQ(row_data(p, 0)->ListFlag, 1);
  // The last channel: the focus stays, the change is still told.
  p->Scroll(3, 0);
  p->ShowRows(true);
  // Taken after the scroll and redraw, so the comparison below covers the one key press alone.
  const int before = g_changed;
  key(kKeyEnter);
  EXPECT_EQ(p->Current, 3);
  EXPECT_EQ(g_changed, before + 1);
}

// The non-zero answer makes the middleware refuse the removal. The row must then show the
// membership as held, not the one asked for, yet the focus still moves down as after an accepted
// tick.
TEST_F(ChannelListsTest, ATickTheMiddlewareRefusesShowsWhatItHolds) {
  auto* p = page<MasterList::MasterChannelListSTB>(&MasterList::MasterChannelListSTBClass);
  ASSERT_NE(p, nullptr);
  g_answers.list_answer = 8;
  key(kKeyEnter);
  EXPECT_TRUE(in_list(0, 10, 1));
  EXPECT_EQ(row_data(p, 0)->ListFlag, 1) << "still ticked, as the middleware holds it";
  EXPECT_EQ(p->Current, 1);
}

// Major and minor of -1 stand for all channels, so four rows change with a single call. The rows
// are checked as well as the map, since the page has to refresh its flags after a call that names
// no channel.
TEST_F(ChannelListsTest, SelectAllAndDeselectAllAreOneCallEach) {
  auto* p = page<MasterList::MasterChannelListSTB>(&MasterList::MasterChannelListSTBClass);
  ASSERT_NE(p, nullptr);
  p->DeselectAll();
  EXPECT_EQ(g_answers.list_calls, (std::vector<Call>{{0, 0, -1, -1}}));
  for (int32_t m = 1; m <= 4; ++m) EXPECT_FALSE(in_list(0, 10, m));
  for (int32_t r = 0; r < 4; ++r) EXPECT_EQ(row_data(p, r)->ListFlag, 0);
  p->SelectAll();
  EXPECT_EQ(g_answers.list_calls.size(), 2u);
  EXPECT_EQ(g_answers.list_calls[1], (Call{1, 0, -1, -1}));
  for (int32_t r = 0; r < 4; ++r) EXPECT_EQ(row_data(p, r)->ListFlag, 1);
}

// Seven rows are visible, so with the tenth channel current (index 9) the window starts at 9 - 6 =
// 3. The change signal also comes for keys that cannot move: one Up at the top, nine Downs and one
// Down at the end make 11.
TEST_F(ChannelListsTest, UpAndDownMoveTheCurrentChannelWithinTheList) {
  many(10);
  auto* p = page<MasterList::MasterChannelListSTB>(&MasterList::MasterChannelListSTBClass);
  ASSERT_NE(p, nullptr);
  key(kKeyUp);
  EXPECT_EQ(p->Current, 0);
  for (int i = 0; i < 9; ++i) key(kKeyDown);
  EXPECT_EQ(p->Current, 9);
  EXPECT_EQ(p->TopItem, 3);
  EXPECT_EQ(row_data(p, 6)->Minor, 10);
  EXPECT_EQ(row_data(p, 6)->LastRow, 1);
  EXPECT_EQ(p->Navigator->DownArrow, 0) << "no item after the last";
  key(kKeyDown);
  EXPECT_EQ(p->Current, 9);
  EXPECT_EQ(g_changed, 11);
}

// The jump box over the master-list page: typed characters only, "10." as "10".
TEST_F(ChannelListsTest, TheJumpBoxOverTheMasterListPageFocusesTheTypedChannel) {
  // The menu page builds the list itself, so the test has to look for it among the page's children
  // instead of opening it.
  auto* host = open_page<Menu::MenuClass>(&MenuSystem::MasterListMenuClass);
  ASSERT_NE(host, nullptr);
  ChannelLists::ChannelListPage* p = nullptr;
  for (Core::View* v = host->first; v; v = v->next)
    if (kit_is(v, &MasterList::MasterListSTBClass)) p = static_cast<ChannelLists::ChannelListPage*>(v);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->OwnerPage, host);
  // The cases run in turn on one page and each starts from the focus the one before left. The last
  // depends on that: 7 is not in the table, so the focus stays at 3, where 10.4 put it.
  struct Case {
    std::vector<uint16_t> keys;
    int32_t current;
  } const cases[] = {
      {{digit(1), digit(0), kKeyDot, digit(3), kKeyEnter}, 2}, {{digit(1), digit(0), kKeyEnter}, 0},
      {{digit(1), digit(0), kKeyDot, digit(2), kKeyEnter}, 1}, {{digit(1), digit(0), kKeyDot, kKeyEnter}, 0},
      {{digit(1), digit(0), kKeyDot, digit(4), kKeyEnter}, 3}, {{digit(7), kKeyEnter}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.current);
    // The first digit goes to the list, which opens the box and passes the digit on. The keys sent
    // afterwards are only the rest of the number, so 10.3 is found only if that first 1 was kept.
    key(c.keys[0]);
    auto* jump = kit_as<ChannelEntry::JumpToDialog>(kit_modal_top(), ChannelEntry::JumpToDialogClass);
    ASSERT_NE(jump, nullptr) << "a digit opens the jump box";
    EXPECT_EQ(jump->bounds.x1, 70);
    EXPECT_EQ(jump->bounds.y1, 260);
    for (size_t i = 1; i < c.keys.size(); ++i) key(c.keys[i]);
    // The typed text comes back to the list as an event, so a pass has to run before the focus is
    // checked.
    kit_pass();
    EXPECT_EQ(kit_modal_top(), nullptr);
    EXPECT_EQ(p->Current, c.current) << "a channel not in the table leaves the focus";
    // Rows are the visible window, hence the row of the current channel is Current less TopItem.
    EXPECT_EQ(p->FocusedRow(), p->Rows[static_cast<size_t>(c.current - p->TopItem)]);
  }
}

TEST_F(ChannelListsTest, TheJumpBoxEntersFiveSecondsAfterTheLastKey) {
  auto* host = open_page<Menu::MenuClass>(&MenuSystem::MasterListMenuClass);
  ASSERT_NE(host, nullptr);
  key(digit(1));
  key(digit(0));
  key(kKeyDot);
  key(digit(4));
  // No Enter is pressed. At 4900 ms after the last key the box is still up, and at 5100 ms it has
  // closed and entered 10.4, index 3.
  run_ms(4900);
  EXPECT_NE(kit_modal_top(), nullptr);
  run_ms(200);
  EXPECT_EQ(kit_modal_top(), nullptr);
  ChannelLists::ChannelListPage* p = nullptr;
  for (Core::View* v = host->first; v; v = v->next)
    if (kit_is(v, &MasterList::MasterListSTBClass)) p = static_cast<ChannelLists::ChannelListPage*>(v);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->Current, 3);
}

// ---- the lock list ----

TEST_F(ChannelListsTest, OkTogglesOneLockAndTheFocusStays) {
  auto* p = page<ChannelLocks::ChannelLocksListSTB>(&ChannelLocks::ChannelLocksListSTBClass);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(kittest::corners(p->bounds), (kittest::Corners{0, 0, 240, 220}));
  EXPECT_EQ(p->Rows_, 5);
  EXPECT_EQ(p->PageStep, 6);
  key(kKeyDown);
  key(kKeyEnter);
  // A logged lock call reads as major, minor, new state. The map entry for 10.2 is index 1, and
  // index 0 is checked to show that its neighbour was left alone.
  EXPECT_EQ(g_answers.locks, (std::vector<Call>{{10, 2, 1}}));
  EXPECT_EQ(g_mw.channels[1].lock, 1u);
  EXPECT_EQ(g_mw.channels[0].lock, 0u);
  EXPECT_EQ(p->Current, 1) << "the focus stays";
  EXPECT_EQ(row_data(p, 1)->Locked, 1);
  key(kKeyEnter);
  EXPECT_EQ(g_mw.channels[1].lock, 0u);
  EXPECT_EQ(row_data(p, 1)->Locked, 0);
  // The channel is unlocked at this point, so a refused lock has to leave Locked at 0.
  g_answers.lock_answer = 8;
  key(kKeyEnter);
  EXPECT_EQ(row_data(p, 1)->Locked, 0) << "a refused lock is not shown";
}

// Three Downs go from index 0 to 3, the last of the four channels, and the list handles them
// itself. The fourth has nowhere to go and passes to the owner, which is how the focus can leave
// the list for what lies below it.
TEST_F(ChannelListsTest, DownOnTheLastLockRowGoesToTheOwner) {
  auto* owner = open_page<Recorder>(&RecorderClass);
  ASSERT_NE(owner, nullptr);
  auto* p = static_cast<ChannelLocks::ChannelLocksListSTB*>(kit_new(&ChannelLocks::ChannelLocksListSTBClass, owner));
  ASSERT_NE(p, nullptr);
  kit_focus(p);
  kit_pass();
  for (int i = 0; i < 3; ++i) key(kKeyDown);
  EXPECT_EQ(p->Current, 3);
  EXPECT_EQ(owner->count, 0);
  key(kKeyDown);
  EXPECT_EQ(p->Current, 3);
  EXPECT_EQ(owner->count, 1);
  EXPECT_EQ(owner->last, kKeyDown);
}

// Unlike SelectAll on the master list, which makes no call when the map is empty, LockAll and
// UnlockAll send their (-1, -1) call whatever the table holds.
TEST_F(ChannelListsTest, LockAllOnAnEmptyMapStillCallsTheMiddlewareOnce) {
  guidatatest::set_map({});
  auto* p = page<ChannelLocks::ChannelLocksListSTB>(&ChannelLocks::ChannelLocksListSTBClass);
  ASSERT_NE(p, nullptr);
  p->LockAll();
  EXPECT_EQ(g_answers.locks, (std::vector<Call>{{-1, -1, 1}}));
  p->UnlockAll();
  EXPECT_EQ(g_answers.locks.back(), (Call{-1, -1, 0}));
}

TEST_F(ChannelListsTest, TheLockPagesJumpReadsTheDigitsOnly) {
  auto* p = page<ChannelLocks::ChannelLocksListSTB>(&ChannelLocks::ChannelLocksListSTBClass);
  ASSERT_NE(p, nullptr);
  // Moves the focus away from index 0, so that the next jump has a visible effect.
  p->JumpToChannel(kit_string_c("10.3"));
  EXPECT_EQ(p->Current, 2);
  p->JumpToChannel(kit_string_c("10_"));  // an old jump box's mark: "10", not 10 x 10 + ('_' - '0')
  EXPECT_EQ(p->Current, 0);
}

// ---- the favourite lists ----

TEST_F(ChannelListsTest, TheSeventeenthTickBringsTheNoticeThenTheTickGoesAndTheFocusMovesDown) {
  many(20, 2, 16);
  auto* p = page<Favorites::FavoriteListSTB>(&Favorites::FavoriteListSTBClass);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->ListNumber, 1);
  // The page opens on list 1, while the sixteen members made above are in list 2.
  EXPECT_EQ(p->SelectList(2), 1);
  p->Scroll(16, 0);
  p->ShowRows(true);
  key(kKeyEnter);
  auto* notice = kit_as<VerifyPopup::VerifyDialog>(kit_modal_top(), VerifyPopup::VerifyDialogClass);
  ASSERT_NE(notice, nullptr) << "the list-full notice";
  EXPECT_EQ(notice->Mode, 1);
  // The limit is checked before the middleware is asked: no call is logged, and the focus waits on
  // the seventeenth channel until the notice is closed.
  EXPECT_FALSE(in_list(2, 10, 17)) << "not added";
  EXPECT_TRUE(g_answers.list_calls.empty());
  EXPECT_EQ(p->Current, 16);
  key(kKeyEnter);  // the notice's button
  kit_pass();
  EXPECT_EQ(kit_modal_top(), nullptr);
  EXPECT_EQ(p->Notice, nullptr);
  EXPECT_EQ(p->Current, 17) << "the focus one row down";
  // The window may have scrolled when the focus moved, so the row of 10.17 is found by its minor
  // number and not by a fixed index.
  Structures::ChannelData* d = nullptr;
  for (int32_t r = 0; r < p->Rows_; ++r)
    if (row_data(p, r) && row_data(p, r)->Minor == 17) d = row_data(p, r);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->InList, 0) << "the tick went";
  // A removal from the full list needs no notice.
  p->Scroll(0, 0);
  p->ShowRows(true);
  key(kKeyEnter);
  EXPECT_EQ(kit_modal_top(), nullptr);
  EXPECT_FALSE(in_list(2, 10, 1));
  // This removal is the only call in the whole test, which also shows that the seventeenth tick
  // never reached the middleware.
  EXPECT_EQ(g_answers.list_calls, (std::vector<Call>{{0, 2, 10, 1}}));
}

TEST_F(ChannelListsTest, SelectListTakesOnlyListsOneToThreeAndClearListIsOneCall) {
  // 10.1 is in list 3 alone and 10.2 in none, so the two rows differ once list 3 is shown.
  guidatatest::set_map({{10, 1, "A", 1, 0, 0, 0, 0, {3}}, {10, 2, "B"}});
  auto* p = page<Favorites::FavoriteListSTB>(&Favorites::FavoriteListSTBClass);
  ASSERT_NE(p, nullptr);
  // Counted after the page has opened, so the reads made for the first load are left out. Choosing
  // list 1 again succeeds without a new read.
  const int reads = calls("TMW_IsChannelInList");
  EXPECT_EQ(p->SelectList(0), 0);
  EXPECT_EQ(p->SelectList(4), 0);
  EXPECT_EQ(p->SelectList(1), 1);
  EXPECT_EQ(p->ListNumber, 1);
  EXPECT_EQ(calls("TMW_IsChannelInList"), reads) << "the list shown is not loaded again";
  EXPECT_EQ(p->SelectList(3), 1);
  EXPECT_EQ(row_data(p, 0)->InList, 1);
  EXPECT_EQ(row_data(p, 1)->InList, 0);
  p->ClearList();
  EXPECT_EQ(g_answers.list_calls, (std::vector<Call>{{0, 3, -1, -1}}));
  EXPECT_EQ(row_data(p, 0)->InList, 0);
  EXPECT_FALSE(in_list(3, 10, 1));
}

// 5.2 first moves the focus to index 1, so 5.0 can be seen to move it back. No channel 5.0 exists:
// the zero is read as no minor given, and the first channel of major 5 is taken.
TEST_F(ChannelListsTest, AFavouriteJumpTakesMinorZeroAsNone) {
  guidatatest::set_map({{5, 1, "A"}, {5, 2, "B"}, {10, 0, "C"}, {10, 1, "D"}});
  auto* p = page<Favorites::FavoriteListSTB>(&Favorites::FavoriteListSTBClass);
  ASSERT_NE(p, nullptr);
  p->JumpToChannel(kit_string_c("5.2"));
  EXPECT_EQ(p->Current, 1);
  p->JumpToChannel(kit_string_c("5.0"));
  EXPECT_EQ(p->Current, 0) << "the first channel of major 5";
  p->JumpToChannel(kit_string_c(""));
  EXPECT_EQ(p->Current, 0);
}

}  // namespace
