// The shared noise-measurement algorithm: the chip measurement unit's
// readings filtered per measurement class, an adaptive threshold, the
// smallest plausible class average smoothed over a ring of estimates, and
// its decibel figures (16.16 fixed point).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "hwaccess/hkd/dbg/hkd_dbg.h"
#include "hwaccess/hkd/ovl/deint/deint_params.h"

namespace {

// Turns one measurement into a smoothed noise level and the settings for the next measurement.
// SharedAlg_NMInitInput fills the input words with defaults; SharedAlg_NMFW then runs per reading
// and rewrites a few of those words when the noise mode changes. A reading falls into one of four
// classes, which selects its gain, limit and history, while the output control may ask for a
// different class. Whatever must last between calls sits in the caller's state words, so the same
// array has to be passed each time.
constexpr char kFile[] = "hkd/ovl/shrd_snm";
constexpr uint32_t kNullLevel = 0x88000000;
constexpr uint32_t kClasses = 4;
constexpr uint32_t kHistory = 4;
constexpr uint32_t kRing = 16;

// The algorithm's state (the 153 words after the input).
struct NmAlgState {
  // The caller's int32_t array is viewed through this struct, so members must stay 32-bit
  // integers. Zeroed memory is a valid start: started = 0 makes the next call set the threshold
  // and noise mode.
  int32_t started;
  int32_t threshold;  // the adaptive threshold
  int32_t output_mode;
  int32_t noise_mode;  // input word 46 as last applied, -1 none
  int32_t marked[kClasses];
  int32_t history[kClasses][kHistory];
  int32_t miss[kClasses];
  int32_t estimate;
  int32_t dark_hold;
  int32_t ring[kRing];
  int32_t ring_count;
  int32_t ring_next;
  int32_t smoothed;
};
static_assert(sizeof(NmAlgState) <= 4 * NM_STATE_WORDS);

// The family 2 and other noise modes: reference level, gains of classes 0-2.
constexpr int32_t kModes2[4][4] = {
    {0x570A3D, 16, 0x88, 0xB8}, {0x60D47B, 16, 0xA0, 0x8C}, {0x5E91EC, 16, 0xB0, 0x8C}, {0x576B85, 16, 0xA0, 0xC0}};
constexpr int32_t kModesOther[4][4] = {
    {0x5E91EC, 16, 0xA0, 0x8C}, {0x607333, 16, 0xA0, 0x8C}, {0x5E91EC, 16, 0xB0, 0x8C}, {0x5E91EC, 16, 0xC0, 0x8C}};
constexpr uint32_t kClassLimit[kClasses] = {80000, 16000, 60000, 10000};

int32_t saturate(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// log2(y / 256) with four fractional bits, for y of 256 or more.
double log2q(double y) { return std::floor(std::log2(y / 256.0) * 16.0) / 16.0; }

// Zero marks an empty slot and is left out: 300, 0, 0, 200 average to 250. An empty history gives
// 0.
int32_t class_average(const NmAlgState& s, uint32_t c) {
  int64_t sum = 0;
  int32_t n = 0;
  for (int32_t v : s.history[c]) {
    if (v != 0) {
      sum += v;
      ++n;
    }
  }
  return n ? static_cast<int32_t>(sum / n) : 0;
}

}  // namespace

int32_t NmDecibel(uint32_t x, int32_t a) {
  if (x == 0) return saturate(2 * static_cast<int64_t>(a));
  double l;
  if (x < 256) {
    // Inverting x keeps the argument of log2q at 256 or more. All three branches yield log2(x /
    // 256): 128 gives -1 and adds about 6.02 dB to a, 256 returns a itself.
    l = -log2q(65536.0 / x);
  } else if (x >= 4096) {
    l = log2q(x / 16.0) + 4;
  } else {
    l = log2q(x);
  }
  // 20 log10(2^l) = l x 20 log10(2).
  const double db = l * 6.020599913279624;
  return saturate(a - std::llround(db * 65536.0));
}

uint32_t SharedAlg_NMInitInput(int32_t* in, uint32_t, uint32_t hd) {
  if (!in) {
    hki_assert(kNullLevel, kFile, __LINE__, "Attempt to use NULL pointer in SharedAlg_NMInitInput");
    return 1;
  }
  // Words not set below stay zero, among them the window's position and size in 41 to 44, which
  // the caller must supply.
  std::memset(in, 0, 4 * NM_INPUT_WORDS);
  in[1] = 6197740;
  in[2] = in[3] = 500;
  in[4] = in[5] = 9500;
  in[6] = in[7] = in[8] = 1;
  in[9] = 3;
  in[10] = 32;
  in[11] = 255;
  in[13] = 32;
  in[14] = hd ? 16 : 8;
  in[15] = hd ? 4 : 2;
  in[16] = 60;
  in[17] = 14;
  in[19] = 255;
  in[20] = 5;
  in[21] = 4;
  in[22] = 16;
  in[23] = 50000;
  in[24] = 16;
  in[25] = 160;
  in[26] = 140;
  in[27] = 5360;
  in[28] = 4;
  in[29] = 3;
  in[30] = 7;
  in[31] = in[32] = in[33] = 10;
  in[34] = 800000;
  in[35] = 35000;
  in[36] = 30000;
  in[37] = 300;
  in[39] = 10000;
  in[40] = 60000;
  return 0;
}

uint32_t SharedAlg_NMFW(int32_t* I, int32_t* state, const NmMeasurement* m, NmOutputControl* o, int32_t* R) {
  if (!I || !state || !m || !o || !R) {
    hki_assert(kNullLevel, kFile, __LINE__, "Attempt to use NULL pointer in SharedAlg_NMFW");
    return 1;
  }
  NmAlgState& s = *reinterpret_cast<NmAlgState*>(state);
  // 1. Reset and first use.
  if (I[0]) std::memset(&s, 0, sizeof s);
  if (!s.started) {
    s.started = 1;
    s.threshold = I[10];
    s.noise_mode = -1;
  }
  const bool fixed = I[47] != 0;
  // 2. The window in the picture.
  o->XStart = static_cast<uint32_t>(I[41] + static_cast<int64_t>(I[44]) * I[2] / 10000);
  o->YStart = static_cast<uint32_t>(I[42] + static_cast<int64_t>(I[43]) * I[3] / 10000);
  o->XEnd = static_cast<uint32_t>(I[41] + static_cast<int64_t>(I[44]) * I[4] / 10000);
  o->YEnd = static_cast<uint32_t>(I[42] + static_cast<int64_t>(I[43]) * I[5] / 10000);
  o->Pass[0] = I[12];
  o->Pass[1] = I[13];
  // 3. The class of this reading and the next output mode.
  const uint32_t c = m->Format == 4 ? (m->Scan == 3 ? 2u : 3u) : (m->Scan == 3 ? 0u : 1u);
  if (fixed) {
    s.output_mode = 0;
  } else if (I[6] == 0) {
    s.output_mode = static_cast<int32_t>(c);
  } else {
    // Cycles through 0, 2, 1, so class 3 is not requested here.
    s.output_mode = s.output_mode == 0 ? 2 : s.output_mode == 2 ? 1 : 0;
  }
  // 4. The noise mode's reference level and gains.
  if (I[46] != s.noise_mode && I[46] >= 0 && I[46] <= 3) {
    // The first call always gets here with a mode of 0 to 3, since noise_mode starts at -1. The
    // gain of class 3 is left alone.
    const int32_t* v = ((I[45] >> 8) & 0xFF) == 2 ? kModes2[I[46]] : kModesOther[I[46]];
    I[1] = v[0];
    I[24] = v[1];
    I[25] = v[2];
    I[26] = v[3];
    s.noise_mode = I[46];
  }
  // 5. Too few samples in the window.
  const int64_t area = static_cast<int64_t>(o->XEnd - o->XStart) * (o->YEnd - o->YStart);
  // Word 17 is a percentage: at 14, a window of 648 x 216 needs 19596 samples to avoid the mark.
  if (I[8]) s.marked[c] = static_cast<int64_t>(m->Samples) * 100 < static_cast<int64_t>(I[17]) * area ? 1 : 0;
  const uint32_t oc = static_cast<uint32_t>(s.output_mode) & 3;
  if (s.marked[oc]) {
    o->Low = I[18];
    o->High = I[19];
  } else {
    o->Low = s.threshold;
    o->High = I[11];
  }
  // 6. The sample mode and filter of the next measurement.
  if (I[6] == 0) {
    o->SampleMode = I[9];
    o->Filter[0] = I[30];
    o->Filter[1] = I[29];
    o->Filter[2] = I[28];
  } else {
    o->SampleMode = oc <= 1 ? 16 : 4;
    const bool strong = oc == 0 || oc == 2;
    o->Filter[0] = strong ? 7 : 1;
    o->Filter[1] = strong ? 3 : 0;
    o->Filter[2] = strong ? 4 : 0;
  }
  // 7. The raw-value filter.
  const bool valid = m->Samples != 0 && m->Raw <= kClassLimit[c];
  // Falls faster than it recovers: with the defaults, two bad readings take 32 to 0 and eight good
  // ones bring it back. Low was filled in above, so the new value goes out with the next call.
  s.threshold = saturate(int64_t{s.threshold} + (valid ? int64_t{I[21]} : -int64_t{I[22]}));
  s.threshold = std::clamp(s.threshold, 0, std::max(I[10], 0));
  const int32_t gain = I[24 + c];
  // Gains are in sixteenths: 160 multiplies the reading by ten.
  const int64_t gained = std::clamp<int64_t>(static_cast<int64_t>(m->Raw) * gain / 16, 0, INT32_MAX);
  if (valid && m->Raw != 0) {
    std::memmove(&s.history[c][1], &s.history[c][0], 4 * (kHistory - 1));
    s.history[c][0] = static_cast<int32_t>(std::min<int64_t>(gained, 0x7FFFFFFF));
    s.miss[c] = 0;
  } else {
    ++s.miss[c];
    // Ten misses in a row, by default, discard a class's history. Class 3 has no such limit, as
    // word 34 serves another purpose.
    if (c < 3 && s.miss[c] >= I[31 + c]) {
      std::memset(s.history[c], 0, sizeof s.history[c]);
      s.miss[c] = 0;
    }
  }
  // 8. The estimate.
  int32_t estimate = 0;
  if (I[6] == 0 || fixed) {
    estimate = class_average(s, c);
  } else {
    const int32_t limit[kClasses] = {I[34], I[35], I[36], I[40]};
    int32_t best = 0;
    for (uint32_t k = 0; k < kClasses; ++k) {
      const int32_t a = class_average(s, k);
      if (a > 0 && a <= limit[k] && (best == 0 || a < best)) best = a;
    }
    estimate = best;
    if (best == 0) {
      const bool dark = m->Raw < 851 || (c == 0 && m->Raw < 9001);
      // With no plausible class, a dark reading holds the last estimate, lowered by word 38 each
      // time, for at most word 37 calls; after that it falls to the floor of 128.
      if (dark && s.dark_hold < I[37] && s.estimate > 0) {
        ++s.dark_hold;
        estimate = saturate(std::max<int64_t>(int64_t{s.estimate} - I[38], 0));
      } else {
        s.dark_hold = 0;
        estimate = 128;
      }
    } else {
      s.dark_hold = 0;
    }
  }
  if (estimate == 0) estimate = 128;
  s.estimate = estimate;
  // 9. The ring of estimates, the smallest averaged, then smoothed.
  const int32_t ring = std::clamp(I[14], 1, static_cast<int32_t>(kRing));
  s.ring[s.ring_next % ring] = estimate;
  s.ring_next = (s.ring_next + 1) % ring;
  if (s.ring_count < ring) ++s.ring_count;
  // Sorting works on a copy, because the ring must keep its order of arrival.
  int32_t sorted[kRing];
  std::memcpy(sorted, s.ring, 4 * static_cast<size_t>(s.ring_count));
  // ring_count is at least 1 by now, which keeps the clamp bounds in order.
  const int32_t take = std::clamp(I[15], 1, s.ring_count);
  std::partial_sort(sorted, sorted + take, sorted + s.ring_count);
  int64_t sum = 0;
  int32_t n = 0;
  for (int32_t k = 0; k < take; ++k) {
    // In fixed mode, entries too far above the smallest are left out of the average.
    if (fixed && sorted[k] - sorted[0] > I[39]) break;
    sum += sorted[k];
    ++n;
  }
  const int32_t average = n ? static_cast<int32_t>(sum / n) : estimate;
  const int32_t tc = std::max(I[16], 1);
  // Moves 1/tc of the way to the average, rounded: with tc = 60, 3000 and an average of 6000 give
  // 3050.
  s.smoothed = static_cast<int32_t>((static_cast<int64_t>(s.smoothed) * (tc - 1) + average + tc / 2) / tc);
  if (s.smoothed < 128) s.smoothed = 128;
  // 10. The results.
  R[0] = static_cast<int32_t>(m->Raw);
  R[1] = s.smoothed;
  // The product is capped before it is narrowed to 32 bits, so a large reading cannot wrap into a
  // small one.
  R[2] =
      m->Raw / 2 == 0x1FFE0 ? 128 : NmDecibel(static_cast<uint32_t>(std::min<int64_t>(16 * gained, 0xFFFFFFFF)), I[1]);
  R[3] = NmDecibel(static_cast<uint32_t>(s.smoothed), I[1]);
  R[4] = static_cast<int32_t>(m->Samples);
  if (fixed) {
    // 0x4B0000 is 75.0 in 16.16. The cap covers the raw and smoothed values too, but not the
    // sample count.
    for (uint32_t k = 0; k < 4; ++k) R[k] = std::min(R[k], 0x4B0000);
  }
  return 0;
}
