// The slider settings row and its look.
#include "tvapp/gui/widgets/rows/skin_slider_row.h"

#include <cstdio>

#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/widgets/looks/skin_kova_row.h"
#include "tvapp/gui/widgets/base/widget_class.h"
#include "widget_skin.h"

namespace SkinBin {

namespace {

// Unchecked downcast: a caller may pass only an object that is a SubMenuItemSlider. The class
// slots and the two slider slots below keep to this, since both slots are made with the row as
// receiver.
SubMenuItemSlider* as_row(XObject* self) { return static_cast<SubMenuItemSlider*>(self); }

// The longest int32_t, -2147483648, takes 11 characters and a terminator, so 16 bytes never cut
// the number short.
Core::String* decimal(int32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", static_cast<int>(v));
  return kit_string_c(text);
}

// The value view wears the caption's font and colour.
void follow_caption(KOVA_SubMenuItemSlider* look) {
  if (look->ValueView->Font != look->Caption->Font) kit_text_set_font(look->ValueView, look->Caption->Font);
  kit_text_set_colour(look->ValueView, look->Caption->Colour);
}

// The slider keeps its own height and is centred vertically, 120 pixels wide and ending 40 pixels
// before the right edge, 6 before the value view. For a 250 x 30 row and a slider 22 high: value
// view {216, 0, 250, 30}, top = 15 - 11 = 4, slider {90, 4, 210, 26}. A row narrower than 160 puts
// the slider's left edge below zero.
void layout(SubMenuItemSlider* r, const KitRect& bounds) {
  KOVA_SubMenuItemSlider* look = r->look;
  // The shared layout goes first, so the width and height read next are those the row has after
  // it.
  kova_layout(r, look, bounds);
  const int32_t w = kit_view_width(r), h = kit_view_height(r);
  kit_view_set_bounds(look->ValueView, {w - kSliderRowValueWidth, 0, w, h});
  const int32_t sh = kit_view_height(look->RowSlider);
  const int32_t top = h / 2 - sh / 2;
  kit_set_bounds(look->RowSlider, {w - 160, top, w - 40, top + sh});
  // The look's Init gives the value view no font of its own; it gets the caption's here, on the
  // first layout.
  follow_caption(look);
}

// There is no follow_caption here, so a focus change may recolour the caption while the value view
// keeps its colour.
int32_t refocus(SubMenuItemSlider* r, uint8_t focused) { return kova_focus_changed(r, r->look, focused); }

// The slider's value, shown and sent on.
void on_slider_value(XObject* receiver, XObject*) {
  // The text and CurrentValue are updated before the signals go out, so a handler of OnValue or
  // OnValue2 already reads the new number from the row. Value is left alone: it holds what
  // OnSetValue was last given.
  SubMenuItemSlider* r = as_row(receiver);
  if (!r->look) return;
  const int32_t v = r->look->RowSlider->Value;
  r->OnSetValueText(decimal(v));
  r->CurrentValue = v;
  kit_raise(r->OnValue, r);
  kit_raise(r->OnValue2, r);
}

// OK on the focused slider arrives here and only ends editing; the row's own OnActivate is not
// raised.
void on_slider_activated(XObject* receiver, XObject*) { as_row(receiver)->OnSetEditing(0); }

const LookEntry kSliderRowLooks[] = {{0, &KOVA_SubMenuItemSliderClass}, {0, nullptr}};

// After the focused or the normal caption colour, the value view takes the caption's.
template <void (*Part)(XObject*, uint32_t)>
void text_colour_followed(XObject* self, uint32_t v) {
  // The shared setter must run first because it may recolour the caption; copying before it would
  // give the value view the old colour.
  Part(self, v);
  if (as_row(self)->look) follow_caption(as_row(self)->look);
}

}  // namespace

// The row's look pointer is read here, so it must already be stored when this runs. The row is the
// receiver of the slider's slots as well as the owner of the views.
void KOVA_SubMenuItemSlider::Init(XObject* self, XObject*) {
  SubMenuItemSlider* r = as_row(self);
  KOVA_SubMenuItemSlider* look = r->look;
  look->Background = kit_rectangle(r, {0, 0, 0, 0}, 0);
  look->Frame = kit_frame_view(r, {0, 0, 0, 0}, nullptr);
  look->Caption = kit_multiline_view(r, {0, 0, 0, 0}, nullptr, nullptr);
  look->ValueView = kit_text_view(r, {0, 0, 0, 0}, nullptr, nullptr);
  look->RowSlider = static_cast<Slider*>(kit_new(&SliderClass, r));
  // Setting the row's bounds runs its layout, which touches the value view and the slider, so they
  // have to exist by now. The bounds given to those two further down last only until the next
  // layout.
  kit_set_bounds(r, {0, 0, 270, 30});
  kit_view_show(look->Background, 0);
  look->Background->Blend = 0;
  kit_view_set_bounds(look->Background, {40, 0, 140, 100});
  look->Background->Colour = 0xFFFFC200;
  kit_frame_set_centre(look->Frame, 0);
  skin_bar_above_frame(look->Background, look->Frame);
  kit_view_set_bounds(look->Frame, {0, 0, 230, 60});
  Views::Text* caption = look->Caption;
  kit_view_set_bounds(caption, {0, 0, 210, 50});
  kit_text_set_font(caption, &kSkinBold23);
  kit_text_set(caption, kit_string_c("Text"));
  kit_text_set_align(caption, caption->Align, 1);
  Views::Text* value = look->ValueView;
  kit_view_set_bounds(value, {210, -2, 360, 30});
  kit_text_set(value, kit_string_c("Value"));
  kit_text_set_align(value, 0, 1);
  kit_text_set_shorten(value, 1);
  Slider* s = look->RowSlider;
  kit_set_bounds(s, {90, 0, 245, 22});
  s->SetMaxValue(50);
  s->SetValue(0);
  s->SetThumbVisible(0);
  // Connected after the starting range and value are set, so those do not reach on_slider_value
  // and the text stays "Value" until a real value comes.
  s->OnValue = kit_slot(r, on_slider_value);
  s->OnActivate = kit_slot(r, on_slider_activated);
  s->OnSetFillBitmap(&kSkinRowSliderFill);
  s->OnSetBarInsets(4, 5);
  s->OnSetIconOffset(4, 5);
  s->OnSetStyle(1);
}

const LookClass KOVA_SubMenuItemSliderClass = {"SkinBin::KOVA_SubMenuItemSlider", sizeof(KOVA_SubMenuItemSlider),
                                               nullptr, KOVA_SubMenuItemSlider::Init};

// Returning 1 marks the key as handled, so Up and Down cannot move the focus away while the slider
// is being edited. Key releases, other keys and a row not being edited go to the parent class.
int32_t SubMenuItemSlider::HandleEvent(XObject* self, XObject* event) {
  auto* key = kit_as<Core::KeyEvent>(event, Core::KeyEventClass);
  if (key && key->Down && (key->Code == kKeyUp || key->Code == kKeyDown) && as_row(self)->Editing) return 1;
  return ::Button::ButtonClass::HandleEvent(self, event);
}

void SubMenuItemSlider::OnSetTextColorFocused(XObject* self, uint32_t argb) {
  text_colour_followed<kova_row::SetTextColorFocused<SubMenuItemSlider>>(self, argb);
}
void SubMenuItemSlider::OnSetTextColorNormal(XObject* self, uint32_t argb) {
  text_colour_followed<kova_row::SetTextColorNormal<SubMenuItemSlider>>(self, argb);
}

// The look's Init writes "Value" into its view itself and does not read ValueText, so the two
// strings have to be kept alike.
void SubMenuItemSlider::Init(XObject* self) {
  SubMenuItemSlider* r = as_row(self);
  r->ValueText = kit_string_c("Value");
  create_look(r, r->look, kSliderRowLooks);
}

void SubMenuItemSlider::Done(XObject* self) {
  SubMenuItemSlider* r = as_row(self);
  r->ValueText = nullptr;
  destroy_look(r, r->look);
}

void SubMenuItemSlider::ReInit(XObject* self) { reinit_look(self, as_row(self)->look); }

// The slot receivers and the value string are held by the row; a new field that holds a kit object
// needs its own mark here.
void SubMenuItemSlider::Mark(XObject* self) {
  SubMenuItemSlider* r = as_row(self);
  kit_mark(r->OnValue.receiver);
  kit_mark(r->OnValue2.receiver);
  kit_mark(r->ValueText);
  mark_look(self, r->look);
}

void SubMenuItemSlider::SetBounds(XObject* self, const KitRect* r) {
  kova_row::set_bounds<SubMenuItemSlider, layout>(self, r);
}
int32_t SubMenuItemSlider::OnFocusChanged(XObject* self, uint8_t focused) {
  return kova_row::focus_changed<SubMenuItemSlider, refocus>(self, focused);
}
void SubMenuItemSlider::OnSetNavUp(XObject* self, uint8_t on) { kova_row::SetNavUp<SubMenuItemSlider>(self, on); }
void SubMenuItemSlider::OnSetNavDown(XObject* self, uint8_t on) { kova_row::SetNavDown<SubMenuItemSlider>(self, on); }
void SubMenuItemSlider::OnSetNavLeft(XObject* self, uint8_t on) { kova_row::SetNavLeft<SubMenuItemSlider>(self, on); }
void SubMenuItemSlider::OnSetNavRight(XObject* self, uint8_t on) { kova_row::SetNavRight<SubMenuItemSlider>(self, on); }
void SubMenuItemSlider::OnSetColorSelected(XObject* self, uint32_t v) {
  kova_row::SetColorSelected<SubMenuItemSlider>(self, v);
}
void SubMenuItemSlider::OnSetColorNormal(XObject* self, uint32_t v) {
  kova_row::SetColorNormal<SubMenuItemSlider>(self, v);
}
void SubMenuItemSlider::OnSetColorFocused(XObject* self, uint32_t v) {
  kova_row::SetColorFocused<SubMenuItemSlider>(self, v);
}
void SubMenuItemSlider::OnSetCaption(XObject* self, Core::String* v) { kova_row::caption<SubMenuItemSlider>(self, v); }
void SubMenuItemSlider::OnSetFrameNormal(XObject* self, const Resources::Bitmap* v) {
  kova_row::SetFrameNormal<SubMenuItemSlider>(self, v);
}
void SubMenuItemSlider::OnSetFrameFocused(XObject* self, const Resources::Bitmap* v) {
  kova_row::SetFrameFocused<SubMenuItemSlider>(self, v);
}
void SubMenuItemSlider::OnSetFrameSelected(XObject* self, const Resources::Bitmap* v) {
  kova_row::SetFrameSelected<SubMenuItemSlider>(self, v);
}
// Runs the shared body alone, without follow_caption, unlike the focused and normal text colours.
void SubMenuItemSlider::OnSetTextColorSelected(XObject* self, uint32_t v) {
  kova_row::SetTextColorSelected<SubMenuItemSlider>(self, v);
}
void SubMenuItemSlider::OnSetCaptionAlignment(XObject* self, uint16_t v) {
  kova_row::alignment<SubMenuItemSlider>(self, v);
}
void SubMenuItemSlider::OnSetCaptionInset(XObject* self, int32_t v) { kova_row::inset<SubMenuItemSlider>(self, v); }
void SubMenuItemSlider::OnSetCaptionMode(XObject* self, uint8_t v) { kova_row::mode<SubMenuItemSlider>(self, v); }

// A static member takes effect only once it is bound in this table, either by hand here or through
// kova_row::define.
ButtonClassKitClass SubMenuItemSliderClass = widget_class<ButtonClassKitClass>(
    "SkinBin::SubMenuItemSlider", &ButtonClassClass, sizeof(SubMenuItemSlider), [](ButtonClassKitClass& c) {
      c.Init = SubMenuItemSlider::Init;
      c.Done = SubMenuItemSlider::Done;
      c.ReInit = SubMenuItemSlider::ReInit;
      c.Mark = SubMenuItemSlider::Mark;
      c.HandleEvent = SubMenuItemSlider::HandleEvent;
      kova_row::define<SubMenuItemSlider>(c, true, true);
    });

void SubMenuItemSlider::OnSetValueText(Core::String* text) {
  ValueText = text;
  if (look) kit_text_set(look->ValueView, text);
}

// Set the limits before the value. With the look's starting maximum of 50, a value of 80 leaves
// the slider at 50 while the text says "80", and raising the maximum later does not move the
// slider up.
void SubMenuItemSlider::OnSetValue(int32_t v) {
  Value = v;
  if (!look) return;
  look->RowSlider->SetValue(v);
  // Written after SetValue on purpose: if the slider reports during that call, on_slider_value has
  // stored its clamped number, and these two lines put the given one back.
  CurrentValue = v;
  OnSetValueText(decimal(v));
}

// Editing is stored even without a look, and HandleEvent reads it. A null group focus takes the
// focus off the slider, so keys reach the row again. The frame and navigator are optional and are
// hidden only if set.
void SubMenuItemSlider::OnSetEditing(uint8_t editing) {
  Editing = editing;
  if (!look) return;
  const uint32_t colour = editing ? kSliderRowEditing : 0xFFFFFFFF;
  kit_group_focus(this, editing ? look->RowSlider : nullptr);
  kit_text_set_colour(look->Caption, colour);
  kit_text_set_colour(look->ValueView, colour);
  if (FocusFrame) kit_view_show(FocusFrame, !editing);
  if (Navigator) kit_view_show(Navigator, !editing);
}

// Works as OnSetMaxValue does, for the lower limit.
void SubMenuItemSlider::OnSetMinValue(int32_t v) {
  Minimum = v;
  if (!look) return;
  look->RowSlider->SetMinValue(v);
  look->RowSlider->SetValue(look->RowSlider->Value);
}

// Setting the slider's own value again makes it clamp to the new limit, so the limit has to go in
// first. A slider at 80 given a maximum of 60 drops to 60 and reports it, which updates the text
// and CurrentValue and raises both signals; the row's Value stays 80.
void SubMenuItemSlider::OnSetMaxValue(int32_t v) {
  Maximum = v;
  if (!look) return;
  look->RowSlider->SetMaxValue(v);
  look->RowSlider->SetValue(look->RowSlider->Value);
}

}  // namespace SkinBin
