// The date and time page `MenuSystem::DateTimeMenu` (menu id 0x76, the
// Setup category's right pane): the set's local date and time in 12-hour
// form on two buttons, refreshed from the middleware every 10,000 ms; the
// time zone (nine rows, row k the middleware's zone k - 1) on a third; the
// daylight-saving and automatic-time switches. Every change goes to the
// middleware's clock at once: a zone, a daylight-saving flag, the automatic
// mode, and each single step of the date or the time prompt (the whole date
// and time, at the start of the shown minute). While automatic time is on
// the date and time buttons show their texts only and take no focus.
// Up, Down and Right move the focus by geometry (Down on the time button
// always to the zone); Left on the time button moves to the date button,
// elsewhere it goes back to the category list. GUI thread only.
#pragma once

#include <cstdint>

#include "tvapp/gui/dialogs/date_time_prompts.h"
#include "tvapp/gui/kit/kit_timer.h"
#include "tvapp/gui/kit/kit_views.h"
#include "tvapp/gui/menupage/menu_items.h"

namespace MenuSystem {

inline constexpr int32_t kDateTimeRefreshMs = 10000;
inline constexpr uint32_t kDateTimeButtonColor = 0xFF3B3B3B;
inline constexpr uint32_t kDateTimeTextColor = 0xFFDDDDDD;

struct DateTimeMenu : DateTime::DateOwner {
  uint8_t DateTimeEditable;  // the date and time buttons can be used
  uint8_t AutoTime;
  uint8_t DaylightSaving;
  uint8_t pad5;
  Views::Line* Separator;
  Views::Text* Title;
  MenuItem::STBSubMenuSwitchItem* DaylightSwitch;
  Core::Timer* RefreshTimer;  // 10,000 ms, then every 10,000 ms: ReadLocalTime
  int32_t Zone;               // 1 to 9 for the nine rows
  int32_t Hour;               // 1 to 12
  int32_t Minute;
  Core::String* AmPm;
  int32_t Month;  // 0 to 11
  int32_t Day;
  int32_t Year;  // four digits
  // DateButton and MonthNames are the owner base's.
  SkinBin::Button* TimeButton;
  SkinBin::Button* ZoneButton;
  Views::Text* DateLabel;
  Views::Text* TimeLabel;
  Views::Text* ZoneLabel;
  MenuItem::STBSubMenuSwitchItem* AutoSwitch;
  SkinBin::Navigator* Navigator;
  SkinBin::FocusFrame* FocusFrame;
  TimePrompt::TimePrompt* TimePromptShown;  // the open time prompt, or none

  void ReadLocalTime();
  void ReadAutoTimeUpdate();
  void SetAutoTimeUpdate(uint8_t on);
  void SetDaylightSaving(uint8_t on);
  void SetDateTimeEditable(uint8_t editable);
  void ApplyTimeZone();
  void ApplyDaylightSaving();
  void ApplyLocalTime();
  void SetHour(int32_t hour);
  void SetMinute(int32_t minute);
  void SetAmPm(Core::String* am_pm);
  Core::String* TimeText() const;
  Core::String* DateText() const;
  // A new date or time from the prompts: its button shows it, the trace line, the local time applied.
  void OnDateChanged();
  void OnTimeChanged();

  // Slot methods (receiver: the page).
  static void OnReadLocalTime(XObject* self, XObject* sender);
  static void OpenDatePrompt(XObject* self, XObject* sender);
  static void OpenTimePrompt(XObject* self, XObject* sender);
  static void OpenTimeZonePopUp(XObject* self, XObject* sender);
  static void ToggleDaylightSaving(XObject* self, XObject* sender);
  static void ToggleAutoTimeUpdate(XObject* self, XObject* sender);
  static void OnTimePromptChanged(XObject* self, XObject* sender);
  static void OnPromptClosed(XObject* self, XObject* sender);
  static int32_t HandleEvent(XObject* self, XObject* event);

  // The class slots its table binds.
  static void Init(XObject* self);
  static void ReInit(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
  static int32_t OnFocusChanged(XObject* self, uint8_t focused);
  static void UpdateFocusedItem(XObject* self);
  static void SetMonth(XObject* self, int32_t month);
  static void SetDay(XObject* self, int32_t day);
  static void SetYear(XObject* self, int32_t year);
  static void ShowTimeZone(XObject* self, int32_t zone);
  // The page's calls of the base's operations through the class.
  using DateTime::DateOwner::SetDay;
  using DateTime::DateOwner::SetMonth;
  using DateTime::DateOwner::SetYear;
  using DateTime::DateOwner::ShowTimeZone;
  using ::Menu::MenuClass::UpdateFocusedItem;
};
extern DateTime::DateOwnerKitClass DateTimeMenuClass;

}  // namespace MenuSystem
