// The number edit field and its look.
#include "tvapp/gui/widgets/looks/skin_number_edit.h"

#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/widgets/base/widget_class.h"

namespace SkinBin {

namespace {

using Base = ButtonClassKitClass;

// An unchecked cast: self has to be a NumberEditField or a class built on it.
NumberEditField* as_field(XObject* self) { return static_cast<NumberEditField*>(self); }

// Fetches a setter body from the base class table. FormatCaption depends on this: it runs inside
// OnSetCaption, and going through the field's own slot would call OnSetCaption again without end.
template <typename F>
F inherited(F Base::* op) {
  return ButtonClassClass.*op;
}

// The first `count` characters of `s` (none for a count at or below 0).
Core::String* head(const Core::String* s, int32_t count) {
  // Only the low end is guarded. A count above the length of s would read past its characters, so
  // callers pass the length less something.
  if (count <= 0) return kit_string(nullptr, 0);
  return kit_string(kit_string_chars(s), static_cast<uint32_t>(count));
}

// The length is made signed so that a difference of two lengths can fall below zero and be caught
// by head. Unsigned, it would wrap to a huge count.
int32_t length(const Core::String* s) { return static_cast<int32_t>(kit_string_length(s)); }

bool contains(const Core::String* text, const Core::String* part) {
  const int32_t n = length(text), m = length(part);
  // An empty part counts as not found, so an empty separator never passes for one that is present.
  if (m == 0) return false;
  const uint16_t* t = kit_string_chars(text);
  const uint16_t* p = kit_string_chars(part);
  // The bound keeps the inner comparison within text, and a part longer than the text skips the
  // loop. For "12.5" and "." positions 0 and 1 fail and position 2 matches.
  for (int32_t at = 0; at + m <= n; ++at) {
    int32_t i = 0;
    while (i < m && t[at + i] == p[i]) ++i;
    if (i == m) return true;
  }
  return false;
}

Core::String* append(const Core::String* s, char c) {
  // Going through uint8_t keeps a char above 0x7F from being sign-extended into a wrong 16-bit
  // character.
  const uint16_t ch = static_cast<uint8_t>(c);
  return kit_string_concat(s, kit_string(&ch, 1));
}

// ---- the field's own fields

void field_init(XObject* self) {
  NumberEditField* f = as_field(self);
  // A new field takes four digits, shows "_" after them, accepts keys and keeps the left key to
  // itself even when the entry is empty.
  f->MaxDigits = 4;
  f->TrailingMark = kit_string_c("_");
  f->KeepLeft = 1;
  f->Editing = 1;
}

void field_fields_done(NumberEditField* f) {
  f->Separator = nullptr;
  f->TrailingMark = nullptr;
}

void field_fields_mark(NumberEditField* f) {
  kit_mark(f->Separator);
  kit_mark(f->TrailingMark);
  // The event is held by value inside the field, so it is its receiver that needs marking.
  kit_mark(f->OnChanged.receiver);
}

// ---- SkinBin::KOVA_NumberEditField

const LookEntry kFieldLooks[] = {{0, &KOVA_NumberEditFieldClass}, {0, nullptr}};

// The background shows the state's colour inside a frame that has a bitmap.
void show_frame(NumberEditField* f, const Resources::Bitmap* bitmap) {
  // The look is used without a check; callers test it first.
  KOVA_NumberEditField* look = f->look;
  kit_frame_set_bitmap(look->Frame, bitmap);
  kit_view_show(look->Background, bitmap != nullptr);
  // This has to follow the new bitmap, because the background's rectangle is worked out from the
  // bitmap the frame holds. With a null bitmap it returns early and the old rectangle stays,
  // hidden by the line above.
  field_place_background(f, look);
}

void show_background(NumberEditField* f, uint32_t argb) {
  f->look->Background->Colour = argb;
  // The colour is written straight into the view's field, so the view has to be told to redraw.
  kit_view_invalidate(f->look->Background);
}

// ---- SkinBin::NumberEditField: the look's part when there is a look, else the inherited body.

template <void (*Base::*op)(XObject*, uint32_t), FieldState owner>
void edit_colour(XObject* self, uint32_t v) {
  inherited(op)(self, v);
  NumberEditField* f = as_field(self);
  // The value is kept in any case but drawn only when it belongs to the current state. A focused
  // colour set on an unfocused field waits in the property until OnFocusChanged picks it up.
  if (f->look && field_state(f) == owner) show_background(f, v);
}

template <void (*Base::*op)(XObject*, const Resources::Bitmap*), FieldState owner>
void edit_frame(XObject* self, const Resources::Bitmap* v) {
  inherited(op)(self, v);
  NumberEditField* f = as_field(self);
  // Goes through show_frame and not just the frame view, since another bitmap can have other
  // border widths and a null one hides the background.
  if (f->look && field_state(f) == owner) show_frame(f, v);
}

template <void (*Base::*op)(XObject*, uint32_t), FieldState owner>
void edit_caption_colour(XObject* self, uint32_t v) {
  inherited(op)(self, v);
  NumberEditField* f = as_field(self);
  if (f->look && field_state(f) == owner) kit_text_set_colour(f->look->Caption, v);
}

}  // namespace

void KOVA_NumberEditField::Init(XObject* self, XObject*) {
  NumberEditField* f = as_field(self);
  KOVA_NumberEditField* look = f->look;
  field_make_views(f, look);
  kit_set_bounds(f, {0, 0, 170, 40});
  // The frame starts without a bitmap, so the background starts hidden; show_frame reveals it with
  // the first bitmap.
  kit_view_show(look->Background, 0);
  look->Background->Blend = 0;
  kit_view_set_bounds(look->Background, {40, 0, 140, 100});
  kit_frame_set_centre(look->Frame, 0);
  skin_bar_above_frame(look->Background, look->Frame);
  kit_view_set_bounds(look->Frame, {0, 0, 320, 30});
  Views::Text* c = look->Caption;
  kit_view_set_bounds(c, {0, 0, 210, 50});
  kit_text_set(c, kit_string(nullptr, 0));
  kit_text_set_colour(c, 0xFF000000);
  // Keeps the horizontal alignment the view was made with and sets just the vertical one.
  kit_text_set_align(c, c->Align, 1);
}

const LookClass KOVA_NumberEditFieldClass = {"SkinBin::KOVA_NumberEditField", sizeof(KOVA_NumberEditField), nullptr,
                                             KOVA_NumberEditField::Init};

// A count of zero or below is ignored and the old limit stays. The caption already shown is not
// cut; the new limit counts from the next SetCaption.
void NumberEditField::SetMaxDigits(int32_t count) {
  if (count > 0 && count != MaxDigits) MaxDigits = count;
}

void NumberEditField::SetTrailingMark(Core::String* mark) {
  // The entry has to be taken before the mark is replaced, because Entry cuts by the length of the
  // current mark. Going from "_" to "##" with "12_" shown gives "12" and then "12##"; in the other
  // order two characters would go and leave "1".
  Core::String* entry = Entry();
  TrailingMark = mark;
  SetCaption(kit_string_concat(entry, mark));
}

// A caption that is the mark alone stands for an empty entry: FormatCaption cuts the mark off, is
// left with nothing and puts the mark back.
void NumberEditField::ClearEntry() { SetCaption(TrailingMark ? TrailingMark : kit_string(nullptr, 0)); }

void NumberEditField::OnSetFont(const Resources::Font* font) {
  EditFont = font;
  if (look) kit_text_set_font(look->Caption, font);
}

// Cuts by length and does not compare the ending with the mark: "12_" gives "12" and "_" gives an
// empty string, as does a caption shorter than the mark.
Core::String* NumberEditField::Entry() const { return head(Caption, length(Caption) - length(TrailingMark)); }

// Expects text that already ends with the mark, so whoever sets the caption has to append it: with
// "_" as the mark, "123" would be stored as "12_".
void NumberEditField::FormatCaption(Core::String* text) {
  Core::String* digits = head(text, length(text) - length(TrailingMark));
  int32_t limit = MaxDigits;
  // The separator does not use up a digit: with a limit of 4, "12.34" has five characters and is
  // kept whole.
  if (length(Separator) > 0 && contains(digits, Separator)) ++limit;
  // An entry that grows too long starts over with its last character: typing 5 after "1234" makes
  // "12345", which becomes "5".
  if (length(digits) > limit) digits = kit_string(kit_string_chars(digits) + length(digits) - 1, 1);
  inherited (&Base::OnSetCaption)(this, kit_string_concat(digits, TrailingMark));
}

int32_t NumberEditField::HandleEvent(XObject* self, XObject* event) {
  NumberEditField* f = as_field(self);
  auto* key = kit_as<Core::KeyEvent>(event, Core::KeyEventClass);
  // Key releases, events other than keys and a field that is not being edited get the plain
  // button's handling.
  if (!f->Editing || !key || !key->Down) return ::Button::ButtonClass::HandleEvent(self, event);
  Core::String* digits = f->Entry();
  const int32_t n = length(digits);
  const uint16_t code = key->Code;
  if (code == kKeyLeft) {
    // Left deletes the last character. With an empty entry KeepLeft decides: when it is set the
    // key is consumed and OnChanged is still raised, otherwise the button handles it.
    if (n > 0) {
      digits = head(digits, n - 1);
    } else if (!f->KeepLeft) {
      return ::Button::ButtonClass::HandleEvent(self, event);
    }
  } else if (gui_key_is_digit(code)) {
    // Digit key codes start at 10, so code 13 gives '3'.
    digits = append(digits, static_cast<char>('0' + (code - 10)));
  } else if (code == kKeyDot) {
    const uint16_t dot = '.';
    Core::String* point = kit_string(&dot, 1);
    // The dot is added once, after at least one digit and while there is room for another: with a
    // limit of 4, "123" becomes "123." but "1234" stays. A refused dot is still consumed and still
    // raises OnChanged.
    if (kit_string_equal(f->Separator, point) && n > 0 && n < f->MaxDigits && !contains(digits, point)) {
      digits = append(digits, '.');
    }
  } else {
    return ::Button::ButtonClass::HandleEvent(self, event);
  }
  // The mark that Entry removed goes back on, as FormatCaption expects. The caption is set before
  // the event is raised, so a receiver that reads the entry finds the new one.
  f->SetCaption(kit_string_concat(digits, f->TrailingMark));
  kit_raise(f->OnChanged, f);
  return 1;
}

void NumberEditField::Init(XObject* self) {
  // The defaults go in before the look is created, so the look's Init works on a field that is
  // already filled in.
  field_init(self);
  create_look(self, as_field(self)->look, kFieldLooks);
}

void NumberEditField::ReInit(XObject* self) { reinit_look(self, as_field(self)->look); }

void NumberEditField::Done(XObject* self) {
  // The look goes first, while the field still holds its strings.
  destroy_look(self, as_field(self)->look);
  field_fields_done(as_field(self));
}

void NumberEditField::Mark(XObject* self) {
  field_fields_mark(as_field(self));
  mark_look(self, as_field(self)->look);
}

int32_t NumberEditField::OnFocusChanged(XObject* self, uint8_t focused) {
  NumberEditField* f = as_field(self);
  const int32_t result = ::Button::ButtonClass::OnFocusChanged(self, focused);
  if (!f->look) return result;
  const Resources::Bitmap* frame = f->FrameNormal;
  uint32_t text = f->TextColorNormal, back = f->ColorNormal;
  if (focused) {
    frame = f->FrameFocused, text = f->TextColorFocused, back = f->ColorFocused;
  } else if (f->Selected) {
    frame = f->FrameSelected, text = f->TextColorSelected, back = f->ColorSelected;
  }
  // The frame step also shows or hides the background and places it. The colour is set even when
  // the background is hidden, so it is right once a bitmap arrives.
  show_frame(f, frame);
  kit_text_set_colour(f->look->Caption, text);
  show_background(f, back);
  return result;
}

void NumberEditField::SetBounds(XObject* self, const KitRect* r) {
  NumberEditField* f = as_field(self);
  if (f->look) {
    field_layout(f, f->look, *r);
  } else {
    kit_view_set_bounds(f, *r);
  }
}

void NumberEditField::OnSetNavUp(XObject* self, uint8_t on) {
  NumberEditField* f = as_field(self);
  ::Button::ButtonClass::OnSetNavUp(self, on);
  // Read after the base body, so the navigator follows the stored flag; the other directions do
  // the same.
  if (f->look) field_nav(f, &::Navigator::NavigatorClass::SetUpArrow, f->UpArrow);
}

void NumberEditField::OnSetNavDown(XObject* self, uint8_t on) {
  NumberEditField* f = as_field(self);
  ::Button::ButtonClass::OnSetNavDown(self, on);
  if (f->look) field_nav(f, &::Navigator::NavigatorClass::SetDownArrow, f->DownArrow);
}

void NumberEditField::OnSetNavLeft(XObject* self, uint8_t on) {
  NumberEditField* f = as_field(self);
  ::Button::ButtonClass::OnSetNavLeft(self, on);
  if (f->look) field_nav(f, &::Navigator::NavigatorClass::SetLeftArrow, f->LeftArrow);
}

void NumberEditField::OnSetNavRight(XObject* self, uint8_t on) {
  NumberEditField* f = as_field(self);
  ::Button::ButtonClass::OnSetNavRight(self, on);
  if (f->look) field_nav(f, &::Navigator::NavigatorClass::SetRightArrow, f->RightArrow);
}

void NumberEditField::OnSetCaption(XObject* self, Core::String* v) {
  NumberEditField* f = as_field(self);
  f->FormatCaption(v);
  // The view gets the stored caption and not v, because FormatCaption may have shortened it:
  // "12345_" is shown as "5_".
  if (f->look) kit_text_set(f->look->Caption, f->Caption);
}

void NumberEditField::OnSetCaptionAlignment(XObject* self, uint16_t v) {
  inherited (&Base::OnSetCaptionAlignment)(self, v);
  NumberEditField* f = as_field(self);
  // The view's own vertical alignment is passed back in so that only the horizontal one changes.
  if (f->look) kit_text_set_align(f->look->Caption, v, f->look->Caption->VAlign);
}

void NumberEditField::OnSetCaptionInset(XObject* self, int32_t v) {
  inherited (&Base::OnSetCaptionInset)(self, v);
  NumberEditField* f = as_field(self);
  // The same bounds are applied again to have the caption's rectangle worked out with the new
  // inset.
  if (f->look) kit_set_bounds(f, f->bounds);
}

void NumberEditField::OnSetColorSelected(XObject* self, uint32_t argb) {
  // The slot and the state have to name the same state. A mismatched pair would still compile, but
  // would store one state's value and draw it in another.
  edit_colour<&Base::OnSetColorSelected, FieldState::kSelected>(self, argb);
}
void NumberEditField::OnSetColorNormal(XObject* self, uint32_t argb) {
  edit_colour<&Base::OnSetColorNormal, FieldState::kNormal>(self, argb);
}
void NumberEditField::OnSetColorFocused(XObject* self, uint32_t argb) {
  edit_colour<&Base::OnSetColorFocused, FieldState::kFocused>(self, argb);
}
void NumberEditField::OnSetFrameNormal(XObject* self, const Resources::Bitmap* bitmap) {
  edit_frame<&Base::OnSetFrameNormal, FieldState::kNormal>(self, bitmap);
}
void NumberEditField::OnSetFrameFocused(XObject* self, const Resources::Bitmap* bitmap) {
  edit_frame<&Base::OnSetFrameFocused, FieldState::kFocused>(self, bitmap);
}
void NumberEditField::OnSetFrameSelected(XObject* self, const Resources::Bitmap* bitmap) {
  edit_frame<&Base::OnSetFrameSelected, FieldState::kSelected>(self, bitmap);
}
void NumberEditField::OnSetTextColorFocused(XObject* self, uint32_t argb) {
  edit_caption_colour<&Base::OnSetTextColorFocused, FieldState::kFocused>(self, argb);
}
void NumberEditField::OnSetTextColorNormal(XObject* self, uint32_t argb) {
  edit_caption_colour<&Base::OnSetTextColorNormal, FieldState::kNormal>(self, argb);
}
void NumberEditField::OnSetTextColorSelected(XObject* self, uint32_t argb) {
  edit_caption_colour<&Base::OnSetTextColorSelected, FieldState::kSelected>(self, argb);
}

// Unlike the entry button, this class binds the three OnSetColor slots as well, so its background
// follows the state's colour.
ButtonClassKitClass NumberEditFieldClass = widget_class<ButtonClassKitClass>(
    "SkinBin::NumberEditField", &ButtonClassClass, sizeof(NumberEditField), [](Base& c) {
      c.Init = NumberEditField::Init;
      c.ReInit = NumberEditField::ReInit;
      c.Done = NumberEditField::Done;
      c.Mark = NumberEditField::Mark;
      c.HandleEvent = NumberEditField::HandleEvent;
      c.OnFocusChanged = NumberEditField::OnFocusChanged;
      c.SetBounds = NumberEditField::SetBounds;
      c.OnSetNavUp = NumberEditField::OnSetNavUp;
      c.OnSetNavDown = NumberEditField::OnSetNavDown;
      c.OnSetNavLeft = NumberEditField::OnSetNavLeft;
      c.OnSetNavRight = NumberEditField::OnSetNavRight;
      c.OnSetColorSelected = NumberEditField::OnSetColorSelected;
      c.OnSetColorNormal = NumberEditField::OnSetColorNormal;
      c.OnSetColorFocused = NumberEditField::OnSetColorFocused;
      c.OnSetCaption = NumberEditField::OnSetCaption;
      c.OnSetFrameNormal = NumberEditField::OnSetFrameNormal;
      c.OnSetFrameFocused = NumberEditField::OnSetFrameFocused;
      c.OnSetFrameSelected = NumberEditField::OnSetFrameSelected;
      c.OnSetTextColorFocused = NumberEditField::OnSetTextColorFocused;
      c.OnSetTextColorNormal = NumberEditField::OnSetTextColorNormal;
      c.OnSetTextColorSelected = NumberEditField::OnSetTextColorSelected;
      c.OnSetCaptionAlignment = NumberEditField::OnSetCaptionAlignment;
      c.OnSetCaptionInset = NumberEditField::OnSetCaptionInset;
    });

}  // namespace SkinBin
