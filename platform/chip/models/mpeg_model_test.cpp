// The chip model's MPEG decoder blocks: the self-clearing reset, the
// settling status, the start and test-decode events and the test picture
// at its tiled places, the progress counts.
#include "platform/chip/models/mpeg_model.h"

#include <gtest/gtest.h>

#include <cstring>

#include "hwaccess/uapi/vyr_vdc.h"
#include "platform/chip/chip.h"
#include "platform/clock/clock.h"
#include "platform/shared/shared.h"

namespace {

using namespace vyrvdc;

class MpegModel : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(hs::share_kernel_globals(), 0);
    ASSERT_EQ(hs::arena_init(16u << 20), 0);
    pc::power_on();
    pc::use_manual();
    ASSERT_EQ(chip::create(chip::Config()), 0);
  }
  void TearDown() override {
    chip::destroy();
    pc::clear_listeners();
    pc::use_real();
  }
  static uint32_t reg(int d, uint32_t offset) { return block(static_cast<uint32_t>(d)) + offset; }
  static uint32_t word_at(uint32_t address) {
    uint32_t w;
    std::memcpy(&w, chip::kernel_view(address, 4), 4);
    return w;
  }
};

TEST_F(MpegModel, TheResetClearsItselfAfterItsReadsOrNever) {
  chip::reg_write(reg(1, kRegControl), kControlReset | kControlEnable);
  EXPECT_EQ(chip::reg_read(reg(1, kRegControl)), kControlReset | kControlEnable);
  EXPECT_EQ(chip::reg_read(reg(1, kRegControl)), kControlReset | kControlEnable);
  EXPECT_EQ(chip::reg_read(reg(1, kRegControl)), 0u) << "out of reset after two reads, every bit clear";
  EXPECT_EQ(chip::mpeg_model_stats(1).resets, 1u);
  EXPECT_EQ(chip::mpeg_model_stats(0).resets, 0u) << "the other block is untouched";

  chip::mpeg_model_set_reset_reads(0, chip::kMpegNever);
  chip::reg_write(reg(0, kRegControl), kControlReset);
  for (int i = 0; i < 500; ++i) ASSERT_EQ(chip::reg_read(reg(0, kRegControl)), kControlReset);
}

TEST_F(MpegModel, AnInputFlushKeepsTheEngineBusyWhileItSettles) {
  EXPECT_EQ(chip::reg_read(reg(0, kRegStatus)) & kStatusBusy, 0u);
  chip::reg_write(reg(0, kRegFifo), 0x100);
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
  const uint32_t luma = 0x200000;
  // Pitch 64 x 8 bytes, 32 lines: buffer 1 lies 16 KiB above buffer 0.
  const uint32_t config = kConfigTilingA | 8u << 8 | 2u;
  ASSERT_EQ(config_luma_bytes(config), 0x4000u);
  chip::reg_write(reg(0, kRegLumaBase), luma);
  chip::reg_write(reg(0, kRegConfig), config);
  chip::reg_write(reg(0, kRegBufferControl), 4);
  EXPECT_EQ(chip::mpeg_model_stats(0).test_decodes, 0u) << "a stopped engine decodes nothing";

  chip::reg_write(reg(0, kRegControl), kControlEnable);
  EXPECT_EQ(chip::reg_read(reg(0, kRegIntStatus)), kIntStarted);
  chip::reg_write(reg(0, kRegControl), kControlEnable | 1);  // already running: no second start
  EXPECT_EQ(chip::mpeg_model_stats(0).starts, 1u);
  chip::reg_write(reg(0, kRegIntStatus), kIntStarted);
  EXPECT_EQ(chip::reg_read(reg(0, kRegIntStatus)), 0u) << "write one to clear";

  chip::reg_write(reg(0, kRegBufferControl), 0x1104);
  EXPECT_EQ(chip::reg_read(reg(0, kRegIntStatus)), kIntTestDone);
  const uint32_t second = luma + 0x4000;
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
  EXPECT_EQ(chip::reg_read(reg(1, kRegIntStatus)), kIntStarted | kIntTestDone);
  EXPECT_EQ(word_at(0x300000), 0u) << "told to leave the store alone";
}

TEST_F(MpegModel, ProgressCountsAreHeldAtTheirMaximaAndClearedByARead) {
  chip::mpeg_model_add_progress(0, 100, 3);
  chip::mpeg_model_add_progress(0, 0xFFF0, 0x7FFF);
  EXPECT_EQ(chip::reg_read(reg(0, kRegProgress)), 0xFFFFu | 0x7FFFu << 16);
  EXPECT_EQ(chip::reg_read(reg(0, kRegProgress)), 0u);
  chip::reg_write(reg(0, kRegProgress), 0x1234);  // not writable
  EXPECT_EQ(chip::reg_read(reg(0, kRegProgress)), 0u);
}

}  // namespace
