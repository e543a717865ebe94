// The transport-stream processor's instance: the object store shared by
// every process of the chip, the per-process handle table, the component
// lock, object allocation against the kernel's resource table, open and
// close with the garbage-collection buffer and the interrupt queues.
#include <algorithm>
#include <cstring>

#include "hwaccess/uapi/vyr_chip_ids.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/core/vyrcore_shared.h"
#include "tvapp/chiplib/os/os_memory.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/chiplib/os/os_wrappers.h"
#include "tvapp/chiplib/transport/tspf/tspf_internal.h"
#include "tvapp/chiplib/transport/tspf/tspf_pid.h"
#include "tvapp/chiplib/transport/tspf/tspf_trace.h"
#include "tvapp/chiplib/transport/si/hwl_si.h"

namespace {

constexpr uint32_t kResourceKind = HWL_TSPF;
constexpr uint32_t kSiBufferWrite = 2;
constexpr uint32_t kSiMemoryVideo = 34;
constexpr uint32_t kSiTransformNone = 0;
constexpr uint32_t kSiPriority = 2;
constexpr uint32_t kGcMinBytes = 128;
constexpr uint32_t kVideoChannel = 1;
constexpr uint32_t kVideoMemFlags = 3;

TspfProcess g_process;

using tspftrace::trace_in;
using tspftrace::trace_out;

void build_header(uint8_t* store, uint32_t offset, const char (&tag)[5], uint32_t slot) {
  HwlTspfObjectHeader* o = Tspf_Object(store, offset);
  o->tag = HwlTspfTag(tag);
  o->type_word = kTspfTypeWord;
  o->slot = slot;
  o->resource_id = offset;
}

// The handle table of this process: every record knows its object, table
// and store.
void init_table(TspfHandleTable* t, HwlProcessContext* context, uint8_t* store) {
  std::memset(t, 0, sizeof *t);
  t->context = context;
  auto fill = [&](TspfRecord& r, uint32_t offset) { r = {Tspf_Object(store, offset), 0, t, store}; };
  fill(t->instance, kTspfInstance);
  for (uint32_t p = 0; p < kTspfPipesReserved; ++p) {
    fill(t->pipe[p].r, Tspf_PipeOffset(p));
    t->pipe[p].instance = &t->instance;
    for (uint32_t s = 0; s < kTspfPidsPerPipe; ++s) {
      fill(t->pid[p][s].r, Tspf_PidOffset(p, s));
      t->pid[p][s].pipe = &t->pipe[p];
    }
    for (uint32_t s = 0; s < kTspfChkpsPerPipe; ++s) {
      fill(t->chkp[p][s].r, Tspf_ChkpOffset(p, s));
      t->chkp[p][s].pipe = &t->pipe[p];
    }
  }
  for (uint32_t s = 0; s < kTspfPsiCount; ++s) {
    fill(t->psi[s].r, kTspfPsis + s * kTspfPsiStride);
    t->psi[s].instance = &t->instance;
  }
  for (uint32_t s = 0; s < kTspfPvrsReserved; ++s) {
    fill(t->pvr[s].r, kTspfPvrs + s * kTspfPvrStride);
    t->pvr[s].pipe = &t->pipe[0];
    t->pvr[s].instance = &t->instance;
  }
  for (uint32_t s = 0; s < kTspfAudioWaCount; ++s) {
    fill(t->audio[s].r, kTspfAudioWa + s * kTspfAudioWaStride);
    t->audio[s].instance = &t->instance;
  }
  for (uint32_t s = 0; s < kTspfSubsCount; ++s) {
    const uint32_t subs = kTspfSubs + s * kTspfSubsStride;
    fill(t->subs[s].r, subs);
    for (uint32_t k = 0; k < kTspfTablsPerSubs; ++k) {
      fill(t->subs[s].tabl[k].r, subs + kTspfTablInSubs + k * kTspfTablStride);
      t->subs[s].tabl[k].subs = &t->subs[s].r;
    }
    t->subs[s].instance = &t->instance;
  }
  t->initialised = 1;
}

void init_store(uint8_t* store, uint32_t chip, uint32_t chip_id) {
  std::memset(store, 0, kTspfStoreBytes);
  Tspf_Word(store, kTspfChipIndex) = chip;
  Tspf_Word(store, kTspfChipId) = chip_id;
  Tspf_Word(store, kTspfNoBuffer) = kTspfNoStreamBuffer;
  build_header(store, kTspfInstance, "_TPS", 0);
  Tspf_ChipRegisterInit(store);
  for (uint32_t i = 0; i < kTspfAudioWaCount; ++i) {
    const uint32_t at = kTspfAudioWa + i * kTspfAudioWaStride;
    build_header(store, at, "441k", i);
    Tspf_Word(store, at + kTspfAudioWaAddresses) = 217 + 16 * i;
    Tspf_Word(store, at + kTspfAudioWaAddresses + 4) = 219 + 16 * i;
    Tspf_MceWriteData(chip, 217 + 16 * i, 0);
  }
  for (uint32_t i = 0; i < kTspfPsiCount; ++i) {
    const uint32_t at = kTspfPsis + i * kTspfPsiStride;
    build_header(store, at, "_PSI", i);
    tspfInitSectionFilter(Tspf_Object(store, at), i);
  }
  for (uint32_t p = 0; p < kTspfPipesReserved; ++p) {
    const uint32_t at = Tspf_PipeOffset(p);
    build_header(store, at, "pipe", p);
    Tspf_Word(store, at + kTspfPipeInputStream) = HWL_STREAM_TRANSPORT;
    Tspf_Word(store, at + kTspfPipeBankIndex) = p;
    tspfInitPipe(Tspf_Object(store, at), p);
    for (uint32_t s = 0; s < kTspfChkpsPerPipe; ++s) {
      build_header(store, Tspf_ChkpOffset(p, s), "CHKP", s);
      tspfInitCheckpoint(Tspf_Object(store, Tspf_ChkpOffset(p, s)), p, s);
    }
    for (uint32_t s = 0; s < kTspfPidsPerPipe; ++s) {
      build_header(store, Tspf_PidOffset(p, s), "_PID", s);
      tspfInitPidFilter(Tspf_Object(store, Tspf_PidOffset(p, s)), p, s);
    }
  }
  for (uint32_t i = 0; i < kTspfPvrsReserved; ++i) {
    const uint32_t at = kTspfPvrs + i * kTspfPvrStride;
    build_header(store, at, "_PVR", i);
    Tspf_Word(store, at + kTspfPvrRegister) = Tspf_Word(store, kTspfPvrRegBase) + 4 * i;
    Tspf_Word(store, at + kTspfPvrBufferIndex) = kTspfNoStreamBuffer;
    tspfResetPvr(Tspf_Object(store, at), i);
  }
  for (uint32_t i = 0; i < kTspfSubsCount; ++i) {
    const uint32_t at = kTspfSubs + i * kTspfSubsStride;
    build_header(store, at, "SUBS", i);
    Tspf_Word(store, at + kTspfSubsRegister) = Tspf_Word(store, kTspfSubsRegs + 4 * i);
    Tspf_Word(store, at + kTspfSubsDataArea) = Tspf_Word(store, kTspfSubsDataAreas + 4 * i);
    Tspf_Word(store, at + kTspfSubsIrqBit) = Tspf_Word(store, kTspfSubsIrqBits + 4 * i);
    for (uint32_t k = 0; k < kTspfTablsPerSubs; ++k)
      build_header(store, at + kTspfTablInSubs + k * kTspfTablStride, "tabl", k);
    tspfInitSubstitution(Tspf_Object(store, at));
  }
  Tspf_Word(store, kTspfInitialisedFlag) = 1;
}

// The last close: every filter and pipe back to its first state, then the
// chip's registers.
void full_reset(uint8_t* store) {
  for (uint32_t i = 0; i < kTspfPsiCount; ++i) {
    HwlTspfObjectHeader* psi = Tspf_Object(store, kTspfPsis + i * kTspfPsiStride);
    tspfStopPSIFilter(psi);
    tspfInitSectionFilter(psi, i);
  }
  for (uint32_t p = 0; p < kTspfPipesReserved; ++p) {
    for (uint32_t s = 0; s < kTspfPidsPerPipe; ++s) {
      HwlTspfObjectHeader* pid = Tspf_Object(store, Tspf_PidOffset(p, s));
      tspfStopPIDFilter(pid);
      tspfInitPidFilter(pid, p, s);
    }
    tspfInitPipe(Tspf_Object(store, Tspf_PipeOffset(p)), p);
  }
  Tspf_ChipRegisterInit(store);
}

HWL_SI_BUFFER_INFO* gc_info(uint8_t* store) { return reinterpret_cast<HWL_SI_BUFFER_INFO*>(store + kTspfGcInfo); }

// The stream-interface buffer that takes what no filter claims: made by the
// first opener of the chip, shared by the others.
bool gc_open(TspfHandleTable* t, uint8_t* store, bool first_opener) {
  const int chip = static_cast<int>(Tspf_Chip(store));
  // A buffer still recorded when nobody holds the instance was made by a
  // process that died holding it: its video memory went with it.
  if (first_opener) {
    Tspf_Word(store, kTspfGcOffset) = 0;
    Tspf_Word(store, kTspfGcSize) = 0;
  }
  HWL_HANDLE si = nullptr;
  uint32_t exists = 0;
  if (HwlSi_Open(&si, t->context, kTspfGcName, HWL_MODE_SHARED, &exists, kSiBufferWrite) != 0) return false;
  if (Tspf_Word(store, kTspfGcSize) != 0) {
    if (!t->gc_mapping) t->gc_mapping = VyrCore_VideoMemShare(chip, Tspf_Word(store, kTspfGcOffset));
    if (!t->gc_mapping) {
      HwlSi_Close(si);
      return false;
    }
    t->gc_si = si;
    return true;
  }
  uint32_t index = 0;
  void* block = nullptr;
  uint32_t offset = 0, size = 0;
  bool ok = Si_GetStreamBufferIndexFromHandle(si, &index) == 0 && index == kTspfNoStreamBuffer;
  ok = ok && HwlSi_SetMemoryType(si, kSiMemoryVideo) == 0 && HwlSi_SetDataTransform(si, kSiTransformNone) == 0 &&
       HwlSi_SetPriority(si, kSiPriority) == 0;
  uint32_t address_alignment = 0, size_alignment = 0;
  ok = ok && HwlSi_QueryAlignments(si, &address_alignment, &size_alignment) == 0;
  if (ok) {
    size = std::max(kGcMinBytes, size_alignment);
    uint32_t channel = kVideoChannel;
    block = VyrCore_VideoMemAlloc(chip, &channel, size, address_alignment, &offset, kVideoMemFlags);
    ok = block != nullptr;
  }
  if (ok) {
    VyrCore_VideoMemSetName(block, "Garbage Collection buffer");
    const HWL_SI_BUFFER_INFO info = {offset, size, 1, 1, -1};
    uint32_t element = 0;
    ok = HwlSi_AppendBuffer(si, 1, &info) == 0 && Si_SourceConnect(si, HWL_TSPF, HWL_STREAM_TRANSPORT, &element) == 0 &&
         HwlSi_Start(si) == 0;
    if (ok) *gc_info(store) = info;
  }
  if (!ok) {
    if (block) VyrCore_VideoMemFree(chip, block);
    HwlSi_Close(si);
    return false;
  }
  Tspf_Word(store, kTspfGcOffset) = offset;
  Tspf_Word(store, kTspfGcSize) = size;
  t->gc_si = si;
  t->gc_mapping = block;
  return true;
}

// Gives back this process's part of the buffer; the last close of the
// instance gives the buffer back.
void gc_close(TspfHandleTable* t, uint8_t* store, bool last_close) {
  const int chip = static_cast<int>(Tspf_Chip(store));
  if (last_close && t->gc_si) {
    HwlSi_Stop(t->gc_si);
    HwlSi_RemoveBuffer(t->gc_si, 1, gc_info(store));
  }
  if (t->instance.count == 0) {
    if (t->gc_si) HwlSi_Close(t->gc_si);
    if (t->gc_mapping) VyrCore_VideoMemFree(chip, t->gc_mapping);
    t->gc_si = nullptr;
    t->gc_mapping = nullptr;
  }
  if (last_close) {
    Tspf_Word(store, kTspfGcOffset) = 0;
    Tspf_Word(store, kTspfGcSize) = 0;
  }
}

void drop_queues(TspfHandleTable* t) {
  for (int q = 0; q < 2; ++q) {
    if (t->queue_users[q] == 0) continue;
    if (--t->queue_users[q] == 0) FwIrq_QueueDestroy(t->context, HWL_TSPF, t->queue[q]);
  }
}

bool make_queues(TspfHandleTable* t) {
  if (t->queue_users[0] == 0) {
    bool made[2] = {false, false};
    for (int q = 0; q < 2; ++q) made[q] = FwIrq_QueueCreate(t->context, HWL_TSPF, &t->queue[q]) == 0;
    if (!made[0] || !made[1]) {
      for (int q = 0; q < 2; ++q) {
        if (made[q]) FwIrq_QueueDestroy(t->context, HWL_TSPF, t->queue[q]);
      }
      return false;
    }
  }
  ++t->queue_users[0];
  ++t->queue_users[1];
  return true;
}

}  // namespace

TspfProcess& Tspf_Process() { return g_process; }

uint32_t Tspf_Chip(uint8_t* store) { return Tspf_Word(store, kTspfChipIndex); }

bool tspfLock() { return g_process.lock != 0 && VyrCore_MutexLock(g_process.lock, -1) == 0; }

void tspfUnlock() {
  if (g_process.lock) VyrCore_MutexUnlock(g_process.lock);
}

bool tspfCheckHandle(const void* handle) {
  const auto* begin = reinterpret_cast<const uint8_t*>(g_process.table);
  const auto* h = static_cast<const uint8_t*>(handle);
  if (!begin || !g_process.table->initialised || h <= begin || h >= begin + sizeof(TspfHandleTable) - 4) {
    Hwl_DebugPrint(HWL_TSPF, 7, "TSPF: Invalid handle 0x%08lX passed in to TSPF\n",
                   static_cast<unsigned long>(reinterpret_cast<uintptr_t>(handle)));
    return false;
  }
  return true;
}

bool tspfCheckObject(const void* object) {
  const uint8_t* store = g_process.table ? g_process.table->instance.store : nullptr;
  const auto* o = static_cast<const uint8_t*>(object);
  if (!store || o <= store + 4 || o >= store + 123948) {
    Hwl_DebugPrint(HWL_TSPF, 7, "TSPF: Invalid internal handle detected\n");
    return false;
  }
  return true;
}

HwlTspfObjectHeader* tspfGetObject(const void* handle) {
  if (!tspfCheckHandle(handle)) return nullptr;
  HwlTspfObjectHeader* object = static_cast<const TspfRecord*>(handle)->object;
  return tspfCheckObject(object) ? object : nullptr;
}

TspfRecord* tspfGetHandle(const HwlTspfObjectHeader* object) {
  TspfHandleTable* t = g_process.table;
  if (!t || !object) return nullptr;
  const auto* at = reinterpret_cast<const uint8_t*>(object);
  if (at < t->instance.store || at >= t->instance.store + kTspfStoreBytes) return nullptr;
  const uint32_t off = static_cast<uint32_t>(at - t->instance.store);
  // The slot of `off` in an array of `count` objects from `first`, or -1.
  auto slot = [off](uint32_t first, uint32_t count, uint32_t stride) -> int32_t {
    if (off < first || (off - first) % stride != 0 || (off - first) / stride >= count) return -1;
    return static_cast<int32_t>((off - first) / stride);
  };
  TspfRecord* record = nullptr;
  if (off == kTspfInstance) record = &t->instance;
  for (uint32_t p = 0; p < kTspfPipesReserved && !record; ++p) {
    const uint32_t pipe = Tspf_PipeOffset(p);
    if (off == pipe) record = &t->pipe[p].r;
    if (int32_t s = slot(pipe + kTspfPidInPipe, kTspfPidsPerPipe, kTspfPidStride); s >= 0) record = &t->pid[p][s].r;
    if (int32_t s = slot(pipe + kTspfChkpInPipe, kTspfChkpsPerPipe, kTspfChkpStride); s >= 0) {
      record = &t->chkp[p][s].r;
    }
  }
  if (int32_t s = slot(kTspfPsis, kTspfPsiCount, kTspfPsiStride); s >= 0) record = &t->psi[s].r;
  if (int32_t s = slot(kTspfPvrs, kTspfPvrsReserved, kTspfPvrStride); s >= 0) record = &t->pvr[s].r;
  if (int32_t s = slot(kTspfAudioWa, kTspfAudioWaCount, kTspfAudioWaStride); s >= 0) record = &t->audio[s].r;
  for (uint32_t u = 0; u < kTspfSubsCount && !record; ++u) {
    const uint32_t subs = kTspfSubs + u * kTspfSubsStride;
    if (off == subs) record = &t->subs[u].r;
    if (int32_t s = slot(subs + kTspfTablInSubs, kTspfTablsPerSubs, kTspfTablStride); s >= 0) {
      record = &t->subs[u].tabl[s].r;
    }
  }
  return record;
}

HwlTspfObjectHeader* Tspf_ObjectOf(const void* handle, uint32_t tag) {
  HwlTspfObjectHeader* o = tspfGetObject(handle);
  return o && o->tag == tag && o->in_use == 1 ? o : nullptr;
}

bool tspfAllocObject(HwlTspfObjectHeader* first, uint32_t count, uint32_t stride, uint32_t name, uint32_t mode,
                     uint32_t* exist, HwlTspfObjectHeader** out, TspfRecord* record) {
  auto at = [&](uint32_t i) {
    return reinterpret_cast<HwlTspfObjectHeader*>(reinterpret_cast<uint8_t*>(first) + i * stride);
  };
  HwlTspfObjectHeader* object = nullptr;
  if (name != 0) {
    for (uint32_t i = 0; i < count && !object; ++i) {
      if (at(i)->name == name) object = at(i);
    }
  }
  if (object) {
    *exist = 1;
    if (mode != HWL_MODE_SHARED || object->mode != HWL_MODE_SHARED) return false;
  } else {
    *exist = 0;
    for (uint32_t i = 0; i < count && !object; ++i) {
      if (at(i)->in_use == 0) object = at(i);
    }
    if (!object) return false;
  }
  if (VyrCore_HwResourceAlloc(Tspf_Chip(record->store), kResourceKind, 0, object->resource_id) != 0) return false;
  ++record->count;
  object->name = name;
  object->in_use = 1;
  ++object->open_count;
  object->mode = mode;
  ++g_process.allocations;
  *out = object;
  return true;
}

bool tspfReleaseObject(HwlTspfObjectHeader* object, uint32_t tag, TspfRecord* record) {
  if (!object || object->tag != tag || object->open_count == 0) return false;
  if (VyrCore_HwResourceFree(Tspf_Chip(record->store), kResourceKind, 0, object->resource_id) != 0) return false;
  if (record->count) --record->count;
  if (g_process.allocations) --g_process.allocations;
  if (g_process.allocations == 0 && g_process.lock) {
    VyrCore_MutexUnlock(g_process.lock);
    VyrCore_MutexDelete(g_process.lock);
    g_process.lock = 0;
  }
  return true;
}

int HwlTspf_Open(HWL_HANDLE* handle, HwlProcessContext* context, uint32_t name, uint32_t mode, uint32_t* exist) {
  static constexpr const char* kName = "HwlTspf_Open";
  trace_in(kName);
  if (!Hwl_ContextValid(context) || !context->frame) return trace_out(kName, kTspfNoContext);
  const uint32_t chip = context->frame->chip;
  if (!g_process.lock) g_process.lock = VyrCore_MutexCreate(TspfLockKey(chip));
  if (!g_process.lock) return trace_out(kName, HWL_ERROR_OUT_OF_RESOURCE);
  uint8_t* store = Tspf_Store(context->frame);
  TspfHandleTable* t = Tspf_Table(context);
  if (!t->initialised) init_table(t, context, store);
  g_process.table = t;
  if (!tspfLock()) {
    tspfUnlock();
    return trace_out(kName, HWL_TSPF_ERROR_NOT_OPEN);
  }
  // The store is built under the lock, so that two first opens at once
  // do not build it over each other.
  if (Tspf_Word(store, kTspfInitialisedFlag) == 0) init_store(store, chip, VyrCore_GetDeviceId(static_cast<int>(chip)));
  int result = 0;
  HwlTspfObjectHeader* object = nullptr;
  uint32_t existed = 0;
  if (!handle || !exist) {
    result = HWL_ERROR_NULL_POINTER;
  } else if (!tspfAllocObject(Tspf_Object(store, kTspfInstance), 1, 0, name, mode, &existed, &object, &t->instance)) {
    *exist = existed;
    result = existed ? HWL_ERROR_NOT_SHARED : HWL_ERROR_OUT_OF_RESOURCE;
  } else {
    *exist = existed;
    if (!gc_open(t, store, object->open_count == 1)) {
      tspfReleaseObject(object, HwlTspfTag("_TPS"), &t->instance);
      result = HWL_ERROR_OUT_OF_RESOURCE;
    } else if (!make_queues(t)) {
      tspfReleaseObject(object, HwlTspfTag("_TPS"), &t->instance);
      gc_close(t, store, object->open_count == 0);
      result = HWL_ERROR_OUT_OF_RESOURCE;
    } else {
      if (object->open_count == 1) Tspf_InstanceReset(store);
      *handle = &t->instance;
    }
  }
  tspfUnlock();
  return trace_out(kName, result);
}

int HwlTspf_Close(HWL_HANDLE instance) {
  static constexpr const char* kName = "HwlTspf_Close";
  trace_in(kName);
  if (!tspfLock()) {
    tspfUnlock();
    return trace_out(kName, HWL_TSPF_ERROR_NOT_OPEN);
  }
  HwlTspfObjectHeader* object = Tspf_ObjectOf(instance, HwlTspfTag("_TPS"));
  TspfRecord* record = static_cast<TspfRecord*>(instance);
  if (!object || !tspfReleaseObject(object, HwlTspfTag("_TPS"), record)) {
    tspfUnlock();
    return trace_out(kName, HWL_ERROR_INVALID_HANDLE);
  }
  TspfHandleTable* t = record->table;
  uint8_t* store = record->store;
  const bool last_close = object->open_count == 0;
  gc_close(t, store, last_close);
  if (last_close) full_reset(store);
  tspfUnlock();
  // The queues' threads end only once their dispatch in progress has
  // taken the lock: they go after it is released.
  drop_queues(t);
  return trace_out(kName, 0);
}
