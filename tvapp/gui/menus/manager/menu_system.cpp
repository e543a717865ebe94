// The menu manager and its page tables.
#include "tvapp/gui/menus/base/menu_system.h"

#include <cstdio>

#include "menu_texts.h"
#include "tvapp/TMW/QE/api/tmw_api_ratings.h"
#include "tvapp/gui/app/gui_events.h"
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/app/main_root.h"
#include "tvapp/gui/dialogs/change_pin.h"
#include "tvapp/gui/dialogs/dynamic_ratings.h"
#include "tvapp/gui/dialogs/verify_popup.h"
#include "tvapp/gui/gui_console.h"
#include "tvapp/gui/menus/categories/audio_menu.h"
#include "tvapp/gui/menus/audio/audio_settings_menu.h"
#include "tvapp/gui/menus/channel/auto_scan_menu.h"
#include "tvapp/gui/menus/setup/caption_style_menu.h"
#include "tvapp/gui/menus/parental/channel_locks_menu.h"
#include "tvapp/gui/menus/categories/channel_menu.h"
#include "tvapp/gui/menus/setup/choice_list_menus.h"
#include "tvapp/gui/menus/setup/date_time_menu.h"
#include "tvapp/gui/menus/base/main_menu.h"
#include "tvapp/gui/menus/audio/equalizer_menu.h"
#include "tvapp/gui/menus/categories/input_choice_menus.h"
#include "tvapp/gui/menus/channel/channel_list_menus.h"
#include "tvapp/gui/menus/channel/favorite_menus.h"
#include "tvapp/gui/menus/channel/input_labels_menu.h"
#include "tvapp/gui/menus/channel/manual_scan_menu.h"
#include "tvapp/gui/menus/base/menu_pages.h"
#include "tvapp/gui/menus/multimedia/multimedia_menus.h"
#include "tvapp/gui/menus/reset/reset_menus.h"
#include "tvapp/gui/menus/setup/screen_saver_menu.h"
#include "tvapp/gui/menus/setup/system_info_menu.h"
#include "tvapp/gui/menus/setup/setup_menus.h"
#include "tvapp/gui/menus/parental/parental_menu.h"
#include "tvapp/gui/menus/picture/pc_settings_menu.h"
#include "tvapp/gui/menus/picture/picture_menu.h"
#include "tvapp/gui/menus/picture/picture_settings_menu.h"
#include "tvapp/gui/menus/parental/pin_menus.h"
#include "tvapp/gui/menus/parental/rating_level_menus.h"
#include "tvapp/gui/menus/setup/timers_menu.h"
#include "tvapp/gui/widgets/base/widget_class.h"

namespace {

using Manager = MenuSystem::MenuSystem;
using Page = Menu::MenuClass;

constexpr uint32_t kLocksOn = 2;

// What a table's page needs beyond its class and name.
enum Special : uint8_t {
  // No extra step: the page goes to (560, 85) and gets no back slot.
  kPlain,
  kNearer,        // placed 10 px left, at (550, 85)
  kHigher,        // placed 10 px higher, at (560, 75)
  kBackToLeft,    // its back slot focuses the left pane
  kPinRecord,     // a PIN record bound to the root's store, back slot to the left pane
  kRatingRegion,  // the downloadable rating region's page
};

// One right page a row can lead to. The id is matched against the row's PageId or ChoiceId, cls
// also tells whether that page is already open, and name is what place gives the page.
struct PageEntry {
  int32_t id;
  Menu::MenuKitClass* cls;
  const char* name;
  Special special;
};

// clang-format off
const PageEntry kPages[] = {
    {0x12, &MenuSystem::MusicMenuSTBClass, "MusicMenuSTB", kPlain},
    {0x22, &MenuSystem::PhotosMenuSTBClass, "PhotosMenuSTB", kPlain},
    {0x13, &MenuSystem::MasterListMenuClass, "MasterListMenu", kNearer},
    {0x53, &MenuSystem::AutoScanMenuClass, "AutoScanMenu", kPlain},
    {0x63, &MenuSystem::ManualScanMenuClass, "ManualScanMenu", kBackToLeft},
    {0x83, &MenuSystem::ChannelNameEditMenuClass, "ChannelNameEditMenu", kPlain},
    {0x14, &MenuSystem::PictureSettingsMenuClass, "PictureSettingsMenu", kHigher},
    {0x84, &MenuSystem::ResetPictureMenuClass, "ResetPictureMenu", kPlain},
    {0x15, &MenuSystem::AudioSettingsMenuClass, "AudioSettingsMenu", kNearer},
    {0xa5, &MenuSystem::ResetAudioMenuClass, "ResetAudioMenu", kPlain},
    {0x27, &MenuSystem::ChannelLocksMenuClass, "ChannelLocksMenu", kPlain},
    {0x47, &MenuSystem::ChangePINMenuClass, "ChangePINMenu", kPinRecord},
    {0x0626, &MenuSystem::ResetCCMenuClass, "ResetCCMenu", kPlain},
    {0x0426, &MenuSystem::DTVCaptionStyleMenuClass, "DTVCaptionStyleMenu", kBackToLeft},
    {0x57, &MenuSystem::ResetLocksMenuClass, "ResetLocksMenu", kPlain},
    {0x1217, &MenuSystem::USATVMenuClass, "USATVMenu", kPlain},
    {0x2217, &MenuSystem::USAMovieMenuClass, "USAMovieMenu", kPlain},
    {0x1317, &MenuSystem::CANFrenchMenuClass, "CANFrenchMenu", kPlain},
    {0x2317, &MenuSystem::CANEnglishMenuClass, "CANEnglishMenu", kPlain},
    {0x0417, &DynamicRatings::RatingMenuClass, "DynamicRatingsMenu", kRatingRegion},
    {0x0116, &MenuSystem::InputLabelsMenuClass, "InputLabelsMenu", kPlain},
    {0x0216, &MenuSystem::PCSettingsMenuClass, "PCSettingsMenu", kNearer},
    {0x46, &MenuSystem::ScreenSaverMenuSTBClass, "ScreenSaverMenuSTB", kPlain},
    {0x56, &MenuSystem::TimersMenuClass, "TimersMenu", kPlain},
    {0x76, &MenuSystem::DateTimeMenuClass, "DateTimeMenu", kPlain},
    {0x96, &MenuSystem::SystemInfoMenuClass, "SystemInfoMenu", kPlain},
    {0xb6, &MenuSystem::ResetAllMenuClass, "ResetAllMenu", kPlain},
};
// Kept apart from kPages because the kind of row decides the table: a SubMenuItem is looked up in
// kPages by PageId, a SubMenuStateItem here by ChoiceId. Pages from this table also get
// OnValueChanged bound to OnChoiceChanged, so their category list can redraw the row.
const PageEntry kChoices[] = {
    {0x24, &MenuSystem::AspectRatioMenuClass, "AspectRatioMenu", kPlain},
    {0x34, &MenuSystem::DynamicContrastMenuClass, "DynamicContrastMenu", kPlain},
    {0x44, &MenuSystem::FleshToneMenuClass, "FleshToneMenu", kPlain},
    {0x54, &MenuSystem::BlueStretchMenuClass, "BlueStretchMenu", kPlain},
    {0x64, &MenuSystem::GameModeMenuClass, "GameModeMenu", kPlain},
    {0x25, &MenuSystem::LevelSetMenuClass, "LevelSetMenu", kPlain},
    {0x35, &MenuSystem::OpticalOutMenuClass, "OpticalOutMenu", kPlain},
    {0x45, &MenuSystem::AnalogAudioMenuClass, "AnalogAudioMenu", kPlain},
    {0x55, &MenuSystem::DigitalAudioMenuClass, "DigitalAudioMenu", kPlain},
    {0x85, &MenuSystem::AdvancedAudioMenuClass, "AdvancedAudioMenu", kPlain},
    {0x95, &MenuSystem::EqualizerMenuClass, "EqualizerMenu", kPlain},
    {0xb5, &MenuSystem::SRSMenuClass, "SRSMenu", kPlain},
    {0x33, &MenuSystem::TunerMenuClass, "TunerMenu", kPlain},
    {0x43, &MenuSystem::AdditiveScanMenuClass, "AdditiveScanMenu", kPlain},
    {0x93, &MenuSystem::FAV1MenuClass, "FAV1Menu", kNearer},
    {0xa3, &MenuSystem::FAV2MenuClass, "FAV2Menu", kNearer},
    {0xb3, &MenuSystem::FAV3MenuClass, "FAV3Menu", kNearer},
    {0x0117, &MenuSystem::UnratedShowMenuClass, "UnratedShowMenu", kPlain},
    {0x66, &MenuSystem::LanguageMenuClass, "LanguageMenu", kPlain},
    {0x0126, &MenuSystem::CCModeMenuClass, "CCModeMenu", kPlain},
    {0x0226, &MenuSystem::AnalogCaptionMenuClass, "AnalogCaptionMenu", kPlain},
    {0x0326, &MenuSystem::DTVCaptionMenuClass, "DTVCaptionMenu", kPlain},
    {0x0526, &MenuSystem::CCPreferenceMenuClass, "CCPreferenceMenu", kPlain},
    {0xc5, &MenuSystem::TruVolumeMenuClass, "TruVolumeMenu", kPlain},
};
// The categories: the left page and, but for the parental category, the right page.
struct Category {
  // Matched against the CategoryId of a main page row.
  int32_t id;
  Menu::MenuKitClass* left;
  const char* left_name;
  Menu::MenuKitClass* right;
  const char* right_name;
};
// The entry for 7 has a null right class, so OpenCategory has to leave through its parental branch
// before it creates a right page.
const Category kCategories[] = {
    {2, &MenuSystem::MultimediaMenuSTBClass, "MultimediaMenuSTB", &MenuSystem::MusicMenuSTBClass, "MusicMenuSTB"},
    {3, &MenuSystem::ChannelMenuClass, "ChannelMenu", &MenuSystem::TunerMenuClass, "TunerMenu"},
    {4, &MenuSystem::PictureMenuSTBClass, "PictureMenuSTB", &MenuSystem::PictureSettingsMenuClass, "PictureSettingsMenu"},
    {5, &MenuSystem::AudioMenuSTBClass, "AudioMenuSTB", &MenuSystem::AudioSettingsMenuClass, "AudioSettingsMenu"},
    {6, &MenuSystem::SetupMenuClass, "SetupMenu", &MenuSystem::LanguageMenuClass, "LanguageMenu"},
    {7, &MenuSystem::NewPINMenuClass, "NewPINMenu", nullptr, nullptr},
    {9, &MenuSystem::CaptionMenuClass, "CaptionMenu", &MenuSystem::CCModeMenuClass, "CCModeMenu"},
};
// clang-format on
constexpr int32_t kParentalCategory = 7;
// This id stands in neither table: activating such a row opens a modal dialog in ActivatePage,
// while highlighting it only prints the unhandled line and leaves the right pane alone.
constexpr int32_t kRatingDialogId = 0x1417;

// An unchecked cast: the slots that use it must be bound with a manager as receiver.
Manager* as_manager(XObject* self) { return static_cast<Manager*>(self); }

// The id is printed in decimal directly after the text, so page 0x63 gives a line ending in
// "on99".
void say(const char* text, int32_t id) { gui_console("%s%i\n", text, static_cast<int>(id)); }

// Returns the first entry with the id, or null. The table is taken by reference to keep its
// length, so one function serves both kPages and kChoices.
template <size_t N>
const PageEntry* find(const PageEntry (&table)[N], int32_t id) {
  for (const PageEntry& e : table) {
    if (e.id == id) return &e;
  }
  return nullptr;
}
const Category* find_category(int32_t id) {
  for (const Category& c : kCategories) {
    if (c.id == id) return &c;
  }
  return nullptr;
}

// Compares the exact class pointer, so a page of a derived class does not count, and a null page
// gives false. The open functions use it to keep a page that is already showing instead of
// building it again.
bool of_class(const Page* page, const KitClass* cls) { return page && page->header.cls == cls; }

KitText menu_text(uint32_t index) { return KitText{&kMenuTexts, index}; }
// Reads three consecutive entries of kMenuTexts, starting at the index given. The three language
// versions of a text must therefore stay next to each other in that table.
Core::String* lang(uint32_t english) {
  return kit_lang_text(KitLangText{{menu_text(english), menu_text(english + 1), menu_text(english + 2)}});
}

// Needed after each place, which adds the page as the manager's last child and so above the volume
// view. A volume view that is in no group is skipped.
void volume_to_front(Manager* m) {
  if (m->VolumeView && m->VolumeView->parent) kit_bring_to_front(m->VolumeView);
}

// Takes the manager's field by reference and clears it together with the removal. Otherwise
// of_class would still find the removed page there and refuse to open a new one of that class.
void remove_page(Page*& page) {
  if (!page) return;
  kit_group_remove(page);
  page = nullptr;
}

// A page placed in a pane: named, its top-left corner at (x, y), the
// manager's last child, its remembered row loaded. The focus stays.
void place(Manager* m, Page* page, const char* name, int32_t x, int32_t y) {
  page->SetName(name);
  kit_view_move_to(page, x, y);
  kit_group_add(m, page);
  page->UpdateFocusedItem();
}

// Null while there is no root; the records made below are then created with a null store.
PersistentData::PersistentData* root_store() {
  MainApp::Root* root = MainApp::Root::Get();
  return root ? root->settings : nullptr;
}

// Wires a page for the left pane: its rows report to the manager, and its time-out is copied from
// the main page, whose slot closes the whole menu. Without a main page OnTimeout is left as it
// was.
void left_page_slots(Manager* m, Page* page) {
  page->OnItemSelect = kit_slot(m, MenuSystem::MenuSystem::OnItemAction);
  page->OnItemFocus = kit_slot(m, MenuSystem::MenuSystem::OnItemHighlight);
  if (m->MainPage) page->OnTimeout = m->MainPage->OnTimeout;
}

// A PIN record bound to the root's settings store.
ChangePIN::PinData* new_pin_record() {
  auto* pin = static_cast<ChangePIN::PinData*>(kit_new(&ChangePIN::PinDataClass, nullptr));
  if (pin) pin->AttachStore(root_store());
  return pin;
}

// The downloadable rating screens' object on the root's settings store.
DynamicRatings::DynamicRating* new_dynamic_rating() {
  auto* d = static_cast<DynamicRatings::DynamicRating*>(kit_new(&DynamicRatings::DynamicRatingClass, nullptr));
  if (d) d->Store = root_store();
  return d;
}

// Puts the PIN entry page in the left pane in place of the parental list. An accepted PIN calls
// CheckLocks, which leads on to OpenParentalMenu; the page's back slot returns the focus to the
// main page. If the record or the page cannot be created, the pane stays empty, since OpenCategory
// has already removed the old page.
void open_parental_gate(Manager* m) {
  ChangePIN::PinData* pin = new_pin_record();
  if (!pin) return;
  pin->OnAccepted = kit_slot(m, MenuSystem::MenuSystem::CheckLocks);
  Page* page = MenuSystem_NewPINMenu_Create(pin);
  if (!page) return;
  MenuPages_SetBack(page, kit_slot(m, MenuSystem::MenuSystem::FocusMainPage));
  left_page_slots(m, page);
  m->LeftPage = page;
  place(m, page, "NewPINMenu", MenuSystem::kLeftPaneX, MenuSystem::kPaneY);
}

// The right page of a table entry (OpenPage and OpenChoicePage).
void open_right(Manager* m, const PageEntry& e, Core::View* row, bool choice) {
  if (e.special == kRatingRegion) {
    // A repeated highlight of the same row keeps the open page and whatever state it holds.
    if (of_class(m->RightPage, &DynamicRatings::RatingMenuClass)) return;
    remove_page(m->RightPage);
    DynamicRatings::DynamicRating* ratings = new_dynamic_rating();
    // The rating page is built by the DynamicRating object from the highlighted row, not by
    // MenuPages_New. A row of another kind is passed on as null.
    Page* page = ratings ? ratings->CreateRatingMenu(
                               kit_as<DynamicRatings::RatingMenuItem>(row, DynamicRatings::RatingMenuItemClass))
                         : nullptr;
    if (!page) return;
    // Unlike the other right pages, this one gets the manager's row slots, because its own rows
    // lead further: a row with id kRatingDialogId opens the rating dialog through ActivatePage.
    page->OnItemSelect = kit_slot(m, MenuSystem::MenuSystem::OnItemAction);
    if (m->LeftPage) page->OnTimeout = m->LeftPage->OnTimeout;
    page->OnItemFocus = kit_slot(m, MenuSystem::MenuSystem::OnItemHighlight);
    m->RightPage = page;
    place(m, page, e.name, MenuSystem::kRightPaneX, MenuSystem::kPaneY);
    volume_to_front(m);
    return;
  }
  if (of_class(m->RightPage, e.cls)) return;
  remove_page(m->RightPage);
  Page* page = MenuPages_New(e.cls);
  if (!page) return;
  // The time-out is handed down from page to page: open_main_page sets CloseAllSlot, the left page
  // copies it from the main page, and the right page copies it from the left.
  if (m->LeftPage) page->OnTimeout = m->LeftPage->OnTimeout;
  // Only choice pages report a changed value; a page from kPages opened here keeps its default
  // slot.
  if (choice) page->OnValueChanged = kit_slot(m, MenuSystem::MenuSystem::OnChoiceChanged);
  if (e.special == kBackToLeft) MenuPages_SetBack(page, kit_slot(m, MenuSystem::MenuSystem::FocusLeftPane));
  if (e.special == kPinRecord) {
    // The page gets its PIN record before it joins the manager and loads its row in place.
    MenuSystem_ChangePINMenu_SetPinRecord(page, new_pin_record());
    MenuPages_SetBack(page, kit_slot(m, MenuSystem::MenuSystem::FocusLeftPane));
  }
  m->RightPage = page;
  // The two shifts exclude each other: kNearer changes only x, giving (550, 85), and kHigher
  // changes only y, giving (560, 75).
  const int32_t x = e.special == kNearer ? MenuSystem::kRightPaneNearX : MenuSystem::kRightPaneX;
  place(m, page, e.name, x, e.special == kHigher ? MenuSystem::kPaneHigherY : MenuSystem::kPaneY);
  volume_to_front(m);
}

// Opens the menu with the main page alone; the panes follow from the highlights this page signals
// through OnItemHighlight.
void open_main_page(Manager* m) {
  auto* page = static_cast<Page*>(kit_new(&MenuSystem::MainMenuSTBClass, nullptr));
  if (!page) return;
  page->SetName("MainMenu");
  page->OnItemSelect = kit_slot(m, MenuSystem::MenuSystem::OnItemAction);
  page->OnTimeout = kit_slot(m, MenuSystem::MenuSystem::CloseAllSlot);
  page->OnItemFocus = kit_slot(m, MenuSystem::MenuSystem::OnItemHighlight);
  kit_view_move_to(page, MenuSystem::kMainPageX, MenuSystem::kPaneY);
  // Set before the page is added and focused, because on_focused_row compares the sender with
  // MainPage. A highlight signalled before this would be handled as one from a pane, and no
  // category would open.
  m->MainPage = page;
  kit_group_add(m, page);
  page->UpdateFocusedItem();
  kit_focus(page);
  volume_to_front(m);
}

}  // namespace

// Creates the two backdrops and leaves the pages to be made on demand. A backdrop that cannot be
// created is skipped, and the manager works without it.
void MenuSystem::MenuSystem::Init(XObject* self) {
  Manager* m = as_manager(self);
  m->Background = static_cast<SkinBin::DialogBoxBG*>(kit_new(&SkinBin::DialogBoxBGClass, m));
  m->InnerBackground = static_cast<SkinBin::InnerDialogBoxBG*>(kit_new(&SkinBin::InnerDialogBoxBGClass, m));
  // The manager covers the full 960 by 540 area, the same size CheckLocks uses to centre its
  // notice.
  kit_view_set_bounds(m, {0, 0, 960, 540});
  if (m->Background) {
    kit_set_bounds(m->Background, ::MenuSystem::kBackgroundBounds);
    m->Background->Opacity = 255;
    m->Background->OnSetColor(::MenuSystem::kBackgroundColor);
    // Keeps the focus from landing on the backdrop; it belongs on the pages.
    m->Background->focusable = 0;
    kit_view_show(m->Background, 1);
  }
  if (m->InnerBackground) {
    kit_set_bounds(m->InnerBackground, ::MenuSystem::kInnerBackgroundBounds);
    m->InnerBackground->Opacity = 255;
    m->InnerBackground->OnSetColor(::MenuSystem::kInnerBackgroundColor);
    m->InnerBackground->focusable = 0;
    kit_view_show(m->InnerBackground, 1);
  }
}

// Marks each object the manager refers to, including the receiver of OnClosed. A new object field
// has to be added to this list, or the mark pass will not reach its object through the manager.
void MenuSystem::MenuSystem::Mark(XObject* self) {
  Manager* m = as_manager(self);
  for (XObject* o :
       {static_cast<XObject*>(m->MainPage), static_cast<XObject*>(m->LeftPage), static_cast<XObject*>(m->RightPage),
        static_cast<XObject*>(m->VolumeView), static_cast<XObject*>(m->Background),
        static_cast<XObject*>(m->InnerBackground), m->OnClosed.receiver})
    kit_mark(o);
}

// OK on a main page row only moves the focus: highlighting the row has already opened the category
// in the left pane through OpenCategory. An unknown category is reported and changes nothing.
void MenuSystem::MenuSystem::ActivateCategory(Manager* m, MenuItem::MainMenuItem* row) {
  if (!find_category(row->CategoryId)) {
    say("UNHANDLED main menu action triggered on", row->CategoryId);
    return;
  }
  if (m->LeftPage) kit_focus(m->LeftPage);
}

// OK on a row that leads to a page. The rating dialog is opened here as a modal child of the
// manager; for the other known ids the page is already in the right pane from the highlight and
// just takes the focus.
void MenuSystem::MenuSystem::ActivatePage(Manager* m, MenuItem::SubMenuItem* row) {
  if (row->PageId == kRatingDialogId) {
    Core::View* dialog = DynamicRatings::RatingItemList::CreateRatingDialog(
        kit_as<DynamicRatings::RatingMenuItem>(row, DynamicRatings::RatingMenuItemClass));
    if (!dialog) return;
    // Bound before the dialog becomes modal, so that closing it also takes it out of the manager's
    // group.
    dialog->closed = kit_slot(m, MenuSystem::MenuSystem::RemoveForm);
    kit_group_add(m, dialog);
    kit_modal_begin(dialog);
    return;
  }
  if (!find(kPages, row->PageId)) {
    say("UNHANDLED sub menu action triggered on", row->PageId);
    return;
  }
  if (m->RightPage) kit_focus(m->RightPage);
}

// The counterpart of ActivatePage for rows that show a current value, checked against kChoices.
void MenuSystem::MenuSystem::ActivateChoice(Manager* m, MenuItem::SubMenuStateItem* row) {
  if (!find(kChoices, row->ChoiceId)) {
    say("UNHANDLED sub menu action triggered on", row->ChoiceId);
    return;
  }
  if (m->RightPage) kit_focus(m->RightPage);
}

namespace MenuSystem {
// Derives the manager from Core::Group, which lets it hold pages and dialogs as children, and
// binds its three class slots.
KitClass MenuSystemClass =
    widget_class<KitClass>("MenuSystem::MenuSystem", &Core::GroupClass, sizeof(MenuSystem), [](KitClass& c) {
      c.Init = MenuSystem::MenuSystem::Init;
      c.Mark = MenuSystem::MenuSystem::Mark;
      c.HandleEvent = MenuSystem::MenuSystem::HandleEvent;
    });
}  // namespace MenuSystem

// Handles MENU, LEFT and the ring-full event and passes the rest, key releases included, to the
// owner. MENU toggles the menu, with MainPage telling whether it is open.
int32_t MenuSystem::MenuSystem::HandleEvent(XObject* self, XObject* event) {
  Manager* m = as_manager(self);
  auto* key = kit_as<Core::KeyEvent>(event, Core::KeyEventClass);
  if (key && key->Down && key->Code == kKeyMenu) {
    gui_console("Menu key received by MenuSystem\n");
    if (m->MainPage) {
      MenuSystem::MenuSystem::CloseAll(m);
    } else {
      open_main_page(m);
    }
    return 1;
  }
  if (key && key->Down && key->Code == kKeyLeft) {
    gui_console("Left key received by MenuSystem\n");
    // LEFT steps back one level: from the right pane to the left, from the left pane to the main
    // page, and from there it closes the menu. With no main page open the key is still consumed.
    if (m->RightPage && m->RightPage->focused && m->LeftPage) {
      kit_focus(m->LeftPage);
    } else if (m->LeftPage && m->LeftPage->focused && m->MainPage) {
      kit_focus(m->MainPage);
    } else if (m->MainPage) {
      MenuSystem::MenuSystem::CloseAll(m);
    }
    return 1;
  }
  if (kit_is(event, &Events::ChannelRingFullEventClass)) {
    gui_console("*** ChannelRingFullEvent received by MenuSystem, passing upwards to ActiveApp ***\n");
    // The owner is taken first: closing makes the main screen remove the manager.
    XObject* owner = kit_owner(self);
    // An open dialog is ended before the pages go, so that no modal view outlasts the menu.
    if (Core::View* modal = kit_modal_top()) kit_modal_end(modal);
    MenuSystem::MenuSystem::CloseAll(m);
    // The event goes to the owner saved above; without one it is reported as not handled.
    return owner ? kit_hand_to(owner, event) : 0;
  }
  return kit_pass_to_owner(self, event);
}

// Removes the pages from right to left, moving the focus to the next remaining page before each
// removal so that it never rests on a page being taken away. With no main page it does not raise
// OnClosed, so a second call after a completed close has no effect.
void MenuSystem::MenuSystem::CloseAll(Manager* self) {
  if (self->RightPage) {
    if (self->LeftPage) kit_focus(self->LeftPage);
    remove_page(self->RightPage);
  }
  if (self->LeftPage) {
    if (self->MainPage) kit_focus(self->MainPage);
    remove_page(self->LeftPage);
  }
  if (self->MainPage) {
    // The main page is the last one, so the group's focus is cleared instead of moved.
    kit_group_focus(self, nullptr);
    MenuSystem::MenuSystem::CloseMainPage(self);
  }
}

// The page is removed before OnClosed is raised, so the receiver finds MainPage null and may take
// the manager down.
void MenuSystem::MenuSystem::CloseMainPage(Manager* self) {
  remove_page(self->MainPage);
  kit_raise(self->OnClosed, self);
}

// Shows or hides the pages and both backdrops but leaves the volume view and any open dialog as
// they are, so volume can still be displayed over a hidden menu.
void MenuSystem::MenuSystem::ShowFrame(Manager* self, uint8_t visible) {
  for (Core::View* v : {static_cast<Core::View*>(self->MainPage), static_cast<Core::View*>(self->LeftPage),
                        static_cast<Core::View*>(self->RightPage), static_cast<Core::View*>(self->Background),
                        static_cast<Core::View*>(self->InnerBackground)}) {
    if (v) kit_view_show(v, visible);
  }
}

// Only stores the view; it must be added to a group elsewhere before volume_to_front acts on it.
void MenuSystem::MenuSystem::SetVolumeView(Manager* self, Core::View* volume_view) { self->VolumeView = volume_view; }

bool MenuSystem::MenuSystem::IsAnimating(const Manager*) { return false; }

// Gives CloseAll the signature of a slot; the main page's OnTimeout is bound to it.
void MenuSystem::MenuSystem::CloseAllSlot(XObject* self, XObject*) {
  MenuSystem::MenuSystem::CloseAll(as_manager(self));
}

namespace {

// What the focused row of a page leads to, by its kind: on the main page a
// category, elsewhere a page or a choice page; the trace names the id.
struct RowActions {
  const char* trace;
  void (*category)(Manager*, MenuItem::MainMenuItem*);
  void (*page)(Manager*, MenuItem::SubMenuItem*);
  void (*choice)(Manager*, MenuItem::SubMenuStateItem*);
};

// Shared by highlight and OK. The sender's focused row is tested by class and handed to the
// matching action; a sender that is not a page, or a row of none of the three kinds, is ignored
// without a trace.
void on_focused_row(XObject* self, XObject* sender_page, const RowActions& a) {
  Manager* m = as_manager(self);
  auto* page = kit_as<Page>(sender_page, Menu::MenuClassClass);
  if (!page) return;
  Core::View* row = page->GetFocusedItem();
  // The main page is told by identity, not by class. A row there that is not a MainMenuItem ends
  // the call instead of being tried as a pane's row.
  if (page == m->MainPage) {
    auto* main = kit_as<MenuItem::MainMenuItem>(row, MenuItem::MainMenuItemClass);
    if (!main) return;
    say(a.trace, main->CategoryId);
    a.category(m, main);
  } else if (auto* sub = kit_as<MenuItem::SubMenuItem>(row, MenuItem::SubMenuItemClass)) {
    say(a.trace, sub->PageId);
    a.page(m, sub);
  } else if (auto* state = kit_as<MenuItem::SubMenuStateItem>(row, MenuItem::SubMenuStateItemClass)) {
    say(a.trace, state->ChoiceId);
    a.choice(m, state);
  }
}

}  // namespace

// Moving onto a row opens what it leads to, without taking the focus from the list.
void MenuSystem::MenuSystem::OnItemHighlight(XObject* self, XObject* sender_page) {
  on_focused_row(self, sender_page,
                 {"MenuSystem detected highlight on", MenuSystem::MenuSystem::OpenCategory,
                  MenuSystem::MenuSystem::OpenPage, MenuSystem::MenuSystem::OpenChoicePage});
}

// Pressing OK on a row enters what the highlight opened, so these actions depend on
// OnItemHighlight having run for the same row.
void MenuSystem::MenuSystem::OnItemAction(XObject* self, XObject* sender_page) {
  on_focused_row(self, sender_page,
                 {"MenuSystem detected action on", MenuSystem::MenuSystem::ActivateCategory,
                  MenuSystem::MenuSystem::ActivatePage, MenuSystem::MenuSystem::ActivateChoice});
}

// Fills both panes for the highlighted category: first the category's list and its default right
// page, then the page that belongs to the list's remembered row, if there is one.
void MenuSystem::MenuSystem::OpenCategory(Manager* self, MenuItem::MainMenuItem* row) {
  const Category* c = find_category(row->CategoryId);
  if (!c) {
    say("UNHANDLED main menu highlight triggered on", row->CategoryId);
    return;
  }
  // The same category keeps its panes. For the parental category this holds only while the PIN
  // page is showing: once ParentalMenu has replaced it, the classes differ, and another highlight
  // of that category asks for the PIN again.
  if (of_class(self->LeftPage, c->left)) return;
  remove_page(self->RightPage);
  remove_page(self->LeftPage);
  // No right page is opened here, so nothing of the parental category shows before the PIN is
  // accepted.
  if (c->id == kParentalCategory) {
    open_parental_gate(self);
    volume_to_front(self);
    return;
  }
  Page* left = MenuPages_New(c->left);
  if (!left) return;
  left_page_slots(self, left);
  self->LeftPage = left;
  place(self, left, c->left_name, ::MenuSystem::kLeftPaneX, ::MenuSystem::kPaneY);
  Page* right = MenuPages_New(c->right);
  if (right) {
    if (self->MainPage) right->OnTimeout = self->MainPage->OnTimeout;
    // Set for each default right page, because open_right keeps a page of the wanted class and
    // would not bind the slot later. TunerMenu depends on this: without it, a changed tuner
    // setting would not reach the channel list.
    right->OnValueChanged = kit_slot(self, MenuSystem::MenuSystem::OnChoiceChanged);
    self->RightPage = right;
    // The category's right page is its first row's page (id 0x10 + category): placed as that page.
    const PageEntry* e = find(kPages, c->id | 0x10);
    // The class must match as well as the id. Category 4 finds 0x14, PictureSettingsMenu, and
    // takes its kHigher; category 3 finds 0x13, MasterListMenu, but opens TunerMenu and so stays
    // plain; category 6 finds no 0x16 at all. Only the two position shifts are applied here, so a
    // default page that needs a back slot or a PIN record would need more code.
    const Special special = e && e->cls == c->right ? e->special : kPlain;
    place(self, right, c->right_name, special == kNearer ? ::MenuSystem::kRightPaneNearX : ::MenuSystem::kRightPaneX,
          special == kHigher ? ::MenuSystem::kPaneHigherY : ::MenuSystem::kPaneY);
  }
  // Brings the right pane in line with the list's remembered row. In the channel category a
  // remembered 0x63 replaces TunerMenu with ManualScanMenu, while a remembered 0x33 finds
  // TunerMenu already open and keeps it.
  if (auto* sub = kit_as<MenuItem::SubMenuItem>(left->LastSubMenuItem, MenuItem::SubMenuItemClass)) {
    MenuSystem::MenuSystem::OpenPage(self, sub);
  } else if (auto* state = kit_as<MenuItem::SubMenuStateItem>(left->LastStateItem, MenuItem::SubMenuStateItemClass)) {
    MenuSystem::MenuSystem::OpenChoicePage(self, state);
  }
  volume_to_front(self);
}

// For an unknown id the current right page stays open; only the console line is printed.
void MenuSystem::MenuSystem::OpenPage(Manager* self, MenuItem::SubMenuItem* row) {
  const PageEntry* e = find(kPages, row->PageId);
  if (!e) {
    say("UNHANDLED sub menu highlight triggered on", row->PageId);
    return;
  }
  open_right(self, *e, row, false);
}

// Passes true for choice, which makes open_right bind OnChoiceChanged to the page.
void MenuSystem::MenuSystem::OpenChoicePage(Manager* self, MenuItem::SubMenuStateItem* row) {
  const PageEntry* e = find(kChoices, row->ChoiceId);
  if (!e) {
    say("UNHANDLED sub menu highlight triggered on", row->ChoiceId);
    return;
  }
  open_right(self, *e, row, true);
}

// Bound to the closed slot of the dialogs. The parent test leaves alone a view that has already
// been removed or that belongs to another group.
void MenuSystem::MenuSystem::RemoveForm(XObject* self, XObject* sender) {
  auto* v = kit_as<Core::View>(sender, Core::ViewClass);
  if (v && v->parent == as_manager(self)) kit_group_remove(v);
}

// Narrower than RemoveForm, which takes any view: a sender that is not a form is ignored.
void MenuSystem::MenuSystem::RemoveDialog(XObject* self, XObject* sender) {
  if (kit_is(sender, &Forms::FormClass)) MenuSystem::MenuSystem::RemoveForm(self, sender);
}

// The back slot of the right pages marked kBackToLeft or kPinRecord.
void MenuSystem::MenuSystem::FocusLeftPane(XObject* self, XObject*) {
  if (Manager* m = as_manager(self); m->LeftPage) kit_focus(m->LeftPage);
}

// The back slot of the PIN page in the left pane, where one step back is the main page.
void MenuSystem::MenuSystem::FocusMainPage(XObject* self, XObject*) {
  if (Manager* m = as_manager(self); m->MainPage) kit_focus(m->MainPage);
}

// Runs after an accepted PIN. With locks on, the parental list opens at once; otherwise a modal
// notice comes first, and closing it opens the list. A lock mode that cannot be read is handled
// like locks on, so the notice appears only for a mode that was read.
void MenuSystem::MenuSystem::CheckLocks(XObject* self, XObject*) {
  Manager* m = as_manager(self);
  uint32_t mode = 0;
  if (TMW_GetLockMode(&mode) != 0 || mode == kLocksOn) {
    MenuSystem::MenuSystem::OpenParentalMenu(m);
    return;
  }
  Core::View* d = VerifyPopup::MakeNotice(lang(kMenuTexts_LOCKS_TITLE_0), lang(kMenuTexts_LOCKS_MESSAGE_0),
                                          lang(kMenuTexts_LOCKS_BUTTON_0));
  // If the notice cannot be created, the list opens without it, so the user is not left on the PIN
  // page.
  if (!d) {
    MenuSystem::MenuSystem::OpenParentalMenu(m);
    return;
  }
  // Centres the notice on the 960 by 540 area: one of 400 by 200 goes to (280, 170).
  kit_view_move_to(d, (960 - kit_view_width(d)) / 2, (540 - kit_view_height(d)) / 2);
  d->closed = kit_slot(m, MenuSystem::MenuSystem::OnLocksWarningClosed);
  kit_group_add(m, d);
  kit_modal_begin(d);
}

// The notice leaves the group first, so it is gone when the new page takes the focus.
void MenuSystem::MenuSystem::OnLocksWarningClosed(XObject* self, XObject* sender) {
  MenuSystem::MenuSystem::RemoveForm(self, sender);
  MenuSystem::MenuSystem::OpenParentalMenu(as_manager(self));
}

// Replaces the PIN page with the parental list. If the list cannot be created, the left pane stays
// empty.
void MenuSystem::MenuSystem::OpenParentalMenu(Manager* self) {
  remove_page(self->LeftPage);
  Page* page = MenuPages_New(&::MenuSystem::ParentalMenuClass);
  if (!page) return;
  // The store is set before place loads the page's remembered row.
  MenuSystem_ParentalMenu_SetStore(page, root_store());
  left_page_slots(self, page);
  self->LeftPage = page;
  place(self, page, "ParentalMenu", ::MenuSystem::kLeftPaneX, ::MenuSystem::kPaneY);
  // place leaves the focus alone, and the PIN page that was here has been removed, so the list is
  // focused explicitly.
  kit_focus(page);
  volume_to_front(self);
}
