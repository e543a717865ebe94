// The display interrupts' callback lists: vertical-blank and vertical-line
// lists of displays 0 and 1 and of the combined display, the choice of the
// display the combined lists follow, the display-0 gamma reload, the
// colour-field counters and the snapshot reports.
#include <cstring>
#include <initializer_list>

#include "hwaccess/hkd/disp/disp.h"
#include "hwaccess/hkd/frame/hkd_frame.h"
#include "hwaccess/hkd/frame/hkd_service_ops.h"
#include "hwaccess/lld/lld_os.h"

namespace {

constexpr char kFile[] = "hkd/disp/disp_vsyncisr";
constexpr uint32_t kVblankTrace = 0x20002000;

// An entry is the pair of callback and argument, so one function may stand in a list several times
// with different arguments. The duplicate check comes before the room check: adding a pair already
// present returns 0 even when the list is full.
uint32_t add(tag_DISP_CALLBACK_LIST* lists, HkiDispCallback callback, uint32_t argument, uint32_t list) {
  if (list >= DISP_LISTS || !callback) return DISP_BAD;
  tag_DISP_CALLBACK_LIST& l = lists[list];
  if (!l.enabled) return DISP_BAD;
  for (uint32_t i = 0; i < l.count; ++i) {
    if (l.entries[i].callback == callback && l.entries[i].argument == argument) return 0;
  }
  if (l.count >= DISP_CALLBACKS) return DISP_BAD;
  l.entries[l.count].callback = callback;
  l.entries[l.count].argument = argument;
  ++l.count;
  return 0;
}

// Returns 0 whether or not the pair was found. Unlike add it does not look at enabled, so entries
// can leave a list that takes no new ones.
uint32_t remove(tag_DISP_CALLBACK_LIST* lists, HkiDispCallback callback, uint32_t argument, uint32_t list) {
  if (list >= DISP_LISTS || !callback) return DISP_BAD;
  tag_DISP_CALLBACK_LIST& l = lists[list];
  for (uint32_t i = 0; i < l.count; ++i) {
    if (l.entries[i].callback != callback || l.entries[i].argument != argument) continue;
    // The count drops first, so the shift reads no further than the old last slot. With three
    // entries and i = 0 the count becomes 2, slots 1 and 2 move to 0 and 1, and slot 2 is cleared.
    --l.count;
    l.entries[i] = {};
    for (uint32_t j = i; j < l.count; ++j) l.entries[j] = l.entries[j + 1];
    l.entries[l.count] = {};
    return 0;
  }
  return 0;
}

void empty(tag_DISP_CALLBACK_LIST& l) {
  for (auto& e : l.entries) e = {};
  l.count = 0;
  l.out_of_phase = 0;
}

uint32_t init(tag_DISP_CALLBACK_LIST* lists, uint32_t list) {
  if (list >= DISP_LISTS) return DISP_BAD;
  // Emptying a display's own list empties the combined list too; emptying list 2 leaves the others
  // alone. The enabled flag keeps its value.
  if (list <= 1) empty(lists[2]);
  empty(lists[list]);
  return 0;
}

// Slots are called in order while the slot number is below the count,
// which is read again after every call.
void run(tag_HKD_DEVICE_INFO* info, tag_DISP_CALLBACK_LIST& l, uint32_t list) {
  // A callback may change the list it is run from. If it removes its own entry, the next one
  // slides into its slot and is passed over until the next run; an entry it appends is still
  // called in this run.
  for (uint32_t i = 0; i < l.count && i < DISP_CALLBACKS; ++i) {
    if (HkiDispCallback c = l.entries[i].callback) c(info, l.entries[i].argument, list);
  }
}

void advance_colour_field(HkdDispDisplay& disp) {
  if (!disp.colour_field_enabled) return;
  // Counts first and wraps after, so modulus 8 gives 0 to 7 and then 0 again.
  if (++disp.colour_field_counter >= disp.colour_field_modulus) disp.colour_field_counter = 0;
}

// The display-0 gamma reload, one step per vertical blank.
void gamma_step(tag_HKD_DEVICE_INFO* info) {
  HkdDispState& s = g_hkd_disp;
  // State 0 is idle. A load starts at one vertical blank, is left alone at the second and is
  // checked at the third.
  if (s.gamma_state == 0) {
    if (!s.gamma_pending) return;
    disp_set_bits(info, dispreg::GAMMA_LOAD_CNTL, 1u);
    s.gamma_state = 1;
    s.gamma_pending = 0;
  } else if (s.gamma_state == 1) {
    s.gamma_state = 2;
  } else {
    disp_clear_bits(info, dispreg::GAMMA_LOAD_CNTL, 1u);
    // Bit 31 still set here means the load did not go through. It is cleared and the load started
    // again from state 1, which leaves a whole field before the next check.
    if (disp_rd(info, dispreg::GAMMA_LOAD_CNTL) & 0x80000000u) {
      disp_clear_bits(info, dispreg::GAMMA_LOAD_CNTL, 0x80000000u);
      disp_set_bits(info, dispreg::GAMMA_LOAD_CNTL, 1u);
      s.gamma_state = 1;
      s.gamma_pending = 1;
      hki_printf(DISP_TRACE, "RELOAD\n");
      return;
    }
    disp_field(info, dispreg::D0_BACKEND_DATA_CNTL, 0, 2, s.gamma_lut & 3u);
    const uint32_t kind = disp_mode_kind(&s.display[0].mode);
    // Lowest bit of the two-bit field that belongs to the output kind: kind 4 puts 2 into bits 8
    // and 9, which is 0x200. Other kinds give -1 and write no such field.
    const int lo = kind == 1 ? 10 : kind == 4 ? 8 : kind == 6 ? 6 : kind == 7 ? 4 : -1;
    if (lo >= 0) disp_field(info, dispreg::D0_BACKEND_DATA_CNTL, static_cast<uint32_t>(lo), 2, 2);
    if (s.gamma_second) disp_field(info, dispreg::D0_BACKEND_DATA_CNTL, 4, 2, 2);
    s.gamma_state = 0;
  }
}

// Since ~a - ~b equals b - a, now - last comes out positive for a register that counts down, even
// across a wrap.
uint32_t time_stamp(tag_HKD_DEVICE_INFO* info) { return ~disp_rd(info, dispreg::TIME_STAMP_LOW); }

// A display's line now, from a snapshot.
uint32_t current_line(tag_HKD_DEVICE_INFO* info, uint32_t d) {
  SS_Struct ss = {};
  ss.WhichDisplay = d;
  ss.timing = disp_mode_info(d);
  ovl_snapshot(info, &ss);
  return ss.line;
}

}  // namespace

uint32_t hki_add_vblank_callback(tag_HKD_DEVICE_INFO*, HkiDispCallback callback, uint32_t argument, uint32_t list) {
  return add(g_hkd_disp.vblank, callback, argument, list);
}
uint32_t hki_remove_vblank_callback(tag_HKD_DEVICE_INFO*, HkiDispCallback callback, uint32_t argument, uint32_t list) {
  return remove(g_hkd_disp.vblank, callback, argument, list);
}
uint32_t hki_add_vline_callback(tag_HKD_DEVICE_INFO*, HkiDispCallback callback, uint32_t argument, uint32_t list) {
  return add(g_hkd_disp.vline, callback, argument, list);
}
uint32_t hki_remove_vline_callback(tag_HKD_DEVICE_INFO*, HkiDispCallback callback, uint32_t argument, uint32_t list) {
  return remove(g_hkd_disp.vline, callback, argument, list);
}
uint32_t hki_init_vblank_callback(tag_HKD_DEVICE_INFO*, uint32_t list) { return init(g_hkd_disp.vblank, list); }
uint32_t hki_init_vline_callback(tag_HKD_DEVICE_INFO*, uint32_t list) { return init(g_hkd_disp.vline, list); }

uint32_t hki_init_cdisp(tag_HKD_DEVICE_INFO*, uint32_t record) {
  if (record != 0) return DISP_BAD;
  g_hkd_disp.combined = {};
  return 0;
}

// How far display b is ahead of display a, in 1024ths of the vertical total, 0 to 1023. A bad
// display number or a zero total also gives 0, which a caller cannot tell from displays in step.
uint32_t disphki_get_rough_display_separation(tag_HKD_DEVICE_INFO* info, uint32_t a, uint32_t b) {
  if (a >= HKD_DISPLAYS || b >= HKD_DISPLAYS) return 0;
  // Lives until the return and so spans both line reads; time passing between them would show up
  // as distance.
  IntsOff off;
  uint32_t p[HKD_DISPLAYS] = {};
  uint32_t phase[HKD_DISPLAYS] = {};
  bool zero = false;
  for (uint32_t d : {a, b}) {
    const ModeInfo& m = g_hkd_disp.display[d].mode;
    const uint32_t total = m.uwVTotal + 1;
    if (total == 0) {
      if (d == a)
        hki_assert(HKD_PRINT_ASSERT, kFile, __LINE__,
                   "disphki_get_rough_display_separation: uwVTotal + 1 = 0, div. by zero!!");
      zero = true;
      continue;
    }
    const uint32_t line = current_line(info, d);
    p[d] = static_cast<uint32_t>((uint64_t{line} + m.uwVTotal + 3 + total - m.ulYEnd % total) % total);
    phase[d] = static_cast<uint32_t>(uint64_t{1024} * p[d] / total);
  }
  // The mask takes the difference around the wrap: phases 10 and 1000 give 34, not -990.
  const uint32_t s = zero ? 0 : (phase[b] - phase[a]) & 1023u;
  hki_printf(0x20000001, "Disp%d = %d Disp%d = %d ; DispToDispDistance = %d/%d\n", static_cast<int>(b),
             static_cast<int>(p[b]), static_cast<int>(a), static_cast<int>(p[a]), static_cast<int>(s), 1024);
  return s;
}

void hki_cdisp_handler(tag_HKD_DEVICE_INFO* info, uint32_t record, uint32_t status) {
  if (record != 0) return;
  tag_DISP_COMBINED& c = g_hkd_disp.combined;
  if (status & DISP_VBLANK_BIT[0]) {
    const uint32_t s = disphki_get_rough_display_separation(info, 1, 0);
    // s is the lead of display 0 over display 1. The narrow bands 161 to 164 and 860 to 863 change
    // nothing, and the bands next to 0 and 1023 leave next as it was, so jitter at a border does
    // not flip the choice.
    if (s <= 5) {
      c.out_of_phase = 0;
    } else if (s <= 160) {
      c.next = 1;
      c.out_of_phase = 0;
    } else if (s <= 164) {
    } else if (s <= 859) {
      // Too far apart to follow either way: display 0 takes over at once, without waiting for the
      // current display's blank.
      c.next = 0;
      c.current = 0;
      ++c.out_of_phase;
    } else if (s <= 863) {
    } else if (s <= 1018) {
      c.next = 0;
      c.out_of_phase = 0;
    } else {
      c.out_of_phase = 0;
    }
  }
  // The handover waits for the vertical blank of the display that leads now. A move from 0 to 1
  // thus happens in the call that chose it, a move back at display 1's next blank.
  if (c.current < HKD_DISPLAYS && (status & DISP_VBLANK_BIT[c.current])) c.current = c.next;
}

void hki_cvblank_handler(tag_HKD_DEVICE_INFO* info, uint32_t display) {
  const HkdServiceOps* s = hkd_service_ops();
  // In mode 2 the combined list runs at display 0's blank whatever combined.current says, and
  // display 1's blank does the compensation instead.
  if (s->ovl_wfrc_mode(info) == 2) {
    if (display == 1) {
      s->ovl_frc_compensate(info);
      return;
    }
  } else if (display != g_hkd_disp.combined.current) {
    return;
  }
  const uint32_t now = time_stamp(info);
  uint32_t& last = g_hkd_disp.cvblank_time[display < HKD_DISPLAYS ? display : 0];
  hki_printf(0x200, "CVBlank%d dispatch, timeDelta(%9d).\n", static_cast<int>(display), static_cast<int>(now - last));
  tag_DISP_CALLBACK_LIST& l = g_hkd_disp.vblank[2];
  // Read before the run, because the callbacks may empty the list.
  const bool had = l.count != 0;
  run(info, l, 2);
  if (had && g_hkd_disp.combined.out_of_phase != 0) {
    ++l.out_of_phase;
    // True at counts 10, 522, 1034 and so on, so a lasting condition is reported once in 512 runs.
    if ((l.out_of_phase & 0x1FFu) == 10)
      hki_assert(HKD_PRINT_ASSERT, kFile, __LINE__, "The displays are out of phase; tearing may occur.");
  } else {
    l.out_of_phase = 0;
  }
  last = now;
}

void hki_vblank_handler(tag_HKD_DEVICE_INFO* info, uint32_t, uint32_t status) {
  hkd_service_ops()->c3_vblank(info, 0, 0);
  // Must come before the lists: hki_cvblank_handler below compares against the combined.current
  // settled here.
  hki_cdisp_handler(info, 0, status);
  if (status & DISP_VBLANK_BIT[0]) {
    hki_printf(kVblankTrace, "vblank0\n");
    advance_colour_field(g_hkd_disp.display[0]);
    run(info, g_hkd_disp.vblank[0], 0);
    gamma_step(info);
    hki_cvblank_handler(info, 0);
  }
  if (status & DISP_VBLANK_BIT[1]) {
    hki_printf(kVblankTrace, "vblank1\n");
    advance_colour_field(g_hkd_disp.display[1]);
    run(info, g_hkd_disp.vblank[1], 1);
    hki_cvblank_handler(info, 1);
  }
}

void hki_vline_handler(tag_HKD_DEVICE_INFO* info, uint32_t, uint32_t status) {
  for (uint32_t d = 0; d < HKD_DISPLAYS; ++d) {
    if (!(status & DISP_VLINE_BIT[d])) continue;
    hki_printf(kVblankTrace, d == 0 ? "vline0\n" : "vline1\n");
    run(info, g_hkd_disp.vline[d], d);
    // The combined list runs right after the list of the display it follows.
    if (g_hkd_disp.combined.current == d) run(info, g_hkd_disp.vline[2], 2);
  }
}

void disphki_snapshot_handler(tag_HKD_DEVICE_INFO* info, uint32_t, uint32_t status) {
  for (uint32_t d = 0; d < HKD_DISPLAYS; ++d) {
    if (!(status & DISP_SNAPSHOT_BIT[d])) continue;
    HkdDispDisplay& disp = g_hkd_disp.display[d];
    DispSnapshot& snap = disp.snapshot;
    snap.kept = ovl_kept_snapshot[d];
    // A copy, because ovl_kept_snapshot[d] is read again after ovl_snapshot as the new position,
    // and the report carries both.
    const tag_KEPT_SNAPSHOT before = snap.kept;
    SS_Struct ss = {};
    ss.WhichDisplay = d;
    ss.kind = 2;
    ss.trigger_flag = disp.capture_index;
    ss.latched = 1;
    ss.stc_select[0] = ovl_genlock[d].stc_select[0];
    ss.stc_select[1] = ovl_genlock[d].stc_select[1];
    ss.timing = &disp.mode;
    ovl_snapshot(info, &ss);
    // Guards the modulo below. The continue also skips the increment, so the counter stands still
    // while Freq is 0.
    if (snap.Freq == 0) {
      hki_assert(HKD_PRINT_ASSERT, kFile, __LINE__, "snapshot_handler_local: pDispSnapshot->Freq = 0, div. by zero!!");
      continue;
    }
    // With Freq 3 the reports go out at counter 0, 3 and 6. The counter also advances while
    // reports are off or when sending fails.
    if (snap.enabled && snap.counter % snap.Freq == 0) {
      const tag_KEPT_SNAPSHOT& after = ovl_kept_snapshot[d];
      uint32_t report[16] = {after.frame,  after.line,  after.pixel,  0,
                             before.frame, before.line, before.pixel, before.valid};
      if (hkd_put_lld_message(info, disp_notice_word(d, DISP_NOTICE_SNAPSHOT, 16), report) != 0)
        hki_printf(DISP_ERROR, "disp error sending snapshot\n");
    }
    ++snap.counter;
  }
}
