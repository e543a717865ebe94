// Recording stand-in views: a kit view of a class whose name ends in " (stand-in)" that records every operation
// called on it in the journal of empty steps (platform/steps/step_journal.h) under the view's own name and does the
// least its callers rely on (a close signal, a focus, a timer). The views not built yet are such views
// (guiapp_pending.h), and built code records its steps on a view through them (`StandIn_Op`).
#pragma once

#include <cstdint>

#include "tvapp/gui/kit/kit_effect.h"
#include "tvapp/gui/kit/kit_object.h"
#include "tvapp/gui/kit/kit_timer.h"
#include "tvapp/gui/kit/kit_view.h"

namespace Pending {
// A stand-in view: 300 x 200 at (0, 0) until placed, with the kit timer the
// real view owns (disabled), the last argument an operation gave it, and the
// keys it was handed (it passes every key on).
struct StandInView : Core::Group {
  int32_t value;
  int32_t keys;
  Core::Timer* timer;
  KitSlot signal;  // a signal of its own
};

// The class operations of every stand-in view.
void StandInInit(XObject* self);
void StandInMark(XObject* self);
int32_t StandInHandle(XObject* self, XObject* event);

// The class of a stand-in view named `name` (ending in " (stand-in)").
constexpr KitClass StandInClass(const char* name) {
  return widget_class<KitClass>(name, &Core::GroupClass, sizeof(StandInView), [](KitClass& c) {
    c.Init = StandInInit;
    c.Mark = StandInMark;
    c.HandleEvent = StandInHandle;
  });
}
}  // namespace Pending

// A new stand-in view of `cls` (a class of Pending::StandInClass), or null.
Pending::StandInView* StandIn_New(KitClass* cls, XObject* owner);
// Records operation `op` of a view with its argument (kept in `value` of a stand-in view).
void StandIn_Op(Core::View* view, const char* op, int32_t arg = 0);
// The stand-in ends as the real view does: its modal view ends, else its
// close signal is posted.
void StandIn_Close(Core::View* view);
// The view's class name without " (stand-in)" ("Guide::SurfGuideMain").
const char* StandIn_Name(const XObject* object);
// The kit timer a stand-in view owns; null for a view that is no stand-in.
Core::Timer* StandIn_Timer(Core::View* view);
