// The event database's own records and the helpers its store, line-21
// and query files share.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "tvapp/TMW/EDM/edm.h"
#include "tvapp/TMW/EDM/edm_list.h"

struct EdmChannel {
  uint16_t source_id;
  uint8_t reserved[2];
  int32_t major;
  int32_t minor;
  EdmList* events;  // EDM_EVENT records by start time, at most one per start
  EdmList* texts;   // EDM_EXTENDED_TEXT records by event key, at most one per key
  uint32_t age;     // seconds a channel without events has kept only its own text
};
static_assert(sizeof(EdmChannel) == 24 && offsetof(EdmChannel, major) == 4 && offsetof(EdmChannel, events) == 12 &&
              offsetof(EdmChannel, age) == 20);

// Kinds of the pending queue's items.
inline constexpr uint32_t EDM_QUEUE_EVENT = 1;
inline constexpr uint32_t EDM_QUEUE_TEXT = 2;
inline constexpr uint32_t EDM_QUEUE_CC = 3;
inline constexpr uint32_t EDM_QUEUE_RATINGS = 4;

struct EdmQueueItem {
  uint32_t kind;
  void* record;
  uint32_t size;
};
static_assert(sizeof(EdmQueueItem) == 12);

struct EdmInstance {
  uint32_t handle;
  EdmList* channels;  // EdmChannel records by major x 1000 + minor
  EdmList* queue;     // EdmQueueItem copies; only while the level is 1
  CmChannelKey current;
  uint32_t db_mutex;
  uint32_t queue_mutex;
  EDM_CC_SERVICES* pending_cc;
  EDM_RATINGS* pending_ratings;
};

// Lock tries: {time-out in ticks of 10 ms, tries}.
struct EdmLockTries {
  int32_t ticks;
  int32_t tries;
};
inline constexpr EdmLockTries EDM_STORE_LOCK{50, 3};
inline constexpr EdmLockTries EDM_QUERY_LOCK{50, 5};
inline constexpr EdmLockTries EDM_QUEUE_LOCK{25, 10};
inline constexpr EdmLockTries EDM_EVICT_LOCK{70, 4};
inline constexpr EdmLockTries EDM_WAIT{-1, 1};

// The instance of a handle: 0, 44 index outside 1..4, 5 none, 4 not the
// database's module id.
int32_t edm_check(uint32_t handle, EdmInstance** out);
EdmInstance* edm_instance_at(uint32_t index);  // 1..4, null when none
uint32_t edm_level();

// 0 taken; 71 when the mutex fails; after the last try 43 with a time-out,
// else 71.
int32_t edm_lock(uint32_t mutex, EdmLockTries tries);
void edm_unlock(uint32_t mutex);

// Carries out the queued work (under the database mutex).
void edm_run_queue(EdmInstance* inst);
// Queues work that could not get the database mutex; the record is freed
// when it cannot be queued.
void edm_queue(EdmInstance* inst, uint32_t kind, void* record, uint32_t size);

// Finds the channel record of (major, minor, source id), or one of that
// source id under (-1, -1); creates it when `create`. Null when none.
EdmChannel* edm_channel_get(EdmInstance* inst, int32_t major, int32_t minor, uint16_t source_id, bool create);
// The first channel record of (major, minor), any source id.
EdmChannel* edm_channel_find(EdmInstance* inst, int32_t major, int32_t minor);

// Stores that own their record (kept, or freed on failure).
int32_t edm_store_event(EdmInstance* inst, EDM_EVENT* event, uint32_t size);
int32_t edm_store_text(EdmInstance* inst, EDM_EXTENDED_TEXT* text, uint32_t size);

// The window query: stored events of the channel that cover t (s, or now
// plus the GPS-UTC offset when s is 0) or start within [t, t + n - 1];
// with s 0 the first only, else at most m. The events are given the asked
// channel's numbers. 77 without an event list, else 0 with *count matches
// (the first `capacity` of them in `found`).
int32_t edm_events_in_window(EdmChannel* channel, int32_t major, int32_t minor, uint32_t s, uint32_t n, uint32_t m,
                             EDM_EVENT** found, uint32_t capacity, uint32_t* count);

// GPS seconds now, and with the GPS-UTC offset added.
uint32_t edm_gps_now();
uint32_t edm_gps_now_with_offset();

// The channel map's handle of the instance's path.
uint32_t edm_cm_handle(const EdmInstance* inst);

// The bytes a text record takes when copied (edm_copy_text); 0 for none.
uint32_t edm_text_bytes(const ACE_MSS* text);
// Copies a text record to `at` (edm_text_bytes of room), rebuilding its
// pointers; the bytes used.
uint32_t edm_copy_text(const ACE_MSS* text, void* at);
// Writes a one-string, one-segment, 8-bit text record of `length` bytes
// at `at`; the bytes used.
uint32_t edm_put_text(void* at, const char* language, const char* text, uint32_t length);

void edm_free(void* record);

// One sweep of the clean-up thread over an instance at GPS time `now`.
void edm_sweep(EdmInstance* inst, uint32_t now);

// Host: the clean-up thread's sweeps so far (for tests that wait for one).
uint32_t edm_host_sweeps();
