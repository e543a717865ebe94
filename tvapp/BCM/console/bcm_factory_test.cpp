// Factory commands: lines typed on the factory port's far end, the replies
// written back to it, and the factory remote's codes in standby-link
// frames 0xC7.
#include "tvapp/BCM/console/bcm_factory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/board/board_clock.h"
#include "platform/board/repeats.h"
#include "platform/chip/chip.h"
#include "platform/clock/clock.h"
#include "tvapp/BCM/input/bcm_input_testing.h"
#include "tvapp/BCM/display/bcm_platform.h"
#include "tvapp/BCM/sources/bcm_sources.h"

namespace {

using bcmtest::kMs;
using Bytes = std::vector<uint8_t>;
namespace sim = board::sbm;

BcmFactoryCommand command_of(const bcmtest::Received& e) { return bcmtest::record_of<BcmFactoryCommand>(e); }

class Factory : public bcmtest::InputBoard {
 protected:
  // Types a line and waits until the port has taken it: the echo of its
  // characters and the line end come back first, then a key word typed
  // after it shows that the line was handled.
  void line(const std::string& text) {
    type(text + "\r");
    ASSERT_EQ(port_reads(text.size() + 2), text + "\r\n");
    const size_t keys = rec_.count(BCM_EVENT_KEY);
    type("tv\r");
    ASSERT_EQ(port_reads(4), "tv\r\n");
    ASSERT_TRUE(rec_.wait(BCM_EVENT_KEY, keys + 1));
  }
  // Types a factory line that comes while another command is handled: the
  // echo, then the refusal without data (the next refusal code and its
  // complement), and the line posts nothing.
  void refused_line(const std::string& text, uint8_t refusal) {
    const size_t posted = rec_.count(BCM_EVENT_FACTORY_COMMAND);
    type(text + "\r");
    ASSERT_EQ(port_reads(text.size() + 2), text + "\r\n");
    EXPECT_EQ(Bytes(bcmtest::read_n(port_, 3)), (Bytes{refusal, static_cast<uint8_t>(~refusal), 0x00})) << text;
    EXPECT_EQ(rec_.count(BCM_EVENT_FACTORY_COMMAND), posted);
  }
  std::vector<BcmFactoryCommand> commands() const {
    std::vector<BcmFactoryCommand> out;
    for (const auto& e : rec_.of(BCM_EVENT_FACTORY_COMMAND)) out.push_back(command_of(e));
    return out;
  }
  // A factory remote code as the micro-controller passes it: each byte
  // least significant bit first.
  void remote(uint32_t code) {
    const uint8_t payload[8] = {bcm_reverse_bits8(static_cast<uint8_t>(code >> 16)),
                                bcm_reverse_bits8(static_cast<uint8_t>(code >> 8)),
                                bcm_reverse_bits8(static_cast<uint8_t>(code))};
    ASSERT_EQ(sim::send(0xC7, payload), 0);
    const size_t seen = rec_.count(BCM_EVENT_DST_TIMER);  // frames are handled in order
    ASSERT_EQ(sim::send(0xC3, nullptr), 0);
    ASSERT_TRUE(rec_.wait(BCM_EVENT_DST_TIMER, seen + 1));
  }
};

TEST_F(Factory, APortCommandIsEchoedPostedAndAnswered) {
  EXPECT_NE(chip::reg_peek(0xAC4) & 0x2000u, 0u) << "the port's register bit, set before it opens";
  EXPECT_TRUE(tap_->has("@$ BCM:uartTask:Started $@\n"));
  type("fs5\r");
  EXPECT_EQ(port_reads(5), "fs5\r\n");
  ASSERT_TRUE(rec_.wait(BCM_EVENT_FACTORY_COMMAND, 1));
  const auto e = rec_.of(BCM_EVENT_FACTORY_COMMAND)[0];
  EXPECT_EQ(e.length, 28u);
  const BcmFactoryCommand c = command_of(e);
  EXPECT_EQ(c.origin, FACTORY_ORIGIN_PORT);
  EXPECT_EQ(c.code, 's');
  EXPECT_EQ(c.function, 3);
  EXPECT_EQ(c.value, 4);
  EXPECT_EQ(c.set, 0);
  EXPECT_EQ(c.selector, 0);
  EXPECT_EQ(c.result, 0);
  EXPECT_TRUE(tap_->has("Set Input Source\n"));
  EXPECT_TRUE(tap_->has("@$ BCM:#########  read_count = 1  f 66 #########\n $@\n"));
  EXPECT_TRUE(bcm_factory_HostBusy());

  // The handler read the setting: the reply carries the value.
  BcmFactoryCommand reply = c;
  reply.value = 0x1234;
  reply.result = 1;
  EXPECT_EQ(BCM_FactoryReply(0, &reply, 1, 0), 0);
  EXPECT_EQ(Bytes(bcmtest::read_n(port_, 5)), (Bytes{0xC2, 0x3D, 0x02, 0x12, 0x34}));
  EXPECT_FALSE(bcm_factory_HostBusy());
  EXPECT_TRUE(tap_->has("@$ BCM: DEBUG: Factory reply: 0xc2 : bcm_factory.cpp, "));

  // The next reply takes the next code; a refusal of a setting has no data.
  line("fs6");
  reply.set = 1;
  EXPECT_EQ(BCM_FactoryReply(0, &reply, 1, 0), 0);
  EXPECT_EQ(Bytes(bcmtest::read_n(port_, 3)), (Bytes{0xC7, 0x38, 0x00}));
  line("fsa");
  reply.result = 0;
  EXPECT_EQ(BCM_FactoryReply(0, &reply, 1, 0), 0);
  EXPECT_EQ(Bytes(bcmtest::read_n(port_, 3)), (Bytes{0x8A, 0x75, 0x00}));
  const auto all = commands();
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[1].value, 5);
  EXPECT_EQ(all[2].value, 9);
}

// A flood of bytes on the port: the first lines of a second are printed,
// the rest counted into one line when the next second begins.
TEST_F(Factory, AFloodOfPortBytesPrintsAFewLinesAndACount) {
  const std::string flood(2000, 'x');
  tap_->mark();
  const uint64_t from = board::monotonic_ns();
  type(flood);
  ASSERT_EQ(port_reads(flood.size()), flood);
  // The seconds of board time the flood took, each with its few lines.
  const uint64_t seconds = (board::monotonic_ns() - from) / (1000 * kMs) + 1;
  const size_t lines = tap_->count("read_count = 1  x 78");
  EXPECT_GE(lines, 1u);
  EXPECT_LE(lines, seconds * board::kRepeatsBurst) << "not a line a byte";
  const size_t counts = tap_->count(" more like it (factory port bytes) $@\n");
  EXPECT_LE(counts, seconds);
  // The next second's first byte brings the count of those held back.
  pc::advance(1000 * kMs);
  type("\r");
  ASSERT_EQ(port_reads(2), "\r\n");
  EXPECT_TRUE(vyrtest::wait_until([&] { return tap_->count(" more like it (factory port bytes) $@\n") > counts; },
                                  "the count line"));
}

TEST_F(Factory, CommandsByCodeAndLinesThatPostNothing) {
  line("fa");
  // One at a time: fc and fr come while fa is busy, and each is answered with the next refusal code.
  refused_line("fc", 0x81);
  refused_line("fr", 0x86);
  const auto c = commands();
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(c[0].function, 24);
  EXPECT_EQ(c[0].value, 2);
  EXPECT_EQ(c[0].set, 0);
  EXPECT_TRUE(tap_->has("~~~~~~~~~~~~~Load Channel Map~~~~~~~~~~~~~~~~~\n"));
  EXPECT_EQ(tap_->count("It is processing Factory command, please send command later."), 2u);
  EXPECT_TRUE(bcm_factory_HostBusy()) << "the refusals leave the gate to the command being handled";
  // The command's own reply takes the code after the refusals'.
  BcmFactoryCommand done = c[0];
  done.result = 1;
  ASSERT_EQ(BCM_FactoryReply(0, &done, 1, 0), 0);
  EXPECT_EQ(Bytes(bcmtest::read_n(port_, 5)), (Bytes{0xCB, 0x34, 0x02, 0x00, 0x02}));

  line("fc");
  done.origin = FACTORY_ORIGIN_PORT;
  ASSERT_EQ(BCM_FactoryReply(0, &done, 1, 0), 0);
  ASSERT_EQ(bcmtest::read_n(port_, 5).size(), 5u);
  line("fr");
  const auto after = commands();
  ASSERT_EQ(after.size(), 3u);
  EXPECT_EQ(after[1].function, 8);
  EXPECT_EQ(after[1].selector, 2);
  EXPECT_EQ(after[2].function, 26);
  ASSERT_EQ(BCM_FactoryReply(0, &done, 1, 0), 0);
  ASSERT_EQ(bcmtest::read_n(port_, 5).size(), 5u);

  // Bad source digits and unknown commands post nothing and leave the port free.
  line("fsz");
  line("fq");
  EXPECT_TRUE(tap_->has("not support"));
  EXPECT_EQ(rec_.count(BCM_EVENT_FACTORY_COMMAND), 3u);
  EXPECT_FALSE(bcm_factory_HostBusy());
  EXPECT_TRUE(port_silent()) << "no reply for what was not posted";
}

TEST_F(Factory, OtherLinesAreHostlinkTexts) {
  type("vu\r");
  EXPECT_EQ(port_reads(4), "vu\r\n");
  ASSERT_TRUE(rec_.wait(BCM_EVENT_KEY, 1));
  EXPECT_EQ(rec_.keys(), (std::vector<BcmKeyEvent>{{0, KOVA_KEY_VOLUME_UP}}));
  type("vux\r");
  ASSERT_TRUE(rec_.wait(BCM_EVENT_USER_TEXT, 1));
  const auto t = rec_.of(BCM_EVENT_USER_TEXT)[0];
  EXPECT_EQ(std::string(t.data.begin(), t.data.end()), "vux");
  EXPECT_EQ(rec_.count(BCM_EVENT_FACTORY_COMMAND), 0u);
}

// The board's debug commands typed on the port: the console takes them and
// nothing reaches the middleware.
TEST_F(Factory, ConsoleCommandsOnThePort) {
  line("dbg none");
  EXPECT_EQ(g_bcmDbg, 0u);
  line("dbg warn");
  EXPECT_EQ(g_bcmDbg, 0x00000002u);
  line("dbg fe_cb");
  EXPECT_EQ(g_bcmDbg, 0x00000022u);
  line("blue");
  line("lcd");
  EXPECT_EQ(rec_.count(BCM_EVENT_USER_TEXT), 1u) << "\"lcd\" alone is no command: it goes on as a text";
}

TEST_F(Factory, SeventeenCharactersWrapToTheLineStartAndEveryLineStartsEmpty) {
  // 16 characters fill the line; the 17th is stored at position 0.
  type("0123456789abcdef");
  EXPECT_EQ(port_reads(16), "0123456789abcdef");
  type("fs5\r");
  EXPECT_EQ(port_reads(5), "fs5\r\n");
  ASSERT_TRUE(rec_.wait(BCM_EVENT_FACTORY_COMMAND, 1));
  BcmFactoryCommand c = commands()[0];
  EXPECT_EQ(c.value, 4);
  c.result = 1;
  ASSERT_EQ(BCM_FactoryReply(0, &c, 1, 0), 0);
  ASSERT_EQ(bcmtest::read_n(port_, 5).size(), 5u);
  // The value bytes of a line too short for them are zeros, not the last line's.
  line("fc34567");
  EXPECT_EQ(commands()[1].value, '6' << 8 | '7');
  ASSERT_EQ(BCM_FactoryReply(0, &c, 1, 0), 0);
  ASSERT_EQ(bcmtest::read_n(port_, 5).size(), 5u);
  line("fc");
  EXPECT_EQ(commands()[2].value, 0);
  ASSERT_EQ(BCM_FactoryReply(0, &c, 1, 0), 0);
  ASSERT_EQ(bcmtest::read_n(port_, 5).size(), 5u);
  type("fx\r");
  EXPECT_EQ(port_reads(4), "fx\r\n");
  EXPECT_TRUE(tap_->wait_for("@$ BCM:\n DEBUG: BCM Factory command = 0x78: bcm_factory.cpp, "));
  line("fs\x01");  // not a source digit
  EXPECT_EQ(rec_.count(BCM_EVENT_FACTORY_COMMAND), 3u);
}

TEST_F(Factory, ASignalDoesNotEndThePort) {
  bcmtest::install_interrupting_signal();
  const pid_t reader = bcmtest::reader_of(port_path_);
  ASSERT_NE(reader, 0);
  bcmtest::interrupt(reader);
  ASSERT_TRUE(bcmtest::wait_reader(port_path_)) << "reading again";
  type("fs2\r");
  EXPECT_EQ(port_reads(5), "fs2\r\n");
  ASSERT_TRUE(rec_.wait(BCM_EVENT_FACTORY_COMMAND, 1));
  EXPECT_EQ(commands()[0].value, 1);
  EXPECT_FALSE(tap_->has("uartTask:Stopped"));
}

TEST_F(Factory, AnArmedTuneAlarmLeavesThePortReading) {
  sources_HostForget();
  alarm_Set(0, 100);
  bcmtest::Call<int32_t> wait([] { return alarm_Wait(0); });
  // The waiter runs before the clock moves: one that first looked after
  // the move would find the alarm already over.
  wait.tid();
  type("fs2\r");
  EXPECT_EQ(port_reads(5), "fs2\r\n") << "no character lost";
  ASSERT_TRUE(rec_.wait(BCM_EVENT_FACTORY_COMMAND, 1));
  pc::advance(200 * 1000000ull);
  EXPECT_EQ(wait.result(), 1) << "the alarm ran out";
  type("tv\r");
  EXPECT_EQ(port_reads(4), "tv\r\n");
  ASSERT_TRUE(rec_.wait(BCM_EVENT_KEY, 1)) << "reading on after the alarm";
  EXPECT_FALSE(tap_->has("uartTask:Stopped"));
}

TEST_F(Factory, RemoteCodesCountOnlyInFactoryModeAndOneAtATime) {
  remote(0xF80741);
  EXPECT_TRUE(tap_->has("@$ BCM:\n DEBUG: It is not in Factory command mode. : bcm_factory.cpp, "));
  EXPECT_EQ(rec_.count(BCM_EVENT_FACTORY_COMMAND), 0u);

  remote(kFactoryModeToggle);  // 0x94B2C7, on: not a command itself
  EXPECT_TRUE(bcm_factory_HostFactoryMode());
  EXPECT_TRUE(tap_->has("IR factory, customer code = 0x94b2, command = 0xc7 : bcm_factory.cpp, "));
  EXPECT_FALSE(bcm_factory_HostBusy());
  remote(0xF80741);
  ASSERT_EQ(rec_.count(BCM_EVENT_FACTORY_COMMAND), 1u);
  const auto e = rec_.of(BCM_EVENT_FACTORY_COMMAND)[0];
  EXPECT_EQ(e.length, 28u);
  BcmFactoryCommand c = command_of(e);
  EXPECT_EQ(c.origin, FACTORY_ORIGIN_REMOTE);
  EXPECT_EQ(c.code, 0xF80741);
  EXPECT_EQ(c.function, 5);
  EXPECT_EQ(c.set, 1);
  EXPECT_EQ(c.value, 50);

  // Busy: the next code is refused, and the record stays the handler's.
  remote(0xFC0302);
  EXPECT_TRUE(tap_->has("It is processing Factory command, please send command later."));
  EXPECT_EQ(rec_.count(BCM_EVENT_FACTORY_COMMAND), 1u);
  // So is a port command meanwhile, which the port answers with a refusal.
  refused_line("fs5", 0x81);
  // The reply frees the remote side and sends nothing on the port.
  c.result = 1;
  EXPECT_EQ(BCM_FactoryReply(0, &c, 1, 0), 0);
  EXPECT_FALSE(bcm_factory_HostBusy());
  remote(0xFC0302);
  ASSERT_EQ(rec_.count(BCM_EVENT_FACTORY_COMMAND), 2u);
  EXPECT_EQ(commands()[1].value, 3);
  EXPECT_EQ(commands()[1].function, 3);
  EXPECT_TRUE(port_silent());
  EXPECT_EQ(bcm_factory_Reply(0, &c, 1, 0), 0);

  // Codes that act at once.
  remote(0xF80751);
  EXPECT_EQ(rec_.keys().back(), (BcmKeyEvent{BCM_KEY_SOURCE_FACTORY, KOVA_KEY_PHOTO}));
  // The factory output line: SoC pin 7 of 0x9F4 (function), 0x9F8
  // (direction) and 0xA00 (level).
  remote(0x94B23E);
  EXPECT_EQ(chip::reg_peek(0xA00) & 0x80u, 0x80u) << "driven high";
  EXPECT_EQ(chip::reg_peek(0x9F4) & chip::reg_peek(0x9F8) & 0x80u, 0x80u) << "a driven output";
  EXPECT_EQ(bcm_factory_GetOutputFlag(), 1u);
  remote(0x94B240);
  EXPECT_EQ(chip::reg_peek(0xA00) & 0x80u, 0u) << "driven low";
  EXPECT_EQ(bcm_factory_GetOutputFlag(), 0u);
  // Re-driven at its level, whichever it is.
  remote(0xF80769);
  EXPECT_EQ(chip::reg_peek(0xA00) & 0x80u, 0u) << "low, as it was";
  chip::reg_poke(0xA00, chip::reg_peek(0xA00) | 0x80u);
  remote(0xF80769);
  EXPECT_EQ(chip::reg_peek(0xA00) & 0x80u, 0x80u) << "high, as it was";
  EXPECT_EQ(bcm_factory_GetOutputFlag(), 0u) << "the flag follows the property only";
  remote(0xF80799);  // not a code
  EXPECT_FALSE(bcm_factory_HostBusy());
  EXPECT_EQ(rec_.count(BCM_EVENT_FACTORY_COMMAND), 2u);

  // The toggle again: factory mode off; codes change nothing.
  remote(kFactoryModeToggle);
  EXPECT_FALSE(bcm_factory_HostFactoryMode());
  remote(0xF80741);
  EXPECT_EQ(rec_.count(BCM_EVENT_FACTORY_COMMAND), 2u);

  // Replies of other origins, and without a record.
  c.origin = 4;
  EXPECT_EQ(BCM_FactoryReply(0, &c, 1, 0), 3);
  EXPECT_EQ(BCM_FactoryReply(0, nullptr, 1, 0), 2);
  const uint8_t payload[8] = {};
  EXPECT_EQ(bcm_factory_RemoteNotify(payload, 8, FACTORY_ORIGIN_PORT, 0), 3);
}

// A port client that sends each next command the moment the reply to the last one is read, while the handler
// replies from its own thread: every command is taken and acknowledged, none refused (the gate opens before the
// reply leaves).
TEST_F(Factory, ACommandSentTheMomentTheReplyIsReadIsTakenAThousandTimes) {
  constexpr int kRounds = 1000;
  std::atomic<bool> over{false};
  std::thread handler([&] {
    for (size_t n = 1; n <= kRounds && !over; ++n) {
      if (!vyrtest::wait_until([&] { return over || rec_.count(BCM_EVENT_FACTORY_COMMAND) >= n; }, "the next command"))
        return;
      if (over) return;
      BcmFactoryCommand c = command_of(rec_.of(BCM_EVENT_FACTORY_COMMAND)[n - 1]);
      c.result = 1;
      BCM_FactoryReply(0, &c, 1, 0);
    }
  });
  int answered = 0;
  for (int i = 0; i < kRounds; ++i) {
    type("fs5\r");
    if (port_reads(5) != "fs5\r\n") break;
    const Bytes reply = bcmtest::read_n(port_, 5);
    const uint8_t ack[16] = {0xC2, 0xC7, 0xCB, 0xCC, 0xD3, 0xD4, 0xD8, 0xDD,
                             0xE3, 0xE4, 0xE8, 0xED, 0xF0, 0xF5, 0xF9, 0xFE};
    if (reply != (Bytes{ack[i & 15], static_cast<uint8_t>(~ack[i & 15]), 0x02, 0x00, 0x04})) {
      std::string got;
      for (uint8_t byte : reply) got += std::to_string(byte) + " ";
      ADD_FAILURE() << "round " << i << ": " << got;
      break;
    }
    ++answered;
  }
  over = true;
  handler.join();
  EXPECT_EQ(answered, kRounds);
  EXPECT_EQ(rec_.count(BCM_EVENT_FACTORY_COMMAND), static_cast<size_t>(kRounds));
  EXPECT_EQ(tap_->count("It is processing Factory command, please send command later."), 0u);
  EXPECT_FALSE(bcm_factory_HostBusy());
}

TEST(FactoryBits, ReversingABytesBits) {
  EXPECT_EQ(bcm_reverse_bits8(0x94), 0x29);
  EXPECT_EQ(bcm_reverse_bits8(0xB2), 0x4D);
  EXPECT_EQ(bcm_reverse_bits8(0xC7), 0xE3);
  EXPECT_EQ(bcm_reverse_bits8(0x01), 0x80);
  EXPECT_EQ(bcm_reverse_bits8(0x00), 0x00);
}

}  // namespace
