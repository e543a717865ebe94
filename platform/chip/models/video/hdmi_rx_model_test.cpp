// The HDMI receiver block on the chip model alone: link status from the
// ports a test gives, latched events, the measurement, clock regeneration
// and packet bytes, the error counter, the write log and the reset bit that
// shares 0x0868 with the sound block.
#include "platform/chip/models/video/hdmi_rx_model.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/chip/chip.h"
#include "platform/chip/models/video/screen2d_testing.h"
#include "platform/chip/models/audio/sound_model.h"
#include "platform/clock/clock.h"

namespace {

class HdmiRxModel : public screen2dtest::ChipOnly {
 protected:
  static volatile uint8_t* regs() { return chip::kernel_view(chip::kRegWindowPhys, chip::kRegWindowSize); }
  static uint8_t rd(uint32_t index) { return chip::read8(regs() + chip::hdmi_rx::kBlockOffset + index); }
  static void wr(uint32_t index, uint8_t v) { chip::write8(regs() + chip::hdmi_rx::kBlockOffset + index, v); }
  // A port is chosen by the same bit in both halves of the byte, so port 1 writes 0x11 << 1 =
  // 0x22, and a number of 3 or more writes 0, which selects none. The power-down byte is cleared
  // as well, since a powered-down port shows no clock.
  static void select(uint32_t port) {
    wr(chip::hdmi_rx::kSysPwrDwn3, 0);
    wr(chip::hdmi_rx::kPortSel, static_cast<uint8_t>(port < 3 ? 0x11u << port : 0u));
  }
  static std::vector<chip::hdmi_rx::Write> writes() {
    std::vector<chip::hdmi_rx::Write> out;
    for (uint32_t i = 0; i < chip::hdmi_rx::write_count(); ++i) out.push_back(chip::hdmi_rx::write(i));
    return out;
  }
};

TEST_F(HdmiRxModel, PlainRegistersAreBytesAndEveryWriteIsLoggedInOrder) {
  wr(0x16, 3);
  wr(0x50, 0x2D);
  wr(0x17, 0xA5);
  EXPECT_EQ(rd(0x16), 3u) << "HDMI_MUTE_CTL, which the user side reads at 0xE016";
  EXPECT_EQ(rd(0x17), 0xA5u);
  // The window is little-endian: index 0x16 lands in bits 16-23 and 0x17 in bits 24-31 of the word
  // at 0xE014, which puts 0xA5 above 0x03.
  EXPECT_EQ(chip::read32(regs() + 0xE014) >> 16, 0xA503u) << "neighbouring bytes of one word";
  const auto log = writes();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].index, 0x16u);
  EXPECT_EQ(log[1].index, 0x50u);
  EXPECT_EQ(log[1].value, 0x2Du);
  EXPECT_EQ(log[2].index, 0x17u);
  chip::hdmi_rx::clear_writes();
  EXPECT_EQ(chip::hdmi_rx::write_count(), 0u);
}

// The rows fix the low bits of the system status: cable and clock alone give 0x0A, clock and sync
// alone 0x03, so cable is bit 3, clock bit 1, sync bit 0 and, from 0x0F, vsync bit 2. These follow
// the selected port, while 0xC0 stays in every row.
TEST_F(HdmiRxModel, LinkStatusFollowsTheSelectedPortItsPowerAndTheCables) {
  chip::hdmi_rx::set_port(0, {true, true, true, true, true});
  chip::hdmi_rx::set_port(1, {true, true, false, false, false});
  chip::hdmi_rx::set_port(2, {false, true, true, false, true});
  const struct {
    uint8_t port_sel, power_down3;
    uint8_t sys_stat, hdmi_stat;
  } cases[] = {
      {0x11, 0x00, 0xC0 | 0x0F, 0x01},  // port 0: cable, clock, sync, vsync, HDMI
      {0x22, 0x00, 0xC0 | 0x0A, 0x00},  // port 1: cable and clock, no sync, DVI
      {0x44, 0x00, 0xC0 | 0x03, 0x01},  // port 2: no cable, clock and sync
      {0x11, 0x40, 0xC0 | 0x08, 0x00},  // port 0 powered down: no clock
      {0x11, 0x01, 0xC0 | 0x08, 0x00},  // the core powered down
      {0x10, 0x00, 0xC0, 0x00},         // half a selection selects nothing
      {0x00, 0xC4, 0xC0, 0x00},         // none
  };
  for (const auto& c : cases) {
    wr(chip::hdmi_rx::kSysPwrDwn3, c.power_down3);
    wr(chip::hdmi_rx::kPortSel, c.port_sel);
    EXPECT_EQ(rd(chip::hdmi_rx::kSysStat), c.sys_stat) << std::hex << "select 0x" << +c.port_sel;
    EXPECT_EQ(rd(chip::hdmi_rx::kHdmiStat), c.hdmi_stat) << std::hex << "select 0x" << +c.port_sel;
  }
  chip::hdmi_rx::set_port(2, {true, false, false, false, false});
  EXPECT_EQ(rd(chip::hdmi_rx::kSysStat), 0xE0u) << "port 2's cable is bit 5";
  // The kind sits from bit 4 up, 3 << 4 = 0x30, and the mute adds 0x04. Bit 0 is clear because the
  // last row left no port selected.
  chip::hdmi_rx::set_stream(true, 3);
  EXPECT_EQ(rd(chip::hdmi_rx::kHdmiStat), 0x34u) << "AV mute and the audio packet kind";
  wr(chip::hdmi_rx::kSysStat, 0);
  wr(chip::hdmi_rx::kHdmiStat, 0);
  EXPECT_EQ(rd(chip::hdmi_rx::kSysStat), 0xE0u) << "status is read-only";
  EXPECT_EQ(rd(chip::hdmi_rx::kHdmiStat), 0x34u);
}

TEST_F(HdmiRxModel, LinkChangesLatchTheirEventsWhichWrittenOnesClear) {
  select(0);
  EXPECT_EQ(rd(0x31), 0u);
  chip::hdmi_rx::set_port(0, {true, true, false, false, true});
  EXPECT_EQ(rd(0x31), 0x40u) << "CKDT";
  chip::hdmi_rx::set_port(0, {true, true, true, false, true});
  EXPECT_EQ(rd(0x31), 0x60u) << "and SCDT";
  wr(0x31, 0x40);
  EXPECT_EQ(rd(0x31), 0x20u) << "write one to clear";
  // The sync event is cleared before the signals drop, so the 0x64 below comes from the losses
  // alone: clock 0x40, sync 0x20, cable 0x04.
  wr(0x31, 0x20);
  chip::hdmi_rx::set_port(0, {false, false, false, false, false});
  EXPECT_EQ(rd(0x31), 0x64u) << "clock, sync and cable gone";
  wr(0x31, 0xFF);
  chip::hdmi_rx::set_port(1, {true, true, false, false, false});
  EXPECT_EQ(rd(0x31), 0u) << "another port's signal changes nothing";
  // Changing the selection latches like a change of signal: port 0 had no clock and port 1 has
  // one. The cable gained the same way adds no 0x04, which appeared when the cable went.
  select(1);
  EXPECT_EQ(rd(0x31), 0x40u) << "selecting a port with a clock";
  // Events count from 1, eight to a register from 0x31 on: 20 - 1 = 2 x 8 + 3 and 33 - 1 = 4 x 8 +
  // 0.
  chip::hdmi_rx::raise_event(20);
  chip::hdmi_rx::raise_event(33);
  EXPECT_EQ(rd(0x33), 0x08u) << "event 20: byte 2, bit 3";
  EXPECT_EQ(rd(0x35), 0x01u) << "event 33: byte 4, bit 0";
}

// An enable register lies 0x10 above its status register, 0x43 for 0x33, and pending(3) gives
// their common bits, 0x08 & 0x39 = 0x08. An event latched while disabled shows in the summary once
// it is enabled.
TEST_F(HdmiRxModel, TheInterruptOutputIsTheStatusUnderTheEnables) {
  chip::hdmi_rx::raise_event(20);
  EXPECT_EQ(rd(chip::hdmi_rx::kIntrSummary), 0u) << "not enabled";
  EXPECT_EQ(chip::hdmi_rx::pending(3), 0u);
  wr(0x43, 0x39);
  EXPECT_EQ(rd(chip::hdmi_rx::kIntrSummary), 1u);
  EXPECT_EQ(chip::hdmi_rx::pending(3), 0x08u);
  // While held, a bit survives its write-one clear, like a cause that is still present. After the
  // release another write takes it away.
  chip::hdmi_rx::hold_status(3, 0x08);
  wr(0x33, 0x08);
  EXPECT_EQ(rd(0x33), 0x08u) << "a held bit stays";
  chip::hdmi_rx::hold_status(3, 0);
  wr(0x33, 0x08);
  EXPECT_EQ(rd(0x33), 0u);
  EXPECT_EQ(rd(chip::hdmi_rx::kIntrSummary), 0u);
}

TEST_F(HdmiRxModel, TheErrorCountRestartsOnAWrittenOne) {
  chip::hdmi_rx::add_ecc_errors(5);
  EXPECT_EQ(rd(chip::hdmi_rx::kEccErrCnt), 5u);
  wr(chip::hdmi_rx::kEccErrCnt, 2);
  EXPECT_EQ(rd(chip::hdmi_rx::kEccErrCnt), 5u) << "only a 1 restarts it";
  wr(chip::hdmi_rx::kEccErrCnt, 1);
  EXPECT_EQ(rd(chip::hdmi_rx::kEccErrCnt), 0u);
  // The count stops at its maximum and does not wrap: 500 cut to seven bits would read 116.
  chip::hdmi_rx::add_ecc_errors(500);
  EXPECT_EQ(rd(chip::hdmi_rx::kEccErrCnt), 0x7Fu) << "seven bits";
}

TEST_F(HdmiRxModel, TheMeasurementReadsAsTheTimingGivesIt) {
  chip::hdmi_rx::set_video({1716, 262, 1440, 240, 0x04, 27000000, 18, 4, 38, 124});
  // Two-byte values lie low byte first: 0xB4, 0x06 is 1716 and 0x06, 0x01 is 262. The fifth value
  // given, 0x04, comes in front of them.
  const uint8_t expect[] = {0x04, 0xB4, 0x06, 0x06, 0x01, 0xA0, 0x05, 0xF0, 0x00, 18, 4, 38, 124, 0};
  for (uint32_t i = 0; i < sizeof expect; ++i) EXPECT_EQ(rd(0x70 + i), expect[i]) << std::hex << 0x70 + i;
  EXPECT_EQ(rd(0x8B), 64u) << "1,731,200,000 / 27 MHz";
  wr(0x71, 0);
  wr(0x8B, 0);
  EXPECT_EQ(rd(0x71), 0xB4u) << "read-only";
  EXPECT_EQ(rd(0x8B), 64u);
  // The quotient is a whole number capped to a byte: 74.25 MHz gives 23.3 and reads 23, 1 MHz
  // gives 1731 and reads 255. A zero clock answers 0.
  EXPECT_EQ(chip::hdmi_rx::pixel_clock_count(74250000), 23u);
  EXPECT_EQ(chip::hdmi_rx::pixel_clock_count(0), 0u);
  EXPECT_EQ(chip::hdmi_rx::pixel_clock_count(1000000), 255u);
}

// The rate is pixel clock x N / (128 x CTS): 74,250,000 x 6144 / (128 x 74,250) = 48,000. The code
// follows from the rate, and both a rate outside the table and a CTS of 0 give 1.
TEST_F(HdmiRxModel, ClockRegenerationGivesTheExtractedRate) {
  const struct {
    uint32_t pixel_clock, n, cts;
    uint8_t code;
  } cases[] = {
      {74250000, 6144, 74250, 2},    // 48 kHz
      {74250000, 6272, 82500, 0},    // 44.1 kHz
      {74250000, 4096, 74250, 3},    // 32 kHz
      {27000000, 6144, 27000, 2},    // 48 kHz at 27 MHz
      {74250000, 12288, 74250, 10},  // 96 kHz
      {74250000, 98304, 74250, 9},   // 768 kHz
      {74250000, 6144, 60000, 1},    // 59.4 kHz: not a rate of the table
      {74250000, 6144, 0, 1},        // no CTS
  };
  for (const auto& c : cases) {
    chip::hdmi_rx::set_video({2200, 1125, 1920, 1080, 0, c.pixel_clock, 0, 0, 0, 0});
    // The -1 leaves the code to be worked out from the clock, N and CTS; the 12 given further down
    // is answered as it stands.
    chip::hdmi_rx::set_audio({c.n, c.cts, {0x04, 0x02, 0x21, 0x20, 0x0B}, -1});
    EXPECT_EQ(rd(0xB6), c.code) << "N " << c.n << " CTS " << c.cts;
    // N and CTS take three bytes, low byte first; 98304 = 0x18000 needs the third.
    EXPECT_EQ(rd(0xA6) | rd(0xA7) << 8 | rd(0xA8) << 16, static_cast<int>(c.n));
    EXPECT_EQ(rd(0xAC) | rd(0xAD) << 8 | rd(0xAE) << 16, static_cast<int>(c.cts));
  }
  EXPECT_EQ(rd(0xC7), 0x04u);
  EXPECT_EQ(rd(0xCB), 0x0Bu);
  chip::hdmi_rx::set_audio({6144, 74250, {}, 12});
  EXPECT_EQ(rd(0xB6), 12u) << "a code the test gives";
  wr(0xB6, 0);
  wr(0xA6, 0);
  EXPECT_EQ(rd(0xB6), 12u) << "read-only";
  EXPECT_EQ(rd(0xA6), 0x00u);
  EXPECT_EQ(rd(0xA7), 0x18u) << "6144 = 0x1800";
}

TEST_F(HdmiRxModel, PacketsAndIdentityAreTheSourcesBytes) {
  const uint8_t avi[] = {0x82, 0x02, 0x0D, 0x27, 0x10, 0x18, 0x00, 0x06, 0x01};
  chip::hdmi_rx::set_packet(chip::hdmi_rx::kAviPacket, avi, sizeof avi);
  for (uint32_t i = 0; i < sizeof avi; ++i) EXPECT_EQ(rd(0x1A0 + i), avi[i]);
  wr(0x1A0, 0);
  EXPECT_EQ(rd(0x1A0), 0x82u) << "read-only";
  const uint8_t tail[4] = {1, 2, 3, 4};
  // The packet buffers end at 0x1DF, so the first two bytes are stored and the other two dropped.
  chip::hdmi_rx::set_packet(0x1DE, tail, 4);
  EXPECT_EQ(rd(0x1DF), 2u) << "cut at the last buffer";
  chip::hdmi_rx::set_identity(0x1234, 0x9A0B, 0x07);
  const uint8_t id[] = {0x34, 0x12, 0x07, 0x0B, 0x9A};
  for (uint32_t i = 0; i < sizeof id; ++i) EXPECT_EQ(rd(i), id[i]);
}

TEST_F(HdmiRxModel, TheResetPulsesEdgesAreLoggedAndTheBitReadsBackClearedUnlessHeld) {
  const uint32_t r = chip::hdmi_rx::kResetRegister;
  // With the clock under the test's control the two edges lie exactly 1 ms apart, 0.001 x
  // 27,000,000 = 27,000 ticks.
  pc::use_manual();
  chip::reg_write(r, chip::reg_read(r) | chip::hdmi_rx::kResetBit);
  EXPECT_EQ(chip::reg_read(r) & chip::hdmi_rx::kResetBit, chip::hdmi_rx::kResetBit);
  pc::advance(1000000);  // 1 ms
  chip::reg_write(r, chip::reg_read(r) & ~chip::hdmi_rx::kResetBit);
  EXPECT_EQ(chip::reg_read(r) & chip::hdmi_rx::kResetBit, 0u) << "cleared after the pulse";
  chip::reg_write(r, 0);
  ASSERT_EQ(chip::hdmi_rx::reset_edge_count(), 2u) << "a write that keeps the bit is no edge";
  EXPECT_TRUE(chip::hdmi_rx::reset_edge(0).set);
  EXPECT_FALSE(chip::hdmi_rx::reset_edge(1).set);
  EXPECT_EQ(chip::hdmi_rx::reset_edge(1).tick - chip::hdmi_rx::reset_edge(0).tick, 27000u)
      << "1 ms of the 27 MHz counter";
  // The hold changes what the bit reads, not what is logged: the two writes below add the third
  // and fourth edges, and after the release the written 0 shows without another write.
  chip::hdmi_rx::hold_reset(true);
  chip::reg_write(r, chip::hdmi_rx::kResetBit);
  chip::reg_write(r, 0);
  EXPECT_EQ(chip::reg_read(r) & chip::hdmi_rx::kResetBit, chip::hdmi_rx::kResetBit) << "held";
  chip::hdmi_rx::hold_reset(false);
  EXPECT_EQ(chip::reg_read(r) & chip::hdmi_rx::kResetBit, 0u);
  EXPECT_EQ(chip::hdmi_rx::reset_edge_count(), 4u);
}

TEST_F(HdmiRxModel, TheSoundBlocksHandshakeOnTheSameRegisterStillAnswers) {
  const uint32_t r = chip::sound::kResetReg;
  chip::sound::clear_writes();
  // One word carries both blocks' bits, and each block must see the write: the sound log keeps the
  // whole value, and the receiver logs an edge for its own bit.
  chip::reg_write(r, chip::hdmi_rx::kResetBit | 0x1);
  EXPECT_EQ(chip::reg_read(r), chip::hdmi_rx::kResetBit | 0x1) << "request 0 acknowledged beside the receiver's bit";
  ASSERT_EQ(chip::sound::write_count(), 1u);
  EXPECT_EQ(chip::sound::write(0)->value, chip::hdmi_rx::kResetBit | 0x1);
  EXPECT_EQ(chip::hdmi_rx::reset_edge_count(), 1u);
  chip::reg_write(r, 0x1);
  EXPECT_EQ(chip::reg_read(r), 0x1u);
  EXPECT_EQ(chip::sound::reset_reads(), 2u);
}

}  // namespace
