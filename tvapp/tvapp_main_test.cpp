// tvapp itself on a host board: its host options and the board roots it
// meets, run as the program it is.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace {

struct Outcome {
  int status;  // exit status, or -1
  std::string out, err;
};

std::string slurp(const std::string& path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Runs tvapp with the arguments (a shell word list), at most a minute.
Outcome tvapp(const std::string& args, const std::string& scratch) {
  std::string cmd = "timeout 60 " TVAPP_BINARY " " + args + " > " + scratch + "/out 2> " + scratch + "/err";
  int r = std::system(cmd.c_str());
  return {WIFEXITED(r) ? WEXITSTATUS(r) : -1, slurp(scratch + "/out"), slurp(scratch + "/err")};
}

class Tvapp : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vyr-tvapp-XXXXXX";
    dir_ = mkdtemp(tmpl);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string dir_;
};

TEST_F(Tvapp, HostOptionsThatCannotWorkSaySo) {
  struct Case {
    std::string args;
    int status;
    std::string said;
  } cases[] = {
      {"--board-root " + dir_ + "/no/board", 1,
       "tvapp: cannot create the board root " + dir_ + "/no/board: its parent folder " + dir_ + "/no does not exist\n"},
      {"--board-root " + dir_ + "/b --hwaccess-debug seven", 2,
       "tvapp: --hwaccess-debug takes a debug level (a number from 0 up, 7 shows all), not \"seven\"\n"},
      {"--board-root " + dir_ + "/b --hwaccess-debug -1", 2,
       "tvapp: --hwaccess-debug takes a debug level (a number from 0 up, 7 shows all), not \"-1\"\n"},
      {"--board-root " + dir_ + "/b --hwaccess-debug 99999999999", 2,
       "tvapp: --hwaccess-debug takes a debug level (a number from 0 up, 7 shows all), not \"99999999999\"\n"},
      {"--board-root /", 1, "tvapp: the board root must be a folder of its own, not the host's /\n"},
  };
  for (const Case& c : cases) {
    Outcome r = tvapp(c.args, dir_);
    EXPECT_EQ(r.status, c.status) << c.args;
    EXPECT_EQ(r.err, c.said) << c.args;
    EXPECT_EQ(r.out.find("Cannot open"), std::string::npos) << "no module file is blamed: " << c.args;
  }
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/b")) << "nothing made for a refused command line";
}

TEST_F(Tvapp, ADamagedBoardRootIsRepairedAndTheNextRunStarts) {
  const std::string board = dir_ + "/board", outside = dir_ + "/outside";
  std::filesystem::create_directories(board + "/KOVA");
  std::filesystem::create_directories(outside);
  { std::ofstream(outside + "/fuse.ko") << "outside"; }
  ASSERT_EQ(::mkfifo((board + "/KOVA/hwaccess.ko").c_str(), 0644), 0);
  ASSERT_EQ(::symlink("/dev/zero", (board + "/KOVA/softfloat.ko").c_str()), 0);
  ASSERT_EQ(::symlink((outside + "/fuse.ko").c_str(), (board + "/KOVA/fuse.ko").c_str()), 0);
  const std::string args = "--board-root " + board + " --hwaccess-debug 6";
  Outcome first = tvapp(args, dir_);
  EXPECT_EQ(first.status, 0) << first.err;
  EXPECT_NE(first.err.find("board: /KOVA/hwaccess.ko was a FIFO: written anew\n"), std::string::npos) << first.err;
  EXPECT_NE(first.err.find("board: /KOVA/softfloat.ko was a symbolic link: written anew\n"), std::string::npos);
  EXPECT_NE(first.err.find("board: /KOVA/fuse.ko was a symbolic link: written anew\n"), std::string::npos);
  EXPECT_NE(first.out.find("hwaccess: chip_id = 0x14884"), std::string::npos) << first.out;
  EXPECT_EQ(first.out.find("Cannot open"), std::string::npos) << first.out;
  EXPECT_EQ(slurp(outside + "/fuse.ko"), "outside") << "nothing written outside the root";
  // A first power-on killed half-way leaves an empty module file.
  { std::ofstream(board + "/KOVA/hwaccess.ko", std::ios::trunc); }
  Outcome second = tvapp(args, dir_);
  EXPECT_EQ(second.status, 0);
  EXPECT_EQ(second.err, "board: /KOVA/hwaccess.ko was empty: written anew\n");
  EXPECT_NE(second.out.find("hwaccess: chip_id = 0x14884"), std::string::npos);
  Outcome third = tvapp(args, dir_);
  EXPECT_EQ(third.status, 0);
  EXPECT_EQ(third.err, "") << "nothing left to repair";
  // A standard folder that leads out of the root is refused, by name.
  std::filesystem::remove_all(board + "/etc");
  ASSERT_EQ(::symlink(outside.c_str(), (board + "/etc").c_str()), 0);
  Outcome refused = tvapp(args, dir_);
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("board: /etc leads out of the board root: refused\n"), std::string::npos) << refused.err;
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(outside), std::filesystem::directory_iterator()), 1)
      << "the outside folder holds only what it held";
}

}  // namespace
