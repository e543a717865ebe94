// The media agent's entries as recorded steps for the middleware's tests
// (ddm_agent_steps_testing.cpp, the support library media_agent_steps_testing).
#pragma once

#include "tvapp/BCM/base/bcm_records.h"

// The media status record ddm_agent_media_changed was last given (the
// board's payload is freed after the call): true and *record, or false when
// it has not been called (or was given none) since the last reset.
bool ddm_agent_steps_last_media_record(BcmMediaStatusInfo* record);
// Forgets the record and clears the key-activity word.
void ddm_agent_steps_reset();
