// Framework notifications: per component instance, 32 event slots with
// their callbacks, raised by the component. The mutex that guards running
// callbacks (mutex B) is created and deleted on the process's collecting
// thread through a round trip to the firmware frame (the mutex-collector
// message), so that its deletion is ordered after every unsolicited report
// queued before it.
#pragma once

#include <cstdint>

#include "tvapp/chiplib/fw/hwl_context.h"

constexpr uint32_t FwNotifyMutexKey(uint32_t instance_id) { return 0x62637000u | instance_id; }
// The mutex-collector message of a process: command 0x4400 + process index.
constexpr uint32_t FwNotifyCollectorWord(uint32_t process_index) {
  return (0x4400u + process_index) << 5 | 0x80000005u;
}
inline constexpr uint32_t kFwNotifyCollectorMask = 0x07FFFFE0;
inline constexpr uint32_t kFwNotifyMaxProcessIndex = 255;

// Payload of the mutex-collector message (5 words).
struct FwNotifyCollectorMsg {
  uint32_t operation;        // 1 create mutex B, 0 delete it
  uint32_t* mutex_b;         // the record's mutex-B word
  uint32_t* completion_sem;  // the record's completion-semaphore word
  uint32_t name;
  HwlProcessContext* context;
};
static_assert(sizeof(FwNotifyCollectorMsg) == 20);

int FwNotify_OnHwlOpen(HwlProcessContext* context);
int FwNotify_OnHwlClose(HwlProcessContext* context);
int FwNotify_OnComponentOpen(HwlProcessContext* context, HwlNotifyRecord* record, uint32_t component, uint32_t sub_kind,
                             uint32_t instance);
int FwNotify_OnComponentInfoNotify(HwlProcessContext* context, HwlNotifyRecord* record, uint32_t event_mask,
                                   HwlNotifyCallback callback, void* user_data, uint32_t* first_bit,
                                   uint32_t* active_mask);
int FwNotify_OnEvent(HwlNotifyRecord* record, uint32_t event_mask, void* event_data);
int FwNotify_OnComponentClose(HwlProcessContext* context, HwlNotifyRecord* record);
int FwNotify_OnComponentInfoFilter();
void FwNotify_HkdControlCallback(void* user_data, uint32_t word, uint32_t* payload);
