#include "platform/chip/models/video/engine2d_model.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>

#include "platform/chip/chip.h"

namespace chip::engine2d {
namespace {

using chip::reg_peek;

// Registers the operations read.
constexpr uint32_t kDstPitchOffset = 0x500;
constexpr uint32_t kDstPosition = 0x50C;
constexpr uint32_t kLineErrorInit = 0x524;
constexpr uint32_t kLineErrorInc = 0x528;
constexpr uint32_t kLineErrorDec = 0x52C;
constexpr uint32_t kDirection = 0x530;
constexpr uint32_t kSrcPitchOffset = 0x580;
constexpr uint32_t kSrcPosition = 0x58C;
constexpr uint32_t kScaledSrcWidth = 0x5DC;
constexpr uint32_t kScaledSrcHeight = 0x5E0;
constexpr uint32_t kScaledSrcPitch = 0x5EC;
constexpr uint32_t kXStep = 0x5F0;
constexpr uint32_t kYStep = 0x5F4;
constexpr uint32_t kYPhase = 0x5F8;
constexpr uint32_t kBlendControl = 0x5FC;
constexpr uint32_t kClipX = 0x6A8;
constexpr uint32_t kClipY = 0x6B4;
constexpr uint32_t kBackColor = 0x6C0;
constexpr uint32_t kFillColor = 0x6C4;
constexpr uint32_t kWriteMask = 0x6C8;
constexpr uint32_t kFormats = 0x6D0;
constexpr uint32_t kLogicOp = 0x6D4;
constexpr uint32_t kMode = 0x6D8;
constexpr uint32_t kPixelPosition = 0x6E8;
constexpr uint32_t kCompareKey = 0x700;
constexpr uint32_t kCompareMask = 0x704;
constexpr uint32_t kCompare = 0x708;
constexpr uint32_t kScaledSrcAddress = 0x788;
constexpr uint32_t kXPhase = 0x7C8;  // also the line's red
constexpr uint32_t kLineAlpha = 0x7F8;
constexpr uint32_t kLineGreen = 0x7D4;
constexpr uint32_t kLineBlue = 0x7E0;
constexpr uint32_t kTriangleColor = 0x254;
constexpr uint32_t kVertex0 = 0x258;
constexpr uint32_t kVertex1 = 0x278;
constexpr uint32_t kVertex2 = 0x298;

constexpr uint32_t kModeFill = 0x101;
constexpr uint32_t kModePixelFill = 0x100;
constexpr uint32_t kModeCopy = 0x303;
constexpr uint32_t kModeExpand = 0x30100;
constexpr uint32_t kModeScaled = 0x500;
constexpr uint32_t kScaledBit = 1u << 30;
constexpr uint32_t kBlendOn = 1u << 11;

// Kernel-shared, like every global of the chip model.
Stats g_stats;
bool g_stuck = false;
uint8_t* g_dram = nullptr;
uint32_t g_dram_bytes = 0;

int32_t signed_bits(uint32_t value, uint32_t lo, uint32_t width) {
  const uint32_t v = (value >> lo) & ((1u << width) - 1);
  return static_cast<int32_t>(v << (32 - width)) >> (32 - width);
}

// A position word: x in bits 16-29, y in bits 0-14.
struct Point {
  int32_t x, y;
};
Point position(uint32_t word) { return {signed_bits(word, 16, 14), signed_bits(word, 0, 15)}; }

// Bytes per pixel of an engine format; 0 for one bit, -1 for none.
int pixel_bytes(uint32_t format) {
  switch (format) {
    case 0: return 0;
    case 2:
    case 7:
    case 8:
    case 9: return 1;
    case 3:
    case 4:
    case 11:
    case 12:
    case 15: return 2;
    case 6:
    case 14: return 4;
    default: return -1;
  }
}

// A surface as the engine addresses it.
struct Surface {
  uint32_t base;   // address of pixel (0, 0)
  uint32_t pitch;  // pixels per row
  int bytes;       // per pixel (0: one bit)
};

Surface destination() {
  const uint32_t window = (reg_peek(kWindow) >> 8) & 0xFF;
  const uint32_t po = reg_peek(kDstPitchOffset);
  return {(window << 20) + ((po << 3) & 0xFFFFF), (po >> 22) * 8, pixel_bytes(reg_peek(kFormats) & 0xF)};
}

Surface source() {
  const uint32_t window = reg_peek(kWindow) & 0xFF;
  const uint32_t po = reg_peek(kSrcPitchOffset);
  return {(window << 20) + ((po & 0x1FFFF) << 3), (po >> 22) * 8, pixel_bytes((reg_peek(kFormats) >> 8) & 0xF)};
}

inline uint8_t* at(uint64_t address, int bytes) {
  if (!g_dram || bytes <= 0 || address + static_cast<uint64_t>(bytes) > g_dram_bytes) return nullptr;
  return g_dram + address;
}

uint64_t address_of(const Surface& s, int32_t x, int32_t y) {
  return static_cast<uint64_t>(s.base) + (static_cast<int64_t>(y) * s.pitch + x) * s.bytes;
}

// A pixel of 1, 2 or 4 bytes, read or written whole.
inline uint32_t load(const uint8_t* p, int bytes) {
  switch (bytes) {
    case 4: {
      uint32_t v;
      std::memcpy(&v, p, 4);
      return v;
    }
    case 2: {
      uint16_t v;
      std::memcpy(&v, p, 2);
      return v;
    }
    default: return *p;
  }
}

inline void store(uint8_t* p, int bytes, uint32_t v) {
  switch (bytes) {
    case 4: std::memcpy(p, &v, 4); break;
    case 2: {
      const auto h = static_cast<uint16_t>(v);
      std::memcpy(p, &h, 2);
      break;
    }
    default: *p = static_cast<uint8_t>(v); break;
  }
}

inline bool read_pixel(const Surface& s, int32_t x, int32_t y, uint32_t* value) {
  if (x < 0 || y < 0) return false;
  const uint8_t* p = at(address_of(s, x, y), s.bytes);
  if (!p) return false;
  *value = load(p, s.bytes);
  return true;
}

bool read_bit(const Surface& s, int32_t x, int32_t y, bool* set) {
  if (x < 0 || y < 0) return false;
  const uint64_t row = static_cast<uint64_t>(s.base) + static_cast<uint64_t>(y) * (s.pitch / 8);
  uint8_t* p = at(row + static_cast<uint32_t>(x) / 8, 1);
  if (!p) return false;
  *set = (*p >> (7 - (x & 7))) & 1;
  return true;
}

inline uint32_t logic(uint32_t op, uint32_t s, uint32_t d) {
  switch (op) {
    case 0: return ~d;
    case 1: return 0;
    case 2: return ~0u;
    case 3: return d;
    case 4: return ~s;
    case 5: return s ^ d;
    case 6: return ~(s ^ d);
    case 8: return ~(s & d);
    case 9: return ~s | d;
    case 10: return s | ~d;
    case 11: return s | d;
    case 12: return s & d;
    case 13: return s & ~d;
    case 14: return ~s & d;
    case 15: return ~(s | d);
    default: return s;
  }
}

// A blend's factors: each code gives one factor for the pixel's four
// channels (0, 255 or an alpha, 4 to 7 the source's or destination's,
// inverted for the odd ones) or, codes 2 and 3, the other side's colour of
// each channel (inverted for 3).
inline uint32_t pixel_factor(uint32_t code, uint32_t s, uint32_t d) {
  switch (code) {
    case 0: return 0;
    case 4: return s >> 24;
    case 5: return 255 - (s >> 24);
    case 6: return d >> 24;
    case 7: return 255 - (d >> 24);
    default: return 255;
  }
}

// Per channel, rounded to the nearest and saturated.
inline uint32_t blend(uint32_t src_code, uint32_t dst_code, uint32_t s, uint32_t d) {
  const uint32_t fs = pixel_factor(src_code, s, d), fd = pixel_factor(dst_code, s, d);
  const bool s_by_colour = src_code == 2 || src_code == 3, d_by_colour = dst_code == 2 || dst_code == 3;
  const uint32_t s_invert = src_code == 3 ? 255 : 0, d_invert = dst_code == 3 ? 255 : 0;
  uint32_t out = 0;
  for (uint32_t shift = 0; shift < 32; shift += 8) {
    const uint32_t sc = (s >> shift) & 0xFF, dc = (d >> shift) & 0xFF;
    const uint32_t f_s = s_by_colour ? dc ^ s_invert : fs, f_d = d_by_colour ? sc ^ d_invert : fd;
    const uint32_t v = divide_by_255(sc * f_s + dc * f_d + 127);
    out |= std::min(v, 255u) << shift;
  }
  return out;
}

// The state every pixel of an operation passes.
struct PixelState {
  int32_t clip_x0, clip_x1, clip_y0, clip_y1;
  uint32_t compare_function;
  bool compare_source;
  uint32_t compare_key, compare_mask;
  bool blending;
  uint32_t blend_source, blend_destination;  // the factor codes
  uint32_t logic_op;
  uint32_t write_mask;
};

PixelState pixel_state(bool with_blend) {
  PixelState p;
  const uint32_t cx = reg_peek(kClipX), cy = reg_peek(kClipY);
  p.clip_x0 = static_cast<int32_t>(cx & 0x3FFF);
  p.clip_x1 = static_cast<int32_t>((cx >> 16) & 0x3FFF);
  p.clip_y0 = static_cast<int32_t>(cy & 0x7FFF);
  p.clip_y1 = static_cast<int32_t>((cy >> 16) & 0x7FFF);
  const uint32_t compare = reg_peek(kCompare);
  p.compare_function = compare & 7;
  p.compare_source = (compare & 0x3000000u) != 0;
  p.compare_key = reg_peek(kCompareKey);
  p.compare_mask = reg_peek(kCompareMask);
  const uint32_t control = reg_peek(kBlendControl);
  p.blending = with_blend && (control & kBlendOn);
  p.blend_source = (control >> 16) & 7;
  p.blend_destination = (control >> 19) & 7;
  p.logic_op = (reg_peek(kLogicOp) >> 16) & 0x1F;
  p.write_mask = reg_peek(kWriteMask);
  return p;
}

// Writes the new colour `s` at (x, y) of the destination through the clip,
// compare, blend, logic op and write mask.
inline void put(const Surface& dst, const PixelState& p, int32_t x, int32_t y, uint32_t s) {
  if (x < p.clip_x0 || x > p.clip_x1 || y < p.clip_y0 || y > p.clip_y1 || x < 0 || y < 0) return;
  uint8_t* where = at(address_of(dst, x, y), dst.bytes);
  if (!where) return;
  const uint32_t size_mask = dst.bytes == 4 ? ~0u : (1u << (8 * dst.bytes)) - 1;
  const uint32_t d = load(where, dst.bytes);
  s &= size_mask;
  if (p.compare_function == 4 || p.compare_function == 5) {
    const uint32_t tested = p.compare_source ? s : d;
    const bool equal = (tested & p.compare_mask) == (p.compare_key & p.compare_mask);
    if (equal == (p.compare_function == 5)) return;
  }
  uint32_t v = p.blending && dst.bytes == 4 ? blend(p.blend_source, p.blend_destination, s, d) : s;
  v = logic(p.logic_op, v, d);
  v = ((v & p.write_mask) | (d & ~p.write_mask)) & size_mask;
  store(where, dst.bytes, v);
  ++g_stats.pixels;
}

// ---- Rows of 32-bit pixels at once -------------------------------------------
//
// A row whose pixels all pass the clip and lie in memory, with neither a
// compare nor a logic op other than the source's nor a write mask, and
// whose source does not overlap it, writes each pixel as put does: the
// source's (or its blend with the destination's) in one pass.

// Whether the operation's pixels go by rows.
bool by_rows(const PixelState& p) {
  const bool source_op = p.logic_op == 7 || p.logic_op >= 16;
  return p.compare_function != 4 && p.compare_function != 5 && source_op && p.write_mask == ~0u;
}

// A blend factor of two pixels' channels in 16-bit lanes: `other` the other
// side's channels, sa and da the pixels' alphas in each of their lanes.
inline __m128i lane_factor(uint32_t code, __m128i other, __m128i sa, __m128i da) {
  const __m128i full = _mm_set1_epi16(255);
  switch (code) {
    case 0: return _mm_setzero_si128();
    case 2: return other;
    case 3: return _mm_sub_epi16(full, other);
    case 4: return sa;
    case 5: return _mm_sub_epi16(full, sa);
    case 6: return da;
    case 7: return _mm_sub_epi16(full, da);
    default: return full;
  }
}

// Two pixels' blend in 16-bit lanes: sc x fs + dc x fd + 127 saturated at
// 65535 (its quotient then packs as 255 either way), divided by 255 as
// (t x 32897) >> 23, exact below 65536.
inline __m128i blend_lanes(const PixelState& p, __m128i s, __m128i d) {
  const __m128i sa = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, 0xFF), 0xFF);
  const __m128i da = _mm_shufflehi_epi16(_mm_shufflelo_epi16(d, 0xFF), 0xFF);
  const __m128i fs = lane_factor(p.blend_source, d, sa, da), fd = lane_factor(p.blend_destination, s, sa, da);
  const __m128i sum =
      _mm_adds_epu16(_mm_adds_epu16(_mm_mullo_epi16(s, fs), _mm_mullo_epi16(d, fd)), _mm_set1_epi16(127));
  return _mm_srli_epi16(_mm_mulhi_epu16(sum, _mm_set1_epi16(static_cast<int16_t>(32897))), 7);
}

// n pixels of the source s written over the destination d (blended when the
// state blends).
void put_row(const PixelState& p, const uint8_t* s, uint8_t* d, int32_t n) {
  int32_t i = 0;
  if (p.blending) {
    const __m128i zero = _mm_setzero_si128();
    for (; i + 4 <= n; i += 4) {
      const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 4 * i));
      const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + 4 * i));
      const __m128i lo = blend_lanes(p, _mm_unpacklo_epi8(sv, zero), _mm_unpacklo_epi8(dv, zero));
      const __m128i hi = blend_lanes(p, _mm_unpackhi_epi8(sv, zero), _mm_unpackhi_epi8(dv, zero));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 4 * i), _mm_packus_epi16(lo, hi));
    }
    for (; i < n; ++i)
      store(d + 4 * i, 4, blend(p.blend_source, p.blend_destination, load(s + 4 * i, 4), load(d + 4 * i, 4)));
  } else {
    std::memcpy(d, s, static_cast<size_t>(n) * 4);
  }
  g_stats.pixels += static_cast<uint32_t>(n);
}

// The columns [first, last] of row y of the destination that pass the
// clip, from the wanted ones; false when none does.
bool clipped(const PixelState& p, int32_t y, int32_t* first, int32_t* last) {
  if (y < p.clip_y0 || y > p.clip_y1 || y < 0) return false;
  *first = std::max({*first, p.clip_x0, 0});
  *last = std::min(*last, p.clip_x1);
  return *first <= *last;
}

// The bytes of n pixels of a surface's row from (x, y), when all lie in
// memory.
uint8_t* row_at(const Surface& s, int32_t x, int32_t y, int32_t n) {
  if (x < 0 || y < 0 || n <= 0) return nullptr;
  return at(address_of(s, x, y), n * s.bytes);
}

// Whether two rows' n bytes overlap, other than being the same.
bool overlapping(const uint8_t* a, const uint8_t* b, int32_t n) { return a != b && a < b + n && b < a + n; }

// n pixels of `bytes` each set to `colour`.
void fill_row(uint8_t* d, int bytes, uint32_t colour, int32_t n) {
  if (bytes == 1) {
    std::memset(d, static_cast<int>(colour & 0xFF), static_cast<size_t>(n));
  } else {
    for (int32_t i = 0; i < n; ++i) store(d + i * bytes, bytes, colour);
  }
  g_stats.pixels += static_cast<uint32_t>(n);
}

struct Size {
  int32_t w, h;
};
Size size_of(uint32_t word) { return {static_cast<int32_t>(word >> 16), static_cast<int32_t>(word & 0x7FFF)}; }

void fill(Point at_point, Size size, uint32_t colour) {
  const Surface dst = destination();
  if (dst.bytes <= 0) {
    ++g_stats.unknown;
    return;
  }
  const PixelState p = pixel_state(false);
  const bool rows = by_rows(p);
  const uint32_t size_mask = dst.bytes == 4 ? ~0u : (1u << (8 * dst.bytes)) - 1;
  for (int32_t j = 0; j < size.h; ++j) {
    const int32_t y = at_point.y + j;
    if (rows) {
      int32_t first = at_point.x, last = at_point.x + size.w - 1;
      if (!clipped(p, y, &first, &last)) continue;  // no pixel of the row passes the clip
      if (uint8_t* row = row_at(dst, first, y, last - first + 1)) {
        fill_row(row, dst.bytes, colour & size_mask, last - first + 1);
        continue;
      }
    }
    for (int32_t i = 0; i < size.w; ++i) put(dst, p, at_point.x + i, y, colour);
  }
  ++g_stats.fills;
}

void copy(Size size) {
  const Surface dst = destination(), src = source();
  if (dst.bytes <= 0 || src.bytes <= 0) {
    ++g_stats.unknown;
    return;
  }
  const PixelState p = pixel_state(false);
  const uint32_t direction = reg_peek(kDirection);
  const int32_t step_x = direction & 1 ? 1 : -1, step_y = direction & 2 ? 1 : -1;
  const Point s0 = position(reg_peek(kSrcPosition)), d0 = position(reg_peek(kDstPosition));
  // Rows of one pixel size that do not overlap go whole, in either direction.
  const bool rows = by_rows(p) && src.bytes == dst.bytes && size.w > 0;
  for (int32_t j = 0; j < size.h; ++j) {
    const int32_t sy = s0.y + step_y * j, dy = d0.y + step_y * j;
    if (rows) {
      int32_t first = step_x > 0 ? d0.x : d0.x - (size.w - 1), last = step_x > 0 ? d0.x + size.w - 1 : d0.x;
      if (!clipped(p, dy, &first, &last)) continue;  // no pixel of the row passes the clip
      const int32_t n = last - first + 1;
      uint8_t* d_row = row_at(dst, first, dy, n);
      const uint8_t* s_row = row_at(src, first + (s0.x - d0.x), sy, n);
      if (d_row != nullptr && s_row != nullptr && !overlapping(s_row, d_row, n * dst.bytes)) {
        std::memmove(d_row, s_row, static_cast<size_t>(n * dst.bytes));
        g_stats.pixels += static_cast<uint32_t>(n);
        continue;
      }
    }
    for (int32_t i = 0; i < size.w; ++i) {
      uint32_t v = 0;
      if (!read_pixel(src, s0.x + step_x * i, sy, &v)) continue;
      put(dst, p, d0.x + step_x * i, dy, v);
    }
  }
  ++g_stats.copies;
}

void expand(Size size) {
  const Surface dst = destination(), src = source();
  if (dst.bytes <= 0 || src.bytes != 0) {
    ++g_stats.unknown;
    return;
  }
  const PixelState p = pixel_state(false);
  const uint32_t set_colour = reg_peek(kFillColor), clear_colour = reg_peek(kBackColor);
  const Point s0 = position(reg_peek(kSrcPosition)), d0 = position(reg_peek(kDstPosition));
  for (int32_t j = 0; j < size.h; ++j) {
    for (int32_t i = 0; i < size.w; ++i) {
      bool bit = false;
      if (!read_bit(src, s0.x + i, s0.y + j, &bit)) continue;
      put(dst, p, d0.x + i, d0.y + j, bit ? set_colour : clear_colour);
    }
  }
  ++g_stats.expansions;
}

void scaled_copy(Size size) {
  const Surface dst = destination();
  const int src_bytes = pixel_bytes((reg_peek(kFormats) >> 8) & 0xF);
  if (dst.bytes <= 0 || src_bytes <= 0) {
    ++g_stats.unknown;
    return;
  }
  const Surface src{((reg_peek(kWindow) & 0xFF) << 20) + reg_peek(kScaledSrcAddress), reg_peek(kScaledSrcPitch),
                    src_bytes};
  const int64_t src_w = reg_peek(kScaledSrcWidth) & 0xFFF, src_h = reg_peek(kScaledSrcHeight) & 0xFFF;
  const uint64_t x_step = reg_peek(kXStep), y_step = reg_peek(kYStep);
  const uint64_t x_phase = reg_peek(kXPhase) & 0xFFFF, y_phase = reg_peek(kYPhase) & 0xFFFF;
  const PixelState p = pixel_state(true);
  const Point d0 = position(reg_peek(kDstPosition));
  const bool rows = by_rows(p) && dst.bytes == 4 && src.bytes == 4 && x_step == 0x10000;
  if (src_w > 0 && src_h > 0) {
    for (int32_t j = 0; j < size.h; ++j) {
      const int64_t sy = std::min<int64_t>(static_cast<int64_t>((y_phase + j * y_step) >> 16), src_h - 1);
      int32_t i0 = 0;
      if (rows) {
        // With a step of one pixel, column i reads source column i (the
        // phase is below one pixel) up to the source's last.
        int32_t first = d0.x, last = d0.x + static_cast<int32_t>(std::min<int64_t>(size.w, src_w)) - 1;
        if (!clipped(p, d0.y + j, &first, &last)) {
          first = d0.x;
          last = d0.x - 1;
        }
        const int32_t n = last - first + 1;
        uint8_t* d_row = row_at(dst, first, d0.y + j, n);
        const uint8_t* s_row = row_at(src, first - d0.x, static_cast<int32_t>(sy), n);
        if (n > 0 && d_row != nullptr && s_row != nullptr && !overlapping(s_row, d_row, 4 * n)) {
          put_row(p, s_row, d_row, n);
          // The columns before the clip write nothing; those after it go on below.
          i0 = last - d0.x + 1;
        }
      }
      for (int32_t i = i0; i < size.w; ++i) {
        const int64_t sx = std::min<int64_t>(static_cast<int64_t>((x_phase + i * x_step) >> 16), src_w - 1);
        uint32_t v = 0;
        if (!read_pixel(src, static_cast<int32_t>(sx), static_cast<int32_t>(sy), &v)) continue;
        put(dst, p, d0.x + i, d0.y + j, v);
      }
    }
  }
  ++g_stats.stretches;
}

// A trigger's write: stored; false while the engine is stuck (it takes none).
bool taken(uint32_t* stored, uint32_t value, uint32_t mask) {
  *stored = chip::merge(*stored, value, mask);
  if (!g_stuck) return true;
  ++g_stats.swallowed;
  return false;
}

// The destination of a triangle or a line, when its format draws.
bool drawable(Surface* dst) {
  *dst = destination();
  if (dst->bytes > 0) return true;
  ++g_stats.unknown;
  return false;
}

void on_size(void*, uint32_t, uint32_t* stored, uint32_t value, uint32_t mask) {
  if (!taken(stored, value, mask)) return;
  const Size size = size_of(*stored);
  const uint32_t mode = reg_peek(kMode);
  if (mode == kModeFill) {
    fill(position(reg_peek(kDstPosition)), size, reg_peek(kFillColor));
  } else if (mode == kModePixelFill) {
    const uint32_t w = reg_peek(kPixelPosition);
    fill({static_cast<int32_t>(w & 0x3FFF), static_cast<int32_t>((w >> 16) & 0x7FFF)}, size, reg_peek(kFillColor));
  } else if (mode == kModeCopy) {
    copy(size);
  } else if (mode == kModeExpand) {
    expand(size);
  } else if (mode == kModeScaled && (reg_peek(kBlendControl) & kScaledBit)) {
    scaled_copy(size);
  } else {
    ++g_stats.unknown;
  }
}

// A vertex word: x in bits 18-30, y times 4 in bits 0-14.
Point vertex(uint32_t word) { return {signed_bits(word, 18, 13), signed_bits(word, 2, 13)}; }

// Twice the centre-relative edge function, in half pixels.
int64_t edge(Point a, Point b, int64_t px2, int64_t py2) {
  return (2 * static_cast<int64_t>(b.x - a.x)) * (py2 - 2 * a.y) -
         (2 * static_cast<int64_t>(b.y - a.y)) * (px2 - 2 * a.x);
}

// Whether an edge keeps the pixels whose centres lie on it: of two
// triangles sharing it, exactly one does.
bool keeps_its_pixels(Point a, Point b) { return b.y - a.y > 0 || (b.y == a.y && b.x - a.x < 0); }

void on_triangle(void*, uint32_t, uint32_t* stored, uint32_t value, uint32_t mask) {
  Surface dst;
  if (!taken(stored, value, mask) || !drawable(&dst)) return;
  Point v0 = vertex(reg_peek(kVertex0)), v1 = vertex(reg_peek(kVertex1)), v2 = vertex(reg_peek(kVertex2));
  const int64_t area =
      static_cast<int64_t>(v1.x - v0.x) * (v2.y - v0.y) - static_cast<int64_t>(v1.y - v0.y) * (v2.x - v0.x);
  ++g_stats.triangles;
  if (area == 0) return;
  if (area < 0) std::swap(v1, v2);
  const PixelState p = pixel_state(true);
  const uint32_t colour = reg_peek(kTriangleColor);
  const int32_t x0 = std::max({std::min({v0.x, v1.x, v2.x}), p.clip_x0, 0});
  const int32_t x1 = std::min({std::max({v0.x, v1.x, v2.x}), p.clip_x1 + 1});
  const int32_t y0 = std::max({std::min({v0.y, v1.y, v2.y}), p.clip_y0, 0});
  const int32_t y1 = std::min({std::max({v0.y, v1.y, v2.y}), p.clip_y1 + 1});
  const Point edges[3][2] = {{v0, v1}, {v1, v2}, {v2, v0}};
  for (int32_t y = y0; y < y1; ++y) {
    for (int32_t x = x0; x < x1; ++x) {
      bool inside = true;
      for (const auto& e : edges) {
        const int64_t f = edge(e[0], e[1], 2 * x + 1, 2 * y + 1);
        if (f < 0 || (f == 0 && !keeps_its_pixels(e[0], e[1]))) {
          inside = false;
          break;
        }
      }
      if (inside) put(dst, p, x, y, colour);
    }
  }
}

void on_line(void*, uint32_t, uint32_t* stored, uint32_t value, uint32_t mask) {
  Surface dst;
  if (!taken(stored, value, mask) || !drawable(&dst)) return;
  const PixelState p = pixel_state(true);
  const uint32_t direction = reg_peek(kDirection);
  const int32_t step_x = direction & 1 ? 1 : -1, step_y = direction & 2 ? 1 : -1;
  const bool y_major = (direction & 4) != 0;
  const int32_t inc = signed_bits(reg_peek(kLineErrorInc), 0, 18), dec = signed_bits(reg_peek(kLineErrorDec), 0, 18);
  int32_t error = signed_bits(reg_peek(kLineErrorInit), 0, 18);
  const uint32_t colour = ((reg_peek(kLineAlpha) >> 16) & 0xFF) << 24 | ((reg_peek(kXPhase) >> 16) & 0xFF) << 16 |
                          ((reg_peek(kLineGreen) >> 16) & 0xFF) << 8 | ((reg_peek(kLineBlue) >> 16) & 0xFF);
  Point at_point = position(reg_peek(kDstPosition));
  const int32_t count = static_cast<int32_t>(*stored & 0x7FFF);
  for (int32_t n = 0; n < count; ++n) {
    put(dst, p, at_point.x, at_point.y, colour);
    error += inc;
    if (error >= 0) {
      if (y_major) at_point.x += step_x;
      else at_point.y += step_y;
      error += dec;
    }
    if (y_major) at_point.y += step_y;
    else at_point.x += step_x;
  }
  ++g_stats.lines;
}

void on_kick(void*, uint32_t, uint32_t* stored, uint32_t value, uint32_t mask) {
  *stored = chip::merge(*stored, value, mask);
  ++g_stats.kicks;
}

}  // namespace

void install() {
  g_stats = {};
  g_stuck = false;
  g_dram_bytes = chip::config().dram_bytes;
  g_dram = chip::kernel_view(0, g_dram_bytes);
  chip::make_read_only(chip::kRegWindowPhys + kStatus, 0);
  chip::set_behaviour(chip::kRegWindowPhys + kFillTrigger, nullptr, on_size, nullptr);
  chip::set_behaviour(chip::kRegWindowPhys + kTriangleTrigger, nullptr, on_triangle, nullptr);
  chip::set_behaviour(chip::kRegWindowPhys + kLineTrigger, nullptr, on_line, nullptr);
  chip::set_behaviour(chip::kRegWindowPhys + kKick, nullptr, on_kick, nullptr);
}

Stats stats() {
  Stats s;
  std::memcpy(&s, &g_stats, sizeof s);
  return s;
}

void reset_stats() { g_stats = {}; }

uint32_t divide_by_255(uint32_t t) { return static_cast<uint32_t>((uint64_t{t} * 131587) >> 25); }

void set_stuck(bool stuck) { __atomic_store_n(&g_stuck, stuck, __ATOMIC_RELEASE); }

}  // namespace chip::engine2d
