// The second family's settings rows, skin templates over
// SkinBin::ButtonClass: the state row `SkinBin::SubMenuStateItem` (look
// `QuillonStateButton`: a caption and, in the row's last 96 pixels, the
// state text with the setting's value) and the switch row
// `SkinBin::STBSubMenuSwitchItem` (look `QuillonSwitchButtonSTB`: a caption
// and an image of the on or the off bitmap, side by side or the caption
// stacked above it). Their normal background is the row colour, never the
// normal background colour; colour setters re-skin by the row's state.
#pragma once

#include <cstdint>

#include "tvapp/gui/kit/kit_views.h"
#include "tvapp/gui/widgets/base/skin_button.h"
#include "tvapp/gui/widgets/base/skin_look.h"

namespace SkinBin {

// The looks begin with the skinned button's three views (background,
// frame, caption).
struct QuillonStateButton : KOVA_Button {
  Views::Text* StateText;

  // The look's class slot its table binds.
  static void Init(XObject* self, XObject* owner);
};
struct QuillonSwitchButtonSTB : KOVA_Button {
  Views::Image* Image;
  const Resources::Bitmap* ImageShown;  // what the image view was last given

  // The look's class slot its table binds.
  static void Init(XObject* self, XObject* owner);
};
extern const LookClass QuillonStateButtonClass;
extern const LookClass QuillonSwitchButtonSTBClass;

// The width of the state text at the row's right end.
inline constexpr int32_t kStateTextWidth = 96;

struct SubMenuStateItem : ButtonClass {
  QuillonStateButton* look;
  uint32_t RowColor;  // 0xFF6D6D6D
  Core::String* StateText;

  // Stores the row colour and re-skins the row for its state.
  void OnSetRowColor(uint32_t argb);
  void OnSetStateText(Core::String* text);

  // The class slots its table binds.
  static void Init(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
  static void ReInit(XObject* self);
  static void SetBounds(XObject* self, const KitRect* r);
  static int32_t OnFocusChanged(XObject* self, uint8_t focused);
  static void OnSetNavUp(XObject* self, uint8_t on);
  static void OnSetNavDown(XObject* self, uint8_t on);
  static void OnSetNavLeft(XObject* self, uint8_t on);
  static void OnSetColorSelected(XObject* self, uint32_t v);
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
extern ButtonClassKitClass SubMenuStateItemClass;

struct STBSubMenuSwitchItem : ButtonClass {
  QuillonSwitchButtonSTB* look;
  uint8_t CaptionAbove;  // the stacked layout: the caption above the image
  uint8_t On;
  uint8_t pad3[2];
  const Resources::Bitmap* OnBitmap;
  const Resources::Bitmap* OffBitmap;
  uint32_t RowColor;  // 0xFF6D6D6D

  // The bitmap setters show their bitmap at once whatever the on flag;
  // the on flag shows the bitmap it chooses. Each lays the row out again.
  void OnSetOnBitmap(const Resources::Bitmap* bitmap);
  void OnSetOffBitmap(const Resources::Bitmap* bitmap);
  void OnSetOn(uint8_t on);
  void OnSetRowColor(uint32_t argb);
  void OnSetCaptionAbove(uint8_t above);

  // The class slots its table binds.
  static void Init(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
  static void ReInit(XObject* self);
  static void SetBounds(XObject* self, const KitRect* r);
  static int32_t OnFocusChanged(XObject* self, uint8_t focused);
  static void OnSetNavUp(XObject* self, uint8_t on);
  static void OnSetNavDown(XObject* self, uint8_t on);
  static void OnSetNavLeft(XObject* self, uint8_t on);
  static void OnSetColorSelected(XObject* self, uint32_t v);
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
extern ButtonClassKitClass STBSubMenuSwitchItemClass;

}  // namespace SkinBin
