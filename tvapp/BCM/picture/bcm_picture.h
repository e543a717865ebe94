// The picture side of the tuning data: logical picture values turned into
// physical ones, the scaler filters of sharpness, the overlay parameter
// sets, noise reduction and the loop-back line buffer's format
// (bcm_picture.cpp); the analogue front end and decoder, the comb filter,
// film mode, flesh tone, dynamic contrast, colour temperature with its gamma
// table and the presets' default values (bcm_picture_tuning.cpp).
//
// Every value reaches its chip component through the tuning server's
// parameter call DTT_SetParameter (module 8 the analogue decoder, 10 image
// correction, 13 the overlay, 20 video capture, 29 the server's own), words
// taken from the tuning-data image DTT_av.dat by the input class and colour
// group of the path's signal. Results of the chip side are not checked: a
// disabled block of the tuning data leaves the hardware as it is.
#pragma once

#include <cstdint>

// ---- Logical to physical -----------------------------------------------------------------

// The piecewise-linear map of a logical value onto the physical range
// (single precision, truncated toward zero); 0 with a warning outside
// both halves.
int32_t bcm_dtt_l2p(int32_t logic, int32_t lmin, int32_t lmid, int32_t lmax, int32_t pmin, int32_t pmid, int32_t pmax);

// ---- Picture processing controls --------------------------------------------------------

// Picture value 0 hue, 1 contrast, 2 saturation, 3 brightness, 4 backlight,
// 5 sharpness of a path, from its logical value. 0.
int32_t bcm_video_ApplyPictureValue(uint32_t path, uint32_t type, int32_t value);
void bcm_video_apply_Sharpness(uint32_t path, int32_t logical);
int32_t bcm_video_ApplyNoiseReduction(uint32_t path, int32_t level);  // 0
// The overlay parameter sets of the input class (A, B, C) and of the
// colour group. 0.
int32_t bcm_video_ApplyOvlClassA(uint32_t path);
int32_t bcm_video_ApplyOvlClassB(uint32_t path);
int32_t bcm_video_ApplyOvlClassC(uint32_t path);
int32_t bcm_video_ApplyOvlGroup(uint32_t path);
// The loop-back line buffer's format for the signal shown: 0, -1 for a
// signal without colour group, or the failure of the signal read.
int32_t bcm_video_apply_LB(uint32_t path);
// Video capture's tuning mode around a change of the VGA clock.
void bcm_vc_SetDttMode(int32_t flag);
// True when the path shows a DVI signal on an HDMI source (or its source
// cannot be read and the receiver reports DVI).
bool bcm_video_IsDviSource(uint32_t path);

// State beside the controls: the loop-back buffer held by the stream
// manager, the video-mode flag with its re-apply marker, and the noise-
// reduction level remembered for the loop-back's re-apply.
void bcm_video_SetLoopbackState(int32_t held);
void bcm_video_SetVideoModeFlag(int32_t flag, bool reapplying);
int32_t bcm_video_GetNoiseReductionLevel();
// Host: forgets the state above and the filter caches (tests).
void bcm_picture_HostForget();

// ---- Picture tuning application -------------------------------------------------------

int32_t bcm_video_ApplyAdcSettings(uint32_t path);  // component and VGA front end. 0.
void bcm_video_ApplyScalingTuning(uint32_t path);   // overlay opcodes 12 and 11 of the colour group
// Sends the comb-filter blocks of decoder record 0 to 2 in a variant.
void ApplyCombSetting(uint32_t path, uint32_t record, uint32_t variant);
int32_t bcm_video_ApplyAvdcSettings(uint32_t path);               // 0
int32_t bcm_video_ApplyFilmMode(uint32_t path, int32_t flag);     // 0
int32_t bcm_video_apply_DNC3(uint32_t path, int32_t level);       // flesh-tone regions. 0.
int32_t bcm_video_apply_DContrast(uint32_t path, int32_t level);  // 0
// Colour temperature: kind 8 gains, 9 offsets (value: preset byte, then
// red, green, blue bytes), 10 the preset with its gamma table. 0.
int32_t bcm_video_ApplyColorTemp(uint32_t path, uint32_t kind, int32_t value);
void bcm_video_ApplyGamma(uint32_t path, int32_t preset);
void bcm_video_ApplyGammaMode();
// One default picture value of a preset (item 0 hue, 1 contrast, 2
// saturation, 3 brightness, 4 backlight, 5 sharpness, 6 noise reduction, 7
// colour-temperature preset, 11 dynamic contrast, 12 flesh tone, 13 dynamic
// backlight); nothing written for a disabled preset or another item.
void bcm_video_GetPresetDefault(int32_t preset, int32_t item, int32_t* value);

// The gamma load's table kind: the caller's table (kind 2 would load the
// display's identity ramp and drop the tuned table).
inline constexpr uint32_t kBcmGammaKindTable = 6;
