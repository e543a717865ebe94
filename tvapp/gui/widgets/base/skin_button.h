// The skinned button and the button's companions: `SkinBin::ButtonClass`
// with the fourteen look properties of a button, the template
// `SkinBin::Button` with its look `SkinBin::KOVA_Button` (background,
// nine-part frame and caption, re-skinned by state: focused wins over
// selected, selected over normal), and the focus frame and navigator
// templates with their looks. Each public operation calls its On form,
// whose default stores the value; a template's On forms run its look's.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "tvapp/gui/kit/kit_views.h"
#include "tvapp/gui/widgets/base/button.h"
#include "tvapp/gui/widgets/base/focus_frame.h"
#include "tvapp/gui/widgets/base/navigator.h"
#include "tvapp/gui/widgets/base/skin_look.h"

namespace SkinBin {

struct ButtonClassKitClass : Button::ButtonKitClass {
  void (*OnSetColorSelected)(XObject* self, uint32_t argb);
  void (*OnSetColorNormal)(XObject* self, uint32_t argb);
  void (*OnSetColorFocused)(XObject* self, uint32_t argb);
  void (*OnSetCaption)(XObject* self, Core::String* caption);
  void (*OnSetFrameNormal)(XObject* self, const Resources::Bitmap* bitmap);
  void (*OnSetFrameFocused)(XObject* self, const Resources::Bitmap* bitmap);
  void (*OnSetFrameSelected)(XObject* self, const Resources::Bitmap* bitmap);
  void (*OnSetTextColorFocused)(XObject* self, uint32_t argb);
  void (*OnSetTextColorNormal)(XObject* self, uint32_t argb);
  void (*OnSetTextColorSelected)(XObject* self, uint32_t argb);
  void (*OnSetCaptionAlignment)(XObject* self, uint16_t alignment);
  void (*OnSetCaptionInset)(XObject* self, int32_t inset);
  void (*OnSetCaptionMode)(XObject* self, uint8_t mode);
  void (*OnSetFont)(XObject* self, const Resources::Font* font);
};

struct ButtonClass : Button::ButtonClass {
  uint8_t CaptionMode;  // the caption view's shortening flag
  uint8_t pad2;
  uint16_t CaptionAlignment;  // 0 left, 1 centred, 2 right
  uint32_t ColorSelected;
  uint32_t ColorNormal;
  uint32_t ColorFocused;
  Core::String* Caption;
  const Resources::Bitmap* FrameNormal;
  const Resources::Bitmap* FrameFocused;
  const Resources::Bitmap* FrameSelected;
  uint32_t TextColorFocused;   // 0xFF000000 at Init
  uint32_t TextColorNormal;    // 0xFF000000
  uint32_t TextColorSelected;  // 0xFF000000
  int32_t CaptionInset;        // 10
  const Resources::Font* Font;

  void SetColorSelected(uint32_t argb);
  void SetColorNormal(uint32_t argb);
  void SetColorFocused(uint32_t argb);
  void SetCaption(Core::String* caption);
  void SetFrameNormal(const Resources::Bitmap* bitmap);
  void SetFrameFocused(const Resources::Bitmap* bitmap);
  void SetFrameSelected(const Resources::Bitmap* bitmap);
  void SetTextColorFocused(uint32_t argb);
  void SetTextColorNormal(uint32_t argb);
  void SetTextColorSelected(uint32_t argb);
  void SetCaptionAlignment(uint16_t alignment);
  void SetCaptionInset(int32_t inset);
  void SetCaptionMode(uint8_t mode);
  void SetFont(const Resources::Font* font);

  // The class slots its table binds.
  static void Init(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
  static void OnSetColorSelected(XObject* self, uint32_t v);
  static void OnSetColorNormal(XObject* self, uint32_t v);
  static void OnSetColorFocused(XObject* self, uint32_t v);
  static void OnSetCaption(XObject* self, Core::String* v);
  static void OnSetFrameNormal(XObject* self, const Resources::Bitmap* v);
  static void OnSetFrameFocused(XObject* self, const Resources::Bitmap* v);
  static void OnSetFrameSelected(XObject* self, const Resources::Bitmap* v);
  static void OnSetTextColorFocused(XObject* self, uint32_t v);
  static void OnSetTextColorNormal(XObject* self, uint32_t v);
  static void OnSetTextColorSelected(XObject* self, uint32_t v);
  static void OnSetCaptionAlignment(XObject* self, uint16_t v);
  static void OnSetCaptionInset(XObject* self, int32_t v);
  static void OnSetCaptionMode(XObject* self, uint8_t v);
  static void OnSetFont(XObject* self, const Resources::Font* v);
};
extern ButtonClassKitClass ButtonClassClass;

struct KOVA_Button;

struct Button : ButtonClass {
  KOVA_Button* look;

  // The class slots its table binds.
  static void Init(XObject* self);
  static void ReInit(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
  static void SetBounds(XObject* self, const KitRect* r);
  static int32_t OnFocusChanged(XObject* self, uint8_t focused);
  static void OnSetNavUp(XObject* self, uint8_t on);
  static void OnSetNavDown(XObject* self, uint8_t on);
  static void OnSetNavLeft(XObject* self, uint8_t on);
  static void OnSetNavRight(XObject* self, uint8_t on);
  static void OnSetColorSelected(XObject* self, uint32_t v);
  static void OnSetColorNormal(XObject* self, uint32_t v);
  static void OnSetColorFocused(XObject* self, uint32_t v);
  static void OnSetCaption(XObject* self, Core::String* v);
  static void OnSetFrameNormal(XObject* self, const Resources::Bitmap* v);
  static void OnSetFrameFocused(XObject* self, const Resources::Bitmap* v);
  static void OnSetFrameSelected(XObject* self, const Resources::Bitmap* v);
  static void OnSetTextColorFocused(XObject* self, uint32_t v);
  static void OnSetTextColorNormal(XObject* self, uint32_t v);
  static void OnSetTextColorSelected(XObject* self, uint32_t v);
  static void OnSetCaptionAlignment(XObject* self, uint16_t v);
  static void OnSetCaptionInset(XObject* self, int32_t v);
  static void OnSetCaptionMode(XObject* self, uint8_t v);
  static void OnSetFont(XObject* self, const Resources::Font* v);
};
// The template's class ("SkinBin::Button"; ButtonClass names the base above).
extern ButtonClassKitClass ButtonTemplateClass;

// The look: background, frame and caption, children of the button in that order.
struct KOVA_Button : Look {
  Views::Rectangle* Background;
  Views::Frame* Frame;
  Views::Text* Caption;

  // The look's class slot its table binds.
  static void Init(XObject* self, XObject* owner);
};
extern const LookClass KOVA_ButtonClass;

// The look parts of KOVA_Button, which the looks built on it (the menu
// rows', whose looks begin with the same three views) run on their own
// views: the button's state, the background inset by thirds of the frame's
// bitmap, the layout, the re-skin of a focus change, and the property
// parts that act only in their own state (each after the value is stored).
enum class ButtonState { kNormal, kSelected, kFocused };
ButtonState button_state(const ButtonClass* b);
void kova_inset_background(ButtonClass* b, KOVA_Button* look);

// The bar behind a control's texts: its background rectangle over `inner`
// (the frame's undrawn centre), reaching over the lines of the texts on it
// and cut to the control less the frame's side rim. The looks put the bar directly above their frame
// (skin_bar_above_frame: a frame that draws no centre), so the frame's
// edges show around the texts and never under them, and each text, drawn
// last, lies on the bar's one colour. A frame that draws its centre is
// itself the bar and stays above the background.
void skin_bar_place(Core::View* control, Views::Rectangle* bar, const KitRect& inner,
                    std::initializer_list<const Views::Text*> texts);
void skin_bar_above_frame(Views::Rectangle* bar, Views::Frame* frame);
void kova_layout(ButtonClass* b, KOVA_Button* look, const KitRect& r);
int32_t kova_focus_changed(ButtonClass* b, KOVA_Button* look, uint8_t focused);
void kova_background(ButtonClass* b, KOVA_Button* look, ButtonState owner_state, uint32_t argb);
void kova_text(ButtonClass* b, KOVA_Button* look, ButtonState owner_state, uint32_t argb);
void kova_frame(ButtonClass* b, KOVA_Button* look, ButtonState owner_state, const Resources::Bitmap* bitmap);
void kova_nav(ButtonClass* b, void (::Navigator::NavigatorClass::*set)(uint32_t), uint8_t on);

// The focus frame template: a frame bitmap drawn `Margin` pixels outside
// its target rectangle (the focused control's bounds) on every side.
struct KOVA_FocusFrame;
struct FocusFrame : ::FocusFrame::FocusFrameClass {
  KOVA_FocusFrame* look;
  const Resources::Bitmap* Bitmap;
  int32_t Margin;  // written directly by the owning form
  KitRect Target;

  void OnSetBitmap(const Resources::Bitmap* bitmap);
  void OnSetTargetRect(int32_t l, int32_t t, int32_t r, int32_t b);

  // The class slots its table binds.
  static void Init(XObject* self);
  static void ReInit(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
  static void SetBounds(XObject* self, const KitRect* r);
};
extern KitClass FocusFrameClass;

struct KOVA_FocusFrame : Look {
  Views::Frame* Frame;

  // The look's class slot its table binds.
  static void Init(XObject* self, XObject* owner);
};
extern const LookClass KOVA_FocusFrameClass;

// The navigator template: its arrows just outside its target rectangle,
// centred on its sides.
struct KOVA_Navigator;
struct Navigator : ::Navigator::NavigatorClass {
  KOVA_Navigator* look;
  KitRect Target;

  void OnSetTargetRect(int32_t l, int32_t t, int32_t r, int32_t b);

  // The class slots its table binds.
  static void Init(XObject* self);
  static void ReInit(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
  static void SetBounds(XObject* self, const KitRect* r);
  static void OnSetUpArrow(XObject* self, uint8_t on);
  static void OnSetDownArrow(XObject* self, uint8_t on);
  static void OnSetLeftArrow(XObject* self, uint8_t on);
  static void OnSetRightArrow(XObject* self, uint8_t on);
};
extern ::Navigator::NavigatorKitClass NavigatorClass;

struct KOVA_Navigator : Look {
  Views::Image* DownArrow;
  Views::Image* LeftArrow;
  Views::Image* RightArrow;
  Views::Image* UpArrow;

  // The look's class slot its table binds.
  static void Init(XObject* self, XObject* owner);
};
extern const LookClass KOVA_NavigatorClass;

}  // namespace SkinBin
