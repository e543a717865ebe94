// The application root on the real middleware (gui_fe_testing.h): the
// settings file on the board's NVM through the middleware, its settings
// reset, the channel map, the display mode and the standby are the
// middleware's own; the views the root opens are their recording
// stand-ins. The board's pump moves the manual clock; the test runs the
// GUI loop's passes meanwhile and reads the clock when things happen.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "platform/clock/clock.h"
#include "platform/steps/step_journal.h"
#include "tvapp/TMW/QE/api/tmw_api.h"
#include "tvapp/TMW/QE/api/tmw_api_media.h"
#include "tvapp/TMW/QE/api/tmw_api_system.h"
#include "tvapp/gui/app/gui_fe_testing.h"
#include "tvapp/gui/app/main_root.h"
#include "tvapp/gui/app/root_views_testing.h"
#include "tvapp/gui/gui_testing.h"

namespace {

constexpr uint64_t kMs = 1000000;
constexpr uint32_t kDisplayModeProperty = 58;

class RootOnTheMiddleware : public guifetest::GuiOnTheMiddleware {
 protected:
  // The GUI's root on what the settings file holds now, without a canvas.
  MainApp::Root* start() {
    MainApp::Root* r = MainApp::Root::Create();
    EXPECT_NE(r, nullptr);
    if (!r) return nullptr;
    kit_add_root(r);
    gui_root = r;
    kit_pass();
    return r;
  }
  void end_root() {
    kit_shutdown();
    gui_root = nullptr;
  }
  static int32_t display_mode() {
    int32_t v = -1;
    EXPECT_EQ(TMW_GetPathProperty(0, kDisplayModeProperty, &v), 0);
    return v;
  }
};

TEST_F(RootOnTheMiddleware, AnEmptyStoreResetsTheMiddlewareAndAStoredStepNineOnAnEmptyMapBroadcasts129) {
  // Nothing stored on the board: the store writes its defaults through the
  // middleware, which resets its settings, and the wizard opens at step 1.
  MainApp::Root* r = start();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->setupFinished, 0);
  ASSERT_NE(r->setupWizard, nullptr);
  EXPECT_EQ(r->setupWizard->step, 1);
  EXPECT_EQ(steps::count("MainApp::SetupWizard::SetStep"), 1u);
  char head[16] = {};
  ASSERT_EQ(TMW_NvmRead(9, 0, head, sizeof head - 1), 0);
  EXPECT_EQ(head[0], '[') << "the defaults are stored: " << head;
  end_root();

  // A finished setup stored; the middleware's map has no channel.
  const char file[] = "[SetupStep]=<9>\n";
  char zeros[64] = {};
  ASSERT_EQ(TMW_NvmWrite(9, 0, zeros, sizeof zeros), 0);
  ASSERT_EQ(TMW_NvmWrite(9, 0, file, std::strlen(file)), 0);
  steps::clear();
  r = start();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->setupFinished, 1);
  EXPECT_EQ(r->setupWizard, nullptr);
  ASSERT_NE(r->activeApp, nullptr) << "the broadcast reached the root's own handling";
  EXPECT_EQ(Structures::AcquiredStatus::Shared()->Status, 129);
  EXPECT_EQ(Structures::AcquiredStatus::Shared()->Window, 0);
}

TEST_F(RootOnTheMiddleware, TheDisplayModeStepsOnceForTwoSwitchesWithinThreeSeconds) {
  const char file[] = "[SetupStep]=<9>\n";
  ASSERT_EQ(TMW_NvmWrite(9, 0, file, std::strlen(file)), 0);
  MainApp::Root* r = start();
  ASSERT_NE(r, nullptr);
  // Seconds of the board's clock: steps of 50 ms, as a loaded host settles
  // the set's threads slowly before each step.
  set_pump_step(50 * kMs);
  const int32_t before = display_mode();
  const int32_t next = before >= 5 || before < 1 ? 1 : before + 1;
  const uint64_t first = pc::now_ns();
  MainApp::Root::OnSwitchChanged();
  EXPECT_EQ(display_mode(), next);
  ASSERT_TRUE(passes_until([&] { return pc::now_ns() >= first + 2000 * kMs; }, 10000));
  MainApp::Root::OnSwitchChanged();
  EXPECT_EQ(display_mode(), next) << "the second switch within 3 s";
  ASSERT_TRUE(passes_until([&] { return r->switchGuardReady == 1; }, 10000));
  EXPECT_GE(pc::now_ns() - first, 3000 * kMs);
  MainApp::Root::OnSwitchChanged();
  EXPECT_EQ(display_mode(), next >= 5 ? 1 : next + 1) << "after the guard";
}

TEST_F(RootOnTheMiddleware, AFifteenMinuteSleepRemindsAtFourteenAndPutsTheMiddlewareInStandbyAtFifteen) {
  const char file[] = "[SetupStep]=<9>\n";
  ASSERT_EQ(TMW_NvmWrite(9, 0, file, std::strlen(file)), 0);
  MainApp::Root* r = start();
  ASSERT_NE(r, nullptr);
  set_pump_step(100 * kMs);
  r->SetSleepTimer(15);
  const uint64_t set = pc::now_ns();
  // Board control says when the middleware's standby reaches it.
  constexpr const char* kBoardStandby = "BCM_STANDBY";
  std::string out =
      guitest::printed([&] { EXPECT_TRUE(passes_until([&] { return r->guiShown == 1; }, 16 * 60 * 1000)); });
  const uint64_t reminded = pass_ns_ - set;
  EXPECT_GE(reminded, 14 * 60 * 1000 * kMs);
  EXPECT_LT(reminded, (14 * 60 + 1) * 1000 * kMs);
  ASSERT_TRUE(kit_is(r->last, &roottest::SleepReminderStandInClass)) << "the reminder on top";
  EXPECT_EQ(out.find(kBoardStandby), std::string::npos) << "awake at 14 minutes";
  out = guitest::printed([&] { EXPECT_TRUE(passes_until([&] { return r->sleepMinutes == 0; }, 2 * 60 * 1000)); });
  const uint64_t slept = pass_ns_ - set;
  EXPECT_GE(slept, 15 * 60 * 1000 * kMs);
  EXPECT_LT(slept, (15 * 60 + 1) * 1000 * kMs);
  EXPECT_NE(out.find("(APP:Root: entering standby)"), std::string::npos) << out;
  EXPECT_NE(out.find(kBoardStandby), std::string::npos) << "the middleware's standby down to board control: " << out;
}

}  // namespace
