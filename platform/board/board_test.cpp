// The board's font faces: with a font store (VYR_FONT_STORE), every board's
// face is a hard link to the store's one read-only copy; without one, a copy
// of the board's own.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "platform/board/board.h"
#include "platform/fonts/shipped_fonts.h"

namespace {

namespace fs = std::filesystem;

std::string bytes_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class BoardFonts : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vyr-board-fonts-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    if (const char* was = std::getenv("VYR_FONT_STORE")) saved_ = was;
    had_ = std::getenv("VYR_FONT_STORE") != nullptr;
  }
  void TearDown() override {
    if (had_) {
      setenv("VYR_FONT_STORE", saved_.c_str(), 1);
    } else {
      unsetenv("VYR_FONT_STORE");
    }
    fs::remove_all(dir_);
  }
  // Powers a board on at `root` below the test's folder and off again.
  void board_at(const std::string& root) {
    board::Options o;
    const std::string path = dir_ + "/" + root;
    o.root = path.c_str();
    o.kernel_log_echo = false;
    ASSERT_EQ(board::power_on(o), 0);
    board::power_off();
  }

  std::string dir_, saved_;
  bool had_ = false;
};

TEST_F(BoardFonts, BoardsShareTheStoresReadOnlyCopyOrHaveTheirOwn) {
  const std::string store = dir_ + "/store";
  setenv("VYR_FONT_STORE", store.c_str(), 1);
  board_at("one");
  board_at("two");
  unsetenv("VYR_FONT_STORE");
  board_at("alone");
  size_t faces = 0;
  for (const fonts::ShippedFont& f : fonts::kShippedFonts) {
    SCOPED_TRACE(f.target);
    struct stat host{}, stored{}, one{}, two{}, alone{};
    if (::stat(f.host, &host) != 0) continue;  // a face the host lacks (the board says so)
    ++faces;
    const std::string name = fs::path(f.host).filename().string();
    ASSERT_EQ(::stat((store + "/" + name).c_str(), &stored), 0);
    ASSERT_EQ(::stat((dir_ + "/one" + f.target).c_str(), &one), 0);
    ASSERT_EQ(::stat((dir_ + "/two" + f.target).c_str(), &two), 0);
    ASSERT_EQ(::stat((dir_ + "/alone" + f.target).c_str(), &alone), 0);
    EXPECT_EQ((stored.st_mode & 0777), 0444u) << "the store's copy is read-only";
    EXPECT_EQ(bytes_of(store + "/" + name), bytes_of(f.host));
    EXPECT_EQ(one.st_ino, stored.st_ino) << "a link to the store's copy";
    EXPECT_EQ(two.st_ino, stored.st_ino) << "a link to the store's copy";
    EXPECT_GE(stored.st_nlink, 3u);
    EXPECT_NE(alone.st_ino, stored.st_ino) << "without the store, a copy of the board's own";
    EXPECT_EQ(alone.st_nlink, 1u);
    EXPECT_EQ(bytes_of(dir_ + "/alone" + f.target), bytes_of(f.host));
  }
  EXPECT_GT(faces, 0u) << "the host has none of the faces (scripts/install-deps.sh)";

  // A board face written through (so the store's copy too, now of another
  // size): the next power-on makes the store's copy again and links it anew.
  const fonts::ShippedFont& f = fonts::kShippedFonts[0];
  std::ofstream(dir_ + "/one" + f.target, std::ios::binary | std::ios::trunc) << "damaged";
  setenv("VYR_FONT_STORE", store.c_str(), 1);
  board_at("one");
  EXPECT_EQ(bytes_of(dir_ + "/one" + f.target), bytes_of(f.host));
  EXPECT_EQ(bytes_of(store + "/" + fs::path(f.host).filename().string()), bytes_of(f.host));
}

}  // namespace
