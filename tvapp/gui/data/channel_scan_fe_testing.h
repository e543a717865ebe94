// The GUI on the real middleware after an antenna scan of the test stream:
// the chip model's RF environment holds atsc-av-psip.ts (8-VSB) at 57 MHz,
// the engine with its channel map, PSIP service and agents scans the band and
// wakes on 10.1 (`scan_and_wake`); only the tuner's routing to front-end
// control and the stream manager are stand-ins. `dvbinfo_channels` is the
// oracle: the stream's virtual channels as dvbinfo reads them. A binary
// using it defines VYR_DATA_DIR and VYR_TSPF_MICROCODE and links the
// fixture's libraries (guidata_channel_fe_tests in this folder's CMakeLists.txt).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "platform/chip/chip.h"
#include "platform/chip/models/frontend/rf_model.h"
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
#include "tvapp/gui/data/channel_table.h"
#include "tvapp/gui/kit/kit_loop.h"

namespace guidatatest {

using chfe::clear_gui;
using chfe::gui;
using chfe::on_gui_event;
using chfe::shows_everything;
using qetest::eventually;

// The virtual channels of the stream's virtual channel table as dvbinfo reads them.
inline std::vector<Key> dvbinfo_channels() {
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

class ScannedStream : public chfe::ChannelAgentFrontEnd {
 protected:
  ScannedStream() { tspf_microcode_ = VYR_TSPF_MICROCODE; }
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
    // The signal monitors end first: a check they are in asks the PSIP
    // service for the programme's PIDs and waits until it answers.
    for (int32_t path = 0; path < APP_PATHS; ++path) channel_agent_monitor_end(path);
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
    ASSERT_TRUE(eventually([] { return gui(TMW_EVENT_CHANNEL_SCAN_PROGRESS).size() >= 2; })) << lines();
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

}  // namespace guidatatest
