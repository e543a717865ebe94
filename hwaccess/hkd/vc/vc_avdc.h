// The kernel side of the analogue video decoder component (component 8):
// input selection, the analogue sampling clock (PLL 7) by format, by a
// user's timing or by a new horizontal total, the AGC monitor, and the
// formats the capture's mode detection finds, reported to user space.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hwaccess/lld/lld_device.h"

enum : uint32_t {
  AVDC_HKI_MODE_SET = 1,
  AVDC_HKI_FORMAT_SET = 2,
  AVDC_HKI_FORMAT_DETECTED = 3,
  AVDC_HKI_PLL_SET = 12,
  AVDC_HKI_PLL_GET = 13,
  AVDC_HKI_SET_AGC = 14,
  AVDC_HKI_FORMAT_SET_USER = 15,
  AVDC_HKI_HTOTAL_UPDATE = 16,
  AVDC_HKI_REPORT_TEST_FORMAT = 17,
};

inline constexpr uint32_t AVDC_BAD_ARGUMENT = 11;
inline constexpr uint32_t AVDC_PLL_FAILED = 13;
inline constexpr uint32_t AVDC_NULL = 6;
inline constexpr uint32_t AVDC_SAMPLING_PLL = 7;

// A row of the VESA timing table.
struct AVDCHKI_VESA_ROW {
  uint32_t modeId;
  uint16_t hTotal, vTotal;
  uint16_t hStart, hEnd, vStart, vEnd;
  uint16_t width, height;
  uint16_t refresh;  // Hz
  uint16_t pad;
  uint32_t unused[3];
};
static_assert(sizeof(AVDCHKI_VESA_ROW) == 36 && offsetof(AVDCHKI_VESA_ROW, unused) == 24);
inline constexpr uint32_t AVDCHKI_VESA_ROWS = 50;
extern const AVDCHKI_VESA_ROW AVDCHKI_LUT_VESA[AVDCHKI_VESA_ROWS];

uint32_t HKI_ParseAVDCCommand(tag_HKD_DEVICE_INFO* info, uint32_t word, uint32_t* payload);
uint32_t AVDCHKI_ModeSet(tag_HKD_DEVICE_INFO* info, uint32_t mode, uint32_t instance, uint32_t input);
uint32_t AVDCHKI_FormatSet(tag_HKD_DEVICE_INFO* info, uint32_t format);
uint32_t AVDCHKI_FormatSetUser(tag_HKD_DEVICE_INFO* info, uint32_t htotal, uint32_t vtotal, uint32_t refresh,
                               uint32_t line_locked);
uint32_t AVDCHKI_HtotalUpdate(tag_HKD_DEVICE_INFO* info, uint32_t mode, uint32_t htotal);
// The request for `*frequency` (replaced by the achieved one on success):
// 0, or 13 when the PLL library refuses.
uint32_t AVDCHKI_PllSet(tag_HKD_DEVICE_INFO* info, uint32_t* frequency, uint32_t reference, uint32_t line_locked);
uint32_t AVDCHKI_PllGet(tag_HKD_DEVICE_INFO* info, uint32_t* frequency);
// 11 for an instance above 1 or a refused mode id, else 0.
uint32_t AVDCHKI_FormatDetected(tag_HKD_DEVICE_INFO* info, uint32_t instance, uint32_t mode, uint32_t unused);
// 0 and the row, or 6 when the id has none.
uint32_t LUT_VESA_GetTiming(uint32_t mode, AVDCHKI_VESA_ROW* row);
