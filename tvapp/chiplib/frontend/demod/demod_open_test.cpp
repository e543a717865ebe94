// Opening the chip on the chip model: the reset, the download of the image
// byte by byte, the start through service 60, the version check and the
// ADCs; refused images, old firmware, power and close.
#include <gtest/gtest.h>

#include <vector>

#include "tvapp/chiplib/frontend/demod/demod_testing.h"

namespace {

using namespace demodtest;

// An image of `program_bytes` in the image format, with its check value.
std::vector<uint8_t> image_of(uint32_t program_bytes, uint32_t maker = kMakerTagParent, const char* tag = "M433") {
  std::vector<uint8_t> im(kImageSegment + program_bytes);
  auto put32 = [&](uint32_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) im[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
  };
  for (int i = 0; i < 4; ++i) im[i] = static_cast<uint8_t>(tag[i]);
  put32(kImageMakerTag, maker);
  put32(kImageSegmentSize, program_bytes);
  for (uint32_t i = 0; i < program_bytes; ++i) im[kImageSegment + i] = static_cast<uint8_t>(i * 13 + 5);
  put32(kImageCheckValue, chip::demod::program_crc(im.data() + kImageSegment, program_bytes));
  return im;
}

class DemodOpen : public DemodBoard {
 protected:
  void use_image(const std::vector<uint8_t>& image) { static_cast<ScdChipEntry*>(chip())->user = image.data(); }
  uint32_t open() {
    SCD_HANDLE c = nullptr;
    return scdOpenChip(0, &c);
  }
  uint32_t be32(const uint8_t* p) { return static_cast<uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }
};

TEST_F(DemodOpen, OpeningDownloadsTheImageStartsItAndChecksTheVersion) {
  clear_logs();
  ASSERT_EQ(open(), 0u) << out_->text();
  EXPECT_EQ(out_->text(), "chip_LoadMicrocode: downloading microcode...\nchip_LoadMicrocode: starting microcode...\n");

  // The program memory holds segment 1, written byte by byte in order.
  const uint8_t* segment = MicrocodeImage + kImageSegment;
  const Writes program = writes_in(0x0000, kImageMaxSegment - 1);
  ASSERT_EQ(program.size(), kMicrocodeProgramBytes);
  for (uint32_t i = 0; i < kMicrocodeProgramBytes; ++i) {
    ASSERT_EQ(program[i], std::make_pair(i, static_cast<uint32_t>(segment[i]))) << i;
  }
  for (uint32_t i = 0; const chip::demod::WriteRecord* w = chip::demod::write(i); ++i) {
    ASSERT_EQ(w->by_service, 0) << "the open writes directly";
  }

  // Service 60 with the segment size and the check value, then the version
  // through service 1.
  const uint32_t check = be32(MicrocodeImage + kImageCheckValue);
  char start[32];
  std::snprintf(start, sizeof start, "60: 95 59 %02X %02X", (check >> 8) & 0xFF, check & 0xFF);
  EXPECT_EQ(services(), (Strings{start, "1: F0 24 03"}));
  EXPECT_EQ(chip::demod::processor(), chip::demod::Processor::kRunning);
  const ChipDriverState* s = chip_State(chip());
  EXPECT_EQ(s->check_value, check);
  EXPECT_EQ(s->firmware_version, 0x810203u) << "read while the restart flag was still set";

  // Both ADCs set up, the restart flag cleared: the open's last writes.
  const Writes all = writes();
  ASSERT_GE(all.size(), 3u);
  const uint8_t adc = chip::demod::peek(0xF00B);
  EXPECT_EQ(adc & 0xC0, 0);
  EXPECT_EQ((Writes(all.end() - 3, all.end())), (Writes{{0xF00B, adc}, {0xF00B, adc}, {0xF024, 0x01}}))
      << "ADC 0, ADC 1 (both already clear after the reset pulse), the restart flag";
  EXPECT_EQ(chip::demod::peek(0xF024), 0x01) << "version 1, restart flag clear";
  EXPECT_EQ(chip::demod::peek(0xF02A) & 0x40, 0) << "the processor runs";
}

TEST_F(DemodOpen, RefusedHeadersAnswer21AndTheOpenFails) {
  struct Case {
    std::vector<uint8_t> image;
    const char* message;
  };
  std::vector<uint8_t> too_large = image_of(16);
  too_large[kImageSegmentSize + 2] = 0xA8;  // 43,008 bytes
  too_large[kImageSegmentSize + 3] = 0x00;
  const Case cases[] = {
      {image_of(16, kMakerTagParent, "M423"), "chip_LoadMicrocode: bad header 1\n"},
      {image_of(16, 0x43524720u), "chip_LoadMicrocode: bad header 2\n"},  // "CRG ": the letters without the space
      {image_of(16, 0x20585858u), "chip_LoadMicrocode: bad header 2\n"},  // " XXX"
      {too_large, "chip_LoadMicrocode: bad segment 1 size\n"},
  };
  for (const Case& c : cases) {
    out_->clear();
    clear_logs();
    EXPECT_EQ(chip_LoadMicrocode(0, chip(), c.image.data()), 21u) << c.message;
    EXPECT_EQ(out_->text(), std::string(c.message) +
                                "chip_LoadMicrocode: downloading microcode...\n"
                                "chip_LoadMicrocode: starting microcode...\n"
                                "chip_LoadMicrocode: error=21\n");
    EXPECT_EQ(writes_in(0x0000, 0xA7FE).size(), 0u) << "nothing downloaded";
    EXPECT_TRUE(services().empty());
  }

  // On a demodulator without microcode the open then finds no version.
  out_->clear();
  use_image(too_large);
  EXPECT_EQ(open(), 1u);
  EXPECT_NE(out_->text().find("chip_LoadMicrocode: bad segment 1 size\n"), std::string::npos);
  EXPECT_NE(out_->text().find("chip_Open: firmware too old\nscdOpenChip: error opening chip instance 0\n"),
            std::string::npos)
      << out_->text();
  EXPECT_EQ(static_cast<ScdChipEntry*>(chip())->open_count, 0u);
}

TEST_F(DemodOpen, ARefusedImageFailsTheOpenEvenWhileAnEarlierMicrocodeRuns) {
  ASSERT_EQ(open(), 0u);
  ASSERT_EQ(scdCloseChip(chip()), 0u);
  EXPECT_EQ(chip::demod::processor(), chip::demod::Processor::kRunning) << "closing does not stop the processor";
  const std::vector<uint8_t> bad = image_of(16, 0x20585858u);
  use_image(bad);
  out_->clear();
  EXPECT_EQ(open(), 21u) << "the refusal, not the version read's success";
  EXPECT_EQ(out_->text(),
            "chip_LoadMicrocode: bad header 2\n"
            "chip_LoadMicrocode: downloading microcode...\n"
            "chip_LoadMicrocode: starting microcode...\n"
            "chip_LoadMicrocode: error=21\n"
            "scdOpenChip: error opening chip instance 0\n");
  EXPECT_EQ(static_cast<ScdChipEntry*>(chip())->open_count, 0u);
}

TEST_F(DemodOpen, SegmentsUpTo43007BytesAndBothMakerTagsLoad) {
  const std::vector<uint8_t> largest = image_of(kImageMaxSegment);
  use_image(largest);
  ASSERT_EQ(open(), 0u) << out_->text();
  EXPECT_EQ(chip::demod::peek(kImageMaxSegment - 1), largest.back());
  ASSERT_EQ(scdCloseChip(chip()), 0u);

  const std::vector<uint8_t> soc = image_of(100, kMakerTagSoc);
  use_image(soc);
  ASSERT_EQ(open(), 0u) << out_->text();
  EXPECT_EQ(services_of(60).back().substr(0, 9), "60: 00 64") << "100 bytes";
}

TEST_F(DemodOpen, FirmwareVersionsBelowThreeAreTooOld) {
  struct Case {
    uint32_t version;
    uint32_t result;
  };
  for (const Case& k : {Case{0x010002, 1}, Case{0x000003, 0}, Case{0x7F0100, 0}, Case{0x000000, 1}}) {
    chip::demod::set_firmware_version(k.version);
    out_->clear();
    EXPECT_EQ(open(), k.result) << std::hex << k.version;
    EXPECT_EQ(out_->contains("chip_Open: firmware too old\n"), k.result != 0) << std::hex << k.version;
    if (k.result == 0) {
      ASSERT_EQ(scdCloseChip(chip()), 0u);
    }
  }
}

TEST_F(DemodOpen, ReopeningRestoresEveryDefault) {
  ASSERT_EQ(open(), 0u);
  SCD_HANDLE c = chip();
  uint32_t bert[9] = {1, 3, 0, 0, 0, 0, 0, 0, 0};
  ASSERT_EQ(scdSetConfig(c, 1, bert, sizeof bert), 0u);
  uint32_t detection[3] = {1, 40, 0};
  ASSERT_EQ(scdSetConfig(c, 11, detection, sizeof detection), 0u);
  EXPECT_EQ(chip_State(c)->bert_input, 3u);
  ASSERT_EQ(scdCloseChip(c), 0u);
  ASSERT_EQ(open(), 0u);
  const ChipDriverState* s = chip_State(c);
  const ChipDriverState d = chip_DefaultState();
  EXPECT_EQ(s->bert_input, 4u);
  EXPECT_EQ(s->detection[1], 100u);
  EXPECT_EQ(s->out_of_band_mode, 2u);
  EXPECT_EQ(std::vector<uint32_t>(s->in_band_config, s->in_band_config + 17),
            (std::vector<uint32_t>{1, 1, 1, 1, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(s->options[1], 1u);
  EXPECT_EQ(s->carrier_hz, 44000000u);
  EXPECT_EQ(s->tuner_flags, 1u);
  EXPECT_EQ(s->builtin[1], d.builtin[1]);
  EXPECT_EQ(s->events[0], nullptr) << "script references cleared";
}

TEST_F(DemodOpen, ReceiverHandlesOpenAndCloseNothingAndPowerFollowsItsFlags) {
  ASSERT_EQ(open(), 0u);
  SCD_HANDLE c = chip();
  ScdReceiverEntry fat = {SCD_KIND_FAT}, fdc = {SCD_KIND_FDC}, free_entry = {SCD_KIND_FREE};
  clear_logs();
  out_->clear();
  EXPECT_EQ(chip_Open(c, &fat), 0u);
  EXPECT_EQ(chip_Open(c, &fdc), 0u);
  EXPECT_EQ(chip_Close(c, &fat), 0u);
  EXPECT_EQ(chip_Close(c, &fdc), 0u);
  EXPECT_TRUE(writes().empty());
  EXPECT_EQ(chip_Open(c, &free_entry), 3u);
  EXPECT_EQ(chip_Close(c, &free_entry), 3u);
  EXPECT_EQ(out_->text(), "chip_Open: unknown handle\nchip_Close: unknown handle\n");

  struct Case {
    uint32_t flags;
    Writes first_three;  // 0xF008, 0xF009, 0xF00A
  };
  const Case cases[] = {
      {0x00, {{0xF008, 0xFF}, {0xF009, 0x5F}, {0xF00A, 0xDF}}},
      {0x4F, {{0xF008, 0x50}, {0xF009, 0x00}, {0xF00A, 0x00}}},
      {0x6F, {{0xF008, 0x40}, {0xF009, 0x00}, {0xF00A, 0x00}}},
      {0x02, {{0xF008, 0x5C}, {0xF009, 0x00}, {0xF00A, 0x16}}},
  };
  for (const Case& k : cases) {
    clear_logs();
    EXPECT_EQ(chip_Power(0, c, k.flags), 0u);
    const Writes w = writes();
    ASSERT_GE(w.size(), 3u);
    EXPECT_EQ(Writes(w.begin(), w.begin() + 3), k.first_three) << k.flags;
  }
  // Powering down at close.
  clear_logs();
  ASSERT_EQ(scdCloseChip(c), 0u);
  EXPECT_EQ(chip::demod::peek(0xF101), 0);
  EXPECT_EQ(chip::demod::peek(0xF00D), 0xFF);
  EXPECT_EQ(chip::demod::peek(0xF00E), 0x80);
  EXPECT_EQ(chip::demod::peek(0xF01B), 0xFC);
  EXPECT_EQ(chip::demod::peek(0xF00C) & 0x07, 0x07);
  EXPECT_EQ(chip::demod::peek(0xF00B) & 0xE7, 0xC0) << "bits 6 and 7 set, 0-2 and 5 clear";
  EXPECT_EQ(chip::demod::peek(0xF02B) & 0x30, 0x30);
}

}  // namespace
