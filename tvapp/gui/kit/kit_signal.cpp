// The posted-signal list and the observer list.
#include "tvapp/gui/kit/kit_signal.h"

#include <deque>
#include <vector>

namespace {

// Keeps two shared lists: slots waiting to be called, and observers naming the slot to post when a
// subject is notified. kit_notify_property turns matching observers into posts, and
// kit_deliver_signals later takes posts from the front and calls them. The mark step walks only
// the posted list, so a pending post keeps its sender and receiver alive while an observer entry
// keeps nothing alive.
struct Posted {
  KitSlot slot;
  XObject* sender;
};
struct Observer {
  KitSlot slot;
  XObject* subject;
  const void* property;  // null: the subject itself; else one property of it
};

std::deque<Posted> g_posted;
std::vector<Observer> g_observers;

bool same(const KitSlot& a, const KitSlot& b) { return a.receiver == b.receiver && a.method == b.method; }

}  // namespace

void kit_raise(const KitSlot& slot, XObject* sender) {
  if (slot.method) slot.method(slot.receiver, sender);
}

int kit_post(const KitSlot& slot, XObject* sender) {
  if (!slot.method) return -1;
  for (const Posted& p : g_posted) {
    // A repeat answers 0 as a fresh post does, so the caller can't tell the two apart.
    if (same(p.slot, slot) && p.sender == sender) return 0;
  }
  g_posted.push_back({slot, sender});
  return 0;
}

uint32_t kit_deliver_signals() {
  uint32_t delivered = 0;
  // The limit ends a pass in which slots keep posting each other; what is left stays queued in
  // order.
  while (!g_posted.empty() && delivered < kKitMaxDeliveries) {
    const Posted p = g_posted.front();
    // Removed before the call, so the method may post the same slot and sender again without being
    // taken for a duplicate.
    g_posted.pop_front();
    ++delivered;
    kit_raise(p.slot, p.sender);
  }
  return delivered;
}

uint32_t kit_posted_count() { return static_cast<uint32_t>(g_posted.size()); }

void kit_signals_clear() {
  g_posted.clear();
  g_observers.clear();
}

void kit_attach_observer(const KitSlot& slot, XObject* subject) {
  kit_attach_property_observer(slot, subject, nullptr);
}

void kit_detach_observer(const KitSlot& slot, XObject* subject) {
  kit_detach_property_observer(slot, subject, nullptr);
}

uint32_t kit_notify_observers(XObject* subject) { return kit_notify_property(subject, nullptr); }

void kit_attach_property_observer(const KitSlot& slot, XObject* subject, const void* property) {
  if (!slot.method || !subject) return;
  for (const Observer& o : g_observers) {
    if (same(o.slot, slot) && o.subject == subject && o.property == property) return;
  }
  g_observers.push_back({slot, subject, property});
}

void kit_detach_property_observer(const KitSlot& slot, XObject* subject, const void* property) {
  std::erase_if(g_observers, [&](const Observer& o) {
    return same(o.slot, slot) && o.subject == subject && o.property == property;
  });
}

uint32_t kit_notify_property(XObject* subject, const void* property) {
  uint32_t n = 0;
  // Posting never changes the observer list, but a copy keeps the loop
  // plain should a later change let it.
  const std::vector<Observer> now = g_observers;
  for (const Observer& o : now) {
    if (o.subject != subject || o.property != property) continue;
    kit_post(o.slot, subject);
    // Counts matching observers, not new posts. A post carries no property, so one slot observing
    // two properties of a subject runs once if both are notified before delivery.
    ++n;
  }
  return n;
}

void kit_signals_mark() {
  for (const Posted& p : g_posted) {
    kit_mark(p.slot.receiver);
    kit_mark(p.sender);
  }
}

void kit_signals_sweep() {
  // Only a Done slot can have posted to the dead: the list holds its own alive.
  std::erase_if(g_posted, [](const Posted& p) { return kit_dying(p.slot.receiver) || kit_dying(p.sender); });
  std::erase_if(g_observers, [](const Observer& o) { return kit_dying(o.subject) || kit_dying(o.slot.receiver); });
}
