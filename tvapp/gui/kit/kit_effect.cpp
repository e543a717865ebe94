// Animation effects on kit timers.
#include "tvapp/gui/kit/kit_effect.h"

#include <algorithm>
#include <vector>

#include "platform/clock/clock.h"

namespace {

// Drives effects by timer ticks: a start stamps the clock and restarts the timer, and effect_tick
// turns the time since then into progress until the duration is used up. Init enters an effect in
// g_effects and Done takes it out, so kit_animating scans live effects.
std::vector<Effects::Effect*> g_effects;

void effect_tick(XObject* receiver, XObject*) {
  auto* e = static_cast<Effects::Effect*>(receiver);
  const uint64_t elapsed_ms = (pc::now_ns() - e->started_ns) / 1000000;
  // A duration of 0 or less makes the first tick the last, which also keeps the division below
  // from dividing by zero.
  const bool last = e->Duration <= 0 || elapsed_ms >= static_cast<uint64_t>(e->Duration);
  // Progress follows the clock and not a count of ticks, so a late tick catches up: 250 ms into
  // 1,000 gives 250 x 65536 / 1000 = 16384.
  e->Progress = last ? 65536 : static_cast<int32_t>(elapsed_ms * 65536 / static_cast<uint64_t>(e->Duration));
  if (last) kit_timer_enable(e->Timer, 0);
  kit_raise(e->Action, e);
  if (last) kit_post(e->Finished, e);
}

void effect_init(XObject* self) {
  auto* e = static_cast<Effects::Effect*>(self);
  e->Interval = 20;
  e->Timer = kit_timer(e, 0, e->Interval, kit_slot(e, effect_tick));
  g_effects.push_back(e);
}

void effect_done(XObject* self) { std::erase(g_effects, static_cast<Effects::Effect*>(self)); }

void effect_mark(XObject* self) {
  auto* e = static_cast<Effects::Effect*>(self);
  kit_mark(e->Timer);
  kit_mark(e->Action.receiver);
  kit_mark(e->Finished.receiver);
}

}  // namespace

namespace Effects {
KitClass EffectClass = widget_class<KitClass>("Effects::Effect", &XObjectClass, sizeof(Effect), [](KitClass& c) {
  c.Init = effect_init;
  c.Done = effect_done;
  c.Mark = effect_mark;
});
}  // namespace Effects

void kit_effect_start(Effects::Effect* effect) {
  if (!effect || !effect->Timer) return;
  effect->started_ns = pc::now_ns();
  effect->Progress = 0;
  kit_timer_set(effect->Timer, 0, effect->Interval > 0 ? effect->Interval : 1);
  kit_timer_restart(effect->Timer);
}

void kit_effect_stop(Effects::Effect* effect) {
  if (effect) kit_timer_enable(effect->Timer, 0);
}

int kit_effect_animating(const Effects::Effect* effect) { return effect && effect->Timer && effect->Timer->enabled; }

int kit_animating() {
  return std::any_of(g_effects.begin(), g_effects.end(),
                     [](const Effects::Effect* e) { return kit_effect_animating(e); });
}
