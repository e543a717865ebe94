// Firmware messaging: the user half of the road to the kernel firmware
// frame. Messages are one `HkdMessageWord` and up to 31 payload words,
// posted through the driver (ioctl 0x13). A request that waits for its
// answer takes a reply slot (1..15 per component, shared by all processes
// of the chip through HWLFramex), the process's reply thread reads the
// replies from its class-2 notification queue and wakes the waiting caller
// through a named kernel event. Payloads too large for the post record
// travel as a trap record in video memory.
#pragma once

#include <cstdint>

#include "tvapp/chiplib/fw/hwl_context.h"

// HkdMessageWord fields.
inline constexpr uint32_t kHkdPayloadFlag = 0x80000000u;
inline constexpr uint32_t kHkdSlotMask = 0x78000000u;
constexpr uint32_t HkdMsgSlot(uint32_t w) { return (w >> 27) & 0xF; }
constexpr uint32_t HkdMsgComponent(uint32_t w) { return (w >> 21) & 0x3F; }
constexpr uint32_t HkdMsgCommand(uint32_t w) { return (w >> 5) & 0xFFFF; }
constexpr uint32_t HkdMsgLength(uint32_t w) { return w & 0x1F; }
constexpr uint32_t HkdMessageWord(bool payload, uint32_t component, uint32_t command, uint32_t length) {
  return (payload ? kHkdPayloadFlag : 0u) | (component & 0x3F) << 21 | (command & 0xFFFF) << 5 | (length & 0x1F);
}

// Frame commands the library sends (component 0, slot 0).
inline constexpr uint32_t FRAMEHKD_COMM_TEST_WORD = 0x80086421;
inline constexpr uint32_t FRAMEHKD_CONFIG_SET_WORD = 0x80086481;
inline constexpr uint32_t FRAMEHKD_CONFIG_SET_EVENT_WORD = 0x80086483;
inline constexpr uint32_t FRAMEHKD_CONFIG_SET_TRACE_WORD = 0x80086484;
inline constexpr uint32_t FRAMEHKD_CONFIG_CLEAR_WORD = 0x800864A1;
inline constexpr uint32_t FRAMEHKD_TRACE_CONSUMED_WORD = 0x80086541;
inline constexpr uint32_t FRAMEHKD_DEBUG_LEVEL_WORD = 0x80086561;
inline constexpr uint32_t FRAMEHKD_TRAP_WORD = 0x800865C1;
inline constexpr uint32_t FRAMEHKD_TRAP_REPLY_WORD = 0x000865C0;
inline constexpr uint32_t FRAMEHKD_STACK_MASK_WORD = 0x800865E1;
inline constexpr uint32_t FRAMEHKD_EXEC_MASK_WORD = 0x80086601;
inline constexpr uint32_t FRAMEHKD_LATENCY_MASK_WORD = 0x80086621;
inline constexpr uint32_t FRAMEHKD_HITMISS_MASK_WORD = 0x80086641;
inline constexpr uint32_t FRAMEHKD_GET_TIMER_REGS_WORD = 0x00086660;
inline constexpr uint32_t FRAMEHKD_TIMER_REGS_REPLY_WORD = 0x80086662;

inline constexpr uint32_t kHkdLoopbackPattern = 0x12345678;
inline constexpr uint32_t kHkdCommTestPattern = 0xAA55AA55;
inline constexpr int kHkdMaxPending = 16;

// Kernel object names of the messaging.
constexpr uint32_t HkdMsgSemKey(uint32_t chip) { return 0x68776C00u | chip; }
constexpr uint32_t HkdReplyEventKey(uint32_t tag) { return 0x484B0000u | tag; }

// Posts one message: kind flag < 0 loops it back through the driver's
// class-2 queues, else it goes to the firmware. 1 null context or missing
// payload, 32 payload flag with length 0, 13 post failed, else 0.
int FwHki_Post(HwlProcessContext* context, uint32_t word, const uint32_t* payload, int32_t kind_flag);
// Fire-and-forget to the firmware.
int FwHki_Send(HwlProcessContext* context, uint32_t word, const uint32_t* payload);
// Send and wait: *reply_word holds the expected reply word on entry and the
// received one on return; the reply buffer receives its payload. Time-out
// in milliseconds, -1 waits for ever. The calling thread can be cancelled
// (deleted) only in the wait for the reply; the request is then taken back
// before the thread's stack goes, its slot kept for the late reply.
int FwHki_SendReceive(HwlProcessContext* context, uint32_t word, const uint32_t* payload, uint32_t* reply_word,
                      void* reply_buffer, int32_t timeout_ms);
int FwHki_SendWait(HwlProcessContext* context, uint32_t word, const uint32_t* payload, uint32_t* reply_word,
                   void* reply_buffer, int32_t timeout_ms, int32_t kind_flag);
// Payloads over 31 words, through a trap record in video memory.
int FwHki_SendLargePayload(HwlProcessContext* context, uint32_t word, const void* payload, uint32_t length);

// 1 when messaging is up, 0 when not.
int FwHkdInit(HwlProcessContext* context);
void FwHkdCleanup(HwlProcessContext* context);

void FwHkdGetTimestampingTimer(HwlProcessContext* context);
uint64_t FwHkdReadTimestamp(HwlProcessContext* context);

int FwDbg_HKDCommTest(HwlProcessContext* context);
int Hwl_HKDCommTest(HwlProcessContext* context);

// Auto-event buffers (first opener of the chip); their release by the last
// user of the chip.
int FwHkdAllocAutoEventBuffers(HwlProcessContext* context);
void FwHkdFreeAutoEventBuffers(HwlProcessContext* context);
int FwHkd_GetAutoEventBuffer(HwlProcessContext* context, uint32_t* offset, uint32_t* size);
int FwHkd_GetAutoEventMaskBuffer(HwlProcessContext* context, uint32_t* offset);
