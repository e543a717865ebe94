// The 2-wire slave interface: one owning process places bytes in the
// slave's 32 RAM regions for an outside bus master to read, and reads the
// 16-bit words the outside master writes, which the interrupt collects in a
// ring. Served to user space by ioctl 0x47.
#pragma once

#include <cstdint>

#include "hwaccess/lld/lld_device.h"

struct vyrhw_bus28_req;

inline constexpr uint32_t LLD_2WIRE_RING_WORDS = 1024;  // holds at most 1023 unread words
inline constexpr uint32_t LLD_2WIRE_REGIONS = 32;

enum : uint32_t {
  LLD_2WIRE_NOP = 1,
  LLD_2WIRE_OPEN = 2,
  LLD_2WIRE_CLOSE = 3,
  LLD_2WIRE_READ = 4,
  LLD_2WIRE_WRITE = 5,
  LLD_2WIRE_SET_REGION = 6,
  LLD_2WIRE_CONFIGURE = 7,
};

void I2WireInit(vyr_device* dev);
void I2WireProcessExit(hk_file* client);
void I2WireIsr(void* ctx);
// 0, or -512 when a read was interrupted by a signal; the answer of the
// sub-operation is the record's result word.
int I2WireOperation(vyrhw_bus28_req* req);

// Words the interrupt dropped because the ring was full (since load).
uint32_t lld_2wire_dropped_words();
