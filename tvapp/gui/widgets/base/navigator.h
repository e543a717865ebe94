// The navigator's group class: up to four arrows around the focused control
// showing where the arrow keys lead (its skinned template and look are
// SkinBin::Navigator, skin_button.h). Each arrow operation stores its flag
// (narrowed to a byte) through the class's On operation.
#pragma once

#include <cstdint>

#include "tvapp/gui/kit/kit_view.h"

namespace Navigator {

struct NavigatorKitClass : KitClass {
  void (*OnSetUpArrow)(XObject* self, uint8_t on);
  void (*OnSetDownArrow)(XObject* self, uint8_t on);
  void (*OnSetLeftArrow)(XObject* self, uint8_t on);
  void (*OnSetRightArrow)(XObject* self, uint8_t on);
};

struct NavigatorClass : Core::Group {
  uint8_t RightArrow;
  uint8_t LeftArrow;
  uint8_t DownArrow;
  uint8_t UpArrow;

  void SetUpArrow(uint32_t on);
  void SetDownArrow(uint32_t on);
  void SetLeftArrow(uint32_t on);
  void SetRightArrow(uint32_t on);
  static void OnSetUpArrow(XObject* self, uint8_t on);
  static void OnSetDownArrow(XObject* self, uint8_t on);
  static void OnSetLeftArrow(XObject* self, uint8_t on);
  static void OnSetRightArrow(XObject* self, uint8_t on);
};
extern NavigatorKitClass NavigatorClassClass;

}  // namespace Navigator
