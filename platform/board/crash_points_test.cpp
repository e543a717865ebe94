// Crash points: a forked child armed at its k-th file operation dies there
// by SIGKILL, before the operation has any effect, as a power cut would.
#include "platform/fs/crash_points.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <mtd/mtd-user.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/board/board_testing.h"
#include "platform/board/mtd_flash.h"
#include "platform/fs/boardfs.h"

namespace {

class CrashPoints : public boardtest::Board {};

// Three operations: a folder, a file written whole, a rename.
int store(uint64_t armed_at) {
  bfs::crash_at(armed_at);
  if (bfs::mkdirs("/mnt/nvram/dtt") != 0) return 1;
  if (bfs::write_file("/mnt/nvram/dtt/DTT_av.dat.new", "new", 3) != 0) return 2;
  if (bfs::rename("/mnt/nvram/dtt/DTT_av.dat.new", "/mnt/nvram/dtt/DTT_av.dat") != 0) return 3;
  return bfs::file_ops() == 3 ? 0 : 4;
}

TEST_F(CrashPoints, AChildArmedAtItsThirdFileOperationDiesThere) {
  int status = vyrtest::run_in_child_status([] { return store(3); });
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGKILL);
  EXPECT_TRUE(std::filesystem::exists(host("/mnt/nvram/dtt/DTT_av.dat.new")));
  EXPECT_FALSE(std::filesystem::exists(host("/mnt/nvram/dtt/DTT_av.dat")));
  // Unarmed, the same store counts its three operations and completes.
  status = vyrtest::run_in_child_status([] { return store(0); });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(std::filesystem::exists(host("/mnt/nvram/dtt/DTT_av.dat")));
}

TEST_F(CrashPoints, EveryCountedCallIsAPointAndFlashErasesCountPerBlock) {
  // Killed at each operation of a descriptor-level store in turn, the
  // file has as many of its steps done as came before the kill.
  for (uint64_t k = 1; k <= 5; ++k) {
    SCOPED_TRACE(k);
    bfs::remove("/etc/rec");
    int status = vyrtest::run_in_child_status([k] {
      bfs::crash_at(k);
      int fd = bfs::open("/etc/rec", O_RDWR | O_CREAT, 0644);  // 1
      bfs::write(fd, "ab", 2);                                 // 2
      bfs::fsync(fd);                                          // 3
      bfs::write(fd, "cd", 2);                                 // 4
      bfs::close(fd);                                          // 5
      return 0;
    });
    ASSERT_TRUE(WIFSIGNALED(status));
    std::error_code ec;
    auto size = std::filesystem::file_size(host("/etc/rec"), ec);
    const long expected[] = {0, -1, 0, 2, 2, 4};  // what operations 1 .. k-1 did
    EXPECT_EQ(ec ? -1 : static_cast<long>(size), expected[k]);
  }
  // An erase of the whole partition killed at its second block leaves the
  // first erased and the second as it was.
  int fd = bfs::open("/dev/mtd5", O_RDWR);
  ASSERT_GE(fd, 0);
  std::vector<uint8_t> zeros(128 * 1024, 0);
  ASSERT_EQ(board::write(fd, zeros.data(), zeros.size()), static_cast<ssize_t>(zeros.size()));
  close(fd);
  int status = vyrtest::run_in_child_status([] {
    int f = bfs::open("/dev/mtd5", O_RDWR);
    erase_info_user e{0, 128 * 1024};
    bfs::crash_at(2);
    board::ioctl(f, MEMERASE, &e);
    return 0;
  });
  ASSERT_TRUE(WIFSIGNALED(status));
  fd = bfs::open("/dev/mtd5", O_RDONLY);
  uint8_t first = 0, second = 0xEE;
  ASSERT_EQ(pread(fd, &first, 1, 100), 1);
  ASSERT_EQ(pread(fd, &second, 1, 64 * 1024 + 100), 1);
  EXPECT_EQ(first, 0xFF);
  EXPECT_EQ(second, 0x00);
  close(fd);
}

}  // namespace
