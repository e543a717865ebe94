// The sleep pop-up and the sleep reminder (sleep_popup.h).
#include "tvapp/gui/popups/sleep_popup.h"

#include "gui_dialog_skin.h"
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/app/main_root.h"
#include "tvapp/gui/dialogs/dialog_common.h"
#include "tvapp/gui/widgets/base/widget_class.h"
#include "widget_skin.h"

namespace SleepPopup {

namespace {

// Index 6, the 90-minute row: the end for Down and the point where SLEEP wraps.
constexpr int32_t kLastIndex = kChoices - 1;
// Without a timer the rows are 160 wide from x 10; the navigator's up and down arrows stand at their right end, up to
// 12 pixels beyond it: the pop-up is 190 wide rather than 180, so that they keep off its edge.
constexpr int32_t kShortWidth = 190;

// An unchecked cast: it holds because the functions using it are bound to SleepPopup objects by
// the class table or by kit_slot.
SleepPopup* as_popup(XObject* self) { return static_cast<SleepPopup*>(self); }

// The activated row is not looked at: ApplySleep goes by Index, so Index must match the focus
// whenever a row can be activated. Applying comes before closing.
void on_row_activated(XObject* self, XObject*) {
  SleepPopup* p = as_popup(self);
  p->ApplySleep();
  p->Close();
}

// Running out of time closes without applying the focused row.
void on_timeout(XObject* self, XObject*) { as_popup(self)->Close(); }
void on_populate(XObject* self, XObject*) { as_popup(self)->Populate(); }

Core::String* minutes_text(int32_t minutes) {
  return kit_string_concat(kit_string_int(minutes), dialogs::text(kDialogTexts_SLEEP_UNIT));
}

// Index and focus change together or not at all. A missing row, such as Rows[0] without a timer,
// leaves both as they were.
void focus_index(SleepPopup* p, int32_t index) {
  if (!p->Rows[index]) return;
  p->Index = index;
  kit_group_focus(p, p->Rows[index]);
}

// May return null; ShowRemainingTime accepts that, so a caller can pass the result straight on.
Views::Text* text_line(SleepPopup* p, const KitRect& bounds, Core::String* text) {
  Views::Text* t = kit_text_view(p, bounds, &kSkinBook20, text);
  if (t) kit_text_set_colour(t, kSleepTextColour);
  return t;
}

}  // namespace

void SleepPopup::Start() {
  dialogs::restart(InactivityTimer);
  // Posted and not called directly, because Populate takes bounds.x1 and y1 as the pop-up's place;
  // during Init these are still 0.
  kit_post(kit_slot(this, on_populate), this);
}

void SleepPopup::Populate() {
  // Read once, so that the size, the first row and each row's layout all follow the same answer.
  const int32_t m = GetRemainingMinutes();
  const int32_t x = bounds.x1, y = bounds.y1;
  if (m == 0) {
    // Six rows of 40 from y 10 end at 250, which leaves 10 below.
    kit_set_bounds(this, {x, y, x + kShortWidth, y + 260});
    FirstIndex = 1;
  } else {
    // The timer's layout needs room for a heading, a line and seven rows of 35 from y 90, ending
    // at 335.
    kit_set_bounds(this, {x, y, x + 450, y + 350});
    FirstIndex = 0;
    kit_border(this, {10, 82, 440, 84}, kSleepLineColour, 1);
    text_line(
        this, {30, 20, 250, 50},
        kit_string_concat(dialogs::text(kDialogTexts_SLEEP_TITLE), dialogs::text(kDialogTexts_SLEEP_HEADING_SUFFIX)));
    // Created without text: ShowRemainingTime fills it and keeps it in RemainingView, so that
    // ApplySleep can refresh it later.
    ShowRemainingTime(text_line(this, {30, 55, 480, 85}, nullptr));
  }
  for (int32_t i = FirstIndex; i < kChoices; ++i) {
    auto* r = static_cast<MenuItem::CyclingMenuItem*>(kit_new(&MenuItem::CyclingMenuItemClass, this));
    // If a row cannot be made, the pop-up keeps those it has; focus_index ignores the empty
    // places.
    if (!r) break;
    AddItem(r);
    // Rows is indexed by choice, not by place on the panel: Rows[1] is "off" with or without a
    // timer.
    Rows[i] = r;
    r->OnActivate = kit_slot(this, on_row_activated);
    r->SetCaption(Captions[i]);
    r->Navigator = Navigator;
    kit_view_show(r, 1);
    if (m == 0) {
      // Choice 0 has no row here, hence i - 1: choice 1 starts at 10 and choice 6 at 210.
      const int32_t top = 10 + 40 * (i - 1);
      kit_set_bounds(r, {10, top, 170, top + 40});
      r->SetCaptionAlignment(1);
    } else {
      // All seven choices have a row: choice 0 starts at 90 and choice 6 at 300.
      const int32_t top = 90 + 35 * i;
      kit_set_bounds(r, {20, top, 430, top + 35});
      r->SetCaptionAlignment(0);
    }
    r->SetNavDown(i != kLastIndex ? 1 : 0);
    if (i == FirstIndex) {
      r->FirstRow = 1;
      r->SetNavUp(0);
      kit_group_focus(this, r);
      // Set along with the focus so that they agree from the start. With a timer running this is
      // 0, so pressing OK at once changes nothing.
      Index = FirstIndex;
    } else {
      r->SetNavUp(1);
    }
    r->SetFrameFocused(&kSkinRowFocusFrame);
    r->SetColorFocused(MenuItem::kRowFocusedColor);
  }
}

void SleepPopup::ApplySleep() {
  // Choice 0 keeps the timer. Its entry in kMinutes is 0, the same as "off", so without this test
  // it would cancel the timer. Choice 1 sets 0 and choice 4 sets 45.
  if (Index < 1 || Index > kLastIndex) return;
  SetSleepTimer(kMinutes[Index]);
  // The view exists only if a timer was running at opening; setting one from the small layout does
  // not add it.
  if (RemainingView) ShowRemainingTime(RemainingView);
}

int32_t SleepPopup::GetRemainingMinutes() {
  MainApp::Root* root = MainApp::Root::Get();
  // Without a root the answer is 0, the same as no timer, so the small layout is used.
  return root ? root->sleepMinutes : 0;
}

void SleepPopup::SetSleepTimer(int32_t minutes) {
  if (MainApp::Root* root = MainApp::Root::Get()) root->SetSleepTimer(minutes);
}

void SleepPopup::ShowRemainingTime(Views::Text* view) {
  // Stored before the null test, so passing null also drops an earlier view.
  RemainingView = view;
  if (!view) return;
  const int32_t m = GetRemainingMinutes();
  // 0 is reached with the pop-up open, for instance after SLEEP has stepped to "off" and applied
  // it.
  kit_text_set(view, m ? kit_string_concat(dialogs::text(kDialogTexts_SLEEP_REMAINING), minutes_text(m))
                       : dialogs::text(kDialogTexts_SLEEP_NO_TIMER));
}

// The leading :: is needed: inside this class plain CyclingMenu names the base class, not the
// namespace whose Close is meant.
void SleepPopup::Close() { ::CyclingMenu::Close(this); }

void SleepPopup::Init(XObject* self) {
  SleepPopup* p = as_popup(self);
  p->Navigator = static_cast<SkinBin::Navigator*>(kit_new(&SkinBin::NavigatorClass, p));
  // A provisional size: Populate keeps the top left corner and replaces the rest.
  kit_set_bounds(p, {0, 0, 210, 260});
  // Off while the pop-up is being set up; Start restarts it at the end.
  kit_timer_enable(p->InactivityTimer, 0);
  p->OnTimeoutSignal = kit_slot(p, on_timeout);
  p->Index = 1;
  kit_set_bounds(p->Navigator, {30, 70, 214, 134});
  p->Captions[0] = dialogs::text(kDialogTexts_SLEEP_NOW);
  p->Captions[1] = dialogs::text(kDialogTexts_SLEEP_OFF);
  // The first two choices have texts of their own, since kMinutes gives 0 for both.
  for (int32_t i = 2; i < kChoices; ++i) p->Captions[i] = minutes_text(kMinutes[i]);
  // Comes last because the Populate it posts uses the navigator and the captions set above.
  p->Start();
}

// Marks the objects the pop-up's own fields refer to; a new field holding such an object needs its
// line here.
void SleepPopup::Mark(XObject* self) {
  SleepPopup* p = as_popup(self);
  kit_mark(p->Navigator);
  kit_mark(p->RemainingView);
  for (Core::String* c : p->Captions) kit_mark(c);
  for (MenuItem::CyclingMenuItem* r : p->Rows) kit_mark(r);
}

int32_t SleepPopup::HandleEvent(XObject* self, XObject* event) {
  SleepPopup* p = as_popup(self);
  Core::KeyEvent* k = kit_pressed_key(event);
  if (!k) return ::CyclingMenu::CyclingMenu::HandleEvent(self, event);
  switch (k->Code) {
    case kKeyUp:
      // At the first row Up moves nothing, but the key is still consumed and the time-out
      // restarted.
      if (p->Index > p->FirstIndex) focus_index(p, p->Index - 1);
      dialogs::restart(p->InactivityTimer);
      return 1;
    case kKeyDown:
      if (p->Index < kLastIndex) focus_index(p, p->Index + 1);
      dialogs::restart(p->InactivityTimer);
      return 1;
    case kKeySleep:
      // The rows come one event after construction, so a SLEEP press before that finds none and
      // just restarts the time-out.
      if (::CyclingMenu::row_count(p) > 0) {
        // After 90 minutes comes FirstIndex: "off" without a timer, choice 0 with one. ApplySleep
        // ignores choice 0, so the 90 minutes set by the press before stay in force.
        focus_index(p, p->Index >= kLastIndex ? p->FirstIndex : p->Index + 1);
        p->ApplySleep();
      }
      dialogs::restart(p->InactivityTimer);
      return 1;
    default: break;
  }
  // Other keys, OK among them, are left to the base.
  return ::CyclingMenu::CyclingMenu::HandleEvent(self, event);
}

::DialogBox::DialogBoxKitClass SleepPopupClass =
    widget_class<::DialogBox::DialogBoxKitClass>("SleepPopup::SleepPopup", &::CyclingMenu::CyclingMenuClass,
                                                 sizeof(SleepPopup), [](::DialogBox::DialogBoxKitClass& c) {
                                                   c.Init = SleepPopup::Init;
                                                   c.Mark = SleepPopup::Mark;
                                                   c.HandleEvent = SleepPopup::HandleEvent;
                                                 });

// ---- The reminder -----------------------------------------------------------------------------

namespace {

SleepReminder* as_reminder(XObject* self) { return static_cast<SleepReminder*>(self); }

void on_standby_now(XObject* self, XObject*) { as_reminder(self)->OnStandbyNow(); }
void on_cancel_timer(XObject* self, XObject*) { as_reminder(self)->OnCancelTimer(); }

SkinBin::Button* reminder_button(SleepReminder* d, const KitRect& bounds, uint32_t caption, uint32_t help,
                                 KitSlotFn chosen) {
  auto* b = static_cast<SkinBin::Button*>(kit_new(&SkinBin::ButtonTemplateClass, d));
  if (!b) return nullptr;
  kit_set_bounds(b, bounds);
  b->SetCaption(dialogs::text(caption));
  b->HelpText = dialogs::text(help);
  b->SetColorNormal(0xFF6D6D6D);
  b->SetColorFocused(0xFFFFC200);
  b->SetFrameNormal(&kDialogButtonFrame);
  b->SetFrameFocused(&kDialogButtonFrameFocused);
  b->SetCaptionAlignment(1);
  // Bound to the dialog, so the handler receives the reminder as self and not the button.
  b->OnActivate = kit_slot(d, chosen);
  return b;
}

}  // namespace

void SleepReminder::OnStandbyNow() {
  MainApp::Root* root = MainApp::Root::Get();
  // Without a root nothing is done and the reminder stays open.
  if (!root) return;
  // Cleared before standby, so no sleep time is left set when the set goes off.
  root->SetSleepTimer(0);
  MainApp::Root::EnterStandby(root);
  Close();
}

void SleepReminder::OnCancelTimer() {
  MainApp::Root* root = MainApp::Root::Get();
  if (!root) return;
  root->SetSleepTimer(0);
  Close();
}

void SleepReminder::Close() {
  // The time-out stops in any case; the modal display is ended only if there is one.
  kit_timer_enable(InactivityTimer, 0);
  if (modal) kit_modal_end(this);
}

void SleepReminder::Init(XObject* self) {
  SleepReminder* d = as_reminder(self);
  kit_set_bounds(d, {0, 0, 400, 230});
  d->SetTitle(dialogs::text(kDialogTexts_SLEEP_TITLE));
  d->MessageView = kit_multiline_view(d, {40, 70, 330, 120}, &kSkinBook20, dialogs::text(kDialogTexts_SLEEP_REMINDER));
  if (d->MessageView) kit_text_set_colour(d->MessageView, kSleepTextColour);
  d->TurnOffButton = reminder_button(d, {40, 122, 160, 152}, kDialogTexts_SLEEP_TITLE, kDialogTexts_SLEEP_TURN_OFF_HELP,
                                     on_standby_now);
  d->CancelButton = reminder_button(d, {170, 122, 310, 152}, kDialogTexts_SLEEP_CANCEL, kDialogTexts_SLEEP_CANCEL_HELP,
                                    on_cancel_timer);
  d->Navigator = static_cast<SkinBin::Navigator*>(kit_new(&SkinBin::NavigatorClass, d));
  kit_set_bounds(d->Navigator, {150, 110, 284, 164});
  if (d->TurnOffButton) {
    // The buttons stand side by side, so each shows one arrow towards the other.
    d->TurnOffButton->SetNavRight(1);
    d->TurnOffButton->Navigator = d->Navigator;
  }
  if (d->CancelButton) {
    d->CancelButton->SetNavLeft(1);
    d->CancelButton->Navigator = d->Navigator;
  }
  // Cancel starts with the focus, so OK pressed straight away clears the timer and leaves the set
  // on.
  kit_group_focus(d, d->CancelButton);
}

void SleepReminder::Mark(XObject* self) {
  SleepReminder* d = as_reminder(self);
  kit_mark(d->MessageView);
  kit_mark(d->TurnOffButton);
  kit_mark(d->CancelButton);
  kit_mark(d->Navigator);
}

int32_t SleepReminder::HandleEvent(XObject* self, XObject* event) {
  SleepReminder* d = as_reminder(self);
  Core::KeyEvent* k = kit_pressed_key(event);
  // LEFT is handled here only while the focus is elsewhere; on the turn-off button it goes on to
  // the base dialog. RIGHT is consumed even when Cancel already has the focus.
  if (k && k->Code == kKeyLeft && d->focus != d->TurnOffButton) {
    dialogs::restart(d->InactivityTimer);
    kit_group_focus(d, d->TurnOffButton);
    return 1;
  }
  if (k && k->Code == kKeyRight) {
    dialogs::restart(d->InactivityTimer);
    kit_group_focus(d, d->CancelButton);
    return 1;
  }
  return ::DialogBox::DialogBoxClass::HandleEvent(self, event);
}

// Dismissing counts as cancelling: it clears the timer and closes, just as the Cancel button does.
void SleepReminder::OnDismiss(XObject* self, XObject*) { as_reminder(self)->OnCancelTimer(); }

::DialogBox::DialogBoxKitClass SleepReminderClass =
    widget_class<::DialogBox::DialogBoxKitClass>("SleepPopup::SleepReminder", &SkinBin::DialogBoxClass,
                                                 sizeof(SleepReminder), [](::DialogBox::DialogBoxKitClass& c) {
                                                   c.Init = SleepReminder::Init;
                                                   c.Mark = SleepReminder::Mark;
                                                   c.HandleEvent = SleepReminder::HandleEvent;
                                                   c.OnDismiss = SleepReminder::OnDismiss;
                                                 });

}  // namespace SleepPopup
