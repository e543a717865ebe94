// The graphics planes' scaler filters: the chip library computes them in
// floating point and leaves them in video memory; the loader converts each
// coefficient to its register field and writes the rows through the
// plane's coefficient index and data registers.
//
// The filter data block, in 32-bit words from its offset: 0 the filter
// type, 1 the phase count, 2 the tap count, from 4 the one-dimensional
// coefficients as doubles (15 a row: coefficient t of row i at 4 + 30i +
// 2t), 964 and 965 the two-dimensional filter's row and column counts,
// from 966 its coefficients (entry (i, j) at 966 + 1920i + 30j), 31686 the
// six-tap filter's expected sum (a double), 31688 the two-tap form of
// plane 0.
#include <cstring>
#include <initializer_list>

#include "hwaccess/hkd/dbg/hkd_dbg.h"
#include "hwaccess/hkd/frame/hkd_frame.h"
#include "hwaccess/hkd/ovl/msg/ovl_msg.h"
#include "hwaccess/lld/lld_regs.h"

using namespace ovlhki;

namespace {

constexpr char kFile[] = "hkd/ovl/ovl_msg";

constexpr uint32_t kBlockWords = 31690;
constexpr uint32_t kRowWords = 30;  // 15 doubles
constexpr uint32_t kOneDimFirst = 4;
constexpr uint32_t kOneDimRows = 32;  // words 4 to 963
constexpr uint32_t kRowsWord2D = 964;
constexpr uint32_t kColumnsWord2D = 965;
constexpr uint32_t kFirst2D = 966;
constexpr uint32_t kPhaseWords2D = 1920;
constexpr uint32_t kPhases2D = 16;
constexpr uint32_t kRows2D = 64;
constexpr uint32_t kSumWord = 31686;
constexpr uint32_t kTwoTapWord = 31688;

enum : uint32_t { T10_TAP_UV = 0, T10_TAP_Y = 1, T2D = 2, T6_TAP = 3 };

// A double of the block, turned into the hardware's integers by truncation
// as the target's conversions do: out-of-range values give the largest
// value of the direction (signed), or wrap through the signed form
// (unsigned).
double at(const uint8_t* block, uint32_t word) {
  double v;
  std::memcpy(&v, block + 4 * word, sizeof v);
  return v;
}
int32_t to_int(double v) {
  if (!(v == v)) return INT32_MAX;
  if (v >= 2147483648.0) return INT32_MAX;
  if (v <= -2147483649.0) return INT32_MIN;
  return static_cast<int32_t>(v);
}
uint32_t to_unsigned(double v) {
  if (v >= 4294967296.0 || !(v == v)) return 0xFFFFFFFFu;
  if (v >= 2147483648.0) return static_cast<uint32_t>(static_cast<int32_t>(v - 2147483648.0)) + 0x80000000u;
  return static_cast<uint32_t>(to_int(v));
}

uint32_t field(uint32_t value, uint32_t lo, uint32_t width) { return (value & ((1u << width) - 1)) << lo; }

struct Plane {
  tag_HKD_DEVICE_INFO* info;
  uint32_t n;  // 0 or 1

  // Bits lo..lo+width-1 of each (lo, width, value) triple into the register, the rest kept.
  void write(uint32_t reg, std::initializer_list<uint32_t> fields) const {
    uint32_t v = lld_rd32(info->regbase, reg);
    const uint32_t* f = fields.begin();
    for (size_t i = 0; i + 2 < fields.size(); i += 3) {
      const uint32_t lo = f[i], width = f[i + 1];
      v = (v & ~(((1u << width) - 1) << lo)) | field(f[i + 2], lo, width);
    }
    hkd_reg_write(info, reg, v);
  }
  void index(uint32_t row, uint32_t select) const {
    if (n == 0) {
      write(0x1170, {0, 6, row, 8, 3, select});
    } else {
      write(0x6948, {0, 4, row, 7, 1, select});
    }
  }
};

void ten_tap_rows(const Plane& plane, const uint8_t* block, uint32_t phases, uint32_t select) {
  const uint32_t a = plane.n ? 0x694C : 0x1190, b = plane.n ? 0x6950 : 0x1194, c = plane.n ? 0x6954 : 0x1198;
  for (uint32_t i = 0; i <= phases / 2; ++i) {
    const uint32_t row = kOneDimFirst + kRowWords * i;
    int32_t k[10];
    for (uint32_t t = 0; t < 10; ++t) k[t] = to_int(at(block, row + 2 * t));
    const uint32_t c4 = to_unsigned(at(block, row + 8)), c5 = to_unsigned(at(block, row + 10));
    plane.index(i, plane.n ? (select ? 1 : 0) : select);
    const auto u = [](int32_t x) { return static_cast<uint32_t>(x); };
    plane.write(a, {0, 6, u(k[0]), 6, 7, u(k[1]), 14, 8, u(k[2]), 22, 9, u(k[3])});
    plane.write(b, {0, 8, c4 / 4, 8, 7, c5 >> 2, 16, 9, u(k[6])});
    plane.write(c, {0, 8, u(k[7]), 8, 7, u(k[8]), 16, 6, u(k[9])});
  }
}

void two_dim_rows(const Plane& plane, const uint8_t* block, uint32_t rows, uint32_t columns) {
  const uint32_t a = plane.n ? 0x1E58 : 0x1174, b = plane.n ? 0x1E5C : 0x1178, c = plane.n ? 0x1E60 : 0x117C;
  for (uint32_t i = 0; i <= rows / 2; ++i) {
    for (uint32_t j = 0; j < columns; ++j) {
      const uint32_t entry = kFirst2D + kPhaseWords2D * i + kRowWords * j;
      uint32_t k[8];
      for (uint32_t t = 0; t < 8; ++t) k[t] = static_cast<uint32_t>(to_int(at(block, entry + 2 * t)));
      plane.index(6 * i + j, plane.n ? 0 : 2);
      plane.write(a, {0, 5, k[0], 8, 5, k[1], 16, 6, k[2]});
      plane.write(b, {0, 7, k[3], 8, 8, k[4], 16, 9, k[5]});
      plane.write(c, {0, 10, k[6], 16, 11, k[7]});
    }
  }
}

void six_tap_rows(const Plane& plane, const uint8_t* block, uint32_t phases, uint32_t taps) {
  const uint32_t a = plane.n ? 0x1E64 : 0x1180, b = plane.n ? 0x1E68 : 0x1184, c = plane.n ? 0x1E6C : 0x1188;
  const uint32_t expected = to_unsigned(at(block, kSumWord));
  uint32_t two_tap = 0;
  std::memcpy(&two_tap, block + 4 * kTwoTapWord, 4);
  for (uint32_t i = 0; i < phases; ++i) {
    const uint32_t row = kOneDimFirst + kRowWords * i;
    double sum = 0;
    for (uint32_t t = 0; t < taps; ++t) sum += at(block, row + 2 * t);
    if (to_unsigned(sum) != expected) {
      hki_assert(HKD_PRINT_ASSERT, kFile, __LINE__, "Horizontal 6 Tap sum is not identical with the expected value");
    }
    uint32_t k[6];
    for (uint32_t t = 0; t < 6; ++t) k[t] = static_cast<uint32_t>(to_int(at(block, row + 2 * t)));
    plane.index(i, plane.n ? 1 : 3);
    if (plane.n == 0 && two_tap) {
      plane.write(a, {0, 8, 0, 16, 9, 0});
      plane.write(b, {0, 10, 0, 16, 11, 0});
      plane.write(c, {0, 10, k[0], 16, 9, k[1]});
    } else {
      plane.write(a, {0, 8, k[0], 16, 9, k[1]});
      plane.write(b, {0, 10, k[2], 16, 11, k[3]});
      plane.write(c, {0, 10, k[4], 16, 9, k[5]});
    }
  }
}

}  // namespace

uint32_t ovlhki_set_graphics_filter(tag_HKD_DEVICE_INFO* info, uint32_t word, const uint32_t* w) {
  const uint32_t op = ovl_msg_opcode(word);
  const Plane plane{info, op == OVL_HKI_SET_GR1_FILTER_DATA ? 1u : 0u};
  const char* name = plane.n ? "OVL_HKI_SET_GR1_FILTER_DATA" : "OVL_HKI_SET_GR0_FILTER_DATA";
  hki_printf(OVL_TRACE, "%s called \n", name);
  uint32_t status = 0;
  const uint8_t* block = ovlhki_video_memory(info, w[1], 4 * kBlockWords);
  if (!block) {
    hki_printf(OVL_TRACE, "%s: filter data at 0x%lx lies outside video memory\n", name,
               static_cast<unsigned long>(w[1]));
    return ovlhki_reply(info, word, &status, 1);
  }
  uint32_t head[3];
  std::memcpy(head, block, sizeof head);
  const uint32_t type = head[0], phases = head[1], taps = head[2];
  uint32_t rows2d = 0, columns2d = 0;
  std::memcpy(&rows2d, block + 4 * kRowsWord2D, 4);
  std::memcpy(&columns2d, block + 4 * kColumnsWord2D, 4);
  // The table the counts describe must lie inside the block's own layout.
  bool inside = true;
  if (type == T10_TAP_Y || type == T10_TAP_UV) inside = phases / 2 < kOneDimRows;
  if (type == T6_TAP) inside = phases <= kOneDimRows && taps <= 15;
  if (type == T2D) inside = rows2d / 2 < kPhases2D && columns2d <= kRows2D;
  if (!inside) {
    hki_printf(OVL_TRACE, "%s: filter type %ld with counts beyond its table refused\n", name, static_cast<long>(type));
    return ovlhki_reply(info, word, &status, 1);
  }
  switch (type) {
    case T10_TAP_Y:
    case T10_TAP_UV:
      // The luma filter logs its own line and the chroma one's; both write
      // one set of rows, luma with select 1.
      if (type == T10_TAP_Y) hki_printf(OVL_TRACE, "%s called for T10_TAP_Y\n", name);
      hki_printf(OVL_TRACE, "%s called for T10_TAP_UV\n", name);
      ten_tap_rows(plane, block, phases, type == T10_TAP_Y ? 1 : 0);
      status = 1;
      break;
    case T2D:
      hki_printf(OVL_TRACE, "%s called for T2D\n", name);
      two_dim_rows(plane, block, rows2d, columns2d);
      status = 1;
      break;
    case T6_TAP:
      hki_printf(OVL_TRACE, "%s called for T6_TAP\n", name);
      six_tap_rows(plane, block, phases, taps);
      status = 1;
      break;
    default: hki_printf(OVL_TRACE, "OVL HKI: Filter type is undefined\n"); break;
  }
  return ovlhki_reply(info, word, &status, 1);
}
