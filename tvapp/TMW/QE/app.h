// The middleware engine's frame: starting and stopping the engine (its
// application thread, one event worker per viewing path and the start of
// every agent), and the engine's error report.
//
// The engine's operations (the agents' headers beside this one) take the
// viewing path first and answer 0 or the failing callee's result, which the
// middleware API maps to its own results; booleans are 32-bit words (0 or
// 1), as are handles (module id in the low byte, instance in the second).
#pragma once

#include <cstdint>

// Viewing paths.
inline constexpr int32_t APP_MAIN = 0;    // the main window
inline constexpr int32_t APP_PIPPOP = 1;  // the picture-in-picture window
inline constexpr int32_t APP_PATHS = 2;

// Starts the engine: the application thread, the per-path workers and every
// agent. Returns once the agents are initialised: 0, or -65536 when an OS
// object could not be made or the agents' start failed.
int32_t tmw_initialize();
// Stops the application thread and deletes it with its two events: 0, or
// -65536 when the wait or the deletion failed.
int32_t tmw_terminate();

// The engine's error report: every agent hands it a failed call (result, the
// path's handle, source file, line, the call's text). It prints nothing.
void qe_report_error(int32_t result, uint32_t handle, const char* file, int32_t line, const char* call_text);
