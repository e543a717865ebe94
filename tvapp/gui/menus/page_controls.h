// Controls the menu pages that hold their own buttons build alike (the date
// and time page, the timers page): a button's four arrows and a switch row
// whose OK is a slot of its page; the category lists' rows (the picture and
// audio lists) and the choice pages' moving on mark.
#pragma once

#include <cstdint>

#include "tvapp/gui/kit/kit_signal.h"
#include "tvapp/gui/menus/menu.h"
#include "tvapp/gui/menus/menu_items.h"
#include "tvapp/gui/widgets/button.h"

namespace pagecontrols {

// Which of the button's arrows show: up, down, left, right.
void set_arrows(Button::ButtonClass* b, uint8_t up, uint8_t down, uint8_t left, uint8_t right);

// A switch row of `page` at `bounds` with `caption`, its OK the page's `on_ok`.
MenuItem::STBSubMenuSwitchItem* switch_row(XObject* page, const KitRect& bounds, Core::String* caption,
                                           KitSlotFn on_ok);

// A category list's row of `page` at `bounds` with `caption`: a state row
// opening choice `id` (`choice`), else a sub-menu row opening page `id`; OK
// is the page's NotifyOwner and a focus gain its NotifyFocus.
SkinBin::ButtonClass* list_row(Menu::MenuClass* page, bool choice, int32_t id, const KitRect& bounds,
                               Core::String* caption);

// The on mark moved from `marked` to `row` (none: no mark), `marked` then naming `row`.
void move_mark(MenuItem::STBSubMenuSwitchItem*& marked, MenuItem::STBSubMenuSwitchItem* row);

}  // namespace pagecontrols
