// Target paths resolve under the board root and never leave it.
#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/fs/boardfs.h"

namespace {

class BoardFs : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vyr-fs-XXXXXX";
    root_ = mkdtemp(tmpl);
    ASSERT_EQ(bfs::set_root(root_.c_str()), 0);
  }
  void TearDown() override { std::filesystem::remove_all(root_); }
  std::string root_;
};

TEST_F(BoardFs, ResolvesTargetPathsUnderTheRoot) {
  struct Case {
    const char* target;
    const char* host;  // below the root; nullptr: refused
  } cases[] = {
      {"/mnt/nvram/BCM_NVRAM.dat", "/mnt/nvram/BCM_NVRAM.dat"},
      {"etc/m410_nvm.conf", "/etc/m410_nvm.conf"},
      {"//var/./log//x", "/var/log/x"},
      {"/mnt/usb/../nvram", "/mnt/nvram"},
      {"/", ""},
      {"/..", nullptr},
      {"/mnt/../../etc/passwd", nullptr},
  };
  for (const Case& c : cases) {
    char out[4096];
    int r = bfs::resolve(c.target, out, sizeof out);
    if (!c.host) {
      EXPECT_EQ(r, -1) << c.target;
    } else {
      ASSERT_EQ(r, 0) << c.target;
      EXPECT_EQ(std::string(out), root_ + c.host) << c.target;
    }
  }
}

TEST_F(BoardFs, FilesRoundTripAndEscapesAreRefused) {
  ASSERT_EQ(bfs::mkdirs("/mnt/nvram/dtt"), 0);
  ASSERT_EQ(bfs::write_file("/mnt/nvram/dtt/DTT_av.dat", "abc", 3), 0);
  char buf[8] = {};
  EXPECT_EQ(bfs::read_file("/mnt/nvram/dtt/DTT_av.dat", buf, sizeof buf), 3);
  EXPECT_STREQ(buf, "abc");
  EXPECT_TRUE(std::filesystem::exists(root_ + "/mnt/nvram/dtt/DTT_av.dat"));
  EXPECT_EQ(bfs::rename("/mnt/nvram/dtt/DTT_av.dat", "/mnt/nvram/x"), 0);
  EXPECT_TRUE(bfs::exists("/mnt/nvram/x"));
  EXPECT_EQ(bfs::fopen("/../outside", "w"), nullptr);
  EXPECT_LT(bfs::open("/../../outside", 0), 0);
  EXPECT_EQ(bfs::remove("/mnt/nvram/x"), 0);
  EXPECT_FALSE(bfs::exists("/mnt/nvram/x"));
}

}  // namespace
