// Test support of the audio pages: the middleware's equalizer preset, bass,
// treble, balance, advanced-audio mode, video output kind, levelling, analogue sound mode, optical output format
// and preferred audio language in memory (`audiotest::g_audio`), each call recorded in the step journal. TruVolume
// is path property 22 of the dialogs' record (../../dialogs/dialogs_testing.h).
#pragma once

#include <cstdint>

namespace audiotest {

struct Audio {
  int32_t preset;      // what TMW_GetEqualizerPreset reads
  int32_t getAnswer;   // a non-zero answer fails the preset read (the value untouched)
  int32_t presetSets;  // TMW_SetEqualizerPreset calls
  int32_t bass, treble, balance;
  int32_t toneAnswer;  // a non-zero answer fails the bass, treble and balance reads
  uint32_t advancedMode;
  int32_t advancedAnswer;
  uint32_t outputKind;  // the video output properties' output kind
  int32_t outputAnswer;
  int32_t advancedSetAnswer;  // what TMW_SetAdvancedAudio answers (a non-zero answer stores nothing)
  uint32_t levelling;         // the automatic volume levelling flag
  int32_t levellingAnswer;    // a non-zero answer fails the read (the flag untouched)
  uint32_t btscMode;          // the analogue sound mode
  int32_t btscAnswer;         // a non-zero answer fails the read (the mode untouched)
  uint32_t spdifMode;         // the optical output format
  int32_t spdifAnswer;
  char language[4];  // the preferred audio language (three letters)
  int32_t languageAnswer;
};
extern Audio g_audio;

}  // namespace audiotest
