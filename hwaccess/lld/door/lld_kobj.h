// Named kernel semaphores (mutexes among them) and events shared by the
// processes of the chip, with per-process membership.
#pragma once

#include <cstdint>

#include "hwaccess/lld/lld_device.h"
#include "hwaccess/uapi/hwaccess_ioctl.h"

struct lld_sem_entry {
  int32_t kind;  // initial value, -16 mutex, -1 free
  int32_t count;
  uint32_t key;
  hk_file* users[VYRHW_KOBJ_MEMBERS];  // -1: free slot
  int32_t held[VYRHW_KOBJ_MEMBERS];
  int32_t opens[VYRHW_KOBJ_MEMBERS];
  lld_wait_q wq;
};
static_assert(sizeof(lld_sem_entry) == sizeof(vyrhw_sem_entry), "listed as it is kept");
static_assert(offsetof(lld_sem_entry, users) == offsetof(vyrhw_sem_entry, users));
static_assert(offsetof(lld_sem_entry, opens) == offsetof(vyrhw_sem_entry, opens));

struct lld_event_entry {
  int32_t state;  // 1 set, 0 reset, -1 free
  uint32_t key;
  hk_file* users[VYRHW_KOBJ_MEMBERS];
  lld_wait_q wq;
};
static_assert(sizeof(lld_event_entry) == sizeof(vyrhw_event_entry), "listed as it is kept");
static_assert(offsetof(lld_event_entry, users) == offsetof(vyrhw_event_entry, users));

void SemInit(vyr_device* dev);
void EventInit(vyr_device* dev);
void SemCleanup();
void EventCleanup();
void SemProcessExit(hk_file* client);
void EventProcessExit(hk_file* client);
// Serve one 16-byte request held in kernel memory; 0, or -512 when a signal
// ended a wait (the record then carries 6 and the remaining time-out).
int SemOperation(vyrhw_kobj_req* req);
int EventOperation(vyrhw_kobj_req* req);

// The tables, for inspection (null before Init).
const lld_sem_entry* lld_sem_table();
const lld_event_entry* lld_event_table();
