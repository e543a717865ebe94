// The skinned button, the focus frame and the navigator with their looks.
#include "tvapp/gui/widgets/base/skin_button.h"

#include <algorithm>

#include "tvapp/gui/widgets/base/widget_class.h"
#include "widget_skin.h"

namespace SkinBin {

namespace {

// ---- SkinBin::ButtonClass: the properties' default bodies store them.

ButtonClass* as_button(XObject* self) { return static_cast<ButtonClass*>(self); }

// Finds the operation in the object's class, with ButtonClassClass as the reference table, and
// runs it. The template's bodies are reached this way, so a setter called through a ButtonClass
// pointer still updates the skinned views. A null operation is skipped.
template <typename F, typename A>
void call(ButtonClass* b, F ButtonClassKitClass::* op, A value) {
  if (auto f = kit_op(b, op, &ButtonClassClass)) f(b, value);
}

// ---- SkinBin::KOVA_Button

Button* as_template(XObject* self) { return static_cast<Button*>(self); }

// The look_ wrappers take the look out of the template and hand it on without testing it. The
// kova_ functions use it at once, so each slot of Button checks `look` before it calls one.
void look_set_bounds(XObject* self, const KitRect* r) { kova_layout(as_template(self), as_template(self)->look, *r); }

int32_t look_focus_changed(XObject* self, uint8_t focused) {
  return kova_focus_changed(as_template(self), as_template(self)->look, focused);
}

void look_background(Button* b, ButtonState owner_state, uint32_t argb) {
  kova_background(b, b->look, owner_state, argb);
}
void look_text(Button* b, ButtonState owner_state, uint32_t argb) { kova_text(b, b->look, owner_state, argb); }
void look_frame(Button* b, ButtonState owner_state, const Resources::Bitmap* bitmap) {
  kova_frame(b, b->look, owner_state, bitmap);
}
// Takes no look because the arrows belong to a separate navigator object; `set` picks which of its
// four setters runs.
void look_nav(Button* b, void (::Navigator::NavigatorClass::*set)(uint32_t), uint8_t on) { kova_nav(b, set, on); }

// create_look is given no length, so the entry with the null class closes the table.
const LookEntry kButtonLooks[] = {{0, &KOVA_ButtonClass}, {0, nullptr}};

// ---- SkinBin::Button: the look's part when there is a look, else the base's body.

// ---- SkinBin::FocusFrame and its look

FocusFrame* as_focus_frame(XObject* self) { return static_cast<FocusFrame*>(self); }

const LookEntry kFocusFrameLooks[] = {{0, &KOVA_FocusFrameClass}, {0, nullptr}};

// ---- SkinBin::Navigator and its look

Navigator* as_navigator(XObject* self) { return static_cast<Navigator*>(self); }

// The corner comes from `at` and the size from the bitmap: a 40 by 30 bitmap at {56, 26} ends at
// {96, 56}, whatever the right and bottom of `at` say. The bitmap must not be null, as its size is
// read here.
Views::Image* arrow(Navigator* n, const KitRect& at, const Resources::Bitmap* bitmap) {
  Views::Image* i = kit_image(n, at, bitmap);
  kit_view_set_bounds(i, {at.x1, at.y1, at.x1 + bitmap->width, at.y1 + bitmap->height});
  return i;
}

void place(Views::Image* image, int32_t x, int32_t y) { kit_view_move_to(image, x, y); }

// The arrows sit just outside the target: the left and right ones centred
// on its sides, the up and down ones above and below its right end, flush
// with the navigator's right edge. Centred on the top and bottom sides they
// would lie over the caption of the row above or below (menu rows stand
// closer than an arrow's height, and their captions start at the left);
// at the right end they keep to the rows' free ends and the margin beside.
void kova_navigator_set_bounds(XObject* self, const KitRect* r) {
  Navigator* n = as_navigator(self);
  KOVA_Navigator* look = n->look;
  // The navigator takes its bounds first, so the width and height read next are the new ones. The
  // arrows are then placed relative to the navigator's own corner, not to the screen.
  kit_view_set_bounds(n, *r);
  const int32_t w = kit_view_width(n), h = kit_view_height(n);
  place(look->UpArrow, w - kit_view_width(look->UpArrow), 0);
  place(look->DownArrow, w - kit_view_width(look->DownArrow), h - kit_view_height(look->DownArrow));
  // Half the arrow's height is taken off the middle: in a navigator 90 high, an arrow 30 high goes
  // to 45 - 15 = 30.
  place(look->LeftArrow, 0, h / 2 - kit_view_height(look->LeftArrow) / 2);
  place(look->RightArrow, w - kit_view_width(look->RightArrow), h / 2 - kit_view_height(look->RightArrow) / 2);
}

const LookEntry kNavigatorLooks[] = {{0, &KOVA_NavigatorClass}, {0, nullptr}};

}  // namespace

// Focus wins over selection, so a button that is both counts as focused. Values set for its
// selected state are then stored, but not shown until the focus leaves.
ButtonState button_state(const ButtonClass* b) {
  if (b->focused) return ButtonState::kFocused;
  return b->Selected ? ButtonState::kSelected : ButtonState::kNormal;
}

// The bar reaches this far beyond each side of a text's bounds, and this far
// above and below its line (within the control), so no frame edge touches a
// text's first or last letter, nor a bold caption's tops and tails: the
// frame's bevel keeps that much room from the text.
constexpr int32_t kBarSideRoom = 4;
constexpr int32_t kBarLineRoom = 2;
// The frame's rim the bar never covers: the outline and bevel of the skin's
// plates and the edge of its cells, so that round a caption as wide or as
// tall as the control the frame still shows on all four sides (a frame whose
// inner cell lies closer to an edge keeps to that cell there).
constexpr int32_t kFrameSideRim = 3;
constexpr int32_t kFrameTopRim = 2;

// Starts from the inner cell, grows to take in each visible text's line, then clips to the rim. In
// a 200 by 40 control with the inner cell {10, 10, 190, 30} and a text band {20, 6, 120, 34}, the
// room makes the band {16, 4, 124, 36}, the union is {10, 4, 190, 36}, and the rim {3, 2, 197, 38}
// cuts nothing off.
void skin_bar_place(Core::View* control, Views::Rectangle* bar, const KitRect& inner,
                    std::initializer_list<const Views::Text*> texts) {
  KitRect at = inner;
  for (const Views::Text* t : texts) {
    if (!t || !t->visible) continue;
    const KitRect band = kit_text_band(t);
    // Tested before the room is added: an empty band at the origin would grow to {-4, -2, 4, 2}
    // and pull the bar into the control's corner.
    if (!kit_rect_empty(band))
      at = kit_rect_union(
          at, {band.x1 - kBarSideRoom, band.y1 - kBarLineRoom, band.x2 + kBarSideRoom, band.y2 + kBarLineRoom});
  }
  const int32_t w = kit_view_width(control), h = kit_view_height(control);
  // An inner cell that starts at 1 lowers the side rim from 3 to 1, so the clip does not cut into
  // that cell's left edge. The rims found at the left and top are used for the right and bottom
  // too.
  const int32_t rx = std::min(kFrameSideRim, inner.x1), ry = std::min(kFrameTopRim, inner.y1);
  // The clip has to come last, since the union with a text can run past the rim: a band as large
  // as a 200 by 40 control comes out as {3, 2, 197, 38}.
  kit_view_set_bounds(bar, kit_rect_intersect(at, {rx, ry, w - rx, h - ry}));
}

void skin_bar_above_frame(Views::Rectangle* bar, Views::Frame* frame) {
  // Above the frame, the bar can cover frame pixels behind a tall caption, and the rim in
  // skin_bar_place keeps the outline in view. A frame that draws its centre keeps its order, and a
  // bar already next to the frame is not moved again.
  if (!frame->DrawCentre && bar->prev != frame) kit_group_insert_above(bar, frame);
}

// The background fills the frame's undrawn centre (the button inset by
// thirds of the frame's bitmap) and the caption's line: the bar behind it.
// Under a frame that draws its centre it keeps to the inner cell.
void kova_inset_background(ButtonClass* b, KOVA_Button* look) {
  const Resources::Bitmap* bitmap = look->Frame->Bitmap;
  // Without a bitmap there are no thirds to inset by, so the bar keeps the bounds it had.
  // kova_focus_changed and kova_frame hide it in that case.
  if (!bitmap) return;
  const int32_t w = kit_view_width(b), h = kit_view_height(b);
  // Whole-number thirds: a 32 by 20 bitmap on a 160 by 40 button gives 10 and 6, so the inner cell
  // is {10, 6, 150, 34}.
  const KitRect inner{bitmap->width / 3, bitmap->height / 3, w - bitmap->width / 3, h - bitmap->height / 3};
  if (look->Frame->DrawCentre) {
    kit_view_set_bounds(look->Background, inner);
  } else {
    skin_bar_place(b, look->Background, inner, {look->Caption});
  }
}

void kova_layout(ButtonClass* b, KOVA_Button* look, const KitRect& r) {
  // Sets the view's bounds directly. kit_set_bounds goes through the class's SetBounds slot and
  // would lead back into this layout.
  kit_view_set_bounds(b, r);
  const int32_t w = kit_view_width(b), h = kit_view_height(b);
  kit_view_set_bounds(look->Frame, {0, 0, w, h});
  // The inset applies to the left and right alone: with 10, a button 160 wide gives the caption 10
  // to 150 and the full height. This must come before the bar is placed, because skin_bar_place
  // measures the caption's line where it now stands.
  kit_view_set_bounds(look->Caption, {b->CaptionInset, 0, w - b->CaptionInset, h});
  // The bar by the bitmap the frame has as the layout begins.
  kova_inset_background(b, look);
  kit_frame_set_bitmap(look->Frame, b->focused ? b->FrameFocused : b->FrameNormal);
}

int32_t kova_focus_changed(ButtonClass* b, KOVA_Button* look, uint8_t focused) {
  // The base body runs first and its answer is what the caller gets; the changes to the views
  // below have no effect on it.
  const int32_t result = ::Button::ButtonClass::OnFocusChanged(b, focused);
  const Resources::Bitmap* frame = b->FrameNormal;
  uint32_t text = b->TextColorNormal, back = b->ColorNormal;
  // The same order as button_state, focus before selection, but taken from the argument instead of
  // the button's own flag. The normal values set above stand when neither applies.
  if (focused) {
    frame = b->FrameFocused, text = b->TextColorFocused, back = b->ColorFocused;
  } else if (b->Selected) {
    frame = b->FrameSelected, text = b->TextColorSelected, back = b->ColorSelected;
  }
  kit_frame_set_bitmap(look->Frame, frame);
  kit_text_set_colour(look->Caption, text);
  look->Background->Colour = back;
  // The colour is written straight into the rectangle, so the repaint has to be asked for here.
  kit_view_invalidate(look->Background);
  // A state without a frame shows no bar either, whatever its colour.
  kit_view_show(look->Background, frame != nullptr);
  // Runs after the new bitmap is in the frame, because the insets are thirds of that bitmap; the
  // other way round the bar would fit the frame of the state just left.
  if (frame) kova_inset_background(b, look);
  return result;
}

void kova_background(ButtonClass* b, KOVA_Button* look, ButtonState owner_state, uint32_t argb) {
  // A colour for a state the button is not in changes nothing on screen. The slot has already
  // stored it, and kova_focus_changed reads it when the focus next changes.
  if (button_state(b) != owner_state) return;
  look->Background->Colour = argb;
  kit_view_invalidate(look->Background);
}

void kova_text(ButtonClass* b, KOVA_Button* look, ButtonState owner_state, uint32_t argb) {
  // For example, a selected text colour set on a focused button leaves the caption as it is.
  if (button_state(b) == owner_state) kit_text_set_colour(look->Caption, argb);
}

void kova_frame(ButtonClass* b, KOVA_Button* look, ButtonState owner_state, const Resources::Bitmap* bitmap) {
  if (button_state(b) != owner_state) return;
  // The bitmap goes in first, as kova_inset_background reads it back from the frame. A null bitmap
  // skips the refit and hides the bar; a later one places the bar before showing it again.
  kit_frame_set_bitmap(look->Frame, bitmap);
  if (bitmap) kova_inset_background(b, look);
  kit_view_show(look->Background, bitmap != nullptr);
}

void kova_nav(ButtonClass* b, void (::Navigator::NavigatorClass::*set)(uint32_t), uint8_t on) {
  // A navigator is optional. Without one the call does nothing, and the arrow flags stay with the
  // button.
  if (b->Navigator) (b->Navigator->*set)(on);
}

void KOVA_Button::Init(XObject* self, XObject*) {
  Button* b = as_template(self);
  KOVA_Button* look = b->look;
  // All three views must exist before kit_set_bounds below, since that runs kova_layout, which
  // uses each of them. Their empty rectangles are filled in there and in the lines after it.
  look->Background = kit_rectangle(b, {0, 0, 0, 0}, 0);
  look->Frame = kit_frame_view(b, {0, 0, 0, 0}, nullptr);
  look->Caption = kit_text_view(b, {0, 0, 0, 0}, nullptr, nullptr);
  kit_set_bounds(b, {0, 0, 160, 40});
  // Hidden at first: the bar appears once kova_frame or kova_focus_changed has a bitmap to go with
  // it.
  kit_view_show(look->Background, 0);
  look->Background->Blend = 0;
  // The bounds given to the bar, the frame and the caption from here on last until the next
  // layout, which sets the frame and caption from the button's size, and the bar as well if the
  // frame has a bitmap.
  kit_view_set_bounds(look->Background, {40, 0, 140, 100});
  look->Background->Colour = 0xFFFFC200;
  kit_frame_set_centre(look->Frame, 0);
  // The views were made in the order bar, frame, caption; this makes it frame, bar, caption, so
  // the bar lies over the frame and the text stays on top. It must follow the line that turns the
  // centre off, as it does nothing under a frame that draws its centre.
  skin_bar_above_frame(look->Background, look->Frame);
  kit_view_set_bounds(look->Frame, {0, 0, 230, 60});
  kit_view_set_bounds(look->Caption, {0, 0, 210, 50});
  kit_text_set_font(look->Caption, &kSkinBold23);
  kit_text_set(look->Caption, kit_string_c("Text"));
  kit_text_set_colour(look->Caption, 0xFF000000);
  // The text's own horizontal alignment is passed back in, so the call changes the vertical one
  // alone.
  kit_text_set_align(look->Caption, look->Caption->Align, 1);
}

// The look's views are the template's children, marked and finished with it.
const LookClass KOVA_ButtonClass = {"SkinBin::KOVA_Button", sizeof(KOVA_Button), nullptr, KOVA_Button::Init};

void KOVA_FocusFrame::Init(XObject* self, XObject*) {
  FocusFrame* f = as_focus_frame(self);
  f->look->Frame = kit_frame_view(f, {0, 0, 0, 0}, nullptr);
  // With the centre undrawn, the control inside the frame stays visible.
  kit_frame_set_centre(f->look->Frame, 0);
  kit_frame_set_bitmap(f->look->Frame, &kSkinFocusFrame);
  // Reaches FocusFrame::SetBounds, which sizes the group and not the frame view. The view gets its
  // size when OnSetTargetRect is called.
  kit_set_bounds(f, {0, 0, 100, 90});
}

const LookClass KOVA_FocusFrameClass = {"SkinBin::KOVA_FocusFrame", sizeof(KOVA_FocusFrame), nullptr,
                                        KOVA_FocusFrame::Init};

void KOVA_Navigator::Init(XObject* self, XObject*) {
  Navigator* n = as_navigator(self);
  KOVA_Navigator* look = n->look;
  // The four arrows must exist before kit_set_bounds at the end, which places each of them through
  // Navigator::SetBounds. The corners given here are replaced by that call; the sizes stay.
  look->DownArrow = arrow(n, {56, 26, 104, 74}, &kSkinNavDown);
  look->LeftArrow = arrow(n, {26, 56, 74, 104}, &kSkinNavLeft);
  look->RightArrow = arrow(n, {0, 46, 48, 94}, &kSkinNavRight);
  look->UpArrow = arrow(n, {36, 6, 84, 54}, &kSkinNavUp);
  kit_set_bounds(n, {0, 0, 150, 90});
}

const LookClass KOVA_NavigatorClass = {"SkinBin::KOVA_Navigator", sizeof(KOVA_Navigator), nullptr,
                                       KOVA_Navigator::Init};

// A setter changes nothing by itself. On a skinned button SetColorSelected reaches
// Button::OnSetColorSelected, which stores the value through the ButtonClass body and recolours
// the bar if the button is in the selected state. Writing the field directly would skip that
// second step.
void ButtonClass::SetColorSelected(uint32_t v) { call(this, &ButtonClassKitClass::OnSetColorSelected, v); }
void ButtonClass::SetColorNormal(uint32_t v) { call(this, &ButtonClassKitClass::OnSetColorNormal, v); }
void ButtonClass::SetColorFocused(uint32_t v) { call(this, &ButtonClassKitClass::OnSetColorFocused, v); }
void ButtonClass::SetCaption(Core::String* v) { call(this, &ButtonClassKitClass::OnSetCaption, v); }
void ButtonClass::SetFrameNormal(const Resources::Bitmap* v) { call(this, &ButtonClassKitClass::OnSetFrameNormal, v); }
void ButtonClass::SetFrameFocused(const Resources::Bitmap* v) {
  call(this, &ButtonClassKitClass::OnSetFrameFocused, v);
}
void ButtonClass::SetFrameSelected(const Resources::Bitmap* v) {
  call(this, &ButtonClassKitClass::OnSetFrameSelected, v);
}
void ButtonClass::SetTextColorFocused(uint32_t v) { call(this, &ButtonClassKitClass::OnSetTextColorFocused, v); }
void ButtonClass::SetTextColorNormal(uint32_t v) { call(this, &ButtonClassKitClass::OnSetTextColorNormal, v); }
void ButtonClass::SetTextColorSelected(uint32_t v) { call(this, &ButtonClassKitClass::OnSetTextColorSelected, v); }
void ButtonClass::SetCaptionAlignment(uint16_t v) { call(this, &ButtonClassKitClass::OnSetCaptionAlignment, v); }
void ButtonClass::SetCaptionInset(int32_t v) { call(this, &ButtonClassKitClass::OnSetCaptionInset, v); }
void ButtonClass::SetCaptionMode(uint8_t v) { call(this, &ButtonClassKitClass::OnSetCaptionMode, v); }
void ButtonClass::SetFont(const Resources::Font* v) { call(this, &ButtonClassKitClass::OnSetFont, v); }

void ButtonClass::Init(XObject* self) {
  ButtonClass* b = as_button(self);
  // With this inset, a button 160 wide leaves its caption 140.
  b->CaptionInset = 10;
  // The three states share one text colour, so the caption keeps its colour across state changes
  // until one of the text colour setters is used.
  b->TextColorFocused = b->TextColorNormal = b->TextColorSelected = 0xFF000000;
}

void ButtonClass::Done(XObject* self) { as_button(self)->Caption = nullptr; }

// The caption is the one kit string this class holds, so it has to be reported to the collector
// here. The font and the bitmaps are plain resource pointers and are not marked.
void ButtonClass::Mark(XObject* self) { kit_mark(as_button(self)->Caption); }

void ButtonClass::OnSetColorSelected(XObject* self, uint32_t v) { as_button(self)->ColorSelected = v; }

void ButtonClass::OnSetColorNormal(XObject* self, uint32_t v) { as_button(self)->ColorNormal = v; }

void ButtonClass::OnSetColorFocused(XObject* self, uint32_t v) { as_button(self)->ColorFocused = v; }

void ButtonClass::OnSetCaption(XObject* self, Core::String* v) { as_button(self)->Caption = v; }

// Stores the pointer, not a copy, as the other frame and font bodies do: the bitmap must stay
// valid for as long as the button may draw it.
void ButtonClass::OnSetFrameNormal(XObject* self, const Resources::Bitmap* v) { as_button(self)->FrameNormal = v; }

void ButtonClass::OnSetFrameFocused(XObject* self, const Resources::Bitmap* v) { as_button(self)->FrameFocused = v; }

void ButtonClass::OnSetFrameSelected(XObject* self, const Resources::Bitmap* v) { as_button(self)->FrameSelected = v; }

void ButtonClass::OnSetTextColorFocused(XObject* self, uint32_t v) { as_button(self)->TextColorFocused = v; }

void ButtonClass::OnSetTextColorNormal(XObject* self, uint32_t v) { as_button(self)->TextColorNormal = v; }

void ButtonClass::OnSetTextColorSelected(XObject* self, uint32_t v) { as_button(self)->TextColorSelected = v; }

void ButtonClass::OnSetCaptionAlignment(XObject* self, uint16_t v) { as_button(self)->CaptionAlignment = v; }

void ButtonClass::OnSetCaptionInset(XObject* self, int32_t v) { as_button(self)->CaptionInset = v; }

void ButtonClass::OnSetCaptionMode(XObject* self, uint8_t v) { as_button(self)->CaptionMode = v; }

void ButtonClass::OnSetFont(XObject* self, const Resources::Font* v) { as_button(self)->Font = v; }

// These bodies store values and touch no view. Button's table replaces the property bodies, but
// each replacement still calls the one here, so the stored value and the picture change together.
ButtonClassKitClass ButtonClassClass = widget_class<ButtonClassKitClass>(
    "SkinBin::ButtonClass", &::Button::ButtonClassClass, sizeof(ButtonClass), [](ButtonClassKitClass& c) {
      c.Init = ButtonClass::Init;
      c.Done = ButtonClass::Done;
      c.Mark = ButtonClass::Mark;
      c.OnSetColorSelected = ButtonClass::OnSetColorSelected;
      c.OnSetColorNormal = ButtonClass::OnSetColorNormal;
      c.OnSetColorFocused = ButtonClass::OnSetColorFocused;
      c.OnSetCaption = ButtonClass::OnSetCaption;
      c.OnSetFrameNormal = ButtonClass::OnSetFrameNormal;
      c.OnSetFrameFocused = ButtonClass::OnSetFrameFocused;
      c.OnSetFrameSelected = ButtonClass::OnSetFrameSelected;
      c.OnSetTextColorFocused = ButtonClass::OnSetTextColorFocused;
      c.OnSetTextColorNormal = ButtonClass::OnSetTextColorNormal;
      c.OnSetTextColorSelected = ButtonClass::OnSetTextColorSelected;
      c.OnSetCaptionAlignment = ButtonClass::OnSetCaptionAlignment;
      c.OnSetCaptionInset = ButtonClass::OnSetCaptionInset;
      c.OnSetCaptionMode = ButtonClass::OnSetCaptionMode;
      c.OnSetFont = ButtonClass::OnSetFont;
    });

void Button::Init(XObject* self) {
  Button* b = as_template(self);
  // Written straight to the field because there is no look yet to update; KOVA_Button::Init gives
  // the caption view the same font itself.
  b->Font = &kSkinBold23;
  create_look(b, b->look, kButtonLooks);
}

void Button::ReInit(XObject* self) { reinit_look(self, as_template(self)->look); }

void Button::Done(XObject* self) { destroy_look(self, as_template(self)->look); }

void Button::Mark(XObject* self) { mark_look(self, as_template(self)->look); }

// The slot behind kit_set_bounds. With a look the frame, caption and bar are laid out again;
// without one the button's own rectangle is all there is to set.
void Button::SetBounds(XObject* self, const KitRect* r) {
  if (as_template(self)->look) {
    look_set_bounds(self, r);
  } else {
    kit_view_set_bounds(static_cast<Core::View*>(self), *r);
  }
}

// The base body runs once on either path, as kova_focus_changed calls it itself. Calling it here
// as well would run it twice for a skinned button.
int32_t Button::OnFocusChanged(XObject* self, uint8_t focused) {
  if (as_template(self)->look) return look_focus_changed(self, focused);
  return ::Button::ButtonClass::OnFocusChanged(self, focused);
}

void Button::OnSetNavUp(XObject* self, uint8_t on) {
  Button* b = as_template(self);
  ::Button::ButtonClass::OnSetNavUp(self, on);
  // Hands on the flag as the button holds it after the base body has run, not the raw argument, so
  // the navigator shows the button's own state. The other three directions work the same way.
  if (b->look) look_nav(b, &::Navigator::NavigatorClass::SetUpArrow, b->UpArrow);
}

void Button::OnSetNavDown(XObject* self, uint8_t on) {
  Button* b = as_template(self);
  ::Button::ButtonClass::OnSetNavDown(self, on);
  if (b->look) look_nav(b, &::Navigator::NavigatorClass::SetDownArrow, b->DownArrow);
}

void Button::OnSetNavLeft(XObject* self, uint8_t on) {
  Button* b = as_template(self);
  ::Button::ButtonClass::OnSetNavLeft(self, on);
  if (b->look) look_nav(b, &::Navigator::NavigatorClass::SetLeftArrow, b->LeftArrow);
}

void Button::OnSetNavRight(XObject* self, uint8_t on) {
  Button* b = as_template(self);
  ::Button::ButtonClass::OnSetNavRight(self, on);
  if (b->look) look_nav(b, &::Navigator::NavigatorClass::SetRightArrow, b->RightArrow);
}

void Button::OnSetColorSelected(XObject* self, uint32_t v) {
  // Stored first and whatever the state, so the value is there when the button next becomes
  // selected. The look is then touched only if the button is selected and not focused. The other
  // colour and frame slots follow the same two steps.
  ButtonClass::OnSetColorSelected(self, v);
  if (as_template(self)->look) look_background(as_template(self), ButtonState::kSelected, v);
}

void Button::OnSetColorNormal(XObject* self, uint32_t v) {
  ButtonClass::OnSetColorNormal(self, v);
  if (as_template(self)->look) look_background(as_template(self), ButtonState::kNormal, v);
}

void Button::OnSetColorFocused(XObject* self, uint32_t v) {
  ButtonClass::OnSetColorFocused(self, v);
  if (as_template(self)->look) look_background(as_template(self), ButtonState::kFocused, v);
}

void Button::OnSetCaption(XObject* self, Core::String* v) {
  ButtonClass::OnSetCaption(self, v);
  Button* b = as_template(self);
  if (!b->look) return;
  kit_text_set(b->look->Caption, v);
  // A new text has a new line width, so the bar is fitted again, and after the text is set; done
  // before, it would fit the old caption.
  kova_inset_background(b, b->look);
}

void Button::OnSetFrameNormal(XObject* self, const Resources::Bitmap* v) {
  ButtonClass::OnSetFrameNormal(self, v);
  // A null bitmap is allowed: on a button in the normal state it takes the frame away and hides
  // the bar.
  if (as_template(self)->look) look_frame(as_template(self), ButtonState::kNormal, v);
}

void Button::OnSetFrameFocused(XObject* self, const Resources::Bitmap* v) {
  ButtonClass::OnSetFrameFocused(self, v);
  if (as_template(self)->look) look_frame(as_template(self), ButtonState::kFocused, v);
}

void Button::OnSetFrameSelected(XObject* self, const Resources::Bitmap* v) {
  ButtonClass::OnSetFrameSelected(self, v);
  if (as_template(self)->look) look_frame(as_template(self), ButtonState::kSelected, v);
}

void Button::OnSetTextColorFocused(XObject* self, uint32_t v) {
  ButtonClass::OnSetTextColorFocused(self, v);
  if (as_template(self)->look) look_text(as_template(self), ButtonState::kFocused, v);
}

void Button::OnSetTextColorNormal(XObject* self, uint32_t v) {
  ButtonClass::OnSetTextColorNormal(self, v);
  if (as_template(self)->look) look_text(as_template(self), ButtonState::kNormal, v);
}

void Button::OnSetTextColorSelected(XObject* self, uint32_t v) {
  ButtonClass::OnSetTextColorSelected(self, v);
  if (as_template(self)->look) look_text(as_template(self), ButtonState::kSelected, v);
}

void Button::OnSetCaptionAlignment(XObject* self, uint16_t v) {
  ButtonClass::OnSetCaptionAlignment(self, v);
  Button* b = as_template(self);
  // The vertical alignment is read back from the caption and passed on unchanged, so the centring
  // set up in KOVA_Button::Init is not lost.
  if (b->look) kit_text_set_align(b->look->Caption, v, b->look->Caption->VAlign);
}

void Button::OnSetCaptionInset(XObject* self, int32_t v) {
  ButtonClass::OnSetCaptionInset(self, v);
  Button* b = as_template(self);
  // Giving the button its own bounds again runs the whole layout: an inset of 20 on a button 160
  // wide moves the caption to 20 to 140, and a framed button's bar is fitted to it.
  if (b->look) kit_set_bounds(b, b->bounds);
}

void Button::OnSetCaptionMode(XObject* self, uint8_t v) {
  ButtonClass::OnSetCaptionMode(self, v);
  // The mode goes unchanged to the text view's shorten setting.
  if (as_template(self)->look) kit_text_set_shorten(as_template(self)->look->Caption, v);
}

void Button::OnSetFont(XObject* self, const Resources::Font* v) {
  ButtonClass::OnSetFont(self, v);
  Button* b = as_template(self);
  if (!b->look) return;
  kit_text_set_font(b->look->Caption, v);
  // Another font changes the height and width of the caption's line, so the bar is measured again
  // once the view has the font.
  kova_inset_background(b, b->look);
}

// Each property slot of ButtonClass gets a body here that stores and then updates the look. A
// property added to ButtonClass needs one too if it is to change the picture at once.
ButtonClassKitClass ButtonTemplateClass =
    widget_class<ButtonClassKitClass>("SkinBin::Button", &ButtonClassClass, sizeof(Button), [](ButtonClassKitClass& c) {
      c.Init = Button::Init;
      c.ReInit = Button::ReInit;
      c.Done = Button::Done;
      c.Mark = Button::Mark;
      c.SetBounds = Button::SetBounds;
      c.OnFocusChanged = Button::OnFocusChanged;
      c.OnSetNavUp = Button::OnSetNavUp;
      c.OnSetNavDown = Button::OnSetNavDown;
      c.OnSetNavLeft = Button::OnSetNavLeft;
      c.OnSetNavRight = Button::OnSetNavRight;
      c.OnSetColorSelected = Button::OnSetColorSelected;
      c.OnSetColorNormal = Button::OnSetColorNormal;
      c.OnSetColorFocused = Button::OnSetColorFocused;
      c.OnSetCaption = Button::OnSetCaption;
      c.OnSetFrameNormal = Button::OnSetFrameNormal;
      c.OnSetFrameFocused = Button::OnSetFrameFocused;
      c.OnSetFrameSelected = Button::OnSetFrameSelected;
      c.OnSetTextColorFocused = Button::OnSetTextColorFocused;
      c.OnSetTextColorNormal = Button::OnSetTextColorNormal;
      c.OnSetTextColorSelected = Button::OnSetTextColorSelected;
      c.OnSetCaptionAlignment = Button::OnSetCaptionAlignment;
      c.OnSetCaptionInset = Button::OnSetCaptionInset;
      c.OnSetCaptionMode = Button::OnSetCaptionMode;
      c.OnSetFont = Button::OnSetFont;
    });

// Called on the object directly, not through a class slot. Without a look the field is all that
// changes.
void FocusFrame::OnSetBitmap(const Resources::Bitmap* bitmap) {
  Bitmap = bitmap;
  if (look) kit_frame_set_bitmap(look->Frame, bitmap);
}

void FocusFrame::OnSetTargetRect(int32_t l, int32_t t, int32_t r, int32_t b) {
  Target = {l, t, r, b};
  if (!look) return;
  // The margin is added on each side: for the target {100, 50, 300, 90} and a margin of 8, the
  // frame view is 216 by 56 and the group's bounds are {92, 42, 308, 98}. The view has to be sized
  // here because SetBounds leaves it alone.
  const int32_t m = Margin;
  kit_view_set_bounds(look->Frame, {0, 0, (r - l) + 2 * m, (b - t) + 2 * m});
  kit_set_bounds(this, {l - m, t - m, r + m, b + m});
}

void FocusFrame::Init(XObject* self) { create_look(self, as_focus_frame(self)->look, kFocusFrameLooks); }

void FocusFrame::ReInit(XObject* self) { reinit_look(self, as_focus_frame(self)->look); }

void FocusFrame::Done(XObject* self) { destroy_look(self, as_focus_frame(self)->look); }

void FocusFrame::Mark(XObject* self) { mark_look(self, as_focus_frame(self)->look); }

// The look's bounds are the group's alone: the frame view keeps its size.
void FocusFrame::SetBounds(XObject* self, const KitRect* r) { kit_view_set_bounds(as_focus_frame(self), *r); }

KitClass FocusFrameClass = widget_class<KitClass>("SkinBin::FocusFrame", &::FocusFrame::FocusFrameClassClass,
                                                  sizeof(FocusFrame), [](KitClass& c) {
                                                    c.Init = FocusFrame::Init;
                                                    c.ReInit = FocusFrame::ReInit;
                                                    c.Done = FocusFrame::Done;
                                                    c.Mark = FocusFrame::Mark;
                                                    // Bound so that kit_set_bounds on a focus frame
                                                    // moves the group without any layout of the view
                                                    // inside.
                                                    c.SetBounds = FocusFrame::SetBounds;
                                                  });

void Navigator::OnSetTargetRect(int32_t l, int32_t t, int32_t r, int32_t b) {
  Target = {l, t, r, b};
  if (!look) return;
  // Grows the target by the size of the arrow on each side: with arrows 30 wide and 20 high, {100,
  // 50, 300, 90} becomes {70, 30, 330, 110}. The call then leads to kova_navigator_set_bounds,
  // which puts the arrows into that border, clear of the target.
  kit_set_bounds(this, {l - kit_view_width(look->LeftArrow), t - kit_view_height(look->UpArrow),
                        r + kit_view_width(look->RightArrow), b + kit_view_height(look->DownArrow)});
}

void Navigator::Init(XObject* self) { create_look(self, as_navigator(self)->look, kNavigatorLooks); }

void Navigator::ReInit(XObject* self) { reinit_look(self, as_navigator(self)->look); }

void Navigator::Done(XObject* self) { destroy_look(self, as_navigator(self)->look); }

void Navigator::Mark(XObject* self) { mark_look(self, as_navigator(self)->look); }

void Navigator::SetBounds(XObject* self, const KitRect* r) {
  if (as_navigator(self)->look) {
    kova_navigator_set_bounds(self, r);
  } else {
    // Without a look there are no arrows to place, so the group's rectangle alone is set.
    kit_view_set_bounds(as_navigator(self), *r);
  }
}

void Navigator::OnSetUpArrow(XObject* self, uint8_t on) {
  ::Navigator::NavigatorClass::OnSetUpArrow(self, on);
  Navigator* n = as_navigator(self);
  // The arrow view is hidden, not removed, so OnSetTargetRect and the placing code can go on
  // measuring it. The flag is stored by the base body even when there is no look.
  if (n->look) kit_view_show(n->look->UpArrow, on);
}

void Navigator::OnSetDownArrow(XObject* self, uint8_t on) {
  ::Navigator::NavigatorClass::OnSetDownArrow(self, on);
  Navigator* n = as_navigator(self);
  if (n->look) kit_view_show(n->look->DownArrow, on);
}

void Navigator::OnSetLeftArrow(XObject* self, uint8_t on) {
  ::Navigator::NavigatorClass::OnSetLeftArrow(self, on);
  Navigator* n = as_navigator(self);
  if (n->look) kit_view_show(n->look->LeftArrow, on);
}

void Navigator::OnSetRightArrow(XObject* self, uint8_t on) {
  ::Navigator::NavigatorClass::OnSetRightArrow(self, on);
  Navigator* n = as_navigator(self);
  if (n->look) kit_view_show(n->look->RightArrow, on);
}

::Navigator::NavigatorKitClass NavigatorClass = widget_class<::Navigator::NavigatorKitClass>(
    "SkinBin::Navigator", &::Navigator::NavigatorClassClass, sizeof(Navigator), [](::Navigator::NavigatorKitClass& c) {
      c.Init = Navigator::Init;
      c.ReInit = Navigator::ReInit;
      c.Done = Navigator::Done;
      c.Mark = Navigator::Mark;
      // OnSetTargetRect depends on this slot: its kit_set_bounds call reaches the arrow placement
      // through it, and without it the arrows would stay where they were while the group changed
      // size.
      c.SetBounds = Navigator::SetBounds;
      c.OnSetUpArrow = Navigator::OnSetUpArrow;
      c.OnSetDownArrow = Navigator::OnSetDownArrow;
      c.OnSetLeftArrow = Navigator::OnSetLeftArrow;
      c.OnSetRightArrow = Navigator::OnSetRightArrow;
    });

}  // namespace SkinBin
