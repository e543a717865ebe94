// The PIN digit cell and its look.
#include "tvapp/gui/widgets/looks/skin_pin_button.h"

#include "tvapp/gui/widgets/base/widget_class.h"
#include "widget_skin.h"
#include "widget_value_skin.h"

namespace SkinBin {

namespace {

PINButton* as_cell(XObject* self) { return static_cast<PINButton*>(self); }

// How far the left arrow's bitmap reaches over the focused cell: its clear last pixel and its point's base.
constexpr int32_t kArrowOverlap = 1;
// The mark's face draws the bullet above the middle of its line: the caption's top is this far down the cell, its
// bottom the frame's rim above the cell's (its line centred between, clear of the rim), so that the dot stands in
// the middle of the cell.
constexpr int32_t kMarkDrop = 3, kFrameRim = 2;

// The frame bitmap and caption colour of the cell's state: focused, else selected, else normal.
void skin_state(PINButton* c) {
  const Resources::Bitmap* frame = c->FrameNormal;
  uint32_t text = c->TextColorNormal;
  if (c->focused) {
    frame = c->FrameFocused, text = c->TextColorFocused;
  } else if (c->Selected) {
    frame = c->FrameSelected, text = c->TextColorSelected;
  }
  kit_frame_set_bitmap(c->look->Frame, frame);
  kit_text_set_colour(c->look->Caption, text);
}

// A property stored by the base, then the look's state shown again.
template <typename V, typename F>
void store_and_skin(XObject* self, F ButtonClassKitClass::* op, V v) {
  (ButtonClassClass.*op)(self, v);
  if (as_cell(self)->look) skin_state(as_cell(self));
}

const LookEntry kCellLooks[] = {{0, &KOVA_PINButtonClass}, {0, nullptr}};

}  // namespace

void KOVA_PINButton::Init(XObject* self, XObject*) {
  PINButton* c = as_cell(self);
  KOVA_PINButton* look = c->look;
  look->Background = kit_rectangle(c, {0, 0, 0, 0}, kPINCellBackground);
  look->Frame = kit_frame_view(c, {0, 0, 0, 0}, nullptr);
  look->Caption = kit_text_view(c, {0, 0, 0, 0}, nullptr, nullptr);
  c->SetFrameFocused(&kSkinCellFrame);
  c->SetFrameSelected(&kSkinCellFrame);
  c->SetFrameNormal(&kSkinCellFrame);
  look->Background->Blend = 0;
  kit_frame_set_centre(look->Frame, 0);
  skin_bar_above_frame(look->Background, look->Frame);
  // The cell shows the masking mark alone: its face holds the bullet, as large as the cell's line allows.
  kit_text_set_font(look->Caption, &kSkinPinMark);
  kit_text_set(look->Caption, kit_string_c("Text"));
  kit_text_set_align(look->Caption, look->Caption->Align, 1);
  kit_set_bounds(c, {0, 0, 160, 40});
}

const LookClass KOVA_PINButtonClass = {"SkinBin::KOVA_PINButton", sizeof(KOVA_PINButton), nullptr,
                                       KOVA_PINButton::Init};

void PINButton::Init(XObject* self) { create_look(self, as_cell(self)->look, kCellLooks); }

void PINButton::ReInit(XObject* self) { reinit_look(self, as_cell(self)->look); }

void PINButton::Done(XObject* self) { destroy_look(self, as_cell(self)->look); }

void PINButton::Mark(XObject* self) { mark_look(self, as_cell(self)->look); }

int32_t PINButton::HandleEvent(XObject* self, XObject* event) {
  if (as_cell(self)->look && self->header.owner) return kit_pass_to_owner(self, event);
  return ::Button::ButtonClass::HandleEvent(self, event);
}

// The cells stand closer than the focus frame and an arrow need: the navigator's left arrow, the one a cell
// shows, goes over the frame's side with its point just short of the cell before, never over that cell's rail.
int32_t PINButton::OnFocusChanged(XObject* self, uint8_t focused) {
  PINButton* c = as_cell(self);
  const int32_t result = ::Button::ButtonClass::OnFocusChanged(self, focused);
  if (!c->look) return result;
  skin_state(c);
  if (focused && c->Navigator && c->Navigator->look) {
    const KitRect around = c->FocusFrame ? c->FocusFrame->bounds : c->bounds;
    c->Navigator->OnSetTargetRect(c->bounds.x1 + kArrowOverlap, around.y1, around.x2, around.y2);
  }
  return result;
}

void PINButton::SetBounds(XObject* self, const KitRect* r) {
  PINButton* c = as_cell(self);
  kit_view_set_bounds(c, *r);
  KOVA_PINButton* look = c->look;
  if (!look) return;
  const int32_t w = kit_view_width(c), h = kit_view_height(c);
  kit_view_set_bounds(look->Frame, {0, 0, w, h});
  kit_view_set_bounds(look->Caption, {c->CaptionInset, kMarkDrop, w - c->CaptionInset, h - kFrameRim});
  // The bar behind the digit: the frame's centre and the caption's line.
  if (const Resources::Bitmap* b = look->Frame->Bitmap) {
    skin_bar_place(c, look->Background, {b->width / 3, b->height / 3, w - b->width / 3, h - b->height / 3},
                   {look->Caption});
  }
  kit_frame_set_bitmap(look->Frame, c->focused ? c->FrameFocused : c->FrameNormal);
}

void PINButton::OnSetNavUp(XObject* self, uint8_t on) {
  PINButton* c = as_cell(self);
  ::Button::ButtonClass::OnSetNavUp(self, on);
  if (c->look && c->Navigator) c->Navigator->SetUpArrow(c->UpArrow);
}

void PINButton::OnSetNavDown(XObject* self, uint8_t on) {
  PINButton* c = as_cell(self);
  ::Button::ButtonClass::OnSetNavDown(self, on);
  if (c->look && c->Navigator) c->Navigator->SetDownArrow(c->DownArrow);
}

void PINButton::OnSetNavLeft(XObject* self, uint8_t on) {
  PINButton* c = as_cell(self);
  ::Button::ButtonClass::OnSetNavLeft(self, on);
  if (c->look && c->Navigator) c->Navigator->SetLeftArrow(c->LeftArrow);
}

void PINButton::OnSetNavRight(XObject* self, uint8_t on) {
  PINButton* c = as_cell(self);
  ::Button::ButtonClass::OnSetNavRight(self, on);
  if (c->look && c->Navigator) c->Navigator->SetRightArrow(c->RightArrow);
}

void PINButton::OnSetCaption(XObject* self, Core::String* v) {
  ButtonClassClass.OnSetCaption(self, v);
  if (as_cell(self)->look) kit_text_set(as_cell(self)->look->Caption, v);
}

void PINButton::OnSetFrameNormal(XObject* s, const Resources::Bitmap* v) {
  store_and_skin(s, &ButtonClassKitClass::OnSetFrameNormal, v);
}

void PINButton::OnSetFrameFocused(XObject* s, const Resources::Bitmap* v) {
  store_and_skin(s, &ButtonClassKitClass::OnSetFrameFocused, v);
}

void PINButton::OnSetFrameSelected(XObject* s, const Resources::Bitmap* v) {
  store_and_skin(s, &ButtonClassKitClass::OnSetFrameSelected, v);
}

void PINButton::OnSetTextColorNormal(XObject* s, uint32_t v) {
  store_and_skin(s, &ButtonClassKitClass::OnSetTextColorNormal, v);
}

void PINButton::OnSetTextColorFocused(XObject* s, uint32_t v) {
  store_and_skin(s, &ButtonClassKitClass::OnSetTextColorFocused, v);
}

void PINButton::OnSetTextColorSelected(XObject* s, uint32_t v) {
  store_and_skin(s, &ButtonClassKitClass::OnSetTextColorSelected, v);
}

void PINButton::OnSetCaptionAlignment(XObject* self, uint16_t v) {
  ButtonClassClass.OnSetCaptionAlignment(self, v);
  PINButton* c = as_cell(self);
  if (c->look) kit_text_set_align(c->look->Caption, v, c->look->Caption->VAlign);
}

void PINButton::OnSetCaptionInset(XObject* self, int32_t v) {
  ButtonClassClass.OnSetCaptionInset(self, v);
  if (as_cell(self)->look) kit_set_bounds(as_cell(self), as_cell(self)->bounds);
}

ButtonClassKitClass PINButtonClass = widget_class<ButtonClassKitClass>(
    "SkinBin::PINButton", &ButtonClassClass, sizeof(PINButton), [](ButtonClassKitClass& c) {
      c.Init = PINButton::Init;
      c.ReInit = PINButton::ReInit;
      c.Done = PINButton::Done;
      c.Mark = PINButton::Mark;
      c.HandleEvent = PINButton::HandleEvent;
      c.OnFocusChanged = PINButton::OnFocusChanged;
      c.SetBounds = PINButton::SetBounds;
      c.OnSetNavUp = PINButton::OnSetNavUp;
      c.OnSetNavDown = PINButton::OnSetNavDown;
      c.OnSetNavLeft = PINButton::OnSetNavLeft;
      c.OnSetNavRight = PINButton::OnSetNavRight;
      c.OnSetCaption = PINButton::OnSetCaption;
      c.OnSetFrameNormal = PINButton::OnSetFrameNormal;
      c.OnSetFrameFocused = PINButton::OnSetFrameFocused;
      c.OnSetFrameSelected = PINButton::OnSetFrameSelected;
      c.OnSetTextColorNormal = PINButton::OnSetTextColorNormal;
      c.OnSetTextColorFocused = PINButton::OnSetTextColorFocused;
      c.OnSetTextColorSelected = PINButton::OnSetTextColorSelected;
      c.OnSetCaptionAlignment = PINButton::OnSetCaptionAlignment;
      c.OnSetCaptionInset = PINButton::OnSetCaptionInset;
    });

}  // namespace SkinBin
