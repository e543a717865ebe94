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
#include "tvapp/TMW/QE/api/tmw_api_types.h"

struct PathSource;  // the source agent's record of a path (agent_source.h)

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

// Stores {major, minor} as the current channel of the instance's medium
// in the settings. 0, or 3 when the path does not show the tuner.
int32_t channel_agent_set_current_channel(int32_t path, int32_t major, int32_t minor);
// The first navigable channel: 1 when found, else 0 with (-2, -2).
int32_t channel_agent_get_first_channel(int32_t path, CmChannelKey* channel);
int32_t channel_agent_get_current_source_id(int32_t path, uint16_t* source_id);

// Re-tunes: the signal monitor found the signal locked; the previous (or,
// back from a temporary tune, the stored current) channel.
void channel_agent_retune_current(int32_t path);
void channel_agent_tune_previous(int32_t path, int32_t back_from_temporary);
// Tunes a frequency off the map (mode 1 NTSC); the CableCARD agent's
// force-tunes by frequency and by source id (temporary tunes).
int32_t channel_agent_tune_off_frequency(int32_t path, uint32_t frequency, int32_t modulation);
int32_t channel_agent_tune_frequency(int32_t path, uint32_t frequency, int32_t modulation);
int32_t channel_agent_tune_vc(int32_t path, uint16_t source_id);
// Walks the map (all channels, or the navigable ones) for the channel with
// that source id: 0, or 8 with (-1, -1) when none has it.
int32_t channel_agent_find_channel(int32_t path, uint16_t source_id, CmChannelKey* channel, int32_t all);

// What the streaming agent keeps with a channel: its stream data and the
// resolution it was seen with.
int32_t channel_agent_store_channel_data(int32_t path, int32_t major, int32_t minor, const uint32_t pids[3],
                                         uint32_t video_kind, uint32_t audio_kind, uint32_t audio_index);
int32_t channel_agent_store_resolution(int32_t path, int32_t major, int32_t minor, uint32_t width, uint32_t height,
                                       int32_t interlaced);
// 1 when the channel's status word says it is scrambled.
int32_t channel_agent_is_channel_scrambled(int32_t path, int32_t major, int32_t minor);
// Empties the map and leaves the tuner on no channel, blocking and ratings
// off.
int32_t channel_agent_clear_map_and_tune_off(int32_t path);

// Standby (non-zero) and wake-up of the agent's instances and paths.
int32_t channel_agent_standby(int32_t enable);

// ---- Scans and medium --------------------------------------------------------------

// Loads a stored map (own or vendor, as the descriptor says) in place of the
// current one and remembers the map type (0 own, 2 or 3 a vendor map).
int32_t channel_agent_prepare_scan(CmLoadDescriptor descriptor, uint32_t scan_type);
// A scan of one medium (0 antenna, 1 cable; 76 for another), with the
// clear-map option and the two add-channels words.
int32_t channel_agent_medium_scan(int32_t path, uint32_t medium, uint32_t clear_map, uint32_t add_analog,
                                  uint32_t add_digital);
// A scan of RF band 0 to 3 (76 for another).
int32_t channel_agent_rfband_scan(int32_t path, uint32_t band);
int32_t channel_agent_autodetect_scan(int32_t path);
int32_t channel_agent_scan_single_channel(int32_t path, uint32_t physical_channel, uint32_t kind);
int32_t channel_agent_scan_abort(int32_t path);
// The scan's engine events (12, 13 and 15) of the path.
int32_t channel_agent_scan_event(int32_t path, uint32_t event, uint32_t length, const void* payload);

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
// Reads every enabled, navigable channel of the path's map; the result of
// the walk's end (8), or of the first read that fails.
int32_t channel_agent_walk_channels(int32_t path);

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
int32_t channel_agent_get_channel_count(int32_t path, uint32_t physical_channel, CmChannelKey** list, int32_t* count);

// The channel map's walks, with the same arguments.
int32_t channel_agent_get_next_channel(int32_t path, uint32_t list, int32_t major, int32_t minor, CmChannelKey* channel,
                                       uint32_t mask, uint32_t values, uint32_t wrap);
int32_t channel_agent_get_prev_channel(int32_t path, uint32_t list, int32_t major, int32_t minor, CmChannelKey* channel,
                                       uint32_t mask, uint32_t values, uint32_t wrap);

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

// Acquisition state bits: condition n has a value bit n and, for n up to
// 7, a known bit n + 16.
inline constexpr uint32_t ACQ_SIGNAL_LOCKED = 0x001;
inline constexpr uint32_t ACQ_CHANNEL_ACQUIRED = 0x002;
inline constexpr uint32_t ACQ_PROGRAM_KNOWN = 0x004;
inline constexpr uint32_t ACQ_PICTURE_READY = 0x008;
inline constexpr uint32_t ACQ_RATING_ALLOWED = 0x010;
inline constexpr uint32_t ACQ_CHANNEL_UNLOCKED = 0x020;
inline constexpr uint32_t ACQ_FORMAT_SUPPORTED = 0x040;
inline constexpr uint32_t ACQ_STREAMS_STARTED = 0x080;
inline constexpr uint32_t ACQ_SIGNAL_EXAMINED = 0x100;
inline constexpr uint32_t ACQ_MONITOR_FLAG = 0x200;
inline constexpr uint32_t ACQ_KEPT = 0x400;
constexpr uint32_t acq_known(uint32_t value_bit) { return value_bit << 16; }
// What must be set to show the video, to play a stream's audio, an external
// input's audio with and without signal, and an analogue channel's audio.
inline constexpr uint32_t ACQ_VIDEO_MASK = 0x7F017F;
inline constexpr uint32_t ACQ_STREAM_AUDIO_MASK = 0xB700B7;
inline constexpr uint32_t ACQ_INPUT_AUDIO_MASK = 0xB100B1;
inline constexpr uint32_t ACQ_INPUT_NO_SIGNAL_AUDIO_MASK = 0xA000A0;
inline constexpr uint32_t ACQ_ANALOG_AUDIO_MASK = 0xFF01FF;

// Shows (unmutes) the path's video and/or audio as the current channel's
// service allows; showing the video on the primary output reports the path
// as playing. 0 or the failing call's result.
int32_t channel_agent_acquired(int32_t path, uint32_t outputs, int32_t video, int32_t audio);
void channel_agent_unmute_audio(int32_t path, uint32_t outputs);
// Posts the not-acquired event the state word calls for, if any.
void channel_agent_report_acquisition(int32_t path);
void channel_agent_post_not_acquired(int32_t path, int32_t value);
// Posts the channel- or source-acquired event (with its boot-stage line).
void qe_dispatch_source_playing(int32_t path);
// 1 when the path's sound comes from an external input.
int32_t channel_agent_is_external_audio(int32_t path);

// The rating verdict (1 allowed) and the channel lock as the state word's
// facts.
int32_t channel_agent_rating(int32_t path, int32_t allowed);
void channel_agent_reacquire(int32_t path, int32_t locked);
int32_t channel_agent_is_blocked(int32_t path, int32_t* blocked);
int32_t channel_agent_recheck_rating(int32_t path);
int32_t channel_agent_get_lock_mode(int32_t path, int32_t* enabled);
int32_t channel_agent_get_rating_option(int32_t path, int32_t* option);
int32_t channel_agent_apply_lock_mode(int32_t path);

// With audio non-zero mutes the path's audio; with video non-zero blanks its
// video (output bit 0 also stops caption rendering and line-21 injection).
void channel_agent_blank_path(int32_t path, uint32_t outputs, int32_t video, int32_t audio);

// Parental blocking on (non-zero) or off for both paths.
int32_t channel_agent_update_blocking(int32_t path, int32_t enabled);
int32_t channel_agent_reset_ratings(int32_t path, uint32_t option);

// ---- Signal monitors and path exchange -------------------------------------------------

// Request words of the signal monitor.
inline constexpr uint32_t CHANNEL_MONITOR_START = 0x02;
inline constexpr uint32_t CHANNEL_MONITOR_STOP = 0x10;
inline constexpr uint32_t CHANNEL_MONITOR_PAUSE = 0x20;
inline constexpr uint32_t CHANNEL_MONITOR_RESUME = 0x40;

int32_t channel_agent_signal_monitor(int32_t path, uint32_t request);
// The path's monitor: its lock, event and thread made at start-up
// (`channel_agent_monitor_start`) and deleted at the end; its locked-state
// and standby-request words cleared on wake-up.
int32_t channel_agent_monitor_start(int32_t path);
void channel_agent_monitor_end(int32_t path);
void channel_agent_monitor_wake(int32_t path);
// Every monitor serves its own path again (standby and wake-up).
void channel_agent_monitor_reset_paths();
int32_t channel_agent_set_monitor_mode(int32_t path, uint32_t mode);
// Stamps the time of the last key for both signal monitors.
void channel_agent_note_key_activity();
// Host: the polling period of the path's monitor (ticks of 10 ms, -1 none).
int32_t channel_agent_HostMonitorPeriod(int32_t path);

void channel_agent_swap_paths();
void channel_agent_swap_monitor_paths();
// After the windows were exchanged: reports the path's state to the GUI
// again (source playing, or its acquisition).
void channel_agent_report_path_state(int32_t path);

// The channel map handle of row 0 or 1 (a path's instance; 0 when none),
// from row 2 on of the instances in order; 0 beyond.
uint32_t channel_agent_get_cm_handle(int32_t row);

// ---- The engine's side ---------------------------------------------------------------

// The path's channel-map instance index (-1 when none). 0.
int32_t channel_agent_get_handle_index(int32_t path, int32_t* index);
// The first instance with the key (3: the current one), -1 when none.
int32_t channel_agent_find_instance(int32_t key);
// The path whose current transaction id is `transaction`, -1 when none.
int32_t channel_agent_path_of_transaction(uint32_t transaction);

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
// instance (the source agent's record of the path). 0.
int32_t channel_agent_attach_path(const PathSource& source);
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
