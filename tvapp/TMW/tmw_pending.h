// Services that the middleware calls and that are built with their own
// parts as they come. Until then each is an empty step, all of them kept
// together in tmw_pending.cpp so that none is scattered or forgotten:
// building a service means moving its entry from there into its own file.
// Each step records its call in the journal of empty steps
// (platform/steps/step_journal.h), clears the out-records it is given and
// answers (and fills) what a test scripts, else 0.
//
// The engine's steps are declared in the headers their owners build:
// QE/agent_*.h (the agents the engine frame starts and dispatches to, and
// the entries the API calls) and PSIP/si_oob.h (the CableCARD's out-of-band
// table source). Declared here: the entries of the API families not built
// yet.
#pragma once

#include <cstdint>

#include "tvapp/TMW/QE/tmw_api_sources.h"
#include "tvapp/TMW/QE/tmw_api_system.h"
#include "tvapp/media/ddm/ddm_agent.h"

struct TMW_EVENT_INFO;

// ---- API entries of the families built later ---------------------------------------------
// The middleware's console commands and the timers call them (the built
// source and system entries come from tmw_api_sources.h and
// tmw_api_system.h, included above for them).

int32_t TMW_ShowCaptionSample(uint32_t show, uint32_t row);
// The programme on air as one heap block (the caller frees it), or null.
int32_t TMW_GetCurrentEventInfo(TMW_EVENT_INFO** info);
int32_t TMW_SetPreferredViewMode(int32_t window, uint32_t mode);
int32_t TMW_SetViewMode(int32_t window, uint32_t mode);
int32_t TMW_setDPMS(uint32_t on);
int32_t TMW_GetMp3Info(int32_t id, DdmMp3Record* record);
int32_t TMW_GetPhotoInfo(int32_t id, DdmPhotoRecord* record);
int32_t TMW_ShuffleMp3s();
int32_t TMW_GetNextMp3(int32_t id, int32_t* next, uint32_t repeat, uint32_t shuffle, uint32_t direction,
                       uint32_t wrap);
int32_t TMW_SetPhotoOrder(uint32_t order);
int32_t TMW_GetZoomPanSettings(int32_t id, uint8_t* zoom, int16_t* pan_x, int16_t* pan_y);
int32_t TMW_SetMp3Order(uint32_t order);
int32_t TMW_SetMusicMode(uint32_t flag);
int32_t TMW_StartUpdate(int32_t start);
int32_t TMW_GetUpdateStatus(uint32_t* state, uint32_t* progress);
int32_t TMW_AbortUpdate();
