// The firmware's debug services as the video firmware libraries and the
// firmware frame both call them: the print level words, the print and the
// assertion, and the event log of register writes and software events. The
// frame's trace (hwaccess/hkd/dbg) serves them.
#pragma once

#include <cstdint>

#include "hwaccess/lld/lld_device.h"

// Print level words: bits 28-31 the level, bits 0-27 the classes.
inline constexpr uint32_t HKD_PRINT_CHATTER = 0x20000001;
inline constexpr uint32_t HKD_PRINT_INFO = 0x40000001;
inline constexpr uint32_t HKD_PRINT_ERROR = 0x80000001;
inline constexpr uint32_t HKD_PRINT_IRQ_ERROR = 0xA0000001;
inline constexpr uint32_t HKD_PRINT_IRQ_TRACE = 0x80008000;
inline constexpr uint32_t HKD_PRINT_ASSERT = 0xE8000000;
inline constexpr uint32_t HKD_PRINT_FORCED = 1;

int hki_printf(uint32_t level, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void hki_assert(uint32_t level, const char* path, int line, const char* message);

// The event log: a software event (id and value), and a register write
// (register byte offset and the value read back after the write).
void hkd_log_SwEvent(tag_HKD_DEVICE_INFO* info, uint32_t id, uint32_t value);
void hkd_log_RegWriteEvent(tag_HKD_DEVICE_INFO* info, uint32_t offset, uint32_t value);
