// The timers' record and two of the timers page's dialogs, unit `Timers`:
// `Timers::TimerClass`, one timer as the page edits it (days kept seventh
// day first); `Timers::ChooseTimerPopUp`, which switches the page between
// timer 1 and timer 2 (the page's timer button follows its focus); and
// `Timers::DurationPopUp` with its fields `Timers::NumberSpinner`, which
// writes the current timer's duration and edits the page's duration caption
// in place. They reach the page through `Timers::TimerOwner`, the base the
// timers page stands on, and never the middleware. GUI thread only.
#pragma once

#include <array>
#include <cstdint>

#include "tvapp/gui/menupage/menu.h"
#include "tvapp/gui/widgets/base/skin_button.h"
#include "tvapp/gui/widgets/looks/skin_dialog.h"
#include "tvapp/gui/widgets/looks/skin_spinner.h"

namespace Timers {

inline constexpr int32_t kDays = 7;
inline constexpr uint32_t kPopUpColor = 0xFF413F3E;

struct TimerClass : XObject {
  std::array<uint8_t, kDays> Days;  // Days[0] the seventh day (mask bit 64) ... Days[6] the first (bit 1)
  uint8_t Enabled;
  int32_t Hour;    // 1 to 12
  int32_t Minute;  // 0 to 59
  Core::String* AmPm;
  int32_t DurationHours;    // 0 to 23
  int32_t DurationMinutes;  // 0 to 59
  int32_t Source;
  int32_t Major;  // -2: no channel
  int32_t Minor;  // below 0: none

  // The flag of day switch `day` (1 the first day, bit 1, to 7, bit 64).
  uint8_t& Day(int32_t day) { return Days[static_cast<size_t>(kDays - day)]; }

  // The class slots its table binds.
  static void Done(XObject* self);
  static void Mark(XObject* self);
};
extern KitClass TimerClassClass;

// What the dialogs read and write of the timers page.
struct TimerOwner : SkinBin::Menu {
  SkinBin::Button* TimerButton;
  SkinBin::Button* DurationButton;
  int32_t CurrentTimer;  // 1 or 2
  TimerClass* Timer1;
  TimerClass* Timer2;

  // The record of CurrentTimer; none for any other value.
  TimerClass* Current() const;

  // The class slots its table binds.
  static void Mark(XObject* self);
};
extern Menu::MenuKitClass TimerOwnerClass;

struct NumberSpinner : SkinBin::NumberSpinner {
  XObject* Owner;  // the dialog whose time-out every key restarts

  // The class slots its table binds.
  static int32_t HandleEvent(XObject* self, XObject* event);
};
extern ::Spinner::NumberSpinnerKitClass NumberSpinnerClass;

struct ChooseTimerPopUp : SkinBin::DialogBox {
  SkinBin::Navigator* Navigator;
  SkinBin::Button* Button1;
  SkinBin::Button* Button2;
  TimerOwner* Owner;

  static int32_t OnFocusChanged(XObject* self, uint8_t focused);
  static void OnButtonFocused(XObject* self, XObject* sender);
  static void OnTimerChosen(XObject* self, XObject* sender);
  static void OnDismiss(XObject* self, XObject* sender);

  // The class slots its table binds.
  static void Init(XObject* self);
  static void Mark(XObject* self);
};
extern ::DialogBox::DialogBoxKitClass ChooseTimerPopUpClass;

struct DurationPopUp : SkinBin::DialogBox {
  Views::Text* HoursLabel;
  SkinBin::Navigator* Navigator;
  NumberSpinner* HoursField;
  Views::Text* MinutesLabel;
  NumberSpinner* MinutesField;
  Views::Text* Separator;
  TimerOwner* Owner;

  // Shows the current timer's hours and minutes, each with two digits (nothing is reported).
  void LoadTimer();
  static void OnFieldChanged(XObject* self, XObject* sender);
  static int32_t HandleEvent(XObject* self, XObject* event);
  static void OnDismiss(XObject* self, XObject* sender);

  // The class slots its table binds.
  static void Init(XObject* self);
  static void Mark(XObject* self);
};
extern ::DialogBox::DialogBoxKitClass DurationPopUpClass;

// The timer's name (1 or 2; none otherwise).
Core::String* timer_name(int32_t timer);
// The duration caption: two hour digits, the separator, two minute digits.
Core::String* duration_text(int32_t hours, int32_t minutes);

}  // namespace Timers
