// The raw flash partition /dev/mtd5 as board control's flash variables use
// it: geometry, erase, NOR programming, injected failures, persistence.
#include "platform/board/mtd_flash.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <mtd/mtd-user.h>
#include <unistd.h>

#include <vector>

#include "platform/board/board_testing.h"
#include "platform/fs/boardfs.h"

namespace {

constexpr uint32_t kBlock = 64 * 1024;

class MtdFlash : public boardtest::Board {
 protected:
  std::vector<uint8_t> read_block(int fd, uint32_t block) {
    std::vector<uint8_t> b(kBlock);
    EXPECT_EQ(pread(fd, b.data(), b.size(), block * kBlock), static_cast<ssize_t>(kBlock));
    return b;
  }
  ssize_t write_at(int fd, uint32_t offset, const std::vector<uint8_t>& bytes) {
    EXPECT_EQ(lseek(fd, offset, SEEK_SET), static_cast<off_t>(offset));
    return board::write(fd, bytes.data(), bytes.size());
  }
  static bool all(const std::vector<uint8_t>& b, uint8_t v) {
    for (uint8_t x : b) {
      if (x != v) return false;
    }
    return true;
  }
};

TEST_F(MtdFlash, GeometryEraseAndAShortWriteOnOneBlock) {
  int fd = bfs::open("/dev/mtd5", O_RDWR);
  ASSERT_GE(fd, 0);
  mtd_info_user info{};
  ASSERT_EQ(board::ioctl(fd, MEMGETINFO, &info), 0);
  EXPECT_EQ(info.type, MTD_NORFLASH);
  EXPECT_EQ(info.erasesize, kBlock);
  EXPECT_EQ(info.size, 2 * kBlock);
  // Blank at the first power-on.
  EXPECT_TRUE(all(read_block(fd, 0), 0xFF));
  EXPECT_TRUE(all(read_block(fd, 1), 0xFF));

  std::vector<uint8_t> a(kBlock, 0xA5);
  std::vector<uint8_t> b(kBlock, 0x5A);
  ASSERT_EQ(write_at(fd, 0, a), static_cast<ssize_t>(kBlock));
  ASSERT_EQ(write_at(fd, kBlock, b), static_cast<ssize_t>(kBlock));
  erase_info_user e{kBlock, kBlock};
  ASSERT_EQ(board::ioctl(fd, MEMERASE, &e), 0);
  EXPECT_TRUE(all(read_block(fd, 1), 0xFF));
  EXPECT_EQ(read_block(fd, 0), a);

  // An injected short write fails on block 1 only.
  board::mtd_short_write(1);
  EXPECT_EQ(write_at(fd, kBlock, b), static_cast<ssize_t>(kBlock / 2));
  std::vector<uint8_t> got = read_block(fd, 1);
  EXPECT_TRUE(all(std::vector<uint8_t>(got.begin(), got.begin() + kBlock / 2), 0x5A));
  EXPECT_TRUE(all(std::vector<uint8_t>(got.begin() + kBlock / 2, got.end()), 0xFF));
  erase_info_user zero{0, kBlock};
  ASSERT_EQ(board::ioctl(fd, MEMERASE, &zero), 0);
  EXPECT_EQ(write_at(fd, 0, a), static_cast<ssize_t>(kBlock));
  EXPECT_EQ(read_block(fd, 0), a);
  close(fd);
}

TEST_F(MtdFlash, ProgrammingOnlyClearsBitsAndRequestsAreChecked) {
  int fd = bfs::open("/dev/mtd5", O_RDWR);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write_at(fd, 10, {0x0F, 0xF0}), 2);
  ASSERT_EQ(write_at(fd, 10, {0xF3, 0x3F}), 2);  // without an erase in between
  uint8_t two[2];
  ASSERT_EQ(pread(fd, two, 2, 10), 2);
  EXPECT_EQ(two[0], 0x03);
  EXPECT_EQ(two[1], 0x30);
  // Position moves with the write, as on the character device.
  EXPECT_EQ(lseek(fd, 0, SEEK_CUR), 12);
  // Past the end, unaligned erases, unknown requests.
  EXPECT_EQ(write_at(fd, 2 * kBlock - 1, {1, 2}), -1);
  EXPECT_EQ(errno, ENOSPC);
  struct {
    erase_info_user e;
    int err;
  } bad[] = {{{1, kBlock}, EINVAL}, {{0, kBlock + 1}, EINVAL}, {{kBlock, 2 * kBlock}, EINVAL}, {{0, 0}, EINVAL}};
  for (auto& c : bad) {
    EXPECT_EQ(board::ioctl(fd, MEMERASE, &c.e), -1);
    EXPECT_EQ(errno, c.err);
  }
  EXPECT_EQ(board::ioctl(fd, MEMLOCK, &bad[0].e), -1);
  EXPECT_EQ(errno, ENOTTY);
  // An erase failing at block 1 has erased block 0 before it.
  board::mtd_fail_erase(1, 1);
  erase_info_user whole{0, 2 * kBlock};
  EXPECT_EQ(board::ioctl(fd, MEMERASE, &whole), -1);
  EXPECT_EQ(errno, EIO);
  ASSERT_EQ(pread(fd, two, 2, 10), 2);
  EXPECT_EQ(two[0], 0xFF);
  EXPECT_EQ(board::ioctl(fd, MEMERASE, &whole), 0);  // the injection was for one erase
  close(fd);
  // Another descriptor is the host's own: its requests pass through.
  int other = bfs::open("/etc/x", O_RDWR | O_CREAT, 0644);
  ASSERT_GE(other, 0);
  EXPECT_EQ(board::write(other, "ab", 2), 2);
  EXPECT_EQ(board::ioctl(other, MEMGETINFO, two), -1);
  close(other);
}

TEST_F(MtdFlash, TheContentSurvivesAPowerCycleAndANewGeometryStartsBlank) {
  int fd = bfs::open("/dev/mtd5", O_RDWR);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write_at(fd, 0, {0xDE, 0xAF}), 2);
  close(fd);
  board::power_off();
  ASSERT_EQ(power_on(), 0);
  fd = bfs::open("/dev/mtd5", O_RDONLY);
  uint8_t two[2];
  ASSERT_EQ(pread(fd, two, 2, 0), 2);
  EXPECT_EQ(two[0], 0xDE);
  EXPECT_EQ(two[1], 0xAF);
  close(fd);
  board::power_off();
  devices_.mtd5 = board::MtdGeometry{4, 16 * 1024};
  ASSERT_EQ(power_on(), 0);
  fd = bfs::open("/dev/mtd5", O_RDONLY);
  mtd_info_user info{};
  ASSERT_EQ(board::ioctl(fd, MEMGETINFO, &info), 0);
  EXPECT_EQ(info.size, 64u * 1024u);
  EXPECT_EQ(info.erasesize, 16u * 1024u);
  ASSERT_EQ(pread(fd, two, 2, 0), 2);
  EXPECT_EQ(two[0], 0xFF);
  close(fd);
}

}  // namespace
