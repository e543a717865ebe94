// The channel navigator on the kit alone, over a channel map and sources in
// memory (gui_data_testing.h) and the settings store on the test's settings
// file (gui_nvm_testing.h): stepping with its wrap, recall, direct tuning,
// the switch back to TV, the favourite list, the statuses it broadcasts and
// the recall channel across a restart.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tvapp/gui/app/gui_nvm_testing.h"
#include "tvapp/gui/app/main_root.h"
#include "tvapp/gui/data/channel_events_testing.h"
#include "tvapp/gui/data/channel_navigator.h"
#include "tvapp/gui/data/gui_data_testing.h"
#include "tvapp/gui/kit/kit_testing.h"

namespace {

using guidatatest::Channel;
using guidatatest::g_mw;
using guidatatest::g_statuses;
using guidatatest::Key;
using guidatatest::set_map;
using Structures::ChannelNavigator;

// Drives the navigator against an in-memory middleware (g_mw) and settings file (g_nvm), and
// checks what it leaves in them. The fixture hangs a screen and a status recorder in a plain root,
// so a broadcast status has to climb from the screen to the root before it reaches g_statuses. The
// usual map is 2.1, 2.3 and 5.1 with 2.1 current. Tests change that state before calling an
// operation, then compare its answer with the channels, settings, statuses and middleware calls
// that follow.
Key key(const Structures::TMW_VIRTUAL_CHANNEL& c) { return {c.Major, c.Minor}; }
Key current(int window = 0) { return {g_mw.current[window][0], g_mw.current[window][1]}; }

std::u16string str(const Core::String* s) {
  return std::u16string(reinterpret_cast<const char16_t*>(kit_string_chars(s)));
}

// Holds the objects each test starts from. The root, the store and the navigator are registered as
// kit roots, so they survive a collection until a test removes them.
class Navigator : public kittest::Kit {
 protected:
  void SetUp() override {
    kittest::Kit::SetUp();
    // These globals outlive a test, so they are reset before the store starts and before the
    // navigator is made; otherwise settings or statuses of an earlier test would show up here.
    g_mw = {};
    guiapptest::g_nvm = {};
    g_statuses.clear();
    set_map({{2, 1, "A"}, {2, 3, "B"}, {5, 1, "C"}});
    g_mw.current[0][0] = 2;
    g_mw.current[0][1] = 1;
    // The application root the main screen hangs in, with a listener.
    root_ = static_cast<Core::Root*>(kit_new(&Core::RootClass, nullptr));
    ASSERT_EQ(kit_add_root(root_), 0);
    screen_ = static_cast<Core::Group*>(kit_new(&Core::GroupClass, root_));
    guidatatest::add_status_recorder(root_);
    start_store();
    nav_ = make_navigator();
  }
  void start_store() {
    store_ = static_cast<PersistentData::PersistentData*>(kit_new(&PersistentData::PersistentDataClass, nullptr));
    ASSERT_EQ(kit_add_root(store_), 0);
    store_->Start();
  }
  ChannelNavigator* make_navigator() {
    // Owner is the screen and not the root, which exercises the climb to the root. Store is set
    // directly because the fixture's plain root has no settings of its own.
    auto* n = static_cast<ChannelNavigator*>(kit_new(&Structures::ChannelNavigatorClass, screen_));
    EXPECT_EQ(kit_add_root(n), 0);
    n->Owner = screen_;
    n->Store = store_;
    return n;
  }
  std::u16string setting(const char* key) {
    return str(PersistentData::PersistentData::GetValue(store_, kit_string_c(key)));
  }
  Core::Root* root_ = nullptr;
  Core::Group* screen_ = nullptr;
  PersistentData::PersistentData* store_ = nullptr;
  ChannelNavigator* nav_ = nullptr;
};

TEST_F(Navigator, StartsWithNoChannelsAndItsFlagClearedByItsTimerOnce) {
  EXPECT_EQ(key(nav_->RecallChannel), (Key{-2, -2}));
  EXPECT_EQ(key(nav_->FallbackChannel), (Key{-2, -2}));
  EXPECT_EQ(key(nav_->TunedChannel), (Key{-2, -2}));
  EXPECT_EQ(nav_->FirstFlag, 1);
  nav_->TimerFlag = 1;
  // The enabling is explicit; the flag must hold at 4,999 ms and fall at 5,000, and the timer must
  // then be off.
  kit_timer_enable(nav_->Timer, 1);
  pass_at(4999);
  EXPECT_EQ(nav_->TimerFlag, 1);
  pass_at(5000);
  EXPECT_EQ(nav_->TimerFlag, 0);
  EXPECT_EQ(nav_->Timer->enabled, 0);
}

TEST_F(Navigator, ChannelUpOnTheLastChannelWrapsToTheFirstAndDownWrapsBack) {
  // Starting on 5.1, the last channel, the step up has to wrap to 2.1; the step down then wraps
  // back to 5.1, and two more steps up pass 2.1 and end on 2.3.
  g_mw.current[0][0] = 5;
  g_mw.current[0][1] = 1;
  EXPECT_EQ(Structures::ChannelNavigator::ChannelUp(nav_), 1);
  EXPECT_EQ(current(), (Key{2, 1}));
  EXPECT_EQ(key(nav_->TunedChannel), (Key{2, 1}));
  EXPECT_EQ(key(nav_->RecallChannel), (Key{5, 1})) << "the channel that was on screen";
  EXPECT_EQ(setting("RecallMajor"), u"5");
  EXPECT_EQ(setting("RecallMinor"), u"1");
  EXPECT_EQ(setting("LastSource"), u"TV");
  EXPECT_EQ(Structures::ChannelNavigator::ChannelDown(nav_), 1);
  EXPECT_EQ(current(), (Key{5, 1}));
  EXPECT_EQ(Structures::ChannelNavigator::ChannelUp(nav_), 1);
  EXPECT_EQ(Structures::ChannelNavigator::ChannelUp(nav_), 1);
  EXPECT_EQ(current(), (Key{2, 3}));
  EXPECT_TRUE(g_statuses.empty());
}

TEST_F(Navigator, ARefusedStepIsLoggedAndKeepsTheTargetAsTheTunedChannel) {
  // Makes the middleware refuse the tune, so the step finds its target 2.3 but the picture stays
  // on 2.1.
  g_mw.set_channel_answer = 1;
  testing::internal::CaptureStdout();
  EXPECT_EQ(Structures::ChannelNavigator::ChannelUp(nav_), 1);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("TMW_SetChannel to 2.3 returned with 1\n"), std::string::npos);
  EXPECT_EQ(current(), (Key{2, 1}));
  EXPECT_EQ(key(nav_->TunedChannel), (Key{2, 3}));
  // The new navigator held (-2, -2) and the settings had no recall keys, so GetRecallChannel read
  // 0.0, and the refused step wrote that pair back.
  EXPECT_EQ(key(nav_->RecallChannel), (Key{0, 0})) << "stored again as it was read";
  EXPECT_TRUE(g_statuses.empty());
}

TEST_F(Navigator, SwitchingBackToTvWithoutACurrentChannelPostsNoChannel) {
  g_mw.source[0] = 2;
  // With no current channel there is nothing to retune, so the call count at the end stays 0. The
  // second call finds TV in the main window and returns before it looks for a channel, hence no
  // second status.
  g_mw.current[0][0] = g_mw.current[0][1] = -2;
  EXPECT_EQ(Structures::ChannelNavigator::SwitchToTV(nav_), 0);
  EXPECT_EQ(g_mw.source[0], 0);
  EXPECT_EQ(g_statuses, (std::vector<uint32_t>{129}));
  EXPECT_EQ(Structures::ChannelNavigator::SwitchToTV(nav_), 1)
      << "TV in the main window: the dual window off, nothing else";
  EXPECT_EQ(guidatatest::calls("TMW_SetChannel"), 0);
}

TEST_F(Navigator, StepsSkipInactiveAndHiddenChannels) {
  // 2.3 is inactive and 4.1 hidden, so one step up from 2.1 must land on 5.1.
  set_map({{2, 1, "A"}, {2, 3, "B", 0}, {4, 1, "H", 1, 0, 0, 1}, {5, 1, "C"}});
  EXPECT_EQ(Structures::ChannelNavigator::ChannelUp(nav_), 1);
  EXPECT_EQ(current(), (Key{5, 1}));
}

TEST_F(Navigator, AnEmptyMapPostsNoChannelForChannelUpAndForRecall) {
  set_map({});
  g_mw.current[0][0] = g_mw.current[0][1] = -2;
  // The two calls reach status 129 by different ways: the step because there is no current
  // channel, recall because both of its probes of the map find nothing.
  EXPECT_EQ(Structures::ChannelNavigator::ChannelUp(nav_), 0);
  EXPECT_EQ(Structures::ChannelNavigator::Recall(nav_), 0);
  EXPECT_EQ(g_statuses, (std::vector<uint32_t>{129, 129}));
  EXPECT_EQ(guidatatest::calls("TMW_SetChannel"), 0);
}

TEST_F(Navigator, AMapOfInactiveChannelsPostsNoneActive) {
  set_map({{2, 1, "A", 0}, {2, 3, "B", 0}});
  // The current 2.1 is in the map but inactive. The step finds no neighbour and then reads that
  // state; recall's first probe fails and its wider one succeeds. Both give 132.
  EXPECT_EQ(Structures::ChannelNavigator::ChannelUp(nav_), 0) << "stepping off an inactive channel finds none";
  EXPECT_EQ(key(nav_->TunedChannel), (Key{-2, -2}));
  EXPECT_EQ(Structures::ChannelNavigator::Recall(nav_), 0);
  EXPECT_EQ(g_statuses, (std::vector<uint32_t>{132, 132}));
}

TEST_F(Navigator, ADirectTuneToAnAbsentChannelPostsRefusedAndStaysOnTheChannel) {
  testing::internal::CaptureStdout();
  EXPECT_EQ(Structures::ChannelNavigator::TuneChannel(nav_, 9, 9), 0);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("TMW_SetChannel to 9.9 returned error code 8, staying on channel 2.1\n"), std::string::npos)
      << out;
  EXPECT_EQ(g_statuses, (std::vector<uint32_t>{130}));
  EXPECT_EQ(current(), (Key{2, 1}));
  // A refused tune sets the tuned channel to the recall pair, which is 0.0 here because the
  // settings hold no recall keys.
  EXPECT_EQ(key(nav_->TunedChannel), (Key{0, 0})) << "the recall channel: the store held none";
}

TEST_F(Navigator, ADirectTuneTakesStoredNumbersAsTheyAreAndAMinorOfMinusOneAsTheMajorsFirstChannel) {
  // 3.-2 is an analogue channel whose minor is really -2, so it must be tuned as it stands. Only a
  // minor of -1 starts a search, which finds 5.2 before 5.7.
  set_map({{2, 1, "A"}, {3, -2, "ANALOGUE"}, {5, 2, "C"}, {5, 7, "D"}});
  EXPECT_EQ(Structures::ChannelNavigator::TuneChannel(nav_, 3, -2), 1);
  EXPECT_EQ(current(), (Key{3, -2}));
  EXPECT_EQ(key(nav_->TunedChannel), (Key{3, -2}));
  EXPECT_EQ(key(nav_->RecallChannel), (Key{2, 1}));
  EXPECT_EQ(Structures::ChannelNavigator::TuneChannel(nav_, 5, -1), 1);
  EXPECT_EQ(current(), (Key{5, 2}));
  EXPECT_EQ(key(nav_->TunedChannel), (Key{5, -1})) << "the request as it was passed";
  EXPECT_EQ(key(nav_->RecallChannel), (Key{3, -2}));
  EXPECT_TRUE(g_statuses.empty());
}

TEST_F(Navigator, RecallSwapsBetweenTheLastTwoChannelsAndOutlivesARestart) {
  // After this tune 5.1 is tuned and 2.1 is to be recalled. The first recall swaps the two, and
  // the second swaps them back, which leaves 2.1 as the stored pair.
  ASSERT_EQ(Structures::ChannelNavigator::TuneChannel(nav_, 5, 1), 1);
  EXPECT_EQ(Structures::ChannelNavigator::Recall(nav_), 1);
  EXPECT_EQ(current(), (Key{2, 1}));
  EXPECT_EQ(Structures::ChannelNavigator::Recall(nav_), 1);
  EXPECT_EQ(current(), (Key{5, 1}));
  EXPECT_EQ(key(nav_->RecallChannel), (Key{2, 1}));

  // The settings file holds the recall channel; a new store and navigator
  // after a restart read it back.
  EXPECT_NE(guiapptest::g_nvm.bytes.find("[RecallMajor]=<2>\n[RecallMinor]=<1>\n"), std::string::npos);
  // The old navigator and store are removed and collected before new ones are made, so the pair
  // can only come back from the settings file.
  kit_remove_root(nav_);
  kit_remove_root(store_);
  kit_collect();
  start_store();
  nav_ = make_navigator();
  // The current channel is set to 2.3, which is neither of the earlier two. Getting 2.1 therefore
  // proves the stored pair was read, and 2.3 becomes the next channel to recall.
  g_mw.current[0][0] = 2;
  g_mw.current[0][1] = 3;
  Structures::TMW_VIRTUAL_CHANNEL* r = Structures::ChannelNavigator::GetRecallChannel(nav_);
  EXPECT_EQ(key(*r), (Key{2, 1}));
  EXPECT_EQ(Structures::ChannelNavigator::Recall(nav_), 1);
  EXPECT_EQ(current(), (Key{2, 1}));
  EXPECT_EQ(key(nav_->RecallChannel), (Key{2, 3}));
}

TEST_F(Navigator, RecallOfAChannelTheMapNoLongerHasPostsRefused) {
  // 7.7 is not in the map, but the map has active channels, so recall gets past its probes and
  // fails at the tune itself.
  Structures::ChannelNavigator::SetRecallChannel(nav_, 7, 7);
  EXPECT_EQ(Structures::ChannelNavigator::Recall(nav_), 0);
  EXPECT_EQ(g_statuses, (std::vector<uint32_t>{130}));
  EXPECT_EQ(current(), (Key{2, 1}));
}

TEST_F(Navigator, TheFallbackIsRecalledWhenTheRecallChannelIsTheOneTuned) {
  // The tuned channel is set by hand, without a tune, to reach the fallback rules alone.
  nav_->TunedChannel.Major = 5;
  nav_->TunedChannel.Minor = 1;
  Structures::ChannelNavigator::SetRecallChannel(nav_, 2, 3);  // fallback := the old recall (-2, -2)
  Structures::ChannelNavigator::SetRecallChannel(nav_, 2, 3);  // the same again: fallback := tuned
  EXPECT_EQ(key(nav_->FallbackChannel), (Key{5, 1}));
  // Now recall and tuned are both 2.3, so the fallback 5.1 is the answer.
  nav_->TunedChannel.Major = 2;
  nav_->TunedChannel.Minor = 3;
  EXPECT_EQ(key(*Structures::ChannelNavigator::GetRecallChannel(nav_)), (Key{5, 1}));
  // A negative number rules the fallback out, and the recall channel is returned although it is
  // the tuned one.
  nav_->FallbackChannel.Minor = -2;
  EXPECT_EQ(key(*Structures::ChannelNavigator::GetRecallChannel(nav_)), (Key{2, 3}));
}

TEST_F(Navigator, ChannelUpOnAnExternalInputSwitchesBackToTvAndRetunesWithoutAStep) {
  g_mw.source[0] = 2;  // an external input in the main window, the dual window off
  // The second window must not show TV either, or ChannelUp would step there instead of switching
  // the main window back.
  g_mw.source[1] = 1;
  store_->SetValue(kit_string_c("LastSource"), kit_string_c("TV"));
  EXPECT_EQ(Structures::ChannelNavigator::ChannelUp(nav_), 1);
  EXPECT_EQ(g_mw.source[0], 0);
  EXPECT_EQ(current(), (Key{2, 1}));
  EXPECT_EQ(guidatatest::calls("TMW_SetChannel"), 1) << "the current channel again";
  EXPECT_EQ(guidatatest::calls("TMW_GetNextChannel"), 0);
  // The marker stored above is replaced by the number of the source that was left.
  EXPECT_EQ(setting("LastSource"), u"2");
  // SwitchToTV retunes without recording a tuned channel, so the initial pair remains.
  EXPECT_EQ(key(nav_->TunedChannel), (Key{-2, -2}));
}

TEST_F(Navigator, NoWindowShowingTvWithTheDualWindowOnPostsNoTvWindow) {
  g_mw.source[0] = 1;
  g_mw.source[1] = 2;
  // The dual window makes the difference: with it off, both calls would switch the main window to
  // TV instead of reporting 131.
  g_mw.dual = 1;
  EXPECT_EQ(Structures::ChannelNavigator::TuneChannel(nav_, 5, 1), 0);
  EXPECT_EQ(Structures::ChannelNavigator::ChannelUp(nav_), 0);
  EXPECT_EQ(g_statuses, (std::vector<uint32_t>{131, 131}));
  EXPECT_EQ(guidatatest::calls("TMW_SetChannel"), 0);
}

TEST_F(Navigator, TvInThePipWindowIsWhereTheStepTunes) {
  g_mw.source[0] = 1;
  g_mw.source[1] = 0;
  g_mw.dual = 1;
  // The second window has a current channel of its own, 2.3. The step must go from there to 5.1
  // and leave the main window on 2.1.
  g_mw.current[1][0] = 2;
  g_mw.current[1][1] = 3;
  EXPECT_EQ(Structures::ChannelNavigator::ChannelUp(nav_), 1);
  EXPECT_EQ(current(1), (Key{5, 1}));
  EXPECT_EQ(current(0), (Key{2, 1}));
}

TEST_F(Navigator, RecallWithoutTvInAnyWindowOnlySwitchesTheMainWindowToTv) {
  g_mw.source[0] = 2;
  g_mw.source[1] = 1;
  // A mode of 2 counts as on like any value above 0, and recall must switch it off before it
  // brings TV back.
  g_mw.dual = 2;
  EXPECT_EQ(Structures::ChannelNavigator::Recall(nav_), 1);
  EXPECT_EQ(g_mw.dual, 0u);
  EXPECT_EQ(g_mw.source[0], 0);
  EXPECT_EQ(setting("LastSource"), u"2");
  // Recall ends after the switch of source; the recall channel would be tuned only by a further
  // call.
  EXPECT_EQ(guidatatest::calls("TMW_SetChannel"), 0);
}

TEST_F(Navigator, AFavouriteListWithoutTheCurrentChannelShowsItAtItsPlaceOutsideTheList) {
  std::vector<Channel> map = {{2, 1, "A"}, {2, 3, "B"}, {5, 1, "C"}, {7, 1, "D"}};
  // List 1 has the members 2.1 and 5.1. The current 2.3 lies between them and 7.1 after both, so
  // moving the current channel tests both places.
  map[0].lists = {1};
  map[2].lists = {1};
  set_map(map);
  g_mw.current[0][0] = 2;
  g_mw.current[0][1] = 3;
  auto* table = static_cast<Structures::TMW_Channels*>(kit_new(&Structures::TMW_ChannelsClass, nullptr));
  kit_add_root(table);
  struct Row {
    int32_t major, minor;
    uint8_t in_list;
    bool operator==(const Row&) const = default;
  };
  // Reads the table anew at each call, since LoadFavorites refills the same table; rows left from
  // an earlier load would show as extra entries.
  auto rows = [&] {
    std::vector<Row> out;
    for (uint32_t i = 0; i < table->Count; ++i)
      out.push_back({table->Channels[i]->Major, table->Channels[i]->Minor, table->Channels[i]->InList});
    return out;
  };
  EXPECT_EQ(Structures::ChannelNavigator::LoadFavorites(nav_, table, 1), 1);
  EXPECT_EQ(rows(), (std::vector<Row>{{2, 1, 1}, {2, 3, 0}, {5, 1, 1}}));

  // The current channel after every member closes the list; a member current channel is itself.
  g_mw.current[0][0] = 7;
  g_mw.current[0][1] = 1;
  Structures::ChannelNavigator::LoadFavorites(nav_, table, 1);
  EXPECT_EQ(rows(), (std::vector<Row>{{2, 1, 1}, {5, 1, 1}, {7, 1, 0}}));
  // Only the major changes, as the minor is already 1: the current channel is now the member 5.1,
  // which must appear once and marked as in the list.
  g_mw.current[0][0] = 5;
  Structures::ChannelNavigator::LoadFavorites(nav_, table, 1);
  EXPECT_EQ(rows(), (std::vector<Row>{{2, 1, 1}, {5, 1, 1}}));

  // An empty list shows the current channel alone.
  Structures::ChannelNavigator::LoadFavorites(nav_, table, 3);
  // The same channel 5.1 is now outside the requested list, so its InList is 0 while it still
  // counts as active.
  EXPECT_EQ(rows(), (std::vector<Row>{{5, 1, 0}}));
  EXPECT_EQ(table->Channels[0]->Active, 1);

  // The TV source comes back into the main window first.
  g_mw.source[0] = 2;
  Structures::ChannelNavigator::LoadFavorites(nav_, table, 1);
  EXPECT_EQ(g_mw.source[0], 0);
}

TEST_F(Navigator, ParseNumberReadsDecimalDigitsUpToTheFirstOther) {
  struct Case {
    const char* text;
    int32_t value;
  };
  // Covers the absent text, the empty one, the sign with and without digits, and a stop at a
  // letter both after digits ("12a3" gives 12) and before them ("x9" gives 0).
  for (const Case& c :
       {Case{nullptr, 0}, Case{"", 0}, Case{"42", 42}, Case{"-7", -7}, Case{"12a3", 12}, Case{"x9", 0}, Case{"-", 0}}) {
    SCOPED_TRACE(c.text ? c.text : "(none)");
    EXPECT_EQ(Structures::ChannelNavigator::ParseNumber(c.text ? kit_string_c(c.text) : nullptr), c.value);
  }
}

TEST_F(Navigator, WithoutASettingsStoreNothingIsStoredAndTheKeysReadAsZero) {
  // Clearing Store is enough here: the search then goes to the owner's root, which is a plain
  // Core::Root without settings.
  nav_->Store = nullptr;
  EXPECT_EQ(Structures::ChannelNavigator::ChannelUp(nav_), 1);
  // The recall channel is still kept in memory when it can't be stored.
  EXPECT_EQ(key(nav_->RecallChannel), (Key{2, 1}));
  // A single -2 sends GetRecallChannel to the settings for both numbers, so the minor of 1 is lost
  // too and the answer is 0.0.
  nav_->RecallChannel.Major = -2;
  EXPECT_EQ(key(*Structures::ChannelNavigator::GetRecallChannel(nav_)), (Key{0, 0}));
}

}  // namespace

namespace {

// The main screen hangs in the application root: the navigator keeps the
// recall channel in the root's settings store.
TEST_F(Navigator, InTheApplicationRootTheNavigatorUsesTheRootsSettingsStore) {
  // The settings table is the process's one: the fixture's store goes first.
  kit_remove_root(nav_);
  kit_remove_root(store_);
  kit_collect();
  guiapptest::g_nvm.bytes = "[SetupStep]=<9>\n";  // a finished setup: the root starts normal viewing
  auto* app = kit_new(&MainApp::RootClass, nullptr);
  ASSERT_NE(app, nullptr);
  ASSERT_EQ(kit_add_root(app), 0);
  auto* screen = static_cast<Core::Group*>(kit_new(&Core::GroupClass, app));
  auto* n = static_cast<ChannelNavigator*>(kit_new(&Structures::ChannelNavigatorClass, screen));
  ASSERT_EQ(kit_add_root(n), 0);
  // Store is left unset on purpose: the navigator has to find the settings by climbing from the
  // screen to the application root.
  n->Owner = screen;
  ASSERT_EQ(Structures::ChannelNavigator::TuneChannel(n, 5, 1), 1);
  PersistentData::PersistentData* store = static_cast<MainApp::Root*>(app)->settings;
  ASSERT_NE(store, nullptr);
  // The tune to 5.1 left 2.1, and that is the pair the root's store must hold.
  EXPECT_EQ(str(PersistentData::PersistentData::GetValue(store, kit_string_c("RecallMajor"))), u"2");
  EXPECT_EQ(str(PersistentData::PersistentData::GetValue(store, kit_string_c("RecallMinor"))), u"1");
  EXPECT_NE(guiapptest::g_nvm.bytes.find("[RecallMajor]=<2>\n"), std::string::npos) << "saved";
}

}  // namespace
