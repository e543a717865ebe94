// The sample-rate-conversion transform of a stream-interface instance: its
// settings and options, the transform chain the stream element plays, and
// the process's conversion thread, which resamples each requeued data
// buffer into the transform ring, woken by the ring's notifications.
#include "tvapp/chiplib/transport/si/si_src.h"

#include <cstring>

#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/os/os_memory.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/chiplib/os/os_thread.h"
#include "tvapp/chiplib/transport/si/si_internal.h"

namespace {

// Resamples data buffers in software into a ring of transform buffers that the hardware plays. The
// settings come first, then the options and the ring, then the thread, which refuses to start
// without usable options. The thread walks the data chain, packs its output into the current ring
// slot and requeues the slot once it is full. A semaphore in the process context paces it: one
// unit stands for one transform buffer free to fill, given at the start or by
// SRCCompletionNotification. Stopping clears a running flag, wakes the thread and waits until it
// has cleared its own id.
constexpr int32_t kSemTimeoutMs = 500;
void* const kStarting = reinterpret_cast<void*>(uintptr_t{1});  // the thread's id while it is created

SiSrcSettings* settings_of(const SiRecords& r) { return static_cast<SiSrcSettings*>(r.instance->src_settings); }

// Both conditions are needed: the transform type alone does not prove that settings exist, and the
// option functions dereference them right after this test.
bool is_src(const SiRecords& r) { return r.object->transform == HWL_SI_TRANSFORM_SRC && r.instance->src_settings; }

// The factor is output rate over input rate, about 1.088 for 44100 to 48000. An input rate of 0
// gives a factor of 0 instead of a division by zero, and StartSRCProcessingThread refuses that
// value.
void store_options(SiSrcSettings* s, const HwlSiTransformOptions* o, bool channels) {
  s->input_rate = o->input_rate;
  s->output_rate = o->output_rate;
  s->input_width = o->input_width;
  s->output_width = o->output_width;
  if (channels) s->channels = o->channels;
  s->factor = o->input_rate ? static_cast<double>(o->output_rate) / o->input_rate : 0.0;
}

// The CPU address of a buffer of the given memory type.
uint8_t* cpu_address(int chip, uint32_t memory_type, uint32_t address) {
  // A video memory address is an offset into the mapped aperture, rounded down to a 32-bit word
  // (0x1003 becomes 0x1000). Any other type is taken as a CPU address as it stands.
  if (memory_type == HWL_SI_MEMORY_VIDEO)
    return static_cast<uint8_t*>(VyrCore_GetAperVirtBaseAddr(chip, 1)) + (address & ~3u);
  return reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(address));
}

}  // namespace

// ---- Settings and options ------------------------------------------------------------

int CreateSRCSettings(HWL_HANDLE si) {
  SiRecords r;
  if (int e = Si_GetContexts(si, "CreateSRCSettings", &r)) return e;
  // A second call keeps the existing settings, including options already stored in them.
  if (r.instance->src_settings) return HWL_OK;
  auto* s = static_cast<SiSrcSettings*>(VyrCore_MemAlloc(sizeof(SiSrcSettings)));
  if (!s) {
    SI_PRINT(3, "CreateSRCSettings(SI): VyrCore_MemAlloc() failed, ERROR!\n");
    return HWL_ERROR_INTERNAL;
  }
  // Zeroing leaves rates and factor at 0, so the defaults below do not make the settings ready for
  // a start: the caller still has to supply the rates.
  std::memset(s, 0, sizeof *s);
  s->channels = 2;
  s->interpolate = 1;
  s->filter = 1;
  s->ibuffsize = 8192;
  s->input_width = s->output_width = s->rounding_width = 16;
  r.instance->src_settings = s;
  return HWL_OK;
}

// The conversion thread uses the settings and the chain without a lock, so it must have ended
// before this runs. The handle is used directly as the instance, without the validation the other
// entries do.
int CleanupSRCTransform(HWL_HANDLE si) {
  auto* in = static_cast<SiInstance*>(si);
  if (!in) return HWL_ERROR_INVALID_HANDLE;
  if (auto* s = static_cast<SiSrcSettings*>(in->src_settings)) {
    SiSrc_Release(s);
    VyrCore_MemFree(s);
  }
  in->src_settings = nullptr;
  SiBufferEntry* e = in->transform_chain;
  SiBufferEntry* const head = e;
  // The chain is normally a ring, so the walk ends on coming back to the head as well as on null.
  // The successor is read before the entry is freed, and the head pointer is afterwards only
  // compared, not followed.
  while (e) {
    SiBufferEntry* next = e->next;
    VyrCore_MemFree(e);
    e = next == head ? nullptr : next;
  }
  in->transform_chain = nullptr;
  if (in->context && in->context->frame && in->assigned_name < 128)
    Si_ChipBlock(in->context->frame)->object[in->assigned_name].transform_count = 0;
  return HWL_OK;
}

int HwlSi_SetInitTransformOptions(HWL_HANDLE si, uint32_t filter_type, const HwlSiTransformOptions* options) {
  SiRecords r;
  if (int e = Si_GetContexts(si, "HwlSi_SetInitTransformOptions", &r)) return e;
  if (!options) return HWL_ERROR_NULL_POINTER;
  if (!is_src(r)) {
    SI_PRINT(3, "HwlSi_SetInitTransformOptions: Invalid transform type, ERROR!\n");
    return HWL_SI_ERROR_TRANSFORM;
  }
  // Initial options are refused during streaming; HwlSi_ModifyTransformOptions is the way to
  // change rates and widths then.
  if (r.object->active) {
    SI_PRINT(3, "HwlSi_SetInitTransformOptions: Data streaming is currently active, ERROR!\n");
    return HWL_SI_ERROR_ACTIVE;
  }
  SiSrcSettings* s = settings_of(r);
  store_options(s, options, true);
  switch (filter_type) {
    case HWL_SI_SRC_LINEAR: s->linear = 1; break;
    case HWL_SI_SRC_FILTER: s->filter = 1; break;
    case HWL_SI_SRC_FILTER | HWL_SI_SRC_INTERPOLATE:
      s->filter = 1;
      s->interpolate = 1;
      break;
    case HWL_SI_SRC_LARGE | HWL_SI_SRC_INTERPOLATE: s->interpolate = 1; [[fallthrough]];
    case HWL_SI_SRC_LARGE:
      SI_PRINT(3, "SetInitTransformOptions(SI): Not support Large Filtering for now, ERROR!\n");
      break;
    default:
      SI_PRINT(3, "SetInitTransformOptions(SI): Invalid transform filter type, ERROR!\n");
      return HWL_ERROR_INTERNAL;
  }
  return HWL_OK;
}

int HwlSi_GetInitTransformOptions(HWL_HANDLE si, uint32_t* filter_type, HwlSiTransformOptions* options) {
  SiRecords r;
  if (int e = Si_GetContexts(si, "HwlSi_GetInitTransformOptions", &r)) return e;
  if (!filter_type || !options) return HWL_ERROR_NULL_POINTER;
  if (!is_src(r)) {
    SI_PRINT(3, "HwlSi_GetInitTransformOptions: Invalid transform type, ERROR!\n");
    return HWL_SI_ERROR_TRANSFORM;
  }
  const SiSrcSettings* s = settings_of(r);
  *filter_type = (s->interpolate ? HWL_SI_SRC_INTERPOLATE : 0) | (s->linear ? HWL_SI_SRC_LINEAR : 0) |
                 (s->large_filter ? HWL_SI_SRC_LARGE : 0) | (s->filter ? HWL_SI_SRC_FILTER : 0);
  options->input_rate = s->input_rate;
  options->output_rate = s->output_rate;
  options->input_width = s->input_width;
  return HWL_OK;
}

int HwlSi_ModifyTransformOptions(HWL_HANDLE si, const HwlSiTransformOptions* options) {
  SiRecords r;
  if (int e = Si_GetContexts(si, "HwlSi_ModifyTransformOptions", &r)) return e;
  if (!options) return HWL_ERROR_NULL_POINTER;
  if (!is_src(r)) {
    SI_PRINT(3, "HwlSi_ModifyTransformOptions: Invalid transform type, ERROR!\n");
    return HWL_SI_ERROR_TRANSFORM;
  }
  SiSrcSettings* s = settings_of(r);
  // The channel count is left as it was, because the thread reads it once at its start. The flag
  // makes the thread prepare its work again before it takes the next data buffer.
  store_options(s, options, false);
  s->options_changed = 1;
  return HWL_OK;
}

// ---- The transform chain -----------------------------------------------------------------

int HwlSi_SetTransformBuffers(HWL_HANDLE si, uint32_t memory_type, uint32_t count, const HWL_SI_BUFFER_INFO* buffers) {
  SiRecords r;
  if (int e = Si_GetContexts(si, "HwlSi_SetTransformBuffers", &r)) return e;
  if (count == 0 || !buffers) return HWL_ERROR_BAD_PARAMETER;
  if (!is_src(r)) {
    SI_PRINT(3, "HwlSi_SetTransformBuffers: Invalid transform type, ERROR!\n");
    return HWL_SI_ERROR_TRANSFORM;
  }
  SiInstance* in = r.instance;
  SiStreamObject* o = r.object;
  auto failed = [] {
    SI_PRINT(3, "SetTransformBuffers(SI): InitTransformBuffers(SI) failed, ERROR!\n");
    return HWL_ERROR_INTERNAL;
  };
  // Calls add to the ring, so the limit applies to the sum of old and new buffers. The descriptor
  // table is checked separately, since its count can differ from the transform count.
  if (o->transform_count + count > kSiMaxBuffers || in->descriptor_count + count > kSiMaxBuffers) {
    SI_PRINT(3, "InitTransformBuffers(SI): AppendBuffer(SI)# %d failed, ERROR!\n", 0);
    return failed();
  }
  o->transform_memory_type = memory_type;
  const uint32_t kind = memory_type == HWL_SI_MEMORY_TRANSLATED ? 0 : memory_type == HWL_SI_MEMORY_PROCESS ? 1 : 2;
  SiBufferEntry* last = in->transform_chain;
  // The last entry of a ring points to the head, so it is found by counting: with 3 buffers, two
  // steps from the head.
  for (uint32_t i = 1; last && i < o->transform_count; ++i) last = last->next;
  for (uint32_t i = 0; i < count; ++i) {
    auto* e = static_cast<SiBufferEntry*>(VyrCore_MemAlloc(sizeof(SiBufferEntry)));
    if (!e) {
      SI_PRINT(3, "InitTransformBuffers(SI): AppendBuffer(SI)# %d failed, ERROR!\n", static_cast<int>(i));
      // Buffers added before the failure stay linked and counted. The ring is closed again, since
      // the last of them would otherwise end in null.
      if (last) last->next = in->transform_chain;
      return failed();
    }
    *e = {nullptr, buffers[i].valid, buffers[i], 0, 0};
    if (last) last->next = e;
    else in->transform_chain = e;
    last = e;
    SiElementDescriptor& d = in->descriptor[in->descriptor_count];
    d = {buffers[i].address,
         buffers[i].length,
         static_cast<int32_t>(in->descriptor_count),
         kind,
         o->buffer_type == HWL_SI_BUFFER_WRITE ? 1u : 0u,
         0x7FFFFFFF,
         0};
    ++in->descriptor_count;
    ++o->transform_count;
  }
  // The ring: the last transform buffer leads back to the first.
  last->next = in->transform_chain;
  o->chain_changed = 1;
  return HWL_OK;
}

// ---- The conversion thread -----------------------------------------------------------------

void SRCCompletionNotification(void*, uint32_t, uint32_t, uint32_t user_data) {
  // The 32-bit user data carries the address of the process context, so whoever registers this
  // callback must pass exactly that. One notification adds one unit, meaning one more transform
  // buffer has been played.
  auto* p = reinterpret_cast<SiProcessContext*>(static_cast<uintptr_t>(user_data));
  if (VyrCore_SemUnlock(p->conversion_sem) != 0)
    SI_PRINT(3, "SRCCompletionNotification(SI): VyrCore_SemUnlock(SRCSephamore) failed, ERROR!\n");
}

namespace {

struct Ring {
  SiBufferEntry* entry[kSiMaxBuffers];
  uint32_t count;
};

// Timeouts are reported and the wait goes on, so a stalled stream does not end the thread. It also
// returns when the thread is told to stop, without a unit having been taken, so the caller must
// test the running flag again.
void wait_passed(SiProcessContext* p) {
  while (p->conversion_running && VyrCore_SemLock(p->conversion_sem, kSemTimeoutMs) != 0)
    SI_PRINT(3, "SRCProcessingThread(SI): VyrCore_SemLock(SRCSemaphore) failed, ERROR!\n");
}

void SRCProcessingThread(void* arg) {
  HWL_HANDLE si = arg;
  SiRecords r;
  if (Si_GetContexts(si, "SRCProcessingThread", &r) != 0) return;
  SiProcessContext* p = r.process;
  SiInstance* in = r.instance;
  SiSrcSettings* s = settings_of(r);
  Ring ring{};
  // The ring is copied into an array to allow access by slot number. The count ends the walk, as a
  // closed ring has no null. Buffers added after this point are not seen by the running thread.
  for (SiBufferEntry* e = in->transform_chain; e && ring.count < r.object->transform_count; e = e->next)
    ring.entry[ring.count++] = e;
  const uint32_t memory = r.object->memory_type;
  const uint32_t transform_memory = r.object->transform_memory_type;
  bool requeue_ok = true;
  if (!in->data_chain || ring.count == 0 ||
      SiSrc_Prepare(s, in->data_chain->info.length, ring.entry[0]->info.length) != 0) {
    SI_PRINT(3, "InitSRCInfo(SI): VyrCore_PhysMemAlloc() failed, ERROR!\n");
    // Clearing the id tells end_conversion that nothing is left to wait for.
    __atomic_store_n(&p->conversion_thread, nullptr, __ATOMIC_RELEASE);
    return;
  }
  // Two units are taken in advance, which keeps the thread from filling the whole ring. With 4
  // free buffers there are 4 units, so the first two requeues go through at once and the third
  // waits for a notification.
  for (int k = 0; k < 2; ++k) {
    if (VyrCore_SemLock(p->conversion_sem, kSemTimeoutMs) != 0 && k == 0)
      SI_PRINT(3, "SRCProcessingThread(SI): VyrCore_SemLock(SRCSemaphore) failed, ERROR!\n");
  }
  const uint32_t channels = s->channels == 1 ? 1 : 2;
  uint32_t slot = 0;
  // Rounding error of the output count, scaled by the input rate to stay in whole numbers. For
  // 44100 to 48000, a block of 1024 that yields 1114 adds 1024 * 48000 - 44100 * 1114 = 24600.
  int64_t drift = 0;
  SiBufferEntry* current = in->data_chain;
  uint32_t position = 0;  // of `current` in the chain
  while (p->conversion_running) {
    VyrCore_Sleep(10);
    // New options are taken over between two data buffers, never inside one. The old drift was
    // scaled by the old input rate and means nothing now. The flag is cleared only after the
    // preparation has succeeded.
    if (s->options_changed) {
      if (SiSrc_Prepare(s, current->info.length, ring.entry[0]->info.length) != 0) {
        SI_PRINT(3, "InitSRCInfo(SI): VyrCore_PhysMemAlloc() failed, ERROR!\n");
        break;
      }
      drift = 0;
      s->options_changed = 0;
    }
    // The thread stays on this buffer and looks again after 10 ms; it does not skip ahead, so data
    // is converted in chain order. A continuous buffer is converted again without being marked
    // ready.
    if (!current->ready_for_conversion && !current->info.continuous) continue;
    current->conversion_running = 1;
    const bool silence = current->info.notify_position == -1;
    int32_t n = 0;
    if (!silence) {
      const bool first = s->first_block != 0;
      s->data_address = current->info.address;
      const auto* data = reinterpret_cast<const uint32_t*>(cpu_address(r.chip, memory, current->info.address));
      n = SiSrc_Resample(s, data);
      if (n > 0 && !first) {
        drift += static_cast<int64_t>(s->block_length) * s->output_rate - static_cast<int64_t>(s->input_rate) * n;
        // A correction waits until two whole samples are due. With 24600 per block, the fourth
        // block brings 98400, above 88200: two samples are added and 10200 is carried over. In the
        // other direction samples are dropped, at most all n of them.
        if (drift >= 2 * static_cast<int64_t>(s->input_rate) || drift <= -2 * static_cast<int64_t>(s->input_rate)) {
          int64_t more = drift / s->input_rate;
          if (more > 2) more = 2;  // the work arrays hold two copies of the last output
          if (n + more < 0) more = -n;
          n += static_cast<int32_t>(more);
          drift -= more * s->input_rate;
        }
      }
    }
    uint32_t from = 0;
    uint32_t left = n > 0 ? static_cast<uint32_t>(n) : 0;
    while ((left > 0 || silence) && p->conversion_running) {
      SiBufferEntry* t = ring.entry[slot];
      // The fill level counts single samples over all channels, while room, from and left count
      // samples per channel. With 2048 per transform buffer, 848 filled and 2 channels, there is
      // room for 600.
      const uint32_t room = (s->output_per_transform - s->output_filled) / channels;
      auto* base = reinterpret_cast<uint32_t*>(cpu_address(r.chip, transform_memory, t->info.address));
      // Converts samples to 32-bit words: 100 samples of 16 bits are 50 words.
      uint32_t* out = base + s->output_filled * s->output_width / 32;
      s->output_address = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(out));
      // Output that does not fill the slot stays there, and the next data buffer continues behind
      // it. An exact fit does not come here but takes the path below, so a full slot is requeued
      // at once. With room for 600 and 1114 left, 600 finish this slot and 514 go into the next.
      if (!silence && left < room) {
        SiSrc_Pack(s, from, left, out);
        s->output_filled += left * channels;
        break;
      }
      if (silence) {
        std::memset(out, 0, room * channels * s->output_width / 8);
      } else {
        SiSrc_Pack(s, from, room, out);
      }
      // A filled slot is handed over only after a unit has been taken. When a stop ends the wait,
      // the slot is not requeued.
      wait_passed(p);
      if (!p->conversion_running) break;
      s->output_filled = 0;
      s->output_bit = 0;
      slot = (slot + 1) % ring.count;
      if (Si_RequeueTransformBuffer(si, &t->info) != 0) {
        SI_PRINT(3, "SRCProcessingThread(SI): RequeueBuffer() failed, ERROR!\n");
        requeue_ok = false;
        p->conversion_running = 0;
        break;
      }
      // A silent data buffer pads the current slot to its end and produces no more than that one
      // slot, whatever its own length.
      if (silence) break;
      from += room;
      left -= room;
    }
    // Both marks are cleared before the producer is called. If it marks the same buffer ready from
    // within its callback, that mark is therefore not wiped out.
    current->conversion_running = 0;
    current->ready_for_conversion = 0;
    if (in->src_callback) in->src_callback(in->src_handle, 1, 1, in->src_user);
    // The next data buffer in chain order, back to the head after the last.
    ++position;
    SiBufferEntry* next = current->next;
    // The position is counted because the chain may be closed or open: the walk wraps after
    // data_count buffers even where the last entry has a successor. A null before that is
    // reported, and the walk restarts at the head.
    if (position >= r.object->data_count || !next) {
      if (!next && position < r.object->data_count)
        SI_PRINT(3, "SRCProcessingThread(SI): Unexpected end of internal linked list, ERROR!\n");
      next = in->data_chain;
      position = 0;
    }
    current = next;
  }
  SiSrc_Release(s);
  if (!requeue_ok) SI_PRINT(3, "SRCProcessingThread(SI): Fatal error!\n");
  // This must stay the last step: once the id is null, end_conversion deletes the semaphore, and
  // the settings may be freed after it.
  __atomic_store_n(&p->conversion_thread, nullptr, __ATOMIC_RELEASE);
}

}  // namespace

namespace {

// Ends the process's conversion thread: it is told to stop, woken, waited
// for and reaped; its semaphore goes. 0, or 13 when it cannot be woken.
int end_conversion(SiProcessContext* p) {
  // The flag is cleared before the semaphore is raised, so a thread woken by it sees the stop
  // instead of taking the unit for a free buffer. The id is read now because the thread will clear
  // it, and the reaping below still needs it.
  p->conversion_running = 0;
  void* const thread = __atomic_load_n(&p->conversion_thread, __ATOMIC_ACQUIRE);
  if (!thread) {
    // The thread ended by itself (its arrays could not be had).
    if (p->conversion_sem) VyrCore_SemDelete(p->conversion_sem);
    p->conversion_sem = 0;
    return HWL_OK;
  }
  if (VyrCore_SemUnlock(p->conversion_sem) != 0) {
    SI_PRINT(3, "StopSRCProcessingThread(SI): VyrCore_SemUnlock() failed, ERROR!\n");
    return HWL_ERROR_CORE_DRIVER;
  }
  while (__atomic_load_n(&p->conversion_thread, __ATOMIC_ACQUIRE)) VyrCore_Sleep(10);
  // Its last step was to clear its id: what is left of it is reaped.
  if (thread != kStarting) VyrCore_TaskDelete(thread);
  VyrCore_SemDelete(p->conversion_sem);
  p->conversion_sem = 0;
  return HWL_OK;
}

// The chip's last close in the process ends a conversion that an instance
// left started.
void conversion_stop_hook(void* process) { end_conversion(static_cast<SiProcessContext*>(process)); }

}  // namespace

int StartSRCProcessingThread(HWL_HANDLE si) {
  SiRecords r;
  if (int e = Si_GetContexts(si, "StartSRCProcessingThread", &r)) return e;
  SiSrcSettings* s = settings_of(r);
  // Options never set leave a factor of 0, which the conversion would
  // divide by: such a start is refused.
  if (!s || s->factor <= 0 || s->input_width == 0 || s->input_width > 32 || s->output_width == 0) {
    SI_PRINT(3, "StartSRCProcessingThread(SI): Transform options not set, ERROR!\n");
    return HWL_ERROR_INTERNAL;
  }
  // The process context has room for one conversion, its thread, semaphore and running flag, so an
  // earlier conversion has to be ended before another starts.
  SiProcessContext* p = r.process;
  p->conversion_sem = VyrCore_SemCreate(0, 0);
  if (p->conversion_sem == 0) {
    SI_PRINT(3, "StartSRCProcessingThread(SI): VyrCore_SemCreate() failed, ERROR!\n");
    return HWL_ERROR_CORE_DRIVER;
  }
  // Transform buffers that the hardware does not hold yet are free to fill.
  SiBufferEntry* e = r.instance->transform_chain;
  for (uint32_t i = 0; e && i < r.object->transform_count; ++i, e = e->next)
    if (!e->validate_pending) VyrCore_SemUnlock(p->conversion_sem);
  // Set before the thread exists, because its main loop ends as soon as it finds the flag at 0.
  p->conversion_running = 1;
  // The thread clears its id when it ends, perhaps before the creation
  // returns: the id is stored only over the placeholder the thread finds.
  __atomic_store_n(&p->conversion_thread, kStarting, __ATOMIC_RELEASE);
  VyrCore_TaskId id = VyrCore_TaskCreate(SRCProcessingThread, si, VYRCORE_PRIO_40);
  void* expected = kStarting;
  if (!id) __atomic_store_n(&p->conversion_thread, nullptr, __ATOMIC_RELEASE);
  else __atomic_compare_exchange_n(&p->conversion_thread, &expected, id, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE);
  if (!id) {
    p->conversion_running = 0;
    SI_PRINT(3, "StartSRCProcessingThread(SI): VyrCore_TaskCreate() failed, ERROR!\n");
    return HWL_ERROR_CORE_DRIVER;
  }
  // Registered once the thread has been created, so a failed start leaves no hook behind.
  Hwl_AddStopHook(r.context, conversion_stop_hook, p);
  return HWL_OK;
}

int StopSRCProcessingThread(HWL_HANDLE si) {
  SiRecords r;
  if (int e = Si_GetContexts(si, "StopSRCProcessingThread", &r)) return e;
  const int result = end_conversion(r.process);
  // The hook goes only when the conversion has really ended. After a failed stop it stays, so the
  // chip's last close can try again.
  if (result == HWL_OK) Hwl_RemoveStopHook(r.context, conversion_stop_hook, r.process);
  return result;
}
