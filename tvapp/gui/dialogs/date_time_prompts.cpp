// The time-zone chooser, the date prompt and the time prompt.
#include "tvapp/gui/dialogs/date_time_prompts.h"

#include "gui_dialog_skin.h"
#include "time_texts.h"
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/dialogs/dialog_common.h"
#include "tvapp/gui/kit/kit_string.h"
#include "tvapp/gui/widgets/base/widget_class.h"
#include "widget_skin.h"
#include "widget_value_skin.h"

namespace DateTime {

namespace {

// Builds the modal prompts for time zone, date and time, with the text and hour conversions they
// share. A spinner field handles a key with InKey set and its dialog's time-out restarted; its
// OnChange then reaches the dialog, which takes the value over only while InKey is set, so values
// that Refresh writes are not reported back as the user's. The date prompt passes a change to its
// owner page at once, while the time prompt raises Changed. Closing goes through Dismiss, which
// stops the timer and then ends the modal state.
Core::String* text(uint32_t index) { return kit_text({&kTimeTexts, index}); }

}  // namespace

Core::String* zone_name(int32_t zone) {
  // Zones count from 1, so zone 1 takes the text at kTimeTexts_ZONE_1 + 0. The range is checked
  // before the cast, where a negative number would turn into a huge index.
  if (zone < 1 || zone > kZones) return nullptr;
  return text(kTimeTexts_ZONE_1 + static_cast<uint32_t>(zone - 1));
}
Core::String* month_name(int32_t month) {
  // Months count from 0, unlike the zones: the last valid one is kMonths - 1, and others give
  // null.
  if (month < 0 || month >= kMonths) return nullptr;
  return text(kTimeTexts_MONTH_0 + static_cast<uint32_t>(month));
}
Core::String* am_text() { return text(kTimeTexts_AM); }
Core::String* pm_text() { return text(kTimeTexts_PM); }
Core::String* leading_zero() { return text(kTimeTexts_LEADING_ZERO); }
Core::String* time_separator() { return text(kTimeTexts_TIME_SEPARATOR); }
Core::String* time_separator_2() { return text(kTimeTexts_TIME_SEPARATOR_2); }
Core::String* date_separator() { return text(kTimeTexts_DATE_SEPARATOR); }
Core::String* date_separator_2() { return text(kTimeTexts_DATE_SEPARATOR_2); }

// With `padded`, 7 becomes "07" while 12 stays as it is; without it, 7 stays "7".
Core::String* decimal(int32_t value, bool padded) {
  Core::String* s = kit_string_int(value);
  return padded && value < 10 ? kit_string_concat(leading_zero(), s) : s;
}

// Returns the AM or PM text and writes the hour through `hour12`: 0 gives 12 AM, 9 gives 9 AM, 12
// gives 12 PM and 15 gives 3 PM. The caller keeps `h` within 0 to 23.
Core::String* hour_to_12(int32_t h, int32_t* hour12) {
  if (h > 12) {
    *hour12 = h - 12;
    return pm_text();
  }
  if (h == 12) {
    *hour12 = 12;
    return pm_text();
  }
  *hour12 = h == 0 ? 12 : h;
  return am_text();
}

// The reverse of hour_to_12: 12 AM gives 0, 12 PM gives 12 and 3 PM gives 15. The marker is
// compared as text, and one that is neither AM nor PM gives 0, the same result as midnight.
int32_t hour_to_24(int32_t hour12, const Core::String* am_pm) {
  if (kit_string_equal(am_pm, am_text())) return hour12 == 12 ? 0 : hour12;
  if (kit_string_equal(am_pm, pm_text())) return hour12 == 12 ? 12 : hour12 + 12;
  return 0;
}

// Joins month, day and year in that order, with a separator of its own in each gap; day and year
// are not padded.
Core::String* date_text(Core::String* month, int32_t day, int32_t year) {
  Core::String* s = kit_string_concat(month, date_separator());
  s = kit_string_concat(s, kit_string_int(day));
  s = kit_string_concat(s, date_separator_2());
  return kit_string_concat(s, kit_string_int(year));
}

// The minute is padded whatever `padded_hour` says: 9 and 5 give "9" or "09" for the hour, but
// "05" for the minute.
Core::String* hours_minutes(int32_t hour, int32_t minute, bool padded_hour) {
  return kit_string_concat(kit_string_concat(decimal(hour, padded_hour), time_separator()), decimal(minute, true));
}

Core::String* clock_text(int32_t hour, int32_t minute, bool padded_hour, const Core::String* am_pm) {
  return kit_string_concat(kit_string_concat(hours_minutes(hour, minute, padded_hour), time_separator_2()), am_pm);
}

void dismiss_dialog(::DialogBox::DialogBoxClass* d) {
  // Stopped before the modal state ends, so that the time-out cannot fire for a dialog that is
  // already closed.
  kit_timer_enable(d->InactivityTimer, 0);
  kit_modal_end(d);
}

// Fits both a field's OnActivate and a dialog's time-out signal. It calls the dialog's own Dismiss
// and not dismiss_dialog, which leaves the way of closing to the dialog's class; a receiver that
// is no dialog box is ignored.
void dismiss_slot(XObject* dialog, XObject*) {
  if (auto* d = kit_as<::DialogBox::DialogBoxClass>(dialog, ::DialogBox::DialogBoxClassClass)) d->Dismiss(d);
}

void restart_dialog_timer(XObject* dialog) {
  if (auto* d = kit_as<::DialogBox::DialogBoxClass>(dialog, ::DialogBox::DialogBoxClassClass)) {
    dialogs::restart(d->InactivityTimer);
  }
}

// Adds half of the size difference to the page's top left corner: a dialog 290 wide over a page
// from x 0 to 960 starts at 335. A dialog larger than the page gets a negative offset and sticks
// out evenly.
void centre_over(Core::View* dialog, const Core::View* page) {
  kit_view_move_to(dialog, page->bounds.x1 + (kit_view_width(page) - kit_view_width(dialog)) / 2,
                   page->bounds.y1 + (kit_view_height(page) - kit_view_height(dialog)) / 2);
}

Views::Text* field_label(XObject* dialog, const KitRect& bounds, Core::String* caption) {
  Views::Text* t = kit_text_view(dialog, bounds, &kSkinBook20, caption);
  kit_text_set_colour(t, kFieldTextColor);
  kit_text_set_align(t, 1, 1);
  return t;
}

// Sets up a wrapping spinner that counts by 1 between the two limits. `right` is a parameter
// because the last field of a row has nothing to its right.
void dress_number_field(SkinBin::NumberSpinner* f, XObject* dialog, SkinBin::Navigator* navigator,
                        const KitRect& bounds, int32_t minimum, int32_t maximum, uint8_t right, KitSlotFn on_change) {
  f->SetMinValue(minimum);
  f->SetMaxValue(maximum);
  f->SetStep(1);
  f->Wrap = 1;
  kit_set_bounds(f, bounds);
  f->Navigator = navigator;
  f->SetNavUp(1);
  f->SetNavDown(1);
  f->SetNavLeft(1);
  f->SetNavRight(right);
  f->SetFrameNormal(&kSkinSpinnerFrame);
  f->SetFrameFocused(&kDialogButtonFrameFocused);
  f->SetTextColorNormal(kFieldTextColor);
  // OK closes the dialog without a commit step, since `on_change` has handed over each value as it
  // changed.
  f->OnActivate = kit_slot(dialog, dismiss_slot);
  f->OnChange = kit_slot(dialog, on_change);
}

// ---- the owner page's operations

namespace {
template <typename F>
void owner_call(DateOwner* o, F DateOwnerKitClass::* op, int32_t value) {
  // An owner class that leaves the operation empty is skipped, so a page need fill in only the
  // operations it uses.
  if (auto f = kit_op(o, op, &DateOwnerClass)) f(o, value);
}
}  // namespace

void DateOwner::SetMonth(int32_t v) { owner_call(this, &DateOwnerKitClass::SetMonth, v); }
void DateOwner::SetDay(int32_t v) { owner_call(this, &DateOwnerKitClass::SetDay, v); }
void DateOwner::SetYear(int32_t v) { owner_call(this, &DateOwnerKitClass::SetYear, v); }
void DateOwner::ShowTimeZone(int32_t v) { owner_call(this, &DateOwnerKitClass::ShowTimeZone, v); }

// Reports the objects this one refers to, so that the collector keeps them; a new object field has
// to be added here as well.
void DateOwner::Mark(XObject* self) {
  auto* o = static_cast<DateOwner*>(self);
  kit_mark(o->DateButton);
  for (Core::String* s : o->MonthNames) kit_mark(s);
}

// Sets Mark alone; the four date and zone operations are left for the class of an actual page to
// fill in.
DateOwnerKitClass DateOwnerClass =
    widget_class<DateOwnerKitClass>("DateTime::DateOwner", &SkinBin::MenuClass, sizeof(DateOwner),
                                    [](DateOwnerKitClass& c) { c.Mark = DateOwner::Mark; });

// ---- the fields

namespace {

// A field's key handling: its dialog's time-out restarted, then the base
// spinner's, with `InKey` set around it.
template <typename S>
int32_t field_key(XObject* self, XObject* event, int32_t (*base)(XObject*, XObject*)) {
  auto* s = static_cast<S*>(self);
  // Restarted before the base sees the key, because that key may close the dialog through
  // OnActivate; a restart afterwards would switch the stopped timer on again.
  if (s->Owner) restart_dialog_timer(s->Owner);
  // Set just for the base call: an OnChange raised in between comes from the user's key, one
  // raised at another time comes from code.
  s->InKey = 1;
  const int32_t handled = base(self, event);
  s->InKey = 0;
  return handled;
}

// Reads the handler from the skin's class at the time of the call, so it follows whatever that
// class holds by then.
int32_t text_spinner_base(XObject* self, XObject* event) { return SkinBin::TextSpinnerClass.HandleEvent(self, event); }

// A field class `S` over the number or the text spinner, its key handling its own.
template <typename S>
constexpr ::Spinner::NumberSpinnerKitClass number_field_class(const char* name) {
  // `S` must supply a static HandleEvent; sizeof(S) makes room in the instance for the fields it
  // adds to the base spinner.
  return widget_class<::Spinner::NumberSpinnerKitClass>(
      name, &SkinBin::NumberSpinnerClass, sizeof(S),
      [](::Spinner::NumberSpinnerKitClass& c) { c.HandleEvent = S::HandleEvent; });
}

template <typename S>
constexpr ::Spinner::TextSpinnerKitClass text_field_class(const char* name) {
  return widget_class<::Spinner::TextSpinnerKitClass>(
      name, &SkinBin::TextSpinnerClass, sizeof(S),
      [](::Spinner::TextSpinnerKitClass& c) { c.HandleEvent = S::HandleEvent; });
}

}  // namespace

int32_t NumberSpinner::HandleEvent(XObject* self, XObject* event) {
  return field_key<NumberSpinner>(self, event, ::Spinner::NumberSpinnerClass::HandleEvent);
}

int32_t TextSpinner::HandleEvent(XObject* self, XObject* event) {
  return field_key<TextSpinner>(self, event, text_spinner_base);
}

::Spinner::NumberSpinnerKitClass NumberSpinnerClass = number_field_class<NumberSpinner>("DateTime::NumberSpinner");
::Spinner::TextSpinnerKitClass TextSpinnerClass = text_field_class<TextSpinner>("DateTime::TextSpinner");

// ---- the time-zone chooser

namespace {

TimeZonePopUp* as_zones(XObject* self) { return static_cast<TimeZonePopUp*>(self); }

}  // namespace

// Moves the focus to the button of the current zone when the pop-up gains focus. The base runs
// first so that this choice is the one that stays.
int32_t TimeZonePopUp::OnFocusChanged(XObject* self, uint8_t focused) {
  TimeZonePopUp* p = as_zones(self);
  KeyRouters::KeyRoutingForm::OnFocusChanged(self, focused);
  // Zone 3 picks index 2. A zone outside the range leaves the group's focus alone, which is the
  // first button after Init.
  if (focused && p->Zone >= 1 && p->Zone <= kZones)
    kit_group_focus(p, p->ZoneButtons[static_cast<size_t>(p->Zone - 1)]);
  return 0;
}

// Finds the zone by comparing the sender with the buttons and tells the owner its number, counted
// from 1. The pop-up closes in any case, also without an owner.
void TimeZonePopUp::OnZoneChosen(XObject* self, XObject* sender) {
  TimeZonePopUp* p = as_zones(self);
  if (p->Owner) {
    for (int32_t k = 1; k <= kZones; ++k) {
      if (sender == p->ZoneButtons[static_cast<size_t>(k - 1)]) {
        p->Owner->ShowTimeZone(k);
        break;
      }
    }
  }
  p->Dismiss(p);
}

void TimeZonePopUp::OnDismiss(XObject* self, XObject*) { dismiss_dialog(as_zones(self)); }

void TimeZonePopUp::Init(XObject* self) {
  TimeZonePopUp* p = as_zones(self);
  p->Navigator = static_cast<SkinBin::Navigator*>(kit_new(&SkinBin::NavigatorClass, p));
  for (size_t i = 0; i < p->ZoneButtons.size(); ++i) {
    p->ZoneButtons[i] = static_cast<SkinBin::Button*>(kit_new(&SkinBin::ButtonTemplateClass, p));
  }
  kit_set_bounds(p, {0, 0, 270, 400});
  p->SetTitleVisible(0);
  p->SetMessageVisible(0);
  p->SetFrameVisible(0);
  p->OnSetPanelFrame(nullptr);
  kit_set_bounds(p->Navigator, {50, 10, 200, 100});
  for (int32_t k = 1; k <= kZones; ++k) {
    SkinBin::Button* b = p->ZoneButtons[static_cast<size_t>(k - 1)];
    // Rows are 40 high and start at 20: zone 1 spans 20 to 60, zone 2 spans 60 to 100. The box is
    // 400 high, so a ninth row would end at 380 and a tenth would not fit.
    kit_set_bounds(b, {30, 20 + 40 * (k - 1), 240, 60 + 40 * (k - 1)});
    b->SetCaption(zone_name(k));
    b->SetColorFocused(kFocusedColor);
    b->SetTextColorNormal(kFieldTextColor);
    b->SetFrameFocused(&kDialogButtonFrameFocused);
    b->SetCaptionAlignment(1);
    b->Navigator = p->Navigator;
    // The first row has no up arrow and the last no down arrow, as there is no row beyond them.
    b->SetNavUp(k > 1);
    b->SetNavDown(k < kZones);
    b->SetNavLeft(1);
    b->OnActivate = kit_slot(p, TimeZonePopUp::OnZoneChosen);
  }
  kit_group_focus(p, p->ZoneButtons[0]);
  // A time-out closes the pop-up without telling the owner a zone.
  p->OnTimeoutSignal = kit_slot(p, DateTime::dismiss_slot);
}

void TimeZonePopUp::Mark(XObject* self) {
  TimeZonePopUp* p = as_zones(self);
  kit_mark(p->Navigator);
  for (SkinBin::Button* b : p->ZoneButtons) kit_mark(b);
  kit_mark(p->Owner);
}

::DialogBox::DialogBoxKitClass TimeZonePopUpClass = widget_class<::DialogBox::DialogBoxKitClass>(
    "DateTime::TimeZonePopUp", &SkinBin::DialogBoxClass, sizeof(TimeZonePopUp), [](::DialogBox::DialogBoxKitClass& c) {
      c.Init = TimeZonePopUp::Init;
      c.Mark = TimeZonePopUp::Mark;
      c.OnFocusChanged = TimeZonePopUp::OnFocusChanged;
      c.OnDismiss = TimeZonePopUp::OnDismiss;
    });

// ---- the date prompt

namespace {

DatePrompt* as_date(XObject* self) { return static_cast<DatePrompt*>(self); }

// `arrows` holds up, down, left and right in that order, 1 for an arrow that is on; the array
// reference makes the compiler insist on exactly four.
void dress_field(Button::ButtonClass* f, XObject* dialog, SkinBin::Navigator* nav, const KitRect& bounds,
                 const uint8_t (&arrows)[4]) {
  kit_set_bounds(f, bounds);
  f->Navigator = nav;
  f->SetNavUp(arrows[0]);
  f->SetNavDown(arrows[1]);
  f->SetNavLeft(arrows[2]);
  f->SetNavRight(arrows[3]);
  f->OnActivate = kit_slot(dialog, DateTime::dismiss_slot);
}

}  // namespace

void DatePrompt::SetMonth(int32_t month) {
  // Stored before the owner is updated, because UpdateOwnerDate builds its text from the members
  // and would otherwise show the old month. SetDay and SetYear keep the same order.
  Month = month;
  if (Owner) Owner->SetMonth(month);
  UpdateOwnerDate();
}
void DatePrompt::SetDay(int32_t day) {
  Day = day;
  if (Owner) Owner->SetDay(day);
  UpdateOwnerDate();
}
void DatePrompt::SetYear(int32_t year) {
  Year = year;
  if (Owner) Owner->SetYear(year);
  UpdateOwnerDate();
}

// Copies Month, Day and Year into the fields, so they must be set first. It is meant to run
// outside a field's key handling, where InKey is 0 and OnFieldChanged ignores any change this
// raises.
void DatePrompt::Refresh() {
  const Core::String* name =
      Owner && Month >= 0 && Month < kMonths ? Owner->MonthNames[static_cast<size_t>(Month)] : month_name(Month);
  MonthField->SetSelection(Month);
  MonthField->SetCaption(const_cast<Core::String*>(name));
  DayField->SetValue(Day);
  DayField->SetCaption(kit_string_int(Day));
  YearField->SetValue(Year);
  YearField->SetCaption(kit_string_int(Year));
}

// Rewrites the whole caption of the owner's date button from the three members, whichever of them
// changed; without an owner or a button there is nothing to do.
void DatePrompt::UpdateOwnerDate() {
  if (!Owner || !Owner->DateButton) return;
  Core::String* name = Month >= 0 && Month < kMonths ? Owner->MonthNames[static_cast<size_t>(Month)] : nullptr;
  Owner->DateButton->SetCaption(date_text(name, Day, Year));
}

// Takes a value over only if its sender is one of the three fields and is handling a key at that
// moment. The setter called then updates the owner.
void DatePrompt::OnFieldChanged(XObject* self, XObject* sender) {
  DatePrompt* p = as_date(self);
  if (sender == p->MonthField && p->MonthField->InKey) {
    p->SetMonth(p->MonthField->Selection);
  } else if (sender == p->DayField && p->DayField->InKey) {
    p->SetDay(p->DayField->Value);
  } else if (sender == p->YearField && p->YearField->InKey) {
    p->SetYear(p->YearField->Value);
  }
}

int32_t DatePrompt::HandleEvent(XObject* self, XObject* event) {
  DatePrompt* p = as_date(self);
  Core::KeyEvent* key = kit_pressed_key(event);
  // Left and Right move between the fields here and do not go on to the base handler; other events
  // do.
  if (key && (key->Code == kKeyRight || key->Code == kKeyLeft)) {
    Core::View* fields[] = {p->MonthField, p->DayField, p->YearField};
    int32_t at = 0;
    while (at < 3 && fields[at] != p->focus) ++at;
    if (key->Code == kKeyRight) {
      // On the year, or with no field focused, Right moves nothing but still counts as handled and
      // restarts the time-out.
      if (at < 2) kit_focus(fields[at + 1]);
    } else if (at == 0 || at == 3) {
      // Left on the month, or with no field focused, closes the prompt. It returns before the
      // restart below, which would switch the timer of a closed dialog on again.
      p->Dismiss(p);
      return 1;
    } else {
      kit_focus(fields[at - 1]);
    }
    dialogs::restart(p->InactivityTimer);
    return 1;
  }
  return ::DialogBox::DialogBoxClass::HandleEvent(self, event);
}

int32_t DatePrompt::OnFocusChanged(XObject* self, uint8_t focused) {
  KeyRouters::KeyRoutingForm::OnFocusChanged(self, focused);
  // Init leaves the arrows hidden and they appear with the first focus; losing the focus does not
  // hide them here.
  if (focused) kit_view_show(as_date(self)->Navigator, 1);
  return 0;
}

void DatePrompt::OnDismiss(XObject* self, XObject*) { dismiss_dialog(as_date(self)); }

void DatePrompt::Init(XObject* self) {
  DatePrompt* p = as_date(self);
  p->Navigator = static_cast<SkinBin::Navigator*>(kit_new(&SkinBin::NavigatorClass, p));
  p->MonthField = static_cast<TextSpinner*>(kit_new(&TextSpinnerClass, p));
  p->DayField = static_cast<NumberSpinner*>(kit_new(&NumberSpinnerClass, p));
  p->YearField = static_cast<NumberSpinner*>(kit_new(&NumberSpinnerClass, p));
  kit_set_bounds(p, {0, 0, 290, 120});
  p->SetTitleVisible(0);
  p->SetMessageVisible(0);
  p->OnSetPanelFrame(&kSkinDialogPanel);
  kit_set_bounds(p->Navigator, {40, 58, 114, 122});
  kit_view_show(p->Navigator, 0);
  TextSpinner* m = p->MonthField;
  // field_key restarts the time-out through Owner; without it, keys in this field would not keep
  // the prompt open.
  m->Owner = p;
  // Entry i is month i, so Selection can be used as Month without conversion, in both directions.
  for (int32_t i = 0; i < kMonths; ++i) m->Entries[static_cast<size_t>(i)] = month_name(i);
  m->First = 0;
  m->Last = kMonths - 1;
  m->Step = 1;
  m->Wrap = 1;
  dress_field(m, p, p->Navigator, {30, 40, 100, 80}, {1, 1, 1, 1});
  m->SetFrameFocused(&kDialogButtonFrameFocused);
  m->SetTextColor(kFieldTextColor);
  NumberSpinner* d = p->DayField;
  d->Owner = p;
  d->SetMinValue(1);
  d->SetMaxValue(31);
  d->SetStep(1);
  d->Wrap = 1;
  dress_field(d, p, p->Navigator, {120, 40, 170, 80}, {1, 1, 1, 1});
  NumberSpinner* y = p->YearField;
  y->Owner = p;
  y->SetMinValue(kFirstYear);
  y->SetMaxValue(kLastYear);
  // The year is the last field, so its right arrow is off.
  dress_field(y, p, p->Navigator, {190, 40, 260, 80}, {1, 1, 1, 0});
  for (NumberSpinner* f : {d, y}) {
    f->SetFrameFocused(&kDialogButtonFrameFocused);
    f->SetTextColorNormal(kFieldTextColor);
  }
  // Connected after the ranges and entries are in place, so nothing set above can reach
  // OnFieldChanged.
  m->OnChange = kit_slot(p, DatePrompt::OnFieldChanged);
  d->OnChange = kit_slot(p, DatePrompt::OnFieldChanged);
  y->OnChange = kit_slot(p, DatePrompt::OnFieldChanged);
  kit_group_focus(p, m);
  p->OnTimeoutSignal = kit_slot(p, DateTime::dismiss_slot);
}

void DatePrompt::Mark(XObject* self) {
  DatePrompt* p = as_date(self);
  for (XObject* o :
       {static_cast<XObject*>(p->Navigator), static_cast<XObject*>(p->MonthField), static_cast<XObject*>(p->DayField),
        static_cast<XObject*>(p->YearField), static_cast<XObject*>(p->Owner)})
    kit_mark(o);
}

::DialogBox::DialogBoxKitClass DatePromptClass = widget_class<::DialogBox::DialogBoxKitClass>(
    "DateTime::DatePrompt", &SkinBin::DialogBoxClass, sizeof(DatePrompt), [](::DialogBox::DialogBoxKitClass& c) {
      c.Init = DatePrompt::Init;
      c.Mark = DatePrompt::Mark;
      c.HandleEvent = DatePrompt::HandleEvent;
      c.OnFocusChanged = DatePrompt::OnFocusChanged;
      c.OnDismiss = DatePrompt::OnDismiss;
    });

}  // namespace DateTime

namespace TimePrompt {

namespace {

TimePrompt* as_time(XObject* self) { return static_cast<TimePrompt*>(self); }

Core::String* text(uint32_t index) { return kit_text({&kTimeTexts, index}); }

}  // namespace

// Hour is in 12-hour form, with AmPm beside it. Both numbers are shown padded, so five past nine
// reads "09" and "05".
void TimePrompt::Refresh() {
  HourField->SetValue(Hour);
  HourField->SetCaption(DateTime::decimal(Hour, true));
  MinuteField->SetValue(Minute);
  MinuteField->SetCaption(DateTime::decimal(Minute, true));
  // 1 and 0 are the places of PM and AM in the entries that Init fills; a text other than PM
  // selects AM.
  AmPmField->SetSelection(kit_string_equal(AmPm, DateTime::pm_text()) ? 1 : 0);
  AmPmField->SetCaption(AmPm);
}

void TimePrompt::OnFieldChanged(XObject* self, XObject* sender) {
  TimePrompt* p = as_time(self);
  if (sender == p->HourField && p->HourField->InKey) {
    p->Hour = p->HourField->Value;
  } else if (sender == p->MinuteField && p->MinuteField->InKey) {
    p->Minute = p->MinuteField->Value;
  } else if (sender == p->AmPmField && p->AmPmField->InKey) {
    // Keeps the chosen text itself and not its index, which is why Mark has to report AmPm.
    p->AmPm = p->AmPmField->SelectedEntry();
  } else {
    // A change made by code, or from another sender, ends here and raises no signal.
    return;
  }
  // Raised after the member is stored, so a receiver that reads the prompt finds the new value.
  kit_raise(p->Changed, p);
}

int32_t TimePrompt::HandleEvent(XObject* self, XObject* event) {
  TimePrompt* p = as_time(self);
  Core::KeyEvent* key = kit_pressed_key(event);
  if (key && (key->Code == kKeyRight || key->Code == kKeyLeft)) {
    // In the order on screen from left to right; the index arithmetic below depends on it.
    Core::View* fields[] = {p->HourField, p->MinuteField, p->AmPmField};
    int32_t at = 0;
    while (at < 3 && fields[at] != p->focus) ++at;
    if (key->Code == kKeyLeft) {
      if (at == 0 || at == 3) {
        // As in the date prompt, closing returns before the restart so that the stopped timer
        // stays off.
        p->Dismiss(p);
        return 1;
      }
      kit_focus(fields[at - 1]);
    } else if (at < 2) {
      kit_focus(fields[at + 1]);
    }
    dialogs::restart(p->InactivityTimer);
    return 1;
  }
  return ::DialogBox::DialogBoxClass::HandleEvent(self, event);
}

void TimePrompt::OnDismiss(XObject* self, XObject*) { DateTime::dismiss_dialog(as_time(self)); }

int32_t NumberSpinner::HandleEvent(XObject* self, XObject* event) {
  // The shared handler is instantiated with this namespace's field type, so that it reads Owner
  // and InKey from the right class.
  return DateTime::field_key<NumberSpinner>(self, event, ::Spinner::NumberSpinnerClass::HandleEvent);
}

int32_t TextSpinner::HandleEvent(XObject* self, XObject* event) {
  return DateTime::field_key<TextSpinner>(self, event, DateTime::text_spinner_base);
}

::Spinner::NumberSpinnerKitClass NumberSpinnerClass =
    DateTime::number_field_class<NumberSpinner>("TimePrompt::NumberSpinner");
::Spinner::TextSpinnerKitClass TextSpinnerClass = DateTime::text_field_class<TextSpinner>("TimePrompt::TextSpinner");

void TimePrompt::Init(XObject* self) {
  TimePrompt* p = as_time(self);
  kit_set_bounds(p, {0, 0, 330, 160});
  p->SetTitleVisible(0);
  p->SetMessageVisible(0);
  p->OnSetPanelFrame(&kSkinDialogPanel);
  p->HourLabel = DateTime::field_label(p, {50, 30, 100, 70}, text(kTimeTexts_HOUR_LABEL));
  p->Navigator = static_cast<SkinBin::Navigator*>(kit_new(&SkinBin::NavigatorClass, p));
  kit_set_bounds(p->Navigator, {40, 58, 114, 122});
  p->HourField = static_cast<NumberSpinner*>(kit_new(&NumberSpinnerClass, p));
  p->MinuteLabel = DateTime::field_label(p, {142, 30, 192, 70}, text(kTimeTexts_MINUTE_LABEL));
  p->MinuteField = static_cast<NumberSpinner*>(kit_new(&NumberSpinnerClass, p));
  p->Separator = DateTime::field_label(p, {102, 70, 142, 110}, text(kTimeTexts_TIME_SEPARATOR));
  p->AmPmLabel = DateTime::field_label(p, {220, 30, 290, 70}, text(kTimeTexts_AMPM_LABEL));
  p->AmPmField = static_cast<TextSpinner*>(kit_new(&TextSpinnerClass, p));
  for (NumberSpinner* f : {p->HourField, p->MinuteField}) f->Owner = p;
  // 1 to 12 matches the 12-hour form of Hour, with AM or PM in a field of its own; wrapping goes
  // from 12 to 1 without touching that field.
  DateTime::dress_number_field(p->HourField, p, p->Navigator, {50, 70, 100, 110}, 1, 12, 1, TimePrompt::OnFieldChanged);
  DateTime::dress_number_field(p->MinuteField, p, p->Navigator, {142, 70, 192, 110}, 0, 59, 1,
                               TimePrompt::OnFieldChanged);
  TextSpinner* a = p->AmPmField;
  a->Owner = p;
  // Refresh relies on this order, AM at 0 and PM at 1.
  a->Entries[0] = DateTime::am_text();
  a->Entries[1] = DateTime::pm_text();
  a->First = 0;
  a->Last = 1;
  a->Step = 1;
  a->Wrap = 1;
  kit_set_bounds(a, {230, 70, 280, 110});
  a->Navigator = p->Navigator;
  a->SetNavUp(1);
  a->SetNavDown(1);
  // No right arrow is switched on here, as this is the last field.
  a->SetNavLeft(1);
  a->SetFrameNormal(&kSkinSpinnerFrame);
  a->SetFrameFocused(&kDialogButtonFrameFocused);
  a->SetTextColor(DateTime::kFieldTextColor);
  a->OnActivate = kit_slot(p, DateTime::dismiss_slot);
  a->OnChange = kit_slot(p, TimePrompt::OnFieldChanged);
  kit_group_focus(p, p->HourField);
  p->OnTimeoutSignal = kit_slot(p, DateTime::dismiss_slot);
}

void TimePrompt::Mark(XObject* self) {
  TimePrompt* p = as_time(self);
  for (XObject* o :
       {static_cast<XObject*>(p->HourLabel), static_cast<XObject*>(p->Navigator), static_cast<XObject*>(p->HourField),
        static_cast<XObject*>(p->MinuteLabel), static_cast<XObject*>(p->MinuteField),
        static_cast<XObject*>(p->Separator), static_cast<XObject*>(p->AmPmLabel), static_cast<XObject*>(p->AmPmField),
        static_cast<XObject*>(p->AmPm), p->Changed.receiver})
    kit_mark(o);
}

::DialogBox::DialogBoxKitClass TimePromptClass = widget_class<::DialogBox::DialogBoxKitClass>(
    "TimePrompt::TimePrompt", &SkinBin::DialogBoxClass, sizeof(TimePrompt), [](::DialogBox::DialogBoxKitClass& c) {
      c.Init = TimePrompt::Init;
      c.Mark = TimePrompt::Mark;
      c.HandleEvent = TimePrompt::HandleEvent;
      c.OnDismiss = TimePrompt::OnDismiss;
    });

}  // namespace TimePrompt
