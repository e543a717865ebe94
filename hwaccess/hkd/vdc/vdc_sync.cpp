// PTS/STC synchronisation and display genlock: the STC as the overlay
// engine latches it, the decision to postpone a waiting picture, the
// PTS check of each shown picture with its delay of whole refreshes, the
// genlock servo that nudges the display clock towards the STC, and the
// resets and queries other components use.
//
// PTS and STC are 90 kHz ticks, handled as the low 32 bits of their 33;
// the 27 MHz STC is the 90 kHz STC x 300 plus its 9-bit extension.
#include <cstring>

#include "hwaccess/hkd/dlm/dlm.h"
#include "hwaccess/hkd/vdc/vdc.h"
#include "hwaccess/lld/lld_os.h"
#include "hwaccess/hkd/disp/disp.h"
#include "hwaccess/hkd/disp/ovl_gnlk.h"
#include "hwaccess/hkd/ovl/engine/ovl_neighbours.h"

namespace {

// Keeps each decoder's pictures and the display raster in step with the STC. ComparePtsToStc
// latches one snapshot and branches on it: with a picture, pts_check may leave a delay in
// pending_sync_delay; without one, genlock_step may ask for a small change of the display clock.
// Both work on the decoder's slots, whose history sample must exist before an interval can be
// measured. SyncDelay works earlier, on the picture still waiting, and uses the delay_confirmation
// that pts_check leaves behind. ResetPtsStcSync puts all of this state back to its start, and
// genlock_step calls it when the field counter runs backwards.
constexpr char kFile[] = "hkd/vdc/hki_pts";
constexpr uint32_t kReportWords = 6;

// The display an overlay of the decoder shows it on (the first overlay
// showing it), or HKD_NO_DISPLAY.
uint32_t display_of(tag_HKD_DEVICE_INFO* info, uint32_t decoder_index) {
  const uint32_t mask = HKI_GetPhysicalOverlay(info, DLM_SOURCE_VDC, decoder_index);
  for (uint32_t o = 0; o < HKD_OVERLAYS; ++o) {
    if (mask & (1u << o)) return ovl_overlay_display[o];
  }
  return HKD_NO_DISPLAY;
}

// One latch of the STC and the raster of a display.
void snapshot(tag_HKD_DEVICE_INFO* info, const VdcCntxt* c, uint32_t display, uint32_t* record) {
  // The struct is copied out as plain words, so the sizes must agree. The rest of the code reads
  // the words by index: 9 and 10 are the dot and line, 11 the field count, 15 to 17 the STC.
  static_assert(sizeof(SS_Struct) == VDC_SNAPSHOT_WORDS * 4);
  SS_Struct ss = {};
  ss.WhichDisplay = display;
  ss.word4 = 1;
  ss.stc_select[0] = c->stc_first;
  ss.stc_select[1] = c->stc_second;
  ss.timing = disp_mode_info(display);
  ovl_snapshot(info, &ss);
  std::memcpy(record, &ss, sizeof ss);
}

// Word 15 holds the upper 32 of the 33 bits and word 16 the lowest, so the shift drops the top
// bit. Differences of such values are taken modulo 2^32 and read as signed, which keeps them right
// across a wrap.
uint32_t stc90_of(const uint32_t* record) { return (record[15] << 1) | (record[16] & 1u); }
int64_t stc27_of(const uint32_t* record) {
  const uint64_t stc90 = (static_cast<uint64_t>(record[15]) << 1) | (record[16] & 1u);
  return static_cast<int64_t>(stc90 * 300 + (record[17] & 0x1FFu));
}
// Word 4 marks a filled sample: clear_history zeroes it, and snapshot() sets word4 to 1 before the
// latch.
bool history_empty(const VdcCntxt::Slot& s) { return s.history[4] == 0; }
void clear_history(VdcCntxt::Slot& s) { std::memset(s.history, 0, sizeof s.history); }

uint32_t pts33_low(const tag_PICT_DESC* p) { return (p->pts << 1) | (p->pts_bit0 & 1u); }
uint64_t pts33(const tag_PICT_DESC* p) { return (static_cast<uint64_t>(p->pts) << 1) | (p->pts_bit0 & 1u); }

// The first word tells the kinds of report apart: 0 carries a computed PTS error, 1 a genlock
// step, and 4 a picture whose PTS was seen without computing an error.
void sync_report(tag_HKD_DEVICE_INFO* info, const VdcCntxt* c, const uint32_t (&words)[kReportWords]) {
  if (!c->sync_reports) return;
  uint32_t payload[kReportWords];
  std::memcpy(payload, words, sizeof payload);
  HKI_SndMsg(info, vdc_message_word(c->index, VDC_SYNC_REPORT, kReportWords, 0), payload);
}

// The display period of a display mode, in 90 kHz ticks.
uint32_t display_period(const tag_OVL_DISPLAY_RECORD& r) {
  // The period spans two refreshes, so 50 Hz gives 3600 ticks, 60 Hz 3000 and 59.94 Hz 3003.
  // Callers halve it to get the time of one field.
  const uint32_t word = subformat[r.mode_index % HKD_SUBFORMATS];
  const uint32_t kind = word & 0xFu;
  const uint32_t rate = (word >> 24) & 0x7Fu;
  if (kind == 4 || kind == 5 || kind == 7) return rate == 50 ? 3600 : rate == 60 ? 3000 : 3003;
  if (kind == 2 || kind == 3) return 3600;
  return 3003;
}

// The display time of a raster position, in 27 MHz ticks from field 0.
int64_t display_time(int64_t fields, int64_t lines, int64_t dots, int64_t p27, int64_t total_lines, int64_t total_dots,
                     bool interlaced) {
  // Multiplying by the count before dividing by total_lines keeps the fraction of a line. The
  // totals must not be zero; ComparePtsToStc checks them before either path gets here.
  return fields * (p27 / 2) + lines * (p27 / 2) / total_lines +
         dots * (p27 / total_lines) / (interlaced ? total_dots : 2 * total_dots);
}

// The number of refreshes by which a picture e ticks early is delayed.
int32_t refresh_delay(int32_t e, uint32_t frame_rate_code, int32_t period) {
  // Below code 6 the delay is an even number of refreshes, hence whole frame periods. With a
  // period of 3003, e from -3092 to 90 gives 0, while e = 91 gives h = 1592, (3004 / 3003 + 1) &
  // ~1 = 2.
  if (frame_rate_code < 6) {
    const int32_t h = e + period / 2;
    if (h > 0) return (((2 * h - 180) / period) + 1) & ~1;
    return -((((-2 * h - 180) / period) + 1) & ~1);
  }
  // From code 6 up a picture can move by single refreshes. With a period of 3003, e from -1590 to
  // 90 gives 0; e = 91 gives h = 841, (3004 / 3003 + 1) / 2 = 1.
  const int32_t h = e + period / 4;
  if (h > 0) return ((4 * h - 360) / period + 1) / 2;
  return ((4 * h + 360) / period - 1) / 2;
}

// When one decoder is genlocked on several overlays, both slots may check the same picture. Just
// one of them may decide, or the delay would be confirmed and applied from two displays; mode 0
// lets either slot decide.
bool deciding_slot(uint32_t mode, uint32_t slot) {
  if (mode == 1) return slot == 0;
  if (mode == 2) return slot == 1;
  return true;
}

// Measures how early or late a shown picture is and turns that into a delay of whole refreshes. A
// delay takes effect only when two checks agree on its direction, so a single odd PTS moves
// nothing.
void pts_check(tag_HKD_DEVICE_INFO* info, VdcCntxt* c, tag_PICT_DESC* p, const tag_OVL_DISPLAY_RECORD& r, uint32_t slot,
               uint32_t mode, const uint32_t* record) {
  if (!(c->sync_mode & 1u) || !p->pts_valid) return;
  const uint64_t pts_full = pts33(p);
  const uint32_t pts = pts33_low(p);
  c->last_pts_low = static_cast<uint32_t>(pts_full);
  c->last_pts_high = static_cast<uint32_t>(pts_full >> 32);
  VdcCntxt::Slot& s = c->slots[slot];

  // 2. A PTS step of 0 or beyond 63000 ticks starts a new reference.
  const uint32_t d_pts = pts - static_cast<uint32_t>(s.previous_pts);
  if (d_pts == 0) c->active_cycle = c->refresh_cycle - 1;
  // The difference is unsigned, so a PTS that steps backwards wraps to a huge value and also lands
  // here. 63000 ticks are 0.7 s.
  if (d_pts == 0 || d_pts > 63000) {
    s.previous_pts = pts_full;
    sync_report(info, c, {4, 0, pts, 0, 0, 0});
    if (c->settle) --c->settle;
    return;
  }
  // 3. A stream without a frame-rate code shows its rate in its PTS steps.
  if (c->frame_rate_code == 0) {
    uint8_t code = 0;
    // 90000 / 1500 is 60 Hz and 90000 / 1800 is 50 Hz. At 59.94 Hz a picture lasts 1501.5 ticks,
    // so its steps are 1501 or 1502. These codes switch refresh_delay to single refreshes.
    if (d_pts == 1500) code = 8;
    if (d_pts == 1501 || d_pts == 1502) code = 7;
    if (d_pts == 1800) code = 6;
    if (code) {
      c->frame_rate_code = code;
      c->progressive_sequence = 1;
    }
  }
  // Stored before the pending test below, so the next step is measured from this picture even when
  // no error is computed for it.
  s.previous_pts = pts_full;
  // 4. A delay already decided is not decided again.
  if (c->pending_sync_delay != 0) {
    sync_report(info, c, {4, 0, pts, 0, 0, 0});
    return;
  }

  // 5, 6. The STC when the display reaches its next reference point.
  const int64_t total_lines = r.vtotal_minus1 + 1ll;
  const int64_t total_dots = r.htotal_minus1 + 1ll;
  const int64_t period = c->frame_period;
  int64_t at_display = stc90_of(record);
  if (ovlhki_get_wfrc_mode(info) != 1) {
    const int64_t y = record[10], x = record[9];
    const int64_t fields = y < r.second_field_line ? 1 : 2;
    const int64_t lines = static_cast<int64_t>(r.reference_line) - y;
    const int64_t dots = static_cast<int64_t>(r.reference_dot) - x;
    at_display += fields * period / 2 + lines * period / (2 * total_lines) +
                  dots * period / (r.interlaced ? total_lines * total_dots : 2 * total_lines * total_dots);
  }
  at_display += c->stc_shift;
  const uint32_t stc = static_cast<uint32_t>(at_display);

  // 7. The error and its scaled form.
  const int32_t e = static_cast<int32_t>(pts - stc - static_cast<uint32_t>(c->pts_correction));
  int64_t scaled = static_cast<int64_t>(c->vtimer_period) * e / 90000;
  if (scaled > 380000) scaled = 380000;
  if (scaled < -380000) scaled = -380000;
  c->scaled_pts_error = static_cast<int32_t>(scaled);
  // Leaves pts_correction out, unlike e. This is the value VdcPtsMinusSTC hands out.
  c->pts_minus_stc_ms = static_cast<int32_t>(pts - stc) / 90;

  // 8. The delay in refreshes.
  const int32_t per = static_cast<int32_t>(period);
  int32_t n = ovlhki_get_wfrc_mode(info) == 1 ? 0 : refresh_delay(e, c->frame_rate_code, per);

  // 9. The decision.
  const uint32_t words_e = static_cast<uint32_t>(e);
  const uint32_t words_scaled = static_cast<uint32_t>(c->scaled_pts_error);
  // The other slot still reports its error, but touches neither the confirmation nor the settle
  // count.
  if (!deciding_slot(mode, slot)) {
    sync_report(info, c, {0, words_e, pts, 0, words_scaled, 0});
    return;
  }
  // After a reset or a decided delay, three pictures pass without a decision, so an error measured
  // during the change does not cause another one.
  if (c->settle) {
    sync_report(info, c, {0, words_e, pts, 0, words_scaled, 0});
    --c->settle;
    c->last_sync_delay = 0;
    return;
  }
  // With a period of 3003 the range runs from about 5 s late to 1 s early. Beyond it no delay is
  // decided, and an earlier confirmation stays as it was.
  if (static_cast<int64_t>(e) > -150 * period && static_cast<int64_t>(e) < 30 * period) {
    // The first nonzero n is only remembered. If the next has the same sign, the smaller of the
    // two is used: 4 then 2 gives 2. A change of sign starts over, so 2 then -2 gives 0 and
    // remembers -2.
    if (n > 0 && c->delay_confirmation > 0) {
      if (c->delay_confirmation < n) n = c->delay_confirmation;
      c->delay_confirmation = 0;
    } else if (n < 0 && c->delay_confirmation < 0) {
      if (c->delay_confirmation > n) n = c->delay_confirmation;
      c->delay_confirmation = 0;
    } else {
      c->delay_confirmation = n;
      n = 0;
    }
    sync_report(info, c, {0, words_e, pts, 0, words_scaled, static_cast<uint32_t>(n)});
    // A confirmed n is reported even while sync is inactive, but only active sync makes it
    // pending. Once pending, it blocks further decisions until it is cleared.
    if (c->delay_confirmation == 0 && c->sync_active && n != 0) {
      c->pending_sync_delay = n;
      c->settle = 3;
    }
  } else {
    n = 0;
    sync_report(info, c, {0, words_e, pts, 0, words_scaled, 0});
  }
  // 10. What QUERY_DYNAMIC answers.
  c->last_sync_delay = static_cast<uint32_t>(n);
}

// Compares how far the STC and the raster have moved since the slot's sample, then asks for a
// clock change in ppm made of the measured rate difference and a term that pulls the phase back.
void genlock_step(tag_HKD_DEVICE_INFO* info, VdcCntxt* c, const tag_OVL_DISPLAY_RECORD& r, uint32_t slot,
                  const uint32_t* record) {
  VdcDeviceState::Genlock& g = g_vdc.genlock;
  VdcCntxt::Slot& s = c->slots[slot];
  const int64_t total_lines = r.vtotal_minus1 + 1ll;
  const int64_t total_dots = r.htotal_minus1 + 1ll;
  g.decoder = c->index;
  g.period = c->frame_period;
  std::memcpy(g.snapshot, record, sizeof g.snapshot);
  g.total_dots = static_cast<uint32_t>(total_dots);
  g.total_lines = static_cast<uint32_t>(total_lines);
  const int64_t p27 = 300ll * c->frame_period;

  // 1. The intervals since the sample.
  const int64_t stc_interval = stc27_of(record) - stc27_of(s.history);
  const int64_t fields = static_cast<int32_t>(record[11] - s.history[11]);
  const int64_t lines = static_cast<int64_t>(record[10]) - s.history[10];
  const int64_t dots = static_cast<int64_t>(record[9]) - s.history[9];
  // A field count below the sample's means the counter restarted, so the decoder's PTS state is
  // dropped along with the samples.
  if (fields < 0) {
    ResetPtsStcSync(c);
    return;
  }
  // The old sample is kept on this return, so the interval grows from call to call until it is
  // long enough to measure.
  if (fields < 3 || stc_interval < p27) return;
  hki_printf(VDC_GENLOCK_LEVEL, "fields %d, lines %d, dots %d\n", static_cast<int>(fields), static_cast<int>(lines),
             static_cast<int>(dots));
  const bool interlaced = r.interlaced != 0;
  const int64_t display_interval = display_time(fields, lines, dots, p27, total_lines, total_dots, interlaced);
  // Replaced before the plausibility test, so a rejected interval is not measured again as part of
  // the next one.
  std::memcpy(s.history, record, sizeof s.history);

  // 3. Implausible clock differences are left alone.
  const int64_t difference = stc_interval - display_interval;
  if (difference > stc_interval / 1000 || -difference > stc_interval / 1000) {
    hki_printf(VDC_GENLOCK_LEVEL, "Clocks differ more than 1000 ppm\n");
    return;
  }
  // display_interval is the divisor of the ppm calculation below.
  if (display_interval <= 0) return;

  // 4. How far the display clock is pulled already.
  AdjRRateRequest request = {};
  // With amount left at 0 this call serves as a query; only the frequency it returns is used.
  request.display = slot;
  request.ref_freq = hkd_get_ref_freq(info);
  request.timing = disp_mode_info(slot);
  ovl_adjrrate(info, &request);
  const uint32_t kind = subformat[r.mode_index % HKD_SUBFORMATS] & 0xFu;
  const uint32_t nominal = kind >= 1 && kind <= 3 ? r.alt_nominal_speed : r.nominal_speed;
  const uint32_t present = request.frequency;
  if (present == 0) {
    hki_assert(HKD_PRINT_ASSERT, kFile, __LINE__, "PresentSpeed is Zero!");
    return;
  }
  if (nominal == 0) return;
  const int64_t u = nominal / 1000000;
  const int64_t pulled = static_cast<int64_t>(present) - nominal;
  // The pull so far in ppm, with truncation. For a nominal 148500000 pulled by 14850, u is 148 and
  // 100 * 1000000 / 1003378 gives 99.
  const int64_t sum_total = u >= 2 ? pulled / u * 1000000 / (nominal / u) : pulled * 1000000 / nominal;
  hki_printf(VDC_GENLOCK_LEVEL, "OrigSpeed %d, PresentSpeed %d, SumTotal %d\n", static_cast<int>(nominal),
             static_cast<int>(present), static_cast<int>(sum_total));
  hki_printf(VDC_GENLOCK_LEVEL, "stc_interval %d, display_interval %d\n", static_cast<int>(stc_interval),
             static_cast<int>(display_interval));

  // 5. The phase between the STC and the raster, and its drift.
  const int64_t phase64 = stc27_of(record) - display_time(static_cast<int64_t>(record[11]), record[10], record[9], p27,
                                                          total_lines, total_dots, interlaced);
  const int32_t phase = static_cast<int32_t>(phase64);
  // Zero stands for no reference yet, so a true phase of 0 is stored as 1. This is also where
  // last_drift is cleared after a reset.
  if (s.phase == 0) {
    s.phase = phase ? phase : 1;
    s.last_drift = 0;
  }
  // Positive when the raster has gained on the STC; the phase term then comes out negative, to
  // slow the display clock.
  int32_t drift = s.phase - phase;
  hki_printf(VDC_GENLOCK_LEVEL, "phase drift %d\n", static_cast<int>(drift));
  const int32_t jump = drift - s.last_drift;
  // Moves the reference by the jump so that a break in the STC is not chased as drift. With
  // last_drift 200 and drift 5200, the reference drops by 5000 and drift is 200 again.
  if (jump > 1000 || jump < -1000) {
    hki_printf(VDC_GENLOCK_LEVEL, "STC discontinuity %d ticks\n", static_cast<int>(jump));
    s.phase -= jump;
    drift = s.phase - phase;
  }
  hkd_log_SwEvent(info, 0x3B03 + (slot << 14), static_cast<uint32_t>(drift / 27));

  // 6. A dead zone with hysteresis.
  int32_t phase_term = -drift / 54;
  const int32_t magnitude = drift < 0 ? -drift : drift;
  // Correction begins at 540 ticks (20 us) and goes on until the drift is under 270 (10 us). A
  // drift of 400 is thus ignored after a quiet step but still corrected after one of 600.
  if (static_cast<uint32_t>(magnitude) < s.dead_zone) {
    s.dead_zone = 540;
    phase_term = 0;
  } else {
    s.dead_zone = 270;
  }

  // 7. The step, at most 2 ppm.
  const int32_t measured = static_cast<int32_t>(difference * 1000000 / display_interval);
  int32_t step = measured + phase_term;
  if (step > 2) step = 2;
  if (step < -2) step = -2;
  s.last_drift = drift;
  hki_printf(VDC_GENLOCK_LEVEL, "phase drift %d, display %d, ppm %d\n", static_cast<int>(drift),
             static_cast<int>(display_interval), static_cast<int>(step));

  // 8. At most 120 ppm from the nominal speed in all.
  if (step > 0 && step > 120 - sum_total) step = static_cast<int32_t>(120 - sum_total);
  if (step < 0 && step < -(120 + sum_total)) step = static_cast<int32_t>(-(120 + sum_total));
  if ((measured + phase_term > 0 && step <= 0) || (measured + phase_term < 0 && step >= 0)) {
    hki_printf(VDC_GENLOCK_LEVEL, "Cannot pull the clock any further\n");
    return;
  }

  // 9. The adjustment.
  if (step != 0) {
    request = {};
    request.display = slot;
    request.amount = step;
    request.word5 = 1;
    request.ref_freq = hkd_get_ref_freq(info);
    request.timing = disp_mode_info(slot);
    ovl_adjrrate(info, &request);
    g.result = static_cast<uint32_t>(request.applied);
  }
  std::memcpy(g.request, &request, sizeof g.request);
  sync_report(info, c,
              {1, static_cast<uint32_t>(measured), static_cast<uint32_t>(phase_term), phase_term < 0 ? 0xFFFFFFFFu : 0u,
               static_cast<uint32_t>(step), g.result});
}

}  // namespace

// Returns the raw snapshot words, not the joined 90 kHz value: stc gets the upper 32 bits and ext
// the word with the lowest. Either pointer may be null, and a decoder shown nowhere is read
// through display 0.
void ReadSTC(tag_HKD_DEVICE_INFO* info, VdcCntxt* c, uint32_t* stc, uint32_t* ext) {
  uint32_t display = display_of(info, c->index);
  if (display == HKD_NO_DISPLAY) display = 0;
  uint32_t record[VDC_SNAPSHOT_WORDS];
  snapshot(info, c, display, record);
  if (stc) *stc = record[15];
  if (ext) *ext = record[16];
}

// Returns 1 while the waiting picture should be held back and 0 when it may go. It changes no
// state, so the caller can ask again on each refresh.
uint32_t SyncDelay(tag_HKD_DEVICE_INFO* info, VdcCntxt* c) {
  const VdcFrameBuffer* w = c->waiting;
  if (!w || !w->desc.pts_valid || !c->sync_active) return 0;
  if (w->desc.muted && c->next_active_cycle < 2) return 0;
  const int64_t period = c->frame_period;
  int64_t limit = 25 * period;
  // The window starts at 270000 ticks (3 s) and shrinks by half a period per refresh. With a
  // period of 3003 it is 76307 at cycle 129, just above the floor of 25 periods (75075). Later,
  // only a picture already postponed, or an early one awaiting confirmation, can still be held.
  if (c->refresh_cycle > 129) {
    if (!(c->delay_confirmation > 0 || c->submission_postponed)) return 0;
  } else {
    const int64_t window = 270000 - period * c->refresh_cycle / 2;
    if (window > limit) limit = window;
  }
  const uint32_t display = display_of(info, c->index);
  if (display >= HKD_DISPLAYS) return 0;
  uint32_t record[VDC_SNAPSHOT_WORDS];
  snapshot(info, c, display, record);
  const uint32_t stc = stc90_of(record) + static_cast<uint32_t>(c->stc_shift);
  const uint32_t pts = pts33_low(&w->desc);
  const int32_t d = static_cast<int32_t>(pts - stc);
  // A picture up to one period plus 1 ms early is let through. One beyond the limit is let through
  // too, so a wildly wrong PTS cannot stall the display.
  if (!(period + 90 < d && d < limit)) return 0;
  hki_printf(VDC_INFO_LEVEL, "VDC %d SyncDelay PTS %d.%03d STC %d.%03d\n", static_cast<int>(c->index),
             static_cast<int>(pts / 90000), static_cast<int>(pts / 90 % 1000), static_cast<int>(stc / 90000),
             static_cast<int>(stc / 90 % 1000));
  return 1;
}

void ComparePtsToStc(tag_HKD_DEVICE_INFO* info, tag_PICT_DESC* picture, const tag_OVL_DISPLAY_RECORD* record,
                     uint32_t slot, uint32_t decoder_index, uint32_t flags) {
  IntsOff off;
  // 1. The decoder and the slot.
  const uint32_t index =
      picture ? (picture->physical_decoder & 1u) * VDC_VIRTUAL + (picture->virtual_decoder & 3u) : decoder_index;
  // The slot must be checked before it indexes the decoder's slots, and the decoder must belong to
  // a physical unit that is present.
  if (index >= VDC_PHYSICAL * VDC_VIRTUAL || slot >= VDC_SLOTS) return;
  if (index / VDC_VIRTUAL >= g_vdc.physical_count) return;
  VdcCntxt* c = vdc_context(index / VDC_VIRTUAL, index % VDC_VIRTUAL);
  // 2. The genlock mode of the decoder's overlays.
  const uint32_t overlays = HKI_GetGenlockedPhysicalOverlay(info, DLM_SOURCE_VDC, index);
  // Overlay 0 together with any other gives mode 1, where slot 0 decides; overlays 1 and 2 without
  // 0 give mode 2, where slot 1 decides. A single overlay or none gives mode 0.
  const uint32_t mode = overlays == 3 || overlays == 5 || overlays == 7 ? 1 : overlays == 6 ? 2 : 0;
  // 3. The display period.
  const tag_OVL_DISPLAY_RECORD& r = record ? *record : ovl_display_record[slot < HKD_DISPLAYS ? slot : 0];
  // Must come before pts_check, which sets active_cycle to another value when the PTS repeats.
  if (picture && deciding_slot(mode, slot)) c->active_cycle = 0;
  c->frame_period = display_period(r);
  // 4. The snapshot of the slot's display.
  uint32_t now[VDC_SNAPSHOT_WORDS];
  snapshot(info, c, slot, now);
  hki_printf(VDC_GENLOCK_LEVEL, "x %d, y %d, stc %ld, w %d, h %d\n", static_cast<int>(now[9]),
             static_cast<int>(now[10]), static_cast<long>(now[15]), static_cast<int>(r.htotal_minus1 + 1),
             static_cast<int>(r.vtotal_minus1 + 1));
  // 5. The slot's STC sample.
  VdcCntxt::Slot& s = c->slots[slot];
  // Without bit 1 in flags the old sample is not continued. A call with a picture goes on and
  // takes a fresh one below.
  if (!(flags & 2u)) {
    clear_history(s);
    if (!picture) return;
  }
  const int64_t advance = static_cast<int32_t>(stc90_of(now) - stc90_of(s.history));
  // An STC that ran backwards or moved more than 5 periods (15015 ticks at 3003) since the sample
  // makes it useless, and the correction is dropped with it.
  if (history_empty(s) || advance < 0 || advance > 5ll * c->frame_period) {
    clear_history(s);
    c->pts_correction = 0;
  }
  if (history_empty(s)) {
    std::memcpy(s.history, now, sizeof s.history);
    // A fresh sample has no interval to measure yet, so genlock waits for a later call. pts_check
    // needs only the current snapshot and can go on.
    if (!picture) return;
  }
  // Totals of zero leave nothing to convert: the step is skipped.
  if (r.vtotal_minus1 + 1 == 0 || r.htotal_minus1 + 1 == 0) return;
  if (picture) {
    pts_check(info, c, picture, r, slot, mode, now);
  } else {
    genlock_step(info, c, r, slot, now);
  }
}

// Affects every slot of the decoder. It also drops a pending or half-confirmed delay, and the
// settle count of 3 holds off new decisions.
void ResetPtsStcSync(VdcCntxt* c) {
  hki_printf(VDC_INFO_LEVEL, "ResetPtsStcSync\n");
  for (VdcCntxt::Slot& s : c->slots) {
    clear_history(s);
    s.previous_pts = VDC_NO_PREVIOUS_PTS;
    s.phase = 0;
    s.spare = 0;
    s.dead_zone = 540;
  }
  c->pts_minus_stc_ms = VDC_PTS_UNKNOWN;
  c->settle = 3;
  c->pending_sync_delay = 0;
  c->delay_confirmation = 0;
  c->pts_correction = 0;
  c->first_pts_seen = 0;
  c->scan_pts_pending = 0;
}

// Milder than ResetPtsStcSync: previous PTS, settle count and pending delay survive. With
// keep_phase set, the phase reference and dead zone stay too, so drift built up before the restart
// is still corrected.
void RestartVdcGenlocking(tag_HKD_DEVICE_INFO*, uint32_t decoder_index, uint32_t keep_phase) {
  if (decoder_index >= VDC_PHYSICAL * VDC_VIRTUAL) return;
  VdcCntxt* c = vdc_context(decoder_index / VDC_VIRTUAL, decoder_index % VDC_VIRTUAL);
  hki_printf(VDC_INFO_LEVEL, "RestartVdcGenlocking\n");
  for (VdcCntxt::Slot& s : c->slots) {
    clear_history(s);
    s.spare = 0;
    if (!keep_phase) {
      s.phase = 0;
      s.dead_zone = 540;
    }
  }
  c->pts_minus_stc_ms = VDC_PTS_UNKNOWN;
  c->active_cycle = 0;
  c->scan_pts_pending = 0;
  c->pts_correction = 0;
}

int32_t VdcPtsMinusSTC(tag_HKD_DEVICE_INFO*, uint32_t decoder_index) {
  if (decoder_index >= VDC_PHYSICAL * VDC_VIRTUAL) return VDC_PTS_UNKNOWN;
  // A valid index on a physical decoder that is not present answers 0, not VDC_PTS_UNKNOWN.
  if (decoder_index / VDC_VIRTUAL >= g_vdc.physical_count) return 0;
  return vdc_context(decoder_index / VDC_VIRTUAL, decoder_index % VDC_VIRTUAL)->pts_minus_stc_ms;
}

uint32_t MapStcCounterToVdcIndex(tag_HKD_DEVICE_INFO*, uint32_t stc_first, uint32_t stc_second) {
  uint32_t found = 255;
  for (uint32_t p = 0; p < g_vdc.physical_count && p < VDC_PHYSICAL; ++p) {
    for (uint32_t v = 0; v < VDC_VIRTUAL; ++v) {
      const VdcCntxt* c = vdc_context(p, v);
      if (c->active && c->sync_active && c->stc_first == stc_first && c->stc_second == stc_second) {
        found = c->index;
        // Leaves only the inner loop, so a match on a later physical decoder replaces an earlier
        // one. 255 means that no active, synchronised decoder uses this pair.
        break;
      }
    }
  }
  return found;
}
