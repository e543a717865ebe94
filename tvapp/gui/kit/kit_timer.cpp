// The timer list, ordered by nothing: a pass looks at every enabled timer.
#include "tvapp/gui/kit/kit_timer.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/clock/clock.h"

namespace {

// Keeps the running timers in one list and fires those whose expiry has come. Starting a timer
// stamps its expiry from the timers' own clock and lists it; a pass collects the due ones, moves
// each on or takes it off, then raises its trigger. The list marks nothing, so it keeps no timer
// alive, and the sweep has to run while dying timers can still be read.
std::vector<Core::Timer*> g_timers;
constexpr uint64_t kMs = 1000000;

void unlist(Core::Timer* t) {
  if (!t->listed) return;
  std::erase(g_timers, t);
  t->listed = 0;
}

void timer_done(XObject* self) { unlist(static_cast<Core::Timer*>(self)); }
void timer_mark(XObject* self) { kit_mark(static_cast<Core::Timer*>(self)->trigger.receiver); }

// Zero and negative times both give 0, so a negative begin is due at once instead of wrapping to a
// huge unsigned value.
uint64_t ms(int32_t v) { return v > 0 ? static_cast<uint64_t>(v) * kMs : 0; }

// The timers' clock: the platform clock less the time it was held.
std::mutex g_hold_lock;
bool g_held = false;
uint64_t g_held_since = 0;  // the platform clock when the hold began
uint64_t g_held_total = 0;  // the time of the holds that have ended

// After a hold from 400 to 10400 ms the total is 10000 ms, so a platform time of 10900 reads as
// 900 here.
uint64_t timers_now() {
  std::lock_guard<std::mutex> hold(g_hold_lock);
  return (g_held ? g_held_since : pc::now_ns()) - g_held_total;
}

}  // namespace

namespace Core {
KitClass TimerClass = widget_class<KitClass>("Core::Timer", &XObjectClass, sizeof(Timer), [](KitClass& c) {
  c.Done = timer_done;
  c.Mark = timer_mark;
});
}  // namespace Core

Core::Timer* kit_timer(XObject* owner, int32_t begin_ms, int32_t period_ms, const KitSlot& trigger) {
  auto* t = static_cast<Core::Timer*>(kit_new(&Core::TimerClass, owner));
  if (!t) return nullptr;
  t->begin = begin_ms;
  t->period = period_ms;
  t->trigger = trigger;
  return t;
}

void kit_timer_set(Core::Timer* timer, int32_t begin_ms, int32_t period_ms) {
  if (!timer) return;
  timer->begin = begin_ms;
  timer->period = period_ms;
  if (timer->enabled) kit_timer_restart(timer);
}

void kit_timer_restart(Core::Timer* timer) {
  if (!timer) return;
  timer->enabled = 1;
  timer->due_ns = timers_now() + ms(timer->begin);
  if (!timer->listed) {
    g_timers.push_back(timer);
    timer->listed = 1;
  }
}

void kit_timer_enable(Core::Timer* timer, int enabled) {
  if (!timer) return;
  if (!enabled) {
    timer->enabled = 0;
    unlist(timer);
  } else if (!timer->enabled) {
    kit_timer_restart(timer);
  }
}

uint32_t kit_run_timers() {
  const uint64_t now = timers_now();
  // The due ones as the pass begins: a timer a handler enables fires in a
  // later pass, and one a handler disables does not fire.
  std::vector<Core::Timer*> due;
  for (Core::Timer* t : g_timers) {
    if (t->enabled && t->due_ns <= now) due.push_back(t);
  }
  uint32_t fired = 0;
  for (Core::Timer* t : due) {
    // Checked again because a handler earlier in this pass may have disabled or restarted this
    // timer.
    if (!t->enabled || !t->listed || t->due_ns > now) continue;
    // A one-shot is switched off before its trigger is raised, so a handler that enables it again
    // is not undone afterwards.
    if (t->period <= 0) {
      t->enabled = 0;
      unlist(t);
    } else {
      const uint64_t period = ms(t->period);
      t->due_ns += period;
      // The rhythm is kept while missed expiries are skipped: due 3000, period 1000, pass at 5500
      // gives 4000, then 2000 more, so 6000.
      if (t->due_ns <= now) t->due_ns += ((now - t->due_ns) / period + 1) * period;
    }
    ++fired;
    kit_raise(t->trigger, t);
  }
  return fired;
}

int kit_timers_enabled() {
  return std::any_of(g_timers.begin(), g_timers.end(), [](const Core::Timer* t) { return t->enabled != 0; });
}

int64_t kit_timers_next_ms() {
  const uint64_t now = timers_now();
  int64_t best = -1;
  for (const Core::Timer* t : g_timers) {
    if (!t->enabled) continue;
    // Rounded up, so a wait of this length does not end before the expiry: 0.2 ms left answers 1.
    const int64_t left = t->due_ns <= now ? 0 : static_cast<int64_t>((t->due_ns - now + kMs - 1) / kMs);
    if (best < 0 || left < best) best = left;
  }
  return best;
}

void kit_timers_sweep() {
  std::erase_if(g_timers, [](Core::Timer* t) {
    if (!kit_dying(t)) return false;
    // With the flag cleared, the later timer_done finds nothing to take off the list.
    t->listed = 0;
    return true;
  });
}

void kit_timers_hold(int held) {
  std::lock_guard<std::mutex> hold(g_hold_lock);
  const uint64_t now = pc::now_ns();
  if (held && !g_held) {
    g_held_since = now;
    g_held = true;
  } else if (!held && g_held) {
    g_held_total += now - g_held_since;
    g_held = false;
  }
}

int kit_timers_held() {
  std::lock_guard<std::mutex> hold(g_hold_lock);
  return g_held ? 1 : 0;
}
