// The stream manager's services that other layers call before the stream
// manager is built: empty steps kept together here, each moving to its own
// file when its part of the stream manager lands. The entries that the
// middleware calls are declared in AVSM.h; their steps are in
// avsm_pending.cpp too.
#pragma once

#include <cstddef>
#include <cstdint>

// The picture record the stream manager aligns in video memory.
struct AvsmPictureRecord {
  uint32_t width;   // pixels
  uint32_t height;  // pixels
  uint32_t kind;    // data format: 6 aligns to 1024 bytes, any other to 2048
  uint32_t unused;
  uint8_t* buffer;
};
static_assert(sizeof(AvsmPictureRecord) == 20);
static_assert(offsetof(AvsmPictureRecord, buffer) == 16);

// *buffer = the record's buffer moved up to the next multiple of 1024 bytes
// (kind 6) or 2048 bytes (other kinds) from the base of video memory;
// *stride = the width rounded up to a multiple of 128. Answers 0.
int AVSM_AlignVideoBuffer(const AvsmPictureRecord* record, uint8_t** buffer, uint32_t* stride);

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
