// The pulldown analyser: field counters in, cadence states and the field
// pairing out. Comparisons and scaled thresholds are computed in 64 bits so
// that large counter values compare as numbers.
#include "hwaccess/hfw/pulldown/hfw_pulldown.h"

#include <cstring>

#include "hwaccess/hfw/hfw_debug.h"
#include "hwaccess/hfw/vyrmath.h"

namespace {

using Dev = tag_HKD_DEVICE_INFO;
using i64 = int64_t;

// The five entry points that return a result code compare the engine with this before they look at
// their pointers, so a wrong engine together with a null pointer reports the engine.
constexpr uint32_t kEngine = HFW_VE_1;

// Default tuning words; -1 marks the words the initialisation leaves alone.
constexpr int32_t kKeep = -1;
// clang-format off
constexpr int32_t kDefaults[HFW_PD_PARAM_WORDS] = {
    280,   100,   50,    20,    2000,  500,   50,    10,    50,      20,     // 0-9
    10,    25,    2000,  50,    2000,  30,    2000,  50,    256,     20,     // 10-19
    1000,  2000,  5000,  10,    50,    100,   2,     8,     10,      6,      // 20-29
    3,     4,     2097152, 512, 0,     3,     3,     1500,  8000,    15000,  // 30-39
    25000, 35000, 45000, 0,     0,     0,     0,     0,     0,       50,     // 40-49
    70,    1023,  kKeep, 25,    50,    70,    kKeep, 10000, 19600,   2097151,  // 50-59
    kKeep, 2500,  10000, 19600, kKeep, 1,     1,     1,     kKeep,   kKeep,  // 60-69
};
// clang-format on

int32_t clamp255(i64 v) { return v > 255 ? 255 : static_cast<int32_t>(v); }
// |a - b| of two counters as the 32-bit words they are.
i64 absdiff(int32_t a, int32_t b) {
  // The subtraction is done unsigned because it may wrap; a signed overflow would be undefined.
  // The wrapped word is then read as signed again.
  return vyr_abs(static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)));
}
i64 max2(i64 a, i64 b) { return a > b ? a : b; }
i64 min2(i64 a, i64 b) { return a < b ? a : b; }

// Both bounds are inclusive, so (sa, 0, 2) spans three fields. The caller guarantees from <= to <
// N, as h[from] is read before the loop tests anything.
template <size_t N>
i64 max_of(const int32_t (&h)[N], size_t from, size_t to) {
  i64 v = h[from];
  for (size_t k = from + 1; k <= to; ++k) v = max2(v, h[k]);
  return v;
}
template <size_t N>
i64 min_of(const int32_t (&h)[N], size_t from, size_t to) {
  i64 v = h[from];
  for (size_t k = from + 1; k <= to; ++k) v = min2(v, h[k]);
  return v;
}

// Moves from the old end down so that a value is copied on before it is overwritten. Index 0 keeps
// its value, so after a shift h[0] and h[1] are equal until the next field stores its own h[0].
template <typename T, size_t N>
void shift(T (&h)[N]) {
  for (size_t k = N - 1; k > 0; --k) h[k] = h[k - 1];
}

// Sensitivity scaling with the record's sensitivity.
struct Scaler {
  int32_t s;
  // Takes the base in 64 bits for the callers' arithmetic and narrows it to 32, so a computed base
  // has to fit an int32_t.
  int32_t operator()(i64 b, int32_t c, int32_t d) const {
    return priv_PulldownGlobalDataAnalyzer_Scale(s, static_cast<int32_t>(b), c, d);
  }
};

// The still detector's pick of a set by a configuration field.
const int32_t* motion_set(const M450CDStruct* st, uint32_t sel) {
  // The selector has three bits; 4, 6 and 7 have no case of their own and take set D like the
  // default.
  switch (sel) {
    case 0: return st->counters[PD_SET_C];
    case 1: return st->counters[PD_SET_F];
    case 2: return st->counters[PD_SET_I];
    case 3: return st->counters[PD_SET_A];
    case 5: return st->counters[PD_SET_G];
    default: return st->counters[PD_SET_D];
  }
}

// Registers the initialisation programs: (offset, shift, width, value);
// width 32 writes the whole word.
struct RegField {
  // Rows are applied in table order. A register with two separate fields, such as 0x6448, takes
  // two rows, and a value has to fit its width.
  uint32_t offset, shift, width, value;
};
// clang-format off
constexpr RegField kRegs[] = {
    {0x6390, 0, 21, 6400},    {0x6394, 0, 21, 50176},  {0x6398, 0, 21, 102400}, {0x639C, 0, 21, 160000},
    {0x63A0, 0, 21, 2097151}, {0x63A4, 0, 10, 40},     {0x63A8, 0, 10, 112},    {0x63AC, 0, 10, 160},
    {0x63B0, 0, 10, 200},     {0x63B4, 0, 10, 1023},   {0x63B8, 0, 21, 6400},   {0x63BC, 0, 21, 50176},
    {0x63C0, 0, 21, 102400},  {0x63C4, 0, 21, 160000}, {0x63C8, 0, 21, 2097151}, {0x63CC, 0, 10, 40},
    {0x63D0, 0, 10, 112},     {0x63D4, 0, 10, 160},    {0x63D8, 0, 10, 200},    {0x63DC, 0, 10, 1023},
    {0x63E0, 0, 21, 2500},    {0x63F0, 0, 21, 10000},  {0x63E4, 0, 21, 10000},  {0x63F4, 0, 21, 19600},
    {0x63E8, 0, 21, 19600},   {0x63F8, 0, 21, 2097151}, {0x63EC, 0, 21, 768000}, {0x63FC, 0, 21, 2097151},
    {0x6400, 0, 10, 25},      {0x6410, 0, 10, 50},     {0x6404, 0, 10, 50},     {0x6414, 0, 10, 70},
    {0x6408, 0, 10, 70},      {0x6418, 0, 10, 1023},   {0x640C, 0, 10, 40},     {0x641C, 0, 10, 1023},
    {0x6420, 0, 32, 8},       {0x6424, 0, 32, 0x3F5F7EBF}, {0x6428, 0, 32, 0x10101010}, {0x642C, 0, 32, 0x30B},
    {0x6430, 0, 32, 0x640000}, {0x6434, 0, 32, 0x10101010}, {0x6438, 0, 32, 0x30B}, {0x643C, 0, 32, 0x640000},
    {0x6440, 0, 12, 0x90},    {0x6444, 0, 18, 0x9000}, {0x6444, 30, 2, 0},      {0x6448, 0, 8, 0x20},
    {0x6448, 8, 8, 0xA0},     {0x6454, 0, 32, 0x803FF}, {0x6458, 0, 32, 0x803FF}, {0x645C, 0, 32, 0x13250},
    {0x6468, 4, 1, 0},        {0x644C, 0, 32, 0},      {0x6450, 0, 32, 0},      {0x6470, 0, 32, 0x1FFFFF},
};
// clang-format on

}  // namespace

// c matters only up to sensitivity 512 and d only above it. For b 1000, c 0, d 2 the result is 500
// at s 256, 750 at 384, 1000 at 512 and 2000 at 1024.
int32_t priv_PulldownGlobalDataAnalyzer_Scale(int32_t s, int32_t b, int32_t c, int32_t d) {
  if (s > 512) return static_cast<int32_t>(b + ((static_cast<i64>(b) * d * (s - 512)) >> 10));
  // A negative c enlarges the base: b 20 with c -1 gives e 40. Multiplying by the power of two
  // avoids shifting a negative b to the left.
  const i64 e = c >= 0 ? (static_cast<i64>(b) >> c) : (static_cast<i64>(b) * (i64{1} << -c));
  // Just above 256 this starts from e / 2, where the last branch ends, and at 512 the added term
  // is exactly b - e / 2, which gives b back.
  if (s > 256) return static_cast<int32_t>(e / 2 + (((s - 256) * (b - e / 2)) >> 8));
  return static_cast<int32_t>((s * e) >> 9);
}

int InitPulldownParams(tag_HKD_DEVICE_INFO*, uint32_t engine, M450CDStruct* state, M450CDParamsStruct* params) {
  if (engine != kEngine) return HFW_PD_BAD_ENGINE;
  if (!state || !params) return HFW_PD_NULL;
  // Zeroed histories act as earlier fields without any difference. Minima over them stay 0 until
  // enough fields have passed, so the pattern tests that need large earlier values cannot fire at
  // the start.
  std::memset(state, 0, sizeof *state);
  for (uint32_t w = 0; w < HFW_PD_PARAM_WORDS; ++w) {
    // Words 52, 56, 60, 64, 68 and 69 keep the caller's content. Word 69 is the reset request, so
    // the caller has to set it before the first analysis.
    if (kDefaults[w] != kKeep) params->word[w] = kDefaults[w];
  }
  return HFW_PD_OK;
}

int InitPulldownRegs(tag_HKD_DEVICE_INFO* dev, uint32_t engine) {
  if (engine != kEngine) return HFW_PD_BAD_ENGINE;
  for (const RegField& r : kRegs) {
    // Whole-word rows replace the register; the others change their own bits only. The rows for
    // 0x644C and 0x6450 clear the window, so SetPulldownWindow has to be called after this
    // function.
    if (r.width == 32) hfw_reg_write(dev, r.offset, r.value);
    else hfw_reg_write_field(dev, r.offset, r.shift, r.width, r.value);
  }
  return HFW_PD_OK;
}

int SetPulldownWindow(tag_HKD_DEVICE_INFO* dev, uint32_t engine, const HFW_PD_WINDOW* window) {
  if (engine != kEngine) return HFW_PD_BAD_ENGINE;
  if (!window) return HFW_PD_NULL;
  // Horizontal edges take 14 bits and vertical ones 12, with left and top in the low half of their
  // word and right and bottom from bit 16.
  hfw_reg_write_field(dev, HFW_PD_WINDOW_H, 0, 14, window->left);
  hfw_reg_write_field(dev, HFW_PD_WINDOW_H, 16, 14, window->right);
  hfw_reg_write_field(dev, HFW_PD_WINDOW_V, 0, 12, window->top);
  hfw_reg_write_field(dev, HFW_PD_WINDOW_V, 16, 12, window->bottom);
  return HFW_PD_OK;
}

void priv_PulldownGlobalDataAnalyzer_SaveFieldCounters(tag_HKD_DEVICE_INFO* dev, uint32_t engine, M450CDStruct* st) {
  for (uint32_t set = 0; set < PD_SETS; ++set) {
    for (uint32_t bin = 0; bin < 4; ++bin) {
      // The four bins of a set are consecutive 32-bit registers. The analysis and the still
      // detector work from these copies, so both see the same field's values.
      st->counters[set][bin] = static_cast<int32_t>(hfw_reg_read(dev, HFW_PD_SET_REG[set] + 4 * bin));
    }
  }
  st->global_sum = static_cast<int32_t>(hfw_reg_read(dev, HFW_PD_GLOBAL_SUM) & 0x1FFFFFFu);
  // The engine moves the event ids in steps of 0x4000: for engine 1 the first id is 0x2C27 +
  // 0x4000 = 0x6C27.
  const uint32_t lane = 0x4000u * (engine & 3u);
  const uint32_t first[] = {PD_SET_C, PD_SET_B, PD_SET_A};
  const uint32_t second[] = {PD_SET_I, PD_SET_H, PD_SET_G};
  uint32_t id = 0x2C27;
  for (uint32_t set : first) {
    for (uint32_t bin = 0; bin < 4; ++bin)
      hkd_log_SwEvent(dev, (id++) + lane, static_cast<uint32_t>(st->counters[set][bin]));
  }
  // The first twelve events end at 0x2C32, so the id is set anew here; counting on would start the
  // second group at 0x2C33. Sets D, E and F are read but not logged.
  id = 0x2C34;
  for (uint32_t set : second) {
    for (uint32_t bin = 0; bin < 4; ++bin)
      hkd_log_SwEvent(dev, (id++) + lane, static_cast<uint32_t>(st->counters[set][bin]));
  }
}

namespace {

// One field's analysis: the state, the tuning words, the field's counter
// sets and the quantities its steps hand on.
struct Analysis {
  // Borrowed from the caller. The set and history pointers below refer into this same record, so
  // history rows show earlier fields only until move_histories runs.
  M450CDStruct* st;
  const int32_t* w;
  int32_t reset_request;
  int32_t s = 0;
  Scaler f{0};
  const int32_t* A = nullptr;
  const int32_t* B = nullptr;
  const int32_t* C = nullptr;
  const int32_t (*A1)[4] = nullptr;  // A1 = prev_a[0], ...
  const int32_t (*B1)[4] = nullptr;
  const int32_t (*C1)[4] = nullptr;
  // Per-field quantities.
  i64 m_[3] = {};
  // Filled by per_field_quantities: d5, e6 and e7 compare bin 3 of sets B and C across
  // neighbouring fields, WB and WC are weighted sums, SA is the plain sum of set A and L the
  // smaller of WB and WC.
  i64 d5 = 0, e6 = 0, e7 = 0, WB = 0, WC = 0, SA = 0, L = 0, Dmax = 0;
  // Figures over the SA history: maxima of the latest three and nine fields, the median of three,
  // minima over indices 1-4 and 6-9, and M, the minimum over 0-4.
  i64 mx3 = 0, mx9 = 0, med = 0, mn14 = 0, mn69 = 0, M = 0;
  i64 t20 = 0, t21 = 0, t22 = 0, t23 = 0, t24 = 0, t25 = 0, q = 0, r = 0;
  // What the steps find.
  int32_t V = 0, nrm = 0, vlm = 0;
  bool big = false, sharp = false, phase1 = false, phase2 = false, passed = false;
  // Set by counted_matches to the state's run counters, with this field at index 0; the steps that
  // read them have to come after it.
  const int32_t* nm = nullptr;
  const int32_t* nmm = nullptr;
};

// Per-field quantities: the weighted sums of the sets, the minima over the
// history, their differences and the scaled thresholds.
void per_field_quantities(Analysis& a) {
  M450CDStruct* st = a.st;
  const int32_t* w = a.w;
  const Scaler& f = a.f;
  const int32_t* A = a.A;
  const int32_t* B = a.B;
  const int32_t* C = a.C;
  const int32_t(*A1)[4] = a.A1;
  const int32_t(*B1)[4] = a.B1;
  const int32_t(*C1)[4] = a.C1;
  // The larger value of the two previous fields, used by counted_matches as the yardstick when
  // motion is low. Bin 3 is left out there too.
  for (int k = 0; k < 3; ++k) a.m_[k] = max2(C1[0][k], C1[1][k]);
  a.d5 = absdiff(C1[0][3], B[3]);
  a.e6 = absdiff(C1[1][3], B1[0][3]);
  a.e7 = absdiff(C[3], B[3]);
  for (int k = 0; k < 4; ++k) {
    // The minimum spans this field and the four before it, one whole 3:2 cycle, so a single quiet
    // field in the cycle is enough to bring it down.
    i64 mc = C[k], ma = A[k];
    for (int j = 0; j < 4; ++j) {
      mc = min2(mc, C1[j][k]);
      ma = min2(ma, A1[j][k]);
    }
    st->min_c[k] = static_cast<int32_t>(mc);
    st->min_a[k] = static_cast<int32_t>(ma);
  }
  // Higher bins weigh more: {3000, 1000, 500, 200} gives 3000 + 4000 + 8000 + 12800 = 27800. The
  // sum is formed in 64 bits because the factor 64 could overflow a 32-bit word.
  const i64 WB = static_cast<i64>(B[0]) + 4 * i64{B[1]} + 16 * i64{B[2]} + 64 * i64{B[3]};
  const i64 WC = static_cast<i64>(C[0]) + 4 * i64{C[1]} + 16 * i64{C[2]} + 64 * i64{C[3]};
  const i64 SA = static_cast<i64>(A[0]) + A[1] + A[2] + A[3];
  a.WB = WB;
  a.WC = WC;
  a.SA = SA;
  a.L = min2(WB, WC);
  st->wb[0] = static_cast<int32_t>(WB);
  st->wc[0] = static_cast<int32_t>(WC);
  st->sa[0] = static_cast<int32_t>(SA);
  st->l[0] = static_cast<int32_t>(a.L);
  // Index 1 is the previous field, since the last analysis ended by shifting. D is thus the
  // distance between this field's WB and the previous field's WC.
  const i64 D = WB - st->wc[1] >= 0 ? WB - st->wc[1] : st->wc[1] - WB;
  st->d[0] = static_cast<int32_t>(D);
  a.Dmax = max_of(st->d, 0, 4);
  a.mx3 = max_of(st->sa, 0, 2);
  a.mx9 = max_of(st->sa, 0, 8);
  // Median of three without sorting. For 20000, 10, 20000 it is max(10, 20000) = 20000, so one
  // repeated field does not pull the reference down.
  a.med = max2(min2(st->sa[0], st->sa[1]), min2(max2(st->sa[0], st->sa[1]), st->sa[2]));
  // This field is left out so that SA can be compared with its four predecessors. Indices 6-9 are
  // the same stretch one five-field cycle earlier.
  a.mn14 = min_of(st->sa, 1, 4);
  a.mn69 = min_of(st->sa, 6, 9);
  a.M = min2(SA, a.mn14);
  st->m[0] = static_cast<int32_t>(a.M);
  a.t20 = f(w[20], 0, 4);
  a.t21 = f(w[21], 0, 4);
  a.t22 = f(w[22], 0, 4);
  a.t23 = f(w[23], 0, 2);
  a.t24 = f(w[24], 0, 2);
  a.t25 = f(w[25], 0, 2);
  // Factor and offset for less(). At sensitivity 512 they are 256 and 50; a higher sensitivity
  // lowers them, down to 128 and 0, so that smaller differences count.
  a.q = max2(128, 2 * i64{w[18]} - f(w[18], 0, 2));
  a.r = max2(0, 2 * i64{w[17]} - f(w[17], 0, 2));
}

// 1. The 2:2 alternation count and its timer.
void alternation_22(const Analysis& a) {
  M450CDStruct* st = a.st;
  const i64 WB = a.WB, WC = a.WC;
  const int32_t* w = a.w;
  // The count follows a ten-field period of six small L values and four large ones. The first test
  // fires on the last small field, the second on the first small field of the next period, five
  // fields later.
  const i64 maxL05 = max_of(st->l, 0, 5), minL69 = min_of(st->l, 6, 9);
  const i64 maxL69 = max_of(st->l, 6, 9), minL14 = min_of(st->l, 1, 4);
  if (2 * maxL05 < minL69 && WB < WC && st->wc[5] < st->wb[5] && w[19] < minL69) {
    st->alt22_count = st->alt22_count < 16 ? st->alt22_count + 1 : 16;
    st->alt22_timer = 10;
  } else if (2 * maxL69 < minL14 && WC < WB && st->wb[5] < st->wc[5] && w[19] < minL14) {
    st->alt22_count = st->alt22_count < 16 ? st->alt22_count + 1 : 16;
    st->alt22_timer = 5;
  } else if (--st->alt22_timer < 0) {
    // A timer of 10 survives ten fields without a hit and the eleventh clears the count. As hits
    // in a steady pattern are five fields apart, the count then keeps growing.
    st->alt22_timer = 0;
    st->alt22_count = 0;
  }
}

// 2. The 3:2 pattern timer V.
void pattern32_timer(Analysis& a) {
  M450CDStruct* st = a.st;
  const i64 SA = a.SA, mn14 = a.mn14, mn69 = a.mn69, med = a.med, t22 = a.t22;
  // At sensitivity 512 and above the scaled 256 stays 256, k is 0 and the median condition below
  // always holds. At 0, k is 256 and the median has to reach the maximum.
  const i64 k = max2(0, 256 - a.f(256, 1, 0));
  const i64 SA5 = st->sa[5], M3 = st->m[3];
  // pa looks for a dip of SA now and five fields ago, below 7/8 of the fields between. pb and pc
  // accept other dip shapes but need SA under the scaled word 22.
  const bool pa = 8 * SA < 7 * mn14 && 8 * SA5 < 7 * mn14 && 8 * SA5 < 7 * mn69;
  const bool pb = SA < t22 && 2 * SA < mn14 && 4 * M3 < med && M3 < t22;
  const bool pc = SA < t22 && 4 * SA < 3 * mn14 && 4 * SA5 < 3 * mn14;
  // A hit reloads five fields, so V bridges one cycle, and V == 5 tells later steps that the
  // pattern was seen on this very field.
  if (med * 256 >= k * a.mx3 && (pa || pb || pc)) st->pattern32_timer = 5;
  else if (st->pattern32_timer > 0) --st->pattern32_timer;
  a.V = st->pattern32_timer;
}

// x must stay clearly below y, not just below it. At sensitivity 512 this is (x + 50) * 256 < 128
// * y, so x = 100 needs y above 300.
bool less(const Analysis& a, i64 x, i64 y) { return (x + a.r) * a.q < 128 * y; }

// 3., 4. Scene flags and alternation flags.
void scene_and_alternation_flags(Analysis& a) {
  const int32_t* B = a.B;
  const int32_t* C = a.C;
  const int32_t(*B1)[4] = a.B1;
  const int32_t(*C1)[4] = a.C1;
  const i64 d5 = a.d5;
  // A large bin 3 difference to the previous field with little difference inside this one. In
  // counted_matches it can count a passed match by itself when the sensitivity is above 256.
  a.big = d5 > 1500 && a.e7 <= d5 / 4 && (C1[0][3] < B[3] || a.e6 > 1500);
  // Excludes big by construction. It makes match_test fail, so such a field never counts as a
  // match.
  a.sharp = !a.big && d5 > 300 && 2 * d5 >= max2(B[3], C1[0][3]);
  // Bin 0 of B and C has to swap order on four successive fields. phase2 is the same alternation
  // one field out of step, and entry_22 needs the phase that agrees with its match runs.
  a.phase1 =
      less(a, C[0], B[0]) && less(a, B1[0][0], C1[0][0]) && less(a, C1[1][0], B1[1][0]) && less(a, B1[2][0], C1[2][0]);
  a.phase2 =
      less(a, B[0], C[0]) && less(a, C1[0][0], B1[0][0]) && less(a, B1[1][0], C1[1][0]) && less(a, C1[2][0], B1[2][0]);
}

// 5. Motion counters.
void motion_counters(Analysis& a) {
  M450CDStruct* st = a.st;
  const i64 SA = a.SA, WB = a.WB, WC = a.WC, t20 = a.t20;
  // The two counters measure unbroken runs: one field over a limit puts them back to 0. The
  // comparisons are strict, so limits scaled to 0 let nothing count.
  st->no_real_motion = SA < t20 && st->sa[1] < t20 && WC < a.t23 && WB < a.t23 ? clamp255(st->no_real_motion + 1) : 0;
  st->very_low_motion = SA < a.t21 && WC < a.t24 && WB < a.t24 ? clamp255(st->very_low_motion + 1) : 0;
  st->low_motion = SA < a.t22 && WC < a.t25 ? 1 : 0;
  a.nrm = st->no_real_motion;
  a.vlm = st->very_low_motion;
}

// 6. The match test: does the field match the one two before it?
bool match_test(const Analysis& a) {
  const M450CDStruct* st = a.st;
  const int32_t* w = a.w;
  const Scaler& f = a.f;
  const int32_t* A = a.A;
  const int32_t* B = a.B;
  const int32_t* C = a.C;
  const int32_t(*C1)[4] = a.C1;
  const i64 WB = a.WB, WC = a.WC, M = a.M;
  const int32_t nrm = a.nrm;
  const int32_t* mnC = st->min_c;
  // min_c covers five fields, so this rejects only when some bin had no quiet field in the whole
  // cycle. For bins 2 and 3 the limit rises with the level of the pictures.
  bool fail = mnC[0] >= f(w[0], 0, 2) || mnC[1] >= f(w[1], 0, 2) ||
              mnC[2] >= f(max2(max2(B[2], C1[0][2]) / 128, w[2]), 0, 2) ||
              mnC[3] >= f(max2(max2(B[3], C1[0][3]) / 128, w[3]), 0, 2);
  fail = fail || (nrm == 0 && WC > f(max2(WB, st->wc[1]) + a.Dmax, 0, 2));
  // output_mode still belongs to the previous field here, because PulldownStaticDetect runs after
  // the analysis.
  fail = fail || (st->output_mode == 3 && WC > f(280, 1, 4));
  fail = fail || (st->alt22_count >= 2 && st->alt22_timer > 0 && WC > w[19]);
  fail = fail || a.sharp;
  // Stays true when there is no 3:2 pattern and no_real_motion is counting; then the rejections
  // above alone decide.
  bool match = true;
  if (a.V != 0) {
    if (M < f(3000, 1, 4)) {
      // The limit for bin 3 follows the activity in set A but is held between 10 and 300.
      const i64 x = min2(max2(A[3] / 16, 10), 300);
      match = C[0] <= f(1700, 2, 2) && C[1] <= f(500, 1, 2) && C[2] <= f(50, 0, 2) && C[3] <= f(x, 1, 2);
    } else {
      match = WC <= WB && WC <= f(w[19], -1, 16);
    }
  } else if (nrm == 0) {
    // At sensitivity 512 this is WC <= WB; at 1024 the factor is 24 and WC may reach one and a
    // half times WB.
    match = 16 * WC <= f(16, 0, 1) * WB &&
            C[0] + max2(0, 48 - f(48, 0, 2)) <= f((2 * i64{B[0]} + A[0]) / 256 + 5, 0, 6) &&
            C[1] <= f((2 * i64{B[1]} + A[1]) / 256 + 5, 0, 4) && C[2] <= f((2 * i64{B[2]} + A[2]) / 256 + 2, 0, 4) &&
            C[3] <= f(max2(8, (2 * i64{B[3]} + A[3]) / 256), 0, 4);
  }
  return !fail && match;
}

// 7. Counted matches: a passed match with small differences.
void counted_matches(Analysis& a) {
  M450CDStruct* st = a.st;
  const int32_t* w = a.w;
  const Scaler& f = a.f;
  const int32_t* A = a.A;
  const int32_t* C = a.C;
  const i64* m_ = a.m_;
  bool counted = false;
  if (a.passed) {
    bool small;
    if (!st->low_motion) {
      // With normal motion the limits follow set A, with the tuning words as floors. With low
      // motion they are three quarters of the two previous fields' values, as set A then gives
      // little to measure against.
      small = C[0] <= f(max2(A[0] / 128, w[4]), 2, 3) && C[1] <= f(max2(A[1] / 128, w[5]), 1, 3) &&
              C[2] <= f(max2(A[2] / 128, w[6]), 0, 4) && C[3] <= f(max2(A[3] / 8, w[7]), 0, 4);
    } else {
      small = C[0] <= f(max2(96 * m_[0] / 128, w[8]), 0, 2) && C[1] <= f(max2(96 * m_[1] / 128, w[9]), 0, 2) &&
              C[2] <= f(max2(96 * m_[2] / 128, w[10]), 0, 2);
    }
    counted = small || (a.vlm != 0 && C[0] <= f(max2(112 * m_[0] / 128, w[11]), 0, 2)) || (a.big && a.s > 256);
  }
  if (counted) {
    // Exactly one of the two runs is non-zero for a field, and the other restarts at 0. nm[0] == 1
    // with nmm[1] == 1 therefore means a first match right after a single mismatch.
    st->nxt_match[0] = clamp255(i64{st->nxt_match[1]} + 1);
    st->nxt_mismatch[0] = 0;
  } else {
    st->nxt_match[0] = 0;
    st->nxt_mismatch[0] = clamp255(i64{st->nxt_mismatch[1]} + 1);
  }
  a.nm = st->nxt_match;
  a.nmm = st->nxt_mismatch;
}

// 8. Lock counters.
void lock_counters(const Analysis& a) {
  M450CDStruct* st = a.st;
  const int32_t* w = a.w;
  const Scaler& f = a.f;
  const i64 SA = a.SA, WB = a.WB, WC = a.WC;
  // A lock is a field whose SA is small and under a quarter of the latest three fields' maximum,
  // backed by two matches in a row or small WB and WC. The last term rejects a low-motion field in
  // 3:2 that stands out above its predecessors.
  const bool lock = SA < f(w[12], 0, 3) && 4 * SA < a.mx3 &&
                    (a.nm[0] >= 2 || (WC < f(w[13], 0, 3) && WB < f(w[13], 0, 3))) &&
                    !(st->low_motion && st->mode_is_32 != 0 && a.V != 5 && 2 * a.mn14 + 10 < SA);
  if (lock) {
    st->lk_match = clamp255(i64{st->lk_match} + 1);
    st->lk_mismatch = 0;
  } else {
    st->lk_match = 0;
    // Also the position in the 3:2 cycle: four unlocked fields between two locks bring it to 4,
    // which entry_32 looks for and tracking_32 steps by.
    st->lk_mismatch = clamp255(i64{st->lk_mismatch} + 1);
  }
}

// 9. Runs of repeat fields and of other fields.
void repeat_runs(const Analysis& a) {
  M450CDStruct* st = a.st;
  const int32_t* w = a.w;
  const Scaler& f = a.f;
  const i64 SA = a.SA;
  // The reference spans nine fields, so a standstill does not count for ever. With SA 10 after
  // motion, eight repeats qualify; the ninth sees only tens, and 40 < 10 fails.
  const bool repeat = SA < f(w[14], 0, 3) && 4 * SA < a.mx9 && a.WC < f(w[15], 0, 3) && a.WB < f(w[15], 0, 3);
  if (repeat) {
    if (st->repeat_run == 0) {
      // Has to be saved before other_run is cleared below, since animation() judges the gap in
      // front of the current run.
      st->other_before_run = st->other_run;
      st->repeat_run = 1;
    } else {
      st->repeat_run = clamp255(i64{st->repeat_run} + 1);
    }
    st->other_run = 0;
  } else {
    // Only the first other field after a run records its length; later ones would store the 0
    // written on the next line.
    if (st->other_run == 0) st->last_repeat_run = st->repeat_run;
    st->repeat_run = 0;
    st->other_run = clamp255(i64{st->other_run} + 1);
  }
}

// 10. Animation.
void animation(M450CDStruct* st) {
  if (!st->mode_is_animation && st->other_before_run == 2) {
    const int32_t lr = st->last_repeat_run, cr = st->repeat_run;
    // Tested on every field while the current run grows, so the pair 2-4 fires when the run
    // reaches its fourth field.
    if ((lr == 2 && cr == 4) || (lr == 4 && cr == 2) || (lr == 6 && cr == 5) || (lr == 5 && cr == 6) ||
        (lr == 3 && cr == 3)) {
      st->mode_is_animation = 3;
      st->mode_is_32 = 0;
      st->mode_is_22 = 0;
    }
  } else if (st->mode_is_animation) {
    // A gap longer than two fields or a repeat run that is too short hands over to 3:2 at level 2;
    // a repeat run above six fields drops animation without a successor.
    if (st->other_run > 2 || st->last_repeat_run < 2) {
      st->mode_is_animation = 0;
      st->mode_is_32 = 2;
    } else if (st->repeat_run > 6) {
      st->mode_is_animation = 0;
    }
  }
}

// 11. 3:2 entry.
void entry_32(M450CDStruct* st) {
  if (st->mode_is_animation) return;
  // The first locked field after exactly four unlocked ones closes a five-field cycle. Coming from
  // 2:2 it starts at level 2, otherwise at 3.
  if (st->lk_match == 1 && st->prev_lk_mismatch == 4) {
    if (st->mode_is_22) {
      st->mode_is_32 = 2;
      st->mode_is_22 = 0;
    } else {
      st->mode_is_32 = 3;
    }
  } else if (st->lk_match == 1 && st->mode_is_22) {
    st->mode_is_32 = 2;
    st->mode_is_22 = 0;
  }
  // Taking off five keeps the position within the cycle, 15 becoming 10, and keeps the count among
  // the cases tracking_32 handles.
  if (st->mode_is_32 && st->lk_mismatch > 14) st->lk_mismatch -= 5;
}

// 12. 2:2 entry.
void entry_22(const Analysis& a) {
  M450CDStruct* st = a.st;
  const int32_t* nm = a.nm;
  const int32_t* nmm = a.nmm;
  if (!a.reset_request && !st->mode_is_animation && !st->mode_is_32 && a.vlm <= 2) {
    // Needs five fields whose runs all have length 1, match and mismatch in turn. Other cadences,
    // a reset request or more than two very quiet fields block it.
    if (a.phase1 && nm[0] == 1 && nmm[1] == 1 && nm[2] == 1 && nmm[3] == 1 && nm[4] == 1) st->mode_is_22 = 3;
    else if (a.phase2 && nmm[0] == 1 && nm[1] == 1 && nmm[2] == 1 && nm[3] == 1 && nmm[4] == 1) st->mode_is_22 = 3;
  }
}

// 13. Cancellation; false where an animation lock decides the pairing itself.
bool cancellation(const Analysis& a) {
  M450CDStruct* st = a.st;
  const int32_t* w = a.w;
  const Scaler& f = a.f;
  const int32_t* nm = a.nm;
  // The floor of 2 keeps the limit from reaching 0 at low sensitivity. With the default words at
  // 512 the three limits of this function are 2, 8 and 10.
  if (a.vlm > max2(2, f(w[26], 0, 64))) st->mode_is_22 = 0;
  if (a.nrm > max2(2, f(w[27], 0, 64))) {
    st->mode_is_32 = 0;
    st->mode_is_22 = 0;
  }
  const i64 limit = max2(2, f(w[28], 0, 64));
  // Many matches without a lock mean that the cadence no longer shows. Only one mode is dropped,
  // animation before 3:2 before 2:2, and tracking then continues with what is left.
  if (nm[0] > limit && st->lk_mismatch > limit) {
    if (st->mode_is_animation) st->mode_is_animation = 0;
    else if (st->mode_is_32) st->mode_is_32 = 0;
    else st->mode_is_22 = 0;
  } else if (st->mode_is_animation) {
    st->mode = nm[0] ? 1 : (nm[1] ? 2 : 0);
    return false;
  }
  return true;
}

// 14. 2:2 tracking.
void tracking_22(const Analysis& a) {
  M450CDStruct* st = a.st;
  const int32_t* nm = a.nm;
  const int32_t* nmm = a.nmm;
  if (st->mode_is_22 == 0 || a.reset_request) {
    // Also the ordinary path when no cadence is active, so the pairing is 0 then.
    st->mode = st->mode_is_22 = st->mode_is_32 = st->mode_is_animation = 0;
  } else if (nm[0] == 1 && nmm[1] == 1) {
    st->mode = 1;
    st->mode_is_22 = 3;
  } else if (nmm[0] == 1 && nm[1] == 1) {
    st->mode = 2;
    st->mode_is_22 = 3;
  } else if (st->mode_is_22 == 3) {
    // The first break in the alternation lowers the level from 3 to 2 but keeps a pairing; further
    // breaks reach the countdown below, and a regular field restores 3.
    st->mode_is_22 = 2;
    st->mode = nm[1] == 0 ? 3 : 2;
  } else if (a.V == 0 && a.L < a.f(10, 0, 4) &&
             (((nm[0] & 1) == (nm[2] & 1) && (nm[0] & 1) == (nm[4] & 1)) ||
              ((nm[1] & 1) == (nm[3] & 1) && (nm[1] & 1) == (nm[5] & 1)))) {
    // The alternation is broken, but with no 3:2 pattern and small L the run lengths still agree
    // in parity two and four fields back, so the level is kept.
    st->mode = nm[0] ? 1 : 2;
  } else if (nm[0] && nm[1] && a.WC < a.t23) {
    st->mode = 1;
    st->mode_is_22 = 2;
  } else {
    st->mode = 0;
    --st->mode_is_22;
  }
  if (st->mode_is_22 == 0) st->mode = 0;
}

// 15. 3:2 tracking along the five-field cycle.
void tracking_32(const Analysis& a) {
  M450CDStruct* st = a.st;
  const int32_t* nm = a.nm;
  int32_t& state = st->mode_is_32;
  // The unlocked count gives the place in the cycle: 0, 5 and 10 are where a lock is due. Level 1
  // is doubt: a miss there ends 3:2, while a match can restore 2.
  switch (st->lk_mismatch) {
    case 0:
    case 5:
    case 10:
      if (state == 3 && st->lk_mismatch != 5) {
        st->mode = 1;
      } else if (nm[0] == 0) {
        if (state == 1) {
          state = 0;
          st->mode = 0;
        } else {
          state = 1;
          st->mode = nm[1] ? 2 : (nm[2] ? 3 : 0);
        }
      } else {
        st->mode = 1;
        if (state == 1 && (a.V == 5 || a.SA < a.f(min2(a.mx3 / 2, a.w[16]), 0, 2))) {
          state = 2;
          // Restarts the cycle at this field. lock_counters counts on from this value, so the
          // correction carries over to the next field.
          st->lk_mismatch = 0;
        }
      }
      break;
    case 1:
    case 6:
    case 11:
    case 3:
    case 8:
    case 13: {
      // A match one step early moves the position on: at 6 (6 % 5 = 1) it becomes 2, at 8 it
      // becomes 4, the places where the next group of cases expects a match.
      const int32_t at_lock = (st->lk_mismatch % 5 == 1) ? 2 : 4;
      if (state == 1) {
        if (nm[0] == 1) {
          st->mode = 1;
          state = 2;
          st->lk_mismatch = at_lock;
        } else {
          st->mode = at_lock == 2 ? 3 : 0;
        }
      } else if (nm[1]) {
        st->mode = 2;
      } else if (nm[0] == 1) {
        st->mode = 1;
        state = 2;
        st->lk_mismatch = at_lock;
      } else {
        state = 1;
        st->mode = nm[2] ? 3 : 0;
      }
      break;
    }
    case 2:
    case 4:
    case 7:
    case 9:
    case 12:
    case 14:
      if (nm[0]) {
        st->mode = 1;
        if (state == 1) state = 2;
      } else if (state == 1) {
        state = 0;
        st->mode = 0;
      } else if (nm[2]) {
        state = 1;
        st->mode = 3;
      } else if (nm[1]) {
        state = 2;
        st->mode = 2;
        // The match came one field ago, so the position is set to the one after a match, whatever
        // it was before.
        st->lk_mismatch = 3;
      } else {
        state = 1;
        st->mode = 0;
      }
      break;
    default:
      state = 0;
      st->mode = 0;
      break;
  }
}

// 16. The pairing-3 hold.
void pairing3_hold(M450CDStruct* st, const int32_t* w) {
  // With word 29 at 6, a second pairing 3 within five fields of the first cancels the cadence; on
  // the sixth the count reaches 7 and a new hold starts instead.
  if (st->pairing3_hold == 0) {
    if (st->mode == 3) st->pairing3_hold = 1;
  } else if (++st->pairing3_hold > w[29]) {
    st->pairing3_hold = st->mode == 3 ? 1 : 0;
  } else if (st->mode == 3) {
    st->pairing3_hold = 1;
    st->mode = st->mode_is_22 = st->mode_is_32 = 0;
  }
}

// 17. Histories move on by one field.
void move_histories(const Analysis& a) {
  M450CDStruct* st = a.st;
  // Copies from the oldest row down, so no row is overwritten before it has been passed on. The
  // current counters go into row 0 afterwards.
  for (size_t k = 4; k > 0; --k) {
    std::memcpy(st->prev_a[k], st->prev_a[k - 1], sizeof st->prev_a[k]);
    std::memcpy(st->prev_b[k], st->prev_b[k - 1], sizeof st->prev_b[k]);
    std::memcpy(st->prev_c[k], st->prev_c[k - 1], sizeof st->prev_c[k]);
  }
  std::memcpy(st->prev_a[0], a.A, sizeof st->prev_a[0]);
  std::memcpy(st->prev_b[0], a.B, sizeof st->prev_b[0]);
  std::memcpy(st->prev_c[0], a.C, sizeof st->prev_c[0]);
  shift(st->nxt_match);
  shift(st->nxt_mismatch);
  shift(st->wc);
  shift(st->wb);
  shift(st->d);
  shift(st->m);
  shift(st->sa);
  shift(st->l);
  // Taken last so that it includes the corrections made by entry_32 and tracking_32.
  st->prev_lk_mismatch = st->lk_mismatch;
}

}  // namespace

void priv_PulldownGlobalDataAnalyzer_DoAnalysis(uint32_t, M450CDStruct* st, const M450CDParamsStruct* params,
                                                int32_t reset_request) {
  Analysis a{st, params->word, reset_request};
  // Read anew for every field, so a changed sensitivity word takes effect with the next analysis.
  a.s = a.w[HFW_PD_SENSITIVITY];
  a.f = Scaler{a.s};
  a.A = st->counters[PD_SET_A];
  a.B = st->counters[PD_SET_B];
  a.C = st->counters[PD_SET_C];
  a.A1 = st->prev_a;
  a.B1 = st->prev_b;
  a.C1 = st->prev_c;
  // Has to come first: the later steps read its quantities and the index 0 entries it stores. The
  // state's histories move only at the end, so index 1 means the previous field in all steps.
  per_field_quantities(a);
  alternation_22(a);
  pattern32_timer(a);
  scene_and_alternation_flags(a);
  motion_counters(a);
  a.passed = match_test(a);
  counted_matches(a);
  lock_counters(a);
  repeat_runs(a);
  animation(st);
  entry_32(st);
  entry_22(a);
  // False means that cancellation has already set the mode from the animation lock, and neither
  // tracker may overwrite it.
  const bool tracked = cancellation(a);
  if (tracked && st->mode_is_32 == 0) {
    tracking_22(a);
  } else if (tracked) {
    tracking_32(a);
  }
  pairing3_hold(st, a.w);
  move_histories(a);
}

int PulldownStaticDetect(tag_HKD_DEVICE_INFO* dev, uint32_t engine, M450CDStruct* st) {
  if (engine != kEngine) return HFW_PD_BAD_ENGINE;
  if (!st) return HFW_PD_NULL;
  const uint32_t cfg = hfw_reg_read(dev, HFW_PD_STILL_CONFIG);
  // The threshold is itself a counter, bin 3 of the chosen set. A configuration of 0x13250 selects
  // set C, a hold of 5, set G bin 3 as activity and one counted field.
  const int32_t threshold = motion_set(st, cfg & 7u)[3];
  const uint32_t aset = (cfg >> 8) & 3u;
  const int32_t* activity_set =
      aset == 0 ? st->counters[PD_SET_A] : (aset == 2 ? st->counters[PD_SET_G] : st->counters[PD_SET_D]);
  const int32_t activity = activity_set[(cfg >> 12) & 3u];
  st->still_flag[2] = st->still_flag[1];
  st->still_flag[1] = st->still_flag[0];
  // Loading the hold blocks still detection at once. As it is counted down at the end, a hold of 3
  // blocks this field and the next two.
  if (static_cast<int64_t>(hfw_reg_read(dev, HFW_PD_STILL_MOTION) & 0x1FFFFFu) < threshold) {
    st->still_hold = static_cast<int32_t>((cfg >> 4) & 7u);
  }
  if (activity < 11 && st->still_hold == 0) {
    const int32_t needed = static_cast<int32_t>((cfg >> 16) & 7u);
    // The field that completes the count is not yet still; with 2 needed, the third quiet field is
    // the first to raise the flag.
    if (st->still_count < needed) {
      ++st->still_count;
      st->still_flag[0] = 0;
    } else {
      st->still_flag[0] = 1;
    }
  } else {
    st->still_count = 0;
    st->still_flag[0] = 0;
  }
  st->output_mode = st->mode;
  // The previous field was still and this one is not. The flags move on each field, so pairing 3
  // lasts one field, and a pairing found by the analysis is never replaced.
  if (st->still_flag[1] && !st->still_flag[0] && st->mode == 0) st->output_mode = 3;
  if (st->still_hold > 0) --st->still_hold;
  return HFW_PD_OK;
}

int PulldownGlobalDataAnalyzer(tag_HKD_DEVICE_INFO* dev, uint32_t engine, M450CDStruct* state,
                               M450CDParamsStruct* params) {
  if (engine != kEngine) return HFW_PD_BAD_ENGINE;
  if (!state || !params) return HFW_PD_NULL;
  // The order matters: the analysis needs the fresh counters, and the still detector needs the
  // mode the analysis leaves to derive the logged output_mode.
  priv_PulldownGlobalDataAnalyzer_SaveFieldCounters(dev, engine, state);
  priv_PulldownGlobalDataAnalyzer_DoAnalysis(engine, state, params, params->word[HFW_PD_RESET_REQUEST]);
  PulldownStaticDetect(dev, engine, state);
  hkd_log_SwEvent(dev, HFW_PD_EVENT_OUTPUT, static_cast<uint32_t>(state->output_mode));
  return HFW_PD_OK;
}
