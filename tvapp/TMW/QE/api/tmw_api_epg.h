// The middleware API's programme guide and composition entries: event lists
// of a channel from the event database, read through a handle that a new
// list or a release makes stale; the programme on air; the guide's text
// language; the GUI's drawing surface in the composition of graphics and
// video. Results are the API's (tmw_api.h).
#pragma once

#include <cstdint>
#include <ctime>

#include "tvapp/TMW/QE/api/tmw_api_types.h"
#include "tvapp/graphics/pmcm.h"

// Settings item of the programme-text language (three letters and a NUL).
inline constexpr uint32_t TMW_ITEM_EPG_LANGUAGE = 8;

// The events from `start_time` (local time) on, at most the low 16 bits of
// `max_count`; the list replaces the one before, whose handle is then stale.
int32_t TMW_GetEpgEvents(int32_t major, int32_t minor, struct tm start_time, uint32_t max_count, uint32_t* handle);
// The events between start_time and start_time + duration seconds.
int32_t TMW_GetEpgEventsInWindow(int32_t major, int32_t minor, struct tm start_time, uint32_t duration,
                                 uint32_t* handle);
int32_t TMW_GetEpgEventCount(uint32_t handle, uint16_t* count);
// A copy of record `index`: its texts stay in the list, each followed by a
// NUL, until the list is released or replaced.
int32_t TMW_GetEpgEvent(uint32_t handle, uint32_t index, TMW_EVENT_INFO* info);
int32_t TMW_ReleaseEpgEvents(uint32_t handle);

// 2 for a text of four or more characters.
int32_t TMW_SetEpgLanguage(const char* language);
int32_t TMW_GetEpgLanguage(char* language);

// The programme on air of the main window as one heap block (record and
// texts) that the caller frees with VyrCore_MemFree, or null. 1 when the
// tuner shows no channel.
int32_t TMW_GetCurrentEventInfo(TMW_EVENT_INFO** info);

// Composition of the GUI's surface with the window's video.
int32_t TMW_RegisterSurface(int32_t window, PmcmSurface* surface);
// Lock 1 before the GUI draws, 0 after.
int32_t TMW_LockSurface(int32_t window, PmcmSurface* surface, uint32_t lock);
int32_t TMW_StartComposition(int32_t window);
int32_t TMW_StopComposition(int32_t window);

// Builds the list (the caller holds the API mutex): duration -1 reaches the
// end of GPS time. 0 with a new handle; 2 for a null handle or time; a
// failed query's mapped result, which keeps the old list and handle.
int32_t tmw_build_epg_list(int32_t major, int32_t minor, const struct tm* start_time, uint32_t duration,
                           uint16_t max_count, uint32_t* handle);

// Forgets the list (tests that start the middleware anew).
void tmw_epg_HostReset();
