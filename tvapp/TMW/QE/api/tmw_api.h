// The middleware API's frame: what every TMW_* entry shares (the API mutex,
// the readiness, window and tuner tests, the error report and the result
// maps), the viewing paths' transaction ids, the error callback, the video
// mute, the path stop, the start, standby and wake-up of the middleware,
// and the board's key and event callbacks.
//
// API results: 0 success, 1 general failure, 2 invalid argument or window,
// 3 not available, 4 not initialised or in standby, 6 a channel scan runs,
// 8 not found, and the negative results of tmw_map_result (0xFFFF0000 plus a
// small number).
#pragma once

#include <cstdint>

#include "tvapp/TMW/QE/frame/app.h"

inline constexpr int32_t TMW_OK = 0;
inline constexpr int32_t TMW_ERROR = 1;
inline constexpr int32_t TMW_INVALID_ARGUMENT = 2;
inline constexpr int32_t TMW_NOT_AVAILABLE = 3;
inline constexpr int32_t TMW_NOT_READY = 4;
inline constexpr int32_t TMW_SCAN_RUNNING = 6;
inline constexpr int32_t TMW_NOT_FOUND = 8;
// What the error callback is given when the middleware is started twice, or
// stopped, put to standby or woken while not started.
inline constexpr int32_t TMW_ERROR_STATE = -65531;  // 0xFFFF0005

// The source types the frame and the callbacks test.
inline constexpr int32_t TMW_SOURCE_TUNER = 1;
inline constexpr int32_t TMW_SOURCE_COMPUTER = 6;

// The outputs a video mute acts on.
inline constexpr uint32_t OUTPUT_PRIMARY = 1;
inline constexpr uint32_t OUTPUT_SECONDARY = 2;

// ---- The frame's helpers -----------------------------------------------------------------

// 1 when the middleware is initialised and the standby agent does not report
// standby, else 0.
int32_t tmw_is_ready();
// 0 for window 0, 1 for 1, -1 for any other value.
int32_t tmw_window_to_path(int32_t window);
// 0 for path 0, 1 for any other path (the window word of an event).
int32_t tmw_window_index(int32_t path);
// 2 for a window above 1, or 1 on a set whose channel agent runs one path; 0.
int32_t tmw_check_window(int32_t window);
// 1 when the path's current source is the tuner (source type 1).
int32_t tmw_is_tuner_path(int32_t path);
// 0 when path 0 shows the tuner, else 1 when path 1 does, else -1.
int32_t tmw_get_tuner_path();

// Composes the failing call's report into a line buffer and drops it.
void tmw_report_error(int32_t result, uint32_t handle, const char* file, int32_t line, const char* call_text);
// The API result of an internal result (codes above 88 give 1).
int32_t tmw_map_result(uint32_t result);
// The API result of a board-control result: 0, 1 -> -65534, 2 and 3 -> 3,
// anything above 3 -> 1.
int32_t tmw_map_bcm_result(uint32_t result);

// A heap copy (VyrCore_MemAlloc) of a text, null for none or when memory
// runs out; the caller frees it with VyrCore_MemFree.
char* tmw_strdup(const char* text);
// Stores 0 in *value (when given) and answers 3.
int32_t tmw_unsupported_query(uint32_t item, uint32_t* value);
// Ace_NullHook (flag, module id | instance << 8) for the instances 0 to 7.
void tmw_register_module(uint32_t module, uint32_t flag);
// Noise-reduction levels 0 to 3 pass unchanged (0); any other stores 0 (2).
int32_t tmw_noise_reduction_to_board(uint32_t level, uint32_t* value);
int32_t tmw_noise_reduction_from_board(uint32_t value, uint32_t* level);

// The middleware's module handle, stored by TMW_Init (0 before).
uint32_t tmw_module_handle();
// 1 once TMW_Init has reached the board's wake-up; never cleared.
int32_t tmw_is_initialized();

// A failing call of an entry, reported under the entry file's name: the
// API result of an internal result, or of a board-control result.
inline int32_t tmw_call_failed(const char* file, int32_t result, int32_t line, const char* call_text) {
  tmw_report_error(result, tmw_module_handle(), file, line, call_text);
  return tmw_map_result(static_cast<uint32_t>(result));
}
inline int32_t tmw_board_call_failed(const char* file, int32_t result, int32_t line, const char* call_text) {
  tmw_report_error(result, tmw_module_handle(), file, line, call_text);
  return tmw_map_bcm_result(static_cast<uint32_t>(result));
}

// ---- Transaction ids ------------------------------------------------------------------------

// Top byte: the path plus 1, never changed; the low 24 bits count.
inline constexpr uint32_t QE_TRANSACTION_INVALID = 0xFF000000;
void qe_new_transaction_id(int32_t path);
// 1 valid, 0 not valid.
void qe_set_transaction_state(int32_t path, uint32_t state);
// The path's id while it is valid, else 0xFF000000.
uint32_t qe_get_current_transaction_id(int32_t path);
// Exchanges the ids (not the validity words) of the two paths.
void qe_swap_transaction_ids();

// ---- Error callback -----------------------------------------------------------------------

using TMW_ErrorCallback = void (*)(int32_t code);
// Ends the process through exit(code): at-exit handlers and destructors run.
[[noreturn]] void tmw_default_error_handler(int32_t code);
// Calls the installed error callback (the default unless replaced).
void tmw_call_error_callback(int32_t code);
// Installs a callback (null: the default again).
void tmw_set_error_callback(TMW_ErrorCallback callback);

// ---- Shared entries --------------------------------------------------------------------------

// Blanks (1) or shows (0) the video of a window on both outputs: 2 for a
// state above 1; 4 when not ready; else the mapped result of the mute.
int32_t TMW_SetVideoMute(int32_t window, uint32_t state);
// Stops everything that plays on a path before its source changes (the
// caller holds the API mutex): 0, or the mapped result of the first failing
// step, which ends the sequence.
int32_t tmw_stop_path(int32_t path);
// The same for a path whose source the caller has read already: `tuner`
// tells whether it shows the tuner (the source agent is not asked).
int32_t tmw_stop_known_path(int32_t path, bool tuner);

// ---- Start, standby, wake-up ----------------------------------------------------------------

// Brings the whole middleware up on the calling (GUI) thread: 0, or the
// board-control result of a failed BCM_Init or BCM_Wakeup. A second call,
// and a failed engine step, go to the error callback.
int32_t TMW_Init();
// Stops the engine and board control; the engine's result.
int32_t TMW_Terminate();
// Panel off, video muted, backlight off, the agents and the board to
// standby: 0; 4 when already in standby; a failed BCM_Standby's result.
int32_t TMW_Standby();

// 1 power key or computer signal, 2 on-timer: wakes the agents, powers the
// display and posts WAKEUP with the reason; nothing while awake.
void tmw_wakeup(uint32_t reason);
// 1 power key, 2 off-timer, 3 the computer input lost its signal, 4 the
// no-signal power-off: posts STANDBY with the reason (the GUI answers with
// TMW_Standby).
void tmw_enter_standby(uint32_t reason);
// Wakes the agents (the caller holds the API mutex): 0; 5 when the standby
// agent does not report standby.
int32_t tmw_wakeup_agents();

// The time of day that the timing traces count from, corrected by TMW_Init
// when it sets the system clock.
struct TmwTraceTime {
  int32_t seconds;
  int32_t microseconds;  // 0 to 999999
};
TmwTraceTime tmw_trace_base_time();
void tmw_set_trace_base_time(TmwTraceTime t);
// Adds whole seconds to the trace base time, keeping its microseconds in 0
// to 999999.
TmwTraceTime tmw_trace_time_add(TmwTraceTime t, int32_t seconds, int32_t microseconds);

// The front-panel-lock permission word (nothing sets it to 1).
int32_t tmw_get_front_panel_lock_permission();
void tmw_clear_front_panel_lock_permission();

// ---- Key routing and backlight state ----------------------------------------------------------

// The key-routing mode, under the event mutex: 0 after a POWER key or a
// standby request, 2 direct routing, 3 the backlight is off.
// (0) stores 0, (1) stores 2, (2) and (3) store that value unless the mode is 0.
void tmw_set_key_mode(uint32_t mode);
uint32_t tmw_get_key_mode();
// 1 on, 0 off; setting it moves the key-routing mode to 2 (on) or 3 (off).
uint32_t tmw_get_backlight_state();
void tmw_set_backlight_state(uint32_t on);

// ---- Board callbacks -------------------------------------------------------------------------

// A key record as board control delivers it.
struct TmwKeyRecord {
  uint32_t source;  // 1 front panel, 0 remote and text input, 3 factory readers
  uint32_t key;     // KOVA_KEY_*
};
static_assert(sizeof(TmwKeyRecord) == 8);

// Board event 1: 1 for another event id, else 0.
int tmw_bcm_key_callback(void* cookie, uint32_t event, const void* payload, uint32_t length);
// Board events 2, 5, 6, 7, 8, 12, 13, 14, 18, 19, 20, 21.
int tmw_bcm_event_callback(void* cookie, uint32_t event, const void* payload, uint32_t length);

// The main path's channel: 2 for null; presets -1; 4 not ready; 6 scanning;
// {-2, -2} with 0 when the tuner path has no channel.
int32_t tmw_get_main_channel(int32_t* channel);
// Tells the standby controller the tuning state.
void tmw_report_channel_status();
// Counts the media present and posts 38 to 41; 2 for a third medium, 4 for
// an unknown status.
int32_t tmw_media_status_callback(const void* record);

// The on/off timer that the set is showing (-1: none).
int32_t tmw_get_current_timer();
void tmw_set_current_timer(int32_t index);

// The board events the middleware subscribes tmw_bcm_event_callback to, in
// order.
inline constexpr uint32_t TMW_BOARD_EVENTS[] = {5, 6, 7, 8, 2, 12, 14, 13, 18, 19, 20, 21};
// Board event ids the board's header does not name.
inline constexpr uint32_t TMW_BCM_EVENT_FOCUS_AUDIO = 14;
inline constexpr uint32_t TMW_BCM_EVENT_CHANNEL_STATE = 21;

// ---- Host ---------------------------------------------------------------------------------

// Forgets the process's middleware state (initialised flag, transaction
// ids, modes, the error callback): for tests that start the middleware anew.
void tmw_HostReset();
// Sees every error report (null: none).
using TmwErrorObserver = void (*)(int32_t result, uint32_t handle, const char* file, int32_t line,
                                  const char* call_text);
void tmw_HostSetErrorObserver(TmwErrorObserver observer);
// The front-panel-lock permission word as the set would have it.
void tmw_HostSetFrontPanelLockPermission(int32_t permission);
// Sets a path's transaction id as it is after many requests.
void qe_HostSetTransactionId(int32_t path, uint32_t id);
