// The component/VGA module's building blocks: register access, the
// standard and timing tables, the picture controls and the handlers the
// dispatcher runs.
//
// Handlers take the state, whose fields the dispatcher filled from the
// frame, and answer a module result. None takes a lock: host commands come
// one at a time under the caller's host-command mutex, and the service
// runs beside them on the decoder's monitor thread.
#pragma once

#include <array>
#include <cstdint>

#include "tvapp/chiplib/avdc/yprpb/yprpb_types.h"

namespace yprpb {

using vdec::HfwVdecContext;

// ---- Register access (chip 0) -------------------------------------------------------------

constexpr uint32_t Bit(uint32_t n) { return 1u << n; }
constexpr uint32_t Bits(uint32_t lo, uint32_t hi) {
  return (hi >= 31 ? 0xFFFFFFFFu : ((1u << (hi + 1)) - 1u)) & ~((1u << lo) - 1u);
}
uint32_t Read(uint32_t reg);
void Write(uint32_t reg, uint32_t value);
uint32_t ReadField(uint32_t reg, uint32_t lo, uint32_t hi);
void WriteField(uint32_t reg, uint32_t lo, uint32_t hi, uint32_t field);
constexpr uint32_t Field(uint32_t word, uint32_t lo, uint32_t hi) { return (word & Bits(lo, hi)) >> lo; }
constexpr uint32_t WithField(uint32_t word, uint32_t lo, uint32_t hi, uint32_t field) {
  return (word & ~Bits(lo, hi)) | ((field << lo) & Bits(lo, hi));
}

// The front end's reset: 0x8B08 := 1, a short spin on the chip's counter
// (bounded in reads, so a counter that stands still ends it), 0x8B08 := 0.
void PulseReset();

inline constexpr uint32_t kRegReset = 0x8B08;
inline constexpr uint32_t kRegControl = 0x8B4C;  // bit 16 on at init; bits 30, 31 hold tracking and programming
inline constexpr uint32_t kRegMeasure = 0x8B50;  // measured lines (bits 0-11), vertical rate in mHz (12-29)

// ---- ADC groups -------------------------------------------------------------------------------

// The input registers of ADC group g (channel c: group c / 5, input c % 5).
struct AdcGroupRegs {
  uint32_t a, b, c;
};
inline constexpr AdcGroupRegs kAdcGroups[4] = {
    {0x0B9C, 0x0BA0, 0x0BCC}, {0x0BA4, 0x0BA8, 0x0B68}, {0x0BAC, 0x0BB0, 0x0B6C}, {0x0BB4, 0x0BB8, 0x0B70}};
inline constexpr uint32_t kAdcPowerReg = 0x0B80;
// The group of an ADC input register, or -1 for any other register.
int AdcRegisterGroup(uint32_t reg);
bool ChannelsValid(const HfwYprpbState* state);

// ---- Standards and tables (yprpb_tables.cpp) ------------------------------------------------------

struct ComponentStandard {
  uint32_t number;
  double lines;  // per field for interlaced standards
  double rate;   // Hz
  uint32_t active, total, e, f, h, g, hd, t, m;
  double c;
};
// 27-48; null for any other standard.
const ComponentStandard* FindComponentStandard(uint32_t standard);
constexpr bool IsComponent(uint32_t standard) {
  return standard >= kYprpbFirstComponent && standard <= kYprpbLastComponent;
}

struct RegPair {
  uint32_t reg;
  uint32_t value;
};
inline constexpr uint32_t kComponentTablePairs = 56;
inline constexpr uint32_t kGraphicsTablePairs = 25;
// The register table programmed for a standard (0 takes 32's, 100 the
// graphics table); null for a standard without one. Tables are writable:
// code 102 saves the registers into them.
RegPair* StandardTable(uint32_t standard, uint32_t* count);
bool HasOwnTable(uint32_t standard);  // 27-48 and 100
// The value a standard's table holds for a register (0 when it holds none).
uint32_t TableValue(uint32_t standard, uint32_t reg);
// The tables back to their initial values.
void RestoreTables();

struct GraphicsTiming {
  uint16_t number, total, lines, start, end, refresh, flags, sync;
};
inline constexpr uint16_t kTimingInterlaced = 4;
const GraphicsTiming* FindGraphicsTiming(uint32_t number);
const GraphicsTiming* GraphicsTimings(uint32_t* count);

const RegPair* ResetPairs(uint32_t* count);

// The resampler's coefficient memory: 129 phases x 10 taps.
inline constexpr uint32_t kResamplerPhases = 129;
inline constexpr uint32_t kResamplerTaps = 10;
inline constexpr uint32_t kTapWidth[kResamplerTaps] = {6, 7, 8, 9, 10, 9, 9, 8, 7, 6};
inline constexpr bool TapSigned(uint32_t tap) { return tap != 4 && tap != 5; }
void PackPhase(const int16_t taps[kResamplerTaps], uint32_t words[3]);
void UnpackPhase(const uint32_t words[3], int16_t taps[kResamplerTaps]);
// The default table's three packed words per phase.
using ResamplerTable = std::array<std::array<uint32_t, 3>, kResamplerPhases>;
const ResamplerTable& DefaultResampler();

// ---- Picture controls and colour fill (yprpb_picture.cpp) ---------------------------------------------

void ApplyBrightness(HfwYprpbState* state);
uint32_t ReadBrightness(const HfwYprpbState* state);
void ApplyContrast(HfwYprpbState* state);
uint32_t ReadContrast(const HfwYprpbState* state);
void ApplyCrCbGains(uint32_t cr, uint32_t cb);
void ApplyPictureDefaults(HfwYprpbState* state);
uint32_t ApplyColourFill(HfwYprpbState* state);
void ReadColourFill(HfwYprpbState* state);
void GetLock(HfwYprpbState* state);

// ---- Alignment coefficients (yprpb_align.cpp) ---------------------------------------------------------

// The count of values of a coefficient set; 0 for a set that does not exist.
uint32_t AlignCoefCount(uint32_t type);
void WriteAlignCoef(uint32_t type, const uint16_t* values);
void ReadAlignCoef(uint32_t type, uint16_t* values);

// ---- Inputs, standards and timings (yprpb_timing.cpp) ------------------------------------------------

uint32_t HfwYprpb_SetConnector(HfwVdecContext* context, HfwYprpbState* state);
uint32_t HfwYprpb_SetStandard(HfwVdecContext* context, HfwYprpbState* state);
uint32_t HfwYprpb_ProgramGraphics(HfwVdecContext* context, HfwYprpbState* state);
uint32_t HfwYprpb_Start(HfwVdecContext* context, HfwYprpbState* state);
uint32_t HfwYprpb_SetSampleRate(HfwVdecContext* context, HfwYprpbState* state);
uint32_t HfwYprpb_SetOutputWidth(HfwVdecContext* context, HfwYprpbState* state);
uint32_t HfwYprpb_GetOutputWidth(HfwVdecContext* context, HfwYprpbState* state);
uint32_t HfwYprpb_SetHtotal(HfwVdecContext* context, HfwYprpbState* state);
uint32_t HfwYprpb_GetHtotal(HfwVdecContext* context, HfwYprpbState* state);
uint32_t HfwYprpb_Relock(HfwVdecContext* context, HfwYprpbState* state);
uint32_t HfwYprpb_SaveStandardTable(HfwVdecContext* context, HfwYprpbState* state);
uint32_t HfwYprpb_TrackLineRate(HfwVdecContext* context, HfwYprpbState* state);

// The register values of the sample-rate programming for samples per line
// F (shared by code 70 and the initial register tables).
struct SampleFields {
  uint32_t F, S, V, aa, at, cI, cZ, dn, dK, eb, ratio;
};
SampleFields ComputeSampleFields(const ComponentStandard& s, uint32_t samples_per_line);
// round(): the unsigned integer part of x + 0.5, held within 0 to 2^32 - 1.
uint32_t RoundUnsigned(double x);

// The service's time of its last step (one for the process); 0 = none.
extern uint32_t lastServiceMs;

}  // namespace yprpb
