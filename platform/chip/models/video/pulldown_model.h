// The overlay's pulldown block as its analyser reads it: the field
// counters (nine sets of four bins at 0x6300-0x638C), the still detector's
// motion word 0x6464 and the global sum 0x646C hold what a test sets for
// the field; software writes to them change nothing. The block's threshold
// and window registers are plain.
#pragma once

#include <cstdint>

namespace chip::pulldown {

inline constexpr uint32_t kPulldownCounterFirst = 0x6300;
inline constexpr uint32_t kPulldownCounters = 36;
inline constexpr uint32_t kPulldownStillMotionReg = 0x6464;
inline constexpr uint32_t kPulldownGlobalSumReg = 0x646C;

// One field's counters, by register (counter k at 0x6300 + 4k).
struct PulldownField {
  uint32_t counter[kPulldownCounters];
  uint32_t still_motion;
  uint32_t global_sum;
};

void install();
void set_field(const PulldownField& field);

}  // namespace chip::pulldown
