// The on/off timers (see tmw_timer.h).
#include "tvapp/TMW/QE/frame/tmw_timer.h"

#include "tvapp/BCM/bcm.h"
#include "tvapp/TMW/ace/tmw_agent_nvs.h"
#include "tvapp/TMW/QE/api/tmw_api.h"
#include "tvapp/TMW/QE/api/tmw_api_mutex.h"

namespace {

// Keeps two on/off timers as four records, an on-time and an off-time record for each, in memory,
// in the settings and in the standby controller. Setting a timer checks duration, days and overlap
// with the other timer, then fills, stores and programs both of its records in that order. A
// refused timer goes the same way with its enable flag at 0. Reading a timer reloads its on-time
// record from the settings, and the overlap and follow-on checks use that path.
constexpr int32_t kDay = 86400;

TmwTimerRecord g_records[4] = {kTmwDefaultTimer, kTmwDefaultTimer, kTmwDefaultTimer, kTmwDefaultTimer};

bool record_ok(int32_t k) { return k >= 0 && k < 4; }

void store(int32_t k) {
  nvs_agent_set_item(tmw_module_handle(), TMW_ITEM_TIMERS + static_cast<uint32_t>(k), &g_records[k]);
}

int32_t other(int32_t index) { return index == 0 ? 1 : index - 1; }

// The days one day later: each bit to the next, bit 6 to bit 0.
int32_t next_days(int32_t days) { return ((days << 1) & 0x7E) | ((days >> 6) & 1); }

// Seconds since midnight, the scale in which the timers are compared: 20:30 is 73800.
int32_t start_of(const TmwTimerSettings& s) { return s.hour * 3600 + s.minute * 60; }

}  // namespace

int32_t TMW_SetTimerProperties(int32_t index, int32_t hour, int32_t minute, int32_t duration, int32_t days,
                               int32_t enabled, int32_t source, int32_t major, int32_t minor) {
  AceMutexGuard lock(tmw_api_mutex());
  if (!tmw_is_ready()) return TMW_NOT_READY;
  const TmwTimerSettings s = {hour, minute, duration, days, enabled, source, major, minor};
  // The internal result becomes an API code. A refusal code still means that the settings were
  // stored, with the timer disabled.
  switch (tmw_set_timer(index, s)) {
    case TMW_TIMER_BAD_DURATION: return 36;
    case TMW_TIMER_BAD_INDEX: return 2;
    case 117: return 37;
    case TMW_TIMER_OVERLAP: return 34;
    case TMW_TIMER_NO_DAY: return 38;
    default: return 0;
  }
}

int32_t TMW_GetTimerProperties(int32_t index, int32_t* hour, int32_t* minute, int32_t* duration, int32_t* days,
                               int32_t* enabled, int32_t* source, int32_t* major, int32_t* minor) {
  AceMutexGuard lock(tmw_api_mutex());
  if (!tmw_is_ready()) return TMW_NOT_READY;
  TmwTimerSettings s{};
  if (tmw_get_timer(index, &s) != 0) return 0;
  // Both arrays must keep the same order, as values are matched to outputs by position; a null
  // output is skipped.
  int32_t* const outs[] = {hour, minute, duration, days, enabled, source, major, minor};
  const int32_t values[] = {s.hour, s.minute, s.duration, s.days, s.enabled, s.source, s.major, s.minor};
  for (size_t i = 0; i < 8; ++i) {
    if (outs[i]) *outs[i] = values[i];
  }
  return 0;
}

int32_t tmw_set_timer(int32_t index, const TmwTimerSettings& s) {
  if (index < 0 || index > 1) return TMW_TIMER_BAD_INDEX;
  int32_t result = TMW_TIMER_OK;
  int32_t enabled = s.enabled ? 1 : 0;
  // A timer that is being switched off skips the checks, so it can be stored with any values.
  if (enabled) {
    if (s.duration < TMW_TIMER_MIN_DURATION || s.duration > TMW_TIMER_MAX_DURATION) {
      result = TMW_TIMER_BAD_DURATION;
    } else if (s.days == 0) {
      result = TMW_TIMER_NO_DAY;
    } else {
      result = tmw_check_timer_overlap(index, s.hour, s.minute, s.duration, s.days);
    }
    if (result != TMW_TIMER_OK) enabled = 0;
  }
  const int32_t on = 2 * index;
  // The record is filled first because store and tmw_apply_timer both read it from memory. Index 1
  // uses records 2 and 3.
  tmw_fill_timer_record(on, {on, enabled, s.hour, s.minute, s.duration, s.days, 1, s.source, s.major, s.minor});
  store(on);
  tmw_apply_timer(on, enabled);
  int32_t end_hour = 0;
  int32_t end_minute = 0;
  tmw_timer_end_time(s.hour, s.minute, s.duration, &end_hour, &end_minute);
  int32_t end_days = s.days;
  // A start at 23:30 for 3600 s ends at 24:30, stored as 0:30 one day later. The longest run from
  // 23:59 ends at 47:58, so taking off 24 once is enough.
  if (end_hour > 23) {
    end_hour -= 24;
    end_days = next_days(end_days);
  }
  tmw_fill_timer_record(on + 1, {on + 1, enabled, end_hour, end_minute, 0, end_days, 0, s.source, s.major, s.minor});
  store(on + 1);
  tmw_apply_timer(on + 1, enabled);
  return result;
}

int32_t tmw_get_timer(int32_t index, TmwTimerSettings* out) {
  if (index < 0 || index > 1 || !out) return 1;
  // A reference, so the read below also refreshes the record in memory that tmw_apply_timer uses.
  TmwTimerRecord& r = g_records[2 * index];
  nvs_agent_get_item(tmw_module_handle(), TMW_ITEM_TIMERS + static_cast<uint32_t>(2 * index), &r);
  *out = {r.hour, r.minute, r.duration, r.days, r.enabled, r.source, r.major, r.minor};
  return 0;
}

void tmw_apply_timer(int32_t board_timer, int32_t enabled) {
  if (!record_ok(board_timer)) return;
  const TmwTimerRecord& r = g_records[board_timer];
  // An empty day mask is how a board timer is switched off; its hour and minute are still passed.
  BCM_SetTimer(static_cast<uint32_t>(board_timer), enabled ? static_cast<uint32_t>(r.days) : 0,
               static_cast<uint32_t>(r.hour), static_cast<uint32_t>(r.minute), static_cast<uint32_t>(r.on));
}

void tmw_reset_timers() {
  for (int32_t k = 0; k < 4; ++k) {
    tmw_fill_timer_record(k, kTmwDefaultTimer);
    store(k);
    tmw_apply_timer(k, 0);
  }
}

int32_t tmw_check_timer_overlap(int32_t index, int32_t hour, int32_t minute, int32_t duration, int32_t days) {
  TmwTimerSettings j{};
  // A disabled neighbour cannot conflict, whatever times it holds.
  if (tmw_get_timer(other(index), &j) != 0 || !j.enabled) return TMW_TIMER_OK;
  const int32_t relation = tmw_timer_day_relation(j.days, days);
  if (relation == 0) return TMW_TIMER_OK;
  int32_t ej = start_of(j) + j.duration;
  const int32_t ei = hour * 3600 + minute * 60 + duration;
  // On the next day, what matters is the part of the other run after midnight. 23:00 for 7200 s
  // ends at 90000, which becomes 3600, so a new timer at 0:30 overlaps it.
  if (relation == TMW_TIMER_NEXT_DAY) {
    if (ej < kDay) return TMW_TIMER_OK;
    ej -= kDay;
  }
  // Ends are exclusive: a timer may start in the same second in which the other stops.
  const bool overlap = ei - duration < ej && ej - j.duration < ei;
  return overlap ? TMW_TIMER_OVERLAP : TMW_TIMER_OK;
}

int32_t tmw_next_timer(int32_t index, int32_t* out) {
  TmwTimerSettings a{};
  TmwTimerSettings b{};
  const int32_t other_index = index == 0 ? 1 : 0;
  if (tmw_get_timer(index, &a) != 0 || tmw_get_timer(other_index, &b) != 0) return 0;
  if (!a.enabled || !b.enabled) return 0;
  const int32_t sa = start_of(a);
  const int32_t ea = sa + a.duration;
  const int32_t sb = start_of(b);
  const int32_t eb = sb + b.duration;
  // Runs that overlap do not count as one following the other.
  if (sb < ea && sa < eb) return 0;
  int32_t gap = 0;
  int32_t later = 0;
  // As they do not overlap, a start of the other before this one's end means that it also finished
  // before this one began.
  if (sb < ea) {
    later = index;
    gap = sa - eb;
  } else {
    later = other_index;
    gap = sb - ea;
  }
  // A run from 20:00 to 21:00 and a start at 21:04 leave 240 s, within the limit of 300.
  if (gap > TMW_TIMER_CHAIN_GAP) return 0;
  if (out) *out = later;
  return 1;
}

// Each day of the other timer needs a match on the same day or the day after; one without either
// ends the search with 0. Bit 6 wraps, so 0x40 against 0x01 is a next-day match.
int32_t tmw_timer_day_relation(int32_t other_days, int32_t new_days) {
  int32_t marker = 0;
  for (int32_t bit = 0; bit < 7; ++bit) {
    if (!(other_days & (1 << bit))) continue;
    if (new_days & (1 << bit)) {
      marker = 1;
    } else if (new_days & (1 << ((bit + 1) % 7))) {
      marker = 0;
    } else {
      return 0;
    }
  }
  return marker ? TMW_TIMER_SAME_DAY : TMW_TIMER_NEXT_DAY;
}

void tmw_timer_end_time(int32_t hour, int32_t minute, int32_t duration, int32_t* end_hour, int32_t* end_minute) {
  // Seconds beyond a whole minute are dropped, as the board timers work in minutes.
  const int32_t minutes = minute + duration / 60;
  if (end_hour) *end_hour = hour + minutes / 60;
  if (end_minute) *end_minute = minutes % 60;
}

// Changes memory alone, so the caller has to store and apply the record; a number outside 0 to 3
// is ignored.
void tmw_fill_timer_record(int32_t record, const TmwTimerRecord& fields) {
  if (record_ok(record)) g_records[record] = fields;
}

// Hands back a copy, and the default record for a number out of range.
TmwTimerRecord tmw_timer_record(int32_t k) { return record_ok(k) ? g_records[k] : kTmwDefaultTimer; }
