// The Multimedia category's pages: the list `MenuSystem::MultimediaMenuSTB`
// (left pane of category 2: a row to the music page and one to the photos
// page), `MenuSystem::MusicMenuSTB` (page 0x12, also the category's first
// right page: the music repeat mode and the gap between songs, each chosen
// in the media browser's chooser, a yes/no music option, and a button that
// switches the set to the music source) and `MenuSystem::PhotosMenuSTB`
// (page 0x22: the browser's photo settings columns and two buttons to the
// photo source, the second leaving the focus where it is). The settings live
// in the media settings record (one for the whole GUI), which the pages
// watch; the source switches go as the remote's MUSIC (74) and PHOTO (88)
// keys through the page's routing to the main screen. RIGHT stays put on
// every control of either page. GUI thread only.
#pragma once

#include <cstdint>

#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/menupage/menu.h"
#include "tvapp/gui/menupage/menu_items.h"
#include "tvapp/gui/multimedia/photo_settings.h"
#include "tvapp/gui/widgets/base/skin_button.h"
#include "tvapp/gui/widgets/looks/skin_toggle.h"

namespace MenuSystem {

struct MultimediaMenuSTB : SkinBin::Menu {
  MenuItem::SubMenuItem* MusicRow;   // page 0x12
  MenuItem::SubMenuItem* PhotosRow;  // page 0x22
  SkinBin::Navigator* Navigator;

  // The class slots its table binds.
  static void Init(XObject* self);
  static void Mark(XObject* self);
};
extern Menu::MenuKitClass MultimediaMenuSTBClass;

struct MusicMenuSTB : SkinBin::Menu {
  Views::Line* TitleLine;
  Views::Text* Title;
  Views::Text* RepeatLabel;
  SkinBin::Button* RepeatButton;
  Views::Text* GapLabel;
  SkinBin::Button* GapButton;
  SkinBin::CheckBox* OptionBox;
  Views::Text* OptionLabel;
  SkinBin::Navigator* Navigator;
  SkinBin::Button* MediaButton;
  SkinBin::FocusFrame* Frame;
  XObject* Settings;  // the media settings record, taken at every UpdateFocusedItem

  // The captions and the box from the record.
  void Refresh();

  // The class slots its table binds.
  static void Init(XObject* self);
  static void Mark(XObject* self);
  static int32_t HandleEvent(XObject* self, XObject* event);
  static void UpdateFocusedItem(XObject* self);
  // The page's calls of the base's operations through the class.
  using ::Menu::MenuClass::UpdateFocusedItem;
};
extern Menu::MenuKitClass MusicMenuSTBClass;

struct PhotosMenuSTB : SkinBin::Menu {
  Views::Line* TitleLine;
  Views::Text* Title;
  MultiMedia::SettingsCheckboxes* Checkboxes;
  MultiMedia::SettingsButtons* Buttons;
  SkinBin::Button* PhotoButton;         // to the photo source, the browser taking the focus
  SkinBin::Button* PhotoNoFocusButton;  // the same, the focus left where it is
  SkinBin::Navigator* Navigator;
  XObject* Settings;

  // The class slots its table binds.
  static void Init(XObject* self);
  static void Mark(XObject* self);
  static int32_t HandleEvent(XObject* self, XObject* event);
  static void UpdateFocusedItem(XObject* self);
  // The page's calls of the base's operations through the class.
  using ::Menu::MenuClass::UpdateFocusedItem;
};
extern Menu::MenuKitClass PhotosMenuSTBClass;

}  // namespace MenuSystem
