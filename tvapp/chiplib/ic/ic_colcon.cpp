// The colour-conversion register table: packing, evaluation of one colour,
// the mute table.
#include <cstring>

#include "tvapp/chiplib/ic/ic_numeric.h"
#include "tvapp/chiplib/ic/ic_pc.h"

namespace {

constexpr int32_t kCoefMin = -2048, kCoefMax = 2047;      // 12 bits, 9 of them fraction
constexpr int32_t kOffsetMin = -8192, kOffsetMax = 8191;  // 14 bits, 1/8 of a code
constexpr int32_t kLimitMin = -1024, kLimitMax = 1023;

// Sign extension of the low `bits` bits.
constexpr int32_t sign_extend(uint32_t v, int bits) {
  const uint32_t m = 1u << (bits - 1);
  v &= (1u << bits) - 1u;
  return static_cast<int32_t>(v ^ m) - static_cast<int32_t>(m);
}

// The limit word of output component k.
constexpr int limit_word(int k) { return 11 - k; }

}  // namespace

void HfwIcpc_PackColCon(const IcMatrix4* m, const float input_offset[3], const float limits[3][2], IcColConTable* out) {
  IcColConTable t = {};
  for (int k = 0; k < 3; ++k) {
    uint32_t c[3];
    for (int j = 0; j < 3; ++j) {
      c[j] =
          static_cast<uint32_t>(IcRoundToRange(static_cast<double>(m->m[k][j]) * 512.0, kCoefMin, kCoefMax)) & 0xFFFu;
    }
    const float offset_codes = m->m[k][3] * 4.0f;  // 10-bit codes, single precision
    const uint32_t o =
        static_cast<uint32_t>(IcRoundToRange(static_cast<double>(offset_codes) * 8.0, kOffsetMin, kOffsetMax)) &
        0x3FFFu;
    t.word[2 * k] = c[0] | c[1] << 16;
    t.word[2 * k + 1] = c[2] | o << 16;

    // Input offsets are truncated and masked, never saturated.
    t.word[6 + k] = static_cast<uint32_t>(IcTruncToInt32(input_offset[k] * 4.0f)) & 0x7FFu;

    int32_t lo = IcTruncToInt32(limits[k][0] * 4.0f);
    int32_t hi = IcTruncToInt32(limits[k][1] * 4.0f);
    if (lo < kLimitMin) lo = kLimitMin;
    if (hi > kLimitMax) hi = kLimitMax;
    t.word[limit_word(k)] = static_cast<uint32_t>(lo) << 16 | static_cast<uint32_t>(hi);
  }
  *out = t;
}

int HfwIcpc_ConvertColour(const HwlChipInfo* context, const int16_t in[3], int16_t out[3], const IcColConTable* table) {
  if (!context || !in || !out || !table) return HFW_ICPC_NULL_POINTER;
  const uint32_t* w = table->word;
  int32_t p[3];
  for (int j = 0; j < 3; ++j) p[j] = sign_extend(w[6 + j], 11);
  int16_t result[3];
  for (int k = 0; k < 3; ++k) {
    const int32_t c0 = sign_extend(w[2 * k], 12);
    const int32_t c1 = sign_extend(w[2 * k] >> 16, 12);
    const int32_t c2 = sign_extend(w[2 * k + 1], 12);
    const int32_t o = sign_extend(w[2 * k + 1] >> 16, 14);
    const int32_t s = c0 * (in[0] + p[0]) + c1 * (in[1] + p[1]) + c2 * (in[2] + p[2]) + o * 64;
    int32_t v = (s + 256) / 512;  // truncating toward zero
    const int32_t lo = sign_extend(w[limit_word(k)] >> 16, 11);
    const int32_t hi = sign_extend(w[limit_word(k)], 11);
    if (v < lo) {
      v = lo;
    } else if (v > hi) {
      v = hi;
    }
    result[k] = static_cast<int16_t>(v);
  }
  std::memcpy(out, result, sizeof result);
  return HFW_ICPC_OK;
}

int HfwIcpc_GetMuteColCon(const HwlChipInfo* context, const int16_t colour[3], const IcColConTable* reference,
                          IcColConTable* out) {
  if (!context || !colour || !reference || !out) return HFW_ICPC_NULL_POINTER;
  IcColConTable t = {};
  // No coefficients and no input offsets: the output offset (colour x 8)
  // is the output whatever the input.
  for (int k = 0; k < 3; ++k) t.word[2 * k + 1] = (static_cast<uint32_t>(colour[k]) & 0x7FFu) << 19;
  for (int i = 9; i < 12; ++i) t.word[i] = reference->word[i];
  *out = t;
  return HFW_ICPC_OK;
}
