// The display's control entries: state and output settings, the picture
// controls of the slots in their float, integer and all-slots forms, and
// the entries that pass on to the output programming. Each validates its
// handle first (3 when that fails), then checks what the entry is limited
// to and reads a state word or calls the worker.
#pragma once

#include <cstdint>

#include "tvapp/chiplib/display/base/disp_output.h"
#include "tvapp/chiplib/display/outputs/disp_panel.h"
#include "tvapp/chiplib/display/outputs/disp_clock.h"
#include "tvapp/chiplib/display/colour/disp_picture.h"
#include "tvapp/chiplib/display/base/hwl_disp.h"

// ---- State and output -------------------------------------------------------------------

int HwlDisp_CheckHandle(HWL_HANDLE handle);
int HwlDisp_GetEnable(HWL_HANDLE handle, uint32_t* enabled);
// Offsets clamped to -60..60, -11..11, -60..60, -11..11.
int HwlDisp_SetGeometryOffsets(HWL_HANDLE handle, int32_t h_position, int32_t v_position, int32_t h_size,
                               int32_t v_size);
int HwlDisp_GetGeometryOffsets(HWL_HANDLE handle, int32_t* h_position, int32_t* v_position, int32_t* h_size,
                               int32_t* v_size);
// Absolute geometry: each offset moves by the change from the last value.
int HwlDisp_SetGeometry(HWL_HANDLE handle, int32_t h_position, int32_t v_position, int32_t h_size, int32_t v_size);
int HwlDisp_SetDacSource(HWL_HANDLE handle, uint32_t display);
int HwlDisp_GetDacSource(HWL_HANDLE handle, uint32_t* display);
int HwlDisp_SetDacRouting(HWL_HANDLE handle, const DispDacRouting* routing);
int HwlDisp_SetAspectRatio(HWL_HANDLE handle, uint32_t ratio);
int HwlDisp_GetAspectRatio(HWL_HANDLE handle, uint32_t* ratio);
// Colour bytes red, green, blue as the state keeps them (bytes 0 to 2).
int HwlDisp_SetBackgroundColourEx(HWL_HANDLE handle, const uint8_t* colour, uint32_t enable, uint32_t blank);
int HwlDisp_SetBackgroundColour(HWL_HANDLE handle, const uint8_t* colour);
int HwlDisp_GetBackgroundColour(HWL_HANDLE handle, uint8_t* colour);
int HwlDisp_SetBlackLevel(HWL_HANDLE handle, int32_t level);
int HwlDisp_GetBlackLevel(HWL_HANDLE handle, int32_t* level);
int HwlDisp_SetFilterLevel(HWL_HANDLE handle, uint32_t level);
int HwlDisp_GetFilterLevel(HWL_HANDLE handle, uint32_t* level);
int HwlDisp_SetMixedLevel(HWL_HANDLE handle, uint32_t value);
int HwlDisp_GetMixedLevel(HWL_HANDLE handle, uint32_t* value);
// Colour temperature 0 to 5 (5: the white point of the CSC set-up), else 7.
int HwlDisp_SetColorTemperature(HWL_HANDLE handle, uint32_t temperature);
int HwlDisp_GetColorTemperature(HWL_HANDLE handle, uint32_t* temperature);
int HwlDisp_SetCSCSetup(HWL_HANDLE handle, const uint32_t* setup8);
int HwlDisp_GetCSCSetup(HWL_HANDLE handle, uint32_t* setup8);
int HwlDisp_SetYPbPrLevels(HWL_HANDLE handle, int32_t luma_blank, int32_t luma_neg_sync, int32_t luma_pos_sync,
                           int32_t luma_level, int32_t chroma_blank, int32_t chroma_neg_sync, int32_t chroma_pos_sync,
                           int32_t chroma_level);
// Each record: blank, negative sync, positive sync, level.
int HwlDisp_GetYPbPrLevels(HWL_HANDLE handle, int32_t* luma4, int32_t* chroma4);
// Selector 4: the YPbPr levels (eight words); any other selector 27.
int HwlDisp_SetLevelsEx(HWL_HANDLE handle, uint32_t selector, const int32_t* record);
int HwlDisp_GetLevelsEx(HWL_HANDLE handle, uint32_t selector, int32_t* record);
int Disp_IsNotSupported(HWL_HANDLE handle);
int HwlDisp_SetConverterOption(HWL_HANDLE handle, uint32_t flag);
int HwlDisp_GetConverterOption(HWL_HANDLE handle, uint32_t* flag);
int HwlDisp_EnableConverterOption2(HWL_HANDLE handle);
int HwlDisp_DisableConverterOption2(HWL_HANDLE handle);
int HwlDisp_SetDacSettings(HWL_HANDLE handle, uint32_t settings);
int HwlDisp_GetDacSettings(HWL_HANDLE handle, uint32_t* settings);
struct DispColorConvRequest {
  uint32_t format_selector;  // 0 clears the override; 1, 2, 4, 8 select format 0 to 3
  uint32_t range_selector;   // 0 clears the override; 1 or 2
  uint32_t apply_format;
  uint32_t apply_range;
};
static_assert(sizeof(DispColorConvRequest) == 16);
int HwlDisp_SetColorConvParams(HWL_HANDLE handle, const DispColorConvRequest* request);
int HwlDisp_GetActiveWindow(HWL_HANDLE handle, HWL_RECT* window, float* scale);

// ---- Picture controls (slot selector 1 to 8) --------------------------------------------------

int HwlDisp_SetBrightnessEx(HWL_HANDLE handle, uint32_t slot, float value);
int HwlDisp_SetBrightnessIdx(HWL_HANDLE handle, uint32_t slot, uint32_t value);
int HwlDisp_SetBrightness(HWL_HANDLE handle, uint32_t value);
int HwlDisp_GetBrightnessEx(HWL_HANDLE handle, uint32_t slot, float* value);
int HwlDisp_GetBrightnessIdx(HWL_HANDLE handle, uint32_t slot, uint32_t* value);
int HwlDisp_GetBrightness(HWL_HANDLE handle, uint32_t* value);
int HwlDisp_SetContrastIdx(HWL_HANDLE handle, uint32_t slot, uint32_t value);
int HwlDisp_SetContrast(HWL_HANDLE handle, uint32_t value);
int HwlDisp_GetContrastIdx(HWL_HANDLE handle, uint32_t slot, uint32_t* value);
int HwlDisp_GetContrast(HWL_HANDLE handle, uint32_t* value);
int HwlDisp_SetSaturationEx(HWL_HANDLE handle, uint32_t slot, float value);
int HwlDisp_SetSaturationIdx(HWL_HANDLE handle, uint32_t slot, uint32_t value);
int HwlDisp_SetSaturation(HWL_HANDLE handle, uint32_t value);
int HwlDisp_GetSaturationEx(HWL_HANDLE handle, uint32_t slot, float* value);
int HwlDisp_GetSaturationIdx(HWL_HANDLE handle, uint32_t slot, uint32_t* value);
int HwlDisp_GetSaturation(HWL_HANDLE handle, uint32_t* value);
int HwlDisp_SetTintEx(HWL_HANDLE handle, uint32_t slot, float value);
int HwlDisp_SetTintIdx(HWL_HANDLE handle, uint32_t slot, int32_t value);
int HwlDisp_SetTint(HWL_HANDLE handle, int32_t value);
int HwlDisp_GetTintEx(HWL_HANDLE handle, uint32_t slot, float* value);
int HwlDisp_GetTintIdx(HWL_HANDLE handle, uint32_t slot, int32_t* value);
int HwlDisp_GetTint(HWL_HANDLE handle, int32_t* value);
int HwlDisp_SetRGBGainEx(HWL_HANDLE handle, uint32_t slot, const DispRgb* gain);
int HwlDisp_SetRGBGain(HWL_HANDLE handle, uint32_t slot, float green, float blue, float red);
int HwlDisp_GetRGBGainEx(HWL_HANDLE handle, uint32_t slot, DispRgb* gain);
int HwlDisp_SetRGBOffsetEx(HWL_HANDLE handle, uint32_t slot, const DispRgb* offset);
int HwlDisp_SetRGBOffset(HWL_HANDLE handle, uint32_t slot, float green, float blue, float red);
int HwlDisp_GetRGBOffsetEx(HWL_HANDLE handle, uint32_t slot, DispRgb* offset);
int HwlDisp_SetContrastLegacy(HWL_HANDLE handle, uint32_t slot, uint32_t value);
int HwlDisp_GetContrastLegacy(HWL_HANDLE handle, uint32_t slot, uint32_t* value);

// ---- Output programming -------------------------------------------------------------------------

int HwlDisp_SetConverterMatrix(HWL_HANDLE handle, uint32_t source_kind, uint32_t mode, uint32_t range,
                               int32_t black_level);
int HwlDisp_SetDigitalOutputFlags(HWL_HANDLE handle, uint32_t a, uint32_t b, uint32_t c);
int HwlDisp_GetDigitalOutputFlags(HWL_HANDLE handle, uint32_t* a, uint32_t* b, uint32_t* c);
int HwlDisp_SetDigitalSyncRanges(HWL_HANDLE handle, uint32_t v_polarity, uint32_t h_polarity, uint32_t h_bit,
                                 uint32_t v_start, uint32_t v_width, uint32_t h_start, uint32_t h_width);
int HwlDisp_SetDigitalSyncPolarity(HWL_HANDLE handle, uint32_t v_polarity, uint32_t h_polarity);
int HwlDisp_SetExternalPixelClock(HWL_HANDLE handle, uint32_t frequency, uint32_t polarity_a, uint32_t polarity_b,
                                  uint32_t sync);
int HwlDisp_SetExternalPixelClockTimed(HWL_HANDLE handle, uint32_t frequency, uint32_t polarity_a, uint32_t polarity_b,
                                       uint32_t sync, DispModeRequest* timing);
int HwlDisp_SetExternalPixelClockEx(HWL_HANDLE handle, uint32_t frequency, uint32_t polarity_a, uint32_t polarity_b,
                                    uint32_t sync, uint32_t offset, DispModeRequest* timing);
int HwlDisp_GetExternalPixelClock(HWL_HANDLE handle, uint32_t* reference, uint32_t* settings3);
int HwlDisp_EnableDualView(HWL_HANDLE handle, uint32_t mode_a, uint32_t mode_b);
int HwlDisp_ActivateFRC(HWL_HANDLE handle, uint32_t on);
int HwlDisp_SetOutputGenerator(HWL_HANDLE handle, uint32_t type, uint32_t mode_flag, uint32_t value, int32_t level,
                               uint32_t option);
int HwlDisp_StopOutputGenerator(HWL_HANDLE handle);
int HwlDisp_InternalSpreadSpectrum(HWL_HANDLE handle, const DispSpreadSpectrum* record);
int HwlDisp_SetDacOverride(HWL_HANDLE handle, uint32_t on);
int HwlDisp_GetPanelStatus(HWL_HANDLE handle, uint32_t* status);
int HwlDisp_SetHSyncWidth(HWL_HANDLE handle, uint32_t width);
int HwlDisp_GetHSyncWidth(HWL_HANDLE handle, uint32_t* width);
int HwlDisp_SetDvoHSyncWidth(HWL_HANDLE handle, uint32_t width);
int HwlDisp_GetDvoHSyncWidth(HWL_HANDLE handle, uint32_t* width);
int HwlDisp_SetDVIDither(HWL_HANDLE handle, uint32_t enable, uint32_t temporal, DispDitherRequest* request,
                         uint32_t input_depth, uint32_t output_depth);
int HwlDisp_GetDVIDither(HWL_HANDLE handle, uint32_t* enable, uint32_t* temporal, DispDitherRequest* request,
                         uint32_t* input_depth, uint32_t* output_depth);
int HwlDisp_SetOutputLevel(HWL_HANDLE handle, uint32_t which, uint32_t value);
int HwlDisp_SetSync(HWL_HANDLE handle, uint32_t value);
int HwlDisp_EnableHdtvDisplay(HWL_HANDLE handle, uint32_t value);
// 1..2047 (else 7), display 1 only (else 2).
int HwlDisp_EnableHdtvDisplayEx(HWL_HANDLE handle, uint32_t value);
// The frame-configuration notification: the callback gets (cookie, the
// notice's first payload word, the rest of its payload, user argument);
// null unregisters.
using DispConfigCallback = void (*)(void* cookie, uint32_t first, const uint32_t* rest, void* user);
int HwlDisp_SetConfigNotify(HWL_HANDLE handle, void* cookie, DispConfigCallback callback, void* user);
int HwlDisp_SetSnapshotRequest(HWL_HANDLE handle, uint32_t value, const uint32_t* record34);

// The kernel-message senders behind these entries.
int Disp_SendSync(HWL_HANDLE display, uint32_t value);
int Disp_ActivateFrc(HWL_HANDLE display, uint32_t flag);
int Disp_SendEnableHdtv(HWL_HANDLE display, uint32_t argument);
int Disp_SendEnableHdtvEx(HWL_HANDLE display, uint32_t value);
int Disp_SetConfigNotify(HWL_HANDLE display, void* cookie, DispConfigCallback callback, void* user);
int Disp_SendSnapshotRequest(HWL_HANDLE display, uint32_t value, const uint32_t* record34);

// The TV encoder's analogue copy protection (the control word, and the
// 17-byte parameter block): not on this chip; both answer 28 without
// looking at their arguments.
int HwlDisp_SetMacrovisionCpc(HWL_HANDLE handle, uint32_t value);
int HwlDisp_SetMacrovisionCps(HWL_HANDLE handle, const uint8_t* block17);

// The black level of the display and its image-correction instances
// (the display's connections, -180..180).
int Disp_SetBlackLevel(HWL_HANDLE display, int32_t level);
int Disp_GetBlackLevel(HWL_HANDLE display, int32_t* level);
