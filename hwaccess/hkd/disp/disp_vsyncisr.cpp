// The displays' vertical sync: the overlays' scan hand-over, the requested
// vertical total, the CRC reports, refresh-rate nudges, resynchronisation
// requests and the phase between the displays; the display's field timing
// in 27 MHz ticks; the CRC controls; the display service's start.
#include <cstring>

#include "hwaccess/hkd/disp/disp.h"
#include "hwaccess/hkd/frame/hkd_frame.h"
#include "hwaccess/hkd/frame/hkd_irq.h"
#include "hwaccess/hkd/frame/hkd_service_ops.h"
#include "hwaccess/lld/lld_os.h"
#include "hwaccess/lld/lld_regs.h"
#include "hwaccess/hkd/disp/ovl_gnlk.h"

namespace {

constexpr char kFile[] = "hkd/disp/disp_vsyncisr";
constexpr uint32_t kVsyncTrace = 0x20002000;
// Display 1's vsync looks at the armed bit before the valid bit, to tell a CRC not yet started
// from one that is missing. Display 0's reads only the valid bit.
constexpr uint32_t kCrcArmed = 1u << 31;
constexpr uint32_t kCrcValid = 1u << 16;
constexpr uint32_t kPanelKind = 7;

// Display 1's copy of each CRC register lies 0x800 above display 0's.
uint32_t crc_control(uint32_t d) { return dispreg::CRC0_CONTROL + (d ? 0x800u : 0u); }
uint32_t crc_signature(uint32_t d) { return dispreg::CRC0_SIGNATURE + (d ? 0x800u : 0u); }

// The request is zeroed, so its kind and latched fields are 0. That makes ovl_snapshot take a
// fresh position each time, and if it finds a latched snapshot in the hardware it keeps it for a
// later reader instead of losing it. The clock selections come from the display's genlock record.
SS_Struct snapshot_of(tag_HKD_DEVICE_INFO* info, uint32_t d) {
  SS_Struct ss = {};
  ss.WhichDisplay = d;
  ss.stc_select[0] = ovl_genlock[d].stc_select[0];
  ss.stc_select[1] = ovl_genlock[d].stc_select[1];
  ss.timing = disp_mode_info(d);
  ovl_snapshot(info, &ss);
  return ss;
}

// The panel output's CRC: three channels of 8 bits, or 10 in 10-bit mode.
uint32_t panel_crc(tag_HKD_DEVICE_INFO* info) {
  const uint32_t c = disp_rd(info, dispreg::PANEL_CRC);
  const bool ten = (disp_rd(info, dispreg::PANEL_MODE) & (1u << 22)) != 0;
  const uint32_t ext = disp_rd(info, dispreg::PANEL_CRC_EXT);
  uint32_t v = 0;
  for (uint32_t ch = 0; ch < 3; ++ch) {
    const uint32_t byte = (c >> (8 * ch)) & 0xFFu;
    // In 10-bit mode the register's byte is the upper part and the extension gives the low two
    // bits: 0x22 with 2 becomes 0x8A. Channels go 10 bits apart in both modes, so the layout of
    // the result does not depend on the depth.
    const uint32_t field = ten ? (byte << 2 | ((ext >> (2 * ch)) & 3u)) : byte;
    v |= field << (10 * ch);
  }
  return v;
}

void restart_panel_crc(tag_HKD_DEVICE_INFO* info) {
  // The bit is first cleared so that it goes from 0 to 1 even if it was already set, and it is
  // left set.
  disp_clear_bits(info, dispreg::FP2_GEN_CNTL, 1u << 23);
  disp_set_bits(info, dispreg::FP2_GEN_CNTL, 1u << 23);
}

// Display 0's CRC of this field: true with the signatures when one is reported.
bool crc0(tag_HKD_DEVICE_INFO* info, uint32_t* s0, uint32_t* s1) {
  HkdDispDisplay& disp = g_hkd_disp.display[0];
  // crc_state drives the panel path: 0 is not started, 1 is a field to let pass, 2 is a signature
  // ready to read. After the first report it alternates between 1 and 2, giving a report every
  // second vsync.
  if (disp_mode_kind(&disp.mode) == kPanelKind) {
    if (disp.crc_state == 0) {
      disp_set_bits(info, dispreg::PANEL_CRC, 0xFFFFFFu);
      disp_set_bits(info, dispreg::PANEL_CRC, 7u << 24);
      restart_panel_crc(info);
      *s0 = *s1 = 0;
      disp.crc_state = 1;
      return true;
    }
    if (disp.crc_state == 2) {
      *s0 = panel_crc(info);
      *s1 = 0;
      // The signature has been read by now; restarting the unit earlier could disturb it.
      restart_panel_crc(info);
      disp.crc_state = 1;
      return true;
    }
    ++disp.crc_state;
    return false;
  }
  // Other outputs report whenever the valid bit is set. The signature is cut to 30 bits, which
  // leaves bit 31 free for the flag vsync0 adds in its log event.
  const uint32_t control = disp_rd(info, crc_control(0));
  if (!(control & kCrcValid)) return false;
  *s0 = disp_rd(info, crc_signature(0)) & 0x3FFFFFFFu;
  *s1 = control & 0x3FFu;
  return true;
}

// A refresh-rate nudge: the amount now, the negated amount as many fields
// later.
void nudge(tag_HKD_DEVICE_INFO* info, uint32_t d) {
  // The sign of the countdown holds the stage: positive means the amount is still to be applied,
  // negative counts up the fields to wait, and 0 means take it back now. With 2 the amount goes in
  // at once, the countdown becomes -2, and two vsyncs later it reaches 0 and the negated amount
  // follows.
  tag_DISP_NUDGE& n = g_hkd_disp.display[d].nudge;
  if (n.amount == 0) return;
  if (n.countdown < 0) ++n.countdown;
  if (n.countdown < 0) return;
  const int32_t amount = n.countdown > 0 ? n.amount : -n.amount;
  AdjRRateRequest request = {};
  request.display = d;
  request.amount = amount;
  request.timing = disp_mode_info(d);
  ovl_adjrrate(info, &request);
  // The running total is optional and belongs to the requester, so it must outlive the nudge; the
  // pointer is dropped once the amount has been taken back.
  if (n.accumulator) n.accumulator[1] += amount;
  if (n.countdown > 0) {
    n.countdown = -n.countdown;
  } else {
    // A zero amount is what marks the nudge as idle at the top of this function.
    n.amount = 0;
    n.accumulator = nullptr;
  }
}

// Lines after the first active line, as far as the display has scanned.
uint32_t distance(const ModeInfo& m, uint32_t line) {
  return line >= m.uwYStart ? line - m.uwYStart : m.uwVTotal - m.uwYStart + line + 1;
}

void vsync0(tag_HKD_DEVICE_INFO* info) {
  HkdDispState& s = g_hkd_disp;
  HkdDispDisplay& disp = s.display[0];
  hkd_log_SwEvent(info, 0x23B01, 0);
  // Register and record change together, so the total is written once per request and at the
  // vsync, not in mid-field.
  if (s.vtotal_request != s.vtotal_programmed) {
    disp_field(info, dispreg::CRTC_TOTAL, 16, 11, s.vtotal_request);
    s.vtotal_programmed = s.vtotal_request;
  }
  hki_printf(kVsyncTrace, "vsync0\n");
  const uint64_t t = hkd_trace_get_timestamp64();
  const SS_Struct ss = snapshot_of(info, 0);
  DispHki_ProcessOvlScans(info, 0, ss.raw_position, t);
  uint32_t s0 = 0, s1 = 0;
  // The CRC is collected before the nudge and resynchronisation can alter the timing, but sent
  // after them.
  const bool crc = (disp.config & 1u) && crc0(info, &s0, &s1);
  nudge(info, 0);
  // A resynchronisation that returns false leaves the request at 1, so the next vsync tries again.
  // This early return also skips the CRC message and the closing log event.
  if (disp.resync_request == 1 && !disp_resync_display1(info)) return;
  if (disp.resync_request != 0xFFFF) disp.resync_request = 0xFFFF;
  if (crc) {
    hkd_log_SwEvent(info, 0x3B07, s0 | 0x80000000u);
    hkd_log_SwEvent(info, 0x3B09, s1);
    disphki_crc_message(info, 0, 1, s0, s1);
  }
  hkd_log_SwEvent(info, 0x13B01, 0);
}

// Display 1's vsync does the same scan, CRC and nudge work as display 0's, then measures the phase
// between the two, which later calls of disp_time_get return, and finally runs the SD1 countdown.
void vsync1(tag_HKD_DEVICE_INFO* info) {
  HkdDispState& s = g_hkd_disp;
  HkdDispDisplay& disp = s.display[1];
  hkd_log_SwEvent(info, 0x27B01, 0);
  hki_printf(kVsyncTrace, "vsync1\n");
  const uint64_t t = hkd_trace_get_timestamp64();
  const SS_Struct ss = snapshot_of(info, 1);
  DispHki_ProcessOvlScans(info, 1, ss.raw_position, t);
  uint32_t valid = 0, s0 = 0, s1 = 0;
  if (disp.config & 1u) {
    const uint32_t control = disp_rd(info, crc_control(1));
    if (control & kCrcArmed) {
      valid = (control & kCrcValid) ? 1 : 0;
      if (valid) {
        s0 = disp_rd(info, crc_signature(1)) & 0x3FFFFFFFu;
        // Bit 19 is the field bit that disphki_get_curr_field returns for display 1; it travels in
        // bit 31 of the second signature word.
        s1 = (disp_rd(info, dispreg::FIELD_STATUS) & (1u << 19)) ? 0x80000000u : 0u;
      }
      disphki_crc_message(info, 1, valid, s0, s1);
    } else {
      // The first vsync after enabling only arms the unit, so a CRC or its absence is reported
      // from the following vsync on.
      disp_set_bits(info, crc_control(1), kCrcArmed);
    }
  }
  nudge(info, 1);
  if (disp.resync_request == 0) disp_reset_display0(info);
  if (disp.resync_request != 0xFFFF) disp.resync_request = 0xFFFF;

  // The phase of display 1 against display 0.
  uint32_t line[HKD_DISPLAYS];
  {
    // Both positions are taken with interrupts off. An interrupt between the two snapshots would
    // let the displays scan on and add its own duration to the phase.
    IntsOff off;
    for (uint32_t d = 0; d < HKD_DISPLAYS; ++d) line[d] = snapshot_of(info, d).line;
  }
  const ModeInfo& m0 = s.display[0].mode;
  const ModeInfo& m1 = s.display[1].mode;
  const uint32_t t0 = disphki_get_27M_ticks(&m0, distance(m0, line[0]));
  const uint32_t t1 = disphki_get_27M_ticks(&m1, distance(m1, line[1]));
  // Passing all lines gives the length of display 1's whole field, such as 450,000 ticks at 60 Hz.
  const uint32_t whole = disphki_get_27M_ticks(&m1, m1.uwVTotal + 1);
  hki_printf(0xE0000002, "DISP0 %d(%d us) DISP1 %d(%d us)\n", static_cast<int>(t0), static_cast<int>(t0 / 27),
             static_cast<int>(t1), static_cast<int>(t1 / 27));
  uint32_t phase;
  if (t1 >= t0) {
    phase = t1 - t0;
  } else {
    phase = t0 - t1;
    // The 64-bit product keeps the doubling from overflowing. With t0 = 400,000, t1 = 0 and a
    // field of 450,000, 800,000 reaches the field length, so the phase becomes 50,000.
    if (uint64_t{2} * phase >= whole) phase = whole - t0 + t1;
  }
  s.display_phase = phase;
  hkd_log_SwEvent(info, 0x7B02, phase / 27);
  hki_printf(DISP_TRACE, "DISP_EVENT_01_PHASE (DISP0-DISP1) %d us\n", static_cast<int>(phase / 27));
  hkd_log_SwEvent(info, 0x17B01, 0);
  hkd_log_SwEvent(info, 0x7B07, valid ? s0 | 0x80000000u : s0);
  hkd_log_SwEvent(info, 0x7B09, s1);

  // The SD1 resynchronisation bit stays set for 9 further vsyncs.
  if (!(disp_rd(info, dispreg::SD1_MAIN_CNTL) & (1u << 1))) {
    s.sd1_resync_countdown = 0;
  } else if (s.sd1_resync_countdown == 0) {
    s.sd1_resync_countdown = 9;
  } else if (--s.sd1_resync_countdown == 0) {
    disp_clear_bits(info, dispreg::SD1_MAIN_CNTL, 1u << 1);
  }
}

}  // namespace

uint32_t disp_rd(tag_HKD_DEVICE_INFO* info, uint32_t offset) { return lld_rd32(info->regbase, offset); }
void disp_wr(tag_HKD_DEVICE_INFO* info, uint32_t offset, uint32_t value) { hkd_reg_write(info, offset, value); }
// The register is read and written back, so its other bits keep the values they read as.
void disp_set_bits(tag_HKD_DEVICE_INFO* info, uint32_t offset, uint32_t bits) {
  disp_wr(info, offset, disp_rd(info, offset) | bits);
}
void disp_clear_bits(tag_HKD_DEVICE_INFO* info, uint32_t offset, uint32_t bits) {
  disp_wr(info, offset, disp_rd(info, offset) & ~bits);
}
void disp_field(tag_HKD_DEVICE_INFO* info, uint32_t offset, uint32_t lo, uint32_t width, uint32_t value) {
  // A shift of a 32-bit value by 32 is undefined, so full width has its own mask. For lo 16 and
  // width 11 the mask is 0x07FF0000, and value bits beyond the width are dropped instead of
  // spilling into neighbouring fields.
  const uint32_t mask = (width >= 32 ? 0xFFFFFFFFu : (1u << width) - 1u) << lo;
  disp_wr(info, offset, (disp_rd(info, offset) & ~mask) | ((value << lo) & mask));
}

// Clearing the state makes the requested and programmed vertical totals equal, so the first vsync
// writes none. It must run before interrupts are served, because it wipes nudges, requests and CRC
// states alike.
uint32_t disphki_init(tag_HKD_DEVICE_INFO* info) {
  std::memset(&g_hkd_disp, 0, sizeof g_hkd_disp);
  for (HkdDispDisplay& d : g_hkd_disp.display) {
    d.capture_index = 0xFFFF;
    // Zero is a real request here, the one that makes display 1's vsync reset display 0, so "none"
    // needs a value of its own.
    d.resync_request = 0xFFFF;
  }
  const uint32_t regs[4] = {
      dispreg::SD0_BLOCK + dispreg::SD_COL_SC_INC, dispreg::SD0_BLOCK + dispreg::SD_COL_SC_INC_CORR,
      dispreg::SD1_BLOCK + dispreg::SD_COL_SC_INC, dispreg::SD1_BLOCK + dispreg::SD_COL_SC_INC_CORR};
  for (uint32_t i = 0; i < 4; ++i) g_hkd_disp.sc_increment[i] = disp_rd(info, regs[i]) & 0x1FFFFFFFu;
  // The mask keeps bit 30 and the low 24 bits. It clears the armed bit and the two fields that
  // disp_setCRC_Param writes, bits 24 and 25 to 29.
  for (uint32_t d = 0; d < HKD_DISPLAYS; ++d)
    disp_wr(info, crc_control(d), disp_rd(info, crc_control(d)) & 0x40FFFFFFu);
  disp_clear_bits(info, dispreg::FP2_GEN_CNTL, 1u << 23);
  return 0;
}

// One interrupt may carry both bits. Display 0 goes first, so the phase taken in vsync1 follows
// any change vsync0 has just made.
void disphki_vsync_handler(tag_HKD_DEVICE_INFO* info, uint32_t, uint32_t status) {
  if (status & DISP_VSYNC_BIT[0]) vsync0(info);
  if (status & DISP_VSYNC_BIT[1]) vsync1(info);
}

// A field's length in ticks is 27,000,000 divided by the field rate: 540,000 at 50 Hz, 450,000 at
// 60 Hz and 450,450 at 59.94 Hz. The result is the share of it that the given lines take, rounded
// down.
uint32_t disphki_get_27M_ticks(const ModeInfo* mode, uint32_t lines) {
  if (!mode) return 0;
  const uint32_t total = mode->uwVTotal + 1;
  if (total == 0) {
    hki_assert(HKD_PRINT_ASSERT, kFile, __LINE__, "**** disphki_get_27M_ticks: ModeInfo->uwVTotal+1 is ZERO ****\n");
    return 0;
  }
  const uint32_t kind = disp_mode_kind(mode);
  const uint32_t rate = disp_mode_rate(mode);
  uint32_t f = 450450;
  // Kinds 2 and 3 take the 50 Hz length whatever their rate says. Kinds 4, 5 and 7 go by the rate,
  // where 0x32 is 50 and 0x3C is 60; all else keeps 450,450.
  if (kind == 2 || kind == 3) {
    f = 540000;
  } else if (kind == 4 || kind == 5 || kind == 7) {
    f = rate == 0x32 ? 540000 : rate == 0x3C ? 450000 : 450450;
  }
  // The product is formed in 64 bits, since 7,954 lines times 540,000 would already exceed 32
  // bits.
  return static_cast<uint32_t>(uint64_t{lines} * f / total);
}

uint32_t disp_time_get(tag_HKD_DEVICE_INFO*, uint32_t display, uint32_t* time) {
  // The phase is written by display 1's vsync, so it is read with interrupts off. Any display but
  // 1 gets 0, and a null pointer still returns 1.
  IntsOff off;
  if (time) *time = display == 1 ? g_hkd_disp.display_phase : 0;
  return 1;
}

void disp_enableCRC(tag_HKD_DEVICE_INFO* info, uint32_t display, uint32_t on) {
  if (display >= HKD_DISPLAYS) return;
  HkdDispDisplay& disp = g_hkd_disp.display[display];
  // Disarming happens for on and off alike, so a newly enabled CRC starts with an arming vsync.
  // Display 0 on the panel output is left out because its CRC does not use this register.
  if (display == 1 || disp_mode_kind(&disp.mode) != kPanelKind) disp_clear_bits(info, crc_control(display), kCrcArmed);
  // The stored configuration is compared but not changed here, so it must still hold the old
  // setting when this is called. The vsync interrupt is touched only if the setting really
  // changes.
  const bool was = (disp.config & 1u) != 0;
  if (on && !was) {
    hkd_irq_set(info, DISP_IRQ_SOURCE, DISP_VSYNC_BIT[display]);
  } else if (!on && was) {
    hkd_irq_clear(info, DISP_IRQ_SOURCE, DISP_VSYNC_BIT[display]);
    hkd_log_SwEvent(info, (display & 3u) << 14 | 0x13B08u, 0);
  }
}

void disp_setCRC_Param(tag_HKD_DEVICE_INFO* info, uint32_t display, uint32_t parameter, uint32_t value) {
  if (display >= HKD_DISPLAYS) return;
  // Parameter 1 sets the single bit 24 and parameter 2 the five bits from 25; other parameters
  // write nothing. The armed bit above them keeps its value.
  if (parameter == 1) disp_field(info, crc_control(display), 24, 1, value & 1u);
  if (parameter == 2) disp_field(info, crc_control(display), 25, 5, value & 0x1Fu);
}

void disphki_crc_message(tag_HKD_DEVICE_INFO* info, uint32_t display, uint32_t valid, uint32_t signature0,
                         uint32_t signature1) {
  if (display >= HKD_DISPLAYS) return;
  uint32_t r;
  if (valid) {
    uint32_t field = 0xFF;
    for (uint32_t o = 0; o < HKD_OVERLAYS; ++o) {
      if (ovl_overlay_display[o] != display) continue;
      // The control bit is tested first, so the overlay service is asked only about enabled
      // overlays. The first overlay that passes both tests supplies the colour field, and 0xFF
      // stands for none.
      if ((disp_rd(info, dispreg::OVERLAY_CONTROL[o]) & (1u << 12)) && hkd_service_ops()->ovl_running(info, o)) {
        field = g_hkd_disp.display[display].colour_field_counter;
        break;
      }
    }
    uint32_t payload[3] = {signature0, signature1, field};
    hki_printf(DISP_ERROR, "DISP%ld uCRC_SIG0 %lx uCRC_SIG1 %lx SCH %lx\n", static_cast<long>(display),
               static_cast<unsigned long>(signature0), static_cast<unsigned long>(signature1),
               static_cast<unsigned long>(field));
    r = hkd_put_lld_message(info, disp_notice_word(display, DISP_NOTICE_CRC, 3), payload);
  } else {
    // The missing notice is a bare word without payload, with the display above the notice code,
    // so the signatures passed in are ignored.
    r = hkd_put_lld_message(info, 0x1200000u | ((display << 12 | DISP_NOTICE_NO_CRC) << 5), nullptr);
  }
  // A message that could not be queued is logged and dropped; nothing repeats it.
  if (r != 0) hki_printf(DISP_ERROR, "disp error");
}

void DispHki_ProcessOvlScans(tag_HKD_DEVICE_INFO* info, uint32_t display, uint32_t position, uint64_t time) {
  // For each overlay on the display the timing is worked out first and stored in the scan record,
  // and only then are the events handed over, so both use the same start and duration. The
  // position and time are the caller's, shared by all overlays of this vsync.
  for (uint32_t o = 0; o < HKD_OVERLAYS; ++o) {
    if (ovl_overlay_display[o] != display) continue;
    const HkdServiceOps* s = hkd_service_ops();
    OvlScanTiming timing = {};
    s->ovl_scan_timing(info, display, o, &timing);
    ovl_scan_record[o][0] = timing.Start;
    ovl_scan_record[o][1] = timing.Duration;
    s->ovl_scan_events(info, display, o, &timing, position, time);
  }
}

uint32_t disphki_get_curr_field(tag_HKD_DEVICE_INFO* info, uint32_t display) {
  const uint32_t v = disp_rd(info, dispreg::FIELD_STATUS);
  if (display == 0) return (v >> 3) & 1u;
  if (display == 1) return (v >> 19) & 1u;
  // All ones cannot be mistaken for a field, which is 0 or 1.
  return 0xFFFFFFFFu;
}
