// The entry button and its look.
#include "tvapp/gui/widgets/looks/skin_entry_button.h"

#include "tvapp/gui/widgets/base/widget_class.h"
#include "widget_skin.h"
#include "widget_value_skin.h"

namespace SkinBin {

namespace {

using Base = ButtonClassKitClass;

EntryButton* as_entry(XObject* self) { return static_cast<EntryButton*>(self); }

// The inherited (storing) body of a property, when there is no look.
template <typename F>
F inherited(F Base::* op) {
  return ButtonClassClass.*op;
}

// ---- SkinBin::QuillonEntryButton

void quillon_init(XObject* self, XObject*) {
  EntryButton* b = as_entry(self);
  QuillonEntryButton* look = b->look;
  field_make_views(b, look);
  kit_set_bounds(b, {0, 0, 160, 40});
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
  kit_view_set_bounds(look->Frame, {0, 0, 320, 30});
  Views::Text* c = look->Caption;
  kit_view_set_bounds(c, {0, 0, 210, 50});
  kit_text_set_font(c, &kSkinBold23);
  kit_text_set(c, kit_string_c("Text"));
  kit_text_set_align(c, 0, 1);
}

const LookEntry kEntryLooks[] = {{0, &QuillonEntryButtonClass}, {0, nullptr}};

// ---- SkinBin::EntryButton: the look's part when there is a look, else the inherited body.

void entry_init(XObject* self) { create_look(self, as_entry(self)->look, kEntryLooks); }
void entry_done(XObject* self) { destroy_look(self, as_entry(self)->look); }
void entry_reinit(XObject* self) { reinit_look(self, as_entry(self)->look); }
void entry_mark(XObject* self) { mark_look(self, as_entry(self)->look); }

void entry_set_bounds(XObject* self, const KitRect* r) {
  EntryButton* b = as_entry(self);
  if (b->look) {
    field_layout(b, b->look, *r);
  } else {
    kit_view_set_bounds(b, *r);
  }
}

int32_t entry_focus_changed(XObject* self, uint8_t focused) {
  EntryButton* b = as_entry(self);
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

#define ENTRY_NAV(name, field, setter)                                         \
  void entry_##name(XObject* self, uint8_t on) {                               \
    EntryButton* b = as_entry(self);                                           \
    ::Button::ButtonClass::name(self, on);                                     \
    if (b->look) field_nav(b, &::Navigator::NavigatorClass::setter, b->field); \
  }
ENTRY_NAV(OnSetNavUp, UpArrow, SetUpArrow)
ENTRY_NAV(OnSetNavDown, DownArrow, SetDownArrow)
ENTRY_NAV(OnSetNavLeft, LeftArrow, SetLeftArrow)
ENTRY_NAV(OnSetNavRight, RightArrow, SetRightArrow)
#undef ENTRY_NAV

void entry_caption(XObject* self, Core::String* v) {
  inherited (&Base::OnSetCaption)(self, v);
  if (as_entry(self)->look) kit_text_set(as_entry(self)->look->Caption, v);
}

template <void (*Base::*op)(XObject*, const Resources::Bitmap*)>
void entry_frame(XObject* self, const Resources::Bitmap* v) {
  inherited(op)(self, v);
  if (as_entry(self)->look) kit_frame_set_bitmap(as_entry(self)->look->Frame, v);
}

template <void (*Base::*op)(XObject*, uint32_t)>
void entry_caption_colour(XObject* self, uint32_t v) {
  inherited(op)(self, v);
  EntryButton* b = as_entry(self);
  if (b->look) kit_text_set_colour(b->look->Caption, b->TextColorNormal);
}

void entry_alignment(XObject* self, uint16_t v) {
  inherited (&Base::OnSetCaptionAlignment)(self, v);
  EntryButton* b = as_entry(self);
  if (b->look) kit_text_set_align(b->look->Caption, v, b->look->Caption->VAlign);
}

void entry_inset(XObject* self, int32_t v) {
  inherited (&Base::OnSetCaptionInset)(self, v);
  EntryButton* b = as_entry(self);
  if (b->look) kit_set_bounds(b, b->bounds);
}

}  // namespace

const LookClass QuillonEntryButtonClass = {"SkinBin::QuillonEntryButton", sizeof(QuillonEntryButton), nullptr,
                                           quillon_init};

int32_t EntryButton::HandleEvent(XObject* self, XObject* event) {
  if (kit_owner(self)) return kit_pass_to_owner(self, event);
  return ::Button::ButtonClass::HandleEvent(self, event);
}

ButtonClassKitClass EntryButtonClass =
    widget_class<ButtonClassKitClass>("SkinBin::EntryButton", &ButtonClassClass, sizeof(EntryButton), [](Base& c) {
      c.Init = entry_init;
      c.ReInit = entry_reinit;
      c.Done = entry_done;
      c.Mark = entry_mark;
      c.HandleEvent = EntryButton::HandleEvent;
      c.OnFocusChanged = entry_focus_changed;
      c.SetBounds = entry_set_bounds;
      c.OnSetNavUp = entry_OnSetNavUp;
      c.OnSetNavDown = entry_OnSetNavDown;
      c.OnSetNavLeft = entry_OnSetNavLeft;
      c.OnSetNavRight = entry_OnSetNavRight;
      c.OnSetCaption = entry_caption;
      c.OnSetFrameNormal = entry_frame<&Base::OnSetFrameNormal>;
      c.OnSetFrameFocused = entry_frame<&Base::OnSetFrameFocused>;
      c.OnSetFrameSelected = entry_frame<&Base::OnSetFrameSelected>;
      c.OnSetTextColorFocused = entry_caption_colour<&Base::OnSetTextColorFocused>;
      c.OnSetTextColorNormal = entry_caption_colour<&Base::OnSetTextColorNormal>;
      c.OnSetTextColorSelected = entry_caption_colour<&Base::OnSetTextColorSelected>;
      c.OnSetCaptionAlignment = entry_alignment;
      c.OnSetCaptionInset = entry_inset;
    });

}  // namespace SkinBin
