// The stream manager's recorded stand-in for the middleware's tests
// (avsm_steps_testing.cpp, linked through the wrappers of AVSM_STEPS in
// tvapp/TMW/AVSM/CMakeLists.txt): every entry of AVSM.h records its call
// as a step; here the host side that those tests drive, the engine
// events that the stream manager's thread posts and the scan's previews.
#pragma once

#include <cstdint>

#include "tvapp/TMW/AVSM/AVSM.h"

// ---- The stream manager's engine events -------------------------------------------------

// How the stream manager's thread reaches a path's engine queue: the
// middleware's event post (Ace_PostEvent with a byte copy of the payload).
using AvsmEventPoster = int (*)(uint32_t event, uint32_t app_handle, uint32_t length, const void* payload);
void AVSM_HostSetEventPoster(AvsmEventPoster poster);
// Posts engine event `event` (6 to 10) with the payload to the queue of the
// path's application handle from the stream manager's own thread, and
// answers the post's result once it is done (-1 without a poster or for
// another event id).
int32_t AVSM_HostPostEvent(uint32_t app_handle, uint32_t event, const void* payload, uint32_t length);

// ---- The scan's previews ----------------------------------------------------------------

// How the stand-in answers a preview: the test's answer function is asked
// for each AVSM_PlayChannel; when it answers 1 the stand-in calls the
// preview's callback from a thread of its own with the presence words it
// filled; when it answers 2 the callback is held back until the test
// delivers it (a late answer); else it never comes. Without an answer
// function no preview is answered.
using AvsmHostPreviewAnswer = int32_t (*)(int32_t major, int32_t minor, uint32_t* audio, uint32_t* video);
void AVSM_HostSetPreviewAnswer(AvsmHostPreviewAnswer answer);
// The callbacks held back so far.
uint32_t AVSM_HostHeldPreviews();
// Calls the held callbacks, oldest first, each from a thread of its own,
// and returns once they have all run.
void AVSM_HostDeliverHeldPreviews();
// Waits for the callbacks under way and drops the held ones (tests,
// before they tear down).
void AVSM_HostJoinPreviews();
