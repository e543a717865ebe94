// Register access and the mailbox on the chip model's demodulator: which
// accesses go through the microcode, the poll budget, the error bit, a busy
// mailbox, and result chaining.
#include <gtest/gtest.h>

#include "platform/clock/clock.h"
#include "tvapp/chiplib/frontend/demod/demod_testing.h"
#include "tvapp/chiplib/frontend/hal/hal.h"

namespace {

using namespace demodtest;

class DemodAccess : public DemodBoard {
 protected:
  void SetUp() override {
    DemodBoard::SetUp();
    open_chip();
    c_ = chip();
    clear_logs();
  }
  SCD_HANDLE c_ = nullptr;
};

TEST_F(DemodAccess, WritesOfTwoToSevenBytesGoThroughServiceZeroOthersDirectly) {
  uint8_t data[8] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
  // Through the framework's slot 12, under the chip lock.
  ASSERT_EQ(scdWriteChip(c_, kHalApertureDemod, 0xF140, 7, data), 0u) << out_->text();
  EXPECT_EQ(services(), (Strings{"0: F1 40 07 11 22 33 44 55 66 77"})) << "10 argument bytes";
  Writes by_service;
  for (uint32_t i = 0; const chip::demod::WriteRecord* w = chip::demod::write(i); ++i) {
    if (w->by_service) by_service.emplace_back(w->address, w->value);
  }
  EXPECT_EQ(by_service, (Writes{{0xF140, 0x11},
                                {0xF141, 0x22},
                                {0xF142, 0x33},
                                {0xF143, 0x44},
                                {0xF144, 0x55},
                                {0xF145, 0x66},
                                {0xF146, 0x77}}))
      << "the microcode wrote the register group";

  struct Case {
    uint32_t count;
    bool by_microcode;
  };
  for (const Case& k : {Case{1, false}, Case{2, true}, Case{8, false}}) {
    clear_logs();
    ASSERT_EQ(chip_WriteChip(c_, kHalApertureDemod, 0xF150, k.count, data), 0u) << k.count;
    EXPECT_EQ(services().size(), k.by_microcode ? 1u : 0u) << k.count;
    if (!k.by_microcode) {
      EXPECT_EQ(writes_in(0xF150, 0xF15F).size(), k.count) << "byte by byte through the port";
    }
    for (uint32_t i = 0; i < k.count; ++i) EXPECT_EQ(chip::demod::peek(0xF150 + i), data[i]) << k.count << " " << i;
  }
  clear_logs();
  uint8_t chip_bytes[4] = {1, 2, 3, 4};
  EXPECT_EQ(chip_WriteChip(c_, kHalApertureChip, 0xB9C, 4, chip_bytes), 0u) << "another aperture goes to the hal";
  EXPECT_TRUE(services().empty());
}

TEST_F(DemodAccess, ReadsOfTwoToThirtyTwoBytesGoThroughServiceOne) {
  for (uint32_t i = 0; i < 40; ++i) chip::demod::poke(0xF200 + i, static_cast<uint8_t>(0xA0 + i));
  uint8_t back[40] = {};
  ASSERT_EQ(scdReadChip(c_, kHalApertureDemod, 0xF200, 32, back), 0u);
  EXPECT_EQ(services(), (Strings{"1: F2 00 20"}));
  for (uint32_t i = 0; i < 32; ++i) EXPECT_EQ(back[i], 0xA0 + i) << i;

  clear_logs();
  uint8_t untouched[40] = {};
  EXPECT_EQ(chip_ReadChip(c_, kHalApertureDemod, 0xF200, 33, untouched), 1u);
  EXPECT_EQ(chip_ReadChip(c_, kHalApertureDemod, 0xF200, 1, back), 0u);
  EXPECT_EQ(back[0], 0xA0);
  EXPECT_TRUE(services().empty()) << "33 bytes answer 1 without the chip; 1 byte never uses the microcode";
  EXPECT_EQ(untouched[0], 0);

  uint32_t v = 0;
  EXPECT_EQ(chip_ReadReg16(c_, 0xF200, &v), 0u);
  EXPECT_EQ(v, 0xA0A1u);
  EXPECT_EQ(chip_ReadReg24(c_, 0xF200, &v), 0u);
  EXPECT_EQ(v, 0xA0A1A2u);
  EXPECT_EQ(chip_ReadReg32(c_, 0xF200, &v), 0u);
  EXPECT_EQ(v, 0xA0A1A2A3u);
}

TEST_F(DemodAccess, AnErrorBitAnswers15AndTheMailboxIsReleased) {
  uint8_t res[4] = {0xEE};
  EXPECT_EQ(chip_DoMicroService(0, c_, 77, 0, nullptr, 4, res, kServicePolls), 15u);
  EXPECT_EQ(out_->text(), "chip_DoMicroService: service 77 returned error\n");
  EXPECT_EQ(res[0], 0xEE) << "no results fetched after a failure";
  EXPECT_EQ(chip::demod::peek(0xF09F), 77) << "released: bit 7 dropped";
  EXPECT_EQ(chip::demod::peek(0xF09C), 0);

  // The same through the framework: an I2C device that does not answer.
  out_->clear();
  uint8_t b[2] = {1, 2};
  EXPECT_EQ(scdWriteI2C(c_, 0xC8, 0, 0, 2, b), 15u);
  EXPECT_EQ(out_->text(), "chip_DoMicroService: service 2 returned error\nscdWriteI2C: error writing chip I2C\n");
  EXPECT_EQ(chip::demod::peek(0xF09F) & 0x80, 0);
  EXPECT_EQ(chip_DoMicroService(0, c_, 13, 0, nullptr, 1, res, kServicePolls), 0u) << "the next service runs";
}

TEST_F(DemodAccess, AHeldProcessorLeavesARequestPostedAndTheMailboxBusy) {
  const uint8_t args[2] = {0xF0, 0x00};
  ASSERT_EQ(chip_WriteByte(0, c_, 0xF02A, 0x40), 0u);
  uint8_t status = 0xFF;
  EXPECT_EQ(chip_DoMicroServiceRun(0, c_, 11, sizeof args, args, 1), 1u) << "a poll budget of 1 answers at once";
  EXPECT_EQ(out_->text(), "chip_DoMicroServiceCheckWait: service 11 did not complete (status=0x00)\n");
  EXPECT_EQ(chip_DoMicroServiceCheckWait(0, c_, 11, &status, 15), 1u) << "past the spinning polls, with pauses";
  EXPECT_EQ(status, 0) << "the last status byte is left";

  out_->clear();
  EXPECT_EQ(chip_DoMicroServiceSetup(0, c_, 1, sizeof args, args), 22u);
  EXPECT_EQ(out_->text(), "chip_DoMicroServiceSetup: service 11 still in progress\n");
  out_->clear();
  EXPECT_EQ(chip_DoMicroServiceClear(0, c_, 11), 22u);
  EXPECT_EQ(out_->text(), "chip_DoMicroServiceClear: timeout waiting for service 11 to clear\n");
  EXPECT_EQ(chip::demod::peek(0xF09E), 0) << "its status register was cleared";

  // Released, the processor starts in its boot code and no longer runs the
  // microcode: the request stays posted; a new open starts it again.
  ASSERT_EQ(chip_WriteByte(0, c_, 0xF02A, 0x00), 0u);
  EXPECT_EQ(chip::demod::processor(), chip::demod::Processor::kBoot);
  EXPECT_EQ(chip_DoMicroServiceClear(0, c_, 11), 22u);
}

TEST_F(DemodAccess, PrimitivesChainButTheMultiByteReadsAlwaysRead) {
  const uint8_t args[17] = {};
  EXPECT_EQ(chip_DoMicroServiceSetup(5, c_, 0, 17, args), 3u) << "too many arguments, before the incoming result";
  EXPECT_EQ(out_->text(), "chip_DoMicroServiceSetup: too many args\n");
  out_->clear();
  uint8_t buf[33] = {};
  EXPECT_EQ(chip_DoMicroServiceGetResults(0, c_, 33, buf), 3u);
  EXPECT_EQ(out_->text(), "chip_DoMicroServiceGetResults: result length too long\n");

  clear_logs();
  uint8_t v = 0;
  EXPECT_EQ(chip_DoMicroServiceSetup(5, c_, 0, 3, args), 5u);
  EXPECT_EQ(chip_WriteByte(5, c_, 0xF300, 1), 5u);
  EXPECT_EQ(chip_ReadByte(7, c_, 0xF300, &v), 7u);
  EXPECT_EQ(chip_WriteReg16(5, c_, 0xF300, 0x1234), 5u);
  EXPECT_EQ(chip_WriteReg24(5, c_, 0xF300, 0x123456), 5u);
  EXPECT_EQ(chip_ModifyByte(5, c_, 0xF300, 0, 1), 5u);
  EXPECT_TRUE(writes().empty());
  EXPECT_TRUE(services().empty());

  ASSERT_EQ(chip_WriteReg24(0, c_, 0xF300, 0x123456), 0u);
  EXPECT_EQ(model_be(0xF300, 3), 0x123456u);
  EXPECT_EQ(services_of(0), (Strings{"0: F3 00 03 12 34 56"}));

  // A read that fails stores 0 and answers its own result: the service did
  // not complete, and the release's failure (a held processor drops nothing)
  // is the exchange's answer.
  ASSERT_EQ(chip_WriteByte(0, c_, 0xF02A, 0x40), 0u);
  uint32_t word = 0xFFFFFFFF;
  EXPECT_EQ(chip_ReadReg24(c_, 0xF300, &word), 22u);
  EXPECT_EQ(word, 0u);
}

TEST_F(DemodAccess, ShortDelaysSpinAndLongOnesSleepOnTheClock) {
  const uint64_t before = pc::now_ns();
  chip_Delay(19);
  EXPECT_EQ(pc::now_ns(), before) << "a busy loop: the clock stands";
  chip_Delay(20);
  EXPECT_EQ(pc::now_ns() - before, 20'000'000u);
}

}  // namespace
