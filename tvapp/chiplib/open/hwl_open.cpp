// Chip open and close, the process context and the print levels (see
// hwl_context.h).
#include <cstdarg>
#include <cstring>
#include <mutex>

#include "hwaccess/uapi/vyr_chip_ids.h"
#include "tvapp/chiplib/audio/i2si.h"
#include "tvapp/chiplib/audio/i2so.h"
#include "tvapp/chiplib/core/vyrcore_init.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/core/vyrcore_shared.h"
#include "tvapp/chiplib/capture/hwl_vc.h"
#include "tvapp/chiplib/display/base/hwl_disp.h"
#include "tvapp/chiplib/fw/fw_collect.h"
#include "tvapp/chiplib/audio/aadc.h"
#include "tvapp/chiplib/fw/fw_hkd.h"
#include "tvapp/chiplib/fw/fw_irq.h"
#include "tvapp/chiplib/fw/fw_notify.h"
#include "tvapp/chiplib/transport/si/fw_throttle.h"
#include "tvapp/chiplib/fw/hwl_context.h"
#include "tvapp/chiplib/avdc/hwl_avdc.h"
#include "tvapp/chiplib/overlay/hwl_ovl.h"
#include "tvapp/chiplib/transport/tspi/hwl_tspi.h"
#include "tvapp/chiplib/audio/fw_audio.h"
#include "tvapp/chiplib/hdmi/hwl_hdmi.h"
#include "tvapp/chiplib/os/os_memory.h"
#include "tvapp/chiplib/os/os_pending.h"
#include "tvapp/chiplib/frontend/fe/hwl_fe.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/chiplib/os/os_wrappers.h"
#include "tvapp/chiplib/transport/stc/hwl_stc.h"
#include "tvapp/chiplib/transport/vdc/hwl_vdc.h"

// This process's context for each chip, null while the chip is not open here. Later opens find the
// context through it and share it.
HwlProcessContext* HwlProcessContextTable[kVyrChips];

// clang-format off
const HwlComponentInterface HwlComponentTable[HWL_COMPONENT_MAX] = {
    {nullptr, nullptr, 0},         {nullptr, nullptr, 0},          {Aadc_PMNotifier, Aadc_GetInstanceName, HWL_AADC},
    {nullptr, nullptr, 0},         {HDMI_PMNotifier, Hdmi_GetInstanceName, HWL_HDMI}, {nullptr, nullptr, HWL_ADC},
    {nullptr, nullptr, 0},         {nullptr, nullptr, HWL_AP},     {Avdc_PMNotifier, Avdc_GetInstanceName, HWL_AVDC},
    {Disp_PMNotifier, Disp_GetDisplayIndex, HWL_DISP}, {nullptr, nullptr, 0},          {I2SI_PmHandler, I2SI_GetInstanceName, HWL_I2SI},
    {I2SO_PmHandler, I2SO_GetInstanceName, HWL_I2SO}, {Ovl_PMNotifier, Ovl_GetInstanceName, HWL_OVL}, {nullptr, nullptr, 0},
    {nullptr, nullptr, 0},         {nullptr, nullptr, 0},          {Stc_PMNotifier, Stc_GetInstanceName, HWL_STC},
    {nullptr, nullptr, 0},         {Tspi_PMNotifier, HwlTspi_GetInstanceName, HWL_TSPI},   {Vc_PMNotifier, HwlVc_GetInstanceName, HWL_VC},
    {Vdc_PMNotifier, HwlVdc_GetInstanceName, HWL_VDC},   {nullptr, nullptr, 0},          {nullptr, nullptr, 0},
    {Fe_PMNotifier, Fe_GetInstanceName, HWL_FE},    {nullptr, nullptr, 0},          {nullptr, nullptr, 0},
    {nullptr, nullptr, 0},
};
// clang-format on

namespace {

// Cached by HwlFwOpen and dropped by HwlFwClose; the memory behind it is shared between processes
// by name.
void* g_firmware = nullptr;  // HWLFIRMWARE, once per process

void frame_name(uint32_t chip, char (&name)[sizeof kHwlFrameName]) {
  std::memcpy(name, kHwlFrameName, sizeof name);
  // Puts the chip's digit in the last place before the terminator. Open and release both build the
  // name here, so they refer to the same shared block.
  name[sizeof name - 2] = static_cast<char>('0' + chip);
}

uint8_t* video_memory(uint32_t chip) {
  return static_cast<uint8_t*>(VyrCore_GetAperVirtBaseAddr(static_cast<int>(chip), kAperVideoMemory));
}

void irq_print(uint32_t module, uint32_t level, const char* text) {
  // The text goes through "%s", so a percent sign in it is not read as a format.
  Hwl_DebugPrint(module, static_cast<int32_t>(level), "%s", text);
}

// What the interrupt queues use of a context.
int bind_irq(HwlProcessContext* context, FwIrqBinding* out) {
  // The binding holds pointers into the context and its frame, so it is good only while both
  // exist; release_context therefore cleans up the interrupt side before it gives up the frame.
  if (!Hwl_ContextValid(context) || !context->frame || !out) return HWL_ERROR_INVALID_HANDLE;
  *out = {&context->irq, &context->frame->irq_tables, context->chip_info.chip, irq_print, Hwl_DebugPrintShows};
  return HWL_OK;
}

// Releases this process's references to the auto-event buffers.
void release_auto_event_refs(HwlProcessContext* ctx) {
  for (void*& ref : ctx->auto_event_refs) {
    if (ref) VyrCore_VideoMemFree(static_cast<int>(ctx->chip_info.chip), ref);
    // Nulling each reference makes a second pass free nothing.
    ref = nullptr;
  }
}

// Guards every context's stop hooks; never held while a hook runs.
std::mutex g_stop_hooks_lock;

// Runs the stop hooks left, newest first, each taken out before it runs (a
// hook that stops through the component's own stop finds nothing to take
// out again); a hook entered meanwhile runs too.
void run_stop_hooks(HwlProcessContext* ctx) {
  for (;;) {
    HwlStopHookSlot hook{};
    {
      // The lock covers just the removal. A hook may call Hwl_RemoveStopHook, which takes the same
      // non-recursive mutex and would deadlock if it were still held here.
      std::lock_guard<std::mutex> guard(g_stop_hooks_lock);
      if (ctx->stop_hook_count == 0) return;
      // Taken from the end, so with hooks A, B and C entered in that order, C runs first. The
      // count is read afresh on each pass.
      hook = ctx->stop_hooks[--ctx->stop_hook_count];
      ctx->stop_hooks[ctx->stop_hook_count] = {};
    }
    hook.stop(hook.arg);
  }
}

// Takes down what a first open of the process built, in reverse order;
// every step looks at what exists. The context leaves the table.
void release_context(HwlProcessContext* ctx) {
  // Read now because the context is freed before the function ends. Both a failed first open and a
  // last close come here, so parts may be missing and zero or null stands for not made.
  const uint32_t chip = ctx->chip_info.chip;
  HWLFramex* f = ctx->frame;
  run_stop_hooks(ctx);
  if (ctx->trace_consumer && f && f->trace_offset && ctx->reply_thread) CleanupHKDTracing(ctx);
  if (f) {
    // Undoes process_index = chip * kHwlProcessesPerChip + slot. The index 0xFFFFFFFF, set when no
    // slot was free, falls outside the range, so no other process loses its bit.
    const uint32_t slot = ctx->process_index - chip * kHwlProcessesPerChip;
    if (slot < static_cast<uint32_t>(kHwlProcessesPerChip)) f->process_mask &= ~(1u << slot);
    for (int i = 0; i < 2; ++i) {
      HwlThrottleRecord& t = ctx->throttle[i];
      // A thread still recorded means the throttle was never stopped, so it is stopped here while
      // the frame is still attached.
      if (!t.thread) continue;
      Hwl_DebugPrint(0, 3, "HwlClose(): Throttle not disabled for BM input %d\r\n", i + 1);
      FwThrottleProcedureStop(ctx, t.pipe_handle);
    }
  }
  release_auto_event_refs(ctx);
  // A non-zero mutex shows that the interrupt set-up was reached; the cleanup comes before the
  // mutex is deleted.
  if (ctx->irq.context_mutex) {
    FwIrqCleanup(ctx);
    Os_MutexDelete(ctx->irq.context_mutex);
    ctx->irq.context_mutex = 0;
  }
  if (ctx->frame_mutex) VyrCore_MutexDelete(ctx->frame_mutex);
  ctx->frame_mutex = 0;
  // A collecting thread still running (registrations left by the
  // application) ends before the context goes.
  if (ctx->collect_thread || ctx->collect_sem) FwCollectCleanup(ctx);
  if (ctx->collect_enable_mutex) VyrCore_MutexDelete(ctx->collect_enable_mutex);
  ctx->collect_enable_mutex = 0;
  FwHkdCleanup(ctx);
  // A thread that a callback on the framework's threads started while they
  // were being taken down.
  run_stop_hooks(ctx);
  if (f) {
    // For the chip's last user HwlClose has deleted the semaphore and zeroed the field, so this
    // serves a process that leaves while others stay.
    if (f->chip_sem && f->user_count > 0) VyrCore_SemDelete(f->chip_sem);  // this process's reference
    char name[sizeof kHwlFrameName];
    frame_name(chip, name);
    VyrCore_MemSharedFree(name, f);
  }
  ctx->frame = nullptr;
  HwlFwClose();
  ctx->magic = 0;
  // The entry is cleared only if it still names this context.
  if (chip < static_cast<uint32_t>(kVyrChips) && HwlProcessContextTable[chip] == ctx)
    HwlProcessContextTable[chip] = nullptr;
  VyrCore_MemFree(ctx);
  // Balances the VyrCore_Initialize of first_open and comes last, because the releases above go
  // through the core. Callers then ask VyrCore_IsInitialized whether their lock still exists.
  VyrCore_Terminate();
}

// Steps 3 to 14 of a first open in the process: the context, or null with
// *result set (everything made on the way is released again).
HwlProcessContext* first_open(uint32_t chip, uint32_t channel, int* result) {
  // A failure here has nothing to undo; later ones have to end the core again, directly or through
  // release_context.
  if (VyrCore_Initialize() != 0) {
    *result = HWL_ERROR_CORE_DRIVER;
    return nullptr;
  }
  auto* ctx = static_cast<HwlProcessContext*>(VyrCore_MemAlloc(sizeof(HwlProcessContext)));
  if (!ctx) {
    VyrCore_DebugPrint("HwlOpen(): VyrCore_MemAlloc(%d) fails\r\n", static_cast<int>(sizeof(HwlProcessContext)));
    // There is no context yet for release_context to work on, so the core is ended by hand.
    VyrCore_Terminate();
    *result = HWL_ERROR_CORE_DRIVER;
    return nullptr;
  }
  // Zero is the not-made mark that release_context tests for, and components with state inside the
  // context start from it as well.
  std::memset(ctx, 0, sizeof *ctx);
  ctx->magic = kHwlContextMagic;
  for (auto& record : ctx->records) {
    record[90] = 0xFFFFFFFFu;
    record[91] = 0;
  }
  ctx->chip_info.chip = chip;
  // Entered before the rest is built; release_context takes it out again if a later step fails.
  HwlProcessContextTable[chip] = ctx;
  // The common way out of a failed step. It releases whatever hangs on ctx, so a frame that has
  // been mapped must be stored in ctx->frame before this is called.
  auto fail = [&](int code) {
    release_context(ctx);
    *result = code;
    return nullptr;
  };

  char name[sizeof kHwlFrameName];
  frame_name(chip, name);
  int existed = 0;
  auto* f = static_cast<HWLFramex*>(VyrCore_MemSharedAlloc(name, sizeof(HWLFramex), &existed));
  if (!f) {
    VyrCore_DebugPrint("HwlOpen(): VyrCore_MemSharedAlloc(%d) fails\r\n", static_cast<int>(sizeof(HWLFramex)));
    return fail(HWL_ERROR_CORE_DRIVER);
  }
  // The process that made the shared block fills it in and does the chip-wide set-up; those that
  // find it existing only join.
  const bool creator = existed == 0;
  if (!creator) {
    // Finds the lowest free bit: a process_mask of binary 1011 gives slot 2 and becomes 1111. On
    // chip 1 the process index is then kHwlProcessesPerChip + 2.
    uint32_t slot = 0;
    while (slot < static_cast<uint32_t>(kHwlProcessesPerChip) && (f->process_mask & (1u << slot))) ++slot;
    if (slot == static_cast<uint32_t>(kHwlProcessesPerChip)) {
      VyrCore_DebugPrint("HwlOpen(): Out of Process Index resources\r\n");
      ctx->process_index = 0xFFFFFFFFu;  // no slot of this process to clear
      ctx->frame = f;
      return fail(HWL_ERROR_CORE_DRIVER);
    }
    f->process_mask |= 1u << slot;
    ctx->process_index = chip * kHwlProcessesPerChip + slot;
  } else {
    // The creator has slot 0. Its mask bit is set further down, since the memset of the frame
    // would wipe it here.
    ctx->process_index = chip * kHwlProcessesPerChip;
  }
  ctx->frame_mutex = VyrCore_MutexCreate(HwlFrameMutexKey(chip));
  if (!ctx->frame_mutex) {
    // The frame is normally attached further down; attaching it early on this failure lets
    // release_context free the mapping.
    ctx->frame = f;
    VyrCore_DebugPrint("Hwl_Open(): VyrCore_MutexCreate() failed, ERROR!\n");
    return fail(HWL_ERROR_CORE_DRIVER);
  }
  // Held while the frame is filled in or joined, up to the unlock after HwlFwOpen.
  if (VyrCore_MutexLock(ctx->frame_mutex, -1) != 0) {
    ctx->frame = f;
    VyrCore_DebugPrint("Hwl_Open(): VyrCore_MutexLock() failed, ERROR!\n");
    return fail(HWL_ERROR_CORE_DRIVER);
  }
  if (!creator) {
    const int c = static_cast<int>(chip);
    if (f->auto_event.event_size) {
      // The frame holds offsets, from which a joining process takes references of its own. A
      // failed share is only reported, and the null reference is skipped on release.
      ctx->auto_event_refs[0] = VyrCore_VideoMemShare(c, f->auto_event.event_offset);
      if (!ctx->auto_event_refs[0])
        VyrCore_DebugPrint("!!!Error: VyrCore_VideoMemShare(0x%x) fails\r\n", f->auto_event.event_offset);
    }
    if (f->auto_event.mask_offset) {
      ctx->auto_event_refs[1] = VyrCore_VideoMemShare(c, f->auto_event.mask_offset);
      if (!ctx->auto_event_refs[1])
        VyrCore_DebugPrint("!!!Error: VyrCore_VideoMemShare(0x%x) fails\r\n", f->auto_event.mask_offset);
    }
  } else {
    Os_RegisterCleanup(name);
    // Clears the whole frame, so the fields below have to be set after it.
    std::memset(f, 0, sizeof *f);
    // Starting at the highest level lets messages through until Hwl_SetDebugLevel lowers it.
    for (int32_t& level : f->print_level) level = kHwlMaxPrintLevel;
    f->chip = chip;
    f->device_id = VyrCore_GetDeviceId(static_cast<int>(chip)) & 0xFFFFu;
    f->channel = channel;
    // Bit 0 matches the process index given to the creator above.
    f->process_mask = 1;
  }
  ctx->chip_info.device_id = f->device_id;
  // Hwl_DebugPrint reads its levels from the attached frame, which is why the failures before this
  // point report through VyrCore_DebugPrint.
  ctx->frame = f;
  // The result is tested only after the unlock, so a failure does not leave the frame mutex
  // locked.
  ctx->chip_info.firmware = HwlFwOpen();
  if (VyrCore_MutexUnlock(ctx->frame_mutex) != 0) {
    VyrCore_DebugPrint("Hwl_Open(): VyrCore_MutexUnlock() failed, ERROR!\n");
    return fail(HWL_ERROR_CORE_DRIVER);
  }
  if (!ctx->chip_info.firmware) return fail(HWL_ERROR_CORE_DRIVER);

  // Done once by the creator; a process that joins must not repeat it on a chip already in use.
  if (creator) {
    if (FwAfo_IntoFifo(ctx) != 0) {
      Hwl_DebugPrint(0, 3, "HwlOpen(): FwAfo_IntoFifo() fails\r\n");
      return fail(HWL_ERROR_START_FAILED);
    }
    FwPll_SetDefaultAudioClocks(ctx);
  }

  ctx->irq.context_mutex = Os_MutexCreate();
  if (!ctx->irq.context_mutex) return fail(HWL_ERROR_CORE_DRIVER);
  FwIrq_SetBinder(bind_irq);
  Os_MutexLock(ctx->irq.context_mutex);
  int r = FwIrqInit(ctx);
  // Cleaned up under the mutex, which is then deleted and zeroed so that release_context does not
  // go through the interrupt side a second time.
  if (r != 0) FwIrqCleanup(ctx);
  Os_MutexUnlock(ctx->irq.context_mutex);
  if (r != 0) {
    Os_MutexDelete(ctx->irq.context_mutex);
    ctx->irq.context_mutex = 0;
    return fail(r);
  }

  f->chip_sem = VyrCore_SemCreate(HwlChipSemKey(chip), 1);
  if (!f->chip_sem) return fail(HWL_ERROR_CORE_DRIVER);

  if (!FwHkdInit(ctx)) {
    Hwl_DebugPrint(0, 3, "HwlOpen(): FwHkdInit() fails\r\n");
    return fail(HWL_ERROR_CORE_DRIVER);
  }
  if (creator) {
    int a = FwHkdAllocAutoEventBuffers(ctx);
    // Not fatal: the open goes on without the buffers, and the references below stay null if
    // event_size is 0.
    if (a != 0) Hwl_DebugPrint(0, 3, "HwlOpen(): auto-event buffers fail with 0x%x\r\n", a);
    uint8_t* base = video_memory(chip);
    if (base && f->auto_event.event_size) {
      // The creator works its references out from the video memory base, where a joining process
      // calls VyrCore_VideoMemShare.
      ctx->auto_event_refs[0] = base + f->auto_event.event_offset;
      ctx->auto_event_refs[1] = base + f->auto_event.mask_offset;
    }
    FwHkdGetTimestampingTimer(ctx);
  }
  *result = HWL_OK;
  return ctx;
}

}  // namespace

// Accepts null, and tells a context from other memory by its magic word. The frame is a separate
// matter, so callers that use it test it too.
bool Hwl_ContextValid(const HwlProcessContext* context) { return context && context->magic == kHwlContextMagic; }

int Hwl_AddStopHook(HwlProcessContext* context, HwlStopHook stop, void* arg) {
  if (!Hwl_ContextValid(context)) return HWL_ERROR_INVALID_HANDLE;
  if (!stop) return HWL_ERROR_NULL_POINTER;
  std::lock_guard<std::mutex> guard(g_stop_hooks_lock);
  for (uint32_t i = 0; i < context->stop_hook_count; ++i) {
    const HwlStopHookSlot& s = context->stop_hooks[i];
    // The same hook with the same argument is entered once and reported as success, so a single
    // removal takes it out.
    if (s.stop == stop && s.arg == arg) return HWL_OK;
  }
  // A full table refuses the hook and leaves the entered ones as they are.
  if (context->stop_hook_count >= static_cast<uint32_t>(kHwlStopHooks)) {
    Hwl_DebugPrint(0, 3, "Hwl_AddStopHook(): no free stop hook\r\n");
    return HWL_ERROR_OUT_OF_RESOURCE;
  }
  context->stop_hooks[context->stop_hook_count++] = {stop, arg};
  return HWL_OK;
}

int Hwl_RemoveStopHook(HwlProcessContext* context, HwlStopHook stop, void* arg) {
  if (!Hwl_ContextValid(context)) return HWL_ERROR_INVALID_HANDLE;
  std::lock_guard<std::mutex> guard(g_stop_hooks_lock);
  HwlStopHookSlot* hooks = context->stop_hooks;
  for (uint32_t i = 0; i < context->stop_hook_count; ++i) {
    // A hook matches on function and argument together. Removing A from A, B, C leaves B, C, so C
    // still runs first.
    if (hooks[i].stop != stop || hooks[i].arg != arg) continue;
    // The later ones move up, so that the order stays that of entry.
    for (uint32_t j = i + 1; j < context->stop_hook_count; ++j) hooks[j - 1] = hooks[j];
    hooks[--context->stop_hook_count] = {};
    return HWL_OK;
  }
  // A hook that run_stop_hooks is running has already been taken out, so its own removal call ends
  // here.
  return HWL_ERROR_BAD_PARAMETER;
}

const HwlComponentInterface* Hwl_GetComponentInterface(uint32_t code) {
  // An entry within range may still hold null functions, so the caller has to test them before a
  // call.
  return code < HWL_COMPONENT_MAX ? &HwlComponentTable[code] : nullptr;
}

int Hwl_Open(uint32_t chip, HwlProcessContext** context) {
  // Only the low 16 bits of the id are compared; two devices open with channel 1, the rest with
  // 33.
  const uint32_t id = VyrCore_GetDeviceId(static_cast<int>(chip)) & 0xFFFFu;
  const uint32_t channel = id == vyr::kDeviceM433 || id == vyr::kDeviceM423 ? 1 : 33;
  return HwlOpen(chip, context, channel);
}

int HwlOpen(uint32_t chip, HwlProcessContext** context, uint32_t channel) {
  if (!context) return HWL_ERROR_NULL_POINTER;
  // The chip indexes the context table below, so its range is checked first.
  if (chip >= static_cast<uint32_t>(kVyrChips)) return HWL_ERROR_BAD_ARGUMENT;
  Ovl_RegisterIcOps();
  // Held until the return, so the table lookup, the building of a context and the counts form one
  // step for this chip.
  VyrCoreStepMutexGuard lock(HwlOpenLockKey(chip));
  if (!lock.held()) return HWL_ERROR_CORE_DRIVER;
  HwlProcessContext* ctx = HwlProcessContextTable[chip];
  // Only the first open in a process builds the context; later ones get the same pointer and raise
  // the counts.
  if (!ctx) {
    int r = HWL_OK;
    ctx = first_open(chip, channel, &r);
    if (!ctx) return r;
  }
  int r = FwDbg_HKDSetDebugLevel(ctx, kHkdDebugWordOpen);
  if (r != 0) VyrCore_DebugPrint("!!! Error HwlOpen(): ASSERT FwDbg_HKDSetDebugLevel fails, 0x%x\r\n", r);
  // open_count belongs to this process, user_count to the chip's processes together: two opens
  // here and one in another process give 2, 1 and a user_count of 3.
  ++ctx->open_count;
  ++ctx->frame->user_count;
  r = FwNotify_OnHwlOpen(ctx);
  if (r != HWL_OK) {
    VyrCore_DebugPrint("!!! Error HwlOpen(): FwNotify_OnHwlOpen failed (0x%x)\r\n", r);
    // Both counts are taken back. If open_count reaches 0, this call was the one that relied on a
    // new context, so it is released; otherwise earlier opens keep it.
    --ctx->open_count;
    --ctx->frame->user_count;
    if (ctx->open_count == 0) {
      release_context(ctx);                         // no half-open context stays in the table
      if (!VyrCore_IsInitialized()) lock.forget();  // the core's end took the lock with the device
    }
    return r;
  }
  *context = ctx;
  return HWL_OK;
}

int HwlClose(HwlProcessContext* context) {
  if (!Hwl_ContextValid(context) || !context->frame) return HWL_ERROR_INVALID_HANDLE;
  int r = FwDbg_HKDSetDebugLevel(context, 0);
  if (r != 0) VyrCore_DebugPrint("!!! Error Hwl_Close(): ASSERT FwDbg_HKDSetDebugLevel fails, 0x%x\r\n", r);
  VyrCoreStepMutexGuard lock(HwlOpenLockKey(context->chip_info.chip));
  if (!lock.held()) return HWL_ERROR_CORE_DRIVER;
  // Tested before the count goes down, because the hooks and the notification need a complete
  // context. Earlier closes skip this block.
  if (context->open_count == 1) {
    // The process's last close: what the components still run stops
    // first, while everything it may use is still there.
    run_stop_hooks(context);
    r = FwNotify_OnHwlClose(context);
    if (r != 0) VyrCore_DebugPrint("!!! Error HwlClose(): FwNotify_OnHwlClose failed (0x%x)\r\n", r);
  }
  HWLFramex* f = context->frame;
  if (f->user_count > 0) --f->user_count;
  // Chip-wide resources go only when no process uses the chip, and before release_context gives up
  // the frame that records them.
  if (f->user_count == 0) {
    // The last user of the chip in any process.
    FwHkiCollectReleaseAll(context);
    if (f->chip_sem) VyrCore_SemDelete(f->chip_sem);
    // Zeroed so that release_context does not delete the semaphore again.
    f->chip_sem = 0;
    FwHkdFreeAutoEventBuffers(context);
    // The buffers were just freed, so the references are dropped without the free that
    // release_auto_event_refs would do.
    context->auto_event_refs[0] = context->auto_event_refs[1] = nullptr;
  }
  if (context->open_count > 0) --context->open_count;
  // Other opens of this process still use the context, so it stays in place.
  if (context->open_count > 0) return HWL_OK;
  release_context(context);
  if (!VyrCore_IsInitialized()) lock.forget();  // the core's end took the lock with the device
  return HWL_OK;
}

void* HwlFwOpen() {
  // Repeated calls return the same mapping without taking another reference.
  if (g_firmware) return g_firmware;
  int existed = 0;
  g_firmware = VyrCore_MemSharedAlloc(kHwlFirmwareName, kHwlFirmwareSize, &existed);
  if (!g_firmware) {
    VyrCore_DebugPrint("HwlFwOpen(): VyrCore_MemSharedAlloc(%d) fails\r\n", static_cast<int>(kHwlFirmwareSize));
    VyrCore_Terminate();
    return nullptr;
  }
  // Only the process that made the block clears it; a joining one would wipe contents that others
  // already use.
  if (!existed) std::memset(g_firmware, 0, kHwlFirmwareSize);
  return g_firmware;
}

void HwlFwClose() {
  if (g_firmware) VyrCore_MemSharedFree(kHwlFirmwareName, g_firmware);
  g_firmware = nullptr;
}

// Forgets chip 0's pointer and releases nothing.
void Hwl_ClearProcessContext() { HwlProcessContextTable[0] = nullptr; }

uint32_t Hwl_GetVersion() { return kCoreVersion; }

void Hwl_HostForgetContexts() {
  // Drops the pointers for each chip without closing or freeing what they led to.
  for (HwlProcessContext*& ctx : HwlProcessContextTable) ctx = nullptr;
  g_firmware = nullptr;
}

int Hwl_SetDebugLevel(HwlProcessContext* context, uint32_t module, int32_t level, uint32_t) {
  if (!Hwl_ContextValid(context) || !context->frame) return HWL_ERROR_INVALID_HANDLE;
  // Capped at the top only. A negative level silences a module for messages of level 0 and above.
  if (level > kHwlMaxPrintLevel) level = kHwlMaxPrintLevel;
  if (module < HWL_COMPONENT_MAX) {
    context->frame->print_level[module] = level;
  } else {
    // A module number out of range sets the level for the whole table. The levels sit in the
    // shared frame, so other processes on the chip see the change.
    for (int32_t& l : context->frame->print_level) l = level;
  }
  return HWL_OK;
}

bool Hwl_DebugPrintShows(uint32_t module, uint32_t level) {
  const HwlProcessContext* ctx = HwlProcessContextTable[0];
  // A message shows when its level is at or below the module's: with the module at 3, level 3
  // shows and level 4 does not. Levels come from chip 0's context, and without one nothing shows.
  return module < HWL_COMPONENT_MAX && ctx && ctx->frame &&
         static_cast<int32_t>(level) <= ctx->frame->print_level[module];
}

void Hwl_DebugPrint(uint32_t module, int32_t level, const char* format, ...) {
  const HwlProcessContext* ctx = HwlProcessContextTable[0];
  if (module >= HWL_COMPONENT_MAX || !ctx || !ctx->frame || level > ctx->frame->print_level[module]) return;
  // Terminal colour codes: 31 red, 35 magenta, 33 yellow, 36 cyan and 32 green for the remaining
  // levels.
  const int colour = level == 1 || level == 3 ? 31 : level == 2 ? 35 : level == 4 ? 33 : level == 5 ? 36 : 32;
  char line[256];
  int n = std::snprintf(line, sizeof line, "\33[02;%dmhwl| \33[0m", colour);
  va_list ap;
  va_start(ap, format);
  // The prefix takes 17 of the 256 bytes, so up to 238 characters of text fit and longer text is
  // cut.
  std::vsnprintf(line + n, sizeof line - static_cast<size_t>(n), format, ap);
  va_end(ap);
  if (ctx->print_stream) {
    std::fputs(line, ctx->print_stream);
  } else {
    // The finished line is passed as an argument, so percent signs in it are not expanded a second
    // time.
    VyrCore_DebugPrint("%s", line);
  }
}
