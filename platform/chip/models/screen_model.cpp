/*
 * Builds the panel's picture in software: compose() fills the frame with the background, reads the
 * active window and both planes from the chip's registers, and blends the second plane over the
 * first. The registers are peeked afresh on each call, so the background colour is the one piece
 * of state kept here. An Axis per direction turns raster edges into panel edges, and
 * compose_plane() then goes from each covered panel pixel back to a source pixel in the chip's
 * memory.
 */
#include "platform/chip/models/screen_model.h"

#include <algorithm>
#include <cstring>

#include "platform/chip/chip.h"

namespace chip::screen {
namespace {

using chip::reg_peek;

constexpr uint32_t kCrtcStart = 0x1004;
constexpr uint32_t kCrtcEnd = 0x1008;
constexpr uint32_t kCrtcResyncDelay = 0x1034;
constexpr uint32_t kMaxSide = 4096;

// Kernel-shared: one background for every process of the machine.
uint32_t g_background = 0;

// Plain division truncates toward zero, which would shift edges lying before the panel's origin:
// -1 / 2 gives 0, here it gives -1.
int64_t floor_div(int64_t a, int64_t b) {
  const int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// The raster's mapping onto the panel, one axis: raster coordinate v to the
// panel pixel whose edge it is, rounded to the nearest.
struct Axis {
  int64_t origin;  // raster coordinate of the panel's first pixel
  int64_t span;    // raster units the panel spans
  int64_t pixels;  // panel pixels
  // Everything is doubled so that the added half stays an integer. With origin 21, span 31 and 16
  // pixels, v = 52 gives (992 + 31) / 62 = 16.
  int64_t to_panel(int64_t v) const { return floor_div((v - origin) * 2 * pixels + span, 2 * span); }
};

struct Plane {
  bool enabled;
  uint32_t format;  // 0 and 1: 32-bit ARGB
  bool own_alpha;
  bool global_on;
  uint32_t global_alpha;
  uint32_t src_width, src_height;
  uint32_t start, pitch;              // bytes
  uint32_t left, top, right, bottom;  // raster, right and bottom exclusive
};

uint32_t bits(uint32_t value, uint32_t lo, uint32_t width) { return (value >> lo) & ((1u << width) - 1); }

Plane plane1() {
  Plane p{};
  const uint32_t control = reg_peek(0x1100);
  p.enabled = control & 1;
  p.own_alpha = (control >> 3) & 1;
  p.format = bits(control, 6, 2);
  p.global_alpha = bits(control, 8, 8);
  p.global_on = (control >> 16) & 1;
  p.src_height = bits(reg_peek(0x1104), 0, 11);
  p.src_width = bits(reg_peek(0x1104), 16, 12);
  p.left = bits(reg_peek(0x100C), 0, 14);
  p.top = bits(reg_peek(0x100C), 16, 11);
  p.right = bits(reg_peek(0x1010), 0, 14);
  p.bottom = bits(reg_peek(0x1010), 16, 11);
  p.start = bits(reg_peek(0x1118), 7, 21) << 7;
  p.pitch = bits(reg_peek(0x111C), 7, 6) << 7;
  return p;
}

Plane plane2() {
  Plane p{};
  const uint32_t control = reg_peek(0x6900);
  p.enabled = control & 1;
  p.format = bits(control, 1, 1);
  p.own_alpha = (control >> 4) & 1;
  const uint32_t left = bits(reg_peek(0x6904), 0, 12), right = bits(reg_peek(0x6908), 0, 12);
  // Reversed columns give width 0, which compose_plane() skips, rather than a wrapped huge value.
  p.src_width = right > left ? right - left : 0;
  p.src_height = bits(reg_peek(0x6908), 16, 11);
  p.left = bits(reg_peek(0x690C), 0, 14);
  p.top = bits(reg_peek(0x690C), 16, 11);
  p.right = bits(reg_peek(0x6910), 0, 14);
  p.bottom = bits(reg_peek(0x6910), 16, 11);
  p.start = bits(reg_peek(0x6914), 7, 21) << 7;
  p.pitch = bits(reg_peek(0x6918), 7, 6) << 7;
  return p;
}

uint32_t over(uint32_t below, uint32_t pixel, uint32_t alpha) {
  uint32_t out = 0;
  for (uint32_t c = 0; c < 3; ++c) {
    const uint32_t p = (pixel >> (8 * c)) & 0xFF, b = (below >> (8 * c)) & 0xFF;
    // The weights add up to 255, so a channel cannot spill into its neighbour; 127 rounds to
    // nearest.
    out |= ((p * alpha + b * (255 - alpha) + 127) / 255) << (8 * c);
  }
  return out;
}

void compose_plane(const Plane& p, const Axis& h, const Axis& v, uint32_t width, uint32_t height, uint32_t* frame) {
  if (!p.enabled || p.format > 1 || p.src_width == 0 || p.src_height == 0 || p.right <= p.left || p.bottom <= p.top) {
    return;
  }
  const int64_t l = h.to_panel(p.left), r = h.to_panel(p.right);
  const int64_t t = v.to_panel(p.top), b = v.to_panel(p.bottom);
  // A narrow window can round to no pixels at all; leaving here also keeps the divisors below from
  // being zero.
  if (r <= l || b <= t) return;
  const uint32_t dram = chip::config().dram_bytes;
  const uint8_t* memory = chip::kernel_view(0, dram);
  if (!memory) return;
  // Only the loop bounds are clipped. Sampling still uses the unclipped l and t, so a window
  // partly off the panel keeps its scale and position.
  const int64_t c0 = std::max<int64_t>(l, 0), c1 = std::min<int64_t>(r, width);
  const int64_t r0 = std::max<int64_t>(t, 0), r1 = std::min<int64_t>(b, height);
  for (int64_t row = r0; row < r1; ++row) {
    // Samples at the pixel's centre: for 4 source lines on 8 rows, row 3 gives 7 * 4 / 16 = 1 and
    // row 4 gives 9 * 4 / 16 = 2. The result stays below src_height.
    const uint64_t sy = static_cast<uint64_t>((2 * (row - t) + 1) * p.src_height / (2 * (b - t)));
    for (int64_t col = c0; col < c1; ++col) {
      const uint64_t sx = static_cast<uint64_t>((2 * (col - l) + 1) * p.src_width / (2 * (r - l)));
      const uint64_t address = p.start + sy * p.pitch + sx * 4;
      // The sum is 64-bit and cannot wrap; pixels past the end of memory keep what lies below.
      if (address + 4 > dram) continue;
      uint32_t pixel = 0;
      std::memcpy(&pixel, memory + address, 4);
      uint32_t alpha = p.own_alpha ? pixel >> 24 : 255;
      if (p.global_on) alpha = (alpha * p.global_alpha + 127) / 255;
      uint32_t& out = frame[static_cast<uint64_t>(row) * width + static_cast<uint64_t>(col)];
      out = over(out, pixel & 0xFFFFFF, alpha);
    }
  }
}

}  // namespace

void install() { g_background = 0; }

void set_background(uint32_t rgb) { __atomic_store_n(&g_background, rgb & 0xFFFFFF, __ATOMIC_RELEASE); }
uint32_t background() { return __atomic_load_n(&g_background, __ATOMIC_ACQUIRE); }

int compose(uint32_t width, uint32_t height, uint32_t* frame) {
  if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide || !frame) return -1;
  const uint32_t bg = background();
  std::fill(frame, frame + static_cast<size_t>(width) * height, bg);
  const uint32_t start = reg_peek(kCrtcStart), end = reg_peek(kCrtcEnd);
  const int64_t hs = bits(start, 0, 14), vs = bits(start, 16, 11), he = bits(end, 0, 14), ve = bits(end, 16, 11);
  // The test for 0 matters because cleared registers would otherwise pass as a window of one
  // pixel.
  if (end == 0 || he < hs || ve < vs) return 0;  // no active window: the panel shows the background
  // A register value of 100 means no shift; smaller values move the origin left.
  const int64_t delay = static_cast<int64_t>(bits(reg_peek(kCrtcResyncDelay), 0, 14)) - 100;
  // The end registers are inclusive, hence the + 1, which also keeps the span that to_panel()
  // divides by above zero.
  const Axis h{hs + delay, he - hs + 1, width};
  const Axis v{vs, ve - vs + 1, height};
  compose_plane(plane1(), h, v, width, height, frame);
  compose_plane(plane2(), h, v, width, height, frame);
  return 0;
}

}  // namespace chip::screen
