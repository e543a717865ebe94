// The timing tables of the three output paths and the derivation of the
// CRTC register words from a timing record.
#include <cmath>

#include "tvapp/chiplib/display/base/disp_timing.h"

namespace {

// One row of geometry. Fields a row leaves alone are marked kKeep.
constexpr uint32_t kKeep = 0xFFFFFFFFu;

// The table rows fill this struct by position, so the order of the members is the column order of
// kTvRows, kPanelRows and the inline rows in Disp_LookupDigitalTiming. Totals are held less one: a
// line of 858 pixels has ht 857.
struct Geometry {
  uint32_t ht, vt, hs, vs, he, ve, hsw, vsw;
  uint32_t interlaced;                              // kKeep: not set by the row
  uint32_t h_low, v_low;                            // sync polarities; kKeep: not set
  uint32_t out_h_start, out_h_end;                  // kKeep: not set
  uint32_t vb1_start, vb1_end, vb2_start, vb2_end;  // kKeep: not set
};

// Copies a row over the record. The first eight values are written unconditionally, the rest only
// where the row does not say kKeep, so a kept field retains whatever the record held before the
// lookup. HSyncStart and VSyncStart are not touched at all.
void apply(DispTiming* t, const Geometry& g) {
  t->HTotal = g.ht;
  t->VTotal = g.vt;
  t->HActiveStart = g.hs;
  t->VActiveStart = g.vs;
  t->HActiveEnd = g.he;
  t->VActiveEnd = g.ve;
  t->HSyncWidth = g.hsw;
  t->VSyncWidth = g.vsw;
  if (g.interlaced != kKeep) t->Interlaced = static_cast<uint8_t>(g.interlaced);
  if (g.h_low != kKeep) t->HSyncActiveLow = g.h_low;
  if (g.v_low != kKeep) t->VSyncActiveLow = g.v_low;
  if (g.out_h_start != kKeep) t->OutHStart = g.out_h_start;
  if (g.out_h_end != kKeep) t->OutHEnd = g.out_h_end;
  // The four blank words go together: vb1_start alone decides for the group, so a row must give
  // all four or mark the first as kKeep. Zero is a real value here and does overwrite.
  if (g.vb1_start != kKeep) {
    t->VBlank1Start = g.vb1_start;
    t->VBlank1End = g.vb1_end;
    t->VBlank2Start = g.vb2_start;
    t->VBlank2End = g.vb2_end;
  }
}

// ---- The component and VGA table ------------------------------------------------------------

// Rows of the TV formats (family 0): matched by format, a mask of rates
// (bit r: rate r) and the field flag (2: either).
struct TvRow {
  uint32_t formats;  // bit f: format f
  uint32_t rates;
  // Compared with bit 0 of the timing id; kAnyField accepts both values.
  uint32_t field;
  Geometry g;
  // Becomes PixelRatio, by which Disp_DeriveCrtcWords stretches the horizontal values. The ratio
  // is why formats 1 and 10 have separate progressive rows at rate 0 although their geometry is
  // identical.
  float ratio;
};
// Covers rates 0 to 15 only; a new rate above that needs a wider mask.
constexpr uint32_t kAnyRate = 0xFFFF;
constexpr uint32_t kAnyField = 2;
// Defined only for f below 32, so a format taken from an id has to be range-checked before it is
// passed in.
constexpr uint32_t F(uint32_t f) { return 1u << f; }
constexpr uint32_t R(uint32_t r) { return 1u << r; }

// Syncs positive, output window and blank windows as listed.
constexpr TvRow kTvRows[] = {
    // 720 x 480 interlaced (formats 1 and 10), progressive (format 1 at 5.5, format 10 at 1.0)
    {F(1) | F(10), R(0), 1, {857, 524, 123, 36, 837, 516, 66, 3, 1, 0, 0, 0, 366, 6, 13, 519, 0}, 11.0f},
    {F(1), R(0), 0, {857, 524, 122, 36, 841, 515, 65, 6, 0, 0, 0, 0, 797, 0, 4, 519, 0}, 5.5f},
    {F(10), R(0), 0, {857, 524, 122, 36, 841, 515, 65, 6, 0, 0, 0, 0, 797, 0, 4, 519, 0}, 1.0f},
    // 720 x 576
    {F(1) | F(10), R(1), 1, {863, 624, 138, 46, 847, 617, 65, 3, 1, 0, 0, 0, 366, 6, 11, 619, 0}, 11.0f},
    {F(1) | F(10), R(1), 0, {863, 624, 132, 45, 843, 620, 65, 5, 0, 0, 0, 0, 797, 6, 11, 0, 0}, 5.5f},
    // 1280 x 720, 60 and 50 Hz
    {F(4), R(0), kAnyField, {1649, 749, 260, 25, 1539, 744, 41, 5, 0, 0, 0, 260, 1540, 0, 4, 519, 0}, 2.0f},
    {F(4), R(1), kAnyField, {1979, 749, 260, 25, 1539, 744, 41, 5, 0, 0, 0, 260, 1540, 0, 4, 519, 0}, 2.0f},
    // 1920 x 1080 interlaced, 60 and 50 Hz
    {F(5), R(0), 1, {2199, 1124, 192, 40, 2111, 1119, 45, 5, 1, 0, 0, 130, 1013, 0, 4, 519, 0}, 2.0f},
    {F(5), R(1), 1, {2639, 1124, 192, 40, 2111, 1119, 45, 5, 1, 0, 0, 130, 1013, 0, 4, 519, 0}, 2.0f},
    // 1920 x 1080 progressive, 60 (rates 0 and 9) and 50 Hz
    {F(5), R(0) | R(9), 0, {2199, 1124, 192, 41, 2111, 1120, 45, 5, 0, 0, 0, 130, 2113, 0, 4, 0, 0}, 1.0f},
    {F(5), R(1), 0, {2639, 1124, 192, 41, 2111, 1120, 45, 5, 0, 0, 0, 130, 2113, 0, 4, 0, 0}, 1.0f},
    // Short test timings, formats 6 to 9 (format 9 takes its scan from the field flag)
    {F(6), kAnyRate, kAnyField, {95, 21, 0, 4, 94, 20, 1, 2, 0, 0, 0, 0, 0, 0, 4, 519, 0}, 5.5f},
    {F(7), kAnyRate, kAnyField, {86, 24, 12, 12, 84, 21, 7, 6, 0, 0, 0, 0, 80, 0, 4, 519, 0}, 1.0f},
    {F(8), kAnyRate, kAnyField, {128, 24, 20, 12, 120, 21, 4, 5, 0, 0, 0, 26, 104, 0, 4, 519, 0}, 1.0f},
    {F(9), kAnyRate, 0, {128, 24, 20, 12, 121, 21, 4, 5, 0, 0, 0, 26, 104, 0, 4, 519, 0}, 1.0f},
    {F(9), kAnyRate, 1, {128, 24, 20, 12, 121, 21, 4, 5, 1, 0, 0, 26, 104, 0, 4, 519, 0}, 1.0f},
    // 1920 x 540
    {F(15), kAnyRate, kAnyField, {2199, 561, 148, 14, 2067, 554, 45, 5, 0, 0, 0, 130, 1013, 0, 4, 519, 0}, 2.0f},
};

// Rows of the PC formats (family 4): progressive, positive syncs, no
// output window, no blank windows.
struct PcRow {
  // Unlike in TvRow, format is the plain number and only rates is a bit mask. The field bit of the
  // id plays no part in matching these rows.
  uint32_t format, rates;
  uint32_t ht, vt, hs, vs, he, ve, hsw, vsw;
  // Example: 148.5 over a 40 MHz clock gives 3.7125 for format 2 at rate 0, which turns its HTotal
  // of 1055 into 1056 * 3.7125 - 1, truncated to 3919.
  float ratio;  // 148.5 MHz over the format's pixel clock
};
constexpr PcRow kPcRows[] = {
    {0, R(0), 799, 524, 136, 27, 776, 506, 96, 2, 5.898708820343018f},
    {0, R(1), 719, 495, 72, 14, 712, 493, 56, 3, 8.333333015441895f},
    {0, R(3), 831, 519, 160, 23, 800, 502, 40, 3, 4.714285850524902f},
    {0, R(4), 839, 500, 184, 19, 824, 498, 64, 3, 4.714285850524902f},
    {0, R(5), 831, 509, 136, 28, 776, 507, 56, 3, 4.125f},
    {0, R(6), 767, 509, 120, 28, 760, 507, 64, 3, 3.798828363418579f},
    {2, R(0), 1055, 628, 216, 27, 1016, 626, 128, 4, 3.7125000953674316f},
    {2, R(1), 911, 618, 104, 17, 904, 616, 72, 3, 5.269507884979248f},
    {2, R(3), 1039, 665, 184, 29, 984, 628, 120, 6, 2.9700000286102295f},
    {2, R(4), 1055, 625, 240, 24, 1040, 623, 80, 3, 3.0f},
    {2, R(5), 1047, 631, 216, 30, 1016, 629, 64, 3, 2.640000104904175f},
    {2, R(6), 975, 636, 168, 35, 968, 634, 80, 3, 2.392305850982666f},
    {3, R(0), 1343, 805, 296, 35, 1320, 802, 136, 6, 2.2846152782440186f},
    {3, R(1), 1201, 791, 184, 22, 1200, 789, 96, 3, 3.128950595855713f},
    {3, R(2), 1327, 805, 280, 35, 1304, 802, 136, 6, 1.9800000190734863f},
    {3, R(4), 1311, 800, 272, 31, 1296, 798, 96, 3, 1.8857142925262451f},
    {3, R(5), 1375, 808, 304, 39, 1328, 806, 96, 3, 1.5714285373687744f},
    {3, R(6), 1263, 814, 224, 45, 1248, 812, 104, 3, 1.4432889223098755f},
    {5, R(0) | R(9), 2199, 1124, 210, 40, 2129, 1119, 45, 5, 1.0f},
    {5, R(1), 2639, 1124, 192, 40, 2111, 1119, 45, 5, 1.0f},
};

// ---- The panel table ----------------------------------------------------------------------------

struct PanelRow {
  // Two ids may share one geometry. The 0 that fills an unused second place must not match, so the
  // lookup tests for it before comparing.
  uint32_t ids[2];  // the ids of the row (0: none)
  Geometry g;
};
constexpr uint32_t K = kKeep;
// Columns: ht, vt, hs, vs, he, ve, hsw, vsw, interlaced, h_low, v_low; the
// output window and blank windows are never set here.
constexpr PanelRow kPanelRows[] = {
    {{0x6000, 0x6048}, {799, 524, 144, 35, 783, 514, 96, 2, K, 1, 1, K, K, K, K, K, K}},
    {{0x6020, 0}, {839, 499, 184, 19, 823, 498, 64, 3, K, K, K, K, K, K, K, K, K}},
    {{0x6080, 0}, {857, 524, 122, 36, 841, 515, 62, 6, 0, 1, 1, K, K, K, K, K, K}},
    {{0x6081, 0}, {1715, 524, 238, 43, 1677, 522, 123, 3, 1, 1, 1, K, K, K, K, K, K}},
    {{0x6088, 0}, {863, 624, 132, 23, 851, 598, 62, 5, 0, 1, 1, K, K, K, K, K, K}},
    {{0x6089, 0}, {1727, 624, 264, 23, 1703, 598, 125, 3, 1, 1, 1, K, K, K, K, K, K}},
    {{0x6100, 0}, {1055, 627, 216, 27, 1015, 626, 128, 4, 0, K, K, K, K, K, K, K, K}},
    {{0x6120, 0}, {1055, 624, 240, 20, 1039, 623, 80, 3, 0, K, K, K, K, K, K, K, K}},
    {{0x6180, 0}, {1343, 805, 296, 35, 1319, 802, 136, 6, 0, K, K, K, K, K, K, K, K}},
    {{0x61A0, 0}, {1311, 799, 272, 31, 1295, 798, 96, 3, 0, K, K, K, K, K, K, K, K}},
    {{0x6200, 0x6248}, {1649, 749, 260, 25, 1539, 744, 40, 5, 0, K, K, K, K, K, K, K, K}},
    {{0x6208, 0}, {1979, 749, 260, 25, 1539, 744, 40, 5, 0, K, K, K, K, K, K, K, K}},
    {{0x6280, 0x62C8}, {2199, 1124, 192, 41, 2111, 1120, 44, 5, 0, 0, 0, K, K, K, K, K, K}},
    {{0x6281, 0}, {2199, 1124, 192, 40, 2111, 1119, 44, 5, 1, K, K, K, K, K, K, K, K}},
    {{0x6288, 0}, {2639, 1124, 192, 41, 2111, 1120, 45, 5, 0, 0, 0, K, K, K, K, K, K}},
    {{0x6289, 0}, {2639, 1124, 192, 20, 2111, 1099, 44, 5, 1, K, K, K, K, K, K, K, K}},
    {{0x65A1, 0}, {1599, 899, 384, 35, 1535, 898, 128, 3, 0, K, K, K, K, K, K, K, K}},
    {{0x6600, 0x6648}, {1789, 794, 355, 26, 1720, 793, 143, 3, 0, K, K, K, K, K, K, K, K}},
    {{0x6608, 0}, {1759, 790, 338, 22, 1703, 789, 141, 3, 0, K, K, K, K, K, K, K, K}},
    {{0x6700, 0x6748}, {1789, 794, 355, 26, 1734, 793, 143, 3, 0, K, K, K, K, K, K, K, K}},
    {{0x26200, 0}, {1799, 999, 424, 39, 1703, 998, 112, 3, 0, K, K, K, K, K, K, K, K}},
    {{0x46200, 0}, {1687, 1065, 360, 41, 1639, 1064, 112, 3, 0, K, K, K, K, K, K, K, K}},
    {{0x66289, 0}, {2375, 1249, 309, 160, 2228, 1239, 65, 5, 1, K, K, K, K, K, K, K, K}},
    {{0x662C8, 0}, {2199, 1124, 64, 4, 1983, 1083, 60, 5, 0, 0, 0, K, K, K, K, K, K}},
    {{0x86200, 0x86248}, {1664, 798, 192, 20, 1471, 787, 128, 7, 0, K, K, K, K, K, K, K, K}},
    {{0x86208, 0}, {1647, 792, 192, 20, 1471, 787, 128, 5, 0, K, K, K, K, K, K, K, K}},
    {{0xA6600, 0xA6648}, {1647, 809, 213, 41, 1578, 808, 143, 3, 0, K, K, K, K, K, K, K, K}},
    {{0xC6800, 0xC6848}, {1904, 933, 232, 25, 1672, 924, 152, 6, 0, K, K, K, K, K, K, K, K}},
    {{0xC6808, 0}, {1872, 928, 216, 20, 1656, 919, 144, 6, 0, K, K, K, K, K, K, K, K}},
    {{0xE6600, 0}, {1695, 805, 110, 23, 1475, 790, 10, 8, 0, K, K, K, K, K, K, K, K}},
    {{0x106600, 0}, {1781, 797, 344, 27, 1709, 794, 136, 5, 0, K, K, K, K, K, K, K, K}},
    {{0x126200, 0x126248}, {1343, 805, 16, 35, 1319, 802, 16, 6, 0, K, K, K, K, K, K, K, K}},
};

// The caller's timing: geometry from the words at the given indexes.
void apply_custom(DispTiming* t, const uint32_t* c, const uint32_t (&at)[11]) {
  t->HTotal = c[at[0]];
  t->VTotal = c[at[1]];
  t->HActiveStart = c[at[2]];
  t->VActiveStart = c[at[3]];
  t->HActiveEnd = c[at[4]];
  t->VActiveEnd = c[at[5]];
  t->HSyncWidth = c[at[6]];
  t->VSyncWidth = c[at[7]];
  // Only the low 8 bits survive, so a word of 256 would count as progressive.
  t->Interlaced = static_cast<uint8_t>(c[at[8]]);
  t->HSyncActiveLow = c[at[9]];
  t->VSyncActiveLow = c[at[10]];
}
// Indexes of HTotal, VTotal, HActiveStart, VActiveStart, HActiveEnd,
// VActiveEnd, HSyncWidth, VSyncWidth, Interlaced, HSyncActiveLow,
// VSyncActiveLow in the caller's records.
constexpr uint32_t kPanelCustomWords[11] = {2, 7, 0, 5, 1, 6, 3, 8, 10, 4, 9};
// The same layout as the panel record, moved up by four words.
constexpr uint32_t kDigitalCustomWords[11] = {6, 11, 4, 9, 5, 10, 7, 12, 14, 8, 13};

// Doubles the horizontal values for a double-clock output. The vertical values and the output
// window are left alone.
void double_horizontal(DispTiming* t, bool sync_too) {
  // The total is held less one, so doubling n + 1 pixels gives 2n + 1: 857 (858 pixels) becomes
  // 1715 (1716 pixels). Start and end are simply doubled, 122 to 244.
  t->HTotal = 2 * t->HTotal + 1;
  t->HActiveStart *= 2;
  t->HActiveEnd *= 2;
  if (sync_too) t->HSyncWidth *= 2;
}

}  // namespace

// Truncates toward zero with a defined result for every input, where a direct cast of a negative
// or too large float would be undefined. 2.9 gives 2, and -1.0 wraps to 0xFFFFFFFF by way of the
// 64-bit integer.
uint32_t Disp_TruncU32(float value) {
  // Has to come first: a NaN fails both comparisons below and would reach the cast.
  if (std::isnan(value)) return 0;
  if (value >= 4294967296.0f) return 0xFFFFFFFFu;
  if (value <= -2147483648.0f) return 0x80000000u;
  return static_cast<uint32_t>(static_cast<int64_t>(value));
}

// Finds the row for the TimingId, then derives the register words from it in the same call. The
// first matching row wins. If a TV or PC id matches no row, the geometry and ratio already in the
// record stay and the words are derived from those.
void Disp_LookupCrtcTiming(DispTiming* t) {
  const uint32_t id = t->TimingId;
  const uint32_t family = DispTimingFamily(id), format = DispTimingFormat(id), rate = DispTimingRate(id);
  const uint32_t field = id & 1;
  if (family == kDispFamilyTv) {
    for (const TvRow& row : kTvRows) {
      // The range test stands before F(format) so that the shift is never made with 32 or more.
      if (format < 32 && (row.formats & F(format)) && (row.rates & R(rate)) &&
          (row.field == kAnyField || row.field == field)) {
        apply(t, row.g);
        t->PixelRatio = row.ratio;
        break;
      }
    }
  } else if (family == kDispFamilyPc) {
    for (const PcRow& row : kPcRows) {
      if (row.format == format && (row.rates & R(rate))) {
        // Zeros rather than kKeep: polarities, output window and blank windows left from an
        // earlier timing are cleared.
        apply(t, {row.ht, row.vt, row.hs, row.vs, row.he, row.ve, row.hsw, row.vsw, 0, 0, 0, 0, 0, 0, 0, 0, 0});
        t->PixelRatio = row.ratio;
        break;
      }
    }
  } else {
    // Ids of other families leave the record, including its derived words, entirely unchanged.
    return;
  }
  // Both derivations read PixelRatio and the geometry, so they must follow the row copy.
  Disp_DeriveCrtcWords(t);
  Disp_DeriveOutputWindow(t);
}

// Fills in the geometry only; the CRTC words need a separate call of Disp_DeriveCrtcWords
// afterwards. An unknown id, or the custom id with a null `custom`, keeps the geometry already in
// the record, but the ratio is still set to 1 and the doubling still applies.
void Disp_LookupPanelTiming(DispTiming* t, const uint32_t* custom, uint32_t double_clock) {
  t->PixelRatio = 1.0f;
  const uint32_t id = t->TimingId;
  if (id == kDispPanelCustomTiming) {
    if (custom) apply_custom(t, custom, kPanelCustomWords);
  } else {
    for (const PanelRow& row : kPanelRows) {
      if (row.ids[0] == id || (row.ids[1] != 0 && row.ids[1] == id)) {
        apply(t, row.g);
        break;
      }
    }
  }
  // The sync width is doubled too: for id 0x6000, HTotal 799 becomes 1599, HActiveStart 144
  // becomes 288 and HSyncWidth 96 becomes 192.
  if (double_clock) double_horizontal(t, true);
}

// Chooses the geometry by port family, format and rate, and like the panel lookup does not derive
// the CRTC words. Combinations without a branch keep the record's geometry. Sync polarities change
// only through a custom record, and blank windows not at all.
void Disp_LookupDigitalTiming(DispTiming* t, const uint32_t* custom, uint32_t double_clock) {
  t->PixelRatio = 1.0f;
  const uint32_t id = t->TimingId;
  const uint32_t family = DispTimingFamily(id), format = DispTimingFormat(id), rate = DispTimingRate(id);
  const bool field = (id & 1) != 0;
  // Rates 0 and 9 share the same rows.
  const bool sixty = rate == 0 || rate == 9;
  auto set = [t](const Geometry& g) { apply(t, g); };
  // On this port the field bit separates the 857 and 1715 totals at rates 0 and 9, while rate 1
  // has one interlaced row whatever the bit says.
  if (family == kDispFamilySdPort && format == 1) {
    if (sixty && !field) set({857, 524, 12, 25, 731, 504, 11, 5, 0, K, K, K, K, K, K, K, K});
    else if (sixty) set({1715, 524, 24, 25, 1465, 504, 11, 5, 1, K, K, K, K, K, K, K, K});
    else if (rate == 1) set({863, 624, 12, 25, 731, 601, 11, 2, 1, K, K, K, K, K, K, K, K});
  } else if (family == kDispFamilyHdPort) {
    // The order of tests matters only within format 1; formats 4 and 5 ignore the rate. Format 5
    // is the one row here that sets the output window, and format 13 needs the caller's record.
    if (format == 1 && sixty) set({857, 524, 122, 36, 841, 515, 65, 6, 0, K, K, K, K, K, K, K, K});
    else if (format == 1 && (rate == 7 || rate == 8))
      set({857, 524, 12, 25, 731, 504, 11, 5, 1, K, K, K, K, K, K, K, K});
    else if (format == 4) set({1649, 749, 260, 25, 1539, 744, 41, 5, 0, K, K, K, K, K, K, K, K});
    else if (format == 5) set({2199, 1124, 192, 40, 2111, 1119, 45, 5, 1, K, K, 130, 1013, K, K, K, K});
    else if (format == 13 && custom) apply_custom(t, custom, kDigitalCustomWords);
  }
  // The sync width stays undoubled here, unlike for panels: 857 becomes 1715 while a sync of 65
  // remains 65.
  if (double_clock) double_horizontal(t, false);
}

// Turns the pixel-based record into CRTC words: horizontal values are multiplied by PixelRatio,
// vertical ones copied. The ratio and geometry must be set before the call, and a later change to
// either needs a new call.
void Disp_DeriveCrtcWords(DispTiming* t) {
  const float r = t->PixelRatio;
  // Values are held less one, so one is added before scaling and taken off after: 1649 at ratio 2
  // gives 1650 * 2 - 1 = 3299, where plain doubling would give 3298.
  auto scaled = [r](uint32_t v) { return Disp_TruncU32(static_cast<float>(v + 1) * r - 1.0f); };
  t->CrtcHTotal = scaled(t->HTotal);
  t->CrtcVTotal = t->VTotal;
  t->CrtcTotalFlag = 0;
  // A panel's start is scaled without the one-off adjustment. At ratio 1, which
  // Disp_LookupPanelTiming sets, both forms agree; at ratio 2 a start of 260 would give 520 here
  // and 521 by the other form.
  t->CrtcHStart = DispTimingFamily(t->TimingId) == kDispFamilyPanel
                      ? Disp_TruncU32(static_cast<float>(t->HActiveStart) * r)
                      : scaled(t->HActiveStart);
  t->CrtcVStart = t->VActiveStart;
  t->CrtcHEnd = scaled(t->HActiveEnd);
  t->CrtcVEnd = t->VActiveEnd;
  // Copied without scaling, and none of the lookups here writes it, so the value is whatever the
  // record already held.
  t->CrtcHSyncStart = t->HSyncStart;
  // The width is a plain count, so it is scaled directly: 128 * 3.7125 gives 475. The cut to 16
  // bits comes before the cap of 2047, so 3000 is capped but 65536 becomes 0.
  const uint32_t sync = Disp_TruncU32(static_cast<float>(t->HSyncWidth) * r) & 0xFFFF;
  t->CrtcHSyncWidth = sync > 2047 ? 2047 : sync;
  t->CrtcHSyncPolarity = t->HSyncActiveLow;
  t->CrtcVSyncStart = t->VSyncStart;
  t->CrtcVSyncWidth = t->VSyncWidth;
  t->CrtcVSyncPolarity = t->VSyncActiveLow;
  t->CrtcInterlace = t->Interlaced;
  t->CrtcFieldFlag = 0;
  t->CrtcVBlank1Start = t->VBlank1Start;
  t->CrtcVBlank1End = t->VBlank1End;
  t->CrtcVBlank2Start = t->VBlank2Start;
  t->CrtcVBlank2End = t->VBlank2End;
  // Signed 64-bit arithmetic, because a short blanking makes the difference negative and unsigned
  // words would wrap to a huge delay.
  const int64_t blank = static_cast<int64_t>(t->CrtcHTotal) - static_cast<int64_t>(t->CrtcHEnd) - 63;
  // The delay is 100 plus the scaled blanking beyond 63. For 1280 x 720 at rate 0 that is 3299 -
  // 3079 - 63 = 157, so 257. The custom panel timing has a fixed 100.
  t->ResyncDelay = t->TimingId == kDispPanelCustomTiming ? 100 : static_cast<uint32_t>(100 + (blank > 0 ? blank : 0));
  // Uses the scaled end computed above, so it must stay after that assignment; the backend
  // position is the end of the active area, not its start.
  t->BackendHStart = t->CrtcHEnd;
  t->BackendVStart = t->VActiveEnd;
  t->BackendInterlace = t->Interlaced;
  t->BackendEnable = 1;
}

// Scales the output window by the plain ratio, without the adjustment used for the CRTC totals:
// 260 and 1540 at ratio 2 give 520 and 3080. Results are cut to 16 bits, not capped.
void Disp_DeriveOutputWindow(DispTiming* t) {
  const float r = t->PixelRatio;
  t->OutHStartClk = Disp_TruncU32(static_cast<float>(t->OutHStart) * r) & 0xFFFF;
  t->OutHEndClk = Disp_TruncU32(static_cast<float>(t->OutHEnd) * r) & 0xFFFF;
}

// ---- The VCLK DTO presets --------------------------------------------------------------------

// clang-format off
const DispDtoPreset kDispDtoPresetTable[kDispDtoPresets] = {
    {0, 0x80000000, 0x80000000}, {791, 0x2DDBCC48, 0x2DDBCD88}, {120, 0x250658DC, 0x250658E0},
    {10, 0x0BA2E8BA, 0x0BA2E8BC}, {10, 0x1745D174, 0x1745D178},  {2, 0x2AAAAAAB, 0x2AAAAAAA},
    {396, 0x000941C5, 0x00094344}, {98, 0x0016EDE6, 0x0016EDF4},  {1492, 0x001FFFD4, 0x00200070},
    {98, 0x2DDBCC48, 0x2DDBCC70},  {2, 0x2AAAAAAB, 0x2AAAAAAA},   {2, 0x2AAAAAAB, 0x2AAAAAAA},
    {1, 0x20000000, 0x20000000},   {1, 0x40000000, 0x40000000},   {2, 0x55555555, 0x55555556},
    {1, 0x20000000, 0x20000000},   {2, 0x2AAAAAAB, 0x2AAAAAAA},   {10, 0x0D51745D, 0x0D51745E},
    {1, 0x10000000, 0x10000000},   {5, 0x15555555, 0x15555557},   {4, 0x1999999A, 0x19999998},
    {4, 0x33333333, 0x33333334},   {32, 0x3E0F83E1, 0x3E0F83E0},  {6, 0x49249249, 0x4924924A},
    {2, 0x2AAAAAAB, 0x2AAAAAAA},   {2, 0x2AAAAAAB, 0x2AAAAAAA},
};
// clang-format on

void Disp_LookupVclkDto(DispTiming* t) {
  // An index beyond the table falls back to entry 0, whose denominator is 0. DtoPreset itself is
  // not corrected, so the record still shows the index that was asked for.
  const DispDtoPreset& p = kDispDtoPresetTable[t->DtoPreset < kDispDtoPresets ? t->DtoPreset : 0];
  t->DtoDenominator = p.denominator;
  t->DtoIncrement = p.increment;
  t->DtoIncrementCorrection = p.increment_correction;
}
