#include "hwaccess/lld/lld_os.h"

#include "hwaccess/lld/lld_device.h"
#include "hwaccess/lld/lld_regs.h"

uint32_t lld_timestamp_low_reg = 0x296C;
uint32_t lld_timestamp_high_reg = 0x2970;

namespace {

// Every sleep gives other clients the CPU; on waking the driver serves its
// own client again.
class ClientAsleep {
 public:
  ClientAsleep() : saved_(current_filp) { current_filp = lld_no_client(); }
  ~ClientAsleep() { current_filp = saved_; }
  ClientAsleep(const ClientAsleep&) = delete;
  ClientAsleep& operator=(const ClientAsleep&) = delete;

 private:
  hk_file* saved_;
};

}  // namespace

uint32_t lld_os_disable_ints() { return hk_local_irq_save(); }

void lld_os_restore_ints(uint32_t status) { hk_local_irq_restore(status); }

void lld_os_enable_ints() { hk_status_write((hk_status_read() & ~HK_ST_EXL_ERL_KSU) | HK_ST_IE); }

uint32_t lld_get_reffreq(tag_HKD_DEVICE_INFO*) { return hk_boot_ref_freq(); }

void lld_delay() {
  ClientAsleep asleep;
  hk_schedule_yield();
}

uint64_t lld_read_timer_regs(tag_HKD_DEVICE_INFO* info, uint32_t low_offset, uint32_t high_offset) {
  uint32_t st = lld_os_disable_ints();
  uint32_t low = ~lld_rd32(info->regbase, low_offset);
  uint32_t high = high_offset ? ~lld_rd32(info->regbase, high_offset) : 0;
  uint32_t low2 = ~lld_rd32(info->regbase, low_offset);
  if (high_offset && low2 < low) {
    // The low word wrapped between the reads: the high word moved on.
    high = ~lld_rd32(info->regbase, high_offset);
    low = low2;
  }
  lld_os_restore_ints(st);
  return static_cast<uint64_t>(high) << 32 | low;
}

uint64_t lld_read_timer(tag_HKD_DEVICE_INFO* info) {
  return lld_read_timer_regs(info, lld_timestamp_low_reg, lld_timestamp_high_reg);
}

void* lld_os_malloc(uint32_t size) { return hk_kmalloc(size); }
void lld_os_free(void* p) { hk_kfree(p); }

uint32_t lld_os_copy_from_user(void* to, const void* from, uint32_t bytes) {
  return static_cast<uint32_t>(hk_copy_from_user(to, from, bytes));
}

uint32_t lld_os_copy_to_user(void* to, const void* from, uint32_t bytes) {
  return static_cast<uint32_t>(hk_copy_to_user(to, from, bytes));
}

int lld_os_init_lock(lld_os_lock* lock, int32_t count) {
  lock->count = count;
  lock->wakeups = 0;
  hk_init_waitqueue_head(&lock->wq);
  return 1;
}

int lld_os_get_lock(lld_os_lock* lock) {
  uint32_t st = lld_os_disable_ints();
  if (--lock->count < 0) {
    ClientAsleep asleep;
    while (lock->wakeups == 0) hk_sleep_on(&lock->wq, -1, false);
    --lock->wakeups;
  }
  lld_os_restore_ints(st);
  return 1;
}

int lld_os_release_lock(lld_os_lock* lock) {
  uint32_t st = lld_os_disable_ints();
  if (++lock->count <= 0) {
    ++lock->wakeups;
    hk_wake_up(&lock->wq);
  }
  lld_os_restore_ints(st);
  return 1;
}

hk_file* lld_os_get_usermode_process_id() { return current_filp; }

int lld_os_signal_detected() { return hk_signal_pending() ? 1 : 0; }

int lld_init_wait_q(lld_wait_q* q) {
  hk_init_waitqueue_head(q);
  return 0;
}

int lld_check_wait_q(lld_wait_q* q) { return hk_waitqueue_active(q) ? 1 : 0; }

int lld_wait_on_q(lld_wait_q* q) {
  ClientAsleep asleep;
  hk_sleep_on(q, -1, true);
  return 0;
}

long lld_timeout_wait_on_q(lld_wait_q* q, long ticks) {
  ClientAsleep asleep;
  return hk_sleep_on(q, ticks < 0 ? 0 : ticks, true);
}

int lld_wakeup_wait_q(lld_wait_q* q) {
  hk_wake_up_interruptible(q);
  return 0;
}

int lld_force_wakeup_wait_q(lld_wait_q* q) {
  hk_wake_up(q);
  return 0;
}

void lld_wait_for_interrupt(lld_wait_q* q) {
  // Called with interrupts off; the sleep turns them on, and they stay on.
  ClientAsleep asleep;
  hk_sleep_on(q, -1, true);
  lld_os_enable_ints();
}

void lld_os_work_handed(const void* what) { hk_work_handed(what); }
void lld_os_work_taken(const void* what) { hk_work_taken(what); }

void lld_os_request_flexbus_irq() {}
void lld_os_free_flexbus_irq() {}
