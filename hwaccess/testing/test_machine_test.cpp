// The test machine's own promises: a stuck child is stopped at its deadline, and a
// board leaves no System V segment behind when it powers off.
#include <stdlib.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "hwaccess/testing/test_machine.h"

namespace {

TEST(RunInChild, AnswersTheChildsStatusAndStopsAStuckChildAtItsDeadline) {
  EXPECT_EQ(vyrtest::run_in_child([](void*) { return 7; }, nullptr), 7);
  // The deadline is the wait bound (here a second); a shorter one asked is raised to it.
  ASSERT_EQ(setenv("VYR_WAIT_SECONDS", "1", 1), 0);
  auto start = std::chrono::steady_clock::now();
  int r = vyrtest::run_in_child(
      [](void*) {
        for (;;) pause();
        return 0;
      },
      nullptr);
  auto took = std::chrono::steady_clock::now() - start;
  unsetenv("VYR_WAIT_SECONDS");
  EXPECT_EQ(r, -1);
  EXPECT_GE(took, std::chrono::seconds(1));
  EXPECT_LT(took, std::chrono::seconds(60)) << "the stacks are printed, then the child is stopped";
}

TEST(TestMachine, PoweringOffRemovesTheBoardsSegments) {
  key_t key = -1;
  {
    vyrtest::TestMachine m;
    ASSERT_TRUE(m.ok());
    std::string file = m.root() + "/var/tmp/segment-key";
    std::ofstream(file) << "k";
    key = ftok(file.c_str(), 1);
    ASSERT_NE(key, -1);
    int id = shmget(key, 4096, IPC_CREAT | 0600);
    ASSERT_GE(id, 0);
    void* at = shmat(id, nullptr, 0);
    ASSERT_NE(at, reinterpret_cast<void*>(-1));
    shmdt(at);
  }
  EXPECT_LT(shmget(key, 0, 0), 0) << "gone with the board";
}

}  // namespace
