// The toggle button and the check box with their looks.
#include "tvapp/gui/widgets/looks/skin_toggle.h"

#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/widgets/base/widget_class.h"
#include "widget_skin.h"

namespace SkinBin {

namespace {

// ---- SkinBin::ToggleButton

ToggleButton* as_toggle(XObject* self) { return static_cast<ToggleButton*>(self); }

// The image view takes the bitmap and its size (none keeps the size, drawing nothing).
void show_image(Views::Image* image, const Resources::Bitmap* bitmap) {
  kit_image_set(image, bitmap);
  if (bitmap) {
    // The top-left corner stays and the far edges move: an image at {10, 0, 60, 40} given a 24 by
    // 20 bitmap becomes {10, 0, 34, 20}. Centring it in the button is left to
    // ToggleButton::SetBounds, so a caller has to lay the button out afterwards.
    kit_view_set_bounds(image, {image->bounds.x1, image->bounds.y1, image->bounds.x1 + bitmap->width,
                                image->bounds.y1 + bitmap->height});
  }
}

void toggle_frame(XObject* self, const Resources::Bitmap* bitmap) {
  ToggleButton* t = as_toggle(self);
  // Before the look exists there is no frame view to update, and the call does nothing.
  if (t->toggleLook) kit_frame_set_bitmap(t->toggleLook->Frame, bitmap);
}

const LookEntry kToggleLooks[] = {{0, &KOVA_ToggleButtonClass}, {0, nullptr}};

// ---- SkinBin::CheckBox

CheckBox* as_check(XObject* self) { return static_cast<CheckBox*>(self); }

// Places the check mark and the caption from their current sizes, so both views must exist. Each
// half is rounded down on its own: in a 210 by 50 box without a caption, a 25 by 25 mark goes to x
// = 105 - 12 = 93 and y = 25 - 12 = 13.
void check_layout(CheckBox* c) {
  KOVA_CheckBox* look = c->look;
  const int32_t w = kit_view_width(c), h = kit_view_height(c);
  Views::ImageList* mark = look->CheckMark;
  const int32_t mw = kit_view_width(mark), mh = kit_view_height(mark);
  if (!c->CaptionVisible) {
    kit_view_move_to(mark, w / 2 - mw / 2, h / 2 - mh / 2);
    return;
  }
  kit_view_move_to(mark, 10, h / 2 - mh / 2);
  // The caption is placed from the mark's right edge, so the mark has to be moved first. With a 25
  // wide mark at x = 10 the caption starts at 35 plus the gap.
  kit_view_move_to(look->Caption, mark->bounds.x2 + kCheckBoxCaptionGap, h / 2 - kit_view_height(look->Caption) / 2);
}

const LookEntry kCheckLooks[] = {{0, &KOVA_CheckBoxClass}, {0, nullptr}};

}  // namespace

// The look is read back from the owner's toggleLook field, so that field must be set before this
// runs.
void KOVA_ToggleButton::Init(XObject* self, XObject*) {
  ToggleButton* t = as_toggle(self);
  KOVA_ToggleButton* look = t->toggleLook;
  look->Rectangle = kit_rectangle(t, {0, 0, 0, 0}, 0);
  look->Frame = kit_frame_view(t, {0, 0, 0, 0}, nullptr);
  look->Image = kit_image(t, {0, 0, 0, 0}, nullptr);
  // Setting the button's bounds lays it out, and that layout reads the frame and the image, so the
  // child views are created before this line. The child bounds set below replace what it computed
  // and stand until the next layout.
  kit_set_bounds(t, {0, 0, 120, 60});
  kit_view_show(look->Rectangle, 0);
  look->Rectangle->Blend = 0;
  kit_view_set_bounds(look->Rectangle, {30, 10, 70, 40});
  look->Rectangle->Colour = 0xFFFFC200;
  kit_frame_set_centre(look->Frame, 0);
  kit_view_set_bounds(look->Frame, {0, 0, 230, 60});
  kit_view_set_bounds(look->Image, {10, 0, 60, 40});
}

const LookClass KOVA_ToggleButtonClass = {"SkinBin::KOVA_ToggleButton", sizeof(KOVA_ToggleButton), nullptr,
                                          KOVA_ToggleButton::Init};

// As with the toggle's look, the owner's look field must already point here and the three views
// must be made first: the bounds and the check image set below both run check_layout, which uses
// the mark and the caption.
void KOVA_CheckBox::Init(XObject* self, XObject*) {
  CheckBox* c = as_check(self);
  KOVA_CheckBox* look = c->look;
  look->Frame = kit_frame_view(c, {0, 0, 0, 0}, nullptr);
  look->Caption = kit_text_view(c, {0, 0, 0, 0}, nullptr, nullptr);
  look->CheckMark = kit_image_list(c, {0, 0, 0, 0}, nullptr);
  kit_set_bounds(c, {0, 0, 210, 50});
  c->SetTextColorNormal(0xFFFFFFFF);
  c->OnSetCheckImage(&kSkinCheckMark);
  kit_view_set_bounds(look->Frame, {0, 0, 200, 50});
  kit_view_set_bounds(look->Caption, {40, 0, 180, 50});
  kit_text_set_font(look->Caption, &kSkinBook23);
  kit_text_set(look->Caption, kit_string_c("Text"));
  kit_text_set_colour(look->Caption, 0xFFFFFFFF);
  kit_text_set_align(look->Caption, 0, 1);
  kit_text_set_auto_size(look->Caption, 1);
  kit_image_list_set_frame_size(look->CheckMark, 25, 25);
  kit_image_list_set_valign(look->CheckMark, 1);
  kit_view_set_bounds(look->CheckMark, {10, 10, 30, 40});
  kit_image_list_set_auto_size(look->CheckMark, 1);
}

const LookClass KOVA_CheckBoxClass = {"SkinBin::KOVA_CheckBox", sizeof(KOVA_CheckBox), nullptr, KOVA_CheckBox::Init};

// Here OnImage or OffImage reaches the view. The image is changed before the bounds are assigned
// again, because the new bitmap may have another size and the layout centres the image by its
// current one. Without a look the state is still stored.
void ToggleButton::OnSetOn(uint8_t on) {
  On = on;
  if (toggleLook) show_image(toggleLook->Image, on ? OnImage : OffImage);
  kit_set_bounds(this, bounds);
}

void ToggleButton::SetOnImage(const Resources::Bitmap* bitmap) {
  OnImage = bitmap;
  kit_set_bounds(this, bounds);
}

// create_look has to fill toggleLook before it runs the look's Init, which reads that field.
void ToggleButton::Init(XObject* self) { create_look(self, as_toggle(self)->toggleLook, kToggleLooks); }

void ToggleButton::ReInit(XObject* self) { reinit_look(self, as_toggle(self)->toggleLook); }

void ToggleButton::Done(XObject* self) { destroy_look(self, as_toggle(self)->toggleLook); }

void ToggleButton::Mark(XObject* self) { mark_look(self, as_toggle(self)->toggleLook); }

// The base class takes the bounds first, and the width and height used for the children are read
// back from the button afterwards. Without a look there is nothing more to place.
void ToggleButton::SetBounds(XObject* self, const KitRect* r) {
  ToggleButton* t = as_toggle(self);
  ButtonTemplateClass.SetBounds(self, r);
  KOVA_ToggleButton* look = t->toggleLook;
  if (!look) return;
  const int32_t w = kit_view_width(t), h = kit_view_height(t);
  kit_view_set_bounds(look->Frame, {0, 0, w, h});
  const int32_t iw = kit_view_width(look->Image), ih = kit_view_height(look->Image);
  // In a 120 by 60 button a 50 by 40 image goes to x = 60 - 25 = 35 and y = 30 - 20 = 10.
  kit_view_move_to(look->Image, w / 2 - iw / 2, h / 2 - ih / 2);
  if (const Resources::Bitmap* b = look->Frame->Bitmap) {
    // The rectangle is inset by a third of the frame bitmap on each side: a 30 by 30 bitmap in a
    // 120 by 60 button gives {10, 10, 110, 50}. With no bitmap it keeps its earlier bounds. It is
    // placed even while hidden, as Init leaves it.
    kit_view_set_bounds(look->Rectangle, {b->width / 3, b->height / 3, w - b->width / 3, h - b->height / 3});
  }
}

void ToggleButton::OnSetFrameNormal(XObject* self, const Resources::Bitmap* v) {
  // This function takes the base handler's slot in the table, so the base handler has to be called
  // explicitly.
  ButtonTemplateClass.OnSetFrameNormal(self, v);
  toggle_frame(self, v);
}

void ToggleButton::OnSetFrameFocused(XObject* self, const Resources::Bitmap* v) {
  ButtonTemplateClass.OnSetFrameFocused(self, v);
  toggle_frame(self, v);
}

void ToggleButton::OnSetFrameSelected(XObject* self, const Resources::Bitmap* v) {
  ButtonTemplateClass.OnSetFrameSelected(self, v);
  toggle_frame(self, v);
}

// The functions above take effect through these slots; a further override must be assigned here as
// well.
ButtonClassKitClass ToggleButtonClass = widget_class<ButtonClassKitClass>(
    "SkinBin::ToggleButton", &ButtonTemplateClass, sizeof(ToggleButton), [](ButtonClassKitClass& c) {
      c.Init = ToggleButton::Init;
      c.ReInit = ToggleButton::ReInit;
      c.Done = ToggleButton::Done;
      c.Mark = ToggleButton::Mark;
      c.SetBounds = ToggleButton::SetBounds;
      c.OnSetFrameNormal = ToggleButton::OnSetFrameNormal;
      c.OnSetFrameFocused = ToggleButton::OnSetFrameFocused;
      c.OnSetFrameSelected = ToggleButton::OnSetFrameSelected;
    });

void CheckBox::OnSetCheckImage(const Resources::Bitmap* bitmap) {
  CheckImage = bitmap;
  if (look) kit_image_list_set_bitmap(look->CheckMark, bitmap);
  kit_set_bounds(this, bounds);
}

void CheckBox::OnSetChecked(uint8_t checked) {
  Checked = checked;
  // The bitmap holds the unchecked picture as frame 0 and the checked one as frame 1. Nothing is
  // signalled here; HandleEvent raises OnActivate itself.
  if (look) kit_image_list_set_frame(look->CheckMark, checked ? 1 : 0);
}

void CheckBox::OnSetCaptionVisible(uint8_t visible) {
  CaptionVisible = visible;
  if (look) kit_view_show(look->Caption, visible);
  // The new layout centres the mark when the caption is hidden, or moves it back to the left edge
  // when it is shown.
  kit_set_bounds(this, bounds);
}

void CheckBox::Init(XObject* self) {
  CheckBox* c = as_check(self);
  // Must precede create_look: the look's Init lays the box out, and check_layout chooses the
  // mark's place by this flag.
  c->CaptionVisible = 1;
  create_look(self, c->look, kCheckLooks);
}

void CheckBox::ReInit(XObject* self) { reinit_look(self, as_check(self)->look); }

void CheckBox::Done(XObject* self) { destroy_look(self, as_check(self)->look); }

void CheckBox::Mark(XObject* self) { mark_look(self, as_check(self)->look); }

int32_t CheckBox::HandleEvent(XObject* self, XObject* event) {
  CheckBox* c = as_check(self);
  auto* key = kit_as<Core::KeyEvent>(event, Core::KeyEventClass);
  // Only the press of Enter toggles. Its release, other keys and events that are not key events go
  // on to the base class.
  if (c->look && key && key->Down && key->Code == kKeyEnter) {
    c->OnSetChecked(!c->Checked);
    // Raised after the state has changed, so a handler reads the new Checked value.
    kit_raise(c->OnActivate, c);
    return 1;
  }
  return ::Button::ButtonClass::HandleEvent(self, event);
}

int32_t CheckBox::OnFocusChanged(XObject* self, uint8_t focused) {
  CheckBox* c = as_check(self);
  const int32_t result = ::Button::ButtonClass::OnFocusChanged(self, focused);
  if (!c->look) return result;
  const Resources::Bitmap* frame = c->FrameNormal;
  uint32_t text = c->TextColorNormal;
  // Focus wins over selection: a selected box shows the focused frame and colour while it has the
  // focus, and the selected ones once it loses it.
  if (focused) {
    frame = c->FrameFocused, text = c->TextColorFocused;
  } else if (c->Selected) {
    frame = c->FrameSelected, text = c->TextColorSelected;
  }
  kit_frame_set_bitmap(c->look->Frame, frame);
  kit_text_set_colour(c->look->Caption, text);
  return result;
}

void CheckBox::SetBounds(XObject* self, const KitRect* r) {
  CheckBox* c = as_check(self);
  kit_view_set_bounds(c, *r);
  // Bounds may be set before the look exists, when there is no mark or caption to place.
  if (c->look) check_layout(c);
}

void CheckBox::OnSetNavUp(XObject* self, uint8_t on) {
  CheckBox* c = as_check(self);
  ::Button::ButtonClass::OnSetNavUp(self, on);
  // Navigator is tested after the base call, so one set during that call is seen too. The flag
  // itself goes only to the base class; the navigator gets the box's own arrow.
  if (c->look && c->Navigator) c->Navigator->SetUpArrow(c->UpArrow);
}

void CheckBox::OnSetNavDown(XObject* self, uint8_t on) {
  CheckBox* c = as_check(self);
  ::Button::ButtonClass::OnSetNavDown(self, on);
  if (c->look && c->Navigator) c->Navigator->SetDownArrow(c->DownArrow);
}

void CheckBox::OnSetNavLeft(XObject* self, uint8_t on) {
  CheckBox* c = as_check(self);
  ::Button::ButtonClass::OnSetNavLeft(self, on);
  if (c->look && c->Navigator) c->Navigator->SetLeftArrow(c->LeftArrow);
}

void CheckBox::OnSetNavRight(XObject* self, uint8_t on) {
  CheckBox* c = as_check(self);
  ::Button::ButtonClass::OnSetNavRight(self, on);
  if (c->look && c->Navigator) c->Navigator->SetRightArrow(c->RightArrow);
}

void CheckBox::OnSetCaption(XObject* self, Core::String* v) {
  CheckBox* c = as_check(self);
  // The string is kept even without a look; with one, the caption view gets it at once.
  c->Caption = v;
  if (c->look) kit_text_set(c->look->Caption, v);
}

ButtonClassKitClass CheckBoxClass = widget_class<ButtonClassKitClass>("SkinBin::CheckBox", &ButtonClassClass,
                                                                      sizeof(CheckBox), [](ButtonClassKitClass& c) {
                                                                        c.Init = CheckBox::Init;
                                                                        c.ReInit = CheckBox::ReInit;
                                                                        c.Done = CheckBox::Done;
                                                                        c.Mark = CheckBox::Mark;
                                                                        c.HandleEvent = CheckBox::HandleEvent;
                                                                        c.OnFocusChanged = CheckBox::OnFocusChanged;
                                                                        c.SetBounds = CheckBox::SetBounds;
                                                                        c.OnSetNavUp = CheckBox::OnSetNavUp;
                                                                        c.OnSetNavDown = CheckBox::OnSetNavDown;
                                                                        c.OnSetNavLeft = CheckBox::OnSetNavLeft;
                                                                        c.OnSetNavRight = CheckBox::OnSetNavRight;
                                                                        c.OnSetCaption = CheckBox::OnSetCaption;
                                                                      });

}  // namespace SkinBin
