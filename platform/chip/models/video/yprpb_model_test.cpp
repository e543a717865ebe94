// The component/VGA front end of the chip model: the write log, the lock
// and measurement registers a test sets, and the resampler's coefficient
// memory behind its strobe.
#include "platform/chip/models/video/yprpb_model.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/chip/chip.h"
#include "platform/chip/chip_model_testing.h"
#include "platform/clock/clock.h"
#include "platform/shared/shared.h"

namespace {

using namespace chip;
using namespace chip::yprpb;

class YprpbModel : public chipmodeltest::ChipModelTest {
 protected:
  static std::vector<YprpbWrite> log() {
    std::vector<YprpbWrite> out(kYprpbLogEntries);
    out.resize(yprpb::log_read(out.data(), kYprpbLogEntries));
    return out;
  }
};

TEST_F(YprpbModel, LogsTheBlocksWritesAndKeepsTheMeasurementsATestSets) {
  reg_write(0x8980, 1);  // before the log is on
  yprpb::log(true);
  reg_write(kYprpbBlockFirst, 0x11);
  reg_write(kYprpbBlockLast, 0x22);
  reg_write(0x8BA8, 0x33);  // past the block
  yprpb::set_status(0x8B50, 0x0EA5E20D);
  reg_write(0x8B50, 0);
  EXPECT_EQ(reg_read(0x8B50), 0x0EA5E20Du) << "the measurement ignores writes";
  EXPECT_EQ(reg_read(kYprpbBlockLast), 0x22u);
  const std::vector<YprpbWrite> l = log();
  ASSERT_EQ(l.size(), 3u);
  EXPECT_EQ(l[0].offset, kYprpbBlockFirst);
  EXPECT_EQ(l[1].offset, kYprpbBlockLast);
  EXPECT_EQ(l[2].offset, 0x8B50u);
  EXPECT_EQ(l[2].stored, 0x0EA5E20Du);
  yprpb::log(false);
}

TEST_F(YprpbModel, StrobeLatchesAndLoadsAPhaseOfEitherBank) {
  const uint32_t a[3] = {0x3FFFFFFF, 0x0ABCDEF1, 0x001FFFFF};
  for (int i = 0; i < 3; ++i) reg_write(kYprpbDataRegs[i], a[i]);
  reg_write(kYprpbStrobeReg, 128 * 256 + 5);  // bank 1, phase 128
  reg_write(kYprpbStrobeReg, 0);
  reg_write(kYprpbStrobeReg, 129 * 256 + 1);  // no such phase
  uint32_t w[3];
  ASSERT_TRUE(yprpb::resampler(1, 128, w));
  EXPECT_EQ(w[0], a[0]);
  EXPECT_EQ(w[2], a[2]);
  ASSERT_TRUE(yprpb::resampler(0, 128, w));
  EXPECT_EQ(w[1], 0u) << "bank 0 untouched";
  EXPECT_FALSE(yprpb::resampler(2, 0, w));

  for (int i = 0; i < 3; ++i) reg_write(kYprpbDataRegs[i], 0);
  reg_write(kYprpbStrobeReg, 128 * 256 + 2);  // bank 0 loads zeros
  EXPECT_EQ(reg_read(kYprpbDataRegs[1]), 0u);
  reg_write(kYprpbStrobeReg, 128 * 256 + 6);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(reg_read(kYprpbDataRegs[i]), a[i]) << i;
}

}  // namespace
