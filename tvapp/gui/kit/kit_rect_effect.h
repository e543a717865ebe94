// The kit's rectangle effect: an effect (kit_effect.h) that moves a
// rectangle from `Start` to `End` in `Steps` steps, one each `Period` ms.
// Step n (0 to Steps) hands the rectangle Start + (End - Start) * n / Steps
// to the outlet, an object with a rectangle getter and setter; after the
// last step the finished operation runs, whose default sends `FinishedSignal`.
// Classes built on it replace the step and the finished operations and run
// the kit's bodies from theirs.
#pragma once

#include <cstdint>

#include "tvapp/gui/kit/kit_effect.h"
#include "tvapp/gui/kit/kit_view.h"

namespace Effects {

// Where each step's rectangle goes.
struct RectOutlet {
  XObject* object;
  KitRect (*get)(XObject* object);
  void (*set)(XObject* object, const KitRect& rect);
};

struct RectEffectKitClass : KitClass {
  void (*OnStep)(XObject* self, int32_t step);
  void (*OnFinished)(XObject* self);
};

struct RectEffect : Effect {
  int32_t Period;  // ms between steps, 20 at Init
  int32_t Steps;   // 1 at Init
  KitRect Start;
  KitRect End;
  RectOutlet Outlet;
  KitSlot FinishedSignal;  // sent now, the effect as sender, after the last step
  int32_t NextStep;        // the step the next tick runs

  static void OnStep(XObject* self, int32_t step);
  static void OnFinishedOp(XObject* self);
};
extern RectEffectKitClass RectEffectClass;

}  // namespace Effects

// The rectangle of step `step` of `steps` between the two (truncating toward zero).
KitRect kit_rect_between(const KitRect& from, const KitRect& to, int32_t step, int32_t steps);
// Starts the effect at step 0 (run at once), one step each period after.
void kit_rect_effect_start(Effects::RectEffect* effect);
// An outlet onto a view's bounds (kit_set_bounds).
Effects::RectOutlet kit_view_outlet(Core::View* view);
