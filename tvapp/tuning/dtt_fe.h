// The tuning module "fe" (id 24) over the front end
// (tvapp/chiplib/frontend): acquire (1 in either direction, 15 on set), the
// demodulator's registers through the window register 0x4400 of chip 0
// (2 reads, 3 writes), the in-band status counters (4), six driver versions
// (5), front-end chip registers (10; lengths 1 to 4, any other length is
// refused with 7 before the front end is touched), the modulation format as
// the tool's value + 5 (11: the front end is stopped and started again
// whatever the format's answer), the analogue front end's registers (16-19;
// 20-47 do nothing) and the AGC noise mode (49). Only the tool uses it.
#pragma once

#include <cstdint>

#include "tvapp/tuning/dtt_core.h"

inline constexpr uint32_t kDttFeOpcodes = 57;
inline constexpr uint32_t kDttDemodWindow = 0x4400;

int32_t DttFe_Open(HWL_HANDLE* handle, HwlProcessContext* context, int32_t index);
int32_t DttFe_Close(HWL_HANDLE handle);
int32_t DttFe_Handler(DttParamRequest* request);
int32_t Fe_Acquire_SetParameter(DttParamRequest* request, int32_t opcode);
int32_t Fe_AcquireFreq_SetParameter(DttParamRequest* request, int32_t opcode);
int32_t Fe_Register_SetParameter(DttParamRequest* request, int32_t opcode);
int32_t Fe_FatStatus_SetParameter(DttParamRequest* request, int32_t opcode);
int32_t Fe_Version_SetParameter(DttParamRequest* request, int32_t opcode);
int32_t Fe_FeReg_SetParameter(DttParamRequest* request, int32_t opcode);
int32_t Fe_Modulation_SetParameter(DttParamRequest* request, int32_t opcode);
int32_t Fe_Afe_SetParameter(DttParamRequest* request, int32_t opcode);
int32_t Fe_AgcNoise_SetParameter(DttParamRequest* request, int32_t opcode);
