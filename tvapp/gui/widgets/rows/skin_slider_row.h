// The settings row of a numeric setting, `SkinBin::SubMenuItemSlider` (look
// `SkinBin::KOVA_SubMenuItemSlider`): a caption on the left, the skin's
// slider and the value as a 34-pixel number at the right end. OK on the row
// sends its activation signal (the page then turns editing on); while
// editing, the slider has the focus (Left and Right step it, OK ends
// editing), Up and Down do nothing, and caption and value are amber, the
// row's focus frame and navigator hidden. Every value the slider reports
// is shown and sent through both value signals, in that order.
#pragma once

#include <cstdint>

#include "tvapp/gui/kit/kit_signal.h"
#include "tvapp/gui/kit/kit_views.h"
#include "tvapp/gui/widgets/base/skin_button.h"
#include "tvapp/gui/widgets/base/skin_look.h"
#include "tvapp/gui/widgets/looks/skin_slider.h"

namespace SkinBin {

// The look begins with the skinned button's three views; its caption is a
// multi-line text.
struct KOVA_SubMenuItemSlider : KOVA_Button {
  Views::Text* ValueView;
  Slider* RowSlider;

  // The look's class slot its table binds.
  static void Init(XObject* self, XObject* owner);
};
extern const LookClass KOVA_SubMenuItemSliderClass;

inline constexpr int32_t kSliderRowValueWidth = 34;
inline constexpr uint32_t kSliderRowEditing = 0xFFFFC200;

struct SubMenuItemSlider : ButtonClass {
  KOVA_SubMenuItemSlider* look;
  uint8_t Editing;
  uint8_t pad3[3];
  Core::String* ValueText;  // "Value"
  int32_t Value;
  KitSlot OnValue;  // sent now, the row as sender, on each value the slider reports
  int32_t Minimum;
  int32_t Maximum;
  KitSlot OnValue2;      // sent right after OnValue
  int32_t CurrentValue;  // the value last reported by the slider or set by the page

  void OnSetValueText(Core::String* text);
  // The value given to the slider (clamped there); text and current value show it unclamped.
  void OnSetValue(int32_t value);
  void OnSetEditing(uint8_t editing);
  // Each limit goes to the slider, whose value is set again within the new range.
  void OnSetMinValue(int32_t value);
  void OnSetMaxValue(int32_t value);
  static int32_t HandleEvent(XObject* self, XObject* event);
  // Its class slots that run the family's shared bodies.
  static void OnSetTextColorFocused(XObject* self, uint32_t argb);
  static void OnSetTextColorNormal(XObject* self, uint32_t argb);

  // The class slots its table binds.
  static void Init(XObject* self);
  static void Done(XObject* self);
  static void ReInit(XObject* self);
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
  static void OnSetTextColorSelected(XObject* self, uint32_t v);
  static void OnSetCaptionAlignment(XObject* self, uint16_t v);
  static void OnSetCaptionInset(XObject* self, int32_t v);
  static void OnSetCaptionMode(XObject* self, uint8_t v);
};
extern ButtonClassKitClass SubMenuItemSliderClass;

}  // namespace SkinBin
