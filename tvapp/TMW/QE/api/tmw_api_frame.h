// What the middleware API's own files share and nobody else calls.
#pragma once

#include <cstdint>

// Sets the initialised flag (TMW_Init, right before the board's wake-up) and
// the module handle.
void tmw_set_initialized();
void tmw_set_module_handle(uint32_t handle);

// The frame's and the callbacks' state back to their start values.
void tmw_frame_HostReset();
void tmw_callback_HostReset();
void tmw_time_HostReset();

// The sound entries' mute word: cleared by the settings reset (the caller
// holds the API mutex) and by the host reset of the tests.
void tmw_sound_clear_mute();
void tmw_sound_HostReset();
