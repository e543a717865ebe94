// Windows, crop, blanking and the VCR encoder's protection on the real
// overlay, display and image correction of a host machine: the overlay's
// destination, options and crop read back from it (its kernel engine keeps
// what the overlay programs), the crop in sixteenths of a 1440 x 900
// source, the crop bit, the aspect-keeping fit, the order of the blanking
// steps per graph and window with VBI pass-through on the VCR display, the
// blanking across a format change, the protection blocks; and the faults
// mended: stale VGA lines beyond the picture, a window without a source.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tvapp/BCM/settings/bcm_props.h"
#include "tvapp/BCM/base/bcm_records.h"
#include "tvapp/TMW/AVSM/AVSM.h"
#include "tvapp/TMW/AVSM/avsm_context.h"
#include "tvapp/TMW/AVSM/avsm_ops.h"
#include "tvapp/TMW/AVSM/avsm_testing.h"
#include "tvapp/chiplib/capture/hwl_vc.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/display/hwl_disp_control.h"
#include "tvapp/chiplib/display/periphery/disp_vbi.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/chiplib/overlay/hwl_ovl.h"
#include "tvapp/chiplib/overlay/ovl_api.h"
#include "tvapp/chiplib/overlay/ovl_gr.h"

namespace {

using avsmtest::Call;
using avsmtest::calls;
using avsmtest::count;
using avsmtest::expect_in_order;
using avsmtest::kAny;
using avsmtest::word;

// The AvsmWindow tests run their scenarios through in_child on the state behind gpAVSM: they
// initialise one or two instances, show an instance in windows or take an output's graph directly,
// fill in the signal and window settings, and call the operation under test. A Watch scope around
// that call records the driver calls it makes, and the checks compare those calls, with their
// order and argument words, with what is read back from the overlay, the display or the window's
// config. Answers from board control are programmed beforehand, and rounds that call
// steps::clear() program them again afterwards.
constexpr uint32_t kAnalog = 1;

TEST(AvsmRects, ARectangleLiesWithinAnotherByItsTopLeftWidthAndHeight) {
  // Rectangles are written top, left, height, width. The corner is compared with the corner and
  // the size with the size, so 9 fails against top 10 and width 101 against 100, while a 1 x 1
  // rectangle at 500, 500 passes although the outer one ends at row 110 and column 220.
  const HWL_RECT outer{10, 20, 100, 200};
  struct Case {
    HWL_RECT inner;
    bool within;
  };
  // clang-format off
  const Case cases[] = {{{10, 20, 100, 200}, true}, {{50, 60, 10, 10}, true},   {{9, 20, 100, 200}, false},
                        {{10, 19, 100, 200}, false}, {{10, 20, 101, 200}, false}, {{10, 20, 100, 201}, false},
                        {{500, 500, 1, 1}, true}};
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_EQ(avsm_rect_within(&outer, &c.inner), c.within)
        << c.inner.top << " " << c.inner.left << " " << c.inner.height << " " << c.inner.width;
  }
}

class AvsmWindow : public avsmtest::Board {};

// The PIP output's overlay wired to its display through its image
// correction, as a video sink leaves it, and its windows kept by the engine.
HWL_HANDLE wire_second_overlay() {
  // The VCR output's graph carries the same overlay handle, which the crop bit test asserts, so
  // the returned handle also serves to read back what a VCR window was given.
  AVSM_VIDEO_OUTPUT_GRAPH* pip = &gpAVSM->videoOutput[AVSM_VIDEOOUTPUT_PIP].graph;
  avsm_connect_video_display(pip);
  avsmtest::keep_overlay_windows(pip->hVideooverlay);
  return pip->hVideooverlay;
}

// Board control places the source and the destination as a test says.
void board_places(const HWL_RECT& visible, const HWL_RECT& destination) {
  // The numbers 2 and 4 are argument positions counted from zero: the third argument receives the
  // visible part of the source and the fifth the destination on the screen. A later call replaces
  // both rectangles, which the loops over cases rely on.
  avsmtest::stand_in("BCM_CalculateVideoRectangle");
  steps::output("BCM_CalculateVideoRectangle", 2, &visible, sizeof visible);
  steps::output("BCM_CalculateVideoRectangle", 4, &destination, sizeof destination);
}

// Callers pass the width first, but the rectangle is filled height first. Passing 0 for both gives
// the signal without a size that makes avsm_apply_video_window skip its geometry.
VideoSignalInfo signal_of(uint16_t width, uint16_t height, uint32_t frame_type) {
  VideoSignalInfo s{};
  s.FrameType = frame_type;
  s.VideoWindow = HWL_RECT{0, 0, height, width};
  s.VideoAspectRatio = 3;
  s.ColorSpaceFormat = 1;
  s.PixelFormat = 2;
  return s;
}

// The check is an EXPECT because an ASSERT cannot be used in a function that returns a value. If
// the read fails, the test goes on with the zeroed rectangle and the caller's comparison shows it.
HWL_RECT crop_of(HWL_HANDLE overlay, uint32_t kind) {
  HWL_RECT r{};
  EXPECT_EQ(HwlOvl_GetCropWindow(overlay, kind, &r), 0);
  return r;
}

uint32_t options_of(HWL_HANDLE overlay) {
  uint32_t o = 0;
  EXPECT_EQ(HwlOvl_GetUserOptions(overlay, &o), 0);
  return o;
}

// A vector can be compared and printed by the test macros as a whole, so a mismatch shows all four
// numbers in the order top, left, height, width.
std::vector<uint32_t> words_of(const HWL_RECT& r) { return {r.top, r.left, r.height, r.width}; }

// The kind and rectangle words of the last crop the module set.
std::vector<uint32_t> last_crop_words() {
  // Word 0 is the overlay handle and is dropped. Word 2 packs left above top and word 3 width
  // above height, 16 bits each, so 5 << 16 | 43 means left 5, top 43. Without a recorded crop the
  // result is empty, and the comparison fails instead of reading past the end.
  const std::vector<Call> all = calls({"HwlOvl_SetCropWindow"});
  if (all.empty() || all.back().words.size() < 4) return {};
  return {all.back().words[1], all.back().words[2], all.back().words[3]};
}

TEST_F(AvsmWindow, A1440x900VgaSourceIsCroppedInSixteenthsHalfAPixelLessHigh) {
  in_child([] {
    avsmtest::initialise(0);
    avsmtest::initialise(1);
    const HWL_HANDLE overlay = wire_second_overlay();
    avsmtest::show_in_window(kAnalog, AVSM_VIDEOOUTPUT_PIP);
    AVSM_INSTANCE_CONTEXT& ctx = gpAVSM->instanceContext[kAnalog];
    // The sixteenths are expected for this input kind together with the 1440 x 900 signal set
    // next; the second half of the test keeps VGA and changes just the size, and whole pixels come
    // back.
    ctx.InputConfig.InputKind = BCM_INPUT_KIND_VGA;
    ctx.VideoSignalInfo = signal_of(1440, 900, 5);
    AVSM_VIDEO_OUTPUT_GRAPH* window = avsmtest::window_copy(kAnalog, AVSM_VIDEOOUTPUT_PIP);
    window->config.scalingMode = 1;
    window->config.videoSizePosition = HWL_RECT{10, 20, 450, 720};
    // The whole source is visible and goes into a window of half its size at top 10, left 20. The
    // crop is in screen coordinates, so it is expected at the same corner rather than at 0, 0.
    board_places(HWL_RECT{0, 0, 900, 1440}, HWL_RECT{10, 20, 450, 720});
    {
      avsmtest::Watch watch;
      EXPECT_EQ(avsm_apply_video_window(kAnalog, window), 0);
    }
    // Half the size in each direction: the crop in sixteenths, 8 sixteenths less high.
    expect_in_order(calls(), {{"BCM_CalculateVideoRectangle", {0, 1, kAny, 3, kAny, kAny, 1}},
                              {"HwlOvl_SetDstWindow", {word(overlay), kAny, 0}},
                              {"HwlOvl_SetCropWindow",
                               {word(overlay), HWL_OVL_CROP_SRC_FIXED_PT, 320 << 16 | 160, 11520 << 16 | 7192}},
                              {"HwlOvl_GetCropWindow", {word(overlay), HWL_OVL_CROP_SRC}}});
    // Sixteen steps to the pixel: top 10 gives 160, left 20 gives 320, width 720 gives 11520, and
    // height 450 gives 7200, less 8 for the half pixel, so 7192.
    EXPECT_EQ(words_of(crop_of(overlay, HWL_OVL_CROP_SRC_FIXED_PT)),
              (std::vector<uint32_t>{160, 320, 450 * 16 - 8, 720 * 16}))
        << "as the overlay holds it";
    // The config keeps the crop in whole pixels as read back from the overlay: 7192 / 16 is 449.5,
    // and the fraction is dropped to give 449.
    EXPECT_EQ(words_of(window->config.cropRect), (std::vector<uint32_t>{10, 20, 449, 720}));
    EXPECT_EQ(words_of(window->config.destinationRect), (std::vector<uint32_t>{10, 20, 450, 720}));
    HWL_RECT dst{};
    ASSERT_EQ(HwlOvl_GetDstWindow(overlay, &dst), 0);
    EXPECT_EQ(words_of(dst), (std::vector<uint32_t>{10, 20, 450, 720}));
    // The crop differs from the destination, but the PIP window never takes the crop bit.
    EXPECT_EQ(options_of(overlay) & AVSM_OVL_OPTION_CROP, 0u);
    // The config's copy of the options has to match the overlay after the call, since a maintainer
    // reading the window's state relies on the two being the same.
    EXPECT_EQ(options_of(overlay), window->config.userOptions);

    // Any other source is cropped in whole pixels, its sizes rounded.
    ctx.VideoSignalInfo = signal_of(1280, 1024, 5);
    // Clearing drops the calls of the first round, so last_crop_words() can find just the new
    // crop. The board's rectangles are programmed again right after it.
    steps::clear();
    board_places(HWL_RECT{100, 10, 625, 1000}, HWL_RECT{0, 0, 450, 720});
    {
      avsmtest::Watch watch;
      EXPECT_EQ(avsm_apply_video_window(kAnalog, window), 0);
    }
    // ys = 450 / 1024, xs = 720 / 1280: top 43.9 -> 43, left 5.6 -> 5, height 274.66 -> 275, width 562.5 -> 563.
    EXPECT_EQ(last_crop_words(), (std::vector<uint32_t>{HWL_OVL_CROP_SRC, 5u << 16 | 43u, 563u << 16 | 275u}));
    // The visible part's corner is scaled and added to the destination's corner, which board
    // control puts at 0, 0. The 10, 20 still held in videoSizePosition does not enter: with it the
    // top would be 53, not 43.
    EXPECT_EQ(words_of(crop_of(overlay, HWL_OVL_CROP_SRC)), (std::vector<uint32_t>{43, 5, 275, 563}));
  });
}

TEST_F(AvsmWindow, TheScalingModeSetsTheOverlaysOptionsAndTheAnamorphicRules) {
  in_child([] {
    avsmtest::initialise(0);
    avsmtest::initialise(1);
    const HWL_HANDLE overlay = wire_second_overlay();
    avsmtest::show_in_window(kAnalog, AVSM_VIDEOOUTPUT_PIP);
    AVSM_INSTANCE_CONTEXT& ctx = gpAVSM->instanceContext[kAnalog];
    ctx.InputConfig.InputKind = BCM_INPUT_KIND_HDMI;
    ctx.VideoSignalInfo = signal_of(1280, 720, 5);
    AVSM_VIDEO_OUTPUT_GRAPH* window = avsmtest::window_copy(kAnalog, AVSM_VIDEOOUTPUT_PIP);
    window->config.videoSizePosition = HWL_RECT{0, 0, 360, 640};
    avsmtest::stand_in("BCM_ApplyAnamorphicScalingRules");
    struct Case {
      uint32_t mode, options, preserve;
      size_t rules;
    };
    // From 0x21820000: 0x01000000, 0x00800000 and 0x00020000 go, 0x00100000 comes.
    const Case cases[] = {{1, 0x00100000, 0, 0}, {3, 0x00100000, 0, 0}, {4, 0x00100000, 0, 0},
                          {2, 0x00120000, 1, 1}, {5, 0x20100000, 0, 0}, {0, 0x00100000, 0, 0}};
    // Taking the three bits from 0x21820000 leaves 0x20000000, and adding 0x00100000 gives
    // 0x20100000, which mode 5 keeps. The other modes also lose 0x20000000 in the PIP window,
    // leaving 0x00100000, and mode 2 has 0x00020000 on top of that, giving 0x00120000.
    for (const Case& c : cases) {
      // Each mode starts from the same options. Otherwise a bit cleared by one mode would already
      // be gone for the next, and the check could not tell which mode removed it.
      ASSERT_EQ(HwlOvl_SetUserOptions(overlay, 0x21820000), 0);
      window->config.scalingMode = c.mode;
      steps::clear();
      board_places(HWL_RECT{0, 0, 720, 1280}, HWL_RECT{0, 0, 360, 640});
      {
        avsmtest::Watch watch;
        EXPECT_EQ(avsm_apply_video_window(kAnalog, window), 0);
      }
      EXPECT_EQ(options_of(overlay), c.options) << "mode " << c.mode;
      EXPECT_EQ(window->config.userOptions, c.options) << "mode " << c.mode;
      // Mode 2 is the one case that preserves the aspect. The same value must reach the overlay as
      // the last argument of HwlOvl_SetDstWindow, and the anamorphic rules are applied once for
      // that mode and not for the others.
      EXPECT_EQ(window->config.preserveAspectRatio, c.preserve) << "mode " << c.mode;
      expect_in_order(calls(), {{"HwlOvl_SetDstWindow", {word(overlay), kAny, c.preserve}}});
      EXPECT_EQ(count("BCM_ApplyAnamorphicScalingRules"), c.rules) << "mode " << c.mode;
      if (c.rules) expect_in_order(calls(), {{"BCM_ApplyAnamorphicScalingRules", {0, 3}}});
    }
  });
}

TEST_F(AvsmWindow, TheCropBitIsClearWhenCropAndWindowAgreeAndAlwaysInThePipWindow) {
  in_child([] {
    avsmtest::initialise(0);
    avsmtest::initialise(1);
    const HWL_HANDLE overlay = wire_second_overlay();
    // The instance is shown on the VCR output, whose overlay is the second one.
    avsmtest::show_in_window(kAnalog, AVSM_VIDEOOUTPUT_VCR);
    AVSM_INSTANCE_CONTEXT& ctx = gpAVSM->instanceContext[kAnalog];
    ctx.InputConfig.InputKind = BCM_INPUT_KIND_COMPOSITE;
    ctx.VideoSignalInfo = signal_of(720, 480, 5);
    AVSM_VIDEO_OUTPUT_GRAPH* window = avsmtest::window_copy(kAnalog, AVSM_VIDEOOUTPUT_VCR);
    // The checks read the overlay wired above, so they mean something just as long as the window
    // being applied drives that same overlay.
    ASSERT_EQ(window->hVideooverlay, overlay);
    window->config.scalingMode = 1;
    window->config.videoSizePosition = HWL_RECT{0, 0, 480, 720};
    struct Case {
      HWL_RECT visible;
      uint32_t crop_bit;
    };
    // Source and window are both 720 x 480, so the scale is 1 and the visible part becomes the
    // crop unchanged. The first size is repeated at the end to show that the bit set by the 460 x
    // 680 crop is cleared again when crop and window agree.
    for (const Case& c :
         {Case{{0, 0, 480, 720}, 0}, Case{{10, 20, 460, 680}, AVSM_OVL_OPTION_CROP}, Case{{0, 0, 480, 720}, 0}}) {
      board_places(c.visible, HWL_RECT{0, 0, 480, 720});
      {
        avsmtest::Watch watch;
        EXPECT_EQ(avsm_apply_video_window(kAnalog, window), 0);
      }
      EXPECT_EQ(words_of(crop_of(overlay, HWL_OVL_CROP_SRC)), words_of(c.visible));
      EXPECT_EQ(options_of(overlay) & AVSM_OVL_OPTION_CROP, c.crop_bit);
    }
    // A visible part outside the source leaves the crop as it was.
    steps::clear();
    // A height of 481 does not fit within the 480 lines of the source, so no crop is set and the
    // config keeps the rectangle of the last round.
    board_places(HWL_RECT{0, 0, 481, 720}, HWL_RECT{0, 0, 480, 720});
    {
      avsmtest::Watch watch;
      EXPECT_EQ(avsm_apply_video_window(kAnalog, window), 0);
    }
    EXPECT_EQ(count("HwlOvl_SetCropWindow"), 0u);
    EXPECT_EQ(words_of(window->config.cropRect), (std::vector<uint32_t>{0, 0, 480, 720}));

    // Shown in the PIP window as well: never the crop bit.
    avsmtest::show_in_window(kAnalog, AVSM_VIDEOOUTPUT_PIP);
    board_places(HWL_RECT{10, 20, 460, 680}, HWL_RECT{0, 0, 480, 720});
    {
      avsmtest::Watch watch;
      EXPECT_EQ(avsm_apply_video_window(kAnalog, window), 0);
    }
    EXPECT_EQ(words_of(crop_of(overlay, HWL_OVL_CROP_SRC)), (std::vector<uint32_t>{10, 20, 460, 680}));
    EXPECT_EQ(options_of(overlay) & AVSM_OVL_OPTION_CROP, 0u);
  });
}

TEST_F(AvsmWindow, ASignalWithoutASizeStillSetsTheCropBitAndThePipOptionFromTheStoredWindows) {
  in_child([] {
    avsmtest::initialise(0);
    avsmtest::initialise(1);
    const HWL_HANDLE overlay = wire_second_overlay();
    avsmtest::show_in_window(kAnalog, AVSM_VIDEOOUTPUT_VCR);
    AVSM_INSTANCE_CONTEXT& ctx = gpAVSM->instanceContext[kAnalog];
    // With a size of 0 x 0 there is nothing to scale, so the call works from the rectangles
    // already stored in the window: a crop 470 high against a destination 480 high, which differ
    // and therefore ask for the crop bit.
    ctx.VideoSignalInfo = signal_of(0, 0, 5);
    AVSM_VIDEO_OUTPUT_GRAPH* window = avsmtest::window_copy(kAnalog, AVSM_VIDEOOUTPUT_VCR);
    window->config.destinationRect = HWL_RECT{0, 0, 480, 720};
    window->config.cropRect = HWL_RECT{0, 0, 470, 720};
    window->config.scalingMode = 0;
    ASSERT_EQ(HwlOvl_SetUserOptions(overlay, 0x20000000), 0);
    {
      avsmtest::Watch watch;
      EXPECT_EQ(avsm_apply_video_window(kAnalog, window), 0);
    }
    // The filter also names the geometry calls, so the two-element result proves that neither a
    // destination nor a crop was programmed and that board control was not asked.
    EXPECT_EQ(avsmtest::names({"HwlOvl_GetUserOptions", "HwlOvl_SetUserOptions", "HwlOvl_SetDstWindow",
                               "HwlOvl_SetCropWindow", "HwlOvl_GetCropWindow", "BCM_CalculateVideoRectangle",
                               "HwlDisp_GetAspectRatio", "HwlVc_GetVideoBuffers"}),
              (std::vector<std::string>{"HwlOvl_GetUserOptions", "HwlOvl_SetUserOptions"}));
    EXPECT_EQ(options_of(overlay), 0x20000200u) << "the crop bit; not in the PIP window, the mode bit stays";
    // Equal rectangles take the 0x200 away again, leaving the 0x20000000 the options began with.
    window->config.cropRect = window->config.destinationRect;
    EXPECT_EQ(avsm_apply_video_window(kAnalog, window), 0);
    EXPECT_EQ(options_of(overlay), 0x20000000u);
    avsmtest::show_in_window(kAnalog, AVSM_VIDEOOUTPUT_PIP);
    // Crop and destination differ again, so outside the PIP window this would give 0x20000200.
    // Shown there, the instance loses the crop bit, and mode 0 loses 0x20000000 as well, which
    // leaves 0.
    window->config.cropRect = HWL_RECT{0, 0, 470, 720};
    EXPECT_EQ(avsm_apply_video_window(kAnalog, window), 0);
    EXPECT_EQ(options_of(overlay), 0u) << "in the PIP window with mode 0: neither bit";
    EXPECT_EQ(window->config.userOptions, 0u);
  });
}

TEST_F(AvsmWindow, AWindowIsFittedToItsSourcesAspectFromItsSourceWindowAlone) {
  in_child([] {
    avsmtest::initialise(0);
    const HWL_HANDLE overlay = wire_second_overlay();
    AVSM_VIDEO_OUTPUT_GRAPH* pip = &gpAVSM->videoOutput[AVSM_VIDEOOUTPUT_PIP].graph;
    // By the results below, 3 selects a 16:9 display and 2 a 4:3 one. The fit depends on this
    // setting, so it is made before each fit.
    ASSERT_EQ(HwlDisp_SetAspectRatio(pip->hVideodisplay, 3), 0);
    pip->config.sourceRect = HWL_RECT{0, 0, 480, 720};
    pip->config.videoSizePosition = HWL_RECT{0, 0, 540, 960};
    ASSERT_EQ(HwlOvl_SetUserOptions(overlay, 0x21820001), 0);
    EXPECT_EQ(avsm_fit_window_to_aspect(pip), 0);
    // 3:2 on a 16:9 display: 75 pixels off each side.
    HWL_RECT dst{};
    ASSERT_EQ(HwlOvl_GetDstWindow(overlay, &dst), 0);
    // The source is 720 x 480, or 3:2, and the window fills a 16:9 display in height: 540 * 3 / 2
    // is 810 wide, which leaves 150 of the 960 pixels, 75 on each side. The crop gets the same
    // rectangle as the destination.
    EXPECT_EQ(words_of(dst), (std::vector<uint32_t>{0, 75, 540, 810}));
    EXPECT_EQ(words_of(pip->config.destinationRect), (std::vector<uint32_t>{0, 75, 540, 810}));
    EXPECT_EQ(words_of(crop_of(overlay, HWL_OVL_CROP_SRC)), (std::vector<uint32_t>{0, 75, 540, 810}));
    EXPECT_EQ(words_of(pip->config.cropRect), (std::vector<uint32_t>{0, 75, 540, 810}));
    // The bits 0x21820000 are cleared and 0x00100000 is set, while the lowest bit, which has no
    // part in scaling, comes through untouched.
    EXPECT_EQ(options_of(overlay), 0x00100001u);
    EXPECT_EQ(pip->config.preserveAspectRatio, 0u);
    // A 16:9 source on a 4:3 display loses lines at the top and bottom.
    ASSERT_EQ(HwlDisp_SetAspectRatio(pip->hVideodisplay, 2), 0);
    pip->config.sourceRect = HWL_RECT{0, 0, 720, 1280};
    pip->config.videoSizePosition = HWL_RECT{0, 0, 480, 640};
    EXPECT_EQ(avsm_fit_window_to_aspect(pip), 0);
    // The full width of 640 is kept and the height becomes 640 * 9 / 16, or 360. The 120 lines
    // left over are split into 60 above and 60 below.
    EXPECT_EQ(words_of(pip->config.destinationRect), (std::vector<uint32_t>{60, 0, 360, 640}));
    EXPECT_EQ(words_of(crop_of(overlay, HWL_OVL_CROP_SRC)), (std::vector<uint32_t>{60, 0, 360, 640}));

    // A window that never had a source keeps its destination and crop.
    pip->config.sourceRect = HWL_RECT{0, 0, 0, 720};
    const AVSM_VIDEO_CONFIG before = pip->config;
    {
      avsmtest::Watch watch;
      steps::clear();
      EXPECT_EQ(avsm_fit_window_to_aspect(pip), 0);
    }
    EXPECT_TRUE(avsmtest::calls().empty());
    EXPECT_EQ(std::memcmp(&before, &pip->config, sizeof before), 0);
  });
}

TEST_F(AvsmWindow, StaleVgaLinesAreClearedAtTheEndOfEveryBufferAndNeverBeforeIt) {
  in_child([] {
    avsmtest::initialise(0);
    const uint32_t h = avsmtest::initialise(1);
    avsmtest::show_in_window(kAnalog, AVSM_VIDEOOUTPUT_PRIMARY);
    gpAVSM->videoOutput[AVSM_VIDEOOUTPUT_PIP].connected = 0;
    AVSM_INSTANCE_CONTEXT& ctx = gpAVSM->instanceContext[kAnalog];
    ctx.InputConfig.InputKind = BCM_INPUT_KIND_VGA;
    ctx.InputConfig.UdvPortConfig = BcmUdvPortConfig{0, 1, 0, 0, 0, 1, 11, 20};
    const VideoSignalInfo s = signal_of(640, 480, 5);
    // The capture has to be configured for 640 x 480 first: the three buffers and the pitch that
    // the rest of the test works with are asked for after it.
    ASSERT_EQ(ConfigVideoCaptureProperties(h, &s), 0);
    const HWL_HANDLE vc = ctx.graph.analog.videoDecode->hVcConnected;
    uint32_t buffers[8] = {}, n = 0, pitch = 0;
    ASSERT_EQ(HwlVc_GetVideoBuffers(vc, buffers, &n, &pitch), 0);
    ASSERT_EQ(n, 3u);
    // The buffers are reported as offsets, which are added to this mapped base address to reach
    // their bytes.
    auto* memory = static_cast<uint8_t*>(VyrCore_GetAperVirtBaseAddr(0, 1));
    ASSERT_NE(memory, nullptr);
    AVSM_VIDEO_OUTPUT_GRAPH* window = avsmtest::window_copy(kAnalog, AVSM_VIDEOOUTPUT_PRIMARY);
    avsmtest::stand_in("BCM_GetPathProperty");
    struct Case {
      int32_t lines;
      uint32_t cleared;  // lines cleared at the end of each buffer
    };
    // The line count comes from board control: 10 clears the last 10 lines, 0 and -3 clear
    // nothing, and 2000 is limited to the 480 lines the buffer has.
    for (const Case c : {Case{10, 10}, Case{0, 0}, Case{-3, 0}, Case{2000, 480}}) {
      // Each case starts from buffers full of 0x5A, since the one before may have zeroed lines.
      // The 16 bytes ahead of a buffer are filled too, so that a clear starting too early shows
      // up.
      for (uint32_t b = 0; b < n; ++b) std::memset(memory + buffers[b] - 16, 0x5A, pitch * 480 + 16);
      steps::output("BCM_GetPathProperty", 2, &c.lines, sizeof c.lines);
      {
        avsmtest::Watch watch;
        EXPECT_EQ(avsm_apply_video_window(kAnalog, window), 0);
      }
      EXPECT_EQ(memory[buffers[0] - 1], 0x5A) << "nothing before the first buffer with " << c.lines << " lines";
      for (uint32_t b = 0; b < n; ++b) {
        const uint8_t* buffer = memory + buffers[b];
        const uint32_t first = 480 - c.cleared;
        if (first > 0) {
          EXPECT_EQ(buffer[0], 0x5A) << "buffer " << b << ", " << c.lines << " lines";
          EXPECT_EQ(buffer[first * pitch - 1], 0x5A) << "buffer " << b << ", " << c.lines << " lines";
        }
        if (c.cleared) {
          // The first and the last byte of the cleared range are checked, so a range that starts
          // late or stops short is noticed without scanning every byte.
          EXPECT_EQ(buffer[first * pitch], 0) << "buffer " << b << ", " << c.lines << " lines";
          EXPECT_EQ(buffer[480 * pitch - 1], 0) << "buffer " << b << ", " << c.lines << " lines";
        }
      }
    }
    expect_in_order(calls(), {{"BCM_GetPathProperty", {0, KOVA_PROP_VIDEO_VERTICAL_POSITION}}});
  });
}

// ---- Blanking ----------------------------------------------------------------------------------------------

TEST_F(AvsmWindow, BlankingAnAnalogueSourceMutesAndBlacksEachWindowAndStopsVbiPassThroughOnTheVcr) {
  in_child([] {
    avsmtest::initialise(0);
    avsmtest::initialise(1);
    for (const uint32_t w : {AVSM_VIDEOOUTPUT_PRIMARY, AVSM_VIDEOOUTPUT_PIP, AVSM_VIDEOOUTPUT_VCR}) {
      avsmtest::show_in_window(kAnalog, w);
    }
    AVSM_INSTANCE_CONTEXT& ctx = gpAVSM->instanceContext[kAnalog];
    ctx.InputConfig.UdvPortConfig.VBIFormat = 21;
    const AVSM_VIDEO_OUTPUT_GRAPH& primary = *avsmtest::window_copy(kAnalog, AVSM_VIDEOOUTPUT_PRIMARY);
    const AVSM_VIDEO_OUTPUT_GRAPH& pip = *avsmtest::window_copy(kAnalog, AVSM_VIDEOOUTPUT_PIP);
    const AVSM_VIDEO_OUTPUT_GRAPH& vcr = *avsmtest::window_copy(kAnalog, AVSM_VIDEOOUTPUT_VCR);
    // The capture's VBI lines go to the VCR display, which passes them through.
    ASSERT_EQ(HwlVc_Connect(ctx.graph.analog.videoDecode->hVcConnected, HWL_DISP, vcr.hVideodisplay), 0);
    // Pass-through is switched on beforehand so that reading 0 after the blanking shows a change
    // and not the state the display started in.
    ASSERT_EQ(HwlDisp_SetVbiPassthru(vcr.hVideodisplay, 1, 21), 0);
    {
      avsmtest::Watch watch;
      // The mask has one bit per window: 1 for the primary, 2 for the PIP and 4 for the VCR, so 7
      // blanks all three.
      EXPECT_EQ(avsm_blank_windows(kAnalog, 7, 1), 0);
    }
    const int64_t d0 = word(primary.hVideodisplay), d1 = word(vcr.hVideodisplay);
    // The order differs by window: the primary is muted before its background is set, the PIP gets
    // its background first, and the VCR stops VBI pass-through before its picture is muted.
    expect_in_order(calls(), {{"HwlIc_PcMutePicture", {word(primary.hIC), 1}},
                              {"HwlDisp_SetBackgroundColour", {d0}},
                              {"HwlDisp_SetBackgroundColour", {word(pip.hVideodisplay)}},
                              {"HwlIc_PcMutePicture", {word(pip.hIC), 1}},
                              {"HwlDisp_SetVbiPassthru", {d1, 0, 21}},
                              {"HwlIc_PcMutePicture", {word(vcr.hIC), 1}},
                              {"HwlDisp_SetBackgroundColour", {d1}}});
    // The start value 9 is neither on nor off, so a read that leaves the variable alone cannot
    // pass for a cleared flag.
    uint32_t passing = 9;
    ASSERT_EQ(HwlDisp_GetVbiPassthru(vcr.hVideodisplay, &passing), 0);
    EXPECT_EQ(passing, 0u) << "no VBI data on the blanked VCR output";
    EXPECT_EQ(avsmtest::calls().back().name, "VyrCore_Sleep") << "the last step: a 10 ms pause";
    EXPECT_EQ(avsmtest::calls().back().words, (std::vector<uint32_t>{10}));

    steps::clear();
    {
      avsmtest::Watch watch;
      EXPECT_EQ(avsm_blank_windows(kAnalog, 7, 0), 0);
    }
    // Unblanking sets the primary's background before its mute ends. On the VCR display the VBI
    // queue is flushed before pass-through starts again, so data queued earlier is dropped first,
    // and the picture is unmuted last.
    expect_in_order(calls(), {{"HwlDisp_SetBackgroundColourEx", {d0, kAny, 0, 0}},
                              {"HwlIc_PcMutePicture", {word(primary.hIC), 0}},
                              {"HwlIc_PcMutePicture", {word(pip.hIC), 0}},
                              {"HwlDisp_FlushVbiQueue", {d1, HWL_DISP_VBI_ALL}},
                              {"HwlDisp_SetVbiPassthru", {d1, 1, 21}},
                              {"HwlDisp_SetBackgroundColourEx", {d1, kAny, 0, 0}},
                              {"HwlIc_PcMutePicture", {word(vcr.hIC), 0}}});
    ASSERT_EQ(HwlDisp_GetVbiPassthru(vcr.hVideodisplay, &passing), 0);
    EXPECT_EQ(passing, 1u);
    EXPECT_EQ(count("HwlDisp_SetBackgroundColour"), 0u);

    // With a side-by-side option the VCR window blanks its background first.
    gpAVSM->dualWindowMode = 2;
    steps::clear();
    {
      avsmtest::Watch watch;
      EXPECT_EQ(avsm_blank_windows(kAnalog, 4, 1), 0);
    }
    EXPECT_EQ(
        avsmtest::names({"HwlDisp_SetVbiPassthru", "HwlDisp_SetBackgroundColourEx", "HwlIc_PcMutePicture"}),
        (std::vector<std::string>{"HwlDisp_SetVbiPassthru", "HwlDisp_SetBackgroundColourEx", "HwlIc_PcMutePicture"}));
  });
}

TEST_F(AvsmWindow, BlankingADigitalSourceFollowsTheOutputOption) {
  in_child([] {
    avsmtest::initialise(0);
    for (const uint32_t w : {AVSM_VIDEOOUTPUT_PRIMARY, AVSM_VIDEOOUTPUT_PIP, AVSM_VIDEOOUTPUT_VCR}) {
      avsmtest::show_in_window(0, w);
    }
    const AVSM_VIDEO_OUTPUT_GRAPH& primary = *avsmtest::window_copy(0, AVSM_VIDEOOUTPUT_PRIMARY);
    const AVSM_VIDEO_OUTPUT_GRAPH& pip = *avsmtest::window_copy(0, AVSM_VIDEOOUTPUT_PIP);
    const AVSM_VIDEO_OUTPUT_GRAPH& vcr = *avsmtest::window_copy(0, AVSM_VIDEOOUTPUT_VCR);
    const std::vector<std::string> order = {"HwlDisp_SetBackgroundColour", "HwlDisp_SetBackgroundColourEx",
                                            "HwlIc_PcMutePicture"};
    struct Case {
      uint32_t option, mask;
      std::vector<std::string> blank;
    };
    // Option 0 mutes the primary before setting its background, and option 1 turns that round and
    // uses the Ex call. The PIP and VCR windows set the background first even with option 0.
    const Case cases[] = {
        {0, 1, {"HwlIc_PcMutePicture", "HwlDisp_SetBackgroundColour"}},
        {1, 1, {"HwlDisp_SetBackgroundColourEx", "HwlIc_PcMutePicture"}},
        {0, 2, {"HwlDisp_SetBackgroundColourEx", "HwlIc_PcMutePicture"}},
        {0, 4, {"HwlDisp_SetBackgroundColourEx", "HwlIc_PcMutePicture"}},
    };
    for (const Case& c : cases) {
      gpAVSM->dualWindowMode = c.option;
      steps::clear();
      {
        avsmtest::Watch watch;
        EXPECT_EQ(avsm_blank_windows(0, c.mask, 1), 0);
      }
      EXPECT_EQ(avsmtest::names(order), c.blank) << "mask " << c.mask << " option " << c.option;
    }
    steps::clear();
    {
      avsmtest::Watch watch;
      EXPECT_EQ(avsm_blank_windows(0, 7, 0), 0);
    }
    // Unblanking restores a background on the primary alone, with the option left at 0 by the last
    // case, while all three pictures are unmuted. The count of 1 after it pins that down.
    expect_in_order(calls(), {{"HwlDisp_SetBackgroundColourEx", {word(primary.hVideodisplay), kAny, 0, 0}},
                              {"HwlIc_PcMutePicture", {word(primary.hIC), 0}},
                              {"HwlIc_PcMutePicture", {word(pip.hIC), 0}},
                              {"HwlIc_PcMutePicture", {word(vcr.hIC), 0}}});
    EXPECT_EQ(count("HwlDisp_SetBackgroundColourEx"), 1u);
    // A window the instance is not shown in is left alone.
    gpAVSM->instanceContext[0].graph.digital.videoDisplay[AVSM_VIDEOOUTPUT_PIP] = nullptr;
    steps::clear();
    {
      avsmtest::Watch watch;
      EXPECT_EQ(avsm_blank_windows(0, 2, 1), 0);
    }
    EXPECT_TRUE(avsmtest::names(order).empty());
  });
}

TEST_F(AvsmWindow, AFormatChangeBlanksThePathAndUnblanksOnlyWhatTheUserHasNotBlanked) {
  in_child([] {
    avsmtest::initialise(0);
    avsmtest::initialise(1);
    avsmtest::show_in_window(kAnalog, AVSM_VIDEOOUTPUT_VCR);
    avsmtest::show_in_window(kAnalog, AVSM_VIDEOOUTPUT_PRIMARY);
    const AVSM_VIDEO_OUTPUT_GRAPH& primary = *avsmtest::window_copy(kAnalog, AVSM_VIDEOOUTPUT_PRIMARY);
    const AVSM_VIDEO_OUTPUT_GRAPH& vcr = *avsmtest::window_copy(kAnalog, AVSM_VIDEOOUTPUT_VCR);
    // The blanking in progress is remembered as a bit in the path's flags, not in the instance.
    // Taking a reference lets the later checks see each change without fetching it again.
    uint32_t& flags = gpAVSM->pathState[0].flags;
    flags = 0;
    // Ending needs a blanking that was begun: with the bit clear the call returns
    // AVSM_NOT_BLANKED, and the same happens further down when an ended blanking is ended a second
    // time.
    EXPECT_EQ(avsm_blank_for_format_change(kAnalog, 0), AVSM_NOT_BLANKED) << "no blanking to end";
    {
      avsmtest::Watch watch;
      steps::clear();
      EXPECT_EQ(avsm_blank_for_format_change(kAnalog, 1), 0);
    }
    EXPECT_EQ(flags & AVSM_PATH_FORMAT_BLANK, AVSM_PATH_FORMAT_BLANK);
    expect_in_order(calls(), {{"HwlIc_PcMutePicture", {word(primary.hIC), 1}},
                              {"HwlDisp_SetVbiPassthru", {word(vcr.hVideodisplay), 0}}});

    // The user blanked the main picture meanwhile: only the VCR window comes back.
    gpAVSM->pictureBlanked[AVSM_VIDEOOUTPUT_PRIMARY] = 1;
    {
      avsmtest::Watch watch;
      steps::clear();
      EXPECT_EQ(avsm_blank_for_format_change(kAnalog, 0), 0);
    }
    EXPECT_EQ(flags & AVSM_PATH_FORMAT_BLANK, 0u);
    // Word 0 of these calls is the handle they act on, so neither the primary's image correction
    // nor its display may appear among them.
    for (const Call& c : calls({"HwlIc_PcMutePicture", "HwlDisp_SetBackgroundColourEx"})) {
      EXPECT_NE(c.words[0], word(primary.hIC));
      EXPECT_NE(c.words[0], word(primary.hVideodisplay));
    }
    expect_in_order(
        calls(), {{"HwlDisp_FlushVbiQueue", {word(vcr.hVideodisplay)}}, {"HwlIc_PcMutePicture", {word(vcr.hIC), 0}}});
    EXPECT_EQ(avsm_blank_for_format_change(kAnalog, 0), AVSM_NOT_BLANKED) << "ended once";

    // Both blanked by the user: nothing to unblank.
    gpAVSM->pictureBlanked[AVSM_VIDEOOUTPUT_VCR] = 1;
    EXPECT_EQ(avsm_blank_for_format_change(kAnalog, 1), 0);
    {
      avsmtest::Watch watch;
      steps::clear();
      // The end still succeeds and returns 0, because a blanking was under way, but with both
      // windows held by the user it makes no recorded call at all.
      EXPECT_EQ(avsm_blank_for_format_change(kAnalog, 0), 0);
    }
    EXPECT_TRUE(avsmtest::calls().empty());

    // A PIP source blanks the PIP and VCR windows.
    avsmtest::show_in_window(kAnalog, AVSM_VIDEOOUTPUT_PIP);
    const AVSM_VIDEO_OUTPUT_GRAPH& pip = *avsmtest::window_copy(kAnalog, AVSM_VIDEOOUTPUT_PIP);
    {
      avsmtest::Watch watch;
      steps::clear();
      // Both user flags are still set here, yet the VCR window is blanked again: beginning a
      // blanking does not depend on them, unlike ending it. The primary is left out although the
      // instance is still shown there.
      EXPECT_EQ(avsm_blank_for_format_change(kAnalog, 1), 0);
    }
    expect_in_order(calls(), {{"HwlIc_PcMutePicture", {word(pip.hIC), 1}},
                              {"HwlDisp_SetVbiPassthru", {word(vcr.hVideodisplay), 0}}});
    for (const Call& c : calls({"HwlIc_PcMutePicture"})) EXPECT_NE(c.words[0], word(primary.hIC));
  });
}

TEST_F(AvsmWindow, AnalogueProtectionLevelsSendTheirBlocksAndControlWords) {
  in_child([] {
    avsmtest::initialise(0);
    const HWL_HANDLE vcr = gpAVSM->videoOutput[AVSM_VIDEOOUTPUT_VCR].graph.hVideodisplay;
    // Levels 0, 1 and 2 have blocks of equal content and level 3 has its own. Level 7 returns the
    // very pointer of level 3, so levels past the last one use its block.
    EXPECT_EQ(std::memcmp(avsm_protection_block(0), avsm_protection_block(1), AVSM_PROTECTION_BLOCK_BYTES), 0);
    EXPECT_EQ(std::memcmp(avsm_protection_block(1), avsm_protection_block(2), AVSM_PROTECTION_BLOCK_BYTES), 0);
    EXPECT_NE(std::memcmp(avsm_protection_block(2), avsm_protection_block(3), AVSM_PROTECTION_BLOCK_BYTES), 0);
    EXPECT_EQ(avsm_protection_block(7), avsm_protection_block(3));
    struct Case {
      uint32_t level, control;
    };
    // Levels 1 and 2 share a block but differ in the control word, 54 against 62. Level 9 is
    // treated like 3 and sends 62.
    for (const Case c : {Case{0, 0}, Case{1, 54}, Case{2, 62}, Case{3, 62}, Case{9, 62}}) {
      std::string out;
      {
        avsmtest::Watch watch;
        steps::clear();
        out = avsmtest::printed([&] { EXPECT_EQ(avsm_set_analog_protection(vcr, c.level), 0); });
      }
      expect_in_order(calls(), {{"HwlDisp_SetMacrovisionCps", {word(vcr), word(avsm_protection_block(c.level))}},
                                {"HwlDisp_SetMacrovisionCpc", {word(vcr), c.control}}});
      // This chip's encoder has no protection: both calls are traced and the operation goes on.
      EXPECT_EQ(avsmtest::failure_lines(out).size(), 2u) << out;
    }
  });
}

TEST_F(AvsmWindow, AFailingDestinationWindowIsTracedWithItsText) {
  in_child([] {
    avsmtest::initialise(0);
    wire_second_overlay();
    AVSM_VIDEO_OUTPUT_GRAPH* pip = &gpAVSM->videoOutput[AVSM_VIDEOOUTPUT_PIP].graph;
    ASSERT_EQ(HwlDisp_SetAspectRatio(pip->hVideodisplay, 3), 0);
    pip->config.sourceRect = HWL_RECT{0, 0, 480, 720};
    pip->config.videoSizePosition = HWL_RECT{0, 0, 540, 960};
    // The code is given with a leading zero, but the trace prints it without one, as 0xD0000F1,
    // which is the form searched for below.
    avsmtest::fail("HwlOvl_SetDstWindow", 0x0D0000F1);
    std::string out;
    {
      avsmtest::Watch watch;
      // The fit returns 0 even though its destination call fails: the failure is reported through
      // the trace and not through the result.
      out = avsmtest::printed([&] { EXPECT_EQ(avsm_fit_window_to_aspect(pip), 0); });
    }
    // Later calls may fail for the window left unset; the failing call gives one line.
    std::vector<std::string> lines;
    for (const std::string& l : avsmtest::failure_lines(out)) {
      if (l.find("code=0xD0000F1 ") != std::string::npos) lines.push_back(l);
    }
    ASSERT_EQ(lines.size(), 1u) << out;
    // Searching backwards from position 0 can match just at the start, so this checks that the
    // line begins with the module's prefix.
    EXPECT_EQ(lines[0].rfind("KOVA/TMW/AVSM/AVSMConfig:line ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(" HwlOvl_SetDstWindow(graph->hVideooverlay, &modified_dst_rect, "
                            "graph->config.preserveAspectRatio) FAILED : code=0xD0000F1 "),
              std::string::npos)
        << lines[0];
    EXPECT_EQ(avsmtest::count("HwlOvl_SetCropWindow"), 1u) << "the fit goes on";
  });
}

}  // namespace
