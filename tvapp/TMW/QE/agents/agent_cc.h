// The caption agent: captions of each path through the caption module, the
// caption services and style preferences, and the analogue (extended data)
// ratings and programme information.
#pragma once

#include <cstdint>

#include "tvapp/TMW/QE/api/tmw_api_types.h"

int32_t cc_agent_start(int32_t path);
int32_t cc_agent_stop(int32_t path);

// The caption service of the path: with stored non-zero the one kept in the
// settings (advanced: item 26, basic: item 25), else the one decoded.
int32_t APP_CC_SERVICE_GET(int32_t path, int32_t advanced, uint32_t* service, int32_t stored);
// Selects the service (64: none is selected in the module) and, with store
// non-zero, keeps it in the settings.
int32_t APP_CC_SERVICE_SET(int32_t path, int32_t advanced, uint32_t service, int32_t store);

// 0 while basic captions are decoded, 1 advanced, 2 while the module
// chooses between them itself; 15 for another state.
int32_t cc_agent_get_current_decode_mode(int32_t path, uint32_t* mode);
// The module's advanced-caption render state: 1 for 1, 2 for 2, else 0.
int32_t cc_agent_set_decode_mode(int32_t path, uint32_t mode);
// Display mode 0 (off), 1 (on) or 2 (on while muted); 76 for another.
int32_t cc_agent_update_render_state(int32_t path, uint32_t display_mode);
int32_t cc_agent_set_render_state(int32_t path, int32_t allowed);

// Style preferences 0 to 14.
int32_t cc_agent_set_user_preferences(uint32_t preference, int32_t value);
int32_t cc_agent_get_user_preferences(uint32_t preference, int32_t* value);
// Re-applies decode mode, service and style preferences from the settings. 0.
int32_t cc_agent_restore_settings();

int32_t cc_agent_show_expletives(int32_t show);
int32_t cc_agent_show_sample_text(int32_t path, int32_t show, uint32_t row);
// The panel's aspect-ratio code (2 or 3).
int32_t cc_agent_set_aspect_ratio(uint32_t aspect);

// The path's last extended-data content advisory as the two rating words
// (both 0 when there is none).
void cc_agent_get_analog_rating(int32_t path, uint32_t* rating1, uint32_t* rating2);
// The extended-data programme information of the path as one heap block
// (record and texts) that the caller frees.
int32_t cc_agent_get_current_event_info(int32_t path, TMW_EVENT_INFO** info);

// Keeps in an analogue rating word only what belongs to its age level.
uint32_t tmw_normalize_xds_rating(uint32_t rating1);
// The extended-data rating verdict of the path: *allowed 1 or 0.
int32_t cc_agent_acquire_rating(int32_t path, int32_t* allowed);

// Line-21 captions re-inserted into the path's video output (1) or not (0).
int32_t cc_agent_set_608_injection(int32_t path, int32_t enable);
// The extended-data rating verdict of the path, handed to
// channel_agent_rating. 0.
int32_t cc_agent_check_rating(int32_t path);

// The module's advanced-caption render state as 0, 1 or 2; 15 for another.
int32_t cc_agent_get_decode_mode(int32_t path, uint32_t* mode);
// Whether the caption menu's sample text is shown on the main path.
int32_t cc_agent_get_sample_text_status(uint32_t* status);
// A line-21 rating word as the API's two rating words (both 0 for none).
void cc_agent_convert_rating(uint32_t word, uint32_t* us, uint32_t* canadian);
inline uint32_t cc_agent_mask_rating_word(uint32_t word) { return tmw_normalize_xds_rating(word); }
// The path whose current transaction id this is, -1 for none.
int32_t cc_agent_path_of_transaction(uint32_t transaction);

// ---- The engine's side ---------------------------------------------------------------

// Start-up and end; `handle` is the main path's application handle.
int32_t cc_agent_init(uint32_t handle);
int32_t cc_agent_terminate();
// Standby (enter non-zero): captions stop on the second path when dual view
// is on, then on the main path; waking starts them in the opposite order. 0.
int32_t cc_agent_standby(int32_t enter);
// Engine events 1, 3, 4 and, before their other owners, 8 and 47.
int32_t cc_agent_event_handler(int32_t path, uint32_t event, uint32_t length, const void* payload);
// The caption instance's handle of a row, 0 beyond the instances.
uint32_t cc_agent_get_handle(int32_t row);
// The index of the instance with the handle. 0, or 4.
int32_t cc_agent_handle_to_path(uint32_t handle, int32_t* path);
