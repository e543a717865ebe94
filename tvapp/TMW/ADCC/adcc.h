// The closed-caption module's entries as the caption agent uses them: one
// caption instance per viewing path (module id 9), decoding the line-21
// data of an analogue picture or the user data of a digital one. Every
// entry answers 0, or a non-zero caption-module result. The module itself
// comes later; until then its entries are the recorded stand-ins of
// adcc_pending.cpp.
#pragma once

#include <cstdint>

#include "tvapp/TMW/EDM/edm.h"

// The instance configuration of ADCC_Initialize: four words.
struct ADCC_INSTANCE_CONFIG {
  uint32_t words[4];
};
static_assert(sizeof(ADCC_INSTANCE_CONFIG) == 16);

// What ADCC_SetDecodeConfig starts decoding.
struct ADCC_DECODE_CONFIG {
  uint32_t transaction;  // the path's transaction id, copied into the module's engine events
  uint32_t analog;       // 1: line 21 of an analogue picture; 0: the digital user data
  uint32_t enable;       // 1: extended data and captions are decoded
  uint32_t reserved;
};
static_assert(sizeof(ADCC_DECODE_CONFIG) == 16);

// The module's current line-21 programme: the line-21 programme record.
using ADCC_PROGRAM_INFO = EDM_XDS_PROGRAM;

int32_t ADCC_Initialize(uint32_t a, uint32_t b, uint32_t c, const ADCC_INSTANCE_CONFIG* config, uint32_t* handle);
int32_t ADCC_Terminate(uint32_t handle);
int32_t ADCC_SetDecodeConfig(uint32_t handle, const ADCC_DECODE_CONFIG* config);
int32_t ADCC_StopDecode(uint32_t handle);
int32_t ADCC_SetRenderState(uint32_t handle, uint32_t state);
int32_t ADCC_GetRenderState(uint32_t handle, uint32_t* state);
int32_t ADCC_GetCurrentRenderState(uint32_t handle, uint32_t* state);
int32_t ADCC_Set708RenderState(uint32_t handle, uint32_t mode);
int32_t ADCC_Get708RenderState(uint32_t handle, uint32_t* mode);
int32_t ADCC_SetActiveService(uint32_t handle, int32_t digital, uint32_t service, int32_t store);
int32_t ADCC_GetActiveService(uint32_t handle, int32_t digital, uint32_t* service);
// Style preferences, global to all instances; -1 is "as broadcast".
int32_t ADCC_SetUserPreferences(uint32_t item, int32_t value);
int32_t ADCC_GetUserPreferences(uint32_t item, int32_t* value);
// The payload of engine event 47 (the PSIP service's caption services).
int32_t ADCC_SetCaptionDescriptors(uint32_t handle, const void* services);
// The payload of engine event 8 (the stream manager's video properties).
int32_t ADCC_SetVideoProperties(uint32_t handle, const void* properties);
// 2 for 4:3, 3 for 16:9.
int32_t ADCC_SetCaptionAspectRatio(uint32_t aspect);
int32_t ADCC_ShowExpletives(int32_t show);
int32_t ADCC_Set608InjectionState(uint32_t handle, int32_t enable, uint32_t word1, uint32_t word2);
// The sample caption " Closed Caption Example " on a row.
int32_t ADCC_ShowSampleText(uint32_t handle, int32_t enable, uint32_t row);
int32_t ADCC_GetSampleTextDisplayStatus(uint32_t handle, uint32_t* status);
int32_t ADCC_GetSampleTextRowNum(uint32_t handle, uint32_t* row);
int32_t ADCC_GetCurrentEventInfo(uint32_t handle, ADCC_PROGRAM_INFO* info);
