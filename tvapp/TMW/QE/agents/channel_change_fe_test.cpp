// A channel change end to end on the real stream: the chip model's RF
// environment holds atsc-av-psip.ts (8-VSB) at 57 MHz, the engine runs with
// the real PSIP service, PSIP agent, signal monitors, streaming agent and
// stream manager; only the tuner's routing to front-end control and board
// control's sources are stand-ins. The antenna scan fills the map from the
// multiplex (its preview of 10-1 plays on the stream manager), then the set
// wakes and its tune of 10-1 goes through the front end, the tables and the
// stream manager to the GUI's CHANNEL_ACQUIRED: the stream manager's
// digital start runs the channel's PIDs in the transport processor's
// filters, the chip model decodes the channel's pictures from what the
// transport path delivers, and the stream manager's monitor reports the
// picture (engine event 6) once the decoder has shown three of them.
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/chip/chip.h"
#include "platform/chip/models/video/mpeg_model.h"
#include "platform/chip/models/frontend/rf_model.h"
#include "platform/chip/models/transport/tsp_packet_model.h"
#include "platform/testing/standin.h"
#include "tvapp/TMW/AVSM/AVSM.h"
#include "tvapp/TMW/AVSM/avsm_context.h"
#include "tvapp/TMW/AVSM/avsm_lifetime_testing.h"
#include "tvapp/TMW/AVSM/picture_path_testing.h"
#include "tvapp/TMW/AVSM/preview_watch_testing.h"
#include "tvapp/TMW/DMX/dmx.h"
#include "tvapp/TMW/DMX/dmx_internal.h"
#include "tvapp/TMW/DMX/dmx_testing.h"
#include "tvapp/TMW/QE/agents/agent_psip.h"
#include "tvapp/TMW/QE/agents/agent_standby.h"
#include "tvapp/TMW/QE/testing/board_sources_testing.h"
#include "tvapp/TMW/QE/testing/channel_agent_fe_testing.h"
#include "tvapp/TMW/QE/frame/tmw_event.h"
#include "tvapp/TMW/QE/frame/tmw_time.h"
#include "tvapp/TMW/ace/ace_queue.h"
#include "tvapp/chiplib/transport/tspf/tspf_testing.h"

namespace {

// The stream manager's reports to the engine as it posts them (events 6 and
// 7), with the pictures the decoder model had stored by then.
struct Report {
  uint32_t event;
  std::vector<uint32_t> words;
  uint32_t pictures_stored;
};
std::mutex g_reports_lock;
std::vector<Report> g_reports;
std::vector<Report> reports() {
  std::lock_guard<std::mutex> g(g_reports_lock);
  return g_reports;
}
std::vector<Report> reports(uint32_t event) {
  std::vector<Report> out;
  for (const Report& r : reports()) {
    if (r.event == event) out.push_back(r);
  }
  return out;
}

}  // namespace

VYR_STANDIN(int, Ace_PostEvent,
            (uint32_t event, uint32_t handle, uint32_t unused, uint32_t length, const void* payload,
             ACE_EVENT_COPY_FUNC copy, uint32_t sleep)) {
  if ((event == AVSM_EVENT_PICTURE_READY || event == AVSM_EVENT_NO_PICTURE) && payload && length == 32) {
    const auto* w = static_cast<const uint32_t*>(payload);
    std::lock_guard<std::mutex> g(g_reports_lock);
    g_reports.push_back({event, std::vector<uint32_t>(w, w + 8), chip::mpeg::stats(0).stored});
  }
  return VYR_REAL(Ace_PostEvent)(event, handle, unused, length, payload, copy, sleep);
}

namespace {

using chfe::clear_gui;
using chfe::gui;
using chfe::GuiEvent;
using chfe::on_gui_event;
using qetest::eventually;

// The scan reads the multiplex's tables for about two of the file's three
// seconds before its preview: the stream plays on for four copies.
constexpr int kCopies = 4;

// The PIDs the transport processor's PID filters run.
std::multiset<uint32_t> running_pids() {
  std::multiset<uint32_t> pids;
  for (uint32_t slot = 0; slot < 64; ++slot) {
    const uint32_t r = chip::reg_peek(chip::tsp_packet::kPidRegisters + 4 * slot);
    if (r & 0x80000000u) pids.insert(r & 0xFFFFu);
  }
  return pids;
}

class ChannelChange : public chfe::ChannelAgentFrontEnd {
 protected:
  ChannelChange() { tspf_microcode_ = VYR_TSPF_MICROCODE; }
  void SetUp() override {
    tspftest::set_stamp(tspftest::Stamp::kReal);  // the board's pump alone moves the clock
    chfe::ChannelAgentFrontEnd::SetUp();
    chip::reg_poke(0x7AD4, 1);  // the transport processor's interrupts reach the driver
    // Board path 0 shows the main window and plays the speakers, as board
    // control routes the tuner's path.
    qe_board_track_destinations(true);
    BCM_SetDestination(0, BCM_DEST_MAIN_VIDEO | BCM_DEST_AUDIO_I2S_0);
    std::lock_guard<std::mutex> g(g_reports_lock);
    g_reports.clear();
  }
  void TearDown() override {
    tmw_event_Unsubscribe(on_gui_event, nullptr);
    avsmlife::end_before_power_off();
    picturetest::stop_vblanks();
    // The PSIP service's threads get the time to end by themselves.
    set_pump_step(50000);
    if (engine_) psip_agent_terminate();
    // What is left open of the demultiplexer (the stream manager's use).
    dmxtest::close_every_instance();
    qe_board_track_destinations(false);
    chfe::ChannelAgentFrontEnd::TearDown();
  }
};

TEST_F(ChannelChange, TheScannedMapsTenOneIsTunedAcquiredLostAndAcquiredAgain) {
  ASSERT_GE(chip::rf::add_source(chfe::test_stream(kCopies)), 0);
  clear_gui();
  tmw_event_Subscribe(on_gui_event, nullptr);
  previewtest::clear();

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

  // The real PSIP service reads the multiplex's tables at channel 2; the
  // stream manager previews 10-1 and finds its sound.
  ASSERT_TRUE(eventually([] { return gui(TMW_EVENT_CHANNEL_SCAN_PROGRESS).size() >= 2; })) << lines();
  set_pump_step(500000000);
  ASSERT_TRUE(eventually([] { return !gui(TMW_EVENT_CHANNEL_SCAN_COMPLETED).empty(); }, 600000)) << lines();
  set_pump_step(2000000);
  const std::vector<GuiEvent> done = gui(TMW_EVENT_CHANNEL_SCAN_COMPLETED);
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0].words, (std::vector<int32_t>{0, 4})) << "10-1 .. 10-4 from the stream's VCT";
  const std::vector<GuiEvent> progress = gui(TMW_EVENT_CHANNEL_SCAN_PROGRESS);
  ASSERT_GE(progress.size(), 2u);
  ASSERT_EQ(progress[1].words.size(), 9u + 8u);
  EXPECT_EQ(std::vector<int32_t>(progress[1].words.begin() + 9, progress[1].words.end()),
            (std::vector<int32_t>{10, 1, 10, 2, 10, 3, 10, 4}));
  ASSERT_EQ(previewtest::plays().size(), 1u);
  ASSERT_FALSE(previewtest::answers().empty());
  EXPECT_EQ(previewtest::answers()[0].audio, 1u);
  EXPECT_TRUE(reports().empty()) << "a preview reports to the scan only";

  // The set wakes with the map's current channel (item 58), 10-1. The
  // kernel's overlay engine shows decoder 0 on display 0 from now on.
  ASSERT_EQ(picturetest::show_decoder(0), 0u);
  clear_gui();
  tmw_api_lock();
  channel_agent_set_current_channel(0, 10, 1);  // as the GUI keeps it, in item 58's record
  CmChannelKey current{-2, -2};
  channel_agent_get_current_channel(0, &current);
  EXPECT_EQ(current.major, 10);
  EXPECT_EQ(current.minor, 1);
  int32_t standby = 0;
  standby_agent_is_standby(&standby);
  ASSERT_EQ(standby, 1) << "the engine starts in standby";
  const uint32_t stored_at_wake = chip::mpeg::stats(0).stored;
  standby_agent_standby();
  standby_agent_is_standby(&standby);
  EXPECT_EQ(standby, 0);
  const uint32_t id = qe_get_current_transaction_id(0);
  tmw_api_unlock();

  // AVSM_SetChannel of the wake's transaction: 10-1's PIDs run in the
  // transport processor's filters.
  ASSERT_NE(gpAVSM, nullptr);
  const AVSM_INSTANCE_CONTEXT& ctx = gpAVSM->instanceContext[0];
  ASSERT_TRUE(eventually([&] {
    const std::multiset<uint32_t> pids = running_pids();
    return ctx.transactionId == id && ctx.channelMajor == 10 && ctx.channelMinor == 1 && pids.count(0x31) >= 1 &&
           pids.count(0x34) >= 1;
  })) << "transaction "
      << ctx.transactionId << " of " << id << ", channel " << ctx.channelMajor << "-" << ctx.channelMinor;
  EXPECT_EQ(std::vector<uint32_t>({ctx.audioPid, ctx.videoPid, ctx.pcrPid}), (std::vector<uint32_t>{0x34, 0x31, 0x31}));

  // The decoder model's own pictures of PID 0x31 make the monitor report
  // the picture (event 6); the channel is acquired after it, once.
  ASSERT_TRUE(eventually([] { return !gui(TMW_EVENT_CHANNEL_ACQUIRED).empty(); })) << lines();
  std::vector<Report> ready = reports(AVSM_EVENT_PICTURE_READY);
  ASSERT_FALSE(ready.empty());
  EXPECT_EQ(ready.back().words[0], id);
  EXPECT_EQ(ready.back().words[1], gpAVSM->pathState[0].startCounter);
  EXPECT_EQ(std::vector<uint32_t>(ready.back().words.begin() + 2, ready.back().words.end()),
            (std::vector<uint32_t>{10, 1, 0x34, 0x31, 0x31, 0}));
  EXPECT_GE(ready.back().pictures_stored - stored_at_wake, 3u) << "reported once the model had shown three pictures";
  EXPECT_EQ((word() & 0x10001u), 0x10001u) << "the path knew its signal locked";
  set_pump_step(200000000);  // a while longer: no second report
  const std::vector<GuiEvent> acquired = gui(TMW_EVENT_CHANNEL_ACQUIRED);
  set_pump_step(2000000);
  ASSERT_EQ(acquired.size(), 1u);
  ASSERT_GE(acquired[0].words.size(), 3u);
  EXPECT_EQ(std::vector<int32_t>(acquired[0].words.begin(), acquired[0].words.begin() + 3),
            (std::vector<int32_t>{0, 10, 1}));
  EXPECT_EQ(reports(AVSM_EVENT_PICTURE_READY).size(), ready.size()) << "one report a start";
  // The multiplex's system time table reached the clock through the PSIP agent.
  TMW_SYSTEM_TIME now{};
  tmw_get_gps_time(&now);
  EXPECT_GE(now.gpsSeconds, 1236854919u);
  EXPECT_LE(now.gpsSeconds, 1236854919u + 600u) << "the stream's seconds since, at most";
  EXPECT_EQ(now.gpsUtcOffset, 18u);

  // The source leaves the RF environment: the monitor sees the lock go.
  // The decoder's errors may reach the stream manager first: its quiet
  // period (500 ms) is shorter than the monitor's poll of a locked signal
  // (2 s), so "no picture" (reason 3) may come before "no signal" (1).
  clear_gui();
  chip::rf::clear_sources();
  const auto no_signal = [] {
    const std::vector<GuiEvent> lost = gui(TMW_EVENT_CHANNEL_NOT_ACQUIRED);
    return !lost.empty() && lost.back().words.size() == 4u && lost.back().words[3] == 1;
  };
  ASSERT_TRUE(eventually(no_signal)) << lines();
  const std::vector<GuiEvent> lost = gui(TMW_EVENT_CHANNEL_NOT_ACQUIRED);
  ASSERT_LE(lost.size(), 2u);
  if (lost.size() == 2u) {
    EXPECT_EQ(lost[0].words, (std::vector<int32_t>{0, 10, 1, 3})) << "reason 3: no picture";
  }
  EXPECT_EQ(lost.back().words, (std::vector<int32_t>{0, 10, 1, 1})) << "reason 1: no signal";
  EXPECT_TRUE(eventually([this] { return lines().find("signalMonitor: UNLOCKED") != std::string::npos; }));

  // Back again: the monitor sees the lock return and the channel is acquired
  // again, once, after a picture of the stream played again.
  const size_t ready_before = reports(AVSM_EVENT_PICTURE_READY).size();
  const uint32_t stored_before = chip::mpeg::stats(0).stored;
  ASSERT_GE(chip::rf::add_source(chfe::test_stream(kCopies)), 0);
  ASSERT_TRUE(eventually([this] { return lines().find("signalMonitor: LOCKED") != std::string::npos; })) << lines();
  ASSERT_TRUE(eventually([] { return !gui(TMW_EVENT_CHANNEL_ACQUIRED).empty(); })) << lines();
  ready = reports(AVSM_EVENT_PICTURE_READY);
  ASSERT_GT(ready.size(), ready_before);
  const uint32_t last_transaction = qe_get_current_transaction_id(0);
  EXPECT_EQ(ready.back().words[0], last_transaction);
  EXPECT_EQ(ready.back().words[1], gpAVSM->pathState[0].startCounter);
  EXPECT_GE(ready.back().pictures_stored - stored_before, 3u) << "pictures decoded after the re-tune";
  EXPECT_EQ(std::vector<uint32_t>({ctx.audioPid, ctx.videoPid, ctx.pcrPid}), (std::vector<uint32_t>{0x34, 0x31, 0x31}));
  set_pump_step(200000000);  // a while longer: no second acquisition
  const std::vector<GuiEvent> back = gui(TMW_EVENT_CHANNEL_ACQUIRED);
  set_pump_step(2000000);
  ASSERT_EQ(back.size(), 1u);
  ASSERT_GE(back[0].words.size(), 3u);
  EXPECT_EQ(std::vector<int32_t>(back[0].words.begin(), back[0].words.begin() + 3), (std::vector<int32_t>{0, 10, 1}));
}

}  // namespace
