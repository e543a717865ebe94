// The first family's menu rows, skin templates over SkinBin::ButtonClass
// whose looks are the skinned button's with their own differences:
// `SkinBin::SubMenuItem` (look `KOVA_SubMenuItem`: the caption wraps onto
// as many lines as it needs, centred on the row's middle),
// `SkinBin::CyclingMenuItem` (look `KOVA_CyclingMenuItem`: one line,
// centred unless given another alignment) and `SkinBin::SubMenuSwitchItem`
// (look `KOVA_SubMenuSwitchItem`: a caption cut with "..." and, at the
// right end, an icon of four chosen by the row's on state and its focus).
// They add no key handling: a key does what the button base does with it.
#pragma once

#include <cstdint>

#include "tvapp/gui/kit/kit_views.h"
#include "tvapp/gui/widgets/base/skin_button.h"
#include "tvapp/gui/widgets/base/skin_look.h"

namespace SkinBin {

// An image view of a row showing `bitmap` at its top-left corner at the
// bitmap's size (the views size to their bitmaps); none shows nothing and
// keeps the size. `shown` remembers what the view was last given, so the
// same bitmap is not made again.
void show_row_image(Views::Image* image, const Resources::Bitmap*& shown, const Resources::Bitmap* bitmap);

// The looks begin with the skinned button's three views (background,
// frame, caption); the sub-menu row's caption is a multi-line text.
struct KOVA_SubMenuItem : KOVA_Button {
  Views::MultilineText* caption() const { return static_cast<Views::MultilineText*>(Caption); }

  // The look's class slot its table binds.
  static void Init(XObject* self, XObject* owner);
};
struct KOVA_CyclingMenuItem : KOVA_Button {
  // The look's class slot its table binds.
  static void Init(XObject* self, XObject* owner);
};
struct KOVA_SubMenuSwitchItem : KOVA_Button {
  Views::Image* Icon;
  const Resources::Bitmap* IconShown;  // what the icon view was last given

  // The look's class slot its table binds.
  static void Init(XObject* self, XObject* owner);
};
extern const LookClass KOVA_SubMenuItemClass;
extern const LookClass KOVA_CyclingMenuItemClass;
extern const LookClass KOVA_SubMenuSwitchItemClass;

struct SubMenuItem : ButtonClass {
  KOVA_SubMenuItem* look;

  // The class slots its table binds: the look's life, then its parts.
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
  static void OnSetCaptionMode(XObject* self, uint8_t v);
};
extern ButtonClassKitClass SubMenuItemClass;

struct CyclingMenuItem : ButtonClass {
  KOVA_CyclingMenuItem* look;

  // The class slots its table binds: the look's life, then its parts.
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
extern ButtonClassKitClass CyclingMenuItemClass;

struct SubMenuSwitchItem : ButtonClass {
  KOVA_SubMenuSwitchItem* look;
  uint8_t On;  // the switch state: 0 off at construction, any other value on
  uint8_t pad3[3];
  const Resources::Bitmap* OnIcon;
  const Resources::Bitmap* OnFocusedIcon;
  const Resources::Bitmap* OffIcon;
  const Resources::Bitmap* OffFocusedIcon;

  // Each stores its icon and lays the row out again; the icon view takes it
  // at once when the row is in that icon's state.
  void OnSetOnIcon(const Resources::Bitmap* bitmap);
  void OnSetOnFocusedIcon(const Resources::Bitmap* bitmap);
  void OnSetOffIcon(const Resources::Bitmap* bitmap);
  void OnSetOffFocusedIcon(const Resources::Bitmap* bitmap);
  // Stores the on state and shows the icon the state and the focus choose.
  void OnSetOn(uint8_t on);

  // The class slots its table binds: the look's life, then its parts.
  static void Init(XObject* self);
  static void ReInit(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
  static void SetBounds(XObject* self, const KitRect* r);
  static int32_t OnFocusChanged(XObject* self, uint8_t focused);
  static void OnSetNavUp(XObject* self, uint8_t on);
  static void OnSetNavDown(XObject* self, uint8_t on);
  static void OnSetNavLeft(XObject* self, uint8_t on);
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
  static void OnSetCaptionMode(XObject* self, uint8_t v);
};
extern ButtonClassKitClass SubMenuSwitchItemClass;

}  // namespace SkinBin
