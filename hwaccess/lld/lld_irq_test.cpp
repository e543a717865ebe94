// Chip interrupts end to end: a status bit raised in the chip model reaches
// the driver's main line, is resolved by the firmware's interrupt core and
// arrives as an interrupt record in the notification queues subscribed to
// its source; the enables follow the subscriptions with per-client counts.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <ostream>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "hwaccess/hkd/frame/hkd_frame.h"
#include "hwaccess/hkd/frame/hkd_irq.h"
#include "hwaccess/lld/door/lld_msg.h"
#include "hwaccess/lld/lld_irq.h"
#include "hwaccess/lld/lld_os.h"
#include "hwaccess/lld/lld_regs.h"
#include "hwaccess/testing/test_machine.h"
#include "hwaccess/uapi/hwaccess_ioctl.h"
#include "platform/chip/chip.h"
#include "platform/chip/models/system/intc_model.h"
#include "platform/clock/clock.h"
#include "platform/devnode/devnode.h"
#include "platform/testing/wait.h"

namespace {

using vyrtest::MachineOptions;
using vyrtest::TestMachine;

constexpr const char* kDev = "/dev/hwaccess0";
constexpr uint32_t kDecoder0 = MPEG_0_INTERRUPT_STATUS;
// The capture block's bits 13 and 14: no firmware routine serves them, so
// they go to user space only.
constexpr uint32_t kCapture = M434_CAP_INT_STATUS;
constexpr uint32_t kCaptureEnable = M434_CAP_INT_ENABLE;
constexpr uint32_t kBitA = 0x2000;
constexpr uint32_t kBitB = 0x4000;

using vyrtest::kio;

MachineOptions options() {
  MachineOptions o;
  o.manual_clock = true;
  o.hwaccess_params = "debug=7";
  return o;
}

// A client of the device with one interrupt queue.
struct Client {
  int fd = -1;
  int32_t queue = -1;
  Client() {
    fd = hd::open(kDev, O_RDWR);
    int32_t w = VYR_MSG_TYPE_INTERRUPT_OCCURRED;
    if (fd >= 0 && kio(fd, VYRHWIOC_MSGQ_CREATE, &w) == 0) queue = w;
  }
  ~Client() {
    if (fd >= 0) hd::close(fd);
  }
  int subscribe(uint32_t reg, uint32_t bits, bool on = true, uint32_t block = 0) {
    vyrhw_msg_activate_irq_req r = {queue, on ? 1u : 0u, block, reg, bits};
    return kio(fd, VYRHWIOC_MSG_ACTIVATE_IRQ, &r);
  }
  bool waiting() { return kio(fd, VYRHWIOC_MSGQ_POLL, static_cast<unsigned long>(queue)) == 0; }
  // The next record (the queue must hold one).
  vyrhw_irq_note take() {
    vyrhw_msgq_wait_req w = {};
    w.queue = queue;
    w.timeout_ms = 0;
    vyrhw_irq_note n = {};
    if (kio(fd, VYRHWIOC_MSGQ_WAIT, &w) == 0 && w.msg.kind == 1 && w.msg.count == 24)
      std::memcpy(&n, &w.msg.word, sizeof n);
    return n;
  }
};

TEST(Interrupts, ASubscribedSourceReachesItsQueueOnce) {
  TestMachine m(options());
  ASSERT_EQ(m.load_result(), 0);
  Client c;
  ASSERT_GE(c.queue, 0);
  ASSERT_EQ(c.subscribe(kCapture, kBitA), 0);
  // Routing: the block's enable and its summary bit in the general enable.
  EXPECT_EQ(chip::reg_peek(kCaptureEnable), kBitA);
  EXPECT_TRUE(chip::reg_peek(HKD_GEN_ENABLE_SIDE0) & 0x100u);
  uint32_t served = hk_irq_count(chip::intc::kMainIrq);
  chip::intc::set_status(kCapture, kBitA);
  EXPECT_EQ(hk_irq_count(chip::intc::kMainIrq), served + 1);
  EXPECT_EQ(chip::reg_peek(kCapture), 0u) << "acknowledged";
  EXPECT_FALSE(chip::intc::main_asserted());
  ASSERT_TRUE(c.waiting());
  vyrhw_irq_note n = c.take();
  EXPECT_EQ(n.block, 0u);
  EXPECT_EQ(n.status_reg, kCapture);
  EXPECT_EQ(n.status_bits, kBitA);
  EXPECT_EQ(n.flag, 1u);
  EXPECT_FALSE(c.waiting()) << "one record per event";
}

TEST(Interrupts, AnUnsubscribedSourceReachesNobody) {
  TestMachine m(options());
  ASSERT_EQ(m.load_result(), 0);
  Client c;
  ASSERT_EQ(c.subscribe(kCapture, kBitA), 0);
  // Another source switched on for the client but subscribed by no queue:
  // the peripheral control unit's bit 22 (an I2C bus).
  vyrhw_int_set_req set = {c.queue, 1, 0, PCU_INT_STATUS, 0x400000};
  ASSERT_EQ(kio(c.fd, VYRHWIOC_INT_SET, &set), 0);
  EXPECT_TRUE(chip::reg_peek(HKD_PCU_ENABLE_SIDE0) & 0x400000u);
  uint32_t served = hk_irq_count(chip::intc::kMainIrq);
  chip::intc::set_status(PCU_INT_STATUS, 0x400000);
  EXPECT_EQ(chip::reg_peek(PCU_INT_STATUS), 0u);
  EXPECT_EQ(hk_irq_count(chip::intc::kMainIrq), served + 1);
  EXPECT_FALSE(c.waiting());
}

TEST(Interrupts, DisablingTheSourceStopsDelivery) {
  TestMachine m(options());
  ASSERT_EQ(m.load_result(), 0);
  Client c;
  ASSERT_EQ(c.subscribe(kCapture, kBitA), 0);
  ASSERT_EQ(c.subscribe(kCapture, kBitA, false), 0);
  EXPECT_EQ(chip::reg_peek(kCaptureEnable), 0u);
  uint32_t served = hk_irq_count(chip::intc::kMainIrq);
  chip::intc::set_status(kCapture, kBitA);
  EXPECT_EQ(hk_irq_count(chip::intc::kMainIrq), served) << "the line stays quiet";
  EXPECT_FALSE(c.waiting());
}

TEST(Interrupts, ASharedBitStaysEnabledUntilTheLastClientLeaves) {
  TestMachine m(options());
  ASSERT_EQ(m.load_result(), 0);
  Client a, b;
  ASSERT_EQ(a.subscribe(kCapture, kBitA), 0);
  ASSERT_EQ(b.subscribe(kCapture, kBitA), 0);
  ASSERT_EQ(a.subscribe(kCapture, kBitA, false), 0);
  EXPECT_EQ(chip::reg_peek(kCaptureEnable), kBitA);
  chip::intc::set_status(kCapture, kBitA);
  EXPECT_TRUE(b.waiting());
  ASSERT_EQ(b.subscribe(kCapture, kBitA, false), 0);
  EXPECT_EQ(chip::reg_peek(kCaptureEnable), 0u);
}

TEST(Interrupts, NothingIsDeliveredWhileLocalInterruptsAreOff) {
  TestMachine m(options());
  ASSERT_EQ(m.load_result(), 0);
  Client c;
  ASSERT_EQ(c.subscribe(kCapture, kBitA), 0);
  uint32_t served = hk_irq_count(chip::intc::kMainIrq);
  {
    HkCpu cpu;
    uint32_t st = lld_os_disable_ints();
    chip::intc::set_status(kCapture, kBitA);
    EXPECT_EQ(hk_irq_count(chip::intc::kMainIrq), served);
    EXPECT_EQ(chip::reg_peek(kCapture), kBitA) << "still pending";
    lld_os_restore_ints(st);
    EXPECT_EQ(hk_irq_count(chip::intc::kMainIrq), served + 1);
  }
  ASSERT_TRUE(c.waiting());
  EXPECT_EQ(c.take().status_bits, kBitA);
  EXPECT_FALSE(c.waiting());
}

TEST(Interrupts, TheMasterSwitchGatesTheMainLine) {
  TestMachine m(options());
  ASSERT_EQ(m.load_result(), 0);
  Client c;
  ASSERT_EQ(c.subscribe(kCapture, kBitA), 0);
  HkCpu cpu;
  EXPECT_EQ(lld_irq_disable_device_int(&vyr_dev.info), 1u);
  EXPECT_EQ(lld_irq_disable_device_int(&vyr_dev.info), 0u);
  uint32_t served = hk_irq_count(chip::intc::kMainIrq);
  chip::intc::set_status(kCapture, kBitA);
  EXPECT_EQ(hk_irq_count(chip::intc::kMainIrq), served);
  lld_irq_restore_device_int(&vyr_dev.info, 1);  // switching it on serves what waits
  EXPECT_EQ(hk_irq_count(chip::intc::kMainIrq), served + 1);
}

TEST(Interrupts, StatusReadsAnswerAtOnceWhileNoProcessCanBeAnInterruptClient) {
  TestMachine m(options());
  ASSERT_EQ(m.load_result(), 0);
  Client c;
  uint32_t client_rec[4] = {};
  EXPECT_EQ(kio(c.fd, VYRHWIOC_INT_ADD_CLIENT, client_rec), VYRHW_EBUSY);
  EXPECT_TRUE(hk_log_contains("lld_irq_user_add_client not implemented!!!.\n"));
  uint32_t status = 0;
  EXPECT_EQ(kio(c.fd, VYRHWIOC_INT_READ, &status), VYRHW_ETIMEDOUT);
  EXPECT_TRUE(hk_log_contains("lld_irq_client valid not implemented!!!.\n"));
}

int child_subscribes_and_dies(void*) {
  int fd = hd::open(kDev, O_RDWR);
  int32_t w = 1;
  if (fd < 0 || kio(fd, VYRHWIOC_MSGQ_CREATE, &w) != 0) return 1;
  vyrhw_msg_activate_irq_req r = {w, 1, 0, kCapture, kBitB};
  if (kio(fd, VYRHWIOC_MSG_ACTIVATE_IRQ, &r) != 0) return 2;
  return (chip::reg_peek(kCaptureEnable) & kBitB) ? 0 : 3;  // ends without closing
}

TEST(Interrupts, AProcessThatEndsDropsItsSubscriptions) {
  TestMachine m(options());
  ASSERT_EQ(m.load_result(), 0);
  Client c;
  ASSERT_EQ(c.subscribe(kCapture, kBitA), 0);
  ASSERT_EQ(vyrtest::run_in_child(child_subscribes_and_dies, nullptr), 0);
  hk_reap_dead_processes();
  EXPECT_EQ(chip::reg_peek(kCaptureEnable), kBitA) << "the child's bit goes, ours stays";
  chip::intc::set_status(kCapture, kBitA | kBitB);
  ASSERT_TRUE(c.waiting());
  EXPECT_EQ(c.take().status_bits, kBitA);
}

// The peripheral enable register that a queue's readiness check reads when
// the queue claims external-bus bits; armed, its read raises the capture
// block's bit A, so the interrupt comes in the middle of the check.
std::atomic<int> g_raise_on_check{0};
uint32_t raise_during_check(void*, uint32_t, uint32_t* stored) {
  if (g_raise_on_check.exchange(0)) chip::intc::set_status(kCapture, kBitA);
  return *stored;
}

TEST(Interrupts, AMessagePushedWhileTheWaiterLooksAtItsQueueEndsTheWait) {
  TestMachine m(options());
  ASSERT_EQ(m.load_result(), 0);
  Client c;
  ASSERT_EQ(c.subscribe(kCapture, kBitA), 0);
  ASSERT_EQ(c.subscribe(LLD_EXT_INT_STATUS, 0x1), 0);
  ASSERT_GE(chip::set_behaviour(chip::kRegWindowPhys + LLD_PCU_INT_ENABLE, raise_during_check, nullptr, nullptr), 0);
  ASSERT_FALSE(c.waiting());
  // The wait is on the manual clock: only a wake-up ends it before the
  // clock moves. Should the message find no sleeper, the clock is moved
  // past the time-out once the wait bound has passed, so that the test ends
  // (and fails).
  std::mutex mx;
  std::condition_variable cv;
  bool done = false;
  const uint64_t before = pc::now_ns();
  std::thread bound([&] {
    std::unique_lock<std::mutex> g(mx);
    if (!cv.wait_for(g, std::chrono::seconds(vyrtest::wait_bound_seconds()), [&] { return done; })) {
      pc::advance(2000000000ull);
    }
  });
  const uint32_t served = hk_irq_count(chip::intc::kMainIrq);
  g_raise_on_check = 1;
  vyrhw_msgq_wait_req w = {};
  w.queue = c.queue;
  w.timeout_ms = 1000;
  const int r = kio(c.fd, VYRHWIOC_MSGQ_WAIT, &w);
  const uint64_t after = pc::now_ns();
  {
    std::lock_guard<std::mutex> g(mx);
    done = true;
  }
  cv.notify_all();
  bound.join();
  EXPECT_EQ(g_raise_on_check.load(), 0) << "the check read the register";
  EXPECT_EQ(hk_irq_count(chip::intc::kMainIrq), served + 1);
  ASSERT_EQ(r, 0);
  ASSERT_EQ(w.msg.kind, 1u);
  vyrhw_irq_note n = {};
  std::memcpy(&n, &w.msg.word, sizeof n);
  EXPECT_EQ(n.status_reg, kCapture);
  EXPECT_EQ(n.status_bits, kBitA);
  EXPECT_EQ(after, before) << "woken by the message, not by the time-out";
  EXPECT_FALSE(c.waiting());
}

// ---- The interrupt core on its own -------------------------------------------

class Core : public ::testing::Test {
 protected:
  Core() : m_(options()) {}
  tag_HKD_DEVICE_INFO* info() { return &vyr_dev.info; }
  TestMachine m_;
  HkCpu cpu_;
};

TEST_F(Core, AudioEnableBitsAreRemapped) {
  EXPECT_EQ(irq_remap_bits(AUD_INT_STATUS, 1u << 7 | 1u << 14 | 1u), 1u << 8 | 1u << 13 | 1u);
  EXPECT_EQ(irq_remap_bits(AUD_INT_ENABLE, 1u << 8 | 1u << 13 | 1u), 1u << 7 | 1u << 14 | 1u);
  EXPECT_EQ(irq_remap_bits(AUD_INT_ENABLE, irq_remap_bits(AUD_INT_STATUS, 0x5D80u)), 0x5D80u);
  EXPECT_EQ(irq_remap_bits(0x44, 0x180u), 0x180u);
}

TEST_F(Core, ANinthClientOnARowIsRefused) {
  HkdIsrList** lists = g_hkd_isr_lists;
  for (intptr_t c = 1; c <= 8; ++c)
    EXPECT_EQ(increment_ref_counts(kDecoder0, 0x8, 0, lists, reinterpret_cast<void*>(c)), 0x8u);
  EXPECT_EQ(increment_ref_counts(kDecoder0, 0x8, 0, lists, reinterpret_cast<void*>(9)), 0u);
  EXPECT_EQ(decrement_ref_counts(kDecoder0, 0x8, 0, lists, reinterpret_cast<void*>(9)), 0u) << "unknown client";
  for (intptr_t c = 1; c < 8; ++c)
    EXPECT_EQ(decrement_ref_counts(kDecoder0, 0x8, 0, lists, reinterpret_cast<void*>(c)), 0u);
  EXPECT_EQ(decrement_ref_counts(kDecoder0, 0x8, 0, lists, reinterpret_cast<void*>(8)), 0x8u) << "the last one";
  EXPECT_EQ(increment_ref_counts(kDecoder0, 0, 0, lists, reinterpret_cast<void*>(1)), 0u);
}

TEST_F(Core, TwoClientsOfBit3AndTheirDisables) {
  void* a = reinterpret_cast<void*>(0x100);
  void* b = reinterpret_cast<void*>(0x200);
  info()->current_client = a;
  hkd_irq_set(info(), kDecoder0, 0x8);
  info()->current_client = b;
  hkd_irq_set(info(), kDecoder0, 0x8);
  hkd_irq_clear(info(), kDecoder0, 0x8);
  EXPECT_EQ(chip::reg_peek(MPEG_0_INTERRUPT_ENABLE) & 0x9u, 0x9u);
  info()->current_client = a;
  hkd_irq_clear(info(), kDecoder0, 0x8);
  EXPECT_EQ(chip::reg_peek(MPEG_0_INTERRUPT_ENABLE) & 0x9u, 0x1u);
}

TEST_F(Core, ADecodeErrorPushesTwoRecords) {
  chip::reg_poke(MPEG_0_INTERRUPT_ENABLE, 0x21);
  chip::reg_poke(0x2050, 0x3);
  chip::reg_poke(kDecoder0, 0x20);
  chip::reg_poke(0x2054, 0x6);
  chip::reg_poke(HKD_GEN_ENABLE_SIDE0, 0x400);
  chip::reg_poke(GEN_INT_STATUS, 0);
  uint32_t st = lld_os_disable_ints();
  EXPECT_NE(resolve_interrupt_events(info(), 0, g_hkd_isr_lists, g_hkd_irq_stacks), 0u);
  lld_os_restore_ints(st);
  HkdIrqResultStack* s = g_hkd_irq_stacks[0];
  ASSERT_EQ(s->count, 2u);
  EXPECT_EQ(s->records[0].status_register, kDecoder0);
  EXPECT_EQ(s->records[0].bits, 0x20u);
  EXPECT_EQ(s->records[1].status_register, 0x2054u);
  EXPECT_EQ(s->records[1].status, 0x6u);
  EXPECT_EQ(s->records[1].bits, 0x2u);
  EXPECT_EQ(chip::reg_peek(0x2054), 0x2u) << "the acknowledgement of the served error bit";
}

TEST_F(Core, AnUnhandledLineIsPrintedAndAnswered) {
  hk_log_clear();
  EXPECT_EQ(hkd_interrupt_handler(info(), 3), 1u);
  EXPECT_TRUE(hk_log_contains("Unhandled IRQ (3)\n"));
}

TEST_F(Core, RoutineTagsOfBlockZeroRows) {
  EXPECT_EQ(hkd_irq_routine_tag(0), 13u);
  EXPECT_EQ(hkd_irq_routine_tag(9), 0x10015u);
  EXPECT_EQ(hkd_irq_routine_tag(12), 20u);
  EXPECT_EQ(hkd_irq_routine_tag(45), 0u);
}

TEST_F(Core, AClientThatLeavesWithBitsHeldIsCleanedUp) {
  void* a = reinterpret_cast<void*>(0x300);
  info()->current_client = a;
  hkd_irq_set_from_lld(info(), kDecoder0, 0x8, 0);
  hkd_irq_set_from_lld(info(), kDecoder0, 0x8, 0);
  hkd_irq_set_from_lld(info(), kDecoder0, 0x20, 0);
  hk_log_clear();
  hkd_irq_clean_after_client(info(), a);
  EXPECT_EQ(chip::reg_peek(MPEG_0_INTERRUPT_ENABLE) & 0x29u, 0x1u);
  HkdIsrListEntry* row = get_isr_list_entry(kDecoder0, 0, g_hkd_isr_lists);
  EXPECT_EQ(row->total[3], 0u);
  EXPECT_EQ(row->cpu_enabled & 0x28u, 0u);
}

// ---- The resolver's steps ----------------------------------------------------------
//
// Each case pokes the chip's status and enable registers, runs a resolver
// with local interrupts off (as the interrupt handler does) and reads the
// result records and the acknowledgements back. Registers outside the
// interrupt controller's model are plain memory, so an acknowledgement
// reads back as the value written.

struct Record {
  uint32_t reg, status, bits;
  bool operator==(const Record& o) const { return reg == o.reg && status == o.status && bits == o.bits; }
};
std::ostream& operator<<(std::ostream& os, const Record& r) {
  return os << std::hex << "{0x" << r.reg << ", 0x" << r.status << ", 0x" << r.bits << "}";
}

class Steps : public Core {
 protected:
  Steps() {
    st_ = lld_os_disable_ints();
    for (uint32_t reg : {0xA28u, 0x40u, 0xA34u, 0xA10u}) chip::reg_poke(reg, 0);
    chip::reg_poke(GEN_INT_STATUS, 0);
  }
  ~Steps() override { lld_os_restore_ints(st_); }
  std::vector<Record> records(uint32_t block = 0) {
    std::vector<Record> out;
    HkdIrqResultStack* s = g_hkd_irq_stacks[block];
    for (uint32_t i = 0; i < s->count; ++i)
      out.push_back({s->records[i].status_register, s->records[i].status, s->records[i].bits});
    return out;
  }
  uint32_t resolve(uint32_t side) { return resolve_interrupt_events(info(), side, g_hkd_isr_lists, g_hkd_irq_stacks); }
  uint32_t st_;
};

TEST_F(Steps, HostWriteDetectionServesTheEnabledFlags) {
  HkdIrqResultStack* s = g_hkd_irq_stacks[0];
  chip::reg_poke(HOST_WRITE_DETECT_FLAGS_STATUS, 0x5);
  chip::reg_poke(0x980, 0x4);
  EXPECT_EQ(resolve_interrupt_events_host_write_detect(info(), 0, g_hkd_isr_lists, s), 0u) << "PCU enable bit 24 clear";
  EXPECT_TRUE(records().empty());
  chip::reg_poke(HKD_PCU_ENABLE_SIDE0, 0x1000000);
  EXPECT_EQ(resolve_interrupt_events_host_write_detect(info(), 0, g_hkd_isr_lists, s), 1u);
  EXPECT_EQ(records(), (std::vector<Record>{{0x984, 0x4, 0x4}}));
  EXPECT_EQ(chip::reg_peek(HOST_WRITE_DETECT_FLAGS_STATUS), 0x4u) << "acknowledged with the served flags";
  EXPECT_EQ(resolve_interrupt_events_host_write_detect(info(), 1, g_hkd_isr_lists, s), 0u)
      << "side 1 has its own enable";
  // Through the main resolver: PCU summary bit 15, PCU status bit 24.
  chip::reg_poke(HOST_WRITE_DETECT_FLAGS_STATUS, 0x4);
  chip::reg_poke(HKD_GEN_ENABLE_SIDE0, 0x8000);
  chip::reg_poke(PCU_INT_STATUS, 0x1000000);
  EXPECT_EQ(resolve(0), 1u);
  EXPECT_EQ(records(), (std::vector<Record>{{0x984, 0x4, 0x4}}));
}

TEST_F(Steps, FlexbusServesItsEnabledBits) {
  HkdIrqResultStack* s = g_hkd_irq_stacks[0];
  chip::reg_poke(HKD_FLEXBUS_STATUS, 0x14);
  chip::reg_poke(0x2BF4, 0);
  EXPECT_EQ(resolve_interrupt_events_flexbus(info(), 0, g_hkd_isr_lists, s), 0u);
  EXPECT_TRUE(records().empty());
  chip::reg_poke(0x2BF4, 0x4);
  EXPECT_EQ(resolve_interrupt_events_flexbus(info(), 0, g_hkd_isr_lists, s), 1u);
  EXPECT_EQ(records(), (std::vector<Record>{{0x2BF8, 0x4, 0x4}}));
  EXPECT_EQ(chip::reg_peek(HKD_FLEXBUS_STATUS), 0x4u);
  // The main resolver reaches it only with PCU status and enable bit 8.
  chip::reg_poke(HKD_FLEXBUS_STATUS, 0x14);
  chip::reg_poke(HKD_GEN_ENABLE_SIDE0, 0x8000);
  chip::reg_poke(HKD_PCU_ENABLE_SIDE0, 0x100);
  chip::reg_poke(PCU_INT_STATUS, 0x100);
  EXPECT_EQ(resolve(0), 1u);
  EXPECT_EQ(records(), (std::vector<Record>{{0x2BF8, 0x4, 0x4}}));
  chip::reg_poke(HKD_PCU_ENABLE_SIDE0, 0x1);  // keeps the summary bit, drops enable bit 8
  chip::reg_poke(PCU_INT_STATUS, 0x101);
  EXPECT_EQ(resolve(0), 0u) << "nothing served in the PCU";
  EXPECT_TRUE(records().empty());
}

TEST_F(Steps, ThePcuStepServesItsOwnSourcesOnly) {
  chip::reg_poke(HKD_GEN_ENABLE_SIDE0, 0x8000);
  chip::reg_poke(HKD_PCU_ENABLE_SIDE0, 0x410001);
  chip::reg_poke(PCU_INT_STATUS, 0x430001);
  EXPECT_EQ(resolve(0), 1u);
  EXPECT_EQ(records(), (std::vector<Record>{{0x0A14, 0x410000, 0x410000}}));
  EXPECT_EQ(chip::reg_peek(PCU_INT_STATUS), 0x20001u) << "write-1-to-clear of the served bits";
}

TEST_F(Steps, ATimerInterruptIsPushedAndAcknowledgedByReloadingTheTimer) {
  HkdIrqResultStack* s = g_hkd_irq_stacks[0];
  // Timer 5 (the scheduler's) runs with its interrupt enabled: let it expire.
  lld_wr32(info()->regbase, HKD_TIMER_CTRL_B, lld_rd32(info()->regbase, HKD_TIMER_CTRL_B) | 0x20u << 20);
  chip::reg_poke(HKD_PCU_ENABLE_SIDE0, 0x10);
  pc::advance(10'000'000);
  ASSERT_EQ(lld_rd32(info()->regbase, TIMER_INTRR_STATS_REG) & 0x20u, 0x20u);
  EXPECT_EQ(resolve_interrupt_events_timer(info(), 0, g_hkd_isr_lists, s), 1u);
  EXPECT_EQ(records(), (std::vector<Record>{{0x2920, 0x20, 0x20}}));
  EXPECT_EQ(lld_rd32(info()->regbase, TIMER_INTRR_STATS_REG) & 0x20u, 0u) << "the reload cleared its status";
  chip::reg_poke(HKD_PCU_ENABLE_SIDE0, 0);
  EXPECT_EQ(resolve_interrupt_events_timer(info(), 0, g_hkd_isr_lists, s), 0u) << "PCU enable bit 4 clear";
  EXPECT_TRUE(records().empty());
}

TEST_F(Steps, TransportInputOneIsResolvedSourceBySource) {
  chip::reg_poke(0x7AD4, 1);
  chip::reg_poke(HKD_GEN_ENABLE_SIDE0, 0x40);
  chip::reg_poke(GEN_INT_STATUS, 0x40);
  chip::reg_poke(0x7964, 0x200);  // side 0's mask of input 1 hides bit 9
  chip::reg_poke(0x7984, 0x800 | 0x300 | 0x800000 | 0x4000000 | 0x40000000 | 0x2 | 0x400);
  chip::reg_poke(0x724C, 0x13);
  chip::reg_poke(0x79C4, 0x3000005);
  chip::reg_poke(0x79B4, 0x6);
  chip::reg_poke(0x7994, 0x1000000);
  chip::reg_poke(0x7478, 0x7);
  chip::reg_poke(0x7488, 0);
  EXPECT_EQ(resolve(0), 1u);
  EXPECT_EQ(records(), (std::vector<Record>{{0x724C, 0x3, 0x3},
                                            {0x7984, 0x100, 0x100},
                                            {0x79C4, 0x3000005, 0x3000005},
                                            {0x79B4, 0x6, 0x6},
                                            {0x79C4, 0x1000000, 0x1000000},
                                            {0x79C4, 0x2000000, 0x2000000},
                                            {0x7994, 0x1000000, 0x1000000},
                                            {0x7478, 0x7, 0x7}}));
  // Both are write-one-to-clear: the served bits are gone, the others stay
  // (of input 1 only bit 8 was served).
  EXPECT_EQ(chip::reg_peek(0x724C), 0x13u & ~0x3u);
  EXPECT_EQ(chip::reg_peek(0x7984), (0x800u | 0x300u | 0x800000u | 0x4000000u | 0x40000000u | 0x2u | 0x400u) & ~0x100u);
  // The gate bit off: the inputs are not looked at; side 1 needs its own bit 7.
  chip::reg_poke(0x7AD4, 0);
  EXPECT_EQ(resolve(0), 1u);
  EXPECT_TRUE(records().empty());
  chip::reg_poke(0x7AD4, 1);
  chip::reg_poke(0x40, 0x40);
  EXPECT_EQ(resolve(1), 1u);
  EXPECT_TRUE(records().empty()) << "side 1 takes bit 7, not bit 6";
}

TEST_F(Steps, StreamsFollowTheirRouteToASide) {
  // Stream 2 routed to side 1: its route bits set, side 1's summary bit 21.
  ASSERT_EQ(hkd_irq_enable(info(), 0x3408, 0x3, 1, 0), 1u);
  EXPECT_EQ(chip::reg_peek(0x34C8) & 0x3u, 0x3u);
  EXPECT_EQ(chip::reg_peek(0x34F4) & 0x3u, 0x3u);
  EXPECT_EQ(chip::reg_peek(HKD_GEN_ENABLE_SIDE1) & 0x300000u, 0x200000u);
  chip::reg_poke(0x3408, 0x3);
  chip::reg_poke(GEN_INT_STATUS, 0x200000);  // the hardware raises side 1's bit
  chip::reg_poke(HKD_GEN_ENABLE_SIDE0, 0x100000);
  EXPECT_EQ(resolve(0), 1u);
  EXPECT_TRUE(records().empty()) << "side 0 does not report a stream routed to side 1";
  EXPECT_EQ(resolve(1), 1u);
  EXPECT_EQ(records(), (std::vector<Record>{{0x3408, 0x3, 0x3}}));
  // With side 0's summary bit pending, side 0 reports every stream that has status.
  chip::reg_poke(0x3408, 0x3);
  chip::reg_poke(0x3400, 0x10);
  chip::reg_poke(GEN_INT_STATUS, 0x100000);
  EXPECT_EQ(resolve(0), 1u);
  EXPECT_EQ(records(), (std::vector<Record>{{0x3400, 0x10, 0x10}, {0x3408, 0x3, 0x3}}));
  // Routing back to side 0 clears the route bits.
  ASSERT_EQ(hkd_irq_enable(info(), 0x3408, 0x1, 0, 0), 1u);
  EXPECT_EQ(chip::reg_peek(0x34C8) & 0x3u, 0x2u);
  EXPECT_NE(chip::reg_peek(HKD_GEN_ENABLE_SIDE0) & 0x100000u, 0u);
}

TEST_F(Steps, TheSummaryMirrorFollowsSideZerosEnables) {
  chip::reg_poke(HKD_SUMMARY_MIRROR, 0);
  chip::reg_poke(HKD_IRQ_DONE, 0);
  ASSERT_EQ(hkd_irq_enable(info(), GEN_INT_STATUS, 0x4, 0, 0), 1u);
  EXPECT_EQ(chip::reg_peek(HKD_SUMMARY_MIRROR), 0x4u);
  EXPECT_EQ(chip::reg_peek(HKD_IRQ_DONE), 1u);
  ASSERT_EQ(hkd_irq_enable(info(), M434_CAP_INT_STATUS, 0x2000, 0, 0), 1u);
  EXPECT_EQ(chip::reg_peek(HKD_SUMMARY_MIRROR), 0x104u) << "the capture block's summary bit joins";
  // An enable of side 1 only leaves the mirror of side 0 as it was.
  chip::reg_poke(HKD_IRQ_DONE, 0);
  ASSERT_EQ(hkd_irq_enable(info(), 0x3408, 0x1, 1, 0), 1u);
  EXPECT_EQ(chip::reg_peek(HKD_SUMMARY_MIRROR), 0x104u);
  // A resolution of a summarised source writes 5.
  chip::reg_poke(GEN_INT_STATUS, 0x4);
  resolve(0);
  EXPECT_EQ(chip::reg_peek(HKD_IRQ_DONE), 5u);
  // Disabling a general source that is summarised drops it from the mirror.
  chip::reg_poke(HKD_IRQ_DONE, 0);
  ASSERT_EQ(hkd_irq_disable(info(), GEN_INT_STATUS, 0x4, 0, 0), 1u);
  EXPECT_EQ(chip::reg_peek(HKD_SUMMARY_MIRROR), 0x100u);
  EXPECT_EQ(chip::reg_peek(HKD_IRQ_DONE), 1u);
  // The capture source's general enable bit stays set, and so does its mirror bit.
  chip::reg_poke(HKD_IRQ_DONE, 0);
  ASSERT_EQ(hkd_irq_disable(info(), M434_CAP_INT_STATUS, 0x2000, 0, 0), 1u);
  EXPECT_EQ(chip::reg_peek(HKD_SUMMARY_MIRROR), 0x100u);
  EXPECT_EQ(chip::reg_peek(HKD_IRQ_DONE), 0u);
}

TEST_F(Steps, BlocksSevenAndEightEnableTheirOwnWordAndOtherBlocksNothing) {
  // The audio and MOD blocks' windows (not mapped on this board): two
  // words each, the enable word second.
  uint32_t audio[2] = {}, mod[2] = {};
  struct Windows {
    tag_HKD_DEVICE_INFO* info;
    volatile uint8_t* mapped[2];
    ~Windows() {
      info->window7 = mapped[0];
      info->window8 = mapped[1];
    }
  } const windows{info(), {info()->window7, info()->window8}};
  info()->window7 = reinterpret_cast<volatile uint8_t*>(audio);
  info()->window8 = reinterpret_cast<volatile uint8_t*>(mod);
  const auto word = [](volatile uint8_t* base) { return lld_rd32(base, 4); };
  for (uint32_t reg : {HKD_SB_ENABLE_SIDE0, HKD_SB_ENABLE_SIDE1, HKD_GEN_ENABLE_SIDE1}) chip::reg_poke(reg, 0);
  // The audio block on side 0: its word, SB bit 8, the general bit 28.
  ASSERT_EQ(hkd_irq_enable(info(), 0, 0x5, 0, 7), 1u);
  EXPECT_EQ(word(info()->window7), 0x5u);
  EXPECT_EQ(word(info()->window8), 0u);
  EXPECT_EQ(chip::reg_peek(HKD_SB_ENABLE_SIDE0), 0x100u);
  EXPECT_NE(chip::reg_peek(HKD_GEN_ENABLE_SIDE0) & 0x10000000u, 0u);
  // The MOD block on side 1: its word, SB bit 9 of side 1.
  ASSERT_EQ(hkd_irq_enable(info(), 0, 0x30, 1, 8), 1u);
  EXPECT_EQ(word(info()->window8), 0x30u);
  EXPECT_EQ(word(info()->window7), 0x5u);
  EXPECT_EQ(chip::reg_peek(HKD_SB_ENABLE_SIDE1), 0x200u);
  EXPECT_EQ(chip::reg_peek(HKD_GEN_ENABLE_SIDE1), 0x10000000u);
  // Every other block has no routing: 0, and nothing written.
  for (uint32_t block : {2u, 3u, 6u, 9u, 21u}) {
    EXPECT_EQ(hkd_irq_enable(info(), 0, 0x80, 0, block), 0u) << block;
    EXPECT_EQ(hkd_irq_disable(info(), 0, 0x5, 0, block), 0u) << block;
  }
  EXPECT_EQ(word(info()->window7), 0x5u);
  EXPECT_EQ(word(info()->window8), 0x30u);
  EXPECT_EQ(chip::reg_peek(HKD_SB_ENABLE_SIDE0), 0x100u);
  EXPECT_EQ(chip::reg_peek(HKD_SB_ENABLE_SIDE1), 0x200u);
  // Disabling clears the block's word on side 0 only.
  EXPECT_EQ(hkd_irq_disable(info(), 0, 0x30, 1, 8), 1u);
  EXPECT_EQ(word(info()->window8), 0x30u);
  EXPECT_EQ(hkd_irq_disable(info(), 0, 0x10, 0, 8), 1u);
  EXPECT_EQ(word(info()->window8), 0x20u);
  EXPECT_EQ(hkd_irq_disable(info(), 0, 0x4, 0, 7), 1u);
  EXPECT_EQ(word(info()->window7), 0x1u);
  EXPECT_EQ(audio[0] | mod[0], 0u) << "the status words are not touched";
}

}  // namespace
