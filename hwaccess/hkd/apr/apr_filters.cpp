// The loudness filter (a fourth-order IIR per channel by rate class) and
// LRS bass management (Butterworth high-passes on left and right, a
// low-passed mono sum for the subwoofer channel), in Q23.
#include <cstring>

#include "hwaccess/hkd/apr/apr_dsp.h"

using aprdsp::from24;
using aprdsp::to24;

// Runs interleaved PCM through two filters whose past samples live in the caller's record, so
// successive blocks continue one stream. LoudnessConfig or LRSInit has to come first, because the
// Proc functions rely on the history and settings left there. Samples are brought to 24-bit scale,
// filtered in 64-bit sums and written back through from24. Loudness maps every rate to a class,
// while bass management returns -1 for rates other than 32000, 44100 and 48000.
const int32_t IIR_Coef_a[5][5] = {
    {8388608, -126819, -5164040, -817426, 579299},   {8388608, -3571819, -5985919, 1733971, 1119046},
    {8388608, -3985063, -6363193, 2391151, 1094954}, {8388608, -7062405, -3195042, 2888776, 250516},
    {8388608, -7182800, -3088309, 2910537, 228466},
};
// Row k belongs with row k of the a table. In row 0 these values add up to 5095806 and the a
// values to 2859622, so a constant input comes out about 1.78 times as large.
const int32_t IIR_Coef_b[5][5] = {
    {10493518, -1725962, -4741295, 29491, 1040054},    {11172359, -7159664, -5611994, 3602296, 671881},
    {11325101, -7904465, -6212515, 4747823, 394894},   {12117599, -12933689, -2016374, 4859573, -368539},
    {12194376, -13155578, -1930767, 4882607, -382013},
};

// Each limit is the highest rate of its class: 22050 takes row 0 and 47000 row 2. The result stays
// within the tables' five rows.
uint32_t LoudnessRateClass(uint32_t rate) {
  if (rate <= 32000) return 0;
  if (rate <= 44100) return 1;
  if (rate <= 48000) return 2;
  if (rate <= 88100) return 3;
  return 4;
}

void Loudness_IIR_Init(LOUDNESS_REC* rec) {
  std::memset(rec->x, 0, sizeof rec->x);
  std::memset(rec->y, 0, sizeof rec->y);
}

void LoudnessConfig(LOUDNESS_REC* rec, int32_t flag) {
  Loudness_IIR_Init(rec);
  rec->Loudness_Flag = flag;
}

namespace {

int64_t mul(int32_t a, int32_t b) { return static_cast<int64_t>(a) * b; }

void iir(LOUDNESS_REC* rec, uint32_t c, const int32_t* a, const int32_t* b, void* in, void* out, uint32_t bps,
         uint32_t frames, uint32_t stride, uint32_t in_off, uint32_t out_off) {
  int32_t* x = rec->x[c];
  int32_t* y = rec->y[c];
  for (uint32_t n = 0; n < frames; ++n) {
    int32_t xi = to24(in, bps, in_off + c + n * stride);
    // a[0] is 1.0 in Q23 (8388608), so the feedback sum starts at a[1]. A sample times a
    // coefficient outgrows 32 bits, hence the 64-bit sum.
    int64_t acc = mul(b[0], xi) + mul(b[1], x[0]) + mul(b[2], x[1]) + mul(b[3], x[2]) + mul(b[4], x[3]) -
                  mul(a[1], y[0]) - mul(a[2], y[1]) - mul(a[3], y[2]) - mul(a[4], y[3]);
    int32_t yi = static_cast<int32_t>(acc >> 23);
    from24(out, bps, out_off + c + n * stride, yi);
    // The 16-bit filter keeps its unlimited output, the 32-bit one the limited.
    if (bps != 2) yi = static_cast<int32_t>(aprdsp::clamp64(yi, -0x7FFFFF, 0x7FFFFF));
    // Newest first: the shift must start at the oldest entry, or one value would fill the whole
    // history.
    x[3] = x[2], x[2] = x[1], x[1] = x[0], x[0] = xi;
    y[3] = y[2], y[2] = y[1], y[1] = y[0], y[0] = yi;
  }
}

int32_t rate_column(uint32_t rate) {
  switch (rate) {
    case 32000: return 0;
    case 44100: return 1;
    case 48000: return 2;
    default: return -1;
  }
}

}  // namespace

int32_t LoudnessProc(LOUDNESS_REC* rec, void* in, void* out, uint32_t bytes, uint32_t bps, uint32_t rate,
                     uint32_t stride, uint32_t in_off, uint32_t out_off) {
  if (stride == 0 || bps == 0) return 0;
  // Bytes beyond the last whole frame are left alone. 4096 bytes of 16-bit samples with a stride
  // of 4 make 512 frames.
  uint32_t frames = bytes / (bps * stride);
  uint32_t k = LoudnessRateClass(rate);
  for (uint32_t c = 0; c < 2; ++c)
    iir(rec, c, IIR_Coef_a[k], IIR_Coef_b[k], in, out, bps, frames, stride, in_off, out_off);
  return 0;
}

int32_t LRSInit(LRS_REC* rec, int32_t setting, int32_t lp_gain_word, int32_t hp_gain_word) {
  // The tables hold four cut-offs; a larger setting would index past them.
  if (setting < 0 || setting > 3) return -1;
  *rec = {};
  rec->lp.setting = setting;
  rec->hp.setting = setting;
  // Dropping 8 bits turns a Q31 word into Q23: 0x7FFFFFFF becomes 0x7FFFFF, just under 1.0.
  rec->lp.gain = lp_gain_word >> 8;
  rec->hp.gain = hp_gain_word >> 8;
  return 0;
}

int32_t LRSProc(LRS_REC* rec, void* in, void* out, uint32_t bytes, uint32_t bps, uint32_t rate, uint32_t stride,
                uint32_t in_off, uint32_t out_off) {
  int32_t col = rate_column(rate);
  if (col < 0) return -1;
  if (stride == 0 || bps == 0) return 0;
  uint32_t frames = bytes / (bps * stride);
  // Low-pass of the mean of left and right into the output channel; the
  // channel after it is silent.
  LRS_SECTION& lp = rec->lp;
  // Five entries per cut-off, indexed inside by rate: setting 2 at 48000 reads entry 12.
  uint32_t li = static_cast<uint32_t>(lp.setting * 5 + col);
  // This loop must come before the high-pass, which overwrites left and right when both buffers
  // are one and would take the bass out of the sum.
  for (uint32_t n = 0; n < frames; ++n) {
    uint32_t base = in_off + n * stride;
    int32_t l = aprdsp::sample(in, bps, base);
    int32_t r = aprdsp::sample(in, bps, base + 1);
    // Both branches give the mean at 24-bit scale. For 16-bit samples 1000 and 3000, 4000 * 128 is
    // 512000, which is 2000 * 256.
    int64_t sum = bps == 2 ? (static_cast<int64_t>(l) + r) * 128 : static_cast<int64_t>(l >> 9) + (r >> 9);
    int32_t m = static_cast<int32_t>((sum * lp.gain) >> 23);
    int64_t acc = mul(LRS_LPF_Alfa[li], m) + 2 * mul(LRS_LPF_Alfa[li], lp.x1[0]) + mul(LRS_LPF_Alfa[li], lp.x2[0]) +
                  mul(LRS_LPF_Gama[li], lp.y1[0]) - mul(LRS_LPF_Beta[li], lp.y2[0]);
    int32_t y = static_cast<int32_t>(acc >> 23);
    lp.x2[0] = lp.x1[0], lp.x1[0] = m;
    lp.y2[0] = lp.y1[0], lp.y1[0] = y;
    from24(out, bps, out_off + n * stride, y);
    from24(out, bps, out_off + n * stride + 1, 0);
  }
  // High-pass on left and right (in place in the chain: input and output
  // are one buffer).
  LRS_SECTION& hp = rec->hp;
  uint32_t hi = static_cast<uint32_t>(hp.setting * 5 + col);
  for (uint32_t c = 0; c < 2; ++c) {
    for (uint32_t n = 0; n < frames; ++n) {
      uint32_t at = in_off + c + n * stride;
      int32_t s = aprdsp::sample(in, bps, at);
      int64_t s24 = bps == 2 ? static_cast<int64_t>(s) * 256 : (s >> 8);
      int32_t x = static_cast<int32_t>((s24 * hp.gain) >> 23);
      // The 1, -2, 1 pattern cancels a constant input, where the low-pass's 1, 2, 1 cancels one
      // that alternates in sign at every sample.
      int64_t acc = mul(LRS_HPF_Alfa[hi], x) - 2 * mul(LRS_HPF_Alfa[hi], hp.x1[c]) + mul(LRS_HPF_Alfa[hi], hp.x2[c]) +
                    mul(LRS_HPF_Gama[hi], hp.y1[c]) - mul(LRS_HPF_Beta[hi], hp.y2[c]);
      int32_t y = static_cast<int32_t>(acc >> 23);
      hp.x2[c] = hp.x1[c], hp.x1[c] = x;
      hp.y2[c] = hp.y1[c], hp.y1[c] = y;
      from24(out, bps, at, y);
    }
  }
  return 0;
}
