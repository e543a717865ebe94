// The user-kernel door through the real device node: the command table,
// notification queues and kernel semaphores and events, with records in the
// caller's memory.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>

#include <gtest/gtest.h>

#include "hwaccess/lld/door/lld_kobj.h"
#include "hwaccess/lld/door/lld_msg.h"
#include "hwaccess/lld/lld_os.h"
#include "hwaccess/testing/test_machine.h"
#include "hwaccess/uapi/hwaccess_ioctl.h"
#include "platform/clock/clock.h"
#include "platform/devnode/devnode.h"
#include "platform/shared/shared.h"
#include "platform/testing/wait.h"

namespace {

using vyrtest::MachineOptions;
using vyrtest::TestMachine;

constexpr const char* kDev = "/dev/hwaccess0";
constexpr uint64_t kMs = 1000000ull;

using vyrtest::kio;

MachineOptions manual() {
  MachineOptions o;
  o.manual_clock = true;
  return o;
}

// Waits until somebody sleeps on the queue.
void until_sleeping(const lld_wait_q* q) {
  ASSERT_TRUE(vyrtest::wait_until([q] { return hk_waitqueue_active(q); }, "a sleeper on the queue"));
}

// The sleepers of the first client's message queue `q`.
lld_wait_q* first_client_sleepers(int q) {
  HkCpu cpu;
  return lld_msg_qwait_get(&vyr_dev.info, vyr_dev.info.clients->file, q);
}

// A wait for a message on queue `q` with the time-out: the ioctl's answer.
int wait_for_message(int fd, int q, int32_t timeout_ms) {
  vyrhw_msgq_wait_req w = {};
  w.queue = q;
  w.timeout_ms = timeout_ms;
  return kio(fd, VYRHWIOC_MSGQ_WAIT, &w);
}

// ---- Command table -----------------------------------------------------------

TEST(Door, ChipIdThroughCommand08) {
  TestMachine m;
  ASSERT_EQ(m.load_result(), 0);
  int fd = hd::open(kDev, O_RDWR);
  ASSERT_GE(fd, 0);
  uint32_t id = 0;
  EXPECT_EQ(kio(fd, VYRHWIOC_GET_CHIP_ID, &id), 0);
  EXPECT_EQ(id, 0x14884u) << "revision 1 of the M433";
  hd::close(fd);
}

TEST(Door, UnknownCommandWordsAnswerZeroAndTouchNothing) {
  TestMachine m;
  ASSERT_EQ(m.load_result(), 0);
  int fd = hd::open(kDev, O_RDWR);
  ASSERT_GE(fd, 0);
  const uint32_t words[] = {
      0x4004D724,  // number 0x24 is not a command
      0x4004D74B, 0xC004D74C,
      0xC004D708,  // chip id with other direction bits
      0x4008D708,  // chip id with another size field
      0x4004D608,  // chip id with another type
      0xC260D742,  // a PLL word on the CEC number
  };
  for (uint32_t w : words) {
    uint8_t rec[608];
    std::memset(rec, 0xAB, sizeof rec);
    EXPECT_EQ(kio(fd, w, rec), 0) << std::hex << w;
    for (uint8_t b : rec) ASSERT_EQ(b, 0xAB) << std::hex << w;
  }
  hd::close(fd);
}

TEST(Door, ARecordOutsideTheCallersMemoryIsRefused) {
  TestMachine m;
  ASSERT_EQ(m.load_result(), 0);
  int fd = hd::open(kDev, O_RDWR);
  ASSERT_GE(fd, 0);
  void* kernel = hk_kmalloc(64);
  const void* bad[] = {reinterpret_cast<void*>(0x10), kernel};
  for (const void* p : bad) {
    errno = 0;
    EXPECT_EQ(hd::ioctl(fd, VYRHWIOC_SEM, p), -1);
    EXPECT_EQ(errno, EFAULT);
    EXPECT_EQ(kio(fd, VYRHWIOC_MSG_POST, p), -EFAULT);
  }
  hk_kfree(kernel);
  hd::close(fd);
}

TEST(Door, VersionsByTheirSelector) {
  TestMachine m;
  ASSERT_EQ(m.load_result(), 0);
  int fd = hd::open(kDev, O_RDWR);
  ASSERT_GE(fd, 0);
  const uint32_t expect[][2] = {{0, 0x36FF0003}, {1, 0x36FF0003}, {3, 0}};
  for (const auto& e : expect) {
    uint32_t w = e[0];
    EXPECT_EQ(kio(fd, VYRHWIOC_GET_VERSION, &w), 0);
    EXPECT_EQ(w, e[1]) << "selector " << e[0];
  }
  hd::close(fd);
}

TEST(Door, GetTimeAnswersMinusOneAndStillWritesTheTime) {
  TestMachine m(manual());
  ASSERT_EQ(m.load_result(), 0);
  int fd = hd::open(kDev, O_RDWR);
  ASSERT_GE(fd, 0);
  auto now_ns = [] {
    hk_timeval tv;
    hk_do_gettimeofday(&tv);
    return (static_cast<uint64_t>(tv.tv_sec) * 1000000u + static_cast<uint64_t>(tv.tv_usec)) * 1000u;
  };
  uint64_t before = now_ns();
  uint64_t ns = 0;
  EXPECT_EQ(kio(fd, VYRHWIOC_GET_TIME, &ns), -1);
  uint64_t after = now_ns();
  EXPECT_GE(ns, before);
  EXPECT_LE(ns, after);
  EXPECT_EQ(ns % 1000u, 0u) << "whole microseconds";
  hd::close(fd);
}

constexpr uint32_t kMainDevice = 0x4884;  // the M433's PCI device id

TEST(Door, PciConfigurationOffsetsStayInsideTheSpace) {
  TestMachine m;
  ASSERT_EQ(m.load_result(), 0);
  int fd = hd::open(kDev, O_RDWR);
  ASSERT_GE(fd, 0);
  vyrhw_pci_req rd = {0, 0, 4, 0, kMainDevice};
  ASSERT_EQ(kio(fd, VYRHWIOC_PCI_READ, &rd), 0);
  EXPECT_EQ(rd.value >> 16, kMainDevice) << "vendor and device word";
  // Offsets at and past the end of the 256-byte space, up to the largest
  // words: the value reads as -1 and nothing is written.
  const uint32_t offsets[] = {253, 256, 0x7FFFFFFD, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFC, 0xFFFFFFFF};
  for (uint32_t off : offsets) {
    vyrhw_pci_req r = {off, 0, 4, 0, kMainDevice};
    EXPECT_EQ(kio(fd, VYRHWIOC_PCI_READ, &r), 0) << std::hex << off;
    EXPECT_EQ(r.value, 0xFFFFFFFFu) << std::hex << off;
    for (uint32_t width : {1u, 2u, 4u}) {
      vyrhw_pci_req w = {off, 0x12345678, width, 0, kMainDevice};
      EXPECT_EQ(kio(fd, VYRHWIOC_PCI_WRITE, &w), 0) << std::hex << off;
    }
  }
  vyrhw_pci_req again = {0, 0, 4, 0, kMainDevice};
  ASSERT_EQ(kio(fd, VYRHWIOC_PCI_READ, &again), 0);
  EXPECT_EQ(again.value, rd.value);
  hd::close(fd);
}

TEST(Door, PciReadOfAnUnknownFunctionLeavesTheRecordUntouched) {
  TestMachine m;
  ASSERT_EQ(m.load_result(), 0);
  int fd = hd::open(kDev, O_RDWR);
  ASSERT_GE(fd, 0);
  // {device id, selector}: no such function, or a selector other than 0.
  const uint32_t cases[][2] = {{0x1234, 0}, {0xFFFF, 0}, {kMainDevice, 1}};
  for (const auto& c : cases) {
    vyrhw_pci_req r = {0, 0xA5A5A5A5, 4, c[1], c[0]};
    EXPECT_EQ(kio(fd, VYRHWIOC_PCI_READ, &r), 0);
    EXPECT_EQ(r.offset, 0u);
    EXPECT_EQ(r.value, 0xA5A5A5A5u) << std::hex << c[0];
    EXPECT_EQ(r.width, 4u);
  }
  hd::close(fd);
}

TEST(Door, CurrentClientIsTheCallerOnlyDuringTheCall) {
  TestMachine m;
  ASSERT_EQ(m.load_result(), 0);
  int fd = hd::open(kDev, O_RDWR);
  ASSERT_GE(fd, 0);
  uint32_t id = 0;
  ASSERT_EQ(kio(fd, VYRHWIOC_GET_CHIP_ID, &id), 0);
  EXPECT_EQ(current_filp, lld_no_client());
  hd::close(fd);
}

// ---- Notification queues ---------------------------------------------------------

int create_queue(int fd, uint32_t cls) {
  uint32_t w = cls;
  int r = kio(fd, VYRHWIOC_MSGQ_CREATE, &w);
  return r == 0 ? static_cast<int>(w) : r;
}

int post_loopback(int fd, uint32_t word, uint32_t payload) {
  vyrhw_msg post = {};
  post.kind = VYRHW_POST_LOOPBACK;
  post.count = 8;
  post.word = word;
  post.payload[0] = payload;
  return kio(fd, VYRHWIOC_MSG_POST, &post);
}

TEST(Queues, LoopbackPostPollWaitAndFlush) {
  TestMachine m(manual());
  ASSERT_EQ(m.load_result(), 0);
  int fd = hd::open(kDev, O_RDWR);
  ASSERT_GE(fd, 0);
  int replies = create_queue(fd, VYR_MSG_TYPE_FROM_HKD);
  int unsolicited = create_queue(fd, VYR_MSG_TYPE_FROM_HKD_UNSOLICITED);
  ASSERT_GE(replies, 0);
  ASSERT_GT(unsolicited, replies);
  EXPECT_EQ(kio(fd, VYRHWIOC_MSGQ_POLL, replies), -EAGAIN);

  ASSERT_EQ(post_loopback(fd, 0x80086421, 0x12345678), 0);
  EXPECT_EQ(kio(fd, VYRHWIOC_MSGQ_POLL, replies), 0);
  EXPECT_EQ(kio(fd, VYRHWIOC_MSGQ_POLL, unsolicited), -EAGAIN) << "class 4 takes no replies";

  vyrhw_msgq_wait_req w = {};
  w.queue = replies;
  w.timeout_ms = 0;
  ASSERT_EQ(kio(fd, VYRHWIOC_MSGQ_WAIT, &w), 0);
  EXPECT_EQ(w.msg.kind, VYR_MSG_TYPE_FROM_HKD);
  EXPECT_EQ(w.msg.count, 8u);
  EXPECT_EQ(w.msg.word, 0x80086421u);
  EXPECT_EQ(w.msg.payload[0], 0x12345678u);
  EXPECT_EQ(kio(fd, VYRHWIOC_MSGQ_POLL, replies), -EAGAIN);
  EXPECT_EQ(kio(fd, VYRHWIOC_MSGQ_WAIT, &w), -EAGAIN) << "time-out 0 on an empty queue";

  ASSERT_EQ(post_loopback(fd, 0x80086421, 1), 0);
  ASSERT_EQ(post_loopback(fd, 0x80086421, 2), 0);
  EXPECT_EQ(kio(fd, VYRHWIOC_MSGQ_FLUSH, replies), 0);
  EXPECT_EQ(kio(fd, VYRHWIOC_MSGQ_POLL, replies), -EAGAIN);

  EXPECT_EQ(kio(fd, VYRHWIOC_MSGQ_DELETE, replies), 0);
  EXPECT_EQ(kio(fd, VYRHWIOC_MSGQ_POLL, replies), -EINVAL);
  EXPECT_EQ(kio(fd, VYRHWIOC_MSGQ_FLUSH, replies), -EINVAL);
  w.queue = replies;
  EXPECT_EQ(kio(fd, VYRHWIOC_MSGQ_WAIT, &w), -EINVAL);
  hd::close(fd);
}

TEST(Queues, ALoopbackReachesEveryClassTwoQueueOfEveryClient) {
  TestMachine m;
  ASSERT_EQ(m.load_result(), 0);
  int b = hd::open(kDev, O_RDWR);
  ASSERT_GE(b, 0);
  int qb = create_queue(b, 2);
  ASSERT_GE(qb, 0);
  const size_t kernel_memory = hs::arena_bytes_in_use();
  int a = hd::open(kDev, O_RDWR);
  ASSERT_GE(a, 0);
  // Client a with as many queues as a client has, the last one too.
  int qa[LLD_MSG_QUEUES_PER_CLIENT];
  for (int& q : qa) {
    q = create_queue(a, 2);
    ASSERT_GE(q, 0);
  }
  EXPECT_LT(create_queue(a, 2), 0) << "one queue more than a client has";
  EXPECT_EQ(kio(a, VYRHWIOC_MSGQ_POLL, qb), -EINVAL) << "a queue id of another client is invalid";
  ASSERT_EQ(post_loopback(a, 0x88086421, 7), 0);
  for (int q : qa) EXPECT_EQ(kio(a, VYRHWIOC_MSGQ_POLL, q), 0) << "queue " << q;
  EXPECT_EQ(kio(b, VYRHWIOC_MSGQ_POLL, qb), 0);
  hd::close(a);
  EXPECT_EQ(hs::arena_bytes_in_use(), kernel_memory) << "a's queues, the last one too, go with it";
  EXPECT_EQ(kio(b, VYRHWIOC_MSGQ_POLL, qb), 0);
  hd::close(b);
}

TEST(Queues, AWaitOnAnEmptyQueueEndsAfterItsTimeOut) {
  TestMachine m(manual());
  ASSERT_EQ(m.load_result(), 0);
  int fd = hd::open(kDev, O_RDWR);
  int q = create_queue(fd, 2);
  ASSERT_GE(q, 0);
  lld_wait_q* wq = first_client_sleepers(q);
  ASSERT_NE(wq, nullptr);
  // {time-out in ms, ticks it sleeps}: -1 sleeps one slice of 100 ticks.
  const int cases[][2] = {{500, 50}, {-1, 100}};
  for (const auto& c : cases) {
    std::atomic<int> result{1};
    std::thread waiter([&] { result = wait_for_message(fd, q, c[0]); });
    until_sleeping(wq);
    pc::advance(static_cast<uint64_t>(c[1] - 1) * 10 * kMs);
    usleep(20000);  // time for a wait that wrongly ends early to end
    EXPECT_EQ(result.load(), 1) << "still waiting one tick before the end, time-out " << c[0];
    pc::advance(10 * kMs);
    waiter.join();
    EXPECT_EQ(result.load(), -EAGAIN);
  }
  // A message that arrives during the wait ends it at once.
  std::atomic<int> result{1};
  std::thread waiter([&] { result = wait_for_message(fd, q, -1); });
  until_sleeping(wq);
  ASSERT_EQ(post_loopback(fd, 0x88086421, 3), 0);
  waiter.join();
  EXPECT_EQ(result.load(), 0);
  hd::close(fd);
}

// Time-outs up to the largest words: the wait sleeps (for ever, in effect)
// until a message comes; negative ones other than -1 do not sleep.
TEST(Queues, LargeAndNegativeTimeOutsWaitWithoutOverflow) {
  TestMachine m(manual());
  ASSERT_EQ(m.load_result(), 0);
  int fd = hd::open(kDev, O_RDWR);
  int q = create_queue(fd, 2);
  ASSERT_GE(q, 0);
  lld_wait_q* wq = first_client_sleepers(q);
  for (int32_t t : {21474837, 0x7FFFFFFF}) {
    std::atomic<int> result{1};
    std::thread waiter([&] { result = wait_for_message(fd, q, t); });
    until_sleeping(wq);
    pc::advance(3600ull * 1000 * kMs);  // an hour is far from the end
    usleep(20000);                      // time for a wait that wrongly ends to end
    EXPECT_EQ(result.load(), 1) << t;
    ASSERT_EQ(post_loopback(fd, 0x88086421, 3), 0);
    waiter.join();
    EXPECT_EQ(result.load(), 0) << t;
  }
  for (int32_t t : {-2, -21474837, INT32_MIN}) {
    EXPECT_EQ(wait_for_message(fd, q, t), -EAGAIN) << t;
  }
  hd::close(fd);
}

// Pushes a class-2 message of `words` payload words straight into the queues.
void push_reply(uint32_t words, uint32_t tag) {
  uint32_t payload[31] = {tag};
  HkCpu cpu;
  lld_msg_push_from_hkd(&vyr_dev.info, 0x88000000u | (words & 0x1F), payload);
}

// Messages left for a reader that is not asleep on its queue (still at the
// one before) hold the manual clock until it has popped every one of them,
// as a woken sleeper does (up to 100 ms of host time). A listener of the
// test's own with an event 1 ms on shows when the advance moved past.
struct ClockLook {
  uint64_t at_ns;
  std::atomic<int> asked{0};
  std::atomic<bool> fired{false};
  std::atomic<int> popped{0};  // messages the reader had popped when it fired
  std::atomic<int> popped_when_fired{-1};
  std::atomic<uint64_t> fired_mono{0};
};
ClockLook* g_look = nullptr;

TEST(Queues, MessagesLeftForABusyReaderHoldTheManualClockUntilPopped) {
  TestMachine m(manual());
  ASSERT_EQ(m.load_result(), 0);
  int fd = hd::open(kDev, O_RDWR);
  int q = create_queue(fd, 2);
  ASSERT_GE(q, 0);
  static ClockLook look;
  g_look = &look;
  look.at_ns = pc::now_ns() + kMs;
  ASSERT_EQ(pc::add_listener({[](void*) -> uint64_t {
                                ++g_look->asked;
                                return g_look->fired ? UINT64_MAX : g_look->at_ns;
                              },
                              [](void*, uint64_t now) {
                                if (g_look->fired || now < g_look->at_ns) return;
                                g_look->popped_when_fired = g_look->popped.load();
                                g_look->fired_mono = hs::monotonic_ns();
                                g_look->fired = true;
                              },
                              nullptr}),
            0);
  ASSERT_EQ(post_loopback(fd, 0x88086421, 1), 0);
  ASSERT_EQ(post_loopback(fd, 0x88086421, 2), 0);
  const uint64_t posted_mono = hs::monotonic_ns();
  std::atomic<bool> returned{false};
  std::thread advancer([&] {
    pc::advance(10 * kMs);
    returned = true;
  });
  for (int i = 1; i <= 2; ++i) {
    // The advance looks at its listeners again and again while it holds.
    const int asked = look.asked;
    ASSERT_TRUE(vyrtest::wait_until([&] { return look.asked >= asked + 5 || look.fired; }, "the advance holding"));
    if (i == 2) look.popped = 2;  // said before the pop that ends the hold
    ASSERT_EQ(wait_for_message(fd, q, 0), 0);
    if (i == 1) look.popped = 1;
  }
  ASSERT_TRUE(vyrtest::wait_until([&] { return returned.load(); }, "the advance's end"));
  advancer.join();
  ASSERT_TRUE(look.fired.load());
  // Past the hold only with every message popped, or once its bound of host time had gone by (a host too loaded).
  const uint64_t held_ns = look.fired_mono - posted_mono;
  EXPECT_TRUE(look.popped_when_fired == 2 || held_ns >= 100 * kMs)
      << look.popped_when_fired.load() << " popped, held " << held_ns << " ns";
  hd::close(fd);
}

TEST(Queues, AFullRingGivesUpOnlyItsOldestMessages) {
  TestMachine m;
  ASSERT_EQ(m.load_result(), 0);
  hwaccess_set_debug_level(3);
  int fd = hd::open(kDev, O_RDWR);
  int q = create_queue(fd, 2);
  ASSERT_GE(q, 0);
  hk_file* me = vyr_dev.info.clients->file;
  {
    HkCpu cpu;
    EXPECT_EQ(lld_query_msg_ready(&vyr_dev.info, me, q), 0u) << "empty";
    EXPECT_EQ(lld_msg_queue_valid(&vyr_dev.info, me, LLD_MSG_QUEUE_IDS), 0);
  }
  EXPECT_TRUE(hk_log_contains("LLD_ERROR: invalid message queue id 4096!!!"));
  // 31 payload words: n = 128, L = 136, 137 ring bytes each; 26 fit in 3599.
  for (uint32_t i = 0; i < 26; ++i) push_reply(31, i);
  {
    HkCpu cpu;
    EXPECT_EQ(lld_query_msg_ready(&vyr_dev.info, me, q), 26u * 137u);
  }
  EXPECT_FALSE(hk_log_contains("OVERFLOW"));
  push_reply(31, 26);  // 37 bytes free: the oldest message makes room
  EXPECT_TRUE(hk_log_contains("LLD ERROR: message buffer OVERFLOW!!!"));
  vyrhw_msgq_wait_req w = {};
  w.queue = q;
  uint32_t expect = 1;
  while (kio(fd, VYRHWIOC_MSGQ_WAIT, &w) == 0) {
    EXPECT_EQ(w.msg.count, 128u);
    EXPECT_EQ(w.msg.payload[0], expect++);
  }
  EXPECT_EQ(expect, 27u) << "messages 1..26 kept, the newest among them";
  hd::close(fd);
}

TEST(Queues, ARecordLongerThanAMessageIsRefused) {
  TestMachine m;
  ASSERT_EQ(m.load_result(), 0);
  int fd = hd::open(kDev, O_RDWR);
  int q = create_queue(fd, 2);
  vyrhw_msg post = {};
  post.kind = VYRHW_POST_LOOPBACK;
  post.count = 1000;
  EXPECT_EQ(kio(fd, VYRHWIOC_MSG_POST, &post), 0);
  EXPECT_EQ(kio(fd, VYRHWIOC_MSGQ_POLL, q), -EAGAIN);
  hd::close(fd);
}

TEST(Queues, InterruptSubscriptionsAndTheExternalBusClaims) {
  TestMachine m;
  ASSERT_EQ(m.load_result(), 0);
  hwaccess_set_debug_level(3);
  int fd = hd::open(kDev, O_RDWR);
  int qa = create_queue(fd, 0);
  int qb = create_queue(fd, 0);
  int qc = create_queue(fd, 0);
  ASSERT_GE(qc, 0);
  auto subscribe = [&](int q, uint32_t block, uint32_t reg, uint32_t bits) {
    vyrhw_msg_activate_irq_req r = {q, 1, block, reg, bits};
    return kio(fd, VYRHWIOC_MSG_ACTIVATE_IRQ, &r);
  };
  ASSERT_EQ(subscribe(qa, 0, LLD_EXT_INT_STATUS, 0x1), 0);
  ASSERT_EQ(subscribe(qb, 0, LLD_EXT_INT_STATUS, 0x2), 0);
  ASSERT_EQ(subscribe(qc, 3, 0x44, 0x10), 0);
  vyrhw_msg_activate_irq_req bad_flag = {qc, 2, 3, 0x44, 0x10};
  EXPECT_EQ(kio(fd, VYRHWIOC_MSG_ACTIVATE_IRQ, &bad_flag), -EACCES);

  auto push = [](uint32_t block, uint32_t reg, uint32_t bits) {
    lld_irq_record r = {1, 24, block, reg, bits, 1, 0, 0};
    HkCpu cpu;
    lld_irq_push(&vyr_dev.info, &r);
  };
  auto take_bits = [&](int q) -> int64_t {
    vyrhw_msgq_wait_req w = {};
    w.queue = q;
    if (kio(fd, VYRHWIOC_MSGQ_WAIT, &w) != 0) return -1;
    EXPECT_EQ(w.msg.kind, 1u);
    EXPECT_EQ(w.msg.count, 24u);
    return w.msg.payload[1];  // {block, status register, status bits, ...} after class and count
  };
  push(0, LLD_EXT_INT_STATUS, 0x3);  // each queue gets the bits it claimed
  EXPECT_EQ(take_bits(qa), 0x1);
  EXPECT_EQ(take_bits(qb), 0x2);
  EXPECT_EQ(take_bits(qc), -1);
  push(3, 0x44, 0x30);  // other registers: the subscribed bits are not compared
  EXPECT_EQ(take_bits(qc), 0x30);

  // Unsubscribing gives the claimed bits back.
  vyrhw_msg_activate_irq_req off = {qa, 0, 0, LLD_EXT_INT_STATUS, 0x1};
  ASSERT_EQ(kio(fd, VYRHWIOC_MSG_ACTIVATE_IRQ, &off), 0);
  push(0, LLD_EXT_INT_STATUS, 0x3);
  EXPECT_EQ(take_bits(qa), -1);
  EXPECT_EQ(take_bits(qb), 0x2);

  // A subscription on the client's last queue is served too.
  int last = -1;
  for (int i = 3; i < LLD_MSG_QUEUES_PER_CLIENT; ++i) {
    last = create_queue(fd, 0);
    ASSERT_GE(last, 0) << i;
  }
  ASSERT_EQ(subscribe(last, 5, 0x48, 0x4), 0);
  push(5, 0x48, 0x4);
  EXPECT_EQ(take_bits(last), 0x4);

  // 60 distinct pairs fit (one is in use already); a repeated pair only adds bits.
  for (uint32_t i = 1; i < 60; ++i) ASSERT_EQ(subscribe(qc, 3, 0x100 + 4 * i, 1), 0) << i;
  EXPECT_EQ(subscribe(qc, 3, 0x104, 2), 0);
  EXPECT_EQ(subscribe(qc, 4, 0x44, 1), -EACCES);
  EXPECT_TRUE(hk_log_contains("has no more space for IRQ (44, 1)!!!"));
  hd::close(fd);
}

// ---- Semaphores and events -------------------------------------------------------

int sem(int fd, uint32_t op, uint32_t key_or_id, int32_t value, vyrhw_kobj_req* out = nullptr, int32_t word3 = 0) {
  vyrhw_kobj_req r = {op, key_or_id, value, word3};
  int k = kio(fd, VYRHWIOC_SEM, &r);
  if (out) *out = r;
  return k == 0 ? r.result : k;
}

int event(int fd, uint32_t op, uint32_t key_or_id, int32_t value, int32_t auto_reset = 0,
          vyrhw_kobj_req* out = nullptr) {
  vyrhw_kobj_req r = {op, key_or_id, value, auto_reset};
  int k = kio(fd, VYRHWIOC_EVENT, &r);
  if (out) *out = r;
  return k == 0 ? r.result : k;
}

// Creates and answers the id (or -result).
int sem_id(int fd, uint32_t key, int32_t value) {
  vyrhw_kobj_req r;
  int res = sem(fd, VYRHW_KOBJ_CREATE, key, value, &r);
  return res == 0 ? r.value : -res;
}

TEST(Semaphores, CreateJoinDeleteAndKinds) {
  TestMachine m;
  ASSERT_EQ(m.load_result(), 0);
  int fd = hd::open(kDev, O_RDWR);
  int id = sem_id(fd, 0x68776C00, VYRHW_SEM_MUTEX);
  ASSERT_GE(id, 1);
  EXPECT_EQ(sem_id(fd, 0x68776C00, VYRHW_SEM_MUTEX), id) << "created twice: the same id";
  EXPECT_EQ(sem_id(fd, 0x68776C00, 3), -VYRHW_KOBJ_KIND);
  EXPECT_EQ(sem_id(fd, 0x1234, 256), -VYRHW_KOBJ_INVALID);
  EXPECT_EQ(sem(fd, 9, id, 0), VYRHW_KOBJ_BAD_OP);
  const lld_sem_entry& e = lld_sem_table()[id - 1];
  EXPECT_EQ(sem(fd, VYRHW_KOBJ_DELETE, id, 0), 0);
  EXPECT_EQ(e.kind, VYRHW_SEM_MUTEX) << "one open left";
  EXPECT_EQ(sem(fd, VYRHW_KOBJ_DELETE, id, 0), 0);
  EXPECT_EQ(e.kind, -1) << "last member gone";
  EXPECT_EQ(sem(fd, VYRHW_KOBJ_DELETE, id, 0), VYRHW_KOBJ_INVALID);
  EXPECT_EQ(sem(fd, VYRHW_KOBJ_LOCK, 0, 0), VYRHW_KOBJ_INVALID) << "id 0 is never valid";

  // Listing: the 116-byte entry, as kept.
  id = sem_id(fd, 0x77, 2);
  vyrhw_sem_entry listed = {};
  vyrhw_kobj_req r;
  EXPECT_EQ(sem(fd, VYRHW_KOBJ_LIST, id, static_cast<int32_t>(reinterpret_cast<uintptr_t>(&listed)), &r), 0);
  EXPECT_EQ(r.value, 116);
  EXPECT_EQ(listed.kind, 2);
  EXPECT_EQ(listed.count, 2);
  EXPECT_EQ(listed.key, 0x77u);
  EXPECT_EQ(listed.opens[0], 1);
  EXPECT_EQ(listed.users[1], -1);
  hd::close(fd);
}

TEST(Semaphores, LockUnlockAndTimeOuts) {
  TestMachine m(manual());
  ASSERT_EQ(m.load_result(), 0);
  int a = hd::open(kDev, O_RDWR);
  int b = hd::open(kDev, O_RDWR);
  int id = sem_id(a, 0x42, VYRHW_SEM_MUTEX);
  ASSERT_EQ(sem_id(b, 0x42, VYRHW_SEM_MUTEX), id);
  const lld_sem_entry& e = lld_sem_table()[id - 1];
  EXPECT_EQ(sem(a, VYRHW_KOBJ_LOCK, id, 0), 0);
  EXPECT_EQ(sem(b, VYRHW_KOBJ_LOCK, id, 0), VYRHW_KOBJ_TIMEOUT) << "try on a count of 0";

  std::atomic<int> result{-100};
  std::thread waiter([&] { result = sem(b, VYRHW_KOBJ_LOCK, id, 30); });
  until_sleeping(&e.wq);
  pc::advance(290 * kMs);
  usleep(20000);  // time for a lock that wrongly gives up early to give up
  EXPECT_EQ(result.load(), -100);
  pc::advance(10 * kMs);
  waiter.join();
  EXPECT_EQ(result.load(), VYRHW_KOBJ_TIMEOUT);

  std::thread waiter2([&] { result = sem(b, VYRHW_KOBJ_LOCK, id, -1); });
  until_sleeping(&e.wq);
  EXPECT_EQ(sem(a, VYRHW_KOBJ_UNLOCK, id, 0), 0);
  waiter2.join();
  EXPECT_EQ(result.load(), 0) << "the unlock hands the mutex over";
  EXPECT_EQ(sem(b, VYRHW_KOBJ_UNLOCK, id, 0), 0);
  EXPECT_EQ(sem(b, VYRHW_KOBJ_UNLOCK, id, 0), 0);
  EXPECT_EQ(e.count, 1) << "a mutex never counts above 1";

  // A signal ends a wait with 6 and the remaining time-out; the kernel's
  // -512 for the call reaches user space as EINTR.
  ASSERT_EQ(sem(a, VYRHW_KOBJ_LOCK, id, 0), 0);
  vyrhw_kobj_req r = {};
  std::thread waiter3([&] { result = sem(b, VYRHW_KOBJ_LOCK, id, -1, &r); });
  until_sleeping(&e.wq);
  hk_signal_post(getpid());
  waiter3.join();
  EXPECT_FALSE(hk_signal_pending()) << "delivered on the way back to user space";
  EXPECT_EQ(result.load(), -EINTR);
  EXPECT_EQ(r.result, VYRHW_KOBJ_SIGNAL);
  EXPECT_EQ(r.value, -1);
  hd::close(a);
  hd::close(b);
}

TEST(Semaphores, AtMostEightMembers) {
  TestMachine m;
  ASSERT_EQ(m.load_result(), 0);
  int fds[9];
  for (int& f : fds) f = hd::open(kDev, O_RDWR);
  int id = sem_id(fds[0], 0x99, 1);
  for (int i = 1; i < 8; ++i) EXPECT_EQ(sem_id(fds[i], 0x99, 1), id) << i;
  EXPECT_EQ(sem_id(fds[8], 0x99, 1), -VYRHW_KOBJ_FULL_MEMBERS);
  int ev = 0;
  vyrhw_kobj_req r;
  ASSERT_EQ(event(fds[0], VYRHW_KOBJ_CREATE, 0x99, 0, 0, &r), 0);
  ev = r.value;
  for (int i = 1; i < 8; ++i) EXPECT_EQ(event(fds[i], VYRHW_KOBJ_CREATE, 0x99, 0), 0);
  EXPECT_EQ(event(fds[8], VYRHW_KOBJ_CREATE, 0x99, 0), VYRHW_KOBJ_FULL_MEMBERS);
  EXPECT_EQ(event(fds[8], VYRHW_KOBJ_SET, ev, 0), VYRHW_KOBJ_INVALID) << "not a member";
  hd::close(fds[3]);  // the release frees a membership
  EXPECT_EQ(sem_id(fds[8], 0x99, 1), id);
  EXPECT_EQ(event(fds[8], VYRHW_KOBJ_CREATE, 0x99, 0), 0);
  for (int i = 0; i < 9; ++i) {
    if (i != 3) hd::close(fds[i]);
  }
  EXPECT_EQ(lld_sem_table()[id - 1].kind, -1);
  EXPECT_EQ(lld_event_table()[ev - 1].state, -1);
}

struct Shared {
  uint32_t key;
  int to_child[2];
  int to_parent[2];
};

// Joins the semaphore the parent created and gives it one count.
int child_unlocks(void* ctx) {
  auto* s = static_cast<Shared*>(ctx);
  int fd = hd::open(kDev, O_RDWR);
  int id = sem_id(fd, s->key, 0);
  if (id < 1) return 10;
  if (sem(fd, VYRHW_KOBJ_UNLOCK, id, 0) != 0) return 11;
  hd::close(fd);
  return 0;
}

// Locks the parent's mutex, reports, and ends without unlocking or closing.
int child_holds_and_dies(void* ctx) {
  auto* s = static_cast<Shared*>(ctx);
  int fd = hd::open(kDev, O_RDWR);
  int id = sem_id(fd, s->key, VYRHW_SEM_MUTEX);
  char c = sem(fd, VYRHW_KOBJ_LOCK, id, 0) == 0 ? 'L' : 'F';
  if (write(s->to_parent[1], &c, 1) != 1) return 12;
  if (read(s->to_child[0], &c, 1) != 1) return 13;
  return 0;
}

TEST(Semaphores, SharedWithAForkedProcess) {
  TestMachine m;
  ASSERT_EQ(m.load_result(), 0);
  int fd = hd::open(kDev, O_RDWR);
  Shared s = {0x5151, {-1, -1}, {-1, -1}};
  int id = sem_id(fd, s.key, 0);
  ASSERT_EQ(sem(fd, VYRHW_KOBJ_LOCK, id, 0), VYRHW_KOBJ_TIMEOUT);
  ASSERT_EQ(vyrtest::run_in_child(child_unlocks, &s), 0);
  EXPECT_EQ(sem(fd, VYRHW_KOBJ_LOCK, id, 0), 0) << "the child's unlock counts here";
  hd::close(fd);
}

TEST(Semaphores, AProcessThatDiesHoldingAMutexFreesItAndWakesTheWaiter) {
  TestMachine m;
  ASSERT_EQ(m.load_result(), 0);
  int fd = hd::open(kDev, O_RDWR);
  Shared s = {0x6262, {-1, -1}, {-1, -1}};
  ASSERT_EQ(pipe(s.to_child), 0);
  ASSERT_EQ(pipe(s.to_parent), 0);
  int id = sem_id(fd, s.key, VYRHW_SEM_MUTEX);
  const lld_sem_entry& e = lld_sem_table()[id - 1];
  std::atomic<int> child_status{-100};
  std::thread child([&] { child_status = vyrtest::run_in_child(child_holds_and_dies, &s); });
  char c = 0;
  ASSERT_EQ(read(s.to_parent[0], &c, 1), 1);
  ASSERT_EQ(c, 'L');
  EXPECT_EQ(e.count, 0);

  std::atomic<int> result{-100};
  std::thread waiter([&] { result = sem(fd, VYRHW_KOBJ_LOCK, id, -1); });
  until_sleeping(&e.wq);
  ASSERT_EQ(write(s.to_child[1], "x", 1), 1);  // the child ends holding the mutex
  child.join();
  EXPECT_EQ(child_status.load(), 0);
  hk_reap_dead_processes();  // the watcher would do the same within its period
  waiter.join();
  EXPECT_EQ(result.load(), 0);
  EXPECT_EQ(e.users[1], reinterpret_cast<hk_file*>(-1)) << "the dead member is gone";
  EXPECT_EQ(e.count, 0) << "now held by the waiter";
  for (int p : {s.to_child[0], s.to_child[1], s.to_parent[0], s.to_parent[1]}) close(p);
  hd::close(fd);
}

TEST(Events, SetResetAndAutoResetWaits) {
  TestMachine m;
  ASSERT_EQ(m.load_result(), 0);
  int fd = hd::open(kDev, O_RDWR);
  vyrhw_kobj_req r;
  ASSERT_EQ(event(fd, VYRHW_KOBJ_CREATE, 0x484B0101, 0, 0, &r), 0);
  int id = r.value;
  const lld_event_entry& e = lld_event_table()[id - 1];
  // {op, auto-reset, result, state after}
  // clang-format off
  const int steps[][4] = {
      {VYRHW_KOBJ_WAIT, 0, VYRHW_KOBJ_TIMEOUT, 0},
      {VYRHW_KOBJ_SET, 0, 0, 1},
      {VYRHW_KOBJ_SET, 0, 0, 1},
      {VYRHW_KOBJ_WAIT, 0, 0, 1},   // without auto-reset it stays set
      {VYRHW_KOBJ_WAIT, 1, 0, 0},   // auto-reset consumes the set state
      {VYRHW_KOBJ_WAIT, 1, VYRHW_KOBJ_TIMEOUT, 0},
      {VYRHW_KOBJ_SET, 0, 0, 1},
      {VYRHW_KOBJ_RESET, 0, 0, 0},
  };
  // clang-format on
  for (const auto& s : steps) {
    EXPECT_EQ(event(fd, static_cast<uint32_t>(s[0]), id, 0, s[1]), s[2]) << "op " << s[0];
    EXPECT_EQ(e.state, s[3]) << "op " << s[0];
  }
  // A waiter is woken by the set, and its auto-reset leaves the event clear.
  std::atomic<int> result{-100};
  std::thread waiter([&] { result = event(fd, VYRHW_KOBJ_WAIT, id, -1, 1); });
  until_sleeping(&e.wq);
  EXPECT_EQ(event(fd, VYRHW_KOBJ_SET, id, 0), 0);
  waiter.join();
  EXPECT_EQ(result.load(), 0);
  EXPECT_EQ(e.state, 0);
  EXPECT_EQ(event(fd, VYRHW_KOBJ_LOCK, id, 0), VYRHW_KOBJ_BAD_OP);
  hd::close(fd);
  EXPECT_EQ(e.state, -1) << "the release removed the last member";
}

}  // namespace
