// Signals and observers. A slot is an object and one of its methods; a
// signal raised calls it at once, a signal posted waits for the pass's
// delivery step (kit_deliver_signals), which the GUI loop runs after the
// timers. The posted list holds its senders and receivers alive until
// delivery. Observers follow one rule: a notification is posted to each
// observer of the subject and delivered in the same pass; an observer or
// subject that the collector frees leaves the list.
#pragma once

#include <cstdint>

#include "tvapp/gui/kit/kit_object.h"

using KitSlotFn = void (*)(XObject* receiver, XObject* sender);

struct KitSlot {
  XObject* receiver;
  KitSlotFn method;
};

inline constexpr KitSlot kit_slot(XObject* receiver, KitSlotFn method) { return KitSlot{receiver, method}; }

// Calls the slot now (nothing for an empty slot).
void kit_raise(const KitSlot& slot, XObject* sender);
// Queues the slot for the delivery step; the same slot and sender queued
// twice before delivery is delivered once. -1 for an empty slot.
int kit_post(const KitSlot& slot, XObject* sender);
// Delivers the posted signals in their order, with those posted while
// delivering; answers how many were delivered. A pass delivers at most
// kKitMaxDeliveries, leaving the rest for the next pass.
uint32_t kit_deliver_signals();
inline constexpr uint32_t kKitMaxDeliveries = 4096;
uint32_t kit_posted_count();
// Drops every posted signal (the program's end, a test's tear-down).
void kit_signals_clear();

// Observers of `subject`: attaching the same slot twice keeps one entry.
void kit_attach_observer(const KitSlot& slot, XObject* subject);
void kit_detach_observer(const KitSlot& slot, XObject* subject);
// Posts every observer's slot with the subject as sender; answers their number.
uint32_t kit_notify_observers(XObject* subject);

// Observers of one property of `subject`, told apart by `property` (its
// getter, as a property reference names it, kit_property.h); a null
// property is the subject itself.
void kit_attach_property_observer(const KitSlot& slot, XObject* subject, const void* property);
void kit_detach_property_observer(const KitSlot& slot, XObject* subject, const void* property);
uint32_t kit_notify_property(XObject* subject, const void* property);
