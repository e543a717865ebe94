// The kit's object runtime and its collector.
#include "tvapp/gui/kit/kit_object.h"

#include <cstdlib>
#include <vector>

#include "tvapp/gui/kit/kit_view.h"

// Creates kit objects, threads them on one global list and frees those a mark-and-sweep pass does
// not reach. kit_new_sized links an object at the head of g_objects before its Init runs, and it
// stays there until kit_collect finds it unmarked. Marking pushes objects on g_mark_stack, and
// running their Mark slots pushes what they refer to. Survivors keep the mark bit through the
// whole sweep, because kit_dying reads it, and lose it at the end.
KitClass XObjectClass = widget_class<KitClass>("XObject", nullptr, sizeof(XObject));

namespace {

XObject* g_objects = nullptr;  // newest first
uint32_t g_count = 0;
XObject* g_roots[kKitRootSlots] = {};
std::vector<KitClass*> g_shared_classes;
std::vector<XObject*> g_mark_stack;

// Each level writes its class into the header after its base has run, so an Init sees its own
// class there and the last write leaves the object's real class.
void run_init(XObject* o, const KitClass* cls) {
  if (cls->base) run_init(o, cls->base);
  o->header.cls = cls;
  if (cls->Init) cls->Init(o);
}

void run_reinit(XObject* o, const KitClass* cls) {
  if (cls->base) run_reinit(o, cls->base);
  if (cls->ReInit) cls->ReInit(o);
}

void run_mark(XObject* o, const KitClass* cls) {
  if (cls->base) run_mark(o, cls->base);
  if (cls->Mark) cls->Mark(o);
}

// Done from the object's own class back to the base, the header showing
// the class whose Done runs.
void run_done(XObject* o) {
  for (const KitClass* cls = o->header.cls; cls; cls = cls->base) {
    o->header.cls = cls;
    if (cls->Done) cls->Done(o);
  }
}

}  // namespace

XObject* kit_new_sized(KitClass* cls, XObject* owner, uint32_t extra) {
  if (!cls || cls->size < sizeof(XObject)) return nullptr;
  XObject* o = static_cast<XObject*>(std::calloc(1, cls->size + extra));
  if (!o) return nullptr;
  o->header.owner = owner;
  o->header.next = g_objects;
  g_objects = o;
  ++g_count;
  run_init(o, cls);
  // Has to follow run_init: until then header.cls is null and kit_is would answer 0.
  if (owner && kit_is(o, &Core::ViewClass) && kit_is(owner, &Core::GroupClass)) {
    kit_group_add(static_cast<Core::Group*>(owner), static_cast<Core::View*>(o));
  }
  return o;
}

XObject* kit_new(KitClass* cls, XObject* owner) { return kit_new_sized(cls, owner, 0); }

int kit_is(const XObject* object, const KitClass* cls) {
  if (!object) return 0;
  for (const KitClass* c = object->header.cls; c; c = c->base) {
    if (c == cls) return 1;
  }
  return 0;
}

XObject* kit_cast(XObject* object, const KitClass* cls) { return kit_is(object, cls) ? object : nullptr; }

XObject* kit_shared(KitClass* cls) {
  if (!cls) return nullptr;
  // A failed creation leaves `shared` null and the class unlisted, so the next call tries again,
  // and a class is listed once per instance made.
  if (!cls->shared) {
    cls->shared = kit_new(cls, nullptr);
    if (cls->shared) g_shared_classes.push_back(cls);
  }
  return cls->shared;
}

void kit_reinit_all() {
  for (XObject* o = g_objects; o; o = o->header.next) run_reinit(o, o->header.cls);
}

int kit_add_root(XObject* object) {
  // The search for a duplicate comes first, so adding an object twice takes one slot and a single
  // removal undoes both.
  for (XObject*& slot : g_roots) {
    if (slot == object) return 0;
  }
  for (XObject*& slot : g_roots) {
    if (!slot) {
      slot = object;
      return 0;
    }
  }
  return -1;
}

void kit_remove_root(XObject* object) {
  for (XObject*& slot : g_roots) {
    if (slot == object) slot = nullptr;
  }
}

void kit_mark(XObject* object) {
  if (!object || (object->header.flags & kKitMarked)) return;
  // Set before the push, so an object is stacked once per collection and reference cycles end.
  object->header.flags |= kKitMarked;
  g_mark_stack.push_back(object);
}

uint32_t kit_collect() {
  for (XObject* root : g_roots) kit_mark(root);
  for (KitClass* cls : g_shared_classes) kit_mark(cls->shared);
  kit_signals_mark();
  kit_views_mark();
  while (!g_mark_stack.empty()) {
    XObject* o = g_mark_stack.back();
    g_mark_stack.pop_back();
    run_mark(o, o->header.cls);
  }
  // The dead leave the list first, so that what a Done does sees only the
  // living in it; the owner of a survivor that dies is forgotten.
  XObject* dead = nullptr;
  // `link` addresses the pointer that leads to the current object, so unlinking the head needs no
  // special case.
  XObject** link = &g_objects;
  while (XObject* o = *link) {
    if (o->header.flags & kKitMarked) {
      link = &o->header.next;
      continue;
    }
    *link = o->header.next;
    o->header.next = dead;
    dead = o;
    --g_count;
  }
  if (!dead) {
    // A bit left set would make the next kit_mark skip the object and never trace its references.
    for (XObject* o = g_objects; o; o = o->header.next) o->header.flags &= ~kKitMarked;
    return 0;
  }
  for (XObject* o = g_objects; o; o = o->header.next) {
    if (o->header.owner && !(o->header.owner->header.flags & kKitMarked)) o->header.owner = nullptr;
  }
  kit_views_sweep(dead);
  // All Done slots run before anything is freed, so a Done can still read another dead object.
  for (XObject* o = dead; o; o = o->header.next) {
    run_done(o);
    o->header.flags |= kKitDoneRun;
  }
  // After the Done slots, so that nothing they did keeps a pointer to the dead.
  for (XObject*& slot : g_roots) {
    if (kit_dying(slot)) slot = nullptr;
  }
  kit_signals_sweep();
  kit_timers_sweep();
  uint32_t freed = 0;
  while (dead) {
    XObject* next = dead->header.next;
    std::free(dead);
    dead = next;
    ++freed;
  }
  for (XObject* o = g_objects; o; o = o->header.next) o->header.flags &= ~kKitMarked;
  return freed;
}

uint32_t kit_object_count() { return g_count; }

// Compares addresses without reading `object`; one being swept has already left the list and
// answers 0.
int kit_alive(const XObject* object) {
  for (XObject* o = g_objects; o; o = o->header.next) {
    if (o == object) return 1;
  }
  return 0;
}

void kit_forget_roots() {
  for (XObject*& slot : g_roots) slot = nullptr;
  for (KitClass* cls : g_shared_classes) cls->shared = nullptr;
  g_shared_classes.clear();
}
