// The HDMI CEC line at bit level: a transmit FIFO fed with one timing word
// per bit, two received-word registers, and the block's events, which a
// process waits for. One port (0), shared by up to eight processes. Served
// to user space by ioctl 0x42 and exported to kernel code.
#pragma once

#include <cstdint>

#include "hwaccess/lld/lld_device.h"

struct vyrhw_bus28_req;

inline constexpr int LLD_CEC_SLOTS = 8;
// The block's registers: the system block (physical 0x1E000000, the set's
// uncached kernel addresses 0xBE000000) from 0xC0 on.
inline constexpr uint32_t LLD_SYSBLOCK_PHYS = 0x1E000000;
inline constexpr uint32_t LLD_SYSBLOCK_LEN = 0x10000;

// Timing words: low time in bits 0-7 and high time in bits 8-15 (0.1 ms);
// data bits carry bit 30.
inline constexpr uint32_t LLD_CEC_START_BIT = 0x825;
inline constexpr uint32_t LLD_CEC_ONE = 0x40001206;
inline constexpr uint32_t LLD_CEC_ZERO = 0x4000090F;

enum : uint32_t {
  LLD_CEC_OPEN = 1,
  LLD_CEC_CLOSE = 2,
  LLD_CEC_TRANSMIT = 3,
  LLD_CEC_RECEIVE = 4,
  LLD_CEC_ENABLE = 5,
  LLD_CEC_DISABLE = 6,
  LLD_CEC_WAIT = 7,
};

void CecInit(vyr_device* dev);
void CecProcessExit(hk_file* client);
void CecIsr(void* ctx, uint32_t pending, uint32_t enable);
// 0; the answer of the sub-operation is the record's result word.
int CecOperation(vyrhw_bus28_req* req);
