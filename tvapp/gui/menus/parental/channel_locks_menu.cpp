// The channel locks page.
#include "tvapp/gui/menus/parental/channel_locks_menu.h"

#include <cstdio>

#include "parental_menu_texts.h"
#include "tvapp/gui/app/gui_events.h"
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/gui_console.h"
#include "tvapp/gui/kit/kit_string.h"
#include "tvapp/gui/menus/base/page_controls.h"
#include "tvapp/gui/menus/parental/parental_menu.h"
#include "tvapp/gui/widgets/base/navigator.h"
#include "tvapp/gui/widgets/base/widget_class.h"
#include "widget_skin.h"

namespace MenuSystem {
namespace {

// Runs a page whose focus moves between a lock list and two buttons below it. Init builds the
// children and points LastFocus and ReturnButton at the Lock All button; HandleEvent then moves
// the focus by key, opens the jump box on a digit and takes the channel text that comes back as an
// update event. LastFocus is what the page focuses again when it regains the focus, while
// ReturnButton is where Down leads from the list. Handled keys, button presses, list changes and
// the closing of the jump box restart the inactivity timer; an open jump box or a lost focus stops
// it.
constexpr uint32_t kButtonFill = 0xFF3B3B3B;

ChannelLocksMenu* as_page(XObject* self) { return static_cast<ChannelLocksMenu*>(self); }

// Takes the index of the English text; the other two languages must sit at the next two indices of
// the table, so the order of the entries there matters.
Core::String* lang(uint32_t english) {
  return kit_lang_text(KitLangText{{KitText{&kParentalMenuTexts, english}, KitText{&kParentalMenuTexts, english + 1},
                                    KitText{&kParentalMenuTexts, english + 2}}});
}

// Makes one of the two buttons as a child of the page, or returns null when it cannot be made. The
// caption is a single text, not a set of three languages, which is why set_texts does not touch it
// again. Both buttons show an up and a left arrow; nav_right adds the right one for the button
// that has a neighbour there.
SkinBin::ButtonLock* lock_button(ChannelLocksMenu* p, const KitRect& bounds, uint32_t caption,
                                 void (*pressed)(XObject*, XObject*), bool nav_right) {
  auto* b = static_cast<SkinBin::ButtonLock*>(kit_new(&SkinBin::ButtonLockClass, p));
  if (!b) return nullptr;
  kit_set_bounds(b, bounds);
  b->OnSetCaption(kit_text(KitText{&kParentalMenuTexts, caption}));
  b->OnActivate = kit_slot(p, pressed);
  b->SetNavUp(1);
  b->SetNavDown(0);
  b->SetNavLeft(1);
  b->SetNavRight(nav_right ? 1 : 0);
  b->OnSetColorSelected(0x00000000);
  b->OnSetColorNormal(kButtonFill);
  b->OnSetColorFocused(kButtonFill);
  b->OnSetFrameNormal(&kSkinCellFrame);
  b->OnSetFrameFocused(&kSkinCellFrame);
  b->OnSetFrameSelected(&kSkinCellFrame);
  b->OnSetTextColorFocused(kParentalTitleColor);
  b->OnSetTextColorNormal(kParentalTitleColor);
  b->OnSetTextColorSelected(kParentalTitleColor);
  b->OnSetCaptionAlignment(1);
  b->OnSetCaptionInset(0);
  return b;
}

// Shared by Init and ReInit, so it may set only what can safely be set again. The buttons and the
// list are tested because Init keeps a null for a child it could not make.
void set_texts(ChannelLocksMenu* p) {
  if (p->UnlockAllButton) p->UnlockAllButton->HelpText = lang(kParentalMenuTexts_UNLOCK_ALL_HELP_0);
  if (p->LockAllButton) p->LockAllButton->HelpText = lang(kParentalMenuTexts_LOCK_ALL_HELP_0);
  if (p->LocksList) p->LocksList->HelpText = lang(kParentalMenuTexts_LOCKS_LIST_HELP_0);
  kit_text_set(p->Title, lang(kParentalMenuTexts_CHANNEL_LOCKS_0));
}

void stop_timer(ChannelLocksMenu* p) {
  if (p->InactivityTimer) kit_timer_enable(p->InactivityTimer, 0);
}

// The list's own count is at least 1 (its placeholder row on an empty map): the map's channels count here.
bool has_channels(ChannelLocksMenu* p) { return p->LocksList && p->LocksList->Table && p->LocksList->Table->Count > 0; }

}  // namespace

// The list does the locking; the page adds the timer restart, which comes last so that the
// time-out counts from the end of the work.
void ChannelLocksMenu::OnLockAllPressed(XObject* self, XObject*) {
  ChannelLocksMenu* p = as_page(self);
  gui_console("Lock all channels\n");
  if (p->LocksList) p->LocksList->LockAll();
  p->RestartTimer();
}

void ChannelLocksMenu::OnUnlockAllPressed(XObject* self, XObject*) {
  ChannelLocksMenu* p = as_page(self);
  gui_console("Unlock all channels\n");
  if (p->LocksList) p->LocksList->UnlockAll();
  p->RestartTimer();
}

void ChannelLocksMenu::RestartTimeout(XObject* self, XObject*) { as_page(self)->RestartTimer(); }

// Falls back to the sender when the page no longer holds the box. The parent test keeps a box that
// has already left this page from being removed a second time, and clearing JumpDialog lets the
// next digit open a new one.
void ChannelLocksMenu::OnJumpDialogClosed(XObject* self, XObject* sender) {
  ChannelLocksMenu* p = as_page(self);
  Core::View* box = p->JumpDialog ? p->JumpDialog : kit_as<Core::View>(sender, Core::ViewClass);
  if (box && box->parent == p) kit_group_remove(box);
  p->JumpDialog = nullptr;
  p->RestartTimer();
}

// Returning 1 means the event was used here; what the page does not take goes to the base handler,
// including key releases.
int32_t ChannelLocksMenu::HandleEvent(XObject* self, XObject* event) {
  ChannelLocksMenu* p = as_page(self);
  if (auto* u = kit_as<Events::PostUpdateEvent>(event, Events::PostUpdateEventClass)) {
    if (u->Code != ChannelEntry::kUpdateJumpText || !p->LocksList) return Menu::MenuClass::HandleEvent(self, event);
    bool moved = false;
    // The list gets the focus before the jump is tried. With Unlock All focused, an unknown
    // channel makes JumpToChannel fail and the focus goes back to Unlock All; if the list already
    // had the focus, moved stays false and nothing is restored.
    if (p->focus && p->focus != p->LocksList) {
      p->LastFocus = p->focus;
      kit_focus(p->LocksList);
      moved = true;
    }
    if (!p->LocksList->JumpToChannel(u->Text) && moved && p->LastFocus) kit_focus(p->LastFocus);
    return 1;
  }
  auto* key = kit_as<Core::KeyEvent>(event, Core::KeyEventClass);
  if (!key || !key->Down) return Menu::MenuClass::HandleEvent(self, event);
  switch (key->Code) {
    case kKeyUp:
      // An empty map leaves the focus on the button, but the key still counts as used. When the
      // list already has the focus, ReturnButton is left alone, otherwise Down would lead back to
      // the list itself.
      if (has_channels(p) && p->focus != p->LocksList) {
        p->ReturnButton = p->LastFocus = p->focus;
        kit_focus(p->LocksList);
      }
      p->RestartTimer();
      return 1;
    case kKeyDown:
      if (p->ReturnButton) kit_focus(p->ReturnButton);
      p->RestartTimer();
      return 1;
    case kKeyLeft:
      // Left is taken here just to go from Unlock All to Lock All. From anywhere else the base
      // handles it, which is how the user gets back to the category list.
      if (p->UnlockAllButton && p->focus == p->UnlockAllButton) {
        kit_focus(p->LockAllButton);
        p->RestartTimer();
        return 1;
      }
      return Menu::MenuClass::HandleEvent(self, event);
    case kKeyRight:
      // Right is used up even where it moves nothing, such as on Unlock All, so it does not reach
      // the base handler.
      if (p->LockAllButton && p->focus == p->LockAllButton) kit_focus(p->UnlockAllButton);
      p->RestartTimer();
      return 1;
    default: break;
  }
  if (gui_key_is_digit(key->Code)) {
    // The box is created and attached on the first digit, and that same digit is then passed to it
    // below, so the first key typed is not lost. While a box is open, further digits reaching the
    // page go to that box instead of opening another.
    if (!p->JumpDialog) {
      auto* jump = static_cast<ChannelEntry::JumpToDialog*>(kit_new(&ChannelEntry::JumpToDialogClass, nullptr));
      if (!jump) return 1;
      kit_view_move_to(jump, 70, 180);
      jump->closed = kit_slot(p, ChannelLocksMenu::OnJumpDialogClosed);
      kit_group_add(p, jump);
      p->JumpDialog = jump;
      kit_modal_begin(jump);
      stop_timer(p);
    }
    return kit_handle(p->JumpDialog, event);
  }
  return Menu::MenuClass::HandleEvent(self, event);
}

int32_t ChannelLocksMenu::OnFocusChanged(XObject* self, uint8_t focused) {
  // Not the page base's focus handling: focus changes start no timer. A loss stops it, so a key's
  // time-out cannot close the menu after the user has moved on.
  ChannelLocksMenu* p = as_page(self);
  if (focused) {
    if (p->LastFocus) kit_group_focus(p, p->LastFocus);
    return 0;
  }
  stop_timer(p);
  if (p->focus) {
    p->LastFocus = p->focus;
    // The list is kept out of ReturnButton because Down must lead from the list to a button.
    if (p->focus != p->LocksList) p->ReturnButton = p->focus;
  }
  return 0;
}

void ChannelLocksMenu::Init(XObject* self) {
  ChannelLocksMenu* p = as_page(self);
  // The two buttons share one line, each 90 wide and 30 high: Lock All spans x 38 to 128 and
  // Unlock All 148 to 238. Left and Right in HandleEvent rely on this order.
  p->UnlockAllButton =
      lock_button(p, {148, 287, 238, 317}, kParentalMenuTexts_UNLOCK_ALL, ChannelLocksMenu::OnUnlockAllPressed, false);
  p->LockAllButton =
      lock_button(p, {38, 287, 128, 317}, kParentalMenuTexts_LOCK_ALL, ChannelLocksMenu::OnLockAllPressed, true);
  p->LocksList = static_cast<ChannelLocks::ChannelLocksListSTB*>(kit_new(&ChannelLocks::ChannelLocksListSTBClass, p));
  if (p->LocksList) {
    kit_set_bounds(p->LocksList, {20, 53, 260, 271});
    p->LocksList->OwnerPage = p;
    // Activity inside the list does not pass through the page's own key cases, so the list reports
    // it through this slot to keep the timer running.
    p->LocksList->OnChanged = kit_slot(p, ChannelLocksMenu::RestartTimeout);
  }
  p->FocusFrame = pagecontrols::focus_frame(p, {33, 282, 133, 322}, 5);
  p->Navigator = pagecontrols::hidden_navigator(p, {21, 270, 145, 334});
  pagecontrols::serve({p->UnlockAllButton, p->LockAllButton}, p->FocusFrame, p->Navigator);
  p->Title = pagecontrols::page_title(p, nullptr, &p->Separator);
  if (p->Title) kit_text_set_font(p->Title, &kSkinBold23);
  p->LastFocus = p->LockAllButton;
  p->ReturnButton = p->LockAllButton;
  p->JumpDialog = nullptr;
  set_texts(p);
  kit_set_bounds(p, {0, 0, 290, 350});
  // Nothing has the focus yet; the group's own pick (its first focusable child) must not win at the first gain.
  if (p->LockAllButton) kit_group_focus(p, p->LockAllButton);
}

void ChannelLocksMenu::ReInit(XObject* self) { set_texts(as_page(self)); }

// Clears the same pointers that Mark reports; a new object field needs a line in both.
void ChannelLocksMenu::Done(XObject* self) {
  ChannelLocksMenu* p = as_page(self);
  // Removed with its timer running (a key, then the menu gone): no time-out may fire after it.
  stop_timer(p);
  p->UnlockAllButton = p->LockAllButton = nullptr;
  p->LocksList = nullptr;
  p->FocusFrame = nullptr;
  p->Navigator = nullptr;
  p->Separator = nullptr;
  p->Title = nullptr;
  p->LastFocus = p->ReturnButton = nullptr;
  p->JumpDialog = nullptr;
}

void ChannelLocksMenu::Mark(XObject* self) {
  ChannelLocksMenu* p = as_page(self);
  kit_mark(p->UnlockAllButton);
  kit_mark(p->LockAllButton);
  kit_mark(p->LocksList);
  kit_mark(p->FocusFrame);
  kit_mark(p->Navigator);
  kit_mark(p->Separator);
  kit_mark(p->Title);
  kit_mark(p->LastFocus);
  kit_mark(p->JumpDialog);
  kit_mark(p->ReturnButton);
}

Menu::MenuKitClass ChannelLocksMenuClass = widget_class<Menu::MenuKitClass>(
    "MenuSystem::ChannelLocksMenu", &SkinBin::MenuClass, sizeof(ChannelLocksMenu), [](Menu::MenuKitClass& c) {
      c.Init = ChannelLocksMenu::Init;
      c.ReInit = ChannelLocksMenu::ReInit;
      c.Done = ChannelLocksMenu::Done;
      c.Mark = ChannelLocksMenu::Mark;
      c.HandleEvent = ChannelLocksMenu::HandleEvent;
      c.OnFocusChanged = ChannelLocksMenu::OnFocusChanged;
    });

}  // namespace MenuSystem
