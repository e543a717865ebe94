// The 2D engine's model: each operation programmed register by register
// and its pixels in memory; the per-pixel clip, compare, blend, logic op
// and write mask; busy and the stuck engine.
#include "platform/chip/models/engine2d_model.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/chip/models/screen2d_testing.h"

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
