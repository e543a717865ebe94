// The display timing record and its tables: every output mode is turned
// into one `DispTiming` (a timing id, the mode's geometry in its own pixels
// and lines, the ratio of the CRTC clock to the mode's pixel clock), from
// which the CRTC register words are derived and then written to CRTC0 or
// CRTC1, with the clock DTO, the output window and the second flat panel's
// control.
//
// Timing id: bit 0 field flag (the interlaced variant), bits 3-6 rate
// (0 60 Hz, 1 50 Hz, 2 70, 3 72, 4 75, 5 85, 6 100 Hz, 9 a second 60 Hz
// code), bits 7-12 format, bits 13-16 family (0 TV formats of the component
// path, 3 panel, 4 PC formats, 5 standard-definition digital port, 9
// high-definition digital port), bits 17-23 panel variant.
//
// Arithmetic: the clock scaling runs in 32-bit floating point and converts
// to integers by truncation.
#pragma once

#include <cstdint>

constexpr uint32_t DispTimingRate(uint32_t id) { return (id >> 3) & 0xF; }
constexpr uint32_t DispTimingFormat(uint32_t id) { return (id >> 7) & 0x3F; }
constexpr uint32_t DispTimingFamily(uint32_t id) { return (id >> 13) & 0xF; }

inline constexpr uint32_t kDispFamilyTv = 0;
inline constexpr uint32_t kDispFamilyPanel = 3;
inline constexpr uint32_t kDispFamilyPc = 4;
inline constexpr uint32_t kDispFamilySdPort = 5;
inline constexpr uint32_t kDispFamilyHdPort = 9;
inline constexpr uint32_t kDispPanelCustomTiming = 0x66C8;  // the caller's panel timing
inline constexpr uint32_t kDispDtoPresets = 26;

// The analogue TV encoder's register image (filled by the encoder settings).
struct DispTvEncoderImage {
  uint32_t word[293];
};

// The second flat panel's control words.
struct DispFp2Words {
  uint32_t Fp2Enable;
  uint32_t Fp2DataMode;
  uint32_t Fp2Format;
  uint32_t Fp2Restart;
  uint32_t Fp2HPos;
  uint32_t Fp2VPos;
  uint32_t Fp2Interlace;
  uint32_t PanelFlags;  // the panel output-format word the caller copies from the display state
};

// The digital (656) output's block: the port's settings loaded from the
// timing and the start position derived from its CRTC words.
struct DispDigitalOutput {
  uint32_t Enable;          // Ccir656En
  uint32_t ClockPattern;    // DigClkPattern, 11 bits
  uint32_t PatternControl;  // 4 bits
  uint32_t PatternOption;
  uint32_t Bit3;
  uint32_t CrtcSelect;  // bit 0 and bit 1 of the control register's generator select
  uint32_t Bit6;
  uint32_t Bit7;
  uint32_t Bit5;
  uint32_t Bits9to11;
  uint32_t Bits12to14;
  uint32_t StartPixel;
  uint32_t StartLine;
  uint32_t Interlace;
  uint32_t Delay;  // the options register's bits 12-14
  uint32_t Bit15;  // and its bit 15
};

// Caller-owned; the caller clears it before each use.
struct DispTiming {
  uint32_t TimingId;
  // Geometry in the mode's pixels and lines; positions counted from the
  // start of the syncs.
  uint32_t HTotal;  // pixels per line minus one
  uint32_t VTotal;  // as written to the CRTC
  uint32_t HActiveStart;
  uint32_t VActiveStart;
  uint32_t HActiveEnd;
  uint32_t VActiveEnd;
  uint32_t OutHStart;  // the output block's window
  uint32_t OutHEnd;
  uint8_t Interlaced;
  uint32_t HSyncWidth;
  uint32_t VSyncWidth;
  uint32_t HSyncActiveLow;  // 1: negative sync
  uint32_t VSyncActiveLow;
  uint32_t VBlank1Start;
  uint32_t VBlank1End;
  uint32_t HSyncStart;
  uint32_t VSyncStart;
  float PixelRatio;   // CRTC clock periods per mode pixel
  uint8_t DtoPreset;  // 0-25; above 25 row 0
  uint32_t DtoDenominator;
  uint32_t DtoIncrement;
  uint32_t DtoIncrementCorrection;
  uint32_t VBlank2Start;
  uint32_t VBlank2End;
  uint32_t OutputFormat;  // the display's output-format word (TV-encoder modes)
  DispTvEncoderImage encoder;
  // Derived CRTC words.
  uint32_t CrtcHTotal;
  uint32_t CrtcVTotal;
  uint32_t CrtcTotalFlag;
  uint32_t CrtcHStart;
  uint32_t CrtcVStart;
  uint32_t CrtcHEnd;
  uint32_t CrtcVEnd;
  uint32_t CrtcHSyncStart;
  uint32_t CrtcHSyncWidth;
  uint32_t CrtcHSyncPolarity;
  uint32_t CrtcVSyncStart;
  uint32_t CrtcVSyncWidth;
  uint32_t CrtcVSyncPolarity;
  uint32_t CrtcInterlace;
  uint32_t CrtcFieldFlag;
  uint32_t CrtcVBlank1Start;
  uint32_t CrtcVBlank1End;
  uint32_t CrtcVBlank2Start;
  uint32_t CrtcVBlank2End;
  uint32_t ResyncDelay;
  uint32_t ResyncDelay1;  // CRTC1's resync delay: not derived (left as the caller cleared it)
  uint32_t BackendHStart;
  uint32_t BackendVStart;
  uint32_t BackendInterlace;
  uint32_t BackendEnable;
  uint32_t OutHStartClk;
  uint32_t OutHEndClk;
  // Panel-output words.
  DispFp2Words fp2;
  // The output stage of the mode routines.
  uint32_t OutputType;  // 0 TV encoder, 2 panel, 3 656 port; the output format for the 480-line HD modes
  uint32_t LineMode;    // 1 or 4
  uint32_t CrtcSelect;  // 0 CRTC0, 1 CRTC1, 2 and 3 two further timing generators
  uint32_t Device;      // the display's device word and chip index
  uint32_t Chip;
  // The 656 port's settings as the 656 routine chooses them, and the
  // digital-output block they are loaded into.
  uint32_t Ccir656Enable;
  uint32_t ClockPattern;
  uint32_t PatternControl;
  uint32_t PatternOption;
  uint32_t DigitalBit3;
  uint32_t DigitalBit6;
  uint32_t DigitalBit7;
  DispDigitalOutput digital;
};

// A float converted to an unsigned word by truncation; a negative product
// gives its two's complement (as the target's conversion does), NaN 0.
uint32_t Disp_TruncU32(float value);

// The component and VGA table (families 0 and 4; other families return
// at once): the geometry of the timing id, then the CRTC words and the
// output window are derived.
void Disp_LookupCrtcTiming(DispTiming* timing);
// The panel table (PixelRatio 1.0); `custom` (may be null) is the caller's
// timing for id 0x66C8, words {HActiveStart, HActiveEnd, HTotal, HSyncWidth,
// HSyncActiveLow, VActiveStart, VActiveEnd, VTotal, VSyncWidth,
// VSyncActiveLow, Interlaced}. The caller then sets the ratio and derives.
void Disp_LookupPanelTiming(DispTiming* timing, const uint32_t* custom, uint32_t double_clock);
// The digital video-port table (PixelRatio 1.0); `custom` is the caller's
// timing for family 9 format 13 (words 4 to 14 of its record, in the
// order above).
void Disp_LookupDigitalTiming(DispTiming* timing, const uint32_t* custom, uint32_t double_clock);
void Disp_DeriveCrtcWords(DispTiming* timing);
void Disp_DeriveOutputWindow(DispTiming* timing);

// The VCLK DTO presets.
struct DispDtoPreset {
  uint32_t denominator;
  uint32_t increment;
  uint32_t increment_correction;
};
extern const DispDtoPreset kDispDtoPresetTable[kDispDtoPresets];
// Fills the three DTO words from the timing's preset (above 25: row 0).
void Disp_LookupVclkDto(DispTiming* timing);

// ---- CRTC programming (all writes on chip 0; the device is not used) -------------------------

void Disp_ProgramCrtc0(uint32_t device, const DispTiming* timing);
void Disp_ProgramCrtc1(uint32_t device, const DispTiming* timing);
void Disp_ProgramOutputWindow(uint32_t device, const DispTiming* timing);
void Disp_SetupFp2Words(DispTiming* timing);
void Disp_ProgramFp2(const DispTiming* timing);
void Disp_RegisterAccessBegin();
void Disp_RegisterAccessEnd();
