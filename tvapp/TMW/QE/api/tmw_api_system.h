// The middleware API's generic board properties, the firmware version, the
// second window's layout, which window is heard, whether a source may be
// shown in a window, the rating-region controls, and the exchange of the
// main and second windows. Results as in tmw_api.h and tmw_api_sources.h.
#pragma once

#include <cstdint>

// System properties (KOVA_SYS_PROP_*) and path properties (KOVA_PROP_*)
// of the window's board path (any window but 1 is the main one).
int32_t TMW_SetProperty(uint32_t property, int32_t value);
int32_t TMW_GetProperty(uint32_t property, int32_t* value);
// Writes a board path property of the window's path. Property 63 (the
// guide's picture window) with any value but 1 ends the preview: outside the
// custom view mode the main window is then applied again from the stream
// manager's rectangle, so the picture goes back to its fitted box.
int32_t TMW_SetPathProperty(int32_t window, uint32_t property, int32_t value);
int32_t TMW_GetPathProperty(int32_t window, uint32_t property, int32_t* value);
int32_t TMW_GetFirmwareVersion(char* text);
// 1 in *found when the middleware's start read its settings from their file
// (the set was started before), 0 on a first start or when the file was set
// aside unreadable. The GUI tells a damaged store of its own from a new
// board by it. Guard R; 2 for a missing pointer.
int32_t TMW_GetStoredSettingsFound(uint32_t* found);
// The service override code of the parental PIN screens: the set's flash
// variable kTmwServiceCodeVariable, or kTmwDefaultServiceCode while the
// variable is absent or empty; at most size - 1 characters and a 0. Never
// printed. 2 for a missing buffer or a size of 0.
inline constexpr const char* kTmwServiceCodeVariable = "pinovr";
inline constexpr const char* kTmwDefaultServiceCode = "9185";
int32_t TMW_GetServiceCode(char* code, uint32_t size);

int32_t TMW_IsPipActive(uint32_t* active);
// 1: the second window's sound is heard.
int32_t TMW_SetAudioSwap(uint32_t value);
int32_t TMW_GetAudioSwap(uint32_t* value);
int32_t TMW_SetPipPosition(uint32_t position);
int32_t TMW_GetPipPosition(uint32_t* position);
int32_t TMW_SetPipSize(uint32_t size);
int32_t TMW_GetPipSize(uint32_t* size);
int32_t TMW_GetSourceAvailability(int32_t window, int32_t source, uint32_t* allowed);
int32_t TMW_RequestRatingRegion(uint32_t region);
int32_t TMW_SetRatingRegionFlag(uint32_t region, int32_t value);
int32_t TMW_SwapWindows();
