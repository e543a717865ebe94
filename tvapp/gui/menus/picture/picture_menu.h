// The picture category's list and option pages: `MenuSystem::PictureMenuSTB`
// (the left pane's list: the picture settings page, the aspect, dynamic
// contrast, flesh tone and game mode choices with their states at the right,
// the picture reset page; its blue-stretch row is taken out at creation),
// the aspect page `MenuSystem::AspectRatioMenu` (the main window's view mode
// 0 to 6; with a computer picture modes 3 and 4 are left out) and the on/off
// pages `DynamicContrastMenu`, `FleshToneMenu`, `BlueStretchMenu` and
// `GameModeMenu`. OK on a choice sends it at once, moves the mark and
// signals the page's `OnValueChanged`. Everything concerns the main window.
// GUI thread only.
#pragma once

#include <cstdint>

#include "tvapp/gui/menupage/menu.h"
#include "tvapp/gui/menupage/menu_items.h"

namespace MenuSystem {

inline constexpr int32_t kViewModes = 7;
inline constexpr int32_t kPictureListRows = 7;
inline constexpr uint32_t kViewModeProperty = 38;

enum PictureListRow : int32_t {
  kListPictureSettings,
  kListAspect,
  kListDynamicContrast,
  kListFleshTone,
  kListBlueStretch,
  kListGameMode,
  kListResetPicture,
};

struct PictureMenuSTB : SkinBin::Menu {
  SkinBin::ButtonClass* Rows[kPictureListRows];  // the blue-stretch row is held but not shown
  SkinBin::Navigator* Navigator;
  uint8_t PcSignal;  // the main window shows a computer picture (read at each aspect update)
  uint8_t pad2[3];

  void UpdateAspectItem();
  void UpdateDynamicContrastItem();
  void UpdateFleshToneItem();
  void UpdateBlueStretchItem();
  void UpdateGameModeItem();

  // The class slots its table binds.
  static void Init(XObject* self);
  static void Mark(XObject* self);
  static void RefreshItems(XObject* self);
  static void UpdateFocusedItem(XObject* self);
  // The page's calls of the base's operations through the class.
  using ::Menu::MenuClass::RefreshItems;
  using ::Menu::MenuClass::UpdateFocusedItem;
};
extern Menu::MenuKitClass PictureMenuSTBClass;

// What the aspect page and the on/off pages share.
struct ChoicePage : SkinBin::Menu {
  MenuItem::STBSubMenuSwitchItem* Rows[kViewModes];  // the on/off pages: on, off
  int32_t Count;
  SkinBin::Navigator* Navigator;
  Views::Line* TitleLine;
  Views::Text* Title;
  MenuItem::STBSubMenuSwitchItem* Marked;
  uint8_t PcSignal;  // the aspect page's copy
  uint8_t pad2[3];
};
struct AspectRatioMenu : ChoicePage {
  // The class slots: the seven rows, navigator, rule and title built; the members marked; the view mode read and
  // its row marked.
  static void Init(XObject* self);
  static void Mark(XObject* self);
  static void UpdateFocusedItem(XObject* self);
};
struct DynamicContrastMenu : ChoicePage {
  // The class slots: the on and off rows, navigator, rule and title built; the members marked; the state read and
  // its row marked.
  static void Init(XObject* self);
  static void Mark(XObject* self);
  static void UpdateFocusedItem(XObject* self);
};
struct FleshToneMenu : ChoicePage {
  // The class slots: the on and off rows, navigator, rule and title built; the members marked; the state read and
  // its row marked.
  static void Init(XObject* self);
  static void Mark(XObject* self);
  static void UpdateFocusedItem(XObject* self);
};
struct BlueStretchMenu : ChoicePage {
  // The class slots: the on and off rows, navigator, rule and title built; the members marked; the state read and
  // its row marked.
  static void Init(XObject* self);
  static void Mark(XObject* self);
  static void UpdateFocusedItem(XObject* self);
};
struct GameModeMenu : ChoicePage {
  // The class slots: the on and off rows, navigator, rule and title built; the members marked; the state read and
  // its row marked.
  static void Init(XObject* self);
  static void Mark(XObject* self);
  static void UpdateFocusedItem(XObject* self);
};
extern Menu::MenuKitClass AspectRatioMenuClass;
extern Menu::MenuKitClass DynamicContrastMenuClass;
extern Menu::MenuKitClass FleshToneMenuClass;
extern Menu::MenuKitClass BlueStretchMenuClass;
extern Menu::MenuKitClass GameModeMenuClass;

// Whether the main window shows the USB music source.
bool MainSourceIsMusic();
// The album art of the music player's loaded track drawn again (nothing
// without a media browser, a player or a loaded track), from any view of the root's tree.
void ShowAlbumArtAgain(const Core::View* view);

// The row of the aspect page that stands for view mode `mode` (-1: none shown).
int32_t AspectRowOfMode(const ChoicePage* page, int32_t mode);

}  // namespace MenuSystem
