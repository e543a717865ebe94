// The sleep pop-up `SleepPopup::SleepPopup` of the SLEEP key and the
// reminder `SleepPopup::SleepReminder` the application root shows one
// minute before the sleep timer turns the set off. The pop-up (quick pop-up
// base) lists off, 15, 30, 45, 60 and 90 minutes; while a sleep timer runs
// it is larger, shows the time left and starts on a row that keeps the
// timer. Its rows are laid out one event after its construction, once the
// creator has placed it. Up and Down move; SLEEP steps to the next row,
// from the last to the first, and applies it at once; OK applies and
// closes. The sleep timer is the root's (`MainApp::Root::SetSleepTimer`).
// The reminder (a dialog, not a quick pop-up) offers turning off now or
// cancelling the timer (focused); every dismissal cancels the timer and
// it never times out by itself. GUI thread only.
#pragma once

#include <cstdint>

#include "tvapp/gui/popups/cycling_menu.h"
#include "tvapp/gui/kit/kit_views.h"

namespace SleepPopup {

inline constexpr int32_t kChoices = 7;  // index 0 keeps the timer, 1 off, 2 to 6 the times
inline constexpr int32_t kMinutes[kChoices] = {0, 0, 15, 30, 45, 60, 90};
inline constexpr uint32_t kSleepLineColour = 0xFF6B6B6B;
inline constexpr uint32_t kSleepTextColour = 0xFFEBEBEB;

struct SleepPopup : CyclingMenu::CyclingMenu {
  int32_t Index;  // the row in force, following the focus
  SkinBin::Navigator* Navigator;
  Core::String* Captions[kChoices];
  int32_t FirstIndex;                         // 0 while a sleep timer runs, else 1
  Views::Text* RemainingView;                 // null without a running timer
  MenuItem::CyclingMenuItem* Rows[kChoices];  // Rows[0] only while a timer runs

  void Start();
  void Populate();
  void ApplySleep();
  int32_t GetRemainingMinutes();
  void SetSleepTimer(int32_t minutes);
  void ShowRemainingTime(Views::Text* view);
  void Close();

  // The class slots its table binds.
  static void Init(XObject* self);
  static void Mark(XObject* self);
  static int32_t HandleEvent(XObject* self, XObject* event);
};
extern ::DialogBox::DialogBoxKitClass SleepPopupClass;

struct SleepReminder : SkinBin::DialogBox {
  Views::MultilineText* MessageView;
  SkinBin::Button* TurnOffButton;
  SkinBin::Button* CancelButton;  // focused
  SkinBin::Navigator* Navigator;

  void OnStandbyNow();
  void OnCancelTimer();
  // Ends the modal display at the root, which then removes the reminder.
  void Close();

  // The class slots its table binds.
  static void Init(XObject* self);
  static void Mark(XObject* self);
  static int32_t HandleEvent(XObject* self, XObject* event);
  static void OnDismiss(XObject* self, XObject*);
};
extern ::DialogBox::DialogBoxKitClass SleepReminderClass;

}  // namespace SleepPopup
