// Input configurations and signal records: the default configuration of
// every input, the analogue template with the composite decoder's
// standard, the component decoder's rows, and the audio records (the
// analogue path's, USB untouched).
#include "tvapp/BCM/sources/bcm_inputs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tvapp/BCM/sources/bcm_source_testing.h"
#include "tvapp/chiplib/avdc/hwl_avdc.h"

namespace {

using Inputs = srctest::SourceBoard;

// Nonzero, so a field left alone (0xA5A5A5A5 as a 32-bit word) can be told from one that was
// cleared.
constexpr uint8_t kFill = 0xA5;

InputConfig filled() {
  InputConfig c;
  std::memset(&c, kFill, sizeof c);
  return c;
}

// Checks the bytes ahead of VideoSignalInfo, and so depends on the header members being laid out
// before that member.
bool header_untouched(const InputConfig& c) {
  const auto* b = reinterpret_cast<const uint8_t*>(&c);
  for (size_t i = 0; i < offsetof(InputConfig, VideoSignalInfo); ++i)
    if (b[i] != kFill) return false;
  return true;
}

// Compares whole records byte by byte, so a single other field set beside VideoMuted makes it
// fail.
bool only_muted(const VideoSignalInfo& v) {
  VideoSignalInfo want{};
  want.VideoMuted = 1;
  return std::memcmp(&v, &want, sizeof v) == 0;
}

// Each row starts from a filled record, which shows both what is written and what is left alone.
// Rows 0, 14, 15 and 19 expect result 2 with the header intact but the video record muted and the
// audio record cleared.
TEST_F(Inputs, DefaultConfigurationPerInput) {
  struct Row {
    uint32_t input;
    int32_t result;
    uint32_t kind;  // 0: header untouched
    uint32_t port_word0;
    uint32_t capture_port;
    uint32_t data_format;
    // Independent of kind: 17 and 18 have a SCART header together with format 0.
    uint32_t format;  // of the default video record (0: the muted record)
    uint16_t top, left, height, width;
    // Also serves as a flag: 0 means the audio record must be cleared, so AnalogAudio and PortId
    // are expected to be 0 as well.
    uint32_t rate;  // audio sampling frequency
  };
  const std::vector<Row> rows = {
      {0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {1, 0, BCM_INPUT_KIND_TUNER, 1, 15, 12, 54, 12, 2, 240, 720, 48000},
      {2, 0, BCM_INPUT_KIND_SVIDEO, 3, 15, 12, 54, 12, 2, 240, 720, 48000},
      {4, 0, BCM_INPUT_KIND_COMPOSITE, 3, 15, 12, 54, 12, 2, 240, 720, 48000},
      {6, 0, BCM_INPUT_KIND_COMPONENT, 3, 6, 12, 38, 18, 22, 480, 720, 48000},
      {8, 0, BCM_INPUT_KIND_HDMI, 3, 12, 12, 3, 24, 219, 480, 720, 48000},
      {12, 0, BCM_INPUT_KIND_VGA, 3, 5, 12, 12, 0, 0, 480, 640, 48000},
      {13, 0, BCM_INPUT_KIND_USB, 3, 0, 0xFFFFFFFFu, 3, 24, 219, 480, 720, 48000},
      {14, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {15, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {16, 0, BCM_INPUT_KIND_COMPOSITE, 3, 15, 12, 54, 12, 2, 240, 720, 48000},
      {17, 0, BCM_INPUT_KIND_SCART, 3, 15, 12, 0, 0, 0, 0, 0, 48000},
      {18, 0, BCM_INPUT_KIND_SCART, 3, 15, 12, 0, 0, 0, 0, 0, 48000},
      {19, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.input);
    InputConfig c = filled();
    EXPECT_EQ(inputs_GetDefaultInputConfig(r.input, &c), r.result);
    if (r.kind == 0) {
      EXPECT_TRUE(header_untouched(c));
    } else {
      EXPECT_EQ(c.InputKind, r.kind);
      EXPECT_EQ(c.InputPortConfig[0], r.port_word0);
      EXPECT_EQ(c.UdvPortConfig.CapturePort, r.capture_port);
      EXPECT_EQ(c.UdvPortConfig.DataFormat, r.data_format);
      // 2 is the first entry of the tuner's port words; for the others the fill pattern must
      // survive.
      EXPECT_EQ(c.InputPortConfig[1], r.input == 1 ? 2u : 0xA5A5A5A5u) << "the tuner alone fills the port words";
    }
    if (r.format == 0) {
      EXPECT_TRUE(only_muted(c.VideoSignalInfo));
    } else {
      const VideoSignalInfo& v = c.VideoSignalInfo;
      EXPECT_EQ(v.Format, r.format);
      EXPECT_EQ(v.VideoWindow.top, r.top);
      EXPECT_EQ(v.VideoWindow.left, r.left);
      EXPECT_EQ(v.VideoWindow.height, r.height);
      EXPECT_EQ(v.VideoWindow.width, r.width);
      EXPECT_EQ(v.VideoMuted, 0u);
    }
    const AudioSignalInfo& a = c.AudioSignalInfo;
    EXPECT_EQ(a.SamplingFrequency, r.rate);
    EXPECT_EQ(a.AnalogAudio, r.rate ? 1u : 0u);
    EXPECT_EQ(a.PortId, r.rate ? BCM_I2S_PORT_B : 0u);
  }
}

// Walks the edges of the unsupported ranges: 773 and 792 are the ends of the first, 793 is the
// supported gap, and 794 and 795 follow it.
TEST_F(Inputs, CompositeStandardsThisSetShows) {
  // clang-format off
  const std::vector<std::pair<uint32_t, uint32_t>> standards = {
      {768, 0}, {773, 1}, {779, 1}, {792, 1}, {793, 0}, {794, 1}, {795, 1}};
  // clang-format on
  for (const auto& [standard, unsupported] : standards) {
    // Sets the standard directly on the decoder, and the read-back below confirms it before the
    // record is built; otherwise a wrong flag could come from the setup.
    ASSERT_EQ(HwlAvdc_SetStandardEx(bcm_GetCvbsDecoder(), standard), 0) << standard;
    uint32_t now = 0;
    ASSERT_EQ(bcm_avdc_GetCvbsStandard(&now), 0);
    ASSERT_EQ(now, standard);
    VideoSignalInfo v{};
    inputs_GetAnalogVideoSignalInfo(&v);
    EXPECT_EQ(v.Unsupported, unsupported) << standard;
    EXPECT_EQ(v.FrameRateCode, 8u);
  }
}

// Covers the component fallback row, the inputs that have no video information, and VGA with the
// switch on and then off.
TEST_F(Inputs, CurrentVideoRecords) {
  VideoSignalInfo v{};
  // The component decoder without a signal has no standard: the default row.
  ASSERT_EQ(inputs_GetInputVideoSignalInfo(6, &v), 0);
  EXPECT_EQ(v.Format, 14u);
  EXPECT_EQ(v.FrameType, 3u);
  EXPECT_EQ(v.VideoWindow.top, 18);
  EXPECT_EQ(v.VideoWindow.left, 24);
  EXPECT_EQ(v.VideoWindow.height, 240);
  EXPECT_EQ(v.VideoWindow.width, 720);
  // Rate code 0 occurs only in the fallback row, so this tells it from the row of standard 514,
  // which also has format 14.
  EXPECT_EQ(v.FrameRateCode, 0u);
  for (uint32_t input : {0u, 13u, 14u, 15u, 19u}) EXPECT_EQ(inputs_GetInputVideoSignalInfo(input, &v), 2) << input;

  // VGA with the disable switch: the marker instead of the decoder.
  sources_SetVgaDisableSwitch(1);
  // Without the fill, a Format of 0 would not prove that the call cleared the record.
  std::memset(&v, kFill, sizeof v);
  EXPECT_EQ(inputs_GetInputVideoSignalInfo(12, &v), 0);
  EXPECT_EQ(v.Format, 0u) << "cleared, the VGA reader not asked";
  EXPECT_GE(count_lines(kBcmVgaDisabledMarker), 1u);
  sources_SetVgaDisableSwitch(0);
  // The same call with the switch off again must reach the reader, which shows that the zero
  // Format came from the switch.
  EXPECT_EQ(inputs_GetInputVideoSignalInfo(12, &v), 0);
  EXPECT_EQ(v.Format, 12u) << "the VGA reader's record";
}

// (The HDMI inputs' records come from the receiver's reports: bcm_hdmi_test.cpp.)
TEST_F(Inputs, AudioRecords) {
  // One input from each group that takes the analogue path: tuner, S-Video, component, VGA and
  // composite.
  for (uint32_t input : {1u, 2u, 6u, 12u, 16u}) {
    AudioSignalInfo a;
    std::memset(&a, kFill, sizeof a);
    // The analogue path does not write this word, so it is given a defined value beforehand.
    a.I2sPortWord2 = 0;
    ASSERT_EQ(inputs_GetInputAudioSignalInfo(input, &a), 0) << input;
    EXPECT_EQ(a.AnalogAudio, 1u) << input;
    EXPECT_EQ(a.PortMode, 1u) << input;
    EXPECT_EQ(a.SamplingFrequency, 48000u) << input;
    EXPECT_EQ(a.HdmiAudioFlag, 0u) << input;
  }

  AudioSignalInfo usb;
  // The fill has to survive the call; a cleared record would read 0 instead of 0xA5A5A5A5.
  std::memset(&usb, kFill, sizeof usb);
  EXPECT_EQ(inputs_GetInputAudioSignalInfo(13, &usb), 0);
  EXPECT_EQ(usb.SamplingFrequency, 0xA5A5A5A5u) << "USB writes nothing";
  // USB is missing from this list because it answers 0, although it too writes nothing.
  for (uint32_t input : {0u, 14u, 15u, 19u}) EXPECT_EQ(inputs_GetInputAudioSignalInfo(input, &usb), 2) << input;
}

}  // namespace
