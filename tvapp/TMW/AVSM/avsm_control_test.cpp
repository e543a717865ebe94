// The picture controls and queries on the real overlay, display, image
// correction, decoder and capture of a host machine: blank requests kept
// while a format change holds the picture blanked and deciding at its end,
// the VCR encoder's protection, the dynamic-contrast and flesh-tone
// properties, the windows' rectangles with handle 0 and the PIP line buffer
// by dual-window mode, freeze (a second one calls nothing; a refusal keeps
// the state), the HDMI sound change handed out once, the start counter, the
// computer-picture answer by timing, the audio container and the control word.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/steps/step_journal.h"
#include "tvapp/BCM/base/bcm_records.h"
#include "tvapp/BCM/settings/bcm_props.h"
#include "tvapp/TMW/AVSM/AVSM.h"
#include "tvapp/TMW/AVSM/avsm_context.h"
#include "tvapp/TMW/AVSM/avsm_entry.h"
#include "tvapp/TMW/AVSM/avsm_ops.h"
#include "tvapp/TMW/AVSM/avsm_testing.h"
#include "tvapp/TMW/DMX/dmx.h"
#include "tvapp/chiplib/overlay/hwl_ovl.h"
#include "tvapp/chiplib/overlay/ovl_api.h"
#include "tvapp/chiplib/overlay/ovl_lb.h"
#include "tvapp/chiplib/transport/vdc/hwl_vdc.h"

namespace {

using avsmtest::Call;
using avsmtest::calls;
using avsmtest::count;
using avsmtest::expect_in_order;
using avsmtest::word;

// Drives the module's public picture calls against an initialised board and checks both the state
// left behind and the lower-level calls made on the way. A test runs its body through in_child,
// initialises the instances it needs, then writes the preconditions straight into gpAVSM. The call
// under test usually runs inside a Watch scope, with the journal cleared beforehand where earlier
// steps could be counted. Assertions then compare the journal with the handles taken from the
// window copies or the graph, and read the module's fields back. Order matters: an instance has to
// be initialised before it is shown in a window, and the handles are valid to fetch only after
// that.
constexpr uint32_t kDigital = 0, kAnalog = 1;
// The instance number sits above a low byte of 7, so 0x107 is instance 1. Calls that check the
// handle answer 4 to another low byte (0x009, 0x00A, 0x00B) and to 0x507, which would be instance
// 5.
constexpr uint32_t kDigitalHandle = 0x007, kAnalogHandle = 0x107;

class AvsmControl : public avsmtest::Board {};

// Returns a reference into the live module, so a test's assignment is what the next AVSM call
// sees. It needs gpAVSM set up first, and the index is not checked.
AVSM_INSTANCE_CONTEXT& ctx(uint32_t instance) { return gpAVSM->instanceContext[instance]; }

// The image-correction mutes the module made, as {handle, on} pairs.
std::vector<std::vector<uint32_t>> picture_mutes() {
  std::vector<std::vector<uint32_t>> out;
  // Keeps just the first two words of each call, in the order the calls were made. Using at()
  // makes a record with fewer words throw instead of reading past its end.
  for (const Call& c : calls({"HwlIc_PcMutePicture"})) out.push_back({c.words.at(0), c.words.at(1)});
  return out;
}

// Two holders can blank the picture, the format change and the viewer. The test checks that the
// viewer's wish is stored in pictureBlanked while the format change has the picture, and that this
// stored value decides whether the end of the change unmutes.
TEST_F(AvsmControl, ABlankRequestDuringAFormatChangeBlankIsKeptAndDecidesAtItsEnd) {
  in_child([] {
    avsmtest::initialise(kDigital);
    // The window has to be shown first: its image-correction handle is the one every mute is
    // compared with.
    avsmtest::show_in_window(kDigital, AVSM_VIDEOOUTPUT_PRIMARY);
    const uint32_t ic = word(avsmtest::window_copy(kDigital, AVSM_VIDEOOUTPUT_PRIMARY)->hIC);
    // The request to blank comes first, so the second round begins with the viewer's blank still
    // stored. Request 0 must then overwrite that 1, otherwise the format change would end without
    // the expected unmute.
    for (const int32_t request : {1, 0}) {
      ASSERT_EQ(avsm_blank_for_format_change(kDigital, 1), 0);
      steps::clear();
      {
        avsmtest::Watch watch;
        // One call carries two window flags, and both pictureBlanked entries must follow it even
        // though only the primary window is shown.
        EXPECT_EQ(AVSM_BlankVideo(kDigitalHandle, AVSM_BLANKVIDEO_MAIN | AVSM_BLANKVIDEO_VCR, request), 0);
      }
      EXPECT_TRUE(picture_mutes().empty()) << "only remembered while the format change holds the blank";
      EXPECT_EQ(gpAVSM->pictureBlanked[AVSM_VIDEOOUTPUT_PRIMARY], static_cast<uint32_t>(request));
      EXPECT_EQ(gpAVSM->pictureBlanked[AVSM_VIDEOOUTPUT_VCR], static_cast<uint32_t>(request));
      {
        avsmtest::Watch watch;
        // Ending the change reads the stored request: 1 leaves the mute in place and makes no
        // call, while 0 gives exactly one call, {ic, 0}.
        EXPECT_EQ(avsm_blank_for_format_change(kDigital, 0), 0);
      }
      if (request) {
        EXPECT_TRUE(picture_mutes().empty()) << "the viewer's blank stays";
      } else {
        EXPECT_EQ(picture_mutes(), (std::vector<std::vector<uint32_t>>{{ic, 0}})) << "unblanked at the end";
      }
    }
    // Outside a format change the request blanks at once.
    steps::clear();
    {
      avsmtest::Watch watch;
      // The loop ended with request 0 and the format change over, so nothing holds the picture and
      // the mute must come from this call itself.
      EXPECT_EQ(AVSM_BlankVideo(kDigitalHandle, AVSM_BLANKVIDEO_MAIN, 1), 0);
    }
    EXPECT_EQ(picture_mutes(), (std::vector<std::vector<uint32_t>>{{ic, 1}}));
    EXPECT_EQ(AVSM_BlankVideo(0x009, AVSM_BLANKVIDEO_MAIN, 1), 4);
  });
}

// The level is stored per instance whether or not a VCR window exists, while the encoder is
// reached only through the display of that window. The first half runs without the window, the
// second with it.
TEST_F(AvsmControl, TheProtectionLevelIsKeptAndReachesTheVcrEncoder) {
  in_child([] {
    avsmtest::initialise(kDigital);
    avsmtest::initialise(kAnalog);
    {
      avsmtest::Watch watch;
      // Level 2 is used here and level 1 later, so the final check can tell a newly stored level
      // from the old one.
      EXPECT_EQ(AVSM_EnableMacrovision(kAnalogHandle, 2), 0);
    }
    EXPECT_EQ(ctx(kAnalog).macrovisionLevel, 2u);
    EXPECT_EQ(count("HwlDisp_SetMacrovisionCpc"), 0u) << "no VCR window";
    avsmtest::show_in_window(kAnalog, AVSM_VIDEOOUTPUT_VCR);
    const uint32_t display = word(avsmtest::window_copy(kAnalog, AVSM_VIDEOOUTPUT_VCR)->hVideodisplay);
    steps::clear();
    {
      avsmtest::Watch watch;
      EXPECT_EQ(AVSM_EnableMacrovision(kAnalogHandle, 1), 0);
      EXPECT_EQ(AVSM_SetMacrovisionCpc(kAnalogHandle, 99), 0);
    }
    // Level 1 makes two calls, Cps and then Cpc with 54. The raw call adds a single Cpc with its
    // own 99, passed through unchanged.
    expect_in_order(calls(), {{"HwlDisp_SetMacrovisionCps", {display}},
                              {"HwlDisp_SetMacrovisionCpc", {display, 54}},
                              {"HwlDisp_SetMacrovisionCpc", {display, 99}}});
    EXPECT_EQ(ctx(kAnalog).macrovisionLevel, 1u) << "the raw value is not kept";
  });
}

TEST_F(AvsmControl, DynamicContrastAndFleshToneArePathPropertiesWrittenAfterTheMutex) {
  in_child([] {
    avsmtest::initialise(kDigital);
    // The property is written for the instance's source path, not for its instance number. Path 1
    // on instance 0 keeps the two apart, and it is the leading 1 in each expected write.
    ctx(kDigital).SourcePath = 1;
    avsmtest::stand_in("BCM_SetPathProperty");
    // One row is a block and an operation with the words BCM_SetPathProperty must receive: path,
    // property, value. For example, AVSM_DNC3_CM with AVSM_DNC3_OFF must write {1,
    // KOVA_PROP_VIDEO_FLESH_TONE, 0}.
    struct Case {
      uint32_t block, operation;
      std::vector<uint32_t> write;  // empty: none
    };
    const uint32_t feature = AVSM_DNC3_BLUE_STRETCH;
    // The last two rows give an unknown block and an unknown operation. Both still answer 0, so
    // the absence of a write is the only sign that they were ignored.
    for (const Case& c : {Case{AVSM_DNC3_DC, AVSM_DNC3_ON, {1, KOVA_PROP_VIDEO_DYNAMIC_CONTRAST, 1}},
                          Case{AVSM_DNC3_DC, AVSM_DNC3_OFF, {1, KOVA_PROP_VIDEO_DYNAMIC_CONTRAST, 0}},
                          Case{AVSM_DNC3_CM, AVSM_DNC3_ON, {1, KOVA_PROP_VIDEO_FLESH_TONE, 1}},
                          Case{AVSM_DNC3_CM, AVSM_DNC3_OFF, {1, KOVA_PROP_VIDEO_FLESH_TONE, 0}},
                          Case{2, AVSM_DNC3_ON, {}}, Case{AVSM_DNC3_DC, 2, {}}}) {
      steps::clear();
      {
        avsmtest::Watch watch;
        EXPECT_EQ(AVSM_SetDNC3(kDigitalHandle, c.block, c.operation, &feature), 0);
      }
      const std::vector<Call> writes = calls({"BCM_SetPathProperty"});
      if (c.write.empty()) {
        EXPECT_TRUE(writes.empty()) << c.block << " " << c.operation;
      } else {
        ASSERT_EQ(writes.size(), 1u);
        EXPECT_EQ(writes[0].words, c.write);
        // The property must be written after the module's mutex is released. Moving the write
        // inside the locked region would break this order even though the words written stayed the
        // same.
        expect_in_order(calls(), {{"VyrCore_MutexUnlock", {gpAVSM->mutex}}, {"BCM_SetPathProperty"}});
      }
    }
  });
}

TEST_F(AvsmControl, AWindowRectangleWithoutAHandleIsOnlyKeptAndWithOneMovesTheOverlay) {
  in_child([] {
    avsmtest::initialise(kDigital);
    // HWL_RECT lists top, left, height, width, so this is 480 wide and 270 high with its corner at
    // left 60, top 40.
    const HWL_RECT rect{40, 60, 270, 480};
    {
      avsmtest::Watch watch;
      EXPECT_EQ(AVSM_SetVideoOutputWindow(0, AVSM_VIDEOOUTPUT_PIP, &rect), 0);
    }
    EXPECT_TRUE(avsmtest::calls_of("Hwl").empty()) << "nothing changes on screen";
    HWL_RECT got{};
    EXPECT_EQ(AVSM_GetVideoOutputWindow(0, AVSM_VIDEOOUTPUT_PIP, &got), 0);
    EXPECT_EQ(std::vector<uint32_t>({got.top, got.left, got.height, got.width}),
              std::vector<uint32_t>({40, 60, 270, 480}));
    // An unknown window and a null result pointer both answer 14, while a bad non-zero handle
    // answers 4. Handle 0 is accepted and means that no instance is addressed.
    EXPECT_EQ(AVSM_SetVideoOutputWindow(0, 3, &rect), 14);
    EXPECT_EQ(AVSM_GetDestnationWindow(0, AVSM_VIDEOOUTPUT_PIP, nullptr), 14);
    EXPECT_EQ(AVSM_SetVideoOutputWindow(0x00A, 0, &rect), 4);

    // With the instance shown in the PIP window: its overlay gets the
    // destination, and the line buffer follows the dual-window mode.
    AVSM_VIDEO_OUTPUT_GRAPH* pip_output = &gpAVSM->videoOutput[AVSM_VIDEOOUTPUT_PIP].graph;
    avsm_connect_video_display(pip_output);
    avsmtest::keep_overlay_windows(pip_output->hVideooverlay);
    avsmtest::show_in_window(kDigital, AVSM_VIDEOOUTPUT_PIP);
    // A 720 by 480 source is given so that the picture has to be fitted into the wider rectangle;
    // the on-screen check below depends on it.
    ctx(kDigital).VideoSignalInfo.VideoWindow = HWL_RECT{0, 0, 480, 720};
    ctx(kDigital).VideoSignalInfo.FrameType = 5;
    AVSM_VIDEO_OUTPUT_GRAPH* pip = avsmtest::window_copy(kDigital, AVSM_VIDEOOUTPUT_PIP);
    struct Case {
      uint32_t mode;
      int64_t enable;  // -1: the line buffer left alone
    };
    // Modes 2 and 3 must switch the line buffer off and mode 1 on. Because mode 1 follows two rows
    // that leave enable at 0, it proves that the value really changes. Mode 0 comes last and must
    // not touch the buffer at all.
    for (const Case c : {Case{2, 0}, Case{3, 0}, Case{1, 1}, Case{0, -1}}) {
      EXPECT_EQ(AVSM_SetOutputOption(c.mode), 0);
      // 9 is none of the modes used, so a query that left the variable unwritten would be noticed.
      uint32_t option = 9;
      EXPECT_EQ(AVSM_GetOutputOption(&option), 0);
      EXPECT_EQ(option, c.mode);
      steps::clear();
      {
        avsmtest::Watch watch;
        EXPECT_EQ(AVSM_SetVideoOutputWindow(kDigitalHandle, AVSM_VIDEOOUTPUT_PIP, &rect), 0);
      }
      EXPECT_GE(count("HwlOvl_SetDstWindow"), 1u);
      // The overlay addressed must be the one in the instance's own copy of the window graph.
      EXPECT_EQ(calls({"HwlOvl_SetDstWindow"}).at(0).words.at(0), word(pip->hVideooverlay));
      const std::vector<Call> sets = calls({"HwlOvl_LBSetBuffer"});
      if (c.enable < 0) {
        EXPECT_TRUE(sets.empty()) << "single window";
      } else {
        // The buffer's settings are read before they are written back, so the set is made on top
        // of the current settings.
        expect_in_order(calls(), {{"HwlOvl_LBGetBuffer", {word(pip->hLb)}}, {"HwlOvl_LBSetBuffer", {word(pip->hLb)}}});
        EXPECT_EQ(pip->LbOptions.enable, c.enable) << "mode " << c.mode;
      }
    }
    HWL_RECT on_screen{};
    ASSERT_EQ(HwlOvl_GetDstWindow(pip->hVideooverlay, &on_screen), 0);
    // At the full height of 270 a 4:3 picture is 270 * 4 / 3 = 360 wide. The remaining 480 - 360 =
    // 120 is split evenly, which moves the left edge from 60 to 60 + 60 = 120.
    EXPECT_EQ(std::vector<uint32_t>({on_screen.top, on_screen.left, on_screen.height, on_screen.width}),
              std::vector<uint32_t>({40, 120, 270, 360}))
        << "the overlay holds the 4:3 picture fitted into the rectangle";
    HWL_RECT dst{};
    EXPECT_EQ(AVSM_GetDestnationWindow(kDigitalHandle, AVSM_VIDEOOUTPUT_PIP, &dst), 0);
    // With a handle the answer comes from the instance's window copy, so it is compared with that
    // record and not with the requested rectangle.
    EXPECT_EQ(std::vector<uint32_t>({dst.top, dst.left, dst.height, dst.width}),
              std::vector<uint32_t>({pip->config.destinationRect.top, pip->config.destinationRect.left,
                                     pip->config.destinationRect.height, pip->config.destinationRect.width}));
  });
}

TEST_F(AvsmControl, FreezingTwiceCallsNothingTheSecondTimeAndARefusalKeepsTheState) {
  in_child([] {
    avsmtest::initialise(kDigital);
    avsmtest::initialise(kAnalog);
    avsmtest::show_in_window(kDigital, AVSM_VIDEOOUTPUT_PRIMARY);
    avsmtest::show_in_window(kAnalog, AVSM_VIDEOOUTPUT_PIP);
    // The input kind decides whether a digital instance can freeze: the tuner is accepted here,
    // and the USB source is refused at the end of the test.
    ctx(kDigital).InputConfig.InputKind = BCM_INPUT_KIND_TUNER;
    const uint32_t vdc = word(ctx(kDigital).graph.digital.videoDecode->hVdc);
    const uint32_t vc = word(ctx(kAnalog).graph.analog.videoDecode->hVcConnected);
    // The names are the complete list of Hwl calls expected for a row. An empty list means the
    // requested state was already in force.
    struct Case {
      uint32_t handle;
      int32_t freeze;
      int32_t result;
      std::vector<std::string> names;
      uint32_t frozen;
    };
    const Case cases[] = {
        {kDigitalHandle, 1, 0, {"HwlVdc_SelectFrames"}, 1}, {kDigitalHandle, 1, 0, {}, 1},
        {kDigitalHandle, 0, 0, {"HwlVdc_SelectFrames"}, 0}, {kDigitalHandle, 0, 0, {}, 0},
        {kAnalogHandle, 1, 0, {"HwlVc_Pause"}, 1},          {kAnalogHandle, 0, 0, {"HwlVc_Resume"}, 0},
    };
    // The rows depend on each other, since each starts from the state the one before it left. The
    // module keeps a single videoFrozen flag, so the digital instance is released before the
    // analogue one is frozen.
    for (const Case& c : cases) {
      steps::clear();
      {
        avsmtest::Watch watch;
        EXPECT_EQ(AVSM_SetVideoFreeze(c.handle, c.freeze), c.result);
      }
      std::vector<std::string> got;
      for (const Call& call : avsmtest::calls_of("Hwl")) got.push_back(call.name);
      EXPECT_EQ(got, c.names) << c.handle << " " << c.freeze;
      int32_t frozen = 9;
      // The query does not examine its handle: 0x55 is answered with 0 and the module's flag,
      // whereas setting with 0x00B is refused with 4.
      EXPECT_EQ(AVSM_GetVideoFreeze(0x55, &frozen), 0);
      EXPECT_EQ(static_cast<uint32_t>(frozen), c.frozen);
    }
    // The selections and flags given.
    steps::clear();
    {
      avsmtest::Watch watch;
      AVSM_SetVideoFreeze(kDigitalHandle, 1);
      AVSM_SetVideoFreeze(kDigitalHandle, 0);
      AVSM_SetVideoFreeze(kAnalogHandle, 1);
      AVSM_SetVideoFreeze(kAnalogHandle, 0);
    }
    // A digital freeze leaves the decoder in place and changes which frames it selects, and the
    // release selects all frames again. The analogue path pauses and resumes the capture, with 1
    // as the second word both times.
    expect_in_order(calls(), {{"HwlVdc_SelectFrames", {vdc, HWL_VDC_PARSE_ONLY_ON_FRAME_BOUNDARY}},
                              {"HwlVdc_SelectFrames", {vdc, HWL_VDC_ALL_FRAMES}},
                              {"HwlVc_Pause", {vc, 1}},
                              {"HwlVc_Resume", {vc, 1}}});
    // A refused call keeps the state and answers 1; so does the media source.
    avsmtest::fail("HwlVc_Pause", 0x3);
    // The armed failure acts only on watched calls, so this freeze succeeds. The release after it
    // puts the flag back to 0, so the refused call starts from a known state.
    EXPECT_EQ(AVSM_SetVideoFreeze(kAnalogHandle, 1), 0) << "unwatched: made";
    AVSM_SetVideoFreeze(kAnalogHandle, 0);
    {
      avsmtest::Watch watch;
      EXPECT_EQ(AVSM_SetVideoFreeze(kAnalogHandle, 1), 1);
    }
    // The flag must change only after the lower call has succeeded. If it were set earlier, a
    // later freeze would look already done and call nothing.
    EXPECT_EQ(gpAVSM->videoFrozen, 0u);
    ctx(kDigital).InputConfig.InputKind = BCM_INPUT_KIND_USB;
    EXPECT_EQ(AVSM_SetVideoFreeze(kDigitalHandle, 1), 1);
    EXPECT_EQ(gpAVSM->videoFrozen, 0u);
    EXPECT_EQ(AVSM_GetVideoFreeze(0, nullptr), 14);
    EXPECT_EQ(AVSM_SetVideoFreeze(0x00B, 1), 4);
  });
}

// The change travels from the path's record to the caller and back into the instance: a waiting
// flag on the path releases it once, and the set call stores what the caller returns.
TEST_F(AvsmControl, AnHdmiSoundChangeIsHandedOutOnceAndBecomesTheInstancesRecord) {
  in_child([] {
    avsmtest::initialise(kDigital);
    avsmtest::initialise(kAnalog);
    // Instance and path both have the number 1 here, and SourcePath is what links the instance to
    // pathState[1].
    ctx(kAnalog).SourcePath = 1;
    AVSM_PATH_STATE& path = gpAVSM->pathState[1];
    path.audioInfo = AudioSignalInfo{};
    path.audioInfo.SamplingFrequency = 44100;
    path.audioInfo.HdmiAudioFlag = 1;
    path.audioInfo.PortMode = 2;
    // This bit is what makes the query report a change. The query clears it, so the second call
    // finds nothing to hand out.
    path.flags |= AVSM_PATH_AUDIO_WAITING;
    uint32_t valid = 9;
    AvsmInputSignalInfo info{};
    EXPECT_EQ(AVSM_GetInputSignalInfo(kAnalogHandle, &valid, &info), 0);
    EXPECT_EQ(valid, 1u);
    EXPECT_EQ(info.sample_rate, 44100u);
    EXPECT_EQ(info.channel_info, 1u) << "compressed";
    EXPECT_EQ(info.reselect_audio, 1u) << "the instance plays PCM";
    EXPECT_EQ(path.flags & AVSM_PATH_AUDIO_WAITING, 0u);
    // Filling the record with 7 shows whether the second query writes to it. Only valid is set, to
    // 0.
    info = AvsmInputSignalInfo{7, 7, 7, 7};
    EXPECT_EQ(AVSM_GetInputSignalInfo(kAnalogHandle, &valid, &info), 0);
    EXPECT_EQ(valid, 0u) << "handed out once";
    EXPECT_EQ(info.sample_rate, 7u) << "nothing copied";
    EXPECT_EQ(AVSM_GetInputSignalInfo(kAnalogHandle, nullptr, &info), 14);
    // Stored back, it becomes the instance's audio record.
    const AvsmInputSignalInfo back{48000, 1, 1, 0};
    EXPECT_EQ(AVSM_SetInputSignalInfo(kAnalogHandle, &back), 0);
    EXPECT_EQ(ctx(kAnalog).AudioSignalInfo.SamplingFrequency, 48000u);
    EXPECT_EQ(ctx(kAnalog).AudioSignalInfo.HdmiAudioFlag, 1u);
    // The 2 is not among the values in the record handed back. It matches the PortMode given to
    // the path's audio record above.
    EXPECT_EQ(ctx(kAnalog).AudioSignalInfo.PortMode, 2u);
  });
}

TEST_F(AvsmControl, AnInputShowsAComputerPictureOnVgaAndOnHdmiWithoutATelevisionTiming) {
  in_child([] {
    avsmtest::initialise(kDigital);
    avsmtest::initialise(kAnalog);
    // The present column is the expected answer, 1 for a computer picture. Several rows differ in
    // one column only: 1280x720 on HDMI turns from 1 to 0 when colour goes from 1 to 2, and
    // 720x480 from 0 to 1 when rate goes from 9 to 4. Frame type 3 rows give field heights, so
    // 1920x540 counts as a television timing.
    struct Case {
      uint32_t kind, frame_type;
      uint16_t width, height;
      uint32_t colour, rate, present;
    };
    // clang-format off
    const Case cases[] = {
        {BCM_INPUT_KIND_HDMI, 5, 1280, 720, 1, 9, 1},  {BCM_INPUT_KIND_HDMI, 5, 1280, 720, 2, 9, 0},
        {BCM_INPUT_KIND_HDMI, 5, 1920, 1080, 3, 1, 0}, {BCM_INPUT_KIND_HDMI, 5, 720, 480, 2, 9, 0},
        {BCM_INPUT_KIND_HDMI, 5, 720, 480, 2, 4, 1},   {BCM_INPUT_KIND_HDMI, 5, 1440, 480, 1, 9, 1},
        {BCM_INPUT_KIND_HDMI, 5, 1024, 768, 2, 9, 1},  {BCM_INPUT_KIND_HDMI, 3, 1920, 540, 1, 9, 0},
        {BCM_INPUT_KIND_HDMI, 3, 720, 240, 1, 2, 0},   {BCM_INPUT_KIND_HDMI, 3, 640, 480, 2, 9, 1},
        {BCM_INPUT_KIND_VGA, 5, 1280, 720, 2, 9, 1},   {BCM_INPUT_KIND_COMPONENT, 5, 1024, 768, 1, 9, 0},
        {BCM_INPUT_KIND_TUNER, 5, 1024, 768, 1, 9, 0},
    };
    // clang-format on
    for (const Case& c : cases) {
      VideoSignalInfo& s = ctx(kAnalog).VideoSignalInfo;
      ctx(kAnalog).InputConfig.InputKind = c.kind;
      s.FrameType = c.frame_type;
      // The rectangle takes height before width, the reverse of the order in the table.
      s.VideoWindow = HWL_RECT{0, 0, c.height, c.width};
      s.ColorSpaceFormat = c.colour;
      s.FrameRateCode = c.rate;
      uint32_t present = 9;
      EXPECT_EQ(AVSM_IsVideoPresent(kAnalogHandle, &present, 12345), 0);
      EXPECT_EQ(present, c.present) << c.kind << ": " << c.width << "x" << c.height << " type " << c.frame_type
                                    << " colour " << c.colour << " rate " << c.rate;
    }
    EXPECT_EQ(AVSM_IsVideoPresent(kAnalogHandle, nullptr, 0), 14);
    // Both arguments are bad here, and the answer 4 instead of 14 shows that the handle is checked
    // before the pointer.
    EXPECT_EQ(AVSM_IsVideoPresent(0x507, nullptr, 0), 4);
  });
}

TEST_F(AvsmControl, TheQueriesAnswerTheModulesOwnRecords) {
  in_child([] {
    avsmtest::initialise(kDigital);
    avsmtest::initialise(kAnalog);
    ctx(kDigital).SourcePath = 1;
    // The start counter belongs to the path, so the query has to go through SourcePath to find the
    // 42.
    gpAVSM->pathState[1].startCounter = 42;
    uint32_t state = 0;
    EXPECT_EQ(AVSM_GetPictureState(kDigitalHandle, &state), 0);
    EXPECT_EQ(state, 42u);
    ctx(kDigital).videoProperties.width = 720;
    ctx(kDigital).videoProperties.aspect_code = 4;
    AvsmVideoProperties properties{};
    EXPECT_EQ(AVSM_GetVideoProperties(kDigitalHandle, &properties), 0);
    EXPECT_EQ(properties.width, 720u);
    EXPECT_EQ(properties.aspect_code, 4u);
    HWL_HANDLE container = nullptr;
    EXPECT_EQ(AVSM_GetAudioContainer(&container), 0);
    // Checked separately because two null pointers would also satisfy the comparison that follows.
    EXPECT_NE(container, nullptr);
    EXPECT_EQ(container, gpAVSM->audioContainer[AVSM_AUDIO_DECODE_1]);
    // The control word reaches the demultiplexer for a digital instance only.
    const DmxKeyRecord key{1, 2, nullptr};
    {
      avsmtest::Watch watch;
      // The analogue call answers 0 like the digital one, so only the single recorded call shows
      // that it went no further.
      EXPECT_EQ(AVSM_SetControlWord(kAnalogHandle, 1, &key), 0);
      EXPECT_EQ(AVSM_SetControlWord(kDigitalHandle, 1, &key), 0);
    }
    // The key is expected at the caller's own address, which means the pointer is passed on and
    // the record is not copied first.
    expect_in_order(calls({"DMX_SetControlWord"}), {{"DMX_SetControlWord", {gpAVSM->dmxHandle, 1, word(&key)}}});
    EXPECT_EQ(count("DMX_SetControlWord"), 1u);
  });
}

}  // namespace
