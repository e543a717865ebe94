// Benchmark: software compositing in mode 1 (source over) of a 960 x 540
// ARGB surface onto another, beside pixman's OVER of the same pixels, in one
// run: random pixels without a global alpha (pixman: no mask) and with a
// global alpha of 128 (pixman: a solid mask of alpha 128), and a drawn
// surface (runs of opaque, transparent and random pixels) onto an opaque
// screen without a global alpha. Each case prints how many of its pixels
// are opaque or transparent, which both sides take short ways for. Both sides start every frame
// from the same destination pixels and take turns frame by frame, so that
// a busy host weighs on both alike; the median wall time per frame of
// each, their ratio and the goal (at most 1.5 x pixman's time) are printed
// (ours includes the engine finish before it).
#include <pixman.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "tvapp/chiplib/fw/bench_chip_testing.h"
#include "tvapp/chiplib/os/os_memory.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/graphics/sw_composite.h"
#include "platform/testing/bench_result.h"

namespace {

constexpr uint32_t kWidth = 960, kHeight = 540, kPixels = kWidth * kHeight;
constexpr int kFrames = 60;
constexpr double kGoal = 1.5;  // our time over pixman's, at most

using Clock = std::chrono::steady_clock;

// Source pixels of every alpha, destination pixels mostly opaque.
void fill(uint32_t* src, uint32_t* dst) {
  uint32_t seed = 12345;
  for (uint32_t i = 0; i < kPixels; ++i) {
    seed = seed * 1103515245u + 12345u;
    src[i] = seed;
    seed = seed * 1103515245u + 12345u;
    dst[i] = seed | 0xC0000000u;
  }
}

// A drawn surface: runs of 1 to 64 pixels, each run opaque, transparent or
// random; the screen under it opaque.
void fill_drawn(uint32_t* src, uint32_t* dst) {
  uint32_t seed = 777, left = 0, kind = 0;
  auto next = [&] { return seed = seed * 1103515245u + 12345u; };
  for (uint32_t i = 0; i < kPixels; ++i) {
    if (left == 0) {
      kind = (next() >> 16) % 3;
      left = 1 + (next() >> 16) % 64;
    }
    --left;
    const uint32_t p = next();
    src[i] = kind == 0 ? p | 0xFF000000u : kind == 1 ? p & 0x00FFFFFFu : p;
    dst[i] = next() | 0xFF000000u;
  }
}

// Percent of the pixels whose alpha is `alpha`.
double share_of_alpha(const uint32_t* p, uint32_t alpha) {
  uint32_t n = 0;
  for (uint32_t i = 0; i < kPixels; ++i) n += (p[i] >> 24) == alpha;
  return 100.0 * n / kPixels;
}

// Milliseconds of one frame of `frame`, from the destination `start`.
template <typename F>
double one_frame(uint32_t* dst, const std::vector<uint32_t>& start, F frame) {
  std::memcpy(dst, start.data(), kPixels * 4);
  const auto t0 = Clock::now();
  frame();
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

}  // namespace

int main() {
  chiptest::BenchChip bench;
  HwlProcessContext* context = bench.open("sw_composite_bench");
  if (!context) return 1;
  Bcl2dmState* state = nullptr;
  uint32_t channel = 33, src_offset = 0, dst_offset = 0, drawn_offset = 0;
  auto* src = static_cast<uint32_t*>(VyrCore_VideoMemAlloc(0, &channel, kPixels * 4, 4096, &src_offset, 1));
  auto* dst = static_cast<uint32_t*>(VyrCore_VideoMemAlloc(0, &channel, kPixels * 4, 4096, &dst_offset, 1));
  auto* drawn = static_cast<uint32_t*>(VyrCore_VideoMemAlloc(0, &channel, kPixels * 4, 4096, &drawn_offset, 1));
  if (!src || !dst || !drawn || bcl2dmCreateState(&state) != 0) {
    std::fprintf(stderr, "sw_composite_bench: no video memory or engine state\n");
    return 1;
  }
  std::vector<uint32_t> start(kPixels), screen(kPixels);
  fill(src, start.data());
  fill_drawn(drawn, screen.data());

  pixman_image_t* p_src = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, src, kWidth * 4);
  pixman_image_t* p_drawn = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, drawn, kWidth * 4);
  pixman_image_t* p_dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, dst, kWidth * 4);
  const pixman_color_t half{0, 0, 0, 0x8080};
  pixman_image_t* p_mask = pixman_image_create_solid_fill(&half);
  const Bcl2dmRect all{0, 0, kWidth, kHeight};

  std::printf("software compositing, mode 1 (source over), %u x %u ARGB, median of %d frames each\n", kWidth, kHeight,
              kFrames);
  struct Case {
    const char* name;
    const char* result;
    uint32_t alpha;
    pixman_image_t* mask;
    const uint32_t* src;
    pixman_image_t* p_src;
    const std::vector<uint32_t>& start;
  };
  const Case cases[] = {
      {"full alpha / no mask", "composite_960x540_over", kCompositeFullAlpha, nullptr, src, p_src, start},
      {"alpha 128 / solid mask 128", "composite_960x540_over_alpha128", 128, p_mask, src, p_src, start},
      {"drawn on screen / no mask", "composite_960x540_over_drawn", kCompositeFullAlpha, nullptr, drawn, p_drawn,
       screen}};
  int status = 0;
  for (const Case& c : cases) {
    std::printf("  %-28s source %4.1f %% opaque, %4.1f %% transparent; destination %5.1f %% opaque\n", c.name,
                share_of_alpha(c.src, 255), share_of_alpha(c.src, 0), share_of_alpha(c.start.data(), 255));
    auto our_frame = [&] {
      if (swComposite(state, &all, &all, c.src, dst, kWidth, kWidth, kCompositeSrcOver, c.alpha, 0) != 0) status = 1;
    };
    auto their_frame = [&] {
      pixman_image_composite32(PIXMAN_OP_OVER, c.p_src, c.mask, p_dst, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
    };
    one_frame(dst, c.start, our_frame);  // warm-up
    one_frame(dst, c.start, their_frame);
    std::vector<double> ours_ms, theirs_ms;
    for (int i = 0; i < kFrames; ++i) {
      ours_ms.push_back(one_frame(dst, c.start, our_frame));
      theirs_ms.push_back(one_frame(dst, c.start, their_frame));
    }
    const double ours = vyrbench::median(ours_ms), theirs = vyrbench::median(theirs_ms);
    const double ratio = theirs > 0 ? ours / theirs : 0.0;
    std::printf("  %-28s swComposite %8.3f ms/frame   pixman OVER %8.3f ms/frame   ratio %.2f   goal <= %.1f %s\n",
                c.name, ours, theirs, ratio, kGoal, ratio > 0 && ratio <= kGoal ? "met" : "missed");
    vyrbench::result(c.result, ours, theirs, "ms", "ratio<=1.5");
  }
  pixman_image_unref(p_mask);
  pixman_image_unref(p_dst);
  pixman_image_unref(p_drawn);
  pixman_image_unref(p_src);
  bcl2dmDestroyState(state);
  VyrCore_VideoMemFree(0, drawn);
  VyrCore_VideoMemFree(0, dst);
  VyrCore_VideoMemFree(0, src);
  HwlClose(context);
  return status;
}
