// The chip model's cipher engine: its block cipher against the published
// vectors, the banked entry registers, and a run that waits on its input
// and ends by the stop request.
#include <cstring>

#include <gtest/gtest.h>

#include "hwaccess/uapi/vyr_strmif.h"
#include "platform/chip/chip.h"
#include "platform/chip/chip_model_testing.h"
#include "platform/chip/models/transport/ce_model.h"
#include "platform/chip/models/system/pll_model.h"
#include "platform/chip/models/system/strmif_model.h"
#include "platform/clock/clock.h"
#include "platform/shared/shared.h"

namespace {

void hex(const char* text, uint8_t* out) {
  for (int i = 0; i < 16; ++i) {
    unsigned v = 0;
    sscanf(text + 2 * i, "%2x", &v);
    out[i] = static_cast<uint8_t>(v);
  }
}

TEST(CipherEngineModel, BlockCipherMatchesThePublishedVectors) {
  // FIPS-197 appendix C.1 and SP 800-38A F.1.1 (ECB-AES128, block 1).
  const struct {
    const char *key, *plain, *cipher;
    // clang-format off
  } cases[] = {{"000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff",
                "69c4e0d86a7b0430d8cdb78070b4c55a"},
      // clang-format on
      {"2b7e151628aed2a6abf7158809cf4f3c", "6bc1bee22e409f96e93d7e117393172a", "3ad77bb40d7a3660a89ecaf32466ef97"}};
  for (const auto& c : cases) {
    uint8_t key[16], in[16], want[16], out[16];
    hex(c.key, key);
    hex(c.plain, in);
    hex(c.cipher, want);
    chip::ce::aes128_encrypt(key, in, out);
    EXPECT_EQ(std::memcmp(out, want, 16), 0) << c.key;
  }
}

class CipherEngine : public chipmodeltest::ChipModelTest {
 protected:
  CipherEngine() : ChipModelTest(true) {}
  void SetUp() override {
    ChipModelTest::SetUp();
    if (HasFatalFailure()) return;
    chip::pll::poke(chip::ce::kEnginePllRegister, chip::ce::kEnginePllBit);
  }
  // Element e over [start, start + length) of DRAM, enabled.
  static void element(uint32_t e, uint32_t start, uint32_t length) {
    uint32_t d[8] = {};
    d[0] = d[3] = start;
    d[4] = start + length;
    chip::strmif::set_live(e, d);
    const uint32_t r = VyrSiEnableReg(e);
    chip::reg_write(r, chip::reg_read(r) | VyrSiElementBit(e));
  }
  // Entry 2: input element 9, output element 10, AES-128 CTR, key and IV.
  static void configure(uint32_t type = 5, uint32_t mode = 5) {
    chip::reg_write(chip::ce::kLutIndex, 2);
    chip::reg_write(chip::ce::kRouting, 9u << 24 | 10u);
    chip::reg_write(chip::ce::kCipherTable, mode << 4 | type);
    for (uint32_t j = 0; j < 4; ++j) {
      chip::reg_write(chip::ce::kKeyBase + 32 + 4 * j, 0x01020304u * (j + 1));
      chip::reg_write(chip::ce::kIvBase + 32 + 4 * j, j == 3 ? 0xFFFFFFFFu : 0);
    }
  }
  static bool busy() { return chip::reg_read(chip::ce::kControl) & chip::ce::kBusy; }
  static void start(uint32_t bytes) {
    chip::reg_write(chip::ce::kByteCount, bytes);
    chip::reg_write(chip::ce::kControl, 1u << 31 | 1u << 25);
  }
};

TEST_F(CipherEngine, EntriesKeepTheirOwnRoutingAndCipherWords) {
  for (uint32_t e = 0; e < 4; ++e) {
    chip::reg_write(chip::ce::kLutIndex, e);
    chip::reg_write(chip::ce::kRouting, 0x100 + e);
    chip::reg_write(chip::ce::kCipherTable, 0x80000000u | e);
  }
  for (uint32_t e = 0; e < 4; ++e) {
    chip::reg_write(chip::ce::kLutIndex, e);
    EXPECT_EQ(chip::reg_read(chip::ce::kLutIndex), e);
    EXPECT_EQ(chip::reg_read(chip::ce::kRouting), 0x100 + e);
    EXPECT_EQ(chip::reg_read(chip::ce::kCipherTable), 0x80000000u | e);
  }
  // Engine control: bit 29 is the engine's, the start bit reads 0 again.
  chip::reg_write(chip::ce::kControl, 0x22000005u);
  EXPECT_EQ(chip::reg_read(chip::ce::kControl), 0x02000005u);
}

TEST_F(CipherEngine, ARunCiphersWhatTheInputHoldsAndWaitsForTheRest) {
  // Elements end on 128-byte units: the input holds 128 of the 256 bytes.
  uint8_t* in = chip::kernel_view(0x40000, 256);
  uint8_t* out = chip::kernel_view(0x50000, 256);
  for (int i = 0; i < 256; ++i) in[i] = static_cast<uint8_t>(i * 7);
  std::memset(out, 0, 256);
  configure();
  element(10, 0x50000, 256);
  element(9, 0x40000, 128);
  start(256);
  EXPECT_TRUE(busy());
  EXPECT_EQ(chip::ce::bytes_moved(), 128u);
  // The key stream: the counter block 00..00 FFFFFFFF and its successors,
  // carried into the third word.
  uint8_t key[16], block[16], stream[256];
  for (uint32_t j = 0; j < 4; ++j) {
    const uint32_t w = 0x01020304u * (j + 1);
    for (uint32_t b = 0; b < 4; ++b) key[4 * j + b] = static_cast<uint8_t>(w >> (24 - 8 * b));
  }
  for (int k = 0; k < 16; ++k) {
    std::memset(block, 0, 16);
    const uint64_t n = 0xFFFFFFFFull + k;
    for (int b = 0; b < 8; ++b) block[15 - b] = static_cast<uint8_t>(n >> (8 * b));
    chip::ce::aes128_encrypt(key, block, stream + 16 * k);
  }
  for (int i = 0; i < 128; ++i) ASSERT_EQ(out[i], in[i] ^ stream[i]) << i;
  EXPECT_EQ(out[128], 0u);
  // The input gets the rest of its bytes: the run goes on where it was.
  element(9, 0x40080, 128);
  EXPECT_FALSE(busy());
  for (int i = 128; i < 256; ++i) ASSERT_EQ(out[i], in[i] ^ stream[i]) << i;
  EXPECT_EQ(chip::ce::bytes_moved(), 256u);

  // A run that cannot finish ends by the stop request.
  element(9, 0x40000, 128);
  element(10, 0x50000, 256);
  start(256);
  EXPECT_TRUE(busy());
  chip::reg_write(chip::ce::kByteCount, chip::reg_read(chip::ce::kByteCount) | 1u << 31);
  EXPECT_FALSE(busy());
  EXPECT_EQ(chip::ce::bytes_moved(), 128u);
}

TEST_F(CipherEngine, AStartTheEngineCannotRunMovesNothing) {
  const struct {
    uint32_t type, mode, count;
    bool clock;
  } cases[] = {{4, 5, 64, true}, {5, 3, 64, true}, {5, 5, 0, true}, {5, 5, 64, false}};
  for (const auto& c : cases) {
    configure(c.type, c.mode);
    chip::pll::poke(chip::ce::kEnginePllRegister, c.clock ? chip::ce::kEnginePllBit : 0);
    element(9, 0x40000, 128);
    element(10, 0x50000, 128);
    start(c.count);
    EXPECT_FALSE(busy()) << c.type << "/" << c.mode << "/" << c.count;
    EXPECT_EQ(chip::ce::bytes_moved(), 0u) << c.type << "/" << c.mode << "/" << c.count;
  }
}

}  // namespace
