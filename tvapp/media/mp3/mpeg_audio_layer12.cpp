// Layer I and Layer II decoding: bit allocation, scale factors, sample
// grouping and requantisation into subband samples.
//
// Requantisation follows the standard's s''' = C x (s'' + D) x scale factor
// with s'' the sample code read as a fraction with its top bit inverted.
// The fraction is formed halved in Q31, multiplied by C (unsigned Q31,
// giving half the value), then by the scale factor (unsigned Q31) in 64
// bits, and the doubled result is kept as Q24.
#include <cstring>

#include "tvapp/media/mp3/mpa_internal.h"
#include "tvapp/media/mp3/mpa_math.h"
#include "tvapp/media/mp3/mpa_test_hooks.h"

namespace {

// Scale factors 2^(1 - i/3), unsigned Q31; entry 0 (2.0) held at
// 0xFFFFFFFF, entry 63 (not a scale factor) 0.
struct ScaleFactors {
  uint32_t v[64];
  constexpr ScaleFactors() : v() {
    for (int i = 0; i < 63; ++i) v[i] = mpa_math::uq(mpa_math::exp2(1 - i / 3.0L), 31);
    v[63] = 0;
  }
};
inline constexpr ScaleFactors kScaleFactor{};

// Layer I: C = 2^nb / (2^nb - 1) for nb = 2 to 15 bits per sample.
struct Layer1Factors {
  uint32_t v[16];
  constexpr Layer1Factors() : v() {
    for (int nb = 2; nb < 16; ++nb) {
      long double p = static_cast<long double>(1u << nb);
      v[nb] = mpa_math::uq(p / (p - 1), 31);
    }
  }
};
inline constexpr Layer1Factors kLayer1Factor{};

// Layer II quantisation classes 1 to 17 (class 0 unused).
struct QuantClass {
  uint32_t steps;
  uint8_t codeword_bits;  // one codeword: three samples when grouped
  uint8_t grouped;
  uint8_t sample_bits;  // nb of the requantisation
  uint32_t c;           // C = 2^nb / steps, unsigned Q31
  int32_t d_half;       // D / 2 = (2^nb - steps + 1) / 2^(nb + 1), Q31
};
struct QuantClasses {
  QuantClass v[18];
  constexpr QuantClasses() : v() {
    constexpr uint32_t kSteps[17] = {3,   5,    7,    9,    15,   31,    63,    127,  255,
                                     511, 1023, 2047, 4095, 8191, 16383, 32767, 65535};
    constexpr uint8_t kCodeword[17] = {5, 7, 3, 10, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    constexpr uint8_t kSampleBits[17] = {2, 3, 3, 4, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    for (int i = 0; i < 17; ++i) {
      QuantClass& q = v[i + 1];
      q.steps = kSteps[i];
      q.codeword_bits = kCodeword[i];
      q.grouped = (i == 0 || i == 1 || i == 3) ? 1 : 0;
      q.sample_bits = kSampleBits[i];
      uint32_t full = 1u << q.sample_bits;
      q.c = mpa_math::uq(static_cast<long double>(full) / q.steps, 31);
      q.d_half = static_cast<int32_t>((full - q.steps + 1) << (30 - q.sample_bits));
    }
  }
};
inline constexpr QuantClasses kClass{};

// Allocation table sets: per subband the allocation bits, then the class of
// allocation values 1 to 15. Set 0: tables B.2a (27 subbands) and B.2b (30);
// set 1: B.2c (8) and B.2d (12); set 2: the lower sampling frequencies (30).
struct AllocRow {
  uint8_t bits = 0;
  uint8_t cls[16] = {};  // cls[a] for a = 1..15
};
struct AllocSets {
  AllocRow row[3][32];
  constexpr void fill(int set, int from, int to, uint8_t bits, const uint8_t* classes) {
    for (int sb = from; sb <= to; ++sb) {
      row[set][sb].bits = bits;
      for (int a = 1; a < (1 << bits); ++a) row[set][sb].cls[a] = classes[a - 1];
    }
  }
  constexpr AllocSets() : row() {
    constexpr uint8_t kA[15] = {1, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17};
    constexpr uint8_t kB[15] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 17};
    constexpr uint8_t kC[7] = {1, 2, 3, 4, 5, 6, 17};
    constexpr uint8_t kD[3] = {1, 2, 17};
    fill(0, 0, 2, 4, kA);
    fill(0, 3, 10, 4, kB);
    fill(0, 11, 22, 3, kC);
    fill(0, 23, 29, 2, kD);
    constexpr uint8_t kE[15] = {1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    constexpr uint8_t kF[7] = {1, 2, 4, 5, 6, 7, 8};
    fill(1, 0, 1, 4, kE);
    fill(1, 2, 11, 3, kF);
    constexpr uint8_t kG[15] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    constexpr uint8_t kH[3] = {1, 2, 4};
    fill(2, 0, 3, 4, kG);
    fill(2, 4, 10, 3, kF);
    fill(2, 11, 29, 2, kH);
  }
};
inline constexpr AllocSets kAlloc{};

// The halved fraction of a sample code, plus half the class's D, in Q31.
inline int32_t half_fraction(uint32_t code, int nb, int32_t d_half) {
  uint32_t shifted = (code << (32 - nb)) >> 1;
  return static_cast<int32_t>(shifted - 0x40000000u) + d_half;
}

// half x C (Q31), then x scale factor (unsigned Q31), doubled, as Q24.
inline int32_t requantise(int32_t half, uint32_t c, uint32_t scale) {
  int32_t t = static_cast<int32_t>((static_cast<int64_t>(half) * c) >> 31);
  int64_t v = static_cast<int64_t>(t) * scale;
  return static_cast<int32_t>((v + (static_cast<int64_t>(1) << 36)) >> 37);
}

uint16_t header_crc(const MpaHeader& h) { return mpa_CrcUpdate(0xFFFF, h.bits & 0xFFFF, 16); }

}  // namespace

void mpa_Layer2Limits(const MpaHeader& h, uint8_t* sblimit, uint8_t* table_set) {
  if (h.version != kMpaMpeg1) {
    *sblimit = 30;
    *table_set = h.version == kMpaMpeg2 ? 2 : 0;
    return;
  }
  uint32_t per_channel = h.bitrate / h.channels;
  if (h.bitrate_index == 0) {
    // Free format: the standard lists it under table B.2a at 48 kHz and
    // B.2b at 44.1 and 32 kHz.
    *sblimit = h.sample_rate == 48000 ? 27 : 30;
    *table_set = 0;
  } else if ((h.sample_rate == 48000 && per_channel > 55) || (per_channel >= 56 && per_channel <= 80)) {
    *sblimit = 27;
    *table_set = 0;
  } else if (h.sample_rate == 48000 || per_channel < 96) {
    *sblimit = (h.sample_rate == 32000 || per_channel > 48) ? 12 : 8;
    *table_set = 1;
  } else {
    *sblimit = 30;
    *table_set = 0;
  }
}

void mpa_DecodeLayer1(MpegAudioContext* c) {
  const MpaHeader& h = c->header;
  MpaBitReader* r = &c->header_reader;
  MpaLayer12State& s = c->l12;
  int nch = h.channels;
  int bound = h.joint_stereo ? h.mode_extension * 4 + 4 : 32;
  s.bound = static_cast<uint8_t>(bound);

  uint32_t alloc_start = r->pos;
  for (int sb = 0; sb < 32; ++sb) {
    if (sb < bound) {
      for (int ch = 0; ch < nch; ++ch) s.allocation[ch][sb] = static_cast<uint8_t>(mpa_bits(c, r, 4));
    } else {
      uint8_t a = static_cast<uint8_t>(mpa_bits(c, r, 4));
      s.allocation[0][sb] = s.allocation[1][sb] = a;
    }
  }
  if (!h.protection_absent) {
    c->crc_computed = mpa_CrcRing(c, header_crc(h), alloc_start, r->pos - alloc_start);
    if (c->crc_computed != c->crc_read) {
      c->bad_frame = 1;
      return;
    }
  }
  for (int ch = 0; ch < nch; ++ch)
    for (int sb = 0; sb < 32; ++sb)
      if (s.allocation[ch][sb] == 15) {
        c->bad_frame = 1;
        return;
      }
  for (int sb = 0; sb < 32; ++sb)
    for (int ch = 0; ch < nch; ++ch)
      s.scalefactor[ch][0][sb] = s.allocation[ch][sb] ? static_cast<uint8_t>(mpa_bits(c, r, 6)) : 63;

  for (int slot = 0; slot < 12; ++slot) {
    for (int sb = 0; sb < 32; ++sb) {
      uint32_t code[2] = {0, 0};
      if (sb < bound) {
        for (int ch = 0; ch < nch; ++ch)
          if (s.allocation[ch][sb]) code[ch] = mpa_bits(c, r, s.allocation[ch][sb] + 1);
      } else if (s.allocation[0][sb]) {
        code[0] = code[1] = mpa_bits(c, r, s.allocation[0][sb] + 1);
      }
      for (int ch = 0; ch < nch; ++ch) {
        int a = s.allocation[ch][sb];
        int32_t v = 0;
        if (a) {
          int nb = a + 1;
          int32_t half = half_fraction(code[ch], nb, static_cast<int32_t>(1u << (31 - nb)));
          v = requantise(half, kLayer1Factor.v[nb], kScaleFactor.v[s.scalefactor[ch][0][sb]]);
        }
        c->unit[ch][slot * 32 + sb] = v;
      }
    }
  }
  if (r->overrun) c->bad_frame = 1;
}

void mpa_DecodeLayer2(MpegAudioContext* c) {
  const MpaHeader& h = c->header;
  MpaBitReader* r = &c->header_reader;
  MpaLayer12State& s = c->l12;
  int nch = h.channels;
  mpa_Layer2Limits(h, &s.sblimit, &s.table_set);
  int sblimit = s.sblimit;
  int bound = h.joint_stereo ? h.mode_extension * 4 + 4 : sblimit;
  if (bound > sblimit) bound = sblimit;
  s.bound = static_cast<uint8_t>(bound);
  const AllocRow* rows = kAlloc.row[s.table_set];

  uint32_t alloc_start = r->pos;
  for (int sb = 0; sb < 32; ++sb) {
    if (sb >= sblimit) {
      s.allocation[0][sb] = s.allocation[1][sb] = 0;
    } else if (sb < bound) {
      for (int ch = 0; ch < nch; ++ch) s.allocation[ch][sb] = static_cast<uint8_t>(mpa_bits(c, r, rows[sb].bits));
    } else {
      uint8_t a = static_cast<uint8_t>(mpa_bits(c, r, rows[sb].bits));
      s.allocation[0][sb] = s.allocation[1][sb] = a;
    }
  }
  for (int sb = 0; sb < sblimit; ++sb)
    for (int ch = 0; ch < nch; ++ch)
      s.scfsi[ch][sb] = s.allocation[ch][sb] ? static_cast<uint8_t>(mpa_bits(c, r, 2)) : 0;
  if (!h.protection_absent) {
    c->crc_computed = mpa_CrcRing(c, header_crc(h), alloc_start, r->pos - alloc_start);
    if (c->crc_computed != c->crc_read) {
      c->bad_frame = 1;
      return;
    }
  }
  for (int sb = 0; sb < 32; ++sb) {
    for (int ch = 0; ch < nch; ++ch) {
      uint8_t* part = &s.scalefactor[ch][0][0];
      uint8_t f[3] = {63, 63, 63};
      if (sb < sblimit && s.allocation[ch][sb]) {
        switch (s.scfsi[ch][sb]) {
          case 0:
            for (uint8_t& v : f) v = static_cast<uint8_t>(mpa_bits(c, r, 6));
            break;
          case 1:
            f[0] = f[1] = static_cast<uint8_t>(mpa_bits(c, r, 6));
            f[2] = static_cast<uint8_t>(mpa_bits(c, r, 6));
            break;
          case 2: f[0] = f[1] = f[2] = static_cast<uint8_t>(mpa_bits(c, r, 6)); break;
          default:
            f[0] = static_cast<uint8_t>(mpa_bits(c, r, 6));
            f[1] = f[2] = static_cast<uint8_t>(mpa_bits(c, r, 6));
            break;
        }
      }
      for (int p = 0; p < 3; ++p) part[p * 32 + sb] = f[p];
    }
  }

  for (int gr = 0; gr < 12; ++gr) {
    int part = gr / 4;
    int32_t* out[2] = {c->unit[0] + gr * 96, c->unit[1] + gr * 96};
    for (int sb = 0; sb < 32; ++sb) {
      uint32_t code[2][3] = {};
      int reads = sb < bound ? nch : 1;
      for (int ch = 0; ch < reads; ++ch) {
        int a = sb < sblimit ? s.allocation[ch][sb] : 0;
        if (!a) continue;
        const QuantClass& q = kClass.v[rows[sb].cls[a]];
        if (q.grouped) {
          uint32_t word = mpa_bits(c, r, q.codeword_bits);
          for (uint32_t& v : code[ch]) {
            v = word % q.steps;
            word /= q.steps;
          }
        } else {
          for (uint32_t& v : code[ch]) v = mpa_bits(c, r, q.sample_bits);
        }
      }
      if (reads == 1 && nch == 2) std::memcpy(code[1], code[0], sizeof code[0]);
      for (int ch = 0; ch < nch; ++ch) {
        int a = sb < sblimit ? s.allocation[ch][sb] : 0;
        if (!a) {
          out[ch][sb] = out[ch][32 + sb] = out[ch][64 + sb] = 0;
          continue;
        }
        const QuantClass& q = kClass.v[rows[sb].cls[a]];
        uint32_t scale = kScaleFactor.v[s.scalefactor[ch][part][sb]];
        for (int i = 0; i < 3; ++i)
          out[ch][i * 32 + sb] = requantise(half_fraction(code[ch][i], q.sample_bits, q.d_half), q.c, scale);
      }
    }
  }
  if (r->overrun) c->bad_frame = 1;
}

// ---- Test entries ----------------------------------------------------------------------

int mpa_Layer2AllocBits(int set, int sb) { return kAlloc.row[set][sb].bits; }
int mpa_Layer2AllocClass(int set, int sb, int a) { return kAlloc.row[set][sb].cls[a]; }
void mpa_Layer2ClassInfo(int cls, uint32_t* steps, int* codeword_bits, int* grouped, uint32_t* c, int32_t* d_half) {
  const QuantClass& q = kClass.v[cls];
  *steps = q.steps;
  *codeword_bits = q.codeword_bits;
  *grouped = q.grouped;
  *c = q.c;
  *d_half = q.d_half;
}
uint32_t mpa_ScaleFactor(int index) { return kScaleFactor.v[index & 63]; }
uint32_t mpa_Layer1Factor(int bits) { return kLayer1Factor.v[bits & 15]; }
