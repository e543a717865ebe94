// The one place where the middleware changes the process's time zone (the
// TZ variable) and converts times with the C library. TZ is process-wide
// while several threads convert times, so setting it and every conversion
// that depends on it run under one lock.
#pragma once

#include <ctime>

// Sets TZ to `zone` and re-reads it; null removes TZ first and then re-reads.
void tmw_tz_set(const char* zone);
// The broken-down local time of `t` under the current TZ; false when the C
// library cannot break it down.
bool tmw_tz_localtime(time_t t, struct tm* out);
// The time of a broken-down local time under the current TZ (-1: invalid).
time_t tmw_tz_mktime(struct tm* local);
// The same, with `zone` in place of the current TZ for that one conversion
// (TZ is the current zone again afterwards).
bool tmw_tz_localtime_in(const char* zone, time_t t, struct tm* out);
time_t tmw_tz_mktime_in(const char* zone, struct tm* local);
// The zone's offset from UTC at `t`, as the C library reports it (negative
// west of Greenwich).
long tmw_tz_offset(time_t t);
