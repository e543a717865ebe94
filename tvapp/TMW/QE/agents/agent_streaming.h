// The streaming agent: each path's streams in the stream manager (PIDs,
// start and stop, audio programmes), the audio focus and mutes, the windows
// with dual view and scaling, the sound and picture settings and the
// computer-input adjustments. Operations without a path act on the
// audio-focus path (sound) or the main path (picture).
#pragma once

#include <cstdint>

#include "tvapp/BCM/base/bcm_records.h"
#include "tvapp/TMW/AVSM/AVSM.h"
#include "tvapp/TMW/PSIP/si_program.h"
#include "tvapp/TMW/QE/api/tmw_api_types.h"

struct PathSource;  // the source agent's record of a path (agent_source.h)

// Output selection bits.
inline constexpr uint32_t STREAMING_OUTPUT_PRIMARY = 1;
inline constexpr uint32_t STREAMING_OUTPUT_SECONDARY = 2;

// The PIDs a path plays, each SI_PID_NONE when none.
using AceSelectedPids = AvsmSelectedPids;

// ---- Streams -------------------------------------------------------------------------

int32_t streaming_agent_start(int32_t path);
// Stops every stream of the path and resets its PIDs. 0 or the stream
// manager's code.
int32_t streaming_agent_stop(int32_t path);
// Starts the path's streams on the PIDs selected from pids; an external
// input passes (-2, -2) and none. 0, 1 or a failure.
int32_t streaming_agent_set_channel(int32_t path, int32_t major, int32_t minor, const SiProgramRecord* pids);
// The selection the agent makes for a PID record (audio by the preferred
// language). 0.
int32_t streaming_agent_select_pids(int32_t path, const SiProgramRecord* pids, AceSelectedPids* selected,
                                    uint32_t* video_kind, uint32_t* audio_kind, uint32_t* audio_index);
// 0 when the list holds fewer than two audio programmes, 3 for an index out
// of range.
int32_t streaming_agent_select_audio_program(int32_t path, uint32_t index);
// The PIDs of the PSIP service's program record for the path's current
// channel; on a failure (1: nothing to play) acquisition flag 8 is cleared.
int32_t streaming_agent_pids(int32_t path, const SiProgramRecord* pids);
// The fast start from the PIDs the channel map keeps with the channel.
int32_t streaming_agent_set_channel_pids(int32_t path, int32_t major, int32_t minor, const AceSelectedPids* cached,
                                         uint32_t video_kind, uint32_t audio_kind, uint32_t audio_index);
// The resolution stored with a digital channel, used when the path's video
// is connected; all zero when unknown.
struct StreamingChannelResolution {
  uint32_t interlaced;
  uint32_t width;
  uint32_t height;
};
static_assert(sizeof(StreamingChannelResolution) == 12);
// Keeps the record (zeroes it when none is given or a dimension is 0). 0.
int32_t streaming_agent_set_channel_resolution(int32_t path, const StreamingChannelResolution* resolution);
// Only the main audio stream of the path.
int32_t streaming_agent_stop_audio(int32_t path);
// Stops the path when it runs, applies the signal's properties and the
// output configuration again, and restarts it.
int32_t streaming_agent_refresh_video(int32_t path);
int32_t streaming_agent_get_channel_pids(int32_t path, AceSelectedPids* pids);
int32_t streaming_agent_get_audio_service(int32_t path, uint32_t* index);
// *running := 1 while the path's stream runs. 0, 14 for a null out.
int32_t streaming_agent_is_started(int32_t path, int32_t* running);
// 1 when the path plays an audio PID without video; when its audio PID
// carries the PCR.
int32_t streaming_agent_is_audio_only(int32_t path);
int32_t streaming_agent_is_pcr_on_audio(int32_t path);

// ---- Stream information --------------------------------------------------------------

int32_t streaming_agent_get_audio_signal_info(int32_t path, AudioSignalInfo* info);
// On the audio-focus path the stream manager's audio stream status codes;
// on the other path 0 and 3. 0.
int32_t agent_streaming_GetAudioProperties(int32_t path, uint32_t* channel_info, uint32_t* sample_rate);
// 0, 2 while the path is not fully acquired (record cleared), or a failure.
int32_t streaming_agent_get_video_properties(int32_t path, TMW_VIDEO_PROPERTIES* properties);
// The stream manager's signal records of the path's instance.
int32_t streaming_agent_set_video_properties(int32_t path, const AvsmVideoSignalInfo* info,
                                             const AvsmResolution* resolution);
int32_t streaming_agent_get_video_signal_info(int32_t path, AvsmVideoSignalInfo* info);
int32_t streaming_agent_set_input_signal_info(int32_t path, const AvsmInputSignalInfo* info);
int32_t streaming_agent_get_input_signal_info(int32_t path, uint32_t* valid, AvsmInputSignalInfo* info);
// *flag := 1 for an analogue source whose signal has a computer timing. 0
// or the stream manager's result.
int32_t streaming_agent_get_signal_flag(int32_t path, int32_t* flag);
int32_t stream_agent_get_video_output_props(TMW_VIDEO_OUTPUT_PROPERTIES* properties);

// ---- Audio focus and mutes -----------------------------------------------------------

// The path (0 or 1) whose sound is heard, -1 before the first connection.
int32_t streaming_agent_get_audio_focus();
int32_t streaming_agent_connect_audio(int32_t path);
// Re-seats the sinks on a path that already carries the TV audio.
int32_t streaming_agent_reconnect_audio(int32_t path);
int32_t streaming_agent_swap_audio_focus(int32_t path);
// Mutes or unmutes the outputs (STREAMING_OUTPUT_*); is_system records the
// user's mute, else a temporary mute of the path.
int32_t streaming_agent_mute_audio(int32_t path, uint32_t outputs, int32_t is_system, int32_t mute);
int32_t streaming_agent_mute_video(int32_t path, uint32_t outputs, int32_t blank);
int32_t streaming_agent_mute_picture(int32_t path, uint32_t output, int32_t mute);
// Records the system mute flag.
void streaming_agent_set_mute_state(int32_t value);
int32_t streaming_agent_get_mute_state(int32_t* mute);
// The speakers (settings item 1) of the audio-focus path.
void streaming_agent_set_speakers(int32_t on);
// The path's temporary mute word. 0.
int32_t streaming_agent_get_path_mute(int32_t path, uint32_t* mute);
void streaming_agent_set_subwoofer(int32_t on);
// The headphone jack (board event 14): mutes the subwoofer output while it
// is inserted.
void streaming_agent_set_headphone(int32_t inserted);

// ---- Windows, dual view and scaling ------------------------------------------------------

int32_t streaming_agent_is_pip_active();
int32_t streaming_agent_get_dual_state();
// 0 single, 1 picture-in-picture, 2 and 3 the side-by-side modes.
int32_t streaming_agent_get_dual_window(uint32_t* mode);
int32_t streaming_agent_set_dual_window_option(uint32_t mode);
int32_t streaming_agent_set_dual_window(uint32_t corner, uint32_t size);
int32_t streaming_agent_set_pip_position(uint32_t corner);
int32_t streaming_agent_set_pip_size(uint32_t size);
int32_t streaming_agent_layout_pop();
int32_t streaming_agent_layout_split();
int32_t streaming_agent_reset_windows();
int32_t streaming_agent_swap_windows();
int32_t streaming_agent_configure_output(int32_t path);
int32_t streaming_agent_set_window_rect(int32_t path, uint32_t window, const HWL_RECT* rect);
int32_t streaming_agent_set_scaling_param(int32_t path, uint32_t* values);
int32_t streaming_agent_clear_scaling(int32_t path);
int32_t streaming_agent_set_mfd(int32_t enable);
// 1 when the main picture is small enough to show a second window beside it.
int32_t streaming_agent_check_pip_signal();
// View mode 0..6; store non-zero writes the view-mode property first. 15
// while a side-by-side mode is active.
int32_t streaming_agent_set_scaling(int32_t path, uint32_t view_mode, int32_t store);
int32_t streaming_agent_get_scaling(int32_t path, uint32_t* mode);
int32_t streaming_agent_set_freeze(int32_t freeze);
int32_t streaming_agent_get_freeze(int32_t* freeze);
// Changes the output resolution to the one of the output-mode property.
void streaming_agent_set_display_mode();
// The display code of an output mode on an output type.
uint32_t streaming_agent_display_code(uint32_t mode, uint32_t type);

// ---- Sound and picture settings ----------------------------------------------------------

int32_t streaming_agent_set_volume(int32_t volume, uint32_t outputs);
int32_t streaming_agent_set_balance(int32_t balance);
int32_t streaming_agent_set_bass(int32_t bass);
int32_t streaming_agent_set_treble(int32_t treble);
int32_t streaming_agent_set_equalizer_preset(uint32_t preset);
// 1 when the last preset was not 0.
int32_t streaming_agent_get_sound_preset();
int32_t streaming_agent_set_volume_levelling(int32_t on);
// 0 off, 1 on; 2 answers 114 and other values 7, both without action.
int32_t streaming_agent_set_advanced_audio(uint32_t mode);
// S/PDIF format 1 compressed, else PCM.
int32_t streaming_agent_set_spdif_mode(int32_t path, uint32_t format);
// Sound mode 0 mono, 1 stereo, 2 second audio programme.
void streaming_agent_set_btsc_mode(int32_t path, uint32_t mode);
// Settings item 5 to the stream manager without the mute around it.
void streaming_agent_apply_btsc_mode(int32_t path);
void streaming_agent_get_btsc_mode(int32_t path, int32_t* stereo, int32_t* sap);
void streaming_agent_get_audio_decode_mode(int32_t path, uint32_t* mode);
int32_t streaming_agent_set_dynamic_contrast(int32_t on);
int32_t streaming_agent_set_blue_stretch(int32_t on);
int32_t streaming_agent_set_flesh_tone(int32_t on);

// ---- Computer input and standby ------------------------------------------------------------

// Automatic clock, phase and position of the VGA input, stored as path
// properties.
void streaming_agent_auto_sync_vga(int32_t path);
int32_t streaming_agent_apply_vga_offset(int32_t path);
// A component input: adjusted when it never was (or the stream manager's
// "ppauto" forces it), else its stored clock, phase and offset re-applied.
void streaming_agent_YUV_auto_sync(int32_t path);
// A VGA input on the main path: adjusted the first time, else restored.
void streaming_agent_restore_vga_adjust(int32_t path);
int32_t streaming_agent_auto_phase(int32_t path);

// ---- Photos -----------------------------------------------------------------------------------

// Photo transitions.
inline constexpr int32_t STREAMING_PHOTO_FADE_IN = 1;
inline constexpr int32_t STREAMING_PHOTO_FADE_OUT = -1;
inline constexpr int32_t STREAMING_PHOTO_SLIDE_LEFT = 2;
inline constexpr int32_t STREAMING_PHOTO_SLIDE_BOTTOM = 3;
// Shows a photo surface on the path's video overlay (positions and sizes
// packed 16-bit pairs, x or width low); every transition loop ends as soon
// as *keep_running is cleared. 0.
int32_t streaming_agent_show_photo(int32_t path, uint32_t format, uint32_t flags, const void* source,
                                   uint32_t source_position, uint32_t source_size, uint32_t destination_position,
                                   uint32_t destination_size, uint32_t unused, uint32_t bottom_limit,
                                   int32_t transition, const volatile int32_t* keep_running);
int32_t streaming_agent_photo_scaling(uint32_t source_size, uint32_t destination_size, HWL_RECT* source_window,
                                      HWL_RECT* destination_window);
uint32_t streaming_agent_get_photo_handle(int32_t path);
int32_t streaming_agent_set_overlay_source(int32_t path, uint32_t format, uint32_t flags, const void* source,
                                           uint32_t source_position, uint32_t source_size,
                                           uint32_t destination_position, uint32_t destination_size);
int32_t streaming_agent_restart_capture(int32_t path);
int32_t streaming_agent_get_video_memory(void** address, uint32_t* size);
int32_t streaming_agent_standby(int32_t enable);

// ---- The engine's side ---------------------------------------------------------------

// Start-up and end: `handles` is the engine's handle table.
int32_t streaming_agent_init(const uint32_t* handles);
int32_t streaming_agent_terminate();
// Engine events 6 to 10 of the path.
int32_t streaming_agent_event_handler(int32_t path, uint32_t event, uint32_t length, const void* payload);
// The stream-manager handle of the path's instance, 0 when none.
uint32_t streaming_agent_get_handle(int32_t path);
// The first path whose instance has the handle. 0, or 4.
int32_t streaming_agent_handle_to_path(uint32_t handle, int32_t* path);
// *index := the path's analogue instance (0 or 1), -1 when it has none. 0.
int32_t streaming_agent_get_analog_instance(int32_t path, int32_t* index);
// The path whose current transaction id this is, -1 for none.
int32_t streaming_agent_path_of_transaction(uint32_t transaction_id);
// The picture is ready: acquisition flag 8 and the rating verdict.
int32_t streaming_agent_check_rating(int32_t path);
// After a source change: binds the path's stream-manager instance to its
// source (the source agent's record of the path). 0 or the stream manager's result.
int32_t streaming_agent_set_input_path(const PathSource& source);
// Connects the path's video and audio sinks on capture bus `vcbus` (the
// source agent's record of the path).
int32_t streaming_agent_configure_path(const PathSource& source, uint32_t vcbus);
// Re-applies scaling and the overlay source after an input change: the
// source id, its input configuration, the board path's destination flags
// and the input-path mode.
int32_t streaming_agent_reconfigure_path(int32_t path, int32_t source, const InputConfig* config, uint32_t destinations,
                                         int32_t hybrid_mode);
// Applies the display's PLL code at start-up.
int32_t streaming_agent_set_pll();
// Window 0 (main) or 1 (PIP) of the path: its output rectangle, and the
// destination rectangle the stream manager holds.
int32_t streaming_agent_get_window_rect(int32_t path, uint32_t window, HWL_RECT* rect);
int32_t streaming_agent_get_destination_window(int32_t path, uint32_t window, HWL_RECT* rect);

// ---- The same operations under the names the middleware API uses ----------------------

inline int32_t streaming_agent_is_stream_running(int32_t path, int32_t* running) {
  return streaming_agent_is_started(path, running);
}
inline int32_t streaming_agent_get_temp_mute(int32_t path, uint32_t* mute) {
  return streaming_agent_get_path_mute(path, mute);
}
inline void streaming_agent_mute_focus_audio(int32_t mute) { streaming_agent_set_headphone(mute); }
inline int32_t streaming_agent_set_pop_layout() { return streaming_agent_layout_pop(); }
inline int32_t streaming_agent_set_split_layout() { return streaming_agent_layout_split(); }
