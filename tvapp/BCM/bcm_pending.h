// Services of board control that other units build in their own files as
// they come. Until then each is an empty step, all of them here in
// bcm_pending.cpp: building a service means deleting its entry there (and
// its declaration here, when the service declares it in its own header)
// and implementing it in its own file.
//
// Every empty step records its name and argument words in the journal of
// empty steps (platform/steps/step_journal.h) and answers what a test has
// scripted for it, else 0.
#pragma once

#include <cstdint>

#include "tvapp/BCM/bcm.h"
#include "tvapp/BCM/bcm_records.h"

// ---- Run-in picture ---------------------------------------------------------------------

// Thread body of the run-in colour cycle (bcm_runin_Start starts it).
void* bcm_runin_task(void* arg);


// ---- Picture and sound application --------------------------------------------------
// What the property dispatcher calls of the picture and sound parts still
// to come. Each answers 0.

// Picture value 0 hue, 1 contrast, 2 saturation, 3 brightness, 4 backlight,
// 5 sharpness of a path, from its logical value.
int32_t bcm_video_ApplyPictureValue(uint32_t path, uint32_t type, int32_t value);
// Sound control 0 volume, 1 balance, 2 bass, 3 treble, 4 volume levelling,
// 5 BBE, 6 TruSurround, 7 equalizer preset.
int32_t bcm_audio_apply_sound(uint32_t path, uint32_t control, int32_t value);
int32_t bcm_audio_ApplyInputTuning(uint32_t path);  // analogue gain, processor level, line-out
int32_t bcm_audio_ApplyLineOut(uint32_t path);
// Colour temperature: kind 8 gains, 9 offsets, 10 the preset.
int32_t bcm_video_ApplyColorTemp(uint32_t path, uint32_t kind, int32_t value);
int32_t bcm_video_ApplyNoiseReduction(uint32_t path, int32_t level);
int32_t bcm_video_apply_DContrast(uint32_t path, int32_t level);
int32_t bcm_video_apply_DNC3(uint32_t path, int32_t level);  // flesh-tone regions
int32_t bcm_video_ApplyFilmMode(uint32_t path, int32_t flag);
int32_t bcm_video_apply_LB(uint32_t path);  // the loop-back buffer's format
int32_t bcm_video_ApplyOvlClassA(uint32_t path);  // the overlay tuning of the input class
int32_t bcm_video_ApplyOvlClassB(uint32_t path);
int32_t bcm_video_ApplyOvlClassC(uint32_t path);
int32_t bcm_video_ApplyAvdcSettings(uint32_t path);
int32_t bcm_video_ApplyAdcSettings(uint32_t path);
int32_t bcm_srs_ApplyLevel(uint32_t path, uint32_t id, int32_t level);
int32_t bcm_srs_ApplyTruVolume(uint32_t path, int32_t value);
int32_t bcm_cal_AutoCalibrate();                     // ADC auto-calibration of the current input
int32_t bcm_factory_PatternGenerate(int32_t pattern);  // factory test patterns

// ---- VGA input: start and end ------------------------------------------------------------

void vga_Init();
void vga_Terminate();

// ---- The factory calibration store, the SRS controls and the scaling tuning ----------
// What the board API's white-balance, ADC, SRS and anamorphic entries reach
// of the parts still to come. Each answers 0 and leaves its outputs alone.

// Six white-balance values of a table's colour-temperature preset.
int32_t bcm_factory_set_white_balance(uint32_t table, int32_t preset, const int32_t* values);
int32_t bcm_factory_get_white_balance(uint32_t table, int32_t preset, int32_t* values);
// Six ADC values of slot 0-2, or 4: the current source's class.
int32_t bcm_factory_set_adc(uint32_t index, const uint32_t* values);
int32_t bcm_factory_get_adc(uint32_t index, uint32_t* values);
int32_t bcm_srs_SetVirtualization(uint32_t a, uint32_t b, uint32_t c);
int32_t bcm_srs_GetVirtualization(uint32_t* out3);
int32_t bcm_srs_SetTruVolume(uint32_t ignored, const uint32_t* p7);
int32_t bcm_srs_GetTruVolume(uint32_t* out8);
// The overlay's scaling tuning of the path's colour group.
int32_t bcm_video_ApplyScalingTuning(uint32_t path);
