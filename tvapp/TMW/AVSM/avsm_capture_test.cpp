// The capture configuration on the real capture component of a host
// machine: a signal turned into the capture's scaling, colour path,
// rectangles and buffer layouts (read back from the capture) with the
// output's line buffer, the digital decoder's FIFO and frame stores (read
// back from the stream interface and the decoder), the signal checks, the
// field reports and the video-delay measurement; and the faults mended: a
// digital instance, a handle past the four instances, a null record, the
// capture's alignments missing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/chip/chip.h"
#include "tvapp/BCM/base/bcm_records.h"
#include "tvapp/TMW/AVSM/AVSM.h"
#include "tvapp/TMW/AVSM/avsm_context.h"
#include "tvapp/TMW/AVSM/avsm_ops.h"
#include "tvapp/TMW/AVSM/avsm_testing.h"
#include "tvapp/chiplib/capture/hwl_vc.h"
#include "tvapp/chiplib/overlay/hwl_ovl.h"
#include "tvapp/chiplib/overlay/ovl_api.h"
#include "tvapp/chiplib/overlay/ovl_state.h"
#include "tvapp/chiplib/transport/si/hwl_si.h"
#include "tvapp/chiplib/transport/vdc/hwl_vdc.h"

namespace {

using avsmtest::Call;
using avsmtest::calls;
using avsmtest::count;
using avsmtest::expect_in_order;
using avsmtest::kAny;
using avsmtest::word;

// The arguments run width then height, but HWL_RECT is filled top, left, height, width, so the two
// swap places on the VideoWindow line. Fields not set here, such as AuxWindow, PixelRate and
// Unsupported, stay zero, and a test that needs them sets them on the returned copy.
VideoSignalInfo signal_of(uint16_t width, uint16_t height, uint32_t frame_type, uint32_t colour_space,
                          uint32_t pixel_format) {
  VideoSignalInfo s{};
  s.FrameType = frame_type;
  s.VideoWindow = HWL_RECT{0, 0, height, width};
  s.VideoAspectRatio = 3;
  s.ColorSpaceFormat = colour_space;
  s.PixelFormat = pixel_format;
  s.FrameRateCode = 9;
  s.hSyncPolarity = 1;
  s.vSyncPolarity = 0;
  return s;
}

// ---- The signal checks (tables) ------------------------------------------------------------------------

TEST(AvsmSignalChecks, StandardSupportedAndLargePictures) {
  // The rows are chosen in near pairs, so that one changed field flips one answer. 1024 x 768 is
  // not standard in colour space 1 but is in 2; 1440 x 480 is supported at rate code 9 but not at
  // 8; 720 x 480 is not large, while 800 x 480 and 720 x 481 are.
  struct Case {
    uint16_t width, height;
    uint32_t frame_type, colour_space, rate;
    bool standard, supported, large;
  };
  // clang-format off
  const Case cases[] = {
      {720, 480, 5, 1, 9, true, false, false},    {1280, 720, 5, 1, 9, true, false, true},
      {1920, 1080, 5, 1, 9, true, false, true},   {1024, 768, 5, 1, 9, false, false, true},
      {720, 240, 3, 1, 9, true, true, false},     {720, 288, 3, 1, 9, true, true, false},
      {1920, 540, 3, 1, 9, true, true, true},     {1920, 544, 3, 1, 9, true, true, true},
      {720, 480, 3, 1, 9, false, false, false},   {1024, 768, 5, 2, 9, true, false, true},
      {1280, 720, 5, 2, 9, true, true, true},     {1920, 1080, 5, 3, 9, true, true, true},
      {640, 480, 5, 3, 9, true, true, false},     {720, 480, 5, 3, 9, true, true, false},
      {1440, 480, 5, 2, 9, true, true, true},     {1440, 480, 5, 2, 8, true, false, true},
      {800, 480, 5, 2, 9, true, false, true},     {720, 481, 5, 2, 9, true, false, true},
  };
  // clang-format on
  for (const Case& c : cases) {
    VideoSignalInfo s = signal_of(c.width, c.height, c.frame_type, c.colour_space, 1);
    s.FrameRateCode = c.rate;
    const std::string what = std::to_string(c.width) + " x " + std::to_string(c.height) + " type " +
                             std::to_string(c.frame_type) + " space " + std::to_string(c.colour_space);
    EXPECT_EQ(avsm_is_standard_resolution(&s), c.standard) << what;
    EXPECT_EQ(avsm_is_supported_video_format(&s), c.supported) << what;
    EXPECT_EQ(avsm_is_large_picture(&s), c.large) << what;
    // The exported check takes its own record type, filled here byte for byte from the internal
    // one. This holds only while AvsmVideoSignalInfo is at least as big as VideoSignalInfo and has
    // the same layout, so a field added to one must be added to the other.
    AvsmVideoSignalInfo record{};
    std::memcpy(&record, &s, sizeof s);
    EXPECT_EQ(AVSM_IsStandardResolution(&record), c.standard ? 1 : 0) << what << ": the middleware's record";
  }
  // A null record counts as not standard in both the internal and the exported form; neither may
  // read through the pointer.
  EXPECT_FALSE(avsm_is_standard_resolution(nullptr));
  EXPECT_EQ(AVSM_IsStandardResolution(nullptr), 0);
}

// ---- On the real capture ---------------------------------------------------------------------------------

class AvsmCapture : public avsmtest::Board {};

// This is an index into gpAVSM->instanceContext, not a handle. Some functions under test take the
// index and others take the handle that analogue_in returns, so the two must not be mixed up.
constexpr uint32_t kAnalog = 1;

// Instance 1 of a module of two instances, shown in a window with an input
// of a kind: its handle.
uint32_t analogue_in(uint32_t window, uint32_t kind) {
  // Instance 0 is brought up first and its handle dropped; the tests use that instance as the
  // digital one, and instance 1 holds the analogue graph that capture() reads.
  avsmtest::initialise(0);
  const uint32_t h = avsmtest::initialise(1);
  avsmtest::show_in_window(kAnalog, window);
  InputConfig& input = gpAVSM->instanceContext[kAnalog].InputConfig;
  input.InputKind = kind;
  // These are plain defaults. Tests that check how the port settings travel overwrite the record,
  // or single fields of it, before they configure the capture.
  input.UdvPortConfig = BcmUdvPortConfig{0, 1, 0, 0, 0, 1, 11, 20};
  return h;
}

// The analogue member of the graph is read without looking at graphType, so this may be called
// only after analogue_in has set up instance 1. The pointer is fetched afresh on each call and not
// kept.
AVSM_ANALOG_VIDEO_DECODE* capture() { return gpAVSM->instanceContext[kAnalog].graph.analog.videoDecode; }
// The connected handle is cast straight to the capture component's own record, which lets the
// tests read state that has no getter, such as Planar and the VBI buffer addresses.
VcInstance* capture_record() { return static_cast<VcInstance*>(capture()->hVcConnected); }

// With no call of that name the result has an empty word list, so a test checks words.size()
// before it indexes, or else relies on the call having been made.
Call last(const std::string& name) {
  const std::vector<Call> all = calls({name});
  return all.empty() ? Call{name, {}} : all.back();
}

struct Planes {
  uint32_t o1 = 0, o2 = 0, s1 = 0, s2 = 0, p1 = 0, p2 = 0, count = 0, height = 0;
};
// EXPECT_EQ is used because the ASSERT macros need a function that returns void. If the read
// fails, the test is marked as failed and goes on with whatever the getter left, which is zeros
// where it wrote nothing.
Planes planes() {
  Planes p;
  EXPECT_EQ(HwlVc_GetPlanarBuffers(capture()->hVcConnected, HWL_VC_VIDEO_BUFFER, &p.o1, &p.o2, &p.s1, &p.s2, &p.p1,
                                   &p.p2, &p.count, &p.height),
            0);
  return p;
}

TEST_F(AvsmCapture, A1920x540HdmiSignalIsCaptured1408WideInTheMainWindowAnd1280InThePip) {
  in_child([] {
    const uint32_t h = analogue_in(AVSM_VIDEOOUTPUT_PRIMARY, BCM_INPUT_KIND_HDMI);
    // The number of windows on screen decides the number of buffers, so the PIP is marked as not
    // connected to get the single-window layout of 8.
    gpAVSM->videoOutput[AVSM_VIDEOOUTPUT_PIP].connected = 0;
    const VideoSignalInfo s = signal_of(1920, 540, 3, 2, 1);
    {
      // The watch lives just for the configuring call. The recorded calls can still be read after
      // the block, while the read-backs below go to the capture itself.
      avsmtest::Watch watch;
      EXPECT_EQ(ConfigVideoCaptureProperties(h, &s), 0);
    }
    const AVSM_INSTANCE_CONTEXT& ctx = gpAVSM->instanceContext[kAnalog];
    // The factor is fixed point with 20 fraction bits: 1920 / 1408 x 1048576 = 1429876.36, cut to
    // 1429876. The vertical ratio stays at 0x100000, which is 1.0, because the 540 lines are not
    // scaled.
    EXPECT_EQ(ctx.vcScaleFactor, 1429876u) << "1920 / 1408";
    EXPECT_EQ(ctx.vcScaleRatio, 0x100000u);
    const Call ratio = last("HwlVc_SetScalerRatioCoeff");
    ASSERT_EQ(ratio.words.size(), 6u);
    EXPECT_EQ(ratio.words[1], 1u);
    EXPECT_EQ(ratio.words[2], 1429876u);
    EXPECT_EQ(ratio.words[3], 1408u);
    // The capture holds a planar layout of 1408-pixel lines and a 1408-wide active window.
    Planes p = planes();
    // 1408 is 11 x 128, so it already sits on the 128-byte pitch and the pitch equals the width. A
    // 720-pixel line, by contrast, is rounded up to 768.
    EXPECT_EQ(p.p1, 1408u);
    EXPECT_EQ(p.count, 8u);
    EXPECT_EQ(p.height, 540u);
    EXPECT_EQ(capture_record()->Planar, 1u);
    HWL_RECT active{};
    ASSERT_EQ(HwlVc_GetVgaActiveWindow(capture()->hVcConnected, &active), 0);
    EXPECT_EQ(active.width, 1408u);
    // The start values are not zero, so an expected value of zero can come only from the getter
    // having written it.
    uint32_t space = 9, format = 9;
    ASSERT_EQ(HwlVc_GetInputColorSpace(capture()->hVcConnected, &space), 0);
    ASSERT_EQ(HwlVc_GetPixelColorFormat(capture()->hVcConnected, &format), 0);
    EXPECT_EQ(space, HWL_VC_CAP_VIDEO_COLOR_YUV);
    EXPECT_EQ(format, HWL_VC_CAP_VIDEO_FORMAT422);
    EXPECT_EQ(capture()->pixelFormat, 1u) << "the scaler's set-up leaves the planar layout";
    // 1920 x 540 fields use the 1408-wide line buffer.
    const Call lb = last("HwlOvl_LBSetBuffer");
    ASSERT_GE(lb.words.size(), 7u);
    // Slot 3 of lbSize is the one picked for this signal. The line buffer test further down gives
    // the four slots different sizes and checks the choice for more pictures.
    EXPECT_EQ(lb.words[4], gpAVSM->videoOutput[AVSM_VIDEOOUTPUT_PRIMARY].graph.lbSize[3]);

    // The same signal in the PIP window: scaled by 1.5 to 1280.
    avsmtest::show_in_window(kAnalog, AVSM_VIDEOOUTPUT_PIP);
    {
      avsmtest::Watch watch;
      // The first pass's calls are dropped, so that last() below cannot return one of them if the
      // second pass made no such call.
      steps::clear();
      EXPECT_EQ(ConfigVideoCaptureProperties(h, &s), 0);
    }
    // 1920 / 1280 = 1.5, and 1.5 x 0x100000 = 0x180000. The target of 1280 is 10 x 128, so again
    // the pitch needs no rounding.
    EXPECT_EQ(ctx.vcScaleFactor, 0x180000u);
    EXPECT_EQ(last("HwlVc_SetScalerRatioCoeff").words[3], 1280u);
    p = planes();
    EXPECT_EQ(p.p1, 1280u);
    EXPECT_EQ(p.count, 4u) << "a second window on screen";
    EXPECT_GE(p.o1, g_avsmRegions.base2) << "the PIP window's layout lies in region 2";
  });
}

TEST_F(AvsmCapture, Interlaced480UsesEightPlanarBuffersAndTheFieldLineBufferOrSixWithTheLineBufferIdle) {
  in_child([] {
    const uint32_t h = analogue_in(AVSM_VIDEOOUTPUT_PRIMARY, BCM_INPUT_KIND_COMPOSITE);
    gpAVSM->videoOutput[AVSM_VIDEOOUTPUT_PIP].connected = 0;
    InputConfig& input = gpAVSM->instanceContext[kAnalog].InputConfig;
    // The values differ from the defaults of analogue_in so that their path can be followed: 2
    // arrives at HwlVc_SetCapBusUsed, 12 at HwlVc_SetVideoFormat and 21 at HwlVc_SetVbiFormat in
    // the ordered list below.
    input.UdvPortConfig = BcmUdvPortConfig{0, 2, 0, 1, 1, 3, 12, 21};
    VideoSignalInfo s = signal_of(720, 240, 3, 3, 1);
    s.VideoWindow.top = 10;
    s.AuxWindow = HWL_RECT{2, 0, 20, 1440};  // VBI lines 2 to 21
    {
      avsmtest::Watch watch;
      EXPECT_EQ(ConfigVideoCaptureProperties(h, &s), 0);
    }
    Planes p = planes();
    EXPECT_EQ(p.count, 8u);
    EXPECT_EQ(p.p1, 768u) << "720 pixels on the overlay's 128-byte pitch";
    EXPECT_EQ(p.height, 240u);
    // One plane set is buffers x pitch x lines: 8 x 768 x 240 = 1474560 bytes. It uses the rounded
    // pitch of 768, not the picture width of 720.
    EXPECT_EQ(p.s1, 8u * 768 * 240);
    EXPECT_EQ(p.o1, g_avsmRegions.base1) << "the layout starts at the bottom of region 1";
    EXPECT_EQ(p.o2, p.o1 + p.s1) << "the chroma plane follows at the buffer alignment x 4";
    EXPECT_EQ(capture_record()->VideoBufferCount, 8u) << "the capture took the whole set";
    // The VBI blocks: 20 lines of 1440 bytes each, one per buffer.
    EXPECT_EQ(capture_record()->VbiBufferCount, 8u);
    EXPECT_GE(capture_record()->VbiBuffers[0], p.o2 + p.s1) << "above the chroma plane";
    // The VBI blocks lie back to back, each 20 x 1440 = 28800 bytes after the one before. A gap or
    // an overlap here would mean that the block size and the VBI rectangle no longer agree.
    for (uint32_t i = 1; i < 8; ++i) {
      EXPECT_EQ(capture_record()->VbiBuffers[i] - capture_record()->VbiBuffers[i - 1], 20u * 1440) << "block " << i;
    }
    // The picture starts below the VBI lines; the port settings are the input's.
    HWL_RECT rect{};
    ASSERT_EQ(HwlVc_GetVideoRectangle(capture()->hVcConnected, &rect), 0);
    EXPECT_EQ(rect.top, 22u) << "VBI top 2 + 20 lines";
    // The list fixes the order of the calls as well as their values. The format and rectangle
    // calls come before the buffer calls, because the layouts are worked out for the picture that
    // those calls describe. kAny stands for a word that is not checked, such as the capture's
    // handle.
    expect_in_order(calls(), {{"HwlVc_SetCapBusUsed", {kAny, 2}},
                              {"HwlVc_SetStreamFormat", {kAny, 1}},
                              {"HwlVc_CapDeAvailable", {kAny, 1}},
                              {"HwlVc_SetVideoFormat", {kAny, 12}},
                              {"HwlVc_SetColorConvTransferCharacteristics", {kAny, 3}},
                              {"HwlVc_SetPixelColorFormat", {kAny, 1}},
                              {"HwlVc_SetCaptureType", {kAny, 3}},
                              {"HwlVc_SetVbiFormat", {kAny, 21}},
                              {"HwlVc_SetVideoRectangle"},
                              {"HwlVc_SetPlanarBuffers", {kAny, 1, kAny, kAny, kAny, kAny, 768, 768, 8, 240}},
                              {"HwlOvl_LBSetBuffer"},
                              {"HwlVc_SetVbiBuffers", {kAny, kAny, 8}},
                              {"HwlVc_SetVideoBuffSwitchMode", {kAny, HWL_VC_BUFF_DOUBLE}},
                              {"HwlVc_SetAspectRatio", {kAny, 3}}});
    // The standard-definition field line buffer with feature mask 0x409, placed in region 1.
    const AVSM_VIDEO_OUTPUT_GRAPH& primary = gpAVSM->videoOutput[AVSM_VIDEOOUTPUT_PRIMARY].graph;
    Call lb = last("HwlOvl_LBSetBuffer");
    ASSERT_GE(lb.words.size(), 7u);
    EXPECT_EQ(lb.words[0], word(primary.hLb));
    EXPECT_EQ(lb.words[2], 1u) << "LBMode";
    // Just the low byte of this word is compared, as the Enable flag is read from there; the upper
    // bytes are left out of the check.
    EXPECT_EQ(lb.words[3] & 0xFF, 1u) << "Enable";
    EXPECT_EQ(lb.words[4], primary.lbSize[0]);
    EXPECT_EQ(lb.words[5] % 4096, 0u);
    // The line buffer lies above the last VBI block although HwlOvl_LBSetBuffer is called before
    // HwlVc_SetVbiBuffers. The order of addresses in the region is thus not the order in which the
    // addresses are handed over.
    EXPECT_GT(lb.words[5], capture_record()->VbiBuffers[7]);
    EXPECT_EQ(lb.words[6], 0x409u);
    EXPECT_EQ(primary.LbOptions.features, 0x409u);

    // With a PIP window on screen: 6 buffers, the line buffer reserved but idle.
    gpAVSM->videoOutput[AVSM_VIDEOOUTPUT_PIP].connected = 1;
    {
      avsmtest::Watch watch;
      steps::clear();
      EXPECT_EQ(ConfigVideoCaptureProperties(h, &s), 0);
    }
    p = planes();
    EXPECT_EQ(p.count, 6u);
    EXPECT_EQ(capture_record()->VideoBufferCount, 6u);
    lb = last("HwlOvl_LBSetBuffer");
    ASSERT_GE(lb.words.size(), 7u);
    // The overlay is told mode 1 with enable, size, address and features all zero, while LbOptions
    // in the output graph keeps the features and the size, as the two checks after this one show.
    // Code that wants to know whether a line buffer is in use cannot rely on LbOptions.features
    // alone.
    EXPECT_EQ((std::vector<uint32_t>{lb.words[2], lb.words[3] & 0xFF, lb.words[4], lb.words[5], lb.words[6]}),
              (std::vector<uint32_t>{1, 0, 0, 0, 0}))
        << "LBMode 1 and nothing else";
    EXPECT_EQ(primary.LbOptions.features, 0x409u) << "the line buffer stays reserved";
    EXPECT_EQ(primary.LbOptions.mode2, primary.lbSize[0]);
  });
}

TEST_F(AvsmCapture, AnHdmiRgb1080pSignalInTheMainWindowIsCapturedPackedInThreeBuffers) {
  in_child([] {
    const uint32_t h = analogue_in(AVSM_VIDEOOUTPUT_PRIMARY, BCM_INPUT_KIND_HDMI);
    gpAVSM->videoOutput[AVSM_VIDEOOUTPUT_PIP].connected = 0;
    // Frame type 5, colour space 1 and pixel format 2 take the packed path. The HDMI tests with
    // 1920 x 540 fields use type 3, space 2 and format 1 and end in the planar layout.
    const VideoSignalInfo s = signal_of(1920, 1080, 5, 1, 2);
    {
      avsmtest::Watch watch;
      EXPECT_EQ(ConfigVideoCaptureProperties(h, &s), 0);
    }
    const HWL_HANDLE vc = capture()->hVcConnected;
    uint32_t space = 9, format = 9;
    ASSERT_EQ(HwlVc_GetInputColorSpace(vc, &space), 0);
    ASSERT_EQ(HwlVc_GetPixelColorFormat(vc, &format), 0);
    EXPECT_EQ(space, HWL_VC_CAP_VIDEO_COLOR_RGB);
    EXPECT_EQ(format, HWL_VC_CAP_VIDEO_FORMAT444);
    EXPECT_EQ(capture_record()->Planar, 0u) << "packed";
    // The getter is given no capacity, so the array must hold as many buffers as a layout may
    // have; 8 is the largest count these tests expect.
    uint32_t buffers[8] = {}, n = 0, pitch = 0;
    ASSERT_EQ(HwlVc_GetVideoBuffers(vc, buffers, &n, &pitch), 0);
    EXPECT_EQ(n, 3u);
    EXPECT_EQ(pitch, 1920u * 4) << "4 bytes a pixel";
    EXPECT_EQ(buffers[0], g_avsmRegions.base1);
    // A packed buffer takes 7680 x 1080 = 8294400 bytes, and the second starts right after the
    // first. Three of them come to 24883200 bytes, which must end within the pool.
    EXPECT_EQ(buffers[1], buffers[0] + pitch * 1080);
    EXPECT_EQ(chip::reg_peek(AVSM_PACKED_BUFFER_REG), buffers[0]) << "the first buffer's offset";
    EXPECT_LE(buffers[2] + pitch * 1080, g_avsmRegions.base1 + AVSM_POOL_BYTES) << "inside the pool";
    EXPECT_EQ(count("HwlVc_SetPlanarBuffers"), 0u);
    // The capture's colour path is set directly, its line buffer switched off.
    expect_in_order(calls(), {{"HwlVc_SetCapPortWidth", {kAny, HWL_VC_CAP_PORT_WIDTH16}},
                              {"HwlVc_SetInputColorSpace", {kAny, 1}},
                              {"HwlVc_SetPixelColorFormat", {kAny, 2}},
                              {"HwlVc_SetColorConvMode", {kAny, 0, 1, 1}},
                              {"HwlVc_SetScalerRatioCoeff", {kAny, 1, 0x100000, 1920}},
                              {"HwlVc_SetCaptureHVSyncPolarity", {kAny, 1, 0}},
                              {"HwlVc_SetCaptureMode", {kAny, 1, 0}},
                              {"HwlOvl_LBSetBuffer"},
                              {"HwlVc_SetVideoBuffers", {kAny, kAny, 3, 7680}}});
    // HwlVc_Stop marks the scaler path: it is absent for the packed capture and is seen once when
    // the same signal goes to the PIP window below.
    EXPECT_EQ(count("HwlVc_Stop"), 0u) << "no scaler set-up";
    const AVSM_VIDEO_OUTPUT_GRAPH& primary = gpAVSM->videoOutput[AVSM_VIDEOOUTPUT_PRIMARY].graph;
    EXPECT_EQ(primary.LbOptions.enable, 0u);
    EXPECT_EQ(primary.LbOptions.mode1, 0u);

    // In the PIP window the same signal goes through the scaler into the planar layout.
    avsmtest::show_in_window(kAnalog, AVSM_VIDEOOUTPUT_PIP);
    // A locked HDMI signal of 1080 lines with two windows on screen is refused the full capture,
    // as the table in the reduced PIP test shows, but a signal without lock is given it. Reporting
    // no lock keeps this case on the full capture, through the scaler.
    avsmtest::stand_in("BCM_GetLockStatus");
    const uint32_t unlocked = 0;
    steps::output("BCM_GetLockStatus", 1, &unlocked, sizeof unlocked);
    {
      avsmtest::Watch watch;
      steps::clear();
      EXPECT_EQ(ConfigVideoCaptureProperties(h, &s), 0);
    }
    EXPECT_EQ(count("HwlVc_Stop"), 1u);
    EXPECT_EQ(capture_record()->Planar, 1u);
    EXPECT_EQ(planes().count, 4u) << "a 1920 x 1080 picture";
  });
}

TEST_F(AvsmCapture, ASignalWithoutASizeChangesNothing) {
  in_child([] {
    const uint32_t h = analogue_in(AVSM_VIDEOOUTPUT_PRIMARY, BCM_INPUT_KIND_VGA);
    // A good signal is configured first, so that there is a stored signal and a rectangle for the
    // empty ones to leave alone.
    const VideoSignalInfo before = signal_of(1024, 768, 5, 1, 2);
    EXPECT_EQ(ConfigVideoCaptureProperties(h, &before), 0);
    HWL_RECT rect{};
    ASSERT_EQ(HwlVc_GetVideoRectangle(capture()->hVcConnected, &rect), 0);
    // One window has no height and the other no width. Either zero alone must be enough to stop
    // the configuration, so a check that asks for both to be zero would fail here.
    for (const HWL_RECT window : {HWL_RECT{0, 0, 0, 720}, HWL_RECT{0, 0, 480, 0}}) {
      VideoSignalInfo empty = signal_of(0, 0, 3, 3, 1);
      empty.VideoWindow = window;
      {
        avsmtest::Watch watch;
        steps::clear();
        // An empty signal is not an error to the caller: the function returns 0 and does nothing.
        EXPECT_EQ(ConfigVideoCaptureProperties(h, &empty), 0);
      }
      // The message after the check is evaluated only when the check fails, so calls()[0] is not
      // read while the list is empty.
      EXPECT_TRUE(avsmtest::calls().empty()) << avsmtest::calls()[0].name;
      // The stored signal is still the earlier one, byte for byte. The size check must therefore
      // come before the new signal is copied into the context.
      EXPECT_EQ(std::memcmp(&gpAVSM->instanceContext[kAnalog].VideoSignalInfo, &before, sizeof before), 0);
      HWL_RECT now{};
      ASSERT_EQ(HwlVc_GetVideoRectangle(capture()->hVcConnected, &now), 0);
      EXPECT_EQ(std::memcmp(&now, &rect, sizeof now), 0);
    }
  });
}

TEST_F(AvsmCapture, TheInputsOwnSettingsAndTheCaptureSource) {
  in_child([] {
    const uint32_t h = analogue_in(AVSM_VIDEOOUTPUT_PRIMARY, BCM_INPUT_KIND_COMPONENT);
    gpAVSM->videoOutput[AVSM_VIDEOOUTPUT_PIP].connected = 0;
    InputConfig& input = gpAVSM->instanceContext[kAnalog].InputConfig;
    struct Case {
      uint32_t port, source;
    };
    // Ports 6, 5 and 12 have sources of their own, namely 5, 4 and 6. Ports 0 and 7 stand for the
    // rest and get source 1.
    for (const Case c : {Case{6, 5}, Case{5, 4}, Case{12, 6}, Case{0, 1}, Case{7, 1}}) {
      input.UdvPortConfig.CapturePort = c.port;  // any other port: the internal source
      input.UdvPortConfig.StreamFormat = 3;
      VideoSignalInfo s = signal_of(1920, 540, 3, 2, 1);
      s.AuxWindow = HWL_RECT{0, 0, 10, 1920};
      {
        avsmtest::Watch watch;
        steps::clear();
        EXPECT_EQ(ConfigVideoCaptureProperties(h, &s), 0);
      }
      const uint32_t source = c.source;
      // The source is selected twice in one pass, near the start and again after the aspect ratio,
      // and both calls must carry the same value. Dropping either one, or moving the last one
      // forward, breaks this order.
      expect_in_order(calls(), {{"HwlAvdc_SetConfig", {word(capture()->hAVDC_YPrPb), 18, 1920}},
                                {"HwlVc_SetCapPortInpSrc", {kAny, source}},
                                {"HwlVc_SetCcXdsWindow", {kAny, 10, 2}},
                                {"HwlVC_SetFirstFieldDetectRange", {kAny, 0, 800, 1}},
                                {"HwlVc_SetAspectRatio"},
                                {"HwlVc_SetCapPortInpSrc", {kAny, source}}});
      EXPECT_EQ(gpAVSM->instanceContext[kAnalog].vcScaleFactor, 1429876u) << "component fields to 1408 as well";
      // Five more VBI lines a buffer for the component input.
      EXPECT_EQ(capture_record()->VbiBuffers[1] - capture_record()->VbiBuffers[0], 15u * 1920);
    }
  });
}

TEST_F(AvsmCapture, TheReducedPipCaptureWhenTheSecondWindowCannotTakeTheWholeSignal) {
  in_child([] {
    analogue_in(AVSM_VIDEOOUTPUT_PRIMARY, BCM_INPUT_KIND_VGA);
    AVSM_INSTANCE_CONTEXT& ctx = gpAVSM->instanceContext[kAnalog];
    avsmtest::stand_in("BCM_GetLockStatus");
    struct Case {
      const char* what;
      uint32_t dual, locked, kind;
      uint16_t width, height;
      uint32_t space, rate, unusable;
      int32_t full;
    };
    // The rows also fix which rule wins. With two windows and no lock, the full capture is used
    // even if the signal is marked unusable; with a lock, the mark decides. The VGA limit includes
    // its own value, so 66708480 passes and 66708481 does not. HDMI 720p at 74250000 lies above
    // that limit and still passes, so the limit does not apply to it.
    const Case cases[] = {
        {"one window, usable", 0, 1, 7, 1920, 1080, 1, 148500000, 0, 1},
        {"one window, unusable", 0, 1, 7, 720, 480, 1, 0, 1, 0},
        {"two windows, no lock", 1, 0, 6, 1920, 1080, 2, 148500000, 1, 1},
        {"two windows, HDMI 1080", 1, 1, 6, 1920, 1080, 2, 148500000, 0, 0},
        {"two windows, component 1080", 1, 1, 5, 1920, 1200, 2, 0, 0, 0},
        {"two windows, VGA 1080 at 148.5 MHz", 1, 1, 7, 1920, 1080, 1, 148500000, 0, 0},
        {"two windows, standard HDMI 720p", 1, 1, 6, 1280, 720, 2, 74250000, 0, 1},
        {"two windows, standard but unusable", 1, 1, 6, 1280, 720, 2, 74250000, 1, 0},
        {"two windows, VGA at the limit", 1, 1, 7, 1024, 768, 1, 66708480, 0, 1},
        {"two windows, VGA above the limit", 1, 1, 7, 1024, 768, 1, 66708481, 0, 0},
    };
    for (const Case& c : cases) {
      gpAVSM->videoOutput[AVSM_VIDEOOUTPUT_PIP].connected = c.dual;
      steps::output("BCM_GetLockStatus", 1, &c.locked, sizeof c.locked);
      ctx.InputConfig.InputKind = c.kind;
      VideoSignalInfo s = signal_of(c.width, c.height, 5, c.space, 2);
      s.PixelRate = c.rate;
      s.Unsupported = c.unusable;
      avsmtest::Watch watch;
      // The function takes the instance index, not the handle, and reads the input kind from the
      // context and the second window from the PIP output, both set just above.
      EXPECT_EQ(avsm_use_full_capture(kAnalog, &s), c.full) << c.what;
    }
    // The reduced layout: four 640-pixel packed buffers of 480 lines, no VBI.
    gpAVSM->videoOutput[AVSM_VIDEOOUTPUT_PIP].connected = 0;
    // The reset is called directly, with no ConfigVideoCaptureProperties before it in this test,
    // so the unscaled ratio of 1.0 is put in place by hand.
    ctx.vcScaleFactor = 0x100000;
    {
      avsmtest::Watch watch;
      steps::clear();
      const std::string out = avsmtest::printed([] { EXPECT_EQ(ResetPIPPackedCaptureBuffers(kAnalog), 0); });
      EXPECT_NE(out.find("\n\n\n=======\n\nResetPIPPackedCaptureBuffers\n\n========\n\n"), std::string::npos);
    }
    uint32_t buffers[8] = {}, n = 0, pitch = 0;
    ASSERT_EQ(HwlVc_GetVideoBuffers(capture()->hVcConnected, buffers, &n, &pitch), 0);
    EXPECT_EQ(n, 4u);
    // 640 pixels at 4 bytes make a pitch of 2560, and 480 such lines give a buffer step of 1228800
    // bytes.
    EXPECT_EQ(pitch, 2560u);
    EXPECT_EQ(buffers[1] - buffers[0], 2560u * 480);
    HWL_RECT rect{};
    ASSERT_EQ(HwlVc_GetVideoRectangle(capture()->hVcConnected, &rect), 0);
    EXPECT_EQ((std::vector<uint32_t>{rect.top, rect.left, rect.height, rect.width}),
              (std::vector<uint32_t>{0, 0, 480, 640}));
    // The rectangle starts with ones, so a height of zero shows that the getter wrote it and that
    // no VBI lines are captured.
    HWL_RECT vbi{1, 1, 1, 1};
    ASSERT_EQ(HwlVc_GetVbiRectangle(capture()->hVcConnected, &vbi), 0);
    EXPECT_EQ(vbi.height, 0u);
  });
}

TEST_F(AvsmCapture, ADigitalServiceGoingFrom1080iTo480iGetsStandardFrameStoresAndItsFifoAtTheRegionsBottom) {
  in_child([] {
    const uint32_t h = avsmtest::initialise(0);
    avsmtest::show_in_window(0, AVSM_VIDEOOUTPUT_PRIMARY);
    AVSM_INSTANCE_CONTEXT& ctx = gpAVSM->instanceContext[0];
    // The picture size carries no frame type, so the stored signal has to say that the picture is
    // interlaced. Without it the last step would not pick the field line buffer.
    ctx.VideoSignalInfo.FrameType = 3;
    const AVSM_DIGITAL_VIDEO_DECODE* decode = ctx.graph.digital.videoDecode;
    const AVSM_PICTURE_SIZE hd{1920, 1080}, sd{720, 480};
    // The 1080-line set-up comes first so that the switch to 480 lines has an old FIFO and large
    // frame stores to replace.
    EXPECT_EQ(avsm_config_digital_video_buffers(h, &hd), 0);
    EXPECT_EQ(ctx.pictureBufferClass, 2u);
    HwlVdcPictureBuffers config{};
    ASSERT_EQ(HwlVdc_GetPictureBuffersConfig(decode->hVdc, &config), 0);
    // The height is rounded up to a multiple of 16: 1080 becomes 68 x 16 = 1088. For the smaller
    // picture 480 is 30 x 16 already and stays as it is.
    EXPECT_EQ((std::vector<uint32_t>{config.count, config.max_width, config.max_height}),
              (std::vector<uint32_t>{4, 1920, 1088}));
    {
      avsmtest::Watch watch;
      steps::clear();
      EXPECT_EQ(avsm_config_digital_video_buffers(h, &sd), 0);
    }
    EXPECT_EQ(ctx.pictureBufferClass, 1u);
    ASSERT_EQ(HwlVdc_GetPictureBuffersConfig(decode->hVdc, &config), 0);
    EXPECT_EQ((std::vector<uint32_t>{config.count, config.max_width, config.max_height, config.lossy_width,
                                     config.lossy_height}),
              (std::vector<uint32_t>{6, 720, 480, 720, 480}));
    // One FIFO of 1.25 MB at the bottom of region 1, the old one gone; the
    // frame stores above it, inside the pool.
    uint32_t chained = 0;
    // The chain is read in two steps: a call with no record gives the number of buffers, and a
    // second call with room for one fills the record.
    ASSERT_EQ(HwlSi_GetBufferChain(decode->hSi, &chained, nullptr), 0);
    EXPECT_EQ(chained, 1u);
    HWL_SI_BUFFER_INFO fifo{};
    uint32_t one = 1;
    ASSERT_EQ(HwlSi_GetBufferChain(decode->hSi, &one, &fifo), 0);
    EXPECT_EQ(fifo.address, g_avsmRegions.base1);
    EXPECT_EQ(fifo.length, 0x140000u);
    // The length 0x140000 is 1310720 bytes, and the notify position is its last byte, length - 1.
    EXPECT_EQ(fifo.notify_position, 0x13FFFF);
    EXPECT_GE(config.base, fifo.address + fifo.length);
    EXPECT_LE(config.base + config.size, g_avsmRegions.base1 + AVSM_POOL_BYTES);
    EXPECT_EQ(config.size, last("HwlVdc_SetPictureBuffersConfig").words[7]);
    // The old buffer has to leave the chain before the new one is appended, since the new FIFO
    // starts again at the bottom of region 1. The frame stores are placed after the FIFO is
    // linked, which is why they lie above it, and the line buffer comes last.
    expect_in_order(calls(), {{"HwlSi_RemoveBuffer", {word(decode->hSi), 1}},
                              {"HwlSi_SetMemoryType", {word(decode->hSi), HWL_SI_MEMORY_VIDEO}},
                              {"HwlSi_AppendBuffer", {word(decode->hSi), 1}},
                              {"HwlSi_SetDataTransform", {word(decode->hSi), HWL_SI_TRANSFORM_REVERSE}},
                              {"HwlSi_SetFifoLag", {word(decode->hSi), 0}},
                              {"HwlSi_LinkBuffer", {word(decode->hSi)}},
                              {"HwlVdc_GetFrameStoreSize", {word(decode->hVdc)}},
                              {"HwlVdc_SetPictureBuffersConfig", {word(decode->hVdc)}},
                              {"HwlOvl_LBSetBuffer"}});
    // A 480-line interlaced picture from the decoder takes the field line buffer.
    EXPECT_EQ(last("HwlOvl_LBSetBuffer").words[6], 0x409u);
    EXPECT_EQ(avsm_config_digital_video_buffers(0x05, &sd), AVSM_ERROR_BAD_HANDLE);
    // No size, or a graph that is not the digital one: nothing is configured.
    for (const bool digital : {true, false}) {
      // The graph itself stays digital and just its tag is changed. The second pass has a good
      // size, so the tag alone must stop the work; in the first pass the null size must.
      ctx.graphType = digital ? AVSM_GRAPH_DIGITAL : AVSM_GRAPH_ANALOG;
      {
        avsmtest::Watch watch;
        steps::clear();
        EXPECT_EQ(avsm_config_digital_video_buffers(h, digital ? nullptr : &hd), 0);
      }
      EXPECT_TRUE(avsmtest::calls().empty()) << avsmtest::calls()[0].name;
      EXPECT_EQ(ctx.pictureBufferClass, 1u);
    }
    // The tag is put back so that it matches the graph the instance really holds before anything
    // else uses the context.
    ctx.graphType = AVSM_GRAPH_DIGITAL;
  });
}

TEST_F(AvsmCapture, TheLineBufferFollowsThePictureAndTheWindow) {
  in_child([] {
    avsmtest::initialise(0);
    AVSM_VIDEO_OUTPUT_GRAPH& primary = gpAVSM->videoOutput[AVSM_VIDEOOUTPUT_PRIMARY].graph;
    AVSM_VIDEO_OUTPUT_GRAPH& pip = gpAVSM->videoOutput[AVSM_VIDEOOUTPUT_PIP].graph;
    gpAVSM->videoOutput[AVSM_VIDEOOUTPUT_PIP].connected = 0;
    // Four different sizes let the size in the overlay call tell which slot was chosen.
    primary.lbSize[0] = 0x1000;
    primary.lbSize[1] = 0x2000;
    primary.lbSize[2] = 0x3000;
    primary.lbSize[3] = 0x4000;
    struct Case {
      // The kind matters as well as the picture. 1920 x 1080 takes slot 3 for kind 20 but slot 2
      // for kind 21, while progressive 1440 x 480 and 1024 x 768 get a line buffer for kind 21 and
      // none for kind 20. The feature mask 0x409 goes only with the 480-line field rows.
      uint32_t kind, width, height, field;
      int32_t size;  // -1: none
      uint32_t features;
    };
    // clang-format off
    const Case cases[] = {
        {20, 720, 480, 1, 0x1000, 0x409}, {21, 720, 480, 1, 0x1000, 0x409}, {20, 720, 480, 0, 0x2000, 0},
        {21, 1440, 480, 0, 0x2000, 0},    {20, 1440, 480, 0, -1, 0},         {20, 1280, 720, 0, 0x3000, 0},
        {20, 1920, 1080, 1, 0x4000, 0},   {21, 1920, 1080, 1, 0x3000, 0},    {20, 1920, 1080, 0, 0x4000, 0},
        {21, 1920, 1080, 0, 0x3000, 0},   {21, 1024, 768, 0, 0x3000, 0},     {20, 1024, 768, 0, -1, 0},
    };
    // clang-format on
    for (const Case& c : cases) {
      // The region is emptied for each row, so that the line buffer must start at base1 and the
      // bytes in use equal its size. Without this the reservations of earlier rows would add up.
      avsm_vmem_reset(1);
      avsmtest::Watch watch;
      steps::clear();
      EXPECT_EQ(avsm_set_line_buffer(c.kind, 1, &primary, c.width, c.height, c.field), 0);
      const std::string what = std::to_string(c.kind) + ": " + std::to_string(c.width) + " x " +
                               std::to_string(c.height) + (c.field ? " fields" : "");
      const Call lb = last("HwlOvl_LBSetBuffer");
      ASSERT_GE(lb.words.size(), 7u) << what;
      if (c.size < 0) {
        EXPECT_EQ((std::vector<uint32_t>{lb.words[2], lb.words[3] & 0xFF, lb.words[6]}),
                  (std::vector<uint32_t>{0, 0, 0}))
            << what;
        EXPECT_EQ(avsm_vmem_used(1), 0u) << what << ": nothing reserved";
      } else {
        EXPECT_EQ(lb.words[4], static_cast<uint32_t>(c.size)) << what;
        EXPECT_EQ(lb.words[6], c.features) << what;
        EXPECT_EQ(lb.words[5], g_avsmRegions.base1) << what;
        EXPECT_EQ(avsm_vmem_used(1), static_cast<uint32_t>(c.size)) << what;
      }
    }
    // The PIP window's line buffer: its own size from region 2, off in the side-by-side modes.
    pip.lbSize[0] = 0x5000;
    for (const uint32_t option : {0u, 1u, 2u, 3u}) {
      gpAVSM->dualWindowMode = option;
      avsm_vmem_reset(2);
      avsmtest::Watch watch;
      steps::clear();
      EXPECT_EQ(avsm_set_line_buffer(20, 2, &pip, 720, 480, 1), 0);
      EXPECT_EQ(pip.LbOptions.mode2, 0x5000u);
      EXPECT_EQ(pip.LbOptions.address, g_avsmRegions.base2);
      // For options 2 and 3 the line buffer is switched off, yet its size and address are still
      // set as for 0 and 1. The memory in region 2 is taken in all four cases.
      EXPECT_EQ(pip.LbOptions.enable, option >= 2 ? 0u : 1u) << "option " << option;
      // The PIP window's line buffer has mode 0 even when it is enabled, unlike the primary's
      // field line buffer, which has mode 1.
      EXPECT_EQ(pip.LbOptions.mode1, 0u);
    }
  });
}

TEST_F(AvsmCapture, FieldReportsAndTheVideoDelayMeasurementAreSwitchedOnAndOff) {
  in_child([] {
    analogue_in(AVSM_VIDEOOUTPUT_PRIMARY, BCM_INPUT_KIND_COMPOSITE);
    AVSM_INSTANCE_CONTEXT& ctx = gpAVSM->instanceContext[kAnalog];
    {
      avsmtest::Watch watch;
      EXPECT_EQ(avsm_enable_field_callback(kAnalog), 0);
    }
    EXPECT_EQ(capture_record()->VidCallback, &VideoCaptureFieldCompleteCallback);
    const Call enable = last("HwlVc_vidCallbackEnable");
    EXPECT_EQ(enable.words[2], word(&ctx)) << "the instance is the cookie";
    // Values other than zero are planted first, so that the zeros after the disable show that it
    // clears both report fields.
    ctx.fieldReports = 9;
    ctx.captureReportWord = 3;
    EXPECT_EQ(avsm_disable_field_callback(kAnalog), 0);
    EXPECT_EQ(ctx.fieldReports, 0u);
    EXPECT_EQ(ctx.captureReportWord, 0u);

    // The measurement on the overlay of the instance's window: window 0 for the primary.
    ctx.OvlDelay = AVSM_OVL_DELAY{1, 2, 3};
    const HWL_HANDLE overlay = avsmtest::window_copy(kAnalog, AVSM_VIDEOOUTPUT_PRIMARY)->hVideooverlay;
    {
      avsmtest::Watch watch;
      steps::clear();
      EXPECT_EQ(avsm_start_video_delay(kAnalog), 0);
      EXPECT_EQ(avsm_stop_video_delay(kAnalog), 0);
    }
    EXPECT_EQ(ctx.OvlDelay.word + ctx.OvlDelay.Delay_ms + ctx.OvlDelay.fifoLag, 0u);
    // Starting passes the callback and the window index; stopping goes through the same function
    // with a null callback.
    expect_in_order(calls(), {{"HwlOvl_CollectVideoDelay", {word(overlay), word(&VideoDelayCallback), 0, 1}},
                              {"HwlOvl_CollectVideoDelay", {word(overlay), 0, 0, 25}}});
    // In the PIP window: the second window's index and overlay, as the overlay keeps it.
    avsmtest::show_in_window(kAnalog, AVSM_VIDEOOUTPUT_PIP);
    const HWL_HANDLE pip = avsmtest::window_copy(kAnalog, AVSM_VIDEOOUTPUT_PIP)->hVideooverlay;
    {
      avsmtest::Watch watch;
      steps::clear();
      EXPECT_EQ(avsm_start_video_delay(kAnalog), 0);
    }
    expect_in_order(calls(), {{"HwlOvl_CollectVideoDelay", {word(pip), word(&VideoDelayCallback), 1, 1}}});
    const OvlSharedRecord* record = avsmtest::overlay_record(pip);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->video_delay_callback, reinterpret_cast<void*>(&VideoDelayCallback));
    // The cookie is the window index 1 itself carried in a pointer, not an address, so the
    // callback must not dereference it. The field callback differs, as its cookie is the address
    // of the instance context.
    EXPECT_EQ(record->video_delay_cookie, reinterpret_cast<void*>(1));
  });
}

// ---- Faults mended ------------------------------------------------------------------------------------------

TEST_F(AvsmCapture, ADigitalInstanceABadHandleAndANullRecordConfigureNothing) {
  in_child([] {
    const uint32_t digital = avsmtest::initialise(0);
    avsmtest::show_in_window(0, AVSM_VIDEOOUTPUT_PRIMARY);
    // The demux handle is noted because the digital graph reaches it through a pointer. If the
    // digital graph were read as an analogue one, a write could land on it, and the checks below
    // would show the change.
    const uint32_t dmx = gpAVSM->dmxHandle;
    const VideoSignalInfo s = signal_of(720, 240, 3, 3, 1);
    {
      avsmtest::Watch watch;
      steps::clear();
      // A digital graph holds no capture: its graph is not read as an analogue one.
      EXPECT_EQ(ConfigVideoCaptureProperties(digital, &s), 0);
      EXPECT_EQ(avsm_config_capture_scaler(digital, &s), 0);
      EXPECT_EQ(avsm_reset_planar_capture_buffers(0), 0);
      EXPECT_EQ(avsm_reset_packed_capture_buffers(0), 0);
      EXPECT_EQ(ResetPIPPackedCaptureBuffers(0), 0);
      EXPECT_EQ(avsm_enable_field_callback(0), 0);
    }
    EXPECT_TRUE(avsmtest::calls().empty());
    EXPECT_EQ(gpAVSM->dmxHandle, dmx);
    EXPECT_EQ(*gpAVSM->instanceContext[0].graph.digital.demux, dmx);
    // The width is still zero, so the signal was not stored in the context either.
    EXPECT_EQ(gpAVSM->instanceContext[0].VideoSignalInfo.VideoWindow.width, 0u);
    // The instance byte names one of four instances; the module byte 7.
    for (const uint32_t bad : {0x407u, 0xFF07u, 0x105u}) {
      EXPECT_EQ(ConfigVideoCaptureProperties(bad, &s), AVSM_ERROR_BAD_HANDLE) << std::hex << bad;
      EXPECT_EQ(avsm_config_capture_scaler(bad, &s), AVSM_ERROR_BAD_HANDLE) << std::hex << bad;
    }
    // The handle is good here, so the null record is what gets refused, with a code different from
    // the one for a bad handle.
    EXPECT_EQ(ConfigVideoCaptureProperties(digital, nullptr), AVSM_ERROR_UNKNOWN_CODE);
  });
}

TEST_F(AvsmCapture, WithoutTheCapturesAlignmentsTheLayoutIsPackedUnrounded) {
  in_child([] {
    const uint32_t h = analogue_in(AVSM_VIDEOOUTPUT_PRIMARY, BCM_INPUT_KIND_COMPOSITE);
    gpAVSM->videoOutput[AVSM_VIDEOOUTPUT_PIP].connected = 0;
    // The alignment query is made to fail with code 7, which shows up again as code=0x7 in the
    // printed line below.
    avsmtest::fail("HwlVc_GetDataAlignment", 7, -1);
    const VideoSignalInfo s = signal_of(720, 240, 3, 3, 1);
    std::string out;
    {
      avsmtest::Watch watch;
      out = avsmtest::printed([&] { EXPECT_EQ(ConfigVideoCaptureProperties(h, &s), 0); });
    }
    const Call planar = last("HwlVc_SetPlanarBuffers");
    ASSERT_EQ(planar.words.size(), 10u);
    // With the alignment known this pitch would be 768; without it the width of 720 is used as it
    // is. The second plane then starts 8 x 720 x 240 = 1382400 bytes after the first.
    EXPECT_EQ(planar.words[6], 720u) << "the pitch is the width";
    EXPECT_EQ(planar.words[3], planar.words[2] + 8u * 720 * 240) << "the planes back to back";
    EXPECT_GE(avsmtest::failure_lines(out).size(), 2u) << out;
    // The printed line holds the source text of the failing call, so renaming hVC or
    // pitchAlignment at that call changes the text and this check has to follow.
    EXPECT_NE(out.find("HwlVc_GetDataAlignment(hVC, HWL_OVL, HWL_VC_DATA_TYPE_VIDEO_PITCH, &pitchAlignment) FAILED "
                       ": code=0x7 "),
              std::string::npos)
        << out;
  });
}

TEST_F(AvsmCapture, ALayoutThatWouldPassThePoolsEndIsNotHandedToTheCapture) {
  in_child([] {
    const uint32_t h = analogue_in(AVSM_VIDEOOUTPUT_PRIMARY, BCM_INPUT_KIND_COMPOSITE);
    gpAVSM->videoOutput[AVSM_VIDEOOUTPUT_PIP].connected = 0;
    // Four planar buffers of this picture fit: 4 x 1920 x 1080 x 2 = 16588800 bytes.
    const VideoSignalInfo s = signal_of(1920, 1080, 5, 2, 1);
    EXPECT_EQ(ConfigVideoCaptureProperties(h, &s), 0);
    const uint32_t before = capture_record()->VideoBufferCount;
    EXPECT_EQ(before, 4u);
    // A 1920 x 1200 picture of 8 planar buffers would need 36.9 MB.
    VideoSignalInfo big = signal_of(1920, 1200, 3, 2, 1);
    std::string out;
    {
      avsmtest::Watch watch;
      steps::clear();
      // The failed reservation does not reach the caller, who still gets 0. It is seen in the
      // printed line and in the missing HwlVc_SetPlanarBuffers call.
      out = avsmtest::printed([&] { EXPECT_EQ(ConfigVideoCaptureProperties(h, &big), 0); });
    }
    EXPECT_EQ(count("HwlVc_SetPlanarBuffers"), 0u);
    EXPECT_NE(out.find("avsm_vmem_alloc(offset, nullptr, size, alignment, region) FAILED : code=0x6 "),
              std::string::npos)
        << out;
    // The refused request must not have moved the region's next free address past the end of the
    // pool, or later reservations would start outside it.
    EXPECT_LE(g_avsmRegions.next1, g_avsmRegions.base1 + AVSM_POOL_BYTES);
  });
}

}  // namespace
