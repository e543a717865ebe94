// Dynamic-contrast analysis: black and white points, mean and spread,
// scene changes, the smoothing of the levels and the transfer curves, in
// integer and fixed-point arithmetic (one analysis per field).
#include <cstring>

#include "hwaccess/hfw/ic/hfw_icdc.h"

// UpdateAnalysisEx stores its argument here at the start of every call, so one flag serves both
// ICs. CG_Modifier and MakeXferCurve2 read it directly instead of taking it as a parameter.
uint32_t g_IcdcAlternativeMode = 0;

namespace {

using i64 = int64_t;
using u64 = uint64_t;

constexpr uint32_t kCurveSize = 1024;

// An IC's curve and smoothed levels (fixed 10.10 accumulators).
struct CurveState {
  uint32_t curve[kCurveSize];
  int32_t delta1[kCurveSize];
  int32_t delta2[kCurveSize];
  int32_t dctDelta[kCurveSize];
  uint32_t dctLevel;
  // Kept from one analysis to the next: black and white, as smoothed last time, bound the next
  // search for lowPoint and highPoint.
  uint32_t black, white, lowPoint, highPoint, sceneChange, apl;
  uint32_t accBlack, accWhite, accLowPoint, accHighPoint, accApl;
};

// An IC's scene history: the normalised pyramids (32, 16, 8, 4 and 2
// bins) of the last three histograms, and the means, deviations and
// variances of the two before.
constexpr uint32_t kPyramid = 32 + 16 + 8 + 4 + 2;
struct SceneHistory {
  uint32_t pyramid[3][kPyramid];
  uint32_t mean[2];
  uint32_t deviation[2];
  uint32_t variance[2];
  // Shared by all three scene detectors, though each fills only its own part of the history. An IC
  // must therefore stay with one detector between resets, or the second would compare with values
  // it never stored.
  uint32_t primed;
};

CurveState g_curve[2];
SceneHistory g_scene[2];

// Any non-zero IC maps to 1, which keeps the index inside the two-entry state arrays.
uint32_t ic_index(uint32_t ic) { return ic ? 1 : 0; }

i64 clamp(i64 v, i64 lo, i64 hi) { return v < lo ? lo : (v > hi ? hi : v); }
i64 absolute(i64 v) { return v < 0 ? -v : v; }

// k1 t + k2 t^2 + k3 t^3 with t in 1/1024.
i64 cubic(i64 k1, i64 k2, i64 k3, i64 t) {
  // Each power of t is rounded as it is scaled back. At t = 1024 the result is exactly k1 + k2 +
  // k3, so a curve built on this ends precisely on its end point.
  return ((((k3 * t * t + (i64{1} << 19)) >> 20) + ((k2 * t + 512) >> 10) + k1) * t + 512) >> 10;
}

// Writes curve samples and fills between them by linear interpolation.
class SampleWriter {
 public:
  // signed_slopes: slopes divided as signed numbers (else as unsigned);
  // floor_slopes: slopes below 0 count as 0.
  SampleWriter(uint32_t* curve, int last, bool signed_slopes) : curve_(curve), last_(last), signed_(signed_slopes) {}
  // With signed slopes, a pair of falling samples then holds the left value up to the right sample
  // instead of ramping down.
  void floor_slopes(bool on) { floor_ = on; }

  // A sample at x (limited to 1023); one behind the last written index is
  // dropped. With to_end the interpolation runs on to the end of the table.
  void put(i64 x, uint32_t value, bool to_end = false) {
    if (x > 1023) x = 1023;
    // Positions from the cubics need not advance, and the table is filled strictly left to right.
    // A sample at the last index itself replaces that value but does not redraw the stretch before
    // it.
    if (x < last_) return;
    const int i1 = static_cast<int>(x);
    curve_[i1] = value;
    if (last_ >= 0 && i1 > last_) {
      const int32_t s = slope(last_, i1);
      fill(last_, i1, s);
      // Continues the last slope past the sample, since entries behind the final one would
      // otherwise keep the previous curve.
      if (to_end) fill(last_, 1024, s, i1 + 1);
    }
    last_ = i1;
  }

 private:
  int32_t slope(int i0, int i1) const {
    const uint32_t diff = (curve_[i1] - curve_[i0]) << 10;
    int32_t s =
        signed_ ? static_cast<int32_t>(diff) / (i1 - i0) : static_cast<int32_t>(diff / static_cast<uint32_t>(i1 - i0));
    if (floor_ && s < 0) s = 0;
    return s;
  }
  // Entries between i0 and end (exclusive), from `from` on.
  void fill(int i0, int end, int32_t s, int from = -1) {
    for (int i = from < 0 ? i0 + 1 : from; i < end; ++i) {
      const uint32_t v = curve_[i0] + static_cast<uint32_t>((static_cast<i64>(i - i0) * s + 512) >> 10);
      curve_[i] = v > 1023 ? 1023 : v;
    }
  }

  uint32_t* curve_;
  // -1 means nothing is written yet: the first sample is taken at any x from 0 and has no left
  // neighbour to interpolate from.
  int last_;
  bool signed_;
  bool floor_ = false;
};

// The gain between the knees, within 1638 to 2457; knees outside the table
// are taken at its ends, and knees that meet there give `when_equal`.
int32_t knee_gain(const uint32_t* curve, i64 K1, i64 K2, int32_t when_equal) {
  K1 = clamp(K1, 0, 1023);
  K2 = clamp(K2, 0, 1023);
  if (K1 == K2) return when_equal;
  // Slope of the finished curve in units of 2048, so the curve must be filled first. Knees at 200
  // and 800 with curve values 180 and 840 give 660 * 2048 / 600 = 2252. The limits are about 0.8
  // and 1.2.
  const i64 g = ((static_cast<i64>(curve[K2]) - static_cast<i64>(curve[K1])) * 2048) / (K2 - K1);
  return static_cast<int32_t>(clamp(g, 1638, 2457));
}

// The three smoothing steps of one level.
uint32_t smooth(uint32_t x, uint32_t* acc, uint32_t J, uint32_t D) {
  // First step: a running mean with weight 1/J for the new level, J being the divisor and so never
  // 0. With J = 4, D = 0, an accumulator of 0 and x = 100 this gives 25600; the second step makes
  // it 28000, and the answer is 27.
  uint32_t a = ((J - 1) * *acc + x * 1024 + (J + 1) / 2) / J;
  // The second pull towards x is at least 16/1024 even in a still scene. At D = 1024 the old
  // accumulator has weight 0, so a full scene change takes the new level at once.
  const uint32_t Y = D < 8 ? 32 : (D < 16 ? 16 : D);
  a = ((1024 - Y) * a + ((Y * x) << 10) + 512) >> 10;
  a = ((1024 - D) * a + ((D * x) << 10) + 512) >> 10;
  *acc = a;
  return (a + 512) >> 10;
}

// Smaller of the two distances to the kept values; the current values
// become the previous ones.
uint32_t nearer(i64 d_prev, i64 d_prev2) {
  // Taking the smaller distance means a picture that returns after a single differing field does
  // not count as a new scene. Distances that the detectors' offsets push below 0 become 0.
  return static_cast<uint32_t>(clamp(d_prev < d_prev2 ? d_prev : d_prev2, 0, 1024));
}

}  // namespace

uint32_t isqrt(uint32_t x) {
  uint32_t op = x, res = 0, one = 1u << 30;
  while (one > op) one >>= 2;
  // Finds the root bit by bit: afterwards res is the root rounded down and op is x - res * res.
  while (one != 0) {
    if (op >= res + one) {
      op -= res + one;
      res = (res >> 1) + one;
    } else {
      res >>= 1;
    }
    one >>= 2;
  }
  // A remainder above res means x lies beyond (res + 0.5) squared. For 7 the root is 2 with
  // remainder 3, so 3 is returned; for 6 the remainder is 2 and the answer stays 2.
  if (res < op) ++res;
  return res;
}

void GetMeanAndVar(const uint32_t* bins, uint32_t count, uint32_t* mean, uint32_t* variance) {
  uint32_t s0 = 0;
  u64 s1 = 0, s2 = 0;
  for (uint32_t i = 0; i < count; ++i) {
    s0 += bins[i];
    s1 += u64{32} * i * bins[i];
    s2 += u64{1024} * i * i * bins[i];
  }
  // Dividing by the pixel count over 32 is what scales the mean by 32. 3200 pixels in bin 10,
  // taken as code 320, give n = 100, s1 = 1024000 and a mean of 10240. Fewer than 16 pixels round
  // to n = 0 and give zeros.
  const uint32_t n = (s0 + 16) >> 5;
  if (n == 0) {
    *mean = 0;
    *variance = 0;
    return;
  }
  const u64 m = (s1 + (n + 1) / 2) / n;
  *mean = static_cast<uint32_t>(m);
  // The variance divides by n - 1.
  if (n == 1) {
    *variance = 0;
    return;
  }
  // The difference can fall below 0 when n was rounded down, so its magnitude is returned.
  const i64 v = (static_cast<i64>(32 * s2) - static_cast<i64>(n * m * m)) / static_cast<i64>(n - 1);
  *variance = static_cast<uint32_t>(v < 0 ? -v : v);
}

uint32_t GetMean(const uint32_t* bins, uint32_t count) {
  uint32_t s0 = 0;
  u64 s1 = 0;
  for (uint32_t i = 0; i < count; ++i) {
    s0 += bins[i];
    s1 += u64{32} * i * bins[i];
  }
  // Same rounding and scale as in GetMeanAndVar, without the variance.
  const uint32_t n = (s0 + 16) >> 5;
  return n ? static_cast<uint32_t>((s1 + (n + 1) / 2) / n) : 0;
}

uint32_t SD_SceneChangeDetection(uint32_t ic, uint32_t mean, uint32_t variance) {
  SceneHistory& h = g_scene[ic_index(ic)];
  // The root brings the variance to the scale of the mean, luma x 32, so the two differences can
  // be weighed together.
  const uint32_t s = isqrt(variance);
  // With no history the answer is a full change, and both slots take the current values so that
  // the next call has two valid references.
  if (!h.primed) {
    h.mean[0] = h.mean[1] = mean;
    h.deviation[0] = h.deviation[1] = s;
    h.primed = 1;
    return 1024;
  }
  i64 d[2];
  for (int k = 0; k < 2; ++k) {
    // With an unchanged deviation, a shift of 10 luma codes is 320 in the mean and gives (5760 -
    // 10) / 32 = 179; a shift of 57 codes already reaches the limit of 1024.
    d[k] = (18 * absolute(i64{mean} - h.mean[k]) + 8 * absolute(i64{s} - h.deviation[k]) - 10) / 32;
  }
  // Shift only after both distances are taken, older slot first. Each call moves the history, so a
  // field must be passed in once.
  h.mean[1] = h.mean[0];
  h.deviation[1] = h.deviation[0];
  h.mean[0] = mean;
  h.deviation[0] = s;
  return nearer(d[0], d[1]);
}

uint32_t VAR_SceneChangeDetection(uint32_t ic, uint32_t mean, uint32_t variance) {
  SceneHistory& h = g_scene[ic_index(ic)];
  if (!h.primed) {
    h.mean[0] = h.mean[1] = mean;
    h.variance[0] = h.variance[1] = variance;
    h.primed = 1;
    return 1024;
  }
  i64 d[2];
  for (int k = 0; k < 2; ++k) {
    // Works on the variance itself, whose differences are far larger than those of a deviation,
    // hence the extra division before the mean's share is added.
    d[k] =
        ((9 * absolute(i64{variance} - h.variance[k]) - 64) / 16384 + 18 * absolute(i64{mean} - h.mean[k]) - 27) / 32;
  }
  h.mean[1] = h.mean[0];
  h.variance[1] = h.variance[0];
  h.mean[0] = mean;
  h.variance[0] = variance;
  return nearer(d[0], d[1]);
}

void PFD(const uint32_t* bins, uint32_t* normalised, uint32_t count, uint32_t total) {
  for (uint32_t i = 0; i < count; ++i) {
    // Scales the counts to a sum of about 2048, so histograms of different pixel counts compare.
    // 300 of 1200 pixels give (600 + 614400) / 1200 = 512. A total of 0 gives zeros instead of a
    // division by 0.
    normalised[i] = total ? static_cast<uint32_t>((u64{total / 2} + u64{bins[i]} * 2048) / total) : 0;
  }
}

void do_harr(const uint32_t* bins, uint32_t* half, uint32_t half_count) {
  // The mean of each pair, not the sum, so the total halves with every level. The 64-bit sum
  // cannot overflow.
  for (uint32_t i = 0; i < half_count; ++i) half[i] = static_cast<uint32_t>((u64{bins[2 * i]} + bins[2 * i + 1]) >> 1);
}

uint32_t GetTotalPixels(const uint32_t* bins, uint32_t count) {
  uint32_t t = 0;
  for (uint32_t i = 0; i < count; ++i) t += bins[i];
  return t;
}

uint32_t Likelihood_Test(const uint32_t* a, const uint32_t* b, uint32_t count) {
  uint32_t sum = 0;
  // The larger value comes first because the counts are unsigned and a negative difference would
  // wrap.
  for (uint32_t i = 0; i < count; ++i) sum += a[i] > b[i] ? a[i] - b[i] : b[i] - a[i];
  return sum;
}

void scale_up(const uint32_t* src, uint32_t* dst, uint32_t k) {
  // Out-of-range factors leave dst untouched; 0 would also divide by zero below.
  if (k == 0 || k > 32) return;
  // Repeats each source entry k times, so src needs 32 / k entries, rounded up: 8 for k = 4.
  for (uint32_t i = 0; i < 32; ++i) dst[i] = src[i / k];
}

uint32_t SceneChangeDetection(uint32_t ic, const uint32_t* bins, uint32_t total) {
  SceneHistory& h = g_scene[ic_index(ic)];
  uint32_t cur[kPyramid];
  uint32_t l16[16], l8[8], l4[4], l2[2];
  PFD(bins, cur, 32, total);
  do_harr(bins, l16, 16);
  // do_harr halves the total, so it is summed again to bring this level back to the 2048 scale.
  PFD(l16, cur + 32, 16, GetTotalPixels(l16, 16));
  do_harr(l16, l8, 8);
  PFD(l8, cur + 48, 8, GetTotalPixels(l8, 8));
  do_harr(l8, l4, 4);
  PFD(l4, cur + 56, 4, GetTotalPixels(l4, 4));
  do_harr(l4, l2, 2);
  PFD(l2, cur + 60, 2, total);
  uint32_t result = 1024;
  if (h.primed) {
    i64 d[2];
    for (int k = 0; k < 2; ++k) {
      // Slot 1 holds the previous histogram and slot 2 the one before it.
      const uint32_t* p = h.pyramid[k + 1];
      const i64 L = i64{Likelihood_Test(cur, p, 32)} + 2 * i64{Likelihood_Test(cur + 32, p + 32, 16)} +
                    4 * i64{Likelihood_Test(cur + 48, p + 48, 8)} + 32 * i64{Likelihood_Test(cur + 56, p + 56, 4)} +
                    16 * i64{Likelihood_Test(cur + 60, p + 60, 2)} - 136;
      d[k] = L / 32;
    }
    result = nearer(d[0], d[1]);
    // Must come after the comparison and before the current pyramid overwrites slot 1.
    std::memcpy(h.pyramid[2], h.pyramid[1], sizeof h.pyramid[2]);
  } else {
    std::memcpy(h.pyramid[2], cur, sizeof cur);
    h.primed = 1;
  }
  std::memcpy(h.pyramid[1], cur, sizeof cur);
  std::memcpy(h.pyramid[0], cur, sizeof cur);
  return result;
}

int32_t BL_Modifier(uint32_t custom, int32_t apl, const int32_t* black_curve, uint32_t override_black, int32_t black) {
  i64 x[4] = {0, 250, 550, 780}, y[4] = {64, 44, 14, 6};
  if (custom) {
    for (int k = 0; k < 4; ++k) {
      x[k] = black_curve[k];
      y[k] = black_curve[4 + k];
    }
  }
  // Flattens the dark end at the measured black when that is below 64. It applies to the custom
  // points as well.
  if (override_black && black < 64) y[0] = y[1] = black;
  if (apl < x[0]) return static_cast<int32_t>(y[0]);
  for (int k = 0; k < 3; ++k) {
    // The APL points must ascend: an APL that fits no interval falls through to the last level.
    if (apl >= x[k] && apl < x[k + 1]) {
      const i64 dx = x[k + 1] - x[k];
      // Slope in 1/2048. With the built-in points, APL 400 lies between 250 and 550: s = (-30 *
      // 2048 + 150) / 300 = -204, and the level is 44 - 14 = 30.
      const i64 s = dx == 0 ? 0 : ((y[k + 1] - y[k]) * 2048 + (dx + 1) / 2) / dx;
      return static_cast<int32_t>(y[k] + ((apl - x[k]) * s + 1024) / 2048);
    }
  }
  return static_cast<int32_t>(y[3]);
}

int32_t BC_Modifier(int32_t base, int32_t apl) {
  // Percentage for the lower knee, lowered for dark pictures and raised more slowly for bright
  // ones. With base 50, APL 100 gives 50 - 34 = 16 and APL 535 gives 80. Both branches add 0
  // around the switch at 241, so there is no jump.
  const int32_t v = apl < 241 ? base + (apl - 238) / 4 : base + (apl - 235) / 10;
  return v < 0 ? 0 : v;
}

uint32_t CG_Modifier(uint32_t mode, uint32_t gain, uint32_t apl, const uint16_t* gain_table) {
  // Read before the mode is looked at, so the table must be valid in every mode. The limit on the
  // APL keeps the index within 0 to 31.
  const uint32_t v = gain_table[(apl > 1023 ? 1023 : apl) / 32];
  if (mode == 0) return gain;
  // Both factors have 2048 as 1.0, so the shift by 11 restores the scale. The product is not
  // limited again to knee_gain's range.
  if (mode == 2) return g_IcdcAlternativeMode ? v : (v * gain + 1024) >> 11;
  return v;
}

int32_t MakeLinearCurve(uint32_t* curve) {
  for (uint32_t i = 0; i < 1023; ++i) curve[i] = i;
  return 2048;
}

int32_t MakeXferCurve(uint32_t* curve, int32_t B, int32_t W, int32_t L, int32_t H, int32_t c, int32_t d, int32_t e,
                      int32_t f) {
  // The percentage moves the knee inward from W. With W = 940, H = 876 and f = 25 it is 940 - 128
  // * 25 / 100 = 908; with f = 0 it is W itself.
  const i64 K2 = clamp(W - ((i64{W} - H + 64) * f) / 100, B, W);
  const i64 K1 = clamp(B + ((i64{L} - B + 64) * e) / 100, B, W);
  SampleWriter out(curve, -1, false);
  // The last step, 1024, is written at index 1023, so the table is filled to its end.
  for (i64 x = 0; x <= 1024; x += 32) {
    if (x < B) {
      out.put(x, static_cast<uint32_t>(c));
    } else if (x >= W) {
      out.put(x, static_cast<uint32_t>(d));
    } else {
      const i64 t = ((x - B) * 1024) / (W - B);
      // A cubic Bezier curve: the positions have the control points B, K1, K2, W and the levels c,
      // c, d, d. The result is an S shape, flat at both ends, whose bend the knees move. t is only
      // the curve parameter, so the sample lands at pos, not at x.
      const i64 pos = B + cubic(3 * (K1 - B), 3 * (K2 - 2 * K1 + B), (i64{W} - B) - 3 * (K2 - K1), t);
      uint32_t v = static_cast<uint32_t>(c + cubic(0, 3 * (i64{d} - c), -2 * (i64{d} - c), t));
      if (v > static_cast<uint32_t>(d)) v = static_cast<uint32_t>(d);
      out.put(pos < 0 ? 0 : pos, v);
    }
  }
  // Knees that meet or cross leave no middle slope to measure.
  if (K1 >= K2) return 0;
  return knee_gain(curve, K1, K2, 0);
}

int32_t MakeXferCurve2(uint32_t* curve, int32_t* delta, int32_t p1, int32_t p2, int32_t B, int32_t W, int32_t L,
                       int32_t H, int32_t c, int32_t d, int32_t e, int32_t f) {
  const i64 K1 = B + ((i64{L} - B + 64) * e) / 100;
  const i64 K2 = W - ((i64{W} - H + 64) * f) / 100;
  // The lower part bends from black up to the pivot P and the upper part from p2 up to white;
  // between the pivots the curve follows the identity.
  const i64 P = p1 < p2 ? p1 : p2;
  // One code wider when the pivot meets black, as Le - B is a divisor below. Ue does the same for
  // the upper part.
  const i64 Le = P == B ? P + 1 : P;
  const i64 Ue = p2 == W ? i64{p2} + 1 : W;
  const i64 X1 = clamp(P < K1 ? P : K1, B, INT64_MAX);
  const i64 Yk = K1 < c + 64 ? K1 : c + 64;
  const i64 U = d > K2 ? d : K2;
  SampleWriter out(curve, -1, g_IcdcAlternativeMode != 0);
  for (i64 x = 0; x <= Le; x += 16) {
    if (x < B) {
      out.put(x, static_cast<uint32_t>(c));
      continue;
    }
    const i64 t = ((x - B) * 1024) / (Le - B);
    // Bezier positions B, X1, X1, Le against levels c, c, Yk, P, so the lower part heads for the
    // point (P, P) on the identity.
    const i64 pos = B + cubic(3 * (X1 - B), -3 * (X1 - B), Le - B, t);
    uint32_t v = static_cast<uint32_t>(c + cubic(0, 3 * (Yk - c), (P - c) - 3 * (Yk - c), t));
    if (v > static_cast<uint32_t>(P)) v = static_cast<uint32_t>(P);
    out.put(pos < 0 ? 0 : pos, v);
  }
  out.floor_slopes(true);
  // With p2 below Ue the first sample is (p2, p2), and put() joins it to the end of the lower
  // part. Steps counted from p2 can stop short of the end: for p2 = 100 the last is 1012, so
  // samples from 1008 on ask for the extension.
  for (i64 x = p2; x <= 1024; x += 16) {
    if (x >= Ue) {
      out.put(x, static_cast<uint32_t>(d), x >= 1008);
      continue;
    }
    const i64 t = ((x - p2) * 1024) / (Ue - p2);
    const i64 pos = p2 + cubic(3 * (K2 - p2), -3 * (K2 - p2), Ue - p2, t);
    // Coefficients for the control levels p2, d - 8, U and d. U may lie above d, which is why the
    // result is limited to d.
    const i64 a1 = 3 * (i64{d} - 8 - p2), a2 = 3 * (U - d + 8) - 3 * (i64{d} - 8 - p2),
              a3 = (i64{d} - p2) - 3 * (U - d + 8);
    uint32_t v = static_cast<uint32_t>(p2 + cubic(a1, a2, a3, t));
    if (v > static_cast<uint32_t>(d)) v = static_cast<uint32_t>(d);
    out.put(pos < 0 ? 0 : pos, v, x >= 1008);
  }
  // Taken once both parts are in place: the offset from the identity, -10 where entry 100 holds
  // 90.
  for (uint32_t i = 0; i < kCurveSize; ++i) delta[i] = static_cast<int32_t>(curve[i] - i);
  if (K1 == K2) return 2048;
  return knee_gain(curve, K1, K2, 2048);
}

uint32_t ResetBlendedCurve(uint32_t ic) {
  CurveState& s = g_curve[ic_index(ic)];
  for (uint32_t i = 0; i < kCurveSize; ++i) s.curve[i] = i;
  s.black = s.lowPoint = s.sceneChange = s.apl = 0;
  s.accBlack = s.accLowPoint = s.accApl = 0;
  s.white = s.highPoint = 1023;
  s.accWhite = s.accHighPoint = 1023;
  // Makes the next analysis report a change of 1024, and with that smooth() discards the
  // accumulators and takes the measured levels directly.
  g_scene[ic_index(ic)].primed = 0;
  return 1023;
}

uint32_t UpdateAPL(uint32_t ic) { return g_curve[ic_index(ic)].apl; }

void HfwIcdc_DbgGetLevels(uint32_t ic, HFW_IC_DC_LEVELS* out) {
  if (!out) return;
  const CurveState& s = g_curve[ic_index(ic)];
  *out = {s.black, s.white, s.lowPoint, s.highPoint, s.sceneChange, s.apl};
}

void GetCurrent16SegCurve(uint32_t ic, uint32_t copy_full_curve, HFW_IC_DC_RESULT* result) {
  const CurveState& s = g_curve[ic_index(ic)];
  result->sceneChange = s.sceneChange;
  result->whiteLevel = s.white;
  result->blackLevel = s.black;
  for (uint32_t i = 0; i < 16; ++i) {
    const uint32_t start = s.curve[64 * i];
    // There is no entry 1024, so the last segment ends at 1023: the identity gives a delta of 64
    // for the other segments and 63 for this one.
    const uint32_t end = i == 15 ? s.curve[1023] : s.curve[64 * (i + 1)];
    result->segmentStart[i] = start;
    // A falling segment becomes a 26-bit two's complement number, -1 being 0x3FFFFFF.
    result->segmentDelta[i] = (end - start) & 0x3FFFFFFu;
  }
  if (copy_full_curve && result->curveBuffer) std::memcpy(result->curveBuffer, s.curve, sizeof s.curve);
}

uint32_t UpdateAnalysisEx(uint32_t ic, const HFW_IC_HISTOGRAM* histogram, const HFW_IC_DC_SETUP* setup,
                          HFW_IC_DC_RESULT* result, uint32_t enabled, uint32_t alternative) {
  g_IcdcAlternativeMode = alternative;
  CurveState& s = g_curve[ic_index(ic)];
  uint32_t bins[32];
  std::memcpy(bins, histogram->bins, sizeof bins);
  // Both thresholds are percentages of the peak count C, and both searches stop at the peak bin p.
  // Of equal peaks the darkest counts.
  uint32_t C = 0, p = 0;
  for (uint32_t i = 0; i < 32; ++i) {
    if (bins[i] > C) {
      C = bins[i];
      p = i;
    }
  }
  if (C == 0) return 0;

  // Black point: the first bin above the threshold from the dark end.
  uint32_t low_point = 64;
  if (setup->blackEnable) {
    const uint32_t T = static_cast<uint32_t>((u64{C} * setup->blackPercent) / 100);
    uint32_t point = 0;
    for (uint32_t i = 0; i <= p; ++i) {
      if (bins[i] > T) {
        point = i == 0 ? 0 : 32 * (i + (T - bins[i - 1]) / (bins[i] - bins[i - 1]));
        break;
      }
    }
    // The smoothed black of the analysis before is the lower bound and is tested first, so it wins
    // even when it exceeds the limit.
    low_point = point < s.black ? s.black : (point > setup->blackPointLimit ? setup->blackPointLimit : point);
  }
  // White point: the first bin above the threshold from the bright end.
  uint32_t high_point = 940;
  if (setup->whiteEnable) {
    const uint32_t T = static_cast<uint32_t>((u64{C} * setup->whitePercent) / 100);
    uint32_t point = 1023;
    for (uint32_t i = 31; i + 1 > p; --i) {
      if (bins[i] > T) {
        point = i == 31 ? 992 : 32 * (i + (bins[i] - T) / (bins[i] - bins[i + 1]));
        break;
      }
      if (i == 0) break;
    }
    if (point < setup->whitePointLimit) point = setup->whitePointLimit;
    // The previous smoothed white, 1023 after a reset, has the last word, even over
    // whitePointLimit.
    high_point = point > s.white ? s.white : point;
  }

  uint32_t mean = 0, variance = 0;
  GetMeanAndVar(bins, 32, &mean, &variance);
  // Needed before the smoothing, which it steers, and called once per analysis because it advances
  // the history.
  const uint32_t D = SD_SceneChangeDetection(ic, mean, variance);

  // In automatic mode the second level is used when it lies less than 128 below the first: 900
  // replaces 940, but 700 does not. The subtraction is unsigned, so a second maximum above the
  // first wraps and the first is kept.
  const bool max_second =
      setup->levelSource == 2 || (setup->levelSource == 0 && histogram->maxLevel - histogram->maxLevel2 < 128);
  const bool min_second =
      setup->levelSource == 2 || (setup->levelSource == 0 && histogram->minLevel2 - histogram->minLevel < 128);
  result->maxFromSecond = max_second ? 1 : 0;
  result->minFromSecond = min_second ? 1 : 0;
  // The mean is luma x 32; this rounds it back to codes.
  const uint32_t apl_raw = (mean + 16) >> 5;
  uint32_t white = max_second ? histogram->maxLevel2 : histogram->maxLevel;
  if (histogram->maxLevel < setup->whiteLevelFloor) white = setup->whiteLevelFloor;
  if (!setup->whiteEnable) white = 940;
  uint32_t black = min_second ? histogram->minLevel2 : histogram->minLevel;
  if (setup->blackLevelCap < histogram->minLevel) black = setup->blackLevelCap;
  if (!setup->blackEnable) black = 64;

  // An IC analysed before any set-up reached it has a time constant of 0.
  const uint32_t J = setup->filterLength < 2 ? 2 : setup->filterLength;
  // Must follow the point searches, which are bounded by the levels of the analysis before.
  s.black = smooth(black, &s.accBlack, J, D);
  s.white = smooth(white, &s.accWhite, J, D);
  s.lowPoint = smooth(low_point, &s.accLowPoint, J, D);
  s.highPoint = smooth(high_point, &s.accHighPoint, J, D);
  s.apl = smooth(apl_raw, &s.accApl, J, D);
  s.sceneChange = D;

  int32_t BL, BC;
  if (setup->blackEnable) {
    BL = BL_Modifier(setup->customBlackCurve, static_cast<int32_t>(s.apl), setup->blackCurve, setup->blackOverride,
                     static_cast<int32_t>(s.black));
    BC = BC_Modifier(static_cast<int32_t>(setup->contrastBase), static_cast<int32_t>(s.apl));
  } else {
    BL = static_cast<int32_t>(setup->blackTarget);
    // With 0 percent the lower knee falls on the black level itself.
    BC = 0;
  }
  const int32_t Wk = setup->whiteEnable ? static_cast<int32_t>(setup->whiteKneePercent) : 0;
  result->apl = s.apl > 1023 ? 1023 : s.apl;

  const int32_t Bv = static_cast<int32_t>(s.black), Wv = static_cast<int32_t>(s.white);
  const int32_t Lv = static_cast<int32_t>(s.lowPoint), Hv = static_cast<int32_t>(s.highPoint);
  const int32_t d = static_cast<int32_t>(setup->whiteTarget);
  int32_t gain;
  // The levels above are smoothed even when the curve is off, so switching it on continues from
  // current values.
  if (!enabled) {
    gain = MakeLinearCurve(s.curve);
  } else if (setup->aplPivot) {
    // Both pivots are the same, so the two parts meet at the picture's average level without an
    // identity stretch between them.
    const int32_t pivot = static_cast<int32_t>(clamp(s.apl, 128, 812));
    gain = MakeXferCurve2(s.curve, s.delta1, pivot, pivot, Bv, Wv, Lv, Hv, BL, d, BC, Wk);
  } else if (setup->fixedPivot) {
    gain = MakeXferCurve2(s.curve, s.delta1, static_cast<int32_t>(setup->pivotLow),
                          static_cast<int32_t>(setup->pivotHigh), Bv, Wv, Lv, Hv, BL, d, BC, Wk);
  } else {
    gain = MakeXferCurve(s.curve, Bv, Wv, Lv, Hv, BL, d, BC, Wk);
  }
  if (setup->useFixedGain) {
    // Replaces the gain measured on the curve; a setting of 0 stands for 1.0.
    result->gain = setup->fixedGain ? setup->fixedGain : 2048;
  } else {
    result->gain = CG_Modifier(setup->gainMode, static_cast<uint32_t>(gain), s.apl, setup->gainTable);
  }
  return 1;
}
