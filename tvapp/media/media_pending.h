// Services of the media layer that the middleware calls before they are
// built: the MP3 player's entries (mp3/mp3_player.h). Until then each is an
// empty step, all of them kept together in media_pending.cpp; building a
// service means moving its entry from there into its own file. Each step
// records its call in the journal of empty steps
// (platform/steps/step_journal.h), clears the out-records it is given and
// answers (and fills) what a test scripts, else 0.
#pragma once
