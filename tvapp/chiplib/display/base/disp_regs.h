// Register offsets of the display block in the chip's register aperture,
// named as the chip's register dump names them (unnamed ones by offset).
#pragma once

#include <cstdint>

namespace dispreg {

inline constexpr uint32_t CRTC_GEN_CNTL = 0x50;
inline constexpr uint32_t CRTC_EXT_CNTL = 0x54;
inline constexpr uint32_t kCapabilityStatus = 0x880;
inline constexpr uint32_t kStrapDependentA = 0x910;
inline constexpr uint32_t kStrapDependentB = 0x918;
inline constexpr uint32_t kClockMiscA = 0x888;       // bit 12: the wave generator's clock path
inline constexpr uint32_t kClockMiscB = 0x9BC;       // bits 1-2
inline constexpr uint32_t kClockMiscC = 0x824;       // bits 8-14: the wave generator's miscellaneous value
inline constexpr uint32_t kExtSpreadDevice = 0xACC;  // bit 0: the external spread-spectrum device on
inline constexpr uint32_t kOutputLevel1 = 0x954;     // the DVI output level
inline constexpr uint32_t kOutputLevel2 = 0xCC0;
inline constexpr uint32_t kOutputLevel3 = 0xCDC;
inline constexpr uint32_t kOutputLevel4 = 0x960;
inline constexpr uint32_t kDigitalPortMisc = 0xA70;  // bit 4: cleared for the 656 port's second format

// The CRTC0 set; the CRTC1 set lies 0x800 above.
inline constexpr uint32_t CRTC_TOTAL = 0x1000;
inline constexpr uint32_t CRTC_ACTV_WIN_Y_X_START = 0x1004;
inline constexpr uint32_t CRTC_ACTV_WIN_Y_X_END = 0x1008;
inline constexpr uint32_t CRTC_VERTICAL_BLANK_INTERVAL = 0x1014;
inline constexpr uint32_t CRTC_VERTICAL_BLANK_INTERVAL2 = 0x1018;
inline constexpr uint32_t CRTC_H_SYNC_STRT_WID = 0x101C;
inline constexpr uint32_t CRTC_V_SYNC_STRT_WID = 0x1020;
inline constexpr uint32_t kCrtc0Position = 0x1028;
inline constexpr uint32_t CRTC0_INIT_CNTL = 0x1030;
inline constexpr uint32_t CRTC0_RESYNC_DELAY_CNTL = 0x1034;
inline constexpr uint32_t CRTC0_BACKEND_INIT_CNTL = 0x1038;
inline constexpr uint32_t CRTC_OVL_MIX_CNTL = 0x1044;
// The video overlays' blending: display 2's blender and overlay 5's line length.
inline constexpr uint32_t CRTC1_OVL_MIX_CNTL = 0x1A6C;
inline constexpr uint32_t OVL5_CRTC_TOTAL = 0x18C4;
inline constexpr uint32_t kExtClockPath = 0x104C;  // bits 4 and 5: the external pixel clock's path
inline constexpr uint32_t DTO0_VCLK_DENOMIN = 0x1060;
inline constexpr uint32_t DTO0_VCLK_INC = 0x1064;
inline constexpr uint32_t DTO0_VCLK_INC_CORR = 0x1068;
inline constexpr uint32_t WAVE_GEN_DTO_INC = 0x1084;
inline constexpr uint32_t WAVE_GEN_DTO_CNTL = 0x1088;
inline constexpr uint32_t GR0_COLOUR_OFFSET = 0x1094;
inline constexpr uint32_t kOutputSignalGenerator = 0x10BC;  // the Ys and Ym signal fields
inline constexpr uint32_t D0_BACKEND_DATA_CNTL = 0x10C8;
inline constexpr uint32_t kBackendSelect = 0x1170;     // bit 21: the back-end select of a mode change
inline constexpr uint32_t kGammaLoadWindow = 0x11C8;   // bits 20-30: gamma entries loaded per vertical blank
inline constexpr uint32_t kGammaLoadAddress = 0x11CC;  // the table's video-memory offset
inline constexpr uint32_t WAVE_GEN_DTO_CNTL2 = 0x158C;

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
inline constexpr uint32_t kCrtc1Option = 0x180C;  // 0x40100000 for display 2's encoder output variants

// The TV encoders: SD0 of display 1, SD1 (0x800 above) of display 2.
inline constexpr uint32_t SD0_MAIN_CNTL = 0x1400;
inline constexpr uint32_t kSd0PositionA = 0x140C;
inline constexpr uint32_t kSd0PositionB = 0x1410;
inline constexpr uint32_t kSd0Filter = 0x14B4;
inline constexpr uint32_t kSd0LevelT = 0x14A8;  // the encoder's level registers the output format copies
inline constexpr uint32_t kSd0LevelS = 0x14B0;
inline constexpr uint32_t SD0_VIDOUT_MUX_CNTL = 0x14C8;
inline constexpr uint32_t SD0_COL_SC_DENOMIN = 0x14F4;
inline constexpr uint32_t SD0_COL_SC_INC = 0x14F8;
inline constexpr uint32_t SD0_COL_SC_INC_CORR = 0x14FC;
inline constexpr uint32_t kTvOutputsOnPrimary = 0x15A4;  // 0x1006 while display 1 drives the TV outputs
inline constexpr uint32_t SD1_MAIN_CNTL = 0x1C00;
inline constexpr uint32_t kSd1PositionA = 0x1C0C;
inline constexpr uint32_t kSd1PositionB = 0x1C10;
inline constexpr uint32_t kSd1Filter = 0x1CB4;
inline constexpr uint32_t SD1_COL_SC_DENOMIN = 0x1CF4;
inline constexpr uint32_t SD1_COL_SC_INC = 0x1CF8;
inline constexpr uint32_t SD1_COL_SC_INC_CORR = 0x1CFC;
inline constexpr uint32_t SD1_VIDOUT_MUX_CNTL = 0x1CC8;
inline constexpr uint32_t kSd1Calibration = 0x1D7C;  // low 16 bits: the encoder's calibration word
inline constexpr uint32_t kSd1Offset = 0x800;        // SD1's registers lie 0x800 above SD0's

// The output block.
inline constexpr uint32_t kOutputWindow = 0x1700;
inline constexpr uint32_t DAC_SKEW_CLKS = 0x1704;
inline constexpr uint32_t DAC_INCR = 0x1708;
inline constexpr uint32_t DAC_NEG_SYNC_LEVEL = 0x170C;
inline constexpr uint32_t DAC_POS_SYNC_LEVEL = 0x1710;
inline constexpr uint32_t DAC_BLANK_LEVEL = 0x1714;
inline constexpr uint32_t DAC0_CNTL = 0x171C;
inline constexpr uint32_t DAC_MUX_OUT_CNTL = 0x1720;
inline constexpr uint32_t kDacMuxHigh = 0x1724;  // bit 3 of each DAC channel's source
inline constexpr uint32_t DAC1_CNTL = 0x1728;
inline constexpr uint32_t kDigitalOutputControl = 0x1730;
inline constexpr uint32_t kDigitalOutputOptions = 0x1734;
inline constexpr uint32_t kOutputEnable = 0x1740;
inline constexpr uint32_t M432_DAC0_CNTL_1 = 0x1748;
inline constexpr uint32_t M432_DAC1_CNTL_1 = 0x174C;
inline constexpr uint32_t FP2_GEN_CNTL = 0x1758;
inline constexpr uint32_t kFp2Position = 0x1768;
inline constexpr uint32_t kDviOutputControl = 0x176C;  // the panel output's generator, clock and depth bits
inline constexpr uint32_t kGammaClock = 0x1940;        // bit 0: the gamma loader's slower clock (56 clocks an entry)
inline constexpr uint32_t DVO_CRTC_H_SYNC_STRT_WID = 0x1790;
inline constexpr uint32_t DVO_CRTC_V_SYNC_STRT_WID = 0x1794;
inline constexpr uint32_t kLvdsControl = 0x17A4;
inline constexpr uint32_t kLvdsMap0 = 0x17B0;  // seven mapping registers, 0x17B0 to 0x17C8
inline constexpr uint32_t kLvdsDefault = 0x17D0;
inline constexpr uint32_t kDitherSeed = 0x600C;
inline constexpr uint32_t kDitherOptions = 0x6010;
inline constexpr uint32_t kDacPowerDownAllow = 0x603C;
inline constexpr uint32_t kLvdsLinkWord = 0x6044;  // bits 5-11

// Indirect PLL and clock registers.
inline constexpr uint32_t kPll1Control = 2;  // bit 13: the external reference path
inline constexpr uint32_t PPLL_REF_DIV = 3;
inline constexpr uint32_t kPll1Dividers = 4;  // display 1's PLL: M bits 0-11, post select 16-18, P 27-31
inline constexpr uint32_t kPll1Slip = 9;      // bits 20-23
inline constexpr uint32_t PCUPLL_REF_FB_DIV = 16;
inline constexpr uint32_t kPll2Dividers = 42;    // display 2's PLL: P bits 27-31
inline constexpr uint32_t kOutputClocks = 0x4D;  // bits 8-10: the 656 and panel output clocks
inline constexpr uint32_t PCLK_SELECT = 0x4E;
inline constexpr uint32_t kExtClockInput = 83;  // the external pixel-clock input (most chips)
inline constexpr uint32_t kPll1PostCopy = 85;   // bits 2-7 and 10-15: copies of the post divider
inline constexpr uint32_t MIPS_AND_PCUPLL_PDIV = 90;
inline constexpr uint32_t CLK_GATING_1 = 91;
inline constexpr uint32_t kExtClockInputM4 = 123;  // the external pixel-clock input of the M433 and M423

// The CRTC1 register of a CRTC0 register.
constexpr uint32_t Crtc1(uint32_t crtc0_register) { return crtc0_register + 0x800; }

}  // namespace dispreg
