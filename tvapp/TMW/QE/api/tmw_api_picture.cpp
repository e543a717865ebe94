// The middleware API's picture entries (see tmw_api_settings.h): thin
// wrappers that apply the entry frame's guards and set or read one board
// path property, or call one streaming-agent operation. The values live in
// board control's property store; the entries keep no state.
//
// Guards, in each entry's own order: ready (4), scan running on a path that
// shows the tuner (6), the second window not shown (14), null out (2), the
// main path not on the computer input (3), the value out of range (2).
#include "tvapp/BCM/bcm.h"
#include "tvapp/BCM/picture/bcm_picture.h"
#include "tvapp/BCM/settings/bcm_props.h"
#include "tvapp/TMW/QE/agents/agent_channel.h"
#include "tvapp/TMW/QE/agents/agent_source.h"
#include "tvapp/TMW/QE/agents/agent_streaming.h"
#include "tvapp/TMW/QE/api/tmw_api.h"
#include "tvapp/TMW/QE/api/tmw_api_checks.h"
#include "tvapp/TMW/QE/api/tmw_api_mutex.h"
#include "tvapp/TMW/QE/api/tmw_api_settings.h"

namespace {

// Goes with the line number and the call's text into both failure helpers, to tell where a call
// failed.
constexpr const char* kFile = "tmw_api_picture";
// Inclusive on both sides: -50 and 50 are accepted, -51 and 51 are refused.
constexpr int32_t kPcOffsetLimit = 50;

// Hands a failed board call to the common handler and returns the code that it gives back. The
// line comes in as a parameter because __LINE__ written inside a shared helper would give the
// helper's line, not that of the API entry.
int32_t board_failed(int32_t r, int32_t line, const char* text) { return tmw_board_call_failed(kFile, r, line, text); }

// The same for streaming-agent calls, which go through a different handler; keep the two apart
// when adding an entry.
int32_t agent_failed(int32_t r, int32_t line, const char* text) { return tmw_call_failed(kFile, r, line, text); }

// Asked again on each use and not kept, so an entry follows the main window when its board path
// changes.
uint32_t main_path() { return static_cast<uint32_t>(source_agent_get_path(APP_MAIN)); }

bool pc_source() { return source_agent_get_path_source_info(APP_MAIN) == TMW_SOURCE_COMPUTER; }

// The window's board path; 14 when it is the second window and that is not
// shown.
int32_t window_path(int32_t window, uint32_t* board_path) {
  // There are two steps from window to board path: the window gives a path index, and the source
  // agent gives the board path now behind that index. Only the second window's index needs the
  // extra check. On refusal *board_path is left as it was, so callers must test the result before
  // using it.
  const int32_t index = tmw_window_to_path(window);
  if (index == APP_PIPPOP && streaming_agent_is_pip_active() == 0) return TMW_NO_SECOND_WINDOW;
  *board_path = static_cast<uint32_t>(source_agent_get_path(index));
  return TMW_OK;
}

// Both ends are allowed: 0 and 100 pass, -1 and 101 do not.
bool in_percent(int32_t v) { return v >= 0 && v <= 100; }
bool in_pc_offset(int32_t v) { return v >= -kPcOffsetLimit && v <= kPcOffsetLimit; }

// A per-window property: set with an optional range, or read (cleared first).
int32_t set_window_property(int32_t window, uint32_t id, int32_t value, bool (*range)(int32_t), int32_t line,
                            const char* text) {
  // The order of the guards decides which error a caller sees. A brightness of 101 for a second
  // window that is not shown gives TMW_INVALID_ARGUMENT, because the range is tested before the
  // window.
  AceMutexGuard lock(tmw_api_mutex());
  if (!tmw_is_ready()) return TMW_NOT_READY;
  // A null range function means no check at all, and the value goes to the board as it is.
  if (range && !range(value)) return TMW_INVALID_ARGUMENT;
  uint32_t path = 0;
  if (const int32_t w = window_path(window, &path); w != TMW_OK) return w;
  const int32_t r = BCM_SetPathProperty(path, id, value);
  return r != 0 ? board_failed(r, line, text) : TMW_OK;
}

int32_t get_window_property(int32_t window, uint32_t id, int32_t* out, int32_t line, const char* text) {
  AceMutexGuard lock(tmw_api_mutex());
  if (!tmw_is_ready()) return TMW_NOT_READY;
  // The null check comes before the window check, and the out-value is cleared only after both. A
  // refused call therefore leaves the caller's variable unchanged.
  if (!out) return TMW_INVALID_ARGUMENT;
  uint32_t path = 0;
  if (const int32_t w = window_path(window, &path); w != TMW_OK) return w;
  *out = 0;
  const int32_t r = BCM_GetPathProperty(path, id, out);
  return r != 0 ? board_failed(r, line, text) : TMW_OK;
}

// A main-path property read into *out; `clear` zeroes it before the read.
int32_t get_main_property(uint32_t id, int32_t* out, bool clear, int32_t line, const char* text) {
  // Expects the caller to hold the mutex and to have passed its guards. The board writes into a
  // local, so on a failed read *out holds 0 when clear is set and its old value when it is not.
  if (!out) return TMW_INVALID_ARGUMENT;
  if (clear) *out = 0;
  int32_t value = 0;
  const int32_t r = BCM_GetPathProperty(main_path(), id, &value);
  if (r != 0) return board_failed(r, line, text);
  *out = value;
  return TMW_OK;
}

// Like the read, it takes no lock and makes no ready check, so that entries with guards of their
// own can call it after them.
int32_t set_main_property(uint32_t id, int32_t value, int32_t line, const char* text) {
  const int32_t r = BCM_SetPathProperty(main_path(), id, value);
  return r != 0 ? board_failed(r, line, text) : TMW_OK;
}

// The main-path settings that only the ready guard fronts.
int32_t set_main_setting(uint32_t id, int32_t value, int32_t line, const char* text) {
  AceMutexGuard lock(tmw_api_mutex());
  if (!tmw_is_ready()) return TMW_NOT_READY;
  return set_main_property(id, value, line, text);
}

// Adds the lock and the ready check around the plain read. A null out is refused inside that read,
// so TMW_NOT_READY wins when both apply.
int32_t get_main_setting(uint32_t id, int32_t* out, bool clear, int32_t line, const char* text) {
  AceMutexGuard lock(tmw_api_mutex());
  if (!tmw_is_ready()) return TMW_NOT_READY;
  return get_main_property(id, out, clear, line, text);
}

// The guards of the computer input's geometry entries: R, S, P.
int32_t pc_guards() {
  // Takes no lock: the entries hold the mutex before calling, so the answers still stand when they
  // act on them. A scan is reported ahead of a wrong source, so a caller may get TMW_SCAN_RUNNING
  // first and TMW_NOT_AVAILABLE once the scan has ended.
  if (!tmw_is_ready()) return TMW_NOT_READY;
  if (tmw_scan_running_on_tuner()) return TMW_SCAN_RUNNING;
  if (!pc_source()) return TMW_NOT_AVAILABLE;
  return TMW_OK;
}

// Shared by the horizontal and the vertical position, which differ only in the property id.
int32_t set_pc_position(uint32_t id, int32_t offset) {
  AceMutexGuard lock(tmw_api_mutex());
  if (const int32_t g = pc_guards(); g != TMW_OK) return g;
  if (!in_pc_offset(offset)) return TMW_INVALID_ARGUMENT;
  // The offset must be stored before the next call, which is given only the path index and not the
  // offset.
  BCM_SetPathProperty(main_path(), id, offset);
  streaming_agent_apply_vga_offset(APP_MAIN);
  return TMW_OK;
}

int32_t get_pc_property(uint32_t id, int32_t* out, int32_t line, const char* text) {
  AceMutexGuard lock(tmw_api_mutex());
  if (const int32_t g = pc_guards(); g != TMW_OK) return g;
  // Passing false for clear leaves the caller's value alone when the board read fails.
  return get_main_property(id, out, false, line, text);
}

// The per-window property resets: R, S, W.
int32_t reset_window(int32_t window, int32_t (*reset)(uint32_t), int32_t line, const char* text) {
  // The board's reset function comes in as a pointer, so every reset made through here has the
  // same guards in the same order. The window is resolved to a board path only after the ready and
  // scan checks.
  AceMutexGuard lock(tmw_api_mutex());
  if (!tmw_is_ready()) return TMW_NOT_READY;
  if (tmw_scan_running_on_tuner()) return TMW_SCAN_RUNNING;
  uint32_t path = 0;
  if (const int32_t w = window_path(window, &path); w != TMW_OK) return w;
  const int32_t r = reset(path);
  return r != 0 ? board_failed(r, line, text) : TMW_OK;
}

// Board paths 0 then 1; the first failure ends the loop.
int32_t reset_both_paths(int32_t (*reset)(uint32_t), int32_t line, const char* text) {
  AceMutexGuard lock(tmw_api_mutex());
  if (!tmw_is_ready()) return TMW_NOT_READY;
  // These are board path numbers, not windows. No window is looked up, so the second path is reset
  // whether or not the second window is shown, and a running scan does not hold the reset back.
  for (uint32_t path = 0; path < 2; ++path) {
    // A failure on path 1 leaves path 0 already reset; nothing is rolled back.
    if (const int32_t r = reset(path); r != 0) return board_failed(r, line, text);
  }
  return TMW_OK;
}

}  // namespace

// ---- Per-window settings --------------------------------------------------------------------

int32_t TMW_SetBrightness(int32_t window, int32_t value) {
  // __LINE__ is expanded here, so a failure report points at this entry. The quoted call is plain
  // text used for that report; the compiler does not check it, so it has to be changed by hand
  // together with the property.
  return set_window_property(window, KOVA_PROP_VIDEO_BRIGHTNESS, value, in_percent, __LINE__,
                             "BCM_SetPathProperty(bcmPath, KOVA_PROP_VIDEO_BRIGHTNESS, Brightness)");
}
int32_t TMW_GetBrightness(int32_t window, int32_t* value) {
  return get_window_property(window, KOVA_PROP_VIDEO_BRIGHTNESS, value, __LINE__,
                             "BCM_GetPathProperty(bcmPath, KOVA_PROP_VIDEO_BRIGHTNESS, Brightness)");
}
int32_t TMW_SetContrast(int32_t window, int32_t value) {
  return set_window_property(window, KOVA_PROP_VIDEO_CONTRAST, value, in_percent, __LINE__,
                             "BCM_SetPathProperty(bcmPath, KOVA_PROP_VIDEO_CONTRAST, Contrast)");
}
int32_t TMW_GetContrast(int32_t window, int32_t* value) {
  return get_window_property(window, KOVA_PROP_VIDEO_CONTRAST, value, __LINE__,
                             "BCM_GetPathProperty(bcmPath, KOVA_PROP_VIDEO_CONTRAST, Contrast)");
}
int32_t TMW_SetSaturation(int32_t window, int32_t value) {
  return set_window_property(window, KOVA_PROP_VIDEO_SATURATION, value, in_percent, __LINE__,
                             "BCM_SetPathProperty(bcmPath, KOVA_PROP_VIDEO_SATURATION, Saturation)");
}
int32_t TMW_GetSaturation(int32_t window, int32_t* value) {
  return get_window_property(window, KOVA_PROP_VIDEO_SATURATION, value, __LINE__,
                             "BCM_GetPathProperty(bcmPath, KOVA_PROP_VIDEO_SATURATION, Saturation)");
}
int32_t TMW_SetHue(int32_t window, int32_t value) {
  // Hue passes no range function, so values outside 0 to 100, negative ones included, reach the
  // board. The video preset does the same.
  return set_window_property(window, KOVA_PROP_VIDEO_HUE, value, nullptr, __LINE__,
                             "BCM_SetPathProperty(bcmPath, KOVA_PROP_VIDEO_HUE, Hue)");
}
int32_t TMW_GetHue(int32_t window, int32_t* value) {
  return get_window_property(window, KOVA_PROP_VIDEO_HUE, value, __LINE__,
                             "BCM_GetPathProperty(bcmPath, KOVA_PROP_VIDEO_HUE, Hue)");
}
int32_t TMW_SetSharpness(int32_t window, int32_t value) {
  return set_window_property(window, KOVA_PROP_VIDEO_SHARPNESS, value, in_percent, __LINE__,
                             "BCM_SetPathProperty(bcmPath, KOVA_PROP_VIDEO_SHARPNESS, Sharpness)");
}
int32_t TMW_GetSharpness(int32_t window, int32_t* value) {
  return get_window_property(window, KOVA_PROP_VIDEO_SHARPNESS, value, __LINE__,
                             "BCM_GetPathProperty(bcmPath, KOVA_PROP_VIDEO_SHARPNESS, Sharpness)");
}
int32_t TMW_SetVideoPreset(int32_t window, int32_t preset) {
  return set_window_property(window, KOVA_PROP_VIDEO_PRESET, preset, nullptr, __LINE__,
                             "BCM_SetPathProperty(bcmPath, KOVA_PROP_VIDEO_PRESET, VideoPreset)");
}

// The out-value reads 7 until the stored preset replaces it; a null out is
// refused rather than written through.
int32_t TMW_GetVideoPreset(int32_t window, int32_t* preset) {
  AceMutexGuard lock(tmw_api_mutex());
  if (!tmw_is_ready()) return TMW_NOT_READY;
  uint32_t path = 0;
  // The window is checked before the null pointer here, the other way round from the shared
  // getter. With both wrong, the caller gets TMW_NO_SECOND_WINDOW.
  if (const int32_t w = window_path(window, &path); w != TMW_OK) return w;
  if (!preset) return TMW_INVALID_ARGUMENT;
  *preset = 7;
  const int32_t r = BCM_GetPathProperty(path, KOVA_PROP_VIDEO_PRESET, preset);
  return r != 0 ? board_failed(r, __LINE__, "BCM_GetPathProperty(bcmPath, KOVA_PROP_VIDEO_PRESET, VideoPreset)")
                : TMW_OK;
}

// ---- Main-path settings ---------------------------------------------------------------------

int32_t TMW_SetColorTemperature(int32_t preset) {
  // These settings take no window: they act on whichever board path the main window has at that
  // moment. The preset is not range-checked here.
  return set_main_setting(
      KOVA_PROP_VIDEO_COLOR_TEMP_PRESET, preset, __LINE__,
      "BCM_SetPathProperty(source_agent_get_path(APP_MAIN), KOVA_PROP_VIDEO_COLOR_TEMP_PRESET, ColorTemperature)");
}
int32_t TMW_GetColorTemperature(int32_t* preset) {
  return get_main_setting(
      KOVA_PROP_VIDEO_COLOR_TEMP_PRESET, preset, true, __LINE__,
      "BCM_GetPathProperty(source_agent_get_path(APP_MAIN), KOVA_PROP_VIDEO_COLOR_TEMP_PRESET, ColorTemperature)");
}
int32_t TMW_SetBacklight(int32_t level) {
  return set_main_setting(KOVA_PROP_VIDEO_BACKLIGHT, level, __LINE__,
                          "BCM_SetPathProperty(bcmPath, KOVA_PROP_VIDEO_BACKLIGHT, Backlight)");
}
int32_t TMW_GetBacklight(int32_t* level) {
  // With clear set to true, a failed read leaves 0 in the caller's variable.
  return get_main_setting(KOVA_PROP_VIDEO_BACKLIGHT, level, true, __LINE__,
                          "BCM_GetPathProperty(bcmPath, KOVA_PROP_VIDEO_BACKLIGHT, Backlight)");
}

int32_t TMW_SetNoiseReduction(uint32_t level) {
  AceMutexGuard lock(tmw_api_mutex());
  if (!tmw_is_ready()) return TMW_NOT_READY;
  uint32_t board_level = 0;
  // The API's levels and the board's are numbered separately. A level that has no board
  // counterpart is refused before anything is written.
  if (tmw_noise_reduction_to_board(level, &board_level) != TMW_OK) return TMW_INVALID_ARGUMENT;
  return set_main_property(KOVA_PROP_VIDEO_NOISE_REDUCTION, static_cast<int32_t>(board_level), __LINE__,
                           "BCM_SetPathProperty(bcmPath, KOVA_PROP_VIDEO_NOISE_REDUCTION, bcmNoiseReduction)");
}
int32_t TMW_GetNoiseReduction(uint32_t* level) {
  AceMutexGuard lock(tmw_api_mutex());
  if (!tmw_is_ready()) return TMW_NOT_READY;
  if (!level) return TMW_INVALID_ARGUMENT;
  // Read into a local, because the board's number must be translated before the caller may see it.
  int32_t stored = 0;
  const int32_t r = BCM_GetPathProperty(main_path(), KOVA_PROP_VIDEO_NOISE_REDUCTION, &stored);
  if (r != 0) {
    return board_failed(r, __LINE__,
                        "BCM_GetPathProperty(bcmPath, KOVA_PROP_VIDEO_NOISE_REDUCTION, bcmNoiseReduction)");
  }
  // A stored number that cannot be translated back is reported as TMW_INVALID_ARGUMENT, although
  // the caller's argument was fine.
  return tmw_noise_reduction_from_board(static_cast<uint32_t>(stored), level) == TMW_OK ? TMW_OK : TMW_INVALID_ARGUMENT;
}

int32_t TMW_SetFilmMode(uint32_t on) {
  AceMutexGuard lock(tmw_api_mutex());
  if (!tmw_is_ready()) return TMW_NOT_READY;
  if (tmw_scan_running_on_tuner()) return TMW_SCAN_RUNNING;
  // Only 1 turns film mode on. A value of 2 is stored as 0 and is not refused.
  BCM_SetPathProperty(main_path(), KOVA_PROP_VIDEO_FILMMODE, on == 1 ? 1 : 0);
  return TMW_OK;
}
int32_t TMW_GetFilmMode(uint32_t* on) {
  AceMutexGuard lock(tmw_api_mutex());
  if (!tmw_is_ready()) return TMW_NOT_READY;
  if (tmw_scan_running_on_tuner()) return TMW_SCAN_RUNNING;
  if (!on) return TMW_INVALID_ARGUMENT;
  int32_t stored = 0;
  // The local starts at 0, so film mode reads as off if the board writes nothing.
  BCM_GetPathProperty(main_path(), KOVA_PROP_VIDEO_FILMMODE, &stored);
  *on = stored == 1 ? 1 : 0;
  return TMW_OK;
}

int32_t TMW_SetAuxMode(uint32_t word) {
  BCM_SetAuxMode(word);
  return TMW_OK;
}
int32_t TMW_GetAuxMode(uint32_t* word) {
  BCM_GetAuxMode(word);
  return TMW_OK;
}

// ---- View modes -----------------------------------------------------------------------------

int32_t TMW_SetPreferredViewMode(int32_t window, uint32_t mode) {
  // Modes 0 to 6 are accepted. The test needs no shared state and so runs before the lock, which
  // means that a bad mode is reported even while the middleware is not ready.
  if (mode > 6) return TMW_INVALID_ARGUMENT;
  AceMutexGuard lock(tmw_api_mutex());
  if (!tmw_is_ready()) return TMW_NOT_READY;
  const int32_t r = streaming_agent_set_scaling(tmw_window_to_path(window), mode, 1);
  return r != 0 ? agent_failed(r, __LINE__, "streaming_agent_set_scaling( path, PreferredViewMode, TRUE)") : TMW_OK;
}
// The window parameter has no name and no effect: the answer is for the main path whichever window
// is asked for.
int32_t TMW_GetPreferredViewMode(int32_t, uint32_t* mode) {
  if (!mode) return TMW_INVALID_ARGUMENT;
  AceMutexGuard lock(tmw_api_mutex());
  if (!tmw_is_ready()) return TMW_NOT_READY;
  *mode = 7;
  // The separate local keeps the 7 in place when the read fails. As 7 is outside the 0 to 6 that
  // the setter accepts, a caller can tell it from a real mode.
  int32_t stored = 0;
  const int32_t r = BCM_GetPathProperty(main_path(), KOVA_PROP_VIDEO_VIEW_MODE, &stored);
  if (r != 0) return board_failed(r, __LINE__, "BCM_GetPathProperty(bcmPath, KOVA_PROP_VIDEO_VIEW_MODE, ViewMode)");
  *mode = static_cast<uint32_t>(stored);
  return TMW_OK;
}
int32_t TMW_SetViewMode(int32_t window, uint32_t mode) {
  // Only window 0 is accepted, which is why the call below can name APP_MAIN without mapping the
  // window.
  if (window != 0 || mode > 6) return TMW_INVALID_ARGUMENT;
  AceMutexGuard lock(tmw_api_mutex());
  if (!tmw_is_ready()) return TMW_NOT_READY;
  const int32_t r = streaming_agent_set_scaling(APP_MAIN, mode, 1);
  return r != 0 ? agent_failed(r, __LINE__, "streaming_agent_set_scaling( path, ViewMode, TRUE )") : TMW_OK;
}
int32_t TMW_GetViewMode(int32_t window, uint32_t* mode) {
  if (!mode) return TMW_INVALID_ARGUMENT;
  AceMutexGuard lock(tmw_api_mutex());
  if (!tmw_is_ready()) return TMW_NOT_READY;
  const int32_t index = tmw_window_to_path(window);
  // A window that maps to no path gives a negative index, and the main path's scaling is returned
  // in its place. The setter is stricter and refuses windows other than 0.
  const int32_t r = streaming_agent_get_scaling(index < 0 ? APP_MAIN : index, mode);
  return r != 0 ? agent_failed(r, __LINE__, "streaming_agent_get_scaling( path, ViewMode )") : TMW_OK;
}

int32_t TMW_GetVideoOutputProperties(int32_t window, TMW_VIDEO_OUTPUT_PROPERTIES* properties) {
  int32_t r = 0;
  {
    AceMutexGuard lock(tmw_api_mutex());
    if (!tmw_is_ready()) return TMW_NOT_READY;
    // Tested after the ready check, so here TMW_NOT_READY comes ahead of a bad argument, unlike in
    // the view mode entries.
    if (window != 0 || !properties) return TMW_INVALID_ARGUMENT;
    r = stream_agent_get_video_output_props(properties);
  }
  return r;
}

// ---- Property resets ------------------------------------------------------------------------

int32_t TMW_ResetVideoPresetProperties(int32_t window) {
  // Resets one window's path through the shared guards, so it is refused during a scan on the
  // tuner or when the second window is not shown.
  return reset_window(window, BCM_ResetPathVideoPresetProperties, __LINE__,
                      "BCM_ResetPathVideoPresetProperties( bcmPath )");
}
int32_t TMW_ResetAudioPresetProperties(int32_t window) {
  return reset_window(window, BCM_ResetPathAudioPresetProperties, __LINE__,
                      "BCM_ResetPathAudioPresetProperties( bcmPath )");
}
int32_t TMW_ResetVideoProperties(int32_t window) {
  return reset_window(window, BCM_ResetPathVideoProperties, __LINE__, "BCM_ResetPathVideoProperties( bcmPath )");
}
int32_t TMW_ResetVideoPresets() {
  // The same board reset as TMW_ResetVideoProperties, but for both board paths and with only the
  // ready guard in front.
  return reset_both_paths(BCM_ResetPathVideoProperties, __LINE__, "BCM_ResetPathVideoProperties( bcmPath )");
}
int32_t TMW_ResetAudioPresets() {
  // Uses the board's reset of audio properties, not the preset reset that
  // TMW_ResetAudioPresetProperties calls.
  return reset_both_paths(BCM_ResetPathAudioProperties, __LINE__, "BCM_ResetPathAudioProperties( bcmPath )");
}

// ---- Display power management ---------------------------------------------------------------

int32_t TMW_setDPMS(uint32_t on) {
  AceMutexGuard lock(tmw_api_mutex());
  if (!tmw_is_ready()) return TMW_NOT_READY;
  // Power management has no path or window, so the ready check is the only guard, and the value
  // goes to the board unchanged.
  const int32_t r = BCM_SetDPMS(on);
  return r != 0 ? board_failed(r, __LINE__, "BCM_SetDPMS(Dpms)") : TMW_OK;
}
int32_t TMW_getDPMS(uint32_t* on) {
  AceMutexGuard lock(tmw_api_mutex());
  if (!tmw_is_ready()) return TMW_NOT_READY;
  const int32_t r = BCM_GetDPMS(on);
  return r != 0 ? board_failed(r, __LINE__, "BCM_GetDPMS(Dpms)") : TMW_OK;
}

// ---- The computer input's geometry -------------------------------------------------------------

int32_t TMW_SetHorizontalPosition(int32_t offset) {
  // An offset of 50 is stored and applied, while 51 is refused and leaves the stored position as
  // it was.
  return set_pc_position(KOVA_PROP_VIDEO_HORIZONTAL_POSITION, offset);
}
int32_t TMW_GetHorizontalPosition(int32_t* offset) {
  return get_pc_property(
      KOVA_PROP_VIDEO_HORIZONTAL_POSITION, offset, __LINE__,
      "BCM_GetPathProperty(source_agent_get_path(APP_MAIN),KOVA_PROP_VIDEO_HORIZONTAL_POSITION, Offset)");
}
int32_t TMW_SetVerticalPosition(int32_t offset) { return set_pc_position(KOVA_PROP_VIDEO_VERTICAL_POSITION, offset); }
int32_t TMW_GetVerticalPosition(int32_t* offset) {
  return get_pc_property(
      KOVA_PROP_VIDEO_VERTICAL_POSITION, offset, __LINE__,
      "BCM_GetPathProperty(source_agent_get_path(APP_MAIN),KOVA_PROP_VIDEO_VERTICAL_POSITION, Offset)");
}

int32_t TMW_SetVideoClock(int32_t offset) {
  AceMutexGuard lock(tmw_api_mutex());
  if (const int32_t g = pc_guards(); g != TMW_OK) return g;
  if (!in_pc_offset(offset)) return TMW_INVALID_ARGUMENT;
  // The mode is switched on just around the clock write. Everything that can refuse the call has
  // to stay above this line, or an early return would leave it on.
  bcm_vc_SetDttMode(1);
  const int32_t r = BCM_SetPathProperty(main_path(), KOVA_PROP_VIDEO_CLOCK, offset);
  // Switched off before the result is looked at, so a failed write also ends with the mode at 0.
  bcm_vc_SetDttMode(0);
  return r != 0 ? board_failed(r, __LINE__,
                               "BCM_SetPathProperty(source_agent_get_path(APP_MAIN), KOVA_PROP_VIDEO_CLOCK, Offset)")
                : TMW_OK;
}
int32_t TMW_GetVideoClock(int32_t* offset) {
  return get_pc_property(KOVA_PROP_VIDEO_CLOCK, offset, __LINE__,
                         "BCM_GetPathProperty(source_agent_get_path(APP_MAIN),KOVA_PROP_VIDEO_CLOCK, Offset)");
}

int32_t TMW_SetPhase(int32_t phase) {
  // Phase goes through the ready guard only. Unlike the positions and the clock, it can be set
  // while the main path is on another source, and it has no limit of 50.
  return set_main_setting(KOVA_PROP_VIDEO_PHASE, phase, __LINE__,
                          "BCM_SetPathProperty(source_agent_get_path(APP_MAIN), KOVA_PROP_VIDEO_PHASE, PhaseAdjust)");
}
// A null out is refused rather than written through.
int32_t TMW_GetPhase(int32_t* phase) {
  // Clear is false, so a failed read leaves the caller's old phase in place.
  return get_main_setting(KOVA_PROP_VIDEO_PHASE, phase, false, __LINE__,
                          "BCM_GetPathProperty(source_agent_get_path(APP_MAIN), KOVA_PROP_VIDEO_PHASE, PhaseAdjust)");
}

int32_t TMW_AutoSyncVga() {
  AceMutexGuard lock(tmw_api_mutex());
  if (const int32_t g = pc_guards(); g != TMW_OK) return g;
  // The outcome of the sync is not returned: TMW_OK means that the guards passed and the sync was
  // asked for.
  streaming_agent_auto_sync_vga(APP_MAIN);
  return TMW_OK;
}
