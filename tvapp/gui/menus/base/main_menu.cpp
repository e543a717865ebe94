// The main page.
#include "tvapp/gui/menus/base/main_menu.h"

#include "menu_texts.h"
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/app/input_source.h"
#include "tvapp/gui/app/main_screen.h"
#include "tvapp/gui/kit/kit_keys.h"
#include "tvapp/gui/menus/base/menu_system.h"
#include "tvapp/gui/menus/base/page_controls.h"
#include "tvapp/gui/widgets/base/widget_class.h"
#include "widget_skin.h"

namespace MenuSystem {

namespace {

// Builds the main page from fixed tables and decides which of its rows can be used and where its
// keys go. Init makes the rows, lines and shared navigator once; ReInit only renews the captions.
// UpdateFocusedItem then takes away the rows that do not suit the current source. A pressed key
// passes DispatchEvent first, which may hand it to the main screen, then the focused row, and
// HandleEvent gets what the row leaves.
MainMenuSTB* as_main(XObject* self) { return static_cast<MainMenuSTB*>(self); }

KitText text(uint32_t index) { return KitText{&kMenuTexts, index}; }
Core::String* lang(uint32_t english, uint32_t french, uint32_t spanish) {
  return kit_lang_text(KitLangText{{text(english), text(french), text(spanish)}});
}

// The category is the menu id's lowest digit, not the row's index: row 0 has category 6 and row 6
// has category 2. The up and down flags are 0 at the two ends of the page.
struct RowPlan {
  KitRect bounds;
  int32_t category;
  uint8_t up, down;
};
// clang-format off
constexpr RowPlan kRows[kMainRows] = {
    {{5, 10, 160, 50}, 6, 0, 1},   {{5, 60, 160, 100}, 5, 1, 1},  {{5, 110, 160, 150}, 4, 1, 1},
    {{5, 160, 160, 200}, 3, 1, 1}, {{5, 210, 160, 250}, 9, 1, 1}, {{5, 260, 160, 300}, 7, 1, 1},
    {{5, 310, 160, 350}, 2, 1, 0}};
// clang-format on
constexpr int32_t kLineY[6] = {55, 105, 155, 205, 255, 305};

// Each row's own icons, in the rows' order: normal, focused, selected.
struct RowIcons {
  const Resources::Bitmap *normal, *focused, *selected;
};
// make_row uses one index for this table, kRows and caption(), so all three must keep the order of
// MainRow.
const RowIcons kIcons[kMainRows] = {
    {&kSkinMainIconSetupNormal, &kSkinMainIconSetupFocused, &kSkinMainIconSetupSelected},
    {&kSkinMainIconAudioNormal, &kSkinMainIconAudioFocused, &kSkinMainIconAudioSelected},
    {&kSkinMainIconPictureNormal, &kSkinMainIconPictureFocused, &kSkinMainIconPictureSelected},
    {&kSkinMainIconChannelNormal, &kSkinMainIconChannelFocused, &kSkinMainIconChannelSelected},
    {&kSkinMainIconCaptionNormal, &kSkinMainIconCaptionFocused, &kSkinMainIconCaptionSelected},
    {&kSkinMainIconParentalNormal, &kSkinMainIconParentalFocused, &kSkinMainIconParentalSelected},
    {&kSkinMainIconMultimediaNormal, &kSkinMainIconMultimediaFocused, &kSkinMainIconMultimediaSelected}};

Core::String* caption(int32_t row) {
  switch (row) {
    case kSetUp: return lang(kMenuTexts_SET_UP_0, kMenuTexts_SET_UP_1, kMenuTexts_SET_UP_2);
    case kAudio: return kit_text(text(kMenuTexts_AUDIO));
    case kPicture: return lang(kMenuTexts_PICTURE_0, kMenuTexts_PICTURE_1, kMenuTexts_PICTURE_2);
    case kChannel: return lang(kMenuTexts_CHANNEL_0, kMenuTexts_CHANNEL_1, kMenuTexts_CHANNEL_2);
    case kCaption: return lang(kMenuTexts_CAPTION_0, kMenuTexts_CAPTION_1, kMenuTexts_CAPTION_2);
    case kParental: return kit_text(text(kMenuTexts_PARENTAL));
    default: return kit_text(text(kMenuTexts_MULTIMEDIA));
  }
}

Views::Line* line(MainMenuSTB* p, int32_t y, uint32_t colour) { return kit_line(p, {10, y, 160, y + 1}, colour); }

// Returns null when the row cannot be made; the page keeps that null in Rows, hence the checks
// before rows are used.
MenuItem::MainMenuItem* make_row(MainMenuSTB* p, int32_t i) {
  auto* r = static_cast<MenuItem::MainMenuItem*>(kit_new(&MenuItem::MainMenuItemClass, p));
  if (!r) return nullptr;
  const RowPlan& s = kRows[i];
  kit_set_bounds(r, s.bounds);
  r->SetCaption(caption(i));
  r->CategoryId = s.category;
  r->SetNavUp(s.up);
  r->SetNavDown(s.down);
  r->SetNavRight(1);
  r->OnSetIconFocused(kIcons[i].focused);
  r->OnSetIconNormal(kIcons[i].normal);
  r->OnSetIconSelected(kIcons[i].selected);
  // Both slots have the page as receiver, so a row's press and focus reach the menu manager
  // through the page and not directly.
  r->OnActivate = kit_slot(p, Menu::Menu_NotifyOwner);
  r->OnFocus = kit_slot(p, Menu::Menu_NotifyFocus);
  return r;
}

// A row the main source makes no sense for: disabled, grey, forgotten.
void disable(MainMenuSTB* p, MenuItem::MainMenuItem* r) {
  if (!r) return;
  kit_ctrl_enable(r, 0);
  r->SetTextColorNormal(kDisabledTextColor);
  // The page must not remember a row that can no longer take the focus.
  if (p->LastMainMenuItem == r) p->LastMainMenuItem = nullptr;
}

// The key's place in the hidden service sequence; -1 for a key not in it.
int32_t sequence_index(uint16_t code) {
  for (int32_t i = 0; i < MainApp::kServiceSequenceLength; ++i) {
    // A code that occurs twice in the sequence gives its first place.
    if (MainApp::kServiceSequence[i] == code) return i;
  }
  return -1;
}

// The main screen that owns the page's menu manager, when it is enabled; null without either.
MainApp::ActiveApp* sequence_receiver(MainMenuSTB* p) {
  auto* manager = kit_as<MenuSystem>(p->parent, MenuSystemClass);
  const MainScreenViews* views = MainApp_Root_Views();
  if (!manager || !views || !views->activeApp) return nullptr;
  XObject* owner = kit_owner(manager);
  // The owner's class is checked before the cast below, since a manager may belong to something
  // other than the main screen.
  if (!kit_is(owner, views->activeApp)) return nullptr;
  auto* app = static_cast<MainApp::ActiveApp*>(owner);
  return app->focusable ? app : nullptr;
}

}  // namespace

void MainMenuSTB::Init(XObject* self) {
  MainMenuSTB* p = as_main(self);
  // Five lines, then six rows, then the last line and the last row: the children are made in this
  // order. Each line lies midway in the 10 px gap between two rows, such as y 55 between 50 and
  // 60.
  for (int32_t i = 0; i < 5; ++i) p->Lines[i] = line(p, kLineY[i], i == 0 ? 0xFFAAAAAA : 0xFAAAAAAA);
  for (int32_t i = 0; i < 6; ++i) p->Rows[i] = make_row(p, i);
  p->Lines[5] = line(p, kLineY[5], 0xFAAAAAAA);
  p->Rows[kMultiMedia] = make_row(p, kMultiMedia);
  p->Navigator = pagecontrols::hidden_navigator(p, {50, -2, 172, 60});
  // Runs after the navigator is made, as the rows share that single one.
  for (MenuItem::MainMenuItem* r : p->Rows) {
    if (r) r->Navigator = p->Navigator;
  }
  kit_set_bounds(p, {0, 0, 200, 370});
  p->IsSubMenu = 0;
}

// Sets the captions again from the language texts; the rows themselves, with their colours and
// enabled state, are kept.
void MainMenuSTB::ReInit(XObject* self) {
  MainMenuSTB* p = as_main(self);
  for (int32_t i = 0; i < kMainRows; ++i) {
    if (p->Rows[i]) p->Rows[i]->SetCaption(caption(i));
  }
}

// Covers the objects the page points to through its own fields; a new field holding a kit object
// needs marking here too.
void MainMenuSTB::Mark(XObject* self) {
  MainMenuSTB* p = as_main(self);
  for (Views::Line* l : p->Lines) kit_mark(l);
  for (MenuItem::MainMenuItem* r : p->Rows) kit_mark(r);
  kit_mark(p->Navigator);
}

void MainMenuSTB::UpdateFocusedItem(XObject* self) {
  MainMenuSTB* p = as_main(self);
  ::Menu::MenuClass::OnUpdateFocusedItem(self);
  // Made only to ask for the current source. If that fails, the rows stay as they are.
  auto* source = static_cast<Structures::InputSource*>(kit_new(&Structures::InputSourceClass, nullptr));
  if (!source) return;
  const uint32_t type = source->GetMainSourceType();
  if (type != kSourceTypePhotos && type != kSourceTypeMusic) {
    disable(p, p->Rows[kMultiMedia]);
    // Parental is the row above MultiMedia, so with that one disabled it becomes the last and has
    // nothing below it to move to.
    if (p->Rows[kParental]) p->Rows[kParental]->SetNavDown(0);
  }
  // Separate from the test above: on a source that is neither the tuner nor photos or music, both
  // Channel and MultiMedia are disabled.
  if (!source->IsMainSourceTV()) disable(p, p->Rows[kChannel]);
}

int32_t MainMenuSTB::DispatchEvent(XObject* self, XObject* event) {
  MainMenuSTB* p = as_main(self);
  Core::KeyEvent* k = kit_pressed_key(event);
  // Only a pressed key looks for a receiver; other events go straight to the normal route.
  if (MainApp::ActiveApp* app = k ? sequence_receiver(p) : nullptr) {
    // A key out of turn starts the sequence over, and may be its first key.
    if (!app->IsNextSequenceKey(k->Code)) app->RestartSequence();
    // Asked again because the restart may have changed the answer. With a sequence A, B, C waiting
    // for B, a second A restarts it and is then accepted as the first key, while an unrelated key
    // fails here too and is routed on.
    if (app->IsNextSequenceKey(k->Code)) return kit_handle(app, event);
  }
  return kit_route(p, event);
}

int32_t MainMenuSTB::HandleEvent(XObject* self, XObject* event) {
  Core::KeyEvent* k = kit_pressed_key(event);
  // ENTER counts as outside the sequence even if it is part of it, so the page base still handles
  // it as OK.
  const int32_t index = k && k->Code != kKeyEnter ? sequence_index(k->Code) : -1;
  if (index < 0) return ::Menu::MenuClass::HandleEvent(self, event);
  // Places 0 and 1 restart the inactivity timer; later ones are consumed without that.
  if (index < 2) as_main(self)->RestartTimer();
  return 1;
}

// The kit reaches the page's static functions through the slots set here, so a new override takes
// effect only once it is assigned in this table.
Menu::MenuKitClass MainMenuSTBClass = widget_class<Menu::MenuKitClass>(
    "MenuSystem::MainMenuSTB", &SkinBin::MenuClass, sizeof(MainMenuSTB), [](Menu::MenuKitClass& c) {
      c.Init = MainMenuSTB::Init;
      c.ReInit = MainMenuSTB::ReInit;
      c.Mark = MainMenuSTB::Mark;
      c.UpdateFocusedItem = MainMenuSTB::UpdateFocusedItem;
      c.HandleEvent = MainMenuSTB::HandleEvent;
      c.DispatchEvent = MainMenuSTB::DispatchEvent;
    });

}  // namespace MenuSystem
