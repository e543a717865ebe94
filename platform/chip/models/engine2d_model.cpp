/*
 * Carries out the 2D engine's drawing in DRAM while the trigger register is being written. Setup
 * registers are merely stored; a trigger's handler (on_size, on_triangle or on_line) reads them,
 * describes the surfaces and takes a PixelState, then passes its pixels one by one to put, the one
 * place that writes DRAM. Software must therefore finish the setup before the trigger. A stuck
 * engine stores the trigger but draws nothing, and g_stats counts what was drawn, refused or not
 * understood.
 */
#include "platform/chip/models/engine2d_model.h"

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

// Sign-extends a field by moving its top bit to bit 31 and shifting back arithmetically. Bits
// 16-29 of 0x3FFF0000 are all ones and give -1. The width must be 1 to 31.
int32_t signed_bits(uint32_t value, uint32_t lo, uint32_t width) {
  const uint32_t v = (value >> lo) & ((1u << width) - 1);
  return static_cast<int32_t>(v << (32 - width)) >> (32 - width);
}

// A position word: x in bits 16-29, y in bits 0-14.
struct Point {
  int32_t x, y;
};
// Coordinates are signed so that a shape may begin left of or above the surface; put drops the
// part that falls outside.
Point position(uint32_t word) { return {signed_bits(word, 16, 14), signed_bits(word, 0, 15)}; }

// Bytes per pixel of an engine format; 0 for one bit, -1 for none.
int pixel_bytes(uint32_t format) {
  // Callers refuse a surface with bytes <= 0, which covers both the one-bit format and unknown
  // ones. The source of expand is the exception: it must be exactly 0.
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

// The window counts in MiB. The low 17 bits of the pitch and offset word are an offset in units of
// 8 bytes, the top 10 bits a pitch in units of 8 pixels. With window 2 and the word 0x14000200,
// the base is 0x200000 + 0x1000 and the pitch 80 * 8 = 640 pixels.
Surface destination() {
  const uint32_t window = (reg_peek(kWindow) >> 8) & 0xFF;
  const uint32_t po = reg_peek(kDstPitchOffset);
  return {(window << 20) + ((po << 3) & 0xFFFFF), (po >> 22) * 8, pixel_bytes(reg_peek(kFormats) & 0xF)};
}

// Same packing as the destination, but with the low byte of the window register and the format in
// bits 8-11.
Surface source() {
  const uint32_t window = reg_peek(kWindow) & 0xFF;
  const uint32_t po = reg_peek(kSrcPitchOffset);
  return {(window << 20) + ((po & 0x1FFFF) << 3), (po >> 22) * 8, pixel_bytes((reg_peek(kFormats) >> 8) & 0xF)};
}

// The bounds check for every DRAM access: null when the pixel does not lie wholly inside DRAM. The
// sum is done in 64 bits so that a high base cannot wrap round to a low address. Callers reject
// negative coordinates beforehand.
uint8_t* at(uint64_t address, int bytes) {
  if (!g_dram || bytes <= 0 || address + static_cast<uint64_t>(bytes) > g_dram_bytes) return nullptr;
  return g_dram + address;
}

uint64_t address_of(const Surface& s, int32_t x, int32_t y) {
  return static_cast<uint64_t>(s.base) + (static_cast<int64_t>(y) * s.pitch + x) * s.bytes;
}

bool read_pixel(const Surface& s, int32_t x, int32_t y, uint32_t* value) {
  if (x < 0 || y < 0) return false;
  uint8_t* p = at(address_of(s, x, y), s.bytes);
  if (!p) return false;
  // Zeroed first because memcpy fills just the low bytes of a narrow pixel.
  uint32_t v = 0;
  std::memcpy(&v, p, static_cast<size_t>(s.bytes));
  *value = v;
  return true;
}

bool read_bit(const Surface& s, int32_t x, int32_t y, bool* set) {
  if (x < 0 || y < 0) return false;
  // One-bit rows take pitch / 8 bytes, and the leftmost pixel is the top bit of its byte: x = 10
  // is byte 1, bit 5.
  const uint64_t row = static_cast<uint64_t>(s.base) + static_cast<uint64_t>(y) * (s.pitch / 8);
  uint8_t* p = at(row + static_cast<uint32_t>(x) / 8, 1);
  if (!p) return false;
  *set = (*p >> (7 - (x & 7))) & 1;
  return true;
}

// Works on all 32 bits whatever the pixel size; put trims the result. Code 7 and codes 16 to 31
// fall to the default, a plain copy of the source.
uint32_t logic(uint32_t op, uint32_t s, uint32_t d) {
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

// One channel's factor (0 to 255) of a blend code.
uint32_t factor(uint32_t code, bool source_side, uint32_t channel, uint32_t s, uint32_t d) {
  const auto ch = [channel](uint32_t pixel) { return (pixel >> (8 * channel)) & 0xFF; };
  const uint32_t colour = source_side ? ch(d) : ch(s);  // the other side's colour
  // Codes 2 and 3 differ per channel, while 4 to 7 apply one pixel's alpha to all four channels,
  // alpha included.
  switch (code & 7) {
    case 0: return 0;
    case 1: return 255;
    case 2: return colour;
    case 3: return 255 - colour;
    case 4: return s >> 24;
    case 5: return 255 - (s >> 24);
    case 6: return d >> 24;
    default: return 255 - (d >> 24);
  }
}

uint32_t blend(uint32_t control, uint32_t s, uint32_t d) {
  const uint32_t src_code = (control >> 16) & 7, dst_code = (control >> 19) & 7;
  uint32_t out = 0;
  for (uint32_t c = 0; c < 4; ++c) {
    const uint32_t sc = (s >> (8 * c)) & 0xFF, dc = (d >> (8 * c)) & 0xFF;
    // Adding 127 rounds to the nearest value. With codes 4 and 5, source 200 at alpha 128 over 100
    // gives (200 * 128 + 100 * 127 + 127) / 255 = 150. Codes 1 and 1 would give 300 for the same
    // pair, hence the clamp to 255.
    const uint32_t v = (sc * factor(src_code, true, c, s, d) + dc * factor(dst_code, false, c, s, d) + 127) / 255;
    out |= std::min(v, 255u) << (8 * c);
  }
  return out;
}

// The state every pixel of an operation passes.
struct PixelState {
  int32_t clip_x0, clip_x1, clip_y0, clip_y1;
  uint32_t compare_function;
  bool compare_source;
  uint32_t compare_key, compare_mask;
  uint32_t blend_control;  // 0: no blending
  uint32_t logic_op;
  uint32_t write_mask;
};

// Read once per operation, so all its pixels see the same settings. Scaled copies, triangles and
// lines ask for blending; fills, copies and expansions pass false and ignore the blend register.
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
  // Zero can mean off because a control word with kBlendOn set is never zero.
  p.blend_control = with_blend && (control & kBlendOn) ? control : 0;
  p.logic_op = (reg_peek(kLogicOp) >> 16) & 0x1F;
  p.write_mask = reg_peek(kWriteMask);
  return p;
}

// Writes the new colour `s` at (x, y) of the destination through the clip,
// compare, blend, logic op and write mask.
void put(const Surface& dst, const PixelState& p, int32_t x, int32_t y, uint32_t s) {
  // Clip bounds are inclusive: with clip_x1 = 639, column 639 is still drawn.
  if (x < p.clip_x0 || x > p.clip_x1 || y < p.clip_y0 || y > p.clip_y1 || x < 0 || y < 0) return;
  uint8_t* where = at(address_of(dst, x, y), dst.bytes);
  if (!where) return;
  // Four bytes need their own case, since shifting a 32-bit value by 32 is undefined.
  const uint32_t size_mask = dst.bytes == 4 ? ~0u : (1u << (8 * dst.bytes)) - 1;
  uint32_t d = 0;
  std::memcpy(&d, where, static_cast<size_t>(dst.bytes));
  s &= size_mask;
  if (p.compare_function == 4 || p.compare_function == 5) {
    const uint32_t tested = p.compare_source ? s : d;
    const bool equal = (tested & p.compare_mask) == (p.compare_key & p.compare_mask);
    // Function 4 draws where the masked values are equal, 5 where they differ; other codes draw
    // without a test. Function 5 on the source with key 0x00FF00FF and mask 0x00FFFFFF thus leaves
    // out pixels of that colour. The source is tested as it came, before blending.
    if (equal == (p.compare_function == 5)) return;
  }
  uint32_t v = p.blend_control && dst.bytes == 4 ? blend(p.blend_control, s, d) : s;
  v = logic(p.logic_op, v, d);
  // Bits cleared in the write mask keep their old value from d.
  v = ((v & p.write_mask) | (d & ~p.write_mask)) & size_mask;
  std::memcpy(where, &v, static_cast<size_t>(dst.bytes));
  ++g_stats.pixels;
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
  // A width or height of 0 draws nothing, yet still counts as a fill.
  for (int32_t j = 0; j < size.h; ++j) {
    for (int32_t i = 0; i < size.w; ++i) put(dst, p, at_point.x + i, at_point.y + j, colour);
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
  // A clear direction bit walks left or up, and the positions then name the last column or row.
  // Pixels are written as they are read, so overlapping copies depend on this: to move columns 0-3
  // to 1-4 the walk must start at 3, or column 0 would be repeated across the row.
  const int32_t step_x = direction & 1 ? 1 : -1, step_y = direction & 2 ? 1 : -1;
  const Point s0 = position(reg_peek(kSrcPosition)), d0 = position(reg_peek(kDstPosition));
  for (int32_t j = 0; j < size.h; ++j) {
    for (int32_t i = 0; i < size.w; ++i) {
      uint32_t v = 0;
      // A source pixel outside DRAM leaves its destination pixel as it was. Values are not
      // converted between formats, just cut to the destination's size by put.
      if (!read_pixel(src, s0.x + step_x * i, s0.y + step_y * j, &v)) continue;
      put(dst, p, d0.x + step_x * i, d0.y + step_y * j, v);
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
  // The direction register plays no part here; expansion runs right and down.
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
  // Unlike source(), the address is in bytes and the pitch directly in pixels, both from registers
  // of their own.
  const Surface src{((reg_peek(kWindow) & 0xFF) << 20) + reg_peek(kScaledSrcAddress), reg_peek(kScaledSrcPitch),
                    src_bytes};
  const int64_t src_w = reg_peek(kScaledSrcWidth) & 0xFFF, src_h = reg_peek(kScaledSrcHeight) & 0xFFF;
  const uint64_t x_step = reg_peek(kXStep), y_step = reg_peek(kYStep);
  const uint64_t x_phase = reg_peek(kXPhase) & 0xFFFF, y_phase = reg_peek(kYPhase) & 0xFFFF;
  const PixelState p = pixel_state(true);
  const Point d0 = position(reg_peek(kDstPosition));
  if (src_w > 0 && src_h > 0) {
    for (int32_t j = 0; j < size.h; ++j) {
      // Steps and phases are 16.16 fixed point. A step of 0x8000 with phase 0 maps destination 0,
      // 1, 2, 3 to source 0, 0, 1, 1, doubling the size. The minimum repeats the last row or
      // column when the steps run past the source.
      const int64_t sy = std::min<int64_t>(static_cast<int64_t>((y_phase + j * y_step) >> 16), src_h - 1);
      for (int32_t i = 0; i < size.w; ++i) {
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
  // The value is stored even when the engine is stuck, so the register reads back normally; the
  // operation is dropped and not made up for later.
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
  // Taken from the merged register, so a partial write combines with the bits already stored. The
  // mode register then decides which rectangle operation runs.
  const Size size = size_of(*stored);
  const uint32_t mode = reg_peek(kMode);
  if (mode == kModeFill) {
    fill(position(reg_peek(kDstPosition)), size, reg_peek(kFillColor));
  } else if (mode == kModePixelFill) {
    const uint32_t w = reg_peek(kPixelPosition);
    // This register holds x in the low half and y in the high half, both unsigned, the reverse of
    // position().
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
  // A pixel's centre is at x + 0.5, so callers pass 2x + 1 and the arithmetic stays in whole
  // numbers. For a = (0, 0), b = (4, 0) and pixel (1, 1) the result is 8 * 3 = 24, positive and so
  // inside.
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
  // All three corners lie on one line: the triangle is counted but covers no pixel.
  if (area == 0) return;
  // Makes the winding the same for either vertex order, so that inside means a non-negative result
  // on all three edges.
  if (area < 0) std::swap(v1, v2);
  const PixelState p = pixel_state(true);
  const uint32_t colour = reg_peek(kTriangleColor);
  // Limits the walk to the triangle's bounding box within the clip. x1 and y1 are exclusive, hence
  // the + 1 on the inclusive clip bounds.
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
  // Each channel comes from bits 16-23 of its own register; red shares its register with the
  // scaled copy's x phase.
  const uint32_t colour = ((reg_peek(kLineAlpha) >> 16) & 0xFF) << 24 | ((reg_peek(kXPhase) >> 16) & 0xFF) << 16 |
                          ((reg_peek(kLineGreen) >> 16) & 0xFF) << 8 | ((reg_peek(kLineBlue) >> 16) & 0xFF);
  Point at_point = position(reg_peek(kDstPosition));
  const int32_t count = static_cast<int32_t>(*stored & 0x7FFF);
  for (int32_t n = 0; n < count; ++n) {
    put(dst, p, at_point.x, at_point.y, colour);
    // The error term decides when to step along the minor axis; dec is added, so it is normally
    // negative. With init -4, inc 4, dec -8, x major and both steps positive, four pixels from (0,
    // 0) are (0, 0), (1, 1), (2, 1) and (3, 2).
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
  // Nothing is left to start here, as drawing was done at the trigger; the kick is just counted,
  // even while the engine is stuck.
  ++g_stats.kicks;
}

}  // namespace

void install() {
  g_stats = {};
  g_stuck = false;
  g_dram_bytes = chip::config().dram_bytes;
  // Kept for the life of the chip and used by at() for every access, so install must run again
  // after a new power-up.
  g_dram = chip::kernel_view(0, g_dram_bytes);
  // Status can stay 0 because no operation outlasts the write that triggers it.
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

void set_stuck(bool stuck) { __atomic_store_n(&g_stuck, stuck, __ATOMIC_RELEASE); }

}  // namespace chip::engine2d
