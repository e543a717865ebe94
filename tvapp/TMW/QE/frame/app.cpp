// The engine's frame: the application thread, the per-path event workers,
// the dispatch of engine events, the event agent and the error report.
#include "tvapp/TMW/QE/frame/app.h"

#include <atomic>
#include <cstring>

#include "tvapp/TMW/QE/agents/agent_cc.h"
#include "tvapp/TMW/QE/agents/agent_channel.h"
#include "tvapp/TMW/QE/agents/agent_edm.h"
#include "tvapp/TMW/QE/agents/agent_pod.h"
#include "tvapp/TMW/QE/agents/agent_profile.h"
#include "tvapp/TMW/QE/agents/agent_psip.h"
#include "tvapp/TMW/QE/agents/agent_source.h"
#include "tvapp/TMW/QE/agents/agent_standby.h"
#include "tvapp/TMW/QE/agents/agent_streaming.h"
#include "tvapp/TMW/QE/api/tmw_api_mutex.h"
#include "tvapp/TMW/ace/ace_os.h"
#include "tvapp/TMW/ace/ace_queue.h"
#include "tvapp/chiplib/os/os_memory.h"
#include "tvapp/chiplib/os/os_sync.h"

namespace {

// Runs the engine from start to stop. The application thread opens an event queue and starts a
// worker for each path, then initialises the agents and settles into a loop that answers stop
// requests. Each worker takes events from its own queue and hands them to the agents under the API
// mutex, so handlers and API calls do not overlap. The ready and stop events carry the handshake
// between tmw_initialize or tmw_terminate and the application thread. The key filter is a flag
// with a short-lived thread that clears it, and both change under that same mutex.
constexpr const char* kFile = "app";
constexpr int32_t kForever = -1;
constexpr int32_t kKeyFilterTicks = 200;  // 2 s in ticks of 10 ms
constexpr int32_t kKeyRetryTicks = 10;    // 100 ms
constexpr uint32_t kKeyLockMs = 100;

// The handle table: two application handles, then the application thread.
uint32_t g_app_handles[APP_PATHS + 1];
// Indexed by path. start_path fills in the queue and the thread, and the worker itself raises and
// clears the two state words.
QeWorkerRecord p_module[APP_PATHS];

// Serves both directions: it tells tmw_initialize that the start is over, well or badly, and tells
// tmw_terminate that a stop request was seen.
uint32_t g_ready_event;
uint32_t g_stop_event;
uint32_t g_start_sem;
// Set by the application thread when it ends before the engine runs (its
// agents' start failed), so that tmw_initialize does not wait for ever.
std::atomic<bool> g_app_ended{false};

std::atomic<QeErrorObserver> g_error_observer{nullptr};

// The event agent (changed under the API mutex).
std::atomic<int32_t> g_ignore_keys{0};
// Null when no filter thread is to be stopped. It is cleared before the thread has ended, so it
// does not name a deleted thread.
std::atomic<VyrCore_TaskId> g_key_thread{nullptr};
uint32_t g_key_event;

// Caps the profile's count at the size of the tables: a profile of 1 starts the main path alone,
// one of 3 still starts 2.
uint32_t number_of_paths() {
  const uint32_t paths = profile_agent_get_num_paths();
  return paths < APP_PATHS ? paths : APP_PATHS;
}

// ---- Workers ---------------------------------------------------------------------------

void qe_path_worker(void* arg) {
  // The path number travels inside the pointer argument itself, so no memory has to outlive
  // start_path.
  const int32_t path = static_cast<int32_t>(reinterpret_cast<uintptr_t>(arg));
  const uint32_t handle = qe_app_handle(path);
  QeWorkerRecord& record = p_module[path];
  record.running = 1;
  record.preShutdown = 0;
  // Comes after the record is set up, so start_path returns with running already 1 and cannot
  // overtake these writes.
  VyrCore_SemUnlock(g_start_sem);

  for (;;) {
    // All four are cleared in each round. A payload pointer kept from the round before would be
    // freed a second time below.
    uint32_t timestamp = 0;
    uint32_t event = 0;
    uint32_t length = 0;
    void* payload = nullptr;
    const int r = Ace_WaitForEvent(handle, &timestamp, &event, &length, &payload, kForever);
    if (r != ACE_OK) {
      // The path receives no further events; its running word stays 1.
      qe_report_error(r, handle, kFile, __LINE__,
                      "Ace_WaitForEvent( appHandle, & timestamp, & event, & payloadlength, & ppayload, -1 )");
      break;
    }
    // Taken here, not in qe_dispatch_event. The worker goes on emptying its queue, so payloads
    // posted after this event are still freed.
    if (event == ACE_EVENT_PRE_SHUTDOWN) {
      record.preShutdown = 1;
      continue;
    }
    if (event == ACE_EVENT_SHUTDOWN) {
      record.running = 0;
      break;
    }
    // The mutex covers the handler and the release of the payload. The block is gone once the
    // handlers have returned, so an agent has to copy whatever it wants to keep.
    tmw_api_lock();
    if (record.preShutdown != 1) qe_dispatch_event(path, event, length, payload);
    if (payload) VyrCore_MemFree(payload);
    tmw_api_unlock();
  }
  VyrCore_TaskDelete(nullptr);
}

// Opens the path's queue and starts its worker, waiting until it runs.
void start_path(int32_t path) {
  const uint32_t handle = qe_app_handle(path);
  // Stored before the queue is opened, so the table holds the path's handle even when the path
  // ends up without a worker.
  g_app_handles[path] = handle;
  Ace_NullHook(1, handle);
  Ace_NullHook(1, ACE_MAKE_HANDLE(ACE_MODULE_ACE, static_cast<uint32_t>(path)));
  const int r = Ace_OpenEventQueue(handle, &p_module[path].queueID);
  if (r != ACE_OK) {
    qe_report_error(r, handle, kFile, __LINE__, "Ace_OpenEventQueue( appHandle, & p_module[ path ].queueID )");
    return;  // the path gets no worker
  }
  // There is one key event for the whole engine: when path 1 starts, this call replaces and
  // deletes the event made for path 0.
  event_agent_init(handle);
  p_module[path].running = 0;
  // One semaphore variable is enough because the paths are started one after another. It lives
  // only for this handshake.
  g_start_sem = VyrCore_SemCreate(0, 0);
  p_module[path].thread =
      VyrCore_TaskCreate(qe_path_worker, reinterpret_cast<void*>(static_cast<uintptr_t>(path)), VYRCORE_PRIO_40);
  if (!p_module[path].thread) {
    qe_report_error(QE_ERROR_OS, handle, kFile, __LINE__, "VyrCore_TaskCreate( qe_path_worker, path, 0x400000 )");
  } else {
    // Waited on only when the thread exists; without a worker nobody would unlock it and the start
    // would hang.
    VyrCore_SemLock(g_start_sem, kForever);
  }
  VyrCore_SemDelete(g_start_sem);
  g_start_sem = 0;
}

// ---- The application thread --------------------------------------------------------------

void qe_app_thread(void*) {
  const uint32_t paths = number_of_paths();
  for (uint32_t path = 0; path < paths; ++path) start_path(static_cast<int32_t>(path));

  standby_agent_init(APP_GET_APP_HANDLE(APP_MAIN));
  // Passes the address of the first table entry, so the agent can reach the other path's handle
  // behind it. The workers already run at this point and stay running if this call fails.
  const int32_t r = source_agent_init(&APP_GET_APP_HANDLE(APP_MAIN));
  if (r != 0) {
    qe_report_error(r, APP_GET_APP_HANDLE(APP_MAIN), kFile, __LINE__,
                    "source_agent_init( &APP_GET_APP_HANDLE( APP_MAIN ) )");
    // The engine does not run: tmw_initialize learns it from the flag and
    // answers the failure instead of waiting for ever.
    g_app_ended.store(true);
    // The flag has to be stored before this set: tmw_initialize reads it as soon as it wakes, and
    // would otherwise take the failure for a good start.
    VyrCore_EventSet(g_ready_event);
    VyrCore_TaskDelete(nullptr);
  }
  // Set before the priority is raised, so tmw_initialize may return while this thread still has
  // its starting priority.
  VyrCore_EventSet(g_ready_event);
  VyrCore_TaskSetPriority(nullptr, VYRCORE_PRIO_90);
  // For the rest of its life: each stop request is answered on the ready
  // event, on which tmw_terminate waits before it deletes this thread.
  for (;;) {
    if (VyrCore_EventWait(g_stop_event, 1, kForever) == 0) VyrCore_EventSet(g_ready_event);
  }
}

// ---- The key filter -------------------------------------------------------------------------

// Stops a running key-filter thread, unless the caller is that thread (it
// then ends by itself once it has left the API mutex).
void stop_key_thread() {
  // Reached in two ways. Called from the filter thread itself, it only forgets the thread. Called
  // from another thread, it also wakes the sleeper through the key event and deletes it.
  VyrCore_TaskId thread = g_key_thread.load();
  if (!thread) return;
  g_key_thread.store(nullptr);
  if (VyrCore_TaskIsCaller(thread)) return;
  // Ends the thread's wait early with an answer other than 1, on which the thread returns by
  // itself.
  VyrCore_EventSet(g_key_event);
  VyrCore_TaskDelete(thread);
}

void event_agent_key_thread(void*) {
  // An answer of 1 means the time ran out, the one case in which the full 2 s passed without a
  // cancel.
  if (VyrCore_EventWait(g_key_event, 0, kKeyFilterTicks) != 1) return;  // cancelled (or the wait failed)
  for (;;) {
    // The lock has a time limit because a caller that cancels this thread holds the mutex while it
    // waits for the thread to end. An endless lock here would leave each waiting for the other.
    if (Ace_LockMutexTimeout(tmw_api_mutex(), kKeyLockMs) == ACE_OK) {
      // Clears the flag and, through stop_key_thread, the stored thread id. The thread finds that
      // it is the caller there and so does not try to delete itself under the mutex.
      event_agent_ignore_keys(0);  // forgets this thread
      tmw_api_unlock();
      VyrCore_TaskDelete(nullptr);
    }
    // While the mutex stays taken, a round lasts up to 200 ms: 100 ms trying the lock and 100 ms
    // here, where a cancel is noticed.
    if (VyrCore_EventWait(g_key_event, 0, kKeyRetryTicks) != 1) return;  // cancelled meanwhile
  }
}

}  // namespace

// Answers a reference, so an entry can be assigned and its address handed to the agents as a
// table. The slot is not checked and has to be 0 to 2.
uint32_t& APP_GET_APP_HANDLE(int32_t slot) { return g_app_handles[slot]; }

// ---- Start and stop ------------------------------------------------------------------------

int32_t tmw_initialize() {
  // Reset first, or a failed earlier start would make this one look failed too.
  g_app_ended.store(false);
  g_ready_event = VyrCore_EventCreate(0, 0);
  if (!g_ready_event) return QE_ERROR_OS;
  g_stop_event = VyrCore_EventCreate(0, 0);
  if (!g_stop_event) {
    VyrCore_EventDelete(g_ready_event);
    g_ready_event = 0;
    return QE_ERROR_OS;
  }
  VyrCore_TaskId thread = VyrCore_TaskCreate(qe_app_thread, nullptr, VYRCORE_PRIO_40);
  // The id fits the 32-bit entry because pointers are 32 bits wide here: the 16-byte check on
  // QeWorkerRecord holds only then. tmw_terminate casts it back.
  g_app_handles[APP_THREAD_SLOT] = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(thread));
  if (!thread) {
    VyrCore_EventDelete(g_stop_event);
    VyrCore_EventDelete(g_ready_event);
    g_stop_event = g_ready_event = 0;
    return QE_ERROR_OS;
  }
  if (VyrCore_EventWait(g_ready_event, 0, kForever) != 0) return QE_ERROR_OS;
  // Good and bad starts set the same event, so the flag alone tells them apart.
  if (g_app_ended.load()) {
    // The application thread ended (detached) without starting the agents.
    g_app_handles[APP_THREAD_SLOT] = 0;
    VyrCore_EventDelete(g_stop_event);
    VyrCore_EventDelete(g_ready_event);
    g_stop_event = g_ready_event = 0;
    return QE_ERROR_OS;
  }
  return 0;
}

int32_t tmw_terminate() {
  VyrCore_TaskId thread = reinterpret_cast<VyrCore_TaskId>(static_cast<uintptr_t>(g_app_handles[APP_THREAD_SLOT]));
  if (!thread) return QE_ERROR_OS;  // no engine runs: nothing would answer the stop
  // Must come before the stop request. A set left over from the start would end the wait below
  // before the thread had answered.
  VyrCore_EventReset(g_ready_event);
  VyrCore_EventSet(g_stop_event);
  int32_t result = 0;
  if (VyrCore_EventWait(g_ready_event, 0, kForever) != 0) result = QE_ERROR_OS;
  // A failed step is noted in the result, but the teardown goes on, so the table entry and both
  // events are cleared in any case.
  if (VyrCore_TaskDelete(thread) != 0) result = QE_ERROR_OS;
  g_app_handles[APP_THREAD_SLOT] = 0;
  VyrCore_EventDelete(g_stop_event);
  VyrCore_EventDelete(g_ready_event);
  g_stop_event = g_ready_event = 0;
  return result;
}

// ---- Dispatch --------------------------------------------------------------------------------

int32_t qe_dispatch_event(int32_t path, uint32_t event, uint32_t length, void* payload) {
  // The worker deals with Pre Shutdown and Shutdown before it dispatches; here they are ignored
  // like any higher id.
  if (event >= ACE_EVENT_PRE_SHUTDOWN) return 0;
  switch (event) {
    case ACE_EVENT_ANALOG_RATING_UPDATED:
    case ACE_EVENT_ANALOG_PROGRAM_TITLE_UPDATED:
    case ACE_EVENT_ANALOG_TIME_UPDATED: return cc_agent_event_handler(path, event, length, payload);
    // This handler is given neither the id nor the length, just the path and the payload.
    case ACE_EVENT_ANALOG_EPG_DATA: return edm_agent_update_xds(path, payload);
    case ACE_EVENT_AVSM_VIDEO_PROPERTY_UPDATED:
      // Both agents read the same payload, one after the other. A failure of the caption agent
      // does not keep the event from the streaming agent.
      cc_agent_event_handler(path, event, length, payload);  // its result is dropped
      return streaming_agent_event_handler(path, event, length, payload);
    case ACE_EVENT_AVSM_PICTURE_READY:
    case ACE_EVENT_AVSM_NO_PICTURE:
    case ACE_EVENT_AVSM_VC_VIDEO_PROPERTY_UPDATED:
    case ACE_EVENT_AVSM_AUDIO_PROPERTY_UPDATED: return streaming_agent_event_handler(path, event, length, payload);
    case ACE_EVENT_ANALOG_STATION_ID_UPDATED:
    case ACE_EVENT_CM_CHANNEL_ACQUIRED:
    case ACE_EVENT_CM_CHANNEL_SCAN_DONE:
    case ACE_EVENT_CM_CHANNEL_SCAN_PROGRESS:
    case ACE_EVENT_CM_NVRAM_CORRUPT:
    case ACE_EVENT_CM_CHANNEL_DISCOVERY_DONE:
    case ACE_EVENT_CM_PHYSICAL_CHANNEL_FREQUENCY_SET:
    case ACE_EVENT_CM_CHANNEL_MAP_FULL:
    case ACE_EVENT_CM_AUTODETECT_FAILED:
    case ACE_EVENT_FDC_LOCK_ACQUIRED:
    case ACE_EVENT_FDC_LOCK_LOST: return channel_agent_event_handler(path, event, length, payload);
    case ACE_EVENT_POD_MODULE_INSERTED:
    case ACE_EVENT_POD_MODULE_REMOVED:
    case ACE_EVENT_POD_MODULE_SCRAMBLE_STATUS:
    case ACE_EVENT_POD_MODULE_APPLICATION_REGISTER:
    case ACE_EVENT_POD_MODULE_APPLICATION_CLEAR_ALL:
    case ACE_EVENT_POD_MODULE_URL_RECEIVED:
    case ACE_EVENT_POD_MODULE_URL_ERROR:
    case ACE_EVENT_POD_MODULE_PREPARE_DIALOG:
    case ACE_EVENT_POD_MODULE_FORCE_NAVIGATE:
    case ACE_EVENT_POD_MODULE_FORCE_CLOSE:
    case ACE_EVENT_POD_MODULE_HOMING_REQUESTED:
    case ACE_EVENT_POD_MODULE_FORCE_TUNE_TO_FREQUENCY:
    case ACE_EVENT_POD_MODULE_FORCE_TUNE_TO_SOURCE_ID:
    case ACE_EVENT_POD_MODULE_HOMING_COMPLETED:
    case ACE_EVENT_POD_MODULE_CRITICAL_ERROR: return pod_agent_event_handler(path, event, length, payload);
    case ACE_EVENT_PSIP_CC_SERVICES_UPDATED:
      cc_agent_event_handler(path, event, length, payload);  // its result is dropped
      return psip_agent_event_handler(path, event, length, payload);
    case ACE_EVENT_PSIP_PIDS_UPDATED:
    case ACE_EVENT_PSIP_RATINGS_UPDATED:
    case ACE_EVENT_PSIP_NETWORK_TIME_UPDATED:
    case ACE_EVENT_PSIP_EMERGENCY_ALERT:
    case ACE_EVENT_PSIP_RRT_UPDATED:
    case ACE_EVENT_PSIP_SWITCHING_SOURCES:
    case ACE_EVENT_PSIP_ANALOG_CHANNEL_MAP_UPDATED: return psip_agent_event_handler(path, event, length, payload);
    case ACE_EVENT_EDM_GUIDE_UPDATED: return edm_agent_event_handler(path, length, payload);
    default:
      // 0, 24, 25, 33, 34, 40, 49 and 50: nobody's.
      return 0;
  }
}

void qe_report_error(int32_t result, uint32_t handle, const char* file, int32_t line, const char* call_text) {
  // The pointer is loaded once, so the one tested is the one called even if the observer is
  // removed meanwhile. It runs on the reporting thread.
  if (QeErrorObserver observer = g_error_observer.load()) observer(result, handle, file, line, call_text);
}

// Null has two sources: an id past the table, and a gap inside it, such as 7.
const char* qe_event_name(uint32_t event) { return event <= ACE_EVENT_MAX ? kAceEventNames[event] : nullptr; }

const char* qe_path_name(int32_t path) {
  switch (path) {
    case APP_MAIN: return "Main";
    case APP_PIPPOP: return "Pip";
    default: return "None";
  }
}

char* qe_copy_text(const char* text) {
  if (!text) return nullptr;
  // Counts the closing zero, so "KVYR-HD" takes 8 bytes. The caller owns the copy and frees it
  // with VyrCore_MemFree.
  const size_t bytes = std::strlen(text) + 1;
  char* copy = static_cast<char*>(VyrCore_MemAlloc(static_cast<uint32_t>(bytes)));
  if (copy) std::memcpy(copy, text, bytes);
  return copy;
}

// ---- Event agent -------------------------------------------------------------------------------

uint32_t event_agent_init(uint32_t) {
  const uint32_t previous = g_key_event;
  // The new event is made before the old one goes. If creation fails, 0 is stored and answered,
  // and the old event is deleted all the same.
  g_key_event = VyrCore_EventCreate(0, 0);
  if (previous) VyrCore_EventDelete(previous);
  return g_key_event;
}

void event_agent_terminate() {
  // The thread sleeps on the key event, so it has to be stopped before that event is deleted.
  stop_key_thread();
  if (g_key_event) VyrCore_EventDelete(g_key_event);
  g_key_event = 0;
}

int32_t event_agent_ignore_keys(int32_t enable) {
  if (enable) {
    g_ignore_keys.store(1);
    // Switching on again while the filter runs drops the old thread, so the 2 s start afresh.
    stop_key_thread();
    // Stopping the old thread set this event. Without the reset, the new thread would take that
    // for its own cancel and end at once, leaving the flag at 1.
    VyrCore_EventReset(g_key_event);
    // The caller's mutex keeps the new thread from clearing g_key_thread before its id is stored
    // here.
    g_key_thread.store(VyrCore_TaskCreate(event_agent_key_thread, nullptr, VYRCORE_PRIO_40));
  } else {
    g_ignore_keys.store(0);
    stop_key_thread();
  }
  return 0;
}

int32_t event_agent_power_key() {
  // Leaves before the filter is touched, so repeated presses do not prolong the 2 s. The 0 is the
  // same answer as for a set that has left standby.
  if (g_ignore_keys.load()) return 0;
  event_agent_ignore_keys(1);
  standby_agent_standby();
  int32_t standby = 0;
  standby_agent_is_standby(&standby);
  return standby ? 1 : 0;
}

// ---- Host ----------------------------------------------------------------------------------------

const QeWorkerRecord* qe_HostWorkerRecord(int32_t path) {
  // Points at the live record, not a copy, so a caller can poll it while the worker changes it.
  return path >= 0 && path < APP_PATHS ? &p_module[path] : nullptr;
}

void qe_HostSetErrorObserver(QeErrorObserver observer) { g_error_observer.store(observer); }

int32_t event_agent_HostIgnoringKeys() { return g_ignore_keys.load(); }

VyrCore_TaskId event_agent_HostKeyThread() { return g_key_thread.load(); }
