// The graphics scaler filters: the quantiser's helpers and its numbers,
// the designed taps against an independent windowed-sinc computation
// (full-precision pi, the textbook windows written over the tap's distance
// from the output sample), the generator's special paths and the
// two-dimensional filter against an independent design from its cut-offs.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "tvapp/chiplib/overlay/ovl_grfilter.h"

namespace {

std::unique_ptr<ScalerFilterParams> record() { return std::make_unique<ScalerFilterParams>(); }

using Taps = std::vector<int32_t>;

Taps phase_of(const ScalerFilterParams& p, uint32_t phase, uint32_t taps) {
  Taps t;
  for (uint32_t i = 0; i < taps; ++i) {
    EXPECT_EQ(p.Coeff[phase][i], std::trunc(p.Coeff[phase][i])) << "phase " << phase << " tap " << i;
    t.push_back(static_cast<int32_t>(p.Coeff[phase][i]));
  }
  return t;
}

// A designed filter through the generator, as the register layer asks for it.
std::unique_ptr<ScalerFilterParams> designed(uint32_t type, double ratio, double sharpness, uint32_t kind,
                                             bool strong = false) {
  auto p = record();
  p->Type = type;
  p->Ratio = ratio;
  p->Sharpness = sharpness;
  p->Kind = kind;
  p->StrongVUpscale = strong;
  if (type == T6_TAP) {
    p->Phases = kGrVPhases;
    p->Taps = strong ? kGrVTapsStrong : kGrVTaps;
    p->Gain = 64.0;
  } else {
    p->Phases = kGrHPhases;
    p->Taps = kGrHTaps;
    p->Gain = 512.0;
  }
  GenerateScalerFilter(p.get());
  return p;
}

// ---- Quantisation ------------------------------------------------------------------------------

TEST(GrQuantiser, Helpers) {
  struct {
    double x;
    int32_t r;
  } rounds[] = {{-2.5, -3}, {2.5, 3}, {-0.5, -1}, {0.49, 0}, {-0.49, 0}, {1.5, 2}, {143.4, 143}, {-14.8, -15}};
  for (auto c : rounds) EXPECT_EQ(RoundHalfAway(c.x), c.r) << c.x;
  EXPECT_EQ(RoundHalfAway(1e300), INT32_MAX);  // saturates instead of overflowing

  struct {
    int32_t v, lo, hi, shift, r;
  } clamps[] = {{-5, -32, 31, 2, -8},   {143, 0, 508, 2, 140}, {600, 0, 508, 2, 508}, {-3, 0, 1020, 2, 0},
                {-40, -32, 31, 0, -32}, {40, -32, 31, 0, 31},  {-8, -32, 31, 2, -8},  {7, -32, 31, 0, 7}};
  for (auto c : clamps) EXPECT_EQ(ClampToStep(c.v, c.lo, c.hi, c.shift), c.r) << c.v << " " << c.shift;
  EXPECT_EQ(SignOf(-7), -1);
  EXPECT_EQ(SignOf(0), 0);
  EXPECT_EQ(SignOf(9), 1);
}

TEST(GrQuantiser, ReductionByTwoAndUnitRatio) {
  // The sinc zeros fall on the taps at R = 1: phase 0 is the centre tap.
  auto unit = designed(T10_TAP_Y, 1.0, 1.0, 2);
  EXPECT_EQ(phase_of(*unit, 0, 10), (Taps{0, 0, 0, 0, 512, 0, 0, 0, 0, 0}));
  // Tap 5 rounds to 143 and steps down to 140; the missing 3 go to tap 3
  // one at a time, since they are smaller than tap 4's and tap 5's step.
  auto half = designed(T10_TAP_Y, 2.0, 1.0, 2);
  EXPECT_EQ(phase_of(*half, 0, 10), (Taps{0, -15, 0, 146, 256, 140, 0, -15, 0, 0}));
  EXPECT_EQ(half->BoundsEnable, 1u);
  // A sharpness factor above the ratio keeps the full band, as an enlargement.
  auto sharp = designed(T10_TAP_Y, 2.0, 2.5, 2);
  for (uint32_t p = 0; p < 16; ++p)
    EXPECT_EQ(phase_of(*sharp, p, 10), phase_of(*designed(T10_TAP_Y, 0.5, 1, 2), p, 10));
}

TEST(GrQuantiser, EveryPhaseReachesItsGainWithinBoundsAndSteps) {
  const uint32_t kinds[] = {0, 1, 2, 3, 4, 5, 6, 11};
  const double ratios[] = {0.25, 0.5, 1.0, 1.5, 2.0, 3.0, 4.0, 8.0};
  const double sharpness[] = {0.7, 1.0, 1.3};
  for (uint32_t kind : kinds) {
    for (double r : ratios) {
      for (double s : sharpness) {
        SCOPED_TRACE(testing::Message() << "kind " << kind << " R " << r << " S " << s);
        auto h = designed(T10_TAP_UV, r, s, kind);
        for (uint32_t p = 0; p < 16; ++p) {
          const Taps t = phase_of(*h, p, 10);
          int32_t sum = 0;
          for (uint32_t i = 0; i < 10; ++i) {
            sum += t[i];
            EXPECT_GE(t[i], kGrHLowerBounds[i]) << p << "/" << i;
            EXPECT_LE(t[i], kGrHUpperBounds[i]) << p << "/" << i;
            EXPECT_EQ(t[i] % (1 << kGrHStepShifts[i]), 0) << p << "/" << i;
          }
          EXPECT_EQ(sum, 512) << "phase " << p;
        }
        for (bool strong : {false, true}) {
          auto v = designed(T6_TAP, r, s, kind, strong);
          EXPECT_EQ(v->BoundsEnable, 0u);
          const uint32_t taps = strong ? 2 : 6;
          for (uint32_t p = 0; p < 32; ++p) {
            const Taps t = phase_of(*v, p, taps);
            int32_t sum = 0;
            for (int32_t c : t) sum += c;
            EXPECT_EQ(sum, 64) << "phase " << p << " taps " << taps;
          }
        }
      }
    }
  }
}

// ---- Design against an independent windowed sinc ----------------------------------------------------

// The textbook windows over n in [0, L] (a window spanning L = T + 1
// source samples, centred on the output sample).
double textbook_window(uint32_t kind, double n, double l) {
  const double a = 2 * M_PI * n / l;
  switch (kind) {
    case 3: return 0.54 - 0.46 * std::cos(a);  // Hamming
    case 4: return 0.5 - 0.5 * std::cos(a);    // Hann
    case 5: return 0.35875 - 0.48829 * std::cos(a) + 0.14128 * std::cos(2 * a) - 0.01168 * std::cos(3 * a);
    default: return 0.42 - 0.5 * std::cos(a) + 0.08 * std::cos(2 * a);  // Blackman
  }
}

// Phase j, tap i of the prototype sin(pi x / D) / (pi x) * w(x), each
// phase normalised to unity gain at DC. Taps with |pi x / D| < 1 take 1/D,
// the designer's rule.
std::vector<std::vector<double>> reference_design(uint32_t n, uint32_t t, double r, double s, uint32_t kind) {
  const double d = std::max(r / s, 1.0);
  const double half = t / 2;  // whole taps each side
  std::vector<std::vector<double>> out(n, std::vector<double>(t));
  for (uint32_t j = 0; j < n; ++j) {
    double sum = 0;
    for (uint32_t i = 0; i < t; ++i) {
      // Tap T/2 - 1 sits on the output sample of phase 0; later phases
      // move the sample j/N of a source sample towards the next tap.
      const double x = static_cast<double>(i) - half + 1 - static_cast<double>(j) / n;
      double w;
      if (kind == 1) {
        w = 1;
      } else if (kind == 6) {
        w = std::pow(1 - std::fabs(x) / half, 0.25);
      } else {
        w = textbook_window(kind, x + (t + 1) / 2.0, t + 1);
      }
      const double arg = M_PI * x / d;
      out[j][i] = std::fabs(arg) < 1 ? 1 / d : std::sin(arg) / (M_PI * x) * w;
      sum += out[j][i];
    }
    for (double& v : out[j]) v /= sum;
  }
  return out;
}

TEST(GrDesign, TapsAreTheNormalisedWindowedSinc) {
  struct Size {
    uint32_t n, t;
  } sizes[] = {{16, 10}, {32, 6}, {32, 2}};
  const uint32_t kinds[] = {0, 1, 2, 3, 4, 5, 6, 9};
  const double ratios[] = {0.5, 1.0, 1.25, 2.0, 2.7, 4.0};
  const double sharpness[] = {0.8, 1.0, 1.4};
  for (Size sz : sizes) {
    for (uint32_t kind : kinds) {
      for (double r : ratios) {
        for (double s : sharpness) {
          auto p = record();
          p->Phases = sz.n;
          p->Taps = sz.t;
          p->Ratio = r;
          p->Sharpness = s;
          p->Kind = kind;
          DesignPolyphaseFilter(p.get());
          const auto ref = reference_design(sz.n, sz.t, r, s, kind);
          for (uint32_t j = 0; j < sz.n; ++j)
            for (uint32_t i = 0; i < sz.t; ++i)
              ASSERT_NEAR(p->Coeff[j][i], ref[j][i], 1e-8) << "N " << sz.n << " T " << sz.t << " kind " << kind << " R "
                                                           << r << " S " << s << " phase " << j << " tap " << i;
        }
      }
    }
  }
}

TEST(GrDesign, WindowsVanishOutsideTheirSpan) {
  for (uint32_t kind : {0u, 2u, 3u, 4u, 5u, 9u}) {
    EXPECT_EQ(ScalerWindow(-0.01, 5.5, kind), 0.0) << kind;
    EXPECT_EQ(ScalerWindow(11.01, 5.5, kind), 0.0) << kind;
    EXPECT_NEAR(ScalerWindow(5.5, 5.5, kind), 1.0, 1e-9) << kind;  // every window peaks at 1 in the middle
  }
  EXPECT_EQ(ScalerWindow(-3, 5.5, 1), 1.0);
  EXPECT_EQ(ScalerWindow(40, 5.5, 6), 1.0);
}

// ---- The generator's paths --------------------------------------------------------------------------

// clang-format off
const int16_t kLumaTable[16][10] = {
    {8, 11, -61, 116, 364, 116, -61, 11, 8, 0},       {1, 17, -55, 93, 368, 132, -63, 13, 7, -1},
    {0, 17, -53, 74, 368, 156, -62, 9, 6, -3},        {2, 19, -55, 51, 360, 184, -61, 4, 12, -4},
    {1, 19, -47, 34, 344, 204, -55, 1, 15, -4},       {1, 20, -41, 15, 332, 228, -49, -9, 15, 0},
    {-4, 23, -33, -4, 324, 252, -48, -11, 18, -5},    {0, 18, -28, -13, 304, 268, -35, -17, 16, -1},
    {-7, 27, -30, -22, 288, 288, -22, -30, 27, -7},   {-1, 16, -17, -35, 268, 304, -13, -28, 18, 0},
    {-5, 18, -11, -48, 252, 324, -4, -33, 23, -4},    {0, 15, -9, -49, 228, 332, 15, -41, 20, 1},
    {-4, 15, 1, -55, 204, 344, 34, -47, 19, 1},       {-4, 12, 4, -61, 184, 360, 51, -55, 19, 2},
    {-3, 6, 9, -62, 156, 368, 74, -53, 17, 0},        {-1, 7, 13, -63, 132, 368, 93, -55, 17, 1},
};
// clang-format on

TEST(GrGenerator, FixedTables) {
  for (uint32_t type : {T10_TAP_Y, T10_TAP_UV}) {
    for (uint32_t kind : {2u, 8u, 10u}) {
      auto p = record();
      p->Type = type;
      p->FixedTable = 1;
      p->Mode = kGrModePickNearest;  // the table wins over every other path
      p->Phases = 16;
      p->Taps = 10;
      p->Ratio = 3.0;
      p->Sharpness = 1.0;
      p->Kind = kind;
      GenerateScalerFilter(p.get());
      for (uint32_t ph = 0; ph < 16; ++ph) {
        const Taps t = phase_of(*p, ph, 10);
        int32_t sum = 0;
        for (uint32_t i = 0; i < 10; ++i) {
          sum += t[i];
          if (type == T10_TAP_Y) {
            EXPECT_EQ(t[i], kLumaTable[ph][i]) << ph << "/" << i;
          }
          // Phase 16 - p is phase p reversed.
          if (ph > 0) {
            EXPECT_EQ(t[i], p->Coeff[16 - ph][9 - i]) << ph << "/" << i;
          }
        }
        EXPECT_EQ(sum, 512) << "type " << type << " phase " << ph;
      }
    }
  }
  EXPECT_EQ(kGrFixedChromaTable[8][2], -20);
  EXPECT_EQ(kGrFixedChromaTable[15][7], 4);
}

TEST(GrGenerator, TrivialHorizontalInterpolators) {
  struct Case {
    uint32_t mode;
    uint32_t phase;
    Taps taps;
  } cases[] = {
      {kGrModePickNearest, 0, {0, 0, 0, 0, 512, 0, 0, 0, 0, 0}},
      {kGrModePickNearest, 11, {0, 0, 0, 0, 512, 0, 0, 0, 0, 0}},
      {kGrModeLinear, 0, {0, 0, 0, 0, 512, 0, 0, 0, 0, 0}},
      {kGrModeLinear, 5, {0, 0, 0, 0, 352, 160, 0, 0, 0, 0}},
      {kGrModeLinear, 15, {0, 0, 0, 0, 32, 480, 0, 0, 0, 0}},
      {0x14200, 0, {0, 0, 0, 0, 512, 0, 0, 0, 0, 0}},
      {0x14200, 15, {0, 0, 0, 0, 512, 0, 0, 0, 0, 0}},
      {0x19123, 7, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0x123}},
  };
  for (const Case& c : cases) {
    // A designed vertical filter was made in the record before (as the
    // register layer does): none of it may show through.
    auto p = designed(T6_TAP, 2.0, 1.0, 3);
    p->Type = T10_TAP_Y;
    p->Mode = c.mode;
    p->Phases = 16;
    p->Taps = 10;
    p->Gain = 512;
    GenerateScalerFilter(p.get());
    EXPECT_EQ(phase_of(*p, c.phase, 10), c.taps) << "mode " << std::hex << c.mode << std::dec << " phase " << c.phase;
  }
}

TEST(GrGenerator, RampAndArea) {
  struct Case {
    uint32_t type, kind;
    double ratio, sharpness;
    uint32_t phase;
    Taps taps;
  } cases[] = {
      {T10_TAP_Y, 8, 0.5, 1.0, 0, {0, 0, 0, 0, 512, 0, 0, 0, 0, 0}},
      {T10_TAP_Y, 8, 0.5, 1.0, 8, {0, 0, 0, 0, 256, 256, 0, 0, 0, 0}},
      {T10_TAP_UV, 9, 0.5, 1.0, 4, {0, 0, 0, 0, 512, 0, 0, 0, 0, 0}},  // w = 1.0 clamped
      {T10_TAP_UV, 9, 1.0, 1.0, 4, {0, 0, 0, 0, 384, 128, 0, 0, 0, 0}},
      {T10_TAP_Y, 10, 1.0, 1.0, 0, {0, 0, 0, 0, 512, 0, 0, 0, 0, 0}},
      {T10_TAP_Y, 10, 1.0, 1.0, 8, {0, 0, 0, 0, 256, 256, 0, 0, 0, 0}},
      {T10_TAP_Y, 10, 2.0, 0.5, 0, {0, 0, 0, 128, 256, 128, 0, 0, 0, 0}},  // s = 1/R: a box 2 wide
      {T6_TAP, 8, 0.5, 1.0, 0, {0, 0, 64, 0, 0, 0}},
      {T6_TAP, 8, 0.5, 1.0, 16, {0, 0, 32, 32, 0, 0}},
      {T6_TAP, 10, 1.0, 1.0, 16, {0, 0, 32, 32, 0, 0}},
  };
  for (const Case& c : cases) {
    auto p = record();
    p->Type = c.type;
    p->Kind = c.kind;
    p->Ratio = c.ratio;
    p->Sharpness = c.sharpness;
    p->Gain = c.type == T6_TAP ? 64 : 512;
    GenerateScalerFilter(p.get());
    const uint32_t taps = c.type == T6_TAP ? 6 : 10;
    EXPECT_EQ(p->Phases, c.type == T6_TAP ? 32u : 16u);
    EXPECT_EQ(p->Taps, taps);
    EXPECT_EQ(phase_of(*p, c.phase, taps), c.taps) << "type " << c.type << " kind " << c.kind << " phase " << c.phase;
  }
}

TEST(GrGenerator, VerticalTrivialAndLineDoubling) {
  auto doubling = record();
  doubling->Type = T6_TAP;
  doubling->Kind = 9;
  doubling->StrongVUpscale = 1;
  doubling->Phases = 32;
  doubling->Gain = 64;
  GenerateScalerFilter(doubling.get());
  EXPECT_EQ(doubling->Taps, 2u);
  for (uint32_t p = 0; p < 32; ++p) EXPECT_EQ(phase_of(*doubling, p, 2), p < 16 ? (Taps{64, 0}) : (Taps{32, 32})) << p;

  for (uint32_t mode : {1u, 2u}) {
    auto nearest = record();
    nearest->Type = T6_TAP;
    nearest->Mode = mode;
    nearest->Kind = 9;  // a mode word wins over the kind
    nearest->Phases = 32;
    nearest->Taps = 6;
    nearest->Gain = 64;
    GenerateScalerFilter(nearest.get());
    for (uint32_t p = 0; p < 32; ++p) EXPECT_EQ(phase_of(*nearest, p, 6), (Taps{0, 0, 64, 0, 0, 0})) << p;
  }
}

TEST(GrGenerator, CustomSets) {
  std::array<CustomCoeffSet, 3> sets{};
  for (uint32_t s = 0; s < 3; ++s) {
    sets[s].Kind = s;
    sets[s].Valid = 1;
    for (uint32_t i = 0; i < 320; ++i) sets[s].Coeff[i] = static_cast<int16_t>(1000 * s + i);
  }
  auto luma = [&](uint32_t kind_word, uint32_t active) {
    sets[0].Kind = kind_word;
    auto p = record();
    p->Type = T10_TAP_Y;
    p->Phases = 16;
    p->Taps = 10;
    p->Gain = 512;
    p->Ratio = 1.0;
    p->Sharpness = 1.0;
    p->Kind = 2;
    p->CustomSets = sets.data();
    p->CustomHActive = active;
    GenerateScalerFilter(p.get());
    return p;
  };
  auto taken = luma(0, 1);
  EXPECT_EQ(phase_of(*taken, 3, 10), (Taps{30, 31, 32, 33, 34, 35, 36, 37, 38, 39}));
  EXPECT_EQ(phase_of(*taken, 8, 10)[0], 80);
  EXPECT_EQ(phase_of(*taken, 13, 10), phase_of(*taken, 3, 10));  // phase 16 - p, same tap order
  // A set whose kind word is not its index is ignored: the designed filter.
  auto ignored = luma(2, 1);
  EXPECT_EQ(phase_of(*ignored, 0, 10), (Taps{0, 0, 0, 0, 512, 0, 0, 0, 0, 0}));
  EXPECT_EQ(ignored->BoundsEnable, 1u);
  EXPECT_EQ(phase_of(*luma(0, 0), 3, 10), phase_of(*ignored, 3, 10));

  auto chroma = record();
  chroma->Type = T10_TAP_UV;
  chroma->Phases = 16;
  chroma->CustomSets = sets.data();
  chroma->CustomHActive = 1;
  GenerateScalerFilter(chroma.get());
  EXPECT_EQ(phase_of(*chroma, 1, 10)[9], 2019);

  auto vertical = record();
  vertical->Type = T6_TAP;
  vertical->CustomSets = sets.data();
  vertical->CustomVActive = 1;
  GenerateScalerFilter(vertical.get());
  EXPECT_EQ(vertical->Phases, 32u);
  EXPECT_EQ(vertical->Taps, 6u);
  EXPECT_EQ(phase_of(*vertical, 31, 6), (Taps{1310, 1311, 1312, 1313, 1314, 1315}));
}

// ---- The two-dimensional filter -----------------------------------------------------------------------

std::unique_ptr<ScalerFilterParams> two_d(uint32_t mode, double f, double hs = 1.0, double vs = 1.0) {
  auto p = record();
  p->Type = T2D;
  p->Mode = mode;
  p->Gain = 512;
  p->VRatio = f;
  p->Ratio = 1.0;
  p->Sharpness = hs;
  p->VSharpness = vs;
  p->Kind = 2;
  p->RowGroups2D = 1;
  p->Columns2D = 15;
  p->Phases2D = 16;
  p->Rows2D = 6;
  return p;
}

TEST(Gr2D, TrivialModes) {
  auto linear = two_d(kGrModeLinear, 1.0);
  GenerateScalerFilter(linear.get());
  for (uint32_t k = 0; k < 16; ++k) {
    for (uint32_t r = 0; r < 6; ++r) {
      for (uint32_t c = 0; c < 15; ++c) {
        double want = 0;
        if (r == 2 && c == 7) want = 512 - 32.0 * k;
        if (r == 2 && c == 8) want = 32.0 * k;
        EXPECT_EQ(linear->Coeff2D[k][r][c], want) << k << " " << r << " " << c;
      }
    }
  }
  EXPECT_EQ(linear->Coeff2D[4][2][7], 384);
  EXPECT_EQ(linear->Coeff2D[4][2][8], 128);
  auto nearest = two_d(kGrModePickNearest, 1.0);
  GenerateScalerFilter(nearest.get());
  EXPECT_EQ(nearest->Coeff2D[9][2][7], 512);
  EXPECT_EQ(nearest->Coeff2D[9][2][8], 0);
}

// The design from its cut-offs, written anew: each phase is the sum of
// three bands LP_V(w) H(0, t) + LP_V(z) H(t, s) + LP_V(z) H(s, 1) over 6
// lines (Hamming over 6 samples) and 15 columns (Blackman over 14), where
// H(lo, hi) = LP_H(hi), minus LP_H(lo) only when lo has reached 1.0; each
// 1-D low-pass is normalised when its sum is at least 1 in magnitude, the
// centre line takes the value at 0 for every phase, and the whole phase is
// normalised at the end.
using Vec = std::vector<double>;
Vec lowpass_h(double cut) {
  Vec r(15);
  double sum = 0;
  for (int j = 0; j < 15; ++j) {
    const int d = j - 7;
    const double v = d == 0 ? cut * M_PI : cut >= 1.0 ? 0 : std::sin(cut * M_PI * d) / d;
    r[j] = v * (0.42 - 0.5 * std::cos(2 * M_PI * j / 14) + 0.08 * std::cos(4 * M_PI * j / 14));
    sum += r[j];
  }
  if (std::fabs(sum) >= 1)
    for (double& v : r) v /= sum;
  return r;
}
Vec band_h(double lo, double hi) {
  Vec r = lowpass_h(hi);
  if (lo >= 1.0) {
    const Vec l = lowpass_h(lo);
    for (int j = 0; j < 15; ++j) r[j] -= l[j];
  }
  return r;
}
Vec lowpass_v(double cut, double offset) {
  Vec v(6);
  double sum = 0;
  for (int i = 0; i < 6; ++i) {
    const double x = i - 2 - offset;
    const double value = i == 2 ? cut * M_PI : std::sin(cut * M_PI * x) / x;
    v[i] = value * (0.54 - 0.46 * std::cos(2 * M_PI * (x + 3) / 6));
    sum += v[i];
  }
  if (std::fabs(sum) >= 1)
    for (double& e : v) e /= sum;
  return v;
}
// Phase k, as 6 rows of 15.
std::vector<Vec> reference_2d(double w, double z, double t, double s, uint32_t k) {
  const double off = k / 16.0;
  const Vec vw = lowpass_v(w, off), vz = lowpass_v(z, off);
  const Vec h0 = band_h(0, t), h1 = band_h(t, s), h2 = band_h(s, 1.0);
  std::vector<Vec> out(6, Vec(15));
  double sum = 0;
  for (int r = 0; r < 6; ++r) {
    for (int c = 0; c < 15; ++c) {
      out[r][c] = vw[r] * h0[c] + vz[r] * h1[c] + vz[r] * h2[c];
      sum += out[r][c];
    }
  }
  for (Vec& row : out)
    for (double& v : row) v /= sum;
  return out;
}

void expect_design(const ScalerFilterParams& p, double w, double z, double t, double s) {
  for (uint32_t k = 0; k < 16; ++k) {
    const std::vector<Vec> ref = reference_2d(w, z, t, s, k);
    for (uint32_t r = 0; r < 6; ++r)
      for (uint32_t c = 0; c < 15; ++c)
        ASSERT_NEAR(p.Coeff2D[k][r][c], ref[r][c], 1e-8) << "phase " << k << " row " << r << " column " << c;
  }
}

TEST(Gr2D, DesignFollowsTheCutOffs) {
  // F = 1 with both factors 1.0: w = 0.5639, z = 0.8632, t = 0.5639, s = 0.8504.
  auto unit = two_d(3, 1.0);
  Design2DFilter(unit.get());
  expect_design(*unit, 0.5639, 0.8632, 0.5639, 0.8504);
  EXPECT_EQ(unit->Kind, 1u);   // Blackman across
  EXPECT_EQ(unit->VKind, 2u);  // Hamming down

  // A horizontal factor of 0.5 is raised to 1.0 first; 1.2 raises the band
  // edges, the vertical cut-offs stay.
  auto low = two_d(3, 1.0, 0.5, 1.0);
  Design2DFilter(low.get());
  EXPECT_EQ(low->Sharpness, 1.0);
  expect_design(*low, 0.5639, 0.8632, 0.5639, 0.8504);
  auto high = two_d(3, 1.0, 1.2, 1.0);
  Design2DFilter(high.get());
  expect_design(*high, 0.5639, 0.8632, 0.5639 * 1.2, 1.0);  // s = 1.0205 clamped

  // Above F = 2.09 the first kernel's cut-offs fall below 0: it is zero.
  double a[90];
  Design2DKernels(0, 0, 6, 2, 0, 0, 15, 1, 0.25, a);
  for (double v : a) EXPECT_EQ(v, 0.0);
  auto wide = two_d(3, 2.5);
  Design2DFilter(wide.get());
  expect_design(*wide, 0.0, 1.0857 - 0.2225 * 2.5, 0.0, 1.07 - 0.2196 * 2.5);
}

TEST(Gr2D, QuantisedPhasesStayWithinTheirColumns) {
  for (double f : {0.4, 1.0, 1.6, 2.5}) {
    for (double hs : {1.0, 1.3}) {
      auto p = two_d(0, f, hs, hs);
      GenerateScalerFilter(p.get());
      for (uint32_t k = 0; k < 16; ++k) {
        int32_t counted = 0;
        for (uint32_t r = 0; r < 6; ++r) {
          for (uint32_t c = 0; c < 15; ++c) {
            const double v = p->Coeff2D[k][r][c];
            EXPECT_EQ(v, std::trunc(v));
            EXPECT_GE(v, kGr2DLowerBounds[c]) << f << " " << k << " " << r << " " << c;
            EXPECT_LE(v, kGr2DUpperBounds[c]) << f << " " << k << " " << r << " " << c;
            counted += static_cast<int32_t>(v) * (c < 7 ? 2 : c == 7 ? 1 : 0);
          }
        }
        // The distribution stops once less than 2 is left.
        EXPECT_NEAR(counted, 512, 1) << "F " << f << " phase " << k;
      }
    }
  }
}

}  // namespace
