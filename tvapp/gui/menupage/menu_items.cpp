// The menu rows.
#include "tvapp/gui/menupage/menu_items.h"

#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/menupage/menu.h"
#include "tvapp/gui/widgets/base/dialog_box.h"
#include "tvapp/gui/widgets/base/widget_class.h"
#include "widget_skin.h"

namespace MenuItem {

namespace {

using Kit = SkinBin::ButtonClassKitClass;

// Sets up the menu rows and decides what OK and RIGHT do on them. Each Init gives a row its size,
// frames and colours through a few shared helpers, and each key handler deals with its own cases
// before passing the event to a button base. RIGHT generally opens what lies behind a row that
// shows an arrow, while OK on the switch rows also keeps the page or dialog box around them from
// timing out. The class tables bind these functions and name the skin class each row builds on.
template <typename T>
T* row(XObject* self) {
  return static_cast<T*>(self);
}

// The pressed key's code, or 0 for any other event.
uint16_t pressed(XObject* event) {
  auto* key = kit_as<Core::KeyEvent>(event, Core::KeyEventClass);
  // A release gives 0 as well, so handlers that compare the code act once per press.
  return key && key->Down ? key->Code : 0;
}

void texts(SkinBin::ButtonClass* r) {
  r->SetTextColorFocused(kRowTextFocused);
  r->SetTextColorNormal(kRowTextNormal);
  r->SetTextColorSelected(kRowTextSelected);
}

// A sub-menu kind of row: its bounds, the amber focused fill, the sub-menu frame.
void sub_menu_row(SkinBin::ButtonClass* r, const KitRect& bounds, bool amber) {
  kit_set_bounds(r, bounds);
  // Without amber the focused colour of the row's class stays as it is.
  if (amber) r->SetColorFocused(kRowFocusedColor);
  r->SetFrameFocused(&kSkinSubMenuFrame);
  texts(r);
}

// The rows whose look draws its frame's centre over the background (the on/off, state and switch rows): the
// sub-menu frame's pale face would hide the amber fill there, so their focus is the amber bar of the other lists.
void centre_drawn_row(SkinBin::ButtonClass* r, const KitRect& bounds, bool amber) {
  sub_menu_row(r, bounds, amber);
  // Must come after sub_menu_row, which sets the sub-menu frame that this call replaces.
  r->SetFrameFocused(&kSkinRowFocusFrame);
}

// Restarts the inactivity timer of the page holding the row, or with
// `dialogs` of the dialog box holding it.
void restart_owner_timer(XObject* self, bool dialogs) {
  XObject* owner = kit_owner(self);
  // A page is tried first, and a dialog box only if the owner is no page. With any other owner
  // nothing happens.
  if (auto* page = kit_as<Menu::MenuClass>(owner, SkinBin::MenuClass)) {
    page->RestartTimer();
  } else if (dialogs) {
    if (auto* d = kit_as<DialogBox::DialogBoxClass>(owner, DialogBox::DialogBoxClassClass)) {
      // The same choice as MenuClass::RestartTimer: a running timer starts over, a stopped one is
      // switched on.
      if (d->InactivityTimer->enabled) {
        kit_timer_restart(d->InactivityTimer);
      } else {
        kit_timer_enable(d->InactivityTimer, 1);
      }
    }
  }
}

// The two switch rows and the input row: OK restarts the holder's timer
// first; RIGHT without the arrow is taken and does nothing.
int32_t switch_handle(XObject* self, XObject* event, bool dialogs) {
  auto* r = row<Button::ButtonClass>(self);
  const uint16_t code = pressed(event);
  // OK is not used up here: after the restart it still goes to the button handler below.
  if (code == kKeyEnter) restart_owner_timer(self, dialogs);
  // With the arrow shown, RIGHT also goes on to the button handler.
  if (code == kKeyRight && !r->RightArrow) return 1;
  return Button::ButtonClass::HandleEvent(self, event);
}

void stb_switch_parts(SkinBin::STBSubMenuSwitchItem* r) {
  // The switch pictures are set here in place of an amber fill, and the input row shares this
  // setup.
  centre_drawn_row(r, {0, 0, 180, 30}, false);
  r->OnSetOnBitmap(&kSkinStbSwitchOn);
  r->OnSetOffBitmap(&kSkinStbSwitchOff);
}

}  // namespace

void STBInputMenuSwitchItem::SetState(int32_t value) {
  State = value;
  // The switch shows the reverse of state 1: 1 turns it off, any other value (0 or 2, say) turns
  // it on. State keeps the value as given.
  OnSetOn(value == 1 ? 0 : 1);
}

int32_t MainMenuItem::HandleEvent(XObject* self, XObject* event) {
  auto* r = row<MainMenuItem>(self);
  // RIGHT acts like a choice of the row: it raises the slot that AddItem fills from the page's
  // OnItemSelect. Without the arrow the key goes to the base handler.
  if (pressed(event) == kKeyRight && r->RightArrow) {
    kit_raise(r->OnActivate, r);
    return 1;
  }
  return SkinBin::ButtonClassSTB::HandleEvent(self, event);
}

void MainMenuItem::Init(XObject* self) {
  auto* r = row<MainMenuItem>(self);
  // On a page AddItem replaces the width and keeps the height, so it is the 40 that sets the
  // distance to the next row.
  kit_set_bounds(r, {0, 0, 187, 40});
  r->SetFrameFocused(&kSkinMainMenuFrame);
  texts(r);
}

// The parent is the skin's class of the same name, which brings the look; this class adds the
// setup and the keys.
Kit MainMenuItemClass =
    widget_class<Kit>("MenuItem::MainMenuItem", &SkinBin::MainMenuItemClass, sizeof(MainMenuItem), [](Kit& c) {
      c.Init = MainMenuItem::Init;
      c.HandleEvent = MainMenuItem::HandleEvent;
    });

void SubMenuItem::Init(XObject* self) { sub_menu_row(row<SubMenuItem>(self), {0, 0, 230, 30}, true); }

int32_t SubMenuItem::HandleEvent(XObject* self, XObject* event) {
  auto* r = row<SubMenuItem>(self);
  if (pressed(event) == kKeyRight) {
    // RIGHT ends here even without an arrow, unlike on the main menu and state rows, where it then
    // goes to the base.
    if (r->RightArrow) kit_raise(r->OnActivate, r);
    return 1;
  }
  return ::Button::ButtonClass::HandleEvent(self, event);
}

Kit SubMenuItemClass =
    widget_class<Kit>("MenuItem::SubMenuItem", &SkinBin::SubMenuItemClass, sizeof(SubMenuItem), [](Kit& c) {
      c.Init = SubMenuItem::Init;
      c.HandleEvent = SubMenuItem::HandleEvent;
    });

// False: only a menu page's timer is restarted, not that of a dialog box.
int32_t SubMenuSwitchItem::HandleEvent(XObject* self, XObject* event) { return switch_handle(self, event, false); }

void SubMenuSwitchItem::Init(XObject* self) {
  auto* r = row<SubMenuSwitchItem>(self);
  centre_drawn_row(r, {0, 0, 180, 30}, true);
  // Four icons, on and off, each with and without the focus. Despite their names these calls are
  // setters that hand over a picture, not event handlers.
  r->OnSetOnIcon(&kSkinSwitchOn);
  r->OnSetOnFocusedIcon(&kSkinSwitchOnFocused);
  r->OnSetOffIcon(&kSkinSwitchOff);
  r->OnSetOffFocusedIcon(&kSkinSwitchOffFocused);
}

Kit SubMenuSwitchItemClass = widget_class<Kit>("MenuItem::SubMenuSwitchItem", &SkinBin::SubMenuSwitchItemClass,
                                               sizeof(SubMenuSwitchItem), [](Kit& c) {
                                                 c.Init = SubMenuSwitchItem::Init;
                                                 c.HandleEvent = SubMenuSwitchItem::HandleEvent;
                                               });

void CyclingMenuItem::Init(XObject* self) {
  auto* r = row<CyclingMenuItem>(self);
  r->SetColorFocused(kRowFocusedColor);
  // Only the focused state has a frame; null takes it away from the normal and selected states.
  r->SetFrameNormal(nullptr);
  r->SetFrameFocused(&kSkinRowFocusFrame);
  r->SetFrameSelected(nullptr);
  texts(r);
  r->SetNavLeft(1);
  r->SetNavRight(0);
}

// Binds no key handler of its own and sets no bounds, so whoever makes the row gives it its size.
Kit CyclingMenuItemClass = widget_class<Kit>("MenuItem::CyclingMenuItem", &SkinBin::CyclingMenuItemClass,
                                             sizeof(CyclingMenuItem), [](Kit& c) { c.Init = CyclingMenuItem::Init; });

int32_t SubMenuStateItem::HandleEvent(XObject* self, XObject* event) {
  auto* r = row<SubMenuStateItem>(self);
  // With the arrow RIGHT activates the row; without it the button handler gets the key.
  if (pressed(event) == kKeyRight && r->RightArrow) {
    kit_raise(r->OnActivate, r);
    return 1;
  }
  return ::Button::ButtonClass::HandleEvent(self, event);
}

void SubMenuStateItem::Init(XObject* self) {
  auto* r = row<SubMenuStateItem>(self);
  centre_drawn_row(r, {0, 0, 250, 30}, true);
  r->SetCaptionInset(8);
}

Kit SubMenuStateItemClass = widget_class<Kit>("MenuItem::SubMenuStateItem", &SkinBin::SubMenuStateItemClass,
                                              sizeof(SubMenuStateItem), [](Kit& c) {
                                                c.Init = SubMenuStateItem::Init;
                                                c.HandleEvent = SubMenuStateItem::HandleEvent;
                                              });

void STBSubMenuSwitchItem::Init(XObject* self) { stb_switch_parts(row<STBSubMenuSwitchItem>(self)); }

// True: this row can also sit in a dialog box, whose timer OK then restarts.
int32_t STBSubMenuSwitchItem::HandleEvent(XObject* self, XObject* event) { return switch_handle(self, event, true); }

Kit STBSubMenuSwitchItemClass = widget_class<Kit>("MenuItem::STBSubMenuSwitchItem", &SkinBin::STBSubMenuSwitchItemClass,
                                                  sizeof(STBSubMenuSwitchItem), [](Kit& c) {
                                                    c.Init = STBSubMenuSwitchItem::Init;
                                                    c.HandleEvent = STBSubMenuSwitchItem::HandleEvent;
                                                  });

void SystemInfoMenuItem::Init(XObject* self) {
  auto* r = row<SystemInfoMenuItem>(self);
  // Takes the plain sub-menu frame, not the focus bar of the switch and state rows.
  sub_menu_row(r, {0, 0, 250, 30}, true);
  r->SetCaptionAlignment(1);
}

// The parent is the skin's sub-menu class, not MenuItem::SubMenuItemClass, so SubMenuItem's RIGHT
// handling is not in its chain. The page remembers this row in a field of its own.
Kit SystemInfoMenuItemClass =
    widget_class<Kit>("MenuItem::SystemInfoMenuItem", &SkinBin::SubMenuItemClass, sizeof(SystemInfoMenuItem),
                      [](Kit& c) { c.Init = SystemInfoMenuItem::Init; });

int32_t STBInputMenuSwitchItem::HandleEvent(XObject* self, XObject* event) {
  auto* r = row<STBInputMenuSwitchItem>(self);
  const uint16_t code = pressed(event);
  // RIGHT has its own slot here, apart from OnActivate, so OK and RIGHT can lead to different
  // actions. Without the arrow the key goes to the button handler and is not swallowed as in
  // switch_handle.
  if (code == kKeyRight && r->RightArrow) {
    kit_raise(r->OnRightKey, r);
    return 1;
  }
  // OK restarts the timer of the page or dialog box first and is then handled as on any button.
  if (code == kKeyEnter) restart_owner_timer(self, true);
  return ::Button::ButtonClass::HandleEvent(self, event);
}

// OnRightKey is the slot this row adds, so its receiver has to be marked here.
void STBInputMenuSwitchItem::Mark(XObject* self) { kit_mark(row<STBInputMenuSwitchItem>(self)->OnRightKey.receiver); }

void STBInputMenuSwitchItem::Init(XObject* self) {
  auto* r = row<STBInputMenuSwitchItem>(self);
  stb_switch_parts(r);
  // Sets the field alone; the switch picture changes only through SetState.
  r->State = 1;
}

// Built on the skin's class, not on MenuItem::STBSubMenuSwitchItemClass, so the setup both rows
// need is called from Init and not inherited.
Kit STBInputMenuSwitchItemClass =
    widget_class<Kit>("MenuItem::STBInputMenuSwitchItem", &SkinBin::STBSubMenuSwitchItemClass,
                      sizeof(STBInputMenuSwitchItem), [](Kit& c) {
                        c.Init = STBInputMenuSwitchItem::Init;
                        c.Mark = STBInputMenuSwitchItem::Mark;
                        c.HandleEvent = STBInputMenuSwitchItem::HandleEvent;
                      });

}  // namespace MenuItem
