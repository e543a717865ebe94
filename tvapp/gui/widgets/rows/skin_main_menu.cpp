// The second family's button base and the main menu row with its look.
#include "tvapp/gui/widgets/rows/skin_main_menu.h"

#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/widgets/rows/skin_menu_rows.h"
#include "tvapp/gui/widgets/base/widget_class.h"
#include "widget_skin.h"

namespace SkinBin {

namespace {

// The cast is unchecked. It holds because the functions using it are bound in MainMenuItemClass's
// table or belong to that row's look.
MainMenuItem* as_row(XObject* self) { return static_cast<MainMenuItem*>(self); }

// Focus wins over selection: a selected row shows IconSelected only while it is unfocused.
const Resources::Bitmap* state_icon(const MainMenuItem* r) {
  if (r->focused) return r->IconFocused;
  return r->Selected ? r->IconSelected : r->IconNormal;
}

// Places the look's views for the given bounds, so the look must exist. In a 190 by 40 row with a
// 48 by 48 icon, the icon sits at (4, -4), the caption starts at 66, and the frame starts at 54,
// or at 0 when the row is selected and unfocused.
void layout(MainMenuItem* r, const KitRect& bounds) {
  QuillonMainMenuItem* look = r->look;
  kit_view_set_bounds(r, bounds);
  // Read after the row's bounds are set, so every size below follows the new bounds.
  const int32_t w = kit_view_width(r), h = kit_view_height(r);
  const int32_t iw = kit_view_width(look->Icon), ih = kit_view_height(look->Icon);
  kit_view_move_to(look->Icon, 4, h / 2 - ih / 2);
  kit_view_set_bounds(look->Caption, {iw + 18, 0, w, h});
  const int32_t fl = (r->Selected && !r->focused) ? 0 : iw + 6;
  kit_view_set_bounds(look->Frame, {fl, 0, w, h});
  // The fill: the frame's inner cell and the caption's line, the bar behind it.
  if (const Resources::Bitmap* b = look->Frame->Bitmap) {
    // A third of the bitmap is taken as the border on each side. With a 30 by 30 bitmap and the
    // frame at 54 in a 190 by 40 row, the fill gets {64, 10, 180, 30}. Without a bitmap the fill
    // stays where it was.
    skin_bar_place(r, look->Fill, {fl + b->width / 3, b->height / 3, w - b->width / 3, h - b->height / 3},
                   {look->Caption});
  }
  // Every layout ends by showing the icon of the row's state, so a focus change needs no icon step
  // of its own.
  show_row_image(look->Icon, look->IconShown, state_icon(r));
}

// The base handler runs first and its result is returned at the end. The frame's bitmap must be
// set before layout(), which works out the fill's place from that bitmap's size.
int32_t reskin(MainMenuItem* r, uint8_t focused) {
  const int32_t result = ::Button::ButtonClass::OnFocusChanged(r, focused);
  QuillonMainMenuItem* look = r->look;
  const Resources::Bitmap* frame = r->FrameNormal;
  uint32_t text = r->TextColorNormal;
  if (focused) {
    frame = r->FrameFocused, text = r->TextColorFocused;
  } else if (r->Selected) {
    frame = r->FrameSelected, text = r->TextColorSelected;
  }
  kit_frame_set_bitmap(look->Frame, frame);
  kit_text_set_colour(look->Caption, text);
  kit_view_show(look->Fill, focused != 0);
  layout(r, r->bounds);
  return result;
}

const LookEntry kMainMenuLooks[] = {{0, &QuillonMainMenuItemClass}, {0, nullptr}};

// The field comes by reference, so one body serves all three icons. Setting IconFocused on an
// unfocused, unselected row ends with IconNormal on show, because layout() chooses by state.
void set_icon(MainMenuItem* r, const Resources::Bitmap*& field, const Resources::Bitmap* bitmap) {
  field = bitmap;
  // Without a look there is no view to update and layout() would dereference null, so the icon is
  // only stored.
  if (!r->look) return;
  show_row_image(r->look->Icon, r->look->IconShown, bitmap);
  layout(r, r->bounds);
}

}  // namespace

// Only the press of the enter key is taken here. Its release, other keys and events that are not
// key events go on to the base button.
int32_t ButtonClassSTB::HandleEvent(XObject* self, XObject* event) {
  auto* b = static_cast<ButtonClassSTB*>(self);
  auto* key = kit_as<Core::KeyEvent>(event, Core::KeyEventClass);
  if (key && key->Down && key->Code == kKeyEnter) {
    kit_raise(b->OnActivate, b);
    return 1;
  }
  return ::Button::ButtonClass::HandleEvent(self, event);
}

// MainMenuItemClass has this class as its parent and binds no HandleEvent itself, so the menu row
// gets its enter key handling from here.
ButtonClassKitClass ButtonClassSTBClass =
    widget_class<ButtonClassKitClass>("SkinBin::ButtonClassSTB", &ButtonClassClass, sizeof(ButtonClassSTB),
                                      [](ButtonClassKitClass& c) { c.HandleEvent = ButtonClassSTB::HandleEvent; });

// Runs with r->look already set. The fill is made before the frame, icon and caption, and all four
// must exist before the row gets its bounds, since the row's SetBounds runs layout(), which uses
// each of them.
void QuillonMainMenuItem::Init(XObject* self, XObject*) {
  MainMenuItem* r = as_row(self);
  QuillonMainMenuItem* look = r->look;
  look->Fill = kit_rectangle(r, {0, 0, 0, 0}, 0);
  look->Frame = kit_frame_view(r, {0, 0, 0, 0}, nullptr);
  look->Icon = kit_image(r, {0, 0, 0, 0}, nullptr);
  look->Caption = kit_text_view(r, {0, 0, 0, 0}, nullptr, nullptr);
  kit_set_bounds(r, {0, 0, 190, 40});
  kit_view_show(look->Fill, 0);
  look->Fill->Blend = 0;
  // The bounds given to the views from here on last only until layout() next runs and places them
  // by the row's size and state.
  kit_view_set_bounds(look->Fill, {40, 0, 140, 100});
  look->Fill->Colour = kMainMenuFill;
  // The frame's centre is switched off, leaving its inner cell to the fill.
  kit_frame_set_centre(look->Frame, 0);
  skin_bar_above_frame(look->Fill, look->Frame);
  kit_view_set_bounds(look->Frame, {240, 0, 440, 150});
  kit_view_set_bounds(look->Icon, {0, 0, 48, 48});
  kit_view_set_bounds(look->Caption, {40, 10, 140, 30});
  kit_text_set_font(look->Caption, &kSkinBold23);
  kit_text_set(look->Caption, kit_string_c("Text"));
  // The caption's own Align is passed back so that only the last argument changes anything.
  kit_text_set_align(look->Caption, look->Caption->Align, 1);
  kit_text_set_shorten(look->Caption, 1);
}

const LookClass QuillonMainMenuItemClass = {"SkinBin::QuillonMainMenuItem", sizeof(QuillonMainMenuItem), nullptr,
                                            QuillonMainMenuItem::Init};

void MainMenuItem::Init(XObject* self) { create_look(self, as_row(self)->look, kMainMenuLooks); }

void MainMenuItem::Done(XObject* self) { destroy_look(self, as_row(self)->look); }

void MainMenuItem::ReInit(XObject* self) { reinit_look(self, as_row(self)->look); }

void MainMenuItem::Mark(XObject* self) { mark_look(self, as_row(self)->look); }

// Bounds can be set while the row has no look; then only the row's own bounds change, as layout()
// needs the look's views.
void MainMenuItem::SetBounds(XObject* self, const KitRect* r) {
  if (as_row(self)->look) {
    layout(as_row(self), *r);
  } else {
    kit_view_set_bounds(as_row(self), *r);
  }
}

// reskin() calls the base handler itself, so the base runs once on either path.
int32_t MainMenuItem::OnFocusChanged(XObject* self, uint8_t focused) {
  if (as_row(self)->look) return reskin(as_row(self), focused);
  return ::Button::ButtonClass::OnFocusChanged(self, focused);
}

// The base slot gets the caption first; the text view is updated only if the look exists.
void MainMenuItem::OnSetCaption(XObject* self, Core::String* v) {
  ButtonClassClass.OnSetCaption(self, v);
  if (as_row(self)->look) kit_text_set(as_row(self)->look->Caption, v);
}

// The frame view is left alone here; reskin() is where it takes one of the three frame bitmaps.
void MainMenuItem::OnSetFrameNormal(XObject* self, const Resources::Bitmap* v) {
  ButtonClassClass.OnSetFrameNormal(self, v);
}

void MainMenuItem::OnSetFrameFocused(XObject* self, const Resources::Bitmap* v) {
  ButtonClassClass.OnSetFrameFocused(self, v);
}

void MainMenuItem::OnSetFrameSelected(XObject* self, const Resources::Bitmap* v) {
  ButtonClassClass.OnSetFrameSelected(self, v);
}

// A focused row keeps its focused colour on show; the new value is used when reskin() next picks
// the normal colour.
void MainMenuItem::OnSetTextColorNormal(XObject* self, uint32_t v) {
  ButtonClassClass.OnSetTextColorNormal(self, v);
  MainMenuItem* r = as_row(self);
  if (r->look && !r->focused) kit_text_set_colour(r->look->Caption, v);
}

ButtonClassKitClass MainMenuItemClass = widget_class<ButtonClassKitClass>(
    "SkinBin::MainMenuItem", &ButtonClassSTBClass, sizeof(MainMenuItem), [](ButtonClassKitClass& c) {
      c.Init = MainMenuItem::Init;
      c.Done = MainMenuItem::Done;
      c.ReInit = MainMenuItem::ReInit;
      c.Mark = MainMenuItem::Mark;
      c.SetBounds = MainMenuItem::SetBounds;
      c.OnFocusChanged = MainMenuItem::OnFocusChanged;
      c.OnSetCaption = MainMenuItem::OnSetCaption;
      // The frames are shown from the next focus change on.
      c.OnSetFrameNormal = MainMenuItem::OnSetFrameNormal;
      c.OnSetFrameFocused = MainMenuItem::OnSetFrameFocused;
      c.OnSetFrameSelected = MainMenuItem::OnSetFrameSelected;
      c.OnSetTextColorNormal = MainMenuItem::OnSetTextColorNormal;
    });

void MainMenuItem::OnSetIconFocused(const Resources::Bitmap* b) { set_icon(this, IconFocused, b); }
void MainMenuItem::OnSetIconNormal(const Resources::Bitmap* b) { set_icon(this, IconNormal, b); }
void MainMenuItem::OnSetIconSelected(const Resources::Bitmap* b) { set_icon(this, IconSelected, b); }

}  // namespace SkinBin
