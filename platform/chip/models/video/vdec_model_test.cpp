// The analogue decoder block of the chip model: the ordered access log,
// the status registers a test sets and the VBI line table.
#include "platform/chip/models/video/vdec_model.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/chip/chip.h"
#include "platform/chip/chip_model_testing.h"
#include "platform/clock/clock.h"
#include "platform/shared/shared.h"

namespace {

using namespace chip;
using namespace chip::vdec;

class VdecModel : public chipmodeltest::ChipModelTest {
 protected:
  // Inside the tests the bare name log finds this helper and hides the namespace's log(bool),
  // hence the qualified vdec::log calls.
  static std::vector<VdecAccess> log() {
    std::vector<VdecAccess> out(kVdecLogEntries);
    out.resize(vdec::log_read(out.data(), kVdecLogEntries));
    return out;
  }
};

TEST_F(VdecModel, LogsEveryAccessOfTheBlockAndTheAdcsInOrder) {
  reg_write(0xA010, 1);  // before the log is on
  vdec::log(true);
  reg_write(kVdecBlockFirst, 0x11);
  reg_write(kVdecBlockLast, 0x22);
  EXPECT_EQ(reg_read(kVdecBlockLast), 0x22u);
  reg_write(0xB9C, 0x33);
  reg_write(0xAE00, 0x44);  // past the block: not logged
  reg_write(0xB90, 0x55);   // an ADC-side register the decoder does not program
  const std::vector<VdecAccess> l = log();
  // Six accesses follow the switch-on, but 0xAE00 and 0xB90 carry no logging hook, which leaves
  // four. ASSERT stops the test here because the lines below index up to l[3].
  ASSERT_EQ(l.size(), 4u);
  EXPECT_EQ(l[0].kind, 'W');
  EXPECT_EQ(l[0].offset, kVdecBlockFirst);
  EXPECT_EQ(l[0].value, 0x11u);
  EXPECT_EQ(l[0].mask, 0xFFFFFFFFu);
  EXPECT_EQ(l[1].offset, kVdecBlockLast);
  EXPECT_EQ(l[2].kind, 'R');
  EXPECT_EQ(l[2].value, 0x22u);
  EXPECT_EQ(l[3].offset, 0xB9Cu);
  EXPECT_EQ(reg_peek(0xB9C), 0x33u) << "ADC registers keep what is written";
  // Off: nothing more; on again: cleared.
  vdec::log(false);
  reg_write(0xA020, 1);
  // Switching off keeps the entries and their count; only switching on resets them. 0xA020 lies in
  // the block, so it would have been counted with the log on.
  EXPECT_EQ(vdec::log_total(), 4u);
  vdec::log(true);
  EXPECT_EQ(vdec::log_total(), 0u);
}

TEST_F(VdecModel, StatusRegistersHoldWhatTheBoardSets) {
  vdec::set_status(0xA0F8, 1u << 29);
  vdec::log(true);
  reg_write(0xA0F8, 0);
  EXPECT_EQ(reg_read(0xA0F8), 1u << 29) << "the decoder's write changes nothing";
  const std::vector<VdecAccess> l = log();
  ASSERT_EQ(l.size(), 2u);
  EXPECT_EQ(l[0].kind, 'W');
  // The entry's value is the 0 that was written, while stored shows the word that survived.
  EXPECT_EQ(l[0].stored, 1u << 29);
  EXPECT_TRUE(vdec::is_status(0xA104));
  EXPECT_FALSE(vdec::is_status(0xA500));
}

TEST_F(VdecModel, AnIndexWriteTakesTheLastLineWordIntoThatLine) {
  reg_write(kVdecVbiDataReg, 0xFFC);
  EXPECT_EQ(vdec::vbi_line(8), 0u) << "a word alone goes nowhere";
  reg_write(kVdecVbiIndexReg, 8);
  EXPECT_EQ(vdec::vbi_line(8), 0xFFCu);
  reg_write(kVdecVbiDataReg, 0xFFF);
  EXPECT_EQ(vdec::vbi_line(8), 0xFFCu) << "the selected line keeps its word until selected again";
  reg_write(kVdecVbiIndexReg, 9);
  EXPECT_EQ(vdec::vbi_line(9), 0xFFFu);
  reg_write(kVdecVbiIndexReg, 40);  // no such line
  for (uint32_t i = 0; i < kVdecVbiLines; ++i) EXPECT_EQ(vdec::vbi_line(i), i == 8 ? 0xFFCu : i == 9 ? 0xFFFu : 0u);
}

}  // namespace

namespace {

TEST_F(VdecModel, TheReadoutAnswersTheValueOfTheSelectedIndex) {
  vdec::set_readout(8, 100);
  vdec::set_readout(9, 200);
  reg_write(kVdecReadoutIndexReg, 8);
  EXPECT_EQ(reg_read(kVdecReadoutReg), 100u);
  reg_write(kVdecReadoutIndexReg, 9);
  EXPECT_EQ(reg_read(kVdecReadoutReg), 200u);
  // 16 is the first index past the table. The previous read left 200 in the stored word, so
  // reading 0 also shows that the old answer is not repeated.
  reg_write(kVdecReadoutIndexReg, 16);
  EXPECT_EQ(reg_read(kVdecReadoutReg), 0u) << "no such index";
}

}  // namespace
