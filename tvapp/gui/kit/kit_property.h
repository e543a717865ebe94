// Property references: {object, getter, setter}, the way one kit object
// hands another a value of its own to read, write and watch. Observers of a
// property follow the kit's one rule (kit_signal.h): a notification posts
// each observer's slot, the object as sender, delivered in the same pass.
// Setting a value through a reference does not notify; the writer does
// (kit_ref_notify) once the value stands. The holder of a reference marks
// its object (kit_ref_mark). GUI thread only.
#pragma once

#include <cstdint>

#include "tvapp/gui/kit/kit_signal.h"
#include "tvapp/gui/kit/kit_string.h"

template <typename T>
struct KitRef {
  XObject* object;
  T (*get)(XObject* object);
  void (*set)(XObject* object, T value);
};
using KitBoolRef = KitRef<uint8_t>;
using KitIntRef = KitRef<int32_t>;
using KitStringRef = KitRef<Core::String*>;

template <typename T>
inline bool kit_ref_bound(const KitRef<T>& r) {
  return r.object && r.get;
}
template <typename T>
inline bool kit_ref_same(const KitRef<T>& a, const KitRef<T>& b) {
  return a.object == b.object && a.get == b.get && a.set == b.set;
}
// The value through the reference (T{} when it is empty).
template <typename T>
inline T kit_ref_get(const KitRef<T>& r) {
  return kit_ref_bound(r) ? r.get(r.object) : T{};
}
// Writes the value when the reference has a setter.
template <typename T>
inline void kit_ref_set(const KitRef<T>& r, T value) {
  if (r.object && r.set) r.set(r.object, value);
}
template <typename T>
inline const void* kit_ref_key(const KitRef<T>& r) {
  return reinterpret_cast<const void*>(r.get);
}
template <typename T>
inline void kit_ref_attach(const KitRef<T>& r, const KitSlot& observer) {
  if (kit_ref_bound(r)) kit_attach_property_observer(observer, r.object, kit_ref_key(r));
}
template <typename T>
inline void kit_ref_detach(const KitRef<T>& r, const KitSlot& observer) {
  if (kit_ref_bound(r)) kit_detach_property_observer(observer, r.object, kit_ref_key(r));
}
// Posts every observer of the property; answers their number.
template <typename T>
inline uint32_t kit_ref_notify(const KitRef<T>& r) {
  return kit_ref_bound(r) ? kit_notify_property(r.object, kit_ref_key(r)) : 0;
}
// What binding does: the observer leaves the held reference, the new one is
// held and watched, and, when it is not empty, the observer is posted once.
template <typename T>
inline void kit_ref_bind(KitRef<T>& held, const KitRef<T>& next, const KitSlot& observer) {
  kit_ref_detach(held, observer);
  held = next;
  kit_ref_attach(held, observer);
  if (kit_ref_bound(held)) kit_post(observer, held.object);
}
template <typename T>
inline void kit_ref_mark(const KitRef<T>& r) {
  kit_mark(r.object);
}
