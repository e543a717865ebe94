// The middleware's event service: events with a small id and a payload,
// delivered synchronously, on the posting thread, to up to four
// subscribers. The payload belongs to the poster and is valid only during
// the call; a subscriber that keeps it copies it.
//
// Lines go to standard error, gated by the middleware debug mask: bit 0
// traces every dispatch and the delivery switch, bit 1 the subscription
// errors and the events dropped while delivery is off.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tvapp/TMW/ace/tmw_debug_mask.h"  // the debug mask that gates the lines

// A subscriber: (cookie, event id, payload, payload bytes).
using TMW_EventCallback = void (*)(void* cookie, uint32_t event, const void* payload, uint32_t length);

inline constexpr int TMW_EVENT_SLOTS = 4;
inline constexpr uint32_t TMW_EVENT_IDS = 64;

// Middleware events. Every payload word is 32 bits in the CPU's order; a
// window word is 0 for the main picture, 1 for the second.
enum : uint32_t {
  TMW_EVENT_NONE = 0,
  TMW_EVENT_KEY = 1,  // {key source: 1 front panel, else remote; key code}
  TMW_EVENT_WAKEUP = 2,
  TMW_EVENT_STANDBY = 3,
  TMW_EVENT_SOURCE_ACQUIRED = 4,
  TMW_EVENT_SOURCE_NOT_ACQUIRED = 5,
  TMW_EVENT_FULL_CHANNEL_SCAN_PROGRESS = 6,  // scan record
  TMW_EVENT_FULL_CHANNEL_SCAN_COMPLETED = 7,
  TMW_EVENT_FULL_CHANNEL_SCAN_ABORTED = 8,
  TMW_EVENT_FULL_CHANNEL_SCAN_FAILED = 9,
  TMW_EVENT_SINGLE_CHANNEL_SCAN_COMPLETED = 10,  // scan record
  TMW_EVENT_SINGLE_CHANNEL_SCAN_ABORTED = 11,
  TMW_EVENT_CHANNEL_SCAN_PROGRESS = 12,  // scan record
  TMW_EVENT_CHANNEL_SCAN_COMPLETED = 13,
  TMW_EVENT_CHANNEL_SCAN_ABORTED = 14,
  TMW_EVENT_CHANNEL_DISCOVERY_COMPLETED = 15,  // scan record
  TMW_EVENT_CHANNEL_DISCOVERY_ABORTED = 16,
  TMW_EVENT_CHANNEL_ACQUIRED = 17,
  TMW_EVENT_CHANNEL_NOT_ACQUIRED = 18,
  TMW_EVENT_CHANNEL_MAP_FULL = 19,
  TMW_EVENT_EMERGENCY_ALERT = 20,
  TMW_EVENT_RATING_REGION_UPDATED = 21,
  TMW_EVENT_EPG_INFO_UPDATED = 22,
  TMW_EVENT_VIDEO_RESOLUTION_CHANGED = 23,
  TMW_EVENT_PODM_INSERTED = 25,
  TMW_EVENT_PODM_READY = 26,
  TMW_EVENT_PODM_REMOVED = 27,
  TMW_EVENT_PODM_SCRAMBLE_STATUS = 28,
  TMW_EVENT_PODM_MMI_PREPARE_DIALOG = 29,
  TMW_EVENT_PODM_MMI_URL_RECEIVED = 30,
  TMW_EVENT_PODM_MMI_URL_ERROR = 31,
  TMW_EVENT_PODM_MMI_FORCE_NAVIGATE = 32,
  TMW_EVENT_PODM_MMI_FORCE_CLOSE = 33,
  TMW_EVENT_PODM_HOMING_COMPLETED = 34,
  TMW_EVENT_PODM_HOMING_REQUESTED = 35,
  TMW_EVENT_PODM_OOB_SCAN_TIMEOUT = 36,
  TMW_EVENT_PODM_CRITICAL_ERROR = 37,
  TMW_EVENT_MEDIA_INSERTED = 38,
  TMW_EVENT_MEDIA_REMOVED = 39,
  TMW_EVENT_MEDIA_NOT_SUPPORTED = 40,
  TMW_EVENT_MULTIPLE_MEDIA_DETECTED = 41,
  TMW_EVENT_PHOTO_NOT_RENDERED = 42,
  TMW_EVENT_PHOTO_RENDERED = 43,
  TMW_EVENT_THUMBNAIL_NOT_RENDERED = 44,
  TMW_EVENT_THUMBNAIL_RENDERED = 45,
  TMW_EVENT_MEDIA_SCAN_PROGRESS = 46,
  TMW_EVENT_MEDIA_SCAN_DONE = 47,
  TMW_EVENT_MEDIA_SCAN_FAILED = 48,
  TMW_EVENT_PHOTO_LIST_FULL = 49,
  TMW_EVENT_MP3_LIST_FULL = 50,
  TMW_EVENT_PHOTO_DECODE_PROGRESS = 51,
  TMW_EVENT_PHOTO_UPDATE = 52,
  TMW_EVENT_MP3_PLAYBACK_DONE = 53,
  TMW_EVENT_FACTORY_PORT_COMMAND = 58,
  TMW_EVENT_FACTORY_RESET = 62,
};

// Creates the event mutex; the creation's result.
int tmw_event_Init();

// 0 when stored in the first empty slot; 3 for a null callback, one that
// is in a slot already (whatever its cookie) or when all slots are taken.
int tmw_event_Subscribe(TMW_EventCallback callback, void* cookie);
// Empties every slot whose callback and cookie both match; a null callback
// empties all of them. 0.
int tmw_event_Unsubscribe(TMW_EventCallback callback, void* cookie);

// The GUI's entries: the same under the middleware API mutex; a failed
// subscription is reported and answered as it is (3).
int tmw_events_Subscribe(TMW_EventCallback callback, void* cookie);
int tmw_events_Unsubscribe(TMW_EventCallback callback, void* cookie);
// 1 enables, 0 disables delivery (it is enabled at start).
void tmw_events_Enable(uint32_t flag);

// 1 locks the event mutex, any other value unlocks it.
void tmw_event_Lock(uint32_t flag);

// Delivers an event under the event mutex (unless delivery is off: then
// nobody is called).
void tmw_event_Post(uint32_t event, const void* payload, uint32_t length);
// Calls the subscribers, slot 0 to 3, without taking the event mutex (the
// caller holds it).
void tmw_event_Disptach(uint32_t event, const void* payload, uint32_t length);
// The posting entry used everywhere; the window is not used (posters put
// it into the payload).
void tmw_post_event(uint32_t window, uint32_t event, uint32_t length, const void* payload);

// ---- The scan record (events 6, 10, 12, 15) ----------------------------------------

struct TMW_SCAN_CHANNEL {
  int32_t major;
  int32_t minor;
};

// Followed in the same block by `count` entries; `entries` points at the
// first of them, or is null when there are none.
struct TMW_SCAN_RECORD {
  uint32_t position;  // the channel being scanned, as the channel map reports it
  uint32_t position2;
  uint32_t percent;     // steps done x 100 / steps in total
  uint32_t signalKind;  // tmw_scan_signal_kind
  uint32_t code;        // tmw_scan_code
  uint32_t word5;
  uint32_t word6;
  uint32_t count;
  TMW_SCAN_CHANNEL* entries;
};
static_assert(sizeof(TMW_SCAN_CHANNEL) == 8);
static_assert(sizeof(TMW_SCAN_RECORD) == 36 && offsetof(TMW_SCAN_RECORD, count) == 28 &&
              offsetof(TMW_SCAN_RECORD, entries) == 32);

// A zeroed record with room for `count` channels in one VyrCore_MemAlloc
// block (the poster frees it with VyrCore_MemFree right after the post),
// its count and entry pointer set and its payload length (36 + 8 x count)
// in *length; null when there is no memory.
TMW_SCAN_RECORD* tmw_scan_record_create(uint32_t count, uint32_t* length);

// The channel map's report codes as the record carries them.
constexpr uint32_t tmw_scan_signal_kind(uint32_t kind) {
  switch (kind) {
    case 1: return 1;
    case 2: return 3;
    case 3: return 4;
    case 4: return 2;
    case 7: return 5;
    default: return 0;
  }
}
constexpr uint32_t tmw_scan_code(uint32_t code) {
  switch (code) {
    case 1: return 1;
    case 3: return 2;
    case 4: return 3;
    case 5: return 4;
    default: return 0;
  }
}
