// Kernel OS services: interrupt state, the time-stamp counter, user copies,
// counting locks, wait queues and the client around sleeps.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <thread>

#include <gtest/gtest.h>

#include "hwaccess/lld/lld_os.h"
#include "hwaccess/lld/module/lld_irq_lines.h"
#include "hwaccess/testing/test_machine.h"
#include "platform/clock/clock.h"
#include "platform/testing/wait.h"

namespace {

using vyrtest::MachineOptions;
using vyrtest::TestMachine;

int g_handled = 0;
hk_irqreturn_t count_handler(int, void*) {
  ++g_handled;
  return HK_IRQ_HANDLED;
}

TEST(InterruptState, NestedDisableRestoresTheOuterState) {
  TestMachine m;
  ASSERT_EQ(m.load_result(), 0);
  HkCpu cpu;
  ASSERT_EQ(hk_request_irq(200, count_handler, 0, "test", nullptr), 0);
  g_handled = 0;
  uint32_t outer = lld_os_disable_ints();
  EXPECT_EQ(outer & 1u, 1u);
  uint32_t inner = lld_os_disable_ints();
  EXPECT_EQ(inner & 1u, 0u);
  hk_raise_irq(200);
  lld_os_restore_ints(inner);
  EXPECT_EQ(g_handled, 0) << "still off until the outermost restore";
  EXPECT_EQ(hk_status_read() & 1u, 0u);
  lld_os_restore_ints(outer);
  EXPECT_EQ(g_handled, 1) << "the pending line is served once interrupts are back on";
  hk_raise_irq(200);
  EXPECT_EQ(g_handled, 2);
  hk_free_irq(200, nullptr);
}

TEST(InterruptState, EnableClearsTheExceptionBits) {
  TestMachine m;
  ASSERT_EQ(m.load_result(), 0);
  HkCpu cpu;
  hk_status_write(0x1E);
  lld_os_enable_ints();
  EXPECT_EQ(hk_status_read() & 0x1Fu, 1u);
}

TEST(InterruptState, AHandlerRaisedFromAnotherThreadWaitsForTheCpu) {
  TestMachine m;
  ASSERT_EQ(m.load_result(), 0);
  ASSERT_EQ(hk_request_irq(201, count_handler, 0, "test", nullptr), 0);
  g_handled = 0;
  std::atomic<bool> raised{false};
  std::thread t;
  {
    HkCpu cpu;
    uint32_t st = lld_os_disable_ints();
    t = std::thread([&] {
      hk_raise_irq(201);  // blocks until the CPU is free
      raised = true;
    });
    usleep(20000);  // time for a handler that wrongly runs with interrupts off to run
    EXPECT_EQ(g_handled, 0);
    lld_os_restore_ints(st);
  }
  t.join();
  EXPECT_TRUE(raised);
  EXPECT_EQ(g_handled, 1);
  hk_free_irq(201, nullptr);
}

TEST(TimeStamp, ComplementOfTheDownCounter) {
  MachineOptions o;
  o.manual_clock = true;
  TestMachine m(o);
  ASSERT_EQ(m.load_result(), 0);
  HkCpu cpu;
  uint64_t t0 = lld_read_timer(&vyr_dev.info);
  EXPECT_EQ(t0, chip::counter_ticks());
  pc::advance(2ull * 1000000000ull);  // 2 s at 27 MHz
  EXPECT_EQ(lld_read_timer(&vyr_dev.info) - t0, 54000000ull);
  // A counter beyond 32 bits: the high word follows.
  pc::advance(200ull * 1000000000ull);
  uint64_t t = lld_read_timer(&vyr_dev.info);
  EXPECT_EQ(t - t0, 202ull * 27000000ull);
  EXPECT_GT(t >> 32, 0u);
  // A device without the high register answers the low word only.
  EXPECT_EQ(lld_read_timer_regs(&vyr_dev.info, 0x296C, 0), t & 0xFFFFFFFFull);
  EXPECT_EQ(lld_get_reffreq(&vyr_dev.info), 54000000u);
}

TEST(UserCopies, OutsideTheCallersMemoryNothingIsCopied) {
  TestMachine m;
  ASSERT_EQ(m.load_result(), 0);
  char kbuf[32];
  std::memset(kbuf, 'k', sizeof kbuf);
  char ubuf[32] = "user data";
  EXPECT_EQ(lld_os_copy_from_user(kbuf, ubuf, 10), 0u);
  EXPECT_STREQ(kbuf, "user data");
  EXPECT_EQ(lld_os_copy_to_user(ubuf, "reply", 6), 0u);
  EXPECT_STREQ(ubuf, "reply");
  // Unmapped user addresses and kernel memory both refuse the whole copy.
  EXPECT_EQ(lld_os_copy_to_user(reinterpret_cast<void*>(64), "x", 1), 1u);
  EXPECT_EQ(lld_os_copy_from_user(kbuf, reinterpret_cast<void*>(64), 8), 8u);
  uint32_t before = vyr_dev.chip_id;
  uint32_t fake = 0;
  EXPECT_EQ(lld_os_copy_to_user(&vyr_dev.chip_id, &fake, 4), 4u);
  EXPECT_EQ(vyr_dev.chip_id, before);
  // A kernel caller that declares kernel addressing may pass kernel buffers.
  {
    HkKernelAddressing kernel;
    EXPECT_EQ(lld_os_copy_from_user(&fake, &vyr_dev.chip_id, 4), 0u);
  }
  EXPECT_EQ(fake, before);
}

TEST(Locks, CountingLockSleepsWhileNegativeAndHandsOver) {
  TestMachine m;
  ASSERT_EQ(m.load_result(), 0);
  static lld_os_lock lock;  // kernel data lives in kernel memory
  auto* l = static_cast<lld_os_lock*>(hk_kmalloc(sizeof(lld_os_lock)));
  ASSERT_NE(l, nullptr);
  std::atomic<int> stage{0};
  {
    HkCpu cpu;
    EXPECT_EQ(lld_os_init_lock(l, 1), 1);
    EXPECT_EQ(lld_os_get_lock(l), 1);
  }
  std::thread t([&] {
    HkCpu cpu;
    current_filp = reinterpret_cast<hk_file*>(0x1234);
    stage = 1;
    lld_os_get_lock(l);  // sleeps: the count is negative
    stage = current_filp == reinterpret_cast<hk_file*>(0x1234) ? 2 : 3;
    lld_os_release_lock(l);
  });
  ASSERT_TRUE(vyrtest::wait_until([&] { return hk_waitqueue_active(&l->wq); }, "the thread asleep on the lock"));
  {
    HkCpu cpu;
    EXPECT_EQ(stage.load(), 1);
    EXPECT_EQ(l->count, -1);
    // While the other thread sleeps, the driver serves no client.
    EXPECT_EQ(current_filp, lld_no_client());
    lld_os_release_lock(l);
  }
  t.join();
  EXPECT_EQ(stage.load(), 2) << "the sleeper's client is restored";
  EXPECT_EQ(l->count, 1);
  hk_kfree(l);
  (void)lock;
}

TEST(WaitQueues, TimeoutWakeAndSignal) {
  MachineOptions o;
  o.manual_clock = true;
  TestMachine m(o);
  ASSERT_EQ(m.load_result(), 0);
  auto* q = static_cast<lld_wait_q*>(hk_kmalloc(sizeof(lld_wait_q)));
  lld_init_wait_q(q);
  EXPECT_EQ(lld_check_wait_q(q), 0);

  // Time-out: 50 ticks of 10 ms pass on the manual clock.
  std::atomic<long> left{-1};
  std::thread sleeper([&] {
    HkCpu cpu;
    left = lld_timeout_wait_on_q(q, 50);
  });
  ASSERT_TRUE(vyrtest::wait_until([&] { return hk_waitqueue_active(q); }, "the sleeper on the queue"));
  EXPECT_EQ(lld_check_wait_q(q), 1);
  pc::advance(400ull * 1000000ull);
  usleep(20000);  // time for a sleep that wrongly ends early to end
  EXPECT_EQ(left.load(), -1) << "not yet";
  pc::advance(100ull * 1000000ull);
  sleeper.join();
  EXPECT_EQ(left.load(), 0);

  // Woken early: the remaining ticks are answered.
  std::thread sleeper2([&] {
    HkCpu cpu;
    left = lld_timeout_wait_on_q(q, 100);
  });
  ASSERT_TRUE(vyrtest::wait_until([&] { return hk_waitqueue_active(q); }, "the second sleeper on the queue"));
  pc::advance(300ull * 1000000ull);
  {
    HkCpu cpu;
    lld_wakeup_wait_q(q);
  }
  sleeper2.join();
  EXPECT_EQ(left.load(), 70);

  // A signal ends an interruptible sleep.
  std::atomic<bool> done{false};
  std::thread sleeper3([&] {
    HkCpu cpu;
    lld_wait_on_q(q);
    done = lld_os_signal_detected() == 1;
  });
  ASSERT_TRUE(vyrtest::wait_until([&] { return hk_waitqueue_active(q); }, "the interruptible sleeper on the queue"));
  hk_signal_post(getpid());
  sleeper3.join();
  EXPECT_TRUE(done);
  hk_signal_clear(getpid());
  hk_kfree(q);
}

TEST(InterruptLines, TheTableIsRegisteredAndFreed) {
  TestMachine m;
  ASSERT_EQ(m.load_result(), 0);
  for (int irq : {65, 9, 10, 101, 115, 121, 130, 131, 113, 114, 119, 125, 126, 128, 97, 120})
    EXPECT_TRUE(hk_irq_registered(irq)) << irq;
  // The timer line sets its block enable before serving the firmware line.
  chip::reg_poke(0xA34, 0);
  hk_raise_irq(101);
  EXPECT_EQ(chip::reg_peek(0xA34), 0x10u);
  // An I2C line acknowledges its bit in the shared bus status register
  // (PCU_INT_STATUS), and leaves the bus master's bit 16 of GEN_INT_STATUS.
  chip::reg_poke(0xA14, 0x30000);
  chip::reg_poke(0x44, 0x20000);
  hk_raise_irq(114);
  EXPECT_EQ(chip::reg_peek(0xA14), 0x10000u);
  EXPECT_EQ(chip::reg_peek(0x44), 0x20000u);
  hk_raise_irq(126);  // the 2-wire line: bit 0x20000000, not set here
  EXPECT_EQ(chip::reg_peek(0xA14), 0x10000u);
  {
    HkCpu cpu;
    lld_os_free_irq(&vyr_dev.info, &vyr_dev);
  }
  for (int irq : {65, 97, 120}) EXPECT_FALSE(hk_irq_registered(irq)) << irq;
}

}  // namespace
