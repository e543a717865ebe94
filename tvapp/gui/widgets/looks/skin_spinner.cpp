// The skinned spinners and their looks.
#include "tvapp/gui/widgets/looks/skin_spinner.h"

#include <cstdio>

#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/widgets/base/navigator.h"
#include "tvapp/gui/widgets/base/skin_button.h"
#include "tvapp/gui/widgets/base/widget_class.h"
#include "widget_skin.h"
#include "widget_value_skin.h"

namespace SkinBin {

using NumberSpinnerKitClass = ::Spinner::NumberSpinnerKitClass;
using TextSpinnerKitClass = ::Spinner::TextSpinnerKitClass;

Core::String* number_spinner_text(const ::Spinner::NumberSpinnerClass* s) {
  int digits = 0;
  if (s->LeadingZeros) {
    if (s->Maximum >= 1000) {
      digits = 4;
    } else if (s->Maximum >= 100) {
      digits = 3;
    } else if (s->Maximum >= 10) {
      digits = 2;
    }
  }
  char text[16];
  std::snprintf(text, sizeof text, "%0*ld", digits, static_cast<long>(s->Value));
  return kit_string_c(text);
}

namespace {

NumberSpinner* as_number(XObject* self) { return static_cast<NumberSpinner*>(self); }
TextSpinner* as_text(XObject* self) { return static_cast<TextSpinner*>(self); }

// ---- what both looks share: the frame and the text colour by state.

template <typename S>
void show_state(S* s, uint8_t focused) {
  const Resources::Bitmap* frame = s->FrameNormal;
  uint32_t colour = s->TextColorNormal;
  if (focused) {
    frame = s->FrameFocused, colour = s->TextColorFocused;
  } else if (s->Selected) {
    frame = s->FrameSelected, colour = s->TextColorSelected;
  }
  kit_frame_set_bitmap(s->look->Frame, frame);
  kit_text_set_colour(s->look->Text, colour);
}

enum class State { kNormal, kSelected, kFocused };

template <typename S>
State state_of(const S* s) {
  if (s->focused) return State::kFocused;
  return s->Selected ? State::kSelected : State::kNormal;
}

template <typename S>
void frame_part(S* s, State owner, const Resources::Bitmap* bitmap) {
  if (s->look && state_of(s) == owner) kit_frame_set_bitmap(s->look->Frame, bitmap);
}

template <typename S>
void colour_part(S* s, State owner, uint32_t argb) {
  if (s->look && state_of(s) == owner) kit_text_set_colour(s->look->Text, argb);
}

template <typename S>
void caption_part(S* s, Core::String* caption) {
  if (s->look) kit_text_set(s->look->Text, caption);
}

// The frame, the value or selection assigned again, the text inset by the
// margin, and the frame bitmap of the focus.
template <typename S>
void layout(S* s, const KitRect& r, void (*assign_again)(S*)) {
  kit_view_set_bounds(s, r);
  const int32_t w = kit_view_width(s), h = kit_view_height(s), m = s->TextMargin;
  kit_view_set_bounds(s->look->Frame, {0, 0, w, h});
  assign_again(s);
  kit_view_set_bounds(s->look->Text, {m, 0, w - m, h});
  kit_frame_set_bitmap(s->look->Frame, s->focused ? s->FrameFocused : s->FrameNormal);
}

template <typename S>
void make_views(S* s) {
  s->look->Frame = kit_frame_view(s, {0, 0, 0, 0}, nullptr);
  s->look->Text = kit_text_view(s, {0, 0, 0, 0}, nullptr, nullptr);
}

template <typename S>
void dress_views(S* s) {
  kit_view_set_bounds(s->look->Frame, {0, 0, 160, 40});
  Views::Text* t = s->look->Text;
  kit_view_set_bounds(t, {0, 0, 160, 40});
  kit_text_set_font(t, &kSkinBold23);
  kit_text_set(t, kit_string_c("Text"));
  kit_text_set_align(t, 1, t->VAlign);
  kit_text_set_colour(t, 0xFF000000);
  kit_text_set_align(t, t->Align, 1);
}

template <typename S>
void nav_part(S* s, void (::Navigator::NavigatorClass::*set)(uint32_t), uint8_t on) {
  if (s->look && s->Navigator) (s->Navigator->*set)(on);
}

// ---- SkinBin::KOVA_NumberSpinner

void show_value(NumberSpinner* s) { kit_text_set(s->look->Text, number_spinner_text(s)); }
void assign_value_again(NumberSpinner* s) { s->SetValue(s->Value); }

const LookEntry kNumberLooks[] = {{0, &KOVA_NumberSpinnerClass}, {0, nullptr}};

// ---- SkinBin::KOVA_TextSpinner

void assign_selection_again(TextSpinner* s) { s->SetSelection(s->Selection); }

const LookEntry kTextLooks[] = {{0, &KOVA_TextSpinnerClass}, {0, nullptr}};

}  // namespace

void KOVA_NumberSpinner::Init(XObject* self, XObject*) {
  NumberSpinner* s = as_number(self);
  make_views(s);
  kit_set_bounds(s, {0, 0, 160, 40});
  s->SetFrameNormal(&kSkinSpinnerFrame);
  s->SetFrameFocused(&kSkinSpinnerFrame);
  s->SetFrameSelected(&kSkinSpinnerFrame);
  dress_views(s);
}

const LookClass KOVA_NumberSpinnerClass = {"SkinBin::KOVA_NumberSpinner", sizeof(KOVA_NumberSpinner), nullptr,
                                           KOVA_NumberSpinner::Init};

void KOVA_TextSpinner::Init(XObject* self, XObject*) {
  TextSpinner* s = as_text(self);
  make_views(s);
  s->SetFrameNormal(&kSkinSpinnerFrame);
  s->SetFrameFocused(&kSkinSpinnerFrame);
  s->SetFrameSelected(&kSkinSpinnerFrame);
  dress_views(s);
  kit_set_bounds(s, {0, 0, 160, 40});
}

const LookClass KOVA_TextSpinnerClass = {"SkinBin::KOVA_TextSpinner", sizeof(KOVA_TextSpinner), nullptr,
                                         KOVA_TextSpinner::Init};

void NumberSpinner::Init(XObject* self) { create_look(self, as_number(self)->look, kNumberLooks); }

void NumberSpinner::ReInit(XObject* self) { reinit_look(self, as_number(self)->look); }

void NumberSpinner::Done(XObject* self) { destroy_look(self, as_number(self)->look); }

void NumberSpinner::Mark(XObject* self) { mark_look(self, as_number(self)->look); }

void NumberSpinner::SetBounds(XObject* self, const KitRect* r) {
  NumberSpinner* s = as_number(self);
  if (s->look) {
    layout(s, *r, assign_value_again);
  } else {
    kit_view_set_bounds(s, *r);
  }
}

int32_t NumberSpinner::OnFocusChanged(XObject* self, uint8_t focused) {
  NumberSpinner* s = as_number(self);
  const int32_t result = ::Button::ButtonClass::OnFocusChanged(self, focused);
  if (!s->look) return result;
  show_state(s, focused);
  if (focused) {
    s->SavedValue = s->Value;
    show_value(s);
  } else {
    s->EndEntry();
  }
  return result;
}

void NumberSpinner::OnSetNavUp(XObject* self, uint8_t on) {
  ::Button::ButtonClass::OnSetNavUp(self, on);
  nav_part(as_number(self), &::Navigator::NavigatorClass::SetUpArrow, as_number(self)->UpArrow);
}

void NumberSpinner::OnSetNavDown(XObject* self, uint8_t on) {
  ::Button::ButtonClass::OnSetNavDown(self, on);
  nav_part(as_number(self), &::Navigator::NavigatorClass::SetDownArrow, as_number(self)->DownArrow);
}

void NumberSpinner::OnSetNavLeft(XObject* self, uint8_t on) {
  ::Button::ButtonClass::OnSetNavLeft(self, on);
  nav_part(as_number(self), &::Navigator::NavigatorClass::SetLeftArrow, as_number(self)->LeftArrow);
}

void NumberSpinner::OnSetNavRight(XObject* self, uint8_t on) {
  ::Button::ButtonClass::OnSetNavRight(self, on);
  nav_part(as_number(self), &::Navigator::NavigatorClass::SetRightArrow, as_number(self)->RightArrow);
}

void NumberSpinner::OnSetCaption(XObject* self, Core::String* v) {
  as_number(self)->Caption = v;
  caption_part(as_number(self), v);
}

void NumberSpinner::OnSetFrameNormal(XObject* self, const Resources::Bitmap* v) {
  as_number(self)->FrameNormal = v;
  frame_part(as_number(self), State::kNormal, v);
}

void NumberSpinner::OnSetFrameFocused(XObject* self, const Resources::Bitmap* v) {
  as_number(self)->FrameFocused = v;
  frame_part(as_number(self), State::kFocused, v);
}

void NumberSpinner::OnSetFrameSelected(XObject* self, const Resources::Bitmap* v) {
  as_number(self)->FrameSelected = v;
  frame_part(as_number(self), State::kSelected, v);
}

void NumberSpinner::OnSetTextColorFocused(XObject* self, uint32_t v) {
  as_number(self)->TextColorFocused = v;
  colour_part(as_number(self), State::kFocused, v);
}

void NumberSpinner::OnSetTextColorNormal(XObject* self, uint32_t v) {
  as_number(self)->TextColorNormal = v;
  colour_part(as_number(self), State::kNormal, v);
}

void NumberSpinner::OnSetAlignment(XObject* self, uint16_t v) {
  NumberSpinner* s = as_number(self);
  s->TextAlignment = v;
  if (s->look) kit_text_set_align(s->look->Text, v, s->look->Text->VAlign);
}

void NumberSpinner::OnSetTextMargin(XObject* self, int32_t v) {
  NumberSpinner* s = as_number(self);
  s->TextMargin = v;
  if (s->look) kit_set_bounds(s, s->bounds);
}

void NumberSpinner::OnSetValue(XObject* self, int32_t v) {
  ::Spinner::NumberSpinnerClass::OnSetValue(self, v);
  if (as_number(self)->look) show_value(as_number(self));
}

NumberSpinnerKitClass NumberSpinnerClass = widget_class<NumberSpinnerKitClass>(
    "SkinBin::NumberSpinner", &::Spinner::NumberSpinnerClassClass, sizeof(NumberSpinner), [](NumberSpinnerKitClass& c) {
      c.Init = NumberSpinner::Init;
      c.ReInit = NumberSpinner::ReInit;
      c.Done = NumberSpinner::Done;
      c.Mark = NumberSpinner::Mark;
      c.SetBounds = NumberSpinner::SetBounds;
      c.OnFocusChanged = NumberSpinner::OnFocusChanged;
      c.OnSetNavUp = NumberSpinner::OnSetNavUp;
      c.OnSetNavDown = NumberSpinner::OnSetNavDown;
      c.OnSetNavLeft = NumberSpinner::OnSetNavLeft;
      c.OnSetNavRight = NumberSpinner::OnSetNavRight;
      c.OnSetCaption = NumberSpinner::OnSetCaption;
      c.OnSetFrameNormal = NumberSpinner::OnSetFrameNormal;
      c.OnSetFrameFocused = NumberSpinner::OnSetFrameFocused;
      c.OnSetFrameSelected = NumberSpinner::OnSetFrameSelected;
      c.OnSetTextColorFocused = NumberSpinner::OnSetTextColorFocused;
      c.OnSetTextColorNormal = NumberSpinner::OnSetTextColorNormal;
      c.OnSetAlignment = NumberSpinner::OnSetAlignment;
      c.OnSetTextMargin = NumberSpinner::OnSetTextMargin;
      c.OnSetValue = NumberSpinner::OnSetValue;
    });

void TextSpinner::Init(XObject* self) { create_look(self, as_text(self)->look, kTextLooks); }

void TextSpinner::ReInit(XObject* self) { reinit_look(self, as_text(self)->look); }

void TextSpinner::Done(XObject* self) { destroy_look(self, as_text(self)->look); }

void TextSpinner::Mark(XObject* self) { mark_look(self, as_text(self)->look); }

int32_t TextSpinner::HandleEvent(XObject* self, XObject* event) {
  TextSpinner* s = as_text(self);
  auto* key = kit_as<Core::KeyEvent>(event, Core::KeyEventClass);
  if (s->look && key && key->Down && (key->Code == kKeyUp || key->Code == kKeyDown)) {
    s->SetSelection(key->Code == kKeyUp ? s->Selection + s->Step : s->Selection - s->Step);
    return 1;
  }
  return ::Button::ButtonClass::HandleEvent(self, event);
}

void TextSpinner::SetBounds(XObject* self, const KitRect* r) {
  TextSpinner* s = as_text(self);
  if (s->look) {
    layout(s, *r, assign_selection_again);
  } else {
    kit_view_set_bounds(s, *r);
  }
}

int32_t TextSpinner::OnFocusChanged(XObject* self, uint8_t focused) {
  const int32_t result = ::Button::ButtonClass::OnFocusChanged(self, focused);
  if (as_text(self)->look) show_state(as_text(self), focused);
  return result;
}

void TextSpinner::OnSetNavUp(XObject* self, uint8_t on) {
  ::Button::ButtonClass::OnSetNavUp(self, on);
  nav_part(as_text(self), &::Navigator::NavigatorClass::SetUpArrow, as_text(self)->UpArrow);
}

void TextSpinner::OnSetNavDown(XObject* self, uint8_t on) {
  ::Button::ButtonClass::OnSetNavDown(self, on);
  nav_part(as_text(self), &::Navigator::NavigatorClass::SetDownArrow, as_text(self)->DownArrow);
}

void TextSpinner::OnSetNavLeft(XObject* self, uint8_t on) {
  ::Button::ButtonClass::OnSetNavLeft(self, on);
  nav_part(as_text(self), &::Navigator::NavigatorClass::SetLeftArrow, as_text(self)->LeftArrow);
}

void TextSpinner::OnSetNavRight(XObject* self, uint8_t on) {
  ::Button::ButtonClass::OnSetNavRight(self, on);
  nav_part(as_text(self), &::Navigator::NavigatorClass::SetRightArrow, as_text(self)->RightArrow);
}

void TextSpinner::OnSetCaption(XObject* self, Core::String* v) {
  as_text(self)->Caption = v;
  caption_part(as_text(self), v);
}

void TextSpinner::OnSetFrameNormal(XObject* self, const Resources::Bitmap* v) {
  as_text(self)->FrameNormal = v;
  frame_part(as_text(self), State::kNormal, v);
}

void TextSpinner::OnSetFrameFocused(XObject* self, const Resources::Bitmap* v) {
  as_text(self)->FrameFocused = v;
  frame_part(as_text(self), State::kFocused, v);
}

void TextSpinner::OnSetFrameSelected(XObject* self, const Resources::Bitmap* v) {
  as_text(self)->FrameSelected = v;
  frame_part(as_text(self), State::kSelected, v);
}

void TextSpinner::OnSetTextColor(XObject* self, uint32_t v) {
  as_text(self)->TextColorNormal = v;
  colour_part(as_text(self), State::kNormal, v);
}

void TextSpinner::OnSetSelection(XObject* self, int32_t v) {
  ::Spinner::TextSpinnerClass::OnSetSelection(self, v);
  TextSpinner* s = as_text(self);
  if (s->look) kit_text_set(s->look->Text, s->SelectedEntry());
}

TextSpinnerKitClass TextSpinnerClass = widget_class<TextSpinnerKitClass>(
    "SkinBin::TextSpinner", &::Spinner::TextSpinnerClassClass, sizeof(TextSpinner), [](TextSpinnerKitClass& c) {
      c.Init = TextSpinner::Init;
      c.ReInit = TextSpinner::ReInit;
      c.Done = TextSpinner::Done;
      c.Mark = TextSpinner::Mark;
      c.HandleEvent = TextSpinner::HandleEvent;
      c.SetBounds = TextSpinner::SetBounds;
      c.OnFocusChanged = TextSpinner::OnFocusChanged;
      c.OnSetNavUp = TextSpinner::OnSetNavUp;
      c.OnSetNavDown = TextSpinner::OnSetNavDown;
      c.OnSetNavLeft = TextSpinner::OnSetNavLeft;
      c.OnSetNavRight = TextSpinner::OnSetNavRight;
      c.OnSetCaption = TextSpinner::OnSetCaption;
      c.OnSetFrameNormal = TextSpinner::OnSetFrameNormal;
      c.OnSetFrameFocused = TextSpinner::OnSetFrameFocused;
      c.OnSetFrameSelected = TextSpinner::OnSetFrameSelected;
      c.OnSetTextColor = TextSpinner::OnSetTextColor;
      c.OnSetSelection = TextSpinner::OnSetSelection;
    });

}  // namespace SkinBin
