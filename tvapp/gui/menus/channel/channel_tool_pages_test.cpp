// The master list, channel name, favourite list and input labels pages through the real menu manager of the main
// screen (menus_testing.h), the channel map, its lists and the sources in memory (../../channels/channels_testing.h,
// ../../data/gui_data_testing.h), driven by the remote's keys on the manual clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tvapp/TMW/QE/api/tmw_api_tuning.h"
#include "tvapp/gui/app/gui_events.h"
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/channels/channel_entry.h"
#include "tvapp/gui/channels/channels_testing.h"
#include "tvapp/gui/data/gui_data_testing.h"
#include "tvapp/gui/dialogs/source_keypad.h"
#include "tvapp/gui/kit/kit_forms.h"
#include "tvapp/gui/menus/channel/channel_list_menus.h"
#include "tvapp/gui/menus/categories/channel_menu.h"
#include "tvapp/gui/menus/channel/channel_pages_testing.h"
#include "tvapp/gui/menus/channel/favorite_menus.h"
#include "tvapp/gui/menus/channel/input_labels_menu.h"
#include "tvapp/gui/menus/base/main_menu.h"
#include "tvapp/gui/menus/base/menus_testing.h"
#include "tvapp/gui/menus/setup/setup_menus.h"

namespace {

// Digit keys have consecutive codes from 10, so digit(0) is 10 and digit(3) is 13. The cast is
// there because 10 + d is an int while press takes a 16-bit key code.
constexpr uint16_t digit(int d) { return static_cast<uint16_t>(10 + d); }

using channelstest::str;

// The page helpers start the main screen, open the menu and walk to their page by key presses, so
// a channel map, source list or list membership a test needs must be set before the helper is
// called. They return null when a step on the way fails, which is why callers assert the pointer
// first.
class ChannelToolPages : public menutest::ChannelPagesBoard {
 protected:
  MenuSystem::MasterListMenu* master() {
    // kit_as gives null for a missing page as well as for one of another class, so a wrong row
    // under the highlight shows up as a null page.
    return kit_as<MenuSystem::MasterListMenu>(channel_page(MenuSystem::kChannelMasterList),
                                              MenuSystem::MasterListMenuClass);
  }
  MenuSystem::FavoriteMenu* favourites(int n, const std::string& file = "[SetupStep]=<9>\n") {
    // n counts from 1 and the three lists sit on adjacent rows: n = 2 is one row below
    // kChannelFavorite1. The three pages share one struct but have a class each, so the class is
    // matched to n before the cast.
    Menu::MenuClass* p = channel_page(MenuSystem::kChannelFavorite1 + n - 1, file);
    return p && kit_is(p, n == 1   ? &MenuSystem::FAV1MenuClass
                          : n == 2 ? &MenuSystem::FAV2MenuClass
                                   : &MenuSystem::FAV3MenuClass)
               ? static_cast<MenuSystem::FavoriteMenu*>(p)
               : nullptr;
  }
  // The menu open, the Setup list's Input Labels row highlighted and its page entered.
  MenuSystem::InputLabelsMenu* inputs(const std::string& file = "[SetupStep]=<9>\n") {
    if (!begin(file) || !open_menu()) return nullptr;
    // No Down comes before this Right, unlike in channel_page: the Setup list is the one
    // highlighted when the menu opens.
    press(kKeyRight);
    for (int i = 0; i < MenuSystem::kSetupInputLabels; ++i) press(kKeyDown);
    MenuSystem::MenuSystem* m = manager();
    // The highlighted row's page is checked before the last Right enters it, so focus never moves
    // into a page of another class.
    auto* p = m ? kit_as<MenuSystem::InputLabelsMenu>(m->RightPage, MenuSystem::InputLabelsMenuClass) : nullptr;
    if (p) press(kKeyRight);
    return p;
  }
  // Walks the page's chain of children and keeps the rows alone, leaving out the title and other
  // views. The result follows child order, so r[i] stands for the source with index i, counted
  // from 0.
  static std::vector<MenuItem::STBInputMenuSwitchItem*> rows(MenuSystem::InputLabelsMenu* p) {
    std::vector<MenuItem::STBInputMenuSwitchItem*> out;
    for (Core::View* v = p->first; v; v = v->next)
      if (auto* r = kit_as<MenuItem::STBInputMenuSwitchItem>(v, MenuItem::STBInputMenuSwitchItemClass))
        out.push_back(r);
    return out;
  }
  static int32_t in_list(uint32_t list, int32_t minor) {
    // Starting from -1 keeps an answer that was never written apart from both 0 (out of the list)
    // and 1 (in it).
    int32_t in = -1;
    EXPECT_EQ(TMW_IsChannelInList(list, 10, minor, &in), 0);
    return in;
  }
  // Looks at the topmost modal view only: null means that no modal view is open or that another
  // kind of dialog is on top.
  static ChannelEntry::JumpToDialog* jump_box() {
    return kit_as<ChannelEntry::JumpToDialog>(kit_modal_top(), ChannelEntry::JumpToDialogClass);
  }
  // Drops what each press prints; a test that checks the output calls press itself.
  void type(const std::vector<uint16_t>& keys) {
    for (uint16_t k : keys) press(k);
  }
};

TEST_F(ChannelToolPages, TheMasterListWalksItsButtonsAndTheListAndAllAndClearTickEveryChannel) {
  MenuSystem::MasterListMenu* p = master();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(str(p->Title->String), "Master Channel List");
  EXPECT_EQ(caption_of(p->AllButton), "All");
  EXPECT_EQ(caption_of(p->ClearButton), "Clear");
  ASSERT_TRUE(p->AllButton->focused) << "opens on All";
  press(kKeyUp);
  EXPECT_TRUE(p->AllButton->focused) << "Up on All does nothing";
  press(kKeyDown);
  EXPECT_TRUE(p->ClearButton->focused);
  // The list is entered from Clear on purpose. The page's return button is All at first, so coming
  // back to Clear proves that Right recorded where it came from.
  press(kKeyRight);
  EXPECT_TRUE(p->List->focused) << "Right enters the list";
  press(kKeyLeft);
  EXPECT_TRUE(p->ClearButton->focused) << "Left returns to the button it came from";
  press(kKeyUp);
  ASSERT_TRUE(p->AllButton->focused);
  // The channels are taken out of list 0, the master list, first; otherwise the checks after All
  // could pass without the button doing anything.
  for (int32_t minor = 1; minor <= 4; ++minor) ASSERT_EQ(TMW_RemoveChannelFromList(0, 10, minor), 0);
  std::string out = press(kKeyEnter);
  // The search is case-sensitive, so "Mark all channels" does not match inside "Unmark all
  // channels" and the two buttons' outputs cannot be confused.
  EXPECT_NE(out.find("Mark all channels\n"), std::string::npos) << out;
  for (int32_t minor = 1; minor <= 4; ++minor) EXPECT_EQ(in_list(0, minor), 1) << "10." << minor;
  // The ticks shown on the page are held in its own table, apart from the middleware's list, so
  // both are checked after each button.
  for (uint32_t k = 0; k < p->List->Table->Count; ++k) EXPECT_EQ(p->List->Table->Channels[k]->Active, 1);
  press(kKeyDown);
  out = press(kKeyEnter);
  EXPECT_NE(out.find("Unmark all channels\n"), std::string::npos) << out;
  for (int32_t minor = 1; minor <= 4; ++minor) EXPECT_EQ(in_list(0, minor), 0) << "10." << minor;
  for (uint32_t k = 0; k < p->List->Table->Count; ++k) EXPECT_EQ(p->List->Table->Channels[k]->Active, 0);
}

TEST_F(ChannelToolPages, RightOnAnEmptyMasterListKeepsTheFocus) {
  // Replaces the fixture's four channels before the menu opens, so the page comes up on an empty
  // map.
  guidatatest::set_map({});
  MenuSystem::MasterListMenu* p = master();
  ASSERT_NE(p, nullptr);
  press(kKeyRight);
  EXPECT_TRUE(p->AllButton->focused);
}

TEST_F(ChannelToolPages, DigitsOnTheMasterListOpenOneJumpBoxAndNoTimeOutComesUntilItCloses) {
  MenuSystem::MasterListMenu* p = master();
  ASSERT_NE(p, nullptr);
  // The page already has the focus here, yet its timer must be off until a jump box has closed.
  EXPECT_FALSE(p->InactivityTimer->enabled) << "focus changes start no timer";
  press(digit(1));
  ChannelEntry::JumpToDialog* box = jump_box();
  ASSERT_NE(box, nullptr) << "a digit opens the jump box";
  EXPECT_EQ(box->parent, p);
  EXPECT_EQ(box->bounds.x1, 70);
  EXPECT_EQ(box->bounds.y1, 260);
  EXPECT_EQ(p->JumpDialog, box);
  press(digit(0));
  EXPECT_EQ(jump_box(), box) << "the second digit goes to the same box";
  EXPECT_FALSE(p->InactivityTimer->enabled) << "off while the box is open";
  run_ms(4900);  // the box enters on its own 5 s after its last key
  EXPECT_EQ(jump_box(), box);
  EXPECT_FALSE(p->InactivityTimer->enabled);
  // Together with the two digits before, this completes "10.3". Channels 10.1 to 10.4 fill rows 0
  // to 3, so the list must end on row 2.
  type({kKeyDot, digit(3), kKeyEnter});
  kit_pass();
  EXPECT_EQ(jump_box(), nullptr);
  EXPECT_EQ(p->JumpDialog, nullptr);
  EXPECT_FALSE(holds(p, box)) << "the box is off the page";
  EXPECT_TRUE(p->List->focused) << "the typed channel takes the focus into the list";
  EXPECT_EQ(p->List->Current, 2) << "10.3";
  ASSERT_TRUE(p->InactivityTimer->enabled) << "the close starts the timer";
  run_ms(5000);
  press(kKeyDown);  // the list's activity restarts the running timer
  // The close started the timer and Down restarted it 5,000 ms later. This step ends 19,900 ms
  // after the close but 14,900 ms after Down, so a menu still open proves the restart; the next
  // 200 ms bring it to 15,100 ms and past the limit.
  run_ms(14900);
  EXPECT_NE(manager(), nullptr);
  run_ms(200);
  EXPECT_EQ(manager(), nullptr) << "15,000 ms after the last restart";
}

// Only the update event of code 3 (the jump box's typed number) moves the
// master list to a channel; an update of another code is the base page's.
TEST_F(ChannelToolPages, OnlyTheJumpTextUpdateMovesTheMasterListToItsChannel) {
  MenuSystem::MasterListMenu* p = master();
  ASSERT_NE(p, nullptr);
  ASSERT_TRUE(p->AllButton->focused);
  ASSERT_EQ(p->List->Current, 0);
  // Builds a fresh event per call with the same text, so the code is the only thing that differs
  // between the cases.
  auto update = [](uint16_t code) {
    auto* e = static_cast<Events::PostUpdateEvent*>(kit_new(&Events::PostUpdateEventClass, nullptr));
    e->Code = code;
    e->Text = kit_string_c("10.3");
    return e;
  };
  // The codes tried lie on both sides of 3. Each event carries a valid channel, so a page that
  // ignored the code would jump to row 2. What the handler returns is left unchecked here.
  for (uint16_t code : {0, 2, 4}) {
    kit_handle(p, update(code));
    EXPECT_TRUE(p->AllButton->focused) << "code " << code;
    EXPECT_EQ(p->List->Current, 0) << "code " << code;
  }
  EXPECT_EQ(kit_handle(p, update(3)), 1) << "handled";
  EXPECT_TRUE(p->List->focused);
  EXPECT_EQ(p->List->Current, 2) << "10.3";
}

// The timer a key restarted ran on after the page had lost the focus and closed the menu 15 s later under a
// user busy on the left page: a focus loss stops it.
TEST_F(ChannelToolPages, TheMasterListTimerEndsWithItsFocus) {
  MenuSystem::MasterListMenu* p = master();
  ASSERT_NE(p, nullptr);
  // A major number alone, "10" without a dot, is enough to send the focus into the list and start
  // the timer through the box's close.
  type({digit(1), digit(0), kKeyEnter});
  kit_pass();
  ASSERT_TRUE(p->InactivityTimer->enabled);
  ASSERT_TRUE(p->List->focused);
  // The box was opened while All had the focus and Right was never pressed, so the return button
  // is still All.
  press(kKeyLeft);
  EXPECT_TRUE(p->AllButton->focused) << "Left returns to All";
  press(kKeyLeft);  // on All: the manager moves one pane left
  kit_pass();
  EXPECT_FALSE(p->focused);
  EXPECT_FALSE(p->InactivityTimer->enabled);
  // The two waits add up to 20,000 ms, more than the page's 15,000 ms, so a timer left running
  // would close the menu. The digit between them leaves just 10,000 ms since the left page's last
  // key.
  run_ms(10000);
  press(digit(1));  // the left page's own key keeps the menu open
  run_ms(10000);
  EXPECT_NE(manager(), nullptr) << "no time-out of the page that lost the focus";
}

TEST_F(ChannelToolPages, DigitsOnTheChannelNamePageOpenOneJumpBoxThatFocusesTheTypedChannel) {
  auto* p = kit_as<MenuSystem::ChannelNameEditMenu>(channel_page(MenuSystem::kChannelNameEdit),
                                                    MenuSystem::ChannelNameEditMenuClass);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(str(p->Title->String), "Channel Name Edit");
  ASSERT_NE(p->List, nullptr);
  ASSERT_EQ(p->List->Table->Count, 4u);
  press(digit(1));
  ChannelEntry::JumpToDialog* box = jump_box();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->bounds.x1, 70);
  EXPECT_EQ(box->bounds.y1, 260);
  // Goes to the open box as its next digit; the page must not open a second one.
  press(digit(0));
  EXPECT_EQ(jump_box(), box);
  type({kKeyDot, digit(2), kKeyEnter});
  kit_pass();
  EXPECT_EQ(jump_box(), nullptr);
  EXPECT_EQ(p->JumpDialog, nullptr);
  EXPECT_EQ(p->List->Current, 1) << "10.2";
}

// A list never named is titled by the default name its row on the channel page shows: "List", "Sports", "News".
TEST_F(ChannelToolPages, AFreshSetTitlesEveryFavouriteListWithItsLabelAndItsDefaultName) {
  const char* const kDefaults[] = {"List", "Sports", "News"};
  for (int n = 1; n <= 3; ++n) {
    SCOPED_TRACE(n);
    MenuSystem::FavoriteMenu* p = favourites(n);
    ASSERT_NE(p, nullptr);
    // The array counts from 0 and the lists from 1: n = 2 takes kDefaults[1], which gives "FAV 2:
    // Sports".
    EXPECT_EQ(str(p->Title->String), "FAV " + std::to_string(n) + ": " + kDefaults[n - 1]);
    EXPECT_EQ(p->FavoriteList->ListNumber, n);
    EXPECT_TRUE(p->ClearButton->focused) << "opens on Clear";
    // Each round starts the screen anew, so the fixture is taken down and set up by hand. p must
    // not be used after this. The SetUp of the last round leaves a live fixture for the TearDown
    // that gtest runs itself.
    TearDown();
    SetUp();
  }
}

TEST_F(ChannelToolPages, RenamingListTwoStoresTheNameUnderItsKeyAndAnUnchangedPadStoresNothing) {
  MenuSystem::FavoriteMenu* p = favourites(2);
  ASSERT_NE(p, nullptr);
  press(kKeyUp);
  EXPECT_TRUE(p->ClearButton->focused) << "Up on Clear does nothing";
  press(kKeyDown);
  ASSERT_TRUE(p->NameButton->focused);
  // Closed unchanged: nothing stored.
  std::string out = press(kKeyEnter);
  EXPECT_NE(out.find("pop up key pad for renaming\n"), std::string::npos) << out;
  auto* pad = kit_as<Favorites::RenameKeyPad>(kit_modal_top(), Favorites::RenameKeyPadClass);
  ASSERT_NE(pad, nullptr);
  EXPECT_EQ(pad->parent, manager()) << "over the menu manager";
  EXPECT_EQ(pad->bounds.x1, 275);
  EXPECT_EQ(pad->bounds.y1, 60);
  EXPECT_EQ(str(pad->EditText), "Sports") << "the current name, list 2's default";
  EXPECT_EQ(str(pad->Label->String), "FAV 2");
  EXPECT_FALSE(p->InactivityTimer->enabled) << "no time-out while the pad is open";
  // Puts the focus straight on the Done key instead of walking the pad's keys, so the next Enter
  // closes the pad with its text untouched.
  kit_group_focus(pad, pad->DoneKey());
  press(kKeyEnter);
  kit_pass();
  EXPECT_EQ(kit_modal_top(), nullptr);
  EXPECT_FALSE(holds(manager(), pad)) << "the pad is gone";
  // The pad showed "Sports", but that is a default. Closing it unchanged must not turn the default
  // into a stored name.
  EXPECT_EQ(stored("FAV 2"), "(none)");
  EXPECT_TRUE(p->InactivityTimer->enabled) << "the close restarts the timer";
  // Renamed.
  press(kKeyEnter);
  // The first pad is gone, so the pointer is fetched again. That Enter opens a new pad also shows
  // that the focus went back to the Name button.
  pad = kit_as<Favorites::RenameKeyPad>(kit_modal_top(), Favorites::RenameKeyPadClass);
  ASSERT_NE(pad, nullptr);
  pad->SetEditText(kit_string_c("Kids"));
  kit_group_focus(pad, pad->DoneKey());
  press(kKeyEnter);
  kit_pass();
  EXPECT_EQ(stored("FAV 2"), "Kids");
  EXPECT_EQ(str(p->Title->String), "FAV 2: Kids");
  // The other two lists' keys must stay unset: a rename touches its own list's key and no other.
  EXPECT_EQ(stored("FAV 1"), "(none)");
  EXPECT_EQ(stored("FAV 3"), "(none)");
}

// The preset was the title without its first 7 characters; after a language change the title is the bare
// label "FAV 2" (5) and the preset came out empty. The page keeps the name itself.
TEST_F(ChannelToolPages, RenamingAfterALanguageChangePresetsTheStoredName) {
  MenuSystem::FavoriteMenu* p = favourites(2, "[SetupStep]=<9>\n[FAV 2]=<Kids>\n");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(str(p->Title->String), "FAV 2: Kids");
  // Changes the language while the page is open, so its texts are set again in place. The
  // fixture's TearDown puts language 0 back for the tests that follow.
  kit_set_language(1);
  EXPECT_EQ(str(p->Title->String), "FAV 2") << "the language change leaves the bare label";
  EXPECT_EQ(caption_of(p->NameButton), "Nom");
  press(kKeyDown);
  ASSERT_TRUE(p->NameButton->focused);
  press(kKeyEnter);
  auto* pad = kit_as<Favorites::RenameKeyPad>(kit_modal_top(), Favorites::RenameKeyPadClass);
  ASSERT_NE(pad, nullptr);
  EXPECT_EQ(str(pad->EditText), "Kids");
  kit_group_focus(pad, pad->DoneKey());
  press(kKeyEnter);
  kit_pass();
  EXPECT_EQ(stored("FAV 2"), "Kids") << "unchanged: the name stays";
  // Nothing was changed in the pad, yet its close builds the full title again from the label and
  // the kept name.
  EXPECT_EQ(str(p->Title->String), "FAV 2: Kids");
}

TEST_F(ChannelToolPages, ClearEmptiesTheFavouriteListInTheMiddlewareAndOnThePage) {
  // Channels 10.1 and 10.3 join list 2 before the page is opened, so its rows come up ticked and
  // Clear has something to remove.
  ASSERT_EQ(TMW_AddChannelToList(2, 10, 1), 0);
  ASSERT_EQ(TMW_AddChannelToList(2, 10, 3), 0);
  MenuSystem::FavoriteMenu* p = favourites(2);
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->FavoriteList->Table->Channels[0]->InList, 1);
  ASSERT_TRUE(p->ClearButton->focused);
  EXPECT_FALSE(p->InactivityTimer->enabled);
  const std::string out = press(kKeyEnter);
  EXPECT_NE(out.find("Unmark all channels\n"), std::string::npos) << out;
  for (int32_t minor = 1; minor <= 4; ++minor) EXPECT_EQ(in_list(2, minor), 0) << "10." << minor;
  for (uint32_t k = 0; k < p->FavoriteList->Table->Count; ++k)
    EXPECT_EQ(p->FavoriteList->Table->Channels[k]->InList, 0);
  EXPECT_TRUE(p->InactivityTimer->enabled) << "Clear restarts the timer";
}

TEST_F(ChannelToolPages, ADigitOnAFavouriteButtonJumpsIntoTheListAndTheTimerEndsWithTheFocus) {
  MenuSystem::FavoriteMenu* p = favourites(1);
  ASSERT_NE(p, nullptr);
  // Typed while Clear has the focus: the first digit opens the box, and the others go into it to
  // make "10.4", row 3 of the list.
  type({digit(1), digit(0), kKeyDot, digit(4)});
  ASSERT_NE(jump_box(), nullptr);
  EXPECT_EQ(jump_box()->bounds.x1, 70);
  EXPECT_EQ(jump_box()->bounds.y1, 260);
  press(kKeyEnter);
  kit_pass();
  EXPECT_TRUE(p->FavoriteList->focused);
  EXPECT_EQ(p->FavoriteList->Current, 3) << "10.4";
  ASSERT_TRUE(p->InactivityTimer->enabled);
  // The jump started on Clear, so Left goes back there although the list was never entered with
  // Right.
  press(kKeyLeft);
  EXPECT_TRUE(p->ClearButton->focused) << "Left returns to the button";
  press(kKeyLeft);  // on Clear: one pane left
  kit_pass();
  EXPECT_FALSE(p->focused);
  EXPECT_FALSE(p->InactivityTimer->enabled) << "a focus loss stops the timer";
  run_ms(10000);
  press(digit(1));
  run_ms(10000);
  EXPECT_NE(manager(), nullptr) << "no time-out of the page that lost the focus";
}

TEST_F(ChannelToolPages, TheWatchedSourcesRowIsGreyAndSkippedAndTheNextHasNoUpArrow) {
  guidatatest::g_mw.source_types = {1, 5, 5, 5};
  // Source 0 is the one being watched, which makes row 0 the grey row.
  guidatatest::g_mw.source[0] = 0;
  // Label keys count sources from 1 and rows from 0, so Source3Label names r[2] and Source4Label
  // r[3]. The rows without a stored label show their default names.
  MenuSystem::InputLabelsMenu* p = inputs("[SetupStep]=<9>\n[Source3Label]=<Game>\n[Source4Label]=<SKIP>\n");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(str(p->Title->String), "Customize Input Labels");
  const auto r = rows(p);
  ASSERT_EQ(r.size(), 4u);
  std::vector<std::string> captions;
  for (auto* row : r) captions.push_back(caption_of(row));
  EXPECT_EQ(captions, (std::vector<std::string>{"Tuner", "CVBS", "Game", "SKIP"}));
  EXPECT_EQ(r[0]->TextColorNormal, MenuSystem::kInputGreyText);
  EXPECT_FALSE(kit_can_focus(r[0]));
  EXPECT_TRUE(r[1]->focused) << "the first row the focus can take";
  // The up arrow is missing because the sole row above is grey and cannot take the focus; being
  // second is not enough to earn one.
  EXPECT_EQ(r[1]->UpArrow, 0);
  EXPECT_EQ(r[2]->UpArrow, 1);
  EXPECT_EQ(r[3]->DownArrow, 0);
  EXPECT_EQ(r[3]->State, 1) << "stored skipped";
  EXPECT_EQ(r[2]->State, 0);
  for (size_t i = 0; i < r.size(); ++i) {
    // Ids step by 0x1000 and rows by 28 pixels from 65: row 2 has id 0x3116 and its top at 121.
    EXPECT_EQ(r[i]->RowId, static_cast<int32_t>(0x1116 + 0x1000 * i));
    EXPECT_EQ(r[i]->bounds.y1, static_cast<int32_t>(65 + 28 * i));
  }
  press(kKeyUp);
  EXPECT_TRUE(r[1]->focused) << "Up passes over the grey row: nothing above";
  // OK skips the active row, OK again brings the default name back, never the custom label.
  press(kKeyDown);
  ASSERT_TRUE(r[2]->focused);
  // The custom label and the skip mark share one key, so storing "SKIP" overwrites "Game". That is
  // why the second OK can bring back nothing but the default.
  press(kKeyEnter);
  EXPECT_EQ(stored("Source3Label"), "SKIP");
  EXPECT_EQ(r[2]->State, 1);
  press(kKeyEnter);
  EXPECT_EQ(stored("Source3Label"), "S-Video");
  EXPECT_EQ(caption_of(r[2]), "S-Video");
  EXPECT_EQ(r[2]->State, 0);
}

TEST_F(ChannelToolPages, SkippingTheOnlyActiveSourceShowsTheAlertAndStoresNothing) {
  guidatatest::g_mw.source_types = {1, 5, 5};
  guidatatest::g_mw.source[0] = 2;
  // Sources 2 and 3 are stored as skipped, which leaves source 1, row 0, as the last active one.
  // The watched source is row 2, so row 0 can take the focus.
  MenuSystem::InputLabelsMenu* p = inputs("[SetupStep]=<9>\n[Source2Label]=<SKIP>\n[Source3Label]=<SKIP>\n");
  ASSERT_NE(p, nullptr);
  const auto r = rows(p);
  ASSERT_EQ(r.size(), 3u);
  ASSERT_TRUE(r[0]->focused);
  press(kKeyEnter);
  auto* alert = kit_as<SourceLabeling::AlertDialog>(kit_modal_top(), SourceLabeling::AlertDialogClass);
  ASSERT_NE(alert, nullptr) << "every other source is skipped";
  EXPECT_EQ(p->Alert, alert);
  // The alert is centred on the page, not on the screen: a 400 wide alert on a 600 wide page would
  // start 100 right of the page's left edge.
  EXPECT_EQ(alert->bounds.x1, p->bounds.x1 + (kit_view_width(p) - kit_view_width(alert)) / 2);
  EXPECT_EQ(alert->bounds.y1, p->bounds.y1 + (kit_view_height(p) - kit_view_height(alert)) / 2);
  EXPECT_EQ(stored("Source1Label"), "(none)");
  EXPECT_EQ(r[0]->State, 0);
  press(kKeyEnter);  // the alert's OK
  kit_pass();
  EXPECT_EQ(kit_modal_top(), nullptr);
  EXPECT_EQ(p->Alert, nullptr);
  EXPECT_FALSE(holds(manager(), alert));
  // Checked once more after the close, since the alert's OK must not carry out the skip it
  // refused.
  EXPECT_EQ(stored("Source1Label"), "(none)");
}

// DefaultNames holds ten names: rows past the tenth source read past it. The page builds ten rows at most.
TEST_F(ChannelToolPages, TheTenthSourceIsStoredUnderSource10LabelAndNoRowComesPastIt) {
  // Twelve sources are two more than the ten rows the page may build, so the limit itself is put
  // to the test.
  guidatatest::g_mw.source_types = std::vector<uint32_t>(12, 5);
  guidatatest::g_mw.source_types[0] = 1;
  guidatatest::g_mw.source[0] = 0;
  MenuSystem::InputLabelsMenu* p = inputs();
  ASSERT_NE(p, nullptr);
  const auto r = rows(p);
  ASSERT_EQ(r.size(), 10u);
  EXPECT_EQ(caption_of(r[9]), "Music");
  EXPECT_EQ(r[9]->InputIndex, 9);
  // Row 0 is the watched source and the focus starts on row 1, so eight Downs end on row 9, the
  // last.
  for (int i = 0; i < 8; ++i) press(kKeyDown);
  ASSERT_TRUE(r[9]->focused);
  press(kKeyEnter);
  EXPECT_EQ(stored("Source10Label"), "SKIP");
  // The ninth key is checked as well because the row index is 9 while the key number is 10; using
  // the index as it stands would store under Source9Label.
  EXPECT_EQ(stored("Source9Label"), "(none)");
}

// The skip check compared the stored labels with the current language's skip text only: after a change to
// Spanish every "SKIP" source counted as active, so the last active one could be skipped too.
TEST_F(ChannelToolPages, InSpanishSkippingStoresPaseAndAnInputStoredSkipStillCountsAsSkipped) {
  guidatatest::g_mw.source_types = {1, 5, 5};
  guidatatest::g_mw.source[0] = 0;
  MenuSystem::InputLabelsMenu* p =
      inputs("[SetupStep]=<9>\n[Language]=<3>\n[Source1Label]=<SKIP>\n[Source3Label]=<SKIP>\n");
  ASSERT_NE(p, nullptr);
  auto r = rows(p);
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[2]->State, 1) << "\"SKIP\" is skipped in Spanish too";
  ASSERT_TRUE(r[1]->focused);
  // Rows 0 and 2 hold the English "SKIP", which must count as skipped in Spanish too. That makes
  // row 1 the last active source, so the alert comes up instead of a store.
  press(kKeyEnter);
  EXPECT_NE(kit_as<SourceLabeling::AlertDialog>(kit_modal_top(), SourceLabeling::AlertDialogClass), nullptr);
  EXPECT_EQ(stored("Source2Label"), "(none)");
  press(kKeyEnter);
  kit_pass();
  ASSERT_EQ(kit_modal_top(), nullptr);
  // With source 2 active again (its default name in Spanish), source 1 can be skipped: "PASE".
  press(kKeyDown);
  ASSERT_TRUE(r[2]->focused);
  // Brings row 2 back to its default name. Rows 1 and 2 are then both active, so the skip that was
  // refused on row 1 is allowed next.
  press(kKeyEnter);
  EXPECT_EQ(stored("Source3Label"), "S-Video");
  press(kKeyUp);
  press(kKeyEnter);
  EXPECT_EQ(stored("Source2Label"), "PASE");
  EXPECT_EQ(r[1]->State, 1);
  // The second half needs a screen started with another stored file, so the fixture is renewed by
  // hand. The source types are set again, and p and r are fetched anew because the old ones belong
  // to the earlier menu.
  TearDown();
  SetUp();
  guidatatest::g_mw.source_types = {1, 5, 5};
  p = inputs("[SetupStep]=<9>\n[Language]=<3>\n[Source2Label]=<PASE>\n");
  ASSERT_NE(p, nullptr);
  r = rows(p);
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[1]->State, 1) << "\"PASE\" shows the off image in Spanish";
  EXPECT_EQ(caption_of(r[0]), "Sintonizador");
}

TEST_F(ChannelToolPages, RightOpensTheLabelPadWithTheStoredLabelAndOnlyAChangeIsStored) {
  guidatatest::g_mw.source_types = {1, 5, 5};
  MenuSystem::InputLabelsMenu* p = inputs("[SetupStep]=<9>\n[Source2Label]=<DVD>\n");
  ASSERT_NE(p, nullptr);
  const auto r = rows(p);
  ASSERT_TRUE(r[1]->focused);
  // Right opens the label pad on a row, whereas Enter there toggles the skip.
  press(kKeyRight);
  auto* pad = kit_as<SourceLabeling::SourceKeyPad>(kit_modal_top(), SourceLabeling::SourceKeyPadClass);
  ASSERT_NE(pad, nullptr);
  EXPECT_EQ(str(pad->EditText), "DVD");
  // The pad is centred in a 960 by 540 area, whatever the bounds of the page that opened it.
  EXPECT_EQ(pad->bounds.x1, (960 - kit_view_width(pad)) / 2);
  EXPECT_EQ(pad->bounds.y1, (540 - kit_view_height(pad)) / 2);
  EXPECT_FALSE(p->InactivityTimer->enabled);
  kit_group_focus(pad, pad->DoneKey());
  std::string out = press(kKeyEnter);
  // Output from the key press and from the kit pass after it is joined, so the message is found
  // whichever of the two prints it.
  out += guitest::printed([] { kit_pass(); });
  // The message gives the source's index from 0, so "source 1" is the one stored under
  // Source2Label.
  EXPECT_NE(out.find("No change was made to label name for source 1"), std::string::npos) << out;
  EXPECT_EQ(stored("Source2Label"), "DVD");
  EXPECT_TRUE(r[1]->focused);
  // Works without moving the focus first, because closing the pad gave it back to the same row.
  press(kKeyRight);
  pad = kit_as<SourceLabeling::SourceKeyPad>(kit_modal_top(), SourceLabeling::SourceKeyPadClass);
  ASSERT_NE(pad, nullptr);
  pad->SetEditText(kit_string_c("Blu-ray"));
  kit_group_focus(pad, pad->DoneKey());
  press(kKeyEnter);
  kit_pass();
  EXPECT_EQ(stored("Source2Label"), "Blu-ray");
  EXPECT_EQ(caption_of(r[1]), "Blu-ray");
  EXPECT_TRUE(p->InactivityTimer->enabled) << "the focus back restarts the timer";
}

}  // namespace
