// The hal on the host board: the chip probe, chip access through the
// demodulator's port model and direct registers, and tuner transfers routed
// to the chip driver's I2C operations.
#include "tvapp/chiplib/frontend/hal/hal.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/chip/chip.h"
#include "platform/chip/models/frontend/demod_model.h"
#include "tvapp/chiplib/frontend/demod/demod.h"
#include "tvapp/chiplib/frontend/frontend_testing.h"

namespace {

using fetest::calls;
using fetest::clear_calls;
using Strings = std::vector<std::string>;

// Bit 16 is set above the device id, so the M423 test also shows that the probe finds the chip
// when more than the bare id is in the word.
constexpr uint32_t kDeviceWordM423 = 1u << 16 | vyr::kDeviceM423;
constexpr uint32_t kDeviceWord4886 = vyr::kDeviceWord4886Rev1;

using Hal = fetest::FrontendBoard;

// The lookup answers a slot for any instance in range, added or not, so its 0 proves nothing about
// registration. The kind word at the start of the entry does, which is why it is read through the
// handle.
bool tuner_registered(uint32_t instance) {
  SCD_HANDLE t = nullptr;
  return scdGetTunerFromInstance(instance, &t) == 0 && *static_cast<uint32_t*>(t) == SCD_KIND_TUNER;
}

bool chip_registered(uint32_t instance) {
  SCD_HANDLE c = nullptr;
  return scdGetChipFromInstance(instance, &c) == 0 && *static_cast<uint32_t*>(c) == SCD_KIND_CHIP;
}

// ---- The probe ----------------------------------------------------------------------

TEST_F(Hal, OnTheDefaultBoardTheM433RegistersItsDemodulatorAndBothTuners) {
  start();
  EXPECT_EQ(scdInitialize(0), 0u);
  EXPECT_EQ(out_->text(), "halInitialize: found M433\nin add chip\n");
  const auto added = fetest::add_chip_calls();
  // The checks below index the first entry, so an empty recording has to end the test here.
  ASSERT_EQ(added.size(), 1u);
  EXPECT_EQ(added[0].chip_instance, 0u);
  EXPECT_EQ(added[0].tuner_instance, 24u);
  EXPECT_EQ(added[0].image, MicrocodeImage) << "the microcode image is the chip's user value";
  EXPECT_TRUE(chip_registered(0));
  const void* user = nullptr;
  SCD_HANDLE chip = nullptr;
  ASSERT_EQ(scdGetChipFromInstance(0, &chip), 0u);
  EXPECT_EQ(scdGetUser(chip, &user), 0u);
  EXPECT_EQ(user, MicrocodeImage);
  EXPECT_TRUE(tuner_registered(0));
  EXPECT_TRUE(tuner_registered(24));
  uint32_t tuner = 0;
  EXPECT_EQ(scdGetFATTuner(0, &tuner), 0u);
  EXPECT_EQ(tuner, 24u) << "the demodulator's in-band receiver is fed by tuner 24";
  for (uint32_t i = 1; i < 24; ++i) EXPECT_FALSE(tuner_registered(i)) << i;

  // A demodulator that cannot be registered.
  fetest::reset_recording();
  fetest::force_add_chip_result(9);
  // scdInitialize clears the tables before probing, so tuner 24 from the first run is gone and
  // cannot satisfy or spoil the check below. The forced 9 is not passed on: the caller sees 6.
  EXPECT_EQ(scdInitialize(0), 6u);
  EXPECT_FALSE(tuner_registered(24)) << "no tuner is registered after it";
}

TEST_F(Hal, OnAnM423TheTunersAreRegisteredAndNoDemodulator) {
  start({kDeviceWordM423});
  EXPECT_EQ(scdInitialize(0), 0u);
  EXPECT_EQ(out_->text(), "halInitialize: found M423\n");
  EXPECT_TRUE(fetest::add_chip_calls().empty());
  EXPECT_FALSE(chip_registered(0));
  EXPECT_TRUE(tuner_registered(0));
  EXPECT_TRUE(tuner_registered(24));
  SCD_HANDLE h = nullptr;
  EXPECT_EQ(scdOpenTuner(0, &h), 0u) << "tuner 0 needs no chip";
  out_->clear();
  EXPECT_EQ(scdOpenTuner(24, &h), 1u) << "tuner 24 is reached through a demodulator this chip does not have";
  // The inner failure is printed first: opening tuner 24 tries to open chip 0, and scdOpenTuner
  // then adds its own line.
  EXPECT_EQ(out_->text(), "scdOpenChip: chip instance 0 not available\nscdOpenTuner: error in halOpenTuner\n");
}

TEST_F(Hal, AnUnknownChipIsNotFound) {
  start({kDeviceWord4886, false, false});
  EXPECT_EQ(scdInitialize(0), 1u);
  EXPECT_EQ(out_->text(), "halInitialize: M423/M433 chip not found!\n");
  EXPECT_TRUE(fetest::add_chip_calls().empty());
  EXPECT_FALSE(tuner_registered(24));
}

// ---- Chip access ----------------------------------------------------------------------

TEST_F(Hal, DemodulatorBlocksPassThePortByteExactBothWays) {
  start();
  std::vector<uint8_t> out(300), in(300);
  // The length exceeds 256 so that the offset does not fit one byte. As 37 is odd, the pattern
  // repeats only after 256 bytes, and a shifted or dropped byte shows: index 7 gives 270, stored
  // as 14.
  for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<uint8_t>(i * 37 + 11);
  EXPECT_EQ(halWriteChip(0, kHalApertureDemod, 0xF000, 300, out.data()), 0u);
  for (uint32_t i = 0; i < 300; ++i) ASSERT_EQ(chip::demod::peek(0xF000 + i), out[i]) << i;
  EXPECT_EQ(chip::demod::peek(0xF000 + 300), 0) << "nothing past the block";

  // The values count down and wrap: index 255 holds 0 and index 256 holds 255 again.
  for (uint32_t i = 0; i < 300; ++i) chip::demod::poke(0x2000 + i, static_cast<uint8_t>(255 - i));
  EXPECT_EQ(halReadChip(0, kHalApertureDemod, 0x2000, 300, in.data()), 0u);
  for (uint32_t i = 0; i < 300; ++i) ASSERT_EQ(in[i], static_cast<uint8_t>(255 - i)) << i;

  EXPECT_EQ(halReadChip(0, kHalApertureDemod, 0xF000, 300, in.data()), 0u);
  EXPECT_EQ(in, out) << "read back what was written";
}

TEST_F(Hal, ChipRegistersTakeFourBytesMostSignificantFirst) {
  start();
  uint8_t bytes[4] = {0x12, 0x34, 0x56, 0x78};
  EXPECT_EQ(halWriteChip(0, kHalApertureChip, 0xB9C, 4, bytes), 0u);
  EXPECT_EQ(chip::reg_peek(0xB9C), 0x12345678u);
  chip::reg_poke(0xB9C, 0xCAFEF00Du);
  uint8_t back[4] = {};
  EXPECT_EQ(halReadChip(0, kHalApertureChip, 0xB9C, 4, back), 0u);
  EXPECT_EQ(fetest::hex_bytes(back, 4), "CA FE F0 0D");

  // A count other than the register's four bytes is refused with 1 and prints nothing, as the
  // empty text below confirms.
  EXPECT_EQ(halWriteChip(0, kHalApertureChip, 0xB9C, 3, bytes), 1u);
  EXPECT_EQ(halReadChip(0, kHalApertureChip, 0xB9C, 3, back), 1u);
  EXPECT_EQ(chip::reg_peek(0xB9C), 0xCAFEF00Du) << "a count of 3 writes nothing";
  EXPECT_EQ(out_->text(), "");

  struct Case {
    uint32_t result;
    const char* text;
  };
  // The calls run while the array is being built, and a braced list is evaluated left to right, so
  // the printed lines arrive in the order of the rows. A read with a bad aperture fails silently,
  // hence its empty text.
  const Case cases[] = {
      {halWriteChip(0, 2, 0, 4, bytes), "halWriteChip: instance 0 bad aper (2)\n"},
      {halReadChip(0, 2, 0, 4, back), ""},
      {halWriteChip(1, 0, 0, 4, bytes), "halWriteChip: not implemented for instance 1\n"},
      {halReadChip(1, 0, 0, 4, back), "halReadChip: not implemented for instance 1\n"},
      {halWriteChip(2, 0, 0, 4, bytes), "halWriteChip: bad instance (2)\n"},
      {halReadChip(7, 0, 0, 4, back), "halReadChip: bad instance (7)\n"},
  };
  std::string expected;
  for (const Case& c : cases) {
    EXPECT_EQ(c.result, 1u) << c.text;
    expected += c.text;
  }
  EXPECT_EQ(out_->text(), expected);
}

TEST_F(Hal, TheFrameworksChipAccessFallsBackOnTheHalUnderTheChipLock) {
  start();
  initialize();
  SCD_HANDLE fat = open_fat();
  uint8_t bytes[3] = {0xAB, 0xCD, 0xEF};
  EXPECT_EQ(scdWriteChip(fat, kHalApertureDemod, 0xF0AC, 3, bytes), 0u);
  // Three bytes from 0xF0AC end at 0xF0AE, so this looks at the last one.
  EXPECT_EQ(chip::demod::peek(0xF0AE), 0xEF);
  uint8_t back[3] = {};
  EXPECT_EQ(scdReadChip(fat, kHalApertureDemod, 0xF0AC, 3, back), 0u);
  EXPECT_EQ(fetest::hex_bytes(back, 3), "AB CD EF");
  out_->clear();
  // Two lines are expected because the HAL reports the aperture first and the framework then
  // reports the failed driver call.
  EXPECT_EQ(scdWriteChip(fat, 5, 0, 3, bytes), 1u);
  EXPECT_EQ(out_->text(), "halWriteChip: instance 0 bad aper (5)\nscdWriteChip: error writing chip\n");
}

// ---- Tuner access ------------------------------------------------------------------------

TEST_F(Hal, TunerTransfersGoToTheChipsI2cWithTheTunersAddress) {
  start();
  initialize();
  SCD_HANDLE fat = open_fat();  // opens chip 0
  // The index is the tuner instance. Instances 1 and 23 also hold 0x00, yet the loop below expects
  // their transfers to go out with address 00; instance 0 is the one whose transfers are dropped.
  const uint8_t expected[25] = {0x00, 0x00, 0xC2, 0xC2, 0xC0, 0xC0, 0xC0, 0xC0, 0xC0, 0xC4, 0xC2, 0xC6, 0xC0,
                                0xC0, 0xC4, 0xC2, 0xC6, 0xC6, 0xC0, 0xC2, 0xC0, 0xC0, 0xC2, 0x00, 0xC0};
  uint8_t data[2] = {0x5A, 0xA5};
  clear_calls();
  EXPECT_EQ(halWriteTuner(0, 0, 0, 2, data), 0u);
  EXPECT_EQ(halReadTuner(0, 0, 0, 2, data), 0u);
  EXPECT_TRUE(calls().empty()) << "tuner 0 has no I2C traffic";
  for (uint32_t i = 1; i < 25; ++i) {
    // The recording is emptied on each round so that the comparison sees one transfer.
    clear_calls();
    EXPECT_EQ(halTunerAddress(i), expected[i]) << i;
    EXPECT_EQ(halWriteTuner(i, 0x10, 1, 2, data), 0u) << i;
    char line[48];
    std::snprintf(line, sizeof line, "WriteI2C %02X sub 10 5A A5", expected[i]);
    EXPECT_EQ((Strings{line}), calls()) << i;
  }
  clear_calls();
  // The read replaces the 5A A5 in the buffer with B0 B1, and this is why the one-byte write that
  // follows is recorded with B0. With a sub-address length of 0 the record has no sub part.
  EXPECT_EQ(halReadTuner(24, 0, 0, 2, data), 0u);
  EXPECT_EQ(fetest::hex_bytes(data, 2), "B0 B1");
  EXPECT_EQ(halWriteTunerEx(0xC8, 0, 0, 1, data), 0u);
  EXPECT_EQ(halReadTunerEx(0xC9, 0, 0, 1, data), 0u);
  EXPECT_EQ((Strings{"ReadI2C C0 2", "WriteI2C C8 B0", "ReadI2C C9 1"}), calls());

  // Past the last of the 25 instances there is no address.
  EXPECT_EQ(halTunerAddress(25), 0u);
  EXPECT_EQ(halTunerAddress(UINT32_MAX), 0u);
  out_->clear();
  EXPECT_EQ(halWriteTuner(25, 0, 0, 2, data), 7u);
  EXPECT_EQ(halReadTuner(25, 0, 0, 2, data), 7u);
  EXPECT_EQ(out_->text(), "halWriteTuner: bad tuner instance\nhalReadTuner: bad tuner instance\n");
  EXPECT_EQ(scdCloseFAT(fat), 0u);
}

TEST_F(Hal, TunersOneToTwentyFourHoldChipZeroOpen) {
  start();
  initialize();
  SCD_HANDLE chip = nullptr;
  ASSERT_EQ(scdGetChipFromInstance(0, &chip), 0u);
  auto* c = static_cast<ScdChipEntry*>(chip);
  EXPECT_EQ(halOpenTuner(0), 0u);
  // Opening tuner 0 succeeds without taking a hold on the chip.
  EXPECT_EQ(c->open_count, 0u);
  EXPECT_EQ(halOpenTuner(25), 7u);
  EXPECT_EQ(halCloseTuner(25), 7u);
  EXPECT_EQ(halOpenTuner(24), 0u);
  EXPECT_EQ(halOpenTuner(3), 0u);
  // Tuners 24 and 3 each add one to the chip's count, so it reaches 2 and needs two closes to
  // return to 0.
  EXPECT_EQ(c->open_count, 2u);
  EXPECT_EQ(halCloseTuner(3), 0u);
  EXPECT_EQ(halCloseTuner(24), 0u);
  EXPECT_EQ(c->open_count, 0u);
  EXPECT_EQ(halCloseTuner(24), 1u) << "chip 0 is no longer open";
  // The results are joined with OR, so one non-zero answer is enough to fail the check.
  EXPECT_EQ(halOpenChip(0) | halCloseChip(0) | halCleanup(), 0u);
}

}  // namespace
