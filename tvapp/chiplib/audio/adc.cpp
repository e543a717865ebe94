// The compressed-audio decoder's instances across processes, its
// connections to the mixers, outputs and the stream interface, start and
// stop with their FIFO and register sequences, the frame-lock monitor and
// the power notifier.
#include "tvapp/chiplib/audio/adc.h"

#include "tvapp/chiplib/audio/am.h"
#include "tvapp/chiplib/audio/ar_routing.h"
#include "tvapp/chiplib/audio/i2so.h"
#include "tvapp/chiplib/audio/spdif.h"
#include "tvapp/chiplib/core/vyrcore_board.h"
#include "tvapp/chiplib/core/vyrcore_nvm.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/audio/fw_audio.h"
#include "tvapp/chiplib/fw/fw_collect.h"
#include "tvapp/chiplib/fw/fw_hkd.h"
#include "tvapp/chiplib/fw/fw_irq.h"
#include "tvapp/chiplib/fw/hwl_context.h"
#include "tvapp/chiplib/os/os_memory.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/chiplib/os/os_thread.h"
#include "tvapp/chiplib/os/os_wrappers.h"
#include "tvapp/chiplib/transport/si/hwl_si.h"
#include "tvapp/chiplib/transport/stc/hwl_stc.h"

namespace {

constexpr uint32_t kModule = HWL_ADC;
// Bounds the per-chip arrays below. An index is tested against it before use, or, in
// HwlAdc_Disconnect, can only have been found by a loop that made the test.
constexpr uint32_t kChips = 4;
constexpr uint32_t kPowerMask = 4;
// Equal to 1 << 14, which ties it to Adc_InitEngine: the engine takes the buffer's offset in units
// of 16384 bytes, so the buffer has to start on such a boundary.
constexpr uint32_t kWorkBytes = 16384;
// One above the valid range 0..1000 on purpose. If the store hands this fallback back, HwlAdc_Open
// treats it like any junk level, uses 1000 and writes 1000 to the slot.
constexpr uint32_t kDefaultVolume = 1001;
constexpr uint32_t kAdcSiTypeWord = 0x0E000000u;

// This process's stream-interface links by chip and option (0 and 1), so
// that Disconnect undoes the link it is given.
HWL_HANDLE g_si_link[kChips][2];
// A work buffer whose holder closed while other processes still decode:
// kept until the instance is free again.
void* g_parked_buffer[kChips];

int fail(int code, const char* text) {
  Hwl_DebugPrint(kModule, 3, "%s", text);
  return code;
}

uint32_t rd(uint32_t chip, uint32_t reg) { return VyrCore_ReadReg32(static_cast<int>(chip), reg); }
void wr(uint32_t chip, uint32_t reg, uint32_t value) { VyrCore_WriteReg32(static_cast<int>(chip), reg, value); }
// Read, change, write: bits outside the mask keep their value, and value bits outside the mask are
// dropped. It takes no lock, so whoever shares a register between threads has to order the
// accesses, as adc_stop does by ending the monitor first.
void masked(uint32_t chip, uint32_t reg, uint32_t mask, uint32_t value) {
  wr(chip, reg, (rd(chip, reg) & ~mask) | (value & mask));
}
void set_bit(uint32_t chip, uint32_t reg, uint32_t b, bool on) { masked(chip, reg, 1u << b, on ? 1u << b : 0); }

int send(HwlProcessContext* context, uint32_t word) { return FwHki_Send(context, word, nullptr); }

// Both callers hold the process lock and have found the instance without users: HwlAdc_Open before
// it allocates a new buffer, HwlAdc_Close at the instance's last close. Clearing the pointer makes
// a second call do nothing.
void free_parked(uint32_t chip) {
  if (chip < kChips && g_parked_buffer[chip]) {
    VyrCore_VideoMemSetName(g_parked_buffer[chip], "");
    VyrCore_VideoMemFree(static_cast<int>(chip), g_parked_buffer[chip]);
    g_parked_buffer[chip] = nullptr;
  }
}

// ---- The frame-lock monitor ----

void monitor(void* arg) {
  // The argument is the handle record itself, which outlives the thread.
  auto* h = static_cast<AdcHandle*>(arg);
  HwlProcessContext* context = h->head.context;
  const uint32_t chip = context->frame->chip;
  AdcSharedRecord* rec = Adc_SharedRecord(context->frame, h->head.name);
  // Kept in a local so that the final signal does not depend on the record's field.
  const uint32_t event = h->monitor_event;
  // First of two signals on the same event: this one tells monitor_init that the thread runs, the
  // one at the end tells end_monitor that it is leaving. Each wait takes one of them, so neither
  // may be dropped.
  VyrCore_EventSet(event);
  uint32_t misses = 0;
  while (h->monitor_running) {
    // The shift binds before the mask, so this tests bit 29, the lock bit. One locked poll clears
    // the count; only three misses in a row lead to a restart.
    if (rd(chip, kAdcCommandReg) & 1u << 29) {
      misses = 0;
    } else if (++misses >= 3) {
      // The restart drops and raises the run bit. A paused decoder is left alone, yet its count
      // still starts again from zero, so after a resume it gets three fresh polls before any
      // restart.
      if (!(rec->state & kAdcPaused)) {
        set_bit(chip, kAdcRunReg, 18, false);
        set_bit(chip, kAdcRunReg, 18, true);
      }
      misses = 0;
    }
    // The pause between polls is cut into 50 short sleeps so that a cleared monitor_running is
    // noticed within one of them. A single long sleep would eat into the limited wait in
    // end_monitor.
    for (int n = 0; n < 50 && h->monitor_running; ++n) VyrCore_Sleep(10);
  }
  Hwl_DebugPrint(kModule, 5, "ADC frame lock monitor terminated.\n");
  // Nothing of the record may be touched after this signal, because end_monitor then deletes the
  // event and reaps the thread.
  VyrCore_EventSet(event);
}

// Ends a running monitor: it is asked to leave, and once it has said so it
// is reaped and its stop hook taken out.
int end_monitor(AdcHandle* h);

// The chip's last close in the process ends a monitor that a started
// decoder left running.
void monitor_stop_hook(void* arg) { end_monitor(static_cast<AdcHandle*>(arg)); }

int end_monitor(AdcHandle* h) {
  h->monitor_running = 0;
  // On a timeout the event, the thread and the stop hook all stay in place: the thread may still
  // signal the event, and a later call can try again to end it.
  if (VyrCore_EventWait(h->monitor_event, 1, 1000) != 0) {
    return fail(HWL_ADC_ERROR_MONITOR, "HWL_ADC: Frame lock monitor fail to terminate.\n");
  }
  VyrCore_EventDelete(h->monitor_event);
  h->monitor_event = 0;
  // The thread has done with the record: its last step is to return.
  if (h->monitor_thread) VyrCore_TaskDelete(h->monitor_thread);
  h->monitor_thread = nullptr;
  Hwl_RemoveStopHook(h->head.context, monitor_stop_hook, h);
  return HWL_OK;
}

// With start set, creates the event and the thread and returns once the thread has reported in;
// otherwise ends the running monitor. The stop hook is added only after a confirmed start, so a
// failed start leaves no hook behind.
int monitor_init(AdcHandle* h, bool start) {
  if (start) {
    const uint32_t event = VyrCore_EventCreate(0, 0);
    if (!event) return fail(HWL_ADC_ERROR_MONITOR, "HWL_ADC: Create frame lock monitor failed.\n");
    // Stored before the thread is created, since the thread reads it from the record as it begins.
    h->monitor_event = event;
    // Set before the thread runs: a thread that starts late still sees a
    // stop made meanwhile.
    h->monitor_running = 1;
    h->monitor_thread = VyrCore_TaskCreate(monitor, h, 0x1000000u);
    if (!h->monitor_thread) {
      h->monitor_running = 0;
      VyrCore_EventDelete(event);
      h->monitor_event = 0;
      return fail(HWL_ADC_ERROR_MONITOR, "HWL_ADC: Create frame lock monitor failed.\n");
    }
    if (VyrCore_EventWait(event, 1, 1000) == 0) {
      Hwl_AddStopHook(h->head.context, monitor_stop_hook, h);
      return HWL_OK;
    }
    // A late thread is stopped: it leaves as soon as it runs.
    h->monitor_running = 0;
    // The late thread still sends both its signals, start and leave, as it skips the polling loop.
    // Only when both have been received are the event and the thread given up; otherwise they are
    // left alone because the thread may yet use them.
    if (VyrCore_EventWait(event, 1, 1000) == 0 && VyrCore_EventWait(event, 1, 1000) == 0) {
      VyrCore_EventDelete(event);
      h->monitor_event = 0;
      h->monitor_thread = nullptr;
    }
    return fail(HWL_ADC_ERROR_MONITOR, "HWL_ADC: Frame lock monitor fail to start.\n");
  }
  return end_monitor(h);
}

// ---- Start and stop ----

int adc_start(const AdcView& s) {
  // Read before the path is started; bits 19-18 later pick the clock source to test. For example
  // 0x00080000 >> 18 & 3 gives 2.
  const uint32_t r7108 = rd(s.chip, 0x7108);
  send(s.context, 0x00A00020);
  if (int e = Ar_StartPath(s.context, HWL_ADC, s.handle, 0)) {
    // The same word that adc_stop sends last, so a refused path ends with the same message as a
    // normal stop.
    send(s.context, 0x00A00060);
    return e;
  }
  if (Stc_IsClockSourceSelected(1, r7108 >> 18 & 3u, s.chip) && s.name == 1) set_bit(s.chip, 0x7108, 10, true);
  // Chain 2 is fed through FIFO 6 and chain 1 through FIFO 5; adc_stop must flush the same pairs.
  // The handle's bits are tested, not the shared ones, so only links made in this process are
  // started.
  if (s.handle->connections & kAdcFromSiChain2) FwAfo_Fifo_StartStream(s.context, 2, 0, 6);
  if (s.handle->connections & kAdcFromSiChain1) FwAfo_Fifo_StartStream(s.context, 2, 0, 5);
  uint32_t fifo = 0;
  // The decoder's own FIFO, found by component and name. A failure here is logged only: the start
  // goes on and may still return HWL_OK.
  if (FwAfo_GetFifoIndex(s.context, {HWL_ADC, s.name}, &fifo) != HWL_OK) {
    Hwl_DebugPrint(kModule, 3, "AdcStart: Query FIFO failed, ERROR!\n");
  } else if (FwAfo_Fifo_StartStream(s.context, 0, 0, fifo) != HWL_OK) {
    Hwl_DebugPrint(kModule, 3, "AdcStart: FIFO start failed, ERROR!\n");
  }
  // All ones in bits 16-12 (0x1F000) let the rate follow the stream rather than a fixed code.
  masked(s.chip, kAdcRateReg, 0x1Fu << 12, 31u << 12);
  set_bit(s.chip, 0x2408, 18, false);
  set_bit(s.chip, kAdcCommandReg, 7, true);
  set_bit(s.chip, kAdcRunReg, 18, true);
  send(s.context, 0x00A001A0);
  send(s.context, 0x00A00221);
  if (int e = monitor_init(s.handle, true)) {
    Hwl_DebugPrint(kModule, 3, "HwlAdc_Start: , AdcFrameLockMonitorInit failed, ERROR!\n");
    return e;
  }
  return HWL_OK;
}

int adc_stop(const AdcView& s) {
  // Comes first: if the path cannot be stopped, the function returns with the monitor and the
  // engine's registers as they were.
  if (int e = Ar_StopPath(s.context, HWL_ADC, s.handle, 0)) return e;
  // The monitor has to be gone before the run bit is cleared below. Without a frame lock it would
  // otherwise raise bit 18 again and restart the engine that is being stopped.
  if (int e = monitor_init(s.handle, false)) {
    Hwl_DebugPrint(kModule, 3, "HwlAdc_Stop: , AdcFrameLockMonitorInit failed, ERROR!\n");
    return e;
  }
  set_bit(s.chip, kAdcRunReg, 18, false);
  set_bit(s.chip, kAdcCommandReg, 7, false);
  set_bit(s.chip, kAdcSyncReg, 2, false);
  masked(s.chip, kAdcRateReg, 0x1Fu << 12, 31u << 12);
  if ((s.handle->connections & kAdcFromSiChain1) && FwAfo_Fifo_StopStream(s.context, 5, 1) != HWL_OK) {
    Hwl_DebugPrint(kModule, 3, "HwlAdc_Stop: Flush I2S Rx FIFO1 failed, ERROR!\n");
  }
  if ((s.handle->connections & kAdcFromSiChain2) && FwAfo_Fifo_StopStream(s.context, 6, 1) != HWL_OK) {
    Hwl_DebugPrint(kModule, 3, "HwlAdc_Stop: Flush I2S Rx FIFO2 failed, ERROR!\n");
  }
  // Takes back the software stream detection if it was armed; clearing the flag keeps a later stop
  // from doing so twice.
  if (s.record->sw_detect) {
    FwHki_CollectDisable(s.context, 0x00A00020);
    send(s.context, 0x00A00100);
    s.record->sw_detect = 0;
  }
  int result = HWL_OK;
  uint32_t fifo = 0;
  // Only this FIFO's failure becomes the result. The chain flushes above are merely logged, and
  // the engine reset and closing messages below are carried out in either case.
  if ((result = FwAfo_GetFifoIndex(s.context, {HWL_ADC, s.name}, &fifo)) != HWL_OK) {
    Hwl_DebugPrint(kModule, 3, "AdcStop: Query FIFO failed, ERROR!\n");
  } else if ((result = FwAfo_Fifo_StopStream(s.context, fifo, 1)) != HWL_OK) {
    Hwl_DebugPrint(kModule, 3, "AdcStop: FIFO reset failed, ERROR! %d, f=%d\n", result, static_cast<int>(fifo));
  }
  Adc_ResetEngine(s.chip, s.name, s.context->frame->device_id & 0xFFFFu);
  send(s.context, 0x00A001C0);
  send(s.context, 0x00A00060);
  return result;
}

}  // namespace

// ---- The engine's set-up ----------------------------------------------------------------------------

int Adc_InitEngine(uint32_t chip, uint32_t name, uint32_t work_offset, uint32_t device_code) {
  // The offset goes in as a count of 16 KiB units: 0x148000 >> 14 is 0x52. Thirteen bits of it are
  // kept, which covers offsets below 128 MiB, and the mask's fourteenth bit is always written as
  // 0.
  masked(chip, 0x2410, 0x3FFFu, (work_offset >> 14) & 0x1FFFu);
  masked(chip, 0x24A4, 0xFF000000u, 0x40000000u);
  set_bit(chip, kAdcSyncReg, 2, false);
  wr(chip, 0x25B4, 0);
  masked(chip, 0x2484, 0xFFFF0000u, 0x00320000u);
  // Codes 84074 and 84075 name no device of the family (the device word
  // holds a 16-bit id), so every chip takes the first set-up.
  const bool other = device_code == 84074 || device_code == 84075;
  set_bit(chip, 0x26D4, 1, !other);
  set_bit(chip, 0x25E8, 3, other);
  set_bit(chip, 0x26D4, 29, true);
  set_bit(chip, 0x26D4, 2, !other);
  set_bit(chip, kAdcCommandReg, 30, false);
  set_bit(chip, 0x25E8, 13, true);
  Adc_ResetEngine(chip, name, device_code);
  // One lock over the three writes keeps other threads of the process from getting between them.
  // They follow the reset, which writes back the parameters it found. 0xFFFF holds two full levels
  // of 0xFF, the same state HwlAdc_Open records as 0x00FF00FF.
  std::lock_guard<std::recursive_mutex> lock(Adc_EngineMutex(chip));
  if (!Adc_WriteParam(chip, 0xFFFF, kAdcParamLevels, 3) || !Adc_WriteParam(chip, 0x0800, kAdcParamMode, 3) ||
      !Adc_WriteParam(chip, 0x0F00, kAdcParamControl, 3)) {
    return HWL_ADC_ERROR_ENGINE;
  }
  set_bit(chip, kAdcRunReg, 19, false);
  return HWL_OK;
}

// Pulses bit 28 of 0x2638 low and high, and carries parameters 448 to 451 (mode, levels, control
// and volume) across the pulse. The lock spans saving, pulse and restoring, so no other thread of
// the process can change a parameter that the restore would then overwrite. It must be recursive,
// as the parameter calls take it too.
void Adc_ResetEngine(uint32_t chip, uint32_t, uint32_t) {
  std::lock_guard<std::recursive_mutex> lock(Adc_EngineMutex(chip));
  uint32_t v[4] = {};
  for (uint32_t i = 0; i < 4; ++i) Adc_ReadParam(chip, kAdcParamMode + i, &v[i]);
  set_bit(chip, 0x2638, 28, false);
  set_bit(chip, 0x2638, 28, true);
  for (uint32_t i = 0; i < 4; ++i) Adc_WriteParam(chip, v[i], kAdcParamMode + i, 3);
}

// ---- Open and close ---------------------------------------------------------------------------------

int HwlAdc_Open(HWL_HANDLE* handle, HwlProcessContext* context, uint32_t name, uint32_t mode, uint32_t* exists) {
  if (!context || !context->frame) return HWL_ERROR_INVALID_HANDLE;
  if (name != 1 && name != 2) return HWL_ERROR_INVALID_NAME;
  // Name 2 is a valid name that is not served, hence a different result from that for an unknown
  // name.
  if (name == 2) return HWL_ERROR_NOT_SUPPORTED;
  if (!handle) return HWL_ERROR_NULL_POINTER;
  const uint32_t chip = context->frame->chip;
  AdcProcessArea* area = Adc_ProcessArea(context);
  AdcSharedRecord* rec = Adc_SharedRecord(context->frame, name);
  AdcHandle* h = &area->handle[name - 1];
  void* buffer = nullptr;
  {
    VyrCoreMutexGuard lock(VyrCore_MutexMadeOnce(&area->mutex, AdcMutexKey(chip)));
    if (!lock.held()) return HWL_ERROR_CORE_DRIVER;
    // The record is shared by processes, so a match means some process, perhaps another one, has
    // the instance open. The sharing mode of that first open decides; the mode passed by a later
    // open is not looked at.
    if (rec->name == name) {
      if (rec->sharing == HWL_MODE_EXCLUSIVE) {
        lock.release();
        *handle = nullptr;
        return HWL_ERROR_NOT_SHARED;
      }
      ++rec->open_count;
      if (exists) *exists = 1;
    } else {
      if (exists) *exists = 0;
      free_parked(chip);
      // Here 0 switches the block on and 1 switches it off, as in Adc_PMNotifier. The power has to
      // be on before Adc_InitEngine writes registers.
      VyrCore_PmSetBlockPower(chip, 0, 0, kPowerMask);
      uint32_t channel = context->frame->channel;
      uint32_t offset = 0;
      buffer = VyrCore_VideoMemAlloc(static_cast<int>(chip), &channel, kWorkBytes, kWorkBytes, &offset, 3);
      if (!buffer) return HWL_ERROR_CORE_DRIVER;
      VyrCore_VideoMemSetName(buffer, "J1 Work buffer");
      const auto drop_buffer = [&] {
        VyrCore_VideoMemFree(static_cast<int>(chip), buffer);
        VyrCore_PmSetBlockPower(chip, 1, 0, kPowerMask);
      };
      if (int e = Adc_InitEngine(chip, name, offset, context->frame->device_id & 0xFFFFu)) {
        drop_buffer();
        return e;
      }
      uint32_t volume = VyrCore_NvmGet(AdcVolumeSlot(name), kDefaultVolume);
      if (volume > 1000) {
        Hwl_DebugPrint(kModule, 5, "HwlAdc_Open: NVM has junk Volume Level. \n");
        volume = 1000;
        if (VyrCore_NvmSet(AdcVolumeSlot(name), volume) != 0) {
          Hwl_DebugPrint(kModule, 3, "HwlAdc_Open: NVM Volume Level could not be corrected\n");
        }
      }
      rec->volume = volume;
      // Scales 0..1000 to 16 bits, rounding down: 1000 gives 65535 and 500 gives 32767. The
      // largest product, 65535000, fits in 32 bits because the level was limited above.
      if (!Adc_WriteParam(chip, volume * 65535u / 1000u, kAdcParamVolume, 3)) {
        drop_buffer();
        return HWL_ADC_ERROR_ENGINE;
      }
      // The record is filled only after the engine has accepted its set-up. After an earlier
      // failure the name is still 0, so the next open again counts as the first.
      rec->open_count = 1;
      rec->sharing = mode;
      rec->levels = 0x00FF00FFu;
      rec->link_count = 0;
      rec->name = name;
      rec->audio_mode = 0;
      rec->standby = 0;
      rec->connections = 0;
    }
    ++area->open_count;
  }
  bool first = false;
  {
    VyrCoreMutexGuard lock(VyrCore_MutexMadeOnce(&h->head.mutex, 0));
    if (!lock.held()) return HWL_ERROR_CORE_DRIVER;
    if (h->head.open_count != 0) {
      ++h->head.open_count;
      if (buffer && !h->work_buffer) h->work_buffer = buffer;
    } else {
      first = true;
      h->head.open_count = 1;
      h->head.context = context;
      // Marks the record as a decoder handle. AdcSetConnect and Adc_GetInstanceName compare this
      // word, and the last close zeroes it, so a closed handle is refused.
      h->type_word = HwlTypeWord(HWL_ADC);
      h->work_buffer = buffer;
      h->head.name = name;
      h->event_user = nullptr;
      h->status_user = nullptr;
      h->loss_user = nullptr;
    }
  }
  *handle = h;
  if (VyrCore_HwResourceAlloc(chip, HWL_ADC, 0, name) != 0) {
    // A refused reservation undoes the open: the kernel would never lower
    // a count it did not see raised.
    {
      VyrCoreMutexGuard lock(VyrCore_MutexMadeOnce(&h->head.mutex, 0));
      if (--h->head.open_count == 0) {
        h->head.name = 0;
        h->head.context = nullptr;
        h->type_word = 0;
      }
    }
    // Done outside the block above, since the guard must have let go of the mutex before it is
    // forgotten.
    if (first) HwlAudioMutexForget(&h->head.mutex);
    VyrCoreMutexGuard lock(VyrCore_MutexMadeOnce(&area->mutex, AdcMutexKey(chip)));
    --area->open_count;
    if (--rec->open_count == 0) {
      rec->name = rec->sharing = 0;
      rec->standby = 1;
      if (h->work_buffer == buffer && buffer) h->work_buffer = nullptr;
      if (buffer) VyrCore_VideoMemFree(static_cast<int>(chip), buffer);
      VyrCore_PmSetBlockPower(chip, 1, 0, kPowerMask);
    }
    *handle = nullptr;
    return HWL_ERROR_CORE_DRIVER;
  }
  return HWL_OK;
}

int HwlAdc_Close(HWL_HANDLE handle) {
  AdcView s;
  if (int e = Adc_ViewOf(handle, &s)) return e;
  // Tests this process's own links. They have to be disconnected first, even when the handle has
  // been opened more than once.
  if (s.handle->connections != 0) return HWL_ERROR_STILL_CONNECTED;
  // The last user of the instance in any process must stop it first. While others hold it open, a
  // close is allowed although the decoder runs.
  if (s.record->open_count == 1 && (s.record->state & kAdcStarted)) return HWL_ADC_ERROR_CONFLICT;
  int result = HWL_OK;
  void* buffer = nullptr;
  bool last_in_process = false;
  {
    VyrCoreMutexGuard lock(VyrCore_MutexMadeOnce(&s.handle->head.mutex, 0));
    if (s.handle->head.open_count > 0) --s.handle->head.open_count;
    if (s.handle->head.open_count == 0) {
      last_in_process = true;
      // Every registration goes with the handle's last close: none may run
      // later on a cleared record.
      result = Adc_WithdrawAll(s.handle);
      set_bit(s.chip, kAdcSyncReg, 2, false);
      send(s.context, 0x00A000C1);
      s.handle->head.name = 0;
      s.handle->head.context = nullptr;
      s.handle->type_word = 0;
      buffer = s.handle->work_buffer;
      s.handle->work_buffer = nullptr;
    }
  }
  if (last_in_process) HwlAudioMutexForget(&s.handle->head.mutex);
  // This function never lowers the shared open count itself; the tests below rely on the kernel
  // doing so in this call, so it has to come before them.
  if (VyrCore_HwResourceFree(s.chip, HWL_ADC, 0, s.name) != 0) result = HWL_ERROR_CORE_DRIVER;
  VyrCoreMutexGuard lock(VyrCore_MutexMadeOnce(&s.area->mutex, AdcMutexKey(s.chip)));
  // Taken before the count is lowered: 1 means this was the process's last open, and only then may
  // the process lock be forgotten.
  const uint32_t process_count = s.area->open_count;
  if (s.area->open_count > 0) --s.area->open_count;
  // The engine works in the buffer while any process decodes: it is freed
  // at the instance's last close, or parked until then.
  if (buffer) {
    // Example: two processes hold the instance and the one owning the buffer closes. The shared
    // count is still 1, so the buffer is parked. If that process opens again and is later the last
    // to close, free_parked releases it.
    if (s.chip < kChips && s.record->open_count != 0) {
      g_parked_buffer[s.chip] = buffer;
    } else {
      VyrCore_VideoMemSetName(buffer, "");
      VyrCore_VideoMemFree(static_cast<int>(s.chip), buffer);
    }
  }
  if (s.record->open_count == 0) {
    free_parked(s.chip);
    lock.release();
    if (process_count == 1) HwlAudioMutexForget(&s.area->mutex);
    VyrCore_PmSetBlockPower(s.chip, 1, 0, kPowerMask);
  }
  return result;
}

// ---- Connections ------------------------------------------------------------------------------------

int HwlAdc_Connect(HWL_HANDLE handle, uint32_t type, HWL_HANDLE destination) {
  AdcView s;
  if (int e = Adc_ViewOf(handle, &s)) return e;
  // Where both locks are held, the process lock is taken before the handle lock, here and in
  // HwlAdc_Disconnect. Keep that order, or two threads could block each other.
  VyrCoreMutexGuard plock(VyrCore_MutexMadeOnce(&s.area->mutex, AdcMutexKey(s.chip)));
  VyrCoreMutexGuard hlock(VyrCore_MutexMadeOnce(&s.handle->head.mutex, 0));
  if (!plock.held() || !hlock.held()) return HWL_ERROR_CORE_DRIVER;
  AdcSharedRecord* rec = s.record;
  // The bits are set only once the routing has succeeded. The shared bit shows all processes that
  // the output is taken; the handle's bit records who made the link, which disconnecting and
  // closing depend on.
  const auto attach = [&](uint32_t bit) {
    if (int e = Ar_Attach(s.context, HWL_ADC, handle, type, destination)) return e;
    rec->connections |= bit;
    s.handle->connections |= bit;
    return HWL_OK;
  };
  uint32_t dest = 0;
  switch (type) {
    case HWL_AM: {
      Am_GetInstanceName(destination, &dest);
      uint32_t bit;
      if (dest == HWL_AM_PRIMARY) {
        if (s.name == 2 || (rec->connections & kAdcToMixer1)) return HWL_ERROR_ALREADY_CONNECTED;
        bit = kAdcToMixer1;
      } else if (dest == HWL_AM_SECONDARY) {
        if (rec->connections & kAdcToMixer2) return HWL_ERROR_ALREADY_CONNECTED;
        bit = kAdcToMixer2;
      } else {
        return HWL_ERROR_INVALID_TYPE;
      }
      if (int e = attach(bit)) return e;
      AmSetConnect(destination, HWL_ADC, handle, 1);
      return HWL_OK;
    }
    case HWL_I2SO: {
      I2SO_GetInstanceName(destination, &dest);
      if (dest == HWL_I2SO_PRIMARY) {
        if (s.name == 2 || (rec->connections & kAdcToI2so1)) return HWL_ERROR_ALREADY_CONNECTED;
        return attach(kAdcToI2so1);
      }
      if (dest == HWL_I2SO_SECONDARY) {
        if (rec->connections & kAdcToI2so2) return HWL_ERROR_ALREADY_CONNECTED;
        return attach(kAdcToI2so2);
      }
      return HWL_ERROR_INVALID_TYPE;
    }
    case HWL_SPDIF: {
      // dest starts at 0, so if the query writes no name the request falls through to
      // HWL_ERROR_INVALID_TYPE.
      HwlSPDIF_GetInstanceName(destination, &dest);
      if (dest == 1) {
        if (s.name == 2 || (rec->connections & kAdcToSpdif1)) return HWL_ERROR_ALREADY_CONNECTED;
        return attach(kAdcToSpdif1);
      }
      if (dest == 2) {
        if (s.name == 1 || (rec->connections & kAdcToSpdif2)) return HWL_ERROR_ALREADY_CONNECTED;
        return attach(kAdcToSpdif2);
      }
      return HWL_ERROR_INVALID_TYPE;
    }
    case HWL_SI: {
      if ((rec->connections & kAdcFromSiChain1) && (rec->connections & kAdcFromSiChain2)) {
        return HWL_ERROR_ALREADY_CONNECTED;
      }
      // The option follows the links made: the first free chain.
      const uint32_t k = (rec->connections & kAdcFromSiChain2) ? 1u : 0u;
      uint32_t index = 0;
      if (int e = Si_SourceConnect(destination, HWL_ADC, k, &index)) return e;
      if (int e = Ar_AttachEx(s.context, HWL_ADC, handle, HWL_SI, destination, k)) {
        Si_SourceDisconnect(destination);  // no half-made link stays
        return e;
      }
      const uint32_t bit = k ? kAdcFromSiChain1 : kAdcFromSiChain2;
      rec->connections |= bit;
      s.handle->connections |= bit;
      ++rec->link_count;
      if (s.chip < kChips) g_si_link[s.chip][k] = destination;
      return HWL_OK;
    }
    default: return HWL_ERROR_INVALID_TYPE;
  }
}

int HwlAdc_Disconnect(HWL_HANDLE handle, uint32_t type, HWL_HANDLE destination) {
  AdcView s;
  if (int e = Adc_ViewOf(handle, &s)) return e;
  VyrCoreMutexGuard plock(VyrCore_MutexMadeOnce(&s.area->mutex, AdcMutexKey(s.chip)));
  VyrCoreMutexGuard hlock(VyrCore_MutexMadeOnce(&s.handle->head.mutex, 0));
  if (!plock.held() || !hlock.held()) return HWL_ERROR_CORE_DRIVER;
  AdcSharedRecord* rec = s.record;
  // Refuses a link this process did not make, even if the shared record shows it. The bits are
  // cleared only after the routing is undone, so a failure leaves the link recorded and it can be
  // tried again.
  const auto detach = [&](uint32_t bit) {
    if (!(s.handle->connections & bit)) return HWL_ERROR_NOT_CONNECTED;
    if (int e = Ar_Detach(s.context, HWL_ADC, handle, type, destination)) return e;
    rec->connections &= ~bit;
    s.handle->connections &= ~bit;
    return HWL_OK;
  };
  uint32_t dest = 0;
  switch (type) {
    case HWL_AM: {
      Am_GetInstanceName(destination, &dest);
      if (int e = detach(dest == HWL_AM_PRIMARY ? kAdcToMixer1 : kAdcToMixer2)) return e;
      AmSetConnect(destination, HWL_ADC, handle, 0);
      return HWL_OK;
    }
    case HWL_I2SO:
      I2SO_GetInstanceName(destination, &dest);
      if (dest == HWL_I2SO_PRIMARY) return detach(kAdcToI2so1);
      if (dest == HWL_I2SO_SECONDARY) return detach(kAdcToI2so2);
      return HWL_ERROR_INVALID_TYPE;
    case HWL_SPDIF:
      HwlSPDIF_GetInstanceName(destination, &dest);
      if (dest == 1) return detach(kAdcToSpdif1);
      if (dest == 2) return detach(kAdcToSpdif2);
      return HWL_ERROR_INVALID_TYPE;
    case HWL_SI: {
      // The link of the stream interface given, whichever was made first.
      uint32_t k = 2;
      for (uint32_t o = 0; o < 2 && s.chip < kChips; ++o) {
        const uint32_t bit = o ? kAdcFromSiChain1 : kAdcFromSiChain2;
        if ((s.handle->connections & bit) && g_si_link[s.chip][o] == destination) k = o;
      }
      if (k == 2) return HWL_ERROR_NOT_CONNECTED;
      if (int e = Si_SourceDisconnect(destination)) return e;
      if (int e = Ar_DetachEx(s.context, HWL_ADC, handle, HWL_SI, destination, k)) return e;
      const uint32_t bit = k ? kAdcFromSiChain1 : kAdcFromSiChain2;
      rec->connections &= ~bit;
      s.handle->connections &= ~bit;
      if (rec->link_count > 0) --rec->link_count;
      g_si_link[s.chip][k] = nullptr;
      return HWL_OK;
    }
    default: return HWL_ERROR_INVALID_TYPE;
  }
}

// Reserves or gives back the decoder's input FIFO for a stream interface and reports its index. It
// changes no connection bits. Any connect value other than 1 releases.
int AdcSetConnect(HWL_HANDLE adc, HWL_HANDLE si, uint32_t component, uint32_t connect, uint32_t* fifo_index) {
  auto* h = static_cast<AdcHandle*>(adc);
  if (!h || h->type_word != HwlTypeWord(HWL_ADC)) {
    return fail(HWL_ERROR_INVALID_HANDLE, "AdcSetConnect: invalid adc handle received\n");
  }
  // The third word of the stream interface's handle has to carry its type.
  if (!si || static_cast<const uint32_t*>(si)[2] != kAdcSiTypeWord) {
    return fail(HWL_ERROR_INVALID_HANDLE, "AdcSetConnect: invalid SI handle received\n");
  }
  if (component != HWL_SI) return fail(HWL_ERROR_INVALID_TYPE, "AdcSetConnect: invalid component\n");
  if (!fifo_index) return HWL_ERROR_NULL_POINTER;
  const FwAfoPair pair{HWL_ADC, h->head.name};
  // The index reported when no FIFO is found for the decoder.
  uint32_t fifo = 4;
  int result;
  if (connect == 1) {
    result = Acquire_Fifo(h->head.context, pair);
    if (result == HWL_OK) result = FwAfo_GetFifoIndex(h->head.context, pair, &fifo);
  } else {
    // Looked up before the release, while the decoder still has the FIFO.
    FwAfo_GetFifoIndex(h->head.context, pair, &fifo);
    result = Release_Fifo(h->head.context, pair);
  }
  *fifo_index = fifo;
  return result;
}

// Serves as a handle check too, since name may be null.
int Adc_GetInstanceName(HWL_HANDLE handle, uint32_t* name) {
  auto* h = static_cast<AdcHandle*>(handle);
  if (!h || h->type_word != HwlTypeWord(HWL_ADC) || h->head.name != 1) return HWL_ERROR_INVALID_HANDLE;
  if (name) *name = 1;
  return HWL_OK;
}

// ---- Start and stop ---------------------------------------------------------------------------------

int HwlAdc_Start(HWL_HANDLE handle) {
  AdcView s;
  if (int e = Adc_ViewOf(handle, &s)) return e;
  if (s.record->standby) return HWL_ERROR_POWER_STANDBY;
  if (s.record->state & kAdcStarted) return HWL_ADC_ERROR_CONFLICT;
  // The format flag is in the shared record and may have been set through another process, but the
  // connection must be one of this process's own.
  if (!(s.record->state & kAdcFormatSet) || s.handle->connections == 0) return HWL_ERROR_NOT_CONNECTED;
  if (int e = FwIrq_NotifyEnable(s.context, 0, kAdcIrqReg, 0x20000, Adc_InterruptCallback, s.handle)) return e;
  if (int e = adc_start(s)) return e;
  const uint32_t type = s.record->stream_type;
  // 256 is AC-3 and 512 is MPEG; with no known type yet, nothing is written. The engine lock makes
  // the mode and the channel selection one step for other threads of the process.
  if (type == 256 || type == 512) {
    std::lock_guard<std::recursive_mutex> engine(Adc_EngineMutex(s.chip));
    Adc_SetAudioModeParam(s.chip, type, s.record->audio_mode, s.name);
    // Byte mask 1 instead of 3 limits the write to one byte of the mode parameter, so the rest of
    // what was just set stays.
    if (type == 256) Adc_WriteParam(s.chip, s.record->channel_select & 0xFFu, kAdcParamMode, 1);
  }
  // The flag is raised last, so a start that failed on the way is not taken for a running decoder.
  // The lock is needed because other processes change the same state word.
  VyrCoreMutexGuard lock(VyrCore_MutexMadeOnce(&s.area->mutex, AdcMutexKey(s.chip)));
  s.record->state |= kAdcStarted;
  return HWL_OK;
}

int HwlAdc_Stop(HWL_HANDLE handle) {
  AdcView s;
  if (int e = Adc_ViewOf(handle, &s)) return e;
  if (!(s.record->state & kAdcStarted)) return HWL_ADC_ERROR_NOT_STARTED;
  // The rate-change interrupt is turned off before the teardown, so the callback is not set off by
  // the stop itself.
  FwIrq_NotifyDisablePrivate(s.context, 0, kAdcIrqReg, 0x20000);
  const int result = adc_stop(s);
  VyrCoreMutexGuard lock(VyrCore_MutexMadeOnce(&s.area->mutex, AdcMutexKey(s.chip)));
  s.record->state &= ~kAdcStarted;
  return result;
}

// Command 1 powers the block down and 2 powers it up. The standby flag makes a repeated command do
// nothing, and HwlAdc_Start refuses to run while it is set.
void Adc_PMNotifier(HWL_HANDLE handle, uint32_t command) {
  AdcView s;
  if (Adc_ViewOf(handle, &s)) return;
  if (command == 1 && !s.record->standby) {
    VyrCore_PmSetBlockPower(s.chip, 1, 0, kPowerMask);
    VyrCoreMutexGuard lock(VyrCore_MutexMadeOnce(&s.area->mutex, AdcMutexKey(s.chip)));
    s.record->standby = 1;
  } else if (command == 2 && s.record->standby) {
    VyrCore_PmSetBlockPower(s.chip, 0, 0, kPowerMask);
    VyrCoreMutexGuard lock(VyrCore_MutexMadeOnce(&s.area->mutex, AdcMutexKey(s.chip)));
    s.record->standby = 0;
    uint32_t fifo = 0;
    uint32_t running = 0;
    if (FwAfo_GetFifoIndex(s.context, {HWL_ADC, s.name}, &fifo) != HWL_OK) {
      Hwl_DebugPrint(kModule, 3, "Adc_PMNotifier: Query FIFO failed, ERROR!\n");
    }
    // The running state has to be read before the FIFO is reset, for it decides whether the FIFO
    // is started again afterwards. One that was idle is reset and stays stopped.
    if (FwAfo_GetStatus(s.chip, fifo, &running) == HWL_OK) {
      if (FwAfo_Fifo_StopStream(s.context, fifo, 1) != HWL_OK) {
        Hwl_DebugPrint(kModule, 3, "Adc_PMNotifier: FIFO reset failed, ERROR!\n");
      }
      if (running == 1 && FwAfo_Fifo_StartStream(s.context, 0, 0, fifo) != HWL_OK) {
        Hwl_DebugPrint(kModule, 3, "Adc_PMNotifier: FIFO start failed, ERROR!\n");
      }
    }
  }
}
