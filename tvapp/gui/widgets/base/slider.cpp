// The slider, the progress bar and the thumb behaviours.
#include "tvapp/gui/widgets/base/slider.h"

#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/widgets/base/progress_bar.h"
#include "tvapp/gui/widgets/base/widget_class.h"

namespace ProgressBar {

// Holds the values of a progress bar and a slider within their ranges and turns Left and Right
// into slider steps. Each public setter asks kit_op for the operation of the object's class and
// calls it only when there is one; the operations bound here then store the value, clamped first
// where it is the widget's Value. Both widgets clamp through the same function, which checks the
// minimum last, so the minimum wins if the range is inverted: 5 in a range from 10 to 3 becomes 3
// and then 10.
int32_t clamp_value(int32_t value, int32_t minimum, int32_t maximum) {
  if (value > maximum) value = maximum;
  if (value < minimum) value = minimum;
  return value;
}

void ProgressBarClass::SetValue(int32_t value) {
  if (auto f = kit_op(this, &ProgressBarKitClass::OnSetValue, &ProgressBarClassClass)) f(this, value);
}

void ProgressBarClass::OnSetValue(XObject* self, int32_t value) {
  auto* b = static_cast<ProgressBarClass*>(self);
  // The range is read at this moment, so the bounds have to be in place before the value is set:
  // with the initial maximum of 100, 150 is stored as 100.
  b->Value = clamp_value(value, b->Minimum, b->Maximum);
}

void ProgressBarClass::Init(XObject* self) {
  auto* b = static_cast<ProgressBarClass*>(self);
  b->Maximum = 100;
  b->bounds = {0, 0, 200, 23};
}

ProgressBarKitClass ProgressBarClassClass = widget_class<ProgressBarKitClass>(
    "ProgressBar::ProgressBarClass", &Core::GroupClass, sizeof(ProgressBarClass), [](ProgressBarKitClass& c) {
      c.Init = ProgressBarClass::Init;
      c.OnSetValue = ProgressBarClass::OnSetValue;
    });

}  // namespace ProgressBar

namespace Thumb {
// The thumb adds no operations, so the plain KitClass serves as its table and no binding function
// is passed.
KitClass ThumbClassClass = widget_class<KitClass>("Thumb::ThumbClass", &Core::GroupClass, sizeof(ThumbClass));
}  // namespace Thumb

namespace Slider {

namespace {

SliderClass* as_slider(XObject* self) { return static_cast<SliderClass*>(self); }

// The one path from the slider's setters to its operations; the member pointer picks the table
// entry, and without an entry the call does nothing.
template <typename F, typename A>
void call(SliderClass* s, F SliderKitClass::* op, A value) {
  if (auto f = kit_op(s, op, &SliderClassClass)) f(s, value);
}

}  // namespace

void SliderClass::SetMinValue(int32_t v) { call(this, &SliderKitClass::OnSetMinValue, v); }
void SliderClass::SetMaxValue(int32_t v) { call(this, &SliderKitClass::OnSetMaxValue, v); }
void SliderClass::SetValue(int32_t v) { call(this, &SliderKitClass::OnSetValue, v); }
void SliderClass::SetThumbVisible(uint32_t v) {
  // The narrowing keeps the low eight bits, so 1 stays 1 but 256 would arrive as 0. The four arrow
  // setters below narrow in the same way.
  call(this, &SliderKitClass::OnSetThumbVisible, static_cast<uint8_t>(v));
}
void SliderClass::SetNavUp(uint32_t v) { call(this, &SliderKitClass::OnSetNavUp, static_cast<uint8_t>(v)); }
void SliderClass::SetNavDown(uint32_t v) { call(this, &SliderKitClass::OnSetNavDown, static_cast<uint8_t>(v)); }
void SliderClass::SetNavLeft(uint32_t v) { call(this, &SliderKitClass::OnSetNavLeft, static_cast<uint8_t>(v)); }
void SliderClass::SetNavRight(uint32_t v) { call(this, &SliderKitClass::OnSetNavRight, static_cast<uint8_t>(v)); }

// Stores the bound alone. Value is not clamped again until the next SetValue, so with Value 80 a
// new maximum of 50 leaves 80 standing until then.
void SliderClass::OnSetMinValue(XObject* self, int32_t v) { as_slider(self)->Minimum = v; }
void SliderClass::OnSetMaxValue(XObject* self, int32_t v) { as_slider(self)->Maximum = v; }
void SliderClass::OnSetValue(XObject* self, int32_t v) {
  SliderClass* s = as_slider(self);
  s->Value = ProgressBar::clamp_value(v, s->Minimum, s->Maximum);
}
void SliderClass::OnSetThumbVisible(XObject* self, uint8_t v) { as_slider(self)->ThumbVisible = v; }
void SliderClass::OnSetNavUp(XObject* self, uint8_t v) { as_slider(self)->UpArrow = v; }
void SliderClass::OnSetNavDown(XObject* self, uint8_t v) { as_slider(self)->DownArrow = v; }
void SliderClass::OnSetNavLeft(XObject* self, uint8_t v) { as_slider(self)->LeftArrow = v; }
void SliderClass::OnSetNavRight(XObject* self, uint8_t v) { as_slider(self)->RightArrow = v; }

int32_t step_key(SliderClass* s, uint16_t code) {
  if (code == kKeyLeft) {
    // Going through SetValue lets the operation clamp a step that overshoots: with Value 2, Step 5
    // and Minimum 0, -3 is asked for and 0 is stored. The test before it means that no SetValue
    // runs at the end of the range.
    if (s->Value > s->Minimum) s->SetValue(s->Value - s->Step);
    return 1;
  }
  if (code == kKeyRight) {
    if (s->Value < s->Maximum) s->SetValue(s->Value + s->Step);
    return 1;
  }
  return 0;
}

int32_t SliderClass::HandleEvent(XObject* self, XObject* event) {
  SliderClass* s = as_slider(self);
  auto* key = kit_as<Core::KeyEvent>(event, Core::KeyEventClass);
  // An event of another kind gives a null key and goes on to key routing. KeysOff is tested first,
  // so with the keys off Left and Right are routed like the rest and Value stays as it is.
  if (!s->KeysOff && key && step_key(s, key->Code)) return 1;
  return KeyRouters::KeyRoutingCtrl::HandleEvent(self, event);
}

void SliderClass::Init(XObject* self) {
  // Minimum and Value are not assigned here; the header lists 0 as their start.
  SliderClass* s = as_slider(self);
  s->Maximum = 100;
  s->Step = 1;
  s->bounds = {0, 0, 200, 40};
}

void SliderClass::Mark(XObject* self) {
  SliderClass* s = as_slider(self);
  // The receivers of the two slots are objects that the slider refers to but does not make.
  kit_mark(s->OnValue.receiver);
  kit_mark(s->OnActivate.receiver);
}

// The setters find their operations through this table, so an operation needs both its line here
// and its member in SliderKitClass.
SliderKitClass SliderClassClass = widget_class<SliderKitClass>("Slider::SliderClass", &KeyRouters::KeyRoutingCtrlClass,
                                                               sizeof(SliderClass), [](SliderKitClass& c) {
                                                                 c.Init = SliderClass::Init;
                                                                 c.Mark = SliderClass::Mark;
                                                                 c.HandleEvent = SliderClass::HandleEvent;
                                                                 c.OnSetMinValue = SliderClass::OnSetMinValue;
                                                                 c.OnSetMaxValue = SliderClass::OnSetMaxValue;
                                                                 c.OnSetValue = SliderClass::OnSetValue;
                                                                 c.OnSetThumbVisible = SliderClass::OnSetThumbVisible;
                                                                 c.OnSetNavUp = SliderClass::OnSetNavUp;
                                                                 c.OnSetNavDown = SliderClass::OnSetNavDown;
                                                                 c.OnSetNavLeft = SliderClass::OnSetNavLeft;
                                                                 c.OnSetNavRight = SliderClass::OnSetNavRight;
                                                               });

}  // namespace Slider
