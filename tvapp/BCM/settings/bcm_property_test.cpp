// The property dispatcher (which picture and sound steps a property
// reaches, and in which order), the custom windows, the input class, and
// the destinations with their refusals and the output configuration.
#include "tvapp/BCM/settings/bcm_property.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "platform/chip/chip.h"
#include "tvapp/BCM/bcm.h"
#include "tvapp/BCM/testing/bcm_chip_testing.h"
#include "tvapp/BCM/settings/bcm_props.h"
#include "tvapp/BCM/sources/bcm_fe.h"
#include "tvapp/BCM/settings/bcm_props_testing.h"
#include "tvapp/BCM/sources/bcm_sources.h"

namespace {

using Strings = std::vector<std::string>;

// Adds nothing to the board fixture. The name of its own groups the tests that compare the
// recorded steps with the property that was applied.
class Dispatch : public bcmtest::PropsBoard {};

// The refusal is checked through two entries. bcm_property_path_Apply only answers 3, while
// BCM_SetPathProperty answers 3 after it has stored the value. The end of the test depends on that
// stored 70, so the order of the blocks matters.
TEST_F(Dispatch, MainOnlyIdsAnswerThreeOnTheSecondPathAndReachNothing) {
  // A mark is taken just before the call under test, and calls(at) then lists only the steps
  // recorded since. Without a fresh mark, steps of the set-up or of an earlier check would be
  // compared too.
  uint64_t at = mark();
  EXPECT_EQ(bcm_property_path_Apply(1, KOVA_PROP_VIDEO_SHARPNESS), BCM_ERR_NOT_NOW);
  EXPECT_TRUE(calls(at).empty());
  EXPECT_EQ(BCM_SetPathProperty(1, KOVA_PROP_VIDEO_SHARPNESS, 70), BCM_ERR_NOT_NOW);
  EXPECT_EQ(get(1, KOVA_PROP_VIDEO_SHARPNESS), 70) << "stored all the same";
  at = mark();
  EXPECT_EQ(bcm_property_path_Apply(1, KOVA_PROP_VIDEO_BRIGHTNESS), 0);
  // The strings read path, control, value: path 1, control 3 (kPictureBrightness), and the 50 that
  // is stored although this test never sets it. Brightness is therefore not bound to the main
  // video path.
  EXPECT_EQ(calls(at), Strings{"bcm_video_ApplyPictureValue 1 3 50"});
  // Once path 1 is the main video path, sharpness applies there.
  ASSERT_EQ(bcm_dest_SetDestination(0, BCM_DEST_AUDIO_I2S_0), 0);
  // Path 0 has to give up the main video first, which the line before does by leaving it only the
  // speakers. In the reverse order this set would answer 3, because a destination belongs to one
  // path at a time.
  ASSERT_EQ(bcm_dest_SetDestination(1, BCM_DEST_MAIN_VIDEO), 0);
  at = mark();
  EXPECT_EQ(bcm_property_path_Apply(1, KOVA_PROP_VIDEO_SHARPNESS), 0);
  // The 70 is the value that the refused set left in the store. It reaches control 5
  // (kPictureSharpness) now that path 1 shows the main video.
  EXPECT_EQ(calls(at), Strings{"bcm_video_ApplyPictureValue 1 5 70"});
}

// Bass 30, treble 60 and equalizer preset 0 are stored first because they differ from the flat 50
// and from preset 6. The TruSurround rows can then tell forced values from stored ones.
TEST_F(Dispatch, SoundPropertiesReachTheirControls) {
  ASSERT_EQ(bcm_path_storage_Set(0, KOVA_PROP_AUDIO_BASS, 30), 0);
  ASSERT_EQ(bcm_path_storage_Set(0, KOVA_PROP_AUDIO_TREBLE, 60), 0);
  ASSERT_EQ(bcm_path_storage_Set(0, KOVA_PROP_AUDIO_EQUALIZER_PRESET, 0), 0);
  struct Case {
    uint32_t id;
    int32_t value;
    Strings calls;
  };
  // clang-format off
  const Case cases[] = {
      // TruSurround on: equalizer preset 6, flat bass and treble.
      {KOVA_PROP_AUDIO_TRUSURROUND, 1,
       {"bcm_audio_apply_sound 0 6 1", "bcm_audio_apply_sound 0 7 6", "bcm_audio_apply_sound 0 2 50",
        "bcm_audio_apply_sound 0 3 50"}},
      // Off: the stored equalizer preset (0), which brings the stored bass and treble.
      {KOVA_PROP_AUDIO_TRUSURROUND, 0,
       {"bcm_audio_apply_sound 0 6 0", "bcm_audio_apply_sound 0 7 0", "bcm_audio_apply_sound 0 2 30",
        "bcm_audio_apply_sound 0 3 60"}},
      {KOVA_PROP_AUDIO_VOLUME, 40, {"bcm_audio_apply_sound 0 0 40"}},
      {KOVA_PROP_AUDIO_BALANCE, 45, {"bcm_audio_apply_sound 0 1 45"}},
      {KOVA_PROP_AUDIO_AUTOLEVEL, 1, {"bcm_audio_apply_sound 0 4 1"}},
      {KOVA_PROP_AUDIO_BBE, 1, {"bcm_audio_apply_sound 0 5 1"}},
      {KOVA_PROP_AUDIO_PRESET, 3, {"bcm_audio_ApplyInputTuning 0"}},
      {KOVA_PROP_AUDIO_EQUALIZER_PRESET_ONOFF, 4, {"bcm_audio_apply_sound 0 7 4"}},
      {KOVA_PROP_AUDIO_TRUSURROUND_ONOFF, 0, {"bcm_audio_apply_sound 0 6 0", "bcm_srs_ApplyTruVolume 0 0"}},
      {KOVA_PROP_AUDIO_TURBASS, 3, {"bcm_srs_ApplyLevel 0 20 3"}},
      {KOVA_PROP_AUDIO_TUREVOL, 1, {"bcm_srs_ApplyTruVolume 0 1"}},
  };
  // clang-format on
  for (const Case& c : cases) {
    // The rows share one board and run in order, so a value stored by one row is still there for
    // the next. A new row must allow for that.
    SCOPED_TRACE(c.id);
    // The value goes straight into the store, and the mark is taken afterwards. The recorded calls
    // then come from bcm_property_path_Apply alone, not from the set.
    ASSERT_EQ(bcm_path_storage_Set(0, c.id, c.value), 0);
    const uint64_t at = mark();
    EXPECT_EQ(bcm_property_path_Apply(0, c.id), 0);
    EXPECT_EQ(calls(at), c.calls);
  }
  // Applying changed none of the stored bass, treble or equalizer words.
  EXPECT_EQ(get(0, KOVA_PROP_AUDIO_BASS), 30);
  EXPECT_EQ(get(0, KOVA_PROP_AUDIO_TREBLE), 60);
  EXPECT_EQ(get(0, KOVA_PROP_AUDIO_EQUALIZER_PRESET), 0);
}

// The ten values give twelve steps, because the colour temperature alone takes three: control 10
// with the preset number, then controls 8 and 9 with a packed word. For preset 1 that word is 1 *
// 16777216 + 0x808080 (8421504) = 25198720. The other nine values give one step each, and the
// comparison fixes their order as well as their arguments.
TEST_F(Dispatch, TheVideoPresetAppliesTheTenPictureValuesInOrder) {
  ASSERT_EQ(bcm_path_storage_Set(0, KOVA_PROP_VIDEO_COLOR_TEMP_PRESET, 1), 0);
  const uint64_t at = mark();
  EXPECT_EQ(bcm_property_path_Apply(0, KOVA_PROP_VIDEO_PRESET), 0);
  EXPECT_EQ(calls(at), (Strings{"bcm_video_ApplyPictureValue 0 0 0", "bcm_video_ApplyPictureValue 0 1 50",
                                "bcm_video_ApplyPictureValue 0 2 50", "bcm_video_ApplyPictureValue 0 3 50",
                                "bcm_video_ApplyPictureValue 0 4 50", "bcm_video_ApplyColorTemp 0 10 1",
                                "bcm_video_ApplyColorTemp 0 8 25198720", "bcm_video_ApplyColorTemp 0 9 25198720",
                                "bcm_video_ApplyPictureValue 0 5 50", "bcm_video_apply_DContrast 0 0",
                                "bcm_video_apply_DNC3 0 1", "bcm_superdcr_Enable 0 0"}));
  // 25198720 is 0x01808080: the slot in the top byte.
  const uint64_t all = mark();
  EXPECT_EQ(bcm_property_path_ApplyAudio(0), 0);
  Strings names;
  // The second argument of calls limits how many arguments stay in each string. With 0 only the
  // step names remain, so this check fixes the order and number of the audio steps but not their
  // values.
  for (const std::string& s : calls(all, 0)) names.push_back(s);
  EXPECT_EQ(names,
            (Strings{"bcm_audio_ApplyInputTuning", "bcm_audio_apply_sound", "bcm_audio_apply_sound",
                     "bcm_audio_apply_sound", "bcm_audio_apply_sound", "bcm_audio_apply_sound", "bcm_audio_apply_sound",
                     "bcm_audio_apply_sound", "bcm_audio_apply_sound", "bcm_srs_ApplyTruVolume"}))
      << "1, 2, 5, 7, 8 (with its equalizer 6 and flat bass and treble), 9, 10 (the codec), 22";
}

// The rectangles are compared as top, left, height, width. The first half uses a mode with no
// adjustments stored by the test, where the custom window fills the whole 1280x720 output.
TEST_F(Dispatch, CustomAndPreviewWindowsFollowTheOutputMode) {
  ASSERT_EQ(bcm_path_storage_Set(0, KOVA_PROP_VIDEO_OUTPUTMODE, 3), 0);
  HWL_RECT r{};
  bcm_CustomWindow(0, &r);
  EXPECT_EQ((std::vector<int>{r.top, r.left, r.height, r.width}), (std::vector<int>{0, 0, 720, 1280}));
  bcm_SetWindowRect(0, 1, &r);
  // The preview window is 80, 540, 180, 320 on a 960x540 grid, scaled to the window with integer
  // division. In 1280x720 the top is 80 * 720 / 540 = 106, the left 540 * 1280 / 960 = 720, the
  // height 180 * 720 / 540 = 240 and the width 320 * 1280 / 960 = 426, fractions dropped.
  EXPECT_EQ((std::vector<int>{r.top, r.left, r.height, r.width}), (std::vector<int>{106, 720, 240, 426}));
  // Adjustments of the current output mode, their low 16 bits.
  ASSERT_EQ(bcm_path_storage_Set(0, KOVA_PROP_VIDEO_OUTPUTMODE, 1), 0);
  ASSERT_EQ(bcm_path_storage_Set(0, KOVA_PROP_VIDEO_WINDOW_TOP, 0x10000 + 4), 0);
  // Width and height are stored around a neutral 200, not as signed offsets. In the 720x480 mode
  // 210 gives 720 + 10 = 730, and the 190 below gives 480 - 10 = 470. The result may be wider than
  // the output, as 730 is here.
  ASSERT_EQ(bcm_path_storage_Set(0, KOVA_PROP_VIDEO_WINDOW_WIDTH, 210), 0);
  ASSERT_EQ(bcm_path_storage_Set(0, KOVA_PROP_VIDEO_WINDOW_HEIGHT, 190), 0);
  bcm_SetWindowRect(0, 0, &r);
  EXPECT_EQ((std::vector<int>{r.top, r.left, r.height, r.width}), (std::vector<int>{4, 0, 470, 730}));
  // The preview is scaled to the adjusted window, not to the full output, and the window's top is
  // added after scaling. The top is 80 * 470 / 540 = 69, plus 4 = 73; the left is 410, the height
  // 156 and the width 243.
  bcm_SetWindowRect(0, 1, &r);
  EXPECT_EQ((std::vector<int>{r.top, r.left, r.height, r.width}),
            (std::vector<int>{80 * 470 / 540 + 4, 540 * 730 / 960, 180 * 470 / 540, 320 * 730 / 960}));
  // Only the answers are checked for these two properties. The geometry behind them is covered by
  // the direct calls above.
  EXPECT_EQ(BCM_ApplyPathProperty(0, KOVA_PROP_VIDEO_SET_WINDOW), 0);
  EXPECT_EQ(BCM_SetPathProperty(0, KOVA_PROP_VIDEO_VIEW_MODE, 6), 0);
}

// The input class from the path's source and signal information.
class InputClass : public bcmtest::PropsBoard {
 protected:
  // Path 0 shows the source (tuned with the demodulation code) with this
  // cached signal information.
  static void show(int32_t source, uint16_t width, uint16_t height, uint32_t frame, uint32_t colour = 3,
                   uint32_t rate = 0, uint32_t demod = BCM_DEMOD_8VSB) {
    sources_HostSetSource(0, source, demod);
    VideoSignalInfo s{};
    s.VideoWindow.width = width;
    s.VideoWindow.height = height;
    s.FrameType = frame;
    s.ColorSpaceFormat = colour;
    s.FrameRateCode = rate;
    s.VgaMode = 5;
    // A fatal assertion in a helper returns from the helper only. If this store failed, the
    // calling test would be marked as failed but would still run its next line.
    ASSERT_EQ(sources_SetInputVideoSignalInfo(0, &s), 0);
  }
};

// Many rows differ from a neighbour in a single input, so a failure points at the rule that broke.
// HDMI 480p moves from class 8 to 11 when the rate code goes from 9 to 6, and HDMI 1080p from 10
// to 11 when the colour code goes from 2 to 1.
TEST_F(InputClass, FromTheInputKindTheFrameHeightAndTheTiming) {
  // The frame type codes of the rows. Interlaced rows carry the height of one field, so 480i is
  // given as 240 and 1080i as 540. The height alone does not name the format.
  constexpr uint32_t I = 3, P = 5;
  struct Case {
    const char* what;
    int32_t source;
    uint16_t w, h;
    uint32_t frame, colour, rate, demod;
    int32_t cls;
  };
  // The demodulation code decides between the first two rows, whose source and signal are
  // otherwise equal: NTSC gives class 0 and 8VSB class 1. The later rows all carry V.
  constexpr uint32_t V = BCM_DEMOD_8VSB, N = BCM_DEMOD_NTSC;
  const Case cases[] = {
      {"analogue tuner", BCM_SOURCE_TUNER, 720, 240, I, 3, 0, N, 0},
      {"digital SD", BCM_SOURCE_TUNER, 720, 240, I, 3, 0, V, 1},
      {"digital 1080i", BCM_SOURCE_TUNER, 1920, 540, I, 2, 0, V, 2},
      {"composite", BCM_SOURCE_AV0, 720, 240, I, 3, 0, V, 3},
      {"S-Video", BCM_SOURCE_AV1, 720, 240, I, 3, 0, V, 4},
      {"component 480i", BCM_SOURCE_COMPONENT0, 720, 240, I, 3, 0, V, 5},
      {"component 720p", BCM_SOURCE_COMPONENT0, 1280, 720, P, 2, 0, V, 6},
      {"component 1080i", BCM_SOURCE_COMPONENT0, 1920, 540, I, 2, 0, V, 6},
      {"component 1080p", BCM_SOURCE_COMPONENT0, 1920, 1080, P, 2, 0, V, 7},
      {"HDMI 480p at 60", BCM_SOURCE_HDMI0, 720, 480, P, 3, 9, V, 8},
      {"HDMI 480p at 50", BCM_SOURCE_HDMI0, 720, 480, P, 3, 6, V, 11},
      {"HDMI 1080i", BCM_SOURCE_HDMI0, 1920, 540, I, 2, 0, V, 9},
      {"HDMI 1080p YCbCr", BCM_SOURCE_HDMI0, 1920, 1080, P, 2, 0, V, 10},
      {"HDMI 1080p RGB", BCM_SOURCE_HDMI0, 1920, 1080, P, 1, 0, V, 11},
      {"HDMI 1024x768", BCM_SOURCE_HDMI0, 1024, 768, P, 2, 0, V, 11},
      {"VGA", BCM_SOURCE_VGA, 1024, 768, P, 1, 0, V, 12},
      {"USB", BCM_SOURCE_USB, 720, 480, P, 0, 0, V, 13},
      {"SCART", BCM_SOURCE_SCART0, 720, 240, I, 3, 0, V, -1},
      {"none", BCM_SOURCE_NONE, 720, 240, I, 3, 0, V, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    show(c.source, c.w, c.h, c.frame, c.colour, c.rate, c.demod);
    EXPECT_EQ(bcm_GetInputClass(0), c.cls);
  }
  // clang-format off
  const std::pair<int32_t, int32_t> groups[] = {{0, 0}, {5, 0}, {8, 0}, {2, 1}, {7, 1}, {10, 1},
                                                {11, 2}, {12, 2}, {13, -1}, {-1, -1}, {99, -1}};
  // clang-format on
  for (const auto& [cls, group] : groups) EXPECT_EQ(bcm_GetColorGroup(cls), group) << cls;
}

TEST_F(InputClass, ThePhaseIsSetOnlyForComponentAndVgaClasses) {
  // Both inputs answer that they are locked, so a missing phase step on HDMI cannot be put down to
  // a lost signal. What differs between the two halves is the input shown.
  steps::answer("HDMI_GetLockStatus", 1);
  steps::answer("vga_GetLockStatus", 1);
  // 480p with rate code 9 is class 8 in the table of the test above, which is neither a component
  // nor a VGA class. The property still answers 0, but no step is recorded and no trace is
  // printed.
  show(BCM_SOURCE_HDMI0, 720, 480, 5, 3, 9);
  ASSERT_EQ(bcm_path_storage_Set(0, KOVA_PROP_VIDEO_PHASE, 0x1A7), 0);
  uint64_t at = mark();
  const std::string quiet = bcmtest::lines([] {
    // The traces are the evidence here, so the information bit has to be on before the property is
    // applied. With it off, the two searches that expect nothing could pass for the wrong reason.
    g_bcmDbg |= BCM_DBG_INFO;
    EXPECT_EQ(bcm_property_path_Apply(0, KOVA_PROP_VIDEO_PHASE), 0);
  });
  EXPECT_TRUE(calls(at).empty());
  EXPECT_EQ(quiet.find("KOVA_PROP_VIDEO_PHASE"), std::string::npos);
  EXPECT_EQ(quiet.find("VGA_SetPhaseAdjust"), std::string::npos);
  show(BCM_SOURCE_VGA, 1024, 768, 5, 1);
  ASSERT_EQ(bcm_path_storage_Set(0, KOVA_PROP_VIDEO_PHASE, 0x1A7), 0);
  const std::string applied = bcmtest::lines([] {
    g_bcmDbg |= BCM_DBG_INFO;
    EXPECT_EQ(bcm_property_path_Apply(0, KOVA_PROP_VIDEO_PHASE), 0);
  });
  // 0x1A7 is 423; its low byte is 0xA7, which is 167.
  EXPECT_NE(applied.find("@$ BCM:VGA_SetPhaseAdjust: 167 $@"), std::string::npos) << "the phase's low byte";
}

// ---- Destinations ----------------------------------------------------------------------------

class Destinations : public bcmtest::PropsBoard {};

// Path 0 starts with the main video and the speakers, path 1 with nothing. After one accepted set
// come three refused ones, and the reads at the end show both masks and both global paths as they
// were before the refusals.
TEST_F(Destinations, RefusedSetsChangeNothing) {
  uint32_t m = 0;
  EXPECT_EQ(bcm_dest_GetDestination(1, &m), BCM_ERR_NOT_NOW) << "path 1 starts with none";
  EXPECT_EQ(bcm_dest_SetDestination(1, BCM_DEST_PIP_VIDEO), 0);
  // This refusal looks across the paths: PIP on path 1 rules out VCR on path 0, although nobody
  // holds VCR. Two traces are expected, one naming the conflict and one giving the refused mask,
  // 0x4.
  const std::string out = bcmtest::lines([] { EXPECT_EQ(bcm_dest_SetDestination(0, BCM_DEST_VCR_VIDEO), 3); });
  EXPECT_NE(out.find("@$ BCM:PIP[path_1] and VCR[path_0] cannot be enabled $@\n"), std::string::npos);
  EXPECT_NE(out.find("@$ BCM:Invalid Destination: 0x4 $@\n"), std::string::npos);
  const std::string used = bcmtest::lines([] { EXPECT_EQ(bcm_dest_SetDestination(1, BCM_DEST_MAIN_VIDEO), 3); });
  EXPECT_NE(used.find("@$ BCM:Destination[0x1] is  used by PATH_0 $@\n"), std::string::npos);
  // A mask is taken or refused as a whole. Path 0 keeps its earlier destinations and does not end
  // up with part of the new ones.
  EXPECT_EQ(bcm_dest_SetDestination(0, BCM_DEST_PIP_VIDEO | BCM_DEST_VCR_VIDEO), 3);
  EXPECT_EQ(bcm_dest_GetDestination(0, &m), 0);
  EXPECT_EQ(m, BCM_DEST_MAIN_VIDEO | BCM_DEST_AUDIO_I2S_0);
  EXPECT_EQ(bcm_dest_GetDestination(1, &m), 0);
  EXPECT_EQ(m, BCM_DEST_PIP_VIDEO);
  EXPECT_EQ(bcm_dest_GetMainVideoPath(), 0u);
  EXPECT_EQ(bcm_dest_GetAudioFocusPath(), 0u);
}

TEST_F(Destinations, TheBoardEntriesRouteThroughTheDestinations) {
  EXPECT_EQ(BCM_SetDestination(1, BCM_DEST_PIP_VIDEO), 0);
  EXPECT_EQ(BCM_SetDestination(0, BCM_DEST_VCR_VIDEO), 3) << "PIP on path 1, then VCR on 0";
  EXPECT_EQ(BCM_SetDestination(1, BCM_DEST_MAIN_VIDEO), 3) << "path 0 holds the main video";
  uint32_t m = 0;
  EXPECT_EQ(BCM_GetDestination(1, &m), 0);
  EXPECT_EQ(m, BCM_DEST_PIP_VIDEO);
  // A path past the two answers 2 and changes neither (the table's index
  // would otherwise fold it onto path 0).
  for (int32_t path : {-1, 2}) {
    // A marker that is no valid mask. If it is still there after the refused read, the output word
    // was not written.
    m = 0xA5A5A5A5u;
    // The mask is 0 on purpose. A set that got through to path 0 would take its destinations away,
    // and the read of path 0 after the loop would show it.
    EXPECT_EQ(BCM_SetDestination(path, 0), BCM_ERR_INVALID) << path;
    EXPECT_EQ(BCM_GetDestination(path, &m), BCM_ERR_INVALID) << path;
    EXPECT_EQ(m, 0xA5A5A5A5u) << path;
  }
  EXPECT_EQ(BCM_GetDestination(0, &m), 0);
  EXPECT_EQ(m, BCM_DEST_MAIN_VIDEO | BCM_DEST_AUDIO_I2S_0);
  // The output configuration is cleared before the destinations fill it.
  BcmOutputConfig filled{}, poisoned{};
  // One structure starts as zeros and the other as 0xA5 bytes. After the same call they must match
  // byte for byte, so a word that the speaker destination does not fill cannot keep what the
  // caller had there.
  std::memset(&poisoned, 0xA5, sizeof poisoned);
  EXPECT_EQ(BCM_GetOutputConfig(BCM_DEST_AUDIO_I2S_0, &filled), 0);
  EXPECT_EQ(BCM_GetOutputConfig(BCM_DEST_AUDIO_I2S_0, &poisoned), 0);
  EXPECT_EQ(std::memcmp(&filled, &poisoned, sizeof filled), 0);
  EXPECT_EQ(BCM_GetOutputConfig(BCM_DEST_AUDIO_I2S_0, nullptr), BCM_ERR_INVALID);
}

TEST_F(Destinations, TheAudioFocusMovesWhenThePathGivesTheSpeakersUp) {
  uint64_t at = mark();
  // Setting the mask that the path already holds answers 0, leaves a trace and re-applies nothing.
  const std::string same =
      bcmtest::lines([] { EXPECT_EQ(bcm_dest_SetDestination(0, BCM_DEST_MAIN_VIDEO | BCM_DEST_AUDIO_I2S_0), 0); });
  EXPECT_NE(same.find("g_AudioFocusPath(0) and Path(0) are the same"), std::string::npos);
  EXPECT_TRUE(calls(at).empty());
  EXPECT_EQ(bcm_dest_SetDestination(1, BCM_DEST_AUDIO_I2S_0), 3) << "path 0 still holds the speakers";
  EXPECT_EQ(bcm_dest_SetDestination(0, BCM_DEST_MAIN_VIDEO), 0);
  at = mark();
  // The speakers are free now, so path 1 can take them. This set moves the audio focus and applies
  // path 1's audio list in the same call, which is why the mark is taken right before it.
  EXPECT_EQ(bcm_dest_SetDestination(1, BCM_DEST_AUDIO_I2S_0 | BCM_DEST_PIP_VIDEO), 0);
  EXPECT_EQ(bcm_dest_GetAudioFocusPath(), 1u);
  EXPECT_EQ(g_AudioFocusPath, 1u);
  // With 1 as the second argument each string keeps the step name and its first argument, the
  // path. Only the first entry is compared, so later steps may change without breaking the test.
  const Strings c = calls(at, 1);
  ASSERT_FALSE(c.empty());
  EXPECT_EQ(c.front(), "bcm_audio_ApplyInputTuning 1") << "path 1's audio list";
  // Starts at a value that is no mute state, so an untouched word can be recognised. The second
  // I2S output answers 0 and leaves the 7, while the mask 0x40 is refused with 3.
  uint32_t state = 7;
  EXPECT_EQ(bcm_dest_IsMuted(0, BCM_DEST_AUDIO_I2S_1, &state), 0);
  EXPECT_EQ(state, 7u) << "only the speakers have a mute state";
  EXPECT_EQ(bcm_dest_IsMuted(0, 0x40, &state), 3);
}

TEST_F(Destinations, TheAudioWordsOfTheOutputConfiguration) {
  BcmOutputConfig c{};
  ASSERT_EQ(bcm_dest_GetOutputConfig(BCM_DEST_AUDIO_I2S_1, &c), 0);
  float step = 0;
  // The second audio word holds the bits of a float. It is copied out with memcpy, since a cast
  // would break the aliasing rules, and compared on its own, which is why the list below skips
  // Audio[1].
  std::memcpy(&step, &c.Audio[1], sizeof step);
  EXPECT_EQ((std::vector<uint32_t>{c.Audio[0], c.Audio[2], c.Audio[3], c.Audio[4], c.Audio[5]}),
            (std::vector<uint32_t>{1, 1, 48000, 16, 1}));
  EXPECT_FLOAT_EQ(step, 0.001f);
  // The same structure is used again without clearing. Audio[5] was 1 after the call above, so the
  // 0 expected now must have been written by this call. The mask joins an audio and a video
  // destination, and both parts are filled.
  ASSERT_EQ(bcm_dest_GetOutputConfig(BCM_DEST_AUDIO_SPDIF | BCM_DEST_PIP_VIDEO, &c), 0);
  EXPECT_EQ(c.Audio[5], 0u);
  EXPECT_EQ((std::vector<uint32_t>{c.OutputKind, c.TimingNumber, c.AspectRatio, c.VideoValid}),
            (std::vector<uint32_t>{2, 13, 2, 1}));
}

// The main video's output configuration writes the output register and
// the panel's words: on the chip model.
class OutputConfig : public bcmtest::ChipBoard {};

TEST_F(OutputConfig, ModeThreeSetsTheOutputGateModeOneLeavesIt) {
  struct Case {
    int32_t mode;
    std::vector<uint32_t> words;
    bool gate;
  };
  // clang-format off
  const Case cases[] = {{3, {9, 6, 3, 1}, true}, {1, {1, 13, 3, 1}, false}, {4, {9, 4, 3, 1}, true},
                        {5, {9, 1, 3, 1}, true}};
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    // Each row starts from 0x12, with the gate bits 0x600 clear. Modes 3, 4 and 5 must end at
    // 0x612, which also shows that the other bits are kept, and mode 1 must end at 0x12.
    chip::reg_poke(kBcmOutputGateReg, 0x12);
    bcm_path_storage_Set(0, KOVA_PROP_VIDEO_OUTPUTMODE, c.mode);  // no NVM here: kept in RAM
    BcmOutputConfig config{};
    ASSERT_EQ(bcm_dest_GetOutputConfig(BCM_DEST_MAIN_VIDEO, &config), 0);
    EXPECT_EQ((std::vector<uint32_t>{config.OutputKind, config.TimingNumber, config.AspectRatio, config.VideoValid}),
              c.words);
    EXPECT_EQ(chip::reg_peek(kBcmOutputGateReg), c.gate ? 0x612u : 0x12u);
    EXPECT_EQ(bcm_dest_GetOutputMode(), c.mode);
  }
}

}  // namespace

namespace {

// The front key clears the 0x600 bits in mode 1 and leaves them set in mode 3. Disabling the
// transmitter sets them in both modes, and restarting it in mode 1 clears them again. The low 0x12
// survives each step.
TEST_F(OutputConfig, TheFrontKeyAndTheTransmitterStepsMoveTheOutputGate) {
  struct Case {
    int32_t mode;
    const char* step;
    uint32_t before, after;
  };
  // clang-format off
  const Case cases[] = {
      {1, "front key", 0x612, 0x012},  {3, "front key", 0x612, 0x612}, {1, "disable", 0x012, 0x612},
      {3, "disable", 0x012, 0x612},    {1, "restart", 0x612, 0x012},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.step) + " in mode " + std::to_string(c.mode));
    bcm_path_storage_Set(0, KOVA_PROP_VIDEO_OUTPUTMODE, c.mode);  // kept in RAM
    // The register is loaded after the mode is stored and just before the step, so the value read
    // back depends on this row's step and not on the row before.
    chip::reg_poke(kBcmOutputGateReg, c.before);
    // Copied into a std::string so that the comparisons below look at the text; comparing the char
    // pointers would compare addresses.
    const std::string step = c.step;
    if (step == "front key") {
      EXPECT_EQ(BCM_EnableFrontKey(), 0);
    } else if (step == "disable") {
      bcm_hdmitx_Disable();
    } else {
      bcm_hdmitx_Restart();
    }
    EXPECT_EQ(chip::reg_peek(kBcmOutputGateReg), c.after);
  }
}

}  // namespace

namespace {

// The board API's white-balance and DPMS entries: the preset they read,
// the factory record's round trip, and the colour temperature re-applied.
TEST_F(Dispatch, TheWhiteBalanceAndDpmsEntries) {
  // The preset has to be chosen first, because the white balance is written to and read from the
  // record of the current preset.
  ASSERT_EQ(bcm_path_storage_Set(0, KOVA_PROP_VIDEO_COLOR_TEMP_PRESET, 2), 0);
  // Six different numbers, so that two swapped entries would show in the round trip.
  const int32_t balance[6] = {100, 120, 140, 90, 110, 130};
  const uint64_t at = mark();
  EXPECT_EQ(BCM_SetWhiteBalance(balance), 0);
  // The two colour temperature steps are searched for rather than compared as a full list, so
  // other steps and their order are left open. The values that were set do not appear in these
  // words; they are checked by reading them back.
  const Strings c = calls(at);
  // 41975936 is 0x02808080: the preset in the top byte.
  for (const char* step : {"bcm_video_ApplyColorTemp 0 8 41975936", "bcm_video_ApplyColorTemp 0 9 41975936"})
    EXPECT_NE(std::find(c.begin(), c.end(), step), c.end()) << step;
  int32_t got[6] = {};
  EXPECT_EQ(BCM_GetWhiteBalance(got), 0);
  EXPECT_EQ(std::vector<int32_t>(got, got + 6), std::vector<int32_t>(balance, balance + 6));
  ASSERT_EQ(bcm_path_storage_Set(0, KOVA_PROP_VIDEO_COLOR_TEMP_PRESET, 1), 0);
  // With preset 1 current the same read answers another record, which shows that the set above did
  // not write to all presets.
  EXPECT_EQ(BCM_GetWhiteBalance(got), 0);
  EXPECT_NE(std::vector<int32_t>(got, got + 6), std::vector<int32_t>(balance, balance + 6)) << "another preset's";

  // Starts at 7 so that the 1 checked at the end must have come from BCM_GetDPMS. The value is
  // also read through the system property, so both entries have to agree on one stored word.
  uint32_t on = 7;
  EXPECT_EQ(BCM_SetDPMS(1), 0);
  int32_t stored = 0;
  EXPECT_EQ(BCM_GetProperty(KOVA_SYS_PROP_DPMS_ENABLED, &stored), 0);
  EXPECT_EQ(stored, 1);
  EXPECT_EQ(BCM_GetDPMS(&on), 0);
  EXPECT_EQ(on, 1u);
}

}  // namespace
