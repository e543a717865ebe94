// The tuning module "vc" (id 20) over video capture (tvapp/chiplib/capture):
// board control pauses (3) and resumes (4) its capture instance (index 0)
// around its mode changes; the tool loads the downscaler's filters (1),
// sets the 1920 x 540 capture's downscaling width (2), reads the buffer
// layout (5) and the window (6), reads captured pixels out of video memory
// (7: format 1 4:2:2 turned into RGB words, 3 32-bit pixels, 9999 raw
// bytes), sets the window (8), the frame type (9), reads the input source
// (10), switches the 10-to-8-bit conversion (11 off, 13 on; 12 answers 27)
// and loads the capture ADC's dither table (14). Windows cross as top,
// left, width, height.
//
// Refused with 7 before the capture is touched: a zero output width or
// pitch alignment (1, 2, 8), a dither table of more than ten rows (14), and
// a pixel read whose copies leave the capture's buffer, whose pixel count
// exceeds the bytes copied or whose output leaves the values array (7).
#pragma once

#include <cstdint>

#include "tvapp/tuning/dtt_core.h"

inline constexpr uint32_t kDttVcOpcodes = 15;

// Integer BT.601, limited range in, full range out, at 8 or 10 bits.
void DttYCbCrToRgb(int32_t y, int32_t cr, int32_t cb, int32_t bits, uint8_t* blue, uint8_t* green, uint8_t* red);

int32_t DttVc_Open(HWL_HANDLE* handle, HwlProcessContext* context, int32_t index);
int32_t DttVc_Close(HWL_HANDLE handle);
int32_t DttVc_Handler(DttParamRequest* request);
