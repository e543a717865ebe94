// The button base.
#include "tvapp/gui/widgets/base/button.h"

#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/widgets/base/skin_button.h"
#include "tvapp/gui/widgets/base/widget_class.h"

namespace Button {

namespace {

// Nothing happens when kit_op yields no function for the slot. The flag is cut to its low byte, so
// 256 would arrive as 0 and clear the arrow; pass 0 or 1.
template <typename F>
void call(ButtonClass* b, F ButtonKitClass::* op, uint32_t on) {
  if (auto f = kit_op(b, op, &ButtonClassClass)) f(b, static_cast<uint8_t>(on));
}

}  // namespace

void show_focus_companions(SkinBin::FocusFrame* frame, SkinBin::Navigator* navigator, const KitRect& target,
                           const uint8_t (&arrows)[4]) {
  // The frame is placed before the navigator because the navigator is laid around the frame's
  // bounds, read after the frame took its target. Either pointer may be null; without a frame the
  // navigator is laid around the target itself.
  if (frame) {
    frame->OnSetTargetRect(target.x1, target.y1, target.x2, target.y2);
    kit_view_show(frame, 1);
  }
  if (navigator) {
    const KitRect around = frame ? frame->bounds : target;
    navigator->OnSetTargetRect(around.x1, around.y1, around.x2, around.y2);
    kit_view_show(navigator, 1);
    navigator->SetUpArrow(arrows[0]);
    navigator->SetDownArrow(arrows[1]);
    navigator->SetLeftArrow(arrows[2]);
    navigator->SetRightArrow(arrows[3]);
  }
}

void hide_focus_companions(SkinBin::FocusFrame* frame, SkinBin::Navigator* navigator) {
  if (frame) kit_view_show(frame, 0);
  if (navigator) kit_view_show(navigator, 0);
}

// The four setters go through the class table, so a derived class can replace the matching
// OnSetNav slot. The base slots only store the flag: one changed while the button holds the focus
// reaches the navigator at the next focus gain.
void ButtonClass::SetNavUp(uint32_t on) { call(this, &ButtonKitClass::OnSetNavUp, on); }
void ButtonClass::SetNavDown(uint32_t on) { call(this, &ButtonKitClass::OnSetNavDown, on); }
void ButtonClass::SetNavLeft(uint32_t on) { call(this, &ButtonKitClass::OnSetNavLeft, on); }
void ButtonClass::SetNavRight(uint32_t on) { call(this, &ButtonKitClass::OnSetNavRight, on); }
void ButtonClass::OnSetNavUp(XObject* self, uint8_t on) { static_cast<ButtonClass*>(self)->UpArrow = on; }
void ButtonClass::OnSetNavDown(XObject* self, uint8_t on) { static_cast<ButtonClass*>(self)->DownArrow = on; }
void ButtonClass::OnSetNavLeft(XObject* self, uint8_t on) { static_cast<ButtonClass*>(self)->LeftArrow = on; }
void ButtonClass::OnSetNavRight(XObject* self, uint8_t on) { static_cast<ButtonClass*>(self)->RightArrow = on; }

int32_t ButtonClass::HandleEvent(XObject* self, XObject* event) {
  auto* b = static_cast<ButtonClass*>(self);
  auto* key = kit_as<Core::KeyEvent>(event, Core::KeyEventClass);
  // Only the press of OK is consumed. Its release, other keys and events that are no key event (a
  // null `key`) go on to the routing base.
  if (key && key->Down && key->Code == kKeyEnter) {
    kit_raise(b->OnActivate, b);
    return 1;
  }
  return KeyRouters::KeyRoutingCtrl::HandleEvent(self, event);
}

// Frame and navigator are usually shared between buttons, so the old button must hear of its loss
// before the new one hears of its gain; otherwise the hide would undo the show.
int32_t ButtonClass::OnFocusChanged(XObject* self, uint8_t focused) {
  auto* b = static_cast<ButtonClass*>(self);
  const int32_t result = KeyRouters::KeyRoutingCtrl::OnFocusChanged(self, focused);
  if (!focused) {
    hide_focus_companions(b->FocusFrame, b->Navigator);
    return result;
  }
  // Up, down, left, right, as show_focus_companions reads them; the fields are declared in the
  // reverse order.
  const uint8_t arrows[4] = {b->UpArrow, b->DownArrow, b->LeftArrow, b->RightArrow};
  show_focus_companions(b->FocusFrame, b->Navigator, b->bounds, arrows);
  // Raised last, so the receiver finds the frame and arrows already in place and may change them.
  kit_raise(b->OnFocus, b);
  return result;
}

// Reports every object the button refers to. A new object pointer or slot in ButtonClass needs its
// own line here.
void ButtonClass::Mark(XObject* self) {
  auto* b = static_cast<ButtonClass*>(self);
  kit_mark(b->OnFocus.receiver);
  kit_mark(b->OnActivate.receiver);
  kit_mark(b->FocusFrame);
  kit_mark(b->Navigator);
}

// The SetNav calls look their functions up in this table, so a slot left out here would not run
// its OnSetNav function.
ButtonKitClass ButtonClassClass = widget_class<ButtonKitClass>("Button::ButtonClass", &KeyRouters::KeyRoutingCtrlClass,
                                                               sizeof(ButtonClass), [](ButtonKitClass& c) {
                                                                 c.Mark = ButtonClass::Mark;
                                                                 c.HandleEvent = ButtonClass::HandleEvent;
                                                                 c.OnFocusChanged = ButtonClass::OnFocusChanged;
                                                                 c.OnSetNavUp = ButtonClass::OnSetNavUp;
                                                                 c.OnSetNavDown = ButtonClass::OnSetNavDown;
                                                                 c.OnSetNavLeft = ButtonClass::OnSetNavLeft;
                                                                 c.OnSetNavRight = ButtonClass::OnSetNavRight;
                                                               });

}  // namespace Button
