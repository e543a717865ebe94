// What the first family's row templates share with the skinned button:
// each operation with a look part stores the value through
// SkinBin::ButtonClass's body, then, when the row has its look (the look
// pointer `look`, a look beginning with the skinned button's three views),
// runs the skinned button's part on the row's views. The layout and the
// re-skin of a focus change are the row's own. The second family's rows
// take the caption, alignment, inset and navigation parts from here too.
#pragma once

#include <cstdint>

#include "tvapp/gui/widgets/base/skin_button.h"

namespace SkinBin::kova_row {

template <typename T>
T* row(XObject* self) {
  return static_cast<T*>(self);
}

template <typename T, void (*Layout)(T*, const KitRect&)>
void set_bounds(XObject* self, const KitRect* bounds) {
  T* r = row<T>(self);
  if (r->look) {
    Layout(r, *bounds);
  } else {
    kit_view_set_bounds(r, *bounds);
  }
}

template <typename T, int32_t (*Refocus)(T*, uint8_t)>
int32_t focus_changed(XObject* self, uint8_t focused) {
  T* r = row<T>(self);
  if (r->look) return Refocus(r, focused);
  return ::Button::ButtonClass::OnFocusChanged(self, focused);
}

#define ROW_NAV(name, field, setter)                                          \
  template <typename T>                                                       \
  void name(XObject* self, uint8_t on) {                                      \
    T* r = row<T>(self);                                                      \
    ::Button::ButtonClass::On##name(self, on);                                \
    if (r->look) kova_nav(r, &::Navigator::NavigatorClass::setter, r->field); \
  }
ROW_NAV(SetNavUp, UpArrow, SetUpArrow)
ROW_NAV(SetNavDown, DownArrow, SetDownArrow)
ROW_NAV(SetNavLeft, LeftArrow, SetLeftArrow)
ROW_NAV(SetNavRight, RightArrow, SetRightArrow)
#undef ROW_NAV

#define ROW_STATE_PART(name, type, part, state)           \
  template <typename T>                                   \
  void name(XObject* self, type v) {                      \
    ButtonClassClass.On##name(self, v);                   \
    T* r = row<T>(self);                                  \
    if (r->look) part(r, r->look, ButtonState::state, v); \
  }
ROW_STATE_PART(SetColorSelected, uint32_t, kova_background, kSelected)
ROW_STATE_PART(SetColorNormal, uint32_t, kova_background, kNormal)
ROW_STATE_PART(SetColorFocused, uint32_t, kova_background, kFocused)
ROW_STATE_PART(SetTextColorSelected, uint32_t, kova_text, kSelected)
ROW_STATE_PART(SetTextColorNormal, uint32_t, kova_text, kNormal)
ROW_STATE_PART(SetTextColorFocused, uint32_t, kova_text, kFocused)
ROW_STATE_PART(SetFrameSelected, const Resources::Bitmap*, kova_frame, kSelected)
ROW_STATE_PART(SetFrameNormal, const Resources::Bitmap*, kova_frame, kNormal)
ROW_STATE_PART(SetFrameFocused, const Resources::Bitmap*, kova_frame, kFocused)
#undef ROW_STATE_PART

template <typename T>
void caption(XObject* self, Core::String* v) {
  ButtonClassClass.OnSetCaption(self, v);
  T* r = row<T>(self);
  if (!r->look) return;
  kit_text_set(r->look->Caption, v);
  kova_inset_background(r, r->look);
}

template <typename T>
void alignment(XObject* self, uint16_t v) {
  ButtonClassClass.OnSetCaptionAlignment(self, v);
  T* r = row<T>(self);
  if (r->look) kit_text_set_align(r->look->Caption, v, r->look->Caption->VAlign);
}

template <typename T>
void inset(XObject* self, int32_t v) {
  ButtonClassClass.OnSetCaptionInset(self, v);
  T* r = row<T>(self);
  if (r->look) kit_set_bounds(r, r->bounds);
}

// The caption view's shortening flag (a multi-line caption never shortens).
template <typename T>
void mode(XObject* self, uint8_t v) {
  ButtonClassClass.OnSetCaptionMode(self, v);
  T* r = row<T>(self);
  if (r->look) kit_text_set_shorten(r->look->Caption, v);
}

// Binds every look part of a row class to the class's own member of that
// name (each runs the body above for its class); the right-arrow flag and
// the caption mode only when the row's look has a part for them.
template <typename T>
constexpr void define(ButtonClassKitClass& c, bool nav_right, bool caption_mode) {
  c.SetBounds = T::SetBounds;
  c.OnFocusChanged = T::OnFocusChanged;
  c.OnSetNavUp = T::OnSetNavUp;
  c.OnSetNavDown = T::OnSetNavDown;
  c.OnSetNavLeft = T::OnSetNavLeft;
  if (nav_right) c.OnSetNavRight = T::OnSetNavRight;
  c.OnSetColorSelected = T::OnSetColorSelected;
  c.OnSetColorNormal = T::OnSetColorNormal;
  c.OnSetColorFocused = T::OnSetColorFocused;
  c.OnSetCaption = T::OnSetCaption;
  c.OnSetFrameNormal = T::OnSetFrameNormal;
  c.OnSetFrameFocused = T::OnSetFrameFocused;
  c.OnSetFrameSelected = T::OnSetFrameSelected;
  c.OnSetTextColorFocused = T::OnSetTextColorFocused;
  c.OnSetTextColorNormal = T::OnSetTextColorNormal;
  c.OnSetTextColorSelected = T::OnSetTextColorSelected;
  c.OnSetCaptionAlignment = T::OnSetCaptionAlignment;
  c.OnSetCaptionInset = T::OnSetCaptionInset;
  if (caption_mode) c.OnSetCaptionMode = T::OnSetCaptionMode;
}

}  // namespace SkinBin::kova_row
