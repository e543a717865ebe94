// The MP3 player's entries that the middleware calls.
#pragma once

#include <cstdint>

// Mutes (non-zero) or unmutes the player's audio output. 0, or 5 when the
// player is not initialised.
int32_t mp3_SetMute(int32_t mute);
