// PLL arithmetic: output frequencies from dividers, and the divider searches
// for a requested frequency within a PLL's limits. Integer arithmetic only,
// unsigned 32-bit with 64-bit intermediates where a product can exceed 32
// bits; a 64-bit quotient keeps its low 32 bits.
#include "hwaccess/hfw/pll/hfw_pll.h"

namespace {

// One feedback step is ten slip tenths of 65536 fraction units each, so 10 * 65536.
constexpr uint32_t kDsUnit = 655360;  // delta-sigma units per feedback step

uint32_t diff(uint32_t a, uint32_t b) { return a > b ? a - b : b - a; }

// Effective feedback in 1/655,360 of a step: M, less slip tenths, less
// fraction/65536 of a tenth.
uint32_t ds_feedback(const HFW_PLL_INFO* pll) {
  // M 40, slip 3 and fraction 32768 give 397 * 65536 - 32768 = 25985024, which is 39.65 steps. The
  // 32-bit product holds for M up to 6553.
  return (10u * pll->dwFeedbackDivider - pll->dwSlip) * 65536u - pll->dwDsFraction;
}

}  // namespace

// Computes ref * (M - slip / scale) / (N * P). A failure returns -1 and leaves dwOutFrequency as
// it was.
int fw_calc_slippablepll_outfreq(tag_HKD_DEVICE_INFO*, HFW_PLL_CALC* c) {
  uint32_t np = c->N * c->P;
  if (np == 0) return -1;
  if (c->dwSlipScale != 0 && c->dwSlip != 0) {
    uint32_t g = c->dwSlipScale * c->M;
    uint32_t den = c->dwSlipScale * np;
    // The slip has to stay below the scaled M, otherwise the unsigned subtraction in the next step
    // would wrap to a huge feedback.
    if (c->dwSlip >= g || den == 0) return -1;
    c->dwOutFrequency = static_cast<uint32_t>(static_cast<uint64_t>(c->dwRefFrequency) * (g - c->dwSlip) / den);
  } else {
    c->dwOutFrequency = static_cast<uint32_t>(static_cast<uint64_t>(c->dwRefFrequency) * c->M / np);
  }
  return 0;
}

int fw_calc_nonslippablepll_outfreq(tag_HKD_DEVICE_INFO*, HFW_PLL_CALC* c) {
  uint32_t den = c->N * c->P * c->dwDivisor;
  if (c->N * c->P == 0 || den == 0) return -1;
  uint64_t num = static_cast<uint64_t>(c->dwRefFrequency) * c->M * c->dwMultiplier;
  c->dwOutFrequency = static_cast<uint32_t>(num / den);
  return 0;
}

// Here dwSlip is a fraction of a feedback step in 1/32768 units, so 16384 adds half a step. The
// integer formula runs first; its success also proves the divisor below is not zero.
int fw_calc_nonslippablepll_outfreq_XPLL(tag_HKD_DEVICE_INFO* dev, HFW_PLL_CALC* c) {
  if (fw_calc_nonslippablepll_outfreq(dev, c) != 0) return -1;
  uint32_t den = c->N * c->P * c->dwDivisor;
  uint64_t frac = static_cast<uint64_t>(c->dwRefFrequency) * c->dwSlip * c->dwMultiplier / den;
  c->dwOutFrequency += static_cast<uint32_t>(frac >> 15);
  return 0;
}

int fw_calc_DeltaSigma_outfreq(tag_HKD_DEVICE_INFO* dev, HFW_PLL_INFO* pll) {
  uint32_t np = pll->dwRefDivider * pll->dwPostSel;
  if (np == 0) return -1;
  uint64_t step = static_cast<uint64_t>(pll->dwRefFrequency) * ds_feedback(pll) / kDsUnit;
  pll->dwOutFrequency = static_cast<uint32_t>(step / np);
  if (pll->bSpreadSpectrum) fw_calc_spreadspectrum(dev, pll);
  return 0;
}

// Picks N from the reference and rounds M up, because slip and fraction can only subtract from it.
// With ref 54 MHz, 100 MHz wanted and post divider 4, N is 2 and the feedback needed is 14.8148: M
// 15, slip 1, fraction 55826. The post divider must already be set in the record.
int fw_calc_DeltaSigma_pllmn(tag_HKD_DEVICE_INFO* dev, HFW_PLL_INFO* pll) {
  uint32_t ref = pll->dwRefFrequency;
  if (ref == 0) return 0;  // nothing to divide by: the record is left as it is
  uint32_t n = ref / 27050000u;
  if (n < 2) n = 2;
  uint64_t x = static_cast<uint64_t>(pll->dwDesiredFrequency) * (n * pll->dwPostSel);
  uint64_t q = x / ref;
  uint32_t m, slip = 0, fraction = 0;
  if (x == q * ref) {
    m = static_cast<uint32_t>(q);
  } else {
    m = static_cast<uint32_t>(q + 1);
    // The excess is less than one reference, which keeps slip within 0 to 9 and the fraction below
    // 65536.
    uint64_t e = static_cast<uint64_t>(m) * ref - x;
    slip = static_cast<uint32_t>(10 * e / ref);
    fraction = static_cast<uint32_t>((10 * e - static_cast<uint64_t>(slip) * ref) * 65536 / ref);
  }
  pll->dwRefDivider = n;
  pll->dwFeedbackDivider = m;
  pll->dwSlip = slip;
  pll->dwDsFraction = fraction;
  // Spread (when on) is recomputed by the output formula.
  fw_calc_DeltaSigma_outfreq(dev, pll);
  return 0;
}

// Turns depth (thousandths of the feedback) and rate into register amounts. For a feedback of 40
// steps and depth 5, y is 131072, split into 0 whole steps, 2 tenths and fraction 0. A zero rate
// counts as 20000 but is not stored back.
int fw_calc_spreadspectrum(tag_HKD_DEVICE_INFO*, HFW_PLL_INFO* pll) {
  uint32_t d = ds_feedback(pll);
  uint32_t rate = pll->dwSsRate ? pll->dwSsRate : 20000u;
  uint32_t depth = pll->dwSsDepth;
  uint64_t y = (static_cast<uint64_t>(depth) * d + 500) / 1000;
  pll->dwSsDepthInt = static_cast<uint32_t>(y / kDsUnit);
  uint32_t r = static_cast<uint32_t>(y % kDsUnit);
  pll->dwSsDepthTenths = r / 65536u;
  pll->dwSsDepthFrac = r % 65536u;
  uint32_t k = 4u * rate * depth * pll->dwRefDivider;
  uint64_t den = static_cast<uint64_t>(pll->dwRefFrequency) * 1000;
  if (den != 0)
    pll->dwSsStep =
        static_cast<uint32_t>((static_cast<uint64_t>(d) * k + static_cast<uint64_t>(pll->dwRefFrequency) * 500) / den);
  return 0;
}

// Inverse of fw_calc_spreadspectrum, from the split depth and the step. Rounding makes the round
// trip inexact: ref 54 MHz, N 2, feedback 40, depth 5 and rate 20000 give step 388, which reads
// back as rate 19981.
int fw_calc_ss_amount(tag_HKD_DEVICE_INFO*, HFW_PLL_INFO* pll) {
  uint32_t d = ds_feedback(pll);
  uint32_t y = (10u * pll->dwSsDepthInt + pll->dwSsDepthTenths) * 65536u + pll->dwSsDepthFrac;
  if (d == 0 || y == 0) {
    pll->dwSsDepth = 0;
    pll->dwSsRate = 0;
    return 0;
  }
  pll->dwSsDepth = (1000u * y + d / 2) / d;
  uint64_t den = 4ull * d * pll->dwRefDivider * pll->dwSsDepth;
  // A depth that rounds to 0 (or no reference divider) gives no rate.
  pll->dwSsRate =
      den ? static_cast<uint32_t>(static_cast<uint64_t>(pll->dwRefFrequency) * pll->dwSsStep * 1000 / den) : 0;
  return 0;
}

bool fw_pll_target(const HFW_PLL_INFO* pll, uint32_t* target) {
  uint32_t f = pll->dwDesiredFrequency ? pll->dwDesiredFrequency : pll->dwOutFrequency;
  if (f == 0) return false;
  int32_t whole_mhz = static_cast<int32_t>(f / 1000000u);
  // The adjustment is in tenths of a ppm, applied to whole megahertz: 108 MHz with -50 moves by
  // -540 Hz. Multiplying unsigned avoids signed overflow, and the cast back before the division
  // keeps negative values right.
  int32_t delta = static_cast<int32_t>(static_cast<uint32_t>(whole_mhz) * static_cast<uint32_t>(pll->iPpmAdjust)) / 10;
  *target = f + static_cast<uint32_t>(delta);
  return true;
}

// Walks the continued fraction of the ratio and keeps the last convergent within both limits. For
// 800/54 the convergents are 14/1, 15/1, 74/5, 163/11 and 400/27; a denominator limit of 10 yields
// 74/5. If even the first one is too large, or the denominator is 0, the result is 1/0.
int fw_find_approximate(const HFW_PLL_RATIO* ratio, HFW_PLL_FRACTION* out, uint32_t num_limit, uint32_t den_limit) {
  uint64_t h = 1, k = 0, hp = 0, kp = 1;
  uint64_t a = ratio->numerator, b = ratio->denominator;
  while (b != 0) {
    uint64_t q = a / b;
    uint64_t h2 = q * h + hp, k2 = q * k + kp;
    if (k2 > den_limit || h2 > num_limit) break;
    hp = h;
    kp = k;
    h = h2;
    k = k2;
    uint64_t r = a - q * b;
    if (r == 0) break;
    a = b;
    b = r;
  }
  out->h = static_cast<uint32_t>(h);
  out->k = static_cast<uint32_t>(k);
  return 0;
}

int fw_calc_slippable_pllmn2(tag_HKD_DEVICE_INFO*, HFW_PLL_CALC* c, uint32_t num_limit, uint32_t den_limit) {
  // M/N must approximate target * P / ref. The product is 32-bit, so the caller has to keep it in
  // range.
  HFW_PLL_RATIO ratio = {c->dwTarget * c->P, c->dwRefFrequency};
  HFW_PLL_FRACTION f;
  fw_find_approximate(&ratio, &f, num_limit, den_limit);
  // N must be at least 2 and M at least 4, so small fractions are scaled without changing their
  // value: 5/1 becomes 10/2, 3/2 becomes 12/8.
  if (den_limit >= 2 && f.k == 1) {
    f.h *= 2;
    f.k = 2;
  }
  if (f.h < 4) {
    f.h *= 4;
    f.k *= 4;
  }
  c->M = f.h;
  c->N = f.k;
  c->dwSlip = 0;
  if (c->M < 4 || c->M > 4095) return -1;
  if (den_limit >= 2 && (c->N < 2 || c->N > 1023)) return -1;
  return 0;
}

namespace {

// Rounds a post divider of PLLs 1 and 2 to the step its range allows:
// multiples of 8 from 128, of 4 from 64, of 2 from 32.
uint32_t pixel_step(uint32_t p) { return p >= 128 ? 8 : (p >= 64 ? 4 : (p >= 32 ? 2 : 1)); }
uint32_t round_up(uint32_t p) {
  uint32_t s = pixel_step(p);
  return (p + s - 1) / s * s;
}
uint32_t round_down(uint32_t p) {
  uint32_t s = pixel_step(p);
  return p / s * s;
}

}  // namespace

// Tries post dividers from the largest down and keeps the M/N pair with the smallest frequency
// error. Both records are updated only when a candidate improves on the best so far.
int fw_find_pll_pmn(tag_HKD_DEVICE_INFO* dev, HFW_PLL_INFO* pll, HFW_PLL_CALC* c) {
  uint32_t target = c->dwTarget;
  if (target == 0) return -1;
  bool pixel = pll->ePll == 1 || pll->ePll == 2;
  // Bounds N so that ref / N does not drop below dwPfdMin.
  uint32_t den_limit = pll->dwPfdMin ? c->dwRefFrequency / pll->dwPfdMin : 1023u;
  if (den_limit > 1023) den_limit = 1023;

  uint32_t pmin, pmax;
  if (pll->bFixedPostDivider) {
    pmin = pmax = pll->dwPostSel;
  } else {
    uint32_t vco_max = pll->bSlip ? pll->dwVcoMaxSlip : pll->dwVcoMax;
    // Rounding pmax down and pmin up keeps target * P inside the VCO limits: 108 MHz with limits
    // of 250 and 600 MHz allows 3 to 5.
    pmax = vco_max / target;
    pmin = static_cast<uint32_t>((static_cast<uint64_t>(pll->dwVcoMin) + target - 1) / target);
    if (pixel) {
      pmin = round_up(pmin);
      pmax = round_down(pmax);
      if (pmin < 2 && pmax >= 2) pmin = 2;
    }
  }
  uint32_t cap = pixel ? 248u : 8191u;
  if (pmax > cap) pmax = cap;
  if (pmin > cap) pmin = cap;
  if (pmax == 0) pmax = 1;
  // A lower bound of at least 1 also ends the downward loop before p could wrap.
  if (pmin == 0) pmin = 1;

  // Delta-sigma needs no search, since slip and fraction absorb the remainder; the largest divider
  // is used, made even for PLLs 1 and 2. The result goes into pll only, c is left alone.
  if (pll->eDeltaSigma && pll->bSlip) {
    uint32_t p = pmax;
    if (pixel) {
      p &= ~1u;
      if (p == 0) p = 1;
    }
    pll->dwPostSel = p;
    fw_calc_DeltaSigma_pllmn(dev, pll);
    return 0;
  }

  uint32_t best = target;
  bool found = false;
  if (pmax < pmin) return -1;
  for (uint32_t p = pmax; p >= pmin;) {
    HFW_PLL_CALC t = *c;
    t.P = p;
    if (fw_calc_slippable_pllmn2(dev, &t, 4095, den_limit) == 0) {
      t.dwSlipScale = 10;
      if (fw_calc_slippablepll_outfreq(dev, &t) == 0) {
        uint32_t err = diff(t.dwOutFrequency, target);
        // The strict comparison lets the larger divider win a tie.
        if (err < best) {
          best = err;
          found = true;
          *c = t;
          pll->dwRefDivider = t.N;
          pll->dwPostSel = t.P;
          pll->dwFeedbackDivider = t.M;
          pll->dwSlip = 0;
          pll->dwOutFrequency = t.dwOutFrequency;
          if (err == 0) break;
        }
      }
    }
    uint32_t step = 1;
    // The thresholds sit one above those of pixel_step because this step leads downward: 136 goes
    // to 128, then 128 to 124.
    if (pixel) step = p >= 129 ? 8 : (p >= 65 ? 4 : (p >= 33 ? 2 : 1));
    if (p < step) break;
    p -= step;
  }
  return found ? 0 : -1;
}

// Tries N doubling from nmin up to 4 with P fixed at 8. It returns 0 even when nothing fits,
// leaving the records unchanged.
int fw_calc_xpll(tag_HKD_DEVICE_INFO* dev, HFW_PLL_INFO* pll, HFW_PLL_CALC* c) {
  uint32_t ref = c->dwRefFrequency;
  if (ref == 0 || pll->dwPfdMax == 0 || pll->dwPfdMin == 0) return 0;
  uint32_t nmin = ref / pll->dwPfdMax + (ref % pll->dwPfdMax ? 1 : 0);
  if (nmin < 2) nmin = 2;
  uint32_t nmax = ref / pll->dwPfdMin;
  if (nmax > 4) nmax = 4;
  if (nmax < nmin) return 0;
  uint32_t best = c->dwTarget;
  for (uint32_t n = nmin; n <= nmax; n *= 2) {
    HFW_PLL_CALC t = *c;
    t.N = n;
    t.P = 8;
    t.M = static_cast<uint32_t>(static_cast<uint64_t>(pll->dwDesiredFrequency) * 8 * n / ref);
    // M is kept even. For ref 54 MHz and 200 MHz wanted, N 2 gives 59, raised to 60 (202.5 MHz); N
    // 4 gives 118 (199.125 MHz) and wins.
    if (t.M & 1u) t.M += 1;
    t.dwMultiplier = 1;
    t.dwDivisor = 1;
    if (fw_calc_nonslippablepll_outfreq(dev, &t) != 0) continue;
    uint32_t err = diff(t.dwOutFrequency, c->dwTarget);
    if (err < best) {
      best = err;
      *c = t;
      pll->dwRefDivider = t.N;
      pll->dwPostSel = t.P;
      pll->dwFeedbackDivider = t.M;
      pll->dwSlip = 0;
      pll->dwOutFrequency = t.dwOutFrequency;
    }
  }
  return 0;
}

int fw_calc_VGAPLL(HFW_PLL_INFO* pll, HFW_PLL_CALC* c) {
  uint32_t t = c->dwTarget;
  if (t == 0) return 0;  // no target: nothing to choose
  if (pll->bVgaFixedVco) {
    pll->dwFeedbackDivider = 4096;
    // Rounds to the nearest divider: 40 MHz gives 28 and an output of 40.575 MHz.
    uint32_t p = (HFW_PLL_VGA_FIXED_VCO + t / 2) / t;
    if (p > 31) p = 31;
    if (p < 1) p = 1;
    pll->dwPostSel = p;
    pll->dwVgaRange = pll->dwVgaBand = pll->dwVgaPump = pll->dwVgaFilter = 0;
    pll->dwOutFrequency = HFW_PLL_VGA_FIXED_VCO / p;
    c->dwOutFrequency = pll->dwOutFrequency;
    return 0;
  }
  uint32_t ref = c->dwRefFrequency;
  pll->dwPostSel = 1;
  if (ref != 0) pll->dwFeedbackDivider = (t + ref / 2) / ref;
  uint32_t range = t >= 180000000u ? 4 : (t >= 90000000u ? 3 : (t >= 45000000u ? 2 : (t >= 22500000u ? 1 : 0)));
  // The shift brings targets from 22.5 MHz to below 360 MHz into 720 to 1440 MHz, from which the
  // remaining settings follow. 108 MHz gives range 3, v 864 MHz, band 14, pump 3 and filter 12.
  uint32_t v = t << (6 - range);
  pll->dwVgaRange = range;
  pll->dwVgaBand = (v + 27050000u) / 54100000u - 2;
  pll->dwVgaPump = v > 1131370849u ? 2 : 3;
  pll->dwVgaFilter = v ? 62u - static_cast<uint32_t>((43280000000ull + v / 2) / v) : 0;
  return 0;
}
