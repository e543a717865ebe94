// The middleware API's clock settings, the reset of every user setting and
// the error callback (see tmw_api_settings.h). The clock's logic is
// tmw_time's; these entries add the guards and the argument checks.
#include <cstring>

#include "tvapp/BCM/bcm.h"
#include "tvapp/BCM/settings/bcm_props.h"
#include "tvapp/TMW/CM/cm.h"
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
#include "tvapp/TMW/QE/api/tmw_api_checks.h"
#include "tvapp/TMW/QE/api/tmw_api_frame.h"
#include "tvapp/TMW/QE/api/tmw_api_mutex.h"
#include "tvapp/TMW/QE/api/tmw_api_settings.h"
#include "tvapp/TMW/QE/api/tmw_api_sources.h"
#include "tvapp/TMW/QE/frame/tmw_time.h"

namespace {

constexpr uint32_t kDaylightBit = 0x8000;
constexpr uint32_t kItemSpdif = 4;
constexpr uint32_t kItemBtsc = 5;
constexpr uint32_t kItemPipPosition = 12;
constexpr uint32_t kItemPipSize = 13;
constexpr uint32_t kItemLockMode = 41;
constexpr uint32_t kItemRatingRegionFlag = 42;
constexpr uint32_t kItemRatings = 43;

uint32_t item_word(uint32_t item) {
  uint32_t value = 0;
  nvs_agent_get_item(tmw_module_handle(), item, &value);
  return value;
}

// The clock entries' guards: ready, then the scan test in its plain or its
// tuner form.
int32_t clock_guards(bool tuner_form) {
  if (!tmw_is_ready()) return TMW_NOT_READY;
  if (tuner_form ? tmw_scan_running_on_tuner() : tmw_scan_running()) return TMW_SCAN_RUNNING;
  return TMW_OK;
}

}  // namespace

int32_t TMW_SetTimeZone(uint32_t index, uint32_t daylight_saving) {
  AceMutexGuard lock(tmw_api_mutex());
  if (const int32_t g = clock_guards(false); g != TMW_OK) return g;
  if (index == 9) index = 5;
  if (index == 10) index = 3;
  if (index >= TMW_TIME_ZONES) return TMW_INVALID_ARGUMENT;
  tmw_set_time_zone(index, daylight_saving);
  return TMW_OK;
}

int32_t TMW_GetTimeZone(uint32_t* index, uint32_t* daylight_saving) {
  AceMutexGuard lock(tmw_api_mutex());
  if (const int32_t g = clock_guards(false); g != TMW_OK) return g;
  if (!index || !daylight_saving) return TMW_INVALID_ARGUMENT;
  const uint32_t item = item_word(TMW_ITEM_TIME_ZONE);
  *index = item & ~kDaylightBit;
  *daylight_saving = (item & kDaylightBit) ? 1 : 0;
  return TMW_OK;
}

int32_t TMW_SetAutoTimeUpdate(uint32_t on) {
  AceMutexGuard lock(tmw_api_mutex());
  if (const int32_t g = clock_guards(true); g != TMW_OK) return g;
  tmw_set_auto_time(on);
  return TMW_OK;
}

int32_t TMW_GetAutoTimeUpdate(uint32_t* on) {
  AceMutexGuard lock(tmw_api_mutex());
  if (const int32_t g = clock_guards(true); g != TMW_OK) return g;
  if (!on) return TMW_INVALID_ARGUMENT;
  tmw_get_auto_time(on);
  return TMW_OK;
}

int32_t TMW_SetLocalTime(const struct tm* local) {
  AceMutexGuard lock(tmw_api_mutex());
  if (const int32_t g = clock_guards(false); g != TMW_OK) return g;
  if (!local) return TMW_INVALID_ARGUMENT;
  tmw_set_local_time(local);
  return TMW_OK;
}

int32_t TMW_GetLocalTime(struct tm* local) {
  AceMutexGuard lock(tmw_api_mutex());
  if (const int32_t g = clock_guards(false); g != TMW_OK) return g;
  if (!local) return TMW_INVALID_ARGUMENT;
  localTime(local);
  return TMW_OK;
}

// Every step runs whatever the ones before answered; only the settings
// block's reset decides the answer.
int32_t TMW_ResetAllSettings() {
  AceMutexGuard lock(tmw_api_mutex());
  if (const int32_t g = clock_guards(false); g != TMW_OK) return g;
  // 1, 2: remember the main path's source, then stop the path.
  int32_t source = -1;
  int32_t hybrid = 0;
  source_agent_get_current_source(APP_MAIN, &source, &hybrid);
  channel_agent_set_path_state(APP_MAIN, 0, 0);
  tmw_stop_path(APP_MAIN);
  // 3, 4: a vendor map goes, then the channel map and the guide are emptied.
  uint32_t scan_type = 0;
  channel_agent_get_scan_type(&scan_type);
  if (scan_type != 0) channel_agent_prepare_scan(CmLoadDescriptor{0, 0, 0}, 0);
  channel_agent_map_clear();
  edm_agent_clear_database(0);
  // 5, 6: the settings block's defaults, and the medium they name.
  const int32_t result = nvs_agent_reset_all();
  channel_agent_set_medium(nullptr);
  // 7: the clock from the fresh settings, at Monday 1 January 2007, 00:00.
  tmw_time_restore();
  struct tm start;
  std::memset(&start, 0, sizeof start);
  start.tm_mday = 1;
  start.tm_mon = 0;
  start.tm_year = 107;
  start.tm_wday = 1;
  TMW_SetLocalTime(&start);
  // 8: sound unmuted as the user's mute.
  const int32_t focus = streaming_agent_get_audio_focus();
  tmw_sound_clear_mute();
  streaming_agent_mute_audio(focus, OUTPUT_PRIMARY | OUTPUT_SECONDARY, 1, 0);
  // 9: the stored BTSC mode, unless a media input was on the main path.
  const uint32_t btsc = item_word(kItemBtsc);
  if (source != profile_agent_get_media_source() && source != profile_agent_get_aux_source()) {
    streaming_agent_set_btsc_mode(focus, btsc);
  }
  // 10, 11: blocking and the rating settings.
  channel_agent_update_blocking(APP_MAIN, item_word(kItemLockMode) == 2 ? 1 : 0);
  psip_agent_reset_rrt(static_cast<int32_t>(item_word(kItemRatingRegionFlag)));
  const uint32_t ratings = item_word(kItemRatings);
  channel_agent_reset_ratings(APP_MAIN, ratings);
  psip_agent_rrt_stub(ratings);
  // 12 to 15: DPMS off, captions, board control's stored properties, the
  // main path's view mode through the custom window back to 0.
  BCM_SetDPMS(0);
  cc_agent_restore_settings();
  BCM_ResetStoredProperties();
  BCM_SetPathProperty(0, KOVA_PROP_VIDEO_VIEW_MODE, 6);
  BCM_SetPathProperty(0, KOVA_PROP_VIDEO_VIEW_MODE, 0);
  // 16: the second window closed.
  if (streaming_agent_is_pip_active() == 1) {
    pmcm_agent_set_pip(1, 0);
    tmw_switch_source(APP_PIPPOP, -1);
    uint32_t dual = 0;
    streaming_agent_get_dual_window(&dual);
    streaming_agent_set_dual_window_option(0);
    if (dual == 2 || dual == 3) streaming_agent_reset_windows();
  }
  // 17: S/PDIF and the PIP layout from the settings.
  streaming_agent_set_spdif_mode(0, item_word(kItemSpdif));
  streaming_agent_set_pip_position(item_word(kItemPipPosition));
  streaming_agent_set_pip_size(item_word(kItemPipSize));
  // 18, 19: the main path on the first tuner input.
  channel_agent_set_path_state(APP_MAIN, tmw_is_tuner_path(APP_MAIN) ? 0 : 3, 0);
  tmw_switch_source(APP_MAIN, profile_agent_get_tuner_source());
  return result;
}

int32_t TMW_SetErrorCallback(void (*callback)(int32_t code)) {
  tmw_set_error_callback(callback);
  return TMW_OK;
}

int32_t TMW_ResetErrorCallback() {
  tmw_set_error_callback(tmw_default_error_handler);
  return TMW_OK;
}
