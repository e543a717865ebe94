#include "platform/chip/models/video/loopback_model.h"

#include <algorithm>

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
uint32_t g_run_passes = 0;  // a submit runs the pass the unit's registers describe
uint32_t g_passes_run[kLoopbackUnits];

uint32_t bits(uint32_t value, uint32_t lo, uint32_t width) { return (value >> lo) & ((1u << width) - 1); }

// A unit's register at its offset (VLB2W's block above +0x100 is 0x1F00).
uint32_t unit_reg(uint32_t n, uint32_t offset) {
  constexpr uint32_t kLow[kLoopbackUnits] = {0x1200, 0x1A00, 0x1600};
  constexpr uint32_t kHigh[kLoopbackUnits] = {0x1200, 0x1A00, 0x1E00};
  return reg_peek((offset < 0x100 ? kLow[n] : kHigh[n]) + offset);
}

// The pass the unit's registers describe, run at once: the source window
// of a packed 4:2:2 (format 11) or planar 4:2:0 (format 13: luma at buffer
// 0, interleaved CbCr at buffer 1) picture, halved horizontally by the
// pre-down-scaler, resampled vertically by the increment (linear between
// lines), written packed 4:2:2 at the destination's pitch and height.
void run_pass(uint32_t n) {
  const uint32_t format = bits(unit_reg(n, 0x020), 8, 4);
  if (format != 11 && format != 13) return;
  const uint32_t x_bits = n == 0 ? 13 : 12;
  const uint32_t x0 = bits(unit_reg(n, 0x000), 0, x_bits), y0 = bits(unit_reg(n, 0x000), 16, 13);
  const uint32_t x1 = bits(unit_reg(n, 0x004), 0, x_bits), y1 = bits(unit_reg(n, 0x004), 16, 13);
  const uint32_t luma = unit_reg(n, 0x040) & 0x0FFFFFFFu, chroma = unit_reg(n, 0x044) & 0x0FFFFFFFu;
  const uint32_t src_pitch = bits(unit_reg(n, 0x058), 6, 8) * 64;
  const uint32_t v_inc = bits(unit_reg(n, 0x024), 8, 18);
  const uint32_t step = (unit_reg(n, 0x034) >> 4 & 1u) ? 2 : 1;
  const uint32_t dest = bits(unit_reg(n, 0x11C), 7, 21) << 7;
  const uint32_t height = bits(unit_reg(n, 0x118), 0, 11);
  const uint32_t pitch = bits(unit_reg(n, 0x120), 7, 6) << 7;
  if (x1 < x0 || y1 < y0 || src_pitch == 0 || v_inc == 0 || pitch == 0) return;
  // A halved line is ((w + 3) / 4) x 2 + 2 samples, its last ones repeated.
  const uint32_t w = x1 - x0 + 1;
  const uint32_t width = std::min(step == 2 ? (w + 3) / 4 * 2 + 2 : w, pitch / 2) & ~1u;
  const uint32_t dram = config().dram_bytes;
  uint8_t* memory = kernel_view(0, dram);
  if (!memory || static_cast<uint64_t>(dest) + static_cast<uint64_t>(pitch) * height > dram) return;
  auto byte = [&](uint64_t address) -> double { return address < dram ? memory[address] : 0; };
  // A sample of plane k (0 luma, 1 Cb, 2 Cr) at source column x, line y.
  auto sample = [&](uint32_t k, uint32_t x, uint32_t y) -> double {
    if (format == 11) {
      const uint64_t row = luma + static_cast<uint64_t>(y) * src_pitch;
      return k == 0 ? byte(row + 2 * x) : byte(row + 4 * (x / 2) + (k == 1 ? 1 : 3));
    }
    if (k == 0) return byte(luma + static_cast<uint64_t>(y) * src_pitch + x);
    return byte(chroma + static_cast<uint64_t>(y / 2) * src_pitch + 2 * (x / 2) + (k - 1));
  };
  for (uint32_t j = 0; j < height; ++j) {
    // Lines sampled at their centres.
    const double y = std::clamp(static_cast<double>(y0) + (j + 0.5) * v_inc / 4096.0 - 0.5, static_cast<double>(y0),
                                static_cast<double>(y1));
    const auto ya = static_cast<uint32_t>(y);
    const uint32_t yb = std::min(ya + 1, y1);
    const double fy = y - ya;
    auto at = [&](uint32_t k, uint32_t x) {
      double a = 0, b = 0;
      for (uint32_t i = 0; i < step; ++i) {
        const uint32_t xs = std::min(x + i, x1);
        a += sample(k, xs, ya);
        b += sample(k, xs, yb);
      }
      return (a * (1 - fy) + b * fy) / step;
    };
    uint8_t* out = memory + dest + static_cast<uint64_t>(j) * pitch;
    for (uint32_t i = 0; i < width; i += 2) {
      const uint32_t xa = x0 + i * step, xb = x0 + (i + 1) * step;
      const double v[4] = {at(0, xa), (at(1, xa) + at(1, xb)) / 2, at(0, xb), (at(2, xa) + at(2, xb)) / 2};
      for (uint32_t c = 0; c < 4; ++c) out[2 * i + c] = static_cast<uint8_t>(std::clamp(v[c] + 0.5, 0.0, 255.0));
    }
  }
  __atomic_add_fetch(&g_passes_run[n], 1, __ATOMIC_ACQ_REL);
}

Unit& unit_of(void* ctx) { return *static_cast<Unit*>(ctx); }

constexpr uint32_t kSubmitStatus = kLoopbackSubmitAck | kLoopbackIllegalSubmit;

uint32_t submit_read(void* ctx, uint32_t, uint32_t* stored) {
  const Unit& u = unit_of(ctx);
  const auto ack = static_cast<LoopbackAck>(__atomic_load_n(&u.ack, __ATOMIC_ACQUIRE));
  const bool acknowledged =
      ack == LoopbackAck::kHeldHigh || (ack == LoopbackAck::kFollows && (*stored & kLoopbackSubmitRequest));
  return (*stored & ~kSubmitStatus) | (acknowledged ? kLoopbackSubmitAck : 0u) |
         (__atomic_load_n(&u.illegal_submit, __ATOMIC_ACQUIRE) ? kLoopbackIllegalSubmit : 0u);
}
void submit_write(void* ctx, uint32_t, uint32_t* stored, uint32_t value, uint32_t mask) {
  const bool requested = *stored & kLoopbackSubmitRequest;
  *stored = merge(*stored, value, mask) & ~kSubmitStatus;
  const auto n = static_cast<uint32_t>(&unit_of(ctx) - g_units);
  if (!requested && (*stored & kLoopbackSubmitRequest) && __atomic_load_n(&g_run_passes, __ATOMIC_ACQUIRE)) run_pass(n);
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
  const uint32_t error = *stored & kLoopbackFetchError;
  *stored = (merge(*stored, value, mask) & ~kLoopbackFetchError) | (error & merge(*stored, value, mask));
}

}  // namespace

void install() {
  g_run_passes = 0;
  for (uint32_t n = 0; n < kLoopbackUnits; ++n) {
    g_passes_run[n] = 0;
    g_units[n] = {static_cast<uint32_t>(LoopbackAck::kFollows), false, false};
    set_behaviour(kRegWindowPhys + kLoopbackSubmitRegs[n], submit_read, submit_write, &g_units[n]);
    set_behaviour(kRegWindowPhys + kLoopbackStatusRegs[n], status_read, status_write, &g_units[n]);
    set_behaviour(kRegWindowPhys + kLoopbackFetchRegs[n], nullptr, fetch_write, &g_units[n]);
  }
}

void set_run_passes(bool on) { __atomic_store_n(&g_run_passes, on ? 1u : 0u, __ATOMIC_RELEASE); }
uint32_t passes_run(uint32_t unit) {
  return unit < kLoopbackUnits ? __atomic_load_n(&g_passes_run[unit], __ATOMIC_ACQUIRE) : 0;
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

void raise_fetch_error(uint32_t unit) {
  if (unit < kLoopbackUnits)
    reg_poke(kLoopbackFetchRegs[unit], reg_peek(kLoopbackFetchRegs[unit]) | kLoopbackFetchError);
}

}  // namespace chip::loopback
