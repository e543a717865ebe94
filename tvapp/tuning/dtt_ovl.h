// The tuning module "ovl" (id 13) over the overlay and scaler component
// (tvapp/chiplib/overlay) and the loopback line buffer of the primary video
// scaler. The request's index is the overlay instance name (3 the primary
// video scaler, 4 the secondary one). Opening instance 3 also opens its
// line buffer into `hLBHandle0`, which every line-buffer opcode uses
// whatever the request's index; board control's start-up sends opcode 19
// with index 3 and no handle for that. The table has 516 entries (0 to 515).
//
// Built: the module frame (open, close, handler, opcode 19), the
// line-buffer options and deinterlacing parameters (20-33, 35-94, 96-98,
// 412-414, 461), the noise reduction (290-297, 299-306, 308-360,
// 455-460), the HWNM parameters (230-280, 370-411, 465-515), HEE (105-110,
// 115-136), HBE and DR (140-180, 190, 191, 194-213), windows, user options
// and scaler coefficients (10-12, 100, 102, 220-224), the frame-buffer probe
// (1-5), ASE, VSNR, the wide filter and filter sets (415-454) and the
// graphics image load (462-464).
#pragma once

#include <cstdint>

#include "tvapp/tuning/dtt_core.h"

inline constexpr uint32_t kDttOvlOpcodes = 516;

// The line-buffer handle of instance 3; null until DttOvl_Open opened it.
extern HWL_HANDLE hLBHandle0;

int32_t DttOvl_Open(HWL_HANDLE* handle, HwlProcessContext* context, int32_t index);
int32_t DttOvl_Close(HWL_HANDLE handle);
int32_t DttOvl_Handler(DttParamRequest* request);
int32_t DttOvl_Nop(DttParamRequest* request, int32_t opcode);

// The line-buffer and deinterlacing opcode functions (dtt_ovl_lb.cpp).
int32_t Ovl_LBOptionByte(DttParamRequest* request, int32_t opcode);
int32_t Ovl_LBFeatureMultiField(DttParamRequest* request, int32_t opcode);
int32_t Ovl_LBFeatureHdMfd(DttParamRequest* request, int32_t opcode);
int32_t Ovl_LBFeature400(DttParamRequest* request, int32_t opcode);
int32_t Ovl_LBFeature10000(DttParamRequest* request, int32_t opcode);
int32_t Ovl_DeintParameter(DttParamRequest* request, int32_t opcode);
int32_t Ovl_DeintParameterEx(DttParamRequest* request, int32_t opcode);
int32_t Ovl_MotionAdaptiveDEIPolling(DttParamRequest* request, int32_t opcode);
int32_t Ovl_LoadMotionDetectorLUT(DttParamRequest* request, int32_t opcode);
// Fills the table entries of the line-buffer and deinterlacing opcodes.
void DttOvl_FillLineBufferOpcodes(DttOpcodeFn* table);

// The noise-reduction opcode functions (dtt_ovl_nr.cpp).
int32_t Ovl_LBNRFeature(DttParamRequest* request, int32_t opcode);
int32_t Ovl_LBPause(DttParamRequest* request, int32_t opcode);
int32_t Ovl_LBNRBypass(DttParamRequest* request, int32_t opcode);
int32_t Ovl_LBNRControlMode(DttParamRequest* request, int32_t opcode);
int32_t Ovl_NR_Strength(DttParamRequest* request, int32_t opcode);
int32_t Ovl_LBNRDiffMode(DttParamRequest* request, int32_t opcode);
int32_t Ovl_LBNRDebugMap(DttParamRequest* request, int32_t opcode);
int32_t Ovl_NR_Parameter(DttParamRequest* request, int32_t opcode);
int32_t Ovl_NRTimeConstant(DttParamRequest* request, int32_t opcode);
int32_t Ovl_NRAutoLevel(DttParamRequest* request, int32_t opcode);
int32_t Ovl_NRNoiseLevel(DttParamRequest* request, int32_t opcode);
int32_t Ovl_NRTranslationTable(DttParamRequest* request, int32_t opcode);
int32_t Ovl_NRDeintParameter(DttParamRequest* request, int32_t opcode);
int32_t Ovl_enableLBNRTuningBySCD(DttParamRequest* request, int32_t opcode);
int32_t Ovl_SetLBNRTuningBySCD(DttParamRequest* request, int32_t opcode);
// Fills the table entries of the noise-reduction opcodes.
void DttOvl_FillNoiseReductionOpcodes(DttOpcodeFn* table);

// The HWNM parameters (dtt_ovl_hwnm.cpp): the tool's value of an opcode in
// the parameter's form and back (16.16 for 263 and 396, four fraction bits
// for 264-267 and 397-400, unchanged otherwise), single precision,
// truncated toward zero and saturating at 2147483647.
int32_t DttOvl_HwnmToFixed(int32_t opcode, uint32_t tool);
int32_t DttOvl_HwnmFromFixed(int32_t opcode, uint32_t fixed);
int32_t Ovl_HwnmParameter(DttParamRequest* request, int32_t opcode);
void DttOvl_FillHwnmOpcodes(DttOpcodeFn* table);

// The HEE opcode functions (dtt_ovl_hee.cpp).
int32_t Ovl_HEEPlaneEnable(DttParamRequest* request, int32_t opcode);
int32_t Ovl_HEEDebugMap(DttParamRequest* request, int32_t opcode);
int32_t Ovl_HEEClipLow(DttParamRequest* request, int32_t opcode);
int32_t Ovl_HEEHighClip(DttParamRequest* request, int32_t opcode);
int32_t Ovl_HEEGainOffset(DttParamRequest* request, int32_t opcode);
int32_t Ovl_HEEProxy6(DttParamRequest* request, int32_t opcode);
int32_t Ovl_HEECoefficients(DttParamRequest* request, int32_t opcode);
int32_t Ovl_EEFilterCoeff(DttParamRequest* request, int32_t opcode);
void DttOvl_FillHeeOpcodes(DttOpcodeFn* table);

// The HBE and DR opcode functions (dtt_ovl_hbe.cpp).
int32_t Ovl_HBEEnables(DttParamRequest* request, int32_t opcode);
int32_t Ovl_HBEMaxOutput(DttParamRequest* request, int32_t opcode);
int32_t Ovl_HBEMode(DttParamRequest* request, int32_t opcode);   // 144
int32_t Ovl_HBEModeB(DttParamRequest* request, int32_t opcode);  // 145
int32_t Ovl_HBELut(DttParamRequest* request, int32_t opcode);
int32_t Ovl_HBEGwf(DttParamRequest* request, int32_t opcode);
int32_t Ovl_HBEThresholds(DttParamRequest* request, int32_t opcode);
int32_t Ovl_HBELimit(DttParamRequest* request, int32_t opcode);
int32_t Ovl_HBEPhaseGain(DttParamRequest* request, int32_t opcode);
int32_t Ovl_HBEAddWide(DttParamRequest* request, int32_t opcode);
int32_t Ovl_HBEGainMode(DttParamRequest* request, int32_t opcode);
int32_t Ovl_HBEPickNearest(DttParamRequest* request, int32_t opcode);
int32_t Ovl_HBEHpassH(DttParamRequest* request, int32_t opcode);
int32_t Ovl_HBEProxy21(DttParamRequest* request, int32_t opcode);
int32_t Ovl_DREnables(DttParamRequest* request, int32_t opcode);
int32_t Ovl_DRDebugMap(DttParamRequest* request, int32_t opcode);
int32_t Ovl_DRBlendGainOffset(DttParamRequest* request, int32_t opcode);
int32_t Ovl_DRProxy3(DttParamRequest* request, int32_t opcode);
int32_t Ovl_DRStepImpulseNyquist(DttParamRequest* request, int32_t opcode);
int32_t Ovl_DRClamp(DttParamRequest* request, int32_t opcode);
void DttOvl_FillHbeDrOpcodes(DttOpcodeFn* table);

// Windows, user options and scaler coefficients (dtt_ovl_win.cpp).
int32_t Ovl_UserOptionBit17(DttParamRequest* request, int32_t opcode);
int32_t Ovl_OverscanCrop(DttParamRequest* request, int32_t opcode);
int32_t Ovl_PreserveAspect(DttParamRequest* request, int32_t opcode);
int32_t Ovl_DstWindow(DttParamRequest* request, int32_t opcode);
int32_t Ovl_CropWindow(DttParamRequest* request, int32_t opcode);
int32_t Ovl_AnamorphicOption(DttParamRequest* request, int32_t opcode);
int32_t Ovl_ScalerCoeff(DttParamRequest* request, int32_t opcode);
int32_t Ovl_ScalerCoeffExpand(DttParamRequest* request, int32_t opcode);
void DttOvl_FillWindowOpcodes(DttOpcodeFn* table);

// The frame-buffer probe (dtt_ovl_probe.cpp): 1, 2, 3 and 5 through the
// overlay's probe; 4 averages an area of the captured picture, through a
// capture instance opened on first use and kept while it works.
int32_t QappTune_FBSetPixelPosition(DttParamRequest* request, int32_t opcode);
int32_t QappTune_FBSetReadMatrix(DttParamRequest* request, int32_t opcode);
int32_t Ovl_FBGetAverage(DttParamRequest* request, int32_t opcode);
int32_t QappTune_FBGetRGB(DttParamRequest* request, int32_t opcode);
int32_t QappTune_FBGetMinMax(DttParamRequest* request, int32_t opcode);
void DttOvl_FillProbeOpcodes(DttOpcodeFn* table);
// The capture handle opcode 4 holds (null while none).
HWL_HANDLE DttOvl_ProbeCapture();
// Host: the capture handle closed and forgotten.
void DttOvl_ProbeHostForget();

// ASE, VSNR, the wide filter and filter sets (dtt_ovl_ase.cpp).
int32_t Ovl_ASEEnable(DttParamRequest* request, int32_t opcode);
int32_t Ovl_ASELut(DttParamRequest* request, int32_t opcode);
int32_t Ovl_VSNREnable(DttParamRequest* request, int32_t opcode);
int32_t Ovl_VSNRLut(DttParamRequest* request, int32_t opcode);
int32_t Ovl_VSNRPolling(DttParamRequest* request, int32_t opcode);
int32_t Ovl_WFilterEnable(DttParamRequest* request, int32_t opcode);
int32_t Ovl_WFilterLut(DttParamRequest* request, int32_t opcode);
int32_t Ovl_FilterSets(DttParamRequest* request, int32_t opcode);
void DttOvl_FillAseOpcodes(DttOpcodeFn* table);

// The graphics image load (dtt_ovl_img.cpp): a header, blocks of 2880
// bytes into the video decoder's picture buffer, the end.
inline constexpr uint32_t kDttImageBlockBytes = 2880;
int32_t Ovl_GraphicsImageLoad(DttParamRequest* request, int32_t opcode);
void DttOvl_FillImageOpcodes(DttOpcodeFn* table);
// Host: the decoder handle closed and the load forgotten.
void DttOvl_ImageHostForget();
