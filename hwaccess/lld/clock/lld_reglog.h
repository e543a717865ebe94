// Three debugging services of the driver: the register-access log, a ring
// at a fixed physical address (0xC0000, kept free by the board's memory
// layout) into which user space reports its register accesses, so that it
// can still be read after a hang and a warm restart; the sign-of-life line
// that the heartbeat prints every ten seconds while enabled; and the switch
// of the firmware heartbeat.
#pragma once

#include <cstdint>

#include "hwaccess/lld/lld_device.h"

inline constexpr uint32_t REG_LOG_PHYS = 0xC0000;
inline constexpr uint32_t REG_LOG_ENTRIES = 819;

// One entry of the ring.
struct RegAccessEntry {
  uint32_t sequence;  // a running count over all entries ever written
  uint32_t access;    // bits 28-31 access kind, bits 0-15 register offset
  uint32_t value;
  char function[24];   // at most 23 characters and a terminating zero
  uint32_t check_sum;  // the 32-bit sum of the nine words before it
};
static_assert(sizeof(RegAccessEntry) == 40 && offsetof(RegAccessEntry, check_sum) == 36);
static_assert(REG_LOG_ENTRIES * sizeof(RegAccessEntry) == 32760);

// Access kinds.
enum : uint32_t {
  REG_LOG_W_LLD = 1,
  REG_LOG_R_LLD = 2,
  REG_LOG_R_HKD = 3,
  REG_LOG_W_HKD = 4,
  REG_LOG_W_HWL = 5,
  REG_LOG_R_HWL = 6,
};

// Module load: the log disabled and at entry 0 (the ring itself is kept),
// the sign of life off.
void lld_reglog_init();

// ioctl 0x31: logs {access word, value} for "ioctl_device" once printing
// has started (the first print request enables the log).
void lld_log_registers_access(uint32_t access, uint32_t value);
// The same for a kernel caller naming itself.
void lld_log_register_access_from(uint32_t access, uint32_t value, const char* function);
// ioctl 0x30: prints the ring with the kernel's print, oldest entry first.
void lld_print_reg_access_buff();
// The ring (the kernel's view of its physical memory), or null.
RegAccessEntry* lld_reg_log_ring();

// ioctl 0x48: 1, or 0 when the counter runs too slowly to count
// milliseconds. An enable of 1 starts the lines afresh; another non-zero
// value keeps the start time, 0 stops them.
int lld_sign_of_life_print_en(uint32_t enable);
// The heartbeat's call: a line at once and at every ten-second mark.
void lld_sign_of_life_print(tag_HKD_DEVICE_INFO* info);

// ioctl 0x4A: the firmware heartbeat on (non-zero) or off. Answers 1.
int lld_enable_heart_beat(tag_HKD_DEVICE_INFO* info, uint32_t on);
