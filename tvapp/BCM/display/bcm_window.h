// The video window: how a path's picture is cut and placed for the user's
// view mode. The stream manager passes the input picture's rectangle (the
// source window) with its aspect-ratio code, the display rectangle of the
// path (the destination window) with the display's code, and the view mode;
// bcm_CalculateVideoRectangle changes both rectangles in place and touches
// no hardware. Ratios and fractions are single precision, the cropping
// products double precision, as the set computes them.
#pragma once

#include <cstdint>

#include "tvapp/chiplib/fw/hwl_context.h"  // HWL_RECT

// Aspect-ratio codes (also the VideoAspectRatio codes of the signal records).
enum : uint32_t {
  BCM_AR_1X1 = 1,  // the rectangle's own ratio, at most 16:9
  BCM_AR_4X3 = 2,
  BCM_AR_16X9 = 3,
  BCM_AR_5X4 = 4,
};

// View modes (the stream manager's scaling mode of a path).
enum : uint32_t {
  BCM_VIEW_NORMAL = 0,     // the destination takes the picture's ratio
  BCM_VIEW_FULL = 1,       // nothing changes
  BCM_VIEW_PANORAMIC = 2,  // anamorphic scaling, done by the caller
  BCM_VIEW_ZOOM_185 = 3,   // the source cut toward 1.85 (or 1.33 of a 16:9 source)
  BCM_VIEW_ZOOM_235 = 4,   // the source cut toward 2.35
  BCM_VIEW_DIRECT = 5,     // one pixel per pixel, centred
};

float bcm_GetAspectRatioValue(uint32_t code, const HWL_RECT* rect);
const char* bcm_GetAspectRatioName(uint32_t code);
// Cuts the fraction h of the width (half at each side) and v of the height
// (half at the top, half at the bottom).
void bcm_CropRectangle(HWL_RECT* rect, float h, float v);
float bcm_CutNarrower(float a, float b);  // 1 - a/b when a < b, else 0
float bcm_CutWider(float a, float b);     // 1 - b/a when a > b, else 0
// The word after the path is not used. 0 always.
int32_t bcm_CalculateVideoRectangle(uint32_t path, uint32_t unused, HWL_RECT* src, uint32_t src_code, HWL_RECT* dst,
                                    uint32_t dst_code, const uint32_t* view_mode);
