// Display snapshots, clock adjustment and genlock (see ovl_gnlk.h).
#include "hwaccess/hkd/disp/ovl_gnlk.h"

#include <cstring>

#include "hwaccess/hfw/pll/hfw_pll.h"
#include "hwaccess/hkd/disp/disp.h"
#include "hwaccess/hkd/frame/hkd_frame.h"
#include "hwaccess/lld/lld_os.h"

// Genlock state for each display. The vsync handler also takes the clock selections for its
// snapshots from here.
tag_GENLOCK_RECORD ovl_genlock[HKD_DISPLAYS];
// One latched snapshot for each display, put here by a reader of kind 0 and handed once to the
// next reader of another kind.
tag_KEPT_SNAPSHOT ovl_kept_snapshot[HKD_DISPLAYS];

namespace {

constexpr char kFile[] = "hkd/disp/ovl_gnlk";
// Found set in the control register when the hardware holds a latched snapshot; cleared after that
// snapshot has been read.
constexpr uint32_t kLatched = 1u << 24;
// Written to take a snapshot of the current position at once.
constexpr uint32_t kSnapNow = 1u << 25;
constexpr uint32_t kStcValue[HKD_DISPLAYS] = {0x7110, 0x7114};
constexpr uint32_t kStcControl[HKD_DISPLAYS] = {0x711C, 0x7120};
constexpr uint32_t kDummy = 0x209C;
constexpr uint32_t kSdStatus[HKD_DISPLAYS] = {0x1410, 0x1C10};
constexpr uint32_t kSdField[HKD_DISPLAYS] = {0x1408, 0x1C08};
constexpr uint32_t kTraceAdj = 0x20008000;

uint32_t base(uint32_t d) { return d ? 0x800u : 0u; }

void manual_snapshot(tag_HKD_DEVICE_INFO* info, uint32_t d, SS_Struct* ss, uint32_t control) {
  disp_wr(info, dispreg::SNAPSHOT_CONTROL + base(d), control | kSnapNow);
  const uint32_t position = disp_rd(info, dispreg::SNAPSHOT_POSITION + base(d));
  ss->pixel = position & 0x3FFFu;
  ss->line = (position >> 16) & 0x7FFu;
  ss->frame = disp_rd(info, dispreg::SNAPSHOT_FRAME + base(d)) & 0x1FFFFFu;
  ss->raw_position = position;
}

void read_stc(tag_HKD_DEVICE_INFO* info, uint32_t d, SS_Struct* ss) {
  ss->stc = disp_rd(info, kStcValue[d]);
  const uint32_t control = disp_rd(info, kStcControl[d]);
  ss->stc_flag = (control >> 15) & 1u;
  ss->stc_count = control & 0x1FFu;
}

void report_event(tag_HKD_DEVICE_INFO* info, uint32_t d, uint32_t event) {
  const tag_GENLOCK_RECORD& g = ovl_genlock[d];
  // State and conditions are read at this moment, so the state machine calls this after its
  // transition and the message shows the new state.
  uint32_t payload[4] = {event, g.state, g.conditions, 0};
  if (hkd_put_lld_message(info, disp_notice_word(d, DISP_NOTICE_GENLOCK, 4), payload) != 0)
    hki_printf(DISP_ERROR, "disp error sending genlock event.\n");
}

// ---- The modes of the refresh-rate adjustment ----

void adjust_vtotal(tag_HKD_DEVICE_INFO* info, AdjRRateRequest* r, const ModeInfo* m) {
  const uint32_t d = r->display;
  // The amount counts lines in this mode, not ppm. A negative one works through unsigned
  // wrap-around: 1124 with -4 gives 1120.
  const uint32_t total = m->uwVTotal + static_cast<uint32_t>(r->amount);
  const uint32_t line = disp_rd(info, dispreg::CRTC_CRNT_FRAME_VLINE + base(d)) >> 21;
  if (!(total > line + 20))
    hki_assert(HKD_PRINT_ASSERT, kFile, __LINE__,
               "Invalid New VTotal:  New VTotal is too small compare to current vertical line count ");
  disp_field(info, dispreg::CRTC_TOTAL + base(d), 16, 11, total & 0x7FFu);
}

// The increment is a fraction of 2^32 of the 175,999,581 Hz clock: 0x80000000 gives 87,999,790 Hz.
// The 64-bit product is needed before the shift.
uint64_t synth_hz(uint32_t increment) { return uint64_t{increment} * 175999581u >> 32; }

void adjust_synthesiser(tag_HKD_DEVICE_INFO* info, AdjRRateRequest* r, const ModeInfo* m, uint32_t ref) {
  // On display 1 or any other chip the request comes back with its applied and frequency fields as
  // they were.
  if (r->display != 0 || (info->chip_id != 0x114865 && info->chip_id != 0x124865)) return;
  HFW_PLL_INFO pll = {};
  HFW_PLL_REQUEST q = {};
  HFW_PLL_STATUS st = {};
  q.dwRefFrequency = ref;
  q.ePll = 1;
  q.bReadHardware = 1;
  uint32_t c = disp_rd(info, dispreg::WAVE_GEN_DTO_INC);
  {
    // Interrupts are off for the PLL query alone; the arithmetic below runs with them restored.
    IntsOff off;
    HfwPll_getPLL(info, &pll, &q, &st);
  }
  if (r->amount != 0) {
    // The amount is ppm of the mode's nominal frequency, added to the present synthesiser
    // frequency: 100 ppm of 74,250,000 Hz adds 7,425 Hz.
    const double f = static_cast<double>(synth_hz(c)) +
                     static_cast<double>(m->ulNominalHz) * static_cast<double>(r->amount) / 1000000.0;
    const float scaled = static_cast<float>(f * 4294967296.0) / 175999584.0f;
    // Converting a float outside the integer's range is undefined, so both ends are clamped first.
    // As a float the upper bound rounds to 2^32, and every smaller float fits in 32 bits.
    c = scaled <= 0 ? 0 : scaled >= 4294967295.0f ? 0xFFFFFFFFu : static_cast<uint32_t>(scaled);
    disp_wr(info, dispreg::WAVE_GEN_DTO_INC, c);
    r->applied = static_cast<int32_t>(synth_hz(c));
  }
  // This and the next two checks cover the divisors of the output frequency. A zero in any of them
  // ends the function with the frequency field unchanged, though the new increment has already
  // been written.
  if (pll.dwRefDivider == 0) {
    hki_assert(HKD_PRINT_ASSERT, kFile, __LINE__,
               "pllInfo.dwRefDivider = 0 in ovl_adjrrate of ovl_gnlk (WG_out_freq calc)");
    return;
  }
  if (pll.dwPostDividerInt == 0) {
    hki_assert(HKD_PRINT_ASSERT, kFile, __LINE__,
               "pllInfo.dwPostDividerInt = 0 in ovl_adjrrate of ovl_gnlk (WG_out_freq calc)");
    return;
  }
  if (pll.dwPostSel == 0) {
    hki_assert(HKD_PRINT_ASSERT, kFile, __LINE__,
               "pllInfo.dwPostSel = 0 in ovl_adjrrate of ovl_gnlk (WG_out_freq calc)");
    return;
  }
  // Here the synthesiser frequency is in tenths of a Hz, and the feedback divider below is in
  // tenths as well, which the division by 100 cancels. With increment 0x80000000, feedback 10,
  // slip 5, reference divider 1 and post dividers 4 and 2, the result is 879,997,905 * 95 / 100 /
  // 4 / 2 = 104,499,751 Hz.
  const uint64_t wg = uint64_t{c} * 1759995810u >> 32;
  const int64_t feedback = 10 * int64_t{pll.dwFeedbackDivider} - int64_t{pll.dwSlip};
  const int64_t out = static_cast<int64_t>(wg) * feedback / (100 * int64_t{pll.dwRefDivider}) /
                      int64_t{pll.dwPostDividerInt} / int64_t{pll.dwPostSel};
  r->frequency = static_cast<uint32_t>(out);
}

// The PLL's answer for a change of `ppm` (the frequency it reports in *hz).
int set_pll(tag_HKD_DEVICE_INFO* info, uint32_t pll_id, uint32_t ref, int32_t ppm, uint32_t* hz) {
  HFW_PLL_INFO pll = {};
  HFW_PLL_REQUEST q = {};
  HFW_PLL_STATUS st = {};
  q.dwRefFrequency = ref;
  q.ePll = pll_id;
  q.dwTap = pll_id - 1;
  // The PLL code takes tenths of a ppm, so a change of 3 is passed as 30.
  q.iPpmAdjust = ppm * 10;
  q.bReadHardware = 1;
  q.bFixedPostDivider = 1;
  q.bSlip = 1;
  int r;
  {
    IntsOff off;
    r = HfwPll_setPLL(info, &pll, &q, &st);
  }
  *hz = st.dwTunedFrequency;
  return r;
}

uint32_t get_pll(tag_HKD_DEVICE_INFO* info, uint32_t pll_id, uint32_t ref) {
  HFW_PLL_INFO pll = {};
  HFW_PLL_REQUEST q = {};
  HFW_PLL_STATUS st = {};
  q.dwRefFrequency = ref;
  q.ePll = pll_id;
  q.dwTap = pll_id - 1;
  q.bReadHardware = 1;
  // Lives until the function returns, so the query in the return expression runs with interrupts
  // off. A failed query gives 0.
  IntsOff off;
  return HfwPll_getPLL(info, &pll, &q, &st) == HFW_PLL_OK ? st.dwTunedFrequency : 0;
}

void adjust_pll(tag_HKD_DEVICE_INFO* info, AdjRRateRequest* r, uint32_t ref) {
  const uint32_t pll_id = r->display == 0 ? 1 : 2;
  // A zero amount is a plain query: it reads the frequency and sets nothing.
  if (r->amount == 0) {
    r->frequency = get_pll(info, pll_id, ref);
  } else {
    // A change too small to take effect is widened by a ppm at a time, at
    // most OVL_PLL_WIDENINGS times: the PLL is asked with interrupts off.
    r->applied = r->amount;
    int result = 0;
    uint32_t hz = 0;
    // An amount of 3 is tried as 3, 4, 5 and so on, and -3 as -3, -4, -5, until the answer is
    // something other than "too small". The first try is not a widening, so the PLL is asked at
    // most OVL_PLL_WIDENINGS + 1 times, and the applied field ends as the last amount tried.
    for (uint32_t widened = 0;; ++widened) {
      result = set_pll(info, pll_id, ref, r->applied, &hz);
      hki_printf(kTraceAdj, "pllResult: %d\n", result);
      if (result != OVL_PLL_TOO_SMALL || widened == OVL_PLL_WIDENINGS) break;
      r->applied += r->amount > 0 ? 1 : -1;
    }
    // If the change failed or no frequency came back, the one the PLL now runs at is read instead.
    r->frequency = result == HFW_PLL_OK && hz ? hz : get_pll(info, pll_id, ref);
  }
  hki_printf(kTraceAdj, "dwCurrentFrequency: %ld, ActualAmountOfAdjustInppm: %d\n", static_cast<long>(r->frequency),
             static_cast<int>(r->applied));
}

void adjust_dto(tag_HKD_DEVICE_INFO* info, AdjRRateRequest* r) {
  const uint32_t b = base(r->display);
  const char* dto = r->display ? "DTO1" : "DTO0";
  const uint32_t denominator = disp_rd(info, dispreg::DTO0_VCLK_DENOMIN + b);
  const uint32_t increment = disp_rd(info, dispreg::DTO0_VCLK_INC + b);
  (void)disp_rd(info, dispreg::DTO0_VCLK_INC_CORR + b);
  const bool precise = (denominator & (1u << 24)) != 0;
  if (!precise)
    hki_assert(HKD_PRINT_ASSERT, kFile, __LINE__,
               hki_format("Warning! DTO High Precision Mode is not turned on in %s.  It should be turned on all the "
                          "time to get better precision",
                          dto));
  // High precision and an increment of at least 0x400000 belong together, so a mismatch in either
  // direction is reported. The calculation goes on after either message.
  if ((increment >= 0x400000u) != precise)
    hki_assert(HKD_PRINT_ASSERT, kFile, __LINE__,
               hki_format("Error, %s increment value may be programmed incorrectly", dto));
  // The new increment starts equal to the present one, so with amount 0 the results below are 0
  // ppm and the present increment.
  tag_ADJUST_DTO a = {denominator & 0xFFFFFFu, increment, increment, 0};
  if (r->amount != 0) {
    a.ppm = r->amount;
    AdjustDTO(&a);
  }
  // The ppm calculation below divides by the increment.
  if (increment == 0) {
    hki_assert(HKD_PRINT_ASSERT, kFile, __LINE__, "preDTOparam.Cur_DTO_INC = 0 in ovl_adjrrate of ovl_gnlk DTO");
    return;
  }
  // The change is worked back from the rounded increment, so it can differ from the request: 4 ppm
  // of an increment of 100,000 rounds to no step at all and is returned as 0. The frequency field
  // carries the increment here, not Hz.
  r->applied = static_cast<int32_t>((static_cast<int64_t>(a.new_increment) - increment) * 1000000 / increment);
  r->frequency = a.new_increment;
}

}  // namespace

void ovl_gnlk_init(tag_HKD_DEVICE_INFO*) {
  std::memset(ovl_genlock, 0, sizeof ovl_genlock);
  std::memset(ovl_kept_snapshot, 0, sizeof ovl_kept_snapshot);
  // Overlay 0 exists, so "follows none" cannot be the 0 that the clearing leaves.
  for (tag_GENLOCK_RECORD& g : ovl_genlock) g.followed_overlay = 0xFFFF;
}

// Clears the reset word, the settled count and the phases only; the state, conditions and clock
// selections survive.
void ovl_genlock_reset(uint32_t display) {
  if (display >= HKD_DISPLAYS) return;
  tag_GENLOCK_RECORD& g = ovl_genlock[display];
  g.reset_word = 0;
  g.vblank_settled = 0;
  std::memset(g.phase, 0, sizeof g.phase);
}

// Serves two kinds of reader from one hardware latch. The latch is read if present, a fresh
// position is taken unless the caller accepts the latched one, the latch is released, and a latch
// found by a reader of kind 0 is stored for the next reader of another kind.
void ovl_snapshot(tag_HKD_DEVICE_INFO* info, SS_Struct* ss) {
  if (!ss) return;
  bool bad = false;
  uint32_t d = ss->WhichDisplay;
  if (d >= NO_DISPLAYS) {
    hki_assert(HKD_PRINT_ASSERT, kFile, __LINE__, "SS_Struct->WhichDisplay is not less than NO_DISPLAYS");
    bad = true;
    // A wrong display number is served from display 0's registers, but returns before the kept
    // snapshot so that it cannot use up or replace display 0's.
    d = 0;
  }
  const uint32_t b = base(d);
  const uint32_t control = disp_rd(info, dispreg::SNAPSHOT_CONTROL + b);
  if (ss->kind >= 2) disp_wr(info, dispreg::SNAPSHOT_TRIGGER + b, ss->kind | ss->trigger_flag << 31);
  const bool latched = (control & kLatched) != 0;
  if (latched) {
    const uint32_t position = disp_rd(info, dispreg::SNAPSHOT_POSITION + b);
    ss->latched_pixel = position & 0x3FFFu;
    ss->latched_line = (position >> 16) & 0x7FFu;
    ss->latched_frame = disp_rd(info, dispreg::SNAPSHOT_FRAME + b) & 0x1FFFFFu;
    // On entry this field says whether the caller will accept a latched snapshot. Zero asks for a
    // fresh one even when a latch exists; with no latch, a fresh one is taken in any case.
    if (ss->latched) ss->latched = 1;
  } else {
    ss->latched = 0;
  }
  if (ss->latched == 0) {
    // The clock sources are selected before the snapshot is triggered, because the clock is read
    // back along with the position.
    disp_field(info, kStcControl[d], 24, 2, d);
    disp_field(info, kStcControl[d], 26, 2, ss->stc_select[0]);
    disp_field(info, kStcControl[d], 28, 2, ss->stc_select[1]);
    disp_wr(info, dispreg::SNAPSHOT_CONTROL + b, control | kSnapNow);
    (void)disp_rd(info, kDummy);
    (void)disp_rd(info, kDummy);
    read_stc(info, d, ss);
    const uint32_t position = disp_rd(info, dispreg::SNAPSHOT_POSITION + b);
    ss->raw_position = position;
    ss->pixel = position & 0x3FFFu;
    ss->line = (position >> 16) & 0x7FFu;
    ss->frame = disp_rd(info, dispreg::SNAPSHOT_FRAME + b) & 0x1FFFFFu;
    disp_wr(info, dispreg::SNAPSHOT_CONTROL + b, control & ~kSnapNow);
  }
  // The latch is released only after its position and frame have been copied out.
  if (latched) disp_wr(info, dispreg::SNAPSHOT_CONTROL + b, control & ~(kLatched | kSnapNow));
  if (bad) return;
  // The latch the interrupt path finds waits for the next reader.
  tag_KEPT_SNAPSHOT& kept = ovl_kept_snapshot[d];
  // When the vsync handler has already emptied the hardware latch, a later reader gets the kept
  // copy here. Clearing the valid mark hands it out once. A reader that found a latch of its own
  // discards the older copy instead.
  if (!latched && ss->kind != 0 && kept.valid) {
    ss->latched_frame = kept.frame;
    ss->latched_line = kept.line;
    ss->latched_pixel = kept.pixel;
    ss->latched = 1;
    kept.valid = 0;
  } else if (latched && ss->kind != 0) {
    kept.valid = 0;
  } else if (latched && ss->kind == 0) {
    kept = {ss->latched_frame, ss->latched_line, ss->latched_pixel, 1};
  }
}

// Takes only the position and frame: unlike ovl_snapshot it selects no clock source, reads no
// clock and leaves the kept snapshot alone.
void ovl_doDisplayManualSnapShot(tag_HKD_DEVICE_INFO* info, SS_Struct* ss) {
  if (!ss) return;
  const uint32_t d = ss->WhichDisplay < NO_DISPLAYS ? ss->WhichDisplay : 0;
  manual_snapshot(info, d, ss, disp_rd(info, dispreg::SNAPSHOT_CONTROL + base(d)));
}

void ISR_GetSnapShot0(SS_Struct* ss, tag_HKD_DEVICE_INFO* info) {
  if (!ss) return;
  manual_snapshot(info, 0, ss, disp_rd(info, dispreg::SNAPSHOT_CONTROL));
}

uint32_t ISR_GetSTC0SnapShotCount(SS_Struct* ss, tag_HKD_DEVICE_INFO* info) {
  if (!ss) return 0;
  read_stc(info, 0, ss);
  return ss->stc_count;
}

uint32_t ovl_getNextFieldAfterCurrentVBlank(tag_HKD_DEVICE_INFO*, SS_Struct ss) {
  if (!ss.timing || !ss.timing->uwInterlaceEn) return 0;
  uint32_t parity = ss.line & 1u;
  if (ss.line >= ss.timing->ulYEnd - 2) parity ^= 1u;
  return parity;
}

uint32_t ovl_getNextFieldCountAfterCurrentVBlank(tag_HKD_DEVICE_INFO* info, uint32_t display, SS_Struct ss) {
  if (!ss.timing || !ss.timing->uwInterlaceEn || display >= NO_DISPLAYS) return 0;
  const uint32_t status = disp_rd(info, kSdStatus[display]);
  const uint32_t fields = disp_rd(info, kSdField[display]);
  uint32_t count = (status >> 16) & 0xFu;
  // The encoder's own line decides whether to step to the next field; the 4-bit count wraps from
  // 15 to 0. The mask read from the encoder then shortens the sequence: with 3, a count of 3 steps
  // to 4 and becomes 0.
  if ((status & 0x3FFu) >= ss.timing->ulYEnd - 2) count = (count + 1) & 0xFu;
  count &= (fields >> 16) & 0xFu;
  // The lowest bit of the count must agree with the parity derived from the snapshot; a difference
  // is reported and the encoder's count is returned.
  if ((count & 1u) != ovl_getNextFieldAfterCurrentVBlank(info, ss))
    hki_assert(HKD_PRINT_ASSERT, kFile, __LINE__, "Inconsistent Field polarity between display and SD encoder");
  return count;
}

void AdjustDTO(tag_ADJUST_DTO* dto) {
  if (!dto) return;
  // Widening before the negation lets even the most negative ppm be turned positive without
  // overflow.
  const uint64_t magnitude = dto->ppm < 0 ? static_cast<uint64_t>(-static_cast<int64_t>(dto->ppm)) : uint64_t(dto->ppm);
  // Adding half a million rounds to the nearest step: 3 ppm of 4,194,304 is 12.58 and gives 13.
  const uint32_t delta = static_cast<uint32_t>((uint64_t{dto->increment} * magnitude + 500000) / 1000000);
  dto->new_increment = dto->ppm >= 0 ? dto->increment + delta : dto->increment - delta;
  // The record moves on to the new value, so calling again with the same record adjusts from there
  // and not from the first increment.
  dto->increment = dto->new_increment;
}

// Single entry for refresh-rate changes, used by the vsync nudge among others. A request for the
// vertical total wins over the clock; after that the mode record decides between synthesiser, PLL
// and DTO. The request is also the answer: reference, applied amount and frequency are written
// back into it.
void ovl_adjrrate(tag_HKD_DEVICE_INFO* info, AdjRRateRequest* request) {
  if (!request || request->display >= NO_DISPLAYS) return;
  const ModeInfo* m = request->timing ? request->timing : disp_mode_info(request->display);
  const uint32_t ref = request->ref_freq ? request->ref_freq : hkd_get_ref_freq(info);
  request->ref_freq = ref;
  if (request->vtotal_mode) {
    adjust_vtotal(info, request, m);
  } else if (m->ulSynthesiser) {
    adjust_synthesiser(info, request, m, ref);
  } else if (m->dtoClockType == 0) {
    adjust_pll(info, request, ref);
  } else {
    adjust_dto(info, request);
  }
}

void GenlockStateMachine(tag_HKD_DEVICE_INFO* info, uint32_t display, uint32_t event) {
  if (display >= NO_DISPLAYS) return;
  tag_GENLOCK_RECORD& g = ovl_genlock[display];
  // A repeated event is ignored, so it neither moves the state nor sends a second message. Events
  // 0 and 1, which withdraw and make the request, get through even when repeated.
  if (event == g.last_event && event != 0 && event != 1) return;
  switch (event) {
    case 0: g.conditions &= ~GENLOCK_REQUESTED; break;
    case 1: g.conditions |= GENLOCK_REQUESTED; break;
    case 4: g.conditions &= ~GENLOCK_NO_UNDERFLOW; break;
    case 5: g.conditions &= ~GENLOCK_NO_IRREGULAR_DROP; break;
    // Sets again both conditions that events 4 and 5 clear.
    case 10: g.conditions |= GENLOCK_NO_UNDERFLOW | GENLOCK_NO_IRREGULAR_DROP; break;
    case 6: g.conditions |= GENLOCK_FOLLOWS_OTHER; break;
    case 7: g.conditions &= ~GENLOCK_FOLLOWS_OTHER; break;
    default: break;
  }
  // Withdrawing the request returns to state 0 from anywhere and turns reporting off, so no
  // message is sent for it. The last event is left as it was.
  if (event == 0) {
    g.state = 0;
    g.report = 0;
    return;
  }
  const bool follows = (g.conditions & GENLOCK_FOLLOWS_OTHER) != 0;
  // The conditions are already updated at this point. Events 1, 10 and 6 in turn lead through
  // states 1, 2 and back to 1; while the display follows the other, event 10 does not advance, and
  // event 7 has to come first.
  if (g.state == 0 && event == 1) {
    g.state = 1;
    g.countdown = 0;
  } else if (g.state == 1 && event == 10 && !follows) {
    g.state = 2;
  } else if (g.state == 2 && (event == 4 || event == 5 || event == 6) && follows) {
    g.state = 1;
    g.countdown = 0;
  }
  // Sent after the transition so that the message carries the new state; event 1 is not reported.
  if (g.report && event != 1) report_event(info, display, event);
  g.last_event = event;
}
