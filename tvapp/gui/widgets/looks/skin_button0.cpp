// The second family's plain and lock buttons with their looks.
#include "tvapp/gui/widgets/looks/skin_button0.h"

#include "tvapp/gui/widgets/base/skin_button.h"
#include "tvapp/gui/widgets/base/widget_class.h"
#include "widget_skin.h"

namespace SkinBin {

namespace {

// Left edges of the second caption in the button's own coordinates: the usual one, and the one
// used when it shows the no-channels text.
constexpr int32_t kSecondCaptionLeft = 75;
constexpr int32_t kNoChannelsLeft = 40;

template <typename B>
B* as(XObject* self) {
  return static_cast<B*>(self);
}

// The helper pairs for Button0 and ButtonLock let the templates below serve both classes. They
// must stay declared above those templates: argument-dependent lookup searches SkinBin but does
// not look into this unnamed namespace, so an overload added further down would not be found.
void place_bar(Button0* b, const KitRect& inner) {
  skin_bar_place(b, b->look->Fill, inner, {b->look->Caption, b->look->SecondCaption});
}
void place_bar(ButtonLock* b, const KitRect& inner) { skin_bar_place(b, b->look->Fill, inner, {b->look->Caption}); }

// The fill in the frame's inner cell and over the captions' lines (the bar
// behind them), shown exactly when the frame has a bitmap.
template <typename B>
void place_fill(B* b, bool show) {
  // Border thirds again, in the button's own coordinates. Without a bitmap there is no cell, so
  // the fill keeps its old place. With show = false its visibility is not touched, which suits
  // callers that only move it.
  const Resources::Bitmap* bitmap = b->look->Frame->Bitmap;
  if (bitmap) {
    const int32_t w = kit_view_width(b), h = kit_view_height(b);
    place_bar(b, {bitmap->width / 3, bitmap->height / 3, w - bitmap->width / 3, h - bitmap->height / 3});
  }
  if (show) kit_view_show(b->look->Fill, bitmap != nullptr);
}

void colour_captions(Button0* b, uint32_t argb) {
  kit_text_set_colour(b->look->Caption, argb);
  kit_text_set_colour(b->look->SecondCaption, argb);
}
void colour_captions(ButtonLock* b, uint32_t argb) { kit_text_set_colour(b->look->Caption, argb); }

void lay_second_caption(Button0* b, int32_t w, int32_t h) { kit_view_set_bounds(b->look->SecondCaption, {0, 0, w, h}); }
// Does nothing because the lock button's look has no second caption; it exists so that
// look_set_bounds compiles for both classes.
void lay_second_caption(ButtonLock*, int32_t, int32_t) {}
void place_second_caption(Button0* b, int32_t w, int32_t h) {
  kit_view_set_bounds(b->look->SecondCaption, {kSecondCaptionLeft, -2, w, h});
}
void place_second_caption(ButtonLock*, int32_t, int32_t) {}

// The SetBounds slot of both buttons. The button's own rectangle is set even without a look, since
// Init may size the button before its views exist. The captions are first given the full size and
// then their final place: a 270 by 40 button with inset 10 ends with its caption at (10, -2, 260,
// 40) and its second caption at (75, -2, 270, 40).
template <typename B>
void look_set_bounds(XObject* self, const KitRect* r) {
  B* b = as<B>(self);
  kit_view_set_bounds(b, *r);
  if (!b->look) return;
  const int32_t w = kit_view_width(b), h = kit_view_height(b);
  kit_view_set_bounds(b->look->Frame, {0, 0, w, h});
  kit_view_set_bounds(b->look->Caption, {0, 0, w, h});
  lay_second_caption(b, w, h);
  kit_view_set_bounds(b->look->Caption, {b->CaptionInset, -2, w - b->CaptionInset, h});
  place_second_caption(b, w, h);
  // The fill by the bitmap the frame has as the layout begins.
  place_fill(b, false);
  kit_frame_set_bitmap(b->look->Frame, b->focused ? b->FrameFocused : b->FrameNormal);
}

// The OnFocusChanged slot of both buttons, which picks frame, text colour and fill colour as one
// set. Focus wins over Selected, and a button with neither gets the normal set. The base handler
// runs first and its result is returned in either case, so the look never alters what the caller
// sees.
template <typename B>
int32_t look_focus_changed(XObject* self, uint8_t focused) {
  B* b = as<B>(self);
  const int32_t result = ::Button::ButtonClass::OnFocusChanged(self, focused);
  if (!b->look) return result;
  const Resources::Bitmap* frame = b->FrameNormal;
  uint32_t text = b->TextColorNormal, fill = b->ColorNormal;
  if (focused) {
    frame = b->FrameFocused, text = b->TextColorFocused, fill = b->ColorFocused;
  } else if (b->Selected) {
    frame = b->FrameSelected, text = b->TextColorSelected, fill = b->ColorSelected;
  }
  kit_frame_set_bitmap(b->look->Frame, frame);
  colour_captions(b, text);
  b->look->Fill->Colour = fill;
  kit_view_invalidate(b->look->Fill);
  // Has to come after the frame's bitmap is set, because both the cell and the fill's visibility
  // depend on it. A state whose frame is null hides the fill.
  place_fill(b, true);
  return result;
}

// A fill colour re-skins the button by its state at once.
template <typename B>
void reskin(B* b) {
  if (!b->look) return;
  // Replays the current focus state through the class slot, so one function decides which colour
  // belongs to which state. The base focus handler runs again as part of this.
  if (auto f = kit_op(b, &KitClass::OnFocusChanged, &::Button::ButtonClassClass)) f(b, b->focused);
}

// The caller tells whether the button is in the state the bitmap belongs to. If it is not, the
// setter has stored the bitmap already and a later focus change picks it up.
template <typename B>
void frame_state(B* b, bool in_state, const Resources::Bitmap* bitmap) {
  if (!b->look || !in_state) return;
  kit_frame_set_bitmap(b->look->Frame, bitmap);
  place_fill(b, true);
}

template <typename B>
void nav(B* b, void (::Navigator::NavigatorClass::*set)(uint32_t), uint8_t on) {
  // A button may have no Navigator, and then only the base class hears of the change. The member
  // pointer lets one helper serve all four directions.
  if (b->look && b->Navigator) (b->Navigator->*set)(on);
}

// Fills the fields directly, without the setters, and must run before create_look: the look's Init
// sets the button's bounds, and that layout already reads CaptionInset.
template <typename B>
void defaults(B* b) {
  b->ColorSelected = b->ColorNormal = 0xFF6D6D6D;
  b->ColorFocused = 0xFFFFC200;
  b->Caption = kit_string_c("Caption");
  b->TextColorFocused = b->TextColorNormal = b->TextColorSelected = 0xFF000000;
  b->CaptionInset = 10;
}

template <typename B>
void common_views(B* b) {
  // Hidden at first; place_fill shows it at a focus change once the frame has a bitmap.
  kit_view_show(b->look->Fill, 0);
  b->look->Fill->Blend = 0;
  kit_view_set_bounds(b->look->Fill, {40, 0, 140, 100});
  b->look->Fill->Colour = 0xFFFFC200;
  kit_frame_set_centre(b->look->Frame, 0);
  skin_bar_above_frame(b->look->Fill, b->look->Frame);
  // Starting rectangles only. They are set after the look's kit_set_bounds and so replace what
  // that layout gave, until the next SetBounds places the views again.
  kit_view_set_bounds(b->look->Frame, {0, 0, 230, 60});
}

void text_settings(Views::Text* t, const Resources::Font* font) {
  kit_text_set_font(t, font);
  // A starting text in the view only; the button's Caption field is separate and reaches the view
  // through OnSetCaption.
  kit_text_set(t, kit_string_c("Text"));
  kit_text_set_align(t, 0, 1);
  kit_text_set_shorten(t, 1);
}

const LookEntry kButton0Looks[] = {{0, &QuillonButton0Class}, {0, nullptr}};
const LookEntry kButtonLockLooks[] = {{0, &QuillonButtonLockClass}, {0, nullptr}};

KitText widget_text(uint32_t index) { return KitText{&kWidgetTexts, index}; }

}  // namespace

Core::String* no_channels_text() {
  const KitLangText text{{widget_text(kWidgetTexts_NO_CHANNELS_0), widget_text(kWidgetTexts_NO_CHANNELS_1),
                          widget_text(kWidgetTexts_NO_CHANNELS_2)}};
  return kit_lang_text(text);
}

// Null answers false without fetching the text. The comparison uses the wording that
// no_channels_text gives at the time of the call, so it is made by content and not by pointer.
bool is_no_channels(const Core::String* text) { return text && kit_string_equal(text, no_channels_text()); }

// All four views are created before kit_set_bounds, because that call runs look_set_bounds, which
// uses each of them. The calls after it overwrite the rectangles of that layout.
void QuillonButton0::Init(XObject* self, XObject*) {
  Button0* b = as<Button0>(self);
  QuillonButton0* look = b->look;
  look->Fill = kit_rectangle(b, {0, 0, 0, 0}, 0);
  look->Frame = kit_frame_view(b, {0, 0, 0, 0}, nullptr);
  look->Caption = kit_text_view(b, {0, 0, 0, 0}, nullptr, nullptr);
  look->SecondCaption = kit_text_view(b, {0, 0, 0, 0}, nullptr, nullptr);
  kit_set_bounds(b, {0, 0, 270, 40});
  common_views(b);
  kit_view_set_bounds(look->Caption, {0, -2, 90, 38});
  text_settings(look->Caption, &kSkinBook23);
  kit_view_set_bounds(look->SecondCaption, {90, 0, 270, 40});
  text_settings(look->SecondCaption, &kSkinBook23);
}

const LookClass QuillonButton0Class = {"SkinBin::QuillonButton0", sizeof(QuillonButton0), nullptr,
                                       QuillonButton0::Init};

void QuillonButtonLock::Init(XObject* self, XObject*) {
  ButtonLock* b = as<ButtonLock>(self);
  QuillonButtonLock* look = b->look;
  look->Fill = kit_rectangle(b, {0, 0, 0, 0}, 0);
  look->Frame = kit_frame_view(b, {0, 0, 0, 0}, nullptr);
  // A multi-line view, where Button0 uses plain text views; the shared helpers treat both alike.
  look->Caption = kit_multiline_view(b, {0, 0, 0, 0}, nullptr, nullptr);
  kit_set_bounds(b, {0, 0, 160, 40});
  common_views(b);
  // Taller than the 40 of the button, but only until the next layout, which at this size gives
  // (10, -2, 150, 40).
  kit_view_set_bounds(look->Caption, {0, 0, 140, 50});
  text_settings(look->Caption, &kSkinBold23);
}

const LookClass QuillonButtonLockClass = {"SkinBin::QuillonButtonLock", sizeof(QuillonButtonLock), nullptr,
                                          QuillonButtonLock::Init};

// ---- SkinBin::Button0's properties

void Button0::OnSetColorNormal(uint32_t v) {
  ColorNormal = v;
  reskin(this);
}
void Button0::OnSetColorFocused(uint32_t v) {
  ColorFocused = v;
  reskin(this);
}
void Button0::OnSetCaption(Core::String* v) {
  Caption = v;
  if (!look) return;
  kit_text_set(look->Caption, v);
  // The bar also follows the captions, so a new text means placing it again. The text goes in
  // first, and the fill stays shown or hidden as it was.
  place_fill(this, false);
}
void Button0::OnSetFrameNormal(const Resources::Bitmap* v) {
  FrameNormal = v;
  frame_state(this, !Selected, v);
}
// Stored only. A focused button takes it up at its next SetBounds or focus change.
void Button0::OnSetFrameFocused(const Resources::Bitmap* v) { FrameFocused = v; }
void Button0::OnSetFrameSelected(const Resources::Bitmap* v) {
  FrameSelected = v;
  frame_state(this, Selected != 0, v);
}
void Button0::OnSetTextColorFocused(uint32_t v) {
  TextColorFocused = v;
  if (look) colour_captions(this, TextColorNormal);
}
void Button0::OnSetTextColorNormal(uint32_t v) {
  TextColorNormal = v;
  if (look) colour_captions(this, TextColorNormal);
}
void Button0::OnSetTextColorSelected(uint32_t v) {
  TextColorSelected = v;
  if (look) colour_captions(this, TextColorNormal);
}
void Button0::OnSetCaptionInset(int32_t v) {
  CaptionInset = v;
  // The inset is applied by the layout, so the current bounds are set again to run it.
  if (look) kit_set_bounds(this, bounds);
}
void Button0::OnSetSecondCaption(Core::String* v) {
  SecondCaption = v;
  if (!look) return;
  kit_text_set(look->SecondCaption, v);
  // Only the left edge moves, to 40. The other three edges stay as the last layout left them.
  if (is_no_channels(v)) {
    const KitRect r = look->SecondCaption->bounds;
    kit_view_set_bounds(look->SecondCaption, {kNoChannelsLeft, r.y1, r.x2, r.y2});
  }
}

// Field values come before create_look, whose look Init lays the button out with them.
void Button0::Init(XObject* self) {
  Button0* b = as<Button0>(self);
  defaults(b);
  b->SecondCaption = kit_string_c("Caption");
  create_look(self, b->look, kButton0Looks);
}

void Button0::ReInit(XObject* self) { reinit_look(self, as<Button0>(self)->look); }

// The strings are dropped before the look is destroyed. Another string field would need its null
// here and its kit_mark in Mark.
void Button0::Done(XObject* self) {
  Button0* b = as<Button0>(self);
  b->Caption = b->SecondCaption = nullptr;
  destroy_look(self, b->look);
}

void Button0::Mark(XObject* self) {
  Button0* b = as<Button0>(self);
  kit_mark(b->Caption);
  kit_mark(b->SecondCaption);
  mark_look(self, b->look);
}

// The four direction handlers share one pattern: the base class is told first, then the matching
// arrow of the attached navigator.
void Button0::OnSetNavUp(XObject* s, uint8_t on) {
  ::Button::ButtonClass::OnSetNavUp(s, on);
  nav(as<Button0>(s), &::Navigator::NavigatorClass::SetUpArrow, on);
}

void Button0::OnSetNavDown(XObject* s, uint8_t on) {
  ::Button::ButtonClass::OnSetNavDown(s, on);
  nav(as<Button0>(s), &::Navigator::NavigatorClass::SetDownArrow, on);
}

void Button0::OnSetNavLeft(XObject* s, uint8_t on) {
  ::Button::ButtonClass::OnSetNavLeft(s, on);
  nav(as<Button0>(s), &::Navigator::NavigatorClass::SetLeftArrow, on);
}

void Button0::OnSetNavRight(XObject* s, uint8_t on) {
  ::Button::ButtonClass::OnSetNavRight(s, on);
  nav(as<Button0>(s), &::Navigator::NavigatorClass::SetRightArrow, on);
}

int32_t Button0::OnFocusChanged(XObject* self, uint8_t focused) { return look_focus_changed<Button0>(self, focused); }
void Button0::SetBounds(XObject* self, const KitRect* bounds) { look_set_bounds<Button0>(self, bounds); }

::Button::ButtonKitClass Button0Class = widget_class<::Button::ButtonKitClass>(
    "SkinBin::Button0", &::Button::ButtonClassClass, sizeof(Button0), [](::Button::ButtonKitClass& c) {
      c.Init = Button0::Init;
      c.ReInit = Button0::ReInit;
      c.Done = Button0::Done;
      c.Mark = Button0::Mark;
      c.OnFocusChanged = Button0::OnFocusChanged;
      c.SetBounds = Button0::SetBounds;
      // Without these four bindings a direction change would reach the base class but not the
      // navigator's arrows.
      c.OnSetNavUp = Button0::OnSetNavUp;
      c.OnSetNavDown = Button0::OnSetNavDown;
      c.OnSetNavLeft = Button0::OnSetNavLeft;
      c.OnSetNavRight = Button0::OnSetNavRight;
    });

// ---- SkinBin::ButtonLock's properties

void ButtonLock::OnSetColorSelected(uint32_t v) {
  ColorSelected = v;
  reskin(this);
}
void ButtonLock::OnSetColorNormal(uint32_t v) {
  ColorNormal = v;
  reskin(this);
}
void ButtonLock::OnSetColorFocused(uint32_t v) {
  ColorFocused = v;
  reskin(this);
}
void ButtonLock::OnSetCaption(Core::String* v) {
  Caption = v;
  if (!look) return;
  kit_text_set(look->Caption, v);
  place_fill(this, false);
}
void ButtonLock::OnSetFrameNormal(const Resources::Bitmap* v) {
  FrameNormal = v;
  // A selected button keeps its present bitmap, and FrameNormal waits in the field until a focus
  // change finds the button neither focused nor selected.
  frame_state(this, !Selected, v);
}
void ButtonLock::OnSetFrameFocused(const Resources::Bitmap* v) { FrameFocused = v; }
void ButtonLock::OnSetFrameSelected(const Resources::Bitmap* v) {
  FrameSelected = v;
  frame_state(this, Selected != 0, v);
}
void ButtonLock::OnSetTextColorFocused(uint32_t v) {
  TextColorFocused = v;
  if (look) colour_captions(this, TextColorNormal);
}
void ButtonLock::OnSetTextColorNormal(uint32_t v) {
  TextColorNormal = v;
  if (look) colour_captions(this, TextColorNormal);
}
void ButtonLock::OnSetTextColorSelected(uint32_t v) {
  TextColorSelected = v;
  if (look) colour_captions(this, TextColorNormal);
}
void ButtonLock::OnSetCaptionAlignment(uint16_t v) {
  CaptionAlignment = v;
  // The view's own vertical alignment is passed back in, so only the horizontal one changes.
  if (look) kit_text_set_align(look->Caption, v, look->Caption->VAlign);
}
void ButtonLock::OnSetCaptionInset(int32_t v) {
  CaptionInset = v;
  if (look) kit_set_bounds(this, bounds);
}

// The defaults shared with Button0, set before the look for the same reason; there is no second
// caption to fill.
void ButtonLock::Init(XObject* self) {
  ButtonLock* b = as<ButtonLock>(self);
  defaults(b);
  create_look(self, b->look, kButtonLockLooks);
}

void ButtonLock::ReInit(XObject* self) { reinit_look(self, as<ButtonLock>(self)->look); }

void ButtonLock::Done(XObject* self) {
  ButtonLock* b = as<ButtonLock>(self);
  b->Caption = nullptr;
  destroy_look(self, b->look);
}

// Marks the button's own string and then the look. Caption is the only string this class holds
// itself.
void ButtonLock::Mark(XObject* self) {
  ButtonLock* b = as<ButtonLock>(self);
  kit_mark(b->Caption);
  mark_look(self, b->look);
}

void ButtonLock::OnSetNavUp(XObject* s, uint8_t on) {
  ::Button::ButtonClass::OnSetNavUp(s, on);
  nav(as<ButtonLock>(s), &::Navigator::NavigatorClass::SetUpArrow, on);
}

void ButtonLock::OnSetNavDown(XObject* s, uint8_t on) {
  ::Button::ButtonClass::OnSetNavDown(s, on);
  nav(as<ButtonLock>(s), &::Navigator::NavigatorClass::SetDownArrow, on);
}

void ButtonLock::OnSetNavLeft(XObject* s, uint8_t on) {
  ::Button::ButtonClass::OnSetNavLeft(s, on);
  nav(as<ButtonLock>(s), &::Navigator::NavigatorClass::SetLeftArrow, on);
}

void ButtonLock::OnSetNavRight(XObject* s, uint8_t on) {
  ::Button::ButtonClass::OnSetNavRight(s, on);
  nav(as<ButtonLock>(s), &::Navigator::NavigatorClass::SetRightArrow, on);
}

int32_t ButtonLock::OnFocusChanged(XObject* self, uint8_t focused) {
  return look_focus_changed<ButtonLock>(self, focused);
}
void ButtonLock::SetBounds(XObject* self, const KitRect* bounds) { look_set_bounds<ButtonLock>(self, bounds); }

::Button::ButtonKitClass ButtonLockClass = widget_class<::Button::ButtonKitClass>(
    "SkinBin::ButtonLock", &::Button::ButtonClassClass, sizeof(ButtonLock), [](::Button::ButtonKitClass& c) {
      c.Init = ButtonLock::Init;
      c.ReInit = ButtonLock::ReInit;
      c.Done = ButtonLock::Done;
      c.Mark = ButtonLock::Mark;
      // Points to the ButtonLock instance of the shared template, so a change to
      // look_focus_changed or look_set_bounds affects both buttons.
      c.OnFocusChanged = ButtonLock::OnFocusChanged;
      c.SetBounds = ButtonLock::SetBounds;
      c.OnSetNavUp = ButtonLock::OnSetNavUp;
      c.OnSetNavDown = ButtonLock::OnSetNavDown;
      c.OnSetNavLeft = ButtonLock::OnSetNavLeft;
      c.OnSetNavRight = ButtonLock::OnSetNavRight;
    });

}  // namespace SkinBin
