// The PLL library: the chip's eight PLLs, their output taps (post dividers),
// the clock multiplexers, the clock gates and the loss-of-lock interrupt.
//
// PLLs: 1 and 2 pixel clocks of displays 0 and 1 (PPLL), 3 audio reference,
// 4 audio master clock, 5 PCUPLL, 6 memory and processor PLL, 7 analogue
// video (VGA) PLL, 8 XPLL (source of the XCLK).
//
// The PLL registers are reached through the PLL register port: the index
// register at aperture byte offset 8 and the data register at 12. Entries
// answer 1 for success (see the HFW_PLL_* result codes); every caller runs
// them with local interrupts off.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hwaccess/hfw/hfw_frame.h"
#include "hwaccess/lld/clock/lld_pll_records.h"

// The result codes, counts and records the driver core shares are in
// hwaccess/lld/clock/lld_pll_records.h.

inline constexpr uint32_t HFW_PLL_PORT_INDEX = 8;         // aperture byte offset of the index register
inline constexpr uint32_t HFW_PLL_PORT_DATA = 12;         // and of the data register
inline constexpr uint32_t HFW_PLL_TICK_COUNTER = 0x296C;  // 27 MHz down-counter
inline constexpr uint32_t HFW_PLL_DEFAULT_REF = 55474000;
inline constexpr uint32_t HFW_PLL_VGA_FIXED_VCO = 1136100000;

// ---- Records of the formulas -------------------------------------------------------

// The calculation record of the formulas.
struct HFW_PLL_CALC {
  uint32_t dwRefFrequency;  // 0
  uint32_t dwOutFrequency;  // 4 (result)
  uint32_t dwTarget;        // 8
  uint32_t N;               // 12
  uint32_t P;               // 16
  uint32_t M;               // 20
  uint32_t dwSlip;          // 24: slip or fraction
  uint32_t dwSlipScale;     // 28: 10, or 0 for none
  uint32_t dwMultiplier;    // 32
  uint32_t dwDivisor;       // 36
};
static_assert(sizeof(HFW_PLL_CALC) == 40);

// ---- Entry points ----------------------------------------------------------------------

int HfwPll_setPLL(tag_HKD_DEVICE_INFO* dev, HFW_PLL_INFO* pll, HFW_PLL_REQUEST* req, HFW_PLL_STATUS* st);
int HfwPll_getPLL(tag_HKD_DEVICE_INFO* dev, HFW_PLL_INFO* pll, HFW_PLL_REQUEST* req, HFW_PLL_STATUS* st);
int HfwPll_initPLL(tag_HKD_DEVICE_INFO* dev, HFW_PLL_INFO* pll, HFW_PLL_INIT* init);
int HfwPll_testPLL(tag_HKD_DEVICE_INFO* dev, HFW_PLL_INFO* pll, HFW_PLL_TEST* test);
int HfwPll_setPLLIORange(tag_HKD_DEVICE_INFO* dev, HFW_PLL_INFO* pll, HFW_PLL_IO_RANGE* range);
int HfwPll_getPLLIORange(tag_HKD_DEVICE_INFO* dev, HFW_PLL_INFO* pll, HFW_PLL_IO_RANGE* range);
int HfwPll_setPLLTuneRange(tag_HKD_DEVICE_INFO* dev, HFW_PLL_INFO* pll, HFW_PLL_TUNE_RANGE* range);
int HfwPll_getPLLTuneRange(tag_HKD_DEVICE_INFO* dev, HFW_PLL_INFO* pll, HFW_PLL_TUNE_RANGE* range);
int HfwPll_setPLLProperty(tag_HKD_DEVICE_INFO* dev, HFW_PLL_INFO* pll, HFW_PLL_PROPERTY* prop);
int HfwPll_getPLLProperty(tag_HKD_DEVICE_INFO* dev, HFW_PLL_INFO* pll, HFW_PLL_PROPERTY* prop);

// Output taps, clock multiplexers, clock gates.
int HfwPll_getPostDivider(tag_HKD_DEVICE_INFO* dev, uint32_t tap, uint32_t* divider);
int HfwPll_setPostDivider(tag_HKD_DEVICE_INFO* dev, uint32_t tap, uint32_t divider);
int HfwPll_getClockMux(tag_HKD_DEVICE_INFO* dev, uint32_t id, uint32_t* value);
int HfwPll_setClockMux(tag_HKD_DEVICE_INFO* dev, uint32_t id, uint32_t value);
int HfwPll_getClockGate(tag_HKD_DEVICE_INFO* dev, uint32_t id, uint32_t* value);
int HfwPll_setClockGate(tag_HKD_DEVICE_INFO* dev, uint32_t id, uint32_t value);

// Loss-of-lock interrupt of PLLs 1-6 (PLL register 184).
int HfwPLL_UnlockedInterrupt_GetEnable(tag_HKD_DEVICE_INFO* dev, uint32_t pll, uint32_t* enable);
int HfwPLL_UnlockedInterrupt_GetStatus(tag_HKD_DEVICE_INFO* dev, uint32_t pll, uint32_t* status);
int HfwPLL_UnlockedInterrupt_Ack(tag_HKD_DEVICE_INFO* dev, uint32_t pll);
int HfwPLL_UnlockedInterrupt_Test(tag_HKD_DEVICE_INFO* dev, uint32_t pll);
int HfwPLL_UnlockedInterrupt_SetEnable(tag_HKD_DEVICE_INFO* dev, uint32_t pll, uint32_t enable);

// ---- Library internals (limits, tables, formulas, register sequences) ------------------

int fw_getPLLIORange(tag_HKD_DEVICE_INFO* dev, HFW_PLL_INFO* pll);
int fw_getPLLTuneRange(tag_HKD_DEVICE_INFO* dev, HFW_PLL_INFO* pll);
int fw_checkPLLTuneIORange(tag_HKD_DEVICE_INFO* dev, HFW_PLL_INFO* pll);
int fw_get_default_pllmode(HFW_PLL_INFO* pll, HFW_PLL_CALC* calc);
int getDesiredFreqsFromClkModeTbl(uint32_t mode, HFW_PLL_INFO* pll);
int getPostDivInfoFromClkModeTbl(uint32_t mode, HFW_PLL_INFO* pll);
uint32_t searchInClkModeTbl(HFW_PLL_INFO* pll);
int deriveTunedFreqs(HFW_PLL_INFO* pll);

int fw_calc_slippablepll_outfreq(tag_HKD_DEVICE_INFO* dev, HFW_PLL_CALC* calc);
int fw_calc_nonslippablepll_outfreq(tag_HKD_DEVICE_INFO* dev, HFW_PLL_CALC* calc);
int fw_calc_nonslippablepll_outfreq_XPLL(tag_HKD_DEVICE_INFO* dev, HFW_PLL_CALC* calc);
int fw_calc_DeltaSigma_outfreq(tag_HKD_DEVICE_INFO* dev, HFW_PLL_INFO* pll);
int fw_calc_DeltaSigma_pllmn(tag_HKD_DEVICE_INFO* dev, HFW_PLL_INFO* pll);
int fw_calc_spreadspectrum(tag_HKD_DEVICE_INFO* dev, HFW_PLL_INFO* pll);
int fw_calc_ss_amount(tag_HKD_DEVICE_INFO* dev, HFW_PLL_INFO* pll);
struct HFW_PLL_RATIO {
  uint32_t numerator;
  uint32_t denominator;
};
struct HFW_PLL_FRACTION {
  uint32_t h;
  uint32_t k;
};
int fw_find_approximate(const HFW_PLL_RATIO* ratio, HFW_PLL_FRACTION* out, uint32_t num_limit, uint32_t den_limit);
int fw_calc_slippable_pllmn2(tag_HKD_DEVICE_INFO* dev, HFW_PLL_CALC* calc, uint32_t num_limit, uint32_t den_limit);
int fw_find_pll_pmn(tag_HKD_DEVICE_INFO* dev, HFW_PLL_INFO* pll, HFW_PLL_CALC* calc);
int fw_calc_xpll(tag_HKD_DEVICE_INFO* dev, HFW_PLL_INFO* pll, HFW_PLL_CALC* calc);
int fw_calc_VGAPLL(HFW_PLL_INFO* pll, HFW_PLL_CALC* calc);
// The target of a search: the desired (or present) frequency moved by the
// ppm adjustment; false when neither frequency is known.
bool fw_pll_target(const HFW_PLL_INFO* pll, uint32_t* target);

int fw_read_pll_hwreg(tag_HKD_DEVICE_INFO* dev, HFW_PLL_INFO* pll);
int fw_write_pll_hwreg(tag_HKD_DEVICE_INFO* dev, HFW_PLL_INFO* pll, uint32_t full);
int fw_turnon_pll(tag_HKD_DEVICE_INFO* dev, HFW_PLL_INFO* pll);
int fw_turnoff_pll(tag_HKD_DEVICE_INFO* dev, HFW_PLL_INFO* pll);

// The PLL register port and the tick counter.
uint32_t fw_pll_reg_read(tag_HKD_DEVICE_INFO* dev, uint32_t index);
void fw_pll_reg_write(tag_HKD_DEVICE_INFO* dev, uint32_t index, uint32_t value);
void fw_pll_reg_write_field(tag_HKD_DEVICE_INFO* dev, uint32_t index, uint32_t shift, uint32_t width, uint32_t value);
void fw_pll_wait_ticks(tag_HKD_DEVICE_INFO* dev, uint32_t ticks);

// Module tables.
struct HFW_PLL_TAP {
  uint8_t reg;  // PLL register, 0 for a tap without a field
  uint8_t shift;
  uint8_t width;
};
extern const HFW_PLL_TAP g_PllTapTable[HFW_PLL_TAPS];
extern const uint8_t g_PllTapOwner[HFW_PLL_TAPS];
extern const uint16_t g_PllTapMaxDivider[HFW_PLL_TAPS];
extern uint32_t g_PllPropertyTable[8][8];
extern const uint32_t g_PllClockModeTable[HFW_PLL_CLOCK_MODES + 1][8];
extern uint32_t g_PllVgaSetupDone;
