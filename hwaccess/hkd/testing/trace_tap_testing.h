// A test's view of the firmware's print lines: a trace buffer high in video
// memory, above what the chip library partitions, that no one consumes, so
// its blocks fill in order and their text can be read back in one piece.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "hwaccess/hkd/dbg/hkd_dbg.h"
#include "hwaccess/hkd/frame/hkd_frame.h"
#include "hwaccess/lld/lld_device.h"

namespace hkdtest {

inline constexpr uint32_t kTapOffset = 0x0E000000;
inline constexpr uint32_t kTapSize = 4u << 20;
inline constexpr uint32_t kTapBlock = 16384;

// Starts the buffer afresh with every print class at every level (call
// with the CPU held).
inline void tap_start() {
  std::memset(const_cast<uint8_t*>(vyr_dev.fb_base) + kTapOffset, 0, kTapSize);
  const uint32_t p[3] = {kTapOffset, kTapSize, kTapBlock};
  hkd_config_trace_buffer(p);
  g_hkd_device_state.frame[HKD_FW_CONFIG] |= HKD_CFG_TRACE_BUFFER | HKD_CFG_PRINT_TO_TRACE;
  g_hkd_device_state.frame[HKD_FW_PRINT_MASK] = HKD_PRINT_CLASSES;
}

// Everything printed since the start.
inline std::string tap_text() {
  const char* at = reinterpret_cast<const char*>(const_cast<const uint8_t*>(vyr_dev.fb_base) + kTapOffset);
  return std::string(at, strnlen(at, kTapSize));
}

inline size_t tap_count(const std::string& needle) {
  const std::string text = tap_text();
  size_t n = 0;
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
  return n;
}

}  // namespace hkdtest
