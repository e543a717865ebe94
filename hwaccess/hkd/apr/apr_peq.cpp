// The parametric equaliser: per band a second-order peaking filter or a
// first-order shelf, coefficients in double precision (with a CORDIC for
// the trigonometry) stored in Q24, processing in fixed point.
#include <cstring>

#include "hwaccess/hkd/apr/apr_dsp.h"

using aprdsp::from24;
using aprdsp::to24;

namespace {

// Designs and runs one equaliser band at a time. PEQInit clears the band and stores its
// attenuation, type and coefficients for three rates, so PEQProc only picks a column when the rate
// changes. PEQProc attenuates each sample, filters it and adds the filter's output, scaled by K -
// 1, back to it. The band holds the history of two channels, so it serves one stereo stream.
constexpr double kTwoPi = 6.28318530717958;
constexpr double kPi = 3.14159265358979;
constexpr double kHalfPi = 1.57079632679489;
// Each CORDIC step lengthens the vector; this factor brings the result of all the steps back to
// length 1.
constexpr double kCordicGain = 0.60725293500888;
constexpr double kTenth = 1.0144952080687362;  // 10^(1/160): an eighth of a dB as a voltage ratio
constexpr double kQ24 = 16777216.0;
// The order fixes the columns of alpha, beta and gamma in PEQ_BAND.
constexpr int32_t kRates[3] = {32000, 44100, 48000};

int32_t rate_column(uint32_t rate) {
  for (int32_t i = 0; i < 3; ++i) {
    if (rate == static_cast<uint32_t>(kRates[i])) return i;
  }
  return -1;
}

// k = 10^(G/160) for the gain limited to +-20 dB; K in Q24 into the band.
double gain_k(PEQ_BAND* band, int32_t gain) {
  if (gain < -160) gain = -160;
  if (gain > 160) gain = 160;
  double k = powint(kTenth, gain);
  band->gainK = static_cast<int32_t>(k * kQ24);
  return k;
}

double tangent(double angle) {
  double c, s, t;
  cordic_cos_sin_tan(angle, &c, &s, &t);
  return t;
}

int32_t q24(double v) { return static_cast<int32_t>(v * kQ24); }

int64_t mul(int32_t a, int32_t b) { return static_cast<int64_t>(a) * b; }

}  // namespace

int32_t cordic_cos_sin_tan(double angle, double* cos_out, double* sin_out, double* tan_out) {
  if (!cos_out || !sin_out || !tan_out) return -1;
  // Into -pi/2..pi/2; each pi taken turns cosine and sine over.
  double z = angle;
  // For an angle of 2.0, z becomes -1.1416 with cosine 0.4161 and sine -0.9093; turning both signs
  // gives the right -0.4161 and 0.9093.
  bool negate = false;
  while (z > kHalfPi) {
    z -= kPi;
    negate = !negate;
  }
  while (z < -kHalfPi) {
    z += kPi;
    negate = !negate;
  }
  double x = 1.0, y = 0.0, scale = 1.0;
  for (int i = 0; i < 28; ++i) {
    double d = z < 0 ? -1.0 : 1.0;
    // Both new coordinates need the old x and y, so neither is assigned until both are computed.
    double xn = x - d * y * scale;
    double yn = y + d * x * scale;
    z -= d * cordicAngles[i];
    x = xn;
    y = yn;
    scale *= 0.5;
  }
  // The tangent uses the raw y / x, since the gain and the sign change cancel in the quotient.
  double c = x * kCordicGain;
  double s = y * kCordicGain;
  *tan_out = y / x;
  *cos_out = negate ? -c : c;
  *sin_out = negate ? -s : s;
  return 0;
}

// Squares the base once per exponent bit: for n = 5 it multiplies b by b^4. n = 0 gives 1.0, and
// the unsigned negation also holds for the lowest int32_t.
double powint(double base, int32_t n) {
  bool reciprocal = n < 0;
  uint32_t e = reciprocal ? 0u - static_cast<uint32_t>(n) : static_cast<uint32_t>(n);
  double result = 1.0;
  double b = base;
  while (e) {
    if (e & 1u) result *= b;
    b *= b;
    e >>= 1;
  }
  return reciprocal ? 1.0 / result : result;
}

void Calc_Peak_Filter_Coeffs(PEQ_BAND* band, int32_t fc, int32_t q10, int32_t gain) {
  double k = gain_k(band, gain);
  double q = q10 / 10.0;
  // The limits also keep the division by 2q away from zero.
  if (q < 0.1) q = 0.1;
  if (q > 20.0) q = 20.0;
  for (int i = 0; i < 3; ++i) {
    double theta = kTwoPi * fc / kRates[i];
    double t = tangent(theta / (2.0 * q));
    double f = 4.0 * t / (k + 1.0);
    // Worked example: 1000 Hz at 48000 with Q 1.0 and gain 0 has k = 1, t about 0.0655 and f about
    // 0.131, giving beta 0.384, gamma 0.877 and alpha 0.058.
    double beta = 0.5 * (1.0 - f) / (1.0 + f);
    double c, s, tn;
    cordic_cos_sin_tan(theta, &c, &s, &tn);
    double gamma = (0.5 + beta) * c;
    double alpha = (0.5 - beta) / 2.0;
    band->alpha[i] = q24(alpha);
    band->beta[i] = q24(beta);
    band->gamma[i] = q24(gamma);
  }
}

void Calc_LP_Shelf_Coeffs(PEQ_BAND* band, int32_t fc, int32_t gain) {
  double k = gain_k(band, gain);
  for (int i = 0; i < 3; ++i) {
    double t = tangent(kTwoPi * fc / kRates[i] / 2.0);
    double f = 4.0 * t / (k + 1.0);
    double beta = (1.0 - f) / (1.0 + f);
    // This alpha gives the low-pass unity gain at DC, so low frequencies end up multiplied by K
    // and high ones pass unchanged.
    band->alpha[i] = q24((1.0 - beta) / 2.0);
    band->beta[i] = q24(beta);
  }
}

void Calc_HP_Shelf_Coeffs(PEQ_BAND* band, int32_t fc, int32_t gain) {
  double k = gain_k(band, gain);
  for (int i = 0; i < 3; ++i) {
    double t = tangent(kTwoPi * fc / kRates[i] / 2.0);
    double f = (k + 1.0) * t / 4.0;
    double beta = (1.0 - f) / (1.0 + f);
    // Here unity gain lies at half the sample rate and a constant input gives zero, so K acts on
    // the high end.
    band->alpha[i] = q24((1.0 + beta) / 2.0);
    band->beta[i] = q24(beta);
  }
}

int32_t PEQInit(PEQ_BAND* band, int32_t type, int32_t fc, int32_t q10, int32_t gain, int32_t pre_atten) {
  std::memset(band, 0, sizeof *band);
  int64_t down = -static_cast<int64_t>(pre_atten);
  // pre_atten is zero or negative: -6 picks entry 6, anything below -25 picks entry 25, and
  // positive values count as 0.
  band->atten = pre_atten >= 1 ? PEQ_AttenTable[0] : PEQ_AttenTable[down < 25 ? down : 25];
  band->type = type;
  switch (type) {
    case 0:
    case 2:
    case 3:
    case 4: Calc_Peak_Filter_Coeffs(band, fc, q10, gain); break;
    case 1: Calc_LP_Shelf_Coeffs(band, fc, gain); break;
    case 5: Calc_HP_Shelf_Coeffs(band, fc, gain); break;
    default: break;
  }
  return 0;
}

int32_t PEQProc(PEQ_BAND* band, void* in, void* out, uint32_t bytes, uint32_t bps, uint32_t rate, uint32_t stride,
                uint32_t in_off, uint32_t out_off) {
  int32_t col = rate_column(rate);
  if (col < 0) return -1;
  // A band that is off writes nothing to out. The rate is checked first, so even such a band
  // returns -1 at an unsupported rate.
  if (band->type >= PEQ_OFF || band->type < 0 || stride == 0 || bps == 0) return 0;
  uint32_t frames = bytes / bps / stride;
  // K - 1 in Q24. At gain 0 it is zero, and the output is just the attenuated input.
  int32_t d = band->gainK - (1 << 24);
  int32_t alpha = band->alpha[col], beta = band->beta[col], gamma = band->gamma[col];
  for (uint32_t c = 0; c < 2; ++c) {
    for (uint32_t n = 0; n < frames; ++n) {
      int32_t s = to24(in, bps, in_off + c + n * stride);
      int32_t x = static_cast<int32_t>(mul(band->atten, s) >> 31);
      int32_t y;
      if (band->type == 1 || band->type == 5) {
        int32_t diff = band->type == 1 ? x + band->x1[c] : x - band->x1[c];
        y = static_cast<int32_t>((mul(alpha, diff) + mul(beta, band->y1[c])) >> 24);
        band->x1[c] = x;
        band->y1[c] = y;
      } else {
        // Shifting Q24 products by 23 instead of 24 doubles the sum, which the halved peak
        // coefficients count on. At the centre frequency y then equals x, and the output is K
        // times x.
        y = static_cast<int32_t>((mul(alpha, x - band->x2[c]) + mul(gamma, band->y1[c]) - mul(beta, band->y2[c])) >>
                                 23);
        band->x2[c] = band->x1[c], band->x1[c] = x;
        band->y2[c] = band->y1[c], band->y1[c] = y;
      }
      from24(out, bps, out_off + c + n * stride, x + (mul(d, y) >> 24));
    }
  }
  return 0;
}
