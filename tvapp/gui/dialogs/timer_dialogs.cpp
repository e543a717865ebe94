// The timer record, the timer chooser and the duration pop-up.
#include "tvapp/gui/dialogs/timer_dialogs.h"

#include "gui_dialog_skin.h"
#include "time_texts.h"
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/dialogs/date_time_prompts.h"
#include "tvapp/gui/dialogs/dialog_common.h"
#include "tvapp/gui/kit/kit_string.h"
#include "tvapp/gui/widgets/base/widget_class.h"
#include "widget_skin.h"
#include "widget_value_skin.h"

namespace Timers {

namespace {

// Lets the user pick one of two timers and edit its duration, with a TimerOwner page as the shared
// state. The chooser writes the picked number to the owner's CurrentTimer; the duration pop-up
// then reaches the record through Current and writes each change to it at once, patching the
// caption of the owner's button as it goes. Closing therefore has nothing to save. Both pop-ups
// need their Owner set after Init to have any effect on a page, and both close on a time-out that
// key presses restart in the duration pop-up.
Core::String* text(uint32_t index) { return kit_text({&kTimeTexts, index}); }

// The characters [from, to) of `s` (to past the end: its end).
Core::String* part(const Core::String* s, uint32_t from, uint32_t to) {
  const uint32_t n = kit_string_length(s);
  // Clamping comes before the comparison: for a text of two characters, part(s, 2, 5) has `to` cut
  // to 2 and gives the empty text. The comparison also keeps the unsigned to - from below from
  // wrapping.
  if (to > n) to = n;
  if (from >= to) return kit_string_c("");
  return kit_string(kit_string_chars(s) + from, to - from);
}

}  // namespace

// Timers count from 1; any other number has no name and gives null.
Core::String* timer_name(int32_t timer) {
  if (timer == 1) return text(kTimeTexts_TIMER_1);
  if (timer == 2) return text(kTimeTexts_TIMER_2);
  return nullptr;
}

Core::String* duration_text(int32_t hours, int32_t minutes) { return DateTime::hours_minutes(hours, minutes, true); }

void TimerClass::Done(XObject* self) { static_cast<TimerClass*>(self)->AmPm = nullptr; }

// AmPm is the one object the record refers to, so marking it is what keeps the text alive along
// with the record.
void TimerClass::Mark(XObject* self) { kit_mark(static_cast<TimerClass*>(self)->AmPm); }

KitClass TimerClassClass =
    widget_class<KitClass>("Timers::TimerClass", &XObjectClass, sizeof(TimerClass), [](KitClass& c) {
      c.Done = TimerClass::Done;
      c.Mark = TimerClass::Mark;
    });

// Null stands for no timer selected, and also comes back when the selected record has not been
// set. The duration pop-up treats both as nothing to edit.
TimerClass* TimerOwner::Current() const {
  if (CurrentTimer == 1) return Timer1;
  if (CurrentTimer == 2) return Timer2;
  return nullptr;
}

void TimerOwner::Mark(XObject* self) {
  auto* o = static_cast<TimerOwner*>(self);
  for (XObject* x : {static_cast<XObject*>(o->TimerButton), static_cast<XObject*>(o->DurationButton),
                     static_cast<XObject*>(o->Timer1), static_cast<XObject*>(o->Timer2)})
    kit_mark(x);
}

Menu::MenuKitClass TimerOwnerClass =
    widget_class<Menu::MenuKitClass>("Timers::TimerOwner", &SkinBin::MenuClass, sizeof(TimerOwner),
                                     [](Menu::MenuKitClass& c) { c.Mark = TimerOwner::Mark; });

int32_t NumberSpinner::HandleEvent(XObject* self, XObject* event) {
  // The restart comes before the inherited handling and does not depend on its result, so a key
  // the spinner uses up itself still keeps the dialog open. Owner here is the dialog holding the
  // spinner, not the timers page.
  if (XObject* owner = static_cast<NumberSpinner*>(self)->Owner) DateTime::restart_dialog_timer(owner);
  return ::Spinner::NumberSpinnerClass::HandleEvent(self, event);
}

::Spinner::NumberSpinnerKitClass NumberSpinnerClass = widget_class<::Spinner::NumberSpinnerKitClass>(
    "Timers::NumberSpinner", &SkinBin::NumberSpinnerClass, sizeof(NumberSpinner),
    [](::Spinner::NumberSpinnerKitClass& c) { c.HandleEvent = NumberSpinner::HandleEvent; });

// ---- the timer chooser

namespace {

ChooseTimerPopUp* as_chooser(XObject* self) { return static_cast<ChooseTimerPopUp*>(self); }

}  // namespace

// Picks the button again whenever the pop-up gains the focus, since the owner is not known during
// Init. Without an owner, or with timer 1, it is Button1; with timer 2, Button2; with another
// number the focus stays where it was.
int32_t ChooseTimerPopUp::OnFocusChanged(XObject* self, uint8_t focused) {
  ChooseTimerPopUp* p = as_chooser(self);
  KeyRouters::KeyRoutingForm::OnFocusChanged(self, focused);
  if (!focused) return 0;
  if (!p->Owner || p->Owner->CurrentTimer == 1) {
    kit_group_focus(p, p->Button1);
  } else if (p->Owner->CurrentTimer == 2) {
    kit_group_focus(p, p->Button2);
  }
  return 0;
}

// Shows the focused timer's name on the owner's button while the user is still moving;
// CurrentTimer does not change until OnTimerChosen.
void ChooseTimerPopUp::OnButtonFocused(XObject* self, XObject* sender) {
  ChooseTimerPopUp* p = as_chooser(self);
  auto* b = kit_as<SkinBin::ButtonClass>(sender, SkinBin::ButtonClassClass);
  if (b && p->Owner && p->Owner->TimerButton) p->Owner->TimerButton->SetCaption(b->Caption);
}

void ChooseTimerPopUp::OnTimerChosen(XObject* self, XObject* sender) {
  ChooseTimerPopUp* p = as_chooser(self);
  if (p->Owner && (sender == p->Button1 || sender == p->Button2)) {
    kit_trace(
        kit_string_concat(text(kTimeTexts_TIMER_CHOSEN_TRACE), static_cast<SkinBin::ButtonClass*>(sender)->Caption));
    // Set before Dismiss, so the owner already has the new number when the pop-up closes.
    p->Owner->CurrentTimer = sender == p->Button1 ? 1 : 2;
  }
  // Reached without an owner too, so a choice closes the pop-up in any case.
  p->Dismiss(p);
}

void ChooseTimerPopUp::OnDismiss(XObject* self, XObject*) { DateTime::dismiss_dialog(as_chooser(self)); }

void ChooseTimerPopUp::Init(XObject* self) {
  ChooseTimerPopUp* p = as_chooser(self);
  // The navigator must exist before the loop below, which hands it to both buttons.
  p->Navigator = static_cast<SkinBin::Navigator*>(kit_new(&SkinBin::NavigatorClass, p));
  p->Button1 = static_cast<SkinBin::Button*>(kit_new(&SkinBin::ButtonTemplateClass, p));
  p->Button2 = static_cast<SkinBin::Button*>(kit_new(&SkinBin::ButtonTemplateClass, p));
  kit_set_bounds(p, {0, 0, 170, 100});
  p->OnSetBackgroundColor(kPopUpColor);
  p->SetTitleVisible(0);
  p->SetMessageVisible(0);
  p->SetFrameVisible(0);
  p->OnSetPanelFrame(&kSkinDialogPanel);
  kit_set_bounds(p->Navigator, {10, 10, 160, 100});
  int32_t k = 1;
  for (SkinBin::Button* b : {p->Button1, p->Button2}) {
    // Button 1 gets {30, 10, 140, 50} and button 2 {30, 50, 140, 90}, so they touch without
    // overlapping.
    kit_set_bounds(b, {30, 10 + 40 * (k - 1), 140, 50 + 40 * (k - 1)});
    b->SetCaption(timer_name(k));
    b->SetColorFocused(DateTime::kFocusedColor);
    b->SetTextColorNormal(DateTime::kFieldTextColor);
    b->SetFrameFocused(&kDialogButtonFrameFocused);
    b->SetCaptionAlignment(1);
    b->Navigator = p->Navigator;
    // The pair is a column: the upper button leads only down and the lower one only up.
    b->SetNavUp(k == 2);
    b->SetNavDown(k == 1);
    b->SetNavLeft(1);
    b->OnFocus = kit_slot(p, ChooseTimerPopUp::OnButtonFocused);
    b->OnActivate = kit_slot(p, ChooseTimerPopUp::OnTimerChosen);
    ++k;
  }
  // A starting focus only; OnFocusChanged chooses according to the owner's timer.
  kit_group_focus(p, p->Button1);
  p->OnTimeoutSignal = kit_slot(p, DateTime::dismiss_slot);
}

// The owner is marked as well as the children, so the page stays alive for as long as the pop-up
// refers to it.
void ChooseTimerPopUp::Mark(XObject* self) {
  ChooseTimerPopUp* p = as_chooser(self);
  for (XObject* o : {static_cast<XObject*>(p->Navigator), static_cast<XObject*>(p->Button1),
                     static_cast<XObject*>(p->Button2), static_cast<XObject*>(p->Owner)})
    kit_mark(o);
}

::DialogBox::DialogBoxKitClass ChooseTimerPopUpClass =
    widget_class<::DialogBox::DialogBoxKitClass>("Timers::ChooseTimerPopUp", &SkinBin::DialogBoxClass,
                                                 sizeof(ChooseTimerPopUp), [](::DialogBox::DialogBoxKitClass& c) {
                                                   c.Init = ChooseTimerPopUp::Init;
                                                   c.Mark = ChooseTimerPopUp::Mark;
                                                   c.OnFocusChanged = ChooseTimerPopUp::OnFocusChanged;
                                                   c.OnDismiss = ChooseTimerPopUp::OnDismiss;
                                                 });

// ---- the duration pop-up

namespace {

DurationPopUp* as_duration(XObject* self) { return static_cast<DurationPopUp*>(self); }

}  // namespace

// Copies the current timer into the fields, the opposite direction to OnFieldChanged. Owner has to
// be set first; without a current timer the fields keep what they show.
void DurationPopUp::LoadTimer() {
  TimerClass* t = Owner ? Owner->Current() : nullptr;
  if (!t) return;
  HoursField->SetValue(t->DurationHours);
  HoursField->SetCaption(DateTime::decimal(t->DurationHours, true));
  MinutesField->SetValue(t->DurationMinutes);
  MinutesField->SetCaption(DateTime::decimal(t->DurationMinutes, true));
}

void DurationPopUp::OnFieldChanged(XObject* self, XObject* sender) {
  DurationPopUp* p = as_duration(self);
  TimerClass* t = p->Owner ? p->Owner->Current() : nullptr;
  // Without a timer the new value stays in the field and goes no further.
  if (!t) return;
  SkinBin::Button* caption_of = p->Owner->DurationButton;
  const Core::String* caption = caption_of ? caption_of->Caption : nullptr;
  if (sender == p->HoursField) {
    // The record is updated even when the owner has no duration button; only the caption depends
    // on the button.
    t->DurationHours = p->HoursField->Value;
    kit_trace_num(text(kTimeTexts_DURATION_HOURS_TRACE), t->DurationHours);
    if (caption_of) {
      // Replaces the hours and keeps the rest, relying on a caption laid out as two digits, a
      // separator and two digits: with "01:30" and 2 hours, part gives ":30" and the result is
      // "02:30".
      caption_of->SetCaption(kit_string_concat(DateTime::decimal(t->DurationHours, true), part(caption, 2, 5)));
    }
  } else if (sender == p->MinutesField) {
    t->DurationMinutes = p->MinutesField->Value;
    kit_trace_num(text(kTimeTexts_DURATION_MINUTES_TRACE), t->DurationMinutes);
    if (caption_of) {
      // The mirror case: the first three characters stay, so "01:30" with 45 minutes becomes
      // "01:45".
      caption_of->SetCaption(kit_string_concat(part(caption, 0, 3), DateTime::decimal(t->DurationMinutes, true)));
    }
  }
}

int32_t DurationPopUp::HandleEvent(XObject* self, XObject* event) {
  DurationPopUp* p = as_duration(self);
  Core::KeyEvent* key = kit_pressed_key(event);
  // Events that are not key presses pass on without restarting the inactivity timer.
  if (!key) return ::DialogBox::DialogBoxClass::HandleEvent(self, event);
  dialogs::restart(p->InactivityTimer);
  if (key->Code == kKeyLeft) {
    // Left steps back one field at a time: from the minutes to the hours, and from there out of
    // the pop-up.
    if (p->focus == p->MinutesField) {
      kit_focus(p->HoursField);
    } else {
      p->Dismiss(p);
    }
    return 1;
  }
  if (key->Code == kKeyRight) {
    if (p->focus == p->HoursField) kit_focus(p->MinutesField);
    // Right is used up even on the minutes field, where it moves nothing, so the inherited
    // handling never sees it.
    return 1;
  }
  return ::DialogBox::DialogBoxClass::HandleEvent(self, event);
}

void DurationPopUp::OnDismiss(XObject* self, XObject*) { DateTime::dismiss_dialog(as_duration(self)); }

void DurationPopUp::Init(XObject* self) {
  DurationPopUp* p = as_duration(self);
  kit_set_bounds(p, {0, 0, 240, 160});
  p->OnSetBackgroundColor(kPopUpColor);
  p->SetTitleVisible(0);
  p->SetMessageVisible(0);
  p->OnSetPanelFrame(&kSkinDialogPanel);
  p->HoursLabel = DateTime::field_label(p, {50, 30, 100, 70}, text(kTimeTexts_HOUR_LABEL));
  // Made before the fields because dress_number_field takes it for both of them.
  p->Navigator = static_cast<SkinBin::Navigator*>(kit_new(&SkinBin::NavigatorClass, p));
  kit_set_bounds(p->Navigator, {40, 58, 114, 122});
  p->HoursField = static_cast<NumberSpinner*>(kit_new(&NumberSpinnerClass, p));
  p->MinutesLabel = DateTime::field_label(p, {142, 30, 192, 70}, text(kTimeTexts_MINUTE_LABEL));
  p->MinutesField = static_cast<NumberSpinner*>(kit_new(&NumberSpinnerClass, p));
  p->Separator = DateTime::field_label(p, {102, 70, 142, 110}, text(kTimeTexts_TIME_SEPARATOR));
  // Points each spinner at this pop-up, which is what lets NumberSpinner::HandleEvent restart its
  // timer. The pop-up's own Owner is a different thing, the timers page.
  for (NumberSpinner* f : {p->HoursField, p->MinutesField}) f->Owner = p;
  // The limits of 23 here and 59 below make 23 hours 59 minutes the longest duration that can be
  // entered.
  DateTime::dress_number_field(p->HoursField, p, p->Navigator, {50, 70, 100, 110}, 0, 23, 1,
                               DurationPopUp::OnFieldChanged);
  DateTime::dress_number_field(p->MinutesField, p, p->Navigator, {142, 70, 192, 110}, 0, 59, 0,
                               DurationPopUp::OnFieldChanged);
  kit_group_focus(p, p->HoursField);
  p->OnTimeoutSignal = kit_slot(p, DateTime::dismiss_slot);
}

// Covers the six children and the owner; an object field added to the pop-up has to be added to
// this list.
void DurationPopUp::Mark(XObject* self) {
  DurationPopUp* p = as_duration(self);
  for (XObject* o :
       {static_cast<XObject*>(p->HoursLabel), static_cast<XObject*>(p->Navigator), static_cast<XObject*>(p->HoursField),
        static_cast<XObject*>(p->MinutesLabel), static_cast<XObject*>(p->MinutesField),
        static_cast<XObject*>(p->Separator), static_cast<XObject*>(p->Owner)})
    kit_mark(o);
}

::DialogBox::DialogBoxKitClass DurationPopUpClass = widget_class<::DialogBox::DialogBoxKitClass>(
    "Timers::DurationPopUp", &SkinBin::DialogBoxClass, sizeof(DurationPopUp), [](::DialogBox::DialogBoxKitClass& c) {
      c.Init = DurationPopUp::Init;
      c.Mark = DurationPopUp::Mark;
      c.HandleEvent = DurationPopUp::HandleEvent;
      c.OnDismiss = DurationPopUp::OnDismiss;
    });

}  // namespace Timers
