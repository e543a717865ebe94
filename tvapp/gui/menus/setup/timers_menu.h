// The timers page `MenuSystem::TimersMenu` (menu id 0x56, the Setup
// category's right pane): the set's two timers (the middleware's 0 and 1,
// shown as timer 1 and 2), one at a time: an on/off switch, seven day
// switches, the start time, the duration and the source or channel, edited
// in the page's two records (`Timers::TimerClass`) through the timer chooser,
// the time prompt, the duration pop-up and the source and channel chooser,
// and written to the middleware only by the save button (both timers,
// whatever each answers). An overlap, a duration out of range or a timer on
// without a day is explained by a one-button notice; after any refused save
// the page reads the refused timers back, so it shows what the middleware
// stored. Each opening reads both timers again. Up, Down, Left and Right
// move the focus by geometry (Left on a row's first control goes back to the
// category list, Right on the duration button moves nothing). GUI thread only.
#pragma once

#include <array>
#include <cstdint>

#include "tvapp/gui/dialogs/date_time_prompts.h"
#include "tvapp/gui/dialogs/timer_dialogs.h"
#include "tvapp/gui/kit/kit_views.h"
#include "tvapp/gui/menupage/menu_items.h"

namespace MenuSystem {

inline constexpr uint32_t kTimerButtonColor = 0xFF3B3B3B;
inline constexpr uint32_t kTimerTextColor = 0xFFDDDDDD;
// The save result of a timer switched on without a day.
inline constexpr int32_t kTimerOnWithoutDay = -1;

struct TimersMenu : Timers::TimerOwner {
  // TimerButton, DurationButton, CurrentTimer and the two records are the owner base's.
  Views::Line* Separator;
  Views::Text* Title;
  MenuItem::STBSubMenuSwitchItem* OnOffSwitch;
  std::array<MenuItem::STBSubMenuSwitchItem*, Timers::kDays> DaySwitches;  // day 1 first
  SkinBin::Button* StartButton;
  SkinBin::Button* SourceButton;
  Views::Text* TimerLabel;
  Views::Text* DaysLabel;
  Views::Text* StartLabel;
  Views::Text* DurationLabel;
  Views::Text* SourceLabel;
  TimePrompt::TimePrompt* TimePromptShown;  // the time prompt the page opened last
  SkinBin::Button* SaveButton;
  SkinBin::Navigator* Navigator;
  SkinBin::FocusFrame* FocusFrame;

  // Reads timer k (0 or 1) into the record; the middleware's answer (0: read).
  int32_t LoadTimer(int32_t k, Timers::TimerClass* record);
  // Writes the record as timer k: 0, the middleware's refusal (37 as 34),
  // or kTimerOnWithoutDay for a timer on without a day.
  int32_t SaveTimer(int32_t k, Timers::TimerClass* record);
  int32_t SaveTimers();
  void ShowTimer();
  Core::String* StartText(const Timers::TimerClass* t) const;
  Core::String* SourceText(const Timers::TimerClass* t) const;

  // Slot methods (receiver: the page).
  static void OpenTimerChooser(XObject* self, XObject* sender);
  static void ToggleTimerOn(XObject* self, XObject* sender);
  static void ToggleDay(XObject* self, XObject* sender);
  static void OpenTimePrompt(XObject* self, XObject* sender);
  static void OpenDurationPopUp(XObject* self, XObject* sender);
  static void OpenSourceChannelPopup(XObject* self, XObject* sender);
  static void OnSave(XObject* self, XObject* sender);
  static void OnTimerChooserClosed(XObject* self, XObject* sender);
  static void OnTimePromptChanged(XObject* self, XObject* sender);
  static void OnSourceChannelChosen(XObject* self, XObject* sender);
  static void OnDialogClosed(XObject* self, XObject* sender);
  static void OnMessageClosed(XObject* self, XObject* sender);
  static int32_t HandleEvent(XObject* self, XObject* event);

  // The class slots its table binds.
  static void Init(XObject* self);
  static void ReInit(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
  static void UpdateFocusedItem(XObject* self);
  // The page's calls of the base's operations through the class.
  using ::Menu::MenuClass::UpdateFocusedItem;
};
extern Menu::MenuKitClass TimersMenuClass;

// The result of saving both timers from the results of timer 0 and timer 1:
// kTimerOnWithoutDay when either is, else the larger when both refused, else
// the one refusal, else 0.
int32_t combine_timer_results(int32_t a, int32_t b);

}  // namespace MenuSystem
