// The display block's model: status registers that software cannot change,
// and the ordered write log of the display registers, shared by the
// processes of the machine.
#include "platform/chip/models/video/display_model.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <vector>

#include "platform/chip/chip.h"
#include "platform/chip/chip_model_testing.h"
#include "platform/clock/clock.h"
#include "platform/shared/shared.h"
#include "platform/testing/child.h"

namespace {

// Drives the model the way software would, with chip::write8/16/32 on a mapped view of the
// register window, plays the board through set_status and set_dac_comparators, and checks what
// reads and the write log give back.
class DisplayModel : public chipmodeltest::ChipModelTest {
 protected:
  static volatile uint8_t* regs() { return chip::kernel_view(chip::kRegWindowPhys, chip::kRegWindowSize); }
  // Sizes the buffer for the largest log, then shrinks it to the count log_read copied, so size()
  // is the number of writes kept.
  static std::vector<chip::display::DisplayWrite> log() {
    std::vector<chip::display::DisplayWrite> out(chip::display::kDisplayLogEntries);
    out.resize(chip::display::log_read(out.data(), static_cast<uint32_t>(out.size())));
    return out;
  }
};

TEST_F(DisplayModel, StatusRegistersShowWhatTheBoardSetsAndIgnoreWrites) {
  for (uint32_t r : {chip::display::kDisplayCapabilityReg, chip::display::kDisplayCrtc0PositionReg,
                     chip::display::kDisplayCrtc1PositionReg, chip::display::kDisplaySd0PositionRegs[0],
                     chip::display::kDisplaySd1PositionRegs[1]}) {
    EXPECT_EQ(chip::reg_read(r), 0u) << std::hex << r;
    // Adding the offset gives each register its own value (0x880 shows 0x12345EF8), so two
    // registers sharing one slot would fail.
    chip::display::set_status(r, 0x12345678u + r);
    chip::write32(regs() + r, 0xFFFFFFFFu);
    chip::write8(regs() + r, 0);
    EXPECT_EQ(chip::reg_read(r), 0x12345678u + r) << std::hex << r;
  }
}

TEST_F(DisplayModel, VbiDataRegistersReportAClearDone) {
  // The first and last register of each encoder's group of four.
  for (uint32_t r : {0x14D0u, 0x14DCu, 0x1CD0u, 0x1CDCu}) {
    chip::write32(regs() + r, 0x40000012u);
    EXPECT_EQ(chip::reg_read(r), 0x40000012u) << "no clear asked: stored as written, " << std::hex << r;
    // Bit 24 rises while bit 31, the on bit of these registers, stays clear, so vbi_write
    // completes the request at once by setting bit 25: 0x41000012 becomes 0x43000012.
    chip::write32(regs() + r, 0x41000012u);
    EXPECT_EQ(chip::reg_read(r), 0x43000012u) << std::hex << r;
    // This also drops bit 24; a load counts as new only when that bit goes from 0 to 1.
    chip::write32(regs() + r, 0x02000012u);
    EXPECT_EQ(chip::reg_read(r), 0x02000012u) << "bit 25 stays as written without a request, " << std::hex << r;
  }
  chip::write32(regs() + 0x1CE0, 0x01000000u);
  EXPECT_EQ(chip::reg_read(0x1CE0), 0x01000000u) << "past the four registers";
}

TEST_F(DisplayModel, DacComparatorsSwitchAtTheirCodes) {
  volatile uint8_t* dac0 = regs() + chip::display::kDisplayDac0CntlReg;
  chip::write32(dac0, 0xFu << 5 | 3);
  EXPECT_EQ(chip::read32(dac0), 0xFu << 5 | 3) << "plain bits until codes are set";
  // Neighbouring codes 30 and 31 pin the exact switching point, 0 is the lowest code, and -1 is
  // the channel that never switches.
  const int32_t codes[4] = {30, 31, 0, -1};
  chip::display::set_dac_comparators(codes);
  // The reference code: DAC0_CNTL bits 21-24 low, M432_DAC0_CNTL_1 bits 24-25 high.
  auto at = [&](uint32_t code) {
    // Code 31 splits into 1 in the high bits and 15 in the low ones; both registers must be
    // written before the comparators are read.
    chip::write32(regs() + chip::display::kDisplayDac0Cntl1Reg, (code >> 4) << 24);
    chip::write32(dac0, (code & 0xF) << 21 | 3);
    return (chip::read32(dac0) >> 5) & 0xF;  // bit 3 = channel 0
  };
  EXPECT_EQ(at(63), 0xFu);
  EXPECT_EQ(at(32), 0xFu);
  // 31 is above 30 (channel 0) and 0 (channel 2) but not above 31, and channel 3 stays 1, which
  // gives 0xB.
  EXPECT_EQ(at(31), 0x8u | 0x2u | 0x1u) << "channel 1 reads 0 from its code down";
  EXPECT_EQ(at(30), 0x2u | 0x1u);
  EXPECT_EQ(at(1), 0x2u | 0x1u);
  EXPECT_EQ(at(0), 0x1u) << "channel 3 never switches";
  EXPECT_EQ(chip::read32(dac0) & 3, 3u) << "the other bits as written";
  chip::display::set_dac_comparators(nullptr);
  // The reference code is 0 here, where the comparators would give 0x1, so reading 0xA back proves
  // the stored bits are shown.
  chip::write32(dac0, 0xAu << 5);
  EXPECT_EQ(chip::read32(dac0), 0xAu << 5);
}

TEST_F(DisplayModel, TheLogKeepsTheOrderOfDisplayWritesOnly) {
  chip::write32(regs() + 0x1000, 7);  // before the log is on
  chip::display::log(true);
  chip::write32(regs() + 0x1064, 0x2AAAAAAB);
  chip::write32(regs() + 0x2000, 1);  // not a display register
  // A 16-bit write to the upper half is logged at the aligned offset 0x50, with the value in the
  // upper lanes and the mask naming them.
  chip::write16(regs() + 0x52, 0xBEEF);
  chip::write32(regs() + 0x603C, 0x42112208);
  chip::write32(regs() + 0x8, 3);
  const auto l = log();
  ASSERT_EQ(l.size(), 4u);
  EXPECT_EQ(l[0].offset, 0x1064u);
  EXPECT_EQ(l[0].stored, 0x2AAAAAABu);
  EXPECT_EQ(l[1].offset, 0x50u);
  EXPECT_EQ(l[1].mask, 0xFFFF0000u);
  EXPECT_EQ(l[1].stored, 0xBEEF0000u);
  EXPECT_EQ(l[2].offset, 0x603Cu);
  EXPECT_EQ(l[3].offset, 0x8u);
  chip::display::log(false);
  chip::write32(regs() + 0x1000, 8);
  EXPECT_EQ(log().size(), 4u) << "off records nothing";
  chip::display::log(true);
  EXPECT_TRUE(log().empty()) << "on starts afresh";
}

TEST_F(DisplayModel, TheLogKeepsTheNewestWritesAndCountsAll) {
  chip::display::log(true);
  // 4101 writes of 0 to 4100 push out the oldest five, so the log runs from 5 to 4100.
  const uint32_t n = chip::display::kDisplayLogEntries + 5;
  for (uint32_t i = 0; i < n; ++i) chip::write32(regs() + 0x1800, i);
  EXPECT_EQ(chip::display::log_total(), n);
  const auto l = log();
  ASSERT_EQ(l.size(), chip::display::kDisplayLogEntries);
  EXPECT_EQ(l.front().value, 5u);
  EXPECT_EQ(l.back().value, n - 1);
}

TEST_F(DisplayModel, WritesOfAnotherProcessJoinTheSameLog) {
  chip::display::log(true);
  chip::write32(regs() + 0x1000, 1);
  pid_t child = vyrtest::start_child([&]() -> int {
    chip::write32(regs() + 0x1004, 2);
    // Ends the child at once, without running the exit handlers it inherited from the test
    // process.
    _exit(0);
  });
  // Waiting before the next write fixes the order, so the child's entry must be the middle one.
  int status = vyrtest::wait_child_status(child);
  ASSERT_NE(status, -1);
  chip::write32(regs() + 0x1008, 3);
  const auto l = log();
  ASSERT_EQ(l.size(), 3u);
  EXPECT_EQ(l[1].offset, 0x1004u);
  EXPECT_EQ(l[2].offset, 0x1008u);
}

}  // namespace
