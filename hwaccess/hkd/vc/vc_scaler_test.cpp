// The capture scaler's coefficient load (opcode 74) on the kernel board:
// the register writes, read back from the firmware's event log, against
// the golden of vc/testing/scaler_golden_testing.h, for each channel,
// directly and as the long form the frame's dispatcher hands over.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "hwaccess/hkd/frame/hkd_frame.h"
#include "hwaccess/hkd/testing/event_tap.h"
#include "hwaccess/hkd/testing/kernel_board_testing.h"
#include "hwaccess/hkd/vc/hki_vc.h"
#include "hwaccess/hkd/vc/testing/scaler_golden_testing.h"
#include "platform/chip/chip.h"

namespace {

class VcScaler : public hkdtest::KernelBoard {
 protected:
  void SetUp() override {
    KernelBoard::SetUp();
    if (HasFatalFailure()) return;
    hkdtest::event_tap_start();
  }
  // The registers before a load: the scaler of a channel on or off, the
  // increment's and width's other bits set.
  void prepare(uint32_t c, uint32_t control) {
    chip::reg_write(vctest::kScalerRegs[c].control, control);
    chip::reg_write(vctest::kScalerRegs[c].increment, vctest::kScalerIncrementBefore);
    chip::reg_write(vctest::kScalerRegs[c].width, vctest::kScalerWidthBefore);
    hkdtest::event_tap_start();
  }
  // The record in video memory as the long form's {word, byte length, payload}.
  uint32_t long_form(uint32_t c, const std::vector<uint32_t>& record) {
    constexpr uint32_t kAt = 0x0C000000;
    uint8_t* base = const_cast<uint8_t*>(info()->fb_base) + kAt;
    const uint32_t head[2] = {VC_COMPONENT << 21 | c << 20 | hkivc::VC_HKI_SET_SCALER_COEFFICIENTS << 5,
                              static_cast<uint32_t>(4 * record.size())};
    std::memcpy(base, head, sizeof head);
    std::memcpy(base + 8, record.data(), 4 * record.size());
    uint32_t payload[1] = {kAt};
    return HKI_ParseVCCommand(info(), HKD_MSG_PAYLOAD | VC_COMPONENT << 21 | FRAMEHKD_TRAP << 5 | 1, payload);
  }
};

TEST_F(VcScaler, TheTapPackingEqualsItsGoldenOnEachChannel) {
  for (uint32_t c = 0; c < 2; ++c) {
    SCOPED_TRACE(c);
    prepare(c, 0x1);
    const std::vector<uint32_t> record = vctest::scaler_record();
    ASSERT_EQ(vcHki_set_ScalerCoefficients(info(), c, record.data(), static_cast<uint32_t>(record.size())), 0u);
    const std::vector<vctest::ScalerWrite> want = vctest::scaler_expected_log(c, 0x06000600);
    const std::vector<vctest::ScalerWrite> got = vctest::scaler_logged(c);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
      EXPECT_EQ(got[i].offset, want[i].offset) << "write " << i;
      EXPECT_EQ(got[i].value, want[i].value) << "write " << i << std::hex << " at 0x" << want[i].offset;
    }
    EXPECT_EQ(g_hkd_vc.channel[c].scaler_on, 1u);
    EXPECT_EQ(g_hkd_vc.channel[c].width, vctest::kScalerOutputWidth);
    EXPECT_EQ(chip::reg_read(vctest::kScalerRegs[c].access), 0u);
    EXPECT_EQ(chip::reg_read(vctest::kScalerRegs[c].increment), vctest::kScalerIncrementAfter);
  }
}

// The long form (the record lies in video memory) loads the same; a source
// of kind 5 takes the other mode, a scaler whose control bits are clear is
// off.
TEST_F(VcScaler, TheLongFormLoadsTheSameAndTheSourceChoosesTheMode) {
  g_hkd_vc.channel[1].source = 5;
  prepare(1, 0x4);
  ASSERT_EQ(long_form(1, vctest::scaler_record()), 0u);
  EXPECT_EQ(vctest::scaler_logged(1), vctest::scaler_expected_log(1, 0x05000500));
  EXPECT_EQ(g_hkd_vc.channel[1].scaler_on, 0u);
  EXPECT_TRUE(vctest::scaler_logged(0).empty());
}

// A record shorter than 173 words would be read past its end: refused
// before any register is written.
TEST_F(VcScaler, AShortRecordIsRefusedBeforeAnyWrite) {
  prepare(0, 0x3);
  std::vector<uint32_t> record = vctest::scaler_record();
  record.resize(172);
  EXPECT_EQ(long_form(0, record), VC_BAD);
  EXPECT_EQ(vcHki_set_ScalerCoefficients(info(), 0, record.data(), 172), VC_BAD);
  EXPECT_EQ(vcHki_set_ScalerCoefficients(info(), 2, vctest::scaler_record().data(), 173), VC_BAD);
  EXPECT_EQ(vcHki_set_ScalerCoefficients(info(), 0, nullptr, 173), VC_BAD);
  EXPECT_TRUE(vctest::scaler_logged(0).empty());
  EXPECT_EQ(g_hkd_vc.channel[0].scaler_on, 0u);
}

}  // namespace
