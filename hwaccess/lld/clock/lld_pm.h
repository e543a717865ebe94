// Power management: the functional blocks' clocks switched on and off for
// user processes (ioctl 0x2D), counting per process who still needs each
// clock; the XCLK power saving, which puts the chip and its memory to sleep
// until a wake condition is met (ioctl 0x2A); and data-cache maintenance
// over address ranges (ioctl 0x2C and the audio post-processing).
#pragma once

#include <cstdint>

#include "hwaccess/lld/lld_device.h"
#include "hwaccess/uapi/hwaccess_ioctl.h"

// Module load: the usage table from the clocks found on, the demodulator's
// power registers and the analogue video PLL powered down.
void PmInit(tag_HKD_DEVICE_INFO* info);
// Releases (release 1, power saving on) or requests (0) the blocks of the
// 64-bit mask for the calling process. The masks {-3, -1} and {-2, -1}
// enter and leave the deferred mode, in which only four saved PLL words
// change until the leaving call writes them.
void PmPowerSaving(tag_HKD_DEVICE_INFO* info, uint32_t release, uint32_t mask_low, uint32_t mask_high, uint32_t splash);
// The release of a client's file: every block it holds is released.
void PmProcessExit(tag_HKD_DEVICE_INFO* info, hk_file* client);

// Cache maintenance of the 16-byte lines from the address aligned down to
// below address + length: invalidate without write-back, or write back and
// invalidate. A range that wraps the address space does nothing.
void invalidate_data_cache(uint32_t address, uint32_t length);
void flush_data_cache(uint32_t address, uint32_t length);

// ioctl 0x2A on the kernel's copy of {delay unit, wake table}: the index of
// the wake condition that ended the low-power state, or -1 (no video memory
// for the code area, a wake table that could never wake the set, or on the
// host a wake-up that did not come).
int32_t lld_xclk_power_saving(tag_HKD_DEVICE_INFO* info, vyrhw_xclk_req* req);

// The sequence itself, on a checked wake table of at most 8 entries
// {address, mask, size} ended by an address of 0.
int32_t xclk_shutdown(tag_HKD_DEVICE_INFO* info, void* code_area, const uint32_t* wake_table, uint32_t delay_unit,
                      uint32_t small_chip);

// ---- Limits and the state tests read ---------------------------------------------------

inline constexpr uint32_t PM_PROCESS_SLOTS = 8;
inline constexpr uint32_t PM_FREE_SLOT = 0xFFFFFFFFu;
inline constexpr uint32_t PM_ON_AT_START = 0xFFFFFFF0u;
// The largest delay unit accepted (busy-wait rounds per unit).
inline constexpr uint32_t XCLK_MAX_DELAY_UNIT = 1000;
inline constexpr uint32_t XCLK_WAKE_ENTRIES = 8;
// On the host the processor does not stop: a wake condition that is still
// not met after this many failed tests ends the sleep with -1.
inline constexpr uint32_t XCLK_HOST_FAILED_TESTS = 1000000;

struct PmUsageSlot {
  uint32_t count;
  uint32_t process;  // the client's file; PM_FREE_SLOT or PM_ON_AT_START
};
// The usage slots of a block (0-63), or null for a block without a clock.
const PmUsageSlot* lld_pm_usage(uint32_t block);
bool lld_pm_deferred();
// 16-byte lines the cache maintenance has walked since load.
uint64_t lld_pm_cache_lines();
