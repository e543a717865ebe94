// What the video firmware libraries share: the calling convention (device
// information first), the result codes of the enhancement libraries, the
// engine, plane and direction arguments, and register access with the
// firmware's register-write event log.
//
// The libraries keep their state in file-scope statics, take no lock, never
// sleep and never allocate; their callers serialise them.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>

#include "hwaccess/hfw/hfw_debug.h"
#include "hwaccess/lld/lld_device.h"
#include "hwaccess/lld/lld_regs.h"

// Video engine selector (second argument of the video libraries).
enum HFW_VE_NAME : uint32_t {
  HFW_VE_0 = 0,
  HFW_VE_1 = 1,
  HFW_VE_2 = 2,
  HFW_VE_3 = 3,
};

// Plane groups of the overlay's video path, and directions.
inline constexpr uint32_t P1 = 0;   // luma
inline constexpr uint32_t P23 = 1;  // the two chroma planes
inline constexpr uint32_t HFW_DIR_HORIZONTAL = 0;
inline constexpr uint32_t HFW_DIR_VERTICAL = 1;

// Results of the enhancement and noise-table libraries.
inline constexpr int HFW_OK = 0;
inline constexpr int HFW_NULL_POINTER = 1;
inline constexpr int HFW_OUT_OF_RANGE = 2;
inline constexpr int HFW_NOT_INITIALISED = 3;

// Mask of a field of `width` bits at bit `shift`.
constexpr uint32_t hfw_field_mask(uint32_t shift, uint32_t width) {
  return (width >= 32 ? 0xFFFFFFFFu : ((1u << width) - 1u)) << shift;
}

// Register access through the aperture (the device information's register
// window), by byte offset.
inline uint32_t hfw_reg_read(tag_HKD_DEVICE_INFO* dev, uint32_t offset) { return lld_rd32(dev->regbase, offset); }

// Writes a whole register, reads it back and logs the value read back.
inline void hfw_reg_write(tag_HKD_DEVICE_INFO* dev, uint32_t offset, uint32_t value) {
  lld_wr32(dev->regbase, offset, value);
  hkd_log_RegWriteEvent(dev, offset, lld_rd32(dev->regbase, offset));
}

// Read, clear the field, merge the value cut to the field's width, write,
// read back and log.
inline void hfw_reg_write_field(tag_HKD_DEVICE_INFO* dev, uint32_t offset, uint32_t shift, uint32_t width,
                                uint32_t value) {
  uint32_t mask = hfw_field_mask(shift, width);
  uint32_t v = hfw_reg_read(dev, offset);
  hfw_reg_write(dev, offset, (v & ~mask) | ((value << shift) & mask));
}

// A field's value, zero-extended.
inline uint32_t hfw_reg_read_field(tag_HKD_DEVICE_INFO* dev, uint32_t offset, uint32_t shift, uint32_t width) {
  return (hfw_reg_read(dev, offset) & hfw_field_mask(shift, width)) >> shift;
}

// A field's raw value as two's complement of its width.
constexpr int32_t hfw_sign_extend(uint32_t raw, uint32_t width) {
  const uint32_t v = raw & hfw_field_mask(0, width);
  return width < 32 && (v >> (width - 1)) & 1u ? static_cast<int32_t>(v | ~hfw_field_mask(0, width))
                                               : static_cast<int32_t>(v);
}

// Sets or clears the bits of `bits` in one logged write.
inline void hfw_reg_set_bits(tag_HKD_DEVICE_INFO* dev, uint32_t offset, uint32_t bits, bool on) {
  const uint32_t v = hfw_reg_read(dev, offset);
  hfw_reg_write(dev, offset, on ? v | bits : v & ~bits);
}

// The libraries' print formatting: into the library's own buffer, a longer
// text cut at its end; answers the buffer.
inline constexpr uint32_t HFW_PRINT_BUFFER_BYTES = 256;
inline char* hfw_print_vformat(char (&buffer)[HFW_PRINT_BUFFER_BYTES], const char* fmt, va_list ap) {
  if (!fmt) {
    buffer[0] = 0;
    return buffer;
  }
  std::vsnprintf(buffer, sizeof buffer, fmt, ap);
  return buffer;
}
