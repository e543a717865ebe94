// The chip model's MPEG decoder blocks: the self-clearing reset, the
// settling status, the start and test-decode events and the test picture
// at its tiled places, the test's decoded pictures in the frame store, the
// progress counts; the engine's stored pictures on the panel through a video overlay.
#include "platform/chip/models/chip_blocks.h"
#include "platform/chip/models/video/mpeg_model.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "hwaccess/uapi/vyr_vdc.h"
#include "hwaccess/uapi/vyr_strmif.h"
#include "platform/chip/chip.h"
#include "platform/chip/chip_model_testing.h"
#include "platform/chip/models/video/mpeg_engine.h"
#include "platform/chip/models/video/screen_model.h"
#include "platform/chip/models/system/strmif_model.h"
#include "platform/chip/models/frontend/ts_wiring_model.h"
#include "platform/clock/clock.h"
#include "platform/shared/shared.h"
#include "platform/testing/wait.h"
#include "platform/testing/child.h"

namespace {

using namespace vyrvdc;

class MpegModel : public chipmodeltest::ChipModelTest {
 protected:
  MpegModel() : ChipModelTest(true) {}
  // Turns a decoder number and an offset inside its block into a register address: the blocks
  // start at 0x2000 and 0x2200, so the control register (+0x40) of decoder 1 is 0x2240.
  static uint32_t reg(int d, uint32_t offset) { return block(static_cast<uint32_t>(d)) + offset; }
  // Copies the four bytes instead of casting the pointer, so the address needs no alignment. The
  // word comes back in the host's byte order.
  static uint32_t word_at(uint32_t address) {
    uint32_t w;
    std::memcpy(&w, chip::kernel_view(address, 4), 4);
    return w;
  }
};

// The luma CRC, one bit at a time as the polynomial defines it.
uint32_t crc_by_bits(const uint8_t* p, size_t n, uint32_t crc) {
  // Neither inverts the start value nor the result. A caller who wants the standard CRC-32 passes
  // 0xFFFFFFFF and complements what comes back, as the checks of the CRC register do.
  for (size_t i = 0; i < n; ++i) {
    crc ^= p[i];
    // The reflected form: the lowest bit leaves first, and the polynomial is folded in whenever
    // that bit was 1.
    for (int k = 0; k < 8; ++k) crc = crc & 1u ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
  }
  return crc;
}

// Holds both library versions, crc32 and crc32_tables, against the slow bitwise one. Since they
// must agree for every start value, a CRC may also be carried on from one piece of data to the
// next.
TEST(MpegCrc, EveryLengthAndAlignmentGivesThePolynomialsCrc) {
  // The 16 spare bytes leave room for the longest run at the largest offset: 4096 + 15 = 4111
  // bytes.
  std::vector<uint8_t> bytes(4096 + 16);
  uint32_t seed = 12345;
  // A fixed seed makes a failure repeat with the same bytes. The top byte is taken because the low
  // bits of such a generator repeat after short periods.
  for (uint8_t& b : bytes) b = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 24);
  const uint8_t check[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  // The well-known check value of CRC-32 over the digits 1 to 9. It ties the function to the
  // standard; the comparisons below only tie it to crc_by_bits.
  EXPECT_EQ(~chip::mpeg_engine::crc32(check, sizeof check, 0xFFFFFFFFu), 0xCBF43926u);
  // Short and long runs, each side of the 16- and 64-byte steps, at every alignment; a row of a picture.
  const uint32_t lengths[] = {0, 1, 7, 8, 15, 16, 63, 64, 65, 79, 80, 127, 128, 129, 191, 255, 720, 1920, 4096};
  for (uint32_t n : lengths) {
    for (uint32_t offset = 0; offset < 16; ++offset) {
      for (uint32_t start : {0xFFFFFFFFu, 0u, 0x5A5A1234u}) {
        const uint8_t* p = bytes.data() + offset;
        const uint32_t want = crc_by_bits(p, n, start);
        EXPECT_EQ(chip::mpeg_engine::crc32(p, n, start), want) << n << " bytes at +" << offset;
        EXPECT_EQ(chip::mpeg_engine::crc32_tables(p, n, start), want) << n << " bytes at +" << offset;
      }
    }
  }
}

TEST_F(MpegModel, TheResetClearsItselfAfterItsReadsOrNever) {
  // Enable is written together with reset to show that the end of the reset drops the whole word,
  // not just bit 31.
  chip::reg_write(reg(1, kRegControl), kControlReset | kControlEnable);
  EXPECT_EQ(chip::reg_read(reg(1, kRegControl)), kControlReset | kControlEnable);
  EXPECT_EQ(chip::reg_read(reg(1, kRegControl)), kControlReset | kControlEnable);
  EXPECT_EQ(chip::reg_read(reg(1, kRegControl)), 0u) << "out of reset after two reads, every bit clear";
  EXPECT_EQ(chip::mpeg::stats(1).resets, 1u);
  EXPECT_EQ(chip::mpeg::stats(0).resets, 0u) << "the other block is untouched";

  chip::mpeg::set_reset_reads(0, chip::mpeg::kMpegNever);
  chip::reg_write(reg(0, kRegControl), kControlReset);
  // ASSERT rather than EXPECT, so that a reset that does end stops the test at once instead of
  // printing hundreds of failures.
  for (int i = 0; i < 500; ++i) ASSERT_EQ(chip::reg_read(reg(0, kRegControl)), kControlReset);
}

TEST_F(MpegModel, AnInputFlushKeepsTheEngineBusyWhileItSettles) {
  // This read finds the engine idle and therefore must not count: busy_reads below is 3, from the
  // three reads after the flush alone.
  EXPECT_EQ(chip::reg_read(reg(0, kRegStatus)) & kStatusBusy, 0u);
  chip::reg_write(reg(0, kRegFifo), 0x100);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(chip::reg_read(reg(0, kRegStatus)) & kStatusBusy, kStatusBusy);
  EXPECT_EQ(chip::reg_read(reg(0, kRegStatus)) & kStatusBusy, 0u);
  EXPECT_EQ(chip::mpeg::stats(0).busy_reads, 3u);
  chip::reg_write(reg(0, kRegFifo), 0);  // no flush: stays idle
  EXPECT_EQ(chip::reg_read(reg(0, kRegStatus)) & kStatusBusy, 0u);

  chip::mpeg::set_settle_reads(0, chip::mpeg::kMpegNever);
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
  // Bit 2 orders a decode, but bit 5 of the control register is still clear, so the order has no
  // effect and is not kept for the later start.
  chip::reg_write(reg(0, kRegBufferControl), 4);
  EXPECT_EQ(chip::mpeg::stats(0).test_decodes, 0u) << "a stopped engine decodes nothing";

  chip::reg_write(reg(0, kRegControl), kControlEnable);
  EXPECT_EQ(chip::reg_read(reg(0, kRegIntStatus)), kIntStarted);
  // Only bit 5 going from 0 to 1 is a start. Here it stays set while another bit changes, so
  // neither the count nor the status bit may move.
  chip::reg_write(reg(0, kRegControl), kControlEnable | 1);  // already running: no second start
  EXPECT_EQ(chip::mpeg::stats(0).starts, 1u);
  // The start bit has to be acknowledged before the decode is ordered, or the exact comparison
  // with kIntTestDone below would find both bits.
  chip::reg_write(reg(0, kRegIntStatus), kIntStarted);
  EXPECT_EQ(chip::reg_read(reg(0, kRegIntStatus)), 0u) << "write one to clear";

  // Bit 2 orders the decode and bits 8-11 name buffer 1; bit 12 lies outside the buffer field and
  // must not change which buffer is used. With 0x4000 luma bytes per buffer the picture starts at
  // 0x204000.
  chip::reg_write(reg(0, kRegBufferControl), 0x1104);
  EXPECT_EQ(chip::reg_read(reg(0, kRegIntStatus)), kIntTestDone);
  const uint32_t second = luma + 0x4000;
  EXPECT_EQ(word_at(tile_address(second, 0, 0, 512, 0, true)), kTestPictureTop);
  EXPECT_EQ(word_at(tile_address(second, 12, 0, 512, 0, true)), kTestPictureTop);
  EXPECT_EQ(word_at(tile_address(second, 0, 15, 512, 0, true)), kTestPictureBottom);
  EXPECT_EQ(word_at(tile_address(second, 12, 15, 512, 0, true)), kTestPictureBottom);
  EXPECT_EQ(word_at(luma), 0u) << "buffer 0 untouched";
  EXPECT_NE(tile_address(second, 4, 1, 512, 0, true), second + 36) << "the tiling moves words";

  chip::mpeg::set_test_picture(1, false);
  chip::reg_write(reg(1, kRegLumaBase), 0x300000);
  chip::reg_write(reg(1, kRegControl), kControlEnable);
  chip::reg_write(reg(1, kRegBufferControl), 4);
  // Nothing was acknowledged in between, so both events are still set. Leaving memory alone does
  // not suppress the end of the decode.
  EXPECT_EQ(chip::reg_read(reg(1, kRegIntStatus)), kIntStarted | kIntTestDone);
  EXPECT_EQ(word_at(0x300000), 0u) << "told to leave the store alone";
}

TEST_F(MpegModel, AnotherStreamDecodesOnlyWhatTheTestTells) {
  // The route field takes 20 instead of 1, the connection of the emergency stream. No FIFO is set
  // up behind element 20, so the engine finds no picture and the registers stay the test's to
  // fill.
  chip::reg_write(0x3428, 20u);  // connection 20 feeds decoder 0
  chip::reg_write(reg(0, kRegLumaBase), 0x200000);
  chip::reg_write(reg(0, kRegConfig), kConfigTilingA | 8u << 8 | 2u);
  chip::reg_write(reg(0, kRegControl), kControlEnable);
  chip::reg_write(reg(0, kRegBufferControl), 4);
  EXPECT_EQ(chip::reg_read(reg(0, kRegIntStatus)), 0u) << "no emergency picture header, no test decode";
  EXPECT_EQ(chip::mpeg::stats(0).test_decodes, 0u);
  EXPECT_EQ(word_at(0x200000), 0u);

  chip::mpeg::MpegHeaders h = {};
  h.sequence = 0x0A00148u;
  h.picture = 1u << 2 | 3u << 7 | 5u << 16;
  h.coded_size = 720u | 480u << 16;
  h.centre[2] = 0xFFF00010u;
  chip::mpeg::set_headers(0, h);
  // An odd value above 32 bits makes both registers matter: shifted right by one it is 0x91A2B3C4,
  // and the bit shifted out, a 1, has to appear in bit 29 of the extra register.
  chip::mpeg::set_pts(0, true, 0x1'2345'6789ull);
  chip::mpeg::set_mpeg1(0, true);
  EXPECT_EQ(chip::reg_read(reg(0, kRegSequence)), h.sequence);
  EXPECT_EQ(chip::reg_read(reg(0, kRegPicture)), h.picture);
  EXPECT_EQ(chip::reg_read(reg(0, kRegCodedSize)), h.coded_size);
  EXPECT_EQ(chip::reg_read(reg(0, kRegCentre + 8)), h.centre[2]);
  EXPECT_EQ(chip::reg_read(reg(0, kRegPtsFlags)) & 0x80u, 0x80u);
  EXPECT_EQ(chip::reg_read(reg(0, kRegPts)), 0x91A2B3C4u) << "PTS bits 1-32";
  EXPECT_EQ(chip::reg_read(reg(0, kRegPtsExtra)) >> 29 & 1u, 1u) << "PTS bit 0";
  EXPECT_NE(chip::reg_read(reg(0, kRegStatus)) & kStatusMpeg1, 0u);
  chip::mpeg::raise(0, kIntPictureHeader | kIntSequenceHeader);
  EXPECT_EQ(chip::reg_read(reg(0, kRegIntStatus)), kIntPictureHeader | kIntSequenceHeader);
}

TEST_F(MpegModel, TheUserDataFifoHandsOutPacketWordsAndTheirBytesWithoutGaps) {
  // Ten bytes are two full words and a half. The second packet therefore starts in the middle of
  // the third word, the place where a gap would show.
  const uint8_t first[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  const uint8_t second[3] = {0xA1, 0xA2, 0xA3};
  ASSERT_TRUE(chip::mpeg::push_user_data(1, 6, first, sizeof first));
  ASSERT_TRUE(chip::mpeg::push_user_data(1, 4, second, sizeof second));
  EXPECT_FALSE(chip::mpeg::push_user_data(1, 6, first, 0)) << "an empty packet";
  EXPECT_EQ(chip::reg_read(reg(1, kRegUserDataLevel)), 4u) << "13 bytes: four words, the last padded";
  // The packet words are taken before any data word: the two queues are read independently, and a
  // reader splits the data by the byte counts it got here.
  EXPECT_EQ(chip::reg_read(reg(1, kRegUserDataPacket)), 10u | 6u << 19);
  EXPECT_EQ(chip::reg_read(reg(1, kRegUserDataPacket)), 3u | 4u << 19);
  EXPECT_EQ(chip::reg_read(reg(1, kRegUserDataPacket)), 0u) << "no more packets";
  EXPECT_EQ(chip::reg_read(reg(1, kRegUserData)), 0x01020304u) << "the first byte in the top bits";
  EXPECT_EQ(chip::reg_read(reg(1, kRegUserData)), 0x05060708u);
  EXPECT_EQ(chip::reg_read(reg(1, kRegUserData)), 0x090AA1A2u) << "the second packet follows at once";
  EXPECT_EQ(chip::reg_read(reg(1, kRegUserData)), 0xA3000000u) << "the last word padded with zeros";
  EXPECT_EQ(chip::reg_read(reg(1, kRegUserDataLevel)), 0u);
  // Puts something back first, since the reads above emptied the FIFO and a flush of an empty one
  // would prove nothing.
  ASSERT_TRUE(chip::mpeg::push_user_data(1, 6, first, sizeof first));
  chip::reg_write(reg(1, kRegUserDataLevel), 0x10000);
  EXPECT_EQ(chip::mpeg::user_packets(1), 0u) << "flushed";
  EXPECT_EQ(chip::reg_read(reg(1, kRegUserDataLevel)), 0u);
  // One-byte packets reach the limit of 64 packets with only 64 of the 4096 bytes used, so the
  // refusal that follows can only come from the packet count.
  for (int i = 0; i < 64; ++i) ASSERT_TRUE(chip::mpeg::push_user_data(1, 6, first, 1));
  EXPECT_FALSE(chip::mpeg::push_user_data(1, 6, first, 1)) << "64 packets at most";
}

TEST_F(MpegModel, ADecodedPictureLandsInItsBufferTiledAsTheConfigWordSays) {
  // Three buffers of 96 lines (an odd number of tiles) at pitch 128 (bit 6
  // clear, so line bit 5 takes part in the tiling): a picture of 40 x 70.
  constexpr uint32_t kLuma = 0x200000, kChroma = 0x240000, kPitch = 128, kLines = 96, kW = 40, kH = 70;
  std::vector<uint8_t> y(kW * kH), cb(kW / 2 * kH / 2), cr(cb.size());
  // Each plane has its own start and step, so swapped chroma planes, a shifted row or a wrong
  // column give different bytes. The values wrap at 256.
  for (uint32_t i = 0; i < y.size(); ++i) y[i] = static_cast<uint8_t>(i * 7 + 1);
  for (uint32_t i = 0; i < cb.size(); ++i)
    cb[i] = static_cast<uint8_t>(i * 5 + 2), cr[i] = static_cast<uint8_t>(i * 3 + 9);
  const chip::mpeg::MpegPicture picture = {kW, kH, y.data(), cb.data(), cr.data()};
  auto byte_at = [](uint32_t address) { return *chip::kernel_view(address, 1); };
  // One buffer of the store under one of the two tiling kinds. Buffers 0 and 1 share chroma lines
  // as a pair; buffer 2 has no partner, because the count is odd.
  struct Case {
    bool kind_a;
    uint32_t buffer;
    bool half;
    uint32_t first_chroma_line, chroma_step;
  } cases[] = {
      {true, 1, false, 1, 2},  // shares lines 0-95 with buffer 0, on the odd ones
      {false, 1, false, 1, 2},     {false, 0, false, 0, 2},
      {true, 2, true, kLines, 1},  // the half buffer: its own lines from 96
      {false, 2, true, kLines, 1},
  };
  chip::reg_write(reg(0, kRegLumaBase), kLuma);
  chip::reg_write(reg(0, kRegChromaBase), kChroma);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.buffer + (c.kind_a ? 10 : 0));
    // One clear covers both planes, as chroma starts 0x40000 above luma. Without it the same
    // picture left by an earlier case could hide a store that wrote nothing.
    std::memset(chip::kernel_view(kLuma, 0x80000), 0, 0x80000);
    chip::reg_write(reg(0, kRegConfig), (c.kind_a ? kConfigTilingA : 0u) | (kPitch / 64) << 8 | kLines / 16);
    // The buffer control must be written before decode is called, as it is the order that decode
    // carries out. Bits 24-25 are left clear only for the half buffer, which gives its chroma
    // consecutive lines.
    chip::reg_write(reg(0, kRegBufferControl), kBufferDecode | c.buffer << 8 | (c.half ? 0u : 3u << 24));
    // Clears every status bit so that the exact comparison after the decode sees this case's event
    // only.
    chip::reg_write(reg(0, kRegIntStatus), ~0u);
    ASSERT_TRUE(chip::mpeg::decode(0, picture));
    EXPECT_EQ(chip::reg_read(reg(0, kRegIntStatus)), kIntPictureDecoded);
    uint32_t wrong = 0;
    for (uint32_t r = 0; r < kH; ++r) {
      for (uint32_t x = 0; x < kW; ++x)
        wrong += byte_at(tile_address(kLuma, x, c.buffer * kLines + r, kPitch, 0, c.kind_a)) != y[r * kW + x];
    }
    for (uint32_t r = 0; r < kH / 2; ++r) {
      const uint32_t line = c.first_chroma_line + c.chroma_step * r;
      for (uint32_t k = 0; k < kW / 2; ++k) {
        // Cr takes the even byte of each pair and Cb the odd one, although the picture structure
        // names Cb first. Each pair spans two luma columns, hence 2 * k.
        wrong += byte_at(tile_address(kChroma, 2 * k, line, kPitch, 1, c.kind_a)) != cr[r * kW / 2 + k];
        wrong += byte_at(tile_address(kChroma, 2 * k + 1, line, kPitch, 1, c.kind_a)) != cb[r * kW / 2 + k];
      }
    }
    EXPECT_EQ(wrong, 0u);
    // Column 40 is the first one right of the picture. It was cleared above, so a store that
    // copies whole tiles or the full pitch would be noticed here.
    EXPECT_EQ(byte_at(tile_address(kLuma, kW, c.buffer * kLines, kPitch, 0, c.kind_a)), 0u)
        << "nothing past the picture";
  }

  // Dropped, not ordered, or larger than a buffer: the store is left alone.
  std::memset(chip::kernel_view(kLuma, 0x80000), 0, 0x80000);
  chip::reg_write(reg(0, kRegIntStatus), ~0u);
  // Bit 3 drops the picture although bit 2 orders it. The host still gets its end-of-decode event,
  // so it need not treat a drop specially.
  chip::reg_write(reg(0, kRegBufferControl), kBufferDecode | 8u | 3u << 24);
  EXPECT_FALSE(chip::mpeg::decode(0, picture));
  EXPECT_EQ(chip::reg_read(reg(0, kRegIntStatus)), kIntPictureDecoded) << "a dropped picture still ends its decode";
  chip::reg_write(reg(0, kRegIntStatus), ~0u);
  chip::reg_write(reg(0, kRegBufferControl), 0);
  EXPECT_FALSE(chip::mpeg::decode(0, picture));
  EXPECT_EQ(chip::reg_read(reg(0, kRegIntStatus)), 0u) << "no decode ordered";
  chip::reg_write(reg(0, kRegBufferControl), kBufferDecode | 3u << 24);
  // 97 lines are one more than a buffer holds. The planes behind the pointers have only 70, so
  // decode has to refuse by the size alone, before it reads any pixel.
  const chip::mpeg::MpegPicture tall = {kW, kLines + 1, y.data(), cb.data(), cr.data()};
  EXPECT_FALSE(chip::mpeg::decode(0, tall));
  // One comparison at the end covers all three refused pictures, since nothing has been cleared
  // since the first of them.
  const std::vector<uint8_t> zeros(0x80000, 0);
  EXPECT_EQ(std::memcmp(chip::kernel_view(kLuma, 0x80000), zeros.data(), zeros.size()), 0);
}

TEST_F(MpegModel, ProgressCountsAreHeldAtTheirMaximaAndClearedByARead) {
  chip::mpeg::add_progress(0, 100, 3);
  // Both fields would overflow: 100 + 0xFFF0 is 65620, above 0xFFFF, and 3 + 0x7FFF is above the
  // 15 bits of the error field. A carry out of the byte count would also corrupt the errors next
  // to it.
  chip::mpeg::add_progress(0, 0xFFF0, 0x7FFF);
  EXPECT_EQ(chip::reg_read(reg(0, kRegProgress)), 0xFFFFu | 0x7FFFu << 16);
  EXPECT_EQ(chip::reg_read(reg(0, kRegProgress)), 0u);
  chip::reg_write(reg(0, kRegProgress), 0x1234);  // not writable
  EXPECT_EQ(chip::reg_read(reg(0, kRegProgress)), 0u);
}

// ---- The engine on a stream of its own -------------------------------------------

// Streams ffmpeg makes for the engine, in a scratch folder.
class EngineStreams {
 public:
  EngineStreams() {
    char name[] = "/tmp/mpeg_model_XXXXXX";
    // mkdtemp fills in the X characters in place. If it fails, dir_ stays empty and the destructor
    // has no folder to remove.
    if (mkdtemp(name)) dir_ = name;
  }
  ~EngineStreams() {
    if (!dir_.empty()) std::system(("rm -rf '" + dir_ + "'").c_str());
  }
  // ffmpeg's test source, 8 pictures of 352 x 288 at 25 Hz in groups of 4, in
  // the given format; its bytes.
  std::vector<uint8_t> make(const std::string& format, const std::string& file, const std::string& size = "352x288") {
    // Remembered because lumas, pts and path refer to the file made last; a second call to make
    // changes what they answer for.
    path_ = dir_ + "/" + file;
    // No B pictures (-bf 0) means that decode order equals display order, so picture n of the
    // engine can be compared with frame n of ffmpeg. A group length of 4 gives two groups in 8
    // pictures.
    const std::string command = "ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=" + size +
                                ":rate=25 -frames:v 8 "
                                "-c:v mpeg2video -g 4 -bf 0 -f " +
                                format + " '" + path_ + "'";
    // A failing or absent ffmpeg gives an empty vector, which the tests turn into a failure before
    // they load anything.
    if (std::system(command.c_str()) != 0) return {};
    std::ifstream f(path_, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  }
  // ffmpeg's decode of the file last made: each picture's luma, in order.
  std::vector<std::vector<uint8_t>> lumas() const {
    std::vector<std::vector<uint8_t>> out;
    // The passthrough mode keeps ffmpeg from repeating or dropping frames to hold a constant rate,
    // which would shift the comparison by index.
    FILE* p = popen(("ffmpeg -nostdin -v error -threads 1 -i '" + path_ +
                     "' -fps_mode passthrough -f rawvideo -pix_fmt yuv420p - 2>/dev/null")
                        .c_str(),
                    "r");
    if (!p) return out;
    // One 4:2:0 frame: 101376 luma bytes and half as many of chroma, 152064 in all. The size is
    // fixed, so this method fits only files made with the default 352x288.
    std::vector<uint8_t> frame(352 * 288 * 3 / 2);
    while (std::fread(frame.data(), 1, frame.size(), p) == frame.size()) {
      out.emplace_back(frame.begin(), frame.begin() + 352 * 288);
    }
    pclose(p);
    return out;
  }
  const std::string& path() const { return path_; }
  // ffprobe's PTS of each frame of the file last made.
  std::vector<uint64_t> pts() const {
    std::vector<uint64_t> out;
    FILE* p = popen(
        ("ffprobe -v error -select_streams v:0 -show_entries frame=pts -of csv '" + path_ + "' 2>/dev/null").c_str(),
        "r");
    if (!p) return out;
    char line[256];
    while (std::fgets(line, sizeof line, p)) {
      // Only the lines that describe a frame count; the number begins after the six characters of
      // the prefix.
      if (std::strncmp(line, "frame,", 6) == 0) out.push_back(std::strtoull(line + 6, nullptr, 10));
    }
    pclose(p);
    return out;
  }

 private:
  std::string dir_, path_;
};

// The engine reads its FIFO on its own; the test is a minimal host that
// orders every picture into buffer n % 2 of a two-buffer store as its
// header comes, while the board clock moves a millisecond at a time.
class MpegEngine : public MpegModel {
 protected:
  static constexpr uint32_t kRing = 0x01000000, kLuma = 0x02000000, kChroma = 0x02400000;
  // The pitch is the next multiple of 64 above the 352 pixels of a line, and 288 lines are 18
  // units of 16, as the config word can express only such steps.
  static constexpr uint32_t kWriter = 20, kReader = 21, kPitch = 384, kLines = 288;
  // What the host saw of one picture. play creates it when the header comes and fills in the luma
  // and the CRC when the decode ends.
  struct Got {
    chip::mpeg::MpegHeaders regs;
    uint32_t status;
    uint64_t pts;
    std::vector<uint8_t> luma;
    uint32_t crc = 0;  // the CRC register once the picture is decoded
  };
  // The bytes as written into a FIFO whose reader the decoder's route names.
  void load(const std::vector<uint8_t>& bytes, uint32_t pitch = kPitch, uint32_t lines = kLines) {
    // Empty input is allowed: it leaves the writer at the start of the ring, where the reader
    // stands too, so the engine has nothing to read.
    if (!bytes.empty())
      std::memcpy(chip::kernel_view(kRing, static_cast<uint32_t>(bytes.size())), bytes.data(), bytes.size());
    const uint32_t end = kRing + 0x400000;
    // The writer's position is set behind the bytes just copied, and the reader's at their start;
    // the difference is what the engine may consume. Each element links to the other, and both
    // name the same ring.
    const uint32_t w[8] = {kRing + static_cast<uint32_t>(bytes.size()),
                           vyrsi::kC2S,
                           kReader << 25 | vyrsi::kLinkEnable,
                           kRing,
                           end,
                           0,
                           0,
                           0};
    const uint32_t r[8] = {kRing, 0, kWriter << 25 | vyrsi::kLinkEnable, kRing, end, 0, 0, 0};
    chip::strmif::set_live(kWriter, w);
    chip::strmif::set_live(kReader, r);
    // Both elements are enabled and the route is set only after their words are in place. Loading
    // again puts the reader back to the start, which lets a test play a stream twice.
    chip::reg_write(VyrSiEnableReg(kReader), VyrSiElementBit(kWriter) | VyrSiElementBit(kReader));
    chip::reg_write(0x3428, kReader);
    chip::reg_write(reg(0, kRegLumaBase), kLuma);
    chip::reg_write(reg(0, kRegChromaBase), kChroma);
    chip::reg_write(reg(0, kRegConfig), kConfigTilingA | (pitch / 64) << 8 | lines / 16);
  }
  // `decoded` is told each picture's index and buffer once it is stored.
  std::vector<Got> play(uint32_t control, const std::function<void(size_t, uint32_t)>& decoded = {}) {
    std::vector<Got> got;
    chip::reg_write(reg(0, kRegControl), control | kControlEnable);
    // Always runs the full 2000 steps of a simulated millisecond instead of stopping at a picture
    // count, so that surplus pictures would be noticed as well.
    for (int ms = 0; ms < 2000; ++ms) {
      pc::advance(1000000);
      const uint32_t status = chip::reg_read(reg(0, kRegIntStatus));
      // The end of a decode is handled before a header because one status read can hold both: the
      // engine goes straight on to the next headers. At this point got.back() is still the decoded
      // picture; after the push below it would be the next one.
      if (status & kIntPictureDecoded) {
        const uint32_t buffer = (static_cast<uint32_t>(got.size()) - 1) % 2;
        std::vector<uint8_t>& luma = got.back().luma;
        luma.resize(352 * 288);
        for (uint32_t y = 0; y < 288; ++y) {
          for (uint32_t x = 0; x < 352; ++x)
            luma[y * 352 + x] = *chip::kernel_view(tile_address(kLuma, x, buffer * kLines + y, kPitch, 0, true), 1);
        }
        got.back().crc = chip::reg_read(reg(0, kRegCrc));
        if (decoded) decoded(got.size() - 1, buffer);
      }
      if (status & kIntPictureHeader) {
        Got g;
        // Relies on MpegHeaders being twelve consecutive 32-bit words in register order, nine
        // single ones and centre[3], from +0x8C to +0xB8. A member added or moved there breaks
        // this loop.
        for (uint32_t k = 0; k < 12; ++k) (&g.regs.sequence)[k] = chip::reg_read(reg(0, kRegSequence + 4 * k));
        // The decoded bit belongs to the picture before, so it is kept out of this header's
        // status.
        g.status = status & ~kIntPictureDecoded;
        g.pts = uint64_t{chip::reg_read(reg(0, kRegPts))} << 1 | (chip::reg_read(reg(0, kRegPtsExtra)) >> 29 & 1u);
        got.push_back(g);
      }
      // Acknowledged before the next order is given. The other way round, this write could clear
      // the decoded bit that the new order has just raised, and the picture would be lost to the
      // loop.
      chip::reg_write(reg(0, kRegIntStatus), status);
      if (status & kIntPictureHeader)
        chip::reg_write(reg(0, kRegBufferControl),
                        kBufferDecode | ((static_cast<uint32_t>(got.size()) - 1) % 2) << 8 | 3u << 24);
    }
    return got;
  }
  // A sequence end (in a video PES packet of its own): the last picture
  // ends; then 2 KiB more of the stream (a padding packet, or zero
  // stuffing), as a stream goes on, for the engine's prefetch.
  static void end_the_sequence(std::vector<uint8_t>* bytes, bool pes) {
    const std::vector<uint8_t> end = {0, 0, 1, 0xB7};
    // The packet length of 7 covers the three header bytes after it and the four bytes of the
    // sequence end.
    const std::vector<uint8_t> packet = {0, 0, 1, 0xE0, 0, 7, 0x80, 0, 0};
    if (pes) bytes->insert(bytes->end(), packet.begin(), packet.end());
    bytes->insert(bytes->end(), end.begin(), end.end());
    // The engine waits until it can read 1200 bytes past its parser before it reports or finishes,
    // so 2048 bytes are enough. In the padding packet the length is 2048 - 6, as the six bytes of
    // its own header do not count.
    std::vector<uint8_t> more(2048, pes ? 0xFF : 0);
    if (pes) {
      const uint8_t padding[6] = {0, 0, 1, 0xBE, (2048 - 6) >> 8, (2048 - 6) & 0xFF};
      std::copy(padding, padding + 6, more.begin());
    }
    bytes->insert(bytes->end(), more.begin(), more.end());
  }
  void expect_pictures(const std::vector<Got>& got, const std::vector<std::vector<uint8_t>>& lumas) {
    // A wrong count must end the helper here, since the loop indexes both vectors by the same
    // number.
    ASSERT_EQ(got.size(), 8u);
    ASSERT_EQ(lumas.size(), 8u);
    for (size_t i = 0; i < got.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(got[i].regs.coded_size, 352u | 288u << 16);
      EXPECT_EQ(got[i].regs.sequence >> 4 & 0xFu, 3u) << "frame-rate code 3: 25 Hz";
      EXPECT_EQ(got[i].regs.picture >> 2 & 7u, i % 4 == 0 ? 1u : 2u) << "I, then P pictures";
      EXPECT_EQ(got[i].regs.picture >> 16 & 0x3FFu, i % 4) << "the temporal reference";
      EXPECT_EQ(got[i].status & (kIntSequenceHeader | kIntGop), i % 4 == 0 ? kIntSequenceHeader | kIntGop : 0u);
      EXPECT_EQ(got[i].luma, lumas[i]) << "ffmpeg's decode";
      // Computed over the rows without the store's padding, 352 bytes each, and complemented
      // because crc_by_bits leaves that to its caller.
      EXPECT_EQ(got[i].crc, ~crc_by_bits(got[i].luma.data(), got[i].luma.size(), 0xFFFFFFFFu))
          << "the CRC register holds the stored luma's CRC";
    }
  }
  EngineStreams streams_;
};

// ffmpeg's decode of `path` scaled to w x h (bilinear, as the screen samples), RGB, picture by picture.
std::vector<std::vector<uint8_t>> ffmpeg_panels(const std::string& path, uint32_t w, uint32_t h) {
  std::vector<std::vector<uint8_t>> out;
  const std::string command = "ffmpeg -nostdin -v error -threads 1 -i '" + path +
                              "' -fps_mode passthrough -vf scale=" + std::to_string(w) + ":" + std::to_string(h) +
                              ":flags=bilinear -f rawvideo -pix_fmt rgb24 - 2>/dev/null";
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  std::vector<uint8_t> frame(size_t{w} * h * 3);
  while (std::fread(frame.data(), 1, frame.size(), p) == frame.size()) out.push_back(frame);
  pclose(p);
  return out;
}

// Peak signal-to-noise ratio over all three colours; higher means more alike. The panel holds one
// word per pixel with red in bits 16-23, the reference three bytes per pixel, so rgb must have
// three times as many entries as panel.
double psnr(const std::vector<uint32_t>& panel, const std::vector<uint8_t>& rgb) {
  double sum = 0;
  for (size_t i = 0; i < panel.size(); ++i) {
    for (uint32_t c = 0; c < 3; ++c) {
      const double d = static_cast<double>((panel[i] >> (16 - 8 * c)) & 0xFF) - rgb[3 * i + c];
      sum += d * d;
    }
  }
  const double mse = sum / (3.0 * static_cast<double>(panel.size()));
  // Identical pictures would divide by zero and get 99 instead. A mean squared error of about 65
  // gives 30 dB, the lowest value the panel test accepts.
  return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

// The pictures the engine stores tiled reach the panel through a video
// overlay that reads the store as the decoder tiles it: OV0 on the buffer
// just decoded, 720 x 480 to a 1920 x 1080 panel, held against ffmpeg's own
// decode scaled the same way, each nearer its own frame than the one before.
TEST_F(MpegEngine, EachStoredPictureShownFromItsTiledBufferMatchesFfmpegsFrameOnThePanel) {
  // The broadcast picture's size on a 1080-line panel.
  constexpr uint32_t kW = 1920, kH = 1080, kSourceW = 720, kSourceH = 480, kStorePitch = 768;
  std::vector<uint8_t> es = streams_.make("mpeg2video", "stream.m2v", "720x480");
  ASSERT_FALSE(es.empty());
  end_the_sequence(&es, false);
  // The store here is 768 x 480, while play copies luma with the fixture's 384 x 288 layout. The
  // luma and CRC in its result therefore do not fit together in this test, which judges the panel
  // alone.
  load(es, kStorePitch, kSourceH);
  const std::vector<std::vector<uint8_t>> want = ffmpeg_panels(streams_.path(), kW, kH);
  ASSERT_EQ(want.size(), 8u);
  // The raster spans the panel one to one; the decoder tiles in 4 KiB pages.
  chip::reg_write(0x848, 1u << 5);
  chip::reg_write(0x1004, 40u << 16 | 300u);
  chip::reg_write(0x1008, (40 + kH - 1) << 16 | (300 + kW - 1));
  chip::reg_write(0x1034, 100);
  std::vector<double> db;
  std::vector<double> behind;
  const std::vector<Got> got = play(1u << 19, [&](size_t index, uint32_t buffer) {
    // Runs inside play after the picture is stored and before the next one is ordered, so the
    // buffer cannot change while the screen is composed from it.
    chip::reg_write(0x1220, 1u << 12 | 13u << 8 | 1u << 7 | 1u << 6);
    chip::reg_write(0x1200, 0);
    chip::reg_write(0x1204, (kSourceH - 1) << 16 | (kSourceW - 1));
    chip::reg_write(0x1210, 40u << 16 | 300u);
    chip::reg_write(0x1214, (40 + kH - 1) << 16 | (300 + kW - 1));
    // The horizontal step in source pixels per panel pixel, in units of 1/4096: 720 * 4096 / 1920
    // = 1536, or 0.375. The vertical one, 480 * 4096 / 1080, is cut to 1820.
    chip::reg_write(0x1230, kSourceW * 4096 / kW);
    chip::reg_write(0x1234, 0);
    chip::reg_write(0x1224, (kSourceH * 4096 / kH) << 8);
    chip::reg_write(0x1240, kLuma);
    chip::reg_write(0x1244, kChroma);
    // Buffers 0 and 1 form a pair: their chroma lines are woven.
    chip::reg_write(0x1250, kSourceH << 12 | 1u << 10 | buffer << 4 | buffer);
    chip::reg_write(0x1258, (kStorePitch / 64) << 6);
    std::vector<uint32_t> panel(size_t{kW} * kH);
    // A failing ASSERT leaves only this callback, not the test. The picture's entry in db is then
    // absent, and the size check after play reports it.
    ASSERT_EQ(chip::screen::compose(kW, kH, panel.data()), 0);
    ASSERT_LT(index, want.size());
    db.push_back(psnr(panel, want[index]));
    // The first picture has none before it; the 0 keeps both vectors in step.
    behind.push_back(index > 0 ? psnr(panel, want[index - 1]) : 0);
  });
  ASSERT_EQ(got.size(), 8u);
  ASSERT_EQ(db.size(), got.size()) << "every picture shown, in order";
  for (size_t k = 0; k < db.size(); ++k) {
    std::printf("picture %zu on the panel against ffmpeg's frame: %.2f dB\n", k, db[k]);
    EXPECT_GE(db[k], 30.0) << k;
    if (k > 0) {
      // Guards against showing a stale buffer: the overlay would then hold the frame before, and
      // its score against that frame would be the higher one.
      EXPECT_LT(behind[k], db[k]) << "picture " << k << " is not the one before";
    }
  }
}

TEST_F(MpegEngine, AProgramStreamsPacksAndPaddingArePassedOverAndItsPicturesDecodedAsFfmpegDoes) {
  std::vector<uint8_t> ps = streams_.make("vob", "stream.mpg");
  ASSERT_FALSE(ps.empty());
  ASSERT_EQ(ps[3], 0xBA) << "a pack header first";
  end_the_sequence(&ps, true);
  load(ps);
  const std::vector<Got> got = play(0);
  expect_pictures(got, streams_.lumas());
  const std::vector<uint64_t> pts = streams_.pts();
  ASSERT_EQ(pts.size(), got.size());
  // Each picture finds the PTS of the last PES header with one before its
  // start code latched (a picture beginning in a packet without a PTS
  // finds the one before).
  std::vector<uint64_t> latched;
  uint64_t last = 0;
  // A small parser of its own, so that the expected values do not come from the engine. It stops
  // 14 bytes before the end because the last PTS byte is read at i + 13.
  for (size_t i = 0; i + 14 <= ps.size(); ++i) {
    if (ps[i] || ps[i + 1] || ps[i + 2] != 1) continue;
    if (ps[i + 3] == 0xE0 && (ps[i + 7] & 0x80u)) {
      const uint8_t* b = &ps[i + 9];
      // Puts the 33 bits together from 3, 8, 7, 8 and 7 bits, dropping the marker bit at the end
      // of the first, third and fifth byte.
      last = (uint64_t{b[0]} >> 1 & 7) << 30 | uint64_t{b[1]} << 22 | (uint64_t{b[2]} >> 1) << 15 |
             uint64_t{b[3]} << 7 | uint64_t{b[4]} >> 1;
    }
    // A picture start code takes whatever PTS was seen last, in the same way as the engine's
    // latch, which keeps its value until another header brings one.
    if (ps[i + 3] == 0x00) latched.push_back(last);
  }
  ASSERT_EQ(latched.size(), got.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].pts, latched[i]) << i;
    EXPECT_TRUE(got[i].pts == pts[i] || (i > 0 && got[i].pts == got[i - 1].pts)) << "ffprobe's PTS, or none new";
  }
  EXPECT_EQ(chip::mpeg::stats(0).decoded, 8u);
}

TEST_F(MpegEngine, WithThePesParserOffAnElementaryStreamDecodesToo) {
  std::vector<uint8_t> es = streams_.make("mpeg2video", "stream.m2v");
  ASSERT_FALSE(es.empty());
  end_the_sequence(&es, false);
  load(es);
  expect_pictures(play(1u << 19), streams_.lumas());
  EXPECT_EQ(chip::reg_read(reg(0, kRegPtsFlags)) & 0x80u, 0u) << "no PES header, no PTS";
}

TEST_F(MpegEngine, AResetForgetsTheStreamAndTheNextStartLooksForASequenceHeader) {
  std::vector<uint8_t> es = streams_.make("mpeg2video", "stream.m2v");
  ASSERT_FALSE(es.empty());
  // The stream from its second picture on: nothing until the second group's
  // sequence header.
  size_t second = 0;
  // Finds the second picture start code. The search starts behind the first four bytes, which hold
  // the sequence start code.
  for (size_t i = 4, n = 0; i + 4 <= es.size(); ++i) {
    if (es[i] == 0 && es[i + 1] == 0 && es[i + 2] == 1 && es[i + 3] == 0 && ++n == 2) second = i;
  }
  ASSERT_GT(second, 0u);
  std::vector<uint8_t> tail(es.begin() + static_cast<std::ptrdiff_t>(second), es.end());
  end_the_sequence(&tail, false);
  load(tail);
  const std::vector<Got> got = play(1u << 19);
  ASSERT_EQ(got.size(), 4u) << "the second group only";
  EXPECT_EQ(got[0].status & kIntSequenceHeader, kIntSequenceHeader);
  EXPECT_EQ(chip::reg_read(reg(0, kRegProgress)) >> 16, 3u) << "the three pictures before it count as errors";
  chip::reg_write(reg(0, kRegControl), kControlReset);
  // The reset bit is seen by two reads and clear from the third on, so the check after this loop
  // finds the engine out of reset.
  for (int i = 0; i < 3; ++i) chip::reg_read(reg(0, kRegControl));
  EXPECT_EQ(chip::reg_read(reg(0, kRegControl)), 0u);
  load(tail);
  EXPECT_EQ(play(1u << 19).size(), 4u) << "after the reset the same stream plays again";
}

// In real time the board's wire watcher runs the engine and sleeps between its events: with nothing to read until
// woken, the stream written into the FIFO wakes it, then each header's order (the first from another process) and
// the moment its decode is done bring the picture, every one as ffmpeg decodes it.
TEST_F(MpegEngine, InRealTimeTheWatcherSleepsUntilInputOrAnOrderComes) {
  std::vector<uint8_t> es = streams_.make("mpeg2video", "stream.m2v");
  ASSERT_FALSE(es.empty());
  end_the_sequence(&es, false);
  // The chip is destroyed before the clock is switched and created again afterwards, so no engine
  // lives through the change from manual to real time. That also discards the registers, hence the
  // load that follows.
  chip::destroy();
  pc::clear_listeners();
  pc::use_real();
  ASSERT_EQ(chip::create(chip::Config()), 0);
  load({});
  chip::ts_wiring::watch();
  chip::reg_write(reg(0, kRegControl), 1u << 19 | kControlEnable);
  // The largest value means no timed wake-up at all: only input or a register write can end this
  // sleep. A watcher that polled would show a nearer moment.
  const auto asleep = [] { return chip::ts_wiring::watcher_asleep_until() == UINT64_MAX; };
  ASSERT_TRUE(vyrtest::wait_until([&] { return asleep() && chip::strmif::watched(kReader); },
                                  "the watcher asleep until woken: the engine found nothing to read"));
  EXPECT_EQ(chip::reg_read(reg(0, kRegIntStatus)) & kIntPictureHeader, 0u);
  uint32_t raise[4] = {};
  // The write collects the interrupt points it passed in raise, and they are raised in a separate
  // step after it.
  ASSERT_EQ(chip::strmif::write_client(kWriter, es.data(), static_cast<uint32_t>(es.size()), raise), es.size());
  chip::strmif::raise_interrupt_points(raise);
  std::vector<Got> got;
  const auto status = [] { return chip::reg_read(reg(0, kRegIntStatus)); };
  for (uint32_t i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(vyrtest::wait_until([&] { return (status() & kIntPictureHeader) != 0; }, "the picture's header"));
    Got g;
    for (uint32_t k = 0; k < 12; ++k) (&g.regs.sequence)[k] = chip::reg_read(reg(0, kRegSequence + 4 * k));
    g.status = status() & ~kIntPictureDecoded;
    // Clears the header bit and whatever came with it, but not the decoded bit, which the check
    // below needs to see as it is.
    chip::reg_write(reg(0, kRegIntStatus), kIntPictureHeader | (g.status & ~kIntPictureHeader));
    // Waiting for sleep here shows that the engine is held up by the order alone. The decoded bit
    // must still be clear, since nobody has asked for the picture yet.
    ASSERT_TRUE(vyrtest::wait_until(asleep, "the watcher asleep until the order"));
    EXPECT_EQ(status() & kIntPictureDecoded, 0u);
    const uint32_t order = kBufferDecode | (i % 2) << 8 | 3u << 24;
    if (i == 0) {
      // The order comes from a child to show that a register write wakes the watcher across
      // processes. The child leaves by _exit, so it runs none of the exit handlers it inherited
      // from the test.
      const pid_t child = vyrtest::start_child([&]() -> int {
        chip::reg_write(reg(0, kRegBufferControl), order);
        _exit(0);
      });
      ASSERT_GE(child, 0);
      int exited = vyrtest::wait_child_status(child);
      ASSERT_NE(exited, -1);
      ASSERT_TRUE(WIFEXITED(exited) && WEXITSTATUS(exited) == 0);
    } else {
      chip::reg_write(reg(0, kRegBufferControl), order);
    }
    ASSERT_TRUE(vyrtest::wait_until([&] { return (status() & kIntPictureDecoded) != 0; }, "the picture decoded"));
    g.luma.resize(352 * 288);
    for (uint32_t y = 0; y < 288; ++y) {
      for (uint32_t x = 0; x < 352; ++x)
        g.luma[y * 352 + x] = *chip::kernel_view(tile_address(kLuma, x, (i % 2) * kLines + y, kPitch, 0, true), 1);
    }
    g.crc = chip::reg_read(reg(0, kRegCrc));
    got.push_back(g);
    // Without this acknowledgement the decoded bit would still be set in the next round and fail
    // the check made before its order.
    chip::reg_write(reg(0, kRegIntStatus), kIntPictureDecoded);
  }
  expect_pictures(got, streams_.lumas());
}

}  // namespace
