// The middleware's equalizer preset in memory (audio_testing.h).
#include "tvapp/gui/menus/audio_testing.h"

#include "platform/steps/step_journal.h"
#include "platform/testing/standin.h"
#include "tvapp/TMW/QE/api/tmw_api_settings.h"
#include "tvapp/TMW/QE/api/tmw_api_sources.h"

namespace audiotest {
// Replaces the middleware's audio calls with reads and writes of one global, so a test can prepare
// what the pages read and inspect what they set. Each call is written to the step journal first,
// even one that is about to fail. Setters store the value and answer 0; getters return a
// configured non-zero answer before they touch the output.
Audio g_audio;
}  // namespace audiotest

using audiotest::g_audio;

// The preset is stored without a range check and counted in presetSets, also when it equals the
// old one.
VYR_STANDIN(int32_t, TMW_SetEqualizerPreset, (uint32_t preset)) {
  steps::step("TMW_SetEqualizerPreset", preset);
  ++g_audio.presetSets;
  g_audio.preset = static_cast<int32_t>(preset);
  return 0;
}

VYR_STANDIN(int32_t, TMW_GetEqualizerPreset, (int32_t* preset)) {
  steps::step("TMW_GetEqualizerPreset");
  if (g_audio.getAnswer != 0) return g_audio.getAnswer;
  *preset = g_audio.preset;
  return 0;
}

namespace {

// The journal holds unsigned words, so a negative tone value appears as its two's complement: -1
// is recorded as 0xFFFFFFFF.
int32_t set_tone(const char* name, int32_t* slot, int32_t value) {
  steps::step(name, static_cast<uint32_t>(value));
  *slot = value;
  return 0;
}

// Bass, treble and balance share toneAnswer, so one non-zero value fails all three reads.
int32_t get_tone(const char* name, const int32_t* slot, int32_t* value) {
  steps::step(name);
  if (g_audio.toneAnswer != 0) return g_audio.toneAnswer;
  *value = *slot;
  return 0;
}

}  // namespace

// clang-format off
VYR_STANDIN(int32_t, TMW_SetBass, (int32_t v)) { return set_tone("TMW_SetBass", &g_audio.bass, v); }
VYR_STANDIN(int32_t, TMW_SetTreble, (int32_t v)) { return set_tone("TMW_SetTreble", &g_audio.treble, v); }
VYR_STANDIN(int32_t, TMW_SetBalance, (int32_t v)) { return set_tone("TMW_SetBalance", &g_audio.balance, v); }
VYR_STANDIN(int32_t, TMW_GetBass, (int32_t* v)) { return get_tone("TMW_GetBass", &g_audio.bass, v); }
VYR_STANDIN(int32_t, TMW_GetTreble, (int32_t* v)) { return get_tone("TMW_GetTreble", &g_audio.treble, v); }
VYR_STANDIN(int32_t, TMW_GetBalance, (int32_t* v)) { return get_tone("TMW_GetBalance", &g_audio.balance, v); }
// clang-format on

VYR_STANDIN(int32_t, TMW_GetAdvancedAudio, (uint32_t* mode)) {
  steps::step("TMW_GetAdvancedAudio");
  if (g_audio.advancedAnswer != 0) return g_audio.advancedAnswer;
  *mode = g_audio.advancedMode;
  return 0;
}

VYR_STANDIN(int32_t, TMW_GetVideoOutputProperties, (int32_t window, TMW_VIDEO_OUTPUT_PROPERTIES* properties)) {
  steps::step("TMW_GetVideoOutputProperties", static_cast<uint32_t>(window));
  if (g_audio.outputAnswer != 0) return g_audio.outputAnswer;
  *properties = {};
  // The other properties stay zero from the clearing above.
  properties->outputType = g_audio.outputKind;
  return 0;
}
