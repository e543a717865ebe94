// Board control's services that other layers call before board control is
// built: empty steps kept together here, each moving to its own file when
// its part of board control lands.
#pragma once

#include <cstdint>

// present = 1 when board control holds a mounted USB partition with that
// media id, else 0; answers 0.
int BCM_IsMediaIdPresent(int32_t media_id, int32_t* present);

// Host stand-in for the USB mounts behind BCM_IsMediaIdPresent: every media
// id counts as mounted until a test pulls it. Pulling and putting back act
// on one id; reset puts every id back.
void bcm_pending_set_media_present(int32_t media_id, bool present);
void bcm_pending_reset_media();
