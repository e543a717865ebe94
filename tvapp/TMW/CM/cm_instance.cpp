// The channel map's instance as the channel agent sees it: its life cycle,
// the channel-map thread that runs one long job at a time (a tune, or one
// of the three scans), the tune job that tunes the front end and waits for
// the virtual channel table to confirm the channel, and the medium, band,
// signal and fine-tuning queries.
#include <algorithm>

#include "tvapp/BCM/bcm.h"
#include "tvapp/BCM/sources/bcm_fe.h"
#include "tvapp/TMW/CM/cm_records.h"
#include "tvapp/TMW/CM/cm_scan.h"
#include "tvapp/TMW/CM/cm_psip_ops.h"
#include "tvapp/TMW/ace/tmw_handle_map.h"
#include "tvapp/TMW/ace/ace_queue.h"
#include "tvapp/TMW/ace/ace_nvm.h"
#include "tvapp/TMW/ace/ace_types.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/chiplib/os/os_thread.h"

namespace {

constexpr int32_t kInitExists = 1;
constexpr int32_t kInitNoResources = 2;

// Ticks of 10 ms for a wait of `ms`, rounded up.
int32_t ticks_of(uint32_t ms) { return static_cast<int32_t>((ms + 9) / 10); }

bool is_cm(uint32_t handle) { return ACE_HANDLE_MODULE(handle) == ACE_MODULE_CM; }

// Id 0 means that no event exists. Clearing the id lets release run after a partial CM_Initialize.
void delete_event(uint32_t* id) {
  if (*id != 0) VyrCore_EventDelete(*id);
  *id = 0;
}

// Waits on an OS event in rounds of step_ms for at most total_ms: 0 when it
// is set, 92 when the instance flags share a bit with the mask, 90 after
// the last round.
int32_t wait_rounds(CM_INSTANCE* inst, uint32_t event, int32_t auto_reset, uint32_t total_ms, uint32_t step_ms,
                    uint32_t flags_mask) {
  // Rounded up, so a total of 1000 ms in steps of 300 ms gives four rounds. A step of 0 gives one
  // round, and a total of 0 with a real step gives none, so 90 comes back at once.
  const uint32_t rounds = step_ms ? (total_ms + step_ms - 1) / step_ms : 1;
  for (uint32_t i = 0; i < rounds; ++i) {
    // The event is tested before the flags, so a report that arrives together with an abort still
    // counts.
    if (VyrCore_EventWait(event, auto_reset, ticks_of(step_ms)) == 0) return 0;
    uint32_t flags;
    {
      // The mutex is held just for the read. Holding it through the wait would block the callers
      // that set these flags.
      AceMutexGuard lock(&inst->mutex);
      flags = inst->flags;
    }
    if (flags & flags_mask) return CM_ERROR_ABORTED;
  }
  return 90;
}

void post_frequency_set(CM_INSTANCE* inst, int32_t transaction, const CmChannelKey& key, uint32_t physical,
                        uint32_t frequency) {
  const CmFrequencyEvent e{transaction, key.major, key.minor, static_cast<int32_t>(physical),
                           static_cast<int32_t>(frequency)};
  cm_post_event(inst, CM_EVENT_FREQUENCY_SET, sizeof e, &e);
}

// The tune of a channel that needs the front end: stops the running
// acquisition, tunes the channel's physical channel and, for a digital
// channel, starts the acquisition and waits for the virtual channel table.
void tune_physical(CM_INSTANCE* inst, const CmChannelKey& key, int32_t transaction, uint32_t psip) {
  CM_MAP* map = inst->map;
  // The old acquisition is stopped before the front end moves, and before the pending marks are
  // cleared below.
  cm_psip_stop_acquisition(psip);
  bool found = false, analog = false;
  uint32_t physical = 0, frequency = 0;
  int32_t medium = 0, modulation = 0;
  {
    AceMutexGuard lock(&map->mutex);
    map->batch_active = 0;
    medium = map->medium;
    // The end of this function takes a pending mark as the confirmation, so marks left by an
    // earlier batch must go first.
    cm_pending_clear(inst);
    // The resolution report of an earlier acquisition must not end this one's wait.
    VyrCore_EventReset(map->event_b);
    CM_VIRTUAL_CHANNEL* r = nullptr;
    found = cm_find_channel(inst, &key, &r) == 0;
    // Cleared when the channel is missing, so no stale record stays current after the failure.
    map->current = found ? r : nullptr;
    map->acquired_posted = 0;
    if (found) {
      analog = cm_is_analog(r);
      physical = r->physical_channel;
      if (cm_is_reserved_quota(r)) {
        cm_record_frequency(inst, r, 1, &frequency);
        modulation = 0;
      } else {
        // The medium code is passed as the plan number: medium 5 with physical channel 2 reads
        // entry 2 of the physical table. The map mutex is held here, hence the no_lock 1 on the
        // next line.
        cm_channel_frequency(inst, static_cast<uint32_t>(medium), physical, &frequency);
        cm_get_modulation(inst, physical, 1, &modulation);
      }
    }
  }
  // Media 0 and 5 select table 1, all others table 2.
  const int32_t vct_selection = medium == 0 || medium == 5 ? 1 : 2;
  if (!found) {
    cm_post_channel_acquired(inst, key.major, key.minor, transaction, CM_ERROR_NOT_FOUND);
    return;
  }
  // Set before the tune, so that the lock type already applies to it.
  BCM_SetLockType(inst->tuner, 2);
  if (cm_tune_frequency(inst, frequency, modulation) != 0) {
    cm_post_channel_acquired(inst, key.major, key.minor, transaction, CM_ERROR_TUNE);
    return;
  }
  // Posted only after the front end accepted the tune, so a listener sees this event before the
  // acquired event of the same transaction.
  post_frequency_set(inst, transaction, key, physical, frequency);
  // An analog channel has no virtual channel table to wait for, so it counts as acquired as soon
  // as it is tuned.
  if (analog) {
    cm_post_channel_acquired(inst, key.major, key.minor, transaction, 0);
    return;
  }
  const int32_t started = cm_psip_start_acquisition(psip, 1, vct_selection, static_cast<uint16_t>(physical));
  // Result 28 is handled like 0 throughout this function: the current channel is set and the job
  // goes on to wait.
  if (started == 0 || started == 28) cm_psip_set_current_channel(psip, transaction, key.major, key.minor);
  // Medium 4 does not wait for a table and reports success whatever the start returned. On other
  // media a failed start is passed on as the reason.
  if (medium == 4 || (started != 0 && started != 28)) {
    cm_post_channel_acquired(inst, key.major, key.minor, transaction, medium == 4 ? 0 : started);
    return;
  }
  constexpr uint32_t kAbortOrNewTune = CM_INSTANCE_ABORT | CM_INSTANCE_TUNE_REQUESTED;
  // Only a wait that ran its full time returns 90 and goes on to the second wait. A report, an
  // abort or a newer tune request leads straight to the final check.
  if (cm_wait_lock(inst, CM_CONFIRM_WAIT_MS, CM_CONFIRM_STEP_MS, kAbortOrNewTune) == 90) {
    int32_t extension = 0;
    cm_psip_timeout(psip, &extension);
    // The resolution report may never come: the wait ends with the engine's
    // resolution time and the extension, and takes the report it sees.
    const uint32_t limit = CM_RESOLUTION_TIMEOUT_MS + static_cast<uint32_t>(std::max(extension, 0));
    // The event resets itself when this wait takes it, unlike the one in cm_wait_lock.
    wait_rounds(inst, map->event_b, 1, limit, CM_CONFIRM_STEP_MS, kAbortOrNewTune);
  }
  // The check and the post share one hold of the map mutex, so an update that locks the same mutex
  // cannot confirm the channel in between. A wait cut short ends here too, so the replaced
  // transaction still gets its answer unless the update has confirmed it.
  AceMutexGuard lock(&map->mutex);
  if (cm_current_is_valid(inst) && map->current->pending) return;  // confirmed and reported by the update
  cm_post_channel_acquired(inst, key.major, key.minor, transaction, CM_ERROR_NOT_FOUND);
}

// The thread's state 6: tunes the requested channel.
void tune_job(CM_INSTANCE* inst) {
  CmChannelKey key;
  int32_t transaction;
  {
    // The request is copied and its flag cleared in one step. A flag seen later therefore belongs
    // to a newer request, which ends the waits and makes the thread run the job again.
    AceMutexGuard lock(&inst->mutex);
    key = inst->requested_key;
    inst->flags &= ~CM_INSTANCE_TUNE_REQUESTED;
    inst->current_key = key;
    transaction = inst->transaction;
  }
  const uint32_t psip = cm_psip_handle(inst);
  CM_MAP* map = inst->map;
  uint32_t physical = 0;
  {
    AceMutexGuard lock(&map->mutex);
    map->tune_transaction = transaction;
    CM_VIRTUAL_CHANNEL* r = nullptr;
    // An unknown channel is answered before the acquisition or the tuner is touched, so the
    // present channel goes on.
    if (cm_find_channel(inst, &key, &r) != 0) {
      cm_post_channel_acquired(inst, key.major, key.minor, transaction, CM_ERROR_NOT_FOUND);
      return;
    }
    // Another channel of the multiplex that the running batch confirmed:
    // the front end stays where it is.
    const bool fast = cm_current_is_valid(inst) && map->current != r &&
                      map->current->physical_channel == r->physical_channel && r->pending;
    // 0xFFFFFFFF marks the full tune. It is only noted here and runs after the scope ends, because
    // tune_physical takes the map mutex itself and then waits for a long time.
    if (!fast) {
      physical = 0xFFFFFFFFu;
    } else {
      map->current = r;
      // This path posts the acquired event itself further down; the full tune clears the flag
      // instead.
      map->acquired_posted = 1;
      physical = r->physical_channel;
    }
  }
  if (physical == 0xFFFFFFFFu) {
    tune_physical(inst, key, transaction, psip);
    return;
  }
  cm_psip_set_current_channel(psip, transaction, key.major, key.minor);
  uint32_t frequency = 0, format = 0;
  // The event carries the frequency the tuner is really on, since no tune took place and the map
  // was not asked.
  BCM_GetFrequency(inst->tuner, &frequency, &format);
  post_frequency_set(inst, transaction, key, physical, frequency);
  cm_post_channel_acquired(inst, key.major, key.minor, transaction, 0);
}

void cm_thread(void* arg) {
  CM_INSTANCE* inst = static_cast<CM_INSTANCE*>(arg);
  {
    AceMutexGuard lock(&inst->mutex);
    inst->thread_state = CM_THREAD_IDLE;
  }
  // Tells CM_Initialize that the thread is running and idle.
  VyrCore_EventSet(inst->ack_event);
  bool exit = false;
  while (!exit) {
    // Sleeps without a limit; the wait consumes the wake-up.
    VyrCore_EventWait(inst->map->wake, 1, -1);
    // Runs jobs until the state holds no more work. The state is read again after each job, so a
    // request made during a job is served even if its wake-up was already consumed.
    for (;;) {
      int32_t state;
      {
        AceMutexGuard lock(&inst->mutex);
        state = inst->thread_state;
      }
      if (state >= CM_THREAD_IDLE && state <= CM_THREAD_ENDED) break;
      // Jobs run without the instance mutex, so callers can meanwhile set the abort flag or a new
      // request.
      switch (state) {
        case CM_THREAD_FULL_SCAN: CMCS_ChannelScan(inst); break;
        case CM_THREAD_SINGLE_SCAN: CMCS_ChannelDiscovery(inst); break;
        case CM_THREAD_AUTODETECT_SCAN: CMCS_AutoDetect(inst); break;
        case CM_THREAD_TUNE: tune_job(inst); break;
        case CM_THREAD_PAUSE_REQUEST: {
          AceMutexGuard lock(&inst->mutex);
          inst->thread_state = CM_THREAD_PAUSED;
          VyrCore_EventSet(inst->ack_event);
          // The pause is answered: a start and a new pause request may
          // follow at once, and the end of this round must not take the
          // new request for this one.
          continue;
        }
        case CM_THREAD_EXIT_REQUEST: exit = true; break;
        // An unknown state falls back to idle; otherwise this loop would spin on it.
        default: {
          AceMutexGuard lock(&inst->mutex);
          inst->thread_state = CM_THREAD_IDLE;
          break;
        }
      }
      AceMutexGuard lock(&inst->mutex);
      // An unchanged state means that nobody asked for something else during the job. Had a caller
      // stored a new state, setting idle here would lose that request.
      if (inst->thread_state == state) {
        // A tune requested while this one ran runs next.
        if (state == CM_THREAD_TUNE && (inst->flags & CM_INSTANCE_TUNE_REQUESTED)) continue;
        inst->thread_state = CM_THREAD_IDLE;
      } else if (state == CM_THREAD_TUNE) {
        // A scan or a pause replaced the tune while it ran. CM_StartScan leaves the reset to this
        // place in that case, because the job was still using the current channel. The instance
        // mutex is already held, hence the 0.
        cm_reset_current(inst, 1, 0);
      }
      if (exit) break;
    }
  }
  {
    AceMutexGuard lock(&inst->mutex);
    // The state is final before the event is set, since CM_Terminate deletes the thread as soon as
    // it wakes.
    inst->thread_state = CM_THREAD_ENDED;
  }
  VyrCore_EventSet(inst->ack_event);
}

// Pauses the thread after its job; the instance mutex is not held while
// the caller waits, since the thread needs it to end the job.
void pause_thread(CM_INSTANCE* inst) {
  if (!inst->thread) return;
  {
    AceMutexGuard lock(&inst->mutex);
    if (inst->thread_state == CM_THREAD_PAUSED) return;
    // The event stays set after earlier waits, for example the one in CM_Initialize. Without this
    // reset the wait below would return before the thread had paused.
    VyrCore_EventReset(inst->ack_event);
    // Makes a running job give up early: wait_rounds sees the flag after at most one more step.
    inst->flags |= CM_INSTANCE_ABORT;
    inst->thread_state = CM_THREAD_PAUSE_REQUEST;
    VyrCore_EventSet(inst->map->wake);
  }
  VyrCore_EventWait(inst->ack_event, 0, -1);
  AceMutexGuard lock(&inst->mutex);
  // Cleared again so that the next job's waits are not cut short.
  inst->flags &= ~CM_INSTANCE_ABORT;
}

// Frees the OS objects of CM_Initialize and the instance.
void release(CM_INSTANCE* inst) {
  // The thread must not be running any more, since it sleeps on wake. The instance goes last
  // because its fields are read up to that point.
  delete_event(&inst->map->event_a);
  delete_event(&inst->map->event_b);
  delete_event(&inst->map->wake);
  delete_event(&inst->ack_event);
  cm_destroy_instance(inst->handle);
}

// The medium code of a scan type; -1 for a type without one.
int32_t scan_medium(uint32_t type) {
  // Indexed by scan type: type 1 gives medium 6 and type 2 medium 5. Type 0 gives -1, as
  // autodetection has no fixed medium, and types from 7 on give -2.
  static constexpr int32_t kMedium[] = {-1, 6, 5, 0, 1, 3, 2};
  return type < 7 ? kMedium[type] : -2;
}

// A running tune may be replaced, but a scan or a paused thread may not. Callers hold the instance
// mutex, so that the state cannot change before they store their job.
bool accepts_jobs(const CM_INSTANCE* inst) {
  return inst->thread_state == CM_THREAD_IDLE || inst->thread_state == CM_THREAD_TUNE;
}

}  // namespace

// ---- Events and helpers ------------------------------------------------------------------

void cm_post_event(CM_INSTANCE* inst, uint32_t event, uint32_t length, const void* payload) {
  const uint32_t engine = handle_2_instance(inst->handle, ACE_MODULE_TMW);
  Ace_PostEvent(event, engine, 0, length, payload, nullptr, 1);
}

void cm_post_channel_acquired(CM_INSTANCE* inst, int32_t major, int32_t minor, int32_t transaction, int32_t reason) {
  const CmAcquiredEvent e{transaction, major, minor, reason};
  cm_post_event(inst, CM_EVENT_CHANNEL_ACQUIRED, sizeof e, &e);
}

uint32_t cm_psip_handle(CM_INSTANCE* inst) { return handle_2_instance(inst->handle, ACE_MODULE_PSIP); }

// The event is not reset by the wait, so a report stays visible to later waits until something
// resets it.
int32_t cm_wait_lock(CM_INSTANCE* inst, uint32_t total_ms, uint32_t step_ms, uint32_t flags_mask) {
  return wait_rounds(inst, inst->map->event_a, 0, total_ms, step_ms, flags_mask);
}

// Pass 0 for a mutex that the caller already holds. The order is instance first, then map, as in
// the other functions that take both. The key {-2, -2} stands for no channel.
void cm_reset_current(CM_INSTANCE* inst, int32_t lock_map, int32_t lock_instance) {
  if (lock_instance) Ace_LockMutex(&inst->mutex);
  if (lock_map) Ace_LockMutex(&inst->map->mutex);
  inst->map->tune_transaction = 0;
  inst->map->current = nullptr;
  inst->flags &= ~CM_INSTANCE_TUNE_REQUESTED;
  inst->current_key = inst->requested_key = {-2, -2};
  inst->transaction = 0;
  if (lock_map) Ace_UnlockMutex(&inst->map->mutex);
  if (lock_instance) Ace_UnlockMutex(&inst->mutex);
}

// ---- Life cycle ------------------------------------------------------------------------------

int32_t CM_Initialize(uint32_t map_id, int32_t capacity, uint32_t* handle) {
  // Set first, so that each failure below leaves the caller with an invalid handle.
  if (handle) *handle = 0xFFFFFFFFu;
  // There is a single instance; a second call fails until CM_Terminate has run.
  if (cm_instance(ACE_MAKE_HANDLE(ACE_MODULE_CM, 0))) return kInitExists;
  uint32_t h = 0;
  if (cm_create_instance(map_id, capacity, &h) != 0) return kInitNoResources;
  CM_INSTANCE* inst = cm_instance(h);
  CM_MAP* map = inst->map;
  map->event_a = VyrCore_EventCreate(0, 0);
  map->event_b = VyrCore_EventCreate(0, 0);
  map->wake = VyrCore_EventCreate(0, 0);
  inst->ack_event = VyrCore_EventCreate(0, 0);
  if (!map->event_a || !map->event_b || !map->wake || !inst->ack_event) {
    release(inst);
    return kInitNoResources;
  }
  // Created after the events, because the thread uses ack_event and wake as soon as it runs.
  inst->thread = VyrCore_TaskCreate(cm_thread, inst, VYRCORE_PRIO_40);
  if (!inst->thread) {
    release(inst);
    return kInitNoResources;
  }
  // Returns only once the thread has set itself idle. A job stored before that could be
  // overwritten by the thread's first assignment.
  VyrCore_EventWait(inst->ack_event, 0, -1);
  if (handle) *handle = h;
  return 0;
}

int32_t CM_Start(uint32_t handle) {
  if (!is_cm(handle)) return CM_ERROR_BAD_HANDLE;
  CM_INSTANCE* inst = cm_instance(handle);
  if (!inst || inst->state == CM_LIFE_STARTED) return 0;
  {
    AceMutexGuard lock(&inst->mutex);
    // Ends a pause. No wake-up is needed, since idle holds no work and the next request sets the
    // event itself.
    inst->thread_state = CM_THREAD_IDLE;
  }
  inst->state = CM_LIFE_STARTED;
  return 0;
}

int32_t CM_Stop(uint32_t handle) {
  if (!is_cm(handle)) return CM_ERROR_BAD_HANDLE;
  CM_INSTANCE* inst = cm_instance(handle);
  if (!inst || inst->state == CM_LIFE_STOPPED) return 0;
  // The thread is paused first, so that no job can start an acquisition after the stop below or
  // set the current channel after the reset.
  pause_thread(inst);
  cm_psip_stop_acquisition(cm_psip_handle(inst));
  cm_reset_current(inst, 1, 1);
  inst->state = CM_LIFE_STOPPED;
  return 0;
}

int32_t CM_Standby(uint32_t handle, int32_t enter) {
  if (!is_cm(handle)) return CM_ERROR_BAD_HANDLE;
  CM_INSTANCE* inst = cm_instance(handle);
  if (!inst) return 0;
  if (enter == 1) {
    CM_Stop(handle);
    // CM_Stop leaves the state at stopped, so standby is written after it. CM_Start later accepts
    // it, as it turns away only the started state.
    inst->state = CM_LIFE_STANDBY;
  } else {
    CM_Start(handle);
    inst->state = CM_LIFE_STARTED;
  }
  return 0;
}

int32_t CM_Terminate(uint32_t handle) {
  if (!is_cm(handle)) return CM_ERROR_BAD_HANDLE;
  CM_INSTANCE* inst = cm_instance(handle);
  if (!inst) return 0;
  if (inst->thread) {
    CM_Stop(handle);
    // The pause in CM_Stop leaves this event set. Without the reset the wait below would end at
    // once, and the thread would be deleted while still running.
    VyrCore_EventReset(inst->ack_event);
    {
      AceMutexGuard lock(&inst->mutex);
      inst->thread_state = CM_THREAD_EXIT_REQUEST;
    }
    VyrCore_EventSet(inst->map->wake);
    VyrCore_EventWait(inst->ack_event, 0, -1);
    VyrCore_TaskDelete(inst->thread);
    // The events and the instance are released only after the thread is gone.
    inst->thread = nullptr;
  }
  release(inst);
  return 0;
}

int32_t CM_Restart(uint32_t handle) {
  if (!is_cm(handle)) return CM_ERROR_BAD_HANDLE;
  CM_INSTANCE* inst = cm_instance(handle);
  // A stopped or standby instance is left as it is; a restart never starts it.
  if (!inst || inst->state != CM_LIFE_STARTED) return 0;
  CM_Stop(handle);
  CM_Start(handle);
  return 0;
}

int32_t CM_RestartEx(uint32_t handle, uint32_t, uint32_t) { return CM_Restart(handle); }

// ---- Tuning ------------------------------------------------------------------------------------

int32_t CM_SetChannel(uint32_t handle, int32_t transaction, int32_t major, int32_t minor) {
  if (!is_cm(handle)) return CM_ERROR_BAD_HANDLE;
  // -2 is the one negative minor number that is accepted.
  if (major < 0 || (minor < 0 && minor != -2)) return CM_ERROR_NULL_POINTER;
  CM_INSTANCE* inst = cm_instance(handle);
  if (!inst || !inst->thread) return 0;
  AceMutexGuard lock(&inst->mutex);
  if (!accepts_jobs(inst)) return CM_ERROR_BUSY;
  // Key, flag, transaction and state change under one lock, so the job never sees half a request.
  // If a tune is already running, its waits end on the flag and the thread runs the job again with
  // the newest request; requests in between are dropped.
  inst->requested_key = {major, minor};
  inst->flags |= CM_INSTANCE_TUNE_REQUESTED;
  inst->transaction = transaction;
  inst->thread_state = CM_THREAD_TUNE;
  VyrCore_EventSet(inst->map->wake);
  return 0;
}

int32_t CM_GetCurrentVirtualChannel(uint32_t handle, CmChannelKey* key) {
  if (!is_cm(handle)) return CM_ERROR_BAD_HANDLE;
  if (!key) return CM_ERROR_NULL_POINTER;
  *key = {-2, -2};
  CM_INSTANCE* inst = cm_instance(handle);
  if (!inst) return 0;
  // This is the key the tune job last took up, whether or not the channel was acquired. It is {-2,
  // -2} after a reset.
  AceMutexGuard lock(&inst->mutex);
  *key = inst->current_key;
  return 0;
}

int32_t CM_TuneByFrequency(uint32_t handle, uint32_t frequency, int32_t modulation) {
  if (!is_cm(handle)) return CM_ERROR_BAD_HANDLE;
  CM_INSTANCE* inst = cm_instance(handle);
  if (!inst) return CM_ERROR_NOT_INITIALISED;
  {
    AceMutexGuard lock(&inst->mutex);
    // Stricter than accepts_jobs: this call tunes on the caller's thread, so it must not meet a
    // tune that is already running.
    if (inst->thread_state != CM_THREAD_IDLE) return CM_ERROR_BUSY;
  }
  return cm_tune_frequency(inst, frequency, modulation);
}

// ---- Scans ---------------------------------------------------------------------------------------

int32_t CM_StartScan(uint32_t handle, uint32_t type, int32_t value, int32_t mode_a, int32_t mode_b) {
  if (!is_cm(handle)) return CM_ERROR_BAD_HANDLE;
  const int32_t medium = scan_medium(type);
  if (medium == -2) return CM_ERROR_BAD_SCAN_TYPE;
  CM_INSTANCE* inst = cm_instance(handle);
  if (!inst || !inst->thread) return 0;
  AceMutexGuard lock(&inst->mutex);
  if (!accepts_jobs(inst)) return CM_ERROR_BUSY;
  // Only when idle. If a tune is running, it still uses the current channel, and the thread does
  // the reset when that job ends.
  if (inst->thread_state == CM_THREAD_IDLE) cm_reset_current(inst, 1, 0);
  if (type == 0) {
    inst->thread_state = CM_THREAD_AUTODETECT_SCAN;
  } else {
    inst->thread_state = CM_THREAD_FULL_SCAN;
    inst->scan_medium = medium;
    inst->scan_value = value;
    // Modes 1 and 0 give 0, modes 0 and 1 give 1, and all other pairs give 2.
    inst->scan_mode = (mode_a == 1 && mode_b == 0) ? 0 : (mode_a == 0 && mode_b == 1) ? 1 : 2;
  }
  // An abort left from an earlier scan would otherwise still be set when the new one starts.
  inst->flags &= ~CM_INSTANCE_ABORT;
  VyrCore_EventSet(inst->map->wake);
  return 0;
}

int32_t CM_AbortScan(uint32_t handle, uint32_t) {
  if (!is_cm(handle)) return CM_ERROR_BAD_HANDLE;
  CM_INSTANCE* inst = cm_instance(handle);
  if (!inst) return 0;
  AceMutexGuard lock(&inst->mutex);
  const int32_t s = inst->thread_state;
  // Only scans are aborted; a running tune goes on. The call returns without waiting for the scan
  // to end.
  if (s == CM_THREAD_FULL_SCAN || s == CM_THREAD_SINGLE_SCAN || s == CM_THREAD_AUTODETECT_SCAN) {
    inst->flags |= CM_INSTANCE_ABORT;
  }
  return 0;
}

int32_t CM_ScanSingleChannel(uint32_t handle, uint32_t physical_channel, uint32_t type) {
  if (!is_cm(handle)) return CM_ERROR_BAD_HANDLE;
  CM_INSTANCE* inst = cm_instance(handle);
  if (!inst || !inst->thread) return 0;
  AceMutexGuard lock(&inst->mutex);
  if (!accepts_jobs(inst)) return CM_ERROR_BUSY;
  // Taken after the instance mutex, the same order as in cm_reset_current.
  AceMutexGuard map_lock(&inst->map->mutex);
  if (type == 0 || type > 6) return CM_ERROR_BAD_SCAN_TYPE;
  const int32_t medium = inst->map->medium;
  const bool by_medium = type <= 2;
  // Types 1 and 2 need medium 5, 6 or none; types 3 to 6 need any medium except 5 and 6. Medium
  // 255 fits both groups.
  const bool medium_fits = by_medium ? (medium == 5 || medium == 6 || medium == 255) : (medium != 5 && medium != 6);
  if (!medium_fits) return 1;
  // Both mutexes are already held, hence the two zeros.
  if (inst->thread_state == CM_THREAD_IDLE) cm_reset_current(inst, 0, 0);
  // A map without a medium takes the one of the scan type, so type 2 makes it medium 5. A medium
  // already chosen is kept.
  if (medium == 255) inst->map->medium = scan_medium(type);
  inst->thread_state = CM_THREAD_SINGLE_SCAN;
  // For a single-channel scan this field carries the low 16 bits of the physical channel, not a
  // medium code.
  inst->scan_medium = static_cast<int32_t>(physical_channel & 0xFFFF);
  inst->flags &= ~CM_INSTANCE_ABORT;
  VyrCore_EventSet(inst->map->wake);
  return 0;
}

// ---- Front end, medium and band ------------------------------------------------------------------

int32_t CM_SetAFT(uint32_t handle, int32_t tuner) {
  if (!is_cm(handle)) return CM_ERROR_BAD_HANDLE;
  CM_INSTANCE* inst = cm_instance(handle);
  if (!inst) return CM_ERROR_NOT_INITIALISED;
  // Besides the fine tuning, this selects the tuner that the later tunes and signal queries of the
  // instance use.
  inst->tuner = tuner;
  uint32_t enabled = 0;
  BCM_IsAFTEnabled(tuner, &enabled);
  if (enabled != 1) BCM_EnableAFT(tuner);
  return 0;
}

int32_t CM_GetSignalQuality(uint32_t handle, uint8_t* quality) {
  if (!is_cm(handle)) return CM_ERROR_BAD_HANDLE;
  if (!quality) return CM_ERROR_NULL_POINTER;
  CM_INSTANCE* inst = cm_instance(handle);
  if (!inst) return CM_ERROR_NO_QUALITY;
  AceMutexGuard lock(&inst->mutex);
  AceMutexGuard map_lock(&inst->map->mutex);
  // Without a valid current channel there is no reading, even if the tuner happens to be locked.
  if (!cm_current_is_valid(inst)) return CM_ERROR_NO_QUALITY;
  BcmSignalQuality record{};
  if (BCM_GetSignalQuality(inst->tuner, &record) != 0) return CM_ERROR_NO_QUALITY;
  *quality = static_cast<uint8_t>(record.Bar & 0xFF);
  return 0;
}

namespace {

// The common start of the medium queries: the handle, the out-pointer,
// the map's medium code.
int32_t medium_code(uint32_t handle, const void* out, int32_t* code) {
  if (!is_cm(handle)) return CM_ERROR_BAD_HANDLE;
  if (!out) return CM_ERROR_NULL_POINTER;
  CM_INSTANCE* inst = cm_instance(handle);
  if (!inst) return CM_ERROR_NOT_INITIALISED;
  AceMutexGuard lock(&inst->map->mutex);
  *code = inst->map->medium;
  return 0;
}

}  // namespace

int32_t CM_GetRfBand(uint32_t handle, int32_t* band) {
  int32_t code = 0;
  if (const int32_t r = medium_code(handle, band, &code); r != 0) return r;
  // Codes 2 and 3 swap: code 2 is band 3 and code 3 is band 2. No medium counts as band 0, while
  // codes 5 and 6 have no band and give an error.
  switch (code) {
    case 0:
    case 255: *band = 0; return 0;
    case 1: *band = 1; return 0;
    case 2: *band = 3; return 0;
    case 3: *band = 2; return 0;
    default: return CM_ERROR_NULL_POINTER;
  }
}

int32_t CM_GetMedium(uint32_t handle, int32_t* cable) {
  int32_t code = 0;
  // The out-pointer is passed only for its null check; the code lands in the local variable.
  if (const int32_t r = medium_code(handle, cable, &code); r != 0) return r;
  if (code == 6) {
    *cable = 1;
  } else if (code == 5 || code == 255) {
    *cable = 0;
  } else {
    return CM_ERROR_NULL_POINTER;
  }
  return 0;
}

int32_t CM_SetMedium(uint32_t handle, int32_t cable, int32_t store) {
  if (!is_cm(handle)) return CM_ERROR_BAD_HANDLE;
  if (cable != 0 && cable != 1) return CM_ERROR_NULL_POINTER;
  CM_INSTANCE* inst = cm_instance(handle);
  if (!inst) return CM_ERROR_NOT_INITIALISED;
  {
    AceMutexGuard lock(&inst->map->mutex);
    const int32_t code = cable ? 6 : 5;
    const bool change = inst->map->medium != code;
    inst->map->medium = code;
    // The header is written only for a real change that should last. With another store value the
    // medium applies until the instance is gone.
    if (store == 1 && change) {
      inst->header.medium = static_cast<uint32_t>(code);
      inst->header_dirty = 1;
      cm_store_write_header(inst);
    }
  }
  // Runs after the map mutex is released, and also when nothing was written.
  Ace_NvmFlushFile(BCM_NVM_ID_CM);
  return 0;
}

int32_t CM_GetMediumState(uint32_t handle, int32_t* kind, int32_t* cable) {
  if (!is_cm(handle)) return CM_ERROR_BAD_HANDLE;
  if (!kind || !cable) return CM_ERROR_NULL_POINTER;
  int32_t code = 0;
  if (const int32_t r = medium_code(handle, kind, &code); r != 0) return r;
  // Codes 0 to 4 are kind 2, with code 0 alone not counted as cable: code 3 gives kind 2 and cable
  // 1. Codes 5 and 6 are kind 1, and no medium is kind 3.
  if (code < 5) {
    *kind = 2;
    *cable = code != 0;
  } else if (code == 5 || code == 6) {
    *kind = 1;
    *cable = code == 6;
  } else if (code == 255) {
    *kind = 3;
    *cable = 0;
  } else {
    *kind = 0;
    *cable = 0;
  }
  return 0;
}
