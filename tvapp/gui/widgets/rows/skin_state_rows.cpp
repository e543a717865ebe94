// The second family's state and switch rows and their looks.
#include "tvapp/gui/widgets/rows/skin_state_rows.h"

#include "tvapp/gui/widgets/looks/skin_kova_row.h"
#include "tvapp/gui/widgets/rows/skin_menu_rows.h"
#include "tvapp/gui/widgets/base/widget_class.h"
#include "widget_skin.h"

namespace SkinBin {

namespace {

// An unchecked cast to the row type: T must be the class whose table the calling slot is bound in.
template <typename T>
T* row(XObject* self) {
  return static_cast<T*>(self);
}

// ---- what differs between the two looks

void show_state(SubMenuStateItem*) {}
// The shared templates below call these helpers for both row types, and the pointer type picks the
// overload. A part that a row does not have gets an empty body, as the state row has no image.
void show_state(STBSubMenuSwitchItem* r) {
  show_row_image(r->look->Image, r->look->ImageShown, r->On ? r->OnBitmap : r->OffBitmap);
}

// The state text wears the caption's colour after the focused and normal caption colours.
void follow_caption(SubMenuStateItem* r) { kit_text_set_colour(r->look->StateText, r->look->Caption->Colour); }
// The switch row has no state text, so this and its colour_state do nothing.
void follow_caption(STBSubMenuSwitchItem*) {}
// Takes the colour from reskin directly, where follow_caption reads it back from the caption.
void colour_state(SubMenuStateItem* r, uint32_t argb) { kit_text_set_colour(r->look->StateText, argb); }
void colour_state(STBSubMenuSwitchItem*, uint32_t) {}

// The caption is placed twice. First it is inset on both sides; then, below, its left edge is kept
// and its right edge moves to where the state text begins. With an inset of 10 it starts at 10 and
// ends at w - kStateTextWidth, so the inset counts on the left only.
void layout(SubMenuStateItem* r, const KitRect& bounds) {
  QuillonStateButton* look = r->look;
  // The plain view call stores the bounds; kit_set_bounds would run the class's SetBounds and come
  // straight back here. It goes first because the width and height are read from the row
  // afterwards.
  kit_view_set_bounds(r, bounds);
  const int32_t w = kit_view_width(r), h = kit_view_height(r);
  kit_view_set_bounds(look->Frame, {0, 0, w, h});
  kit_view_set_bounds(look->Caption, {r->CaptionInset, 0, w - r->CaptionInset, h});
  kit_frame_set_bitmap(look->Frame, r->focused ? r->FrameFocused : r->FrameNormal);
  // The state text is as high as the row, so its centring offset comes to 0: for h = 40, 20 - 20.
  const int32_t top = h / 2 - h / 2;
  kit_view_set_bounds(look->StateText, {w - kStateTextWidth, top, w, top + h});
  kit_view_set_bounds(look->Caption, {look->Caption->bounds.x1, top, w - kStateTextWidth, top + h});
  // Both texts start with the same font, so this acts once the caption has been given another one.
  if (look->StateText->Font != look->Caption->Font) kit_text_set_font(look->StateText, look->Caption->Font);
  kit_text_set_colour(look->StateText, look->Caption->Colour);
  // The background is fitted into the frame's inner cell, so the frame's bounds and bitmap have to
  // be settled before this.
  kova_inset_background(r, look);
}

// Two arrangements: the image at the left with the caption over the whole row, or the caption on
// top with the image centred beneath it. The image is only moved and keeps its size, so a setter
// that changes the bitmap has to run this again.
void layout(STBSubMenuSwitchItem* r, const KitRect& bounds) {
  QuillonSwitchButtonSTB* look = r->look;
  kit_view_set_bounds(r, bounds);
  const int32_t w = kit_view_width(r), h = kit_view_height(r);
  const int32_t iw = kit_view_width(look->Image), ih = kit_view_height(look->Image);
  if (!r->CaptionAbove) {
    // The image is centred vertically and may stick out: 48 high in a row of 40 gives 20 - 24 =
    // -4, that is 4 pixels over at the top and at the bottom.
    kit_view_move_to(look->Image, 8, h / 2 - ih / 2);
    kit_view_set_bounds(look->Frame, {0, 0, w, h});
    kit_view_set_bounds(look->Caption, {0, 0, w, h});
  } else {
    const int32_t cw = kit_text_width(look->Caption);
    // A row narrower than its caption is widened to the text, keeping its left edge. A row from x
    // = 20 to 120 with a text 130 wide becomes 20 to 150. kit_set_bounds runs this layout again,
    // now with w equal to cw, so the test fails and the nested call does the placing. The return
    // keeps the old width from being used after it.
    if (w < cw) {
      kit_set_bounds(r, {r->bounds.x1, r->bounds.y1, r->bounds.x1 + cw, r->bounds.y2});
      return;
    }
    const int32_t x = (w - cw) / 2;
    // The caption is exactly as wide as its text, centred, and starts 3 pixels below the top.
    kit_view_set_bounds(look->Caption, {x, 3, x + cw, 3 + kit_text_line_height(look->Caption)});
    const int32_t c = look->Caption->bounds.y2;
    // The image is centred in what is left under the caption. With h = 100, the caption's bottom
    // at 30 and an image 48 high: 30 + 35 - 24 = 41.
    kit_view_move_to(look->Image, w / 2 - iw / 2, c + (h - c) / 2 - ih / 2);
  }
  kit_frame_set_bitmap(look->Frame, r->focused ? r->FrameFocused : r->FrameNormal);
  kova_inset_background(r, look);
}

// ---- the looks' common parts (the caption, its alignment and inset and the
// navigation flags are the first family's rows')

// The background shown exactly when the frame view has a bitmap, in its inner cell.
template <typename T>
void frame_background(T* r) {
  // Reads the frame view, not the row's fields, so the bitmap must be put into the view before
  // this is called.
  const bool framed = r->look->Frame->Bitmap != nullptr;
  kit_view_show(r->look->Background, framed);
  if (framed) kova_inset_background(r, r->look);
}

// Skin by state: the focused, selected or normal set (the row colour for normal).
template <typename T>
int32_t reskin(T* r, uint8_t focused) {
  // The parent's handler runs first and its result is what the caller gets. Colour setters also
  // come through here with the unchanged focus flag, so it may run without a real focus change.
  // Callers check the look beforehand; it is used here without a test.
  const int32_t result = ::Button::ButtonClass::OnFocusChanged(r, focused);
  const Resources::Bitmap* frame = r->FrameNormal;
  uint32_t text = r->TextColorNormal, back = r->RowColor;
  // Focus wins over selection: a row that is both wears the focused set, and falls back to the
  // selected one when the focus leaves.
  if (focused) {
    frame = r->FrameFocused, text = r->TextColorFocused, back = r->ColorFocused;
  } else if (r->Selected) {
    frame = r->FrameSelected, text = r->TextColorSelected, back = r->ColorSelected;
  }
  kit_frame_set_bitmap(r->look->Frame, frame);
  kit_text_set_colour(r->look->Caption, text);
  colour_state(r, text);
  // The colour is written straight into the field, so the view has to be invalidated by hand to be
  // drawn again.
  r->look->Background->Colour = back;
  kit_view_invalidate(r->look->Background);
  frame_background(r);
  show_state(r);
  return result;
}

template <typename T>
void set_bounds(XObject* self, const KitRect* bounds) {
  T* r = row<T>(self);
  // A row without a look still takes its bounds; there is just nothing to lay out inside it.
  if (r->look) {
    layout(r, *bounds);
  } else {
    kit_view_set_bounds(r, *bounds);
  }
}

template <typename T>
int32_t focus_changed(XObject* self, uint8_t focused) {
  T* r = row<T>(self);
  // reskin calls the parent's handler itself, so the parent is called directly only when there is
  // no look; doing both would run it twice.
  if (r->look) return reskin(r, focused);
  return ::Button::ButtonClass::OnFocusChanged(self, focused);
}

// The selected and focused background colours re-skin the row.
template <typename T>
void color_selected(XObject* self, uint32_t v) {
  // The parent's setter goes first because reskin reads the colour back from the row.
  ButtonClassClass.OnSetColorSelected(self, v);
  T* r = row<T>(self);
  // The full reskin decides whether the new colour shows: it stays unseen on a row that is focused
  // or not selected.
  if (r->look) reskin(r, r->focused);
}
template <typename T>
void color_focused(XObject* self, uint32_t v) {
  ButtonClassClass.OnSetColorFocused(self, v);
  T* r = row<T>(self);
  if (r->look) reskin(r, r->focused);
}

// The normal frame is shown unless the row is selected; the selected one while it is.
template <typename T>
void frame_normal(XObject* self, const Resources::Bitmap* v) {
  ButtonClassClass.OnSetFrameNormal(self, v);
  T* r = row<T>(self);
  // A selected row keeps its selected frame; the new normal one is stored and picked up by a later
  // reskin.
  if (!r->look || r->Selected) return;
  kit_frame_set_bitmap(r->look->Frame, v);
  // A null bitmap is a valid frame and hides the background too.
  frame_background(r);
}
template <typename T>
void frame_focused(XObject* self, const Resources::Bitmap* v) {
  // Nothing is redrawn here. The stored frame comes into view with the next focus change or
  // layout, which both read FrameFocused.
  ButtonClassClass.OnSetFrameFocused(self, v);
}
template <typename T>
void frame_selected(XObject* self, const Resources::Bitmap* v) {
  ButtonClassClass.OnSetFrameSelected(self, v);
  T* r = row<T>(self);
  // The mirror of frame_normal: on a row that is not selected the bitmap is only stored.
  if (!r->look || !r->Selected) return;
  kit_frame_set_bitmap(r->look->Frame, v);
  frame_background(r);
}

// A caption colour colours the caption at once, whatever the state.
template <typename T>
void text_focused(XObject* self, uint32_t v) {
  ButtonClassClass.OnSetTextColorFocused(self, v);
  T* r = row<T>(self);
  if (!r->look) return;
  kit_text_set_colour(r->look->Caption, v);
  // For the switch row this picks the empty overload, so only its caption changes.
  follow_caption(r);
}
template <typename T>
void text_normal(XObject* self, uint32_t v) {
  ButtonClassClass.OnSetTextColorNormal(self, v);
  T* r = row<T>(self);
  if (!r->look) return;
  kit_text_set_colour(r->look->Caption, v);
  follow_caption(r);
}
template <typename T>
void text_selected(XObject* self, uint32_t v) {
  ButtonClassClass.OnSetTextColorSelected(self, v);
  T* r = row<T>(self);
  // The state text is not updated with it; it takes the caption's colour at the next layout, or
  // its own from the next reskin.
  if (r->look) kit_text_set_colour(r->look->Caption, v);
}

// The look parts of a row class, bound to the class's own members of those
// names (each runs the body above for its class).
template <typename T>
constexpr void define_row(ButtonClassKitClass& c) {
  // T must have a static member of each name used here. The slots for the right navigation flag,
  // the normal colour and the caption mode are not touched, so c keeps what it already holds for
  // them; these rows use RowColor as their normal background.
  c.SetBounds = T::SetBounds;
  c.OnFocusChanged = T::OnFocusChanged;
  c.OnSetNavUp = T::OnSetNavUp;
  c.OnSetNavDown = T::OnSetNavDown;
  c.OnSetNavLeft = T::OnSetNavLeft;
  c.OnSetColorSelected = T::OnSetColorSelected;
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
}

// ---- the looks' Init

// Background and frame as both looks set them up.
void background_and_frame(KOVA_Button* look) {
  // Hidden to begin with; frame_background shows it once a reskin finds a bitmap in the frame
  // view.
  kit_view_show(look->Background, 0);
  look->Background->Blend = 0;
  kit_view_set_bounds(look->Background, {40, 0, 140, 100});
  look->Background->Colour = 0xFF6D6D6D;
  // Goes into the view only, not into the row's FrameNormal, so it lasts until the next layout or
  // reskin chooses a frame from the row's fields.
  kit_frame_set_bitmap(look->Frame, &kSkinStateFrame);
  kit_frame_set_centre(look->Frame, 1);
  kit_view_set_bounds(look->Frame, {0, 0, 160, 40});
}

// "Text" is a filler that stays until the row is given a caption or a state text.
void one_line(Views::Text* t, const KitRect& at, uint32_t align) {
  kit_view_set_bounds(t, at);
  kit_text_set_font(t, &kSkinBold23);
  kit_text_set(t, kit_string_c("Text"));
  kit_text_set_align(t, align, 1);
  kit_text_set_shorten(t, 1);
}

// Each list ends with a null class; a new look has to be added before that entry.
const LookEntry kStateLooks[] = {{0, &QuillonStateButtonClass}, {0, nullptr}};
const LookEntry kSwitchLooks[] = {{0, &QuillonSwitchButtonSTBClass}, {0, nullptr}};

}  // namespace

void QuillonStateButton::Init(XObject* self, XObject*) {
  SubMenuStateItem* r = row<SubMenuStateItem>(self);
  QuillonStateButton* look = r->look;
  look->Background = kit_rectangle(r, {0, 0, 0, 0}, 0);
  look->Frame = kit_frame_view(r, {0, 0, 0, 0}, nullptr);
  look->Caption = kit_text_view(r, {0, 0, 0, 0}, nullptr, nullptr);
  look->StateText = kit_text_view(r, {0, 0, 0, 0}, nullptr, nullptr);
  // Runs the row's layout, which uses all four views, so they are created first.
  kit_set_bounds(r, {0, 0, 160, 40});
  // This and the other colour setters each reskin the row through its class slots, so the views
  // and the look pointer must be in place.
  r->SetColorSelected(0xFF6D6D6D);
  r->SetColorFocused(0xFF6D6D6D);
  r->SetFrameFocused(&kSkinStateFocusFrame);
  r->OnSetRowColor(0xFF6D6D6D);
  // Comes after the setters because their reskins change the background's colour and visibility
  // and the frame's bitmap, which this sets to the starting state.
  background_and_frame(look);
  one_line(look->Caption, {10, 10, 80, 30}, 0);
  one_line(look->StateText, {80, 10, 150, 30}, 0);
}

const LookClass QuillonStateButtonClass = {"SkinBin::QuillonStateButton", sizeof(QuillonStateButton), nullptr,
                                           QuillonStateButton::Init};

// Follows the same order as the state row's look: create the views, set the bounds, run the row's
// setters, then set the views' starting state.
void QuillonSwitchButtonSTB::Init(XObject* self, XObject*) {
  STBSubMenuSwitchItem* r = row<STBSubMenuSwitchItem>(self);
  QuillonSwitchButtonSTB* look = r->look;
  look->Background = kit_rectangle(r, {0, 0, 0, 0}, 0);
  look->Frame = kit_frame_view(r, {0, 0, 0, 0}, nullptr);
  look->Caption = kit_text_view(r, {0, 0, 0, 0}, nullptr, nullptr);
  look->Image = kit_image(r, {0, 0, 0, 0}, nullptr);
  kit_set_bounds(r, {0, 0, 160, 40});
  r->SetColorSelected(0xFF6D6D6D);
  r->OnSetRowColor(0xFF6D6D6D);
  r->SetFrameFocused(&kSkinStateFocusFrame);
  r->SetColorFocused(0xFF6D6D6D);
  background_and_frame(look);
  one_line(look->Caption, {10, 10, 110, 30}, 1);
  kit_text_set_auto_size(look->Caption, 1);
  kit_view_set_bounds(look->Image, {100, 0, 148, 48});
  // Shown last, because the reskins caused by the setters above run show_state, which would
  // replace it with the row's own on or off bitmap.
  show_row_image(look->Image, look->ImageShown, &kSkinSwitchImage);
}

const LookClass QuillonSwitchButtonSTBClass = {"SkinBin::QuillonSwitchButtonSTB", sizeof(QuillonSwitchButtonSTB),
                                               nullptr, QuillonSwitchButtonSTB::Init};

void SubMenuStateItem::Init(XObject* self) {
  SubMenuStateItem* r = row<SubMenuStateItem>(self);
  // Set before the look is created: the first setter in the look's Init already reskins the row,
  // and an unselected, unfocused row reads RowColor for its background.
  r->RowColor = 0xFF6D6D6D;
  create_look(r, r->look, kStateLooks);
}

void SubMenuStateItem::Done(XObject* self) {
  SubMenuStateItem* r = row<SubMenuStateItem>(self);
  destroy_look(r, r->look);
  r->StateText = nullptr;
}

// The state string is marked apart from the look, since the row may hold one without having a
// look.
void SubMenuStateItem::Mark(XObject* self) {
  kit_mark(row<SubMenuStateItem>(self)->StateText);
  mark_look(self, row<SubMenuStateItem>(self)->look);
}

void SubMenuStateItem::ReInit(XObject* self) { reinit_look(self, row<SubMenuStateItem>(self)->look); }

// The template argument also selects the layout, through the row pointer's type.
void SubMenuStateItem::SetBounds(XObject* self, const KitRect* r) { set_bounds<SubMenuStateItem>(self, r); }
int32_t SubMenuStateItem::OnFocusChanged(XObject* self, uint8_t focused) {
  return focus_changed<SubMenuStateItem>(self, focused);
}
void SubMenuStateItem::OnSetNavUp(XObject* self, uint8_t on) { kova_row::SetNavUp<SubMenuStateItem>(self, on); }
void SubMenuStateItem::OnSetNavDown(XObject* self, uint8_t on) { kova_row::SetNavDown<SubMenuStateItem>(self, on); }
void SubMenuStateItem::OnSetNavLeft(XObject* self, uint8_t on) { kova_row::SetNavLeft<SubMenuStateItem>(self, on); }
void SubMenuStateItem::OnSetColorSelected(XObject* self, uint32_t v) { color_selected<SubMenuStateItem>(self, v); }
void SubMenuStateItem::OnSetColorFocused(XObject* self, uint32_t v) { color_focused<SubMenuStateItem>(self, v); }
void SubMenuStateItem::OnSetCaption(XObject* self, Core::String* v) { kova_row::caption<SubMenuStateItem>(self, v); }
void SubMenuStateItem::OnSetFrameNormal(XObject* self, const Resources::Bitmap* v) {
  frame_normal<SubMenuStateItem>(self, v);
}
void SubMenuStateItem::OnSetFrameFocused(XObject* self, const Resources::Bitmap* v) {
  frame_focused<SubMenuStateItem>(self, v);
}
void SubMenuStateItem::OnSetFrameSelected(XObject* self, const Resources::Bitmap* v) {
  frame_selected<SubMenuStateItem>(self, v);
}
void SubMenuStateItem::OnSetTextColorFocused(XObject* self, uint32_t v) { text_focused<SubMenuStateItem>(self, v); }
void SubMenuStateItem::OnSetTextColorNormal(XObject* self, uint32_t v) { text_normal<SubMenuStateItem>(self, v); }
void SubMenuStateItem::OnSetTextColorSelected(XObject* self, uint32_t v) { text_selected<SubMenuStateItem>(self, v); }
void SubMenuStateItem::OnSetCaptionAlignment(XObject* self, uint16_t v) {
  kova_row::alignment<SubMenuStateItem>(self, v);
}
void SubMenuStateItem::OnSetCaptionInset(XObject* self, int32_t v) { kova_row::inset<SubMenuStateItem>(self, v); }

ButtonClassKitClass SubMenuStateItemClass = widget_class<ButtonClassKitClass>(
    "SkinBin::SubMenuStateItem", &ButtonClassClass, sizeof(SubMenuStateItem), [](ButtonClassKitClass& c) {
      c.Init = SubMenuStateItem::Init;
      c.Done = SubMenuStateItem::Done;
      c.Mark = SubMenuStateItem::Mark;
      c.ReInit = SubMenuStateItem::ReInit;
      define_row<SubMenuStateItem>(c);
    });

void STBSubMenuSwitchItem::Init(XObject* self) {
  STBSubMenuSwitchItem* r = row<STBSubMenuSwitchItem>(self);
  // Needed before create_look for the same reason as in the state row.
  r->RowColor = 0xFF6D6D6D;
  create_look(r, r->look, kSwitchLooks);
}

void STBSubMenuSwitchItem::Done(XObject* self) { destroy_look(self, row<STBSubMenuSwitchItem>(self)->look); }

// Only the look is marked; the on and off bitmaps are constant resources and not marked by the
// row.
void STBSubMenuSwitchItem::Mark(XObject* self) { mark_look(self, row<STBSubMenuSwitchItem>(self)->look); }

void STBSubMenuSwitchItem::ReInit(XObject* self) { reinit_look(self, row<STBSubMenuSwitchItem>(self)->look); }

void STBSubMenuSwitchItem::SetBounds(XObject* self, const KitRect* r) { set_bounds<STBSubMenuSwitchItem>(self, r); }
int32_t STBSubMenuSwitchItem::OnFocusChanged(XObject* self, uint8_t focused) {
  return focus_changed<STBSubMenuSwitchItem>(self, focused);
}
void STBSubMenuSwitchItem::OnSetNavUp(XObject* self, uint8_t on) { kova_row::SetNavUp<STBSubMenuSwitchItem>(self, on); }
void STBSubMenuSwitchItem::OnSetNavDown(XObject* self, uint8_t on) {
  kova_row::SetNavDown<STBSubMenuSwitchItem>(self, on);
}
void STBSubMenuSwitchItem::OnSetNavLeft(XObject* self, uint8_t on) {
  kova_row::SetNavLeft<STBSubMenuSwitchItem>(self, on);
}
void STBSubMenuSwitchItem::OnSetColorSelected(XObject* self, uint32_t v) {
  color_selected<STBSubMenuSwitchItem>(self, v);
}
void STBSubMenuSwitchItem::OnSetColorFocused(XObject* self, uint32_t v) {
  color_focused<STBSubMenuSwitchItem>(self, v);
}
void STBSubMenuSwitchItem::OnSetCaption(XObject* self, Core::String* v) {
  kova_row::caption<STBSubMenuSwitchItem>(self, v);
}
void STBSubMenuSwitchItem::OnSetFrameNormal(XObject* self, const Resources::Bitmap* v) {
  frame_normal<STBSubMenuSwitchItem>(self, v);
}
void STBSubMenuSwitchItem::OnSetFrameFocused(XObject* self, const Resources::Bitmap* v) {
  frame_focused<STBSubMenuSwitchItem>(self, v);
}
void STBSubMenuSwitchItem::OnSetFrameSelected(XObject* self, const Resources::Bitmap* v) {
  frame_selected<STBSubMenuSwitchItem>(self, v);
}
void STBSubMenuSwitchItem::OnSetTextColorFocused(XObject* self, uint32_t v) {
  text_focused<STBSubMenuSwitchItem>(self, v);
}
void STBSubMenuSwitchItem::OnSetTextColorNormal(XObject* self, uint32_t v) {
  text_normal<STBSubMenuSwitchItem>(self, v);
}
void STBSubMenuSwitchItem::OnSetTextColorSelected(XObject* self, uint32_t v) {
  text_selected<STBSubMenuSwitchItem>(self, v);
}
void STBSubMenuSwitchItem::OnSetCaptionAlignment(XObject* self, uint16_t v) {
  kova_row::alignment<STBSubMenuSwitchItem>(self, v);
}
void STBSubMenuSwitchItem::OnSetCaptionInset(XObject* self, int32_t v) {
  kova_row::inset<STBSubMenuSwitchItem>(self, v);
}

ButtonClassKitClass STBSubMenuSwitchItemClass = widget_class<ButtonClassKitClass>(
    "SkinBin::STBSubMenuSwitchItem", &ButtonClassClass, sizeof(STBSubMenuSwitchItem), [](ButtonClassKitClass& c) {
      c.Init = STBSubMenuSwitchItem::Init;
      c.Done = STBSubMenuSwitchItem::Done;
      c.Mark = STBSubMenuSwitchItem::Mark;
      c.ReInit = STBSubMenuSwitchItem::ReInit;
      define_row<STBSubMenuSwitchItem>(c);
    });

// RowColor is the background of a row neither focused nor selected. In the other two states reskin
// keeps their colour, and the new one appears when the row returns to normal.
void SubMenuStateItem::OnSetRowColor(uint32_t argb) {
  RowColor = argb;
  if (look) reskin(this, focused);
}

// Kept even without a look. No new layout is needed, since the state text's width is fixed and
// does not depend on the string.
void SubMenuStateItem::OnSetStateText(Core::String* text) {
  StateText = text;
  if (look) kit_text_set(look->StateText, text);
}

// The bitmap given is shown at once without looking at On; the next OnSetOn or reskin chooses
// between the two by On.
void STBSubMenuSwitchItem::OnSetOnBitmap(const Resources::Bitmap* bitmap) {
  OnBitmap = bitmap;
  if (look) show_row_image(look->Image, look->ImageShown, bitmap);
  // Handing the row its own bounds runs the layout again, because the new image may differ in size
  // and has to be centred anew. The image is changed first so that the layout measures the new
  // one.
  kit_set_bounds(this, bounds);
}

void STBSubMenuSwitchItem::OnSetOffBitmap(const Resources::Bitmap* bitmap) {
  OffBitmap = bitmap;
  if (look) show_row_image(look->Image, look->ImageShown, bitmap);
  kit_set_bounds(this, bounds);
}

// On is stored before show_state, which reads it to choose the bitmap. The layout follows, as the
// two bitmaps may differ in size.
void STBSubMenuSwitchItem::OnSetOn(uint8_t on) {
  On = on;
  if (look) show_state(this);
  kit_set_bounds(this, bounds);
}

void STBSubMenuSwitchItem::OnSetRowColor(uint32_t argb) {
  RowColor = argb;
  if (look) reskin(this, focused);
}

// The layout reads CaptionAbove, so running it again with the same bounds switches the
// arrangement. A row widened to fit its caption stays that wide when this is turned off, as its
// present bounds are handed back.
void STBSubMenuSwitchItem::OnSetCaptionAbove(uint8_t above) {
  CaptionAbove = above;
  kit_set_bounds(this, bounds);
}

}  // namespace SkinBin
