// The source and channel entries on the real chip library and
// demultiplexer of a host machine: a path released by handle 0, stops of
// stored or stopped instances, standby and wake-up, the signal records and
// the digital sound's stream status, and the channel rules as one table
// (what a channel change stops and restarts, what it only stores), with the
// audio programme switch.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tvapp/BCM/base/bcm_records.h"
#include "tvapp/TMW/AVSM/AVSM.h"
#include "tvapp/TMW/AVSM/avsm_context.h"
#include "tvapp/TMW/AVSM/avsm_ops.h"
#include "tvapp/TMW/AVSM/avsm_testing.h"
#include "tvapp/TMW/DMX/dmx.h"
#include "tvapp/TMW/DMX/dmx_internal.h"
#include "tvapp/chiplib/overlay/ovl_state.h"
#include "tvapp/chiplib/fw/hwl_context.h"

namespace {

using avsmtest::count;

constexpr uint32_t kDigital = 0, kAnalog = 1;
// The clock reference shares PID 0x31 with the video, while the audio has its own, so a change of
// the audio PID alone leaves the other two as they were.
constexpr uint32_t kAudioPid = 0x34, kVideoPid = 0x31, kPcrPid = 0x31;
constexpr uint32_t kAc3 = 3, kMpegAudio = 1;

class AvsmSource : public avsmtest::Board {};

// Instance 0 shown in the main window of path 0 with its TV sound, tuned to
// 10-1 in transaction 77 and running.
AVSM_INSTANCE_CONTEXT& digital_running(uint32_t video_pid = kVideoPid) {
  // The window, the sound and the playback are connected and the PIDs set before the start, which
  // comes last so that it finds the complete graph. The returned reference points into the
  // module's own array, so a test sees later changes through it. Passing AVSM_NO_PID gives an
  // instance that runs with sound only.
  avsmtest::initialise(kDigital);
  avsmtest::show_in_window(kDigital, AVSM_VIDEOOUTPUT_PRIMARY);
  avsmtest::connect_sound(kDigital, false);
  avsmtest::connect_playback(kDigital, false, false);
  AVSM_INSTANCE_CONTEXT& ctx = gpAVSM->instanceContext[kDigital];
  ctx.transactionId = 77;
  ctx.channelMajor = 10;
  ctx.channelMinor = 1;
  ctx.audioType = kAc3;
  const AvsmSelectedPids pids{kAudioPid, video_pid, kPcrPid};
  avsm_set_pids(&ctx, &pids);
  avsm_start_digital(&ctx);
  return ctx;
}

// Looks the handle up in the demultiplexer's own table, so the tests see the PID really in the
// filter and not the one the instance remembers. An unknown handle gives 0, which is none of the
// PIDs expected here.
uint32_t filter_pid(HWL_HANDLE filter) {
  const DmxPipe& pipe = gpDMX->instanceContext[0].graph.pipe;
  for (uint32_t i = 0; i < DMX_PID_FILTERS; ++i) {
    if (pipe.pidFilter[i].pidFilterHandle == filter) return pipe.pidFilter[i].pid;
  }
  return 0;
}

TEST_F(AvsmSource, TheChannelRulesStopAndRestartOnlyWhatTheChangeNeeds) {
  in_child([] {
    struct Row {
      const char* what;
      uint32_t running_video_pid;  // 0: the instance is stopped first
      uint32_t transaction;
      bool with_pids;
      AvsmSelectedPids pids;
      uint32_t audio_kind;
      uint32_t video_stops, audio_stops;
      uint32_t state;
      uint32_t audio_pid;  // in the instance afterwards
    };
    // The helper leaves transaction 77, audio type 3 and PIDs 0x34 and 0x31, and each row departs
    // from that. A new audio PID alone stops nothing. Video that appears restarts the video only,
    // and another audio type the audio only. Transaction 78 restarts both even with equal PIDs. A
    // stopped instance goes to state 2 with the PIDs stored, and a call without PIDs stops nothing
    // although its transaction is new.
    const Row rows[] = {
        {"same transaction, type and presence", kVideoPid, 77, true, {0x44, kVideoPid, kPcrPid}, kAc3, 0, 0, 1, 0x44},
        {"video from 8191 to real", AVSM_NO_PID, 77, true, {kAudioPid, kVideoPid, kPcrPid}, kAc3, 1, 0, 1, kAudioPid},
        {"another audio type", kVideoPid, 77, true, {kAudioPid, kVideoPid, kPcrPid}, kMpegAudio, 0, 1, 1, kAudioPid},
        {"a new transaction", kVideoPid, 78, true, {kAudioPid, kVideoPid, kPcrPid}, kAc3, 1, 1, 1, kAudioPid},
        {"a stopped instance stores", 0, 78, true, {0x45, AVSM_NO_PID, kPcrPid}, kAc3, 0, 0, 2, 0x45},
        {"no PIDs: channel and transaction only", kVideoPid, 79, false, {}, kAc3, 0, 0, 1, kAudioPid},
    };
    for (const Row& row : rows) {
      SCOPED_TRACE(row.what);
      // Even the row for a stopped instance is started first, with the usual video PID, and then
      // stopped, so its PIDs and graph are those of an instance that has run.
      AVSM_INSTANCE_CONTEXT& ctx = digital_running(row.running_video_pid ? row.running_video_pid : kVideoPid);
      if (!row.running_video_pid) AVSM_Stop(ctx.handle, AVSM_STREAM_STOP_ALL);
      // Set after the start, because starting the video moves the monitor to a state of its own.
      g_avsmMonitor[0].monitorState = AVSM_MONITOR_QUIET;  // a report pending for the path
      const uint32_t state_before = ctx.streamState;
      steps::clear();
      const AvsmChannel channel{11, 2};
      {
        avsmtest::Watch watch;
        // A null PID pointer, not a record of zeros, is what asks for the channel and transaction
        // alone.
        EXPECT_EQ(
            AVSM_SetChannel(ctx.handle, row.transaction, &channel, row.with_pids ? &row.pids : nullptr, row.audio_kind),
            0);
      }
      EXPECT_EQ(count("HwlVdc_Stop"), row.video_stops);
      EXPECT_EQ(count("HwlAdc_Stop"), row.audio_stops);
      EXPECT_EQ(ctx.transactionId, row.transaction);
      EXPECT_EQ(ctx.channelMajor, 11);
      EXPECT_EQ(ctx.channelMinor, 2);
      EXPECT_EQ(ctx.audioPid, row.audio_pid);
      // Without PIDs the stream state must be the one from before the call, so it was saved after
      // the optional stop.
      EXPECT_EQ(ctx.streamState, row.with_pids ? row.state : state_before);
      // A new transaction drops the pending report; a restart's video start waits for its own picture, in the
      // same transaction too. (The monitor thread may have taken the restart's record into its quiet period
      // already, or not yet on a loaded host.)
      const uint32_t m = g_avsmMonitor[0].monitorState;
      // The state was read once, so both comparisons judge the same value while the monitor thread
      // runs. Transaction 77 without a video restart keeps the planted report. The stopped
      // instance with 78 and the call without PIDs with 79 both drop it, so dropping depends on
      // the transaction and not on a restart.
      if (row.video_stops) {
        EXPECT_TRUE(m == AVSM_MONITOR_WAITING || m == AVSM_MONITOR_QUIET) << m;
      } else if (row.transaction == 77) {
        EXPECT_EQ(m, AVSM_MONITOR_QUIET);
      } else {
        EXPECT_EQ(m, AVSM_MONITOR_IDLE);
      }
      // Only a running instance has to show the new PID in its filter. In the first row this is
      // 0x44, reached without stopping the audio decoder.
      if (row.with_pids && row.state == 1) {
        EXPECT_EQ(filter_pid(ctx.graph.digital.pcmDecode->audioPidFilter), row.audio_pid) << "in the running filter";
        EXPECT_EQ(ctx.audioType, row.audio_kind);
      }
      if (row.state == 2) {
        EXPECT_EQ(ctx.noVideo, AVSM_NO_VIDEO) << "video PID 8191";
      }
      // Stops the instance so that the next row's set-up starts from a stopped one.
      AVSM_Stop(ctx.handle, AVSM_STREAM_STOP_ALL);
    }
  });
}

TEST_F(AvsmSource, AnotherAudioProgrammeOfAnotherTypeRestartsTheMainAudioAndTheSameTypeOnlyItsPid) {
  in_child([] {
    AVSM_INSTANCE_CONTEXT& ctx = digital_running();
    {
      avsmtest::Watch watch;
      EXPECT_EQ(AVSM_SetAudioChannel(ctx.handle, 0x44, kAc3), 0);
    }
    // With the same type the new PID 0x44 is put into the running filter and the decoder is never
    // stopped.
    EXPECT_EQ(count("HwlAdc_Stop"), 0u);
    EXPECT_EQ(filter_pid(ctx.graph.digital.pcmDecode->audioPidFilter), 0x44u);
    // The counts add up over several watches, so they are cleared to make the single stop and
    // start below belong to the second change.
    steps::clear();
    {
      avsmtest::Watch watch;
      EXPECT_EQ(AVSM_SetAudioChannel(ctx.handle, 0x45, kMpegAudio), 0);
    }
    EXPECT_EQ(count("HwlAdc_Stop"), 1u);
    EXPECT_EQ(count("HwlAdc_Start"), 1u);
    EXPECT_EQ(count("HwlVdc_Stop"), 0u) << "the video runs on";
    EXPECT_EQ(ctx.audioType, kMpegAudio);
    EXPECT_EQ(filter_pid(ctx.graph.digital.pcmDecode->audioPidFilter), 0x45u);
    // A stopped instance is left as it is.
    AVSM_Stop(ctx.handle, AVSM_STREAM_STOP_ALL);
    // The call succeeds but stores nothing, so 0x45 stays. This differs from AVSM_SetChannel,
    // which does store new PIDs in a stopped instance.
    EXPECT_EQ(AVSM_SetAudioChannel(ctx.handle, 0x46, kAc3), 0);
    EXPECT_EQ(ctx.audioPid, 0x45u);
    EXPECT_EQ(AVSM_SetAudioChannel(0x108, 0x46, kAc3), AVSM_ERROR_BAD_HANDLE);
  });
}

TEST_F(AvsmSource, APathIsReleasedByHandleZeroAndAssignedWithAFreshInstanceRecord) {
  in_child([] {
    AVSM_INSTANCE_CONTEXT& ctx = digital_running();
    // Five bits are set so that the one left over stands out: 0x1F becomes 0x04 when the path is
    // assigned. The counter gets a non-zero value for the same reason.
    gpAVSM->pathState[0].flags = 0x1F;
    gpAVSM->pathState[0].startCounter = 5;
    ASSERT_EQ(AVSM_SetInputSource(ctx.handle, 0), 0);
    // The entry holds an instance number, so 0 means instance 0 and a free path is marked by -1.
    EXPECT_EQ(gpAVSM->pathInstance[0], 0);
    EXPECT_EQ(gpAVSM->pathState[0].flags, 0x04u) << "only the format-change blank stays";
    EXPECT_EQ(gpAVSM->pathState[0].startCounter, 0u);
    EXPECT_EQ(ctx.transactionId, 0u);
    EXPECT_EQ(ctx.SourcePath, 0u);
    const uint32_t state = ctx.streamState;
    // Handle 0 is a request to release the path and not a bad handle, unlike 0x10 below. The
    // instance keeps its stream state, so releasing a path doesn't stop what was running on it.
    ASSERT_EQ(AVSM_SetInputSource(0, 0), 0);
    EXPECT_EQ(gpAVSM->pathInstance[0], -1) << "the path only";
    EXPECT_EQ(ctx.streamState, state) << "no instance changed";
    EXPECT_EQ(AVSM_SetInputSource(0x10, 0), AVSM_ERROR_BAD_HANDLE);
  });
}

TEST_F(AvsmSource, StopsOfStoredOrStoppedInstancesDoNothingAndStandbyParksThem) {
  in_child([] {
    AVSM_INSTANCE_CONTEXT& ctx = digital_running();
    for (uint32_t state : {AVSM_STREAM_PIDS_STORED, AVSM_STREAM_STOPPED}) {
      const uint32_t kept = ctx.streamState;
      // The state is overwritten while the decoders are really running, so a stop that ignored it
      // would have something to stop and would show up in the calls. The true state is put back at
      // the end of the round, or the real stop after the loop would do nothing either.
      ctx.streamState = state;
      steps::clear();
      {
        avsmtest::Watch watch;
        EXPECT_EQ(AVSM_Stop(ctx.handle, AVSM_STREAM_STOP_ALL), 0);
      }
      EXPECT_TRUE(avsmtest::calls_of("Hwl").empty()) << state;
      EXPECT_TRUE(avsmtest::calls_of("DMX_").empty()) << state;
      ctx.streamState = kept;
    }
    AVSM_Stop(ctx.handle, AVSM_STREAM_STOP_ALL);
    EXPECT_EQ(ctx.streamState, AVSM_STREAM_STOPPED);
    // Here 1 parks the instance in standby and 0 wakes it. Standby clears the PIDs to 0, not to
    // AVSM_NO_PID, and waking leads only to the stopped state, so the stream has to be given its
    // PIDs and started again.
    ASSERT_EQ(AVSM_EnableStream(ctx.handle, 1), 0);
    EXPECT_EQ(ctx.streamState, AVSM_STREAM_STANDBY);
    EXPECT_EQ(ctx.audioPid, 0u);
    EXPECT_EQ(ctx.videoPid, 0u);
    EXPECT_EQ(ctx.pcrPid, 0u);
    ASSERT_EQ(AVSM_EnableStream(ctx.handle, 0), 0);
    EXPECT_EQ(ctx.streamState, AVSM_STREAM_STOPPED);
    EXPECT_EQ(AVSM_EnableStream(0x407, 0), AVSM_ERROR_BAD_HANDLE);
  });
}

TEST_F(AvsmSource, SignalRecordsAndTheSoundsStreamStatus) {
  in_child([] {
    avsmtest::initialise(kDigital);
    const uint32_t analog = avsmtest::initialise(kAnalog);
    AVSM_INSTANCE_CONTEXT& a = gpAVSM->instanceContext[kAnalog];
    AudioSignalInfo in{};
    in.SamplingFrequency = 48000;
    EXPECT_EQ(AVSM_SetAudioSignalInfo(analog, &in), 0);
    AudioSignalInfo out{};
    EXPECT_EQ(AVSM_GetAudioSignalInfo(analog, &out), 0);
    EXPECT_EQ(out.SamplingFrequency, 48000u);
    // A null record is refused with a result code in both directions, while the handle itself is
    // good.
    EXPECT_EQ(AVSM_GetAudioSignalInfo(analog, nullptr), AVSM_ERROR_UNKNOWN_CODE);
    EXPECT_EQ(AVSM_SetAudioSignalInfo(analog, nullptr), AVSM_ERROR_UNKNOWN_CODE);
    // A digital instance keeps its own record and leaves the caller's.
    AudioSignalInfo mine{};
    mine.SamplingFrequency = 32000;
    // On a digital instance both calls answer 0 without moving data: 48000 isn't handed back, and
    // the caller's 32000 is still there afterwards. Success therefore doesn't mean that the record
    // was filled.
    EXPECT_EQ(AVSM_SetAudioSignalInfo(gpAVSM->instanceContext[kDigital].handle, &in), 0);
    EXPECT_EQ(AVSM_GetAudioSignalInfo(gpAVSM->instanceContext[kDigital].handle, &mine), 0);
    EXPECT_EQ(mine.SamplingFrequency, 32000u);
    // The rectangle takes its height before its width, so 240 and 720 stand for a picture 720
    // wide.
    a.VideoSignalInfo.VideoWindow = HWL_RECT{0, 0, 240, 720};
    AvsmVideoSignalInfo video{};
    EXPECT_EQ(AVSM_GetVideoSignalInfo(analog, &video), 0);
    // The public record and the module's own have the same layout, which lets the test read the
    // width through the inner type.
    const auto* as_record = reinterpret_cast<const VideoSignalInfo*>(&video);
    EXPECT_EQ(as_record->VideoWindow.width, 720u);
    // Stream status: an analogue instance, and a digital one without its TV sound, report 2, 0, 0.
    for (uint32_t h : {analog, gpAVSM->instanceContext[kDigital].handle}) {
      // Starting from 9 shows that each of the three outputs is written, the zeros included.
      uint32_t coding = 9, mode = 9, third = 9;
      EXPECT_EQ(AVSM_GetAudioStreamStatus(h, &coding, &mode, &third), 0);
      EXPECT_EQ(coding, 2u);
      EXPECT_EQ(mode, 0u);
      EXPECT_EQ(third, 0u);
    }
    uint32_t c = 0, m = 0, t = 0;
    EXPECT_EQ(AVSM_GetAudioStreamStatus(0x100, &c, &m, &t), AVSM_ERROR_BAD_HANDLE);
  });
}

// ---- Video sinks ---------------------------------------------------------------------------------

TEST_F(AvsmSource, VideoSinksShareOneDecodeCopyAndTheVcrWindowTakesOnlyTheClock) {
  in_child([] {
    const uint32_t h = avsmtest::initialise(kDigital);
    AVSM_INSTANCE_CONTEXT& ctx = gpAVSM->instanceContext[kDigital];
    // This is the module's shared decoder record. An instance gets a copy of it for its graph, and
    // the clock handle expected below is taken from here.
    const AVSM_DIGITAL_VIDEO_DECODE& kept = gpAVSM->digitalVideoDecode[AVSM_VIDEO_DECODE_1];
    {
      avsmtest::Watch watch;
      EXPECT_EQ(AVSM_VideoSink(h, AVSM_VIDEOSINK_CONNECT_VCR, 0), 0);
    }
    EXPECT_EQ(count("HwlOvl_Connect"), 0u) << "no overlay for the VCR window";
    ASSERT_EQ(count("HwlStc_Connect"), 1u);
    EXPECT_EQ(avsmtest::calls({"HwlStc_Connect"})[0].words[0], avsmtest::word(kept.hSTC));
    // The clock is connected straight to the window's display: word 0 is the source clock and word
    // 2 the display that takes it.
    EXPECT_EQ(avsmtest::calls({"HwlStc_Connect"})[0].words[2],
              avsmtest::word(gpAVSM->videoOutput[AVSM_VIDEOSINK_CONNECT_VCR].graph.hVideodisplay));
    ASSERT_NE(ctx.graph.digital.videoDecode, nullptr);
    // The copy begins as stopped, since connecting a window doesn't start the decoding.
    EXPECT_EQ(ctx.graph.digital.videoDecode->stopped, 1u);
    EXPECT_EQ(gpAVSM->videoOutput[AVSM_VIDEOSINK_CONNECT_VCR].connectedInstance, 0);
    EXPECT_EQ(AVSM_VideoSink(h, AVSM_VIDEOSINK_DISCONNECT_VCR, 0), 0);
    // The copy lives as long as a window uses it, so a pointer to it must not be kept beyond the
    // last disconnect.
    EXPECT_EQ(ctx.graph.digital.videoDecode, nullptr) << "freed with its last window";
    EXPECT_EQ(gpAVSM->videoOutput[AVSM_VIDEOSINK_CONNECT_VCR].connectedInstance, -1);

    // The main and PIP windows share the one decode copy, freed with the last.
    steps::clear();
    {
      avsmtest::Watch watch;
      EXPECT_EQ(AVSM_VideoSink(h, AVSM_VIDEOSINK_CONNECT_PRIMARY, 0), 0);
      EXPECT_EQ(AVSM_VideoSink(h, AVSM_VIDEOSINK_CONNECT_PIP, 0), 0);
    }
    // Each window gets its own clock connection although the two share one decode copy.
    EXPECT_EQ(count("HwlStc_Connect"), 2u);
    for (uint32_t w : {AVSM_VIDEOOUTPUT_PRIMARY, AVSM_VIDEOOUTPUT_PIP}) {
      const OvlSharedRecord* overlay = avsmtest::overlay_record(gpAVSM->videoOutput[w].graph.hVideooverlay);
      ASSERT_NE(overlay, nullptr);
      EXPECT_EQ(overlay->in_connected, 1u) << "the decoder feeds window " << w;
      EXPECT_EQ(overlay->in_component, HWL_VDC);
    }
    // The address is kept to show that the same copy survives the first disconnect and isn't
    // replaced by a new one.
    AVSM_DIGITAL_VIDEO_DECODE* copy = ctx.graph.digital.videoDecode;
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(ctx.graph.digital.videoDisplay[AVSM_VIDEOOUTPUT_PRIMARY], nullptr);
    EXPECT_NE(ctx.graph.digital.videoDisplay[AVSM_VIDEOOUTPUT_PIP], nullptr);
    EXPECT_EQ(AVSM_VideoSink(h, AVSM_VIDEOSINK_DISCONNECT_PRIMARY, 0), 0);
    EXPECT_EQ(ctx.graph.digital.videoDecode, copy) << "the PIP window still shows it";
    EXPECT_EQ(ctx.graph.digital.videoDisplay[AVSM_VIDEOOUTPUT_PRIMARY], nullptr);
    // The VCR window, never connected, is left alone.
    EXPECT_EQ(AVSM_VideoSink(h, AVSM_VIDEOSINK_DISCONNECT_VCR, 0), 0);
    // Disconnecting a window that was never connected must not count as the last one leaving, or
    // the PIP window would lose its decoder.
    EXPECT_EQ(ctx.graph.digital.videoDecode, copy);
    EXPECT_EQ(AVSM_VideoSink(h, AVSM_VIDEOSINK_DISCONNECT_PIP, 0), 0);
    EXPECT_EQ(ctx.graph.digital.videoDecode, nullptr);
    EXPECT_EQ(AVSM_VideoSink(0x10, AVSM_VIDEOSINK_CONNECT_PRIMARY, 0), AVSM_ERROR_BAD_HANDLE);
  });
}

// ---- Video properties and the path's reconfiguration ---------------------------------------------------

TEST_F(AvsmSource, ADecodedPictureFormatBecomesTheDigitalInstancesSignalRecord) {
  in_child([] {
    const uint32_t h = avsmtest::initialise(kDigital);
    avsmtest::show_in_window(kDigital, AVSM_VIDEOOUTPUT_PRIMARY);
    AVSM_INSTANCE_CONTEXT& ctx = gpAVSM->instanceContext[kDigital];
    struct Row {
      AvsmResolution format;
      uint32_t height, frame_type, aspect;
    };
    // clang-format off
    const Row rows[] = {{{1, 1920, 1080}, 540, 3, 3}, {{0, 1280, 720}, 720, 5, 3}, {{0, 720, 480}, 480, 5, 2},
                        {{1, 720, 480}, 240, 3, 2}};
    // clang-format on
    for (const Row& row : rows) {
      // The first member of the format decides height and frame type: with 1 the height is halved,
      // so 1080 becomes 540 and 480 becomes 240, with frame type 3; with 0 the height stays and
      // the type is 5. The aspect is 3 for the widths 1920 and 1280 and 2 for 720.
      SCOPED_TRACE(row.format.height);
      steps::clear();
      {
        avsmtest::Watch watch;
        EXPECT_EQ(AVSM_SetVideoProperties(h, nullptr, &row.format), 0);
      }
      const VideoSignalInfo& v = ctx.VideoSignalInfo;
      EXPECT_EQ(v.VideoWindow.width, row.format.width);
      EXPECT_EQ(v.VideoWindow.height, row.height);
      EXPECT_EQ(v.FrameType, row.frame_type);
      EXPECT_EQ(v.VideoAspectRatio, row.aspect);
      // The last format is kept as the decoder gave it, so element 2 holds 1080 where the signal
      // record has 540.
      EXPECT_EQ(ctx.lastDecodedFormat[0], row.format.scan);
      EXPECT_EQ(ctx.lastDecodedFormat[2], row.format.height);
      avsmtest::expect_in_order(
          avsmtest::calls(),
          {{"BCM_GetInputVideoSignalInfo", {0}}, {"BCM_SetInputVideoSignalInfo", {0}}, {"HwlVdc_GetFrameStoreSize"}});
    }
    // Without a format the buffers are configured for none and nothing is rebuilt.
    const VideoSignalInfo before = ctx.VideoSignalInfo;
    EXPECT_EQ(AVSM_SetVideoProperties(h, nullptr, nullptr), 0);
    EXPECT_EQ(ctx.VideoSignalInfo.VideoWindow.height, before.VideoWindow.height);
    // The remembered width goes back to 0 although the signal record keeps the last picture, so
    // the two can differ.
    EXPECT_EQ(ctx.lastDecodedFormat[1], 0u);
    EXPECT_EQ(AVSM_SetVideoProperties(0x9, nullptr, nullptr), AVSM_ERROR_BAD_HANDLE);
  });
}

TEST_F(AvsmSource, AnUnusableAnalogueSignalAnswers14AndAPendingOneStaysPending) {
  in_child([] {
    avsmtest::initialise(kDigital);
    const uint32_t h = avsmtest::initialise(kAnalog);
    avsmtest::show_in_window(kAnalog, AVSM_VIDEOOUTPUT_PRIMARY);
    AVSM_INSTANCE_CONTEXT& ctx = gpAVSM->instanceContext[kAnalog];
    ctx.InputConfig.InputKind = BCM_INPUT_KIND_COMPONENT;
    // A signal the capture cannot take.
    VideoSignalInfo s{};
    s.Unsupported = 1;
    s.VideoWindow = HWL_RECT{0, 0, 540, 1920};
    s.FrameType = 3;
    // Bit 0x01 marks a signal that is waiting on the path, and signalInfo is the record a later
    // call without one falls back on.
    gpAVSM->pathState[0].flags = 0x01;
    gpAVSM->pathState[0].signalInfo = s;
    const auto* given = reinterpret_cast<const AvsmVideoSignalInfo*>(&s);
    EXPECT_EQ(AVSM_SetVideoProperties(h, given, nullptr), AVSM_ERROR_UNKNOWN_CODE);
    // The refused record is still stored in the instance, so an error result doesn't mean that
    // nothing changed.
    EXPECT_EQ(ctx.VideoSignalInfo.Unsupported, 1u);
    EXPECT_EQ(gpAVSM->pathState[0].flags & 0x01, 0x01u) << "the pending signal stays pending";
    // Without a record the pending one is checked at once; the instance is not blanked, so it stays pending.
    ctx.VideoSignalInfo.VideoMuted = 1;
    EXPECT_EQ(AVSM_SetVideoProperties(h, nullptr, nullptr), AVSM_ERROR_UNKNOWN_CODE);
    EXPECT_EQ(gpAVSM->pathState[0].flags & 0x01, 0x01u);
    // A usable signal with its picture muted blanks the path's windows for the format change.
    s.Unsupported = 0;
    s.VideoMuted = 1;
    // The pending mark and the instance's muted flag are cleared first, so the muted state and the
    // blanking bit expected below can only come from this call.
    gpAVSM->pathState[0].flags = 0;
    ctx.VideoSignalInfo.VideoMuted = 0;
    EXPECT_EQ(AVSM_SetVideoProperties(h, given, nullptr), 0);
    EXPECT_EQ(ctx.VideoSignalInfo.VideoMuted, 1u);
    EXPECT_EQ(gpAVSM->pathState[0].flags & AVSM_PATH_FORMAT_BLANK, AVSM_PATH_FORMAT_BLANK);
    // The next usable one configures the capture and ends the blanking.
    s.VideoMuted = 0;
    s.PixelFormat = 2;
    {
      avsmtest::Watch watch;
      // This pair of calls shows the cycle of a format change: a muted record sets
      // AVSM_PATH_FORMAT_BLANK, and the next usable unmuted one sets up the capture and clears the
      // bit.
      EXPECT_EQ(AVSM_SetVideoProperties(h, given, nullptr), 0);
    }
    EXPECT_EQ(ctx.VideoSignalInfo.VideoMuted, 0u);
    EXPECT_EQ(gpAVSM->pathState[0].flags & AVSM_PATH_FORMAT_BLANK, 0u);
    EXPECT_EQ(ctx.VideoSignalInfo.VideoWindow.width, 1920u) << "the capture's record";
    avsmtest::expect_in_order(avsmtest::calls(), {{"HwlVc_SetCapPortInpSrc"}});
  });
}

TEST_F(AvsmSource, ADigitalPathsTransportInputIsSetAndItsPidsCleared) {
  in_child([] {
    const uint32_t h = avsmtest::initialise(kDigital);
    AVSM_INSTANCE_CONTEXT& ctx = gpAVSM->instanceContext[kDigital];
    // Real PIDs are put in beforehand, so the AVSM_NO_PID expected below must have been written by
    // the call.
    ctx.audioPid = ctx.videoPid = ctx.pcrPid = 0x31;
    InputConfig config{};
    config.InputKind = BCM_INPUT_KIND_TUNER;
    uint32_t* w = reinterpret_cast<uint32_t*>(&config);
    // Each word gets 100 plus its index, so a value in the recorded call tells which word it came
    // from: 103 is word 3. The loop starts at 1 to leave the input kind in word 0 alone. Words 1
    // and 2 are then overwritten because they choose the mode.
    for (uint32_t i = 1; i <= 11; ++i) w[i] = 100 + i;
    w[1] = 1;
    w[2] = 2;
    config.VideoSignalInfo.FrameType = 3;
    config.AudioSignalInfo.SamplingFrequency = 48000;
    steps::clear();
    {
      avsmtest::Watch watch;
      EXPECT_EQ(AVSM_ReconfigureVideoPath(h, 6, 41, 1, &config, 1), 0);
    }
    // Words 3, 4, 5, 11, 7, 8, 9, 10 and 11 and the mode (8: word 2 is 2, word 1 is 1); the last word, 2, is not read.
    avsmtest::expect_in_order(
        avsmtest::calls(),
        {{"DMX_SetInputSettings", {gpAVSM->dmxHandle, 103, 104, 105, 111, 107, 108, 109, 110, 111, 8}}});
    EXPECT_EQ(ctx.audioPid, AVSM_NO_PID);
    EXPECT_EQ(ctx.videoPid, AVSM_NO_PID);
    EXPECT_EQ(ctx.pcrPid, AVSM_NO_PID);
    // The arguments 6, 41 and 1 end up as path argument, transaction and window flags. They differ
    // from the words of the configuration, so a mix-up would show.
    EXPECT_EQ(ctx.videoPathArg, 6u);
    EXPECT_EQ(ctx.transactionId, 41u);
    EXPECT_EQ(ctx.windowFlags, 1u);
    EXPECT_EQ(ctx.InputConfig.InputKind, BCM_INPUT_KIND_TUNER);
    EXPECT_EQ(ctx.VideoSignalInfo.FrameType, 3u);
    EXPECT_EQ(ctx.AudioSignalInfo.SamplingFrequency, 48000u);
    // The other modes of the words.
    struct Mode {
      uint32_t w1, w2, mode;
    };
    // With the call above, the four combinations of words 1 and 2 are covered: 1 and 2 give 8, 0
    // and 2 give 1, 1 and 0 give 16, and 0 and 0 give 2.
    for (const Mode& m : {Mode{0, 2, 1}, Mode{1, 0, 16}, Mode{0, 0, 2}}) {
      w[1] = m.w1;
      w[2] = m.w2;
      steps::clear();
      {
        avsmtest::Watch watch;
        // Handle 0 still sets the demultiplexer's input but has no instance to store into, so
        // transaction 42 is not kept anywhere in this one.
        EXPECT_EQ(AVSM_ReconfigureVideoPath(0, 6, 42, 1, &config, 1), 0);
      }
      const std::vector<avsmtest::Call> set = avsmtest::calls({"DMX_SetInputSettings"});
      ASSERT_EQ(set.size(), 1u);
      // Word 10 is the last of the call, after the demultiplexer handle and nine settings.
      EXPECT_EQ(set[0].words[10], m.mode) << m.w1 << " " << m.w2;
    }
    EXPECT_EQ(ctx.transactionId, 41u) << "handle 0 stores nothing";
    // A component input has the next mode detection read board control's signal.
    config.InputKind = BCM_INPUT_KIND_COMPONENT;
    gpAVSM->pathState[0].flags = 0;
    ctx.SourcePath = 0;
    EXPECT_EQ(AVSM_ReconfigureVideoPath(h, 6, 43, 0, &config, 1), 0);
    // The mark 0x10 is set on the path the instance is on, which is why SourcePath was put to 0
    // and the flags cleared before the call.
    EXPECT_EQ(gpAVSM->pathState[0].flags & 0x10, 0x10u);
    EXPECT_EQ(AVSM_ReconfigureVideoPath(0x20, 6, 43, 0, &config, 1), AVSM_ERROR_BAD_HANDLE);
  });
}

}  // namespace
