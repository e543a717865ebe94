// The overlay debug printers: with bit 28 + unit (or 24 + reader) of
// register 0x20 set, on device ids 0x4884 and 0x4872, the next programming
// of that unit prints its display-output record (or the reader's
// descriptor) once to the trace and clears the bit.
#pragma once

#include <cstdint>

#include "hwaccess/hkd/ovl/ovl_engine.h"
#include "hwaccess/lld/lld_device.h"

enum OvlPrintedKind : uint8_t { kWord, kByte, kDouble, kPointer };
struct OvlPrintedField {
  const char* name;
  uint16_t offset;
  OvlPrintedKind kind;
};
// A field's value as printed: zero-extended, doubles converted to unsigned.
uint32_t ovl_printed_value(const void* record, const OvlPrintedField& f);
// The display-output fields of the loopback chart: the printer's, less the
// clip window, Muted and AdaptiveDeinterlacingWeaveOnly.
inline constexpr uint32_t OVL_CHART_DISPLAY_FIELDS = 69;
const OvlPrintedField* ovl_chart_display_fields();

void PrintDisplayOutput(const DisplayOutput* record);
void PrintVLBRDescriptor(const VLB0RDescriptor* descriptor);
void DebugPrintDisplayOutput(tag_HKD_DEVICE_INFO* info, const DisplayOutput* record, uint32_t unit, uint32_t window);
void DebugPrintVLBRDescriptor(tag_HKD_DEVICE_INFO* info, const VLB0RDescriptor* descriptor, uint32_t reader,
                              uint32_t second_reader);
