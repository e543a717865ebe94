// The transport-stream processor's PID filters: the record every process
// shares in the object store, the fields of the eight-word PID context
// behind each filter, and the operations the pipe, connection, output and
// section units call on a filter (always with the component lock held).
#pragma once

#include <cstddef>
#include <cstdint>

#include "tvapp/chiplib/fw/si_records.h"
#include "tvapp/chiplib/transport/stc/hwl_stc.h"  // the STC entries of the PCR filter
#include "tvapp/chiplib/transport/tspf/tspf_internal.h"

// ---- The PID context's fields ----------------------------------------------------------------
//
// One byte per field in the record; each field's place in the context words.
enum TspfPidField : uint8_t {
  kFieldCc,
  kFieldSecCcEn,
  kFieldI2sEn,
  kFieldTnfHsdpEn,
  kFieldSiOutEn,
  kFieldSpliceCountdown,
  kFieldSplEn,
  kFieldSecSplEn,
  kFieldCntPacket,
  kFieldPgmCodeMonEn,
  kFieldSidQuadEn,
  kFieldSid1En,
  kFieldPidType,
  kFieldSptsIndxSel,
  kFieldSecTeiEn,
  kFieldTeiDrop,
  kFieldPriorityEn,
  kFieldPusiEn,
  kFieldPidIndex,
  kFieldW1Flag7,
  kFieldAfIndex,
  kFieldW1Flag15,
  kFieldCntr3Lsb,
  kFieldCntr3Msb,
  kFieldCrc0,
  kFieldSid1,
  kFieldOption8,
  kFieldW4Bits24,
  kFieldOption7,
  kFieldOption6,
  kFieldI2sAudioPes,
  kFieldOption5,
  kFieldDescrambled,
  kFieldCount,
};
struct TspfPidFieldPlace {
  uint8_t word, shift, width;
};
// clang-format off
inline constexpr TspfPidFieldPlace kTspfPidFieldPlaces[kFieldCount] = {
    {0, 0, 4},  {0, 4, 1},  {0, 5, 1},  {0, 6, 1},  {0, 7, 1},  {0, 8, 8},  {0, 16, 1}, {0, 17, 1}, {0, 18, 1},
    {0, 19, 1}, {0, 20, 1}, {0, 21, 1}, {0, 22, 2}, {0, 26, 2}, {0, 28, 1}, {0, 29, 1}, {0, 30, 1}, {0, 31, 1},
    {1, 0, 7},  {1, 7, 1},  {1, 8, 7},  {1, 15, 1}, {1, 16, 8}, {1, 24, 8}, {2, 0, 8},  {3, 0, 8},
    {4, 22, 1}, {4, 24, 6}, {4, 31, 1}, {5, 0, 2},  {5, 3, 1},  {5, 8, 2},  {5, 10, 1},
};
// clang-format on
inline constexpr uint32_t kTspfAfExtrEn = 1u << 24;  // AF_EXTR_EN, always written as 1
inline constexpr uint32_t kTspfPidTypeTransport = 0, kTspfPidTypePes = 1, kTspfPidTypeSections = 2;

// ---- The record ------------------------------------------------------------------------------

inline constexpr uint32_t kTspfCaptureChains = 20;
struct TspfPidFilter {
  HwlTspfObjectHeader c;  // tag "_PID"; c.enabled is bEnabled
  int32_t PID;            // -1 after reset; 9 marks a programmed but disabled secondary filter
  uint32_t bInvertFilter;
  int32_t stc_name;        // the STC this filter feeds, -1 none
  TspfPidFilter* pPCRPID;  // the filter whose PCR duty this one took over
  uint32_t bPCRPid;
  HWL_HANDLE si;          // destination stream interface
  uint32_t si_element;    // its element, 127 none
  uint32_t pid_register;  // byte offset of this slot's PID register
  uint8_t field[kFieldCount];
  uint16_t word6[4];    // the four bytes of context word 6, each from its own field
  uint16_t mce_ip;      // the parser's entry point (11 bits)
  uint32_t image[8];    // the context as last written
  uint32_t spts_index;  // the pipe's 1394 output: SPTS index and TNF_HSDP_EN
  uint32_t i1394_en;
  // The capture ring of the section delivery.
  uint32_t capture_chain_count, capture_chain_index, capture_read_offset;
  HWL_SI_BUFFER_INFO capture_chain[kTspfCaptureChains];
  // The last record captured: ring base, the record's address and the
  // ring size (all 0: none).
  uint32_t capture_state[3];
  void* capture_callback;
  int32_t pipe, instance;
};
static_assert(offsetof(TspfPidFilter, PID) == 44 && offsetof(TspfPidFilter, pid_register) == kHwlTspfPidRegister,
              "the kernel's release clears the PID register whose offset the record keeps");
static_assert(offsetof(TspfPidFilter, field) == 76 && offsetof(TspfPidFilter, image) == 120);
static_assert(offsetof(TspfPidFilter, capture_chain) == 172 && offsetof(TspfPidFilter, pipe) == 588);
static_assert(sizeof(TspfPidFilter) == 596 && sizeof(TspfPidFilter) <= kTspfPidStride);

// Per stream element (0 to 127): how many filters write into it (PID and
// section filters alike), kept in the instance.
inline constexpr uint32_t kTspfElementUseCounts = 123400;
static_assert(kTspfElementUseCounts + 128 * 4 == kTspfGcOffset);
// The pipe's word remembering the process context that bound an STC.
inline constexpr uint32_t kTspfPipeStcContext = 20860;
static_assert(kTspfPipeStcContext + 4 == kTspfPipeStride);

inline TspfPidFilter* Tspf_Pid(void* object) { return static_cast<TspfPidFilter*>(object); }
inline uint8_t* Tspf_PidStore(const TspfPidFilter* f) {
  return reinterpret_cast<uint8_t*>(const_cast<TspfPidFilter*>(f)) -
         Tspf_PidOffset(static_cast<uint32_t>(f->pipe), f->c.slot);
}
inline uint32_t Tspf_PidChip(const TspfPidFilter* f) { return Tspf_Chip(Tspf_PidStore(f)); }
inline uint32_t Tspf_PidAbsoluteSlot(const TspfPidFilter* f) {
  return f->c.slot + kTspfPidsPerPipe * static_cast<uint32_t>(f->pipe);
}
inline HwlTspfObjectHeader* Tspf_PidPipe(const TspfPidFilter* f) {
  return Tspf_Object(Tspf_PidStore(f), Tspf_PipeOffset(static_cast<uint32_t>(f->pipe)));
}
inline TspfPidFilter* Tspf_PidInPipe(uint8_t* store, uint32_t pipe, uint32_t slot) {
  return Tspf_Pid(Tspf_Object(store, Tspf_PidOffset(pipe, slot)));
}
inline uint32_t& Tspf_ElementUseCount(uint8_t* store, uint32_t element) {
  return Tspf_Word(store, kTspfElementUseCounts + 4 * (element & 0x7F));
}
inline uint32_t Tspf_Parser(uint8_t* store, TspfParser which) { return Tspf_Word(store, kTspfParsers + 4 * which); }

// ---- The context in the hardware ----------------------------------------------------------------

uint32_t tspfReadPidContext(uint32_t chip, uint32_t absolute_slot, uint32_t index);
// `mask` selects the bytes that change (bit n: byte n); raw sets bit 30 too.
void tspfWritePidContext(uint32_t chip, uint32_t absolute_slot, uint32_t index, uint32_t value, uint32_t mask,
                         bool raw = false);
// The eight words the record's fields make, and their writing (0 to 7).
void tspfBuildPidContext(const TspfPidFilter* f, uint32_t words[8]);
void tspfWritePidFilterContext(TspfPidFilter* f);

// ---- Operations on a filter ------------------------------------------------------------------------

// A filter's first state at start-up (its PID register's offset, register
// 0, reset) and its stop (true, 1, when it was running).
int tspfInitPidFilter(void* filter, uint32_t pipe, uint32_t slot);
int tspfStopPIDFilter(void* filter);
int tspfSetPIDFilterOutput(void* filter, uint32_t kind);
int tspfSetPIDFilterDestination(void* filter, HWL_HANDLE handle, uint32_t type, HWL_HANDLE party, uint32_t connect,
                                uint32_t sub_kind);
// What a pipe asks of its PID filters: the fixed program-stream filter of
// slot 30 or 31 taken (0, else non-zero) and started, or removed; a filter
// re-evaluating whether its PID is in the descrambled list.
int tspfTakeFixedPSFilter(void* pipe, uint32_t slot);
int tspfRemoveFixedPSFilter(void* pipe, uint32_t slot);
int tspfReevaluateDescrambling(void* filter, uint32_t pid);
// Checkpoints: first state (offsets, disarmed), arm on (1) or disarm from
// (0) a PID filter, and the event configuration.
int tspfInitCheckpoint(void* checkpoint, uint32_t pipe, uint32_t slot);
int tspfAttachCheckpoint(void* filter, void* checkpoint, uint32_t attach);
int tspfConfigureCheckpointEvents(void* checkpoint, uint16_t flags);

bool tspfPidFilterActive(const TspfPidFilter* f);  // PID_FIL_EN of its PID register
uint32_t tspfPidTypeOf(const TspfPidFilter* f);    // PID_TYPE as the hardware holds it
uint32_t tspfSiOutEnOf(const TspfPidFilter* f);    // SI_OUT_EN as the hardware holds it
uint32_t tspfEnabledSectionFilters(const TspfPidFilter* f);
int tspfSetPIDFilter(TspfPidFilter* f, uint32_t pid, uint32_t invert);
int tspfSetPIDFilterOption(TspfPidFilter* f, uint32_t option, uint32_t value);
void tspfStartPIDFilter(TspfPidFilter* f);
void tspfReprogramPIDFilter(TspfPidFilter* f);
void tspfResetPIDFilter(TspfPidFilter* f);
// Frees the record of a handle's filter object and, at its last close,
// releases it (the work-around object, the secondary filter, first state).
bool tspfFreePIDFilter(TspfRecord* record, TspfPidFilter* f);
void tspfReleasePIDFilter(TspfPidRecord* record, TspfPidFilter* f);
// Takes the record of a slot of the handle's pipe exclusively (name 0) for
// an internal filter and gives its first state; null when it is in use.
TspfPidFilter* tspfTakePIDSlot(TspfPidRecord* owner, uint32_t slot, uint32_t name);
// Connects the filter to the STC of `stc_name` (clear, then set with its
// absolute slot); 19 when the clock refuses.
int tspfConnectPIDFilterToStc(TspfPidFilter* f, int32_t stc_name);
void tspfDisconnectPIDFilterFromStc(TspfPidFilter* f, int32_t stc_name);
// The prints of start and stop about the filter's stream interface.
void tspfCheckPIDFilterConnection(const TspfPidFilter* f, const char* name);
// Both write pointers of the context back to 127, confirmed by the
// hardware; false when it does not confirm within the bound of polls.
bool tspfDrainPIDFilter(TspfPidFilter* f);
inline constexpr uint32_t kTspfDrainPolls = 1000;
