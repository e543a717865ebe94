// The overlay tuning module's windows, user options, scaler coefficients,
// frame-buffer probe, ASE/VSNR/wide-filter tables, filter sets and image
// load through the core on the real overlay component and the kernel's
// overlay engine: windows, options and tables are read back from the
// component, the probe measures a picture the kernel shows, the average
// colour comes out of a capture buffer, and the image lands in the video
// decoder's picture buffer. The coefficient tables the module builds are
// recorded on their way into the component (then passed on), since the
// component keeps only the phases its scaler takes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "hwaccess/hkd/ovl/msg/ovl_msg.h"
#include "hwaccess/hkd/ovl/ovl_engine.h"
#include "hwaccess/lld/lld_os.h"
#include "platform/testing/standin.h"
#include "tvapp/BCM/life/bcm_life.h"
#include "tvapp/chiplib/capture/hwl_vc.h"
#include "tvapp/chiplib/capture/vc_state.h"
#include "tvapp/chiplib/display/base/hwl_disp.h"
#include "tvapp/chiplib/display/base/disp_mode_table.h"
#include "tvapp/chiplib/overlay/hwl_ovl.h"
#include "tvapp/chiplib/overlay/ovl_api.h"
#include "tvapp/chiplib/overlay/ovl_enh.h"
#include "tvapp/chiplib/overlay/ovl_gr.h"
#include "tvapp/chiplib/transport/vdc/hwl_vdc.h"
#include "tvapp/tuning/dtt_modules.h"
#include "tvapp/tuning/dtt_ovl.h"
#include "tvapp/tuning/dtt_testing.h"

namespace {

struct CoefficientCall {
  uint32_t type, ratio;
  std::vector<int16_t> table;
};
std::vector<CoefficientCall> g_coefficients;
uint32_t g_coefficient_count = 0;  // coefficients to record of the next call

}  // namespace

VYR_STANDIN(int, HwlOvl_SetScalerCoeff, (HWL_HANDLE handle, uint32_t type, uint32_t size, const int16_t* table)) {
  g_coefficients.push_back({type, size, std::vector<int16_t>(table, table + g_coefficient_count)});
  return VYR_REAL(HwlOvl_SetScalerCoeff)(handle, type, size, table);
}

namespace {

class OvlPeriphery : public dtttest::TuningMachine {
 protected:
  void SetUp() override {
    TuningMachine::SetUp();
    if (HasFatalFailure()) return;
    initialize();
    g_coefficients.clear();
    g_coefficient_count = 0;
  }
  void TearDown() override {
    bcm_HostSetHwlContext(nullptr);
    if (connected_) HwlOvl_Disconnect(connected_, HWL_DISP, display_);
    if (display_) HwlDisp_Close(display_);
    for (HWL_HANDLE h : vc_) HwlVc_Close(h);
    for (void* m : memory_) VyrCore_VideoMemFree(0, m);
    if (vdc_) HwlVdc_Close(vdc_);
    TuningMachine::TearDown();
  }
  // One request through the core on the overlay of `index` (its handle
  // found or opened by the core); the handle used is kept in handle_.
  int run_into(uint32_t index, uint32_t opcode, std::vector<int32_t>* v, int32_t direction = kDttSet) {
    if (v->size() < kDttMaxValues) v->resize(kDttMaxValues, 0);
    DttParamRequest r = {nullptr,
                         kDttOvlId,
                         static_cast<int32_t>(index),
                         direction,
                         static_cast<int32_t>(opcode),
                         static_cast<uint32_t>(v->size()),
                         v->data()};
    const int result = DTT_Dispatch(&r);
    handle_ = r.handle;
    return result;
  }
  int run(uint32_t index, uint32_t opcode, std::vector<int32_t> v, int32_t direction = kDttSet) {
    return run_into(index, opcode, &v, direction);
  }
  HWL_HANDLE overlay(uint32_t index) {
    std::vector<int32_t> v;
    run_into(index, 10, &v, kDttGet);
    return handle_;
  }
  // The overlay of `index` on display 1, as the stream manager puts it there.
  void on_display(uint32_t index) {
    HWL_HANDLE h = overlay(index);
    ASSERT_NE(h, nullptr);
    uint32_t existed = 0;
    ASSERT_EQ(HwlDisp_Open(&display_, context_, 1, HWL_MODE_SHARED, &existed), 0);
    ASSERT_EQ(HwlDisp_SetMode(display_, HWL_VIDEO_FMT_HD_1080I), 0) << out();
    ASSERT_EQ(HwlOvl_Connect(h, HWL_DISP, display_), 0) << out();
    connected_ = h;
  }
  uint8_t* video_memory(uint32_t bytes, uint32_t* offset) {
    uint32_t channel = context_->frame->channel;
    void* m = VyrCore_VideoMemAlloc(0, &channel, bytes, 4096, offset, 1);
    if (m) memory_.push_back(m);
    return static_cast<uint8_t*>(m);
  }

  HWL_HANDLE handle_ = nullptr;
  HWL_HANDLE display_ = nullptr, connected_ = nullptr;
  std::vector<HWL_HANDLE> vc_;
  std::vector<void*> memory_;
  HWL_HANDLE vdc_ = nullptr;
};

// ---- Windows, user options, scaler coefficients --------------------------------------------------

TEST_F(OvlPeriphery, TheDestinationWindowCrossesInTheToolsOrderAndReadsBackFromTheOverlay) {
  ASSERT_NO_FATAL_FAILURE(on_display(4));
  ASSERT_EQ(run(4, 221, {16, 32, 1280, 720}), 0) << out();
  HWL_RECT w{};
  ASSERT_EQ(HwlOvl_GetDstWindow(handle_, &w), 0);
  EXPECT_EQ(w.top, 16);
  EXPECT_EQ(w.left, 32);
  EXPECT_EQ(w.height, 720);
  EXPECT_EQ(w.width, 1280);
  // The preserve-aspect flag set again with the window unchanged; a get
  // answers the flag alone.
  ASSERT_EQ(run(4, 11, {1}), 0) << out();
  uint32_t flag = 9;
  ASSERT_EQ(HwlOvl_GetPreserveAspectRatio(handle_, &flag), 0);
  EXPECT_EQ(flag, 1u);
  ASSERT_EQ(HwlOvl_GetDstWindow(handle_, &w), 0);
  EXPECT_EQ(w.width, 1280);
  EXPECT_EQ(w.height, 720);
  std::vector<int32_t> v = {-1, -1};
  ASSERT_EQ(run_into(4, 11, &v, kDttGet), 0);
  EXPECT_EQ(v[0], 1);
  EXPECT_EQ(v[1], -1);
  // A window narrower than 5 is the component's refusal, with its line.
  EXPECT_EQ(run(4, 221, {0, 0, 4, 100}), 0x0D000004);
  EXPECT_TRUE(printed("HwlOvl_SetDstWindow() failed. (code=0xD000004  line=3786)\n")) << out();
}

TEST_F(OvlPeriphery, CropWindowsAreSetInEveryDirection) {
  ASSERT_NO_FATAL_FAILURE(on_display(4));
  uint32_t pitch = 0;
  ASSERT_EQ(HwlOvl_SetSrcWindowSize(connected_, 1920, 1080, &pitch), 0);
  ASSERT_EQ(run(4, 221, {0, 0, 1920, 1080}), 0);
  ASSERT_EQ(run(4, 223, {8, 4, 640, 360}, kDttGet), 0) << out();
  ASSERT_EQ(run(4, 224, {10, 20, 600, 300}, kDttGet), 0) << out();
  HWL_RECT src{}, dst{};
  ASSERT_EQ(HwlOvl_GetCropWindow(handle_, 0, &src), 0);
  ASSERT_EQ(HwlOvl_GetCropWindow(handle_, 1, &dst), 0);
  EXPECT_EQ(std::vector<int>({src.top, src.left, src.height, src.width}), std::vector<int>({8, 4, 360, 640}));
  EXPECT_EQ(std::vector<int>({dst.top, dst.left, dst.height, dst.width}), std::vector<int>({10, 20, 300, 600}));
}

TEST_F(OvlPeriphery, UserOptionBitsAreChangedInTheOptionsReadFirst) {
  HWL_HANDLE h = overlay(3);
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(HwlOvl_SetUserOptions(h, 0x5), 0);
  ASSERT_EQ(run(3, 10, {7}), 0);
  uint32_t options = 0;
  ASSERT_EQ(HwlOvl_GetUserOptions(h, &options), 0);
  EXPECT_EQ(options, 0x20005u);
  std::vector<int32_t> v = {0};
  ASSERT_EQ(run_into(3, 10, &v, kDttGet), 0);
  EXPECT_EQ(v[0], 1);
  ASSERT_EQ(run(3, 220, {1}, kDttGet), 0) << "every direction";
  ASSERT_EQ(HwlOvl_GetUserOptions(h, &options), 0);
  EXPECT_EQ(options, 0x20205u);
  ASSERT_EQ(run(3, 10, {0}), 0);
  ASSERT_EQ(run(3, 220, {0}), 0);
  ASSERT_EQ(HwlOvl_GetUserOptions(h, &options), 0);
  EXPECT_EQ(options, 0x5u);
  v = {5};
  ASSERT_EQ(run_into(3, 10, &v, 2), 0) << "another direction only reads";
  EXPECT_EQ(v[0], 5);
}

TEST_F(OvlPeriphery, TheAnamorphicOptionTakesSixPercentagesAndAFailedGetWritesNothing) {
  ASSERT_EQ(run(3, 12, {10, 40, 80, 20, 70, 30}), 0) << out();
  std::vector<int32_t> v(8, -1);
  ASSERT_EQ(run_into(3, 12, &v, kDttGet), 0);
  v.resize(8);
  EXPECT_EQ(v, (std::vector<int32_t>{10, 40, 80, 20, 70, 30, -1, -1}));
  // Out of option 6's ranges (p0 not below p1): the component's refusal.
  EXPECT_EQ(run(3, 12, {45, 40, 80, 20, 70, 30}), HWL_ERROR_BAD_PARAMETER);
  EXPECT_TRUE(printed("HwlOvl_SetAnamorphicOption_Ex() failed. (code=0x7  line=4564)\n"));
  // A graphics overlay has none: the get fails and leaves the values.
  v.assign(8, -1);
  EXPECT_EQ(run_into(1, 12, &v, kDttGet), 0x0D000005);
  v.resize(8);
  EXPECT_EQ(v, std::vector<int32_t>(8, -1));
  EXPECT_TRUE(printed("HwlOvl_GetAnamorphicOption_Ex() failed. (code=0xD000005  line=4577)\n"));
}

TEST_F(OvlPeriphery, ScalerCoefficientsTakeRowsOfTheTypesShape) {
  // 0x304: four phases, so three rows of three taps from values[2] on.
  std::vector<int32_t> v = {0x304, 4096};
  for (int32_t i = 0; i < 12; ++i) v.push_back(100 + i);
  g_coefficient_count = 9;
  DTT_ToggleDebugMsg(1);
  const int answer = run(3, 100, v);
  DTT_ToggleDebugMsg(0);
  // The engine resizes a table to its scaler's 17 phases of 10 taps;
  // whatever it answers is the opcode's answer.
  EXPECT_EQ(answer, VYR_REAL(HwlOvl_SetScalerCoeff)(handle_, 0x304, 4096, g_coefficients[0].table.data()));
  ASSERT_EQ(g_coefficients.size(), 1u);
  EXPECT_EQ(g_coefficients[0].type, 0x304u);
  EXPECT_EQ(g_coefficients[0].ratio, 4096u);
  EXPECT_EQ(g_coefficients[0].table, (std::vector<int16_t>{100, 101, 102, 103, 104, 105, 106, 107, 108}));
  EXPECT_TRUE(printed("=========== Filter Coeff. ==========\n  100  101  102\n  103  104  105\n  106  107  108\n\n"))
      << out();
  EXPECT_TRUE(printed("result = HwlOvl_SelectScalerCoeff(hHandle, TRUE, TRUE)\n"));
  // The scaler's own shape, 17 phases of 10 taps (170 values), is taken.
  v = {0xA20, 4096};
  for (int32_t i = 0; i < 170; ++i) v.push_back(i % 7);
  g_coefficient_count = 170;
  EXPECT_EQ(run(3, 100, v), 0) << out();
  EXPECT_EQ(g_coefficients.back().table[169], 169 % 7);
  // More taps than the scaler has: the component refuses.
  g_coefficient_count = 0;
  EXPECT_EQ(run(3, 100, {0xB04, 4096}), HWL_ERROR_NOT_SUPPORTED);
  EXPECT_TRUE(printed("HwlOvl_SetScalerCoeff() failed. (code=0x15  line=3900)\n"));
}

TEST_F(OvlPeriphery, TheExpandedTableMirrorsItsPhasesOrPadsItsRows) {
  // 0x620: 32 phases of 6 taps, 17 sent; phase k past 16 copies phase 32 - k.
  std::vector<int32_t> v = {0x620, 4096};
  for (int32_t i = 0; i < 102; ++i) v.push_back(i - 50);
  g_coefficient_count = 192;
  ASSERT_EQ(run(3, 102, v), 0) << out();
  ASSERT_EQ(g_coefficients.size(), 1u);
  const std::vector<int16_t>& t = g_coefficients[0].table;
  auto phase = [&](uint32_t k) { return std::vector<int16_t>(t.begin() + 6 * k, t.begin() + 6 * k + 6); };
  EXPECT_EQ(phase(0), (std::vector<int16_t>{-50, -49, -48, -47, -46, -45}));
  EXPECT_EQ(phase(16), (std::vector<int16_t>{46, 47, 48, 49, 50, 51}));
  EXPECT_EQ(phase(17), phase(15));
  EXPECT_EQ(phase(31), phase(1));
  for (uint32_t k = 17; k < 32; ++k) EXPECT_EQ(phase(k), phase(32 - k)) << k;
  // 0xA10: nine rows of ten taps from rows of twelve words, the outer two
  // taps each side 0; on the graphics overlay, whose plane keeps the table.
  v.assign(104, 0);
  v[0] = 0xA10;
  v[1] = 4096;
  for (uint32_t r = 0; r < 9; ++r) {
    for (uint32_t k = 0; k < 12; ++k) {
      if (12 * r + k >= 2) v[12 * r + k] = static_cast<int32_t>(10 * r + k + 1);
    }
  }
  g_coefficients.clear();
  g_coefficient_count = 90;
  ASSERT_EQ(run(1, 102, v), 0) << out();
  ASSERT_EQ(g_coefficients.size(), 1u);
  for (uint32_t r = 0; r < 9; ++r) {
    for (uint32_t k = 0; k < 10; ++k) {
      const int16_t want = k < 2 || k > 7 ? 0 : static_cast<int16_t>(10 * r + k + 1);
      EXPECT_EQ(g_coefficients[0].table[10 * r + k], want) << r << "/" << k;
    }
  }
}

// ---- The frame-buffer probe ---------------------------------------------------------------------------

// The primary scaler's unit in the kernel shows a picture of two fields
// (format 16, `width` x 1 lines), luma bytes as given, chroma 128.
class OvlProbe : public OvlPeriphery {
 protected:
  void show(const std::vector<uint8_t>& luma) {
    // The instance open first: its open resets the unit.
    ASSERT_NE(overlay(3), nullptr);
    constexpr uint32_t kPitch = 64, kLines = 4;
    uint32_t oy = 0, oc = 0;
    uint8_t* y = video_memory(kPitch * kLines, &oy);
    uint8_t* c = video_memory(kPitch * kLines, &oc);
    ASSERT_TRUE(y && c);
    std::memset(y, 0, kPitch * kLines);
    std::memcpy(y, luma.data(), luma.size());
    std::memset(c, 128, kPitch * kLines);
    HkCpu cpu;
    IntsOff off;
    // The primary scaler's unit, and the unit after it that takes its
    // requests while the two scalers are bound.
    for (uint32_t u = 0; u < 2; ++u) {
      OvlhkiOverlayState& s = g_ovlhki.unit[u];
      for (uint32_t f = 0; f < 2; ++f) {
        OvlFieldDescriptor& d = s.FieldDescriptors[10 + f];
        std::memset(&d.Surface, 0, sizeof d.Surface);
        uint32_t* w = d.Surface.words;
        w[1] = 32;
        w[2] = kLines;
        w[3] = 16;
        w[5] = oy;
        w[10] = kPitch;
        w[11] = kPitch;
        w[13] = oc;
        d.Picture.surface = &d.Surface;
        s.ShownField[f] = &d.Picture;
      }
      s.ShownStructure = 3;
    }
  }
};

TEST_F(OvlProbe, TheAverageOfTheReadAreaIsRoundedFromSixteenSixteen) {
  const struct {
    std::vector<uint8_t> luma;
    int32_t average;
  } cases[] = {{{2, 3}, 3}, {{1, 1, 1, 2}, 1}};  // 0x28000 and 0x14000
  for (const auto& c : cases) {
    show(c.luma);
    // The read matrix (width, height) and the pixel position (x, y), in
    // either direction.
    ASSERT_EQ(run(3, 2, {static_cast<int32_t>(c.luma.size()), 1}, kDttGet), 0) << out();
    ASSERT_EQ(run(3, 1, {0, 0}, kDttGet), 0) << out();
    std::vector<int32_t> v(8, -1);
    ASSERT_EQ(run_into(3, 3, &v), 0) << out();
    EXPECT_EQ(v[0], c.average);
    EXPECT_EQ(v[1], 128);
    EXPECT_EQ(v[2], 128);
    EXPECT_EQ(v[3], -1);
  }
  // Minimum and maximum: six words, the three minima first.
  std::vector<int32_t> v(8, -1);
  ASSERT_EQ(run_into(3, 5, &v), 0) << out();
  EXPECT_EQ(std::vector<int32_t>(v.begin(), v.begin() + 7), (std::vector<int32_t>{1, 128, 128, 2, 128, 128, -1}));
}

TEST_F(OvlProbe, ARefusedReadIsTheProbesFailureWithItsLines) {
  show({5, 5});
  // A read area leaving the picture: the kernel refuses it.
  ASSERT_EQ(run(3, 2, {40, 1}), 0);
  ASSERT_EQ(run(3, 1, {0, 0}), 0);
  std::vector<int32_t> v(4, -1);
  EXPECT_EQ(run_into(3, 5, &v), HWL_ERROR_START_FAILED);
  EXPECT_TRUE(printed(" HwlOvl_FBProxy() failed. (code=0x1B)\n!!!!! Line = 4424\n")) << out();
  v.resize(4);
  EXPECT_EQ(v, std::vector<int32_t>(4, -1));
}

// A capture instance running (open in board control's context) with a
// stopped picture of `width` x `height` at `pitch` in one buffer.
class OvlCapture : public OvlPeriphery {
 protected:
  uint8_t* capture(uint16_t width, uint16_t height, uint32_t pitch) {
    HWL_HANDLE vc = nullptr;
    uint32_t existed = 0;
    EXPECT_EQ(HwlVc_Open(&vc, context_, 0x111, HWL_MODE_SHARED, &existed), 0);
    vc_.push_back(vc);
    EXPECT_EQ(HwlVc_SetVideoRectangle(vc, HWL_RECT{0, 0, height, width}), 0);
    uint32_t offset = 0;
    const uint32_t size = 2 * pitch * height;  // two buffers of each plane
    uint8_t* m = video_memory(2 * size, &offset);
    EXPECT_EQ(
        HwlVc_SetPlanarBuffers(vc, HWL_VC_VIDEO_BUFFER, offset, offset + size, size, size, pitch, pitch, 2, height), 0);
    return m;
  }
};

TEST_F(OvlCapture, TheAverageColourOfAnAreaComesOutOfTheCaptureBuffer) {
  bcm_HostSetHwlContext(context_);
  uint8_t* picture = capture(8, 4, 64);
  ASSERT_NE(picture, nullptr);
  std::memset(picture, 0xEE, 64 * 4);
  // A 2 x 2 area at (1, 1): blue 10, green 20, red 30 in bytes 0 to 2.
  for (uint32_t l = 1; l <= 2; ++l) {
    for (uint32_t p = 1; p <= 2; ++p) {
      uint8_t* px = picture + 64 * l + 4 * p;
      px[0] = 10, px[1] = 20, px[2] = 30, px[3] = 99;
    }
  }
  std::vector<int32_t> v = {1, 1, 2, 2};
  ASSERT_EQ(run_into(3, 4, &v, 5), 0) << out();
  EXPECT_EQ(std::vector<int32_t>(v.begin(), v.begin() + 4), (std::vector<int32_t>{30, 20, 10, 2}));
  const HWL_HANDLE kept = DttOvl_ProbeCapture();
  EXPECT_NE(kept, nullptr);
  v = {0, 0, 1, 1};
  ASSERT_EQ(run_into(3, 4, &v), 0);
  EXPECT_EQ(std::vector<int32_t>(v.begin(), v.begin() + 3), (std::vector<int32_t>{0xEE, 0xEE, 0xEE}));
  EXPECT_EQ(DttOvl_ProbeCapture(), kept) << "kept for the next call";
  // Refused before anything is read: an empty area, or one outside the
  // captured picture.
  for (const std::vector<int32_t>& area :
       {std::vector<int32_t>{0, 0, 0, 2}, {0, 0, 2, 0}, {7, 0, 2, 1}, {0, 3, 1, 2}}) {
    v = area;
    EXPECT_EQ(run_into(3, 4, &v), kDttUnsupportedOperation) << area[0] << "," << area[1];
    EXPECT_EQ(std::vector<int32_t>(v.begin(), v.begin() + 4), area);
  }
}

TEST_F(OvlCapture, WithoutACaptureRunningNoHandleIsKeptAndTheNextCallTriesAgain) {
  bcm_HostSetHwlContext(context_);
  std::vector<int32_t> v = {0, 0, 1, 1};
  testing::internal::CaptureStderr();
  EXPECT_EQ(run_into(3, 4, &v), -1);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("vc has not been opened yet!\n"), std::string::npos) << err;
  EXPECT_EQ(DttOvl_ProbeCapture(), nullptr);
  EXPECT_EQ(std::vector<int32_t>(v.begin(), v.begin() + 4), (std::vector<int32_t>{0, 0, 1, 1}));
  // Now the capture runs: the next call opens it and reads.
  uint8_t* picture = capture(8, 4, 64);
  ASSERT_NE(picture, nullptr);
  std::memset(picture, 40, 64 * 4);
  ASSERT_EQ(run_into(3, 4, &v), 0) << out();
  EXPECT_EQ(std::vector<int32_t>(v.begin(), v.begin() + 3), (std::vector<int32_t>{40, 40, 40}));
  EXPECT_NE(DttOvl_ProbeCapture(), nullptr);
}

// ---- ASE, VSNR, wide filter, filter sets -----------------------------------------------------------

TEST_F(OvlPeriphery, EnableMapsRunThroughDirectionAndPlaneInGroupsOfFour) {
  DTT_ToggleDebugMsg(1);
  ASSERT_EQ(run(3, 416, {1}), 0) << out();
  EXPECT_TRUE(printed("ASESetEnable: dir, plane, map = 1  0   1\n")) << out();
  ASSERT_EQ(run(3, 417, {5}), 0) << out();
  EXPECT_TRUE(printed("ASESetEnable: dir, plane, map = 0  1   2\n"));
  DTT_ToggleDebugMsg(0);
  // Read back from the overlay: each group member on its own.
  uint32_t map = 9;
  ASSERT_EQ(HwlOvl_ASEGetEnable(handle_, 1, 0, &map), 0);
  EXPECT_EQ(map, 1u);
  ASSERT_EQ(HwlOvl_ASEGetEnable(handle_, 0, 1, &map), 0);
  EXPECT_EQ(map, 2u);
  std::vector<int32_t> v = {-1};
  ASSERT_EQ(run_into(3, 417, &v, kDttGet), 0);
  EXPECT_EQ(v[0], 2);
  ASSERT_EQ(run(3, 415, {5}), 0);
  ASSERT_EQ(HwlOvl_ASEGetEnable(handle_, 0, 0, &map), 0);
  EXPECT_EQ(map, 2u) << "5 sends map 2";
  // VSNR alike; the wide filter takes 1 for any value, once ASE's map of
  // its direction and plane is 1.
  ASSERT_EQ(run(3, 428, {1}), 0);
  ASSERT_EQ(HwlOvl_VSNRGetEnable(handle_, 1, 0, &map), 0);
  EXPECT_EQ(map, 1u);
  ASSERT_EQ(run(3, 444, {5}), 0) << out();
  ASSERT_EQ(HwlOvl_WFILTERGetEnable(handle_, 1, 0, &map), 0);
  EXPECT_EQ(map, 1u);
  EXPECT_EQ(run(3, 443, {1}), HWL_ERROR_BAD_PARAMETER) << "ASE's map of (0, 0) is 2";
  EXPECT_TRUE(printed("HwlOvl_WFILTERSetEnable() failed. (code=0x7  line=5119)\n"));
}

TEST_F(OvlPeriphery, TablesArePackedIntoTheOverlaysRecordsAndReadBack) {
  // A table is taken in the map mode of its type: ASE (0, 0) in mode 2,
  // VSNR (1, 0) in mode 1.
  ASSERT_EQ(run(3, 415, {2}), 0) << out();
  ASSERT_EQ(run(3, 428, {1}), 0) << out();
  // ASE: 12 values, three entries of (a, b, c, d), type 2, (0, 0).
  ASSERT_EQ(run(3, 419, {12, 1, 100, 200, 300, 2, 400, 500, 600, 3, 700, 800, 65535}), 0) << out();
  std::vector<int32_t> v(16, -1);
  ASSERT_EQ(run_into(3, 419, &v, kDttGet), 0) << out();
  EXPECT_EQ(std::vector<int32_t>(v.begin(), v.begin() + 14),
            (std::vector<int32_t>{12, 1, 100, 200, 300, 2, 400, 500, 600, 3, 700, 800, 65535, -1}));
  // VSNR: 9 values, three entries of (a, signed b, c), type 1 for (1, 0).
  ASSERT_EQ(run(3, 436, {9, 70000, -5, 7, 1, -32768, 65535, 3, 32767, 0}), 0) << out();
  v.assign(12, -1);
  ASSERT_EQ(run_into(3, 436, &v, kDttGet), 0);
  EXPECT_EQ(std::vector<int32_t>(v.begin(), v.begin() + 11),
            (std::vector<int32_t>{9, 70000, -5, 7, 1, -32768, 65535, 3, 32767, 0, -1}));
  // Wide filter: 6 values, three entries of (a, b).
  ASSERT_EQ(run(3, 447, {6, 1, 1000, 2, 2000, 255, 65535}), 0) << out();
  v.assign(9, -1);
  ASSERT_EQ(run_into(3, 447, &v, kDttGet), 0);
  EXPECT_EQ(std::vector<int32_t>(v.begin(), v.begin() + 8),
            (std::vector<int32_t>{6, 1, 1000, 2, 2000, 255, 65535, -1}));
}

TEST_F(OvlPeriphery, VsnrPollingReadsGainAndOffsetWhileEnabled) {
  DTT_ToggleDebugMsg(1);
  ASSERT_EQ(run(3, 439, {0}), 0);
  EXPECT_TRUE(printed("not support operation in vsnr polling\n"));
  DTT_ToggleDebugMsg(0);
  std::vector<int32_t> v = {-1, -1};
  EXPECT_EQ(run_into(3, 439, &v, kDttGet), HWL_ERROR_BAD_PARAMETER) << "VSNR disabled";
  EXPECT_TRUE(printed("HwlOvl_VSNRGetPollingValues() failed. (code=0x7  line=4854)\n"));
  ASSERT_EQ(run(3, 427, {1}), 0);
  ASSERT_EQ(run_into(3, 439, &v, kDttGet), 0) << out();
  EXPECT_NE(v[0], -1);
  EXPECT_NE(v[1], -1);
}

TEST_F(OvlPeriphery, FilterSetsSplitTheCoefficientsIntoSetsOfTapsAndPhases) {
  // 14 values: 3 taps, phase code 2 (2 phases), 12 coefficients: two sets.
  std::vector<int32_t> v = {14, 3, 2};
  for (int32_t i = 1; i <= 12; ++i) v.push_back(i * 11);
  ASSERT_EQ(run(3, 452, v, kDttGet), 0) << "a get sends nothing";
  OvlFilterSets sets{};
  ASSERT_EQ(HwlOvl_GetFilterSets(handle_, 1, 0, &sets), 0);
  EXPECT_EQ(sets.count, 0u);
  ASSERT_EQ(run(3, 451, v), 0) << out();
  int16_t back[2][16] = {};
  sets = {};
  sets.set[0].coefficients = back[0];
  sets.set[1].coefficients = back[1];
  ASSERT_EQ(HwlOvl_GetFilterSets(handle_, 0, 0, &sets), 0);
  ASSERT_EQ(sets.count, 2u);
  EXPECT_EQ(sets.set[0].type, 0x302u);
  EXPECT_EQ(sets.set[0].second, 4096u);
  EXPECT_EQ(std::vector<int16_t>(back[0], back[0] + 6), (std::vector<int16_t>{11, 22, 33, 44, 55, 66}));
  EXPECT_EQ(std::vector<int16_t>(back[1], back[1] + 6), (std::vector<int16_t>{77, 88, 99, 110, 121, 132}));
  // (1, 1) in the type word.
  ASSERT_EQ(run(3, 454, v), 0);
  sets = {};
  ASSERT_EQ(HwlOvl_GetFilterSets(handle_, 1, 1, &sets), 0);
  EXPECT_EQ(sets.set[0].type, (1u << 19) | (1u << 16) | 0x302u);
  // Requests the record cannot hold: 7 and nothing sent.
  EXPECT_EQ(run(3, 451, {14, 0, 2}), kDttUnsupportedOperation);
  EXPECT_EQ(run(3, 451, {2 + 17 * 2, 1, 2}), kDttUnsupportedOperation) << "17 sets of 2";
  EXPECT_EQ(run(3, 451, {2 + 330, 10, 64}), kDttUnsupportedOperation) << "10 taps x 33 phases";
  sets = {};
  ASSERT_EQ(HwlOvl_GetFilterSets(handle_, 0, 0, &sets), 0);
  EXPECT_EQ(sets.count, 2u) << "the sets of the first call stay";
}

// ---- Graphics image load ------------------------------------------------------------------------------

// The tool's picture: ImageMagick's PPM of a gradient turned into an
// "_IMG" file of format 11 (4 bytes a pixel).
std::vector<uint8_t> img_file(uint32_t width, uint32_t height) {
  const std::string command = "/usr/bin/convert -size " + std::to_string(width) + "x" + std::to_string(height) +
                              " gradient:red-blue -depth 8 ppm:- 2>/dev/null";
  std::vector<uint8_t> ppm;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    uint8_t buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) ppm.insert(ppm.end(), buffer, buffer + n);
    ::pclose(p);
  }
  // "P6\n<w> <h>\n255\n" then the RGB bytes.
  size_t at = 0;
  for (int fields = 0; fields < 4 && at < ppm.size();) {
    while (at < ppm.size() && std::isspace(ppm[at])) ++at;
    while (at < ppm.size() && !std::isspace(ppm[at])) ++at;
    ++fields;
  }
  ++at;
  if (ppm.size() < at + 3ull * width * height) return {};
  std::vector<uint8_t> file(32, 0);
  std::memcpy(file.data(), "_IMG", 4);
  auto put16 = [&](size_t byte, uint32_t v) {
    file[byte] = static_cast<uint8_t>(v);
    file[byte + 1] = static_cast<uint8_t>(v >> 8);
  };
  put16(5, 11);
  put16(7, 4);
  put16(9, width);
  put16(11, height);
  for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) {
    const uint8_t* rgb = &ppm[at + 3 * i];
    file.insert(file.end(), {rgb[2], rgb[1], rgb[0], 0xFF});
  }
  return file;
}

class OvlImage : public OvlPeriphery {
 protected:
  // The video decoder's picture buffers configured in video memory.
  void decoder_store() {
    int exists = 0;
    ASSERT_EQ(HwlVdc_Open(&vdc_, context_, 0, HWL_MODE_SHARED, &exists), 0);
    HwlVdcPictureBuffers store = {3, 1920, 1088, 1920, 1088, 0, 0};
    uint32_t alignment = 0;
    ASSERT_EQ(HwlVdc_GetFrameStoreSize(vdc_, &store, &store.size, &alignment), 0);
    uint32_t channel = context_->frame->channel;
    void* m = VyrCore_VideoMemAlloc(0, &channel, store.size, alignment, &store.base, 3);
    ASSERT_NE(m, nullptr);
    memory_.push_back(m);
    store_ = static_cast<uint8_t*>(m);
    ASSERT_EQ(HwlVdc_SetPictureBuffersConfig(vdc_, &store), 0) << out();
    store_offset_ = store.base;
  }
  int send_header(uint32_t index, const std::vector<uint8_t>& file, int32_t direction = kDttSet) {
    std::vector<int32_t> v(8);
    std::memcpy(v.data(), file.data(), 32);
    return run(index, 462, v, direction);
  }
  int send_block(uint32_t index, const uint8_t* bytes, size_t n) {
    std::vector<int32_t> v(kDttImageBlockBytes / 4, 0);
    std::memcpy(v.data(), bytes, n);
    return run(index, 463, v);
  }
  uint8_t* store_ = nullptr;
  uint32_t store_offset_ = 0;
};

TEST_F(OvlImage, APictureLoadsByteForByteIntoTheDecodersPictureBuffer) {
  ASSERT_NO_FATAL_FAILURE(decoder_store());
  const std::vector<uint8_t> file = img_file(960, 540);
  ASSERT_EQ(file.size(), 32u + 960u * 540u * 4u) << "ImageMagick's picture";
  DTT_ToggleDebugMsg(1);
  ASSERT_EQ(send_header(4, file), 0) << out();
  DTT_ToggleDebugMsg(0);
  EXPECT_TRUE(printed("Image size: 960x540, 32 bpp\n")) << out();
  char line[64];
  std::snprintf(line, sizeof line, "----1-- offset : 0x%lx \n", static_cast<unsigned long>(store_offset_));
  EXPECT_TRUE(printed(line)) << out();
  uint16_t width = 0, height = 0;
  ASSERT_EQ(HwlOvl_GetSrcWindowSize(handle_, &width, &height), 0);
  // A video overlay's source format waits in its shared descriptor for
  // the next surface message.
  HwlProcessContext* c = nullptr;
  OvlInstance* instance = nullptr;
  OvlProcessData* process = nullptr;
  OvlSharedBlock* shared = nullptr;
  OvlSharedRecord* record = nullptr;
  HWL_HANDLE loopback = nullptr;
  uint32_t chip = 0;
  ASSERT_EQ(Ovl_GetContexts(handle_, &c, &instance, &process, &shared, &record, &loopback, &chip), 0);
  EXPECT_EQ(Ovl_VideoSource(shared, HWL_OVL_V1SCALE)->format, 11u);
  EXPECT_EQ(width, 960);
  EXPECT_EQ(height, 540);
  size_t blocks = 0;
  for (size_t at = 0; at < file.size(); at += kDttImageBlockBytes, ++blocks) {
    const size_t n = std::min<size_t>(kDttImageBlockBytes, file.size() - at);
    ASSERT_EQ(send_block(4, file.data() + at, n), 0) << at;
  }
  EXPECT_EQ(blocks, 721u);
  ASSERT_EQ(run(4, 464, std::vector<int32_t>{}, kDttGet), 0) << "the end in either direction";
  // Line by line at the overlay's pitch (1024 pixels).
  const uint32_t pitch = 1024 * 4;
  size_t differing = 0;
  for (uint32_t l = 0; l < 540; ++l) {
    differing += std::memcmp(store_ + l * pitch, file.data() + 32 + l * 960 * 4, 960 * 4) != 0;
  }
  EXPECT_EQ(differing, 0u);
  uint32_t offset = 0, source_pitch = 0;
  ASSERT_EQ(HwlOvl_GetSrcOffset(handle_, &offset, &source_pitch), 0);
  EXPECT_EQ(offset, store_offset_);
  // A second header looks nothing up again: the offset line is not printed.
  tap_->mark();
  DTT_ToggleDebugMsg(1);
  ASSERT_EQ(send_header(4, file, kDttGet), 0);
  DTT_ToggleDebugMsg(0);
  EXPECT_EQ(tap_->count("----1-- offset"), 0u);
  EXPECT_EQ(tap_->count("Image size: 960x540, 32 bpp\n"), 1u);
}

TEST_F(OvlImage, ABlockBeforeAnyHeaderStartsAnEmptyLoadAndWritesNothing) {
  ASSERT_NO_FATAL_FAILURE(decoder_store());
  const std::vector<uint8_t> file = img_file(64, 8);
  ASSERT_FALSE(file.empty());
  std::memset(store_, 0x5A, 64 * 1024);
  DTT_ToggleDebugMsg(1);
  EXPECT_EQ(send_block(4, file.data(), file.size()), kDttInvalidConversion);
  DTT_ToggleDebugMsg(0);
  EXPECT_TRUE(printed("!!!Error 0x00000007: HwlOvl_LoadIMGStart\n")) << out();
  size_t changed = 0;
  for (uint32_t i = 0; i < 64 * 1024; ++i) changed += store_[i] != 0x5A;
  EXPECT_EQ(changed, 0u);
  // Without a configured decoder the header answers the decoder's code.
}

}  // namespace
