// The recording stand-ins of the menu pages that later parts build (see menus_pending.h).
#include "tvapp/gui/menus/menus_pending.h"

#include <cstring>
#include <string>

#include "platform/steps/step_journal.h"
#include "tvapp/gui/app/gui_events.h"
#include "tvapp/gui/app/guiapp_pending.h"
#include "tvapp/gui/app/input_source.h"
#include "tvapp/gui/channels/channel_entry.h"
#include "tvapp/gui/channels/channel_lists.h"
#include "tvapp/gui/channels/channel_name_edit.h"
#include "tvapp/gui/menus/caption_style_menu.h"
#include "tvapp/gui/channels/find_channel.h"
#include "tvapp/gui/menus/menu_items.h"
#include "tvapp/gui/menus/pin_menus.h"
#include "tvapp/gui/widgets/widget_class.h"

using steps::step;

namespace {

// Records operation `op` of the stand-in page in the journal ("MenuSystem::SetupMenu::Init").
void record(XObject* page, const char* op) { StandIn_Op(static_cast<Core::View*>(page), op); }
void record_value(XObject* page, const char* op, int32_t value) {
  StandIn_Op(static_cast<Core::View*>(page), op, value);
}

MenuSystem::StandInPage* as_stand_in(XObject* self) { return static_cast<MenuSystem::StandInPage*>(self); }

// A page's name without "Menu" and "STB" at its end ("ScreenSaver"), short enough for a row.
std::string short_name(std::string name) {
  for (const char* end : {"STB", "Menu"}) {
    const size_t n = std::strlen(end);
    if (name.size() > n && name.compare(name.size() - n, n, end) == 0) name.resize(name.size() - n);
  }
  return name;
}

// A right-hand page: one row with the page's own name.
void page_init(XObject* self) {
  record(self, "Init");
  auto* row = static_cast<MenuItem::SubMenuItem*>(kit_new(&MenuItem::SubMenuItemClass, nullptr));
  if (!row) return;
  std::string name = StandIn_Name(self);
  name.erase(0, name.rfind(':') + 1);
  row->SetCaption(kit_string_c(short_name(name).c_str()));
  static_cast<Menu::MenuClass*>(self)->AddItem(row);
}

void stand_in_mark(XObject* self) {
  MenuSystem::StandInPage* p = as_stand_in(self);
  kit_mark(p->OnBack.receiver);
  kit_mark(p->PinRecord);
  kit_mark(p->Store);
}

Menu::MenuKitClass stand_in(const char* name) {
  return widget_class<Menu::MenuKitClass>(name, &SkinBin::MenuClass, sizeof(MenuSystem::StandInPage),
                                          [](Menu::MenuKitClass& c) {
                                            c.Mark = stand_in_mark;
                                            c.RefreshItems = [](XObject* self) { record(self, "RefreshItems"); };
                                            c.UpdateFocusedItem = [](XObject* self) {
                                              record(self, "UpdateFocusedItem");
                                              Menu::MenuClass::OnUpdateFocusedItem(self);
                                            };
                                          });
}

Menu::MenuKitClass page_class(const char* name) {
  Menu::MenuKitClass c = stand_in(name);
  c.Init = page_init;
  return c;
}

// The manual-scan page's stand-in hosts the RF channel entry as the page
// will, as its one control; a complete entry is recorded with the typed
// RF channel ("MenuSystem::ManualScanMenu::OnEntryComplete").
void manual_scan_complete(XObject* self, XObject* sender) {
  if (auto* e = kit_as<FindChannel::ChannelEntryButton>(sender, FindChannel::ChannelEntryButtonClass))
    record_value(self, "OnEntryComplete", e->Major);
}
void manual_scan_init(XObject* self) {
  record(self, "Init");
  auto* e = static_cast<FindChannel::ChannelEntryButton*>(kit_new(&FindChannel::ChannelEntryButtonClass, nullptr));
  if (!e) return;
  auto* page = static_cast<Menu::MenuClass*>(self);
  kit_group_add(page, e);
  kit_set_bounds(e, {Menu::kRowLeft, Menu::kFirstRowTop, Menu::kRowLeft + 120, Menu::kFirstRowTop + 30});
  e->OnComplete = kit_slot(self, manual_scan_complete);
  kit_group_focus(page, e);
}
Menu::MenuKitClass manual_scan_class(const char* name) {
  Menu::MenuKitClass c = stand_in(name);
  c.Init = manual_scan_init;
  return c;
}

// ---- The pages that host the channel list pages ----

// A host page holds its list page as its one row, the list told its page;
// a digit opens the jump box over the page (the digit its first), whose
// text comes back as an update event of code 3 for the list's jump.
template <ChannelLists::ChannelListKitClass* kList, int8_t kFavourite>
void host_init(XObject* self) {
  record(self, "Init");
  auto* page = static_cast<Menu::MenuClass*>(self);
  auto* list = static_cast<ChannelLists::ChannelListPage*>(kit_new(kList, nullptr));
  if (!list) return;
  list->OwnerPage = page;
  if (kFavourite) static_cast<Favorites::FavoriteListSTB*>(list)->SelectList(kFavourite);
  kit_group_add(page, list);
  kit_view_move_to(list, Menu::kRowLeft, Menu::kFirstRowTop);
  kit_group_focus(page, list);
}

ChannelLists::ChannelListPage* hosted_list(XObject* self) {
  auto* page = static_cast<Core::Group*>(self);
  for (Core::View* v = page->first; v; v = v->next) {
    if (auto* l = kit_as<ChannelLists::ChannelListPage>(v, KeyRouters::KeyRoutingListFormClass)) {
      if (kit_is(l, &MasterList::MasterChannelListSTBClass) || kit_is(l, &Favorites::FavoriteListSTBClass)) return l;
    }
  }
  return nullptr;
}

void jump_closed(XObject*, XObject* sender) {
  if (auto* v = kit_as<Core::View>(sender, Core::ViewClass)) kit_group_remove(v);
}

int32_t host_handle(XObject* self, XObject* event) {
  ChannelLists::ChannelListPage* list = hosted_list(self);
  if (auto* u = kit_as<Events::PostUpdateEvent>(event, Events::PostUpdateEventClass)) {
    if (u->Code != ChannelEntry::kUpdateJumpText || !list) return 0;
    record(self, "JumpToChannel");
    list->JumpToChannel(u->Text);
    return 1;
  }
  auto* key = kit_as<Core::KeyEvent>(event, Core::KeyEventClass);
  if (key && key->Down && key->Code >= 10 && key->Code <= 19 && list) {
    auto* jump = static_cast<ChannelEntry::JumpToDialog*>(kit_new(&ChannelEntry::JumpToDialogClass, nullptr));
    if (!jump) return 1;
    kit_view_move_to(jump, 70, 260);
    jump->closed = kit_slot(self, jump_closed);
    kit_group_add(static_cast<Core::Group*>(self), jump);
    kit_modal_begin(jump);
    kit_handle(jump, event);
    return 1;
  }
  return Menu::MenuClass::HandleEvent(self, event);
}

template <ChannelLists::ChannelListKitClass* kList, int8_t kFavourite>
Menu::MenuKitClass host_class(const char* name) {
  Menu::MenuKitClass c = stand_in(name);
  c.Init = host_init<kList, kFavourite>;
  c.HandleEvent = host_handle;
  return c;
}

}  // namespace

namespace MenuSystem {
// clang-format off
Menu::MenuKitClass MasterListMenuClass = host_class<&MasterList::MasterListSTBClass, 0>("MenuSystem::MasterListMenu (stand-in)");
Menu::MenuKitClass AutoScanMenuClass = page_class("MenuSystem::AutoScanMenu (stand-in)");
Menu::MenuKitClass ManualScanMenuClass = manual_scan_class("MenuSystem::ManualScanMenu (stand-in)");
Menu::MenuKitClass ChannelNameEditMenuClass = host_class<&ChannelNameEdit::ChannelRenameListSTBClass, 0>("MenuSystem::ChannelNameEditMenu (stand-in)");
Menu::MenuKitClass InputLabelsMenuClass = page_class("MenuSystem::InputLabelsMenu (stand-in)");

Menu::MenuKitClass FAV1MenuClass = host_class<&Favorites::FavoriteListSTBClass, 1>("MenuSystem::FAV1Menu (stand-in)");
Menu::MenuKitClass FAV2MenuClass = host_class<&Favorites::FavoriteListSTBClass, 2>("MenuSystem::FAV2Menu (stand-in)");
Menu::MenuKitClass FAV3MenuClass = host_class<&Favorites::FavoriteListSTBClass, 3>("MenuSystem::FAV3Menu (stand-in)");
// clang-format on
}  // namespace MenuSystem

Menu::MenuClass* MenuPages_New(Menu::MenuKitClass* cls) {
  auto* page = static_cast<Menu::MenuClass*>(kit_new(cls, nullptr));
  if (page) record(page, "Create");
  return page;
}

void MenuPages_SetBack(Menu::MenuClass* page, const KitSlot& back) {
  if (!page) return;
  record(page, "SetBack");
  if (KitSlot* slot = MenuSystem::PinPage_BackSlot(page)) {
    *slot = back;
    return;
  }
  if (KitSlot* slot = MenuSystem::CaptionStyle_BackSlot(page)) {
    *slot = back;
    return;
  }
  as_stand_in(page)->OnBack = back;
}
