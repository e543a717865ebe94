// Controls the menu pages build alike (page_controls.h).
#include "tvapp/gui/menus/page_controls.h"

namespace pagecontrols {

// Builds the rows and arrow settings that pages share, leaving placement of category rows and all
// adding to a group to the caller.
void set_arrows(Button::ButtonClass* b, uint8_t up, uint8_t down, uint8_t left, uint8_t right) {
  b->SetNavUp(up);
  b->SetNavDown(down);
  b->SetNavLeft(left);
  b->SetNavRight(right);
}

MenuItem::STBSubMenuSwitchItem* switch_row(XObject* page, const KitRect& bounds, Core::String* caption,
                                           KitSlotFn on_ok) {
  auto* r = static_cast<MenuItem::STBSubMenuSwitchItem*>(kit_new(&MenuItem::STBSubMenuSwitchItemClass, page));
  if (!r) return nullptr;
  kit_set_bounds(r, bounds);
  r->SetCaption(caption);
  // The slot is bound to the page, so on_ok runs on the page and not on the row.
  r->OnActivate = kit_slot(page, on_ok);
  return r;
}

// Both row kinds return as their common button base; id becomes a ChoiceId or a PageId, and a
// failed creation gives nullptr.
SkinBin::ButtonClass* category_row(XObject* page, bool choice, int32_t id) {
  if (choice) {
    auto* s = static_cast<MenuItem::SubMenuStateItem*>(kit_new(&MenuItem::SubMenuStateItemClass, page));
    if (s) s->ChoiceId = id;
    return s;
  }
  auto* s = static_cast<MenuItem::SubMenuItem*>(kit_new(&MenuItem::SubMenuItemClass, page));
  if (s) s->PageId = id;
  return s;
}

// Updates the caller's pointer too; a null row just clears the mark, and the same row is never
// switched off first.
void move_mark(MenuItem::STBSubMenuSwitchItem*& marked, MenuItem::STBSubMenuSwitchItem* row) {
  if (marked && marked != row) marked->OnSetOn(0);
  if (row) row->OnSetOn(1);
  marked = row;
}

}  // namespace pagecontrols
