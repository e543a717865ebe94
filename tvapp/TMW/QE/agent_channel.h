// The channel agent: tuning the tuner path, its channel scans and medium,
// the channel information, lists, locks and names the API edits through
// the channel map, the per-path acquisition state and the signal monitors.
//
// Channel-map results are translated for the list, lock and name edits:
// 0 -> 0, 26 -> 8, 42 -> 6, any other -> 2; the other operations answer the
// channel map's codes (26 the channel is not in the map).
#pragma once

#include <cstdint>

#include "tvapp/TMW/CM/cm.h"
#include "tvapp/TMW/QE/tmw_api_types.h"

// ---- Tuning ------------------------------------------------------------------------

// Tunes the path to {major, minor}: 19 when the path does not show the
// tuner, 26 when the channel map does not hold the channel; without force a
// request for the channel already tuned answers 0 at once. The outcome comes
// later as the channel-acquired or channel-not-acquired event. A temporary
// tune is not stored in the settings.
int32_t channel_agent_tune(int32_t path, int32_t major, int32_t minor, int32_t temporary, int32_t force);

// The path's current channel: 3 when the path does not show the tuner
// (nothing written), else 0.
int32_t channel_agent_get_current_channel(int32_t path, CmChannelKey* channel);

int32_t channel_agent_start(int32_t path);
int32_t channel_agent_stop(int32_t path);

// ---- Scans and medium --------------------------------------------------------------

// Loads a stored map (own or vendor, as the descriptor says) in place of the
// current one and remembers the map type (0 own, 2 or 3 a vendor map).
int32_t channel_agent_prepare_scan(CmLoadDescriptor descriptor, uint32_t scan_type);
// A scan of one medium (0 antenna, 1 cable; 76 for another), with the
// clear-map option and the two add-channels words.
int32_t channel_agent_medium_scan(int32_t path, uint32_t medium, uint32_t clear_map, uint32_t add_analog,
                                  uint32_t add_digital);
int32_t channel_agent_autodetect_scan(int32_t path);
int32_t channel_agent_scan_single_channel(int32_t path, uint32_t physical_channel, uint32_t kind);
int32_t channel_agent_scan_abort(int32_t path);

// The channel agent state of the tuner path (0 no channel, 1 a full scan
// runs, 2 a single-channel scan runs, other values channel mode), with its
// companion word when word is given.
int32_t channel_agent_get_scan_status(uint32_t* word);
int32_t channel_agent_get_scan_type(uint32_t* type);

// Medium 0 or 1 (14 for another).
int32_t channel_agent_change_medium(uint32_t medium);
// Selects the medium the settings hold and the first channel of the new
// map; *found (when given) tells whether a channel was found. 0.
int32_t channel_agent_reset_current_channels(int32_t* found);
int32_t channel_agent_map_clear();

// 0 antenna, 1 cable; 2 for a null out, 3 when the channel map fails.
int32_t channel_agent_get_medium(int32_t path, uint32_t* medium);
int32_t channel_agent_get_rf_band(int32_t path, uint32_t* band);
int32_t channel_agent_get_signal_quality(int32_t path, uint8_t* quality);

// ---- Channel information, lists, locks and names --------------------------------------

// Fills the API's channel record and, when given, its physical record; (-2,
// -2) is the path's current channel. The channel map's result.
int32_t channel_agent_get_channel_info(int32_t path, int32_t major, int32_t minor, TMW_CHANNEL_INFO* info,
                                       TMW_PHYSICAL_INFO* physical);
// *number := the RF channel of the path's current channel; 8 when that
// read fails (number 0), else 0.
int32_t channel_agent_get_physical_channel(int32_t path, uint32_t* number);
// The channels on a physical channel: *count and a heap array of their keys
// that the caller frees. 0.
int32_t channel_agent_get_channel_count(int32_t path, uint32_t physical_channel, CmChannelKey** list,
                                        int32_t* count);

// The channel map's walks, with the same arguments.
int32_t channel_agent_get_next_channel(int32_t path, uint32_t list, int32_t major, int32_t minor,
                                       CmChannelKey* channel, uint32_t mask, uint32_t values, uint32_t wrap);
int32_t channel_agent_get_prev_channel(int32_t path, uint32_t list, int32_t major, int32_t minor,
                                       CmChannelKey* channel, uint32_t mask, uint32_t values, uint32_t wrap);

int32_t channel_agent_is_analog(int32_t path, int32_t major, int32_t minor, int32_t* analog);
// *hidden := 1 when the channel is in the map and may not be tuned directly.
int32_t channel_agent_is_channel_valid(int32_t path, int32_t major, int32_t minor, int32_t* hidden);

// List 0 is the channel list (the active flag), 1 to 15 the favourites.
int32_t channel_agent_add_to_list(int32_t path, uint32_t list, int32_t major, int32_t minor);
int32_t channel_agent_remove_from_list(int32_t path, uint32_t list, int32_t major, int32_t minor);
int32_t channel_agent_get_favorite_mask(int32_t path, uint32_t list, int32_t major, int32_t minor, int32_t* member);
// The active flag; all (a non-zero word) answers 2.
int32_t channel_agent_get_channel_active(int32_t path, int32_t all, int32_t major, int32_t minor, int32_t* active);
int32_t channel_agent_get_list_count(int32_t path, uint32_t list, int32_t* count);

// A name longer than 35 characters answers 2.
int32_t channel_agent_set_channel_name(int32_t path, int32_t major, int32_t minor, const char* name);
int32_t channel_agent_get_channel_lock(int32_t path, int32_t major, int32_t minor, int32_t* lock);
int32_t channel_agent_set_channel_lock(int32_t path, int32_t major, int32_t minor, int32_t lock);

// ---- Acquisition state and ratings ------------------------------------------------------

// The path's acquisition state word (0 nothing, 3 a channel or an input is
// shown; the scans use other values) and, in flags, its flags word; 0 for a
// path above 1.
int32_t channel_agent_get_path_state(int32_t path, uint32_t* flags);
int32_t channel_agent_set_path_state(int32_t path, uint32_t state, uint32_t flags);
// Sets the video and/or the audio flag word of the path to value.
void channel_agent_set_path_flags(int32_t path, int32_t set_video, int32_t set_audio, uint32_t value);

// Feeds an acquisition event into the path's state machine.
void qe_process_acquiring_event(int32_t path, int32_t event);

// With audio non-zero mutes the path's audio; with video non-zero blanks its
// video (output bit 0 also stops caption rendering and line-21 injection).
void channel_agent_blank_path(int32_t path, uint32_t outputs, int32_t video, int32_t audio);

// Parental blocking on (non-zero) or off for both paths.
int32_t channel_agent_update_blocking(int32_t path, int32_t enabled);
int32_t channel_agent_reset_ratings(int32_t path, uint32_t option);

// ---- What the streaming agent keeps with the channel ---------------------------------------

// The PIDs selected for the channel {audio, video, PCR}, for its next fast
// start.
int32_t channel_agent_store_channel_data(int32_t path, int32_t major, int32_t minor, const uint32_t pids[3],
                                         uint32_t video_kind, uint32_t audio_kind, uint32_t audio_index);
// The picture size the stream manager reported for the channel.
int32_t channel_agent_store_resolution(int32_t path, int32_t major, int32_t minor, uint32_t width, uint32_t height,
                                       int32_t interlaced);
// The rating verdict of the path's programme (allowed 1) into its
// acquisition state.
int32_t channel_agent_rating(int32_t path, int32_t allowed);

// ---- Signal monitors and path exchange -------------------------------------------------

// Request words of the signal monitor.
inline constexpr uint32_t CHANNEL_MONITOR_START = 0x02;
inline constexpr uint32_t CHANNEL_MONITOR_STOP = 0x10;
inline constexpr uint32_t CHANNEL_MONITOR_PAUSE = 0x20;
inline constexpr uint32_t CHANNEL_MONITOR_RESUME = 0x40;

int32_t channel_agent_signal_monitor(int32_t path, uint32_t request);
int32_t channel_agent_set_monitor_mode(int32_t path, uint32_t mode);
// Stamps the time of the last key for both signal monitors.
void channel_agent_note_key_activity();

void channel_agent_swap_paths();
void channel_agent_swap_monitor_paths();
// After the windows were exchanged: reports the path's state to the GUI
// again (source playing, or its acquisition).
void channel_agent_report_path_state(int32_t path);

// The channel map handle of row 0 or 1 (a path's instance; 0 when none),
// from row 2 on of the instances in order; 0 beyond.
uint32_t channel_agent_get_cm_handle(int32_t row);

// ---- The engine's side ---------------------------------------------------------------

// Start-up and end: `handles` is the engine's handle table (its first word
// the main path's application handle).
int32_t channel_agent_init(const uint32_t* handles);
int32_t channel_agent_terminate();
// Engine events 2 and 11 to 20 of the path.
int32_t channel_agent_event_handler(int32_t path, uint32_t event, uint32_t length, const void* payload);
// The mapper of the engine's handle lookup: for wanted modules 5, 8 and 13
// the row of the channel-map instance with that handle (2 + its index),
// else the first path whose instance has it. 0, or 0xFFFF000A (row 0).
int32_t channel_agent_handle_to_path(uint32_t handle, int32_t* row, uint32_t which);
// After a source change of the path: binds or releases its channel-map
// instance. 0.
int32_t channel_agent_attach_path(int32_t path);
// *digital := 1 for a digital channel. The channel map's result.
int32_t channel_agent_is_digital(int32_t path, int32_t major, int32_t minor, int32_t* digital);

// ---- The same operations under the names the middleware API uses ----------------------

inline void qe_key_filter() { channel_agent_note_key_activity(); }
inline void channel_agent_swap(int32_t path) { channel_agent_report_path_state(path); }
inline int32_t channel_agent_set_medium(int32_t* found) { return channel_agent_reset_current_channels(found); }
inline uint32_t channel_agent_instance_2_handle(int32_t path) { return channel_agent_get_cm_handle(path); }
inline int32_t channel_agent_is_channel_active(int32_t path, uint32_t list, int32_t major, int32_t minor,
                                               int32_t* active) {
  return channel_agent_get_channel_active(path, static_cast<int32_t>(list), major, minor, active);
}
