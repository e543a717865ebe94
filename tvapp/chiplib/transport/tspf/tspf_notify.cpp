// The transport-stream processor's notifications: callbacks bound to a
// pipe's interrupt status bits, the dispatcher on the interrupt queue's
// retrieval thread, and section delivery from a section filter's DATA ring
// (41-byte units, an overflow marker before the read offset).
#include <algorithm>
#include <cstring>
#include <mutex>

#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/core/vyrcore_shared.h"
#include "tvapp/chiplib/fw/fw_hkd.h"
#include "tvapp/chiplib/fw/fw_irq.h"
#include "tvapp/chiplib/transport/tspf/tspf_pid.h"
#include "tvapp/chiplib/transport/tspf/tspf_section.h"
#include "tvapp/chiplib/transport/si/hwl_si.h"
#include "hwaccess/uapi/vyr_print_args.h"

namespace {

constexpr uint32_t kUnit = 41, kUnitData = 40;
constexpr uint8_t kMarker[4] = {0x6F, 0x66, 0x6C, 0x77};  // "oflw"
constexpr uint32_t kNoElement = kTspfNoStreamBuffer;
constexpr int kOptionTaken = 28;
constexpr int kPidHasCallback = 0x1200000C, kNoPidSlot = 0x1200000D;

using vyr::L;

uint8_t* store_of_pipe(HwlTspfObjectHeader* pipe) {
  return reinterpret_cast<uint8_t*>(pipe) - Tspf_PipeOffset(pipe->slot);
}
uint32_t pipe_index(HwlTspfObjectHeader* pipe) { return pipe->slot; }
uint32_t& pipe_word(HwlTspfObjectHeader* pipe, uint32_t offset) {
  return *reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(pipe) + offset);
}
uint32_t rd(uint32_t chip, uint32_t reg) { return VyrCore_ReadReg32(static_cast<int>(chip), reg); }
void wr(uint32_t chip, uint32_t reg, uint32_t v) { VyrCore_WriteReg32(static_cast<int>(chip), reg, v); }

uint8_t* ring_byte(const TspfRing& ring, uint32_t offset) {
  return reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(ring.base)) + offset % ring.size;
}

// ---- The overflow marker ----

void place_marker(TspfSectionFilter* f) {
  TspfRing& ring = f->data_ring;
  if (ring.size == 0 || ring.base == 0) return;
  const uint32_t at = (ring.read + ring.size - 4) % ring.size;
  for (uint32_t i = 0; i < 4; ++i) *ring_byte(ring, at + i) = kMarker[i];
  f->section.data_marker = at;
  // The STATUS ring has no chain of its own here (size 0): nothing to mark.
}

bool marker_intact(TspfSectionFilter* f) {
  const TspfRing& ring = f->data_ring;
  if (ring.size == 0 || ring.base == 0) return true;
  for (uint32_t i = 0; i < 4; ++i) {
    if (*ring_byte(ring, f->section.data_marker + i) != kMarker[i]) return false;
  }
  return true;
}

// ---- Rings ----

int refresh_ring(TspfRing* ring, HWL_HANDLE si, uint32_t chip) {
  uint32_t type = 0, count = 0;
  if (const int r = HwlSi_GetMemoryType(si, &type)) return r;
  if (const int r = HwlSi_GetBufferChain(si, &count, nullptr)) return r;
  count = std::min(count, kTspfRingEntries);
  if (const int r = HwlSi_GetBufferChain(si, &count, ring->chain)) return r;
  ring->count = count;
  for (uint32_t i = 0; i < count; ++i) {
    HWL_SI_BUFFER_INFO& e = ring->chain[i];
    if (type == HWL_SI_MEMORY_VIDEO) {
      e.address +=
          static_cast<uint32_t>(reinterpret_cast<uintptr_t>(VyrCore_GetAperVirtBaseAddr(static_cast<int>(chip), 1)));
    } else if (void* v = VyrCore_VideoMemToVirt(static_cast<int>(chip),
                                                reinterpret_cast<void*>(static_cast<uintptr_t>(e.address)))) {
      e.address = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(v));
    } else {
      Hwl_DebugPrint(HWL_TSPF, 3, "########## Warning: Cached pointer being used for section filter! ##########\n");
    }
  }
  ring->base = count ? ring->chain[0].address : 0;
  ring->size = count ? ring->chain[0].length * count : 0;
  uint32_t active = 0;
  ring->index = 0;
  ring->read = 0;
  if (HwlSi_IsActive(si, &active) == 0 && active) {
    uint32_t pointer = 0;
    if (HwlSi_GetPointer(si, &pointer) == 0) ring->read = ring->size ? pointer % ring->size : 0;
  }
  return 0;
}

uint32_t event_bits(uint8_t status) {
  uint32_t e = 0;
  if (status & 0x01) e |= 0x01;
  if (status & 0x02) e |= 0x10;
  if (status & 0x04) e |= 0x04;
  if (status & 0x08) e |= 0x06;
  if (status & 0x10) e |= 0x80;
  return (status & 0x1F) ? e : 0x40;
}

uint32_t length_field(const TspfRing& ring, uint32_t at) {
  return (uint32_t{*ring_byte(ring, at + 1)} & 0x0F) << 8 | *ring_byte(ring, at + 2);
}

bool data_active(TspfSectionFilter* f) {
  uint32_t active = 0;
  return f->data_element != kNoElement && HwlSi_IsActive(f->data, &active) == 0 && active;
}

bool parent_running(TspfSectionFilter* f) {
  HwlTspfObjectHeader* parent = tspfPsiParentObject(f);
  if (!parent) return false;
  uint8_t* store = reinterpret_cast<uint8_t*>(f) - (kTspfPsis + f->h.slot * kTspfPsiStride);
  const uint32_t pipe =
      (static_cast<uint32_t>(reinterpret_cast<uint8_t*>(parent) - store) - kTspfPipes) / kTspfPipeStride;
  return (rd(Tspf_Chip(store), 0x74C4 + 4 * (parent->slot + 32 * pipe)) & 0x80000000u) != 0;
}

using SectionCallback = void (*)(HWL_HANDLE, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t);
using PipeCallback = void (*)(uint32_t, HWL_HANDLE, HWL_HANDLE, HWL_HANDLE, uint32_t);

// Reports the complete sections waiting in the DATA ring, with the lock
// held (released around each callback). The dispatcher delivers while the
// filter runs; a stop drains the ring (`stopping`): what the microcode
// wrote while the filter ran is reported although it is no longer enabled.
void deliver_sections(TspfSectionFilter* f, const TspfNotification& n, bool stopping) {
  if (!f || f->data_ring.base == 0 || !n.second || !n.callback) return;
  TspfRing& ring = f->data_ring;
  // Every complete section waiting is reported, on small rings too: a
  // filter's interrupt is one status bit, so two sections written before
  // it is served raise one interrupt, and a second section left for a
  // later one would wait for the next section of its table.
  for (;;) {
    if (!data_active(f)) return;
    if (!stopping && (!tspfPSIFilterEnabled(f) || !parent_running(f))) return;
    // The write offset is read again on every round: while a callback ran
    // more sections may have come, or the ring was resynchronised.
    const uint32_t size = ring.size;
    uint32_t write = 0;
    if (size == 0 || HwlSi_GetPointer(f->data, &write) != 0) return;
    write %= size;
    const uint32_t available = write >= ring.read ? write - ring.read : write + size - ring.read;
    if (available < kUnit) return;
    uint32_t units = 0, bytes = 0, offset = ring.read;
    bool complete = false;
    uint8_t status = 0;
    while (bytes + kUnit <= available) {
      status = *ring_byte(ring, offset + kUnitData);
      ++units;
      bytes += kUnit;
      offset = (offset + kUnit) % size;
      if (status & 0x80) complete = true;
      if (status != 0) break;
    }
    const uint32_t table = *ring_byte(ring, ring.read);
    const uint32_t length = length_field(ring, ring.read);
    if (!complete) {
      uint32_t required = length + length / 40;
      if (required % 40) required = required / 40 * 40 + 41;
      if (available < required) return;
    }
    const uint32_t payload = kUnitData * units;
    if ((payload < length + 3 && !(status & 0x10)) || payload >= length + 3 + 40 || !marker_intact(f)) {
      tspfResyncPsi(f);
      return;
    }
    f->events = event_bits(status);
    f->section = {
        ring.base, ring.base + ring.read, size, kUnit * units, table, f->section.data_marker, f->section.status_marker};
    ring.read = (ring.read + f->section.bytes) % size;
    if ((f->events & f->event_mask) && n.counted) {
      const uint32_t events = f->events, mask = f->event_mask, read = ring.read;
      tspfUnlock();
      reinterpret_cast<SectionCallback>(n.callback)(n.third, length + 3, read, mask, events, n.cookie);
      if (!tspfLock()) return;
      // Unbound meanwhile: nobody to report to.
      if (f->notify.callback != n.callback || !f->notify.counted) return;
    }
  }
}

// The sections a thread of this process is reporting, a bit per slot.
thread_local uint32_t t_reporting = 0;

std::mutex& report_mutex(uint32_t slot) {
  static std::mutex locks[kTspfPsiCount];
  return locks[slot];
}

// The record of a kind on a pipe or filter; null for a kind without one.
TspfNotification* record_for(HwlTspfObjectHeader* pipe, HwlTspfObjectHeader* other, uint32_t kind) {
  switch (kind) {
    case kTspfNotifyPipe1: return Tspf_PipeNotification(pipe, 0);
    case kTspfNotifyPipe2: return Tspf_PipeNotification(pipe, 1);
    case kTspfNotifyCapture: return Tspf_PipeNotification(pipe, 2);
    case kTspfNotifyPidSection: return &Tspf_Psi(other)->notify_pid;
    case kTspfNotifySection: return &Tspf_Psi(other)->notify;
    default: return nullptr;
  }
}

}  // namespace

int tspfRefreshCaptureRing(void* pid_filter) {
  TspfPidFilter* p = Tspf_Pid(pid_filter);
  if (p->si_element == kNoElement || !p->si) return 0;
  TspfRing ring{};
  if (const int r = refresh_ring(&ring, p->si, Tspf_PidChip(p))) return r;
  p->capture_chain_count = ring.count;
  std::memcpy(p->capture_chain, ring.chain, sizeof p->capture_chain);
  p->capture_chain_index = 0;
  p->capture_read_offset = ring.read;
  return 0;
}

// ---- PID-filter capture ----
//
// The capture ring holds records of a 6-byte header (bytes 4 and 5: a
// 12-bit length of what follows) with the separator 00 00 01 B4 between
// them; a separator inside a record marks it damaged.

namespace {

constexpr uint8_t kSeparator[4] = {0x00, 0x00, 0x01, 0xB4};
constexpr uint32_t kCaptureHeader = 6;

struct CaptureRing {
  uint8_t* base;
  uint32_t size;
  uint8_t at(uint32_t offset) const { return base[offset % size]; }
  bool separator_at(uint32_t offset) const {
    for (uint32_t i = 0; i < 4; ++i) {
      if (at(offset + i) != kSeparator[i]) return false;
    }
    return true;
  }
  uint32_t record_length(uint32_t offset) const {
    return ((uint32_t{at(offset + 4)} & 0x0F) << 8 | at(offset + 5)) + kCaptureHeader;
  }
};

CaptureRing capture_ring(const TspfPidFilter* f) {
  if (f->capture_chain_count == 0) return {nullptr, 0};
  const HWL_SI_BUFFER_INFO& first = f->capture_chain[0];
  return {reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(first.address)), first.length * f->capture_chain_count};
}

using CaptureCallback = void (*)(uint32_t, HWL_HANDLE, HWL_HANDLE, HWL_HANDLE, uint32_t, const uint32_t*);

}  // namespace

int tspfCapturePIDFilterData(HWL_HANDLE filter) {
  auto* record = static_cast<TspfPidRecord*>(filter);
  if (!record || !record->r.object) return HWL_ERROR_INVALID_HANDLE;
  TspfPidFilter* f = Tspf_Pid(record->r.object);
  const CaptureRing ring = capture_ring(f);
  if (!f->capture_callback || !f->si || !ring.base || ring.size == 0) return 0;
  uint32_t write = 0;
  if (const int r = HwlSi_GetPointer(f->si, &write)) return r;
  write %= ring.size;
  uint32_t read = f->capture_read_offset % ring.size;
  uint32_t available = write >= read ? write - read : write + ring.size - read;
  const auto* n =
      reinterpret_cast<const TspfNotification*>(reinterpret_cast<uint8_t*>(Tspf_PidPipe(f)) + kTspfPipeNotify[2]);
  while (available > 0) {
    if (available >= 4 && ring.separator_at(read)) {
      read = (read + 4) % ring.size;
      available -= 4;
      continue;
    }
    if (available < kCaptureHeader) break;
    const uint32_t length = ring.record_length(read);
    if (available < length) break;
    bool damaged = false;
    for (uint32_t k = 1; k + 4 <= length && !damaged; ++k) damaged = ring.separator_at(read + k);
    const uint32_t base = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(ring.base));
    f->capture_state[0] = base;
    f->capture_state[1] = base + read;
    f->capture_state[2] = ring.size;
    if (damaged) {
      // Skipped with the separator that ended it.
      const uint32_t skip = length + 4 < available ? length + 4 : available;
      read = (read + skip) % ring.size;
      available -= skip;
      continue;
    }
    read = (read + length) % ring.size;
    available -= length;
    f->capture_read_offset = read;
    const uint32_t words[3] = {static_cast<uint32_t>(reinterpret_cast<uintptr_t>(filter)), length, read};
    // Called with the lock held: the callback must not call the component.
    reinterpret_cast<CaptureCallback>(f->capture_callback)(kTspfNotifyCapture, n->first, filter, nullptr, n->cookie,
                                                           words);
  }
  f->capture_read_offset = read;
  return 0;
}

int Tspf_GetPIDFilterCapture(HWL_HANDLE filter, void* buffer, uint32_t size) {
  if (!tspfCheckHandle(filter)) return HWL_ERROR_INVALID_HANDLE;
  HwlTspfObjectHeader* o = Tspf_ObjectOf(filter, HwlTspfTag("_PID"));
  if (!o) return HWL_ERROR_INVALID_HANDLE;
  if (!buffer) return HWL_ERROR_NULL_POINTER;
  const TspfPidFilter* f = Tspf_Pid(o);
  if (f->capture_state[0] == 0 || f->capture_state[2] == 0) return 0;
  const CaptureRing ring{reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(f->capture_state[0])), f->capture_state[2]};
  const uint32_t at = f->capture_state[1] - f->capture_state[0];
  const uint32_t length = ring.record_length(at);
  const uint32_t n = size < length ? size : length;
  auto* out = static_cast<uint8_t*>(buffer);
  for (uint32_t i = 0; i < n; ++i) out[i] = ring.at(at + i);
  return 0;
}

int tspfRefreshPsiRing(TspfSectionFilter* f) {
  if (f->data_element == kNoElement) return HWL_TSPF_ERROR_NOT_OPEN;
  if (const int r = refresh_ring(&f->data_ring, f->data, Tspf_PsiChip(f))) return r;
  place_marker(f);
  return 0;
}

void tspfResyncPsi(TspfSectionFilter* f) {
  uint32_t active = 0;
  if (!f->h.in_use || f->h.enabled != 1 || f->data_element == kNoElement || HwlSi_IsActive(f->data, &active) != 0) {
    return;
  }
  const bool was = tspfPSIFilterEnabled(f);
  if (was) tspfStopPSIFilter(f);
  // What was reported before lies in the dropped content: a later copy of
  // it must fail rather than read what the restarted stream writes there.
  f->section.start = 0;
  f->section.size = 0;
  f->data_ring.read = 0;
  if (active) {
    HwlSi_Stop(f->data);
    HwlSi_Start(f->data);
    uint32_t pointer = 0;
    if (HwlSi_GetPointer(f->data, &pointer) == 0 && f->data_ring.size) f->data_ring.read = pointer % f->data_ring.size;
  }
  place_marker(f);
  if (was) tspfStartPSIFilter(f);
}

TspfSectionReport::TspfSectionReport(uint32_t slot) {
  if (slot >= kTspfPsiCount || (t_reporting & 1u << slot)) return;
  report_mutex(slot).lock();
  t_reporting |= 1u << slot;
  slot_ = slot;
}

TspfSectionReport::~TspfSectionReport() {
  if (slot_ >= kTspfPsiCount) return;
  t_reporting &= ~(1u << slot_);
  report_mutex(slot_).unlock();
}

void tspfDrainPsi(TspfSectionFilter* f) {
  const TspfNotification n = f->notify;
  if (n.status_mode == 1) deliver_sections(f, n, true);
}

int Tspf_SetNotification(HwlProcessContext* context, HwlTspfObjectHeader* pipe, HwlTspfObjectHeader* other,
                         uint32_t kind, void* callback, uint32_t cookie) {
  const bool section_kind = kind == kTspfNotifyPidSection || kind == kTspfNotifySection;
  if (section_kind && (!other || other->tag != HwlTspfTag("_PSI"))) return HWL_ERROR_INVALID_HANDLE;
  if (kind == kTspfNotifyCheckpoint && (!other || other->tag != HwlTspfTag("CHKP"))) return HWL_ERROR_INVALID_HANDLE;
  if (kind == kTspfNotifyCapture && (!other || other->tag != HwlTspfTag("_PID"))) return HWL_ERROR_INVALID_HANDLE;
  TspfNotification* n = record_for(pipe, other, kind);
  if (!n) return kTspfNotSupported;  // checkpoints are bound by nothing here
  TspfHandleTable* t = Tspf_Process().table;
  const uint32_t p = pipe_index(pipe);
  const uint32_t chip = Tspf_Chip(store_of_pipe(pipe));
  uint32_t reg = 0, bits = 0;
  n->callback = callback;
  n->kind = kind;
  n->checkpoint = nullptr;
  n->first = tspfGetHandle(pipe);
  n->second = nullptr;
  n->third = nullptr;
  n->cookie = cookie;
  n->chip = chip;
  n->pipe = pipe;
  n->capture = 0;
  switch (kind) {
    case kTspfNotifyPipe1:
      reg = 0x7984 + 4 * p;
      bits = 1u << 8;
      break;
    case kTspfNotifyPipe2:
      reg = 0x7984 + 4 * p;
      bits = 1u << 9;
      break;
    case kTspfNotifyPidSection: {
      auto* r = reinterpret_cast<TspfPsiRecord*>(tspfGetHandle(other));
      n->second = r ? r->parent : nullptr;
      n->third = r;
      reg = 0x7984 + 4 * p;
      bits = 1u << 12;
      break;
    }
    case kTspfNotifySection: {
      TspfSectionFilter* f = Tspf_Psi(other);
      auto* r = reinterpret_cast<TspfPsiRecord*>(tspfGetHandle(other));
      f->section = {};
      n->second = r ? r->parent : nullptr;
      n->third = r;
      reg = (f->physical_slot < 32 ? kTspfSecIrqLow : kTspfSecIrqHigh) + 4 * p;
      bits = 1u << (f->physical_slot & 31);
      if (callback && n->status_mode == 1 && f->data_element != kNoElement) {
        f->start_time = FwHkdReadTimestamp(context);
        tspfRefreshPsiRing(f);
      } else if (n->status_mode == 1 && f->data_element != kNoElement) {
        f->start_time = ~uint64_t{0};
      }
      break;
    }
    default: {  // capture
      TspfPidFilter* f = Tspf_Pid(other);
      std::memset(f->capture_state, 0, sizeof f->capture_state);
      if (callback && f->si_element != kNoElement) {
        if (const int r = tspfRefreshCaptureRing(f)) return r;
      }
      n->second = tspfGetHandle(other);
      n->capture = 1;
      reg = 0x7994 + 4 * p;
      bits = 1u << (8 + pipe_word(pipe, kTspfPipePidSlot));
      break;
    }
  }
  const uint32_t queue = t ? t->queue[0] : 0;
  if (queue == 0) return 0;
  int r = 0;
  if (callback) {
    r = FwIrq_QueueJoin(context, queue, 0, reg, bits, Tspf_NotificationDispatch, n);
    if (r == 0 && kind == kTspfNotifySection && !n->counted) {
      ++pipe_word(pipe, kTspfPipeSectionNotifications);
      n->counted = 1;
    }
  } else {
    r = FwIrq_QueueLeave(context, queue, 0, reg, bits);
    if (r == 0 && kind == kTspfNotifySection && n->counted) {
      uint32_t& count = pipe_word(pipe, kTspfPipeSectionNotifications);
      if (count) --count;
      n->counted = 0;
    }
  }
  return r;
}

void Tspf_NotificationDispatch(void* record, uint32_t, uint32_t, uint32_t, uint32_t, uint64_t) {
  if (!tspfLock()) return;
  auto* live = static_cast<TspfNotification*>(record);
  if (!Tspf_Process().table || !live || !live->callback) {
    tspfUnlock();
    return;
  }
  if (live->status_mode == 1) {
    // The filter's report lock comes before the component lock: a stop
    // that drains the ring may hold it.
    auto* f = static_cast<TspfSectionFilter*>(live->active);
    const uint32_t slot = f ? f->physical_slot : kTspfPsiCount;
    tspfUnlock();
    if (!f) return;
    const TspfSectionReport report(slot);
    if (!tspfLock()) return;
    // Stopped meanwhile: its stop reported what the ring held.
    const TspfNotification n = *live;
    if (n.callback && n.status_mode == 1 && n.active == f) deliver_sections(f, n, false);
    tspfUnlock();
    return;
  }
  const TspfNotification n = *live;
  if (n.kind == kTspfNotifySection || n.kind == kTspfNotifyPidSection) {
    // A section filter taken out of section delivery: its callback takes a
    // section's arguments, never a pipe event's.
  } else if (n.capture) {
    tspfCapturePIDFilterData(n.second);
  } else if (!n.checkpoint) {
    tspfUnlock();
    reinterpret_cast<PipeCallback>(n.callback)(n.kind, n.first, n.second, n.third, n.cookie);
    if (!tspfLock()) return;
  }
  tspfUnlock();
}

int HwlTspf_SetSectionFilterNotification(HWL_HANDLE filter, uint32_t event_mask, HwlTspfSectionCallback callback,
                                         uint32_t cookie) {
  static constexpr const char* kName = "HwlTspf_SetSectionFilterNotification";
  Hwl_DebugPrint(HWL_TSPF, 7, "TSPF: +%s\r\n", kName);
  int result = 0;
  if (!tspfLock()) {
    tspfUnlock();
    result = HWL_TSPF_ERROR_NOT_OPEN;
  } else {
    HwlTspfObjectHeader* o = Tspf_ObjectOf(filter, HwlTspfTag("_PSI"));
    auto* r = static_cast<TspfPsiRecord*>(filter);
    if (!o || !r->parent || !r->parent->pipe) {
      result = HWL_ERROR_INVALID_HANDLE;
    } else {
      TspfSectionFilter* f = Tspf_Psi(o);
      Hwl_DebugPrint(HWL_TSPF, 7, "       setting notification for PSI slot %ld\n", L(f->h.slot));
      if (callback) {
        f->notify.status_mode = 1;
        f->event_mask = event_mask;
        f->notify.active = f;
      }
      TspfHandleTable* t = r->r.table;
      result = Tspf_SetNotification(t->context, r->parent->pipe->r.object, o, kTspfNotifySection,
                                    reinterpret_cast<void*>(callback), cookie);
      if (result == 0 && !callback) {
        f->event_mask = 0;
        f->notify.active = nullptr;
      }
    }
    tspfUnlock();
  }
  Hwl_DebugPrint(HWL_TSPF, 7, "TSPF: -%s - %08lX\n", kName, static_cast<unsigned long>(result));
  return result;
}

int HwlTspf_GetSectionFilterData(HWL_HANDLE filter, uint8_t* buffer, uint32_t size, uint32_t* error) {
  static constexpr const char* kName = "HwlTspf_GetSectionFilterData";
  Hwl_DebugPrint(HWL_TSPF, 7, "TSPF: +%s\r\n", kName);
  if (error) *error = 1;
  int result = 0;
  if (!tspfLock()) {
    tspfUnlock();
    result = HWL_TSPF_ERROR_NOT_OPEN;
  } else if (HwlTspfObjectHeader* o = Tspf_ObjectOf(filter, HwlTspfTag("_PSI")); !o) {
    result = HWL_ERROR_INVALID_HANDLE;
    tspfUnlock();
  } else if (!buffer || !error) {
    result = HWL_ERROR_NULL_POINTER;
    tspfUnlock();
  } else {
    TspfSectionFilter* f = Tspf_Psi(o);
    Hwl_DebugPrint(HWL_TSPF, 7, "       retrieving data from PSI slot %ld\n", L(f->h.slot));
    const TspfSectionDescriptor& d = f->section;
    uint32_t bad = 1;
    if (d.start != 0 && d.size != 0) {
      TspfRing r{};
      r.base = d.base;
      r.size = d.size;
      const uint32_t start = d.start - d.base;
      if (f->notify.status_mode == 1) {
        bad = 0;
        const uint32_t n = length_field(r, start);
        const uint32_t payload = d.bytes - d.bytes / kUnit;
        const uint32_t length = std::min({size, n + 3, payload});
        uint32_t copied = 0, at = start;
        while (copied < length) {
          const uint32_t chunk = std::min(kUnitData, length - copied);
          for (uint32_t i = 0; i < chunk; ++i) buffer[copied + i] = *ring_byte(r, at + i);
          copied += chunk;
          at += kUnit;
          if (copied < length && *ring_byte(r, at - 1) != 0) {
            bad = 1;
            break;
          }
        }
        const uint8_t last = *ring_byte(r, start + d.bytes - 1);
        const uint32_t copied_n = copied >= 3 ? (uint32_t{buffer[1]} & 0x0F) << 8 | buffer[2] : n;
        if (!marker_intact(f) || (copied > 0 && buffer[0] != d.first) || !(last & 0x80)) bad = 1;
        if (!(last & 0x10) && (copied_n != n || n + 3 > payload || n + 3 <= payload - kUnitData)) bad = 1;
      } else {
        const uint32_t length = std::min(size, d.bytes);
        for (uint32_t i = 0; i < length; ++i) buffer[i] = *ring_byte(r, start + i);
        bad = (!marker_intact(f) || (length > 0 && buffer[0] != d.first)) ? 1 : 0;
      }
    }
    *error = bad;
    if (bad && f->h.in_use && f->h.enabled == 1) {
      tspfResyncPsi(f);
    } else {
      place_marker(f);
    }
    tspfUnlock();
  }
  Hwl_DebugPrint(HWL_TSPF, 7, "TSPF: -%s - %08lX\n", kName, static_cast<unsigned long>(result));
  return result;
}

// ---- Pipe notifications ----

int HwlTspf_ConfigurePipeNotification(HWL_HANDLE pipe_handle, uint32_t kind, HWL_HANDLE other, void* callback,
                                      uint32_t user_data) {
  static constexpr const char* kName = "HwlTspf_ConfigurePipeNotification";
  Hwl_DebugPrint(HWL_TSPF, 7, "TSPF: +%s\n", kName);
  int result = 0;
  if (!tspfLock()) {
    tspfUnlock();
    result = HWL_TSPF_ERROR_NOT_OPEN;
  } else {
    HwlTspfObjectHeader* pipe = Tspf_ObjectOf(pipe_handle, HwlTspfTag("pipe"));
    HwlTspfObjectHeader* o = other ? tspfGetObject(other) : nullptr;
    if (!pipe || (other && (!o || o->in_use != 1))) {
      result = HWL_ERROR_INVALID_HANDLE;
    } else if (o && o->tag == HwlTspfTag("_PSI")) {
      Tspf_Psi(o)->notify.status_mode = 0;
      result = kOptionTaken;
    } else if (o && o->tag != HwlTspfTag("_PID")) {
      result = HWL_ERROR_INVALID_HANDLE;
    } else if (kind & kTspfNotifyCapture) {
      // A PID filter's capture: its callback word and capture ring belong
      // to the PID filters.
      if (!o) {
        result = HWL_ERROR_INVALID_HANDLE;
      } else {
        const uint32_t chip = Tspf_Chip(store_of_pipe(pipe));
        const uint32_t bank = pipe_word(pipe, kTspfPipeBankIndex);
        const bool has = Tspf_Pid(o)->capture_callback != nullptr;
        uint32_t slot = 8;
        if (callback) {
          for (uint32_t s = 0; s < 8 && slot == 8; ++s) {
            if (!(rd(chip, 0x7854 + 32 * bank + 4 * s) & 0x80000000u)) slot = s;
          }
        }
        if (callback && has) {
          result = kPidHasCallback;
        } else if (callback && slot == 8) {
          result = kNoPidSlot;
        } else if (!callback && !has) {
          result = 0;
        } else {
          if (callback) pipe_word(pipe, kTspfPipePidSlot) = slot;
          TspfHandleTable* t = static_cast<TspfRecord*>(pipe_handle)->table;
          result = Tspf_SetNotification(t->context, pipe, o, kind, callback, user_data);
          const uint32_t at = 0x7854 + 32 * bank + 4 * pipe_word(pipe, kTspfPipePidSlot);
          const uint32_t p = pipe->slot;
          wr(chip, at, callback ? 0x80000000u | (o->slot + 32 * p) << 24 | 0x0202 : 0);
          Tspf_Pid(o)->capture_callback = callback;
        }
      }
    } else {
      TspfHandleTable* t = static_cast<TspfRecord*>(pipe_handle)->table;
      result = Tspf_SetNotification(t->context, pipe, o, kind, callback, user_data);
    }
    tspfUnlock();
  }
  Hwl_DebugPrint(HWL_TSPF, 7, "TSPF: -%s - %08lX\n", kName, static_cast<unsigned long>(result));
  return result;
}

int Tspf_ConfigurePipeNotification(HWL_HANDLE pipe, uint32_t kind, HWL_HANDLE other, void* callback,
                                   uint32_t user_data) {
  return HwlTspf_ConfigurePipeNotification(pipe, kind, other, callback, user_data);
}
