// Controls the menu pages build alike (page_controls.h).
#include "tvapp/gui/menus/base/page_controls.h"

#include "gui_dialog_skin.h"
#include "tvapp/gui/menupage/menu.h"
#include "widget_skin.h"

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

SkinBin::Button* value_button(XObject* page, const KitRect& bounds, uint32_t fill, uint32_t ink, bool selected_too,
                              Core::String* caption, KitSlotFn on_ok) {
  auto* b = static_cast<SkinBin::Button*>(kit_new(&SkinBin::ButtonTemplateClass, page));
  if (!b) return nullptr;
  kit_set_bounds(b, bounds);
  b->SetColorNormal(fill);
  b->SetColorFocused(fill);
  if (selected_too) b->SetColorSelected(fill);
  b->SetTextColorNormal(ink);
  b->SetTextColorFocused(ink);
  if (selected_too) b->SetTextColorSelected(ink);
  b->SetFrameNormal(&kDialogButtonFrame);
  b->SetFrameFocused(&kDialogButtonFrame);
  b->SetFrameSelected(&kDialogButtonFrame);
  b->SetCaptionAlignment(1);
  if (caption) b->SetCaption(caption);
  b->OnActivate = kit_slot(page, on_ok);
  return b;
}

Views::Text* value_label(XObject* page, const KitRect& bounds, Core::String* caption, uint32_t ink) {
  Views::Text* t = kit_text_view(page, bounds, &kSkinBook20, caption);
  kit_text_set_colour(t, ink);
  return t;
}

SkinBin::ButtonClass* category_row(XObject* list, SkinBin::Navigator* navigator, int32_t index, int32_t count,
                                   bool choice, int32_t id, Core::String* caption, int32_t right) {
  SkinBin::ButtonClass* row = nullptr;
  if (choice) {
    auto* s = static_cast<MenuItem::SubMenuStateItem*>(kit_new(&MenuItem::SubMenuStateItemClass, list));
    if (s) s->ChoiceId = id;
    row = s;
  } else {
    auto* s = static_cast<MenuItem::SubMenuItem*>(kit_new(&MenuItem::SubMenuItemClass, list));
    if (s) s->PageId = id;
    row = s;
  }
  if (!row) return nullptr;
  const int32_t top = 10 + 30 * index;
  kit_set_bounds(row, {12, top, right, top + 30});
  row->SetCaption(caption);
  set_arrows(row, index > 0, index + 1 < count, 1, 1);
  row->Navigator = navigator;
  row->OnActivate = kit_slot(list, Menu::Menu_NotifyOwner);
  row->OnFocus = kit_slot(list, Menu::Menu_NotifyFocus);
  return row;
}

void move_mark(MenuItem::STBSubMenuSwitchItem*& marked, MenuItem::STBSubMenuSwitchItem* row) {
  if (marked && marked != row) marked->OnSetOn(0);
  if (row) row->OnSetOn(1);
  marked = row;
}

}  // namespace pagecontrols
