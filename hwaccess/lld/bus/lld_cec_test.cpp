// The HDMI CEC line through the device node: bit timing words, received
// words, events and their waits.
#include <gtest/gtest.h>

#include <vector>

#include "hwaccess/lld/bus/lld_bus_testing.h"
#include "hwaccess/lld/bus/lld_cec.h"
#include "hwaccess/testing/device_testing.h"
#include "platform/chip/chip.h"
#include "platform/chip/models/buses/cec_model.h"

namespace {

using bustest::req28;
using bustest::word;
using vyrtest::TestMachine;

// Exercises the CEC driver through its ioctl and compares the answers with the registers, sent
// words and events of the chip model. The fixture's boot opens the port, so a test starts with
// handle 1 and one open already counted. Tests that measure or sleep through a wait run on a
// manual clock, and the slot limit is tested with forked processes because slots belong to
// processes.
constexpr uint32_t kCec = VYRHWIOC_CEC;

class Cec : public vyrtest::DeviceTest {
 protected:
  void boot(const vyrtest::MachineOptions& o = vyrtest::MachineOptions()) {
    DeviceTest::boot(o);
    // A fatal assertion in the base boot leaves only that function, so the failure has to be
    // checked before the device is used.
    if (HasFatalFailure()) return;
    // The 1 is the handle, not an error code; 0x7 is the clock that the set-up table expects in
    // 0x148.
    ASSERT_EQ(req28(fd_, kCec, LLD_CEC_OPEN, {0, 0, 0, 0x7}), 1);
  }
  void TearDown() override {
    // Releases the line that a test may have left held, so that the FIFO drains again.
    chip::cec::hold_line(false);
    DeviceTest::TearDown();
  }
  // Passes handle 1, the time-out in word 1 and the event buffer in word 4, and returns the
  // driver's answer: 0 event, 2 none, 1 bad handle.
  int32_t wait_event(uint32_t timeout_ms, uint32_t* event) {
    return req28(fd_, kCec, LLD_CEC_WAIT, {1, timeout_ms, 0, 0, word(event)});
  }
};

// The first open sets every set-up register of the block, in this order: the named fields take their values
// whatever the register held (all ones, all zeros), and the other bits keep theirs. 0xE4 bits 16-17 are set
// first and cleared later; 0x148 bit 8 is pulsed; bits 0-5 of 0xE0 read the transmit FIFO's free entries.
TEST_F(Cec, OpenSetsTheBlockUp) {
  // `mask` covers the bits that set-up decides and `bits` their values; `ignored` marks bits that
  // the hardware changes by itself.
  struct Register {
    uint32_t offset, mask, bits, ignored;
  };
  // clang-format off
  const Register set_up[] = {
      {0x148, 0x3 | 0x30 | 0x80 | 0x100 | 0xF000 | 0xF0000 | 0xFFF00000u, 0x3 | 0x10 | 0x7000 | 0xF0000, 0},  // clock 7
      {0x14C, 0xFFFFFFFFu, 0x0C042723, 0},
      {0x150, 0xFFFFFFFFu, 0x0F03110D, 0},
      {0x154, 0xFFFFFFFFu, 0x180C0804, 0},
      {0x158, 0x3 | 0xFF00 | 0x1FF0000, 0x3 | 0x14u << 8 | 0x14u << 16, 0},
      {0x15C, 0xFFFFFFFFu, 0x4000090F, 0},
      {0x160, 0xFFFFFFFFu, 0x40002424, 0},
      {0xD4, 0xFFF | 0x7FF0000 | 0x10000000, 0x4B0 | 0x12Cu << 16, 0},
      {0xD8, 0xFFF | 0x7000 | 0x7FF0000 | 0x10000000, 0x12C | 0x1u << 12 | 0x17u << 16, 0},
      {0xDC, 0xFFF | 0x30000 | 0x700000 | 0xFF000000u, 0, 0},
      {0xE0, 0x4000, 0, 0x3F},
      {0xE4, 0xFFFF | 0x30000 | 0x40000000 | 0x80000000u, 0xFFFF | 0x40000000, 0},
      {0xFC, 0x2 | 0x4 | 0x20, 0, 0},
      {0xE8, 0x3 | 0xF0 | 0x30000000 | 0x40000000 | 0x80000000u, 0x40000000, 0},
      {0xD0, 0xFFFFFFFFu, 0x12C012C0, 0},
      {0xEC, 0xF | 0x70 | 0x80 | 0x300 | 0xF0000 | 0x80000000u, 0x5 | 0x4u << 4 | 0x80 | 0xF0000, 0},
  };
  // clang-format on
  boot();
  // Gives back boot's open; otherwise the opens below would only raise the count and program
  // nothing.
  ASSERT_EQ(req28(fd_, kCec, LLD_CEC_CLOSE, {1}), 0);
  // Starting from zeros shows bits that were not set, and starting from ones shows bits that were
  // not cleared; together they also show whether unnamed bits survive.
  for (const uint32_t before : {0u, 0xFFFFFFFFu}) {
    for (const Register& r : set_up) chip::poke(chip::cec::kCecBase + r.offset, before);
    ASSERT_EQ(req28(fd_, kCec, LLD_CEC_OPEN, {0, 0, 0, 0x7}), 1);
    for (const Register& r : set_up) {
      const uint32_t now = chip::peek(chip::cec::kCecBase + r.offset);
      SCOPED_TRACE(testing::Message() << std::hex << "register 0x" << r.offset << " holding 0x" << before
                                      << " before: 0x" << now);
      EXPECT_EQ(now & r.mask, r.bits);
      // For 0xE0 this is ~(0x4000 | 0x3F) = 0xFFFFBFC0, which leaves out the FIFO's free count.
      const uint32_t kept = ~(r.mask | r.ignored);
      EXPECT_EQ(now & kept, before & kept) << "the bits not named keep their value";
    }
    // Frees the slot so that the next round's open is a first open again.
    ASSERT_EQ(req28(fd_, kCec, LLD_CEC_CLOSE, {1}), 0);
  }
  ASSERT_EQ(req28(fd_, kCec, LLD_CEC_OPEN, {0, 0, 0, 0x7}), 1);
  // The process holds a slot here, so these refusals also show that port and chip are checked
  // before the slot lookup.
  EXPECT_EQ(req28(fd_, kCec, LLD_CEC_OPEN, {0, 1, 0, 0}), 0) << "port 1";
  EXPECT_EQ(req28(fd_, kCec, LLD_CEC_OPEN, {1, 0, 0, 0}), 0) << "chip 1";
  // Sub-operation 8 is one past LLD_CEC_WAIT and is refused.
  EXPECT_EQ(req28(fd_, kCec, 8, {1}), 1);
}

// The ten words of 0x155 with a start bit, as low and high times in tenths
// of a millisecond.
TEST_F(Cec, AFrameGoesAsTimedBits) {
  boot();
  ASSERT_EQ(req28(fd_, kCec, LLD_CEC_TRANSMIT, {0, 0, 1, 0x155}), 0);
  uint32_t words[11];
  ASSERT_EQ(chip::cec::sent(words, 11), 11u);
  struct Timing {
    uint32_t low, high;
    bool data;
  };
  // 0x825 splits into low 0x25 = 37 and high 8; 0x090F gives 15 and 9, and 0x1206 gives 6 and 18.
  // Only data bits carry bit 30.
  const Timing start = {37, 8, false}, zero = {15, 9, true}, one = {6, 18, true};
  // In ten bits 0x155 is 01 0101 0101, sent from the left.
  const Timing expect[11] = {start, zero, one, zero, one, zero, one, zero, one, zero, one};
  for (int i = 0; i < 11; ++i) {
    EXPECT_EQ(words[i] & 0xFF, expect[i].low) << i;
    EXPECT_EQ((words[i] >> 8) & 0xFF, expect[i].high) << i;
    EXPECT_EQ((words[i] & 0x40000000u) != 0, expect[i].data) << i;
  }
  EXPECT_EQ(words[0], 0x825u);
  // Without a start bit: ten words.
  ASSERT_EQ(req28(fd_, kCec, LLD_CEC_TRANSMIT, {0, 0, 0, 0x3FF}), 0);
  // The count runs on from the first frame: 11 + 10 = 21.
  EXPECT_EQ(chip::cec::sent(words, 1), 21u);
  EXPECT_EQ(words[0], LLD_CEC_ONE);
}

TEST_F(Cec, ATransmitThatFindsNoRoomAnswersOne) {
  boot();
  // A held line keeps the FIFO from draining, so its free count cannot recover between tries.
  chip::cec::hold_line(true);
  EXPECT_EQ(req28(fd_, kCec, LLD_CEC_TRANSMIT, {0, 0, 1, 0x1}), 0) << "eleven words fit sixteen";
  // 16 - 11 leaves five entries, fewer than the ten needed, so the driver uses up its tries.
  EXPECT_EQ(req28(fd_, kCec, LLD_CEC_TRANSMIT, {0, 0, 0, 0x1}), 1) << "five free entries stay five";
  // Without a start bit, the refused transmit adds no word.
  EXPECT_EQ(chip::cec::sent(nullptr, 0), 11u);
}

TEST_F(Cec, AWaitWithoutAnEventAnswersTwoAfterItsTimeOut) {
  boot(bustest::manual_clock());
  // Starts non-zero so that the 0 checked below must come from the driver.
  uint32_t event = 0xFFFFFFFF;
  int32_t r = -1;
  // The clock moves in 10 ms steps while the call sleeps, and the time passed is returned.
  uint64_t waited = bustest::advance_until_done([&] { r = wait_event(50, &event); }, 10 * bustest::kMs);
  EXPECT_EQ(r, 2);
  EXPECT_EQ(event, 0u);
  EXPECT_GE(waited, 50 * bustest::kMs);
  EXPECT_EQ(wait_event(0, &event), 2) << "no time-out: at once";
}

TEST_F(Cec, EventsReachTheWaiterAndTheLaterReplacesTheEarlier) {
  boot(bustest::manual_clock());
  // 0x20201 enables bits 17, 9 and 0.
  ASSERT_EQ(req28(fd_, kCec, LLD_CEC_ENABLE, {1, 0, 0, 0, 0x20201}), 0);
  EXPECT_EQ(chip::peek(chip::cec::kCecBase + 0x168), 0x20201u);
  // 0x9 & 0x20201 leaves 0x1, which nobody reads before the next event overwrites it.
  chip::cec::event(0x1 | 0x8);  // 0x8 is not enabled
  chip::cec::event(0x200);
  uint32_t event = 0;
  EXPECT_EQ(wait_event(1000, &event), 0) << "an event waits for nobody";
  EXPECT_EQ(event, 0x200u);
  EXPECT_EQ(wait_event(0, &event), 2) << "consumed";
  // Bit 17 clears bit 9 of what the waiter sees.
  chip::cec::event(0x20200);
  EXPECT_EQ(wait_event(0, &event), 0);
  EXPECT_EQ(event, 0x20000u);
  // Removing 0x20200 from 0x20201 leaves only bit 0 enabled.
  ASSERT_EQ(req28(fd_, kCec, LLD_CEC_DISABLE, {1, 0, 0, 0, 0x20200}), 0);
  EXPECT_EQ(chip::peek(chip::cec::kCecBase + 0x168), 0x1u);
  // Bit 9 is now disabled, so the interrupt stores nothing and the wait finds no event.
  chip::cec::event(0x200);
  EXPECT_EQ(wait_event(0, &event), 2);
  // A waiter that sleeps is woken by the event.
  int32_t r = -1;
  bustest::advance_until_done(
      [&] {
        // The event may come before or after the wait begins; the driver keeps an early one, so
        // both orders give the same answer.
        std::thread later([] { chip::cec::event(0x1); });
        r = wait_event(10000, &event);
        // A std::thread must be joined before it is destroyed, or the program terminates.
        later.join();
      },
      bustest::kMs);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(event, 0x1u);
}

TEST_F(Cec, ReceivedWordsAndHandles) {
  boot();
  chip::cec::set_received(0x1234, 0x5678);
  uint16_t got = 0;
  // A non-zero source word selects the first received register and 0 the second.
  EXPECT_EQ(req28(fd_, kCec, LLD_CEC_RECEIVE, {1, 0, 1, word(&got)}), 0);
  EXPECT_EQ(got, 0x1234);
  EXPECT_EQ(req28(fd_, kCec, LLD_CEC_RECEIVE, {1, 0, 0, word(&got)}), 0);
  EXPECT_EQ(got, 0x5678);
  // Handle 2 fails because its low byte is not 1.
  EXPECT_EQ(req28(fd_, kCec, LLD_CEC_RECEIVE, {2, 0, 1, word(&got)}), 1);
  EXPECT_EQ(got, 0x1234) << "the word is copied also after a failed check";
  // A second open of the process counts; a process without a slot has no handle.
  EXPECT_EQ(req28(fd_, kCec, LLD_CEC_OPEN, {0, 0, 0, 0}), 1);
  // Boot's open and the one above make a count of two, so two closes succeed and the third finds
  // no slot.
  EXPECT_EQ(req28(fd_, kCec, LLD_CEC_CLOSE, {1}), 0);
  EXPECT_EQ(req28(fd_, kCec, LLD_CEC_CLOSE, {1}), 0);
  EXPECT_EQ(req28(fd_, kCec, LLD_CEC_CLOSE, {1}), 1);
  uint32_t event = 0;
  // The handle is well formed but the process has no slot, so the answer is 1 and not the 2 of a
  // time-out.
  EXPECT_EQ(wait_event(0, &event), 1);
}

TEST_F(Cec, NineProcessesShareEightSlots) {
  boot();
  std::vector<std::unique_ptr<bustest::Forked>> holders;
  // The test process holds one slot since boot; seven children fill the other seven.
  for (int i = 0; i < 7; ++i) {
    holders.push_back(std::make_unique<bustest::Forked>([](bustest::Forked& self) {
      int fd = bustest::open_device();
      self.send(static_cast<uint32_t>(req28(fd, kCec, LLD_CEC_OPEN, {0, 0, 0, 0})));
      // Keeps the child alive, and with it the slot, until the parent has tried the ninth open.
      self.receive_or(0);
      return 0;
    }));
  }
  // Waits until all seven hold their slots before the ninth starts. The fallback 9 differs from
  // handle 1, so a missing answer fails.
  for (auto& h : holders) EXPECT_EQ(h->receive_or(9), 1u);
  bustest::Forked ninth([](bustest::Forked&) {
    int fd = bustest::open_device();
    return req28(fd, kCec, LLD_CEC_OPEN, {0, 0, 0, 0});
  });
  EXPECT_EQ(ninth.wait(), 0) << "the ninth process gets no handle";
  for (auto& h : holders) {
    h->send(1);
    EXPECT_EQ(h->wait(), 0);
  }
}

}  // namespace
