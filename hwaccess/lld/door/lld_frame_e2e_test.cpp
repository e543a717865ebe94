// Component messages from user space through the device node into the
// firmware frame, and their replies back to the sender's queues.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <gtest/gtest.h>

#include "hwaccess/hkd/frame/hkd_frame.h"
#include "hwaccess/lld/lld_device.h"
#include "hwaccess/testing/test_machine.h"
#include "hwaccess/uapi/hwaccess_ioctl.h"
#include "platform/devnode/devnode.h"

namespace {

using vyrtest::MachineOptions;
using vyrtest::TestMachine;

using vyrtest::kio;

// A message word of the frame (component 0).
constexpr uint32_t frame_word(uint32_t command, uint32_t length, uint32_t slot) {
  return (length ? 0x80000000u : 0u) | (slot << 27) | (command << 5) | length;
}

class FrameThroughTheDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    MachineOptions o;
    o.manual_clock = true;
    machine_ = new TestMachine(o);
    ASSERT_EQ(machine_->load_result(), 0);
    fd_ = hd::open("/dev/hwaccess0", O_RDWR);
    ASSERT_GE(fd_, 0);
    replies_ = queue(VYR_MSG_TYPE_FROM_HKD);
    unsolicited_ = queue(VYR_MSG_TYPE_FROM_HKD_UNSOLICITED);
    ASSERT_GE(replies_, 0);
    ASSERT_GE(unsolicited_, 0);
  }
  void TearDown() override {
    hd::close(fd_);
    delete machine_;
  }
  int queue(uint32_t cls) {
    uint32_t w = cls;
    return kio(fd_, VYRHWIOC_MSGQ_CREATE, &w) == 0 ? static_cast<int>(w) : -1;
  }
  int post(uint32_t kind, uint32_t word, std::initializer_list<uint32_t> payload) {
    vyrhw_msg m = {};
    m.kind = kind;
    m.word = word;
    m.count = 4 + 4 * static_cast<uint32_t>(payload.size());
    std::copy(payload.begin(), payload.end(), m.payload);
    return kio(fd_, VYRHWIOC_MSG_POST, &m);
  }
  // The next message of a queue, or kind 0 when none arrives.
  vyrhw_msg take(int q) {
    vyrhw_msgq_wait_req w = {};
    w.queue = q;
    w.timeout_ms = 0;
    if (kio(fd_, VYRHWIOC_MSGQ_WAIT, &w) != 0) return {};
    return w.msg;
  }

  TestMachine* machine_ = nullptr;
  int fd_ = -1;
  int replies_ = -1;
  int unsolicited_ = -1;
};

TEST_F(FrameThroughTheDevice, AComponentMessageIsAnsweredInTheSendersReplyQueue) {
  uint32_t word = frame_word(FRAMEHKD_COMM_TEST, 1, 3);
  ASSERT_EQ(post(VYRHW_POST_TO_FIRMWARE, word, {0xAA55AA55}), 0);
  vyrhw_msg reply = take(replies_);
  EXPECT_EQ(reply.kind, VYR_MSG_TYPE_FROM_HKD);
  EXPECT_EQ(reply.word, word) << "the reply keeps its slot";
  EXPECT_EQ(reply.count, 8u);
  EXPECT_EQ(reply.payload[0], 0xAA55AA55u);
  EXPECT_EQ(take(unsolicited_).kind, 0u) << "a reply is not an unsolicited message";

  // Video memory read back by the communication test.
  const uint32_t words[3] = {7, 8, 9};
  std::memcpy(const_cast<uint8_t*>(vyr_dev.fb_base) + 0x200000, words, sizeof words);
  ASSERT_EQ(post(VYRHW_POST_TO_FIRMWARE, frame_word(FRAMEHKD_COMM_TEST, 2, 5), {0x200000, 3}), 0);
  reply = take(replies_);
  EXPECT_EQ(reply.word, frame_word(FRAMEHKD_COMM_TEST, 3, 5));
  EXPECT_EQ(std::vector<uint32_t>(reply.payload, reply.payload + 3), std::vector<uint32_t>({7, 8, 9}));
}

TEST_F(FrameThroughTheDevice, AMessageWithoutReplySlotComesBackUnsolicited) {
  uint32_t word = frame_word(FRAMEHKD_COMM_TEST, 1, 0);
  ASSERT_EQ(post(VYRHW_POST_TO_FIRMWARE, word, {42}), 0);
  EXPECT_EQ(take(replies_).kind, 0u);
  vyrhw_msg m = take(unsolicited_);
  EXPECT_EQ(m.kind, VYR_MSG_TYPE_FROM_HKD_UNSOLICITED);
  EXPECT_EQ(m.payload[0], 42u);
}

TEST_F(FrameThroughTheDevice, TheStartUpEchoComesStraightBack) {
  ASSERT_EQ(post(VYRHW_POST_LOOPBACK, 0x88000000u, {}), 0);
  vyrhw_msg m = take(replies_);
  EXPECT_EQ(m.kind, VYR_MSG_TYPE_FROM_HKD);
  EXPECT_EQ(m.word, 0x88000000u);
}

TEST_F(FrameThroughTheDevice, MalformedMessagesChangeNothing) {
  // A payload flag with length 0, and a component above 27.
  for (uint32_t word : {0x80000000u | (FRAMEHKD_COMM_TEST << 5) | (3u << 27), 0x80000001u | (28u << 21) | (3u << 27)}) {
    EXPECT_EQ(post(VYRHW_POST_TO_FIRMWARE, word, {1, 2}), 0) << "the post itself is taken";
    EXPECT_EQ(take(replies_).kind, 0u) << std::hex << word;
    EXPECT_EQ(take(unsolicited_).kind, 0u) << std::hex << word;
  }
}

}  // namespace
