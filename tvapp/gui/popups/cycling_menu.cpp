// The quick pop-up base (cycling_menu.h).
#include "tvapp/gui/popups/cycling_menu.h"

#include <algorithm>
#include <array>

#include "gui_dialog_skin.h"
#include "tvapp/gui/app/gui_events.h"
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/dialogs/dialog_common.h"
#include "tvapp/gui/kit/kit_forms.h"
#include "tvapp/gui/widgets/base/widget_class.h"

namespace CyclingMenu {

namespace {

// The keys that remove the pop-up and then do at its owner what they always do.
constexpr std::array<uint16_t, 30> kPassingKeys = {
    kKeyMenu,    kKeyDigit0, kKeyDigit1,  kKeyDigit2, kKeyDigit3, kKeyDigit4, kKeyDigit5,    kKeyDigit6,
    kKeyDigit7,  kKeyDigit8, kKeyDigit9,  kKeyFav1,   kKeyFav2,   kKeyFav3,   kKeyChannelUp, kKeyChannelDown,
    kKeyPicture, kKeyClear,  kKeyTv,      kKeyGuide,  kKeyPip,    kKeyAudio,  kKeyMusic,     kKeyCaption,
    kKeyView,    kKeyInfo,   kKeyConnect, kKeyInput,  kKeySwap,   kKeyPhoto};

// The list includes keys that open pop-ups built on this base, such as CAPTION and the FAV keys. A
// pop-up that wants such a key for itself must handle it before calling the base handler.
bool passes(uint16_t code) {
  return code == kKeySleep || std::find(kPassingKeys.begin(), kPassingKeys.end(), code) != kPassingKeys.end();
}

}  // namespace

void CyclingMenu::AddItem(Core::View* row) {
  if (row) kit_group_add(this, row);
}

// The timer is stopped before the removal, so that it cannot run out on a pop-up that has already
// left its owner.
void Close(SkinBin::DialogBox* popup) {
  kit_timer_enable(popup->InactivityTimer, 0);
  dialogs::remove_from_owner(popup);
}

// Returns null when the row cannot be made, so callers that keep the result must test it. Row 1 of
// 3 with width 170 gets y = 10 + 40 * 1 = 50, bounds {10, 50, 180, 90} and both arrows.
MenuItem::CyclingMenuItem* add_row(SkinBin::DialogBox* popup, int32_t index, int32_t count, int32_t width,
                                   Core::String* caption, KitSlotFn activated, SkinBin::Navigator* navigator) {
  auto* r = static_cast<MenuItem::CyclingMenuItem*>(kit_new(&MenuItem::CyclingMenuItemClass, popup));
  if (!r) return nullptr;
  const int32_t y = kRowTop + kRowHeight * index;
  kit_set_bounds(r, {kRowLeft, y, kRowLeft + width, y + kRowHeight});
  r->SetCaption(caption);
  r->OnActivate = kit_slot(popup, activated);
  r->Navigator = navigator;
  r->SetNavDown(index < count - 1 ? 1 : 0);
  r->SetNavUp(index > 0 ? 1 : 0);
  r->FirstRow = index == 0 ? 1 : 0;
  return r;
}

int32_t row_count(SkinBin::DialogBox* popup) {
  int32_t n = 0;
  for (Core::View* c = popup->first; c; c = c->next) n += kit_is(c, &MenuItem::CyclingMenuItemClass) ? 1 : 0;
  return n;
}

// `index` counts down on cycling rows only; other children are skipped. A negative index or one
// past the last row gives null.
MenuItem::CyclingMenuItem* row_at(SkinBin::DialogBox* popup, int32_t index) {
  for (Core::View* c = popup->first; c; c = c->next) {
    if (!kit_is(c, &MenuItem::CyclingMenuItemClass)) continue;
    if (index-- == 0) return static_cast<MenuItem::CyclingMenuItem*>(c);
  }
  return nullptr;
}

// Counts the same way as row_at, so for a row of this pop-up the two are inverses.
int32_t row_index(SkinBin::DialogBox* popup, const Core::View* row) {
  int32_t i = 0;
  for (Core::View* c = popup->first; c; c = c->next) {
    if (!kit_is(c, &MenuItem::CyclingMenuItemClass)) continue;
    if (c == row) return i;
    ++i;
  }
  return -1;
}

// Neither test looks at row numbers: each asks for a focusable neighbour of the current focus,
// direction 0 towards the first row and 1 towards the last.
bool on_first_row(SkinBin::DialogBox* popup) { return kit_next_focusable(popup, 0) == nullptr; }
bool on_last_row(SkinBin::DialogBox* popup) { return kit_next_focusable(popup, 1) == nullptr; }

// Sets the common look. The size is only a default: the caption pop-up sets 190 by 140 for itself,
// and the favourites pop-up also replaces the background and the panel.
void CyclingMenu::Init(XObject* self) {
  auto* p = static_cast<CyclingMenu*>(self);
  p->OnSetBackgroundColor(kPopupBackground);
  p->Opacity = kPopupOpacity;
  p->SetTitleVisible(0);
  p->SetMessageVisible(0);
  p->SetFrameVisible(0);
  p->OnSetTitleBarFrame(nullptr);
  p->OnSetPanelFrame(&kDialogPopupPanel);
  p->OnSetFrame(nullptr);
  kit_timer_set(p->InactivityTimer, kPopupTimeoutMs, 0);
  p->SetTimeout(kPopupTimeoutMs);
  kit_set_bounds(p, {0, 0, 250, 290});
}

int32_t CyclingMenu::HandleEvent(XObject* self, XObject* event) {
  auto* p = static_cast<SkinBin::DialogBox*>(self);
  if (auto* k = kit_as<Core::KeyEvent>(event, Core::KeyEventClass)) {
    // Key releases go on to the owner and never close the pop-up.
    if (!k->Down) return kit_pass_to_owner(self, event);
    if (k->Code == kKeyLeft) {
      Close(p);
      return 1;
    }
    if (passes(k->Code)) {
      // The owner is read before Close, which takes the pop-up out of it. The key is handed over
      // after that, so the owner acts on it with the pop-up already gone. Left, above, is consumed
      // and never reaches the owner.
      XObject* owner = kit_owner(p);
      Close(p);
      kit_hand_to(owner, event);
      return 1;
    }
  }
  return ::DialogBox::DialogBoxClass::HandleEvent(self, event);
}

::DialogBox::DialogBoxKitClass CyclingMenuClass = widget_class<::DialogBox::DialogBoxKitClass>(
    "CyclingMenu::CyclingMenu", &SkinBin::DialogBoxClass, sizeof(CyclingMenu), [](::DialogBox::DialogBoxKitClass& c) {
      c.Init = CyclingMenu::Init;
      c.HandleEvent = CyclingMenu::HandleEvent;
    });

}  // namespace CyclingMenu
