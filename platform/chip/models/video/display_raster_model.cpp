#include "platform/chip/models/video/display_raster_model.h"

#include <signal.h>
#include <unistd.h>

#include <cmath>

#include "platform/chip/chip.h"
#include "platform/chip/models/system/intc_model.h"
#include "platform/chip/models/system/pll_model.h"
#include "platform/chip/models/system/realtime_driver.h"
#include "platform/chip/models/transport/tps_model.h"
#include "platform/chip/models/video/screen_model.h"
#include "platform/clock/clock.h"
#include "platform/shared/shared.h"

namespace chip::display_raster {
namespace {

constexpr uint32_t kGenCntl = 0x50;
constexpr uint32_t kFieldReg = 0x5C;
constexpr uint32_t kGenEnable = 0xA28;
constexpr uint32_t kHostEnable = 0x40;

// Registers of display 0; display 1's lie 0x800 above.
constexpr uint32_t kTotal = 0x1000;
constexpr uint32_t kActiveStart = 0x1004;
constexpr uint32_t kActiveEnd = 0x1008;
constexpr uint32_t kVSync = 0x1020;
constexpr uint32_t kPosition = 0x1028;
constexpr uint32_t kBackendInit = 0x1038;
constexpr uint32_t kSnapPosition = 0x1050;
constexpr uint32_t kSnapFrame = 0x1054;
constexpr uint32_t kSnapTrigger = 0x1058;
constexpr uint32_t kSnapControl = 0x105C;
constexpr uint32_t kDto = 0x1060;  // denominator, increment, correction
constexpr uint32_t kCrcControl = 0x1074;
constexpr uint32_t kSdDot = 0x140C;
constexpr uint32_t kSdLine = 0x1410;
constexpr uint32_t kSdVbiData = 0x14D0;
constexpr uint32_t kStcValue = 0x7110;    // + 4 x display
constexpr uint32_t kStcControl = 0x711C;  // + 4 x display

constexpr uint32_t kEnableBit[kRasterDisplays] = {1u << 16, 1u << 20};
constexpr uint32_t kInterlaceBit[kRasterDisplays] = {1u << 0, 1u << 8};
constexpr uint32_t kFieldBit[kRasterDisplays] = {1u << 3, 1u << 19};
constexpr uint32_t kVblankIrq[kRasterDisplays] = {1u << 0, 1u << 25};
constexpr uint32_t kVlineIrq[kRasterDisplays] = {1u << 1, 1u << 26};
constexpr uint32_t kVsyncIrq[kRasterDisplays] = {1u << 2, 1u << 27};
constexpr uint32_t kSnapshotIrq[kRasterDisplays] = {1u << 3, 1u << 29};
constexpr uint32_t kSnapLatched = 1u << 24;
constexpr uint32_t kSnapNow = 1u << 25;
constexpr uint32_t kCrcArmed = 1u << 31;
constexpr uint32_t kCrcValid = 1u << 16;
constexpr uint32_t kVbiLoad = 1u << 24;
constexpr uint32_t kVbiSent = 1u << 25;

constexpr uint32_t base_of(uint32_t d) { return d ? 0x800u : 0u; }

// A position of the raster: the frame count and the place in the frame.
struct Place {
  uint64_t frame;
  uint64_t fields;
  uint32_t field;
  uint32_t scan;
  uint32_t dot;
};

struct VbiSend {
  uint32_t pending;
  double load_dots;  // the raster's dots at the load
  uint32_t data;
  uint32_t sent;
  uint32_t last;
};

struct Raster {
  // Where the raster stood at base_ns, and the dots it has run since.
  Place origin;
  double origin_dots;  // dots run at base_ns since the origin
  uint64_t base_ns;
  double hz;         // dot clock as programmed
  uint32_t enabled;  // the CRTC's enable bit
  uint32_t held;     // a test holds it
  double done_dots;  // events up to here have been served
  double crc_armed_dots;
  uint32_t override_mask;  // bit 0 0x1028, bit 1 0x140C, bit 2 0x1410
  uint32_t override_value[3];
  uint32_t crc_signature[2];
  VbiSend vbi[4];
};

// Model state (kernel-shared, like every global of the chip model).
pthread_mutex_t g_mx;
Raster g_raster[kRasterDisplays];
int g_listener_added = 0;
pid_t g_creator = 0;
RealtimeDriver g_driver;  // a thread of the creator or of the process that started a raster (its process())
// While the clock is manual its moves serve the events: the driver only looks whether it runs in real time again.
constexpr uint64_t kManualLookNs = 1000000;

// The plain registers that place or select the events (the interrupt enables, each display's active start and end,
// vsync and snapshot trigger lines), with the behaviour another model gave them: a write passes on to it and wakes
// the driver when it changed the bits that matter here.
struct EventRegister {
  uint32_t phys;
  uint32_t bits;  // the bits that place or select events
  ReadHook read;
  WriteHook write;
  void* context;
};
constexpr int kEventRegisters = 2 + 4 * kRasterDisplays;
EventRegister g_event_registers[kEventRegisters];

uint32_t rd(uint32_t off) { return reg_peek(off); }

uint32_t bits_of(uint32_t v, int lo, int width) {
  return (v >> lo) & ((width >= 32) ? 0xFFFFFFFFu : ((1u << width) - 1u));
}

// ---- Geometry and clock ----

struct Geometry {
  uint32_t h, v;  // dots a line, lines a frame
  bool interlaced;
  uint32_t lines[2];  // scan lines of each field
  uint64_t frame_dots() const { return uint64_t{h} * v; }
  uint32_t fields() const { return interlaced ? 2 : 1; }
  uint64_t field_start(uint32_t f) const { return f ? uint64_t{lines[0]} * h : 0; }
};

Geometry geometry(uint32_t d) {
  const uint32_t total = rd(kTotal + base_of(d));
  Geometry g{};
  g.h = bits_of(total, 0, 14) + 1;
  g.v = bits_of(total, 16, 11) + 1;
  g.interlaced = (rd(kGenCntl) & kInterlaceBit[d]) != 0 && g.v >= 2;
  if (g.interlaced) {
    g.lines[0] = (g.v + 1) / 2;
    g.lines[1] = g.v / 2;
  } else {
    g.lines[0] = g.v;
    g.lines[1] = 0;
  }
  return g;
}

// The CRTC's line of a scan line, and back (a line of another field, or
// past the field, is taken at the nearest scan line of this one).
uint32_t line_of(const Geometry& g, uint32_t field, uint32_t scan) { return g.interlaced ? 2 * scan + field : scan; }
uint32_t scan_of(const Geometry& g, uint32_t field, uint32_t line) {
  uint32_t s = g.interlaced ? line >> 1 : line;
  const uint32_t n = g.lines[field];
  return n == 0 ? 0 : (s < n ? s : n - 1);
}

double pll_hz_of(uint32_t pll) {
  const uint32_t ref_reg = pll == 1 ? 3 : 41;
  const uint32_t fb_reg = pll == 1 ? 4 : 42;
  const uint32_t slip_reg = pll == 1 ? 9 : 43;
  const uint32_t ds_reg = pll == 1 ? 97 : 98;
  const uint32_t taps_reg = pll == 1 ? 129 : 179;
  const uint32_t fb = chip::pll::peek(fb_reg);
  double n = bits_of(chip::pll::peek(ref_reg), 0, 10);
  double m = bits_of(fb, 0, 12);
  double p = bits_of(fb, 27, 5);
  if (n == 0) n = 1;
  if (m == 0) m = 1;
  if (p == 0) p = 1;
  const uint32_t s = chip::pll::peek(slip_reg), ds = chip::pll::peek(ds_reg);
  const double slip = bits_of(s, 20, 4);
  double feedback;
  if (bits_of(ds, 28, 2)) {
    feedback = ((10.0 * m - slip) * 65536.0 - bits_of(ds, 0, 16)) / 655360.0;
  } else {
    feedback = bits_of(s, 24, 1) ? (10.0 * m - slip) / 10.0 : m;
  }
  double hz = static_cast<double>(config().ref_freq_hz) * feedback / (n * p);
  switch (bits_of(fb, 16, 3)) {
    case 2: hz /= 2; break;
    case 4: hz /= 4; break;
    case 6: hz /= 8; break;
    default: break;
  }
  const uint32_t mode_divider = bits_of(chip::pll::peek(taps_reg), 0, 5);
  if (mode_divider >= 2) hz /= mode_divider;
  return hz;
}

double dot_hz_of(uint32_t d) {
  const uint32_t b = base_of(d);
  const double den = bits_of(rd(kDto + b), 0, 24);
  const double inc = rd(kDto + b + 4), corr = rd(kDto + b + 8);
  const double ratio = (den * inc + corr) / 2147483648.0 / (den + 1.0);
  return pll_hz_of(d + 1) * ratio;
}

bool runs(uint32_t d) {
  const Raster& r = g_raster[d];
  const Geometry g = geometry(d);
  return r.enabled && !r.held && r.hz > 0 && std::isfinite(r.hz) && g.h > 0 && g.v > 0;
}

double rate(uint32_t d) { return runs(d) ? g_raster[d].hz : 0.0; }

// Dots run since the origin, now.
double dots_now(uint32_t d, uint64_t now) {
  const Raster& r = g_raster[d];
  const double hz = rate(d);
  if (hz <= 0 || now <= r.base_ns) return r.origin_dots;
  return r.origin_dots + std::floor(static_cast<double>(now - r.base_ns) * hz / 1e9);
}

// The clock moment at which the raster reaches a dot count (UINT64_MAX when
// it stands).
uint64_t ns_of(uint32_t d, double dots) {
  const Raster& r = g_raster[d];
  const double hz = rate(d);
  if (hz <= 0) return UINT64_MAX;
  if (dots <= r.origin_dots) return r.base_ns;
  const double ns = std::ceil((dots - r.origin_dots) * 1e9 / hz);
  if (ns >= 1.8e19) return UINT64_MAX;
  uint64_t t = r.base_ns + static_cast<uint64_t>(ns);
  // Rounding must never leave the moment before the dot is reached.
  while (dots_now(d, t) < dots) ++t;
  return t;
}

// The offset of the origin in its frame.
double origin_offset(const Geometry& g, const Place& o) {
  const uint32_t f = o.field < g.fields() ? o.field : 0;
  const uint32_t s = g.lines[f] ? (o.scan < g.lines[f] ? o.scan : g.lines[f] - 1) : 0;
  const uint32_t dot = o.dot < g.h ? o.dot : g.h - 1;
  return static_cast<double>(g.field_start(f) + uint64_t{s} * g.h + dot);
}

// The place `dots` after the origin.
Place place_at(uint32_t d, double dots) {
  const Raster& r = g_raster[d];
  const Geometry g = geometry(d);
  if (g.h == 0 || g.v == 0) return r.origin;
  const double fd = static_cast<double>(g.frame_dots());
  const double q0 = origin_offset(g, r.origin);
  const uint32_t origin_field = r.origin.field < g.fields() ? r.origin.field : 0;
  const double total = q0 + dots;
  const double frames = std::floor(total / fd);
  const uint64_t q = static_cast<uint64_t>(total - frames * fd);
  Place p{};
  p.frame = r.origin.frame + static_cast<uint64_t>(frames);
  p.field = (g.interlaced && q >= g.field_start(1)) ? 1 : 0;
  const uint64_t in_field = q - g.field_start(p.field);
  p.scan = static_cast<uint32_t>(in_field / g.h);
  p.dot = static_cast<uint32_t>(in_field % g.h);
  p.fields = r.origin.fields - origin_field + static_cast<uint64_t>(frames) * g.fields() + p.field;
  return p;
}

Place place_now(uint32_t d) { return place_at(d, dots_now(d, pc::now_ns())); }

// The raster goes on from where it is now (before a change of its rate,
// geometry or state).
void rebase(uint32_t d) {
  Raster& r = g_raster[d];
  const uint64_t now = pc::now_ns();
  const double run = dots_now(d, now);
  const double done_ahead = r.done_dots - run;
  const double crc_ago = r.crc_armed_dots - run;
  r.origin = place_at(d, run);
  for (VbiSend& v : r.vbi) v.load_dots -= run;
  r.origin_dots = 0;
  r.base_ns = now;
  r.done_dots = done_ahead;
  r.crc_armed_dots = crc_ago;
}

// ---- Events of a field ----

struct Event {
  uint32_t scan;
  uint32_t kind;  // 0 vblank, 1 vline, 2 vsync, 3 snapshot trigger
};

uint32_t enabled_irqs() { return (rd(kGenEnable) | rd(kHostEnable)) & 0x7FFFFFFFu; }

uint32_t event_scan(uint32_t d, const Geometry& g, uint32_t field, uint32_t kind) {
  const uint32_t b = base_of(d);
  switch (kind) {
    case 0: {
      const uint32_t end = bits_of(rd(kActiveEnd + b), 16, 11);
      const uint32_t s = scan_of(g, field, end) + 1;
      return s < g.lines[field] ? s : g.lines[field] - 1;
    }
    case 1: return scan_of(g, field, bits_of(rd(kActiveStart + b), 16, 11));
    case 2: return scan_of(g, field, bits_of(rd(kVSync + b), 0, 11));
    default: return scan_of(g, field, bits_of(rd(kSnapTrigger + b), 0, 11));
  }
}

bool event_wanted(uint32_t d, uint32_t kind, uint32_t irqs) {
  switch (kind) {
    case 0: return irqs & kVblankIrq[d];
    case 1: return irqs & kVlineIrq[d];
    // Display 0's vertical sync also latches the picture the panel shows (screen_model): it is served while any of
    // the display's field interrupts is enabled, raising its own bit only when that is.
    case 2: return irqs & (d == 0 ? kVblankIrq[0] | kVlineIrq[0] | kVsyncIrq[0] : kVsyncIrq[d]);
    default: return rd(kSnapTrigger + base_of(d)) != 0;
  }
}

// The first event after `after` dots (from the origin) that has work to
// do: its dots and kind; false when there is none.
bool next_event(uint32_t d, double after, double* at, uint32_t* kind) {
  const Raster& r = g_raster[d];
  const Geometry g = geometry(d);
  if (g.h == 0 || g.v == 0) return false;
  const uint32_t irqs = enabled_irqs();
  bool any = false;
  for (uint32_t k = 0; k < 4; ++k) any = any || event_wanted(d, k, irqs);
  if (!any) return false;
  const double fd = static_cast<double>(g.frame_dots());
  const double q0 = origin_offset(g, r.origin);
  const double frame0 = std::floor((q0 + after) / fd);
  for (double frame = frame0; frame <= frame0 + 2; ++frame) {
    bool found = false;
    double best = 0;
    uint32_t best_kind = 0;
    for (uint32_t f = 0; f < g.fields(); ++f) {
      for (uint32_t k = 0; k < 4; ++k) {
        if (!event_wanted(d, k, irqs)) continue;
        const double t = frame * fd + static_cast<double>(g.field_start(f)) +
                         static_cast<double>(uint64_t{event_scan(d, g, f, k)} * g.h) - q0;
        if (t <= after) continue;
        if (!found || t < best || (t == best && k < best_kind)) {
          found = true;
          best = t;
          best_kind = k;
        }
      }
    }
    if (found) {
      *at = best;
      *kind = best_kind;
      return true;
    }
  }
  return false;
}

// ---- Latches ----

int stc_counter_of(uint32_t control) {
  const uint32_t unit = bits_of(control, 26, 2), group = bits_of(control, 28, 2);
  return unit <= 1 ? static_cast<int>(4 * unit + group) : static_cast<int>(8 + unit - 2);
}

// The held line and frame a test set, or the raster's.
void latch_values(uint32_t d, const Place& p, uint32_t* position, uint32_t* frame) {
  const Raster& r = g_raster[d];
  const Geometry g = geometry(d);
  uint32_t line = line_of(g, p.field, p.scan), dot = p.dot;
  uint32_t count = static_cast<uint32_t>(p.frame);
  if (r.override_mask & 1u) {
    line = bits_of(r.override_value[0], 21, 11);
    count = bits_of(r.override_value[0], 0, 21);
    dot = 0;
  }
  *position = (dot & 0x3FFFu) | (line & 0x7FFu) << 16;
  *frame = count & 0x1FFFFFu;
}

void latch(uint32_t d, const Place& p) {
  const uint32_t b = base_of(d);
  uint32_t position = 0, frame = 0;
  latch_values(d, p, &position, &frame);
  reg_poke(kSnapPosition + b, position);
  reg_poke(kSnapFrame + b, frame);
  const uint32_t control = rd(kStcControl + 4 * d);
  const uint64_t stc = chip::tps::stc_now(stc_counter_of(control));
  const uint32_t ext = chip::tps::ext_reg_of(stc);
  reg_poke(kStcValue + 4 * d, chip::tps::base_reg_of(stc));
  reg_poke(kStcControl + 4 * d, (control & ~(0x1FFu | 1u << 15)) | (ext & 1u) << 15 | ((ext >> 7) & 0x1FFu));
}

// Serves the events of display d due by `now`; answers the interrupt bits
// to raise, one event's worth at a time (false when none is due).
// A vertical sync of display 0 answers its field in `*vsync` (else UINT64_MAX).
bool serve_one(uint32_t d, uint64_t now, uint32_t* raise, uint64_t* vsync) {
  Raster& r = g_raster[d];
  *raise = 0;
  *vsync = UINT64_MAX;
  if (!runs(d)) return false;
  double at = 0;
  uint32_t kind = 0;
  if (!next_event(d, r.done_dots, &at, &kind)) return false;
  if (ns_of(d, at) > now) return false;
  r.done_dots = at;
  const uint32_t irqs = enabled_irqs();
  if (kind == 3) {
    latch(d, place_at(d, at));
    reg_poke(kSnapControl + base_of(d), rd(kSnapControl + base_of(d)) | kSnapLatched);
    *raise = irqs & kSnapshotIrq[d];
  } else {
    const uint32_t bit = kind == 0 ? kVblankIrq[d] : kind == 1 ? kVlineIrq[d] : kVsyncIrq[d];
    *raise = irqs & bit;
    if (kind == 2 && d == 0) *vsync = place_at(d, at).fields;
  }
  return true;
}

void serve_due(uint64_t now) {
  for (int steps = 0; steps < 100000; ++steps) {
    uint32_t raise = 0;
    uint64_t vsync = UINT64_MAX;
    bool served = false;
    {
      hs::MutexGuard guard(&g_mx);
      // The display whose event comes first.
      int who = -1;
      uint64_t best = UINT64_MAX;
      for (uint32_t d = 0; d < kRasterDisplays; ++d) {
        double at = 0;
        uint32_t kind = 0;
        if (!runs(d) || !next_event(d, g_raster[d].done_dots, &at, &kind)) continue;
        const uint64_t t = ns_of(d, at);
        if (t < best) {
          best = t;
          who = static_cast<int>(d);
        }
      }
      if (who < 0 || best > now) return;
      // In real time a long gap is not replayed field by field.
      Raster& r = g_raster[who];
      const Geometry g = geometry(static_cast<uint32_t>(who));
      const double run = dots_now(static_cast<uint32_t>(who), now);
      const double lag = 4.0 * static_cast<double>(g.frame_dots());
      if (!pc::is_manual() && run - r.done_dots > lag) r.done_dots = run - lag;
      served = serve_one(static_cast<uint32_t>(who), now, &raise, &vsync);
    }
    if (!served) return;
    if (vsync != UINT64_MAX) chip::screen::latch(vsync);
    if (raise) intc::set_status(intc::kGenIntStatus, raise);
  }
}

uint64_t listener_next(void*) {
  hs::MutexGuard guard(&g_mx);
  uint64_t best = UINT64_MAX;
  for (uint32_t d = 0; d < kRasterDisplays; ++d) {
    double at = 0;
    uint32_t kind = 0;
    if (!runs(d) || !next_event(d, g_raster[d].done_dots, &at, &kind)) continue;
    const uint64_t t = ns_of(d, at);
    if (t < best) best = t;
  }
  return best;
}

void listener_on_time(void*, uint64_t now) { serve_due(now); }

// Sleeps until the next event; a change of the registers that place or select the events wakes it.
uint64_t drive(void*, uint64_t) {
  if (pc::is_manual()) return kManualLookNs;
  serve_due(pc::now_ns());
  return wait_for_event(listener_next(nullptr), pc::now_ns());
}

uint32_t event_register_read(void* context, uint32_t phys, uint32_t* stored) {
  const EventRegister& e = *static_cast<const EventRegister*>(context);
  return e.read ? e.read(e.context, phys, stored) : *stored;
}

void event_register_write(void* context, uint32_t phys, uint32_t* stored, uint32_t value, uint32_t mask) {
  const EventRegister& e = *static_cast<const EventRegister*>(context);
  const uint32_t before = *stored;
  if (e.write) {
    e.write(e.context, phys, stored, value, mask);
  } else {
    *stored = merge(before, value, mask);
  }
  if ((before ^ *stored) & e.bits) g_driver.wake();
}

void watch_event_registers() {
  uint32_t irqs = 0;
  for (uint32_t d = 0; d < kRasterDisplays; ++d) irqs |= kVblankIrq[d] | kVlineIrq[d] | kVsyncIrq[d] | kSnapshotIrq[d];
  int n = 0;
  auto watch = [&n](uint32_t off, uint32_t bits) {
    ReadHook read = nullptr;
    WriteHook write = nullptr;
    void* context = nullptr;
    behaviour_of(kRegWindowPhys + off, &read, &write, &context);
    EventRegister& e = g_event_registers[n++];  // each register keeps its slot
    if (write == event_register_write) return;  // watched already (an install again on the same chip)
    e = EventRegister{kRegWindowPhys + off, bits, read, write, context};
    set_behaviour(e.phys, event_register_read, event_register_write, &e);
  };
  watch(kGenEnable, irqs);
  watch(kHostEnable, irqs);
  for (uint32_t d = 0; d < kRasterDisplays; ++d) {
    for (uint32_t off : {kActiveStart, kActiveEnd, kVSync, kSnapTrigger}) watch(off + base_of(d), 0xFFFFFFFFu);
  }
}

// A raster began to run: something must serve its events.
void ensure_driver() {
  if (!g_listener_added) {
    g_listener_added = 1;
    pc::add_listener({listener_next, listener_on_time, nullptr});
  }
  // The rasters run in whichever process started them, as the chip's run
  // without anyone reading them: the driver runs in the creator or, when the
  // creator has none, in this process (the set's, forked after power-on).
  const bool driven = g_driver.started() && (g_driver.ours() || ::kill(g_driver.process(), 0) == 0);
  if (!pc::is_manual() && !driven && (getpid() == g_creator || !g_driver.started())) {
    g_driver.forget();  // a thread of a process that has ended
    g_driver.start(0, drive, nullptr, "chip-raster");
  }
}

// After a change of state: the events already passed stay served.
void changed(uint32_t d) {
  Raster& r = g_raster[d];
  const double now = dots_now(d, pc::now_ns());
  if (r.done_dots < now) r.done_dots = now;
  r.hz = dot_hz_of(d);
  if (runs(d)) ensure_driver();
  g_driver.wake();
}

void retime_all() {
  for (uint32_t d = 0; d < kRasterDisplays; ++d) {
    rebase(d);
    changed(d);
  }
}

// ---- Register behaviours ----

uint32_t display_of_offset(uint32_t off) {
  return (off >= 0x1800 && off < 0x2000) || off == kStcValue + 4 || off == kStcControl + 4 ? 1 : 0;
}

uint32_t position_read(void*, uint32_t phys, uint32_t*) {
  const uint32_t off = phys - kRegWindowPhys;
  const uint32_t d = display_of_offset(off);
  hs::MutexGuard guard(&g_mx);
  const Raster& r = g_raster[d];
  const uint32_t rel = off - base_of(d);
  const int slot = rel == kPosition ? 0 : rel == kSdDot ? 1 : 2;
  if (r.override_mask & (1u << slot)) return r.override_value[slot];
  const Place p = place_now(d);
  const Geometry g = geometry(d);
  switch (slot) {
    case 0: return (line_of(g, p.field, p.scan) & 0x7FFu) << 21 | (static_cast<uint32_t>(p.frame) & 0x1FFFFFu);
    case 1: return p.dot & 0x1FFFu;
    default: {
      const uint32_t line = p.scan + (p.field ? g.lines[0] : 0);
      return (line & 0x3FFu) | (static_cast<uint32_t>(p.fields) & 0xFu) << 16;
    }
  }
}

void ignore_write(void*, uint32_t, uint32_t*, uint32_t, uint32_t) {}

uint32_t field_read(void*, uint32_t, uint32_t* stored) {
  hs::MutexGuard guard(&g_mx);
  uint32_t v = *stored & ~(kFieldBit[0] | kFieldBit[1]);
  for (uint32_t d = 0; d < kRasterDisplays; ++d) {
    if (place_now(d).field) v |= kFieldBit[d];
  }
  return v;
}

void gen_cntl_write(void*, uint32_t phys, uint32_t* stored, uint32_t value, uint32_t mask) {
  hs::MutexGuard guard(&g_mx);
  const uint32_t old = *stored;
  const uint32_t now = merge(old, value, mask);
  for (uint32_t d = 0; d < kRasterDisplays; ++d) rebase(d);
  *stored = now;
  poke(phys, now);  // what the raster reads from here on
  for (uint32_t d = 0; d < kRasterDisplays; ++d) {
    Raster& r = g_raster[d];
    const bool was = (old & kEnableBit[d]) != 0, is = (now & kEnableBit[d]) != 0;
    r.enabled = is ? 1 : 0;
    if (is && !was) {
      // A restart at the back-end's line and field.
      const uint32_t init = rd(kBackendInit + base_of(d));
      const Geometry g = geometry(d);
      const uint32_t field = g.interlaced ? bits_of(init, 29, 1) : 0;
      r.origin.field = field;
      r.origin.scan = scan_of(g, field, bits_of(init, 16, 11));
      r.origin.dot = 0;
      r.done_dots = -1;
    }
    changed(d);
  }
}

// A register the raster's rate or geometry depends on.
void timing_write(void*, uint32_t phys, uint32_t* stored, uint32_t value, uint32_t mask) {
  const uint32_t d = display_of_offset(phys - kRegWindowPhys);
  hs::MutexGuard guard(&g_mx);
  rebase(d);
  *stored = merge(*stored, value, mask);
  poke(phys, *stored);  // what the raster reads from here on
  changed(d);
}

void snapshot_control_write(void*, uint32_t phys, uint32_t* stored, uint32_t value, uint32_t mask) {
  const uint32_t d = display_of_offset(phys - kRegWindowPhys);
  hs::MutexGuard guard(&g_mx);
  const uint32_t old = *stored;
  *stored = merge(old, value, mask);
  if ((*stored & kSnapNow) && !(old & kSnapNow)) latch(d, place_now(d));
}

// Bit 16 of a CRC control: a vertical blank has passed since it was armed.
bool crc_valid(uint32_t d) {
  const Raster& r = g_raster[d];
  if (!(rd(kCrcControl + base_of(d)) & kCrcArmed)) return false;
  const double now = dots_now(d, pc::now_ns());
  const Geometry g = geometry(d);
  if (g.h == 0 || g.v == 0 || now <= r.crc_armed_dots) return false;
  // The first vertical blank after the arming.
  const double fd = static_cast<double>(g.frame_dots());
  const double q0 = origin_offset(g, r.origin);
  const double frame0 = std::floor((q0 + r.crc_armed_dots) / fd);
  for (double frame = frame0; frame <= frame0 + 1; ++frame) {
    for (uint32_t f = 0; f < g.fields(); ++f) {
      const double t = frame * fd + static_cast<double>(g.field_start(f)) +
                       static_cast<double>(uint64_t{event_scan(d, g, f, 0)} * g.h) - q0;
      if (t > r.crc_armed_dots) return t <= now;
    }
  }
  return false;
}

uint32_t crc_control_read(void*, uint32_t phys, uint32_t* stored) {
  const uint32_t d = display_of_offset(phys - kRegWindowPhys);
  hs::MutexGuard guard(&g_mx);
  const bool valid = crc_valid(d);
  uint32_t v = *stored & ~(kCrcValid | 0x3FFu);
  if (valid) v |= kCrcValid | (g_raster[d].crc_signature[1] & 0x3FFu);
  return v;
}

void crc_control_write(void*, uint32_t phys, uint32_t* stored, uint32_t value, uint32_t mask) {
  const uint32_t d = display_of_offset(phys - kRegWindowPhys);
  hs::MutexGuard guard(&g_mx);
  const uint32_t old = *stored;
  *stored = merge(old, value, mask) & ~kCrcValid;
  poke(phys, *stored);
  if ((*stored & kCrcArmed) && !(old & kCrcArmed)) g_raster[d].crc_armed_dots = dots_now(d, pc::now_ns());
}

uint32_t crc_signature_read(void*, uint32_t phys, uint32_t* stored) {
  const uint32_t d = display_of_offset(phys - kRegWindowPhys);
  hs::MutexGuard guard(&g_mx);
  return crc_valid(d) ? g_raster[d].crc_signature[0] & 0x3FFFFFFFu : *stored;
}

// ---- VBI data registers ----

// The line (1-based) and field at which register n sends; field 2 means
// either field.
constexpr uint32_t kSendLine[4] = {21, 21, 20, 23};
constexpr uint32_t kSendField[4] = {0, 1, 2, 0};
constexpr uint32_t kOnBit[4] = {1u << 31, 1u << 31, 1u << 30, 1u << 31};
constexpr uint32_t kDataMask[4] = {0xFFFF, 0xFFFF, 0xFFFFF, 0x3FFF};

// Whether the raster passed register n's line since the load.
bool vbi_passed(uint32_t d, uint32_t n) {
  const VbiSend& v = g_raster[d].vbi[n];
  const Geometry g = geometry(d);
  if (g.h == 0 || g.v == 0) return false;
  const double now = dots_now(d, pc::now_ns());
  if (now <= v.load_dots) return false;
  const double fd = static_cast<double>(g.frame_dots());
  const double q0 = origin_offset(g, g_raster[d].origin);
  const double frame0 = std::floor((q0 + v.load_dots) / fd);
  for (double frame = frame0; frame <= frame0 + 1; ++frame) {
    for (uint32_t f = 0; f < g.fields(); ++f) {
      if (kSendField[n] != 2 && kSendField[n] != f && g.interlaced) continue;
      const uint32_t scan = kSendLine[n] - 1 < g.lines[f] ? kSendLine[n] - 1 : g.lines[f] - 1;
      const double t =
          frame * fd + static_cast<double>(g.field_start(f)) + static_cast<double>(uint64_t{scan} * g.h) - q0;
      if (t > v.load_dots) return t <= now;
    }
  }
  return false;
}

// A pending value that went out is counted.
void vbi_settle(uint32_t d, uint32_t n) {
  VbiSend& v = g_raster[d].vbi[n];
  if (v.pending && vbi_passed(d, n)) {
    v.pending = 0;
    ++v.sent;
    v.last = v.data;
  }
}

uint32_t vbi_index(uint32_t phys, uint32_t* d) {
  const uint32_t off = phys - kRegWindowPhys;
  *d = off >= 0x1C00 ? 1 : 0;
  return (off - kSdVbiData - base_of(*d)) / 4;
}

uint32_t vbi_read(void*, uint32_t phys, uint32_t* stored) {
  uint32_t d = 0;
  const uint32_t n = vbi_index(phys, &d);
  hs::MutexGuard guard(&g_mx);
  vbi_settle(d, n);
  uint32_t v = *stored;
  if (!g_raster[d].vbi[n].pending && (v & kVbiLoad)) v |= kVbiSent;
  *stored = v;
  return v;
}

void vbi_write(void*, uint32_t phys, uint32_t* stored, uint32_t value, uint32_t mask) {
  uint32_t d = 0;
  const uint32_t n = vbi_index(phys, &d);
  hs::MutexGuard guard(&g_mx);
  vbi_settle(d, n);
  const uint32_t old = *stored;
  uint32_t v = merge(old, value, mask);
  VbiSend& s = g_raster[d].vbi[n];
  if ((v & kVbiLoad) && !(old & kVbiLoad) && (v & kOnBit[n]) && runs(d)) {
    s.pending = 1;
    s.load_dots = dots_now(d, pc::now_ns());
    s.data = v & kDataMask[n];
    v &= ~kVbiSent;
  } else if (v & kVbiLoad) {
    s.pending = 0;
    v |= kVbiSent;
  }
  *stored = v;
}

}  // namespace

void install() {
  hs::mutex_init(&g_mx);
  for (Raster& r : g_raster) r = Raster{};
  g_listener_added = 0;
  g_creator = getpid();
  g_driver.forget();
  for (uint32_t d = 0; d < kRasterDisplays; ++d) {
    const uint32_t b = base_of(d);
    for (uint32_t off : {kPosition + b, kSdDot + b, kSdLine + b}) {
      reg_poke(off, 0);
      set_behaviour(kRegWindowPhys + off, position_read, ignore_write, nullptr);
    }
    for (uint32_t off : {kTotal + b, kBackendInit + b, kDto + b, kDto + b + 4, kDto + b + 8}) {
      set_behaviour(kRegWindowPhys + off, nullptr, timing_write, nullptr);
    }
    set_behaviour(kRegWindowPhys + kSnapControl + b, nullptr, snapshot_control_write, nullptr);
    set_behaviour(kRegWindowPhys + kCrcControl + b, crc_control_read, crc_control_write, nullptr);
    set_behaviour(kRegWindowPhys + kCrcControl + b - 4, crc_signature_read, nullptr, nullptr);
    for (uint32_t n = 0; n < 4; ++n)
      set_behaviour(kRegWindowPhys + kSdVbiData + b + 4 * n, vbi_read, vbi_write, nullptr);
  }
  set_behaviour(kRegWindowPhys + kGenCntl, nullptr, gen_cntl_write, nullptr);
  set_behaviour(kRegWindowPhys + kFieldReg, field_read, nullptr, nullptr);
  watch_event_registers();  // after the interrupt controller's model, which owns the enables
  chip::pll::add_write_listener([] {
    hs::MutexGuard guard(&g_mx);
    retime_all();
  });
}

void stop() { g_driver.stop(); }

uint64_t driver_asleep_until() { return g_driver.started() ? g_driver.asleep_until() : 0; }

bool owns(uint32_t offset) {
  for (uint32_t d = 0; d < kRasterDisplays; ++d) {
    const uint32_t b = base_of(d);
    if (offset == kPosition + b || offset == kSdDot + b || offset == kSdLine + b) return true;
  }
  return false;
}

void set_status(uint32_t offset, uint32_t value) {
  if (!owns(offset)) return;
  const uint32_t d = display_of_offset(offset);
  hs::MutexGuard guard(&g_mx);
  Raster& r = g_raster[d];
  rebase(d);
  r.held = 1;
  const uint32_t rel = offset - base_of(d);
  const int slot = rel == kPosition ? 0 : rel == kSdDot ? 1 : 2;
  r.override_mask |= 1u << slot;
  r.override_value[slot] = value;
  if (slot == 0) {
    // The raster stands at the line and frame set.
    const Geometry g = geometry(d);
    const uint32_t line = bits_of(value, 21, 11);
    const uint32_t field = g.interlaced ? (line & 1u) : 0;
    r.origin.field = field;
    r.origin.scan = scan_of(g, field, line);
    r.origin.dot = 0;
    r.origin.frame = bits_of(value, 0, 21);
  }
  changed(d);
}

void hold(uint32_t display) {
  if (display >= kRasterDisplays) return;
  hs::MutexGuard guard(&g_mx);
  rebase(display);
  g_raster[display].held = 1;
  changed(display);
}

void run(uint32_t display) {
  if (display >= kRasterDisplays) return;
  hs::MutexGuard guard(&g_mx);
  rebase(display);
  g_raster[display].held = 0;
  g_raster[display].override_mask = 0;
  changed(display);
}

RasterPosition position(uint32_t display) {
  if (display >= kRasterDisplays) return {};
  hs::MutexGuard guard(&g_mx);
  const Place p = place_now(display);
  const Geometry g = geometry(display);
  return {p.frame, p.fields, p.field, p.scan, line_of(g, p.field, p.scan), p.dot};
}

uint64_t vsyncs(uint32_t display) {
  if (display >= kRasterDisplays) return UINT64_MAX;
  hs::MutexGuard guard(&g_mx);
  if (!runs(display)) return UINT64_MAX;
  const Place p = place_now(display);
  const Geometry g = geometry(display);
  if (g.h == 0 || g.v == 0) return UINT64_MAX;
  const bool before = p.scan < event_scan(display, g, p.field, 2);
  if (before && p.fields == 0) return UINT64_MAX;
  return before ? p.fields - 1 : p.fields;
}

double dot_hz(uint32_t display) {
  if (display >= kRasterDisplays) return 0;
  hs::MutexGuard guard(&g_mx);
  return rate(display);
}

double pll_hz(uint32_t pll) { return pll == 1 || pll == 2 ? pll_hz_of(pll) : 0.0; }

void set_crc(uint32_t display, uint32_t signature0, uint32_t signature1) {
  if (display >= kRasterDisplays) return;
  hs::MutexGuard guard(&g_mx);
  g_raster[display].crc_signature[0] = signature0;
  g_raster[display].crc_signature[1] = signature1;
}

uint32_t vbi_sent(uint32_t encoder, uint32_t n, uint32_t* last) {
  if (encoder >= kRasterDisplays || n >= 4) return 0;
  hs::MutexGuard guard(&g_mx);
  vbi_settle(encoder, n);
  if (last) *last = g_raster[encoder].vbi[n].last;
  return g_raster[encoder].vbi[n].sent;
}

}  // namespace chip::display_raster
