// The sound side of the tuning data: the speaker volume with balance, tone
// limits and attenuation, volume levelling, BBE, TruSurround with SRS
// definition, the equalizer and the per-source input and line-out levels
// (bcm_sound.cpp); the SRS processing's TruBass, dialog clarity and
// TruVolume (bcm_srs.cpp). Sound is applied only for the audio focus path;
// failures of the chip side are only printed.
#pragma once

#include <cstdint>

// Sound control 0 volume, 1 balance, 2 bass, 3 treble, 4 volume levelling,
// 5 BBE, 6 TruSurround, 7 equalizer preset (bcm_property.h's kSound*). 0.
int32_t bcm_audio_apply_sound(uint32_t path, uint32_t control, int32_t value);
int32_t bcm_audio_ApplyInputTuning(uint32_t path);  // analogue gain, processor level, line-out. 0.
int32_t bcm_audio_ApplyLineOut(uint32_t path);      // 0
// The equalizer and SRS group: 5 with headphones, else by panel type.
uint32_t bcm_audio_Group();
// The tone-limit row of a volume (0 to 100).
int32_t bcm_audio_ToneLimit(int32_t volume);
// Host: the sound state as at start (tests).
void bcm_sound_HostForget();

// TruBass (id 20) or dialog clarity (id 21) from a level 0 to 3; id 23
// leaves the processor untouched. 0.
int32_t bcm_srs_ApplyLevel(uint32_t path, uint32_t id, int32_t level);
int32_t bcm_srs_ApplyTruVolume(uint32_t path, int32_t value);  // 0
// The board API's access: words 3, 4 and 6 of the virtualisation record,
// and TruVolume's parameters.
void bcm_srs_SetVirtualization(int32_t a, int32_t b, int32_t c);
void bcm_srs_GetVirtualization(int32_t* out);  // three words
void bcm_srs_SetTruVolume(int32_t ignored, int32_t p1, int32_t p2, int32_t p3, int32_t p4, int32_t p5, int32_t p6,
                          int32_t p7);
void bcm_srs_GetTruVolume(int32_t* out);  // eight words
