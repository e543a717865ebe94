// The number edit field `SkinBin::NumberEditField` with its look
// `SkinBin::KOVA_NumberEditField`: a one-line numeric entry over the
// skinned button's properties. Digit keys append, Left erases the last
// character (on an empty entry it is consumed while the keep-left flag is
// set, else passed on), the dot key appends one "." when the separator text
// is exactly "."; after every such key the caption is set again (formatted:
// an entry past its limit starts over with the key just typed) and the
// changed signal is sent. The caption is the entry followed by the trailing
// mark; with editing off every key goes to the button base (OK activates).
// The look re-skins the background, frame and caption by state.
#pragma once

#include <cstdint>

#include "tvapp/gui/widgets/looks/skin_field_look.h"

namespace SkinBin {

struct KOVA_NumberEditField;

struct NumberEditField : ButtonClass {
  KOVA_NumberEditField* look;
  uint8_t KeepLeft;  // 1: Left on an empty entry is consumed; 0: passed on
  uint8_t Editing;   // 0: every event goes to the button base
  uint8_t pad2[2];
  int32_t MaxDigits;           // 4
  Core::String* Separator;     // empty; the dot key works only when it is "."
  Core::String* TrailingMark;  // "_"; always the last characters of the caption
  KitSlot OnChanged;           // sent now, the field as sender, after every key that edits
  const Resources::Font* EditFont;

  // Positive counts that differ are stored; the caption is not formatted again.
  void SetMaxDigits(int32_t count);
  // The entry followed by the new mark (none for a null text).
  void SetTrailingMark(Core::String* mark);
  // The trailing mark alone: the entry empty.
  void ClearEntry();
  // Stores the font and sets it on the caption view.
  void OnSetFont(const Resources::Font* font);
  // The caption without its trailing mark.
  Core::String* Entry() const;
  // The text without its last (mark length) characters, kept within the
  // limit (its last character alone past it), then the mark: the caption.
  void FormatCaption(Core::String* text);
  static int32_t HandleEvent(XObject* self, XObject* event);

  // The class slots its table binds.
  static void Init(XObject* self);
  static void ReInit(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
  static int32_t OnFocusChanged(XObject* self, uint8_t focused);
  static void SetBounds(XObject* self, const KitRect* r);
  static void OnSetNavUp(XObject* self, uint8_t on);
  static void OnSetNavDown(XObject* self, uint8_t on);
  static void OnSetNavLeft(XObject* self, uint8_t on);
  static void OnSetNavRight(XObject* self, uint8_t on);
  static void OnSetCaption(XObject* self, Core::String* v);
  static void OnSetCaptionAlignment(XObject* self, uint16_t v);
  static void OnSetCaptionInset(XObject* self, int32_t v);
  // Its class slots that run the family's shared bodies.
  static void OnSetColorSelected(XObject* self, uint32_t argb);
  static void OnSetColorNormal(XObject* self, uint32_t argb);
  static void OnSetColorFocused(XObject* self, uint32_t argb);
  static void OnSetFrameNormal(XObject* self, const Resources::Bitmap* bitmap);
  static void OnSetFrameFocused(XObject* self, const Resources::Bitmap* bitmap);
  static void OnSetFrameSelected(XObject* self, const Resources::Bitmap* bitmap);
  static void OnSetTextColorFocused(XObject* self, uint32_t argb);
  static void OnSetTextColorNormal(XObject* self, uint32_t argb);
  static void OnSetTextColorSelected(XObject* self, uint32_t argb);
};
extern ButtonClassKitClass NumberEditFieldClass;

struct KOVA_NumberEditField : FieldLook {
  // The look's class slot its table binds.
  static void Init(XObject* self, XObject* owner);
};
extern const LookClass KOVA_NumberEditFieldClass;

}  // namespace SkinBin
