// The overlay engine's polyphase filter tools: the coefficient-set search
// by ratio and the resampler between phase and tap counts.
#include <cstdint>
#include <cstring>

#include "hwaccess/hkd/ovl/filter/filter.h"

// Finds the coefficient set nearest to a ratio, and refits a filter to a table with another phase
// count or more taps. The search returns a pointer into the caller's table, so the result lives as
// long as that table. The resampler repeats or drops whole rows, centring and multiplying their
// taps; it does not interpolate.
const VideoCoefSet* PickVideoCoefSet(PickVideoCoefSetParams params) {
  if (params.table == nullptr) return nullptr;
  const VideoCoefSet* best = nullptr;
  int64_t best_distance = 0;
  uint32_t seen = 0;
  for (const VideoCoefSet* s = params.table; s->key != VCOEF_END; ++s) {
    if (params.count >= 0 && seen >= static_cast<uint32_t>(params.count)) break;
    // Counted before the key is looked at, so a skipped 0 entry uses up one of count.
    ++seen;
    if (s->key == 0) continue;
    int64_t distance = static_cast<int64_t>(s->key) - static_cast<int64_t>(params.ratio);
    if (distance < 0) distance = -distance;
    if (best == nullptr || distance < best_distance) {
      best = s;
      best_distance = distance;
    }
  }
  return best;
}

uint32_t HfwVE_FilterChangeSize(const HfwVE_Filter* source, HfwVE_Filter* target) {
  if (source == nullptr || target == nullptr) return 2;
  // A source without coefficients or of scale 0 counts as empty.
  if (source->phases == 0 || source->taps == 0 || source->scale == 0 || source->coef == nullptr) return 3;
  if (target->phases == 0 || target->taps == 0 || target->coef == nullptr || target->taps < source->taps ||
      target->scale < source->scale || target->scale % source->scale != 0) {
    return 4;
  }
  if ((target->taps - source->taps) % 2 != 0) return 6;
  if (target->size < target->phases * target->taps) return 5;
  const int32_t factor = static_cast<int32_t>(target->scale / source->scale);
  const uint32_t offset = (target->taps - source->taps) / 2;
  // The checks come first, so an error leaves the target as it was.
  std::memset(target->coef, 0, sizeof(int16_t) * target->phases * target->taps);
  for (uint32_t i = 0; i < target->phases; ++i) {
    // Rounds down: from 9 to 17 phases, phase 5 takes row 8 x 5 / 16 = 2.
    const uint32_t from = target->phases == 1 ? 0 : (source->phases - 1) * i / (target->phases - 1);
    for (uint32_t t = 0; t < source->taps; ++t) {
      target->coef[i * target->taps + offset + t] =
          static_cast<int16_t>(source->coef[from * source->taps + t] * factor);
    }
  }
  return 1;
}
