// Board events: per event id up to four subscribers {callback, cookie},
// called at once and in subscription order on the producer's thread; keys
// go through BCM_DispatchKey (bcm.h), which lets one producer in at a time
// by the board's key mutex.
//
// Dispatching is off from bcm_event_Init until bcm_event_Enable(1) (the
// board's wake-up); an event posted meanwhile is dropped with a line.
// Subscriptions are accepted at any time; the table is not locked, so they
// are made during start-up, before events are enabled.
#pragma once

#include <cstdint>

#include "tvapp/BCM/bcm.h"

// The chip-library mutex that serialises the key producers, and how long a
// key waits for it (ticks of 10 ms: 50 ms).
inline constexpr uint32_t kBcmKeyMutexKey = 0xabba4202;
inline constexpr int32_t kBcmKeyMutexTimeout = 5;

// One record per event id: the live subscribers are the first `count` slots.
struct bcm_event_slot {
  uint32_t count;
  struct {
    BcmEventCallback callback;
    void* cookie;
  } slots[BCM_EVENT_SLOTS];
};
static_assert(sizeof(bcm_event_slot) == 36);

// The event's trace name ("KEY", "USER" ...), "" for an id without one.
const char* bcm_event_Name(uint32_t id);

int32_t bcm_event_Subscribe(uint32_t id, BcmEventCallback callback, void* cookie);
int32_t bcm_event_Unsubscribe(uint32_t id, BcmEventCallback callback);
// Calls the subscribers of the id (an id of 23 or above is ignored).
void bcm_event_Disptach(uint32_t id, const void* payload, uint32_t length);
void bcm_event_Enable(int32_t flag);
int32_t bcm_event_IsEnabled();
// Dispatching off, and the key mutex made (unless it exists) or deleted.
void bcm_event_Init();
void bcm_event_Terminate();

// Host: forgets every subscription (tests start from an empty table).
void bcm_event_HostClear();
