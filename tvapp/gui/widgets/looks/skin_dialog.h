// The skinned dialog box `SkinBin::DialogBox` and its look
// `SkinBin::KOVA_DialogBox`: a framed panel with a title bar and a message
// line at the bottom of the panel that grows upwards with its lines and
// also shows the help texts of the dialog's controls when help line is set.
// A title on two lines makes the title bar and the dialog 33 pixels taller.
#pragma once

#include <cstdint>

#include "tvapp/gui/kit/kit_views.h"
#include "tvapp/gui/widgets/base/dialog_box.h"
#include "tvapp/gui/widgets/base/skin_look.h"

namespace SkinBin {

struct KOVA_DialogBox;

struct DialogBox : ::DialogBox::DialogBoxClass {
  KOVA_DialogBox* look;
  uint8_t PanelFill;  // 1: the background fills the panel frame instead of the frame's own centre
  uint8_t pad2[3];
  uint32_t TitleColor;       // 0xFF6B6B6B
  uint32_t MessageColor;     // 0xFF9A9A9A
  uint32_t BackgroundColor;  // 0xFF3A3A3A
  const Resources::Bitmap* TitleBarFrame;
  const Resources::Bitmap* PanelFrame;
  const Resources::Bitmap* Frame;
  int32_t ContentInset;  // 20
  int32_t FrameInset;    // 12, then 9 from the look
  const Resources::Font* TitleFont;

  void OnSetTitleColor(uint32_t argb);
  void OnSetMessageColor(uint32_t argb);
  void OnSetBackgroundColor(uint32_t argb);
  void OnSetTitleBarFrame(const Resources::Bitmap* bitmap);
  void OnSetPanelFrame(const Resources::Bitmap* bitmap);
  void OnSetFrame(const Resources::Bitmap* bitmap);
  void OnSetContentInset(int32_t inset);
  void OnSetFrameInset(int32_t inset);
  void OnSetTitleFont(const Resources::Font* font);

  // The class slots its table binds.
  static void Init(XObject* self);
  static void ReInit(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
  static void SetBounds(XObject* self, const KitRect* r);
  static void OnShowHelpText(XObject* self, Core::String* text);
  // Its class slots that run the family's shared bodies.
  static void OnSetTitleVisible(XObject* self, uint8_t visible);
  static void OnSetMessageVisible(XObject* self, uint8_t visible);
  static void OnSetFrameVisible(XObject* self, uint8_t visible);
  static void OnSetTitle(XObject* self, Core::String* title);
  static void OnSetMessage(XObject* self, Core::String* message);
};
extern ::DialogBox::DialogBoxKitClass DialogBoxClass;

// The look's views, children of the dialog in this order.
struct KOVA_DialogBox : Look {
  Views::Rectangle* Background;
  Views::Frame* Frame;
  Views::Frame* PanelFrame;
  Views::Frame* TitleBarFrame;
  Views::Rectangle* MessageBackdrop;
  Views::MultilineText* MessageText;
  Views::MultilineText* TitleText;

  // The look's class slot its table binds.
  static void Init(XObject* self, XObject* owner);
};
extern const LookClass KOVA_DialogBoxClass;

// The title height above which a title counts as two lines, and what the
// title bar and the dialog grow by for them.
inline constexpr int32_t kOneLineTitle = 33;
inline constexpr int32_t kTitleGrowth = 33;

}  // namespace SkinBin
