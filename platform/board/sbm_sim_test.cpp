// The standby-controller simulator on the far end of /dev/ttyS1, driven as
// board control drives the link: frames written on the board end, answers
// read back from it, the board clock manual.
#include "platform/board/sbm_sim.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstring>
#include <vector>

#include "platform/board/board_clock.h"
#include "platform/board/board_testing.h"
#include "platform/fs/boardfs.h"
#include "platform/testing/wait.h"

namespace {

using Frame = std::array<uint8_t, board::sbm::kFrameSize>;
constexpr uint64_t kMs = 1000000ull;

class StandbySim : public boardtest::Board {
 protected:
  void SetUp() override {
    Board::SetUp();
    pc::use_manual();
    ASSERT_EQ(board::sbm::start(), 0);
    fd_ = bfs::open("/dev/ttyS1", O_RDWR | O_NOCTTY);
    ASSERT_GE(fd_, 0);
    termios t{};
    tcgetattr(fd_, &t);
    cfmakeraw(&t);
    cfsetspeed(&t, B115200);
    tcsetattr(fd_, TCSANOW, &t);
  }
  void TearDown() override {
    if (fd_ >= 0) close(fd_);
    Board::TearDown();
  }
  void send(uint8_t type, std::initializer_list<uint8_t> payload = {}) {
    uint8_t p[8] = {};
    std::copy(payload.begin(), payload.end(), p);
    Frame f;
    board::sbm::make_frame(type, p, f.data());
    ASSERT_EQ(write(fd_, f.data(), f.size()), static_cast<ssize_t>(f.size()));
  }
  // The next frame from the simulator, or false when none comes.
  bool receive(Frame* f) {
    size_t have = 0;
    while (have < f->size()) {
      if (!vyrtest::wait_ready(fd_, POLLIN, "the simulator's frame")) return false;
      ssize_t n = read(fd_, f->data() + have, f->size() - have);
      if (n <= 0) return false;
      have += static_cast<size_t>(n);
    }
    return true;
  }
  bool nothing_waiting() {
    pollfd p{fd_, POLLIN, 0};
    return poll(&p, 1, 0) == 0;
  }
  int fd_ = -1;
};

TEST_F(StandbySim, RunInRequestGetsTheScriptedRunInByteAndABadChecksumNothing) {
  // Request 75 with value 0, as board start-up sends it.
  Frame request;
  board::sbm::make_frame(0x4B, nullptr, request.data());
  const Frame expected = {0xF0, 0x4B, 0, 0, 0, 0, 0, 0, 0, 0, 0xB5, 0xFF};
  EXPECT_EQ(request, expected);

  board::sbm::set_run_in(1);
  ASSERT_EQ(write(fd_, request.data(), request.size()), 12);
  Frame answer{};
  ASSERT_TRUE(receive(&answer));
  EXPECT_EQ(answer[0], 0xF0);
  EXPECT_EQ(answer[1], board::sbm::kAck);
  EXPECT_EQ(answer[2], 0x4B);  // the request's type
  EXPECT_EQ(answer[3], 1);     // the run-in byte
  EXPECT_EQ(answer[10], board::sbm::checksum(answer.data()));
  EXPECT_EQ(answer[11], 0xFF);

  // The checksum off by one: logged, never answered; the request after it
  // gets its own answer first.
  Frame bad = request;
  bad[10] = 0xB6;
  ASSERT_EQ(write(fd_, bad.data(), bad.size()), 12);
  ASSERT_TRUE(boardtest::sbm_log_holds(2));
  board::sbm::LogEntry log[2];
  ASSERT_EQ(board::sbm::log(log, 2), 2u);
  EXPECT_EQ(log[0].seen, board::sbm::Seen::kRequest);
  EXPECT_EQ(log[1].seen, board::sbm::Seen::kBadChecksum);
  EXPECT_EQ(std::memcmp(log[1].frame, bad.data(), 12), 0);
  board::sbm::set_run_in(0);
  send(0x4B);
  ASSERT_TRUE(receive(&answer));
  EXPECT_EQ(answer[1], board::sbm::kAck);
  EXPECT_EQ(answer[3], 0);
  EXPECT_EQ(board::sbm::log_size(), 3u);
}

// A set runs for hours: the log keeps its newest kLogKept entries, and an
// entry's index still counts every one logged.
TEST_F(StandbySim, TheLogKeepsItsNewestEntriesAndCountsThemAll) {
  board::sbm::set_reply(0x20, board::sbm::Reply::kNever);
  const size_t total = board::sbm::kLogKept + 5;
  for (size_t i = 0; i < total; ++i) send(0x20, {static_cast<uint8_t>(i)});
  ASSERT_TRUE(boardtest::sbm_log_holds(total));
  EXPECT_EQ(board::sbm::log_size(), total);
  struct Case {
    size_t from, max, want_count, want_first;  // want_first: the first copied entry's index
  };
  const Case cases[] = {
      {0, 8, 8, 5},                                            // older than kept: from the oldest kept
      {total - 2, 8, 2, total - 2},                            // the newest two
      {total, 8, 0, 0},                                        // nothing after the newest
      {5, board::sbm::kLogKept + 1, board::sbm::kLogKept, 5},  // every kept entry, oldest first
  };
  std::vector<board::sbm::LogEntry> out(board::sbm::kLogKept + 1);
  for (const Case& c : cases) {
    const size_t n = board::sbm::log(out.data(), c.max, c.from);
    ASSERT_EQ(n, c.want_count) << "from " << c.from;
    for (size_t k = 0; k < n; ++k) {
      ASSERT_EQ(out[k].value(), static_cast<uint8_t>(c.want_first + k)) << "from " << c.from << ", entry " << k;
    }
  }
  EXPECT_TRUE(nothing_waiting());
}

TEST_F(StandbySim, RepliesComeAtOnceLateAsFailuresOrNeverAsScripted) {
  board::sbm::set_power_on_reason(4, 2);
  board::sbm::set_reply(0x11, board::sbm::Reply::kLate, 300 * kMs);
  send(0x11);
  ASSERT_TRUE(boardtest::sbm_log_holds(1));
  ASSERT_TRUE(boardtest::eventually([] { return board::clock_sleepers() >= 1; }));
  pc::advance(299 * kMs);
  EXPECT_TRUE(nothing_waiting());
  pc::advance(1 * kMs);
  Frame answer{};
  ASSERT_TRUE(receive(&answer));
  EXPECT_EQ(answer[1], board::sbm::kAck);
  EXPECT_EQ(answer[3], 4);  // the power-on reason
  EXPECT_EQ(answer[4], 2);  // its extra byte

  board::sbm::set_reply(0x0F, board::sbm::Reply::kFail);
  send(0x0F);
  ASSERT_TRUE(receive(&answer));
  EXPECT_EQ(answer[1], board::sbm::kFail);

  board::sbm::set_reply(0x0D, board::sbm::Reply::kNever);
  send(0x0D);
  const uint8_t scripted[8] = {0, 0x5A};
  board::sbm::set_answer(0x3A, scripted);
  send(0x3A);  // the first answer to arrive is this one's
  ASSERT_TRUE(receive(&answer));
  EXPECT_EQ(answer[2], 0x3A);
  EXPECT_EQ(answer[3], 0x5A);
  EXPECT_TRUE(nothing_waiting());
}

TEST_F(StandbySim, RequestsAreLoggedWithTheBoardClockAndKeepTheControllersState) {
  pc::advance(1500 * kMs);
  const uint64_t t0 = pc::now_ns();
  send(0x20, {1});  // the audio mute line
  Frame a{};
  ASSERT_TRUE(receive(&a));
  board::sbm::LogEntry e{};
  ASSERT_EQ(board::sbm::log(&e, 1), 1u);
  EXPECT_EQ(e.time_ns, t0);
  EXPECT_EQ(e.type(), 0x20);
  EXPECT_EQ(e.value(), 1);

  // The real-time clock: set, then read 90 s later on the board clock.
  send(0x06, {0x4A, 0x00, 0x00, 0x10});
  ASSERT_TRUE(receive(&a));
  pc::advance(90000 * kMs);
  send(0x07);
  ASSERT_TRUE(receive(&a));
  EXPECT_EQ((uint32_t{a[3]} << 24 | uint32_t{a[4]} << 16 | uint32_t{a[5]} << 8 | a[6]), 0x4A000010u + 90);

  // A wake-up timer set as (id, a, b, c, d) reads back in the order the
  // board's reader takes it: word 0 from byte 4, 1 from 2, 2 from 3, 3 from 5.
  send(0x1C, {3, /*b*/ 0x22, /*c*/ 0x33, /*a*/ 0x11, /*d*/ 0x44});
  ASSERT_TRUE(receive(&a));
  send(0x1D, {0, 3});
  ASSERT_TRUE(receive(&a));
  const uint8_t* payload = a.data() + 2;
  EXPECT_EQ(payload[4], 0x11);
  EXPECT_EQ(payload[2], 0x22);
  EXPECT_EQ(payload[3], 0x33);
  EXPECT_EQ(payload[5], 0x44);
}

TEST_F(StandbySim, NotificationsGarbageAndBadFramesReachTheBoardAsSent) {
  const uint8_t key[8] = {0x01};
  ASSERT_EQ(board::sbm::send_raw("\x12\x34", 2), 0);
  ASSERT_EQ(board::sbm::send(0xC0, key), 0);
  ASSERT_EQ(board::sbm::send_bad_checksum(0xC0, key), 0);
  uint8_t garbage[2];
  ASSERT_EQ(read(fd_, garbage, 1), 1);
  ASSERT_EQ(read(fd_, garbage + 1, 1), 1);
  EXPECT_EQ(garbage[0], 0x12);
  EXPECT_EQ(garbage[1], 0x34);
  Frame f{};
  ASSERT_TRUE(receive(&f));
  EXPECT_EQ(f[1], 0xC0);
  EXPECT_EQ(f[10], board::sbm::checksum(f.data()));
  ASSERT_TRUE(receive(&f));
  EXPECT_EQ(f[10], static_cast<uint8_t>(board::sbm::checksum(f.data()) + 1));
  // Bytes the board sends outside a frame are counted and dropped.
  ASSERT_EQ(write(fd_, "\x01\x02\x03", 3), 3);
  send(0x4B);
  ASSERT_TRUE(receive(&f));
  EXPECT_EQ(board::sbm::discarded(), 3u);
}

std::atomic<int> g_power_told{-2};
void tell(int state, void*) { g_power_told = state; }

TEST_F(StandbySim, TheLauncherLearnsOfPowerOffAndReset) {
  board::sbm::on_power(tell, nullptr);
  Frame a{};
  send(0x00, {0});  // power state off ...
  ASSERT_TRUE(receive(&a));
  EXPECT_EQ(board::sbm::power_state(), board::sbm::kPowerRunning);
  send(0x80, {0});  // ... then the power-off reason: the set is off
  ASSERT_TRUE(receive(&a));
  EXPECT_EQ(boardtest::sbm_power_change(), board::sbm::kPowerOff);
  EXPECT_TRUE(boardtest::eventually([] { return g_power_told == board::sbm::kPowerOff; }));

  board::sbm::stop();
  ASSERT_EQ(board::sbm::start(), 0);
  send(0x81, {1});
  ASSERT_TRUE(receive(&a));
  EXPECT_EQ(boardtest::sbm_power_change(), board::sbm::kPowerReset);
  EXPECT_EQ(a[1], board::sbm::kAck);
}

}  // namespace
