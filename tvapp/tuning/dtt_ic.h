// The tuning module "ic" (id 10) over image correction (tvapp/chiplib/ic):
// board control applies the set's picture tuning through it at start-up and
// on every picture change, the tool reads and sets the same values.
//
// Colour management and dynamic contrast (dtt_ic.cpp): 1 CM on/off, 2 the
// 34-word CM record, 3 the CM debug display, 4 the CM defaults, 10 DC
// on/off, 11-13, 16-24, 26, 31 one DC field each (13: four values x 100),
// 14/15 the static white and black levels, 25 the chroma gain mode, 27 the
// histogram (75 words), 28 its analysis (8), 29 the Y curve (33), 30 the
// user curve on/off, 47-54 the enhancement features (set only: chroma LUT,
// deflection points, BLM, detail recovery, adaptive deflection point).
// The module remembers the deflection points, the chroma LUT and the BLM
// points for all handles, so an enable (47, 48, 49) replays them.
//
// Picture control (dtt_ic_pc.cpp): 40 brightness, 41 contrast, 42
// saturation, 43 tint, 46 contrast centre, 44/45 RGB gain and offset, 55/56
// white and black level with the force flag, 57 the conversion matrices, 59
// the chromaticity, 58 the destination space. Fractional values cross as
// integers scaled by kDttFloatScale: a set divides, a get multiplies and
// truncates toward zero.
#pragma once

#include <cstdint>

#include "tvapp/tuning/dtt_core.h"

inline constexpr uint32_t kDttIcOpcodes = 60;
inline constexpr double kDttFloatScale = 10000.0;

int32_t DttIc_Open(HWL_HANDLE* handle, HwlProcessContext* context, int32_t index);
int32_t DttIc_Close(HWL_HANDLE handle);
int32_t DttIc_Handler(DttParamRequest* request);

// The opcode functions of the module's table (request, opcode): kDttOk or
// the image-correction block's code. Colour management and dynamic contrast
// (dtt_ic.cpp):
int32_t Ic_CmEnable_SetParameter(DttParamRequest* request, int32_t opcode);            // 1
int32_t Ic_Cm_SetParameter(DttParamRequest* request, int32_t opcode);                  // 2
int32_t Ic_CmShow_SetParameter(DttParamRequest* request, int32_t opcode);              // 3
int32_t Ic_CmDefault_SetParameter(DttParamRequest* request, int32_t opcode);           // 4
int32_t Ic_DcEnable_SetParameter(DttParamRequest* request, int32_t opcode);            // 10
int32_t Ic_Dc_SetParameter(DttParamRequest* request, int32_t opcode);                  // 11-13, 16-24, 26, 31
int32_t Ic_StaticContrast_SetParameter(DttParamRequest* request, int32_t opcode);      // 14, 15
int32_t Ic_ChromaGainMode_SetParameter(DttParamRequest* request, int32_t opcode);      // 25
int32_t Ic_Histogram_SetParameter(DttParamRequest* request, int32_t opcode);           // 27
int32_t Ic_HistogramAnalysis_SetParameter(DttParamRequest* request, int32_t opcode);   // 28
int32_t Ic_YCurve_SetParameter(DttParamRequest* request, int32_t opcode);              // 29
int32_t Ic_UserCurve_SetParameter(DttParamRequest* request, int32_t opcode);           // 30
int32_t Ic_ChromaLutEnable_SetParameter(DttParamRequest* request, int32_t opcode);     // 47
int32_t Ic_DeflectionEnable_SetParameter(DttParamRequest* request, int32_t opcode);    // 48
int32_t Ic_BlmEnable_SetParameter(DttParamRequest* request, int32_t opcode);           // 49
int32_t Ic_DeflectionPoints_SetParameter(DttParamRequest* request, int32_t opcode);    // 50
int32_t Ic_Blm_SetParameter(DttParamRequest* request, int32_t opcode);                 // 51
int32_t Ic_ChromaLut_SetParameter(DttParamRequest* request, int32_t opcode);           // 52
int32_t Ic_DetailRecovery_SetParameter(DttParamRequest* request, int32_t opcode);      // 53
int32_t Ic_AdaptiveDeflection_SetParameter(DttParamRequest* request, int32_t opcode);  // 54
// Picture control (dtt_ic_pc.cpp):
int32_t Ic_Brightness_SetParameter(DttParamRequest* request, int32_t opcode);        // 40
int32_t Ic_Contrast_SetParameter(DttParamRequest* request, int32_t opcode);          // 41
int32_t Ic_Saturation_SetParameter(DttParamRequest* request, int32_t opcode);        // 42
int32_t Ic_Tint_SetParameter(DttParamRequest* request, int32_t opcode);              // 43
int32_t Ic_RgbGain_SetParameter(DttParamRequest* request, int32_t opcode);           // 44
int32_t Ic_RgbOffset_SetParameter(DttParamRequest* request, int32_t opcode);         // 45
int32_t Ic_ContrastCentre_SetParameter(DttParamRequest* request, int32_t opcode);    // 46
int32_t Ic_Color_SetParameter(DttParamRequest* request, int32_t opcode);             // 55, 56, 57, 59
int32_t Ic_DestinationSpace_SetParameter(DttParamRequest* request, int32_t opcode);  // 58

// The picture-control opcodes' entries of the module's table (dtt_ic_pc.cpp),
// entered by DttIc_Init.
void DttIc_FillPictureOpcodes(DttOpcodeFn* table);

// Host: the remembered enhancement state forgotten (a new start of the program).
void DttIc_HostForget();
