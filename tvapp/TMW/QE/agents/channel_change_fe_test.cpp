// A channel change end to end on the real stream: the chip model's RF
// environment holds atsc-av-psip.ts (8-VSB) at 57 MHz, the engine runs with
// the real PSIP service, PSIP agent, signal monitors and streaming agent;
// only the tuner's routing to front-end control and the stream manager are
// stand-ins. The antenna scan fills the map from the multiplex, then the set
// wakes and its tune of 10-1 goes through the front end, the tables and the
// stream manager to the GUI's CHANNEL_ACQUIRED. The stream manager's
// stand-in starts the channel's video on the real decoder
// (QE/testing/digital_start_testing.h): the chip model decodes the channel's
// pictures from what the transport path delivers, and its first decoded
// picture is the picture the channel agent waits for.
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/chip/chip.h"
#include "platform/chip/models/rf_model.h"
#include "tvapp/TMW/AVSM/AVSM.h"
#include "tvapp/TMW/AVSM/avsm_steps_testing.h"
#include "tvapp/TMW/DMX/dmx.h"
#include "tvapp/TMW/DMX/dmx_internal.h"
#include "tvapp/TMW/DMX/dmx_testing.h"
#include "tvapp/TMW/QE/agents/agent_psip.h"
#include "tvapp/TMW/QE/agents/agent_standby.h"
#include "tvapp/TMW/QE/testing/channel_agent_fe_testing.h"
#include "tvapp/TMW/QE/testing/digital_start_testing.h"
#include "tvapp/TMW/QE/frame/tmw_event.h"
#include "tvapp/TMW/QE/frame/tmw_time.h"
#include "tvapp/TMW/ace/ace_queue.h"
#include "tvapp/chiplib/transport/tspf/tspf_testing.h"

namespace {

using chfe::clear_gui;
using chfe::gui;
using chfe::GuiEvent;
using chfe::on_gui_event;
using chfe::shows_everything;
using qetest::eventually;

int post_to_engine(uint32_t event, uint32_t app_handle, uint32_t length, const void* payload) {
  return Ace_PostEvent(event, app_handle, 0, length, payload, nullptr, 0);
}

class ChannelChange : public chfe::ChannelAgentFrontEnd {
 protected:
  ChannelChange() { tspf_microcode_ = VYR_TSPF_MICROCODE; }
  void SetUp() override {
    tspftest::set_stamp(tspftest::Stamp::kReal);  // the board's pump alone moves the clock
    chfe::ChannelAgentFrontEnd::SetUp();
    chip::reg_poke(0x7AD4, 1);  // the transport processor's interrupts reach the driver
    dstest::install(context_);
  }
  void TearDown() override {
    tmw_event_Unsubscribe(on_gui_event, nullptr);
    dstest::remove();
    AVSM_HostJoinPreviews();
    AVSM_HostSetPreviewAnswer(nullptr);
    AVSM_HostSetEventPoster(nullptr);
    // The PSIP service's threads get the time to end by themselves.
    set_pump_step(50000);
    if (engine_) psip_agent_terminate();
    // What is left open of the demultiplexer (the stream manager's use).
    dmxtest::close_every_instance();
    chfe::ChannelAgentFrontEnd::TearDown();
  }
};

TEST_F(ChannelChange, TheScannedMapsTenOneIsTunedAcquiredLostAndAcquiredAgain) {
  ASSERT_GE(chip::rf::add_source(chfe::test_stream()), 0);
  clear_gui();
  tmw_event_Subscribe(on_gui_event, nullptr);
  AVSM_HostSetPreviewAnswer(shows_everything);
  AVSM_HostSetEventPoster(post_to_engine);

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

  // The real PSIP service reads the multiplex's tables at channel 2.
  ASSERT_TRUE(eventually([] { return gui(TMW_EVENT_CHANNEL_SCAN_PROGRESS).size() >= 2; }, 120000)) << lines();
  set_pump_step(500000000);
  ASSERT_TRUE(eventually([] { return !gui(TMW_EVENT_CHANNEL_SCAN_COMPLETED).empty(); }, 600000)) << lines();
  set_pump_step(2000000);
  AVSM_HostJoinPreviews();
  const std::vector<GuiEvent> done = gui(TMW_EVENT_CHANNEL_SCAN_COMPLETED);
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0].words, (std::vector<int32_t>{0, 4})) << "10-1 .. 10-4 from the stream's VCT";
  const std::vector<GuiEvent> progress = gui(TMW_EVENT_CHANNEL_SCAN_PROGRESS);
  ASSERT_GE(progress.size(), 2u);
  ASSERT_EQ(progress[1].words.size(), 9u + 8u);
  EXPECT_EQ(std::vector<int32_t>(progress[1].words.begin() + 9, progress[1].words.end()),
            (std::vector<int32_t>{10, 1, 10, 2, 10, 3, 10, 4}));

  // The set wakes with the map's current channel (item 58), 10-1.
  clear_gui();
  steps::clear();
  tmw_api_lock();
  channel_agent_set_current_channel(0, 10, 1);  // as the GUI keeps it, in item 58's record
  CmChannelKey current{-2, -2};
  channel_agent_get_current_channel(0, &current);
  EXPECT_EQ(current.major, 10);
  EXPECT_EQ(current.minor, 1);
  int32_t standby = 0;
  standby_agent_is_standby(&standby);
  ASSERT_EQ(standby, 1) << "the engine starts in standby";
  standby_agent_standby();
  standby_agent_is_standby(&standby);
  EXPECT_EQ(standby, 0);
  const uint32_t id = qe_get_current_transaction_id(0);
  tmw_api_unlock();

  ASSERT_TRUE(eventually([] { return steps::count("AVSM_SetChannel") >= 1; }, 120000)) << lines();
  steps::Entry set{};
  ASSERT_TRUE(steps::last("AVSM_SetChannel", &set));
  ASSERT_GE(set.count, 9u);
  EXPECT_EQ(set.words[1], id);
  EXPECT_EQ(set.words[2], 10u);
  EXPECT_EQ(set.words[3], 1u);
  EXPECT_EQ(set.words[4], 1u) << "with the PIDs";
  EXPECT_EQ(std::vector<uint32_t>(set.words + 5, set.words + 8), (std::vector<uint32_t>{0x34, 0x31, 0x31}));
  EXPECT_TRUE(gui(TMW_EVENT_CHANNEL_ACQUIRED).empty()) << "not before the picture";

  // The first picture the decoder model decoded posts the stream manager's
  // picture; the channel is acquired after it.
  ASSERT_TRUE(eventually([] { return !gui(TMW_EVENT_CHANNEL_ACQUIRED).empty(); }, 120000)) << lines();
  const std::vector<dstest::Post> posted = dstest::posts();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].transaction, id);
  EXPECT_EQ(posted[0].result, 0);
  EXPECT_GE(posted[0].pictures_decoded, 1u) << "posted once the model had decoded a picture";
  EXPECT_EQ((word() & 0x10001u), 0x10001u) << "the path knew its signal locked";
  set_pump_step(200000000);  // a while longer: no second report
  const std::vector<GuiEvent> acquired = gui(TMW_EVENT_CHANNEL_ACQUIRED);
  set_pump_step(2000000);
  ASSERT_EQ(acquired.size(), 1u);
  ASSERT_GE(acquired[0].words.size(), 3u);
  EXPECT_EQ(std::vector<int32_t>(acquired[0].words.begin(), acquired[0].words.begin() + 3),
            (std::vector<int32_t>{0, 10, 1}));
  // The multiplex's system time table reached the clock through the PSIP agent.
  TMW_SYSTEM_TIME now{};
  tmw_get_gps_time(&now);
  EXPECT_GE(now.gpsSeconds, 1236854919u);
  EXPECT_LE(now.gpsSeconds, 1236854919u + 600u) << "the stream's seconds since, at most";
  EXPECT_EQ(now.gpsUtcOffset, 18u);

  // The source leaves the RF environment: the monitor sees the lock go.
  const size_t set_calls = steps::count("AVSM_SetChannel");
  clear_gui();
  chip::rf::clear_sources();
  ASSERT_TRUE(eventually([] { return !gui(TMW_EVENT_CHANNEL_NOT_ACQUIRED).empty(); }, 120000)) << lines();
  const std::vector<GuiEvent> lost = gui(TMW_EVENT_CHANNEL_NOT_ACQUIRED);
  ASSERT_EQ(lost.size(), 1u);
  EXPECT_EQ(lost[0].words, (std::vector<int32_t>{0, 10, 1, 1})) << "reason 1: no signal";
  EXPECT_TRUE(eventually([this] { return lines().find("signalMonitor: UNLOCKED") != std::string::npos; }, 120000));

  // Back again: the monitor sees the lock return and the channel is acquired again.
  ASSERT_GE(chip::rf::add_source(chfe::test_stream()), 0);
  ASSERT_TRUE(eventually([this] { return lines().find("signalMonitor: LOCKED") != std::string::npos; }, 120000))
      << lines();
  ASSERT_TRUE(eventually([&] { return steps::count("AVSM_SetChannel") > set_calls; }, 120000)) << lines();
  ASSERT_TRUE(steps::last("AVSM_SetChannel", &set));
  EXPECT_EQ(std::vector<uint32_t>(set.words + 5, set.words + 8), (std::vector<uint32_t>{0x34, 0x31, 0x31}));
  ASSERT_TRUE(eventually([] { return !gui(TMW_EVENT_CHANNEL_ACQUIRED).empty(); }, 120000)) << lines();
  // The re-tune may set the channel more than once (while the signal is
  // away and when it is back, the last two of one transaction): a call's
  // first picture is posted once, and the last call's comes once the
  // decoder has a picture after it (a later call may still be waiting for
  // its picture when the channel is acquired).
  ASSERT_TRUE(steps::last("AVSM_SetChannel", &set));
  const uint32_t last_transaction = set.words[1];
  ASSERT_TRUE(eventually(
      [&] { return !dstest::posts().empty() && dstest::posts().back().transaction == last_transaction; }, 120000));
  const std::vector<dstest::Post> again = dstest::posts();
  EXPECT_LE(again.size(), steps::count("AVSM_SetChannel")) << "at most one post a call";
  ASSERT_GE(again.size(), 2u);
  EXPECT_EQ(again.back().result, 0);
  EXPECT_GT(again.back().pictures_decoded, again[0].pictures_decoded) << "a picture decoded after the re-tune";
  const std::vector<GuiEvent> back = gui(TMW_EVENT_CHANNEL_ACQUIRED);
  ASSERT_EQ(back.size(), 1u);
  ASSERT_GE(back[0].words.size(), 3u);
  EXPECT_EQ(std::vector<int32_t>(back[0].words.begin(), back[0].words.begin() + 3), (std::vector<int32_t>{0, 10, 1}));
}

}  // namespace
