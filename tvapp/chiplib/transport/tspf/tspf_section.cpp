// The transport-stream processor's section filters: records, the control
// register and the conditional RAM that holds each filter's pattern, the
// three ways of setting a pattern, start and stop, the output kind and the
// DATA and STATUS buffers.
#include <algorithm>
#include <cstring>

#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/core/vyrcore_shared.h"
#include "tvapp/chiplib/fw/fw_hkd.h"
#include "tvapp/chiplib/transport/tspf/tspf_pid.h"
#include "tvapp/chiplib/transport/tspf/tspf_section.h"
#include "tvapp/chiplib/transport/tspf/tspf_trace.h"
#include "tvapp/chiplib/transport/si/hwl_si.h"

namespace {

// Keeps a software image of each section filter's pattern in its store record and pushes it to two
// places in the hardware: the conditional RAM for the pattern bytes and a control register for the
// destination, PID pointer and enable bit. Public entries take the lock, turn the handle into a
// record and run a body on it. A pattern change stops the filter, rebuilds the image and starts it
// again, which writes the RAM before the enable bit goes on. Output and destination changes
// instead patch the control register of a filter that is running. Stream buffers may be shared, so
// their connections are counted in the store.
constexpr uint32_t kNoElement = kTspfNoStreamBuffer;
constexpr uint32_t kSectionPoint = 0x4000000;  // the stream interface's connection point for sections
constexpr uint32_t kEn = 0x80000000u;
// The option calls answer with this non-zero value when they accept an option, so a caller cannot
// take a result other than 0 as a failure there.
constexpr int kOptionTaken = 28;
constexpr uint32_t kPsiPatternMax = 18;
constexpr uint32_t kPsiPatternMaxEx2 = kPsiPatternMax + 1;  // the 19th byte reaches the hardware as a match byte only
constexpr int kErrorLevel = 3;
constexpr int32_t kTraceLevel = tspftrace::kTraceLevel;

// A section filter's control register (one word a slot): the DATA buffer's
// stream-interface index in bits 0-6, the PID filter's absolute slot in bits
// 16-22, SEC_FIL_MODE in bits 29-30 and SEC_FIL_EN in bit 31 (kEn).
constexpr uint32_t kRegStride = 4;
// The PID pointer field is also seven bits wide, so the same mask serves both fields.
constexpr uint32_t kCtlIndexMask = 0x7F;
constexpr uint32_t kCtlPidPtr = 16;
constexpr uint32_t kCtlSecFilMode = 29;
constexpr uint32_t kCtlSecFilModeMask = 3;
constexpr uint32_t kCtlEn = 31;
// Most register code tests kEn as a mask while the partial update shifts by kCtlEn, so both must
// name the same bit.
static_assert(kEn == 1u << kCtlEn);

// The PID filters' control registers, 32 filters a pipe.
constexpr uint32_t kPidControlBase = 0x74C4;
constexpr uint32_t kPidsPerPipe = 32;

// The conditional RAM: its address names the word (bits 8-12) of a slot
// (bits 0-6). Words 0-17 hold {match, mask, mode} of a pattern byte, word 18
// the 19th match byte, word 19 the pattern's length.
constexpr uint32_t kRamWordMask = 0x1F;
constexpr uint32_t kRamWordShift = 8;
constexpr uint32_t kRamSlotMask = 0x7F;
constexpr uint32_t kRamMaskShift = 8;
constexpr uint32_t kRamModeShift = 16;
constexpr uint32_t kRamLastMatch = 18;
constexpr uint32_t kRamLength = 19;
constexpr uint32_t kRamWords = 20;

// Filter modes: fixed masks chosen by the table id, or a mode byte for each pattern byte.
constexpr uint8_t kModePat = 1;    // table id 0x00
constexpr uint8_t kModePmt = 2;    // table id 0x02
constexpr uint8_t kModeOther = 3;  // other table ids
constexpr uint8_t kModeCat = 5;    // table id 0x01
constexpr uint8_t kModeBytes = 6;  // the Ex forms' mode bytes
constexpr uint8_t kFirstFixedMode = 1;
// The fixed range includes mode 4, which has a row in kModeMasks although choose_mode does not
// pick it.
constexpr uint8_t kLastFixedMode = 5;
constexpr uint32_t kFixedMaskBytes = 8;

// Conditional-access message tables (0x80-0x87) are marked in the filter's status byte.
constexpr uint8_t kCaTableFirst = 0x80;
constexpr uint8_t kCaTableLast = 0x87;
constexpr uint8_t kStatusCaTable = 0x80;

// With the new section format (feature flag 1) a zero byte goes in at
// position 7 of a plain or Ex pattern; the Ex2 form leaves out byte 2.
constexpr uint32_t kNewSectionFormat = 1;
constexpr uint32_t kInsertAt = 7;
constexpr uint32_t kEx2Skipped = 2;

// Used as a wait after the enable bit is cleared, and before the last user of a stream buffer
// disconnects it.
constexpr uint32_t kStopSettleUs = 30;      // after a filter or its last connection goes off
constexpr int kAlreadyConnected = 16;       // the stream interface's answer for a connected source
constexpr uint32_t kSubKindStatus = 2;      // a destination's STATUS buffer (else its DATA buffer)
constexpr uint32_t kEventsPatternSet = 32;  // the status events after a pattern is set
// Section filter options: 1 is answered as taken, 3 sets PID filter option 4.
constexpr uint32_t kOptionQuery = 1;
constexpr uint32_t kOptionPid = 3;
constexpr uint32_t kPidOptionSections = 4;
// The audio work area's second MCE data address takes a started filter's table id.
constexpr uint32_t kAudioWaTableIdAddress = kTspfAudioWaAddresses + 4;

// The fixed mask values of modes 1 to 5 (bytes 8-17 are all 0xFF).
constexpr uint8_t kModeMasks[kLastFixedMode][kFixedMaskBytes] = {
    {0xFF, 0xFF, 0xFF, 0x3F, 0x01, 0xFF, 0xFF, 0xFF},  // 1: table id 0x00
    {0xFF, 0xFF, 0xFF, 0x3F, 0x01, 0x1F, 0xFF, 0x0F},  // 2: table id 0x02
    {0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0xFF, 0xFF, 0xFF},  // 3: other table ids
    {0xFF, 0xFF, 0xFF, 0x3F, 0x01, 0xFF, 0xFF, 0xFF},  // 4
    {0xFF, 0xFF, 0xFF, 0x3F, 0x01, 0xFF, 0xFF, 0xFF},  // 5: table id 0x01
};

using tspftrace::trace_in_crlf;
using tspftrace::trace_out;
using vyr::L;
using vyr::U;

// Walks back from a record to the start of the store: the record of slot s lies at kTspfPsis + s *
// kTspfPsiStride. The result is right only while h.slot matches the record's real place, so the
// slot must be valid before any helper that needs the store or the chip.
uint8_t* store_of(TspfSectionFilter* f) {
  return reinterpret_cast<uint8_t*>(f) - (kTspfPsis + f->h.slot * kTspfPsiStride);
}
uint32_t rd(uint32_t chip, uint32_t reg) { return VyrCore_ReadReg32(static_cast<int>(chip), reg); }
void wr(uint32_t chip, uint32_t reg, uint32_t v) { VyrCore_WriteReg32(static_cast<int>(chip), reg, v); }
HwlProcessContext* process_context() { return Tspf_Process().table ? Tspf_Process().table->context : nullptr; }

// A PID filter's pipe and absolute slot, from its place in the store.
uint32_t pid_pipe(uint8_t* store, const HwlTspfObjectHeader* pid) {
  // The pipes lie one after another from kTspfPipes, so dividing the distance by the stride gives
  // the pipe number and drops the filter's place within that pipe. The header must therefore lie
  // inside the pipes of this same store.
  const auto off = static_cast<uint32_t>(reinterpret_cast<const uint8_t*>(pid) - store);
  return (off - kTspfPipes) / kTspfPipeStride;
}
// A PID filter's slot counts from 0 within its pipe, while the control registers count through all
// pipes. Slot 5 of pipe 2 becomes 5 + 32 * 2 = 69, and this is the number that a section filter's
// PID pointer holds.
uint32_t pid_absolute(uint8_t* store, const HwlTspfObjectHeader* pid) {
  return pid->slot + kPidsPerPipe * pid_pipe(store, pid);
}
// Asks the hardware, not the record: absolute slot 69 is read at kPidControlBase + 276.
bool pid_running(uint8_t* store, const HwlTspfObjectHeader* pid) {
  return (rd(Tspf_Chip(store), kPidControlBase + kRegStride * pid_absolute(store, pid)) & kEn) != 0;
}
uint32_t pipe_stream(uint8_t* store, uint32_t pipe) {
  return Tspf_Word(store, Tspf_PipeOffset(pipe) + kTspfPipeInputStream);
}

// The result can be null, and so can the record's parent, so callers check both before following
// them.
TspfPsiRecord* record_of(TspfSectionFilter* f) { return reinterpret_cast<TspfPsiRecord*>(tspfGetHandle(&f->h)); }

// Gives a reference, so the callers raise and lower the count in the store itself. It is kept by
// stream buffer index, which lets several filters share one buffer.
uint32_t& use_count(uint8_t* store, uint32_t element) { return Tspf_ElementUseCount(store, element); }

// ---- Conditional RAM ----

void ram_write(uint32_t chip, uint32_t slot, uint32_t word, uint32_t value) {
  // Slot 5, word 18 gives address 0x1205, written as 0x80001205 while the enable bit is on.
  const uint32_t address = (word & kRamWordMask) << kRamWordShift | (slot & kRamSlotMask);
  // A write takes three steps in this order: the address with the enable bit, the data, then the
  // same address with the bit cleared. The address register is shared by all slots and words, so
  // another RAM access between the steps would send the data to the wrong word.
  wr(chip, kTspfPsiRamAddress, address | kEn);
  wr(chip, kTspfPsiRamData, value);
  wr(chip, kTspfPsiRamAddress, rd(chip, kTspfPsiRamAddress) & ~kEn);
}

// Leaves the enable bit clear, which is what tells a read from a write. Even a read changes the
// shared address register.
uint32_t ram_read(uint32_t chip, uint32_t slot, uint32_t word) {
  wr(chip, kTspfPsiRamAddress, (word & kRamWordMask) << kRamWordShift | (slot & kRamSlotMask));
  return rd(chip, kTspfPsiRamData);
}

// Picks the mask byte for the hardware. A zero in the caller's mask always wins, so that byte
// stays out of the comparison. In a fixed mode, any other value only says that the byte takes
// part, and the table gives the bits: in mode 2, byte 5 with mask 0xFF or 0x01 goes out as 0x1F.
// In mode 6 the caller's mask goes out unchanged.
uint8_t mask_value(const TspfPsiImage& image, uint32_t i) {
  if (image.mask[i] == 0) return 0;
  if (image.mode >= kFirstFixedMode && image.mode <= kLastFixedMode) {
    // Modes count from 1 and table rows from 0, hence the subtraction. From byte 8 on, the whole
    // byte is compared.
    return i < kFixedMaskBytes ? kModeMasks[image.mode - kFirstFixedMode][i] : 0xFF;
  }
  return image.mask[i];
}

// Copies the image to the RAM of the filter's physical slot. Callers run it while the filter is
// off, so that it does not match against a half-written pattern.
void program_ram(TspfSectionFilter* f) {
  const uint32_t chip = Tspf_PsiChip(f);
  const TspfPsiImage& im = f->image;
  // A 19-byte pattern is cut to 18 full words here; its last match byte goes out by itself in word
  // 18, and the length word then holds 18.
  const uint32_t n = std::min<uint32_t>(im.length, kPsiPatternMax);
  for (uint32_t i = 0; i < n; ++i) {
    // Match 0x02 with mask 0xFF and mode byte 0 makes the word 0x0000FF02. Words between the
    // pattern's end and word 17 are not written and keep what they held.
    ram_write(chip, f->physical_slot, i,
              im.match[i] | uint32_t{mask_value(im, i)} << kRamMaskShift | uint32_t{im.modes[i]} << kRamModeShift);
  }
  ram_write(chip, f->physical_slot, kRamLastMatch, im.match[kRamLastMatch]);
  ram_write(chip, f->physical_slot, kRamLength, n);
}

// ---- Connection checks (they only print) ----

void check_data(TspfSectionFilter* f, const char* name) {
  if (f->data_element == kNoElement) {
    Hwl_DebugPrint(HWL_TSPF, kErrorLevel, "TSPF: ########## PSI filter started but NOT CONNECTED ##########\n");
    return;
  }
  uint32_t active = 0;
  if (HwlSi_IsActive(f->data, &active) != 0) {
    Hwl_DebugPrint(HWL_TSPF, kErrorLevel,
                   "TSPF: %s: ########## HwlSi_IsActive(%08lX,%08lX) FAILED for section filter slot %ld DATA "
                   "##########, index=%ld\n",
                   name, U(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(f->data))),
                   U(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&active))), L(f->h.slot), L(f->data_element));
  } else if (!active) {
    Hwl_DebugPrint(HWL_TSPF, kErrorLevel,
                   "TSPF: %s: ########## section filter slot %ld DATA is connected to INACTIVE SI, handle=%08lX, "
                   "index=%ld ##########\n",
                   name, L(f->h.slot), U(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(f->data))),
                   L(f->data_element));
  }
}

// ---- Reset ----

void reset(TspfSectionFilter* f) {
  // Clearing the register first turns the filter off, so tspfStopPSIFilter below finds the enable
  // bit clear and skips its connection check and its wait.
  wr(Tspf_PsiChip(f), f->control, 0);
  std::memset(&f->image, 0, sizeof f->image);
  f->data_element = kNoElement;
  f->status_element = kNoElement;
  // Must follow the memset, which would wipe it. With the full length, program_ram overwrites all
  // 18 pattern words with zeros, so nothing of the slot's last pattern stays in the RAM.
  f->image.length = kPsiPatternMax;
  tspfStopPSIFilter(f);
  program_ram(f);
}

// ---- Patterns ----

void choose_mode(TspfPsiImage& im) {
  switch (im.match[0]) {
    case 0x00: im.mode = kModePat; break;
    case 0x01: im.mode = kModeCat; break;
    case 0x02: im.mode = kModePmt; break;
    default: im.mode = kModeOther; break;
  }
}

// Sets a pattern and starts the filter; `modes` null for the plain form
// (the mode then follows the table id).
void set_pattern(TspfSectionFilter* f, HwlTspfObjectHeader* parent, const uint8_t* match, const uint8_t* mask,
                 const uint8_t* modes, uint32_t length) {
  const char* name = modes ? "tspfSetPSIFilterEx" : "tspfSetPSIFilter";
  Hwl_DebugPrint(HWL_TSPF, kTraceLevel, "       +%s\n", name);
  uint8_t* store = store_of(f);
  // New bytes on a running filter keep its place in the DATA ring: the
  // sections written there before the change are still to be reported.
  const bool running = tspfPSIFilterEnabled(f) && f->notify.active == f && f->data_ring.base != 0;
  tspfStopPSIFilter(f);
  TspfPsiImage& im = f->image;
  std::memset(im.match, 0, kPsiPatternMax);
  std::memset(im.mask, 0, sizeof im.mask);
  // The plain form has no mode bytes, so those of an earlier Ex pattern must not stay in the image
  // and reach the RAM.
  if (!modes) std::memset(im.modes, 0, sizeof im.modes);
  // The 19th byte of a pattern reaches the hardware as a match byte only:
  // the image keeps 18 mask and mode bytes.
  std::memcpy(im.match, match, std::min<uint32_t>(length, sizeof im.match));
  std::memcpy(im.mask, mask, std::min<uint32_t>(length, sizeof im.mask));
  if (modes) std::memcpy(im.modes, modes, std::min<uint32_t>(length, sizeof im.modes));
  // The image names the PID filter by pipe and absolute slot, taken afresh from the parent on each
  // change; the start below puts pid_pointer into the control register.
  im.physical_slot = f->physical_slot;
  im.pipe = pid_pipe(store, parent);
  im.length = static_cast<uint8_t>(length);
  im.pid_pointer = pid_absolute(store, parent);
  im.sec_fil_mode = 0;
  if (modes) {
    im.mode = kModeBytes;
  } else {
    choose_mode(im);
  }
  // A filter that was not delivering has no ring position worth keeping, so its ring is set up
  // anew before the start. For a running one this would lose the sections still waiting in it.
  if (!running) tspfRefreshPsiRing(f);
  tspfStartPSIFilter(f);
  Hwl_DebugPrint(HWL_TSPF, kTraceLevel, "       -%s\n", name);
}

// ---- Destinations ----

int connect_element(TspfSectionFilter* f, HWL_HANDLE si, uint32_t* element, bool connect) {
  uint8_t* store = store_of(f);
  HwlTspfObjectHeader* parent = tspfPsiParentObject(f);
  // The PID slot and pipe are wanted just for the trace lines, so a filter without a parent shows
  // zeros and still connects or disconnects.
  const uint32_t pid_slot = parent ? parent->slot : 0, pipe = parent ? pid_pipe(store, parent) : 0;
  Hwl_DebugPrint(HWL_TSPF, kTraceLevel, "TSPF:  PSI slot %ld, PID slot %ld, pipe %ld currently on SI index %ld\n",
                 L(f->h.slot), L(pid_slot), L(pipe), L(*element));
  if (connect) {
    if (*element != kNoElement) return 0;
    const int r = Si_SourceConnect(si, HWL_TSPF, kSectionPoint, element);
    // A buffer that another filter connected earlier answers kAlreadyConnected, which is no
    // failure: the index is then looked up from the handle. If that lookup fails too, the answer
    // of the connect call is returned and the index goes back to kNoElement.
    if (r != 0 && (r != kAlreadyConnected || Si_GetStreamBufferIndexFromHandle(si, element) != 0)) {
      *element = kNoElement;
      return r;
    }
    Hwl_DebugPrint(HWL_TSPF, kTraceLevel, "TSPF:  PSI slot %ld, PID slot %ld, pipe %ld CONNECTED to SI index %ld\n",
                   L(f->h.slot), L(pid_slot), L(pipe), L(*element));
    ++use_count(store, *element);
    return 0;
  }
  if (*element == kNoElement) return 0;
  bool released = false;
  // A count of 1 means that this filter is the last user. With a count of 2 the source stays
  // connected for the other one and the count just falls to 1.
  if (use_count(store, *element) == 1) {
    // Gives the hardware time to finish with the buffer before its source is taken away.
    Tspf_BusyWait(process_context(), kStopSettleUs);
    // A failed disconnect leaves both the index and the count as they were, so the release can be
    // tried again.
    if (const int r = Si_SourceDisconnect(si)) return r;
    released = true;
  }
  Hwl_DebugPrint(HWL_TSPF, kTraceLevel, "TSPF:  PSI slot %ld, PID slot %ld, pipe %ld DISCONNECTED from SI index %ld\n",
                 L(f->h.slot), L(pid_slot), L(pipe), L(*element));
  // The test keeps an unsigned count of 0 from wrapping round.
  if (use_count(store, *element)) --use_count(store, *element);
  if (released) *element = kNoElement;
  return 0;
}

// After an output or destination change.
void reapply(TspfSectionFilter* f) {
  // A stopped filter needs no register write here, as tspfStartPSIFilter builds the whole register
  // from the image and the DATA index.
  if (tspfPSIFilterEnabled(f)) tspfPSIPartialUpdate(f);
  HwlTspfObjectHeader* parent = tspfPsiParentObject(f);
  // The parent PID filter is programmed again only when it is running and its type is not yet the
  // sections type.
  if (parent && pid_running(store_of(f), parent) && tspfPidTypeOf(Tspf_Pid(parent)) != kTspfPidTypeSections) {
    tspfReprogramPIDFilter(Tspf_Pid(parent));
  }
}

// ---- Public entries ----

// Runs `body` on the in-use section filter behind `handle` under the lock.
template <typename Body>
int with_filter(const char* name, HWL_HANDLE handle, Body body) {
  trace_in_crlf(name);
  if (!tspfLock()) {
    tspfUnlock();
    return trace_out(name, HWL_TSPF_ERROR_NOT_OPEN);
  }
  // Checks the handle against the _PSI tag before the body may use it as a record. The body
  // therefore always gets an in-use filter and runs wholly under the lock, so it must return its
  // result and not unlock by itself.
  HwlTspfObjectHeader* o = Tspf_ObjectOf(handle, HwlTspfTag("_PSI"));
  const int result = o ? body(Tspf_Psi(o), static_cast<TspfPsiRecord*>(handle)) : HWL_ERROR_INVALID_HANDLE;
  tspfUnlock();
  return trace_out(name, result);
}

// Runs before the image is touched, so a refused pattern leaves the filter running as it was. It
// also makes sure that there is a parent, which set_pattern and the Ex2 form then use without a
// check.
int check_pattern(TspfSectionFilter* f, uint32_t length, uint32_t limit) {
  if (length > limit) return HWL_ERROR_BAD_PARAMETER;
  HwlTspfObjectHeader* parent = tspfPsiParentObject(f);
  if (!parent) return HWL_ERROR_INVALID_HANDLE;
  // On a program stream just a one-byte pattern is accepted: length 1 passes, while 0 or 8 gives
  // HWL_TSPF_ERROR_TYPE_NOT_LOADED.
  if (pipe_stream(store_of(f), pid_pipe(store_of(f), parent)) == HWL_STREAM_PROGRAM && length != 1) {
    return HWL_TSPF_ERROR_TYPE_NOT_LOADED;
  }
  return 0;
}

// The plain and Ex forms: with the new section format a zero byte (mask 0,
// so never compared) goes in at position 7.
int set_with_insertion(TspfSectionFilter* f, const uint8_t* match, const uint8_t* mask, const uint8_t* modes,
                       uint32_t length) {
  // The arrays have room for 19 bytes because 18 input bytes and the inserted one make 19. They
  // start as zeros, which is what gives the inserted byte its zero match, mask and mode.
  uint8_t m[kPsiPatternMaxEx2] = {}, k[kPsiPatternMaxEx2] = {}, d[kPsiPatternMaxEx2] = {};
  uint32_t n = length;
  // A pattern of 7 bytes or fewer ends before the gap and goes through unchanged.
  const bool insert = Tspf_Word(store_of(f), kTspfFeatureFlag) == kNewSectionFormat && length > kInsertAt;
  for (uint32_t i = 0, o = 0; i < length; ++i, ++o) {
    // Skips one output position. With length 8, input bytes 0-6 keep their places, byte 7 goes to
    // position 8, position 7 stays zero and the new length is 9.
    if (insert && i == kInsertAt) ++o;
    m[o] = match[i];
    k[o] = mask[i];
    if (modes) d[o] = modes[i];
  }
  if (insert) ++n;
  set_pattern(f, tspfPsiParentObject(f), m, k, modes ? d : nullptr, n);
  // This length includes the inserted byte, and HwlTspf_GetSectionFilter hands it back.
  f->stored_length = static_cast<uint8_t>(n);
  f->h.enabled = 1;
  f->events = kEventsPatternSet;
  return 0;
}

// The physical slot of the section filter behind a handle, for its report
// lock (kTspfPsiCount when there is none).
uint32_t slot_of(HWL_HANDLE handle) {
  if (!tspfLock()) {
    tspfUnlock();
    return kTspfPsiCount;
  }
  HwlTspfObjectHeader* o = Tspf_ObjectOf(handle, HwlTspfTag("_PSI"));
  const uint32_t slot = o ? Tspf_Psi(o)->physical_slot : kTspfPsiCount;
  tspfUnlock();
  return slot;
}

}  // namespace

// ---- Internal operations ----

uint32_t Tspf_PsiChip(TspfSectionFilter* f) { return Tspf_Chip(store_of(f)); }

HwlTspfObjectHeader* tspfPsiParentObject(TspfSectionFilter* f) {
  TspfPsiRecord* r = record_of(f);
  return r && r->parent ? r->parent->r.object : nullptr;
}

bool tspfPSIFilterEnabled(TspfSectionFilter* f) { return (rd(Tspf_PsiChip(f), f->control) & kEn) != 0; }

int tspfCountEnabledSectionFilters(void* pid_filter) {
  return static_cast<int>(tspfCountEnabledPSIFilters(static_cast<HwlTspfObjectHeader*>(pid_filter)));
}

// Finds the section filters of one PID filter through the hardware and not through the records'
// parents: a filter counts when it is in use, enabled and its PID pointer equals the absolute
// slot. A register of 0x80450003 has pointer 0x45, so it belongs to absolute slot 69. The result
// is 0 whatever is found.
int tspfCheckSectionFilterConnections(void* pid_filter, const char* name) {
  TspfHandleTable* t = Tspf_Process().table;
  if (!t || !pid_filter) return 0;
  uint8_t* store = t->instance.store;
  const uint32_t absolute = pid_absolute(store, static_cast<HwlTspfObjectHeader*>(pid_filter));
  for (uint32_t s = 0; s < kTspfPsiCount; ++s) {
    auto* f = Tspf_Psi(Tspf_Object(store, kTspfPsis + s * kTspfPsiStride));
    const uint32_t c = rd(Tspf_Chip(store), f->control);
    if (f->h.in_use && (c & kEn) && ((c >> kCtlPidPtr) & kCtlIndexMask) == absolute) check_data(f, name);
  }
  return 0;
}

// Applies the same test as tspfCheckSectionFilterConnections, so the count follows what the
// registers hold now. Without a handle table or a PID filter the count is 0.
uint32_t tspfCountEnabledPSIFilters(const HwlTspfObjectHeader* pid) {
  TspfHandleTable* t = Tspf_Process().table;
  if (!t || !pid) return 0;
  uint8_t* store = t->instance.store;
  const uint32_t absolute = pid_absolute(store, pid);
  uint32_t n = 0;
  for (uint32_t s = 0; s < kTspfPsiCount; ++s) {
    auto* f = Tspf_Psi(Tspf_Object(store, kTspfPsis + s * kTspfPsiStride));
    const uint32_t c = rd(Tspf_Chip(store), f->control);
    if (f->h.in_use && (c & kEn) && ((c >> kCtlPidPtr) & kCtlIndexMask) == absolute) ++n;
  }
  return n;
}

// Gives a slot its register address and brings it to a known idle state. It wipes the image and
// the buffer indexes, so it must not run on a filter that someone else has open.
int tspfInitSectionFilter(void* filter, uint32_t slot) {
  TspfSectionFilter* f = Tspf_Psi(filter);
  f->physical_slot = slot;
  // The physical slot must be set first, because the address comes from it: slot 3 has its
  // register 12 bytes after the base. Everything below goes through this address.
  f->control = Tspf_Word(store_of(f), kTspfPsiRegBase) + kRegStride * f->physical_slot;
  f->control_read = f->control;
  f->instance = 0;
  wr(Tspf_PsiChip(f), f->control, 0);
  reset(f);
  // Clears the mark that an earlier filter in this slot may have left for a conditional-access
  // table.
  Tspf_MceWriteData(Tspf_PsiChip(f), kTspfPsiStatusByte + f->physical_slot, 0);
  return 0;
}

// Can be called on a filter that is already off; it then skips the check and the wait. It leaves
// the image alone, so a later start brings the same pattern back.
int tspfStopPSIFilter(void* filter) {
  TspfSectionFilter* f = Tspf_Psi(filter);
  const uint32_t chip = Tspf_PsiChip(f);
  // All ones stands for a filter that is not running; tspfStartPSIFilter puts a real timestamp in
  // its place.
  f->start_time = ~uint64_t{0};
  f->notify.active = nullptr;
  uint32_t v = rd(chip, f->control);
  const bool was = (v & kEn) != 0;
  // The destination is taken away while the enable bit is still as it was, and the enable bit is
  // cleared by a second write.
  v = (v & ~kCtlIndexMask) | kNoElement;
  wr(chip, f->control, v);
  if (was) check_data(f, "tspfStopPSIFilter");
  wr(chip, f->control, v & ~kEn);
  // Only a filter that was running can have work under way, so the wait is left out for the
  // others.
  if (was) Tspf_BusyWait(process_context(), kStopSettleUs);
  return 0;
}

int tspfStartPSIFilter(TspfSectionFilter* f) {
  const uint32_t chip = Tspf_PsiChip(f);
  // Ensures that the RAM and register writes below meet a filter that is off. The stop also resets
  // start_time and notify.active, so both are set after it.
  if (tspfPSIFilterEnabled(f)) tspfStopPSIFilter(f);
  check_data(f, "tspfStartPSIFilter");
  TspfPsiRecord* r = record_of(f);
  // The table id and the status byte are written only when the parent PID record has an audio work
  // area.
  if (r && r->parent && r->parent->audio_wa) {
    const uint32_t address =
        *reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(r->parent->audio_wa) + kAudioWaTableIdAddress);
    const uint8_t first = f->image.match[0];
    Tspf_MceWriteData(chip, address, first);
    // Table id 0x82 sets the status byte to 0x80, while 0x42 clears it, so a mark from the last
    // pattern does not outlive a change of table.
    Tspf_MceWriteData(chip, kTspfPsiStatusByte + f->physical_slot,
                      first >= kCaTableFirst && first <= kCaTableLast ? kStatusCaTable : 0);
  }
  f->start_time = FwHkdReadTimestamp(process_context());
  Hwl_DebugPrint(HWL_TSPF, kTraceLevel, "        StartTime=%llX\n", static_cast<unsigned long long>(f->start_time));
  // The pattern must be complete in the RAM before the enable bit goes on, or sections could be
  // matched against the old one.
  program_ram(f);
  // The first write sets the destination, PID pointer and mode with the enable bit off; the second
  // turns the filter on when those fields are already in place.
  wr(chip, f->control,
     (f->data_element & kCtlIndexMask) | (f->image.pid_pointer & kCtlIndexMask) << kCtlPidPtr |
         (f->image.sec_fil_mode & kCtlSecFilModeMask) << kCtlSecFilMode);
  wr(chip, f->control, (rd(chip, f->control) & ~kCtlIndexMask) | (f->data_element & kCtlIndexMask) | kEn);
  // Set last, once the filter is on. Until then set_pattern and HwlTspf_StopSectionFilter treat
  // the filter as not delivering.
  f->notify.active = f;
  return 0;
}

// Brings the control register of a running filter in line with the image without stopping it. The
// pattern in the RAM is not touched, so a new pattern has to go through tspfStartPSIFilter.
void tspfPSIPartialUpdate(TspfSectionFilter* f) {
  Hwl_DebugPrint(HWL_TSPF, kTraceLevel, "       +tspfPSIPartialUpdate\n");
  const uint32_t chip = Tspf_PsiChip(f);
  uint32_t v = rd(chip, f->control);
  struct Field {
    uint32_t shift, mask, want;
    const char* read;
    const char* wrote;
  };
  // The enable bit follows image.output_enabled, which reset clears and tspfSetPSIFilterOutput
  // sets to 1. A zero there would turn a running filter off.
  const Field fields[] = {
      {0, kCtlIndexMask, f->data_element, "        read  SEC_FIL_DEST_BUFF_INDEX=0x%lX\n",
       "        wrote SEC_FIL_DEST_BUFF_INDEX=0x%lX\n"},
      {kCtlPidPtr, kCtlIndexMask, f->image.pid_pointer, "        read  SEC_FIL_PID_PTR        =0x%lX\n",
       "        wrote SEC_FIL_PID_PTR        =0x%lX\n"},
      {kCtlSecFilMode, kCtlSecFilModeMask, f->image.sec_fil_mode, "        read  SEC_FIL_MODE           =0x%lX\n",
       "        wrote SEC_FIL_MODE       =0x%lX\n"},
      {kCtlEn, 1, f->image.output_enabled, "        read  SEC_FIL_EN             =0x%lX\n",
       "        wrote SEC_FIL_EN         =0x%lX\n"},
  };
  for (const Field& x : fields) {
    const uint32_t now = (v >> x.shift) & x.mask;
    Hwl_DebugPrint(HWL_TSPF, kTraceLevel, x.read, U(now));
    if (now != (x.want & x.mask)) {
      // Replaces one field and leaves the rest: 0x80050003 with a wanted DATA index of 7 becomes
      // 0x80050007.
      v = (v & ~(x.mask << x.shift)) | (x.want & x.mask) << x.shift;
      Hwl_DebugPrint(HWL_TSPF, kTraceLevel, x.wrote, U(x.want & x.mask));
    }
  }
  // All fields go out in one write, so the hardware does not see the new destination together with
  // the old PID pointer.
  wr(chip, f->control, v);
  Hwl_DebugPrint(HWL_TSPF, kTraceLevel, "       -tspfPSIPartialUpdate\n");
}

// Besides preparing the section filter, this turns its parent PID filter to sections, so it also
// affects other section filters on the same PID filter. Without a parent it fails before anything
// is changed.
int tspfSetPSIFilterOutput(void* filter, uint32_t kind) {
  TspfSectionFilter* f = Tspf_Psi(filter);
  if (kind == HWL_STREAM_TRANSPORT) return kTspfNotSupported;
  if (kind != kSectionPoint) return HWL_ERROR_BAD_PARAMETER;
  HwlTspfObjectHeader* parent = tspfPsiParentObject(f);
  if (!parent) return HWL_ERROR_INVALID_HANDLE;
  uint8_t* store = store_of(f);
  f->image.physical_slot = f->physical_slot;
  f->image.pipe = pid_pipe(store, parent);
  f->image.pid_pointer = pid_absolute(store, parent);
  f->image.output_enabled = 1;
  TspfPidFilter* p = Tspf_Pid(parent);
  p->field[kFieldPidType] = kTspfPidTypeSections;
  // Program-stream pipes keep their PUSI setting and microcode entry; the other kinds need both
  // set for the section parser.
  if (pipe_stream(store, f->image.pipe) != HWL_STREAM_PROGRAM) {
    p->field[kFieldPusiEn] = 1;
    p->mce_ip = static_cast<uint16_t>(Tspf_Parser(store, kParserSec));
  }
  // Comes last, since it reads the image and the parent's settings that were changed above.
  reapply(f);
  return 0;
}

// Connects one buffer, chosen by sub_kind, but disconnects both: with connect at 0 the party and
// sub_kind arguments are not used, and the handles saved at connect time serve instead.
int tspfSetPSIFilterDestination(void* filter, uint32_t type, HWL_HANDLE party, uint32_t connect, uint32_t sub_kind) {
  TspfSectionFilter* f = Tspf_Psi(filter);
  if (type == HWL_1394 || type == HWL_I2SI || type == HWL_STC) return kTspfNotSupported;
  if (type != HWL_SI) return HWL_ERROR_BAD_PARAMETER;
  if (connect) {
    if (sub_kind == kSubKindStatus) {
      Hwl_DebugPrint(HWL_TSPF, kTraceLevel, "TSPF:  Connecting PSI STATUS buffer\n");
      if (const int r = connect_element(f, party, &f->status_element, true)) return r;
      // The handle is saved only after the connection succeeded, as a later disconnect relies on
      // it.
      f->status = party;
      if (HwlTspfObjectHeader* parent = tspfPsiParentObject(f)) Tspf_Pid(parent)->field[kFieldPusiEn] = 1;
    } else {
      Hwl_DebugPrint(HWL_TSPF, kTraceLevel, "TSPF:  Connecting PSI DATA buffer\n");
      if (const int r = connect_element(f, party, &f->data_element, true)) return r;
      f->data = party;
      if (tspfPSIFilterEnabled(f)) check_data(f, "tspfSetPSIFilterDestination");
    }
  } else {
    // DATA is released first. If that fails, the function returns at once and the STATUS buffer
    // stays connected.
    if (const int r = connect_element(f, f->data, &f->data_element, false)) return r;
    if (f->status_element != kNoElement) {
      if (const int r = connect_element(f, f->status, &f->status_element, false)) return r;
    }
  }
  reapply(f);
  return 0;
}

// ---- Public operations ----

int HwlTspf_OpenSectionFilter(HWL_HANDLE pid_filter, HWL_HANDLE* filter, uint32_t name, uint32_t mode,
                              uint32_t* exist) {
  static constexpr const char* kName = "HwlTspf_OpenSectionFilter";
  trace_in_crlf(kName);
  if (!tspfLock()) {
    tspfUnlock();
    return trace_out(kName, HWL_TSPF_ERROR_NOT_OPEN);
  }
  int result = 0;
  HwlTspfObjectHeader* pid = Tspf_ObjectOf(pid_filter, HwlTspfTag("_PID"));
  if (!pid) {
    result = HWL_ERROR_INVALID_HANDLE;
  } else if (!filter || !exist) {
    result = HWL_ERROR_NULL_POINTER;
  } else {
    auto* parent = static_cast<TspfPidRecord*>(pid_filter);
    uint8_t* store = parent->r.store;
    // A temporary record for the allocator to count on, because the caller's own section filter
    // record is known only once the object has been found.
    TspfRecord counting = {nullptr, 0, parent->r.table, store};
    HwlTspfObjectHeader* object = nullptr;
    uint32_t existed = 0;
    if (!tspfAllocObject(Tspf_Object(store, kTspfPsis), Tspf_Word(store, kTspfPsiCountField), kTspfPsiStride, name,
                         mode, &existed, &object, &counting)) {
      *exist = existed;
      result = existed ? HWL_ERROR_NOT_SHARED : HWL_ERROR_OUT_OF_RESOURCE;
    } else {
      *exist = existed;
      auto* own = reinterpret_cast<TspfPsiRecord*>(tspfGetHandle(object));
      // Moves the count gathered in the temporary record to the real one.
      // HwlTspf_CloseSectionFilter drops the parent when this count is back at 0.
      own->r.count += counting.count;
      own->parent = parent;
      TspfSectionFilter* f = Tspf_Psi(object);
      // Only the first open sets the slot up. A second open of a shared filter must not, as the
      // reset would wipe the pattern and buffers in use.
      if (object->open_count == 1) {
        f->physical_slot = object->slot;
        tspfInitSectionFilter(f, f->physical_slot);
        f->events = 0;
      }
      Hwl_DebugPrint(HWL_TSPF, kTraceLevel, "       allocated PSI slot %ld, physical slot %ld\n", L(object->slot),
                     L(f->physical_slot));
      *filter = own;
    }
  }
  tspfUnlock();
  return trace_out(kName, result);
}

int HwlTspf_CloseSectionFilter(HWL_HANDLE filter) {
  return with_filter("HwlTspf_CloseSectionFilter", filter, [&](TspfSectionFilter* f, TspfPsiRecord* r) {
    // The PID filter handle must still be valid, so section filters have to be closed before their
    // PID filter.
    if (!r->parent || !Tspf_ObjectOf(r->parent, HwlTspfTag("_PID"))) return HWL_ERROR_INVALID_HANDLE;
    Hwl_DebugPrint(HWL_TSPF, kTraceLevel, "       freed PSI slot %ld\n", L(f->h.slot));
    // The last close of the object stops it before the kernel's clean-up
    // resets the record; the open count is the kernel's to lower.
    const bool last = f->h.open_count == 1;
    if (last) {
      tspfStopPSIFilter(f);
      f->h.enabled = 0;
    }
    if (!tspfReleaseObject(&f->h, HwlTspfTag("_PSI"), &r->r)) return HWL_ERROR_INVALID_HANDLE;
    // While the record still has opens left it keeps its parent, which the remaining users need
    // for patterns and output.
    if (r->r.count == 0) r->parent = nullptr;
    return 0;
  });
}

int HwlTspf_StopSectionFilter(HWL_HANDLE filter) {
  // The report lock is taken before the main lock that with_filter takes, and as a local of the
  // whole function it is released after it. Keep this order, or a thread that holds them the other
  // way round could deadlock with this one.
  const TspfSectionReport report(slot_of(filter));
  return with_filter("HwlTspf_StopSectionFilter", filter, [&](TspfSectionFilter* f, TspfPsiRecord*) {
    Hwl_DebugPrint(HWL_TSPF, kTraceLevel, "       stopping PSI slot %ld\n", L(f->h.slot));
    // The sections the microcode completed before the filter went off are
    // still the caller's: its interrupt may not have been dispatched yet.
    const bool delivering = f->notify.active == f && f->notify.third == filter;
    tspfStopPSIFilter(f);
    // Drains after the stop, when no new sections are being added, and only if the report lock was
    // really obtained.
    if (delivering && report.held()) tspfDrainPsi(f);
    f->h.enabled = 0;
    return 0;
  });
}

int HwlTspf_SetSectionFilter(HWL_HANDLE filter, const uint8_t* match, const uint8_t* mask, uint32_t length) {
  return with_filter("HwlTspf_SetSectionFilter", filter, [&](TspfSectionFilter* f, TspfPsiRecord*) {
    if (!match || !mask) return HWL_ERROR_NULL_POINTER;
    if (const int e = check_pattern(f, length, kPsiPatternMax)) return e;
    set_with_insertion(f, match, mask, nullptr, length);
    tspfResyncPsi(f);
    return 0;
  });
}

int HwlTspf_SetSectionFilterEx(HWL_HANDLE filter, const uint8_t* match, const uint8_t* mask, const uint8_t* mode,
                               uint32_t length) {
  return with_filter("HwlTspf_SetSectionFilterEx", filter, [&](TspfSectionFilter* f, TspfPsiRecord*) {
    if (!match || !mask || !mode) return HWL_ERROR_NULL_POINTER;
    if (const int e = check_pattern(f, length, kPsiPatternMax)) return e;
    return set_with_insertion(f, match, mask, mode, length);
  });
}

int HwlTspf_SetSectionFilterEx2(HWL_HANDLE filter, const uint8_t* match, const uint8_t* mask, const uint8_t* mode,
                                uint32_t length) {
  return with_filter("HwlTspf_SetSectionFilterEx2", filter, [&](TspfSectionFilter* f, TspfPsiRecord*) {
    // The Ex2 form is refused unless the new section format is on; this comes before the pointer
    // checks, so null pointers give kTspfNotSupported too when it is off.
    if (Tspf_Word(store_of(f), kTspfFeatureFlag) != kNewSectionFormat) return kTspfNotSupported;
    if (!match || !mask || !mode) return HWL_ERROR_NULL_POINTER;
    if (const int e = check_pattern(f, length, kPsiPatternMaxEx2)) return e;
    uint8_t m[kPsiPatternMaxEx2] = {}, k[kPsiPatternMaxEx2] = {}, d[kPsiPatternMaxEx2] = {};
    uint32_t n = 0;
    for (uint32_t i = 0; i < length; ++i) {
      // Later bytes move down by one: with length 19, input byte 3 goes to position 2, byte 18 to
      // position 17, and the pattern is 18 bytes long.
      if (i == kEx2Skipped) continue;
      m[n] = match[i];
      k[n] = mask[i];
      d[n] = mode[i];
      ++n;
    }
    if (length <= kEx2Skipped) n = length;
    HwlTspfObjectHeader* parent = tspfPsiParentObject(f);
    Hwl_DebugPrint(HWL_TSPF, kTraceLevel, "TSPF:  setting PSI slot %ld\n", L(f->h.slot));
    Hwl_DebugPrint(HWL_TSPF, kTraceLevel, "       setting PSI slot %ld on PID slot %ld for table_id=%02lX\n",
                   L(f->h.slot), L(parent->slot), U(m[0]));
    Hwl_DebugPrint(HWL_TSPF, kTraceLevel, "       using SI DATA index %ld, STATUS index %ld for section filter\n",
                   L(f->data_element), L(f->status_element));
    set_pattern(f, parent, m, k, d, n);
    f->stored_length = static_cast<uint8_t>(n);
    f->h.enabled = 1;
    f->events = kEventsPatternSet;
    return 0;
  });
}

int HwlTspf_GetSectionFilter(HWL_HANDLE filter, uint8_t* match, uint8_t* mask, uint32_t* length) {
  return with_filter("HwlTspf_GetSectionFilter", filter, [&](TspfSectionFilter* f, TspfPsiRecord*) {
    if (!match || !mask || !length) return HWL_ERROR_NULL_POINTER;
    // On entry the length says how many bytes to copy. The mask has 18 bytes in the image, so more
    // than that is refused.
    if (*length > kPsiPatternMax) return HWL_ERROR_BAD_PARAMETER;
    // The bytes come from the image, not from the caller's original arrays, so they show a zero
    // byte put in at position 7. Asking for 8 bytes of an 18-byte pattern copies 8 and sets the
    // length to 18.
    std::memcpy(match, f->image.match, *length);
    std::memcpy(mask, f->image.mask, *length);
    *length = f->stored_length;
    return 0;
  });
}

int HwlTspf_SetSectionFilterOption(HWL_HANDLE filter, uint32_t option, uint32_t value) {
  return with_filter("HwlTspf_SetSectionFilterOption", filter, [&](TspfSectionFilter*, TspfPsiRecord* r) {
    if (option == kOptionQuery) return kOptionTaken;
    if (option != kOptionPid) return HWL_ERROR_BAD_PARAMETER;
    if (!r->parent) return HWL_ERROR_BAD_PARAMETER;
    // The option is kept on the parent PID filter, so setting it through one section filter holds
    // for all that share that parent.
    tspfSetPIDFilterOption(Tspf_Pid(r->parent->r.object), kPidOptionSections, value);
    return kOptionTaken;
  });
}

int HwlTspf_GetSectionFilterOption(HWL_HANDLE filter, uint32_t option, uint32_t* value) {
  (void)value;
  return with_filter("HwlTspf_GetSectionFilterOption", filter, [&](TspfSectionFilter*, TspfPsiRecord*) {
    return option == kOptionQuery ? kOptionTaken : HWL_ERROR_BAD_PARAMETER;
  });
}

int HwlTspf_GetSectionFilterStatus(HWL_HANDLE filter, uint32_t* events, uint32_t* valid) {
  return with_filter("HwlTspf_GetSectionFilterStatus", filter, [&](TspfSectionFilter* f, TspfPsiRecord*) {
    if (!events || !valid) return HWL_ERROR_NULL_POINTER;
    *valid = 1;
    *events = f->events;
    return 0;
  });
}

namespace {

// Reads registers and RAM straight from the hardware, so it shows what is in force and not what
// the image holds. Each RAM word read rewrites the shared address register.
void dump_slot(uint32_t chip, uint8_t* store, uint32_t slot) {
  const uint32_t reg = Tspf_Word(store, kTspfPsiRegBase) + kRegStride * slot;
  const uint32_t v = rd(chip, reg);
  Hwl_DebugPrint(HWL_TSPF, kTraceLevel, "TSPF: Dumping Context for section filter slot %ld\n", L(slot));
  Hwl_DebugPrint(HWL_TSPF, kTraceLevel, "    PSI register offset=%04lX, contents=%08lX\n", U(reg), U(v));
  Hwl_DebugPrint(HWL_TSPF, kTraceLevel, "        SEC_FIL_DEST_BUFF_INDEX=%02lX\n", U(v & kCtlIndexMask));
  Hwl_DebugPrint(HWL_TSPF, kTraceLevel, "        SEC_FIL_PID_PTR        =%02lX\n", U(v >> kCtlPidPtr & kCtlIndexMask));
  Hwl_DebugPrint(HWL_TSPF, kTraceLevel, "        SEC_FIL_MODE           =%01lX\n",
                 U(v >> kCtlSecFilMode & kCtlSecFilModeMask));
  Hwl_DebugPrint(HWL_TSPF, kTraceLevel, "        SEC_FIL_EN             =%01lX\n", U(v >> kCtlEn));
  Hwl_DebugPrint(HWL_TSPF, kTraceLevel, "        status SI index        =%02lX\n",
                 U(Tspf_MceReadData(chip, kTspfPsiStatusByte + slot)));
  Hwl_DebugPrint(HWL_TSPF, kTraceLevel, "    section filter conditional RAM\n");
  for (uint32_t w = 0; w < kRamWords; ++w) {
    Hwl_DebugPrint(HWL_TSPF, kTraceLevel, "        DWORD %2ld=%08lX\n", L(w), U(ram_read(chip, slot, w)));
  }
}

}  // namespace

int HwlTspf_DumpSectionFilter(HWL_HANDLE filter) {
  return with_filter("HwlTspf_DumpSectionFilter", filter, [](TspfSectionFilter* f, TspfPsiRecord*) {
    dump_slot(Tspf_PsiChip(f), store_of(f), f->physical_slot);
    return 0;
  });
}

// Needs no handle, so it can show slots that nobody has open. It reads chip 0, and an out-of-range
// slot or a missing handle table prints nothing and still returns 0.
int HwlTspf_DumpSectionFilterBySlot(uint32_t slot) {
  TspfHandleTable* t = Tspf_Process().table;
  if (!t || slot >= kTspfPsiCount) return 0;
  dump_slot(0, t->instance.store, slot);
  return 0;
}

// Lets code outside the unnamed namespace read the RAM. The address and data registers are used
// one after the other, so it must not be mixed with another access on the same chip.
uint32_t Tspf_PsiRamWord(uint32_t chip, uint32_t slot, uint32_t word) { return ram_read(chip, slot, word); }
