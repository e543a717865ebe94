// A scratch board root leaves nothing on the host: neither when it goes
// normally, nor when its process is killed.
#include <signal.h>
#include <sys/ipc.h>
#include <sys/prctl.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/board/board_keeper.h"
#include "platform/testing/wait.h"
#include "platform/testing/child.h"

namespace {

// A segment keyed on a new file of the board, as the chip library makes them.
int make_segment(const std::string& root, key_t* key) {
  std::string file = root + "/key-file";
  std::ofstream(file) << "k";
  *key = ftok(file.c_str(), 1);
  return *key == -1 ? -1 : shmget(*key, 4096, IPC_CREAT | 0600);
}

bool segment_exists(key_t key) { return shmget(key, 0, 0) >= 0; }

TEST(ScratchRoot, GoesWithItsSegmentsAtTheEndOfItsScope) {
  std::string path;
  key_t key = -1;
  {
    board::ScratchRoot root("vyr-board");
    ASSERT_TRUE(root.ok());
    path = root.path();
    EXPECT_EQ(path.rfind("/tmp/vyr-board-", 0), 0u);
    ASSERT_GE(make_segment(path, &key), 0);
    EXPECT_TRUE(segment_exists(key));
  }
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_FALSE(segment_exists(key));
}

TEST(ScratchRoot, AKilledOwnerLeavesNothingBehind) {
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  pid_t owner = vyrtest::start_child([&]() -> int {
    board::ScratchRoot root("vyr-board");
    key_t key = -1;
    if (!root.ok() || make_segment(root.path(), &key) < 0) _exit(1);
    char line[256];
    int n = std::snprintf(line, sizeof line, "%d %s", static_cast<int>(key), root.path().c_str());
    if (write(report[1], line, static_cast<size_t>(n) + 1) != n + 1) _exit(2);
    for (;;) pause();  // killed here, with the board in use
  });
  close(report[1]);
  char line[256] = {};
  ASSERT_GT(read(report[0], line, sizeof line - 1), 0);
  close(report[0]);
  int key = -1;
  char path[200] = {};
  ASSERT_EQ(std::sscanf(line, "%d %199s", &key, path), 2);
  EXPECT_TRUE(std::filesystem::exists(path));
  kill(owner, SIGKILL);
  vyrtest::wait_child_status(owner);
  // The keeper, a process of its own, removes what the owner left.
  EXPECT_TRUE(
      vyrtest::wait_until([&] { return !std::filesystem::exists(path) && !segment_exists(static_cast<key_t>(key)); },
                          "the keeper's removal of the root and the segment"))
      << path;
}

}  // namespace
