// Chip interrupts end to end: a status bit raised in the chip model reaches
// the driver's main line, is resolved by the firmware's interrupt core and
// arrives as an interrupt record in the notification queues subscribed to
// its source; the enables follow the subscriptions with per-client counts.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <gtest/gtest.h>

#include "hwaccess/hkd/frame/hkd_frame.h"
#include "hwaccess/hkd/frame/hkd_irq.h"
#include "hwaccess/lld/lld_irq.h"
#include "hwaccess/lld/lld_os.h"
#include "hwaccess/testing/test_machine.h"
#include "hwaccess/uapi/hwaccess_ioctl.h"
#include "platform/chip/chip.h"
#include "platform/chip/models/intc_model.h"
#include "platform/devnode/devnode.h"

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
    if (kio(fd, VYRHWIOC_MSGQ_WAIT, &w) == 0 && w.msg.kind == 1 && w.msg.count == 24) std::memcpy(&n, &w.msg.word, sizeof n);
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
  uint32_t served = hk_irq_count(chip::kMainIrq);
  chip::intc_set_status(kCapture, kBitA);
  EXPECT_EQ(hk_irq_count(chip::kMainIrq), served + 1);
  EXPECT_EQ(chip::reg_peek(kCapture), 0u) << "acknowledged";
  EXPECT_FALSE(chip::intc_main_asserted());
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
  uint32_t served = hk_irq_count(chip::kMainIrq);
  chip::intc_set_status(PCU_INT_STATUS, 0x400000);
  EXPECT_EQ(chip::reg_peek(PCU_INT_STATUS), 0u);
  EXPECT_EQ(hk_irq_count(chip::kMainIrq), served + 1);
  EXPECT_FALSE(c.waiting());
}

TEST(Interrupts, DisablingTheSourceStopsDelivery) {
  TestMachine m(options());
  ASSERT_EQ(m.load_result(), 0);
  Client c;
  ASSERT_EQ(c.subscribe(kCapture, kBitA), 0);
  ASSERT_EQ(c.subscribe(kCapture, kBitA, false), 0);
  EXPECT_EQ(chip::reg_peek(kCaptureEnable), 0u);
  uint32_t served = hk_irq_count(chip::kMainIrq);
  chip::intc_set_status(kCapture, kBitA);
  EXPECT_EQ(hk_irq_count(chip::kMainIrq), served) << "the line stays quiet";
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
  chip::intc_set_status(kCapture, kBitA);
  EXPECT_TRUE(b.waiting());
  ASSERT_EQ(b.subscribe(kCapture, kBitA, false), 0);
  EXPECT_EQ(chip::reg_peek(kCaptureEnable), 0u);
}

TEST(Interrupts, NothingIsDeliveredWhileLocalInterruptsAreOff) {
  TestMachine m(options());
  ASSERT_EQ(m.load_result(), 0);
  Client c;
  ASSERT_EQ(c.subscribe(kCapture, kBitA), 0);
  uint32_t served = hk_irq_count(chip::kMainIrq);
  {
    HkCpu cpu;
    uint32_t st = lld_os_disable_ints();
    chip::intc_set_status(kCapture, kBitA);
    EXPECT_EQ(hk_irq_count(chip::kMainIrq), served);
    EXPECT_EQ(chip::reg_peek(kCapture), kBitA) << "still pending";
    lld_os_restore_ints(st);
    EXPECT_EQ(hk_irq_count(chip::kMainIrq), served + 1);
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
  uint32_t served = hk_irq_count(chip::kMainIrq);
  chip::intc_set_status(kCapture, kBitA);
  EXPECT_EQ(hk_irq_count(chip::kMainIrq), served);
  lld_irq_restore_device_int(&vyr_dev.info, 1);  // switching it on serves what waits
  EXPECT_EQ(hk_irq_count(chip::kMainIrq), served + 1);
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
  chip::intc_set_status(kCapture, kBitA | kBitB);
  ASSERT_TRUE(c.waiting());
  EXPECT_EQ(c.take().status_bits, kBitA);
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
  for (intptr_t c = 1; c <= 8; ++c) EXPECT_EQ(increment_ref_counts(kDecoder0, 0x8, 0, lists, reinterpret_cast<void*>(c)), 0x8u);
  EXPECT_EQ(increment_ref_counts(kDecoder0, 0x8, 0, lists, reinterpret_cast<void*>(9)), 0u);
  EXPECT_EQ(decrement_ref_counts(kDecoder0, 0x8, 0, lists, reinterpret_cast<void*>(9)), 0u) << "unknown client";
  for (intptr_t c = 1; c < 8; ++c) EXPECT_EQ(decrement_ref_counts(kDecoder0, 0x8, 0, lists, reinterpret_cast<void*>(c)), 0u);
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

}  // namespace
