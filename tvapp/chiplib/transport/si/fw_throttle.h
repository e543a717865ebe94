// Stream-interface FIFO throttling of the transport-stream processor's
// pipes that a bus-master input feeds (data played from memory): the
// hardware throttling of the pipe and of up to two stream-interface buffers,
// and one throttling thread per bus-master input that watches the FIFO
// levels every 20 ms, works out a leak rate, reports it and hands the levels
// to the caller's callback. The throttle records live in the process
// context; the throttle-active bits of the two inputs in the chip's frame
// block.
#pragma once

#include <cstdint>

#include "tvapp/chiplib/fw/hwl_context.h"

// The leak-rate step runs on chips whose device id lies below this one
// (older than the M423 and the M433).
inline constexpr uint16_t kFwThrottleLeakRateDeviceLimit = 0x4872;
// Data sources of a pipe fed by bus-master input 1 and 2.
inline constexpr uint32_t kFwThrottleSourceBm1 = 512;
inline constexpr uint32_t kFwThrottleSourceBm2 = 1024;

// Starts the throttling of a pipe fed by a bus-master input over handle A
// and/or handle B (null or -1: not used): 0; 3 for a bad context, no pipe
// or no handle; 7 when the pipe is fed by another source; 13 when the
// thread cannot be started; or the failing transport call's result.
int FwThrottleProcedure(HwlProcessContext* context, HWL_HANDLE pipe, HWL_HANDLE handle_a, HWL_HANDLE handle_b,
                        uint32_t unused, HwlThrottleLevelCallback callback, void* user_data);
// Stops it: 0 (also when the input is not throttled); 3, 7, 13, or the
// transport call's result.
int FwThrottleProcedureStop(HwlProcessContext* context, HWL_HANDLE pipe);

// Arms the hardware throttling of the pipe and of one handle's buffer at 90
// per cent of its FIFO: 0 with the buffer index, 7 when the FIFO size cannot
// be had, or the transport call's result.
int FwHdwThrottleEnable(uint32_t device_id, HWL_HANDLE handle, HWL_HANDLE pipe, uint32_t* buffer_index);
// The FIFO size of a chain of buffers in bytes, 0 on any failure.
uint32_t hwlGetSIFifoSize(HWL_HANDLE handle);

// The leak-rate field of bus-master input `input` (0 or 1): bits 16-31 of
// register 0x7010 or 0x7014.
uint32_t FwThrottleGetLeakRate(uint32_t input, uint32_t chip);
void FwThrottleSetLeakRate(uint32_t chip, uint32_t input, uint32_t rate);
