// The skinned progress bar, thumb and slider and their looks.
#include "tvapp/gui/widgets/looks/skin_slider.h"

#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/widgets/base/button.h"
#include "tvapp/gui/widgets/base/skin_button.h"
#include "tvapp/gui/widgets/base/widget_class.h"
#include "widget_skin.h"

namespace SkinBin {

namespace {

// ---- the progress bar

ProgressBar* as_bar(XObject* self) { return static_cast<ProgressBar*>(self); }

int32_t scaled(const ProgressBar* b, int32_t a) {
  const int32_t range = b->Maximum - b->Minimum;
  return range == 0 ? 0 : a * (b->Value - b->Minimum) / range;
}

void bar_layout(ProgressBar* b, const KitRect& r) {
  KOVA_ProgressBar* look = b->look;
  kit_view_set_bounds(b, r);
  const int32_t w = kit_view_width(b), h = kit_view_height(b);
  if (look->Track->Bitmap) kit_view_set_bounds(look->Track, {0, 0, w, h});
  const int32_t fx = b->FillOffsetX, fy = b->FillOffsetY, m = b->RightMargin;
  if (const Resources::Bitmap* fill = b->FillBitmap) {
    const int32_t bw = fill->width, fh = kit_view_height(look->Fill);
    const int32_t avail = w - 2 * bw / 3 - fx - m;
    int32_t x = fx, width = 2 * bw / 3;
    if (b->FillMode == 1) {
      width = scaled(b, avail) + 2 * bw / 3;
    } else {
      x = fx + scaled(b, avail);
    }
    if (b->Value <= b->Minimum) width = 0;
    kit_view_set_bounds(look->Fill, {x, fy, x + width, fy + fh});
    b->FillEnd = look->Fill->bounds.x2 - bw / 3;
    return;
  }
  int32_t end = fx + scaled(b, w - m - fx);
  if (end < 0) end = 0;
  if (end > w) end = w;
  b->FillEnd = end;
}

void bar_look_set_value(ProgressBar* b, int32_t v) {
  ::ProgressBar::ProgressBarClass::OnSetValue(b, v);
  bar_layout(b, b->bounds);
  if (!b->look->ChangedOnce) {
    b->look->ChangedOnce = 1;
    return;
  }
  kit_raise(b->OnValue, b);
}

const LookEntry kBarLooks[] = {{0, &KOVA_ProgressBarClass}, {0, nullptr}};

// ---- the thumb

Thumb* as_thumb(XObject* self) { return static_cast<Thumb*>(self); }

const LookEntry kThumbLooks[] = {{0, &KOVA_ThumbClass}, {0, nullptr}};

// ---- the slider

Slider* as_slider(XObject* self) { return static_cast<Slider*>(self); }
using Base = ::Slider::SliderClass;

// The focus frame and navigator around the thumb (translated into the
// slider's owner's coordinates) or the slider.
KitRect focus_target(const Slider* s) {
  if (!s->KeysOff && s->FocusOnThumb && s->SliderThumb)
    return kit_rect_move(s->SliderThumb->bounds, s->bounds.x1, s->bounds.y1);
  return s->bounds;
}

void frame_and_navigator(Slider* s, uint8_t focused) {
  if (!focused) {
    ::Button::hide_focus_companions(s->FocusFrame, s->Navigator);
    return;
  }
  const uint8_t arrows[4] = {s->UpArrow, s->DownArrow, s->LeftArrow, s->RightArrow};
  ::Button::show_focus_companions(s->FocusFrame, s->Navigator, focus_target(s), arrows);
}

void slider_layout(Slider* s, const KitRect& r) {
  KOVA_Slider* look = s->look;
  kit_view_set_bounds(s, r);
  const int32_t w = kit_view_width(s), h = kit_view_height(s);
  kit_set_bounds(s->Bar, {4, h / 2 - 11, 4 + (w - 8), h / 2 - 11 + 22});
  kit_view_move_to(look->Icon, s->IconOffsetX, s->IconOffsetY);
  const int32_t tw = kit_view_width(s->SliderThumb), th = kit_view_height(s->SliderThumb);
  int32_t x = s->Bar->FillEnd - tw / 2 + 2;
  if (x < 0) x = 0;
  if (x > w - tw) x = w - tw;
  const int32_t y = h / 2 - 13;
  kit_set_bounds(s->SliderThumb, {x, y, x + tw, y + th});
  if (s->ThumbVisible && s->FocusOnThumb && s->focused) {
    const KitRect target = focus_target(s);
    if (s->FocusFrame) {
      s->FocusFrame->OnSetTargetRect(target.x1, target.y1, target.x2, target.y2);
    } else if (s->Navigator) {
      s->Navigator->OnSetTargetRect(target.x1, target.y1, target.x2, target.y2);
    }
  }
}

const LookEntry kSliderLooks[] = {{0, &KOVA_SliderClass}, {0, nullptr}};

}  // namespace

void KOVA_ProgressBar::Init(XObject* self, XObject*) {
  ProgressBar* b = as_bar(self);
  KOVA_ProgressBar* look = b->look;
  look->Track = kit_frame_view(b, {0, 0, 0, 0}, nullptr);
  look->Fill = kit_frame_view(b, {0, 0, 0, 0}, nullptr);
  kit_set_bounds(b, {0, 0, 330, 22});
  b->SetValue(50);
  b->SetMargins(4, 0);
  b->SetFillOffset(4, 5);
  b->FillMode = 1;
  b->OnSetTrackBitmap(&kSkinProgressTrack);
  kit_view_set_bounds(look->Track, {0, 0, 200, 20});
  b->OnSetFillBitmap(&kSkinProgressFill);
  kit_view_set_bounds(look->Fill, {20, 0, 170, 12});
}

const LookClass KOVA_ProgressBarClass = {"SkinBin::KOVA_ProgressBar", sizeof(KOVA_ProgressBar), nullptr,
                                         KOVA_ProgressBar::Init};

void KOVA_Thumb::Init(XObject* self, XObject*) {
  Thumb* t = as_thumb(self);
  t->look->Frame = kit_frame_view(t, {0, 0, 0, 0}, nullptr);
  kit_frame_set_bitmap(t->look->Frame, &kSkinThumb);
  kit_view_set_bounds(t->look->Frame, {0, 0, 50, 50});
  kit_set_bounds(t, {0, 0, 50, 50});
}

const LookClass KOVA_ThumbClass = {"SkinBin::KOVA_Thumb", sizeof(KOVA_Thumb), nullptr, KOVA_Thumb::Init};

void KOVA_Slider::Init(XObject* self, XObject*) {
  Slider* s = as_slider(self);
  KOVA_Slider* look = s->look;
  look->Icon = kit_image(s, {0, 0, 0, 0}, nullptr);
  // The icon lies below the bar and the thumb, which the template added first.
  kit_bring_to_front(s->Bar);
  kit_bring_to_front(s->SliderThumb);
  kit_set_bounds(s, {0, 0, 370, 30});
  kit_set_bounds(s->Bar, {38, 4, 338, 27});
  s->Bar->SetFillOffset(4, 5);
  s->Bar->OnSetFillBitmap(&kSkinSliderFill);
  s->Bar->OnSetTrackBitmap(&kSkinSliderTrack);
  s->Bar->FillMode = 1;
  // Without a bitmap the icon takes no room.
  kit_view_set_bounds(look->Icon, {40, 10, 40, 10});
  kit_set_bounds(s->SliderThumb, {173, 2, 188, 28});
}

const LookClass KOVA_SliderClass = {"SkinBin::KOVA_Slider", sizeof(KOVA_Slider), nullptr, KOVA_Slider::Init};

void ProgressBar::OnSetFillBitmap(const Resources::Bitmap* bitmap) {
  FillBitmap = bitmap;
  if (look) kit_frame_set_bitmap(look->Fill, bitmap);
}

void ProgressBar::OnSetTrackBitmap(const Resources::Bitmap* bitmap) {
  TrackBitmap = bitmap;
  if (look) kit_frame_set_bitmap(look->Track, bitmap);
}

void ProgressBar::SetMargins(int32_t right, int32_t second) {
  RightMargin = right;
  SecondMargin = second;
  if (look) bar_layout(this, bounds);
}

void ProgressBar::SetFillOffset(int32_t x, int32_t y) {
  FillOffsetX = x;
  FillOffsetY = y;
  if (look) bar_layout(this, bounds);
}

void ProgressBar::Init(XObject* self) { create_look(self, as_bar(self)->look, kBarLooks); }

void ProgressBar::ReInit(XObject* self) { reinit_look(self, as_bar(self)->look); }

void ProgressBar::Done(XObject* self) { destroy_look(self, as_bar(self)->look); }

void ProgressBar::Mark(XObject* self) {
  kit_mark(as_bar(self)->OnValue.receiver);
  mark_look(self, as_bar(self)->look);
}

void ProgressBar::SetBounds(XObject* self, const KitRect* r) {
  if (as_bar(self)->look) {
    bar_layout(as_bar(self), *r);
  } else {
    kit_view_set_bounds(as_bar(self), *r);
  }
}

void ProgressBar::OnSetValue(XObject* self, int32_t v) {
  if (as_bar(self)->look) {
    bar_look_set_value(as_bar(self), v);
  } else {
    ::ProgressBar::ProgressBarClass::OnSetValue(self, v);
  }
}

::ProgressBar::ProgressBarKitClass ProgressBarClass =
    widget_class<::ProgressBar::ProgressBarKitClass>("SkinBin::ProgressBar", &::ProgressBar::ProgressBarClassClass,
                                                     sizeof(ProgressBar), [](::ProgressBar::ProgressBarKitClass& c) {
                                                       c.Init = ProgressBar::Init;
                                                       c.ReInit = ProgressBar::ReInit;
                                                       c.Done = ProgressBar::Done;
                                                       c.Mark = ProgressBar::Mark;
                                                       c.SetBounds = ProgressBar::SetBounds;
                                                       c.OnSetValue = ProgressBar::OnSetValue;
                                                     });

void Thumb::OnSetThumbBitmap(const Resources::Bitmap* bitmap) {
  ThumbBitmap = bitmap;
  if (look) kit_frame_set_bitmap(look->Frame, bitmap);
}

void Thumb::Init(XObject* self) { create_look(self, as_thumb(self)->look, kThumbLooks); }

void Thumb::ReInit(XObject* self) { reinit_look(self, as_thumb(self)->look); }

void Thumb::Done(XObject* self) { destroy_look(self, as_thumb(self)->look); }

void Thumb::Mark(XObject* self) { mark_look(self, as_thumb(self)->look); }

void Thumb::SetBounds(XObject* self, const KitRect* r) {
  Thumb* t = as_thumb(self);
  kit_view_set_bounds(t, *r);
  if (t->look) kit_view_set_bounds(t->look->Frame, {0, 0, kit_view_width(t), kit_view_height(t)});
}

KitClass ThumbClass =
    widget_class<KitClass>("SkinBin::Thumb", &::Thumb::ThumbClassClass, sizeof(Thumb), [](KitClass& c) {
      c.Init = Thumb::Init;
      c.ReInit = Thumb::ReInit;
      c.Done = Thumb::Done;
      c.Mark = Thumb::Mark;
      c.SetBounds = Thumb::SetBounds;
    });

void Slider::OnSetFillBitmap(const Resources::Bitmap* bitmap) {
  FillBitmap = bitmap;
  if (look) Bar->OnSetFillBitmap(bitmap);
}

void Slider::OnSetThumbBitmap(const Resources::Bitmap* bitmap) {
  ThumbBitmap = bitmap;
  if (look) SliderThumb->OnSetThumbBitmap(bitmap);
}

void Slider::OnSetTrackBitmap(const Resources::Bitmap* bitmap) {
  TrackBitmap = bitmap;
  if (look) Bar->OnSetTrackBitmap(bitmap);
}

void Slider::OnSetBarInsets(int32_t x, int32_t y) {
  BarInsets[0] = x;
  BarInsets[1] = y;
  if (look) Bar->SetFillOffset(x, y);
}

void Slider::OnSetIconOffset(int32_t x, int32_t y) {
  IconOffsetX = x;
  IconOffsetY = y;
  if (!look) return;
  kit_view_move_to(look->Icon, x, y);
  slider_layout(this, bounds);
}

void Slider::OnSetStyle(uint8_t style) { Style = style; }

void Slider::OnSetIconBitmap(const Resources::Bitmap* bitmap) {
  IconBitmap = bitmap;
  if (!look) return;
  kit_image_set(look->Icon, bitmap);
  const int32_t x = look->Icon->bounds.x1, y = look->Icon->bounds.y1;
  kit_view_set_bounds(look->Icon, {x, y, x + (bitmap ? bitmap->width : 0), y + (bitmap ? bitmap->height : 0)});
}

void Slider::Init(XObject* self) {
  Slider* s = as_slider(self);
  s->FocusOnThumb = 1;
  s->Bar = static_cast<ProgressBar*>(kit_new(&ProgressBarClass, s));
  s->SliderThumb = static_cast<Thumb*>(kit_new(&ThumbClass, s));
  create_look(s, s->look, kSliderLooks);
}

void Slider::ReInit(XObject* self) { reinit_look(self, as_slider(self)->look); }

void Slider::Done(XObject* self) { destroy_look(self, as_slider(self)->look); }

void Slider::Mark(XObject* self) {
  Slider* s = as_slider(self);
  kit_mark(s->FocusFrame);
  kit_mark(s->Navigator);
  kit_mark(s->Bar);
  kit_mark(s->SliderThumb);
  mark_look(self, s->look);
}

void Slider::SetBounds(XObject* self, const KitRect* r) {
  if (as_slider(self)->look) {
    slider_layout(as_slider(self), *r);
  } else {
    kit_view_set_bounds(as_slider(self), *r);
  }
}

int32_t Slider::OnFocusChanged(XObject* self, uint8_t focused) {
  Slider* s = as_slider(self);
  const int32_t result = KeyRouters::KeyRoutingCtrl::OnFocusChanged(self, focused);
  frame_and_navigator(s, focused);
  if (s->look) slider_layout(s, s->bounds);
  return result;
}

int32_t Slider::HandleEvent(XObject* self, XObject* event) {
  Slider* s = as_slider(self);
  auto* key = kit_as<Core::KeyEvent>(event, Core::KeyEventClass);
  if (key && key->Down) {
    if (key->Code == kKeyEnter) {
      kit_raise(s->OnActivate, s);
      return 1;
    }
    if (!s->KeysOff && ::Slider::step_key(s, key->Code)) return 1;
  }
  return Base::HandleEvent(self, event);
}

void Slider::OnSetMinValue(XObject* self, int32_t v) {
  Base::OnSetMinValue(self, v);
  if (as_slider(self)->look) as_slider(self)->Bar->Minimum = as_slider(self)->Minimum;
}

void Slider::OnSetMaxValue(XObject* self, int32_t v) {
  Base::OnSetMaxValue(self, v);
  if (as_slider(self)->look) as_slider(self)->Bar->Maximum = as_slider(self)->Maximum;
}

void Slider::OnSetValue(XObject* self, int32_t v) {
  Slider* s = as_slider(self);
  Base::OnSetValue(self, v);
  if (!s->look) return;
  s->Bar->SetValue(s->Value);
  slider_layout(s, s->bounds);
  if (!s->look->ChangedOnce) {
    s->look->ChangedOnce = 1;
    return;
  }
  kit_raise(s->OnValue, s);
}

void Slider::OnSetThumbVisible(XObject* self, uint8_t v) {
  Base::OnSetThumbVisible(self, v);
  if (as_slider(self)->look) kit_view_show(as_slider(self)->SliderThumb, v);
}

void Slider::OnSetNavUp(XObject* self, uint8_t on) {
  Slider* s = as_slider(self);
  Base::OnSetNavUp(self, on);
  if (s->look && s->Navigator) s->Navigator->SetUpArrow(s->UpArrow);
}

void Slider::OnSetNavDown(XObject* self, uint8_t on) {
  Slider* s = as_slider(self);
  Base::OnSetNavDown(self, on);
  if (s->look && s->Navigator) s->Navigator->SetDownArrow(s->DownArrow);
}

void Slider::OnSetNavLeft(XObject* self, uint8_t on) {
  Slider* s = as_slider(self);
  Base::OnSetNavLeft(self, on);
  if (s->look && s->Navigator) s->Navigator->SetLeftArrow(s->LeftArrow);
}

void Slider::OnSetNavRight(XObject* self, uint8_t on) {
  Slider* s = as_slider(self);
  Base::OnSetNavRight(self, on);
  if (s->look && s->Navigator) s->Navigator->SetRightArrow(s->RightArrow);
}

::Slider::SliderKitClass SliderClass = widget_class<::Slider::SliderKitClass>(
    "SkinBin::Slider", &::Slider::SliderClassClass, sizeof(Slider), [](::Slider::SliderKitClass& c) {
      c.Init = Slider::Init;
      c.ReInit = Slider::ReInit;
      c.Done = Slider::Done;
      c.Mark = Slider::Mark;
      c.SetBounds = Slider::SetBounds;
      c.OnFocusChanged = Slider::OnFocusChanged;
      c.HandleEvent = Slider::HandleEvent;
      c.OnSetMinValue = Slider::OnSetMinValue;
      c.OnSetMaxValue = Slider::OnSetMaxValue;
      c.OnSetValue = Slider::OnSetValue;
      c.OnSetThumbVisible = Slider::OnSetThumbVisible;
      c.OnSetNavUp = Slider::OnSetNavUp;
      c.OnSetNavDown = Slider::OnSetNavDown;
      c.OnSetNavLeft = Slider::OnSetNavLeft;
      c.OnSetNavRight = Slider::OnSetNavRight;
    });

}  // namespace SkinBin
