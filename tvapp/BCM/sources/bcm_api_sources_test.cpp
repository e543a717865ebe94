// The board API's source entries over the real source manager, front end
// and decoders: counts and input configurations per source, switching
// (the allowed-source matrix, the source shown again, invalid, none), the
// analogue decoders stopped per source kind, the comb-filter buffer and the
// lock words kept for the dynamic backlight.
#include "tvapp/BCM/sources/bcm_api_sources.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tvapp/BCM/bcm.h"
#include "tvapp/BCM/sources/bcm_source_testing.h"
#include "tvapp/chiplib/avdc/avdc_state.h"
#include "tvapp/chiplib/avdc/hwl_avdc.h"

namespace {

class SourceEntries : public srctest::SourceBoard {
 protected:
  static int32_t source_of(int32_t path) {
    int32_t s = 0;
    uint32_t index = 0;
    EXPECT_EQ(BCM_GetSource(path, &s, &index), 0);
    return s;
  }
  static bool running(HWL_HANDLE decoder) { return Avdc_Handle(decoder, "test")->vdecRunning == 1; }
};

TEST_F(SourceEntries, CountsAndInputConfigurationPerSource) {
  uint32_t count = 0;
  EXPECT_EQ(BCM_GetNumSources(&count), 0);
  EXPECT_EQ(count, 9u);
  EXPECT_EQ(BCM_GetNumOutputs(&count), 0);
  EXPECT_EQ(count, 2u);

  // Per source: its inputs and the default configuration of its (first)
  // input; a source without an input answers 2 with the record cleared.
  struct Row {
    int32_t source;
    uint32_t inputs;
    int32_t result;
    uint32_t kind;
    uint32_t port_word0;
    uint32_t capture_port;
    uint32_t format;  // of the video record
    uint32_t muted;
    uint32_t rate;  // of the audio record
  };
  const std::vector<Row> rows = {
      {-1, 0, 2, 0, 0, 0, 0, 0, 0},
      {BCM_SOURCE_TUNER, 1, 0, BCM_INPUT_KIND_TUNER, 1, 15, 54, 0, 48000},
      {BCM_SOURCE_AV0, 2, 0, BCM_INPUT_KIND_COMPOSITE, 3, 15, 54, 0, 48000},
      {BCM_SOURCE_AV1, 2, 0, BCM_INPUT_KIND_SVIDEO, 3, 15, 54, 0, 48000},
      {BCM_SOURCE_COMPONENT0, 1, 0, BCM_INPUT_KIND_COMPONENT, 3, 6, 38, 0, 48000},
      {BCM_SOURCE_HDMI0, 1, 0, BCM_INPUT_KIND_HDMI, 3, 12, 3, 0, 48000},
      {BCM_SOURCE_HDMI2, 1, 0, BCM_INPUT_KIND_HDMI, 3, 12, 3, 0, 48000},
      {BCM_SOURCE_VGA, 1, 0, BCM_INPUT_KIND_VGA, 3, 5, 12, 0, 48000},
      {BCM_SOURCE_USB, 1, 0, BCM_INPUT_KIND_USB, 3, 0, 3, 0, 48000},
      {9, 0, 2, 0, 0, 0, 0, 0, 0},
      {11, 0, 2, 0, 0, 0, 0, 0, 0},
      {BCM_SOURCE_SCART0, 1, 0, BCM_INPUT_KIND_SCART, 3, 15, 0, 1, 48000},
      {BCM_SOURCE_SCART1, 1, 0, BCM_INPUT_KIND_SCART, 3, 15, 0, 1, 48000},
      {BCM_SOURCE_PG, 0, 2, 0, 0, 0, 0, 0, 0},
      {BCM_SOURCE_HDMI3, 1, 0, BCM_INPUT_KIND_HDMI, 3, 12, 3, 0, 48000},
      {BCM_SOURCE_COMPONENT1, 1, 2, 0, 0, 0, 0, 0, 0},
      {17, 0, 2, 0, 0, 0, 0, 0, 0},
  };
  for (const Row& r : rows) {
    uint32_t inputs = 7;
    EXPECT_EQ(BCM_GetNumInputs(r.source, &inputs), r.inputs ? 0 : 2) << r.source;
    EXPECT_EQ(inputs, r.inputs) << r.source;
    InputConfig c;
    std::memset(&c, 0xA5, sizeof c);
    EXPECT_EQ(BCM_GetInputConfig(r.source, 1, &c), r.result) << r.source;
    EXPECT_EQ(c.InputKind, r.kind) << r.source;
    EXPECT_EQ(c.InputPortConfig[0], r.port_word0) << r.source;
    EXPECT_EQ(c.InputPortConfig[10], 0u) << r.source << ": the words no input names are cleared";
    EXPECT_EQ(c.UdvPortConfig.CapturePort, r.capture_port) << r.source;
    EXPECT_EQ(c.VideoSignalInfo.Format, r.format) << r.source;
    EXPECT_EQ(c.VideoSignalInfo.VideoMuted, r.muted) << r.source;
    EXPECT_EQ(c.AudioSignalInfo.SamplingFrequency, r.rate) << r.source;
  }
  EXPECT_EQ(BCM_GetInputConfig(0, 0, nullptr), BCM_ERR_INVALID);
}

TEST_F(SourceEntries, SwitchingFollowsTheAllowedSourceMatrix) {
  // Per other path's source: the answer for sources 0 to 9 on path 0 ('Y'
  // allowed; '2', '3' refused with that result; 'n' not selectable, 0).
  // Every allowed source is then switched to through the entry.
  // clang-format off
  const std::vector<std::pair<int32_t, std::string>> matrix = {
      {BCM_SOURCE_NONE, "YYYYYYYYYn"},  {BCM_SOURCE_TUNER, "333YYYYY2n"}, {BCM_SOURCE_AV0, "333YYYYY2n"},
      {BCM_SOURCE_AV1, "3333YYY32n"},   {BCM_SOURCE_COMPONENT0, "YY33YYY32n"},
      {BCM_SOURCE_HDMI1, "YYYY333Y2n"}, {BCM_SOURCE_VGA, "YY33YYY32n"}, {BCM_SOURCE_USB, "222222222n"},
  };
  // clang-format on
  for (const auto& [other, answers] : matrix) {
    ASSERT_EQ(BCM_SetSource(1, other), 0) << other;
    ASSERT_EQ(source_of(1), other);
    for (int32_t s = 0; s <= 9; ++s) {
      uint32_t allowed = 7;
      const int32_t r = BCM_IsSourceAllowed(0, s, &allowed);
      const char want = answers[static_cast<size_t>(s)];
      EXPECT_EQ(allowed, want == 'Y' ? 1u : 0u) << "other " << other << ", source " << s;
      EXPECT_EQ(r, want == '2' ? 2 : want == '3' ? 3 : 0) << "other " << other << ", source " << s;
      if (want != 'Y') continue;
      EXPECT_EQ(BCM_SetSource(0, s), 0) << "other " << other << ", source " << s;
      EXPECT_EQ(source_of(0), s);
    }
    ASSERT_EQ(BCM_SetSource(0, BCM_SOURCE_NONE), 0);
  }
}

TEST_F(SourceEntries, TheShownSourceAgainAnInvalidOneAndNone) {
  VideoSignalInfo mark{};
  mark.VideoWindow.height = 240;
  mark.VideoWindow.width = 720;
  // Each switch on a path whose record was marked: its result, the source
  // after it, whether it was a new request and the cached width after it.
  struct Step {
    int32_t path;
    int32_t source;
    int32_t result;
    int32_t source_after;
    bool new_request;
    uint16_t width_after;
  };
  // clang-format off
  const std::vector<Step> steps_ = {
      {0, BCM_SOURCE_TUNER, 0, BCM_SOURCE_TUNER, true, 0},
      {0, BCM_SOURCE_TUNER, 0, BCM_SOURCE_TUNER, false, 0},  // the tuner's record is cleared
      {1, BCM_SOURCE_AV1, 0, BCM_SOURCE_AV1, true, 0},
      {1, BCM_SOURCE_AV1, 0, BCM_SOURCE_AV1, false, 720},    // other sources keep it
      {0, 9, 1, BCM_SOURCE_TUNER, false, 720},
      {0, 14, 1, BCM_SOURCE_TUNER, false, 720},
      {0, BCM_SOURCE_NONE, 0, BCM_SOURCE_NONE, true, 720},
      {2, BCM_SOURCE_TUNER, 2, BCM_SOURCE_NONE, false, 720},  // no path 2: path 0 unchanged
  };
  // clang-format on
  for (size_t i = 0; i < steps_.size(); ++i) {
    const Step& s = steps_[i];
    const uint32_t path = s.path == 2 ? 0 : static_cast<uint32_t>(s.path);
    ASSERT_EQ(sources_SetInputVideoSignalInfo(path, &mark), 0);
    const uint32_t request = alarm_GetRequestId(path);
    EXPECT_EQ(BCM_SetSource(s.path, s.source), s.result) << "step " << i;
    EXPECT_EQ(source_of(static_cast<int32_t>(path)), s.source_after) << "step " << i;
    EXPECT_EQ(alarm_GetRequestId(path) != request, s.new_request) << "step " << i;
    VideoSignalInfo cached{};
    sources_GetCachedInputVideoSignalInfo(path, &cached);
    EXPECT_EQ(cached.VideoWindow.width, s.width_after) << "step " << i;
  }
  uint32_t locked = 5;
  EXPECT_EQ(BCM_GetCachedLockStatus(0, &locked), 0);
  EXPECT_EQ(locked, 0u) << "no source, no lock";
  locked = 5;
  EXPECT_EQ(BCM_GetLockStatus(0, &locked), 2) << "no source, no input";
  EXPECT_EQ(locked, 0u);
}

TEST_F(SourceEntries, StopAnalogDecoderStopsTheDecoderOfTheSourceKind) {
  // Per source: whether the composite and the component decoder still run.
  struct Row {
    int32_t source;
    bool cvbs_runs;
    bool ypbpr_runs;
  };
  // clang-format off
  const std::vector<Row> rows = {
      {BCM_SOURCE_TUNER, true, true},   {BCM_SOURCE_AV0, false, true},   {BCM_SOURCE_AV1, false, true},
      {BCM_SOURCE_COMPONENT0, true, false}, {BCM_SOURCE_HDMI0, true, true}, {BCM_SOURCE_VGA, true, true},
      {BCM_SOURCE_USB, true, true},     {BCM_SOURCE_SCART0, true, true}, {9, true, true},
      {BCM_SOURCE_COMPONENT1, true, true},
  };
  // clang-format on
  for (const Row& r : rows) {
    ASSERT_EQ(SetVideoInput(BCM_INPUT_COMPOSITE0), 0);
    ASSERT_EQ(SetVideoInput(BCM_INPUT_COMPONENT0), 0);
    ASSERT_TRUE(running(bcm_GetCvbsDecoder()) && running(bcm_GetYPbPrDecoder()));
    EXPECT_EQ(BCM_StopAnalogDecoder(r.source), 0) << r.source;
    EXPECT_EQ(running(bcm_GetCvbsDecoder()), r.cvbs_runs) << r.source;
    EXPECT_EQ(running(bcm_GetYPbPrDecoder()), r.ypbpr_runs) << r.source;
  }
}

TEST_F(SourceEntries, CombFilterBufferReadsBackWhatWasSet) {
  const BcmCombFilterBuffer set = {0x100000, 3 * 810048};
  EXPECT_EQ(BCM_SetCombFilterBuffer(0, &set), 0);
  uint32_t a[3] = {};
  ASSERT_EQ(HwlAvdc_GetCombBuffer(bcm_GetCvbsDecoder(), &a[0], &a[1], &a[2]), 0);
  EXPECT_EQ(a[0], 0x100000u);
  EXPECT_EQ(a[1], 0x100000u + 810048u);
  EXPECT_EQ(a[2], 0x100000u + 1620096u);
  for (int32_t path : {0, 1}) {  // one composite decoder serves both paths
    BcmCombFilterBuffer got = {1, 2};
    EXPECT_EQ(BCM_GetCombFilterBuffer(path, &got), 0);
    EXPECT_EQ(got.Base, set.Base) << path;
    EXPECT_EQ(got.Size, set.Size) << path;
  }
  BcmCombFilterBuffer got = {1, 2};
  EXPECT_EQ(BCM_GetCombFilterBuffer(2, &got), BCM_ERR_INVALID);
  EXPECT_EQ(BCM_SetCombFilterBuffer(-1, &set), BCM_ERR_INVALID);
  EXPECT_EQ(BCM_GetCombFilterBuffer(0, nullptr), BCM_ERR_INVALID);
  EXPECT_EQ(BCM_SetCombFilterBuffer(0, nullptr), BCM_ERR_INVALID);
}

TEST_F(SourceEntries, LockWordsFollowTheLockEntries) {
  // Path 0 shows USB (always locked), path 1 nothing. Each lock entry in
  // turn: its result and answer, then the last and the main-path word.
  ASSERT_EQ(BCM_SetSource(0, BCM_SOURCE_USB), 0);
  struct Step {
    bool polled;
    int32_t path;
    int32_t result;
    uint32_t locked;
    uint32_t last;
    uint32_t main;
  };
  const std::vector<Step> steps_ = {
      {true, 0, 0, 1, 1, 1},   // polled main path: both words
      {true, 1, 2, 0, 0, 1},   // polled second path: the last word only
      {false, 0, 0, 1, 1, 1},  // cached main path: the last word only
      {false, 1, 0, 0, 0, 1},
  };
  for (size_t i = 0; i < steps_.size(); ++i) {
    const Step& s = steps_[i];
    uint32_t locked = 9;
    EXPECT_EQ(s.polled ? BCM_GetLockStatus(s.path, &locked) : BCM_GetCachedLockStatus(s.path, &locked), s.result)
        << "step " << i;
    EXPECT_EQ(locked, s.locked) << "step " << i;
    EXPECT_EQ(bcm_api_GetLastLockStatus(), s.last) << "step " << i;
    EXPECT_EQ(bcm_api_GetMainPathLockStatus(), s.main) << "step " << i;
  }
  ASSERT_EQ(BCM_SetSource(0, BCM_SOURCE_NONE), 0);
  uint32_t locked = 9;
  EXPECT_EQ(BCM_GetCachedLockStatus(0, &locked), 0);
  EXPECT_EQ(bcm_api_GetMainPathLockStatus(), 1u) << "a cached answer leaves the main-path word";
  EXPECT_EQ(BCM_GetLockStatus(0, &locked), 2);
  EXPECT_EQ(bcm_api_GetLastLockStatus(), 0u);
  EXPECT_EQ(bcm_api_GetMainPathLockStatus(), 0u);
}

}  // namespace
