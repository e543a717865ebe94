// Display instances: open and close across processes, validation, the
// shared state's first-open initialisation and last-close tidying, the
// display's locks and its two first-open messages.
#include <cstring>

#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/display/base/disp_output.h"
#include "tvapp/chiplib/display/base/hwl_disp.h"
#include "tvapp/chiplib/fw/fw_hkd.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/chiplib/os/os_thread.h"
#include "tvapp/chiplib/os/os_wrappers.h"

namespace {

DispLockOwner* lock_owner(DispInstance* instance) {
  DispProcessData* pd = Disp_ProcessData(instance->context);
  return &pd->lock[instance == &pd->instance[1] ? 1 : 0];
}

// The process's register lock, made with its first display instance.
uint32_t process_register_lock(uint32_t chip) {
  if (chip >= static_cast<uint32_t>(kVyrChips)) return 0;
  HwlProcessContext* ctx = HwlProcessContextTable[chip];
  return ctx ? Disp_ProcessData(ctx)->register_lock : 0;
}

// Clears the record of this process's instance and deletes its mutexes;
// the last instance of the process also deletes the register lock.
void release_instance(DispInstance* instance) {
  DispProcessData* pd = Disp_ProcessData(instance->context);
  const bool display1 = instance == &pd->instance[0];
  if (display1) Disp_ReleaseGammaBuffer(instance);
  if (instance->queue_flags) Disp_ReleaseVbiQueues(instance);
  if (instance->private_mutex) VyrCore_MutexDelete(instance->private_mutex);
  if (instance->display_mutex) VyrCore_MutexDelete(instance->display_mutex);
  *lock_owner(instance) = {};
  std::memset(instance, 0, sizeof *instance);
  DispInstance& other = pd->instance[display1 ? 1 : 0];
  if (other.open_count == 0 && pd->register_lock) {
    VyrCore_MutexDelete(pd->register_lock);
    pd->register_lock = 0;
  }
}

// Fills a fresh instance record (the first open in this process): 0, or 13
// when a mutex cannot be made (nothing is left behind).
int fill_instance(DispInstance* instance, HwlProcessContext* context, uint32_t name) {
  DispProcessData* pd = Disp_ProcessData(context);
  HWLFramex* f = context->frame;
  pd->colour_conv[name - 1] = {};  // the process's colour-conversion overrides of the display
  instance->context = context;
  instance->state = Disp_FrameState(f, name);
  instance->open_count = 1;
  instance->queue_flags = 0;
  instance->private_mutex = VyrCore_MutexCreate(0);
  instance->display_mutex = VyrCore_MutexCreate(DispMutexKey(f->chip, name));
  if (!pd->register_lock) pd->register_lock = VyrCore_MutexCreate(DispRegisterLockKey(f->chip));
  if (!instance->private_mutex || !instance->display_mutex || !pd->register_lock) {
    release_instance(instance);
    return HWL_ERROR_CORE_DRIVER;
  }
  return HWL_OK;
}

// The state of the first open on the chip: 0, or the output programming's
// failure (the state is cleared again).
int init_state(DispInstance* instance, uint32_t display, uint32_t mode) {
  DispState* st = instance->state;
  const HWLFramex* f = instance->context->frame;
  std::memset(st, 0, sizeof *st);
  st->chip = f->chip;
  st->device_word = f->device_id;
  st->display = display;
  st->dac_source = display;
  st->open_count = 1;
  st->sharing_mode = mode;
  st->type_word = kDispTypeWord;
  st->mode_index = 0;
  st->picture.colour_temperature = 2;
  for (auto& gain : st->picture.rgb_gain) gain[0] = gain[1] = gain[2] = 1.0f;
  Disp_EnableVblank(instance, 0);
  Disp_LoadSettings(instance);
  Disp_SendAspectRatio(instance, 2);
  const uint32_t frc = 0;
  FwHki_Send(instance->context, DispMessageWord(display, DISP_HKI_CLEAR_FRC_PENDING, 1, true), &frc);
  int r = Disp_SetupOutputPath(instance);
  if (r == HWL_OK) r = Disp_PowerUpOutputs(instance);
  if (r != HWL_OK) std::memset(st, 0, sizeof *st);
  return r;
}

// The last close on the chip: vertical blank off, the output off and the
// block powered down (unless kept running), the settings saved when asked,
// and the state marked closed.
void clear_state(DispInstance* instance) {
  DispState* st = instance->state;
  Disp_EnableVblank(instance, 0);
  if (!(st->close_options & kDispCloseKeepOutput)) {
    Disp_SetEnableOutput(instance, 0);
    Disp_PowerDown(instance);
    st->mode_index = 0;
  }
  if (st->close_options & kDispCloseSaveSettings) {
    Disp_SaveSettings(instance, 5, 8, 0);
    Disp_SaveSettings(instance, 6, 8, 0);
  }
  st->display = 0;
  st->type_word = 0;
}

}  // namespace

// ---- Locks ------------------------------------------------------------------------------

int Disp_Lock(DispInstance* instance) {
  DispLockOwner* lock = lock_owner(instance);
  VyrCore_TaskId owner = __atomic_load_n(&lock->owner, __ATOMIC_ACQUIRE);
  if (owner && VyrCore_TaskIsCaller(owner)) {
    ++lock->depth;
    return 0;
  }
  int r = VyrCore_MutexLock(instance->display_mutex, -1);
  if (r != 0) return r;
  VyrCore_TaskId self = nullptr;
  VyrCore_TaskGetId(&self);
  __atomic_store_n(&lock->owner, self, __ATOMIC_RELEASE);
  lock->depth = 1;
  return 0;
}

int Disp_Unlock(DispInstance* instance) {
  DispLockOwner* lock = lock_owner(instance);
  VyrCore_TaskId owner = __atomic_load_n(&lock->owner, __ATOMIC_ACQUIRE);
  if (!owner || !VyrCore_TaskIsCaller(owner)) return 2;  // not held by this thread
  if (--lock->depth > 0) return 0;
  __atomic_store_n(&lock->owner, static_cast<VyrCore_TaskId>(nullptr), __ATOMIC_RELEASE);
  return VyrCore_MutexUnlock(instance->display_mutex);
}

uint32_t Disp_RegisterLock(uint32_t chip) { return process_register_lock(chip); }

void Disp_UpdateSharedReg(uint32_t chip, uint32_t offset, uint32_t clear, uint32_t set) {
  const int c = static_cast<int>(chip);
  VyrCoreMutexGuard guard(Disp_RegisterLock(chip));
  VyrCore_WriteReg32(c, offset, (VyrCore_ReadReg32(c, offset) & ~clear) | set);
}

// ---- Validation and lookups ----------------------------------------------------------------

DispInstance* Disp_ValidateHandle(HWL_HANDLE handle) {
  if (!handle || handle == reinterpret_cast<HWL_HANDLE>(-1)) {
    Hwl_DebugPrint(HWL_DISP, 3, "Disp_ValidateHandle: Invalid process instance, ERROR!\n");
    return nullptr;
  }
  auto* instance = static_cast<DispInstance*>(handle);
  if (!instance->state || instance->state->type_word != kDispTypeWord) {
    Hwl_DebugPrint(HWL_DISP, 3, "Disp_ValidateHandle: Invalid display instance, ERROR!\n");
    return nullptr;
  }
  return instance;
}

int Disp_GetDisplayIndex(HWL_HANDLE handle, uint32_t* display) {
  DispInstance* instance = Disp_ValidateHandle(handle);
  if (!instance) return HWL_ERROR_INVALID_HANDLE;
  if (!display) return HWL_ERROR_NULL_POINTER;
  *display = instance->state->display;
  return HWL_OK;
}

DispState* Disp_GetDisplayState(DispInstance* instance, uint32_t display) {
  if (!instance || !instance->context || !instance->context->frame || (display != 1 && display != 2)) return nullptr;
  return Disp_FrameState(instance->context->frame, display);
}

int32_t Disp_GetOpenCount(DispInstance* instance, uint32_t display) {
  const DispState* st = Disp_GetDisplayState(instance, display);
  return st ? st->open_count : 0;
}

// ---- Messages of the first open ----------------------------------------------------------------

int Disp_EnableVblank(DispInstance* instance, uint32_t on) {
  return FwHki_Send(instance->context, DispMessageWord(instance->state->display, DISP_HKI_ENABLE_VBLANK, on, false),
                    nullptr);
}

int Disp_SendAspectRatio(DispInstance* instance, uint32_t ratio) {
  DispState* st = instance->state;
  int r = FwHki_Send(instance->context, DispMessageWord(st->display, DISP_HKI_SET_ASPECT_RATIO, 1, true), &ratio);
  if (r == HWL_OK) st->aspect_ratio = ratio;
  return r;
}

// ---- Open and close ------------------------------------------------------------------------------

int HwlDisp_Open(HWL_HANDLE* handle, HwlProcessContext* context, uint32_t name, uint32_t mode, uint32_t* already_open) {
  if (!context) return HWL_ERROR_INVALID_HANDLE;
  if (name != HWL_DISPLAY_0 && name != HWL_DISPLAY_1) return HWL_ERROR_INVALID_NAME;
  if (mode > HWL_MODE_EXCLUSIVE) return HWL_ERROR_BAD_PARAMETER;
  if (!context->frame || !handle) return HWL_ERROR_NULL_POINTER;
  *handle = nullptr;

  DispInstance* instance = &Disp_ProcessData(context)->instance[name - 1];
  const bool fresh = instance->open_count == 0;
  if (fresh) {
    int r = fill_instance(instance, context, name);
    if (r != HWL_OK) return r;
  } else {
    ++instance->open_count;
  }
  // An instance this call filled is released again on a refusal, an
  // instance that was open before gets its count back.
  auto undo_instance = [&] {
    if (fresh) {
      release_instance(instance);
    } else {
      --instance->open_count;
    }
  };

  DispState* st = instance->state;
  uint32_t flag = 0;
  // The all-process count changes only under the display mutex, so that
  // opens and closes of several processes lose none.
  Disp_Lock(instance);
  if (st->open_count > 0) {
    if (st->sharing_mode == HWL_MODE_EXCLUSIVE) {
      Disp_Unlock(instance);
      undo_instance();
      return HWL_ERROR_NOT_SHARED;
    }
    if (fresh && name == HWL_DISPLAY_0) Disp_ShareGammaBuffer(instance);
    flag = 1;
    ++st->open_count;
  } else {
    Disp_SetOutputPathDefault(instance);
    int r = init_state(instance, name, mode);
    if (r != HWL_OK) {
      Disp_Unlock(instance);
      undo_instance();
      return r;
    }
    if (name == HWL_DISPLAY_0 && Disp_AllocGammaBuffer(instance) != HWL_OK) {
      std::memset(st, 0, sizeof *st);
      Disp_Unlock(instance);
      undo_instance();
      return HWL_ERROR_OUT_OF_RESOURCE;
    }
  }
  Disp_Unlock(instance);
  if (already_open) *already_open = flag;
  VyrCore_HwResourceAlloc(st->chip, HWL_DISP, 0, name);  // the open does not depend on it
  *handle = instance;
  return HWL_OK;
}

int HwlDisp_Close(HWL_HANDLE handle) {
  DispInstance* instance = Disp_ValidateHandle(handle);
  if (!instance) return HWL_ERROR_INVALID_HANDLE;
  DispState* st = instance->state;
  const uint32_t display = st->display;
  const uint32_t chip = st->chip;
  if (st->wave_gen_request && display == HWL_DISPLAY_0) Disp_ResetPixelPll(chip);
  HwlDisp_FlushVbiQueue(instance, 127);
  VyrCore_HwResourceFree(chip, HWL_DISP, 0, display);

  Disp_Lock(instance);
  if (--st->open_count <= 0) {
    st->open_count = 0;
    if (display == HWL_DISPLAY_0) Disp_ReleaseGammaBuffer(instance);
    clear_state(instance);
  }
  Disp_Unlock(instance);

  if (--instance->open_count <= 0) release_instance(instance);
  return HWL_OK;
}
