// Kernel OS services of the driver: interrupt state, time, memory, user
// copies, counting locks, wait queues, the current process and the flexbus
// line. Every sleeping service sets current_filp to the no-client
// value while asleep and restores it on waking.
#pragma once

#include <cstdint>

#include "hwaccess/lld/lld_device.h"

uint32_t lld_os_disable_ints();
void lld_os_restore_ints(uint32_t status);
void lld_os_enable_ints();

// Local interrupts off for a scope (the driver's and the firmware's short
// critical sections); nests like the calls it wraps.
class IntsOff {
 public:
  IntsOff() : st_(lld_os_disable_ints()) {}
  ~IntsOff() { lld_os_restore_ints(st_); }
  IntsOff(const IntsOff&) = delete;
  IntsOff& operator=(const IntsOff&) = delete;

 private:
  uint32_t st_;
};

uint32_t lld_get_reffreq(tag_HKD_DEVICE_INFO* info);
void lld_delay();
uint64_t lld_read_timer(tag_HKD_DEVICE_INFO* info);
// The same with explicit counter registers; high_offset 0: the device has
// no high word.
uint64_t lld_read_timer_regs(tag_HKD_DEVICE_INFO* info, uint32_t low_offset, uint32_t high_offset);
// Offsets of the time-stamp counter (set by the interrupt data start).
extern uint32_t lld_timestamp_low_reg;
extern uint32_t lld_timestamp_high_reg;

void* lld_os_malloc(uint32_t size);
void lld_os_free(void* p);
uint32_t lld_os_copy_from_user(void* to, const void* from, uint32_t bytes);
uint32_t lld_os_copy_to_user(void* to, const void* from, uint32_t bytes);

int lld_os_init_lock(lld_os_lock* lock, int32_t count);
int lld_os_get_lock(lld_os_lock* lock);
int lld_os_release_lock(lld_os_lock* lock);

// Holds a lock of the OS services for a scope (a null lock is not taken):
// the device's, a client's, a service's own.
class LldLockGuard {
 public:
  explicit LldLockGuard(lld_os_lock* lock) : lock_(lock) {
    if (lock_) lld_os_get_lock(lock_);
  }
  ~LldLockGuard() {
    if (lock_) lld_os_release_lock(lock_);
  }
  LldLockGuard(const LldLockGuard&) = delete;
  LldLockGuard& operator=(const LldLockGuard&) = delete;

 private:
  lld_os_lock* lock_;
};

hk_file* lld_os_get_usermode_process_id();
int lld_os_signal_detected();

int lld_init_wait_q(lld_wait_q* q);
int lld_check_wait_q(lld_wait_q* q);
int lld_wait_on_q(lld_wait_q* q);
long lld_timeout_wait_on_q(lld_wait_q* q, long ticks);
int lld_wakeup_wait_q(lld_wait_q* q);
int lld_force_wakeup_wait_q(lld_wait_q* q);
void lld_wait_for_interrupt(lld_wait_q* q);
// A message left for a reader that was not asleep for it, and the reader
// having taken every message left (see hk_work_handed).
void lld_os_work_handed(const void* what);
void lld_os_work_taken(const void* what);

void lld_os_request_flexbus_irq();
void lld_os_free_flexbus_irq();
