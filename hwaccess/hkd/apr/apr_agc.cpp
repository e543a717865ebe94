// Automatic gain control: a feed-forward compressor in Q31 fixed point.
#include "hwaccess/hkd/apr/apr_dsp.h"

using aprdsp::clamp64;

// Q31 product, rounded toward minus infinity: at the largest gain, 0x7FFFFFFF, an input of 1000
// gives 999 while -1000 stays -1000.
int32_t fracmult(int32_t a, int32_t b) { return static_cast<int32_t>((static_cast<int64_t>(a) * b) >> 31); }
int64_t fracmult8(int32_t a, int32_t b) { return (static_cast<int64_t>(a) * b) >> 8; }

// The index steps once per 0x200000 of x. 0x40000000 gives 512 - 1 = 511, and the largest x gives
// 1022; the early case keeps small or negative x from indexing below 0.
int32_t GetLog(int32_t x) { return x < 0x200000 ? LogTable[0] : LogTable[(x >> 21) - 1]; }

int32_t GetAntiLog(int32_t y) {
  // y x 1.6, kept in 64 bits: for the lowest y it leaves the 32-bit range.
  int64_t y1 = static_cast<int64_t>(y) + fracmult(y, 0x4CCCCCCD);
  if (y1 < -0x7FA00000ll) return antiLogTable[0];
  // y = 0 lands on entry 1021, not on the last one, so a zero overshoot yields slightly less than
  // 0x7FFFFFFF.
  int64_t index = (y1 >> 21) + 1021;
  return antiLogTable[clamp64(index, 0, 1024)];
}

void AGC_Reset(AGC_REC* rec) {
  rec->xn = 0;
  rec->xn1 = 0;
  rec->currgain = 0x7FFFFFFF;
}

int32_t AGC_Config(AGC_REC* rec, int32_t threshold_db, int32_t ratio, int32_t attack, int32_t release, int32_t fifth) {
  // A ratio, attack or release of 0 cannot be divided by; a ratio below 1
  // gives no 32-bit coefficient; dbtable covers 0 to -97 dB.
  if (ratio <= 0 || attack == 0 || release == 0 || threshold_db > 0 || threshold_db < -97) return -1;
  rec->threshold = dbtable[-threshold_db];
  // 1/ratio - 1 in Q31: ratio 4 gives -0x60000000, or -0.75, and ratio 1 gives 0.
  rec->ratioCoef = 0x7FFFFFFF / ratio - 0x7FFFFFFF;
  rec->attackCoef = 102864467 / attack;
  rec->releaseCoef = 102864467 / release;
  rec->fifth = fifth;
  return 0;
}

// Power is a squared level, so half its log compares with the log of the threshold. A static call
// returns the target gain and leaves currgain alone; otherwise currgain moves toward the target by
// a fraction per call, with the release coefficient when rising and the attack coefficient when
// falling.
int32_t calcgain(AGC_REC* rec, int32_t power, int32_t is_static) {
  int32_t a = GetLog(power);
  int32_t b = GetLog(rec->threshold);
  int32_t g = 0x7FFFFFFF;
  if (b < (a >> 1)) g = GetAntiLog(fracmult(rec->ratioCoef, (a >> 1) - b));
  if (is_static == 1) return g;
  if (rec->currgain < g) {
    rec->currgain += fracmult(g - rec->currgain, rec->releaseCoef);
  } else {
    rec->currgain += fracmult(g - rec->currgain, rec->attackCoef);
  }
  return rec->currgain;
}

namespace {

void proc16(AGC_REC* rec, const int16_t* in, int16_t* out, uint32_t samples, uint32_t stride, uint32_t in_off,
            uint32_t out_off) {
  for (uint32_t i = 0; i < samples; i += stride) {
    int32_t l = in[in_off + i];
    int32_t r = in[in_off + i + 1];
    int32_t p = (l < 0 ? -l : l) > (r < 0 ? -r : r) ? l : r;
    // 2 x 32767 x 32767 = 2147352578 still fits 32 bits; with 32768 the product would be 2^31 and
    // overflow.
    if (p < -32767) p = -32767;
    rec->xn1 = rec->xn;
    rec->xn = fracmult(AGC_RTAV, rec->xn1) + fracmult(AGC_TAV, 2 * p * p);
    int32_t g = calcgain(rec, rec->xn, 0);
    out[out_off + i] = static_cast<int16_t>(clamp64((static_cast<int64_t>(g) * l) >> 31, -32767, 32767));
    out[out_off + i + 1] = static_cast<int16_t>(clamp64((static_cast<int64_t>(g) * r) >> 31, -32767, 32767));
  }
}

void proc32(AGC_REC* rec, const int32_t* in, int32_t* out, uint32_t samples, uint32_t stride, uint32_t in_off,
            uint32_t out_off) {
  for (uint32_t i = 0; i < samples; i += stride) {
    int32_t l = in[in_off + i];
    int32_t r = in[in_off + i + 1];
    // The wide detector works on the saturated sum of the pair, whereas the 16-bit one takes the
    // louder channel.
    int32_t c = static_cast<int32_t>(clamp64(static_cast<int64_t>(l) + r, -0x7FFFFFFF, 0x7FFFFFFF));
    rec->xn1 = rec->xn;
    rec->xn = fracmult(AGC_RTAV, rec->xn1) + fracmult(AGC_TAV, fracmult(c, c));
    int32_t g = calcgain(rec, rec->xn, 0);
    out[out_off + i] = fracmult(g, l);
    out[out_off + i + 1] = fracmult(g, r);
  }
}

}  // namespace

int32_t AGC_Proc(AGC_REC* rec, void* in, void* out, uint32_t bytes, uint32_t bps, uint32_t, uint32_t stride,
                 uint32_t in_off, uint32_t out_off) {
  // The loops advance by the stride, so 0 would never end.
  if (stride == 0) return 0;
  if (bps == 2) {
    proc16(rec, static_cast<const int16_t*>(in), static_cast<int16_t*>(out), bytes / 2, stride, in_off, out_off);
  } else {
    proc32(rec, static_cast<const int32_t*>(in), static_cast<int32_t*>(out), bytes / 4, stride, in_off, out_off);
  }
  return 0;
}
