// The stream interface's records of one process: the handle record
// `SiInstance` (one per assigned name), the buffer chains and the
// process's `SiProcessContext`, which sits in the chip library's process
// context. The chip-wide records (`SiChipBlock`, `SiStreamObject`) are in
// the frame block's layout (hwaccess/uapi/hwl_framex.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "hwaccess/uapi/vyr_strmif.h"

struct HwlProcessContext;

// One stream-interface buffer as callers describe it.
struct HWL_SI_BUFFER_INFO {
  uint32_t address;         // process address, or the offset in video memory
  uint32_t length;          // bytes
  uint32_t valid;           // 1: handed to the hardware when streaming starts
  uint32_t continuous;      // 1: part of a ring the hardware keeps using
  int32_t notify_position;  // -1: none
};
static_assert(sizeof(HWL_SI_BUFFER_INFO) == 20);

// An entry of a buffer chain (heap).
struct SiBufferEntry {
  SiBufferEntry* next;
  uint32_t validate_pending;
  HWL_SI_BUFFER_INFO info;
  uint32_t ready_for_conversion;
  uint32_t conversion_running;
};
static_assert(sizeof(SiBufferEntry) == 36);

// One entry of the descriptor table handed to the stream controller as it
// stands: address, length, index (-1 ends the table or marks a removed
// entry), memory kind (0 type 18, 1 type 17, 2 video memory), write flag,
// interrupt point (0x7FFFFFFF none) and the chip's video-memory placement.
using SiElementDescriptor = VyrSiBufferEntry;
inline constexpr uint32_t kSiMaxBuffers = 100;

// The 17-word element configuration, by word.
struct SiElementConfig {
  uint32_t direction;           // 0: 1 the hardware writes the buffers
  uint32_t partner;             // 1: the other element of a FIFO, 0xFFFF none
  uint32_t fifo;                // 2
  uint32_t state;               // 3: 2 after open
  uint32_t zero4;               // 4
  uint32_t burst_code;          // 5: 4 by default
  uint32_t not_continuous;      // 6
  uint32_t paired;              // 7
  uint32_t reverse;             // 8: the instance's reverse transform
  uint32_t fifo_lag;            // 9: 24 bits
  uint32_t zero10;              // 10
  uint32_t write_element;       // 11
  uint32_t throttle_on;         // 12
  uint32_t throttle_pipe;       // 13
  uint32_t throttle_threshold;  // 14: 0xFFFFFF none
  uint32_t element_reverse;     // 15
  uint32_t zero16;              // 16
};
static_assert(sizeof(SiElementConfig) == sizeof(VyrSiElementConfig));
static_assert(offsetof(SiElementConfig, burst_code) == offsetof(VyrSiElementConfig, burst_code));
static_assert(offsetof(SiElementConfig, fifo_lag) == offsetof(VyrSiElementConfig, fifo_lag));
static_assert(offsetof(SiElementConfig, throttle_threshold) == offsetof(VyrSiElementConfig, threshold));

// The notification callback: (handle, side 1 read / 2 write, count, user data).
using HwlSiNotifyCallback = void (*)(void* si, uint32_t side, uint32_t count, uint32_t user_data);

// What a handle points to.
struct SiInstance {
  uint32_t name;
  uint32_t assigned_name;
  uint32_t type_word;  // 0x0E000000
  uint32_t ref_count;  // opens in this process
  HwlProcessContext* context;
  SiBufferEntry* data_chain;
  SiBufferEntry* transform_chain;
  SiElementDescriptor descriptor[kSiMaxBuffers + 1];
  SiElementConfig config;
  uint32_t descriptor_count;
  HwlSiNotifyCallback callback;
  void* callback_handle;
  uint32_t callback_user;
  HwlSiNotifyCallback src_callback;
  void* src_handle;
  uint32_t src_user;
  void* src_settings;
  uint32_t notification_count;
  void* apr[2];
};
static_assert(offsetof(SiInstance, type_word) == 8, "the type word is word 2");
static_assert(offsetof(SiInstance, descriptor) == 28);
static_assert(offsetof(SiInstance, config) == 28 + 101 * 28);
static_assert(sizeof(SiInstance) == (7 + 101 * 7 + 17 + 1 + 3 + 3 + 1 + 1 + 2) * 4);

inline constexpr uint32_t kSiInstances = 129;  // by assigned name; the last is never used

struct SiProcessContext {
  uint32_t irq_queue_id;
  void* conversion_thread;
  uint32_t spare2;
  uint32_t conversion_running;
  uint32_t spare4[2];
  uint32_t conversion_sem;
  SiInstance instance[kSiInstances];
  uint32_t open_count;
  uint32_t mutex_id;
  uint32_t element_map[128];  // the assigned name that owns each element
};
static_assert(offsetof(SiProcessContext, instance) == 28);
static_assert(offsetof(SiProcessContext, element_map) == 28 + kSiInstances * sizeof(SiInstance) + 8);
