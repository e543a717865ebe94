// Stand-in of the menu's cycling row (cycling_menu_item_standin.h).
#include "tvapp/gui/dialogs/cycling_menu_item_standin.h"

#include "gui_dialog_skin.h"
#include "tvapp/gui/widgets/widget_class.h"

namespace MenuItem {

namespace {

// Gives a cycling row its look at construction: the class is derived from the skin's row template
// and has row_init as its Init, which sets colours, frames and arrows. The normal and selected
// states get a null frame, leaving the focused state with the one bitmap.
void row_init(XObject* self) {
  auto* r = static_cast<CyclingMenuItem*>(self);
  r->SetColorFocused(kCyclingRowFocusedColour);
  r->SetFrameNormal(nullptr);
  r->SetFrameFocused(&kDialogCyclingRowFocus);
  r->SetFrameSelected(nullptr);
  r->SetTextColorFocused(kCyclingRowFocusedText);
  r->SetTextColorNormal(kCyclingRowText);
  r->SetTextColorSelected(kCyclingRowText);
  r->SetNavLeft(1);
  r->SetNavRight(0);
}

}  // namespace

SkinBin::ButtonClassKitClass CyclingMenuItemClass = widget_class<SkinBin::ButtonClassKitClass>(
    "MenuItem::CyclingMenuItem", &SkinBin::CyclingMenuItemClass, sizeof(CyclingMenuItem),
    [](SkinBin::ButtonClassKitClass& c) { c.Init = row_init; });

}  // namespace MenuItem
