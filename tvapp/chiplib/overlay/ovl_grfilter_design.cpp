// The windowed-sinc polyphase designer of the graphics scalers and its
// integer quantiser.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "tvapp/chiplib/ic/ic_numeric.h"
#include "tvapp/chiplib/overlay/ovl_grfilter.h"

namespace {

// The table's dimensions bound every loop over the record's sizes.
bool sizes_fit(const ScalerFilterParams* params) {
  return params->Phases != 0 && params->Phases <= kGrMaxPhases && params->Taps != 0 && params->Taps <= kGrMaxTaps;
}

int32_t step_shift(int32_t shift) { return shift < 0 ? 0 : shift > 30 ? 30 : shift; }

}  // namespace

int32_t RoundHalfAway(double x) {
  if (x >= 0) return IcTruncToInt32(x + 0.5);
  return -IcTruncToInt32(0.5 - x);
}

int32_t ClampToStep(int32_t v, int32_t lo, int32_t hi, int32_t shift) {
  const int32_t s = step_shift(shift);
  // Arithmetic shift: negative values go toward minus infinity.
  const int32_t stepped = static_cast<int32_t>(static_cast<int64_t>(v >> s) * (int64_t{1} << s));
  if (stepped < lo) return lo;
  if (stepped > hi) return hi;
  return stepped;
}

int32_t SignOf(int32_t v) { return (v > 0) - (v < 0); }

double ScalerWindow(double a, double half_width, uint32_t kind) {
  if (kind == 1 || kind == 6) return 1.0;
  const double n = a;
  const double m = half_width;
  if (n < 0 || n > 2 * m) return 0.0;
  switch (kind) {
    case 3:  // Hamming
      return 0.54 - 0.46 * std::cos(n * kGrPi / m);
    case 4:  // Hann
      return 0.5 * (1 - std::cos(n * kGrPi / m));
    case 5:  // four-term Blackman-Harris
      return 0.35875 - 0.48829 * std::cos(n * kGrPi / m) + 0.14128 * std::cos(n * kGr2Pi / m) -
             0.01168 * std::cos(n * kGr3Pi / m);
    default:  // Blackman
      return 0.42 - 0.5 * std::cos(n * kGrPi / m) + 0.08 * std::cos(n * kGr2Pi / m);
  }
}

void DesignPolyphaseFilter(ScalerFilterParams* params) {
  if (!sizes_fit(params)) return;
  const int n_phases = static_cast<int>(params->Phases);
  const int taps = static_cast<int>(params->Taps);
  const int half_taps = taps / 2;
  const uint32_t kind = params->Kind;
  // Enlargements, and sharpness factors above the ratio, keep the full
  // band; reductions narrow it by R / S.
  const double c = params->Ratio / params->Sharpness;
  const double d = c < 1.0 ? 1.0 : c;
  const double half_width = ((taps + 2) - 1) * 0.5;
  for (int i = 0; i < taps; ++i) {
    for (int j = n_phases - 1; j >= 0; --j) {
      // Distance of the tap from the output sample, in source samples:
      // tap T/2 - 1 is centred for phase 0.
      const double x = static_cast<double>((i - half_taps) * n_phases + n_phases - j) / n_phases;
      double w;
      if (kind == 6) {
        w = std::pow(1 - std::fabs(x / half_taps), 0.25);
      } else {
        const double a = (i + 1) + static_cast<double>(n_phases / 2 - j) / n_phases;
        w = ScalerWindow(a, half_width, kind);
      }
      const double arg = x * kGrPi / d;
      // The integer test: every tap with |arg| < 1 takes the value at 0.
      params->Coeff[j][i] = IcTruncToInt32(arg) != 0 ? std::sin(arg) / arg * w / d : 1 / d;
    }
  }
  for (int j = 0; j < n_phases; ++j) {
    double sum = 0;
    for (int i = 0; i < taps; ++i) sum += params->Coeff[j][i];
    for (int i = 0; i < taps; ++i) params->Coeff[j][i] /= sum;
  }
}

void QuantizePolyphaseFilter(ScalerFilterParams* params) {
  if (!sizes_fit(params)) return;
  const uint32_t taps = params->Taps;
  const int32_t gain = IcTruncToInt32(params->Gain);
  const bool bounded = params->BoundsEnable != 0;
  for (uint32_t p = 0; p < params->Phases; ++p) {
    const double* c = params->Coeff[p];
    int32_t v[kGrMaxTaps];
    int32_t step[kGrMaxTaps];
    int64_t sum = 0;
    for (uint32_t t = 0; t < taps; ++t) {
      v[t] = RoundHalfAway(gain * c[t]);
      step[t] = 1;
      if (bounded) {
        v[t] = ClampToStep(v[t], params->LowerBound[p][t], params->UpperBound[p][t], params->StepShift[p][t]);
        step[t] = int32_t{1} << step_shift(params->StepShift[p][t]);
      }
      sum += v[t];
    }
    const int64_t diff = sum - gain;
    int64_t e = diff < 0 ? -diff : diff;
    const int32_t sg = diff > 0 ? 1 : diff < 0 ? -1 : 0;
    // The error goes, one step at a time, to the tap whose adjusted value
    // departs least, relatively, from its designed coefficient.
    while (e > 0) {
      int best = -1;
      double best_deviation = 1000000.0;
      for (uint32_t t = 0; t < taps; ++t) {
        if (step[t] > e || c[t] == 0) continue;
        const int32_t adjusted = v[t] - sg * step[t];
        if (bounded && ClampToStep(adjusted, params->LowerBound[p][t], params->UpperBound[p][t],
                                   params->StepShift[p][t]) != adjusted)
          continue;
        const double deviation = std::fabs((c[t] - static_cast<double>(adjusted) / gain) / c[t]);
        if (deviation < best_deviation) {
          best_deviation = deviation;
          best = static_cast<int>(t);
        }
      }
      if (best < 0) break;
      v[best] -= sg * step[best];
      e -= step[best];
    }
    for (uint32_t t = 0; t < taps; ++t) params->Coeff[p][t] = v[t];
  }
}
