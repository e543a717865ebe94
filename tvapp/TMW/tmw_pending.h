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

#include "tvapp/TMW/CM/cm.h"
#include "tvapp/TMW/QE/tmw_api_settings.h"
#include "tvapp/TMW/QE/tmw_api_sources.h"
#include "tvapp/TMW/QE/tmw_api_types.h"
#include "tvapp/media/ddm/ddm_agent.h"

struct TMW_EVENT_INFO;

// ---- API entries of the families built later ---------------------------------------------
// The middleware's console commands and the timers call them (the built
// source entries come from tmw_api_sources.h, included above for them).

int32_t TMW_IsPipActive(uint32_t* active);
int32_t TMW_SwapWindows();
int32_t TMW_SetPipPosition(uint32_t position);
int32_t TMW_GetAudioSwap(uint32_t* value);
int32_t TMW_SetAudioSwap(uint32_t value);
int32_t TMW_ShowCaptionSample(uint32_t show, uint32_t row);
// The programme on air as one heap block (the caller frees it), or null.
int32_t TMW_GetCurrentEventInfo(TMW_EVENT_INFO** info);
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

// ---- Entries of the source, tuning, audio, property and caption families ----------------
// The factory command executor calls them (the built picture, sound, time
// and factory entries come from QE/tmw_api_settings.h, the source entries
// from QE/tmw_api_sources.h, included above).

int32_t TMW_SetProperty(uint32_t property, int32_t value);
int32_t TMW_SetPathProperty(int32_t window, uint32_t property, int32_t value);
int32_t TMW_GetPathProperty(int32_t window, uint32_t property, int32_t* value);
int32_t TMW_LoadChannelMap(uint32_t type, uint32_t value);
int32_t TMW_SetChannel(int32_t window, int32_t major, int32_t minor);
int32_t TMW_GetCurrentChannel(int32_t window, CmChannelKey* channel);
int32_t TMW_GetChannelInfo(int32_t major, int32_t minor, TMW_CHANNEL_INFO* info);
int32_t TMW_TuningReserved1(uint32_t word);
int32_t TMW_SetAudioDecodeMode(int32_t window, uint32_t mode);
int32_t TMW_GetAudioDecodeMode(int32_t window, uint32_t* mode);
int32_t TMW_SelectAudioService(int32_t window, uint32_t index);
int32_t TMW_GetCurrentAudioService(int32_t window, uint32_t* index);
// A caption service: Type 0 basic, 1 advanced, and its number.
struct TMW_CAPTION_SERVICE {
  uint32_t Type;
  uint32_t Number;
};
static_assert(sizeof(TMW_CAPTION_SERVICE) == 8);
int32_t TMW_SetCaptionDisplay(int32_t window, uint32_t mode);
int32_t TMW_SetCaptionService(int32_t window, TMW_CAPTION_SERVICE service);
int32_t TMW_GetCaptionService(int32_t window, TMW_CAPTION_SERVICE* service);
