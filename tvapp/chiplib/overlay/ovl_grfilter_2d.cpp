// The two-dimensional vertical filter of graphics plane 1: for each of 16
// vertical phases a 6-line x 15-pixel kernel, the sum of three separable
// kernels whose cut-offs follow the vertical ratio and the sharpness, and
// its quantiser.
//
// The sum tests of the 1-D low-passes look at the integer part only: a
// low-pass is normalised when its sum is at least 1, and a lower band edge
// is subtracted only when it is exactly 1.0.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "tvapp/chiplib/ic/ic_numeric.h"
#include "tvapp/chiplib/overlay/ovl_grfilter.h"

// Builds the 16 vertical phases as real-valued kernels and then turns them into bounded integers,
// both in the record's Coeff2D. Design2DFilter derives the cut-offs from VRatio and the two
// sharpness factors, has Design2DKernels make three separable kernels per phase, and stores their
// normalised sum. Quantize2DFilter reads those fractions, scales them by Gain and overwrites them
// in place, so it must run after a design and only once for each. The record carries all the state
// between the two.
const std::array<int32_t, kGr2DColumns> kGr2DUpperBounds = {15,  15,  31,  63, 127, 255, 511, 1023,
                                                            511, 255, 127, 63, 31,  15,  15};
// With the upper bounds, each column gets a two's complement range: 5 bits at the edges (-16..15),
// 11 bits at column 7 (-1024..1023). The ranges mirror about column 7, so clamping treats both
// halves alike.
const std::array<int32_t, kGr2DColumns> kGr2DLowerBounds = {-16,  -16,  -32,  -64, -128, -256, -512, -1024,
                                                            -512, -256, -128, -64, -32,  -16,  -16};

namespace {

constexpr uint32_t kMaxKernelRows = kGr2DTableRows;
constexpr uint32_t kMaxKernelCols = kGr2DColumns;
constexpr uint32_t kCentreColumn = (kGr2DColumns - 1) / 2;  // 7

using Row = std::array<double, kMaxKernelCols>;
using Column = std::array<double, kMaxKernelRows>;

void normalise_if_whole(double* taps, uint32_t n) {
  double sum = 0;
  for (uint32_t i = 0; i < n; ++i) sum += taps[i];
  // A sum of 0.9 is left alone and 1.7 is scaled to 1. The test also keeps the all-zero taps of a
  // zero cut-off from being divided by zero.
  if (IcTruncToInt32(sum) == 0) return;
  for (uint32_t i = 0; i < n; ++i) taps[i] /= sum;
}

// Horizontal low-pass over `cols` taps centred on (cols - 1) / 2.
Row horizontal_lowpass(double cut, uint32_t cols, uint32_t kind) {
  Row r{};
  const int h = static_cast<int>(cols - 1) / 2;
  for (uint32_t jj = 0; jj < cols; ++jj) {
    const int j = static_cast<int>(jj);
    double v;
    if (j == h) {
      // The limit of sin(cut * pi * d) / d as d goes to 0, where the quotient itself would be 0 /
      // 0.
      v = cut * kGrPi;
    } else if (IcTruncToInt32(cut) == 1) {
      // At full band the sine is zero at every whole distance; writing 0 avoids the residue of the
      // rounded pi.
      v = 0;
    } else {
      v = std::sin(cut * kGrPi * (j - h)) / (j - h);
    }
    r[jj] = v * Window2D(j, h, kind);
  }
  normalise_if_whole(r.data(), cols);
  return r;
}

// Vertical low-pass over `rows` taps for the sub-line offset; the tap on
// the centre line takes the value at 0 whatever the offset.
Column vertical_lowpass(double cut, uint32_t rows, uint32_t kind, double offset) {
  Column v{};
  const int m = static_cast<int>(rows) / 2;
  const int whole = IcTruncToInt32(offset);
  for (uint32_t ii = 0; ii < rows; ++ii) {
    const int i = static_cast<int>(ii);
    const double x = (i + 1) - offset - m;
    const double value = i + 1 - whole == m ? cut * kGrPi : std::sin(cut * kGrPi * x) / x;
    v[ii] = value * Window2D((i + 1) - offset, m, kind);
  }
  normalise_if_whole(v.data(), rows);
  return v;
}

double clamp01(double x) { return x < 0 ? 0 : x > 1 ? 1 : x; }

int32_t clamp_to_column(int32_t v, uint32_t column) {
  return std::clamp(v, kGr2DLowerBounds[column], kGr2DUpperBounds[column]);
}

}  // namespace

// These kind numbers are not those of ScalerWindow: 1 is Blackman here but flat there, and 2 is
// Hamming here but Blackman there. Nothing is zeroed outside [0, 2L].
double Window2D(double n, double half_width, uint32_t kind) {
  if (kind == 0) return 1.0;
  if (kind == 2) return 0.54 - 0.46 * std::cos(n * kGrPi / half_width);
  return 0.42 - 0.5 * std::cos(n * kGrPi / half_width) + 0.08 * std::cos(n * kGr2Pi / half_width);
}

void Design2DKernels(double lowA, double cutV, uint32_t rows, uint32_t vKind, double lowF, double cutH, uint32_t cols,
                     uint32_t hKind, double offset, double* out) {
  // The fixed Row and Column arrays set these limits. A rejected call leaves the output untouched.
  if (!out || rows == 0 || rows > kMaxKernelRows || cols == 0 || cols > kMaxKernelCols) return;
  Row r = horizontal_lowpass(cutH, cols, hKind);
  // Equal edges of 1.0 cancel to an all-zero kernel; an edge of 0.56 subtracts nothing.
  if (IcTruncToInt32(lowF) != 0) {
    const Row low = horizontal_lowpass(lowF, cols, hKind);
    for (uint32_t j = 0; j < cols; ++j) r[j] -= low[j];
  }
  Column v = vertical_lowpass(cutV, rows, vKind, offset);
  if (IcTruncToInt32(lowA) != 0) {
    const Column low = vertical_lowpass(lowA, rows, vKind, offset);
    for (uint32_t i = 0; i < rows; ++i) v[i] -= low[i];
  }
  for (uint32_t i = 0; i < rows; ++i)
    for (uint32_t j = 0; j < cols; ++j) out[i * cols + j] = v[i] * r[j];
}

void Design2DFilter(ScalerFilterParams* params) {
  // The raised factor is written back to the record: 0.5 becomes 1.0, while 1.2 stays.
  if (IcTruncToInt32(params->Sharpness) == 0) params->Sharpness = 1.0;
  if (IcTruncToInt32(params->VSharpness) == 0) params->VSharpness = 1.0;
  const double hs = params->Sharpness;
  const double vs = params->VSharpness;
  const double f = params->VRatio;
  const double j1 = 1.0805 - 0.5166 * f;
  const double j2 = 1.0857 - 0.2225 * f;
  const double j3 = 1.07 - 0.2196 * f;
  // At a ratio of 2.5, j1 is -0.211, so w and t become 0 and the first kernel vanishes. A
  // horizontal factor of 1.2 at ratio 1 gives s = 1.0205, clamped to 1.0, which empties the third
  // kernel.
  const double w = clamp01(j1 * vs);  // vertical cut-offs
  const double z = clamp01(j2 * vs);
  const double t = clamp01(j1 * hs);  // horizontal band edges
  const double s = clamp01(j3 * hs);
  constexpr uint32_t kHKind = 1;  // Blackman
  constexpr uint32_t kVKind = 2;  // Hamming
  params->Kind = kHKind;
  params->VKind = kVKind;

  constexpr uint32_t kRows = kGr2DRows, kCols = kGr2DColumns;
  for (uint32_t k = 0; k < kGr2DPhases; ++k) {
    const double offset = k / 16.0;
    double a[kRows * kCols], b[kRows * kCols], c[kRows * kCols];
    Design2DKernels(0, w, kRows, kVKind, 0, t, kCols, kHKind, offset, a);
    Design2DKernels(0, z, kRows, kVKind, t, s, kCols, kHKind, offset, b);
    Design2DKernels(0, z, kRows, kVKind, s, 1.0, kCols, kHKind, offset, c);
    double sum = 0;
    for (uint32_t r = 0; r < kRows; ++r) {
      for (uint32_t col = 0; col < kCols; ++col) {
        const uint32_t e = r * kCols + col;
        params->Coeff2D[k][r][col] = a[e] + b[e] + c[e];
        sum += params->Coeff2D[k][r][col];
      }
    }
    // The kernels overlap when their lower edges are below 1.0, so only this division brings the
    // phase's 90 coefficients to a sum of 1.
    for (uint32_t r = 0; r < kRows; ++r)
      for (uint32_t col = 0; col < kCols; ++col) params->Coeff2D[k][r][col] /= sum;
  }
}

void Quantize2DFilter(ScalerFilterParams* params) {
  constexpr uint32_t kRows = kGr2DRows, kCols = kGr2DColumns;
  const double gain = params->Gain;
  for (uint32_t k = 0; k < kGr2DPhases; ++k) {
    // A reference into the record: the designed fractions must stay intact until the final write,
    // hence the separate v.
    const auto& c = params->Coeff2D[k];
    int32_t v[kRows][kCols];
    int64_t diff = 0;
    double g = 1.0;
    // Up to five passes rescale the whole phase before single coefficients are touched. Clamping
    // starts at pass 3, so later corrections of g take the clipped amounts into account.
    for (int pass = 1; pass <= 5; ++pass) {
      int64_t sum = 0;
      for (uint32_t r = 0; r < kRows; ++r) {
        for (uint32_t col = 0; col < kCols; ++col) {
          v[r][col] = RoundHalfAway(gain * g * c[r][col]);
          if (pass >= 3) v[r][col] = clamp_to_column(v[r][col], col);
          // The kernel is symmetric about column 7: the left half counts twice.
          if (col < kCentreColumn) sum += 2 * int64_t{v[r][col]};
          if (col == kCentreColumn) sum += v[r][col];
        }
      }
      diff = sum - IcTruncToInt32(gain);
      // Corrects 40% of the relative error: for gain 512 and sum 520, g goes from 1 to about
      // 0.9938.
      g = g + (gain / static_cast<double>(sum) - 1) * 0.4;
      if (diff == 0) break;
    }
    int64_t remaining = diff < 0 ? -diff : diff;
    if (remaining >= 2) {
      // Subtracting sg moves a value down when the sum is too high and up when it is too low.
      const int32_t sg = diff > 0 ? 1 : -1;
      while (remaining >= 2) {
        int best_r = -1, best_c = -1;
        double best_deviation = 1000000.0;
        for (uint32_t r = 0; r < kRows; ++r) {
          for (uint32_t col = 0; col < kCols; ++col) {
            // Zero coefficients cannot be divided by, and they stay zero.
            if (c[r][col] == 0) continue;
            // Relative error after the step, at gain 512: 0.25 going from 129 to 128 gives 0,
            // while 0.01 going from 5 to 4 gives about 0.22, so large coefficients tend to absorb
            // the steps.
            double deviation = std::fabs((c[r][col] - (v[r][col] - sg) / gain) / c[r][col]);
            if (col == kCentreColumn) deviation /= 2;
            if (deviation < best_deviation) {
              best_deviation = deviation;
              best_r = static_cast<int>(r);
              best_c = static_cast<int>(col);
            }
          }
        }
        // Without a candidate, as in an all-zero phase, the loop would never end.
        if (best_r < 0) break;
        v[best_r][best_c] -= sg;
        --remaining;
      }
    }
    // Values accepted in pass 1 or 2, or moved by the distribution, have not been checked against
    // the column bounds until here.
    for (uint32_t r = 0; r < kRows; ++r)
      for (uint32_t col = 0; col < kCols; ++col) params->Coeff2D[k][r][col] = clamp_to_column(v[r][col], col);
  }
}
