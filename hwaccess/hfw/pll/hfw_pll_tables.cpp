// The PLL library's tables: default limits and tune ranges, the property
// table, the clock-mode table and the output taps.
#include "hwaccess/hfw/pll/hfw_pll.h"

// ---- Output taps ---------------------------------------------------------------------

// {PLL register, shift, width} of each tap; register 0: the tap has no field.
// clang-format off
const HFW_PLL_TAP g_PllTapTable[HFW_PLL_TAPS] = {
    {4, 27, 5},     {42, 27, 5},  // 0, 1
    {129, 0, 5},    {129, 5, 5},   {129, 10, 5},  // 2-4
    {179, 0, 5},    {179, 5, 5},   {179, 10, 5},  // 5-7
    {24, 16, 13}, {30, 16, 13},  // 8, 9
    {180, 0, 5},    {180, 5, 5},   {180, 10, 5},  // 10-12
    {181, 0, 5},    {181, 5, 5},   {181, 10, 5},  // 13-15
    {8, 13, 13},  {130, 0, 13}, {125, 0, 13},  // 16-18
    {125, 16, 13}, {5, 13, 13}, {8, 0, 13}, {5, 0, 13},  // 19-22
    {0, 0, 0},  // 23
    {20, 16, 5},  // 24
    {183, 0, 5},    {183, 5, 5},   {183, 10, 5},  // 25-27
    {12, 0, 5},     {15, 20, 5},  // 28, 29
    {17, 5, 5},     {17, 10, 5},   {17, 20, 5},  {17, 25, 5},  // 30-33
    {182, 0, 5},    {182, 5, 5},   {182, 10, 5},  // 34-36
    {0, 0, 0},  // 37
    {85, 2, 6},     {85, 10, 6},  // 38, 39
    {4, 19, 5},     {44, 18, 5},   {129, 15, 5}, {12, 16, 5},  // 40-43
    {159, 4, 5},    {157, 5, 5},   {111, 19, 5},  // 44-46
    {0, 0, 0},  // 47
};
// clang-format on

// The PLL that owns each tap (0: none), and each tap's largest divider.
// clang-format off
const uint8_t g_PllTapOwner[HFW_PLL_TAPS] = {
    1, 2, 1, 1, 1, 2, 2, 2, 3, 4, 3, 3, 3, 4, 4, 4, 4, 4, 4, 0, 0, 0, 0, 0,
    6, 6, 6, 6, 5, 5, 5, 5, 5, 5, 5, 5, 5, 8, 0, 0, 0, 0, 0, 0, 7, 6, 6, 1};
// clang-format on
// clang-format off
const uint16_t g_PllTapMaxDivider[HFW_PLL_TAPS] = {
    31, 31, 31, 31, 31, 31, 31, 31, 8191, 8191, 31, 31, 31, 31, 31, 31, 8191, 8191, 8191, 8191, 8191, 8191, 8191, 31,
    31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 8, 63, 63, 31, 31, 31, 31, 31, 31, 31, 0};
// clang-format on

// ---- Property table --------------------------------------------------------------------

uint32_t g_PllPropertyTable[8][8] = {
    {1, 600000000, 3, 4, 0, 5, 4, 0}, {2, 600000000, 3, 4, 0, 5, 4, 0}, {3, 600000000, 3, 4, 0, 5, 4, 0},
    {4, 600000000, 3, 4, 0, 5, 4, 0}, {5, 600000000, 3, 4, 0, 5, 4, 0}, {6, 600000000, 3, 4, 0, 5, 4, 0},
    {8, 600000000, 3, 4, 0, 5, 4, 0}, {0, 0, 0, 0, 0, 0, 0, 0},
};

// ---- Clock modes -----------------------------------------------------------------------

namespace {

// The frequencies of modes 1-32 (PLL 1) and 33-64 (PLL 2), in order.
constexpr uint32_t kPixelModeFreq[32] = {
    594594000, 593406400, 594000000, 592878528, 648000000, 400000000, 396000000, 396000000,
    519446800, 520000000, 315000000, 436000000, 345190800, 345190800, 556864000, 341190800,
    320371200, 320371200, 320050828, 320050828, 328000000, 328000000, 341680000, 341680000,
    341532000, 341532000, 519446752, 519966720, 317682000, 302100000, 318000000, 324324324,
};

struct ModeTable {
  uint32_t row[HFW_PLL_CLOCK_MODES + 1][8];
};

constexpr ModeTable build_modes() {
  ModeTable t{};
  for (uint32_t i = 0; i < 64; ++i) {
    uint32_t f = kPixelModeFreq[i % 32];
    if (i + 1 == 37) f = 324000000;  // PLL 2's counterpart of mode 5 runs at half
    t.row[i][0] = i + 1;
    t.row[i][1] = t.row[i][2] = t.row[i][3] = f;
    t.row[i][4] = t.row[i][5] = t.row[i][6] = 2;
    t.row[i][7] = i < 32 ? 1 : 2;
  }
  // clang-format off
  constexpr uint32_t others[11][8] = {
      {65, 81000000, 81000000, 81000000, 10, 10, 10, 3},
      {66, 33868800, 33868800, 33868800, 20, 20, 20, 3},
      {67, 442368000, 442368000, 442368000, 2, 2, 2, 3},
      {68, 406425600, 406425600, 406425600, 2, 2, 2, 3},
      {69, 81000000, 81000000, 81000000, 10, 10, 10, 4},
      {70, 442368000, 442368000, 442368000, 2, 2, 2, 4},
      {71, 406425600, 406425600, 406425600, 2, 2, 2, 4},
      {72, 33868800, 33868800, 33868800, 20, 20, 20, 4},
      {73, 100800000, 336000000, 504000000, 10, 3, 2, 5},
      {74, 432800000, 66580000, 123660000, 2, 13, 7, 6},
      {0, 105600000, 352000000, 528000000, 10, 3, 2, 0},  // end of the table
  };
  // clang-format on
  for (uint32_t i = 0; i < 11; ++i)
    for (uint32_t w = 0; w < 8; ++w) t.row[64 + i][w] = others[i][w];
  return t;
}

constexpr ModeTable kModes = build_modes();

// Row of a mode id among the 74 modes, or the terminating row.
const uint32_t* mode_row(uint32_t mode) {
  for (uint32_t i = 0; i < HFW_PLL_CLOCK_MODES; ++i)
    if (g_PllClockModeTable[i][0] == mode && mode != 0) return g_PllClockModeTable[i];
  return g_PllClockModeTable[HFW_PLL_CLOCK_MODES];
}

bool valid_pll(uint32_t id) { return id >= 1 && id <= HFW_PLL_COUNT; }

// Largest post divider of a PLL's tune range.
uint32_t largest_divider(uint32_t id) {
  switch (id) {
    case 1:
    case 2: return 248;
    case 3:
    case 4: return 8191;
    case 5:
    case 6: return 31;
    case 7: return 32;
    default: return 8;
  }
}

// The VCO maximum of the tune range: with slip for PLLs 1-6.
uint32_t tune_vco_max(const HFW_PLL_INFO* pll) { return pll->ePll <= 6 ? pll->dwVcoMaxSlip : pll->dwVcoMax; }

void fill(uint32_t* field, uint32_t value) {
  if (*field == 0) *field = value;
}

}  // namespace

// clang-format off
const uint32_t g_PllClockModeTable[HFW_PLL_CLOCK_MODES + 1][8] = {
#define R(i) {kModes.row[i][0], kModes.row[i][1], kModes.row[i][2], kModes.row[i][3], \
              kModes.row[i][4], kModes.row[i][5], kModes.row[i][6], kModes.row[i][7]}
#define R5(i) R(i), R(i + 1), R(i + 2), R(i + 3), R(i + 4)
    R5(0), R5(5), R5(10), R5(15), R5(20), R5(25), R5(30), R5(35), R5(40), R5(45), R5(50), R5(55), R5(60), R5(65), R5(70),
#undef R5
#undef R
};
// clang-format on

// ---- Limits and tune ranges ------------------------------------------------------------

int fw_getPLLIORange(tag_HKD_DEVICE_INFO*, HFW_PLL_INFO* pll) {
  fill(&pll->dwRefFrequency, HFW_PLL_DEFAULT_REF);
  if (!valid_pll(pll->ePll)) return -1;
  if (pll->ePll <= 6) {
    fill(&pll->dwPfdMin, 900000);
    fill(&pll->dwPfdMax, 55000000);
    fill(&pll->dwVcoMin, 600000000);
    fill(&pll->dwVcoMaxSlip, 1200000000);
    fill(&pll->dwVcoMax, 1200000000);
  } else if (pll->ePll == 7) {
    fill(&pll->dwPfdMin, 900000);
    fill(&pll->dwPfdMax, 28000000);
    fill(&pll->dwVcoMin, 25000000);
    fill(&pll->dwVcoMax, 165000000);
  } else {
    fill(&pll->dwPfdMin, 6500000);
    fill(&pll->dwPfdMax, 1300000000);
    fill(&pll->dwVcoMin, 600000000);
    fill(&pll->dwVcoMax, 3000000000u);
  }
  return 0;
}

int fw_getPLLTuneRange(tag_HKD_DEVICE_INFO*, HFW_PLL_INFO* pll) {
  fill(&pll->dwRefFrequency, HFW_PLL_DEFAULT_REF);
  if (!valid_pll(pll->ePll)) return -1;
  if (pll->ePll == 7) pll->dwMinPostDivider = 1;
  else if (pll->ePll == 8) pll->dwMinPostDivider = 8;
  else fill(&pll->dwMinPostDivider, 1);
  fill(&pll->dwTuneMin, pll->dwVcoMin / largest_divider(pll->ePll));
  fill(&pll->dwTuneMax, tune_vco_max(pll) / pll->dwMinPostDivider);
  return 0;
}

int fw_checkPLLTuneIORange(tag_HKD_DEVICE_INFO*, HFW_PLL_INFO* pll) {
  if (!valid_pll(pll->ePll)) return -1;
  if (pll->dwTuneMin < pll->dwVcoMin / largest_divider(pll->ePll)) return -1;
  // A record that never had its defaults filled has no smallest divider: 1.
  uint32_t min_div = pll->dwMinPostDivider ? pll->dwMinPostDivider : 1;
  if (tune_vco_max(pll) / min_div < pll->dwTuneMax) return -1;
  return 0;
}

int fw_get_default_pllmode(HFW_PLL_INFO*, HFW_PLL_CALC* calc) {
  calc->dwMultiplier = 1;
  calc->dwDivisor = 1;
  return 0;
}

// ---- Clock-mode look-ups ---------------------------------------------------------------

int getDesiredFreqsFromClkModeTbl(uint32_t mode, HFW_PLL_INFO* pll) {
  const uint32_t* r = mode_row(mode);
  if (r == g_PllClockModeTable[HFW_PLL_CLOCK_MODES]) return 2;
  pll->dwModeFreqA = r[1];
  pll->dwModeFreqB = r[2];
  pll->dwModeFreqC = r[3];
  return 1;
}

int getPostDivInfoFromClkModeTbl(uint32_t mode, HFW_PLL_INFO* pll) {
  const uint32_t* r = mode_row(mode);
  if (r == g_PllClockModeTable[HFW_PLL_CLOCK_MODES]) return 2;
  pll->dwModeDivA = r[4];
  pll->dwModeDivB = r[5];
  pll->dwModeDivC = r[6];
  return 1;
}

uint32_t searchInClkModeTbl(HFW_PLL_INFO* pll) {
  for (uint32_t i = 0; i < HFW_PLL_CLOCK_MODES; ++i) {
    const uint32_t* r = g_PllClockModeTable[i];
    if (r[7] == pll->ePll && r[4] == pll->dwModeDivA && r[5] == pll->dwModeDivB && r[6] == pll->dwModeDivC) return r[0];
  }
  return 0;
}

int deriveTunedFreqs(HFW_PLL_INFO* pll) {
  uint64_t f = static_cast<uint64_t>(pll->dwOutFrequency) * pll->dwPostSel * pll->dwModeDivA;
  // A zero divider (only from a record that matched no mode) leaves its frequency 0.
  pll->dwModeFreqA = pll->dwModeDivA ? static_cast<uint32_t>(f / pll->dwModeDivA) : 0;
  pll->dwModeFreqB = pll->dwModeDivB ? static_cast<uint32_t>(f / pll->dwModeDivB) : 0;
  pll->dwModeFreqC = pll->dwModeDivC ? static_cast<uint32_t>(f / pll->dwModeDivC) : 0;
  return 1;
}
