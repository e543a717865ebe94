// The date and time page.
#include "tvapp/gui/menus/setup/date_time_menu.h"

#include <cstdio>
#include <ctime>

#include "gui_dialog_skin.h"
#include "time_menu_texts.h"
#include "tvapp/TMW/QE/api/tmw_api_settings.h"
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/gui_console.h"
#include "tvapp/gui/kit/kit_string.h"
#include "tvapp/gui/menus/base/page_controls.h"
#include "tvapp/gui/widgets/base/widget_class.h"
#include "widget_skin.h"

namespace MenuSystem {

namespace {

using pagecontrols::set_arrows;
using pagecontrols::switch_row;

// The cast is unchecked, so self must be a DateTimeMenu; that holds because these methods are
// bound through its own class table and through slots made on the page.
DateTimeMenu* as_page(XObject* self) { return static_cast<DateTimeMenu*>(self); }

Core::String* text(uint32_t index) { return kit_text({&kTimeMenuTexts, index}); }

void say(const char* line) { gui_console("%s\n", line); }

// DateText takes its month from this cache, so the cache has to be filled before the first date is
// shown and again after a language change.
void load_month_names(DateTimeMenu* p) {
  for (int32_t i = 0; i < DateTime::kMonths; ++i) p->MonthNames[static_cast<size_t>(i)] = DateTime::month_name(i);
}

// The dialog added to the page's parent, centred over the page, modal.
void show_dialog(DateTimeMenu* p, Core::View* dialog) {
  DateTime::centre_over(dialog, p);
  kit_group_add(p->parent, dialog);
  kit_modal_begin(dialog);
}

}  // namespace

Core::String* DateTimeMenu::TimeText() const { return DateTime::clock_text(Hour, Minute, false, AmPm); }

Core::String* DateTimeMenu::DateText() const {
  // Month is checked against the array bounds, so an out-of-range value passes on a null name
  // instead of indexing past MonthNames.
  Core::String* name = Month >= 0 && Month < DateTime::kMonths ? MonthNames[static_cast<size_t>(Month)] : nullptr;
  return DateTime::date_text(name, Day, Year);
}

// The date setters end here after storing their one field. ApplyLocalTime then sends the complete
// date and time, so a change of day also rewrites the hour and minute the page holds.
void DateTimeMenu::OnDateChanged() {
  if (DateButton) DateButton->SetCaption(DateText());
  kit_trace(text(kTimeMenuTexts_DATE_TRACE));
  ApplyLocalTime();
}

void DateTimeMenu::OnTimeChanged() {
  if (TimeButton) TimeButton->SetCaption(TimeText());
  kit_trace(text(kTimeMenuTexts_TIME_TRACE));
  ApplyLocalTime();
}

// The fields and captions are set directly, not through OnDateChanged or OnTimeChanged: those
// would send the value just read back to the clock, with its seconds cut to 0, on each refresh.
void DateTimeMenu::ReadLocalTime() {
  say("Calling TMW_GetLocalTime");
  struct tm t = {};
  // A refused read leaves the record unfilled: the page keeps what it shows.
  if (TMW_GetLocalTime(&t) != 0) return;
  // hour_to_12 fills Hour and returns the AM/PM text; both must be in place before TimeText builds
  // the caption.
  AmPm = DateTime::hour_to_12(t.tm_hour, &Hour);
  Minute = t.tm_min;
  if (TimeButton) TimeButton->SetCaption(TimeText());
  Month = t.tm_mon;
  Day = t.tm_mday;
  // struct tm counts years from 1900 and months from 0, so 126 becomes 2026 while Month stays
  // 0-based, as MonthNames is indexed.
  Year = t.tm_year + 1900;
  if (DateButton) DateButton->SetCaption(DateText());
}

void DateTimeMenu::ReadAutoTimeUpdate() {
  say("Calling TMW_GetAutoTimeUpdate");
  // Starts from the page's own flag, so a read that leaves the variable untouched keeps the
  // present mode.
  uint32_t on = AutoTime;
  TMW_GetAutoTimeUpdate(&on);
  SetAutoTimeUpdate(on ? 1 : 0);
}

// Shared by the switch and by the read on page update, so the mode is also written back to the
// middleware after merely being read. The flag, the switch and the usability of the date and time
// buttons change together here; setting AutoTime alone would leave them out of step.
void DateTimeMenu::SetAutoTimeUpdate(uint8_t on) {
  AutoTime = on;
  if (AutoSwitch) AutoSwitch->OnSetOn(on);
  SetDateTimeEditable(on ? 0 : 1);
  kit_trace(text(kTimeMenuTexts_AUTO_TIME_TRACE));
  TMW_SetAutoTimeUpdate(on);
}

void DateTimeMenu::SetDaylightSaving(uint8_t on) {
  DaylightSaving = on;
  if (DaylightSwitch) DaylightSwitch->OnSetOn(on);
  kit_trace(text(kTimeMenuTexts_DAYLIGHT_TRACE));
  ApplyDaylightSaving();
}

// Turns both buttons into plain text or back: without a frame and with focusable at 0 they still
// show their captions but cannot be reached.
void DateTimeMenu::SetDateTimeEditable(uint8_t e) {
  DateTimeEditable = e;
  const Resources::Bitmap* frame = e ? &kDialogButtonFrame : nullptr;
  for (SkinBin::Button* b : {DateButton, TimeButton}) {
    if (!b) continue;
    b->focusable = e;
    b->SetFrameNormal(frame);
    b->SetFrameFocused(frame);
    b->SetFrameSelected(frame);
    // A button losing its focusability must not keep the focus. The next control is tried first,
    // and the previous one only if there is none.
    if (!e && focus == b && !kit_focus_next(this, 1)) kit_focus_next(this, 0);
  }
  kit_focus_sync();
  // The date and time buttons lie above the zone button, so its up arrow is shown only while they
  // can be reached.
  if (ZoneButton) ZoneButton->SetNavUp(e);
}

// The middleware sets zone and daylight saving in one call, so the present daylight flag is read
// first and passed back unchanged; the zone read with it is discarded. DaylightSaving is the
// fallback if the read leaves the variable alone.
void DateTimeMenu::ApplyTimeZone() {
  uint32_t zone = 0, daylight = DaylightSaving;
  TMW_GetTimeZone(&zone, &daylight);
  say("Calling TMW_SetTimeZone");
  // Zone is the 1-based row and the middleware counts from 0: row 1 sends 0, row 9 sends 8.
  TMW_SetTimeZone(static_cast<uint32_t>(Zone - 1), daylight);
  // A new zone shifts the local time, so both buttons are refreshed now rather than at the next
  // timer tick.
  ReadLocalTime();
}

// The mirror of ApplyTimeZone: the middleware's zone is kept and only the daylight flag replaced.
// The page's Zone - 1 stands in if the read leaves the variable alone, and the daylight value read
// is ignored.
void DateTimeMenu::ApplyDaylightSaving() {
  uint32_t zone = static_cast<uint32_t>(Zone - 1), daylight = 0;
  TMW_GetTimeZone(&zone, &daylight);
  say("Calling TMW_SetTimeZone");
  TMW_SetTimeZone(zone, DaylightSaving);
  ReadLocalTime();
}

// Converts the page's fields to struct tm. September 30, 2026 is held as Month 8, Day 30, Year
// 2026 and goes out as tm_mon 8, tm_mday 30, tm_year 126.
void DateTimeMenu::ApplyLocalTime() {
  struct tm t = {};
  t.tm_sec = 0;
  t.tm_min = Minute;
  t.tm_hour = DateTime::hour_to_24(Hour, AmPm);
  t.tm_mday = Day;
  t.tm_mon = Month;
  t.tm_year = Year - 1900;
  t.tm_wday = 0;
  t.tm_yday = 0;
  // A negative tm_isdst is the C library's way of saying that it is not known whether daylight
  // saving applies.
  t.tm_isdst = -1;
  TMW_SetLocalTime(&t);
}

void DateTimeMenu::SetHour(int32_t hour) {
  Hour = hour;
  OnTimeChanged();
}
void DateTimeMenu::SetMinute(int32_t minute) {
  Minute = minute;
  OnTimeChanged();
}
void DateTimeMenu::SetAmPm(Core::String* am_pm) {
  AmPm = am_pm;
  OnTimeChanged();
}

void DateTimeMenu::OnReadLocalTime(XObject* self, XObject*) { as_page(self)->ReadLocalTime(); }

void DateTimeMenu::OpenDatePrompt(XObject* self, XObject*) {
  DateTimeMenu* p = as_page(self);
  if (!p->parent) return;
  auto* d = static_cast<DateTime::DatePrompt*>(kit_new(&DateTime::DatePromptClass, nullptr));
  if (!d) return;
  d->closed = kit_slot(p, DateTimeMenu::OnPromptClosed);
  // The prompt reports its changes through Owner, by way of the SetMonth, SetDay and SetYear slots
  // of the page's class.
  d->Owner = p;
  DateTime::centre_over(d, p);
  d->SetMonth(p->Month);
  d->SetDay(p->Day);
  d->SetYear(p->Year);
  d->Refresh();
  kit_group_add(p->parent, d);
  kit_modal_begin(d);
}

void DateTimeMenu::OpenTimePrompt(XObject* self, XObject*) {
  DateTimeMenu* p = as_page(self);
  if (!p->parent) return;
  auto* t = static_cast<TimePrompt::TimePrompt*>(kit_new(&TimePrompt::TimePromptClass, nullptr));
  if (!t) return;
  t->closed = kit_slot(p, DateTimeMenu::OnPromptClosed);
  t->Changed = kit_slot(p, DateTimeMenu::OnTimePromptChanged);
  t->Hour = p->Hour;
  t->Minute = p->Minute;
  t->AmPm = p->AmPm;
  // OnTimePromptChanged reads the prompt through this pointer and ignores the signal while it is
  // null, so it is set before the prompt can be used.
  p->TimePromptShown = t;
  t->Refresh();
  show_dialog(p, t);
}

void DateTimeMenu::OpenTimeZonePopUp(XObject* self, XObject*) {
  DateTimeMenu* p = as_page(self);
  if (!p->parent) return;
  auto* z = static_cast<DateTime::TimeZonePopUp*>(kit_new(&DateTime::TimeZonePopUpClass, nullptr));
  if (!z) return;
  z->Zone = p->Zone;
  z->Owner = p;
  z->closed = kit_slot(p, DateTimeMenu::OnPromptClosed);
  show_dialog(p, z);
}

void DateTimeMenu::ToggleDaylightSaving(XObject* self, XObject*) {
  DateTimeMenu* p = as_page(self);
  p->SetDaylightSaving(p->DaylightSaving ? 0 : 1);
  p->RestartTimer();
}

void DateTimeMenu::ToggleAutoTimeUpdate(XObject* self, XObject*) {
  DateTimeMenu* p = as_page(self);
  p->SetAutoTimeUpdate(p->AutoTime ? 0 : 1);
  p->RestartTimer();
}

// The signal carries no values, so each field is compared with the page's and only those that
// differ are set. Every setter sends the whole time, so a step that changes two fields sends it
// twice; one that changes nothing sends nothing.
void DateTimeMenu::OnTimePromptChanged(XObject* self, XObject*) {
  DateTimeMenu* p = as_page(self);
  TimePrompt::TimePrompt* t = p->TimePromptShown;
  if (!t) return;
  if (t->Hour != p->Hour) p->SetHour(t->Hour);
  if (t->Minute != p->Minute) p->SetMinute(t->Minute);
  if (!kit_string_equal(t->AmPm, p->AmPm)) p->SetAmPm(t->AmPm);
}

// Serves all three dialogs. Only a view still attached to the page's parent, where they were
// added, is removed; clearing TimePromptShown lets the page drop its reference to a closed time
// prompt.
void DateTimeMenu::OnPromptClosed(XObject* self, XObject* sender) {
  DateTimeMenu* p = as_page(self);
  auto* v = kit_as<Core::View>(sender, Core::ViewClass);
  if (v && v->parent && v->parent == p->parent) kit_group_remove(v);
  p->TimePromptShown = nullptr;
}

int32_t DateTimeMenu::HandleEvent(XObject* self, XObject* event) {
  DateTimeMenu* p = as_page(self);
  auto* key = kit_as<Core::KeyEvent>(event, Core::KeyEventClass);
  // Key releases and events other than keys go to the base menu.
  if (!key || !key->Down) return Menu::MenuClass::HandleEvent(self, event);
  switch (key->Code) {
    case kKeyUp: kit_focus_toward(p, KitDirection::kUp); break;
    case kKeyDown:
      // The zone button spans x 20 to 210 and the time button starts at 191, so they overlap by
      // only 19 pixels; naming the target keeps Down independent of the geometric search.
      if (p->focus == p->TimeButton && p->ZoneButton) {
        kit_group_focus(p, p->ZoneButton);
      } else {
        kit_focus_toward(p, KitDirection::kDown);
      }
      break;
    case kKeyLeft:
      // Left is taken only on the time button, the one control with a neighbour to its left;
      // elsewhere the base menu handles it.
      if (p->focus != p->TimeButton) return Menu::MenuClass::HandleEvent(self, event);
      kit_focus_toward(p, KitDirection::kLeft);
      break;
    case kKeyRight: kit_focus_toward(p, KitDirection::kRight); break;
    default: return Menu::MenuClass::HandleEvent(self, event);
  }
  p->RestartTimer();
  return 1;
}

void DateTimeMenu::Init(XObject* self) {
  DateTimeMenu* p = as_page(self);
  kit_set_bounds(p, {0, 0, 290, 370});
  p->Title = pagecontrols::page_title(p, text(kTimeMenuTexts_DATE_TIME_TITLE), &p->Separator,
                                      pagecontrols::kTitleBounds, {10, 50, 280, 51});
  p->DaylightSwitch =
      switch_row(p, {20, 250, 270, 280}, text(kTimeMenuTexts_DAYLIGHT_SAVING), DateTimeMenu::ToggleDaylightSaving);
  p->RefreshTimer = kit_timer(p, kDateTimeRefreshMs, kDateTimeRefreshMs, kit_slot(p, DateTimeMenu::OnReadLocalTime));
  kit_timer_enable(p->RefreshTimer, 1);
  load_month_names(p);
  // The look's date button (20, 100)-(150, 130) and time button (170, 100)-(270, 130) cut "September 30, 2026" and
  // "12:58 PM" in the 23-pixel face: side by side they take the pane's width, each the room of its widest text.
  p->DateButton = pagecontrols::value_button(p, {2, 100, 188, 130}, kDateTimeButtonColor, kDateTimeTextColor, false,
                                             nullptr, DateTimeMenu::OpenDatePrompt);
  p->TimeButton = pagecontrols::value_button(p, {191, 100, 288, 130}, kDateTimeButtonColor, kDateTimeTextColor, false,
                                             nullptr, DateTimeMenu::OpenTimePrompt);
  p->ZoneButton = pagecontrols::value_button(p, {20, 180, 210, 210}, kDateTimeButtonColor, kDateTimeTextColor, false,
                                             nullptr, DateTimeMenu::OpenTimeZonePopUp);
  p->DateLabel = pagecontrols::value_label(p, {20, 70, 116, 92}, text(kTimeMenuTexts_DATE_LABEL), kDateTimeTextColor);
  p->TimeLabel = pagecontrols::value_label(p, {201, 70, 285, 92}, text(kTimeMenuTexts_TIME_LABEL), kDateTimeTextColor);
  p->ZoneLabel = pagecontrols::value_label(p, {20, 150, 96, 172}, text(kTimeMenuTexts_ZONE_LABEL), kDateTimeTextColor);
  p->AutoSwitch =
      switch_row(p, {20, 290, 270, 320}, text(kTimeMenuTexts_AUTO_TIME), DateTimeMenu::ToggleAutoTimeUpdate);
  p->Navigator = pagecontrols::hidden_navigator(p, {10, 240, 284, 294});
  p->FocusFrame = pagecontrols::focus_frame(p, {0, 40, 320, 65});
  // With any of these controls missing, the page stays without arrows, focus frame service and
  // initial focus, since the steps below use them all.
  if (!p->DaylightSwitch || !p->DateButton || !p->TimeButton || !p->ZoneButton || !p->AutoSwitch || !p->Navigator ||
      !p->FocusFrame)
    return;
  kit_view_show(p->FocusFrame, 0);
  // The four flags are up, down, left and right. The top buttons have no up arrow, the bottom
  // switch no down arrow, and only the date button, with the time button beside it, has a right
  // one.
  set_arrows(p->DaylightSwitch, 1, 1, 1, 0);
  set_arrows(p->DateButton, 0, 1, 1, 1);
  set_arrows(p->TimeButton, 0, 1, 1, 0);
  set_arrows(p->ZoneButton, 1, 1, 1, 0);
  set_arrows(p->AutoSwitch, 1, 0, 1, 0);
  pagecontrols::serve({p->DaylightSwitch, p->DateButton, p->TimeButton, p->ZoneButton, p->AutoSwitch}, p->FocusFrame,
                      p->Navigator);
  // The daylight switch stays focusable whether or not automatic time is on, unlike the date and
  // time buttons.
  kit_group_focus(p, p->DaylightSwitch);
}

void DateTimeMenu::ReInit(XObject* self) {
  DateTimeMenu* p = as_page(self);
  if (p->Title) kit_text_set(p->Title, text(kTimeMenuTexts_DATE_TIME_TITLE));
  if (p->ZoneLabel) kit_text_set(p->ZoneLabel, text(kTimeMenuTexts_ZONE_LABEL));
  if (p->AutoSwitch) p->AutoSwitch->SetCaption(text(kTimeMenuTexts_AUTO_TIME));
  // Only the cache is renewed here; the date button takes the new month name when its caption is
  // next built, for example by ReadLocalTime.
  load_month_names(p);
}

void DateTimeMenu::Done(XObject* self) {
  DateTimeMenu* p = as_page(self);
  // Stops the refresh so that no further tick calls ReadLocalTime on a finished page.
  if (p->RefreshTimer) kit_timer_enable(p->RefreshTimer, 0);
  p->TimePromptShown = nullptr;
}

void DateTimeMenu::Mark(XObject* self) {
  DateTimeMenu* p = as_page(self);
  // Reports the objects the page refers to, among them the AM/PM string and the open time prompt,
  // which are not child views of the page. A new member holding a kit object belongs in this list
  // too.
  for (XObject* o :
       {static_cast<XObject*>(p->Separator), static_cast<XObject*>(p->Title), static_cast<XObject*>(p->DaylightSwitch),
        static_cast<XObject*>(p->RefreshTimer), static_cast<XObject*>(p->AmPm), static_cast<XObject*>(p->TimeButton),
        static_cast<XObject*>(p->ZoneButton), static_cast<XObject*>(p->DateLabel), static_cast<XObject*>(p->TimeLabel),
        static_cast<XObject*>(p->ZoneLabel), static_cast<XObject*>(p->AutoSwitch), static_cast<XObject*>(p->Navigator),
        static_cast<XObject*>(p->FocusFrame), static_cast<XObject*>(p->TimePromptShown)})
    kit_mark(o);
}

// The focus a remembered row gives the page may fall on a button that
// automatic time has made unreachable: it moves on to the next control.
int32_t DateTimeMenu::OnFocusChanged(XObject* self, uint8_t focused) {
  DateTimeMenu* p = as_page(self);
  if (auto f = SkinBin::MenuClass.OnFocusChanged) f(self, focused);
  if (focused && p->focus && !kit_can_focus(p->focus) && !kit_focus_next(p, 1)) kit_focus_next(p, 0);
  return 0;
}

// Brings the page in line with the middleware. The shared setters are used, so the automatic mode,
// zone and daylight flag are each written back as they are read.
void DateTimeMenu::UpdateFocusedItem(XObject* self) {
  DateTimeMenu* p = as_page(self);
  if (auto f = SkinBin::MenuClass.UpdateFocusedItem) {
    f(self);
  } else {
    ::Menu::MenuClass::OnUpdateFocusedItem(self);
  }
  p->ReadAutoTimeUpdate();
  p->ReadLocalTime();
  say("Calling TMW_GetTimeZone");
  uint32_t zone = 0, daylight = p->DaylightSaving;
  TMW_GetTimeZone(&zone, &daylight);
  // The middleware's zone 0 becomes row 1. The zone goes before the daylight flag because
  // ApplyTimeZone takes that flag from the middleware, while the page's own may still be old; the
  // flag read above is then stored by the next call.
  p->ShowTimeZone(static_cast<int32_t>(zone) + 1);
  p->SetDaylightSaving(daylight ? 1 : 0);
}

void DateTimeMenu::SetMonth(XObject* self, int32_t month) {
  DateTimeMenu* p = as_page(self);
  // An unchanged value stops here, so the clock is not rewritten and its seconds are not reset;
  // SetDay and SetYear do the same.
  if (month == p->Month) return;
  p->Month = month;
  p->OnDateChanged();
}

void DateTimeMenu::SetDay(XObject* self, int32_t day) {
  DateTimeMenu* p = as_page(self);
  if (day == p->Day) return;
  p->Day = day;
  p->OnDateChanged();
}

void DateTimeMenu::SetYear(XObject* self, int32_t year) {
  DateTimeMenu* p = as_page(self);
  if (year == p->Year) return;
  p->Year = year;
  p->OnDateChanged();
}

void DateTimeMenu::ShowTimeZone(XObject* self, int32_t zone) {
  DateTimeMenu* p = as_page(self);
  p->Zone = zone;
  // A zone without a name leaves the button's caption as it was.
  if (Core::String* name = DateTime::zone_name(zone); name && p->ZoneButton) p->ZoneButton->SetCaption(name);
  kit_trace(text(kTimeMenuTexts_ZONE_TRACE));
  p->ApplyTimeZone();
}

// Deriving from DateOwnerClass gives the date prompt and the zone pop-up their way back: they know
// the page only as an owner and reach it through the last four slots.
DateTime::DateOwnerKitClass DateTimeMenuClass = widget_class<DateTime::DateOwnerKitClass>(
    "MenuSystem::DateTimeMenu", &DateTime::DateOwnerClass, sizeof(DateTimeMenu), [](DateTime::DateOwnerKitClass& c) {
      c.Init = DateTimeMenu::Init;
      c.ReInit = DateTimeMenu::ReInit;
      c.Done = DateTimeMenu::Done;
      c.Mark = DateTimeMenu::Mark;
      c.HandleEvent = DateTimeMenu::HandleEvent;
      c.OnFocusChanged = DateTimeMenu::OnFocusChanged;
      c.UpdateFocusedItem = DateTimeMenu::UpdateFocusedItem;
      c.SetMonth = DateTimeMenu::SetMonth;
      c.SetDay = DateTimeMenu::SetDay;
      c.SetYear = DateTimeMenu::SetYear;
      c.ShowTimeZone = DateTimeMenu::ShowTimeZone;
    });

}  // namespace MenuSystem
