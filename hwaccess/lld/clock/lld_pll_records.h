// The PLL library's result codes, counts and records: what the driver core's
// clock services and PLL ioctls hand to the PLL operations the library
// registers (lld_pll_ops.h), and what the library itself works on. Entries
// answer 1 for success.
#pragma once

#include <cstddef>
#include <cstdint>

// ---- Result codes ---------------------------------------------------------------

inline constexpr int HFW_PLL_OK = 1;
inline constexpr int HFW_PLL_BAD_ARG = 2;       // zero reference or id, unknown id, range, mode
inline constexpr int HFW_PLL_MISMATCH = 3;      // id mismatch or unsupported, tap of another PLL
inline constexpr int HFW_PLL_NULL = 4;          // a required pointer is null
inline constexpr int HFW_PLL_NO_DIVIDERS = 5;   // no divider set, or the hardware write failed
inline constexpr int HFW_PLL_NO_FREQUENCY = 6;  // the output frequency cannot be computed
inline constexpr int HFW_PLL_NO_LOAD_ACK = 9;   // glitch-free load not acknowledged

inline constexpr uint32_t HFW_PLL_COUNT = 8;
inline constexpr uint32_t HFW_PLL_TAPS = 48;
inline constexpr uint32_t HFW_PLL_MUXES = 94;
inline constexpr uint32_t HFW_PLL_GATES = 91;
inline constexpr uint32_t HFW_PLL_CLOCK_MODES = 74;

// ---- Records ------------------------------------------------------------------------

// The PLL record: owned by the caller, filled with defaults and results.
struct HFW_PLL_INFO {
  uint32_t dwRefFrequency;      // 0
  uint32_t ePll;                // 4: 1-8; 0 takes the request's id
  uint32_t bCalcOnly;           // 8
  uint32_t bReadHardware;       // 12
  uint32_t bFixedPostDivider;   // 16
  uint32_t bWaitLock;           // 20
  uint32_t bTurnOff;            // 24
  uint32_t bVgaFixedVco;        // 28
  uint32_t bSpreadSpectrum;     // 32
  uint32_t dwSsDepth;           // 36: per mille
  uint32_t dwSsStep;            // 40
  uint32_t dwSsDepthInt;        // 44
  uint32_t dwSsDepthTenths;     // 48
  uint32_t dwSsDepthFrac;       // 52
  uint32_t dwSsRate;            // 56: Hz, 0 means 20,000
  uint32_t dwReserved60;        // 60
  uint32_t eDeltaSigma;         // 64
  uint32_t dwDsFraction;        // 68
  uint32_t bSlip;               // 72
  uint32_t dwPostDividerInt;    // 76: 1, 2, 4, 6 divide by 1, 2, 4, 8
  uint32_t dwRefSelect;         // 80
  uint32_t dwRefDivider;        // 84: N
  uint32_t dwPostSel;           // 88: P
  uint32_t dwAux92;             // 92
  uint32_t dwFeedbackDivider;   // 96: M
  uint32_t dwSlip;              // 100: tenths; XPLL fraction
  uint32_t dwAux104;            // 104
  uint32_t dwControl;           // 108
  uint32_t dwTap;               // 112
  uint32_t dwLinkMode;          // 116
  int32_t iPpmAdjust;           // 120: tenths of ppm
  uint32_t dwOutFrequency;      // 124
  uint32_t dwDesiredFrequency;  // 128
  uint32_t dwTuneMin;           // 132
  uint32_t dwTuneMax;           // 136
  uint32_t dwMinPostDivider;    // 140
  uint32_t dwTuneAux;           // 144
  uint32_t dwPfdMin;            // 148
  uint32_t dwPfdMax;            // 152
  uint32_t dwVcoMin;            // 156
  uint32_t dwVcoMaxSlip;        // 160
  uint32_t dwVcoMax;            // 164
  uint32_t dwVgaRange;          // 168
  uint32_t dwVgaBand;           // 172
  uint32_t dwVgaPump;           // 176
  uint32_t dwVgaFilter;         // 180
  uint32_t dwClockMode;         // 184
  uint32_t dwModeFreqA;         // 188
  uint32_t dwModeFreqB;         // 192
  uint32_t dwModeFreqC;         // 196
  uint32_t dwModeDivA;          // 200
  uint32_t dwModeDivB;          // 204
  uint32_t dwModeDivC;          // 208
};
static_assert(sizeof(HFW_PLL_INFO) == 212, "the PLL record is 53 words");
static_assert(offsetof(HFW_PLL_INFO, eDeltaSigma) == 64 && offsetof(HFW_PLL_INFO, dwFeedbackDivider) == 96);
static_assert(offsetof(HFW_PLL_INFO, iPpmAdjust) == 120 && offsetof(HFW_PLL_INFO, dwPfdMin) == 148);
static_assert(offsetof(HFW_PLL_INFO, dwClockMode) == 184 && offsetof(HFW_PLL_INFO, dwModeDivC) == 208);

// A set or get request (settings block).
struct HFW_PLL_REQUEST {
  uint32_t dwRefFrequency;      // 0
  uint32_t ePll;                // 4
  uint32_t dwDesiredFrequency;  // 8
  int32_t iPpmAdjust;           // 12
  uint32_t dwRefSelect;         // 16
  uint32_t dwTap;               // 20
  uint32_t dwLinkMode;          // 24
  uint32_t eDeltaSigma;         // 28
  uint32_t bSlip;               // 32
  uint32_t bFixedPostDivider;   // 36
  uint32_t bReadHardware;       // 40
  uint32_t bFullSequence;       // 44
  uint32_t bCalcOnly;           // 48
  uint32_t bWaitLock;           // 52
  uint32_t bTurnOff;            // 56
  uint32_t bVgaFixedVco;        // 60
  uint32_t bSpreadSpectrum;     // 64
  uint32_t dwSsDepth;           // 68
  uint32_t dwSsRate;            // 72
  uint32_t dwClockMode;         // 76
};
static_assert(sizeof(HFW_PLL_REQUEST) == 80, "the settings block is 20 words");
static_assert(offsetof(HFW_PLL_REQUEST, dwTap) == 20 && offsetof(HFW_PLL_REQUEST, bFullSequence) == 44);

// The result of a set or get (result block; the caller zeroes it).
struct HFW_PLL_STATUS {
  uint32_t ePll;               // 0
  uint32_t dwOrigFrequency;    // 4
  uint32_t dwTunedFrequency;   // 8
  int32_t iDeviation;          // 12: set: tenths of ppm off the target; get: iPpmAdjust
  uint32_t dwRefSelect;        // 16 (get)
  uint32_t dwZero;             // 20
  uint32_t bSlip;              // 24
  uint32_t bVgaFixedVco;       // 28 (get)
  uint32_t dwRefDivider;       // 32
  uint32_t dwFeedbackDivider;  // 36
  uint32_t dwSlip;             // 40
  uint32_t dwAux104;           // 44 (get)
  uint32_t dwPostSel;          // 48
  uint32_t dwAux92;            // 52
  uint32_t dwTap;              // 56
  uint32_t dwTurnOff;          // 60
  uint32_t bSpreadSpectrum;    // 64
  uint32_t dwSsDepth;          // 68
  uint32_t dwSsStep;           // 72
  uint32_t dwSsDepthInt;       // 76
  uint32_t dwSsDepthTenths;    // 80
  uint32_t dwSsDepthFrac;      // 84
  uint32_t dwClockMode;        // 88
  uint32_t dwModeFreq[3];      // 92
  uint32_t dwModeDiv[3];       // 104
};
static_assert(sizeof(HFW_PLL_STATUS) == 116, "the result block is 29 words");
static_assert(offsetof(HFW_PLL_STATUS, dwTap) == 56 && offsetof(HFW_PLL_STATUS, dwModeDiv) == 104);

struct HFW_PLL_IO_RANGE {
  uint32_t dwRefFrequency;
  uint32_t ePll;
  uint32_t dwPfdMin;
  uint32_t dwPfdMax;
  uint32_t dwVcoMin;
  uint32_t dwVcoMaxSlip;
  uint32_t dwVcoMax;
};
static_assert(sizeof(HFW_PLL_IO_RANGE) == 28);

struct HFW_PLL_TUNE_RANGE {
  uint32_t dwRefFrequency;
  uint32_t ePll;
  uint32_t dwTuneMin;
  uint32_t dwTuneMax;
  uint32_t dwMinPostDivider;
  uint32_t dwTuneAux;
};
static_assert(sizeof(HFW_PLL_TUNE_RANGE) == 24);

struct HFW_PLL_INIT {
  uint32_t dwRefFrequency;     // 0
  uint32_t ePll;               // 4
  uint32_t eDeltaSigma;        // 8
  uint32_t dwDsFraction;       // 12
  uint32_t bSlip;              // 16
  uint32_t bVgaFixedVco;       // 20
  uint32_t dwReserved[2];      // 24, 28
  uint32_t bWaitLock;          // 32
  uint32_t dwRefDivider;       // 36: N
  uint32_t dwPostSel;          // 40: P
  uint32_t dwAux92;            // 44
  uint32_t dwFeedbackDivider;  // 48: M
  uint32_t dwAux104;           // 52
  uint32_t dwSlip;             // 56
  uint32_t dwTap;              // 60
  uint32_t dwLinkMode;         // 64
  uint32_t dwClockMode;        // 68
};
static_assert(sizeof(HFW_PLL_INIT) == 72, "the initialisation block is 18 words");
static_assert(offsetof(HFW_PLL_INIT, bWaitLock) == 32 && offsetof(HFW_PLL_INIT, dwClockMode) == 68);

struct HFW_PLL_TEST {
  uint32_t dwReserved;
  uint32_t ePll;
  uint32_t dwFlags;
  uint32_t dwTap;
};
static_assert(sizeof(HFW_PLL_TEST) == 16);

struct HFW_PLL_PROPERTY {
  uint32_t ePll;
  uint32_t dwWord[7];
};
static_assert(sizeof(HFW_PLL_PROPERTY) == 32);
