// The surroundings of the PSIP, CableCARD and standby agents and of the
// signal monitors, as recorded stand-ins for their tests: the channel,
// source, streaming, composition, event database and media agents' entries
// they call, board control's signal, lock, property and media entries, and
// the API's window, event, backlight, standby and time entries (link-time
// wrappers, TMW_ENGINE_AGENT_SURROUNDINGS in CMakeLists.txt). Every call is
// a step of the journal that answers and fills what a test scripts; the
// posted middleware events are recorded with their first payload words, the
// ticker's text is kept.
#include "tvapp/TMW/QE/engine_agents_testing.h"

#include <atomic>
#include <cstring>
#include <ctime>
#include <mutex>

#include "platform/steps/step_journal.h"
#include "platform/steps/step_outputs.h"
#include "tvapp/BCM/bcm_records.h"
#include "tvapp/TMW/AVSM/AVSM.h"
#include "tvapp/TMW/CM/cm.h"
#include "tvapp/TMW/PSIP/si_program.h"
#include "tvapp/TMW/QE/tmw_time.h"

using steps::clear_outputs;
using steps::step;

namespace {
// Starts as on (1) and is shared by set_backlight and the two tmw backlight wrappers below.
// Nothing here puts it back to 1, so a value set by one test is still there for the next test in
// the same process. Being atomic, it needs no lock.
std::atomic<uint32_t> g_backlight{1};
// Guards g_scroll_text only, which the agent's thread may write while the test's thread reads it.
std::mutex g_lock;
// Holds the latest text alone: each note replaces the one before, so a test that expects several
// texts has to read between the calls.
std::string g_scroll_text;
}  // namespace

namespace engine_agents_testing {

// Copies the characters, so the caller's buffer may be reused or freed afterwards. A null pointer
// is kept as an empty string, because building a std::string from null is undefined; scroll_text
// therefore cannot tell a null text from an empty one.
void note_scroll_text(const char* text) {
  std::lock_guard<std::mutex> g(g_lock);
  g_scroll_text = text ? text : "";
}

// Sets the state without recording a step, unlike the wrapper of tmw_set_backlight_state, so a
// test can arrange its starting point and leave the journal untouched.
void set_backlight(uint32_t on) { g_backlight.store(on); }

// Returns a copy made while the lock is held. A reference would let the caller read the string
// while another thread replaces it.
std::string scroll_text() {
  std::lock_guard<std::mutex> g(g_lock);
  return g_scroll_text;
}

}  // namespace engine_agents_testing

extern "C" {

// The window, the event id, the length and the payload's first three words.
void __wrap__Z14tmw_post_eventjjjPKv(uint32_t window, uint32_t event, uint32_t length, const void* payload) {
  // Zeroed first, so words that the payload does not reach are recorded as 0 and not as leftover
  // stack contents.
  uint32_t words[3] = {};
  // Copies the smaller of length and 12 bytes. A length of 8 fills words[0] and words[1] and
  // leaves words[2] at 0; a length of 20 copies the first 12 bytes only. memcpy also spares the
  // payload any alignment demand. A null payload leaves all three words 0, whatever the length
  // says.
  if (payload) std::memcpy(words, payload, length < sizeof words ? length : sizeof words);
  // Records the length as it was passed, not the clipped count, and the words by value, so the
  // step stays meaningful after the poster's buffer is gone.
  step("tmw_post_event", window, event, length, words[0], words[1], words[2]);
}

// The name after __wrap_ is the C++ mangled symbol, and extern "C" keeps it from being mangled
// again. It spells out the parameter types: ijiiPi is int, unsigned, int, int, pointer to int.
// When the real entry's signature changes, this name and its parameter list must change with it,
// or the wrapper no longer matches the calls.
int32_t __wrap__Z31channel_agent_get_favorite_maskijiiPi(int32_t a0, uint32_t a1, int32_t a2, int32_t a3, int32_t* a4) {
  // Clearing has to come before the step, because the step may fill the same out-value from the
  // test's script; in the reverse order the scripted value would be wiped. The wrappers below with
  // out-values keep this order.
  clear_outputs(a4);
  return step("channel_agent_get_favorite_mask", a0, a1, a2, a3, a4);
}

int32_t __wrap__Z30channel_agent_get_channel_lockiiiPi(int32_t a0, int32_t a1, int32_t a2, int32_t* a3) {
  clear_outputs(a3);
  return step("channel_agent_get_channel_lock", a0, a1, a2, a3);
}

// An entry without a result: what the step answers is dropped, so a test can check the call but
// cannot steer the caller through it.
void __wrap__Z23channel_agent_reacquireii(int32_t a0, int32_t a1) {
  step("channel_agent_reacquire", a0, a1);
}

void __wrap__Z27channel_agent_tune_previousii(int32_t a0, int32_t a1) {
  step("channel_agent_tune_previous", a0, a1);
}

void __wrap__Z24channel_agent_blank_pathijii(int32_t a0, uint32_t a1, int32_t a2, int32_t a3) {
  step("channel_agent_blank_path", a0, a1, a2, a3);
}

int32_t __wrap__Z28channel_agent_set_path_stateijj(int32_t a0, uint32_t a1, uint32_t a2) {
  return step("channel_agent_set_path_state", a0, a1, a2);
}

void __wrap__Z28channel_agent_retune_currenti(int32_t a0) {
  step("channel_agent_retune_current", a0);
}

int32_t __wrap__Z33channel_agent_set_current_channeliii(int32_t a0, int32_t a1, int32_t a2) {
  return step("channel_agent_set_current_channel", a0, a1, a2);
}

int32_t __wrap__Z31channel_agent_get_first_channeliP12CmChannelKey(int32_t a0, CmChannelKey* a1) {
  clear_outputs(a1);
  return step("channel_agent_get_first_channel", a0, a1);
}

int32_t __wrap__Z19channel_agent_starti(int32_t a0) {
  return step("channel_agent_start", a0);
}

int32_t __wrap__Z21channel_agent_standbyi(int32_t a0) {
  return step("channel_agent_standby", a0);
}

int32_t __wrap__Z28channel_agent_tune_frequencyiji(int32_t a0, uint32_t a1, int32_t a2) {
  return step("channel_agent_tune_frequency", a0, a1, a2);
}

// The second parameter is 16 bits wide (t in the symbol), so the recorded number lies between 0
// and 65535.
int32_t __wrap__Z21channel_agent_tune_vcit(int32_t a0, uint16_t a1) {
  return step("channel_agent_tune_vc", a0, a1);
}

int32_t __wrap__Z35channel_agent_get_current_source_idiPt(int32_t a0, uint16_t* a1) {
  clear_outputs(a1);
  return step("channel_agent_get_current_source_id", a0, a1);
}

// This symbol and several after it are also defined in channel_agent_steps_testing.cpp. One test
// binary can link only one of the two files, otherwise the linker meets duplicate definitions.
int32_t __wrap__Z33channel_agent_get_current_channeliP12CmChannelKey(int32_t a0, CmChannelKey* a1) {
  clear_outputs(a1);
  return step("channel_agent_get_current_channel", a0, a1);
}

int32_t __wrap__Z18channel_agent_tuneiiiii(int32_t a0, int32_t a1, int32_t a2, int32_t a3, int32_t a4) {
  return step("channel_agent_tune", a0, a1, a2, a3, a4);
}

int32_t __wrap__Z18channel_agent_stopi(int32_t a0) {
  return step("channel_agent_stop", a0);
}

int32_t __wrap__Z28channel_agent_get_path_stateiPj(int32_t a0, uint32_t* a1) {
  clear_outputs(a1);
  return step("channel_agent_get_path_state", a0, a1);
}

int32_t __wrap__Z23channel_agent_is_analogiiiPi(int32_t a0, int32_t a1, int32_t a2, int32_t* a3) {
  clear_outputs(a3);
  return step("channel_agent_is_analog", a0, a1, a2, a3);
}

void __wrap__Z26qe_process_acquiring_eventii(int32_t a0, int32_t a1) {
  step("qe_process_acquiring_event", a0, a1);
}

// S_ in the symbol repeats the preceding pointer type, so both out-values are int32_t.
int32_t __wrap__Z31source_agent_get_current_sourceiPiS_(int32_t a0, int32_t* a1, int32_t* a2) {
  clear_outputs(a1, a2);
  return step("source_agent_get_current_source", a0, a1, a2);
}

int32_t __wrap__Z36source_agent_get_current_source_typei(int32_t a0) {
  return step("source_agent_get_current_source_type", a0);
}

int32_t __wrap__Z37source_agent_is_current_source_analogiPi(int32_t a0, int32_t* a1) {
  clear_outputs(a1);
  return step("source_agent_is_current_source_analog", a0, a1);
}

int32_t __wrap__Z21source_agent_get_pathi(int32_t a0) {
  // Unscripted, the answer is the argument itself: 0 gives 0 and 1 gives 1. Tests that do not care
  // about the mapping need no script for it.
  return steps::step_or(a0, "source_agent_get_path", a0);
}

int32_t __wrap__Z34source_agent_get_audio_destinationiPj(int32_t a0, uint32_t* a1) {
  clear_outputs(a1);
  return step("source_agent_get_audio_destination", a0, a1);
}

int32_t __wrap__Z28source_agent_is_tuner_sourcei(int32_t a0) {
  return step("source_agent_is_tuner_source", a0);
}

// The record is handed to the step as a pointer, not word by word as tmw_post_event does with its
// payload.
int32_t __wrap__Z24source_agent_store_inputiiPK11InputConfig(int32_t a0, int32_t a1, const InputConfig* a2) {
  return step("source_agent_store_input", a0, a1, a2);
}

int32_t __wrap__Z27source_agent_set_input_pathii(int32_t a0, int32_t a1) {
  return step("source_agent_set_input_path", a0, a1);
}

int32_t __wrap__Z27source_agent_configure_pathi(int32_t a0) {
  return step("source_agent_configure_path", a0);
}

int32_t __wrap__Z20streaming_agent_pidsiPK15SiProgramRecord(int32_t a0, const SiProgramRecord* a1) {
  return step("streaming_agent_pids", a0, a1);
}

int32_t __wrap__Z36streaming_agent_set_video_propertiesiPK19AvsmVideoSignalInfoPK14AvsmResolution(int32_t a0, const AvsmVideoSignalInfo* a1, const AvsmResolution* a2) {
  return step("streaming_agent_set_video_properties", a0, a1, a2);
}

int32_t __wrap__Z37streaming_agent_get_video_signal_infoiP19AvsmVideoSignalInfo(int32_t a0, AvsmVideoSignalInfo* a1) {
  clear_outputs(a1);
  return step("streaming_agent_get_video_signal_info", a0, a1);
}

int32_t __wrap__Z37streaming_agent_set_input_signal_infoiPK19AvsmInputSignalInfo(int32_t a0, const AvsmInputSignalInfo* a1) {
  return step("streaming_agent_set_input_signal_info", a0, a1);
}

int32_t __wrap__Z31streaming_agent_reconnect_audioi(int32_t a0) {
  return step("streaming_agent_reconnect_audio", a0);
}

int32_t __wrap__Z29streaming_agent_is_pip_activev() {
  return step("streaming_agent_is_pip_active");
}

int32_t __wrap__Z27streaming_agent_set_scalingiji(int32_t a0, uint32_t a1, int32_t a2) {
  return step("streaming_agent_set_scaling", a0, a1, a2);
}

void __wrap__Z28streaming_agent_set_speakersi(int32_t a0) {
  step("streaming_agent_set_speakers", a0);
}

void __wrap__Z29streaming_agent_set_subwooferi(int32_t a0) {
  step("streaming_agent_set_subwoofer", a0);
}

int32_t __wrap__Z30streaming_agent_set_spdif_modeij(int32_t a0, uint32_t a1) {
  return step("streaming_agent_set_spdif_mode", a0, a1);
}

int32_t __wrap__Z32streaming_agent_set_pip_positionj(uint32_t a0) {
  return step("streaming_agent_set_pip_position", a0);
}

int32_t __wrap__Z28streaming_agent_set_pip_sizej(uint32_t a0) {
  return step("streaming_agent_set_pip_size", a0);
}

int32_t __wrap__Z22pmcm_agent_scroll_textijPKc(int32_t a0, uint32_t a1, const char* a2) {
  // The text is stored before the step is recorded, so a test that has seen the step finds the
  // matching text through scroll_text. The step itself carries only the two numbers.
  engine_agents_testing::note_scroll_text(a2);
  return step("pmcm_agent_scroll_text", a0, a1);
}

int32_t __wrap__Z18pmcm_agent_standbyi(int32_t a0) {
  return step("pmcm_agent_standby", a0);
}

int32_t __wrap__Z17edm_agent_standbyi(int32_t a0) {
  return step("edm_agent_standby", a0);
}

int32_t __wrap__Z24media_agent_mp3_stop_allv() {
  return step("media_agent_mp3_stop_all");
}

int32_t __wrap__Z27BCM_GetInputVideoSignalInfoiP15VideoSignalInfo(int32_t a0, VideoSignalInfo* a1) {
  clear_outputs(a1);
  return step("BCM_GetInputVideoSignalInfo", a0, a1);
}

int32_t __wrap__Z27BCM_GetInputAudioSignalInfoiP15AudioSignalInfo(int32_t a0, AudioSignalInfo* a1) {
  clear_outputs(a1);
  return step("BCM_GetInputAudioSignalInfo", a0, a1);
}

int32_t __wrap__Z35BCM_ClearCachedInputVideoSignalInfoi(int32_t a0) {
  return step("BCM_ClearCachedInputVideoSignalInfo", a0);
}

int32_t __wrap__Z23BCM_ApplyPathPropertiesj(uint32_t a0) {
  return step("BCM_ApplyPathProperties", a0);
}

int32_t __wrap__Z31BCM_ApplyPathPropertiesAVOptionjj(uint32_t a0, uint32_t a1) {
  return step("BCM_ApplyPathPropertiesAVOption", a0, a1);
}

int32_t __wrap__Z18BCM_SetAudioSourceii(int32_t a0, int32_t a1) {
  return step("BCM_SetAudioSource", a0, a1);
}

int32_t __wrap__Z11BCM_GetDPMSPj(uint32_t* a0) {
  clear_outputs(a0);
  return step("BCM_GetDPMS", a0);
}

int32_t __wrap__Z15BCM_GetPropertyjPi(uint32_t a0, int32_t* a1) {
  clear_outputs(a1);
  return step("BCM_GetProperty", a0, a1);
}

// Leaves g_backlight alone; only set_backlight and tmw_set_backlight_state change what
// tmw_get_backlight_state reports.
int32_t __wrap__Z23BCM_SetDisplayBacklightj(uint32_t a0) {
  return step("BCM_SetDisplayBacklight", a0);
}

int32_t __wrap__Z13BCM_GetSourceiPiPj(int32_t a0, int32_t* a1, uint32_t* a2) {
  clear_outputs(a1, a2);
  return step("BCM_GetSource", a0, a1, a2);
}

void __wrap__Z15bcm_aft_Restartj(uint32_t a0) {
  step("bcm_aft_Restart", a0);
}

void __wrap__Z17bcm_aft_SetEnablejj(uint32_t a0, uint32_t a1) {
  step("bcm_aft_SetEnable", a0, a1);
}

void __wrap__Z15BCM_MutePicturejjj(uint32_t a0, uint32_t a1, uint32_t a2) {
  step("BCM_MutePicture", a0, a1, a2);
}

int32_t __wrap__Z18BCM_GetMediaStatusjPj(uint32_t a0, uint32_t* a1) {
  clear_outputs(a1);
  return step("BCM_GetMediaStatus", a0, a1);
}

int32_t __wrap__Z14BCM_ProbeMediaj(uint32_t a0) {
  return step("BCM_ProbeMedia", a0);
}

int32_t __wrap__Z19BCM_GetPathPropertyjjPi(uint32_t a0, uint32_t a1, int32_t* a2) {
  clear_outputs(a2);
  return step("BCM_GetPathProperty", a0, a1, a2);
}

int32_t __wrap__Z16tmw_window_indexi(int32_t a0) {
  // Answers the argument when nothing is scripted, unlike the wrapper of the same entry in
  // clock_steps_testing.cpp, which uses a plain step.
  return steps::step_or(a0, "tmw_window_index", a0);
}

void __wrap__Z17tmw_enter_standbyj(uint32_t a0) {
  step("tmw_enter_standby", a0);
}

uint32_t __wrap__Z23tmw_get_backlight_statev() {
  step("tmw_get_backlight_state");
  // The answer comes from g_backlight and the step's own result is ignored, so scripting a result
  // for this entry has no effect; a test uses set_backlight instead.
  return g_backlight.load();
}

void __wrap__Z23tmw_set_backlight_statej(uint32_t a0) {
  // Stores the value as given, without reducing it to 0 or 1, and does so before the step: after a
  // call with 0, the next tmw_get_backlight_state answers 0.
  g_backlight.store(a0);
  step("tmw_set_backlight_state", a0);
}

void __wrap__Z19tmw_set_system_timePK15TMW_SYSTEM_TIME(const TMW_SYSTEM_TIME* a0) {
  // Records two fields by value, since the pointer may not outlive the call. A null record shows
  // as 0 and 0, the same as a record whose two fields are zero. dsStatus is not part of this step.
  step("tmw_set_system_time", a0 ? a0->gpsSeconds : 0u, a0 ? a0->gpsUtcOffset : 0u);
}

void __wrap__Z19tmw_gps_to_local_tmjP2tm(uint32_t a0, struct tm* a1) {
  clear_outputs(a1);
  step("tmw_gps_to_local_tm", a0, a1);
}

uint32_t __wrap__Z29qe_get_current_transaction_idi(int32_t a0) {
  // A negative scripted answer turns into a large unsigned id: -1 reads as 4294967295.
  return static_cast<uint32_t>(step("qe_get_current_transaction_id", a0));
}

void __wrap__Z21qe_new_transaction_idi(int32_t a0) {
  // Does not advance the id that qe_get_current_transaction_id reports; a test that expects a new
  // id scripts it there.
  step("qe_new_transaction_id", a0);
}

int32_t __wrap__Z21event_agent_power_keyv() {
  return step("event_agent_power_key");
}

int32_t __wrap__Z12Ace_NvmFlushv() {
  return step("Ace_NvmFlush");
}

int32_t __wrap__Z16BCM_GetFrequencyiPjS_(int32_t a0, uint32_t* a1, uint32_t* a2) {
  // Both words are cleared together, so neither keeps the caller's earlier contents when a test
  // scripts only one of them.
  clear_outputs(a1, a2);
  return step("BCM_GetFrequency", a0, a1, a2);
}

int32_t __wrap__Z17BCM_GetLockStatusiPj(int32_t a0, uint32_t* a1) {
  clear_outputs(a1);
  return step("BCM_GetLockStatus", a0, a1);
}

int32_t __wrap__Z15BCM_SetLockTypeij(int32_t a0, uint32_t a1) {
  return step("BCM_SetLockType", a0, a1);
}

// The scan entries (the channel agent's scans).
int32_t __wrap__Z25channel_agent_medium_scanijjjj(int32_t a0, uint32_t a1, uint32_t a2, uint32_t a3, uint32_t a4) {
  // Only the request is recorded: no scan runs and no event is posted from here, so a test that
  // needs a scan's progress or end delivers it itself.
  return step("channel_agent_medium_scan", a0, a1, a2, a3, a4);
}
int32_t __wrap__Z25channel_agent_rfband_scanij(int32_t a0, uint32_t a1) {
  return step("channel_agent_rfband_scan", a0, a1);
}
int32_t __wrap__Z24channel_agent_scan_aborti(int32_t a0) { return step("channel_agent_scan_abort", a0); }
int32_t __wrap__Z23channel_agent_map_clearv() { return step("channel_agent_map_clear"); }
int32_t __wrap__Z24channel_agent_get_mediumiPj(int32_t a0, uint32_t* a1) {
  clear_outputs(a1);
  return step("channel_agent_get_medium", a0, a1);
}
int32_t __wrap__Z25channel_agent_get_rf_bandiPj(int32_t a0, uint32_t* a1) {
  clear_outputs(a1);
  return step("channel_agent_get_rf_band", a0, a1);
}

}  // extern "C"
