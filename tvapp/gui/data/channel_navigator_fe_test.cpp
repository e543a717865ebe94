// The channel table and the navigator on the real middleware: the chip
// model's RF environment holds atsc-av-psip.ts (8-VSB) at 57 MHz, the
// engine with its channel map, PSIP service and agents scans the antenna
// band and wakes, and the GUI's table and navigator work through the
// middleware's API on the channels the scan found (dvbinfo's reading of the
// stream's virtual channel table is the oracle). Only the tuner's routing
// to front-end control and the stream manager are stand-ins.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/chip/chip.h"
#include "platform/chip/models/rf_model.h"
#include "tvapp/TMW/AVSM/avsm_steps_testing.h"
#include "tvapp/TMW/DMX/dmx_testing.h"
#include "tvapp/TMW/QE/agents/agent_psip.h"
#include "tvapp/TMW/QE/agents/agent_standby.h"
#include "tvapp/TMW/QE/api/tmw_api_tuning.h"
#include "tvapp/TMW/QE/frame/tmw_event.h"
#include "tvapp/TMW/QE/testing/channel_agent_fe_testing.h"
#include "tvapp/chiplib/transport/tspf/tspf_testing.h"
#include "tvapp/gui/data/channel_events_testing.h"
#include "tvapp/gui/data/channel_navigator.h"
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

// The virtual channels of the stream's virtual channel table as dvbinfo reads them.
std::vector<Key> dvbinfo_channels() {
  const std::string cmd =
      std::string("dvbinfo -f ") + VYR_DATA_DIR + "/ts/atsc-av-psip.ts -s table 2>/dev/null | grep -a 'number:'";
  std::vector<Key> out;
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return out;
  char line[256];
  int32_t major = -1;
  while (std::fgets(line, sizeof line, p)) {
    int32_t n = 0;
    if (std::sscanf(line, " | Major number: %d", &n) == 1) major = n;
    if (std::sscanf(line, " | Minor number: %d", &n) == 1) out.push_back({major, n});
  }
  ::pclose(p);
  return out;
}

class NavigatorOnTheStream : public chfe::ChannelAgentFrontEnd {
 protected:
  NavigatorOnTheStream() { tspf_microcode_ = VYR_TSPF_MICROCODE; }
  void SetUp() override {
    tspftest::set_stamp(tspftest::Stamp::kReal);  // the board's pump alone moves the clock
    chfe::ChannelAgentFrontEnd::SetUp();
    if (HasFatalFailure()) return;
    chip::reg_poke(0x7AD4, 1);  // the transport processor's interrupts reach the driver
    g_statuses.clear();
  }
  void TearDown() override {
    kit_shutdown();
    tmw_event_Unsubscribe(on_gui_event, nullptr);
    AVSM_HostJoinPreviews();
    AVSM_HostSetPreviewAnswer(nullptr);
    set_pump_step(50000);  // the PSIP service's threads get the time to end by themselves
    if (engine_) psip_agent_terminate();
    dmxtest::close_every_instance();
    chfe::ChannelAgentFrontEnd::TearDown();
  }

  // The antenna scan of the whole band, then the set's wake-up (it tunes 10-1).
  void scan_and_wake() {
    ASSERT_GE(chip::rf::add_source(chfe::test_stream()), 0);
    clear_gui();
    tmw_event_Subscribe(on_gui_event, nullptr);
    AVSM_HostSetPreviewAnswer(shows_everything);
    tmw_api_lock();
    const InputConfig tuner = qetest::tuner_input();
    source_agent_store_input(0, 0, &tuner);
    source_agent_set_input_path(0, 1);
    ASSERT_EQ(channel_agent_standby(0), 0);
    const int32_t no_card = 0;
    nvs_agent_set_item(0x000E, 21, &no_card);
    set_pump_step(1000000);                                  // the multiplex's tables arrive while the stream plays
    ASSERT_EQ(channel_agent_medium_scan(0, 0, 1, 1, 1), 0);  // antenna, the half cleared, every kind
    tmw_api_unlock();
    ASSERT_TRUE(eventually([] { return gui(TMW_EVENT_CHANNEL_SCAN_PROGRESS).size() >= 2; }, 120000)) << lines();
    set_pump_step(500000000);
    ASSERT_TRUE(eventually([] { return !gui(TMW_EVENT_CHANNEL_SCAN_COMPLETED).empty(); }, 600000)) << lines();
    set_pump_step(2000000);
    AVSM_HostJoinPreviews();

    tmw_api_lock();
    channel_agent_set_current_channel(0, 10, 1);
    standby_agent_standby();
    int32_t standby = 1;
    standby_agent_is_standby(&standby);
    tmw_set_initialized();  // the end of the middleware's start, as TMW_Init marks it
    tmw_api_unlock();
    ASSERT_EQ(standby, 0);
  }
  Key current() {
    CmChannelKey c{-2, -2};
    EXPECT_EQ(TMW_GetCurrentChannel(0, &c), 0);
    return {c.major, c.minor};
  }
};

TEST_F(NavigatorOnTheStream, TheScannedMapIsTheStreamsChannelsAndTheNavigatorTunesThrough) {
  scan_and_wake();
  if (HasFatalFailure()) return;

  // The viewer's channel list takes every channel of the map (list 0, the active channels).
  ASSERT_EQ(TMW_AddChannelToList(0, -1, -1), 0);

  // The table of the channel map: 10.1 to 10.4 in order, as dvbinfo lists the stream's table.
  auto* table = static_cast<Structures::TMW_Channels*>(kit_new(&Structures::TMW_ChannelsClass, nullptr));
  ASSERT_EQ(kit_add_root(table), 0);
  TMW_Channels_LoadFromChannelMap(table);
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
  for (Key k : {Key{5, 1}, Key{2, 1}, Key{2, 3}}) TMW_Channels_LoadFromScanEvent(scanned, scan_event({k}));
  const Structures::ChannelData* first = scanned->Channels[1];
  TMW_Channels_LoadFromScanEvent(scanned, scan_event({{2, 3}}));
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
  EXPECT_EQ(ChannelNavigator_TuneChannel(nav, 10, 4), 1);
  EXPECT_EQ(current(), (Key{10, 4}));
  EXPECT_EQ(ChannelNavigator_ChannelUp(nav), 1);
  EXPECT_EQ(current(), (Key{10, 1}));
  EXPECT_EQ(nav->TunedChannel.Major, 10);
  EXPECT_EQ(nav->TunedChannel.Minor, 1);
  EXPECT_EQ(nav->RecallChannel.Minor, 4);
  EXPECT_EQ(ChannelNavigator_ChannelDown(nav), 1);
  EXPECT_EQ(current(), (Key{10, 4}));
  EXPECT_TRUE(g_statuses.empty());

  // A direct tune to a channel the map does not hold: 130, and the picture stays.
  const size_t tunes = steps::count("AVSM_SetChannel");
  EXPECT_EQ(ChannelNavigator_TuneChannel(nav, 99, 1), 0);
  EXPECT_EQ(g_statuses, (std::vector<uint32_t>{130}));
  EXPECT_EQ(current(), (Key{10, 4}));
  EXPECT_NE(lines().find("TMW_SetChannel to 99.1 returned error code 8, staying on channel 10.4\n"), std::string::npos);
  set_pump_step(20000000);
  EXPECT_EQ(steps::count("AVSM_SetChannel"), tunes) << "the stream manager was given no other channel";
  set_pump_step(2000000);

  // The major's first channel, and a favourite list without the current channel.
  EXPECT_EQ(ChannelNavigator_TuneChannel(nav, 10, -1), 1);
  EXPECT_EQ(current(), (Key{10, 1}));
  EXPECT_EQ(ChannelNavigator_TuneChannel(nav, 10, 3), 1);
  ASSERT_EQ(TMW_AddChannelToList(1, 10, 2), 0);
  ASSERT_EQ(TMW_AddChannelToList(1, 10, 4), 0);
  auto* favourites = static_cast<Structures::TMW_Channels*>(kit_new(&Structures::TMW_ChannelsClass, nullptr));
  ASSERT_EQ(kit_add_root(favourites), 0);
  EXPECT_EQ(ChannelNavigator_LoadFavorites(nav, favourites, 1), 1);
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
