// The stream manager's empty steps for the middleware: each entry records
// its words and answers as scripted, unscripted ones clear their outputs,
// a scripted audio signal record arrives whole, and previews are answered
// as a test chooses.
#include "tvapp/TMW/AVSM/AVSM.h"

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/steps/step_contract_testing.h"
#include "platform/steps/step_journal.h"
#include "tvapp/TMW/AVSM/avsm_steps_testing.h"

namespace {

using steps_testing::OutField;
using steps_testing::W;

// Every output the first test's calls write sits in this one object, because the test hands the
// whole block (&o, sizeof o) to the checker together with a table that names each member's place
// and size. A new output needs a member here and a row in that table. The row for address counts
// four bytes, so the table holds for 32-bit pointers.
struct Outs {
  uint32_t coding, mode, third, size;
  void* address;
  AudioSignalInfo audio;
  AvsmVideoProperties video;
};

// Each STEP_CALL pairs a real call with the entry name and the words its step must hold, in
// parameter order; W turns an address into its word. The enum arguments are expected as plain
// numbers, so a changed enum value fails here even though the code still compiles.
TEST(AvsmPending, EntriesRecordTheirWordsAndAnswerAsScripted) {
  Outs o{};
  // The array stays outside Outs, so it is not part of the storage given to the checker, and its
  // survival is tested separately at the end.
  uint32_t values[2] = {0, 1};  // the caller's configuration, never cleared
  // The handle has the form that AVSM_Initialize gives out: 7 in the low byte and the instance
  // code, here 1, in the second byte.
  const uint32_t avsm = 0x0107;
  // clang-format off
  const std::vector<steps_testing::StepCall> calls = {
      STEP_CALL(AVSM_InitMemory(1), "AVSM_InitMemory", 1),
      STEP_CALL(AVSM_SetRateParameter(0x1234), "AVSM_SetRateParameter", 0x1234),
      STEP_CALL(AVSM_Configure(avsm, AVSM_AUDIOOUTPUT_CONFIGURE, AVSM_AUDIOOUTPUT_SPDIF_PCM, values),
                "AVSM_Configure", avsm, 1, 116, W(values)),
      STEP_CALL(AVSM_Configure(avsm, AVSM_VIDEOOUTPUT_CONFIGURE, 0x42, nullptr), "AVSM_Configure", avsm, 0, 0x42, 0),
      STEP_CALL(AVSM_SetBtscMode(avsm, AVSM_BTSC_SAP), "AVSM_SetBtscMode", avsm, 4),
      STEP_CALL(AVSM_GetAudioSignalInfo(avsm, &o.audio), "AVSM_GetAudioSignalInfo", avsm, W(&o.audio)),
      STEP_CALL(AVSM_GetAudioStreamStatus(avsm, &o.coding, &o.mode, &o.third), "AVSM_GetAudioStreamStatus", avsm,
                W(&o.coding), W(&o.mode), W(&o.third)),
      STEP_CALL(AVSM_GetVideoProperties(avsm, &o.video), "AVSM_GetVideoProperties", avsm, W(&o.video)),
      STEP_CALL(AVSM_GetVideoMemory(&o.address, &o.size), "AVSM_GetVideoMemory", W(&o.address), W(&o.size)),
  };
  // clang-format on
  // clang-format off
  const std::vector<OutField> fields = {
      {&o.coding, 4, 4}, {&o.mode, 4, 4}, {&o.third, 4, 4}, {&o.size, 4, 4}, {&o.address, 4, 4},
      {&o.audio, sizeof o.audio, sizeof o.audio}, {&o.video, sizeof o.video, sizeof o.video}};
  // clang-format on
  steps_testing::check_calls(calls, fields, &o, sizeof o);
  // The second word is the telling one: it started as 1, so clearing the array would show here,
  // while the first was 0 from the start.
  EXPECT_EQ(values[1], 1u);
}

TEST(AvsmPending, AScriptedAudioSignalRecordArrivesWhole) {
  // Steps, scripted outputs and answers are shared by all tests in the binary, so the test clears
  // them before it starts and again when it is done.
  steps::clear();
  AudioSignalInfo scripted{};
  scripted.PortId = BCM_I2S_PORT_B;
  scripted.PortMode = 1;
  scripted.SamplingFrequency = 48000;
  scripted.AudioWord4 = 64;
  scripted.AudioWord5 = 1;
  scripted.AnalogAudio = 1;
  scripted.HdmiAudioFlag = 1;
  // The output is addressed by the position of the argument, counted from zero: 0 is the handle, 1
  // the record pointer. If the entry's parameters change order, this index must change with them.
  steps::output("AVSM_GetAudioSignalInfo", 1, &scripted, sizeof scripted);
  AudioSignalInfo got{};
  EXPECT_EQ(AVSM_GetAudioSignalInfo(0x0007, &got), 0);
  // The record is read back as plain words to pin its layout as well as its field names. Copying
  // with memcpy avoids reading the structure through a pointer of another type, and needs a record
  // of at least 44 bytes.
  uint32_t words[11];
  std::memcpy(words, &got, sizeof words);
  EXPECT_EQ(words[3], 48000u) << "the sample rate is the fourth word";
  EXPECT_EQ(words[10], 1u) << "the eleventh word";
  // The two word checks fix positions; this one covers the full length of the record, so a copy
  // cut short would be noticed.
  EXPECT_EQ(std::memcmp(&got, &scripted, sizeof got), 0);
  steps::clear();
}

// As in Outs, one object holds all the outputs so that the checker can be given the whole block.
// Some members serve two entries: u1 takes both the scaling mode and the video presence, i1 both
// the freeze state and the phase.
struct StreamOuts {
  uint32_t handle, u1, state, valid, status;
  int32_t i1, i2;
  HWL_RECT rect, rect2;
  AvsmVideoSignalInfo signal;  // cleared by the readout
  AvsmVideoSignalInfo moved;   // the caller's record the position searches move: never cleared
  AvsmInputSignalInfo input;
};

// The list also covers the null forms of optional records, namely SetChannel without PIDs and
// SetDNC3 without a feature, since those record a 0 flag and zeros in place of the contents. The
// row for moved has 0 as its cleared size, which is how a record that must keep its contents is
// told apart from the others.
TEST(AvsmPending, TheStreamingAgentsEntriesRecordTheirWordsAndAnswerAsScripted) {
  StreamOuts o{};
  const uint32_t h = 0x0107;
  const AvsmChannel channel{10, 1};
  // With PIDs the step holds a 1 and then these three in order; with a null pointer it holds 0, 0,
  // 0, 0, so the number of words stays the same.
  const AvsmSelectedPids pids{0x34, 0x31, 0x30};
  // Four 16-bit members make two words with the earlier member in the low half: 1 and 2 become
  // 0x00020001, 3 and 4 become 0x00040003.
  const HWL_RECT window{1, 2, 3, 4};
  // This record is expected twice in its step, first as an address and then as its three values.
  const AvsmResolution resolution{1, 1280, 720};
  const AvsmInputSignalInfo input{48000, 2, 1, 0};
  const AvsmVideoSignalInfo signal{};
  const uint32_t feature = 4;
  // Only the second word, 258, appears in the step; the 0 before it is not recorded.
  const uint32_t platform[2] = {0, 258};
  const uint8_t photo[4] = {};
  const InputConfig* config = reinterpret_cast<const InputConfig*>(photo);
  // clang-format off
  const std::vector<steps_testing::StepCall> calls = {
      STEP_CALL(AVSM_Terminate(h), "AVSM_Terminate", h),
      STEP_CALL(AVSM_SetInputSource(0, 1), "AVSM_SetInputSource", 0, 1),
      STEP_CALL(AVSM_Start(h), "AVSM_Start", h),
      STEP_CALL(AVSM_Stop(h, AVSM_STREAM_STOP_MAIN_AUDIO), "AVSM_Stop", h, 26),
      STEP_CALL(AVSM_EnableStream(h, 1), "AVSM_EnableStream", h, 1),
      STEP_CALL(AVSM_EnableSPDIF(h, 0), "AVSM_EnableSPDIF", h, 0),
      STEP_CALL(AVSM_SetChannel(h, 0x01000005, &channel, &pids, 3), "AVSM_SetChannel", h, 0x01000005, 10, 1, 1,
                0x34, 0x31, 0x30, 3),
      STEP_CALL(AVSM_SetChannel(h, 7, &channel, nullptr, 3), "AVSM_SetChannel", h, 7, 10, 1, 0, 0, 0, 0, 3),
      STEP_CALL(AVSM_SetAudioChannel(h, 0x35, 1), "AVSM_SetAudioChannel", h, 0x35, 1),
      STEP_CALL(AVSM_VideoSink(h, AVSM_VIDEOSINK_CONNECT_PIP, 4), "AVSM_VideoSink", h, 1, 4),
      STEP_CALL(AVSM_AudioSink(h, AVSM_AUDIOSINK_CONNECT_TV, 1, 48000), "AVSM_AudioSink", h, 0, 1, 48000),
      STEP_CALL(AVSM_SetVideoOutput(h, AVSM_VIDEOOUTPUT_PIP, 1), "AVSM_SetVideoOutput", h, 1, 1),
      STEP_CALL(AVSM_BlankVideo(h, AVSM_BLANKVIDEO_VCR, 1), "AVSM_BlankVideo", h, 4, 1),
      STEP_CALL(AVSM_MuteAudio(h, 11, 1), "AVSM_MuteAudio", h, 11, 1),
      STEP_CALL(AVSM_MutePicture(h, 2, 0), "AVSM_MutePicture", h, 2, 0),
      STEP_CALL(AVSM_GetScalingMode(h, &o.u1), "AVSM_GetScalingMode", h, W(&o.u1)),
      STEP_CALL(AVSM_SetOutputOption(3), "AVSM_SetOutputOption", 3),
      STEP_CALL(AVSM_GetVideoOutputWindow(h, 0, &o.rect), "AVSM_GetVideoOutputWindow", h, 0, W(&o.rect)),
      STEP_CALL(AVSM_SetVideoOutputWindow(h, 1, &window), "AVSM_SetVideoOutputWindow", h, 1, 1 | 2 << 16, 3 | 4 << 16),
      STEP_CALL(AVSM_GetDestnationWindow(h, 1, &o.rect2), "AVSM_GetDestnationWindow", h, 1, W(&o.rect2)),
      STEP_CALL(AVSM_SwapVideoScalers(0x0007, h), "AVSM_SwapVideoScalers", 0x0007, h),
      STEP_CALL(AVSM_SetVideoFreeze(h, 1), "AVSM_SetVideoFreeze", h, 1),
      STEP_CALL(AVSM_GetVideoFreeze(h, &o.i1), "AVSM_GetVideoFreeze", h, W(&o.i1)),
      STEP_CALL(AVSM_GetVideoSignalInfo(h, &o.signal), "AVSM_GetVideoSignalInfo", h, W(&o.signal)),
      STEP_CALL(AVSM_SetVideoProperties(h, &signal, &resolution), "AVSM_SetVideoProperties", h, W(&signal),
                W(&resolution), 1, 1280, 720),
      STEP_CALL(AVSM_IsStandardResolution(&signal), "AVSM_IsStandardResolution", W(&signal)),
      STEP_CALL(AVSM_IsVideoPresent(h, &o.u1, 480), "AVSM_IsVideoPresent", h, W(&o.u1), 480),
      STEP_CALL(AVSM_GetPictureState(h, &o.state), "AVSM_GetPictureState", h, W(&o.state)),
      STEP_CALL(AVSM_SetInputSignalInfo(h, &input), "AVSM_SetInputSignalInfo", h, W(&input)),
      STEP_CALL(AVSM_GetInputSignalInfo(h, &o.valid, &o.input), "AVSM_GetInputSignalInfo", h, W(&o.valid),
                W(&o.input)),
      STEP_CALL(AVSM_SetVolume(h, 1, 40), "AVSM_SetVolume", h, 1, 40),
      STEP_CALL(AVSM_SetBass(h, -3), "AVSM_SetBass", h, -3),
      STEP_CALL(AVSM_SetTreble(h, 5), "AVSM_SetTreble", h, 5),
      STEP_CALL(AVSM_SetBalance(h, -7), "AVSM_SetBalance", h, -7),
      STEP_CALL(AVSM_SetEqualizerPreset(h, 2), "AVSM_SetEqualizerPreset", h, 2),
      STEP_CALL(AVSM_SetVolumeLevelling(h, 1), "AVSM_SetVolumeLevelling", h, 1),
      STEP_CALL(AVSM_SetAdvancedAudio(h, 0), "AVSM_SetAdvancedAudio", h, 0),
      STEP_CALL(AVSM_GetBtscMode(h, &o.status), "AVSM_GetBtscMode", h, W(&o.status)),
      STEP_CALL(AVSM_SetDNC3(h, AVSM_DNC3_CM, AVSM_DNC3_OFF, &feature), "AVSM_SetDNC3", h, 0, 1, 1, 4),
      STEP_CALL(AVSM_SetDNC3(h, AVSM_DNC3_DC, AVSM_DNC3_ON, nullptr), "AVSM_SetDNC3", h, 1, 0, 0, 0),
      STEP_CALL(AVSM_AutoClock(h, &o.i2, &o.moved), "AVSM_AutoClock", h, W(&o.i2), W(&o.moved)),
      STEP_CALL(AVSM_AutoPhase(h, &o.i1), "AVSM_AutoPhase", h, W(&o.i1)),
      STEP_CALL(AVSM_AutoSync(h, &o.moved), "AVSM_AutoSync", h, W(&o.moved)),
      STEP_CALL(AVSM_YUVAutoSync(h, &o.moved), "AVSM_YUVAutoSync", h, W(&o.moved)),
      STEP_CALL(AVSM_ApplyVgaAutoSyncOffset(h), "AVSM_ApplyVgaAutoSyncOffset", h),
      STEP_CALL(AVSM_ClearVCMemory(h), "AVSM_ClearVCMemory", h),
      STEP_CALL(avsm_dbg_ppauto_forced(), "avsm_dbg_ppauto_forced"),
      STEP_CALL(avsm_compute_video_scaling(0x01E00280, 0x04380780, &o.rect, &o.rect2), "avsm_compute_video_scaling",
                0x01E00280, 0x04380780, W(&o.rect), W(&o.rect2)),
      STEP_CALL(avsm_set_overlay_source(h, 6, 2, photo, 1, 2, 3, 4), "avsm_set_overlay_source", h, 6, 2, W(photo), 1,
                2, 3, 4),
      STEP_CALL(AVSM_ReconfigureVideoPath(h, 2, 0, 5, config, 9), "AVSM_ReconfigureVideoPath", h, 2, 0, 5, W(config),
                9),
      STEP_CALL(AVSM_RestartCapture(h), "AVSM_RestartCapture", h),
      STEP_CALL(AVSM_DynSetDisplayMode(h, AVSM_VIDEOOUTPUT_PRIMARY, 46), "AVSM_DynSetDisplayMode", h, 0, 46),
      STEP_CALL(AVSM_SetPLL(h, AVSM_VIDEOOUTPUT_PRIMARY, 54), "AVSM_SetPLL", h, 0, 54),
      STEP_CALL(AVSM_SwitchSetPlatform(h, AVSM_VIDEOOUTPUT_SETPLATFORM, AVSM_VIDEOOUTPUT_FORMAT, platform),
                "AVSM_SwitchSetPlatform", h, AVSM_VIDEOOUTPUT_SETPLATFORM, AVSM_VIDEOOUTPUT_FORMAT, 258),
  };
  // clang-format on
  // clang-format off
  const std::vector<OutField> fields = {
      {&o.handle, 4, 4}, {&o.u1, 4, 4}, {&o.state, 4, 4}, {&o.valid, 4, 4}, {&o.status, 4, 4}, {&o.i1, 4, 4},
      {&o.i2, 4, 4}, {&o.rect, 8, 8}, {&o.rect2, 8, 8}, {&o.signal, sizeof o.signal, sizeof o.signal},
      {&o.moved, 0, sizeof o.moved}, {&o.input, sizeof o.input, sizeof o.input}};
  // clang-format on
  steps_testing::check_calls(calls, fields, &o, sizeof o);
}

TEST(AvsmPending, AnInstanceOpensWithTheHandleOfItsCode) {
  steps::clear();
  // Starting from 0 makes sure that the value checked below was written by the call.
  uint32_t handle = 0;
  const AvsmDigitalResource digital{8};
  const AvsmAnalogResource analog{16, 512};
  // Instance 3 gives 3 << 8 | 7 = 0x0307 without any script.
  EXPECT_EQ(AVSM_Initialize(3, &digital, &analog, &handle), 0);
  EXPECT_EQ(handle, 0x0307u) << "module 7, the instance code in the second byte";
  // Instance 0 would get 0x0007 by default, so reading back 0x0907 proves that the scripted output
  // wins over the default handle.
  const uint32_t scripted = 0x0907;
  steps::output("AVSM_Initialize", 3, &scripted, sizeof scripted);
  // A failing answer and a filled output are independent: the call returns 4 and still delivers
  // the scripted handle.
  steps::answer_once("AVSM_Initialize", 4);
  EXPECT_EQ(AVSM_Initialize(0, &digital, &analog, &handle), 4);
  EXPECT_EQ(handle, scripted);
  steps::clear();
}

TEST(AvsmPending, EventsArePostedFromTheStreamManagersOwnThread) {
  // The poster is a plain function pointer, so its lambda cannot capture anything. Static locals
  // can be used without a capture.
  static std::thread::id poster_thread;
  static std::vector<uint32_t> posted;
  // Statics outlive the test body, so a repeated run in the same process would otherwise start
  // with the old event.
  posted.clear();
  // The lambda writes the statics from another thread without a lock. That holds because
  // AVSM_HostPostEvent joins its thread before it returns, and the test reads them only
  // afterwards.
  AVSM_HostSetEventPoster([](uint32_t event, uint32_t handle, uint32_t length, const void* payload) {
    poster_thread = std::this_thread::get_id();
    uint32_t first = 0;
    std::memcpy(&first, payload, sizeof first);
    posted = {event, handle, length, first};
    return 0;
  });
  const AvsmPictureEvent ready{0x01000005, 0x55, {}};
  // The host call takes the application handle first and then the event, while the poster receives
  // the event first. The expected list below follows the poster's order: event 6, handle 0x010E,
  // 32 bytes, then the first payload word.
  EXPECT_EQ(AVSM_HostPostEvent(0x010E, AVSM_EVENT_PICTURE_READY, &ready, sizeof ready), 0);
  EXPECT_EQ(posted, (std::vector<uint32_t>{6, 0x010E, 32, 0x01000005}));
  EXPECT_NE(poster_thread, std::this_thread::get_id());
  // The poster is still installed here, so the -1 comes from the event range, which ends at 10.
  EXPECT_EQ(AVSM_HostPostEvent(0x010E, 11, &ready, sizeof ready), -1) << "not a stream-manager event";
  // Removing the poster also keeps later tests from posting into this test's lambda. A valid event
  // now answers -1 as well.
  AVSM_HostSetEventPoster(nullptr);
  EXPECT_EQ(AVSM_HostPostEvent(0x010E, AVSM_EVENT_PICTURE_READY, &ready, sizeof ready), -1);
}

// Previews are answered at once from another thread, held back until the
// test delivers them, or never, as the test's answer function says.
struct PreviewSeen {
  uint32_t audio, video;
  void* context;
  int32_t major, minor;
  std::thread::id thread;
};
// Preview threads append to this list while the test thread reads it, so both take the mutex
// below.
std::vector<PreviewSeen> g_seen;
std::mutex g_seen_mutex;

// Serves as the callback of every play in the next test. It notes the thread it runs on, so that
// the test can tell a delivery from another thread from a direct call.
void record_preview(uint32_t audio, uint32_t video, void* context, int32_t major, int32_t minor) {
  std::lock_guard<std::mutex> lock(g_seen_mutex);
  g_seen.push_back({audio, video, context, major, minor, std::this_thread::get_id()});
}

TEST(AvsmPending, APreviewIsAnsweredAtOnceHeldBackOrNeverAsTheTestChooses) {
  g_seen.clear();
  steps::clear();
  // The presence words simply repeat major and minor, so each callback can be traced to its play:
  // channel 12-1 must come back with audio 12 and video 1. The minor number doubles as the choice
  // of answer.
  AVSM_HostSetPreviewAnswer([](int32_t major, int32_t minor, uint32_t* audio, uint32_t* video) -> int32_t {
    *audio = static_cast<uint32_t>(major);
    *video = static_cast<uint32_t>(minor);
    return minor;  // 1 at once, 2 held back, 0 never
  });
  // Only the addresses of these matter, as context pointers that tell the three plays apart.
  int a = 0, b = 0, c = 0;
  const AvsmPlayRequest request{};
  EXPECT_EQ(AVSM_PlayChannel(&request, record_preview, &a, 10, 2), 0);
  EXPECT_EQ(AVSM_PlayChannel(&request, record_preview, &b, 11, 0), 0);
  EXPECT_EQ(AVSM_PlayChannel(&request, record_preview, &c, 12, 1), 0);
  EXPECT_EQ(AVSM_HostHeldPreviews(), 1u);
  // Without this wait the callback could still be running, and the size check below would depend
  // on timing.
  AVSM_HostJoinPreviews();  // the answer at once has come
  {
    std::lock_guard<std::mutex> lock(g_seen_mutex);
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].context, &c);
    EXPECT_EQ(g_seen[0].audio, 12u);
    EXPECT_EQ(g_seen[0].video, 1u);
  }
  EXPECT_EQ(AVSM_HostHeldPreviews(), 0u) << "joining drops what is held";

  // The first held preview of this channel was dropped by the join, so it is played again to have
  // one to deliver.
  EXPECT_EQ(AVSM_PlayChannel(&request, record_preview, &a, 10, 2), 0);
  // From here on the entry itself answers 1. The answer function would hold 13-2 back, but it is
  // not asked once the step has failed, so the held count stays at 1.
  steps::answer("AVSM_PlayChannel", 1);
  EXPECT_EQ(AVSM_PlayChannel(&request, record_preview, &b, 13, 2), 1) << "a refused play is never answered";
  EXPECT_EQ(AVSM_HostHeldPreviews(), 1u);
  AVSM_HostDeliverHeldPreviews();
  EXPECT_EQ(AVSM_HostHeldPreviews(), 0u);
  {
    std::lock_guard<std::mutex> lock(g_seen_mutex);
    ASSERT_EQ(g_seen.size(), 2u) << "delivered before the call returns";
    EXPECT_EQ(g_seen[1].context, &a);
    EXPECT_EQ(g_seen[1].major, 10);
    EXPECT_EQ(g_seen[1].minor, 2);
    EXPECT_EQ(g_seen[1].audio, 10u);
    EXPECT_NE(g_seen[1].thread, std::this_thread::get_id());
  }
  // The answer function and the scripted refusal are both global; left in place they would decide
  // the plays of later tests. No preview thread is running any more, as the earlier ones were
  // joined.
  AVSM_HostSetPreviewAnswer(nullptr);
  steps::clear();
}

}  // namespace
