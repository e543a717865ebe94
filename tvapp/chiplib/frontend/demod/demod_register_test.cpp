// Registration with the port self-test, the version records with the
// microcode's restart flag, GPIO and the I2C bus behind the demodulator.
#include <gtest/gtest.h>

#include <cstring>

#include "tvapp/chiplib/frontend/demod/demod_testing.h"
#include "tvapp/chiplib/frontend/hal/hal.h"

namespace {

using namespace demodtest;

using DemodRegister = DemodBoard;

TEST_F(DemodRegister, TheHalRegistersTheDriverAfterItsSelfTest) {
  ASSERT_EQ(scdCleanup(), 0u);
  clear_logs();
  ASSERT_EQ(scdInitialize(0), 0u);
  EXPECT_EQ(out_->text(), "halInitialize: found M433\nin add chip\n");
  EXPECT_EQ(writes(), (Writes{{0xF0AC, 0x5A},
                              {0xF0AD, 0xEF},
                              {0xF0AE, 0xCD},
                              {0xF0AF, 0xAB},
                              {0xF0AC, 0xA5},
                              {0xF0AD, 0x10},
                              {0xF0AE, 0x32},
                              {0xF0AF, 0x54}}))
      << "both patterns in memory order";
  const auto* c = static_cast<const ScdChipEntry*>(chip());
  EXPECT_EQ(c->kind, SCD_KIND_CHIP);
  EXPECT_EQ(std::memcmp(&c->operations, &kM433ChipOperations, sizeof kM433ChipOperations), 0);
  EXPECT_NE(c->operations.WriteChip, nullptr);
  EXPECT_EQ(c->user, MicrocodeImage);
  uint32_t tuner = 0;
  EXPECT_EQ(scdGetFATTuner(0, &tuner), 0u);
  EXPECT_EQ(tuner, 24u);
  ScdVersion v = {};
  ASSERT_EQ(scdGetVersion(SCD_VERSION_FAT, 0, &v), 0u);
  EXPECT_STREQ(v.name, "M433 FAT");
  SCD_HANDLE rx = nullptr;
  EXPECT_EQ(scdOpenFAT(1, &rx), 8u) << "one in-band receiver";
  EXPECT_EQ(scdOpenFDC(0, &rx), 9u) << "no out-of-band one";
}

TEST_F(DemodRegister, APortReadingZerosFailsRegistrationWithNoReceiver) {
  ASSERT_EQ(scdCleanup(), 0u);
  chip::demod::set_port_reads_zero(true);
  EXPECT_EQ(chip_TestChip(0), 6u);
  out_->clear();
  EXPECT_EQ(scdInitialize(0), 6u);
  EXPECT_EQ(out_->text(),
            "halInitialize: found M433\nin add chip\n"
            "chip_TestChip: write=ABCDEF5A, read=00000000\n"
            "chip_AddChip: chip access failed\n");
  EXPECT_EQ(static_cast<const ScdChipEntry*>(chip())->kind, SCD_KIND_CHIP) << "the chip entry stays";
  SCD_HANDLE fat = nullptr;
  EXPECT_EQ(scdOpenFAT(0, &fat), 8u) << "no receiver";
  chip::demod::set_port_reads_zero(false);
}

TEST_F(DemodRegister, TheM423VariantLeavesChipAccessToTheFramework) {
  SCD_HANDLE h = nullptr;
  out_->clear();
  EXPECT_EQ(M423_AddChip(1, 24, &h, MicrocodeImage), 1u) << "hal instance 1 has no port";
  EXPECT_EQ(out_->text(), "halWriteChip: not implemented for instance 1\nM423_AddChip: chip access failed\n");
  const auto* c = static_cast<const ScdChipEntry*>(h);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->operations.WriteChip, nullptr);
  EXPECT_EQ(c->operations.ReadChip, nullptr);
  EXPECT_EQ(c->operations.Start, chip_Start);
}

TEST_F(DemodRegister, VersionsOfTheDriverAndTheFirmware) {
  ScdVersion v = {};
  ASSERT_EQ(scdGetVersion(SCD_VERSION_CHIP, 0, &v), 0u);
  EXPECT_STREQ(v.name, "M433 CHIP");
  EXPECT_EQ(v.major * 10000 + v.minor * 100 + v.build, 10211u);
  EXPECT_EQ(chip_GetVersion(chip(), SCD_VERSION_FDC, &v), 9u);
  EXPECT_EQ(chip_GetVersion(chip(), 6, &v), 3u);
  EXPECT_EQ(chip_GetVersion(chip(), SCD_VERSION_CHIP, nullptr), 3u);

  open_chip();
  ASSERT_EQ(scdGetVersion(SCD_VERSION_CHIP_FIRMWARE, 0, &v), 0u);
  EXPECT_STREQ(v.name, "M433 FW");
  EXPECT_EQ(v.major, 1u);
  EXPECT_EQ(v.minor, 2u);
  EXPECT_EQ(v.build, 3u);
  EXPECT_EQ(v.extra, chip_State(chip())->check_value);
  EXPECT_EQ(out_->text(), "") << "the open cleared the restart flag";

  // The microcode restarts by itself: reported and cleared once.
  chip::demod::poke(0xF024, chip::demod::peek(0xF024) | 0x80);
  ASSERT_EQ(scdGetVersion(SCD_VERSION_CHIP_FIRMWARE, 0, &v), 0u);
  ASSERT_EQ(scdGetVersion(SCD_VERSION_CHIP_FIRMWARE, 0, &v), 0u);
  EXPECT_EQ(out_->text(), "chip_GetVersion: firmware restarted\n");
  EXPECT_EQ(v.major, 1u);

  // A build above 13 adds the microcode's variant byte at 0xE000.
  ASSERT_EQ(scdCloseChip(chip()), 0u);
  chip::demod::set_firmware_version(0x01020E);
  open_chip();
  chip::demod::poke(0xE000, 0x07);
  clear_logs();
  ASSERT_EQ(scdGetVersion(SCD_VERSION_CHIP_FIRMWARE, 0, &v), 0u);
  EXPECT_EQ(v.build, 14u);
  EXPECT_EQ(v.extra, chip_State(chip())->check_value + (7u << 16));
  EXPECT_EQ(services(), (Strings{"1: E0 00 00"}));

  // A chip that cannot be reached keeps the driver's numbers.
  ScdChipEntry unreachable = {SCD_KIND_CHIP};
  unreachable.instance = 1;
  out_->clear();
  ASSERT_EQ(chip_GetVersion(&unreachable, SCD_VERSION_CHIP_FIRMWARE, &v), 0u);
  EXPECT_STREQ(v.name, "M433 FW");
  EXPECT_EQ(v.major * 10000 + v.minor * 100 + v.build, 10211u);
  EXPECT_EQ(v.extra, 0u);
}

TEST_F(DemodRegister, GpioMasksSelectTheirRegisterBits) {
  open_chip();
  chip::demod::poke(0xF018, 0xF0);
  chip::demod::poke(0xF01C, 0x0F);
  clear_logs();
  ASSERT_EQ(scdWriteGPIO(chip(), 0x0100, 0x0100), 0u);
  EXPECT_EQ(writes(), (Writes{{0xF018, 0xF1}})) << "only bit 0 of 0xF018";
  ASSERT_EQ(scdWriteGPIO(chip(), 0x0081, 0x0080), 0u);
  EXPECT_EQ(chip::demod::peek(0xF01C), 0x8E);
  EXPECT_EQ(chip::demod::peek(0xF018), 0xF1);
  uint32_t v = 0xFFFFFFFF;
  ASSERT_EQ(scdReadGPIO(chip(), 0x3083, &v), 0u);
  EXPECT_EQ(v, 0x3082u);
  ASSERT_EQ(scdReadGPIO(chip(), 0, &v), 0u);
  EXPECT_EQ(v, 0u);
}

TEST_F(DemodRegister, I2cRecordsCarryTheAddressSubaddressAndData) {
  open_chip();
  uint8_t data[12] = {0xD0, 0xD1, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD8, 0xD9, 0xDA, 0xDB};
  struct Case {
    uint32_t sub_address, sub_length, count;
    uint32_t result;
    const char* sent;
  };
  const Case cases[] = {
      {0x1234, 2, 3, 0, "2: 06 C0 12 34 D0 D1 D2"},
      {0x123456, 3, 1, 0, "2: 05 C0 12 34 56 D0"},
      {0xAABBCCDD, 5, 2, 0, "2: 07 C0 AA BB CC DD D0 D1"},
      {0, 0, 0x83, 0, "2: 84 C0 D0 D1 D2"},
      {0, 0, 12, 0, "2: 0D C0 D0 D1 D2 D3 D4 D5 D6 D7 D8 D9 DA DB"},
      {0x11223344, 4, 11, 1, nullptr},
      {0x11, 1, 14, 1, nullptr},
  };
  for (const Case& k : cases) {
    clear_logs();
    EXPECT_EQ(chip_WriteI2c(chip(), 0xC1, k.sub_address, k.sub_length, k.count, data), k.result) << k.sent;
    EXPECT_EQ(services(), k.sent ? Strings{k.sent} : Strings{});
  }

  // A read writes its subaddress first.
  uint8_t back[4] = {};
  clear_logs();
  ASSERT_EQ(scdReadI2C(chip(), 0xC0, 0x10, 1, 2, back), 0u);
  EXPECT_EQ(services(), (Strings{"2: 02 C0 10", "3: 02 C1"}));
  EXPECT_EQ(fetest::hex_bytes(back, 2), "40 40") << "the TD1636F's status: phase locked";
  clear_logs();
  ASSERT_EQ(halReadTuner(24, 0, 0, 1, back), 0u);
  EXPECT_EQ(services(), (Strings{"3: 01 C1"}));
  uint8_t many[40] = {};
  EXPECT_EQ(chip_ReadI2c(chip(), 0xC0, 0, 0, 33, many), 1u);
}

}  // namespace
