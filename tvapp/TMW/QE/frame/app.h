// The middleware engine's frame: starting and stopping the engine (its
// application thread, one event worker per viewing path and the start of
// every agent), the dispatch of engine events to the agents, the event
// agent (the key filter and the debounced power toggle), and the engine's
// error report.
//
// The engine's operations (the agents' headers beside this one) take the
// viewing path first and answer 0 or the failing callee's result, which the
// middleware API maps to its own results; booleans are 32-bit words (0 or
// 1), as are handles (module id in the low byte, instance in the second).
#pragma once

#include <cstdint>

#include "tvapp/TMW/ace/ace_types.h"
#include "tvapp/chiplib/os/os_queue.h"
#include "tvapp/chiplib/os/os_thread.h"

// Viewing paths.
inline constexpr int32_t APP_MAIN = 0;    // the main window
inline constexpr int32_t APP_PIPPOP = 1;  // the picture-in-picture window
inline constexpr int32_t APP_PATHS = 2;

// A path's application handle: the middleware's module id 14 with the path
// as instance (0x000E, 0x010E). It names the path's engine event queue.
constexpr uint32_t qe_app_handle(int32_t path) { return ACE_MAKE_HANDLE(ACE_MODULE_TMW, static_cast<uint32_t>(path)); }

// What the engine answers when an OS object fails it.
inline constexpr int32_t QE_ERROR_OS = -65536;

// The handle table: the application handles of the two paths, then the
// application thread's handle. The agents receive &APP_GET_APP_HANDLE(APP_MAIN).
inline constexpr int32_t APP_THREAD_SLOT = APP_PATHS;
uint32_t& APP_GET_APP_HANDLE(int32_t slot);

// ---- Start and stop --------------------------------------------------------------------

// Starts the engine: the application thread, the per-path workers and every
// agent. Returns once the agents are initialised: 0, or -65536 when an OS
// object could not be made, the wait failed, or the agents' start failed
// (the application thread then ends).
int32_t tmw_initialize();
// Stops the application thread and deletes it with its two events: 0, or
// -65536 when the wait or the deletion failed (or the engine does not run).
// The workers keep running until their path is sent the Shutdown event.
int32_t tmw_terminate();

// A path's worker record.
struct QeWorkerRecord {
  VyrCoreQueue* queueID;  // the OS queue behind the path's event queue
  VyrCore_TaskId thread;  // the worker
  uint32_t running;       // 1 while the worker runs
  uint32_t preShutdown;   // 1 after Pre Shutdown: events are emptied, not dispatched
};
static_assert(sizeof(QeWorkerRecord) == 16, "four words");

// ---- Dispatch ---------------------------------------------------------------------------

// Hands one engine event to the agent that owns its id (ids 1 to 51; 8 and
// 47 go to the caption agent first). The handler's result, 0 for an id
// nobody handles; ids of 52 and above do nothing.
int32_t qe_dispatch_event(int32_t path, uint32_t event, uint32_t length, void* payload);

// The engine's error report: every agent hands it a failed call (result, the
// path's handle, source file, line, the call's text). It prints nothing.
void qe_report_error(int32_t result, uint32_t handle, const char* file, int32_t line, const char* call_text);

// The name of an engine event id (0 to 54), null for an id without one.
const char* qe_event_name(uint32_t event);
// "Main", "Pip" or "None".
const char* qe_path_name(int32_t path);
// A heap copy of a text (VyrCore_MemAlloc), null for none or when memory
// runs out.
char* qe_copy_text(const char* text);

// ---- Event agent --------------------------------------------------------------------------

// Creates the agent's OS event (replacing, and deleting, an earlier one)
// and answers it; the handle is the path's application handle.
uint32_t event_agent_init(uint32_t handle);
void event_agent_terminate();
// TRUE: keys are ignored for the next 2 s, after which a short-lived thread
// switches the filter off again (under the API mutex); FALSE: off at once.
// Callers hold the API mutex. 0.
int32_t event_agent_ignore_keys(int32_t enable);
// The debounced power toggle: nothing while the key filter is on (0);
// otherwise switches the filter on and toggles standby, answering 1 when the
// set is in standby afterwards. Callers hold the API mutex.
int32_t event_agent_power_key();

// ---- Host ---------------------------------------------------------------------------------

// The path's worker record, null outside the two paths.
const QeWorkerRecord* qe_HostWorkerRecord(int32_t path);
// Sees every error report (null: none). Reports are otherwise dropped.
using QeErrorObserver = void (*)(int32_t result, uint32_t handle, const char* file, int32_t line,
                                 const char* call_text);
void qe_HostSetErrorObserver(QeErrorObserver observer);
// The key filter's flag and the key-filter thread (null when none runs).
int32_t event_agent_HostIgnoringKeys();
VyrCore_TaskId event_agent_HostKeyThread();
