// The confirmation dialog (verify_popup.h).
#include "tvapp/gui/dialogs/verify_popup.h"

#include "gui_dialog_skin.h"
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/dialogs/dialog_common.h"
#include "tvapp/gui/kit/kit_forms.h"
#include "tvapp/gui/widgets/base/widget_class.h"
#include "widget_skin.h"

namespace VerifyPopup {

namespace {

using dialogs::text;

constexpr int32_t kCanvasWidth = 960, kCanvasHeight = 540;

VerifyDialog* as_verify(XObject* self) { return static_cast<VerifyDialog*>(self); }

// A null view is skipped, because OnSetTitle can run from Init's SetTitle before the question and
// the buttons exist.
void move_by(Core::View* v, int32_t dy) {
  if (v) kit_set_bounds(v, kit_rect_move(v->bounds, 0, dy));
}

void on_left(XObject* self, XObject*) {
  VerifyDialog* d = as_verify(self);
  // The slot is raised before the close, so its handler still finds the dialog on the screen.
  // Close then raises LeftDeferredSlot itself, and the post below queues it again: one press of
  // the left button runs that handler twice, first with the dialog shown and later with it gone.
  kit_raise(d->LeftSlot, d);
  d->Close();
  kit_post(d->LeftDeferredSlot, d);
}

// Choosing the right button also signals the left deferred slot, from within Close. The order is
// RightSlot, LeftDeferredSlot, then the posted RightDeferredSlot, so a left deferred handler
// cannot take its call to mean that the left button was chosen.
void on_right(XObject* self, XObject*) {
  VerifyDialog* d = as_verify(self);
  kit_raise(d->RightSlot, d);
  d->Close();
  kit_post(d->RightDeferredSlot, d);
}

void on_timeout(XObject* self, XObject*) { as_verify(self)->Close(); }

// The dialog is the receiver of the activation slot, which is how on_left and on_right get it as
// `self`. The navigator is not linked here, because Init makes it after both buttons.
SkinBin::Button* make_button(VerifyDialog* d, const KitRect& bounds, uint32_t caption, uint32_t help,
                             KitSlotFn chosen) {
  auto* b = static_cast<SkinBin::Button*>(kit_new(&SkinBin::ButtonTemplateClass, d));
  kit_set_bounds(b, bounds);
  b->SetCaption(text(caption));
  b->HelpText = text(help);
  b->SetColorNormal(kVerifyButtonColour);
  b->SetColorFocused(kVerifyButtonFocusedColour);
  b->SetFrameNormal(&kDialogButtonFrame);
  b->SetFrameFocused(&kDialogButtonFrameFocused);
  b->SetCaptionAlignment(1);
  b->OnActivate = kit_slot(d, chosen);
  return b;
}

}  // namespace

// Any mode but 1 is just stored and undoes nothing that mode 1 did. Mode 1 may be applied again
// and again: SetBounds does so to centre the button anew, which also sets its caption back to the
// notice text.
void VerifyDialog::SetMode(uint16_t mode) {
  Mode = mode;
  if (mode != 1) return;
  kit_trace_num(text(kDialogTexts_VERIFY_MODE_TRACE), mode);
  // Hidden and disabled together, so that the Right key finds no second button to give the focus
  // to.
  kit_view_show(RightButton, 0);
  kit_ctrl_enable(RightButton, 0);
  const int32_t w = kit_view_width(LeftButton);
  const int32_t x = (kit_view_width(this) - w) / 2;
  kit_set_bounds(LeftButton, {x, LeftButton->bounds.y1, x + w, LeftButton->bounds.y2});
  LeftButton->SetCaption(text(kDialogTexts_VERIFY_NOTICE));
  LeftButton->SetNavRight(0);
}

void VerifyDialog::SetMessage(Core::String* message) {
  // Stored before any resizing, because the resize at the end comes back through SetBounds, which
  // lays out the stored question again.
  Question = message;
  // Measured before the automatic height is turned on, since that alone can change the height from
  // the fixed 63 of the creation layout.
  const int32_t before = kit_view_height(QuestionView);
  kit_multiline_set_auto_height(QuestionView, 1);
  if (!kit_string_equal(QuestionView->String, message)) kit_text_set(QuestionView, message);
  const int32_t change = kit_view_height(QuestionView) - before;
  if (!change) return;
  move_by(RightButton, change);
  move_by(LeftButton, change);
  // If the question shrinks from 63 to 40, the change is -23: the buttons' top goes from 130 to
  // 107 and the dialog's bottom from 210 to 187. The call re-enters SetMessage through SetBounds
  // with the same text; that pass finds no change in height and returns, which ends the recursion.
  kit_set_bounds(this, {bounds.x1, bounds.y1, bounds.x2, bounds.y2 + change});
}

// Despite the name, this replaces the help text for the message line; the button's caption stays
// as it was.
void VerifyDialog::SetLeftButtonText(Core::String* help) {
  LeftHelpText = help;
  LeftButton->HelpText = help;
}

void VerifyDialog::SetRightButtonText(Core::String* help) {
  RightHelpText = help;
  RightButton->HelpText = help;
}

void VerifyDialog::Close() {
  kit_raise(LeftDeferredSlot, this);
  // Stopped here so that the time-out cannot close a dialog that is already closing.
  kit_timer_enable(InactivityTimer, 0);
  if (!closed.method) {
    if (parent) kit_group_remove(this);
    return;
  }
  // With `closed` set, the removal is left to the end of the modal state. A dialog that does not
  // hang under the root has no such state to end, so nothing more happens.
  const Core::View* top = this;
  while (top->parent) top = top->parent;
  if (!kit_is(top, &Core::RootClass)) return;
  if (Core::View* modal = kit_modal_top()) kit_modal_end(modal);
}

// At the creation size this gives (960 - 380) / 2 = 290 and (540 - 210) / 2 = 165. The position is
// not kept up later: a message set afterwards grows the dialog downwards from the same corner.
void centre_on_canvas(Core::View* view) {
  kit_view_move_to(view, (kCanvasWidth - kit_view_width(view)) / 2, (kCanvasHeight - kit_view_height(view)) / 2);
}

// `button` becomes the help text, while the caption comes from SetMode. The caller still has to
// set `closed`, place the dialog and make it modal.
VerifyDialog* MakeNotice(Core::String* title, Core::String* message, Core::String* button) {
  auto* v = static_cast<VerifyDialog*>(kit_new(&VerifyDialogClass, nullptr));
  if (!v) return nullptr;
  v->SetMode(1);
  v->SetTitle(title);
  v->SetMessage(message);
  v->SetLeftButtonText(button);
  return v;
}

void VerifyDialog::Init(XObject* self) {
  VerifyDialog* d = as_verify(self);
  // This already runs SetBounds, which stops after the skin's layout as long as QuestionView is
  // null.
  kit_set_bounds(d, kVerifyBounds);
  d->SetFrameVisible(0);
  d->OnSetContentInset(10);
  d->HelpLine = 1;
  d->SetTimeout(kVerifyTimeoutMs);
  d->OnTimeoutSignal = kit_slot(d, on_timeout);
  d->SetTitle(text(kDialogTexts_VERIFY_TITLE));
  // The base's SetMessage is named in full because the dialog's own one hides it and would use the
  // question view, which is not made yet.
  d->::DialogBox::DialogBoxClass::SetMessage(text(kDialogTexts_VERIFY_MESSAGE));

  d->LeftButton = make_button(d, kVerifyLeftButton, kDialogTexts_VERIFY_LEFT, kDialogTexts_VERIFY_LEFT_HELP, on_left);
  d->LeftButton->SetNavLeft(1);
  d->LeftButton->SetNavRight(1);
  d->RightButton =
      make_button(d, kVerifyRightButton, kDialogTexts_VERIFY_RIGHT, kDialogTexts_VERIFY_RIGHT_HELP, on_right);
  d->RightButton->SetNavLeft(1);

  Views::MultilineText* q = kit_multiline_view(d, kVerifyQuestion, &kSkinBook20, nullptr);
  kit_text_set_colour(q, kVerifyQuestionColour);
  kit_text_set_align(q, 0, 0);
  // Off at first, so the view keeps its 120 - 57 = 63 height as the starting point for
  // SetMessage's first difference.
  kit_multiline_set_auto_height(q, 0);
  // Set only after both buttons exist, because from here on SetBounds goes past its null test and
  // may reach code that uses them.
  d->QuestionView = q;

  d->Navigator = static_cast<SkinBin::Navigator*>(kit_new(&SkinBin::NavigatorClass, d));
  kit_set_bounds(d->Navigator, kVerifyNavigator);
  d->LeftButton->Navigator = d->RightButton->Navigator = d->Navigator;
  kit_group_focus(d, d->LeftButton);
}

void VerifyDialog::Done(XObject* self) {
  VerifyDialog* d = as_verify(self);
  d->RightDeferredSlot = d->LeftDeferredSlot = d->RightSlot = d->LeftSlot = KitSlot{};
}

void VerifyDialog::Mark(XObject* self) {
  VerifyDialog* d = as_verify(self);
  // A new object field or slot receiver of the dialog has to be added to this list.
  for (XObject* o : {static_cast<XObject*>(d->LeftButton), static_cast<XObject*>(d->RightButton),
                     static_cast<XObject*>(d->QuestionView), static_cast<XObject*>(d->Navigator),
                     static_cast<XObject*>(d->LeftHelpText), static_cast<XObject*>(d->RightHelpText),
                     static_cast<XObject*>(d->Question), d->RightDeferredSlot.receiver, d->LeftDeferredSlot.receiver,
                     d->RightSlot.receiver, d->LeftSlot.receiver})
    kit_mark(o);
}

// After the skin's layout, the question and the mode again, so that a notice
// keeps its centred button whatever size it is given; the question keeps its
// margins on a dialog of another width, its lines wrapped to it.
void VerifyDialog::SetBounds(XObject* self, const KitRect* r) {
  VerifyDialog* d = as_verify(self);
  SkinBin::DialogBoxClass.SetBounds(self, r);
  if (!d->QuestionView) return;  // still being made
  const KitRect q = d->QuestionView->bounds;
  // The right margin stays 380 - 360 = 20, so a dialog 500 wide gets a question that ends at 480.
  const int32_t right = kit_view_width(d) - (kVerifyBounds.x2 - kVerifyQuestion.x2);
  if (q.x2 != right) kit_set_bounds(d->QuestionView, {q.x1, q.y1, right, q.y2});
  if (d->Question) d->SetMessage(d->Question);
  if (d->Mode == 1) d->SetMode(1);
}

int32_t VerifyDialog::HandleEvent(XObject* self, XObject* event) {
  VerifyDialog* d = as_verify(self);
  Core::KeyEvent* k = kit_pressed_key(event);
  if (!k) return ::DialogBox::DialogBoxClass::HandleEvent(self, event);
  switch (k->Code) {
    // Consumed without restarting the inactivity timer, unlike Left and Right.
    case kKeyUp:
    case kKeyDown: return 1;
    case kKeyLeft:
      // With no button further left, the key goes to the base, which dismisses the dialog through
      // OnDismiss.
      if (d->focus == d->LeftButton) break;
      kit_focus_next(d, 0);
      dialogs::restart(d->InactivityTimer);
      return 1;
    case kKeyRight:
      kit_focus_next(d, 1);
      dialogs::restart(d->InactivityTimer);
      return 1;
    default: break;
  }
  return ::DialogBox::DialogBoxClass::HandleEvent(self, event);
}

// The title bar's growth moves the question and both buttons down.
void VerifyDialog::OnSetTitle(XObject* self, Core::String* title) {
  VerifyDialog* d = as_verify(self);
  // The base grows the dialog itself, so just the difference in height is passed on to the parts
  // below the title.
  const int32_t before = kit_view_height(d);
  SkinBin::DialogBoxClass.OnSetTitle(self, title);
  const int32_t change = kit_view_height(d) - before;
  if (!change) return;
  move_by(d->QuestionView, change);
  move_by(d->RightButton, change);
  move_by(d->LeftButton, change);
}

// Dismissal takes the same way as the time-out: neither button's own slot is raised, just the left
// deferred one inside Close.
void VerifyDialog::OnDismiss(XObject* self, XObject*) { as_verify(self)->Close(); }

::DialogBox::DialogBoxKitClass VerifyDialogClass = widget_class<::DialogBox::DialogBoxKitClass>(
    "VerifyPopup::VerifyDialog", &SkinBin::DialogBoxClass, sizeof(VerifyDialog), [](::DialogBox::DialogBoxKitClass& c) {
      c.Init = VerifyDialog::Init;
      c.Done = VerifyDialog::Done;
      c.Mark = VerifyDialog::Mark;
      c.SetBounds = VerifyDialog::SetBounds;
      c.HandleEvent = VerifyDialog::HandleEvent;
      c.OnSetTitle = VerifyDialog::OnSetTitle;
      c.OnDismiss = VerifyDialog::OnDismiss;
    });

}  // namespace VerifyPopup
