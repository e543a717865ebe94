// The surroundings of the PSIP, CableCARD and standby agents and of the
// signal monitors, as recorded stand-ins for their tests: the channel,
// source, streaming, composition, event database and media agents' entries
// they call, board control's signal, lock, property and media entries, and
// the API's window, event, backlight, standby and time entries (stand-ins,
// platform/testing/standin.h). Every call is
// a step of the journal that answers and fills what a test scripts; the
// posted middleware events are recorded with their first payload words, the
// ticker's text is kept.
#include "tvapp/TMW/QE/testing/engine_agents_testing.h"

#include <atomic>
#include <cstring>
#include <ctime>
#include <mutex>

#include "platform/steps/step_journal.h"
#include "platform/steps/step_outputs.h"
#include "platform/testing/standin.h"
#include "tvapp/BCM/base/bcm_records.h"
#include "tvapp/TMW/AVSM/AVSM.h"
#include "tvapp/TMW/CM/cm.h"
#include "tvapp/TMW/PSIP/si_program.h"
#include "tvapp/TMW/QE/frame/tmw_time.h"

using steps::clear_outputs;
using steps::step;

namespace {
std::atomic<uint32_t> g_backlight{1};
// Guards g_scroll_text alone; the backlight word does without it.
std::mutex g_lock;
// A copy of the text's characters, kept here because the journal entry of pmcm_agent_scroll_text
// carries only its first two arguments.
std::string g_scroll_text;
}  // namespace

namespace engine_agents_testing {

// A null text is stored as an empty string, since assigning a null pointer to a std::string is
// undefined. A test therefore cannot tell a null text from "" by scroll_text(). Each call replaces
// the text of the one before.
void note_scroll_text(const char* text) {
  std::lock_guard<std::mutex> g(g_lock);
  g_scroll_text = text ? text : "";
}

// Stores the state without a journal step, unlike tmw_set_backlight_state, so a test's own
// preparation does not show up among the calls it counts afterwards.
void set_backlight(uint32_t on) { g_backlight.store(on); }

// Returns a copy made while the lock is held; a reference would be read after the lock's release,
// when another call may be replacing the text.
std::string scroll_text() {
  std::lock_guard<std::mutex> g(g_lock);
  return g_scroll_text;
}

}  // namespace engine_agents_testing

// The window, the event id, the length and the payload's first three words.
VYR_STANDIN(void, tmw_post_event, (uint32_t window, uint32_t event, uint32_t length, const void* payload)) {
  // Zeroed first, so that a null or short payload still gives three defined words: a payload of 4
  // bytes is recorded as its word followed by 0 and 0.
  uint32_t words[3] = {};
  // Copies at most the 12 bytes of the array, whatever length the caller names: length 20 copies
  // 12, length 6 fills words[0] and half of words[1]. The length recorded below stays the caller's
  // own, so a test can still check it. The copy by bytes also asks no alignment of the payload.
  if (payload) std::memcpy(words, payload, length < sizeof words ? length : sizeof words);
  // The order of the words is what the header's queries rely on: posted() compares the event id at
  // index 1 and posted_values() takes the first payload word at index 3. Moving an argument here
  // means changing both.
  step("tmw_post_event", window, event, length, words[0], words[1], words[2]);
}

VYR_STANDIN(int32_t, channel_agent_get_favorite_mask, (int32_t a0, uint32_t a1, int32_t a2, int32_t a3, int32_t* a4)) {
  // The clearing has to come before the step, because the step is what fills in a scripted value;
  // the other way round would wipe it. This order holds for all the entries here with
  // out-parameters.
  clear_outputs(a4);
  return step("channel_agent_get_favorite_mask", a0, a1, a2, a3, a4);
}

VYR_STANDIN(int32_t, channel_agent_get_channel_lock, (int32_t a0, int32_t a1, int32_t a2, int32_t* a3)) {
  clear_outputs(a3);
  return step("channel_agent_get_channel_lock", a0, a1, a2, a3);
}

// With no return value and no out-parameter, the journal entry is the only trace of the call; what
// the step answers is dropped.
VYR_STANDIN(void, channel_agent_reacquire, (int32_t a0, int32_t a1)) { step("channel_agent_reacquire", a0, a1); }

VYR_STANDIN(void, channel_agent_tune_previous, (int32_t a0, int32_t a1)) { step("channel_agent_tune_previous", a0, a1); }

VYR_STANDIN(void, channel_agent_blank_path, (int32_t a0, uint32_t a1, int32_t a2, int32_t a3)) {
  step("channel_agent_blank_path", a0, a1, a2, a3);
}

// Only recorded: the state is not kept, so channel_agent_get_path_state does not report it unless
// a test scripts that entry too.
VYR_STANDIN(int32_t, channel_agent_set_path_state, (int32_t a0, uint32_t a1, uint32_t a2)) {
  return step("channel_agent_set_path_state", a0, a1, a2);
}

VYR_STANDIN(void, channel_agent_retune_current, (int32_t a0)) { step("channel_agent_retune_current", a0); }

VYR_STANDIN(int32_t, channel_agent_set_current_channel, (int32_t a0, int32_t a1, int32_t a2)) {
  return step("channel_agent_set_current_channel", a0, a1, a2);
}

VYR_STANDIN(int32_t, channel_agent_get_first_channel, (int32_t a0, CmChannelKey* a1)) {
  // The whole key is cleared, so fields that a script leaves alone do not show what the caller's
  // record held before.
  clear_outputs(a1);
  return step("channel_agent_get_first_channel", a0, a1);
}

VYR_STANDIN(int32_t, channel_agent_start, (int32_t a0)) { return step("channel_agent_start", a0); }

VYR_STANDIN(int32_t, channel_agent_standby, (int32_t a0)) { return step("channel_agent_standby", a0); }

VYR_STANDIN(int32_t, channel_agent_tune_frequency, (int32_t a0, uint32_t a1, int32_t a2)) {
  return step("channel_agent_tune_frequency", a0, a1, a2);
}

VYR_STANDIN(int32_t, channel_agent_tune_vc, (int32_t a0, uint16_t a1)) { return step("channel_agent_tune_vc", a0, a1); }

VYR_STANDIN(int32_t, channel_agent_get_current_source_id, (int32_t a0, uint16_t* a1)) {
  clear_outputs(a1);
  return step("channel_agent_get_current_source_id", a0, a1);
}

VYR_STANDIN(int32_t, channel_agent_get_current_channel, (int32_t a0, CmChannelKey* a1)) {
  clear_outputs(a1);
  return step("channel_agent_get_current_channel", a0, a1);
}

VYR_STANDIN(int32_t, channel_agent_tune, (int32_t a0, int32_t a1, int32_t a2, int32_t a3, int32_t a4)) {
  return step("channel_agent_tune", a0, a1, a2, a3, a4);
}

VYR_STANDIN(int32_t, channel_agent_stop, (int32_t a0)) { return step("channel_agent_stop", a0); }

VYR_STANDIN(int32_t, channel_agent_get_path_state, (int32_t a0, uint32_t* a1)) {
  clear_outputs(a1);
  return step("channel_agent_get_path_state", a0, a1);
}

VYR_STANDIN(int32_t, channel_agent_is_analog, (int32_t a0, int32_t a1, int32_t a2, int32_t* a3)) {
  clear_outputs(a3);
  return step("channel_agent_is_analog", a0, a1, a2, a3);
}

VYR_STANDIN(void, qe_process_acquiring_event, (int32_t a0, int32_t a1)) { step("qe_process_acquiring_event", a0, a1); }

VYR_STANDIN(int32_t, source_agent_get_current_source, (int32_t a0, int32_t* a1, int32_t* a2)) {
  // Both results are cleared in one call, so a script that fills only one of them does not leave
  // an old value in the other.
  clear_outputs(a1, a2);
  return step("source_agent_get_current_source", a0, a1, a2);
}

VYR_STANDIN(int32_t, source_agent_get_current_source_type, (int32_t a0)) { return step("source_agent_get_current_source_type", a0); }

VYR_STANDIN(int32_t, source_agent_is_current_source_analog, (int32_t a0, int32_t* a1)) {
  clear_outputs(a1);
  return step("source_agent_is_current_source_analog", a0, a1);
}

// Unscripted, it answers its own argument, so source 1 is on path 1; a test that needs another
// mapping scripts the answer.
VYR_STANDIN(int32_t, source_agent_get_path, (int32_t a0)) { return steps::step_or(a0, "source_agent_get_path", a0); }

VYR_STANDIN(int32_t, source_agent_get_audio_destination, (int32_t a0, uint32_t* a1)) {
  clear_outputs(a1);
  return step("source_agent_get_audio_destination", a0, a1);
}

VYR_STANDIN(int32_t, source_agent_is_tuner_source, (int32_t a0)) { return step("source_agent_is_tuner_source", a0); }

// a2 is the caller's input, so it is handed to the step as it is and not cleared; clearing is for
// records the callee fills.
VYR_STANDIN(int32_t, source_agent_store_input, (int32_t a0, int32_t a1, const InputConfig* a2)) {
  return step("source_agent_store_input", a0, a1, a2);
}

VYR_STANDIN(int32_t, source_agent_set_input_path, (int32_t a0, int32_t a1)) { return step("source_agent_set_input_path", a0, a1); }

VYR_STANDIN(int32_t, source_agent_configure_path, (int32_t a0)) { return step("source_agent_configure_path", a0); }

VYR_STANDIN(int32_t, streaming_agent_pids, (int32_t a0, const SiProgramRecord* a1)) { return step("streaming_agent_pids", a0, a1); }

VYR_STANDIN(int32_t, streaming_agent_set_video_properties,
            (int32_t a0, const AvsmVideoSignalInfo* a1, const AvsmResolution* a2)) {
  return step("streaming_agent_set_video_properties", a0, a1, a2);
}

VYR_STANDIN(int32_t, streaming_agent_get_video_signal_info, (int32_t a0, AvsmVideoSignalInfo* a1)) {
  clear_outputs(a1);
  return step("streaming_agent_get_video_signal_info", a0, a1);
}

VYR_STANDIN(int32_t, streaming_agent_set_input_signal_info, (int32_t a0, const AvsmInputSignalInfo* a1)) {
  return step("streaming_agent_set_input_signal_info", a0, a1);
}

VYR_STANDIN(int32_t, streaming_agent_reconnect_audio, (int32_t a0)) { return step("streaming_agent_reconnect_audio", a0); }

VYR_STANDIN(int32_t, streaming_agent_is_pip_active, ()) { return step("streaming_agent_is_pip_active"); }

VYR_STANDIN(int32_t, streaming_agent_set_scaling, (int32_t a0, uint32_t a1, int32_t a2)) {
  return step("streaming_agent_set_scaling", a0, a1, a2);
}

VYR_STANDIN(void, streaming_agent_set_speakers, (int32_t a0)) { step("streaming_agent_set_speakers", a0); }

VYR_STANDIN(void, streaming_agent_set_subwoofer, (int32_t a0)) { step("streaming_agent_set_subwoofer", a0); }

VYR_STANDIN(int32_t, streaming_agent_set_spdif_mode, (int32_t a0, uint32_t a1)) {
  return step("streaming_agent_set_spdif_mode", a0, a1);
}

VYR_STANDIN(int32_t, streaming_agent_set_pip_position, (uint32_t a0)) { return step("streaming_agent_set_pip_position", a0); }

VYR_STANDIN(int32_t, streaming_agent_set_pip_size, (uint32_t a0)) { return step("streaming_agent_set_pip_size", a0); }

VYR_STANDIN(int32_t, pmcm_agent_scroll_text, (int32_t a0, uint32_t a1, const char* a2)) {
  // The text is kept before the step is recorded, so a test that waits for the journal entry finds
  // the matching text in scroll_text() and not the previous one.
  engine_agents_testing::note_scroll_text(a2);
  return step("pmcm_agent_scroll_text", a0, a1);
}

VYR_STANDIN(int32_t, pmcm_agent_standby, (int32_t a0)) { return step("pmcm_agent_standby", a0); }

VYR_STANDIN(int32_t, edm_agent_standby, (int32_t a0)) { return step("edm_agent_standby", a0); }

VYR_STANDIN(int32_t, media_agent_mp3_stop_all, ()) { return step("media_agent_mp3_stop_all"); }

VYR_STANDIN(int32_t, BCM_GetInputVideoSignalInfo, (int32_t a0, VideoSignalInfo* a1)) {
  // A caller that ignores a failing answer reads a cleared record here, not whatever was on its
  // stack.
  clear_outputs(a1);
  return step("BCM_GetInputVideoSignalInfo", a0, a1);
}

VYR_STANDIN(int32_t, BCM_GetInputAudioSignalInfo, (int32_t a0, AudioSignalInfo* a1)) {
  clear_outputs(a1);
  return step("BCM_GetInputAudioSignalInfo", a0, a1);
}

VYR_STANDIN(int32_t, BCM_ClearCachedInputVideoSignalInfo, (int32_t a0)) { return step("BCM_ClearCachedInputVideoSignalInfo", a0); }

VYR_STANDIN(int32_t, BCM_ApplyPathProperties, (uint32_t a0)) { return step("BCM_ApplyPathProperties", a0); }

VYR_STANDIN(int32_t, BCM_ApplyPathPropertiesAVOption, (uint32_t a0, uint32_t a1)) {
  return step("BCM_ApplyPathPropertiesAVOption", a0, a1);
}

VYR_STANDIN(int32_t, BCM_SetAudioSource, (int32_t a0, int32_t a1)) { return step("BCM_SetAudioSource", a0, a1); }

VYR_STANDIN(int32_t, BCM_GetDPMS, (uint32_t* a0)) {
  clear_outputs(a0);
  return step("BCM_GetDPMS", a0);
}

VYR_STANDIN(int32_t, BCM_GetProperty, (uint32_t a0, int32_t* a1)) {
  clear_outputs(a1);
  return step("BCM_GetProperty", a0, a1);
}

// Does not touch g_backlight, which only the tmw_ backlight entries and set_backlight() use; after
// this call tmw_get_backlight_state still reports the earlier state.
VYR_STANDIN(int32_t, BCM_SetDisplayBacklight, (uint32_t a0)) { return step("BCM_SetDisplayBacklight", a0); }

VYR_STANDIN(int32_t, BCM_GetSource, (int32_t a0, int32_t* a1, uint32_t* a2)) {
  clear_outputs(a1, a2);
  return step("BCM_GetSource", a0, a1, a2);
}

VYR_STANDIN(void, bcm_aft_Restart, (uint32_t a0)) { step("bcm_aft_Restart", a0); }

VYR_STANDIN(void, bcm_aft_SetEnable, (uint32_t a0, uint32_t a1)) { step("bcm_aft_SetEnable", a0, a1); }

VYR_STANDIN(void, BCM_MutePicture, (uint32_t a0, uint32_t a1, uint32_t a2)) { step("BCM_MutePicture", a0, a1, a2); }

VYR_STANDIN(int32_t, BCM_GetMediaStatus, (uint32_t a0, uint32_t* a1)) {
  clear_outputs(a1);
  return step("BCM_GetMediaStatus", a0, a1);
}

VYR_STANDIN(int32_t, BCM_ProbeMedia, (uint32_t a0)) { return step("BCM_ProbeMedia", a0); }

VYR_STANDIN(int32_t, BCM_GetPathProperty, (uint32_t a0, uint32_t a1, int32_t* a2)) {
  clear_outputs(a2);
  return step("BCM_GetPathProperty", a0, a1, a2);
}

// Answers its own argument unless scripted, so window 2 has index 2 by default.
VYR_STANDIN(int32_t, tmw_window_index, (int32_t a0)) { return steps::step_or(a0, "tmw_window_index", a0); }

// Records the request and changes nothing else: the backlight state stays as it was, so a test of
// the standby sequence sees just what the caller did itself.
VYR_STANDIN(void, tmw_enter_standby, (uint32_t a0)) { step("tmw_enter_standby", a0); }

// The step's answer is ignored and the kept state returned, so scripting an answer for this entry
// has no effect; a test uses set_backlight() instead.
VYR_STANDIN(uint32_t, tmw_get_backlight_state, ()) {
  step("tmw_get_backlight_state");
  return g_backlight.load();
}

VYR_STANDIN(void, tmw_set_backlight_state, (uint32_t a0)) {
  // Stored before the step is recorded, so that a thread which sees the entry in the journal
  // already reads the new state.
  g_backlight.store(a0);
  step("tmw_set_backlight_state", a0);
}

VYR_STANDIN(void, tmw_set_system_time, (const TMW_SYSTEM_TIME* a0)) {
  // The two fields are recorded by value, so a test can compare them after the caller's record is
  // gone. A null pointer gives 0 and 0, the same entry as a record holding zeros.
  step("tmw_set_system_time", a0 ? a0->gpsSeconds : 0u, a0 ? a0->gpsUtcOffset : 0u);
}

VYR_STANDIN(void, tmw_gps_to_local_tm, (uint32_t a0, struct tm* a1)) {
  // No conversion is done: the broken-down time holds what a script fills in and is otherwise
  // cleared, whatever a0 is.
  clear_outputs(a1);
  step("tmw_gps_to_local_tm", a0, a1);
}

VYR_STANDIN(uint32_t, qe_get_current_transaction_id, (int32_t a0)) {
  // The cast keeps the bits: a scripted -1 reaches the caller as 4294967295.
  return static_cast<uint32_t>(step("qe_get_current_transaction_id", a0));
}

// Does not advance what qe_get_current_transaction_id answers; a test that needs a changed id
// after this call scripts it there.
VYR_STANDIN(void, qe_new_transaction_id, (int32_t a0)) { step("qe_new_transaction_id", a0); }

VYR_STANDIN(int32_t, event_agent_power_key, ()) { return step("event_agent_power_key"); }

// Nothing is written to storage; a test sees from the journal whether and when a flush was asked
// for.
VYR_STANDIN(int32_t, Ace_NvmFlush, ()) { return step("Ace_NvmFlush"); }

VYR_STANDIN(int32_t, BCM_GetFrequency, (int32_t a0, uint32_t* a1, uint32_t* a2)) {
  clear_outputs(a1, a2);
  return step("BCM_GetFrequency", a0, a1, a2);
}

VYR_STANDIN(int32_t, BCM_GetLockStatus, (int32_t a0, uint32_t* a1)) {
  // Unless a script fills in a status, a monitor that polls here sees the cleared one each time;
  // BCM_SetLockType below has no influence on it.
  clear_outputs(a1);
  return step("BCM_GetLockStatus", a0, a1);
}

VYR_STANDIN(int32_t, BCM_SetLockType, (int32_t a0, uint32_t a1)) { return step("BCM_SetLockType", a0, a1); }

// The scan entries (the channel agent's scans).
VYR_STANDIN(int32_t, channel_agent_medium_scan, (int32_t a0, uint32_t a1, uint32_t a2, uint32_t a3, uint32_t a4)) {
  return step("channel_agent_medium_scan", a0, a1, a2, a3, a4);
}
VYR_STANDIN(int32_t, channel_agent_rfband_scan, (int32_t a0, uint32_t a1)) { return step("channel_agent_rfband_scan", a0, a1); }
VYR_STANDIN(int32_t, channel_agent_scan_abort, (int32_t a0)) { return step("channel_agent_scan_abort", a0); }
// No channel map is behind this entry, so the call shows in the journal only, in its place among
// the scan calls.
VYR_STANDIN(int32_t, channel_agent_map_clear, ()) { return step("channel_agent_map_clear"); }
VYR_STANDIN(int32_t, channel_agent_get_medium, (int32_t a0, uint32_t* a1)) {
  clear_outputs(a1);
  return step("channel_agent_get_medium", a0, a1);
}
VYR_STANDIN(int32_t, channel_agent_get_rf_band, (int32_t a0, uint32_t* a1)) {
  clear_outputs(a1);
  return step("channel_agent_get_rf_band", a0, a1);
}
