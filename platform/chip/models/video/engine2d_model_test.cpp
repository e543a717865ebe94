// The 2D engine's model: each operation programmed register by register
// and its pixels in memory; the per-pixel clip, compare, blend, logic op
// and write mask; busy and the stuck engine.
#include "platform/chip/models/video/engine2d_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/chip/models/video/screen2d_testing.h"

namespace {

using screen2dtest::ChipOnly;

constexpr uint32_t kDst = 0x02100000;  // window 0x21
constexpr uint32_t kSrc = 0x02300000;  // window 0x23
constexpr uint32_t kPitch = 64;        // pixels

void w(uint32_t reg, uint32_t value) { chip::reg_write(reg, value); }
uint32_t pos(int32_t x, int32_t y) {
  return (static_cast<uint32_t>(x) & 0x3FFF) << 16 | (static_cast<uint32_t>(y) & 0x7FFF);
}
uint32_t size(uint32_t width, uint32_t height) { return width << 16 | (height & 0x7FFF); }
uint32_t vtx(int32_t x, int32_t y) {
  return (static_cast<uint32_t>(x) & 0x1FFF) << 18 | ((static_cast<uint32_t>(y) << 2) & 0x7FFF);
}

class Engine2d : public ChipOnly {
 protected:
  void SetUp() override {
    ChipOnly::SetUp();
    dst_ = words(kDst, kPitch * kPitch);
    src_ = words(kSrc, kPitch * kPitch);
    std::fill(dst_, dst_ + kPitch * kPitch, 0x11111111u);
    for (uint32_t i = 0; i < kPitch * kPitch; ++i) src_[i] = 0xFF000000u | (i * 2654435761u >> 8);
    // 32-bit ARGB on both sides, no clip, copy, all channels, no compare.
    w(0x850, (kDst >> 20) << 8 | (kSrc >> 20) | (kSrc >> 20) << 24);
    w(0x500, ((kDst & 0xFFFFF) >> 3) | (kPitch / 8) << 22);
    w(0x580, ((kSrc & 0xFFFFF) >> 3) | (kPitch / 8) << 22);
    w(0x6D0, 6 | 6 << 8 | 6u << 28);
    w(0x6A8, 4095u << 16);
    w(0x6B4, 8191u << 16);
    w(0x6D4, 7u << 16 | 7);
    w(0x6C8, 0xFFFFFFFF);
    w(0x708, 0);
    w(0x5FC, 0);
  }
  uint32_t d(int x, int y) const { return dst_[y * kPitch + x]; }
  uint32_t s(int x, int y) const { return src_[y * kPitch + x]; }
  void fill(int x, int y, int width, int height, uint32_t colour) {
    w(0x6D8, 0x101);
    w(0x6C4, colour);
    w(0x50C, pos(x, y));
    w(0x518, size(width, height));
  }

  uint32_t* dst_ = nullptr;
  uint32_t* src_ = nullptr;
};

TEST_F(Engine2d, AFillWritesItsRectangleAndNothingElse) {
  fill(3, 5, 10, 4, 0xFF336699);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 20; ++x) {
      const bool inside = x >= 3 && x < 13 && y >= 5 && y < 9;
      ASSERT_EQ(d(x, y), inside ? 0xFF336699u : 0x11111111u) << x << "," << y;
    }
  }
  EXPECT_EQ(chip::engine2d::stats().fills, 1u);
  EXPECT_EQ(chip::engine2d::stats().pixels, 40u);
  EXPECT_EQ(chip::reg_read(chip::engine2d::kStatus) & 1, 0u) << "never busy";
}

TEST_F(Engine2d, ClipCompareLogicAndWriteMaskDecideEachPixel) {
  struct Case {
    const char* what;
    uint32_t clip_x, clip_y, compare, key, mask, logic, write_mask;
    uint32_t old_pixel;
    uint32_t expect_at_2_1, expect_at_5_3;
  };
  // clang-format off
  const Case cases[] = {
      {"clip to columns 2-3, rows 1-1", 3u << 16 | 2, 1u << 16 | 1, 0, 0, 0, 7, ~0u, 0x11111111, 0xFF00FF00, 0x11111111},
      {"write mask keeps the alpha", 4095u << 16, 8191u << 16, 0, 0, 0, 7, 0x00FFFFFF, 0x80123456, 0x8000FF00, 0x8000FF00},
      {"xor", 4095u << 16, 8191u << 16, 0, 0, 0, 5, ~0u, 0x0F0F0F0F, 0xF00FF00F, 0xF00FF00F},
      // Function 5 on the destination: an old pixel equal to the key is kept.
      {"destination equals the key", 4095u << 16, 8191u << 16, 5, 0x00AABBCC, 0x00FFFFFF, 7, ~0u, 0x77AABBCC, 0x77AABBCC,
       0x77AABBCC},
      // Function 4 on the new colour: a new colour other than the key is not written.
      {"new colour differs", 4095u << 16, 8191u << 16, 4 | 0x1000000, 0x12345678, ~0u, 7, ~0u, 0x11111111, 0x11111111,
       0x11111111},
      {"new colour is the key", 4095u << 16, 8191u << 16, 4 | 0x1000000, 0xFF00FF00, ~0u, 7, ~0u, 0x11111111,
       0xFF00FF00, 0xFF00FF00},
  };
  // clang-format on
  for (const Case& c : cases) {
    std::fill(dst_, dst_ + kPitch * kPitch, c.old_pixel);
    w(0x6A8, c.clip_x);
    w(0x6B4, c.clip_y);
    w(0x708, c.compare);
    w(0x700, c.key);
    w(0x704, c.mask);
    w(0x6D4, c.logic << 16 | c.logic);
    w(0x6C8, c.write_mask);
    fill(0, 0, 8, 4, 0xFF00FF00);
    EXPECT_EQ(d(2, 1), c.expect_at_2_1) << c.what;
    EXPECT_EQ(d(5, 3), c.expect_at_5_3) << c.what;
    EXPECT_EQ(d(9, 0), c.old_pixel) << c.what << ": outside the fill";
  }
}

TEST_F(Engine2d, CopiesRunInTheProgrammedDirections) {
  // A copy inside one surface one pixel right and down: from the last row
  // and column backwards it moves the block; forwards it smears the first
  // pixel along, as overlapping memory does.
  for (int x = 0; x < 8; ++x) {
    for (int y = 0; y < 8; ++y) dst_[y * kPitch + x] = 0xFF000000u | (y * 16 + x);
  }
  w(0x580, ((kDst & 0xFFFFF) >> 3) | (kPitch / 8) << 22);
  w(0x850, (kDst >> 20) << 8 | (kDst >> 20));
  w(0x6D8, 0x303);
  w(0x530, 0);  // right to left, bottom to top
  w(0x58C, pos(6, 6));
  w(0x50C, pos(7, 7));
  w(0x598, size(7, 7));
  w(0x518, size(7, 7));
  for (int y = 1; y < 8; ++y) {
    for (int x = 1; x < 8; ++x) ASSERT_EQ(d(x, y), 0xFF000000u | ((y - 1) * 16 + x - 1)) << x << "," << y;
  }
  w(0x530, 3);  // now forwards over the same overlap
  w(0x58C, pos(0, 0));
  w(0x50C, pos(1, 1));
  w(0x518, size(7, 7));
  EXPECT_EQ(d(7, 7), d(0, 0)) << "the first pixel smeared down the diagonal";
  EXPECT_EQ(chip::engine2d::stats().copies, 2u);
}

TEST_F(Engine2d, OneBitExpansionAndScaledCopy) {
  // Expansion: the source is bits, most significant first, 64 per row.
  uint8_t* bits = chip::kernel_view(kSrc, 64);
  std::memset(bits, 0, 64);
  bits[0] = 0xA0;  // row 0: pixels 0 and 2
  bits[8] = 0x01;  // row 1: pixel 7
  w(0x6D0, 6 | 0 << 8);
  w(0x6D8, 0x30100);
  w(0x6C4, 0xFFFFFFFF);
  w(0x6C0, 0xFF000000);
  w(0x58C, pos(0, 0));
  w(0x50C, pos(10, 10));
  w(0x598, size(8, 2));
  w(0x518, size(8, 2));
  const uint32_t on = 0xFFFFFFFF, off = 0xFF000000;
  const uint32_t row0[8] = {on, off, on, off, off, off, off, off};
  for (int x = 0; x < 8; ++x) {
    EXPECT_EQ(d(10 + x, 10), row0[x]) << x;
    EXPECT_EQ(d(10 + x, 11), x == 7 ? on : off) << x;
  }
  EXPECT_EQ(chip::engine2d::stats().expansions, 1u);

  // Scaled copy: a 4 x 3 block doubled by steps of one half.
  w(0x6D0, 6 | 6 << 8);
  w(0x6D8, 0x500);
  w(0x5FC, 1u << 30 | 0x40);
  w(0x788, (kSrc & 0xFFFFF) + 4 * (2 + 5 * kPitch));  // source pixel (2, 5)
  w(0x5EC, kPitch);
  w(0x5DC, 4);
  w(0x5E0, 3);
  w(0x5F0, 0x8000);
  w(0x5F4, 0x8000);
  w(0x7C8, 0);
  w(0x5F8, 0);
  w(0x50C, pos(20, 30));
  w(0x518, size(8, 6));
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 8; ++x) ASSERT_EQ(d(20 + x, 30 + y), s(2 + x / 2, 5 + y / 2)) << x << "," << y;
  }
  EXPECT_EQ(chip::engine2d::stats().stretches, 1u);
}

// The blend as its arithmetic reads: per channel each side's factor by its
// code, (sc x fs + dc x fd + 127) / 255, saturated.
uint32_t plain_blend(uint32_t src_code, uint32_t dst_code, uint32_t s, uint32_t d) {
  auto factor = [&](uint32_t code, uint32_t other_colour) -> uint32_t {
    switch (code) {
      case 0: return 0;
      case 1: return 255;
      case 2: return other_colour;
      case 3: return 255 - other_colour;
      case 4: return s >> 24;
      case 5: return 255 - (s >> 24);
      case 6: return d >> 24;
      default: return 255 - (d >> 24);
    }
  };
  uint32_t out = 0;
  for (uint32_t c = 0; c < 32; c += 8) {
    const uint32_t sc = (s >> c) & 0xFF, dc = (d >> c) & 0xFF;
    out |= std::min((sc * factor(src_code, dc) + dc * factor(dst_code, sc) + 127) / 255, 255u) << c;
  }
  return out;
}

TEST(Engine2dBlend, TheDivisionBy255IsExactForEverySumTheBlendMeets) {
  uint32_t wrong = 0;
  for (uint32_t t = 0; t <= 2 * 255 * 255 + 127; ++t) wrong += chip::engine2d::divide_by_255(t) != t / 255;
  EXPECT_EQ(wrong, 0u);
}

// Random pixels, a third of their channels 0, 1, 127, 128, 254 or 255.
struct Pixels {
  uint32_t seed;
  uint32_t channel() {
    static constexpr uint32_t kEdges[] = {0, 1, 127, 128, 254, 255};
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % 3 == 0 ? kEdges[(seed >> 8) % 6] : (seed >> 8) & 0xFF;
  }
  uint32_t next() { return channel() << 24 | channel() << 16 | channel() << 8 | channel(); }
};

class ScaledCopy : public Engine2d {
 protected:
  // A copy of one pixel's step of the source at `from` (its window's
  // offset) into the destination at (x, y), blended by the codes when
  // `blend` holds.
  void copy_at(uint32_t from, int32_t x, int32_t y, int32_t width, int32_t height, bool blend, uint32_t src_code,
               uint32_t dst_code) {
    w(0x6D8, 0x500);
    w(0x5FC, 1u << 30 | (blend ? 1u << 11 : 0) | src_code << 16 | dst_code << 19);
    w(0x788, from);
    w(0x5EC, kPitch);
    w(0x5DC, static_cast<uint32_t>(width));
    w(0x5E0, static_cast<uint32_t>(height));
    w(0x5F0, 0x10000);
    w(0x5F4, 0x10000);
    w(0x7C8, 0x1234);  // a phase below one pixel
    w(0x5F8, 0);
    w(0x50C, pos(x, y));
    w(0x518, size(static_cast<uint32_t>(width), static_cast<uint32_t>(height)));
  }
};

TEST_F(ScaledCopy, ABlendedCopyFollowsTheBlendForEveryPairOfCodesAndRowsOfAnyWidthAndClip) {
  struct Shape {
    int32_t x, y, width, height;
    uint32_t clip_x, clip_y;
  };
  const Shape shapes[] = {
      {0, 0, 1, 1, 4095u << 16, 8191u << 16},     {3, 2, 3, 2, 4095u << 16, 8191u << 16},
      {1, 0, 4, 3, 4095u << 16, 8191u << 16},     {5, 1, 17, 4, 4095u << 16, 8191u << 16},
      {0, 0, 40, 3, 30u << 16 | 7, 2u << 16 | 1}, {-3, 0, 12, 2, 4095u << 16, 8191u << 16},
      {50, 5, 20, 2, 4095u << 16, 8191u << 16},
  };
  Pixels random{4242};
  for (uint32_t src_code = 0; src_code < 8; ++src_code) {
    for (uint32_t dst_code = 0; dst_code < 8; ++dst_code) {
      for (const Shape& sh : shapes) {
        for (uint32_t i = 0; i < kPitch * kPitch; ++i) {
          src_[i] = random.next();
          dst_[i] = random.next();
        }
        std::vector<uint32_t> want(dst_, dst_ + kPitch * kPitch);
        const int32_t x0 = static_cast<int32_t>(sh.clip_x & 0x3FFF), x1 = static_cast<int32_t>(sh.clip_x >> 16);
        const int32_t y0 = static_cast<int32_t>(sh.clip_y & 0x7FFF), y1 = static_cast<int32_t>(sh.clip_y >> 16);
        uint32_t written = 0;
        for (int32_t j = 0; j < sh.height; ++j) {
          for (int32_t i = 0; i < sh.width; ++i) {
            const int32_t x = sh.x + i, y = sh.y + j;
            if (x < 0 || x < x0 || x > x1 || y < y0 || y > y1) continue;  // past the pitch: the next row
            uint32_t& d = want[static_cast<uint32_t>(y) * kPitch + static_cast<uint32_t>(x)];
            d = plain_blend(src_code, dst_code, s(i, j + 8), d);
            ++written;
          }
        }
        chip::engine2d::reset_stats();
        w(0x6A8, sh.clip_x);
        w(0x6B4, sh.clip_y);
        copy_at((kSrc & 0xFFFFF) + 4 * 8 * kPitch, sh.x, sh.y, sh.width, sh.height, true, src_code, dst_code);
        const std::vector<uint32_t> got(dst_, dst_ + kPitch * kPitch);
        ASSERT_EQ(got, want) << "codes " << src_code << ", " << dst_code << ", at " << sh.x << "," << sh.y << " "
                             << sh.width << " x " << sh.height;
        ASSERT_EQ(chip::engine2d::stats().pixels, written);
      }
    }
  }
}

TEST_F(ScaledCopy, ACopyOntoItsOwnRowJustAheadReadsWhatItWrote) {
  // Source and destination in the destination's memory, the destination
  // 1 to 5 pixels further: each pixel written before the next is read.
  w(0x850, (kDst >> 20) << 8 | (kDst >> 20));
  Pixels random{99};
  for (const bool blend : {false, true}) {
    for (int32_t gap = 1; gap <= 5; ++gap) {
      for (uint32_t i = 0; i < kPitch * kPitch; ++i) dst_[i] = random.next();
      std::vector<uint32_t> want(dst_, dst_ + kPitch * kPitch);
      for (int32_t i = 0; i < 30; ++i) {
        const uint32_t v = want[static_cast<uint32_t>(2 + i)];
        uint32_t& d = want[static_cast<uint32_t>(2 + gap + i)];
        d = blend ? plain_blend(4, 5, v, d) : v;
      }
      copy_at((kDst & 0xFFFFF) + 4 * 2, 2 + gap, 0, 30, 1, blend, 4, 5);
      const std::vector<uint32_t> got(dst_, dst_ + kPitch * kPitch);
      ASSERT_EQ(got, want) << "gap " << gap << (blend ? ", blended" : "");
    }
  }
}

TEST_F(Engine2d, FillsAndCopiesOfEachPixelSizeWriteWhatTheyWouldPixelByPixel) {
  // Each pixel of the rectangle, in the copy's directions, through the clip
  // (columns 2 to 40, rows 1 to 5) at its address, as its pixel size keeps
  // it; some rectangles reach out of the clip on either side.
  struct Op {
    bool copy;
    int32_t x, y, width, height;
    uint32_t direction;  // copies: bit 0 left to right, bit 1 top to bottom
  };
  const Op ops[] = {{false, 3, 2, 5, 3, 3}, {false, -2, 0, 50, 7, 3}, {false, 60, 4, 9, 1, 3}, {true, 3, 2, 5, 3, 3},
                    {true, 0, 0, 48, 7, 3}, {true, 20, 6, 17, 5, 0},  {true, 39, 3, 4, 2, 1},  {true, 58, 1, 10, 2, 2}};
  const uint32_t kFormats[][2] = {{2, 1}, {3, 2}, {6, 4}};  // engine format, bytes
  uint8_t* dst_bytes = chip::kernel_view(kDst, kPitch * kPitch * 4);
  const uint8_t* src_bytes = chip::kernel_view(kSrc, kPitch * kPitch * 4);
  w(0x6A8, 40u << 16 | 2);
  w(0x6B4, 5u << 16 | 1);
  for (const auto& [format, bytes] : kFormats) {
    w(0x6D0, format | format << 8);
    for (const Op& op : ops) {
      for (uint32_t i = 0; i < kPitch * kPitch; ++i) dst_[i] = 0x01010101u * (i & 0x7F);
      std::vector<uint8_t> want(dst_bytes, dst_bytes + kPitch * kPitch * 4);
      const int32_t step_x = op.direction & 1 ? 1 : -1, step_y = op.direction & 2 ? 1 : -1;
      uint32_t written = 0;
      for (int32_t j = 0; j < op.height; ++j) {
        for (int32_t i = 0; i < op.width; ++i) {
          const int32_t x = op.x + (op.copy ? step_x * i : i), y = op.y + (op.copy ? step_y * j : j);
          if (x < 2 || x > 40 || y < 1 || y > 5) continue;
          const uint32_t at = (static_cast<uint32_t>(y) * kPitch + static_cast<uint32_t>(x)) * bytes;
          const uint32_t from = (static_cast<uint32_t>(y + 8) * kPitch + static_cast<uint32_t>(x)) * bytes;
          for (uint32_t b = 0; b < bytes; ++b)
            want[at + b] = op.copy ? src_bytes[from + b] : (0xC3A5965Au >> (8 * b)) & 0xFF;
          ++written;
        }
      }
      chip::engine2d::reset_stats();
      if (op.copy) {
        w(0x6D8, 0x303);
        w(0x530, op.direction);
        w(0x58C, pos(op.x, op.y + 8));
        w(0x50C, pos(op.x, op.y));
        w(0x518, size(static_cast<uint32_t>(op.width), static_cast<uint32_t>(op.height)));
      } else {
        fill(op.x, op.y, op.width, op.height, 0xC3A5965A);
      }
      const std::vector<uint8_t> got(dst_bytes, dst_bytes + kPitch * kPitch * 4);
      ASSERT_EQ(got, want) << (op.copy ? "copy" : "fill") << " of " << bytes << "-byte pixels at " << op.x << ","
                           << op.y << " " << op.width << " x " << op.height << ", direction " << op.direction;
      ASSERT_EQ(chip::engine2d::stats().pixels, written);
    }
  }
}

TEST_F(Engine2d, ATwoTriangleFanCoversItsRectangleOnceAndBlends) {
  // The rectangle (4, 4) to (12, 10) as the fan (v0, v1, v2), (v0, v2, v3),
  // blended additively (one, one): a pixel drawn twice would show it.
  std::fill(dst_, dst_ + kPitch * kPitch, 0xFF000000u);
  w(0x6D8, 0x500);
  w(0x5FC, 1u << 16 | 1u << 19 | 0x8C0);
  w(0x254, 0x00101010);
  w(0x258, vtx(4, 4));
  w(0x278, vtx(12, 4));
  w(0x298, vtx(12, 10));
  w(0x25C, 0x3F800000);
  w(0x278, vtx(12, 10));
  w(0x298, vtx(4, 10));
  w(0x25C, 0x3F800000);
  for (int y = 0; y < 14; ++y) {
    for (int x = 0; x < 16; ++x) {
      const bool inside = x >= 4 && x < 12 && y >= 4 && y < 10;
      ASSERT_EQ(d(x, y), inside ? 0xFF101010u : 0xFF000000u) << x << "," << y;
    }
  }
  EXPECT_EQ(chip::engine2d::stats().triangles, 2u);

  // Source alpha over: half of 0x80FF0000 on opaque blue.
  std::fill(dst_, dst_ + kPitch * kPitch, 0xFF0000FFu);
  w(0x5FC, 4u << 16 | 5u << 19 | 0x8C0);
  w(0x254, 0x80FF0000);
  w(0x258, vtx(0, 0));
  w(0x278, vtx(2, 0));
  w(0x298, vtx(0, 2));
  w(0x25C, 0x3F800000);
  // alpha: 128*128/255 + 255*127/255 = 64 + 127; red 255*128/255 = 128; blue 255*127/255 = 127.
  EXPECT_EQ(d(0, 0), 0xBF80007Fu);
}

TEST_F(Engine2d, ALineStepsLikeBresenhamAndDrawsBothEnds) {
  // (2, 3) to (10, 7): major 8 along x, minor 4, 9 pixels.
  w(0x6D8, 0x505);
  w(0x5FC, 0xC0);
  w(0x530, 0x20 | 1 | 0x802);
  w(0x7F8, 0xFFu << 16);
  w(0x7C8, 0x12u << 16);
  w(0x7D4, 0x34u << 16);
  w(0x7E0, 0x56u << 16);
  w(0x524, static_cast<uint32_t>(-8) & 0x3FFFF);
  w(0x528, 8);
  w(0x52C, static_cast<uint32_t>(-16) & 0x3FFFF);
  w(0x50C, pos(2, 3));
  w(0x520, 9);
  std::vector<std::pair<int, int>> drawn;
  for (int y = 0; y < 12; ++y) {
    for (int x = 0; x < 14; ++x) {
      if (d(x, y) != 0x11111111u) {
        EXPECT_EQ(d(x, y), 0xFF123456u);
        drawn.push_back({x, y});
      }
    }
  }
  ASSERT_EQ(drawn.size(), 9u);
  EXPECT_EQ(drawn.front(), std::make_pair(2, 3));
  EXPECT_EQ(drawn.back(), std::make_pair(10, 7));
  for (const auto& p : drawn) {
    EXPECT_LE(std::abs((p.second - 3) * 8 - (p.first - 2) * 4), 4) << "within half a pixel of the ideal line";
  }
}

TEST_F(Engine2d, TheFenceFillLandsAtItsPixelAndAStuckEngineTakesNothing) {
  // As the packet server fences: a 1024-pixel pitch over its packet memory
  // (the full engine address in the offset word), one pixel at 6E8.
  constexpr uint32_t kPackets = 0x02450000;
  w(0x850, (kPackets >> 20) << 8);
  w(0x500, kPackets / 8 | 0x20000000);
  w(0x6A8, 0x4000000);
  w(0x6B4, 0x10000);
  w(0x6D0, 6);
  w(0x6C4, 0xDEADBEEF);
  w(0x6D8, 0x100);
  w(0x6E8, 272 + 7);
  w(0x518, 0x10001);
  EXPECT_EQ(word(kPackets + 4 * (272 + 7)), 0xDEADBEEFu);
  EXPECT_EQ(word(kPackets + 4 * (272 + 8)), 0u);

  chip::engine2d::set_stuck(true);
  w(0x6C4, 0x12345678);
  w(0x518, 0x10001);
  EXPECT_EQ(word(kPackets + 4 * (272 + 7)), 0xDEADBEEFu) << "a stuck engine writes nothing";
  EXPECT_EQ(chip::engine2d::stats().swallowed, 1u);
  EXPECT_EQ(chip::reg_read(chip::engine2d::kStatus) & 1, 0u);
  chip::engine2d::set_stuck(false);
  w(0x518, 0x10001);
  EXPECT_EQ(word(kPackets + 4 * (272 + 7)), 0x12345678u);
}

TEST_F(Engine2d, PixelsOutsideTheBoardsMemoryAreNotWritten) {
  // Rows of the widest pitch reach past the 256 MiB of DRAM.
  w(0x850, 0xFFu << 8);
  w(0x500, 1023u << 22);
  w(0x6B4, 0x7FFFu << 16);
  fill(0, 16000, 4, 4, 0xFFFFFFFF);
  EXPECT_EQ(chip::engine2d::stats().pixels, 0u);
  EXPECT_EQ(chip::engine2d::stats().fills, 1u);
}

}  // namespace
