// The infrared receiver's FIFO and the console keyboard on the standard
// input, read as board control's IR and keyboard threads read them.
#include "platform/board/console.h"
#include "platform/board/ir_fifo.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/board/board_testing.h"
#include "platform/fs/boardfs.h"
#include "platform/testing/wait.h"

namespace {

class Input : public boardtest::Board {};

uint32_t read_code(int fd) {
  uint8_t b[4] = {};
  if (!vyrtest::wait_ready(fd, POLLIN, "a scancode") || read(fd, b, 4) != 4) return 0xDEADBEEF;
  return uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
}

TEST_F(Input, ScancodesArriveWholeAndInOrderAndWaitForTheirReader) {
  EXPECT_EQ(board::ir_code(0xE2), 0x00FFE21Du);  // VOLUME_UP
  EXPECT_EQ(board::ir_code(0x00), 0x00FF00FFu);
  // Sent before the IR thread opens the receiver: they wait in the FIFO.
  ASSERT_EQ(board::ir_send(board::ir_code(0xE2)), 0);
  ASSERT_EQ(board::ir_send(board::kIrRepeat), 0);
  int fd = bfs::open("/dev/uirt0", O_RDONLY);  // does not wait for a writer
  ASSERT_GE(fd, 0);
  EXPECT_EQ(read_code(fd), 0x00FFE21Du);
  EXPECT_EQ(read_code(fd), 0u);
  ASSERT_EQ(board::ir_send(board::ir_code(0x58)), 0);  // MENU
  EXPECT_EQ(read_code(fd), 0x00FF58A7u);
  // With nothing sent a read waits; it never sees an end of file.
  pollfd p{fd, POLLIN, 0};
  EXPECT_EQ(poll(&p, 1, 0), 0);
  close(fd);
}

TEST_F(Input, ConsoleLinesComeOnTheStandardInput) {
  board::ConsoleInput console;
  ASSERT_TRUE(console.ok());
  ASSERT_EQ(console.type("vu\nm:vd\n"), 0);
  char line[32];
  ASSERT_NE(std::fgets(line, sizeof line, stdin), nullptr);
  EXPECT_STREQ(line, "vu\n");
  ASSERT_NE(std::fgets(line, sizeof line, stdin), nullptr);
  EXPECT_STREQ(line, "m:vd\n");
  console.close_input();
  EXPECT_EQ(std::fgets(line, sizeof line, stdin), nullptr);
  EXPECT_TRUE(std::feof(stdin));
}

}  // namespace
