// The timers page.
#include "tvapp/gui/menus/setup/timers_menu.h"

#include <algorithm>
#include <cstdio>

#include "gui_dialog_skin.h"
#include "time_menu_texts.h"
#include "tvapp/TMW/QE/frame/tmw_timer.h"
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/app/input_source.h"
#include "tvapp/gui/dialogs/source_channel_popup.h"
#include "tvapp/gui/dialogs/verify_popup.h"
#include "tvapp/gui/gui_console.h"
#include "tvapp/gui/kit/kit_string.h"
#include "tvapp/gui/menus/base/page_controls.h"
#include "tvapp/gui/menus/base/menu_system.h"
#include "tvapp/gui/widgets/base/widget_class.h"
#include "widget_skin.h"

namespace MenuSystem {

namespace {

using pagecontrols::set_arrows;
using pagecontrols::switch_row;

// The refusal codes that OnSave explains with a notice. They are positive, unlike
// kTimerOnWithoutDay, and combine_timer_results relies on that sign to tell them apart.
constexpr int32_t kOverlap = 34;
// SaveTimer turns this answer into kOverlap, so the later steps of a save have a single overlap
// code to test.
constexpr int32_t kOverlapToo = 37;
constexpr int32_t kBadDuration = 36;

TimersMenu* as_page(XObject* self) { return static_cast<TimersMenu*>(self); }

// The index is a position in kTimeMenuTexts. Init counts up from kTimeMenuTexts_DAY_1 for the day
// captions, so those seven entries must stay consecutive.
Core::String* text(uint32_t index) { return kit_text({&kTimeMenuTexts, index}); }

Structures::InputSource* new_sources() {
  return static_cast<Structures::InputSource*>(kit_new(&Structures::InputSourceClass, nullptr));
}

// Copies the values field by field into the existing record, which stays the same kit object. A
// field added to TimerClass must be added here too, or a read-back leaves the refused value in it.
void copy_timer(Timers::TimerClass* to, const Timers::TimerClass* from) {
  to->Days = from->Days;
  to->Enabled = from->Enabled;
  to->Hour = from->Hour;
  to->Minute = from->Minute;
  to->AmPm = from->AmPm;
  to->DurationHours = from->DurationHours;
  to->DurationMinutes = from->DurationMinutes;
  to->Source = from->Source;
  to->Major = from->Major;
  to->Minor = from->Minor;
}

// A timer the middleware refused: what it stored instead (switched off) is
// read back into the record; a record whose timer cannot be read stays.
void read_back(TimersMenu* p, int32_t k, Timers::TimerClass* record) {
  // The read goes into a temporary record because LoadTimer fills its target even when the
  // middleware answers an error. Loading straight into the page's record would then replace the
  // edited values with defaults.
  auto* stored = static_cast<Timers::TimerClass*>(kit_new(&Timers::TimerClassClass, nullptr));
  if (stored && p->LoadTimer(k, stored) == 0) copy_timer(record, stored);
}

// The dialog added to the page's parent, centred over the page, modal.
void show_over(TimersMenu* p, Core::View* dialog) {
  DateTime::centre_over(dialog, p);
  kit_group_add(p->parent, dialog);
  kit_modal_begin(dialog);
}

// Serves both close handlers. A sender that is not a view, or is not in the page's parent group,
// is left alone.
void remove_from_parent(TimersMenu* p, XObject* sender) {
  auto* v = kit_as<Core::View>(sender, Core::ViewClass);
  if (v && v->parent && v->parent == p->parent) kit_group_remove(v);
}

// The leftmost control of each of the page's four rows, where HandleEvent passes Left on to the
// base class. A null view, when nothing has the focus, counts as not first.
bool first_of_row(const TimersMenu* p, const Core::View* v) {
  return v && (v == p->TimerButton || v == p->DaySwitches[0] || v == p->StartButton || v == p->SourceButton);
}

}  // namespace

int32_t combine_timer_results(int32_t a, int32_t b) {
  // This test comes first because the value is negative: for 36 and -1 the later lines would
  // return 36, and the user would not learn about the missing day.
  if (a == kTimerOnWithoutDay || b == kTimerOnWithoutDay) return kTimerOnWithoutDay;
  // With two refusals the larger code decides the message, so 34 and 36 give 36 and the duration
  // is explained before the overlap.
  if (a > 0 && b > 0) return std::max(a, b);
  if (a != 0) return a;
  return b;
}

// Turns the middleware's 24-hour time, seconds and day mask into the record's 12-hour time, hours
// and minutes, and day flags. SaveTimer does the reverse, so a change of format must be made in
// both. A null record answers -1 without asking the middleware.
int32_t TimersMenu::LoadTimer(int32_t k, Timers::TimerClass* t) {
  if (!t) return -1;
  int32_t hour = 0, minute = 0, duration = 0, days = 0, on = 0, source = 0, major = 0, minor = 0;
  const int32_t result = TMW_GetTimerProperties(k, &hour, &minute, &duration, &days, &on, &source, &major, &minor);
  if (result != 0) {
    gui_console("An error occured while retrieving timer %d properties!\n", static_cast<int>(k));
    // The value -2 stands for no channel. It also makes the test for an unset timer below fail, so
    // a failed read does not get a default source. The rest of the record is still filled.
    major = -2;
    minor = -2;
  }
  // Source, major and minor all 0 mark a timer that was not set yet. It gets the first source that
  // is neither TV nor photos; if there is none, or the source list cannot be made, source stays 0.
  if (source == 0 && major == 0 && minor == 0) {
    if (Structures::InputSource* s = new_sources()) {
      const int32_t n = Structures::InputSource::GetNumSources(s);
      for (int32_t i = 0; i < n; ++i) {
        const uint32_t type = Structures::InputSource::GetSourceType(s, i);
        if (type != kSourceTypeTV && type != kSourceTypePhotos) {
          source = i;
          break;
        }
      }
    }
  }
  // The hour and its half of the day are split here: 0 becomes 12 AM and 13 becomes 1 PM.
  t->AmPm = DateTime::hour_to_12(hour, &t->Hour);
  t->Minute = minute;
  t->DurationHours = duration / 3600;
  // The minutes left after the whole hours: 5400 s is 1 hour, and 5400 / 60 - 60 * 1 gives 30
  // minutes. Seconds beyond a whole minute are dropped.
  t->DurationMinutes = duration / 60 - 60 * t->DurationHours;
  t->Enabled = on ? 1 : 0;
  // Bit 0 of the mask is day 1, so a mask of 5 sets days 1 and 3.
  for (int32_t d = 1; d <= Timers::kDays; ++d) t->Day(d) = (days >> (d - 1)) & 1;
  t->Source = source;
  t->Major = major;
  t->Minor = minor;
  return result;
}

// Converts the record back and writes it, whatever its values; range and overlap are left to the
// middleware to judge. The record itself is not changed, and a null record counts as saved.
int32_t TimersMenu::SaveTimer(int32_t k, Timers::TimerClass* t) {
  if (!t) return 0;
  const int32_t hour = DateTime::hour_to_24(t->Hour, t->AmPm);
  int32_t mask = 0;
  for (int32_t d = 1; d <= Timers::kDays; ++d) {
    if (t->Day(d)) mask |= 1 << (d - 1);
  }
  // A timer without a day is sent switched off, even if the record says on. The return value below
  // still reports the conflict, so the user gets a message.
  const int32_t on = mask != 0 ? t->Enabled : 0;
  const int32_t result = TMW_SetTimerProperties(k, hour, t->Minute, 3600 * t->DurationHours + 60 * t->DurationMinutes,
                                                mask, on, t->Source, t->Major, t->Minor);
  if (result != 0) {
    gui_console("An error %x occured while setting timer %d properties!\n", static_cast<unsigned>(result),
                static_cast<int>(k));
  }
  // This test precedes the middleware's answer, because the write with the timer switched off may
  // well succeed and 0 would hide the missing day.
  if (t->Enabled && mask == 0) return kTimerOnWithoutDay;
  return result == kOverlapToo ? kOverlap : result;
}

// Both writes come before either read-back. Timer 0 is written while the old timer 1 is still
// stored, so an overlap can be found against a value the user has just edited away.
int32_t TimersMenu::SaveTimers() {
  const int32_t a = SaveTimer(0, Timer1);
  const int32_t b = SaveTimer(1, Timer2);
  // The mend: a refused timer is stored switched off; the page shows what is stored.
  if (a != 0) read_back(this, 0, Timer1);
  // Any non-zero result counts here, including kTimerOnWithoutDay, whose timer was stored switched
  // off while the record still says on.
  if (b != 0) read_back(this, 1, Timer2);
  return combine_timer_results(a, b);
}

Core::String* TimersMenu::StartText(const Timers::TimerClass* t) const {
  return DateTime::clock_text(t->Hour, t->Minute, true, t->AmPm);
}

// The source's type decides between a channel caption and an input caption. When the source list
// cannot be made, the choice is treated as not TV.
Core::String* TimersMenu::SourceText(const Timers::TimerClass* t) const {
  Structures::InputSource* s = new_sources();
  const bool tv = s && Structures::InputSource::GetSourceType(s, t->Source) == kSourceTypeTV;
  return Timers::choice_caption(tv ? 1 : 0, t->Source, t->Major, t->Minor);
}

// Brings the switches and captions in line with the current record. It reads nothing from the
// middleware, so it can run after any edit without losing unsaved changes. The timer button's
// caption is not touched here.
void TimersMenu::ShowTimer() {
  const Timers::TimerClass* t = Current();
  if (!t) return;
  if (OnOffSwitch) OnOffSwitch->OnSetOn(t->Enabled);
  for (int32_t d = 1; d <= Timers::kDays; ++d) {
    // Days holds the seventh day first, so day 3 is read from index 7 - 3 = 4.
    if (auto* s = DaySwitches[static_cast<size_t>(d - 1)]) s->OnSetOn(t->Days[static_cast<size_t>(Timers::kDays - d)]);
  }
  if (StartButton) StartButton->SetCaption(StartText(t));
  if (DurationButton) DurationButton->SetCaption(Timers::duration_text(t->DurationHours, t->DurationMinutes));
  if (SourceButton) SourceButton->SetCaption(SourceText(t));
}

// This pop-up is added to the page itself, unlike the other dialogs, which join the page's parent.
// Its position is therefore in page coordinates: at 170 by 100 on the 290 by 370 page it lands at
// 60, 135.
void TimersMenu::OpenTimerChooser(XObject* self, XObject*) {
  TimersMenu* p = as_page(self);
  auto* c = static_cast<Timers::ChooseTimerPopUp*>(kit_new(&Timers::ChooseTimerPopUpClass, nullptr));
  if (!c) return;
  kit_view_move_to(c, (kit_view_width(p) - kit_view_width(c)) / 2, (kit_view_height(p) - kit_view_height(c)) / 2);
  c->Owner = p;
  c->closed = kit_slot(p, TimersMenu::OnTimerChooserClosed);
  // Any other value would leave the chooser without a valid current timer, so it falls back to
  // timer 1 before the chooser is added and shown.
  if (p->CurrentTimer != 1 && p->CurrentTimer != 2) p->CurrentTimer = 1;
  kit_group_add(p, c);
  kit_modal_begin(c);
}

// The chooser may have changed CurrentTimer, so the whole page is shown again from the record now
// current. The focus then returns to the button that opened it.
void TimersMenu::OnTimerChooserClosed(XObject* self, XObject* sender) {
  TimersMenu* p = as_page(self);
  auto* v = kit_as<Core::View>(sender, Core::ViewClass);
  if (v && v->parent == p) kit_group_remove(v);
  p->ShowTimer();
  if (p->TimerButton) kit_focus(p->TimerButton);
}

void TimersMenu::ToggleTimerOn(XObject* self, XObject*) {
  TimersMenu* p = as_page(self);
  p->RestartTimer();
  Timers::TimerClass* t = p->Current();
  if (!t || !p->OnOffSwitch) return;
  // The switch is flipped first and the record takes its state from it, so the two agree
  // afterwards even if they differed before.
  p->OnOffSwitch->OnSetOn(p->OnOffSwitch->On ? 0 : 1);
  t->Enabled = p->OnOffSwitch->On;
}

// One slot serves all seven switches; the sender is compared with each to find its day. A sender
// that is none of them changes nothing.
void TimersMenu::ToggleDay(XObject* self, XObject* sender) {
  TimersMenu* p = as_page(self);
  Timers::TimerClass* t = p->Current();
  for (int32_t d = 1; d <= Timers::kDays; ++d) {
    MenuItem::STBSubMenuSwitchItem* s = p->DaySwitches[static_cast<size_t>(d - 1)];
    if (!s || sender != s) continue;
    p->RestartTimer();
    s->OnSetOn(s->On ? 0 : 1);
    if (!t) return;
    t->Day(d) = s->On;
    // Choosing a day also switches the timer on, and ShowTimer brings the on/off switch along.
    // Clearing a day does not switch it off, so a timer can end up on without a day, which the
    // save then reports.
    if (s->On && !t->Enabled) {
      t->Enabled = 1;
      p->ShowTimer();
    }
    return;
  }
}

void TimersMenu::OpenTimePrompt(XObject* self, XObject*) {
  TimersMenu* p = as_page(self);
  Timers::TimerClass* t = p->Current();
  if (!p->parent || !t) return;
  auto* prompt = static_cast<TimePrompt::TimePrompt*>(kit_new(&TimePrompt::TimePromptClass, nullptr));
  if (!prompt) return;
  // OnTimePromptChanged reads the prompt through this pointer rather than through its sender, so
  // it must be set before the prompt can signal a change.
  p->TimePromptShown = prompt;
  prompt->closed = kit_slot(p, TimersMenu::OnDialogClosed);
  prompt->Changed = kit_slot(p, TimersMenu::OnTimePromptChanged);
  prompt->Hour = t->Hour;
  prompt->Minute = t->Minute;
  prompt->AmPm = t->AmPm;
  // The three time fields are assigned directly, so the prompt is refreshed afterwards to show
  // them.
  prompt->Refresh();
  show_over(p, prompt);
}

// Runs at each change, not at the prompt's close, so the record and the start button already hold
// the new time when the prompt goes away.
void TimersMenu::OnTimePromptChanged(XObject* self, XObject*) {
  TimersMenu* p = as_page(self);
  Timers::TimerClass* t = p->Current();
  TimePrompt::TimePrompt* prompt = p->TimePromptShown;
  if (!t || !prompt) return;
  t->Hour = prompt->Hour;
  t->Minute = prompt->Minute;
  t->AmPm = prompt->AmPm;
  if (p->StartButton) p->StartButton->SetCaption(p->StartText(t));
}

void TimersMenu::OpenDurationPopUp(XObject* self, XObject*) {
  TimersMenu* p = as_page(self);
  if (!p->parent) return;
  auto* d = static_cast<Timers::DurationPopUp*>(kit_new(&Timers::DurationPopUpClass, nullptr));
  if (!d) return;
  DateTime::centre_over(d, p);
  // The pop-up works on its owner's current record and duration button, so no change slot is
  // connected here. Owner has to be set before LoadTimer.
  d->Owner = p;
  d->closed = kit_slot(p, TimersMenu::OnDialogClosed);
  d->LoadTimer();
  kit_group_add(p->parent, d);
  kit_modal_begin(d);
}

void TimersMenu::OpenSourceChannelPopup(XObject* self, XObject*) {
  TimersMenu* p = as_page(self);
  Timers::TimerClass* t = p->Current();
  if (!p->parent || !t) return;
  auto* c = static_cast<Timers::SourceChannelPopup*>(kit_new(&Timers::SourceChannelPopupClass, nullptr));
  if (!c) return;
  DateTime::centre_over(c, p);
  c->closed = kit_slot(p, TimersMenu::OnDialogClosed);
  c->SetSourceChannel(p, TimersMenu::OnSourceChannelChosen);
  c->Source = t->Source;
  c->Major = t->Major;
  c->Minor = t->Minor;
  // The timer's choice is handed over first and committed before the chooser is shown, so the list
  // opens on that entry. A choice that is not in the list leaves the first entry selected.
  c->Commit();
  kit_group_add(p->parent, c);
  kit_modal_begin(c);
}

// The sender is the list, and its focused row is the choice. A row without data, or no current
// record, leaves the timer as it was. The row's caption is reused, so the source list need not be
// read again.
void TimersMenu::OnSourceChannelChosen(XObject* self, XObject* sender) {
  TimersMenu* p = as_page(self);
  auto* list = kit_as<Timers::SourceChannelList>(sender, Timers::SourceChannelListClass);
  auto* row = list ? kit_as<Timers::SourceChannelButton>(list->focus, Timers::SourceChannelButtonClass) : nullptr;
  Timers::TimerClass* t = p->Current();
  if (!row || !row->Data || !t) return;
  t->Source = row->Data->Source;
  t->Major = row->Data->Major;
  t->Minor = row->Data->Minor;
  if (p->SourceButton) p->SourceButton->SetCaption(row->Caption);
}

void TimersMenu::OnDialogClosed(XObject* self, XObject* sender) { remove_from_parent(as_page(self), sender); }
void TimersMenu::OnMessageClosed(XObject* self, XObject* sender) { remove_from_parent(as_page(self), sender); }

void TimersMenu::OnSave(XObject* self, XObject*) {
  TimersMenu* p = as_page(self);
  const int32_t r = p->SaveTimers();
  // SaveTimers may have read refused timers back, so the page is brought up to date before the
  // notice covers it.
  p->ShowTimer();
  // Other refusals have no message: the page shows the stored timer and the focus moves to the
  // category list, just as after a successful save.
  if (r == kOverlap || r == kBadDuration || r == kTimerOnWithoutDay) {
    const uint32_t message = r == kOverlap       ? kTimeMenuTexts_MESSAGE_OVERLAP
                             : r == kBadDuration ? kTimeMenuTexts_MESSAGE_DURATION
                                                 : kTimeMenuTexts_MESSAGE_NO_DAY;
    VerifyPopup::VerifyDialog* d =
        VerifyPopup::MakeNotice(text(kTimeMenuTexts_MESSAGE_TITLE), text(message), text(kTimeMenuTexts_MESSAGE_BUTTON));
    // Without a dialog or a parent to hold it, the page simply stays open with the stored values.
    if (!d || !p->parent) return;
    VerifyPopup::centre_on_canvas(d);
    d->closed = kit_slot(p, TimersMenu::OnMessageClosed);
    kit_group_add(p->parent, d);
    kit_modal_begin(d);
    return;
  }
  if (auto* m = kit_as<MenuSystem>(p->parent, MenuSystemClass)) MenuSystem::MenuSystem::FocusLeftPane(m, p);
}

// Handles the four arrow keys when pressed; releases and other keys, OK among them, go to the base
// class. An arrow handled here restarts the page's timer and counts as used, even if the focus
// could not move.
int32_t TimersMenu::HandleEvent(XObject* self, XObject* event) {
  TimersMenu* p = as_page(self);
  auto* key = kit_as<Core::KeyEvent>(event, Core::KeyEventClass);
  if (!key || !key->Down) return Menu::MenuClass::HandleEvent(self, event);
  switch (key->Code) {
    case kKeyUp: kit_focus_toward(p, KitDirection::kUp); break;
    case kKeyDown: kit_focus_toward(p, KitDirection::kDown); break;
    case kKeyLeft:
      if (first_of_row(p, p->focus)) return Menu::MenuClass::HandleEvent(self, event);
      kit_focus_toward(p, KitDirection::kLeft);
      break;
    case kKeyRight:
      if (p->focus != p->DurationButton) kit_focus_toward(p, KitDirection::kRight);
      break;
    default: return Menu::MenuClass::HandleEvent(self, event);
  }
  p->RestartTimer();
  return 1;
}

// Builds the controls with placeholder captions; the timers' values arrive later, through
// UpdateFocusedItem. CurrentTimer and both records are set up before the controls whose slots use
// them.
void TimersMenu::Init(XObject* self) {
  TimersMenu* p = as_page(self);
  kit_set_bounds(p, {0, 0, 290, 370});
  p->CurrentTimer = 1;
  p->Timer1 = static_cast<Timers::TimerClass*>(kit_new(&Timers::TimerClassClass, p));
  p->Timer2 = static_cast<Timers::TimerClass*>(kit_new(&Timers::TimerClassClass, p));
  p->TimerButton = pagecontrols::value_button(p, {22, 92, 112, 122}, kTimerButtonColor, kTimerTextColor, true,
                                              text(kTimeMenuTexts_TIMER_PLACEHOLDER), TimersMenu::OpenTimerChooser);
  p->Title = pagecontrols::page_title(p, text(kTimeMenuTexts_TIMERS_TITLE), &p->Separator, pagecontrols::kTitleBounds,
                                      {10, 50, 280, 51});
  p->OnOffSwitch = switch_row(p, {142, 92, 272, 122}, text(kTimeMenuTexts_ON_OFF), TimersMenu::ToggleTimerOn);
  for (int32_t d = 1; d <= Timers::kDays; ++d) {
    MenuItem::STBSubMenuSwitchItem* s =
        switch_row(p, {18 + 36 * (d - 1), 160, 54 + 36 * (d - 1), 216},
                   text(kTimeMenuTexts_DAY_1 + static_cast<uint32_t>(d - 1)), TimersMenu::ToggleDay);
    p->DaySwitches[static_cast<size_t>(d - 1)] = s;
    if (!s) continue;
    s->SetCaptionAlignment(1);
    s->OnSetCaptionAbove(1);
    kit_set_bounds(s, {18 + 36 * (d - 1), 160, 54 + 36 * (d - 1), 216});
  }
  p->StartButton = pagecontrols::value_button(p, {20, 251, 130, 281}, kTimerButtonColor, kTimerTextColor, true,
                                              text(kTimeMenuTexts_TIME_PLACEHOLDER), TimersMenu::OpenTimePrompt);
  p->DurationButton = pagecontrols::value_button(p, {160, 251, 280, 281}, kTimerButtonColor, kTimerTextColor, true,
                                                 text(kTimeMenuTexts_TIME_PLACEHOLDER), TimersMenu::OpenDurationPopUp);
  p->SourceButton =
      pagecontrols::value_button(p, {20, 320, 160, 350}, kTimerButtonColor, kTimerTextColor, true,
                                 text(kTimeMenuTexts_SOURCE_PLACEHOLDER), TimersMenu::OpenSourceChannelPopup);
  p->TimerLabel = pagecontrols::value_label(p, {20, 60, 118, 82}, text(kTimeMenuTexts_TIMER_LABEL), kTimerTextColor);
  p->DaysLabel = pagecontrols::value_label(p, {20, 139, 56, 161}, text(kTimeMenuTexts_DAYS_LABEL), kTimerTextColor);
  p->StartLabel = pagecontrols::value_label(p, {20, 220, 100, 243}, text(kTimeMenuTexts_START_LABEL), kTimerTextColor);
  p->DurationLabel =
      pagecontrols::value_label(p, {160, 221, 229, 244}, text(kTimeMenuTexts_DURATION_LABEL), kTimerTextColor);
  p->SourceLabel =
      pagecontrols::value_label(p, {20, 290, 145, 313}, text(kTimeMenuTexts_SOURCE_LABEL), kTimerTextColor);
  p->SaveButton = pagecontrols::value_button(p, {190, 320, 280, 350}, kTimerButtonColor, kTimerTextColor, true,
                                             text(kTimeMenuTexts_SAVE), TimersMenu::OnSave);
  p->Navigator = pagecontrols::hidden_navigator(p, {10, 80, 124, 134});
  p->FocusFrame = pagecontrols::focus_frame(p, {60, 120, 220, 160});
  // The steps below use these controls without further tests, so the setup ends here if one could
  // not be made. Day switches are tested one by one instead.
  if (!p->Navigator || !p->FocusFrame || !p->TimerButton || !p->OnOffSwitch || !p->StartButton || !p->DurationButton ||
      !p->SourceButton || !p->SaveButton)
    return;
  // The flags are for up, down, left and right. Left is set even on a row's first control, since
  // that key leads back to the category list.
  set_arrows(p->TimerButton, 0, 1, 1, 1);
  set_arrows(p->OnOffSwitch, 0, 1, 1, 0);
  for (int32_t d = 1; d <= Timers::kDays; ++d) {
    if (auto* s = p->DaySwitches[static_cast<size_t>(d - 1)]) set_arrows(s, 1, 1, 1, d < Timers::kDays);
  }
  set_arrows(p->StartButton, 1, 1, 1, 1);
  set_arrows(p->DurationButton, 1, 1, 1, 0);
  set_arrows(p->SourceButton, 1, 0, 1, 1);
  set_arrows(p->SaveButton, 1, 0, 1, 0);
  // Runs after the last control is made, so every button among the page's children shares one
  // navigator and one focus frame.
  for (Core::View* v = p->first; v; v = v->next) {
    if (auto* b = kit_as<Button::ButtonClass>(v, Button::ButtonClassClass)) {
      b->Navigator = p->Navigator;
      b->FocusFrame = p->FocusFrame;
    }
  }
  kit_group_focus(p, p->TimerButton);
}

void TimersMenu::ReInit(XObject* self) {
  TimersMenu* p = as_page(self);
  if (p->Title) kit_text_set(p->Title, text(kTimeMenuTexts_TIMERS_TITLE));
  if (p->TimerLabel) kit_text_set(p->TimerLabel, text(kTimeMenuTexts_TIMER_LABEL));
  if (p->SourceLabel) kit_text_set(p->SourceLabel, text(kTimeMenuTexts_SOURCE_LABEL));
  if (p->SaveButton) p->SaveButton->SetCaption(text(kTimeMenuTexts_SAVE));
}

void TimersMenu::Done(XObject* self) { as_page(self)->TimePromptShown = nullptr; }

// Reports the page's references to the collector. A new pointer member must be added here, or its
// object may be freed while the page still uses it. TimerButton, DurationButton and the two
// records are members of the owner base and are not listed.
void TimersMenu::Mark(XObject* self) {
  TimersMenu* p = as_page(self);
  for (XObject* o :
       {static_cast<XObject*>(p->Separator), static_cast<XObject*>(p->Title), static_cast<XObject*>(p->OnOffSwitch),
        static_cast<XObject*>(p->StartButton), static_cast<XObject*>(p->SourceButton),
        static_cast<XObject*>(p->TimerLabel), static_cast<XObject*>(p->DaysLabel), static_cast<XObject*>(p->StartLabel),
        static_cast<XObject*>(p->DurationLabel), static_cast<XObject*>(p->SourceLabel),
        static_cast<XObject*>(p->TimePromptShown), static_cast<XObject*>(p->SaveButton),
        static_cast<XObject*>(p->Navigator), static_cast<XObject*>(p->FocusFrame)})
    kit_mark(o);
  for (MenuItem::STBSubMenuSwitchItem* s : p->DaySwitches) kit_mark(s);
}

// Runs at each opening, after the skin's or the base's own step. Both records are loaded afresh,
// so edits that were not saved are dropped, and the page starts on timer 1 again.
void TimersMenu::UpdateFocusedItem(XObject* self) {
  TimersMenu* p = as_page(self);
  if (auto f = SkinBin::MenuClass.UpdateFocusedItem) {
    f(self);
  } else {
    ::Menu::MenuClass::OnUpdateFocusedItem(self);
  }
  kit_trace(text(kTimeMenuTexts_TIMERS_TRACE));
  p->CurrentTimer = 1;
  p->LoadTimer(0, p->Timer1);
  p->LoadTimer(1, p->Timer2);
  p->ShowTimer();
}

// Binds the static methods above into the class table, with the timer owner as parent class. A
// method missing from this table is not called by the kit, even if TimersMenu declares it.
Menu::MenuKitClass TimersMenuClass = widget_class<Menu::MenuKitClass>(
    "MenuSystem::TimersMenu", &Timers::TimerOwnerClass, sizeof(TimersMenu), [](Menu::MenuKitClass& c) {
      c.Init = TimersMenu::Init;
      c.ReInit = TimersMenu::ReInit;
      c.Done = TimersMenu::Done;
      c.Mark = TimersMenu::Mark;
      c.HandleEvent = TimersMenu::HandleEvent;
      c.UpdateFocusedItem = TimersMenu::UpdateFocusedItem;
    });

}  // namespace MenuSystem
