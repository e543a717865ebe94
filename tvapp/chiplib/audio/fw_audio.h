// The chip library's arbiter of the audio resources no single audio
// component owns: the primary audio clock container (an audio PLL pair
// programmed for a sampling frequency and an oversampling ratio), the
// owners of the four analogue-to-digital converters (A2D), and the four
// hardware audio FIFOs A, B, C and H with their owners, register routing,
// flush, start and drain, and the owners of their interrupts.
//
// The state lives in the chip's frame block, so all processes see the same
// owners; the tables are changed without a lock (the stream manager and the
// audio components serialise their use). A process that dies with the
// container open has it freed by the kernel's framework clean-up, which
// clears the container's number word.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hwaccess/uapi/hwl_framex.h"
#include "tvapp/chiplib/fw/hwl_context.h"

// ---- The container --------------------------------------------------------------------

inline constexpr uint32_t kHwlAudioContainerPrimary = 0x10001;
inline constexpr uint32_t kHwlAudioFsUnknown = 31;

// Interface kinds (the component bits of the bind flags).
inline constexpr uint32_t kAudioKindDefault = 0x80000;
inline constexpr uint32_t kAudioKindI2si = 0x800;
inline constexpr uint32_t kAudioKindHdmi = 0x10;
inline constexpr uint32_t kAudioKindAadc = 0x4;

// Container flags.
inline constexpr uint32_t kAudioContainerBound = 0x2;
inline constexpr uint32_t kAudioContainerFsKnown = 0x4;

// The container record in the frame block; the handle points at it.
struct HwlAudioContainer {
  uint32_t value;         // given at open, passed to the clock set-up
  uint32_t mode;          // 1..6
  uint32_t oversampling;  // 256 or 384
  uint32_t fs_code;       // 31: not known
  HwlProcessContext* owner;
  uint32_t number;    // 1 the primary, 0 closed
  uint32_t fs_value;  // set by the sampling-frequency call
  uint32_t kind;      // interface kind
  uint32_t detail;    // instance name, port or HDMI audio format
  uint32_t flags;
};
static_assert(sizeof(HwlAudioContainer) == kHwlFramexAudioContainers.record_bytes);
static_assert(offsetof(HwlAudioContainer, number) == 4 * kHwlAudioContainerInUseWord);
static_assert(offsetof(HwlAudioContainer, owner) == 16 && offsetof(HwlAudioContainer, flags) == 36);

// The clock state handed to the clock set-up and kept in the frame block.
struct HwlAudioClockState {
  uint32_t mode;
  uint32_t code;
  uint32_t value;
  uint32_t fourth;
  uint32_t kind;
  uint32_t detail;
};
static_assert(sizeof(HwlAudioClockState) == 24);

// ---- The FIFOs -------------------------------------------------------------------------

// A path or owner {kind, sub-kind}; {0, 0} is no owner.
struct FwAfoPair {
  uint32_t kind;
  uint32_t sub;
};
static_assert(sizeof(FwAfoPair) == 8);

inline constexpr uint32_t kAfoFifos = 4;  // A, B, C, H (types 0..3)
inline constexpr uint32_t kAfoNoFifo = 4;
inline constexpr uint32_t kAfoNoSelector = 255;

// The arbiter's shared state in the frame block.
struct FwAudioShared {
  HwlAudioClockState clock;  // last programmed
  uint32_t oversampling;
  uint32_t mux_flags;  // set by the audio components
  FwAfoPair owners[kAfoFifos];
  FwAfoPair reservations[kAfoFifos];
  uint32_t selectors[kAfoFifos];
  FwAfoPair int_owners[kAfoFifos];  // {0, 0xFFFFFFFF}: none
};
static_assert(sizeof(FwAudioShared) == kHwlFramexAudioFifo.record_bytes);
static_assert(offsetof(FwAudioShared, mux_flags) == 28 && offsetof(FwAudioShared, owners) == 32);
static_assert(offsetof(FwAudioShared, selectors) == 96 && offsetof(FwAudioShared, int_owners) == 112);

inline FwAudioShared* FwAudio_Shared(HWLFramex* frame) {
  return reinterpret_cast<FwAudioShared*>(reinterpret_cast<uint8_t*>(frame) + kHwlFramexAudioFifo.offset);
}
inline HwlAudioContainer* FwAudio_Container(HWLFramex* frame, uint32_t n) {
  return reinterpret_cast<HwlAudioContainer*>(reinterpret_cast<uint8_t*>(frame) + kHwlFramexAudioContainers.record(n));
}
inline uint32_t* FwAudio_A2dOwners(HWLFramex* frame) {
  return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(frame) + kHwlFramexA2dOwners.offset);
}

// Audio FIFO and audio clock registers.
inline constexpr uint32_t kAfoClockConfigReg = 0x02400;
inline constexpr uint32_t kAfoSelectReg = 0x02404;  // bits 0-5: selectors of A..C
inline constexpr uint32_t kAfoEnableReg = 0x0240C;  // bits 27-30: FIFO enables
inline constexpr uint32_t kAfoWindowReg = 0x02420;  // + 4 t
inline constexpr uint32_t kAfoStatusReg = 0x025DC;  // bits 18-21: empty
inline constexpr uint32_t kAfoFlushReg = 0x02648;   // bits 24-27: flush requests by selector
inline constexpr uint32_t kAfoFsControlReg = 0x025D4;
inline constexpr uint32_t kAfoStreamInfoReg = 0x025D0;
inline constexpr uint32_t kAfoFlushRequestShift = 24;

// ---- Entries ---------------------------------------------------------------------------
//
// Results: 0; 1 null pointer; 2 unsupported; 3 bad handle or context; 7 bad
// parameter; 8 bad name; 13 core driver; 15 not possible now; 20 already
// owned; 21 not supported or time-out; 23 busy; 24 already open.

int Hwl_AudioContainerOpen(HwlProcessContext* context, uint32_t id, HWL_HANDLE* handle, uint32_t value,
                           int32_t oversampling);
int Hwl_AudioContainerClose(HWL_HANDLE handle);
int Hwl_AudioContainerBind(HWL_HANDLE handle, uint32_t flags, uint32_t unused);
int Hwl_AudioContainerBindEx(HWL_HANDLE handle, uint32_t flags, uint32_t unused, uint32_t master);
int Hwl_AudioContainerBindEx1(HWL_HANDLE handle, uint32_t flags, uint32_t unused, uint32_t port, HWL_HANDLE source);
int Hwl_AudioContainerSetFs(HWL_HANDLE handle, uint32_t hz, uint32_t value);
int Hwl_AudioContainerSetFsEx(HWL_HANDLE handle, uint32_t hz, uint32_t value);

// The sampling-frequency code of a rate (31 for 0xFFFFFFFF), or -1 for a
// rate not in the table; and the rate of a code (48000 for codes without one).
int32_t FwAudio_FsCode(uint32_t hz);
uint32_t FwAudio_FsRate(uint32_t code);

int FwPll_SetAudioClocks(HwlProcessContext* context, const HwlAudioClockState* state, uint32_t oversampling);
int FwPll_SetDefaultAudioClocks(HwlProcessContext* context);

int Fw_SetA2DOwner(HwlProcessContext* context, uint32_t owner, uint32_t a2d, uint32_t acquire);

int FwAfo_IntoFifo(HwlProcessContext* context);
int FwAfo_GetFifoIndex(HwlProcessContext* context, FwAfoPair path, uint32_t* index);
int Acquire_Fifo(HwlProcessContext* context, FwAfoPair pair);
int Release_Fifo(HwlProcessContext* context, FwAfoPair pair);
int FwAfo_GetStatus(uint32_t chip, uint32_t type, uint32_t* state);
int FwAfo_Fifo_StartStream(HwlProcessContext* context, uint32_t a, uint32_t b, uint32_t type);
int FwAfo_Fifo_StopStream(HwlProcessContext* context, uint32_t type, uint32_t flush);
int FwAfo_GetFifoOwner(HwlProcessContext* context, uint32_t index, FwAfoPair* owner);
int FwAfo_ReserveFifo(HwlProcessContext* context, FwAfoPair pair, uint32_t* index);
int FwAfo_UnreserveFifo(HwlProcessContext* context, FwAfoPair pair, uint32_t index);
int FwAfo_SetInputSelect(HwlProcessContext* context, uint32_t index, uint32_t flags, uint32_t on);
// Refused: another output owns the FIFO's underflow interrupt (index 4).
inline constexpr int HWL_ERROR_FIFO_INT_TAKEN = 20;
int FwAfo_AcquireFifoInt(HwlProcessContext* context, FwAfoPair pair, uint32_t* index);
int FwAfo_ReleaseFifoInt(HwlProcessContext* context, FwAfoPair pair, uint32_t index);
