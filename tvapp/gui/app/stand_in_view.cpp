// Recording stand-in views (see stand_in_view.h).
#include "tvapp/gui/app/stand_in_view.h"

#include <set>
#include <string>

#include "platform/steps/step_journal.h"
#include "tvapp/gui/kit/kit_keys.h"

using steps::step;

namespace {

constexpr char kSuffix[] = " (stand-in)";

// The step's name, kept for the journal (which holds the pointer).
const char* op_name(const XObject* object, const char* op) {
  // Set nodes do not move when others are inserted, so each returned pointer stays valid, and a
  // repeated name reuses its entry.
  static std::set<std::string> names;
  return names.insert(std::string(StandIn_Name(object)) + "::" + op).first->c_str();
}

}  // namespace

void Pending::StandInInit(XObject* self) {
  auto* v = static_cast<Pending::StandInView*>(self);
  v->bounds = {0, 0, 300, 200};
  v->timer = kit_timer(self, 0, 0, KitSlot{});
}

void Pending::StandInMark(XObject* self) {
  auto* v = static_cast<Pending::StandInView*>(self);
  kit_mark(v->timer);
  kit_mark(v->signal.receiver);
}

int32_t Pending::StandInHandle(XObject* self, XObject* event) {
  Core::KeyEvent* k = kit_pressed_key(event);
  if (k) {
    ++static_cast<Pending::StandInView*>(self)->keys;
    step(op_name(self, "HandleEvent"), k->Code);
    return 0;
  }
  if (kit_is(event, &Core::EventClass)) step(op_name(self, "HandleEvent"), 0u);
  return 0;
}

const char* StandIn_Name(const XObject* object) {
  // One shared buffer: the next call overwrites the text, so callers must copy what they keep.
  static std::string name;
  name = object ? object->header.cls->name : "";
  if (name.size() > sizeof(kSuffix) - 1 &&
      name.compare(name.size() - (sizeof(kSuffix) - 1), std::string::npos, kSuffix) == 0) {
    name.resize(name.size() - (sizeof(kSuffix) - 1));
  }
  return name.c_str();
}

Pending::StandInView* StandIn_New(KitClass* cls, XObject* owner) {
  auto* v = static_cast<Pending::StandInView*>(kit_new(cls, owner));
  if (v) step(op_name(v, "Create"));
  return v;
}

void StandIn_Op(Core::View* view, const char* op, int32_t arg) {
  if (!view) return;
  step(op_name(view, op), static_cast<uint32_t>(arg));
  // The Init comparison guards the cast: other groups lack the `value` field.
  if (kit_is(view, &Core::GroupClass) && view->header.cls->Init == Pending::StandInInit)
    static_cast<Pending::StandInView*>(view)->value = arg;
}

void StandIn_Close(Core::View* view) {
  if (!view) return;
  step(op_name(view, "Close"));
  if (view->modal) {
    kit_modal_end(view);
  } else {
    kit_post(view->closed, view);
  }
}

Core::Timer* StandIn_Timer(Core::View* view) {
  if (!view || !kit_is(view, &Core::GroupClass) || view->header.cls->Init != Pending::StandInInit) return nullptr;
  return static_cast<Pending::StandInView*>(view)->timer;
}
