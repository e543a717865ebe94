// The VBI data slicers and their helpers.
#include "hwaccess/hfw/vbi/hfw_vbi.h"

#include <climits>

HFW_VBI_CC_SEARCH g_VBI_CC_SEARCH[2];
uint32_t g_VBI_GEMSTAR_START[2];
uint32_t g_VBI_GEMSTAR_SINGLE_START;
uint32_t g_VBI_WSS_START;

namespace {

int32_t sum(const uint8_t* x, int32_t first, int32_t last) {
  int32_t s = 0;
  for (int32_t i = first; i <= last; ++i) s += x[i];
  return s;
}

bool odd_parity(uint32_t byte) { return GetParity(static_cast<uint8_t>(byte)) == 1; }

// ---- The run-in search of the GemStar and teletext slicers -------------------------------------

// Crests and troughs of a running sum of the last `window` samples (from
// the first sample on), reported when complete with their position (the
// sample less `offset`) and value.
struct Extrema {
  enum Kind { kNone, kCrest, kTrough };
  int32_t offset;
  int32_t window;
  const uint8_t* x;
  int32_t first;  // the first sample of the sum
  int32_t s = 0, prev = 0;
  int32_t smax = 0, floor = 0;
  Kind in_progress = kNone;
  int32_t pos = 0, value = 0;

  // The sum at sample i (called for first, first + 1, ...); answers a
  // completed event in kind / at / val, and whether the sum is a new
  // maximum (new_max, with the previous maximum in old_max).
  void step(int32_t i, Kind* kind, int32_t* at, int32_t* val, bool* new_max, int32_t* old_max) {
    *kind = kNone;
    *new_max = false;
    prev = s;
    s += x[i];
    if (i - window >= first) s -= x[i - window];
    if (i == first) {
      smax = s;
      prev = s;
      return;
    }
    const bool rising = s > prev;
    if (in_progress == kCrest) {
      if (rising) {
        pos = i - offset;
        value = s;
      } else {
        *kind = kCrest;
        *at = pos;
        *val = value;
        in_progress = kNone;
      }
    } else if (in_progress == kTrough) {
      if (!rising) {
        pos = i - offset;
        value = s;
      } else {
        *kind = kTrough;
        *at = pos;
        *val = value;
        in_progress = kNone;
      }
    }
    if (in_progress == kNone) {
      if (rising && s > floor && *kind != kCrest) {
        in_progress = kCrest;
        pos = i - offset;
        value = s;
      } else if (!rising && s < floor && *kind != kTrough) {
        in_progress = kTrough;
        pos = i - offset;
        value = s;
      }
    }
    if (s > smax) {
      *new_max = true;
      *old_max = smax;
      smax = s;
      floor = smax - smax / 3;
    }
  }
};

// What a run-in search found.
struct RunIn {
  int32_t count = 0;
  bool has_reference = false;
  int32_t reference = 0;  // position of the reference crest
  int32_t last = 0;       // position of the last event
  int32_t first_crest = 0;
};

// How the GemStar and teletext searches count their events.
struct RunInRules {
  int32_t window, offset;          // the running sum and the position of its sample
  int32_t last_sample;             // the search ends after this sample
  int32_t enough;                  // or when the count reaches this
  int32_t crest_min, crest_max;    // a crest this far after a trough is counted
  int32_t trough_min, trough_max;  // a trough this far after a counted crest is counted
  int32_t close;                   // events closer than this are one (0: none)
  bool against_reference;          // a new maximum clears the count against the reference crest (else the old maximum)
};

RunIn run_in(const uint8_t* x, uint32_t start, const RunInRules& rules) {
  RunIn r;
  Extrema e{rules.offset, rules.window, x, static_cast<int32_t>(start)};
  int32_t R = 0;
  Extrema::Kind last_kind = Extrema::kNone;
  bool last_counted = false;
  for (int32_t i = static_cast<int32_t>(start); i <= rules.last_sample && r.count < rules.enough; ++i) {
    Extrema::Kind kind;
    int32_t at = 0, val = 0, old_max = 0;
    bool new_max = false;
    e.step(i, &kind, &at, &val, &new_max, &old_max);
    const int32_t after = at - r.last;
    if (kind == Extrema::kCrest) {
      if (r.count == 0) {
        r.count = 1;
        r.first_crest = at;
        r.reference = at;
        R = val;
        r.has_reference = true;
        last_counted = true;
      } else if (last_kind == Extrema::kTrough && after >= rules.crest_min && after <= rules.crest_max) {
        ++r.count;
        if (val < R) {
          R = val;
          r.reference = at;
        }
        last_counted = true;
      } else if (last_kind == Extrema::kCrest && after < rules.close) {
        // A second top of the same crest: it only takes its place.
      } else {
        r.count = 0;
        r.reference = at;
        R = val;
        r.has_reference = true;
        last_counted = false;
      }
      r.last = at;
      last_kind = Extrema::kCrest;
    } else if (kind == Extrema::kTrough) {
      const bool after_counted_crest = last_kind == Extrema::kCrest && last_counted;
      if (after_counted_crest && after >= rules.trough_min && after <= rules.trough_max) {
        ++r.count;
        last_counted = true;
      } else {
        // A trough close after anything but a counted crest keeps the count.
        if (after_counted_crest || after >= rules.close) r.count = 0;
        last_counted = false;
      }
      r.last = at;
      last_kind = Extrema::kTrough;
    }
    if (new_max) {
      const int32_t against = rules.against_reference ? R : old_max;
      if ((!rules.against_reference || r.has_reference) && e.s - against > e.s / 3) r.count = 0;
    }
  }
  return r;
}

// GemStar: 28-sample sums up to sample 349, bits of 26.8 samples.
RunIn gemstar_run_in(const uint8_t* x, uint32_t start) {
  return run_in(x, start, RunInRules{28, 14, 349, 4, 19, 33, 18, 33, 10, true});
}

// Teletext: 5-sample sums over samples 1 to 99, bits of 3.9 samples.
RunIn teletext_run_in(const uint8_t* x, uint32_t count) {
  const int32_t last = count > 99 ? 99 : static_cast<int32_t>(count) - 1;
  return run_in(x, 0, RunInRules{5, 2, last, 9, 3, 5, 3, 5, 0, false});
}

// ---- GemStar --------------------------------------------------------------------------------------

// Run-in and framing code, in transmission order.
constexpr uint8_t kGemstarPattern[19] = {1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 0, 1, 1, 1, 0, 1, 1, 0, 1};

int32_t sum17(const uint8_t* x, int32_t q) { return sum(x, q - 8, q + 8); }

int slice_gemstar(const uint8_t* x, uint32_t* out, uint32_t* search_start) {
  const RunIn r = gemstar_run_in(x, *search_start);
  *search_start = 0;
  if (r.count < 3 || r.reference < 8) return HFW_VBI_NO_RUN_IN;
  int32_t level = 7 * sum17(x, r.reference) / 10;
  uint32_t idx = static_cast<uint32_t>(r.count), counted = idx, wrong = 0, k = 0;
  auto position = [&](uint32_t bit) { return (16 * r.last + 437 + 429 * static_cast<int32_t>(bit)) / 16; };
  while (idx < 19) {
    const int32_t s = sum17(x, position(k++));
    const uint8_t bit = s >= level ? 1 : 0;
    const uint8_t expected = kGemstarPattern[idx];
    if (bit == expected) {
      ++counted;
      ++idx;
      continue;
    }
    if (idx < 11 && expected == 1 && idx > 0 && kGemstarPattern[idx - 1] == 0 && bit == 0) {
      ++counted;  // a short run-in: this 0 is the framing code's first bit
      idx = 11;
      continue;
    }
    if (bit == 1) level = s + 1;
    if (++wrong > 2) {
      *out = 0;
      return HFW_VBI_FRAMING_BITS;
    }
    ++idx;
  }
  uint32_t word = 0;
  for (uint32_t b = 0; b < 32; ++b) {
    if (sum17(x, position(k++)) >= level) word |= 1u << b;
  }
  *out = word;
  for (uint32_t byte = 0; byte < 4; ++byte) {
    if (!odd_parity(word >> (8 * byte))) return HFW_VBI_PARITY;
  }
  if (counted == 19 && r.first_crest >= 38) *search_start = static_cast<uint32_t>(r.first_crest - 38);
  return HFW_VBI_OK;
}

// ---- Captions ---------------------------------------------------------------------------------------

constexpr int32_t kCcBit16 = 858;  // the caption bit in 1/16 sample

int32_t cc_window(const uint8_t* x, int32_t q) {
  return sum(x, q - 13, q + 13) - x[q + 8] - x[q + 9] + x[q - 9] + x[q - 8];
}

}  // namespace

int GetParity(uint8_t byte) {
  uint32_t v = byte;
  v ^= v >> 4;
  v ^= v >> 2;
  v ^= v >> 1;
  return static_cast<int>(v & 1u);
}

int Hamming8_4(uint8_t byte, uint8_t* out) {
  // Bits b1 (first, bit 0) to b8: P1 D1 P2 D2 P3 D3 P4 D4; tests A, B, C
  // and D each need an odd number of ones.
  auto bit = [&](int n) { return (byte >> (n - 1)) & 1; };
  const int a = bit(1) ^ bit(2) ^ bit(6) ^ bit(8);
  const int b = bit(2) ^ bit(3) ^ bit(4) ^ bit(8);
  const int c = bit(2) ^ bit(4) ^ bit(5) ^ bit(6);
  const int d = GetParity(byte);
  const int failed = (a ? 0 : 1) | (b ? 0 : 2) | (c ? 0 : 4);
  if (d) {
    *out = byte;
    return failed == 0 ? 0 : 2;
  }
  // One error: the failing tests name the bit (none of A, B, C: P4, b7).
  constexpr int kBitOf[8] = {7, 1, 3, 8, 5, 6, 4, 2};
  *out = static_cast<uint8_t>(byte ^ (1u << (kBitOf[failed] - 1)));
  return 1;
}

int locSineDetection(const uint8_t* x) {
  constexpr int32_t kN = 161;
  int32_t total = 0, squares = 0, s = 0, c = 0;
  for (int32_t i = 0; i < kN; ++i) {
    const int32_t v = x[53 + 2 * i];
    total += v;
    squares += v * v;
    s += v * dft_table_sine[i];
    c += v * dft_table_cos[i];
  }
  const int32_t s10 = s / 1024, c10 = c / 1024;
  const int32_t power = (s10 / kN) * s10 + (c10 / kN) * c10;
  return (squares - 2 * power - (total / kN) * total) / 8 < power ? 1 : 0;
}

int32_t locCordicArctan(int32_t y, int32_t x) {
  static constexpr int32_t kAtan[21] = {823550, 486170, 256879, 130396, 65451, 32757, 16383, 8192, 4096, 2048, 1024,
                                        512,    256,    128,    64,     32,    16,    8,     4,    2,    1};
  constexpr int32_t kPi = 3294199;
  int32_t angle = 0;
  int64_t vx = x, vy = y;
  if (vx < 0) {
    angle = vy < 0 ? -kPi : kPi;
    vx = -vx;
    vy = -vy;
  }
  for (int i = 0; i < 21; ++i) {
    const int64_t nx = vy > 0 ? vx + (vy >> i) : vx - (vy >> i);
    const int64_t ny = vy > 0 ? vy - (vx >> i) : vy + (vx >> i);
    angle += vy > 0 ? kAtan[i] : -kAtan[i];
    vx = nx;
    vy = ny;
  }
  return angle;
}

int32_t locConvertToPhase(int32_t a, int32_t b) {
  // Both scaled so that the larger has 20 significant bits.
  int64_t x = a, y = b;
  const int64_t larger = (x < 0 ? -x : x) > (y < 0 ? -y : y) ? (x < 0 ? -x : x) : (y < 0 ? -y : y);
  if (larger == 0) return 0;
  while (((x < 0 ? -x : x) | (y < 0 ? -y : y)) >= (1 << 20)) {
    x /= 2;
    y /= 2;
  }
  while (((x < 0 ? -x : x) | (y < 0 ? -y : y)) < (1 << 19)) {
    x *= 2;
    y *= 2;
  }
  int32_t angle = locCordicArctan(static_cast<int32_t>(y), static_cast<int32_t>(x));
  // 2^-20 radian to 2^-20 half turn (326 / 1024 / 1024 x 2^20 ~ 1 / pi),
  // then to 1/1024 half turn.
  int32_t phase = (angle / 1024) * 326 / 1024;
  // A negative a is the same timing half a turn away.
  if (a < 0) phase += phase > 0 ? -1024 : 1024;
  return phase;
}

int HfwVBI_DualSliceCC_Data(uint32_t mode, uint8_t* x, void*, uint32_t count, uint32_t* out, uint32_t port) {
  if (port > 1) return HFW_VBI_BAD_PORT;
  HFW_VBI_CC_SEARCH& search = g_VBI_CC_SEARCH[port];
  search.dwStart = 0;
  search.dwEnd = 350;
  if (count < HFW_VBI_CC_MIN_SAMPLES || !locSineDetection(x)) return HFW_VBI_NO_RUN_IN;
  const int32_t n = static_cast<int32_t>(count);
  // The input: luma of interleaved pairs, or low-pass filtered.
  if (mode == HFW_VBI_CC_INTERLEAVED) {
    for (int32_t i = 0; i + 1 < n; i += 2) x[i] = x[i + 1];
  } else {
    int32_t g = 0, f = 0;
    for (int32_t i = static_cast<int32_t>(search.dwStart); i < n; ++i) {
      g += x[i] - f;
      f = g / 8;
      x[i] = static_cast<uint8_t>(f);
    }
  }
  // Crest: the largest 28-sample sum in the search range.
  const int32_t first = static_cast<int32_t>(search.dwStart) + 27, last = static_cast<int32_t>(search.dwEnd) - 1;
  int32_t m = sum(x, first - 27, first), peak = m, peak_at = first;
  int32_t sums[350];
  sums[first] = m;
  for (int32_t i = first + 1; i <= last; ++i) {
    m += x[i] - x[i - 28];
    sums[i] = m;
    if (m > peak) {
      peak = m;
      peak_at = i;
    }
  }
  const int32_t c = peak_at - 14, level = peak - peak / 2;
  // Edge: the first run above the level, to its top away from the crest.
  int32_t e = -1;
  for (int32_t i = first; i <= last; ++i) {
    if (e < 0) {
      if (sums[i] > level && sums[i] < peak + peak / 2) e = i;
      continue;
    }
    if (sums[i] > sums[i - 1]) {
      e = i;
    } else if (i - c > 15 || c - i > 15) {
      break;
    }
  }
  if (e < 0) return HFW_VBI_NO_RUN_IN;
  const int32_t a = e - 14;
  int32_t s5 = x[a - 8] + x[a - 4] + x[a] + x[a + 4] + x[a + 7];
  int32_t crest_level = s5 - s5 / 2;
  // Cycles of the run-in, tracked from crest to crest.
  int32_t completed = 0, p = a;
  bool ended = false;
  for (int32_t j = 1; j <= 9; ++j) {
    p = a + (kCcBit16 * j) / 16;
    if (p + 14 >= n) {
      ended = true;
      break;
    }
    int32_t crest = -1, best = 0;
    for (int32_t l = p; l <= p + 14; ++l) {
      const int32_t f5 = x[l] + x[l - 4] + x[l - 8] + x[l - 12] + x[l - 15];
      if (f5 > crest_level && (crest < 0 || f5 > best)) {
        crest = l;
        best = f5;
      } else if (crest >= 0) {
        break;
      }
    }
    if (crest < 0 || best < 200) {
      ended = true;
      break;
    }
    crest_level = best - best / 3;
    ++completed;
  }
  if (ended && completed < 4) return HFW_VBI_RUN_IN_RANGE;
  if (!ended && a > 1440) return HFW_VBI_RUN_IN_RANGE;
  // Start bit: the strongest rise from low to high after the run-in.
  int32_t best = INT_MIN, d = -1;
  const int32_t from = p - 34 < 0 ? 0 : p - 34;
  for (int32_t l = from; l <= p + 109 && l + 51 < n; ++l) {
    const int32_t corr = sum(x, l + 26, l + 51) - sum(x, l, l + 25);
    if (corr > best) {
      best = corr;
      d = l + 26;
    }
  }
  if (d < 39 || d + 39 >= n) return HFW_VBI_NO_FRAMING;
  const int32_t high = sum(x, d + 13, d + 39) - x[d + 34] - x[d + 35] + x[d + 17] + x[d + 18];
  const int32_t low = sum(x, d - 39, d - 13) - x[d - 18] - x[d - 17] + x[d - 35] + x[d - 34];
  if (high < low || high - low < 1000) return HFW_VBI_NO_FRAMING;
  // The 16 bits.
  uint32_t bits = 0;
  for (int32_t k = 1; k <= 16; ++k) {
    const int32_t q = (16 * d + 1274 + kCcBit16 * (k - 1)) / 16;
    if (q + 13 >= n) return HFW_VBI_LINE_ENDS;
    if (cc_window(x, q) > high / 2) bits |= 1u << (k - 1);
  }
  *out = bits << 16 | HFW_VBI_CC_LOW_WORD;
  if (!odd_parity(bits) || !odd_parity(bits >> 8)) return HFW_VBI_PARITY;
  return HFW_VBI_OK;
}

int locGemstarRunIn(const uint8_t* samples, uint32_t start, int32_t* reference, int32_t* last) {
  const RunIn r = gemstar_run_in(samples, start);
  if (reference) *reference = r.reference;
  if (last) *last = r.last;
  return r.count;
}

int HfwVBI_DualSliceGEMSTAR_Data(uint32_t, const uint8_t* samples, uint32_t* out, uint32_t port) {
  if (port > 1) return HFW_VBI_BAD_PORT;
  return slice_gemstar(samples, out, &g_VBI_GEMSTAR_START[port]);
}

int HfwVBI_SliceGEMSTAR_Data(uint32_t, const uint8_t* samples, uint32_t* out) {
  return slice_gemstar(samples, out, &g_VBI_GEMSTAR_SINGLE_START);
}

int HfwVBI_SliceTT_Data(uint32_t, const uint8_t* x, void*, uint32_t count, uint8_t* out, uint32_t size) {
  if (size < HFW_VBI_TT_BYTES) return HFW_VBI_LINE_ENDS;
  const RunIn r = teletext_run_in(x, count);
  // Without a reference crest (or one at the line's first sample) there is
  // no level to take inside the line.
  if (!r.has_reference || r.reference < 1 || r.reference + 1 >= static_cast<int32_t>(count)) {
    return HFW_VBI_NO_RUN_IN;
  }
  const int32_t level = (4 * (x[r.reference - 1] + x[r.reference] + x[r.reference + 1])) / 5;
  constexpr uint8_t kPattern[24] = {1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 1, 1, 0, 0, 1, 0, 0};
  constexpr int64_t kBit = 255059, kFirst = 287827;  // 1/65536 sample
  const int64_t origin = (static_cast<int64_t>(r.last) << 16) + kFirst;
  int64_t k = 0;
  bool short_line = false;
  auto bit_at = [&](int64_t n) {
    const int64_t q = (origin + n * kBit) >> 16;
    if (q < 1 || q + 1 >= static_cast<int64_t>(count)) {
      short_line = true;
      return 0;
    }
    return x[q - 1] + x[q] + x[q + 1] >= level ? 1 : 0;
  };
  for (uint32_t idx = static_cast<uint32_t>(r.count); idx < 24;) {
    const int bit = bit_at(k++);
    if (short_line) return HFW_VBI_LINE_ENDS;
    if (bit == kPattern[idx]) {
      ++idx;
    } else if (idx <= 16 && bit == 1 && idx > 0 && kPattern[idx - 1] == 1) {
      idx = 18;  // a short run-in: these were the framing code's first two ones
    } else {
      return HFW_VBI_NO_FRAMING;
    }
  }
  // Check the line holds every bit before any is written.
  bit_at(k + 8 * HFW_VBI_TT_BYTES - 1);
  if (short_line) return HFW_VBI_LINE_ENDS;
  for (uint32_t byte = 0; byte < HFW_VBI_TT_BYTES; ++byte) {
    for (uint32_t b = 0; b < 8; ++b) out[byte] |= static_cast<uint8_t>(bit_at(k++) << b);
  }
  return HFW_VBI_OK;
}

int HfwVBI_SliceVPS_Data(uint32_t, const uint8_t* x, uint32_t count, uint8_t* out) {
  constexpr int64_t kStep = 0x2B3333;  // 2.7 samples in 1/1048576 sample
  // The run-in's half-bits alternate over four steps: half a turn of its
  // phase is two steps, so a phase unit (1/1024 half turn) is 1/512 step.
  constexpr int64_t kPerPhaseUnit = kStep / 512;
  constexpr int64_t kCorrelated = 135LL << 20;
  constexpr uint8_t kStartCode[16] = {1, 0, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 1, 0, 0, 1};
  constexpr int32_t kPattern[4] = {0, 1, 0, -1};
  int64_t pos = 0;
  int32_t corr_a = 0, corr_b = 0;
  bool corrected = false, synced = false;
  uint32_t matched = 0, step = 0, halves = 0, bits = 0;
  int sign_before = 0, first_half = 0;
  uint8_t bytes[HFW_VBI_VPS_BYTES] = {};
  while (true) {
    if (!corrected && pos >= kCorrelated) {
      pos -= static_cast<int64_t>(locConvertToPhase(corr_a, corr_b)) * kPerPhaseUnit;
      corrected = true;
    }
    const int64_t i = pos >> 20;
    if (i < 0 || i + 1 >= static_cast<int64_t>(count)) return synced ? HFW_VBI_LINE_ENDS : HFW_VBI_NO_FRAMING;
    const int32_t frac = static_cast<int32_t>(pos & 0xFFFFF);
    const int32_t v = x[i] * 1024 + (((x[i + 1] - x[i]) * frac) >> 10);  // 1/1024 level
    const int32_t value = (v - 80 * 1024) / 256;                         // less the level, x 4
    const int sign = value >= 0 ? 1 : 0;
    if (!corrected) {
      corr_a += value * kPattern[step % 4];
      corr_b += value * kPattern[(step + 1) % 4];
    }
    if (step % 2 == 0) {
      // A taken step: the half-bit sampled at the step before it.
      const int half = step == 0 ? 0 : sign_before;
      if (!synced) {
        if (half == kStartCode[matched]) {
          if (++matched == 16) synced = true;
        } else {
          matched = half == 1 ? 1 : 0;
        }
      } else if (halves++ % 2 == 0) {
        first_half = half;
      } else {
        if (half == first_half) return HFW_VBI_BIPHASE;
        if (first_half) bytes[bits / 8] |= static_cast<uint8_t>(0x80u >> (bits % 8));
        if (++bits == 8 * HFW_VBI_VPS_BYTES) break;
      }
    }
    sign_before = sign;
    pos += kStep;
    ++step;
  }
  for (uint32_t b = 0; b < HFW_VBI_VPS_BYTES; ++b) out[b] = bytes[b];
  return HFW_VBI_OK;
}

int HfwVBI_SliceWSS_Data(uint32_t, const uint8_t* x, uint32_t count, uint32_t* out) {
  const int32_t n = static_cast<int32_t>(count);
  const int32_t start = static_cast<int32_t>(g_VBI_WSS_START);
  if (n < start + 160) return HFW_VBI_NO_RUN_IN;
  // Run-in: the largest 20-sample sum up to sample 150.
  int32_t m = sum(x, start, start + 19), best = m, best_at = start + 19;
  for (int32_t i = start + 20; i <= 150; ++i) {
    m += x[i] - x[i - 20];
    if (m > best) {
      best = m;
      best_at = i;
    }
  }
  const int32_t w = best_at - 10;
  if (w < 2) return HFW_VBI_NO_RUN_IN;
  const int32_t level = sum(x, w - 2, w + 2) / 2;
  // Elements: run-in 0-28, start code 29-52, 14 bits of 6 from 53.
  constexpr uint32_t kRunIn = 0x1F1C71C7;    // 29 elements, the first in bit 28
  constexpr uint32_t kStartCode = 0x1E3C1F;  // 24 elements
  bool short_line = false;
  auto element = [&](int32_t i) {
    const int32_t q = w + (86 * (i - 2)) / 16;
    if (q + 2 >= n) {
      short_line = true;
      return 0;
    }
    return sum(x, q - 2, q + 2) > level ? 1 : 0;
  };
  int wrong = 0;
  for (int32_t i = 3; i <= 28; ++i) wrong += element(i) != static_cast<int>((kRunIn >> (28 - i)) & 1u);
  if (short_line) return HFW_VBI_LINE_ENDS;
  if (wrong > 5) return HFW_VBI_NO_RUN_IN;
  wrong = 0;
  for (int32_t i = 29; i <= 52; ++i) wrong += element(i) != static_cast<int>((kStartCode >> (52 - i)) & 1u);
  if (short_line) return HFW_VBI_LINE_ENDS;
  if (wrong > 5) return HFW_VBI_NO_FRAMING;
  uint32_t word = 0;
  for (int32_t b = 0; b < 14; ++b) {
    const int32_t e0 = 53 + 6 * b;
    const int head = element(e0) + element(e0 + 1) + element(e0 + 2);
    const int tail = element(e0 + 3) + element(e0 + 4) + element(e0 + 5);
    if (short_line) return HFW_VBI_LINE_ENDS;
    if (head >= 2 && tail <= 1) {
      word |= 1u << b;
    } else if (!(head <= 1 && tail >= 2)) {
      return HFW_VBI_BIPHASE;
    }
  }
  *out = word;
  return HFW_VBI_OK;
}
