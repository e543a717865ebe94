// What the dialogs' units share: their stored texts, a timer's restart, and
// the removal of a view from its owner (the pressed key of an event is the
// kit's kit_pressed_key, included here).
#pragma once

#include <cstdint>

#include "gui_dialog_texts.h"
#include "tvapp/gui/kit/kit_keys.h"
#include "tvapp/gui/kit/kit_string.h"
#include "tvapp/gui/kit/kit_timer.h"
#include "tvapp/gui/kit/kit_view.h"

namespace dialogs {

inline Core::String* text(uint32_t index) { return kit_text({&kDialogTexts, index}); }

// Off and on again: the timer's first expiry counts from now.
inline void restart(Core::Timer* timer) {
  kit_timer_enable(timer, 0);
  kit_timer_enable(timer, 1);
}

// Removes the view from its owner: the owner's remove method when it set one
// as the view's close slot (signalled at once, the view as sender: the main
// screen forgets its pop-up there), then from its group if it still hangs in one.
void remove_from_owner(Core::View* view);

}  // namespace dialogs
