// The default scaler filters: the selection by kind and ratio, the given
// taps, and the designed table against an independent computation of its
// windowed-sinc design.
#include "tvapp/chiplib/capture/vc_scaler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace {

int phase_sum(const VcScalerBlock& b, uint32_t p) {
  int s = 0;
  for (int16_t v : b.tap[p]) s += v;
  return s;
}

TEST(VcScaler, TheRatioOneSelectsTheIdentityOfTheKind) {
  const VcScalerBlock& luma = VcDefaultScalerFilter(0, 0x100000);
  const VcScalerBlock& chroma = VcDefaultScalerFilter(1, 0x100000);
  const int16_t half_band[10] = {0, -12, 0, 140, 256, 140, 0, -12, 0, 0};
  for (uint32_t p = 0; p < kVcScalerPhases; ++p) {
    for (uint32_t i = 0; i < kVcScalerTaps; ++i) {
      EXPECT_EQ(luma.tap[p][i], i == 4 ? 512 : 0);
      EXPECT_EQ(chroma.tap[p][i], half_band[i]);
    }
  }
  // Not the entry of key 0x105397, the nearest to 1.0.
  EXPECT_NE(VcScalerTableBlock(11).tap[0][4], 256);
  EXPECT_EQ(&VcDefaultScalerFilter(2, 0x100000), &luma) << "another kind: the kind-0 identity";
  EXPECT_EQ(&VcDefaultScalerFilter(7, 0x1B9611), &luma);
}

TEST(VcScaler, OtherRatiosSelectTheNearestKeyTheEarlierOnATie) {
  struct Case {
    uint32_t kind, ratio, entry;
  };
  // clang-format off
  const Case cases[] = {
      {0, 0x1B9611, 0},  {0, 0x105397, 11}, {0, 0x100001, 11}, {0, 0x000001, 9},  {0, 0xFFFFFFFF, 7},
      {1, 0x0DC908, 0},  // doubled: 0x1B9610
      {1, 0x080000, 11}, // doubled: 0x100000, nearest 0x105397 (the identity is for the kind's own 1.0)
      {0, 0x2013C1, 8},  // exactly between 0x200000 and 0x202782 (distance 0x13C1 and 0x13C1): the earlier
      {0, 0x2013C2, 10},
  };
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_EQ(&VcDefaultScalerFilter(c.kind, c.ratio), &VcScalerTableBlock(c.entry))
        << c.kind << " " << std::hex << c.ratio;
  }
  EXPECT_EQ(VcScalerNearestEntry(2ull * 0xFFFFFFFFu), 7u) << "no overflow for a doubled ratio";
}

TEST(VcScaler, EveryPhaseSumsTo512TheGivenTapsStandAndPhasesMirror) {
  const int16_t given[10] = {0, 0, -12, 121, 297, 121, -12, -3, 0, 0};
  for (uint32_t i = 0; i < kVcScalerTaps; ++i) {
    EXPECT_EQ(VcScalerTableBlock(0).tap[0][i], given[i]);
    EXPECT_EQ(VcScalerTableBlock(0).tap[16][i], given[9 - i]) << "its mirror is the last phase";
  }
  for (uint32_t e = 0; e < kVcScalerEntries; ++e) {
    const VcScalerBlock& b = VcScalerTableBlock(e);
    for (uint32_t p = 0; p < kVcScalerPhases; ++p) {
      EXPECT_EQ(phase_sum(b, p), 512) << "entry " << e << " phase " << p;
      for (uint32_t i = 0; i < kVcScalerTaps; ++i) {
        EXPECT_EQ(b.tap[p][i], b.tap[16 - p][9 - i]) << "entry " << e << " phase " << p << " tap " << i;
      }
    }
    if (e == 0) continue;
    for (uint32_t i = 0; i < 9; ++i) EXPECT_EQ(b.tap[0][i], b.tap[0][8 - i]) << "phase 0 is symmetric about tap 4";
    EXPECT_EQ(b.tap[0][9], 0);
  }
}

// The design, computed here with the C library's sin and cos: each tap is
// within 1.5 of the scaled ideal, taps outside the window are 0, and the
// given first phase is within 3 of the design's.
TEST(VcScaler, TheTableIsItsWindowedSincDesign) {
  const double pi = std::acos(-1.0);
  double worst = 0;
  for (uint32_t e = 0; e < kVcScalerEntries; ++e) {
    const double r = kVcScalerKeys[e] / 1048576.0;
    const double fc = 0.5 / std::max(r, 1.0);
    const double half = std::min(5.0, std::max(3.0, 1.82 * r));
    const VcScalerBlock& b = VcScalerTableBlock(e);
    for (uint32_t p = 0; p < kVcScalerPhases; ++p) {
      double h[10], total = 0;
      for (uint32_t i = 0; i < kVcScalerTaps; ++i) {
        const double t = (static_cast<double>(i) - 4.0) - p / 16.0;
        const double x = 2 * fc * t;
        const double sinc = x == 0 ? 1.0 : std::sin(pi * x) / (pi * x);
        h[i] = std::fabs(t) < half ? 2 * fc * sinc * 0.5 * (1 + std::cos(pi * t / half)) : 0.0;
        total += h[i];
      }
      for (uint32_t i = 0; i < kVcScalerTaps; ++i) {
        const double ideal = h[i] * 512 / total;
        const double error = std::fabs(b.tap[p][i] - ideal);
        const bool given = e == 0 && (p == 0 || p == 16);
        EXPECT_LE(error, given ? 3.0 : 1.5) << "entry " << e << " phase " << p << " tap " << i << " ideal " << ideal;
        if (!given) worst = std::max(worst, error);
        if (h[i] == 0.0) {
          EXPECT_EQ(b.tap[p][i], 0) << "entry " << e << " phase " << p << " tap " << i;
        }
      }
    }
  }
  EXPECT_GT(worst, 0.4) << "the taps are rounded, not the ideal";
}

// A down-scaling filter passes low frequencies and stops those above its
// cutoff: the designed response of the 4.0 entry at the output's Nyquist
// rate is far below its response at 0.
TEST(VcScaler, ADownScalingEntryStopsWhatTheOutputCannotCarry) {
  const double pi = std::acos(-1.0);
  const VcScalerBlock& b = VcScalerTableBlock(7);  // 4.0
  for (uint32_t p = 0; p < kVcScalerPhases; p += 4) {
    double re = 0, im = 0;
    const double f = 0.25;  // cycles per input pixel: twice the 4.0 cutoff
    for (uint32_t i = 0; i < kVcScalerTaps; ++i) {
      re += b.tap[p][i] * std::cos(2 * pi * f * i);
      im += b.tap[p][i] * std::sin(2 * pi * f * i);
    }
    EXPECT_LT(std::hypot(re, im) / 512.0, 0.1) << "phase " << p;
  }
}

}  // namespace
