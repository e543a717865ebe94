// Services of board control that other units build in their own files as
// they come. Until then each is an empty step, all of them here in
// bcm_pending.cpp: building a service means deleting its entry there (and
// its declaration here, when the service declares it in its own header)
// and implementing it in its own file.
//
// Every empty step records its name and argument words in the journal of
// empty steps (platform/steps/step_journal.h) and answers what a test has
// scripted for it, else 0.
#pragma once

#include <cstdint>

// ---- Panel identity ----------------------------------------------------------------

// The panel type, 0 to 15, from the flash variable "ptyp" (0 when unknown).
uint32_t bcm_panel_GetType();

// ---- USB media -----------------------------------------------------------------------

// present = 1 when board control holds a mounted USB partition with that
// media id, else 0; answers 0.
int BCM_IsMediaIdPresent(int32_t media_id, int32_t* present);

// Host stand-in for the USB mounts behind BCM_IsMediaIdPresent: every media
// id counts as mounted until a test pulls it. Pulling and putting back act
// on one id; reset puts every id back.
void bcm_pending_set_media_present(int32_t media_id, bool present);
void bcm_pending_reset_media();
