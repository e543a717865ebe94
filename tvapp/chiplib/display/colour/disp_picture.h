// The picture-control slots' workers beyond those the other components
// call (hwl_disp.h): RGB gain and offset, dual view, and the forwarding of
// a video slot's value to its image-correction instance.
#pragma once

#include <cstdint>

#include "tvapp/chiplib/display/base/hwl_disp.h"

// Three values in the order green, blue, red.
struct DispRgb {
  float value[3];
};
static_assert(sizeof(DispRgb) == 12);

int Disp_SetRGBGainEx(HWL_HANDLE display, uint32_t selector, const DispRgb* gain);
int Disp_SetRGBOffsetEx(HWL_HANDLE display, uint32_t selector, const DispRgb* offset);
int Disp_GetRGBGainEx(HWL_HANDLE display, uint32_t selector, DispRgb* gain);
int Disp_GetRGBOffsetEx(HWL_HANDLE display, uint32_t selector, DispRgb* offset);

// A DVI mode and an HD mode of the same size at once; 0, 0x9000005 when
// the pair cannot be shown together, or the mode change's error.
int Disp_EnableDualView(DispInstance* instance, uint32_t modeA, uint32_t modeB);

// One picture-control field of image-correction instance index 0 or 1
// read, changed and written back (field mask 1 tint, 2 contrast, 4
// saturation, 8 brightness: values[0]; 64 RGB gain, 128 RGB offset:
// values red, green, blue).
int Disp_SetIcPictureValues(HwlProcessContext* context, uint32_t ic_index, uint32_t field, const double* values);

// The API's float forms of contrast, which the integer forms go through.
int HwlDisp_SetContrastEx(HWL_HANDLE handle, uint32_t selector, float value);
int HwlDisp_GetContrastEx(HWL_HANDLE handle, uint32_t selector, float* value);
