// The analogue TV-audio decoder's life cycle: opening and closing across
// processes, the links to the I2S input and outputs, starting and stopping,
// the power states, the door to the sound engine and the monitor thread
// with its notifications.
#include "tvapp/chiplib/audio/aadc.h"

#include "tvapp/chiplib/audio/adec/adec_engine.h"
#include "tvapp/chiplib/audio/ar_routing.h"
#include "tvapp/chiplib/audio/i2si.h"
#include "tvapp/chiplib/audio/i2so.h"
#include "tvapp/chiplib/core/vyrcore_board.h"
#include "tvapp/chiplib/core/vyrcore_clock.h"
#include "tvapp/chiplib/hwl_firmware.h"
#include "tvapp/chiplib/audio/fw_audio.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/chiplib/os/os_wrappers.h"

namespace {

constexpr uint32_t kModule = HWL_AADC;

// The run, alive and low_power words are polled by threads that hold no mutex. Going through this
// acquire and release pair makes a change visible to them together with what was written before
// it.
uint32_t load(const uint32_t* word) { return __atomic_load_n(word, __ATOMIC_ACQUIRE); }
void store(uint32_t* word, uint32_t value) { __atomic_store_n(word, value, __ATOMIC_RELEASE); }

AdecEngineContext engine_context(const AadcView& v) {
  // Without loaded firmware the engine gets a null adec pointer instead of an address computed
  // from a null record.
  auto* firmware = static_cast<HWLFIRMWARE*>(v.context->chip_info.firmware);
  return {v.chip, v.context->chip_info.device_id, 0, firmware ? &firmware->adec : nullptr};
}

// The name fills the upper half and the index the lower, so name 1 with index 0 gives 0x10000 and
// name 2 with index 1 gives 0x20001. Open and Close must build the same id, or the resource is not
// the one that was taken.
uint32_t resource_id(const AadcInstance* instance, uint32_t name) { return name << 16 | instance->index; }

// The value word of an info kind (1..3).
uint32_t* value_word(AadcInstance* instance, uint32_t kind) {
  // Kinds 1, 2 and 3 live in words 1, 0 and 2. The kind is not checked here: 0 or anything above 3
  // would index outside the table, so callers check it first.
  static constexpr uint32_t kWord[3] = {1, 0, 2};
  return &instance->info_value[kWord[kind - 1]];
}

// Records an event of `kind` now; two events never share a time.
void record_event(AadcInstance* instance, uint32_t chip, uint32_t kind) {
  uint64_t now = VyrCore_ReadTimeBase(static_cast<int>(chip));
  // The dispatcher finds a new event only by its time differing from the delivered one. A second
  // event within the same tick would be lost, so its time is moved on by one.
  if (now == instance->event_time[kind - 1]) ++now;
  instance->event_time[kind - 1] = now;
}

void Aadc_MonitorThread(void* arg);

// Stops the monitor thread of a handle record: the run flag is cleared, the
// alive flag polled every 10 ms at most 50 times, the thread ended. 13 when
// the handle mutex fails or the thread did not answer.
int stop_monitor(AadcHandle* h);

// The chip's last close in the process ends a monitor that an open handle
// left running.
void monitor_stop_hook(void* arg) { stop_monitor(static_cast<AadcHandle*>(arg)); }

int stop_monitor(AadcHandle* h) {
  VyrCore_TaskId thread = nullptr;
  {
    // The mutex is held only while the record changes. It has to be free again before the polling
    // below, because the monitor takes it to clear its alive flag; for the same reason callers
    // must hold neither this mutex nor the component mutex.
    VyrCoreMutexGuard lock(VyrCore_MutexMadeOnce(&h->mutex, 0));
    if (!lock.held()) {
      Hwl_DebugPrint(kModule, 3, "HwlAadc_Close: Core Driver error\n");
      return HWL_ERROR_CORE_DRIVER;
    }
    // Taking the thread out of the record makes a repeated stop harmless: the second call finds
    // null and skips both the delete and the hook removal.
    thread = h->thread;
    store(&h->run, 0);
    h->thread = nullptr;
  }
  int rc = HWL_OK;
  for (uint32_t i = 0; i < kAadcAlivePolls && load(&h->alive) == 1; ++i) VyrCore_Sleep(kAadcMonitorPeriodMs);
  if (load(&h->alive) == 1) {
    Hwl_DebugPrint(kModule, 3, "HwlAadc_Close(), Monitor thread is not responding!\n");
    rc = HWL_ERROR_CORE_DRIVER;
  } else {
    Hwl_DebugPrint(kModule, 5, "HwlAadc_Close(), Monitor thread shutdown\n");
  }
  // The task is deleted even when it did not answer in time; the result then still reports the
  // core driver error.
  if (thread) VyrCore_TaskDelete(thread);
  store(&h->alive, 0);
  if (thread) Hwl_RemoveStopHook(h->context, monitor_stop_hook, h);
  return rc;
}

// The engine's set-up at the first open of name 1 (component mutex held).
int initialise_engine(HWL_HANDLE handle, AadcInstance* inst, uint32_t init_flags) {
  // These commands go out without locking, since the caller holds the component mutex. The
  // instance must already be out of low power, otherwise each of them is refused with the standby
  // error.
  if (Aadc_Command(handle, 0) != 0) {
    Hwl_DebugPrint(kModule, 3, "Aadc_Open(), Firmware Initialization failure\n");
    return HWL_ERROR_FIRMWARE;
  }
  inst->input = HWL_AADC_INPUT_IF;
  inst->by_input[5] = 0;
  inst->by_input[6] = 4;
  inst->by_input[7] = 2;
  if (Aadc_Command(handle, 5, HWL_AADC_STANDARD_BTSC_NORTH_AMERICA) != 0) return HWL_ERROR_FIRMWARE;
  inst->by_input[0] = HWL_AADC_MODE_STEREO;
  inst->i2s_format = 1;
  inst->i2s_word_length = 5;
  if (Aadc_Command(handle, 21, 16, 32) != 0) {
    Hwl_DebugPrint(kModule, 3, "Aadc_Open(), Firmware configure I2S failed\n");
    return HWL_ERROR_FIRMWARE;
  }
  inst->mute_threshold = 0;
  inst->ramping_period = 0;
  inst->volume = 128;
  inst->flags = 0;
  // Bit 1 turns on auto mute and bit 4 ramping; bit 2 never arrives here because Open refuses it.
  // Flags of 5 therefore set both features.
  if (init_flags & 1u) {
    // Two 16-bit thresholds share the word: 256 | 512 << 16 is 0x02000100, which command 19 below
    // splits again into 256 and 512. Without auto mute both halves are sent as 0.
    inst->mute_threshold = 256u | 512u << 16;
    inst->flags |= kAadcFlagAutoMute;
  }
  if (init_flags & 4u) {
    inst->ramping_period = 128;
    inst->flags |= kAadcFlagRamping;
  }
  if (Aadc_Command(handle, 19, inst->mute_threshold & 0xFFFF, inst->mute_threshold >> 16) != 0) {
    Hwl_DebugPrint(kModule, 3, "Aadc_Open(), Firmware auto mute failed\n");
    return HWL_ERROR_FIRMWARE;
  }
  if (Aadc_Command(handle, 13, inst->volume) != 0) {
    Hwl_DebugPrint(kModule, 3, "Aadc_Open(), Firmware set volume failed\n");
    return HWL_ERROR_FIRMWARE;
  }
  // The first argument is inverted: 0 when ramping is on, 1 when it is off. So the pair sent is
  // either 0 and 128 or 1 and 0.
  if (Aadc_Command(handle, 15, (inst->flags & kAadcFlagRamping) ? 0 : 1, inst->ramping_period) != 0) {
    Hwl_DebugPrint(kModule, 3, "Aadc_Open(), Firmware volume ramping failed\n");
    return HWL_ERROR_FIRMWARE;
  }
  return HWL_OK;
}

// State 1 enters low power and state 2 leaves it. The low_power word written here is what makes
// the monitor idle and the host commands fail with the standby error, so it has to follow the
// block power. The caller holds the component mutex.
int set_low_power(AadcInstance* inst, uint32_t state, uint32_t chip) {
  if (!inst) return HWL_ERROR_INVALID_PARAMETER;
  if (state != 1 && state != 2) return 5;
  // The second name shares the chip block but does not control its power: the call succeeds, and
  // low_power stays as it was.
  if (inst->name == HWL_AADC_1) return HWL_OK;
  VyrCore_PmSetBlockPower(chip, state == 1 ? 1 : 0, kAadcPowerMask, 0);
  store(&inst->low_power, state == 1 ? 1 : 0);
  return HWL_OK;
}

// Common body of Connect and Disconnect. All checks come before the routing call, so a refused
// request changes neither the routing nor the connected flag.
int link(HWL_HANDLE handle, uint32_t type, HWL_HANDLE party, bool connect, const char* call) {
  AadcView v;
  if (!Aadc_GetContexts(handle, &v, call)) return HWL_ERROR_INVALID_HANDLE;
  if (type != HWL_I2SI && type != HWL_I2SO) return HWL_ERROR_INVALID_TYPE;
  if (!party) return HWL_ERROR_INVALID_HANDLE;
  // The type decides which record layout the party is read as, and its type word must then agree.
  // An I2S output handle passed with the input type is refused here instead of being attached as
  // an input.
  const uint32_t word =
      type == HWL_I2SI ? static_cast<I2siHandle*>(party)->type_word : static_cast<I2soHandle*>(party)->type_word;
  if (word != HwlTypeWord(type)) {
    Hwl_DebugPrint(kModule, 3, "%s: Invalid out component handle\n", call);
    return HWL_ERROR_INVALID_HANDLE;
  }
  const int r = connect ? Ar_Attach(v.context, HWL_AADC, handle, type, party)
                        : Ar_Detach(v.context, HWL_AADC, handle, type, party);
  if (r != 0) return r;  // the link stays as it was
  {
    // The connected flag is what Close looks at to report a handle that is still linked.
    VyrCoreMutexGuard lock(VyrCore_MutexMadeOnce(&v.handle->mutex, 0));
    v.handle->connected = connect ? 1 : 0;
  }
  if (type == HWL_I2SI) I2SO_SetConnected(party, connect ? 1 : 0);
  return r;
}

// ---- The monitor thread ------------------------------------------------------------------------

// One engine step and what its answer asks to record.
void process_service(const AadcView& v) {
  // The engine step runs under the component mutex, as start, stop and the configuration calls do,
  // so it cannot fall in the middle of their command sequences.
  VyrCoreMutexGuard lock(VyrCore_MutexMadeOnce(&v.area->mutex, AadcComponentKey(v.chip)));
  if (!lock.held()) return;
  const AdecEngineContext context = engine_context(v);
  const int answer = Adec_Monitor(&context, 0);
  AadcInstance* inst = v.instance;
  uint32_t value = 0;
  switch (answer) {
    case 1:
      // The mutex is already held, hence the locked variant. If the reading fails, neither value
      // nor time changes, and no notification follows.
      if (Aadc_GetConfigLocked(v, 26, &value) != 0) break;
      // A reported standard also gives the A2D converter back, which StartTransfer had claimed for
      // inputs that use it.
      if (Aadc_InputUsesA2d(inst)) Fw_SetA2DOwner(v.context, kAadcA2dOwner, Aadc_InputSource(inst), 0);
      *value_word(inst, HWL_AADC_INFO_STANDARD) = value & 0xFFFF;
      record_event(inst, v.chip, HWL_AADC_INFO_STANDARD);
      break;
    case 2:
      if (Aadc_GetConfigLocked(v, 24, &value) != 0) break;
      *value_word(inst, HWL_AADC_INFO_STATUS) = value;
      record_event(inst, v.chip, HWL_AADC_INFO_STATUS);
      break;
    case 4:
      if (Aadc_GetConfigLocked(v, 18, &value) != 0) break;
      *value_word(inst, HWL_AADC_INFO_PILOT) = value;
      record_event(inst, v.chip, HWL_AADC_INFO_PILOT);
      break;
    default: break;
  }
}

// Delivers every enabled kind whose event has not been delivered yet.
void callback_dispatcher(const AadcView& v) {
  AadcHandle* h = v.handle;
  for (uint32_t kind = 1; kind <= 3; ++kind) {
    AadcNotifySlot slot;
    uint32_t mask = 0;
    uint64_t event = 0, delivered = 0;
    {
      // The component mutex is taken before the handle mutex, the same order as in Open and Close;
      // reversing it in one place could deadlock two threads.
      VyrCoreMutexGuard lock(VyrCore_MutexMadeOnce(&v.area->mutex, AadcComponentKey(v.chip)));
      VyrCoreMutexGuard hlock(VyrCore_MutexMadeOnce(&h->mutex, 0));
      if (!lock.held() || !hlock.held()) return;
      slot = h->slot[kind - 1];
      mask = h->enabled_mask;
      event = v.instance->event_time[kind - 1];
      delivered = h->delivered[kind - 1];
    }
    // Kind n is bit n - 1, so kind 3 needs mask bit 4. A skipped kind keeps its old delivered
    // time, so an event that arrives while the kind is filtered out is still delivered once it is
    // enabled.
    if (!slot.callback || !(mask & (1u << (kind - 1))) || event == delivered) continue;
    // The last argument points to the live word in the instance, not to a copy, so a later reading
    // can change the value while the callback looks at it.
    slot.callback(slot.user, 0x20000u | v.instance->index, slot.kind, value_word(v.instance, kind));
    VyrCoreMutexGuard hlock(VyrCore_MutexMadeOnce(&h->mutex, 0));
    // Stores the time copied before the callback, not the present one. An event recorded during
    // the callback then still differs and is delivered in the next pass.
    h->delivered[kind - 1] = event;
  }
}

// One such thread runs per process for the first name. Each pass does one engine step, delivers
// what is new, and then sleeps for a period.
void Aadc_MonitorThread(void* arg) {
  AadcView v;
  if (!Aadc_GetContexts(arg, &v, "Aadc_MonitorThread")) return;
  AadcHandle* h = v.handle;
  {
    // Open holds this mutex while it creates the thread, so the thread waits here until Open has
    // set the run flag and finished its set-up. StartTransfer waits for the alive flag set here.
    VyrCoreMutexGuard lock(VyrCore_MutexMadeOnce(&h->mutex, 0));
    store(&h->alive, 1);
  }
  Hwl_DebugPrint(kModule, 5, "Aadc_MonitorThread() started\n");
  for (;;) {
    // In low power the engine must not be stepped, so the pass ends here without a reading or a
    // callback.
    if (load(&v.instance->low_power) == 1) {
      VyrCore_Sleep(kAadcMonitorPeriodMs);
      continue;
    }
    process_service(v);
    callback_dispatcher(v);
    // Tested after the work, so a stop request lets the running pass finish, callbacks included. A
    // slow callback therefore uses up part of the time that stop_monitor waits.
    if (load(&h->run) != 1) break;
    VyrCore_Sleep(kAadcMonitorPeriodMs);
  }
  {
    VyrCoreMutexGuard lock(VyrCore_MutexMadeOnce(&h->mutex, 0));
    store(&h->alive, 0);
  }
  Hwl_DebugPrint(kModule, 5, "Aadc_MonitorThread() exiting\n");
}

}  // namespace

// ---- Handles and the engine door --------------------------------------------------------------------

bool Aadc_GetContexts(HWL_HANDLE handle, AadcView* view, const char* caller) {
  // Turns an opaque handle into the records that belong to it. The last close in the process
  // clears the type word, so a handle kept beyond it is refused here. No lock is taken, and the
  // view is filled only on success.
  auto* h = static_cast<AadcHandle*>(handle);
  if (!h || h->type_word != kAadcTypeWord || !h->context || !h->context->frame || !h->instance) {
    Hwl_DebugPrint(kModule, 3, "%s: Invalid process instance\n", "Aadc_GetContexts");
    if (caller) Hwl_DebugPrint(kModule, 3, "%s: Invalid handle\n", caller);
    return false;
  }
  *view = {h, h->instance, h->context, Aadc_ProcessArea(h->context), h->context->frame->chip, h->instance->name};
  return true;
}

// Takes no lock itself: callers inside the component already hold the component mutex, and
// DbgAadc_SendHostCommand adds it for the others. In low power the command is refused before it
// reaches the engine.
int Aadc_SendHostCommand(HWL_HANDLE handle, AadcHostCommand* command) {
  AadcView v;
  if (!Aadc_GetContexts(handle, &v, "Aadc_SendHostCommand")) return HWL_ERROR_INVALID_HANDLE;
  if (!command) return HWL_ERROR_NULL_POINTER;
  if (load(&v.instance->low_power) == 1) return HWL_ERROR_POWER_STANDBY;
  const AdecEngineContext context = engine_context(v);
  const int frc = Adec_HostCommand(&context, command);
  Hwl_DebugPrint(kModule, frc ? 3 : 6,
                 "Aadc_SendHostCommand id=0x%lx, p0=0x%lx, p1=0x%lx, p2=0x%lx, p3=0x%lx, frc=%x\n",
                 static_cast<unsigned long>(command->id), static_cast<unsigned long>(command->p[0]),
                 static_cast<unsigned long>(command->p[1]), static_cast<unsigned long>(command->p[2]),
                 static_cast<unsigned long>(command->p[3]), static_cast<unsigned>(frc));
  // The engine's own code appears only in the debug print; callers see every nonzero answer as the
  // same firmware error.
  return frc ? HWL_ERROR_FIRMWARE : HWL_OK;
}

int DbgAadc_SendHostCommand(HWL_HANDLE handle, AadcHostCommand* command) {
  AadcView v;
  if (!Aadc_GetContexts(handle, &v, "DbgAadc_SendHostCommand")) return HWL_ERROR_INVALID_HANDLE;
  VyrCoreMutexGuard lock(VyrCore_MutexMadeOnce(&v.area->mutex, AadcComponentKey(v.chip)));
  if (!lock.held()) return HWL_ERROR_CORE_DRIVER;
  return Aadc_SendHostCommand(handle, command);
}

int Aadc_Command(HWL_HANDLE handle, uint32_t id, uint32_t p0, uint32_t p1, uint32_t p2, uint32_t p3,
                 AadcHostCommand* reply) {
  AadcHostCommand c = {id, {p0, p1, p2, p3}};
  const int r = Aadc_SendHostCommand(handle, &c);
  // The reply is copied whether or not the command succeeded. When it was refused early, for
  // example in standby, the reply is just the words that were sent, so the result must be checked
  // first.
  if (reply) *reply = c;
  return r;
}

// ---- Open and close ---------------------------------------------------------------------------------

int HwlAadc_Open(HWL_HANDLE* handle, HwlProcessContext* context, uint32_t name, uint32_t mode, uint32_t* exist,
                 const AadcInitParams* init) {
  if (!handle || !exist) {
    Hwl_DebugPrint(kModule, 3, "HwlAadc_Open: NULL pointer\n");
    return HWL_ERROR_NULL_POINTER;
  }
  *handle = nullptr;
  if (!context || !context->frame) {
    Hwl_DebugPrint(kModule, 3, "HwlAadc_Open: Invalid handle\n");
    return HWL_ERROR_INVALID_HANDLE;
  }
  if (name != HWL_AADC_0 && name != HWL_AADC_1) {
    Hwl_DebugPrint(kModule, 3, "HwlAadc_Open: Invalid name %d\n", static_cast<int>(name));
    return HWL_ERROR_INVALID_NAME;
  }
  if (mode > HWL_MODE_EXCLUSIVE) {
    Hwl_DebugPrint(kModule, 3, "HwlAadc_Open: Invalid mode parameter\n");
    return HWL_ERROR_INVALID_PARAMETER;
  }
  // Flags count only for the first name, and a null init means 0. Flags 5 pass, 2 or 6 are
  // answered as not supported, and 8 is invalid.
  const uint32_t init_flags = name == HWL_AADC_0 && init ? init->flags : 0;
  if (init_flags & ~7u) {
    Hwl_DebugPrint(kModule, 3, "HwlAadc_Open, Invalid initialization parameter\n");
    return HWL_ERROR_INVALID_PARAMETER;
  }
  if (init_flags & 2u) {
    Hwl_DebugPrint(kModule, 3, "HwlAadc_Open, feature not supported\n");
    return HWL_ERROR_FEATURE_NOT_SUPPORTED;
  }
  const uint32_t chip = context->frame->chip;
  AadcProcessArea* area = Aadc_ProcessArea(context);
  AadcInstance* instances = Aadc_Instances(context->frame);
  AadcInstance* inst = &instances[name - 1];
  AadcHandle* h = &area->handle[name - 1];

  // Serialises opening and closing on the chip until return, including the clean-up in fail. That
  // is why the component mutex can be created below without a race.
  VyrCoreStepMutexGuard open_lock(AadcOpenLockKey(chip));
  if (!open_lock.held()) {
    Hwl_DebugPrint(
        kModule, 3, "%s",
        open_lock.status() == 1 ? "HwlAadc_Open: Mutex create failure\n" : "HwlAadc_Open: Mutex lock failure\n");
    return HWL_ERROR_CORE_DRIVER;
  }
  if (!area->mutex && !(area->mutex = VyrCore_MutexCreate(AadcComponentKey(chip)))) {
    Hwl_DebugPrint(kModule, 3, "HwlAadc_Open: Mutex create failure\n");
    return HWL_ERROR_CORE_DRIVER;
  }
  VyrCoreMutexGuard lock(VyrCore_MutexMadeOnce(&area->mutex, AadcComponentKey(chip)));
  VyrCoreMutexGuard* hlock = nullptr;
  bool started = false;
  // Every failure from here releases in reverse order what it took.
  auto fail = [&](int code) {
    // Both mutexes must be released before stop_monitor, since the thread needs them to finish its
    // pass and report its end. hlock stays null until the handle mutex has been taken.
    if (hlock) hlock->release();
    lock.release();
    if (started) stop_monitor(h);
    if (h->open_count == 0) {
      h->type_word = 0;
      HwlAudioMutexForget(&h->mutex);
    }
    if (area->open_count == 0) HwlAudioMutexForget(&area->mutex);
    return code;
  };
  if (!lock.held()) {
    Hwl_DebugPrint(kModule, 3, "HwlAadc_Open: Mutex lock failure\n");
    return fail(HWL_ERROR_CORE_DRIVER);
  }
  // Exclusive use works both ways: an exclusive instance refuses every further open, and an
  // exclusive request is refused once the instance is open in any mode.
  if (inst->open_count != 0 && (inst->mode == HWL_MODE_EXCLUSIVE || mode == HWL_MODE_EXCLUSIVE)) {
    Hwl_DebugPrint(kModule, 3, "HwlAadc_Open: Inst not shared\n");
    return fail(HWL_ERROR_NOT_SHARED);
  }
  if (!h->mutex && !(h->mutex = VyrCore_MutexCreate(0))) {
    Hwl_DebugPrint(kModule, 3, "HwlAadc_Open: Mutex create failure\n");
    return fail(HWL_ERROR_CORE_DRIVER);
  }
  VyrCoreMutexGuard handle_lock(VyrCore_MutexMadeOnce(&h->mutex, 0));
  hlock = &handle_lock;
  if (!handle_lock.held()) {
    Hwl_DebugPrint(kModule, 3, "HwlAadc_Open: Mutex lock failure\n");
    return fail(HWL_ERROR_CORE_DRIVER);
  }
  const bool first = inst->open_count == 0;
  if (!first) {
    *exist = 1;
  } else {
    *exist = 0;
    *inst = AadcInstance{};
    inst->index = name - 1;
    inst->name = name;
    inst->mode = mode;
    // Leaves low power before the engine is set up, because the host commands are refused while
    // the low_power word is 1.
    const int r = set_low_power(inst, 2, chip);
    if (r != 0) {
      Hwl_DebugPrint(kModule, 3, "HwlAadc_Open: Aadc_SetLowPowerState failure\n");
      return fail(r);
    }
  }
  // First open of this record in the process, whether or not the instance was open before.
  if (h->open_count == 0) {
    h->type_word = kAadcTypeWord;
    h->context = context;
    h->connected = 0;
    h->instances = instances;
    h->instance = inst;
    if (name == HWL_AADC_0) {
      for (AadcNotifySlot& s : h->slot) s = {};
      for (uint64_t& t : h->delivered) t = 0;
      h->enabled_mask = 0;
      if (load(&h->run) != 1) {
        // Cleared before the thread exists, so an alive flag seen later can only come from the new
        // thread.
        store(&h->alive, 0);
        h->thread = VyrCore_TaskCreate(Aadc_MonitorThread, h, VYRCORE_PRIO_40);
        if (!h->thread) {
          Hwl_DebugPrint(kModule, 3, "HwlAadc_Open(), Monitor thread creation failed\n");
          return fail(HWL_ERROR_CORE_DRIVER);
        }
        // Setting the flag after the creation is in time, because the handle mutex is still held
        // and the thread must pass it before it first tests run.
        store(&h->run, 1);
        started = true;
        Hwl_AddStopHook(context, monitor_stop_hook, h);
      }
    }
  }
  // Later opens leave the engine as it is: their init flags are validated but have no effect on
  // the settings in use.
  if (first && name == HWL_AADC_0) {
    const int r = initialise_engine(h, inst, init_flags);
    if (r != 0) {
      Hwl_DebugPrint(kModule, 3, "HwlAadc_Open: Initialization failure\n");
      return fail(r);
    }
  }
  // The last step that can fail, so the failure path has no resource to free.
  if (VyrCore_HwResourceAlloc(chip, HWL_AADC, 0, resource_id(inst, name)) != 0) {
    Hwl_DebugPrint(kModule, 3, "HwlAadc_Open: VyrCore_HwResourceAlloc() failed\n");
    return fail(HWL_ERROR_CORE_DRIVER);
  }
  // Only a complete open is counted; fail depends on these three still being unchanged.
  ++area->open_count;
  ++h->open_count;
  ++inst->open_count;
  *handle = h;
  return HWL_OK;
}

// Problems found on the way, such as a link or a stream still active, are reported but do not keep
// the handle open. Only a bad handle or a mutex that cannot be taken ends the call early.
int HwlAadc_Close(HWL_HANDLE handle) {
  AadcView v;
  if (!Aadc_GetContexts(handle, &v, "HwlAadc_Close")) return HWL_ERROR_INVALID_HANDLE;
  AadcHandle* h = v.handle;
  AadcInstance* inst = v.instance;
  int rc = HWL_OK;
  VyrCoreStepMutexGuard open_lock(AadcOpenLockKey(v.chip));
  if (!open_lock.held()) {
    Hwl_DebugPrint(
        kModule, 3, "%s",
        open_lock.status() == 1 ? "HwlAadc_Close: Mutex create failure\n" : "HwlAadc_Close: Mutex lock failure\n");
    return HWL_ERROR_CORE_DRIVER;
  }
  // The process's last handle on the first name ends the monitor, before the mutexes below are
  // taken, because the thread needs them to finish.
  if (h->open_count == 1 && v.name == HWL_AADC_0) {
    rc = stop_monitor(h);
  }
  bool handle_free = false;
  {
    VyrCoreMutexGuard lock(VyrCore_MutexMadeOnce(&v.area->mutex, AadcComponentKey(v.chip)));
    VyrCoreMutexGuard hlock(VyrCore_MutexMadeOnce(&h->mutex, 0));
    if (!lock.held() || !hlock.held()) {
      Hwl_DebugPrint(kModule, 3, "HwlAadc_Close: Core Driver error\n");
      return HWL_ERROR_CORE_DRIVER;
    }
    if (v.area->open_count > 0) --v.area->open_count;
    if (h->open_count > 0) --h->open_count;
    if (inst->open_count > 0) --inst->open_count;
    handle_free = h->open_count == 0;
    if (handle_free && h->connected) {
      Hwl_DebugPrint(kModule, 3, "HwlAadc_Close: Still connected\r\n");
      // This result replaces one from stopping the monitor, while the failures after it keep
      // whatever error is already set.
      rc = HWL_ERROR_STILL_CONNECTED;
    }
    if (inst->open_count == 0) {
      if (inst->streaming) {
        Hwl_DebugPrint(kModule, 3, "HwlAadc_Close: Still streaming\n");
        if (rc == HWL_OK) rc = HWL_ERROR_STILL_STREAMING;
      }
      // The shutdown command has to precede low power, which would refuse it.
      if (v.name == HWL_AADC_0 && Aadc_Command(handle, 2) != 0) {
        Hwl_DebugPrint(kModule, 3, "Aadc_Close(), Firmware close failure\n");
        Hwl_DebugPrint(kModule, 3, "HwlAadc_Close: Shutdown failure\n");
        if (rc == HWL_OK) rc = HWL_ERROR_FIRMWARE;
      }
      const int r = set_low_power(inst, 1, v.chip);
      if (r != 0) {
        Hwl_DebugPrint(kModule, 3, "HwlAadc_Close: Aadc_SetLowPowerState failure\n");
        if (rc == HWL_OK) rc = r;
      }
    }
    // Cleared while the mutexes are still held, so that later calls with this handle fail in
    // Aadc_GetContexts.
    if (handle_free) h->type_word = 0;
  }
  // Done only after the block above has released its guards; a mutex must not be forgotten while
  // it is held.
  if (handle_free) HwlAudioMutexForget(&h->mutex);
  if (v.area->open_count == 0) HwlAudioMutexForget(&v.area->mutex);
  if (VyrCore_HwResourceFree(v.chip, HWL_AADC, 0, resource_id(inst, v.name)) != 0) {
    Hwl_DebugPrint(kModule, 3, "HwlAadc_Close: VyrCore_HwResourceFree() failed\n");
    if (rc == HWL_OK) rc = HWL_ERROR_CORE_DRIVER;
  }
  return rc;
}

// ---- Links, start and stop ----------------------------------------------------------------------------

int HwlAadc_Connect(HWL_HANDLE handle, uint32_t type, HWL_HANDLE party) {
  return link(handle, type, party, true, "HwlAadc_Connect");
}

int HwlAadc_Disconnect(HWL_HANDLE handle, uint32_t type, HWL_HANDLE party) {
  return link(handle, type, party, false, "HwlAadc_Disconnect");
}

// For the first name, claims the converter if the input needs it and then sends commands 3, 33,
// 11, 34 and 7 in that order. Failures of 33 and 34 are only logged; the other three end the
// start.
int HwlAadc_StartTransfer(HWL_HANDLE handle, uint32_t kind) {
  AadcView v;
  if (!Aadc_GetContexts(handle, &v, "HwlAadc_StartTransfer")) return HWL_ERROR_INVALID_HANDLE;
  if (kind < 1 || kind > 6) return HWL_ERROR_INVALID_PARAMETER;
  if (v.name == HWL_AADC_0) {
    // Open can return before the thread has reported, so the start waits for it, up to 50 periods
    // of 10 ms. The wait comes before the component mutex, which the monitor needs for its passes.
    for (uint32_t i = 0; i < kAadcAlivePolls && load(&v.handle->alive) != 1; ++i) VyrCore_Sleep(kAadcMonitorPeriodMs);
    if (load(&v.handle->alive) != 1) {
      Hwl_DebugPrint(kModule, 3, "HwlAadc_StartTransfer(), Monitor thread did not start!\n");
      return HWL_ERROR_CORE_DRIVER;
    }
  }
  VyrCoreMutexGuard lock(VyrCore_MutexMadeOnce(&v.area->mutex, AadcComponentKey(v.chip)));
  if (!lock.held()) return HWL_ERROR_CORE_DRIVER;
  AadcInstance* inst = v.instance;
  // The second name has no engine work: only its streaming flag changes, here and in StopTransfer.
  if (v.name == HWL_AADC_1) {
    inst->streaming = 1;
    return HWL_OK;
  }
  const bool a2d = Aadc_InputUsesA2d(inst);
  const uint32_t source = Aadc_InputSource(inst);
  if (a2d) {
    const int r = Fw_SetA2DOwner(v.context, kAadcA2dOwner, source, 1);
    if (r != 0) return r;
  }
  // A start that fails gives the converter back: nothing streams from it.
  auto fail = [&](int r) {
    if (a2d) Fw_SetA2DOwner(v.context, kAadcA2dOwner, source, 0);
    return r;
  };
  int r = Aadc_Command(handle, 3, Aadc_InputKind(inst), source);
  if (r != 0) {
    Hwl_DebugPrint(kModule, 3, "Aadc_Start(), Firmware set input failed\n");
    return fail(r);
  }
  if (Aadc_Command(handle, 33) != 0) Hwl_DebugPrint(kModule, 3, "Aadc_Start(), Firmware reset failure\n");
  r = Aadc_Command(handle, 11);
  if (r != 0) {
    Hwl_DebugPrint(kModule, 3, "Aadc_Start(), Firmware start failure\n");
    return fail(r);
  }
  if (Aadc_Command(handle, 34) != 0) Hwl_DebugPrint(kModule, 3, "Aadc_Start(), Firmware acquire failure\n");
  r = Aadc_Command(handle, 7, inst->by_input[0]);
  if (r != 0) {
    Hwl_DebugPrint(kModule, 3, "Aadc_Start(), Firmware set output failed\n");
    return fail(r);
  }
  // Set only when the whole sequence has passed. InfoGet chooses its way of reading by this flag,
  // and Close reports it as still streaming.
  inst->streaming = 1;
  return HWL_OK;
}

int HwlAadc_StopTransfer(HWL_HANDLE handle, uint32_t kind) {
  AadcView v;
  if (!Aadc_GetContexts(handle, &v, "HwlAadc_StopTransfer")) return HWL_ERROR_INVALID_HANDLE;
  if (kind < 1 || kind > 6) return HWL_ERROR_INVALID_PARAMETER;
  VyrCoreMutexGuard lock(VyrCore_MutexMadeOnce(&v.area->mutex, AadcComponentKey(v.chip)));
  if (!lock.held()) return HWL_ERROR_CORE_DRIVER;
  AadcInstance* inst = v.instance;
  if (v.name == HWL_AADC_1) {
    inst->streaming = 0;
    return HWL_OK;
  }
  // The converter is given back before the stop command, so it is free even if that command fails.
  // The streaming flag then stays 1, and the last close reports it.
  if (Aadc_InputUsesA2d(inst)) Fw_SetA2DOwner(v.context, kAadcA2dOwner, Aadc_InputSource(inst), 0);
  const int r = Aadc_Command(handle, 12);
  if (r != 0) return r;
  inst->streaming = 0;
  return HWL_OK;
}

// ---- Power ----------------------------------------------------------------------------------------------

int HwlAadc_SetLowPowerState(HWL_HANDLE handle, uint32_t state) {
  AadcView v;
  if (!Aadc_GetContexts(handle, &v, "HwlAadc_SetLowPowerState")) return HWL_ERROR_INVALID_HANDLE;
  if (state != 1 && state != 2) return 5;
  VyrCoreMutexGuard lock(VyrCore_MutexMadeOnce(&v.area->mutex, AadcComponentKey(v.chip)));
  if (!lock.held()) return HWL_ERROR_CORE_DRIVER;
  return set_low_power(v.instance, state, v.chip);
}

// Event 1 enters low power and event 2 leaves it, each only if the state differs, so repeated
// events do not touch the block power again. Other events are answered with success and change
// nothing.
int Aadc_PMNotifier(HWL_HANDLE handle, uint32_t event) {
  AadcView v;
  if (!Aadc_GetContexts(handle, &v, "Aadc_PMNotifier")) return HWL_ERROR_INVALID_HANDLE;
  VyrCoreMutexGuard lock(VyrCore_MutexMadeOnce(&v.area->mutex, AadcComponentKey(v.chip)));
  if (!lock.held()) return HWL_ERROR_CORE_DRIVER;
  if (event == 1 && v.instance->low_power != 1) set_low_power(v.instance, 1, v.chip);
  if (event == 2 && v.instance->low_power) set_low_power(v.instance, 2, v.chip);
  return HWL_OK;
}

int Aadc_GetInstanceName(HWL_HANDLE handle, uint32_t* name) {
  AadcView v;
  if (!Aadc_GetContexts(handle, &v, "Aadc_GetInstanceName")) return HWL_ERROR_INVALID_HANDLE;
  if (!name) return HWL_ERROR_NULL_POINTER;
  *name = v.name;
  return HWL_OK;
}

// ---- Notifications --------------------------------------------------------------------------------------

int HwlAadc_InfoNotify(HWL_HANDLE handle, HwlAadcInfoCallback callback, void* user, uint32_t mask) {
  AadcView v;
  if (!Aadc_GetContexts(handle, &v, "HwlAadc_InfoNotify")) return HWL_ERROR_INVALID_HANDLE;
  if (mask < 1 || mask > 7) return HWL_ERROR_INVALID_PARAMETER;
  if (v.name == HWL_AADC_1) return HWL_ERROR_INVALID_NAME;
  AadcHandle* h = v.handle;
  VyrCoreMutexGuard lock(VyrCore_MutexMadeOnce(&h->mutex, 0));
  if (!lock.held()) return HWL_ERROR_CORE_DRIVER;
  // Mask bit n - 1 selects kind n: a mask of 5 changes kinds 1 and 3 and leaves kind 2 alone. A
  // callback already installed is replaced, and a null callback empties the slot.
  for (uint32_t kind = 1; kind <= 3; ++kind) {
    if (!(mask & (1u << (kind - 1)))) continue;
    AadcNotifySlot& s = h->slot[kind - 1];
    if (callback) {
      if (s.callback) Hwl_DebugPrint(kModule, 5, "HwlAadc_InfoNotify(), Callback already Installed\n");
      s = {callback, kind, user};
    } else {
      s = {};
    }
  }
  // Installing adds bits and removing takes them away. With 1 enabled, installing with mask 4
  // gives 5; removing with mask 1 then leaves 4.
  h->enabled_mask = callback ? h->enabled_mask | mask : h->enabled_mask & ~mask;
  return HWL_OK;
}

int HwlAadc_InfoFilter(HWL_HANDLE handle, uint32_t mask) {
  AadcView v;
  if (!Aadc_GetContexts(handle, &v, "HwlAadc_InfoFilter")) return HWL_ERROR_INVALID_HANDLE;
  if (mask < 1 || mask > 7) return HWL_ERROR_INVALID_PARAMETER;
  if (v.name == HWL_AADC_1) return HWL_ERROR_INVALID_NAME;
  VyrCoreMutexGuard lock(VyrCore_MutexMadeOnce(&v.handle->mutex, 0));
  if (!lock.held()) return HWL_ERROR_CORE_DRIVER;
  // Replaces the whole mask instead of adding to it, and leaves the slots installed. With
  // callbacks on kinds 1 and 3, a filter of 4 silences kind 1 until a later mask includes it. An
  // enabled bit without a callback has no effect.
  v.handle->enabled_mask = mask;
  return HWL_OK;
}

// Reads the kind afresh and hands out a pointer into the instance, not a copy. The monitor and
// later calls write to the same word, so a caller that needs a stable value must copy it. After a
// bad kind or a failed reading the pointer is null.
int HwlAadc_InfoGet(HWL_HANDLE handle, uint32_t kind, uint32_t** value) {
  AadcView v;
  if (!Aadc_GetContexts(handle, &v, "HwlAadc_InfoGet")) return HWL_ERROR_INVALID_HANDLE;
  if (v.name == HWL_AADC_1) return HWL_ERROR_INVALID_NAME;
  if (!value) return HWL_ERROR_NULL_POINTER;
  *value = nullptr;
  if (kind < 1 || kind > 3) return HWL_ERROR_INVALID_PARAMETER;
  AadcInstance* inst = v.instance;
  uint32_t read = 0;
  if (kind == HWL_AADC_INFO_STANDARD && inst->streaming) {
    HwlAadc_GetStandard(handle, &read);
    VyrCoreMutexGuard lock(VyrCore_MutexMadeOnce(&v.area->mutex, AadcComponentKey(v.chip)));
    *value_word(inst, kind) = read;
  } else {
    VyrCoreMutexGuard lock(VyrCore_MutexMadeOnce(&v.area->mutex, AadcComponentKey(v.chip)));
    if (!lock.held()) return HWL_ERROR_CORE_DRIVER;
    // The same option numbers that the monitor reads for these kinds: 24 for status, 18 for pilot
    // and 26 for standard.
    const uint32_t option = kind == HWL_AADC_INFO_STATUS ? 24 : kind == HWL_AADC_INFO_PILOT ? 18 : 26;
    const int r = Aadc_GetConfigLocked(v, option, &read);
    if (r != 0) return r;
    *value_word(inst, kind) = kind == HWL_AADC_INFO_STANDARD ? read & 0xFFFF : read;
  }
  *value = value_word(inst, kind);
  return HWL_OK;
}

// Checks the handle first, so a bad one gets its own error; a valid one is answered as not
// supported.
int HwlAadc_DownloadMicrocode(HWL_HANDLE handle) {
  AadcView v;
  if (!Aadc_GetContexts(handle, &v, "HwlAadc_DownloadMicrocode")) return HWL_ERROR_INVALID_HANDLE;
  return HWL_ERROR_NOT_SUPPORTED;
}

int DbgAadc_PrintStatus(HWL_HANDLE handle) {
  AadcView v;
  if (!Aadc_GetContexts(handle, &v, "DbgAadc_PrintStatus")) return HWL_ERROR_INVALID_HANDLE;
  // Prints only for an open instance and takes no lock, so the counts shown may stem from slightly
  // different moments.
  if (v.instance->open_count != 0) {
    Hwl_DebugPrint(
        kModule, 3, "DbgAadc_PrintStatus: instance-0x%lx, count-%d, %d, %d, connected-%d, streaming-%d, task id-0x%lx",
        static_cast<unsigned long>(reinterpret_cast<uintptr_t>(handle)), static_cast<int>(v.instance->open_count),
        static_cast<int>(v.area->open_count), static_cast<int>(v.handle->open_count),
        static_cast<int>(v.handle->connected), static_cast<int>(v.instance->streaming),
        static_cast<unsigned long>(reinterpret_cast<uintptr_t>(v.handle->thread)));
  }
  return HWL_OK;
}
