// Stand-ins of board control and the agents for the settings and factory
// API's tests (see settings_api_board_testing.h).
#include "tvapp/TMW/QE/testing/settings_api_board_testing.h"

#include <cstring>
#include <map>
#include <utility>

#include "platform/steps/step_journal.h"
#include "platform/steps/step_outputs.h"
#include "platform/testing/standin.h"
#include "tvapp/TMW/QE/api/tmw_api_types.h"

using steps::clear_outputs;
using steps::step;
using steps::step_or;

namespace {

// Keyed by board path and property id. A missing key means that no set was accepted since reset(),
// which stored_property() tells apart from a stored 0.
std::map<std::pair<uint32_t, uint32_t>, int32_t> g_properties;
// Slot 1 belongs to path 1 and slot 0 to every other path.
int32_t g_source_type[2] = {0, 0};
int32_t g_pip_active = 0;
int32_t g_adc[6] = {};
int32_t g_white_balance[6] = {};
BcmFactoryCommand g_reply{};
uint32_t g_dpms = 0;

// Has to pick slots the same way as set_source_type(): path 1 reads slot 1, while -1, 0 and 2 all
// read slot 0, so no path can index outside the array.
int32_t type_of(int32_t path) { return path == 1 ? g_source_type[1] : g_source_type[0]; }

}  // namespace

namespace settingstest {

// Resets only the values held in this file. The journal of steps and the answers scripted there
// are not touched, so a test that needs them cleared does that separately.
void reset() {
  g_properties.clear();
  g_source_type[0] = g_source_type[1] = 0;
  g_pip_active = 0;
  std::memset(g_adc, 0, sizeof g_adc);
  std::memset(g_white_balance, 0, sizeof g_white_balance);
  g_reply = BcmFactoryCommand{};
  g_dpms = 0;
}
void set_property(uint32_t board_path, uint32_t id, int32_t value) { g_properties[{board_path, id}] = value; }
// `*value` is written only when the property is found, so on false the caller's variable keeps
// what it had. The pointer must not be null when the property exists.
bool stored_property(uint32_t board_path, uint32_t id, int32_t* value) {
  auto it = g_properties.find({board_path, id});
  if (it == g_properties.end()) return false;
  *value = it->second;
  return true;
}
void set_source_type(int32_t path, int32_t type) { g_source_type[path == 1 ? 1 : 0] = type; }
void set_pip_active(int32_t active) { g_pip_active = active; }
// The parameter is a reference to an array of exactly six words, so the compiler rejects other
// lengths and the copy of 24 bytes cannot read past the record.
void set_adc(const int32_t (&record)[6]) { std::memcpy(g_adc, record, sizeof g_adc); }
void set_white_balance(const int32_t (&record)[6]) { std::memcpy(g_white_balance, record, sizeof g_white_balance); }
// Points at the live array, not at a copy: a later BCM_SetAdcCalibration or reset() changes what
// the caller sees through it. white_balance() works the same way, while last_reply() returns a
// copy.
const int32_t* adc() { return g_adc; }
const int32_t* white_balance() { return g_white_balance; }
BcmFactoryCommand last_reply() { return g_reply; }

}  // namespace settingstest

// ---- Board control ----------------------------------------------------------------------

VYR_STANDIN(int32_t, BCM_SetPathProperty, (uint32_t path, uint32_t id, int32_t value)) {
  const int32_t r = step("BCM_SetPathProperty", path, id, value);
  // The value is kept only when the step answers 0. If a test scripts 5 as the answer, the call is
  // still recorded, 5 is returned and the property keeps its former value.
  if (r == 0) g_properties[{path, id}] = value;
  return r;
}
VYR_STANDIN(int32_t, BCM_GetPathProperty, (uint32_t path, uint32_t id, int32_t* value)) {
  const int32_t r = step("BCM_GetPathProperty", path, id, value);
  auto it = g_properties.find({path, id});
  // Looked up after the step, so a stored value is the last thing written to `*value`. For a
  // property that was never stored nothing is written here and the step's answer is returned all
  // the same, so an answer of 0 does not prove that a value was found.
  if (r == 0 && value && it != g_properties.end()) *value = it->second;
  return r;
}
VYR_STANDIN(int32_t, BCM_MuteDestination, (uint32_t path, uint32_t destinations)) {
  return step("BCM_MuteDestination", path, destinations);
}
VYR_STANDIN(int32_t, BCM_UnmuteDestination, (uint32_t path, uint32_t destinations)) {
  return step("BCM_UnmuteDestination", path, destinations);
}
VYR_STANDIN(int32_t, BCM_SetDPMS, (uint32_t on)) {
  const int32_t r = step("BCM_SetDPMS", on);
  // A refused call leaves the former state, which BCM_GetDPMS goes on reporting.
  if (r == 0) g_dpms = on;
  return r;
}
VYR_STANDIN(int32_t, BCM_GetDPMS, (uint32_t* on)) {
  const int32_t r = step("BCM_GetDPMS", on);
  if (r == 0 && on) *on = g_dpms;
  return r;
}
// This and the four resets below are only recorded. They do not erase g_properties, so
// stored_property() still finds values set earlier; tests check the resets through the journal.
VYR_STANDIN(int32_t, BCM_ResetStoredProperties, ()) { return step("BCM_ResetStoredProperties"); }
VYR_STANDIN(int32_t, BCM_ResetPathVideoPresetProperties, (uint32_t path)) { return step("BCM_ResetPathVideoPresetProperties", path); }
VYR_STANDIN(int32_t, BCM_ResetPathAudioPresetProperties, (uint32_t path)) { return step("BCM_ResetPathAudioPresetProperties", path); }
VYR_STANDIN(int32_t, BCM_ResetPathVideoProperties, (uint32_t path)) { return step("BCM_ResetPathVideoProperties", path); }
VYR_STANDIN(int32_t, BCM_ResetPathAudioProperties, (uint32_t path)) { return step("BCM_ResetPathAudioProperties", path); }
VYR_STANDIN(int32_t, BCM_GetAdcCalibration, (uint32_t slot, int32_t* record)) {
  // The record is filled before the step and whatever the step answers, so `record` must not be
  // null. `slot` goes only into the journal: all slots share the one g_adc.
  std::memcpy(record, g_adc, sizeof g_adc);
  return step("BCM_GetAdcCalibration", slot, record);
}
VYR_STANDIN(int32_t, BCM_SetAdcCalibration, (uint32_t slot, const int32_t* record)) {
  // Stored before the step, so the new record is kept even when a non-zero answer is scripted,
  // unlike a property in BCM_SetPathProperty.
  std::memcpy(g_adc, record, sizeof g_adc);
  return step("BCM_SetAdcCalibration", slot, record);
}
VYR_STANDIN(int32_t, BCM_GetWhiteBalance, (int32_t* record)) {
  std::memcpy(record, g_white_balance, sizeof g_white_balance);
  return step("BCM_GetWhiteBalance", record);
}
VYR_STANDIN(int32_t, BCM_SetWhiteBalance, (const int32_t* record)) {
  // Same order as BCM_SetAdcCalibration: the record is kept whatever the step answers.
  std::memcpy(g_white_balance, record, sizeof g_white_balance);
  return step("BCM_SetWhiteBalance", record);
}
VYR_STANDIN(int32_t, BCM_FactoryReply,
            (uint32_t origin, const BcmFactoryCommand* record, uint32_t success, uint32_t other)) {
  // Copied by value, so last_reply() stays valid after the caller's record is gone. A call with a
  // null record is journaled but leaves the previous reply in place.
  if (record) g_reply = *record;
  return step("BCM_FactoryReply", origin, record, success, other);
}
VYR_STANDIN(int32_t, BCM_Reboot, ()) { return step("BCM_Reboot"); }
VYR_STANDIN(int32_t, BCM_GetLockStatus, (int32_t path, uint32_t* locked)) {
  // The clearing has to come before the step; done afterwards it would wipe any output the step
  // supplies.
  clear_outputs(locked);
  return step("BCM_GetLockStatus", path, locked);
}
VYR_STANDIN(void, bcm_vc_SetDttMode, (int32_t flag)) { step("bcm_vc_SetDttMode", flag); }
VYR_STANDIN(void, bcm_hdmitx_Disable, ()) { step("bcm_hdmitx_Disable"); }
VYR_STANDIN(void, bcm_hdmitx_SendOutputFormat, ()) { step("bcm_hdmitx_SendOutputFormat"); }
VYR_STANDIN(void, bcm_hdmitx_Restart, ()) { step("bcm_hdmitx_Restart"); }

// ---- Streaming agent ------------------------------------------------------------------------

VYR_STANDIN(int32_t, streaming_agent_set_volume, (int32_t volume, uint32_t outputs)) {
  // The volume is not kept anywhere but in the journal, as with the other sound setters here.
  return step("streaming_agent_set_volume", volume, outputs);
}
VYR_STANDIN(int32_t, streaming_agent_set_balance, (int32_t v)) { return step("streaming_agent_set_balance", v); }
VYR_STANDIN(int32_t, streaming_agent_set_treble, (int32_t v)) { return step("streaming_agent_set_treble", v); }
VYR_STANDIN(int32_t, streaming_agent_set_bass, (int32_t v)) { return step("streaming_agent_set_bass", v); }
VYR_STANDIN(int32_t, streaming_agent_get_sound_preset, ()) { return step("streaming_agent_get_sound_preset"); }
VYR_STANDIN(int32_t, streaming_agent_set_volume_levelling, (int32_t on)) { return step("streaming_agent_set_volume_levelling", on); }
VYR_STANDIN(int32_t, streaming_agent_set_spdif_mode, (int32_t path, uint32_t format)) {
  return step("streaming_agent_set_spdif_mode", path, format);
}
VYR_STANDIN(void, streaming_agent_set_mute_state, (int32_t value)) { step("streaming_agent_set_mute_state", value); }
VYR_STANDIN(int32_t, streaming_agent_set_scaling, (int32_t path, uint32_t mode, int32_t store)) {
  return step("streaming_agent_set_scaling", path, mode, store);
}
VYR_STANDIN(int32_t, streaming_agent_get_scaling, (int32_t path, uint32_t* mode)) {
  // The mode given to streaming_agent_set_scaling is not remembered, so setting a mode does not
  // change what this call reports; that rests with the step.
  return step("streaming_agent_get_scaling", path, mode);
}
// The value from set_pip_active() is the default answer, 0 after reset(); an answer scripted for
// the step takes its place.
VYR_STANDIN(int32_t, streaming_agent_is_pip_active, ()) { return step_or(g_pip_active, "streaming_agent_is_pip_active"); }
VYR_STANDIN(int32_t, streaming_agent_apply_vga_offset, (int32_t path)) { return step("streaming_agent_apply_vga_offset", path); }
VYR_STANDIN(void, streaming_agent_auto_sync_vga, (int32_t path)) { step("streaming_agent_auto_sync_vga", path); }
VYR_STANDIN(int32_t, stream_agent_get_video_output_props, (TMW_VIDEO_OUTPUT_PROPERTIES* properties)) {
  return step("stream_agent_get_video_output_props", properties);
}
VYR_STANDIN(void, streaming_agent_set_display_mode, ()) { step("streaming_agent_set_display_mode"); }
VYR_STANDIN(int32_t, streaming_agent_get_dual_window, (uint32_t* mode)) {
  clear_outputs(mode);
  return step("streaming_agent_get_dual_window", mode);
}
VYR_STANDIN(int32_t, streaming_agent_set_dual_window_option, (uint32_t mode)) {
  return step("streaming_agent_set_dual_window_option", mode);
}
VYR_STANDIN(int32_t, streaming_agent_reset_windows, ()) { return step("streaming_agent_reset_windows"); }
VYR_STANDIN(int32_t, streaming_agent_set_pip_position, (uint32_t corner)) { return step("streaming_agent_set_pip_position", corner); }
VYR_STANDIN(int32_t, streaming_agent_set_pip_size, (uint32_t size)) { return step("streaming_agent_set_pip_size", size); }

// ---- Source agent, profile and the reset's other agents --------------------------------------

// Window -1 is the main window; board path i serves window i.
VYR_STANDIN(int32_t, source_agent_get_path, (int32_t window)) {
  // Only window 1 maps to path 1; -1 and 0 both give path 0.
  return step_or(window == 1 ? 1 : 0, "source_agent_get_path", window);
}
VYR_STANDIN(int32_t, source_agent_get_path_source_info, (int32_t path)) {
  // Gives the type just as set_source_type() stored it, including 7 and 8.
  return step_or(type_of(path), "source_agent_get_path_source_info", path);
}
VYR_STANDIN(int32_t, source_agent_get_current_source_type, (int32_t path)) {
  const int32_t type = type_of(path);
  // Types 7 and 8 are answered as 0 here, other types unchanged. After set_source_type(1, 7), path
  // 1 answers 7 from source_agent_get_path_source_info but 0 from this call; after
  // set_source_type(1, 3) both answer 3.
  return step_or(type == 7 || type == 8 ? 0 : type, "source_agent_get_current_source_type", path);
}
VYR_STANDIN(int32_t, source_agent_get_current_source, (int32_t path, int32_t* source, int32_t* hybrid)) {
  clear_outputs(source, hybrid);
  return step("source_agent_get_current_source", path, source, hybrid);
}
VYR_STANDIN(int32_t, channel_agent_set_path_state, (int32_t path, uint32_t state, uint32_t flags)) {
  return step("channel_agent_set_path_state", path, state, flags);
}
VYR_STANDIN(int32_t, channel_agent_reset_ratings, (int32_t path, uint32_t option)) {
  return step("channel_agent_reset_ratings", path, option);
}
VYR_STANDIN(int32_t, edm_agent_clear_database, (int32_t path)) { return step("edm_agent_clear_database", path); }
VYR_STANDIN(int32_t, nvs_agent_reset_all, ()) { return step("nvs_agent_reset_all"); }
VYR_STANDIN(int32_t, pmcm_agent_set_pip, (int32_t path, int32_t shown)) { return step("pmcm_agent_set_pip", path, shown); }
// The three profile answers default to the distinct values 0, 7 and 8, so mixing up two of these
// calls shows in a test's result.
VYR_STANDIN(int32_t, profile_agent_get_tuner_source, ()) { return step_or(0, "profile_agent_get_tuner_source"); }
VYR_STANDIN(int32_t, profile_agent_get_media_source, ()) { return step_or(7, "profile_agent_get_media_source"); }
VYR_STANDIN(int32_t, profile_agent_get_aux_source, ()) { return step_or(8, "profile_agent_get_aux_source"); }
VYR_STANDIN(int32_t, psip_agent_get_status, (int32_t path, uint32_t* value1, uint32_t* value2)) {
  clear_outputs(value1, value2);
  return step("psip_agent_get_status", path, value1, value2);
}

// The source entries the factory commands ask for the main window's input.
VYR_STANDIN(int32_t, TMW_GetCurrentSource, (int32_t window, int32_t* source)) {
  clear_outputs(source);
  // Independent of g_source_type: a type given to set_source_type() does not show up here or in
  // TMW_GetSourceType, so a test that needs particular values scripts them for these two steps.
  return step("TMW_GetCurrentSource", window, source);
}
VYR_STANDIN(int32_t, TMW_GetSourceType, (uint32_t source, uint32_t* type)) {
  clear_outputs(type);
  return step("TMW_GetSourceType", source, type);
}
