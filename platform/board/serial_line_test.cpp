// The serial lines: the board end is a terminal that takes board control's
// settings, the far end a terminal for a test or a person, and bytes pass
// between them in order, or are dropped when nobody listens.
#include "platform/board/serial_line.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/board/board_testing.h"
#include "platform/fs/boardfs.h"
#include "platform/testing/wait.h"

namespace {

// The line set-up of board control: 115200 baud, 8N1, receiver on, modem
// lines ignored, no flow control, raw input and output, reads that return
// after one byte; the modem-control write is refused by a pseudo-terminal
// and ignored.
void configure_like_board_control(int fd) {
  termios t{};
  ASSERT_EQ(tcgetattr(fd, &t), 0);
  cfsetispeed(&t, B115200);
  cfsetospeed(&t, B115200);
  t.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
  t.c_cflag |= CS8 | CREAD | CLOCAL;
  t.c_iflag &= ~(IXON | IXOFF | IXANY | INLCR | ICRNL | IGNCR | ISTRIP | INPCK | BRKINT | PARMRK);
  t.c_lflag &= ~(ICANON | ECHO | ECHOE | ECHONL | ISIG | IEXTEN);
  t.c_oflag &= ~OPOST;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  int bits = 0;
  if (ioctl(fd, TIOCMGET, &bits) == 0) {
    bits &= ~(TIOCM_CAR | TIOCM_RNG | TIOCM_CTS);
    ioctl(fd, TIOCMSET, &bits);  // refused by a pseudo-terminal: ignored
  }
  tcflush(fd, TCIOFLUSH);
  ASSERT_EQ(tcsetattr(fd, TCSANOW, &t), 0);
}

int open_far_end(int line) {
  const char* far = board::serial_far_end(line);
  if (!far) return -1;
  int fd = open(far, O_RDWR | O_NOCTTY);
  if (fd < 0) return -1;
  termios t{};
  tcgetattr(fd, &t);
  cfmakeraw(&t);
  tcsetattr(fd, TCSANOW, &t);
  return fd;
}

// Reads exactly n bytes, each within the wait bound; answers what came.
std::string read_n(int fd, size_t n) {
  std::string got;
  while (got.size() < n) {
    if (!vyrtest::wait_ready(fd, POLLIN, "the line's next bytes")) break;
    char buf[256];
    ssize_t r = read(fd, buf, n - got.size() < sizeof buf ? n - got.size() : sizeof buf);
    if (r <= 0) break;
    got.append(buf, static_cast<size_t>(r));
  }
  return got;
}

// Reads what has come, at most max bytes, once something came within the wait bound.
std::string read_some(int fd, size_t max) {
  if (!vyrtest::wait_ready(fd, POLLIN, "the line's bytes")) return "";
  std::string got(max, 0);
  ssize_t r = read(fd, got.data(), max);
  got.resize(r > 0 ? static_cast<size_t>(r) : 0);
  return got;
}

class SerialLine : public boardtest::Board {};

TEST_F(SerialLine, TheBoardEndTakesBoardControlsSettingsAndReadsBackRaw8N1At115200) {
  for (int line : {1, 2}) {
    SCOPED_TRACE(line);
    ASSERT_NE(board::serial_far_end(line), nullptr);
    EXPECT_TRUE(std::filesystem::is_symlink(host("/host/ttyS" + std::to_string(line))));
    const std::string node = "/dev/ttyS" + std::to_string(line);
    int fd = bfs::open(node.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(isatty(fd));
    configure_like_board_control(fd);
    close(fd);
    // Read back on a fresh open, as a later opener would see the line.
    fd = bfs::open(node.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    termios t{};
    ASSERT_EQ(tcgetattr(fd, &t), 0);
    EXPECT_EQ(cfgetispeed(&t), static_cast<speed_t>(B115200));
    EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B115200));
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF | ICRNL | ISTRIP), 0u);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    EXPECT_EQ(t.c_cc[VMIN], 1);
    EXPECT_EQ(t.c_cc[VTIME], 0);
    close(fd);
  }
}

TEST_F(SerialLine, BytesTypedOnTheFarEndArriveOneByOneAndBothWaysInOrder) {
  int board_fd = bfs::open("/dev/ttyS2", O_RDWR | O_NOCTTY);
  ASSERT_GE(board_fd, 0);
  configure_like_board_control(board_fd);
  int far = open_far_end(2);
  ASSERT_GE(far, 0);
  // A factory PC types "fs5" and Enter, one key at a time.
  for (char c : std::string("fs5\r")) {
    ASSERT_EQ(write(far, &c, 1), 1);
    EXPECT_EQ(read_n(board_fd, 1), std::string(1, c));
  }
  // The board answers with an echo and a line end; bytes keep their order
  // and no byte is changed on the way (raw line).
  std::string reply = "fs5\r\n";
  for (int i = 0; i < 256; ++i) reply += static_cast<char>(i);
  ASSERT_EQ(write(board_fd, reply.data(), reply.size()), static_cast<ssize_t>(reply.size()));
  EXPECT_EQ(read_n(far, reply.size()), reply);
  close(far);
  close(board_fd);
}

TEST_F(SerialLine, WithNobodyAttachedTheBoardsBytesAreDroppedAtOnce) {
  int board_fd = bfs::open("/dev/ttyS2", O_RDWR | O_NOCTTY);
  ASSERT_GE(board_fd, 0);
  configure_like_board_control(board_fd);
  // A megabyte with nobody at the far end: every write returns, none
  // blocks for good (the wait bound only keeps a fault from hanging the
  // test).
  std::vector<char> block(1024 * 1024, 'x');
  fcntl(board_fd, F_SETFL, fcntl(board_fd, F_GETFL) | O_NONBLOCK);
  size_t sent = 0;
  while (sent < block.size()) {
    ASSERT_TRUE(vyrtest::wait_ready(board_fd, POLLOUT, "room at the board end"))
        << "the board end stopped taking bytes after " << sent;
    ssize_t n = write(board_fd, block.data() + sent, block.size() - sent);
    if (n > 0) sent += static_cast<size_t>(n);
  }
  EXPECT_EQ(sent, block.size());
  fcntl(board_fd, F_SETFL, fcntl(board_fd, F_GETFL) & ~O_NONBLOCK);
  // Somebody attaches: the dropped bytes are not kept for a later
  // listener. At most what was still inside the host's terminals can come
  // before the byte the board sends next: what the kernel still holds in
  // the two pseudo-terminals the relay joins (up to 64 KiB of flip buffers
  // and 4 KiB of line discipline each; on a busy host 106 KiB of them was
  // seen full), never the megabyte.
  int far = open_far_end(2);
  ASSERT_GE(far, 0);
  ASSERT_EQ(write(board_fd, "!", 1), 1);
  size_t before = 0;
  for (std::string c; (c = read_n(far, 1)) != "!"; ++before) ASSERT_EQ(c, "x");
  EXPECT_LT(before, 2u * (64u + 4u) * 1024u);
  close(far);
  close(board_fd);
}

// A far end that is open but never reads does not stop the board: a
// megabyte goes out as from a UART without flow control, what the far end
// did not take is lost beyond the relay's 256 KiB and the host's
// terminals, and once it reads it gets the board's next bytes after no
// more than that.
TEST_F(SerialLine, AFarEndThatDoesNotReadNeverBlocksTheBoard) {
  int board_fd = bfs::open("/dev/ttyS2", O_RDWR | O_NOCTTY);
  ASSERT_GE(board_fd, 0);
  configure_like_board_control(board_fd);
  int far = open_far_end(2);
  ASSERT_GE(far, 0);
  std::vector<char> block(1024 * 1024, 'x');
  fcntl(board_fd, F_SETFL, fcntl(board_fd, F_GETFL) | O_NONBLOCK);
  size_t sent = 0;
  while (sent < block.size()) {
    ASSERT_TRUE(vyrtest::wait_ready(board_fd, POLLOUT, "room at the board end"))
        << "the board end stopped taking bytes after " << sent;
    ssize_t n = write(board_fd, block.data() + sent, block.size() - sent);
    if (n > 0) sent += static_cast<size_t>(n);
  }
  fcntl(board_fd, F_SETFL, fcntl(board_fd, F_GETFL) & ~O_NONBLOCK);
  // The far end reads now; the board sends a mark after each chunk it
  // reads: a mark sent while the far end is still behind is lost too, one
  // sent once there is room comes after the old bytes.
  size_t before = 0;
  for (;;) {
    ASSERT_EQ(write(board_fd, "!", 1), 1);
    const std::string got = read_some(far, 256);
    ASSERT_FALSE(got.empty()) << "the far end gets nothing after " << before;
    const size_t mark = got.find('!');
    ASSERT_EQ(got.find_first_not_of('x'), mark) << "only the board's bytes, in order";
    before += mark == std::string::npos ? got.size() : mark;
    if (mark != std::string::npos) break;
  }
  EXPECT_LT(before, 512u * 1024u) << "what the far end had not taken is mostly lost";
  // Both ways still work.
  ASSERT_EQ(write(far, "fs5\r", 4), 4);
  EXPECT_EQ(read_n(board_fd, 4), "fs5\r");
  ASSERT_EQ(write(board_fd, "ok", 2), 2);
  std::string rest;  // the marks that followed the first one, then "ok"
  while (rest.size() < 2 || rest.compare(rest.size() - 2, 2, "ok") != 0) {
    const std::string got = read_some(far, 64);
    ASSERT_FALSE(got.empty()) << rest;
    rest += got;
  }
  EXPECT_EQ(rest.find_first_not_of('!'), rest.size() - 2) << rest;
  close(far);
  close(board_fd);
}

// A hang-up of the board end: whoever held it reads the end of the file
// from then on; an opener of /dev/ttyS1 gets a new terminal that reaches
// the same far end.
TEST_F(SerialLine, AHungUpBoardEndReadsTheEndOfTheFileAndOpensAnew) {
  int old_fd = bfs::open("/dev/ttyS1", O_RDWR | O_NOCTTY);
  ASSERT_GE(old_fd, 0);
  configure_like_board_control(old_fd);
  int far = open_far_end(1);
  ASSERT_GE(far, 0);
  const std::string before = board::serial_board_end(1);
  ASSERT_EQ(board::serial_hang_up(1), 0);
  EXPECT_NE(board::serial_board_end(1), before);
  char c = 0;
  EXPECT_EQ(read(old_fd, &c, 1), 0) << "the end of the file";
  EXPECT_EQ(read(old_fd, &c, 1), 0) << "for good";
  int fresh = bfs::open("/dev/ttyS1", O_RDWR | O_NOCTTY);
  ASSERT_GE(fresh, 0);
  configure_like_board_control(fresh);
  ASSERT_EQ(write(far, "ab", 2), 2);
  EXPECT_EQ(read_n(fresh, 2), "ab");
  ASSERT_EQ(write(fresh, "cd", 2), 2);
  EXPECT_EQ(read_n(far, 2), "cd");
  EXPECT_EQ(board::serial_hang_up(3), -1);
  close(fresh);
  close(far);
  close(old_fd);
}

// The far ends' links lead to this power-on's terminals, also when an
// earlier power-on left its own (which lead out of the root) and the host
// numbers the new terminals differently.
TEST_F(SerialLine, TheFarEndLinksLeadToThisPowerOnsTerminals) {
  auto link_of = [&](int line) {
    char target[PATH_MAX] = "";
    const std::string path = host("/host/ttyS" + std::to_string(line));
    ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
    return n > 0 ? std::string(target, static_cast<size_t>(n)) : std::string();
  };
  for (int line : {1, 2}) EXPECT_EQ(link_of(line), board::serial_far_end(line));
  const std::string before = board::serial_far_end(2);
  board::power_off();
  for (int line : {1, 2}) EXPECT_EQ(link_of(line), "") << "the links go with the lines";
  // Terminals taken by somebody else meanwhile, the old one among them
  // (unless another process took it first): the next ones get other numbers.
  std::vector<int> held;
  bool holds_before = false;
  for (int i = 0; i < 64 && !holds_before; ++i) {
    const int fd = posix_openpt(O_RDWR | O_NOCTTY);
    if (fd < 0) break;
    held.push_back(fd);
    const char* name = ptsname(fd);
    holds_before = name && before == name;
  }
  // A link left by a power-on that was killed.
  ASSERT_EQ(symlink(before.c_str(), host("/host/ttyS2").c_str()), 0);
  ASSERT_EQ(power_on(), 0);
  // Only while this test holds the old terminal is its number surely not
  // handed out again (another process may take and free it meanwhile).
  if (holds_before) {
    EXPECT_NE(board::serial_far_end(2), before);
  }
  for (int line : {1, 2}) EXPECT_EQ(link_of(line), board::serial_far_end(line));
  for (int fd : held) close(fd);
}

}  // namespace
