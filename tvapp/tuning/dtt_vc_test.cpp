// The capture tuning module through the core on the real capture
// component: the downscaler's buffers re-laid and read back from the
// component, the scaler call it makes (recorded on the way in), pixels
// read out of a capture buffer in video memory, and the requests refused
// before anything is called.
#include "tvapp/tuning/dtt_vc.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/testing/standin.h"
#include "tvapp/chiplib/capture/hwl_vc.h"
#include "tvapp/chiplib/capture/vc_state.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/os/os_aperture.h"
#include "tvapp/chiplib/os/os_memory.h"
#include "tvapp/tuning/dtt_modules.h"
#include "tvapp/tuning/dtt_testing.h"

namespace {

// One recorded call to the scaler. tables is true when both filter pointers were given, so a call
// with just one of them counts as having none.
struct ScalerCall {
  uint32_t ratio, pixels;
  bool tables;
};
std::vector<ScalerCall> g_scaler;
int g_stops = 0;
// The dither tables handed to the component and its answers.
std::vector<std::vector<uint32_t>> g_dither;
// The component's own answer, kept so the dither test can expect the same code back from the
// opcode without fixing what it is.
int g_dither_result = -1;

}  // namespace

VYR_STANDIN(int, HwlVc_SetScalerRatioCoeff,
            (HWL_HANDLE handle, uint32_t scaler_type, uint32_t ratio, uint32_t output_pixels, const int16_t* luma,
             const int16_t* chroma)) {
  // Records first and then calls the real function, so a test sees the arguments while the
  // component still acts on them.
  g_scaler.push_back({ratio, output_pixels, luma != nullptr && chroma != nullptr});
  return VYR_REAL(HwlVc_SetScalerRatioCoeff)(handle, scaler_type, ratio, output_pixels, luma, chroma);
}

// The capture here has no source connected, so the component refuses to
// start it: the starts the module makes are recorded and answered 0.
std::vector<uint32_t> g_starts;
VYR_STANDIN(int, HwlVc_Start, (HWL_HANDLE, uint32_t flags)) {
  g_starts.push_back(flags);
  return 0;
}

// Counts each stop, including the fixture's own, which is why capture() sets the count back to 0.
VYR_STANDIN(int, HwlVc_Stop, (HWL_HANDLE handle, uint32_t flags)) {
  ++g_stops;
  return VYR_REAL(HwlVc_Stop)(handle, flags);
}

VYR_STANDIN(int, HwlVcAdc_SetDitherLut, (HWL_HANDLE handle, const uint32_t* table)) {
  // Copies the complete record, 2 + 10 * 27 = 272 words, because the table lives on the opcode's
  // stack and is gone once it returns.
  g_dither.emplace_back(table, table + 272);
  g_dither_result = VYR_REAL(HwlVcAdc_SetDitherLut)(handle, table);
  return g_dither_result;
}

namespace {

// Opens a capture instance of its own and gives it a 6 MiB block of video memory, so the expected
// offsets are known. run() puts this handle straight into the request, and layout() reads the
// result back from the component rather than from the module.
class Capture : public dtttest::TuningMachine {
 protected:
  void SetUp() override {
    TuningMachine::SetUp();
    // A fatal assertion in the base SetUp returns from that function alone; without this test the
    // set-up would go on with a machine that is not ready.
    if (HasFatalFailure()) return;
    initialize();
    uint32_t existed = 0;
    ASSERT_EQ(HwlVc_Open(&vc_, context_, HWL_VC_NAME_0 | HWL_VC_VIDEO, 0, &existed), 0);
    uint32_t channel = context_->frame->channel;
    memory_ = static_cast<uint8_t*>(VyrCore_VideoMemAlloc(0, &channel, kBytes, 4096, &offset_, 1));
    ASSERT_NE(memory_, nullptr);
    g_scaler.clear();
    g_stops = 0;
    g_dither.clear();
    g_starts.clear();
  }
  void TearDown() override {
    // The memory is given back before the handle is closed. Both are tested because SetUp may have
    // ended before either was obtained.
    if (memory_) VyrCore_VideoMemFree(0, memory_);
    if (vc_) HwlVc_Close(vc_);
    TuningMachine::TearDown();
  }
  // A stopped capture of `width` x `height` in two buffers of our block.
  void capture(uint16_t width, uint16_t height, uint32_t pitch) {
    uint32_t state = 0;
    ASSERT_EQ(DbgVc_GetCaptureState(vc_, &state), 0);
    // A running capture is stopped first, in the state it reports, before its rectangle and
    // buffers are replaced.
    if (state) {
      ASSERT_EQ(HwlVc_Stop(vc_, state), 0);
    }
    ASSERT_EQ(HwlVc_SetVideoRectangle(vc_, HWL_RECT{0, 0, height, width}), 0);
    // One plane holds two buffers: 1920 * 540 * 2 is 2073600 bytes, so both planes take 4147200 of
    // the block's 6291456.
    const uint32_t size = pitch * height * 2;
    ASSERT_LE(2 * size, kBytes);
    ASSERT_EQ(
        HwlVc_SetPlanarBuffers(vc_, HWL_VC_VIDEO_BUFFER, offset_, offset_ + size, size, size, pitch, pitch, 2, height),
        0);
    g_stops = 0;
  }
  int32_t run(uint32_t opcode, std::vector<int32_t>& v, int32_t direction = kDttSet) {
    // The opcodes read fixed positions and may write far into the array, so it is grown to the
    // full size; the added values are 0. Results come back in the same vector.
    v.resize(kDttMaxValues);
    DttParamRequest r{vc_, kDttVcId, 0, direction, static_cast<int32_t>(opcode), 12, v.data()};
    return DTT_Dispatch(&r);
  }
  struct Layout {
    uint32_t o1, o2, s1, s2, p1, p2, n, h;
  };
  // Uses EXPECT because ASSERT returns without a value and cannot be used in a function that
  // returns one.
  Layout layout() const {
    Layout l{};
    EXPECT_EQ(HwlVc_GetPlanarBuffers(vc_, HWL_VC_VIDEO_BUFFER, &l.o1, &l.o2, &l.s1, &l.s2, &l.p1, &l.p2, &l.n, &l.h),
              0);
    return l;
  }
  static constexpr uint32_t kBytes = 6u << 20;
  HWL_HANDLE vc_ = nullptr;
  uint8_t* memory_ = nullptr;
  uint32_t offset_ = 0;
};

TEST_F(Capture, DownscalingRelaysTheBuffersAtTheAlignedPitch) {
  capture(1920, 540, 1920);
  uint32_t align = 0;
  ASSERT_EQ(HwlVc_GetDataAlignment(vc_, 13, HWL_VC_DATA_TYPE_VIDEO_PITCH, &align), 0);
  // The pitches expected below hold for this alignment alone, so it is pinned first.
  ASSERT_EQ(align, 128u);
  // 1280 is a multiple of 128 and keeps its width as pitch; 1000 is rounded up to 1024. The ratios
  // are 1.5 and 1.92 in 20-bit fixed point, the second with its fraction cut.
  const struct {
    int32_t w;
    uint32_t pitch, ratio;
  } rows[] = {{1280, 1280, 0x180000}, {1000, 1024, 2013265}};
  for (const auto& row : rows) {
    g_scaler.clear();
    std::vector<int32_t> v = {row.w};
    ASSERT_EQ(run(2, v), 0) << row.w;
    ASSERT_EQ(g_scaler.size(), 1u);
    EXPECT_EQ(g_scaler[0].ratio, row.ratio) << row.w;
    EXPECT_EQ(g_scaler[0].pixels, static_cast<uint32_t>(row.w));
    EXPECT_FALSE(g_scaler[0].tables) << "no filters loaded yet";
    const Layout l = layout();
    EXPECT_EQ(l.p1, row.pitch) << row.w;
    EXPECT_EQ(l.p2, row.pitch);
    EXPECT_EQ(l.s1, row.pitch * 2 * 540);
    EXPECT_EQ(l.o2, l.o1 + l.s1);
    EXPECT_EQ(g_starts.size(), 1u) << "started again after the new layout";
    // Cleared in each pass, so the count of one above stands for a single request.
    g_starts.clear();
  }
  // After opcode 1 the tables travel too; opcode 1 on this capture from
  // another input uses the rectangle's width and ratio 1.
  std::vector<int32_t> filters(340, 3);
  g_scaler.clear();
  ASSERT_EQ(run(1, filters), 0);
  ASSERT_EQ(g_scaler.size(), 1u);
  EXPECT_EQ(g_scaler[0].ratio, 0x100000u);
  EXPECT_EQ(g_scaler[0].pixels, 1920u);
  std::vector<int32_t> v = {1280};
  ASSERT_EQ(run(2, v), 0);
  EXPECT_TRUE(g_scaler.back().tables);
  // Another rectangle: nothing happens.
  capture(720, 480, 768);
  g_scaler.clear();
  // v still asks for 1280, yet a 720 x 480 rectangle is answered with success, without a scaler
  // call and with its pitch of 768 kept.
  ASSERT_EQ(run(2, v), 0);
  EXPECT_TRUE(g_scaler.empty());
  EXPECT_EQ(layout().p1, 768u);
}

TEST_F(Capture, AZeroWidthIsRefusedBeforeTheCaptureStops) {
  capture(1920, 540, 1920);
  std::vector<int32_t> v = {0};
  EXPECT_EQ(run(2, v), kDttUnsupportedOperation);
  EXPECT_EQ(g_stops, 0);
  EXPECT_TRUE(g_scaler.empty());
  // The order is top, left, width, height, so the 100 is the height and the width is 0.
  v = {0, 0, 0, 100};
  EXPECT_EQ(run(8, v), kDttUnsupportedOperation) << "a window of width 0";
  EXPECT_EQ(g_stops, 0);
}

TEST_F(Capture, TheWindowAndTheFrameTypeCrossInTheToolsOrder) {
  capture(720, 480, 768);
  // Four different numbers, so a swap of any two would show. 640 is a multiple of 128, and so the
  // pitch equals the width.
  std::vector<int32_t> v = {10, 20, 640, 400};
  ASSERT_EQ(run(8, v), 0);
  EXPECT_TRUE(printed("Cap Window = 10  20  640  400\n"));
  HWL_RECT rect{};
  ASSERT_EQ(HwlVc_GetVideoRectangle(vc_, &rect), 0);
  EXPECT_EQ(rect.top, 10);
  EXPECT_EQ(rect.left, 20);
  EXPECT_EQ(rect.width, 640);
  EXPECT_EQ(rect.height, 400);
  EXPECT_EQ(layout().p1, 640u);
  // Filled with -1 so that a value the opcode failed to write would be noticed.
  v.assign(4, -1);
  ASSERT_EQ(run(6, v), 0);
  EXPECT_EQ(std::vector<int32_t>(v.begin(), v.begin() + 4), (std::vector<int32_t>{10, 20, 640, 400}));
  v.assign(9, -1);
  // v[0] is -1 here and not 3, so the layout comes from the query for two planes; v[4] is then
  // plane 1's pitch and v[6] the number of buffers.
  ASSERT_EQ(run(5, v), 0);
  EXPECT_EQ(static_cast<uint32_t>(v[0]), offset_);
  EXPECT_EQ(v[4], 640);
  EXPECT_EQ(v[6], 2);
  v = {0};
  EXPECT_EQ(run(12, v), kDttInvalidConversion);
}

// The BT.601 equations in python3, for the pixels opcode 7 turns into words.
std::vector<int> python_rgb(int y, int cb, int cr) {
  // Computes the colour in floating point, independently of the integer code under test. It rounds
  // where the module cuts the fraction, so the comparison allows a difference of 1.
  const std::string program = "y,cb,cr=" + std::to_string(y) + "," + std::to_string(cb) + "," + std::to_string(cr) +
                              "\nc=lambda x:max(0,min(255,round(x)))"
                              "\nprint(c(1.164*(y-16)+1.596*(cr-128)),c(1.164*(y-16)-0.813*(cr-128)-0.391*(cb-128)),"
                              "c(1.164*(y-16)+2.018*(cb-128)))";
  const std::string command = std::string(VYR_PYTHON3) + " -c '" + program + "'";
  FILE* p = ::popen(command.c_str(), "r");
  std::vector<int> rgb(3, -1);
  if (!p) return rgb;
  if (std::fscanf(p, "%d %d %d", &rgb[0], &rgb[1], &rgb[2]) != 3) rgb.assign(3, -1);
  ::pclose(p);
  return rgb;
}

TEST_F(Capture, PixelsOfTheCaptureBufferBecomeRgbWords) {
  capture(720, 480, 768);
  const Layout l = layout();
  // Line 2 of buffer 0: luma pairs and their chroma (Cb, Cr).
  const uint32_t line = 2;
  // White, black, a luma above the nominal range that has to be clamped (260 to 255), and a strong
  // red that shows which end of the word holds red.
  const struct {
    uint8_t y, cb, cr;
    uint32_t word;
  } px[] = {{235, 128, 128, 0xFEFEFE}, {16, 128, 128, 0}, {240, 128, 128, 0xFFFFFF}, {81, 90, 240, 0x0000FE}};
  for (uint32_t i = 0; i < 4; ++i) {
    // The layout's offsets count from the start of video memory while memory_ points at the block,
    // so the block's own offset is subtracted. Both lumas of a pair are equal, so one expected
    // word serves both.
    memory_[l.o1 - offset_ + line * l.p1 + 2 * i] = px[i].y;
    memory_[l.o1 - offset_ + line * l.p1 + 2 * i + 1] = px[i].y;
    memory_[l.o2 - offset_ + line * l.p2 + 2 * i] = px[i].cb;
    memory_[l.o2 - offset_ + line * l.p2 + 2 * i + 1] = px[i].cr;
  }
  std::vector<int32_t> v = {
      static_cast<int32_t>(l.o1), static_cast<int32_t>(l.o2), 8, 8, 8,  static_cast<int32_t>(l.p1),
      static_cast<int32_t>(l.p2), static_cast<int32_t>(line), 0, 1, 20, 1};
  ASSERT_EQ(run(7, v), 0);
  for (uint32_t i = 0; i < 4; ++i) {
    const uint32_t word = static_cast<uint32_t>(v[20 + 2 * i]);
    EXPECT_EQ(word, px[i].word) << i;
    EXPECT_EQ(static_cast<uint32_t>(v[21 + 2 * i]), word) << "the pair's second pixel";
    const std::vector<int> rgb = python_rgb(px[i].y, px[i].cb, px[i].cr);
    // Python prints red, green, blue, and red is the word's low byte.
    EXPECT_LE(std::abs(static_cast<int>(word & 0xFF) - rgb[0]), 1) << i;
    EXPECT_LE(std::abs(static_cast<int>(word >> 8 & 0xFF) - rgb[1]), 1) << i;
    EXPECT_LE(std::abs(static_cast<int>(word >> 16 & 0xFF) - rgb[2]), 1) << i;
  }
  // Raw bytes of both planes.
  v = {static_cast<int32_t>(l.o1), static_cast<int32_t>(l.o2), 4, 4, 4, static_cast<int32_t>(l.p1),
       static_cast<int32_t>(l.p2), static_cast<int32_t>(line), 0, 1, 0, 9999};
  ASSERT_EQ(run(7, v), 0);
  EXPECT_EQ(std::vector<int32_t>(v.begin(), v.begin() + 8),
            (std::vector<int32_t>{235, 235, 16, 16, 128, 128, 128, 128}));
}

TEST_F(Capture, APixelReadOutsideTheCaptureBufferIsRefused) {
  capture(720, 480, 768);
  const Layout l = layout();
  const int32_t end = static_cast<int32_t>(l.o2 + l.s2);
  // Each row breaks one rule and keeps to the others. In the last, 4090 + 8 values would end at
  // 4098, beyond the array's 4096.
  const struct {
    std::vector<int32_t> request;
    const char* why;
  } rows[] = {
      {{end - 4, static_cast<int32_t>(l.o2), 8, 8, 8, 0, 0, 0, 0, 1, 0, 1}, "plane 1 past the end"},
      {{static_cast<int32_t>(l.o1), end, 8, 8, 8, 0, 0, 0, 0, 1, 0, 1}, "plane 2 past the end"},
      {{static_cast<int32_t>(l.o1), static_cast<int32_t>(l.o2), 8, 8, 8, 768, 768, 100000, 0, 1, 0, 1},
       "a line beyond the buffer"},
      {{static_cast<int32_t>(l.o1) - 16, static_cast<int32_t>(l.o2), 8, 8, 8, 0, 0, 0, 0, 1, 0, 1}, "before it"},
      {{static_cast<int32_t>(l.o1), static_cast<int32_t>(l.o2), 8, 8, 3, 0, 0, 0, 0, 1, 0, 3}, "3 pixels in 8 bytes"},
      {{static_cast<int32_t>(l.o1), static_cast<int32_t>(l.o2), 8, 8, 9, 0, 0, 0, 0, 1, 0, 9999}, "9 raw bytes of 8"},
      {{static_cast<int32_t>(l.o1), static_cast<int32_t>(l.o2), 8, 8, 8, 0, 0, 0, 0, 1, 4090, 1}, "output past 4096"},
  };
  for (const auto& row : rows) {
    // A copy, because run() resizes it and the opcode could write to it; the untouched row is what
    // v[0] is compared with afterwards.
    std::vector<int32_t> v = row.request;
    EXPECT_EQ(run(7, v), kDttUnsupportedOperation) << row.why;
    EXPECT_EQ(v[0], row.request[0]) << "nothing written: " << row.why;
  }
}

TEST_F(Capture, APlaneAtTheStartOfVideoMemoryIsReadAndOneBeforeItIsRefused) {
  // The capture's buffers at offset 0 of video memory, plane 1 then plane 2.
  constexpr uint32_t kPitch = 768, kHeight = 480, kSize = kPitch * kHeight * 2;
  // Replaces the layout with one outside the fixture's block, so that a plane begins at the lowest
  // offset there is.
  ASSERT_EQ(HwlVc_SetPlanarBuffers(vc_, HWL_VC_VIDEO_BUFFER, 0, kSize, kSize, kSize, kPitch, kPitch, 2, kHeight), 0);
  auto* video = static_cast<uint8_t*>(VyrCore_GetAperVirtBaseAddr(0, kAperVideoMemory));
  ASSERT_NE(video, nullptr);
  // Raw bytes, plane 2 from offset 0 (block k - j - 1 = 0): four bytes of
  // each plane, marked for the read and given back after it.
  uint8_t kept[8];
  std::memcpy(kept, video, 4);
  std::memcpy(kept + 4, video + 100, 4);
  const uint8_t marks[8] = {0x11, 0x22, 0x33, 0x44, 0xA1, 0xA2, 0xA3, 0xA4};
  std::memcpy(video, marks, 4);
  std::memcpy(video + 100, marks + 4, 4);
  // Plane 1 reads from offset 100 and plane 2 from 0, so the bytes marked A1 to A4 come first in
  // the output.
  std::vector<int32_t> v = {100, 0, 4, 4, 4, 0, 0, 0, 0, 1, 0, 9999};
  // The result is held back until the borrowed bytes are restored, because a failed ASSERT would
  // leave the test before that.
  const int32_t result = run(7, v);
  std::memcpy(video, kept, 4);
  std::memcpy(video + 100, kept + 4, 4);
  ASSERT_EQ(result, 0);
  EXPECT_EQ(std::vector<int32_t>(v.begin(), v.begin() + 8),
            (std::vector<int32_t>{0xA1, 0xA2, 0xA3, 0xA4, 0x11, 0x22, 0x33, 0x44}));
  // Block -1: plane 1 still from byte 96, plane 2 four bytes before the start.
  v = {100, 0, 4, 4, 4, 0, 0, 0, 1, 1, 0, 9999};
  EXPECT_EQ(run(7, v), kDttUnsupportedOperation);
  EXPECT_EQ(v[0], 100) << "nothing written";
}

TEST_F(Capture, TheDitherTableTakesItsRowsAndRefusesMoreThanTen) {
  // 28 is the enable word plus one row of 27. The enable 0x101 has a bit above its low byte, which
  // has to be masked off to give 1.
  std::vector<int32_t> v = {28, 0x101};
  for (int i = 0; i < 27; ++i) v.push_back(100 + i);
  EXPECT_EQ(run(14, v), g_dither_result) << "the component's answer (27 when the kernel's table load refuses)";
  EXPECT_TRUE(printed("\n========== vcadcLUT  Table (1) apl_enable (1)=============\n"));
  ASSERT_EQ(g_dither.size(), 1u);
  EXPECT_EQ(g_dither[0][0], 1u) << "one row";
  EXPECT_EQ(g_dither[0][1], 1u) << "the APL enable's low byte";
  for (uint32_t i = 0; i < 27; ++i) EXPECT_EQ(g_dither[0][2 + i], 100 + i);
  // The first word of the second row: rows not supplied are zero.
  EXPECT_EQ(g_dither[0][29], 0u);
  v = {1, 0};
  EXPECT_EQ(run(14, v), g_dither_result);
  ASSERT_EQ(g_dither.size(), 2u) << "no row, still called";
  EXPECT_EQ(g_dither[1][0], 0u);
  // 298 - 1 = 297 words make exactly eleven rows, the smallest count that is refused.
  v = {11 * 27 + 1, 0};
  EXPECT_EQ(run(14, v), kDttUnsupportedOperation);
  EXPECT_EQ(g_dither.size(), 2u) << "eleven rows are not sent";
  // The direction is checked before the row count, and the printed message shows that this refusal
  // came from the direction.
  EXPECT_EQ(run(14, v, kDttGet), kDttUnsupportedOperation);
  EXPECT_TRUE(printed("Not supported operation (line=1179)\n"));
  v = {0};
  // One past the last opcode: the table has 15 entries, 0 to 14.
  EXPECT_EQ(run(15, v), kDttNotSupported);
}

}  // namespace
