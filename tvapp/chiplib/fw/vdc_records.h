// The MPEG video decoder's records: the handle record `HwlVdcHandle` (eight
// per process, inside the chip library's process context) and the chip-wide
// instance record `HwlVdcInstance` (eight in the shared frame block, where
// the kernel's clean-up reads the open count and the active flag).
#pragma once

#include <cstddef>
#include <cstdint>

#include "hwaccess/uapi/hwl_framex.h"

struct HwlProcessContext;

// A report callback: (cookie, payload words), result ignored.
using HwlVdcCallback = int (*)(void* cookie, void* payload);

// The last frame information, as decoded from the host's two words.
struct HwlVdcFrameInfo {
  uint32_t code;
  uint32_t word;
  uint32_t buffer_index;  // 255: no frame known
  uint32_t width;
  uint32_t height;
};
static_assert(sizeof(HwlVdcFrameInfo) == 20);

inline constexpr uint32_t kVdcInstances = 8;
inline constexpr uint32_t kVdcReportKinds = 10;  // opcodes 55, 56, 57, 58, 59, 60, 61, 63, 64, 66

struct HwlVdcInstance {
  // The frame-store configuration last accepted.
  uint32_t buffer_count;
  uint32_t max_width;
  uint32_t max_height;
  uint32_t lossy_width;
  uint32_t lossy_height;
  uint32_t store_base;
  uint32_t store_size;  // 0: not configured
  uint32_t user_data_mask;
  uint32_t user_data_buffer;
  uint32_t user_data_size;  // non-zero: user-data reports enabled
  uint32_t reserved10;
  uint32_t extension_ids;
  uint32_t extension_buffer;
  uint32_t extension_size;
  uint32_t reserved14;
  uint32_t open_count;
  uint32_t sharing_mode;
  int32_t si_element;  // -1: none
  uint32_t si_connected;
  uint32_t overlays;
  uint32_t decoding;
  uint32_t chip_word;
  uint32_t data_bytes;
  uint32_t chip;
  uint32_t instance;
  uint32_t reserved25;
  HwlVdcFrameInfo frame;
  uint32_t active;
  uint32_t resource;
  uint32_t luma_base;
  uint32_t chroma_base;
  uint32_t full_width;
  uint32_t full_height;
  uint32_t decimated_width;
  uint32_t decimated_height;
  uint32_t cookie[kVdcReportKinds];
};
static_assert(sizeof(HwlVdcInstance) == kHwlFramexVdcInstances.record_bytes);
static_assert(offsetof(HwlVdcInstance, open_count) == 4 * kHwlVdcOpenCountWord);
static_assert(offsetof(HwlVdcInstance, active) == 4 * kHwlVdcActiveWord);
static_assert(offsetof(HwlVdcInstance, frame) == 4 * 26);
static_assert(offsetof(HwlVdcInstance, cookie) == 4 * 39);

// The chip-wide records: the group flags, then the instance records.
struct HwlVdcChipBlock {
  uint32_t observer[2];
  uint32_t initialised[2];
  uint32_t powered[2];
  HwlVdcInstance instance[kVdcInstances];
};
static_assert(sizeof(HwlVdcChipBlock) == kHwlFramexVdc.record_bytes);
static_assert(offsetof(HwlVdcChipBlock, instance) == kHwlFramexVdcInstances.offset - kHwlFramexVdcGroupWords);

struct HwlVdcHandle {
  uint32_t open_count;
  int32_t instance;  // -1 after the last close
  HwlProcessContext* context;
  uint32_t user_data_enabled;
  uint32_t extension_enabled;
  HwlVdcCallback callback[kVdcReportKinds];  // 55, 56, 57, 60, 58, 59, 61, 63, 64, 66
  uint32_t type_word;
};
static_assert(sizeof(HwlVdcHandle) == 16 * 4);

// The decoder's records of one process.
struct VdcProcessRecords {
  HwlVdcHandle handle[kVdcInstances];
  uint32_t mutex_id;  // the decoder mutex, created on first use
};
