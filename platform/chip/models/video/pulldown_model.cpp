/*
 * Keeps the block's result registers in plain register storage: install() zeroes them and discards
 * software writes, and set_field() pokes in one field's values.
 */
#include "platform/chip/models/video/pulldown_model.h"

#include <initializer_list>

#include "platform/chip/chip.h"

namespace chip::pulldown {
namespace {

void ignore_write(void*, uint32_t, uint32_t*, uint32_t, uint32_t) {}

}  // namespace

void install() {
  for (uint32_t k = 0; k < kPulldownCounters; ++k) {
    reg_poke(kPulldownCounterFirst + 4 * k, 0);
    // Behaviours take a physical address, pokes an offset in the register window; the last
    // counter, k = 35, is at 0x6300 + 140 = 0x638C.
    set_behaviour(kRegWindowPhys + kPulldownCounterFirst + 4 * k, nullptr, ignore_write, nullptr);
  }
  for (uint32_t r : {kPulldownStillMotionReg, kPulldownGlobalSumReg}) {
    reg_poke(r, 0);
    set_behaviour(kRegWindowPhys + r, nullptr, ignore_write, nullptr);
  }
}

// Call after install(), which zeroes these registers again.
void set_field(const PulldownField& field) {
  for (uint32_t k = 0; k < kPulldownCounters; ++k) reg_poke(kPulldownCounterFirst + 4 * k, field.counter[k]);
  reg_poke(kPulldownStillMotionReg, field.still_motion);
  reg_poke(kPulldownGlobalSumReg, field.global_sum);
}

}  // namespace chip::pulldown
