// The skinned progress bar, thumb and slider with their looks
// (`SkinBin::KOVA_ProgressBar`, `KOVA_Thumb`, `KOVA_Slider`). The slider
// embeds a bar and a thumb (children, bar first), places the thumb at the
// bar's fill end and can carry the focus frame and navigator around the thumb.
#pragma once

#include <cstdint>

#include "tvapp/gui/kit/kit_views.h"
#include "tvapp/gui/widgets/base/progress_bar.h"
#include "tvapp/gui/widgets/base/skin_look.h"
#include "tvapp/gui/widgets/base/slider.h"

namespace SkinBin {

struct FocusFrame;
struct Navigator;
struct KOVA_ProgressBar;
struct KOVA_Thumb;
struct KOVA_Slider;

struct ProgressBar : ::ProgressBar::ProgressBarClass {
  KOVA_ProgressBar* look;
  uint8_t FillMode;  // 1: the fill grows from the left; 0: a marker block moves
  uint8_t pad[3];
  int32_t RightMargin;
  int32_t SecondMargin;
  int32_t FillOffsetX;
  int32_t FillOffsetY;
  const Resources::Bitmap* FillBitmap;
  const Resources::Bitmap* TrackBitmap;
  int32_t FillEnd;  // the x where the fill ends (the layout's), where a slider puts its thumb
  KitSlot OnValue;  // sent now, the bar as sender, on every value but the first

  void OnSetFillBitmap(const Resources::Bitmap* bitmap);
  void OnSetTrackBitmap(const Resources::Bitmap* bitmap);
  void SetMargins(int32_t right, int32_t second);
  void SetFillOffset(int32_t x, int32_t y);

  // The class slots its table binds.
  static void Init(XObject* self);
  static void ReInit(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
  static void SetBounds(XObject* self, const KitRect* r);
  static void OnSetValue(XObject* self, int32_t v);
};
extern ::ProgressBar::ProgressBarKitClass ProgressBarClass;

struct KOVA_ProgressBar : Look {
  uint8_t ChangedOnce;
  uint8_t pad[3];
  Views::Frame* Track;
  Views::Frame* Fill;

  // The look's class slot its table binds.
  static void Init(XObject* self, XObject* owner);
};
extern const LookClass KOVA_ProgressBarClass;

struct Thumb : ::Thumb::ThumbClass {
  KOVA_Thumb* look;
  const Resources::Bitmap* ThumbBitmap;

  void OnSetThumbBitmap(const Resources::Bitmap* bitmap);

  // The class slots its table binds.
  static void Init(XObject* self);
  static void ReInit(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
  static void SetBounds(XObject* self, const KitRect* r);
};
extern KitClass ThumbClass;

struct KOVA_Thumb : Look {
  Views::Frame* Frame;

  // The look's class slot its table binds.
  static void Init(XObject* self, XObject* owner);
};
extern const LookClass KOVA_ThumbClass;

struct Slider : ::Slider::SliderClass {
  KOVA_Slider* look;
  uint8_t FocusOnThumb;  // 1: the focus frame and navigator go around the thumb
  uint8_t Style;         // stored only
  uint8_t pad2[2];
  const Resources::Bitmap* FillBitmap;
  const Resources::Bitmap* ThumbBitmap;
  const Resources::Bitmap* TrackBitmap;
  int32_t BarInsets[2];
  int32_t IconOffsetX;
  int32_t IconOffsetY;
  const Resources::Bitmap* IconBitmap;
  SkinBin::FocusFrame* FocusFrame;
  SkinBin::Navigator* Navigator;
  ProgressBar* Bar;
  Thumb* SliderThumb;

  void OnSetFillBitmap(const Resources::Bitmap* bitmap);
  void OnSetThumbBitmap(const Resources::Bitmap* bitmap);
  void OnSetTrackBitmap(const Resources::Bitmap* bitmap);
  void OnSetBarInsets(int32_t x, int32_t y);
  void OnSetIconOffset(int32_t x, int32_t y);
  void OnSetStyle(uint8_t style);
  void OnSetIconBitmap(const Resources::Bitmap* bitmap);

  // The class slots its table binds.
  static void Init(XObject* self);
  static void ReInit(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
  static void SetBounds(XObject* self, const KitRect* r);
  static int32_t OnFocusChanged(XObject* self, uint8_t focused);
  static int32_t HandleEvent(XObject* self, XObject* event);
  static void OnSetMinValue(XObject* self, int32_t v);
  static void OnSetMaxValue(XObject* self, int32_t v);
  static void OnSetValue(XObject* self, int32_t v);
  static void OnSetThumbVisible(XObject* self, uint8_t v);
  static void OnSetNavUp(XObject* self, uint8_t on);
  static void OnSetNavDown(XObject* self, uint8_t on);
  static void OnSetNavLeft(XObject* self, uint8_t on);
  static void OnSetNavRight(XObject* self, uint8_t on);
};
extern ::Slider::SliderKitClass SliderClass;

struct KOVA_Slider : Look {
  uint8_t ChangedOnce;
  uint8_t pad[3];
  Views::Image* Icon;

  // The look's class slot its table binds.
  static void Init(XObject* self, XObject* owner);
};
extern const LookClass KOVA_SliderClass;

}  // namespace SkinBin
