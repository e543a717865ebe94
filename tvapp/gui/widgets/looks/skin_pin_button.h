// One digit cell of the PIN entry: a skinned button that hands every event
// to the form that owns it (which reads the digits, OK and the arrows), on a
// dark background whose colour never changes; only its frame bitmap and
// caption colour follow the state.
#pragma once

#include "tvapp/gui/widgets/base/skin_button.h"

namespace SkinBin {

struct KOVA_PINButton;

struct PINButton : ButtonClass {
  KOVA_PINButton* look;

  // The class slots its table binds.
  static void Init(XObject* self);
  static void ReInit(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
  static int32_t HandleEvent(XObject* self, XObject* event);
  static int32_t OnFocusChanged(XObject* self, uint8_t focused);
  static void SetBounds(XObject* self, const KitRect* r);
  static void OnSetNavUp(XObject* self, uint8_t on);
  static void OnSetNavDown(XObject* self, uint8_t on);
  static void OnSetNavLeft(XObject* self, uint8_t on);
  static void OnSetNavRight(XObject* self, uint8_t on);
  static void OnSetCaption(XObject* self, Core::String* v);
  static void OnSetFrameNormal(XObject* s, const Resources::Bitmap* v);
  static void OnSetFrameFocused(XObject* s, const Resources::Bitmap* v);
  static void OnSetFrameSelected(XObject* s, const Resources::Bitmap* v);
  static void OnSetTextColorNormal(XObject* s, uint32_t v);
  static void OnSetTextColorFocused(XObject* s, uint32_t v);
  static void OnSetTextColorSelected(XObject* s, uint32_t v);
  static void OnSetCaptionAlignment(XObject* self, uint16_t v);
  static void OnSetCaptionInset(XObject* self, int32_t v);
};
extern ButtonClassKitClass PINButtonClass;

struct KOVA_PINButton : Look {
  Views::Rectangle* Background;  // 0xFF3B3B3B, never hidden
  Views::Frame* Frame;
  Views::Text* Caption;

  // The look's class slot its table binds.
  static void Init(XObject* self, XObject* owner);
};
extern const LookClass KOVA_PINButtonClass;

inline constexpr uint32_t kPINCellBackground = 0xFF3B3B3B;

}  // namespace SkinBin
