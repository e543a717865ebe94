// Board control's source entries as the engine's tests see them: link-time
// stand-ins (board_sources_testing.cpp, wrapped on the test binaries that
// link it) of BCM_GetNumSources, BCM_GetNumInputs, BCM_GetNumOutputs,
// BCM_GetInputConfig and BCM_SetSource, and of the destination entries
// BCM_GetOutputConfig, BCM_SetDestination and BCM_GetDestination. Each
// records its call as a step of
// the journal (platform/steps/step_journal.h) under the entry's name and
// answers what a test scripted for it. Behind BCM_GetNumSources and
// BCM_GetInputConfig stands a table of the board's sources that a test
// sets (empty at first): the count is the table's size and each source's
// configuration is its entry (a source past the table answers 2 with the
// record cleared). Scripted results and outputs land over what the table
// gives.
#pragma once

#include <cstdint>

#include "tvapp/BCM/base/bcm_records.h"

void qe_board_set_sources(const InputConfig* configs, uint32_t count);
void qe_board_reset_sources();

// With tracking on, BCM_SetDestination keeps each board path's mask (0 and
// 1) and BCM_GetDestination answers it (scripted outputs still land over
// it); off (at first), both are plain recorded steps. Switching it on or
// off clears the masks.
void qe_board_track_destinations(bool on);
