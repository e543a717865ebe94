// The middleware API's properties, window layout and system entries (see
// tmw_api_system.h).
#include "tvapp/TMW/QE/api/tmw_api_system.h"

#include <cstring>

#include "tvapp/BCM/bcm.h"
#include "tvapp/BCM/settings/bcm_props.h"
#include "tvapp/TMW/QE/agents/agent_cc.h"
#include "tvapp/TMW/QE/agents/agent_channel.h"
#include "tvapp/TMW/QE/agents/agent_edm.h"
#include "tvapp/TMW/QE/agents/agent_pmcm.h"
#include "tvapp/TMW/QE/agents/agent_profile.h"
#include "tvapp/TMW/QE/agents/agent_psip.h"
#include "tvapp/TMW/QE/agents/agent_source.h"
#include "tvapp/TMW/QE/agents/agent_streaming.h"
#include "tvapp/TMW/ace/tmw_agent_nvs.h"
#include "tvapp/TMW/QE/api/tmw_api.h"
#include "tvapp/TMW/QE/api/tmw_api_guards.h"
#include "tvapp/TMW/QE/api/tmw_api_mutex.h"
#include "tvapp/TMW/QE/api/tmw_api_sources.h"
#include "tvapp/chiplib/os/os_sync.h"

using tmwapi::bcm_failed;

namespace {

// Ids of the stored words that tmwapi::item and tmwapi::set_item take. A setter and its getter
// must use the same id, and other entries go by these numbers too: the dual-window tests set 61,
// 12 and 13.
constexpr uint32_t kItemAudioSwap = 11;
constexpr uint32_t kItemPipPosition = 12;
constexpr uint32_t kItemPipSize = 13;
constexpr uint32_t kItemRegion5Flag = 42;
constexpr uint32_t kItemMainSource = 57;
constexpr uint32_t kItemPipSource = 61;

constexpr uint32_t kDownloadableRegion = 5;
constexpr uint32_t kPipMode = 1;
// The acquisition state bits that mark a picture being shown.
constexpr uint32_t kShowingBits = 0x80008;

// Guards R and S (the plain form).
int32_t ready_and_idle() {
  // If both conditions hold, the caller gets not-ready, since the scan is asked about second.
  if (!tmw_is_ready()) return TMW_NOT_READY;
  if (tmw_scan_running()) return TMW_SCAN_RUNNING;
  return TMW_OK;
}

// A stored word, guards R, S, N.
int32_t get_item(uint32_t id, uint32_t* out) {
  // The lock is taken here, so the getters built on this function just return its result. The null
  // check comes last: during a scan even a null pointer is answered with the scan result.
  AceMutexGuard lock(tmw_api_mutex());
  if (const int32_t r = ready_and_idle()) return r;
  if (!out) return TMW_INVALID_ARGUMENT;
  *out = static_cast<uint32_t>(tmwapi::item(id));
  return TMW_OK;
}

// The PIP layout setters' guards: R, S, then picture-in-picture mode.
int32_t pip_layout_guards() {
  // The caller must already hold the API mutex. The mode starts at 0, so if the call leaves it
  // unfilled the setter is refused. The side-by-side modes 2 and 3 are refused as well, since they
  // have no movable or resizable window.
  if (const int32_t r = ready_and_idle()) return r;
  uint32_t mode = 0;
  streaming_agent_get_dual_window(&mode);
  return mode == kPipMode ? TMW_OK : TMW_SECOND_WINDOW_NOT_SHOWN;
}

// The path of a window for the property entries: 1 is the second, any
// other the main one.
int32_t property_path(int32_t window) { return window == 1 ? APP_PIPPOP : APP_MAIN; }

bool locked(int32_t board_path) {
  // The call's own result isn't looked at. The status starts at 0, so a read that leaves it
  // unfilled counts as not locked.
  uint32_t status = 0;
  BCM_GetLockStatus(board_path, &status);
  return status != 0;
}

constexpr int32_t kPreviewWindow = 1;  // KOVA_PROP_VIDEO_SET_WINDOW: the guide's picture window
constexpr int32_t kCustomViewMode = 6;

// The end of the guide's preview: board control has put the main overlay on
// its custom window, the whole panel unless the viewer sized one. Outside the
// custom view mode the picture goes back where the stream manager fits it for
// its signal (its window applied again: destination, options and crop).
void restore_main_window(int32_t board_path) {
  int32_t view_mode = 0;
  // A view mode that can't be read doesn't end the function: the picture is fitted again unless
  // the read worked and returned 6.
  if (BCM_GetPathProperty(static_cast<uint32_t>(board_path), KOVA_PROP_VIDEO_VIEW_MODE, &view_mode) == 0 &&
      view_mode == kCustomViewMode)
    return;
  HWL_RECT window{};
  // Without a window to put back nothing is applied, since the empty rectangle would otherwise be
  // set as the picture's window.
  if (streaming_agent_get_window_rect(APP_MAIN, AVSM_VIDEOOUTPUT_PRIMARY, &window) != 0) return;
  streaming_agent_set_window_rect(APP_MAIN, AVSM_VIDEOOUTPUT_PRIMARY, &window);
}

}  // namespace

// ---- Properties and version --------------------------------------------------------------------

int32_t TMW_SetProperty(uint32_t property, int32_t value) {
  AceMutexGuard lock(tmw_api_mutex());
  if (!tmw_is_ready()) return TMW_NOT_READY;
  if (const int32_t r = BCM_SetProperty(property, value))
    return bcm_failed(r, __LINE__, "BCM_SetProperty(Property, Value)");
  return TMW_OK;
}

int32_t TMW_GetProperty(uint32_t property, int32_t* value) {
  AceMutexGuard lock(tmw_api_mutex());
  if (!tmw_is_ready()) return TMW_NOT_READY;
  // The out-value is cleared before the board fills it: a null one is refused.
  if (!value) return TMW_INVALID_ARGUMENT;
  *value = 0;
  if (const int32_t r = BCM_GetProperty(property, value))
    return bcm_failed(r, __LINE__, "BCM_GetProperty( Property, pValue)");
  return TMW_OK;
}

// A volume change on a locked path with no temporary mute runs in silence: mute, wait, write, and,
// if the path still reads as locked, wait and unmute. Other properties skip all of this and are
// written directly. A window other than 1 means the main path and isn't refused.
int32_t TMW_SetPathProperty(int32_t window, uint32_t property, int32_t value) {
  const int32_t path = property_path(window);
  AceMutexGuard lock(tmw_api_mutex());
  if (!tmw_is_ready()) return TMW_NOT_READY;
  const int32_t board_path = source_agent_get_path(path);
  const bool volume = property == KOVA_PROP_AUDIO_TUREVOL;
  bool temporary_mute = false;
  uint32_t mute_before = 0;
  if (volume && locked(board_path)) {
    // A value other than 0 means the path was already muted temporarily. That mute is left in
    // place and isn't lifted after the write either.
    streaming_agent_get_temp_mute(path, &mute_before);
    if (mute_before == 0) {
      streaming_agent_mute_audio(path, OUTPUT_PRIMARY | OUTPUT_SECONDARY, 0, 1);
      temporary_mute = true;
      VyrCore_Sleep(100);
    }
  }
  if (const int32_t r = BCM_SetPathProperty(static_cast<uint32_t>(board_path), property, value)) {
    // The early return would skip the unmute further down, so the mute set above is taken back
    // here before the failure is reported.
    if (temporary_mute) streaming_agent_mute_audio(path, OUTPUT_PRIMARY | OUTPUT_SECONDARY, 0, 0);
    return bcm_failed(r, __LINE__, "BCM_SetPathProperty(bcmPath, Property, Value)");
  }
  // The lock is read again for the volume alone: board control's read may
  // wait out the tuner's retries, and every key waits for this mutex.
  if (volume && locked(board_path) && mute_before == 0) {
    VyrCore_Sleep(200);
    streaming_agent_mute_audio(path, OUTPUT_PRIMARY | OUTPUT_SECONDARY, 0, 0);
  }
  // Any value other than the preview's ends the preview. The second window is left out because
  // restore_main_window works on the main path's window.
  if (property == KOVA_PROP_VIDEO_SET_WINDOW && value != kPreviewWindow && path == APP_MAIN)
    restore_main_window(board_path);
  return TMW_OK;
}

int32_t TMW_GetPathProperty(int32_t window, uint32_t property, int32_t* value) {
  const int32_t path = property_path(window);
  AceMutexGuard lock(tmw_api_mutex());
  if (!tmw_is_ready()) return TMW_NOT_READY;
  if (!value) return TMW_INVALID_ARGUMENT;
  *value = 0;
  if (const int32_t r = BCM_GetPathProperty(static_cast<uint32_t>(source_agent_get_path(path)), property, value)) {
    return bcm_failed(r, __LINE__, "BCM_GetPathProperty(bcmPath, Property, pValue)");
  }
  return TMW_OK;
}

// The size of the buffer isn't passed on, so the caller must provide one large enough for the
// board's text. There is no readiness guard, so the entry can be called before the API is ready.
int32_t TMW_GetFirmwareVersion(char* text) {
  AceMutexGuard lock(tmw_api_mutex());
  if (!text) return TMW_INVALID_ARGUMENT;
  BCM_GetFirmwareVersion(text);
  return TMW_OK;
}

int32_t TMW_GetStoredSettingsFound(uint32_t* found) {
  AceMutexGuard lock(tmw_api_mutex());
  if (!tmw_is_ready()) return TMW_NOT_READY;
  if (!found) return TMW_INVALID_ARGUMENT;
  *found = nvs_agent_found_stored() ? 1 : 0;
  return TMW_OK;
}

int32_t TMW_GetServiceCode(char* code, uint32_t size) {
  AceMutexGuard lock(tmw_api_mutex());
  if (!code || size == 0) return TMW_INVALID_ARGUMENT;
  // An empty code counts like a failed read, and both give the default code.
  if (BCM_GetSysInfo(kTmwServiceCodeVariable, code, size) != 0 || code[0] == 0) {
    std::strncpy(code, kTmwDefaultServiceCode, size - 1);
    // strncpy writes no terminator when the default code fills the room. With a size of 4 it
    // copies at most 3 characters, and index 3 gets the zero. A size of 1 leaves an empty string,
    // and a size of 0 was refused above, where size - 1 would wrap around.
    code[size - 1] = 0;
  }
  return TMW_OK;
}

// ---- The second window --------------------------------------------------------------------------

int32_t TMW_IsPipActive(uint32_t* active) {
  AceMutexGuard lock(tmw_api_mutex());
  if (!tmw_is_ready()) return TMW_NOT_READY;
  // The null check comes before the scan guard here, the reverse of get_item.
  if (!active) return TMW_INVALID_ARGUMENT;
  if (tmw_scan_running()) return TMW_SCAN_RUNNING;
  *active = static_cast<uint32_t>(streaming_agent_is_pip_active());
  return TMW_OK;
}

int32_t TMW_SetAudioSwap(uint32_t value) {
  AceMutexGuard lock(tmw_api_mutex());
  if (const int32_t r = ready_and_idle()) return r;
  // An unchanged value returns before the store and the reconnection, so the running sound isn't
  // touched.
  if (static_cast<uint32_t>(tmwapi::item(kItemAudioSwap)) == value) return TMW_OK;
  tmwapi::set_item(kItemAudioSwap, static_cast<int32_t>(value));
  // The value is stored even if no second window is shown, but the sound is reconnected just while
  // one is. Only 1 selects the second window: a value of 2 is stored as 2 and connects the main
  // one.
  if (streaming_agent_is_pip_active() == 1) streaming_agent_connect_audio(value == 1 ? APP_PIPPOP : APP_MAIN);
  return TMW_OK;
}

int32_t TMW_GetAudioSwap(uint32_t* value) { return get_item(kItemAudioSwap, value); }

int32_t TMW_SetPipPosition(uint32_t position) {
  AceMutexGuard lock(tmw_api_mutex());
  if (const int32_t r = pip_layout_guards()) return r;
  streaming_agent_set_pip_position(position);
  pmcm_agent_set_pip_position(1, position);
  // Stored last, after the guards have passed and both agents have the position. TMW_SetPipSize
  // reads this word to place the window again.
  tmwapi::set_item(kItemPipPosition, static_cast<int32_t>(position));
  return TMW_OK;
}

int32_t TMW_GetPipPosition(uint32_t* position) { return get_item(kItemPipPosition, position); }

int32_t TMW_SetPipSize(uint32_t size) {
  AceMutexGuard lock(tmw_api_mutex());
  if (const int32_t r = pip_layout_guards()) return r;
  // The window is hidden for the change and shown again at the end. The stored position is applied
  // anew after the size, so the resized window is placed by it, and a new step that moves or sizes
  // the window belongs between the two calls.
  pmcm_agent_set_pip(1, 0);
  const uint32_t position = static_cast<uint32_t>(tmwapi::item(kItemPipPosition));
  streaming_agent_set_pip_size(size);
  tmwapi::set_item(kItemPipSize, static_cast<int32_t>(size));
  streaming_agent_set_pip_position(position);
  pmcm_agent_set_pip_position(1, position);
  pmcm_agent_set_pip(1, 1);
  return TMW_OK;
}

int32_t TMW_GetPipSize(uint32_t* size) { return get_item(kItemPipSize, size); }

int32_t TMW_GetSourceAvailability(int32_t window, int32_t source, uint32_t* allowed) {
  AceMutexGuard lock(tmw_api_mutex());
  if (!tmw_is_ready()) return TMW_NOT_READY;
  if (!allowed) return TMW_INVALID_ARGUMENT;
  if (window == 1 && !streaming_agent_is_pip_active()) return TMW_SECOND_WINDOW_NOT_SHOWN;
  // The auxiliary media source has no entry of its own in the board's check and is asked about as
  // the source before it. With the tests' numbering, 10 is asked as 9.
  const int32_t asked = source == profile_agent_get_aux_source() ? source - 1 : source;
  BCM_IsSourceAllowed(source_agent_get_path(property_path(window)), asked, allowed);
  return TMW_OK;
}

// ---- Rating regions -----------------------------------------------------------------------------

int32_t TMW_RequestRatingRegion(uint32_t region) {
  AceMutexGuard lock(tmw_api_mutex());
  if (!tmw_is_ready()) return TMW_NOT_READY;
  if (region == kDownloadableRegion) {
    nvs_agent_rrt_default();
    psip_agent_update_rrt(kDownloadableRegion);
  }
  return TMW_OK;
}

// For region 5 the flag is stored and the rating table is reset with it. Other regions are
// answered with OK and no change, and there is no readiness guard.
int32_t TMW_SetRatingRegionFlag(uint32_t region, int32_t value) {
  AceMutexGuard lock(tmw_api_mutex());
  if (region == kDownloadableRegion) {
    tmwapi::set_item(kItemRegion5Flag, value);
    psip_agent_reset_rrt(value);
  }
  return TMW_OK;
}

// ---- The window exchange ------------------------------------------------------------------------

int32_t TMW_SwapWindows() {
  AceMutexGuard lock(tmw_api_mutex());
  if (!tmw_is_ready()) return TMW_NOT_READY;
  if (!streaming_agent_is_pip_active()) return TMW_SECOND_WINDOW_NOT_SHOWN;
  if (tmw_scan_running()) return TMW_SCAN_RUNNING;

  const int32_t main_board_path = source_agent_get_path(0);
  const int32_t pip_board_path = source_agent_get_path(1);
  uint32_t main_destinations = 0, pip_destinations = 0;
  // Both destinations are read before the second path's is cleared below. They are set crosswise
  // further down, and a later read would return the cleared value.
  source_agent_get_audio_destination(main_board_path, &main_destinations);
  source_agent_get_audio_destination(pip_board_path, &pip_destinations);

  cc_agent_stop(APP_PIPPOP);
  cc_agent_stop(APP_MAIN);
  source_agent_set_destination(pip_board_path, 0);

  const int32_t focus = streaming_agent_get_audio_focus();
  const int32_t other = 1 - focus;
  int32_t running[2] = {0, 0};
  uint32_t state[2] = {0, 0};
  // The arrays below follow this order, not the path numbers: index 0 is the path with the audio
  // focus. With the focus on path 1, running[0] and state[0] belong to path 1.
  const int32_t order[2] = {focus, other};
  for (int i = 0; i < 2; ++i) {
    streaming_agent_is_stream_running(order[i], &running[i]);
    channel_agent_get_path_state(order[i], &state[i]);
  }
  for (int i = 0; i < 2; ++i) {
    if (!running[i]) continue;
    // Both bits have to be set: a state of 0x80008 qualifies, 0x8 alone doesn't. The event is
    // raised before the stop, while the path still has its old transaction.
    if ((state[i] & kShowingBits) == kShowingBits) qe_process_acquiring_event(order[i], -9);
    streaming_agent_stop(order[i]);
  }
  // Both transactions are switched to state 0 for the exchange and back to 1 once their ids have
  // been swapped as well.
  qe_set_transaction_state(APP_MAIN, 0);
  qe_set_transaction_state(APP_PIPPOP, 0);
  source_agent_set_destination(main_board_path, pip_destinations);
  source_agent_set_destination(pip_board_path, main_destinations);

  // The per-path records are spread over several agents, so all of them must be swapped before
  // anything starts again. An agent left out would keep the old window's data under the new path
  // number.
  streaming_agent_swap_windows();
  channel_agent_swap_paths();
  psip_agent_swap_paths();
  edm_agent_swap_paths();
  source_agent_swap_paths();
  channel_agent_swap_monitor_paths();
  qe_swap_transaction_ids();

  qe_set_transaction_state(APP_MAIN, 1);
  qe_set_transaction_state(APP_PIPPOP, 1);
  // The starts are crossed because the records have changed sides. If the focus was on path 0 and
  // just its stream ran, running[0] is set and path 1 is started.
  if (running[0]) streaming_agent_start(other);
  if (running[1]) streaming_agent_start(focus);
  streaming_agent_configure_output(APP_MAIN);
  streaming_agent_configure_output(APP_PIPPOP);
  cc_agent_start(APP_MAIN);
  cc_agent_start(APP_PIPPOP);

  // Read after the swap, so the stored sources match what the windows now show. The variable goes
  // back to -1 between the two reads, so the main source can't end up stored for the second
  // window.
  int32_t source = -1, hybrid = 0;
  source_agent_get_current_source(APP_MAIN, &source, &hybrid);
  tmwapi::set_item(kItemMainSource, source);
  source = -1;
  source_agent_get_current_source(APP_PIPPOP, &source, &hybrid);
  tmwapi::set_item(kItemPipSource, source);

  channel_agent_swap(APP_MAIN);
  channel_agent_swap(APP_PIPPOP);
  // The argument is the focus as it was read before the exchange, not the one that results from
  // it.
  streaming_agent_swap_audio_focus(focus);
  return TMW_OK;
}
