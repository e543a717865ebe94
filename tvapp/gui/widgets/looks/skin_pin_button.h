// One digit cell of the PIN entry: a skinned button that hands every event
// to the form that owns it (which reads the digits, OK and the arrows), on a
// dark background whose colour never changes; only its frame bitmap and
// caption colour follow the state.
#pragma once

#include "tvapp/gui/widgets/base/skin_button.h"

namespace SkinBin {

struct KOVA_PINButton;

struct PINButton : ButtonClass {
  KOVA_PINButton* look;
};
extern ButtonClassKitClass PINButtonClass;

struct KOVA_PINButton : Look {
  Views::Rectangle* Background;  // 0xFF3B3B3B, never hidden
  Views::Frame* Frame;
  Views::Text* Caption;
};
extern const LookClass KOVA_PINButtonClass;

inline constexpr uint32_t kPINCellBackground = 0xFF3B3B3B;

}  // namespace SkinBin
