// The system time clock (component 17): the chip's STC units that give the
// decoders their 90 kHz / 27 MHz time base. A clock is opened by its
// instance name (1, 2 and 11 here: names 1-4 are unit 1's groups 0-3,
// 5-8 unit 2's, 9 and 10 units 3 and 4, 11 and 12 the audio-side units 5
// and 6), takes its clock source and recovery mode, follows the PCRs of a
// transport-stream processor pipe, and is connected to the decoders, the
// audio processor and the displays that follow it. The recovery loop runs
// in the kernel firmware, which is told what was programmed by component
// messages.
//
// Records: one 40-byte shared record per name in the frame block (owner
// name, sharing mode, open count, connection flags, PCR extraction, PCR
// input, attached unit, recovery mode, nominal increment, powered-down
// flag), the units of the two hardware loops after them, and twelve handle
// records per process in the process context.
#pragma once

#include <cstdint>

#include "tvapp/chiplib/fw/hwl_context.h"

inline constexpr uint32_t kStcTypeWord = uint32_t{HWL_STC} << 24;
inline constexpr int HWL_STC_ERROR_NO_PIPE_HOLDER = 0x11000001;
inline constexpr int HWL_STC_ERROR_WRONG_UNIT = 0x11000004;
inline constexpr int HWL_STC_ERROR_RECOVERY_MODE = 0x11000005;
inline constexpr int HWL_STC_ERROR_CLOCK_SOURCE = 0x11000006;
inline constexpr int HWL_STC_ERROR_COMPARE_MODE = 0x11000007;
inline constexpr int HWL_STC_ERROR_READOUT_TYPE = 0x11000008;
inline constexpr int HWL_STC_ERROR_NO_EVENT_SOURCE = 0x11000009;
inline constexpr uint32_t HWL_STC_RM_NONE = 0;

// The callback: plain form (handle, events, user value, status bits),
// extended form (user value, events, second user value, status bits).
using HwlStcCallback = void (*)(void* first, uint32_t events, uint32_t user, uint32_t status);

// The per-process handle record of one name.
struct StcHandle {
  uint32_t name;
  uint32_t count;  // this process's opens
  uint32_t mutex;  // the record's anonymous mutex
  HwlProcessContext* context;
  uint32_t type_word;  // 0x11000000
  uint32_t flags;      // connections made through this handle
  HwlStcCallback callback;
  uint32_t user;
  uint32_t events;  // enabled event set
  uint32_t user2;
  uint32_t form;  // 0 plain, 1 extended
};
static_assert(sizeof(StcHandle) == 44);
struct StcProcess {
  StcHandle handle[12];
  uint32_t named_mutex;  // the chip-wide mutex, this process's handle
  uint32_t opens;        // STC opens of this process
};
static_assert(sizeof(StcProcess) == kHwlStcProcessBytes);

// The time record of the readouts.
struct HwlStcTime {
  uint32_t extension;  // 0 to 511
  uint32_t base_low;   // base bits 0-31
  uint32_t base_high;  // base bit 32
  int32_t difference;  // in 27 MHz ticks
};
static_assert(sizeof(HwlStcTime) == 16);

int HwlStc_Open(HWL_HANDLE* handle, HwlProcessContext* context, uint32_t name, uint32_t mode, uint32_t* exist);
int HwlStc_Close(HWL_HANDLE stc);
int HwlStc_SetRecoveryMode(HWL_HANDLE stc, uint32_t mode);
int HwlStc_GetRecoveryMode(HWL_HANDLE stc, uint32_t* mode);
int HwlStc_SetPrimary(HWL_HANDLE stc);
int HwlStc_GetPrimary(HWL_HANDLE stc, uint32_t* primary);
int HwlStc_SetClkSource(HWL_HANDLE stc, uint32_t source);
int HwlStc_GetClkSource(HWL_HANDLE stc, uint32_t* source);
int HwlStc_AudioAttachVideo(HWL_HANDLE audio, HWL_HANDLE video);
// Parties: 5 audio decoder, 7 audio processor, 9 display, 21 video decoder.
int HwlStc_Connect(HWL_HANDLE stc, uint32_t party_type, HWL_HANDLE party);
int HwlStc_Disconnect(HWL_HANDLE stc, uint32_t party_type, HWL_HANDLE party);
int HwlStc_ForceLoadPcr(HWL_HANDLE stc);
int HwlStc_Stop(HWL_HANDLE stc);
int HwlStc_Resume(HWL_HANDLE stc);
int HwlStc_IsStopped(HWL_HANDLE stc, uint32_t* stopped);
int HwlStc_ExtractPcr(HWL_HANDLE stc, uint32_t on);

// For the transport-stream processor's PCR filter and the chip core.
int Stc_GetInstanceName(HWL_HANDLE stc, uint32_t* name);
int Stc_SetPcrInput(uint32_t name, HwlProcessContext* context, uint32_t pipe, uint32_t slot_value);
int Stc_ClearPcrInput(uint32_t name, HwlProcessContext* context);
int Stc_PMNotifier(HWL_HANDLE stc, uint32_t event);

// ---- Readouts, trim and events -------------------------------------------------------------

// Type 0 current, 1 captured, 2 difference, 3 display capture.
int HwlStc_GetTime(HWL_HANDLE stc, uint32_t type, HwlStcTime* time);
int HwlStc_LoadStc(HWL_HANDLE stc, uint32_t ignored, uint32_t base_low, uint32_t base_high);
int HwlStc_SetCompare(HWL_HANDLE stc, uint32_t ignored, uint32_t extension, uint32_t ignored2, uint32_t base_low,
                      uint32_t base_high, uint32_t mode);
int HwlStc_GetCompare(HWL_HANDLE stc, HwlStcTime* time);
// Trims the unit's clock by -200 to 200 ppm; the trim applied comes back.
int HwlStc_SetClockAdjust(HWL_HANDLE stc, int32_t ppm, int32_t* applied);
// Events 1, 2, 4, 8 from the chip's interrupts, 16 the clock-pull reports.
int HwlStc_InstallCallback(HWL_HANDLE stc, uint32_t events, HwlStcCallback callback, uint32_t user);
int HwlStc_InstallCallbackEx(HWL_HANDLE stc, uint32_t events, HwlStcCallback callback, uint32_t user, uint32_t user2);
int HwlStc_SetEvents(HWL_HANDLE stc, uint32_t events, HwlStcCallback callback, uint32_t user, uint32_t user2,
                     uint32_t form);
// 1 when the pipe the unit's control register names extracts PCRs for the group.
int Stc_IsClockSourceSelected(uint32_t unit, uint32_t group, uint32_t chip);
int Stc_HoldByPipe(uint32_t pipe, HwlProcessContext* context, uint32_t hold);
int Stc_ReleasePipe(uint32_t pipe, HwlProcessContext* context);
int Stc_HoldPipe(uint32_t pipe, HwlProcessContext* context);
