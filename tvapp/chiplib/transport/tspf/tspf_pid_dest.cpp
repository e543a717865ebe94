// Where a PID filter's packets go: a stream-interface element (shared by
// the filters that write into it, counted per element), the secondary
// filter of an I2S audio PES destination, the S/PDIF audio PES
// destination, an STC; the drain before a stream interface is let go, the
// connection checks of start and stop, and the checkpoints a PID filter
// can arm.
#include <atomic>

#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/fw/fw_hkd.h"
#include "tvapp/chiplib/transport/tspf/tspf_pid.h"
#include "tvapp/chiplib/transport/tspf/tspf_section.h"
#include "tvapp/chiplib/transport/si/hwl_si.h"
#include "hwaccess/uapi/vyr_print_args.h"

namespace {

// Routes a PID filter's output: tspfSetPIDFilterDestination picks the stream-interface or the STC
// path by destination type. A stream-interface connect obtains an element index, raises that
// element's shared use count and writes the index into the filter's context; a disconnect lowers
// the count, and the last user drains the hardware pointers before the interface is let go. For
// I2S audio PES the element belongs to a second filter, which the handle's record keeps until the
// disconnect. The checkpoint functions use their own objects and registers and take only the
// absolute slot from a filter.
constexpr uint32_t kNoElement = kTspfNoStreamBuffer;
// Only these two sub_kind values alter the path through connect_si; with others the filter itself
// is connected and no option is touched.
constexpr uint32_t kSpdifAudioPes = 4, kI2sAudioPes = 5;
// An ordinary open can occupy this slot too, and an I2S audio PES connect is then refused.
constexpr uint32_t kSecondarySlot = 29;
// A filter running on PID 0x34 has 0x80000034 in its PID register; clearing this bit leaves 0x34
// programmed but off.
constexpr uint32_t kPidFilEn = 1u << 31;
constexpr int kAlreadyConnected = 16;
constexpr uint32_t kSiPoint = 0x100000;

using vyr::L;
unsigned long HL(const void* p) { return static_cast<unsigned long>(reinterpret_cast<uintptr_t>(p)); }
HwlProcessContext* process_context() { return Tspf_Process().table ? Tspf_Process().table->context : nullptr; }

uint32_t rd(uint32_t chip, uint32_t reg) { return VyrCore_ReadReg32(static_cast<int>(chip), reg); }
// The fence keeps later memory accesses from being ordered ahead of the register write.
void wr(uint32_t chip, uint32_t reg, uint32_t v) {
  VyrCore_WriteReg32(static_cast<int>(chip), reg, v);
  std::atomic_thread_fence(std::memory_order_seq_cst);
}

// Context word 0's 1394 fields of a filter, written straight into the
// hardware word and read back until they show (each try after 30 us while
// the filter runs; bounded like the drain).
void apply_1394(TspfPidFilter* f, uint32_t spts, uint32_t count_packets, uint32_t hsdp) {
  // The record is updated along with the hardware word, because a later reprogramming builds the
  // context from these fields and would otherwise bring the old values back.
  f->field[kFieldSptsIndxSel] = static_cast<uint8_t>(spts & 3u);
  f->field[kFieldCntPacket] = static_cast<uint8_t>(count_packets);
  f->field[kFieldPusiEn] = 0;
  f->field[kFieldTnfHsdpEn] = static_cast<uint8_t>(hsdp & 1u);
  const uint32_t chip = Tspf_PidChip(f), slot = Tspf_PidAbsoluteSlot(f);
  // These are the places kTspfPidFieldPlaces gives. Bit 31 (PUSI_EN) is in the mask but not in the
  // wanted value, so it is forced to 0. With spts 2, count_packets 1 and hsdp 1 the wanted value
  // is 0x08040040.
  constexpr uint32_t kMask = 3u << 26 | 1u << 18 | 1u << 31 | 1u << 6;
  const uint32_t want = (spts & 3u) << 26 | (count_packets & 1u) << 18 | (hsdp & 1u) << 6;
  for (uint32_t tries = 0; tries < kTspfDrainPolls; ++tries) {
    const uint32_t w0 = tspfReadPidContext(chip, slot, 0);
    // Comparing before writing means that a word already right is not written, and that a write is
    // confirmed by the read of the following round.
    if ((w0 & kMask) == want) return;
    tspfWritePidContext(chip, slot, 0, (w0 & ~kMask) | want, 0xF);
    if (tspfPidFilterActive(f)) Tspf_BusyWait(process_context(), 30);
  }
  Hwl_DebugPrint(HWL_TSPF, 3, "TSPF: PID slot %ld: the 1394 fields did not take\n", L(f->c.slot));
}

void print_1394(TspfPidFilter* primary, TspfPidFilter* secondary) {
  Hwl_DebugPrint(HWL_TSPF, 7, "       Primary   PID filter i1394_en=%ld\n", L(primary->i1394_en));
  Hwl_DebugPrint(HWL_TSPF, 7, "       Secondary PID filter i1394_en=%ld\n", L(secondary->i1394_en));
}

// Moves the pipe's 1394 output from one filter to the other.
void move_1394(TspfPidFilter* from, TspfPidFilter* to, TspfPidFilter* primary, TspfPidFilter* secondary,
               const char* what) {
  Hwl_DebugPrint(HWL_TSPF, 7, "%s", what);
  print_1394(primary, secondary);
  // The values must be copied before the source is zeroed; the hardware calls below take them from
  // the records.
  to->spts_index = from->spts_index;
  to->i1394_en = from->i1394_en;
  from->spts_index = 0;
  from->i1394_en = 0;
  // The old filter's bits are cleared before the new one's are set, so that the two do not carry
  // the 1394 output together.
  apply_1394(from, 0, 0, 0);
  apply_1394(to, to->spts_index, 1, to->i1394_en);
  print_1394(primary, secondary);
}

// The stream interface answers 0, not 16, when the processor connects as
// a source that is connected already; the count of an element is shared by
// every writer of this processor (PID filters, section filters' DATA and
// STATUS buffers, PVR units), so a fresh connection keeps it while any of
// them still writes into the element, and the first of them to disconnect
// does not release the element under the others.
bool element_written(uint8_t* store, uint32_t element) {
  if (Tspf_ElementUseCount(store, element) == 0) return false;
  for (uint32_t p = 0; p < kTspfPipesReserved; ++p) {
    for (uint32_t s = 0; s < kTspfPidsPerPipe; ++s) {
      const TspfPidFilter* other = Tspf_PidInPipe(store, p, s);
      // Without the in_use test, an element number left in a record nobody holds would pass for a
      // writer.
      if (other->c.in_use == 1 && other->si_element == element) return true;
    }
  }
  for (uint32_t s = 0; s < kTspfPsiCount; ++s) {
    const TspfSectionFilter* psi = Tspf_Psi(Tspf_Object(store, kTspfPsis + s * kTspfPsiStride));
    if (psi->h.in_use == 1 && (psi->data_element == element || psi->status_element == element)) return true;
  }
  for (uint32_t s = 0; s < kTspfPvrsReserved; ++s) {
    const uint32_t at = kTspfPvrs + s * kTspfPvrStride;
    if (Tspf_Object(store, at)->in_use == 1 && Tspf_Word(store, at + kTspfPvrBufferIndex) == element) return true;
  }
  return false;
}

// For I2S audio PES, `target` becomes the secondary filter, which owns the interface and element
// while f has none; otherwise it is f. The use count rises only after the interface has given an
// element, so a refusal there leaves the count alone.
int connect_si(TspfPidRecord* record, TspfPidFilter* f, HWL_HANDLE si, uint32_t sub_kind) {
  uint8_t* store = Tspf_PidStore(f);
  TspfPidFilter* target = f;
  bool took_secondary = false;
  if (sub_kind == kI2sAudioPes) {
    Hwl_DebugPrint(HWL_TSPF, 7, "TSPF:  HWL_TSPF_I2S_AUDIO_PES\n");
    if (!record->secondary) {
      // The slot is taken before f is changed, so a refusal here leaves the primary filter as it
      // was.
      TspfPidFilter* second = tspfTakePIDSlot(record, kSecondarySlot, 0);
      if (!second) return HWL_ERROR_OUT_OF_RESOURCE;
      tspfInitPidFilter(second, static_cast<uint32_t>(second->pipe), second->c.slot);
      record->secondary = &second->c;
      took_secondary = true;
    }
    TspfPidFilter* second = Tspf_Pid(record->secondary);
    const int r = tspfSetPIDFilterOption(f, 4, 1);
    if (r != 0) {
      // Only a secondary taken by this call is given back; one kept from an earlier connect stays
      // in the record.
      if (took_secondary) {
        if (TspfRecord* own = tspfGetHandle(&second->c)) tspfFreePIDFilter(own, second);
        tspfResetPIDFilter(second);
        record->secondary = nullptr;
      }
      return r;
    }
    f->field[kFieldI2sAudioPes] = 1;
    tspfReprogramPIDFilter(f);
    if (f->spts_index != 0) move_1394(f, second, f, second, "       CONNECT:\n");
    // These two lines change only the record. The context is written at the end, once the element
    // index is known.
    second->field[kFieldSiOutEn] = 1;
    second->mce_ip = static_cast<uint16_t>(Tspf_Parser(store, kParserAux));
    target = second;
  } else if (sub_kind == kSpdifAudioPes) {
    Hwl_DebugPrint(HWL_TSPF, 7, "TSPF:  HWL_TSPF_SPDIF_AUDIO_PES\n");
    const int r = tspfSetPIDFilterOption(f, 4, 1);
    if (r != 0) return r;
  }
  uint32_t element = kNoElement;
  int r = Si_SourceConnect(si, HWL_TSPF, kSiPoint, &element);
  if (r == kAlreadyConnected) {
    r = Si_GetStreamBufferIndexFromHandle(si, &element);
    if (r != 0) return r;
  } else if (r != 0) {
    return r;
  } else if (!element_written(store, element)) {
    // A count left over with no writer behind it restarts: a stale 2 becomes 0 here and 1 below,
    // so that the matching disconnect can release the element.
    Tspf_ElementUseCount(store, element) = 0;
  }
  Hwl_DebugPrint(HWL_TSPF, 7, "TSPF:  PID slot %ld, pipe %ld CONNECTED to SI index %ld\n", L(target->c.slot),
                 static_cast<long>(target->pipe), L(element));
  ++Tspf_ElementUseCount(store, element);
  target->si = si;
  target->si_element = element & 0x7Fu;
  // Both indexes lie in context word 1. For element 5, bits 0 to 6 hold 5 and bits 8 to 14 hold
  // 127, which is 0x7F05 with the flag bits 7 and 15 clear.
  target->field[kFieldAfIndex] = kNoElement;
  target->field[kFieldPidIndex] = static_cast<uint8_t>(element & 0x7Fu);
  if (sub_kind == kI2sAudioPes && tspfPidFilterActive(f)) {
    tspfSetPIDFilter(target, static_cast<uint32_t>(f->PID), 0);
    // The secondary gets the primary's PID but must not run, so the enable bit is cleared after
    // programming.
    wr(Tspf_PidChip(target), target->pid_register, rd(Tspf_PidChip(target), target->pid_register) & ~kPidFilEn);
    target->PID = 9;
  } else {
    tspfReprogramPIDFilter(target);
  }
  if (tspfPidFilterActive(target)) tspfCheckPIDFilterConnection(target, "tspfSetPIDFilterDestination");
  return 0;
}

// Takes down the secondary first, then option 4, then the filter's own element. After an I2S audio
// PES connect f normally has no element and the function ends at that test.
int disconnect_si(TspfPidRecord* record, TspfPidFilter* f) {
  uint8_t* store = Tspf_PidStore(f);
  if (HwlTspfObjectHeader* object = record->secondary) {
    TspfPidFilter* second = Tspf_Pid(object);
    Hwl_DebugPrint(HWL_TSPF, 7, "       DISCONNECT:\n");
    print_1394(f, second);
    f->spts_index = second->spts_index;
    f->i1394_en = second->i1394_en;
    second->spts_index = 0;
    second->i1394_en = 0;
    apply_1394(second, 0, 0, 0);
    apply_1394(f, f->spts_index, 1, f->i1394_en);
    print_1394(f, second);
    // The hardware must have dropped the element index before the interface is disconnected, or
    // the filter could still write into it.
    if (!tspfDrainPIDFilter(second)) return HWL_ERROR_STILL_STREAMING;
    if (second->si) Si_SourceDisconnect(second->si);
    // The zero test keeps the unsigned count from wrapping.
    if (second->si_element != kNoElement && Tspf_ElementUseCount(store, second->si_element) != 0) {
      --Tspf_ElementUseCount(store, second->si_element);
    }
    if (TspfRecord* own = tspfGetHandle(object)) tspfFreePIDFilter(own, second);
    tspfResetPIDFilter(second);
    record->secondary = nullptr;
  }
  if (record->audio_wa) {
    Hwl_DebugPrint(HWL_TSPF, 7, "TSPF:  disable 44.1K fix\n");
    tspfSetPIDFilterOption(f, 4, 0);
  }
  if (f->si_element == kNoElement) return 0;
  uint32_t& count = Tspf_ElementUseCount(store, f->si_element);
  // With two users the first call lowers 2 to 1 and leaves the filter's fields alone; the call
  // that finds 1 does the release. A count of 0 stays 0.
  if (count != 1) {
    if (count) --count;
    return 0;
  }
  // Drain and interface disconnect can both fail, so the count and record are cleared only after
  // them. On failure the record still names the element and the disconnect can be repeated.
  if (!tspfDrainPIDFilter(f)) return HWL_ERROR_STILL_STREAMING;
  const int r = Si_SourceDisconnect(f->si);
  if (r != 0) return r;
  Hwl_DebugPrint(HWL_TSPF, 7, "TSPF:  PID slot %ld, pipe %ld DISCONNECTED from SI index %ld\n", L(f->c.slot),
                 static_cast<long>(f->pipe), L(f->si_element));
  count = 0;
  f->field[kFieldAfIndex] = kNoElement;
  f->si = nullptr;
  f->si_element = kNoElement;
  f->field[kFieldSiOutEn] = 0;
  f->field[kFieldPidIndex] = kNoElement;
  tspfReprogramPIDFilter(f);
  return 0;
}

// Clearing needs only the clock's name, while setting also passes the pipe and absolute slot: with
// 32 filters per pipe, slot 2 of pipe 1 is 34.
int stc_destination(TspfPidFilter* f, HWL_HANDLE stc, uint32_t connect) {
  uint32_t name = 0;
  const int r = Stc_GetInstanceName(stc, &name);
  if (r != 0) return r;
  HwlProcessContext* context = process_context();
  if (!connect) return Stc_ClearPcrInput(name, context);
  const int set = Stc_SetPcrInput(name, context, static_cast<uint32_t>(f->pipe), Tspf_PidAbsoluteSlot(f));
  // Only the low 32 bits of the pointer are kept, so on a 64-bit build the word can identify a
  // context but not be turned back into a pointer.
  Tspf_Word(Tspf_PidStore(f), Tspf_PipeOffset(static_cast<uint32_t>(f->pipe)) + kTspfPipeStcContext) =
      static_cast<uint32_t>(reinterpret_cast<uintptr_t>(context));
  if (set == 0) {
    Hwl_DebugPrint(HWL_TSPF, 7, "TSPF:  PID slot %ld, pipe %ld CONNECTED to STC handle %08lX\n", L(f->c.slot),
                   static_cast<long>(f->pipe), HL(stc));
  }
  return set;
}

// ---- Checkpoints ----
//
// The checkpoint object's own words (offsets in the object).
enum : uint32_t {
  // The 64-bit arm time takes two words, all ones meaning disarmed. The control and register
  // entries hold register offsets, not register contents.
  kChkpArmTimeLow = 44,
  kChkpArmTimeHigh = 48,
  kChkpFirstMask = 52,
  kChkpSecondMask = 56,
  kChkpControlA = 60,
  kChkpControlD = 64,
  kChkpRegister3 = 68,
  kChkpRegister4 = 72,
};
static_assert(kChkpRegister4 + 4 <= kTspfChkpStride);
uint32_t& chkp_word(HwlTspfObjectHeader* c, uint32_t offset) {
  return *reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(c) + offset);
}
void set_arm_time(HwlTspfObjectHeader* c, uint64_t t) {
  chkp_word(c, kChkpArmTimeLow) = static_cast<uint32_t>(t);
  chkp_word(c, kChkpArmTimeHigh) = static_cast<uint32_t>(t >> 32);
}
uint32_t chkp_chip() {
  TspfHandleTable* t = Tspf_Process().table;
  return t ? Tspf_Chip(t->instance.store) : 0;
}

}  // namespace

// Reports by prints alone and returns nothing, so start and stop go on whatever it finds. A filter
// without an element, or with SI_OUT_EN off, has nothing to check.
void tspfCheckPIDFilterConnection(const TspfPidFilter* f, const char* name) {
  if (tspfPidTypeOf(f) == kTspfPidTypeSections) {
    tspfCheckSectionFilterConnections(const_cast<TspfPidFilter*>(f), name);
    return;
  }
  if (f->si_element == kNoElement || !tspfSiOutEnOf(f)) return;
  uint32_t active = 0;
  if (HwlSi_IsActive(f->si, &active) != 0) {
    Hwl_DebugPrint(HWL_TSPF, 3,
                   "TSPF: %s: ########## HwlSi_IsActive(%08lX,%08lX) FAILED for PID filter, index=%ld ##########\n",
                   name, HL(f->si), HL(&active), L(f->si_element));
  } else if (!active) {
    Hwl_DebugPrint(HWL_TSPF, 3,
                   "TSPF: %s: ########## PID filter is connected to INACTIVE SI, handle=%08lX, index=%ld ##########\n",
                   name, HL(f->si), L(f->si_element));
  }
}

// The hardware confirms the disconnect of both write pointers by reading
// them back as 127. A filter whose hardware never confirms is given up
// after a bounded number of polls (with a print), so that the component
// lock is not held for ever.
bool tspfDrainPIDFilter(TspfPidFilter* f) {
  const uint32_t chip = Tspf_PidChip(f), slot = Tspf_PidAbsoluteSlot(f);
  for (uint32_t poll = 0; poll < kTspfDrainPolls; ++poll) {
    // The last argument selects bytes: 1 is byte 0 of word 1, and 4 is byte 2 of word 7, where the
    // second pointer sits in bits 16 to 22.
    tspfWritePidContext(chip, slot, 1, 0x7Fu, 1);
    tspfWritePidContext(chip, slot, 7, 0x7Fu << 16, 4);
    const bool running = tspfPidFilterActive(f);
    // A stopped filter is polled without waiting. For a running one, 1000 polls of 30 us add up to
    // about 30 ms under the lock.
    if (running) Tspf_BusyWait(process_context(), 30);
    const bool index_back = (tspfReadPidContext(chip, slot, 1) & 0x7Fu) == 0x7Fu;
    const bool copy_back = ((tspfReadPidContext(chip, slot, 7) >> 16) & 0x7Fu) == 0x7Fu;
    if (index_back && copy_back) return true;
  }
  Hwl_DebugPrint(HWL_TSPF, 3, "TSPF: PID slot %ld, pipe %ld: the drain was not confirmed after %ld polls\n",
                 L(f->c.slot), static_cast<long>(f->pipe), L(kTspfDrainPolls));
  return false;
}

int tspfSetPIDFilterDestination(void* object, HWL_HANDLE handle, uint32_t type, HWL_HANDLE party, uint32_t connect,
                                uint32_t sub_kind) {
  Hwl_DebugPrint(HWL_TSPF, 7, "TSPF: +tspfSetPIDFilterDestination\n");
  TspfPidFilter* f = Tspf_Pid(object);
  auto* record = static_cast<TspfPidRecord*>(handle);
  // Destination types without a case keep this answer.
  int result = HWL_ERROR_BAD_PARAMETER;
  switch (type) {
    case HWL_1394:
    case HWL_I2SI: result = kTspfNotSupported; break;
    case HWL_SI: result = connect ? connect_si(record, f, party, sub_kind) : disconnect_si(record, f); break;
    case HWL_STC: result = stc_destination(f, party, connect); break;
    default: break;
  }
  Hwl_DebugPrint(HWL_TSPF, 7, "TSPF: -tspfSetPIDFilterDestination\n");
  return result;
}

int tspfInitCheckpoint(void* object, uint32_t pipe, uint32_t slot) {
  auto* c = static_cast<HwlTspfObjectHeader*>(object);
  // Each bank has six 4-byte registers, and four banks make the 96-byte pipe step, so a slot of 6
  // or more would land in the next bank. Pipe 1, slot 2 gives 0x773C here.
  chkp_word(c, kChkpControlA) = 0x76D4 + 96 * pipe + 4 * slot;
  chkp_word(c, kChkpControlD) = 0x771C + 96 * pipe + 4 * slot;
  chkp_word(c, kChkpRegister3) = 0x7704 + 96 * pipe + 4 * slot;
  chkp_word(c, kChkpRegister4) = 0x76EC + 96 * pipe + 4 * slot;
  set_arm_time(c, ~uint64_t{0});
  // The store's base is found by subtracting the object's offset, so pipe and slot must be those
  // of this very object.
  const uint32_t chip = Tspf_Chip(reinterpret_cast<uint8_t*>(c) - Tspf_ChkpOffset(pipe, slot));
  wr(chip, chkp_word(c, kChkpControlA), 0);
  wr(chip, chkp_word(c, kChkpControlD), 0);
  return 0;
}

int tspfAttachCheckpoint(void* filter, void* checkpoint, uint32_t attach) {
  TspfPidFilter* f = Tspf_Pid(filter);
  auto* c = static_cast<HwlTspfObjectHeader*>(checkpoint);
  const uint32_t chip = Tspf_PidChip(f), control = chkp_word(c, kChkpControlA);
  const uint32_t a = rd(chip, control);
  if (attach) {
    // Bits 24 to 30 take the filter's absolute slot and bit 31 arms; the low 24 bits are kept.
    // Slot 34 gives 0xA2 in the top byte.
    wr(chip, control, (a & ~(0x7Fu << 24)) | 1u << 31 | (Tspf_PidAbsoluteSlot(f) & 0x7Fu) << 24);
    set_arm_time(c, FwHkdReadTimestamp(process_context()));
  } else {
    set_arm_time(c, ~uint64_t{0});
    wr(chip, control, a & ~(0xFFu << 24));
  }
  return 0;
}

// Turns flag bits 0 to 9 into two event masks kept in the object and one control value written to
// the register. Higher flag bits are ignored, and flags of 0 clear all three.
int tspfConfigureCheckpointEvents(void* checkpoint, uint16_t flags) {
  auto* c = static_cast<HwlTspfObjectHeader*>(checkpoint);
  // The slot shifts each mask bit within its group of eight, so it must stay below 8 or it would
  // reach the neighbouring group.
  const uint32_t s = c->slot;
  uint32_t first = 0, second = 0, control = 0;
  struct Row {
    bool first_mask;
    uint32_t bits, control;
    bool assign;  // the second mask is set, not ORed
  };
  // clang-format off
  const Row rows[10] = {
      {false, 0x100u << s, 0x200, true},    {false, 0x10000u << s, 0x400, false},
      {true, 0x1000000u << s, 0x800, false}, {true, 0x10000u << s, 0x1000, false},
      {true, 1u << s, 0x2000, false},        {true, 0x100u << s, 0x4000, false},
      {false, 1u << s, 0x102, false},        {false, 1u << s, 0x108, false},
      {false, 1u << s, 0x104, false},        {false, 1u << s, 0x110, false},
  };
  // clang-format on
  for (uint32_t bit = 0; bit < 10; ++bit) {
    if (!(flags & (1u << bit))) continue;
    const Row& r = rows[bit];
    if (r.first_mask) {
      first |= r.bits;
    } else {
      // For slot 2 and flags 0x41, bit 0 sets the second mask to 0x400 and bit 6 ORs in 4, giving
      // 0x404; control becomes 0x200 | 0x102 = 0x302. The assigning row comes first, so it
      // overwrites nothing.
      second = r.assign ? r.bits : second | r.bits;
    }
    control |= r.control;
  }
  chkp_word(c, kChkpFirstMask) = first;
  chkp_word(c, kChkpSecondMask) = second;
  wr(chkp_chip(), chkp_word(c, kChkpControlD), control);
  return 0;
}
