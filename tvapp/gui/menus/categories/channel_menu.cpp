// The Channel category's list and the additive-scan page (channel_menu.h).
#include "tvapp/gui/menus/categories/channel_menu.h"

#include "channel_menu_texts.h"
#include "gui_settings_texts.h"
#include "tvapp/TMW/QE/api/tmw_api_tuning.h"
#include "tvapp/gui/app/main_root.h"
#include "tvapp/gui/app/persistent_data.h"
#include "tvapp/gui/menus/categories/input_choice_menus.h"
#include "tvapp/gui/menus/base/page_controls.h"
#include "tvapp/gui/widgets/base/navigator.h"
#include "tvapp/gui/widgets/base/widget_class.h"
#include "widget_skin.h"

namespace MenuSystem {

namespace {

Core::String* text(uint32_t id) { return kit_text({&kChannelMenuTexts, id}); }

// One line of the list's layout. The order of kRows has to agree with the kChannel row constants,
// because the refreshes find their rows in Rows by those constants.
struct RowPlan {
  bool state;  // a state row (choice page) or a sub-menu row (page)
  int32_t id;
  uint32_t caption;
};
// clang-format off
constexpr RowPlan kRows[kChannelRows] = {
    {true, 0x33, kChannelMenuTexts_TUNER},          {true, 0x43, kChannelMenuTexts_ADDITIVE_SCAN},
    {false, 0x53, kChannelMenuTexts_AUTO_SCAN},     {false, 0x63, kChannelMenuTexts_MANUAL_SCAN},
    {false, 0x13, kChannelMenuTexts_MASTER_LIST},   {false, 0x83, kChannelMenuTexts_CHANNEL_NAMES},
    {true, 0x93, kChannelMenuTexts_FAVORITE_1},     {true, 0xa3, kChannelMenuTexts_FAVORITE_2},
    {true, 0xb3, kChannelMenuTexts_FAVORITE_3},
};
// clang-format on

ChannelMenu* as_list(XObject* self) { return static_cast<ChannelMenu*>(self); }
// An unchecked cast: it holds because the functions using it are installed for this class or
// connected to its own rows. Panes of unknown class go through channel_pane instead.
AdditiveScanMenu* as_page(XObject* self) { return static_cast<AdditiveScanMenu*>(self); }

// Null when there is no root or the root has no settings, so each caller tests the result before
// using it.
PersistentData::PersistentData* store() {
  MainApp::Root* root = MainApp::Root::Get();
  return root ? root->settings : nullptr;
}
// Shared by the read and the write of the flag, so both use the same key.
Core::String* additive_key() { return kit_text({&kGuiSettingsTexts, kGuiSettingsTexts_KEY_ADDITIVE_SCAN}); }

// A row that is not a state row, such as the one for the auto scan, is passed over without a
// change.
void set_state(ChannelMenu* p, int32_t row, Core::String* state) {
  if (auto* s = kit_as<SkinBin::SubMenuStateItem>(p->Rows[static_cast<size_t>(row)], SkinBin::SubMenuStateItemClass))
    s->OnSetStateText(state);
}

// ---- The list ----

// ---- The additive-scan page ----

void choice_pressed(XObject* self, XObject* sender) {
  AdditiveScanMenu* p = as_page(self);
  // Anything but the page's two rows is ignored, so the flag below can take "not the on row" as
  // off.
  if (sender != p->OnRow && sender != p->OffRow) return;
  const int32_t flag = sender == p->OnRow ? 1 : 0;
  pagecontrols::move_mark(p->Marked, flag ? p->OnRow : p->OffRow);
  // The flag is stored before the signal is raised, so a receiver that reads AdditiveScanFlag gets
  // the new value. Without settings nothing is kept, but the mark still moves and the signal still
  // goes out. Pressing the marked row stores and signals again.
  if (PersistentData::PersistentData* s = store()) s->SetIntValue(additive_key(), flag);
  kit_raise(p->OnValueChanged, p);
}

// Gives null for a pane of another class, which turns the refreshes below into no-ops there.
ChannelMenu* channel_pane(::Menu::MenuClass* pane) { return kit_as<ChannelMenu>(pane, ChannelMenuClass); }

}  // namespace

// Only a stored 1 counts as on: 0, 2 or a missing store all give 0.
int32_t AdditiveScanFlag() {
  PersistentData::PersistentData* s = store();
  return s && PersistentData::PersistentData::GetIntValue(s, additive_key()) == 1 ? 1 : 0;
}

// The tuner page writes its own state on the row; here the pane's class is checked first.
void ChannelMenu::RefreshTunerState(::Menu::MenuClass* pane) {
  if (channel_pane(pane)) TunerMenu::ShowStateOnCategory(pane);
}

void ChannelMenu::RefreshAdditiveScanState(::Menu::MenuClass* pane) {
  if (ChannelMenu* p = channel_pane(pane))
    set_state(p, kChannelAdditiveScan, text(AdditiveScanFlag() == 1 ? kChannelMenuTexts_ON : kChannelMenuTexts_OFF));
}

// This and the next two fix the list number, so that each can be called with nothing but a pane.
void ChannelMenu::RefreshFavoriteName1(::Menu::MenuClass* pane) {
  if (ChannelMenu* p = channel_pane(pane)) p->RefreshFavoriteName(1);
}
void ChannelMenu::RefreshFavoriteName2(::Menu::MenuClass* pane) {
  if (ChannelMenu* p = channel_pane(pane)) p->RefreshFavoriteName(2);
}
void ChannelMenu::RefreshFavoriteName3(::Menu::MenuClass* pane) {
  if (ChannelMenu* p = channel_pane(pane)) p->RefreshFavoriteName(3);
}

// Lists count from 1 to 3. The check keeps list - 1 within the three defaults and the row within
// the favourites; other numbers change nothing.
void ChannelMenu::RefreshFavoriteName(int32_t list) {
  if (list < 1 || list > 3) return;
  // The name is looked up under the prefix followed by the list's number. Without a store it stays
  // null and is treated like an empty name.
  PersistentData::PersistentData* s = store();
  Core::String* name =
      s ? PersistentData::PersistentData::GetValue(
              s, kit_string_concat(kit_text({&kGuiSettingsTexts, kGuiSettingsTexts_KEY_FAVOURITE_NAME_PREFIX}),
                                   kit_string_int(list)))
        : nullptr;
  // The default names in the current language: "List", "Sports", "News".
  constexpr uint32_t kDefaults[3] = {kChannelMenuTexts_FAV_DEFAULT_1_0, kChannelMenuTexts_FAV_DEFAULT_2_0,
                                     kChannelMenuTexts_FAV_DEFAULT_3_0};
  if (!kit_string_length(name)) {
    // Each default takes three consecutive text ids, one per language, starting with the English
    // one; the order of the texts must keep to that. The default is shown but not stored.
    const uint32_t english = kDefaults[list - 1];
    name = kit_lang_text(KitLangText{{KitText{&kChannelMenuTexts, english}, KitText{&kChannelMenuTexts, english + 1},
                                      KitText{&kChannelMenuTexts, english + 2}}});
  }
  // List 3 lands two rows below the first favourite.
  set_state(this, kChannelFavorite1 + list - 1, name);
}

void ChannelMenu::Init(XObject* self) {
  ChannelMenu* p = as_list(self);
  // Cleared before anything is created, so a row not made yet is found as null and not as a stray
  // pointer.
  p->Rows.fill(nullptr);
  kit_set_bounds(p, {0, 0, 300, 350});
  // Made before the rows, since each of them is handed this navigator.
  p->Navigator = pagecontrols::hidden_navigator(p, {0, -2, 299, 52});
  for (int32_t i = 0; i < kChannelRows; ++i) {
    const RowPlan& r = kRows[i];
    // The favourites get 288 as their last argument, one more than the rows above them.
    p->Rows[static_cast<size_t>(i)] = pagecontrols::category_row(p, p->Navigator, i, kChannelRows, r.state, r.id,
                                                                 text(r.caption), i >= kChannelFavorite1 ? 288 : 287);
  }
  if (p->Rows[0]) kit_group_focus(p, p->Rows[0]);
}

// Objects held in the fields have to be reported here for the kit to keep them; a new object field
// needs its own line.
void ChannelMenu::Mark(XObject* self) {
  ChannelMenu* p = as_list(self);
  for (SkinBin::ButtonClass* r : p->Rows) kit_mark(r);
  kit_mark(p->Navigator);
}

void ChannelMenu::RefreshItems(XObject* self) {
  ChannelMenu* p = as_list(self);
  RefreshTunerState(p);
  RefreshAdditiveScanState(p);
  for (int32_t list = 1; list <= 3; ++list) p->RefreshFavoriteName(list);
}

// The base class settles the focus first, then the states are read again, so changes made
// elsewhere appear when the focus comes back.
void ChannelMenu::UpdateFocusedItem(XObject* self) {
  SkinBin::MenuClass.UpdateFocusedItem(self);
  as_list(self)->RefreshItems();
}

// Four operations are replaced; the rest comes from SkinBin::MenuClass.
Menu::MenuKitClass ChannelMenuClass = widget_class<Menu::MenuKitClass>(
    "MenuSystem::ChannelMenu", &SkinBin::MenuClass, sizeof(ChannelMenu), [](Menu::MenuKitClass& c) {
      c.Init = ChannelMenu::Init;
      c.Mark = ChannelMenu::Mark;
      c.RefreshItems = ChannelMenu::RefreshItems;
      c.UpdateFocusedItem = ChannelMenu::UpdateFocusedItem;
    });

void AdditiveScanMenu::Init(XObject* self) {
  AdditiveScanMenu* p = as_page(self);
  kit_set_bounds(p, {0, 0, 290, 350});
  // Fills the title line, title and navigator fields; the navigator is needed by the rows further
  // down.
  pagecontrols::page_frame(p, {.title = text(kChannelMenuTexts_ADDITIVE_SCAN), .navigator = {3, 56, 277, 110}},
                           {&p->TitleLine, &p->Title, &p->Navigator});
  p->OnRow = pagecontrols::switch_row(p, {15, 68, 265, 98}, text(kChannelMenuTexts_ON), choice_pressed);
  p->OffRow = pagecontrols::switch_row(p, {15, 98, 265, 128}, text(kChannelMenuTexts_OFF), choice_pressed);
  for (MenuItem::STBSubMenuSwitchItem* r : {p->OnRow, p->OffRow}) {
    if (!r) continue;
    // On can go down and Off can go up; both lead left to the list and neither leads right.
    pagecontrols::set_arrows(r, r == p->OffRow, r == p->OnRow, 1, 0);
    r->Navigator = p->Navigator;
    r->OnFocus = kit_slot(p, ::Menu::Menu_NotifyFocus);
  }
  // No row is marked at creation; UpdateFocusedItem sets the mark from the stored flag.
  p->Marked = nullptr;
}

// Marked refers to one of the two rows or is null, so it adds no object of its own.
void AdditiveScanMenu::Mark(XObject* self) {
  AdditiveScanMenu* p = as_page(self);
  for (XObject* o :
       {static_cast<XObject*>(p->TitleLine), static_cast<XObject*>(p->Title), static_cast<XObject*>(p->Navigator),
        static_cast<XObject*>(p->OnRow), static_cast<XObject*>(p->OffRow), static_cast<XObject*>(p->Marked)})
    kit_mark(o);
}

void AdditiveScanMenu::UpdateFocusedItem(XObject* self) {
  AdditiveScanMenu* p = as_page(self);
  SkinBin::MenuClass.UpdateFocusedItem(self);
  // The flag is read anew at each focus update, so the mark follows the store and not the last
  // press.
  pagecontrols::move_mark(p->Marked, AdditiveScanFlag() == 1 ? p->OnRow : p->OffRow);
}

Menu::MenuKitClass AdditiveScanMenuClass = widget_class<Menu::MenuKitClass>(
    "MenuSystem::AdditiveScanMenu", &SkinBin::MenuClass, sizeof(AdditiveScanMenu), [](Menu::MenuKitClass& c) {
      c.Init = AdditiveScanMenu::Init;
      c.Mark = AdditiveScanMenu::Mark;
      c.UpdateFocusedItem = AdditiveScanMenu::UpdateFocusedItem;
    });

}  // namespace MenuSystem
