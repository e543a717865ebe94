// The middleware API's settings and service entries: sound (mute, speakers,
// volume, levelling, balance, treble and bass, S/PDIF), picture (the
// per-window and main-path properties, view modes, resets, DPMS, the PC
// input's geometry), the clock settings, the reset of every user setting,
// the error callback, and the factory and service side (the factory command
// executor, calibration records, game mode, sound processing, reboot, tuner
// status, the display-mode step).
//
// Results are the API's (tmw_api.h), with 14 for the second window while it
// is not shown, 25 for treble and bass while a sound preset holds them.
#pragma once

#include <cstdint>
#include <ctime>

#include "tvapp/BCM/bcm.h"
#include "tvapp/TMW/QE/api/tmw_api_types.h"

inline constexpr int32_t TMW_NO_SECOND_WINDOW = 14;
inline constexpr int32_t TMW_SOUND_PRESET_LOCKED = 25;

// ---- Sound --------------------------------------------------------------------------------

// Any non-zero value mutes; 2 for a value above 1 (after muting).
int32_t TMW_SetMute(uint32_t mute);
int32_t TMW_GetMute(uint32_t* mute);
int32_t TMW_SetSpeakerState(uint32_t state);  // 0 or 1
int32_t TMW_GetSpeakerState(uint32_t* state);
int32_t TMW_SetVolume(int32_t volume);
int32_t TMW_GetVolume(int32_t* volume);
int32_t TMW_SetAutoVolumeLevel(uint32_t on);
int32_t TMW_GetAutoVolumeLevel(uint32_t* on);
int32_t TMW_SetBalance(int32_t balance);
int32_t TMW_GetBalance(int32_t* balance);
int32_t TMW_SetTreble(int32_t treble);
int32_t TMW_GetTreble(int32_t* treble);
int32_t TMW_SetBass(int32_t bass);
int32_t TMW_GetBass(int32_t* bass);
int32_t TMW_SetSpdifMode(uint32_t format);  // 0 or 1
int32_t TMW_GetSpdifMode(uint32_t* format);

// ---- Picture --------------------------------------------------------------------------------

// Per window (0 main, 1 second, any other the main window).
int32_t TMW_SetBrightness(int32_t window, int32_t value);  // 0..100
int32_t TMW_GetBrightness(int32_t window, int32_t* value);
int32_t TMW_SetContrast(int32_t window, int32_t value);  // 0..100
int32_t TMW_GetContrast(int32_t window, int32_t* value);
int32_t TMW_SetSaturation(int32_t window, int32_t value);  // 0..100
int32_t TMW_GetSaturation(int32_t window, int32_t* value);
int32_t TMW_SetHue(int32_t window, int32_t value);  // signed, unchecked
int32_t TMW_GetHue(int32_t window, int32_t* value);
int32_t TMW_SetSharpness(int32_t window, int32_t value);  // 0..100
int32_t TMW_GetSharpness(int32_t window, int32_t* value);
int32_t TMW_SetVideoPreset(int32_t window, int32_t preset);
int32_t TMW_GetVideoPreset(int32_t window, int32_t* preset);

// The main path.
int32_t TMW_SetColorTemperature(int32_t preset);
int32_t TMW_GetColorTemperature(int32_t* preset);
int32_t TMW_SetBacklight(int32_t level);
int32_t TMW_GetBacklight(int32_t* level);
int32_t TMW_SetNoiseReduction(uint32_t level);  // 0..3
int32_t TMW_GetNoiseReduction(uint32_t* level);
int32_t TMW_SetFilmMode(uint32_t on);
int32_t TMW_GetFilmMode(uint32_t* on);
int32_t TMW_SetAuxMode(uint32_t word);
int32_t TMW_GetAuxMode(uint32_t* word);

// View modes 0..6.
int32_t TMW_SetPreferredViewMode(int32_t window, uint32_t mode);
int32_t TMW_GetPreferredViewMode(int32_t window, uint32_t* mode);
int32_t TMW_SetViewMode(int32_t window, uint32_t mode);
int32_t TMW_GetViewMode(int32_t window, uint32_t* mode);
int32_t TMW_GetVideoOutputProperties(int32_t window, TMW_VIDEO_OUTPUT_PROPERTIES* properties);

// Property resets.
int32_t TMW_ResetVideoPresetProperties(int32_t window);
int32_t TMW_ResetAudioPresetProperties(int32_t window);
int32_t TMW_ResetVideoProperties(int32_t window);
int32_t TMW_ResetVideoPresets();
int32_t TMW_ResetAudioPresets();

int32_t TMW_setDPMS(uint32_t on);
int32_t TMW_getDPMS(uint32_t* on);

// The computer input's geometry: offsets -50..50, the main path showing it.
int32_t TMW_SetHorizontalPosition(int32_t offset);
int32_t TMW_GetHorizontalPosition(int32_t* offset);
int32_t TMW_SetVerticalPosition(int32_t offset);
int32_t TMW_GetVerticalPosition(int32_t* offset);
int32_t TMW_SetVideoClock(int32_t offset);
int32_t TMW_GetVideoClock(int32_t* offset);
int32_t TMW_SetPhase(int32_t phase);
int32_t TMW_GetPhase(int32_t* phase);
int32_t TMW_AutoSyncVga();

// ---- Time, reset, error callback -----------------------------------------------------------

// Zones 0..8, with 9 taken as 5 and 10 as 3.
int32_t TMW_SetTimeZone(uint32_t index, uint32_t daylight_saving);
int32_t TMW_GetTimeZone(uint32_t* index, uint32_t* daylight_saving);
int32_t TMW_SetAutoTimeUpdate(uint32_t on);
int32_t TMW_GetAutoTimeUpdate(uint32_t* on);
int32_t TMW_SetLocalTime(const struct tm* local);
int32_t TMW_GetLocalTime(struct tm* local);
// Every user setting back to its default, the main window on the first
// tuner input: the settings block reset's result.
int32_t TMW_ResetAllSettings();
int32_t TMW_SetErrorCallback(void (*callback)(int32_t code));
int32_t TMW_ResetErrorCallback();

// ---- Factory and service --------------------------------------------------------------------

// Carries out a factory command, sets its success flag and hands it back
// to board control for the reply: the command's result.
int32_t TMW_ProcessFactoryCommand(uint32_t context, BcmFactoryCommand* command);
int32_t TMW_SetGameMode(uint32_t on);
int32_t TMW_GetGameMode(int32_t* on);
int32_t TMW_Reboot();
int32_t TMW_GetLockStatus(int32_t window, uint32_t* locked);
// Six words: three gains, then three offsets (0xFFFF first: not calibrated).
int32_t TMW_SetAdcCalibration(uint32_t ignored, const int32_t* record);
int32_t TMW_GetAdcCalibration(uint32_t ignored, int32_t* record);
int32_t TMW_SetWhiteBalance(const int32_t* record);
int32_t TMW_GetWhiteBalance(int32_t* record);
int32_t TMW_SetSrsVirtualization(int32_t a, int32_t b, int32_t c);
int32_t TMW_GetSrsVirtualization(int32_t* record3);
int32_t TMW_SetSrsTruVolume(int32_t p1, int32_t p2, int32_t p3, int32_t p4, int32_t p5, int32_t p6, int32_t p7,
                            int32_t p8);
int32_t TMW_GetSrsTruVolume(int32_t* record8);
// Stores the PIP position, size and audio swap without applying them.
int32_t TMW_StorePipSettings(uint32_t position, uint32_t size, uint32_t audio_swap);
// The main path's tuner status words (both 0 off the tuner). 0.
int32_t tmw_get_tuner_status(uint32_t* value1, uint32_t* value2);
int32_t TMW_EnableFrontKey();
int32_t TMW_GetDstWindow(uint32_t type, HWL_RECT* window, float* ratio_width, float* ratio_height);
// The video output mode steps 1, 2, 3, 4, 5, 1 ... with the HDMI
// transmitter restarted. 0.
int32_t TMW_NextDisplayMode();
// The service menu's maintenance entries: each passes through the API
// mutex and answers 0.
int32_t TMW_ServiceMaintenance1();
int32_t TMW_ServiceMaintenance2();
int32_t TMW_ServiceMaintenance3();
int32_t TMW_ServiceMaintenance4();
// The service features this set does not have: each answers 3.
int32_t TMW_ServiceUnavailable1();
int32_t TMW_ServiceUnavailable2();
int32_t TMW_ServiceUnavailable3();
int32_t TMW_ServiceUnavailable4();
int32_t TMW_ServiceUnavailable5();
int32_t TMW_ServiceUnavailable6();
int32_t TMW_ServiceUnavailable7();
