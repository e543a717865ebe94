// The skinned spinners: `SkinBin::NumberSpinner` with its look
// `SkinBin::KOVA_NumberSpinner` and `SkinBin::TextSpinner` with
// `SkinBin::KOVA_TextSpinner`. Each look is a nine-part frame with one
// text in it (children of the spinner in that order), the frame and the
// text colour following the state (focused wins over selected); the
// number look shows the value zero-padded to the digit count of the
// maximum, the text look the entry at the selection and steps it on Up and
// Down. A layout assigns the value or selection again, which re-checks it,
// shows it and sends the change signal.
#pragma once

#include "tvapp/gui/kit/kit_views.h"
#include "tvapp/gui/widgets/base/skin_look.h"
#include "tvapp/gui/widgets/base/spinner.h"

namespace SkinBin {

struct KOVA_NumberSpinner;
struct KOVA_TextSpinner;

struct NumberSpinner : ::Spinner::NumberSpinnerClass {
  KOVA_NumberSpinner* look;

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
  static void OnSetCaption(XObject* self, Core::String* v);
  static void OnSetFrameNormal(XObject* self, const Resources::Bitmap* v);
  static void OnSetFrameFocused(XObject* self, const Resources::Bitmap* v);
  static void OnSetFrameSelected(XObject* self, const Resources::Bitmap* v);
  static void OnSetTextColorFocused(XObject* self, uint32_t v);
  static void OnSetTextColorNormal(XObject* self, uint32_t v);
  static void OnSetAlignment(XObject* self, uint16_t v);
  static void OnSetTextMargin(XObject* self, int32_t v);
  static void OnSetValue(XObject* self, int32_t v);
};
extern ::Spinner::NumberSpinnerKitClass NumberSpinnerClass;

struct KOVA_NumberSpinner : Look {
  Views::Frame* Frame;
  Views::Text* Text;

  // The look's class slot its table binds.
  static void Init(XObject* self, XObject* owner);
};
extern const LookClass KOVA_NumberSpinnerClass;
// The value as the number look shows it.
Core::String* number_spinner_text(const ::Spinner::NumberSpinnerClass* spinner);

struct TextSpinner : ::Spinner::TextSpinnerClass {
  KOVA_TextSpinner* look;

  // The class slots its table binds.
  static void Init(XObject* self);
  static void ReInit(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
  static int32_t HandleEvent(XObject* self, XObject* event);
  static void SetBounds(XObject* self, const KitRect* r);
  static int32_t OnFocusChanged(XObject* self, uint8_t focused);
  static void OnSetNavUp(XObject* self, uint8_t on);
  static void OnSetNavDown(XObject* self, uint8_t on);
  static void OnSetNavLeft(XObject* self, uint8_t on);
  static void OnSetNavRight(XObject* self, uint8_t on);
  static void OnSetCaption(XObject* self, Core::String* v);
  static void OnSetFrameNormal(XObject* self, const Resources::Bitmap* v);
  static void OnSetFrameFocused(XObject* self, const Resources::Bitmap* v);
  static void OnSetFrameSelected(XObject* self, const Resources::Bitmap* v);
  static void OnSetTextColor(XObject* self, uint32_t v);
  static void OnSetSelection(XObject* self, int32_t v);
};
extern ::Spinner::TextSpinnerKitClass TextSpinnerClass;

struct KOVA_TextSpinner : Look {
  Views::Frame* Frame;
  Views::Text* Text;

  // The look's class slot its table binds.
  static void Init(XObject* self, XObject* owner);
};
extern const LookClass KOVA_TextSpinnerClass;

}  // namespace SkinBin
