// The source agent on a board with its settings file: the agents' start,
// the handle mapping, source types, switching a path's input with the
// board routing and the remembered sources, the windows' board paths and
// the exchange of the paths.
#include "tvapp/TMW/QE/agents/agent_source.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tvapp/BCM/nvm/bcm_testing.h"
#include "tvapp/TMW/CM/cm.h"
#include "tvapp/TMW/QE/agents/agent_psip.h"
#include "tvapp/TMW/QE/testing/nvs_testing.h"
#include "tvapp/TMW/QE/testing/qe_testing.h"
#include "tvapp/TMW/ace/tmw_agent_nvs.h"

namespace {

using qetest::last_words;
using qetest::plain_input;
using qetest::recorded;
using qetest::tuner_input;

constexpr uint32_t kHandles[3] = {0x000E, 0x010E, 0};
constexpr const char* kSettingsFile = "/mnt/nvram/TMW_NVRAM.dat";
// Board source ids as the agent stores them, not source types: the tuner has id 0 but type 1, and
// `kAux` has id 3 but type 8.
constexpr int32_t kTuner = 0, kComposite = 1, kMedia = 2, kAux = 3, kNull = 14;

// Gives each test the same settings and an agent without sources, so a test may change the
// remembered items without affecting the next one.
class SourceAgent : public bcmtest::NvmBoard {
 protected:
  void SetUp() override {
    bcmtest::NvmBoard::SetUp();
    qetest::standard_board();
    // The settings as a first start leaves them (made once, then copied).
    static bcmtest::Bytes defaulted;
    // `defaulted` is static and so empty only until the first set-up has filled it. That run
    // starts from a zeroed block, lets `nvs_agent_init` write its defaults and saves the file;
    // later tests start from the saved bytes, so a source remembered by one test does not reach
    // another.
    const bool first = defaulted.empty();
    write_host(kSettingsFile, first ? bcmtest::Bytes(NVS_BLOCK_BYTES, 0) : defaulted);
    ASSERT_EQ(nvs_agent_init(0x000E), 0);
    if (first) defaulted = read_host(kSettingsFile);
    ASSERT_EQ(source_agent_init(kHandles), 0);
    // Must come after both starts: several tests expect no settings writes at all, and the counts
    // of board calls would otherwise include those of the start.
    steps::clear();
    nvstest::clear();
  }
  void TearDown() override {
    // Source -1 with no configuration clears a path's record. Both paths need it, since the
    // agent's state is not part of the fixture object.
    source_agent_store_input(0, -1, nullptr);
    source_agent_store_input(1, -1, nullptr);
    tmw_free_app_resources(0, 0, nullptr, 0);
    qe_board_reset_sources();
    bcmtest::NvmBoard::TearDown();
  }
  static int32_t item(uint32_t number) {
    int32_t w = 0;
    nvs_agent_get_item(0, number, &w);
    return w;
  }
  // The board path's destinations as board control answers them.
  static void destinations(uint32_t bits) { steps::output("BCM_GetDestination", 1, &bits, sizeof bits); }
  // Switches the path to the source as the API does; the printed line.
  static std::string switch_to(int32_t path, int32_t source, const InputConfig& config, int32_t mode) {
    // The store has to come first, because `source_agent_set_input_path` takes no source id and
    // switches to the one on record. The capture begins after it, so the returned text is that of
    // the switch alone.
    EXPECT_EQ(source_agent_store_input(path, source, &config), 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(source_agent_set_input_path(path, mode), 0);
    return testing::internal::GetCapturedStdout();
  }
};

// Scripts one audio word in the output configuration and follows it to the rate call, then checks
// the order of the start and the end and what a failing agent does to each.
TEST_F(SourceAgent, TheStartRunsEveryAgentInOrderAndAnswersTheMediaAgents) {
  steps::clear();
  uint32_t rate = 0;
  BcmOutputConfig output{};
  output.Audio[0] = 0x1234;
  steps::output("BCM_GetOutputConfig", 1, &output, sizeof output);
  EXPECT_EQ(source_agent_init(kHandles), 0);
  EXPECT_EQ(last_words("BCM_GetOutputConfig")[0], BCM_DEST_AUDIO_I2S_0);
  rate = last_words("AVSM_SetRateParameter")[0];
  EXPECT_EQ(rate, 0x1234u) << "the rate word at byte 192";
  const std::vector<std::string> order = {"AVSM_SetRateParameter", "AVSM_InitMemory",       "channel_agent_init",
                                          "streaming_agent_init",  "psip_agent_init",       "PMCM_Refresh",
                                          "cc_agent_init",         "pod_agent_init",        "edm_agent_init",
                                          "ddm_agent_init",        "ddm_agent_render_init", "streaming_agent_set_pll"};
  // `recorded` keeps just the named calls in the order they came, so equality with the list proves
  // both the order and that each ran exactly once.
  EXPECT_EQ(recorded(order), order);
  // The recorder holds 32-bit words, so the table's address is cut to its low 32 bits before the
  // comparison.
  const uint32_t table = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(kHandles));
  EXPECT_EQ(last_words("streaming_agent_init"), std::vector<uint32_t>{table});
  EXPECT_EQ(last_words("edm_agent_init"), std::vector<uint32_t>{table});
  EXPECT_EQ(last_words("cc_agent_init"), std::vector<uint32_t>{0x000E});
  EXPECT_EQ(last_words("ddm_agent_render_init"), std::vector<uint32_t>{0x000E});
  // A failing agent reports itself; the start goes on.
  steps::clear();
  steps::answer("psip_agent_init", 9);
  EXPECT_EQ(source_agent_init(kHandles), 0);
  // The PLL call is the last in the start order, so seeing it shows that the steps after the
  // failed PSIP start were still run.
  EXPECT_EQ(steps::count("streaming_agent_set_pll"), 1u);
  EXPECT_EQ(last_words("AVSM_InitMemory"), std::vector<uint32_t>{1});

  steps::clear();
  steps::answer("ddm_agent_render_terminate", 6);
  // The scripted 6 belongs to the last call of the sequence, and the end passes it on as its own
  // result.
  EXPECT_EQ(source_agent_terminate(), 6);
  const std::vector<std::string> ends = {
      "pod_agent_terminate",       "psip_agent_terminate", "channel_agent_terminate", "streaming_agent_terminate",
      "cc_agent_terminate",        "edm_agent_terminate",  "PMCM_Terminate",          "ddm_agent_terminate",
      "ddm_agent_render_terminate"};
  // `ends` only filters by name. Its nine names give ten entries, because `PMCM_Terminate` is
  // called twice in a row.
  EXPECT_EQ(recorded(ends),
            (std::vector<std::string>{"pod_agent_terminate", "psip_agent_terminate", "channel_agent_terminate",
                                      "streaming_agent_terminate", "cc_agent_terminate", "edm_agent_terminate",
                                      "PMCM_Terminate", "PMCM_Terminate", "ddm_agent_terminate",
                                      "ddm_agent_render_terminate"}));
}

// A handle carries its module in the low byte and its instance above it: 0x010E is module 14 on
// path 1. Failures come back through the same return value as handles, as small codes such as 7
// and 4, so the reports are checked as well.
TEST_F(SourceAgent, HandleMapping) {
  qetest::Reports reports;
  EXPECT_EQ(handle_2_instance(0x000B, 14), 7u) << "module 11";
  EXPECT_EQ(handle_2_instance(0x010A, 14), 7u) << "module 10";
  EXPECT_EQ(handle_2_instance(0x0003, 14), 7u);
  // Module 14 is known, but instance 5 is not a path, hence code 4 instead of the 7 given for the
  // modules above.
  EXPECT_EQ(handle_2_instance(0x050E, 14), 4u) << "a module-14 handle of no path";
  ASSERT_EQ(reports.all().size(), 4u);
  EXPECT_EQ(reports.all()[3].text, "handle_2_instance( this, TRUE, & instance, which)");
  EXPECT_EQ(reports.all()[3].handle, 0x050Eu);

  EXPECT_EQ(handle_2_instance(0x010E, 14), 0x010Eu);
  steps::answer("streaming_agent_get_handle", 0x0207);
  // Mapping goes through the path: 0x010E gives path 1, and the streaming agent is then asked for
  // path 1's handle.
  EXPECT_EQ(handle_2_instance(0x010E, 7), 0x0207u);
  EXPECT_EQ(last_words("streaming_agent_get_handle"), std::vector<uint32_t>{1});
  // A stream manager's handle found on path 1: that path's queue.
  const int32_t one = 1;
  steps::output("streaming_agent_handle_to_path", 1, &one, sizeof one);
  // The instance in 0x0207 is 2, yet the answer is on path 1: the path comes from the streaming
  // agent's lookup and not from the handle's upper byte.
  EXPECT_EQ(handle_2_instance(0x0207, 14), 0x010Eu);
  // The mappers that take the wanted module get it; an instance row beyond
  // the paths is the wanted agent's to answer.
  const int32_t row = 2;
  steps::output("channel_agent_handle_to_path", 1, &row, sizeof row);
  steps::answer("psip_agent_get_handle", 0x0108);
  EXPECT_EQ(handle_2_instance(0x0005, 8), 0x0108u);
  const std::vector<uint32_t> mapped = last_words("channel_agent_handle_to_path");
  // The three words are the handle, the address for the result and the wanted module. The address
  // differs from run to run, so `mapped[1]` is not compared.
  ASSERT_EQ(mapped.size(), 3u);
  EXPECT_EQ(mapped[0], 0x0005u);
  EXPECT_EQ(mapped[2], 8u) << "the wanted module";
  EXPECT_EQ(last_words("psip_agent_get_handle"), std::vector<uint32_t>{2});
  // A mapper's failure is passed on; a wanted module without handles gives 0.
  steps::answer("cc_agent_handle_to_path", 4);
  EXPECT_EQ(handle_2_instance(0x0009, 14), 4u);
  EXPECT_EQ(handle_2_instance(0x000E, 10), 0u);
}

TEST_F(SourceAgent, SourceTypes) {
  struct Case {
    uint32_t kind;
    uint32_t inputs;  // what board control answers for the source
    int32_t type;
  };
  // Each row is kind, input count, expected type. Kind 3 needs the count: one input gives type 2
  // (composite), two give type 3 (S-Video). Kinds 0, 8 and 12 have no type of their own and fall
  // back to 1.
  const Case cases[] = {{1, 1, 1}, {2, 1, 1}, {3, 1, 2}, {3, 2, 3}, {4, 2, 3}, {5, 1, 4},
                        {6, 1, 5}, {7, 1, 6}, {9, 1, 7}, {0, 1, 1}, {8, 1, 1}, {12, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    steps::output("BCM_GetNumInputs", 1, &c.inputs, sizeof c.inputs);
    const InputConfig config = plain_input(c.kind);
    testing::internal::CaptureStdout();
    EXPECT_EQ(get_source_type(kComposite, &config), c.type);
    const std::string out = testing::internal::GetCapturedStdout();
    // Picks out the kinds that take the fallback. They print the line and still return type 1,
    // while the other kinds must print nothing.
    const bool odd = c.kind == 0 || c.kind == 8 || c.kind > 9;
    EXPECT_EQ(out, odd ? "agent_source get_source_type SYSTEM CRASH HERE\n" : "");
  }
  // The media roles are known without the board.
  steps::clear();
  EXPECT_EQ(source_agent_get_source_info(kAux), 8);
  EXPECT_EQ(source_agent_get_source_info(kMedia), 7);
  // Counted before the tuner is asked about, because only the two media ids are expected to be
  // answered without reading an input configuration.
  EXPECT_EQ(steps::count("BCM_GetInputConfig"), 0u);
  EXPECT_EQ(source_agent_get_source_info(kTuner), 1);
}

// With source -1 the three agents still get the new input path, but there is nothing to route or
// remember, so the board and the settings stay untouched.
TEST_F(SourceAgent, APathWithoutASourceReconfiguresTheAgentsAndRoutesNothing) {
  EXPECT_EQ(source_agent_is_tuner_source(0), 0);
  EXPECT_EQ(source_agent_get_current_source_type(0), 0);
  testing::internal::CaptureStdout();
  EXPECT_EQ(source_agent_set_input_path(0, 2), 0);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(recorded({"psip_agent_set_input_path", "edm_agent_set_input_path", "streaming_agent_set_input_path"}),
            (std::vector<std::string>{"psip_agent_set_input_path", "edm_agent_set_input_path",
                                      "streaming_agent_set_input_path"}));
  EXPECT_EQ(steps::count("BCM_SetSource"), 0u);
  EXPECT_EQ(steps::count("streaming_agent_reconfigure_path"), 0u);
  EXPECT_TRUE(nvstest::writes().empty());
}

TEST_F(SourceAgent, TheAuxiliarySourceRoutesTheMediaInputButIsRememberedItself) {
  destinations(BCM_DEST_MAIN_VIDEO | BCM_DEST_AUDIO_I2S_0);
  const std::string line = switch_to(0, kAux, plain_input(BCM_INPUT_KIND_USB), 2);
  EXPECT_EQ(line, "source_agent_set_input_path: set input source to 3.\n");
  // Words are board path and board source: id 3 is stored, but the board is told 2, the media
  // input both sources share.
  EXPECT_EQ(last_words("BCM_SetSource"), (std::vector<uint32_t>{0, kMedia}));
  // Item 57 keeps 3 and not the routed 2. The standby agent reads this item on wake-up and could
  // not tell the two sources apart otherwise.
  EXPECT_EQ(item(57), kAux);
  EXPECT_EQ(steps::count("streaming_agent_configure_output"), 1u);
  const std::vector<uint32_t> reconfigure = last_words("streaming_agent_reconfigure_path");
  ASSERT_EQ(reconfigure.size(), 5u);
  EXPECT_EQ(reconfigure[1], static_cast<uint32_t>(kAux));
  EXPECT_EQ(reconfigure[3], BCM_DEST_MAIN_VIDEO | BCM_DEST_AUDIO_I2S_0);
  EXPECT_EQ(reconfigure[4], 2u);
  EXPECT_EQ(source_agent_is_tuner_source(0), 0);
  // The path query answers 0 for either media source, whereas `source_agent_get_source_info(kAux)`
  // answers 8. Callers must not swap one for the other.
  EXPECT_EQ(source_agent_get_current_source_type(0), 0);

  // The same source again: the item is not written a second time.
  nvstest::clear();
  switch_to(0, kAux, plain_input(BCM_INPUT_KIND_USB), 2);
  EXPECT_TRUE(nvstest::writes().empty());
}

TEST_F(SourceAgent, TheNullSourceIsNeverRemembered) {
  const int32_t before57 = item(57), before61 = item(61);
  // Item 57 belongs to the main destination and item 61 to the PIP one, so both bits are tried to
  // show that neither item takes the null source.
  for (uint32_t bits : {BCM_DEST_MAIN_VIDEO, BCM_DEST_PIP_VIDEO}) {
    destinations(bits);
    switch_to(0, kNull, plain_input(BCM_INPUT_KIND_COMPOSITE), 2);
  }
  EXPECT_EQ(item(57), before57);
  EXPECT_EQ(item(61), before61);
  EXPECT_TRUE(nvstest::writes().empty());
  EXPECT_EQ(steps::count("BCM_SetSource"), 2u) << "routed all the same";
}

TEST_F(SourceAgent, ThePipDestinationRemembersItem61AndABoardPathOfNeitherNothing) {
  // With both bits set the PIP bit decides: item 61 is written and item 57 keeps its default.
  destinations(BCM_DEST_PIP_VIDEO | BCM_DEST_MAIN_VIDEO);
  switch_to(1, kComposite, plain_input(BCM_INPUT_KIND_COMPOSITE), 2);
  EXPECT_EQ(item(61), kComposite);
  EXPECT_EQ(item(57), kTuner) << "the default";
  EXPECT_EQ(last_words("BCM_SetSource"), (std::vector<uint32_t>{1, kComposite})) << "path 1's board path";
  nvstest::clear();
  // An audio destination alone is neither main nor PIP, so the switch writes no item.
  destinations(BCM_DEST_AUDIO_SPDIF);
  switch_to(0, kMedia, plain_input(BCM_INPUT_KIND_USB), 2);
  EXPECT_TRUE(nvstest::writes().empty());
}

// Mode 5 is resolved before it is stored: a digital channel gives mode 1 and analog flag 0, an
// analog one gives mode 2 and flag 1. A reader of the path therefore never sees 5 here.
TEST_F(SourceAgent, AutomaticModeOnATunerFollowsTheCurrentChannel) {
  destinations(BCM_DEST_MAIN_VIDEO);
  const CmChannelKey channel{7, 1};
  steps::output("channel_agent_get_current_channel", 1, &channel, sizeof channel);
  for (int32_t digital : {1, 0}) {
    SCOPED_TRACE(digital);
    // The flag is the fourth argument, index 3, after the path and the channel's two numbers; the
    // words checked below confirm that 7 and 1 were passed.
    steps::output("channel_agent_is_digital", 3, &digital, sizeof digital);
    switch_to(0, kTuner, tuner_input(), 5);
    const std::vector<uint32_t> asked = last_words("channel_agent_is_digital");
    ASSERT_EQ(asked.size(), 4u);
    EXPECT_EQ(asked[1], 7u);
    EXPECT_EQ(asked[2], 1u);
    int32_t source = 0, mode = 0, analog = -1;
    EXPECT_EQ(source_agent_get_current_source(0, &source, &mode), 0);
    EXPECT_EQ(source, kTuner);
    EXPECT_EQ(mode, digital ? 1 : 2);
    EXPECT_EQ(source_agent_is_current_source_analog(0, &analog), 0);
    EXPECT_EQ(analog, digital ? 0 : 1);
    EXPECT_EQ(source_agent_is_tuner_source(0), 1);
    EXPECT_EQ(source_agent_get_current_source_type(0), 1);
  }
  // Another mode is stored as it is; a freeze is released and the channel
  // agent attaches the path first.
  steps::clear();
  switch_to(0, kComposite, plain_input(BCM_INPUT_KIND_COMPOSITE), 4);
  EXPECT_EQ(recorded({"streaming_agent_set_freeze", "channel_agent_attach_path", "psip_agent_set_input_path"}),
            (std::vector<std::string>{"streaming_agent_set_freeze", "channel_agent_attach_path",
                                      "psip_agent_set_input_path"}));
  int32_t mode = 0;
  // Either output may be null when only the other value is wanted.
  source_agent_get_current_source(0, nullptr, &mode);
  EXPECT_EQ(mode, 4);
}

// The agents run in the order PSIP, event database, streaming. A failure in the second skips the
// third, but `source_agent_set_input_path` still returns 0, as `switch_to` checks, so only the
// report shows the failure.
TEST_F(SourceAgent, TheFirstFailingAgentEndsTheReconfigurationAndIsReported) {
  qetest::Reports reports;
  destinations(BCM_DEST_MAIN_VIDEO);
  steps::answer("edm_agent_set_input_path", 26);
  switch_to(0, kComposite, plain_input(BCM_INPUT_KIND_COMPOSITE), 2);
  EXPECT_EQ(reports.count("edm_agent_set_input_path( path)"), 1u);
  EXPECT_EQ(steps::count("streaming_agent_set_input_path"), 0u);
  EXPECT_EQ(steps::count("BCM_SetSource"), 1u) << "the board still switches";
}

TEST_F(SourceAgent, ConfiguringADigitalTunerPathRunsThePsipStepFirst) {
  qetest::Reports reports;
  const InputConfig tuner = tuner_input();
  const InputConfig composite = plain_input(BCM_INPUT_KIND_COMPOSITE);
  source_agent_store_input(0, kTuner, &tuner);
  EXPECT_EQ(source_agent_configure_path(0), 0);
  EXPECT_EQ(recorded({"psip_agent_stub", "streaming_agent_configure_path"}),
            (std::vector<std::string>{"psip_agent_stub", "streaming_agent_configure_path"}));
  EXPECT_EQ(last_words("streaming_agent_configure_path"), (std::vector<uint32_t>{0, 0}));
  steps::clear();
  source_agent_store_input(1, kComposite, &composite);
  // Path 1 holds a composite source, so the PSIP step must not run. The scripted 12 has to come
  // back as the result and be reported under path 1's handle, 0x010E.
  steps::answer("streaming_agent_configure_path", 12);
  EXPECT_EQ(source_agent_configure_path(1), 12);
  EXPECT_EQ(steps::count("psip_agent_stub"), 0u);
  EXPECT_EQ(reports.count("streaming_agent_configure_path( path, vcbus)"), 1u);
  EXPECT_EQ(reports.all().back().handle, 0x010Eu);
}

TEST_F(SourceAgent, WindowsBoardPathsAndTheExchangeOfThePaths) {
  EXPECT_EQ(source_agent_get_path(-1), 0);
  EXPECT_EQ(source_agent_get_path(1), 1);
  EXPECT_EQ(source_agent_set_path(1, BCM_DEST_MAIN_VIDEO), 0);
  EXPECT_EQ(source_agent_get_path(-1), 1);
  EXPECT_EQ(source_agent_get_path(0), 1);
  // The board's own code 3 is not passed on: a refusal becomes 1, and the main window stays on
  // board path 1.
  steps::answer_once("BCM_SetDestination", 3);
  EXPECT_EQ(source_agent_set_path(0, BCM_DEST_MAIN_VIDEO), 1) << "refused";
  EXPECT_EQ(source_agent_get_path(0), 1);
  // From here the windows are crossed, main on board path 1 and PIP on 0, so the exchange is
  // tested with window and board path numbers that differ.
  EXPECT_EQ(source_agent_set_path(0, BCM_DEST_PIP_VIDEO), 0);
  EXPECT_EQ(source_agent_get_path(1), 0);

  // Main window on board path 1, PIP on 0: the sources of those paths, the
  // modes and the configurations of paths 0 and 1 change places.
  const InputConfig tuner = tuner_input();
  const InputConfig composite = plain_input(BCM_INPUT_KIND_COMPOSITE);
  source_agent_store_input(0, kTuner, &tuner);
  source_agent_store_input(1, kComposite, &composite);
  source_agent_swap_paths();
  // -1 is a valid answer meaning no source, so the start value is one that would reveal an output
  // left unwritten.
  int32_t source = -5;
  source_agent_get_current_source(0, &source, nullptr);
  EXPECT_EQ(source, kComposite);
  source_agent_get_current_source(1, &source, nullptr);
  EXPECT_EQ(source, kTuner);
  EXPECT_EQ(source_agent_get_current_source_type(1), 1) << "path 1 has path 0's configuration now: the tuner's";
  // Returns the main window to board path 0 and the second window to board path 1, the arrangement
  // the test began with.
  source_agent_set_path(0, BCM_DEST_MAIN_VIDEO);
  source_agent_set_path(1, BCM_DEST_PIP_VIDEO);
}

TEST_F(SourceAgent, TheOtherNamesReachTheSameOperations) {
  const InputConfig tuner = tuner_input();
  EXPECT_EQ(source_agent_set_input_record(0, kTuner, &tuner), 0);
  EXPECT_EQ(source_agent_get_source_type(0), 1);
  EXPECT_EQ(source_agent_is_tuner_source(0), 1);
  EXPECT_EQ(source_agent_store_input(0, -1, nullptr), 0);
  EXPECT_EQ(source_agent_is_tuner_source(0), 0);
  EXPECT_EQ(source_agent_set_destination(0, BCM_DEST_MAIN_VIDEO), 0);
  EXPECT_EQ(source_agent_set_path(1, BCM_DEST_PIP_VIDEO), 0);
  // One call comes from the alias and one from `source_agent_set_path` itself, which shows that
  // both end in the same board operation.
  EXPECT_EQ(recorded({"BCM_SetDestination"}), (std::vector<std::string>{"BCM_SetDestination", "BCM_SetDestination"}));
  EXPECT_EQ(profile_agent_get_flags(), kTuner);
}

// The status is asked by handle, not by path: path 1 is first turned into the PSIP agent's handle,
// here 0x0008, and that handle is what `PSIP_GetStatus` receives.
TEST_F(SourceAgent, ThePsipStatusOfThePathsInstance) {
  steps::answer("psip_agent_get_handle", 0x0008);
  uint32_t a = 0, b = 0;
  const uint32_t words[2] = {5, 0};
  steps::output("PSIP_GetStatus", 1, &words[0], 4);
  EXPECT_EQ(psip_agent_get_status(1, &a, &b), 0);
  EXPECT_EQ(a, 5u);
  EXPECT_EQ(last_words("PSIP_GetStatus")[0], 0x0008u);
  EXPECT_EQ(last_words("psip_agent_get_handle"), std::vector<uint32_t>{1});
}

}  // namespace
