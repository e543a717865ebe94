// The composition agent over the composition manager's empty steps: each
// path's instance made stopped with the window rectangles, start and stop,
// standby, the surface frame protocol, the PIP placement, and the mappers.
#include "tvapp/TMW/QE/agents/agent_pmcm.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tvapp/TMW/QE/testing/qe_testing.h"

namespace {

using qetest::last_words;
using qetest::recorded;

// Drives the composition agent with the manager's calls journalled, so each test checks which
// calls were made, in what order and with which argument words. The fixture initialises the agent
// before each test and leaves those calls in the journal: the first test reads them there, while
// the others call fresh() before their first checked call to drop them and script the outputs
// again. Answers are scripted by call name, which lets a test fail one step and check that the
// later steps are left out.
constexpr uint32_t kHandles[3] = {0x000E, 0x010E, 0};
constexpr uint32_t kComposition = 0x000C;  // what the manager hands out here

class Composition : public ::testing::Test {
 protected:
  // The outputs are scripted before pmcm_agent_init, which takes the manager's handle from them. A
  // failed ASSERT_EQ here keeps the test body from running on a half-started agent.
  void SetUp() override {
    steps::clear();
    qetest::standard_board();
    fresh();
    ASSERT_EQ(pmcm_agent_init(kHandles), 0);
  }
  // An empty journal with the manager's handle and the windows scripted.
  static void fresh() {
    steps::clear();
    steps::output("PMCM_Initialize", 1, &kComposition, sizeof kComposition);
    steps::output("streaming_agent_get_window_rect", 2, &kWindow, sizeof kWindow);
    steps::output("streaming_agent_get_destination_window", 2, &kPip, sizeof kPip);
  }
  void TearDown() override {
    qe_board_reset_sources();
    steps::clear();
  }
  static constexpr HWL_RECT kWindow{0, 0, 1080, 1920};
  static constexpr HWL_RECT kPip{40, 1400, 270, 480};
  // Two 16-bit values share a word, the first in the low half: 40 and 1400 give 40 + 1400 * 65536
  // = 91750440.
  static constexpr uint32_t kPipWords[2] = {40u | 1400u << 16, 270u | 480u << 16};
};

TEST_F(Composition, EachPathGetsAStoppedInstanceWithTheWindowRectanglesThenARefresh) {
  // These calls come from SetUp. Each of the two paths asks for its rectangles, initialises and
  // stops in turn; the single refresh follows only after both.
  EXPECT_EQ(
      recorded({"streaming_agent_get_window_rect", "PMCM_Initialize", "PMCM_Stop", "PMCM_Refresh"}),
      (std::vector<std::string>{"streaming_agent_get_window_rect", "streaming_agent_get_window_rect", "PMCM_Initialize",
                                "PMCM_Stop", "streaming_agent_get_window_rect", "streaming_agent_get_window_rect",
                                "PMCM_Initialize", "PMCM_Stop", "PMCM_Refresh"}));
  // last_words gives the latest call, so these six words belong to path 1; word 3 holds the packed
  // 1080 and 1920 of kWindow.
  const std::vector<uint32_t> init = last_words("PMCM_Initialize");
  ASSERT_EQ(init.size(), 6u);
  EXPECT_EQ(init[0], PMCM_INSTANCE_1 + 1) << "path 1's instance";
  EXPECT_EQ(init[3], 1080u | 1920u << 16);
  EXPECT_EQ(pmcm_agent_get_handle(0), kComposition);
  EXPECT_EQ(pmcm_agent_get_handle(2), 0u);
  int32_t path = -1;
  // Both instances were given the same handle, so the search answers the first match, path 0.
  EXPECT_EQ(pmcm_agent_handle_to_path(kComposition, &path), 0);
  EXPECT_EQ(path, 0);
  EXPECT_EQ(pmcm_agent_handle_to_path(0x020C, &path), 4);

  // The first failure ends the start and is returned.
  qetest::Reports reports;
  fresh();
  // Only the first PMCM_Stop fails, which is path 0's. A single PMCM_Initialize in the journal
  // then shows that path 1 was not reached.
  steps::answer_once("PMCM_Stop", 8);
  EXPECT_EQ(pmcm_agent_init(kHandles), 8);
  EXPECT_EQ(steps::count("PMCM_Initialize"), 1u);
  EXPECT_EQ(reports.count("PMCM_Stop( p_module[ i ].handle )"), 1u);
}

TEST_F(Composition, StartSignalsTheManagerAndStandbyStopsEveryPath) {
  fresh();
  EXPECT_EQ(pmcm_agent_start(1), 0);
  EXPECT_EQ(recorded(), (std::vector<std::string>{"PMCM_Start", "PMCM_Refresh"}));
  fresh();
  EXPECT_EQ(pmcm_agent_standby(0), 0);
  EXPECT_TRUE(recorded().empty()) << "waking does not restart composition";
  EXPECT_EQ(pmcm_agent_standby(1), 0);
  EXPECT_EQ(recorded(), (std::vector<std::string>{"PMCM_Stop", "PMCM_Stop"}));
  EXPECT_EQ(pmcm_agent_start(2), 32) << "no such path";
}

TEST_F(Composition, TheSurfaceProtocolStartsCompositionOnlyForAChangeOrADirtySurface) {
  PmcmSurface surface{};
  surface.index = 0xB00B0000;
  surface.visible = 1;
  fresh();
  ASSERT_EQ(pmcm_agent_lock_surface(0, &surface, 1), 0);
  EXPECT_EQ(recorded(), (std::vector<std::string>{"PMCM_SetSurfaceVisibleState", "PMCM_LockRendSurface"}));
  EXPECT_EQ(last_words("PMCM_SetSurfaceVisibleState"), (std::vector<uint32_t>{kComposition, 0xB00B0000, 1}));

  struct Case {
    uint32_t held;  // the visibility the manager kept
    uint32_t dirty;
    bool starts;
  };
  // surface.visible stays 1 in all three cases: held 1 and clean is no change, held 0 differs from
  // it, and held 1 with dirty set starts composition without any change.
  for (const Case& c : {Case{1, 0, false}, Case{0, 0, true}, Case{1, 1, true}}) {
    // The trace number reads as held then dirty: 10, 0 and 11 for the three cases.
    SCOPED_TRACE(c.held * 10 + c.dirty);
    fresh();
    steps::output("PMCM_GetSurfaceVisibleState", 2, &c.held, sizeof c.held);
    surface.dirty = c.dirty;
    ASSERT_EQ(pmcm_agent_lock_surface(0, &surface, 0), 0);
    std::vector<std::string> expected = {"PMCM_GetSurfaceVisibleState", "PMCM_LockRendSurface"};
    if (c.starts) {
      expected.push_back("PMCM_Start");
      expected.push_back("PMCM_Refresh");
    }
    EXPECT_EQ(recorded(), expected);
    EXPECT_EQ(last_words("PMCM_LockRendSurface")[2], 0u);
  }
}

TEST_F(Composition, ThePipIsMovedToPositionZeroBeforeItIsSwitched) {
  fresh();
  EXPECT_EQ(pmcm_agent_set_pip(0, 1), 0);
  EXPECT_EQ(recorded(),
            (std::vector<std::string>{"streaming_agent_get_destination_window", "PMCM_SetPIPposition", "PMCM_SetPIP"}));
  // The 0 after the handle is the position code; the rectangle follows as two packed words.
  EXPECT_EQ(last_words("PMCM_SetPIPposition"), (std::vector<uint32_t>{kComposition, 0, kPipWords[0], kPipWords[1]}));
  EXPECT_EQ(last_words("PMCM_SetPIP"), (std::vector<uint32_t>{kComposition, 1}));
  EXPECT_EQ(last_words("streaming_agent_get_destination_window")[0], 1u);

  EXPECT_EQ(pmcm_agent_set_pip_position(0, 3), 0);
  EXPECT_EQ(last_words("PMCM_SetPIPposition")[1], 3u);
  fresh();
  // Without the rectangle there is no move, and without the move no switch: the lookup's 4 is
  // returned and PMCM_SetPIP is not called.
  steps::answer_once("streaming_agent_get_destination_window", 4);
  EXPECT_EQ(pmcm_agent_set_pip(0, 0), 4);
  EXPECT_EQ(steps::count("PMCM_SetPIP"), 0u);
}

TEST_F(Composition, TheOtherEntriesPassTheirArgumentsAndResults) {
  PmcmSurface surface{};
  const char text[] = "TEST ALERT";
  fresh();
  steps::answer("PMCM_Scroll", 3);
  EXPECT_EQ(pmcm_agent_scroll_text(0, PMCM_SCROLL, text), 3);
  EXPECT_EQ(pmcm_agent_register_surface(1, &surface), 0);
  EXPECT_EQ(last_words("PMCM_SetRendSurface")[2], 0u) << "priority 0";
  EXPECT_EQ(pmcm_agent_lock_comp_env(0, 1), 0);
  EXPECT_EQ(pmcm_agent_reset(0, 3), 0);
  EXPECT_EQ(last_words("PMCM_Reset"), (std::vector<uint32_t>{kComposition, 3}));
  EXPECT_EQ(pmcm_agent_terminate(), 0);
  // Terminating has to forget the handle, otherwise the lookup would still offer an ended
  // instance.
  EXPECT_EQ(pmcm_agent_get_handle(0), 0u);
}

}  // namespace
