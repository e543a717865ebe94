// The PLL register file and the analogue video PLL's lock and set-up bits.
//
// Reset values (reference crystal 54 MHz): every PLL runs, out of reset and
// powered, with reference divider N = 2.
//   PLL 1, 2 (pixel clocks): M = 44, internal post-divider code 1, tap 0/1
//     divider 8: 54 MHz x 44 / 2 / 8 = 148.5 MHz.
//   PLL 3, 4 (audio): M = 40, taps 8/9 divider 40.
//   PLL 5 (PCUPLL): M = 40 (VCO 1080 MHz), taps 34-36 dividers 3, 4, 6.
//   PLL 6 (memory and processor PLL): M = 44 (VCO 1188 MHz), taps 25-27
//     dividers 3, 2, 4 (396, 594 and 297 MHz).
//   PLL 8 (XPLL): N = 2, M = 60, post divider 8: XCLK 202.5 MHz.
//   Memory clock: multiplexer 7 = 1 (divide by 1), 78 = 0 (PLL 6), 2 = 0,
//     75 = 0 (tap 25), post divider 29 = 2: 396 / 2 = 198 MHz.
//   Processor clock: multiplexer 61 = 1 (PLL 6), 62 = 0, 71 = 1 (tap 26),
//     post divider 28 = 2: 594 / 2 = 297 MHz.
#include "platform/chip/models/system/pll_model.h"

#include "platform/chip/chip.h"

namespace chip::pll {
namespace {

uint32_t g_file[kRegisters];
uint32_t g_lock_held = 0;  // bit n: PLL n never reports lock
bool g_load_ack = true;

constexpr uint32_t kLocked = 1u << 29;
constexpr uint32_t kLoadRequest = 1u << 15;
constexpr uint32_t kXpllDone = 1u << 22;
// XCLK power saving: the XPLL's relock (register 11: bit 30 follows a relock
// request in bit 6 while the PLL runs), the memory PLL's lock (register 79:
// bit 5 while bit 3 enables it) and the memory's self-refresh, entered when
// register 79 is written with bit 2 and left when it is written with bit 3,
// shown in bits 22-23 of the memory-configuration register 0x840 (2).
constexpr uint32_t kXpllRelocked = 1u << 30;
constexpr uint32_t kMemPll = 79;
constexpr uint32_t kMemPllLocked = 1u << 5;
constexpr uint32_t kMemCfg = 0x840;
bool g_self_refresh = false;
constexpr int kListeners = 4;
WriteListener g_listeners[kListeners] = {};

struct ResetValue {
  uint8_t index;
  uint32_t value;
};
// clang-format off
constexpr ResetValue kReset[] = {
    {3, 0x00010002},  {4, 0x4001002C},  {41, 0x00010002}, {42, 0x4001002C},
    {23, 0x00000002}, {24, 0x00280028}, {29, 0x00000002}, {30, 0x00280028},
    {16, 0x00010002}, {116, 0x00000028}, {182, 0x00001883},
    {155, 0x00010002}, {156, 0x0000002C}, {183, 0x00001043},
    {15, 0x00200001}, {163, 0x00000001}, {20, 0x00200000}, {12, 0x00000002},
    {10, 0x08000001}, {168, 0x001E0000}, {13, 0x00000001},
};
// clang-format on

// PLL of a control register (bit 29 locked), or 0.
int control_pll(uint32_t index) {
  switch (index) {
    case 2: return 1;
    case 40: return 2;
    case 22: return 3;
    case 28: return 4;
    case 31: return 5;
    case 153: return 6;
    default: return 0;
  }
}

bool is_reference_register(uint32_t index) {
  return index == 3 || index == 41 || index == 23 || index == 29 || index == 16 || index == 155;
}

bool held(int pll) { return (g_lock_held >> pll) & 1u; }

uint32_t selected() { return chip::reg_peek(kIndexReg) & 0xFFu; }

uint32_t file_read(uint32_t index) {
  uint32_t v = g_file[index];
  if (int pll = control_pll(index)) {
    v &= ~kLocked;
    if (!(v & 3u) && !held(pll)) v |= kLocked;  // out of reset and powered: locked
  } else if (index == 11) {
    v &= ~(kXpllDone | kXpllRelocked);
    if ((v & (1u << 5)) && !(v & 3u) && !held(8)) v |= kXpllDone;
    if ((v & (1u << 6)) && !(v & 3u) && !held(8)) v |= kXpllRelocked;
  } else if (index == kMemPll) {
    v &= ~kMemPllLocked;
    if (v & (1u << 3)) v |= kMemPllLocked;
  }
  return v;
}

void file_write(uint32_t index, uint32_t value) {
  if (control_pll(index)) {
    value &= ~kLocked;
  } else if (index == 11) {
    value &= ~(kXpllDone | kXpllRelocked);
  } else if (index == kMemPll) {
    value &= ~kMemPllLocked;
    if (value & (1u << 3)) {
      g_self_refresh = false;
    } else if (value & (1u << 2)) {
      g_self_refresh = true;
    }
  } else if (is_reference_register(index) && g_load_ack) {
    value &= ~kLoadRequest;  // the new dividers are taken at once
  } else if (index == 184) {
    // Loss-of-lock interrupts: status bits 0-5 clear when written with 1,
    // test bits 8-13 force the matching status bit and read 0.
    uint32_t status = g_file[184] & 0x3Fu;
    status &= ~(value & 0x3Fu);
    status |= (value >> 8) & 0x3Fu;
    value = (value & ~0x3F3Fu) | status;
  }
  g_file[index] = value;
  for (WriteListener l : g_listeners) {
    if (l) l();
  }
}

uint32_t data_read(void*, uint32_t, uint32_t* stored) {
  *stored = file_read(selected());
  return *stored;
}

void data_write(void*, uint32_t, uint32_t* stored, uint32_t value, uint32_t mask) {
  uint32_t index = selected();
  file_write(index, chip::merge(g_file[index], value, mask));
  *stored = g_file[index];
}

// 0xB90, the VGA capture PLL's (PLL 7's) control register, and who owns
// each field:
//   bits 0-5, 8-13  post divider P, written twice   the PLL library (PLL 7)
//   bits 16-20      sampling phase                  the VGA phase search
//   bit 21          phase update request            the VGA phase search
//   bit 22          phase update done               this model: set at the
//                   first read after bit 21 was set, cleared with bit 21
//   bit 23, bit 24  lock in fixed-VCO / normal mode this model, while the
//                   PLL runs (reset bit 29 and power-down bit 30 clear)
//   bit 26          read by the component decoder's graphics set-up
//   bits 27, 29, 30 the PLL library's power sequences (the driver core's
//                   power management writes 0x40000000 once at start-up)
constexpr uint32_t kPhaseRequest = 1u << 21;
constexpr uint32_t kPhaseDone = 1u << 22;
constexpr uint32_t kVgaLocks = (1u << 23) | (1u << 24);
bool g_phase_asked = false;  // bit 21 was set and not yet answered

uint32_t vga_status_read(void*, uint32_t, uint32_t* stored) {
  if (g_phase_asked) {
    *stored |= kPhaseDone;
    g_phase_asked = false;
  }
  uint32_t v = *stored & ~kVgaLocks;
  bool running = !(v & ((1u << 29) | (1u << 30))) && !held(7);
  bool fixed_vco = chip::reg_peek(0xB8C) & 1u;
  if (running) v |= fixed_vco ? (1u << 23) : (1u << 24);
  return v;
}

void vga_status_write(void*, uint32_t, uint32_t* stored, uint32_t value, uint32_t mask) {
  const uint32_t before = *stored;
  uint32_t v = chip::merge(before, value, mask) & ~kVgaLocks;
  v = (v & ~kPhaseDone) | (before & kPhaseDone);  // done is the model's
  if (!(v & kPhaseRequest)) {
    v &= ~kPhaseDone;
    g_phase_asked = false;
  } else if (!(before & kPhaseRequest)) {
    g_phase_asked = true;
  }
  *stored = v;
}

// 0xA8: the fixed-VCO set-up reports ready (bit 0) once bits 8, 9 and 12 are set.
uint32_t vga_setup_read(void*, uint32_t, uint32_t* stored) {
  uint32_t v = *stored & ~1u;
  return (v & 0x1300u) == 0x1300u ? (v | 1u) : v;
}

void vga_setup_write(void*, uint32_t, uint32_t* stored, uint32_t value, uint32_t mask) {
  *stored = chip::merge(*stored, value, mask) & ~1u;
}

uint32_t memcfg_read(void*, uint32_t, uint32_t* stored) {
  uint32_t v = *stored & ~(3u << 22);
  return g_self_refresh ? v | (2u << 22) : v;
}

void memcfg_write(void*, uint32_t, uint32_t* stored, uint32_t value, uint32_t mask) {
  *stored = chip::merge(*stored, value, mask) & ~(3u << 22);
}

}  // namespace

void install() {
  for (uint32_t& w : g_file) w = 0;
  for (const ResetValue& r : kReset) g_file[r.index] = r.value;
  g_lock_held = 0;
  g_load_ack = true;
  g_self_refresh = false;
  g_phase_asked = false;
  for (WriteListener& l : g_listeners) l = nullptr;
  chip::set_behaviour(chip::kRegWindowPhys + kMemCfg, memcfg_read, memcfg_write, nullptr);
  chip::set_behaviour(chip::kRegWindowPhys + kDataReg, data_read, data_write, nullptr);
  chip::set_behaviour(chip::kRegWindowPhys + 0xB90, vga_status_read, vga_status_write, nullptr);
  chip::set_behaviour(chip::kRegWindowPhys + 0xA8, vga_setup_read, vga_setup_write, nullptr);
}

uint32_t peek(uint32_t index) { return g_file[index & 0xFFu]; }
void poke(uint32_t index, uint32_t value) { g_file[index & 0xFFu] = value; }

void hold_off_lock(int pll, bool on) {
  if (pll < 1 || pll > 8) return;
  if (on) g_lock_held |= 1u << pll;
  else g_lock_held &= ~(1u << pll);
}

void set_load_ack(bool on) { g_load_ack = on; }

double pll3_hz() {
  constexpr double kCrystal = 54000000.0;
  auto field = [](uint32_t v, int lo, int hi) { return (v >> lo) & ((1u << (hi - lo + 1)) - 1u); };
  double n = field(g_file[23], 0, 9), m = field(g_file[24], 0, 11), p = field(g_file[24], 16, 28);
  if (n == 0) n = 1;
  if (m == 0) m = 1;
  if (p == 0) p = 1;
  const uint32_t slip_reg = g_file[33], ds = g_file[99];
  double slip = field(slip_reg, 4, 7);
  double feedback;
  if (field(ds, 28, 29)) {
    feedback = ((10.0 * m - slip) * 65536.0 - field(ds, 0, 15)) / 655360.0;
  } else {
    feedback = m - (field(slip_reg, 8, 8) ? slip / 10.0 : 0.0);
  }
  double hz = kCrystal * feedback / (n * p);
  const uint32_t mode_divider = field(g_file[180], 0, 4);
  if (mode_divider >= 2) hz /= mode_divider;
  return hz;
}

void add_write_listener(WriteListener listener) {
  for (WriteListener& l : g_listeners) {
    if (!l) {
      l = listener;
      return;
    }
  }
}

}  // namespace chip::pll
