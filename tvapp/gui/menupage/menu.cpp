// The menu page base and the page skin.
#include "tvapp/gui/menupage/menu.h"

#include <cstdio>
#include <string>

#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/app/main_root.h"
#include "tvapp/gui/app/persistent_data.h"
#include "tvapp/gui/gui_console.h"
#include "tvapp/gui/menupage/menu_items.h"
#include "tvapp/gui/widgets/base/skin_button.h"
#include "tvapp/gui/widgets/base/widget_class.h"

namespace Menu {

namespace {

// Runs a menu page: it stacks rows, moves the focus with the keys, times out when idle, and
// remembers the focused row. On a focus loss the row is kept in the field for its kind and its
// index is written to the settings; UpdateFocusedItem turns the stored index back into a row, and
// the next focus gain puts the focus there. For that the page needs a name, its rows and a place
// in the application root's tree first. The skin below adds a look with a hidden shade and passes
// the rest to the base.
MenuClass* as_page(XObject* self) { return static_cast<MenuClass*>(self); }

void say(const char* line) { gui_console("%s\n", line); }

// The application root at the top of the page's tree, or null.
MainApp::Root* page_root(const Core::View* page) {
  // A page that is not yet in a tree is its own top, which is no Root, so the settings cannot be
  // reached before the page is added.
  const Core::View* top = page;
  while (top->parent) top = top->parent;
  return kit_as<MainApp::Root>(const_cast<Core::View*>(top), MainApp::RootClass);
}

// Reading and saving both build the key here, so they stay in step. Two pages with the same name
// share one entry.
Core::String* choice_key(const MenuClass* page) { return kit_string_concat(page->Name, kit_string_c("_LastChoice")); }

// The first control of the page that can take the focus.
Core::View* first_focusable(Core::Group* group) {
  for (Core::View* v = group->first; v; v = v->next) {
    if (kit_can_focus(v)) return v;
  }
  return nullptr;
}

bool is_kind(const Core::View* row, const KitClass& cls) { return kit_is(row, &cls) != 0; }

// The remembered-row fields in the order the page tests the kinds.
struct Kind {
  const KitClass* cls;
  Core::View* MenuClass::* field;
};
// The loops over this table stop at the first match, so a row that passes more than one test goes
// to the earlier field. Main menu rows and forms are missing because they are handled apart.
const Kind kKinds[] = {
    {&MenuItem::SubMenuItemClass, &MenuClass::LastSubMenuItem},
    {&MenuItem::SubMenuSwitchItemClass, &MenuClass::LastSwitchItem},
    {&MenuItem::SubMenuStateItemClass, &MenuClass::LastStateItem},
    {&MenuItem::STBSubMenuSwitchItemClass, &MenuClass::LastSTBSwitchItem},
    {&MenuItem::SystemInfoMenuItemClass, &MenuClass::LastSystemInfoItem},
    {&SkinBin::ButtonTemplateClass, &MenuClass::LastButton},
};

// Rows whose selected flag marks the row leading to the page on the right.
bool shows_selection(const Core::View* row) {
  // Callers cast a row that passes this test to Button::ButtonClass, so a kind added here must
  // derive from it.
  return is_kind(row, MenuItem::SubMenuItemClass) || is_kind(row, MenuItem::MainMenuItemClass) ||
         is_kind(row, MenuItem::SubMenuStateItemClass);
}

// LastMainMenuItem is left alone, since only a page with IsSubMenu 0 uses it.
void clear_remembered(MenuClass* p) {
  for (const Kind& k : kKinds) p->*k.field = nullptr;
  p->LastForm = nullptr;
}

// The row the page focuses when it gains the focus.
Core::View* row_to_focus(MenuClass* p) {
  // The main page looks at its one field and falls back to the first focusable row when the
  // remembered one can no longer take the focus.
  if (!p->IsSubMenu) {
    if (p->LastMainMenuItem && kit_can_focus(p->LastMainMenuItem)) return p->LastMainMenuItem;
    return first_focusable(p);
  }
  if (p->LastSubMenuItem) {
    // A remembered sub-menu row decides alone: if it cannot take the focus, the first focusable
    // row is used and the fields below are not looked at.
    return kit_can_focus(p->LastSubMenuItem) ? p->LastSubMenuItem : first_focusable(p);
  }
  for (Core::View* v :
       {p->LastSwitchItem, p->LastStateItem, p->LastSTBSwitchItem, p->LastSystemInfoItem, p->LastButton, p->LastForm}) {
    if (v) return v;
  }
  return first_focusable(p);
}

// Runs the row's own focus change again with the focus off, so that a
// selected flag set after the kit told it of its loss shows.
void reskin_unfocused(Core::View* row) {
  // A row that still has the focus is left alone, as running its handler with 0 would show it
  // unfocused.
  if (!row || row->focused) return;
  // A class may leave the slot null, so the search climbs to the nearest base that fills it and
  // runs that handler once.
  for (const KitClass* c = row->header.cls; c; c = c->base) {
    if (c->OnFocusChanged) {
      c->OnFocusChanged(row, 0);
      return;
    }
  }
}

void focus_gained(MenuClass* p) {
  // Comes before the row is chosen, so that a page's override can change its rows first.
  p->RefreshItems();
  Core::View* row = row_to_focus(p);
  // The remembered row may have left the page since; the parent test keeps the focus from going to
  // a row of another group.
  if (row && row->parent == p) kit_group_focus(p, row);
  Core::View* focused = p->GetFocusedItem();
  // Takes back the mark that focus_lost set: a row with the focus no longer stands for the page on
  // the right.
  if (focused && shows_selection(focused)) static_cast<Button::ButtonClass*>(focused)->Selected = 0;
  kit_timer_enable(p->InactivityTimer, 1);
}

void focus_lost(MenuClass* p) {
  Core::View* focused = p->GetFocusedItem();
  if (!p->IsSubMenu) {
    p->LastMainMenuItem = focused && is_kind(focused, MenuItem::MainMenuItemClass) ? focused : nullptr;
    // With no main menu row focused the index becomes -1. GetLastIndex does not return -1, so the
    // comparison at the end then leads to a save.
    p->LastChoice = p->LastMainMenuItem ? p->IndexOf(focused) : -1;
  } else {
    // Emptied first so that at most one field is set afterwards; row_to_focus takes the first one
    // it finds and would otherwise prefer an older row.
    clear_remembered(p);
    bool stored = false;
    for (const Kind& k : kKinds) {
      if (focused && is_kind(focused, *k.cls)) {
        p->*k.field = focused;
        stored = true;
        break;
      }
    }
    // Tried after the table, so a form only counts when no listed kind matched.
    if (!stored && focused && is_kind(focused, KeyRouters::KeyRoutingFormClass)) {
      p->LastForm = focused;
      stored = true;
    }
    // When the focused item is of no known kind, the previous index stays although the row fields
    // were emptied.
    if (stored) p->LastChoice = p->IndexOf(focused);
  }
  if (focused && shows_selection(focused)) {
    static_cast<Button::ButtonClass*>(focused)->Selected = 1;
    // The flag alone changes nothing on a row that has already been told of its loss, so its
    // handler has to run once more.
    reskin_unfocused(focused);
  }
  kit_timer_enable(p->InactivityTimer, 0);
  // Saves only on a difference. With nothing stored GetLastIndex gives 0, so an index of 0 is not
  // written, and it reads back as 0 all the same.
  if (p->GetLastIndex() != p->LastChoice) p->SaveLastIndex();
}

}  // namespace

// Leading zeros are accepted: "007" gives 7.
int32_t ParseIndex(const Core::String* text) {
  const uint32_t n = kit_string_length(text);
  if (n == 0) return -1;
  int32_t value = 0;
  for (uint32_t i = 0; i < n; ++i) {
    const uint16_t c = kit_string_at(text, i);
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
    // Tested after each digit, so value is at most 32,767 before the next step and 32,767 x 10 + 9
    // cannot overflow. "32767" passes, "32768" gives -1.
    if (value > 32767) return -1;
  }
  return value;
}

void Menu_NotifyOwner(XObject* page, XObject*) { as_page(page)->NotifyOwner(); }
void Menu_NotifyFocus(XObject* page, XObject*) { as_page(page)->NotifyFocus(); }
void Menu_OnInactivityTimer(XObject* page, XObject*) { kit_raise(as_page(page)->OnTimeout, page); }

// The result is null when no operation is found or nothing has the focus, so callers must test it.
// The wrappers below do nothing when no operation is found.
Core::View* MenuClass::GetFocusedItem() {
  auto f = kit_op(this, &MenuKitClass::GetFocusedItem, &MenuClassClass);
  return f ? f(this) : nullptr;
}
void MenuClass::NotifyOwner() {
  if (auto f = kit_op(this, &MenuKitClass::NotifyOwner, &MenuClassClass)) f(this);
}
void MenuClass::RefreshItems() {
  if (auto f = kit_op(this, &MenuKitClass::RefreshItems, &MenuClassClass)) f(this);
}
void MenuClass::UpdateFocusedItem() {
  if (auto f = kit_op(this, &MenuKitClass::UpdateFocusedItem, &MenuClassClass)) f(this);
}

// The default answer is the group's own focus; a page can override it to report another item.
Core::View* MenuClass::OnGetFocusedItem(XObject* self) { return as_page(self)->focus; }
void MenuClass::OnNotifyOwner(XObject* self) { kit_raise(as_page(self)->OnItemSelect, self); }
void MenuClass::OnRefreshItems(XObject*) {}

void MenuClass::OnUpdateFocusedItem(XObject* self) {
  MenuClass* p = as_page(self);
  // Needs the page's rows and its place under the root: without the root the index falls back to
  // 0, and without rows there is nothing to find.
  p->LastChoice = p->GetLastIndex();
  Core::View* row = p->ControlAt(p->LastChoice);
  if (p->IsSubMenu) {
    // A stored index can lie past the last row when the page now has fewer rows; the fields then
    // stay as they are.
    if (!row) return;
    for (const Kind& k : kKinds) {
      if (is_kind(row, *k.cls)) {
        // Only remembers the row. The focus itself moves when focus_gained runs.
        p->*k.field = row;
        return;
      }
    }
    return;
  }
  p->LastMainMenuItem = row && is_kind(row, MenuItem::MainMenuItemClass) ? row : nullptr;
}

void MenuClass::AddItem(Core::View* row) {
  if (!row) return;
  // 0 means that no row has been placed yet. On a page 240 wide, rows 40 and 30 high then get the
  // tops 10 and 50, and NextItemTop ends at 80.
  if (NextItemTop == 0) NextItemTop = kFirstRowTop;
  const int32_t w = kit_view_width(row), h = kit_view_height(row);
  kit_set_bounds(row, {kRowLeft, NextItemTop, kRowLeft + w, NextItemTop + h});
  // Uses the page's width at this moment, so set the page's bounds before adding rows. A width of
  // 240 gives 210, from x = 15 to 225.
  const int32_t width = kit_view_width(this) - 2 * kRowLeft;
  kit_set_bounds(row, {kRowLeft, NextItemTop, kRowLeft + width, NextItemTop + h});
  NextItemTop += h;
  if (kit_is(row, &Button::ButtonClassClass)) {
    auto* b = static_cast<Button::ButtonClass*>(row);
    // The slots are copied, so OnItemSelect and OnItemFocus must be filled before the rows are
    // added; a later change does not reach rows already here.
    b->OnActivate = OnItemSelect;
    b->OnFocus = OnItemFocus;
  }
  kit_group_add(this, row);
}

void MenuClass::NotifyFocus() { kit_raise(OnItemFocus, this); }

void MenuClass::RestartTimer() {
  if (InactivityTimer->enabled) {
    kit_timer_restart(InactivityTimer);
  } else {
    kit_timer_enable(InactivityTimer, 1);
  }
}

Core::View* MenuClass::ControlAt(int32_t index) {
  if (index < 0) return nullptr;
  int32_t i = 0;
  for (Core::View* v = first; v; v = v->next) {
    // Children that are not controls get no number. IndexOf must count in the same way, or a
    // stored index would lead to another row.
    if (!kit_is(v, &Forms::CtrlClass)) continue;
    if (i++ == index) return v;
  }
  return nullptr;
}

int32_t MenuClass::IndexOf(const Core::View* row) {
  int32_t i = 0;
  for (Core::View* v = first; v; v = v->next) {
    if (!kit_is(v, &Forms::CtrlClass)) continue;
    if (v == row) return i;
    ++i;
  }
  return -1;
}

void MenuClass::SetName(const char* name) { Name = kit_string_c(name); }

// Each failure ends in 0, the first control, so a caller cannot tell a stored 0 from a missing or
// unreadable entry. The settings, the name and the stored text are checked in that order.
int32_t MenuClass::GetLastIndex() {
  MainApp::Root* root = page_root(this);
  bool failed = false;
  if (!root || !root->settings) {
    say("Unable to get root in GetLastIndex()");
    failed = true;
  } else if (kit_string_length(Name) == 0) {
    say("Menu was not given a name while being instantiated");
    failed = true;
  } else {
    Core::String* value = PersistentData::PersistentData::GetValue(root->settings, choice_key(this));
    if (kit_string_length(value) == 0) {
      say("Found empty string for lastchoice in GetLastIndex()");
      failed = true;
    } else {
      const int32_t index = ParseIndex(value);
      if (index != -1) return index;
      failed = true;
    }
  }
  if (failed) say("Unable to retrieve actual index for last highlighted item, defaulting to 0");
  return 0;
}

void MenuClass::SaveLastIndex() {
  MainApp::Root* root = page_root(this);
  if (!root || !root->settings) {
    say("Unable to get root in SaveLastIndex()");
    return;
  }
  if (kit_string_length(Name) == 0) {
    say("Menu was not given a name while being instantiated");
    return;
  }
  // Writes LastChoice as it stands, so it must be up to date before the call; focus_lost sees to
  // that.
  root->settings->SetValue(choice_key(this), kit_string_int(LastChoice));
}

int32_t MenuClass::HandleEvent(XObject* self, XObject* event) {
  MenuClass* p = as_page(self);
  auto* key = kit_as<Core::KeyEvent>(event, Core::KeyEventClass);
  // Key releases and events other than keys go straight to the base handler.
  if (key && key->Down) {
    const uint16_t code = key->Code;
    if (code == kKeyUp || code == kKeyDown) {
      // The key counts as handled even when the focus has nowhere to go, so Up and Down do not
      // reach the base from here.
      kit_focus_next(p, code == kKeyDown);
      p->RestartTimer();
      return 1;
    }
    // Digits and the dot are taken here and only keep the page from timing out.
    if (gui_key_is_digit(code) || code == kKeyDot) {
      p->RestartTimer();
      return 1;
    }
  }
  return KeyRouters::KeyRoutingListForm::HandleEvent(self, event);
}

int32_t MenuClass::OnFocusChanged(XObject* self, uint8_t focused) {
  if (focused) {
    focus_gained(as_page(self));
  } else {
    focus_lost(as_page(self));
  }
  return 0;
}

void MenuClass::SetBounds(XObject* self, const KitRect* bounds) { kit_view_set_bounds(as_page(self), *bounds); }

void MenuClass::Init(XObject* self) {
  MenuClass* p = as_page(self);
  p->InactivityTimer = kit_timer(p, kInactivityMs, 0, kit_slot(p, Menu_OnInactivityTimer));
  kit_view_set_bounds(p, {0, 0, 200, 240});
  // Pages start as sub-menus; the main page has to clear this, as it selects which fields the
  // focus code uses.
  p->IsSubMenu = 1;
  p->KeepFocusedRow = 1;
  // The timer stays off until the page gains the focus or a key restarts it.
  kit_timer_enable(p->InactivityTimer, 0);
  kit_timer_set(p->InactivityTimer, kInactivityMs, 0);
}

void MenuClass::Done(XObject* self) {
  MenuClass* p = as_page(self);
  // Stopped first, so that OnTimeout is not raised for a page that has ended.
  if (p->InactivityTimer) kit_timer_enable(p->InactivityTimer, 0);
  p->Name = nullptr;
}

void MenuClass::Mark(XObject* self) {
  MenuClass* p = as_page(self);
  // Lists the objects the page refers to, including the receivers of its slots. A new field that
  // holds such an object belongs here too.
  for (XObject* o :
       {static_cast<XObject*>(p->LastSubMenuItem), static_cast<XObject*>(p->LastMainMenuItem),
        static_cast<XObject*>(p->LastSwitchItem), static_cast<XObject*>(p->InactivityTimer),
        static_cast<XObject*>(p->Name), static_cast<XObject*>(p->LastStateItem),
        static_cast<XObject*>(p->LastSTBSwitchItem), static_cast<XObject*>(p->LastButton),
        static_cast<XObject*>(p->LastSystemInfoItem), static_cast<XObject*>(p->LastForm), p->OnItemSelect.receiver,
        p->OnItemFocus.receiver, p->OnTimeout.receiver, p->OnValueChanged.receiver})
    kit_mark(o);
}

MenuKitClass MenuClassClass = widget_class<MenuKitClass>("Menu::MenuClass", &KeyRouters::KeyRoutingListFormClass,
                                                         sizeof(MenuClass), [](MenuKitClass& c) {
                                                           // These are static functions, not virtual ones, so a
                                                           // handler is reached through the class only if it is
                                                           // bound here.
                                                           c.Init = MenuClass::Init;
                                                           c.Done = MenuClass::Done;
                                                           c.Mark = MenuClass::Mark;
                                                           c.HandleEvent = MenuClass::HandleEvent;
                                                           c.OnFocusChanged = MenuClass::OnFocusChanged;
                                                           c.SetBounds = MenuClass::SetBounds;
                                                           c.GetFocusedItem = MenuClass::OnGetFocusedItem;
                                                           c.NotifyOwner = MenuClass::OnNotifyOwner;
                                                           c.RefreshItems = MenuClass::OnRefreshItems;
                                                           c.UpdateFocusedItem = MenuClass::OnUpdateFocusedItem;
                                                         });

}  // namespace Menu

namespace SkinBin {

namespace {

Menu* as_skin(XObject* self) { return static_cast<Menu*>(self); }

const LookEntry kMenuLooks[] = {{0, &KOVA_MenuClass}, {0, nullptr}};

}  // namespace

void Menu::SetShadeColor(uint32_t argb) {
  ShadeColor = argb;
  // The colour is stored even without a look or a shade; with a shade it is also applied and
  // redrawn.
  if (look && look->Shade) {
    look->Shade->Colour = argb;
    kit_view_invalidate(look->Shade);
  }
}

void KOVA_Menu::Init(XObject* self, XObject*) {
  Menu* p = as_skin(self);
  p->Opacity = kMenuOpacity;
  kit_set_bounds(p, {0, 0, 240, 350});
  // Reads the page's look pointer, so create_look must have stored it before this runs.
  KOVA_Menu* look = p->look;
  // The page's first child (the bases add no view), under every row.
  look->Shade = kit_rectangle(p, {25, 211, 211, 251}, 0x5A000000);
  if (look->Shade) kit_view_show(look->Shade, 0);
  // Must follow the creation of the shade, whose first colour 0x5A000000 it replaces.
  p->SetShadeColor(0x8A000000);
}

void KOVA_Menu::Mark(XObject* self) { kit_mark(as_skin(self)->look->Shade); }

const LookClass KOVA_MenuClass = {"SkinBin::KOVA_Menu", sizeof(KOVA_Menu), nullptr, KOVA_Menu::Init, nullptr, nullptr,
                                  KOVA_Menu::Mark};

void Menu::Init(XObject* self) { create_look(self, as_skin(self)->look, kMenuLooks); }

void Menu::Done(XObject* self) { destroy_look(self, as_skin(self)->look); }

void Menu::ReInit(XObject* self) { reinit_look(self, as_skin(self)->look); }

void Menu::Mark(XObject* self) { mark_look(self, as_skin(self)->look); }

int32_t Menu::OnFocusChanged(XObject* self, uint8_t focused) {
  // The base runs first and its result is returned; the shade is hidden only on a gain, and a loss
  // leaves it as it is.
  const int32_t result = ::Menu::MenuClass::OnFocusChanged(self, focused);
  Menu* p = as_skin(self);
  if (p->look && focused && p->look->Shade) kit_view_show(p->look->Shade, 0);
  return result;
}

void Menu::SetBounds(XObject* self, const KitRect* r) { ::Menu::MenuClass::SetBounds(self, r); }

void Menu::UpdateFocusedItem(XObject* self) { ::Menu::MenuClass::OnUpdateFocusedItem(self); }

::Menu::MenuKitClass MenuClass =
    widget_class<::Menu::MenuKitClass>("SkinBin::Menu", &::Menu::MenuClassClass, sizeof(Menu), [](auto& c) {
      c.Init = Menu::Init;
      c.Done = Menu::Done;
      c.ReInit = Menu::ReInit;
      c.Mark = Menu::Mark;
      c.OnFocusChanged = Menu::OnFocusChanged;
      c.SetBounds = Menu::SetBounds;
      c.UpdateFocusedItem = Menu::UpdateFocusedItem;
    });

}  // namespace SkinBin
