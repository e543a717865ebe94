// Stand-ins of board control and the agents for the settings and factory
// API's tests (see settings_api_board_testing.h).
#include "tvapp/TMW/QE/settings_api_board_testing.h"

#include <cstring>
#include <map>
#include <utility>

#include "platform/steps/step_journal.h"
#include "platform/steps/step_outputs.h"
#include "tvapp/TMW/QE/tmw_api_types.h"

using steps::clear_outputs;
using steps::step;
using steps::step_or;

namespace {

// Stands in for board control and the agents with a small model of the board: path properties,
// source types, calibration records, the last factory reply and the display power state. Tests set
// and read that state through settingstest, while the wrapped entries, called by the code under
// test, work on the same globals and record each call as a step. Entries without state of their
// own only record the call and return the step's answer. Since the globals outlive a test, reset
// has to run before a test that counts on the starting values.
std::map<std::pair<uint32_t, uint32_t>, int32_t> g_properties;
int32_t g_source_type[2] = {0, 0};
int32_t g_pip_active = 0;
int32_t g_adc[6] = {};
int32_t g_white_balance[6] = {};
BcmFactoryCommand g_reply{};
uint32_t g_dpms = 0;

// Any path other than 1, including -1, reads slot 0. set_source_type picks its slot by the same
// rule, so a type set for a path is the one read back for it.
int32_t type_of(int32_t path) { return path == 1 ? g_source_type[1] : g_source_type[0]; }

}  // namespace

namespace settingstest {

// Puts back the modelled state only. The journal of steps and the outputs a test has scripted are
// not touched here, so a test that needs those empty must clear them itself.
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
bool stored_property(uint32_t board_path, uint32_t id, int32_t* value) {
  // Uses find and not the index operator, which would insert a zero entry and make a property that
  // was never set look stored. When nothing is found, value keeps what it held; when something is
  // found, value must not be null.
  auto it = g_properties.find({board_path, id});
  if (it == g_properties.end()) return false;
  *value = it->second;
  return true;
}
void set_source_type(int32_t path, int32_t type) { g_source_type[path == 1 ? 1 : 0] = type; }
void set_pip_active(int32_t active) { g_pip_active = active; }
// The parameter is a reference to an array of exactly six values, so a record of another size does
// not compile and the copy of sizeof g_adc bytes stays within it.
void set_adc(const int32_t (&record)[6]) { std::memcpy(g_adc, record, sizeof g_adc); }
void set_white_balance(const int32_t (&record)[6]) { std::memcpy(g_white_balance, record, sizeof g_white_balance); }
// Hands out the live array, not a copy: a later BCM_SetAdcCalibration or reset shows through the
// same pointer. last_reply differs in that it returns the reply by value.
const int32_t* adc() { return g_adc; }
const int32_t* white_balance() { return g_white_balance; }
BcmFactoryCommand last_reply() { return g_reply; }

}  // namespace settingstest

extern "C" {

// ---- Board control ----------------------------------------------------------------------

int32_t __wrap__Z19BCM_SetPathPropertyjji(uint32_t path, uint32_t id, int32_t value) {
  const int32_t r = step("BCM_SetPathProperty", path, id, value);
  // The step comes first because its answer decides: when a test scripts a non-zero result, the
  // property keeps its old value, as it would after a failed call.
  if (r == 0) g_properties[{path, id}] = value;
  return r;
}
// The end of the wrapper's name, jjPi, encodes the parameter types: two unsigned ints and a
// pointer to int. A change of the entry's signature therefore needs a new wrapper name here and in
// the list of wrapped symbols given to the linker.
int32_t __wrap__Z19BCM_GetPathPropertyjjPi(uint32_t path, uint32_t id, int32_t* value) {
  const int32_t r = step("BCM_GetPathProperty", path, id, value);
  auto it = g_properties.find({path, id});
  // The stored value is written after the step, so it replaces an output the step may have filled
  // in. For a pair of path and id that was never set, whatever the step left in value stands. For
  // example, after set_property(0, 3, 50) a read of id 3 on path 0 gives 50, but on path 1 it
  // finds no entry.
  if (r == 0 && value && it != g_properties.end()) *value = it->second;
  return r;
}
int32_t __wrap__Z19BCM_MuteDestinationjj(uint32_t path, uint32_t destinations) {
  return step("BCM_MuteDestination", path, destinations);
}
int32_t __wrap__Z21BCM_UnmuteDestinationjj(uint32_t path, uint32_t destinations) {
  return step("BCM_UnmuteDestination", path, destinations);
}
int32_t __wrap__Z11BCM_SetDPMSj(uint32_t on) {
  const int32_t r = step("BCM_SetDPMS", on);
  // Follows the same rule as the path properties: the state changes only when the step answers 0,
  // so BCM_GetDPMS goes on reporting the old state after a scripted failure.
  if (r == 0) g_dpms = on;
  return r;
}
int32_t __wrap__Z11BCM_GetDPMSPj(uint32_t* on) {
  const int32_t r = step("BCM_GetDPMS", on);
  if (r == 0 && on) *on = g_dpms;
  return r;
}
int32_t __wrap__Z25BCM_ResetStoredPropertiesv() { return step("BCM_ResetStoredProperties"); }
int32_t __wrap__Z34BCM_ResetPathVideoPresetPropertiesj(uint32_t path) {
  return step("BCM_ResetPathVideoPresetProperties", path);
}
int32_t __wrap__Z34BCM_ResetPathAudioPresetPropertiesj(uint32_t path) {
  return step("BCM_ResetPathAudioPresetProperties", path);
}
int32_t __wrap__Z28BCM_ResetPathVideoPropertiesj(uint32_t path) { return step("BCM_ResetPathVideoProperties", path); }
int32_t __wrap__Z28BCM_ResetPathAudioPropertiesj(uint32_t path) { return step("BCM_ResetPathAudioProperties", path); }
int32_t __wrap__Z21BCM_GetAdcCalibrationjPi(uint32_t slot, int32_t* record) {
  // Copies before the step, so that a scripted output can still replace the stored record. The
  // slot is recorded but selects nothing: one record serves all slots. The caller's buffer must
  // hold six values, as there is no check for null.
  std::memcpy(record, g_adc, sizeof g_adc);
  return step("BCM_GetAdcCalibration", slot, record);
}
int32_t __wrap__Z21BCM_SetAdcCalibrationjPKi(uint32_t slot, const int32_t* record) {
  // The record is stored whatever the step answers, unlike a path property, so adc() shows the new
  // values even when the test scripts a failure.
  std::memcpy(g_adc, record, sizeof g_adc);
  return step("BCM_SetAdcCalibration", slot, record);
}
int32_t __wrap__Z19BCM_GetWhiteBalancePi(int32_t* record) {
  std::memcpy(record, g_white_balance, sizeof g_white_balance);
  return step("BCM_GetWhiteBalance", record);
}
int32_t __wrap__Z19BCM_SetWhiteBalancePKi(const int32_t* record) {
  std::memcpy(g_white_balance, record, sizeof g_white_balance);
  return step("BCM_SetWhiteBalance", record);
}
int32_t __wrap__Z16BCM_FactoryReplyjPK17BcmFactoryCommandjj(uint32_t origin, const BcmFactoryCommand* record,
                                                             uint32_t success, uint32_t other) {
  // Keeps a copy, since the caller's record may be gone by the time the test looks at it. With a
  // null record the previous reply stays in place.
  if (record) g_reply = *record;
  return step("BCM_FactoryReply", origin, record, success, other);
}
int32_t __wrap__Z10BCM_Rebootv() { return step("BCM_Reboot"); }
int32_t __wrap__Z17BCM_GetLockStatusiPj(int32_t path, uint32_t* locked) {
  // Clearing has to come before the step; the other way round it would wipe out the value the step
  // has just filled in.
  clear_outputs(locked);
  return step("BCM_GetLockStatus", path, locked);
}
void __wrap__Z17bcm_vc_SetDttModei(int32_t flag) { step("bcm_vc_SetDttMode", flag); }
void __wrap__Z18bcm_hdmitx_Disablev() { step("bcm_hdmitx_Disable"); }
void __wrap__Z27bcm_hdmitx_SendOutputFormatv() { step("bcm_hdmitx_SendOutputFormat"); }
void __wrap__Z18bcm_hdmitx_Restartv() { step("bcm_hdmitx_Restart"); }

// ---- Streaming agent ------------------------------------------------------------------------

int32_t __wrap__Z26streaming_agent_set_volumeij(int32_t volume, uint32_t outputs) {
  return step("streaming_agent_set_volume", volume, outputs);
}
int32_t __wrap__Z27streaming_agent_set_balancei(int32_t v) { return step("streaming_agent_set_balance", v); }
int32_t __wrap__Z26streaming_agent_set_treblei(int32_t v) { return step("streaming_agent_set_treble", v); }
int32_t __wrap__Z24streaming_agent_set_bassi(int32_t v) { return step("streaming_agent_set_bass", v); }
int32_t __wrap__Z32streaming_agent_get_sound_presetv() { return step("streaming_agent_get_sound_preset"); }
int32_t __wrap__Z36streaming_agent_set_volume_levellingi(int32_t on) {
  return step("streaming_agent_set_volume_levelling", on);
}
int32_t __wrap__Z30streaming_agent_set_spdif_modeij(int32_t path, uint32_t format) {
  return step("streaming_agent_set_spdif_mode", path, format);
}
void __wrap__Z30streaming_agent_set_mute_statei(int32_t value) { step("streaming_agent_set_mute_state", value); }
int32_t __wrap__Z27streaming_agent_set_scalingiji(int32_t path, uint32_t mode, int32_t store) {
  return step("streaming_agent_set_scaling", path, mode, store);
}
int32_t __wrap__Z27streaming_agent_get_scalingiPj(int32_t path, uint32_t* mode) {
  return step("streaming_agent_get_scaling", path, mode);
}
int32_t __wrap__Z29streaming_agent_is_pip_activev() {
  // Passes the modelled state as the answer the step falls back on, so a test can either call
  // set_pip_active or script the entry directly.
  return step_or(g_pip_active, "streaming_agent_is_pip_active");
}
int32_t __wrap__Z32streaming_agent_apply_vga_offseti(int32_t path) {
  return step("streaming_agent_apply_vga_offset", path);
}
void __wrap__Z29streaming_agent_auto_sync_vgai(int32_t path) { step("streaming_agent_auto_sync_vga", path); }
int32_t __wrap__Z35stream_agent_get_video_output_propsP27TMW_VIDEO_OUTPUT_PROPERTIES(
    TMW_VIDEO_OUTPUT_PROPERTIES* properties) {
  return step("stream_agent_get_video_output_props", properties);
}
void __wrap__Z32streaming_agent_set_display_modev() { step("streaming_agent_set_display_mode"); }
int32_t __wrap__Z31streaming_agent_get_dual_windowPj(uint32_t* mode) {
  clear_outputs(mode);
  return step("streaming_agent_get_dual_window", mode);
}
int32_t __wrap__Z38streaming_agent_set_dual_window_optionj(uint32_t mode) {
  return step("streaming_agent_set_dual_window_option", mode);
}
int32_t __wrap__Z29streaming_agent_reset_windowsv() { return step("streaming_agent_reset_windows"); }
int32_t __wrap__Z32streaming_agent_set_pip_positionj(uint32_t corner) {
  return step("streaming_agent_set_pip_position", corner);
}
int32_t __wrap__Z28streaming_agent_set_pip_sizej(uint32_t size) { return step("streaming_agent_set_pip_size", size); }

// ---- Source agent, profile and the reset's other agents --------------------------------------

// Window -1 is the main window; board path i serves window i.
int32_t __wrap__Z21source_agent_get_pathi(int32_t window) {
  // Windows other than 1 all lead to path 0, so -1 and 0 give the same answer.
  return step_or(window == 1 ? 1 : 0, "source_agent_get_path", window);
}
int32_t __wrap__Z33source_agent_get_path_source_infoi(int32_t path) {
  return step_or(type_of(path), "source_agent_get_path_source_info", path);
}
int32_t __wrap__Z36source_agent_get_current_source_typei(int32_t path) {
  const int32_t type = type_of(path);
  // Types 7 and 8 are reported as 0 here, while source_agent_get_path_source_info above gives them
  // unchanged. With type 7 set for path 0, that entry answers 7 and this one 0; with type 3 both
  // answer 3.
  return step_or(type == 7 || type == 8 ? 0 : type, "source_agent_get_current_source_type", path);
}
int32_t __wrap__Z31source_agent_get_current_sourceiPiS_(int32_t path, int32_t* source, int32_t* hybrid) {
  clear_outputs(source, hybrid);
  return step("source_agent_get_current_source", path, source, hybrid);
}
int32_t __wrap__Z28channel_agent_set_path_stateijj(int32_t path, uint32_t state, uint32_t flags) {
  return step("channel_agent_set_path_state", path, state, flags);
}
int32_t __wrap__Z27channel_agent_reset_ratingsij(int32_t path, uint32_t option) {
  return step("channel_agent_reset_ratings", path, option);
}
int32_t __wrap__Z24edm_agent_clear_databasei(int32_t path) { return step("edm_agent_clear_database", path); }
int32_t __wrap__Z19nvs_agent_reset_allv() { return step("nvs_agent_reset_all"); }
int32_t __wrap__Z18pmcm_agent_set_pipii(int32_t path, int32_t shown) { return step("pmcm_agent_set_pip", path, shown); }
// The tuner, media and auxiliary sources default to 0, 7 and 8. They are fixed in the wrappers and
// not part of the state reset restores, so a test that needs another number has to script it.
int32_t __wrap__Z30profile_agent_get_tuner_sourcev() { return step_or(0, "profile_agent_get_tuner_source"); }
int32_t __wrap__Z30profile_agent_get_media_sourcev() { return step_or(7, "profile_agent_get_media_source"); }
int32_t __wrap__Z28profile_agent_get_aux_sourcev() { return step_or(8, "profile_agent_get_aux_source"); }
int32_t __wrap__Z21psip_agent_get_statusiPjS_(int32_t path, uint32_t* value1, uint32_t* value2) {
  clear_outputs(value1, value2);
  return step("psip_agent_get_status", path, value1, value2);
}

}  // extern "C"

// The source entries the factory commands ask for the main window's input.
extern "C" {
int32_t __wrap__Z20TMW_GetCurrentSourceiPi(int32_t window, int32_t* source) {
  clear_outputs(source);
  return step("TMW_GetCurrentSource", window, source);
}
int32_t __wrap__Z17TMW_GetSourceTypejPj(uint32_t source, uint32_t* type) {
  clear_outputs(type);
  return step("TMW_GetSourceType", source, type);
}
}  // extern "C"
