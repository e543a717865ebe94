// The firmware's print, trace and event services (the print levels, the
// print, the assertion and the event log the libraries share are in
// hwaccess/hfw/hfw_debug.h).
//
// Print lines pass a class mask and a minimum level (frame control word 4)
// and go into the trace buffer in video memory, cut into blocks that are
// reported to user space when full (or older than one second) and given
// back when user space has copied them. Register writes and software events
// can be recorded as 16-byte records into an event ring in video memory,
// gated per event id by a mask bitmap.
#pragma once

#include <cstdint>

#include "hwaccess/hfw/hfw_debug.h"
#include "hwaccess/lld/lld_device.h"

// The print classes that exist; the print mask after start.
inline constexpr uint32_t HKD_PRINT_CLASSES = 0x0D36A6BB;

// Event ids of the frame.
inline constexpr uint32_t HKD_EVENT_ASSERT = 0x3806;

uint32_t hki_dlevel(uint32_t level);
void hkd_set_dbg_pdevice(tag_HKD_DEVICE_INFO* info);
tag_HKD_DEVICE_INFO* hkd_get_dbg_pdevice();
char* hki_format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
const char* hki_base_file(const char* path);
void hki_assert_eventonly(const char* path, int line);

uint64_t hkd_trace_get_timestamp64();
// The same computation on a given device (the idle task's time base).
uint64_t hkd_timestamp64_of(tag_HKD_DEVICE_INFO* info);

// Configuration from a 0x4324 message (payload from its word 1): each
// answers the payload words it consumed, 0 when it refused.
uint32_t hkd_config_trace_buffer(const uint32_t* payload);       // {offset, size, block size}
uint32_t hkd_config_event_buffer(const uint32_t* payload);       // {offset, size}
uint32_t hkd_config_event_mask_buffer(const uint32_t* payload);  // {offset}

void hkd_trace_buffer_consumed(tag_HKD_DEVICE_INFO* info, uint32_t bytes);
void hkd_flush_trace(tag_HKD_DEVICE_INFO* info, uint32_t message_word);
void hkd_check_trace(tag_HKD_DEVICE_INFO* info);
void hkd_log_to_trace(tag_HKD_DEVICE_INFO* info, const char* text, uint32_t length);

void hkd_log_SwEventWithTime(tag_HKD_DEVICE_INFO* info, uint32_t id, uint32_t value, uint32_t ignored,
                             uint32_t time_low, uint32_t time_high);

// A firmware register write: the write, then its register-write event.
void hkd_reg_write(tag_HKD_DEVICE_INFO* info, uint32_t offset, uint32_t value);

// Whether [offset, offset + length) lies inside the device's video memory.
bool hkd_fb_range_ok(tag_HKD_DEVICE_INFO* info, uint32_t offset, uint32_t length);

// Module load: the print, trace and event services start afresh.
void hkd_dbg_module_init();
