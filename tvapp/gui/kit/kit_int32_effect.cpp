// The kit's integer effect.
#include "tvapp/gui/kit/kit_int32_effect.h"

#include <algorithm>

namespace {

using Effects::Int32Effect;

Int32Effect* as_effect(XObject* self) { return static_cast<Int32Effect*>(self); }

// One tick of the kit effect: the next step, and after the last one the end.
void int32_tick(XObject* receiver, XObject*) {
  Int32Effect* e = as_effect(receiver);
  const int32_t steps = std::max<int32_t>(e->Steps, 1);
  // The timer skips expiries it missed; the last tick runs the last step.
  const int32_t step = e->Progress >= 65536 ? steps : std::min(e->NextStep, steps);
  e->NextStep = step + 1;
  if (e->Outlet.set) e->Outlet.set(e->Outlet.object, kit_int32_between(e->Start, e->End, step, steps));
  if (step < steps) return;
  kit_effect_stop(e);
  kit_raise(e->FinishedSignal, e);
}

void int32_init(XObject* self) {
  Int32Effect* e = as_effect(self);
  e->Period = 20;
  e->Steps = 1;
  e->Action = kit_slot(e, int32_tick);
}

void int32_mark(XObject* self) {
  Int32Effect* e = as_effect(self);
  kit_mark(e->Outlet.object);
  kit_mark(e->FinishedSignal.receiver);
}

}  // namespace

namespace Effects {

KitClass Int32EffectClass = [] {
  KitClass c{};
  c.name = "Effects::Int32Effect";
  c.base = &EffectClass;
  c.size = sizeof(Int32Effect);
  c.Init = int32_init;
  c.Mark = int32_mark;
  return c;
}();

}  // namespace Effects

int32_t kit_int32_between(int32_t from, int32_t to, int32_t step, int32_t steps) {
  if (steps <= 0) return to;
  return static_cast<int32_t>(from + static_cast<int64_t>(to - from) * step / steps);
}

void kit_int32_effect_start(Effects::Int32Effect* effect) {
  if (!effect) return;
  effect->NextStep = 0;
  effect->Interval = std::max<int32_t>(effect->Period, 1);
  effect->Duration = effect->Interval * std::max<int32_t>(effect->Steps, 1);
  kit_effect_start(effect);
}
