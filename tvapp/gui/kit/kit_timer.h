// The kit's timers on the platform clock (less the time they were held). A timer's first expiry comes
// `begin` ms after it is enabled, then every `period` ms; a period of 0
// fires once and disables the timer. kit_run_timers (the GUI loop's step
// after the message) fires each due timer at most once, through its
// trigger slot with the timer as sender; expiries a late pass missed are
// skipped, not caught up. A handler may disable its own timer, enable or
// restart it, or remove its owner from the tree.
#pragma once

#include <cstdint>

#include "tvapp/gui/kit/kit_signal.h"

namespace Core {

struct Timer : XObject {
  int32_t period;  // ms; 0 = once
  int32_t begin;   // ms from enabling to the first expiry
  uint8_t enabled;
  uint8_t listed;
  uint16_t pad;
  uint64_t due_ns;
  KitSlot trigger;
};
extern KitClass TimerClass;

}  // namespace Core

Core::Timer* kit_timer(XObject* owner, int32_t begin_ms, int32_t period_ms, const KitSlot& trigger);
// Sets begin and period; an enabled timer starts counting again.
void kit_timer_set(Core::Timer* timer, int32_t begin_ms, int32_t period_ms);
// Enabling an enabled timer leaves it counting; restarting counts from now.
void kit_timer_enable(Core::Timer* timer, int enabled);
void kit_timer_restart(Core::Timer* timer);
// Fires the due timers; answers how many fired.
uint32_t kit_run_timers();
// 1 when any timer is enabled (the GUI loop then waits on its 50 ms budget).
int kit_timers_enabled();
// Milliseconds to the next expiry of an enabled timer, or -1 for none.
int64_t kit_timers_next_ms();
// Holds the timers' time still (1) or lets it run on (0), from any thread.
// While held no time passes for the timers: none falls due that was not due
// when the hold began, and one enabled meanwhile counts from the held time;
// once let go, each is due as much later as the hold lasted. The host holds
// the GUI's own time-outs so while a test looks at the panel.
void kit_timers_hold(int held);
int kit_timers_held();
