// The real-time clock: the set's calendar time kept in software, carried
// forward from the last time it was set by the ticks of the chip's
// free-running 64-bit counter. User space sets and reads it through
// ioctl 0x2F; other kernel code may call RtcOperation too.
#pragma once

#include <cstdint>

#include "hwaccess/lld/lld_device.h"
#include "hwaccess/uapi/hwaccess_ioctl.h"

// The request record (0x2F), 36 bytes of 32-bit words.
struct RtcRequest {
  uint32_t operation;  // 1 initialise, 2 re-anchor, 3 nothing, 4 set, 5 read
  uint32_t device;
  uint32_t year;
  uint32_t month;  // 0 = January .. 11
  uint32_t day;    // day of the month, from 0
  uint32_t hour;
  uint32_t minute;
  uint32_t second;
  uint32_t result;  // 0 success, 1 failure
};
static_assert(sizeof(RtcRequest) == sizeof(vyrhw_rtc_req) && sizeof(RtcRequest) == 36);
static_assert(offsetof(RtcRequest, year) == 8 && offsetof(RtcRequest, second) == 28);
static_assert(offsetof(RtcRequest, result) == 32);

enum : uint32_t {
  RTC_OP_INIT = 1,
  RTC_OP_ANCHOR = 2,
  RTC_OP_NONE = 3,
  RTC_OP_SET = 4,
  RTC_OP_READ = 5,
};

// Module load: the clock starts at the initialise operation's date.
void lld_rtc_init();
// The wall time of a device: the complement of the down-counter (0 reads
// as 1).
uint64_t GetWallTime(int device);
// Runs one operation with local interrupts off: the result (also in the record).
int RtcOperation(vyrhw_rtc_req* req);
// Called by the heartbeat handler; does nothing.
void RtcHeartBeat(tag_HKD_DEVICE_INFO* info);
