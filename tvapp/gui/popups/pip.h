// Picture-in-picture: the command object `PIP::PIPCommandHandler`, which
// carries out the four commands of the second window (310 choose its
// source, 566 swap the windows, 822 place it, 1078 size it), and its two
// dialogs, `PIP::PIPPositionDialog` (four corners over a picture of the
// screen; walking over a corner moves the window at once) and
// `PIP::PIPSizePopup` (three sizes). With the dual-window mode off every
// command shows a notice naming it. The source list and the two dialogs
// open over a menu-system owner only; notices over the menu system or the
// main screen. The middleware keeps the position and size. GUI thread only.
#pragma once

#include <cstdint>

#include "tvapp/gui/kit/kit_views.h"
#include "tvapp/gui/widgets/base/skin_button.h"
#include "tvapp/gui/widgets/looks/skin_dialog.h"

namespace PIP {

inline constexpr int32_t kCommandSource = 310, kCommandSwap = 566, kCommandPosition = 822, kCommandSize = 1078;
// TMW_SetPipPosition's codes.
inline constexpr uint32_t kTopRight = 0, kTopLeft = 1, kBottomLeft = 2, kBottomRight = 3;
inline constexpr KitRect kPositionBounds{270, 75, 690, 465};
inline constexpr KitRect kSizeBounds{290, 160, 480, 340};
inline constexpr int32_t kSourceListX = 230, kSourceListY = 160;
inline constexpr uint32_t kCornerColour = 0xFF969696;
inline constexpr uint32_t kFocusedColour = 0xFF00C2FF;

struct PIPCommandHandler : XObject {
  XObject* Owner;  // the menu system or the main screen, set by the creator
  // The main screen's removal of its dialogs (a notice's modal-end slot), set
  // by the main screen when it is the owner.
  KitSlotFn ScreenRemoveDialog;

  void HandleCommand(int32_t command);
  Core::String* GetSourceLabel(int32_t n);

  // The class slot its table binds.
  static void Mark(XObject* self);
};
extern KitClass PIPCommandHandlerClass;

struct PIPPositionDialog : SkinBin::DialogBox {
  SkinBin::Navigator* Navigator;
  SkinBin::Button* CloseButton;
  Views::Bevel* Screen;
  SkinBin::Button* TopLeft;
  SkinBin::Button* TopRight;
  SkinBin::Button* BottomLeft;
  SkinBin::Button* BottomRight;
  SkinBin::FocusFrame* FocusFrame;
  Views::Rectangle* Highlight;
  uint32_t ShownPosition;  // read when the close button last gained the focus

  SkinBin::Button* ButtonOf(uint32_t position);

  // The class slots its table binds.
  static void Init(XObject* self);
  static void Mark(XObject* self);
  static int32_t HandleEvent(XObject* self, XObject* event);
  static int32_t OnFocusChanged(XObject* self, uint8_t focused);
  static void OnDismiss(XObject* self, XObject* sender);
};
extern ::DialogBox::DialogBoxKitClass PIPPositionDialogClass;

struct PIPSizePopup : SkinBin::DialogBox {
  SkinBin::Navigator* Navigator;
  SkinBin::Button* Sizes[3];

  // The class slots its table binds.
  static void Init(XObject* self);
  static void Mark(XObject* self);
  static int32_t OnFocusChanged(XObject* self, uint8_t focused);
  static void OnDismiss(XObject* self, XObject* sender);
};
extern ::DialogBox::DialogBoxKitClass PIPSizePopupClass;

}  // namespace PIP
