// Empty steps of the middleware until their services are built (see
// tmw_pending.h).
#include "tvapp/TMW/tmw_pending.h"

#include "platform/steps/step_journal.h"
#include "platform/steps/step_outputs.h"
#include "tvapp/TMW/CM/cm.h"
#include "tvapp/TMW/CM/cm_scan.h"
#include "tvapp/TMW/QE/agent_cc.h"
#include "tvapp/TMW/QE/agent_channel.h"
#include "tvapp/TMW/QE/agent_edm.h"
#include "tvapp/TMW/PSIP/psip.h"
#include "tvapp/TMW/PSIP/si_tables.h"
#include "tvapp/TMW/QE/agent_pod.h"
#include "tvapp/TMW/QE/agent_psip.h"
#include "tvapp/TMW/QE/agent_standby.h"
#include "tvapp/TMW/QE/agent_streaming.h"

using steps::clear_buffer;
using steps::clear_outputs;
using steps::step;

// ---- The API --------------------------------------------------------------------------

void tmw_report_error(int32_t result, uint32_t handle, const char* file, int32_t line, const char* call_text) {
  step("tmw_report_error", result, handle, file, line, call_text);
}
// Unscripted, a result passes as it is.
int32_t tmw_map_result(int32_t result) { return steps::step_or(result, "tmw_map_result", result); }
void tmw_reset_timers() { step("tmw_reset_timers"); }

// ---- Standby agent ----------------------------------------------------------------------------

void standby_agent_init(uint32_t handle) { step("standby_agent_init", handle); }
int32_t standby_agent_is_standby(int32_t* standby) {
  clear_outputs(standby);
  return step("standby_agent_is_standby", standby);
}
void standby_agent_standby() { step("standby_agent_standby"); }

// ---- Channel agent: scans and medium, signal monitors ------------------------------------------

int32_t channel_agent_prepare_scan(CmLoadDescriptor descriptor, uint32_t scan_type) {
  return step("channel_agent_prepare_scan", descriptor, scan_type);
}
int32_t channel_agent_medium_scan(int32_t path, uint32_t medium, uint32_t clear_map, uint32_t add_analog,
                                  uint32_t add_digital) {
  return step("channel_agent_medium_scan", path, medium, clear_map, add_analog, add_digital);
}
int32_t channel_agent_autodetect_scan(int32_t path) { return step("channel_agent_autodetect_scan", path); }
int32_t channel_agent_scan_single_channel(int32_t path, uint32_t physical_channel, uint32_t kind) {
  return step("channel_agent_scan_single_channel", path, physical_channel, kind);
}
int32_t channel_agent_scan_abort(int32_t path) { return step("channel_agent_scan_abort", path); }
int32_t channel_agent_get_scan_status(uint32_t* word) {
  clear_outputs(word);
  return step("channel_agent_get_scan_status", word);
}
int32_t channel_agent_get_scan_type(uint32_t* type) {
  clear_outputs(type);
  return step("channel_agent_get_scan_type", type);
}
int32_t channel_agent_change_medium(uint32_t medium) { return step("channel_agent_change_medium", medium); }
int32_t channel_agent_reset_current_channels(int32_t* found) {
  clear_outputs(found);
  return step("channel_agent_reset_current_channels", found);
}
int32_t channel_agent_map_clear() { return step("channel_agent_map_clear"); }
int32_t channel_agent_get_medium(int32_t path, uint32_t* medium) {
  clear_outputs(medium);
  return step("channel_agent_get_medium", path, medium);
}
int32_t channel_agent_get_rf_band(int32_t path, uint32_t* band) {
  clear_outputs(band);
  return step("channel_agent_get_rf_band", path, band);
}
int32_t channel_agent_get_signal_quality(int32_t path, uint8_t* quality) {
  clear_outputs(quality);
  return step("channel_agent_get_signal_quality", path, quality);
}
int32_t channel_agent_signal_monitor(int32_t path, uint32_t request) {
  return step("channel_agent_signal_monitor", path, request);
}
int32_t channel_agent_set_monitor_mode(int32_t path, uint32_t mode) {
  return step("channel_agent_set_monitor_mode", path, mode);
}
void channel_agent_note_key_activity() { step("channel_agent_note_key_activity"); }
void channel_agent_swap_monitor_paths() { step("channel_agent_swap_monitor_paths"); }
int32_t channel_agent_scan_event(int32_t path, uint32_t event, uint32_t length, const void* payload) {
  return step("channel_agent_scan_event", path, event, length, payload);
}
int32_t channel_agent_monitor_start(int32_t path) { return step("channel_agent_monitor_start", path); }
void channel_agent_monitor_end(int32_t path) { step("channel_agent_monitor_end", path); }
void channel_agent_monitor_wake(int32_t path) { step("channel_agent_monitor_wake", path); }
void channel_agent_monitor_reset_paths() { step("channel_agent_monitor_reset_paths"); }

// ---- What the channel agent asks of the caption, PSIP and streaming agents --------------------

int32_t cc_agent_set_608_injection(int32_t path, int32_t enable) {
  return step("cc_agent_set_608_injection", path, enable);
}
int32_t cc_agent_check_rating(int32_t path) { return step("cc_agent_check_rating", path); }
int32_t psip_agent_set_current_channel(int32_t path, uint32_t transaction, int32_t major, int32_t minor) {
  return step("psip_agent_set_current_channel", path, transaction, major, minor);
}
int32_t psip_agent_check_rating(int32_t path) { return step("psip_agent_check_rating", path); }
int32_t psip_agent_alert_active(int32_t path) { return step("psip_agent_alert_active", path); }
// The records are the caller's: their words are recorded (zeros for none).
int32_t streaming_agent_set_channel_resolution(int32_t path, const StreamingChannelResolution* resolution) {
  return step("streaming_agent_set_channel_resolution", path, resolution ? *resolution : StreamingChannelResolution{});
}
int32_t streaming_agent_set_channel_pids(int32_t path, int32_t major, int32_t minor, const AceSelectedPids* pids,
                                         uint32_t video_kind, uint32_t audio_kind, uint32_t audio_index) {
  return step("streaming_agent_set_channel_pids", path, major, minor, pids ? *pids : AceSelectedPids{}, video_kind,
              audio_kind, audio_index);
}
void streaming_agent_YUV_auto_sync(int32_t path, int32_t force) { step("streaming_agent_YUV_auto_sync", path, force); }
void streaming_agent_restore_vga_adjust(int32_t path) { step("streaming_agent_restore_vga_adjust", path); }

// ---- Caption agent ------------------------------------------------------------------------

int32_t cc_agent_start(int32_t path) { return step("cc_agent_start", path); }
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

// ---- Event database agent ------------------------------------------------

int32_t edm_agent_get_events(int32_t path, int32_t major, int32_t minor, uint32_t start, uint32_t span,
                             uint32_t max_count, uint16_t* count, EDM_EVENT_INFO** first) {
  clear_outputs(count, first);
  return step("edm_agent_get_events", path, major, minor, start, span, max_count, count, first);
}
int32_t edm_agent_get_current_cc_services(int32_t path, int32_t major, int32_t minor, uint16_t* count,
                                          EDM_SERVICE_LIST** services) {
  clear_outputs(count, services);
  return step("edm_agent_get_current_cc_services", path, major, minor, count, services);
}
int32_t edm_agent_get_current_ratings(int32_t path, int32_t major, int32_t minor, uint16_t* count,
                                      EDM_SERVICE_LIST** ratings) {
  clear_outputs(count, ratings);
  return step("edm_agent_get_current_ratings", path, major, minor, count, ratings);
}
int32_t edm_agent_clear_database(int32_t path) { return step("edm_agent_clear_database", path); }
void edm_agent_swap_paths() { step("edm_agent_swap_paths"); }

int32_t edm_agent_init(const uint32_t* handles) { return step("edm_agent_init", handles); }
int32_t edm_agent_terminate() { return step("edm_agent_terminate"); }
int32_t edm_agent_event_handler(int32_t path, uint32_t length, const void* payload) {
  return step("edm_agent_event_handler", path, length, payload);
}
int32_t edm_agent_update_xds(int32_t path, const void* payload) { return step("edm_agent_update_xds", path, payload); }
uint32_t edm_agent_get_handle(int32_t row) { return static_cast<uint32_t>(step("edm_agent_get_handle", row)); }
int32_t edm_agent_handle_to_path(uint32_t handle, int32_t* row, uint32_t which) {
  clear_outputs(row);
  return step("edm_agent_handle_to_path", handle, row, which);
}
int32_t edm_agent_set_input_path(int32_t path) { return step("edm_agent_set_input_path", path); }

// ---- CableCARD agent ------------------------------------------------------------------------

int32_t pod_agent_init(uint32_t handle) { return step("pod_agent_init", handle); }
int32_t pod_agent_terminate() { return step("pod_agent_terminate"); }
int32_t pod_agent_event_handler(int32_t path, uint32_t event, uint32_t length, const void* payload) {
  return step("pod_agent_event_handler", path, event, length, payload);
}
uint32_t pod_agent_get_handle(int32_t row) { return static_cast<uint32_t>(step("pod_agent_get_handle", row)); }
int32_t pod_agent_handle_to_path(uint32_t handle, int32_t* row, uint32_t which) {
  clear_outputs(row);
  return step("pod_agent_handle_to_path", handle, row, which);
}

// ---- PSIP agent -----------------------------------------------------------------------------

int32_t psip_agent_acquire_pids(SiProgramRecord** pids) {
  clear_outputs(pids);
  return step("psip_agent_acquire_pids", pids);
}
int32_t psip_agent_get_current_rating(int32_t path, TMW_RATING_INFO** rating) {
  clear_outputs(rating);
  return step("psip_agent_get_current_rating", path, rating);
}
int32_t psip_agent_get_event_info(int32_t path, TMW_EVENT_INFO** info) {
  clear_outputs(info);
  return step("psip_agent_get_event_info", path, info);
}
int32_t psip_agent_stop(int32_t path, uint32_t value) { return step("psip_agent_stop", path, value); }
void psip_agent_swap_paths() { step("psip_agent_swap_paths"); }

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

int32_t psip_agent_init(uint32_t handle) { return step("psip_agent_init", handle); }
int32_t psip_agent_terminate() { return step("psip_agent_terminate"); }
int32_t psip_agent_event_handler(int32_t path, uint32_t event, uint32_t length, const void* payload) {
  return step("psip_agent_event_handler", path, event, length, payload);
}
uint32_t psip_agent_get_handle(int32_t row) { return static_cast<uint32_t>(step("psip_agent_get_handle", row)); }
int32_t psip_agent_handle_to_path(uint32_t handle, int32_t* row, uint32_t which) {
  clear_outputs(row);
  return step("psip_agent_handle_to_path", handle, row, which);
}
int32_t psip_agent_set_input_path(int32_t path) { return step("psip_agent_set_input_path", path); }
int32_t psip_agent_stub() { return step("psip_agent_stub"); }
void psip_agent_reset_ratings() { step("psip_agent_reset_ratings"); }
void psip_agent_clear_rrt() { step("psip_agent_clear_rrt"); }

// ---- PSIP service ---------------------------------------------------------------------------

int32_t PSIP_GetStatus(uint32_t handle, uint32_t* value1, uint32_t* value2) {
  clear_outputs(value1, value2);
  return step("PSIP_GetStatus", handle, value1, value2);
}

// The acquisition entries the channel map's tune job calls; the tests play
// the PSIP thread against them.
int32_t PSIP_StartAcquisition(uint32_t handle, int32_t tune, int32_t vct_selection, uint16_t physical_channel) {
  return step("PSIP_StartAcquisition", handle, tune, vct_selection, physical_channel);
}
int32_t PSIP_StopAcquisition(uint32_t handle) { return step("PSIP_StopAcquisition", handle); }
int32_t PSIP_SetCurrentChannel(uint32_t handle, int32_t transaction, int32_t major, int32_t minor) {
  return step("PSIP_SetCurrentChannel", handle, transaction, major, minor);
}
int32_t PSIP_Timeout(uint32_t handle, int32_t* timeout) {
  clear_outputs(timeout);
  return step("PSIP_Timeout", handle, timeout);
}

// ---- Channel scan engine --------------------------------------------------------------------

void CMCS_ChannelScan(CM_INSTANCE* inst) { step("CMCS_ChannelScan", inst); }
void CMCS_ChannelDiscovery(CM_INSTANCE* inst) { step("CMCS_ChannelDiscovery", inst); }
void CMCS_AutoDetect(CM_INSTANCE* inst) { step("CMCS_AutoDetect", inst); }

// ---- Streaming agent ------------------------------------------------------------------------

int32_t streaming_agent_start(int32_t path) { return step("streaming_agent_start", path); }
int32_t streaming_agent_stop(int32_t path) { return step("streaming_agent_stop", path); }
int32_t streaming_agent_set_channel(int32_t path, int32_t major, int32_t minor, const SiProgramRecord* pids) {
  return step("streaming_agent_set_channel", path, major, minor, pids);
}
int32_t streaming_agent_select_pids(int32_t path, const SiProgramRecord* pids, AceSelectedPids* selected,
                                    uint32_t* video_kind, uint32_t* audio_kind, uint32_t* audio_index) {
  clear_outputs(selected, video_kind, audio_kind, audio_index);
  return step("streaming_agent_select_pids", path, pids, selected, video_kind, audio_kind, audio_index);
}
int32_t streaming_agent_select_audio_program(int32_t path, uint32_t index) {
  return step("streaming_agent_select_audio_program", path, index);
}
int32_t streaming_agent_get_channel_pids(int32_t path, AceSelectedPids* pids) {
  clear_outputs(pids);
  return step("streaming_agent_get_channel_pids", path, pids);
}
int32_t streaming_agent_get_audio_service(int32_t path, uint32_t* index) {
  clear_outputs(index);
  return step("streaming_agent_get_audio_service", path, index);
}
int32_t streaming_agent_is_started(int32_t path, int32_t* running) {
  clear_outputs(running);
  return step("streaming_agent_is_started", path, running);
}
int32_t streaming_agent_is_audio_only(int32_t path) { return step("streaming_agent_is_audio_only", path); }
int32_t streaming_agent_is_pcr_on_audio(int32_t path) { return step("streaming_agent_is_pcr_on_audio", path); }

int32_t streaming_agent_get_audio_signal_info(int32_t path, AudioSignalInfo* info) {
  clear_outputs(info);
  return step("streaming_agent_get_audio_signal_info", path, info);
}
int32_t agent_streaming_GetAudioProperties(int32_t path, uint32_t* channel_info, uint32_t* sample_rate) {
  clear_outputs(channel_info, sample_rate);
  return step("agent_streaming_GetAudioProperties", path, channel_info, sample_rate);
}
int32_t streaming_agent_get_video_properties(int32_t path, TMW_VIDEO_PROPERTIES* properties) {
  clear_outputs(properties);
  return step("streaming_agent_get_video_properties", path, properties);
}
int32_t stream_agent_get_video_output_props(TMW_VIDEO_OUTPUT_PROPERTIES* properties) {
  clear_outputs(properties);
  return step("stream_agent_get_video_output_props", properties);
}

int32_t streaming_agent_get_audio_focus() { return step("streaming_agent_get_audio_focus"); }
int32_t streaming_agent_connect_audio(int32_t path) { return step("streaming_agent_connect_audio", path); }
int32_t streaming_agent_swap_audio_focus(int32_t path) { return step("streaming_agent_swap_audio_focus", path); }
int32_t streaming_agent_mute_audio(int32_t path, uint32_t outputs, int32_t is_system, int32_t mute) {
  return step("streaming_agent_mute_audio", path, outputs, is_system, mute);
}
int32_t streaming_agent_mute_video(int32_t path, uint32_t outputs, int32_t blank) {
  return step("streaming_agent_mute_video", path, outputs, blank);
}
int32_t streaming_agent_mute_picture(int32_t path, uint32_t output, int32_t mute) {
  return step("streaming_agent_mute_picture", path, output, mute);
}
void streaming_agent_set_mute_state(int32_t value) { step("streaming_agent_set_mute_state", value); }
int32_t streaming_agent_get_path_mute(int32_t path, uint32_t* mute) {
  clear_outputs(mute);
  return step("streaming_agent_get_path_mute", path, mute);
}
void streaming_agent_set_subwoofer(int32_t on) { step("streaming_agent_set_subwoofer", on); }
void streaming_agent_set_headphone(int32_t inserted) { step("streaming_agent_set_headphone", inserted); }

int32_t streaming_agent_is_pip_active() { return step("streaming_agent_is_pip_active"); }
int32_t streaming_agent_get_dual_state() { return step("streaming_agent_get_dual_state"); }
int32_t streaming_agent_get_dual_window(uint32_t* mode) {
  clear_outputs(mode);
  return step("streaming_agent_get_dual_window", mode);
}
int32_t streaming_agent_set_dual_window_option(uint32_t mode) {
  return step("streaming_agent_set_dual_window_option", mode);
}
int32_t streaming_agent_set_dual_window(uint32_t corner, uint32_t size) {
  return step("streaming_agent_set_dual_window", corner, size);
}
int32_t streaming_agent_set_pip_position(uint32_t corner) { return step("streaming_agent_set_pip_position", corner); }
int32_t streaming_agent_set_pip_size(uint32_t size) { return step("streaming_agent_set_pip_size", size); }
int32_t streaming_agent_layout_pop() { return step("streaming_agent_layout_pop"); }
int32_t streaming_agent_layout_split() { return step("streaming_agent_layout_split"); }
int32_t streaming_agent_reset_windows() { return step("streaming_agent_reset_windows"); }
int32_t streaming_agent_swap_windows() { return step("streaming_agent_swap_windows"); }
int32_t streaming_agent_configure_output(int32_t path) { return step("streaming_agent_configure_output", path); }
int32_t streaming_agent_check_pip_signal() { return step("streaming_agent_check_pip_signal"); }
int32_t streaming_agent_set_scaling(int32_t path, uint32_t view_mode, int32_t store) {
  return step("streaming_agent_set_scaling", path, view_mode, store);
}
int32_t streaming_agent_get_scaling(int32_t path, uint32_t* mode) {
  clear_outputs(mode);
  return step("streaming_agent_get_scaling", path, mode);
}
int32_t streaming_agent_set_freeze(int32_t freeze) { return step("streaming_agent_set_freeze", freeze); }
int32_t streaming_agent_get_freeze(int32_t* freeze) {
  clear_outputs(freeze);
  return step("streaming_agent_get_freeze", freeze);
}
void streaming_agent_set_display_mode() { step("streaming_agent_set_display_mode"); }

int32_t streaming_agent_set_volume(int32_t volume, uint32_t outputs) {
  return step("streaming_agent_set_volume", volume, outputs);
}
int32_t streaming_agent_set_balance(int32_t balance) { return step("streaming_agent_set_balance", balance); }
int32_t streaming_agent_set_bass(int32_t bass) { return step("streaming_agent_set_bass", bass); }
int32_t streaming_agent_set_treble(int32_t treble) { return step("streaming_agent_set_treble", treble); }
int32_t streaming_agent_set_equalizer_preset(uint32_t preset) {
  return step("streaming_agent_set_equalizer_preset", preset);
}
int32_t streaming_agent_get_sound_preset() { return step("streaming_agent_get_sound_preset"); }
int32_t streaming_agent_set_volume_levelling(int32_t on) { return step("streaming_agent_set_volume_levelling", on); }
int32_t streaming_agent_set_advanced_audio(uint32_t mode) { return step("streaming_agent_set_advanced_audio", mode); }
int32_t streaming_agent_set_spdif_mode(int32_t path, uint32_t format) {
  return step("streaming_agent_set_spdif_mode", path, format);
}
void streaming_agent_set_btsc_mode(int32_t path, uint32_t mode) { step("streaming_agent_set_btsc_mode", path, mode); }
void streaming_agent_get_btsc_mode(int32_t path, int32_t* stereo, int32_t* sap) {
  clear_outputs(stereo, sap);
  step("streaming_agent_get_btsc_mode", path, stereo, sap);
}
void streaming_agent_get_audio_decode_mode(int32_t path, uint32_t* mode) {
  clear_outputs(mode);
  step("streaming_agent_get_audio_decode_mode", path, mode);
}
int32_t streaming_agent_set_dynamic_contrast(int32_t on) { return step("streaming_agent_set_dynamic_contrast", on); }
int32_t streaming_agent_set_blue_stretch(int32_t on) { return step("streaming_agent_set_blue_stretch", on); }
int32_t streaming_agent_set_flesh_tone(int32_t on) { return step("streaming_agent_set_flesh_tone", on); }

void streaming_agent_auto_sync_vga(int32_t path) { step("streaming_agent_auto_sync_vga", path); }
int32_t streaming_agent_apply_vga_offset(int32_t path) { return step("streaming_agent_apply_vga_offset", path); }
int32_t streaming_agent_standby(int32_t enable) { return step("streaming_agent_standby", enable); }

int32_t streaming_agent_init(const uint32_t* handles) { return step("streaming_agent_init", handles); }
int32_t streaming_agent_terminate() { return step("streaming_agent_terminate"); }
int32_t streaming_agent_event_handler(int32_t path, uint32_t event, uint32_t length, const void* payload) {
  return step("streaming_agent_event_handler", path, event, length, payload);
}
uint32_t streaming_agent_get_handle(int32_t path) {
  return static_cast<uint32_t>(step("streaming_agent_get_handle", path));
}
int32_t streaming_agent_handle_to_path(uint32_t handle, int32_t* path) {
  clear_outputs(path);
  return step("streaming_agent_handle_to_path", handle, path);
}
int32_t streaming_agent_set_input_path(int32_t path) { return step("streaming_agent_set_input_path", path); }
int32_t streaming_agent_configure_path(int32_t path, uint32_t vcbus) {
  return step("streaming_agent_configure_path", path, vcbus);
}
// The input configuration is the caller's: read, not cleared.
int32_t streaming_agent_reconfigure_path(int32_t path, int32_t source, const InputConfig* config,
                                         uint32_t destinations, int32_t hybrid_mode) {
  return step("streaming_agent_reconfigure_path", path, source, config, destinations, hybrid_mode);
}
int32_t streaming_agent_set_pll() { return step("streaming_agent_set_pll"); }
int32_t streaming_agent_get_window_rect(int32_t path, uint32_t window, HWL_RECT* rect) {
  clear_outputs(rect);
  return step("streaming_agent_get_window_rect", path, window, rect);
}
int32_t streaming_agent_get_destination_window(int32_t path, uint32_t window, HWL_RECT* rect) {
  clear_outputs(rect);
  return step("streaming_agent_get_destination_window", path, window, rect);
}
// ---- The SI table engine's table handlers (PSIP/si_tables.h) ------------------------------------

void si_eit_slots_init(SiEngineInstance* instance) { step("si_eit_slots_init", instance); }
void si_current_eit_init(SiEngineInstance* instance) { step("si_current_eit_init", instance); }
void si_second_eit_init(SiEngineInstance* instance) { step("si_second_eit_init", instance); }
void si_ett_slots_init(SiEngineInstance* instance) { step("si_ett_slots_init", instance); }
void si_channel_ett_init(SiEngineInstance* instance) { step("si_channel_ett_init", instance); }
void si_current_ett_init(SiEngineInstance* instance) { step("si_current_ett_init", instance); }
void si_single_ett_init(SiEngineInstance* instance) { step("si_single_ett_init", instance); }
uint32_t si_current_eit_start(SiEngineInstance* instance, uint16_t pid, uint16_t source_id, uint8_t version) {
  return step("si_current_eit_start", instance, pid, source_id, version);
}
uint32_t si_eit_slots_stop(SiEngineInstance* instance) { return step("si_eit_slots_stop", instance); }
uint32_t si_ett_slots_stop(SiEngineInstance* instance) { return step("si_ett_slots_stop", instance); }
uint32_t si_channel_ett_stop(SiEngineInstance* instance) { return step("si_channel_ett_stop", instance); }
uint32_t si_current_eit_stop(SiEngineInstance* instance) { return step("si_current_eit_stop", instance); }
uint32_t si_current_ett_stop(SiEngineInstance* instance) { return step("si_current_ett_stop", instance); }
uint32_t si_second_eit_stop(SiEngineInstance* instance) { return step("si_second_eit_stop", instance); }
uint32_t si_single_ett_stop(SiEngineInstance* instance) { return step("si_single_ett_stop", instance); }
void si_guide_reset_entries(SiEngineInstance* instance) { step("si_guide_reset_entries", instance); }
void si_current_event_free(SiEngineInstance* instance) { step("si_current_event_free", instance); }
void si_guide_clear_entries(SiEngineInstance* instance) { step("si_guide_clear_entries", instance); }
void si_guide_next_table(SiEngineInstance* instance, uint32_t slot) { step("si_guide_next_table", instance, slot); }
uint32_t si_channel_ett_start(SiEngineInstance* instance, uint16_t pid, uint8_t version) {
  return step("si_channel_ett_start", instance, pid, version);
}
void si_guide_eit0_changed(SiEngineInstance* instance, uint16_t pid, uint8_t version) {
  step("si_guide_eit0_changed", instance, pid, version);
}
void si_guide_refresh(SiEngineInstance* instance) { step("si_guide_refresh", instance); }
const SiContentAdvisory* si_current_event_advisory(SiEngineInstance* instance) {
  step("si_current_event_advisory", instance);
  return nullptr;
}
const SiCaptionServices* si_current_event_captions(SiEngineInstance* instance) {
  step("si_current_event_captions", instance);
  return nullptr;
}
uint32_t si_current_event_copy(SiEngineInstance* instance, void** record, uint32_t* size) {
  clear_outputs(record, size);
  return step("si_current_event_copy", instance, record, size);
}
