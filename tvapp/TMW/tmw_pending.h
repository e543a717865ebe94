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
// the entries the API calls) and PSIP/psip.h (the PSIP service). Only the API's own services that the engine calls,
// which the API frame builds, are declared here.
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

// ---- Clock, paths and transactions the event database calls ------------------------------

// The middleware's time record: GPS seconds, the broadcast GPS-UTC offset
// and the two stored daylight-saving words.
struct TMW_TIME_RECORD {
  uint32_t gps_seconds;
  uint32_t gps_utc_offset;
  uint32_t daylight_status;
  uint32_t daylight_word;
};
// A broken-down local time in the C library's eleven words.
struct TMW_TM {
  int32_t tm_sec;
  int32_t tm_min;
  int32_t tm_hour;
  int32_t tm_mday;
  int32_t tm_mon;
  int32_t tm_year;
  int32_t tm_wday;
  int32_t tm_yday;
  int32_t tm_isdst;
  int32_t tm_gmtoff;
  const char* tm_zone;
};
// A line-21 time: minute, hour, day, month, 1, years since 1990, the
// daylight flag, 0, 0.
struct TMW_XDS_TIME {
  int32_t minute;
  int32_t hour;
  int32_t day;
  int32_t month;
  int32_t one;
  int32_t years_since_1990;
  int32_t daylight;
  int32_t zero[2];
};
static_assert(sizeof(TMW_TIME_RECORD) == 16 && sizeof(TMW_TM) == 44 && sizeof(TMW_XDS_TIME) == 36);

void tmw_get_gps_time(TMW_TIME_RECORD* now);
void tmw_gps_to_local_tm(uint32_t gps_seconds, TMW_TM* local);
void tmw_time_to_gps(const TMW_TM* local, TMW_TIME_RECORD* out);
void tmw_xds_time_to_gps(const TMW_XDS_TIME* xds, TMW_TIME_RECORD* out);
int32_t tmw_get_time_request();
// 0 for the main window, 1 for the picture-in-picture window.
int32_t tmw_window_index(int32_t path);
// 1 when the path shows a tuner source.
int32_t tmw_is_tuner_path(int32_t path);
uint32_t qe_get_current_transaction_id(int32_t path);
