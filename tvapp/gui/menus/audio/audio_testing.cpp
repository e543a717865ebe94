// The middleware's sound entries in memory (audio_testing.h).
#include "tvapp/gui/menus/audio/audio_testing.h"

#include <cstring>

#include "platform/steps/step_journal.h"
#include "platform/testing/standin.h"
#include "tvapp/TMW/QE/api/tmw_api_audio.h"
#include "tvapp/TMW/QE/api/tmw_api_settings.h"
#include "tvapp/TMW/QE/api/tmw_api_sources.h"

namespace audiotest {
// Static storage starts at zero, so every answer field means success until a test sets it. The
// state outlives a test, so a fixture has to reset it, as the settings page's SetUp does.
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
  // The call is journalled before this check, so failed reads are counted too. The caller's
  // variable is left untouched, which lets a test see the default the caller chose.
  if (g_audio.getAnswer != 0) return g_audio.getAnswer;
  *preset = g_audio.preset;
  return 0;
}

namespace {

// Stores the value without any range check, so a limit seen in a test comes from the page and its
// rows. The journal takes unsigned arguments: -5 is recorded as 4294967291.
int32_t set_tone(const char* name, int32_t* slot, int32_t value) {
  steps::step(name, static_cast<uint32_t>(value));
  *slot = value;
  return 0;
}

// The single toneAnswer fails bass, treble and balance together; one of them cannot be made to
// fail alone.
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

// The window number is only journalled and does not select a record. On success the whole
// structure is cleared first, so outputType is the one field a test can set.
VYR_STANDIN(int32_t, TMW_GetVideoOutputProperties, (int32_t window, TMW_VIDEO_OUTPUT_PROPERTIES* properties)) {
  steps::step("TMW_GetVideoOutputProperties", static_cast<uint32_t>(window));
  if (g_audio.outputAnswer != 0) return g_audio.outputAnswer;
  *properties = {};
  properties->outputType = g_audio.outputKind;
  return 0;
}

VYR_STANDIN(int32_t, TMW_SetAdvancedAudio, (uint32_t mode)) {
  steps::step("TMW_SetAdvancedAudio", mode);
  // A refused set is journalled but keeps the old mode, so a following read still returns what was
  // stored before.
  if (g_audio.advancedSetAnswer != 0) return g_audio.advancedSetAnswer;
  g_audio.advancedMode = mode;
  return 0;
}

VYR_STANDIN(int32_t, TMW_GetAutoVolumeLevel, (uint32_t* on)) {
  steps::step("TMW_GetAutoVolumeLevel");
  if (g_audio.levellingAnswer != 0) return g_audio.levellingAnswer;
  *on = g_audio.levelling;
  return 0;
}

VYR_STANDIN(int32_t, TMW_SetAutoVolumeLevel, (uint32_t on)) {
  steps::step("TMW_SetAutoVolumeLevel", on);
  g_audio.levelling = on;
  return 0;
}

VYR_STANDIN(int32_t, TMW_GetBtscMode, (uint32_t* mode)) {
  steps::step("TMW_GetBtscMode");
  if (g_audio.btscAnswer != 0) return g_audio.btscAnswer;
  *mode = g_audio.btscMode;
  return 0;
}

VYR_STANDIN(int32_t, TMW_SetBtscMode, (uint32_t mode)) {
  steps::step("TMW_SetBtscMode", mode);
  // Modes 0 to 2 are accepted. Mode 3, for example, is journalled, answered with 2 and not stored.
  if (mode > 2) return 2;
  g_audio.btscMode = mode;
  return 0;
}

VYR_STANDIN(int32_t, TMW_GetSpdifMode, (uint32_t* format)) {
  steps::step("TMW_GetSpdifMode");
  if (g_audio.spdifAnswer != 0) return g_audio.spdifAnswer;
  *format = g_audio.spdifMode;
  return 0;
}

VYR_STANDIN(int32_t, TMW_GetAudioLanguage, (char* language)) {
  steps::step("TMW_GetAudioLanguage");
  if (g_audio.languageAnswer != 0) return g_audio.languageAnswer;
  // Copies exactly three letters and adds the terminator itself, so the caller's buffer needs at
  // least four bytes and the fourth byte of the stored language is never used.
  std::memcpy(language, g_audio.language, 3);
  language[3] = 0;
  return 0;
}
