// The entry button and its look.
#include "tvapp/gui/widgets/looks/skin_entry_button.h"

#include "tvapp/gui/widgets/base/widget_class.h"
#include "widget_skin.h"
#include "widget_value_skin.h"

namespace SkinBin {

namespace {

using Base = ButtonClassKitClass;

// The cast is unchecked, so self has to be an EntryButton or a class built on it.
EntryButton* as_entry(XObject* self) { return static_cast<EntryButton*>(self); }

// The inherited (storing) body of a property, when there is no look.
template <typename F>
F inherited(F Base::* op) {
  // The slot is read from the base class table, not from the object's own class, so an override
  // that calls it runs the base body and cannot land in itself again.
  return ButtonClassClass.*op;
}

// ---- SkinBin::QuillonEntryButton

const LookEntry kEntryLooks[] = {{0, &QuillonEntryButtonClass}, {0, nullptr}};

// ---- SkinBin::EntryButton: the look's part when there is a look, else the inherited body.

template <void (*Base::*op)(XObject*, const Resources::Bitmap*)>
void entry_frame(XObject* self, const Resources::Bitmap* v) {
  // The store comes first and happens with or without a look. The state is not consulted
  // afterwards: on an unfocused button a new focused bitmap appears at once and stays until the
  // next focus change or layout picks a frame by state.
  inherited(op)(self, v);
  if (as_entry(self)->look) kit_frame_set_bitmap(as_entry(self)->look->Frame, v);
}

template <void (*Base::*op)(XObject*, uint32_t)>
void entry_caption_colour(XObject* self, uint32_t v) {
  inherited(op)(self, v);
  EntryButton* b = as_entry(self);
  // The colour drawn is the stored normal one, not v. With a normal colour of 0xFFFFFFFF, setting
  // the focused colour to 0xFFFF0000 leaves the caption white until focus arrives. Reading it
  // after the inherited body lets the normal setter show its new value.
  if (b->look) kit_text_set_colour(b->look->Caption, b->TextColorNormal);
}

}  // namespace

void QuillonEntryButton::Init(XObject* self, XObject*) {
  EntryButton* b = as_entry(self);
  QuillonEntryButton* look = b->look;
  // The views have to be made first, since the steps below reach through look->Background,
  // look->Frame and look->Caption.
  field_make_views(b, look);
  kit_set_bounds(b, {0, 0, 160, 40});
  // All three states start with the same bitmap, so until a setter supplies another one a focus
  // change alters only the caption's colour in this look.
  b->SetFrameNormal(&kSkinEntryFrame);
  b->SetFrameFocused(&kSkinEntryFrame);
  b->SetFrameSelected(&kSkinEntryFrame);
  look->Background->Blend = 0;
  kit_view_set_bounds(look->Background, {240, 10, 340, 110});
  look->Background->Colour = 0xFF3B3B3B;
  kit_view_show(look->Background, 1);
  kit_frame_set_centre(look->Frame, 0);
  skin_bar_above_frame(look->Background, look->Frame);
  kit_frame_set_bitmap(look->Frame, &kSkinEntryFrame);
  // The frame's and the caption's rectangles are starting values. The next field_layout replaces
  // both with ones worked out from the button's own size.
  kit_view_set_bounds(look->Frame, {0, 0, 320, 30});
  Views::Text* c = look->Caption;
  kit_view_set_bounds(c, {0, 0, 210, 50});
  kit_text_set_font(c, &kSkinBold23);
  kit_text_set(c, kit_string_c("Text"));
  // The last argument is the vertical alignment. OnSetCaptionAlignment hands the view's VAlign
  // back in, so this 1 outlives later changes of the horizontal one.
  kit_text_set_align(c, 0, 1);
}

const LookClass QuillonEntryButtonClass = {"SkinBin::QuillonEntryButton", sizeof(QuillonEntryButton), nullptr,
                                           QuillonEntryButton::Init};

// The owner's answer is returned as it is: when the owner declines an event, the button does not
// try its own handling afterwards.
int32_t EntryButton::HandleEvent(XObject* self, XObject* event) {
  if (kit_owner(self)) return kit_pass_to_owner(self, event);
  return ::Button::ButtonClass::HandleEvent(self, event);
}

// The look's Init reads this same look field to find its views, so the pointer has to be in place
// before that Init runs.
void EntryButton::Init(XObject* self) { create_look(self, as_entry(self)->look, kEntryLooks); }

void EntryButton::ReInit(XObject* self) { reinit_look(self, as_entry(self)->look); }

void EntryButton::Done(XObject* self) { destroy_look(self, as_entry(self)->look); }

// The look is the one field this class adds. Another field that holds an object would have to be
// marked here too, as NumberEditField does with its strings.
void EntryButton::Mark(XObject* self) { mark_look(self, as_entry(self)->look); }

// The state is taken from the argument, with focus ahead of selection: a selected button shows
// FrameFocused when it gains the focus and goes back to FrameSelected when it loses it.
int32_t EntryButton::OnFocusChanged(XObject* self, uint8_t focused) {
  EntryButton* b = as_entry(self);
  // The base body runs even without a look, and its result is what the caller gets on both paths.
  const int32_t result = ::Button::ButtonClass::OnFocusChanged(self, focused);
  if (!b->look) return result;
  const Resources::Bitmap* frame = b->FrameNormal;
  uint32_t colour = b->TextColorNormal;
  if (focused) {
    frame = b->FrameFocused, colour = b->TextColorFocused;
  } else if (b->Selected) {
    frame = b->FrameSelected, colour = b->TextColorSelected;
  }
  kit_frame_set_bitmap(b->look->Frame, frame);
  kit_text_set_colour(b->look->Caption, colour);
  return result;
}

void EntryButton::SetBounds(XObject* self, const KitRect* r) {
  EntryButton* b = as_entry(self);
  if (b->look) {
    field_layout(b, b->look, *r);
  } else {
    kit_view_set_bounds(b, *r);
  }
}

void EntryButton::OnSetNavUp(XObject* self, uint8_t on) {
  EntryButton* b = as_entry(self);
  ::Button::ButtonClass::OnSetNavUp(self, on);
  // The flag is read back from the button after the base body has run, so the navigator gets what
  // the button holds and not the raw argument. The other three directions work the same way.
  if (b->look) field_nav(b, &::Navigator::NavigatorClass::SetUpArrow, b->UpArrow);
}

void EntryButton::OnSetNavDown(XObject* self, uint8_t on) {
  EntryButton* b = as_entry(self);
  ::Button::ButtonClass::OnSetNavDown(self, on);
  if (b->look) field_nav(b, &::Navigator::NavigatorClass::SetDownArrow, b->DownArrow);
}

void EntryButton::OnSetNavLeft(XObject* self, uint8_t on) {
  EntryButton* b = as_entry(self);
  ::Button::ButtonClass::OnSetNavLeft(self, on);
  if (b->look) field_nav(b, &::Navigator::NavigatorClass::SetLeftArrow, b->LeftArrow);
}

void EntryButton::OnSetNavRight(XObject* self, uint8_t on) {
  EntryButton* b = as_entry(self);
  ::Button::ButtonClass::OnSetNavRight(self, on);
  if (b->look) field_nav(b, &::Navigator::NavigatorClass::SetRightArrow, b->RightArrow);
}

void EntryButton::OnSetCaption(XObject* self, Core::String* v) {
  inherited (&Base::OnSetCaption)(self, v);
  // The view gets the text as it came, with no length limit or trailing mark, unlike in
  // NumberEditField.
  if (as_entry(self)->look) kit_text_set(as_entry(self)->look->Caption, v);
}

void EntryButton::OnSetCaptionAlignment(XObject* self, uint16_t v) {
  inherited (&Base::OnSetCaptionAlignment)(self, v);
  EntryButton* b = as_entry(self);
  if (b->look) kit_text_set_align(b->look->Caption, v, b->look->Caption->VAlign);
}

void EntryButton::OnSetCaptionInset(XObject* self, int32_t v) {
  inherited (&Base::OnSetCaptionInset)(self, v);
  EntryButton* b = as_entry(self);
  // Applying the unchanged bounds again is how a new inset reaches the caption: with an inset of
  // 10, a 160 by 40 button gives its caption {10, 0, 150, 40}.
  if (b->look) kit_set_bounds(b, b->bounds);
}

void EntryButton::OnSetFrameNormal(XObject* self, const Resources::Bitmap* bitmap) {
  entry_frame<&Base::OnSetFrameNormal>(self, bitmap);
}
void EntryButton::OnSetFrameFocused(XObject* self, const Resources::Bitmap* bitmap) {
  entry_frame<&Base::OnSetFrameFocused>(self, bitmap);
}
void EntryButton::OnSetFrameSelected(XObject* self, const Resources::Bitmap* bitmap) {
  entry_frame<&Base::OnSetFrameSelected>(self, bitmap);
}
void EntryButton::OnSetTextColorFocused(XObject* self, uint32_t argb) {
  entry_caption_colour<&Base::OnSetTextColorFocused>(self, argb);
}
void EntryButton::OnSetTextColorNormal(XObject* self, uint32_t argb) {
  entry_caption_colour<&Base::OnSetTextColorNormal>(self, argb);
}
void EntryButton::OnSetTextColorSelected(XObject* self, uint32_t argb) {
  entry_caption_colour<&Base::OnSetTextColorSelected>(self, argb);
}

// An override takes effect only once it is bound here. The OnSetColor slots are left out, so a new
// button colour does not reach the look's background.
ButtonClassKitClass EntryButtonClass =
    widget_class<ButtonClassKitClass>("SkinBin::EntryButton", &ButtonClassClass, sizeof(EntryButton), [](Base& c) {
      c.Init = EntryButton::Init;
      c.ReInit = EntryButton::ReInit;
      c.Done = EntryButton::Done;
      c.Mark = EntryButton::Mark;
      c.HandleEvent = EntryButton::HandleEvent;
      c.OnFocusChanged = EntryButton::OnFocusChanged;
      c.SetBounds = EntryButton::SetBounds;
      c.OnSetNavUp = EntryButton::OnSetNavUp;
      c.OnSetNavDown = EntryButton::OnSetNavDown;
      c.OnSetNavLeft = EntryButton::OnSetNavLeft;
      c.OnSetNavRight = EntryButton::OnSetNavRight;
      c.OnSetCaption = EntryButton::OnSetCaption;
      c.OnSetFrameNormal = EntryButton::OnSetFrameNormal;
      c.OnSetFrameFocused = EntryButton::OnSetFrameFocused;
      c.OnSetFrameSelected = EntryButton::OnSetFrameSelected;
      c.OnSetTextColorFocused = EntryButton::OnSetTextColorFocused;
      c.OnSetTextColorNormal = EntryButton::OnSetTextColorNormal;
      c.OnSetTextColorSelected = EntryButton::OnSetTextColorSelected;
      c.OnSetCaptionAlignment = EntryButton::OnSetCaptionAlignment;
      c.OnSetCaptionInset = EntryButton::OnSetCaptionInset;
    });

}  // namespace SkinBin
