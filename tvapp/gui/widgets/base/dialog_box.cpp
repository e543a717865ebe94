// The dialog box's key policy, time-out, title and message.
#include "tvapp/gui/widgets/base/dialog_box.h"

#include <algorithm>

#include "tvapp/gui/app/gui_events.h"
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/widgets/base/widget_class.h"

namespace DialogBox {

namespace {

// The cast is unchecked: `self` must be a DialogBoxClass or derive from it.
DialogBoxClass* as_dialog(XObject* self) { return static_cast<DialogBoxClass*>(self); }

// Runs the slot found for this dialog, or does nothing when there is none. `value` is a flag byte,
// a string or the sender of a dismissal.
template <typename F, typename A>
void call(DialogBoxClass* d, F DialogBoxKitClass::* op, A value) {
  if (auto f = kit_op(d, op, &DialogBoxClassClass)) f(d, value);
}

// Stops the timer and dismisses the dialog, then hands the event to the
// owner taken before the dismissal (which may detach the dialog).
int32_t dismiss_and_hand_on(DialogBoxClass* d, XObject* event) {
  XObject* owner = kit_owner(d);
  // Stopped first, so that no time-out is signalled for a dialog already dismissed.
  kit_timer_enable(d->InactivityTimer, 0);
  d->Dismiss(d);
  kit_hand_to(owner, event);
  return 1;
}

}  // namespace

bool is_hot_key(uint16_t code) { return std::find(kHotKeys.begin(), kHotKeys.end(), code) != kHotKeys.end(); }

void DialogBoxClass::SetTitleVisible(uint32_t v) {
  call(this, &DialogBoxKitClass::OnSetTitleVisible, static_cast<uint8_t>(v));
}
void DialogBoxClass::SetMessageVisible(uint32_t v) {
  call(this, &DialogBoxKitClass::OnSetMessageVisible, static_cast<uint8_t>(v));
}
void DialogBoxClass::SetFrameVisible(uint32_t v) {
  call(this, &DialogBoxKitClass::OnSetFrameVisible, static_cast<uint8_t>(v));
}
void DialogBoxClass::SetTitle(Core::String* title) { call(this, &DialogBoxKitClass::OnSetTitle, title); }
void DialogBoxClass::Dismiss(XObject* sender) { call(this, &DialogBoxKitClass::OnDismiss, sender); }
void DialogBoxClass::SetMessage(Core::String* message) { call(this, &DialogBoxKitClass::OnSetMessage, message); }

// Sets the timer's interval without enabling it; Init has already done that. InactivityTimer
// exists only from Init until Done.
void DialogBoxClass::SetTimeout(int32_t ms) {
  Timeout = ms;
  kit_timer_set(InactivityTimer, ms, 0);
}

// A time-out only raises the signal, with the dialog as sender. The dialog does not dismiss
// itself, so closing it is up to the receiver.
void DialogBoxClass::OnTimeout(XObject* self, XObject*) { kit_raise(as_dialog(self)->OnTimeoutSignal, self); }

void DialogBoxClass::OnSetTitleVisible(XObject* self, uint8_t v) { as_dialog(self)->TitleVisible = v; }
void DialogBoxClass::OnSetMessageVisible(XObject* self, uint8_t v) { as_dialog(self)->MessageVisible = v; }
void DialogBoxClass::OnSetFrameVisible(XObject* self, uint8_t v) { as_dialog(self)->FrameVisible = v; }
// Title and message are kept as pointers, not copied; Mark reports them for as long as the dialog
// holds them.
void DialogBoxClass::OnSetTitle(XObject* self, Core::String* title) { as_dialog(self)->Title = title; }
// Empty on purpose of the slot: a derived class does the closing. Without an override, Left and
// the hot keys still stop the timer and are consumed, but the dialog stays.
void DialogBoxClass::OnDismiss(XObject*, XObject*) {}
void DialogBoxClass::OnSetMessage(XObject* self, Core::String* message) { as_dialog(self)->Message = message; }

int32_t DialogBoxClass::HandleEvent(XObject* self, XObject* event) {
  DialogBoxClass* d = as_dialog(self);
  if (auto* key = kit_as<Core::KeyEvent>(event, Core::KeyEventClass); key && key->Down) {
    // Off and on again restarts the countdown. This happens on every key press, even one ignored
    // below, but not on a release.
    kit_timer_enable(d->InactivityTimer, 0);
    kit_timer_enable(d->InactivityTimer, 1);
    const uint16_t code = key->Code;
    if (code == kKeyUp || code == kKeyDown) {
      // The second argument is true for Down and false for Up. The key counts as handled whether
      // or not the focus could move.
      kit_focus_next(d, code == kKeyDown);
      return 1;
    }
    if (code == kKeyLeft) {
      // Left works as a back key: the timer just restarted is stopped again, and unlike a hot key
      // the event is not handed to the owner.
      kit_timer_enable(d->InactivityTimer, 0);
      d->Dismiss(d);
      return 1;
    }
    // Swallowed here so that key routing does not carry them to the owner behind the dialog. The
    // test comes before the hot keys, so a digit listed in kHotKeys would still end here.
    if (code == kKeyRight || gui_key_is_digit(code) || code == kKeyDot) return 1;
    if (is_hot_key(code)) return dismiss_and_hand_on(d, event);
    return KeyRouters::KeyRoutingForm::HandleEvent(self, event);
  }
  // Reached by key releases too, which are no standby event and so go to the routing base.
  if (kit_is(event, &Events::StandbyEventClass)) return dismiss_and_hand_on(d, event);
  return KeyRouters::KeyRoutingForm::HandleEvent(self, event);
}

void DialogBoxClass::Init(XObject* self) {
  DialogBoxClass* d = as_dialog(self);
  // The fields are written directly, so no OnSet override runs during Init.
  d->FrameVisible = d->MessageVisible = d->TitleVisible = 1;
  d->Timeout = kDefaultTimeoutMs;
  d->InactivityTimer = kit_timer(d, kDefaultTimeoutMs, 0, kit_slot(d, DialogBoxClass::OnTimeout));
  // The countdown starts at Init, not when the dialog is first shown.
  kit_timer_enable(d->InactivityTimer, 1);
}

void DialogBoxClass::Done(XObject* self) {
  DialogBoxClass* d = as_dialog(self);
  // The timer is stopped before its pointer is dropped, since afterwards the dialog could no
  // longer reach it. The check lets Done run with no timer set.
  if (d->InactivityTimer) kit_timer_enable(d->InactivityTimer, 0);
  d->InactivityTimer = nullptr;
  d->Title = d->Message = nullptr;
}

void DialogBoxClass::Mark(XObject* self) {
  DialogBoxClass* d = as_dialog(self);
  kit_mark(d->InactivityTimer);
  kit_mark(d->OnTimeoutSignal.receiver);
  kit_mark(d->Title);
  kit_mark(d->Message);
}

// Binds the base slots; a derived dialog mainly replaces OnDismiss, through which Left, the hot
// keys and standby all pass.
DialogBoxKitClass DialogBoxClassClass = widget_class<DialogBoxKitClass>(
    "DialogBox::DialogBoxClass", &KeyRouters::KeyRoutingFormClass, sizeof(DialogBoxClass), [](DialogBoxKitClass& c) {
      c.Init = DialogBoxClass::Init;
      c.Done = DialogBoxClass::Done;
      c.Mark = DialogBoxClass::Mark;
      c.HandleEvent = DialogBoxClass::HandleEvent;
      c.OnSetTitleVisible = DialogBoxClass::OnSetTitleVisible;
      c.OnSetMessageVisible = DialogBoxClass::OnSetMessageVisible;
      c.OnSetFrameVisible = DialogBoxClass::OnSetFrameVisible;
      c.OnSetTitle = DialogBoxClass::OnSetTitle;
      c.OnDismiss = DialogBoxClass::OnDismiss;
      c.OnSetMessage = DialogBoxClass::OnSetMessage;
    });

}  // namespace DialogBox
