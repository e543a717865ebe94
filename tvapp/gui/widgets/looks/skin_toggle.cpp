// The toggle button and the check box with their looks.
#include "tvapp/gui/widgets/looks/skin_toggle.h"

#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/widgets/base/widget_class.h"
#include "widget_skin.h"

namespace SkinBin {

namespace {

// ---- SkinBin::ToggleButton

ToggleButton* as_toggle(XObject* self) { return static_cast<ToggleButton*>(self); }

void toggle_set_bounds(XObject* self, const KitRect* r) {
  ToggleButton* t = as_toggle(self);
  ButtonTemplateClass.SetBounds(self, r);
  KOVA_ToggleButton* look = t->toggleLook;
  if (!look) return;
  const int32_t w = kit_view_width(t), h = kit_view_height(t);
  kit_view_set_bounds(look->Frame, {0, 0, w, h});
  const int32_t iw = kit_view_width(look->Image), ih = kit_view_height(look->Image);
  kit_view_move_to(look->Image, w / 2 - iw / 2, h / 2 - ih / 2);
  if (const Resources::Bitmap* b = look->Frame->Bitmap) {
    kit_view_set_bounds(look->Rectangle, {b->width / 3, b->height / 3, w - b->width / 3, h - b->height / 3});
  }
}

// The image view takes the bitmap and its size (none keeps the size, drawing nothing).
void show_image(Views::Image* image, const Resources::Bitmap* bitmap) {
  kit_image_set(image, bitmap);
  if (bitmap) {
    kit_view_set_bounds(image, {image->bounds.x1, image->bounds.y1, image->bounds.x1 + bitmap->width,
                                image->bounds.y1 + bitmap->height});
  }
}

void toggle_frame(XObject* self, const Resources::Bitmap* bitmap) {
  ToggleButton* t = as_toggle(self);
  if (t->toggleLook) kit_frame_set_bitmap(t->toggleLook->Frame, bitmap);
}
void toggle_frame_normal(XObject* self, const Resources::Bitmap* v) {
  ButtonTemplateClass.OnSetFrameNormal(self, v);
  toggle_frame(self, v);
}
void toggle_frame_focused(XObject* self, const Resources::Bitmap* v) {
  ButtonTemplateClass.OnSetFrameFocused(self, v);
  toggle_frame(self, v);
}
void toggle_frame_selected(XObject* self, const Resources::Bitmap* v) {
  ButtonTemplateClass.OnSetFrameSelected(self, v);
  toggle_frame(self, v);
}

void kova_toggle_init(XObject* self, XObject*) {
  ToggleButton* t = as_toggle(self);
  KOVA_ToggleButton* look = t->toggleLook;
  look->Rectangle = kit_rectangle(t, {0, 0, 0, 0}, 0);
  look->Frame = kit_frame_view(t, {0, 0, 0, 0}, nullptr);
  look->Image = kit_image(t, {0, 0, 0, 0}, nullptr);
  kit_set_bounds(t, {0, 0, 120, 60});
  kit_view_show(look->Rectangle, 0);
  look->Rectangle->Blend = 0;
  kit_view_set_bounds(look->Rectangle, {30, 10, 70, 40});
  look->Rectangle->Colour = 0xFFFFC200;
  kit_frame_set_centre(look->Frame, 0);
  kit_view_set_bounds(look->Frame, {0, 0, 230, 60});
  kit_view_set_bounds(look->Image, {10, 0, 60, 40});
}

const LookEntry kToggleLooks[] = {{0, &KOVA_ToggleButtonClass}, {0, nullptr}};

void toggle_init(XObject* self) { create_look(self, as_toggle(self)->toggleLook, kToggleLooks); }
void toggle_done(XObject* self) { destroy_look(self, as_toggle(self)->toggleLook); }
void toggle_reinit(XObject* self) { reinit_look(self, as_toggle(self)->toggleLook); }
void toggle_mark(XObject* self) { mark_look(self, as_toggle(self)->toggleLook); }

// ---- SkinBin::CheckBox

CheckBox* as_check(XObject* self) { return static_cast<CheckBox*>(self); }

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
  kit_view_move_to(look->Caption, mark->bounds.x2 + kCheckBoxCaptionGap, h / 2 - kit_view_height(look->Caption) / 2);
}

void check_set_bounds(XObject* self, const KitRect* r) {
  CheckBox* c = as_check(self);
  kit_view_set_bounds(c, *r);
  if (c->look) check_layout(c);
}

int32_t check_focus_changed(XObject* self, uint8_t focused) {
  CheckBox* c = as_check(self);
  const int32_t result = ::Button::ButtonClass::OnFocusChanged(self, focused);
  if (!c->look) return result;
  const Resources::Bitmap* frame = c->FrameNormal;
  uint32_t text = c->TextColorNormal;
  if (focused) {
    frame = c->FrameFocused, text = c->TextColorFocused;
  } else if (c->Selected) {
    frame = c->FrameSelected, text = c->TextColorSelected;
  }
  kit_frame_set_bitmap(c->look->Frame, frame);
  kit_text_set_colour(c->look->Caption, text);
  return result;
}

int32_t check_handle_event(XObject* self, XObject* event) {
  CheckBox* c = as_check(self);
  auto* key = kit_as<Core::KeyEvent>(event, Core::KeyEventClass);
  if (c->look && key && key->Down && key->Code == kKeyEnter) {
    c->OnSetChecked(!c->Checked);
    kit_raise(c->OnActivate, c);
    return 1;
  }
  return ::Button::ButtonClass::HandleEvent(self, event);
}

#define CHECK_NAV(name, field, setter)                           \
  void check_##name(XObject* self, uint8_t on) {                 \
    CheckBox* c = as_check(self);                                \
    ::Button::ButtonClass::name(self, on);                       \
    if (c->look && c->Navigator) c->Navigator->setter(c->field); \
  }
CHECK_NAV(OnSetNavUp, UpArrow, SetUpArrow)
CHECK_NAV(OnSetNavDown, DownArrow, SetDownArrow)
CHECK_NAV(OnSetNavLeft, LeftArrow, SetLeftArrow)
CHECK_NAV(OnSetNavRight, RightArrow, SetRightArrow)
#undef CHECK_NAV

void check_caption(XObject* self, Core::String* v) {
  CheckBox* c = as_check(self);
  c->Caption = v;
  if (c->look) kit_text_set(c->look->Caption, v);
}

void kova_check_init(XObject* self, XObject*) {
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

const LookEntry kCheckLooks[] = {{0, &KOVA_CheckBoxClass}, {0, nullptr}};

void check_init(XObject* self) {
  CheckBox* c = as_check(self);
  c->CaptionVisible = 1;
  create_look(self, c->look, kCheckLooks);
}
void check_done(XObject* self) { destroy_look(self, as_check(self)->look); }
void check_reinit(XObject* self) { reinit_look(self, as_check(self)->look); }
void check_mark(XObject* self) { mark_look(self, as_check(self)->look); }

}  // namespace

const LookClass KOVA_ToggleButtonClass = {"SkinBin::KOVA_ToggleButton", sizeof(KOVA_ToggleButton), nullptr,
                                          kova_toggle_init};
const LookClass KOVA_CheckBoxClass = {"SkinBin::KOVA_CheckBox", sizeof(KOVA_CheckBox), nullptr, kova_check_init};

void ToggleButton::OnSetOn(uint8_t on) {
  On = on;
  if (toggleLook) show_image(toggleLook->Image, on ? OnImage : OffImage);
  kit_set_bounds(this, bounds);
}

void ToggleButton::SetOnImage(const Resources::Bitmap* bitmap) {
  OnImage = bitmap;
  kit_set_bounds(this, bounds);
}

ButtonClassKitClass ToggleButtonClass = widget_class<ButtonClassKitClass>(
    "SkinBin::ToggleButton", &ButtonTemplateClass, sizeof(ToggleButton), [](ButtonClassKitClass& c) {
      c.Init = toggle_init;
      c.ReInit = toggle_reinit;
      c.Done = toggle_done;
      c.Mark = toggle_mark;
      c.SetBounds = toggle_set_bounds;
      c.OnSetFrameNormal = toggle_frame_normal;
      c.OnSetFrameFocused = toggle_frame_focused;
      c.OnSetFrameSelected = toggle_frame_selected;
    });

void CheckBox::OnSetCheckImage(const Resources::Bitmap* bitmap) {
  CheckImage = bitmap;
  if (look) kit_image_list_set_bitmap(look->CheckMark, bitmap);
  kit_set_bounds(this, bounds);
}

void CheckBox::OnSetChecked(uint8_t checked) {
  Checked = checked;
  if (look) kit_image_list_set_frame(look->CheckMark, checked ? 1 : 0);
}

void CheckBox::OnSetCaptionVisible(uint8_t visible) {
  CaptionVisible = visible;
  if (look) kit_view_show(look->Caption, visible);
  kit_set_bounds(this, bounds);
}

ButtonClassKitClass CheckBoxClass = widget_class<ButtonClassKitClass>("SkinBin::CheckBox", &ButtonClassClass,
                                                                      sizeof(CheckBox), [](ButtonClassKitClass& c) {
                                                                        c.Init = check_init;
                                                                        c.ReInit = check_reinit;
                                                                        c.Done = check_done;
                                                                        c.Mark = check_mark;
                                                                        c.HandleEvent = check_handle_event;
                                                                        c.OnFocusChanged = check_focus_changed;
                                                                        c.SetBounds = check_set_bounds;
                                                                        c.OnSetNavUp = check_OnSetNavUp;
                                                                        c.OnSetNavDown = check_OnSetNavDown;
                                                                        c.OnSetNavLeft = check_OnSetNavLeft;
                                                                        c.OnSetNavRight = check_OnSetNavRight;
                                                                        c.OnSetCaption = check_caption;
                                                                      });

}  // namespace SkinBin
