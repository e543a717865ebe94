// Register offsets of the display block in the chip's register aperture,
// named as the chip's register dump names them (unnamed ones by offset).
#pragma once

#include <cstdint>

namespace dispreg {

inline constexpr uint32_t CRTC_GEN_CNTL = 0x50;
inline constexpr uint32_t CRTC_EXT_CNTL = 0x54;
// Disp_GetCrtcSettings tests bits 5, 8, 10 and 11 of this word to decide which of display 1's
// capability words it reports.
inline constexpr uint32_t kCapabilityStatus = 0x880;
inline constexpr uint32_t kStrapDependentA = 0x910;
inline constexpr uint32_t kStrapDependentB = 0x918;

// The CRTC0 set; the CRTC1 set lies 0x800 above.
inline constexpr uint32_t CRTC_TOTAL = 0x1000;
inline constexpr uint32_t CRTC_ACTV_WIN_Y_X_START = 0x1004;
inline constexpr uint32_t CRTC_ACTV_WIN_Y_X_END = 0x1008;
inline constexpr uint32_t CRTC_VERTICAL_BLANK_INTERVAL = 0x1014;
inline constexpr uint32_t CRTC_VERTICAL_BLANK_INTERVAL2 = 0x1018;
inline constexpr uint32_t CRTC_H_SYNC_STRT_WID = 0x101C;
inline constexpr uint32_t CRTC_V_SYNC_STRT_WID = 0x1020;
// One word holds two fields, 21 bits from bit 0 and 11 bits from bit 21, so a single read gives a
// matching pair.
inline constexpr uint32_t kCrtc0Position = 0x1028;
inline constexpr uint32_t CRTC0_INIT_CNTL = 0x1030;
inline constexpr uint32_t CRTC0_RESYNC_DELAY_CNTL = 0x1034;
inline constexpr uint32_t CRTC0_BACKEND_INIT_CNTL = 0x1038;
inline constexpr uint32_t CRTC_OVL_MIX_CNTL = 0x1044;
// The three DTO words together set the pixel clock as a fraction of the PLL; Disp_RefreshRate has
// the formula. The denominator is used as 24 bits.
inline constexpr uint32_t DTO0_VCLK_DENOMIN = 0x1060;
inline constexpr uint32_t DTO0_VCLK_INC = 0x1064;
inline constexpr uint32_t DTO0_VCLK_INC_CORR = 0x1068;
inline constexpr uint32_t WAVE_GEN_DTO_CNTL = 0x1088;

// These repeat CRTC0 offsets plus 0x800, for example 0x1000 and 0x1800. Disp_GetStatus adds 0x800
// to the CRTC0 names instead of using these, so the two sets must stay in step.
inline constexpr uint32_t CRTC1_TOTAL = 0x1800;
inline constexpr uint32_t CRTC1_ACTV_WIN_Y_X_START = 0x1804;
inline constexpr uint32_t CRTC1_ACTV_WIN_Y_X_END = 0x1808;
inline constexpr uint32_t CRTC1_H_SYNC_STRT_WID = 0x181C;
inline constexpr uint32_t CRTC1_V_SYNC_STRT_WID = 0x1820;
inline constexpr uint32_t kCrtc1Position = 0x1828;
inline constexpr uint32_t CRTC1_INIT_CNTL = 0x1830;
inline constexpr uint32_t CRTC1_RESYNC_DELAY_CNTL = 0x1834;
inline constexpr uint32_t CRTC1_BACKEND_INIT_CNTL = 0x1838;
inline constexpr uint32_t DTO1_VCLK_DENOMIN = 0x1860;
inline constexpr uint32_t DTO1_VCLK_INC = 0x1864;
inline constexpr uint32_t DTO1_VCLK_INC_CORR = 0x1868;

// The TV encoders: SD0 of display 1, SD1 (0x800 above) of display 2.
inline constexpr uint32_t SD0_MAIN_CNTL = 0x1400;
// Position A is read for its low 12 bits, position B for bits 0-9 and 16-19.
inline constexpr uint32_t kSd0PositionA = 0x140C;
inline constexpr uint32_t kSd0PositionB = 0x1410;
inline constexpr uint32_t kSd0Filter = 0x14B4;
inline constexpr uint32_t SD0_VIDOUT_MUX_CNTL = 0x14C8;
inline constexpr uint32_t SD1_MAIN_CNTL = 0x1C00;
inline constexpr uint32_t kSd1PositionA = 0x1C0C;
inline constexpr uint32_t kSd1PositionB = 0x1C10;
inline constexpr uint32_t kSd1Filter = 0x1CB4;
inline constexpr uint32_t SD1_VIDOUT_MUX_CNTL = 0x1CC8;

// The output block.
inline constexpr uint32_t kOutputWindow = 0x1700;
inline constexpr uint32_t DAC_SKEW_CLKS = 0x1704;
// The two DAC registers are only 12 bytes apart (0x171C and 0x1728), so the 0x800 rule of the
// CRTCs and encoders does not lead from one to the other.
inline constexpr uint32_t DAC0_CNTL = 0x171C;
inline constexpr uint32_t DAC_MUX_OUT_CNTL = 0x1720;
inline constexpr uint32_t DAC1_CNTL = 0x1728;
inline constexpr uint32_t kDigitalOutputControl = 0x1730;
inline constexpr uint32_t kDigitalOutputOptions = 0x1734;
// Bit 31 is the one that Disp_ReadCrtc0 reports.
inline constexpr uint32_t kOutputEnable = 0x1740;
inline constexpr uint32_t FP2_GEN_CNTL = 0x1758;
inline constexpr uint32_t kFp2Position = 0x1768;
inline constexpr uint32_t DVO_CRTC_H_SYNC_STRT_WID = 0x1790;
inline constexpr uint32_t DVO_CRTC_V_SYNC_STRT_WID = 0x1794;
inline constexpr uint32_t kDacPowerDownAllow = 0x603C;

// Indirect PLL and clock registers.
inline constexpr uint32_t PPLL_REF_DIV = 3;
// An index into the indirect registers, not an aperture offset: a direct register read at 0x4E
// would not reach it.
inline constexpr uint32_t PCLK_SELECT = 0x4E;

// The CRTC1 register of a CRTC0 register.
constexpr uint32_t Crtc1(uint32_t crtc0_register) { return crtc0_register + 0x800; }

}  // namespace dispreg
