// The toolbar and colour buttons with their looks.
#include "tvapp/gui/widgets/media/skin_media_buttons.h"

#include "tvapp/gui/widgets/looks/skin_kova_row.h"
#include "tvapp/gui/widgets/base/widget_class.h"
#include "widget_media_skin.h"
#include "widget_skin.h"

namespace SkinBin {

namespace {

// ---- SkinBin::ToolbarButton

ToolbarButton* as_toolbar(XObject* self) { return static_cast<ToolbarButton*>(self); }

// The icon view takes the bitmap; drawn centred in the view's area.
void place_icon(ToolbarButton* t) {
  // IconShown, not the button's Icon, decides the size, because the view may be showing the look's
  // placeholder while no icon has been set on the button.
  KOVA_ToolbarButton* look = t->look;
  const Resources::Bitmap* b = look->IconShown;
  const int32_t w = kit_view_width(t), h = kit_view_height(t);
  // With no bitmap there is no size to centre, so the view covers the whole button.
  if (!b) {
    kit_view_set_bounds(look->Icon, {0, 0, w, h});
    return;
  }
  // A 32 x 32 icon in a 160 x 40 button gives x 64 and y 4, so the view is (64, 4, 96, 36). An
  // icon larger than the button gets a negative offset and extends past both sides: 32 in 20
  // starts at -6.
  const int32_t x = (w - b->width) / 2, y = (h - b->height) / 2;
  kit_view_set_bounds(look->Icon, {x, y, x + b->width, y + b->height});
}

// IconShown is stored first because place_icon reads the bitmap's size from it.
void show_icon(ToolbarButton* t, const Resources::Bitmap* icon) {
  t->look->IconShown = icon;
  kit_image_set(t->look->Icon, icon);
  place_icon(t);
}

// The skinned button's layout, and the icon over the whole area.
void toolbar_layout(ToolbarButton* t, const KitRect& r) {
  // Has to come before place_icon, which centres the icon by the button's new width and height.
  kova_layout(t, t->look, r);
  place_icon(t);
}

// Adds the look to the arguments, giving kova_focus_changed the plain two-argument form that
// OnFocusChanged passes as a template argument.
int32_t toolbar_refocus(ToolbarButton* t, uint8_t focused) { return kova_focus_changed(t, t->look, focused); }

const LookEntry kToolbarLooks[] = {{0, &KOVA_ToolbarButtonClass}, {0, nullptr}};

// ---- SkinBin::ColorButton

ColorButton* as_color(XObject* self) { return static_cast<ColorButton*>(self); }

// Sets the button's own rectangle with kit_view_set_bounds, since kit_set_bounds would lead back
// here through SetBounds. The frame fills the button and the swatch stands SwatchInset inside it
// on all four sides: 30 x 30 with an inset of 6 gives (6, 6, 24, 24). The look must exist.
void color_layout(ColorButton* c, const KitRect& r) {
  kit_view_set_bounds(c, r);
  const int32_t w = kit_view_width(c), h = kit_view_height(c), i = c->SwatchInset;
  kit_view_set_bounds(c->look->Frame, {0, 0, w, h});
  kit_frame_set_bitmap(c->look->Frame, c->focused ? c->FocusedFrame : c->Frame);
  kit_view_set_bounds(c->look->Swatch, {i, i, w - i, h - i});
}

const LookEntry kColorLooks[] = {{0, &KOVA_ColorButtonClass}, {0, nullptr}};

}  // namespace

// Reads the look from the button, so create_look must have stored it there before this runs. The
// views are made first because setting the button's bounds already runs the layout, which needs
// them. The bounds then given to the background, frame and caption hold only until the next
// layout.
void KOVA_ToolbarButton::Init(XObject* self, XObject*) {
  ToolbarButton* t = as_toolbar(self);
  KOVA_ToolbarButton* look = t->look;
  look->Background = kit_rectangle(t, {0, 0, 0, 0}, 0);
  look->Frame = kit_frame_view(t, {0, 0, 0, 0}, nullptr);
  look->Caption = kit_text_view(t, {0, 0, 0, 0}, nullptr, nullptr);
  look->Icon = kit_image(t, {0, 0, 0, 0}, nullptr);
  kit_set_bounds(t, {0, 0, 160, 40});
  kit_view_show(look->Background, 0);
  look->Background->Blend = 0;
  kit_view_set_bounds(look->Background, {40, 0, 140, 100});
  look->Background->Colour = 0xFFFFC200;
  kit_frame_set_centre(look->Frame, 0);
  skin_bar_above_frame(look->Background, look->Frame);
  kit_view_set_bounds(look->Frame, {0, 0, 230, 60});
  kit_view_set_bounds(look->Caption, {0, 0, 210, 50});
  kit_text_set_font(look->Caption, &kSkinBold23);
  kit_text_set(look->Caption, kit_string_c("Text"));
  kit_text_set_align(look->Caption, look->Caption->Align, 1);
  // The icon view shows the 32 x 32 placeholder, centred in (0, 0, 160, 40).
  show_icon(t, &kSkinToolbarIcon);
}

const LookClass KOVA_ToolbarButtonClass = {"SkinBin::KOVA_ToolbarButton", sizeof(KOVA_ToolbarButton), nullptr,
                                           KOVA_ToolbarButton::Init};

// The button's SwatchInset must be set before this runs, since setting the bounds lays the swatch
// out with it. The three frames are stored on the button and not on the look, because the layout
// and OnFocusChanged choose among them there. The view bounds set afterwards last until the next
// layout.
void KOVA_ColorButton::Init(XObject* self, XObject*) {
  ColorButton* c = as_color(self);
  KOVA_ColorButton* look = c->look;
  look->Frame = kit_frame_view(c, {0, 0, 0, 0}, nullptr);
  look->Swatch = kit_rectangle(c, {0, 0, 0, 0}, 0);
  kit_set_bounds(c, {0, 0, 30, 30});
  c->FocusedFrame = &kSkinSwatchFrameFocused;
  c->SelectedFrame = &kSkinSwatchFrame;
  c->OnSetFrame(&kSkinSwatchFrame);
  kit_frame_set_centre(look->Frame, 0);
  kit_view_set_bounds(look->Frame, {0, 0, 150, 40});
  look->Swatch->Blend = 0;
  kit_view_set_bounds(look->Swatch, {6, 6, 23, 23});
  // Colours the view only: the button's Color keeps its own value, and the two agree once
  // OnSetColor has run.
  look->Swatch->Colour = 0xFFFF0000;
}

const LookClass KOVA_ColorButtonClass = {"SkinBin::KOVA_ColorButton", sizeof(KOVA_ColorButton), nullptr,
                                         KOVA_ColorButton::Init};

// Without a look the icon is only stored. A null icon also takes the placeholder away, and the
// empty view then covers the button.
void ToolbarButton::OnSetIcon(const Resources::Bitmap* icon) {
  Icon = icon;
  if (look) show_icon(this, icon);
}

void ToolbarButton::Init(XObject* self) {
  ToolbarButton* t = as_toolbar(self);
  // A stored value only; the look's Init gives the caption view this same font itself.
  t->Font = &kSkinBold23;
  create_look(self, t->look, kToolbarLooks);
}

void ToolbarButton::ReInit(XObject* self) { reinit_look(self, as_toolbar(self)->look); }

void ToolbarButton::Done(XObject* self) { destroy_look(self, as_toolbar(self)->look); }

void ToolbarButton::Mark(XObject* self) { mark_look(self, as_toolbar(self)->look); }

// Passes toolbar_layout to the shared row code as a template argument, so the icon is centred
// again along with the row's own parts when the size changes.
void ToolbarButton::SetBounds(XObject* self, const KitRect* r) {
  kova_row::set_bounds<ToolbarButton, toolbar_layout>(self, r);
}
int32_t ToolbarButton::OnFocusChanged(XObject* self, uint8_t focused) {
  return kova_row::focus_changed<ToolbarButton, toolbar_refocus>(self, focused);
}
// This setter and those after it, down to OnSetCaptionInset, hold no logic of their own. They
// instantiate the shared kova_row code for this button type, so a change of behaviour made there
// reaches this button too.
void ToolbarButton::OnSetNavUp(XObject* self, uint8_t on) { kova_row::SetNavUp<ToolbarButton>(self, on); }
void ToolbarButton::OnSetNavDown(XObject* self, uint8_t on) { kova_row::SetNavDown<ToolbarButton>(self, on); }
void ToolbarButton::OnSetNavLeft(XObject* self, uint8_t on) { kova_row::SetNavLeft<ToolbarButton>(self, on); }
void ToolbarButton::OnSetNavRight(XObject* self, uint8_t on) { kova_row::SetNavRight<ToolbarButton>(self, on); }
void ToolbarButton::OnSetColorSelected(XObject* self, uint32_t v) {
  kova_row::SetColorSelected<ToolbarButton>(self, v);
}
void ToolbarButton::OnSetColorNormal(XObject* self, uint32_t v) { kova_row::SetColorNormal<ToolbarButton>(self, v); }
void ToolbarButton::OnSetColorFocused(XObject* self, uint32_t v) { kova_row::SetColorFocused<ToolbarButton>(self, v); }
void ToolbarButton::OnSetCaption(XObject* self, Core::String* v) { kova_row::caption<ToolbarButton>(self, v); }
void ToolbarButton::OnSetFrameNormal(XObject* self, const Resources::Bitmap* v) {
  kova_row::SetFrameNormal<ToolbarButton>(self, v);
}
void ToolbarButton::OnSetFrameFocused(XObject* self, const Resources::Bitmap* v) {
  kova_row::SetFrameFocused<ToolbarButton>(self, v);
}
void ToolbarButton::OnSetFrameSelected(XObject* self, const Resources::Bitmap* v) {
  kova_row::SetFrameSelected<ToolbarButton>(self, v);
}
void ToolbarButton::OnSetTextColorFocused(XObject* self, uint32_t v) {
  kova_row::SetTextColorFocused<ToolbarButton>(self, v);
}
void ToolbarButton::OnSetTextColorNormal(XObject* self, uint32_t v) {
  kova_row::SetTextColorNormal<ToolbarButton>(self, v);
}
void ToolbarButton::OnSetTextColorSelected(XObject* self, uint32_t v) {
  kova_row::SetTextColorSelected<ToolbarButton>(self, v);
}
void ToolbarButton::OnSetCaptionAlignment(XObject* self, uint16_t v) { kova_row::alignment<ToolbarButton>(self, v); }
void ToolbarButton::OnSetCaptionInset(XObject* self, int32_t v) { kova_row::inset<ToolbarButton>(self, v); }

ButtonClassKitClass ToolbarButtonClass = widget_class<ButtonClassKitClass>(
    "SkinBin::ToolbarButton", &ButtonClassClass, sizeof(ToolbarButton), [](ButtonClassKitClass& c) {
      // Only the lifetime slots are bound by name; the remaining ones are left to
      // kova_row::define, which gets the button type to find them by.
      c.Init = ToolbarButton::Init;
      c.ReInit = ToolbarButton::ReInit;
      c.Done = ToolbarButton::Done;
      c.Mark = ToolbarButton::Mark;
      // Every look part of the skinned button but the caption mode and the font, which only store.
      kova_row::define<ToolbarButton>(c, true, false);
    });

// The frame is kept on the button even without a look, because the layout and a loss of focus take
// it from there again. The look's Init also calls this, to set the first frame.
void ColorButton::OnSetFrame(const Resources::Bitmap* frame) {
  Frame = frame;
  if (look) kit_frame_set_bitmap(look->Frame, frame);
}

void ColorButton::OnSetColor(uint32_t argb) {
  Color = argb;
  if (!look) return;
  look->Swatch->Colour = argb;
  // Colour is a plain field, so writing it draws nothing; without this call the old colour could
  // stay on the screen.
  kit_view_invalidate(look->Swatch);
}

// Setting the unchanged bounds again runs color_layout with the new inset. In a 30 x 30 button an
// inset of 4 gives the swatch (4, 4, 26, 26), and one of 15 leaves it no area.
void ColorButton::OnSetSwatchInset(int32_t inset) {
  SwatchInset = inset;
  if (look) kit_set_bounds(this, bounds);
}

void ColorButton::Init(XObject* self) {
  ColorButton* c = as_color(self);
  c->Color = 0xFF000000;
  // Set before create_look, because the look's Init lays the button out and reads the inset.
  c->SwatchInset = 6;
  create_look(self, c->look, kColorLooks);
}

void ColorButton::ReInit(XObject* self) { reinit_look(self, as_color(self)->look); }

void ColorButton::Done(XObject* self) { destroy_look(self, as_color(self)->look); }

// The button's frames point to constant resources, so only the look is marked here.
void ColorButton::Mark(XObject* self) { mark_look(self, as_color(self)->look); }

void ColorButton::SetBounds(XObject* self, const KitRect* r) {
  ColorButton* c = as_color(self);
  // color_layout uses the look's views, so without a look only the button's own rectangle is
  // stored.
  if (c->look) {
    color_layout(c, *r);
  } else {
    kit_view_set_bounds(c, *r);
  }
}

// The base handles the focus change first, and its result is returned unchanged whether or not
// there is a look. Focus wins over selection: a selected button shows FocusedFrame while focused
// and SelectedFrame after losing the focus, and one that is neither shows Frame. Only the bitmap
// changes, so no layout is needed.
int32_t ColorButton::OnFocusChanged(XObject* self, uint8_t focused) {
  ColorButton* c = as_color(self);
  const int32_t result = ::Button::ButtonClass::OnFocusChanged(self, focused);
  if (!c->look) return result;
  const Resources::Bitmap* frame = c->Frame;
  if (focused) {
    frame = c->FocusedFrame;
  } else if (c->Selected) {
    frame = c->SelectedFrame;
  }
  kit_frame_set_bitmap(c->look->Frame, frame);
  return result;
}

// The base runs first, and the navigator is then given the button's UpArrow as the base left it,
// not the argument. The navigator is reached only when there is both a look and a Navigator. The
// down, left and right setters below keep the same order and conditions.
void ColorButton::OnSetNavUp(XObject* self, uint8_t on) {
  ColorButton* c = as_color(self);
  ::Button::ButtonClass::OnSetNavUp(self, on);
  if (c->look && c->Navigator) c->Navigator->SetUpArrow(c->UpArrow);
}

void ColorButton::OnSetNavDown(XObject* self, uint8_t on) {
  ColorButton* c = as_color(self);
  ::Button::ButtonClass::OnSetNavDown(self, on);
  if (c->look && c->Navigator) c->Navigator->SetDownArrow(c->DownArrow);
}

void ColorButton::OnSetNavLeft(XObject* self, uint8_t on) {
  ColorButton* c = as_color(self);
  ::Button::ButtonClass::OnSetNavLeft(self, on);
  if (c->look && c->Navigator) c->Navigator->SetLeftArrow(c->LeftArrow);
}

void ColorButton::OnSetNavRight(XObject* self, uint8_t on) {
  ColorButton* c = as_color(self);
  ::Button::ButtonClass::OnSetNavRight(self, on);
  if (c->look && c->Navigator) c->Navigator->SetRightArrow(c->RightArrow);
}

::Button::ButtonKitClass ColorButtonClass = widget_class<::Button::ButtonKitClass>(
    "SkinBin::ColorButton", &::Button::ButtonClassClass, sizeof(ColorButton), [](::Button::ButtonKitClass& c) {
      // Nothing comes from kova_row here, so each override is bound by name. OnSetFrame,
      // OnSetColor and OnSetSwatchInset are plain methods outside the table and are called on the
      // button directly.
      c.Init = ColorButton::Init;
      c.ReInit = ColorButton::ReInit;
      c.Done = ColorButton::Done;
      c.Mark = ColorButton::Mark;
      c.SetBounds = ColorButton::SetBounds;
      c.OnFocusChanged = ColorButton::OnFocusChanged;
      c.OnSetNavUp = ColorButton::OnSetNavUp;
      c.OnSetNavDown = ColorButton::OnSetNavDown;
      c.OnSetNavLeft = ColorButton::OnSetNavLeft;
      c.OnSetNavRight = ColorButton::OnSetNavRight;
    });

}  // namespace SkinBin
