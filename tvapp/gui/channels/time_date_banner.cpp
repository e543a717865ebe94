// The time and date banner (time_date_banner.h).
#include "tvapp/gui/channels/time_date_banner.h"

#include <cstdio>

#include "channel_texts.h"
#include "tvapp/gui/data/local_time.h"
#include "tvapp/gui/widgets/base/widget_class.h"
#include "widget_skin.h"
#include "widget_value_skin.h"

namespace Guide {

namespace {

// Keeps one line of text in step with the local time while the banner is shown. Init fetches the
// weekday and month names once and makes the timer; SetVisible then posts a first refresh and
// starts the timer, and both arrive at RefreshSlot. Refresh builds the line from a new LocalTime
// and hands it to SetText, which stores and shows it. Mark and Done go through the same pointer
// fields, so a new one belongs in both.
TimeDateBanner* as_banner(XObject* self) { return static_cast<TimeDateBanner*>(self); }
Core::String* text(uint32_t id) { return kit_text({&kChannelTexts, id}); }

Core::String* join(std::initializer_list<Core::String*> parts) {
  Core::String* out = kit_string(nullptr, 0);
  // A null part is skipped, so a text that is not found shortens the line instead of stopping it.
  for (Core::String* p : parts)
    if (p) out = kit_string_concat(out, p);
  return out;
}

}  // namespace

Core::String* TimeDateBanner_Clock(int32_t hour, int32_t minute) {
  // The two limits differ by one: 12 is not reduced but already takes the afternoon suffix below,
  // so 12:30 gives "12:30 PM" and 13:07 gives "1:07 PM".
  Core::String* h = hour == 0 ? text(kChannelTexts_TIME_MIDNIGHT_HOUR) : kit_string_int(hour > 12 ? hour - 12 : hour);
  // The longest int, -2147483648, takes 11 characters and the closing zero.
  char m[12];  // any int
  std::snprintf(m, sizeof m, "%02d", static_cast<int>(minute));
  return join({h, text(kChannelTexts_TIME_SEPARATOR), kit_string_c(m),
               text(hour >= 12 ? kChannelTexts_TIME_AFTERNOON : kChannelTexts_TIME_MORNING)});
}

void TimeDateBanner::SetVisible(uint8_t visible) {
  kit_view_show(this, visible);
  if (visible) {
    // Posted, not called, so the text is written on a later pass; the timer's first tick comes
    // only after 10 s.
    kit_post(kit_slot(this, RefreshSlot), this);
    kit_timer_enable(RefreshTimer, 1);
  } else {
    kit_timer_enable(RefreshTimer, 0);
  }
}

void TimeDateBanner::SetText(Core::String* s) {
  Date = s;
  kit_text_set(TextView, s);
  kit_view_show(TextView, 1);
}

void TimeDateBanner::Refresh() {
  auto* now = static_cast<Structures::LocalTime*>(kit_new(&Structures::LocalTimeClass, nullptr));
  if (!now) return;
  Structures::LocalTime::Refresh(now);
  // The value indexes a seven-entry array, so one outside 0-6 falls back to entry 0; the month
  // does the same outside 0-11.
  const uint32_t weekday = now->WeekDay >= 0 && now->WeekDay < 7 ? static_cast<uint32_t>(now->WeekDay) : 0;
  const uint32_t month = now->Month >= 0 && now->Month < 12 ? static_cast<uint32_t>(now->Month) : 0;
  Core::String* separator = text(kChannelTexts_TIME_DATE_SEPARATOR);
  Core::String* date =
      join({WeekDays[weekday], separator, Months[month], separator, kit_string_int(now->Day), separator});
  SetText(date);
  SetText(join({date, TimeDateBanner_Clock(now->Hour, now->Minute)}));
}

void TimeDateBanner::RefreshSlot(XObject* self, XObject*) {
  TimeDateBanner* b = as_banner(self);
  // A post or tick can arrive after the banner was hidden or removed, and must then change
  // nothing.
  if (kit_alive(b) && b->visible) b->Refresh();
}

void TimeDateBanner::Init(XObject* self) {
  TimeDateBanner* b = as_banner(self);
  b->Background = kit_frame_view(b, kTimeBannerSize, &kSkinDialogPanel);
  if (b->Background) b->Background->Opacity = kTimeBannerOpacity;
  b->TextView = kit_text_view(b, kTimeBannerText, &kSkinBook16, kit_string(nullptr, 0));
  if (b->TextView) {
    kit_text_set_colour(b->TextView, kTimeBannerColour);
    kit_text_set_align(b->TextView, 1, 1);
  }
  b->RefreshTimer = kit_timer(b, kTimeRefreshMs, kTimeRefreshMs, kit_slot(b, TimeDateBanner::RefreshSlot));
  // The weekday and month text ids must be consecutive and in the order of the local time's
  // numbers, which Refresh uses as indexes.
  for (uint32_t i = 0; i < 7; ++i) b->WeekDays[i] = text(kChannelTexts_TIME_WEEKDAY_0 + i);
  for (uint32_t i = 0; i < 12; ++i) b->Months[i] = text(kChannelTexts_TIME_MONTH_0 + i);
  b->focusable = 0;
  kit_view_set_bounds(b, kTimeBannerSize);
}

void TimeDateBanner::Done(XObject* self) {
  TimeDateBanner* b = as_banner(self);
  // Stopped first, while the pointer to the timer is still there.
  kit_timer_enable(b->RefreshTimer, 0);
  b->Background = nullptr;
  b->TextView = nullptr;
  b->RefreshTimer = nullptr;
  for (Core::String*& s : b->WeekDays) s = nullptr;
  for (Core::String*& s : b->Months) s = nullptr;
  b->Date = nullptr;
}

void TimeDateBanner::Mark(XObject* self) {
  TimeDateBanner* b = as_banner(self);
  kit_mark(b->Background);
  kit_mark(b->TextView);
  kit_mark(b->RefreshTimer);
  for (Core::String* s : b->WeekDays) kit_mark(s);
  for (Core::String* s : b->Months) kit_mark(s);
  kit_mark(b->Date);
}

void TimeDateBanner::SetBounds(XObject* self, const KitRect* r) {
  TimeDateBanner* b = as_banner(self);
  kit_view_set_bounds(b, *r);
  // The frame's bounds are relative to the banner: (650, 30)-(840, 70) gives it (0, 0)-(190, 40).
  // The text view keeps its place.
  if (b->Background) kit_view_set_bounds(b->Background, {0, 0, r->x2 - r->x1, r->y2 - r->y1});
}

// SetVisible has no slot here, so whoever shows the banner must call it directly; kit_view_show
// alone would not start the timer.
KeyRouters::KeyRoutingFormKitClass TimeDateBannerClass =
    widget_class<KeyRouters::KeyRoutingFormKitClass>("Guide::TimeDateBanner", &KeyRouters::KeyRoutingFormClass,
                                                     sizeof(TimeDateBanner), [](KeyRouters::KeyRoutingFormKitClass& c) {
                                                       c.Init = TimeDateBanner::Init;
                                                       c.Done = TimeDateBanner::Done;
                                                       c.Mark = TimeDateBanner::Mark;
                                                       c.SetBounds = TimeDateBanner::SetBounds;
                                                     });

}  // namespace Guide
