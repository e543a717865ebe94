// Test support of the audio pages: the middleware's equalizer preset, bass,
// treble, balance, advanced-audio mode and video output kind in memory (`audiotest::g_audio`), each call recorded in
// the step journal.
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
};
extern Audio g_audio;

}  // namespace audiotest
