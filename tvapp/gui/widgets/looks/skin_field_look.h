// What the looks of the one-line entry fields share (the number edit
// field's and the entry button's): a background, a nine-part frame without
// its centre and a caption, children of the field in that order. The
// layout spreads the frame and the caption over the field, fills the
// frame's undrawn centre with the background (the field inset by a third
// of the frame's bitmap) and insets the caption by the field's caption
// inset; the state's set (focused wins over selected) is picked by state.
#pragma once

#include <cstdint>

#include "tvapp/gui/kit/kit_views.h"
#include "tvapp/gui/widgets/base/skin_button.h"
#include "tvapp/gui/widgets/base/skin_look.h"

namespace SkinBin {

struct FieldLook : Look {
  Views::Rectangle* Background;
  Views::Frame* Frame;
  Views::Text* Caption;
};

enum class FieldState { kNormal, kSelected, kFocused };
FieldState field_state(const ButtonClass* field);

// Makes the three views as children of the field.
void field_make_views(ButtonClass* field, FieldLook* look);
// The background over the frame's undrawn centre, when the frame has a bitmap.
void field_place_background(ButtonClass* field, FieldLook* look);
// The field's bounds, then its views laid out as above; the frame shows
// the focused bitmap while the field has the focus, else the normal one.
void field_layout(ButtonClass* field, FieldLook* look, const KitRect& bounds);
// The field's navigator (when it has one) shows the arrow's flag at once.
void field_nav(ButtonClass* field, void (::Navigator::NavigatorClass::*set)(uint32_t), uint8_t on);

}  // namespace SkinBin
