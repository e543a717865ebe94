// The oriented picture writer and the orientation tables.
#include <gtest/gtest.h>

#include <vector>

#include "tvapp/media/imaging/img_status.h"
#include "tvapp/media/imaging/img_testing.h"
#include "tvapp/media/imaging/img_writer.h"

namespace {

TEST(ImagingWriter, SetUpByOrientation) {
  struct SetupCase {
    int o;
    int32_t start, x_step, y_step;
    uint32_t flags;
  };
  // clang-format off
  const uint32_t w = 5, h = 3, s = 128;  // odd width
  const SetupCase cases[] = {
      {1, 0, 1, 128, 0x1000},      {2, 0, 1, 128, 0x9000},       {3, 256, 1, -128, 0x9000},
      {4, 256, 1, -128, 0x1000},   {5, 0, 128, 1, 0x5000},       {6, 4, 128, -1, 0x7000},
      {7, 4, 128, -1, 0xF000},     {8, 0, 128, 1, 0xD000},
  };
  // clang-format on
  for (const SetupCase& sc : cases) {
    SCOPED_TRACE(sc.o);
    JpegWriter wr{};
    ASSERT_EQ(writer_setup(w, h, sc.o, s, &wr), 0);
    EXPECT_EQ(wr.start, sc.start);
    EXPECT_EQ(wr.x_step, sc.x_step);
    EXPECT_EQ(wr.y_step, sc.y_step);
    EXPECT_EQ(wr.flags, sc.flags);
  }
  JpegWriter wr{};
  EXPECT_EQ(writer_setup(4, 4, 0, 128, &wr), IMG_INVALID_PARAMETER);
  EXPECT_EQ(writer_setup(4, 4, 9, 128, &wr), IMG_INVALID_PARAMETER);
}

// Writes one MCU row of source samples (each its own value) for every
// component of a w x h source, into a picture buffer guarded on both sides.
struct WriteRun {
  JpegDecoder c{};
  std::vector<uint8_t> samples;
  imgtest::GuardedBuffer picture;
  uint32_t stride;
  WriteRun(int orientation, uint32_t src_w, uint32_t src_h, int components, uint32_t extra = 0)
      : picture(size_t{128} * (orientation < 5 ? src_h : src_w) * 2), stride(128) {
    uint32_t out_w = orientation < 5 ? src_w : src_h, out_h = orientation < 5 ? src_h : src_w;
    EXPECT_EQ(writer_setup(out_w, out_h, orientation, stride, &c.writer), 0);
    writer_set_cursors(&c, picture.data());
    // The MCU row holds `extra` samples and rows more than the picture.
    c.sample_stride = src_w + extra;
    c.sample_rows = src_h + extra;
    c.copy_count = src_w + extra;
    samples.resize(c.sample_stride * c.sample_rows);
    c.samples = samples.data();
    for (int comp = 0; comp < components; ++comp) {
      for (uint32_t y = 0; y < c.sample_rows; ++y)
        for (uint32_t x = 0; x < c.sample_stride; ++x)
          samples[y * c.sample_stride + x] = static_cast<uint8_t>(comp * 100 + y * 10 + x);
      EXPECT_EQ(writer_put_rows(&c, comp, true, true), 0);
    }
  }
  uint8_t y_at(uint32_t x, uint32_t row) { return picture.data()[2 * (row * stride + x)]; }
  uint8_t cb_at(uint32_t x, uint32_t row) { return picture.data()[2 * (row * stride + (x & ~1u)) + 1]; }
  uint8_t cr_at(uint32_t x, uint32_t row) { return picture.data()[2 * (row * stride + (x & ~1u)) + 3]; }
};

TEST(ImagingWriter, QuarterTurnPutsTheSourceOnItsSide) {
  // A 4 x 2 source in orientation 6 is a picture 2 wide and 4 high.
  WriteRun run(6, 4, 2, 1);
  EXPECT_EQ(run.y_at(1, 0), 0);   // source (0, 0)
  EXPECT_EQ(run.y_at(0, 3), 13);  // source (3, 1)
  EXPECT_EQ(run.y_at(0, 0), 10);  // source (0, 1)
  EXPECT_TRUE(run.picture.guards_intact());
}

TEST(ImagingWriter, HalfTurnPutsTheFirstRowLastReversed) {
  WriteRun run(3, 6, 3, 3);
  for (uint32_t x = 0; x < 6; ++x) EXPECT_EQ(run.y_at(x, 2), 5 - x);
  EXPECT_EQ(run.y_at(0, 0), 25);
  // Each pixel pair takes the chroma of its even source sample.
  EXPECT_EQ(run.cb_at(0, 2), 100 + 4);
  EXPECT_EQ(run.cr_at(4, 2), 200 + 0);
  EXPECT_TRUE(run.picture.guards_intact());
}

TEST(ImagingWriter, GreyLeavesTheChromaBytes) {
  WriteRun run(1, 8, 2, 1);
  for (uint32_t x = 0; x < 8; ++x) {
    EXPECT_EQ(run.y_at(x, 1), 10 + x);
    EXPECT_EQ(run.cb_at(x, 1), 0x80);
    EXPECT_EQ(run.cr_at(x, 1), 0x80);
  }
}

// The MCUs give a sample and a row more than the picture holds: in every
// orientation they are dropped at the picture's edge, never written around
// it, and the picture is the source turned.
TEST(ImagingWriter, SamplesBeyondThePictureAreDropped) {
  const uint32_t w = 7, h = 5;
  for (int o = 1; o <= 8; ++o) {
    SCOPED_TRACE(o);
    WriteRun run(o, w, h, 3, 1);
    EXPECT_TRUE(run.picture.guards_intact());
    bool turned = o >= 5;
    uint32_t out_w = turned ? h : w, out_h = turned ? w : h;
    for (uint32_t y = 0; y < out_h; ++y) {
      for (uint32_t x = 0; x < out_w; ++x) {
        // Where output (x, y) comes from in the source.
        uint32_t sx = x, sy = y;
        switch (o) {
          case 2: sx = w - 1 - x; break;
          case 3:
            sx = w - 1 - x;
            sy = h - 1 - y;
            break;
          case 4: sy = h - 1 - y; break;
          case 5:
            sx = y;
            sy = x;
            break;
          case 6:
            sx = y;
            sy = h - 1 - x;
            break;
          case 7:
            sx = w - 1 - y;
            sy = h - 1 - x;
            break;
          case 8:
            sx = w - 1 - y;
            sy = x;
            break;
          default: break;
        }
        ASSERT_EQ(run.y_at(x, y), sy * 10 + sx) << x << "," << y;
      }
      // The padding right of the picture stays as it was.
      EXPECT_EQ(run.y_at(out_w, y), 0x80);
    }
  }
}

// Upright rows of every length around the widths written 16 and 32 samples
// at a time: each pixel gets its luma, each pair its even sample's chroma,
// and nothing right of the row (nor past the buffer) changes.
TEST(ImagingWriter, WideRowsKeepEveryByte) {
  for (int o : {1, 4}) {
    for (uint32_t w : {1u, 2u, 15u, 16u, 17u, 31u, 32u, 33u, 34u, 35u, 36u, 63u, 66u, 67u, 97u, 127u, 128u}) {
      SCOPED_TRACE(::testing::Message() << "orientation " << o << " width " << w);
      const uint32_t h = 3;
      WriteRun run(o, w, h, 3);
      EXPECT_TRUE(run.picture.guards_intact());
      for (uint32_t y = 0; y < h; ++y) {
        uint32_t sy = o == 4 ? h - 1 - y : y;
        for (uint32_t x = 0; x < run.stride; ++x) {
          bool in = x < w, pair_in = (x & ~1u) < w;
          ASSERT_EQ(run.y_at(x, y), in ? static_cast<uint8_t>(sy * 10 + x) : 0x80) << x << "," << y;
          ASSERT_EQ(run.cb_at(x, y), pair_in ? static_cast<uint8_t>(100 + sy * 10 + (x & ~1u)) : 0x80) << x;
          ASSERT_EQ(run.cr_at(x, y), pair_in ? static_cast<uint8_t>(200 + sy * 10 + (x & ~1u)) : 0x80) << x;
        }
      }
    }
  }
}

TEST(ImagingWriter, OrientationTables) {
  EXPECT_EQ(orientation_after_turn(1, 1), 6);
  EXPECT_EQ(orientation_after_turn(6, 3), 1);
  EXPECT_EQ(orientation_after_turn(2, 2), 4);
  EXPECT_EQ(orientation_after_turn(8, 1), 1);
  EXPECT_EQ(orientation_after_turn(0, 1), 0);
  EXPECT_EQ(orientation_after_turn(9, 1), 0);
  EXPECT_EQ(orientation_after_turn(9, 0), 9);
  EXPECT_EQ(orientation_after_turn(1, 4), 0);
  // Four quarter turns come back; a quarter each way cancels.
  for (int o = 1; o <= 8; ++o) {
    int t = o;
    for (int i = 0; i < 4; ++i) t = orientation_after_turn(t, 1);
    EXPECT_EQ(t, o);
    EXPECT_EQ(orientation_after_turn(orientation_after_turn(o, 1), 3), o);
    EXPECT_EQ(orientation_after_flip(orientation_after_flip(o, 1), 1), o);
  }
  EXPECT_EQ(orientation_after_flip(1, 1), 2);
  EXPECT_EQ(orientation_after_flip(1, 2), 4);
  EXPECT_EQ(orientation_after_flip(6, 1), 5);
  EXPECT_EQ(orientation_after_flip(6, 2), 7);
  EXPECT_EQ(orientation_after_flip(3, 0), 3);
  EXPECT_EQ(orientation_after_flip(3, 3), 0);
  EXPECT_EQ(orientation_after_flip(0, 1), 0);
}

}  // namespace
