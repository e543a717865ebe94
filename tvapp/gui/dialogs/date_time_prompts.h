// The clock's prompts, units `DateTime` and `TimePrompt`: the time-zone
// chooser `DateTime::TimeZonePopUp` (nine zone buttons), the date prompt
// `DateTime::DatePrompt` (month, day, year) and the time prompt
// `TimePrompt::TimePrompt` (hour, minute, AM/PM), with the spinners that make
// their fields, each of which restarts its dialog's inactivity timer on every
// event it handles. None talks to the middleware: the chooser and the date
// prompt report to their owner page through the owner's operations
// (`DateTime::DateOwner`, the base the date and time page stands on), the
// time prompt through its `Changed` slot. A prompt is filled without
// reporting anything: only what a key of the user's changes in a field goes
// out. Each closes on OK, Left from its first field, its 15,000 ms time-out
// and the dialog base's closing keys and standby, by ending its modal state.
// GUI thread only.
#pragma once

#include <array>
#include <cstdint>

#include "tvapp/gui/menupage/menu.h"
#include "tvapp/gui/widgets/base/skin_button.h"
#include "tvapp/gui/widgets/looks/skin_dialog.h"
#include "tvapp/gui/widgets/looks/skin_spinner.h"

namespace DateTime {

inline constexpr int32_t kZones = 9;
inline constexpr int32_t kMonths = 12;
inline constexpr int32_t kFirstYear = 2000;
inline constexpr int32_t kLastYear = 2030;
inline constexpr uint32_t kFocusedColor = 0xFF00C2FF;
inline constexpr uint32_t kFieldTextColor = 0xFFFFFFFF;

// The stored texts the prompts and the pages share.
Core::String* zone_name(int32_t zone);    // zone 1 to 9; none outside
Core::String* month_name(int32_t month);  // 0 (January) to 11; none outside
Core::String* am_text();
Core::String* pm_text();
Core::String* leading_zero();
Core::String* time_separator();    // between hour and minute
Core::String* time_separator_2();  // before the AM/PM text
Core::String* date_separator();    // after the month name
Core::String* date_separator_2();  // before the year
// `value` in decimal, with the leading zero before it below 10 when `padded`.
Core::String* decimal(int32_t value, bool padded);
// The 12-hour clock: hour 0 to 23 as 1 to 12 with the AM or PM text (0 is
// 12 AM, 12 is 12 PM), and back (12 AM is 0, 12 PM is 12, a text that is
// neither gives 0).
Core::String* hour_to_12(int32_t hour24, int32_t* hour12);
int32_t hour_to_24(int32_t hour12, const Core::String* am_pm);
// The date as the page and the prompt show it: "<month name> <day>, <year>".
Core::String* date_text(Core::String* month_name, int32_t day, int32_t year);
// A time as the pages and the duration show it: the hour (with the leading
// zero below 10 when `padded_hour`), the time separator, the minute with
// its leading zero; with the AM/PM text after the second separator.
Core::String* hours_minutes(int32_t hour, int32_t minute, bool padded_hour);
Core::String* clock_text(int32_t hour, int32_t minute, bool padded_hour, const Core::String* am_pm);

// The operations of the date and time page the chooser and the date prompt
// call, and the page's fields they read.
struct DateOwnerKitClass : Menu::MenuKitClass {
  void (*SetMonth)(XObject* self, int32_t month);
  void (*SetDay)(XObject* self, int32_t day);
  void (*SetYear)(XObject* self, int32_t year);
  void (*ShowTimeZone)(XObject* self, int32_t zone);
};

struct DateOwner : SkinBin::Menu {
  SkinBin::Button* DateButton;
  std::array<Core::String*, kMonths> MonthNames;

  void SetMonth(int32_t month);
  void SetDay(int32_t day);
  void SetYear(int32_t year);
  void ShowTimeZone(int32_t zone);

  // The class slots its table binds.
  static void Mark(XObject* self);
};
extern DateOwnerKitClass DateOwnerClass;

// A field of a prompt (the date prompt's, the time prompt's): its dialog as
// `Owner`; `InKey` while its own key handling runs (what a key changes
// reaches the dialog, nothing else does).
template <typename Spinner>
struct PromptField : Spinner {
  XObject* Owner;
  uint8_t InKey;
  uint8_t pad4[3];
};

// Each field's class slot: its key handling (the dialog's time-out restarted,
// then the base spinner's, with `InKey` set around it).
struct NumberSpinner : PromptField<SkinBin::NumberSpinner> {
  static int32_t HandleEvent(XObject* self, XObject* event);
};
extern ::Spinner::NumberSpinnerKitClass NumberSpinnerClass;

struct TextSpinner : PromptField<SkinBin::TextSpinner> {
  static int32_t HandleEvent(XObject* self, XObject* event);
};
extern ::Spinner::TextSpinnerKitClass TextSpinnerClass;

struct TimeZonePopUp : SkinBin::DialogBox {
  SkinBin::Navigator* Navigator;
  std::array<SkinBin::Button*, kZones> ZoneButtons;
  DateOwner* Owner;
  int32_t Zone;  // 1 to 9: the button focused when the chooser gains the focus

  static int32_t OnFocusChanged(XObject* self, uint8_t focused);
  static void OnZoneChosen(XObject* self, XObject* sender);
  static void OnDismiss(XObject* self, XObject* sender);

  // The class slots its table binds.
  static void Init(XObject* self);
  static void Mark(XObject* self);
};
extern ::DialogBox::DialogBoxKitClass TimeZonePopUpClass;

struct DatePrompt : SkinBin::DialogBox {
  SkinBin::Navigator* Navigator;
  TextSpinner* MonthField;
  NumberSpinner* DayField;
  NumberSpinner* YearField;
  int32_t Day;
  int32_t Year;
  int32_t Month;  // 0 to 11
  DateOwner* Owner;

  // Each stores the value, tells the owner page and writes its date button.
  void SetMonth(int32_t month);
  void SetDay(int32_t day);
  void SetYear(int32_t year);
  // Shows Month, Day and Year in the fields (nothing is reported).
  void Refresh();
  void UpdateOwnerDate();
  static void OnFieldChanged(XObject* self, XObject* sender);
  static int32_t HandleEvent(XObject* self, XObject* event);
  static int32_t OnFocusChanged(XObject* self, uint8_t focused);
  static void OnDismiss(XObject* self, XObject* sender);

  // The class slots its table binds.
  static void Init(XObject* self);
  static void Mark(XObject* self);
};
extern ::DialogBox::DialogBoxKitClass DatePromptClass;

// Stops the dialog's inactivity timer and ends its modal state: the
// dismissal every prompt and timer dialog shares.
void dismiss_dialog(::DialogBox::DialogBoxClass* dialog);
// A slot method: the receiving dialog's Dismiss.
void dismiss_slot(XObject* dialog, XObject* sender);
// The dialog's inactivity timer started again from now.
void restart_dialog_timer(XObject* dialog);
// `dialog` centred over `page`: the page's top-left corner plus half the
// difference of the sizes on each axis.
void centre_over(Core::View* dialog, const Core::View* page);

// A field's caption in a prompt or pop-up of the clock's numbers (the time
// prompt, the duration pop-up): the 20-pixel book face, white, centred.
Views::Text* field_label(XObject* dialog, const KitRect& bounds, Core::String* caption);
// A number field of such a dialog: `minimum` to `maximum` a step at a time,
// wrapping, at `bounds`, on the dialog's navigator with its up, down and left
// arrows (the right one when `right`), the spinner's frame, the focused
// button's frame when focused and white digits; OK dismisses the dialog and
// a change calls its `on_change`.
void dress_number_field(SkinBin::NumberSpinner* field, XObject* dialog, SkinBin::Navigator* navigator,
                        const KitRect& bounds, int32_t minimum, int32_t maximum, uint8_t right, KitSlotFn on_change);

}  // namespace DateTime

namespace TimePrompt {

// The fields' class slots, as the date prompt's.
struct NumberSpinner : DateTime::PromptField<SkinBin::NumberSpinner> {
  static int32_t HandleEvent(XObject* self, XObject* event);
};
extern ::Spinner::NumberSpinnerKitClass NumberSpinnerClass;

struct TextSpinner : DateTime::PromptField<SkinBin::TextSpinner> {
  static int32_t HandleEvent(XObject* self, XObject* event);
};
extern ::Spinner::TextSpinnerKitClass TextSpinnerClass;

struct TimePrompt : SkinBin::DialogBox {
  Views::Text* HourLabel;
  SkinBin::Navigator* Navigator;
  NumberSpinner* HourField;
  Views::Text* MinuteLabel;
  NumberSpinner* MinuteField;
  Views::Text* Separator;
  Views::Text* AmPmLabel;
  TextSpinner* AmPmField;
  int32_t Hour;        // 1 to 12
  int32_t Minute;      // 0 to 59
  Core::String* AmPm;  // the AM or the PM text
  KitSlot Changed;     // sent now, the prompt as sender, after a field changed

  // Shows Hour, Minute and AmPm in the fields (nothing is reported).
  void Refresh();
  static void OnFieldChanged(XObject* self, XObject* sender);
  static int32_t HandleEvent(XObject* self, XObject* event);
  static void OnDismiss(XObject* self, XObject* sender);

  // The class slots its table binds.
  static void Init(XObject* self);
  static void Mark(XObject* self);
};
extern ::DialogBox::DialogBoxKitClass TimePromptClass;

}  // namespace TimePrompt
