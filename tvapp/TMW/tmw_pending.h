// Services that the middleware calls and that are built with their own
// subsystems as they come. Until then each is an empty step, all of them
// kept together in tmw_pending.cpp so that none is scattered or forgotten:
// building a service means moving its entry from there into its own file
// (and its declaration into that file's header). Each step records its
// call in the journal of empty steps (platform/steps/step_journal.h).
#pragma once

#include <cstdint>

// The media manager's key-activity word: the event dispatch sets it to 1
// for every key event it hands to a subscriber; the media scan reads and
// clears it.
void ddm_agent_set_key_activity(uint32_t value);

// The API's error report: composes the failing call's file, line, result
// and text and drops them.
void tmw_report_error(int32_t result, uint32_t handle, const char* file, int32_t line, const char* call_text);
