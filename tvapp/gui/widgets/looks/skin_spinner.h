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
};
extern ::Spinner::NumberSpinnerKitClass NumberSpinnerClass;

struct KOVA_NumberSpinner : Look {
  Views::Frame* Frame;
  Views::Text* Text;
};
extern const LookClass KOVA_NumberSpinnerClass;
// The value as the number look shows it.
Core::String* number_spinner_text(const ::Spinner::NumberSpinnerClass* spinner);

struct TextSpinner : ::Spinner::TextSpinnerClass {
  KOVA_TextSpinner* look;
};
extern ::Spinner::TextSpinnerKitClass TextSpinnerClass;

struct KOVA_TextSpinner : Look {
  Views::Frame* Frame;
  Views::Text* Text;
};
extern const LookClass KOVA_TextSpinnerClass;

}  // namespace SkinBin
