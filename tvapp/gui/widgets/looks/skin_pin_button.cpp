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

void cell_set_bounds(XObject* self, const KitRect* r) {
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

// The cells stand closer than the focus frame and an arrow need: the navigator's left arrow, the one a cell
// shows, goes over the frame's side with its point just short of the cell before, never over that cell's rail.
int32_t cell_focus_changed(XObject* self, uint8_t focused) {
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

int32_t cell_handle_event(XObject* self, XObject* event) {
  if (as_cell(self)->look && self->header.owner) return kit_pass_to_owner(self, event);
  return ::Button::ButtonClass::HandleEvent(self, event);
}

#define CELL_NAV(name, field, setter)                            \
  void cell_##name(XObject* self, uint8_t on) {                  \
    PINButton* c = as_cell(self);                                \
    ::Button::ButtonClass::name(self, on);                       \
    if (c->look && c->Navigator) c->Navigator->setter(c->field); \
  }
CELL_NAV(OnSetNavUp, UpArrow, SetUpArrow)
CELL_NAV(OnSetNavDown, DownArrow, SetDownArrow)
CELL_NAV(OnSetNavLeft, LeftArrow, SetLeftArrow)
CELL_NAV(OnSetNavRight, RightArrow, SetRightArrow)
#undef CELL_NAV

// A property stored by the base, then the look's state shown again.
template <typename V, typename F>
void store_and_skin(XObject* self, F ButtonClassKitClass::* op, V v) {
  (ButtonClassClass.*op)(self, v);
  if (as_cell(self)->look) skin_state(as_cell(self));
}
void cell_frame_normal(XObject* s, const Resources::Bitmap* v) {
  store_and_skin(s, &ButtonClassKitClass::OnSetFrameNormal, v);
}
void cell_frame_focused(XObject* s, const Resources::Bitmap* v) {
  store_and_skin(s, &ButtonClassKitClass::OnSetFrameFocused, v);
}
void cell_frame_selected(XObject* s, const Resources::Bitmap* v) {
  store_and_skin(s, &ButtonClassKitClass::OnSetFrameSelected, v);
}
void cell_text_normal(XObject* s, uint32_t v) { store_and_skin(s, &ButtonClassKitClass::OnSetTextColorNormal, v); }
void cell_text_focused(XObject* s, uint32_t v) { store_and_skin(s, &ButtonClassKitClass::OnSetTextColorFocused, v); }
void cell_text_selected(XObject* s, uint32_t v) { store_and_skin(s, &ButtonClassKitClass::OnSetTextColorSelected, v); }

void cell_caption(XObject* self, Core::String* v) {
  ButtonClassClass.OnSetCaption(self, v);
  if (as_cell(self)->look) kit_text_set(as_cell(self)->look->Caption, v);
}
void cell_alignment(XObject* self, uint16_t v) {
  ButtonClassClass.OnSetCaptionAlignment(self, v);
  PINButton* c = as_cell(self);
  if (c->look) kit_text_set_align(c->look->Caption, v, c->look->Caption->VAlign);
}
void cell_inset(XObject* self, int32_t v) {
  ButtonClassClass.OnSetCaptionInset(self, v);
  if (as_cell(self)->look) kit_set_bounds(as_cell(self), as_cell(self)->bounds);
}

void kova_cell_init(XObject* self, XObject*) {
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

const LookEntry kCellLooks[] = {{0, &KOVA_PINButtonClass}, {0, nullptr}};

void cell_init(XObject* self) { create_look(self, as_cell(self)->look, kCellLooks); }
void cell_done(XObject* self) { destroy_look(self, as_cell(self)->look); }
void cell_reinit(XObject* self) { reinit_look(self, as_cell(self)->look); }
void cell_mark(XObject* self) { mark_look(self, as_cell(self)->look); }

}  // namespace

const LookClass KOVA_PINButtonClass = {"SkinBin::KOVA_PINButton", sizeof(KOVA_PINButton), nullptr, kova_cell_init};

ButtonClassKitClass PINButtonClass = widget_class<ButtonClassKitClass>("SkinBin::PINButton", &ButtonClassClass,
                                                                       sizeof(PINButton), [](ButtonClassKitClass& c) {
                                                                         c.Init = cell_init;
                                                                         c.ReInit = cell_reinit;
                                                                         c.Done = cell_done;
                                                                         c.Mark = cell_mark;
                                                                         c.HandleEvent = cell_handle_event;
                                                                         c.OnFocusChanged = cell_focus_changed;
                                                                         c.SetBounds = cell_set_bounds;
                                                                         c.OnSetNavUp = cell_OnSetNavUp;
                                                                         c.OnSetNavDown = cell_OnSetNavDown;
                                                                         c.OnSetNavLeft = cell_OnSetNavLeft;
                                                                         c.OnSetNavRight = cell_OnSetNavRight;
                                                                         c.OnSetCaption = cell_caption;
                                                                         c.OnSetFrameNormal = cell_frame_normal;
                                                                         c.OnSetFrameFocused = cell_frame_focused;
                                                                         c.OnSetFrameSelected = cell_frame_selected;
                                                                         c.OnSetTextColorNormal = cell_text_normal;
                                                                         c.OnSetTextColorFocused = cell_text_focused;
                                                                         c.OnSetTextColorSelected = cell_text_selected;
                                                                         c.OnSetCaptionAlignment = cell_alignment;
                                                                         c.OnSetCaptionInset = cell_inset;
                                                                       });

}  // namespace SkinBin
