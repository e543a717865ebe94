// The favourite list pages (favorite_menus.h).
#include "tvapp/gui/menus/channel/favorite_menus.h"

#include <cstdio>

#include "channel_tool_texts.h"
#include "gui_settings_texts.h"
#include "tvapp/gui/app/gui_events.h"
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/app/main_root.h"
#include "tvapp/gui/app/persistent_data.h"
#include "tvapp/gui/gui_console.h"
#include "tvapp/gui/kit/kit_string.h"
#include "tvapp/gui/kit/kit_timer.h"
#include "tvapp/gui/menus/base/page_controls.h"
#include "tvapp/gui/menus/channel/channel_list_menus.h"
#include "tvapp/gui/widgets/base/navigator.h"
#include "tvapp/gui/widgets/base/widget_class.h"
#include "widget_skin.h"

namespace MenuSystem {
namespace {

// Runs the three favourite list pages on one shared implementation: a page's Init hands page_init
// its list number and list bounds, and from then on ListNumber picks the label, the settings key
// and the list. UpdateFocusedItem reads the stored name into ListName and the title and selects
// the list. HandleEvent moves the focus between the buttons and the list and opens the jump box,
// whose result comes back as a PostUpdateEvent. OnNamePressed opens the key pad, and its closing
// runs OnNameEntered, which stores a changed name and calls UpdateFocusedItem again to show it.
FavoriteMenu* as_page(XObject* self) { return static_cast<FavoriteMenu*>(self); }

void stop_timer(FavoriteMenu* p) {
  if (p->InactivityTimer) kit_timer_enable(p->InactivityTimer, 0);
}

Core::String* label(const FavoriteMenu* p) {
  // The labels must have consecutive text ids: list 1 takes FAV_LABEL_1 + 0 and list 3 takes + 2.
  // ListNumber has to be 1 or more, since 0 would pick the id before the first label.
  return kit_text({&kChannelToolTexts, kChannelToolTexts_FAV_LABEL_1 + static_cast<uint32_t>(p->ListNumber - 1)});
}

// Puts the bare label in the title, without the name. ListName is left alone, so after a language
// change the name is still known and returns to the title with the next UpdateFocusedItem.
void set_texts(FavoriteMenu* p) {
  kit_text_set(p->Title, label(p));
  if (p->NameButton) p->NameButton->SetCaption(ChannelToolText(kChannelToolTexts_NAME_0));
  if (p->ClearButton) p->ClearButton->SetCaption(ChannelToolText(kChannelToolTexts_CLEAR_0));
}

void page_init(FavoriteMenu* p, int32_t list, const KitRect& list_bounds) {
  // Set before set_texts runs, because label() works out the title from it.
  p->ListNumber = list;
  p->Title = pagecontrols::page_title(p, nullptr, &p->Separator, {35, 13, 255, 43}, {23, 50, 283, 50}, 0);
  p->NameButton = ListPageButton(p, {17, 153, 93, 183}, FavoriteMenu::OnNamePressed, true, false);
  p->ClearButton = ListPageButton(p, {17, 113, 93, 143}, FavoriteMenu::OnClearPressed, false, true);
  p->FocusFrame = pagecontrols::focus_frame(p, {12, 66, 92, 106}, 5);
  p->FavoriteList = static_cast<Favorites::FavoriteListSTB*>(kit_new(&Favorites::FavoriteListSTBClass, p));
  if (p->FavoriteList) {
    kit_set_bounds(p->FavoriteList, list_bounds);
    p->FavoriteList->OwnerPage = p;
  }
  p->Navigator = pagecontrols::hidden_navigator(p, {0, 54, 104, 118});
  // Takes the finished buttons, frame and navigator, so it has to follow the lines that build
  // them.
  pagecontrols::serve({p->NameButton, p->ClearButton}, p->FocusFrame, p->Navigator);
  p->LastFocus = p->ReturnButton = p->ClearButton;
  p->JumpDialog = nullptr;
  p->ListName = nullptr;
  set_texts(p);
  kit_set_bounds(p, {0, 0, 310, 350});
  // Nothing has the focus yet; the group's own pick (its first focusable child, "Name") must not win at the first gain.
  if (p->ClearButton) kit_group_focus(p, p->ClearButton);
}

// Asked before Right moves the focus, so that key never enters an empty list. A missing list or
// table counts as empty.
bool has_channels(const FavoriteMenu* p) {
  return p->FavoriteList && p->FavoriteList->Table && p->FavoriteList->Table->Count > 0;
}

}  // namespace

// The same key serves the read in UpdateFocusedItem and the write in OnNameEntered; changing its
// form would orphan the names already stored.
Core::String* FavoriteNameKey(int32_t n) {
  return kit_string_concat(kit_text({&kGuiSettingsTexts, kGuiSettingsTexts_KEY_FAVOURITE_NAME_PREFIX}),
                           kit_string_int(n));
}

void FavoriteMenu::UpdateFocusedItem(XObject* self) {
  FavoriteMenu* p = as_page(self);
  if (MainApp::Root* root = MainApp::Root::Get()) {
    Core::String* name = PersistentData::PersistentData::GetValue(root->settings, FavoriteNameKey(p->ListNumber));
    // A list never named is called by its default name, the one the channel page's row shows: "List", "Sports",
    // "News".
    constexpr uint32_t kDefaultNames[3] = {kChannelToolTexts_LIST_0, kChannelToolTexts_SPORTS_0,
                                           kChannelToolTexts_NEWS_0};
    // An empty stored name counts as none, so clearing the text in the key pad brings the default
    // back: list 2 reads "Sports" from kDefaultNames[1]. The range test keeps the index inside the
    // three names.
    if (!kit_string_length(name) && p->ListNumber >= 1 && p->ListNumber <= 3)
      name = ChannelToolText(kDefaultNames[p->ListNumber - 1]);
    // Holds the name as shown, default included. The key pad starts from it and OnNameEntered
    // compares with it, so confirming an untouched "Sports" stores nothing.
    p->ListName = name;
    kit_text_set(p->Title, kit_string_concat(kit_string_concat(label(p), kit_string_c(": ")), name));
  }
  // Outside the root test: the list is selected even when no settings can be read, and the title
  // then stays as it was.
  if (p->FavoriteList) p->FavoriteList->SelectList(p->ListNumber);
}

int32_t FavoriteMenu::OnFocusChanged(XObject* self, uint8_t focused) {
  // Not the page base's focus handling: focus changes start no timer and write no remembered row. A loss stops
  // the timer, so a key's time-out cannot close the menu after the user has moved on.
  FavoriteMenu* p = as_page(self);
  if (focused) {
    if (p->LastFocus) kit_group_focus(p, p->LastFocus);
    return 0;
  }
  stop_timer(p);
  // The jump box is not remembered, because it is removed when it closes and could not take the
  // focus again.
  if (p->focus && p->focus != p->JumpDialog) {
    p->LastFocus = p->focus;
    // ReturnButton changes only for a view other than the list. If the page loses the focus while
    // the list has it, LastFocus becomes the list, and Left still has a button to go back to.
    if (p->focus != p->FavoriteList) p->ReturnButton = p->focus;
  }
  return 0;
}

void FavoriteMenu::OnClearPressed(XObject* self, XObject*) {
  FavoriteMenu* p = as_page(self);
  gui_console("Unmark all channels\n");
  if (p->FavoriteList) p->FavoriteList->ClearList();
  p->RestartTimer();
}

void FavoriteMenu::OnJumpDialogClosed(XObject* self, XObject* sender) {
  FavoriteMenu* p = as_page(self);
  // The box the page opened comes first; the sender is used only when the field is already empty.
  Core::View* box = p->JumpDialog ? p->JumpDialog : kit_as<Core::View>(sender, Core::ViewClass);
  if (box && box->parent == p) kit_group_remove(box);
  // Must be cleared: while it is set, HandleEvent sends digits to this box instead of opening a
  // new one.
  p->JumpDialog = nullptr;
  p->RestartTimer();
}

void FavoriteMenu::OnNamePressed(XObject* self, XObject*) {
  FavoriteMenu* p = as_page(self);
  gui_console("pop up key pad for renaming\n");
  auto* pad = static_cast<Favorites::RenameKeyPad*>(kit_new(&Favorites::RenameKeyPadClass, nullptr));
  if (!pad) return;
  kit_view_move_to(pad, kRenamePadX, kRenamePadY);
  // The name kept, not the title cut by a fixed count: after a language change the title is the bare label.
  pad->SetEditText(p->ListName ? p->ListName : kit_string(nullptr, 0));
  kit_text_set(pad->Label, label(p));
  pad->closed = kit_slot(p, FavoriteMenu::OnNameEntered);
  // The order matters. Restarting and then stopping leaves the timer off while the pad is open;
  // the other way round it would run on and could time out under the pad. OnNameEntered starts it
  // again.
  p->RestartTimer();
  stop_timer(p);
  // The pad's position is given in the menu manager's coordinates, so it goes into the page's
  // parent; the page itself takes it only when it has no parent.
  Core::Group* over = p->parent ? p->parent : static_cast<Core::Group*>(p);
  kit_group_add(over, pad);
  kit_modal_begin(pad);
}

void FavoriteMenu::OnNameEntered(XObject* self, XObject* sender) {
  FavoriteMenu* p = as_page(self);
  auto* pad = kit_as<Favorites::RenameKeyPad>(sender, Favorites::RenameKeyPadClass);
  if (pad) {
    Core::String* typed = pad->EditText ? pad->EditText : kit_string(nullptr, 0);
    // With no known name any text counts as changed, an empty one too.
    const bool changed = !p->ListName || !kit_string_equal(typed, p->ListName);
    MainApp::Root* root = MainApp::Root::Get();
    if (changed && root) root->settings->SetValue(FavoriteNameKey(p->ListNumber), typed);
    // Reads the name back from the settings, so it has to come after SetValue. It also puts the
    // default in the title when the typed text was empty.
    UpdateFocusedItem(p);
    if (pad->parent) kit_group_remove(pad);
    p->RestartTimer();
  }
  // Raised after the store, so a receiver that reads the settings finds the new name. It is raised
  // for an unchanged name as well.
  kit_raise(p->OnValueChanged, p);
}

int32_t FavoriteMenu::HandleEvent(XObject* self, XObject* event) {
  FavoriteMenu* p = as_page(self);
  if (auto* u = kit_as<Events::PostUpdateEvent>(event, Events::PostUpdateEventClass)) {
    // Only the jump box's code is taken here, and only with a list to search; other updates go to
    // the base.
    if (u->Code != ChannelEntry::kUpdateJumpText || !p->FavoriteList) return Menu::MenuClass::HandleEvent(self, event);
    bool moved = false;
    if (p->focus && p->focus != p->FavoriteList) {
      p->LastFocus = p->focus;
      kit_focus(p->FavoriteList);
      moved = true;
    }
    // The list already has the focus when it is searched. If the channel is not in it, the focus
    // goes back to the view it was taken from; a list that had the focus before keeps it.
    if (!p->FavoriteList->JumpToChannel(u->Text) && moved && p->LastFocus) kit_focus(p->LastFocus);
    return 1;
  }
  auto* key = kit_as<Core::KeyEvent>(event, Core::KeyEventClass);
  if (!key || !key->Down) return Menu::MenuClass::HandleEvent(self, event);
  switch (key->Code) {
    case kKeyUp:
      // "Clear" is the upper button (y 113 to 143, "Name" 153 to 183), so Up goes no further from
      // there. The key still restarts the timer and counts as handled.
      if (p->focus != p->ClearButton) kit_focus_next(p, 1);
      p->RestartTimer();
      return 1;
    case kKeyDown:
      kit_focus_next(p, 0);
      p->RestartTimer();
      return 1;
    case kKeyLeft:
      // Only Left from the list is handled here. From a button it goes to the base, without a
      // timer restart in this method.
      if (p->FavoriteList && p->focus == p->FavoriteList) {
        if (p->ReturnButton) kit_focus(p->ReturnButton);
        p->RestartTimer();
        return 1;
      }
      return Menu::MenuClass::HandleEvent(self, event);
    case kKeyRight:
      if (has_channels(p) && p->focus != p->FavoriteList) {
        // Both are recorded before the focus moves, since afterwards p->focus is the list and the
        // button would be lost to Left.
        p->ReturnButton = p->LastFocus = p->focus;
        kit_focus(p->FavoriteList);
      }
      p->RestartTimer();
      return 1;
    default: break;
  }
  if (gui_key_is_digit(key->Code)) {
    // The digit that opens the box is also passed on to it below, so typing 1 and 2 gives the box
    // both. Later digits find the box open and go straight there.
    if (!p->JumpDialog) {
      p->JumpDialog = OpenJumpDialog(p, FavoriteMenu::OnJumpDialogClosed);
      if (!p->JumpDialog) return 1;
      // The page must not time out while a number is being typed; OnJumpDialogClosed starts the
      // timer again.
      stop_timer(p);
    }
    return kit_handle(p->JumpDialog, event);
  }
  return Menu::MenuClass::HandleEvent(self, event);
}

void FavoriteMenu::ReInit(XObject* self) { set_texts(as_page(self)); }

void FavoriteMenu::Done(XObject* self) {
  FavoriteMenu* p = as_page(self);
  // Removed with its timer running (a key, then the menu gone): no time-out may fire after it.
  stop_timer(p);
  p->Separator = nullptr;
  p->Title = nullptr;
  p->NameButton = p->ClearButton = nullptr;
  p->FocusFrame = nullptr;
  p->FavoriteList = nullptr;
  p->Navigator = nullptr;
  p->LastFocus = p->ReturnButton = nullptr;
  p->JumpDialog = nullptr;
  p->ListName = nullptr;
}

// Names to the kit the objects the page still holds. A new pointer member needs a line here and
// one in Done; ListNumber is a plain number and appears in neither.
void FavoriteMenu::Mark(XObject* self) {
  FavoriteMenu* p = as_page(self);
  kit_mark(p->Separator);
  kit_mark(p->Title);
  kit_mark(p->NameButton);
  kit_mark(p->ClearButton);
  kit_mark(p->FocusFrame);
  kit_mark(p->FavoriteList);
  kit_mark(p->Navigator);
  kit_mark(p->LastFocus);
  kit_mark(p->JumpDialog);
  kit_mark(p->ReturnButton);
  kit_mark(p->ListName);
}

void FAV1Menu::Init(XObject* self) { page_init(as_page(self), 1, {85, 50, 305, 350}); }
Menu::MenuKitClass FAV1MenuClass = widget_class<Menu::MenuKitClass>("MenuSystem::FAV1Menu", &SkinBin::MenuClass,
                                                                    sizeof(FAV1Menu), [](Menu::MenuKitClass& c) {
                                                                      // Only Init is the page's own. The other names
                                                                      // resolve to the static functions inherited from
                                                                      // FavoriteMenu, so a change there acts on all three
                                                                      // pages.
                                                                      c.Init = FAV1Menu::Init;
                                                                      c.ReInit = FAV1Menu::ReInit;
                                                                      c.Done = FAV1Menu::Done;
                                                                      c.Mark = FAV1Menu::Mark;
                                                                      c.HandleEvent = FAV1Menu::HandleEvent;
                                                                      c.OnFocusChanged = FAV1Menu::OnFocusChanged;
                                                                      c.UpdateFocusedItem = FAV1Menu::UpdateFocusedItem;
                                                                    });

// List 2 gets a slightly wider area than the other two: x 85 to 315 is 230, against 220 for 85 to
// 305.
void FAV2Menu::Init(XObject* self) { page_init(as_page(self), 2, {85, 50, 315, 350}); }
Menu::MenuKitClass FAV2MenuClass = widget_class<Menu::MenuKitClass>("MenuSystem::FAV2Menu", &SkinBin::MenuClass,
                                                                    sizeof(FAV2Menu), [](Menu::MenuKitClass& c) {
                                                                      c.Init = FAV2Menu::Init;
                                                                      c.ReInit = FAV2Menu::ReInit;
                                                                      c.Done = FAV2Menu::Done;
                                                                      c.Mark = FAV2Menu::Mark;
                                                                      c.HandleEvent = FAV2Menu::HandleEvent;
                                                                      c.OnFocusChanged = FAV2Menu::OnFocusChanged;
                                                                      c.UpdateFocusedItem = FAV2Menu::UpdateFocusedItem;
                                                                    });

void FAV3Menu::Init(XObject* self) { page_init(as_page(self), 3, {85, 50, 305, 350}); }
Menu::MenuKitClass FAV3MenuClass = widget_class<Menu::MenuKitClass>("MenuSystem::FAV3Menu", &SkinBin::MenuClass,
                                                                    sizeof(FAV3Menu), [](Menu::MenuKitClass& c) {
                                                                      c.Init = FAV3Menu::Init;
                                                                      c.ReInit = FAV3Menu::ReInit;
                                                                      c.Done = FAV3Menu::Done;
                                                                      c.Mark = FAV3Menu::Mark;
                                                                      c.HandleEvent = FAV3Menu::HandleEvent;
                                                                      c.OnFocusChanged = FAV3Menu::OnFocusChanged;
                                                                      c.UpdateFocusedItem = FAV3Menu::UpdateFocusedItem;
                                                                    });

}  // namespace MenuSystem
