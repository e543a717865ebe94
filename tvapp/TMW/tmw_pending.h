// Services that the middleware calls and that are built with their own
// parts as they come. Until then each is an empty step, all of them kept
// together in tmw_pending.cpp so that none is scattered or forgotten:
// building a service means moving its entry from there into its own file.
// Each step records its call in the journal of empty steps
// (platform/steps/step_journal.h), clears the out-records it is given and
// answers (and fills) what a test scripts, else 0.
//
// The engine's steps are declared in the headers their owners build:
// QE/agent_*.h (the agents the engine frame starts and dispatches to, and
// the entries the API calls) and PSIP/si_oob.h (the CableCARD's
// out-of-band table source). Only the API's own services that the engine
// calls, which the API frame builds, are declared here.
#pragma once

#include <cstdint>

// The API's error report: composes the failing call's file, line, result
// and text and drops them.
void tmw_report_error(int32_t result, uint32_t handle, const char* file, int32_t line, const char* call_text);

// The API's result code for an internal result (unscripted, the result
// passes unchanged).
int32_t tmw_map_result(int32_t result);

// Writes the default on/off timer record into settings items 46 to 49 and
// applies the four timers.
void tmw_reset_timers();

// The path's current transaction id (0xFF000000 while it is marked not
// valid).
uint32_t qe_get_current_transaction_id(int32_t path);
// The API's result for a board result (0 -> 0, 1 -> -65534, 2 and 3 -> 3,
// above 3 -> 1; unscripted, the result passes unchanged).
int32_t tmw_map_bcm_result(int32_t result);
