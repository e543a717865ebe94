// The pressed key of an event: what a view's event slot asks of an event first.
#pragma once

#include "tvapp/gui/kit/kit_object.h"
#include "tvapp/gui/kit/kit_view.h"

// The key of a key-down event, else null (another kind of event, or a key let go).
inline Core::KeyEvent* kit_pressed_key(XObject* event) {
  auto* k = kit_as<Core::KeyEvent>(event, Core::KeyEventClass);
  return k && k->Down ? k : nullptr;
}
