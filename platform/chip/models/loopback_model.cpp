/*
 * Answers reads and writes of the loopback units' submit, status and fetch registers through hooks
 * that install registers, each with its Unit as context. The setters change a Unit and the next
 * register read folds that state into its answer. The acknowledge, illegal-submit and
 * bandwidth-error bits are computed on reads and stripped from what writes store, while the fetch
 * error lives in the stored register word itself.
 */
#include "platform/chip/models/loopback_model.h"

#include "platform/chip/chip.h"

namespace chip::loopback {
namespace {

// Kernel-shared, like every global of the chip model.
// The acknowledge mode is kept as its integer value: atomic loads and
// stores take integers (clang refuses an enumeration).
struct Unit {
  uint32_t ack;
  bool bandwidth_error;
  bool illegal_submit;
};
Unit g_units[kLoopbackUnits];

Unit& unit_of(void* ctx) { return *static_cast<Unit*>(ctx); }

constexpr uint32_t kSubmitStatus = kLoopbackSubmitAck | kLoopbackIllegalSubmit;

uint32_t submit_read(void* ctx, uint32_t, uint32_t* stored) {
  const Unit& u = unit_of(ctx);
  const auto ack = static_cast<LoopbackAck>(__atomic_load_n(&u.ack, __ATOMIC_ACQUIRE));
  // Nothing is latched: with kFollows the acknowledge mirrors the request bit stored at the moment
  // of the read. A mode other than kHeldHigh and kFollows reads as held low.
  const bool acknowledged =
      ack == LoopbackAck::kHeldHigh || (ack == LoopbackAck::kFollows && (*stored & kLoopbackSubmitRequest));
  return (*stored & ~kSubmitStatus) | (acknowledged ? kLoopbackSubmitAck : 0u) |
         (__atomic_load_n(&u.illegal_submit, __ATOMIC_ACQUIRE) ? kLoopbackIllegalSubmit : 0u);
}
void submit_write(void*, uint32_t, uint32_t* stored, uint32_t value, uint32_t mask) {
  *stored = merge(*stored, value, mask) & ~kSubmitStatus;
}

uint32_t status_read(void* ctx, uint32_t, uint32_t* stored) {
  return (*stored & ~kLoopbackBandwidthError) |
         (__atomic_load_n(&unit_of(ctx).bandwidth_error, __ATOMIC_ACQUIRE) ? kLoopbackBandwidthError : 0u);
}
void status_write(void*, uint32_t, uint32_t* stored, uint32_t value, uint32_t mask) {
  *stored = merge(*stored, value, mask) & ~kLoopbackBandwidthError;
}

// The fetch error is cleared by a 0 written to it and set only by the unit.
void fetch_write(void*, uint32_t, uint32_t* stored, uint32_t value, uint32_t mask) {
  // The new bit is the old one AND the written one: 1 over a set error keeps it, 0 clears it, and
  // 1 over a clear error leaves it clear.
  const uint32_t error = *stored & kLoopbackFetchError;
  *stored = (merge(*stored, value, mask) & ~kLoopbackFetchError) | (error & merge(*stored, value, mask));
}

}  // namespace

void install() {
  for (uint32_t n = 0; n < kLoopbackUnits; ++n) {
    g_units[n] = {static_cast<uint32_t>(LoopbackAck::kFollows), false, false};
    set_behaviour(kRegWindowPhys + kLoopbackSubmitRegs[n], submit_read, submit_write, &g_units[n]);
    set_behaviour(kRegWindowPhys + kLoopbackStatusRegs[n], status_read, status_write, &g_units[n]);
    set_behaviour(kRegWindowPhys + kLoopbackFetchRegs[n], nullptr, fetch_write, &g_units[n]);
  }
}

void set_ack(uint32_t unit, LoopbackAck ack) {
  if (unit < kLoopbackUnits) __atomic_store_n(&g_units[unit].ack, static_cast<uint32_t>(ack), __ATOMIC_RELEASE);
}

void set_bandwidth_error(uint32_t unit, bool on) {
  if (unit < kLoopbackUnits) __atomic_store_n(&g_units[unit].bandwidth_error, on, __ATOMIC_RELEASE);
}

void set_illegal_submit(uint32_t unit, bool on) {
  if (unit < kLoopbackUnits) __atomic_store_n(&g_units[unit].illegal_submit, on, __ATOMIC_RELEASE);
}

// Pokes the stored word because fetch_write would drop an error bit that was not already set. A
// unit out of range is ignored, as in the setters above.
void raise_fetch_error(uint32_t unit) {
  if (unit < kLoopbackUnits)
    reg_poke(kLoopbackFetchRegs[unit], reg_peek(kLoopbackFetchRegs[unit]) | kLoopbackFetchError);
}

}  // namespace chip::loopback
