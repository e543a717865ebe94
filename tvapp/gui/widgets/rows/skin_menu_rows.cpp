// The first family's menu rows and their looks.
#include "tvapp/gui/widgets/rows/skin_menu_rows.h"

#include "tvapp/gui/widgets/looks/skin_kova_row.h"
#include "tvapp/gui/widgets/base/widget_class.h"
#include "widget_skin.h"

namespace SkinBin {

namespace {

// Every slot receives a plain XObject*, and this cast turns it back into the row type without a
// runtime check. It holds only because each row's handlers are bound to that row's own class
// table.
template <typename T>
T* row(XObject* self) {
  return static_cast<T*>(self);
}

// ---- the rows' layouts and re-skins (the look exists)

// The caption keeps the height of its lines about the row's middle.
void layout(SubMenuItem* r, const KitRect& bounds) {
  // The order matters. The general layout gives the caption its width, the auto height then wraps
  // the text at that width and grows the box about the row's middle, and the background is fitted
  // last because it depends on where the caption ended up. For a 230 x 30 row and a two-line text,
  // the caption runs from 15 - line to 15 + line, so it may reach above and below the row.
  kova_layout(r, r->look, bounds);
  kit_multiline_set_auto_height(r->look->caption(), 2);
  kova_inset_background(r, r->look);
}
// A single-line caption needs nothing after the shared layout: it keeps the full row height, for
// example {10, 0, 220, 30} in a 230 x 30 row.
void layout(CyclingMenuItem* r, const KitRect& bounds) { kova_layout(r, r->look, bounds); }

// This row does its own layout instead of calling kova_layout, because the caption's right edge
// depends on the icon. All four child views must exist before it runs, since none of the pointers
// is tested.
void layout(SubMenuSwitchItem* r, const KitRect& bounds) {
  KOVA_SubMenuSwitchItem* look = r->look;
  kit_view_set_bounds(r, bounds);
  const int32_t w = kit_view_width(r), h = kit_view_height(r);
  kit_view_set_bounds(look->Frame, {0, 0, w, h});
  kit_view_set_bounds(look->Caption, {r->CaptionInset, 0, w - r->CaptionInset, h});
  // Only the focus picks the frame here; FrameSelected plays no part in a layout.
  kit_frame_set_bitmap(look->Frame, r->focused ? r->FrameFocused : r->FrameNormal);
  const int32_t iw = kit_view_width(look->Icon), ih = kit_view_height(look->Icon);
  // The icon ends 5 pixels before the right edge and is centred by height, using the size the view
  // has now, so a new bitmap must be shown before the layout that places it. A 39 x 22 icon in a
  // 180 x 30 row goes to x = 180 - 39 - 5 = 136 and y = 15 - 11 = 4. The two halves are rounded
  // down separately.
  kit_view_move_to(look->Icon, w - iw - 5, h / 2 - ih / 2);
  KitRect caption = look->Caption->bounds;
  // The caption gives up its right inset and stops where the icon starts: with an inset of 10 in
  // that 180-pixel row, it shrinks from 10..170 to 10..136. A caption cut with "..." is cut at
  // this narrower width.
  caption.x2 = look->Icon->bounds.x1;
  kit_view_set_bounds(look->Caption, caption);
  kova_inset_background(r, look);
}

// The icon the on state and the focus choose.
const Resources::Bitmap* chosen_icon(const SubMenuSwitchItem* r) {
  // Any nonzero On counts as on. The result is null when the chosen icon was never set, and the
  // icon view is then emptied.
  if (r->On) return r->focused ? r->OnFocusedIcon : r->OnIcon;
  return r->focused ? r->OffFocusedIcon : r->OffIcon;
}

// IconShown is passed by reference and updated together with the view, so icon changes should go
// through here; setting the view directly would leave the remembered bitmap stale.
void show_icon(KOVA_SubMenuSwitchItem* look, const Resources::Bitmap* bitmap) {
  show_row_image(look->Icon, look->IconShown, bitmap);
}

int32_t refocus(SubMenuItem* r, uint8_t focused) { return kova_focus_changed(r, r->look, focused); }
int32_t refocus(CyclingMenuItem* r, uint8_t focused) { return kova_focus_changed(r, r->look, focused); }
// The icon comes after the shared focus handling and is chosen from r->focused, not from the
// argument, so that field must already hold the new state. No layout follows: the icon keeps its
// top-left corner, and icons of equal size therefore keep their right margin.
int32_t refocus(SubMenuSwitchItem* r, uint8_t focused) {
  const int32_t result = kova_focus_changed(r, r->look, focused);
  show_icon(r->look, chosen_icon(r));
  return result;
}

// ---- the looks' Init

// Background and frame as the skinned button's look has them.
void button_parts(KOVA_Button* look) {
  // The background starts hidden, so an unfocused new row shows no amber bar. The sizes set here
  // are starting values that the row's next layout replaces.
  kit_view_show(look->Background, 0);
  look->Background->Blend = 0;
  kit_view_set_bounds(look->Background, {40, 0, 140, 100});
  look->Background->Colour = 0xFFFFC200;
  kit_frame_set_centre(look->Frame, 0);
  kit_view_set_bounds(look->Frame, {0, 0, 230, 60});
}

void caption_parts(Views::Text* caption) {
  kit_view_set_bounds(caption, {0, 0, 210, 50});
  kit_text_set_font(caption, &kSkinBold23);
  kit_text_set(caption, kit_string_c("Text"));
  // Passing the caption's own Align back keeps the horizontal alignment as it was and changes only
  // the other setting. The cycling row relies on this, having centred its caption before this
  // call.
  kit_text_set_align(caption, caption->Align, 1);
}

// Each table offers a single look for its row class, and the entry with a null class ends the
// list.
const LookEntry kSubMenuLooks[] = {{0, &KOVA_SubMenuItemClass}, {0, nullptr}};
const LookEntry kCyclingLooks[] = {{0, &KOVA_CyclingMenuItemClass}, {0, nullptr}};
const LookEntry kSwitchLooks[] = {{0, &KOVA_SubMenuSwitchItemClass}, {0, nullptr}};

// The look's life: each row class's Init, ReInit, Done and Mark.
template <typename T>
constexpr void define_lifecycle(ButtonClassKitClass& c) {
  c.Init = T::Init;
  c.Done = T::Done;
  c.ReInit = T::ReInit;
  c.Mark = T::Mark;
}

// An icon stored, the row laid out; with the look, the icon shown at once
// when the row is in the icon's state, and laid out once more.
void set_icon(SubMenuSwitchItem* r, const Resources::Bitmap*& field, const Resources::Bitmap* bitmap, bool on,
              bool focused) {
  // The field is a reference to one of the row's four icon members, so it is updated even while
  // there is no look. Setting the row's unchanged bounds again is what triggers the layout.
  field = bitmap;
  kit_set_bounds(r, r->bounds);
  if (!r->look) return;
  // On is compared as a boolean, so On = 2 matches the on icons just as 1 does. An icon for
  // another state is only stored, and appears when chosen_icon next selects it.
  if ((r->On != 0) == on && (r->focused != 0) == focused) {
    // Showing comes first because it resizes the view from its top-left corner; the second layout
    // then moves it back to the right margin. In a 180-pixel row a 32-wide icon sits at x = 143; a
    // 39-wide one would first cover 143..182, and the layout brings it to 136..175.
    show_icon(r->look, bitmap);
    kit_set_bounds(r, r->bounds);
  }
}

}  // namespace

// The check compares pointers, so a bitmap whose contents changed in place is not shown again.
// With null the view is emptied but its bounds stay, and a later layout still reserves the old
// icon's width.
void show_row_image(Views::Image* image, const Resources::Bitmap*& shown, const Resources::Bitmap* bitmap) {
  if (shown == bitmap) return;
  shown = bitmap;
  kit_image_set(image, bitmap);
  if (!bitmap) return;
  const int32_t x = image->bounds.x1, y = image->bounds.y1;
  kit_view_set_bounds(image, {x, y, x + bitmap->width, y + bitmap->height});
}

// The look pointer must already be stored in the row, because the children are reached through
// r->look. They are created with empty bounds before kit_set_bounds, whose layout uses all three.
void KOVA_SubMenuItem::Init(XObject* self, XObject*) {
  SubMenuItem* r = row<SubMenuItem>(self);
  KOVA_SubMenuItem* look = r->look;
  look->Background = kit_rectangle(r, {0, 0, 0, 0}, 0);
  look->Frame = kit_frame_view(r, {0, 0, 0, 0}, nullptr);
  look->Caption = kit_multiline_view(r, {0, 0, 0, 0}, nullptr, nullptr);
  kit_set_bounds(r, {0, 0, 160, 40});
  // This runs after the row's first layout, so the frame and caption keep these starting sizes
  // until the bounds are next set.
  button_parts(look);
  skin_bar_above_frame(look->Background, look->Frame);
  caption_parts(look->Caption);
  // Applied again because the font, text and bounds have just changed, and the wrapped height
  // depends on all of them.
  kit_multiline_set_auto_height(look->caption(), 2);
}

const LookClass KOVA_SubMenuItemClass = {"SkinBin::KOVA_SubMenuItem", sizeof(KOVA_SubMenuItem), nullptr,
                                         KOVA_SubMenuItem::Init};

// Unlike the sub-menu row, the row's bounds are set last here, so the layout overrides the
// starting sizes from button_parts and caption_parts.
void KOVA_CyclingMenuItem::Init(XObject* self, XObject*) {
  CyclingMenuItem* r = row<CyclingMenuItem>(self);
  KOVA_CyclingMenuItem* look = r->look;
  look->Background = kit_rectangle(r, {0, 0, 0, 0}, 0);
  look->Frame = kit_frame_view(r, {0, 0, 0, 0}, nullptr);
  look->Caption = kit_text_view(r, {0, 0, 0, 0}, nullptr, nullptr);
  // The caption must exist by now. The value is also stored in the row, so it stays in force until
  // SetCaptionAlignment is called again.
  r->SetCaptionAlignment(1);
  button_parts(look);
  skin_bar_above_frame(look->Background, look->Frame);
  caption_parts(look->Caption);
  kit_set_bounds(r, {0, 0, 160, 40});
}

const LookClass KOVA_CyclingMenuItemClass = {"SkinBin::KOVA_CyclingMenuItem", sizeof(KOVA_CyclingMenuItem), nullptr,
                                             KOVA_CyclingMenuItem::Init};

// The shared button_parts and caption_parts are not used: this look has a grey background colour
// and leaves the frame and caption bounds to the final layout.
void KOVA_SubMenuSwitchItem::Init(XObject* self, XObject*) {
  SubMenuSwitchItem* r = row<SubMenuSwitchItem>(self);
  KOVA_SubMenuSwitchItem* look = r->look;
  look->Background = kit_rectangle(r, {0, 0, 0, 0}, 0);
  look->Frame = kit_frame_view(r, {0, 0, 0, 0}, nullptr);
  look->Caption = kit_text_view(r, {0, 0, 0, 0}, nullptr, nullptr);
  look->Icon = kit_image(r, {0, 0, 0, 0}, nullptr);
  r->SetFrameFocused(&kSkinRowFocusFrame);
  kit_view_show(look->Background, 0);
  look->Background->Blend = 0;
  look->Background->Colour = 0xFF6D6D6D;
  kit_text_set_font(look->Caption, &kSkinBold23);
  kit_text_set(look->Caption, kit_string_c("Text"));
  kit_text_set_align(look->Caption, look->Caption->Align, 1);
  // This first icon belongs to none of the four icon fields, so the next focus change or OnSetOn
  // replaces it with the field chosen then, or with nothing if that field is null. It has to
  // precede kit_set_bounds, which needs its width: 32 pixels in the 160-pixel row put it at x =
  // 160 - 32 - 5 = 123, where the caption also ends.
  show_icon(look, &kSkinSwitchIcon);
  // Turns on shortening, so a caption too wide for the space left of the icon is cut instead of
  // running under it.
  r->SetCaptionMode(1);
  kit_set_bounds(r, {0, 0, 160, 40});
}

// The size must be that of this struct and not of KOVA_Button, because Icon and IconShown lie
// behind the shared views.
const LookClass KOVA_SubMenuSwitchItemClass = {"SkinBin::KOVA_SubMenuSwitchItem", sizeof(KOVA_SubMenuSwitchItem),
                                               nullptr, KOVA_SubMenuSwitchItem::Init};

// Creating the look also runs its Init from the table, which finds the look through the row's
// pointer.
void SubMenuItem::Init(XObject* self) { create_look(self, row<SubMenuItem>(self)->look, kSubMenuLooks); }
void SubMenuItem::ReInit(XObject* self) { reinit_look(self, row<SubMenuItem>(self)->look); }
void SubMenuItem::Done(XObject* self) { destroy_look(self, row<SubMenuItem>(self)->look); }
void SubMenuItem::Mark(XObject* self) { mark_look(self, row<SubMenuItem>(self)->look); }
// The template's parameter type picks the matching overload of layout, and OnFocusChanged picks
// refocus the same way. A new row type therefore needs its own overload of both.
void SubMenuItem::SetBounds(XObject* self, const KitRect* r) { kova_row::set_bounds<SubMenuItem, layout>(self, r); }
int32_t SubMenuItem::OnFocusChanged(XObject* self, uint8_t focused) {
  return kova_row::focus_changed<SubMenuItem, refocus>(self, focused);
}
// This and the setters below only name the row type for the shared templates, which need it
// because each row struct declares its own typed look pointer.
void SubMenuItem::OnSetNavUp(XObject* self, uint8_t on) { kova_row::SetNavUp<SubMenuItem>(self, on); }
void SubMenuItem::OnSetNavDown(XObject* self, uint8_t on) { kova_row::SetNavDown<SubMenuItem>(self, on); }
void SubMenuItem::OnSetNavLeft(XObject* self, uint8_t on) { kova_row::SetNavLeft<SubMenuItem>(self, on); }
void SubMenuItem::OnSetNavRight(XObject* self, uint8_t on) { kova_row::SetNavRight<SubMenuItem>(self, on); }
void SubMenuItem::OnSetColorSelected(XObject* self, uint32_t v) { kova_row::SetColorSelected<SubMenuItem>(self, v); }
void SubMenuItem::OnSetColorNormal(XObject* self, uint32_t v) { kova_row::SetColorNormal<SubMenuItem>(self, v); }
void SubMenuItem::OnSetColorFocused(XObject* self, uint32_t v) { kova_row::SetColorFocused<SubMenuItem>(self, v); }
void SubMenuItem::OnSetCaption(XObject* self, Core::String* v) { kova_row::caption<SubMenuItem>(self, v); }
void SubMenuItem::OnSetFrameNormal(XObject* self, const Resources::Bitmap* v) {
  kova_row::SetFrameNormal<SubMenuItem>(self, v);
}
void SubMenuItem::OnSetFrameFocused(XObject* self, const Resources::Bitmap* v) {
  kova_row::SetFrameFocused<SubMenuItem>(self, v);
}
void SubMenuItem::OnSetFrameSelected(XObject* self, const Resources::Bitmap* v) {
  kova_row::SetFrameSelected<SubMenuItem>(self, v);
}
void SubMenuItem::OnSetTextColorFocused(XObject* self, uint32_t v) {
  kova_row::SetTextColorFocused<SubMenuItem>(self, v);
}
void SubMenuItem::OnSetTextColorNormal(XObject* self, uint32_t v) {
  kova_row::SetTextColorNormal<SubMenuItem>(self, v);
}
void SubMenuItem::OnSetTextColorSelected(XObject* self, uint32_t v) {
  kova_row::SetTextColorSelected<SubMenuItem>(self, v);
}
void SubMenuItem::OnSetCaptionAlignment(XObject* self, uint16_t v) { kova_row::alignment<SubMenuItem>(self, v); }
void SubMenuItem::OnSetCaptionInset(XObject* self, int32_t v) { kova_row::inset<SubMenuItem>(self, v); }
// The caption wraps, so the mode cuts nothing on this row: a two-line caption stays two lines
// high.
void SubMenuItem::OnSetCaptionMode(XObject* self, uint8_t v) { kova_row::mode<SubMenuItem>(self, v); }

ButtonClassKitClass SubMenuItemClass = widget_class<ButtonClassKitClass>(
    "SkinBin::SubMenuItem", &ButtonClassClass, sizeof(SubMenuItem), [](ButtonClassKitClass& c) {
      define_lifecycle<SubMenuItem>(c);
      // The two flags match the two handlers that not every row has, OnSetNavRight and
      // OnSetCaptionMode. This row has both.
      kova_row::define<SubMenuItem>(c, true, true);
    });

void CyclingMenuItem::Init(XObject* self) { create_look(self, row<CyclingMenuItem>(self)->look, kCyclingLooks); }
void CyclingMenuItem::ReInit(XObject* self) { reinit_look(self, row<CyclingMenuItem>(self)->look); }
void CyclingMenuItem::Done(XObject* self) { destroy_look(self, row<CyclingMenuItem>(self)->look); }
void CyclingMenuItem::Mark(XObject* self) { mark_look(self, row<CyclingMenuItem>(self)->look); }
// Uses the cycling overload of layout, which leaves the caption on one line however long the text
// is.
void CyclingMenuItem::SetBounds(XObject* self, const KitRect* r) {
  kova_row::set_bounds<CyclingMenuItem, layout>(self, r);
}
int32_t CyclingMenuItem::OnFocusChanged(XObject* self, uint8_t focused) {
  return kova_row::focus_changed<CyclingMenuItem, refocus>(self, focused);
}
void CyclingMenuItem::OnSetNavUp(XObject* self, uint8_t on) { kova_row::SetNavUp<CyclingMenuItem>(self, on); }
void CyclingMenuItem::OnSetNavDown(XObject* self, uint8_t on) { kova_row::SetNavDown<CyclingMenuItem>(self, on); }
void CyclingMenuItem::OnSetNavLeft(XObject* self, uint8_t on) { kova_row::SetNavLeft<CyclingMenuItem>(self, on); }
void CyclingMenuItem::OnSetNavRight(XObject* self, uint8_t on) { kova_row::SetNavRight<CyclingMenuItem>(self, on); }
void CyclingMenuItem::OnSetColorSelected(XObject* self, uint32_t v) {
  kova_row::SetColorSelected<CyclingMenuItem>(self, v);
}
void CyclingMenuItem::OnSetColorNormal(XObject* self, uint32_t v) {
  kova_row::SetColorNormal<CyclingMenuItem>(self, v);
}
void CyclingMenuItem::OnSetColorFocused(XObject* self, uint32_t v) {
  kova_row::SetColorFocused<CyclingMenuItem>(self, v);
}
void CyclingMenuItem::OnSetCaption(XObject* self, Core::String* v) { kova_row::caption<CyclingMenuItem>(self, v); }
void CyclingMenuItem::OnSetFrameNormal(XObject* self, const Resources::Bitmap* v) {
  kova_row::SetFrameNormal<CyclingMenuItem>(self, v);
}
void CyclingMenuItem::OnSetFrameFocused(XObject* self, const Resources::Bitmap* v) {
  kova_row::SetFrameFocused<CyclingMenuItem>(self, v);
}
void CyclingMenuItem::OnSetFrameSelected(XObject* self, const Resources::Bitmap* v) {
  kova_row::SetFrameSelected<CyclingMenuItem>(self, v);
}
void CyclingMenuItem::OnSetTextColorFocused(XObject* self, uint32_t v) {
  kova_row::SetTextColorFocused<CyclingMenuItem>(self, v);
}
void CyclingMenuItem::OnSetTextColorNormal(XObject* self, uint32_t v) {
  kova_row::SetTextColorNormal<CyclingMenuItem>(self, v);
}
void CyclingMenuItem::OnSetTextColorSelected(XObject* self, uint32_t v) {
  kova_row::SetTextColorSelected<CyclingMenuItem>(self, v);
}
void CyclingMenuItem::OnSetCaptionAlignment(XObject* self, uint16_t v) {
  kova_row::alignment<CyclingMenuItem>(self, v);
}
void CyclingMenuItem::OnSetCaptionInset(XObject* self, int32_t v) { kova_row::inset<CyclingMenuItem>(self, v); }

ButtonClassKitClass CyclingMenuItemClass = widget_class<ButtonClassKitClass>(
    "SkinBin::CyclingMenuItem", &ButtonClassClass, sizeof(CyclingMenuItem), [](ButtonClassKitClass& c) {
      define_lifecycle<CyclingMenuItem>(c);
      // There is no OnSetCaptionMode here, hence the false: setting the mode on a cycling row is
      // stored in the row but never shortens its caption.
      kova_row::define<CyclingMenuItem>(c, true, false);
    });

void SubMenuSwitchItem::Init(XObject* self) { create_look(self, row<SubMenuSwitchItem>(self)->look, kSwitchLooks); }
void SubMenuSwitchItem::ReInit(XObject* self) { reinit_look(self, row<SubMenuSwitchItem>(self)->look); }
void SubMenuSwitchItem::Done(XObject* self) { destroy_look(self, row<SubMenuSwitchItem>(self)->look); }
void SubMenuSwitchItem::Mark(XObject* self) { mark_look(self, row<SubMenuSwitchItem>(self)->look); }
// Leads to the row's own layout, so each change of bounds places the icon again and cuts the
// caption to fit beside it.
void SubMenuSwitchItem::SetBounds(XObject* self, const KitRect* r) {
  kova_row::set_bounds<SubMenuSwitchItem, layout>(self, r);
}
// The refocus overload chosen here also swaps the icon, which the other two rows do not have.
int32_t SubMenuSwitchItem::OnFocusChanged(XObject* self, uint8_t focused) {
  return kova_row::focus_changed<SubMenuSwitchItem, refocus>(self, focused);
}
void SubMenuSwitchItem::OnSetNavUp(XObject* self, uint8_t on) { kova_row::SetNavUp<SubMenuSwitchItem>(self, on); }
void SubMenuSwitchItem::OnSetNavDown(XObject* self, uint8_t on) { kova_row::SetNavDown<SubMenuSwitchItem>(self, on); }
// No handler for the right arrow follows: a new value is stored and reaches the navigator at the
// next focus change, while the left arrow changes at once.
void SubMenuSwitchItem::OnSetNavLeft(XObject* self, uint8_t on) { kova_row::SetNavLeft<SubMenuSwitchItem>(self, on); }
void SubMenuSwitchItem::OnSetColorSelected(XObject* self, uint32_t v) {
  kova_row::SetColorSelected<SubMenuSwitchItem>(self, v);
}
void SubMenuSwitchItem::OnSetColorNormal(XObject* self, uint32_t v) {
  kova_row::SetColorNormal<SubMenuSwitchItem>(self, v);
}
void SubMenuSwitchItem::OnSetColorFocused(XObject* self, uint32_t v) {
  kova_row::SetColorFocused<SubMenuSwitchItem>(self, v);
}
void SubMenuSwitchItem::OnSetCaption(XObject* self, Core::String* v) { kova_row::caption<SubMenuSwitchItem>(self, v); }
void SubMenuSwitchItem::OnSetFrameNormal(XObject* self, const Resources::Bitmap* v) {
  kova_row::SetFrameNormal<SubMenuSwitchItem>(self, v);
}
void SubMenuSwitchItem::OnSetFrameFocused(XObject* self, const Resources::Bitmap* v) {
  kova_row::SetFrameFocused<SubMenuSwitchItem>(self, v);
}
void SubMenuSwitchItem::OnSetFrameSelected(XObject* self, const Resources::Bitmap* v) {
  kova_row::SetFrameSelected<SubMenuSwitchItem>(self, v);
}
void SubMenuSwitchItem::OnSetTextColorFocused(XObject* self, uint32_t v) {
  kova_row::SetTextColorFocused<SubMenuSwitchItem>(self, v);
}
void SubMenuSwitchItem::OnSetTextColorNormal(XObject* self, uint32_t v) {
  kova_row::SetTextColorNormal<SubMenuSwitchItem>(self, v);
}
void SubMenuSwitchItem::OnSetTextColorSelected(XObject* self, uint32_t v) {
  kova_row::SetTextColorSelected<SubMenuSwitchItem>(self, v);
}
void SubMenuSwitchItem::OnSetCaptionAlignment(XObject* self, uint16_t v) {
  kova_row::alignment<SubMenuSwitchItem>(self, v);
}
void SubMenuSwitchItem::OnSetCaptionInset(XObject* self, int32_t v) { kova_row::inset<SubMenuSwitchItem>(self, v); }
// The look's Init already calls this with 1, so the caption is shortened unless a user of the row
// sets another mode.
void SubMenuSwitchItem::OnSetCaptionMode(XObject* self, uint8_t v) { kova_row::mode<SubMenuSwitchItem>(self, v); }

ButtonClassKitClass SubMenuSwitchItemClass = widget_class<ButtonClassKitClass>(
    "SkinBin::SubMenuSwitchItem", &ButtonClassClass, sizeof(SubMenuSwitchItem), [](ButtonClassKitClass& c) {
      define_lifecycle<SubMenuSwitchItem>(c);
      // The first flag is false because this row has no OnSetNavRight.
      kova_row::define<SubMenuSwitchItem>(c, false, true);
    });

// The two flags name the on state and the focus the icon belongs to, and must agree with
// chosen_icon. On a row that is off and focused, OnSetOnIcon only stores its bitmap, while
// OnSetOffFocusedIcon shows it at once.
void SubMenuSwitchItem::OnSetOnIcon(const Resources::Bitmap* b) { set_icon(this, OnIcon, b, true, false); }
void SubMenuSwitchItem::OnSetOnFocusedIcon(const Resources::Bitmap* b) { set_icon(this, OnFocusedIcon, b, true, true); }
void SubMenuSwitchItem::OnSetOffIcon(const Resources::Bitmap* b) { set_icon(this, OffIcon, b, false, false); }
void SubMenuSwitchItem::OnSetOffFocusedIcon(const Resources::Bitmap* b) {
  set_icon(this, OffFocusedIcon, b, false, true);
}

// The value is kept as given, and without a look it is only stored. No layout runs, so the new
// icon takes the old one's top-left corner; setting the same state again changes nothing on
// screen, because the bitmap is already the one shown.
void SubMenuSwitchItem::OnSetOn(uint8_t on) {
  On = on;
  if (look) show_icon(look, chosen_icon(this));
}

}  // namespace SkinBin
