// The transport-stream processor's PVR unit and packet-substitution units:
// the PVR unit's reset, start and stop, its destinations (a stream
// interface, or the TS input's output through its feed filter), the PID
// filters routed to it, the picture catalogue on the chips that keep one
// (header records the kernel firmware parses from the recorded stream,
// collected into a ring in aperture 1), and the substitution units' packets
// in the engine's data memory and their interrupt notification.
#include <cstring>

#include "hwaccess/uapi/vyr_chip_ids.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/fw/fw_collect.h"
#include "tvapp/chiplib/fw/fw_hkd.h"
#include "tvapp/chiplib/fw/fw_irq.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/chiplib/transport/tspf/tspf_internal.h"
#include "tvapp/chiplib/transport/tspf/tspf_pid.h"
#include "tvapp/chiplib/transport/tspi/hwl_tspi.h"
#include "tvapp/chiplib/transport/si/hwl_si.h"

namespace {

// Routing starts in the PID filters: their record fields are turned into descriptor bits, written
// to the chip and read back, while the unit's own registers hold its enables, pipe and stream
// element. Catalogue records travel the other way, from the firmware through header_parsed into
// the ring, and leave it through tspfReadPVRCatalog. Objects in the store are shared state and are
// paired with records in this process's handle table, found by slot. User callbacks run with the
// lock released, so state they need is copied beforehand.
constexpr uint32_t kNoElement = kTspfNoStreamBuffer;
constexpr uint32_t kSubsPacketBytes = 188;
constexpr uint32_t kSubsActive = 1u << 15;
constexpr int kNoCatalogue = 21;
constexpr int kNotConfirmed = HWL_ERROR_CORE_DRIVER;  // the descriptor never read back as written

constexpr uint32_t kPvrControl = 0x7A5C, kPvrSelect = 0x7A64, kPvrRouting = 0x7AFC;
constexpr uint32_t kTsOutputName = 1;
// PVR messages: enable, disable, header-parsed records, element selection,
// picture count.
constexpr uint32_t kMsgEnable = 1, kMsgDisable = 2, kMsgHeaders = 5, kMsgSelect = 8, kMsgPictureCount = 9;
constexpr uint32_t kCollectMask = 0x25FFFE0;
constexpr int32_t kReplyWaitMs = 33, kTerminationTicks = 33;

// Descriptor word 0 bits a PVR unit's routing uses: PVR index (26-27),
// PVR enable (18), PUSI_EN (31) and the TS-output bit (6).
constexpr uint32_t kRouteBits = 3u << 26 | 1u << 18 | 1u << 31;
constexpr uint32_t kTsOutBit = 1u << 6;

// The PVR object in the store.
struct TspfPvr {
  // The common header supplies the slot, from which the store's base, the hardware unit and this
  // process's record are worked out.
  HwlTspfObjectHeader c;
  // The catalogue: the user callback, its user data, the records given
  // back to it, the ring in aperture 1 and its overflow flag.
  void* callback;
  uint32_t user_data;
  void* pvr_record;
  void* feed_record;
  // The ring positions are absolute addresses from ring_base up to, but not including, ring_base +
  // ring_size. They are kept in 32 bits, so the ring must be mapped where such an address can be
  // cast back to a pointer. A size of 0 means that no catalogue is set up.
  uint32_t ring_size, ring_base, ring_read, ring_write, threshold, overflow;
  uint32_t spare;
  uint32_t attach_count;
  uint32_t si_connected;
  // Set while the TS input is a destination; filters that join the unit later read it to get their
  // TS-output bit.
  uint32_t ts_output;
  // Number of the chip register whose bits 24 to 30 hold the unit's stream element.
  uint32_t pvr_register;
  // Outlives a stop, so the next start can write the same element back; kNoElement while there is
  // none.
  uint32_t buffer_index;
  uint32_t instance_index;
};
// The store's base is found by stepping back whole strides, so a size that differs from the stride
// would break the arithmetic for slots above 0.
static_assert(sizeof(TspfPvr) == kTspfPvrStride);
static_assert(offsetof(TspfPvr, attach_count) == kTspfPvrAttachCount && offsetof(TspfPvr, si_connected) == 92 &&
              offsetof(TspfPvr, ts_output) == 96 && offsetof(TspfPvr, pvr_register) == kTspfPvrRegister &&
              offsetof(TspfPvr, buffer_index) == kTspfPvrBufferIndex &&
              offsetof(TspfPvr, instance_index) == kTspfPvrInstanceIndex);

// The substitution object's notification words (between its header and
// its tables).
struct TspfSubsNotify {
  void* callback;
  uint32_t user_data;
  // The register chosen when the notification was enabled, kept so that disabling addresses the
  // same one even if the unit has since been attached on another pipe.
  uint32_t reg;
  uint32_t enabled;
};
constexpr uint32_t kSubsNotify = sizeof(HwlTspfObjectHeader);
static_assert(kSubsNotify + sizeof(TspfSubsNotify) <= kTspfTablInSubs);

using CatalogueCallback = void (*)(HWL_HANDLE pvr, HWL_HANDLE feed, uint32_t user_data);
// The catalogue's record names the indexed filter's element in its word at
// byte 68: a PID filter's destination element.
static_assert(offsetof(TspfPidFilter, si_element) == 68);

TspfPvr* P(void* pvr) { return static_cast<TspfPvr*>(pvr); }
// Reaches a word by byte offset; the offset must be a multiple of four and lie within the object.
uint32_t& word(void* object, uint32_t offset) {
  return *reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(object) + offset);
}
uint8_t* store_of_pvr(void* pvr) {
  // Reverses store + kTspfPvrs + slot * stride, so the slot in the header must be valid before
  // this is called.
  return static_cast<uint8_t*>(pvr) - (kTspfPvrs + static_cast<HwlTspfObjectHeader*>(pvr)->slot * kTspfPvrStride);
}
uint8_t* store_of_subs(void* subs) {
  return static_cast<uint8_t*>(subs) - (kTspfSubs + static_cast<HwlTspfObjectHeader*>(subs)->slot * kTspfSubsStride);
}
TspfSubsNotify* subs_notify(void* subs) {
  return reinterpret_cast<TspfSubsNotify*>(static_cast<uint8_t*>(subs) + kSubsNotify);
}
uint32_t rd(uint32_t chip, uint32_t reg) { return VyrCore_ReadReg32(static_cast<int>(chip), reg); }
void wr(uint32_t chip, uint32_t reg, uint32_t v) { VyrCore_WriteReg32(static_cast<int>(chip), reg, v); }
// The read and the write are separate accesses, so nothing else may change the register between
// them.
void set_bits(uint32_t chip, uint32_t reg, uint32_t bits) { wr(chip, reg, rd(chip, reg) | bits); }
void clear_bits(uint32_t chip, uint32_t reg, uint32_t bits) { wr(chip, reg, rd(chip, reg) & ~bits); }
// Null when the process has no handle table.
HwlProcessContext* process_context() { return Tspf_Process().table ? Tspf_Process().table->context : nullptr; }
uint32_t chip_of(void* pvr) { return Tspf_Chip(store_of_pvr(pvr)); }
// Even slots drive unit 0 and odd slots unit 1.
uint32_t unit_of(void* pvr) { return P(pvr)->c.slot & 1; }

// This process's record of the unit, null when the slot is none of ours.
TspfPvrRecord* record_of(void* pvr) {
  TspfHandleTable* t = Tspf_Process().table;
  const uint32_t slot = P(pvr)->c.slot;
  return t && slot < kTspfPvrsReserved ? &t->pvr[slot] : nullptr;
}
// The pipe the unit's feed filter sits on (0 while it has none).
uint32_t pipe_of(void* pvr) {
  TspfPvrRecord* r = record_of(pvr);
  // The index comes from the record's place in the table's pipe array. Zero means pipe 0 as well
  // as no pipe, so a caller that must tell them apart checks the record itself.
  return r && r->pipe ? static_cast<uint32_t>(r->pipe - r->r.table->pipe) : 0;
}

// The chips of this family keep no picture catalogue; a unit without a
// feed filter has no pipe whose routing bit the catalogue could pulse.
bool no_catalogue(void* pvr) {
  const uint32_t id = Tspf_Word(store_of_pvr(pvr), kTspfChipId) & 0xFFFF;
  if (id == vyr::kDeviceM433 || id == vyr::kDeviceM423) return true;
  const TspfPvrRecord* r = record_of(pvr);
  // A missing record also counts as no catalogue, which is why callers that pass this check may
  // use record_of without testing it for null.
  return !r || !r->feed;
}

void write_index(void* pvr, uint32_t index) {
  const uint32_t chip = chip_of(pvr);
  const uint32_t reg = P(pvr)->pvr_register;
  // Replaces bits 24 to 30 and keeps the rest: index 5 becomes 0x05000000, and 127, the value for
  // no element, fills the field.
  wr(chip, reg, (rd(chip, reg) & ~(0x7Fu << 24)) | (index & 0x7F) << 24);
}

// ---- The unit's control registers ----

uint32_t enable_bits(uint32_t unit) { return unit ? (1u << 1 | 1u << 9) : (1u << 0 | 1u << 8); }
// Unit 0 has its index in bits 10 to 16, unit 1 in bits 17 to 23; both units share the one control
// register.
uint32_t index_field(uint32_t unit) { return 0x7Fu << (unit ? 17 : 10); }
// The pipe number takes bits 28 and 29 for unit 0, bits 30 and 31 for unit 1.
uint32_t pipe_field(uint32_t unit) { return 3u << (unit ? 30 : 28); }

void enable_unit(void* pvr, bool on) {
  (on ? set_bits : clear_bits)(chip_of(pvr), kPvrControl, enable_bits(unit_of(pvr)));
}
// Written whole, not merged, so selecting one unit drops the other's bit.
void select_unit(void* pvr) { wr(chip_of(pvr), kPvrSelect, 1u << (30 + unit_of(pvr))); }
void pulse_routing(void* pvr) {
  const uint32_t bit = 1u << pipe_of(pvr);
  // The bit is set and cleared again, so the register ends with this pipe's bit at 0.
  set_bits(chip_of(pvr), kPvrRouting, bit);
  clear_bits(chip_of(pvr), kPvrRouting, bit);
}
void set_index_and_pipe(void* pvr, uint32_t index, uint32_t pipe) {
  const uint32_t u = unit_of(pvr), chip = chip_of(pvr);
  const uint32_t v = rd(chip, kPvrControl) & ~(index_field(u) | pipe_field(u));
  // For unit 1, index 5 and pipe 2 add 0x000A0000 and 0x80000000. Enable bits and the other unit's
  // fields come through unchanged from the value read above.
  wr(chip, kPvrControl, v | (index & 0x7F) << (u ? 17 : 10) | (pipe & 3) << (u ? 30 : 28));
}

// ---- The PID filters routed to the unit ----

// Writes the given bits of the filter's descriptor word 0 from its record
// until the descriptor reads back so (each write after a 30 us wait while
// the filter runs).
int write_route(TspfPidFilter* f, uint32_t bits) {
  uint32_t words[8];
  tspfBuildPidContext(f, words);
  // The whole descriptor is built from the record, but just the bits asked for are compared and
  // written, so other changes waiting in the record do not slip out here.
  const uint32_t want = words[0] & bits;
  const uint32_t chip = Tspf_PidChip(f), slot = Tspf_PidAbsoluteSlot(f);
  // Reading comes first in each round, so a descriptor that is already right costs one read and no
  // write.
  for (uint32_t n = 0; n < kTspfDrainPolls; ++n) {
    const uint32_t now = tspfReadPidContext(chip, slot, 0);
    if ((now & bits) == want) {
      // The stored image follows only after the chip has confirmed the bits; on failure it keeps
      // its former value.
      f->image[0] = (f->image[0] & ~bits) | want;
      return 0;
    }
    if (tspfPidFilterActive(f)) Tspf_BusyWait(process_context(), 30);
    tspfWritePidContext(chip, slot, 0, (now & ~bits) | want, 0xF);
  }
  return kNotConfirmed;
}

bool routed_to(const TspfPidFilter* f, void* pvr) {
  // The field holds the slot plus one, which leaves 0 free to mean that the filter is not routed:
  // slot 0 is stored as 1.
  return f->c.in_use == 1 && f->field[kFieldSptsIndxSel] == P(pvr)->c.slot + 1;
}

// Calls fn for each PID filter of slots 0 to `last` of the unit's pipe
// routed to it (when `plain_only`, only those without a secondary filter).
template <class Fn>
void for_unit_filters(void* pvr, uint32_t last, bool plain_only, Fn fn) {
  uint8_t* store = store_of_pvr(pvr);
  const uint32_t pipe = pipe_of(pvr);
  TspfHandleTable* t = Tspf_Process().table;
  for (uint32_t s = 0; s <= last && s < kTspfPidsPerPipe; ++s) {
    TspfPidFilter* f = Tspf_PidInPipe(store, pipe, s);
    // The test is made before fn runs, so fn may take the filter off the unit without upsetting
    // the walk.
    if (!routed_to(f, pvr)) continue;
    if (plain_only && t && t->pid[pipe][s].secondary) continue;
    fn(f);
  }
}

// The default last slot, 30, leaves out the feed filter in slot 31, whose enable bit is then not
// touched. The outcome of a single write is not passed on, and the walk goes on to the next
// filter.
void set_pvr_enable(void* pvr, bool on, uint32_t last = 30, bool plain_only = false) {
  for_unit_filters(pvr, last, plain_only, [&](TspfPidFilter* f) {
    f->field[kFieldCntPacket] = on ? 1 : 0;
    write_route(f, 1u << 18);
  });
}
// Index 0 and enable 0 (the filter no longer routed): every filter of the
// unit, the feed filter of slot 31 too.
void unroute_filters(void* pvr) {
  for_unit_filters(pvr, kTspfPidsPerPipe - 1, false, [](TspfPidFilter* f) {
    // With the index at 0 the filter no longer matches routed_to, so a second call finds nothing
    // to do.
    f->field[kFieldSptsIndxSel] = 0;
    f->field[kFieldCntPacket] = 0;
    write_route(f, 3u << 26 | 1u << 18);
  });
}

int connect_ts_output(void* pvr, HWL_HANDLE tspi) {
  const int r = HwlTspi_ConnectOutput(tspi, kTsOutputName, HWL_TSPF, pipe_of(pvr));
  // An output that is already connected counts as success, because both the destination call and a
  // filter joining later may ask for the same connection.
  return r == HWL_ERROR_STILL_CONNECTED ? 0 : r;
}

HWL_HANDLE handle_of(uint32_t word) { return reinterpret_cast<HWL_HANDLE>(static_cast<uintptr_t>(word)); }

// ---- The catalogue ----

uint32_t message_word(void* pvr, uint32_t code, uint32_t length) {
  // The low bit of the slot goes to bit 12, the pipe to bits 8 and 9 and the code below them: slot
  // 1, pipe 2 and code 5 give 0x1205. The same word identifies the collection, so enabling and
  // disabling must build it from the same slot and pipe.
  const uint32_t command = (P(pvr)->c.slot << 12 & 0x1000) | (pipe_of(pvr) << 8 & 0x300) | code;
  return HkdMessageWord(length != 0, HWL_TSPF, command, length);
}

uint32_t ring_free(const TspfPvr* p) {
  // Equal positions are read as an empty ring, so the full size is free.
  if (p->ring_write == p->ring_read) return p->ring_size;
  if (p->ring_write < p->ring_read) return p->ring_read - p->ring_write;
  // The free part wraps round the end: with size 100, reading at base + 10 and writing at base +
  // 90 leaves 10 + 100 - 90 = 20 bytes.
  return p->ring_read + p->ring_size - p->ring_write;
}
uint8_t* ring_at(uint32_t address) { return reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(address)); }

void call_user(TspfPvr* p) {
  auto cb = reinterpret_cast<CatalogueCallback>(p->callback);
  if (!cb) return;
  // Copied while the lock is held, since the object may be changed once it is released.
  const HWL_HANDLE record = p->pvr_record, feed = p->feed_record;
  const uint32_t user = p->user_data;
  // The lock must be held on entry. It is dropped so that the user's function may call back into
  // the library, for instance to read the catalogue; afterwards the caller must expect the ring
  // positions to have moved.
  tspfUnlock();
  cb(record, feed, user);
  tspfLock();
}

void header_parsed(void* user_data, uint32_t word, uint32_t* payload) {
  if (!tspfLock()) return;
  TspfPvr* p = P(user_data);
  TspfPvrRecord* r = record_of(p);
  const uint32_t n = HkdMsgLength(word);
  if (n == 0) {
    // A message without payload is the unit's final report and wakes disable_pvr_unit, which waits
    // on this event.
    if (r && r->event) VyrCore_EventSet(r->event);
  } else if ((HkdMsgCommand(word) & 0xFF) == kMsgHeaders && payload && p->ring_size) {
    // The length in the message word counts 32-bit words: 6 words make 24 bytes.
    const uint32_t bytes = 4 * n;
    if (ring_free(p) < bytes) {
      // A message that does not fit is dropped whole, so no partial record enters the ring; the
      // reader learns of it through this flag.
      p->overflow = 1;
    } else {
      const uint32_t end = p->ring_base + p->ring_size;
      const auto* src = reinterpret_cast<const uint8_t*>(payload);
      for (uint32_t i = 0; i < bytes; ++i) {
        *ring_at(p->ring_write) = src[i];
        if (++p->ring_write == end) p->ring_write = p->ring_base;
      }
      // The fill level is checked after each stored message, so the user is called again for later
      // messages until enough has been read to fall below the threshold.
      if (p->ring_size - ring_free(p) >= p->threshold) call_user(p);
    }
  } else {
    // Header messages also end here when they carry no payload or when no ring is set up, as after
    // the catalogue has been ended.
    Hwl_DebugPrint(HWL_TSPF, 3, "tspfPVRHeaderParsedCallback: Received message 0x%x of a wrong type\r\n", word);
  }
  tspfUnlock();
}

int enable_pvr_unit(void* pvr, TspfPvrRecord* r) {
  Hwl_DebugPrint(HWL_TSPF, 7, "TSPF: +tspfEnablePVRUnit\n");
  HwlProcessContext* context = process_context();
  int result = 0;
  // An event left from an earlier enable is used again.
  if (!r->event) r->event = VyrCore_EventCreate(0, 0);
  if (!r->event) {
    Hwl_DebugPrint(HWL_TSPF, 7, "       could not allocate termination semaphore\n");
    result = HWL_ERROR_OUT_OF_RESOURCE;
  } else if ((result = FwHki_CollectEnable(context, message_word(pvr, kMsgHeaders, 0), kCollectMask, header_parsed,
                                           pvr)) != 0) {
    Hwl_DebugPrint(HWL_TSPF, 7, "       call to FwHki_CollectEnable() failed, %08lX\n",
                   static_cast<unsigned long>(result));
  } else {
    const uint32_t w = message_word(pvr, kMsgEnable, 0);
    // Header records are being collected before the firmware is told to start, so the first ones
    // find their callback in place.
    uint32_t reply = w;
    result = FwHki_SendReceive(context, w, nullptr, &reply, nullptr, kReplyWaitMs);
    if (result != 0) {
      Hwl_DebugPrint(HWL_TSPF, 7, "       call to FwHki_SendReceive() failed\n");
      // Undoes the collection, as the unit was not started.
      FwHki_CollectDisable(context, message_word(pvr, kMsgHeaders, 0));
    }
  }
  // Any failure leaves the event at 0, so a later call starts afresh.
  if (result != 0 && r->event) {
    VyrCore_EventDelete(r->event);
    r->event = 0;
  }
  Hwl_DebugPrint(HWL_TSPF, 7, "TSPF: -tspfEnablePVRUnit - %08lX\n", static_cast<unsigned long>(result));
  return result;
}

int disable_pvr_unit(void* pvr, TspfPvrRecord* r) {
  Hwl_DebugPrint(HWL_TSPF, 7, "TSPF: +tspfDisablePVRUnit\n");
  HwlProcessContext* context = process_context();
  // Clears an earlier signal, which would otherwise end the wait below at once.
  if (r->event) VyrCore_EventReset(r->event);
  const uint32_t w = message_word(pvr, kMsgDisable, 0);
  uint32_t reply = w;
  const int result = FwHki_SendReceive(context, w, nullptr, &reply, nullptr, kReplyWaitMs);
  if (result == 0) {
    // The firmware's last report of the unit ends the collection.
    if (r->event) {
      // header_parsed takes the same lock before it sets the event, so waiting with the lock held
      // would keep the final report out until the time-out.
      tspfUnlock();
      VyrCore_EventWait(r->event, 1, kTerminationTicks);
      tspfLock();
    }
    // Collection ends after the wait, not before it, because the final report arrives through it.
    FwHki_CollectDisable(context, message_word(pvr, kMsgHeaders, 0));
  }
  if (r->event) {
    VyrCore_EventDelete(r->event);
    r->event = 0;
  }
  Hwl_DebugPrint(HWL_TSPF, 7, "TSPF: -tspfDisablePVRUnit - %08lX\n", static_cast<unsigned long>(result));
  return result;
}

int send_one(void* pvr, uint32_t code, uint32_t value) {
  const int r = FwHki_Send(process_context(), message_word(pvr, code, 1), &value);
  if (r != 0) Hwl_DebugPrint(HWL_TSPF, 7, "       call to FwHki_Send() failed\n");
  return r;
}

// ---- Substitution units' interrupts ----

void subs_interrupt(void* user_data, uint32_t, uint32_t, uint32_t, uint32_t, uint64_t) {
  if (!tspfLock()) return;
  auto* subs = static_cast<HwlTspfObjectHeader*>(user_data);
  // The whole block is copied under the lock, so a notification being cleared at the same time
  // cannot leave a callback paired with the wrong user data.
  const TspfSubsNotify n = *subs_notify(subs);
  TspfHandleTable* t = Tspf_Process().table;
  // The user gets this process's handle for the unit, or null when there is no table or the slot
  // lies outside it.
  HWL_HANDLE handle = t && subs->slot < kTspfSubsCount ? &t->subs[subs->slot] : nullptr;
  tspfUnlock();
  if (n.callback) reinterpret_cast<TspfSubstitutionCallback>(n.callback)(handle, n.user_data);
}

}  // namespace

int tspfResetPvr(void* pvr, uint32_t slot) {
  uint8_t* store = store_of_pvr(pvr);
  if (TspfHandleTable* t = Tspf_Process().table; t && slot < kTspfPvrsReserved) t->pvr[slot].feed = nullptr;
  P(pvr)->buffer_index = kNoElement;
  const uint32_t reg = P(pvr)->pvr_register;
  // Fills bits 16 to 22 and 24 to 30 with ones; the upper field is the one write_index uses, so it
  // now reads 127, no element.
  wr(Tspf_Chip(store), reg, rd(Tspf_Chip(store), reg) | 0x7F7F0000u);
  return 0;
}

int tspfResetPVR(void* pvr) {
  // This is what sets it apart from tspfResetPvr, whose name differs in case alone: that one
  // resets the unit but leaves the filters' routing as it is.
  unroute_filters(pvr);
  return tspfResetPvr(pvr, P(pvr)->c.slot);
}

int tspfStartPVR(void* pvr) {
  Hwl_DebugPrint(HWL_TSPF, 7, "TSPF: +tspfStartPVR\n");
  // Filters and unit are switched off first, so selecting the unit and pulsing its routing happen
  // with both idle. They come back in reverse, the unit before the filters that feed it, and the
  // stream element is written last.
  set_pvr_enable(pvr, false);
  enable_unit(pvr, false);
  select_unit(pvr);
  pulse_routing(pvr);
  enable_unit(pvr, true);
  set_pvr_enable(pvr, true);
  write_index(pvr, P(pvr)->buffer_index);
  Hwl_DebugPrint(HWL_TSPF, 7, "TSPF: -tspfStartPVR\n");
  return 0;
}

int tspfStopPVR(void* pvr) {
  enable_unit(pvr, false);
  // Filters lose their routing here, not just their enable. They must be connected to the unit
  // again before another start can find them.
  unroute_filters(pvr);
  set_index_and_pipe(pvr, 0, 0);
  write_index(pvr, kNoElement);
  return 0;
}

int tspfSetPVRDestination(void* pvr, uint32_t type, HWL_HANDLE party, uint32_t connect, uint32_t option) {
  Hwl_DebugPrint(HWL_TSPF, 7, "TSPF: +tspfSetPVRDestination, bConnect=%ld\n", static_cast<long>(connect));
  uint8_t* store = store_of_pvr(pvr);
  TspfPvr* p = P(pvr);
  int result = 0;
  if (type == HWL_I2SI) {
    result = kTspfNotSupported;
  } else if (type == HWL_SI) {
    Hwl_DebugPrint(HWL_TSPF, 7, "       HWL_SI:\n");
    // A reference into the object: the stream-interface calls below write the element index
    // straight into the unit.
    uint32_t& index = p->buffer_index;
    if (connect) {
      const int r = Si_SourceConnect(party, HWL_TSPF, HWL_STREAM_TRANSPORT, &index);
      if (r == 0) {
        // A fresh connection starts the element's count at 0 and the increment below makes it 1.
        // When the call returns 16 and the handle still yields the element, the existing count is
        // kept and raised, so a second user brings it to 2.
        Tspf_ElementUseCount(store, index) = 0;
      } else if (r != 16 || Si_GetStreamBufferIndexFromHandle(party, &index) != 0) {
        index = kNoElement;
        result = r;
      }
      if (result == 0) {
        ++Tspf_ElementUseCount(store, index);
        p->si_connected = 1;
      }
    } else if (index != kNoElement) {
      // The count of the element the unit used goes down, also when its
      // last user let the stream interface go (the index is 127 then).
      const uint32_t used = index;
      // The stream interface is let go by the last user alone; with a count of 2 it stays
      // connected and the count drops to 1.
      if (Tspf_ElementUseCount(store, used) == 1) result = Tspf_SiSourceDisconnect(process_context(), party, &index);
      if (result == 0) {
        if (Tspf_ElementUseCount(store, used)) --Tspf_ElementUseCount(store, used);
        p->si_connected = 0;
      }
    }
    // A connect with option 3 leaves the register untouched; the index is stored in the object all
    // the same, and tspfStartPVR writes it.
    if (result == 0 && !(option == 3 && connect)) write_index(pvr, index);
  } else if (type == HWL_TSPI) {
    // The TS input's output: routed through the unit's feed filter.
    Hwl_DebugPrint(HWL_TSPF, 7, "       HWL_TSPI:\n");
    result = tspfSetPVRTsOutput(pvr, party, connect);
    if (result == 0) {
      // The destination is recorded after success, so a failed connect or disconnect leaves the
      // former state standing.
      p->ts_output = connect ? 1 : 0;
      p->c.other_handle = connect ? static_cast<uint32_t>(reinterpret_cast<uintptr_t>(party)) : 0;
      p->c.other_type = connect ? uint32_t{HWL_TSPI} : 0u;
    }
  } else {
    result = HWL_ERROR_BAD_PARAMETER;
  }
  Hwl_DebugPrint(HWL_TSPF, 7, "TSPF: -tspfSetPVRDestination\n");
  return result;
}

int tspfSetPVRTsOutput(void* pvr, HWL_HANDLE tspi, uint32_t connect) {
  TspfPvrRecord* r = record_of(pvr);
  const bool feed = r && r->feed;
  if (connect) {
    if (feed) {
      if (const int e = connect_ts_output(pvr, tspi)) return e;
    }
  } else if (feed) {
    if (const int e = HwlTspi_DisconnectOutput(tspi, kTsOutputName, HWL_TSPF, pipe_of(pvr))) return e;
  }
  // Without a feed filter there is no pipe to connect yet. Success lets the caller record the
  // destination, and tspfConnectPIDFilterToPVR makes the connection when a filter joins.
  if (!feed) return 0;
  for_unit_filters(pvr, 30, false, [&](TspfPidFilter* f) {
    f->field[kFieldTnfHsdpEn] = connect ? 1 : 0;
    write_route(f, kTsOutBit);
  });
  return 0;
}

int tspfConnectPIDFilterToPVR(void* filter, void* pvr, uint32_t connect) {
  TspfPidFilter* f = Tspf_Pid(filter);
  TspfPvr* p = P(pvr);
  // Stored as slot plus one to match routed_to, so later walks over the unit's filters include
  // this one.
  f->field[kFieldSptsIndxSel] = connect ? static_cast<uint8_t>(p->c.slot + 1) : 0;
  f->field[kFieldCntPacket] = connect ? 1 : 0;
  f->field[kFieldPusiEn] = 0;
  // The routing is confirmed before the TS-output bit is touched; if it fails, that bit keeps its
  // old value in both record and descriptor.
  if (const int e = write_route(f, kRouteBits)) return e;
  f->field[kFieldTnfHsdpEn] = connect && p->ts_output ? 1 : 0;
  if (const int e = write_route(f, kTsOutBit)) return e;
  const TspfPvrRecord* r = record_of(pvr);
  // Uses the TS input's handle saved by tspfSetPVRDestination, which may have been called before
  // there was a pipe to connect.
  if (connect && p->ts_output && r && r->pipe) return connect_ts_output(pvr, handle_of(p->c.other_handle));
  return 0;
}

int tspfInitPVRFeedFilter(void* filter, void* pvr) {
  TspfPidFilter* f = Tspf_Pid(filter);
  // The reset comes first because the steps after it fill in the fields that make this a feed
  // filter.
  tspfResetPIDFilter(f);
  if (const int e = tspfSetPIDFilterOutput(f, HWL_STREAM_TRANSPORT)) return e;
  if (const int e = tspfConnectPIDFilterToPVR(f, pvr, 1)) return e;
  // A feed filter writes into no stream element of its own.
  f->si_element = kNoElement;
  f->field[kFieldPidIndex] = kNoElement;
  f->field[kFieldAfIndex] = kNoElement;
  const int r = tspfSetPIDFilter(f, 9, 0);
  // The PID is recorded even when setting the filter failed; the caller learns of that from the
  // result.
  f->PID = 9;
  return r;
}

int tspfSetPVRCatalogNotify(void* pvr, const void* feed_record, uint32_t offset, uint32_t size, uint32_t threshold,
                            void* callback, uint32_t user_data) {
  if (callback) Hwl_DebugPrint(HWL_TSPF, 7, "TSPF: +tspfSetPVRCatalogNotify\n");
  if (no_catalogue(pvr)) return kNoCatalogue;
  TspfPvr* p = P(pvr);
  TspfPvrRecord* r = record_of(pvr);
  const uint32_t chip = chip_of(pvr);
  // A null callback ends the catalogue, and the other arguments are then not looked at.
  if (!callback) {
    set_pvr_enable(pvr, false);
    enable_unit(pvr, false);
    set_index_and_pipe(pvr, 0, 0);
    const int result = disable_pvr_unit(pvr, r);
    // A last call while the ring is still set up gives the user the chance to read what is left;
    // the lines below then discard it.
    call_user(p);
    p->callback = nullptr;
    p->user_data = 0;
    p->pvr_record = p->feed_record = nullptr;
    // With a ring size of 0, header_parsed turns away a message that comes late.
    p->ring_size = p->ring_base = p->ring_read = p->ring_write = p->threshold = p->overflow = 0;
    return result;
  }
  if (!feed_record) return HWL_ERROR_NULL_POINTER;
  const uint32_t index = *reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(feed_record) + 68) & 0x7F;
  p->callback = callback;
  p->user_data = user_data;
  p->pvr_record = r;
  // The constness is cast away for storage; the record is just handed back to the callback.
  p->feed_record = const_cast<void*>(feed_record);
  p->ring_base =
      static_cast<uint32_t>(reinterpret_cast<uintptr_t>(VyrCore_GetAperVirtBaseAddr(static_cast<int>(chip), 1))) +
      offset;
  p->ring_size = size;
  // Both positions at the base make the ring empty, whatever an earlier catalogue left behind.
  p->ring_read = p->ring_write = p->ring_base;
  p->threshold = threshold;
  p->overflow = 0;
  // Stops at slot 29 and skips filters that have a secondary one, unlike the start and stop of the
  // unit.
  set_pvr_enable(pvr, false, 29, true);
  enable_unit(pvr, false);
  select_unit(pvr);
  // Ring, threshold and callback are set by now because header records may arrive as soon as the
  // firmware is enabled.
  const int result = enable_pvr_unit(pvr, r);
  pulse_routing(pvr);
  set_index_and_pipe(pvr, index, pipe_of(pvr));
  // The enables are switched on here if the unit already has a stream element. With 127 in the
  // register they stay off while the call still returns 0, and tspfStartPVR switches them on
  // later.
  if (result == 0 && ((rd(chip, p->pvr_register) >> 24) & 0x7F) != kNoElement) {
    set_pvr_enable(pvr, true, 29, true);
    enable_unit(pvr, true);
  }
  return result;
}

int tspfReadPVRCatalog(void* pvr, void* destination, uint32_t* bytes, uint32_t* overflow) {
  if (no_catalogue(pvr)) {
    Hwl_DebugPrint(HWL_TSPF, 7, "       no support for catalogueing.\n");
    return kNoCatalogue;
  }
  if (!destination || !bytes || !overflow) return HWL_ERROR_NULL_POINTER;
  TspfPvr* p = P(pvr);
  *overflow = p->overflow;
  const uint32_t used = p->ring_size - ring_free(p);
  // The smaller of room and content: with 300 bytes in the ring and room for 512, 300 are copied
  // and reported back.
  const uint32_t n = *bytes < used ? *bytes : used;
  auto* out = static_cast<uint8_t*>(destination);
  const uint32_t end = p->ring_base + p->ring_size;
  for (uint32_t i = 0; i < n; ++i) {
    out[i] = *ring_at(p->ring_read);
    // The read position wraps at the same end as the write position, so a record split across it
    // comes out in one piece.
    if (++p->ring_read == end) p->ring_read = p->ring_base;
  }
  *bytes = n;
  // Reading clears the flag, so each report of an overflow covers the time since the last read.
  p->overflow = 0;
  return 0;
}

int tspfSelectPVRCatalogElements(void* pvr, uint32_t mask) {
  if (no_catalogue(pvr)) return kNoCatalogue;
  Hwl_DebugPrint(HWL_TSPF, 7, "TSPF: +tspfSelectPVRCatalogElements\n");
  // Bits 0 to 10 of the mask are sent; higher ones are dropped silently.
  return send_one(pvr, kMsgSelect, mask & 0x7FF);
}

int tspfSetPVRPictureCount(void* pvr, uint32_t count) {
  if (no_catalogue(pvr)) return kNoCatalogue;
  Hwl_DebugPrint(HWL_TSPF, 7, "TSPF: +tspfSetPVRPictureCount\n");
  return send_one(pvr, kMsgPictureCount, count);
}

// ---- Substitution units ----

int tspfInitSubstitution(void* subs) {
  uint8_t* store = store_of_subs(subs);
  const uint32_t chip = Tspf_Chip(store);
  const uint32_t reg = word(subs, kTspfSubsRegister);
  // The active bit goes off before the packet area is zeroed, so the unit is not active on a
  // half-cleared packet.
  wr(chip, reg, rd(chip, reg) & ~kSubsActive);
  const uint8_t zeros[kSubsPacketBytes] = {};
  Tspf_MceWriteDataString(chip, word(subs, kTspfSubsDataArea), zeros, kSubsPacketBytes);
  return 0;
}

int tspfWriteSubstitutionPacket(void* subs, const uint8_t* packet) {
  if (!packet) return HWL_ERROR_NULL_POINTER;
  // Reads a full 188 bytes whatever the packet holds, so the caller's buffer must be at least that
  // long.
  Tspf_MceWriteDataString(Tspf_Chip(store_of_subs(subs)), word(subs, kTspfSubsDataArea), packet, kSubsPacketBytes);
  return 0;
}

int tspfAttachSubstitution(void* subs, TspfPidRecord* filter) {
  // The unit works on the filter's secondary, so a filter without one cannot be attached.
  if (!filter || !filter->secondary) return HWL_ERROR_INVALID_HANDLE;
  const uint32_t chip = Tspf_Chip(store_of_subs(subs));
  const uint32_t reg = word(subs, kTspfSubsRegister);
  const uint32_t global = Tspf_PidAbsoluteSlot(Tspf_Pid(filter->secondary));
  const uint32_t pipe = static_cast<uint32_t>(Tspf_Pid(filter->secondary)->pipe);
  uint32_t v = rd(chip, reg) & ~(0x7Fu | 3u << 10 | 1u << 13 | 1u << 14 | kSubsActive);
  // The slot goes to bits 0 to 6 and the pipe to bits 10 and 11, with bits 13 and 15 set and 14
  // left clear: absolute slot 37 on pipe 1 gives 0xA425 in these fields.
  v |= (global & 0x7F) | (pipe & 3) << 10 | 1u << 13 | kSubsActive;
  wr(chip, reg, v);
  if (TspfHandleTable* t = Tspf_Process().table; t && static_cast<HwlTspfObjectHeader*>(subs)->slot < kTspfSubsCount) {
    // Remembered so that the notification set up later can find the pipe.
    t->subs[static_cast<HwlTspfObjectHeader*>(subs)->slot].attached = filter;
  }
  return 0;
}

int tspfSetSubstitutionNotification(void* subs, TspfSubstitutionCallback callback, uint32_t user_data) {
  HwlProcessContext* context = process_context();
  TspfSubsNotify* n = subs_notify(subs);
  const uint32_t bit = word(subs, kTspfSubsIrqBit);
  if (!callback) {
    if (!n->enabled) return 0;
    const int r = FwIrq_NotifyDisablePrivate(context, 0, n->reg, bit);
    // Cleared after success alone, so a failed disable can be tried again with the same register.
    if (r == 0) *n = {};
    return r;
  }
  // A callback cannot be replaced in place: the old notification has to be disabled first.
  if (n->enabled) return HWL_ERROR_STILL_CONNECTED;
  // The unit's bit on the input status of the pipe it substitutes on
  // (pipe 0 until it is attached).
  uint32_t pipe = 0;
  TspfHandleTable* t = Tspf_Process().table;
  const uint32_t slot = static_cast<HwlTspfObjectHeader*>(subs)->slot;
  if (t && slot < kTspfSubsCount && t->subs[slot].attached && t->subs[slot].attached->secondary) {
    pipe = static_cast<uint32_t>(Tspf_Pid(t->subs[slot].attached->secondary)->pipe);
  }
  // Filled in before the interrupt is enabled, because subs_interrupt reads these words and may
  // run at once.
  n->callback = reinterpret_cast<void*>(callback);
  n->user_data = user_data;
  // One status word per pipe, so pipe 2 is at the base plus 8. The choice is made here once;
  // attaching the unit afterwards does not move the notification.
  n->reg = kTspfSubsStatusBase + 4 * pipe;
  const int r = FwIrq_NotifyEnableEx(context, 0, n->reg, bit, subs_interrupt, subs);
  if (r == 0) {
    n->enabled = 1;
  } else {
    *n = {};
  }
  return r;
}
