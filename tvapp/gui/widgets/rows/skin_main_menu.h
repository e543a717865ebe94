// The second family's button base and the main menu row.
// `SkinBin::ButtonClassSTB` is SkinBin::ButtonClass with a key handler of
// its own (a pressed OK sends the activation signal and is consumed); it
// has no look. `SkinBin::MainMenuItem` (look `QuillonMainMenuItem`) is a
// category row of the main menu: an icon at the left, the category's
// name, a frame right of the icon and an amber (0xFFFFC200) fill shown
// only while the row has the focus; a selected, unfocused row frames the
// whole row. Its background colours, alignment, inset, caption mode and
// font are stored and never shown.
#pragma once

#include <cstdint>

#include "tvapp/gui/kit/kit_views.h"
#include "tvapp/gui/widgets/base/skin_button.h"
#include "tvapp/gui/widgets/base/skin_look.h"

namespace SkinBin {

struct ButtonClassSTB : ButtonClass {
  static int32_t HandleEvent(XObject* self, XObject* event);
};
extern ButtonClassKitClass ButtonClassSTBClass;

inline constexpr uint32_t kMainMenuFill = 0xFFFFC200;

struct QuillonMainMenuItem : Look {
  Views::Rectangle* Fill;
  Views::Frame* Frame;
  Views::Image* Icon;
  Views::Text* Caption;
  const Resources::Bitmap* IconShown;  // what the icon view was last given

  // The look's class slot its table binds.
  static void Init(XObject* self, XObject* owner);
};
extern const LookClass QuillonMainMenuItemClass;

struct MainMenuItem : ButtonClassSTB {
  QuillonMainMenuItem* look;
  const Resources::Bitmap* IconFocused;
  const Resources::Bitmap* IconNormal;
  const Resources::Bitmap* IconSelected;

  // Each stores its icon; the icon view shows it at once, then the row is
  // laid out again, which puts back the icon of the row's state.
  void OnSetIconFocused(const Resources::Bitmap* bitmap);
  void OnSetIconNormal(const Resources::Bitmap* bitmap);
  void OnSetIconSelected(const Resources::Bitmap* bitmap);

  // The class slots its table binds.
  static void Init(XObject* self);
  static void Done(XObject* self);
  static void ReInit(XObject* self);
  static void Mark(XObject* self);
  static void SetBounds(XObject* self, const KitRect* r);
  static int32_t OnFocusChanged(XObject* self, uint8_t focused);
  static void OnSetCaption(XObject* self, Core::String* v);
  static void OnSetFrameNormal(XObject* self, const Resources::Bitmap* v);
  static void OnSetFrameFocused(XObject* self, const Resources::Bitmap* v);
  static void OnSetFrameSelected(XObject* self, const Resources::Bitmap* v);
  static void OnSetTextColorNormal(XObject* self, uint32_t v);
};
extern ButtonClassKitClass MainMenuItemClass;

}  // namespace SkinBin
