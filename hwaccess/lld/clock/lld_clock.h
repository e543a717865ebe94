// The chip's clock frequencies as the driver, the buses and user space see
// them (memory clock, XCLK, MIPS core clock), and the indirect access to the
// PLL registers through the PLL index (0x8) and data (0xC) registers.
#pragma once

#include <cstdint>

#include "hwaccess/lld/lld_device.h"

// PLL register `index` (0-255), read or written as one atomic register batch.
uint32_t lld_pllr(tag_HKD_DEVICE_INFO* info, uint32_t index);
int lld_pllw(tag_HKD_DEVICE_INFO* info, uint32_t index, uint32_t value);

// The board's reference clock: the strap register at 0x48 can override the
// boot loader's value (bit 6: 66 MHz with bit 14 or 15, else 33 MHz).
uint32_t lld_get_board_reffreq(tag_HKD_DEVICE_INFO* info);

// XCLK in Hz, or 0 when the PLL cannot be read.
uint32_t lld_GetXClock(tag_HKD_DEVICE_INFO* info);
// Memory clock in Hz, or 0xFFFFFFFF when it cannot be worked out.
uint32_t lld_GetMClock(tag_HKD_DEVICE_INFO* info);
// MIPS core clock in Hz.
uint32_t lld_GetMipsPllFreq(tag_HKD_DEVICE_INFO* info);
uint32_t lld_get_bsp_version();
