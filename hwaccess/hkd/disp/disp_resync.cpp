// Display resynchronisation: the line transfer between the two display
// timings and the register sequences that restart a display's timing
// generator and encoder at a chosen line: display 1 re-timed onto display 0,
// display 0 re-timed to follow a latched input event by a delay, and the
// retired reset of display 0.
#include "hwaccess/hkd/dbg/hkd_dbg.h"
#include "hwaccess/hkd/disp/disp.h"
#include "hwaccess/hkd/frame/hkd_service_ops.h"

namespace {

constexpr char kFile[] = "hkd/disp/disp_vsyncisr";
constexpr uint32_t kResyncTrace = 0x20008000;

// The field holds the number of the last line, so callers add 1 for the line count: 524 stands for
// 525 lines.
uint32_t vtotal(tag_HKD_DEVICE_INFO* info, uint32_t reg) { return (disp_rd(info, reg) >> 16) & 0x7FFu; }

// The snapshot goes into a zeroed local struct that carries only the display number and its mode;
// everything it returns except the line is dropped.
uint32_t line_now(tag_HKD_DEVICE_INFO* info, uint32_t d) {
  SS_Struct ss = {};
  ss.WhichDisplay = d;
  ss.timing = disp_mode_info(d);
  ovl_snapshot(info, &ss);
  return ss.line;
}

bool interlaced_525(const ModeInfo& m) { return m.uwVTotal == 524 && m.uwInterlaceEn; }

// A line brought into 0..total-1; wrapped when it had to be moved.
int64_t into_frame(int64_t n, int64_t total, uint32_t* wrapped) {
  // The flag is raised but never cleared here, so callers start it at 0. It tells that the line
  // moved, not by how many frames, and so stays a 0 or 1 that can be XORed into a field.
  if (total <= 0) return 0;
  if (n >= total) {
    *wrapped = 1;
    return (total - 1 + n + 1) % total;
  }
  if (n < 0) {
    // A line before the frame (a first line above the other's): it is the
    // previous frame's.
    *wrapped = 1;
    // % keeps the sign of a negative n, so total is added and the remainder taken again: line -275
    // of 1125 becomes 850.
    return ((n % total) + total) % total;
  }
  return n;
}

// Display 0's line x on display 1: Y1 + (x - Y0) x (V1 + 1) / (V0 + 1).
int64_t transfer(int64_t x, int64_t y0, int64_t y1, int64_t v0, int64_t v1) {
  if (x >= y0) return y1 + (x - y0) * (v1 + 1) / (v0 + 1);
  return y1 - (y0 - x) * (v1 + 1) / (v0 + 1);
}

// Display 1's back end and encoder programmed to start at line n.
void program_display1(tag_HKD_DEVICE_INFO* info, int64_t n, uint32_t field, uint32_t code, uint32_t v1) {
  // n has to be inside the frame already: the cast would turn a negative line into a huge one.
  const uint32_t line = static_cast<uint32_t>(n);
  disp_field(info, dispreg::CRTC1_BACKEND_INIT_CNTL, 29, 1, field);
  disp_field(info, dispreg::SD1_BLOCK + dispreg::SD_LINE, 16, 4, code);
  if (field == 1) {
    disp_field(info, dispreg::SD1_BLOCK + dispreg::SD_LINE, 0, 10, ((line + 1) >> 1) + (v1 >> 1));
    disp_field(info, dispreg::CRTC1_BACKEND_INIT_CNTL, 16, 11, line);
  } else {
    disp_field(info, dispreg::SD1_BLOCK + dispreg::SD_LINE, 0, 10, line >> 1);
    // Field 0 has to start on an odd CRTC line: 140 becomes 141, with 70 for the encoder.
    disp_field(info, dispreg::CRTC1_BACKEND_INIT_CNTL, 16, 11, (line & 1u) ? line : line + 1);
  }
}

// Clearing first gives a 0-to-1 edge even if the bit was left set; the bit ends clear.
void pulse(tag_HKD_DEVICE_INFO* info, uint32_t reg, uint32_t bit) {
  disp_clear_bits(info, reg, bit);
  disp_set_bits(info, reg, bit);
  disp_clear_bits(info, reg, bit);
}

void interrupt_sequence(tag_HKD_DEVICE_INFO* info) {
  disp_field(info, dispreg::IRQ_DONE, 8, 12, 0x40);
  disp_set_bits(info, dispreg::IRQ_DONE, 3u);
  disp_set_bits(info, dispreg::IRQ_SUMMARY, 1u << 0 | 1u << 2 | 1u << 25 | 1u << 27);
}

// Both genlock records start afresh, and the decoder display 1 follows
// genlocks again.
void reset_genlocks(tag_HKD_DEVICE_INFO* info) {
  for (uint32_t d = 0; d < HKD_DISPLAYS; ++d) ovl_genlock_reset(d);
  uint32_t source = 0, instance = 0;
  const HkdServiceOps* s = hkd_service_ops();
  // A failed lookup, or a source other than DLM_SOURCE_VDC, restarts no decoder.
  if (s->dlm_get_source(info, ovl_genlock[1].followed_overlay, nullptr, &source, &instance) == 0 &&
      source == DLM_SOURCE_VDC)
    s->vdc_restart_genlock(info, instance, 0);
}

}  // namespace

bool disp_resync_display1(tag_HKD_DEVICE_INFO* info) {
  const ModeInfo& m0 = g_hkd_disp.display[0].mode;
  const ModeInfo& m1 = g_hkd_disp.display[1].mode;
  // Read ahead of all the writes, so that the low 16 bits put back near the end are those from
  // before the restart.
  const uint32_t calibration = disp_rd(info, dispreg::SD1_CALIBRATION) & 0xFFFFu;
  const uint32_t l0 = line_now(info, 0);
  const uint32_t v0 = vtotal(info, dispreg::CRTC_TOTAL), v1 = vtotal(info, dispreg::CRTC1_TOTAL);
  if (v0 == 0xFFFFFFFFu) {
    hki_assert(HKD_PRINT_ASSERT, kFile, __LINE__,
               "**** disphki_vsync_handler: Disp0Vtotal+1 is ZERO, divide by ZERO ****");
    return false;
  }
  if (v1 == 0xFFFFFFFFu) {
    hki_assert(HKD_PRINT_ASSERT, kFile, __LINE__,
               "**** disphki_vsync_handler: Disp1Vtotal+1 is ZERO, divide by ZERO ****");
    return false;
  }
  int64_t n = transfer(l0, m0.uwYStart, m1.uwYStart, v0, v1);
  if (interlaced_525(m0)) n += 20;
  uint32_t wrapped = 0;
  n = into_frame(n, int64_t{v1} + 1, &wrapped);
  const uint32_t f0 = m0.uwInterlaceEn ? (m0.uwYStart ^ l0) & 1u : 0;
  const uint32_t code = m1.uwInterlaceEn ? (f0 ^ wrapped) + 2 : 0;
  const uint32_t field = code & 1u;
  program_display1(info, n, field, code, v1);
  disp_set_bits(info, dispreg::SD1_MAIN_CNTL, 1u << 1);
  pulse(info, dispreg::SD1_MAIN_CNTL, 1u << 0);
  interrupt_sequence(info);
  hki_printf(kResyncTrace, "Vsync:  SSVCountCurr = %d, CurrDisp0Field = %d, SSVCountNew = %d, NewDisp1Field = %d\n",
             static_cast<int>(l0), static_cast<int>(f0), static_cast<int>(n), static_cast<int>(field));
  hki_printf(kResyncTrace,
             "Vsync:  Ov0YStart=%d, Ov1YStart=%d, SSVCountCurr=%d, (Disp1Vtotal+1)=%d, (Disp0Vtotal+1)=%d, "
             "uwInterlaceEn0=%d\n",
             static_cast<int>(m0.uwYStart), static_cast<int>(m1.uwYStart), static_cast<int>(l0),
             static_cast<int>(v1 + 1), static_cast<int>(v0 + 1), static_cast<int>(m0.uwInterlaceEn));
  // This second encoder pulse falls while bit 20 is clear, and the bit is set again only after it.
  // The traced value is read in between, so it shows the bit clear.
  disp_clear_bits(info, dispreg::CRTC_GEN_CNTL, 1u << 20);
  pulse(info, dispreg::SD1_MAIN_CNTL, 1u << 0);
  const uint32_t old = disp_rd(info, dispreg::CRTC_GEN_CNTL);
  disp_set_bits(info, dispreg::CRTC_GEN_CNTL, 1u << 20);
  hki_printf(0x20000001, "Vsync ResetDisplay  reg = %lx \n", static_cast<unsigned long>(old));
  disp_field(info, dispreg::SD1_CALIBRATION, 0, 16, calibration);
  disp_set_bits(info, dispreg::SD1_MAIN_CNTL, 1u << 2);
  reset_genlocks(info);
  return true;
}

void disp_reset_display0(tag_HKD_DEVICE_INFO* info) {
  // The assert only reports; the reset below still runs.
  hki_assert(HKD_PRINT_ASSERT, kFile, __LINE__, "Reached deprecated Primary Display reset code.");
  const ModeInfo& m0 = g_hkd_disp.display[0].mode;
  const uint32_t l = line_now(info, 0);
  const uint32_t v0 = vtotal(info, dispreg::CRTC_TOTAL), v1 = vtotal(info, dispreg::CRTC1_TOTAL);
  const uint32_t i = m0.uwInterlaceEn;
  // An uwInterlaceEn of 2 would make k, a divisor below, zero.
  if (v0 == 0xFFFFFFFFu || i == 2) return;
  const int64_t k = 2 - int64_t{i};
  const int64_t distance = l >= m0.uwYStart ? l - m0.uwYStart : m0.uwYStart - l;
  int64_t s = k * (((int64_t{v1} + 1) * distance / (int64_t{v0} + 1)) / k);
  if (l < m0.uwYStart) s = -s;
  const int64_t start = s + 102;
  const uint32_t field = i ? l & 1u : 0;
  disp_field(info, dispreg::CRTC0_BACKEND_INIT_CNTL, 16, 11, static_cast<uint32_t>(start) & 0x7FEu);
  disp_field(info, dispreg::CRTC0_BACKEND_INIT_CNTL, 29, 1, field);
  disp_field(info, dispreg::SD0_BLOCK + dispreg::SD_LINE, 0, 10, static_cast<uint32_t>(start) >> 1);
  disp_field(info, dispreg::SD0_BLOCK + dispreg::SD_LINE, 16, 4, field + 2);
  disp_clear_bits(info, dispreg::SD0_MAIN_CNTL, 1u << 1);
  pulse(info, dispreg::SD0_MAIN_CNTL, 1u << 0);
  interrupt_sequence(info);
  hki_printf(kResyncTrace, "Vsync:  SSVCountCurr = %d, CurrDisp0Field = %d, SSVCountNew = %d\n", static_cast<int>(l),
             static_cast<int>(field), static_cast<int>(start));
  const uint32_t old = disp_rd(info, dispreg::CRTC_GEN_CNTL);
  disp_clear_bits(info, dispreg::CRTC_GEN_CNTL, 1u << 16);
  disp_set_bits(info, dispreg::CRTC_GEN_CNTL, 1u << 16);
  hki_printf(0x20000001, "Vsync ResetDisplay  reg = %lx \n", static_cast<unsigned long>(old));
  reset_genlocks(info);
}

// The refusals all come before the first timing register is written, so a rejected request leaves
// the rasters running as they were. The display argument selects the overlay, the mode and the
// latched line; the restart itself is display 0's, joined by display 1's when other is set.
uint32_t hki_disp_set_sync(tag_HKD_DEVICE_INFO* info, uint32_t delay_ms, uint32_t display) {
  if (display >= HKD_DISPLAYS) return DISP_BAD;
  // 1. The overlay shown on the display, busy or bound to another display's.
  uint32_t overlay = HKD_OVERLAYS;
  // The loop ends at the first match, so the lowest-numbered overlay wins; HKD_OVERLAYS means none
  // found.
  for (uint32_t o = 0; o < HKD_OVERLAYS && overlay == HKD_OVERLAYS; ++o) {
    if (ovl_overlay_display[o] == display) overlay = o;
  }
  if (overlay == HKD_OVERLAYS) return DISP_BAD;  // nothing shown there to follow
  const HkdServiceOps* s = hkd_service_ops();
  if (s->ovl_busy(info, overlay)) return 13;
  uint32_t bound = HKD_OVERLAYS;
  bool other = false;
  if (s->ovl_bound_overlay(info, overlay, &bound) == 0 && bound < HKD_OVERLAYS) {
    const uint32_t bd = ovl_overlay_display[bound];
    other = bd < HKD_DISPLAYS && bd != display;
  }
  const ModeInfo& md = g_hkd_disp.display[display].mode;
  if (md.ulFieldPeriodUs == 0) return DISP_BAD;  // no timing received yet
  // 2. Where the display is against the latched event, and the delay in lines.
  int64_t l = line_now(info, display);
  if (interlaced_525(md)) l += 20;
  const int64_t e = l - int64_t{g_hkd_disp.display[display].snapshot.kept.line};
  // The delay as lines of this mode: 1125 x 1000 x 10 / 16666 = 675 for 10 ms. A delay longer than
  // a frame is folded back by into_frame().
  const int64_t k = (int64_t{md.uwVTotal} + 1) * 1000 * delay_ms / md.ulFieldPeriodUs;
  // 3. Display 0 restarts at that line.
  const ModeInfo& m0 = g_hkd_disp.display[0].mode;
  const ModeInfo& m1 = g_hkd_disp.display[1].mode;
  const uint32_t v0 = vtotal(info, dispreg::CRTC_TOTAL), v1 = vtotal(info, dispreg::CRTC1_TOTAL);
  uint32_t wrapped = 0;
  const int64_t n0 = into_frame(e - k, int64_t{v0} + 1, &wrapped);
  const uint32_t code0 = m0.uwInterlaceEn ? (((m0.uwYStart ^ static_cast<uint32_t>(n0)) & 1u) ^ wrapped) + 2 : 0;
  const uint32_t field0 = code0 & 1u;
  disp_field(info, dispreg::CRTC0_BACKEND_INIT_CNTL, 29, 1, field0);
  disp_field(info, dispreg::CRTC0_BACKEND_INIT_CNTL, 16, 11,
             static_cast<uint32_t>(field0 == 0 && (n0 & 1) == 0 ? n0 + 1 : n0));
  // The start line and field are written before bit 16 is toggled, so the restart picks them up;
  // the bit ends set.
  for (int i = 0; i < 2; ++i) {
    disp_clear_bits(info, dispreg::CRTC_GEN_CNTL, 1u << 16);
    disp_set_bits(info, dispreg::CRTC_GEN_CNTL, 1u << 16);
  }
  // 4. Display 1 too when the overlay's partner is shown there.
  if (other) {
    const int64_t x = e - k;
    int64_t n = transfer(x, m0.uwYStart, m1.uwYStart, v0, v1);
    if (interlaced_525(md)) n += 20;
    uint32_t wrapped1 = 0;
    n = into_frame(n, int64_t{v1} + 1, &wrapped1);
    const uint32_t f0 = m0.uwInterlaceEn ? (m0.uwYStart ^ static_cast<uint32_t>(x)) & 1u : 0;
    const uint32_t code = m1.uwInterlaceEn ? (f0 ^ wrapped1) + 2 : 0;
    program_display1(info, n, code & 1u, code, v1);
    disp_clear_bits(info, dispreg::CRTC_GEN_CNTL, 1u << 20);
    disp_clear_bits(info, dispreg::SD1_MAIN_CNTL, 1u << 1);
    pulse(info, dispreg::SD1_MAIN_CNTL, 1u << 0);
    disp_set_bits(info, dispreg::CRTC_GEN_CNTL, 1u << 20);
  }
  // 5. The captured pictures queued for the overlay are dropped.
  hkd_service_ops()->dlm_flush(info, DLM_SOURCE_CAPTURE, 0, overlay);
  hkd_service_ops()->dlm_flush(info, DLM_SOURCE_CAPTURE, 1, overlay);
  return 0;
}
