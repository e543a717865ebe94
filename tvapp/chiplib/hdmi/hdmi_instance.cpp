// HDMI receiver instances: open and close with their counts, the handle
// checks, the messages, the block's power and the component table's
// entries.
#include <cstring>

#include "tvapp/chiplib/core/vyrcore_board.h"
#include "tvapp/chiplib/fw/fw_collect.h"
#include "tvapp/chiplib/fw/fw_hkd.h"
#include "tvapp/chiplib/fw/fw_notify.h"
#include "tvapp/chiplib/hdmi/hdmi_state.h"
#include "tvapp/chiplib/os/os_sync.h"

namespace {

constexpr uint32_t kExclusive = 1;
// Close returns this while an output is connected; no count has been changed by then.
constexpr int kStillConnected = 16;

void trace(const char* format, const char* name, const void* handle) {
  Hwl_DebugPrint(kHdmiPrintModule, 5, format, name, Hdmi_HandleWord(handle));
}

// Drops this process's handle of the system mutex.
void forget_system_mutex(HdmiProcessContext* pd) {
  // Called with the mutex unlocked and the process's open count at 0. A zero afterwards makes the
  // next open create the mutex again.
  if (pd->system_mutex) VyrCore_MutexDelete(pd->system_mutex);
  pd->system_mutex = 0;
}

// Undoes the counts an open raised, under the system mutex.
void undo_counts(HdmiProcessContext* pd, HdmiContext* hc) {
  if (VyrCore_MutexLock(pd->system_mutex, -1) != 0) return;
  // The tests keep both counts from falling below zero; the process's mutex handle goes when it
  // has no open left.
  if (hc->open_count > 0) --hc->open_count;
  if (pd->open_count > 0) --pd->open_count;
  VyrCore_MutexUnlock(pd->system_mutex);
  if (pd->open_count == 0) forget_system_mutex(pd);
}

}  // namespace

// ---- Shared helpers -----------------------------------------------------------------------------

HdmiProcessInstance* Hdmi_Instance(HWL_HANDLE handle) {
  // The close that drops the process's last reference sets type_word to 0, so an old handle is
  // turned away here. The record sits in the process data and can still be read then.
  auto* inst = static_cast<HdmiProcessInstance*>(handle);
  return inst && inst->type_word == kHdmiTypeWord ? inst : nullptr;
}

// Stricter than Hdmi_Instance: the record must also be referenced and complete, so callers can use
// shared and context without testing them.
HdmiProcessInstance* Hdmi_OpenInstance(HWL_HANDLE handle) {
  HdmiProcessInstance* inst = Hdmi_Instance(handle);
  return inst && inst->ref_count > 0 && inst->shared && inst->context ? inst : nullptr;
}

uint32_t Hdmi_SystemMutex(const HdmiProcessInstance* instance) {
  return Hdmi_ProcessData(instance->context)->system_mutex;
}

int Hdmi_Send(const HdmiProcessInstance* instance, uint32_t command, const uint32_t* payload, uint32_t words) {
  return FwHki_Send(instance->context, HdmiMessageWord(instance->shared->instance, command, words), payload);
}

int Hdmi_SendReceive(const HdmiProcessInstance* instance, uint32_t command, const uint32_t* payload, uint32_t words,
                     uint32_t* reply, uint32_t reply_words, uint32_t timeout_ms, uint32_t* received) {
  const uint32_t n = instance->shared->instance;
  // Going in, the word states how much room the reply has; coming back, it is the word of the
  // reply that arrived.
  uint32_t reply_word = HdmiMessageWord(n, command, reply_words);
  *received = 0;
  const int r = FwHki_SendReceive(instance->context, HdmiMessageWord(n, command, words), payload, &reply_word, reply,
                                  static_cast<int32_t>(timeout_ms));
  // A failed call, or a reply without payload, leaves the count at 0, so the caller does not take
  // old buffer contents for a reply.
  if (r == HWL_OK) *received = (reply_word & kHkdPayloadFlag) ? HkdMsgLength(reply_word) : 0;
  return r;
}

// The powered flag has to follow each switch of the block, because HDMI_PMNotifier and the last
// close test it before switching.
void Hdmi_PowerBlock(const HdmiProcessInstance* instance, uint32_t down) {
  VyrCore_PmSetBlockPower(instance->context->frame->chip, down, 0, kHdmiPowerBlock);
  instance->shared->powered = down ? 0 : 1;
}

// ---- Open and close ---------------------------------------------------------------------------------

int HwlHdmi_Open(HWL_HANDLE* handle, HwlProcessContext* context, uint32_t name, uint32_t mode, uint32_t* exists) {
  static const char kName[] = "HwlHdmi_Open";
  Hwl_DebugPrint(kHdmiPrintModule, 5, "%s: pHwlHdmiHandle=%p, hwlProcessHandle=%p\n", kName, static_cast<void*>(handle),
                 static_cast<void*>(context));
  if (!handle || !exists) {
    Hwl_DebugPrint(kHdmiPrintModule, 3, "%s: NULL pointer\n", kName);
    return HWL_ERROR_NULL_POINTER;
  }
  *handle = nullptr;
  // The handle has been cleared, so each failure from here on leaves the caller a null one.
  if (!Hwl_ContextValid(context) || !context->frame) {
    Hwl_DebugPrint(kHdmiPrintModule, 3, "%s: Invalid handle\n", kName);
    return HWL_ERROR_INVALID_HANDLE;
  }
  if (name != HWL_HDMI_NAME_0) {
    Hwl_DebugPrint(kHdmiPrintModule, 3, "%s: Invalid name\n", kName);
    return HWL_ERROR_INVALID_NAME;
  }
  if (mode >= 2) {
    Hwl_DebugPrint(kHdmiPrintModule, 3, "%s: Invalid parameter\n", kName);
    return HWL_ERROR_BAD_PARAMETER;
  }
  const uint32_t chip = context->frame->chip;
  // The guard holds its mutex until the function returns, so opens on one chip run one after the
  // other, from creating the system mutex to building the handle record.
  VyrCoreStepMutexGuard open_mutex(HdmiOpenMutexKey(chip));
  if (open_mutex.status() != 0) {
    Hwl_DebugPrint(kHdmiPrintModule, 3,
                   open_mutex.status() == 1 ? "%s: Mutex create failure\n" : "%s: Mutex lock failure\n", kName);
    return HWL_ERROR_CORE_DRIVER;
  }
  HdmiProcessContext* pd = Hdmi_ProcessData(context);
  HdmiContext* hc = Hdmi_FrameContext(context->frame);
  // Each process has its own handle of this mutex, made from the chip's key, and keeps it over all
  // its opens.
  if (!pd->system_mutex) {
    pd->system_mutex = VyrCore_MutexCreate(HdmiSystemMutexKey(chip));
    if (!pd->system_mutex) {
      Hwl_DebugPrint(kHdmiPrintModule, 3, "%s: Mutex create failure\n", kName);
      return HWL_ERROR_CORE_DRIVER;
    }
  }
  if (VyrCore_MutexLock(pd->system_mutex, -1) != 0) {
    if (pd->open_count == 0) forget_system_mutex(pd);
    Hwl_DebugPrint(kHdmiPrintModule, 3, "%s: Mutex lock failure\n", kName);
    return HWL_ERROR_CORE_DRIVER;
  }
  // Exclusiveness counts both ways: with an open of mode 0 in place a new mode 1 is refused, and
  // with mode 1 in place a new mode 0 is too.
  if (hc->open_count != 0) {
    if (hc->sharing_mode == kExclusive || mode == kExclusive) {
      VyrCore_MutexUnlock(pd->system_mutex);
      if (pd->open_count == 0) forget_system_mutex(pd);
      Hwl_DebugPrint(kHdmiPrintModule, 3, "%s: Inst not shared\n", kName);
      return HWL_ERROR_NOT_SHARED;
    }
    *exists = 1;
  } else {
    // The first open on the chip.
    hc->instance = 0;
    // The first open's mode governs until the last close clears the record.
    hc->sharing_mode = mode;
    *exists = 0;
    FwHki_Send(context, HdmiMessageWord(hc->instance, HDMI_HKI_INIT, 0), nullptr);
    // Hdmi_PowerBlock cannot be used yet, as the handle record it works from is built further
    // down.
    VyrCore_PmSetBlockPower(chip, 0, 0, kHdmiPowerBlock);
    hc->powered = 1;
  }
  // Both counts rise under the system mutex and before the handle record is ready, so each failure
  // below has to call undo_counts.
  ++hc->open_count;
  ++pd->open_count;
  VyrCore_MutexUnlock(pd->system_mutex);

  HdmiProcessInstance* inst = &pd->instance;
  // This mutex guards the process's own record. Its key is 0, while the system mutex gets its key
  // from the chip.
  if (!inst->mutex) inst->mutex = VyrCore_MutexCreate(0);
  if (!inst->mutex) {
    undo_counts(pd, hc);
    Hwl_DebugPrint(kHdmiPrintModule, 3, "%s: Mutex create failure\n", kName);
    return HWL_ERROR_CORE_DRIVER;
  }
  if (VyrCore_MutexLock(inst->mutex, -1) != 0) {
    undo_counts(pd, hc);
    Hwl_DebugPrint(kHdmiPrintModule, 3, "%s: Mutex lock failure\n", kName);
    return HWL_ERROR_CORE_DRIVER;
  }
  if (inst->ref_count == 0) {
    // The first open in this process builds the handle record.
    inst->type_word = kHdmiTypeWord;
    inst->shared = hc;
    inst->context = context;
    const int r = FwNotify_OnComponentOpen(context, &inst->notify, kHdmiNotifySlots, HWL_HDMI, 0);
    if (r != HWL_OK) {
      // Clearing the type word keeps the half-built record from passing as a handle; the mutex is
      // unlocked before it is deleted.
      inst->type_word = 0;
      undo_counts(pd, hc);
      VyrCore_MutexUnlock(inst->mutex);
      VyrCore_MutexDelete(inst->mutex);
      inst->mutex = 0;
      Hwl_DebugPrint(kHdmiPrintModule, 3, "%s: FwNotify open error\n", kName);
      return r;
    }
  }
  ++inst->ref_count;
  VyrCore_MutexUnlock(inst->mutex);
  *handle = inst;
  return HWL_OK;
}

int HwlHdmi_Close(HWL_HANDLE handle) {
  static const char kName[] = "HwlHdmi_Close";
  trace("%s: h=0x%08x\n", kName, handle);
  HdmiProcessInstance* inst = Hdmi_OpenInstance(handle);
  if (!inst) {
    Hwl_DebugPrint(kHdmiPrintModule, 3, "%s: Invalid handle\n", kName);
    return HWL_ERROR_INVALID_HANDLE;
  }
  HwlProcessContext* context = inst->context;
  HdmiProcessContext* pd = Hdmi_ProcessData(context);
  HdmiContext* hc = inst->shared;
  const uint32_t system_mutex = pd->system_mutex;
  if (VyrCore_MutexLock(system_mutex, -1) != 0) {
    Hwl_DebugPrint(kHdmiPrintModule, 3, "%s: Core Driver error\n", kName);
    return HWL_ERROR_CORE_DRIVER;
  }
  // Kept in a local, because the last close zeroes inst->mutex before the mutex is unlocked and
  // deleted.
  const uint32_t instance_mutex = inst->mutex;
  if (VyrCore_MutexLock(instance_mutex, -1) != 0) {
    VyrCore_MutexUnlock(system_mutex);
    Hwl_DebugPrint(kHdmiPrintModule, 3, "%s: Core Driver error\n", kName);
    return HWL_ERROR_CORE_DRIVER;
  }
  if (inst->ref_count > 1) {
    // Every close gives back what its open counted, so that the last
    // close of the chip finds the counts at their last reference.
    --inst->ref_count;
    // After two opens in one process all three counts are 2, and the first close leaves each at 1.
    if (pd->open_count > 0) --pd->open_count;
    if (hc->open_count > 0) --hc->open_count;
    VyrCore_MutexUnlock(instance_mutex);
    VyrCore_MutexUnlock(system_mutex);
    return HWL_OK;
  }
  // A process's last reference is not given up while the shared record shows a connection. The
  // test stands before the counts are touched, so the refused handle stays open.
  if (hc->video_connection || hc->audio_connection[0] || hc->audio_connection[1]) {
    Hwl_DebugPrint(kHdmiPrintModule, 3,
                   hc->video_connection ? "%s: Video Still connected\r\n" : "%s: Audio Still connected\r\n", kName);
    VyrCore_MutexUnlock(instance_mutex);
    VyrCore_MutexUnlock(system_mutex);
    return kStillConnected;
  }
  // The last reference in this process.
  const uint32_t instance = hc->instance;
  inst->ref_count = 0;
  inst->type_word = 0;
  if (pd->open_count > 0) --pd->open_count;
  if (hc->open_count > 0) --hc->open_count;
  if (hc->open_count == 0) {
    // The last close on the chip.
    FwHki_Send(context, HdmiMessageWord(instance, HDMI_HKI_SHUTDOWN, 0), nullptr);
    // A suspend may have powered the block down already, and then it is not switched a second
    // time.
    if (hc->powered) VyrCore_PmSetBlockPower(context->frame->chip, 1, 0, kHdmiPowerBlock);
    std::memset(hc, 0, sizeof *hc);
  }
  // The number was copied before the memset, which may have cleared it in the shared record.
  FwHki_CollectDisable(context, HdmiCollectWord(instance));
  FwNotify_OnComponentClose(context, &inst->notify);
  inst->mutex = 0;
  VyrCore_MutexUnlock(instance_mutex);
  VyrCore_MutexDelete(instance_mutex);
  VyrCore_MutexUnlock(system_mutex);
  if (pd->open_count == 0) forget_system_mutex(pd);
  return HWL_OK;
}

// ---- The component table's entries -------------------------------------------------------------------

int Hdmi_GetInstanceName(HWL_HANDLE handle, uint32_t* name) {
  const HdmiProcessInstance* inst = Hdmi_OpenInstance(handle);
  if (!inst) return HWL_ERROR_INVALID_HANDLE;
  if (!name) return HWL_ERROR_NULL_POINTER;
  *name = inst->shared->name;
  return HWL_OK;
}

// Each path returns HWL_OK, so a bad handle or a failed lock shows in the debug print and not in
// the result.
int HDMI_PMNotifier(HWL_HANDLE handle, uint32_t command) {
  static const char kName[] = "HDMI_PMNotifier";
  Hwl_DebugPrint(kHdmiPrintModule, 5, "%s: h=0x%08x, PmCommand=%ld\n", kName, Hdmi_HandleWord(handle),
                 static_cast<long>(command));
  const HdmiProcessInstance* inst = Hdmi_Instance(handle);
  if (!inst) {
    Hwl_DebugPrint(kHdmiPrintModule, 3, "%s: Invalid handle (h=0x%08x)\n", kName, Hdmi_HandleWord(handle));
    return HWL_OK;
  }
  // Command 1 powers down and 2 powers up; another command, or a record that is not open, is
  // passed over without a message.
  if ((command != 1 && command != 2) || inst->ref_count == 0 || !inst->shared || !inst->context) return HWL_OK;
  const uint32_t mutex = Hdmi_SystemMutex(inst);
  if (VyrCore_MutexLock(mutex, -1) != 0) {
    Hwl_DebugPrint(kHdmiPrintModule, 3, "%s: Mutex Lock Failure\n", kName);
    return HWL_OK;
  }
  uint32_t power_mode;
  if (command == 1) {
    if (inst->shared->powered) Hdmi_PowerBlock(inst, 1);
    power_mode = 0;
  } else {
    if (!inst->shared->powered) Hdmi_PowerBlock(inst, 0);
    power_mode = 2;
  }
  // The mode, 0 for down and 2 for up, is sent even when the block was already in that state and
  // was not switched.
  Hdmi_Send(inst, HDMI_HKI_SET_POWER_MODE, &power_mode, 1);
  VyrCore_MutexUnlock(mutex);
  return HWL_OK;
}
