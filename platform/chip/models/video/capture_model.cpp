#include "platform/chip/models/video/capture_model.h"

#include "platform/chip/chip.h"
#include "platform/chip/models/video/capture_mode_model.h"
#include "platform/chip/models/system/intc_model.h"
#include "platform/clock/clock.h"
#include "platform/shared/shared.h"

namespace chip::capture {
namespace {

constexpr uint32_t kRunning = 1u << 4;
constexpr uint32_t kSlotBits = 3u;
constexpr uint32_t kFieldBit = 1u << 6;
constexpr uint32_t kVbiBit = 1u << 8;
constexpr uint32_t kLineShift = 16;
constexpr uint32_t kLineMask = 0xFFFu << 16;
constexpr uint32_t kModeShift = 12;
constexpr uint32_t kModeMask = 0xFu << 12;
constexpr uint32_t kMeasureMode = 4;
constexpr uint32_t kSizeMode = 2;
constexpr uint32_t kLastFieldBit = 1u << 4;
constexpr uint32_t kControlB[2] = {0x3B58, 0x3BC8};
constexpr uint32_t kVideoOn = 1u << 0;
constexpr uint32_t kVbiOn = 1u << 13;
constexpr uint32_t kIntStatus = 0x3B0C;

// Kernel-shared like every global of the chip model. Hooks run under the
// model's lock; g_lock orders the test's setters against them.
struct Unit {
  uint64_t line_ns;
  uint32_t lines;
  uint32_t hdelay;
  uint32_t size_width;
  uint32_t size_lines;
  bool running;
  uint64_t origin_ns;      // raster time 0 of the current run
  uint64_t raster_ns;      // raster time reached when the unit last stopped
  uint64_t fields_before;  // fields of earlier runs
  uint64_t served;         // fields whose end interrupts were raised
};
pthread_mutex_t g_lock;
Unit g_unit[2];
uint32_t g_listener_added;

uint64_t field_ns(const Unit& u) { return u.line_ns * u.lines; }

// Raster time of a unit now (from its first start, runs put end to end).
uint64_t raster_now(const Unit& u) { return u.running ? u.raster_ns + (pc::now_ns() - u.origin_ns) : u.raster_ns; }

uint64_t fields_now(const Unit& u) { return u.fields_before + raster_now(u) / field_ns(u); }

// The moment the unit's next field ends (manual clock), or none.
uint64_t next_end(const Unit& u) {
  if (!u.running) return UINT64_MAX;
  if (u.served + 1 <= u.fields_before) return u.origin_ns;
  const uint64_t done_in_run = u.served + 1 - u.fields_before;  // fields of this timing
  const uint64_t raster = done_in_run * field_ns(u);
  return raster <= u.raster_ns ? u.origin_ns : u.origin_ns + (raster - u.raster_ns);
}

uint64_t listener_next(void*) {
  hs::MutexGuard guard(&g_lock);
  uint64_t best = UINT64_MAX;
  for (const Unit& u : g_unit) {
    const uint64_t t = next_end(u);
    if (t < best) best = t;
  }
  return best;
}

// Each field that ended raises its buffer slot's interrupt (bits 0-3, the
// slot it was written to) while the unit captures video and its VBI
// interrupt (bit 4 even, bit 5 odd) while it captures VBI; VC1's bits sit
// 16 higher.
void listener_on_time(void*, uint64_t) {
  for (;;) {
    uint32_t raise = 0;
    bool any = false;
    {
      hs::MutexGuard guard(&g_lock);
      for (int i = 0; i < 2 && !any; ++i) {
        Unit& u = g_unit[i];
        if (!u.running || fields_now(u) <= u.served) continue;
        any = true;
        const uint64_t field = u.served++;
        const uint32_t control = reg_peek(kControlB[i]);
        uint32_t bits = 0;
        if (control & kVideoOn) bits |= 1u << (field & kSlotBits);
        if (control & kVbiOn) bits |= (field & 1) ? 0x20u : 0x10u;
        raise = bits << (16 * i);
      }
    }
    if (!any) return;
    if (raise) intc::set_status(kIntStatus, raise);
  }
}

int unit_of(uint32_t phys, const uint32_t (&regs)[2]) {
  for (int i = 0; i < 2; ++i) {
    if (phys == kRegWindowPhys + regs[i]) return i;
  }
  return -1;
}

void start_write(void*, uint32_t phys, uint32_t* stored, uint32_t value, uint32_t mask) {
  const int i = unit_of(phys, kCaptureStartRegs);
  const uint32_t before = *stored;
  *stored = merge(*stored, value, mask);
  if (i < 0 || ((before ^ *stored) & kRunning) == 0) return;
  hs::MutexGuard guard(&g_lock);
  Unit& u = g_unit[i];
  if (*stored & kRunning) {
    u.origin_ns = pc::now_ns();
    u.running = true;
    u.served = u.fields_before + u.raster_ns / field_ns(u);
    if (!g_listener_added && pc::is_manual()) {
      g_listener_added = 1;
      pc::add_listener({listener_next, listener_on_time, nullptr});
    }
  } else {
    u.raster_ns = raster_now(u);
    u.running = false;
  }
}

uint32_t status_read(void*, uint32_t phys, uint32_t* stored) {
  const int i = unit_of(phys, kCaptureStatusRegs);
  if (i < 0) return *stored;
  hs::MutexGuard guard(&g_lock);
  const Unit& u = g_unit[i];
  const uint64_t fields = fields_now(u);
  const uint32_t slot = static_cast<uint32_t>(fields & kSlotBits);
  const uint32_t odd = static_cast<uint32_t>(fields & 1);
  // Bit 4: the field of the last picture (the one before the current).
  const uint32_t last_odd = fields ? static_cast<uint32_t>((fields - 1) & 1) : 0u;
  return (*stored & ~(kSlotBits | kLastFieldBit | kFieldBit | kVbiBit)) | slot | (last_odd ? kLastFieldBit : 0u) |
         (odd ? kFieldBit | kVbiBit : 0u);
}

uint32_t line_read(void*, uint32_t phys, uint32_t* stored) {
  const int i = unit_of(phys, kCaptureLineRegs);
  if (i < 0) return *stored;
  hs::MutexGuard guard(&g_lock);
  const Unit& u = g_unit[i];
  const uint64_t in_field = raster_now(u) % field_ns(u);
  const uint32_t line = static_cast<uint32_t>(in_field / u.line_ns) & 0xFFF;
  uint32_t v = (*stored & ~kLineMask) | line << kLineShift;
  const uint32_t mode = (v & kModeMask) >> kModeShift;
  if (mode == kMeasureMode) v = (v & ~0xFFFu) | (u.hdelay & 0xFFF);
  if (mode == kSizeMode)
    v = (v & ~(kLineMask | 0xFFFu)) | (u.size_lines & 0xFFF) << kLineShift | (u.size_width & 0xFFF);
  return v;
}

}  // namespace

void install() {
  hs::mutex_init(&g_lock);
  for (Unit& u : g_unit) u = {kCaptureDefaultLineNs, kCaptureDefaultLines, 0, 0, 0, false, 0, 0, 0, 0};
  g_listener_added = 0;
  for (int i = 0; i < 2; ++i) {
    set_behaviour(kRegWindowPhys + kCaptureStartRegs[i], nullptr, start_write, nullptr);
    set_behaviour(kRegWindowPhys + kCaptureStatusRegs[i], status_read, nullptr, nullptr);
    set_behaviour(kRegWindowPhys + kCaptureLineRegs[i], line_read, nullptr, nullptr);
  }
  capture_mode::install();
}

void set_timing(uint32_t unit, uint64_t line_ns, uint32_t lines_per_field) {
  if (unit > 1 || line_ns == 0 || lines_per_field == 0) return;
  hs::MutexGuard guard(&g_lock);
  Unit& u = g_unit[unit];
  // The raster restarts at the new timing from the field it had reached.
  const uint64_t fields = raster_now(u) / field_ns(u);
  u.fields_before += fields;
  u.line_ns = line_ns;
  u.lines = lines_per_field;
  u.raster_ns = 0;
  u.origin_ns = pc::now_ns();
}

void set_hdelay(uint32_t unit, uint32_t value) {
  if (unit > 1) return;
  hs::MutexGuard guard(&g_lock);
  g_unit[unit].hdelay = value;
}

void set_size(uint32_t unit, uint32_t width, uint32_t lines) {
  if (unit > 1) return;
  hs::MutexGuard guard(&g_lock);
  g_unit[unit].size_width = width;
  g_unit[unit].size_lines = lines;
}

uint64_t fields(uint32_t unit) {
  if (unit > 1) return 0;
  hs::MutexGuard guard(&g_lock);
  const Unit& u = g_unit[unit];
  return u.fields_before + raster_now(u) / field_ns(u);
}

}  // namespace chip::capture
