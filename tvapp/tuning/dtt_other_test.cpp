// The tuning module "other" through the core, on the chip model's
// registers, board control's backlight, file index and transfers, and the
// board's files.
#include "tvapp/tuning/dtt_other.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "tvapp/BCM/nvm/bcm_fcs16.h"
#include "tvapp/BCM/display/bcm_panel.h"
#include "tvapp/BCM/display/bcm_platform.h"
#include "tvapp/tuning/dtt_modules.h"
#include "tvapp/tuning/dtt_testing.h"

namespace {

using dtttest::TuningMachine;

class Other : public TuningMachine {
 protected:
  void SetUp() override {
    TuningMachine::SetUp();
    if (HasFatalFailure()) return;
    initialize();
    bcm_panel_HostSetType(0);
  }
  // Opcode `op` with these values in both directions' place (the module
  // does not look at it but for 14 and 15).
  static std::vector<uint32_t> get(uint32_t op, std::vector<uint32_t> v, int32_t* result = nullptr) {
    v.resize(kDttMaxValues);
    const int32_t r = DTT_GetParameter(nullptr, kDttOtherId, 0, op, 4, v.data());
    if (result) *result = r;
    return v;
  }
  static void set(uint32_t op, std::vector<uint32_t> v, uint32_t count = 0) {
    v.resize(kDttMaxValues);
    DTT_SetParameter(nullptr, kDttOtherId, 0, op, count ? count : 4, v.data());
  }
  static uint32_t reg(uint32_t offset) { return chip::reg_peek(offset); }
  void write_file(const std::string& target, const std::vector<uint8_t>& bytes) {
    std::filesystem::create_directories(std::filesystem::path(host(target)).parent_path());
    std::ofstream f(host(target), std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  static std::vector<uint32_t> path_words(const std::string& path) {
    std::vector<uint32_t> v(kDttMaxValues, 0);
    std::memcpy(v.data(), path.c_str(), path.size() + 1);
    return v;
  }
};

TEST_F(Other, RegisterWritesReplaceTheFieldAndReachTheFieldsAbove) {
  const struct {
    uint32_t before, bit, width, value, after;
  } cases[] = {
      {0xFFFF0000, 4, 2, 3, 0xFFFF0030},  // bits 4 and 5 set, the rest kept
      {0xFFFF0030, 4, 2, 4, 0xFFFF0040},  // 4 clears bits 4-5 and sets bit 6
      {0x0F0F0F0F, 0, 32, 0x12345678, 0x12345678}, {0x00000000, 31, 1, 1, 0x80000000},
      {0xFFFFFFFF, 32, 4, 0xF, 0xFFFFFFFF},  // a field beyond bit 31 changes nothing
      {0xFFFFFFFF, 8, 40, 0, 0x000000FF},    // a width past the register takes all above
  };
  for (const auto& k : cases) {
    chip::reg_poke(0x1758, k.before);
    set(13, {0x1758, k.bit, k.width, k.value});
    EXPECT_EQ(reg(0x1758), k.after) << std::hex << k.before << " " << std::dec << k.bit << " " << k.width;
  }
  // Both directions act alike.
  chip::reg_poke(0x1758, 0);
  get(13, {0x1758, 4, 2, 3});
  EXPECT_EQ(reg(0x1758), 0x30u);
}

TEST_F(Other, RegisterReadsGiveTheFieldUnsigned) {
  chip::reg_poke(0x176C, 0x80000000u | 0x5A0u);
  EXPECT_EQ(get(12, {0x176C, 31, 1, 0})[3], 1u) << "not -1";
  EXPECT_EQ(get(12, {0x176C, 4, 8, 0})[3], 0x5Au);
  EXPECT_EQ(get(12, {0x176C, 0, 32, 0})[3], 0x800005A0u);
  EXPECT_EQ(get(12, {0x176C, 33, 1, 7})[3], 0u);
  // An offset beyond the register aperture reads 0 and writes nothing.
  EXPECT_EQ(get(12, {0x7FFFFFF0, 0, 32, 7})[3], 0u);
  set(13, {0x7FFFFFF0, 0, 32, 7});
}

TEST_F(Other, LcdDebugOpcodesWriteTheirFixedFields) {
  const struct {
    uint32_t op, reg, value, after;
  } cases[] = {
      {1, 0x1758, 1, 0x00000008}, {2, 0x1758, 3, 0x00000030}, {3, 0x1758, 1, 0x00004000},
      {4, 0x176C, 1, 0x00400000}, {7, 0x954, 0xA5A5, 0xA5A5}, {10, 0x954, 0x77, 0x77},
  };
  for (const auto& k : cases) {
    for (uint32_t r : {0x1758u, 0x176Cu, 0x954u}) chip::reg_poke(r, 0);
    get(k.op, {k.value, 0});  // a get writes too
    EXPECT_EQ(reg(k.reg), k.after) << k.op;
  }
  for (uint32_t r : {0x1758u, 0x176Cu, 0x954u}) chip::reg_poke(r, 0x11);
  set(5, {0xFF});
  set(6, {0xFF});
  for (uint32_t r : {0x1758u, 0x176Cu, 0x954u}) EXPECT_EQ(reg(r), 0x11u);
  // 11: the strobed byte, only with the flag at 1; bit 10 ends cleared.
  chip::reg_poke(kPwmControlReg, 0x00030855u);
  set(11, {0x3C, 0});
  EXPECT_EQ(reg(kPwmControlReg), 0x00030855u);
  set(11, {0x3C, 1});
  EXPECT_EQ(reg(kPwmControlReg), 0x0003083Cu);
}

TEST_F(Other, TheBacklightIsSetAndItsGetRefused) {
  chip::reg_poke(kPwmControlReg, 0x30855u);
  set(14, {100});
  EXPECT_EQ(reg(kPwmControlReg) & 0xFF, 0u);
  set(14, {0});
  EXPECT_EQ(reg(kPwmControlReg) & 0xFF, 255u);
  set(14, {150});
  EXPECT_EQ(reg(kPwmControlReg) & 0xFF, 0u) << "clamped to 100";
  int32_t r = -1;
  get(14, {40}, &r);
  EXPECT_EQ(r, 0);
  EXPECT_TRUE(printed("Not supported get DTT_Pic_Backlight!\n"));
  EXPECT_EQ(reg(kPwmControlReg) & 0xFF, 0u);
}

TEST_F(Other, TheFileIndexGoesToBoardControlAndBack) {
  set(15, {12});
  EXPECT_EQ(bcm_dtt_GetFileIndex(), 12u);
  bcm_dtt_SetFileIndex(5);
  EXPECT_EQ(get(15, {99})[0], 5u);
}

TEST_F(Other, WithoutBoardControlsServicesItsRequestsReachNothing) {
  chip::reg_poke(kPwmControlReg, 0x30855u);
  bcm_dtt_SetFileIndex(7);
  DTT_SetBoardOps(nullptr);
  set(14, {100});
  EXPECT_EQ(reg(kPwmControlReg), 0x30855u) << "no backlight set";
  set(15, {12});
  EXPECT_EQ(bcm_dtt_GetFileIndex(), 7u) << "no index set";
  EXPECT_EQ(get(15, {99})[0], 0u) << "the index reads 0";
  std::vector<uint32_t> head(9, 0);
  std::memcpy(head.data(), "DTT_av.dat", 11);
  head[8] = BCM_NVRAM_DTT_AV_LENGTH;
  set(20, head, 9);
  EXPECT_EQ(bcm_dtt_GetTransfer().remaining, 0u) << "no transfer started";
  // Handed over again, they are reached again.
  bcm_dtt_AttachTuning();
  set(15, {12});
  EXPECT_EQ(bcm_dtt_GetFileIndex(), 12u);
}

TEST_F(Other, AFileIsReadInSegmentsUntilItsEnd) {
  write_file("/mnt/nvram/eight.bin", {1, 0, 0, 0, 2, 0, 0, 0});
  EXPECT_EQ(get(24, path_words("/mnt/nvram/eight.bin"))[0], 8u);
  EXPECT_TRUE(printed("DTT:Reading file: /mnt/nvram/eight.bin\n"));
  EXPECT_TRUE(printed("DTT:Size: 8\n"));
  std::vector<uint32_t> w = get(25, {2});
  EXPECT_EQ(w[0], 1u);
  EXPECT_EQ(w[1], 2u);
  EXPECT_TRUE(printed("DTT:this seg read length: 8\n"));
  EXPECT_TRUE(DttOther_FileOpen()) << "the end is seen by the next read";
  get(25, {2});
  EXPECT_FALSE(DttOther_FileOpen());
  EXPECT_FALSE(printed("DTT:ERROR! the file poniter is null!\n"));
  EXPECT_EQ(get(25, {2})[0], 0u);
  EXPECT_TRUE(printed("DTT:ERROR! the file poniter is null!\n"));

  // A missing file: size 0, and the file opened before stays open.
  write_file("/mnt/nvram/four.bin", {9, 0, 0, 0, 7, 7, 7, 7});
  EXPECT_EQ(get(24, path_words("/mnt/nvram/four.bin"))[0], 8u);
  EXPECT_EQ(get(24, path_words("/mnt/nvram/none.bin"))[0], 0u);
  EXPECT_EQ(get(25, {1})[0], 9u);
  // A count beyond one values array reads at most that.
  std::vector<uint8_t> big(5 * kDttMaxValues, 0x5A);
  write_file("/mnt/nvram/big.bin", big);
  EXPECT_EQ(get(24, path_words("/mnt/nvram/big.bin"))[0], 5 * kDttMaxValues);
  w = get(25, {100000});
  EXPECT_EQ(w[kDttMaxValues - 1], 0x5A5A5A5Au);
  EXPECT_TRUE(printed("DTT:this seg read length: 16384\n"));
  EXPECT_TRUE(DttOther_FileOpen());
}

TEST_F(Other, OnlyRegularFilesOfTheBoardAreOpened) {
  write_file("/mnt/nvram/kept.bin", {1, 2, 3, 4});
  EXPECT_EQ(get(24, path_words("/mnt/nvram/kept.bin"))[0], 4u);
  // Outside the board root: `..` above its top, or a link that leads out.
  const std::string outside = machine_->root() + "-outside";
  std::filesystem::create_directories(outside);
  {
    std::ofstream(outside + "/secret") << "secret";
  }
  std::filesystem::create_symlink(outside + "/secret", host("/mnt/nvram") + "/link");
  for (const std::string path : {"../secret", "/../../secret", "/mnt/nvram/link"}) {
    tap_->mark();
    int32_t r = 0;
    EXPECT_EQ(get(24, path_words(path), &r)[0], 0u) << path;
    EXPECT_EQ(r, -1) << path;
    EXPECT_EQ(tap_->count("DTT:ERROR! " + path + " lies outside the board's file system, refused\n"), 1u) << out();
  }
  EXPECT_EQ(get(25, {1})[0], 0x04030201u) << "the file opened before is kept";
  // A FIFO or a device is not opened (its read would stop the server), nor
  // a hard link to a file outside.
  ASSERT_EQ(::mkfifo(host("/mnt/nvram/fifo").c_str(), 0600), 0);
  EXPECT_EQ(get(24, path_words("/mnt/nvram/fifo"))[0], 0u);
  ASSERT_EQ(::link((outside + "/secret").c_str(), host("/mnt/nvram/hard").c_str()), 0);
  EXPECT_EQ(get(24, path_words("/mnt/nvram/hard"))[0], 0u);
  EXPECT_EQ(get(24, path_words("/dev/ttyS2"))[0], 0u);
  // A path that does not end within the values.
  std::vector<uint32_t> full(kDttMaxValues, 0x41414141);
  int32_t r = 0;
  get(24, full, &r);
  EXPECT_EQ(r, -1);
  std::filesystem::remove_all(outside);
}

// A tuning-data file with its check sequence, as the tool sends it.
std::vector<uint8_t> sealed_file(size_t size, uint32_t seed) {
  std::vector<uint8_t> b(size);
  uint32_t x = seed;
  for (uint8_t& v : b) {
    x = x * 1103515245u + 12345u;
    v = static_cast<uint8_t>(x >> 16);
  }
  const uint16_t fcs = bcm_fcs16_Calc(b.data(), static_cast<uint32_t>(size - 2));
  b[size - 2] = static_cast<uint8_t>(fcs);
  b[size - 1] = static_cast<uint8_t>(fcs >> 8);
  return b;
}

TEST_F(Other, TransfersCarryATuningFileIntoBoardControl) {
  const std::vector<uint8_t> av = sealed_file(BCM_NVRAM_DTT_AV_LENGTH, 3);
  std::vector<uint32_t> head(9, 0);
  std::memcpy(head.data(), "DTT_av.dat", 11);
  head[8] = BCM_NVRAM_DTT_AV_LENGTH;
  set(20, head, 9);
  EXPECT_EQ(bcm_dtt_GetTransfer().remaining, BCM_NVRAM_DTT_AV_LENGTH);
  for (size_t at = 0; at < av.size(); at += 4096) {
    const size_t n = std::min<size_t>(4096, av.size() - at);
    std::vector<uint32_t> package(n / 4);
    std::memcpy(package.data(), av.data() + at, n);
    set(21, package, static_cast<uint32_t>(n / 4));
  }
  set(23, {});
  const uint8_t* image = bcm_NVRAM_GetImage(BCM_NVM_ID_DTT_AV);
  EXPECT_TRUE(std::equal(av.begin(), av.end(), image)) << "in force in memory";
  std::ifstream f(host("/mnt/nvram/dtt/DTT_av.dat"), std::ios::binary);
  const std::vector<uint8_t> stored((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  EXPECT_EQ(stored, av) << "written back whole";
  EXPECT_EQ(bcm_dtt_GetTransfer().remaining, 0u);
  EXPECT_EQ(bcm_dtt_GetTransfer().fileId, 0u) << "the transfer ended";
  // A short package copies what it holds, no more.
  set(20, head, 9);
  set(21, {0x11111111, 0x22222222}, 2);
  EXPECT_EQ(bcm_dtt_GetTransfer().remaining, BCM_NVRAM_DTT_AV_LENGTH - 8);
  set(23, {});
  // A name of 32 characters or more is cut at the 31st.
  std::vector<uint32_t> long_name(9, 0x41414141);
  long_name[8] = 100;
  set(20, long_name, 9);
  EXPECT_EQ(bcm_dtt_GetTransfer().fileId, 0u);
}

}  // namespace
