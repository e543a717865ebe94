// The VGA and component measurements on the real capture of a host
// machine: a picture source paints its raster into the buffers the capture
// hands out, as the capture window places it, whenever the module waits
// (the waits move the manual clock); the found window read back from the
// capture, the clock offset, the phase with the least noise (the phase
// going through the capture), the capture memory cleared, the capture
// restarted and the stored offsets applied; and the faults mended: a
// digital instance measures nothing, buffers outside video memory are
// neither read nor written.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/clock/clock.h"
#include "tvapp/BCM/settings/bcm_props.h"
#include "tvapp/BCM/base/bcm_records.h"
#include "tvapp/TMW/AVSM/AVSM.h"
#include "tvapp/TMW/AVSM/avsm_context.h"
#include "tvapp/TMW/AVSM/avsm_ops.h"
#include "tvapp/TMW/AVSM/avsm_testing.h"
#include "tvapp/chiplib/capture/hwl_vc.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/overlay/hwl_ovl.h"

namespace {

using avsmtest::Call;
using avsmtest::calls;
using avsmtest::count;
using avsmtest::expect_in_order;
using avsmtest::kAny;
using avsmtest::word;

// Instance 1 carries the analogue capture that these tests measure. Instance 0 is initialised
// beside it and serves as the digital one in the refusal test.
constexpr uint32_t kAnalog = 1;
// running() asserts that initialise(1) returns exactly this value, so the tests can pass it as a
// constant.
constexpr uint32_t kHandle = 0x107;

class AvsmAdjust : public avsmtest::Board {};

AVSM_INSTANCE_CONTEXT& ctx() { return gpAVSM->instanceContext[kAnalog]; }
// Looked up again on each call rather than kept, so it follows whatever capture the instance holds
// at that moment. It needs an initialised module, since it goes through gpAVSM.
HWL_HANDLE capture() { return ctx().graph.analog.videoDecode->hVcConnected; }

// The analogue instance shown in a window with an input of a kind and a
// signal, its capture configured for it, connected to the window's overlay
// and running.
void running(uint32_t window, uint32_t kind, const VideoSignalInfo& signal) {
  // Instance 0 comes first, so the analogue one is instance 1 and gets kHandle. The ASSERT_ macros
  // here return from running() only: after a failed setup the calling test still goes on, and its
  // later failures may be mere consequences.
  avsmtest::initialise(0);
  ASSERT_EQ(avsmtest::initialise(1), kHandle);
  avsmtest::show_in_window(kAnalog, window);
  // For the primary window the PIP output is marked as not connected, leaving one window in play.
  // A test that asks for the PIP window keeps that output as it is.
  if (window == AVSM_VIDEOOUTPUT_PRIMARY) gpAVSM->videoOutput[AVSM_VIDEOOUTPUT_PIP].connected = 0;
  // The input kind and its port configuration have to be in the context before
  // ConfigVideoCaptureProperties runs, because the capture is configured for this input and signal
  // together.
  ctx().InputConfig.InputKind = kind;
  ctx().InputConfig.UdvPortConfig = BcmUdvPortConfig{0, 1, 0, 0, 0, 1, 11, 20};
  ASSERT_EQ(ConfigVideoCaptureProperties(kHandle, &signal), 0);
  const HWL_HANDLE overlay = gpAVSM->videoOutput[window].graph.hVideooverlay;
  ASSERT_EQ(HwlVc_Connect(capture(), HWL_OVL, overlay), 0);
  // The capture is started directly below and not through the module, so the module's own flag is
  // cleared by hand. AVSM_ClearVCMemory pauses and resumes the capture only while this flag is 0.
  ctx().graph.analog.videoDecode->stopped = 0;
  ASSERT_EQ(HwlVc_Start(capture(), HWL_VC_CAP_VIDEO | HWL_VC_CAP_VBI), 0);
}

// The window is given as top, left, height, width, so {35, 40, 768, 1024} starts at row 35 and
// column 40. PixelFormat 2 is what the signal asks for; the PIP test shows that the capture can
// still end up with format 1, planar.
VideoSignalInfo vga_signal(HWL_RECT window) {
  VideoSignalInfo s{};
  s.FrameType = 5;
  s.VideoWindow = window;
  s.VideoAspectRatio = 1;
  s.ColorSpaceFormat = 1;
  s.PixelFormat = 2;
  s.FrameRateCode = 9;
  return s;
}

// Differs from the VGA signal in the aspect ratio, the colour space and the pixel format.
// ColorSpaceFormat 2 is also the value with which the stored horizontal offset counts double.
VideoSignalInfo component_signal(HWL_RECT window) {
  VideoSignalInfo s = vga_signal(window);
  s.VideoAspectRatio = 3;
  s.ColorSpaceFormat = 2;
  s.PixelFormat = 1;
  return s;
}

// Bottom and right are exclusive: a picture from column 30 to 30 + 1000 is 1000 columns wide, its
// last bright column being 1029. The remaining fields of the raster, such as the noise, keep their
// defaults.
avsmtest::Raster bright(uint32_t top, uint32_t left, uint32_t bottom, uint32_t right) {
  avsmtest::Raster r;
  r.top = top;
  r.left = left;
  r.bottom = bottom;
  r.right = right;
  return r;
}

HWL_RECT capture_window() {
  HWL_RECT r{};
  EXPECT_EQ(HwlVc_GetVideoRectangle(capture(), &r), 0);
  return r;
}

// A window as the capture's register holds it: the left on an even pixel.
HWL_RECT as_captured(HWL_RECT r) {
  // Clearing the lowest bit rounds down: a left of 45 is read back as 44, and 175 as 174. The
  // caller's record keeps the odd value, so only windows read from the capture are compared
  // through this.
  r.left = static_cast<uint16_t>(r.left & ~1u);
  return r;
}

// Turns the window into a vector so that one EXPECT_EQ compares all four values and prints them on
// a mismatch.
std::vector<uint32_t> words_of(const HWL_RECT& r) { return {r.top, r.left, r.height, r.width}; }

// The window the caller's record received.
HWL_RECT found(const AvsmVideoSignalInfo& record) {
  // The found window lies in the position entry of the record's capture array, apart from the
  // signal's own VideoWindow.
  const AvsmCaptureRect& c = record.capture[AVSM_CAPTURE_POSITION];
  return HWL_RECT{c.top, c.left, c.height, c.width};
}

// Board control answers a path property read with the value.
void property_reads(int32_t value) {
  // One answer serves every property asked for, so the horizontal and the vertical position read
  // the same number. The 2 is the zero-based index of the output argument, after the path and the
  // property.
  avsmtest::stand_in("BCM_GetPathProperty");
  steps::output("BCM_GetPathProperty", 2, &value, sizeof value);
}

TEST_F(AvsmAdjust, TheVgaWindowMovesToTheFirstBrightRowAndColumnWithinFiftyOfIt) {
  in_child([] {
    const HWL_RECT window{35, 40, 768, 1024};
    running(AVSM_VIDEOOUTPUT_PRIMARY, BCM_INPUT_KIND_VGA, vga_signal(window));
    // The second argument is true for a planar capture and false for a packed one, and must agree
    // with the capture's format, or the picture would be painted in the wrong layout.
    avsmtest::PictureSource source(capture(), false, bright(34, 45, 700, 1000));
    struct Case {
      uint32_t raster_top, raster_left;
      // The expected top is one line below the first bright row, the left is the first bright
      // column itself. Row 83 gives 84, which is 49 from 35 and taken; row 84 would give 85, which
      // is 50 away, so 35 stays. Row and column 0 count as nothing found, although column 0 is
      // only 40 from the window's left.
      uint16_t top, left;
    };
    // clang-format off
    const Case cases[] = {
        {34, 45, 35, 45},   // row 34 under a top of 35: 35
        {20, 40, 21, 40},   // a bright row 14 above: the line below it
        {0, 0, 35, 40},     // bright from row and column 0: kept
        {84, 90, 35, 40},   // 50 away: ignored
        {83, 89, 84, 89},   // 49 away: taken
    };
    // clang-format on
    for (const Case& c : cases) {
      source.set(bright(c.raster_top, c.raster_left, 700, 1000));
      AvsmVideoSignalInfo record{};
      std::string out;
      {
        avsmtest::Watch watch;
        steps::clear();
        out = avsmtest::printed([&] { EXPECT_EQ(AVSM_AutoSync(kHandle, &record), 0); });
      }
      const HWL_RECT expected{c.top, c.left, 768, 1024};
      EXPECT_EQ(words_of(found(record)), words_of(expected)) << "raster from " << c.raster_top << ", " << c.raster_left;
      // The two reads differ for odd columns: with a raster from column 45 the record says 45 and
      // the capture 44.
      EXPECT_EQ(words_of(capture_window()), words_of(as_captured(expected))) << "the capture takes the found window";
      // Because the instance's window is not overwritten, each case is measured against 35, 40
      // again and does not start from the window the previous case found.
      EXPECT_EQ(words_of(ctx().VideoSignalInfo.VideoWindow), words_of(window)) << "the instance keeps its own";
      EXPECT_NE(out.find("AVSM_AutoSync started\n"), std::string::npos);
      EXPECT_NE(out.find("AVSM_AutoSync:   Original Video Window: (l:40, t:35) - (768, 1024)\n"), std::string::npos);
      EXPECT_NE(out.find("AVSM_AutoSync:  Shifted Video Window: (l:" + std::to_string(c.left) +
                         ", t:" + std::to_string(c.top) + ") - (768, 1024)\n"),
                std::string::npos)
          << out;
      // Stop, clear, the scan window, start, 100 ms, pause, then the found window.
      expect_in_order(
          calls(), {{"HwlVc_Stop", {word(capture()), 3}},
                    {"HwlVc_Pause", {word(capture()), 3}},
                    {"HwlVc_Resume", {word(capture()), 3}},
                    {"HwlVc_SetVideoRectangle", {word(capture()), 0, 768u | 1024u << 16}},
                    {"HwlVc_Start", {word(capture()), 3}},
                    {"VyrCore_Sleep", {100}},
                    {"HwlVc_Pause", {word(capture()), 3}},
                    {"HwlVc_GetVideoBuffers", {word(capture())}},
                    {"HwlVc_Stop", {word(capture()), 3}},
                    {"HwlVc_SetVideoRectangle", {word(capture()), uint32_t{c.left} << 16 | c.top, 768u | 1024u << 16}},
                    {"HwlVc_Start", {word(capture()), 3}}});
      // The signal record keeps the rest of the instance's signal.
      VideoSignalInfo signal{};
      // Copying from the start of the record relies on it beginning with the layout of a
      // VideoSignalInfo, with the capture windows behind it.
      std::memcpy(&signal, &record, sizeof signal);
      EXPECT_EQ(signal.ColorSpaceFormat, 1u);
      EXPECT_EQ(signal.FrameType, 5u);
    }
    // At least as many paintings as cases. Without this check the cases that expect the window to
    // be kept could pass with no picture ever painted.
    EXPECT_GE(source.paintings(), std::size(cases));
  });
}

TEST_F(AvsmAdjust, TheClockOffsetComesFromTheWidthOfTheActivePicture) {
  in_child([] {
    running(AVSM_VIDEOOUTPUT_PRIMARY, BCM_INPUT_KIND_VGA, vga_signal(HWL_RECT{35, 40, 768, 1024}));
    avsmtest::PictureSource source(capture(), false, avsmtest::Raster{});
    avsmtest::stand_in("BCM_GetVGAHtotal");
    avsmtest::stand_in("BCM_SetPathProperty");
    const uint32_t htotal = 1344;
    // The total line length is answered through argument 1, the one after the path.
    steps::output("BCM_GetVGAHtotal", 1, &htotal, sizeof htotal);
    struct Case {
      uint32_t total;  // the active picture's width from column 30
      int32_t offset;
    };
    // 1344 x 1024 / total - 1344: 0, 1 (too small), 2, 32, 50, 51 (too large).
    for (const Case c : {Case{1024, 0}, Case{1023, 0}, Case{1022, 2}, Case{1000, 32}, Case{987, 50}, Case{986, 0}}) {
      // One scan cannot measure the widest picture: with a total of 1024 it ends at column 1053,
      // while 1024 columns from column 0 reach 1023 only. The second scan starts at 40 + 50 = 90
      // and reaches 1113.
      source.set(bright(100, 30, 700, 30 + c.total));
      // A value no case expects, so that an offset of 0 shows as written and not merely left
      // alone.
      int32_t clock = 77;
      std::string out;
      const uint64_t start = pc::now_ns();
      {
        avsmtest::Watch watch;
        out = avsmtest::printed([&] { EXPECT_EQ(AVSM_AutoClock(kHandle, &clock, nullptr), 0); });
      }
      EXPECT_EQ(clock, c.offset) << "total " << c.total;
      // The manual clock moves by the module's waits, so the elapsed time measures the waits
      // themselves and not how fast the test runs.
      EXPECT_GE(pc::now_ns() - start, 400'000'000u) << "two waits of 200 ms";
      // The first bright column is 30 and the second scan starts at column 90, so the left part is
      // 90 - 30 = 60.
      EXPECT_NE(out.find("AVSM_AutoClock: cutoff = 30, leftPart = 60\n"), std::string::npos) << out;
      // The right part is the last bright column counted from column 90: for a total of 1000 that
      // is 1029 - 90 = 939. The total is 60 + 939 + 1, the 1 counting the last column itself.
      EXPECT_NE(out.find("AVSM_AutoClock: rightPart=" + std::to_string(c.total - 61) +
                         ", total = " + std::to_string(c.total) + "\n"),
                std::string::npos)
          << out;
      EXPECT_NE(out.find("AVSM_AutoClock: LineWidth = 1024, Valid_Length = " + std::to_string(c.total) + "\n"),
                std::string::npos);
    }
    // The second scan starts 50 pixels right of the window's left; the clock property is zeroed first.
    expect_in_order(calls(), {{"BCM_SetPathProperty", {0, KOVA_PROP_VIDEO_CLOCK, 0}},
                              {"HwlVc_SetVideoRectangle", {kAny, 0, 768u | 1024u << 16}},
                              {"VyrCore_Sleep", {200}},
                              {"HwlVc_Resume"},
                              {"HwlVc_SetVideoRectangle", {kAny, 90u << 16, 768u | 1024u << 16}},
                              {"VyrCore_Sleep", {200}},
                              {"BCM_GetVGAHtotal", {0}},
                              {"HwlVc_Resume"}});
    // Nothing bright on the right: no offset.
    source.set(avsmtest::Raster{});
    int32_t clock = 77;
    {
      avsmtest::Watch watch;
      steps::clear();
      EXPECT_EQ(AVSM_AutoClock(kHandle, &clock, nullptr), 0);
    }
    // The offset is written as 0 here too, replacing the 77. The line length is not even asked
    // for, which keeps a missing picture out of the division.
    EXPECT_EQ(clock, 0);
    EXPECT_EQ(count("BCM_GetVGAHtotal"), 0u);
  });
}

TEST_F(AvsmAdjust, TheSamplingPhaseWithTheLeastNoiseBetweenFramesIsChosenTheLowestOnATie) {
  in_child([] {
    running(AVSM_VIDEOOUTPUT_PRIMARY, BCM_INPUT_KIND_VGA, vga_signal(HWL_RECT{35, 40, 768, 1024}));
    avsmtest::Raster raster = bright(0, 0, 768, 1100);
    // Phases are numbered 1 to 32 and index the noise directly, so entry 0 is left at its default.
    for (uint32_t p = 1; p <= 32; ++p) raster.noise[p] = 40;
    raster.noise[3] = 5;
    raster.noise[7] = 5;
    avsmtest::PictureSource source(capture(), false, raster);
    avsmtest::stand_in("BCM_SetPathProperty");
    int32_t phase = 0;
    std::string out;
    {
      avsmtest::Watch watch;
      out = avsmtest::printed([&] { EXPECT_EQ(AVSM_AutoPhase(kHandle, &phase), 0); });
    }
    // Phase 7 is only as good as 3 and does not replace it: a later phase must be strictly less
    // noisy to win.
    EXPECT_EQ(phase, 3) << "3 and 7 have the same noise";
    EXPECT_NE(out.find("\n\nAVSM_AutoPhase: The best phase is 3, \n\n"), std::string::npos) << out;
    // The list gives the order and may leave gaps: steps 1, 2 and 32 stand for the whole run, and
    // the counts below make sure there are 32 of them, each with its own wait. The chosen phase is
    // stored only after the last step.
    expect_in_order(calls(), {{"HwlVc_GetVideoBuffers", {word(capture())}},
                              {"HwlVc_SetVGAPhaseDetectMode", {word(capture()), 0, 0}},
                              {"HwlVc_SetPhaseAdjust", {word(capture()), 1, 1}},
                              {"VyrCore_SleepUs", {500}},
                              {"HwlVc_SetPhaseAdjust", {word(capture()), 2, 1}},
                              {"HwlVc_SetPhaseAdjust", {word(capture()), 32, 1}},
                              {"BCM_SetPathProperty", {0, KOVA_PROP_VIDEO_PHASE, 3}}});
    EXPECT_EQ(count("HwlVc_SetPhaseAdjust"), 32u);
    EXPECT_EQ(count("VyrCore_SleepUs"), 32u);
    // The same noise at every phase: the first.
    for (uint32_t p = 1; p <= 32; ++p) raster.noise[p] = 9;
    source.set(raster);
    {
      avsmtest::Watch watch;
      EXPECT_EQ(AVSM_AutoPhase(kHandle, &phase), 0);
    }
    EXPECT_EQ(phase, 1);
    // The least noise at the last phase.
    raster.noise[32] = 1;
    // Puts the best value at the very end of the range; a loop that stopped at 31 would see equal
    // noise everywhere and answer 1.
    source.set(raster);
    {
      avsmtest::Watch watch;
      EXPECT_EQ(AVSM_AutoPhase(kHandle, &phase), 0);
    }
    EXPECT_EQ(phase, 32);

    // The phase detection refused: phase 0 and nothing stepped.
    avsmtest::fail("HwlVc_SetVGAPhaseDetectMode", 0x14000002);
    phase = 9;
    {
      avsmtest::Watch watch;
      // Empties the calls recorded by the three runs above, so that the zero counts below speak
      // for this run alone. The fault set before it stays in force.
      steps::clear();
      out = avsmtest::printed([&] { EXPECT_EQ(AVSM_AutoPhase(kHandle, &phase), 0); });
    }
    // The 9 is replaced by 0, which is outside the valid phases 1 to 32, while the function itself
    // still returns 0. The path's phase property is left as it was, since nothing is stored.
    EXPECT_EQ(phase, 0);
    EXPECT_NE(out.find("AVSM_AutoPhase: Unable to VGA Phase Detect Mode!\n"), std::string::npos) << out;
    EXPECT_EQ(count("HwlVc_SetPhaseAdjust"), 0u);
    EXPECT_EQ(count("BCM_SetPathProperty"), 0u);
  });
}

TEST_F(AvsmAdjust, AComponentPictureIsFoundAndCentredInItsWindow) {
  in_child([] {
    running(AVSM_VIDEOOUTPUT_PRIMARY, BCM_INPUT_KIND_COMPONENT, component_signal(HWL_RECT{25, 200, 720, 1280}));
    // The picture source below is told that the capture is planar, so this has to hold before
    // anything is painted.
    ASSERT_EQ(ctx().graph.analog.videoDecode->pixelFormat, 1u) << "planar";
    avsmtest::PictureSource source(capture(), true, bright(40, 230, 700, 1400));
    AvsmVideoSignalInfo record{};
    std::string out;
    const uint64_t start = pc::now_ns();
    {
      avsmtest::Watch watch;
      out = avsmtest::printed([&] { EXPECT_EQ(AVSM_YUVAutoSync(kHandle, &record), 0); });
    }
    // First pass from the window: top 25 + 15, left 200 + 30. Second pass:
    // 60 lines short at the bottom and 110 columns at the right, halved.
    EXPECT_NE(out.find("AVSM_YUVAutoSync:   Original Video Window: (l:200, t:25) - (720, 1280)\n"), std::string::npos);
    EXPECT_NE(out.find("AVSM_YUVAutoSync:  Shifted Video Window: (l:230, t:40) - (720, 1280)\n"), std::string::npos)
        << out;
    EXPECT_NE(out.find("AVSM_YUVAutoSync:  TTT Shifted Video Window: (l:175, t:10) - (720, 1280)\n"), std::string::npos)
        << out;
    // Half of each shortfall is taken off the first pass: 40 - 30 = 10 and 230 - 55 = 175. The
    // window then covers rows 10 to 729 around a picture from 40 to 699, 30 lines free on either
    // side, and likewise 55 columns left and right.
    EXPECT_EQ(words_of(found(record)), (std::vector<uint32_t>{10, 175, 720, 1280}));
    EXPECT_EQ(words_of(capture_window()), words_of(as_captured(HWL_RECT{10, 175, 720, 1280})));
    EXPECT_GE(pc::now_ns() - start, 1'000'000'000u) << "two waits of 500 ms on the manual clock";
    EXPECT_EQ(avsmtest::calls({"VyrCore_Sleep"}).size(), 2u);
    // A rectangle is seen as words with the left in the upper half and the top in the lower, so
    // 200 << 16 | 25 is left 200, top 25. Arguments at the end, here height and width, may be left
    // out of the comparison.
    expect_in_order(calls(), {{"HwlVc_SetVideoRectangle", {word(capture()), 200u << 16 | 25u}},
                              {"VyrCore_Sleep", {500}},
                              {"HwlVc_GetPlanarBuffers", {word(capture()), HWL_VC_VIDEO_BUFFER}},
                              {"HwlVc_SetVideoRectangle", {word(capture()), 230u << 16 | 40u}},
                              {"VyrCore_Sleep", {500}},
                              {"HwlVc_SetVideoRectangle", {word(capture()), 175u << 16 | 10u}}});
  });
}

TEST_F(AvsmAdjust, AVgaPictureThroughTheComponentPathIsScannedFromTheRastersOrigin) {
  in_child([] {
    running(AVSM_VIDEOOUTPUT_PIP, BCM_INPUT_KIND_VGA, vga_signal(HWL_RECT{30, 40, 600, 800}));
    // The signal asks for pixel format 2, yet the capture holds 1, so the planar source and the
    // component measurement are the right ones despite the VGA input.
    ASSERT_EQ(ctx().graph.analog.videoDecode->pixelFormat, 1u) << "the PIP window's capture is planar";
    avsmtest::PictureSource source(capture(), true, bright(50, 60, 550, 760));
    AvsmVideoSignalInfo record{};
    {
      avsmtest::Watch watch;
      EXPECT_EQ(AVSM_YUVAutoSync(kHandle, &record), 0);
    }
    // First bright row 50 from the origin: the line below it; column 60. Then centred: 50 and 100 short.
    EXPECT_EQ(words_of(found(record)), (std::vector<uint32_t>{1, 10, 600, 800}));
    expect_in_order(calls(), {{"HwlVc_SetVideoRectangle", {word(capture()), 0}},
                              {"HwlVc_SetVideoRectangle", {word(capture()), 60u << 16 | 51u}},
                              {"HwlVc_SetVideoRectangle", {word(capture()), 10u << 16 | 1u}}});
    // A centred position that is not positive keeps the first pass's.
    source.set(bright(10, 20, 400, 500));
    {
      avsmtest::Watch watch;
      EXPECT_EQ(AVSM_YUVAutoSync(kHandle, &record), 0);
    }
    // Centring would give 11 - 105 and 20 - 160, both negative, so the first pass's row 10 + 1 and
    // column 20 stand.
    EXPECT_EQ(words_of(found(record)), (std::vector<uint32_t>{11, 20, 600, 800}));
  });
}

TEST_F(AvsmAdjust, TheCaptureMemoryIsClearedToBlackInTheCapturesLayout) {
  in_child([] {
    running(AVSM_VIDEOOUTPUT_PRIMARY, BCM_INPUT_KIND_VGA, vga_signal(HWL_RECT{0, 0, 480, 640}));
    // The base of video memory as the processor sees it; the buffer positions the capture reports
    // are offsets from here.
    auto* memory = static_cast<uint8_t*>(VyrCore_GetAperVirtBaseAddr(0, 1));
    uint32_t buffers[8] = {}, n = 0, pitch = 0;
    ASSERT_EQ(HwlVc_GetVideoBuffers(capture(), buffers, &n, &pitch), 0);
    ASSERT_EQ(n, 3u);
    // Filled with a value that is not black, over the 480 lines of the window, so that zeros found
    // afterwards can only come from the clearing.
    for (uint32_t b = 0; b < n; ++b) std::memset(memory + buffers[b], 0xEE, pitch * 480);
    std::string out;
    {
      avsmtest::Watch watch;
      out = avsmtest::printed([] { EXPECT_EQ(AVSM_ClearVCMemory(kHandle), 0); });
    }
    EXPECT_NE(out.find("\n========AVSM_ClearVCMemory======CLEAR_MODE_RGB=========================\n"),
              std::string::npos);
    for (uint32_t b = 0; b < n; ++b) {
      EXPECT_EQ(memory[buffers[b]], 0);
      // The last byte of the last line is checked as well as the first, which catches a clear that
      // stops short of pitch times height.
      EXPECT_EQ(memory[buffers[b] + pitch * 480 - 1], 0);
    }
    EXPECT_EQ(avsmtest::names({"HwlVc_Pause", "HwlVc_GetVideoBuffers", "HwlVc_Resume"}),
              (std::vector<std::string>{"HwlVc_Pause", "HwlVc_GetVideoBuffers", "HwlVc_Resume"}))
        << "a running capture is paused around it";
    // A stopped capture is cleared as it is.
    ctx().graph.analog.videoDecode->stopped = 1;
    steps::clear();
    {
      avsmtest::Watch watch;
      EXPECT_EQ(AVSM_ClearVCMemory(kHandle), 0);
    }
    // Counts are unsigned, so a sum of 0 means that neither call was made.
    EXPECT_EQ(count("HwlVc_Pause") + count("HwlVc_Resume"), 0u);
  });
}

TEST_F(AvsmAdjust, AComponentCaptureIsClearedToBlackLumaAndNeutralChroma) {
  in_child([] {
    running(AVSM_VIDEOOUTPUT_PRIMARY, BCM_INPUT_KIND_COMPONENT, component_signal(HWL_RECT{20, 0, 240, 720}));
    auto* memory = static_cast<uint8_t*>(VyrCore_GetAperVirtBaseAddr(0, 1));
    uint32_t o1 = 0, o2 = 0, s1 = 0, s2 = 0, p1 = 0, p2 = 0, n = 0, lines = 0;
    ASSERT_EQ(HwlVc_GetPlanarBuffers(capture(), 1, &o1, &o2, &s1, &s2, &p1, &p2, &n, &lines), 0);
    // Each plane is filled over the size the capture reports for it, and the checks below look at
    // the first and last byte of that same span.
    std::memset(memory + o1, 0xEE, s1);
    std::memset(memory + o2, 0xEE, s2);
    std::string out = avsmtest::printed([] { EXPECT_EQ(AVSM_ClearVCMemory(kHandle), 0); });
    EXPECT_NE(out.find("\n========AVSM_ClearVCMemory======CLEAR_MODE_YUV=========================\n"),
              std::string::npos);
    EXPECT_EQ(memory[o1], 0);
    EXPECT_EQ(memory[o1 + s1 - 1], 0);
    // Chroma is centred on 128, so zeroing this plane like the luma would leave a colour cast
    // instead of black.
    EXPECT_EQ(memory[o2], 128);
    EXPECT_EQ(memory[o2 + s2 - 1], 128);
  });
}

TEST_F(AvsmAdjust, TheCaptureRestartsWithTheSignalsWindowAndTheStoredOffsetsMoveIt) {
  in_child([] {
    VideoSignalInfo s = vga_signal(HWL_RECT{35, 40, 768, 1024});
    running(AVSM_VIDEOOUTPUT_PRIMARY, BCM_INPUT_KIND_VGA, s);
    {
      avsmtest::Watch watch;
      steps::clear();
      EXPECT_EQ(AVSM_RestartCapture(kHandle), 0);
    }
    expect_in_order(calls(), {{"HwlVc_Stop", {word(capture()), 3}},
                              {"HwlVc_SetVideoRectangle", {word(capture()), 40u << 16 | 35u}},
                              {"HwlVc_Start", {word(capture()), 3}}});

    // The stored offsets of the path, for the board's VGA source.
    avsmtest::stand_in("BCM_GetSource");
    avsmtest::stand_in("BCM_GetInputConfig");
    InputConfig board{};
    board.InputKind = BCM_INPUT_KIND_VGA;
    steps::output("BCM_GetInputConfig", 2, &board, sizeof board);
    struct Case {
      // One number stands for both positions, as property_reads() answers both alike. The top
      // moves by plus the offset and the left by minus it: 10 gives 45 and 30. Results below 0
      // become 0, as with -50 (35 - 50) and with 100 (40 - 100).
      int32_t offsets;  // the horizontal and the vertical position
      uint32_t vbi_lines;
      uint16_t top, left;
    };
    for (const Case c :
         {Case{10, 0, 45, 30}, Case{-20, 0, 15, 60}, Case{-50, 0, 0, 90}, Case{100, 0, 135, 0}, Case{10, 60, 60, 30}}) {
      // The height of the auxiliary window holds the number of VBI lines, and the top may not lie
      // above them: offset 10 gives 45, which 60 VBI lines raise to 60.
      ctx().VideoSignalInfo.AuxWindow = HWL_RECT{0, 0, static_cast<uint16_t>(c.vbi_lines), 1024};
      property_reads(c.offsets);
      std::string out;
      {
        avsmtest::Watch watch;
        out = avsmtest::printed([] { EXPECT_EQ(AVSM_SetVideoWindow(kHandle), 0); });
      }
      // Read back without as_captured(), as every expected left is even.
      EXPECT_EQ(words_of(capture_window()), (std::vector<uint32_t>{c.top, c.left, 768, 1024}))
          << "offsets " << c.offsets << ", " << c.vbi_lines << " VBI lines";
      EXPECT_NE(out.find("AVSM_SetVideoWindow : Applying VGA auto-sync offset\n"), std::string::npos);
      // The offsets are applied to the capture only. Were they written back here, each pass of the
      // loop would add to the one before.
      EXPECT_EQ(words_of(ctx().VideoSignalInfo.VideoWindow), (std::vector<uint32_t>{35, 40, 768, 1024}));
    }
    // It waits its 150 ms before it takes the module's lock.
    expect_in_order(calls(), {{"VyrCore_Sleep", {150}},
                              {"VyrCore_MutexLock", {gpAVSM->mutex}},
                              {"BCM_GetPathProperty", {0, KOVA_PROP_VIDEO_HORIZONTAL_POSITION}},
                              {"BCM_GetPathProperty", {0, KOVA_PROP_VIDEO_VERTICAL_POSITION}},
                              {"BCM_GetDestination", {0}},
                              {"BCM_GetSource", {0}},
                              {"BCM_GetInputConfig"}});
    // Another input with a YUV signal moves twice the horizontal offset.
    board.InputKind = BCM_INPUT_KIND_COMPONENT;
    // The changed board record is given out again, so that the next read of the input
    // configuration reports the component input.
    steps::output("BCM_GetInputConfig", 2, &board, sizeof board);
    ctx().VideoSignalInfo.ColorSpaceFormat = 2;
    // The last case of the loop left 60 VBI lines behind, which would lift the expected top of 45
    // to 60.
    ctx().VideoSignalInfo.AuxWindow = HWL_RECT{};
    property_reads(10);
    std::string out;
    {
      avsmtest::Watch watch;
      out = avsmtest::printed([] { EXPECT_EQ(AVSM_ApplyVgaAutoSyncOffset(kHandle), 0); });
    }
    // The horizontal offset counts twice, 40 - 2 * 10 = 20, while the vertical counts once, 35 +
    // 10 = 45.
    EXPECT_EQ(words_of(capture_window()), (std::vector<uint32_t>{45, 20, 768, 1024}));
    EXPECT_EQ(out.find("Applying VGA auto-sync offset"), std::string::npos);
  });
}

// ---- Faults mended ------------------------------------------------------------------------------------------

TEST_F(AvsmAdjust, ADigitalInstanceMeasuresNothingAndBadHandlesAreRefused) {
  in_child([] {
    const uint32_t digital = avsmtest::initialise(0);
    avsmtest::show_in_window(0, AVSM_VIDEOOUTPUT_PRIMARY);
    const uint32_t dmx = gpAVSM->dmxHandle;
    AvsmVideoSignalInfo record{};
    // A pattern over the whole record, so that the byte comparison below notices a write to any
    // field.
    std::memset(&record, 0x33, sizeof record);
    const AvsmVideoSignalInfo untouched = record;
    int32_t clock = 5, phase = 6;
    {
      avsmtest::Watch watch;
      steps::clear();
      // Clearing answers 1 for an instance without a capture, where the measurements and the
      // restart answer 0. In both cases no capture call is made and the caller's values stay as
      // they were.
      EXPECT_EQ(AVSM_ClearVCMemory(digital), 1);
      EXPECT_EQ(AVSM_AutoSync(digital, &record), 0);
      EXPECT_EQ(AVSM_YUVAutoSync(digital, &record), 0);
      EXPECT_EQ(AVSM_AutoClock(digital, &clock, &record), 0);
      EXPECT_EQ(AVSM_AutoPhase(digital, &phase), 0);
      EXPECT_EQ(AVSM_RestartCapture(digital), 0);
    }
    EXPECT_EQ(avsmtest::calls_of("HwlVc_").size(), 0u);
    EXPECT_EQ(count("BCM_SetPathProperty"), 0u);
    EXPECT_EQ(std::memcmp(&record, &untouched, sizeof record), 0);
    EXPECT_EQ(clock, 5);
    EXPECT_EQ(phase, 6);
    EXPECT_EQ(gpAVSM->dmxHandle, dmx);
    // Each differs from kHandle in one part: 0x105 in the low byte, 0x407 and 0xFF07 in the bits
    // above it. All three must be refused before an instance is looked up or an output written.
    for (const uint32_t bad : {0x105u, 0x407u, 0xFF07u}) {
      EXPECT_EQ(AVSM_ClearVCMemory(bad), AVSM_ERROR_BAD_HANDLE);
      EXPECT_EQ(AVSM_AutoSync(bad, &record), AVSM_ERROR_BAD_HANDLE);
      EXPECT_EQ(AVSM_YUVAutoSync(bad, &record), AVSM_ERROR_BAD_HANDLE);
      EXPECT_EQ(AVSM_AutoClock(bad, &clock, nullptr), AVSM_ERROR_BAD_HANDLE);
      EXPECT_EQ(AVSM_AutoPhase(bad, &phase), AVSM_ERROR_BAD_HANDLE);
      EXPECT_EQ(AVSM_RestartCapture(bad), AVSM_ERROR_BAD_HANDLE);
      EXPECT_EQ(AVSM_ApplyVgaAutoSyncOffset(bad), AVSM_ERROR_BAD_HANDLE);
    }
  });
}

TEST_F(AvsmAdjust, BuffersTheCaptureReportsOutsideVideoMemoryAreNeitherReadNorWritten) {
  in_child([] {
    running(AVSM_VIDEOOUTPUT_PRIMARY, BCM_INPUT_KIND_VGA, vga_signal(HWL_RECT{35, 40, 768, 1024}));
    const uint32_t size = VyrCore_GetAperSize(0, 1);
    ASSERT_GT(size, 0u);
    // The last buffer runs past the end of video memory, the others lie beyond it.
    const uint32_t beyond[3] = {size - 4096, size + 0x100000, 0xFFFFF000};
    // The capture is stopped before its buffers are exchanged, so that they do not change under a
    // running capture.
    ASSERT_EQ(HwlVc_Stop(capture(), 3), 0);
    ASSERT_EQ(HwlVc_SetVideoBuffers(capture(), beyond, 3, 4096), 0);
    auto* memory = static_cast<uint8_t*>(VyrCore_GetAperVirtBaseAddr(0, 1));
    // Marks the one page of the first buffer that does exist. Its last byte must survive, so a
    // buffer that fits only in part is skipped whole and not cleared up to the end of memory.
    std::memset(memory + size - 4096, 0x77, 4096);
    AvsmVideoSignalInfo record{};
    int32_t phase = 0, clock = 0;
    {
      avsmtest::Watch watch;
      EXPECT_EQ(AVSM_ClearVCMemory(kHandle), 0);
      EXPECT_EQ(AVSM_AutoSync(kHandle, &record), 0);
      EXPECT_EQ(AVSM_AutoPhase(kHandle, &phase), 0);
      EXPECT_EQ(AVSM_AutoClock(kHandle, &clock, nullptr), 0);
    }
    EXPECT_EQ(memory[size - 1], 0x77) << "a buffer that does not fit is not cleared";
    EXPECT_EQ(words_of(found(record)), (std::vector<uint32_t>{35, 40, 768, 1024})) << "nothing bright found";
    // With no buffer to read, no phase is less noisy than another, and the tie goes to the first.
    EXPECT_EQ(phase, 1);
    EXPECT_EQ(clock, 0);
  });
}

// A failing capture call gives a failure line with the call's own text,
// and the measurement goes on. Each case runs on a machine of its own, as
// every scenario does: a child started right after another on the same
// machine would meet the first one's close still being worked off.
struct FailingCall {
  // Selects the signal the capture is set up with and, with it, the planar or packed layout of the
  // picture source.
  bool component;
  int32_t (*operation)();
  const char* call;
  // Must match the traced text character for character, including the spaces inside the brackets,
  // which differ from call to call.
  const char* text;
};

// Gives the measurement the plain signature FailingCall holds. The record is dropped, as these
// cases look only at the return value and the printed lines.
int32_t measure_sync() {
  AvsmVideoSignalInfo record{};
  return AVSM_AutoSync(kHandle, &record);
}
int32_t measure_yuv() {
  AvsmVideoSignalInfo record{};
  return AVSM_YUVAutoSync(kHandle, &record);
}
int32_t restart_capture() { return AVSM_RestartCapture(kHandle); }

class AvsmAdjustFailing : public avsmtest::Board, public testing::WithParamInterface<FailingCall> {};

TEST_P(AvsmAdjustFailing, ACaptureCallIsTracedWithItsText) {
  const FailingCall& c = GetParam();
  in_child([&] {
    const HWL_RECT window{35, 40, 768, 1024};
    if (c.component) {
      running(AVSM_VIDEOOUTPUT_PRIMARY, BCM_INPUT_KIND_COMPONENT, component_signal(window));
    } else {
      running(AVSM_VIDEOOUTPUT_PRIMARY, BCM_INPUT_KIND_VGA, vga_signal(window));
    }
    avsmtest::PictureSource source(capture(), c.component, bright(40, 45, 700, 1000));
    // Set only once the setup is done: running() starts the capture itself and asserts success, so
    // an earlier fault would be met there and not in the operation under test.
    avsmtest::fail(c.call, 0x14000005);
    std::string out;
    {
      avsmtest::Watch watch;
      out = avsmtest::printed([&] { EXPECT_EQ(c.operation(), 0) << c.call; });
    }
    // What follows a failed call may fail in turn; the failed call gives one line.
    std::vector<std::string> lines;
    for (const std::string& l : avsmtest::failure_lines(out)) {
      // Keeps only lines with the injected code; the space after it prevents a match with a longer
      // number.
      if (l.find("code=0x14000005 ") != std::string::npos) lines.push_back(l);
    }
    // A measurement makes some of these calls twice, such as HwlVc_Stop before and after the scan,
    // so a single line also means that the code was reported for one of them only.
    ASSERT_EQ(lines.size(), 1u) << c.text << "\n" << out;
    // Searching backwards from position 0 can match only at the start, so this tests the prefix.
    // The number after it is left unchecked, which lets the module's source lines move.
    EXPECT_EQ(lines[0].rfind("KOVA/TMW/AVSM/AVSM:line ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(std::string(" ") + c.text + " FAILED : code=0x14000005 "), std::string::npos) << lines[0];
  });
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    CaptureCalls, AvsmAdjustFailing,
    testing::Values(
        FailingCall{false, measure_sync, "HwlVc_Stop", "HwlVc_Stop( VcHandle, HWL_VC_CAP_VIDEO|HWL_VC_CAP_VBI )"},
        FailingCall{false, measure_sync, "HwlVc_SetVideoRectangle", "HwlVc_SetVideoRectangle( VcHandle, VideoWindow )"},
        FailingCall{false, measure_sync, "HwlVc_Start", "HwlVc_Start( VcHandle, HWL_VC_CAP_VIDEO|HWL_VC_CAP_VBI )"},
        FailingCall{false, measure_sync, "HwlVc_Pause", "HwlVc_Pause(VcHandle, (HWL_VC_CAP_VBI | HWL_VC_CAP_VIDEO))"},
        FailingCall{false, measure_sync, "HwlVc_Resume", "HwlVc_Resume(VcHandle, (HWL_VC_CAP_VBI | HWL_VC_CAP_VIDEO))"},
        FailingCall{false, measure_sync, "HwlVc_GetVideoBuffers",
                    "HwlVc_GetVideoBuffers(VcHandle, &BufferArray[0], &NumBuffers, &Pitch)"},
        FailingCall{false, restart_capture, "HwlVc_SetVideoRectangle",
                    "HwlVc_SetVideoRectangle( VcHandle, (HWL_RECT) VideoSignalInfo.VideoWindow )"},
        FailingCall{true, measure_yuv, "HwlVc_GetPlanarBuffers",
                    "HwlVc_GetPlanarBuffers(VcHandle, HWL_VC_VIDEO_BUFFER, &plane1Offset, &plane2Offset, &plane1Size, "
                    "&plane2Size, &Pitch, &Pitch, &numBuffers, &BufferHeight)"}));
// clang-format on

}  // namespace
