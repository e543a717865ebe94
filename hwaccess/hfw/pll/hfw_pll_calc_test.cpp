// PLL arithmetic, limits and tables on their own (no hardware).
#include <gtest/gtest.h>

#include "hwaccess/hfw/pll/hfw_pll.h"

namespace {

// Builds the usual starting record: id and reference first, then the default limits, then the
// tuning range. The limits must be filled before the range, which is worked out from them (PLL 1
// gives a lowest output of 600,000,000 / 248 Hz). Tests that need other limits change the record
// afterwards.
HFW_PLL_INFO record(uint32_t pll, uint32_t ref) {
  HFW_PLL_INFO p = {};
  p.ePll = pll;
  p.dwRefFrequency = ref;
  fw_getPLLIORange(nullptr, &p);
  fw_getPLLTuneRange(nullptr, &p);
  return p;
}

// Both formulas take the reference over N x P as one step: 54,000,000 / (2 x 8) = 3,375,000 Hz.
// Slip is counted in tenths of a step here, so 5 turns M = 100 into 99.5 steps and 335,812,500 Hz.
TEST(PllFormulas, SlipFormAndIntegerForms) {
  HFW_PLL_CALC c = {};
  c.dwRefFrequency = 54000000;
  c.N = 2;
  c.P = 8;
  c.M = 100;
  c.dwSlipScale = 10;
  c.dwSlip = 1000;  // not below 10 x M
  // Slip is subtracted from M, so 1000 tenths would take away all 100 steps and leave nothing to
  // multiply by.
  EXPECT_EQ(fw_calc_slippablepll_outfreq(nullptr, &c), -1);
  c.dwSlip = 5;  // 99.5 steps
  ASSERT_EQ(fw_calc_slippablepll_outfreq(nullptr, &c), 0);
  EXPECT_EQ(c.dwOutFrequency, 335812500u);
  c.P = 0;
  EXPECT_EQ(fw_calc_slippablepll_outfreq(nullptr, &c), -1);
  EXPECT_EQ(c.dwOutFrequency, 335812500u) << "a failing formula leaves the output";
  c.P = 8;
  c.dwMultiplier = 1;
  c.dwDivisor = 1;
  // The XPLL fraction is added to M, unlike the slip, and has 15 bits: 16384 / 32768 adds half of
  // 3,375,000 Hz, which is 1,687,500 Hz.
  c.dwSlip = 1u << 14;  // half a step of XPLL fraction
  ASSERT_EQ(fw_calc_nonslippablepll_outfreq_XPLL(nullptr, &c), 0);
  EXPECT_EQ(c.dwOutFrequency, 337500000u + 1687500u);
}

// The adjustment is in tenths of a ppm and is applied to whole megahertz. For 148,500,000 Hz and
// -50 the change is 148 x 50 / 10 = 740 Hz, where 148.5 MHz would have given 742. With no desired
// frequency the output frequency is the base, as the 27 MHz case shows.
TEST(PllFormulas, PpmAdjustmentCountsWholeMegahertz) {
  struct Case {
    uint32_t desired, out;
    int32_t ppm;
    uint32_t target;
  } cases[] = {
      {148500000, 0, -50, 148499260},
      {148500000, 0, 1000, 148514800},
      {0, 27000000, 10, 27000027},
  };
  for (const Case& k : cases) {
    HFW_PLL_INFO p = {};
    p.dwDesiredFrequency = k.desired;
    p.dwOutFrequency = k.out;
    p.iPpmAdjust = k.ppm;
    uint32_t t = 0;
    ASSERT_TRUE(fw_pll_target(&p, &t));
    EXPECT_EQ(t, k.target);
  }
  // With neither a desired nor an output frequency there is no base to adjust, so the call reports
  // failure. The target is therefore left uninitialized and is not looked at.
  HFW_PLL_INFO none = {};
  uint32_t t;
  EXPECT_FALSE(fw_pll_target(&none, &t));
}

// M is rounded up, and slip and fraction take the excess away. 74,175,824 x 16 / 27,000,000 =
// 43.95604, so M = 44 is 0.04396 too large. That is 0 whole tenths and 0.4396 of a tenth, which in
// 16 bits is 0.4396 x 65536 = 28807.
TEST(PllFormulas, DeltaSigmaDividers) {
  HFW_PLL_INFO p = {};
  p.dwRefFrequency = 27000000;
  p.dwPostSel = 8;
  p.dwDesiredFrequency = 74175824;
  ASSERT_EQ(fw_calc_DeltaSigma_pllmn(nullptr, &p), 0);
  EXPECT_EQ(p.dwRefDivider, 2u);
  EXPECT_EQ(p.dwFeedbackDivider, 44u);
  EXPECT_EQ(p.dwSlip, 0u);
  EXPECT_EQ(p.dwDsFraction, 28807u);
  EXPECT_EQ(p.dwOutFrequency, 74175824u);
  // 74,250,000 x 16 / 27,000,000 is 44 with no remainder, so slip and fraction must both return to
  // 0 although the record still holds the earlier result.
  p.dwDesiredFrequency = 74250000;  // exact ratio
  ASSERT_EQ(fw_calc_DeltaSigma_pllmn(nullptr, &p), 0);
  EXPECT_EQ(p.dwFeedbackDivider, 44u);
  EXPECT_EQ(p.dwSlip, 0u);
  EXPECT_EQ(p.dwDsFraction, 0u);
  EXPECT_EQ(p.dwOutFrequency, 74250000u);
}

// Depth is in tenths of a percent, so 5 means 0.5 %. The second call rebuilds depth and rate from
// the register-style fields that the first one filled in.
TEST(PllFormulas, SpreadAmountRoundTrips) {
  HFW_PLL_INFO p = {};
  p.dwRefFrequency = 27000000;
  p.dwRefDivider = 2;
  p.dwFeedbackDivider = 44;
  p.dwSsDepth = 5;
  p.dwSsRate = 30000;
  fw_calc_spreadspectrum(nullptr, &p);
  EXPECT_EQ(p.dwSsDepthInt, 0u);
  EXPECT_EQ(p.dwSsDepthTenths, 2u);  // 0.5 % of 44 steps is 0.22 steps
  fw_calc_ss_amount(nullptr, &p);
  EXPECT_EQ(p.dwSsDepth, 5u);
  // The rate passes through an integer step size and does not come back exactly, so one percent of
  // deviation is accepted.
  EXPECT_NEAR(static_cast<double>(p.dwSsRate), 30000.0, 300.0);
  // A record without dividers gives nothing to compute from. Depth and rate must come out as 0
  // rather than keep the old 7.
  HFW_PLL_INFO zero = {};
  zero.dwSsDepth = 7;
  fw_calc_ss_amount(nullptr, &zero);
  EXPECT_EQ(zero.dwSsDepth, 0u);
  EXPECT_EQ(zero.dwSsRate, 0u);
}

// The convergents of 355/113 are 3/1, 22/7, 333/106 and 355/113. The last two have denominators
// above 100, which leaves 22/7.
TEST(PllFormulas, IntegerDividersAndConvergents) {
  HFW_PLL_RATIO r = {355, 113};
  HFW_PLL_FRACTION f;
  fw_find_approximate(&r, &f, 4095, 100);
  EXPECT_EQ(f.h, 22u);  // 22/7, the best within a denominator of 100
  EXPECT_EQ(f.k, 7u);
  HFW_PLL_CALC c = {};
  c.dwRefFrequency = 54000000;
  c.dwTarget = 27000000;
  c.P = 2;  // target x P == ref: 1/1 -> 2/2 -> 8/8
  ASSERT_EQ(fw_calc_slippable_pllmn2(nullptr, &c, 4095, 60), 0);
  EXPECT_EQ(c.M, 8u);
  EXPECT_EQ(c.N, 8u);
}

// With the fixed VCO the expected output is 21 x 54.1 MHz = 1,136.1 MHz over the post divider. A
// target of 25 MHz would need about 45, but the divider ends at 31, so the result is 36,648,387
// Hz, well off the target.
TEST(PllFormulas, VgaAndXpllSearches) {
  HFW_PLL_INFO v = record(7, 54100000);
  v.bVgaFixedVco = 1;
  HFW_PLL_CALC c = {};
  c.dwRefFrequency = 54100000;
  c.dwTarget = 25000000;
  fw_calc_VGAPLL(&v, &c);
  EXPECT_EQ(v.dwPostSel, 31u);
  EXPECT_EQ(v.dwOutFrequency, 36648387u);
  // Without the fixed VCO the feedback divider follows the target: 2 x 54.1 = 108.2 MHz is the
  // whole multiple of the reference nearest to 100 MHz.
  v.bVgaFixedVco = 0;
  c.dwTarget = 100000000;
  fw_calc_VGAPLL(&v, &c);
  EXPECT_EQ(v.dwVgaRange, 3u);
  EXPECT_EQ(v.dwFeedbackDivider, 2u);
  EXPECT_EQ(v.dwVgaPump, 3u);

  HFW_PLL_INFO x = record(8, 27000000);
  x.dwDesiredFrequency = 200000000;
  c = {};
  c.dwRefFrequency = 27000000;
  c.dwTarget = 200000000;
  EXPECT_EQ(fw_calc_xpll(nullptr, &x, &c), 0);
  EXPECT_EQ(x.dwPostSel, 8u);
  EXPECT_EQ(x.dwFeedbackDivider % 2, 0u);
  EXPECT_TRUE(x.dwRefDivider == 2 || x.dwRefDivider == 4);
  // With P = 8 and M even, neighbouring outputs are 3.375 MHz apart for N = 2 and 1.6875 MHz apart
  // for N = 4. A nearest choice is thus at most 1.6875 MHz off, just inside the bound.
  EXPECT_LT(x.dwOutFrequency > 200000000u ? x.dwOutFrequency - 200000000u : 200000000u - x.dwOutFrequency, 1700000u);
}

// The search finds dividers within the limits whose formula output is the
// nearest it can reach.
TEST(PllSearch, FindsDividersWithinTheLimits) {
  struct Case {
    uint32_t pll, ref, target, max_ppm;
  } cases[] = {
      {1, 54000000, 148500000, 0}, {1, 54000000, 74175824, 50},  {2, 54000000, 25175000, 50},
      {3, 54100000, 27000000, 50}, {4, 27050000, 147456000, 50}, {5, 54000000, 100000000, 0},
      {6, 54000000, 396000000, 0}, {1, 54000000, 5000000, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "PLL " << k.pll << " target " << k.target);
    HFW_PLL_INFO p = record(k.pll, k.ref);
    HFW_PLL_CALC c = {};
    c.dwRefFrequency = k.ref;
    c.dwTarget = k.target;
    ASSERT_EQ(fw_find_pll_pmn(nullptr, &p, &c), 0);
    // The output is recomputed from the dividers alone, in 64 bits because reference x M can pass
    // 32 bits: 54,000,000 x 100 is already 5.4 billion.
    uint64_t out = static_cast<uint64_t>(k.ref) * p.dwFeedbackDivider / (p.dwRefDivider * p.dwPostSel);
    EXPECT_EQ(out, p.dwOutFrequency);
    // The division truncates, so a limit of 0 accepts errors below 1 ppm and not just exact
    // results.
    EXPECT_LE((out > k.target ? out - k.target : k.target - out) * 1000000 / k.target, k.max_ppm);
    uint64_t vco = out * p.dwPostSel;
    // The output was rounded down by less than 1 Hz, so multiplying it back can fall short of the
    // real VCO frequency by almost P Hz. The lower bound is widened by that much.
    EXPECT_GE(vco + p.dwPostSel, p.dwVcoMin);
    EXPECT_LE(vco, p.dwVcoMax);
    EXPECT_GE(p.dwFeedbackDivider, 4u);
    EXPECT_LE(p.dwFeedbackDivider, 4095u);
    EXPECT_LE(k.ref / p.dwRefDivider, p.dwPfdMax);
    EXPECT_GE(k.ref / p.dwRefDivider, p.dwPfdMin);
    if (k.pll <= 2 && p.dwPostSel >= 32) {
      EXPECT_EQ(p.dwPostSel % 2, 0u);
    }
  }
  // No reference division allowed: no divider set.
  HFW_PLL_INFO p = record(3, 54000000);
  // Even N = 1 gives only 54 MHz at the phase detector, below this raised minimum, and a larger N
  // lowers it further.
  p.dwPfdMin = 60000000;
  HFW_PLL_CALC c = {};
  c.dwRefFrequency = 54000000;
  c.dwTarget = 27000000;
  EXPECT_EQ(fw_find_pll_pmn(nullptr, &p, &c), -1);
}

// The exact choice of the search: post dividers from the largest down in
// the pixel PLLs' steps (8 from 129, 4 from 65, 2 from 33, then 1) between
// bounds rounded to those steps, and the first of equal errors kept.
TEST(PllSearch, ChoosesTheFirstBestDividersInItsOwnOrder) {
  struct Case {
    uint32_t pll, target;
    uint32_t n, p, m, out;  // the choice
    const char* why;
  } cases[] = {
      // P = 67 would be exact, but PLL 1 tries 68, 64, 62 ... 36 only.
      {1, 17004004, 33, 46, 478, 17003952, "pixel PLL steps of 4 and 2 between 36 and 68"},
      {3, 17004004, 41, 67, 865, 17004004, "the same target in steps of 1: the exact P = 67"},
      // P = 236 would be exact, but 248, 240, 232 ... 128 are tried.
      {1, 4724690, 10, 248, 217, 4725000, "pixel PLL steps of 8 from 248"},
      {2, 4724690, 10, 248, 217, 4725000, "PLL 2 steps as PLL 1"},
      // P = 226 (5,046,661 Hz) and P = 137 (5,046,663 Hz) are both 1 Hz off:
      // the first tried, the larger P, is kept.
      {3, 5046662, 33, 226, 697, 5046661, "a tie keeps the first"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "PLL " << k.pll << " target " << k.target << ": " << k.why);
    HFW_PLL_INFO p = record(k.pll, 54000000);
    HFW_PLL_CALC c = {};
    c.dwRefFrequency = 54000000;
    c.dwTarget = k.target;
    ASSERT_EQ(fw_find_pll_pmn(nullptr, &p, &c), 0);
    EXPECT_EQ(p.dwRefDivider, k.n);
    EXPECT_EQ(p.dwPostSel, k.p);
    EXPECT_EQ(p.dwFeedbackDivider, k.m);
    EXPECT_EQ(p.dwOutFrequency, k.out);
    EXPECT_EQ(p.dwSlip, 0u);
  }
  // A fixed post divider is the only one tried.
  HFW_PLL_INFO p = record(1, 54000000);
  // P = 67 lies outside the steps of PLL 1, which settled on 46 for this same target above.
  // Getting 67 back, with the exact output, shows that the fixed divider bypasses the stepping.
  p.bFixedPostDivider = 1;
  p.dwPostSel = 67;
  HFW_PLL_CALC c = {};
  c.dwRefFrequency = 54000000;
  c.dwTarget = 17004004;
  ASSERT_EQ(fw_find_pll_pmn(nullptr, &p, &c), 0);
  EXPECT_EQ(p.dwPostSel, 67u);
  EXPECT_EQ(p.dwOutFrequency, 17004004u);
}

// With the slip allowed the search takes the largest even post divider and
// the delta-sigma dividers; the XPLL tries N = Nmin, 2 Nmin ... and keeps the
// first best.
TEST(PllSearch, DeltaSigmaAndXpllChoices) {
  HFW_PLL_INFO s = record(1, 27000000);
  s.bSlip = 1;
  s.eDeltaSigma = 1;
  s.dwDesiredFrequency = 74175824;
  HFW_PLL_CALC c = {};
  c.dwRefFrequency = 27000000;
  c.dwTarget = 74175824;
  ASSERT_EQ(fw_find_pll_pmn(nullptr, &s, &c), 0);
  EXPECT_EQ(s.dwPostSel, 16u) << "1,200,000,000 / 74,175,824 = 16";
  EXPECT_EQ(s.dwRefDivider, 2u);
  EXPECT_EQ(s.dwFeedbackDivider, 88u) << "74,175,824 x 32 / 27,000,000 = 87.9: M = 88";
  EXPECT_EQ(s.dwOutFrequency, 74175824u);

  // XPLL, ref 27 MHz: N = 2 and 4 are tried, P = 8, M even; the first best is kept.
  HFW_PLL_INFO x = record(8, 27000000);
  // The limits let exactly two reference dividers through: 27 MHz / 4 = 6.75 MHz is above 6.5 MHz,
  // while N = 8 would give 3.375 MHz.
  x.dwPfdMax = 1300000000;
  x.dwPfdMin = 6500000;
  x.dwDesiredFrequency = 27000000;
  c = {};
  c.dwRefFrequency = 27000000;
  c.dwTarget = 27000000;
  EXPECT_EQ(fw_calc_xpll(nullptr, &x, &c), 0);
  EXPECT_EQ(x.dwRefDivider, 2u) << "N = 2 is exact already; N = 4 ties and loses";
  EXPECT_EQ(x.dwPostSel, 8u);
  EXPECT_EQ(x.dwFeedbackDivider, 16u);
  EXPECT_EQ(x.dwOutFrequency, 27000000u);
}

// A reference of 0 is replaced by a default. This happens even for an unknown PLL id, where the
// call fails and the other limits stay 0.
TEST(PllLimits, DefaultsAndTuneRanges) {
  HFW_PLL_INFO p = {};
  p.ePll = 5;
  EXPECT_EQ(fw_getPLLIORange(nullptr, &p), 0);
  EXPECT_EQ(p.dwRefFrequency, 55474000u);
  EXPECT_EQ(p.dwPfdMin, 900000u);
  EXPECT_EQ(p.dwPfdMax, 55000000u);
  EXPECT_EQ(p.dwVcoMaxSlip, 1200000000u);
  HFW_PLL_INFO v = {};
  v.ePll = 7;
  fw_getPLLIORange(nullptr, &v);
  EXPECT_EQ(v.dwVcoMaxSlip, 0u);
  EXPECT_EQ(v.dwVcoMax, 165000000u);
  HFW_PLL_INFO x = {};
  x.ePll = 8;
  // The XPLL has one post divider, so the caller's minimum of 3 is replaced by 8 and the highest
  // output becomes 375 MHz.
  x.dwMinPostDivider = 3;
  fw_getPLLIORange(nullptr, &x);
  fw_getPLLTuneRange(nullptr, &x);
  EXPECT_EQ(x.dwMinPostDivider, 8u);
  EXPECT_EQ(x.dwTuneMax, 3000000000u / 8);
  HFW_PLL_INFO bad = {};
  bad.ePll = 9;
  EXPECT_EQ(fw_getPLLIORange(nullptr, &bad), -1);
  EXPECT_EQ(bad.dwRefFrequency, 55474000u);
  EXPECT_EQ(bad.dwPfdMin, 0u);
  HFW_PLL_INFO t = record(1, 54000000);
  EXPECT_EQ(t.dwTuneMin, 600000000u / 248);
  EXPECT_EQ(fw_checkPLLTuneIORange(nullptr, &t), 0);
  // One hertz above 1,200,000,000 is enough to fail the check.
  t.dwTuneMax = 1200000001;
  EXPECT_EQ(fw_checkPLLTuneIORange(nullptr, &t), -1);
}

TEST(PllTables, ClockModes) {
  HFW_PLL_INFO p = {};
  EXPECT_EQ(getDesiredFreqsFromClkModeTbl(5, &p), 1);
  EXPECT_EQ(p.dwModeFreqA, 648000000u);
  EXPECT_EQ(getDesiredFreqsFromClkModeTbl(37, &p), 1);
  EXPECT_EQ(p.dwModeFreqC, 324000000u);
  EXPECT_EQ(getDesiredFreqsFromClkModeTbl(64, &p), 1);
  EXPECT_EQ(p.dwModeFreqB, 324324324u);
  EXPECT_EQ(getPostDivInfoFromClkModeTbl(74, &p), 1);
  EXPECT_EQ(p.dwModeDivB, 13u);
  // Valid modes run from 1 to 74. The numbers on either side return 2 instead of 1 and must leave
  // the record untouched.
  for (uint32_t m : {0u, 75u}) {
    HFW_PLL_INFO q = {};
    EXPECT_EQ(getDesiredFreqsFromClkModeTbl(m, &q), 2);
    EXPECT_EQ(getPostDivInfoFromClkModeTbl(m, &q), 2);
    EXPECT_EQ(q.dwModeFreqA, 0u);
  }
  HFW_PLL_INFO s = {};
  s.ePll = 5;
  s.dwModeDivA = 10;
  s.dwModeDivB = 3;
  s.dwModeDivC = 2;
  EXPECT_EQ(searchInClkModeTbl(&s), 73u);
  // The lookups refuse mode 0, so a search result of 0 cannot be confused with a real mode.
  s.ePll = 0;  // the terminating row's dividers and id
  EXPECT_EQ(searchInClkModeTbl(&s), 0u);
}

}  // namespace
