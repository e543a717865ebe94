// The input-label key pad and the skip alert (source_keypad.h).
#include "tvapp/gui/dialogs/source_keypad.h"

#include "gui_dialog_skin.h"
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/dialogs/dialog_common.h"
#include "tvapp/gui/widgets/base/widget_class.h"
#include "widget_skin.h"
#include "widget_value_skin.h"

namespace SourceLabeling {

namespace {

// Configures two modal dialogs over inherited widget classes: a key pad for typing a name and an
// alert with one button. Each Init arranges the children and hooks up the time-out; after that,
// keys, the button, dismissal and the time-out all end in Close, which stops the inactivity timer
// and leaves the modal state. The typed text stays in the key pad, for whoever opened it to read.
// In Keys, the 35 character keys come first and the three small keys follow them, an order on
// which relayout depends.
constexpr int32_t kCharacterKeys = 35;

SourceKeyPad* as_pad(XObject* self) { return static_cast<SourceKeyPad*>(self); }

void pad_on_timeout(XObject* self, XObject*) { as_pad(self)->Close(); }

// The key pad's members laid out again on 310 x 440.
void relayout(SourceKeyPad* k) {
  // Seven columns at a pitch of 40 pixels, each key 30 square. Key 9 falls in column 2 of row 1
  // and gets {100, 145, 130, 175}; key 34, the last, ends at 290, 295, just above the row that
  // starts at 305.
  for (int32_t i = 0; i < kCharacterKeys; ++i) {
    const int32_t x = 20 + 40 * (i % 7), y = 105 + 40 * (i / 7);
    kit_set_bounds(k->Keys[static_cast<size_t>(i)], {x, y, x + 30, y + 30});
  }
  // Keys 35 to 37 start at x 20, 60 and 100, so the last ends at 130 and leaves 10 pixels before
  // the space key.
  for (int32_t i = 0; i < 3; ++i) {
    const int32_t x = 20 + 40 * i;
    kit_set_bounds(k->Keys[static_cast<size_t>(kCharacterKeys + i)], {x, 305, x + 30, 335});
  }
  kit_set_bounds(k->SpaceKey(), {140, 305, 210, 335});
  kit_set_bounds(k->EraseKey(), {220, 305, 290, 335});
  SkinBin::Button* done = k->DoneKey();
  kit_set_bounds(done, {220, 345, 290, 375});
  done->SetColorSelected(kDoneSelectedColour);
  // Goes with HandleEvent, where Left on this key closes the pad.
  done->SetNavLeft(1);
  kit_set_bounds(k->KeyNavigator, {90, 290, 184, 344});
  kit_set_bounds(k->Label, {20, 65, 70, 92});
  kit_set_bounds(k->EditBackground, {135, 60, 287, 90});
  kit_set_bounds(k->EditField, {140, 65, 282, 85});
}

AlertDialog* as_alert(XObject* self) { return static_cast<AlertDialog*>(self); }

}  // namespace

void SourceKeyPad::Close() {
  // The timer is stopped whether or not the pad is modal; kit_modal_end is reached only while the
  // modal flag is set.
  kit_timer_enable(InactivityTimer, 0);
  if (modal) kit_modal_end(this);
}

void AlertDialog::Close() {
  kit_timer_enable(InactivityTimer, 0);
  if (modal) kit_modal_end(this);
}

// Label, the keys and the edit field are used here without being created, so the inherited part
// must have built them already.
void SourceKeyPad::Init(XObject* self) {
  SourceKeyPad* k = as_pad(self);
  k->SetFrameVisible(0);
  k->OnSetContentInset(0);
  k->SetTitle(dialogs::text(kDialogTexts_LABEL_TITLE));
  // Auto-sizing goes off before the text is set, so the label keeps the fixed box that relayout
  // gives it.
  kit_text_set_auto_size(k->Label, 0);
  kit_text_set(k->Label, dialogs::text(kDialogTexts_LABEL_NAME));
  kit_set_bounds(k, {0, 0, kKeyPadWidth, kKeyPadHeight});
  relayout(k);
  k->MaxLength = kMaxNameLength;
  k->OnTimeoutSignal = kit_slot(k, pad_on_timeout);
}

int32_t SourceKeyPad::HandleEvent(XObject* self, XObject* event) {
  SourceKeyPad* k = as_pad(self);
  Core::KeyEvent* key = kit_pressed_key(event);
  // Only a press of Left with the done key focused is taken; Left on another key, and everything
  // that is not a key press, goes to the inherited handling.
  if (key && key->Code == kKeyLeft && k->focus == k->DoneKey()) {
    k->Close();
    return 1;
  }
  return ::KeyPad::KeyPad::HandleEvent(self, event);
}

// The key pad's own handling of a key, then the done key closes.
void SourceKeyPad::OnKeyButton(XObject* self, XObject* sender) {
  SourceKeyPad* k = as_pad(self);
  ::KeyPad::KeyPad::OnKeyButton(self, sender);
  // Runs after the inherited handling, so whatever that does for the done key is finished before
  // the modal state ends and the page stores the text.
  if (sender == k->DoneKey()) k->Close();
}

void SourceKeyPad::OnDismiss(XObject* self, XObject*) { as_pad(self)->Close(); }

::KeyPad::KeyPadKitClass SourceKeyPadClass = widget_class<::KeyPad::KeyPadKitClass>(
    "SourceLabeling::SourceKeyPad", &::KeyPad::KeyPadClass, sizeof(SourceKeyPad), [](::KeyPad::KeyPadKitClass& c) {
      c.Init = SourceKeyPad::Init;
      c.HandleEvent = SourceKeyPad::HandleEvent;
      c.OnKeyButton = SourceKeyPad::OnKeyButton;
      c.OnDismiss = SourceKeyPad::OnDismiss;
    });

void AlertDialog::Init(XObject* self) {
  AlertDialog* d = as_alert(self);
  kit_set_bounds(d, {0, 0, 350, 190});
  d->SetFrameVisible(0);
  d->SetTitle(dialogs::text(kDialogTexts_ALERT_TITLE));
  d->SetMessage(dialogs::text(kDialogTexts_ALERT_MESSAGE));
  // Three lines of the 16 px face fill the 50 pixels of the text's box.
  d->Text = kit_multiline_view(d, {20, 50, 330, 100}, &kSkinBook16, dialogs::text(kDialogTexts_ALERT_TEXT));
  if (d->Text) kit_text_set_colour(d->Text, 0xFFEEEEEE);
  // Created before the button, which takes this pointer below.
  d->Navigator = static_cast<SkinBin::Navigator*>(kit_new(&SkinBin::NavigatorClass, d));
  kit_set_bounds(d->Navigator, {80, 80, 230, 170});
  d->Button = static_cast<SkinBin::Button*>(kit_new(&SkinBin::ButtonTemplateClass, d));
  if (SkinBin::Button* b = d->Button) {
    kit_set_bounds(b, {100, 110, 230, 140});
    b->SetCaption(dialogs::text(kDialogTexts_ALERT_BUTTON));
    b->SetColorNormal(0xFF6D6D6D);
    b->SetColorFocused(0xFFFFC200);
    b->SetFrameNormal(&kDialogButtonFrame);
    b->SetFrameFocused(&kDialogButtonFrameFocused);
    b->SetCaptionAlignment(1);
    b->Navigator = d->Navigator;
    b->OnActivate = kit_slot(d, AlertDialog::OnDismiss);
  }
  d->OnTimeoutSignal = kit_slot(d, AlertDialog::OnDismiss);
  kit_group_focus(d, d->Button);
}

// Reports the objects held in the dialog's own fields as still in use; a new object field needs
// its line here too.
void AlertDialog::Mark(XObject* self) {
  AlertDialog* d = as_alert(self);
  kit_mark(d->Text);
  kit_mark(d->Navigator);
  kit_mark(d->Button);
}

int32_t AlertDialog::HandleEvent(XObject* self, XObject* event) {
  Core::KeyEvent* key = kit_pressed_key(event);
  // Enter dismisses the dialog directly, without going through the button's OnActivate.
  if (key && key->Code == kKeyEnter) {
    as_alert(self)->Dismiss(self);
    return 1;
  }
  return ::DialogBox::DialogBoxClass::HandleEvent(self, event);
}

// Ignores the sender, so one function can serve the class slot, the button and the time-out.
void AlertDialog::OnDismiss(XObject* self, XObject*) { as_alert(self)->Close(); }

::DialogBox::DialogBoxKitClass AlertDialogClass =
    widget_class<::DialogBox::DialogBoxKitClass>("SourceLabeling::AlertDialog", &SkinBin::DialogBoxClass,
                                                 sizeof(AlertDialog), [](::DialogBox::DialogBoxKitClass& c) {
                                                   c.Init = AlertDialog::Init;
                                                   c.Mark = AlertDialog::Mark;
                                                   c.HandleEvent = AlertDialog::HandleEvent;
                                                   c.OnDismiss = AlertDialog::OnDismiss;
                                                 });

}  // namespace SourceLabeling
