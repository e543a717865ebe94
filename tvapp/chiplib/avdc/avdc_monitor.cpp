// The analogue decoder's monitoring half: the AGC setting and its kernel
// message, the event callbacks with their mask and period, the monitor
// switch, the engine service call, the signal-status queries and the lock
// decision, the per-process monitor thread, the per-handle callback thread
// and the format-detected handler.
//
// Locks: `MutexHandle` guards `configAutoGain`, `bMonitorActive`,
// `stateInfo` and the event times; `InstMutexHandle` guards a handle's
// callback fields and snapshots; `mutexThrdID` guards the monitor's
// command. None of them is held while a thread is created, waited for or
// deleted, nor while a kernel message is sent.
#include <pthread.h>
#include <unistd.h>

#include <cstring>

#include "tvapp/chiplib/avdc/avdc_state.h"
#include "tvapp/chiplib/avdc/vdec/vdec_engine.h"
#include "tvapp/chiplib/capture/hwl_vc.h"
#include "tvapp/chiplib/core/vyrcore_clock.h"
#include "tvapp/chiplib/avdc/hwl_avdc.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/chiplib/os/os_thread.h"

namespace {

constexpr uint32_t kMonitorEventKey = 0x12121212u;
// Each poll sleeps one millisecond, so a wait for a status gives up after about five seconds at
// the least.
constexpr uint32_t kPolls = 5000;
constexpr uint32_t kCmdStart = 'S';
constexpr uint32_t kCmdQuit = 'Q';
// The values do not follow the order of a monitor's life: it goes from Entered (3) to Running (2),
// then Closing (5) and Ended (0).
constexpr uint32_t kStatusEnded = 0;
constexpr uint32_t kStatusRunning = 2;
constexpr uint32_t kStatusEntered = 3;
constexpr uint32_t kStatusClosing = 5;

// A text without arguments is printed as it stands.
void debug(uint32_t level, const char* format, auto... args) {
  if constexpr (sizeof...(args) == 0) {
    Hwl_DebugPrint(kAvdcPrintModule, level, "%s", format);
  } else {
    Hwl_DebugPrint(kAvdcPrintModule, level, format, args...);
  }
}

// Acquire and release pair up here, so a thread that reads a status without a mutex also sees what
// was written before that status was stored.
uint32_t load(const uint32_t* word) { return __atomic_load_n(word, __ATOMIC_ACQUIRE); }
void store(uint32_t* word, uint32_t value) { __atomic_store_n(word, value, __ATOMIC_RELEASE); }

// The event time of an event bit: its index, or -1 for an event without one.
int time_index(uint32_t event) {
  // The position in this table is the index into `EventTime` and `EventSnapshot`, so its order
  // must not change. The bits between 0x2 and 0x40 have no entry: 0x40 gives index 2, 0x200 gives
  // 5 and 0x10000 gives 12. Only a single bit matches; a combined mask such as 0x3 gives -1.
  constexpr uint32_t kBits[kAvdcEventTimes] = {0x1,   0x2,    0x40,   0x80,   0x100,  0x200,  0x400,
                                               0x800, 0x1000, 0x2000, 0x4000, 0x8000, 0x10000};
  for (int i = 0; i < kAvdcEventTimes; ++i) {
    if (kBits[i] == event) return i;
  }
  return -1;
}

// Sees the status only at the moment of a poll, so it suits a status the thread stays in until
// told otherwise. The last look after the loop covers a change during the final sleep.
bool poll_status(const AvdcProcessContext* pc, uint32_t status) {
  for (uint32_t i = 0; i < kPolls; ++i) {
    if (load(&pc->mThrdStatus) == status) return true;
    VyrCore_Sleep(1);
  }
  return load(&pc->mThrdStatus) == status;
}

// There is one command slot, and a later command overwrites an earlier one. The command is written
// before the event is set, so the woken monitor finds it in place.
void set_command(AvdcProcessContext* pc, uint32_t command) {
  if (VyrCore_MutexLock(pc->mutexThrdID, -1) == 0) {
    pc->thrdCommand = command;
    VyrCore_MutexUnlock(pc->mutexThrdID);
  }
  VyrCore_EventSet(pc->eventThrdID);
}

// The monitor's kernel objects and thread id, released (the thread itself
// has ended or been deleted).
void release_monitor(AvdcProcessContext* pc) {
  pc->taskThrdID = nullptr;
  if (pc->mutexThrdID) {
    // Taking the mutex once and giving it back waits for a last holder to let go before the mutex
    // is deleted.
    if (VyrCore_MutexLock(pc->mutexThrdID, -1) == 0) VyrCore_MutexUnlock(pc->mutexThrdID);
    VyrCore_MutexDelete(pc->mutexThrdID);
    // The zeroed ids turn a second release into a no-op.
    pc->mutexThrdID = 0;
  }
  if (pc->eventThrdID) {
    VyrCore_EventReset(pc->eventThrdID);
    VyrCore_EventDelete(pc->eventThrdID);
    pc->eventThrdID = 0;
  }
}

void Avdc_MonitorThread(void* arg);
void AvdcCallbackFreqThread(void* arg);

// Asks the process's monitor to quit and ends it, deleting it when it does
// not answer; its objects go either way.
int end_monitor(AvdcProcessContext* pc) {
  // Makes a second call harmless, whether it comes from a disable or from the stop hook. A thread
  // that has ended but still has its id goes on through the normal path, so that its id and
  // objects are released.
  if (load(&pc->mThrdStatus) == kStatusEnded && !pc->taskThrdID) return HWL_OK;
  set_command(pc, kCmdQuit);
  if (!poll_status(pc, kStatusEnded)) {
    // It would outlive its mutex and event: ended here instead.
    debug(3, "Ctrl: Warning: Monitor Thread didn't exit nicely !\n");
    VyrCore_TaskDelete(pc->taskThrdID);
    // The deleted thread can no longer report its own end, so the status is stored for it; a later
    // enable or end then starts from a consistent state.
    store(&pc->mThrdStatus, kStatusEnded);
    release_monitor(pc);
    return HWL_ERROR_CORE_DRIVER;
  }
  debug(6, "AvdcMonitorThreadEnable:  Deleting monitor process\n");
  // Ended is the last thing the monitor stores, so by now it is done with the mutex and event that
  // are released next.
  VyrCore_TaskDelete(pc->taskThrdID);
  release_monitor(pc);
  debug(6, "Ctrl: Monitor thread exit gracefully.\n");
  return HWL_OK;
}

// The cleared id lets both the disable call and the stop hook come here without deleting the
// thread twice.
void end_callbacks(AvdcProcessInstance* pi) {
  if (!pi->taskCallbackThrdID) return;
  VyrCore_TaskDelete(pi->taskCallbackThrdID);
  pi->taskCallbackThrdID = nullptr;
}

// The stop hooks the chip's last close in the process runs for threads
// that handles left running: the monitor (its argument the process's
// decoder context, which outlives any one handle) and a handle's callback
// thread.
void monitor_stop_hook(void* arg) { end_monitor(static_cast<AvdcProcessContext*>(arg)); }
void callback_stop_hook(void* arg) { end_callbacks(static_cast<AvdcProcessInstance*>(arg)); }

}  // namespace

// ---- AGC -----------------------------------------------------------------------------------

int Avdc_UpdateAGC(HWL_HANDLE handle) {
  AvdcProcessInstance* pi = Avdc_Handle(handle, "Avdc_UpdateAGC");
  if (!pi) return HWL_ERROR_INVALID_HANDLE;
  // For such a source the setting stays stored in `configAutoGain`, nothing is sent, and the call
  // still succeeds.
  if (Avdc_IsSourceCVBS(handle) != 1) return HWL_OK;
  uint32_t gain_word;
  {
    VyrCoreMutexGuard lock(pi->pProcessContext->MutexHandle);
    gain_word = Avdc_Shared(pi)->configAutoGain;
  }
  // The low half of the word is the mode, the high half the gain. Modes 0, 1, 2 and 4 go out as
  // they are with a third word of 1; all others go out as mode 3 with a third word of 0. So
  // 0x00200004 is sent as {4, 0x20, 1}, and 0x00200007 as {3, 0x20, 0}.
  const uint32_t mode = gain_word & 0xFFFF;
  const bool listed = mode <= 4 && mode != 3;
  const uint32_t words[3] = {listed ? mode : 3u, gain_word >> 16, listed ? 1u : 0u};
  const int rc = Avdc_KernelSend(pi, kAvdcKernelAgc, words, 3);
  debug(6, "Avdc_UpdateAGC rc = 0x%x\n", static_cast<unsigned>(rc));
  return rc;
}

int HwlAvdc_SetAgcModeEx(HWL_HANDLE handle, uint32_t mode, uint32_t gain) {
  AvdcProcessInstance* pi = Avdc_Handle(handle, "HwlAvdc_SetAgcModeEx");
  if (!pi) return HWL_ERROR_INVALID_HANDLE;
  {
    VyrCoreMutexGuard lock(pi->pProcessContext->MutexHandle);
    // The mode is cut to 16 bits so that it cannot spill into the gain, and gain bits above the
    // 16th are shifted out. Mode 2 with gain 0x10 is stored as 0x00100002.
    Avdc_Shared(pi)->configAutoGain = (mode & 0xFFFF) | gain << 16;
  }
  // The guard's block has ended by here, because Avdc_UpdateAGC takes the same mutex itself.
  return Avdc_UpdateAGC(handle);
}

int HwlAvdc_SetAgcMode(HWL_HANDLE handle, uint32_t mode) {
  AvdcProcessInstance* pi = Avdc_Handle(handle, "HwlAvdc_SetAgcMode");
  if (!pi) return HWL_ERROR_INVALID_HANDLE;
  {
    VyrCoreMutexGuard lock(pi->pProcessContext->MutexHandle);
    uint32_t& word = Avdc_Shared(pi)->configAutoGain;
    // Only the low half is replaced: a gain set earlier through HwlAvdc_SetAgcModeEx is kept and
    // sent again with the new mode.
    word = (word & 0xFFFF0000u) | (mode & 0xFFFF);
  }
  return Avdc_UpdateAGC(handle);
}

int HwlAvdc_GetAgcModeEx(HWL_HANDLE handle, uint32_t* mode, uint32_t* gain) {
  AvdcProcessInstance* pi = Avdc_Handle(handle, "HwlAvdc_GetAgcModeEx");
  if (!pi) return HWL_ERROR_INVALID_HANDLE;
  // A missing pointer counts as success here and neither value is written, whereas
  // HwlAvdc_GetAgcMode answers a null pointer with HWL_ERROR_BAD_PARAMETER.
  if (!mode || !gain) return HWL_OK;
  VyrCoreMutexGuard lock(pi->pProcessContext->MutexHandle);
  const uint32_t word = Avdc_Shared(pi)->configAutoGain;
  *mode = word & 0xFFFF;
  *gain = word >> 16;
  return HWL_OK;
}

int HwlAvdc_GetAgcMode(HWL_HANDLE handle, uint32_t* mode) {
  AvdcProcessInstance* pi = Avdc_Handle(handle, "HwlAvdc_GetAgcMode");
  if (!pi) return HWL_ERROR_INVALID_HANDLE;
  if (!mode) return HWL_ERROR_BAD_PARAMETER;
  VyrCoreMutexGuard lock(pi->pProcessContext->MutexHandle);
  *mode = Avdc_Shared(pi)->configAutoGain & 0xFFFF;
  return HWL_OK;
}

// ---- Threads -------------------------------------------------------------------------------

int AvdcMonitorThreadEnable(HWL_HANDLE handle, uint32_t enable) {
  // The monitor belongs to the process context, not to the handle: whichever handle enables it
  // first creates it, later enables find it there, and a disable through one handle ends it for
  // all handles of the process.
  AvdcProcessInstance* pi = Avdc_Handle(handle, "AvdcMonitorThreadEnable");
  if (!pi) return HWL_ERROR_INVALID_HANDLE;
  AvdcProcessContext* pc = pi->pProcessContext;
  debug(6, "AvdcMonitorThreadEnable:  enable %d, pAvdcProcessContext->taskThrdID %d\n", enable,
        pc->taskThrdID != nullptr);
  if (enable) {
    if (pc->taskThrdID) return HWL_OK;
    pc->mutexThrdName = AvdcMonitorMutexKey(static_cast<uint32_t>(pi->chip->chip_info.chip));
    pc->mutexThrdID = VyrCore_MutexCreate(pc->mutexThrdName);
    // The mutex and event are made before the thread, because the thread takes the mutex as its
    // first step and waits on the event in its loop.
    pc->eventThrdID = VyrCore_EventCreate(kMonitorEventKey, 0);
    pc->taskThrdID = VyrCore_TaskCreate(Avdc_MonitorThread, pi, VYRCORE_PRIO_20);
    if (!pc->mutexThrdID || !pc->eventThrdID || !pc->taskThrdID) {
      debug(3, "AvdcMonitorThreadEnable: cannot create the monitor\n");
      if (pc->taskThrdID) VyrCore_TaskDelete(pc->taskThrdID);
      store(&pc->mThrdStatus, kStatusEnded);
      release_monitor(pc);
      return HWL_ERROR_CORE_DRIVER;
    }
    // The monitor stays in Entered until it gets the start command, so this wait cannot miss the
    // status. Sending the command earlier could carry the thread on to Running between two polls.
    if (!poll_status(pc, kStatusEntered)) {
      // A thread that shows no life is not left behind with its objects.
      debug(3, "Warning: Monitor Thread didn't start nicely - no sign of life !\n");
      VyrCore_TaskDelete(pc->taskThrdID);
      store(&pc->mThrdStatus, kStatusEnded);
      release_monitor(pc);
      return HWL_ERROR_CORE_DRIVER;
    }
    debug(6, "Ctrl: Monitor thread created\n");
    // Hooked only once the thread has shown life, so the failure paths above have no hook to take
    // back. Removal must name the same function and the same argument.
    Hwl_AddStopHook(pi->chip, monitor_stop_hook, pc);
    set_command(pc, kCmdStart);
    if (poll_status(pc, kStatusRunning)) {
      debug(6, "Ctrl: Monitor Thread started - running well.\n");
    } else {
      // A late start is only logged: the thread, its objects and its hook stay, and the command
      // remains set for it.
      debug(3, "Ctrl: Warning: Monitor Thread started but didn't run !\n");
    }
    return HWL_OK;
  }
  // end_monitor disposes of the thread and its objects even when it returns an error, so the hook
  // is removed in both cases.
  const int rc = end_monitor(pc);
  Hwl_RemoveStopHook(pi->chip, monitor_stop_hook, pc);
  return rc;
}

int AvdcCallbackFreqThreadEnable(HWL_HANDLE handle, uint32_t enable) {
  AvdcProcessInstance* pi = Avdc_Handle(handle, "AvdcCallbackFreqThreadEnable");
  if (!pi) return HWL_ERROR_INVALID_HANDLE;
  // Repeated calls in either direction change nothing, and the hook is added and removed together
  // with the thread.
  if (enable && !pi->taskCallbackThrdID) {
    pi->taskCallbackThrdID = VyrCore_TaskCreate(AvdcCallbackFreqThread, pi, VYRCORE_PRIO_20);
    if (pi->taskCallbackThrdID) Hwl_AddStopHook(pi->chip, callback_stop_hook, pi);
  } else if (!enable && pi->taskCallbackThrdID) {
    end_callbacks(pi);
    Hwl_RemoveStopHook(pi->chip, callback_stop_hook, pi);
  }
  return HWL_OK;
}

// ---- Callbacks -----------------------------------------------------------------------------

int HwlAvdc_InstallCallback(HWL_HANDLE handle, HwlAvdcEventCallback callback, void* context) {
  AvdcProcessInstance* pi = Avdc_Handle(handle, "HwlAvdc_InstallCallback");
  if (!pi) return HWL_ERROR_INVALID_HANDLE;
  {
    // Events older than the installation are not reported (the SCART
    // snapshots are left as they are).
    const AvdcInstance* in = Avdc_Shared(pi);
    // The times are copied under one mutex and stored under the other, so the two are not nested.
    // An event stamped between the two blocks is newer than the copy and so is still reported.
    uint64_t times[kAvdcEventTimes];
    {
      VyrCoreMutexGuard lock(pi->pProcessContext->MutexHandle);
      std::memcpy(times, in->EventTime, sizeof times);
    }
    VyrCoreMutexGuard guard(pi->InstMutexHandle);
    // Indexes 0 to 9 cover the bits 0x1 to 0x2000; 10 to 12 are the SCART times.
    for (int i = 0; i < 10; ++i) pi->EventSnapshot[i] = times[i];
    pi->cBack = callback;
    pi->userContext = context;
  }
  debug(6, "HwlAvdc_InstallCallback: cback %x\n", reinterpret_cast<uintptr_t>(callback));
  // Removing the callback ends only this handle's thread. The monitor keeps running, since other
  // handles of the process may depend on the times it stamps.
  if (!callback) return AvdcCallbackFreqThreadEnable(handle, 0);
  // The monitor comes first because it produces the event times that the callback thread compares;
  // without it the callback thread is not started.
  const int rc = AvdcMonitorThreadEnable(handle, 1);
  if (rc != HWL_OK) return rc;
  return AvdcCallbackFreqThreadEnable(handle, 1);
}

int HwlAvdc_CallbackEvents(HWL_HANDLE handle, uint32_t mask) {
  AvdcProcessInstance* pi = Avdc_Handle(handle, "HwlAvdc_CallbackEvents");
  if (!pi) return HWL_ERROR_INVALID_HANDLE;
  debug(6, "HwlAvdc_CallbackEvents: maskedEvents %x\n", mask);
  VyrCoreMutexGuard guard(pi->InstMutexHandle);
  // The mask is tested at delivery. The callback thread moves its snapshot on even when the bit is
  // masked out, so an event that occurs while masked is not delivered after the mask is opened
  // again.
  pi->Events = mask;
  return HWL_OK;
}

int HwlAvdc_MonitorControl(HWL_HANDLE handle, uint32_t control) {
  AvdcProcessInstance* pi = Avdc_Handle(handle, "HwlAvdc_Monitorcontrol");
  if (!pi) return HWL_ERROR_INVALID_HANDLE;
  {
    VyrCoreMutexGuard lock(pi->pProcessContext->MutexHandle);
    // Controls 1 and 2 switch the monitoring on, 4 and 8 switch it off, and other values leave it
    // as it is while still returning HWL_OK. The thread itself is neither started nor stopped:
    // with the switch off, visit still services the engine but drops the result.
    if (control == 1 || control == 2) pi->pProcessContext->bMonitorActive = 1;
    if (control == 4 || control == 8) pi->pProcessContext->bMonitorActive = 0;
  }
  debug(6, "HwlAvdc_MonitorControl: Ctl %x\n", control);
  return HWL_OK;
}

int HwlAvdc_SetCallbackFreq(HWL_HANDLE handle, uint32_t period) {
  AvdcProcessInstance* pi = Avdc_Handle(handle, "HwlAvdc_SetCallbackFreq");
  if (!pi) return HWL_ERROR_INVALID_HANDLE;
  if (period == 0) {
    debug(3, "HwlAvdc_SetCallbackFreq: Invalid CallbackFreq\r\n");
    return HWL_ERROR_BAD_PARAMETER;
  }
  VyrCoreMutexGuard guard(pi->InstMutexHandle);
  // The callback thread reads the period at the top of each pass, so a sleep already under way
  // finishes with the old value.
  store(&pi->CallbackFreq, period);
  return HWL_OK;
}

int HwlAvdc_GetCallbackFreq(HWL_HANDLE handle, uint32_t* period) {
  AvdcProcessInstance* pi = Avdc_Handle(handle, "HwlAvdc_GetCallbackFreq");
  if (!pi) return HWL_ERROR_INVALID_HANDLE;
  if (!period) {
    debug(3, "HwlAvdc_GetCallbackFreq: Invalid pointer\r\n");
    return HWL_ERROR_NULL_POINTER;
  }
  *period = load(&pi->CallbackFreq);
  return HWL_OK;
}

int AvdcTriggerCallback(HWL_HANDLE handle, uint32_t event) {
  AvdcProcessInstance* pi = Avdc_Handle(handle, "AvdcTriggerCallback");
  if (!pi) return HWL_ERROR_INVALID_HANDLE;
  // The pointer is read once, so the one that is tested is the one that is called. No lock is
  // taken here, so the callback can call back into functions that take the instance mutex, such as
  // HwlAvdc_CallbackEvents.
  const HwlAvdcEventCallback callback = pi->cBack;
  if (callback && (pi->Events & event)) callback(handle, event, pi->userContext);
  return HWL_OK;
}

// Counts nothing: it stamps the event with the current time, and a callback thread notices that
// the time differs from its snapshot. Several events of one bit between two passes therefore lead
// to one report. The handle is used unchecked and must be a valid instance.
void AvdcEventCounter(HWL_HANDLE handle, uint32_t event) {
  auto* pi = static_cast<AvdcProcessInstance*>(handle);
  debug(6, "AvdcEventCounter %d\n", event);
  const int i = time_index(event);
  if (i < 0) return;
  const uint64_t now = VyrCore_ReadTimeBase(pi->chip->chip_info.chip);
  VyrCoreMutexGuard lock(pi->pProcessContext->MutexHandle);
  // Stored atomically although the mutex is held, because shared_time reads it without the mutex.
  __atomic_store_n(&Avdc_Shared(pi)->EventTime[i], now, __ATOMIC_RELEASE);
}

// ---- Engine service and signal status ------------------------------------------------------

int Avdc_ProcessService(HWL_HANDLE handle) {
  AvdcProcessInstance* pi = Avdc_Handle(handle, "Avdc_ProcessService");
  if (!pi) return 0;
  // Host commands of other threads work on the same engine state: the
  // service runs under the host-command mutex too.
  const uint32_t fw_mutex = pi->pProcessContext->FwMutexID;
  // Remembers whether the mutex was really taken, so that the unlock below is made only for a lock
  // that succeeded.
  const bool locked = fw_mutex && VyrCore_MutexLock(fw_mutex, -1) == 0;
  vdec::HfwVdecContext context = Avdc_EngineContext(pi);
  // Only the low 32 bits of the millisecond clock are passed, and these wrap about every 49.7
  // days.
  const uint32_t r = vdec::HfwEngine_ProcessService(&context, static_cast<uint32_t>(VyrCore_GetTimeMs()), 0, 0);
  if (locked) VyrCore_MutexUnlock(fw_mutex);
  switch (r) {
    case 1: return kAvdcServiceStandard;
    case 3: return kAvdcServiceLock;
    case 4: return kAvdcServiceInput;
    default: return kAvdcServiceNone;
  }
}

int HwlAvdc_GetSignalStatusExt(HWL_HANDLE handle, uint32_t type, uint32_t* value) {
  if (!value) {
    debug(3, "HwlAvdc_GetSignalStatusExt rc = 0x%x\n", static_cast<unsigned>(HWL_ERROR_BAD_PARAMETER));
    return HWL_ERROR_BAD_PARAMETER;
  }
  if (type > 4) return HWL_ERROR_BAD_PARAMETER;
  // Indexed by `type`, which the check above keeps within 0 to 4. Types that share a command
  // differ in the reply field they read below.
  constexpr uint32_t kCommand[5] = {vdec::HFW_VDEC_CMD_GET_CHANNEL_LOCK, vdec::HFW_VDEC_CMD_GET_CHANNEL_LOCK,
                                    vdec::HFW_VDEC_CMD_GET_SIGNAL_STATUS, vdec::HFW_VDEC_CMD_GET_SIGNAL_STATUS,
                                    vdec::HFW_VDEC_CMD_GET_STATUS_FLAG};
  vdec::HfwVdecHostCmd f{};
  const int rc = Avdc_Command(handle, kCommand[type], 0, 0, 0, 0, &f);
  if (rc != HWL_OK) return rc;
  switch (type) {
    case 1: *value = f.param2; break;
    case 2: *value = f.param1 == 1 ? 1 : 0; break;
    // Type 3 has three answers. With an upper half of `param3` other than 1 it gives 2, whatever
    // `param1` says; otherwise it gives 1 or 0 as type 2 does. So `param3` 0x00010000 with
    // `param1` 1 gives 1, and `param3` 0x00020000 gives 2.
    case 3: *value = (f.param3 >> 16) != 1 ? 2 : (f.param1 == 1 ? 1 : 0); break;
    default: *value = f.param1; break;
  }
  return HWL_OK;
}

// Makes all its attempts even when the threshold is already met, so four attempts of 70 ms take at
// least 280 ms. A query that fails counts as not locked.
int AvdcLockRetry(HWL_HANDLE handle, uint32_t attempts, uint32_t threshold, uint32_t pause_ms) {
  uint32_t locked = 0;
  for (uint32_t i = 0; i < attempts; ++i) {
    VyrCore_Sleep(pause_ms);
    uint32_t v = 0;
    if (HwlAvdc_GetSignalStatusExt(handle, 2, &v) == HWL_OK && v) ++locked;
  }
  return locked >= threshold ? 1 : 0;
}

int AvdcLock(HWL_HANDLE handle) {
  debug(6, "AvdcLock()\n");
  debug(6, "AvdcLock AvdcHandle %d\n", Avdc_HandleNumber(handle));
  // A positive first reading decides at once, and a failed one means no lock. Otherwise two of
  // four retries must agree; a kAvdcTypeVdec decoder with a noise value of at least 2 gets a
  // second round. The caller can thus be held for 560 ms or more, so no mutex should be held
  // around this call.
  AvdcProcessInstance* pi = Avdc_Handle(handle, "AvdcLock");
  if (!pi) return 0;
  uint32_t status = 0;
  if (HwlAvdc_GetSignalStatusExt(handle, 2, &status) != HWL_OK) return 0;
  if (status) return static_cast<int>(status);
  const int decided = AvdcLockRetry(handle, 4, 2, 70);
  if (decided || Avdc_Shared(pi)->Type != kAvdcTypeVdec) return decided;
  uint32_t snr = 0;
  if (HwlAvdc_GetSignal2Noise(handle, &snr) != HWL_OK || snr < 2) return 0;
  return AvdcLockRetry(handle, 4, 2, 70);
}

// ---- The monitor thread --------------------------------------------------------------------

namespace {

// Lives as long as the monitor thread and is handed to each visit. `chroma_known` keeps the very
// first reading from being taken for a change.
struct MonitorPass {
  bool chroma_known = false;
  uint32_t chroma = 0;
};

void visit(AvdcProcessInstance* pi, MonitorPass* pass) {
  AvdcProcessContext* pc = pi->pProcessContext;
  AvdcInstance* in = Avdc_Shared(pi);
  uint32_t state;
  {
    VyrCoreMutexGuard lock(pi->pProcessContext->MutexHandle);
    state = in->stateInfo;
  }
  // When the service is owned elsewhere the engine is not called here, but the chroma check at the
  // end of the visit still runs.
  const int result = (state & kAvdcStateServiceOwned) ? kAvdcServiceNone : Avdc_ProcessService(pi);
  uint32_t active;
  {
    VyrCoreMutexGuard lock(pi->pProcessContext->MutexHandle);
    active = pc->bMonitorActive;
  }
  // Checked after the service call, so the engine is still serviced while monitoring is off; only
  // the states and events below are skipped.
  if (!active) return;
  if (result == kAvdcServiceLock) {
    // Decided before the mutex is taken, because AvdcLock may sleep through its retries.
    const bool locked = AvdcLock(pi) != 0;
    bool was;
    {
      VyrCoreMutexGuard lock(pi->pProcessContext->MutexHandle);
      was = (in->stateInfo & kAvdcStateLocked) != 0;
      // The old bit is read and the new one written under one lock, so only a real change stamps
      // an event: 0x1 on gaining the lock, 0x2 on losing it.
      in->stateInfo = locked ? in->stateInfo | kAvdcStateLocked : in->stateInfo & ~kAvdcStateLocked;
    }
    if (locked && !was) AvdcEventCounter(pi, 0x1);
    if (!locked && was) AvdcEventCounter(pi, 0x2);
  } else if (result == kAvdcServiceInput) {
    bool was;
    {
      VyrCoreMutexGuard lock(pi->pProcessContext->MutexHandle);
      was = (in->stateInfo & kAvdcStateDetectPending) != 0;
      // The pending bit is used up here, so repeated input results lead to one 0x100 event until
      // the bit is set again.
      in->stateInfo &= ~kAvdcStateDetectPending;
    }
    if (was) AvdcEventCounter(pi, 0x100);
  } else if (result == kAvdcServiceStandard) {
    uint32_t standard = 0;
    if (HwlAvdc_GetStandardEx(pi, &standard) == HWL_OK) {
      bool restart = false;
      uint32_t saved;
      {
        VyrCoreMutexGuard lock(pi->pProcessContext->MutexHandle);
        saved = in->inputSource.videoStandard;
        // With a restart requested and no standard found, detection starts over and no event is
        // stamped. In other cases a standard that differs from the saved one is reported and then
        // applied, including a change to 0.
        if ((in->stateInfo & kAvdcStateRestartDetect) && standard == 0) {
          in->stateInfo &= ~kAvdcStateRestartDetect;
          restart = true;
        }
      }
      if (restart) {
        Avdc_AutoDetectionStart(pi, 1);
      } else if (standard != saved) {
        AvdcEventCounter(pi, 0x200);
        HwlAvdc_SetStandardEx(pi, standard);
      }
    }
  }
  if (in->Type == kAvdcTypeVdec) {
    vdec::HfwVdecHostCmd f{};
    if (Avdc_Command(pi, vdec::HFW_VDEC_CMD_GET_SIGNAL_TO_NOISE, 0, 0, 0, 0, &f) == HWL_OK) {
      // The reading is taken on every active visit, whatever the service returned. A change to 1
      // stamps 0x40, a change to another value 0x80.
      if (pass->chroma_known && f.param2 != pass->chroma) AvdcEventCounter(pi, f.param2 == 1 ? 0x40 : 0x80);
      pass->chroma_known = true;
      pass->chroma = f.param2;
    }
  }
}

void Avdc_MonitorThread(void* arg) {
  auto* P = static_cast<AvdcProcessInstance*>(arg);
  AvdcProcessContext* pc = P->pProcessContext;
  AvdcContext* shared = pc->avdcContext;
  debug(6, "Thrd: Entered thread with pAvdcProcessContext  = 0x%p, ProcInst %x\n", static_cast<void*>(pc),
        P->HwInstance);
  if (VyrCore_MutexLock(pc->mutexThrdID, -1) == 0) {
    store(&pc->mThrdStatus, kStatusEntered);
    VyrCore_MutexUnlock(pc->mutexThrdID);
  }
  bool running = false;
  MonitorPass pass;
  for (;;) {
    bool owner;
    {
      VyrCoreMutexGuard lock(P->pProcessContext->MutexHandle);
      // The flag in the shared context admits one monitor among the processes, and the process's
      // own copy records that it is the one. The test runs on every pass, so a waiting process
      // takes over once the owner has released the flag.
      if (!shared->MonitorThreadOwner) {
        debug(6, "Avdc_MonitorThread: Process %x taking MonitorThread\n", static_cast<unsigned>(getpid()));
        shared->MonitorThreadOwner = 1;
        pc->MonitorThreadOwner = 1;
      }
      owner = pc->MonitorThreadOwner != 0;
    }
    if (running && owner) {
      for (int hw = 0; hw < kAvdcInstances; ++hw) {
        AvdcProcessInstance* pi = &pc->instance[hw];
        // Slots without an open handle, or whose decoder is not running, are passed over.
        if (pi->Signature != kAvdcSignature || !load(&pi->vdecRunning)) continue;
        visit(pi, &pass);
      }
    }
    // A non-zero result brings no command and leads straight to the next round of visits, so this
    // wait also paces the monitoring.
    if (VyrCore_EventWait(pc->eventThrdID, 1, 1) != 0) continue;
    uint32_t command = 0;
    if (VyrCore_MutexLock(pc->mutexThrdID, -1) == 0) {
      command = pc->thrdCommand;
      // AvdcMonitorThreadEnable polls for this status after sending the start command.
      if (command == kCmdStart) store(&pc->mThrdStatus, kStatusRunning);
      VyrCore_MutexUnlock(pc->mutexThrdID);
    }
    if (command == kCmdStart) {
      if (!running) debug(6, "Thrd: Running\n");
      running = true;
    } else if (command == kCmdQuit) {
      break;
    }
  }
  debug(6, "Thrd: Closing\n");
  store(&pc->mThrdStatus, kStatusClosing);
  {
    VyrCoreMutexGuard lock(P->pProcessContext->MutexHandle);
    if (pc->MonitorThreadOwner) {
      debug(6, "MonitorThread:  Process %x releasing Thread Ownership\n", static_cast<unsigned>(getpid()));
      shared->MonitorThreadOwner = 0;
      pc->MonitorThreadOwner = 0;
    }
  }
  // Must stay the last step: once end_monitor sees Ended it deletes the thread and releases its
  // mutex and event.
  store(&pc->mThrdStatus, kStatusEnded);
}

// ---- The callback thread -------------------------------------------------------------------

struct TimedEvent {
  uint32_t bit;
  const char* message;
};
// Bits 0x1 and 0x2 are missing because the callback thread settles lock changes separately through
// AvdcLock. Each bit listed needs an entry in time_index, whose result is used as an index without
// a check for -1.
constexpr TimedEvent kTimedEvents[] = {
    {0x40, "AvdcCallbackFreqThread:  Chroma Kill Active Event\n"},
    {0x80, "AvdcCallbackFreqThread:  Chroma Kill InActive Event\n"},
    {0x100, "AvdcCallbackFreqThread:  Input Signal Event\n"},
    {0x200, "AvdcCallbackFreqThread:  Standard Detect Event\n"},
    {0x400, "AvdcCallbackFreqThread:  Snr High Event\n"},
    {0x800, "AvdcCallbackFreqThread:  Snr Low Event\n"},
    {0x1000, "AvdcCallbackFreqThread:  ChanLock20msEventTime Event\n"},
    {0x2000, "AvdcCallbackFreqThread:  ChanLock80msEventTime Event\n"},
    {0x4000, "AvdcCallbackFreqThread:  ScartFSChangeEventTime Event\n"},
    {0x8000, "AvdcCallbackFreqThread:  ScartFBActiveEventTime Event\n"},
    {0x10000, "AvdcCallbackFreqThread:  ScartFBAlwaysHighEventTime Event\n"},
};

// Read without the component mutex (a closing handle holds it while it
// deletes this thread); each time is stored whole.
uint64_t shared_time(const AvdcProcessInstance* pi, int index) {
  return __atomic_load_n(&Avdc_Shared(pi)->EventTime[index], __ATOMIC_ACQUIRE);
}

void AvdcCallbackFreqThread(void* arg) {
  auto* H = static_cast<AvdcProcessInstance*>(arg);
  // Holds what the last lock check found. If the lock is lost and regained between two passes, the
  // times differ but AvdcLock still finds a lock, and no second 0x1 is reported.
  enum class Reported { None, Lock, Unlock } last = Reported::None;
  // The thread is deleted from outside: it may end only at its sleep, never
  // inside a host command or a callback with a lock held.
  pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, nullptr);
  for (;;) {
    const uint32_t period = load(&H->CallbackFreq);
    pthread_setcancelstate(PTHREAD_CANCEL_ENABLE, nullptr);
    // A cancel that arrived while cancelling was disabled stays pending and takes effect here; the
    // second test catches one that arrives during the sleep.
    pthread_testcancel();
    VyrCore_Sleep(period ? period : kAvdcDefaultCallbackFreqMs);
    pthread_testcancel();
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, nullptr);
    // Both times are read before the lock check, and these values go into the snapshot. An event
    // stamped while AvdcLock sleeps still differs on the next pass and is looked at again.
    const uint64_t lock_time = shared_time(H, 0);
    const uint64_t unlock_time = shared_time(H, 1);
    if (lock_time != H->EventSnapshot[0] || unlock_time != H->EventSnapshot[1]) {
      debug(6, "AvdcCallbackFreqThread:  Lock change\n");
      // The times only say that something changed; the current signal decides which event is
      // reported.
      if (AvdcLock(H)) {
        if (last != Reported::Lock) AvdcTriggerCallback(H, 0x1);
        last = Reported::Lock;
      } else {
        if (last != Reported::Unlock) AvdcTriggerCallback(H, 0x2);
        last = Reported::Unlock;
      }
      // HwlAvdc_InstallCallback writes the same snapshots, hence the mutex. It is taken only after
      // the callback has returned.
      VyrCoreMutexGuard guard(H->InstMutexHandle);
      H->EventSnapshot[0] = lock_time;
      H->EventSnapshot[1] = unlock_time;
    }
    for (const TimedEvent& e : kTimedEvents) {
      const int i = time_index(e.bit);
      const uint64_t t = shared_time(H, i);
      // Any difference counts, not only a later time. The same `t` is stored afterwards, so an
      // event stamped during the callback is found on the next pass.
      if (t == H->EventSnapshot[i]) continue;
      debug(6, "%s", e.message);
      AvdcTriggerCallback(H, e.bit);
      VyrCoreMutexGuard guard(H->InstMutexHandle);
      H->EventSnapshot[i] = t;
    }
  }
}

}  // namespace

// ---- The format-detected handler -----------------------------------------------------------

void Avdc_MsgDispatcher(void* context, uint32_t word, uint32_t* payload) {
  debug(6, "Avdc_MsgDispatcher: \n");
  auto* first = static_cast<AvdcProcessInstance*>(context);
  if (!first || first->Signature != kAvdcSignature) {
    debug(3, "Avdc_MsgDispatcher: Invalid handle\r\n");
    return;
  }
  // Bits 13 to 16 choose the instance and bits 5 to 12 the opcode, so 0x4060 means instance 2,
  // opcode 3. The handle passed as `context` serves only to reach the process's instances, and the
  // number is checked against the array before use.
  const uint32_t hw = word >> 13 & 0xF;
  AvdcProcessInstance* pi = hw < kAvdcInstances ? &first->pProcessContext->instance[hw] : nullptr;
  if (!pi || pi->Signature != kAvdcSignature) {
    debug(3, "Avdc_MsgDispatcher: Invalid handle2\r\n");
    return;
  }
  const uint32_t opcode = word >> 5 & 0xFF;
  if (opcode != kAvdcKernelFormatDetected) {
    debug(3, "Avdc_MsgDispatcher: Invalid opcode- %d\n", opcode);
    return;
  }
  AvdcInstance* in = Avdc_Shared(pi);
  debug(6, "Avdc_MsgDispatcher: AVDC_HKI_FORMAT_DETECTED Type %d\n", in->Type);
  // A message without a payload is handled like standard 0, as a loss of the signal.
  const uint32_t standard = payload ? payload[0] : 0;
  uint32_t changed, saved, connector;
  HWL_HANDLE capture;
  {
    VyrCoreMutexGuard lock(pi->pProcessContext->MutexHandle);
    if (in->Type != kAvdcTypeYprpb || !(in->stateInfo & kAvdcStateAutoDetect)) return;
    changed = in->connectorChanged;
    // Read and cleared under one lock, so a changed connector forces the standard to be applied
    // once more even when it equals the saved one.
    in->connectorChanged = 0;
    saved = in->inputSource.videoStandard;
    connector = in->inputSource.connectorType;
    capture = in->outputHandle;
  }
  debug(6, "Avdc_MsgDispatcher: saved standard %d, standard %d\n", saved, standard);
  if (standard) {
    if (!changed && standard == saved) return;
    debug(6, "Avdc_MsgDispatcher: Setting Standard\n");
    HwlVc_ModeDetectionOff(capture);
    // With this bit set, the totals and frequency come from the capture's mode report. They are
    // copied with memcpy because the report is a plain byte buffer with no promise of alignment
    // for wider types.
    if (standard & 0x8000) {
      uint8_t report[48] = {};
      HwlVc_GetModeReport(capture, report);
      uint16_t h_total, v_total;
      HwlAvdcUserStandard user{};
      std::memcpy(&h_total, report + 8, 2);
      std::memcpy(&v_total, report + 10, 2);
      std::memcpy(&user.vFreq, report + 20, 4);
      std::memcpy(&user.param4, report + 40, 4);
      user.standard = standard;
      user.hTotal = h_total;
      user.vTotal = v_total;
      user.isGraphics = 1;
      HwlAvdc_SetStandardUser(pi, &user);
    } else {
      HwlAvdc_SetStandardEx(pi, standard);
    }
    VyrCore_Sleep(100);
    HwlVc_ModeDetectionOn(capture);
    // Stamped after the new standard has been set and detection turned back on, so a callback
    // woken by it comes after the switch.
    AvdcEventCounter(pi, 0x200);
    return;
  }
  {
    VyrCoreMutexGuard lock(pi->pProcessContext->MutexHandle);
    in->inputSource.videoStandard = 0;
  }
  // A loss that was already recorded is not reported again. For a new one the event is stamped
  // whatever the connector, but detection restarts only for the three types listed.
  if (saved == 0) return;
  if (connector == 11 || connector == 23 || connector == 24) Avdc_AutoDetectionStart(pi, 0);
  AvdcEventCounter(pi, 0x200);
}
