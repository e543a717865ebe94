// The middleware's equalizer preset in memory (audio_testing.h).
#include "tvapp/gui/menus/audio_testing.h"

#include "platform/steps/step_journal.h"
#include "platform/testing/standin.h"
#include "tvapp/TMW/QE/api/tmw_api_sources.h"

namespace audiotest {
Audio g_audio;
}  // namespace audiotest

using audiotest::g_audio;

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
