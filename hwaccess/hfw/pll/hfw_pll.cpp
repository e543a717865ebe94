// The PLL library's entry points: set, read, initialise and test a PLL, its
// limits, tune range and properties. Every check answers before a register
// is written; results are in the status record and the result code.
#include "hwaccess/hfw/pll/hfw_pll.h"

namespace {

using Dev = tag_HKD_DEVICE_INFO;

// A PLL record with id 0 takes the request's id; another id answers 3, as
// does an id outside 1-8.
int take_pll_id(HFW_PLL_INFO* pll, uint32_t id) {
  if (pll->ePll == 0) pll->ePll = id;
  else if (pll->ePll != id) return HFW_PLL_MISMATCH;
  return (pll->ePll >= 1 && pll->ePll <= HFW_PLL_COUNT) ? HFW_PLL_OK : HFW_PLL_MISMATCH;
}

bool tap_of_other_pll(uint32_t id, uint32_t tap) { return id >= 3 && id <= 5 && g_PllTapOwner[tap] != id; }

void fill_defaults(Dev* dev, HFW_PLL_INFO* pll) {
  fw_getPLLIORange(dev, pll);
  fw_getPLLTuneRange(dev, pll);
}

// Output of PLLs 1-6 in slip form (slip in tenths, counted only when on).
int slip_output(Dev* dev, HFW_PLL_INFO* pll) {
  HFW_PLL_CALC c = {};
  c.dwRefFrequency = pll->dwRefFrequency;
  c.N = pll->dwRefDivider;
  c.P = pll->dwPostSel;
  c.M = pll->dwFeedbackDivider;
  c.dwSlip = pll->bSlip ? pll->dwSlip : 0;
  c.dwSlipScale = 10;
  fw_get_default_pllmode(pll, &c);
  if (fw_calc_slippablepll_outfreq(dev, &c) != 0) return -1;
  pll->dwOutFrequency = c.dwOutFrequency;
  return 0;
}

// Output of PLLs 7 and 8: integer part plus the 15-bit fraction.
int xpll_output(Dev* dev, HFW_PLL_INFO* pll) {
  HFW_PLL_CALC c = {};
  c.dwRefFrequency = pll->dwRefFrequency;
  c.N = pll->dwRefDivider;
  c.P = pll->dwPostSel;
  c.M = pll->dwFeedbackDivider;
  c.dwSlip = pll->dwSlip;
  fw_get_default_pllmode(pll, &c);
  if (fw_calc_nonslippablepll_outfreq_XPLL(dev, &c) != 0) return -1;
  pll->dwOutFrequency = c.dwOutFrequency;
  return 0;
}

void ones_for_zero_dividers(HFW_PLL_INFO* pll) {
  if (pll->dwRefDivider == 0) pll->dwRefDivider = 1;
  if (pll->dwPostSel == 0) pll->dwPostSel = 1;
  if (pll->dwFeedbackDivider == 0) pll->dwFeedbackDivider = 1;
}

// The internal post divider of PLLs 1 and 2 (code 6, 4, 2: divide by 8, 4, 2).
uint32_t internal_shift(uint32_t code) { return code == 6 ? 3 : (code == 4 ? 2 : (code == 2 ? 1 : 0)); }

bool mode_divided_tap(const HFW_PLL_INFO* pll) {
  uint32_t t = pll->dwTap;
  return pll->ePll >= 1 && pll->ePll <= 4 && pll->dwModeDivA >= 2 && (t == 0 || t == 1 || t == 8 || t == 9);
}

// Fits P of PLLs 1 and 2 into the 5-bit tap with the internal divider.
void fit_pixel_divider(HFW_PLL_INFO* pll) {
  uint32_t p = pll->dwPostSel;
  if (p & 0x80u) {
    pll->dwPostSel = p / 8;
    pll->dwPostDividerInt = 6;
  } else if (p & 0x40u) {
    pll->dwPostSel = p / 4;
    pll->dwPostDividerInt = 4;
  } else if (p & 0x20u) {
    pll->dwPostSel = p / 2;
    pll->dwPostDividerInt = 2;
  } else {
    pll->dwPostDividerInt = 1;
  }
}

void fill_set_status(const HFW_PLL_INFO* pll, HFW_PLL_STATUS* st) {
  st->ePll = pll->ePll;
  st->dwTunedFrequency = pll->dwOutFrequency;
  if (st->dwOrigFrequency == 0) st->dwOrigFrequency = st->dwTunedFrequency;
  uint32_t desired = pll->dwDesiredFrequency;
  int64_t dev = static_cast<int64_t>(st->dwTunedFrequency) - static_cast<int64_t>(desired);
  st->iDeviation = desired ? static_cast<int32_t>(dev * 10000000 / static_cast<int64_t>(desired)) : 0;
  st->dwZero = 0;
  st->dwTap = pll->dwTap;
  st->bSlip = pll->bSlip;
  st->dwRefDivider = pll->dwRefDivider;
  st->dwFeedbackDivider = pll->dwFeedbackDivider;
  st->dwSlip = pll->dwSlip;
  st->dwPostSel = pll->dwPostSel;
  st->dwAux92 = pll->dwAux92;
  st->bSpreadSpectrum = pll->bSpreadSpectrum;
  st->dwSsDepth = pll->dwSsDepth;
  st->dwSsStep = pll->dwSsStep;
  st->dwSsDepthInt = pll->dwSsDepthInt;
  st->dwSsDepthTenths = pll->dwSsDepthTenths;
  st->dwSsDepthFrac = pll->dwSsDepthFrac;
  bool mode = pll->dwClockMode != 0;
  st->dwClockMode = pll->dwClockMode;
  st->dwModeFreq[0] = mode ? pll->dwModeFreqA : 0;
  st->dwModeFreq[1] = mode ? pll->dwModeFreqB : 0;
  st->dwModeFreq[2] = mode ? pll->dwModeFreqC : 0;
  st->dwModeDiv[0] = mode ? pll->dwModeDivA : 0;
  st->dwModeDiv[1] = mode ? pll->dwModeDivB : 0;
  st->dwModeDiv[2] = mode ? pll->dwModeDivC : 0;
}

}  // namespace

int HfwPll_setPLL(tag_HKD_DEVICE_INFO* dev, HFW_PLL_INFO* pll, HFW_PLL_REQUEST* req, HFW_PLL_STATUS* st) {
  if (!dev || !pll || !req || !st) return HFW_PLL_NULL;
  // 1. Checks.
  if (req->dwRefFrequency == 0 || req->ePll == 0) return HFW_PLL_BAD_ARG;
  if (int r = take_pll_id(pll, req->ePll); r != HFW_PLL_OK) return r;
  uint32_t id = pll->ePll;
  if ((id == 7 || id == 8) && req->dwClockMode != 0) return HFW_PLL_MISMATCH;
  if (req->dwTap >= HFW_PLL_TAPS) return HFW_PLL_MISMATCH;
  if (req->dwClockMode == 0) {
    if (tap_of_other_pll(id, req->dwTap)) return HFW_PLL_MISMATCH;
    if (req->dwDesiredFrequency == 0 && req->iPpmAdjust == 0) return HFW_PLL_MISMATCH;
  }
  // 2. The request into the record.
  if (req->dwSsDepth == 0) req->bSpreadSpectrum = 0;
  pll->dwRefFrequency = req->dwRefFrequency;
  pll->dwTap = req->dwTap;
  pll->dwDesiredFrequency = req->dwDesiredFrequency;
  pll->iPpmAdjust = req->iPpmAdjust;
  pll->bFixedPostDivider = req->bFixedPostDivider;
  pll->bReadHardware = req->bReadHardware;
  pll->bCalcOnly = req->bCalcOnly;
  pll->dwLinkMode = req->dwLinkMode;
  pll->bTurnOff = req->bTurnOff;
  pll->bVgaFixedVco = req->bVgaFixedVco;
  pll->bWaitLock = req->bWaitLock;
  pll->bSpreadSpectrum = req->bSpreadSpectrum;
  pll->dwSsDepth = req->dwSsDepth;
  pll->dwSsRate = req->dwSsRate;
  pll->dwClockMode = req->dwClockMode;
  bool mode = pll->dwClockMode != 0;
  // 3. A clock mode fixes the frequency and the post divider.
  if (mode) {
    if (getDesiredFreqsFromClkModeTbl(pll->dwClockMode, pll) != 1) return HFW_PLL_BAD_ARG;
    pll->bFixedPostDivider = 1;
    pll->dwDesiredFrequency = pll->dwModeFreqA;
  }
  // 4, 5.
  req->eDeltaSigma = 1;
  if (pll->bTurnOff) {
    fw_turnoff_pll(dev, pll);
    st->ePll = id;
    st->dwTurnOff = pll->bTurnOff;
    return HFW_PLL_OK;
  }
  // 6, 7.
  uint32_t full = (req->bFullSequence || !pll->bFixedPostDivider || mode) ? 1 : 0;
  fill_defaults(dev, pll);
  // 8. The present state.
  if (id <= 6) {
    if (pll->bReadHardware) {
      fw_read_pll_hwreg(dev, pll);
      ones_for_zero_dividers(pll);
      int r = pll->eDeltaSigma ? fw_calc_DeltaSigma_outfreq(dev, pll) : slip_output(dev, pll);
      if (r != 0) return HFW_PLL_NO_FREQUENCY;
      if (!mode) pll->dwOutFrequency >>= internal_shift(pll->dwPostDividerInt);
    }
    if (mode) {
      getPostDivInfoFromClkModeTbl(pll->dwClockMode, pll);
      pll->dwPostSel = pll->dwModeDivA;
      pll->dwAux92 = 0;
    }
    if (id <= 2) pll->dwRefSelect = (req->dwRefSelect & 3u) ? (req->dwRefSelect & 3u) : 1;
    else pll->dwRefSelect = id <= 4 ? 0 : 1;
    pll->bSlip = req->bSlip;
    pll->eDeltaSigma = req->eDeltaSigma;
    pll->bSpreadSpectrum = req->bSpreadSpectrum;
    pll->dwSsDepth = req->dwSsDepth;
    pll->dwSsRate = req->dwSsRate;
  } else if (id == 7) {
    pll->dwRefSelect = 0;
    pll->bSlip = 0;
  } else {
    if (pll->bReadHardware) {
      fw_read_pll_hwreg(dev, pll);
      if (xpll_output(dev, pll) != 0) return HFW_PLL_NO_FREQUENCY;
    }
    pll->dwRefSelect = 1;
    pll->bSlip = 0;
  }
  // 9, 10. Limits and the target.
  pll->dwPostDividerInt = 1;
  if (pll->bFixedPostDivider && pll->dwPostSel == 0) return HFW_PLL_MISMATCH;
  if (fw_checkPLLTuneIORange(dev, pll) != 0) return HFW_PLL_BAD_ARG;
  st->dwOrigFrequency = pll->dwOutFrequency;
  uint32_t target;
  if (!fw_pll_target(pll, &target)) return HFW_PLL_NO_FREQUENCY;
  if (target < pll->dwTuneMin || target > pll->dwTuneMax) return HFW_PLL_MISMATCH;
  pll->dwDesiredFrequency = target;
  // 11. The search.
  HFW_PLL_CALC calc = {};
  calc.dwRefFrequency = pll->dwRefFrequency;
  calc.dwTarget = target;
  fw_get_default_pllmode(pll, &calc);
  if (id == 8) fw_calc_xpll(dev, pll, &calc);
  else if (id == 7) fw_calc_VGAPLL(pll, &calc);
  else if (fw_find_pll_pmn(dev, pll, &calc) != 0) return HFW_PLL_NO_DIVIDERS;
  // 12, 13.
  if (!mode && mode_divided_tap(pll)) pll->dwOutFrequency /= pll->dwModeDivA;
  if (id <= 6 && !mode && pll->dwOutFrequency == st->dwOrigFrequency) {
    fill_set_status(pll, st);
    return HFW_PLL_OK;
  }
  // 14, 15. Programming.
  if (id <= 2 && !mode) fit_pixel_divider(pll);
  int w = 0;
  if (!pll->bCalcOnly) {
    w = fw_write_pll_hwreg(dev, pll, full);
    if (w == -1) return HFW_PLL_NO_DIVIDERS;
  }
  // 16.
  fill_set_status(pll, st);
  return w == -2 ? HFW_PLL_NO_LOAD_ACK : HFW_PLL_OK;
}

int HfwPll_getPLL(tag_HKD_DEVICE_INFO* dev, HFW_PLL_INFO* pll, HFW_PLL_REQUEST* req, HFW_PLL_STATUS* st) {
  if (!dev || !pll || !req || !st) return HFW_PLL_NULL;
  if (req->dwRefFrequency == 0 || req->ePll == 0) return HFW_PLL_BAD_ARG;
  if (int r = take_pll_id(pll, req->ePll); r != HFW_PLL_OK) return r;
  uint32_t id = pll->ePll;
  if (req->dwTap >= HFW_PLL_TAPS || tap_of_other_pll(id, req->dwTap)) return HFW_PLL_MISMATCH;
  pll->dwRefFrequency = req->dwRefFrequency;
  pll->dwTap = req->dwTap;
  pll->bReadHardware = req->bReadHardware;
  fw_read_pll_hwreg(dev, pll);
  if (id <= 6) {
    ones_for_zero_dividers(pll);
    int r = pll->eDeltaSigma ? fw_calc_DeltaSigma_outfreq(dev, pll) : slip_output(dev, pll);
    if (r != 0) return HFW_PLL_NO_FREQUENCY;
    if (mode_divided_tap(pll)) pll->dwOutFrequency /= pll->dwModeDivA;
    pll->dwClockMode = searchInClkModeTbl(pll);
    if (pll->dwClockMode) deriveTunedFreqs(pll);
    else pll->dwOutFrequency >>= internal_shift(pll->dwPostDividerInt);
  } else {
    if (xpll_output(dev, pll) != 0) return HFW_PLL_NO_FREQUENCY;
    pll->dwClockMode = 0;
    pll->bSlip = 0;
  }
  bool mode = pll->dwClockMode != 0;
  st->ePll = id;
  st->dwOrigFrequency = st->dwTunedFrequency = pll->dwOutFrequency;
  st->iDeviation = pll->iPpmAdjust;
  st->dwRefSelect = pll->dwRefSelect;
  st->dwZero = 0;
  st->bSlip = pll->bSlip;
  st->bVgaFixedVco = pll->bVgaFixedVco;
  st->dwRefDivider = pll->dwRefDivider;
  st->dwFeedbackDivider = pll->dwFeedbackDivider;
  st->dwSlip = pll->dwSlip;
  st->dwAux104 = pll->dwAux104;
  st->dwPostSel = pll->dwPostSel;
  st->dwAux92 = pll->dwAux92;
  st->dwTap = pll->dwTap;
  st->bSpreadSpectrum = pll->bSpreadSpectrum;
  if (pll->bSpreadSpectrum) {
    st->dwSsDepth = pll->dwSsDepth;
    st->dwSsStep = pll->dwSsStep;
    st->dwSsDepthInt = pll->dwSsDepthInt;
    st->dwSsDepthTenths = pll->dwSsDepthTenths;
    st->dwSsDepthFrac = pll->dwSsDepthFrac;
  }
  st->dwClockMode = pll->dwClockMode;
  st->dwModeFreq[0] = mode ? pll->dwModeFreqA : 0;
  st->dwModeFreq[1] = mode ? pll->dwModeFreqB : 0;
  st->dwModeFreq[2] = mode ? pll->dwModeFreqC : 0;
  st->dwModeDiv[0] = pll->dwModeDivA;
  st->dwModeDiv[1] = pll->dwModeDivB;
  st->dwModeDiv[2] = pll->dwModeDivC;
  return HFW_PLL_OK;
}

int HfwPll_initPLL(tag_HKD_DEVICE_INFO* dev, HFW_PLL_INFO* pll, HFW_PLL_INIT* init) {
  if (!dev || !pll || !init) return HFW_PLL_NULL;
  if (init->dwRefFrequency == 0 || init->ePll == 0) return HFW_PLL_BAD_ARG;
  if (int r = take_pll_id(pll, init->ePll); r != HFW_PLL_OK) return r;
  uint32_t id = pll->ePll;
  if ((id == 7 || id == 8) && init->dwClockMode != 0) return HFW_PLL_MISMATCH;
  if (init->dwTap >= HFW_PLL_TAPS) return HFW_PLL_MISMATCH;
  if (init->dwClockMode == 0 && tap_of_other_pll(id, init->dwTap)) return HFW_PLL_MISMATCH;
  pll->dwRefFrequency = init->dwRefFrequency;
  pll->dwTap = init->dwTap;
  pll->bWaitLock = init->bWaitLock;
  pll->bSlip = init->bSlip;
  pll->bVgaFixedVco = init->bVgaFixedVco;
  pll->eDeltaSigma = init->eDeltaSigma;
  pll->dwDsFraction = init->dwDsFraction;
  pll->dwRefDivider = init->dwRefDivider;
  pll->dwPostSel = init->dwPostSel;
  pll->dwAux92 = init->dwAux92;
  pll->dwAux104 = init->dwAux104;
  pll->dwFeedbackDivider = init->dwFeedbackDivider;
  pll->dwSlip = init->dwSlip;
  pll->dwLinkMode = init->dwLinkMode;
  pll->dwClockMode = init->dwClockMode;
  pll->bReadHardware = 0;
  pll->bFixedPostDivider = 0;
  pll->bCalcOnly = 0;
  pll->dwPostDividerInt = 1;
  bool mode = pll->dwClockMode != 0;
  if (mode) {
    if (getDesiredFreqsFromClkModeTbl(pll->dwClockMode, pll) != 1) return HFW_PLL_BAD_ARG;
    pll->dwDesiredFrequency = pll->dwModeFreqA;
    getPostDivInfoFromClkModeTbl(pll->dwClockMode, pll);
    pll->dwPostSel = pll->dwModeDivA;
  }
  fill_defaults(dev, pll);
  if (id <= 6) {
    slip_output(dev, pll);
  } else {
    HFW_PLL_CALC c = {};
    c.dwRefFrequency = pll->dwRefFrequency;
    c.N = pll->dwRefDivider;
    c.P = pll->dwPostSel;
    c.M = pll->dwFeedbackDivider;
    fw_get_default_pllmode(pll, &c);
    if (fw_calc_nonslippablepll_outfreq(dev, &c) == 0) pll->dwOutFrequency = c.dwOutFrequency;
  }
  if (id <= 2) {
    pll->dwRefSelect = 1;
    if (!mode) fit_pixel_divider(pll);
  } else if (id <= 4) {
    pll->dwRefSelect = 0;
  } else if (id <= 6) {
    pll->dwRefSelect = 1;
  } else {
    pll->dwRefSelect = 1;
    pll->bSlip = 0;
  }
  int w = fw_write_pll_hwreg(dev, pll, 1);
  if (id == 8) return w != 0 ? HFW_PLL_NO_DIVIDERS : HFW_PLL_OK;
  if (w == -1) return HFW_PLL_NO_DIVIDERS;
  if (w == -2) return HFW_PLL_NO_LOAD_ACK;
  return HFW_PLL_OK;
}

namespace {

// Clock test output select code of a PLL (PLL 5 by tap).
uint32_t test_output_code(uint32_t id, uint32_t tap) {
  switch (id) {
    case 1: return 8;
    case 2: return 71;
    case 3: return 116;
    case 4: return 111;
    case 6: return 65;
    case 7: return 205;
    case 8: return 15;
    case 5:
      switch (tap) {
        case 28: return 58;
        case 29: return 22;
        case 30: return 56;
        case 31: return 57;
        case 32: return 121;
        case 33: return 60;
        default: return 1;
      }
    default: return 1;
  }
}

}  // namespace

int HfwPll_testPLL(tag_HKD_DEVICE_INFO* dev, HFW_PLL_INFO* pll, HFW_PLL_TEST* test) {
  if (!dev || !pll || !test) return HFW_PLL_NULL;
  if (test->ePll == 0) return HFW_PLL_BAD_ARG;
  if (int r = take_pll_id(pll, test->ePll); r != HFW_PLL_OK) return r;
  uint32_t f = test->dwFlags;
  bool on = f & 0x20u, off = f & 0x10u, power = f & 0x08u;
  if ((on && off) || ((on || off) && !power)) return HFW_PLL_BAD_ARG;
  if (f & 0x01u) {
    if (f & 0x02u) hfw_reg_write_field(dev, 0x824, 16, 8, 1);
    if (f & 0x04u) hfw_reg_write_field(dev, 0x824, 8, 8, test_output_code(pll->ePll, test->dwTap));
    fw_pll_reg_write_field(dev, 19, 1, 1, (f & 0x40u) ? 1 : 0);
    hfw_reg_write(dev, 0xCA4, hfw_reg_read(dev, 0xCA4) | 0x60u);
    hfw_reg_write(dev, 0xAC8, hfw_reg_read(dev, 0xAC8) | 0x8000u);
  } else {
    hfw_reg_write(dev, 0xCA4, hfw_reg_read(dev, 0xCA4) & ~0x60u);
    hfw_reg_write(dev, 0xAC8, hfw_reg_read(dev, 0xAC8) & ~0x8000u);
  }
  if (!power) return HFW_PLL_OK;
  if (on) fw_turnon_pll(dev, pll);
  else if (off) fw_turnoff_pll(dev, pll);
  else return HFW_PLL_BAD_ARG;
  return HFW_PLL_OK;
}

// ---- Limits, tune ranges and properties ---------------------------------------------------

int HfwPll_setPLLIORange(tag_HKD_DEVICE_INFO* dev, HFW_PLL_INFO* pll, HFW_PLL_IO_RANGE* range) {
  if (!dev || !pll || !range) return HFW_PLL_NULL;
  if (range->dwRefFrequency == 0 || range->ePll == 0) return HFW_PLL_BAD_ARG;
  if (int r = take_pll_id(pll, range->ePll); r != HFW_PLL_OK) return r;
  pll->dwRefFrequency = range->dwRefFrequency;
  pll->dwPfdMin = range->dwPfdMin;
  pll->dwPfdMax = range->dwPfdMax;
  pll->dwVcoMin = range->dwVcoMin;
  pll->dwVcoMaxSlip = range->dwVcoMaxSlip;
  pll->dwVcoMax = range->dwVcoMax;
  fw_getPLLIORange(dev, pll);
  return HFW_PLL_OK;
}

int HfwPll_getPLLIORange(tag_HKD_DEVICE_INFO* dev, HFW_PLL_INFO* pll, HFW_PLL_IO_RANGE* range) {
  if (!dev || !pll || !range) return HFW_PLL_NULL;
  if (range->ePll != 0) pll->ePll = range->ePll;
  fw_getPLLIORange(dev, pll);
  range->dwRefFrequency = pll->dwRefFrequency;
  range->ePll = pll->ePll;
  range->dwPfdMin = pll->dwPfdMin;
  range->dwPfdMax = pll->dwPfdMax;
  range->dwVcoMin = pll->dwVcoMin;
  range->dwVcoMaxSlip = pll->dwVcoMaxSlip;
  range->dwVcoMax = pll->dwVcoMax;
  return HFW_PLL_OK;
}

int HfwPll_setPLLTuneRange(tag_HKD_DEVICE_INFO* dev, HFW_PLL_INFO* pll, HFW_PLL_TUNE_RANGE* range) {
  if (!dev || !pll || !range) return HFW_PLL_NULL;
  if (range->dwRefFrequency == 0 || range->ePll == 0) return HFW_PLL_BAD_ARG;
  if (int r = take_pll_id(pll, range->ePll); r != HFW_PLL_OK) return r;
  pll->dwRefFrequency = range->dwRefFrequency;
  pll->dwTuneMin = range->dwTuneMin;
  pll->dwTuneMax = range->dwTuneMax;
  pll->dwMinPostDivider = range->dwMinPostDivider;
  pll->dwTuneAux = range->dwTuneAux;
  fill_defaults(dev, pll);
  return HFW_PLL_OK;
}

int HfwPll_getPLLTuneRange(tag_HKD_DEVICE_INFO* dev, HFW_PLL_INFO* pll, HFW_PLL_TUNE_RANGE* range) {
  if (!dev || !pll || !range) return HFW_PLL_NULL;
  if (range->ePll != 0) pll->ePll = range->ePll;
  fill_defaults(dev, pll);
  range->dwRefFrequency = pll->dwRefFrequency;
  range->ePll = pll->ePll;
  range->dwTuneMin = pll->dwTuneMin;
  range->dwTuneMax = pll->dwTuneMax;
  range->dwMinPostDivider = pll->dwMinPostDivider;
  range->dwTuneAux = pll->dwTuneAux;
  return HFW_PLL_OK;
}

namespace {

uint32_t* property_row(uint32_t id) {
  for (auto& row : g_PllPropertyTable) {
    if (row[0] == 0) return nullptr;
    if (row[0] == id) return row;
  }
  return nullptr;
}

}  // namespace

int HfwPll_setPLLProperty(tag_HKD_DEVICE_INFO* dev, HFW_PLL_INFO* pll, HFW_PLL_PROPERTY* prop) {
  if (!dev || !pll || !prop) return HFW_PLL_NULL;
  if (int r = take_pll_id(pll, prop->ePll); r != HFW_PLL_OK) return r;
  uint32_t* row = property_row(prop->ePll);
  if (!row) return HFW_PLL_MISMATCH;
  for (int i = 0; i < 7; ++i) row[1 + i] = prop->dwWord[i];
  return HFW_PLL_OK;
}

int HfwPll_getPLLProperty(tag_HKD_DEVICE_INFO* dev, HFW_PLL_INFO* pll, HFW_PLL_PROPERTY* prop) {
  if (!dev || !pll || !prop) return HFW_PLL_NULL;
  if (int r = take_pll_id(pll, prop->ePll); r != HFW_PLL_OK) return r;
  uint32_t* row = property_row(prop->ePll);
  if (!row) return HFW_PLL_MISMATCH;
  for (int i = 0; i < 7; ++i) prop->dwWord[i] = row[1 + i];
  return HFW_PLL_OK;
}
