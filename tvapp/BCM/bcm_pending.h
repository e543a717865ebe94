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

#include "tvapp/BCM/bcm.h"
#include "tvapp/BCM/bcm_records.h"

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

// ---- Board debug console ----------------------------------------------------------------

// Interprets a console text: 0 when it was a board command, 1 when not.
// Until the console is built no text is one: the step answers 1 unless a
// test scripts it.
int dbg_UserEvent(const char* text);

// ---- Run-in picture ---------------------------------------------------------------------

// Thread body of the run-in colour cycle (bcm_runin_Start starts it).
void* bcm_runin_task(void* arg);

// ---- Factory output line ----------------------------------------------------------------

// System property 49: drives the factory output line high (non-zero) or low
// and keeps the level as the factory output flag. 0.
int bcm_factory_SetOutputProperty(uint32_t on);
// Drives the factory output line low (non-zero) or high.
void bcm_factory_SetOutputLine(uint32_t low);
// The output line's level: 0 or 0x80.
uint32_t bcm_factory_GetOutputLine();

// ---- Sources, paths and routing ---------------------------------------------------------
// The entries of bcm.h's block "Sources, paths and routing" are empty steps.
// Behind BCM_GetNumSources and BCM_GetInputConfig stands a host table of
// the board's sources that a test sets (empty at first): the count is the
// table's size and each source's configuration is its entry (a source past
// the table answers 2 with the record cleared). Scripted results and
// outputs land over what the table gives.
void bcm_pending_set_sources(const InputConfig* configs, uint32_t count);
void bcm_pending_reset_sources();
