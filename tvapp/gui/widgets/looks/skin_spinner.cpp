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

void kova_number_init(XObject* self, XObject*) {
  NumberSpinner* s = as_number(self);
  make_views(s);
  kit_set_bounds(s, {0, 0, 160, 40});
  s->SetFrameNormal(&kSkinSpinnerFrame);
  s->SetFrameFocused(&kSkinSpinnerFrame);
  s->SetFrameSelected(&kSkinSpinnerFrame);
  dress_views(s);
}

const LookEntry kNumberLooks[] = {{0, &KOVA_NumberSpinnerClass}, {0, nullptr}};

void number_init(XObject* self) { create_look(self, as_number(self)->look, kNumberLooks); }
void number_done(XObject* self) { destroy_look(self, as_number(self)->look); }
void number_reinit(XObject* self) { reinit_look(self, as_number(self)->look); }
void number_mark(XObject* self) { mark_look(self, as_number(self)->look); }

void number_set_bounds(XObject* self, const KitRect* r) {
  NumberSpinner* s = as_number(self);
  if (s->look) {
    layout(s, *r, assign_value_again);
  } else {
    kit_view_set_bounds(s, *r);
  }
}

int32_t number_focus_changed(XObject* self, uint8_t focused) {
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

void number_set_value(XObject* self, int32_t v) {
  ::Spinner::NumberSpinnerClass::OnSetValue(self, v);
  if (as_number(self)->look) show_value(as_number(self));
}

void number_caption(XObject* self, Core::String* v) {
  as_number(self)->Caption = v;
  caption_part(as_number(self), v);
}
void number_frame_normal(XObject* self, const Resources::Bitmap* v) {
  as_number(self)->FrameNormal = v;
  frame_part(as_number(self), State::kNormal, v);
}
void number_frame_focused(XObject* self, const Resources::Bitmap* v) {
  as_number(self)->FrameFocused = v;
  frame_part(as_number(self), State::kFocused, v);
}
void number_frame_selected(XObject* self, const Resources::Bitmap* v) {
  as_number(self)->FrameSelected = v;
  frame_part(as_number(self), State::kSelected, v);
}
void number_text_focused(XObject* self, uint32_t v) {
  as_number(self)->TextColorFocused = v;
  colour_part(as_number(self), State::kFocused, v);
}
void number_text_normal(XObject* self, uint32_t v) {
  as_number(self)->TextColorNormal = v;
  colour_part(as_number(self), State::kNormal, v);
}
void number_alignment(XObject* self, uint16_t v) {
  NumberSpinner* s = as_number(self);
  s->TextAlignment = v;
  if (s->look) kit_text_set_align(s->look->Text, v, s->look->Text->VAlign);
}
void number_margin(XObject* self, int32_t v) {
  NumberSpinner* s = as_number(self);
  s->TextMargin = v;
  if (s->look) kit_set_bounds(s, s->bounds);
}

#define SPINNER_NAV(prefix, cast, name, field, setter)                             \
  void prefix##_##name(XObject* self, uint8_t on) {                                \
    ::Button::ButtonClass::name(self, on);                                         \
    nav_part(cast(self), &::Navigator::NavigatorClass::setter, cast(self)->field); \
  }
SPINNER_NAV(number, as_number, OnSetNavUp, UpArrow, SetUpArrow)
SPINNER_NAV(number, as_number, OnSetNavDown, DownArrow, SetDownArrow)
SPINNER_NAV(number, as_number, OnSetNavLeft, LeftArrow, SetLeftArrow)
SPINNER_NAV(number, as_number, OnSetNavRight, RightArrow, SetRightArrow)
SPINNER_NAV(text, as_text, OnSetNavUp, UpArrow, SetUpArrow)
SPINNER_NAV(text, as_text, OnSetNavDown, DownArrow, SetDownArrow)
SPINNER_NAV(text, as_text, OnSetNavLeft, LeftArrow, SetLeftArrow)
SPINNER_NAV(text, as_text, OnSetNavRight, RightArrow, SetRightArrow)
#undef SPINNER_NAV

// ---- SkinBin::KOVA_TextSpinner

void assign_selection_again(TextSpinner* s) { s->SetSelection(s->Selection); }

void kova_text_init(XObject* self, XObject*) {
  TextSpinner* s = as_text(self);
  make_views(s);
  s->SetFrameNormal(&kSkinSpinnerFrame);
  s->SetFrameFocused(&kSkinSpinnerFrame);
  s->SetFrameSelected(&kSkinSpinnerFrame);
  dress_views(s);
  kit_set_bounds(s, {0, 0, 160, 40});
}

const LookEntry kTextLooks[] = {{0, &KOVA_TextSpinnerClass}, {0, nullptr}};

void text_init(XObject* self) { create_look(self, as_text(self)->look, kTextLooks); }
void text_done(XObject* self) { destroy_look(self, as_text(self)->look); }
void text_reinit(XObject* self) { reinit_look(self, as_text(self)->look); }
void text_mark(XObject* self) { mark_look(self, as_text(self)->look); }

void text_set_bounds(XObject* self, const KitRect* r) {
  TextSpinner* s = as_text(self);
  if (s->look) {
    layout(s, *r, assign_selection_again);
  } else {
    kit_view_set_bounds(s, *r);
  }
}

int32_t text_focus_changed(XObject* self, uint8_t focused) {
  const int32_t result = ::Button::ButtonClass::OnFocusChanged(self, focused);
  if (as_text(self)->look) show_state(as_text(self), focused);
  return result;
}

int32_t text_handle_event(XObject* self, XObject* event) {
  TextSpinner* s = as_text(self);
  auto* key = kit_as<Core::KeyEvent>(event, Core::KeyEventClass);
  if (s->look && key && key->Down && (key->Code == kKeyUp || key->Code == kKeyDown)) {
    s->SetSelection(key->Code == kKeyUp ? s->Selection + s->Step : s->Selection - s->Step);
    return 1;
  }
  return ::Button::ButtonClass::HandleEvent(self, event);
}

void text_set_selection(XObject* self, int32_t v) {
  ::Spinner::TextSpinnerClass::OnSetSelection(self, v);
  TextSpinner* s = as_text(self);
  if (s->look) kit_text_set(s->look->Text, s->SelectedEntry());
}

void text_caption(XObject* self, Core::String* v) {
  as_text(self)->Caption = v;
  caption_part(as_text(self), v);
}
void text_frame_normal(XObject* self, const Resources::Bitmap* v) {
  as_text(self)->FrameNormal = v;
  frame_part(as_text(self), State::kNormal, v);
}
void text_frame_focused(XObject* self, const Resources::Bitmap* v) {
  as_text(self)->FrameFocused = v;
  frame_part(as_text(self), State::kFocused, v);
}
void text_frame_selected(XObject* self, const Resources::Bitmap* v) {
  as_text(self)->FrameSelected = v;
  frame_part(as_text(self), State::kSelected, v);
}
void text_colour(XObject* self, uint32_t v) {
  as_text(self)->TextColorNormal = v;
  colour_part(as_text(self), State::kNormal, v);
}

}  // namespace

const LookClass KOVA_NumberSpinnerClass = {"SkinBin::KOVA_NumberSpinner", sizeof(KOVA_NumberSpinner), nullptr,
                                           kova_number_init};
const LookClass KOVA_TextSpinnerClass = {"SkinBin::KOVA_TextSpinner", sizeof(KOVA_TextSpinner), nullptr,
                                         kova_text_init};

NumberSpinnerKitClass NumberSpinnerClass = widget_class<NumberSpinnerKitClass>(
    "SkinBin::NumberSpinner", &::Spinner::NumberSpinnerClassClass, sizeof(NumberSpinner), [](NumberSpinnerKitClass& c) {
      c.Init = number_init;
      c.ReInit = number_reinit;
      c.Done = number_done;
      c.Mark = number_mark;
      c.SetBounds = number_set_bounds;
      c.OnFocusChanged = number_focus_changed;
      c.OnSetNavUp = number_OnSetNavUp;
      c.OnSetNavDown = number_OnSetNavDown;
      c.OnSetNavLeft = number_OnSetNavLeft;
      c.OnSetNavRight = number_OnSetNavRight;
      c.OnSetCaption = number_caption;
      c.OnSetFrameNormal = number_frame_normal;
      c.OnSetFrameFocused = number_frame_focused;
      c.OnSetFrameSelected = number_frame_selected;
      c.OnSetTextColorFocused = number_text_focused;
      c.OnSetTextColorNormal = number_text_normal;
      c.OnSetAlignment = number_alignment;
      c.OnSetTextMargin = number_margin;
      c.OnSetValue = number_set_value;
    });

TextSpinnerKitClass TextSpinnerClass = widget_class<TextSpinnerKitClass>(
    "SkinBin::TextSpinner", &::Spinner::TextSpinnerClassClass, sizeof(TextSpinner), [](TextSpinnerKitClass& c) {
      c.Init = text_init;
      c.ReInit = text_reinit;
      c.Done = text_done;
      c.Mark = text_mark;
      c.HandleEvent = text_handle_event;
      c.SetBounds = text_set_bounds;
      c.OnFocusChanged = text_focus_changed;
      c.OnSetNavUp = text_OnSetNavUp;
      c.OnSetNavDown = text_OnSetNavDown;
      c.OnSetNavLeft = text_OnSetNavLeft;
      c.OnSetNavRight = text_OnSetNavRight;
      c.OnSetCaption = text_caption;
      c.OnSetFrameNormal = text_frame_normal;
      c.OnSetFrameFocused = text_frame_focused;
      c.OnSetFrameSelected = text_frame_selected;
      c.OnSetTextColor = text_colour;
      c.OnSetSelection = text_set_selection;
    });

}  // namespace SkinBin
