// Controls the menu pages that hold their own buttons build alike (the date
// and time page, the timers page): a button's four arrows and a switch row
// whose OK is a slot of its page; a category list's row by kind and a choice
// page's on mark.
#pragma once

#include <cstdint>

#include "tvapp/gui/kit/kit_signal.h"
#include "tvapp/gui/menus/menu_items.h"
#include "tvapp/gui/widgets/button.h"

namespace pagecontrols {

// Which of the button's arrows show: up, down, left, right.
void set_arrows(Button::ButtonClass* b, uint8_t up, uint8_t down, uint8_t left, uint8_t right);

// A switch row of `page` at `bounds` with `caption`, its OK the page's `on_ok`.
MenuItem::STBSubMenuSwitchItem* switch_row(XObject* page, const KitRect& bounds, Core::String* caption,
                                           KitSlotFn on_ok);

// A category list's row of `page`: a state row leading to choice page `id`
// (`choice`), else a sub-menu row leading to page `id`; null when none is made.
SkinBin::ButtonClass* category_row(XObject* page, bool choice, int32_t id);

// Moves a choice page's on mark from `marked` to `row` (none: no mark) and remembers it.
void move_mark(MenuItem::STBSubMenuSwitchItem*& marked, MenuItem::STBSubMenuSwitchItem* row);

}  // namespace pagecontrols
