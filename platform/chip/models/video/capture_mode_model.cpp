/*
 * Derives mode-detection register values from a test's CaptureInput at the moment of each read;
 * nothing runs in the background. set_input fills a port's Unit, mode_write starts and stops its
 * measurement, and mode_read decides from the clock and the start time whether a result is ready.
 * The control register's storage bits stay in the chip's register storage, where the other
 * registers' reads look up the enable bit and the line count. install must run first, because it
 * initialises g_lock and attaches the hooks.
 */
#include "platform/chip/models/video/capture_mode_model.h"

#include <cmath>

#include "platform/chip/chip.h"
#include "platform/chip/models/video/capture_model.h"
#include "platform/clock/clock.h"
#include "platform/shared/shared.h"

namespace chip::capture_mode {
namespace {

constexpr uint32_t kControl = 0x0, kConfig = 0x4, kLine = 0x8, kField = 0xC, kSyncWidths = 0x10, kHWindow = 0x14,
                   kVWindow = 0x18;
constexpr uint32_t kEnable = 1u << 31;
constexpr uint32_t kStatusBits = 0xFFu;
constexpr uint32_t kReady = 1u << 0, kComplete = 1u << 5;
constexpr uint32_t kVPositive = 1u << 3, kHPositive = 1u << 4, kProgressive = 1u << 7;
constexpr uint32_t kFieldRequest = 1u << 7, kLineRequest = 1u << 15;

// Kernel-shared like every global of the chip model. Hooks run under the
// model's lock; g_lock orders the test's setter against them.
struct Unit {
  bool has_input;
  CaptureInput in;
  bool measuring;
  uint64_t start_ns;  // of the measurement in progress
};
pthread_mutex_t g_lock;
Unit g_unit[2];

// Maps an address to a port and a register offset: window base + 0x3DA4 gives port 1 and offset
// 0x4. On -1, reg is left untouched.
int unit_of(uint32_t phys, uint32_t* reg) {
  for (int i = 0; i < 2; ++i) {
    const uint32_t base = kRegWindowPhys + kModeDetectRegs[i];
    if (phys >= base && phys <= base + kVWindow) {
      *reg = phys - base;
      return i;
    }
  }
  return -1;
}

double field_ns(const CaptureInput& in) { return input_field_cycles(in) / kModeDetectClockHz * 1e9; }

uint32_t samples_of(const CaptureInput& in) { return in.samples ? in.samples : in.h_total; }

// Readiness is never stored but worked out from the elapsed time, so callers hold g_lock. The
// pixel_hz test matters because a zero rate gives a field of 0 ns, which would count as finished
// at once.
bool measured(const Unit& u, uint32_t control) {
  if (!u.in.sync || !(control & kEnable) || !u.measuring || u.in.pixel_hz <= 0) return false;
  return static_cast<double>(pc::now_ns() - u.start_ns) >= field_ns(u.in);
}

void start_measurement(Unit& u) {
  u.measuring = true;
  u.start_ns = pc::now_ns();
}

uint32_t line_register(const Unit& u, uint32_t control) {
  if (!u.in.sync || u.in.pixel_hz <= 0) return 0;
  // The sum over 2^n lines is taken before rounding, which keeps the fraction of a cycle. A line
  // of 1602.96 cycles with n = 7 gives 205,179. The masks below make a large sum wrap instead of
  // spilling into its neighbour.
  const double lines = std::ldexp(1.0, static_cast<int>((control >> 24) & 0xF));
  const double line = input_line_cycles(u.in);
  const double sync = u.in.h_sync * kModeDetectClockHz / u.in.pixel_hz;
  const double high = u.in.h_positive ? sync : line - sync;
  const uint32_t period = static_cast<uint32_t>(std::llround(line * lines)) & 0x1FFFFFu;
  const uint32_t high_time = static_cast<uint32_t>(std::llround(high * lines / 128.0)) & 0x7FFu;
  return period | high_time << 21;
}

uint32_t field_register(const Unit& u) {
  if (!u.in.sync || u.in.pixel_hz <= 0) return 0;
  // A 24 Hz progressive field of 2,254,167 cycles wraps to 157,015.
  return static_cast<uint32_t>(std::llround(input_field_cycles(u.in))) & 0x1FFFFFu;
}

// The range exponent a period needs.
uint32_t range_exponent(uint32_t x) {
  for (uint32_t m = 15; m >= 2; --m) {
    // The comparison is strict: 129 needs 7 but 128 needs 6, and anything up to 4 falls through to
    // 1.
    if ((1u << m) < x) return m;
  }
  return 1;
}

uint32_t measured_register(const Unit& u, uint32_t reg, uint32_t control) {
  const CaptureInput& in = u.in;
  if (!in.sync) return 0;
  switch (reg) {
    case kLine: return line_register(u, control);
    case kField: return field_register(u);
    case kSyncWidths: {
      // Integer division drops the half line, so 1125 interlaced lines read 562, while the field
      // period uses 562.5.
      const uint32_t lines = in.interlaced ? in.v_total / 2 : in.v_total;
      return (lines & 0xFFFu) | (in.v_sync & 0x7FFFu) << 17;
    }
    case kHWindow: {
      // Converts pixels to captured samples: with 1728 samples for 2200 pixels, a start of 192
      // reads 151. The zero test avoids a division by zero.
      const double scale = in.h_total ? static_cast<double>(samples_of(in)) / in.h_total : 0.0;
      const uint32_t start = static_cast<uint32_t>(std::llround(in.h_start * scale)) & 0xFFFu;
      const uint32_t width = static_cast<uint32_t>(std::llround(in.h_active * scale)) & 0xFFFu;
      return start | width << 16;
    }
    case kVWindow: return (in.v_start & 0xFFFu) | (in.v_active & 0xFFFu) << 16;
  }
  return 0;
}

uint32_t control_of(int i) { return peek(kRegWindowPhys + kModeDetectRegs[i] + kControl); }

uint32_t mode_read(void*, uint32_t phys, uint32_t* stored) {
  uint32_t reg = 0;
  const int i = unit_of(phys, &reg);
  if (i < 0) return *stored;
  hs::MutexGuard guard(&g_lock);
  const Unit& u = g_unit[i];
  if (!u.has_input) return *stored;
  switch (reg) {
    case kControl: {
      // The unit's own bits are rebuilt at each read, so whatever storage holds there never shows.
      uint32_t v = *stored & ~kStatusBits;
      if (u.in.sync) {
        if (u.in.v_positive) v |= kVPositive;
        if (u.in.h_positive) v |= kHPositive;
        if (!u.in.interlaced) v |= kProgressive;
      }
      if (measured(u, *stored)) v |= kReady | 1u << 1 | 1u << 2 | kComplete;
      return v;
    }
    case kConfig: {
      const uint32_t control = control_of(i);
      if (!measured(u, control)) return *stored;
      const uint32_t field_divisor = i == 0 ? 4096 : 1024;
      // Unlike the status bits, a fitting request is cleared in storage, so it stays cleared after
      // the next measurement starts.
      if ((*stored & kFieldRequest) && (*stored & 0xFu) == range_exponent(field_register(u) / field_divisor)) {
        *stored &= ~kFieldRequest;
      }
      // Drops the high time in bits 21-31, which would otherwise inflate the period.
      const uint32_t line = line_register(u, control) & 0x1FFFFFu;
      if ((*stored & kLineRequest) && ((*stored >> 8) & 0xFu) == range_exponent(line / 4096)) {
        *stored &= ~kLineRequest;
      }
      return *stored;
    }
    default: return measured_register(u, reg, control_of(i));
  }
}

void mode_write(void*, uint32_t phys, uint32_t* stored, uint32_t value, uint32_t mask) {
  uint32_t reg = 0;
  const int i = unit_of(phys, &reg);
  hs::MutexGuard guard(&g_lock);
  if (i < 0 || !g_unit[i].has_input) {
    *stored = merge(*stored, value, mask);
    return;
  }
  Unit& u = g_unit[i];
  if (reg == kConfig) {
    *stored = merge(*stored, value, mask);
  } else if (reg == kControl) {
    const uint32_t before = *stored;
    // Sampled before the store below, while the old control value still applies.
    const bool was_ready = measured(u, before);
    *stored = merge(before, value, mask) & ~kStatusBits;
    // Order matters: disabling wins, then a rising enable bit starts a measurement, and only a
    // unit that was already enabled can have its result taken. The mask test keeps a write that
    // does not cover bit 0 from counting as a 0 there.
    if (!(*stored & kEnable)) {
      u.measuring = false;
    } else if (!(before & kEnable)) {
      start_measurement(u);
    } else if (was_ready && (mask & kReady) && !(value & kReady)) {
      start_measurement(u);  // the ready measurement is taken; the next one begins
    }
  }
  // The measured registers ignore writes.
}

}  // namespace

double input_line_cycles(const CaptureInput& in) {
  return in.pixel_hz > 0 ? in.h_total * kModeDetectClockHz / in.pixel_hz : 0.0;
}

double input_field_cycles(const CaptureInput& in) {
  return input_line_cycles(in) * (in.interlaced ? in.v_total / 2.0 : static_cast<double>(in.v_total));
}

void install() {
  hs::mutex_init(&g_lock);
  for (Unit& u : g_unit) u = Unit{};
  for (uint32_t base : kModeDetectRegs) {
    for (uint32_t reg = kControl; reg <= kVWindow; reg += 4) {
      set_behaviour(kRegWindowPhys + base + reg, mode_read, mode_write, nullptr);
    }
  }
}

void set_input(uint32_t port, const CaptureInput* input) {
  if (port > 1) return;
  {
    hs::MutexGuard guard(&g_lock);
    Unit& u = g_unit[port];
    if (!input) {
      u = Unit{};
      return;
    }
    u.has_input = true;
    u.in = *input;
    // An enabled port starts over, so a full field of the new input must pass before it is ready.
    if (control_of(static_cast<int>(port)) & kEnable) {
      start_measurement(u);
    } else {
      u.measuring = false;
    }
  }
  // Runs after g_lock is released, so this lock is not held while the capture model takes its own.
  // The zero test keeps 0 - 1 from wrapping.
  const uint32_t samples = samples_of(*input);
  capture::set_hdelay(port, samples ? samples - 1 : 0);
}

}  // namespace chip::capture_mode
