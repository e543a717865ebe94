// The kit's animation effect: a timer that ticks every `Interval` ms for
// `Duration` ms from its start. While its timer is enabled the effect is
// animating (the GUI loop then polls every millisecond). Each tick raises
// `Action` with the effect as sender, `Progress` moved on (0 to 65,536 =
// the whole duration); the last tick, at progress 65,536, also disables
// the timer and posts `Finished`. Later effects derive from it.
#pragma once

#include <cstdint>

#include "tvapp/gui/kit/kit_timer.h"

namespace Effects {

struct Effect : XObject {
  Core::Timer* Timer;  // made at Init, enabled by kit_effect_start
  int32_t Duration;    // ms, 0 = one tick
  int32_t Interval;    // ms between ticks, 20 at Init
  uint64_t started_ns;
  int32_t Progress;
  KitSlot Action;
  KitSlot Finished;
};
extern KitClass EffectClass;

}  // namespace Effects

// Starts (or starts again) from progress 0; the first tick comes at once.
void kit_effect_start(Effects::Effect* effect);
void kit_effect_stop(Effects::Effect* effect);
int kit_effect_animating(const Effects::Effect* effect);
// 1 when any live effect is animating.
int kit_animating();
