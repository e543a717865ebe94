// The views the application root and its two views open that are not built
// yet: the find-channel dialog of the main screen and
// the programme manager. Until they are, each is a recording stand-in kit view (class names end in "(stand-in)"), kept
// in guiapp_pending.cpp: every operation called records its call in the journal of empty steps
// (platform/steps/step_journal.h) under the view's own name and does the least its callers rely on (a close signal, a
// focus, a timer). Building a view moves it from there into its own file.
#pragma once

#include <cstdint>

#include "tvapp/gui/app/persistent_data.h"
#include "tvapp/gui/kit/kit_effect.h"
#include "tvapp/gui/kit/kit_timer.h"
#include "tvapp/gui/kit/kit_view.h"

namespace Pending {
// Every other stand-in view: 300 x 200 at (0, 0) until placed, with the
// kit timer the real view owns (disabled), the last argument an operation
// gave it, and the keys it was handed (it passes every key on).
struct StandInView : Core::Group {
  int32_t value;
  int32_t keys;
  Core::Timer* timer;
  KitSlot signal;  // a signal of its own
};
}  // namespace Pending

// clang-format off
// The find-channel dialog, which no screen of the set opens: the screens test for it.
namespace FindChannel { extern KitClass FindChannelDlgClass; }
// clang-format on

// A new stand-in view of `cls` (one of the classes above), or null.
Pending::StandInView* StandIn_New(KitClass* cls, XObject* owner);
// Records operation `op` of a stand-in view with its argument (kept in `value`).
void StandIn_Op(Core::View* view, const char* op, int32_t arg = 0);
// The stand-in ends as the real view does: its modal view ends, else its
// close signal is posted.
void StandIn_Close(Core::View* view);
// The stand-in's name without " (stand-in)" ("Guide::SurfGuideMain").
const char* StandIn_Name(const XObject* object);
// The kit timer a stand-in view owns; null for a view that is no stand-in.
Core::Timer* StandIn_Timer(Core::View* view);
