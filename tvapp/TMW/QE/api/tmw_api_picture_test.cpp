// The picture entries: ranges checked before anything is written, the
// window test, the main-path rules (noise reduction, film mode), the
// computer input's geometry with its guard order, the scan guard where the
// entries have it, and the null outs.
#include <gtest/gtest.h>

#include "platform/steps/step_journal.h"
#include "tvapp/BCM/settings/bcm_props.h"
#include "tvapp/TMW/QE/testing/qe_testing.h"
#include "tvapp/TMW/QE/testing/settings_api_board_testing.h"
#include "tvapp/TMW/QE/api/tmw_api.h"
#include "tvapp/TMW/QE/api/tmw_api_settings.h"
#include "tvapp/TMW/QE/testing/tmw_api_env_testing.h"

namespace {

using qetest::last_words;
using Words = std::vector<uint32_t>;

// Runs the picture, preset, view-mode and DPMS entries against a recorded board and a test
// property store. The fixture starts the set awake over an emptied store, and a test then steers
// the entries by changing the source type, showing the second window, scripting a scan or
// scripting the next answer of a board step. Outcomes are read in three places: the entry's
// result, the stored property and the recorded steps with their count, order and last words. Tests
// that need standby reset the host and start it again, because the fixture has already started it
// awake.
constexpr int32_t kHdmi = 5;
// Source type 6 is the one that opens the geometry entries below; with type 5 they are refused
// before their argument is looked at.
constexpr int32_t kVga = 6;

class PictureApi : public apitest::Api {
 protected:
  void SetUp() override {
    Api::SetUp();
    // The store is emptied before the set starts, so stored() can take a missing property as proof
    // that this test wrote none.
    settingstest::reset();
    started_awake();
  }
  static int32_t stored(uint32_t path, uint32_t id) {
    // The lookup's own result is not used: -999 stays when the store holds nothing, and it lies
    // outside the values these tests write, so it cannot be mistaken for one.
    int32_t v = -999;
    settingstest::stored_property(path, id, &v);
    return v;
  }
};

TEST_F(PictureApi, PerWindowRangesAreCheckedBeforeAnythingIsWritten) {
  // Most rows sit on an edge, such as 101 refused and 100 taken, or -1 refused and 0 taken. The
  // bad value has to go first: after a good one the store would no longer read -999.
  const struct {
    int32_t (*set)(int32_t, int32_t);
    uint32_t id;
    int32_t bad;
    int32_t good;
  } cases[] = {{TMW_SetBrightness, KOVA_PROP_VIDEO_BRIGHTNESS, 101, 100},
               {TMW_SetContrast, KOVA_PROP_VIDEO_CONTRAST, -1, 0},
               {TMW_SetSaturation, KOVA_PROP_VIDEO_SATURATION, 101, 55},
               {TMW_SetSharpness, KOVA_PROP_VIDEO_SHARPNESS, 200, 100}};
  for (const auto& c : cases) {
    EXPECT_EQ(c.set(0, c.bad), TMW_INVALID_ARGUMENT) << c.id;
    EXPECT_EQ(stored(0, c.id), -999) << c.id << ": nothing written";
    EXPECT_EQ(c.set(0, c.good), TMW_OK) << c.id;
    EXPECT_EQ(stored(0, c.id), c.good) << c.id;
  }
  EXPECT_EQ(TMW_SetHue(0, -20), TMW_OK);
  // Recorded words are unsigned, so -20 is compared as 4294967276 (0xFFFFFFEC); the read below
  // shows that the sign survives the round trip.
  EXPECT_EQ(last_words("BCM_SetPathProperty"), (Words{0, KOVA_PROP_VIDEO_HUE, static_cast<uint32_t>(-20)}));
  int32_t hue = 0;
  EXPECT_EQ(TMW_GetHue(0, &hue), TMW_OK);
  EXPECT_EQ(hue, -20);
}

TEST_F(PictureApi, TheSecondWindowMustBeShownAndOtherWindowsMeanTheMainOne) {
  EXPECT_EQ(TMW_SetBrightness(1, 40), TMW_NO_SECOND_WINDOW);
  int32_t value = 3;
  EXPECT_EQ(TMW_GetContrast(1, &value), TMW_NO_SECOND_WINDOW);
  EXPECT_EQ(TMW_ResetVideoProperties(1), TMW_NO_SECOND_WINDOW);
  // One sum covers both steps: it is zero only if neither the refused set nor the refused reset
  // reached the board.
  EXPECT_EQ(steps::count("BCM_SetPathProperty") + steps::count("BCM_ResetPathVideoProperties"), 0u);
  EXPECT_EQ(TMW_SetBrightness(5, 40), TMW_OK);
  EXPECT_EQ(stored(0, KOVA_PROP_VIDEO_BRIGHTNESS), 40) << "window 5 is the main window";
  // With the second window shown, window 1 gets its own board path 1, where the same call was
  // refused above.
  settingstest::set_pip_active(1);
  EXPECT_EQ(TMW_SetBrightness(1, 60), TMW_OK);
  EXPECT_EQ(stored(1, KOVA_PROP_VIDEO_BRIGHTNESS), 60);
  EXPECT_EQ(TMW_GetBrightness(1, &value), TMW_OK);
  EXPECT_EQ(value, 60);
}

TEST_F(PictureApi, PcGeometryAsksForTheComputerInputBeforeTheRange) {
  settingstest::set_source_type(0, kHdmi);
  // 10 is in range and 60 is not, yet both get the same answer. Were the range tested first, 60
  // would answer TMW_INVALID_ARGUMENT here.
  for (int32_t offset : {10, 60}) EXPECT_EQ(TMW_SetHorizontalPosition(offset), TMW_NOT_AVAILABLE) << offset;
  EXPECT_EQ(TMW_SetVideoClock(0), TMW_NOT_AVAILABLE);
  EXPECT_EQ(TMW_AutoSyncVga(), TMW_NOT_AVAILABLE);
  settingstest::set_source_type(0, kVga);
  EXPECT_EQ(TMW_SetHorizontalPosition(60), TMW_INVALID_ARGUMENT);
  // -51 is refused and -50 is taken below, which fixes the lower limit as inclusive.
  EXPECT_EQ(TMW_SetVerticalPosition(-51), TMW_INVALID_ARGUMENT);
  EXPECT_EQ(steps::count("BCM_SetPathProperty"), 0u);
  // The write's result is not looked at; the offset is applied again.
  steps::answer_once("BCM_SetPathProperty", 3);
  // The scripted answer 3 is used up by this write, so the horizontal one that follows reaches the
  // store and can be checked there.
  EXPECT_EQ(TMW_SetVerticalPosition(-50), TMW_OK);
  EXPECT_EQ(TMW_SetHorizontalPosition(50), TMW_OK);
  EXPECT_EQ(stored(0, KOVA_PROP_VIDEO_HORIZONTAL_POSITION), 50);
  // Two applications for two accepted positions: the vertical one counts although its write was
  // answered with 3.
  EXPECT_EQ(steps::count("streaming_agent_apply_vga_offset"), 2u);
  int32_t offset = 0;
  EXPECT_EQ(TMW_GetHorizontalPosition(&offset), TMW_OK);
  EXPECT_EQ(offset, 50);
  // The clock's write is bracketed by the capture's tuning mode, even when it fails.
  steps::answer_once("BCM_SetPathProperty", 2);
  // Unlike the positions, the clock entry does pass on the board's answer, turned into an API
  // result.
  EXPECT_EQ(TMW_SetVideoClock(-3), TMW_NOT_AVAILABLE) << "board 2, mapped";
  // The first two writes are the vertical and horizontal positions from above; the clock adds the
  // last three steps, mode, write, mode.
  EXPECT_EQ(recorded({"bcm_vc_SetDttMode", "BCM_SetPathProperty"}),
            (std::vector<std::string>{"BCM_SetPathProperty", "BCM_SetPathProperty", "bcm_vc_SetDttMode",
                                      "BCM_SetPathProperty", "bcm_vc_SetDttMode"}));
  // The closing call carries 0, so the tuning mode is left even though the write between the two
  // calls failed.
  EXPECT_EQ(last_words("bcm_vc_SetDttMode"), (Words{0}));
  EXPECT_EQ(TMW_AutoSyncVga(), TMW_OK);
  EXPECT_EQ(last_words("streaming_agent_auto_sync_vga"), (Words{0}));
}

TEST_F(PictureApi, FilmModeStoresOnlyOneAsOnAndNoiseReductionRefusesLevelsAboveThree) {
  // 2 is not refused but stored as 0, so a caller that passes any other non-zero value as "on"
  // gets film mode off together with TMW_OK.
  EXPECT_EQ(TMW_SetFilmMode(2), TMW_OK);
  EXPECT_EQ(stored(0, KOVA_PROP_VIDEO_FILMMODE), 0);
  EXPECT_EQ(TMW_SetFilmMode(1), TMW_OK);
  uint32_t on = 0;
  EXPECT_EQ(TMW_GetFilmMode(&on), TMW_OK);
  EXPECT_EQ(on, 1u);
  ASSERT_EQ(TMW_SetNoiseReduction(2), TMW_OK);
  EXPECT_EQ(TMW_SetNoiseReduction(4), TMW_INVALID_ARGUMENT);
  EXPECT_EQ(stored(0, KOVA_PROP_VIDEO_NOISE_REDUCTION), 2) << "unchanged";
  // 9 is planted directly in the store because the setter would refuse it; this is how the
  // getter's own range check is reached.
  settingstest::set_property(0, KOVA_PROP_VIDEO_NOISE_REDUCTION, 9);
  uint32_t level = 5;
  EXPECT_EQ(TMW_GetNoiseReduction(&level), TMW_INVALID_ARGUMENT);
  // The level went in as 5 and comes back 0: the out value is cleared even when the answer is an
  // error.
  EXPECT_EQ(level, 0u);
}

TEST_F(PictureApi, DuringAScanOnTheTunerPathTheGuardedEntriesAnswerSix) {
  settingstest::set_source_type(0, 1);
  uint32_t scanning = 1;
  // The scripted status is handed out through the call's output, so the entries see a running scan
  // without one being started.
  steps::output("channel_agent_get_scan_status", 0, &scanning, sizeof scanning);
  uint32_t u = 0;
  int32_t i = 0;
  // The entries run while this array is being built, in the order written, so source type and scan
  // status must be set before it. The loop below only compares kept results.
  const struct {
    const char* name;
    int32_t result;
  } guarded[] = {
      {"ResetVideoPresetProperties", TMW_ResetVideoPresetProperties(0)},
      {"ResetAudioPresetProperties", TMW_ResetAudioPresetProperties(0)},
      {"ResetVideoProperties", TMW_ResetVideoProperties(0)},
      {"SetFilmMode", TMW_SetFilmMode(1)},
      {"GetFilmMode", TMW_GetFilmMode(&u)},
      {"SetHorizontalPosition", TMW_SetHorizontalPosition(1)},
      {"GetVerticalPosition", TMW_GetVerticalPosition(&i)},
      {"SetVideoClock", TMW_SetVideoClock(1)},
      {"AutoSyncVga", TMW_AutoSyncVga()},
  };
  for (const auto& g : guarded) EXPECT_EQ(g.result, TMW_SCAN_RUNNING) << g.name;
  // The scan is still scripted here, yet these four entries succeed because they do not ask about
  // it.
  EXPECT_EQ(TMW_SetBrightness(0, 30), TMW_OK);
  EXPECT_EQ(TMW_SetSaturation(0, 30), TMW_OK);
  EXPECT_EQ(TMW_SetPhase(4), TMW_OK);
  EXPECT_EQ(TMW_ResetVideoPresets(), TMW_OK);
  // Both resets come from TMW_ResetVideoPresets alone, since the reset entries in the list above
  // were turned away before the board.
  EXPECT_EQ(recorded({"BCM_ResetPathVideoProperties"}).size(), 2u) << "board paths 0 and 1";
  // The same scan with no path on the tuner guards nothing.
  settingstest::set_source_type(0, kVga);
  EXPECT_EQ(TMW_SetFilmMode(1), TMW_OK);
}

TEST_F(PictureApi, NullOutsAnswerTwo) {
  const struct {
    const char* name;
    int32_t result;
  } cases[] = {
      {"GetVideoPreset", TMW_GetVideoPreset(0, nullptr)},
      {"GetPhase", TMW_GetPhase(nullptr)},
      {"GetBrightness", TMW_GetBrightness(0, nullptr)},
      {"GetColorTemperature", TMW_GetColorTemperature(nullptr)},
      {"GetBacklight", TMW_GetBacklight(nullptr)},
      {"GetNoiseReduction", TMW_GetNoiseReduction(nullptr)},
      {"GetViewMode", TMW_GetViewMode(0, nullptr)},
      {"GetVideoOutputProperties", TMW_GetVideoOutputProperties(0, nullptr)},
  };
  for (const auto& c : cases) EXPECT_EQ(c.result, TMW_INVALID_ARGUMENT) << c.name;
  int32_t preset = 0;
  EXPECT_EQ(TMW_GetVideoPreset(0, &preset), TMW_OK);
  // The variable went in as 0, so the 7 was written by the entry and is not the caller's own
  // value.
  EXPECT_EQ(preset, 7) << "nothing stored: the preset word as it was set before the read";
  settingstest::set_property(0, KOVA_PROP_VIDEO_PHASE, 12);
  int32_t phase = 0;
  EXPECT_EQ(TMW_GetPhase(&phase), TMW_OK);
  EXPECT_EQ(phase, 12);
}

TEST_F(PictureApi, ViewModesCheckTheirArgumentsBeforeReadiness) {
  EXPECT_EQ(TMW_SetViewMode(1, 3), TMW_INVALID_ARGUMENT);
  EXPECT_EQ(TMW_SetViewMode(0, 3), TMW_OK);
  EXPECT_EQ(last_words("streaming_agent_set_scaling"), (Words{0, 3, 1}));
  // The host is already awake from SetUp and has to be reset before it can be started in standby.
  tmw_HostReset();
  started_in_standby();
  // 7 fails on its value while 6 gets as far as the readiness test; with readiness first, both
  // would answer TMW_NOT_READY.
  EXPECT_EQ(TMW_SetPreferredViewMode(0, 7), TMW_INVALID_ARGUMENT) << "in standby";
  EXPECT_EQ(TMW_SetPreferredViewMode(0, 6), TMW_NOT_READY);
  EXPECT_EQ(TMW_setDPMS(1), TMW_NOT_READY);
}

TEST_F(PictureApi, InStandbyTheMainPathSettingsAnswerNotReadyAndWriteNothing) {
  tmw_HostReset();
  started_in_standby();
  // Known values go in after the restart, so a stray write of 3 or 60 would show as a change from
  // 1 or 40.
  settingstest::set_property(0, KOVA_PROP_VIDEO_NOISE_REDUCTION, 1);
  settingstest::set_property(0, KOVA_PROP_VIDEO_BACKLIGHT, 40);
  uint32_t level = 7;
  int32_t backlight = 7;
  const struct {
    const char* name;
    int32_t result;
  } cases[] = {
      {"SetNoiseReduction", TMW_SetNoiseReduction(3)},
      {"GetNoiseReduction", TMW_GetNoiseReduction(&level)},
      {"SetBacklight", TMW_SetBacklight(60)},
      {"GetBacklight", TMW_GetBacklight(&backlight)},
  };
  for (const auto& c : cases) EXPECT_EQ(c.result, TMW_NOT_READY) << c.name;
  EXPECT_EQ(stored(0, KOVA_PROP_VIDEO_NOISE_REDUCTION), 1);
  EXPECT_EQ(stored(0, KOVA_PROP_VIDEO_BACKLIGHT), 40);
}

TEST_F(PictureApi, DpmsAndBoardFailuresAreMapped) {
  ASSERT_EQ(TMW_setDPMS(1), TMW_OK);
  uint32_t on = 0;
  EXPECT_EQ(TMW_getDPMS(&on), TMW_OK);
  EXPECT_EQ(on, 1u);
  steps::answer_once("BCM_SetPathProperty", 1);
  // Board answer 1 maps to a code of its own, 0xFFFF0002 as a signed number, while 7 below falls
  // to the general TMW_ERROR.
  EXPECT_EQ(TMW_SetBacklight(20), -65534);
  steps::answer_once("BCM_SetPathProperty", 7);
  EXPECT_EQ(TMW_SetColorTemperature(1), TMW_ERROR);
  ASSERT_EQ(reports().size(), 2u);
  // The report quotes the call as it is spelled in the entry, not the values passed, so renaming
  // an argument there changes this text.
  EXPECT_EQ(
      reports()[1].text,
      "BCM_SetPathProperty(source_agent_get_path(APP_MAIN), KOVA_PROP_VIDEO_COLOR_TEMP_PRESET, ColorTemperature)");
}

}  // namespace
