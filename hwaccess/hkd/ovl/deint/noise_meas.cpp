// Noise measurement in high-priority tasklets 0 and 1: a software scan of a
// field in video memory or the chip's noise-measurement unit (0x6490 to
// 0x64A8) through the shared algorithm, the noise level published as NR
// parameter 44, and the control modes that derive the NR strengths and
// curves from the translation and strength tables.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "hwaccess/hkd/dbg/hkd_dbg.h"
#include "hwaccess/hkd/frame/hkd_frame.h"
#include "hwaccess/hkd/ovl/deint/deint_params.h"
#include "hwaccess/hkd/ovl/ovl_engine.h"
#include "hwaccess/lld/lld_os.h"

// Indexed by table, automatic level minus 1 and noise level; the entry is a strength, which in
// turn selects a row of g_nr_strength.
int32_t g_nr_translation[NR_TABLES][NR_AUTO_LEVELS][NR_TABLE_LEVELS];
int32_t g_nr_strength[3][NR_STRENGTH_ROWS][NR_STRENGTH_WORDS];
// One slot serves both tasklets, so a later schedule replaces arguments that have not been picked
// up yet.
NmTaskletArgs g_nm_args;
uint32_t vb_tx_FIRMWARE_HKD, vb_tf_i_FIRMWARE_HKD, vb_td_i_FIRMWARE_HKD;
uint32_t vb_ihit_total_FIRMWARE_HKD, vb_imiss_total_FIRMWARE_HKD, vb_dhit_total_FIRMWARE_HKD;
uint32_t vb_dmiss_total_FIRMWARE_HKD, vb_whit_total_FIRMWARE_HKD, vb_wmiss_total_FIRMWARE_HKD;

namespace {

constexpr uint32_t kCounter = 0x296C;  // free-running down-counter
constexpr uint32_t kNmControl = 0x6490;
constexpr uint32_t kNmWindowA = 0x6494;
constexpr uint32_t kNmWindowB = 0x6498;
constexpr uint32_t kNmResult0 = 0x649C;
constexpr uint32_t kNmResult1 = 0x64A0;
constexpr uint32_t kNmMode = 0x64A4;
constexpr uint32_t kNmFilter = 0x64A8;
// A field pitch above this is treated as HD; 768 itself is still SD.
constexpr uint32_t kSdPitch = 768;

uint64_t g_run_ticks;  // the measurement's run time in all, with its count
uint32_t g_runs;
uint32_t g_random_kept;

uint32_t counter_raw(tag_HKD_DEVICE_INFO* info) { return lld_rd32(info->regbase, kCounter); }
// Ticks since power-on (the complement of the down-counter).
uint32_t ticks(tag_HKD_DEVICE_INFO* info) { return ~counter_raw(info); }

// Writes the register and logs the same offset and value, so settings of the measurement unit show
// up in the register log.
void reg_write(tag_HKD_DEVICE_INFO* info, uint32_t offset, uint32_t value) {
  lld_wr32(info->regbase, offset, value);
  hkd_log_RegWriteEvent(info, offset, value);
}

// ---- Built-in tables ----------------------------------------------------------------------

// A translation row: zero below level 50, rising to its value at level 60,
// through the values at 60, 80, 100, 120 and 140, back to zero at `end`.
struct Curve {
  int32_t v[5];
  int32_t end;
};
int32_t curve_at(const Curve& c, int32_t level) {
  // For the first SD row, level 50 gives 141 * 1 / 11 = 12, level 60 gives 141, level 70 gives 141
  // - 32 * 10 / 20 = 125 and level 150 gives 12 * 10 / 20 = 6.
  if (level < 50) return 0;
  if (level < 60) return c.v[0] * (level - 49) / 11;
  if (level < 140) {
    const int32_t seg = (level - 60) / 20, t = (level - 60) % 20;
    return c.v[seg] + (c.v[seg + 1] - c.v[seg]) * t / 20;
  }
  // Has to precede the division: a row whose end is 140, such as the first HD row, would otherwise
  // divide by zero.
  if (level >= c.end) return 0;
  return c.v[4] * (c.end - level) / (c.end - 140);
}
// clang-format off
constexpr Curve kSdRows[NR_AUTO_LEVELS] = {
    {{141, 109, 74, 41, 12}, 160}, {{147, 123, 92, 71, 54}, 182}, {{154, 138, 111, 102, 97}, 182},
    {{154, 138, 111, 102, 97}, 182}};
// clang-format on
// clang-format off
constexpr Curve kHdRows[NR_AUTO_LEVELS] = {
    {{161, 86, 22, 4, 0}, 140}, {{161, 112, 59, 33, 6}, 150}, {{162, 138, 97, 63, 12}, 160},
    {{162, 138, 97, 63, 12}, 160}};
// clang-format on

// Strength rows 0, 100 and 711; the rows between are interpolated.
constexpr int32_t kStrength0[NR_STRENGTH_WORDS] = {17, 17, 32, 17, 17, 32, 255, 2, 2, 2, 2, 2, 2};
constexpr int32_t kStrength100[NR_STRENGTH_WORDS] = {17, 16, 32, 17, 16, 32, 255, 2, 13, 17, 2, 13, 17};
constexpr int32_t kStrength711[NR_STRENGTH_WORDS] = {17, 14, 32, 17, 14, 32, 255, 0, 25, 34, 0, 25, 34};

int32_t lerp_round(int32_t a, int32_t b, int32_t t, int32_t span) {
  // Rounds to nearest with halves away from zero. Division truncates toward zero, so a negative
  // product is negated, rounded and negated back: from 17 to 16 over a span of 100, step 49 stays
  // at 17 and step 50 gives 16.
  const int32_t d = (b - a) * t;
  return a + (d >= 0 ? (d + span / 2) / span : -((-d + span / 2) / span));
}

// ---- The software scan ------------------------------------------------------------------------

struct ScanResult {
  // One result gathers all blocks of a scan. -1 means that no window was ever filled, and
  // 0x7FFFFFFF in the two minima means that no value was seen; NmMeasure() turns the latter into 0
  // before publishing.
  int32_t min_window = -1;
  int32_t windows = 0;
  int32_t dark = 0;
  int32_t max3 = 0, min3 = 0x7FFFFFFF;
  int32_t min121 = 0x7FFFFFFF, max121 = 0;
  int32_t end_col = 0, end_line = 0;
};

void scan_block(volatile uint8_t* field, uint32_t pitch, uint32_t cx, uint32_t cy, uint32_t bw, uint32_t width,
                const NmTaskletArgs& a, bool invert, ScanResult& out) {
  // Sizes other than 4 and 8 are scanned as 16, which is also the ring's capacity.
  // software_level() picks its scale by the same two sizes, so the two places must agree.
  const uint32_t w = a.window == 4 || a.window == 8 ? a.window : 16;
  int32_t ring[16] = {};
  uint32_t n = 0;
  int32_t sum = 0;
  auto px = [&](uint32_t line, uint32_t x) -> int32_t { return field[line * pitch + x]; };
  const uint32_t last = std::min(cx + bw, width);
  // The right-hand neighbour x + 1 is read below, so the loop stops one column before the block's
  // end or the field's right edge.
  for (uint32_t x = cx; x + 1 < last; ++x) {
    const int32_t a0 = px(cy, x), a1 = px(cy + 1, x), a2 = px(cy + 2, x);
    const int32_t lo = static_cast<int32_t>(a.luma_low), hi = static_cast<int32_t>(a.luma_high);
    // All three lines must be inside the luma range. A skipped column does not reset the ring, so
    // a window can join samples from both sides of a gap.
    if (a0 < lo || a0 > hi || a1 < lo || a1 > hi || a2 < lo || a2 > hi) continue;
    out.dark += (a0 < 16) + (a1 < 16) + (a2 < 16);
    const int32_t mean3 = (a0 + a1 + a2) / 3;
    out.max3 = std::max(out.max3, mean3);
    out.min3 = std::min(out.min3, mean3);
    const int32_t b0 = px(cy, x + 1), b1 = px(cy + 1, x + 1), b2 = px(cy + 2, x + 1);
    // The 1-2-1 average on the middle line needs a left neighbour inside the block, which the
    // first column lacks.
    if (x > cx) {
      const int32_t h = (px(cy + 1, x - 1) + 2 * a1 + b1) / 4;
      out.min121 = std::min(out.min121, h);
      out.max121 = std::max(out.max121, h);
    }
    const int32_t d0 = std::abs(a0 - b0), d1 = std::abs(a1 - b1), d2 = std::abs(a2 - b2);
    const int32_t flat = static_cast<int32_t>(a.flatness);
    // A step larger than flatness on any of the three lines is taken as picture detail and left
    // out, so that the sums reflect small differences between neighbours.
    if (d0 <= flat && d1 <= flat && d2 <= flat) {
      const int32_t sample = d0 + d1 + d2;
      // The oldest sample leaves the sum before its slot is overwritten. With w = 4, the fifth
      // sample (n = 4) replaces ring[0], and the sum again covers the last four.
      if (n >= w) sum -= ring[n % w];
      ring[n % w] = sample;
      sum += sample;
      ++n;
      // Partial windows are not counted. The smallest full sum over the blocks, the flattest
      // stretch found, is what the noise level is built on.
      if (n >= w) {
        ++out.windows;
        if (out.min_window < 0 || sum < out.min_window) out.min_window = sum;
      }
    }
    if (invert) {
      // Writes the complement back into the field in video memory, so switching this on alters the
      // picture data that was scanned.
      for (uint32_t l = 0; l < 3; ++l) field[(cy + l) * pitch + x] = static_cast<uint8_t>(255 - px(cy + l, x));
    }
    out.end_col = static_cast<int32_t>(x);
    out.end_line = static_cast<int32_t>(cy);
  }
}

// The scan of the arguments' field; false when nothing could be scanned.
bool software_scan(const NmTaskletArgs& a, uint32_t pitch, ScanResult& out) {
  tag_HKD_DEVICE_INFO* info = a.info;
  const int32_t* p = a.record->NrParam;
  // Three lines are needed per block, and the check also keeps a.lines - 3 and a.lines - 1 below
  // from wrapping.
  if (a.lines < 3 || a.width < 2 || a.width > pitch) return false;
  // The extent is the full pitch for all lines but the last, plus the visible width of the last
  // one.
  if (!hkd_fb_range_ok(info, a.field, (a.lines - 1) * pitch + a.width)) {
    hki_printf(HKD_PRINT_ERROR, "NM: field %lx outside video memory\n", static_cast<unsigned long>(a.field));
    return false;
  }
  volatile uint8_t* field = info->fb_base + a.field;
  // Percentages are held to 0 to 100, so the scan window cannot extend past the field's width or
  // lines.
  auto pct = [](int32_t v) { return static_cast<uint32_t>(std::clamp(v, 0, 100)); };
  const uint32_t x0 = a.width * pct(p[59]) / 100, x1 = a.width * pct(p[60]) / 100;
  const uint32_t y0 = a.lines * pct(p[61]) / 100, y1 = a.lines * pct(p[62]) / 100;
  // A block needs two columns to form a difference, and the minimum of one row keeps the cell
  // height division from dividing by zero.
  const uint32_t bw = std::max<uint32_t>(a.block_width, 2);
  const uint32_t rows = std::max<uint32_t>(a.block_rows, 1);
  if (x1 <= x0 || y1 <= y0) return false;
  const uint32_t cols = (x1 - x0) / bw;
  const uint32_t cell_h = (y1 - y0) / rows;
  if (cols == 0 || cell_h < 3) return false;
  const bool invert = p[63] != 0;
  uint32_t col = 0;
  for (uint32_t r = 0; r < rows; ++r) {
    for (uint32_t k = 0; k < cols; ++k) {
      const uint64_t c = ticks(info);
      // The tick count is widened to 64 bits first, so its square cannot overflow. A count of 70
      // gives 4900 % 4096 = 804.
      const uint32_t rnd = static_cast<uint32_t>((c * c) % 4096);
      const uint32_t cy = y0 + r * cell_h + (cell_h - 2) * rnd / 4096;
      scan_block(field, pitch, x0 + col * bw, std::min(cy, a.lines - 3), bw, a.width, a, invert, out);
      // Stepping by 2 at the end of a row starts the next row one column further on. With 4
      // columns the first row visits 0, 1, 2, 3 and the second 1, 2, 3, 0.
      col = (col + (k + 1 == cols ? 2 : 1)) % cols;
    }
  }
  return true;
}

// 20 log10(s) through a base-2 logarithm with four fractional bits.
double decibel_q(double s) {
  // The factor 6.0206 is 20 log10(2). For s = 10, log2 is 3.3219, cut to 53 / 16 = 3.3125, which
  // gives about 19.94. Below 1 the magnitude is cut instead. s must be above 0.
  const double l = s >= 1 ? std::floor(std::log2(s) * 16) / 16 : -std::floor(std::log2(1 / s) * 16) / 16;
  return l * 6.020599913279624;
}

// The software path's level from the smallest window sum m.
void software_level(DeintOpRecord* r, uint32_t window, int32_t min_window) {
  int32_t* p = r->NrParam;
  const double scale = window == 8 ? 3.16 : window == 4 ? 10.0 : 1.0;
  const double m = min_window * scale;
  if (p[nrp::TRACKING] & 1) p[1] = m < 8.206651 ? 16 : 4;
  NmSoftwareState& s = r->NmSoft;
  const uint32_t ring = static_cast<uint32_t>(std::clamp(p[nrp::RING], 1, static_cast<int32_t>(NM_RING_MAX)));
  // The modulo is taken again on use because the ring length is a parameter and may have shrunk
  // since Next was stored.
  s.Ring[s.Next % ring] = static_cast<float>(m);
  s.Next = (s.Next + 1) % ring;
  if (s.Count < ring) ++s.Count;
  float sorted[NM_RING_MAX];
  // Sorted in a copy, because the ring itself must keep its order of arrival for the next
  // overwrite. The average then covers the smallest entries, so single high readings have little
  // weight.
  std::memcpy(sorted, s.Ring, sizeof(float) * s.Count);
  std::sort(sorted, sorted + s.Count);
  // Count is at least 1 by now, so the bounds of the clamp are in order and the division below has
  // a nonzero divisor.
  const uint32_t take = static_cast<uint32_t>(std::clamp(p[nrp::AVERAGED], 1, static_cast<int32_t>(s.Count)));
  double average = 0;
  for (uint32_t k = 0; k < take; ++k) average += sorted[k];
  average /= take;
  const double t = std::max(p[nrp::TIME_CONSTANT], 1);
  // With a time constant of 4, a smoothed value of 8 and an average of 4, the result is (3 * 8 +
  // 4) / 4 = 7. A constant of 1 takes the average as it is.
  double smoothed = ((t - 1) * s.Smoothed + average) / t;
  // The floor keeps the logarithm finite for a field whose smallest sum is 0.
  if (smoothed < 0.5) smoothed = 0.5;
  s.Smoothed = static_cast<float>(smoothed);
  const double db = 67.78332 - decibel_q(smoothed);
  // The level is in half decibels and falls as the measured sum rises: a smoothed value of 1 gives
  // 136, and 10 gives 96. The clamp keeps it a valid index for the 0 to 199 range.
  p[nrp::NOISE_LEVEL] = static_cast<int32_t>(std::clamp(std::lround(2 * db), 0L, 199L));
}

// The chip path: the reading filtered, the unit's next settings.
void chip_level(const NmTaskletArgs& a, bool hd) {
  DeintOpRecord* r = a.record;
  // The inputs depend on HD or SD, but the raw readings and the register words sit in g_nm_sd for
  // both, since RecordNM() fills Tuning[27] and [28] and SetupNM() writes out Tuning[29] to [33].
  int32_t* in = hd ? r->NmTuningHD.NmInput : g_nm_sd.NmInput;
  int32_t* sd = g_nm_sd.Tuning;
  in[41] = 0;
  in[42] = 0;
  in[43] = static_cast<int32_t>(a.lines);
  in[44] = static_cast<int32_t>(a.width);
  NmMeasurement m = r->Measurement;
  m.Raw = static_cast<uint32_t>(sd[27]);
  m.Samples = static_cast<uint32_t>(sd[28]);
  NmOutputControl o{};
  int32_t result[5] = {};
  // On a nonzero return the register words, the results and the noise level keep their previous
  // values.
  if (SharedAlg_NMFW(in, g_nm_sd.NmState, &m, &o, result) != 0) return;
  const uint32_t forced = in[6] == 0;
  // The code is nonzero only when in[6] is 0. It lands from bit 28 of the mode word, where
  // RecordNM() reads it back as Format 4, or 16 for code 0.
  const uint32_t code = !forced ? 0 : o.SampleMode == 8 ? 2 : o.SampleMode == 12 ? 1 : o.SampleMode == 4 ? 3 : 0;
  // Packs for SetupNM(): Low in bits 0 to 7, High in 16 to 23, Filter[2] in 28 to 30 and bit 31
  // set. Low 0x10, High 0xEB and Filter[2] 3 give 0xB0EB0010.
  sd[29] = static_cast<int32_t>((static_cast<uint32_t>(o.Low) & 0xFF) | (static_cast<uint32_t>(o.High) & 0xFF) << 16 |
                                (static_cast<uint32_t>(o.Filter[2]) & 7) << 28 | 1u << 31);
  // The vertical range goes to the first window register and the horizontal one to the second,
  // each bound being 11 bits wide.
  sd[30] = static_cast<int32_t>((o.YStart & 0x7FF) | (o.YEnd & 0x7FF) << 16);
  sd[31] = static_cast<int32_t>((o.XStart & 0x7FF) | (o.XEnd & 0x7FF) << 16);
  sd[32] = static_cast<int32_t>((static_cast<uint32_t>(o.Pass[0]) & 0xFF) |
                                (static_cast<uint32_t>(o.Pass[1]) & 0xFF) << 16 | code << 28);
  sd[33] = static_cast<int32_t>((static_cast<uint32_t>(o.Filter[0]) & 0xFF) |
                                (static_cast<uint32_t>(o.Filter[1]) & 0xFF) << 8);
  std::memcpy(r->NmResult, result, sizeof result);
  // Shares the slot that the software scan fills with its window count, so track_parameters()
  // works on either path.
  r->NrParam[21] = result[4];
  // Adding half the divisor rounds to nearest: 3276800 gives 100. The sum is formed in 64 bits so
  // that it cannot overflow.
  r->NrParam[nrp::NOISE_LEVEL] =
      static_cast<int32_t>(std::clamp<int64_t>((int64_t{result[3]} + 16384) / 32768, 0, 199));
}

int32_t add_saturated(int32_t v, int32_t d) {
  return static_cast<int32_t>(std::clamp<int64_t>(int64_t{v} + d, INT32_MIN, INT32_MAX));
}

void track_parameters(int32_t* p) {
  // p[23] falls by 2 or rises by 1 per run, depending on which side of p[52] the count p[21] lies;
  // an equal count leaves it alone. The limit is tested before the step, so with p[53] = 10 a
  // value of 11 goes to 9.
  if (p[nrp::TRACKING] & 4) {
    if (p[21] > p[52] && p[23] > p[53]) {
      p[23] = add_saturated(p[23], -2);
    } else if (p[21] < p[52] && p[23] < p[54]) {
      p[23] = add_saturated(p[23], 1);
    }
  }
  if (p[nrp::TRACKING] & 2) {
    // p[32] is the scan's count of pixels below 16. While it is nonzero and enough was measured,
    // p[18] climbs toward p[57]; once it is 0, p[18] drops by 1 per run until it is below p[56].
    if (p[32] != 0 && p[18] < p[57] && p[21] > p[55]) {
      p[18] = add_saturated(p[18], 1);
    } else if (p[32] == 0 && p[18] >= p[56]) {
      p[18] = add_saturated(p[18], -1);
    }
  }
}

// The control modes: the strengths and curves from the tables.
void control_mode(DeintOpRecord* r, bool hd, uint32_t scd) {
  int32_t* p = r->NrParam;
  const int32_t mode = p[nrp::CONTROL_MODE];
  const int32_t s72 = p[nrp::SCD_MIN], s73 = p[nrp::SCD_MAX], s71 = p[nrp::SCD_THRESHOLD];
  // Widened to signed 64 bits, so comparing with the signed limits does not convert a negative
  // limit to a large unsigned number.
  const int64_t v = scd;
  // Outside modes 1 and 2 the curves are not written here. The two flags are left in the record
  // for DeintScdTuning(), which acts only when the control mode is NR_HKD_MODE, hence the
  // assignment below.
  if (mode != 1 && mode != 2) {
    r->ScdReset = r->ScdProportional = 0;
    if (p[nrp::SCD_MODE] == 1) {
      r->ScdReset = v > s71;
    } else if (p[nrp::SCD_MODE] == 2) {
      r->ScdProportional = v > s72 && v < s73;
      r->ScdReset = v >= s73;
    }
    p[nrp::CONTROL_MODE] = NR_HKD_MODE;
    return;
  }
  if (mode == 1) {
    // Mode 1 looks up both strengths from the noise level; mode 2 uses the strengths already in
    // the parameters. An automatic level outside the table leaves them unchanged as well.
    const int32_t level = p[nrp::AUTO_LEVEL];
    const int32_t noise = std::clamp(p[nrp::NOISE_LEVEL], 0, static_cast<int32_t>(NR_TABLE_LEVELS) - 1);
    if (level >= 1 && level <= NR_AUTO_LEVELS) {
      p[nrp::STRENGTH] = g_nr_translation[hd ? NR_TABLE_HD : NR_TABLE_SD][level - 1][noise];
      p[nrp::UV_STRENGTH] = g_nr_translation[hd ? NR_TABLE_HD_UV : NR_TABLE_SD_UV][level - 1][noise];
    }
  }
  const uint32_t table = r->HdNoiseReducer && !r->HdmfdActive ? 2 : p[nrp::DIFF_MODE] == 1 ? 1 : 0;
  // The strength may come from a parameter or a loaded table, so it is clamped before it is used
  // as a row index.
  const int32_t* R = g_nr_strength[table][std::clamp(p[nrp::STRENGTH], 0, NR_STRENGTH_ROWS - 1)];
  const int32_t* Ru = g_nr_strength[table][std::clamp(p[nrp::UV_STRENGTH], 0, NR_STRENGTH_ROWS - 1)];
  bool reset = false, proportional = false;
  if (p[nrp::SCD_MODE] == 1) {
    reset = v >= s71;
  } else if (p[nrp::SCD_MODE] == 2) {
    reset = v >= s73;
    // Being strictly between the limits implies that the upper one is larger, so the division in
    // the proportional branch cannot be by zero.
    proportional = !reset && v > s72 && v < s73;
  }
  const uint32_t four[4] = {nrp::CURVE_STEP, nrp::CURVE_MIN, nrp::UV_STEP, nrp::UV_MIN};
  // Luma step and minimum come from the row of the luma strength, the UV pair from words 3 and 4
  // of the UV row.
  const int32_t rows[4] = {R[0], R[1], Ru[3], Ru[4]};
  if (reset) {
    for (uint32_t n : four) p[n] = 32;
    // The curves stay at 32 for one more run after the last reset.
    r->ScdHold = 1;
  } else if (r->ScdHold > 0) {
    for (uint32_t n : four) p[n] = 32;
    --r->ScdHold;
  } else if (proportional) {
    for (uint32_t k = 0; k < 4; ++k) {
      // A row value of 16 with limits 100 and 300 and a scene-change value of 200 gives 16 + 16 *
      // 100 / 200 = 24.
      p[four[k]] = static_cast<int32_t>(rows[k] + (32 - rows[k]) * (v - s72) / (int64_t{s73} - s72));
    }
  } else {
    for (uint32_t k = 0; k < 4; ++k) p[four[k]] = rows[k];
  }
  // These words follow the strength rows even during a reset or hold; the scene change affects
  // just the four curve words above.
  p[nrp::CURVE_MAX] = R[2];
  p[nrp::Y_DECAY] = R[6];
  p[nrp::WORD9] = R[7];
  p[nrp::Y_LOW_BREAK] = R[8];
  p[nrp::Y_HIGH_BREAK] = R[9];
  p[nrp::UV_MAX] = R[5];
  p[nrp::WORD12] = Ru[10];
  p[nrp::UV_LOW_BREAK] = Ru[11];
  p[nrp::UV_HIGH_BREAK] = Ru[12];
}

// The processor's cache counters (instruction, data, write: hits and
// misses). The host processor offers none: they read 0.
void cache_counters(uint32_t out[6]) { std::memset(out, 0, 6 * sizeof(uint32_t)); }

void tasklet_body() {
  // Works on a copy, so a schedule arriving during the measurement cannot change the arguments
  // under it.
  const NmTaskletArgs a = g_nm_args;
  tag_HKD_DEVICE_INFO* info = a.info;
  if (!info || !a.record) return;
  // The minimum of 1 protects the two divisions by f against a low reference frequency.
  const uint32_t f = std::max<uint32_t>(hkd_get_ref_freq(info) / 2000, 1);
  const uint32_t t = counter_raw(info);
  // The counter runs down, so elapsed time is the earlier reading minus the later one; unsigned
  // subtraction stays right across one wrap. This total is the time between starts, the one at the
  // end the time spent in the body.
  vb_tf_i_FIRMWARE_HKD += static_cast<uint32_t>(static_cast<uint64_t>(vb_tx_FIRMWARE_HKD - t) * 1000 / f);
  vb_tx_FIRMWARE_HKD = t;
  uint32_t before[6], after[6];
  cache_counters(before);
  NmMeasure(a);
  cache_counters(after);
  uint32_t* totals[6] = {&vb_ihit_total_FIRMWARE_HKD,  &vb_imiss_total_FIRMWARE_HKD, &vb_dhit_total_FIRMWARE_HKD,
                         &vb_dmiss_total_FIRMWARE_HKD, &vb_whit_total_FIRMWARE_HKD,  &vb_wmiss_total_FIRMWARE_HKD};
  for (uint32_t k = 0; k < 6; ++k) *totals[k] += after[k] - before[k];
  vb_td_i_FIRMWARE_HKD += static_cast<uint32_t>(static_cast<uint64_t>(t - counter_raw(info)) * 1000 / f);
}

// block holds a level from 1 to NR_AUTO_LEVELS followed by NR_TABLE_LEVELS values; level 2 fills
// row 1. Returns 1 when the row was copied and 0 for a null block or a refused level.
uint32_t set_row(uint32_t table, const int32_t* block) {
  if (!block) return 0;
  const int32_t level = block[0];
  if (level < 1 || level > NR_AUTO_LEVELS) {
    hki_printf(HKD_PRINT_ERROR, "NM: translation table level %ld refused\n", static_cast<long>(level));
    return 0;
  }
  std::memcpy(g_nr_translation[table][level - 1], block + 1, sizeof g_nr_translation[table][level - 1]);
  return 1;
}

}  // namespace

// ---- Tables ----------------------------------------------------------------------------------

void NmTablesInit() {
  for (uint32_t l = 0; l < NR_AUTO_LEVELS; ++l) {
    for (uint32_t n = 0; n < NR_TABLE_LEVELS; ++n) {
      const int32_t level = static_cast<int32_t>(n);
      // The UV tables start as copies of the luma tables; the setters below can then replace a row
      // of either one separately.
      g_nr_translation[NR_TABLE_SD][l][n] = g_nr_translation[NR_TABLE_SD_UV][l][n] = curve_at(kSdRows[l], level);
      g_nr_translation[NR_TABLE_HD][l][n] = g_nr_translation[NR_TABLE_HD_UV][l][n] = curve_at(kHdRows[l], level);
    }
  }
  for (auto& table : g_nr_strength) {
    for (int32_t row = 0; row < NR_STRENGTH_ROWS; ++row) {
      for (uint32_t w = 0; w < NR_STRENGTH_WORDS; ++w) {
        // Row 50 of word 8 is 2 + 11 * 50 / 100, rounded to 8. Both halves yield kStrength100 at
        // row 100, so there is no jump where they meet.
        table[row][w] = row <= 100 ? lerp_round(kStrength0[w], kStrength100[w], row, 100)
                                   : lerp_round(kStrength100[w], kStrength711[w], row - 100, 611);
      }
    }
  }
  g_run_ticks = 0;
  g_runs = 0;
  // With 0 kept, the first DeintRandom() call reduces to the tick count modulo its argument.
  g_random_kept = 0;
  std::memset(&g_nm_args, 0, sizeof g_nm_args);
  vb_tx_FIRMWARE_HKD = vb_tf_i_FIRMWARE_HKD = vb_td_i_FIRMWARE_HKD = 0;
  vb_ihit_total_FIRMWARE_HKD = vb_imiss_total_FIRMWARE_HKD = vb_dhit_total_FIRMWARE_HKD = 0;
  vb_dmiss_total_FIRMWARE_HKD = vb_whit_total_FIRMWARE_HKD = vb_wmiss_total_FIRMWARE_HKD = 0;
}

uint32_t NRNMSetTranslationTableSD(const int32_t* block) { return set_row(NR_TABLE_SD, block); }
uint32_t NRNMSetTranslationTableSDUV(const int32_t* block) { return set_row(NR_TABLE_SD_UV, block); }
uint32_t NRNMSetTranslationTableHD(const int32_t* block) { return set_row(NR_TABLE_HD, block); }
uint32_t NRNMSetTranslationTableHDUV(const int32_t* block) { return set_row(NR_TABLE_HD_UV, block); }

// ---- The tasklets --------------------------------------------------------------------------

void NmScheduleMeasurement(uint32_t tasklet, const NmTaskletArgs& args) {
  if (tasklet > 1) return;
  // Stored before scheduling, because the tasklet reads this slot when it runs. An index above 1
  // returns earlier and leaves the slot alone.
  g_nm_args = args;
  lld_hkdtasklet_hi_schedule(tasklet);
}

void HKIOVL_NMTasklet_intr(unsigned long) { tasklet_body(); }
void HKIOVL_NMTasklet_prog(unsigned long) { tasklet_body(); }

void NmMeasure(const NmTaskletArgs& a) {
  DeintOpRecord* r = a.record;
  tag_HKD_DEVICE_INFO* info = a.info;
  if (!r || !info) return;
  int32_t* p = r->NrParam;
  // Read once at the start, so the control mode judges the scene-change value from before the
  // measurement, however long that takes.
  const uint32_t scd = g_deint_scdvalue;
  const uint32_t start = ticks(info);
  const bool hd = r->FieldPitch > kSdPitch;
  const int32_t* tuning = hd ? r->NmTuningHD.Tuning : g_nm_sd.Tuning;
  if (tuning[0] == 0) {
    ScanResult s;
    // When nothing could be scanned, the published parameters keep their last values; the tracking
    // and the control mode below still run.
    if (software_scan(a, hd ? r->FieldPitch : kSdPitch, s)) {
      p[nrp::MIN_WINDOW] = s.min_window;
      p[21] = s.windows;
      p[32] = s.dark;
      p[38] = s.max3;
      p[58] = s.min3 == 0x7FFFFFFF ? 0 : s.min3;
      p[33] = s.min121 == 0x7FFFFFFF ? 0 : s.min121;
      p[39] = s.max121;
      p[40] = s.end_col;
      p[41] = s.end_line;
      // Without a full window there is no reading, so the noise level and its smoothing state are
      // left as they were.
      if (s.min_window >= 0) software_level(r, a.window, s.min_window);
    }
  } else {
    chip_level(a, hd);
  }
  track_parameters(p);
  const uint32_t spent = ticks(info) - start;
  p[20] = static_cast<int32_t>(spent);
  g_run_ticks += spent;
  ++g_runs;
  // Comes last because mode 1 looks up the strengths by the noise level that the measurement has
  // just published.
  control_mode(r, hd, scd);
}

void RecordNM(tag_HKD_DEVICE_INFO* info, OvlhkiOverlayState* state) {
  volatile uint8_t* regs = info->regbase;
  // The raw results are stored even without a state; chip_level() picks them up from here on its
  // next run.
  g_nm_sd.Tuning[27] = static_cast<int32_t>(lld_rd32(regs, kNmResult0));
  g_nm_sd.Tuning[28] = static_cast<int32_t>(lld_rd32(regs, kNmResult1));
  if (!state) return;
  NmMeasurement& m = state->Deint.Measurement;
  // Reads back the window the unit is set to, undoing the packing in chip_level(): the start in
  // the low 11 bits and the end from bit 16.
  const uint32_t a = lld_rd32(regs, kNmWindowA), b = lld_rd32(regs, kNmWindowB);
  m.Window[0] = static_cast<uint16_t>(a & 0x7FF);
  m.Window[1] = static_cast<uint16_t>(a >> 16 & 0x7FF);
  m.Window[2] = static_cast<uint16_t>(b & 0x7FF);
  m.Window[3] = static_cast<uint16_t>(b >> 16 & 0x7FF);
  const uint32_t mode = lld_rd32(regs, kNmMode);
  m.Format = (mode >> 28 & 3) ? 4 : 16;
  m.Scan = static_cast<uint8_t>(lld_rd32(regs, kNmFilter) >> 8 & 3);
  m.PassThrough = static_cast<uint8_t>(mode & 0xFF);
}

void SetupNM(tag_HKD_DEVICE_INFO* info, OvlhkiOverlayState*) {
  const uint32_t regs[5] = {kNmControl, kNmWindowA, kNmWindowB, kNmMode, kNmFilter};
  // The register order must match the words packed by chip_level(): Tuning[29] goes to the control
  // register, and [30] to [33] to the two windows, the mode and the filter.
  for (uint32_t k = 0; k < 5; ++k) reg_write(info, regs[k], static_cast<uint32_t>(g_nm_sd.Tuning[29 + k]));
}

// ---- The HD pass's window helpers --------------------------------------------------------------

void DeintHdSizes(uint32_t* pitch, uint32_t* lines_out, uint32_t shift, uint32_t width, uint32_t lines) {
  // Rounds the pitch up to a multiple of 128 with a minimum of 512, and the lines up to a multiple
  // of 4: a shifted width of 1000 gives 1024, 1081 lines give 1084 and 0 lines give 4. A null
  // output pointer is skipped.
  uint32_t p = ((width << shift) + 127) & ~127u;
  if (p < 512) p = 512;
  if (pitch) *pitch = p;
  if (lines_out) *lines_out = ((lines ? lines : 1) + 3) & ~3u;
}

uint32_t DeintRandom(tag_HKD_DEVICE_INFO* info, uint32_t modulus) {
  const uint32_t x = ticks(info);
  const uint32_t s = g_random_kept;
  g_random_kept = x;
  // The product wraps at 32 bits, which does no harm here. With x = 100, a kept value of 3 and
  // modulus 7, (300 ^ 100) % 7 = 328 % 7 = 6. A modulus of 0 returns 0, yet the tick count is
  // still kept for the next call.
  return modulus ? ((x * s) ^ x) % modulus : 0;
}
