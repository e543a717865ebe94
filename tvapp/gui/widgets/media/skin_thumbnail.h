// The photo grid's cell `SkinBin::Thumbnail`: a focusable button that frames
// what the grid puts in it, with its look `SkinBin::KOVA_Thumbnail`: a
// picture (a placeholder or none; a photo itself is drawn by the middleware
// at the cell's place), a 2-pixel border, a dimming overlay, a badge in the
// top-right corner inset by 10 pixels and, for folders (the placeholder
// flag), the 89 x 85 folder picture with the folder's name bottom-centred.
#pragma once

#include <cstdint>

#include "tvapp/gui/kit/kit_views.h"
#include "tvapp/gui/widgets/base/button.h"
#include "tvapp/gui/widgets/base/skin_look.h"

namespace SkinBin {

struct KOVA_Thumbnail;

struct Thumbnail : ::Button::ButtonClass {
  KOVA_Thumbnail* look;
  uint8_t Placeholder;    // folder mode: the label shown, the folder picture as the picture
  uint8_t BadgeVisible;   // 0
  uint8_t Dimmed;         // 0
  uint8_t BorderVisible;  // 1
  const Resources::Bitmap* Picture;
  int32_t PhotoId;       // -1: kept for the grid, unused by the cell
  uint32_t BorderColor;  // 0xFF969696
  const Resources::Bitmap* Badge;
  Core::String* Label;

  void OnSetPhoto(const Resources::Bitmap* picture);
  void OnSetMarkVisible(uint8_t visible);
  void OnSetSecondMarkVisible(uint8_t visible);
  void OnSetBorderColor(uint32_t argb);
  void OnSetImageVisible(uint8_t visible);
  void OnSetImage(const Resources::Bitmap* badge);
  void OnSetPlaceholder(uint8_t on);
  void OnSetLabel(Core::String* label);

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
extern ::Button::ButtonKitClass ThumbnailClass;

struct KOVA_Thumbnail : Look {
  Views::Image* Picture;
  Views::Border* Border;
  Views::Rectangle* Dimming;
  Views::Image* Badge;
  Views::Text* Label;

  // The look's class slot its table binds.
  static void Init(XObject* self, XObject* owner);
};
extern const LookClass KOVA_ThumbnailClass;

}  // namespace SkinBin
