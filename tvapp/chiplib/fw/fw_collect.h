// Unsolicited firmware messages and firmware traces. The firmware sends
// messages of its own accord (slot 0, message class 4): components register
// a callback for a message word under a mask in the chip's shared collect
// table, and one collecting thread per process, running while the process
// has registrations, hands each message to its callback. On it rests the
// collection of the firmware's trace buffer: the library lends the firmware
// a buffer in video memory, gets reports of filled blocks, hands the bytes
// to the application's consumer and gives the blocks back.
#pragma once

#include <cstdint>

#include "tvapp/chiplib/fw/hwl_context.h"

// Kernel object names.
constexpr uint32_t HkiCollectEnableMutexKey(uint32_t chip) { return 0x68776C08u | chip; }
constexpr uint32_t HkiCollectSemKey(uint32_t chip) { return 0x68776C04u | chip; }
inline constexpr uint32_t kHkdEndOfTracesEventKey = 0x484C484B;

// The trace reports of the firmware (FRAMEHKD_TRACE_INFO, 0x4328/0x4329).
inline constexpr uint32_t kHkdTraceInfoWord = 0x80086503;
inline constexpr uint32_t kHkdTraceInfoMask = 0x001FFFC0;
inline constexpr uint32_t kHkdTraceBlockBytes = 8192;
// Firmware configuration bits.
inline constexpr uint32_t kHkdConfigPrintToTrace = 0x80000000;
inline constexpr uint32_t kHkdConfigTraceBuffer = 0x40000000;
inline constexpr uint32_t kHkdDebugWordOpen = 0x08000000;

int FwHki_CollectEnable(HwlProcessContext* context, uint32_t word, uint32_t mask, HwlCollectCallback callback,
                        void* user_data);
int FwHki_CollectDisable(HwlProcessContext* context, uint32_t word);
int FwHkiCollectInit(HwlProcessContext* context);
void FwCollectCleanup(HwlProcessContext* context);
// Last user of the chip: lists the registrations still active, stops the
// collection and frees every entry.
void FwHkiCollectReleaseAll(HwlProcessContext* context);

int Hwl_HKDTraceEnable(HwlProcessContext* context, uint32_t size, HwlTraceConsumer consumer, void* user_data);
int Hwl_HKDTraceDisable(HwlProcessContext* context);
int Hwl_HKDTraceFlush(HwlProcessContext* context);
int FwDbg_HKDTraceFlush(HwlProcessContext* context);
int CleanupHKDTracing(HwlProcessContext* context);

int FwDbg_HKDSetDebugLevel(HwlProcessContext* context, uint32_t debug_word);
int Hwl_HKDSetDebugLevel(HwlProcessContext* context, uint32_t debug_word);
// kind 0 execution, 1 stack, 2 latency, 3 hit/miss mask.
int FwDbg_HKDToggleDebugFlag(HwlProcessContext* context, uint32_t bit, uint32_t kind);
int Hwl_HKDToggleDebugFlag(HwlProcessContext* context, uint32_t bit, uint32_t kind);
