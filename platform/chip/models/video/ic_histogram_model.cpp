/*
 * Answers the register reads of two histogram units from contents that a test stores beforehand. A
 * write to the bin register leaves the bin in the stored word and counts the selection; reads of
 * the bin, status and levels registers then take their bank from that word. Hooks and setters
 * share g_unit under g_lock, so install() must run before either, as it readies the lock and
 * zeroes the units.
 */
#include "platform/chip/models/video/ic_histogram_model.h"

#include <cstring>

#include "platform/chip/chip.h"
#include "platform/shared/shared.h"

namespace chip::ic_histogram {
namespace {

struct Unit {
  IcHistogramBank bank[2];
  uint32_t measured;
  uint32_t selects;
  uint32_t change_at;  // select count at which the pending status applies (0: none)
  uint32_t change_bank;
  uint32_t change_status;
};

// Kernel-shared like every global of the chip model; hooks run under the
// model's lock, the setters take this one.
pthread_mutex_t g_lock;
Unit g_unit[kIcHistogramUnits];

// Works for the four hooked registers because the measured one is the lowest: 0x6058-0x6064 lie
// 0-12 bytes above it and give 0, while 0x6078-0x6084 lie 32-44 above and give 1.
uint32_t unit_of(uint32_t phys) { return (phys - kRegWindowPhys - kIcHistogramMeasuredReg) / kIcHistogramStride; }
uint32_t selected_bank(uint32_t unit) { return (reg_peek(kIcHistogramBinReg + kIcHistogramStride * unit) >> 5) & 1u; }

uint32_t bin_read(void*, uint32_t phys, uint32_t* stored) {
  hs::MutexGuard guard(&g_lock);
  const Unit& u = g_unit[unit_of(phys)];
  const uint32_t bin = *stored & 63u;
  const IcHistogramBank& b = u.bank[bin >> 5];
  // Bin 40 is entry 8 of bank 1; a count of 5 there reads 0x500, with bit 31 added if overflow bit
  // 8 is set.
  return ((b.count[bin & 31u] & 0x7FFFFFu) << 8) | ((b.overflow >> (bin & 31u)) & 1u) << 31;
}

void bin_write(void*, uint32_t phys, uint32_t* stored, uint32_t value, uint32_t mask) {
  *stored = merge(*stored, value, mask);
  hs::MutexGuard guard(&g_lock);
  Unit& u = g_unit[unit_of(phys)];
  ++u.selects;
  // The change applies within the select that reaches the mark, so a status read after it sees the
  // new value. Zeroing the mark makes it happen once.
  if (u.change_at && u.selects >= u.change_at) {
    u.bank[u.change_bank].status = u.change_status;
    u.change_at = 0;
  }
}

uint32_t status_read(void*, uint32_t phys, uint32_t*) {
  hs::MutexGuard guard(&g_lock);
  const uint32_t unit = unit_of(phys);
  return g_unit[unit].bank[selected_bank(unit)].status;
}

uint32_t levels_read(void*, uint32_t phys, uint32_t*) {
  hs::MutexGuard guard(&g_lock);
  const uint32_t unit = unit_of(phys);
  return g_unit[unit].bank[selected_bank(unit)].levels;
}

uint32_t measured_read(void*, uint32_t phys, uint32_t*) {
  hs::MutexGuard guard(&g_lock);
  return g_unit[unit_of(phys)].measured;
}

void ignore_write(void*, uint32_t, uint32_t*, uint32_t, uint32_t) {}

}  // namespace

void install() {
  hs::mutex_init(&g_lock);
  std::memset(g_unit, 0, sizeof g_unit);
  for (uint32_t u = 0; u < kIcHistogramUnits; ++u) {
    const uint32_t base = kRegWindowPhys + kIcHistogramStride * u;
    set_behaviour(base + kIcHistogramBinReg, bin_read, bin_write, nullptr);
    set_behaviour(base + kIcHistogramStatusReg, status_read, ignore_write, nullptr);
    set_behaviour(base + kIcHistogramLevelsReg, levels_read, ignore_write, nullptr);
    set_behaviour(base + kIcHistogramMeasuredReg, measured_read, ignore_write, nullptr);
  }
}

void fill(uint32_t ic, uint32_t bank, const IcHistogramBank& contents) {
  if (ic >= kIcHistogramUnits || bank > 1) return;
  hs::MutexGuard guard(&g_lock);
  g_unit[ic].bank[bank] = contents;
}

void set_measured(uint32_t ic, uint32_t word) {
  if (ic >= kIcHistogramUnits) return;
  hs::MutexGuard guard(&g_lock);
  g_unit[ic].measured = word;
}

void change_status_after(uint32_t ic, uint32_t bank, uint32_t selects, uint32_t status) {
  if (ic >= kIcHistogramUnits || bank > 1) return;
  hs::MutexGuard guard(&g_lock);
  Unit& u = g_unit[ic];
  // 0 selects counts as 1, because a mark of 0 means that nothing is pending. A unit holds one
  // pending change, and a later call replaces it.
  u.change_at = u.selects + (selects ? selects : 1);
  u.change_bank = bank;
  u.change_status = status;
}

uint32_t selects(uint32_t ic) {
  if (ic >= kIcHistogramUnits) return 0;
  hs::MutexGuard guard(&g_lock);
  return g_unit[ic].selects;
}

}  // namespace chip::ic_histogram
