// The VDEC engine's building blocks: register access on chip 0, the field
// and routing routines, and the handlers the dispatcher runs.
//
// Handlers take (context, state), read their inputs from state fields the
// dispatcher filled from the frame and leave their outputs in state fields
// the dispatcher copies back. None of them takes a lock: host commands
// reach the engine one at a time under the caller's host-command mutex,
// and the service steps (lock update, auto-detection step, input-scan
// step) run beside them on the caller's monitor thread.
#pragma once

#include <cstdint>

#include "tvapp/chiplib/avdc/vdec/vdec_types.h"

namespace vdec {

// ---- Register access (chip 0) ------------------------------------------------------------

constexpr uint32_t VdecBit(uint32_t n) { return 1u << n; }
// Bits lo to hi, inclusive.
constexpr uint32_t VdecBits(uint32_t lo, uint32_t hi) {
  return (hi >= 31 ? 0xFFFFFFFFu : ((1u << (hi + 1)) - 1u)) & ~((1u << lo) - 1u);
}

uint32_t VdecRead(uint32_t reg);
void VdecWrite(uint32_t reg, uint32_t value);
// A field assignment: a read-modify-write that replaces only the masked bits.
void VdecWriteField(uint32_t reg, uint32_t mask, uint32_t field);
uint32_t VdecReadField(uint32_t reg, uint32_t mask);

// ---- Field and routing routines ------------------------------------------------------------

// (value & mask) shifted down to the mask's lowest bit; 0 for an empty mask.
uint32_t HfwVdec_GetField(uint32_t value, uint32_t mask);
// The word with the masked bits replaced by the field; an empty mask
// returns the word unchanged.
uint32_t HfwVdec_SetField(uint32_t word, uint32_t mask, uint32_t field);

bool HfwVdec_IsSinglePinOrIf(uint32_t connector);  // kinds 6 and 7
// ADC input numbers 0-19 name ADC n / 5 and its multiplexer position n % 5;
// 4, 19 and numbers of 20 or more are not valid inputs.
bool HfwVdec_IsValidInput(uint32_t input);
struct VdecAdcInput {
  uint32_t adc;
  uint32_t mux;
};
VdecAdcInput HfwVdec_SplitInput(uint32_t input);

// The registers of the four ADCs.
struct VdecAdcRegs {
  uint32_t control;
  uint32_t mode;
  uint32_t select;
  uint32_t power_shift;  // the ADC's two power-down bits in 0xB80
};
inline constexpr uint32_t kVdecAdcCount = 4;
inline constexpr VdecAdcRegs kVdecAdcRegs[kVdecAdcCount] = {
    {0xB9C, 0xBCC, 0xBA0, 16},
    {0xBA4, 0xB68, 0xBA8, 18},
    {0xBAC, 0xB6C, 0xBB0, 20},
    {0xBB4, 0xB70, 0xBB8, 22},
};
inline constexpr uint32_t kVdecAdcPowerReg = 0xB80;
inline constexpr uint32_t kVdecAdcMode = 2;  // the mode every caller in the engine passes

// Programs ADC `adc` (0-3; any other does nothing) for the multiplexer
// position in the mode and powers it up.
void HfwVdec_ProgramAdcInput(uint32_t adc, uint32_t mode, uint32_t mux);
// Bits 24 + 2n to 25 + 2n of the routing word := value (n above 3 acts on
// bits 30-31).
void HfwVdec_SetRouteField(uint32_t* word, uint32_t n, uint32_t value);
// 1 when the decoder reports lock, else 0.
uint32_t HfwVdec_TestLock();
// Busy-waits on the chip's free-running counter for about `count` of its
// microsecond units; bounded in counter reads, so a counter that stands
// still ends the wait.
void HfwVdec_WaitUs(uint32_t count);
// words[0] := 0xAD90, words[1] := 0xAD94.
void HfwVdec_ReadScartFbRegs(uint32_t* words);
// phase := degrees of the capture block's phase measurement (0 to 719).
void HfwVdec_ReadPhase(HfwVdecState* state);
// Clears the halves of 0xA71C that the connector and allowed standards ask for.
void HfwVdec_ClearA71c(HfwVdecState* state);

// ---- Picture controls, comb filter, blue switch, reset defaults ------------------------------

uint32_t HfwVdec_ApplyBrightness(HfwVdecContext* context, HfwVdecState* state);
uint32_t HfwVdec_ApplyContrast(HfwVdecContext* context, HfwVdecState* state);
uint32_t HfwVdec_ApplySaturation(HfwVdecContext* context, HfwVdecState* state);
uint32_t HfwVdec_ApplyTint(HfwVdecContext* context, HfwVdecState* state);
uint32_t HfwVdec_ResetPictureControls(HfwVdecContext* context, HfwVdecState* state);
uint32_t HfwVdec_ApplyCombBuffers(HfwVdecContext* context, HfwVdecState* state);
uint32_t HfwVdec_ReadCombBuffers(HfwVdecContext* context, HfwVdecState* state);
uint32_t HfwVdec_ApplyCombFilter(HfwVdecContext* context, HfwVdecState* state);
uint32_t HfwVdec_ReadCombFilter(HfwVdecContext* context, HfwVdecState* state);
uint32_t HfwVdec_ApplyBlueSwitch(HfwVdecContext* context, HfwVdecState* state);
uint32_t HfwVdec_ProgramResetDefaults(HfwVdecContext* context, HfwVdecState* state);

// The reset-default register list (vdec_reset_list.cpp): whole-register
// writes (keep 0) and the read-modify-write steps, register := (old &
// keep) | value, in their fixed order.
struct VdecResetEntry {
  uint32_t reg;
  uint32_t value;
  uint32_t keep;
};
const VdecResetEntry* VdecResetList(uint32_t* count);

// ---- Command handlers ------------------------------------------------------------------------

uint32_t HfwVdec_Stop(HfwVdecContext* context, HfwVdecState* state);
uint32_t HfwVdec_Start(HfwVdecContext* context, HfwVdecState* state);
uint32_t HfwVdec_ApplyConnector(HfwVdecContext* context, HfwVdecState* state);
uint32_t HfwVdec_ApplyVbiLines(HfwVdecContext* context, HfwVdecState* state);
uint32_t HfwVdec_UpdateLock(HfwVdecContext* context, HfwVdecState* state);
uint32_t HfwVdec_ReadSignalToNoise(HfwVdecContext* context, HfwVdecState* state);
uint32_t HfwVdec_AutoDetectSetup(HfwVdecContext* context, HfwVdecState* state);

// Handlers of the simple register commands, by code (vdec_handlers.cpp).
uint32_t VdecSetMemoryBuffer(HfwVdecState* state);       // 12
uint32_t VdecReadBrightness(HfwVdecState* state);        // 16
uint32_t VdecReadContrast(HfwVdecState* state);          // 18
uint32_t VdecReadSaturation(HfwVdecState* state);        // 20
uint32_t VdecReadTint(HfwVdecState* state);              // 22
uint32_t VdecSetCrCbGains(HfwVdecState* state);          // 23
uint32_t VdecReadCrCbGains(HfwVdecState* state);         // 24
uint32_t VdecSetCrCbOffsets(HfwVdecState* state);        // 25
uint32_t VdecReadCrCbOffsets(HfwVdecState* state);       // 26
uint32_t VdecSetHsyncLines(HfwVdecState* state);         // 34
uint32_t VdecReadHsyncStatus(HfwVdecState* state);       // 35
uint32_t VdecReadChannelLock(HfwVdecState* state);       // 36
uint32_t VdecReadStatusFlag(HfwVdecState* state);        // 37
uint32_t VdecSetRegA38cA390(HfwVdecState* state);        // 39
uint32_t VdecReadRegA38cA390(HfwVdecState* state);       // 43
uint32_t VdecSetChromaThresholds(HfwVdecState* state);   // 44
uint32_t VdecReadChromaThresholds(HfwVdecState* state);  // 45
uint32_t VdecReadNoiseStatus(HfwVdecState* state);       // 46
uint32_t VdecSetYcDelay(HfwVdecState* state);            // 47
uint32_t VdecReadYcDelay(HfwVdecState* state);           // 48
uint32_t VdecSetIfCoeffs(HfwVdecState* state);           // 49
uint32_t VdecReadIfCoeffs(HfwVdecState* state);          // 50
uint32_t VdecWriteDecimatorCoeffs(HfwVdecState* state);  // 51, when asked to apply
uint32_t VdecSetPostFilter(HfwVdecState* state);         // 53
uint32_t VdecReadPostFilter(HfwVdecState* state);        // 54
uint32_t VdecSetMotionSpeed(HfwVdecState* state);        // 55
uint32_t VdecReadMotionSpeed(HfwVdecState* state);       // 56
uint32_t VdecSetLumaCoring(HfwVdecState* state);         // 57
uint32_t VdecReadLumaCoring(HfwVdecState* state);        // 58
uint32_t VdecSetTbcTmGainAdj(HfwVdecState* state);       // 59
uint32_t VdecReadTbcTmGainAdj(HfwVdecState* state);      // 60
uint32_t VdecSetRegister(HfwVdecState* state);           // 72
uint32_t VdecReadRegister(HfwVdecState* state);          // 73
uint32_t VdecWriteSmpteCoeffs(HfwVdecState* state);      // 86, when asked to apply
uint32_t VdecSetRegA2ecA2f4(HfwVdecState* state);        // 97
uint32_t VdecReadRegA2ecA2f4(HfwVdecState* state);       // 98

// The fast-blanking and SMPTE-filter commands (84-96) act on the frame's
// words directly and run whether or not the engine is open.
uint32_t VdecFrameCommand(HfwVdecState* state, HfwVdecHostCmd* frame);

// ---- Detection steps of the service ------------------------------------------------------------

// Standard auto-detection step: 0 when a new allowed standard is in
// activeStandard, 10 when nothing new. Keeps a process-wide hold counter.
uint32_t HfwVdec_AutoDetectStep(HfwVdecContext* context, HfwVdecState* state);
void VdecResetAutoDetectHold();  // the counter back to 0 (tests)

// Input-signal scan: start (code 77), select one input, one step.
uint32_t HfwVdec_InputScanStart(HfwVdecContext* context, HfwVdecState* state);
uint32_t HfwVdec_InputScanSelect(uint32_t input);
uint32_t HfwVdec_InputScanStep(HfwVdecContext* context, HfwVdecState* state);

// ---- Standard programming, adaptation and overrides ------------------------------------------

// Code 4: programs the decoder for `standard` (vdec_standard.cpp).
uint32_t HfwVdec_ProgramStandard(HfwVdecContext* context, HfwVdecState* state);
// START's last step: copies the adaptation table of the standard's group
// (standards 1, 2, 3, 5; 7-14; 15; 16) into adaptTable; other standards
// leave it as it is.
void HfwVdec_LoadAdaptTable(HfwVdecContext* context, HfwVdecState* state);
// One adaptation pass of the service: classifies the measured signal,
// applies its case and runs the control loops (vdec_adapt.cpp).
uint32_t HfwVdec_Adapt(HfwVdecContext* context, HfwVdecState* state);
// Applies the case in adaptState for the standard; 8 for a standard
// without adaptation.
uint32_t HfwVdec_ApplyAdaptCase(HfwVdecContext* context, HfwVdecState* state);
// Code 79: parks the registers of the loops the override mask names.
uint32_t HfwVdec_ApplyOverrides(HfwVdecContext* context, HfwVdecState* state);

// The adaptation's process-wide variables: one set for every engine state
// the process serves, touched only by the service pass and the standard
// programming.
extern uint32_t vdecAdaptApplied;  // the freeze of debug bit 0 applies case 1 once
extern uint32_t vdecA108LoopFlag;
extern uint32_t vdecDetectStatusLast;
extern uint16_t vdecA8c0SetCount;
extern uint16_t vdecA8c0ClearCount;
extern uint32_t vdecScartSwitchActive;
extern uint32_t vdecScartSwitchSaved[3];  // 0xA868, 0xA8EC, 0xA28C
// The last measurements, for the dump line.
struct VdecMeasurements {
  uint32_t ghp, gmoop, gmip, bw, ncolor, color;
};
extern VdecMeasurements vdecLastMeasurements;
// The service's time stamp of its last step (ms); 0 means none.
extern uint32_t lastServiceMs;
// Every process-wide variable of the adaptation and the service back to
// its start value (the detection hold counter too).
void VdecResetProcessVars();

}  // namespace vdec
