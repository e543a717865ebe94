// Stand-ins of the coefficient-set search and the resampler for the
// overlay component's tests: each call is recorded in the step journal
// (its argument words as the records hold them), a scripted answer is
// returned as it is, and an unscripted call runs the real one.
#include <cstdint>

#include "hwaccess/hkd/ovl/filter/filter.h"
#include "platform/steps/step_journal.h"
#include "platform/testing/standin.h"

namespace {

// An odd address names no set, and no resampler answers -1.
constexpr int32_t kRealSet = 1;
constexpr int32_t kRealResult = -1;

}  // namespace

VYR_STANDIN(const VideoCoefSet*, PickVideoCoefSet, (PickVideoCoefSetParams params)) {
  const int32_t r = steps::step_or(kRealSet, "PickVideoCoefSet", params);
  if (r == kRealSet) return VYR_REAL(PickVideoCoefSet)(params);
  return reinterpret_cast<const VideoCoefSet*>(static_cast<uintptr_t>(static_cast<uint32_t>(r)));
}

VYR_STANDIN(uint32_t, HfwVE_FilterChangeSize, (const HfwVE_Filter* source, HfwVE_Filter* target)) {
  const HfwVE_Filter none = {};
  const int32_t r =
      steps::step_or(kRealResult, "HfwVE_FilterChangeSize", source ? *source : none, target ? *target : none);
  if (r == kRealResult) return VYR_REAL(HfwVE_FilterChangeSize)(source, target);
  return static_cast<uint32_t>(r);
}
