// The analogue outputs: the two standard-definition TV encoders (SD0 from
// 0x1400, SD1 the same layout from 0x1C00) with their 293-word register
// images, the levels of the 10-bit video DACs in millivolt terms and as
// DAC codes, the user levels of the HD component output, the DAC
// reference calibration and the DAC test override.
#pragma once

#include <cstdint>

#include "tvapp/chiplib/display/base/hwl_disp.h"
#include "tvapp/chiplib/display/base/disp_timing.h"

// ---- TV encoders -------------------------------------------------------------------------------

inline constexpr uint32_t kDispTvEncoderWords = 293;
static_assert(sizeof(DispTvEncoderImage) == kDispTvEncoderWords * 4);

// TV standard codes (the first word of the caller's DispTiming).
inline constexpr uint32_t kDispTv525 = 0x1001;           // 525-line standards
inline constexpr uint32_t kDispTv525J = 0x1002;          // 525-line without set-up
inline constexpr uint32_t kDispTv525Component = 0x1003;  // 525-line interlaced component timing
inline constexpr uint32_t kDispTv525Progressive = 0x1004;
inline constexpr uint32_t kDispTv525SecondClock = 0x1005;
inline constexpr uint32_t kDispTv525ProgressiveSecondClock = 0x1006;
inline constexpr uint32_t kDispTv625 = 0x2001;  // 0x2001 to 0x200A: 625-line standards
inline constexpr uint32_t kDispTv625Component = 0x200A;
inline constexpr uint32_t kDispTv625Progressive = 0x200B;
inline constexpr uint32_t kDispTv625Fm = 0x4001;  // 0x4001 to 0x4008: two FM colour subcarriers

// The preset images P1 to P6 (index 0 is P1).
extern const DispTvEncoderImage kDispTvPresets[6];

// Fills the cleared timing (TV standard code in TimingId, the output
// format in OutputFormat) with the DTO preset, the encoder image, the
// timing fields and the back-end words: 1, or 0 (nothing touched) for
// another code.
int Disp_ComputeTvEncoderImage(DispTiming* timing);
// Write an image to SD0 (with CRTC0's back-end registers) or SD1 (with
// CRTC1's), on chip 0; the device is not used.
void Disp_ProgramTvEncoder0(uint32_t device, const DispTvEncoderImage* image);
void Disp_ProgramTvEncoder1(uint32_t device, const DispTvEncoderImage* image);
void Disp_StopTvEncoder0();
void Disp_StopTvEncoder1();
void Disp_SetTvEncoder1Mux();
void Disp_ClearTvEncoder0Mux();
void Disp_ClearTvEncoder1Mux();

// ---- DAC levels ---------------------------------------------------------------------------------

// Caller-owned and cleared by the caller.
struct DispDacLevels {
  uint32_t TimingId;
  uint32_t SignalKind;  // 1 to 8: 2 HD component, 4 VGA, 5 720-wide HD on the digital-output chips and TV encoders
  float MvPerCode;
  float LumaSpan;
  float ChromaSpan;
  float LumaGain;
  float ChromaGain;
  float LumaMax;
  float LumaBlank;
  float LumaMin;
  float LumaPeak;
  float SyncHigh0;
  float SyncLow0;
  float ChromaMax;
  float ChromaCentre;
  float ChromaMin;
  float ChromaPeak;
  float SyncHigh1;
  float SyncLow1;
  float ChromaLow;
  uint32_t ColourOffset;  // three 10-bit offsets for GR0_COLOUR_OFFSET
  uint32_t NegSync0, PosSync0, Blank0;
  uint32_t NegSync1, PosSync1, Blank1;
  uint32_t OffsetSelect2, OffsetSelect1, OffsetSelect0;
  uint32_t SkewClocks;
  uint32_t FullScale;  // 0 1400 mV, 1 1320 mV, 2 700 mV, 3 1100 mV
  uint32_t DacField15;
  uint32_t DacField21;
  uint32_t DacBit25;
  uint32_t DacField26;
};
static_assert(sizeof(DispDacLevels) == 36 * 4);
static_assert(offsetof(DispDacLevels, ColourOffset) == 20 * 4 && offsetof(DispDacLevels, DacField26) == 35 * 4);

// The level registers read back, field by field.
struct DispDacReport {
  uint32_t ColourOffset;
  uint32_t NegSync0, PosSync0, Blank0;
  uint32_t NegSync1, PosSync1, Blank1;
  uint32_t OffsetSelect2, OffsetSelect1, OffsetSelect0;
  uint32_t SkewClocks;
  uint32_t FullScale;  // DAC0_CNTL bits 0-1
  uint32_t Dac0Bit2, Dac0Bit3, Dac0Bit9, Dac0Bit10, Dac0Bit11, Dac0Bit12, Dac0Bit13;
  uint32_t DacField15;  // bits 15-18
  uint32_t DacField21;  // bits 21-24
  uint32_t DacBit25;
  uint32_t DacField26;  // bits 26-28
  uint32_t unused;      // not written
  uint32_t Dac0Bits30;  // bits 30-31
  uint32_t Increment0;  // DAC_INCR bits 0-12
  uint32_t Increment1;  // bits 16-28
};
static_assert(sizeof(DispDacReport) == 27 * 4);

void Disp_ComputeDacLevels(DispDacLevels* levels);
void Disp_DacLevelsToCodes(DispDacLevels* levels);
void Disp_ProgramDac0Levels(DispDacLevels* levels);
void Disp_ProgramDac1Control(const DispDacLevels* levels);
void Disp_ReadDacLevels(DispDacReport* report);

// ---- Component output levels, calibration, the DAC test override ----------------------------------

// Levels in units of 300/233 DAC codes: luma blank, negative sync,
// positive sync, level, then the same four for chroma (the two level
// words are not used here). HD modes 38-41 and 45-51 only (0x9000002).
int Disp_SetYPbPrLevels(DispInstance* instance, int32_t luma_blank, int32_t luma_neg_sync, int32_t luma_pos_sync,
                        int32_t luma_level, int32_t chroma_blank, int32_t chroma_neg_sync, int32_t chroma_pos_sync,
                        int32_t chroma_level);
// Each out: {blank, negative sync, positive sync}; HD (kind-4) modes only.
int Disp_GetYPbPrLevels(DispInstance* instance, int32_t* luma, int32_t* chroma);

// The DAC reference calibration, waits measured on the kernel timestamp.
int Disp_CalibrateDacs(DispInstance* instance);
// The search of the four channels' reference codes at an amplitude; the
// rounded average of the codes between 1 and 63 into *result (left as the
// caller put it when no channel switched).
int Disp_DacCalibrationSearch(DispInstance* instance, uint32_t amplitude, int32_t* result);
// Three DAC channels on fixed test sources; 21 on the M433 and M423, 3
// unless display 1.
int Disp_SetDacOverride(DispInstance* instance, uint32_t on);
// A four-word load test of the DACs; the M433 and M423 only (else 21).
int Disp_DacLoadTest(DispInstance* instance, uint32_t kind, uint32_t* result);

// The DAC channel sources and flags as the multiplexer holds them on the
// chips other than the M433 and M423: source nibble i and flag bit i.
void Disp_ReadDacMux(uint32_t chip, uint32_t* sources, uint32_t* flags);
