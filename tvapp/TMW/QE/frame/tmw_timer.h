// The two on/off timers: each switches the set on at a time of day on
// chosen days, shows a source or channel, and switches it off after a
// duration. Timer i is programmed into the standby controller as board
// timers 2i (on-time) and 2i + 1 (off-time), and kept in settings items 46
// to 49. Callers hold the middleware API mutex.
#pragma once

#include <cstddef>
#include <cstdint>

// One board timer's record, as stored (items 46 + k, 40 bytes).
struct TmwTimerRecord {
  int32_t id;        // 2i on-time, 2i + 1 off-time
  int32_t enabled;   // 1 on, 0 off
  int32_t hour;      // 0 to 23
  int32_t minute;    // 0 to 59
  int32_t duration;  // seconds (on-time record), 0 in the off-time record
  int32_t days;      // 7 bits; the day after bit n is bit n + 1, after bit 6 bit 0
  int32_t on;        // 1 in the on-time record, 0 in the off-time record
  int32_t source;
  int32_t major;  // the channel when the source is the tuner
  int32_t minor;
};
static_assert(sizeof(TmwTimerRecord) == 40 && offsetof(TmwTimerRecord, source) == 28);

inline constexpr TmwTimerRecord kTmwDefaultTimer = {0, 0, 0, 0, 3600, 0, 0, 0, 0, 0};
inline constexpr uint32_t TMW_ITEM_TIMERS = 46;

// What a timer is set to.
struct TmwTimerSettings {
  int32_t hour;
  int32_t minute;
  int32_t duration;
  int32_t days;
  int32_t enabled;
  int32_t source;
  int32_t major;
  int32_t minor;
};

// Internal timer results.
inline constexpr int32_t TMW_TIMER_OK = 0;
inline constexpr int32_t TMW_TIMER_BAD_DURATION = 115;
inline constexpr int32_t TMW_TIMER_BAD_INDEX = 116;
inline constexpr int32_t TMW_TIMER_OVERLAP = 118;
inline constexpr int32_t TMW_TIMER_SAME_DAY = 119;
inline constexpr int32_t TMW_TIMER_NEXT_DAY = 120;
inline constexpr int32_t TMW_TIMER_NO_DAY = 121;
inline constexpr int32_t TMW_TIMER_MIN_DURATION = 300;
inline constexpr int32_t TMW_TIMER_MAX_DURATION = 86340;
// Two timers closer than this run as one programme.
inline constexpr int32_t TMW_TIMER_CHAIN_GAP = 300;

// The API entries: 4 when not ready; the set answers the mapped result
// (0, 36 duration, 2 index, 34 overlap, 38 no day); the get answers 0 (an
// index above 1 leaves the outputs alone).
int32_t TMW_SetTimerProperties(int32_t index, int32_t hour, int32_t minute, int32_t duration, int32_t days,
                               int32_t enabled, int32_t source, int32_t major, int32_t minor);
int32_t TMW_GetTimerProperties(int32_t index, int32_t* hour, int32_t* minute, int32_t* duration, int32_t* days,
                               int32_t* enabled, int32_t* source, int32_t* major, int32_t* minor);

// A refused timer is stored disabled, its board timers programmed off.
int32_t tmw_set_timer(int32_t index, const TmwTimerSettings& settings);
// 1 for an index above 1 or a null out; else reads the on-time record.
int32_t tmw_get_timer(int32_t index, TmwTimerSettings* out);
// BCM_SetTimer from the record in memory: its days when enabled, else 0.
void tmw_apply_timer(int32_t board_timer, int32_t enabled);
// The default record into all four records and items; the board timers off.
void tmw_reset_timers();
int32_t tmw_check_timer_overlap(int32_t index, int32_t hour, int32_t minute, int32_t duration, int32_t days);
// 1 when one timer follows the other within 300 s, *out naming the later.
int32_t tmw_next_timer(int32_t index, int32_t* out);
// 0 (a day of a has no match), 119 (matched on the same day) or 120 (on the
// next day).
int32_t tmw_timer_day_relation(int32_t other_days, int32_t new_days);
// The end time of day; the hour may pass 23.
void tmw_timer_end_time(int32_t hour, int32_t minute, int32_t duration, int32_t* end_hour, int32_t* end_minute);
void tmw_fill_timer_record(int32_t record, const TmwTimerRecord& fields);
// The record in memory (k 0 to 3).
TmwTimerRecord tmw_timer_record(int32_t k);
