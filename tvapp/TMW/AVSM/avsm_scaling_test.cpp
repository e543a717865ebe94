// Scaling and the video output entries on the real overlay, display and
// image correction of a host machine: the scaling rule as one table (fit
// with bars, native size centred, fill, the window's stored mode, 4:3 and
// 16:9 panels), a photo's overlay source read back from the overlay, the
// configuration codes (scaling, the VCR's, MFD, crop, anamorphic
// parameter, picture scaling, S/PDIF modes), the PIP output switched on
// and off, the scalers exchanged between two sources and the picture
// blanked per window.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tvapp/BCM/base/bcm_records.h"
#include "tvapp/TMW/AVSM/AVSM.h"
#include "tvapp/TMW/AVSM/avsm_context.h"
#include "tvapp/TMW/AVSM/avsm_ops.h"
#include "tvapp/TMW/AVSM/avsm_testing.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/display/hwl_disp_control.h"
#include "tvapp/chiplib/overlay/hwl_ovl.h"
#include "tvapp/chiplib/overlay/ovl_api.h"
#include "tvapp/chiplib/overlay/ovl_gr.h"

namespace {

using avsmtest::calls;
using avsmtest::count;
using avsmtest::expect_in_order;
using avsmtest::kAny;
using avsmtest::word;

// The instance numbers serve both as the argument of avsmtest::initialise and as the index into
// gpAVSM->instanceContext, so the two uses must stay in step.
constexpr uint32_t kDigital = 0, kAnalog = 1;
// The codes HwlDisp_GetAspectRatio writes through its second argument: 2 for a 4:3 panel, 3 for a
// 16:9 one.
constexpr uint32_t kAspect4x3 = 2, kAspect16x9 = 3;

class AvsmScaling : public avsmtest::Board {};

// Lays a rectangle out as top, left, height, width, the order in which the HWL_RECT initialisers
// here are written. As a vector it can be compared in one EXPECT_EQ, which prints all four numbers
// when they differ.
std::vector<uint32_t> words_of(const HWL_RECT& r) { return {r.top, r.left, r.height, r.width}; }

// The display's aspect as board control's panel gives it, or as a test says.
void display_aspect(uint32_t aspect) {
  avsmtest::stand_in("HwlDisp_GetAspectRatio");
  steps::output("HwlDisp_GetAspectRatio", 1, &aspect, sizeof aspect);
}

uint32_t primary_aspect() {
  uint32_t aspect = 0;
  // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and do not compile
  // in a function that returns one. After a failed call the helper still returns, with 0 if
  // nothing was written.
  EXPECT_EQ(HwlDisp_GetAspectRatio(gpAVSM->videoOutput[AVSM_VIDEOOUTPUT_PRIMARY].graph.hVideodisplay, &aspect), 0);
  return aspect;
}

// Both helpers go through gpAVSM on each use, so they follow whatever graph is current;
// avsmtest::initialise has to run before the first call.
AVSM_VIDEO_OUTPUT_GRAPH& primary() { return gpAVSM->videoOutput[AVSM_VIDEOOUTPUT_PRIMARY].graph; }
AVSM_VIDEO_OUTPUT_GRAPH& pip() { return gpAVSM->videoOutput[AVSM_VIDEOOUTPUT_PIP].graph; }

// The PIP output's overlay wired to its display, as a video sink leaves it,
// with its windows kept by the engine (the primary overlay's destination
// feeds the display through its line buffer and reads back nothing).
HWL_HANDLE wire_second_overlay() {
  avsm_connect_video_display(&pip());
  avsmtest::keep_overlay_windows(pip().hVideooverlay);
  return pip().hVideooverlay;
}

// Reads the options from the overlay itself, so a test can tell what reached the overlay from what
// was merely noted in config.userOptions.
uint32_t options_of(HWL_HANDLE overlay) {
  uint32_t o = 0;
  EXPECT_EQ(HwlOvl_GetUserOptions(overlay, &o), 0);
  return o;
}

// Needs an overlay whose windows the engine keeps, as wire_second_overlay arranges for the PIP
// one. For the primary overlay the tests check the recorded HwlOvl_SetDstWindow call instead.
HWL_RECT destination_of(HWL_HANDLE overlay) {
  HWL_RECT r{};
  EXPECT_EQ(HwlOvl_GetDstWindow(overlay, &r), 0);
  return r;
}

HWL_RECT crop_of(HWL_HANDLE overlay) {
  HWL_RECT r{};
  EXPECT_EQ(HwlOvl_GetCropWindow(overlay, HWL_OVL_CROP_SRC, &r), 0);
  return r;
}

// Packs two 16-bit numbers into one word, the first in the low half: pair(0, 171) is 0x00AB0000.
// The order depends on the use: a photo's size is width then height, while rectangle halves are
// top then left and height then width.
uint32_t pair(uint16_t low, uint16_t high) { return static_cast<uint32_t>(low) | (static_cast<uint32_t>(high) << 16); }

// A photo in video memory at an offset of the aperture.
AvsmPictureConfig photo(uint16_t width, uint16_t height, uint32_t selector, uint32_t offset = 0x40000) {
  // The address is summed as an integer, so an offset beyond the aperture can be formed for the
  // refusal test without pointer arithmetic leaving its object. Nothing is allocated or written
  // there; the record just carries the address. The 12 is the value later expected in
  // HwlOvl_SetSrcFormat.
  const uintptr_t base = reinterpret_cast<uintptr_t>(VyrCore_GetAperVirtBaseAddr(0, 1));
  return AvsmPictureConfig{width, height, 12, selector, reinterpret_cast<uint8_t*>(base + offset)};
}

// Each row sets the window and its stored mode, calls the rule directly and compares both result
// rectangles, so no overlay has to be wired. The source size and the mode are arguments; the
// window comes from the primary output's config and the aspect from the display.
TEST_F(AvsmScaling, TheScalingRuleFitsFillsOrCentresASourceInTheWindow) {
  in_child([] {
    avsmtest::initialise(kDigital);
    ASSERT_EQ(primary_aspect(), kAspect16x9) << "the board's panel is 16:9";
    // How the bars come about: 720 x 480 is 1.5 wide, which is 0.84375 of 16:9, so each side bar
    // is 0.5 x 0.15625 x 1366 = 106.7, rounded to 107, and the width left is 1366 - 2 x 107 =
    // 1152. On a 4:3 panel 1080 keeps 0.75 of the height: 576 lines with bars of 96.
    struct Row {
      const char* what;
      uint16_t width, height;
      // mode is the argument of the call and stored_mode the window's own. The stored one matters
      // for mode 7: the same 720 x 480 source gets bars with a stored 0 and fills the window with
      // a stored 1.
      uint32_t mode, stored_mode, aspect;
      // Mode 5 centres on the window's size: (768 - 480) / 2 = 144 and (1366 - 640) / 2 = 363,
      // with the window's 30 and 40 not added. 1920 x 1080 does not fit into 1366 x 768 and is
      // fitted as in mode 0. A source of 0 x 0 gets the whole window and an empty crop.
      HWL_RECT window, destination, crop;
    };
    // clang-format off
    const Row rows[] = {
        {"1080 fits 16:9 whole",          1920, 1080, 0, 0, kAspect16x9, {0, 0, 768, 1366},   {0, 0, 768, 1366},    {0, 0, 768, 1366}},
        {"480 gets side bars of 107",     720,  480,  0, 0, kAspect16x9, {0, 0, 768, 1366},   {0, 107, 768, 1152},  {0, 107, 768, 1152}},
        {"the bars add to top and left",  720,  480,  0, 0, kAspect16x9, {10, 20, 768, 1366}, {10, 127, 768, 1152}, {10, 127, 768, 1152}},
        {"1080 on 4:3 gets bars of 96",   1920, 1080, 0, 0, kAspect4x3,  {0, 0, 768, 1366},   {96, 0, 576, 1366},   {96, 0, 576, 1366}},
        {"a photo at its own size",       640,  480,  5, 0, kAspect16x9, {30, 40, 768, 1366}, {144, 363, 480, 640}, {144, 363, 480, 640}},
        {"too large for its own size",    1920, 1080, 5, 0, kAspect16x9, {0, 0, 768, 1366},   {0, 0, 768, 1366},    {0, 0, 768, 1366}},
        {"fill keeps the window",         720,  480,  1, 0, kAspect16x9, {0, 0, 768, 1366},   {0, 0, 768, 1366},    {0, 0, 768, 1366}},
        {"mode 7 takes the window's 0",   720,  480,  7, 0, kAspect16x9, {0, 0, 768, 1366},   {0, 107, 768, 1152},  {0, 107, 768, 1152}},
        {"mode 7 takes the window's 1",   720,  480,  7, 1, kAspect16x9, {0, 0, 768, 1366},   {0, 0, 768, 1366},    {0, 0, 768, 1366}},
        {"a source without a size",       0,    0,    0, 0, kAspect16x9, {0, 0, 768, 1366},   {0, 0, 768, 1366},    {0, 0, 0, 0}},
    };
    // clang-format on
    for (const Row& row : rows) {
      SCOPED_TRACE(row.what);
      primary().config.videoSizePosition = row.window;
      primary().config.scalingMode = row.stored_mode;
      avsmtest::reset();
      if (row.aspect != kAspect16x9) display_aspect(row.aspect);
      HWL_RECT crop{}, destination{};
      {
        avsmtest::Watch watch;
        // The crop comes before the destination in the argument list. Both are HWL_RECT pointers,
        // so the compiler would not notice an exchange, and in most rows the two results are
        // equal.
        EXPECT_EQ(
            avsm_compute_video_scaling(row.width, row.height, AVSM_VIDEOOUTPUT_PRIMARY, row.mode, &crop, &destination),
            0);
      }
      EXPECT_EQ(words_of(destination), words_of(row.destination));
      EXPECT_EQ(words_of(crop), words_of(row.crop));
      // The window is the input of the next computation. If the fitted rectangle were written back
      // into it, bars would be taken off again on each call.
      EXPECT_EQ(words_of(primary().config.videoSizePosition), words_of(row.window)) << "changes nothing";
    }
    // Either result may be left out.
    avsmtest::reset();
    EXPECT_EQ(avsm_compute_video_scaling(720, 480, AVSM_VIDEOOUTPUT_PRIMARY, 0, nullptr, nullptr), 0);
    // The engine's photo form: packed sizes, the photo fitted into a destination of that size.
    HWL_RECT source{}, destination{};
    // This overload takes no output and no mode: the sizes are packed width first, and the result
    // has the same bars of 107 as the 480 row of the table. The source comes back as the whole
    // photo, 480 high and 720 wide.
    EXPECT_EQ(avsm_compute_video_scaling(pair(720, 480), pair(1366, 768), &source, &destination), 0);
    EXPECT_EQ(words_of(source), (std::vector<uint32_t>{0, 0, 480, 720}));
    EXPECT_EQ(words_of(destination), (std::vector<uint32_t>{0, 107, 768, 1152}));
  });
}

// Checks one call from three sides: the order of the overlay calls, the values read back from the
// overlay, and the copy kept in the window's config. It then shows that the flags choose the
// window and that an address outside the aperture leaves both overlay and config alone.
TEST_F(AvsmScaling, APhotosOverlaySourceIsProgrammedAndReadBackFromTheOverlay) {
  in_child([] {
    avsmtest::initialise(kDigital);
    const HWL_HANDLE overlay = wire_second_overlay();
    // Seeds bits the call must clear together with 0x201, which it must leave, so the result shows
    // that the options are modified and not replaced.
    ASSERT_EQ(HwlOvl_SetUserOptions(overlay, 0x21820201), 0);
    const AvsmPictureConfig picture = photo(640, 480, 2);
    {
      avsmtest::Watch watch;
      // After the picture come the crop's position and size, then the destination's, each packed
      // vertical value first: the crop is top 100, left 200, height 300, width 400. The third
      // argument holds the flags, and 2 has bit 1 set, which selects the PIP window.
      EXPECT_EQ(
          avsm_set_overlay_source(7, 0, 2, &picture, pair(100, 200), pair(300, 400), pair(10, 20), pair(480, 640)), 0);
    }
    expect_in_order(calls(), {{"HwlOvl_SetSrcFormat", {word(overlay), 12}},
                              {"HwlOvl_SetSrcWindowSize", {word(overlay), 640, 480}},
                              {"HwlOvl_SetSrcOffset", {word(overlay), 0x40000, 1}},
                              {"HwlOvl_SetDstWindow", {word(overlay), kAny, 0}},
                              {"HwlOvl_SetCropWindow", {word(overlay), HWL_OVL_CROP_SRC}}});
    // 0x20000000, 0x01000000, 0x00800000 and 0x00020000 go, 0x00100000 comes.
    EXPECT_EQ(options_of(overlay), 0x00100201u);
    EXPECT_EQ(pip().config.userOptions, 0x00100201u);
    EXPECT_EQ(pip().config.preserveAspectRatio, 0u);
    EXPECT_EQ(words_of(destination_of(overlay)), (std::vector<uint32_t>{10, 20, 480, 640}));
    EXPECT_EQ(words_of(crop_of(overlay)), (std::vector<uint32_t>{100, 200, 300, 400}));
    // The kind is the picture's selector, here 2. AVSM_Configure's picture scaling code looks at
    // it later to decide whether a picture follows the window's mode.
    EXPECT_EQ(pip().pictureSourceKind, 2u);
    EXPECT_EQ(words_of(pip().config.sourceRect), (std::vector<uint32_t>{0, 0, 480, 640}));
    // The primary window's overlay when bit 1 of the flags is clear.
    const AvsmPictureConfig second = photo(320, 240, 0);
    steps::clear();
    {
      avsmtest::Watch watch;
      EXPECT_EQ(avsm_set_overlay_source(7, 0, 1, &second, 0, pair(240, 320), 0, pair(240, 320)), 0);
    }
    expect_in_order(calls(), {{"HwlOvl_SetSrcFormat", {word(primary().hVideooverlay), 12}},
                              {"HwlOvl_SetSrcWindowSize", {word(primary().hVideooverlay), 320, 240}}});
    EXPECT_EQ(primary().pictureSourceKind, 0u);
    // A picture outside video memory is not given to the overlay.
    for (const uint32_t offset : {0xFFFFF000u, VyrCore_GetAperSize(0, 1)}) {
      const AvsmPictureConfig outside = photo(320, 240, 2, offset);
      steps::clear();
      {
        avsmtest::Watch watch;
        EXPECT_EQ(avsm_set_overlay_source(7, 0, 2, &outside, 0, pair(240, 320), 0, pair(240, 320)), 0);
      }
      EXPECT_TRUE(avsmtest::calls_of("HwlOvl_").empty()) << std::hex << offset;
      EXPECT_EQ(pip().pictureSourceKind, 2u) << "the window keeps its picture";
    }
  });
}

// Sends pictures through AVSM_ReconfigureVideoPath, so the scaling rule and the overlay
// programming are tested together. The PIP overlay serves for the read-back, and the primary one
// for the later change of scaling mode.
TEST_F(AvsmScaling, APictureOnThePathIsScaledByTheWindowsModeOnTheRealOverlay) {
  in_child([] {
    const uint32_t handle = avsmtest::initialise(kDigital);
    const HWL_HANDLE overlay = wire_second_overlay();
    ASSERT_EQ(primary_aspect(), kAspect16x9);
    pip().config.videoSizePosition = HWL_RECT{0, 0, 768, 1366};
    avsmtest::stand_in("BCM_ApplyPathProperty");
    struct Row {
      const char* what;
      uint16_t width, height;
      uint32_t selector, mode;
      HWL_RECT destination;
    };
    // Selector 2 follows the window's scaling mode: 5 centres and 0 fits with bars. With selector
    // 1 the same 720 x 480 picture in mode 0 takes the full 768 x 1366.
    const Row rows[] = {
        {"a photo at its own size, centred", 640, 480, 2, 5, {144, 363, 480, 640}},
        {"a 480 picture fitted", 720, 480, 2, 0, {0, 107, 768, 1152}},
        {"another selector fills the window", 720, 480, 1, 0, {0, 0, 768, 1366}},
    };
    for (const Row& row : rows) {
      SCOPED_TRACE(row.what);
      pip().config.scalingMode = row.mode;
      const AvsmPictureConfig picture = photo(row.width, row.height, row.selector);
      steps::clear();
      {
        avsmtest::Watch watch;
        // Type 4 carries a picture, so the InputConfig pointer really points to an
        // AvsmPictureConfig; the cast has to match the type. The last argument is the window
        // flags, 2 for PIP.
        EXPECT_EQ(AVSM_ReconfigureVideoPath(handle, 0, 5, 4, reinterpret_cast<const InputConfig*>(&picture), 2), 0);
      }
      EXPECT_EQ(words_of(destination_of(overlay)), words_of(row.destination));
      expect_in_order(calls(), {{"HwlOvl_SetSrcWindowSize", {word(overlay), row.width, row.height}},
                                {"BCM_ApplyPathProperty", {0, 38}}});
    }
    // Type 2 clears the window's picture kind; an unknown type answers 14.
    EXPECT_EQ(pip().pictureSourceKind, 1u) << "the last picture's selector";
    EXPECT_EQ(AVSM_ReconfigureVideoPath(handle, 0, 5, 2, nullptr, 2), 0);
    EXPECT_EQ(pip().pictureSourceKind, 0u);
    EXPECT_EQ(AVSM_ReconfigureVideoPath(handle, 0, 5, 3, nullptr, 2), AVSM_ERROR_UNKNOWN_CODE);
    // The bad handle is reported although the picture pointer is null as well.
    EXPECT_EQ(AVSM_ReconfigureVideoPath(0x305, 0, 5, 4, nullptr, 2), AVSM_ERROR_BAD_HANDLE);

    // The picture scaling code re-scales the main window's picture when it follows the window's mode.
    const HWL_HANDLE main_overlay = primary().hVideooverlay;
    primary().config.videoSizePosition = HWL_RECT{0, 0, 768, 1366};
    const AvsmPictureConfig followed = photo(640, 480, 2);
    EXPECT_EQ(AVSM_ReconfigureVideoPath(handle, 0, 5, 4, reinterpret_cast<const InputConfig*>(&followed), 1), 0);
    steps::clear();
    // The second word is the parameter, here the new scaling mode 0.
    uint32_t values[2] = {0, 0};
    {
      avsmtest::Watch watch;
      EXPECT_EQ(AVSM_Configure(handle, AVSM_VIDEOOUTPUT_CONFIGURE, AVSM_VIDEOOUTPUT_PRIMARY_IMAGESCALING, values), 0);
    }
    EXPECT_EQ(primary().config.scalingMode, 0u);
    // 640 x 480 (4:3) on 16:9: bars of round(0.5 x 0.25 x 1366) = 171.
    expect_in_order(calls(), {{"HwlOvl_SetDstWindow", {word(main_overlay), kAny, 0, pair(0, 171), pair(768, 1024)}},
                              {"HwlOvl_SetCropWindow", {word(main_overlay), HWL_OVL_CROP_SRC}}});
    // Set directly, so the window's picture stays the same and its kind alone decides whether the
    // repeated code touches the overlay.
    primary().pictureSourceKind = 1;
    steps::clear();
    {
      avsmtest::Watch watch;
      EXPECT_EQ(AVSM_Configure(handle, AVSM_VIDEOOUTPUT_CONFIGURE, AVSM_VIDEOOUTPUT_PRIMARY_IMAGESCALING, values), 0);
    }
    EXPECT_EQ(count("HwlOvl_SetDstWindow"), 0u) << "a picture of another kind stays";
  });
}

// Walks through the codes one after another on one instance, so state left by one step, such as
// the window shown at the start, is there for the next. Each code is checked by what it stores
// and, where it reaches the overlay, by the recorded calls.
TEST_F(AvsmScaling, TheConfigurationCodesSetScalingMfdCropAndTheAnamorphicRules) {
  in_child([] {
    const uint32_t handle = avsmtest::initialise(kDigital);
    avsmtest::show_in_window(kDigital, AVSM_VIDEOOUTPUT_PRIMARY);
    AVSM_INSTANCE_CONTEXT& ctx = gpAVSM->instanceContext[kDigital];
    EXPECT_EQ(AVSM_Configure(0x105, AVSM_VIDEOOUTPUT_CONFIGURE, AVSM_VIDEOOUTPUT_PRIMARY_SCALING, nullptr),
              AVSM_ERROR_BAD_HANDLE);

    // The primary window's scaling mode, read back, and its digital copy's.
    uint32_t values[2] = {0, 5};
    EXPECT_EQ(AVSM_Configure(handle, AVSM_VIDEOOUTPUT_CONFIGURE, AVSM_VIDEOOUTPUT_PRIMARY_SCALING, values), 0);
    uint32_t mode = 0;
    EXPECT_EQ(AVSM_GetScalingMode(handle, &mode), 0);
    EXPECT_EQ(mode, 5u);
    EXPECT_EQ(ctx.graph.digital.videoDisplay[AVSM_VIDEOOUTPUT_PRIMARY]->config.scalingMode, 5u);
    EXPECT_EQ(AVSM_GetScalingMode(0x5, &mode), AVSM_ERROR_BAD_HANDLE);

    // The VCR's scaling is always 0, written back into the caller's record.
    uint32_t vcr[2] = {0, 3};
    // Starts from 4 and asks for 3, so the 0 found afterwards can be neither the old value nor the
    // requested one.
    gpAVSM->videoOutput[AVSM_VIDEOOUTPUT_VCR].graph.config.scalingMode = 4;
    EXPECT_EQ(AVSM_Configure(handle, AVSM_VIDEOOUTPUT_CONFIGURE, AVSM_VIDEOOUTPUT_VCR_SCALING, vcr), 0);
    EXPECT_EQ(vcr[1], 0u);
    EXPECT_EQ(gpAVSM->videoOutput[AVSM_VIDEOOUTPUT_VCR].graph.config.scalingMode, 0u);

    // 0x51 switches the primary line buffer's motion/film detection on, 0x50 off.
    const HWL_HANDLE lb = primary().hLb;
    ASSERT_NE(lb, nullptr);
    steps::clear();
    {
      avsmtest::Watch watch;
      // The lowest bit of the code is the switch, so this code needs no values and takes a null
      // pointer.
      EXPECT_EQ(AVSM_Configure(handle, AVSM_VIDEOOUTPUT_CONFIGURE, AVSM_VIDEOOUTPUT_PRIMARY_MFD | 1, nullptr), 0);
    }
    EXPECT_EQ(g_avsmMfdEnable, 1u);
    // The options as words: mode, enable, size, buffer, features, option.
    expect_in_order(calls(), {{"HwlOvl_LBSetBuffer", {word(lb), kAny, 2, 1, kAny, primary().LbOptions.address, 1}}});
    EXPECT_EQ(primary().LbOptions.enable, 1u);
    steps::clear();
    {
      avsmtest::Watch watch;
      EXPECT_EQ(AVSM_Configure(handle, AVSM_VIDEOOUTPUT_CONFIGURE, AVSM_VIDEOOUTPUT_PRIMARY_MFD, nullptr), 0);
    }
    EXPECT_EQ(g_avsmMfdEnable, 0u);
    // The list stops at the enable word: with detection off, size, buffer and features are not
    // compared.
    expect_in_order(calls(), {{"HwlOvl_LBSetBuffer", {word(lb), kAny, 2, 0}}});
    EXPECT_EQ(primary().LbOptions.enable, 0u);

    // The stored crop goes to the overlay again.
    const HWL_HANDLE overlay = primary().hVideooverlay;
    // The code gets no rectangle from the caller; it reads cropRect. Top 4 and left 8 must arrive
    // as the first packed word, height 400 and width 600 as the second.
    primary().config.cropRect = HWL_RECT{4, 8, 400, 600};
    steps::clear();
    {
      avsmtest::Watch watch;
      EXPECT_EQ(AVSM_Configure(handle, AVSM_VIDEOOUTPUT_CONFIGURE, AVSM_VIDEOOUTPUT_PRIMARY_CROP, nullptr), 0);
    }
    expect_in_order(calls(), {{"HwlOvl_SetCropWindow", {word(overlay), HWL_OVL_CROP_SRC, pair(4, 8), pair(400, 600)}}});

    // The anamorphic rules for the parameter 2 only.
    avsmtest::stand_in("BCM_ApplyAnamorphicScalingRules");
    steps::clear();
    {
      avsmtest::Watch watch;
      uint32_t one[2] = {0, 1}, two[2] = {0, 2};
      EXPECT_EQ(AVSM_Configure(handle, AVSM_VIDEOOUTPUT_CONFIGURE, AVSM_VIDEOOUTPUT_PRIMARY_SET_SCALING_PARAM, one), 0);
      EXPECT_EQ(count("BCM_ApplyAnamorphicScalingRules"), 0u);
      EXPECT_EQ(AVSM_Configure(handle, AVSM_VIDEOOUTPUT_CONFIGURE, AVSM_VIDEOOUTPUT_PRIMARY_SET_SCALING_PARAM, two), 0);
      EXPECT_EQ(count("BCM_ApplyAnamorphicScalingRules"), 1u);
      // An unknown code does nothing.
      steps::clear();
      // Two ways of being unknown: first a code the video output group does not have, then a group
      // that does not exist. Both answer 0 and not an error, so only the absence of calls shows
      // that nothing was done.
      EXPECT_EQ(AVSM_Configure(handle, AVSM_VIDEOOUTPUT_CONFIGURE, 0x33, two), 0);
      EXPECT_EQ(AVSM_Configure(handle, 9, 0x40, two), 0);
      EXPECT_TRUE(avsmtest::calls_of("Hwl").empty());
      EXPECT_TRUE(avsmtest::calls_of("BCM_").empty());
    }
  });
}

// First checks which instances record the mode while S/PDIF is off, then connects the digital
// instance's outputs and looks for hardware calls when the mode really changes and for none when
// it does not.
TEST_F(AvsmScaling, TheSpdifModeIsSharedByThreeInstancesAndRewiresOnlyAConnectedOutput) {
  in_child([] {
    const uint32_t handle = avsmtest::initialise(kDigital);
    avsmtest::initialise(kAnalog);
    avsmtest::initialise(2);
    avsmtest::initialise(3);
    AVSM_INSTANCE_CONTEXT* ctx = gpAVSM->instanceContext;
    // Cleared in all instances first, so the 0 that instance 2 still has after the call shows it
    // was left out, while 0, 1 and 3 went to 2.
    for (uint32_t i = 0; i < AVSM_INSTANCES; ++i) ctx[i].spdifMode = 0;
    ctx[0].spdifEnabled = 0;
    // S/PDIF not enabled: the mode is only recorded, in instances 0, 1 and 3.
    EXPECT_EQ(AVSM_Configure(handle, AVSM_AUDIOOUTPUT_CONFIGURE, AVSM_AUDIOOUTPUT_SPDIF_COMPRESSED, nullptr), 0);
    EXPECT_EQ((std::vector<uint32_t>{ctx[0].spdifMode, ctx[1].spdifMode, ctx[2].spdifMode, ctx[3].spdifMode}),
              (std::vector<uint32_t>{2, 2, 0, 2}));
    EXPECT_EQ(AVSM_Configure(handle, AVSM_AUDIOOUTPUT_CONFIGURE, AVSM_AUDIOOUTPUT_SPDIF_PCM, nullptr), 0);
    EXPECT_EQ(ctx[3].spdifMode, 0u);

    // Enabled with the TV sound's S/PDIF copies: unwired, set and wired again for the new mode.
    ctx[0].spdifEnabled = 1;
    avsmtest::connect_sound(kDigital, true);
    avsmtest::connect_playback(kDigital, false, true);
    AVSM_SPDIF_OUTPUT_GRAPH* playback = ctx[0].graph.digital.spdifPlayback;
    // The pointer is dereferenced further down, so the test stops here if the connection made no
    // playback output.
    ASSERT_NE(playback, nullptr);
    steps::clear();
    {
      avsmtest::Watch watch;
      EXPECT_EQ(AVSM_Configure(handle, AVSM_AUDIOOUTPUT_CONFIGURE, AVSM_AUDIOOUTPUT_SPDIF_COMPRESSED, nullptr), 0);
    }
    EXPECT_EQ(ctx[0].spdifMode, 2u);
    EXPECT_EQ(ctx[1].spdifMode, 2u);
    EXPECT_FALSE(avsmtest::calls_of("Hwl").empty()) << "the S/PDIF link rewired";
    // Already compressed: nothing more.
    steps::clear();
    {
      avsmtest::Watch watch;
      // Repeats the mode already set. Rewiring here would unwire and rewire a running output for
      // no change.
      EXPECT_EQ(AVSM_Configure(handle, AVSM_AUDIOOUTPUT_CONFIGURE, AVSM_AUDIOOUTPUT_SPDIF_COMPRESSED, nullptr), 0);
    }
    EXPECT_TRUE(avsmtest::calls_of("Hwl").empty());
    // 117 and 118 write the output's first configuration word.
    steps::clear();
    {
      avsmtest::Watch watch;
      // 118 is sent first because it must turn the word to 1; the 0 after 117 is then a visible
      // change as well.
      EXPECT_EQ(AVSM_Configure(handle, AVSM_AUDIOOUTPUT_CONFIGURE, 118, nullptr), 0);
      EXPECT_EQ(playback->config.deviceConfig, 1u);
      EXPECT_EQ(AVSM_Configure(handle, AVSM_AUDIOOUTPUT_CONFIGURE, 117, nullptr), 0);
      EXPECT_EQ(playback->config.deviceConfig, 0u);
    }
    EXPECT_EQ(count("HwlSPDIF_SetConfig"), 2u);
    EXPECT_EQ(AVSM_Configure(handle, AVSM_AUDIOOUTPUT_CONFIGURE, AVSM_AUDIOOUTPUT_SPDIF_PCM, nullptr), 0);
    EXPECT_EQ(ctx[0].spdifMode, 0u);
  });
}

// Follows the line buffer through a full cycle of on, off, on twice and off, and then once more
// with an instance in the main window. pipOutputState, lbSuspended and the PIP's hLb have to
// change together with the calls.
TEST_F(AvsmScaling, ThePipOutputTakesTheLineBufferAndGivesItBack) {
  in_child([] {
    const uint32_t handle = avsmtest::initialise(kDigital);
    avsmtest::stand_in("BCM_ApplyPathProperties");
    const HWL_HANDLE main_overlay = primary().hVideooverlay;
    const HWL_HANDLE pip_overlay = pip().hVideooverlay;
    // Any other output does nothing.
    steps::clear();
    {
      avsmtest::Watch watch;
      EXPECT_EQ(AVSM_SetVideoOutput(handle, AVSM_VIDEOOUTPUT_PRIMARY, 1), 0);
    }
    EXPECT_TRUE(avsmtest::calls_of("Hwl").empty());
    EXPECT_EQ(AVSM_SetVideoOutput(0x106, AVSM_VIDEOOUTPUT_PIP, 1), AVSM_ERROR_BAD_HANDLE);

    // The PIP window has no scaling step on this path: this rectangle must turn up unchanged as
    // config.destinationRect.
    pip().config.videoSizePosition = HWL_RECT{50, 900, 240, 320};
    steps::clear();
    {
      avsmtest::Watch watch;
      EXPECT_EQ(AVSM_SetVideoOutput(handle, AVSM_VIDEOOUTPUT_PIP, 1), 0);
    }
    // The order is the point: the primary's buffer is read and set and the overlays unbound before
    // the PIP overlay changes mode and opens its own buffer. Format, size and offset come before
    // the enable, so the overlay is not switched on with an unset source, and the PIP picture is
    // muted last.
    expect_in_order(calls(), {{"HwlOvl_LBGetBuffer", {word(primary().hLb)}},
                              {"BCM_SetLoopbackState", {1}},
                              {"HwlOvl_LBSetBuffer", {word(primary().hLb)}},
                              {"HwlOvl_Bind", {word(main_overlay), 0}},
                              {"HwlOvl_SetOverlayMode", {word(pip_overlay), 1}},
                              {"HwlOvl_LBOpen", {word(pip_overlay)}},
                              {"HwlOvl_SetDstWindow", {word(pip_overlay), kAny, 0}},
                              {"HwlOvl_SetZOrder", {word(pip_overlay), word(main_overlay), 0}},
                              {"HwlOvl_SetSrcFormat", {word(pip_overlay), 12}},
                              {"HwlOvl_SetSrcWindowSize", {word(pip_overlay), 720, 480}},
                              {"HwlOvl_SetSrcOffset", {word(pip_overlay), 0, 0}},
                              {"HwlOvl_Enable", {word(pip_overlay), 1}},
                              {"HwlIc_PcMutePicture", {word(pip().hIC), 1}}});
    // 2 stands for switched on and 3 for switched off again, so the off state differs from on by
    // its own value and not by a return to 0.
    EXPECT_EQ(gpAVSM->pipOutputState, 2u);
    EXPECT_EQ(primary().lbSuspended, 1u);
    EXPECT_NE(pip().hLb, nullptr);
    EXPECT_EQ(words_of(pip().config.destinationRect), (std::vector<uint32_t>{50, 900, 240, 320}));
    EXPECT_EQ(options_of(pip_overlay) & AVSM_OVL_OPTION_ALWAYS, AVSM_OVL_OPTION_ALWAYS);

    // Off: the PIP line buffer closed, the overlays bound again, the loopback free.
    const HWL_HANDLE pip_lb = pip().hLb;
    steps::clear();
    {
      avsmtest::Watch watch;
      EXPECT_EQ(AVSM_SetVideoOutput(handle, AVSM_VIDEOOUTPUT_PIP, 0), 0);
    }
    // The reverse path: the PIP's buffer is closed before the overlays are bound again, and the
    // primary's buffer is set after the loopback is freed. The Z order now names the main overlay
    // first, where switching on named the PIP overlay first. The handle was saved beforehand
    // because hLb is null afterwards.
    expect_in_order(calls(), {{"HwlOvl_LBSetBuffer", {word(pip_lb)}},
                              {"HwlOvl_LBClose", {word(pip_lb)}},
                              {"HwlOvl_Bind", {word(main_overlay), word(pip_overlay)}},
                              {"BCM_SetLoopbackState", {0}},
                              {"HwlOvl_LBSetBuffer", {word(primary().hLb)}},
                              {"HwlOvl_SetZOrder", {word(main_overlay), word(pip_overlay), 0}}});
    EXPECT_EQ(gpAVSM->pipOutputState, 3u);
    EXPECT_EQ(primary().lbSuspended, 0u);
    EXPECT_EQ(pip().hLb, nullptr);
    EXPECT_EQ(options_of(pip_overlay) & AVSM_OVL_OPTION_ALWAYS, 0u);
    // No instance in the main window: no path's properties to apply.
    EXPECT_EQ(count("BCM_ApplyPathProperties"), 0u);

    // A second switch-on keeps the PIP line buffer the first opened.
    EXPECT_EQ(AVSM_SetVideoOutput(handle, AVSM_VIDEOOUTPUT_PIP, 1), 0);
    const HWL_HANDLE opened = pip().hLb;
    steps::clear();
    {
      avsmtest::Watch watch;
      // Opening again would replace the handle in hLb, and the first buffer could then no longer
      // be closed.
      EXPECT_EQ(AVSM_SetVideoOutput(handle, AVSM_VIDEOOUTPUT_PIP, 1), 0);
    }
    EXPECT_EQ(count("HwlOvl_LBOpen"), 0u);
    EXPECT_EQ(pip().hLb, opened);
    EXPECT_EQ(AVSM_SetVideoOutput(handle, AVSM_VIDEOOUTPUT_PIP, 0), 0);

    // With the main window's instance on path 0 its properties are applied again.
    avsmtest::show_in_window(kDigital, AVSM_VIDEOOUTPUT_PRIMARY);
    EXPECT_EQ(AVSM_SetVideoOutput(handle, AVSM_VIDEOOUTPUT_PIP, 1), 0);
    steps::clear();
    {
      avsmtest::Watch watch;
      EXPECT_EQ(AVSM_SetVideoOutput(handle, AVSM_VIDEOOUTPUT_PIP, 0), 0);
    }
    // The argument is the path number, 0. The same switch-off made no such call earlier, when the
    // main window had no instance.
    expect_in_order(calls(), {{"BCM_ApplyPathProperties", {0}}});
  });
}

// Puts the digital source in the main window and the analog one in PIP, swaps them and checks four
// things that must agree: the hardware connections, the graph copies, each window's
// connectedInstance and each instance's windowFlags. A second swap must restore the start.
TEST_F(AvsmScaling, SwappingTheScalersMovesEachSourceToTheOthersOverlay) {
  in_child([] {
    const uint32_t digital = avsmtest::initialise(kDigital);
    const uint32_t analog = avsmtest::initialise(kAnalog);
    avsmtest::show_in_window(kDigital, AVSM_VIDEOOUTPUT_PRIMARY);
    avsmtest::show_in_window(kAnalog, AVSM_VIDEOOUTPUT_PIP);
    AVSM_INSTANCE_CONTEXT& d = gpAVSM->instanceContext[kDigital];
    AVSM_INSTANCE_CONTEXT& a = gpAVSM->instanceContext[kAnalog];
    AVSM_VIDEO_OUTPUT_GRAPH* main_copy = d.graph.digital.videoDisplay[AVSM_VIDEOOUTPUT_PRIMARY];
    AVSM_VIDEO_OUTPUT_GRAPH* pip_copy = a.graph.analog.videoDisplay[AVSM_VIDEOOUTPUT_PIP];
    // Switched on beforehand, so the 0 after the swap shows that the options were cleared and had
    // not simply been empty.
    main_copy->LbOptions.enable = 1;
    // The two sources reach their overlays through different engines, the digital one through
    // HwlVdc and the analog one through HwlVc, so each needs its own handle for the expected
    // calls.
    const HWL_HANDLE vdc = d.graph.digital.videoDecode->hVdc;
    const HWL_HANDLE vc = a.graph.analog.videoDecode->hVcConnected;
    EXPECT_EQ(AVSM_SwapVideoScalers(digital, 0x106), AVSM_ERROR_BAD_HANDLE);
    steps::clear();
    {
      avsmtest::Watch watch;
      EXPECT_EQ(AVSM_SwapVideoScalers(digital, analog), 0);
    }
    // Both sources are taken off before either is connected, so neither overlay has two sources at
    // once in between.
    expect_in_order(calls(), {{"HwlVdc_Disconnect", {word(vdc), HWL_OVL, word(primary().hVideooverlay)}},
                              {"HwlVc_Disconnect", {word(vc), HWL_OVL, word(pip().hVideooverlay)}},
                              {"HwlVdc_Connect", {word(vdc), HWL_OVL, word(pip().hVideooverlay)}},
                              {"HwlVc_Connect", {word(vc), HWL_OVL, word(primary().hVideooverlay)}}});
    EXPECT_EQ(d.graph.digital.videoDisplay[AVSM_VIDEOOUTPUT_PRIMARY], nullptr);
    // The graph copy belongs to the window and not to the instance: digital takes over the very
    // object analog held for PIP, and its old primary entry becomes null. Comparing pointers
    // proves that the copies are handed over and not rebuilt.
    EXPECT_EQ(d.graph.digital.videoDisplay[AVSM_VIDEOOUTPUT_PIP], pip_copy);
    EXPECT_EQ(a.graph.analog.videoDisplay[AVSM_VIDEOOUTPUT_PIP], nullptr);
    EXPECT_EQ(a.graph.analog.videoDisplay[AVSM_VIDEOOUTPUT_PRIMARY], main_copy);
    EXPECT_EQ(main_copy->LbOptions.enable, 0u) << "the line-buffer options cleared";
    EXPECT_EQ(gpAVSM->videoOutput[AVSM_VIDEOOUTPUT_PRIMARY].connectedInstance, 1);
    EXPECT_EQ(gpAVSM->videoOutput[AVSM_VIDEOOUTPUT_PIP].connectedInstance, 0);
    // Bit 0 marks the main window and bit 1 the PIP window, so digital goes from 1 to 2 and analog
    // to 1.
    EXPECT_EQ(d.windowFlags, 2u);
    EXPECT_EQ(a.windowFlags, 1u);
    // And back.
    EXPECT_EQ(AVSM_SwapVideoScalers(digital, analog), 0);
    EXPECT_EQ(d.graph.digital.videoDisplay[AVSM_VIDEOOUTPUT_PRIMARY], main_copy);
    EXPECT_EQ(a.graph.analog.videoDisplay[AVSM_VIDEOOUTPUT_PIP], pip_copy);
    EXPECT_EQ(d.windowFlags, 1u);
  });
}

// Sends each select value through AVSM_MutePicture and checks the mute call, the wait of 20 after
// it and the record kept for the window.
TEST_F(AvsmScaling, MutingThePictureBlanksTheMainOrThePipWindowAndRecordsIt) {
  in_child([] {
    avsmtest::initialise(kDigital);
    struct Row {
      uint32_t select, window;
      int32_t mute;
    };
    // Selects 0 and 1 reach the main window, 2 and 3 the PIP window. The rows that blank come
    // first, so the later rows with 0 have a recorded 1 to clear.
    for (const Row& row : {Row{1, AVSM_VIDEOOUTPUT_PRIMARY, 1}, Row{2, AVSM_VIDEOOUTPUT_PIP, 1},
                           Row{0, AVSM_VIDEOOUTPUT_PRIMARY, 0}, Row{3, AVSM_VIDEOOUTPUT_PIP, 0}}) {
      steps::clear();
      {
        avsmtest::Watch watch;
        EXPECT_EQ(AVSM_MutePicture(0, row.select, row.mute), 0);
      }
      expect_in_order(calls(), {{"HwlIc_PcMutePicture",
                                 {word(gpAVSM->videoOutput[row.window].graph.hIC), static_cast<int64_t>(row.mute)}},
                                {"VyrCore_Sleep", {20}}});
      EXPECT_EQ(gpAVSM->pictureBlanked[row.window], static_cast<uint32_t>(row.mute)) << row.select;
    }
  });
}

}  // namespace
