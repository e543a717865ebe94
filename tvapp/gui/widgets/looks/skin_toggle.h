// The two-state widgets of the skin: `SkinBin::ToggleButton`, a skinned
// button that shows its on image centred while its on flag is set (the lock
// of the rating rows and the channel-lock row), and `SkinBin::CheckBox`, a
// button with a two-frame check mark (frame 0 empty, frame 1 checked) that
// OK flips before the activation signal goes out.
#pragma once

#include <cstdint>

#include "tvapp/gui/kit/kit_views.h"
#include "tvapp/gui/widgets/base/skin_button.h"

namespace SkinBin {

struct KOVA_ToggleButton;

struct ToggleButton : Button {
  KOVA_ToggleButton* toggleLook;
  uint8_t On;
  uint8_t pad3[3];
  const Resources::Bitmap* OnImage;
  const Resources::Bitmap* OffImage;  // none: nothing sets it, so an off toggle shows no image

  void OnSetOn(uint8_t on);
  void SetOnImage(const Resources::Bitmap* bitmap);

  // The class slots its table binds.
  static void Init(XObject* self);
  static void ReInit(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
  static void SetBounds(XObject* self, const KitRect* r);
  static void OnSetFrameNormal(XObject* self, const Resources::Bitmap* v);
  static void OnSetFrameFocused(XObject* self, const Resources::Bitmap* v);
  static void OnSetFrameSelected(XObject* self, const Resources::Bitmap* v);
};
extern ButtonClassKitClass ToggleButtonClass;

// A hidden rectangle, the toggle's own frame (always the last frame bitmap set) and the image.
struct KOVA_ToggleButton : Look {
  Views::Rectangle* Rectangle;
  Views::Frame* Frame;
  Views::Image* Image;

  // The look's class slot its table binds.
  static void Init(XObject* self, XObject* owner);
};
extern const LookClass KOVA_ToggleButtonClass;

struct KOVA_CheckBox;

struct CheckBox : ButtonClass {
  KOVA_CheckBox* look;
  uint8_t Layout;          // 0; nothing sets it
  uint8_t CaptionVisible;  // 1 at Init
  uint8_t Checked;
  uint8_t pad3;
  const Resources::Bitmap* CheckImage;  // two square frames side by side

  void OnSetCheckImage(const Resources::Bitmap* bitmap);
  void OnSetChecked(uint8_t checked);
  void OnSetCaptionVisible(uint8_t visible);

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
};
extern ButtonClassKitClass CheckBoxClass;

struct KOVA_CheckBox : Look {
  Views::Frame* Frame;
  Views::Text* Caption;
  Views::ImageList* CheckMark;

  // The look's class slot its table binds.
  static void Init(XObject* self, XObject* owner);
};
extern const LookClass KOVA_CheckBoxClass;

// The caption of a visible-caption check box starts this far right of the mark.
inline constexpr int32_t kCheckBoxCaptionGap = 5;

}  // namespace SkinBin
