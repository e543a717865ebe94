// Services that the middleware calls and that are built with their own
// parts as they come. Until then each is an empty step, all of them kept
// together in tmw_pending.cpp so that none is scattered or forgotten:
// building a service means moving its entry from there into its own file.
// Each step records its call in the journal of empty steps
// (platform/steps/step_journal.h), clears the out-records it is given and
// answers (and fills) what a test scripts, else 0.
//
// The engine's steps are declared in the headers their owners build:
// QE/app.h, QE/tmw_agent_nvs.h and QE/agent_*.h (the engine frame, the
// settings block and the agents) and CM/cm.h (the channel map). Only the
// API's own error report, which the API frame builds, is declared here.
//
// Two steps keep state, because callers read back what they wrote: the
// settings items (nvs_agent_set_item, nvs_agent_get_item) live in a
// 648-byte block with the real block's item sizes, zeros until written.
#pragma once

#include <cstdint>

// The API's error report: composes the failing call's file, line, result
// and text and drops them.
void tmw_report_error(int32_t result, uint32_t handle, const char* file, int32_t line, const char* call_text);

// For tests: every settings item back to zeros.
void tmw_pending_reset_settings();
