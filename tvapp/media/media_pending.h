// Services of the media layer that the middleware calls before they are
// built: the media agent's entries (ddm/ddm_agent.h) and the MP3 player's
// (mp3/mp3_player.h). Until then each is an empty step, all of them kept
// together in media_pending.cpp; building a service means moving its entry
// from there into its own file. Each step records its call in the journal
// of empty steps (platform/steps/step_journal.h), clears the out-records it
// is given and answers (and fills) what a test scripts, else 0.
//
// The key-activity word is a plain word from the start: the event dispatch
// sets it and the scan reads and clears it.
#pragma once

#include "tvapp/BCM/base/bcm_records.h"

// For tests: the media status record ddm_agent_media_changed was last given
// (the board's payload is freed after the call): true and *record, or false
// when it has not been called (or was given none) since the last reset.
bool media_pending_last_media_record(BcmMediaStatusInfo* record);
void media_pending_reset();
