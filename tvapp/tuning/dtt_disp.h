// The tuning module "disp" (id 9) over the display controller
// (tvapp/chiplib/display): the gamma tables (2 the tool's three blocks, 3
// curves from three exponents x 10000, 4 one value per block, 5-8 the four
// presets) and the LVDS/DVO output dither (79, read on any non-zero
// direction). The tool orders the channels red, green, blue, the display
// blue, green, red: every gamma opcode reverses them, and a get sets the
// table as a set does. Only the tool uses the module.
#pragma once

#include <cstdint>

#include "tvapp/tuning/dtt_core.h"

inline constexpr uint32_t kDttDispOpcodes = 87;

int32_t DttDisp_Open(HWL_HANDLE* handle, HwlProcessContext* context, int32_t index);
int32_t DttDisp_Close(HWL_HANDLE handle);
int32_t DttDisp_Handler(DttParamRequest* request);
int32_t Disp_Gamma_SetParameter(DttParamRequest* request, int32_t opcode);
int32_t Disp_DviDither_SetParameter(DttParamRequest* request, int32_t opcode);
