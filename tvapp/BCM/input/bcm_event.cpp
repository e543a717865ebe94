// Board events and the key dispatcher.
#include "tvapp/BCM/input/bcm_event.h"

#include <atomic>

#include "tvapp/BCM/base/bcm_dbg.h"
#include "tvapp/chiplib/os/os_sync.h"

namespace {

// Trace names by id ("" where an id has none).
// clang-format off
constexpr const char* kNames[BCM_EVENT_COUNT] = {
    "NONE",     "KEY",    "USER",   "SOURCE",     "DESTINATION", "TIMER",       "LOCK",      "SIGNAL",
    "VGA_SYNC", "CICARD", "WAKEUP", "SCART_PIN8", "MEDIA",       "DST",         "",          "",
    "HDMI_FORMAT", "HDMI_CEC", "RF_UPDATE", "", "",              "GET_CHANNEL", "ALL",
};
// clang-format on

bcm_event_slot g_table[BCM_EVENT_COUNT];
// Gates dispatching only: callbacks can be subscribed and removed while events are disabled.
std::atomic<bool> g_enabled{false};
// Serializes key dispatches; 0 means not created.
uint32_t g_key_mutex = 0;

void print_state() { bcm_dbg_Print(BCM_DBG_INFO, "Events: %s", g_enabled ? "Enabled" : "Disabled"); }

}  // namespace

const char* bcm_event_Name(uint32_t id) { return id < BCM_EVENT_COUNT ? kNames[id] : ""; }

// Used slots stay packed from 0 to count - 1, and a new callback goes at the end, so callbacks run
// in order of subscription. A callback can stand only once per event, even with another cookie,
// because bcm_event_Unsubscribe finds it by its address alone.
int32_t bcm_event_Subscribe(uint32_t id, BcmEventCallback callback, void* cookie) {
  if (id >= BCM_EVENT_COUNT) {
    bcm_dbg_Print(BCM_DBG_WARN, "bcm_event_Subscribe: 0x%X invalid event", id);
    return BCM_ERR_INVALID;
  }
  if (!callback) {
    bcm_dbg_Print(BCM_DBG_WARN, "bcm_event_Subscribe: NULL callback");
    return BCM_ERR_INVALID;
  }
  bcm_event_slot& e = g_table[id];
  if (e.count >= BCM_EVENT_SLOTS) {
    bcm_dbg_Print(BCM_DBG_WARN, "bcm_event_Subscribe: No free slot");
    return BCM_ERR_NOT_NOW;
  }
  for (uint32_t i = 0; i < e.count; ++i) {
    if (e.slots[i].callback == callback) {
      bcm_dbg_Print(BCM_DBG_WARN, "bcm_event_Subscribe: Callback already registered");
      return BCM_ERR_NOT_NOW;
    }
  }
  e.slots[e.count].callback = callback;
  e.slots[e.count].cookie = cookie;
  ++e.count;
  return BCM_SUCCESS;
}

// A callback that is not subscribed still gives BCM_SUCCESS.
int32_t bcm_event_Unsubscribe(uint32_t id, BcmEventCallback callback) {
  if (id >= BCM_EVENT_COUNT) {
    bcm_dbg_Print(BCM_DBG_WARN, "bcm_event_Unsubscribe: 0x%X invalid event", id);
    return BCM_ERR_INVALID;
  }
  if (!callback) {
    bcm_dbg_Print(BCM_DBG_WARN, "bcm_event_Unsubscribe: NULL callback");
    return BCM_ERR_INVALID;
  }
  bcm_event_slot& e = g_table[id];
  for (uint32_t i = 0; i < e.count; ++i) {
    if (e.slots[i].callback != callback) continue;
    // Closes the gap and keeps the order: removing A from A, B, C moves B to slot 0 and C to slot
    // 1, and slot 2 is then cleared.
    for (uint32_t j = i + 1; j < e.count; ++j) e.slots[j - 1] = e.slots[j];
    --e.count;
    e.slots[e.count].callback = nullptr;
    e.slots[e.count].cookie = nullptr;
    break;
  }
  return BCM_SUCCESS;
}

// Runs the callbacks one after another on the caller's thread and hands them the caller's own
// payload pointer. Events that arrive while disabled or without a subscriber are dropped, not
// queued.
void bcm_event_Disptach(uint32_t id, const void* payload, uint32_t length) {
  if (id >= BCM_EVENT_COUNT) return;
  if (!g_enabled) {
    bcm_dbg_Print(BCM_DBG_WARN, "bcm_event_Disptach:Disabled:Discarding event %s", kNames[id]);
    return;
  }
  const bcm_event_slot& e = g_table[id];
  if (e.count == 0) {
    bcm_dbg_Print(BCM_DBG_WARN, "bcm_event_Disptach:No callback attached:Discarding event %s", kNames[id]);
    return;
  }
  for (uint32_t i = 0; i < e.count; ++i) {
    bcm_dbg_Print(BCM_DBG_DETAIL, "bcm_event_Disptach: %s", kNames[id]);
    e.slots[i].callback(e.slots[i].cookie, id, payload, length);
  }
}

void bcm_event_Enable(int32_t flag) {
  g_enabled = flag != 0;
  print_state();
}

int32_t bcm_event_IsEnabled() { return g_enabled ? 1 : 0; }

// Events stay disabled until bcm_event_Enable is called. A repeated call keeps the existing mutex.
void bcm_event_Init() {
  g_enabled = false;
  print_state();
  if (g_key_mutex == 0) g_key_mutex = VyrCore_MutexCreate(kBcmKeyMutexKey);
}

// Subscriptions stay in the table and are in force again after the next bcm_event_Init and
// bcm_event_Enable.
void bcm_event_Terminate() {
  g_enabled = false;
  print_state();
  if (g_key_mutex != 0) VyrCore_MutexDelete(g_key_mutex);
  g_key_mutex = 0;
}

// Holds the mutex until all callbacks have returned, so a slow one delays the next key; a key that
// cannot get the mutex in time is dropped. The event lives on this stack, so a callback that needs
// it later must copy it.
void BCM_DispatchKey(uint32_t source, uint32_t key) {
  if (VyrCore_MutexLock(g_key_mutex, kBcmKeyMutexTimeout) != 0) {
    bcm_dbg_Print(BCM_DBG_WARN, "BCM_DispatchKey: Unable to get mutex");
    return;
  }
  const BcmKeyEvent event = {source, key};
  bcm_event_Disptach(BCM_EVENT_KEY, &event, sizeof event);
  VyrCore_MutexUnlock(g_key_mutex);
}

// Empties the slots and counts of all events; the enabled flag and the key mutex stay as they are.
void bcm_event_HostClear() {
  for (bcm_event_slot& e : g_table) e = bcm_event_slot{};
}
