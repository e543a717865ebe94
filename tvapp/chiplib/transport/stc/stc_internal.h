// The system time clock's internals: the shared records, the units and
// groups of the names, the register map, the handle check and the kernel
// messages, shared by the instance and the readout halves.
#pragma once

#include <cstdint>

#include "hwaccess/uapi/hwl_framex.h"
#include "tvapp/chiplib/transport/stc/hwl_stc.h"

// The shared record of a name (kHwlFramexStc).
struct StcShared {
  uint32_t owner;       // the name, 0 when closed
  uint32_t mode;        // of the first opener; 1 exclusive
  uint32_t count;       // opens in the system
  uint32_t flags;       // connections
  uint32_t extraction;  // PCR extraction flag
  uint32_t input;       // PCR input: pipe + 1, 0 unbound
  uint32_t attached;    // the audio unit of a video STC, the video unit of an audio STC
  uint32_t recovery;    // recovery mode
  uint32_t increment;   // nominal increment
  uint32_t powered_down;
};
static_assert(sizeof(StcShared) == 40 && sizeof(StcShared) == kHwlFramexStc.record_bytes);
static_assert(offsetof(StcShared, count) == 4 * kHwlStcRefCountWord &&
                  offsetof(StcShared, increment) == 4 * kHwlStcIncrementWord &&
                  offsetof(StcShared, powered_down) == 4 * kHwlStcPoweredDownWord,
              "the kernel's clean-up reads these words");

inline constexpr uint32_t kStcNames = 12;
inline constexpr uint32_t kStcFlagDisplay1 = 0x1, kStcFlagDisplay2 = 0x2;
inline constexpr uint32_t kStcFlagAdc1 = 0x40, kStcFlagAdc2 = 0x80;
inline constexpr uint32_t kStcFlagAp[3] = {0x100, 0x200, 0x400};

// Registers.
inline constexpr uint32_t kStcAudioClock = 9216, kStcAudioClockStatus = 9220;
inline constexpr uint32_t kStcPcrRouting = 0x70A8;  // + 4 x pipe
inline constexpr uint32_t kStcErrorStatus = 0x724C;
constexpr uint32_t Stc_ControlReg(uint32_t unit) {
  return unit <= 4 ? 0x70B8 + 4 * (unit - 1) : unit == 5 ? 0x7108u : 0x710Cu;
}
constexpr uint32_t Stc_LoadReg(uint32_t unit) { return 0x70C8 + 4 * (unit - 1); }
constexpr uint32_t Stc_ReadoutReg(uint32_t unit) { return 0x71A8 + 4 * (unit - 1); }
constexpr uint32_t Stc_IncrementReg(uint32_t unit) { return 0x70D8 + 4 * (unit - 1); }
constexpr uint32_t Stc_StatusReg(uint32_t unit) { return 0x7984 + 4 * (unit - 1); }
inline constexpr uint32_t kStcFixedIncrement = 0x90A;

// Units and groups of the names 1 to 12.
constexpr uint32_t Stc_UnitOf(uint32_t name) { return name <= 4 ? 1 : name <= 8 ? 2 : name - 6; }
constexpr uint32_t Stc_GroupOf(uint32_t name) { return name <= 4 ? name - 1 : name <= 8 ? name - 5 : 0; }

// What a checked handle yields.
struct StcInfo {
  StcHandle* h;
  uint32_t name, unit, group, chip;
  StcShared* shared;
};
// The handle check: non-null, type word, name 1-12, a context; false (3)
// otherwise.
bool Stc_GetInfo(HWL_HANDLE handle, StcInfo* info);

StcProcess* Stc_ProcessOf(HwlProcessContext* context);
StcShared* Stc_SharedOf(HwlProcessContext* context, uint32_t name);
uint32_t* Stc_LoopUnits(HwlProcessContext* context);  // primary, secondary

uint32_t Stc_Read(uint32_t chip, uint32_t reg);
void Stc_Write(uint32_t chip, uint32_t reg, uint32_t value);
// Writes `value` into bits from..to of a register.
void Stc_Put(uint32_t chip, uint32_t reg, uint32_t from, uint32_t to, uint32_t value);
uint32_t Stc_Get(uint32_t chip, uint32_t reg, uint32_t from, uint32_t to);

// A component-17 message on the unit and group, without reply.
void Stc_Message(HwlProcessContext* context, uint32_t unit, uint32_t group, uint32_t input, uint32_t code,
                 const uint32_t* payload = nullptr);

// The chip-wide named mutex of this process (created when absent; 0 when
// it cannot be).
uint32_t Stc_NamedMutex(HwlProcessContext* context);

// The nominal increment N for the XCLK; false when the XCLK answers 0.
bool Stc_NominalIncrement(uint32_t* n);
int Stc_ClockSource(const StcInfo& info, uint32_t* source);
void Stc_SwitchEventsOff(StcHandle* h);
