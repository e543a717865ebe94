// A channel scan from the channel agent through the engine and the real
// front end and back to the GUI: the chip model's RF environment holds
// atsc-av-psip.ts (8-VSB) at 57 MHz, the channel map's thread scans the
// antenna band, the engine's workers hand its events to the agent, and the
// real PSIP service reads the multiplex's tables off the demultiplexer and
// the real stream manager previews the channel it found on the decoder
// models (the other agents are recorded steps).
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "platform/chip/chip.h"
#include "platform/chip/models/frontend/rf_model.h"
#include "tvapp/TMW/AVSM/AVSM.h"
#include "tvapp/TMW/AVSM/avsm_context.h"
#include "tvapp/TMW/AVSM/avsm_lifetime_testing.h"
#include "tvapp/TMW/AVSM/preview_watch_testing.h"
#include "tvapp/TMW/DMX/dmx_testing.h"
#include "tvapp/TMW/PSIP/psip_service.h"
#include "tvapp/TMW/PSIP/psip_service_board_testing.h"
#include "tvapp/TMW/QE/testing/channel_agent_fe_testing.h"
#include "tvapp/TMW/QE/frame/tmw_event.h"
#include "tvapp/chiplib/transport/tspf/tspf_testing.h"

namespace {

using chfe::clear_gui;
using chfe::gui;
using chfe::GuiEvent;
using chfe::on_gui_event;
using qetest::eventually;

// The scan reads the multiplex's tables for about two of the file's three
// seconds before it previews 10-1: the stream plays on for four copies.
constexpr int kCopies = 4;

// The front end's fixture with the transport processor's microcode and the
// PSIP service's instance 0 started as the PSIP agent starts it.
class ChannelScan : public chfe::ChannelAgentFrontEnd {
 protected:
  ChannelScan() { tspf_microcode_ = VYR_TSPF_MICROCODE; }
  void SetUp() override {
    tspftest::set_stamp(tspftest::Stamp::kReal);  // the board's pump alone moves the clock
    chfe::ChannelAgentFrontEnd::SetUp();
    if (HasFatalFailure()) return;
    chip::reg_poke(0x7AD4, 1);  // the transport processor's interrupts reach the driver
    psip_ = psiptest::start_instance(0);
    ASSERT_EQ(psip_, 0x0008u) << "the handle the PSIP agent's step answers";
  }
  void TearDown() override {
    tmw_event_Unsubscribe(on_gui_event, nullptr);
    previewtest::hold_teardown_for_picture(false);
    avsmlife::end_before_power_off();
    // The PSIP service's threads get the time to end by themselves.
    set_pump_step(50000);
    if (psip_instance(psip_)) {
      EXPECT_EQ(PSIP_Terminate(psip_), 0);
    }
    dmxtest::close_every_instance();
    chfe::ChannelAgentFrontEnd::TearDown();
  }
  uint32_t psip_ = 0;
};

TEST_F(ChannelScan, AnAntennaScanThroughTheEngineBringsTheMultiplexsChannelsToTheGui) {
  ASSERT_GE(chip::rf::add_source(chfe::test_stream(kCopies)), 0);
  clear_gui();
  tmw_event_Subscribe(on_gui_event, nullptr);
  previewtest::clear();
  previewtest::hold_teardown_for_picture(true);

  const uint32_t cm = channel_agent_tuner_handle();
  tmw_api_lock();
  const InputConfig tuner = qetest::tuner_input();
  source_agent_store_input(0, 0, &tuner);
  source_agent_set_input_path(0, 1);
  ASSERT_EQ(channel_agent_standby(0), 0);
  steps::clear();
  steps::answer("psip_agent_get_handle", 0x0008);
  const int32_t no_card = 0;
  nvs_agent_set_item(0x000E, 21, &no_card);
  set_pump_step(1000000);                                  // the multiplex's tables arrive while the stream plays
  ASSERT_EQ(channel_agent_medium_scan(0, 0, 1, 1, 1), 0);  // antenna, the half cleared, every kind
  int32_t pending = 0;
  nvs_agent_get_item(0x000E, 51, &pending);
  EXPECT_EQ(pending, 1);
  tmw_api_unlock();

  // Channel 2 locks with 8-VSB; the PSIP service reads the multiplex's
  // tables: its four channels, and 10-1's streams from its programme map.
  // Past the multiplex the empty channels cost only their lock checks.
  ASSERT_TRUE(eventually([] { return gui(TMW_EVENT_CHANNEL_SCAN_PROGRESS).size() >= 2; })) << lines();
  set_pump_step(500000000);
  ASSERT_TRUE(eventually([] { return !gui(TMW_EVENT_CHANNEL_SCAN_COMPLETED).empty(); }, 600000)) << lines();
  set_pump_step(2000000);
  tmw_event_Unsubscribe(on_gui_event, nullptr);

  // A record of 36 + 8n bytes after every channel; at channel 2 the four
  // channels, 8-VSB (2) on the broadcast plan (1) at 57 MHz.
  const std::vector<GuiEvent> progress = gui(TMW_EVENT_CHANNEL_SCAN_PROGRESS);
  ASSERT_EQ(progress.size(), 69u);
  const std::vector<int32_t>& ch2 = progress[1].words;
  ASSERT_EQ(ch2.size(), 9u + 8u);
  EXPECT_EQ(std::vector<int32_t>(ch2.begin(), ch2.begin() + 8),
            (std::vector<int32_t>{2, ch2[1], 1, 2, 1, 57000, 57000, 4}));
  EXPECT_NE(ch2[8], 0) << "the entry pointer";
  EXPECT_EQ(std::vector<int32_t>(ch2.begin() + 9, ch2.end()), (std::vector<int32_t>{10, 1, 10, 2, 10, 3, 10, 4}));
  for (size_t i = 2; i < progress.size(); ++i) {
    EXPECT_EQ(progress[i].words.size(), 9u) << "no channels found: 36 bytes";
  }
  EXPECT_EQ(progress.back().words[2], 100);
  const std::vector<GuiEvent> done = gui(TMW_EVENT_CHANNEL_SCAN_COMPLETED);
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0].words, (std::vector<int32_t>{0, 4}));
  // 10-1's audio is not on its PCR: the stream manager previewed it once.
  const std::vector<previewtest::Play> plays = previewtest::plays();
  ASSERT_EQ(plays.size(), 1u);
  EXPECT_EQ(plays[0].major, 10);
  EXPECT_EQ(plays[0].minor, 1);
  EXPECT_EQ(std::vector<uint32_t>({plays[0].audio_pid, plays[0].video_pid, plays[0].pcr_pid, plays[0].audio_type}),
            (std::vector<uint32_t>{0x34, 0x31, 0x31, 3}));
  // The monitor's first answer, which the scan takes: the audio decoder
  // found the AC-3 stream at its first look (the stream was already
  // playing), so the answer comes at once, before the stream's first
  // picture; the decoder model's fifth frame of PID 0x31 then gives the
  // answer with the picture, which the scan no longer takes.
  const std::vector<previewtest::Answer> answers = previewtest::answers();
  ASSERT_EQ(answers.size(), 2u);
  for (const previewtest::Answer& a : answers) {
    EXPECT_EQ(a.major, 10);
    EXPECT_EQ(a.minor, 1);
    EXPECT_EQ(a.audio, 1u) << "the AC-3 stream type";
  }
  EXPECT_EQ(answers[0].video, 0u) << "answered once the sound was found";
  EXPECT_EQ(answers[1].video, 1u) << "the decoder's own fifth frame";
  const std::vector<previewtest::Sound> sounds = previewtest::sounds_at_teardown();
  ASSERT_EQ(sounds.size(), 1u);
  EXPECT_EQ(sounds[0].result, 0);
  EXPECT_EQ(sounds[0].coding, 3u) << "AC-3";
  EXPECT_EQ(sounds[0].channel_mode, 2u) << "two channels";
  // The scan's teardown left instance 0 without its video and TV-sound copies.
  ASSERT_NE(gpAVSM, nullptr);
  EXPECT_EQ(gpAVSM->instanceContext[0].graph.digital.videoDecode, nullptr);
  EXPECT_EQ(gpAVSM->instanceContext[0].graph.digital.pcmDecode, nullptr);
  EXPECT_EQ(gpAVSM->playRequest.active, 0u);

  // The map holds what the stream's VCT says of the four channels.
  struct Expected {
    int32_t minor;
    const char* name;
  };
  for (const Expected& x :
       {Expected{1, "KULX   "}, Expected{2, "TelXito"}, Expected{3, "LightTV"}, Expected{4, "Quest  "}}) {
    SCOPED_TRACE(x.minor);
    uint16_t mask = 0;
    CM_CHANNEL_DATA got{};
    ASSERT_EQ(CM_GetVirtualChannelInfo(cm, 10, x.minor, &mask, &got, nullptr), 0);
    EXPECT_EQ(std::string(got.name, 7), x.name);
    EXPECT_EQ(got.program_number, 2 + x.minor);
    EXPECT_EQ(got.source_id, x.minor);
    EXPECT_EQ(got.status & CM_STATUS_SERVICE_MASK, CM_SERVICE_DIGITAL_TV);
  }

  tmw_api_lock();
  nvs_agent_get_item(0x000E, 51, &pending);
  EXPECT_EQ(pending, 0);
  EXPECT_EQ(channel_agent_get_scan_status(nullptr), 3) << "the map has channels: the GUI tunes next";
  tmw_api_unlock();
}

}  // namespace
