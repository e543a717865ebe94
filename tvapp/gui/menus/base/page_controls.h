// Controls the menu pages that hold their own buttons build alike (the date
// and time page, the timers page): a button's four arrows, a switch row
// whose OK is a slot of its page, their value buttons and captions; a
// category list's row whole (every category list) and a choice page's on
// mark.
#pragma once

#include <cstdint>

#include "tvapp/gui/kit/kit_signal.h"
#include "tvapp/gui/kit/kit_views.h"
#include "tvapp/gui/menupage/menu_items.h"
#include "tvapp/gui/widgets/base/button.h"
#include "tvapp/gui/widgets/base/skin_button.h"

namespace pagecontrols {

// Which of the button's arrows show: up, down, left, right.
void set_arrows(Button::ButtonClass* b, uint8_t up, uint8_t down, uint8_t left, uint8_t right);

// A switch row of `page` at `bounds` with `caption`, its OK the page's `on_ok`.
MenuItem::STBSubMenuSwitchItem* switch_row(XObject* page, const KitRect& bounds, Core::String* caption,
                                           KitSlotFn on_ok);

// Row `index` of the `count` rows of a category list: a state row leading to
// choice page `id` (`choice`), else a sub-menu row leading to page `id`, 30
// high from y 10 at x 12 to `right`, with `caption`, its arrows (up but on the
// first, down but on the last, left and right), the list's navigator, its OK
// telling the list's owner and its focus the list; null when none is made.
SkinBin::ButtonClass* category_row(XObject* list, SkinBin::Navigator* navigator, int32_t index, int32_t count,
                                   bool choice, int32_t id, Core::String* caption, int32_t right = 287);

// A value button of the clock's pages (the date and time page, the timers
// page): `fill` its face normal and focused, `ink` its caption normal and
// focused (selected too when `selected_too`), the dialogs' button frame in
// every state, the caption centred (and set when given), its OK the page's
// `on_ok`; null when none is made.
SkinBin::Button* value_button(XObject* page, const KitRect& bounds, uint32_t fill, uint32_t ink, bool selected_too,
                              Core::String* caption, KitSlotFn on_ok);
// A caption of those pages over their buttons: the 20-pixel book face in `ink`.
Views::Text* value_label(XObject* page, const KitRect& bounds, Core::String* caption, uint32_t ink);

// Moves a choice page's on mark from `marked` to `row` (none: no mark) and remembers it.
void move_mark(MenuItem::STBSubMenuSwitchItem*& marked, MenuItem::STBSubMenuSwitchItem* row);

}  // namespace pagecontrols
