// The slider: Left and Right change the value by one step within the range
// (consumed even at the ends), unless its keys are off; everything else
// goes to key routing. The skinned template is SkinBin::Slider (skin_slider.h).
#pragma once

#include <cstdint>

#include "tvapp/gui/kit/kit_signal.h"
#include "tvapp/gui/widgets/base/key_routers.h"

namespace Slider {

struct SliderKitClass : Forms::CtrlKitClass {
  void (*OnSetMinValue)(XObject* self, int32_t value);
  void (*OnSetMaxValue)(XObject* self, int32_t value);
  void (*OnSetValue)(XObject* self, int32_t value);
  void (*OnSetThumbVisible)(XObject* self, uint8_t visible);
  void (*OnSetNavUp)(XObject* self, uint8_t on);
  void (*OnSetNavDown)(XObject* self, uint8_t on);
  void (*OnSetNavLeft)(XObject* self, uint8_t on);
  void (*OnSetNavRight)(XObject* self, uint8_t on);
};

struct SliderClass : KeyRouters::KeyRoutingCtrl {
  uint8_t KeysOff;  // Left and Right are not handled
  uint8_t RightArrow;
  uint8_t LeftArrow;
  uint8_t DownArrow;
  uint8_t UpArrow;
  uint8_t ThumbVisible;
  uint8_t pad[2];
  int32_t Minimum;  // 0
  int32_t Maximum;  // 100
  int32_t Value;    // 0
  int32_t Step;     // 1
  KitSlot OnValue;
  KitSlot OnActivate;

  void SetMinValue(int32_t value);
  void SetMaxValue(int32_t value);
  void SetValue(int32_t value);
  void SetThumbVisible(uint32_t visible);
  void SetNavUp(uint32_t on);
  void SetNavDown(uint32_t on);
  void SetNavLeft(uint32_t on);
  void SetNavRight(uint32_t on);
  static int32_t HandleEvent(XObject* self, XObject* event);
  static void OnSetMinValue(XObject* self, int32_t value);
  static void OnSetMaxValue(XObject* self, int32_t value);
  static void OnSetValue(XObject* self, int32_t value);
  static void OnSetThumbVisible(XObject* self, uint8_t visible);
  static void OnSetNavUp(XObject* self, uint8_t on);
  static void OnSetNavDown(XObject* self, uint8_t on);
  static void OnSetNavLeft(XObject* self, uint8_t on);
  static void OnSetNavRight(XObject* self, uint8_t on);

  // The class slots its table binds.
  static void Init(XObject* self);
  static void Mark(XObject* self);
};
extern SliderKitClass SliderClassClass;

// Left (6) and Right (7) on a slider whose keys are on: one step down or up
// through SetValue when not at the end; 1 when the key was one of them.
int32_t step_key(SliderClass* slider, uint16_t code);

}  // namespace Slider
