/*
 * Hooks the display registers: a log of writes to chosen offset ranges, a status register that
 * register writes cannot change, and DAC comparator bits computed on read. observe appends to a
 * ring that log, log_read and log_total share under g_log_lock. install initialises that lock, so
 * it has to run before them.
 */
#include "platform/chip/models/video/display_model.h"

#include "platform/chip/chip.h"
#include "platform/chip/models/video/display_raster_model.h"
#include "platform/shared/shared.h"

namespace chip::display {
namespace {

struct Range {
  uint32_t first, last;  // offsets, inclusive
};
constexpr Range kLogged[] = {
    {0x8, 0xC}, {0x50, 0x54}, {0x900, 0x9FC}, {0x1000, 0x1FFC}, {0x6000, 0x60FC}, {0x6940, 0x695C},
};

constexpr uint32_t kStatusRegs[] = {kDisplayCapabilityReg};

// Kernel-shared, like every global of the chip model: one log for every
// process of the machine.
pthread_mutex_t g_log_lock;
bool g_log_on = false;
// Counts the writes since logging was last switched on, including those the ring has overwritten.
uint32_t g_log_total = 0;
DisplayWrite g_log[kDisplayLogEntries];

bool logged(uint32_t offset) {
  for (const Range& r : kLogged) {
    if (offset >= r.first && offset <= r.last) return true;
  }
  return false;
}

void observe(uint32_t phys, uint32_t value, uint32_t mask, uint32_t stored) {
  if (phys < kRegWindowPhys || phys - kRegWindowPhys >= kRegWindowSize) return;
  const uint32_t offset = phys - kRegWindowPhys;
  // The unlocked test spares unlogged writes the lock; the flag is tested again under it because
  // log may have switched it off in between.
  if (!__atomic_load_n(&g_log_on, __ATOMIC_ACQUIRE) || !logged(offset)) return;
  hs::MutexGuard guard(&g_log_lock);
  if (!g_log_on) return;
  g_log[g_log_total % kDisplayLogEntries] = {offset, value, mask, stored};
  ++g_log_total;
}

bool g_comparators_on = false;
int32_t g_comparator_code[4];

// DAC0_CNTL as read: the comparator bits from the reference code.
uint32_t dac0_read(void*, uint32_t, uint32_t* stored) {
  if (!__atomic_load_n(&g_comparators_on, __ATOMIC_ACQUIRE)) return *stored;
  // Joins a 6-bit code: low bits 0x5 and high bits 2 give 0x25, or 37.
  const int32_t code =
      static_cast<int32_t>(((*stored >> 21) & 0xF) | ((reg_peek(kDisplayDac0Cntl1Reg) >> 24) & 3) << 4);
  uint32_t v = *stored & ~(0xFu << 5);
  for (int i = 0; i < 4; ++i) {
    // Comparator 0 drives bit 8 and comparator 3 bit 5; a code equal to the threshold leaves the
    // bit 0.
    if (code > g_comparator_code[i]) v |= 1u << (8 - i);
  }
  return v;
}

uint32_t status_read(void*, uint32_t, uint32_t* stored) { return *stored; }
void status_write(void*, uint32_t, uint32_t*, uint32_t, uint32_t) {}  // set by the board only

}  // namespace

void install() {
  hs::mutex_init(&g_log_lock);
  g_log_on = false;
  g_log_total = 0;
  for (uint32_t r : kStatusRegs) {
    reg_poke(r, 0);
    set_behaviour(kRegWindowPhys + r, status_read, status_write, nullptr);
  }
  g_comparators_on = false;
  set_behaviour(kRegWindowPhys + kDisplayDac0CntlReg, dac0_read, nullptr, nullptr);
  set_write_observer(observe);
  display_raster::install();
}

void set_dac_comparators(const int32_t* codes) {
  if (!codes) {
    __atomic_store_n(&g_comparators_on, false, __ATOMIC_RELEASE);
    return;
  }
  // The codes are stored before the release of the flag, so a reader that sees the flag on also
  // sees them.
  for (int i = 0; i < 4; ++i) __atomic_store_n(&g_comparator_code[i], codes[i], __ATOMIC_RELAXED);
  __atomic_store_n(&g_comparators_on, true, __ATOMIC_RELEASE);
}

void set_status(uint32_t offset, uint32_t value) {
  if (display_raster::owns(offset)) {
    display_raster::set_status(offset, value);
  } else {
    reg_poke(offset, value);
  }
}

void log(bool on) {
  hs::MutexGuard guard(&g_log_lock);
  // Switching off keeps the entries readable; only switching on starts afresh.
  if (on) g_log_total = 0;
  __atomic_store_n(&g_log_on, on, __ATOMIC_RELEASE);
}

uint32_t log_read(DisplayWrite* out, uint32_t max) {
  hs::MutexGuard guard(&g_log_lock);
  const uint32_t kept = g_log_total < kDisplayLogEntries ? g_log_total : kDisplayLogEntries;
  // With three writes more than the ring holds, first is 3, the oldest survivor. A small max
  // therefore returns the oldest entries, not the newest.
  const uint32_t first = g_log_total - kept;
  uint32_t n = 0;
  for (; n < kept && n < max; ++n) out[n] = g_log[(first + n) % kDisplayLogEntries];
  return n;
}

uint32_t log_total() {
  hs::MutexGuard guard(&g_log_lock);
  return g_log_total;
}

}  // namespace chip::display
