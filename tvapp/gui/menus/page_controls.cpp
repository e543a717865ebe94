// Controls the menu pages build alike (page_controls.h).
#include "tvapp/gui/menus/page_controls.h"

namespace pagecontrols {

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
  r->OnActivate = kit_slot(page, on_ok);
  return r;
}

}  // namespace pagecontrols
