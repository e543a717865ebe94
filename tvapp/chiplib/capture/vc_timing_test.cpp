// Capture timing, scaler and picture measurement on a board.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tvapp/chiplib/capture/capture_testing.h"
#include "tvapp/chiplib/capture/hwl_vc.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/os/os_memory.h"
#include "tvapp/chiplib/os/os_sync.h"

namespace {

using vctest::messages_of;

// The stream format sits in bits 23 and 24 of this register. The tests rewrite those two bits and
// keep the rest, so the other capture settings survive.
constexpr uint32_t kCaptureControl0 = 0x3B58;
// Start from bit 4, end from bit 16 and enable in bit 31, as the expected values in the tests
// below spell out.
constexpr uint32_t kFirstField0 = 0x3B78;

// Adds video memory pictures to the board fixture. Blocks handed out by picture() belong to the
// fixture, so a test must not free them.
class VcTiming : public vctest::CaptureBoard {
 protected:
  // The sleeper goes first so that no later test inherits a fake one. The blocks are freed before
  // the base class takes the board down, because freeing them still needs it.
  void TearDown() override {
    VyrCore_HostSetSleeper(nullptr);
    for (void* b : blocks_) VyrCore_VideoMemFree(0, b);
    vctest::CaptureBoard::TearDown();
  }
  // Returns the address for filling the picture from the test. The offset of the same block goes
  // to the caller, for calls such as HwlVc_GetActivePixels that find the picture by offset.
  uint8_t* picture(uint32_t bytes, uint32_t* offset) {
    uint32_t channel = 1;
    void* b = VyrCore_VideoMemAlloc(0, &channel, bytes, 4096, offset, 1);
    EXPECT_NE(b, nullptr);
    blocks_.push_back(b);
    return static_cast<uint8_t*>(b);
  }
  std::vector<void*> blocks_;
};

// A refused range is still kept in the instance, so the error code alone does not tell whether the
// stored state changed. The register is compared before and after to show that it was left alone.
TEST_F(VcTiming, TheFirstFieldRangeIsWrittenOnlyForStreamFormatThree) {
  HWL_HANDLE h = open(HWL_VC_NAME_0 | HWL_VC_VIDEO);
  const uint32_t before = reg(kFirstField0);
  EXPECT_EQ(HwlVC_SetFirstFieldDetectRange(h, 0, 800, 1), HWL_VC_ERROR_INVALID_SETUP) << "stream format 1";
  EXPECT_EQ(reg(kFirstField0), before);
  const uint32_t* kept = static_cast<VcInstance*>(h)->FirstFieldRange[0];
  EXPECT_EQ((std::vector<uint32_t>(kept, kept + 3)), (std::vector<uint32_t>{0, 800, 1})) << "stored all the same";
  set_reg(kCaptureControl0, (reg(kCaptureControl0) & ~(3u << 23)) | 2u << 23);  // stream format 3
  ASSERT_EQ(HwlVC_SetFirstFieldDetectRange(h, 0, 800, 1), 0);
  // Start 0, end 800 (0x320) and enable 1 make 0x83200000.
  EXPECT_EQ(reg(kFirstField0), 800u << 16 | 1u << 31);
  uint32_t s = 1, e = 0, en = 0;
  ASSERT_EQ(HwlVc_GetFirstFieldDetectRange(h, &s, &e, &en), 0);
  EXPECT_EQ((std::vector<uint32_t>{s, e, en}), (std::vector<uint32_t>{0, 800, 1}));
  EXPECT_EQ(HwlVC_SetFirstFieldDetectRange(h, 0x4000, 1, 1), 10);
}

// The last two delays can be swapped without effect: {100, 10, 300} and {100, 300, 10} both give
// 80 and 30. In every row the start is 20 below one of the three delays, for instance 60 - 20 =
// 40.
TEST(VcFirstFieldRange, TheRangeFollowsTheHvDelayValues) {
  struct Case {
    VcHvDelay d;
    uint16_t start, end;
  };
  // clang-format off
  const Case cases[] = {
      {{500, 500, 10}, 480, 20},  {{100, 10, 300}, 80, 30},   {{100, 50, 100}, 80, 20},
      {{100, 50, 60}, 40, 20},    {{100, 300, 10}, 80, 30},   {{100, 60, 50}, 40, 20},
  };
  // clang-format on
  for (const Case& c : cases) {
    uint16_t s = 0, e = 0;
    Vc_FirstFieldRangeFromHvDelay(c.d, &s, &e);
    EXPECT_EQ((std::vector<uint16_t>{s, e}), (std::vector<uint16_t>{c.start, c.end}))
        << c.d.Value0 << " " << c.d.Value1 << " " << c.d.Value2;
  }
}

// The sleeper is a plain function with no context argument, so the handle under measurement and
// the sleep count have to be globals.
HWL_HANDLE g_measured = nullptr;
std::atomic<uint32_t> g_sleeps{0};

// The report arrives while the measurement sleeps its first millisecond.
void report_on_first_sleep(uint32_t) {
  // The increment is part of the test, so later sleeps are counted too but send no second report.
  if (g_sleeps++ != 0) return;
  // The first word packs two delays, 100 in the low half and 300 in the high half. The second word
  // carries 10.
  vctest::notify(0, VC_HKI_HV_DELAY_DATA, {300u << 16 | 100u, 10});
  auto* in = static_cast<VcInstance*>(g_measured);
  // Returning before the report is taken in would let the measurement sleep again, and the test
  // expects exactly one sleep.
  vctest::eventually([&] { return __atomic_load_n(&in->HvDelayPending, __ATOMIC_ACQUIRE) == 0; });
}

// Covers a refused capture type, a measurement that runs out of polls, and one that is answered
// and then turned into a range.
TEST_F(VcTiming, TheHvDelayMeasurementWaitsSixtyPollsForItsReport) {
  HWL_HANDLE h = open(HWL_VC_NAME_0 | HWL_VC_VIDEO);
  auto* in = static_cast<VcInstance*>(h);
  VcHvDelay d{};
  ASSERT_EQ(HwlVc_SetCaptureType(h, 4), 0);
  EXPECT_EQ(HwlVc_GetZvHVDelay(h, &d, nullptr), kVcErrorUnsupported) << "capture type 4";
  ASSERT_EQ(HwlVc_SetCaptureType(h, 3), 0);
  g_sleeps = 0;
  // This sleeper counts and returns at once, so the timeout costs no real time.
  VyrCore_HostSetSleeper([](uint32_t) { ++g_sleeps; });
  EXPECT_EQ(HwlVc_GetZvHVDelay(h, &d, nullptr), 27);
  EXPECT_EQ(g_sleeps, 60u);
  // The structure started as zeros, so 0xFFFF in all three values was written by the call that
  // timed out.
  EXPECT_EQ((std::vector<uint16_t>{d.Value0, d.Value1, d.Value2}), (std::vector<uint16_t>{0xFFFF, 0xFFFF, 0xFFFF}));
  EXPECT_EQ(in->HvDelayCallback, nullptr) << "no longer registered";
  EXPECT_EQ(messages_of(VC_HKI_HV_DELAY_CALLBACK_DISABLE).size(), 1u);

  // With a report (100, 10, 300) the range becomes (80, 30).
  set_reg(kCaptureControl0, (reg(kCaptureControl0) & ~(3u << 23)) | 2u << 23);
  g_measured = h;
  g_sleeps = 0;
  VyrCore_HostSetSleeper(report_on_first_sleep);
  // The measured delays 100, 300, 10 become the range 80 to 30, which is written because the
  // stream format was set to 3 just before.
  ASSERT_EQ(HwlVc_AutoSetFirstFieldDetectRange(h, &d, 0, 0), 0);
  EXPECT_EQ(g_sleeps, 1u);
  EXPECT_EQ((std::vector<uint16_t>{d.Value0, d.Value1, d.Value2}), (std::vector<uint16_t>{100, 300, 10}));
  // 30 << 16 is 0x1E0000 and 80 << 4 is 0x500, so with bit 31 the register reads 0x801E0500.
  EXPECT_EQ(reg(kFirstField0), 30u << 16 | 80u << 4 | 1u << 31);
  EXPECT_EQ(in->HvDelayCallback, nullptr);
}

// The order of calls is what is tested: the same conversion and the same kind of priority call
// fail before their enable and succeed after it.
TEST_F(VcTiming, ConversionNeedsTheScalerAndPrioritiesTheirEnable) {
  HWL_HANDLE h = open(HWL_VC_NAME_0 | HWL_VC_VIDEO);
  const VcColorConvMode rgb_to_yuv{0, 1, 2};
  EXPECT_EQ(HwlVc_SetColorConvMode(h, &rgb_to_yuv), 26);
  const uint32_t on = 1;
  ASSERT_EQ(HwlVc_SetHScalerMode(h, &on), 0);
  // The opposite direction, 2 to 1, is refused even with the scaler on.
  const VcColorConvMode bad{0, 2, 1};
  EXPECT_EQ(HwlVc_SetColorConvMode(h, &bad), HWL_ERROR_BAD_PARAMETER);
  ASSERT_EQ(HwlVc_SetColorConvMode(h, &rgb_to_yuv), 0);
  // The odd 0xAB shows that reading back fills the two spaces and leaves Reserved as the caller
  // had it.
  VcColorConvMode back{0xAB, 0, 0};
  ASSERT_EQ(HwlVc_GetColorConvMode(h, &back), 0);
  EXPECT_EQ((std::vector<uint32_t>{back.Reserved, back.SourceSpace, back.OutputSpace}),
            (std::vector<uint32_t>{0xAB, 1, 2}));

  // Default filters: the chroma of an RGB to YUV conversion is kind 1.
  ASSERT_EQ(HwlVc_SetScalerRatioCoeff(h, 1, kVcRatioOne, 720, nullptr, nullptr), 0);
  const auto m = messages_of(VC_HKI_SET_SCALER_COEFF);
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].block_bytes, sizeof(VcScalerCoeffBlock));
  EXPECT_EQ((std::vector<uint32_t>(m[0].block, m[0].block + 3)), (std::vector<uint32_t>{kVcRatioOne, 1, 720}));
  VcScalerCoeffBlock sent{};
  // The log keeps just the head of the message block, so the copy is limited to what was logged
  // and the rest of the structure stays zero.
  std::memcpy(&sent, m[0].block, sizeof m[0].block);
  EXPECT_EQ(std::memcmp(&sent.Luma, &VcScalerIdentity(0), 8 * 20), 0) << "the first rows the log keeps";

  EXPECT_EQ(HwlVc_SetCapPortsPriority(h, 1), 27) << "not enabled";
  ASSERT_EQ(HwlVc_SetCapPortsPriorityEn(h, 1), 0);
  EXPECT_EQ(HwlVc_SetCapPortsPriority(h, 3), 27);
  ASSERT_EQ(HwlVc_SetCapPortsPriority(h, 2), 0);
  // The priority lands in bits 22 and 23. The value 3 would fit there but is refused above.
  EXPECT_EQ((reg(0x3B00) >> 22) & 3u, 2u);

  set_reg(kCaptureControl0, reg(kCaptureControl0) | 1u << 13 | 1u);
  uint32_t state = 0;
  ASSERT_EQ(DbgVc_GetCaptureState(h, &state), 0);
  EXPECT_EQ(state, HWL_VC_VIDEO | HWL_VC_VBI);
}

// Both pictures end in error 27, so the test tells them apart by the returned area, the console
// line and the pixels left in memory.
TEST_F(VcTiming, ABlackPictureHasNoAreaAndAClampingColumnIsCleared) {
  HWL_HANDLE h = open(HWL_VC_NAME_0 | HWL_VC_VIDEO);
  constexpr uint32_t kW = 64, kH = 16;
  // The height is the third member of the rectangle and the width the fourth.
  ASSERT_EQ(HwlVc_SetVideoRectangle(h, HWL_RECT{0, 0, kH, kW}), 0);
  uint32_t offset = 0;
  uint8_t* pic = picture(kW * kH * 4, &offset);
  std::memset(pic, 0, kW * kH * 4);
  VcActiveArea area{1, 2, 3, 4};
  EXPECT_EQ(HwlVc_GetActivePixels(h, offset, &area, nullptr), 27);
  // Left at the full width and Right at 0 describe an empty span. Top and Bottom still hold the 3
  // and 4 set beforehand.
  EXPECT_EQ((std::vector<uint16_t>{area.Left, area.Right, area.Top, area.Bottom}),
            (std::vector<uint16_t>{kW, 0, 3, 4}));

  // A clamping column at x = 1: faint green pixels down columns 0 to 5.
  for (uint32_t y = 0; y < kH; ++y) {
    for (uint32_t x = 0; x < 6; ++x) {
      uint8_t* p = pic + (y * kW + x) * 4;
      p[0] = 5;
      p[1] = x == 1 ? 30 : 8;
      p[2] = x == 1 ? 28 : 8;
    }
  }
  EXPECT_EQ(HwlVc_GetActivePixels(h, offset, &area, nullptr), 27) << "nothing but the column was picture";
  EXPECT_TRUE(console_.contains("HwlVc_GetActivePixels: Removed Clamping Line\r\n"));
  for (uint32_t y = 0; y < kH; ++y) {
    for (uint32_t x = 0; x < 6; ++x) {
      const uint8_t* p = pic + (y * kW + x) * 4;
      // Clearing reaches past the column at x = 1 up to x = 4. Column 5 keeps 5, 8, 8, whose OR is
      // 13.
      EXPECT_EQ(p[0] | p[1] | p[2], x <= 4 ? 0 : (5 | 8)) << x << "," << y;
    }
  }
  // The third value asks for 17 rows of a picture that has 16.
  const VcActiveParams tall{10, 3, kH + 1, 3};
  EXPECT_EQ(HwlVc_GetActivePixels(h, offset, &area, &tall), 27);
}

// Collects standard output as raw bytes, zeros included, which the video frame needs. Error output
// has to be redirected in the command itself. An empty string comes back if the command cannot be
// started.
std::string run(const std::string& cmd) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

// The 600x320 picture is placed at 52, 80, so it covers columns 52 to 651 and rows 80 to 399.
// ffmpeg measures the same source independently and its edges are the reference.
TEST_F(VcTiming, ALetterboxedPictureHasTheEdgesFfmpegsCropDetectionFinds) {
  constexpr uint32_t kW = 720, kH = 480;
  const std::string source = "-f lavfi -i color=c=0x9080A0:s=600x320,pad=720:480:52:80:black ";
  const std::string raw =
      run("ffmpeg -hide_banner -loglevel error " + source + "-frames:v 1 -pix_fmt bgr0 -f rawvideo - 2>/dev/null");
  ASSERT_EQ(raw.size(), kW * kH * 4u) << "ffmpeg is needed";
  const std::string log =
      run("ffmpeg -hide_banner " + source + "-frames:v 4 -vf cropdetect=limit=24:round=2:reset=0 -f null - 2>&1");
  int x1 = -1, x2 = -1, y1 = -1, y2 = -1;
  // Detection logs one line per evaluated frame, and the last one holds the final edges.
  const size_t at = log.rfind("x1:");
  ASSERT_NE(at, std::string::npos) << log;
  ASSERT_EQ(std::sscanf(log.c_str() + at, "x1:%d x2:%d y1:%d y2:%d", &x1, &x2, &y1, &y2), 4);

  HWL_HANDLE h = open(HWL_VC_NAME_1 | HWL_VC_VIDEO);
  ASSERT_EQ(HwlVc_SetVideoRectangle(h, HWL_RECT{0, 0, kH, kW}), 0);
  uint32_t offset = 0;
  std::memcpy(picture(kW * kH * 4, &offset), raw.data(), raw.size());
  VcActiveArea area{};
  ASSERT_EQ(HwlVc_GetActivePixels(h, offset, &area, nullptr), 0);
  // One pixel of slack allows for the different thresholds and rounding of the two detectors.
  EXPECT_NEAR(area.Left, x1, 1);
  EXPECT_NEAR(area.Right, x2, 1);
  EXPECT_NEAR(area.Top, y1, 1);
  EXPECT_NEAR(area.Bottom, y2, 1);
}

}  // namespace
