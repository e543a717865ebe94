// The streams on the real chip library and demultiplexer of a host machine:
// a digital instance's parts started and stopped by mask with their
// stopped words and stream states as one table, the order of the parts and
// of their calls, the PIDs in the filters, the monitor record a start
// fills, the presentation-time offsets of a measured video delay, the
// failure line of a failing start call; an analogue instance's capture,
// composite decoder and sound per input type; the picture switched on and
// off at the display and the overlay; and the acquisition monitor on the
// manual clock, posting picture ready and no picture to path 0's queue.
#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/board/board_clock.h"
#include "platform/chip/chip.h"
#include "platform/chip/models/video/capture_model.h"
#include "tvapp/chiplib/capture/hwl_vc.h"
#include "platform/chip/models/video/mpeg_model.h"
#include "platform/chip/models/transport/tsp_packet_model.h"
#include "platform/clock/clock.h"
#include "platform/testing/wait.h"
#include "tvapp/BCM/base/bcm_records.h"
#include "tvapp/TMW/AVSM/AVSM.h"
#include "tvapp/TMW/AVSM/avsm_context.h"
#include "tvapp/TMW/AVSM/avsm_ops.h"
#include "tvapp/TMW/AVSM/avsm_testing.h"
#include "tvapp/TMW/AVSM/picture_path_testing.h"
#include "tvapp/TMW/ace/ace_queue.h"
#include "tvapp/TMW/ace/ace_types.h"
#include "tvapp/TMW/DMX/dmx.h"
#include "tvapp/TMW/DMX/dmx_internal.h"
#include "tvapp/chiplib/audio/adc.h"
#include "tvapp/chiplib/audio/ap.h"
#include "tvapp/chiplib/audio/fw_audio.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/chiplib/transport/stc/hwl_stc.h"
#include "tvapp/chiplib/transport/tspf/hwl_tspf.h"
#include "tvapp/chiplib/transport/vdc/hwl_vdc.h"

namespace {

using avsmtest::Call;
using avsmtest::calls;
using avsmtest::count;
using avsmtest::expect_in_order;
using avsmtest::kAny;
using avsmtest::word;

constexpr uint32_t kDigital = 0;
constexpr uint32_t kAnalog = 1;
constexpr uint32_t kAudioPid = 0x34, kVideoPid = 0x31, kPcrPid = 0x31;

class AvsmStreams : public avsmtest::Board {};

// Instance 0 shown in the main window of path 0 with its TV sound, line
// output and S/PDIF (PCM) connected, tuned to 10-1.
AVSM_INSTANCE_CONTEXT& digital_connected(uint32_t video_pid = kVideoPid) {
  avsmtest::initialise(kDigital);
  avsmtest::show_in_window(kDigital, AVSM_VIDEOOUTPUT_PRIMARY);
  avsmtest::connect_sound(kDigital, true);
  avsmtest::connect_playback(kDigital, true, true);
  AVSM_INSTANCE_CONTEXT& ctx = gpAVSM->instanceContext[kDigital];
  ctx.transactionId = 77;
  ctx.channelMajor = 10;
  ctx.channelMinor = 1;
  ctx.spdifMode = 0;
  const AvsmSelectedPids pids{kAudioPid, video_pid, kPcrPid};
  avsm_set_pids(&ctx, &pids);
  return ctx;
}

// The stopped words of video, main audio, line out and S/PDIF.
std::vector<uint32_t> stopped_words(const AVSM_INSTANCE_CONTEXT& ctx) {
  const AVSM_DIGITAL_GRAPH& g = ctx.graph.digital;
  return {g.videoDecode->stopped, g.pcmDecode->stopped, g.pcmPlayback[AUDIOOUTPUT_LINEOUT]->stopped,
          g.spdifDecode->stopped};
}

std::vector<Call> since(size_t from) {
  std::vector<Call> all = calls();
  return std::vector<Call>(all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())), all.end());
}

bool has(const std::vector<Call>& cs, const std::string& name) {
  for (const Call& c : cs) {
    if (c.name == name) return true;
  }
  return false;
}

TEST_F(AvsmStreams, StreamStatesAndStoppedWordsFollowEachStartAndStop) {
  in_child([] {
    constexpr uint32_t kStart = 0x100;  // a start in a sequence; any other value a stop mask
    struct Row {
      const char* what;
      uint32_t video_pid;
      std::vector<uint32_t> sequence;
      uint32_t state;
      std::vector<uint32_t> stopped;                // video, main audio, line out, S/PDIF
      std::vector<std::string> called, not_called;  // by the last step of the sequence
    };
    // clang-format off
    const Row rows[] = {
        {"video PID 0x1FFF", AVSM_NO_PID, {kStart}, 0, {0, 0, 0, 0}, {"HwlVdc_Start"},
         {"HwlVdc_EnableFrameCompletionReports"}},
        {"a video start", kVideoPid, {kStart}, 1, {0, 0, 0, 0}, {"HwlVdc_EnableFrameCompletionReports"}, {}},
        {"mask 0x02 stops the main audio only", kVideoPid, {kStart, 0x02}, 1, {0, 1, 0, 0}, {"HwlAdc_Stop"},
         {"HwlVdc_Stop", "HwlSPDIF_StopStream"}},
        {"mask 0x01 stops the video only", kVideoPid, {kStart, 0x01}, 1, {1, 0, 0, 0},
         {"HwlVdc_Stop", "HwlVdc_DisableFrameCompletionReports"}, {"HwlAdc_Stop", "HwlSPDIF_StopStream"}},
        {"mask 0x04 selects nothing", kVideoPid, {kStart, 0x04}, 1, {0, 0, 0, 0}, {}, {"HwlAp_Stop", "HwlVdc_Stop"}},
        {"0xFF stops all", kVideoPid, {kStart, 0xFF}, 3, {1, 1, 1, 1}, {"HwlVdc_Stop", "HwlAdc_Stop"}, {}},
        {"0xFF twice: only the line out again", kVideoPid, {kStart, 0xFF, 0xFF}, 3, {1, 1, 1, 1},
         {"HwlAp_Stop", "HwlAm_Stop", "HwlI2SO_StopStream"}, {"HwlVdc_Stop", "HwlAdc_Stop", "HwlSPDIF_StopStream"}},
        {"a second start starts nothing", kVideoPid, {kStart, kStart}, 1, {0, 0, 0, 0}, {}, {}},
        {"a start after 0xFF starts all again", kVideoPid, {kStart, 0xFF, kStart}, 1, {0, 0, 0, 0},
         {"HwlVdc_Start", "HwlAdc_Start"}, {}},
    };
    // clang-format on
    AVSM_INSTANCE_CONTEXT& ctx = digital_connected();
    const AVSM_AUDIO_OUTPUT_GRAPH* lineOut = ctx.graph.digital.pcmPlayback[AUDIOOUTPUT_LINEOUT];
    for (const Row& row : rows) {
      SCOPED_TRACE(row.what);
      const AvsmSelectedPids pids{kAudioPid, row.video_pid, kPcrPid};
      avsm_set_pids(&ctx, &pids);
      ctx.streamState = AVSM_STREAM_PIDS_STORED;
      const uint32_t counter = gpAVSM->pathState[0].startCounter;
      size_t last = 0;
      uint32_t videoStarts = 0;
      {
        avsmtest::Watch watch;
        for (uint32_t step : row.sequence) {
          last = calls().size();
          if (step == kStart) {
            if (ctx.graph.digital.videoDecode->stopped) ++videoStarts;
            EXPECT_EQ(avsm_start_digital(&ctx), 0);
          } else {
            EXPECT_EQ(avsm_stop_digital(&ctx, step), 0);
          }
        }
      }
      EXPECT_EQ(ctx.streamState, row.state);
      EXPECT_EQ(stopped_words(ctx), row.stopped);
      EXPECT_EQ(gpAVSM->pathState[0].startCounter, counter + videoStarts) << "one count per video start";
      const std::vector<Call> tail = since(last);
      for (const std::string& n : row.called) EXPECT_TRUE(has(tail, n)) << n;
      for (const std::string& n : row.not_called) EXPECT_FALSE(has(tail, n)) << n;
      if (row.called.empty()) {
        EXPECT_TRUE(tail.empty()) << tail.size() << " calls, the first " << tail[0].name;
      }
      if (row.sequence == std::vector<uint32_t>{kStart, 0xFF, 0xFF}) {
        std::vector<std::string> names;
        for (const Call& c : tail) names.push_back(c.name);
        EXPECT_EQ(names, (std::vector<std::string>{"HwlAp_Stop", "HwlAm_Stop", "HwlI2SO_StopStream"}));
        expect_in_order(tail, {{"HwlAp_Stop", {word(lineOut->hAp)}},
                               {"HwlAm_Stop", {word(lineOut->hAudioMixer), 1}},
                               {"HwlI2SO_StopStream", {word(lineOut->hI2so)}}});
      }
      avsm_stop_digital(&ctx, AVSM_STREAM_STOP_ALL);
      steps::clear();
    }
  });
}

TEST_F(AvsmStreams, ADigitalStartGoesVideoLineOutSpdifMainAudioAndItsStopVideoAudioLineOutSpdif) {
  in_child([] {
    AVSM_INSTANCE_CONTEXT& ctx = digital_connected();
    const AVSM_DIGITAL_GRAPH& g = ctx.graph.digital;
    const AVSM_DIGITAL_VIDEO_DECODE& v = *g.videoDecode;
    const AVSM_DIGITAL_AUDIO_DECODE& a = *g.pcmDecode;
    const AVSM_AUDIO_OUTPUT_GRAPH& line = *g.pcmPlayback[AUDIOOUTPUT_LINEOUT];
    const AVSM_AUDIO_OUTPUT_GRAPH& tv = *g.pcmPlayback[AUDIOOUTPUT_TV];
    const uint32_t dmx = gpAVSM->dmxHandle;
    {
      avsmtest::Watch watch;
      avsm_start_digital(&ctx);
    }
    expect_in_order(
        calls(),
        {
            {"HwlOvl_Enable", {word(g.videoDisplay[AVSM_VIDEOOUTPUT_PRIMARY]->hVideooverlay), 1}},
            {"HwlVdc_PlayFast", {word(v.hVdc), 1}},
            {"HwlVdc_SelectFrames", {word(v.hVdc), HWL_VDC_ALL_FRAMES}},
            {"HwlVdc_SynchronizeVideo", {word(v.hVdc), 1}},
            {"HwlVdc_SetDecodeOption", {word(v.hVdc), HWL_VDC_DECODE_BEHIND_SCAN, 1}},
            {"HwlVdc_EnableFrameCompletionReports",
             {word(v.hVdc), word(VideoDecoderFrameCompleteCallback), word(&ctx)}},
            {"HwlVdc_EnableDecodeErrorReportsX", {word(v.hVdc), word(VideoDecoderErrorCallback), word(&ctx)}},
            {"HwlVdc_EnableResolutionChangeReportsY", {word(v.hVdc), word(VideoDecoderResolutionChangeCallback)}},
            {"HwlVdc_Start", {word(v.hVdc), HWL_VDC_IMMEDIATE}},
            {"HwlSi_Start", {word(v.hSi)}},
            {"DMX_SetPidFilter", {dmx, word(v.videoPidFilter), kVideoPid, 0}},
            {"DMX_SetPidFilter", {dmx, word(v.pcrPidFilter), kPcrPid, word(v.hSTC)}},
            {"DMX_StartPipe", {dmx, word(v.videoPidFilter)}},
            {"DMX_StartPipe", {dmx, word(v.pcrPidFilter)}},
            {"HwlStc_Resume", {word(v.hSTC)}},
            {"HwlStc_ForceLoadPcr", {word(v.hSTC)}},
            {"HwlOvl_CollectVideoDelay", {kAny, word(VideoDelayCallback)}},
            {"HwlI2SO_StartStream", {word(line.hI2so)}},
            {"HwlAm_Start", {word(line.hAudioMixer)}},
            {"HwlAp_Start", {word(line.hAp)}},
            {"HwlSPDIF_StartStream", {word(g.spdifPlayback->hSpdif)}},
            {"HwlSi_Start", {word(g.spdifDecode->hSi)}},
            {"HwlStc_SetRecoveryMode", {word(a.hSTC), DEFAULT_STC_AUDIO_RECOVERY_MODE}},
            {"HwlStc_Resume", {word(a.hSTC)}},
            {"HwlStc_ForceLoadPcr", {word(a.hSTC)}},
            {"HwlI2SO_StartStream", {word(tv.hI2so)}},
            {"HwlI2SO_StartStream", {word(tv.hI2soTert)}},
            {"HwlAm_Start", {word(tv.hAudioMixer)}},
            {"HwlAp_Start", {word(a.hAp)}},
            {"HwlSi_Start", {word(a.hSiOut)}},
            {"HwlApr_Start", {word(a.hApr)}},
            {"HwlSi_Start", {word(a.hSi_Apr)}},
            {"HwlAdc_EventNotify", {word(a.hAdc), HWL_ADC_PTS_EXTRACTED, word(PCMSyncLogADCComponent), word(&ctx)}},
            {"HwlAdc_SetSyncControl", {word(a.hAdc), 1}},
            {"HwlAdc_Start", {word(a.hAdc)}},
            {"HwlSi_Start", {word(a.hSi)}},
            {"DMX_SetPidFilter", {dmx, word(a.audioPidFilter), kAudioPid}},
            {"DMX_StartPipe", {dmx, word(a.audioPidFilter)}},
        });
    // The path's monitor record took the start.
    const AVSM_MONITOR& m = g_avsmMonitor[0];
    EXPECT_EQ(m.transactionId, 77u);
    EXPECT_EQ(m.channelMajor, 10);
    EXPECT_EQ(m.channelMinor, 1);
    EXPECT_EQ(m.audioPid, kAudioPid);
    EXPECT_EQ(m.videoPid, kVideoPid);
    EXPECT_EQ(m.pcrPid, kPcrPid);
    EXPECT_EQ(m.handle, ctx.handle);
    EXPECT_EQ(m.startCounter, gpAVSM->pathState[0].startCounter);
    EXPECT_EQ(m.startCounter, 1u);

    steps::clear();
    {
      avsmtest::Watch watch;
      avsm_stop_digital(&ctx, AVSM_STREAM_STOP_ALL);
    }
    expect_in_order(calls(), {
                                 {"HwlOvl_CollectVideoDelay", {kAny, 0}},
                                 {"DMX_SetPidFilter", {dmx, word(v.videoPidFilter), AVSM_NO_PID}},
                                 {"DMX_SetPidFilter", {dmx, word(v.pcrPidFilter), AVSM_NO_PID, word(v.hSTC)}},
                                 {"DMX_StopPipe", {dmx, word(v.videoPidFilter)}},
                                 {"DMX_StopPipe", {dmx, word(v.pcrPidFilter)}},
                                 {"HwlStc_Stop", {word(v.hSTC)}},
                                 {"HwlVdc_SelectFrames", {word(v.hVdc), HWL_VDC_PARSE_ONLY}},
                                 {"HwlSi_Notify", {word(v.hSi), 0, 0}},
                                 {"HwlSi_Stop", {word(v.hSi)}},
                                 {"HwlVdc_DisableFrameCompletionReports", {word(v.hVdc)}},
                                 {"HwlVdc_DisableDecodeErrorReports", {word(v.hVdc)}},
                                 {"HwlVdc_DisableResolutionChangeReports", {word(v.hVdc)}},
                                 {"HwlVdc_Stop", {word(v.hVdc)}},
                                 {"HwlStc_SetRecoveryMode", {word(a.hSTC), 0}},
                                 {"HwlStc_Stop", {word(a.hSTC)}},
                                 {"DMX_SetPidFilter", {dmx, word(a.audioPidFilter), AVSM_NO_PID}},
                                 {"DMX_StopPipe", {dmx, word(a.audioPidFilter)}},
                                 {"HwlAdc_SetPtsOffset", {word(a.hAdc), 0x7FFFFFFF}},
                                 {"HwlAdc_SetPtsOffset", {word(a.hAdc)}},
                                 {"HwlSi_Notify", {word(a.hSi), 0, 0}},
                                 {"HwlSi_Stop", {word(a.hSi)}},
                                 {"HwlAdc_EventNotify", {word(a.hAdc), HWL_ADC_PTS_EXTRACTED, 0}},
                                 {"HwlAdc_Stop", {word(a.hAdc)}},
                                 {"HwlSi_Stop", {word(a.hSi_Apr)}},
                                 {"HwlApr_Stop", {word(a.hApr)}},
                                 {"HwlSi_Stop", {word(a.hSiOut)}},
                                 {"HwlAp_Stop", {word(a.hAp)}},
                                 {"HwlAm_Stop", {word(tv.hAudioMixer), 1}},
                                 {"HwlI2SO_StopStream", {word(tv.hI2soTert)}},
                                 {"HwlI2SO_StopStream", {word(tv.hI2so)}},
                                 {"HwlAp_Stop", {word(line.hAp)}},
                                 {"HwlAm_Stop", {word(line.hAudioMixer), 1}},
                                 {"HwlI2SO_StopStream", {word(line.hI2so)}},
                                 {"HwlSi_Stop", {word(g.spdifDecode->hSi)}},
                                 {"HwlSPDIF_StopStream", {word(g.spdifPlayback->hSpdif)}},
                             });
  });
}

TEST_F(AvsmStreams, AMeasuredVideoDelayBecomesTheDecodersPtsOffsetAndTheStopLeavesTheRateOffset) {
  in_child([] {
    AVSM_INSTANCE_CONTEXT& ctx = digital_connected();
    AVSM_SetRateParameter(900);
    ctx.spdifMode = 2;  // compressed pass-through
    AVSM_DIGITAL_AUDIO_DECODE* a = ctx.graph.digital.pcmDecode;
    {
      avsmtest::Watch watch;
      avsm_start_digital(&ctx);
    }
    EXPECT_EQ(count("HwlAdc_SetPtsOffset"), 0u) << "no delay measured yet";
    // The overlay measured 40 ms; the sound starts again with the picture running on.
    avsm_stop_digital(&ctx, AVSM_STOP_MAIN_AUDIO | AVSM_STOP_SPDIF);
    ctx.OvlDelay.Delay_ms = 40;
    steps::clear();
    {
      avsmtest::Watch watch;
      avsm_start_digital(&ctx);
    }
    const int32_t offset = -3600;
    expect_in_order(calls(), {{"HwlAp_SetPtsOffset", {word(a->hAp), static_cast<uint32_t>(offset)}},
                              {"HwlSPDIF_StartStream"},
                              {"HwlAdc_SetPtsOffset", {word(a->hAdc), static_cast<uint32_t>(offset)}}});
    uint32_t adc = 0;
    ASSERT_EQ(HwlAdc_GetPtsOffset(a->hAdc, &adc), 0);
    EXPECT_EQ(static_cast<int32_t>(adc), offset) << "read back from the decoder";
    avsm_stop_digital(&ctx, AVSM_STOP_MAIN_AUDIO);
    ASSERT_EQ(HwlAdc_GetPtsOffset(a->hAdc, &adc), 0);
    EXPECT_EQ(static_cast<int32_t>(adc), -900) << "after the audio stop: the negative of the rate offset";
  });
}

TEST_F(AvsmStreams, AFailingStartCallPrintsOneLineAndTheStartGoesOn) {
  in_child([] {
    AVSM_INSTANCE_CONTEXT& ctx = digital_connected();
    avsmtest::fail("HwlVdc_Start", 0x15000010);
    std::string text;
    {
      avsmtest::Watch watch;
      text = avsmtest::printed([&] { avsm_start_digital(&ctx); });
    }
    // The graph's other parts are not wired here, so their calls fail too: one line names the start.
    std::vector<std::string> lines;
    for (const std::string& l : avsmtest::failure_lines(text)) {
      if (l.find("HwlVdc_Start") != std::string::npos) lines.push_back(l);
    }
    ASSERT_EQ(lines.size(), 1u) << text;
    EXPECT_EQ(lines[0].rfind("KOVA/TMW/AVSM/AVSMStart:line ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(" HwlVdc_Start(digital->videoDecode->hVdc, HWL_VDC_IMMEDIATE) FAILED : code=0x15000010 "),
              std::string::npos)
        << lines[0];
    EXPECT_EQ(ctx.streamState, AVSM_STREAM_RUNNING);
    EXPECT_EQ(ctx.graph.digital.videoDecode->stopped, 0u);
    EXPECT_EQ(count("HwlAdc_Start"), 1u) << "the sequence went on";
  });
}

TEST_F(AvsmStreams, WhileThePipWindowHoldsTheLineBufferTheMainVideoLeavesItAlone) {
  in_child([] {
    AVSM_INSTANCE_CONTEXT& ctx = digital_connected();
    AVSM_VIDEO_OUTPUT_GRAPH& primary = gpAVSM->videoOutput[AVSM_VIDEOOUTPUT_PRIMARY].graph;
    primary.lbSuspended = 1;
    {
      avsmtest::Watch watch;
      avsm_start_digital(&ctx);
      avsm_stop_digital(&ctx, AVSM_STOP_VIDEO);
    }
    EXPECT_EQ(count("HwlOvl_LBSetBuffer") + count("HwlOvl_LBGetBuffer"), 0u);
    primary.lbSuspended = 0;
    steps::clear();
    {
      avsmtest::Watch watch;
      avsm_start_digital(&ctx);
      avsm_stop_digital(&ctx, AVSM_STOP_VIDEO);
    }
    // The start sets the saved options; the stop saves them and sets them with the loopback off.
    EXPECT_EQ(avsmtest::names({"HwlOvl_LBSetBuffer", "HwlOvl_LBGetBuffer"}),
              (std::vector<std::string>{"HwlOvl_LBSetBuffer", "HwlOvl_LBGetBuffer", "HwlOvl_LBSetBuffer"}));
    const std::vector<Call> sets = calls({"HwlOvl_LBSetBuffer"});
    ASSERT_EQ(sets.size(), 2u);
    const OvlLBBuffer* off = reinterpret_cast<const OvlLBBuffer*>(&sets[1].words[2]);
    EXPECT_EQ(off->enable, 0u);
    EXPECT_EQ(off->features, 0u);
  });
}

// ---- The transport processor's filters --------------------------------------------------------

uint32_t filter_pid(HWL_HANDLE filter) {
  uint32_t pid = 0, invert = 0;
  EXPECT_EQ(HwlTspf_GetPIDFilter(filter, &pid, &invert), 0);
  return pid;
}

// The demultiplexer's record of a PID filter of instance 0's pipe.
const DmxPidFilter* dmx_filter(HWL_HANDLE filter) {
  const DmxPipe& pipe = gpDMX->instanceContext[0].graph.pipe;
  for (uint32_t i = 0; i < DMX_PID_FILTERS; ++i) {
    if (pipe.pidFilter[i].pidFilterHandle == filter) return &pipe.pidFilter[i];
  }
  return nullptr;
}

TEST_F(AvsmStreams, TenOnesPidsRunInTheTransportProcessorsFiltersAndTheStopLeavesNoneRunning) {
  in_child([] {
    AVSM_INSTANCE_CONTEXT& ctx = digital_connected();
    AVSM_DIGITAL_VIDEO_DECODE* v = ctx.graph.digital.videoDecode;
    AVSM_DIGITAL_AUDIO_DECODE* a = ctx.graph.digital.pcmDecode;
    ctx.audioType = 0;  // AC-3
    avsm_start_digital(&ctx);
    EXPECT_EQ(filter_pid(v->videoPidFilter), kVideoPid);
    EXPECT_EQ(filter_pid(a->audioPidFilter), kAudioPid);
    for (HWL_HANDLE f : {v->videoPidFilter, v->pcrPidFilter, a->audioPidFilter}) {
      const DmxPidFilter* d = dmx_filter(f);
      ASSERT_NE(d, nullptr);
      EXPECT_EQ(d->stopped, 0u) << "running";
    }
    EXPECT_EQ(dmx_filter(v->pcrPidFilter)->pid, kPcrPid);

    avsm_stop_digital(&ctx, AVSM_STREAM_STOP_ALL);
    for (HWL_HANDLE f : {v->videoPidFilter, v->pcrPidFilter, a->audioPidFilter}) {
      uint32_t pid = 0, invert = 0;
      EXPECT_EQ(HwlTspf_GetPIDFilter(f, &pid, &invert), HWL_TSPF_ERROR_NO_PID)
          << "the processor's filter passes nothing";
      EXPECT_EQ(dmx_filter(f)->pid, AVSM_NO_PID);
      EXPECT_EQ(dmx_filter(f)->stopped, 1u) << "no filter runs after the stop";
    }
  });
}

// ---- Analogue -----------------------------------------------------------------------------

TEST_F(AvsmStreams, AnAnalogueStartAndStopFollowTheInputType) {
  in_child([] {
    avsmtest::initialise(kDigital);
    avsmtest::initialise(kAnalog);
    avsmtest::show_in_window(kAnalog, AVSM_VIDEOOUTPUT_PRIMARY);
    avsmtest::connect_sound(kAnalog, false);
    avsmtest::connect_playback(kAnalog, false, false);
    AVSM_INSTANCE_CONTEXT& ctx = gpAVSM->instanceContext[kAnalog];
    struct Row {
      const char* what;
      uint32_t input;
      uint32_t i2s;  // the HDMI source's sound on the I2S input
      std::vector<std::string> started, not_started, stopped, not_stopped;
    };
    // clang-format off
    const Row rows[] = {
        {"the tuner", BCM_INPUT_KIND_TUNER, 0,
         {"HwlVc_Start", "HwlAvdc_Start", "HwlI2SI_StartStream", "HwlAadc_StartTransfer"},
         {"HwlHdmi_EnableOutput"},
         {"HwlVc_Stop", "HwlAvdc_Stop", "HwlI2SI_StopStream", "HwlAadc_StopTransfer"},
         {"HwlHdmi_EnableOutput"}},
        {"a component input", BCM_INPUT_KIND_COMPONENT, 0, {"HwlVc_Start", "HwlI2SI_StartStream"},
         {"HwlAvdc_Start", "HwlAadc_StartTransfer", "HwlHdmi_EnableOutput"}, {"HwlVc_Stop"}, {"HwlAvdc_Stop"}},
        {"HDMI with PCM from the receiver", BCM_INPUT_KIND_HDMI, 0, {"HwlVc_Start", "HwlHdmi_EnableOutput"},
         {"HwlAvdc_Start", "HwlI2SI_StartStream"}, {"HwlHdmi_EnableOutput"}, {"HwlI2SI_StopStream"}},
        {"HDMI with its sound on the I2S input", BCM_INPUT_KIND_HDMI, 1, {"HwlI2SI_StartStream"},
         {"HwlHdmi_EnableOutput"}, {"HwlI2SI_StopStream"}, {"HwlHdmi_EnableOutput"}},
    };
    // clang-format on
    for (const Row& row : rows) {
      SCOPED_TRACE(row.what);
      ctx.InputConfig.InputKind = row.input;
      ctx.AudioSignalInfo.AnalogAudio = row.i2s;
      ctx.AudioSignalInfo.HdmiAudioFlag = 0;
      gpAVSM->tvAudioInputType = row.input;
      gpAVSM->tvAudioSignalInfo = ctx.AudioSignalInfo;
      steps::clear();
      {
        avsmtest::Watch watch;
        avsm_start_analog(&ctx);
      }
      EXPECT_EQ(ctx.streamState, AVSM_STREAM_RUNNING);
      std::vector<Call> started = calls();
      for (const std::string& n : row.started) EXPECT_TRUE(has(started, n)) << n;
      for (const std::string& n : row.not_started) EXPECT_FALSE(has(started, n)) << n;
      if (row.input == BCM_INPUT_KIND_HDMI && !row.i2s) {
        expect_in_order(started, {{"HwlHdmi_EnableOutput", {kAny, 1, 1}}});
      }
      steps::clear();
      {
        avsmtest::Watch watch;
        avsm_stop_analog(&ctx, AVSM_STREAM_STOP_ALL);
      }
      EXPECT_EQ(ctx.streamState, AVSM_STREAM_STOPPED);
      std::vector<Call> stopped = calls();
      for (const std::string& n : row.stopped) EXPECT_TRUE(has(stopped, n)) << n;
      for (const std::string& n : row.not_stopped) EXPECT_FALSE(has(stopped, n)) << n;
      if (row.input == BCM_INPUT_KIND_HDMI && !row.i2s) {
        expect_in_order(stopped, {{"HwlHdmi_EnableOutput", {kAny, 1, 0}}});
      }
      EXPECT_EQ(ctx.graph.analog.videoDecode->stopped, 1u);
      EXPECT_EQ(ctx.graph.analog.pcmDecode->stopped, 1u);
    }
  });
}

// ---- Picture enable -------------------------------------------------------------------------

// Board control's display and overlay report the picture on or off.
void reports(uint32_t display_on, uint32_t overlay_on) {
  avsmtest::stand_in("HwlDisp_GetEnable");
  steps::output("HwlDisp_GetEnable", 1, &display_on, sizeof display_on);
  avsmtest::stand_in("HwlOvl_IsEnabled");
  steps::output("HwlOvl_IsEnabled", 1, &overlay_on, sizeof overlay_on);
}

TEST_F(AvsmStreams, EnablingThePictureTouchesTheFirstWindowOnlyAndDisablingAllThree) {
  in_child([] {
    avsmtest::initialise(kDigital);
    for (uint32_t w = 0; w < AVSM_VIDEOOUTPUTS; ++w) avsmtest::show_in_window(kDigital, w);
    AVSM_INSTANCE_CONTEXT& ctx = gpAVSM->instanceContext[kDigital];
    const uint32_t state = ctx.streamState;
    struct Row {
      const char* what;
      bool enable;
      uint32_t reported;  // what the getters answer
      size_t getters, setters;
    };
    const Row rows[] = {
        {"enable, both off", true, 0, 1, 1},
        {"enable, both on", true, 1, 1, 0},
        {"disable, all on", false, 1, 3, 3},
        {"disable, all off", false, 0, 3, 0},
    };
    for (const Row& row : rows) {
      SCOPED_TRACE(row.what);
      steps::clear();
      avsmtest::reset();
      reports(row.reported, row.reported);
      {
        avsmtest::Watch watch;
        EXPECT_EQ(row.enable ? avsm_enable_picture(&ctx) : avsm_disable_picture(&ctx), 0);
      }
      EXPECT_EQ(count("HwlDisp_GetEnable"), row.getters);
      EXPECT_EQ(count("HwlOvl_IsEnabled"), row.getters);
      EXPECT_EQ(count("HwlDisp_SetEnable"), row.setters);
      EXPECT_EQ(count("HwlOvl_Enable"), row.setters);
      for (const Call& c : calls({"HwlDisp_SetEnable", "HwlOvl_Enable"})) {
        EXPECT_EQ(c.words[1], row.enable ? 1u : 0u);
      }
      if (row.enable && row.setters) {
        const AVSM_VIDEO_OUTPUT_GRAPH* first = ctx.graph.digital.videoDisplay[AVSM_VIDEOOUTPUT_PRIMARY];
        expect_in_order(calls(), {{"HwlDisp_GetEnable", {word(first->hVideodisplay)}},
                                  {"HwlDisp_SetEnable", {word(first->hVideodisplay), 1}},
                                  {"HwlOvl_IsEnabled", {word(first->hVideooverlay)}},
                                  {"HwlOvl_Enable", {word(first->hVideooverlay), 1}}});
      }
      EXPECT_EQ(ctx.streamState, state) << "the picture switch keeps the stream state";
    }
  });
}

TEST_F(AvsmStreams, AnAnalogueInstanceWithoutAWindowOnTheUsbSourceSwitchesThePrimaryDisplayOn) {
  in_child([] {
    avsmtest::initialise(kDigital);
    avsmtest::initialise(kAnalog);
    AVSM_INSTANCE_CONTEXT& ctx = gpAVSM->instanceContext[kAnalog];
    const AVSM_VIDEO_OUTPUT_GRAPH& primary = gpAVSM->videoOutput[AVSM_VIDEOOUTPUT_PRIMARY].graph;
    for (const int32_t source : {8, 3}) {
      SCOPED_TRACE(source);
      steps::clear();
      avsmtest::reset();
      reports(0, 0);
      avsmtest::stand_in("BCM_GetSource");
      steps::output("BCM_GetSource", 1, &source, sizeof source);
      std::string text;
      {
        avsmtest::Watch watch;
        text = avsmtest::printed([&] { avsm_enable_picture(&ctx); });
      }
      const std::string line = "AVSM: Line = ";
      const std::string usb = "File = KOVA/TMW/AVSM/AVSMStart     Start DISPLAY at USB source\n";
      if (source == 8) {
        EXPECT_EQ(text.find(line), text.rfind(line)) << "once: " << text;
        EXPECT_NE(text.find(usb), std::string::npos) << text;
        expect_in_order(calls(), {{"BCM_GetSource", {0}},
                                  {"HwlDisp_SetEnable", {word(primary.hVideodisplay), 1}},
                                  {"HwlOvl_Enable", {word(primary.hVideooverlay), 1}}});
      } else {
        EXPECT_EQ(text.find(line), std::string::npos);
        EXPECT_EQ(count("HwlDisp_SetEnable") + count("HwlOvl_Enable"), 0u);
      }
    }
  });
}

// ---- The acquisition monitor -------------------------------------------------------------------

namespace monitor {

constexpr uint64_t kMs = 1000000;

using avsmtest::open_path_queue;

// Path 0's monitor thread has handled every signal and sleeps again.
void settled() {
  const AVSM_MONITOR& m = g_avsmMonitor[0];
  while (avsmtest::event_is_set(m.event) || avsmtest::event_sleepers(m.event) != 1) sched_yield();
  // The thread holds both mutexes during its pass: once it sleeps, its pass is over.
  VyrCore_MutexLock(gpAVSM->mutex, -1);
  VyrCore_MutexUnlock(gpAVSM->mutex);
}

void advance(uint64_t ms) {
  pc::advance(ms * kMs);
  settled();
}

using avsmtest::Posted;

// The monitor's events waiting on path 0's queue, oldest first (each
// received once); the decoder's format reports (event 8) are another
// producer's, looked at apart.
std::vector<Posted> g_formatReports;
std::vector<Posted> received() {
  std::vector<Posted> out;
  for (Posted& p : avsmtest::path_events()) {
    (p.event == AVSM_EVENT_VIDEO_PROPERTY ? g_formatReports : out).push_back(p);
  }
  return out;
}

// The clock on a tick of the kernel, where a start's waits begin.
void on_a_tick() {
  const uint64_t tick = 10 * kMs;
  if (pc::now_ns() % tick) pc::advance(tick - pc::now_ns() % tick);
}

std::vector<uint32_t> payload_of(const AVSM_INSTANCE_CONTEXT& ctx, uint32_t counter) {
  return {ctx.transactionId, counter, 10, 1, kAudioPid, kVideoPid, kPcrPid, 0};
}

int frame(AVSM_INSTANCE_CONTEXT& ctx) { return VideoDecoderFrameCompleteCallback(&ctx, nullptr); }
int error(AVSM_INSTANCE_CONTEXT& ctx, uint32_t word0 = 0) {
  uint32_t report[4] = {word0, 0, 0, 0};
  return VideoDecoderErrorCallback(&ctx, report);
}

}  // namespace monitor

// The chip library's sleeps: the test's own move the manual clock on, the
// other threads' (the audio decoder's frame-lock monitor) sleep on the
// board clock, which the test moves.
std::thread::id g_test_thread;
void stream_sleep(uint32_t microseconds) {
  if (std::this_thread::get_id() == g_test_thread) {
    pc::advance(uint64_t{microseconds} * 1000);
  } else {
    board::sleep_piece_us(microseconds);
  }
}

// The same, the test's own sleeps passing at once (the fixture's way).
void others_on_the_board_clock(uint32_t microseconds) {
  if (std::this_thread::get_id() != g_test_thread) board::sleep_piece_us(microseconds);
}

class AvsmMonitor : public avsmtest::Board {};

TEST_F(AvsmMonitor, ThreeFramesWithinHalfASecondGiveExactlyOnePictureReady) {
  in_child([] {
    AVSM_INSTANCE_CONTEXT& ctx = digital_connected();
    monitor::open_path_queue(ctx.handle);
    monitor::settled();
    monitor::on_a_tick();
    avsm_start_digital(&ctx);
    monitor::settled();
    EXPECT_EQ(g_avsmMonitor[0].monitorState, AVSM_MONITOR_QUIET) << "waiting out the start's 500 ms";
    monitor::advance(100);
    monitor::frame(ctx);
    monitor::advance(100);
    monitor::frame(ctx);
    EXPECT_EQ(ctx.frameReports, 2u);
    EXPECT_TRUE(monitor::received().empty()) << "two frames are not yet a picture";
    monitor::advance(100);
    monitor::frame(ctx);
    monitor::settled();
    EXPECT_EQ(ctx.streamState, AVSM_STREAM_RUNNING_AUDIO_ONLY);
    EXPECT_EQ(ctx.frameReports, 0u) << "the reports ended with the picture";
    std::vector<monitor::Posted> posted = monitor::received();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].event, AVSM_EVENT_PICTURE_READY);
    EXPECT_EQ(posted[0].words, monitor::payload_of(ctx, gpAVSM->pathState[0].startCounter));
    EXPECT_EQ(g_avsmMonitor[0].monitorState, AVSM_MONITOR_IDLE);
    // Later frames and the rest of the quiet period add nothing.
    monitor::frame(ctx);
    monitor::advance(1000);
    EXPECT_TRUE(monitor::received().empty());
    EXPECT_GE(avsmtest::engine_queue_lookups(), 1u);
  });
}

TEST_F(AvsmMonitor, AStartWithoutAPictureGivesOneNoPictureAtHalfASecond) {
  in_child([] {
    AVSM_INSTANCE_CONTEXT& ctx = digital_connected();
    monitor::open_path_queue(ctx.handle);
    monitor::settled();
    monitor::on_a_tick();
    avsm_start_digital(&ctx);
    monitor::settled();
    monitor::advance(499);
    EXPECT_TRUE(monitor::received().empty()) << "499 ms";
    monitor::advance(1);
    std::vector<monitor::Posted> posted = monitor::received();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].event, AVSM_EVENT_NO_PICTURE);
    EXPECT_EQ(posted[0].words, monitor::payload_of(ctx, 1));
    monitor::advance(2000);
    EXPECT_TRUE(monitor::received().empty()) << "one report per start";
  });
}

TEST_F(AvsmMonitor, DecoderErrorsEvery150msHoldTheReportBackUntil200msAfterTheLast) {
  in_child([] {
    AVSM_INSTANCE_CONTEXT& ctx = digital_connected();
    monitor::open_path_queue(ctx.handle);
    monitor::settled();
    monitor::on_a_tick();
    avsm_start_digital(&ctx);
    monitor::settled();
    for (int k = 0; k < 6; ++k) {
      monitor::advance(150);
      monitor::error(ctx);
      monitor::settled();
      EXPECT_EQ(ctx.streamState, AVSM_STREAM_RUNNING);
      EXPECT_EQ(g_avsmMonitor[0].monitorState, AVSM_MONITOR_QUIET);
      EXPECT_TRUE(monitor::received().empty()) << "error " << k;
    }
    // A report whose first word is not 0 is no decoding error: it pushes nothing out.
    monitor::advance(100);
    monitor::error(ctx, 1);
    monitor::advance(99);
    EXPECT_TRUE(monitor::received().empty()) << "199 ms after the last error";
    monitor::advance(1);
    std::vector<monitor::Posted> posted = monitor::received();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].event, AVSM_EVENT_NO_PICTURE);
  });
}

TEST_F(AvsmMonitor, AnErrorReportArrivingAfterTheStopLeavesTheInstanceStoppedAndPostsNothing) {
  in_child([] {
    AVSM_INSTANCE_CONTEXT& ctx = digital_connected();
    monitor::open_path_queue(ctx.handle);
    monitor::settled();
    avsm_start_digital(&ctx);
    monitor::settled();
    for (int i = 0; i < 3; ++i) monitor::frame(ctx);
    monitor::settled();
    ASSERT_EQ(monitor::received().size(), 1u) << "the picture";
    avsm_stop_digital(&ctx, AVSM_STREAM_STOP_ALL);
    // The decoder's notification thread delivers a report it read before the stop.
    monitor::error(ctx);
    monitor::settled();
    EXPECT_EQ(ctx.streamState, AVSM_STREAM_STOPPED);
    EXPECT_EQ(g_avsmMonitor[0].monitorState, AVSM_MONITOR_IDLE);
    monitor::advance(1000);
    EXPECT_TRUE(monitor::received().empty()) << "no spurious event 7";
    // Running again, an error restarts the wait for a picture: 500 ms without one is event 7.
    avsm_start_digital(&ctx);
    monitor::settled();
    for (int i = 0; i < 3; ++i) monitor::frame(ctx);
    monitor::settled();
    ASSERT_EQ(monitor::received().size(), 1u);
    monitor::on_a_tick();
    monitor::error(ctx);
    monitor::settled();
    EXPECT_EQ(ctx.streamState, AVSM_STREAM_RUNNING);
    monitor::advance(499);
    EXPECT_TRUE(monitor::received().empty());
    monitor::advance(1);
    std::vector<monitor::Posted> posted = monitor::received();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].event, AVSM_EVENT_NO_PICTURE);
  });
}

TEST_F(AvsmMonitor, AnAnalogueStartIsReadyAfterItsFourthField) {
  in_child([] {
    avsmtest::initialise(kDigital);
    avsmtest::initialise(kAnalog);
    avsmtest::show_in_window(kAnalog, AVSM_VIDEOOUTPUT_PRIMARY);
    AVSM_INSTANCE_CONTEXT& ctx = gpAVSM->instanceContext[kAnalog];
    ctx.InputConfig.InputKind = BCM_INPUT_KIND_COMPOSITE;
    ctx.transactionId = 78;
    ctx.channelMajor = 3;
    ctx.channelMinor = 0;
    ctx.audioPid = ctx.videoPid = ctx.pcrPid = AVSM_NO_PID;
    monitor::open_path_queue(ctx.handle);
    monitor::settled();
    avsm_start_analog(&ctx);
    monitor::settled();
    for (int field = 1; field <= 3; ++field) VideoCaptureFieldCompleteCallback(&ctx, 0, nullptr);
    monitor::settled();
    EXPECT_TRUE(monitor::received().empty()) << "three fields";
    VideoCaptureFieldCompleteCallback(&ctx, 0, nullptr);
    monitor::settled();
    std::vector<monitor::Posted> posted = monitor::received();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].event, AVSM_EVENT_PICTURE_READY);
    EXPECT_EQ(posted[0].words, (std::vector<uint32_t>{78, gpAVSM->pathState[0].startCounter, 3, 0, AVSM_NO_PID,
                                                      AVSM_NO_PID, AVSM_NO_PID, 0}));
    EXPECT_EQ(ctx.streamState, AVSM_STREAM_RUNNING_AUDIO_ONLY);
    EXPECT_EQ(ctx.fieldReports, 0u) << "the field reports ended with the picture";
    // Without fields, the next start is given up after 500 ms.
    avsm_stop_analog(&ctx, AVSM_STREAM_STOP_ALL);
    monitor::on_a_tick();
    avsm_start_analog(&ctx);
    monitor::settled();
    monitor::advance(500);
    posted = monitor::received();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].event, AVSM_EVENT_NO_PICTURE);
  });
}

// The capture model's own fields: the instance's capture, configured for a
// 480-line interlaced composite signal and connected to the main window's
// overlay, runs from the start on; the fields it writes come back as the
// capture's field reports (the first once its eight buffers are written),
// and the fourth report makes the picture ready, well within the start's
// 500 ms, and ends the reports.
TEST_F(AvsmMonitor, AnAnalogueStartIsReadyAfterTheCaptureModelsFourthReportedField) {
  in_child([] {
    // The other threads sleep on the board clock, so that each step's wait
    // for them all asleep ends (the audio decoder's monitor loops on its
    // sleeps, which the fixture's pass at once).
    g_test_thread = std::this_thread::get_id();
    VyrCore_HostSetSleeper(others_on_the_board_clock);
    avsmtest::initialise(kDigital);
    avsmtest::initialise(kAnalog);
    avsmtest::show_in_window(kAnalog, AVSM_VIDEOOUTPUT_PRIMARY);
    gpAVSM->videoOutput[AVSM_VIDEOOUTPUT_PIP].connected = 0;
    AVSM_INSTANCE_CONTEXT& ctx = gpAVSM->instanceContext[kAnalog];
    ctx.InputConfig.InputKind = BCM_INPUT_KIND_COMPOSITE;
    ctx.InputConfig.UdvPortConfig = BcmUdvPortConfig{0, 2, 0, 1, 1, 3, 12, 21};
    VideoSignalInfo signal{};
    signal.FrameType = 3;
    signal.VideoWindow = HWL_RECT{10, 0, 240, 720};
    signal.VideoAspectRatio = 3;
    signal.ColorSpaceFormat = 3;
    signal.PixelFormat = 1;
    signal.FrameRateCode = 9;
    signal.hSyncPolarity = 1;
    ASSERT_EQ(ConfigVideoCaptureProperties(ctx.handle, &signal), 0);
    const HWL_HANDLE capture = ctx.graph.analog.videoDecode->hVcConnected;
    ASSERT_EQ(HwlVc_Connect(capture, HWL_OVL, gpAVSM->videoOutput[AVSM_VIDEOOUTPUT_PRIMARY].graph.hVideooverlay), 0);
    ctx.transactionId = 79;
    ctx.channelMajor = 3;
    ctx.channelMinor = 0;
    ctx.audioPid = ctx.videoPid = ctx.pcrPid = AVSM_NO_PID;
    monitor::open_path_queue(ctx.handle);
    monitor::settled();
    monitor::on_a_tick();
    const uint64_t fields_before = chip::capture::fields(0);
    const uint64_t started = pc::now_ns();
    avsm_start_analog(&ctx);
    // A millisecond at a time, every thread settled: the model's field count
    // at each report. The step waits until every other thread sleeps (the
    // capture's notification thread has handed its report over), however
    // long a loaded host takes to run it: a report left on its way would
    // count with the next field's.
    std::vector<uint64_t> reported_at;
    std::vector<monitor::Posted> posted;
    uint32_t reports = 0;
    for (int ms = 0; ms < 500 && posted.empty(); ++ms) {
      monitor::advance(1);
      ASSERT_TRUE(vyrtest::wait_until([] { return board::quiet(); }, "the threads asleep after a millisecond"));
      monitor::settled();
      const uint64_t written = chip::capture::fields(0) - fields_before;
      if (ctx.fieldReports > reports) reported_at.push_back(written);
      if (ctx.fieldReports == 0 && reports == 3) reported_at.push_back(written);  // the fourth ended them
      reports = ctx.fieldReports;
      for (monitor::Posted& p : monitor::received()) posted.push_back(p);
    }
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].event, AVSM_EVENT_PICTURE_READY);
    EXPECT_EQ(posted[0].words, (std::vector<uint32_t>{79, gpAVSM->pathState[0].startCounter, 3, 0, AVSM_NO_PID,
                                                      AVSM_NO_PID, AVSM_NO_PID, 0}));
    EXPECT_LT((pc::now_ns() - started) / monitor::kMs, 500u) << "before the quiet period's end";
    ASSERT_EQ(reported_at.size(), 4u) << "four reported fields";
    for (size_t i = 1; i < reported_at.size(); ++i) {
      EXPECT_EQ(reported_at[i], reported_at[i - 1] + 1) << "one report a field the model wrote";
    }
    EXPECT_GE(reported_at[0], 1u);
    EXPECT_EQ(ctx.streamState, AVSM_STREAM_RUNNING_AUDIO_ONLY);
    // The reports ended with the picture while the capture runs on; no event 7 follows.
    const uint64_t written = chip::capture::fields(0);
    monitor::advance(600);
    EXPECT_GT(chip::capture::fields(0), written) << "the capture runs on";
    EXPECT_EQ(ctx.fieldReports, 0u);
    EXPECT_TRUE(monitor::received().empty());
    avsm_stop_analog(&ctx, AVSM_STREAM_STOP_ALL);
  });
}

// ---- The real stream ---------------------------------------------------------------------------

const std::string kStream = std::string(VYR_DATA_DIR) + "/ts/atsc-av-psip.ts";

// Instance 0 as its sinks connect it for the main window and the TV sound
// (the overlay and display links, the decoder's frame stores for 720 x
// 480, the sound's decode branch), tuned to 10-1 of the stream, which
// plays into port B; the kernel's overlay engine shows decoder 0 on
// display 0.
AVSM_INSTANCE_CONTEXT& digital_on_the_stream() {
  avsmtest::initialise(kDigital);
  avsmtest::show_in_window(kDigital, AVSM_VIDEOOUTPUT_PRIMARY);
  avsmtest::connect_sound(kDigital, false);
  avsmtest::connect_playback(kDigital, false, false);
  AVSM_INSTANCE_CONTEXT& ctx = gpAVSM->instanceContext[kDigital];
  AVSM_DIGITAL_VIDEO_DECODE* v = ctx.graph.digital.videoDecode;
  AVSM_VIDEO_OUTPUT_GRAPH* window = avsmtest::window_copy(kDigital, AVSM_VIDEOOUTPUT_PRIMARY);
  EXPECT_EQ(HwlVdc_Connect(v->hVdc, HWL_OVL, window->hVideooverlay), 0);
  EXPECT_EQ(HwlStc_Connect(v->hSTC, HWL_DISP, window->hVideodisplay), 0);
  AVSM_DIGITAL_AUDIO_DECODE* a = ctx.graph.digital.pcmDecode;
  avsm_connect_pcm_decode(a, 0, gpAVSM->dmxHandle);
  EXPECT_EQ(HwlAp_Connect(a->hAp, HWL_AM, ctx.graph.digital.pcmPlayback[AUDIOOUTPUT_TV]->hAudioMixer), 0);
  EXPECT_EQ(Hwl_AudioContainerBind(a->hAc, 0x80000, 4096), 0);
  EXPECT_EQ(Hwl_AudioContainerSetFs(a->hAc, static_cast<uint32_t>(-1), 64), 0);
  const AVSM_PICTURE_SIZE size{720, 480};
  avsm_config_digital_video_buffers(ctx.handle, &size);
  ctx.transactionId = 77;
  ctx.channelMajor = 10;
  ctx.channelMinor = 1;
  ctx.audioType = 3;  // AC-3, as the programme map gives it
  const AvsmSelectedPids pids{kAudioPid, kVideoPid, kPcrPid};
  avsm_set_pids(&ctx, &pids);
  // The transport input on port B, as the path's reconfiguration sets it.
  const uint32_t input[10] = {1, 1, 1, 1, 1, 1, 1, 1, 0, 8};
  EXPECT_EQ(DMX_SetInputSettings(gpAVSM->dmxHandle, input), 0);
  EXPECT_EQ(picturetest::show_decoder(0), 0u);
  EXPECT_TRUE(chip::tsp_packet::play(chip::tsp_packet::kPortB, kStream.c_str()));
  return ctx;
}

// The stream and instance 0 stopped when a scenario ends, however it ends:
// a dead process's running stream interfaces would otherwise be stopped by
// the release path, whose handshake waits on a clock nobody moves.
struct StreamStop {
  ~StreamStop() {
    chip::tsp_packet::stop_playing(chip::tsp_packet::kPortB);
    if (gpAVSM) {
      // The decoder host answers the stop at a refresh: the clock goes on
      // meanwhile, on this thread, while another one stops.
      std::atomic<bool> stopped{false};
      std::thread stopper([&] {
        avsm_stop_digital(&gpAVSM->instanceContext[kDigital], AVSM_STREAM_STOP_ALL);
        stopped = true;
      });
      // Until the stop is done, however slowly the machine lets the other
      // thread run (the child's own deadline bounds a stop that never ends).
      while (!stopped) {
        pc::advance(5 * monitor::kMs);
        sched_yield();
      }
      stopper.join();
    }
    picturetest::stop_vblanks();
  }
};

// The manual clock on by `step_ms` at a time until `done` holds or `bound_ms`
// passed, every thread settled after each step: whether it held.
template <typename Done>
bool play_until(Done done, uint32_t bound_ms, uint32_t step_ms = 5) {
  for (uint32_t t = 0; t < bound_ms; t += step_ms) {
    monitor::settled();
    if (done()) return true;
    pc::advance(uint64_t{step_ms} * monitor::kMs);
  }
  monitor::settled();
  return done();
}

// The stream's first picture is due 0.75 s after its first packet (its
// PTS less the PCR then): a start at the first packet gives event 7 at
// 500 ms, and the frames the decoder model then shows of its own parse of
// PID 0x31 give one event 6; its sequence header gives one event 8.
// The stream's board: a child that played the stream leaves stream
// elements whose release handshakes count the chip's 27 MHz ticks, which
// follow the manual clock, so the clock goes on while the machine releases
// and powers off.
class AvsmStream : public AvsmMonitor {
 protected:
  void TearDown() override {
    std::atomic<bool> done{false};
    std::thread ticker([&] {
      while (!done) {
        pc::advance(monitor::kMs);
        sched_yield();
      }
    });
    AvsmMonitor::TearDown();
    done = true;
    ticker.join();
  }
};

TEST_F(AvsmStream, OnTheRealStreamTheDecodersOwnFramesMakeThePictureReadyAfterTheQuietPeriod) {
  in_child([] {
    g_test_thread = std::this_thread::get_id();
    VyrCore_HostSetSleeper(stream_sleep);
    StreamStop stop;
    AVSM_INSTANCE_CONTEXT& ctx = digital_on_the_stream();
    monitor::open_path_queue(ctx.handle);
    monitor::settled();
    const uint32_t stored_before = chip::mpeg::stats(0).stored;
    monitor::on_a_tick();
    avsm_start_digital(&ctx);
    const uint64_t started = pc::now_ns();
    std::vector<monitor::Posted> posted;
    const auto collect = [&](size_t n) {
      return [&posted, n] {
        for (monitor::Posted& p : monitor::received()) posted.push_back(p);
        return posted.size() >= n;
      };
    };
    ASSERT_TRUE(play_until(collect(1), 3000));
    EXPECT_EQ(posted[0].event, AVSM_EVENT_NO_PICTURE);
    EXPECT_EQ((pc::now_ns() - started) / monitor::kMs / 10, 50u) << "at 500 ms";
    EXPECT_LT(chip::mpeg::stats(0).stored - stored_before, 3u);
    ASSERT_TRUE(play_until(collect(2), 2000));
    EXPECT_EQ(posted[1].event, AVSM_EVENT_PICTURE_READY);
    EXPECT_EQ(posted[1].words, monitor::payload_of(ctx, gpAVSM->pathState[0].startCounter));
    EXPECT_GE(chip::mpeg::stats(0).stored - stored_before, 3u) << "the model's own pictures of PID 0x31";
    EXPECT_EQ(ctx.streamState, AVSM_STREAM_RUNNING_AUDIO_ONLY);
    // Nothing more is reported for the start while the stream plays on.
    EXPECT_FALSE(play_until(collect(3), 1000));

    // The stream's sequence header as the decoder reported it, once as event
    // 8 with the instance's channel: 720 x 480, progressive, frame-rate code 4
    // (29.97 Hz), aspect code 1 (square samples: ffprobe reads SAR 1:1, DAR
    // 3:2); the signal record changed to it.
    ASSERT_EQ(monitor::g_formatReports.size(), 1u) << "one event 8 for the stream";
    const std::vector<uint32_t>& w = monitor::g_formatReports[0].words;
    ASSERT_EQ(w.size(), 14u);
    EXPECT_EQ(w, (std::vector<uint32_t>{77, w[1], w[2], 1, w[4], 0, 4, 720, 480, 10, 1, 0, 1, 0}));
    EXPECT_EQ(ctx.VideoSignalInfo.VideoWindow.width, 720u);
    EXPECT_EQ(ctx.VideoSignalInfo.VideoWindow.height, 480u);
    EXPECT_EQ(ctx.VideoSignalInfo.FrameType, 5u);
    EXPECT_EQ(ctx.VideoSignalInfo.VideoAspectRatio, 1u);
    EXPECT_EQ(ctx.videoProperties.frame_rate_code, 4u);
  });
}

// The scan's preview of 10-1 on the real stream: instance 0 set up from
// scratch (the path's transport input on port B from the tuner's words,
// the main window, the 1080 buffers, the TV sound, the PIDs) and started;
// the decoder model's own frames of PID 0x31 give the answer with the
// picture; the scan's teardown leaves no copies.
struct Preview {
  std::atomic<int> answers{0};
  std::atomic<uint32_t> audio{9}, video{9};
  std::atomic<int32_t> major{0}, minor{0};
};
Preview g_preview;
void preview_done(uint32_t audio, uint32_t video, void* context, int32_t major, int32_t minor) {
  auto* p = static_cast<Preview*>(context);
  p->audio = audio;
  p->video = video;
  p->major = major;
  p->minor = minor;
  ++p->answers;
}

TEST_F(AvsmStream, AScanPreviewOfTheRealStreamReportsThePictureOfTheDecodersOwnFrames) {
  in_child([] {
    g_test_thread = std::this_thread::get_id();
    VyrCore_HostSetSleeper(stream_sleep);
    StreamStop stop;
    avsmtest::initialise(kDigital);
    AVSM_INSTANCE_CONTEXT& ctx = gpAVSM->instanceContext[kDigital];
    EXPECT_EQ(picturetest::show_decoder(0), 0u);
    AvsmPlayRequest request{};
    request.audio_pid = kAudioPid;
    request.video_pid = kVideoPid;
    request.pcr_pid = kPcrPid;
    request.major = 10;
    request.minor = 1;
    request.audio_type = 3;  // AC-3
    request.input.InputKind = BCM_INPUT_KIND_TUNER;
    // The transport input's words: port B (mode 8), its options on.
    uint32_t* w = reinterpret_cast<uint32_t*>(&request.input);
    for (uint32_t i = 3; i <= 11; ++i) w[i] = 1;
    w[1] = 1;
    w[2] = 2;
    request.tuner = 0;
    EXPECT_TRUE(chip::tsp_packet::play(chip::tsp_packet::kPortB, kStream.c_str()));
    monitor::settled();
    monitor::on_a_tick();
    EXPECT_EQ(AVSM_PlayChannel(&request, preview_done, &g_preview, 10, 1), 0);
    EXPECT_EQ(gpAVSM->playRequest.active, 1u);
    EXPECT_EQ(gpAVSM->pathInstance[0], 0);
    ASSERT_NE(ctx.graph.digital.videoDecode, nullptr);
    ASSERT_NE(ctx.graph.digital.pcmDecode, nullptr);
    EXPECT_EQ(ctx.streamState, AVSM_STREAM_RUNNING);
    EXPECT_EQ(ctx.lastDecodedFormat[1], 1920u);
    EXPECT_EQ(filter_pid(ctx.graph.digital.videoDecode->videoPidFilter), kVideoPid);
    EXPECT_EQ(filter_pid(ctx.graph.digital.pcmDecode->audioPidFilter), kAudioPid);
    // The monitor thread sleeps on the board clock while it looks for the
    // sound, so the clock moves on without waiting for it to settle.
    const auto answered = [](int n, uint32_t bound_ms) {
      for (uint32_t t = 0; t < bound_ms && g_preview.answers.load() < n; t += 5) {
        pc::advance(5 * monitor::kMs);
        sched_yield();
      }
      return g_preview.answers.load() >= n;
    };
    ASSERT_TRUE(answered(1, 5000));
    EXPECT_EQ(g_preview.major.load(), 10);
    EXPECT_EQ(g_preview.minor.load(), 1);
    // The first answer comes from the start's quiet period, before the
    // stream's first picture (due 0.75 s after its first packet); the
    // decoder model's own fifth frame of PID 0x31 then reports the picture.
    ASSERT_TRUE(answered(2, 3000));
    EXPECT_EQ(g_preview.video.load(), 1u) << "the decoder's own frames";
    EXPECT_EQ(g_preview.audio.load(), 1u) << "the audio decoder's frame lock on the AC-3 of PID 0x34";
    uint32_t coding = 9, mode = 9, third = 9;
    EXPECT_EQ(AVSM_GetAudioStreamStatus(ctx.handle, &coding, &mode, &third), 0);
    EXPECT_EQ(coding, 3u) << "AC-3";
    EXPECT_EQ(mode, 2u) << "two channels";
    EXPECT_EQ(gpAVSM->playRequest.done, 0u);
    EXPECT_FALSE(answered(3, 1000)) << "the frame reports are off";
    // The scan's teardown, while the clock goes on for the decoder host's answers.
    std::atomic<bool> torn{false};
    std::thread teardown([&] {
      AVSM_StopAndDisconnect();
      torn = true;
    });
    while (!torn) {
      pc::advance(5 * monitor::kMs);
      sched_yield();
    }
    teardown.join();
    EXPECT_EQ(ctx.graph.digital.videoDecode, nullptr);
    EXPECT_EQ(ctx.graph.digital.pcmDecode, nullptr);
    EXPECT_EQ(gpAVSM->playRequest.active, 0u);
  });
}

}  // namespace
