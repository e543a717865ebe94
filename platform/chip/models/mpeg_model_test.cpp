// The chip model's MPEG decoder blocks: the self-clearing reset, the
// settling status, the start and test-decode events and the test picture
// at its tiled places, the test's decoded pictures in the frame store, the
// progress counts.
#include "platform/chip/models/mpeg_model.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "hwaccess/uapi/vyr_vdc.h"
#include "platform/chip/chip.h"
#include "platform/chip/chip_model_testing.h"
#include "platform/clock/clock.h"
#include "platform/shared/shared.h"

namespace {

using namespace vyrvdc;

class MpegModel : public chipmodeltest::ChipModelTest {
 protected:
  MpegModel() : ChipModelTest(true) {}
  static uint32_t reg(int d, uint32_t offset) { return block(static_cast<uint32_t>(d)) + offset; }
  // Reads the chip's memory at a physical address, where pictures are stored, not a register.
  static uint32_t word_at(uint32_t address) {
    uint32_t w;
    std::memcpy(&w, chip::kernel_view(address, 4), 4);
    return w;
  }
};

TEST_F(MpegModel, TheResetClearsItselfAfterItsReadsOrNever) {
  // Reset and enable go in one write: both bits read back while the reset lasts, and neither is
  // left after it.
  chip::reg_write(reg(1, kRegControl), kControlReset | kControlEnable);
  EXPECT_EQ(chip::reg_read(reg(1, kRegControl)), kControlReset | kControlEnable);
  EXPECT_EQ(chip::reg_read(reg(1, kRegControl)), kControlReset | kControlEnable);
  EXPECT_EQ(chip::reg_read(reg(1, kRegControl)), 0u) << "out of reset after two reads, every bit clear";
  EXPECT_EQ(chip::mpeg_model_stats(1).resets, 1u);
  EXPECT_EQ(chip::mpeg_model_stats(0).resets, 0u) << "the other block is untouched";

  chip::mpeg_model_set_reset_reads(0, chip::kMpegNever);
  chip::reg_write(reg(0, kRegControl), kControlReset);
  // Far more reads than the default two; kMpegNever is not counted down, so the number of reads
  // does not matter.
  for (int i = 0; i < 500; ++i) ASSERT_EQ(chip::reg_read(reg(0, kRegControl)), kControlReset);
}

TEST_F(MpegModel, AnInputFlushKeepsTheEngineBusyWhileItSettles) {
  EXPECT_EQ(chip::reg_read(reg(0, kRegStatus)) & kStatusBusy, 0u);
  chip::reg_write(reg(0, kRegFifo), 0x100);
  // Three is the settle count set at install. The fourth read finds the engine idle and is
  // therefore missing from busy_reads below.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(chip::reg_read(reg(0, kRegStatus)) & kStatusBusy, kStatusBusy);
  EXPECT_EQ(chip::reg_read(reg(0, kRegStatus)) & kStatusBusy, 0u);
  EXPECT_EQ(chip::mpeg_model_stats(0).busy_reads, 3u);
  chip::reg_write(reg(0, kRegFifo), 0);  // no flush: stays idle
  EXPECT_EQ(chip::reg_read(reg(0, kRegStatus)) & kStatusBusy, 0u);

  chip::mpeg_model_set_settle_reads(0, chip::kMpegNever);
  chip::reg_write(reg(0, kRegFifo), 0x100);
  for (int i = 0; i < 1000; ++i) ASSERT_NE(chip::reg_read(reg(0, kRegStatus)) & kStatusBusy, 0u);
}

TEST_F(MpegModel, StartAndTestDecodeRaiseTheirBitsAndLeaveThePictureAtItsTiledPlaces) {
  // Both decoders read the emergency stream (connection 1).
  chip::reg_write(0x3428, 1u | 1u << 8);
  const uint32_t luma = 0x200000;
  // Pitch 64 x 8 bytes, 32 lines: buffer 1 lies 16 KiB above buffer 0.
  const uint32_t config = kConfigTilingA | 8u << 8 | 2u;
  ASSERT_EQ(config_luma_bytes(config), 0x4000u);
  chip::reg_write(reg(0, kRegLumaBase), luma);
  chip::reg_write(reg(0, kRegConfig), config);
  // Bit 2 orders a decode, but the engine is not enabled yet.
  chip::reg_write(reg(0, kRegBufferControl), 4);
  EXPECT_EQ(chip::mpeg_model_stats(0).test_decodes, 0u) << "a stopped engine decodes nothing";

  chip::reg_write(reg(0, kRegControl), kControlEnable);
  // Equality also shows that the order given to the stopped engine did not run at the start, as no
  // test-done bit is set.
  EXPECT_EQ(chip::reg_read(reg(0, kRegIntStatus)), kIntStarted);
  // Writes a different word with the enable bit still on, so a model that started on each write
  // would count two.
  chip::reg_write(reg(0, kRegControl), kControlEnable | 1);  // already running: no second start
  EXPECT_EQ(chip::mpeg_model_stats(0).starts, 1u);
  chip::reg_write(reg(0, kRegIntStatus), kIntStarted);
  EXPECT_EQ(chip::reg_read(reg(0, kRegIntStatus)), 0u) << "write one to clear";

  // Bits 8-11 hold 1, so the picture goes to the second buffer, 0x4000 above the luma base.
  chip::reg_write(reg(0, kRegBufferControl), 0x1104);
  EXPECT_EQ(chip::reg_read(reg(0, kRegIntStatus)), kIntTestDone);
  const uint32_t second = luma + 0x4000;
  // The samples take the first and the last line at two places each, so both halves of the picture
  // are seen; 512 is the pitch from the config.
  EXPECT_EQ(word_at(tile_address(second, 0, 0, 512, 0, true)), kTestPictureTop);
  EXPECT_EQ(word_at(tile_address(second, 12, 0, 512, 0, true)), kTestPictureTop);
  EXPECT_EQ(word_at(tile_address(second, 0, 15, 512, 0, true)), kTestPictureBottom);
  EXPECT_EQ(word_at(tile_address(second, 12, 15, 512, 0, true)), kTestPictureBottom);
  EXPECT_EQ(word_at(luma), 0u) << "buffer 0 untouched";
  EXPECT_NE(tile_address(second, 4, 1, 512, 0, true), second + 36) << "the tiling moves words";

  chip::mpeg_model_set_test_picture(1, false);
  chip::reg_write(reg(1, kRegLumaBase), 0x300000);
  chip::reg_write(reg(1, kRegControl), kControlEnable);
  chip::reg_write(reg(1, kRegBufferControl), 4);
  // The start bit was not cleared in between, so both events show, although no picture is written.
  EXPECT_EQ(chip::reg_read(reg(1, kRegIntStatus)), kIntStarted | kIntTestDone);
  EXPECT_EQ(word_at(0x300000), 0u) << "told to leave the store alone";
}

TEST_F(MpegModel, AnotherStreamDecodesOnlyWhatTheTestTells) {
  // Any connection but 1 takes the decoder out of its automatic behaviour.
  chip::reg_write(0x3428, 20u);  // connection 20 feeds decoder 0
  chip::reg_write(reg(0, kRegLumaBase), 0x200000);
  chip::reg_write(reg(0, kRegConfig), kConfigTilingA | 8u << 8 | 2u);
  chip::reg_write(reg(0, kRegControl), kControlEnable);
  chip::reg_write(reg(0, kRegBufferControl), 4);
  // Zero covers both events: neither the start nor the decode order raises a bit for this stream.
  EXPECT_EQ(chip::reg_read(reg(0, kRegIntStatus)), 0u) << "no emergency picture header, no test decode";
  EXPECT_EQ(chip::mpeg_model_stats(0).test_decodes, 0u);
  EXPECT_EQ(word_at(0x200000), 0u);

  chip::MpegHeaders h = {};
  h.sequence = 0x0A00148u;
  h.picture = 1u << 2 | 3u << 7 | 5u << 16;
  h.coded_size = 720u | 480u << 16;
  // The last of the twelve header words. Checking the first, some middle ones and this one would
  // reveal a shifted register order.
  h.centre[2] = 0xFFF00010u;
  chip::mpeg_model_set_headers(0, h);
  // An odd value above 32 bits, so that bit 32 and bit 0 both have to find their places in the two
  // registers.
  chip::mpeg_model_set_pts(0, true, 0x1'2345'6789ull);
  chip::mpeg_model_set_mpeg1(0, true);
  EXPECT_EQ(chip::reg_read(reg(0, kRegSequence)), h.sequence);
  EXPECT_EQ(chip::reg_read(reg(0, kRegPicture)), h.picture);
  EXPECT_EQ(chip::reg_read(reg(0, kRegCodedSize)), h.coded_size);
  EXPECT_EQ(chip::reg_read(reg(0, kRegCentre + 8)), h.centre[2]);
  EXPECT_EQ(chip::reg_read(reg(0, kRegPtsFlags)) & 0x80u, 0x80u);
  EXPECT_EQ(chip::reg_read(reg(0, kRegPts)), 0x91A2B3C4u) << "PTS bits 1-32";
  EXPECT_EQ(chip::reg_read(reg(0, kRegPtsExtra)) >> 29 & 1u, 1u) << "PTS bit 0";
  // The flag is kept in the stored status word, and the read hook changes only the busy bits
  // around it.
  EXPECT_NE(chip::reg_read(reg(0, kRegStatus)) & kStatusMpeg1, 0u);
  chip::mpeg_model_raise(0, kIntPictureHeader | kIntSequenceHeader);
  EXPECT_EQ(chip::reg_read(reg(0, kRegIntStatus)), kIntPictureHeader | kIntSequenceHeader);
}

TEST_F(MpegModel, TheUserDataFifoHandsOutPacketWordsAndTheirBytesWithoutGaps) {
  const uint8_t first[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  const uint8_t second[3] = {0xA1, 0xA2, 0xA3};
  ASSERT_TRUE(chip::mpeg_model_push_user_data(1, 6, first, sizeof first));
  ASSERT_TRUE(chip::mpeg_model_push_user_data(1, 4, second, sizeof second));
  EXPECT_FALSE(chip::mpeg_model_push_user_data(1, 6, first, 0)) << "an empty packet";
  // The level counts the bytes of both packets together: (13 + 3) / 4 = 4.
  EXPECT_EQ(chip::reg_read(reg(1, kRegUserDataLevel)), 4u) << "13 bytes: four words, the last padded";
  // The low bits carry the byte count and the bits from 19 on the kind. Reading packet words takes
  // no data bytes, which are all still there below.
  EXPECT_EQ(chip::reg_read(reg(1, kRegUserDataPacket)), 10u | 6u << 19);
  EXPECT_EQ(chip::reg_read(reg(1, kRegUserDataPacket)), 3u | 4u << 19);
  EXPECT_EQ(chip::reg_read(reg(1, kRegUserDataPacket)), 0u) << "no more packets";
  EXPECT_EQ(chip::reg_read(reg(1, kRegUserData)), 0x04030201u);
  EXPECT_EQ(chip::reg_read(reg(1, kRegUserData)), 0x08070605u);
  // Bytes 9 and 10 end the first packet and fill the low half; 0xA1 and 0xA2 of the second fill
  // the high half.
  EXPECT_EQ(chip::reg_read(reg(1, kRegUserData)), 0xA2A10A09u) << "the second packet follows at once";
  // One byte is left, so the upper three read as 0.
  EXPECT_EQ(chip::reg_read(reg(1, kRegUserData)), 0x000000A3u);
  EXPECT_EQ(chip::reg_read(reg(1, kRegUserDataLevel)), 0u);
  ASSERT_TRUE(chip::mpeg_model_push_user_data(1, 6, first, sizeof first));
  // Bit 16 flushes; the packet word and its ten bytes both have to go.
  chip::reg_write(reg(1, kRegUserDataLevel), 0x10000);
  EXPECT_EQ(chip::mpeg_model_user_packets(1), 0u) << "flushed";
  EXPECT_EQ(chip::reg_read(reg(1, kRegUserDataLevel)), 0u);
  // One byte per packet uses 64 of the 4096 bytes, so the refusal that follows can only come from
  // the packet limit.
  for (int i = 0; i < 64; ++i) ASSERT_TRUE(chip::mpeg_model_push_user_data(1, 6, first, 1));
  EXPECT_FALSE(chip::mpeg_model_push_user_data(1, 6, first, 1)) << "64 packets at most";
}

TEST_F(MpegModel, ADecodedPictureLandsInItsBufferTiledAsTheConfigWordSays) {
  // Three buffers of 96 lines (an odd number of tiles) at pitch 128 (bit 6
  // clear, so line bit 5 takes part in the tiling): a picture of 40 x 70.
  constexpr uint32_t kLuma = 0x200000, kChroma = 0x240000, kPitch = 128, kLines = 96, kW = 40, kH = 70;
  // 40 x 70 luma has 20 x 35 chroma, 700 bytes a plane.
  std::vector<uint8_t> y(kW * kH), cb(kW / 2 * kH / 2), cr(cb.size());
  for (uint32_t i = 0; i < y.size(); ++i) y[i] = static_cast<uint8_t>(i * 7 + 1);
  // The two planes follow different patterns, so storing them in the wrong order would show up as
  // wrong bytes.
  for (uint32_t i = 0; i < cb.size(); ++i) cb[i] = static_cast<uint8_t>(i * 5 + 2), cr[i] = static_cast<uint8_t>(i * 3 + 9);
  const chip::MpegPicture picture = {kW, kH, y.data(), cb.data(), cr.data()};
  auto byte_at = [](uint32_t address) { return *chip::kernel_view(address, 1); };
  // Each case names the chroma line where its picture begins and the distance between its lines,
  // worked out by hand and not taken from the model's formula.
  struct Case {
    bool kind_a;
    uint32_t buffer;
    bool half;
    uint32_t first_chroma_line, chroma_step;
  } cases[] = {
      {true, 1, false, 1, 2},       // shares lines 0-95 with buffer 0, on the odd ones
      {false, 1, false, 1, 2},
      {false, 0, false, 0, 2},
      {true, 2, true, kLines, 1},   // the half buffer: its own lines from 96
      {false, 2, true, kLines, 1},
  };
  chip::reg_write(reg(0, kRegLumaBase), kLuma);
  chip::reg_write(reg(0, kRegChromaBase), kChroma);
  for (const Case& c : cases) {
    // The trace reads 11 for buffer 1 with tiling A and 1 for the same buffer without it.
    SCOPED_TRACE(c.buffer + (c.kind_a ? 10 : 0));
    // Clears luma and chroma, which begins 0x40000 further on, so that bytes of an earlier case
    // cannot pass for this one's.
    std::memset(chip::kernel_view(kLuma, 0x80000), 0, 0x80000);
    chip::reg_write(reg(0, kRegConfig), (c.kind_a ? kConfigTilingA : 0u) | (kPitch / 64) << 8 | kLines / 16);
    // Bits 24-25 both set order a full picture; both clear order the half buffer.
    chip::reg_write(reg(0, kRegBufferControl), kBufferDecode | c.buffer << 8 | (c.half ? 0u : 3u << 24));
    // Writing ones clears every event, so the check after the decode sees only what this decode
    // raised.
    chip::reg_write(reg(0, kRegIntStatus), ~0u);
    ASSERT_TRUE(chip::mpeg_model_decode(0, picture));
    EXPECT_EQ(chip::reg_read(reg(0, kRegIntStatus)), kIntPictureDecoded);
    uint32_t wrong = 0;
    for (uint32_t r = 0; r < kH; ++r) {
      for (uint32_t x = 0; x < kW; ++x)
        wrong += byte_at(tile_address(kLuma, x, c.buffer * kLines + r, kPitch, 0, c.kind_a)) != y[r * kW + x];
    }
    for (uint32_t r = 0; r < kH / 2; ++r) {
      const uint32_t line = c.first_chroma_line + c.chroma_step * r;
      for (uint32_t k = 0; k < kW / 2; ++k) {
        // Each chroma pair has Cr in the even byte and Cb in the odd one.
        wrong += byte_at(tile_address(kChroma, 2 * k, line, kPitch, 1, c.kind_a)) != cr[r * kW / 2 + k];
        wrong += byte_at(tile_address(kChroma, 2 * k + 1, line, kPitch, 1, c.kind_a)) != cb[r * kW / 2 + k];
      }
    }
    EXPECT_EQ(wrong, 0u);
    // x 40 is the first byte after the picture's width. The line is stored as runs of 32 and 8,
    // and the second must not be filled up to a whole tile line.
    EXPECT_EQ(byte_at(tile_address(kLuma, kW, c.buffer * kLines, kPitch, 0, c.kind_a)), 0u) << "nothing past the picture";
  }

  // Dropped, not ordered, or larger than a buffer: the store is left alone.
  std::memset(chip::kernel_view(kLuma, 0x80000), 0, 0x80000);
  chip::reg_write(reg(0, kRegIntStatus), ~0u);
  // Bit 3 together with the decode bit orders the picture to be dropped.
  chip::reg_write(reg(0, kRegBufferControl), kBufferDecode | 8u | 3u << 24);
  EXPECT_FALSE(chip::mpeg_model_decode(0, picture));
  EXPECT_EQ(chip::reg_read(reg(0, kRegIntStatus)), kIntPictureDecoded) << "a dropped picture still ends its decode";
  chip::reg_write(reg(0, kRegIntStatus), ~0u);
  chip::reg_write(reg(0, kRegBufferControl), 0);
  EXPECT_FALSE(chip::mpeg_model_decode(0, picture));
  EXPECT_EQ(chip::reg_read(reg(0, kRegIntStatus)), 0u) << "no decode ordered";
  chip::reg_write(reg(0, kRegBufferControl), kBufferDecode | 3u << 24);
  // 97 lines against a buffer of 96. The planes hold only 70 lines, which does no harm because the
  // size check refuses the picture before its pixels are read.
  const chip::MpegPicture tall = {kW, kLines + 1, y.data(), cb.data(), cr.data()};
  EXPECT_FALSE(chip::mpeg_model_decode(0, tall));
  const std::vector<uint8_t> zeros(0x80000, 0);
  // Compares the whole area, so a stray byte from any of the three refused pictures would be
  // found.
  EXPECT_EQ(std::memcmp(chip::kernel_view(kLuma, 0x80000), zeros.data(), zeros.size()), 0);
}

TEST_F(MpegModel, ProgressCountsAreHeldAtTheirMaximaAndClearedByARead) {
  chip::mpeg_model_add_progress(0, 100, 3);
  // Both fields overflow: 100 + 0xFFF0 = 0x10054 and 3 + 0x7FFF = 0x8002, and each is held at its
  // own maximum without touching the other.
  chip::mpeg_model_add_progress(0, 0xFFF0, 0x7FFF);
  EXPECT_EQ(chip::reg_read(reg(0, kRegProgress)), 0xFFFFu | 0x7FFFu << 16);
  // The read before this one has already taken the counts.
  EXPECT_EQ(chip::reg_read(reg(0, kRegProgress)), 0u);
  chip::reg_write(reg(0, kRegProgress), 0x1234);  // not writable
  EXPECT_EQ(chip::reg_read(reg(0, kRegProgress)), 0u);
}

}  // namespace
