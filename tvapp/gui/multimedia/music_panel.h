// The music view's command panel (the browser panel's folder and order
// buttons plus play, slide show and settings) and the sort pop-up its order
// button opens: seven orders of the music list written into the settings
// record's music order (8 the scan's order, 2-7 artist, title and album,
// ascending and descending).
#pragma once

#include <cstdint>

#include "tvapp/gui/kit/kit_property.h"
#include "tvapp/gui/multimedia/media_browser.h"
#include "tvapp/gui/widgets/base/skin_button.h"
#include "tvapp/gui/widgets/looks/skin_dialog.h"

namespace MultiMedia {

inline constexpr int32_t kSortChoices = 7;
inline constexpr int32_t kScanOrder = 8;

struct MusicPanel : MediaBrowserPanel {
  SkinBin::Button* SettingsButton;
  SkinBin::Button* SlideshowButton;
  SkinBin::Button* PlayButton;
  KitSlot PlayAllSlot;  // bound by the browser to the player, which posts its play-all

  // The caption of an order value (2-7; any other the default-order text).
  static Core::String* OrderCaption(int32_t order);

  // The class slots and the actions it binds.
  static void OnPlayPressed(XObject* self, XObject* sender);
  static void OnSlideshowPressed(XObject* self, XObject* sender);
  static void OnSettingsPressed(XObject* self, XObject* sender);
  static void Init(XObject* self);
  static void Mark(XObject* self);
  static void SetActive(XObject* self, uint8_t active);
  static void OpenOrderDialog(XObject* self);
  static void OpenSettings(XObject* self);
  static void StartViewer(XObject* self);
  static void OrderChanged(XObject* self, XObject* sender);
  static void OpenFolderView(XObject* self);
  static int32_t HandleEvent(XObject* self, XObject* event);
};
extern MediaBrowserPanelKitClass MusicPanelClass;

struct SortMusicDialog : SkinBin::DialogBox {
  SkinBin::Navigator* SortNavigator;
  SkinBin::Button* Buttons[kSortChoices];
  KitIntRef OrderRef;

  // A button of the dialog chosen: its order written and announced, then the dialog goes.
  static void Choose(XObject* self, XObject* sender);

  // The class slots and the actions it binds.
  static void Init(XObject* self);
  static void Mark(XObject* self);
  static int32_t OnFocusChanged(XObject* self, uint8_t focused);
  static int32_t HandleEvent(XObject* self, XObject* event);
  static void OnDismiss(XObject* self, XObject* sender);
};
extern ::DialogBox::DialogBoxKitClass SortMusicDialogClass;

}  // namespace MultiMedia
