// Empty steps of the middleware until their services are built (see
// tmw_pending.h).
#include "tvapp/TMW/tmw_pending.h"

#include "platform/steps/step_journal.h"
#include "platform/steps/step_outputs.h"
#include "tvapp/TMW/CM/cm.h"
#include "tvapp/TMW/QE/agent_cc.h"
#include "tvapp/TMW/QE/agent_channel.h"
#include "tvapp/TMW/PSIP/si_oob.h"
#include "tvapp/TMW/QE/agent_pod.h"
#include "tvapp/TMW/QE/agent_psip.h"
#include "tvapp/TMW/QE/agent_standby.h"
#include "tvapp/TMW/QE/agent_streaming.h"
#include "tvapp/TMW/QE/tmw_api_types.h"
#include "tvapp/media/ddm/ddm_agent.h"

using steps::clear_buffer;
using steps::clear_outputs;
using steps::step;

// ---- API entries of the families built later -------------------------------------------------

int32_t tmw_switch_source(int32_t path, int32_t source) { return step("tmw_switch_source", path, source); }
int32_t TMW_SetSource(int32_t window, int32_t source) { return step("TMW_SetSource", window, source); }
int32_t TMW_SetPip(uint32_t on) { return step("TMW_SetPip", on); }
int32_t TMW_IsPipActive(uint32_t* active) {
  clear_outputs(active);
  return step("TMW_IsPipActive", active);
}
int32_t TMW_SwapWindows() { return step("TMW_SwapWindows"); }
int32_t TMW_SetPipPosition(uint32_t position) { return step("TMW_SetPipPosition", position); }
int32_t TMW_GetAudioSwap(uint32_t* value) {
  clear_outputs(value);
  return step("TMW_GetAudioSwap", value);
}
int32_t TMW_SetAudioSwap(uint32_t value) { return step("TMW_SetAudioSwap", value); }
int32_t TMW_SetSubwoofer(uint32_t on) { return step("TMW_SetSubwoofer", on); }
int32_t TMW_ShowCaptionSample(uint32_t show, uint32_t row) { return step("TMW_ShowCaptionSample", show, row); }
int32_t TMW_GetCurrentEventInfo(TMW_EVENT_INFO** info) {
  clear_outputs(info);
  return step("TMW_GetCurrentEventInfo", info);
}
int32_t TMW_SetPreferredViewMode(int32_t window, uint32_t mode) {
  return step("TMW_SetPreferredViewMode", window, mode);
}
int32_t TMW_SetViewMode(int32_t window, uint32_t mode) { return step("TMW_SetViewMode", window, mode); }
int32_t TMW_setDPMS(uint32_t on) { return step("TMW_setDPMS", on); }
int32_t TMW_GetMp3Info(int32_t id, DdmMp3Record* record) {
  clear_outputs(record);
  return step("TMW_GetMp3Info", id, record);
}
int32_t TMW_GetPhotoInfo(int32_t id, DdmPhotoRecord* record) {
  clear_outputs(record);
  return step("TMW_GetPhotoInfo", id, record);
}
int32_t TMW_ShuffleMp3s() { return step("TMW_ShuffleMp3s"); }
int32_t TMW_GetNextMp3(int32_t id, int32_t* next, uint32_t repeat, uint32_t shuffle, uint32_t direction,
                       uint32_t wrap) {
  return step("TMW_GetNextMp3", id, next, repeat, shuffle, direction, wrap);
}
int32_t TMW_SetPhotoOrder(uint32_t order) { return step("TMW_SetPhotoOrder", order); }
int32_t TMW_GetZoomPanSettings(int32_t id, uint8_t* zoom, int16_t* pan_x, int16_t* pan_y) {
  clear_outputs(zoom, pan_x, pan_y);
  return step("TMW_GetZoomPanSettings", id, zoom, pan_x, pan_y);
}
int32_t TMW_SetMp3Order(uint32_t order) { return step("TMW_SetMp3Order", order); }
int32_t TMW_SetMusicMode(uint32_t flag) { return step("TMW_SetMusicMode", flag); }
int32_t TMW_StartUpdate(int32_t start) { return step("TMW_StartUpdate", start); }
int32_t TMW_GetUpdateStatus(uint32_t* state, uint32_t* progress) {
  return step("TMW_GetUpdateStatus", state, progress);
}
int32_t TMW_AbortUpdate() { return step("TMW_AbortUpdate"); }


// ---- What the channel agent asks of the caption, PSIP and streaming agents --------------------

int32_t cc_agent_set_608_injection(int32_t path, int32_t enable) {
  return step("cc_agent_set_608_injection", path, enable);
}
int32_t cc_agent_check_rating(int32_t path) { return step("cc_agent_check_rating", path); }
int32_t psip_agent_check_rating(int32_t path) { return step("psip_agent_check_rating", path); }
// The records are the caller's: their words are recorded (zeros for none).

// ---- Caption agent ------------------------------------------------------------------------

int32_t cc_agent_start(int32_t path) { return step("cc_agent_start", path); }
int32_t cc_agent_standby(int32_t enable) { return step("cc_agent_standby", enable); }
int32_t cc_agent_stop(int32_t path) { return step("cc_agent_stop", path); }
int32_t APP_CC_SERVICE_GET(int32_t path, int32_t advanced, uint32_t* service, int32_t stored) {
  clear_outputs(service);
  return step("APP_CC_SERVICE_GET", path, advanced, service, stored);
}
int32_t APP_CC_SERVICE_SET(int32_t path, int32_t advanced, uint32_t service, int32_t store) {
  return step("APP_CC_SERVICE_SET", path, advanced, service, store);
}
int32_t cc_agent_get_current_decode_mode(int32_t path, uint32_t* mode) {
  clear_outputs(mode);
  return step("cc_agent_get_current_decode_mode", path, mode);
}
int32_t cc_agent_set_decode_mode(int32_t path, uint32_t mode) { return step("cc_agent_set_decode_mode", path, mode); }
int32_t cc_agent_update_render_state(int32_t path, uint32_t display_mode) {
  return step("cc_agent_update_render_state", path, display_mode);
}
int32_t cc_agent_set_render_state(int32_t path, int32_t allowed) {
  return step("cc_agent_set_render_state", path, allowed);
}
int32_t cc_agent_set_user_preferences(uint32_t preference, int32_t value) {
  return step("cc_agent_set_user_preferences", preference, value);
}
int32_t cc_agent_get_user_preferences(uint32_t preference, int32_t* value) {
  clear_outputs(value);
  return step("cc_agent_get_user_preferences", preference, value);
}
int32_t cc_agent_restore_settings() { return step("cc_agent_restore_settings"); }
int32_t cc_agent_show_expletives(int32_t show) { return step("cc_agent_show_expletives", show); }
int32_t cc_agent_show_sample_text(int32_t path, int32_t show, uint32_t row) {
  return step("cc_agent_show_sample_text", path, show, row);
}
int32_t cc_agent_set_aspect_ratio(uint32_t aspect) { return step("cc_agent_set_aspect_ratio", aspect); }
void cc_agent_get_analog_rating(int32_t path, uint32_t* rating1, uint32_t* rating2) {
  clear_outputs(rating1, rating2);
  step("cc_agent_get_analog_rating", path, rating1, rating2);
}
int32_t cc_agent_get_current_event_info(int32_t path, TMW_EVENT_INFO** info) {
  clear_outputs(info);
  return step("cc_agent_get_current_event_info", path, info);
}
uint32_t tmw_normalize_xds_rating(uint32_t rating1) {
  return static_cast<uint32_t>(step("tmw_normalize_xds_rating", rating1));
}

int32_t cc_agent_init(uint32_t handle) { return step("cc_agent_init", handle); }
int32_t cc_agent_terminate() { return step("cc_agent_terminate"); }
int32_t cc_agent_event_handler(int32_t path, uint32_t event, uint32_t length, const void* payload) {
  return step("cc_agent_event_handler", path, event, length, payload);
}
uint32_t cc_agent_get_handle(int32_t row) { return static_cast<uint32_t>(step("cc_agent_get_handle", row)); }
int32_t cc_agent_handle_to_path(uint32_t handle, int32_t* path) {
  clear_outputs(path);
  return step("cc_agent_handle_to_path", handle, path);
}

// ---- PSIP agent: parental ratings and the rating region table ---------------------------------

void psip_agent_init_ratings() { step("psip_agent_init_ratings"); }
int32_t psip_agent_is_blocked(int32_t path, int32_t* blocked) {
  clear_outputs(blocked);
  return step("psip_agent_is_blocked", path, blocked);
}
void psip_agent_ratings_updated(int32_t path, uint32_t length, const void* payload) {
  step("psip_agent_ratings_updated", path, length, payload);
}
void psip_agent_rrt_updated(int32_t path, uint32_t length, const void* payload) {
  step("psip_agent_rrt_updated", path, length, payload);
}
int32_t psip_agent_get_current_rating(int32_t path, TMW_RATING_INFO** rating) {
  clear_outputs(rating);
  return step("psip_agent_get_current_rating", path, rating);
}

int32_t psip_agent_set_us_tv_rating(uint32_t level, uint32_t mask, int32_t block, int32_t cascade) {
  return step("psip_agent_set_us_tv_rating", level, mask, block, cascade);
}
int32_t psip_agent_get_us_tv_rating(uint32_t level, uint32_t mask, int32_t* blocked) {
  clear_outputs(blocked);
  return step("psip_agent_get_us_tv_rating", level, mask, blocked);
}
int32_t psip_agent_set_us_tv_youth_rating(uint32_t level, uint32_t mask, int32_t block, int32_t cascade) {
  return step("psip_agent_set_us_tv_youth_rating", level, mask, block, cascade);
}
int32_t psip_agent_get_us_tv_youth_rating(uint32_t level, uint32_t mask, int32_t* blocked) {
  clear_outputs(blocked);
  return step("psip_agent_get_us_tv_youth_rating", level, mask, blocked);
}
int32_t psip_agent_set_us_movie_rating(uint32_t level, int32_t value, int32_t cascade) {
  return step("psip_agent_set_us_movie_rating", level, value, cascade);
}
int32_t psip_agent_get_us_movie_rating(uint32_t level, int32_t* value) {
  clear_outputs(value);
  return step("psip_agent_get_us_movie_rating", level, value);
}
int32_t psip_agent_set_canada_level(uint32_t language, uint32_t level, int32_t value, int32_t cascade) {
  return step("psip_agent_set_canada_level", language, level, value, cascade);
}
int32_t psip_agent_get_canada_level(uint32_t language, uint32_t level, int32_t* value) {
  clear_outputs(value);
  return step("psip_agent_get_canada_level", language, level, value);
}
int32_t psip_agent_set_unrated_block(int32_t block) { return step("psip_agent_set_unrated_block", block); }
int32_t psip_agent_get_unrated_block(int32_t* block) {
  clear_outputs(block);
  return step("psip_agent_get_unrated_block", block);
}
void psip_agent_save_ratings() { step("psip_agent_save_ratings"); }
int32_t psip_agent_apply_ratings() { return step("psip_agent_apply_ratings"); }
void psip_agent_reapply_ratings(int32_t flag) { step("psip_agent_reapply_ratings", flag); }

int32_t psip_agent_get_rrt_info(uint32_t region, char* name, uint32_t* dimensions, uint32_t* version) {
  clear_buffer(name, PSIP_RRT_REGION_NAME_BYTES);
  clear_outputs(dimensions, version);
  return step("psip_agent_get_rrt_info", region, name, dimensions, version);
}
int32_t psip_agent_get_rrt_dimension(uint32_t region, uint32_t dimension, char* name, int32_t* graduated,
                                     uint32_t* levels) {
  clear_buffer(name, PSIP_RRT_DIMENSION_NAME_BYTES);
  clear_outputs(graduated, levels);
  return step("psip_agent_get_rrt_dimension", region, dimension, name, graduated, levels);
}
int32_t psip_agent_get_rrt_level_text(uint32_t region, uint32_t dimension, uint32_t level, char* abbreviation,
                                      char* text) {
  clear_buffer(abbreviation, PSIP_RRT_ABBREVIATION_BYTES);
  clear_buffer(text, PSIP_RRT_LEVEL_TEXT_BYTES);
  return step("psip_agent_get_rrt_level_text", region, dimension, level, abbreviation, text);
}
int32_t psip_agent_set_rrt_level_block(uint32_t region, uint32_t dimension, uint32_t level, int32_t block,
                                       int32_t cascade) {
  return step("psip_agent_set_rrt_level_block", region, dimension, level, block, cascade);
}
int32_t psip_agent_get_rrt_level_block(uint32_t region, uint32_t dimension, uint32_t level, int32_t* block) {
  clear_outputs(block);
  return step("psip_agent_get_rrt_level_block", region, dimension, level, block);
}
int32_t psip_agent_set_rrt_language(const char* language) { return step("psip_agent_set_rrt_language", language); }
int32_t psip_agent_get_rrt_language(char* language) {
  clear_buffer(language, PSIP_RRT_LANGUAGE_BYTES);
  return step("psip_agent_get_rrt_language", language);
}
int32_t psip_agent_update_rrt(uint32_t region) { return step("psip_agent_update_rrt", region); }
int32_t psip_agent_rrt_stub(uint32_t value) { return step("psip_agent_rrt_stub", value); }

void psip_agent_reset_ratings() { step("psip_agent_reset_ratings"); }
void psip_agent_clear_rrt() { step("psip_agent_clear_rrt"); }

// ---- The out-of-band table source and the CableCARD manager's hook (PSIP/si_oob.h) ---------

uint32_t si_oob_open(uint32_t psip, SiOobTableHook table, SiOobTableHook status, SiOobTableHook error,
                     uint32_t* source) {
  clear_outputs(source);
  return static_cast<uint32_t>(step("si_oob_open", psip, table, status, error, source));
}
uint32_t si_oob_close(uint32_t source) { return static_cast<uint32_t>(step("si_oob_close", source)); }
uint32_t si_oob_reset(uint32_t source) { return static_cast<uint32_t>(step("si_oob_reset", source)); }
uint32_t si_oob_enable(uint32_t source, uint32_t enable) {
  return static_cast<uint32_t>(step("si_oob_enable", source, enable));
}
uint32_t si_oob_stop(uint32_t source) { return static_cast<uint32_t>(step("si_oob_stop", source)); }
uint32_t si_oob_table_received(uint32_t source, uint32_t table, uint32_t size, uint32_t data) {
  return static_cast<uint32_t>(step("si_oob_table_received", source, table, size, data));
}
uint32_t si_oob_set_current_channel(uint32_t source, uint32_t transaction, int32_t major, int32_t minor,
                                    uint16_t program_number, uint16_t source_id) {
  return static_cast<uint32_t>(
      step("si_oob_set_current_channel", source, transaction, major, minor, program_number, source_id));
}
uint32_t si_oob_get_ratings(uint32_t source, void** record) {
  clear_outputs(record);
  return static_cast<uint32_t>(step("si_oob_get_ratings", source, record));
}
uint32_t si_oob_get_cc_services(uint32_t source, uint16_t source_id, void** record) {
  clear_outputs(record);
  return static_cast<uint32_t>(step("si_oob_get_cc_services", source, source_id, record));
}
uint32_t si_oob_get_system_time(uint32_t source, void** record) {
  clear_outputs(record);
  return static_cast<uint32_t>(step("si_oob_get_system_time", source, record));
}
uint32_t si_oob_register_callback(uint32_t source, uint32_t kind, SiNotifyCallback callback, void* user) {
  return static_cast<uint32_t>(step("si_oob_register_callback", source, kind, callback, user));
}
// The maps' words are the caller's, zeroed by it: nothing is written.
uint32_t si_oob_frequency_map(uint32_t source, uint32_t* frequencies) {
  return static_cast<uint32_t>(step("si_oob_frequency_map", source, static_cast<const uint32_t*>(frequencies)));
}
uint32_t si_oob_modulation_map(uint32_t source, uint32_t* modulations) {
  return static_cast<uint32_t>(step("si_oob_modulation_map", source, static_cast<const uint32_t*>(modulations)));
}
int32_t PODM_NotifySiTable(uint32_t handle, uint32_t table, uint32_t size, void* data) {
  return step("PODM_NotifySiTable", handle, table, size, static_cast<const void*>(data));
}

// ---- The other agents' entries that the streaming agent calls ---------------------------------
// The records handed in are recorded by value: they are the caller's and
// gone by the time a test looks.

int32_t cc_agent_acquire_rating(int32_t path, int32_t* allowed) {
  clear_outputs(allowed);
  return step("cc_agent_acquire_rating", path, allowed);
}

