// The entry fields' shared look parts.
#include "tvapp/gui/widgets/looks/skin_field_look.h"

namespace SkinBin {

// The number field's setters compare this with the state they serve, to decide whether a new value
// is on screen now.
FieldState field_state(const ButtonClass* f) {
  if (f->focused) return FieldState::kFocused;
  return f->Selected ? FieldState::kSelected : FieldState::kNormal;
}

void field_make_views(ButtonClass* f, FieldLook* look) {
  look->Background = kit_rectangle(f, {0, 0, 0, 0}, 0);
  look->Frame = kit_frame_view(f, {0, 0, 0, 0}, nullptr);
  look->Caption = kit_text_view(f, {0, 0, 0, 0}, nullptr, nullptr);
}

void field_place_background(ButtonClass* f, FieldLook* look) {
  const Resources::Bitmap* bitmap = look->Frame->Bitmap;
  if (!bitmap) return;
  const int32_t w = kit_view_width(f), h = kit_view_height(f);
  // Integer thirds give the border widths: a 32 by 30 bitmap has borders of 10 and 10, so in a 160
  // by 40 field the background is placed at {10, 10, 150, 30}.
  const int32_t bw = bitmap->width / 3, bh = bitmap->height / 3;
  // The bar behind the caption: the frame's centre and the caption's line.
  skin_bar_place(f, look->Background, {bw, bh, w - bw, h - bh}, {look->Caption});
}

void field_layout(ButtonClass* f, FieldLook* look, const KitRect& r) {
  kit_view_set_bounds(f, r);
  // The size is read after the new bounds are set, so the views follow the new size and start from
  // the field's own corner at 0, 0.
  const int32_t w = kit_view_width(f), h = kit_view_height(f), inset = f->CaptionInset;
  kit_view_set_bounds(look->Frame, {0, 0, w, h});
  kit_view_set_bounds(look->Caption, {inset, 0, w - inset, h});
  field_place_background(f, look);
  kit_frame_set_bitmap(look->Frame, f->focused ? f->FrameFocused : f->FrameNormal);
}

void field_nav(ButtonClass* f, void (::Navigator::NavigatorClass::*set)(uint32_t), uint8_t on) {
  if (f->Navigator) (f->Navigator->*set)(on);
}

}  // namespace SkinBin
