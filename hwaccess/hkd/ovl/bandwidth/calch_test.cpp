// The horizontal increment and step-by: the first fitting entry of a
// format's group, the pre-downscaler, the minimum and the refusals.
#include "hwaccess/hkd/ovl/bandwidth/calch.h"

#include <gtest/gtest.h>

#include "hwaccess/hkd/testing/kernel_board_testing.h"

namespace {

// Runs the increment search on chosen widths and clocks and checks outputs, asserts and trace text
// together. calc() starts from a Result filled with a marker, so an output the search never wrote
// is still recognisable afterwards. The cases cover a fitting row, the fallback to the last row, a
// forced pre-downscaler and an unknown format. Assert counts add up over a test, so a second call
// in the same test raises the expected totals.
constexpr uint32_t kUnset = 0xDEAD;

struct Result {
  uint32_t p1_inc = kUnset, p1_code = kUnset, p23_inc = kUnset, p23_code = kUnset, width = kUnset;
  uint32_t p1_factor = kUnset, p23_factor = kUnset, p1_pd = kUnset, p23_pd = kUnset;
};

// Takes the processing clock before the display clock, in the order of the mode's first two
// fields. The search reads no other field of the mode, so the remaining values do not affect a
// result.
Result calc(uint32_t format, uint32_t dst, uint32_t src, uint32_t luma_mode, uint32_t chroma_mode, uint32_t allowed,
            uint32_t forced, uint32_t pclk, uint32_t dclk) {
  const OvlDisplayMode mode{pclk, dclk, 200000000, 0, 0, 0};
  Result r;
  Calc_H_INC_STEP_BY_INT(format, dst, src, luma_mode, chroma_mode, allowed, forced, &r.p1_inc, &r.p1_code, &r.p23_inc,
                         &r.p23_code, &r.width, &r.p1_factor, &r.p23_factor, &r.p1_pd, &r.p23_pd, &mode);
  return r;
}

class HorizontalIncrement : public hkdtest::KernelBoard {};

// The two 1920 to 320 cases without pre-downscaling pin the clock limit as inclusive. Entry 4
// needs 75 MHz for luma and 75 MHz for chroma, exactly 150 MHz. One hertz less moves on to entry
// 5, whose chroma factor of 4 brings the need down to 112.5 MHz and halves the chroma increment to
// 0xC00.
TEST_F(HorizontalIncrement, TheFirstFittingEntryGivesTheIncrements) {
  const struct {
    const char* what;
    uint32_t format, dst, src, allowed, pclk, dclk;
    uint32_t p1_inc, p23_inc, p1_code, p23_code, width, p1_factor, p23_factor, pd;
  } cases[] = {
      {"720 to 1920: group 4's first entry", 12, 1920, 720, 1, 100000000, 148500000, 1536, 768, 0, 0, 2, 1, 1, 0},
      {"1920 to 320 at 1.5 x DCLK: entry 4", 12, 320, 1920, 0, 150000000, 100000000, 0x3000, 0x1800, 2, 2, 4, 2, 2, 0},
      {"1920 to 320 one clock short: entry 5", 12, 320, 1920, 0, 149999999, 100000000, 0x3000, 0xC00, 2, 3, 4, 2, 4, 0},
      {"1920 to 320 pre-downscaled: halved", 12, 320, 1920, 1, 100000000, 27000000, 0x3000, 0x1800, 0, 0, 2, 1, 1, 1},
      {"format 13, 1:1", 13, 720, 720, 1, 100000000, 27000000, 4096, 2048, 0, 0, 2, 1, 1, 0},
      {"format 9 subsamples by 4", 9, 720, 720, 1, 100000000, 27000000, 4096, 1024, 0, 0, 2, 1, 1, 0},
      {"format 3 steps by from the first entry, width code 2", 3, 720, 720, 1, 100000000, 27000000, 4096, 4096, 1, 1, 2,
       1, 1, 0},
  };
  for (const auto& c : cases) {
    const Result r = calc(c.format, c.dst, c.src, 0, 0, c.allowed, 0, c.pclk, c.dclk);
    EXPECT_EQ(r.p1_inc, c.p1_inc) << c.what;
    EXPECT_EQ(r.p23_inc, c.p23_inc) << c.what;
    EXPECT_EQ(r.p1_code, c.p1_code) << c.what;
    EXPECT_EQ(r.p23_code, c.p23_code) << c.what;
    EXPECT_EQ(r.width, c.width) << c.what;
    EXPECT_EQ(r.p1_factor, c.p1_factor) << c.what;
    EXPECT_EQ(r.p23_factor, c.p23_factor) << c.what;
    EXPECT_EQ(r.p1_pd, c.pd) << c.what;
    EXPECT_EQ(r.p23_pd, c.pd) << c.what;
  }
  EXPECT_EQ(hkdtest::tap_count("ASSERT:"), 0u);
  // The trace prints decimals: 12288 and 6144 are the 0x3000 and 0x1800 of the table above.
  EXPECT_GT(hkdtest::tap_count("Calc_H_INC_STEP_BY_INT trialP1_H_INC=12288 trialP23_H_INC = 6144"), 0u);
}

TEST_F(HorizontalIncrement, WithoutAFitTheLastEntryGivesTheMinimum) {
  // Every entry of group 4 fails on the clock: the last one (costs 2048,
  // 1024, 1024, both factors 8) gives 0x1000000 / (256 x 8) = 8192.
  Result r = calc(12, 320, 1920, 0, 0, 0, 0, 1, 100000000);
  EXPECT_EQ(r.p1_inc, 8192u);
  EXPECT_EQ(r.p23_inc, 8192u);
  EXPECT_EQ(r.p1_code, 4u);
  EXPECT_EQ(r.p23_code, 4u);
  EXPECT_EQ(r.width, 4u);
  EXPECT_EQ(hkdtest::tap_count("Defaulting to the minimum."), 1u);
  // The last row misses the 1 Hz clock as well, so the fallback counts as taken for the expected
  // reason.
  EXPECT_EQ(hkdtest::tap_count("Didn't default to the minimum for the right reason"), 0u);
  EXPECT_EQ(CalcHLastEntry, &CalcH[4][7]);
  // 1920 to 10 with clocks to spare fails on the increment limit: the
  // wrong reason, then the minimum.
  r = calc(12, 10, 1920, 0, 0, 0, 0, 4000000000u, 1000);
  // Even with factor 8 the luma increment would be 1920 x 4096 / 80 = 98304, far over 0x3000. The
  // minimum does not depend on the widths, so it is 8192 again.
  EXPECT_EQ(r.p1_inc, 8192u);
  EXPECT_EQ(hkdtest::tap_count("Didn't default to the minimum for the right reason"), 1u);
  EXPECT_EQ(hkdtest::tap_count("Defaulting to the minimum."), 2u);
  // One assert from the first call and two from the second.
  EXPECT_EQ(hkdtest::tap_count("ASSERT:calch:"), 3u);
}

TEST_F(HorizontalIncrement, AForcedPreDownscalerOnAFormatWithoutOneAssertsAndIsReported) {
  const Result r = calc(3, 720, 720, 0, 0, 0, 1, 100000000, 27000000);
  EXPECT_EQ(r.p1_pd, 1u);
  EXPECT_EQ(r.p23_pd, 1u);
  // The assert does not cancel the request: 4096 for 1:1 is halved to 2048.
  EXPECT_EQ(r.p1_inc, 2048u) << "the forced halving applies";
  EXPECT_EQ(hkdtest::tap_count("Predownscaler forced in a format that doesn't support it."), 1u);
  EXPECT_EQ(hkdtest::tap_count("ASSERT:calch:"), 1u);
}

TEST_F(HorizontalIncrement, AnUnknownFormatAssertsAndLeavesTheIncrementsUnset) {
  const Result r = calc(7, 720, 720, 0, 0, 1, 0, 100000000, 27000000);
  EXPECT_EQ(hkdtest::tap_count("Mode not supported or under construction"), 1u);
  // The unknown format falls to group 0, whose five rows do not match the expected count of 0.
  EXPECT_EQ(hkdtest::tap_count("The CalcH table size didn't check out OK"), 1u);
  EXPECT_EQ(hkdtest::tap_count("HorzUVSubSample is ZERO"), 1u);
  EXPECT_EQ(hkdtest::tap_count("ASSERT:calch:"), 3u);
  EXPECT_EQ(r.p1_pd, 0u);
  EXPECT_EQ(r.p23_pd, 0u);
  // Group 0's first row has luma code 1, and its factor is stored before the zero subsample ends
  // the call.
  EXPECT_EQ(r.p1_factor, 1u);
  EXPECT_EQ(r.p1_inc, kUnset);
  EXPECT_EQ(r.p23_inc, kUnset);
  EXPECT_EQ(r.p1_code, kUnset);
  EXPECT_EQ(r.p23_code, kUnset);
  EXPECT_EQ(r.width, kUnset);
  EXPECT_EQ(r.p23_factor, kUnset);
}

}  // namespace
