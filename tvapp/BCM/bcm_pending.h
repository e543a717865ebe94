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

// ---- USB media -----------------------------------------------------------------------

// present = 1 when board control holds a mounted USB partition with that
// media id, else 0; answers 0.
int BCM_IsMediaIdPresent(int32_t media_id, int32_t* present);

// Host stand-in for the USB mounts behind BCM_IsMediaIdPresent: every media
// id counts as mounted until a test pulls it. Pulling and putting back act
// on one id; reset puts every id back.
void bcm_pending_set_media_present(int32_t media_id, bool present);
void bcm_pending_reset_media();

// ---- Board debug console ----------------------------------------------------------------

// Interprets a console text: 0 when it was a board command, 1 when not.
// Until the console is built no text is one: the step answers 1 unless a
// test scripts it.
int dbg_UserEvent(const char* text);

// ---- Run-in picture ---------------------------------------------------------------------

// Thread body of the run-in colour cycle (bcm_runin_Start starts it).
void* bcm_runin_task(void* arg);

// ---- Board start-up's later steps -----------------------------------------------------
//
// What BCM_Init, BCM_Terminate and the constructor and destructor start and
// end of the parts still to come. Each answers 0.

int32_t bcm_monitor_start();  // the monitor, idle and dynamic-backlight threads
int32_t bcm_monitor_stop();   // ends the monitor thread
int32_t usb_msd_Init();       // USB mass storage (constructor)
int32_t usb_msd_Terminate();  // (destructor)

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
int32_t bcm_superdcr_Enable(uint32_t path, int32_t enable);  // dynamic backlight
int32_t bcm_srs_ApplyLevel(uint32_t path, uint32_t id, int32_t level);
int32_t bcm_srs_ApplyTruVolume(uint32_t path, int32_t value);
int32_t bcm_cal_AutoCalibrate();                     // ADC auto-calibration of the current input
int32_t bcm_factory_PatternGenerate(int32_t pattern);  // factory test patterns

// ---- VGA input: start and end ------------------------------------------------------------

void vga_Init();
void vga_Terminate();
