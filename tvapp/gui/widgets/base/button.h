// The button base: OK sends the activation signal; gaining the focus moves
// the form's shared focus frame and navigator over the button, sets the
// navigator's arrows from the button's four flags and sends the focus
// signal; losing it hides both. Arrow keys are not the button's: they go to
// its owner by key routing, and the owning form moves the focus.
#pragma once

#include <cstdint>

#include "tvapp/gui/kit/kit_signal.h"
#include "tvapp/gui/widgets/base/key_routers.h"

namespace SkinBin {
struct FocusFrame;
struct Navigator;
}  // namespace SkinBin

namespace Button {

struct ButtonKitClass : Forms::CtrlKitClass {
  void (*OnSetNavUp)(XObject* self, uint8_t on);
  void (*OnSetNavDown)(XObject* self, uint8_t on);
  void (*OnSetNavLeft)(XObject* self, uint8_t on);
  void (*OnSetNavRight)(XObject* self, uint8_t on);
};

struct ButtonClass : KeyRouters::KeyRoutingCtrl {
  uint8_t RightArrow;
  uint8_t LeftArrow;
  uint8_t DownArrow;
  uint8_t UpArrow;
  uint8_t Selected;  // the chosen one of its list while the focus is elsewhere (menu pages set it)
  uint8_t FirstRow;  // set by lists on their first row; what it changes is the row look's own
  uint8_t pad[2];
  KitSlot OnFocus;                  // sent now, the button as sender, on each focus gain
  KitSlot OnActivate;               // sent now, the button as sender, on OK
  SkinBin::FocusFrame* FocusFrame;  // set by the owning form, usually shared
  SkinBin::Navigator* Navigator;    // set by the owning form, usually shared

  void SetNavUp(uint32_t on);
  void SetNavDown(uint32_t on);
  void SetNavLeft(uint32_t on);
  void SetNavRight(uint32_t on);
  static int32_t HandleEvent(XObject* self, XObject* event);
  static int32_t OnFocusChanged(XObject* self, uint8_t focused);
  static void OnSetNavUp(XObject* self, uint8_t on);
  static void OnSetNavDown(XObject* self, uint8_t on);
  static void OnSetNavLeft(XObject* self, uint8_t on);
  static void OnSetNavRight(XObject* self, uint8_t on);

  // The class slots its table binds.
  static void Mark(XObject* self);
};
extern ButtonKitClass ButtonClassClass;

// The focus frame and navigator over `target` (a rectangle in the
// coordinates of the frame's and navigator's group) with the arrows given
// (up, down, left, right), or hidden: what a button and a slider do on a
// focus change.
void show_focus_companions(SkinBin::FocusFrame* frame, SkinBin::Navigator* navigator, const KitRect& target,
                           const uint8_t (&arrows)[4]);
void hide_focus_companions(SkinBin::FocusFrame* frame, SkinBin::Navigator* navigator);

}  // namespace Button
