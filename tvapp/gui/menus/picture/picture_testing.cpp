// The middleware's picture entries in memory (picture_testing.h).
#include "tvapp/gui/menus/picture/picture_testing.h"

#include "platform/steps/step_journal.h"
#include "platform/testing/standin.h"
#include "tvapp/TMW/QE/api/tmw_api_settings.h"
#include "tvapp/TMW/QE/api/tmw_api_sources.h"

namespace picturetest {
// Answers the middleware's picture calls from one shared record, so a test can prepare values and
// refusals, run the page and look at what was stored. The value and on/off entries go through four
// helpers that take an index into the record's arrays, while noise reduction and colour
// temperature use their fields directly. Each call is written to the step journal before its
// answer is chosen, so refused calls are recorded as well. Nothing here resets the record, so its
// state carries over from one test to the next unless a test restores it.
Picture g_picture;
}  // namespace picturetest

using picturetest::g_picture;
using steps::step;

namespace {

// The journal gets signed arguments as unsigned numbers: a hue of -50 is recorded as 4294967246.
uint32_t u(int32_t v) { return static_cast<uint32_t>(v); }

int32_t set_value(const char* name, int which, int32_t window, int32_t value) {
  step(name, u(window), u(value));
  if (g_picture.setAnswer != 0) return g_picture.setAnswer;
  // Hue (3) is exempt because its values may be negative. For the others 101 or -1 answers 2 and
  // the stored value stays.
  if (which != 3 && (value < 0 || value > 100)) return 2;
  g_picture.values[which] = value;
  return 0;
}

// Writes 0 before a refusal, so the caller's own start value does not survive a failed read.
int32_t get_value(const char* name, int which, int32_t window, int32_t* value) {
  step(name, u(window));
  *value = 0;
  if (g_picture.getAnswer != 0) return g_picture.getAnswer;
  *value = g_picture.values[which];
  return 0;
}

int32_t get_on_off(const char* name, int which, int32_t* value) {
  step(name);
  // Unlike get_value, a refusal here leaves `*value` as the caller had it.
  if (g_picture.onOffAnswer != 0) return g_picture.onOffAnswer;
  *value = g_picture.onOff[which];
  return 0;
}

int32_t set_on_off(const char* name, int which, uint32_t on) {
  step(name, on);
  // One answer field serves reads and writes of all three switches, so they are refused together.
  if (g_picture.onOffAnswer != 0) return g_picture.onOffAnswer;
  g_picture.onOff[which] = static_cast<int32_t>(on);
  return 0;
}

}  // namespace

// clang-format off
VYR_STANDIN(int32_t, TMW_SetBrightness, (int32_t window, int32_t value)) { return set_value("TMW_SetBrightness", 0, window, value); }
VYR_STANDIN(int32_t, TMW_SetContrast, (int32_t window, int32_t value)) { return set_value("TMW_SetContrast", 1, window, value); }
VYR_STANDIN(int32_t, TMW_SetSaturation, (int32_t window, int32_t value)) { return set_value("TMW_SetSaturation", 2, window, value); }
VYR_STANDIN(int32_t, TMW_SetHue, (int32_t window, int32_t value)) { return set_value("TMW_SetHue", 3, window, value); }
VYR_STANDIN(int32_t, TMW_SetSharpness, (int32_t window, int32_t value)) { return set_value("TMW_SetSharpness", 4, window, value); }
VYR_STANDIN(int32_t, TMW_GetBrightness, (int32_t window, int32_t* value)) { return get_value("TMW_GetBrightness", 0, window, value); }
VYR_STANDIN(int32_t, TMW_GetContrast, (int32_t window, int32_t* value)) { return get_value("TMW_GetContrast", 1, window, value); }
VYR_STANDIN(int32_t, TMW_GetSaturation, (int32_t window, int32_t* value)) { return get_value("TMW_GetSaturation", 2, window, value); }
VYR_STANDIN(int32_t, TMW_GetHue, (int32_t window, int32_t* value)) { return get_value("TMW_GetHue", 3, window, value); }
VYR_STANDIN(int32_t, TMW_GetSharpness, (int32_t window, int32_t* value)) { return get_value("TMW_GetSharpness", 4, window, value); }
VYR_STANDIN(int32_t, TMW_GetDynamicContrast, (int32_t* value)) { return get_on_off("TMW_GetDynamicContrast", 0, value); }
VYR_STANDIN(int32_t, TMW_GetFleshToneCorrection, (int32_t* value)) { return get_on_off("TMW_GetFleshToneCorrection", 1, value); }
VYR_STANDIN(int32_t, TMW_GetBlueStretch, (int32_t* value)) { return get_on_off("TMW_GetBlueStretch", 2, value); }
VYR_STANDIN(int32_t, TMW_SetDynamicContrast, (uint32_t on)) { return set_on_off("TMW_SetDynamicContrast", 0, on); }
VYR_STANDIN(int32_t, TMW_SetFleshToneCorrection, (uint32_t on)) { return set_on_off("TMW_SetFleshToneCorrection", 1, on); }
VYR_STANDIN(int32_t, TMW_SetBlueStretch, (uint32_t on)) { return set_on_off("TMW_SetBlueStretch", 2, on); }
// clang-format on
VYR_STANDIN(int32_t, TMW_GetNoiseReduction, (uint32_t* level)) {
  step("TMW_GetNoiseReduction");
  // A refused read leaves `*level` unwritten.
  if (g_picture.noiseAnswer != 0) return g_picture.noiseAnswer;
  *level = g_picture.noise;
  return 0;
}
VYR_STANDIN(int32_t, TMW_SetNoiseReduction, (uint32_t level)) {
  step("TMW_SetNoiseReduction", level);
  // Levels 0 to 3 are accepted. noiseAnswer plays no part here, as it refuses reads only.
  if (level > 3) return 2;
  g_picture.noise = level;
  return 0;
}
VYR_STANDIN(int32_t, TMW_GetColorTemperature, (int32_t* value)) {
  step("TMW_GetColorTemperature");
  *value = 0;
  // The caller finds 0 after a refusal and must go by the result, as UpdateColorTemperatureItem
  // does.
  if (g_picture.temperatureAnswer != 0) return g_picture.temperatureAnswer;
  *value = g_picture.temperature;
  return 0;
}
VYR_STANDIN(int32_t, TMW_SetColorTemperature, (int32_t value)) {
  step("TMW_SetColorTemperature", u(value));
  // Any value is stored and the answer is 0, whatever temperatureAnswer holds.
  g_picture.temperature = value;
  return 0;
}
