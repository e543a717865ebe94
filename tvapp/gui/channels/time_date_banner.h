// The time and date banner: the small banner with the weekday, the month,
// the day and the time of day on the 12-hour clock ("Sat Dec 19 8:30 PM")
// that the main screen shows beside the surf guide and the input banner.
// Showing it (`SetVisible`) refreshes it at once and starts its 10 s refresh
// timer; hiding it stops the timer. It takes no keys. GUI thread only.
#pragma once

#include <cstdint>

#include "tvapp/gui/kit/kit_timer.h"
#include "tvapp/gui/kit/kit_views.h"
#include "tvapp/gui/widgets/base/key_routers.h"

namespace Guide {

inline constexpr KitRect kTimeBannerSize{0, 0, 190, 40};
inline constexpr KitRect kTimeBannerText{8, 8, 182, 31};  // wider than (18, 8)-(169, 31): a full line fits
inline constexpr uint8_t kTimeBannerOpacity = 200;
inline constexpr int32_t kTimeRefreshMs = 10000;
inline constexpr uint32_t kTimeBannerColour = 0xFFEEEEEE;

struct TimeDateBanner : KeyRouters::KeyRoutingForm {
  Views::Frame* Background;  // over the whole banner, opacity 200
  Views::Text* TextView;
  Core::Timer* RefreshTimer;  // 10,000 ms, disabled at creation
  Core::String* WeekDays[7];  // by the local time's day of the week
  Core::String* Months[12];
  Core::String* Date;  // the text of the last refresh

  // Shown: an immediate refresh is posted and the timer runs; hidden: the timer stops.
  void SetVisible(uint8_t visible);
  // The text stored as the date string, put into the view and the view shown.
  void SetText(Core::String* text);
  // The local time read again and written as weekday, month, day and 12-hour time.
  void Refresh();
  static void RefreshSlot(XObject* self, XObject* sender);

  // The class slots its table binds.
  static void Init(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
  static void SetBounds(XObject* self, const KitRect* r);
};
extern KeyRouters::KeyRoutingFormKitClass TimeDateBannerClass;

// The time of day on the 12-hour clock: the midnight-hour text for hour 0,
// 1-12 as they are, 13-23 less 12; the minutes as two digits, then the
// morning or afternoon suffix ("12:05 AM", "12:30 PM", "11:59 PM").
Core::String* TimeDateBanner_Clock(int32_t hour, int32_t minute);

}  // namespace Guide
