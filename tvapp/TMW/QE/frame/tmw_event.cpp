// The middleware's event service: subscriber table, delivery and traces.
#include "tvapp/TMW/QE/frame/tmw_event.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "tvapp/TMW/QE/api/tmw_api_mutex.h"
#include "tvapp/TMW/ace/ace_mutex.h"
#include "tvapp/TMW/ace/ace_types.h"
#include "tvapp/TMW/QE/api/tmw_api.h"
#include "tvapp/chiplib/os/os_memory.h"
#include "tvapp/TMW/QE/agents/media/ddm_agent.h"

// A mask of TMW_DEBUG_ bits, tested through traced(); each message of this service appears only
// while its bit is set.
uint32_t g_tmwDebugMask = TMW_DEBUG_TRACE;

namespace {

// The one result for all refusals by tmw_event_Subscribe: a null callback, a duplicate or a full
// table.
constexpr int kSubscribeFailed = 3;

struct Slot {
  TMW_EventCallback callback;  // null: the slot is empty
  // Handed back unchanged at every delivery, and compared when unsubscribing.
  void* cookie;
};

// Subscribing, unsubscribing and posting go through this table under g_event_mutex.
Slot g_slots[TMW_EVENT_SLOTS];
ACE_MUTEX g_event_mutex;
// Set only once the mutex has been created. Until then subscribing and unsubscribing give their
// guard a null mutex.
std::atomic<bool> g_event_mutex_created{false};
// The opposite sense of tmw_events_Enable: 0 delivers and 1 discards.
std::atomic<uint32_t> g_delivery_disabled{0};

// The trace names of the middleware events (null: the id has none).
// clang-format off
constexpr const char* kEventNames[TMW_EVENT_IDS] = {
    "NONE",
    "Factory Command",
    "WAKEUP",
    "STANDBY",
    "SOURCE_ACQUIRED",
    "SOURCE_NOT_ACQUIRED",
    "FULL_CHANNEL_SCAN_PROGRESS",
    "FULL_CHANNEL_SCAN_COMPLETED",
    "FULL_CHANNEL_SCAN_ABORTED",
    "FULL_CHANNEL_SCAN_FAILED",
    "SINGLE_CHANNEL_SCAN_COMPLETED",
    "SINGLE_CHANNEL_SCAN_ABORTED",
    "CHANNEL_SCAN_PROGRESS",
    "CHANNEL_SCAN_COMPLETED",
    "CHANNEL_SCAN_ABORTED",
    "CHANNEL_DISCOVERY_COMPLETED",
    "CHANNEL_DISCOVERY_ABORTED",
    "CHANNEL_ACQUIRED",
    "CHANNEL_NOT_ACQUIRED",
    "CHANNEL_MAP_FULL",
    "EMERGENCY_ALERT",
    "RATING_REGION_UPDATED",
    "EPG_INFO_UPDATED",
    "TMW_EVENT_VIDEO_RESOLUTION_CHANGED",
    nullptr,
    "PODM_INSERTED",
    "PODM_READY",
    "PODM_REMOVED",
    "PODM_SCRAMBLE_STATUS",
    "PODM_MMI_PREPARE_DIALOG",
    "PODM_MMI_URL_RECEIVED",
    "PODM_MMI_URL_ERROR",
    "PODM_MMI_FORCE_NAVIGATE",
    "PODM_MMI_FORCE_CLOSE",
    "PODM_HOMING_COMPLETED",
    "PODM_HOMING_REQUESTED",
    "PODM_OOB_SCAN_TIMEOUT",
    "PODM_CRITICAL_ERROR",
    "MEDIA_INSERTED",
    "MEDIA_REMOVED",
    "MEDIA_NOT_SUPPORTED",
    nullptr,
    "PHOTO_NOT_RENDERED",
    "PHOTO_RENDERED",
    "THUMBNAIL_NOT_RENDERED",
    "THUMBNAIL_RENDERED",
    "MEDIA_SCAN_PROGRESS",
    "MEDIA_SCAN_DONE",
    "MEDIA_SCAN_FAILED",
    "PHOTO_LIST_FULL",
    nullptr,
    "PHOTO_DECODE_PROGRESS",
    "PHOTO_UPDATE",
    "MP3_PLAYBACK_DONE",
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
};
// clang-format on

// An id without a name (or beyond the table) prints as the C library
// prints a null text.
const char* event_name(uint32_t event) {
  // The range is checked before the table is indexed, so an id of TMW_EVENT_IDS or more never
  // reads beyond it.
  const char* name = event < TMW_EVENT_IDS ? kEventNames[event] : nullptr;
  return name ? name : "(null)";
}

bool traced(uint32_t bit) { return (g_tmwDebugMask & bit) != 0; }

// The key code of a key event: its second payload word.
int32_t key_code(const void* payload, uint32_t length) {
  // Two 32-bit words are needed; with less the trace shows key 0.
  if (!payload || length < 8) return 0;
  int32_t words[2];
  std::memcpy(words, payload, sizeof words);
  return words[1];
}

}  // namespace

// Has to succeed before tmw_event_Lock or tmw_event_Post is used, because these take the mutex
// without looking at the created flag.
int tmw_event_Init() {
  const int r = Ace_CreateMutex(&g_event_mutex);
  if (r == ACE_OK) g_event_mutex_created.store(true);
  return r;
}

int tmw_event_Subscribe(TMW_EventCallback callback, void* cookie) {
  if (!callback) {
    if (traced(TMW_DEBUG_ERRORS)) std::fprintf(stderr, "{ TMW:tmw_event_Subscribe: NULL callback }\n");
    return kSubscribeFailed;
  }
  AceMutexGuard lock(g_event_mutex_created.load() ? &g_event_mutex : nullptr);
  // The whole table is searched for a duplicate before a slot is taken: a free slot 0 may precede
  // the same callback in slot 1. The cookie is not compared, so one function cannot subscribe
  // twice with different cookies.
  for (const Slot& s : g_slots) {
    if (s.callback == callback) {
      if (traced(TMW_DEBUG_ERRORS)) std::fprintf(stderr, "{ TMW:tmw_event_Subscribe: Callback already registered }\n");
      return kSubscribeFailed;
    }
  }
  for (Slot& s : g_slots) {
    if (!s.callback) {
      s.callback = callback;
      s.cookie = cookie;
      return 0;
    }
  }
  if (traced(TMW_DEBUG_ERRORS)) std::fprintf(stderr, "{ TMW:tmw_event_Subscribe: No free slot }\n");
  return kSubscribeFailed;
}

int tmw_event_Unsubscribe(TMW_EventCallback callback, void* cookie) {
  AceMutexGuard lock(g_event_mutex_created.load() ? &g_event_mutex : nullptr);
  // A null callback empties the whole table, whatever the cookie.
  if (!callback) {
    if (traced(TMW_DEBUG_ERRORS)) {
      std::fprintf(stderr, "{ TMW:tmw_event_Unsubscribe[NULL]: Unsubscribing all registered callbacks }\n");
    }
    for (Slot& s : g_slots) s = Slot{};
    return 0;
  }
  for (Slot& s : g_slots) {
    // Both callback and cookie must match, stricter than the duplicate check. If nothing matches,
    // the table is unchanged and the result is still 0.
    if (s.callback == callback && s.cookie == cookie) s = Slot{};
  }
  return 0;
}

int tmw_events_Subscribe(TMW_EventCallback callback, void* cookie) {
  // The API lock comes first and the event lock is taken inside tmw_event_Subscribe, the same
  // order as when an API call posts an event.
  tmw_api_lock();
  const int r = tmw_event_Subscribe(callback, cookie);
  if (r != 0) {
    tmw_report_error(r, TMW_MODULE_HANDLE, "tmw_callback", __LINE__, "tmw_events_Subscribe(OnEvent, Cookie)");
  }
  tmw_api_unlock();
  return r;
}

int tmw_events_Unsubscribe(TMW_EventCallback callback, void* cookie) {
  tmw_api_lock();
  const int r = tmw_event_Unsubscribe(callback, cookie);
  if (r != 0) {
    tmw_report_error(r, TMW_MODULE_HANDLE, "tmw_callback", __LINE__, "tmw_events_Unsubscribe(OnEvent, Cookie)");
  }
  tmw_api_unlock();
  return r;
}

void tmw_events_Enable(uint32_t flag) {
  const bool enable = flag != 0;
  // Events that arrive while delivery is off are discarded, not kept for later.
  g_delivery_disabled.store(enable ? 0 : 1);
  if (traced(TMW_DEBUG_TRACE)) std::fprintf(stderr, "{ TMW:Events: %s }\n", enable ? "Enabled" : "Disabled");
}

// Only 1 locks; every other value unlocks. Each lock needs its unlock on the same path, as in the
// key callback, or later posts will wait.
void tmw_event_Lock(uint32_t flag) {
  if (flag == 1) {
    Ace_LockMutex(&g_event_mutex);
  } else {
    Ace_UnlockMutex(&g_event_mutex);
  }
}

void tmw_event_Post(uint32_t event, const void* payload, uint32_t length) {
  // Checked before locking so that a discarded event does not wait for the mutex. The dispatcher
  // checks again, since delivery may be switched off during the wait.
  if (g_delivery_disabled.load()) {
    if (traced(TMW_DEBUG_ERRORS)) {
      std::fprintf(stderr, "{ TMW:tmw_event_Disptach:Disabled:Discarding event %s }\n", event_name(event));
    }
    return;
  }
  Ace_LockMutex(&g_event_mutex);
  // Subscribers run in the calling thread with the event mutex held, so a slow one holds up other
  // posts and subscriptions.
  tmw_event_Disptach(event, payload, length);
  Ace_UnlockMutex(&g_event_mutex);
}

// Does not lock: the caller must hold the event mutex, as tmw_event_Post and the key callback do.
// The payload is passed by pointer, so it has to stay valid only until this returns.
void tmw_event_Disptach(uint32_t event, const void* payload, uint32_t length) {
  if (g_delivery_disabled.load()) {
    if (traced(TMW_DEBUG_ERRORS)) {
      std::fprintf(stderr, "{ TMW:tmw_event_Disptach:Disabled:Discarding event %s }\n", event_name(event));
    }
    return;
  }
  for (const Slot& s : g_slots) {
    if (!s.callback) continue;
    if (event == TMW_EVENT_KEY) {
      // Inside the loop, so key activity is noted only if there is a subscriber to receive the
      // key.
      ddm_agent_set_key_activity(1);
      if (traced(TMW_DEBUG_TRACE)) {
        std::fprintf(stderr, "{ TMW:tmw_event_Disptach: Key[%d] }\n", static_cast<int>(key_code(payload, length)));
      }
    } else if (traced(TMW_DEBUG_TRACE)) {
      std::fprintf(stderr, "{ TMW:tmw_event_Disptach: %s }\n", event_name(event));
    }
    s.callback(s.cookie, event, payload, length);
  }
}

// Takes the length before the payload, the reverse of tmw_event_Post, and ignores its first
// argument.
void tmw_post_event(uint32_t, uint32_t event, uint32_t length, const void* payload) {
  tmw_event_Post(event, payload, length);
}

TMW_SCAN_RECORD* tmw_scan_record_create(uint32_t count, uint32_t* length) {
  // Computed in 64 bits, so a huge count cannot wrap to a small size; anything above 0x7FFFFFFF is
  // refused with null.
  const uint64_t bytes = sizeof(TMW_SCAN_RECORD) + static_cast<uint64_t>(count) * sizeof(TMW_SCAN_CHANNEL);
  if (bytes > 0x7FFFFFFFu) return nullptr;
  auto* record = static_cast<TMW_SCAN_RECORD*>(VyrCore_MemAlloc(static_cast<uint32_t>(bytes)));
  if (!record) return nullptr;
  std::memset(record, 0, static_cast<size_t>(bytes));
  record->count = count;
  // The entries lie directly behind the header in the same block, so they are released together
  // with the record and must not be freed on their own. A count of 0 still gives a record, with
  // null entries.
  record->entries = count ? reinterpret_cast<TMW_SCAN_CHANNEL*>(record + 1) : nullptr;
  // The length is optional, covers header and entries, and is left untouched on failure. The
  // caller owns the record.
  if (length) *length = static_cast<uint32_t>(bytes);
  return record;
}
