// The middleware API's sources and windows: what each viewing path shows,
// the source list and types, the dual-window mode and the second window,
// and the sound and picture extras that act on the audio-focus path or the
// main path. Results as in tmw_api.h; further: 14 the second window is not
// shown, 16 the source is not allowed on the path.
#pragma once

#include <cstdint>

inline constexpr int32_t TMW_SECOND_WINDOW_NOT_SHOWN = 14;
inline constexpr int32_t TMW_SOURCE_NOT_ALLOWED = 16;

// Switches a path to a source (-1: none): leaves media, stops the path,
// records the new input and starts what it needs (the caller holds the API
// mutex). 0, or the failing path stop's or channel search's result.
int32_t tmw_switch_source(int32_t path, int32_t source);

int32_t TMW_SetSource(int32_t window, int32_t source);
int32_t TMW_GetCurrentSource(int32_t window, int32_t* source);
int32_t TMW_GetNumSources(uint32_t* count);
int32_t TMW_GetSourceType(uint32_t source, uint32_t* type);

// Dual-window modes: 0 one window, 1 picture-in-picture, 2 and 3 side by side.
int32_t TMW_GetDualWindow(uint32_t* mode);
int32_t TMW_SetDualWindow(uint32_t mode);
int32_t TMW_SetPip(uint32_t on);

int32_t TMW_SetSubwoofer(uint32_t on);
int32_t TMW_GetSubwoofer(uint32_t* on);
int32_t TMW_SetEqualizerPreset(uint32_t preset);
int32_t TMW_GetEqualizerPreset(int32_t* preset);
int32_t TMW_SetAdvancedAudio(uint32_t mode);
int32_t TMW_GetAdvancedAudio(uint32_t* mode);
int32_t TMW_SetDynamicContrast(uint32_t on);
int32_t TMW_GetDynamicContrast(int32_t* value);
int32_t TMW_SetBlueStretch(uint32_t on);
int32_t TMW_GetBlueStretch(int32_t* value);
int32_t TMW_SetFleshToneCorrection(uint32_t on);
int32_t TMW_GetFleshToneCorrection(int32_t* value);
