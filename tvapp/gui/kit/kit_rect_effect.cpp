// The kit's rectangle effect.
#include "tvapp/gui/kit/kit_rect_effect.h"

#include <algorithm>

#include "tvapp/gui/kit/kit_timer.h"

namespace {

using Effects::RectEffect;
using Effects::RectEffectClass;
using Effects::RectEffectKitClass;

// Drives a rectangle from Start to End on the effect's timer. kit_rect_effect_start derives the
// timing from Period and Steps; each tick then runs rect_tick, which picks the step, calls the
// OnStep operation and, after the last step, stops the effect and calls OnFinished. The default
// OnStep interpolates and writes through Outlet.
RectEffect* as_effect(XObject* self) { return static_cast<RectEffect*>(self); }

// One tick of the kit effect: the next step, and after the last one the end.
void rect_tick(XObject* receiver, XObject*) {
  RectEffect* e = as_effect(receiver);
  const int32_t steps = std::max<int32_t>(e->Steps, 1);
  // The timer skips expiries it missed; the last tick runs the last step.
  const int32_t step = e->Progress >= 65536 ? steps : std::min(e->NextStep, steps);
  e->NextStep = step + 1;
  // kit_op takes the nearest class's operation, so a derived class's version replaces the kit's
  // unless it calls that itself.
  if (auto f = kit_op(e, &RectEffectKitClass::OnStep, &RectEffectClass)) f(e, step);
  if (step < steps) return;
  // Stopped before OnFinished, so a finished operation that starts the effect again is not undone.
  kit_effect_stop(e);
  if (auto f = kit_op(e, &RectEffectKitClass::OnFinished, &RectEffectClass)) f(e);
}

void rect_init(XObject* self) {
  RectEffect* e = as_effect(self);
  e->Period = 20;
  e->Steps = 1;
  e->Action = kit_slot(e, rect_tick);
}

void rect_mark(XObject* self) {
  RectEffect* e = as_effect(self);
  kit_mark(e->Outlet.object);
  kit_mark(e->FinishedSignal.receiver);
}

KitRect view_get(XObject* o) { return static_cast<Core::View*>(o)->bounds; }
void view_set(XObject* o, const KitRect& r) { kit_set_bounds(static_cast<Core::View*>(o), r); }

// Multiplies before dividing to keep the fraction: from 10 to 25 in 4 steps, step 1 gives 10 + 15
// / 4 = 13, and step 4 lands exactly on 25.
int32_t between(int32_t a, int32_t b, int32_t n, int32_t steps) { return a + (b - a) * n / steps; }

}  // namespace

namespace Effects {

void RectEffect::OnStep(XObject* self, int32_t step) {
  RectEffect* e = as_effect(self);
  if (e->Outlet.set) e->Outlet.set(e->Outlet.object, kit_rect_between(e->Start, e->End, step, e->Steps));
}

void RectEffect::OnFinishedOp(XObject* self) { kit_raise(as_effect(self)->FinishedSignal, self); }

RectEffectKitClass RectEffectClass = [] {
  RectEffectKitClass c{};
  c.name = "Effects::RectEffect";
  c.base = &EffectClass;
  c.size = sizeof(RectEffect);
  c.Init = rect_init;
  c.Mark = rect_mark;
  c.OnStep = RectEffect::OnStep;
  c.OnFinished = RectEffect::OnFinishedOp;
  return c;
}();

}  // namespace Effects

KitRect kit_rect_between(const KitRect& from, const KitRect& to, int32_t step, int32_t steps) {
  // Keeps the division in `between` from seeing a zero.
  if (steps <= 0) return to;
  return {between(from.x1, to.x1, step, steps), between(from.y1, to.y1, step, steps),
          between(from.x2, to.x2, step, steps), between(from.y2, to.y2, step, steps)};
}

void kit_rect_effect_start(Effects::RectEffect* effect) {
  if (!effect) return;
  effect->NextStep = 0;
  effect->Interval = std::max<int32_t>(effect->Period, 1);
  // With Period 20 and Steps 5 this is 100 ms; a Steps of 0 counts as one.
  effect->Duration = effect->Interval * std::max<int32_t>(effect->Steps, 1);
  kit_effect_start(effect);
}

Effects::RectOutlet kit_view_outlet(Core::View* view) { return {view, view_get, view_set}; }
