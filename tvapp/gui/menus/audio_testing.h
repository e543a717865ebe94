// Test support of the audio pages: the middleware's equalizer preset in
// memory (`audiotest::g_audio`), each call recorded in the step journal.
#pragma once

#include <cstdint>

namespace audiotest {

struct Audio {
  int32_t preset;      // what TMW_GetEqualizerPreset reads
  int32_t getAnswer;   // a non-zero answer fails the read (the value untouched)
  int32_t presetSets;  // TMW_SetEqualizerPreset calls
};
extern Audio g_audio;

}  // namespace audiotest
