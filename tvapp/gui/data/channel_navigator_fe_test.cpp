// The channel table and the navigator on the real middleware after the scan
// of the test stream (channel_scan_fe_testing.h): the GUI's table and
// navigator work through the middleware's API on the channels the scan found
// (dvbinfo's reading of the stream's virtual channel table is the oracle).
#include <string>
#include <vector>

#include "tvapp/gui/data/channel_scan_fe_testing.h"
#include "tvapp/gui/kit/kit_loop.h"

namespace {

using chfe::clear_gui;
using chfe::gui;
using chfe::on_gui_event;
using chfe::shows_everything;
using guidatatest::g_statuses;
using guidatatest::Key;
using guidatatest::scan_event;
using qetest::eventually;

using NavigatorOnTheStream = guidatatest::ScannedStream;
using guidatatest::dvbinfo_channels;

TEST_F(NavigatorOnTheStream, TheScannedMapIsTheStreamsChannelsAndTheNavigatorTunesThrough) {
  scan_and_wake();
  if (HasFatalFailure()) return;

  // The viewer's channel list takes every channel of the map (list 0, the active channels).
  ASSERT_EQ(TMW_AddChannelToList(0, -1, -1), 0);

  // The table of the channel map: 10.1 to 10.4 in order, as dvbinfo lists the stream's table.
  auto* table = static_cast<Structures::TMW_Channels*>(kit_new(&Structures::TMW_ChannelsClass, nullptr));
  ASSERT_EQ(kit_add_root(table), 0);
  Structures::TMW_Channels::LoadFromChannelMap(table);
  std::vector<Key> loaded;
  for (uint32_t i = 0; i < table->Count; ++i) loaded.push_back({table->Channels[i]->Major, table->Channels[i]->Minor});
  const std::vector<Key> oracle = dvbinfo_channels();
  ASSERT_EQ(oracle.size(), 4u) << "dvbinfo's reading of the stream";
  EXPECT_EQ(loaded, oracle);
  EXPECT_EQ(loaded, (std::vector<Key>{{10, 1}, {10, 2}, {10, 3}, {10, 4}}));
  const char16_t* names[] = {u"KULX   ", u"TelXito", u"LightTV", u"Quest  "};
  for (uint32_t i = 0; i < table->Count && i < 4; ++i) {
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(kit_string_chars(table->Channels[i]->Name))), names[i]);
    EXPECT_EQ(table->Channels[i]->Active, 1);
  }

  // Scan loads of channels the map does not hold: in key order, the second 2.3 replacing the first.
  auto* scanned = static_cast<Structures::TMW_Channels*>(kit_new(&Structures::TMW_ChannelsClass, nullptr));
  ASSERT_EQ(kit_add_root(scanned), 0);
  for (Key k : {Key{5, 1}, Key{2, 1}, Key{2, 3}}) Structures::TMW_Channels::LoadFromScanEvent(scanned, scan_event({k}));
  const Structures::ChannelData* first = scanned->Channels[1];
  Structures::TMW_Channels::LoadFromScanEvent(scanned, scan_event({{2, 3}}));
  std::vector<Key> sorted;
  for (uint32_t i = 0; i < scanned->Count; ++i)
    sorted.push_back({scanned->Channels[i]->Major, scanned->Channels[i]->Minor});
  EXPECT_EQ(sorted, (std::vector<Key>{{2, 1}, {2, 3}, {5, 1}}));
  EXPECT_EQ(scanned->Count, 3u);
  EXPECT_NE(scanned->Channels[1], first) << "replaced";
  EXPECT_EQ(scanned->DigitalCount, 3u) << "the counters as they were";
  EXPECT_EQ(scanned->AnalogueCount, 0u);

  // The navigator in the main screen's place, its events through the root.
  auto* root = static_cast<Core::Root*>(kit_new(&Core::RootClass, nullptr));
  ASSERT_EQ(kit_add_root(root), 0);
  guidatatest::add_status_recorder(root);
  auto* nav = static_cast<Structures::ChannelNavigator*>(kit_new(&Structures::ChannelNavigatorClass, root));
  ASSERT_EQ(kit_add_root(nav), 0);
  nav->Owner = root;
  EXPECT_EQ(current(), (Key{10, 1}));

  // To the last channel, then CH+ wraps to the first.
  EXPECT_EQ(Structures::ChannelNavigator::TuneChannel(nav, 10, 4), 1);
  EXPECT_EQ(current(), (Key{10, 4}));
  EXPECT_EQ(Structures::ChannelNavigator::ChannelUp(nav), 1);
  EXPECT_EQ(current(), (Key{10, 1}));
  EXPECT_EQ(nav->TunedChannel.Major, 10);
  EXPECT_EQ(nav->TunedChannel.Minor, 1);
  EXPECT_EQ(nav->RecallChannel.Minor, 4);
  EXPECT_EQ(Structures::ChannelNavigator::ChannelDown(nav), 1);
  EXPECT_EQ(current(), (Key{10, 4}));
  EXPECT_TRUE(g_statuses.empty());

  // A direct tune to a channel the map does not hold: 130, and the picture stays.
  const size_t tunes = steps::count("AVSM_SetChannel");
  EXPECT_EQ(Structures::ChannelNavigator::TuneChannel(nav, 99, 1), 0);
  EXPECT_EQ(g_statuses, (std::vector<uint32_t>{130}));
  EXPECT_EQ(current(), (Key{10, 4}));
  EXPECT_NE(lines().find("TMW_SetChannel to 99.1 returned error code 8, staying on channel 10.4\n"), std::string::npos);
  set_pump_step(20000000);
  EXPECT_EQ(steps::count("AVSM_SetChannel"), tunes) << "the stream manager was given no other channel";
  set_pump_step(2000000);

  // The major's first channel, and a favourite list without the current channel.
  EXPECT_EQ(Structures::ChannelNavigator::TuneChannel(nav, 10, -1), 1);
  EXPECT_EQ(current(), (Key{10, 1}));
  EXPECT_EQ(Structures::ChannelNavigator::TuneChannel(nav, 10, 3), 1);
  ASSERT_EQ(TMW_AddChannelToList(1, 10, 2), 0);
  ASSERT_EQ(TMW_AddChannelToList(1, 10, 4), 0);
  auto* favourites = static_cast<Structures::TMW_Channels*>(kit_new(&Structures::TMW_ChannelsClass, nullptr));
  ASSERT_EQ(kit_add_root(favourites), 0);
  EXPECT_EQ(Structures::ChannelNavigator::LoadFavorites(nav, favourites, 1), 1);
  struct Row {
    int32_t major, minor;
    uint8_t in_list;
    bool operator==(const Row&) const = default;
  };
  std::vector<Row> rows;
  for (uint32_t i = 0; i < favourites->Count; ++i)
    rows.push_back({favourites->Channels[i]->Major, favourites->Channels[i]->Minor, favourites->Channels[i]->InList});
  EXPECT_EQ(rows, (std::vector<Row>{{10, 2, 1}, {10, 3, 0}, {10, 4, 1}}));
  EXPECT_EQ(g_statuses, (std::vector<uint32_t>{130}));
}

}  // namespace
