// The second family's two small buttons on the button base, each with its
// own look properties (stored defaults, non-virtual setters): `Button0`, a
// caption with a second caption 75 pixels from the left edge (the number and
// name of the channel-lock row), and `ButtonLock`, one caption on a
// multi-line text view ("Lock All", "Unlock All"). Both show the state by
// their frame bitmap, caption colour and fill; a fill shows only with a frame.
#pragma once

#include <cstdint>

#include "tvapp/gui/kit/kit_views.h"
#include "tvapp/gui/widgets/base/button.h"
#include "tvapp/gui/widgets/base/skin_look.h"

namespace SkinBin {

struct QuillonButton0;

struct Button0 : ::Button::ButtonClass {
  QuillonButton0* look;
  uint32_t ColorSelected;  // 0xFF6D6D6D; no setter
  uint32_t ColorNormal;    // 0xFF6D6D6D
  uint32_t ColorFocused;   // 0xFFFFC200
  Core::String* Caption;   // "Caption"
  const Resources::Bitmap* FrameNormal;
  const Resources::Bitmap* FrameFocused;
  const Resources::Bitmap* FrameSelected;
  uint32_t TextColorFocused;  // 0xFF000000
  uint32_t TextColorNormal;
  uint32_t TextColorSelected;
  int32_t CaptionInset;         // 10
  Core::String* SecondCaption;  // "Caption"

  void OnSetColorNormal(uint32_t argb);
  void OnSetColorFocused(uint32_t argb);
  void OnSetCaption(Core::String* caption);
  void OnSetFrameNormal(const Resources::Bitmap* bitmap);
  void OnSetFrameFocused(const Resources::Bitmap* bitmap);
  void OnSetFrameSelected(const Resources::Bitmap* bitmap);
  void OnSetTextColorFocused(uint32_t argb);
  void OnSetTextColorNormal(uint32_t argb);
  void OnSetTextColorSelected(uint32_t argb);
  void OnSetCaptionInset(int32_t inset);
  void OnSetSecondCaption(Core::String* caption);

  // The class slots its table binds.
  static void Init(XObject* self);
  static void ReInit(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
  static void OnSetNavUp(XObject* s, uint8_t on);
  static void OnSetNavDown(XObject* s, uint8_t on);
  static void OnSetNavLeft(XObject* s, uint8_t on);
  static void OnSetNavRight(XObject* s, uint8_t on);
  // Its class slots that run the family's shared bodies.
  static int32_t OnFocusChanged(XObject* self, uint8_t focused);
  static void SetBounds(XObject* self, const KitRect* bounds);
};
extern ::Button::ButtonKitClass Button0Class;

struct QuillonButton0 : Look {
  Views::Rectangle* Fill;
  Views::Frame* Frame;
  Views::Text* Caption;
  Views::Text* SecondCaption;

  // The look's class slot its table binds.
  static void Init(XObject* self, XObject* owner);
};
extern const LookClass QuillonButton0Class;

struct QuillonButtonLock;

struct ButtonLock : ::Button::ButtonClass {
  QuillonButtonLock* look;
  uint16_t CaptionAlignment;  // 0 left
  uint16_t pad2;
  uint32_t ColorSelected;  // 0xFF6D6D6D
  uint32_t ColorNormal;    // 0xFF6D6D6D
  uint32_t ColorFocused;   // 0xFFFFC200
  Core::String* Caption;   // "Caption"
  const Resources::Bitmap* FrameNormal;
  const Resources::Bitmap* FrameFocused;
  const Resources::Bitmap* FrameSelected;
  uint32_t TextColorFocused;  // 0xFF000000
  uint32_t TextColorNormal;
  uint32_t TextColorSelected;
  int32_t CaptionInset;  // 10

  void OnSetColorSelected(uint32_t argb);
  void OnSetColorNormal(uint32_t argb);
  void OnSetColorFocused(uint32_t argb);
  void OnSetCaption(Core::String* caption);
  void OnSetFrameNormal(const Resources::Bitmap* bitmap);
  void OnSetFrameFocused(const Resources::Bitmap* bitmap);
  void OnSetFrameSelected(const Resources::Bitmap* bitmap);
  void OnSetTextColorFocused(uint32_t argb);
  void OnSetTextColorNormal(uint32_t argb);
  void OnSetTextColorSelected(uint32_t argb);
  void OnSetCaptionAlignment(uint16_t alignment);
  void OnSetCaptionInset(int32_t inset);

  // The class slots its table binds.
  static void Init(XObject* self);
  static void ReInit(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
  static void OnSetNavUp(XObject* s, uint8_t on);
  static void OnSetNavDown(XObject* s, uint8_t on);
  static void OnSetNavLeft(XObject* s, uint8_t on);
  static void OnSetNavRight(XObject* s, uint8_t on);
  // Its class slots that run the family's shared bodies.
  static int32_t OnFocusChanged(XObject* self, uint8_t focused);
  static void SetBounds(XObject* self, const KitRect* bounds);
};
extern ::Button::ButtonKitClass ButtonLockClass;

struct QuillonButtonLock : Look {
  Views::Rectangle* Fill;
  Views::Frame* Frame;
  Views::MultilineText* Caption;

  // The look's class slot its table binds.
  static void Init(XObject* self, XObject* owner);
};
extern const LookClass QuillonButtonLockClass;

// The current language's placeholder name of an empty channel list ("No Channels").
Core::String* no_channels_text();
// True when the text is the current language's "No Channels".
bool is_no_channels(const Core::String* text);

}  // namespace SkinBin
