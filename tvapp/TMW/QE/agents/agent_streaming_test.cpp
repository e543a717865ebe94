// The streaming agent over the stream manager's and the other agents' empty
// steps, with the real source agent and source profile in front of board
// control's recorded stand-ins: which instance serves which path, the sinks
// and the audio focus, the mute select bits, the window layouts, the sound
// settings with their pauses, photo fades, input adjustment, the display
// mode with the output register on the chip model, the PID selection and
// the stream manager's events.
#include "tvapp/TMW/QE/agents/agent_streaming.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "hwaccess/testing/device_testing.h"
#include "hwaccess/testing/test_machine.h"
#include "platform/chip/chip.h"
#include "platform/steps/step_journal.h"
#include "tvapp/BCM/settings/bcm_props.h"
#include "tvapp/TMW/AVSM/avsm_steps_testing.h"
#include "tvapp/TMW/CM/cm.h"
#include "tvapp/TMW/QE/agents/agent_profile.h"
#include "tvapp/TMW/QE/agents/agent_source.h"
#include "tvapp/TMW/QE/frame/app.h"
#include "tvapp/TMW/QE/testing/qe_testing.h"
#include "tvapp/TMW/QE/testing/streaming_board_testing.h"
#include "tvapp/TMW/QE/frame/tmw_event.h"
#include "tvapp/TMW/ace/ace_queue.h"
#include "tvapp/chiplib/core/vyrcore_init.h"
#include "tvapp/chiplib/os/os_memory.h"
#include "tvapp/chiplib/os/os_sync.h"

namespace {

using qetest::last_words;
using qetest::recorded;
using Words = std::vector<uint32_t>;

// The word a pointer argument leaves in the journal.
uint32_t W(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

// Every pause of the agent is a step "sleep" with its microseconds; a test
// may also run a hook on each pause.
std::atomic<void (*)()> g_on_sleep{nullptr};
// The step is recorded before the hook runs, so the journal already holds the pause when a hook
// changes something the agent is watching. VyrCore_Sleep(200) arrives here as 200000, which is why
// the expected pauses below are a thousand times the agent's numbers.
void recording_sleeper(uint32_t microseconds) {
  steps::step("sleep", microseconds);
  if (auto hook = g_on_sleep.load()) hook();
}

// One host machine with the chip library's core for the whole binary: the
// output register lives on its chip model.
class MachineEnvironment : public ::testing::Environment {
 public:
  // The machine has to be powered before the chip library initialises on it. During that
  // initialisation an empty sleeper is installed, so its pauses neither take time nor enter the
  // journal; the recording one replaces it only afterwards.
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(vyrtest::power_on(machine_, vyrtest::manual_clock()));
    VyrCore_HostSetSleeper([](uint32_t) {});
    ASSERT_EQ(VyrCore_Initialize(), 0);
    VyrCore_HostSetSleeper(recording_sleeper);
  }
  // Undoes SetUp from the top down: the sleeper goes first, then the core is terminated and
  // forgotten, and only then is the machine it ran on destroyed.
  void TearDown() override {
    VyrCore_HostSetSleeper(nullptr);
    VyrCore_Terminate();
    VyrCore_HostForgetCore();
    machine_.reset();
  }

 private:
  std::unique_ptr<vyrtest::TestMachine> machine_;
};
::testing::Environment* const g_machine = ::testing::AddGlobalTestEnvironment(new MachineEnvironment);

// The board's sources: a tuner, composite, the USB media input, HDMI,
// component and VGA; the profile adds the auxiliary source 6.
enum Source : int32_t { kTuner = 0, kComposite = 1, kUsb = 2, kHdmi = 3, kComponent = 4, kVga = 5, kAux = 6 };
// The handles the stream manager gives the instances: the digital one
// (code 0) and the analogue ones (codes 1 and 3).
constexpr uint32_t kDigital = 0x0007;
constexpr uint32_t kAnalog1 = 0x0107;
constexpr uint32_t kAnalog2 = 0x0307;
// The id that many tests answer as path 0's current transaction. An event has to carry the same id
// to be acted on; one with another id is treated as stale.
constexpr uint32_t kMainTransaction = 0x01000005;

// The auxiliary source shares the USB input kind, so the agent treats both as media sources. A
// number outside the enum falls through to VGA.
InputConfig config_of(int32_t source) {
  switch (source) {
    case kTuner: return qetest::tuner_input();
    case kComposite: return qetest::plain_input(BCM_INPUT_KIND_COMPOSITE);
    case kUsb:
    case kAux: return qetest::plain_input(BCM_INPUT_KIND_USB);
    case kHdmi: return qetest::plain_input(BCM_INPUT_KIND_HDMI);
    case kComponent: return qetest::plain_input(BCM_INPUT_KIND_COMPONENT);
    default: return qetest::plain_input(BCM_INPUT_KIND_VGA);
  }
}

// Every recorded call of a step, oldest first.
std::vector<Words> calls(const char* name) {
  // The buffer is made as large as the journal can get and then cut to the number of entries
  // really written. The words are copied out, so a result stays valid after steps::clear().
  std::vector<steps::Entry> entries(steps::kMaxEntries);
  entries.resize(steps::entries(entries.data(), entries.size()));
  std::vector<Words> out;
  for (const steps::Entry& e : entries) {
    if (std::string(e.name) == name) out.emplace_back(e.words, e.words + e.count);
  }
  return out;
}

// A rectangle as the window steps record it: {top | left << 16, height | width << 16}.
Words rect_words(uint16_t top, uint16_t left, uint16_t height, uint16_t width) {
  // Packs the values in the order HWL_RECT lists them, two to a word. rect_words(0, 0, 270, 480)
  // gives {0, 0x01E0010E}, since 270 is 0x10E and 480 is 0x1E0.
  return {static_cast<uint32_t>(top | left << 16), static_cast<uint32_t>(height | width << 16)};
}

// Each test starts with the main path on the digital tuner and the PIP path on composite, with
// speakers and subwoofer on and an empty journal. No path has the audio focus yet: a test that
// needs it calls streaming_agent_configure_path for the main path first.
class Streaming : public ::testing::Test {
 protected:
  // The order matters: the board's sources and settings must be in place before the profile and
  // streaming agents read them, and the paths need their destinations before a source is shown on
  // them. The last clear removes the calls of this preparation, so a test counts only its own.
  void SetUp() override {
    steps::clear();
    streamtest::reset_board();
    g_on_sleep = nullptr;
    qetest::set_board({config_of(kTuner), config_of(kComposite), config_of(kUsb), config_of(kHdmi),
                       config_of(kComponent), config_of(kVga)});
    ASSERT_EQ(profile_agent_init(0x000E), 0);
    streamtest::set_item_word(1, 1);  // the speakers on
    streamtest::set_item_word(2, 1);  // the subwoofer on
    qe_board_track_destinations(true);
    // The main window's full-screen rectangle, read at init.
    const HWL_RECT full{0, 0, 1080, 1920};
    steps::output("AVSM_GetVideoOutputWindow", 2, &full, sizeof full);
    const uint32_t handles[3] = {0x000E, 0x010E, 0x020E};
    ASSERT_EQ(streaming_agent_init(handles), 0);
    // Path 0 feeds the main window and the TV audio, path 1 the PIP window.
    ASSERT_EQ(source_agent_set_path(0, BCM_DEST_MAIN_VIDEO | BCM_DEST_AUDIO_I2S_0), 0);
    ASSERT_EQ(source_agent_set_path(1, BCM_DEST_PIP_VIDEO), 0);
    show(APP_MAIN, kTuner, 1);
    show(APP_PIPPOP, kComposite, 2);
    steps::clear();
  }
  // The board's records, the hook and the journal are shared by the whole binary, so they are
  // reset here to keep one test from leaking into the next.
  void TearDown() override {
    qe_board_track_destinations(false);
    qe_board_reset_sources();
    g_on_sleep = nullptr;
    steps::clear();
  }

  // The source agent switches the path to the source (hybrid mode 1 a
  // digital channel, 2 analogue), which chooses the path's instance.
  static void show(int32_t path, int32_t source, int32_t hybrid_mode) {
    const InputConfig c = config_of(source);
    // A failing ASSERT leaves only this helper. The calling test goes on, so a failure here may be
    // followed by others that merely result from it.
    ASSERT_EQ(source_agent_store_input(path, source, &c), 0);
    ASSERT_EQ(source_agent_set_input_path(path, hybrid_mode), 0);
  }
  // The path's own mute flag, cleared by a path-level unmute.
  static void unmute(int32_t path) { ASSERT_EQ(streaming_agent_mute_audio(path, 3, 0, 0), 0); }
};

// ---- Instances -----------------------------------------------------------------------------------

TEST_F(Streaming, InstancesFollowTheSourcesAndStandbyGivesEachPathItsOwnSlot) {
  EXPECT_EQ(streaming_agent_get_handle(APP_MAIN), kDigital) << "a digital tuner takes instance 0";
  EXPECT_EQ(streaming_agent_get_handle(APP_PIPPOP), kAnalog1);
  struct Step {
    int32_t path;
    int32_t source;
    uint32_t handle;  // the path's afterwards
  };
  // The rows build on one another and cannot be reordered. HDMI on the main path takes the free
  // second analogue instance. USB then finds none free, gets handle 0 and gives the second one
  // back. The auxiliary source takes that one and frees the first, which component picks up. USB
  // on the PIP path again finds none, because its own does not count, and HDMI finally gets the
  // second, which USB had given up.
  const Step sequence[] = {
      {APP_MAIN, kHdmi, kAnalog2},       // the second analogue instance
      {APP_PIPPOP, kVga, kAnalog1},      // an analogue input keeps its analogue instance
      {APP_MAIN, kUsb, 0},               // a third analogue use: none left, and its old one is freed
      {APP_PIPPOP, kAux, kAnalog2},      // a media source takes the first free one, not its own
      {APP_MAIN, kComponent, kAnalog1},  // ... which it freed
      {APP_PIPPOP, kUsb, 0},             // never its own again
      {APP_PIPPOP, kHdmi, kAnalog2},
  };
  for (const Step& s : sequence) {
    SCOPED_TRACE(std::to_string(s.path) + " <- " + std::to_string(s.source));
    // Cleared for each row, so last_words can only find a call this row made.
    steps::clear();
    show(s.path, s.source, 2);
    EXPECT_EQ(streaming_agent_get_handle(s.path), s.handle);
    EXPECT_EQ(last_words("AVSM_SetInputSource"), (Words{s.handle, static_cast<uint32_t>(s.path)}))
        << "handle 0 releases the board path";
  }
  // Seeded with a value the agent does not return, so the check also proves that the output was
  // written. The answer 1 is the index of the second analogue instance.
  int32_t analog = 7;
  ASSERT_EQ(streaming_agent_get_analog_instance(APP_PIPPOP, &analog), 0);
  EXPECT_EQ(analog, 1);

  // A swap exchanges the slots; standby gives each path its own again.
  ASSERT_EQ(streaming_agent_swap_windows(), 0);
  // Before the swap the main path had the first analogue instance and the PIP path the second. The
  // swap turns that round, and standby turns it back, which is what the two handle checks after it
  // show.
  EXPECT_EQ(streaming_agent_get_handle(APP_MAIN), kAnalog2);
  steps::clear();
  ASSERT_EQ(streaming_agent_standby(1), 0);
  EXPECT_EQ(streaming_agent_get_handle(APP_MAIN), kAnalog1);
  EXPECT_EQ(streaming_agent_get_handle(APP_PIPPOP), kAnalog2);
  // Standby addresses all three instances, including the digital one that no path uses at this
  // point.
  EXPECT_EQ(calls("AVSM_EnableStream"), (std::vector<Words>{{kDigital, 1}, {kAnalog1, 1}, {kAnalog2, 1}}));
  uint32_t mute = 0;
  streaming_agent_get_path_mute(APP_MAIN, &mute);
  EXPECT_EQ(mute, 1u) << "entering standby mutes the path";
}

TEST_F(Streaming, InitOpensEveryInstanceAndStopsAtTheFirstFailure) {
  steps::clear();
  // The answers are used up in order: the first open succeeds and the second fails with 4. The
  // fixture has already initialised the agent, so this is a second initialisation over a cleared
  // journal.
  steps::answer_once("AVSM_Initialize", 0);
  steps::answer_once("AVSM_Initialize", 4);
  qetest::Reports reports;
  const uint32_t handles[3] = {0x000E, 0x010E, 0x020E};
  EXPECT_EQ(streaming_agent_init(handles), 4);
  EXPECT_EQ(steps::count("AVSM_Initialize"), 2u) << "the third instance stays unopened";
  ASSERT_EQ(reports.all().size(), 1u);
  EXPECT_EQ(reports.all()[0].file, "agent_streaming");
}

TEST_F(Streaming, StartAndStopKeepTheStreamsStartedFlag) {
  ASSERT_EQ(streaming_agent_configure_path(qetest::path_source(APP_MAIN), 0), 0);  // the audio focus
  show(APP_PIPPOP, kHdmi, 2);
  ASSERT_EQ(streaming_agent_configure_path(qetest::path_source(APP_PIPPOP), 0), 0);
  struct Case {
    const char* what;
    int32_t path;
    uint32_t acquisition;
    uint32_t sample_rate;
    std::vector<Words> events;
  };
  // The upper half of the acquisition word says which conditions are known, the lower half holds
  // their values. 0x400040 is therefore condition 64, the supported format, known and set. The
  // expected event {0, 128} sets the streams-started condition on path 0.
  const std::vector<Case> cases = {
      {"the focus path with a supported format", APP_MAIN, 0x400040, 0, {{0, 128}}},
      {"the format not supported", APP_MAIN, 0, 0, {}},
      {"another path than the focus", APP_PIPPOP, 0x400040, 48000, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    steps::clear();
    steps::output("channel_agent_get_path_state", 1, &c.acquisition, sizeof c.acquisition);
    ASSERT_EQ(streaming_agent_start(c.path), 0);
    EXPECT_EQ(calls("qe_process_acquiring_event"), c.events);
    int32_t running = 0;
    streaming_agent_is_started(c.path, &running);
    // The instance counts as started in every row, even where no event was sent. The flag of the
    // instance and the acquisition condition are two different things.
    EXPECT_EQ(running, 1);
  }
  // An HDMI focus path counts as started only with a sample rate.
  ASSERT_EQ(streaming_agent_connect_audio(APP_PIPPOP), 0);
  for (uint32_t rate : {0u, 48000u}) {
    SCOPED_TRACE(rate);
    steps::clear();
    const uint32_t supported = 0x400040;
    steps::output("channel_agent_get_path_state", 1, &supported, sizeof supported);
    AudioSignalInfo audio{};
    audio.SamplingFrequency = rate;
    steps::output("AVSM_GetAudioSignalInfo", 1, &audio, sizeof audio);
    ASSERT_EQ(streaming_agent_start(APP_PIPPOP), 0);
    // Rate 0 holds the event back although the start itself succeeds; 48000 lets it through.
    EXPECT_EQ(steps::count("qe_process_acquiring_event"), rate ? 1u : 0u);
  }
  // Stopping: the started flag known and set is cleared first, the PIDs reset.
  const uint32_t started = 0x800080;
  steps::clear();
  steps::output("channel_agent_get_path_state", 1, &started, sizeof started);
  ASSERT_EQ(streaming_agent_stop(APP_PIPPOP), 0);
  // A negative word clears a condition: -129 is the complement of 128, so every bit but the
  // streams-started one is kept.
  EXPECT_EQ(calls("qe_process_acquiring_event"), (std::vector<Words>{{1, static_cast<uint32_t>(-129)}}));
  EXPECT_EQ(last_words("AVSM_Stop"), (Words{kAnalog1, AVSM_STREAM_STOP_ALL})) << "HDMI kept the analogue instance";
  int32_t running = 1;
  streaming_agent_is_started(APP_PIPPOP, &running);
  EXPECT_EQ(running, 0);
  // A failing stop keeps the flag and is reported.
  ASSERT_EQ(streaming_agent_start(APP_MAIN), 0);
  qetest::Reports reports;
  // One failing answer is enough, because streaming_agent_stop returns at the first failure. The
  // flag read below must still be 1, so the agent does not take a path for stopped while its
  // streams may be running.
  steps::answer_once("AVSM_Stop", 4);
  EXPECT_EQ(streaming_agent_stop(APP_MAIN), 4);
  streaming_agent_is_started(APP_MAIN, &running);
  EXPECT_EQ(running, 1);
  // SA_TRY reports the text of the call itself. Rewording that expression in the agent, even only
  // its arguments, changes the report and this check with it.
  EXPECT_EQ(reports.count("AVSM_Stop(handle_of(path), AVSM_STREAM_STOP_ALL)"), 1u);
}

TEST_F(Streaming, AMediaSourceOnThePipPathClosesItsWindowAndGivesTheSoundBack) {
  // The main path is configured first and gets the focus, then the PIP window is opened and given
  // the sound. Only with both in place is there a window to close and a sound to give back.
  ASSERT_EQ(streaming_agent_configure_path(qetest::path_source(APP_MAIN), 0), 0);
  ASSERT_EQ(streaming_agent_configure_path(qetest::path_source(APP_PIPPOP), 0), 0);
  ASSERT_EQ(streaming_agent_connect_audio(APP_PIPPOP), 0);
  ASSERT_EQ(streaming_agent_get_dual_state(), 1);
  show(APP_PIPPOP, kUsb, 2);
  steps::clear();
  ASSERT_EQ(streaming_agent_configure_path(qetest::path_source(APP_PIPPOP), 0), 0);
  // The window was opened on the first analogue instance, so that is the one whose PIP sink and
  // video output have to be switched off.
  EXPECT_EQ(calls("AVSM_VideoSink"), (std::vector<Words>{{kAnalog1, AVSM_VIDEOSINK_DISCONNECT_PIP, 0}}));
  EXPECT_EQ(last_words("AVSM_SetVideoOutput"), (Words{kAnalog1, AVSM_VIDEOOUTPUT_PIP, 0}));
  EXPECT_EQ(streaming_agent_get_dual_state(), 0);
  EXPECT_EQ(streaming_agent_is_pip_active(), 0);
  EXPECT_EQ(streaming_agent_get_audio_focus(), APP_MAIN) << "the sound goes back to the main path";
}

TEST_F(Streaming, TheChannelResolutionReachesTheConnectedVideo) {
  // The three values come back as the last three words of AVSM_SetVideoProperties when the path is
  // configured. Setting the resolution alone is not expected to send them, hence the configure
  // call after each change.
  const StreamingChannelResolution hd{1, 1920, 1080};
  ASSERT_EQ(streaming_agent_set_channel_resolution(APP_MAIN, &hd), 0);
  steps::clear();
  ASSERT_EQ(streaming_agent_configure_path(qetest::path_source(APP_MAIN), 0), 0);
  Words words = last_words("AVSM_SetVideoProperties");
  // Asserted before the slice below, because begin() + 3 on a shorter vector would be undefined.
  ASSERT_EQ(words.size(), 6u);
  EXPECT_EQ(Words(words.begin() + 3, words.end()), (Words{1, 1920, 1080}));
  // Only the height is zero, yet the first word and the width must be cleared as well: a
  // half-known resolution is not passed on.
  const StreamingChannelResolution half{1, 1920, 0};
  ASSERT_EQ(streaming_agent_set_channel_resolution(APP_MAIN, &half), 0);
  ASSERT_EQ(streaming_agent_configure_path(qetest::path_source(APP_MAIN), 0), 0);
  words = last_words("AVSM_SetVideoProperties");
  EXPECT_EQ(Words(words.begin() + 3, words.end()), (Words{0, 0, 0})) << "a zero dimension clears it";
}

// ---- Mutes ----------------------------------------------------------------------------------------

TEST_F(Streaming, MuteSelectBits) {
  struct Case {
    const char* what;
    uint32_t system_mute, path_mute, subwoofer, headphone;
    uint32_t outputs;
    int32_t is_system, mute;
    std::vector<Words> avsm;  // AVSM_MuteAudio (handle, select, mute)
  };
  // The select word is made of 1 for main, 2 for S/PDIF, 4 for the secondary output and 8 for the
  // subwoofer. 9 is main with subwoofer, 11 adds S/PDIF, and 3 is what remains of 11 without the
  // subwoofer. An empty list means the call was held back by one of the flags.
  const std::vector<Case> cases = {
      {"a system mute keeps the S/PDIF output playing", 0, 0, 1, 0, 1, 1, 1, {{kDigital, 9, 1}}},
      {"a path mute takes the S/PDIF output too", 0, 0, 1, 0, 1, 0, 1, {{kDigital, 11, 1}}},
      {"unmuting while the path's own flag is set", 0, 1, 1, 0, 1, 1, 0, {}},
      {"unmuting under the system mute: the S/PDIF output only", 1, 0, 1, 0, 1, 0, 0, {{kDigital, 2, 0}}},
      {"an unmute with the subwoofer on", 0, 0, 1, 0, 1, 0, 0, {{kDigital, 11, 0}}},
      {"an unmute with the subwoofer off", 0, 0, 0, 0, 1, 0, 0, {{kDigital, 3, 0}}},
      {"an unmute with a headphone in", 0, 0, 1, 1, 1, 0, 0, {{kDigital, 3, 0}}},
      {"the line-out channel", 0, 0, 1, 0, 2, 0, 1, {{kDigital, 4, 1}}},
      {"the line-out channel stays muted under the system mute", 1, 0, 1, 0, 2, 0, 0, {}},
      {"both outputs", 0, 0, 1, 0, 3, 0, 1, {{kDigital, 11, 1}, {kDigital, 4, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    streaming_agent_set_mute_state(static_cast<int32_t>(c.system_mute));
    // With no output selected the function stores the flag and sends nothing, which sets up a row
    // without disturbing the outputs.
    streaming_agent_mute_audio(APP_MAIN, 0, 0, static_cast<int32_t>(c.path_mute));  // the flag alone
    // The headphone and subwoofer setters may send mutes of their own, depending on the state the
    // previous row left. The journal is therefore cleared only after all of them, just before the
    // call under test.
    streaming_agent_set_headphone(0);
    streaming_agent_set_subwoofer(static_cast<int32_t>(c.subwoofer));
    streaming_agent_set_headphone(static_cast<int32_t>(c.headphone));
    steps::clear();
    EXPECT_EQ(streaming_agent_mute_audio(APP_MAIN, c.outputs, c.is_system, c.mute), 0);
    EXPECT_EQ(calls("AVSM_MuteAudio"), c.avsm);
    if (c.outputs & 1) {
      // The board's mute follows the stream manager's for the primary output: one call when a
      // selection was sent, none when the path's own flag blocked the unmute.
      EXPECT_EQ(steps::count(c.mute ? "BCM_MuteDestination" : "BCM_UnmuteDestination"), c.avsm.empty() ? 0u : 1u);
    }
  }
  // The path without the TV audio only keeps the flag.
  steps::clear();
  // The PIP path lacks the I2S destination, so the function returns 0 before it reaches any
  // output. The flag was stored before that, and the seed of 1 below shows that it really was
  // cleared.
  EXPECT_EQ(streaming_agent_mute_audio(APP_PIPPOP, 3, 0, 0), 0);
  EXPECT_EQ(steps::count("AVSM_MuteAudio"), 0u);
  uint32_t mute = 1;
  streaming_agent_get_path_mute(APP_PIPPOP, &mute);
  EXPECT_EQ(mute, 0u);
}

TEST_F(Streaming, TheSubwooferBitNeverUnmutesWithAHeadphoneIn) {
  ASSERT_EQ(streaming_agent_configure_path(qetest::path_source(APP_MAIN), 0), 0);  // the audio focus
  // With the path muted the subwoofer and headphone setters would only store their flags, and the
  // list of calls below would be empty for the wrong reason.
  unmute(APP_MAIN);
  streaming_agent_set_subwoofer(1);
  steps::clear();
  // Plugging in sends the one mute. The two subwoofer calls after it see the headphone and only
  // store their flag, which ends at 1 again.
  streaming_agent_set_headphone(1);
  streaming_agent_set_subwoofer(0);
  streaming_agent_set_subwoofer(1);
  EXPECT_EQ(calls("AVSM_MuteAudio"), (std::vector<Words>{{kDigital, 8, 1}}))
      << "with a headphone in only the jack's mute reaches the subwoofer";
  steps::clear();
  // Because the subwoofer was last switched on, pulling the jack unmutes it. Had the flag stayed
  // 0, nothing would be sent.
  streaming_agent_set_headphone(0);
  EXPECT_EQ(calls("AVSM_MuteAudio"), (std::vector<Words>{{kDigital, 8, 0}}));
}

TEST_F(Streaming, OpeningThePipWithSoundFollowingItMovesTheTvAudio) {
  unmute(APP_MAIN);
  ASSERT_EQ(streaming_agent_configure_path(qetest::path_source(APP_MAIN), 3), 0);
  // Item 11 makes the sound follow the PIP window; without it, opening the window would not be
  // expected to move the audio.
  streamtest::set_item_word(11, 1);
  steps::clear();
  ASSERT_EQ(streaming_agent_configure_path(qetest::path_source(APP_PIPPOP), 4), 0);
  // Fixes the order: the picture is blanked before its output and sink are connected, and the
  // sound is muted and stopped before the destinations change hands.
  EXPECT_EQ(recorded({"AVSM_BlankVideo", "AVSM_SetVideoOutput", "AVSM_VideoSink", "AVSM_MuteAudio", "AVSM_Stop",
                      "BCM_SetDestination"}),
            (std::vector<std::string>{"AVSM_BlankVideo", "AVSM_SetVideoOutput", "AVSM_VideoSink", "AVSM_MuteAudio",
                                      "AVSM_Stop", "BCM_SetDestination", "BCM_SetDestination"}));
  EXPECT_EQ(calls("AVSM_VideoSink"), (std::vector<Words>{{kAnalog1, AVSM_VIDEOSINK_CONNECT_PIP, 4}}));
  EXPECT_EQ(calls("AVSM_MuteAudio"), (std::vector<Words>{{kDigital, AVSM_AUDIO_ALL, 1}}))
      << "the main instance is silenced first";
  EXPECT_EQ(calls("AVSM_Stop"), (std::vector<Words>{{kDigital, AVSM_STREAM_STOP_MAIN_AUDIO}}));
  // The I2S bit leaves path 0 before path 1 receives it, so at no moment do both paths claim the
  // TV audio.
  EXPECT_EQ(calls("BCM_SetDestination"),
            (std::vector<Words>{{0, BCM_DEST_MAIN_VIDEO}, {1, BCM_DEST_PIP_VIDEO | BCM_DEST_AUDIO_I2S_0}}));
  EXPECT_EQ(streaming_agent_is_pip_active(), 1);
  EXPECT_EQ(streaming_agent_get_dual_state(), 1);
}

TEST_F(Streaming, TheAudioFocusMovesOnceAndAFullReconnectionIsForHdmiOnly) {
  ASSERT_EQ(streaming_agent_configure_path(qetest::path_source(APP_MAIN), 0), 0);
  EXPECT_EQ(streaming_agent_get_audio_focus(), APP_MAIN);
  steps::clear();
  ASSERT_EQ(streaming_agent_connect_audio(APP_MAIN), 0);
  EXPECT_EQ(steps::count(), 0u) << "the focus path already has it";

  ASSERT_EQ(streaming_agent_connect_audio(APP_PIPPOP), 0);
  // The old handle loses line-out and then TV before the new one gets TV and then line-out, the
  // reverse order. The two never hold a sink together.
  EXPECT_EQ(calls("AVSM_AudioSink"), (std::vector<Words>{{kDigital, AVSM_AUDIOSINK_DISCONNECT_LINEOUT, 0, 0},
                                                         {kDigital, AVSM_AUDIOSINK_DISCONNECT_TV, 0, 0},
                                                         {kAnalog1, AVSM_AUDIOSINK_CONNECT_TV, 1, 48000},
                                                         {kAnalog1, AVSM_AUDIOSINK_CONNECT_LINEOUT, 0, 0}}));
  // The board's properties are applied for the path that gained the sound, here path 1.
  EXPECT_EQ(last_words("BCM_ApplyPathProperties"), (Words{1}));
  EXPECT_EQ(streaming_agent_get_audio_focus(), APP_PIPPOP);

  steps::clear();
  ASSERT_EQ(streaming_agent_swap_audio_focus(APP_PIPPOP), 0);
  EXPECT_EQ(steps::count("AVSM_AudioSink"), 0u) << "not an HDMI source";
  // HDMI keeps the analogue instance the path already had, so only the source type differs from
  // the call above, which did nothing.
  show(APP_PIPPOP, kHdmi, 2);
  steps::clear();
  ASSERT_EQ(streaming_agent_swap_audio_focus(APP_PIPPOP), 0);
  // Two moves of four sink calls each. The focus ends where it began, so the count is the only
  // sign that the reconnection took place.
  EXPECT_EQ(steps::count("AVSM_AudioSink"), 8u) << "away and back";
  EXPECT_EQ(streaming_agent_get_audio_focus(), APP_PIPPOP);
}

// ---- Windows ----------------------------------------------------------------------------------------

TEST_F(Streaming, PipSizesAndCorners) {
  const HWL_RECT main{0, 0, 1080, 1920};
  steps::output("AVSM_GetVideoOutputWindow", 2, &main, sizeof main);
  struct Size {
    uint32_t code;
    uint16_t height, width;
  };
  // Code 0 is a fifth of the main window each way (1080 / 5 = 216, 1920 / 5 = 384), code 1 a
  // quarter and code 2 a third. The unknown code 9 is treated like code 1.
  for (const Size& s : {Size{0, 216, 384}, Size{1, 270, 480}, Size{2, 360, 640}, Size{9, 270, 480}}) {
    SCOPED_TRACE(s.code);
    steps::clear();
    // Prepared anew for each size, since the journal and its prepared outputs have just been
    // cleared. The PIP size is derived from this main window.
    steps::output("AVSM_GetVideoOutputWindow", 2, &main, sizeof main);
    EXPECT_EQ(streaming_agent_set_pip_size(s.code), 0);
    Words want{kAnalog1, AVSM_VIDEOOUTPUT_PIP};
    for (uint32_t w : rect_words(0, 0, s.height, s.width)) want.push_back(w);
    EXPECT_EQ(last_words("AVSM_SetVideoOutputWindow"), want);
  }
  struct Corner {
    uint32_t code;
    uint16_t top, left;
  };
  // The window stands 20 pixels off the edges: 1080 - 270 - 20 = 790 from the top and 1920 - 480 -
  // 20 = 1420 from the left. Codes 1, 2 and 3 go from top left to bottom left to bottom right;
  // code 0 and the unknown 7 both mean top right.
  for (const Corner& c :
       {Corner{1, 20, 20}, Corner{2, 790, 20}, Corner{3, 790, 1420}, Corner{0, 20, 1420}, Corner{7, 20, 1420}}) {
    SCOPED_TRACE(c.code);
    steps::clear();
    steps::output("AVSM_GetVideoOutputWindow", 2, &main, sizeof main);
    EXPECT_EQ(streaming_agent_set_dual_window(c.code, 1), 0);
    Words want{kAnalog1, AVSM_VIDEOOUTPUT_PIP};
    // 270 by 480 is the size the loop above ended with, so that loop has to run first.
    for (uint32_t w : rect_words(c.top, c.left, 270, 480)) want.push_back(w);
    EXPECT_EQ(last_words("AVSM_SetVideoOutputWindow"), want);
  }
}

TEST_F(Streaming, SideBySideLayoutsAndTheViewModeTheyFix) {
  ASSERT_EQ(streaming_agent_layout_pop(), 0);
  const std::vector<Words> pop = calls("AVSM_SetVideoOutputWindow");
  ASSERT_EQ(pop.size(), 2u);
  // Halves of 960 by (960 x 9) >> 4 = 540, centred: top (1080 - 540) / 2.
  EXPECT_EQ(pop[0], (Words{kDigital, 0, rect_words(270, 0, 540, 960)[0], rect_words(270, 0, 540, 960)[1]}));
  EXPECT_EQ(pop[1], (Words{kAnalog1, 1, rect_words(270, 960, 540, 960)[0], rect_words(270, 960, 540, 960)[1]}));
  EXPECT_EQ(streaming_agent_is_pip_active(), 1);
  steps::clear();
  // The split layout gives each picture half the width but the full height of 1080, so nothing is
  // centred. Here the PIP instance is placed before the main one, the opposite of the layout
  // before.
  ASSERT_EQ(streaming_agent_layout_split(), 0);
  EXPECT_EQ(calls("AVSM_SetVideoOutputWindow"),
            (std::vector<Words>{{kAnalog1, 1, rect_words(0, 960, 1080, 960)[0], rect_words(0, 960, 1080, 960)[1]},
                                {kDigital, 0, rect_words(0, 0, 1080, 960)[0], rect_words(0, 0, 1080, 960)[1]}}));

  // Under options 2 and 3 the layout dictates the view mode. The request answers 15 and is not
  // sent to the stream manager, but it is stored, so the choice is there once the layout is left.
  for (uint32_t mode : {2u, 3u}) {
    SCOPED_TRACE(mode);
    ASSERT_EQ(streaming_agent_set_dual_window_option(mode), 0);
    steps::clear();
    EXPECT_EQ(streaming_agent_set_scaling(APP_MAIN, 4, 1), 15);
    EXPECT_EQ(last_words("BCM_SetPathProperty"), (Words{0, KOVA_PROP_VIDEO_VIEW_MODE, 4})) << "stored all the same";
    EXPECT_EQ(steps::count("AVSM_Configure"), 0u);
  }
  ASSERT_EQ(streaming_agent_set_dual_window_option(9), 0);
  uint32_t dual = 7;
  streaming_agent_get_dual_window(&dual);
  EXPECT_EQ(dual, 0u) << "an unknown option is stored as 0";
  EXPECT_EQ(last_words("AVSM_SetOutputOption"), (Words{0}));
  steps::clear();
  // The last argument decides about storing: 1 above wrote the property, 0 here only applies the
  // scaling. With option 0 in force the request now reaches AVSM_Configure.
  EXPECT_EQ(streaming_agent_set_scaling(APP_MAIN, 4, 0), 0);
  EXPECT_EQ(steps::count("BCM_SetPathProperty"), 0u);
  // The size is asserted before the third word is read by its index.
  ASSERT_EQ(last_words("AVSM_Configure").size(), 4u);
  EXPECT_EQ(last_words("AVSM_Configure")[2], AVSM_VIDEOOUTPUT_PRIMARY_SCALING);
}

TEST_F(Streaming, ASwapKeepsTheAudioOnItsPathReseatedOnTheNewHandle) {
  ASSERT_EQ(streaming_agent_configure_path(qetest::path_source(APP_MAIN), 0), 0);
  steps::clear();
  ASSERT_EQ(streaming_agent_swap_windows(), 0);
  EXPECT_EQ(last_words("AVSM_SwapVideoScalers"), (Words{kDigital, kAnalog1}));
  // The focus belongs to the path, not to the instance. The main path keeps the sound, but its
  // handle has changed, so the sinks must leave the digital instance and go to the one the path
  // now uses.
  EXPECT_EQ(calls("AVSM_AudioSink"), (std::vector<Words>{{kDigital, AVSM_AUDIOSINK_DISCONNECT_LINEOUT, 0, 0},
                                                         {kDigital, AVSM_AUDIOSINK_DISCONNECT_TV, 0, 48000},
                                                         {kAnalog1, AVSM_AUDIOSINK_CONNECT_TV, 1, 48000},
                                                         {kAnalog1, AVSM_AUDIOSINK_CONNECT_LINEOUT, 0, 0}}));
  EXPECT_EQ(streaming_agent_get_audio_focus(), APP_MAIN);
  EXPECT_EQ(streaming_agent_get_handle(APP_MAIN), kAnalog1);
  // The started flag and the audio service travel with the instance.
  ASSERT_EQ(streaming_agent_start(APP_MAIN), 0);
  ASSERT_EQ(streaming_agent_swap_windows(), 0);
  int32_t running = 0;
  streaming_agent_is_started(APP_PIPPOP, &running);
  EXPECT_EQ(running, 1);
  streaming_agent_is_started(APP_MAIN, &running);
  EXPECT_EQ(running, 0);
  // A null output pointer is refused with 14, not ignored.
  EXPECT_EQ(streaming_agent_is_started(APP_MAIN, nullptr), 14);
}

// ---- Sound and picture settings --------------------------------------------------------------------

TEST_F(Streaming, BtscModesBetweenAMuteAndTwoPausesRestoreTheMuteState) {
  struct Case {
    uint32_t mode;
    uint32_t code;
    uint32_t path_mute;
  };
  // Mode 0 becomes code 1, mode 2 code 4 and mode 1 code 2; the unknown mode 5 is treated as
  // stereo like mode 1. The third row has the path muted beforehand, which takes away both pauses.
  for (const Case& c : {Case{0, 1, 0}, Case{2, 4, 0}, Case{1, 2, 1}, Case{5, 2, 0}}) {
    SCOPED_TRACE(c.mode);
    // Sets the path's flag on both outputs before the journal is cleared, so the mutes counted
    // below come from the mode change alone.
    streaming_agent_mute_audio(APP_MAIN, 3, 0, static_cast<int32_t>(c.path_mute));
    steps::clear();
    streaming_agent_set_btsc_mode(APP_MAIN, c.mode);
    const std::vector<std::string> order = recorded({"AVSM_MuteAudio", "sleep", "AVSM_SetBtscMode"});
    ASSERT_GE(order.size(), 4u);
    // The first two mutes are the primary and the secondary output. Both must be silent before the
    // decoder changes its mode.
    EXPECT_EQ(std::vector<std::string>(order.begin(), order.begin() + 2),
              (std::vector<std::string>{"AVSM_MuteAudio", "AVSM_MuteAudio"}));
    // A path heard before pauses around the change; one muted already does not.
    const std::vector<std::string> change = c.path_mute
                                                ? std::vector<std::string>{"AVSM_SetBtscMode", "AVSM_MuteAudio"}
                                                : std::vector<std::string>{"sleep", "AVSM_SetBtscMode", "sleep"};
    ASSERT_GE(order.size(), 2 + change.size());
    EXPECT_EQ(std::vector<std::string>(order.begin() + 2, order.begin() + 2 + change.size()), change);
    // A path that was heard gets 200 ms before the change and 200 ms after it. A muted one must
    // not wait at all, since nobody would hear the difference.
    EXPECT_EQ(calls("sleep"), c.path_mute ? std::vector<Words>{} : (std::vector<Words>{{200000}, {200000}}));
    EXPECT_EQ(last_words("AVSM_SetBtscMode"), (Words{kDigital, c.code}));
    const std::vector<Words> mutes = calls("AVSM_MuteAudio");
    // Two mutes before the change and two calls restoring the state after it. The third is the
    // primary output, with select 11 because the fixture has the subwoofer on, and its last word
    // is the flag the path had before.
    ASSERT_EQ(mutes.size(), 4u);
    EXPECT_EQ(mutes[2], (Words{kDigital, 11, c.path_mute}));
    uint32_t mute = 9;
    streaming_agent_get_path_mute(APP_MAIN, &mute);
    EXPECT_EQ(mute, c.path_mute) << "the path's own mute flag as before";
    uint32_t decode = 9;
    streaming_agent_get_audio_decode_mode(APP_MAIN, &decode);
    // The mode is kept as it was asked for, so the unknown 5 is read back as 5 although the
    // decoder received the stereo code.
    EXPECT_EQ(decode, c.mode);
  }
}

TEST_F(Streaming, TheChannelAgentsBtscModeGoesStraightToTheStreamManager) {
  // Item 5 is the stored BTSC mode; 2 selects SAP.
  streamtest::set_item_word(5, 2);
  // 6 is 2 | 4, stereo and SAP both present, so each of the two outputs below must turn to 1.
  const uint32_t status = 6;
  steps::output("AVSM_GetBtscMode", 1, &status, sizeof status);
  streaming_agent_apply_btsc_mode(APP_MAIN);
  // This route has neither mute nor pause around the change. The filter includes both steps to
  // show that they are missing.
  EXPECT_EQ(recorded({"AVSM_MuteAudio", "sleep", "AVSM_SetBtscMode"}), (std::vector<std::string>{"AVSM_SetBtscMode"}));
  EXPECT_EQ(last_words("AVSM_SetBtscMode"), (Words{kDigital, AVSM_BTSC_SAP}));
  int32_t stereo = 0, sap = 0;
  streaming_agent_get_btsc_mode(APP_MAIN, &stereo, &sap);
  EXPECT_EQ(stereo, 1);
  EXPECT_EQ(sap, 1);
}

TEST_F(Streaming, TheSpeakersSwitchWithAPauseBeforeTheBoardUnmutes) {
  // Gives the main path the focus, so the speaker calls go to the digital handle. Without a focus
  // they would use path 1's.
  ASSERT_EQ(streaming_agent_configure_path(qetest::path_source(APP_MAIN), 0), 0);
  steps::clear();
  // Initialisation read the speakers as on, so asking for the same state must not touch the
  // hardware or wait.
  streaming_agent_set_speakers(1);
  EXPECT_EQ(steps::count(), 0u) << "already on";
  streaming_agent_set_speakers(0);
  // Switching off mutes the board before the stream manager and does not pause; the pause belongs
  // to switching on.
  EXPECT_EQ(recorded({"BCM_MuteDestination", "AVSM_MuteAudio", "sleep", "BCM_UnmuteDestination"}),
            (std::vector<std::string>{"BCM_MuteDestination", "AVSM_MuteAudio"}));
  EXPECT_EQ(last_words("AVSM_MuteAudio"), (Words{kDigital, 9, 1})) << "with the subwoofer";
  steps::clear();
  // With the speakers off the headphone setter only stores its flag. The flag then keeps the
  // subwoofer out of the selection when the speakers return.
  streaming_agent_set_headphone(1);
  steps::clear();
  streaming_agent_set_speakers(1);
  // Switching on works from the inside out: the stream manager first, then the pause, then the
  // board.
  EXPECT_EQ(recorded({"BCM_MuteDestination", "AVSM_MuteAudio", "sleep", "BCM_UnmuteDestination"}),
            (std::vector<std::string>{"AVSM_MuteAudio", "sleep", "BCM_UnmuteDestination"}));
  EXPECT_EQ(last_words("AVSM_MuteAudio"), (Words{kDigital, 1, 0})) << "a headphone in: the speakers alone";
  EXPECT_EQ(last_words("sleep"), (Words{200000}));
}

TEST_F(Streaming, AdvancedAudioEqualiserAndSpdifFormat) {
  steps::clear();
  // The two refusals are checked together with an empty journal, so neither value reaches the
  // stream manager.
  EXPECT_EQ(streaming_agent_set_advanced_audio(2), 114);
  EXPECT_EQ(streaming_agent_set_advanced_audio(3), 7);
  EXPECT_EQ(steps::count(), 0u);
  EXPECT_EQ(streaming_agent_set_advanced_audio(1), 0);
  // No focus yet: the sound settings go to path 1's handle.
  EXPECT_EQ(last_words("AVSM_SetAdvancedAudio"), (Words{kAnalog1, 1}));

  ASSERT_EQ(streaming_agent_set_equalizer_preset(3), 0);
  // The getter answers whether a preset is active, not its number, so preset 3 reads back as 1.
  EXPECT_EQ(streaming_agent_get_sound_preset(), 1);
  ASSERT_EQ(streaming_agent_set_equalizer_preset(0), 0);
  EXPECT_EQ(streaming_agent_get_sound_preset(), 0);

  // A muted path's S/PDIF output stays muted across the format change.
  streaming_agent_mute_audio(APP_MAIN, 3, 0, 1);
  steps::clear();
  ASSERT_EQ(streaming_agent_set_spdif_mode(APP_MAIN, 1), 0);
  // Only the format changes on a muted path. An unmute at the end, as a playing path gets, would
  // make the muted output audible.
  EXPECT_EQ(steps::count("AVSM_MuteAudio"), 0u);
  EXPECT_EQ(last_words("AVSM_Configure"), (Words{kDigital, AVSM_AUDIOOUTPUT_CONFIGURE, 115, 0}));
  unmute(APP_MAIN);
  steps::clear();
  ASSERT_EQ(streaming_agent_set_spdif_mode(APP_MAIN, 0), 0);
  // Only select 2, the S/PDIF output, is muted around the change; the speakers keep playing.
  // Format 1 was sent as code 115, format 0 is sent as 116.
  EXPECT_EQ(calls("AVSM_MuteAudio"), (std::vector<Words>{{kDigital, 2, 1}, {kDigital, 2, 0}}));
  EXPECT_EQ(last_words("AVSM_Configure")[2], 116u);
}

TEST_F(Streaming, VolumeLevellingMutesAPlayingPathAroundTheChange) {
  ASSERT_EQ(streaming_agent_configure_path(qetest::path_source(APP_MAIN), 0), 0);
  unmute(APP_MAIN);
  steps::clear();
  ASSERT_EQ(streaming_agent_set_volume_levelling(1), 0);
  // A path that is playing is silenced for the change and released after it; the two mute calls
  // must enclose it.
  EXPECT_EQ(recorded({"AVSM_MuteAudio", "AVSM_SetVolumeLevelling"}),
            (std::vector<std::string>{"AVSM_MuteAudio", "AVSM_SetVolumeLevelling", "AVSM_MuteAudio"}));
  steps::clear();
  // The failure makes the agent return between its two mute calls. The path's flag then still
  // holds the 1 from the first one, which the last check confirms.
  steps::answer("AVSM_SetVolumeLevelling", 4);
  EXPECT_EQ(streaming_agent_set_volume_levelling(0), 4);
  uint32_t mute = 0;
  streaming_agent_get_path_mute(APP_MAIN, &mute);
  EXPECT_EQ(mute, 1u) << "a failure leaves the path muted";
}

// ---- Photos ------------------------------------------------------------------------------------------

std::atomic<int> g_sleeps_left{0};
// Passed to the agent as keep_running and cleared from the sleep hook, which makes a cancel happen
// at an exact step without a second thread. It is volatile like the parameter it is handed to.
volatile int32_t g_photo_flag = 1;

TEST_F(Streaming, PhotoFadesStepByTwoFromTheContrastsParityAndACancelRestoresIt) {
  struct Case {
    int32_t contrast;
    int32_t transition;
    int sleeps_before_cancel;  // -1: never
    std::vector<int32_t> values;
  };
  // Contrast 5 fades in over 1, 3, 5, and the second 5 is the closing write of the full value.
  // Cancelled after one pause, the 1 is followed directly by the restored 5. A completed fade-out
  // ends at 1, while one cancelled after two pauses shows 5, 3 and then 5 again.
  const std::vector<Case> cases = {
      {5, STREAMING_PHOTO_FADE_IN, -1, {1, 3, 5, 5}}, {4, STREAMING_PHOTO_FADE_IN, -1, {0, 2, 4, 4}},
      {5, STREAMING_PHOTO_FADE_IN, 1, {1, 5}},        {5, STREAMING_PHOTO_FADE_OUT, -1, {5, 3, 1}},
      {5, STREAMING_PHOTO_FADE_OUT, 2, {5, 3, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.contrast) + " " + std::to_string(c.transition));
    streamtest::set_property(0, KOVA_PROP_VIDEO_CONTRAST, c.contrast);
    g_photo_flag = 1;
    g_sleeps_left = c.sleeps_before_cancel;
    // The hook is a plain function pointer, so the lambda cannot capture and works through the two
    // globals. A counter of -1 never passes the test for more than zero, so that row is never
    // cancelled.
    g_on_sleep = [] {
      if (g_sleeps_left.load() > 0 && --g_sleeps_left == 0) g_photo_flag = 0;
    };
    steps::clear();
    // Source and destination are both 256 by 256 at the origin. The null source does not matter
    // here, as the overlay step is only recorded.
    EXPECT_EQ(streaming_agent_show_photo(APP_MAIN, 1, 0, nullptr, 0, 0x01000100, 0, 0x01000100, 0, 0, c.transition,
                                         &g_photo_flag),
              0);
    g_on_sleep = nullptr;
    std::vector<int32_t> values;
    for (const Words& w : calls("bcm_video_ApplyPictureValue")) {
      // The words are the board path, the picture item and the value, so w[1] says which item was
      // changed.
      EXPECT_EQ(w[1], 1u) << "the contrast";
      values.push_back(static_cast<int32_t>(w[2]));
    }
    EXPECT_EQ(values, c.values);
  }
}

TEST_F(Streaming, ASlideFromTheLeftStepsBy64AndShowsTheRightPartFirst) {
  // Set again here because a cancelled fade in another test leaves the flag at 0, and the slide
  // would then draw nothing.
  g_photo_flag = 1;
  // A 200-pixel-wide photo shown 200 wide at x = 0: edges 8, 72, 136, 200.
  ASSERT_EQ(streaming_agent_show_photo(APP_MAIN, 1, 0, nullptr, 0, 100 << 16 | 200, 0, 100 << 16 | 200, 0, 0,
                                       STREAMING_PHOTO_SLIDE_LEFT, &g_photo_flag),
            0);
  const std::vector<Words> steps_drawn = calls("avsm_set_overlay_source");
  ASSERT_EQ(steps_drawn.size(), 4u);
  std::vector<uint32_t> source_x, width;
  // The recorded words follow the overlay call's parameters: w[4] is the source position and w[7]
  // the destination size. The low halves are x and width.
  for (const Words& w : steps_drawn) {
    source_x.push_back(w[4] & 0xFFFF);
    width.push_back(w[7] & 0xFFFF);
  }
  EXPECT_EQ(width, (std::vector<uint32_t>{8, 72, 136, 200}));
  // The source x is 200 less the visible width, so the photo's right end comes in first and its
  // left end last.
  EXPECT_EQ(source_x, (std::vector<uint32_t>{192, 128, 64, 0}));
  EXPECT_EQ(calls("sleep").size(), 4u);
}

TEST_F(Streaming, ASlideFromTheBottomEndsAtTheDestinationTopAndSkipsThinSteps) {
  g_photo_flag = 1;
  // 100 lines high at y = 200, from the bottom limit 400: tops 392, 328, 264, 200.
  ASSERT_EQ(streaming_agent_show_photo(APP_MAIN, 1, 0, nullptr, 0, 100 << 16 | 100, 200 << 16, 100 << 16 | 100, 0,
                                       400 << 16, STREAMING_PHOTO_SLIDE_BOTTOM, &g_photo_flag),
            0);
  std::vector<uint32_t> tops, heights;
  // w[6] is the destination position and w[7] its size; the high halves are the top and the
  // height.
  for (const Words& w : calls("avsm_set_overlay_source")) {
    tops.push_back(w[6] >> 16);
    heights.push_back(w[7] >> 16);
  }
  EXPECT_EQ(tops, (std::vector<uint32_t>{392, 328, 264, 200}));
  // The visible height is what fits between the top and the limit of 400: 8, then 72, and from 264
  // on the full 100. Source and destination have the same height, so even the first part of 8
  // lines is above the limit of four and is drawn.
  EXPECT_EQ(heights, (std::vector<uint32_t>{8, 72, 100, 100}));
  EXPECT_EQ(calls("sleep"), (std::vector<Words>{{15000}, {15000}, {15000}, {15000}}));
}

// ---- Input adjustment and display mode -----------------------------------------------------------------

TEST_F(Streaming, AVgaInputIsAdjustedTheFirstTimeAndRestoredAfterwards) {
  show(APP_MAIN, kVga, 2);
  AvsmVideoSignalInfo before{}, after{};
  // The capture window before the automatic adjustment and the one after it differ in both
  // directions, so the sign of each stored position can be checked.
  before.capture[1].top = 30;
  before.capture[1].left = 100;
  after.capture[1].top = 34;
  after.capture[1].left = 97;
  steps::clear();
  steps::output("AVSM_GetVideoSignalInfo", 1, &before, sizeof before);
  steps::output("AVSM_AutoSync", 1, &after, sizeof after);
  const int32_t clock = 1344, phase = 21;
  steps::output("AVSM_AutoClock", 1, &clock, sizeof clock);
  steps::output("AVSM_AutoPhase", 1, &phase, sizeof phase);
  // No adjustment is stored yet, so the first call measures the clock, phase and window and keeps
  // the results as properties of the path.
  streaming_agent_restore_vga_adjust(APP_MAIN);
  int32_t v = 0;
  ASSERT_TRUE(streamtest::stored_property(0, KOVA_PROP_VIDEO_CLOCK, &v));
  EXPECT_EQ(v, clock);
  ASSERT_TRUE(streamtest::stored_property(0, KOVA_PROP_VIDEO_PHASE, &v));
  EXPECT_EQ(v, phase);
  ASSERT_TRUE(streamtest::stored_property(0, KOVA_PROP_VIDEO_VERTICAL_POSITION, &v));
  // The two positions are counted in opposite directions: vertically 34 - 30 = 4, horizontally 100
  // - 97 = 3.
  EXPECT_EQ(v, 4) << "new top - old top";
  ASSERT_TRUE(streamtest::stored_property(0, KOVA_PROP_VIDEO_HORIZONTAL_POSITION, &v));
  EXPECT_EQ(v, 3) << "old left - new left";

  steps::clear();
  // Now that values are stored, nothing is measured again. The same call writes the stored clock
  // and phase back and applies the stored offset.
  streaming_agent_restore_vga_adjust(APP_MAIN);
  EXPECT_EQ(steps::count("AVSM_AutoClock"), 0u);
  EXPECT_EQ(calls("BCM_SetPathProperty"),
            (std::vector<Words>{{0, KOVA_PROP_VIDEO_CLOCK, 1344}, {0, KOVA_PROP_VIDEO_PHASE, 21}}));
  EXPECT_EQ(recorded({"AVSM_ApplyVgaAutoSyncOffset", "AVSM_ClearVCMemory"}),
            (std::vector<std::string>{"AVSM_ApplyVgaAutoSyncOffset", "AVSM_ClearVCMemory"}));
}

TEST_F(Streaming, AComponentInputAdjustsItselfOnceUnlessForced) {
  show(APP_PIPPOP, kComponent, 2);
  struct Case {
    const char* what;
    bool stored;
    int32_t forced;
    bool adjusts;
  };
  // An adjustment is made when nothing is stored or when the debug command forces it. In the
  // remaining case the stored offset is applied instead; the two steps exclude each other in each
  // row.
  for (const Case& c : {Case{"never adjusted", false, 0, true}, Case{"adjusted before", true, 0, false},
                        Case{"the debug command forces it", true, 1, true}}) {
    SCOPED_TRACE(c.what);
    // Removes the properties the previous row stored, so a row depends only on its own stored
    // flag.
    streamtest::reset_board();
    if (c.stored) {
      streamtest::set_property(1, KOVA_PROP_VIDEO_HORIZONTAL_POSITION, 2);
      // A clock is stored but no phase, so that the later check can show that only stored values
      // are written back.
      streamtest::set_property(1, KOVA_PROP_VIDEO_CLOCK, 800);
    }
    steps::clear();
    steps::answer("avsm_dbg_ppauto_forced", c.forced);
    streaming_agent_YUV_auto_sync(APP_PIPPOP);
    EXPECT_EQ(steps::count("AVSM_YUVAutoSync"), c.adjusts ? 1u : 0u);
    EXPECT_EQ(steps::count("AVSM_ApplyVgaAutoSyncOffset"), c.adjusts ? 0u : 1u);
    if (!c.adjusts) {
      EXPECT_EQ(calls("BCM_SetPathProperty"), (std::vector<Words>{{1, KOVA_PROP_VIDEO_CLOCK, 800}}))
          << "the stored clock written back; no phase was stored";
      EXPECT_EQ(last_words("AVSM_ClearVCMemory"), (Words{kAnalog1}));
    }
  }
}

TEST_F(Streaming, ThePipSignalCheck) {
  struct Case {
    int32_t main_source;
    uint32_t width, height, rate;
    int32_t standard;
    int32_t answer;
  };
  // Composite answers 1 even though its size is reported as non-standard. On HDMI the answer
  // depends on the signal: 1280 by 720 and 1024 by 768 pass here, while 1280 by 1024 and the first
  // row's signal do not.
  for (const Case& c : {Case{kHdmi, 1920, 1080, 1000, 1, 0}, Case{kComposite, 1920, 1080, 1000, 0, 1},
                        Case{kHdmi, 1280, 720, 74250000, 1, 1}, Case{kHdmi, 1280, 1024, 108000000, 0, 0},
                        Case{kHdmi, 1024, 768, 65000000, 0, 1}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    show(APP_MAIN, c.main_source, 2);
    steps::clear();
    AvsmVideoSignalInfo signal{};
    signal.width = c.width;
    signal.height = c.height;
    signal.rate = c.rate;
    steps::output("AVSM_GetVideoSignalInfo", 1, &signal, sizeof signal);
    // The answer of the stream manager's own size check is set for each row, so the table and not
    // a real resolution list decides it.
    steps::answer("AVSM_IsStandardResolution", c.standard);
    EXPECT_EQ(streaming_agent_check_pip_signal(), c.answer);
  }
}

TEST_F(Streaming, AReconfigurationCarriesTheTransactionOnlyWhereItBelongs) {
  struct Case {
    uint32_t kind;
    int32_t mode;
    bool with_record;
    uint32_t transaction;
  };
  // The tuner carries the transaction only in hybrid mode 4 and USB does not carry it here in mode
  // 2. HDMI keeps it, but loses it when no input record is given.
  for (const Case& c : {Case{BCM_INPUT_KIND_TUNER, 1, true, 0}, Case{BCM_INPUT_KIND_TUNER, 4, true, kMainTransaction},
                        Case{BCM_INPUT_KIND_USB, 2, true, 0}, Case{BCM_INPUT_KIND_HDMI, 2, true, kMainTransaction},
                        Case{BCM_INPUT_KIND_HDMI, 2, false, 0}}) {
    SCOPED_TRACE(std::to_string(c.kind) + "/" + std::to_string(c.mode));
    steps::clear();
    steps::answer("qe_get_current_transaction_id", static_cast<int32_t>(kMainTransaction));
    const InputConfig config = qetest::plain_input(c.kind);
    ASSERT_EQ(streaming_agent_reconfigure_path(APP_MAIN, 3, c.with_record ? &config : nullptr, 9, c.mode), 0);
    const Words w = last_words("AVSM_ReconfigureVideoPath");
    ASSERT_EQ(w.size(), 6u);
    // The third word is the transaction id; the ones before it are the handle and the source.
    EXPECT_EQ(w[2], c.transaction);
  }
}

TEST_F(Streaming, TheOutputsPropertiesFollowItsModeTypeAndAspect) {
  struct Case {
    uint32_t type, mode, aspect;
    Words props;  // width, height, scan, rate, aspect, output type
  };
  // Aspect 2 is reported as 1 and anything else as 2. Output types 6 and 10 become 4 and 8, while
  // 1 and 2 become 9 and 0. Mode 99 has no row in the agent's table and falls back to 1920 by
  // 1080.
  for (const Case& c : {Case{1, 1, 3, {1920, 1080, 2, 9, 2, 9}}, Case{2, 14, 2, {720, 480, 1, 8, 1, 0}},
                        Case{6, 28, 3, {1380, 768, 2, 9, 2, 4}}, Case{10, 22, 3, {800, 600, 2, 9, 2, 8}},
                        Case{11, 99, 3, {1920, 1080, 1, 9, 2, 77}}}) {
    SCOPED_TRACE(c.mode);
    BcmOutputConfig config{};
    config.OutputKind = c.type;
    config.TimingNumber = c.mode;
    config.AspectRatio = c.aspect;
    steps::clear();
    steps::output("BCM_GetOutputConfig", 1, &config, sizeof config);
    // The 77 is the caller's old output type. Type 11 lies outside the known range, so the last
    // row expects it back unchanged.
    TMW_VIDEO_OUTPUT_PROPERTIES out{0, 0, 0, 0, 0, 77};
    ASSERT_EQ(stream_agent_get_video_output_props(&out), 0);
    EXPECT_EQ((Words{out.width, out.height, out.scan, out.rate, out.aspect, out.outputType}), c.props);
  }
}

TEST_F(Streaming, ThePllIsSetForMode13OnOutputType1Only) {
  struct Case {
    uint32_t type, mode;
    int32_t result;
    bool pll;
  };
  // Modes 13 and 14 both lead to code 54 on type 1, the one code that programs the PLL. In the
  // other rows the result is the display code itself: 14, 38 or 40.
  for (const Case& c : {Case{1, 13, 0, true}, Case{1, 14, 0, true}, Case{6, 13, 14, false}, Case{9, 13, 14, false},
                        Case{2, 13, 38, false}, Case{1, 11, 40, false}}) {
    SCOPED_TRACE(std::to_string(c.type) + "/" + std::to_string(c.mode));
    BcmOutputConfig config{};
    config.OutputKind = c.type;
    config.TimingNumber = c.mode;
    steps::clear();
    steps::output("BCM_GetOutputConfig", 1, &config, sizeof config);
    EXPECT_EQ(streaming_agent_set_pll(), c.result);
    EXPECT_EQ(steps::count("AVSM_SetPLL"), c.pll ? 1u : 0u);
    if (c.pll) {
      // The handle is that of stream slot 0, which in the fixture is the digital instance.
      EXPECT_EQ(last_words("AVSM_SetPLL"), (Words{kDigital, AVSM_VIDEOOUTPUT_PRIMARY, 54}));
    }
  }
}

TEST_F(Streaming, ADisplayModeChangeClearsBits9And10OfTheOutputRegisterButOnType9) {
  constexpr uint32_t kRegister = 0x171C;
  struct Case {
    uint32_t type, mode, aspect;
    uint32_t code, platform, plane;
    uint32_t reg;
  };
  // Mode 6 gives code 46 on type 1 and 20 on type 7; mode 1 on type 9 gives 133. The plane follows
  // the aspect, 2 for aspect 2 and 3 otherwise. 0x3FFF without 0x600 is 0x39FF, and type 9 leaves
  // the register as it is.
  for (const Case& c :
       {Case{1, 6, 3, 46, 16, 3, 0x39FF}, Case{7, 6, 2, 20, 8192, 2, 0x39FF}, Case{9, 1, 3, 133, 4096, 3, 0x3FFF}}) {
    SCOPED_TRACE(c.type);
    // All fourteen low bits are set beforehand, so a bit cleared by mistake would show as well as
    // the two that are meant to go.
    chip::reg_poke(kRegister, 0x3FFF);
    BcmOutputConfig config{};
    config.OutputKind = c.type;
    config.TimingNumber = c.mode;
    config.AspectRatio = c.aspect;
    steps::clear();
    steps::output("BCM_GetOutputConfig", 1, &config, sizeof config);
    streaming_agent_set_display_mode();
    EXPECT_EQ(last_words("AVSM_DynSetDisplayMode"), (Words{kDigital, AVSM_VIDEOOUTPUT_PRIMARY, c.code}));
    EXPECT_EQ(last_words("AVSM_SwitchSetPlatform"),
              (Words{kDigital, AVSM_VIDEOOUTPUT_SETPLATFORM, AVSM_VIDEOOUTPUT_FORMAT, c.platform}));
    EXPECT_EQ(last_words("PMCM_Reset").back(), c.plane);
    EXPECT_EQ(chip::reg_peek(kRegister) & 0x3FFF, c.reg) << "only bits 9 and 10 change";
    EXPECT_EQ(steps::count("ddm_agent_mark_display_changed"), 1u);
  }
  // A failing display-mode change ends there.
  steps::clear();
  steps::answer("AVSM_DynSetDisplayMode", 3);
  chip::reg_poke(kRegister, 0x3FFF);
  // The first step fails, so neither the platform call nor the register write may follow, and the
  // register still reads as it was set.
  streaming_agent_set_display_mode();
  EXPECT_EQ(steps::count("AVSM_SwitchSetPlatform"), 0u);
  EXPECT_EQ(chip::reg_peek(kRegister) & 0x3FFF, 0x3FFFu);
}

// ---- PIDs and audio programmes ---------------------------------------------------------------------------

struct Audio {
  uint32_t kind;
  const char* language;
  uint32_t pid;
  int bsmod;  // -1: no AC-3 descriptor
};

// A program record as the PSIP service hands it out: one heap block with
// the audio entries behind the record, the program map copy a block of its own.
SiProgramRecord* program(uint32_t video, uint32_t pcr, const std::vector<Audio>& audio) {
  const uint32_t bytes = sizeof(SiProgramRecord) + static_cast<uint32_t>(audio.size() * sizeof(SiAudioEntry));
  // Taken from the chip library's heap, because the agent itself frees a record it acquired.
  // Memory from another allocator must not be handed to it.
  auto* p = static_cast<SiProgramRecord*>(VyrCore_MemAlloc(bytes));
  std::memset(p, 0, bytes);
  p->program_number = 3;
  p->video_pid = video;
  p->pcr_pid = pcr;
  p->video_kind = 2;
  p->audio_count = static_cast<uint32_t>(audio.size());
  // The entries lie directly behind the record in the same block, so they are never freed on their
  // own. An empty list gets a null pointer.
  p->audio = audio.empty() ? nullptr : reinterpret_cast<SiAudioEntry*>(p + 1);
  for (size_t i = 0; i < audio.size(); ++i) {
    SiAudioEntry& e = p->audio[i];
    e.kind = audio[i].kind;
    e.pid = audio[i].pid;
    // Copies exactly three letters without a terminator, so each language string must have at
    // least three characters.
    std::memcpy(e.language, audio[i].language, 3);
    // -1 leaves the descriptor flag clear, which is different from a descriptor that holds mode 0.
    if (audio[i].bsmod >= 0) {
      e.flags = SI_AUDIO_FLAG_AC3_DESCRIPTOR;
      e.bsmod = static_cast<uint8_t>(audio[i].bsmod);
    }
  }
  p->pmt_size = 32;
  p->pmt = static_cast<uint8_t*>(VyrCore_MemAlloc(p->pmt_size));
  std::memset(p->pmt, 0, p->pmt_size);
  return p;
}

void release(SiProgramRecord* p) {
  // The program map goes first, because its pointer is kept in the record freed next. This is only
  // for records the test still owns.
  VyrCore_MemFree(p->pmt);
  VyrCore_MemFree(p);
}

TEST_F(Streaming, AudioSelectionByCodecBitStreamModeAndLanguage) {
  streamtest::set_item(6, "eng", 4);
  constexpr uint32_t M = SI_AUDIO_MPEG1, A = SI_AUDIO_AC3;
  struct Case {
    const char* what;
    std::vector<Audio> audio;
    uint32_t pid, index;
  };
  // The criteria apply in this order: AC-3 before MPEG, bit-stream mode 0 before others, the
  // preferred language, and finally the earlier entry. Rows that swap the order of the entries or
  // repeat a language show that position counts only in a tie.
  const std::vector<Case> cases = {
      {"AC-3 in a foreign language beats MPEG in the preferred one",
       {{M, "eng", 0x41, -1}, {A, "spa", 0x42, 0}},
       0x42,
       1},
      {"... in either order", {{A, "spa", 0x42, 0}, {M, "eng", 0x41, -1}}, 0x42, 0},
      {"bit-stream mode 0 wins among AC-3 whatever the language", {{A, "eng", 0x44, 2}, {A, "spa", 0x45, 0}}, 0x45, 1},
      {"a missing descriptor counts as mode 0", {{A, "eng", 0x44, 2}, {A, "fra", 0x46, -1}}, 0x46, 1},
      {"equal modes: the preferred language", {{A, "spa", 0x47, 0}, {A, "eng", 0x48, 0}}, 0x48, 1},
      {"ties keep the first", {{A, "eng", 0x49, 0}, {A, "eng", 0x4A, 0}}, 0x49, 0},
      {"between MPEG streams the preferred language", {{M, "spa", 0x4B, -1}, {M, "eng", 0x4C, -1}}, 0x4C, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SiProgramRecord* p = program(0x31, 0x31, c.audio);
    // The index starts at 9, outside each list here, so a selection that forgot to write it would
    // be noticed.
    AceSelectedPids selected{};
    uint32_t video_kind = 0, audio_kind = 0, index = 9;
    ASSERT_EQ(streaming_agent_select_pids(APP_MAIN, p, &selected, &video_kind, &audio_kind, &index), 0);
    EXPECT_EQ(selected.audio_pid, c.pid);
    EXPECT_EQ(index, c.index);
    EXPECT_EQ(audio_kind, c.audio[c.index].kind);
    EXPECT_EQ(selected.video_pid, 0x31u);
    EXPECT_EQ(video_kind, 2u);
    release(p);
  }
  AceSelectedPids none{};
  uint32_t video_kind = 9, audio_kind = 9, index = 9;
  // Without a program record the PIDs must read as none and not as zero, and the audio kind is
  // reset from its seed of 9.
  streaming_agent_select_pids(APP_MAIN, nullptr, &none, &video_kind, &audio_kind, &index);
  EXPECT_EQ(none.audio_pid, SI_PID_NONE);
  EXPECT_EQ(none.pcr_pid, SI_PID_NONE);
  EXPECT_EQ(audio_kind, 0u);
}

// The test stream's program 3: MPEG-2 video and PCR on 0x31, AC-3 on 0x34.
SiProgramRecord* program_3() { return program(0x31, 0x31, {{SI_AUDIO_AC3, "eng", 0x34, 0}}); }

TEST_F(Streaming, TheStreamsProgram3PlaysAndTheSamePidsAgainOnlyInformTheCard) {
  steps::answer("qe_get_current_transaction_id", static_cast<int32_t>(kMainTransaction));
  const CmChannelKey channel{10, 1};
  steps::output("channel_agent_get_current_channel", 1, &channel, sizeof channel);
  SiProgramRecord* p = program_3();
  ASSERT_EQ(streaming_agent_pids(APP_MAIN, p), 0);
  // The stream manager is given audio, video and PCR in that order after the word 1 that marks
  // PIDs as present. The card agent in the next check gets the video first.
  EXPECT_EQ(last_words("AVSM_SetChannel"), (Words{kDigital, kMainTransaction, 10, 1, 1, 0x34, 0x31, 0x31, 3}));
  EXPECT_EQ(last_words("PODM_SetCurrentProgram"), (Words{0, 10, 1, W(p->pmt), 32, 0x31, 0x34, 0x31, 3}));
  EXPECT_EQ(last_words("channel_agent_store_channel_data"), (Words{0, 10, 1, 0x34, 0x31, 0x31, 2, 3, 0}));
  AceSelectedPids playing{};
  streaming_agent_get_channel_pids(APP_MAIN, &playing);
  EXPECT_EQ(playing.audio_pid, 0x34u);
  EXPECT_EQ(streaming_agent_is_audio_only(APP_MAIN), 0);
  EXPECT_EQ(streaming_agent_is_pcr_on_audio(APP_MAIN), 0);

  // The same PIDs again on a fully acquired path.
  const uint32_t acquired = 0x17F017F;
  // The clear also ends the answers prepared above, so the transaction, the channel and now a
  // fully acquired state are set up again: 0x17F in both halves, every condition known and set.
  steps::clear();
  steps::answer("qe_get_current_transaction_id", static_cast<int32_t>(kMainTransaction));
  steps::output("channel_agent_get_current_channel", 1, &channel, sizeof channel);
  steps::output("channel_agent_get_path_state", 1, &acquired, sizeof acquired);
  ASSERT_EQ(streaming_agent_pids(APP_MAIN, p), 0);
  // The stream is playing these PIDs already, and setting the channel again would disturb it. The
  // card and the stored channel data are still brought up to date.
  EXPECT_EQ(steps::count("AVSM_SetChannel"), 0u);
  EXPECT_EQ(steps::count("PODM_SetCurrentProgram"), 1u);
  EXPECT_EQ(steps::count("channel_agent_store_channel_data"), 1u);
  release(p);

  // Nothing to play: 1, and the picture-ready flag is cleared.
  SiProgramRecord* empty = program(SI_PID_NONE, SI_PID_NONE, {});
  steps::clear();
  EXPECT_EQ(streaming_agent_pids(APP_MAIN, empty), 1);
  // -9 is the complement of 8 and clears the picture-ready condition alone.
  EXPECT_EQ(last_words("qe_process_acquiring_event"), (Words{0, static_cast<uint32_t>(-9)}));
  EXPECT_EQ(steps::count("AVSM_SetChannel"), 0u);
  release(empty);

  // An external input: the channel without PIDs, with AC-3 as the audio kind.
  steps::clear();
  // -2 for both numbers stands where a broadcast channel would have its major and minor. The null
  // PIDs are passed on as four zeros.
  EXPECT_EQ(streaming_agent_set_channel(APP_MAIN, -2, -2, nullptr), 0);
  EXPECT_EQ(last_words("AVSM_SetChannel"),
            (Words{kDigital, 0, static_cast<uint32_t>(-2), static_cast<uint32_t>(-2), 0, 0, 0, 0, 3}));
}

// What the path's streams say of it: whether it plays audio without video,
// and whether its clock rides on its audio stream (TMW_IsAvPresent answers
// either); a program without streams leaves both 0.
TEST_F(Streaming, AudioOnlyAndPcrOnAudioFollowThePathsStreams) {
  struct Case {
    uint32_t video, pcr, audio;
    int32_t audio_only, pcr_on_audio;
  };
  // clang-format off
  const Case cases[] = {
      // video        PCR          audio        audio only  PCR on audio
      {0x31,          0x31,        0x34,        0,          0},
      {0x31,          0x34,        0x34,        0,          1},
      {SI_PID_NONE,   0x35,        0x34,        1,          0},
      {SI_PID_NONE,   0x34,        0x34,        1,          1},
      {SI_PID_NONE,   SI_PID_NONE, SI_PID_NONE, 0,          0},
  };
  // clang-format on
  const CmChannelKey channel{10, 1};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << "video 0x" << c.video << " PCR 0x" << c.pcr << " audio 0x"
                                    << c.audio);
    steps::clear();
    steps::answer("qe_get_current_transaction_id", static_cast<int32_t>(kMainTransaction));
    steps::output("channel_agent_get_current_channel", 1, &channel, sizeof channel);
    // A row without audio needs an empty list; an entry with the none PID would still count as a
    // stream.
    SiProgramRecord* p = c.audio == SI_PID_NONE ? program(c.video, c.pcr, {})
                                                : program(c.video, c.pcr, {{SI_AUDIO_AC3, "eng", c.audio, 0}});
    // The result is not checked here, because the row without streams rightly answers 1.
    streaming_agent_pids(APP_MAIN, p);
    EXPECT_EQ(streaming_agent_is_audio_only(APP_MAIN), c.audio_only);
    EXPECT_EQ(streaming_agent_is_pcr_on_audio(APP_MAIN), c.pcr_on_audio);
    release(p);
  }
}

TEST_F(Streaming, TheFastStartPlaysTheCachedPidsOnce) {
  steps::answer("qe_get_current_transaction_id", static_cast<int32_t>(kMainTransaction));
  // In the order audio, video, PCR, the same in which the channel agent keeps a selection.
  const AceSelectedPids cached{0x34, 0x31, 0x31};
  ASSERT_EQ(streaming_agent_set_channel_pids(APP_MAIN, 10, 1, &cached, 2, 3, 1), 0);
  EXPECT_EQ(last_words("PODM_SetCurrentProgram"), (Words{0, 10, 1, 0, 0, 0x31, 0x34, 0x31, 3})) << "no program map yet";
  EXPECT_EQ(last_words("AVSM_SetChannel"), (Words{kDigital, kMainTransaction, 10, 1, 1, 0x34, 0x31, 0x31, 3}));
  uint32_t service = 0;
  streaming_agent_get_audio_service(APP_MAIN, &service);
  // The last argument of the call, 1, is kept as the audio service, so the fast start also
  // restores the chosen programme.
  EXPECT_EQ(service, 1u);
  steps::clear();
  ASSERT_EQ(streaming_agent_set_channel_pids(APP_MAIN, 10, 1, &cached, 2, 3, 1), 0);
  // The agent compares the PIDs with those of the slot and returns before any step. This is what
  // lets the fast start and the later program record follow each other without an interruption.
  EXPECT_EQ(steps::count(), 0u) << "the same PIDs already play";
  // A stop resets them: the next fast start plays again.
  ASSERT_EQ(streaming_agent_stop(APP_MAIN), 0);
  steps::clear();
  ASSERT_EQ(streaming_agent_set_channel_pids(APP_MAIN, 10, 1, &cached, 2, 3, 1), 0);
  EXPECT_EQ(steps::count("AVSM_SetChannel"), 1u);
}

TEST_F(Streaming, AnAudioProgrammeChangeRestoresThePathsMuteAndChecksTheIndex) {
  SiProgramRecord* p = program(0x31, 0x31, {{SI_AUDIO_AC3, "eng", 0x34, 0}, {SI_AUDIO_MPEG1, "spa", 0x35, -1}});
  // The step writes through an output pointer, so what it has to deliver is the record's address,
  // not its contents.
  void* word = p;
  steps::output("psip_agent_acquire_pids", 0, &word, sizeof word);
  // Two entries have the indices 0 and 1, so 2 is the first one out of range. The agent frees the
  // record on this way out too, and the test must not release it.
  EXPECT_EQ(streaming_agent_select_audio_program(APP_MAIN, 2), 3) << "index out of range (record released)";
  unmute(APP_MAIN);
  steps::clear();
  // A second record is needed, as the agent has already freed the first.
  p = program(0x31, 0x31, {{SI_AUDIO_AC3, "eng", 0x34, 0}, {SI_AUDIO_MPEG1, "spa", 0x35, -1}});
  word = p;
  steps::output("psip_agent_acquire_pids", 0, &word, sizeof word);
  EXPECT_EQ(streaming_agent_select_audio_program(APP_MAIN, 1), 0);
  EXPECT_EQ(last_words("AVSM_SetAudioChannel"), (Words{kDigital, 0x35, SI_AUDIO_MPEG1}));
  // Both outputs are muted, the audio PID changes, and both get their former state back.
  EXPECT_EQ(recorded({"AVSM_MuteAudio", "AVSM_SetAudioChannel"}),
            (std::vector<std::string>{"AVSM_MuteAudio", "AVSM_MuteAudio", "AVSM_SetAudioChannel", "AVSM_MuteAudio",
                                      "AVSM_MuteAudio"}));
  uint32_t mute = 1, service = 0;
  streaming_agent_get_path_mute(APP_MAIN, &mute);
  // The path was unmuted before the change, so its flag must be 0 again.
  EXPECT_EQ(mute, 0u);
  streaming_agent_get_audio_service(APP_MAIN, &service);
  EXPECT_EQ(service, 1u);
}

// ---- Stream-manager events ----------------------------------------------------------------------------

struct Posted {
  uint32_t event;
  std::vector<uint8_t> payload;
};
std::vector<Posted> g_posted;
// The payload is copied into the list, so it can be compared after the handler has returned and
// its memory is gone.
void on_event(void*, uint32_t event, const void* payload, uint32_t length) {
  const auto* b = static_cast<const uint8_t*>(payload);
  g_posted.push_back({event, std::vector<uint8_t>(b, b + length)});
}

TEST_F(Streaming, AVideoPropertyUpdatePostsTheResolutionChangeUnlessNothingChanged) {
  ASSERT_EQ(tmw_event_Subscribe(on_event, nullptr), 0);
  AvsmVideoProperties p{};
  p.transaction_id = kMainTransaction;
  p.interlaced = 0;
  p.frame_rate_code = 4;
  p.width = 1280;
  p.height = 720;
  p.channel_major = 10;
  p.channel_minor = 1;
  struct Case {
    const char* what;
    uint32_t transaction;
    uint32_t reported_width;
    size_t posts;
  };
  // The event says 1280 wide. If the stream manager still reports 720, the size has changed and
  // one event is posted; if it reports 1280, nothing is. The event with the older transaction id
  // is dropped before the size is even stored.
  for (const Case& c : {Case{"the stream manager reports another size", kMainTransaction, 720, 1},
                        Case{"unchanged", kMainTransaction, 1280, 0},
                        Case{"an event of an earlier transaction", kMainTransaction - 1, 720, 0}}) {
    SCOPED_TRACE(c.what);
    g_posted.clear();
    steps::clear();
    steps::answer("qe_get_current_transaction_id", static_cast<int32_t>(kMainTransaction));
    AvsmVideoProperties now = p;
    now.width = c.reported_width;
    steps::output("AVSM_GetVideoProperties", 1, &now, sizeof now);
    AvsmVideoProperties event = p;
    // Only the transaction differs from the template, so the third row can fail for no other
    // reason.
    event.transaction_id = c.transaction;
    streaming_agent_event_handler(APP_MAIN, AVSM_EVENT_VIDEO_PROPERTY, sizeof event, &event);
    ASSERT_EQ(g_posted.size(), c.posts);
    if (c.posts) {
      EXPECT_EQ(g_posted[0].event, 23u);
      // The four bytes of the 32-bit value 1, lowest byte first.
      EXPECT_EQ(g_posted[0].payload, (std::vector<uint8_t>{1, 0, 0, 0}));
    }
    const bool current = c.transaction == kMainTransaction;
    EXPECT_EQ(steps::count("channel_agent_store_resolution"), current ? 1u : 0u) << "stale events are dropped";
    if (current) {
      // Path, major, minor, width, height and the interlace flag. It is expected for the unchanged
      // size too: storing does not depend on posting.
      EXPECT_EQ(last_words("channel_agent_store_resolution"), (Words{0, 10, 1, 1280, 720, 0}));
      EXPECT_EQ(last_words("AVSM_SetVideoFreeze"), (Words{kDigital, 0}));
    }
  }
  // A format change stops the running path, applies the new size and restarts it.
  ASSERT_EQ(streaming_agent_start(APP_MAIN), 0);
  steps::clear();
  steps::answer("qe_get_current_transaction_id", static_cast<int32_t>(kMainTransaction));
  AvsmVideoProperties changed = p;
  // The mismatch flag is what asks for the restart; size and transaction are the same as before.
  changed.buffer_mismatch = 1;
  streaming_agent_event_handler(APP_MAIN, AVSM_EVENT_VIDEO_PROPERTY, sizeof changed, &changed);
  EXPECT_EQ(recorded({"AVSM_Stop", "AVSM_SetVideoProperties", "AVSM_Start"}),
            (std::vector<std::string>{"AVSM_Stop", "AVSM_SetVideoProperties", "AVSM_Start"}));
  const Words applied = last_words("AVSM_SetVideoProperties");
  // Six words are required before the last three are compared as a slice.
  ASSERT_EQ(applied.size(), 6u);
  EXPECT_EQ(applied[0], kDigital);
  EXPECT_EQ(applied[1], 0u) << "no signal record";
  EXPECT_EQ(Words(applied.begin() + 3, applied.end()), (Words{0, 1280, 720})) << "{interlace, width, height}";
  // Ends the subscription, so later tests do not add to the shared list of posted events.
  tmw_event_Unsubscribe(on_event, nullptr);
}

TEST_F(Streaming, TheStreamManagersThreadPostsToThePathsQueueAndTheDispatcherHandsItToTheAgent) {
  // The queue must be open under the path's handle before anything is posted to it.
  ASSERT_EQ(Ace_OpenEventQueue(qe_app_handle(APP_MAIN), nullptr), 0);
  // Connects the stream manager's event output to the queue, so that the test covers the whole
  // way: post, wait, dispatch and agent.
  AVSM_HostSetEventPoster([](uint32_t event, uint32_t handle, uint32_t length, const void* payload) {
    return Ace_PostEvent(event, handle, 0, length, payload, nullptr, 0);
  });
  ASSERT_EQ(tmw_event_Subscribe(on_event, nullptr), 0);
  g_posted.clear();
  steps::answer("qe_get_current_transaction_id", static_cast<int32_t>(kMainTransaction));
  AvsmVideoProperties p{};
  p.transaction_id = kMainTransaction;
  p.width = 1920;
  p.height = 1080;
  p.interlaced = 1;
  EXPECT_EQ(AVSM_HostPostEvent(qe_app_handle(APP_MAIN), AVSM_EVENT_VIDEO_PROPERTY, &p, sizeof p), 0);
  uint32_t stamp = 0, event = 0, length = 0;
  void* payload = nullptr;
  // A timeout of 0 suffices, because the post above was made on this same thread and the event is
  // already queued.
  ASSERT_EQ(Ace_WaitForEvent(qe_app_handle(APP_MAIN), &stamp, &event, &length, &payload, 0), 0);
  EXPECT_EQ(event, AVSM_EVENT_VIDEO_PROPERTY);
  qe_dispatch_event(APP_MAIN, event, length, payload);
  // The waiter owns the payload it was given. The dispatcher only reads it, so it is freed here
  // and not before.
  VyrCore_MemFree(payload);
  EXPECT_EQ(recorded({"cc_agent_event_handler", "channel_agent_store_resolution"}),
            (std::vector<std::string>{"cc_agent_event_handler", "channel_agent_store_resolution"}))
      << "the caption agent sees event 8 first";
  // The channel numbers are 0 because the event's record was zeroed and they were never filled in.
  EXPECT_EQ(last_words("channel_agent_store_resolution"), (Words{0, 0, 0, 1920, 1080, 1}));
  ASSERT_EQ(g_posted.size(), 1u);
  EXPECT_EQ(g_posted[0].event, 23u) << "VIDEO_RESOLUTION_CHANGED";
  tmw_event_Unsubscribe(on_event, nullptr);
  // With the poster removed, the same post answers -1. Removing it also keeps later tests from
  // sending events into a closed queue.
  AVSM_HostSetEventPoster(nullptr);
  EXPECT_EQ(AVSM_HostPostEvent(qe_app_handle(APP_MAIN), AVSM_EVENT_VIDEO_PROPERTY, &p, sizeof p), -1);
  Ace_CloseEventQueue(qe_app_handle(APP_MAIN));
}

TEST_F(Streaming, VcVideoPropertyEvents) {
  ASSERT_EQ(tmw_event_Subscribe(on_event, nullptr), 0);
  struct Case {
    const char* what;
    int32_t source;
    uint32_t kind, supported;
    int32_t set_properties;  // AVSM_SetVideoProperties' answer
    uint32_t condition;
    std::vector<Words> events;
    int32_t posted;  // the payload of VIDEO_RESOLUTION_CHANGED, -1 none
  };
  // Complements that clear one condition each: 8 picture ready, 64 format supported and 512 the
  // monitor flag.
  const uint32_t m9 = static_cast<uint32_t>(-9), m65 = static_cast<uint32_t>(-65), m513 = static_cast<uint32_t>(-513);
  // Kind 1 only reports whether the format is supported. A new signal first withdraws
  // picture-ready, then marks the signal as examined, and sets or clears the supported format by
  // the stream manager's answer. The monitor flag comes last and is cleared when the signal's
  // condition is 1. The payload 4 or 5 is the component or HDMI source type.
  const std::vector<Case> cases = {
      {"kind 1, supported", kTuner, 1, 1, 0, 0, {{0, 64}}, -1},
      {"kind 1, not supported", kTuner, 1, 0, 0, 0, {{0, m65}}, -1},
      {"a new signal", kComponent, 2, 0, 0, 0, {{0, m9}, {0, 256}, {0, 64}, {0, 512}}, 4},
      {"a new signal the stream manager refuses", kComponent, 2, 0, 3, 0, {{0, m9}, {0, 256}, {0, m65}, {0, 512}}, 4},
      {"HDMI with the condition flag", kHdmi, 2, 0, 0, 1, {{0, m9}, {0, 256}, {0, 64}, {0, m513}}, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    show(APP_MAIN, c.source, c.source == kTuner ? 1 : 2);
    g_posted.clear();
    steps::clear();
    steps::answer("qe_get_current_transaction_id", static_cast<int32_t>(kMainTransaction));
    // 3 in this answer is the stream manager's refusal. It turns the supported condition off but
    // does not hold back the posted event.
    steps::answer("AVSM_SetVideoProperties", c.set_properties);
    AvsmVideoSignalInfo signal{};
    signal.condition = c.condition;
    steps::output("AVSM_GetVideoSignalInfo", 1, &signal, sizeof signal);
    const AvsmVcVideoProperty event{kMainTransaction, c.kind, c.supported};
    streaming_agent_event_handler(APP_MAIN, AVSM_EVENT_VC_VIDEO_PROPERTY, sizeof event, &event);
    EXPECT_EQ(calls("qe_process_acquiring_event"), c.events);
    ASSERT_EQ(g_posted.size(), c.posted < 0 ? 0u : 1u);
    if (c.posted >= 0) {
      EXPECT_EQ(g_posted[0].event, 23u);
      EXPECT_EQ(g_posted[0].payload, (std::vector<uint8_t>{static_cast<uint8_t>(c.posted), 0, 0, 0}))
          << "the source type";
      EXPECT_EQ(steps::count("BCM_ApplyPathProperties"), 1u);
    }
  }
  tmw_event_Unsubscribe(on_event, nullptr);
}

TEST_F(Streaming, AnAudioPropertyUpdateReseatsTheFocusPathOnly) {
  ASSERT_EQ(streaming_agent_configure_path(qetest::path_source(APP_MAIN), 0), 0);
  // The path has to be running, otherwise the stop and the restart expected below would have
  // nothing to act on.
  ASSERT_EQ(streaming_agent_start(APP_MAIN), 0);
  const uint32_t valid = 1;
  const AvsmInputSignalInfo input{48000, 2, 1, 0};
  for (int32_t path : {APP_MAIN, APP_PIPPOP}) {
    SCOPED_TRACE(path);
    steps::clear();
    steps::answer("qe_get_current_transaction_id", static_cast<int32_t>(kMainTransaction));
    steps::output("AVSM_GetInputSignalInfo", 1, &valid, sizeof valid);
    steps::output("AVSM_GetInputSignalInfo", 2, &input, sizeof input);
    const uint32_t event = path == APP_MAIN ? kMainTransaction : 0;
    // The event of path 1 carries path 1's transaction: the second id asked for.
    if (path == APP_PIPPOP) {
      // The two ids are consumed in the order the agent asks: path 0's first, then path 1's. The
      // event carries the second one, which identifies it as belonging to the PIP path.
      steps::answer_once("qe_get_current_transaction_id", 0x01000009);
      steps::answer_once("qe_get_current_transaction_id", 0x02000003);
    }
    const uint32_t payload = path == APP_MAIN ? event : 0x02000003;
    streaming_agent_event_handler(path, AVSM_EVENT_AUDIO_PROPERTY, sizeof payload, &payload);
    // Both paths pass the new input information on; only what follows it is reserved for the path
    // with the focus.
    EXPECT_EQ(steps::count("AVSM_SetInputSignalInfo"), 1u);
    if (path == APP_MAIN) {
      // The main audio stops before the new information is set, the board's source and the four
      // sink calls follow, and the path starts again only when its properties are applied.
      EXPECT_EQ(recorded({"AVSM_Stop", "AVSM_SetInputSignalInfo", "BCM_SetAudioSource", "AVSM_AudioSink",
                          "BCM_ApplyPathProperties", "AVSM_Start"}),
                (std::vector<std::string>{"AVSM_Stop", "AVSM_SetInputSignalInfo", "BCM_SetAudioSource",
                                          "AVSM_AudioSink", "AVSM_AudioSink", "AVSM_AudioSink", "AVSM_AudioSink",
                                          "BCM_ApplyPathProperties", "AVSM_Start"}));
      EXPECT_EQ(last_words("AVSM_Stop"), (Words{kDigital, AVSM_STREAM_STOP_MAIN_AUDIO}));
      EXPECT_EQ(last_words("BCM_SetAudioSource"), (Words{0, kTuner}));
    } else {
      EXPECT_EQ(steps::count("AVSM_AudioSink"), 0u);
      EXPECT_EQ(steps::count("AVSM_Stop"), 0u);
    }
  }
}

TEST_F(Streaming, VideoPropertiesForTheApi) {
  TMW_VIDEO_PROPERTIES out{};
  steps::clear();
  // No acquisition state is prepared, so the path does not count as fully acquired and the answer
  // is 2.
  EXPECT_EQ(streaming_agent_get_video_properties(APP_MAIN, &out), 2) << "not fully acquired";
  const uint32_t acquired = 0x17F017F;
  steps::output("channel_agent_get_path_state", 1, &acquired, sizeof acquired);
  AvsmVideoProperties video{};
  video.width = 1920;
  video.height = 1080;
  video.interlaced = 1;
  video.frame_rate_code = 4;
  video.aspect_code = 3;
  steps::output("AVSM_GetVideoProperties", 1, &video, sizeof video);
  ASSERT_EQ(streaming_agent_get_video_properties(APP_MAIN, &out), 0);
  EXPECT_EQ((Words{out.width, out.height, out.scan, out.frameRate, out.aspect, out.videoPresent}),
            (Words{1920, 1080, 1, 4, 2, 1}));

  // Composite is analogue, so the properties now come from the board's signal information and not
  // from the stream manager.
  show(APP_MAIN, kComposite, 2);
  VideoSignalInfo board{};
  // The board reports one field of 240 lines. Frame type 3 is interlaced, so the agent reports
  // 480.
  board.VideoWindow = {0, 0, 240, 720};
  board.FrameType = 3;
  board.VideoAspectRatio = 2;
  board.ColorSpaceFormat = 3;
  steps::output("BCM_GetInputVideoSignalInfo", 1, &board, sizeof board);
  const uint32_t present = 1;
  steps::output("AVSM_IsVideoPresent", 1, &present, sizeof present);
  ASSERT_EQ(streaming_agent_get_video_properties(APP_MAIN, &out), 0);
  EXPECT_EQ((Words{out.width, out.height, out.scan, out.frameRate, out.aspect, out.formatCode, out.videoPresent}),
            (Words{720, 480, 1, 9, 1, 3, 1}))
      << "an interlaced field count doubled";
  // The presence check is given the doubled height as well, not the 240 lines of the field.
  EXPECT_EQ(last_words("AVSM_IsVideoPresent")[2], 480u);
  steps::answer("BCM_GetInputVideoSignalInfo", 3);
  EXPECT_EQ(streaming_agent_get_video_properties(APP_MAIN, &out), 2);
  // A failing board query also clears the record, so the 720 from the call before does not survive
  // in it.
  EXPECT_EQ(out.width, 0u);
}

TEST_F(Streaming, PictureReadyAndNoPictureEvents) {
  steps::answer("qe_get_current_transaction_id", static_cast<int32_t>(kMainTransaction));
  const uint32_t state = 0x55;
  steps::output("AVSM_GetPictureState", 1, &state, sizeof state);
  // The lock condition, bit 0, known and set. The picture counts as ready only on a path that has
  // its signal.
  const uint32_t locked = 0x10001;
  steps::output("channel_agent_get_path_state", 1, &locked, sizeof locked);
  // The event's picture state equals the 0x55 the stream manager reports, which makes it the
  // current picture.
  AvsmPictureEvent ready{kMainTransaction, 0x55, {}};
  streaming_agent_event_handler(APP_MAIN, AVSM_EVENT_PICTURE_READY, sizeof ready, &ready);
  EXPECT_EQ(last_words("BCM_ApplyPathProperties"), (Words{0}));
  EXPECT_EQ(calls("qe_process_acquiring_event"), (std::vector<Words>{{0, 8}})) << "picture ready";
  EXPECT_EQ(last_words("psip_agent_check_rating"), (Words{0})) << "a digital channel";

  steps::clear();
  steps::answer("qe_get_current_transaction_id", static_cast<int32_t>(kMainTransaction));
  steps::output("AVSM_GetPictureState", 1, &state, sizeof state);
  steps::output("channel_agent_get_path_state", 1, &locked, sizeof locked);
  // The stream manager still reports 0x55, so an event for 0x56 speaks of another picture and must
  // not set the condition.
  ready.picture_state = 0x56;
  streaming_agent_event_handler(APP_MAIN, AVSM_EVENT_PICTURE_READY, sizeof ready, &ready);
  EXPECT_EQ(steps::count("qe_process_acquiring_event"), 0u) << "another picture state";

  steps::clear();
  steps::answer("qe_get_current_transaction_id", static_cast<int32_t>(kMainTransaction));
  AvsmPictureEvent none{kMainTransaction, 0, {}};
  streaming_agent_event_handler(APP_MAIN, AVSM_EVENT_NO_PICTURE, sizeof none, &none);
  // -9 clears picture-ready and leaves the other conditions as they were.
  EXPECT_EQ(calls("qe_process_acquiring_event"), (std::vector<Words>{{0, static_cast<uint32_t>(-9)}}));
}

}  // namespace
