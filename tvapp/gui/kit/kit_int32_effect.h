// The kit's integer effect: an effect (kit_effect.h) that drives a 32-bit
// value from `Start` to `End` in `Steps` linear steps, one each `Period` ms.
// Step n (0 to Steps) hands Start + (End - Start) * n / Steps (truncated
// toward zero) to the outlet, an object with a value setter; after the last
// step it sends `FinishedSignal` with the effect as sender.
#pragma once

#include <cstdint>

#include "tvapp/gui/kit/kit_effect.h"

namespace Effects {

// Where each step's value goes.
struct Int32Outlet {
  XObject* object;
  void (*set)(XObject* object, int32_t value);
};

struct Int32Effect : Effect {
  int32_t Period;  // ms between steps, 20 at Init
  int32_t Steps;   // 1 at Init
  int32_t Start;
  int32_t End;
  Int32Outlet Outlet;
  KitSlot FinishedSignal;  // sent now, the effect as sender, after the last step
  int32_t NextStep;        // the step the next tick runs
};
extern KitClass Int32EffectClass;

}  // namespace Effects

// The value of step `step` of `steps` between the two (truncating toward zero).
int32_t kit_int32_between(int32_t from, int32_t to, int32_t step, int32_t steps);
// Starts the effect at step 0 (run at once), one step each period after.
void kit_int32_effect_start(Effects::Int32Effect* effect);
