// The sound block model: its coefficient ports, the reset handshake and the
// write log.
#include "platform/chip/models/sound_model.h"

#include <gtest/gtest.h>

#include "platform/chip/chip.h"
#include "platform/clock/clock.h"
#include "platform/shared/shared.h"

namespace {

using namespace soundmodel;

// Drives the sound block through chip register reads and writes, then compares what the ports
// answer with what the model's own accessors hold. Each test gets a newly created chip under the
// manual clock, so nothing carries over between tests. The order of accesses matters throughout:
// control and port writes select an index that later reads depend on, and reads of the reset
// register are counted.
class SoundModel : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(hs::share_kernel_globals(), 0);
    ASSERT_EQ(hs::arena_init(16u << 20), 0);
    pc::power_on();
    pc::use_manual();
    ASSERT_EQ(chip::create(chip::Config()), 0);
  }
  void TearDown() override {
    // The chip goes while the clock is still manual; its real-time threads act by themselves once
    // the clock is real.
    chip::destroy();
    pc::use_real();
  }
};

TEST_F(SoundModel, Fir1IsWrittenByTheControlWriteAndReadThroughTheDataRegister) {
  chip::reg_write(kFir1Data, 0xFFFF8001u);  // sign-extended: the memory keeps bits 0-15
  // Bit 6 stores the latched data at index 5; 0x8001 as a signed 16-bit value is -32767.
  chip::reg_write(kFir1Control, 0x40 | 5);
  chip::reg_write(kFir1Data, 1234);
  chip::reg_write(kFir1Control, 6);  // bit 6 clear: only selects
  EXPECT_EQ(fir1(5), -32767);
  EXPECT_EQ(fir1(6), 0);
  chip::reg_write(kFir1Control, 5);
  EXPECT_EQ(chip::reg_read(kFir1Data), 0x8001u) << "a read answers the coefficient at the index";
  chip::reg_write(kFir1Control, 0x180 | 0x40 | 63);
  EXPECT_EQ(fir1(63), 1234) << "the latch stays for the next write";
  EXPECT_EQ(chip::reg_read(kFir1Control), 0x1FFu);
}

TEST_F(SoundModel, Fir2PortWritesSelectsAndReadsBack) {
  // Bit 23 asks for the write, the index starts at bit 16 and the low 16 bits are the coefficient.
  chip::reg_write(kFir2Port, 0x800000 | 64 << 16 | 0xB190);  // -20080
  chip::reg_write(kFir2Port, 0x800000 | 3 << 16 | 26);
  EXPECT_EQ(fir2(64), -20080);
  chip::reg_write(kFir2Port, 64 << 16);
  EXPECT_EQ(chip::reg_read(kFir2Port), 64u << 16 | 0xB190);
  const uint32_t kept = chip::reg_read(kFir2Port);
  chip::reg_write(kFir2Port, 3 << 16);
  EXPECT_EQ(chip::reg_read(kFir2Port), 3u << 16 | 26);
  // The value kept is 0x40B190: bit 23 is clear, so index 64 is selected again and its coefficient
  // stays.
  chip::reg_write(kFir2Port, kept);  // a read value written back only selects
  EXPECT_EQ(chip::reg_read(kFir2Port), kept);
  EXPECT_EQ(fir2(64), -20080);
}

TEST_F(SoundModel, TheResetHandshakeAcknowledgesAndClearsTheMemories) {
  chip::reg_write(kFir1Data, 7);
  chip::reg_write(kFir1Control, 0x40 | 1);
  chip::reg_write(kFir2Port, 0x800000 | 9 << 16 | 9);
  chip::reg_poke(kResetReg, 0x100);
  chip::reg_write(kResetReg, 0x10D);
  EXPECT_EQ(chip::reg_read(kResetReg), 0x10Du) << "requests acknowledged from the next read";
  EXPECT_EQ(fir1(1), 7);
  // 0x10F adds bit 1 to the earlier 0x10D, and that bit is the clear request.
  chip::reg_write(kResetReg, 0x10F);
  EXPECT_EQ(fir1(1), 0) << "the clear request clears both memories";
  EXPECT_EQ(fir2(9), 0);
  EXPECT_EQ(chip::reg_read(kResetReg), 0x10Fu);

  hold_reset_ack(0x4);
  chip::reg_write(kResetReg, 0x100);
  EXPECT_EQ(chip::reg_read(kResetReg), 0x104u) << "bit 2 keeps its acknowledgement";
  hold_reset_ack(0);
  EXPECT_EQ(chip::reg_read(kResetReg), 0x100u);
  // The four reg_read calls above; the poke and the writes do not count.
  EXPECT_EQ(reset_reads(), 4u);
}

TEST_F(SoundModel, EveryWriteOfTheWindowIsLogged) {
  clear_writes();
  chip::reg_write(0x8C00, 0x4C7);
  chip::reg_write(0x8DB4, 1);
  chip::reg_write(0x8DB8, 2);  // past the window
  chip::reg_write(kResetReg, 0xD);
  // Fatal on a mismatch, because the lines below dereference entries 0 to 2.
  ASSERT_EQ(write_count(), 3u);
  EXPECT_EQ(write(0)->offset, 0x8C00u);
  EXPECT_EQ(write(0)->value, 0x4C7u);
  EXPECT_EQ(write(1)->offset, 0x8DB4u);
  EXPECT_EQ(write(2)->offset, kResetReg);
  EXPECT_EQ(chip::reg_read(0x8C00), 0x4C7u) << "plain registers keep what was written";
}

}  // namespace
