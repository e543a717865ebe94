// The transport-stream processor's PID filters: the record and its PID
// context in the hardware, reset, start, stop and programming on transport
// and program-stream pipes, the PCR filter with its hand-over between
// filters of one PID, options and output kinds, the fixed program-stream
// filters, the descrambled PIDs, and the public entries with their dumps.
#include <atomic>
#include <cstring>

#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/transport/tspf/tspf_pid.h"
#include "tvapp/chiplib/transport/tspf/tspf_trace.h"

namespace {

// Programs the chip's PID filters and moves the PCR role from one filter to another. A filter's
// settings live in its record, in an eight-dword context in the chip, and in a PID register that
// also holds the enable bit. Setters change the record first, and a stop followed by a start
// carries the change to the chip, with the enable bit set last. Entries that take a filter handle
// go through with_filter for the lock and the handle check, and PID changes then reach
// tspfSetPIDFilter, which branches on the pipe's stream type. When one filter takes the PCR role
// from another, pPCRPID remembers the filter that gets the STC back at the stop.
constexpr uint32_t kRegContextAddress = 0x7A24;
constexpr uint32_t kRegContextData = 0x7A28;
constexpr uint32_t kRegPidBase = 0x74C4;
constexpr uint32_t kRegOutput = 0x3414;
// PID register layout: the PID is in the low 16 bits, bit 30 inverts the match and bit 31 enables
// the filter. Code that changes one part reads the register first and keeps the rest.
constexpr uint32_t kPidFilEn = 1u << 31, kInvertFil = 1u << 30;
constexpr uint32_t kNoElement = kTspfNoStreamBuffer;
// The int constants from here on, apart from those of the hardware, are status codes handed back
// to callers, so their values are part of the interface.
constexpr int kNoPidSet = 0x12000005;
constexpr int kPidTaken = 0x12000009;
constexpr int kWrongStreamType = 0x1200000A;
constexpr int kNoStreamType = 4;
constexpr int kSectionFiltersOpen = 20;
constexpr int kStcRefused = 19;

// A full fence follows each register access, so that the steps of an address-then-data sequence
// stay in program order.
void barrier() { std::atomic_thread_fence(std::memory_order_seq_cst); }
uint32_t rd(uint32_t chip, uint32_t reg) {
  const uint32_t v = VyrCore_ReadReg32(static_cast<int>(chip), reg);
  barrier();
  return v;
}
void wr(uint32_t chip, uint32_t reg, uint32_t v) {
  VyrCore_WriteReg32(static_cast<int>(chip), reg, v);
  barrier();
}

using tspftrace::trace_in;
using tspftrace::trace_out;
using vyr::L;
unsigned long UL(uint32_t v) { return static_cast<unsigned long>(v); }
unsigned long HL(const void* p) { return static_cast<unsigned long>(reinterpret_cast<uintptr_t>(p)); }

// Null while the process has no handle table.
HwlProcessContext* process_context() { return Tspf_Process().table ? Tspf_Process().table->context : nullptr; }

// Dwords are addressed in pairs: the pair number is in bits 2 and up, the odd or even dword in bit
// 0, and slots are 16 apart. Slot 33, index 5 gives 10 + 528 = 0x21A, masked to 0x218, plus the
// odd bit: 0x219. The 0x7FC mask leaves room for slots 0 to 127.
uint32_t context_address(uint32_t absolute_slot, uint32_t index) {
  return ((index * 2 + absolute_slot * 16) & 0x7FCu) | (index & 1u);
}

// Reads the input stream type of the filter's pipe from the shared store at the time of the call,
// so a type changed after the filter was opened is picked up at its next programming.
uint32_t stream_type_of(const TspfPidFilter* f) {
  return Tspf_Word(Tspf_PidStore(f), Tspf_PipeOffset(static_cast<uint32_t>(f->pipe)) + kTspfPipeInputStream);
}
bool program_pipe(const TspfPidFilter* f) { return stream_type_of(f) == HWL_STREAM_PROGRAM; }

uint32_t pid_reg(const TspfPidFilter* f) { return rd(Tspf_PidChip(f), f->pid_register); }
void set_pid_reg(const TspfPidFilter* f, uint32_t v) { wr(Tspf_PidChip(f), f->pid_register, v); }

// Returns a reference into the record, so an assignment changes the record alone; the chip sees it
// when the context is next written.
uint8_t& F(TspfPidFilter* f, TspfPidField field) { return f->field[field]; }

// The filter record behind a PID-filter handle, in use; else null.
TspfPidFilter* filter_of(HWL_HANDLE handle) { return Tspf_Pid(Tspf_ObjectOf(handle, HwlTspfTag("_PID"))); }

bool in_descramble_list(uint8_t* store, uint32_t pid) {
  for (uint32_t i = 0; i < kTspfDescramblePidCount; ++i) {
    if (Tspf_Word(store, kTspfDescramblePids + 4 * i) == pid) return true;
  }
  return false;
}

// ---- Programming ----

int set_for_ts(TspfPidFilter* f, uint32_t pid, uint32_t invert) {
  Hwl_DebugPrint(HWL_TSPF, 7, "TSPF: +tspfSetPIDFitlerForTS\n");
  uint8_t* store = Tspf_PidStore(f);
  // The descrambled flag is settled before the context is compared below. For a listed PID the
  // reprogramming restarts a running filter still on its old PID, so the new flag is in the chip
  // and in the image by then.
  if (in_descramble_list(store, pid)) {
    F(f, kFieldDescrambled) = 1;
    tspfReprogramPIDFilter(f);
  } else {
    F(f, kFieldDescrambled) = 0;
  }
  const bool active = tspfPidFilterActive(f);
  const uint32_t psi = tspfEnabledSectionFilters(f);
  uint32_t words[8];
  // Builds the context the record asks for now and compares it with the image saved at the last
  // full write, which avoids reading eight dwords back from the chip.
  tspfBuildPidContext(f, words);
  const bool changed = std::memcmp(words, f->image, sizeof words) != 0;
  const uint32_t old_pid = pid_reg(f) & 0xFFFFu;
  Hwl_DebugPrint(HWL_TSPF, 7,
                 "       PID state: bActive=%ld, oldPID=%04lX, u32PIDToFilter=%04lX, bPIDContextChanged=%ld, "
                 "psiCount=%ld\n",
                 L(active), UL(old_pid), UL(pid), L(changed), L(psi));
  if (active && old_pid == pid && !changed && psi > 0) {
    Hwl_DebugPrint(HWL_TSPF, 7, "       ))))))))))PID not reprogrammed!((((((((((\n");
    Hwl_DebugPrint(HWL_TSPF, 7, "TSPF: -tspfSetPIDFitlerForTS\n");
    return 0;
  }
  // The PID is replaced while the enable bit is off. The register is read again after the stop,
  // since the earlier value may still have that bit set and writing it back would enable the
  // filter too early.
  if (active) tspfStopPIDFilter(f);
  F(f, kFieldTeiDrop) = 1;
  F(f, kFieldI2sEn) = 0;
  const uint32_t reg = pid_reg(f);
  // Clears the old PID and the invert bit, then inserts the new ones. From 0x40000100, PID 0x1FF
  // without inversion gives 0x000001FF.
  set_pid_reg(f, (reg & ~(0xFFFFu | kInvertFil)) | (pid & 0xFFFFu) | (invert == 1 ? kInvertFil : 0));
  const uint32_t aux = Tspf_Parser(store, kParserAux);
  // An inverted filter passes many PIDs, so it is switched to whole transport packets and the
  // matching parser, provided that parser's address is known (not 0).
  if (invert == 1 && aux != 0) {
    F(f, kFieldPidType) = kTspfPidTypeTransport;
    f->mce_ip = static_cast<uint16_t>(aux);
  }
  // A filter that captures into a ring of its own gets the ring refreshed before data flows. If
  // that fails, the function returns before the start, with the new PID in the register.
  if (f->capture_callback && f->si_element != kNoElement) {
    const int r = tspfRefreshCaptureRing(f);
    if (r != 0) {
      Hwl_DebugPrint(HWL_TSPF, 7, "TSPF: -tspfSetPIDFitlerForTS\n");
      return r;
    }
  }
  tspfStartPIDFilter(f);
  Hwl_DebugPrint(HWL_TSPF, 7, "TSPF: -tspfSetPIDFitlerForTS\n");
  return 0;
}

// Sets a stream ID on a program-stream pipe. The context fields are rebuilt from zero, apart from
// the output enable, index and PID type, so settings left from transport use do not leak into this
// mode.
int set_for_ps(TspfPidFilter* f, uint32_t stream_id, uint32_t invert) {
  uint8_t* store = Tspf_PidStore(f);
  const uint8_t keep_out = F(f, kFieldSiOutEn), keep_index = F(f, kFieldPidIndex), keep_type = F(f, kFieldPidType);
  std::memset(f->field, 0, sizeof f->field);
  std::memset(f->word6, 0, sizeof f->word6);
  F(f, kFieldSiOutEn) = keep_out;
  F(f, kFieldPidIndex) = keep_index;
  F(f, kFieldPidType) = keep_type;
  F(f, kFieldPgmCodeMonEn) = 1;
  F(f, kFieldSid1En) = 0;
  // 0xBA is the pack header's ID in MPEG program streams, and it gets a different parser from the
  // other stream IDs.
  const bool pack = stream_id == 0xBA;
  // All ones marks the program-stream PES parser as absent; the section and auxiliary parsers then
  // stand in for the two program-stream ones.
  if (Tspf_Parser(store, kParserPsPes) == 0xFFFFFFFFu) {
    f->mce_ip = static_cast<uint16_t>(Tspf_Parser(store, pack ? kParserSec : kParserAux));
  } else {
    f->mce_ip = static_cast<uint16_t>(Tspf_Parser(store, pack ? kParserPsSec : kParserPsPes));
  }
  tspfStopPIDFilter(f);
  // The low five bits of the option word say how far the stream ID is moved up in the 16-bit match
  // field. A shift of 8 turns 0xE0 into 0xE000, and a shift of 0 leaves 0x00E0.
  const uint32_t shift = Tspf_Word(store, kTspfOptionWord) & 31u;
  const uint32_t reg = pid_reg(f);
  set_pid_reg(f, (reg & ~(0xFFFFu | kInvertFil)) | ((stream_id << shift) & 0xFFFFu) | (invert == 1 ? kInvertFil : 0));
  tspfStartPIDFilter(f);
  return 0;
}

// ---- The PCR hand-over ----

void stop_filter_entry(TspfPidFilter* f) {
  Hwl_DebugPrint(HWL_TSPF, 7, "       TspfPIDFilterHandle=%08lX\n", HL(f));
  Hwl_DebugPrint(HWL_TSPF, 7, "       PID=%04lX(%ld), bInvertFilter=%ld\n", UL(static_cast<uint32_t>(f->PID)),
                 static_cast<long>(f->PID), L(f->bInvertFilter));
  Hwl_DebugPrint(HWL_TSPF, 7, "       stopping PID slot %ld on pipe %ld\n", L(f->c.slot), static_cast<long>(f->pipe));
  // Cleared before the stop, so that later context writes from this record carry the output
  // switched off.
  F(f, kFieldSiOutEn) = 0;
  tspfStopPIDFilter(f);
  Hwl_DebugPrint(HWL_TSPF, 7, "       pPCRPID=%08lX, bPCRPid=%ld\n", HL(f->pPCRPID), L(f->bPCRPid));
  const bool pcr = f->bPCRPid != 0;
  if (pcr) {
    Hwl_DebugPrint(HWL_TSPF, 7, "       disconnecting PID slot %ld FROM STC\n", L(f->c.slot));
    tspfDisconnectPIDFilterFromStc(f, f->stc_name);
    if (TspfPidFilter* back = f->pPCRPID) {
      Hwl_DebugPrint(HWL_TSPF, 7, "       connecting PID slot %ld TO STC\n", L(back->c.slot));
      tspfConnectPIDFilterToStc(back, f->stc_name);
      Hwl_DebugPrint(HWL_TSPF, 7, "       pPID->c.bEnabled=%ld\n", L(f->c.enabled));
      // Tests the flag of the filter being stopped, which is why it is cleared last, at the end of
      // the function. The returning filter is programmed only if this one was really passing the
      // PID.
      if (f->c.enabled) {
        Hwl_DebugPrint(HWL_TSPF, 7, "       starting PCR PID slot %ld\n", L(back->c.slot));
        tspfSetPIDFilter(back, static_cast<uint32_t>(f->PID), 0);
      }
      back->bPCRPid = 1;
      back->stc_name = f->stc_name;
      back->PID = f->PID;
      back->pPCRPID = nullptr;
      back->bInvertFilter = 0;
    }
    // The STC name is needed for the disconnect, the reconnect and the copy above, so it is wiped
    // after them.
    f->stc_name = -1;
    f->bPCRPid = 0;
    f->pPCRPID = nullptr;
  }
  f->c.enabled = 0;
}

// Gives a filter a PID for its client, after making sure that no other running filter of the pipe
// has the same PID and inversion. A plain filter with that pair blocks the request, while a PCR
// filter gives way and hands its role to this one.
int set_pid_entry(TspfPidRecord* record, TspfPidFilter* f, uint32_t pid, uint32_t invert) {
  // Accepted are 0 to 2 and 16 to 8191, the largest 13-bit PID. The values 3 to 15 are reserved in
  // transport streams.
  if (pid > 8191 || (pid >= 3 && pid <= 15)) return HWL_ERROR_BAD_PARAMETER;
  uint8_t* store = Tspf_PidStore(f);
  const uint32_t pipe = static_cast<uint32_t>(f->pipe);
  for (uint32_t s = 0; s < kTspfPidsPerPipe; ++s) {
    TspfPidFilter* other = Tspf_PidInPipe(store, pipe, s);
    if (other == f || other->c.in_use != 1 || !tspfPidFilterActive(other)) continue;
    if (other->PID != static_cast<int32_t>(pid) || other->bInvertFilter != invert) continue;
    // Nothing has been changed at this point, so a refused request leaves both filters as they
    // were.
    if (!other->bPCRPid) {
      Hwl_DebugPrint(HWL_TSPF, 7, "       PID %04lX(%ld) already set on slot %ld, not setting slot %ld\n", UL(pid),
                     L(pid), L(s), L(f->c.slot));
      return kPidTaken;
    }
    Hwl_DebugPrint(HWL_TSPF, 7, "       found existing PCR PID on slot %ld\n", L(s));
    Hwl_DebugPrint(HWL_TSPF, 7, "       stopping PCR PID slot %ld\n", L(s));
    // The takeover stops the other filter and frees the STC before this filter is connected to it.
    // The name is copied before the other record's is set to -1, and pPCRPID keeps the way back
    // for stop_filter_entry.
    tspfStopPIDFilter(other);
    Hwl_DebugPrint(HWL_TSPF, 7, "       disconnecting STC FROM PID slot %ld\n", L(s));
    tspfDisconnectPIDFilterFromStc(other, other->stc_name);
    other->c.enabled = 0;
    other->bPCRPid = 0;
    f->stc_name = other->stc_name;
    f->pPCRPID = other;
    f->bPCRPid = 1;
    other->stc_name = -1;
    other->pPCRPID = nullptr;
    Hwl_DebugPrint(HWL_TSPF, 7, "       starting PCR PID slot %ld\n", L(f->c.slot));
    Hwl_DebugPrint(HWL_TSPF, 7, "       connecting STC TO PID slot %ld\n", L(f->c.slot));
    tspfConnectPIDFilterToStc(f, f->stc_name);
    break;
  }
  Hwl_DebugPrint(HWL_TSPF, 7, "       programming PID slot %ld on pipe %ld with %04lX\n", L(f->c.slot), L(pipe),
                 UL(pid));
  // Set before the programming below, so the context written at the start already has the output
  // on.
  F(f, kFieldSiOutEn) = 1;
  // The secondary filter is programmed with the same PID but left disabled. Its record gets PID 9,
  // a value refused at the top of this function, so the search for duplicates cannot match it.
  if (record->secondary) {
    TspfPidFilter* second = Tspf_Pid(record->secondary);
    tspfSetPIDFilter(second, pid, 0);
    set_pid_reg(second, pid_reg(second) & ~kPidFilEn);
    second->PID = 9;
  }
  const int r = tspfSetPIDFilter(f, pid, invert);
  // The record takes the new PID only on success; HwlTspf_GetPIDFilter reports from these fields.
  if (r == 0) {
    f->c.enabled = 1;
    f->PID = static_cast<int32_t>(pid);
    f->bInvertFilter = invert;
  }
  return r;
}

// Makes a filter deliver the PCR of a PID to an STC. If a running filter in the pipe already
// passes that PID, the role goes to it and the requesting filter is stopped, with pPCRPID pointing
// at the requester so that it can take over when the other stops.
int set_pcr_entry(TspfPidFilter* f, uint32_t pid, HWL_HANDLE stc) {
  uint8_t* store = Tspf_PidStore(f);
  const uint32_t pipe = static_cast<uint32_t>(f->pipe);
  Hwl_DebugPrint(HWL_TSPF, 7, "       PID slot on entry: %ld on pipe %ld\n", L(f->c.slot), L(pipe));
  TspfPidFilter* target = nullptr;
  for (uint32_t s = 0; s < kTspfPidsPerPipe && !target; ++s) {
    TspfPidFilter* r = Tspf_PidInPipe(store, pipe, s);
    if (r->c.in_use == 1 && tspfPidFilterActive(r) && r->PID == static_cast<int32_t>(pid)) target = r;
  }
  if (target) {
    Hwl_DebugPrint(HWL_TSPF, 7, "       found existing PID match on PID slot %ld\n", L(target->c.slot));
    // A filter that already passes the PID itself hands nothing back to
    // itself at its stop.
    if (target != f) target->pPCRPID = f;
  } else {
    target = f;
  }
  Hwl_DebugPrint(HWL_TSPF, 7, "       programming pid slot %ld on pipe %ld as PCR PID using STC handle %08lX\n",
                 L(target->c.slot), L(pipe), HL(stc));
  uint32_t name = 0;
  // The STC is kept by instance name rather than by handle, because the name is what the connect
  // and disconnect calls take, also later when the handle is no longer at hand.
  if (Stc_GetInstanceName(stc, &name) != 0) return HWL_ERROR_INVALID_HANDLE;
  target->stc_name = static_cast<int32_t>(name);
  Hwl_DebugPrint(HWL_TSPF, 7, "       connecting PID slot %ld TO STC handle %08lX\n", L(target->c.slot), HL(stc));
  // The STC is connected before the PID is programmed, so the clock input is in place when packets
  // start to arrive.
  int result = tspfConnectPIDFilterToStc(target, target->stc_name);
  if (result == 0) {
    target->bPCRPid = 1;
    F(target, kFieldPusiEn) = 0;
    Hwl_DebugPrint(HWL_TSPF, 7, "TSPF:      enabling PID slot %ld with PID %ld\n", L(target->c.slot), L(pid));
    // The target keeps its own inversion, since it may be another client's running filter.
    result = tspfSetPIDFilter(target, pid, target->bInvertFilter);
    target->c.enabled = 1;
    target->PID = static_cast<int32_t>(pid);
    f->c.enabled = 1;
  }
  // The requester stays stopped here; otherwise two slots of the pipe would pass the same PID.
  if (target != f) {
    f->c.enabled = 0;
    tspfStopPIDFilter(f);
  }
  return result;
}

// Ends the PCR use of the pipe. The slot that holds the role may be a different one from the
// filter passed in, as set_pcr_entry can place it on a filter that was already running, so the
// pipe is searched for the flag.
int stop_pcr_entry(TspfPidFilter* f) {
  Hwl_DebugPrint(HWL_TSPF, 7, "        PID filter slot %ld, pPCRPID=%08lX, bPCRPid=%ld\n", L(f->c.slot), HL(f->pPCRPID),
                 L(f->bPCRPid));
  uint8_t* store = Tspf_PidStore(f);
  for (uint32_t s = 0; s < kTspfPidsPerPipe; ++s) {
    TspfPidFilter* r = Tspf_PidInPipe(store, static_cast<uint32_t>(f->pipe), s);
    // The first flagged slot loses its STC but is not stopped here, so another client's filter
    // goes on passing its PID.
    if (r->bPCRPid != 1) continue;
    Hwl_DebugPrint(HWL_TSPF, 7, "        disconnecting PID filter slot %ld from STC\n", L(s));
    tspfDisconnectPIDFilterFromStc(r, r->stc_name);
    r->stc_name = -1;
    r->bPCRPid = 0;
    break;
  }
  // A filter with a pPCRPID link is left running and keeps its PID, because stop_filter_entry
  // still has to act on that link.
  if (!f->pPCRPID) {
    Hwl_DebugPrint(HWL_TSPF, 7, "        stopping PID filter slot %ld\n", L(f->c.slot));
    tspfStopPIDFilter(f);
    f->PID = -1;
    f->c.enabled = 0;
  }
  return 0;
}

// ---- Options and outputs ----

int set_output(TspfPidFilter* f, uint32_t kind) {
  Hwl_DebugPrint(HWL_TSPF, 7, "TSPF: +tspfSetPIDFilterOutput\n");
  uint8_t* store = Tspf_PidStore(f);
  const bool ps = program_pipe(f);
  int result = 0;
  switch (kind) {
    case HWL_STREAM_TRANSPORT:
      Hwl_DebugPrint(HWL_TSPF, 7, "         HWL_STREAM_TRANSPORT\n");
      if (ps) {
        f->mce_ip = static_cast<uint16_t>(Tspf_Parser(store, kParserPsPes));
      } else {
        F(f, kFieldPidType) = kTspfPidTypeTransport;
        f->mce_ip = static_cast<uint16_t>(Tspf_Parser(store, kParserAux));
      }
      break;
    case HWL_STREAM_PES:
      Hwl_DebugPrint(HWL_TSPF, 7, "         HWL_STREAM_PES\n");
      F(f, kFieldPidType) = kTspfPidTypePes;
      if (!ps) {
        const uint32_t wa = Tspf_Parser(store, kParserAudioWa);
        // A filter already on the audio workaround's parser keeps it, since going back to the
        // auxiliary parser would bypass the workaround. An address of 0 means there is none.
        if (wa == 0 || f->mce_ip != (wa & 0xFFFFu)) f->mce_ip = static_cast<uint16_t>(Tspf_Parser(store, kParserAux));
        Hwl_DebugPrint(HWL_TSPF, 7, "             mce_ip=%04lX\n", UL(f->mce_ip));
      }
      break;
    // Kinds that do not fit the pipe's stream type are told apart from kinds that fit but are not
    // implemented: program output gives kWrongStreamType on a transport pipe and kTspfNotSupported
    // on a program pipe.
    case HWL_STREAM_PROGRAM: result = ps ? kTspfNotSupported : kWrongStreamType; break;
    case 0x1000000: result = kTspfNotSupported; break;
    case 0x2000000: result = ps ? kWrongStreamType : kTspfNotSupported; break;
    default: result = HWL_ERROR_BAD_PARAMETER; break;
  }
  if (result == 0) tspfReprogramPIDFilter(f);
  Hwl_DebugPrint(HWL_TSPF, 7, "TSPF: -tspfSetPIDFilterOutput - %08lX\n", UL(static_cast<uint32_t>(result)));
  return result;
}

// ---- Dumps ----

void dump(uint32_t chip, uint32_t absolute_slot, uint32_t pid_register, bool by_slot) {
  const uint32_t reg = rd(chip, pid_register);
  Hwl_DebugPrint(HWL_TSPF, 3, "    PID register offset=%04lX, contents=%08lX\n", UL(pid_register), UL(reg));
  if (by_slot) {
    Hwl_DebugPrint(HWL_TSPF, 3, "        PID       =%04lX(%ld)\n", UL(reg & 0xFFFFu), L(reg & 0xFFFFu));
  } else {
    Hwl_DebugPrint(HWL_TSPF, 3, "        PID       =%04lX\n", UL(reg & 0xFFFFu));
  }
  Hwl_DebugPrint(HWL_TSPF, 3, "        INVERT_FIL=%01lX\n", UL((reg >> 30) & 1u));
  Hwl_DebugPrint(HWL_TSPF, 3, "        PID_FIL_EN=%01lX\n", UL(reg >> 31));
  Hwl_DebugPrint(HWL_TSPF, 3, "    PID context\n");
  for (uint32_t i = 0; i < 8; ++i) {
    Hwl_DebugPrint(HWL_TSPF, 3, "        DWORD %ld=%08lX\n", L(i), UL(tspfReadPidContext(chip, absolute_slot, i)));
  }
}

// The entry frame of the operations on a filter handle: trace, lock,
// handle check.
template <typename Body>
int with_filter(const char* name, HWL_HANDLE handle, Body body) {
  trace_in(name);
  if (!tspfLock()) return trace_out(name, HWL_TSPF_ERROR_NOT_OPEN);
  TspfPidFilter* f = filter_of(handle);
  const int result = f ? body(static_cast<TspfPidRecord*>(handle), f) : HWL_ERROR_INVALID_HANDLE;
  tspfUnlock();
  return trace_out(name, result);
}

}  // namespace

// ---- The context in the hardware ----

uint32_t tspfReadPidContext(uint32_t chip, uint32_t absolute_slot, uint32_t index) {
  const uint32_t a = context_address(absolute_slot, index);
  wr(chip, kRegContextAddress, a | 0x4000F000u);
  const uint32_t v = rd(chip, kRegContextData);
  wr(chip, kRegContextAddress, a | 0x4000F000u);
  return v;
}

void tspfWritePidContext(uint32_t chip, uint32_t absolute_slot, uint32_t index, uint32_t value, uint32_t mask,
                         bool raw) {
  const uint32_t a = context_address(absolute_slot, index);
  // The mask goes to bits 12 to 15 and picks the bytes to be written, so mask 4 (0x4000) touches
  // byte 2 alone. Bit 31 marks a write, and it is dropped again by the last address write.
  wr(chip, kRegContextAddress, a | (mask & 0xFu) << 12 | 0x80000000u | (raw ? 0x40000000u : 0));
  wr(chip, kRegContextData, value);
  wr(chip, kRegContextAddress, a);
}

// Packs the record into the eight context dwords without touching the chip, so it also serves to
// find out whether anything has changed.
void tspfBuildPidContext(const TspfPidFilter* f, uint32_t words[8]) {
  for (uint32_t i = 0; i < 8; ++i) words[i] = 0;
  for (uint32_t k = 0; k < kFieldCount; ++k) {
    const TspfPidFieldPlace& p = kTspfPidFieldPlaces[k];
    // Values are cut to their width so that a large one cannot spill into its neighbour: 5 in a
    // two-bit field is stored as 1. The widths in the table must stay below 32 for the shift to be
    // defined.
    words[p.word] |= (f->field[k] & ((1u << p.width) - 1u)) << p.shift;
  }
  words[0] |= kTspfAfExtrEn;
  for (uint32_t b = 0; b < 4; ++b) words[6] |= (f->word6[b] & 0xFFu) << (8 * b);
  // Assigned, not or-ed, so this replaces whatever the table put in dword 7. Parser address 0x123
  // with index 5 gives 0x00050123.
  words[7] = (f->mce_ip & 0x7FFu) | (f->field[kFieldPidIndex] & 0x7Fu) << 16;
}

void tspfWritePidFilterContext(TspfPidFilter* f) {
  uint32_t words[8];
  tspfBuildPidContext(f, words);
  const uint32_t chip = Tspf_PidChip(f), slot = Tspf_PidAbsoluteSlot(f);
  for (uint32_t i = 0; i < 8; ++i) tspfWritePidContext(chip, slot, i, words[i], 0xF);
  // The saved image is what set_for_ts compares against, so full context writes should go through
  // here.
  std::memcpy(f->image, words, sizeof words);
}

// ---- Operations on a filter ----

bool tspfPidFilterActive(const TspfPidFilter* f) { return (pid_reg(f) & kPidFilEn) != 0; }
// Reads the type from the chip's context, bits 22 and 23 of dword 0, not from the record's field.
uint32_t tspfPidTypeOf(const TspfPidFilter* f) {
  return (tspfReadPidContext(Tspf_PidChip(f), Tspf_PidAbsoluteSlot(f), 0) >> 22) & 3u;
}
uint32_t tspfSiOutEnOf(const TspfPidFilter* f) {
  return (tspfReadPidContext(Tspf_PidChip(f), Tspf_PidAbsoluteSlot(f), 0) >> 7) & 1u;
}
uint32_t tspfEnabledSectionFilters(const TspfPidFilter* f) {
  return static_cast<uint32_t>(tspfCountEnabledSectionFilters(const_cast<TspfPidFilter*>(f)));
}

// Disables the filter and detaches its buffer indexes, and returns 1 if it was running, else 0.
// The PID and inversion stay in the register. The detaching is also done for a filter that was
// already off.
int tspfStopPIDFilter(void* object) {
  TspfPidFilter* f = Tspf_Pid(object);
  const uint32_t chip = Tspf_PidChip(f), slot = Tspf_PidAbsoluteSlot(f);
  const uint32_t reg = pid_reg(f);
  const bool active = (reg & kPidFilEn) != 0;
  if (active) {
    tspfCheckPIDFilterConnection(f, "tspfStopPIDFilter");
    set_pid_reg(f, reg & ~kPidFilEn);
    // Gives packets already in the filter time to drain before the indexes below change under
    // them.
    Tspf_BusyWait(process_context(), 30);
  }
  // Seven one-bits mean no buffer. The mask limits the write to the byte concerned, and the read
  // before it keeps that byte's top bit.
  tspfWritePidContext(chip, slot, 7, tspfReadPidContext(chip, slot, 7) | 0x7Fu << 16, 4);
  tspfWritePidContext(chip, slot, 1, tspfReadPidContext(chip, slot, 1) | 0x7Fu | 0x7Fu << 8, 3);
  // Bit 2 is pulsed: set, then cleared in a second write, with the other bits of the register
  // kept.
  wr(chip, kRegOutput, rd(chip, kRegOutput) | 4u);
  wr(chip, kRegOutput, rd(chip, kRegOutput) & ~4u);
  // The record follows the chip, so a later start has to restore the PID index from si_element.
  F(f, kFieldPidIndex) = kNoElement;
  F(f, kFieldAfIndex) = kNoElement;
  return active ? 1 : 0;
}

// Restores the buffer index that the stop wiped, writes the whole context and sets the enable bit
// last, so that no packet meets a half-written context. The PID must already be in the register.
void tspfStartPIDFilter(TspfPidFilter* f) {
  tspfCheckPIDFilterConnection(f, "tspfStartPIDFilter");
  F(f, kFieldPidIndex) = static_cast<uint8_t>(f->si_element);
  tspfWritePidFilterContext(f);
  set_pid_reg(f, pid_reg(f) | kPidFilEn);
}

void tspfReprogramPIDFilter(TspfPidFilter* f) {
  // A stopped filter needs nothing here: its changed record goes to the chip at the next start.
  if (!tspfPidFilterActive(f)) return;
  tspfStopPIDFilter(f);
  tspfStartPIDFilter(f);
}

// Brings a filter to its defaults: stopped, no PID, PES type, section checks on and output off.
// c.enabled is left alone, so callers set or clear it themselves.
void tspfResetPIDFilter(TspfPidFilter* f) {
  tspfStopPIDFilter(f);
  f->stc_name = -1;
  f->bPCRPid = 0;
  set_pid_reg(f, 0);
  std::memset(f->field, 0, sizeof f->field);
  std::memset(f->word6, 0, sizeof f->word6);
  F(f, kFieldAfIndex) = kNoElement;
  F(f, kFieldPidIndex) = kNoElement;
  f->si_element = kNoElement;
  F(f, kFieldPidType) = kTspfPidTypePes;
  F(f, kFieldPusiEn) = 1;
  F(f, kFieldSecTeiEn) = 1;
  F(f, kFieldSecCcEn) = 1;
  F(f, kFieldSecSplEn) = 1;
  F(f, kFieldSplEn) = 0;
  F(f, kFieldSiOutEn) = 0;
  F(f, kFieldOption7) = 0;
  f->mce_ip = static_cast<uint16_t>(Tspf_Parser(Tspf_PidStore(f), kParserAux));
  tspfWritePidFilterContext(f);
  // -1 equals no valid PID, so searches by PID pass over a reset filter.
  f->PID = -1;
}

int tspfInitPidFilter(void* object, uint32_t pipe, uint32_t slot) {
  TspfPidFilter* f = Tspf_Pid(object);
  f->pipe = static_cast<int32_t>(pipe);
  f->instance = 0;
  // Pipes are 128 bytes apart, slots 4: pipe 1, slot 3 gives 0x74C4 + 0x80 + 0xC = 0x7550. This
  // has to come before the first register access of the filter.
  f->pid_register = kRegPidBase + 128 * pipe + 4 * slot;
  // With the enable bit cleared here, the stop inside the reset finds the filter inactive and
  // skips the connection check and the wait.
  set_pid_reg(f, 0);
  tspfResetPIDFilter(f);
  return 0;
}

int tspfSetPIDFilter(TspfPidFilter* f, uint32_t pid, uint32_t invert) {
  Hwl_DebugPrint(HWL_TSPF, 7, "      +tspfSetPIDFilter\n");
  // Stays the result when the pipe has neither a transport nor a program stream as input, in which
  // case nothing is programmed.
  int result = kNoStreamType;
  const uint32_t type = stream_type_of(f);
  if (type == HWL_STREAM_TRANSPORT) result = set_for_ts(f, pid, invert);
  if (type == HWL_STREAM_PROGRAM) result = set_for_ps(f, pid, invert);
  Hwl_DebugPrint(HWL_TSPF, 7, "      -tspfSetPIDFilter\n");
  return result;
}

// Changes one option in the record and restarts a running filter to apply it. Most options are
// reduced to 0 or 1, while 5 and 6 keep the low eight bits, so 0x1FF becomes 0xFF.
int tspfSetPIDFilterOption(TspfPidFilter* f, uint32_t option, uint32_t value) {
  Hwl_DebugPrint(HWL_TSPF, 7, "TSPF: +tspfSetPIDFilterOption\n");
  const uint8_t on = value != 0 ? 1 : 0;
  int result = 0;
  switch (option) {
    case 0: F(f, kFieldPusiEn) = on; break;
    case 1: F(f, kFieldSecCcEn) = on; break;
    case 2: F(f, kFieldSecTeiEn) = on; break;
    case 3: F(f, kFieldSecSplEn) = on; break;
    // Accepted without a change to the record; a running filter is still restarted below.
    case 4: break;
    case 5: F(f, kFieldOption5) = static_cast<uint8_t>(value); break;
    case 6: F(f, kFieldOption6) = static_cast<uint8_t>(value); break;
    case 7: F(f, kFieldOption7) = on; break;
    case 8: F(f, kFieldOption8) = on; break;
    case 9: F(f, kFieldSplEn) = on; break;
    // A preset that ignores the value: it selects the PES parser and switches off the section
    // checks in one restart.
    case 10:
      f->mce_ip = static_cast<uint16_t>(Tspf_Parser(Tspf_PidStore(f), kParserPes));
      F(f, kFieldOption7) = 1;
      F(f, kFieldPusiEn) = 0;
      F(f, kFieldSecCcEn) = 0;
      F(f, kFieldSecTeiEn) = 0;
      F(f, kFieldSecSplEn) = 0;
      F(f, kFieldSplEn) = 0;
      F(f, kFieldTeiDrop) = 0;
      break;
    default: result = HWL_ERROR_BAD_PARAMETER; break;
  }
  if (result == 0) tspfReprogramPIDFilter(f);
  Hwl_DebugPrint(HWL_TSPF, 7, "TSPF: -tspfSetPIDFilterOption\n");
  return result;
}

int tspfSetPIDFilterOutput(void* object, uint32_t kind) { return set_output(Tspf_Pid(object), kind); }

// Opens one given slot of the owner's pipe exclusively, under that slot's own handle record, and
// resets it. Returns null if the slot cannot be had.
TspfPidFilter* tspfTakePIDSlot(TspfPidRecord* owner, uint32_t slot, uint32_t name) {
  TspfHandleTable* t = owner->r.table;
  // The pipe number comes from the distance into the table's pipe array, so owner->pipe must point
  // into that same table.
  const uint32_t pipe = static_cast<uint32_t>(owner->pipe - t->pipe);
  TspfPidRecord* record = &t->pid[pipe][slot];
  HwlTspfObjectHeader* object = nullptr;
  uint32_t exist = 0;
  if (!tspfAllocObject(record->r.object, 1, kTspfPidStride, name, HWL_MODE_EXCLUSIVE, &exist, &object, &record->r)) {
    return nullptr;
  }
  TspfPidFilter* f = Tspf_Pid(object);
  tspfResetPIDFilter(f);
  return f;
}

bool tspfFreePIDFilter(TspfRecord* record, TspfPidFilter* f) {
  return tspfReleaseObject(&f->c, HwlTspfTag("_PID"), record);
}

// Cleans up after the last close: it gives back the audio workaround and the secondary filter,
// where present, then sets the filter up afresh. The pointers in the record are nulled so that a
// later opening of the slot does not inherit them.
void tspfReleasePIDFilter(TspfPidRecord* record, TspfPidFilter* f) {
  if (HwlTspfObjectHeader* wa = record->audio_wa) {
    const uint32_t address = *reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(wa) + kTspfAudioWaAddresses);
    // The address word in the chip's data memory is zeroed while the workaround object is still
    // held, before another owner can get it.
    Tspf_MceWriteData(Tspf_PidChip(f), address, 0);
    if (TspfRecord* own = tspfGetHandle(wa)) tspfReleaseObject(wa, HwlTspfTag("441k"), own);
    record->audio_wa = nullptr;
  }
  if (HwlTspfObjectHeader* second = record->secondary) {
    if (TspfRecord* own = tspfGetHandle(second)) tspfFreePIDFilter(own, Tspf_Pid(second));
    tspfResetPIDFilter(Tspf_Pid(second));
    record->secondary = nullptr;
  }
  tspfInitPidFilter(f, static_cast<uint32_t>(f->pipe), f->c.slot);
}

int tspfConnectPIDFilterToStc(TspfPidFilter* f, int32_t stc_name) {
  HwlProcessContext* context = process_context();
  const uint32_t name = static_cast<uint32_t>(stc_name);
  // The old PCR input is cleared first, so the STC does not run on a previous slot if the new one
  // is refused.
  Stc_ClearPcrInput(name, context);
  return Stc_SetPcrInput(name, context, static_cast<uint32_t>(f->pipe), Tspf_PidAbsoluteSlot(f)) == 0 ? 0 : kStcRefused;
}

// The disconnect goes by STC name alone; the filter argument plays no part, so the caller must
// pass the name of the STC this filter really holds.
void tspfDisconnectPIDFilterFromStc(TspfPidFilter*, int32_t stc_name) {
  Stc_ClearPcrInput(static_cast<uint32_t>(stc_name), process_context());
}

// ---- What the pipe asks of its filters ----

int tspfTakeFixedPSFilter(void* pipe_object, uint32_t slot) {
  auto* pipe = static_cast<HwlTspfObjectHeader*>(pipe_object);
  TspfHandleTable* t = Tspf_Process().table;
  if (!t || slot < 30 || slot > 31) return HWL_ERROR_BAD_PARAMETER;
  TspfPidRecord* record = &t->pid[pipe->slot][slot];
  HwlTspfObjectHeader* object = nullptr;
  uint32_t exist = 0;
  if (record->r.object->in_use || !tspfAllocObject(record->r.object, 1, kTspfPidStride, 0xFFFFFFFFu, HWL_MODE_EXCLUSIVE,
                                                   &exist, &object, &record->r)) {
    return HWL_ERROR_OUT_OF_RESOURCE;
  }
  TspfPidFilter* f = Tspf_Pid(object);
  f->c.enabled = 1;
  // The reset leaves c.enabled as set above, so the order of these two lines does not matter to
  // the flag.
  tspfResetPIDFilter(f);
  if (program_pipe(f)) {
    uint8_t* store = Tspf_PidStore(f);
    if (slot == 31) {
      set_pid_reg(f, (pid_reg(f) & ~(0xFFFFu | kInvertFil)) | 0x1FFFu);
      F(f, kFieldPgmCodeMonEn) = 1;
      f->mce_ip = static_cast<uint16_t>(Tspf_Parser(store, kParserGetByteCntxt));
    } else {
      F(f, kFieldPidType) = kTspfPidTypeTransport;
      f->mce_ip = static_cast<uint16_t>(Tspf_Parser(store, kParserSkipPes));
    }
    // Start copies si_element into the index field, so without this the filter would start with
    // the no-buffer mark left by the reset.
    f->si_element = 0;
    tspfStartPIDFilter(f);
  }
  return 0;
}

int tspfRemoveFixedPSFilter(void* pipe_object, uint32_t slot) {
  auto* pipe = static_cast<HwlTspfObjectHeader*>(pipe_object);
  TspfHandleTable* t = Tspf_Process().table;
  if (!t || slot < 30 || slot > 31) return HWL_ERROR_BAD_PARAMETER;
  TspfPidRecord* record = &t->pid[pipe->slot][slot];
  TspfPidFilter* f = Tspf_Pid(record->r.object);
  tspfFreePIDFilter(&record->r, f);
  // The record lies in the shared store and outlives its release, so the filter can still be
  // stopped and reset through the same pointer.
  tspfResetPIDFilter(f);
  return 0;
}

// Turns descrambling on for a filter in use on this PID and restarts it if it is running. The flag
// is cleared again in set_for_ts, when a PID outside the list is set.
int tspfReevaluateDescrambling(void* object, uint32_t pid) {
  TspfPidFilter* f = Tspf_Pid(object);
  if (f->c.in_use == 1 && f->PID == static_cast<int32_t>(pid)) {
    F(f, kFieldDescrambled) = 1;
    tspfReprogramPIDFilter(f);
  }
  return 0;
}

// ---- Public entries ----

int HwlTspf_OpenPIDFilter(HWL_HANDLE pipe_handle, HWL_HANDLE* filter, uint32_t name, uint32_t mode, uint32_t* exist) {
  static constexpr const char* kName = "HwlTspf_OpenPIDFilter";
  trace_in(kName);
  if (!tspfLock()) return trace_out(kName, HWL_TSPF_ERROR_NOT_OPEN);
  int result = 0;
  HwlTspfObjectHeader* pipe = Tspf_ObjectOf(pipe_handle, HwlTspfTag("pipe"));
  if (!pipe) {
    result = HWL_ERROR_INVALID_HANDLE;
  } else if (!filter || !exist) {
    result = HWL_ERROR_NULL_POINTER;
  } else {
    auto* record = static_cast<TspfPipeRecord*>(pipe_handle);
    uint8_t* store = record->r.store;
    // A temporary record collects the open count, because the slot, and with it the handle record
    // to use, is not known until the allocation is done. The count is then added to the slot's own
    // record.
    TspfRecord counting = {nullptr, 0, record->r.table, store};
    HwlTspfObjectHeader* object = nullptr;
    uint32_t existed = 0;
    if (!tspfAllocObject(Tspf_Object(store, Tspf_PidOffset(pipe->slot, 0)), kTspfPidsPerPipe, kTspfPidStride, name,
                         mode, &existed, &object, &counting)) {
      *exist = existed;
      // With existed set, the named filter is there but cannot be shared in this mode; otherwise
      // no slot was free.
      result = existed ? HWL_ERROR_NOT_SHARED : HWL_ERROR_OUT_OF_RESOURCE;
    } else {
      *exist = existed;
      TspfRecord* own = tspfGetHandle(object);
      own->count += counting.count;
      TspfPidFilter* f = Tspf_Pid(object);
      // A further open of a shared filter must not reset it, as that would stop it for the client
      // already using it.
      if (object->open_count == 1) tspfResetPIDFilter(f);
      Hwl_DebugPrint(HWL_TSPF, 7, "       allocated PID slot %ld on pipe slot %ld\n", L(object->slot), L(pipe->slot));
      *filter = own;
    }
  }
  tspfUnlock();
  return trace_out(kName, result);
}

int HwlTspf_ClosePIDFilter(HWL_HANDLE filter) {
  return with_filter("HwlTspf_ClosePIDFilter", filter, [&](TspfPidRecord* record, TspfPidFilter* f) {
    // Section filters depend on their PID filter, so the close is refused until they are disabled.
    if (tspfEnabledSectionFilters(f) != 0) {
      Hwl_DebugPrint(HWL_TSPF, 3, "     section filters still open on PID filter!%ld\n", L(f->c.slot));
      return kSectionFiltersOpen;
    }
    if (!tspfFreePIDFilter(&record->r, f)) return HWL_ERROR_INVALID_HANDLE;
    // With other openers left, the filter keeps running; the cleanup waits for the last close.
    if (f->c.open_count == 0) {
      Hwl_DebugPrint(HWL_TSPF, 7, "       freed PID slot %ld on pipe %ld\n", L(f->c.slot), static_cast<long>(f->pipe));
      tspfReleasePIDFilter(record, f);
      f->c.enabled = 0;
    }
    return 0;
  });
}

int HwlTspf_SetPIDFilter(HWL_HANDLE filter, uint32_t pid, uint32_t invert) {
  return with_filter("HwlTspf_SetPIDFilter", filter,
                     [&](TspfPidRecord* record, TspfPidFilter* f) { return set_pid_entry(record, f, pid, invert); });
}

int HwlTspf_SetPIDFilterOption(HWL_HANDLE filter, uint32_t option, uint32_t value) {
  return with_filter("HwlTspf_SetPIDFilterOption", filter,
                     [&](TspfPidRecord*, TspfPidFilter* f) { return tspfSetPIDFilterOption(f, option, value); });
}

int HwlTspf_StartPIDFilter(HWL_HANDLE filter) {
  return with_filter("HwlTspf_StartPIDFilter", filter, [&](TspfPidRecord*, TspfPidFilter* f) {
    // Turns the output on and starts with the PID and inversion still in the register, which a
    // stop leaves in place.
    F(f, kFieldSiOutEn) = 1;
    tspfStartPIDFilter(f);
    Hwl_DebugPrint(HWL_TSPF, 7, "       starting PID slot %ld on pipe %ld\n", L(f->c.slot), static_cast<long>(f->pipe));
    return 0;
  });
}

int HwlTspf_StopPIDFilter(HWL_HANDLE filter) {
  return with_filter("HwlTspf_StopPIDFilter", filter, [&](TspfPidRecord*, TspfPidFilter* f) {
    stop_filter_entry(f);
    return 0;
  });
}

int HwlTspf_GetPIDFilter(HWL_HANDLE filter, uint32_t* pid, uint32_t* invert) {
  return with_filter("HwlTspf_GetPIDFilter", filter, [&](TspfPidRecord*, TspfPidFilter* f) {
    if (!pid || !invert) return HWL_ERROR_NULL_POINTER;
    // Without a PID set, or after a stop, the caller's variables are left untouched.
    if (!f->c.enabled) return kNoPidSet;
    *pid = static_cast<uint32_t>(f->PID);
    *invert = f->bInvertFilter;
    return 0;
  });
}

int HwlTspf_SetPCRPIDFilter(HWL_HANDLE filter, uint32_t pid, HWL_HANDLE stc) {
  return with_filter("HwlTspf_SetPCRPIDFilter", filter,
                     [&](TspfPidRecord*, TspfPidFilter* f) { return set_pcr_entry(f, pid, stc); });
}

int HwlTspf_StopPCRPIDFilter(HWL_HANDLE filter) {
  return with_filter("HwlTspf_StopPCRPIDFilter", filter,
                     [&](TspfPidRecord*, TspfPidFilter* f) { return stop_pcr_entry(f); });
}

int HwlTspf_GetPIDSlotFromHandle(HWL_HANDLE filter, uint32_t* slot) {
  // Returns the slot number counted across the pipes, as the context and STC calls use it, not the
  // number within the pipe.
  return with_filter("HwlTspf_GetPIDSlotFromHandle", filter, [&](TspfPidRecord*, TspfPidFilter* f) {
    if (!slot) return HWL_ERROR_NULL_POINTER;
    *slot = Tspf_PidAbsoluteSlot(f);
    return 0;
  });
}

int HwlTspf_DumpPIDFilter(HWL_HANDLE filter) {
  return with_filter("HwlTspf_DumpPIDFilter", filter, [&](TspfPidRecord*, TspfPidFilter* f) {
    Hwl_DebugPrint(HWL_TSPF, 3, "TSPF: Dumping Context for PID filter slot %ld on pipe %ld\n", L(f->c.slot),
                   static_cast<long>(f->pipe));
    dump(Tspf_PidChip(f), Tspf_PidAbsoluteSlot(f), f->pid_register, false);
    return 0;
  });
}

int HwlTspf_DumpPIDFilterBySlot(uint32_t pipe, uint32_t slot) {
  // Works without a filter handle, on chip 0. With 32 slots to a pipe, pipe 1, slot 3 is absolute
  // slot 35, and its register is 0x74C4 + 4 * 35 = 0x7550, as in tspfInitPidFilter.
  const uint32_t absolute = (slot + kTspfPidsPerPipe * pipe) & 0x7Fu;
  Hwl_DebugPrint(HWL_TSPF, 3, "TSPF: Dumping Context for PID filter slot %ld\n", L(absolute));
  dump(0, absolute, kRegPidBase + 4 * absolute, true);
  return 0;
}

int HwlTspf_WritePIDFilterDWORD(uint32_t pipe, uint32_t slot, uint32_t index, uint32_t dword, uint32_t mask) {
  Hwl_DebugPrint(HWL_TSPF, 3, "TSPF:  pipe=%ld, pid=%ld, index=%ld, dword=%08lX, mask=%lX\n", L(pipe), L(slot),
                 L(index), UL(dword), UL(mask));
  // Writes straight to the chip and leaves the record and its image as they were, so the next
  // start of the filter overwrites this value. Slot and index are masked to their ranges: index 9
  // becomes 1.
  tspfWritePidContext(0, (slot + kTspfPidsPerPipe * pipe) & 0x7Fu, index & 7u, dword, mask, true);
  return 0;
}
