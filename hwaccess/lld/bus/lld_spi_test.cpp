// The SPI controller and the two serial flashes through the device node.
#include <gtest/gtest.h>

#include <vector>

#include "hwaccess/lld/bus/lld_bus_testing.h"
#include "hwaccess/lld/bus/lld_spi.h"
#include "hwaccess/testing/device_testing.h"
#include "platform/chip/chip.h"
#include "platform/chip/models/buses/spi_flash_model.h"
#include "platform/chip/models/buses/spi_model.h"

namespace {

using bustest::req28;
using bustest::word;
using vyrtest::TestMachine;

constexpr uint32_t kSpi = VYRHWIOC_SPI;

// Byte i is seed + 7 * i modulo 256: with seed 3, byte 36 is 255 and byte 37 wraps to 6. As 7 is
// odd, values repeat only after 256 bytes, so misplaced bytes within a page fail a comparison.
std::vector<uint8_t> pattern(size_t n, uint8_t seed) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(seed + 7 * i);
  return v;
}

// Each test calls boot() first, with 1 to switch the transfers to DMA; the handle it stores in h_
// goes into the requests that follow.
class Spi : public vyrtest::DeviceTest {
 protected:
  void boot(uint32_t dma = 0) {
    DeviceTest::boot();
    if (HasFatalFailure()) return;
    h_ = static_cast<uint32_t>(req28(fd_, kSpi, LLD_SPI_OPEN, {0, 0}));
    // A refused open answers 0, and 1 is the error answer of other requests, so a handle must be
    // above both.
    ASSERT_GT(h_, 1u);
    if (dma) {
      lld_spi_config c = {20000000, 1, 0, 0, 1, 0, 0};
      ASSERT_EQ(req28(fd_, kSpi, LLD_SPI_SET_CONFIG, {h_, word(&c)}), 0);
    }
  }
  void TearDown() override {
    // A test that stops at a failed ASSERT could leave the model holding transfers, so the hold is
    // dropped before the base class shuts down.
    chip::spi::hold(false);
    DeviceTest::TearDown();
  }
  // The five words are handle, buffer, length in bytes, flash address and kind. A raw request has
  // the same five, but its fourth word says whether the chip select stays active afterwards.
  int32_t flash_write(uint32_t address, const std::vector<uint8_t>& data) {
    return req28(fd_, kSpi, LLD_SPI_WRITE,
                 {h_, word(data.data()), static_cast<uint32_t>(data.size()), address, LLD_SPI_KIND_FLASH});
  }
  int32_t flash_read(uint32_t address, std::vector<uint8_t>* data) {
    return req28(fd_, kSpi, LLD_SPI_READ,
                 {h_, word(data->data()), static_cast<uint32_t>(data->size()), address, LLD_SPI_KIND_FLASH});
  }
  std::vector<chip::spi_flash::SpiFlashCommand> commands() {
    std::vector<chip::spi_flash::SpiFlashCommand> c(64);
    uint32_t n = chip::spi_flash::commands(c.data(), 64);
    c.resize(n < 64 ? n : 64);
    return c;
  }
  uint32_t h_ = 0;
};

TEST_F(Spi, OpenAppliesTheDefaultConfiguration) {
  boot();
  // XCLK 202.5 MHz / (2 x 20 MHz) - 1 = 4; mode A 1 leaves bit 6 clear.
  EXPECT_EQ(chip::peek(chip::kSystemBlockPhys + 0x1008), 4u);
  EXPECT_EQ(chip::peek(chip::kSystemBlockPhys + 0x1004), 0u);
  EXPECT_EQ(chip::reg_peek(0xCB4), 0x17u);
  lld_spi_config c{};
  ASSERT_EQ(req28(fd_, kSpi, LLD_SPI_GET_CONFIG, {h_, word(&c)}), 0);
  EXPECT_EQ(c.clock_hz, 20000000u);
  EXPECT_EQ(c.mode_a, 1u);
  EXPECT_EQ(req28(fd_, kSpi, LLD_SPI_OPEN, {0, 0}), 0) << "already open";
  EXPECT_EQ(req28(fd_, kSpi, LLD_SPI_NOP, {}), 0);
  EXPECT_EQ(req28(fd_, kSpi, 8, {h_}), 1);
}

TEST_F(Spi, AConfigurationOutOfRangeIsRefusedAndChangesNothing) {
  boot();
  const struct {
    const char* what;
    lld_spi_config c;
    int32_t answer;
  } cases[] = {
      {"30 MHz", {30000000, 0, 1, 1, 0, 0, 1}, 3},
      {"no clock", {0, 0, 1, 1, 0, 0, 1}, 3},
      {"a third chip select", {10000000, 0, 1, 1, 0, 2, 1}, 3},
  };
  for (const auto& k : cases) {
    EXPECT_EQ(req28(fd_, kSpi, LLD_SPI_SET_CONFIG, {h_, word(&k.c)}), k.answer) << k.what;
    lld_spi_config now{};
    ASSERT_EQ(req28(fd_, kSpi, LLD_SPI_GET_CONFIG, {h_, word(&now)}), 0);
    EXPECT_EQ(now.clock_hz, 20000000u) << k.what;
    // The third case has a valid 10 MHz clock, which would put 9 in this divider register; finding
    // 4 shows that the clock was not applied before the chip select was refused.
    EXPECT_EQ(chip::peek(chip::kSystemBlockPhys + 0x1008), 4u) << k.what;
  }
  lld_spi_config ok = {10000000, 0, 1, 1, 0, 0, 1};
  EXPECT_EQ(req28(fd_, kSpi, LLD_SPI_SET_CONFIG, {h_, word(&ok)}), 0);
  EXPECT_EQ(chip::peek(chip::kSystemBlockPhys + 0x1004), 0x4Eu) << "bits 6, 1, 2 and 3";
  // 202.5 MHz / (2 x 10 MHz) - 1 is 9.125, and the fraction is dropped.
  EXPECT_EQ(chip::peek(chip::kSystemBlockPhys + 0x1008), 9u);
  EXPECT_EQ(req28(fd_, kSpi, LLD_SPI_SET_CONFIG, {h_ + 1, word(&ok)}), 1) << "bad handle";
}

TEST_F(Spi, PageProgramsWaitForTheFlashAndReadBackEqual) {
  boot();
  std::vector<uint8_t> data = pattern(300, 3);
  ASSERT_EQ(flash_write(0x1F0, data), 0);
  std::vector<chip::spi_flash::SpiFlashCommand> c = commands();
  ASSERT_EQ(c.size(), 3u);
  // A program command stays within one 256-byte page: 0x1F0 has 16 bytes left before 0x200, then
  // comes a full page, and 300 - 16 - 256 leaves 28.
  const uint32_t at[3] = {0x1F0, 0x200, 0x300}, len[3] = {16, 256, 28};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(c[i].instruction, 0x02);
    EXPECT_EQ(c[i].device, 0);
    EXPECT_EQ(c[i].address, at[i]);
    EXPECT_EQ(c[i].bytes, len[i]);
  }
  std::vector<uint8_t> back(300);
  ASSERT_EQ(flash_read(0x1F0, &back), 0);
  EXPECT_EQ(back, data);
  std::vector<uint8_t> direct(300);
  // Reads the model's memory without the driver, so that a mistake made the same way in writing
  // and reading cannot cancel out.
  chip::spi_flash::read(0, 0x1F0, direct.data(), 300);
  EXPECT_EQ(direct, data);
}

TEST_F(Spi, AReadAcrossTheTwoFlashesTakesEightFromEach) {
  boot();
  std::vector<uint8_t> data = pattern(16, 0x40);
  // 0x7FFFF8 is 8 bytes below 0x800000, where the second flash begins with its own address 0, so
  // the 16 bytes fall half on each.
  ASSERT_EQ(flash_write(0x7FFFF8, data), 0);
  chip::spi_flash::clear_log();
  std::vector<uint8_t> back(16);
  ASSERT_EQ(flash_read(0x7FFFF8, &back), 0);
  EXPECT_EQ(back, data);
  std::vector<chip::spi_flash::SpiFlashCommand> c = commands();
  ASSERT_EQ(c.size(), 2u);
  EXPECT_EQ(c[0].device, 0);
  EXPECT_EQ(c[0].instruction, 0x0B);
  EXPECT_EQ(c[0].address, 0x7FFFF8u);
  EXPECT_EQ(c[0].bytes, 8u);
  EXPECT_EQ(c[1].device, 1);
  EXPECT_EQ(c[1].address, 0u);
  EXPECT_EQ(c[1].bytes, 8u);
  uint8_t second[8];
  chip::spi_flash::read(1, 0, second, 8);
  EXPECT_EQ(std::vector<uint8_t>(second, second + 8), std::vector<uint8_t>(data.begin() + 8, data.end()));
  EXPECT_EQ(chip::spi::chip_select(), 0u) << "released";
}

TEST_F(Spi, FlashRequestsOutsideTheSpaceAreRefused) {
  boot();
  std::vector<uint8_t> data(16);
  EXPECT_EQ(flash_write(LLD_SPI_SPACE - 8, data), 1);
  EXPECT_EQ(flash_read(LLD_SPI_SPACE, &data), 1);
  EXPECT_EQ(req28(fd_, kSpi, LLD_SPI_READ, {h_, word(data.data()), LLD_SPI_MAX_LENGTH + 1, 0, 1}), 1);
  EXPECT_EQ(req28(fd_, kSpi, LLD_SPI_READ, {h_, word(data.data()), 16, 0, 2}), 1) << "no such kind";
  // Adding 256 leaves the handle's low byte as it was, so a comparison of that byte alone would
  // let it through.
  EXPECT_EQ(req28(fd_, kSpi, LLD_SPI_READ, {h_ + 256, word(data.data()), 16, 0, 1}), 1) << "bad handle";
  // The empty log shows that the refusals come before any command reaches a flash.
  EXPECT_TRUE(commands().empty());
}

TEST_F(Spi, ARawReadOfFiveBytesIsAThirtyTwoAndAnEightBitStep) {
  boot();
  std::vector<uint8_t> data = pattern(5, 0x90);
  ASSERT_EQ(flash_write(0x1000, data), 0);
  // The read instruction by hand, keeping the chip select, then the bytes.
  const std::vector<uint8_t> command = {0x03, 0x00, 0x10, 0x00};
  // The fourth word, 1, keeps the flash selected so that the next request continues the same
  // command: 0x03, then address 0x001000 with its high byte first.
  ASSERT_EQ(req28(fd_, kSpi, LLD_SPI_WRITE, {h_, word(command.data()), 4, 1, LLD_SPI_KIND_RAW}), 0);
  EXPECT_EQ(chip::spi::chip_select(), 1u) << "left active";
  // Sampled after the command, so the difference counts only the read: four bytes in one 32-bit
  // step and the fifth in an 8-bit step.
  uint32_t steps = chip::spi::steps();
  std::vector<uint8_t> back(5);
  ASSERT_EQ(req28(fd_, kSpi, LLD_SPI_READ, {h_, word(back.data()), 5, 0, LLD_SPI_KIND_RAW}), 0);
  EXPECT_EQ(chip::spi::steps() - steps, 2u);
  EXPECT_EQ(back, data) << "most significant byte first";
  EXPECT_EQ(chip::spi::chip_select(), 0u);
}

TEST_F(Spi, DmaMovesTheRawBytes) {
  boot(1);
  std::vector<uint8_t> data = pattern(700, 0x11);
  ASSERT_EQ(flash_write(0x20000, data), 0);
  uint32_t dma = chip::spi::dma_transfers();
  EXPECT_GT(dma, 0u) << "the status reads after each page";
  std::vector<uint8_t> back(700);
  ASSERT_EQ(flash_read(0x20000, &back), 0);
  EXPECT_EQ(back, data);
  EXPECT_EQ(chip::spi::dma_transfers() - dma, 1u) << "the read's data phase";
  const std::vector<uint8_t> raw = {0x06};  // write enable by DMA
  ASSERT_EQ(req28(fd_, kSpi, LLD_SPI_WRITE, {h_, word(raw.data()), 1, 0, LLD_SPI_KIND_RAW}), 0);
  // Still counted from before the flash read: one transfer for that read and one for this single
  // byte.
  EXPECT_EQ(chip::spi::dma_transfers() - dma, 2u);
  EXPECT_EQ(g_result, 0u);
}

TEST_F(Spi, ALengthOfZeroErasesTheFlashOfTheChipSelect) {
  boot();
  ASSERT_EQ(flash_write(0x3000, pattern(32, 1)), 0);
  ASSERT_EQ(flash_write(0x800000, pattern(32, 2)), 0);
  // A length of 0 with no buffer asks for an erase. It clears the flash that holds 0x3000, whose
  // bytes then read 0xFF, and not the one that starts at 0x800000.
  ASSERT_EQ(req28(fd_, kSpi, LLD_SPI_WRITE, {h_, 0, 0, 0, LLD_SPI_KIND_FLASH}), 0);
  std::vector<uint8_t> back(32);
  ASSERT_EQ(flash_read(0x3000, &back), 0);
  EXPECT_EQ(back, std::vector<uint8_t>(32, 0xFF));
  ASSERT_EQ(flash_read(0x800000, &back), 0);
  EXPECT_EQ(back, pattern(32, 2)) << "the other flash keeps its bytes";
}

TEST_F(Spi, ASignalMidTransferLeavesTheSpiFree) {
  boot();
  // One process at a time can hold the SPI, so the parent closes its node before the child opens
  // the device.
  hd::close(fd_);
  fd_ = -1;
  // Set before the child starts, so that its read cannot finish ahead of the signal.
  chip::spi::hold(true);
  // The child returns 0, or the number of the check that failed. The messages fix the order:
  // handle sent, signal posted, interrupted read reported, hold dropped, then a write and a read
  // on the same handle.
  bustest::Forked reader([](bustest::Forked& self) {
    int fd = bustest::open_device();
    uint32_t h = static_cast<uint32_t>(req28(fd, kSpi, LLD_SPI_OPEN, {0, 1}));
    if (h <= 1) return 1;
    self.send(h);
    std::vector<uint8_t> buf(64);
    int answer = 0;
    int32_t r = req28(fd, kSpi, LLD_SPI_READ, {h, word(buf.data()), 64, 0, LLD_SPI_KIND_FLASH}, &answer);
    if (r != -512 || answer != -EINTR) return 2;
    if (chip::spi::chip_select() != 0) return 3;
    self.send(1);
    self.receive_or(0);  // the controller works again
    std::vector<uint8_t> data = pattern(8, 5);
    if (req28(fd, kSpi, LLD_SPI_WRITE, {h, word(data.data()), 8, 0x100, LLD_SPI_KIND_FLASH}) != 0) return 4;
    if (req28(fd, kSpi, LLD_SPI_READ, {h, word(buf.data()), 8, 0x100, LLD_SPI_KIND_FLASH}) != 0) return 5;
    if (std::vector<uint8_t>(buf.begin(), buf.begin() + 8) != data) return 6;
    return req28(fd, kSpi, LLD_SPI_CLOSE, {h}) == 0 ? 0 : 7;
  });
  ASSERT_NE(reader.receive_or(0), 0u);
  hk_signal_post(reader.pid());
  EXPECT_EQ(reader.receive_or(0), 1u);
  chip::spi::hold(false);
  reader.send(1);
  EXPECT_EQ(reader.wait(), 0);
}

TEST_F(Spi, OneProcessAtATimeAndOnlyTheOwnerCloses) {
  boot();
  bustest::Forked other([this](bustest::Forked& self) {
    int fd = bustest::open_device();
    if (req28(fd, kSpi, LLD_SPI_OPEN, {0, 0}) != 0) return 1;
    // h_ is the parent's handle, so the number itself is valid; the close is refused because this
    // process is not the owner.
    if (req28(fd, kSpi, LLD_SPI_CLOSE, {h_}) != 1) return 2;
    self.send(1);
    self.receive_or(0);
    uint32_t h = static_cast<uint32_t>(req28(fd, kSpi, LLD_SPI_OPEN, {0, 0}));
    self.send(h > 1 ? 1 : 0);
    // Keeps the child alive, and the SPI with it, while the parent's open is refused.
    self.receive_or(0);
    return 0;  // ends holding the SPI
  });
  ASSERT_EQ(other.receive_or(0), 1u);
  EXPECT_EQ(req28(fd_, kSpi, LLD_SPI_CLOSE, {h_}), 0);
  other.send(1);
  EXPECT_EQ(other.receive_or(0), 1u) << "free once its owner closed it";
  EXPECT_EQ(req28(fd_, kSpi, LLD_SPI_OPEN, {0, 0}), 0);
  other.send(1);
  EXPECT_EQ(other.wait(), 0);
  // The child ended without a close. Reaping it frees the SPI, so this has to come after wait()
  // and before the next open.
  hk_reap_dead_processes();
  EXPECT_GT(static_cast<uint32_t>(req28(fd_, kSpi, LLD_SPI_OPEN, {0, 0})), 1u) << "free once its owner ended";
}

}  // namespace
