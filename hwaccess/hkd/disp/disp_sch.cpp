// Subcarrier-phase control of the standard-definition encoders: the phase
// measured each field is filtered; a jump or a drift re-aligns the encoder
// with a coarse offset and a fine shift, the subcarrier DTO running slightly
// fast or slow for a computed number of fields before its nominal increment
// comes back.
#include "hwaccess/hkd/dbg/hkd_dbg.h"
#include "hwaccess/hkd/disp/disp.h"

namespace {

uint32_t block(uint32_t display) { return display ? dispreg::SD1_BLOCK : dispreg::SD0_BLOCK; }

// A nonzero display selects record 1, as in block(), so the index stays in range.
tag_SCH_PHASE& record_of(uint32_t display) { return g_hkd_disp.display[display ? 1 : 0].sch; }

// The deviation of a phase from the reference, modulo P + 1.
int64_t deviation(const tag_SCH_PHASE& r, uint32_t x) {
  const int64_t p1 = int64_t{r.period} + 1;
  // The result lies in 0..period, and a phase just behind the reference comes out near the top:
  // with period 999 and reference 900, phase 890 gives 990.
  return ((int64_t{r.period} + x - r.reference + 1) % p1 + p1) % p1;
}

bool outside(const tag_SCH_PHASE& r, int64_t dev, uint32_t threshold) {
  // Both ends of the circle count as close. With period 999 and threshold 50, deviations 51 to 949
  // are outside, while 50 and 950 are still within.
  return int64_t{threshold} < dev && dev < int64_t{r.period} - threshold + 1;
}

uint32_t filter(tag_SCH_PHASE* r) {
  // A jump is acted on at once, without averaging; the new phase becomes the reference and the
  // averaging starts over.
  if (outside(*r, deviation(*r, r->measured), r->coarse_threshold)) {
    r->reference = r->measured;
    r->sum = r->count = r->primed = 0;
    return 1;
  }
  const uint32_t n = r->count_limit ? r->count_limit : 1;  // at least one measurement an average
  if (r->count != n) {
    r->sum += r->measured;
    ++r->count;
    return 0;
  }
  // The call that finds the count full evaluates the average, and its own measurement is not
  // summed: with a limit of 4, each fifth call does this.
  const uint32_t a = r->sum / r->count;
  r->sum = r->count = 0;
  r->average = a;
  // The first average after a jump is only stored; comparison with the reference starts at the
  // next one.
  if (!r->primed) {
    r->primed = 1;
    return 0;
  }
  if (outside(*r, deviation(*r, a), r->fine_threshold)) {
    r->reference = a;
    // The adjustment works from measured, so the average has to replace the last single reading.
    r->measured = a;
    return 1;
  }
  return 0;
}

// Half a period further (colour-field index 1).
void half_period(tag_SCH_PHASE& r) {
  r.measured = static_cast<uint32_t>((uint64_t{r.measured} + (uint64_t{r.period} + 1) / 2) % (uint64_t{r.period} + 1));
}

int64_t phase_of(const tag_SCH_PHASE& r) {
  const int64_t p1 = int64_t{r.period} + 1;
  return ((int64_t{r.measured} + 44 - int64_t{r.offset_base}) % p1 + p1) % p1;
}

void coarse(tag_HKD_DEVICE_INFO* info, uint32_t display) {
  tag_SCH_PHASE& r = record_of(display);
  r.k = 44 - r.offset_base;
  const int64_t p1 = int64_t{r.period} + 1;
  // The phase is below p1, so the quotient is 0 to 11 and the result 16 down to 5: phase 256 with
  // period 1023 gives 16 - 3 = 13.
  r.coarse = static_cast<uint32_t>(16 - phase_of(r) * 12 / p1);
  disp_field(info, display ? dispreg::CRTC1_BACKEND_INIT_CNTL : dispreg::CRTC0_BACKEND_INIT_CNTL, 0, 14, r.coarse);
  disp_field(info, block(display) + dispreg::SD_COARSE_PHASE, 0, 12, r.coarse);
  disp_clear_bits(info, block(display) + dispreg::SD_MAIN_CNTL, 1u << 2);
  disp_set_bits(info, block(display) + dispreg::SD_MAIN_CNTL, 1u << 2);
}

uint32_t fine(tag_HKD_DEVICE_INFO* info, uint32_t display) {
  tag_SCH_PHASE& r = record_of(display);
  const uint32_t b = block(display);
  r.k = 44 - r.offset_base;
  const uint64_t h = (disp_rd(info, b + dispreg::SD_H_COUNT) & 0xFFFu) + 1;
  const uint64_t v = (disp_rd(info, b + dispreg::SD_LINE_COUNT) & 0x3FFu) + 1;
  // The remainder the coarse step left, so r.coarse must be current: phase 256 and coarse 13 give
  // 256 + 1118 - 1420 = -46. The sign picks a faster or slower DTO, and the size sets how long it
  // runs.
  int64_t e = phase_of(r) + 86 * int64_t{r.coarse} - 1420;
  disp_field(info, b + dispreg::SD_MAIN_CNTL, 9, 2, 2);
  disp_set_bits(info, b + dispreg::SD_MAIN_CNTL, 1u << 8);
  const uint32_t w = r.step;
  uint32_t increment, correction;
  if (e >= 0) {
    increment = r.nominal_increment + w;
    correction = r.nominal_correction + w;
    r.direction = 1;
  } else {
    increment = r.nominal_increment - w;
    correction = r.nominal_correction - w;
    r.direction = -1;
    e = -e;
  }
  disp_field(info, b + dispreg::SD_COL_SC_INC, 0, 29, increment);
  disp_field(info, b + dispreg::SD_COL_SC_INC_CORR, 0, 29, correction);
  const uint64_t dividend = static_cast<uint64_t>(e) << 23;
  const uint64_t divisor = (display ? 4 : uint64_t{w}) * h * v;
  // An error of 46 with step 4, h 858 and v 525 gives 385875968 / 1801800 = 214. A zero step on
  // display 0 would make the divisor 0, so the hold takes its largest value instead.
  const uint64_t hold = divisor ? dividend / divisor : 0xFFFFFFFFu;
  r.hold = r.fine_count = static_cast<uint32_t>(hold > 0xFFFFFFFFu ? 0xFFFFFFFFu : hold);
  r.error = static_cast<uint32_t>(e);
  disp_clear_bits(info, b + dispreg::SD_MAIN_CNTL, 1u << 8);
  return r.hold;
}

void restore(tag_HKD_DEVICE_INFO* info, uint32_t display, uint32_t increment, uint32_t correction) {
  const uint32_t b = block(display);
  disp_field(info, b + dispreg::SD_MAIN_CNTL, 9, 2, 2);
  // Bit 8 stays set until both increment registers are written, the same bracket as in fine().
  disp_set_bits(info, b + dispreg::SD_MAIN_CNTL, 1u << 8);
  disp_field(info, b + dispreg::SD_COL_SC_INC, 0, 29, increment);
  disp_field(info, b + dispreg::SD_COL_SC_INC_CORR, 0, 29, correction);
  disp_clear_bits(info, b + dispreg::SD_MAIN_CNTL, 1u << 8);
}

}  // namespace

uint32_t IsD0SCHPhaseChanged(tag_SCH_PHASE* record) { return record ? filter(record) : 0; }
uint32_t IsD1SCHPhaseChanged(tag_SCH_PHASE* record) { return record ? filter(record) : 0; }

uint32_t D0_FineSCPhaseAdjust(tag_HKD_DEVICE_INFO* info, uint32_t) { return fine(info, 0); }
uint32_t D1_FineSCPhaseAdjust(tag_HKD_DEVICE_INFO* info, uint32_t) { return fine(info, 1); }

void D0_CoarseSCPhaseAdjust(tag_HKD_DEVICE_INFO* info, uint32_t display) {
  // Coarse goes first because the fine shift is computed from the r.coarse it stores.
  coarse(info, 0);
  D0_FineSCPhaseAdjust(info, display);
}
void D1_CoarseSCPhaseAdjust(tag_HKD_DEVICE_INFO* info, uint32_t display) {
  coarse(info, 1);
  D1_FineSCPhaseAdjust(info, display);
}

void D0_RestoreSCDto(tag_HKD_DEVICE_INFO* info) {
  const tag_SCH_PHASE& r = record_of(0);
  restore(info, 0, r.nominal_increment, r.nominal_correction);
}
// Display 1 returns to these constants, not to the nominal values in its record.
void D1_RestoreSCDto(tag_HKD_DEVICE_INFO* info) { restore(info, 1, 0x15555555u, 0x15555556u); }

// record has to be the display's own entry in g_hkd_disp: the filter works on the pointer, but the
// adjustments look their record up by display number.
void SCHPhaseControl(tag_HKD_DEVICE_INFO* info, tag_SCH_PHASE* record, uint32_t* new_measurement, uint32_t phase,
                     uint32_t display) {
  if (!record || !record->enabled || display >= HKD_DISPLAYS) return;
  tag_SCH_PHASE& r = *record;
  const uint32_t f = (disp_rd(info, block(display) + dispreg::SD_STATUS) >> 16) & 0xFu;
  uint32_t changed = 0;
  if (new_measurement && *new_measurement) {
    *new_measurement = 0;
    r.measured = phase;
    changed = display ? IsD1SCHPhaseChanged(&r) : IsD0SCHPhaseChanged(&r);
  }
  if (changed) {
    if (display == 1) hki_printf(DISP_SCH_TRACE, "N%lx\n", static_cast<unsigned long>(f));
    if (f == 1) half_period(r);
    display ? D1_CoarseSCPhaseAdjust(info, display) : D0_CoarseSCPhaseAdjust(info, display);
    r.last_field = f;
  } else if (f != r.last_field) {
    if (display == 1) hki_printf(DISP_SCH_TRACE, "M%lx\n", static_cast<unsigned long>(f));
    // primed is kept, so after a field change the next full average is compared straight away.
    r.sum = r.count = 0;
    // Taken before the half-period shift, because new measurements arrive unshifted.
    r.reference = r.measured;
    if (f == 1) half_period(r);
    display ? D1_CoarseSCPhaseAdjust(info, display) : D0_CoarseSCPhaseAdjust(info, display);
    r.last_field = f;
  }
  // One call uses up one unit of hold, beginning with the call that started the shift: a hold of
  // 214 returns here 214 times, and the next call restores the increment.
  if (r.hold != 0) {
    --r.hold;
    if (display == 1) g_hkd_disp.sd1_dto_offset = 1;
    return;
  }
  if (display == 0) {
    D0_RestoreSCDto(info);
  } else if (g_hkd_disp.sd1_dto_offset) {
    D1_RestoreSCDto(info);
    g_hkd_disp.sd1_dto_offset = 0;
  }
}
