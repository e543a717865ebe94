// The dynamic backlight: its brightness curve, the passes that follow the
// picture level and dim after a long dark scene (driven second by second
// as the wall clock moves), the switch that gives the user's level back,
// and the thread on its gate, reading the picture level from the image
// correction's histogram analysis (the input class and the analysis are
// the test's: stand-ins below).
#include "tvapp/BCM/media/bcm_monitor.h"

#include <atomic>
#include <string>
#include <vector>

#include "platform/chip/chip.h"
#include "platform/clock/clock.h"
#include "platform/testing/standin.h"
#include "platform/testing/wait.h"
#include "tvapp/BCM/testing/bcm_chip_testing.h"
#include "tvapp/BCM/display/bcm_panel.h"
#include "tvapp/BCM/display/bcm_platform.h"
#include "tvapp/BCM/life/bcm_life.h"
#include "tvapp/chiplib/fw/hwl_context.h"
#include "tvapp/chiplib/ic/hwl_ic_tuning.h"
#include "tvapp/chiplib/os/os_thread.h"

namespace {

std::atomic<int32_t> g_input_class{-1};
std::atomic<uint32_t> g_apl{0};
std::atomic<int> g_histogram_reads{0};

}  // namespace

VYR_STANDIN(int32_t, bcm_GetInputClass, (uint32_t)) { return g_input_class; }
VYR_STANDIN(int, DbgIc_DcGetHistogramAnalysis, (void*, IcHistogramAnalysis* a)) {
  *a = IcHistogramAnalysis{};
  a->dwValue[kIcDcAveragePictureLevel] = g_apl;
  ++g_histogram_reads;
  return 0;
}

namespace {

TEST(DynamicBacklight, TheCurveFollowsItsBreakpoints) {
  struct Case {
    uint32_t apl;
    float percent;
  } cases[] = {{0, 50.0f},   {67, 50.0f},  {68, 50.0f},  {162, 62.5f},  {256, 75.0f},
               {384, 82.5f}, {512, 90.0f}, {556, 95.0f}, {600, 100.0f}, {1023, 100.0f}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(bcm_superdcr_Curve(c.apl), c.percent) << c.apl;
}

// Passes once a wall-clock second on a locked tuner picture.
class Passes : public ::testing::Test {
 protected:
  void SetUp() override {
    bcm_monitor_HostForget();
    pass(300);  // the first pass: no time has elapsed yet
  }
  void TearDown() override { bcm_monitor_HostForget(); }

  // One pass at the next second; the level it applied, or -1.
  float pass(uint32_t apl, uint32_t locked = 1) {
    DcrInputs in{apl, locked, locked, 0, ++seconds_};
    float level = -1.0f;
    return bcm_superdcr_Pass(in, &level) ? level : -1.0f;
  }
  // `n` passes at one level: the levels applied, with the lines printed.
  std::vector<float> passes(int n, uint32_t apl, std::string* lines = nullptr) {
    testing::internal::CaptureStdout();
    std::vector<float> applied;
    for (int i = 0; i < n; ++i) {
      float l = pass(apl);
      if (l >= 0) applied.push_back(l);
    }
    std::string out = testing::internal::GetCapturedStdout();
    if (lines) *lines = out;
    return applied;
  }

  int64_t seconds_ = 1000;
};

TEST_F(Passes, ThePictureLevelSetsTheBacklightOnlyWhenItsWholeValueChanges) {
  EXPECT_FLOAT_EQ(pass(162), 62.5f);
  EXPECT_EQ(pass(162), -1.0f);
  EXPECT_EQ(pass(163), -1.0f) << "62.6 is still 62";
  EXPECT_FLOAT_EQ(pass(600), 100.0f);
  // At a low user level the picture does not lower it further.
  bcm_superdcr_SetUserLevels(40.0f, 40.0f);
  EXPECT_FLOAT_EQ(pass(10), 40.0f) << "50 % of 40 is below 25: the user's 40 stays";
  EXPECT_FLOAT_EQ(pass(300), bcm_superdcr_Curve(300) / 100.0f * 40.0f);
  // No lock on the tuner: no pass at all.
  EXPECT_EQ(pass(600, 0), -1.0f);
  EXPECT_EQ(bcm_superdcr_HostCounters().last_level, 31u);
}

TEST_F(Passes, ALongDarkSceneDimsToZeroAfterTheStartHoldOff) {
  passes(180, 300);  // the first 180 seconds: bright
  EXPECT_EQ(bcm_superdcr_HostCounters().holdoff, 0);
  std::string lines;
  std::vector<float> dark = passes(61, 10, &lines);
  EXPECT_EQ(dark, (std::vector<float>{50.0f, 0.0f})) << "61 dark seconds: deep dimming";
  EXPECT_EQ(lines, "############# Super DCR ... #############");
  passes(29, 10);
  EXPECT_EQ(bcm_superdcr_HostCounters().deep_seconds, 30);
  // Bright again: out, with five times the episode as the next hold-off.
  EXPECT_EQ(passes(1, 300, &lines), (std::vector<float>{bcm_superdcr_Curve(300)}));
  EXPECT_EQ(lines, "\n ############# Exit Super DCR: 30 #############\n");
  EXPECT_EQ(bcm_superdcr_HostCounters().holdoff, 150);
  // Dark for 149 seconds: held off, the curve's 50 % alone.
  EXPECT_EQ(passes(149, 10), (std::vector<float>{50.0f}));
  EXPECT_EQ(passes(1, 10), (std::vector<float>{0.0f})) << "the hold-off ran out";
}

TEST_F(Passes, DeepDimmingEndsAfterItsLongestTime) {
  passes(180, 300);
  passes(62, 10);
  std::string lines;
  std::vector<float> applied = passes(479, 10, &lines);
  EXPECT_TRUE(applied.empty());
  EXPECT_EQ(bcm_superdcr_HostCounters().deep_seconds, 481);
  EXPECT_EQ(passes(1, 10, &lines), (std::vector<float>{50.0f}));
  EXPECT_EQ(lines, "############# Exit Super DCR: Max TIME #############");
  EXPECT_EQ(bcm_superdcr_HostCounters().holdoff, 5 * 481);
  EXPECT_EQ(bcm_superdcr_HostCounters().deep_seconds, 0);
}

// The switch on a board, its pause on the manual clock.
class DcrSwitch : public bcmtest::ChipBoard {
 protected:
  void TearDown() override {
    // The monitor's stop waits on the board clock, in steps of 100 ms.
    bcmtest::Call<int32_t> stop([] { return bcm_monitor_stop(); });
    while (!stop.done()) advance_ms(100);
    if (chip_) close_chip();
    bcm_monitor_HostEnd();
    bcm_monitor_HostForget();
    g_input_class = -1;
    g_apl = 0;
    g_histogram_reads = 0;
    ChipBoard::TearDown();
  }
  static uint32_t duty() { return chip::reg_peek(kPwmControlReg) & 0xFF; }
  static void advance_ms(uint64_t ms) { pc::advance(ms * 1000000); }

  // The chip opened as the core was started: its pauses pass at once.
  int open_chip() {
    VyrCore_HostSetSleeper([](uint32_t) {});
    const int r = Hwl_Open(0, &chip_);
    VyrCore_HostSetSleeper(board::sleep_piece_us);
    if (r == 0) bcm_HostSetHwlContext(chip_);
    return r;
  }
  // Its close, the board clock moving on for the pauses in it.
  int close_chip() {
    HwlProcessContext* chip = chip_;
    bcmtest::Call<int> close([chip] { return HwlClose(chip); });
    const bool closed = vyrtest::wait_until(
        [&] {
          advance_ms(10);
          return close.done();
        },
        "the chip's close");
    bcm_HostSetHwlContext(nullptr);
    chip_ = nullptr;
    return closed ? close.result() : -1;
  }

  HwlProcessContext* chip_ = nullptr;
};

TEST_F(DcrSwitch, DisablingGivesTheUsersLevelBack80MillisecondsLater) {
  bcm_superdcr_SetUserLevels(70.0f, 40.0f);
  // The PWM is inverted on these panels: duty = (100 - level) x 255 / 100.
  struct Case {
    uint32_t panel_type;
    uint32_t duty;
  } cases[] = {{8, 76}, {0, 153}};
  const auto switch_on = [] {
    g_input_class = 2;  // an input of the standard group
    EXPECT_EQ(bcm_superdcr_Enable(0, 1), 0);
    EXPECT_TRUE(bcm_superdcr_IsEnabled());
    g_input_class = -1;
  };
  for (const Case& c : cases) {
    bcm_panel_HostSetType(c.panel_type);
    switch_on();
    bcm_backlight_SetPwm(100);
    bcmtest::Call<int32_t> off([] { return bcm_superdcr_Enable(0, 0); });
    ASSERT_TRUE(sleeping());
    pc::advance(79ull * 1000000);
    EXPECT_EQ(duty(), 0u) << "still the old level";
    pc::advance(1ull * 1000000);
    EXPECT_EQ(off.result(), 0);
    EXPECT_EQ(duty(), c.duty) << c.panel_type;
    EXPECT_FALSE(bcm_superdcr_IsEnabled());
  }
  // No input of the standard or high-definition group: enabling is refused
  // as a switch-off.
  switch_on();
  bcm_backlight_SetPwm(100);
  bcmtest::Call<int32_t> refused([] { return bcm_superdcr_Enable(0, 1); });
  ASSERT_TRUE(sleeping());
  pc::advance(80ull * 1000000);
  EXPECT_EQ(refused.result(), 0);
  EXPECT_FALSE(bcm_superdcr_IsEnabled());
  EXPECT_EQ(duty(), 153u);
  // Off already: no pass of the thread can be under way, the user's level
  // comes back at once.
  bcm_backlight_SetPwm(100);
  EXPECT_EQ(bcm_superdcr_Enable(0, 0), 0);
  EXPECT_EQ(duty(), 153u);
  // Another path changes nothing.
  bcm_backlight_SetPwm(100);
  EXPECT_EQ(bcm_superdcr_Enable(1, 0), 0);
  EXPECT_EQ(duty(), 0u);
}

}  // namespace

namespace {

TEST_F(DcrSwitch, TheChipsLastCloseEndsTheThreadThatTheBoardsEndLeaves) {
  ASSERT_EQ(open_chip(), 0);
  bcm_panel_HostSetType(0);
  ASSERT_EQ(bcm_monitor_start(), 0);
  ASSERT_TRUE(sleeping(2)) << "the monitor and the dynamic backlight in their first sleep";
  g_input_class = 2;
  g_apl = 162;
  ASSERT_EQ(bcm_superdcr_Enable(0, 1), 0);
  advance_ms(100);
  ASSERT_TRUE(boardtest::eventually([] { return duty() == 96; })) << "the thread at work";
  const VyrCore_TaskEntry dcr = VyrCore_HostTaskEntry(bcm_superdcr_HostTask());
  ASSERT_TRUE(dcr);
  EXPECT_EQ(VyrCore_HostTaskCount(dcr), 1);
  // The board's end stops the monitor and leaves the dynamic backlight.
  bcmtest::Call<int32_t> stop([] { return bcm_monitor_stop(); });
  ASSERT_TRUE(vyrtest::wait_until(
      [&] {
        advance_ms(100);
        return stop.done();
      },
      "the monitor's stop"));
  EXPECT_EQ(VyrCore_HostTaskCount(dcr), 1);
  // The chip's last close in the process ends it, gate open and in its
  // pause, before the context and the frame block go.
  EXPECT_EQ(close_chip(), 0);
  EXPECT_EQ(HwlProcessContextTable[0], nullptr);
  EXPECT_EQ(VyrCore_HostTaskCount(dcr), 0);
  EXPECT_EQ(bcm_superdcr_HostTask(), nullptr);
}

TEST_F(DcrSwitch, TheThreadFollowsTheHistogramWhileItsGateIsOpen) {
  bcm_panel_HostSetType(0);
  ASSERT_EQ(bcm_monitor_start(), 0);
  ASSERT_TRUE(sleeping(2)) << "the monitor and the dynamic backlight in their first sleep";
  g_apl = 162;
  advance_ms(300);
  EXPECT_EQ(g_histogram_reads, 0) << "the gate is shut";
  g_input_class = 2;  // high definition
  ASSERT_EQ(bcm_superdcr_Enable(0, 1), 0);
  EXPECT_TRUE(bcm_superdcr_IsEnabled());
  ASSERT_TRUE(boardtest::eventually([] { return duty() == 96; })) << "62.5 %: (100 - 62) x 255 / 100";
  g_apl = 600;
  ASSERT_TRUE(sleeping(2)) << "the dynamic backlight in its pause after a change";
  advance_ms(100);  // the pause after a change
  advance_ms(100);  // the next pass
  ASSERT_TRUE(boardtest::eventually([] { return duty() == 0; })) << "100 %";
  // Off: the gate shuts and the user's level comes back.
  bcm_superdcr_SetUserLevels(40.0f, 40.0f);
  bcmtest::Call<int32_t> off([] { return bcm_superdcr_Enable(0, 0); });
  ASSERT_TRUE(boardtest::eventually([] { return board::clock_sleepers() >= 3; }));
  advance_ms(80);
  EXPECT_EQ(off.result(), 0);
  EXPECT_EQ(duty(), 153u);
  const int reads = g_histogram_reads;
  advance_ms(500);
  EXPECT_EQ(g_histogram_reads, reads) << "no pass while the gate is shut";
}

}  // namespace
