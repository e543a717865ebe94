// The favourites pop-up opened by the main screen's FAV keys
// (popups_testing.h): the list, the jumps that tune, the toggle and the
// full list's notice, on the manual clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/steps/step_journal.h"
#include "tvapp/TMW/QE/api/tmw_api_tuning.h"
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/data/gui_data_testing.h"
#include "tvapp/gui/popups/favorites_popup.h"
#include "tvapp/gui/popups/popups_testing.h"
#include "tvapp/gui/dialogs/verify_popup.h"
#include "tvapp/gui/kit/kit_loop.h"
#include "tvapp/gui/kit/kit_string.h"
#include "tvapp/gui/screen/active_app.h"

namespace {

using guidatatest::Channel;
using guidatatest::g_mw;

// Drives the favourites pop-up with key presses and checks what it did, both in its own fields and
// in the test middleware `g_mw`. Each case fills the channel map and any tuner state first, then
// calls `open()` and presses a FAV key, because the pop-up takes its entries and selection from
// that state. `fav()` then fetches the pop-up for the checks. `shown()` looks at the visible rows
// and `minors()` at the entries behind them, so scrolling and contents can be told apart.
std::string utf8(const Core::String* s) {
  std::string out;
  // Each unit is cut to one char, so the result is faithful for ASCII text only, which all the
  // expected captions here are.
  for (uint32_t i = 0; i < kit_string_length(s); ++i) out += static_cast<char>(kit_string_at(s, i));
  return out;
}

// Channels 10.1 to 10.n, those of `members` in list `list`.
void channel_map(int32_t n, uint32_t list, const std::vector<int32_t>& members) {
  // A member number above `n` matches no channel and is silently ignored, so `members` should stay
  // within 1 to `n`.
  std::vector<Channel> map;
  for (int32_t minor = 1; minor <= n; ++minor) {
    Channel c{10, minor, "KOVA-" + std::to_string(minor)};
    for (int32_t m : members)
      if (m == minor) c.lists.push_back(list);
    map.push_back(c);
  }
  guidatatest::set_map(map);
}

class FavouritesPopUpTest : public popupstest::PopupBoard {
 protected:
  FavoritesPopUp::FavoritesPopUp* fav(MainApp::ActiveApp* a) {
    // The cast checks the class, so callers assert the result before using it; a null means this
    // pop-up is not the open one.
    return kit_as<FavoritesPopUp::FavoritesPopUp>(a->quickPopup, FavoritesPopUp::FavoritesPopUpClass);
  }
  static std::vector<std::string> shown(FavoritesPopUp::FavoritePopupList* l) {
    std::vector<std::string> out;
    // Rows that are not shown are left out, so the size of the result is the number of rows on
    // screen, nine at most.
    for (FavoritesPopUp::FavoritePopupItem* r : l->Rows)
      if (kit_view_shown(r)) out.push_back(utf8(r->Caption));
    return out;
  }
  static std::vector<int32_t> minors(FavoritesPopUp::FavoritePopupList* l) {
    std::vector<int32_t> out;
    // Reads the entries rather than the rows, so channels scrolled out of view are included.
    for (uint32_t i = 0; i < l->Channels->Count; ++i) out.push_back(l->Channels->Channels[i]->Minor);
    return out;
  }
  static int32_t list_count(uint32_t list) {
    // Starts at -1 so that a call that leaves it unset cannot pass for an empty list.
    int32_t n = -1;
    TMW_GetChannelListCount(list, &n);
    return n;
  }
};

TEST_F(FavouritesPopUpTest, ASeventeenthAddShowsTheNoticeKeepsTheListAndMovesTheSelectionDown) {
  std::vector<int32_t> members;
  // 10.2 to 10.17 make exactly 16 members, the limit; 10.1 is on air but no member, so it becomes
  // the seventeenth entry and the one the toggle offers to add.
  for (int32_t m = 2; m <= 17; ++m) members.push_back(m);
  channel_map(20, 1, members);
  MainApp::ActiveApp* a = open();
  ASSERT_NE(a, nullptr);
  key(kKeyFav1);
  FavoritesPopUp::FavoritesPopUp* p = fav(a);
  ASSERT_NE(p, nullptr);
  FavoritesPopUp::FavoritePopupList* l = p->List;
  EXPECT_EQ(l->GetItemCount(), 17) << "16 members and the channel on air";
  // Nine visible rows of 30 plus 60 make 330; the other eight entries add no height.
  EXPECT_EQ(kit_view_height(l), 330);
  EXPECT_EQ(l->Selected, 0);
  EXPECT_EQ(l->AddFlag, 1);
  EXPECT_EQ(utf8(p->Toggle->Caption), "Add");
  EXPECT_EQ(utf8(l->Title->String), "Favorites 1");
  EXPECT_EQ(list_count(1), 16);
  key(kKeyRight);
  EXPECT_EQ(p->focus, p->Toggle);
  // Enter on the toggle is the refused add: the notice must come up and the middleware must not be
  // asked to add anything.
  key(kKeyEnter);
  auto* notice = kit_as<VerifyPopup::VerifyDialog>(kit_modal_top(), VerifyPopup::VerifyDialogClass);
  ASSERT_NE(notice, nullptr) << "the one-button notice";
  EXPECT_EQ(notice->Mode, 1);
  // The notice is centred on a 960 by 540 screen.
  EXPECT_EQ(notice->bounds.x1, (960 - kit_view_width(notice)) / 2);
  EXPECT_EQ(notice->bounds.y1, (540 - kit_view_height(notice)) / 2);
  EXPECT_EQ(steps::count("TMW_AddChannelToList"), 0u);
  EXPECT_EQ(list_count(1), 16) << "the list kept";
  EXPECT_EQ(l->Channels->Channels[0]->InList, 0) << "the flag restored";
  EXPECT_EQ(l->Selected, 1) << "the selection moved down";
  EXPECT_EQ(p->focus, l);
  // Twice the 5,000 ms time-out, so the pop-up would be gone by now if the notice did not hold it.
  run_ms(10000);
  EXPECT_EQ(a->quickPopup, p) << "no time-out under the notice";
  key(kKeyEnter);
  EXPECT_EQ(kit_modal_top(), nullptr);
  EXPECT_FALSE(holds(app_, notice)) << "removed from the root";
  // The time-out starts afresh when the notice goes: 4,800 ms is just short of it, and the further
  // 300 ms reach 5,100 and pass it.
  run_ms(4800);
  EXPECT_EQ(a->quickPopup, p);
  run_ms(300);
  EXPECT_EQ(a->quickPopup, nullptr) << "5,000 ms after the notice went";
}

TEST_F(FavouritesPopUpTest, TheOwnFavKeyJumpsToTheNextMemberWithWrapAndTunesIt) {
  channel_map(6, 1, {2, 5});
  MainApp::ActiveApp* a = open();
  ASSERT_NE(a, nullptr);
  key(kKeyFav1);
  FavoritesPopUp::FavoritesPopUp* p = fav(a);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(minors(p->List), (std::vector<int32_t>{1, 2, 5}));
  EXPECT_EQ(shown(p->List), (std::vector<std::string>{"10.1", "10.2", "10.5"}));
  EXPECT_EQ(kit_view_height(p->List), 3 * 30 + 60);
  const std::string dump = kit_dump();
  for (const char* line :
       {"FavoritesPopUp::FavoritesPopUp (50, 90, 290, 420)", "FavoritesPopUp::FavoritePopupList (0, 0, 140, 150)",
        "\"Favorites 1\"", "\"10.1\"", "\"10.5\"", "\"Add\""})
    EXPECT_NE(dump.find(line), std::string::npos) << line << "\n" << dump;
  // From 10.1 the presses go to 10.2, then 10.5, then past the end and over 10.1, which is listed
  // only because it is on air, to 10.2 again.
  std::vector<int32_t> tuned;
  for (int i = 0; i < 3; ++i) {
    key(kKeyFav1);
    tuned.push_back(g_mw.current[0][1]);
  }
  EXPECT_EQ(tuned, (std::vector<int32_t>{2, 5, 2})) << "10.1 is no member";
  EXPECT_EQ(guidatatest::calls("TMW_SetChannel"), 3);
  EXPECT_EQ(a->quickPopup, p) << "the jumps keep it open";
  // 10.2 is entry 1 and three entries need no scrolling, so it sits in row 1.
  EXPECT_EQ(p->List->focus, p->List->Rows[1]);
}

TEST_F(FavouritesPopUpTest, TheJumpTunesNothingWhenItComesBackToTheSelectedChannel) {
  channel_map(4, 1, {1});
  // Set before `open()` so that 10.3 is the channel on air; it is listed beside the only member,
  // 10.1.
  g_mw.current[0][1] = 3;
  MainApp::ActiveApp* a = open();
  ASSERT_NE(a, nullptr);
  key(kKeyFav1);
  FavoritesPopUp::FavoritesPopUp* p = fav(a);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(minors(p->List), (std::vector<int32_t>{1, 3}));
  EXPECT_EQ(p->List->Selected, 1) << "the channel on air";
  // From 10.3 the search wraps to 10.1 and tunes it. The second press finds no other member and
  // ends on 10.1 again, so the count of tune calls stays at 1.
  key(kKeyFav1);
  EXPECT_EQ(g_mw.current[0][1], 1);
  key(kKeyFav1);
  EXPECT_EQ(guidatatest::calls("TMW_SetChannel"), 1) << "back on 10.1, which was selected";
  EXPECT_EQ(p->List->Selected, 0);
}

TEST_F(FavouritesPopUpTest, OpenedOnAnExternalInputTheMainWindowGoesToTheTunerFirst) {
  channel_map(3, 2, {2});
  g_mw.source[0] = 1;
  // The text passed in is the stored settings; its `[FAV 2]` entry replaces the default title.
  MainApp::ActiveApp* a = open("[SetupStep]=<9>\n[FAV 2]=<Sports>\n");
  ASSERT_NE(a, nullptr);
  key(kKeyFav2);
  FavoritesPopUp::FavoritesPopUp* p = fav(a);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(g_mw.source[0], 0) << "the tuner";
  EXPECT_EQ(utf8(p->List->Title->String), "Sports") << "the stored name";
  EXPECT_EQ(kittest::corners(p->bounds), (kittest::Corners{50, 90, 290, 420}));
}

TEST_F(FavouritesPopUpTest, RemovingTheSelectedChannelMovesTheSelectionAddingDoesNot) {
  channel_map(4, 2, {2, 3});
  g_mw.current[0][1] = 2;
  MainApp::ActiveApp* a = open();
  ASSERT_NE(a, nullptr);
  key(kKeyFav2);
  FavoritesPopUp::FavoritesPopUp* p = fav(a);
  ASSERT_NE(p, nullptr);
  FavoritesPopUp::FavoritePopupList* l = p->List;
  EXPECT_EQ(minors(l), (std::vector<int32_t>{2, 3}));
  EXPECT_EQ(utf8(p->Toggle->Caption), "Remove");
  key(kKeyRight);
  key(kKeyEnter);
  // The words are the list, the major and the minor number: channel 10.2 leaves list 2.
  EXPECT_EQ(last_words("TMW_RemoveChannelFromList"), (std::vector<uint32_t>{2, 10, 2}));
  EXPECT_EQ(list_count(2), 1);
  EXPECT_EQ(l->Selected, 1) << "the next entry";
  EXPECT_EQ(p->Toggle->bounds.y1, l->Rows[1]->bounds.y1) << "the toggle beside the selected row";
  EXPECT_EQ(p->Highlight->bounds.y1, l->Rows[1]->bounds.y1);
  // The removed channel keeps its entry while the list is shown, so Up returns to 10.2 and the
  // toggle now offers to add it back.
  key(kKeyUp);
  EXPECT_EQ(l->Selected, 0);
  EXPECT_EQ(utf8(p->Toggle->Caption), "Add");
  key(kKeyRight);
  key(kKeyEnter);
  EXPECT_EQ(last_words("TMW_AddChannelToList"), (std::vector<uint32_t>{2, 10, 2}));
  EXPECT_EQ(l->Selected, 0) << "adding keeps the selection";
  EXPECT_EQ(utf8(p->Toggle->Caption), "Remove");
  // Activating the toggle gives the focus back to the list, which is why a single Left closes the
  // pop-up below.
  EXPECT_EQ(p->focus, l);
  key(kKeyLeft);
  EXPECT_EQ(a->quickPopup, nullptr) << "Left from the list closes it";
}

TEST_F(FavouritesPopUpTest, TwelveEntriesScrollAndTheEndsStayAndAnotherFavKeySwitchesTheList) {
  std::vector<int32_t> members;
  for (int32_t m = 1; m <= 12; ++m) members.push_back(m);
  channel_map(12, 1, members);
  // Index 3 is channel 10.4, since minors start at 1. This has to follow `channel_map`, which
  // fills only one list.
  guidatatest::g_mw.channels[3].lists.push_back(2);
  MainApp::ActiveApp* a = open();
  ASSERT_NE(a, nullptr);
  key(kKeyFav1);
  FavoritesPopUp::FavoritesPopUp* p = fav(a);
  ASSERT_NE(p, nullptr);
  FavoritesPopUp::FavoritePopupList* l = p->List;
  EXPECT_EQ(kit_view_height(l), 330);
  EXPECT_EQ(kit_view_height(l->Background), 330);
  EXPECT_EQ(shown(l).size(), 9u);
  EXPECT_EQ(l->ScrollDown->State, 1);
  EXPECT_EQ(l->ScrollUp->State, 0);
  // Eleven presses reach the last entry, index 11; the two extra ones show that the selection does
  // not wrap.
  for (int i = 0; i < 13; ++i) key(kKeyDown);
  EXPECT_EQ(l->Selected, 11) << "Down on the last entry does nothing";
  // With twelve entries and nine rows the last page starts at 12 - 9 = 3.
  EXPECT_EQ(l->TopItem, 3);
  EXPECT_EQ(utf8(static_cast<FavoritesPopUp::FavoritePopupItem*>(l->focus)->Caption), "10.12");
  EXPECT_EQ(l->ScrollUp->State, 1);
  EXPECT_EQ(l->ScrollDown->State, 0);
  key(kKeyFav2);
  EXPECT_EQ(p->ListNumber, 2);
  EXPECT_EQ(minors(l), (std::vector<int32_t>{1, 4})) << "list 2 with the channel on air";
  EXPECT_EQ(l->Selected, 0);
  EXPECT_EQ(kit_view_height(l), 2 * 30 + 60);
  // The list shrinks from 330 to 120 here, so a background sized only once would show up.
  EXPECT_EQ(kit_view_height(l->Background), 2 * 30 + 60) << "the panel follows the list";
  EXPECT_EQ(a->quickPopup, p);
}

}  // namespace
