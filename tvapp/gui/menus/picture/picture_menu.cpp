// The picture category's list, the aspect page and the on/off pages (picture_menu.h).
#include "tvapp/gui/menus/picture/picture_menu.h"

#include <cstdio>

#include "picture_texts.h"
#include "tvapp/TMW/QE/api/tmw_api_media.h"
#include "tvapp/TMW/QE/api/tmw_api_settings.h"
#include "tvapp/TMW/QE/api/tmw_api_sources.h"
#include "tvapp/TMW/QE/api/tmw_api_system.h"
#include "tvapp/TMW/QE/api/tmw_api_tuning.h"
#include "tvapp/gui/app/input_source.h"
#include "tvapp/gui/app/main_root.h"
#include "tvapp/gui/app/main_screen.h"
#include "tvapp/gui/gui_console.h"
#include "tvapp/gui/multimedia/music_player.h"
#include "tvapp/gui/menus/base/page_controls.h"
#include "tvapp/gui/widgets/base/widget_class.h"
#include "widget_skin.h"

namespace MenuSystem {

namespace {

Core::String* text(uint32_t id) { return kit_text({&kPictureTexts, id}); }

// Climbs the parent links to the topmost view, then checks its class. A view whose tree does not
// end in the main root is why callers test the result for null.
MainApp::Root* root_of(const Core::View* v) {
  const Core::View* top = v;
  while (top->parent) top = top->parent;
  return kit_as<MainApp::Root>(const_cast<Core::View*>(top), MainApp::RootClass);
}

// --- The on/off family: what each member reads and sends. ---

struct OnOff {
  // The page class this entry serves; on_off_of compares a page against it.
  const KitClass* cls;
  uint32_t title;
  // Returns 0 on success and writes the state through `value`. Null, together with `set`, when the
  // state lives in the running app instead of behind a middleware call; users of an entry must
  // test for that.
  int32_t (*get)(int32_t* value);
  int32_t (*set)(uint32_t on);
  const char* name;  // the getter's name in the console lines
};
// The order matters: the list's update methods take entries 0, 1 and 2 directly for dynamic
// contrast, flesh tone and blue stretch, and on_off_of falls back to entry 0. Game mode has no
// middleware pair, so its null pointers send on_off_update and on_off_choice to the active app.
const OnOff kOnOff[] = {
    {&DynamicContrastMenuClass, kPictureTexts_DYNAMIC_CONTRAST, TMW_GetDynamicContrast, TMW_SetDynamicContrast,
     "TMW_GetDynamicContrast"},
    {&FleshToneMenuClass, kPictureTexts_FLESH_TONE, TMW_GetFleshToneCorrection, TMW_SetFleshToneCorrection,
     "TMW_GetFleshToneCorrection"},
    {&BlueStretchMenuClass, kPictureTexts_BLUE_STRETCH, TMW_GetBlueStretch, TMW_SetBlueStretch, "TMW_GetBlueStretch"},
    {&GameModeMenuClass, kPictureTexts_GAME_MODE, nullptr, nullptr, nullptr},
};

// Finds the entry by the page's class, which is how four page classes share one set of functions.
// A page class without an entry gets the dynamic contrast one, so a new on/off page needs its own
// entry in the table.
const OnOff& on_off_of(const XObject* page) {
  for (const OnOff& o : kOnOff) {
    if (kit_is(page, o.cls)) return o;
  }
  return kOnOff[0];
}

// The state through the middleware with its console lines; a failed read is off.
uint8_t read_state(const OnOff& o) {
  // Needs an entry with a getter and a name, so the game mode entry must not be passed in; its
  // state comes from game_mode.
  gui_console("Calling %s\n", o.name);
  int32_t value = 0;
  const int32_t result = o.get(&value);
  if (result != 0) {
    gui_console("%s returned error %d\n", o.name, static_cast<int>(result));
    return 0;
  }
  gui_console("%s returned %d\n", o.name, static_cast<int>(value & 0xFF));
  // Only the low byte counts as the state: 0x01 reads as on, 0x100 as off.
  return (value & 0xFF) != 0;
}

MainApp::ActiveApp* active_app(const Core::View* v) {
  MainApp::Root* root = root_of(v);
  return root ? root->activeApp : nullptr;
}

// Reads as off when the view has no main root above it or the root has no active app.
uint8_t game_mode(const Core::View* v) {
  MainApp::ActiveApp* a = active_app(v);
  return a ? a->gameMode : 0;
}

// --- The list. ---

PictureMenuSTB* as_list(XObject* self) { return static_cast<PictureMenuSTB*>(self); }

struct ListRow {
  // Whether the row shows a state text at its right; set_state writes only to rows of that kind.
  bool state;
  int32_t id;
  uint32_t caption;
};
// clang-format off
const ListRow kListRows[kPictureListRows] = {
    {false, 0x14, kPictureTexts_PICTURE_SETTINGS}, {true, 0x24, kPictureTexts_ASPECT},
    {true, 0x34, kPictureTexts_DYNAMIC_CONTRAST}, {true, 0x44, kPictureTexts_FLESH_TONE},
    {true, 0x54, kPictureTexts_BLUE_STRETCH}, {true, 0x64, kPictureTexts_GAME_MODE},
    {false, 0x84, kPictureTexts_RESET_PICTURE},
};
// clang-format on

void set_state(PictureMenuSTB* p, int32_t row, Core::String* state) {
  // The checked cast lets only rows with a state text through, so a call for a plain row such as
  // the picture reset changes nothing.
  if (auto* s = kit_as<SkinBin::SubMenuStateItem>(p->Rows[row], SkinBin::SubMenuStateItemClass)) {
    s->OnSetStateText(state);
  }
}

Core::String* on_off_text(uint8_t on) { return text(on ? kPictureTexts_ON : kPictureTexts_OFF); }

// The aspect page's row text of a mode (the seventh: the custom preset's name).
Core::String* mode_text(int32_t mode) {
  switch (mode) {
    case 1: return text(kPictureTexts_MODE_1);
    case 2: return text(kPictureTexts_MODE_2);
    case 3: return text(kPictureTexts_MODE_3);
    case 4: return text(kPictureTexts_MODE_4);
    case 5: return text(kPictureTexts_MODE_5);
    // Mode 6 borrows a preset's text instead of having a mode text of its own, and a mode outside
    // 1 to 6 gets the text of mode 0.
    case 6: return text(kPictureTexts_PRESET_4);
    default: return text(kPictureTexts_MODE_0);
  }
}

uint8_t read_pc_signal() {
  TMW_VIDEO_PROPERTIES properties{};
  // A failed query counts as no computer picture, which keeps modes 3 and 4 on offer.
  if (TMW_GetVideoProperties(0, &properties) != 0) return 0;
  return properties.pcSignal != 0;
}

// --- The choice pages. ---

ChoicePage* as_choice(XObject* self) { return static_cast<ChoicePage*>(self); }

// Builds one row, 250 wide and 30 high, so callers step `top` by 30. It copies the page's
// navigator into the row, so choice_frame must have run first. Null when the row could not be
// created; callers check for it.
MenuItem::STBSubMenuSwitchItem* choice_row(ChoicePage* p, int32_t top, Core::String* caption) {
  auto* r = static_cast<MenuItem::STBSubMenuSwitchItem*>(kit_new(&MenuItem::STBSubMenuSwitchItemClass, p));
  if (!r) return nullptr;
  kit_set_bounds(r, {15, top, 265, top + 30});
  r->SetCaption(caption);
  r->SetNavLeft(1);
  r->Navigator = p->Navigator;
  return r;
}

// Fills in the page's title line, title and navigator. Each page's Init calls it before its first
// choice_row, because the rows take the navigator from the page.
void choice_frame(ChoicePage* p, Core::String* title) {
  kit_set_bounds(p, {0, 0, 290, 350});
  pagecontrols::page_frame(p, {.title = title, .navigator = {3, 56, 277, 110}, .navigator_first = true},
                           {&p->TitleLine, &p->Title, &p->Navigator});
}

void mark_row(ChoicePage* p, MenuItem::STBSubMenuSwitchItem* row) { pagecontrols::move_mark(p->Marked, row); }

// The position doubles as the value chosen: on the aspect page it is the view mode, on the on/off
// pages 0 is on and 1 is off. Rows must therefore stay in value order, even when one is taken off
// the screen. -1 for a sender that is not one of the first `Count` rows.
int32_t row_position(const ChoicePage* p, const XObject* row) {
  for (int32_t i = 0; i < p->Count; ++i) {
    if (p->Rows[i] == row) return i;
  }
  return -1;
}

void on_off_choice(XObject* self, XObject* sender) {
  ChoicePage* p = as_choice(self);
  const int32_t i = row_position(p, sender);
  if (i < 0) return;
  mark_row(p, p->Rows[i]);
  // The row order is the reverse of the value: row 0 sends 1, row 1 sends 0.
  const uint32_t on = i == 0 ? 1 : 0;
  const OnOff& o = on_off_of(p);
  if (o.set) {
    // The result is only logged. The mark has already moved, and it follows the real state again
    // at the next on_off_update, which reads it back.
    const int32_t result = o.set(on);
    gui_console("%s%i\n", "PictureMenu: set returned ", static_cast<int>(result));
  } else if (MainApp::ActiveApp* a = active_app(p)) {
    // Game mode is changed through the main screen's hook, and nothing is sent when the views or
    // the hook are absent.
    if (const MainScreenViews* v = MainApp_Root_Views(); v && v->setGameMode)
      v->setGameMode(a, static_cast<uint8_t>(on));
  }
  // Raised after the value is sent, so a handler that reads the state back finds the new one.
  kit_raise(p->OnValueChanged, p);
}

void on_off_init(XObject* self) {
  ChoicePage* p = as_choice(self);
  choice_frame(p, text(on_off_of(p).title));
  p->Count = 2;
  p->Rows[0] = choice_row(p, 68, text(kPictureTexts_ON));
  p->Rows[1] = choice_row(p, 98, text(kPictureTexts_OFF));
  // Each row opens only the direction that leads to the other one, so up on the first row and down
  // on the second are not enabled here.
  if (p->Rows[0]) p->Rows[0]->SetNavDown(1);
  if (p->Rows[1]) p->Rows[1]->SetNavUp(1);
  for (int32_t i = 0; i < 2; ++i) {
    if (p->Rows[i]) p->Rows[i]->OnActivate = kit_slot(p, on_off_choice);
  }
}

// Reads the state anew at each call instead of remembering it, so a change made elsewhere shows
// up. An entry without a getter takes its state from the active app.
void on_off_update(XObject* self) {
  ChoicePage* p = as_choice(self);
  SkinBin::MenuClass.UpdateFocusedItem(self);
  const OnOff& o = on_off_of(p);
  const uint8_t on = o.get ? read_state(o) : game_mode(p);
  mark_row(p, p->Rows[on ? 0 : 1]);
}

// Covers all seven row slots, though the on/off pages fill only two. Any further object pointer
// added to ChoicePage has to be marked here too, since every choice page's Mark slot ends in this
// function.
void choice_mark(XObject* self) {
  ChoicePage* p = as_choice(self);
  for (MenuItem::STBSubMenuSwitchItem* r : p->Rows) kit_mark(r);
  for (XObject* o : {static_cast<XObject*>(p->Navigator), static_cast<XObject*>(p->TitleLine),
                     static_cast<XObject*>(p->Title), static_cast<XObject*>(p->Marked)})
    kit_mark(o);
}

}  // namespace

bool MainSourceIsMusic() {
  // The object is made only to ask for the source type. If it cannot be created, the answer is
  // false.
  auto* sources = static_cast<Structures::InputSource*>(kit_new(&Structures::InputSourceClass, nullptr));
  return sources && sources->GetMainSourceType() == kSourceTypeMusic;
}

void ShowAlbumArtAgain(const Core::View* view) {
  MainApp::ActiveApp* a = view ? active_app(view) : nullptr;
  Core::View* browser = a ? a->mediaBrowser : nullptr;
  XObject* player = browser ? MultiMedia_MediaBrowser_GetMusicPlayer(browser) : nullptr;
  // Each missing link in the chain passes null on and ends in -1 here. Track 0 is a valid track,
  // hence the test for >= 0.
  const int32_t track = player ? MultiMedia_MusicPlayer_CurrentTrack(player) : -1;
  if (track >= 0) MultiMedia_MusicPlayer_ShowAlbumArt(player, track);
}

// A mode outside 0 to 6 falls back to row 0. So do modes 3 and 4 while the page has a computer
// picture, because their rows are gone: mode 4 gives row 4 normally and row 0 then. With a null
// page the signal is unknown and the mode is kept. The page's PcSignal must be up to date before
// the call.
int32_t AspectRowOfMode(const ChoicePage* page, int32_t mode) {
  if (mode < 0 || mode >= kViewModes) return 0;
  if ((mode == 3 || mode == 4) && page && page->PcSignal) return 0;
  return mode;
}

void PictureMenuSTB::UpdateAspectItem() {
  int32_t mode = 0;
  TMW_GetPathProperty(0, kViewModeProperty, &mode);
  // Read before the switch, because the texts of modes 3 and 4 depend on it.
  PcSignal = read_pc_signal();
  Core::String* state = nullptr;
  switch (mode) {
    case 1: state = text(kPictureTexts_LIST_MODE_1); break;
    // With a computer picture the list names mode 0, which matches the row AspectRowOfMode marks
    // on the aspect page. Modes 1, 3 and 4 have texts made for the list; the others share the
    // aspect page's.
    case 3: state = PcSignal ? mode_text(0) : text(kPictureTexts_LIST_MODE_3); break;
    case 4: state = PcSignal ? mode_text(0) : text(kPictureTexts_LIST_MODE_4); break;
    case 2:
    case 5:
    case 6: state = mode_text(mode); break;
    default: state = mode_text(0); break;
  }
  set_state(this, kListAspect, state);
}

void PictureMenuSTB::UpdateDynamicContrastItem() {
  set_state(this, kListDynamicContrast, on_off_text(read_state(kOnOff[0])));
}
void PictureMenuSTB::UpdateFleshToneItem() { set_state(this, kListFleshTone, on_off_text(read_state(kOnOff[1]))); }
void PictureMenuSTB::UpdateBlueStretchItem() { set_state(this, kListBlueStretch, on_off_text(read_state(kOnOff[2]))); }
void PictureMenuSTB::UpdateGameModeItem() { set_state(this, kListGameMode, on_off_text(game_mode(this))); }

// Leaves out blue stretch, whose row is not on the screen, and so saves a middleware read. The two
// middleware on/off items are queried again at every call, each with its console lines.
void PictureMenuSTB::RefreshItems(XObject* self) {
  PictureMenuSTB* p = as_list(self);
  p->UpdateAspectItem();
  p->UpdateDynamicContrastItem();
  p->UpdateFleshToneItem();
  p->UpdateGameModeItem();
}

void PictureMenuSTB::UpdateFocusedItem(XObject* self) {
  SkinBin::MenuClass.UpdateFocusedItem(self);
  as_list(self)->RefreshItems();
}

void PictureMenuSTB::Init(XObject* self) {
  PictureMenuSTB* p = as_list(self);
  kit_set_bounds(p, {0, 0, 300, 350});
  // Created before the rows, since each category_row call takes it.
  p->Navigator = pagecontrols::hidden_navigator(p, {10, 80, 309, 134});
  for (int32_t i = 0; i < kPictureListRows; ++i) {
    // The table's order has to match PictureListRow, because the update methods find their row in
    // `Rows` through those constants.
    const ListRow& r = kListRows[i];
    p->Rows[i] = pagecontrols::category_row(p, p->Navigator, i, kPictureListRows, r.state, r.id, text(r.caption));
  }
  if (p->Rows[0]) kit_group_focus(p, p->Rows[0]);
  // The blue-stretch page is not offered: its row leaves, the rows below move up.
  if (p->Rows[kListBlueStretch]) kit_group_remove(p->Rows[kListBlueStretch]);
  // Closes the gap of the removed row, 30 being the height of one row. A row added below blue
  // stretch needs the same shift.
  for (int32_t i : {kListGameMode, kListResetPicture}) {
    if (p->Rows[i]) kit_set_bounds(p->Rows[i], kit_rect_move(p->Rows[i]->bounds, 0, -30));
  }
}

void PictureMenuSTB::Mark(XObject* self) {
  PictureMenuSTB* p = as_list(self);
  // The blue-stretch row is no longer in the group but `Rows` still points to it, so it has to be
  // marked here like the others.
  for (SkinBin::ButtonClass* r : p->Rows) kit_mark(r);
  kit_mark(p->Navigator);
}

Menu::MenuKitClass PictureMenuSTBClass = widget_class<Menu::MenuKitClass>(
    "MenuSystem::PictureMenuSTB", &SkinBin::MenuClass, sizeof(PictureMenuSTB), [](Menu::MenuKitClass& c) {
      c.Init = PictureMenuSTB::Init;
      c.Mark = PictureMenuSTB::Mark;
      c.RefreshItems = PictureMenuSTB::RefreshItems;
      c.UpdateFocusedItem = PictureMenuSTB::UpdateFocusedItem;
    });

void AspectRatioMenu::Mark(XObject* self) { choice_mark(self); }
void AspectRatioMenu::Init(XObject* self) {
  ChoicePage* p = as_choice(self);
  choice_frame(p, text(kPictureTexts_ASPECT));
  p->Count = kViewModes;
  for (int32_t i = 0; i < kViewModes; ++i) {
    // Seven rows at 68, 98 and so on; the last starts at 248 and ends at 278, inside the page's
    // height of 350.
    MenuItem::STBSubMenuSwitchItem* r = choice_row(p, 68 + 30 * i, mode_text(i));
    p->Rows[i] = r;
    if (!r) continue;
    r->SetNavUp(i > 0);
    r->SetNavDown(i + 1 < kViewModes);
    r->OnActivate = kit_slot(p, [](XObject* page, XObject* sender) {
      ChoicePage* a = as_choice(page);
      const int32_t mode = row_position(a, sender);
      if (mode < 0) return;
      mark_row(a, a->Rows[mode]);
      // Decided before the mode changes and used twice: the picture is muted ahead of the switch
      // to mode 6, and the album art is drawn again once the switch and the page's handlers are
      // done.
      const bool music = mode == 6 && MainSourceIsMusic();
      if (music) TMW_SetPictureMute(0, 1);
      if (mode == 6) {
        // Mode 6 is written as a path property, while modes 0 to 5 go through the view mode call.
        // Both are read back through the same property.
        TMW_SetPathProperty(0, kViewModeProperty, 6);
      } else {
        TMW_SetViewMode(0, static_cast<uint32_t>(mode));
      }
      kit_raise(a->OnValueChanged, a);
      if (music) ShowAlbumArtAgain(a);
    });
  }
}

void AspectRatioMenu::UpdateFocusedItem(XObject* self) {
  ChoicePage* p = as_choice(self);
  SkinBin::MenuClass.UpdateFocusedItem(self);
  int32_t mode = 0;
  TMW_GetPathProperty(0, kViewModeProperty, &mode);
  p->PcSignal = read_pc_signal();
  if (p->PcSignal) {
    for (int32_t i : {3, 4}) {
      // The update runs repeatedly, so the parent test keeps a row already taken out from being
      // removed a second time. The pointers stay in `Rows`, which keeps positions equal to modes.
      if (p->Rows[i] && p->Rows[i]->parent == p) kit_group_remove(p->Rows[i]);
    }
    // Rows 5 and 6 move up by two rows into the places of 3 and 4: row 5 from 218 to 158, row 6
    // from 248 to 188. The positions are fixed values, so repeating this changes nothing.
    if (p->Rows[5]) kit_set_bounds(p->Rows[5], {15, 158, 265, 188});
    if (p->Rows[6]) kit_set_bounds(p->Rows[6], {15, 188, 265, 218});
  }
  // Must follow the PcSignal read above, so that a removed row is not marked: mode 3 with a
  // computer picture marks row 0.
  const int32_t row = AspectRowOfMode(p, mode);
  mark_row(p, row >= 0 ? p->Rows[row] : nullptr);
}

Menu::MenuKitClass AspectRatioMenuClass = widget_class<Menu::MenuKitClass>(
    "MenuSystem::AspectRatioMenu", &SkinBin::MenuClass, sizeof(AspectRatioMenu), [](Menu::MenuKitClass& c) {
      c.Init = AspectRatioMenu::Init;
      c.Mark = AspectRatioMenu::Mark;
      c.UpdateFocusedItem = AspectRatioMenu::UpdateFocusedItem;
    });

// The on/off pages differ only in their class object, through which on_off_of finds title, getter
// and setter. Their slots just forward to the shared functions.
void DynamicContrastMenu::Init(XObject* self) { on_off_init(self); }
void DynamicContrastMenu::Mark(XObject* self) { choice_mark(self); }
void DynamicContrastMenu::UpdateFocusedItem(XObject* self) { on_off_update(self); }
Menu::MenuKitClass DynamicContrastMenuClass = widget_class<Menu::MenuKitClass>(
    "MenuSystem::DynamicContrastMenu", &SkinBin::MenuClass, sizeof(DynamicContrastMenu), [](Menu::MenuKitClass& c) {
      c.Init = DynamicContrastMenu::Init;
      c.Mark = DynamicContrastMenu::Mark;
      c.UpdateFocusedItem = DynamicContrastMenu::UpdateFocusedItem;
    });
void FleshToneMenu::Init(XObject* self) { on_off_init(self); }
void FleshToneMenu::Mark(XObject* self) { choice_mark(self); }
void FleshToneMenu::UpdateFocusedItem(XObject* self) { on_off_update(self); }
Menu::MenuKitClass FleshToneMenuClass = widget_class<Menu::MenuKitClass>(
    "MenuSystem::FleshToneMenu", &SkinBin::MenuClass, sizeof(FleshToneMenu), [](Menu::MenuKitClass& c) {
      c.Init = FleshToneMenu::Init;
      c.Mark = FleshToneMenu::Mark;
      c.UpdateFocusedItem = FleshToneMenu::UpdateFocusedItem;
    });
void BlueStretchMenu::Init(XObject* self) { on_off_init(self); }
void BlueStretchMenu::Mark(XObject* self) { choice_mark(self); }
void BlueStretchMenu::UpdateFocusedItem(XObject* self) { on_off_update(self); }
Menu::MenuKitClass BlueStretchMenuClass = widget_class<Menu::MenuKitClass>(
    "MenuSystem::BlueStretchMenu", &SkinBin::MenuClass, sizeof(BlueStretchMenu), [](Menu::MenuKitClass& c) {
      c.Init = BlueStretchMenu::Init;
      c.Mark = BlueStretchMenu::Mark;
      c.UpdateFocusedItem = BlueStretchMenu::UpdateFocusedItem;
    });
void GameModeMenu::Init(XObject* self) { on_off_init(self); }
void GameModeMenu::Mark(XObject* self) { choice_mark(self); }
// Takes the game_mode path of on_off_update, so opening this page makes no middleware call for the
// state.
void GameModeMenu::UpdateFocusedItem(XObject* self) { on_off_update(self); }
Menu::MenuKitClass GameModeMenuClass = widget_class<Menu::MenuKitClass>(
    "MenuSystem::GameModeMenu", &SkinBin::MenuClass, sizeof(GameModeMenu), [](Menu::MenuKitClass& c) {
      c.Init = GameModeMenu::Init;
      c.Mark = GameModeMenu::Mark;
      c.UpdateFocusedItem = GameModeMenu::UpdateFocusedItem;
    });

}  // namespace MenuSystem
