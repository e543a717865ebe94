// The media browser's small buttons: `SkinBin::ToolbarButton`, a skinned
// button that also shows an icon centred over its whole area (look
// `SkinBin::KOVA_ToolbarButton`, the skinned button's look with an icon view
// drawn over the caption), and `SkinBin::ColorButton`, a colour swatch in a
// frame over the button base (look `SkinBin::KOVA_ColorButton`: the frame,
// then the swatch inset `SwatchInset` pixels from every edge). Neither
// handles keys: OK sends the activation signal as on every button.
#pragma once

#include <cstdint>

#include "tvapp/gui/kit/kit_views.h"
#include "tvapp/gui/widgets/base/skin_button.h"

namespace SkinBin {

struct KOVA_ToolbarButton;

struct ToolbarButton : ButtonClass {
  KOVA_ToolbarButton* look;
  const Resources::Bitmap* Icon;  // none at construction

  void OnSetIcon(const Resources::Bitmap* icon);

  // The class slots its table binds.
  static void Init(XObject* self);
  static void ReInit(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
  static void SetBounds(XObject* self, const KitRect* r);
  static int32_t OnFocusChanged(XObject* self, uint8_t focused);
  static void OnSetNavUp(XObject* self, uint8_t on);
  static void OnSetNavDown(XObject* self, uint8_t on);
  static void OnSetNavLeft(XObject* self, uint8_t on);
  static void OnSetNavRight(XObject* self, uint8_t on);
  static void OnSetColorSelected(XObject* self, uint32_t v);
  static void OnSetColorNormal(XObject* self, uint32_t v);
  static void OnSetColorFocused(XObject* self, uint32_t v);
  static void OnSetCaption(XObject* self, Core::String* v);
  static void OnSetFrameNormal(XObject* self, const Resources::Bitmap* v);
  static void OnSetFrameFocused(XObject* self, const Resources::Bitmap* v);
  static void OnSetFrameSelected(XObject* self, const Resources::Bitmap* v);
  static void OnSetTextColorFocused(XObject* self, uint32_t v);
  static void OnSetTextColorNormal(XObject* self, uint32_t v);
  static void OnSetTextColorSelected(XObject* self, uint32_t v);
  static void OnSetCaptionAlignment(XObject* self, uint16_t v);
  static void OnSetCaptionInset(XObject* self, int32_t v);
};
extern ButtonClassKitClass ToolbarButtonClass;

// The skinned button's three views, then the icon.
struct KOVA_ToolbarButton : KOVA_Button {
  Views::Image* Icon;
  const Resources::Bitmap* IconShown;  // what the icon view was last given

  // The look's class slot its table binds.
  static void Init(XObject* self, XObject* owner);
};
extern const LookClass KOVA_ToolbarButtonClass;

struct KOVA_ColorButton;

struct ColorButton : ::Button::ButtonClass {
  KOVA_ColorButton* look;
  const Resources::Bitmap* Frame;          // while neither focused nor selected
  const Resources::Bitmap* FocusedFrame;   // while focused (only the look's Init writes it)
  const Resources::Bitmap* SelectedFrame;  // while selected and not focused (likewise)
  uint32_t Color;                          // the swatch colour, 0xFF000000 at construction
  int32_t SwatchInset;                     // 6

  void OnSetFrame(const Resources::Bitmap* frame);
  void OnSetColor(uint32_t argb);
  void OnSetSwatchInset(int32_t inset);

  // The class slots its table binds.
  static void Init(XObject* self);
  static void ReInit(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
  static void SetBounds(XObject* self, const KitRect* r);
  static int32_t OnFocusChanged(XObject* self, uint8_t focused);
  static void OnSetNavUp(XObject* self, uint8_t on);
  static void OnSetNavDown(XObject* self, uint8_t on);
  static void OnSetNavLeft(XObject* self, uint8_t on);
  static void OnSetNavRight(XObject* self, uint8_t on);
};
extern ::Button::ButtonKitClass ColorButtonClass;

struct KOVA_ColorButton : Look {
  Views::Frame* Frame;
  Views::Rectangle* Swatch;

  // The look's class slot its table binds.
  static void Init(XObject* self, XObject* owner);
};
extern const LookClass KOVA_ColorButtonClass;

}  // namespace SkinBin
