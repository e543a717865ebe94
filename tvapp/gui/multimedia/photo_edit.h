// The photo edit dialog the grid opens on OK (`MultiMedia::ModifyPhotoInBrowser`):
// the photo large in a 136 x 136 hole through which the middleware's 1 x 1
// thumbnail grid shows, a row of three icon buttons (slide-show membership,
// rotate, information: `OptionButtonsForm1`) and the view and done buttons
// (`SwitchDoneButtons`). `OptionButtonsForm2` is the zoom row the viewer's
// own edit dialog embeds. GUI thread only.
#pragma once

#include <cstdint>

#include "tvapp/gui/kit/kit_property.h"
#include "tvapp/gui/widgets/base/skin_button.h"
#include "tvapp/gui/widgets/looks/skin_dialog.h"
#include "tvapp/gui/widgets/media/skin_media_buttons.h"

namespace MultiMedia {

struct PhotoGrid;

struct OptionButtonsForm1 : KeyRouters::KeyRoutingForm {
  SkinBin::ToolbarButton* Buttons[3];
  SkinBin::Navigator* FormNavigator;
  SkinBin::FocusFrame* Frame;
  KitSlot Actions[3];
  KitStringRef MessageRef;
  KitSlot ActivitySlot;

  static void OnButtonFocused(XObject* self, XObject* button);

  // The class slots and the actions it binds.
  static void Init(XObject* self);
  static void Mark(XObject* self);
  static int32_t HandleEvent(XObject* self, XObject* event);
  static int32_t DispatchEvent(XObject* self, XObject* event);
};
extern KeyRouters::KeyRoutingFormKitClass OptionButtonsForm1Class;

struct OptionButtonsForm2 : KeyRouters::KeyRoutingForm {
  SkinBin::ToolbarButton* Buttons[3];
  SkinBin::Navigator* FormNavigator;
  SkinBin::FocusFrame* Frame;
  int32_t ZoomLevel;  // 0-4
  KitIntRef ZoomRef;
  KitStringRef MessageRef;
  KitSlot Action;
  KitSlot ActivitySlot;

  static void OnButtonFocused(XObject* self, XObject* button);
  void SetZoomLevel(int32_t level);
  static void OnZoomButton(XObject* self, XObject* button);

  // The class slots and the actions it binds.
  static void Init(XObject* self);
  static void Mark(XObject* self);
  static int32_t HandleEvent(XObject* self, XObject* event);
};
extern KeyRouters::KeyRoutingFormKitClass OptionButtonsForm2Class;

struct SwitchDoneButtons : KeyRouters::KeyRoutingForm {
  uint8_t Mode;  // never set
  uint8_t pad[3];
  SkinBin::Button* ViewButton;
  SkinBin::Button* DoneButton;
  SkinBin::Navigator* FormNavigator;
  SkinBin::DialogBox* OwnerDialog;
  KitSlot ViewAction;

  static void OnViewPressed(XObject* self, XObject* sender);
  static void OnDonePressed(XObject* self, XObject* sender);
  static void OnButtonFocused(XObject* self, XObject* button);

  // The class slots and the actions it binds.
  static void Init(XObject* self);
  static void Mark(XObject* self);
  static int32_t HandleEvent(XObject* self, XObject* event);
};
extern KeyRouters::KeyRoutingFormKitClass SwitchDoneButtonsClass;

inline constexpr int32_t kHoleLeft = 85;
inline constexpr int32_t kHoleTop = 75;
inline constexpr int32_t kHoleSize = 136;
inline constexpr int32_t kEditContentInset = 15;

struct ModifyPhotoInBrowser : SkinBin::DialogBox {
  Views::Rectangle* FrameRects[4];  // above, below, left, right of the hole
  Views::Image* NoPicture;
  SwitchDoneButtons* Buttons;
  OptionButtonsForm1* Options;
  PhotoGrid* Grid;
  int32_t PhotoId;  // -1 at Init
  Views::Image* LeftOutMark;
  uint8_t IsLeftOut;
  uint8_t pad[3];

  void ShowPhoto();
  void ClearThumbnail();
  static void OnView(XObject* self, XObject* sender);
  static void OnToggleMembership(XObject* self, XObject* sender);
  static void OnRotate(XObject* self, XObject* sender);
  static void ToggleInfoFloater(XObject* self, XObject* sender);
  static void OnActivity(XObject* self, XObject* sender);

  // The class slots and the actions it binds.
  static void Init(XObject* self);
  static void Mark(XObject* self);
  static int32_t HandleEvent(XObject* self, XObject* event);
  static int32_t DispatchEvent(XObject* self, XObject* event);
  static void OnDismiss(XObject* self, XObject* sender);
};
extern ::DialogBox::DialogBoxKitClass ModifyPhotoInBrowserClass;

}  // namespace MultiMedia
