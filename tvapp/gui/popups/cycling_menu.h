// The quick pop-up base `CyclingMenu::CyclingMenu`: a small skinned dialog
// (background 0xFF3E3F41, opacity 240, no title, message line or frame,
// the pop-up panel bitmap) that closes itself 5,000 ms after the last key.
// Up and Down move between its rows without wrap, Left removes it, the keys
// that open something else remove it and then reach its owner, and every
// other key is the dialog base's (Right and key 44 consumed, the volume,
// mute, recall and freeze keys passed on with the pop-up kept open). OK is
// the focused row's: the row signals its activation slot. The pop-ups'
// rows are the menu's cycling rows (../menupage/menu_items.h). GUI
// thread only.
#pragma once

#include <cstdint>

#include "tvapp/gui/menupage/menu_items.h"
#include "tvapp/gui/widgets/base/skin_button.h"
#include "tvapp/gui/widgets/looks/skin_dialog.h"

namespace CyclingMenu {

struct CyclingMenu : SkinBin::DialogBox {
  // Adds a row made at run time as a child of the pop-up.
  void AddItem(Core::View* row);

  // The class slots its table binds (the key handling the pop-ups' own handlers end in).
  static void Init(XObject* self);
  static int32_t HandleEvent(XObject* self, XObject* event);
};
extern ::DialogBox::DialogBoxKitClass CyclingMenuClass;

inline constexpr uint32_t kPopupBackground = 0xFF3E3F41;
inline constexpr uint8_t kPopupOpacity = 240;
inline constexpr int32_t kPopupTimeoutMs = 5000;
inline constexpr int32_t kRowLeft = 10, kRowTop = 10, kRowHeight = 40;

// Stops the pop-up's timer and removes it from its owner.
void Close(SkinBin::DialogBox* popup);
// A cycling row of `popup` at row `index` (x 10, y 10 + 40 index, `width`
// wide, 40 high), its caption, activation slot, the navigator and the arrows
// of its place among `count` rows (down on all but the last, up on all but
// the first; the first row's first-row flag).
MenuItem::CyclingMenuItem* add_row(SkinBin::DialogBox* popup, int32_t index, int32_t count, int32_t width,
                                   Core::String* caption, KitSlotFn activated, SkinBin::Navigator* navigator);
// The index of `row` among the pop-up's cycling rows, -1 when it is none of them.
int32_t row_index(SkinBin::DialogBox* popup, const Core::View* row);
// The pop-up's cycling rows in adding order.
int32_t row_count(SkinBin::DialogBox* popup);
MenuItem::CyclingMenuItem* row_at(SkinBin::DialogBox* popup, int32_t index);
// Whether the focused row is the first or the last focusable row.
bool on_first_row(SkinBin::DialogBox* popup);
bool on_last_row(SkinBin::DialogBox* popup);

}  // namespace CyclingMenu
