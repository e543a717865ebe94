// The capture component's messages: the word forms of VcHki_Send and the
// send-and-wait exchange of VcHki_SendReceive, through the real firmware
// messaging to the kernel capture service's stand-in.
#include <atomic>
#include <initializer_list>
#include <thread>

#include "platform/clock/clock.h"
#include "platform/testing/wait.h"
#include "tvapp/chiplib/capture/capture_testing.h"

namespace {

using namespace vctest;

class VcMessages : public CaptureBoard {};

TEST_F(VcMessages, SendFormsTheWordOfEachIdItTakes) {
  const uint32_t payload[8] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
  struct Case {
    uint32_t unit, id;
    uint8_t length;
    uint32_t word;   // as the kernel side receives it
    uint32_t words;  // payload words carried
  };
  // clang-format off
  const Case cases[] = {
      {0, VC_HKI_RELEASE_HELD_BUFFER, 3, 0x2800243, 0},  // the buffer index, no payload flag
      {1, VC_HKI_VGA_CALLBACK_ENABLE, 3, 0x2900520, 0},  // bits 0-4 stay 0
      {0, VC_HKI_MODE_DETECT_CALLBACK_DISABLE, 7, 0x2800A20, 0},
      {0, VC_HKI_SET_MULTI_BUFFER_MODE, 1, 0x82800121, 1},
      {1, VC_HKI_VGA_PHASE_DETECTION, 0x25, 0x82900AE5, 5},  // the length's low five bits
      {0, VC_HKI_VGA_PHASE_DETECT_RESTART, 2, 0x2800AA2, 0},
      {0, VC_HKI_ONE_SHOT, 6, 0x82800046, 6},
  };
  // clang-format on
  for (const Case& c : cases) {
    clear_messages();
    EXPECT_EQ(VcHki_Send(context_, c.unit, c.id, c.length, payload), 0) << c.id;
    const std::vector<Message> m = messages();
    ASSERT_EQ(m.size(), 1u) << c.id;
    EXPECT_EQ(m[0].word, c.word) << std::hex << c.id;
    ASSERT_EQ(m[0].count, c.words) << c.id;
    for (uint32_t i = 0; i < c.words; ++i) EXPECT_EQ(m[0].payload[i], payload[i]);
  }
  // Ids outside the table are refused and nothing is sent.
  clear_messages();
  console_.clear();
  const std::initializer_list<uint32_t> refused = {VC_HKI_GET_DATA_FORMAT_VBI, VC_HKI_START, VC_HKI_GET_GAMUT_DATA,
                                                   0x7FFF};
  for (uint32_t id : refused) {
    EXPECT_EQ(VcHki_Send(context_, 0, id, 1, payload), 7) << id;
  }
  EXPECT_TRUE(console_.contains("VcHki_Send: Invalid message ID\n"));
  EXPECT_TRUE(messages().empty());
  // The frame's own refusals pass through: a payload id with length 0.
  EXPECT_EQ(VcHki_Send(context_, 0, VC_HKI_MODE_DETECT_ENABLE, 0, payload), 32);
  EXPECT_EQ(VcHki_Send(context_, 0, VC_HKI_MODE_DETECT_ENABLE, 1, nullptr), 1);
}

TEST_F(VcMessages, SendReceiveDeliversTheReplyAndItsLength) {
  // The kernel side's answer to the gamut request: eight words.
  const std::vector<uint32_t> reply = {3, 0xA1B2C3, 0, 0, 0, 0, 0, 0x99};
  script_reply(VC_HKI_GET_GAMUT_DATA, kHkdPayloadFlag | VcMessageWord(1, VC_HKI_GET_GAMUT_DATA) | 8, reply);
  uint32_t length = 8;
  uint32_t words[8] = {};
  ASSERT_EQ(VcHki_SendReceive(context_, 1, VC_HKI_GET_GAMUT_DATA, &length, words), 0);
  EXPECT_EQ(length, 8u);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(words[i], reply[i]);
  const std::vector<Message> m = messages();
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].word & ~kHkdSlotMask, 0x2900BA0u) << "no payload and no length in the request";
  EXPECT_NE(m[0].word & kHkdSlotMask, 0u) << "a reply slot";
  EXPECT_EQ(VcHki_SendReceive(context_, 1, VC_HKI_GET_GAMUT_DATA, nullptr, words), 1);
}

TEST_F(VcMessages, AnUnansweredSendReceiveTimesOutAfterFiveSeconds) {
  std::atomic<int> result{-1};
  std::thread waiter([&] {
    uint32_t length = 1;
    uint32_t word = 0;
    result = VcHki_SendReceive(context_, 0, VC_HKI_GET_DATA_FORMAT_VBI, &length, &word);
  });
  // The waiter sleeps on its reply event.
  EXPECT_TRUE(vyrtest::wait_until([&] { return reply_waiter_asleep() || result.load() != -1; },
                                  "the waiter asleep on its reply"));
  pc::advance(4'990'000'000ull);
  EXPECT_EQ(result.load(), -1) << "still waiting at 4.99 s";
  EXPECT_TRUE(reply_waiter_asleep());
  pc::advance(20'000'000);  // 5.01 s: the time-out has come
  vyrtest::wait_until([&] { return result.load() != -1; }, "the waiter's time-out");
  if (result.load() == -1) pc::advance(10'000'000'000ull);  // let a stuck waiter go before failing
  waiter.join();
  EXPECT_EQ(result.load(), 34);
  EXPECT_EQ(messages_of(VC_HKI_GET_DATA_FORMAT_VBI).size(), 1u);
}

}  // namespace
