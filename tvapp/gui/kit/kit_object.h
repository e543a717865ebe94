// The GUI kit's object model: classes described by descriptors whose first
// virtual slots are Init, ReInit, Done and Mark, objects made by class with
// an owner, class tests and checked casts, one shared instance per class
// on request, and the mark-and-sweep collector that frees what neither the
// root set (16 slots), the shared instances, the posted signals nor the
// kit root's view tree reaches. Only the GUI thread uses the kit.
//
// Every object begins with the fixed 16-byte header. Init runs from the
// base class down to the object's own class, Done from its own class back
// up; ReInit and Mark run from the base down. A class leaves a slot it does
// not define empty; the view slots (kit_view.h) are inherited.
#pragma once

#include <cstdint>

struct XObject;
struct KitEvent;
struct KitCanvas;
struct KitRect;

using KitInitFn = void (*)(XObject* self);
using KitMarkFn = void (*)(XObject* self);

struct KitClass {
  const char* name;
  const KitClass* base;
  uint32_t size;  // of the whole object, header included
  KitInitFn Init;
  KitInitFn ReInit;
  KitInitFn Done;
  KitMarkFn Mark;
  // View slots, taken from the nearest class that defines them.
  void (*Draw)(XObject* self, KitCanvas* canvas);
  int32_t (*HandleEvent)(XObject* self, XObject* event);
  int32_t (*DispatchEvent)(XObject* self, XObject* event);
  int32_t (*BroadcastEvent)(XObject* self, XObject* event);
  // The shared instance of the class (kit_shared), held by the kit.
  XObject* shared;
  // View slots a class may add after the others (inherited like them): the
  // bounds change (kit_set_bounds; the kit's own move without one) and the
  // focus change, called when the view joins (1) or leaves (0) the root's
  // chain of focused views.
  void (*SetBounds)(XObject* self, const KitRect* bounds);
  int32_t (*OnFocusChanged)(XObject* self, uint8_t focused);
};

// The header every object starts with.
struct KitObjectHeader {
  const KitClass* cls;
  XObject* next;   // the kit's list of every object
  XObject* owner;  // the owner it was made with (not a reference the collector follows)
  uint32_t flags;  // kKitMarked, kKitDoneRun
};
static_assert(sizeof(KitObjectHeader) == 16, "the kit's object header is 16 bytes");

inline constexpr uint32_t kKitMarked = 1;
inline constexpr uint32_t kKitDoneRun = 2;
inline constexpr uint32_t kKitRootSlots = 16;

struct XObject {
  KitObjectHeader header;
};

// The base of every class.
extern KitClass XObjectClass;

// A new object of `cls` (zeroed, Init run base first), owned by `owner`; a
// view made with a group as owner is added to it as its topmost child.
// Null when memory runs out.
XObject* kit_new(KitClass* cls, XObject* owner);
// An object of `cls` with `extra` bytes after its fields (strings).
XObject* kit_new_sized(KitClass* cls, XObject* owner, uint32_t extra);
// 1 when `object` is of `cls` or a class derived from it (0 for null).
int kit_is(const XObject* object, const KitClass* cls);
// `object` when it is of `cls`, else null.
XObject* kit_cast(XObject* object, const KitClass* cls);
template <typename T>
T* kit_as(XObject* object, const KitClass& cls) {
  return static_cast<T*>(kit_cast(object, &cls));
}
// The one shared instance of `cls`, made on the first call and kept alive.
XObject* kit_shared(KitClass* cls);
// Runs ReInit on every live object (base first).
void kit_reinit_all();

// The root set: 0, or -1 when all 16 slots are taken. Removing an object
// not in the set does nothing.
int kit_add_root(XObject* object);
void kit_remove_root(XObject* object);

// Marks `object` live (a class's Mark slot calls it for every reference).
void kit_mark(XObject* object);
// One collection: marks from the root set, the shared instances, the posted
// signals and the kit root, then runs Done on every unmarked object and
// frees it. Answers the number of objects freed.
uint32_t kit_collect();
// The number of live objects (made and not yet freed).
uint32_t kit_object_count();
// Whether `object` is still one of the kit's live objects.
int kit_alive(const XObject* object);

// What the rest of the kit adds to marking and sweeping.
void kit_signals_mark();
void kit_signals_sweep();
void kit_timers_sweep();
void kit_views_mark();
void kit_views_sweep(XObject* dead);  // the dead, linked through their headers

// During a collection's sweep: whether `object` is about to be freed.
inline int kit_dying(const XObject* object) { return object && !(object->header.flags & kKitMarked); }
// Empties the root set and forgets the shared instances, so that the next
// collection frees what only they held (the program's end, a test's tear-down).
void kit_forget_roots();

// How a class is described: a descriptor of type `D` (KitClass, or a type
// derived from it that adds the operations of the class that introduced it)
// made from the class's name, base and size and the slots `define` sets;
// every slot it leaves empty is taken from the base. A definition whose
// slots are plain functions is made at compile time.
template <typename D>
constexpr D widget_class(const char* name, const KitClass* base, uint32_t size) {
  D d{};
  d.name = name;
  d.base = base;
  d.size = size;
  return d;
}
template <typename D, typename Define>
constexpr D widget_class(const char* name, const KitClass* base, uint32_t size, Define define) {
  D d = widget_class<D>(name, base, size);
  define(d);
  return d;
}

// A class's own operations beyond the kit's slots: a class that introduces
// operations describes itself (and every class derived from it) with a
// descriptor type derived from KitClass that adds them. The operation of an
// object is taken from the nearest class, from the object's own up to
// `top` (the class that introduced the descriptor type), that defines it;
// null when none does. `object` must be of class `top`.
template <typename D, typename F>
F kit_op(const XObject* object, F D::* op, const KitClass* top) {
  for (const KitClass* c = object ? object->header.cls : nullptr; c; c = c->base) {
    if (F f = static_cast<const D*>(c)->*op) return f;
    if (c == top) break;
  }
  return nullptr;
}
