// The middleware's picture and sound entries in memory (dialogs_testing.h).
#include "tvapp/gui/dialogs/dialogs_testing.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/steps/step_journal.h"
#include "platform/testing/standin.h"
#include "tvapp/TMW/QE/api/tmw_api_audio.h"
#include "tvapp/TMW/QE/api/tmw_api_media.h"
#include "tvapp/TMW/QE/api/tmw_api_settings.h"
#include "tvapp/TMW/QE/api/tmw_api_system.h"
#include "tvapp/TMW/QE/api/tmw_api_tuning.h"

namespace dialogstest {
// Plays the middleware's picture and sound entries out of one shared record, `g_pas`, so that what
// a setter stores is what the matching getter later reads. A test fills the record first and then
// runs the dialog code, which calls these entries as it would the real ones. Apart from
// `TMW_PvrTimeShift`, each entry writes its journal step before it looks at the record, so a
// refused call is journaled too. A non-zero answer field in the record is returned as the result
// of the entries that consult it.
PictureAndSound g_pas;
}  // namespace dialogstest

using dialogstest::g_pas;
using steps::step;

namespace {
constexpr uint32_t kViewMode = 38;
constexpr uint32_t kWindowTop = 59;
constexpr uint32_t kTruVolume = 22;
// The journal takes unsigned arguments; a negative value keeps its bit pattern, so -1 is recorded
// as 0xFFFFFFFF.
uint32_t u(int32_t v) { return static_cast<uint32_t>(v); }
}  // namespace

VYR_STANDIN(int32_t, TMW_GetPathProperty, (int32_t window, uint32_t property, int32_t* value)) {
  step("TMW_GetPathProperty", u(window), property);
  *value = 0;
  // The value is already 0 here, so a failed read, another window and an unlisted property all
  // leave the caller with 0; only the first also returns an error.
  if (g_pas.pathAnswer != 0) return g_pas.pathAnswer;
  if (window == 0 && property == kViewMode) *value = g_pas.viewMode;
  // Four consecutive properties index the array: 59 reads `window[0]` and 62 reads `window[3]`.
  if (window == 0 && property >= kWindowTop && property < kWindowTop + 4) *value = g_pas.window[property - kWindowTop];
  if (window == 0 && property == kTruVolume) *value = g_pas.truVolume;
  return 0;
}
// Succeeds whatever `pathAnswer` holds. A write to another window or property is journaled but
// stored nowhere, so reading it back gives 0.
VYR_STANDIN(int32_t, TMW_SetPathProperty, (int32_t window, uint32_t property, int32_t value)) {
  step("TMW_SetPathProperty", u(window), property, u(value));
  if (window == 0 && property == kViewMode) g_pas.viewMode = value;
  if (window == 0 && property >= kWindowTop && property < kWindowTop + 4) g_pas.window[property - kWindowTop] = value;
  if (window == 0 && property == kTruVolume) g_pas.truVolume = value;
  return 0;
}
VYR_STANDIN(int32_t, TMW_SetViewMode, (int32_t window, uint32_t mode)) {
  step("TMW_SetViewMode", u(window), mode);
  // Modes 0 to 6 on window 0 are accepted; mode 7 or window 1 gets 2, and the stored view mode
  // stays as it was.
  if (window != 0 || mode > 6) return 2;
  g_pas.viewMode = static_cast<int32_t>(mode);
  return 0;
}
VYR_STANDIN(int32_t, TMW_GetVideoProperties, (int32_t window, TMW_VIDEO_PROPERTIES* properties)) {
  step("TMW_GetVideoProperties", u(window));
  // On failure the caller's structure is left untouched; on success it is cleared first, so every
  // member but `pcSignal` reads as zero.
  if (g_pas.videoPropertiesAnswer != 0) return g_pas.videoPropertiesAnswer;
  *properties = {};
  properties->pcSignal = g_pas.pcSignal;
  return 0;
}
VYR_STANDIN(int32_t, TMW_SetPictureMute, (int32_t window, uint32_t state)) { return step("TMW_SetPictureMute", u(window), state); }
VYR_STANDIN(int32_t, TMW_GetVideoPreset, (int32_t window, int32_t* preset)) {
  step("TMW_GetVideoPreset", u(window));
  *preset = 7;
  // The 7 written above stays in the caller's variable when the read fails, which lets a test tell
  // a failed read from the record's default preset of 1.
  if (g_pas.presetAnswer != 0) return g_pas.presetAnswer;
  *preset = g_pas.preset;
  return 0;
}
VYR_STANDIN(int32_t, TMW_SetVideoPreset, (int32_t window, int32_t preset)) {
  step("TMW_SetVideoPreset", u(window), u(preset));
  g_pas.preset = preset;
  return 0;
}
VYR_STANDIN(int32_t, TMW_GetVolume, (int32_t* volume)) {
  step("TMW_GetVolume");
  // Unlike the path and preset reads, a failed sound read writes nothing, so the caller's variable
  // keeps its earlier value.
  if (g_pas.soundAnswer != 0) return g_pas.soundAnswer;
  *volume = g_pas.volume;
  return 0;
}
VYR_STANDIN(int32_t, TMW_SetVolume, (int32_t volume)) {
  step("TMW_SetVolume", u(volume));
  if (g_pas.soundAnswer != 0) return g_pas.soundAnswer;
  g_pas.volume = volume;
  return 0;
}
VYR_STANDIN(int32_t, TMW_GetMute, (uint32_t* mute)) {
  step("TMW_GetMute");
  if (g_pas.soundAnswer != 0) return g_pas.soundAnswer;
  *mute = g_pas.mute;
  return 0;
}
VYR_STANDIN(int32_t, TMW_SetMute, (uint32_t mute)) {
  step("TMW_SetMute", mute);
  if (g_pas.soundAnswer != 0) return g_pas.soundAnswer;
  g_pas.mute = mute;
  return 0;
}
VYR_STANDIN(int32_t, TMW_GetSpeakerState, (uint32_t* state)) {
  step("TMW_GetSpeakerState");
  if (g_pas.soundAnswer != 0) return g_pas.soundAnswer;
  *state = g_pas.speakers;
  return 0;
}
VYR_STANDIN(int32_t, TMW_GetAudioDecodeMode, (int32_t window, uint32_t* mode)) {
  step("TMW_GetAudioDecodeMode", u(window));
  if (g_pas.decodeAnswer != 0) return g_pas.decodeAnswer;
  *mode = g_pas.decodeMode;
  return 0;
}
VYR_STANDIN(int32_t, TMW_SetAudioDecodeMode, (int32_t window, uint32_t mode)) {
  step("TMW_SetAudioDecodeMode", u(window), mode);
  g_pas.decodeMode = mode;
  return 0;
}
VYR_STANDIN(int32_t, TMW_GetNumAudioServices, (int32_t window, uint32_t* count)) {
  step("TMW_GetNumAudioServices", u(window));
  *count = 0;
  // The count is zeroed before this, so a caller that ignores the error sees no services.
  if (g_pas.servicesAnswer != 0) return g_pas.servicesAnswer;
  *count = static_cast<uint32_t>(g_pas.services.size());
  return 0;
}
VYR_STANDIN(int32_t, TMW_GetCurrentAudioService, (int32_t window, uint32_t* index)) {
  step("TMW_GetCurrentAudioService", u(window));
  *index = g_pas.currentService;
  return 0;
}
VYR_STANDIN(int32_t, TMW_SelectAudioService, (int32_t window, uint32_t index)) {
  step("TMW_SelectAudioService", u(window), index);
  g_pas.currentService = index;
  return 0;
}
VYR_STANDIN(int32_t, TMW_GetAudioServiceInfo, (int32_t window, uint32_t index, TMW_AUDIO_SERVICE_INFO* info)) {
  step("TMW_GetAudioServiceInfo", u(window), index);
  // With two services, indexes 0 and 1 are described; index 2 gets 10 and `info` is not written.
  if (index >= g_pas.services.size()) return 10;
  *info = {};
  std::snprintf(info->Description, sizeof info->Description, "%s", g_pas.services[index].description.c_str());
  // The language field holds its code without a terminator; the rest stays zero.
  const std::string& language = g_pas.services[index].language;
  // Copies at most the field's size, so a longer code is cut off rather than running into the next
  // member.
  std::memcpy(info->Language, language.data(), std::min(language.size(), sizeof info->Language));
  return 0;
}
VYR_STANDIN(int32_t, TMW_PvrTimeShift, (void* request)) {
  if (g_pas.timeShiftSeconds == 0) return VYR_REAL(TMW_PvrTimeShift)(request);
  // Only the leading four bytes of the request are written, as the seconds; the rest stays as the
  // caller passed it.
  std::memcpy(request, &g_pas.timeShiftSeconds, sizeof g_pas.timeShiftSeconds);
  return 0;
}
