// The master list and channel name pages (channel_list_menus.h), and what the favourite pages share with them.
#include "tvapp/gui/menus/channel/channel_list_menus.h"

#include <cstdio>

#include "channel_tool_texts.h"
#include "tvapp/gui/app/gui_events.h"
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/gui_console.h"
#include "tvapp/gui/kit/kit_string.h"
#include "tvapp/gui/kit/kit_timer.h"
#include "tvapp/gui/menus/base/page_controls.h"
#include "tvapp/gui/widgets/base/navigator.h"
#include "tvapp/gui/widgets/base/widget_class.h"
#include "widget_skin.h"

namespace MenuSystem {
namespace {

// Runs the two channel list pages and supplies helpers that other list pages can call. Both pages
// turn a digit key into a modal jump box, whose text comes back as a PostUpdateEvent and moves the
// list to that channel. The box's closed slot then takes it off the page and clears JumpDialog, so
// the next digit opens a fresh one. The master list page also steers focus between its two buttons
// and the list, using LastFocus and ReturnButton. The inactivity timer ties into most of this:
// list changes and handled keys extend it only while it is running.
constexpr uint32_t kTitleColour = 0xFFDDDDDD;
constexpr uint32_t kButtonFill = 0xFF3B3B3B;

bool is_digit(const Core::KeyEvent* key) { return gui_key_is_digit(key->Code); }

void stop_timer(Menu::MenuClass* p) {
  if (p->InactivityTimer) kit_timer_enable(p->InactivityTimer, 0);
}

// The list's own count is at least 1 (its placeholder row on an empty map): the map's channels count here.
bool has_channels(const ChannelLists::ChannelListPage* l) { return l && l->Table && l->Table->Count > 0; }

// The jump box's closed slot: the box off the page.
void remove_jump(Menu::MenuClass* p, ChannelEntry::JumpToDialog** jump, XObject* sender) {
  // The stored pointer is preferred and the sender is the fallback. The parent test skips a box
  // that is no longer on this page.
  Core::View* box = *jump ? *jump : kit_as<Core::View>(sender, Core::ViewClass);
  if (box && box->parent == p) kit_group_remove(box);
  *jump = nullptr;
}

// ---- The channel name page ----

ChannelNameEditMenu* as_name_page(XObject* self) { return static_cast<ChannelNameEditMenu*>(self); }

void name_texts(ChannelNameEditMenu* p) {
  kit_text_set(p->Title, ChannelToolText(kChannelToolTexts_NAME_EDIT_TITLE_0));
}

// ---- The master list page ----

MasterListMenu* as_master(XObject* self) { return static_cast<MasterListMenu*>(self); }

void master_texts(MasterListMenu* p) {
  kit_text_set(p->Title, ChannelToolText(kChannelToolTexts_MASTER_TITLE_0));
  if (p->ClearButton) p->ClearButton->SetCaption(ChannelToolText(kChannelToolTexts_CLEAR_0));
  if (p->AllButton) p->AllButton->SetCaption(ChannelToolText(kChannelToolTexts_ALL_0));
}

}  // namespace

// Expects three consecutive ids in kChannelToolTexts, one per language, with the English one
// first.
Core::String* ChannelToolText(uint32_t english) {
  return kit_lang_text(KitLangText{{KitText{&kChannelToolTexts, english}, KitText{&kChannelToolTexts, english + 1},
                                    KitText{&kChannelToolTexts, english + 2}}});
}

// Extends a time-out but never starts one: a timer that was stopped, for instance while the jump
// box is open, stays stopped.
void RestartRunningTimer(Menu::MenuClass* page) {
  if (page && page->InactivityTimer && page->InactivityTimer->enabled) page->RestartTimer();
}

// Returns null if the box cannot be created. The caller has to store the result in its own
// JumpDialog field, because that field decides whether the next digit opens another box.
ChannelEntry::JumpToDialog* OpenJumpDialog(Menu::MenuClass* page, void (*closed)(XObject*, XObject*)) {
  auto* jump = static_cast<ChannelEntry::JumpToDialog*>(kit_new(&ChannelEntry::JumpToDialogClass, nullptr));
  if (!jump) return nullptr;
  kit_view_move_to(jump, kJumpDialogX, kJumpDialogY);
  // Bound before the box is shown and made modal, so that closing it is sure to reach the page.
  jump->closed = kit_slot(page, closed);
  kit_group_add(page, jump);
  kit_modal_begin(jump);
  return jump;
}

// `up` and `down` say which vertical keys may leave the button. Left and right are enabled for
// each button made here.
SkinBin::Button* ListPageButton(Menu::MenuClass* page, const KitRect& bounds, void (*pressed)(XObject*, XObject*),
                                bool up, bool down) {
  auto* b = static_cast<SkinBin::Button*>(kit_new(&SkinBin::ButtonTemplateClass, page));
  if (!b) return nullptr;
  kit_set_bounds(b, bounds);
  b->OnActivate = kit_slot(page, pressed);
  b->SetNavUp(up ? 1 : 0);
  b->SetNavDown(down ? 1 : 0);
  b->SetNavLeft(1);
  b->SetNavRight(1);
  b->SetColorSelected(0x00000000);
  // Normal and focused colours and frames are the same; the shared focus frame has to show the
  // focus.
  b->SetColorNormal(kButtonFill);
  b->SetColorFocused(kButtonFill);
  b->SetFrameNormal(&kSkinCellFrame);
  b->SetFrameFocused(&kSkinCellFrame);
  b->SetFrameSelected(&kSkinCellFrame);
  b->SetTextColorFocused(kTitleColour);
  b->SetTextColorNormal(kTitleColour);
  b->SetTextColorSelected(kTitleColour);
  b->SetCaptionAlignment(1);
  b->SetCaptionInset(0);
  return b;
}

// ---- The channel name page ----

void ChannelNameEditMenu::RestartTimeout(XObject* self, XObject*) { RestartRunningTimer(as_name_page(self)); }

void ChannelNameEditMenu::OnJumpDialogClosed(XObject* self, XObject* sender) {
  ChannelNameEditMenu* p = as_name_page(self);
  remove_jump(p, &p->JumpDialog, sender);
}

int32_t ChannelNameEditMenu::HandleEvent(XObject* self, XObject* event) {
  ChannelNameEditMenu* p = as_name_page(self);
  if (auto* u = kit_as<Events::PostUpdateEvent>(event, Events::PostUpdateEventClass)) {
    // Other update codes, and a jump with no list to act on, go to the base handler.
    if (u->Code != ChannelEntry::kUpdateJumpText || !p->List) return Menu::MenuClass::HandleEvent(self, event);
    p->List->JumpToChannel(u->Text);
    return 1;
  }
  auto* key = kit_as<Core::KeyEvent>(event, Core::KeyEventClass);
  // Only the press counts; the release of a digit key falls through to the base.
  if (key && key->Down && is_digit(key)) {
    if (!p->JumpDialog) {
      p->JumpDialog = OpenJumpDialog(p, ChannelNameEditMenu::OnJumpDialogClosed);
      if (!p->JumpDialog) return 1;
    }
    // The digit that opened the box is passed on to it as well. Typing 1 then 2 therefore opens
    // the box with the 1, and the 2 goes to the same box.
    kit_handle(p->JumpDialog, event);
    RestartRunningTimer(p);
    return 1;
  }
  return Menu::MenuClass::HandleEvent(self, event);
}

// ---- The master list page ----

void MasterListMenu::RestartTimeout(XObject* self, XObject*) { RestartRunningTimer(as_master(self)); }

void MasterListMenu::OnAllPressed(XObject* self, XObject*) {
  MasterListMenu* p = as_master(self);
  gui_console("Mark all channels\n");
  if (p->List) p->List->SelectAll();
  RestartRunningTimer(p);
}

void MasterListMenu::OnClearPressed(XObject* self, XObject*) {
  MasterListMenu* p = as_master(self);
  gui_console("Unmark all channels\n");
  if (p->List) p->List->DeselectAll();
  RestartRunningTimer(p);
}

void MasterListMenu::OnJumpDialogClosed(XObject* self, XObject* sender) {
  MasterListMenu* p = as_master(self);
  remove_jump(p, &p->JumpDialog, sender);
  // This has to be RestartTimer: HandleEvent stopped the timer when it opened the box, and
  // RestartRunningTimer would leave it stopped.
  p->RestartTimer();
}

int32_t MasterListMenu::HandleEvent(XObject* self, XObject* event) {
  MasterListMenu* p = as_master(self);
  if (auto* u = kit_as<Events::PostUpdateEvent>(event, Events::PostUpdateEventClass)) {
    if (u->Code != ChannelEntry::kUpdateJumpText || !p->List) return Menu::MenuClass::HandleEvent(self, event);
    // The list takes the focus before it jumps. Only LastFocus is updated, so Left still returns
    // to the button held in ReturnButton.
    if (p->focus && p->focus != p->List) {
      p->LastFocus = p->focus;
      kit_focus(p->List);
    }
    p->List->JumpToChannel(u->Text);
    return 1;
  }
  auto* key = kit_as<Core::KeyEvent>(event, Core::KeyEventClass);
  if (!key || !key->Down) return Menu::MenuClass::HandleEvent(self, event);
  switch (key->Code) {
    case kKeyUp:
      // "All" is the upper end. Up stays there, but the key still counts as handled and extends
      // the time-out.
      if (p->focus != p->AllButton) kit_focus_next(p, 1);
      RestartRunningTimer(p);
      return 1;
    case kKeyDown:
      kit_focus_next(p, 0);
      RestartRunningTimer(p);
      return 1;
    case kKeyLeft:
      if (p->List && p->focus == p->List) {
        // Goes back to the button the user came from, not to a fixed one. When the list is not
        // focused, Left is left to the base handler.
        if (p->ReturnButton) kit_focus(p->ReturnButton);
        RestartRunningTimer(p);
        return 1;
      }
      return Menu::MenuClass::HandleEvent(self, event);
    case kKeyRight:
      // With an empty map the list shows only a placeholder, so Right keeps the focus on the
      // button and merely extends the time-out.
      if (has_channels(p->List) && p->focus != p->List) {
        p->ReturnButton = p->LastFocus = p->focus;
        kit_focus(p->List);
      }
      RestartRunningTimer(p);
      return 1;
    default: break;
  }
  if (is_digit(key)) {
    if (!p->JumpDialog) {
      p->JumpDialog = OpenJumpDialog(p, MasterListMenu::OnJumpDialogClosed);
      // The digit is swallowed when no box could be made, and the timer is left as it was.
      if (!p->JumpDialog) return 1;
      // No time-out may close the page while a number is being typed; OnJumpDialogClosed starts
      // the timer again.
      stop_timer(p);
    }
    return kit_handle(p->JumpDialog, event);
  }
  return Menu::MenuClass::HandleEvent(self, event);
}

int32_t MasterListMenu::OnFocusChanged(XObject* self, uint8_t focused) {
  // Not the page base's focus handling: focus changes start no timer and write no remembered row. A loss stops
  // the timer, so a key's time-out cannot close the menu after the user has moved on.
  MasterListMenu* p = as_master(self);
  // Regaining focus puts it back on the remembered child, whether button or list.
  if (focused) {
    if (p->LastFocus) kit_group_focus(p, p->LastFocus);
    return 0;
  }
  stop_timer(p);
  // The jump box is never remembered, since it is removed when it closes. ReturnButton also
  // excludes the list: leaving from the list after "Clear" stores the list in LastFocus but keeps
  // "Clear" as the target of Left.
  if (p->focus && p->focus != p->JumpDialog) {
    p->LastFocus = p->focus;
    if (p->focus != p->List) p->ReturnButton = p->focus;
  }
  return 0;
}

void ChannelNameEditMenu::Init(XObject* self) {
  ChannelNameEditMenu* p = as_name_page(self);
  p->Title = pagecontrols::page_title(p, nullptr, &p->Separator, {0, 13, 290, 43});
  p->List =
      static_cast<ChannelNameEdit::ChannelRenameListSTB*>(kit_new(&ChannelNameEdit::ChannelRenameListSTBClass, p));
  if (p->List) {
    kit_set_bounds(p->List, {0, 50, 280, 350});
    p->List->OwnerPage = p;
    // A change in the list reaches RestartTimeout, so working in the list counts as activity.
    p->List->OnChanged = kit_slot(p, ChannelNameEditMenu::RestartTimeout);
  }
  // Starts empty; HandleEvent creates the box on the first digit.
  p->JumpDialog = nullptr;
  name_texts(p);
  kit_set_bounds(p, {0, 0, 290, 350});
}

void ChannelNameEditMenu::ReInit(XObject* self) { name_texts(as_name_page(self)); }

void ChannelNameEditMenu::Done(XObject* self) {
  ChannelNameEditMenu* p = as_name_page(self);
  // Stopped before the fields are cleared, so the timer is not left enabled for a page that is
  // gone.
  stop_timer(p);
  p->Separator = nullptr;
  p->Title = nullptr;
  p->List = nullptr;
  p->JumpDialog = nullptr;
}

void ChannelNameEditMenu::Mark(XObject* self) {
  ChannelNameEditMenu* p = as_name_page(self);
  kit_mark(p->Separator);
  kit_mark(p->Title);
  kit_mark(p->List);
  kit_mark(p->JumpDialog);
}

// OnFocusChanged is not assigned here, so the focus memory below belongs to the master list page
// alone.
Menu::MenuKitClass ChannelNameEditMenuClass = widget_class<Menu::MenuKitClass>(
    "MenuSystem::ChannelNameEditMenu", &SkinBin::MenuClass, sizeof(ChannelNameEditMenu), [](Menu::MenuKitClass& c) {
      c.Init = ChannelNameEditMenu::Init;
      c.ReInit = ChannelNameEditMenu::ReInit;
      c.Done = ChannelNameEditMenu::Done;
      c.Mark = ChannelNameEditMenu::Mark;
      c.HandleEvent = ChannelNameEditMenu::HandleEvent;
    });

void MasterListMenu::Init(XObject* self) {
  MasterListMenu* p = as_master(self);
  p->Title = pagecontrols::page_title(p, nullptr, &p->Separator, {10, 13, 290, 43}, {18, 50, 290, 50});
  // "Clear" is created first although it sits below "All" (top 113 against 71). Hence it may only
  // be left upwards and "All" only downwards.
  p->ClearButton = ListPageButton(p, {17, 113, 93, 143}, MasterListMenu::OnClearPressed, true, false);
  p->AllButton = ListPageButton(p, {17, 71, 93, 101}, MasterListMenu::OnAllPressed, false, true);
  p->FocusFrame = pagecontrols::focus_frame(p, {12, 66, 92, 106}, 5);
  p->List = static_cast<MasterList::MasterListSTB*>(kit_new(&MasterList::MasterListSTBClass, p));
  if (p->List) {
    kit_set_bounds(p->List, {84, 50, 314, 350});
    p->List->OwnerPage = p;
    p->List->OnChanged = kit_slot(p, MasterListMenu::RestartTimeout);
  }
  p->Navigator = pagecontrols::hidden_navigator(p, {0, 54, 104, 118});
  // Both buttons share one frame and one navigator, so this call has to follow the creation of all
  // four.
  pagecontrols::serve({p->ClearButton, p->AllButton}, p->FocusFrame, p->Navigator);
  // Gives the first focus gain and the first Left from the list a target before the user has moved
  // at all.
  p->ReturnButton = p->LastFocus = p->AllButton;
  p->JumpDialog = nullptr;
  master_texts(p);
  kit_set_bounds(p, {0, 0, 310, 350});
  // Nothing has the focus yet; the group's own pick (its first focusable child, "Clear") must not win at the first
  // gain.
  if (p->AllButton) kit_group_focus(p, p->AllButton);
}

void MasterListMenu::ReInit(XObject* self) { master_texts(as_master(self)); }

void MasterListMenu::Done(XObject* self) {
  MasterListMenu* p = as_master(self);
  // Removed with its timer running (a jump box closed, then the menu gone): no time-out may fire after it.
  stop_timer(p);
  p->Separator = nullptr;
  p->Title = nullptr;
  p->ClearButton = p->AllButton = nullptr;
  p->FocusFrame = nullptr;
  p->List = nullptr;
  p->Navigator = nullptr;
  p->LastFocus = p->ReturnButton = nullptr;
  p->JumpDialog = nullptr;
}

void MasterListMenu::Mark(XObject* self) {
  MasterListMenu* p = as_master(self);
  kit_mark(p->Separator);
  kit_mark(p->Title);
  kit_mark(p->ClearButton);
  kit_mark(p->AllButton);
  kit_mark(p->FocusFrame);
  kit_mark(p->List);
  kit_mark(p->Navigator);
  // LastFocus and ReturnButton point at children that are also held in other fields, yet they are
  // references of their own and are marked too.
  kit_mark(p->LastFocus);
  kit_mark(p->JumpDialog);
  kit_mark(p->ReturnButton);
}

Menu::MenuKitClass MasterListMenuClass = widget_class<Menu::MenuKitClass>(
    "MenuSystem::MasterListMenu", &SkinBin::MenuClass, sizeof(MasterListMenu), [](Menu::MenuKitClass& c) {
      c.Init = MasterListMenu::Init;
      c.ReInit = MasterListMenu::ReInit;
      c.Done = MasterListMenu::Done;
      c.Mark = MasterListMenu::Mark;
      c.HandleEvent = MasterListMenu::HandleEvent;
      // Binds the handler that maintains LastFocus and ReturnButton when the page gains or loses
      // focus.
      c.OnFocusChanged = MasterListMenu::OnFocusChanged;
    });

}  // namespace MenuSystem
