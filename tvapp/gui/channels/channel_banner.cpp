// The channel banner (channel_banner.h).
#include "tvapp/gui/channels/channel_banner.h"

#include <cstdio>
#include <utility>

#include "channel_texts.h"
#include "tvapp/TMW/QE/api/tmw_api_tuning.h"
#include "tvapp/gui/app/gui_bridge.h"
#include "tvapp/gui/app/input_source.h"
#include "tvapp/gui/app/main_root.h"
#include "tvapp/gui/app/persistent_data.h"
#include "tvapp/gui/data/gui_data.h"
#include "tvapp/gui/gui_console.h"
#include "tvapp/gui/widgets/base/widget_class.h"
#include "tvapp/gui/dialogs/source_labels.h"
#include "widget_skin.h"

namespace ChannelBanner {

namespace {

// Fills a small banner from a type code or the current source, and keeps two timers that decide
// what it shows next and when it reports that its time is up. Show picks a text or the channel
// line. Update reads the tuner or the source label and may call back into Show when there is no
// channel. Both end in show_view, which sets text, visibility and position together and restarts
// the hide timer from the period it holds at that moment. That shared period is why callers set
// the timer before they show a text.
constexpr int32_t kMinuteMs = 60000;
constexpr int32_t kAnalogueMinor = -2;

ChannelBanner* as_banner(XObject* self) { return static_cast<ChannelBanner*>(self); }
Core::String* text(uint32_t id) { return kit_text({&kChannelTexts, id}); }

// Prints only when bit 0 of gui_debug_mask is set. The format has to take the label first and the
// integer second, as "%s%i" does.
void trace(const char* format, const char* label, int32_t n) {
  if (!(gui_debug_mask & 1)) return;
  gui_console("(APP:ChannelBanner: ");
  gui_console(format, label, static_cast<int>(n));
  gui_console(")\n");
}

Views::Text* banner_text(ChannelBanner* b, const KitRect& r, uint32_t colour, Core::String* s) {
  Views::Text* t = kit_text_view(b, r, &kSkinBook20, s);
  if (t) {
    kit_text_set_colour(t, colour);
    kit_text_set_align(t, 0, 1);
  }
  return t;
}

// The timer counts `period` again from now, expiring every period.
void restart(Core::Timer* t, int32_t period) {
  if (!t) return;
  kit_timer_set(t, period, period);
  kit_timer_enable(t, 1);
  kit_timer_restart(t);
}

// The stored banner time in minutes as a message period; 3,000 ms without one.
MainApp::Root* app_root() { return kit_as<MainApp::Root>(kit_root(), MainApp::RootClass); }

// Only the leading digits count, so "5 min" gives 5 and 300,000 ms. A missing value, an empty one,
// "0" or a text that starts with a non-digit leaves minutes at 0 and yields 3,000 ms.
int32_t message_period() {
  MainApp::Root* root = app_root();
  Core::String* v = root && root->settings
                        ? PersistentData::PersistentData::GetValue(root->settings, ChannelBanner_TimeKey())
                        : nullptr;
  int32_t minutes = 0;
  for (uint32_t i = 0; i < kit_string_length(v); ++i) {
    const uint16_t c = kit_string_at(v, i);
    if (c < '0' || c > '9') break;
    minutes = minutes * 10 + (c - '0');
    if (minutes > 35000) break;  // past any period the timer can hold
  }
  return minutes > 0 ? minutes * kMinuteMs : kChannelLineMs;
}

// The channel line's three views and the message view at their places, the line moved right by `dx`.
void place_line(ChannelBanner* b, int32_t dx, const KitRect& message) {
  for (auto [view, at] : {std::pair<Core::View*, KitRect>{b->NumberGround, kNumberGroundBounds},
                          std::pair<Core::View*, KitRect>{b->NumberView, kNumberBounds},
                          std::pair<Core::View*, KitRect>{b->NameView, kNameBounds}}) {
    if (view) kit_view_set_bounds(view, kit_rect_move(at, dx, 0));
  }
  if (b->MessageView) kit_view_set_bounds(b->MessageView, message);
}

// Writes the view and its string, the visibility of the four views, and restarts the hide timer.
void show_view(ChannelBanner* b, Core::String** stored, Views::Text* view, Core::String* s, bool channel_line,
               bool message, bool source) {
  // Undoes the shifted layout SwapMessage may have left, so a caller that wants the line beside
  // the message has to move it after this call.
  place_line(b, 0, kMessageBounds);
  *stored = s;
  kit_text_set(view, s);
  kit_view_show(b->NumberView, channel_line);
  kit_view_show(b->NumberGround, channel_line);  // the message stands on the panel itself
  kit_view_show(b->NameView, channel_line);
  kit_view_show(b->MessageView, message);
  kit_view_show(b->SourceView, source);
  // Takes whatever period the hide timer holds, so a new duration must be set on the timer
  // beforehand.
  restart(b->HideTimer, b->HidePeriod());
}

}  // namespace

Core::String* ChannelBanner_TimeKey() { return text(kChannelTexts_BANNER_TIME_KEY); }

int32_t ChannelBanner::HidePeriod() const { return HideTimer ? HideTimer->period : kChannelLineMs; }

// Number and name pass the same visibility flags, so calling one after the other builds up a
// single line. Message and source each hide the other views, but leave the stored number and name
// strings as they were.
void ChannelBanner::ShowNumber(Core::String* s) { show_view(this, &NumberText, NumberView, s, true, false, false); }
void ChannelBanner::ShowName(Core::String* s) { show_view(this, &NameText, NameView, s, true, false, false); }
void ChannelBanner::ShowMessage(Core::String* s) { show_view(this, &MessageText, MessageView, s, false, true, false); }
void ChannelBanner::ShowSource(Core::String* s) { show_view(this, &SourceText, SourceView, s, false, false, true); }

void ChannelBanner::Show(int32_t type) {
  trace("%s%i", "Show type ", type);
  kit_view_show(this, 1);
  // Stops a swap still pending from an earlier type 3, which would otherwise replace the newer
  // content with its message.
  kit_timer_enable(SwapTimer, 0);
  // Hidden first so that, in the type 3 case, a visible message view after Update can only come
  // from this call.
  kit_view_show(MessageView, 0);
  const int32_t period = message_period();
  // Tests the low four bits, so 0, 16 and 128 all show the channel line, while 130 (0x82) goes on
  // to the switch.
  if ((type & 0xF) == 0) {
    if (HideTimer) kit_timer_set(HideTimer, kChannelLineMs, kChannelLineMs);
    Update();
    restart(HideTimer, kChannelLineMs);
    return;
  }
  int32_t hide = period;
  uint32_t message = 0;
  switch (type) {
    case 1:
    case 17: message = kChannelTexts_BANNER_MESSAGE_1; break;
    case 2:
    case 130:
      // Replaces the stored banner time with a fixed 5,000 ms.
      hide = kNoChannelMs;
      message = kChannelTexts_BANNER_MESSAGE_2;
      break;
    case 3:
      // No picture yet: the channel line first, as after any channel change, then the message with the swap.
      // The banner lasts until the swap and the message period after it.
      kit_timer_enable(HideTimer, 0);
      // With no current channel this re-enters Show with 130, which does not call Update again, so
      // the nesting ends there.
      Update();
      if (MessageView && MessageView->visible) return;  // no current channel: Update's own message
      restart(SwapTimer, kSwapMs);
      // With a stored time of 1 minute this is 3,000 + 60,000 = 63,000 ms, long enough for the
      // swap to come first.
      restart(HideTimer, kSwapMs + hide);
      return;
    case 8:
    case 18: message = kChannelTexts_BANNER_MESSAGE_3; break;
    case 19: message = kChannelTexts_BANNER_MESSAGE_4; break;
    case 129: message = kChannelTexts_BANNER_MESSAGE_5; break;
    case 131: message = kChannelTexts_BANNER_MESSAGE_6; break;
    case 132: message = kChannelTexts_BANNER_MESSAGE_7; break;
    default:
      // Hidden; the hide timer runs on unrestarted, its period from now on the message period.
      if (HideTimer) HideTimer->period = hide;
      kit_view_show(this, 0);
      return;
  }
  // Must come before ShowMessage, which restarts the timer with the period it finds there.
  if (HideTimer) kit_timer_set(HideTimer, hide, hide);
  ShowMessage(text(message));
  restart(HideTimer, hide);
}

// On the TV source it fills number and name; on another source it shows the stored label, or a
// default text with the source number.
void ChannelBanner::Update() {
  auto* sources = static_cast<Structures::InputSource*>(kit_new(&Structures::InputSourceClass, nullptr));
  if (!sources) return;
  if (sources->IsMainSourceTV()) {
    CmChannelKey c{-2, -2};
    // A failed query gives the same -2 pair as no channel, so both end in the type 130 message.
    if (TMW_GetCurrentChannel(0, &c) != 0) c = {-2, -2};
    TMW_CHANNEL_INFO info{};
    Core::String* name = kit_string(nullptr, 0);
    if (c.major != -2 && TMW_GetChannelInfo(c.major, c.minor, &info) == 0) name = gui_data_channel_name(info);
    // Clears the old line first, so a negative major other than -2 leaves it blank instead of
    // showing the previous channel.
    ShowNumber(kit_string(nullptr, 0));
    ShowName(kit_string(nullptr, 0));
    if (c.major == -2) {
      Show(130);
      return;
    }
    if (c.major < 0) return;
    ShowName(name);
    Core::String* number = kit_string_int(c.major);
    // Major 10 with minor 1 reads "10.1"; a minor of -2 leaves just "10".
    if (c.minor != kAnalogueMinor)
      number =
          kit_string_concat(kit_string_concat(number, text(kChannelTexts_NUMBER_SEPARATOR)), kit_string_int(c.minor));
    ShowNumber(number);
    return;
  }
  // n counts from 1 for the viewer, while the label key takes the index from 0: index 0 looks up
  // key 0 but falls back to the default text followed by 1.
  const int32_t n = sources->UpdateMainSource() + 1;
  Core::String* label = nullptr;
  MainApp::Root* root = app_root();
  if (root && root->settings) {
    label = PersistentData::PersistentData::GetValue(root->settings, dialogs::source_label_key(n - 1));
  } else {
    trace("%s%i", "no application root for the label of source ", n);
  }
  if (kit_string_length(label) == 0) label = kit_string_concat(text(kChannelTexts_DEFAULT_SOURCE), kit_string_int(n));
  ShowSource(label);
}

void ChannelBanner::SwapMessage(XObject* self, XObject*) {
  ChannelBanner* b = as_banner(self);
  // The timer repeats every period, so without this the swap would run again and keep restarting
  // the hide timer.
  kit_timer_enable(b->SwapTimer, 0);
  // Drops the longer swap-plus-message period, so that ShowMessage counts only the message time
  // from now.
  if (b->HideTimer) kit_timer_set(b->HideTimer, message_period(), message_period());
  b->ShowMessage(text(kChannelTexts_BANNER_MESSAGE_8));
  // The channel line stays, after the message: the viewer sees which channel is dark, and why.
  if (kit_string_length(b->NumberText) == 0) return;
  // Has to follow ShowMessage, which resets the layout. The number's ground moves from 33-87 to
  // 139-193, clear of the message ending at 132, and the name to 246-308, still inside the width
  // of 380.
  place_line(b, kLineBesideMessage, kMessageBesideLine);
  for (Core::View* v : {static_cast<Core::View*>(b->NumberGround), static_cast<Core::View*>(b->NumberView),
                        static_cast<Core::View*>(b->NameView)})
    kit_view_show(v, 1);
}

// Hides nothing itself: it raises OnHide with the banner as sender, and does so again each period
// while the timer stays enabled.
void ChannelBanner::OnHideTimer(XObject* self, XObject*) { kit_raise(as_banner(self)->OnHide, self); }

void ChannelBanner::Init(XObject* self) {
  ChannelBanner* b = as_banner(self);
  b->Background = kit_frame_view(b, kBannerSize, &kSkinDialogPanel);
  if (b->Background) b->Background->Opacity = kBackgroundOpacity;
  // The number's blue reads on a light ground, not on the dark panel.
  b->NumberGround = kit_frame_view(b, kNumberGroundBounds, &kSkinNumberGround);
  b->NameView = banner_text(b, kNameBounds, kNameColour, kit_string(nullptr, 0));
  b->NumberView = banner_text(b, kNumberBounds, kNumberColour, kit_string(nullptr, 0));
  b->MessageView = banner_text(b, kMessageBounds, kMessageColour, text(kChannelTexts_BANNER_MESSAGE_0));
  b->SourceView = banner_text(b, kSourceBounds, kSourceColour, text(kChannelTexts_BANNER_SOURCE_0));
  kit_view_show(b->MessageView, 0);
  kit_view_show(b->SourceView, 0);
  // Enabled at once, so a banner that is made but not shown still reports its expiry after 3,000
  // ms.
  b->HideTimer = kit_timer(b, kChannelLineMs, kChannelLineMs, kit_slot(b, ChannelBanner::OnHideTimer));
  kit_timer_enable(b->HideTimer, 1);
  // Left without an enable call here; Show starts it for type 3.
  b->SwapTimer = kit_timer(b, kSwapMs, kSwapMs, kit_slot(b, ChannelBanner::SwapMessage));
  b->Opacity = kBannerOpacity;
  b->focusable = 0;
  kit_set_bounds(b, kBannerSize);
}

void ChannelBanner::Done(XObject* self) {
  ChannelBanner* b = as_banner(self);
  // Both timers are stopped while their pointers are still held, before the fields are cleared.
  kit_timer_enable(b->HideTimer, 0);
  kit_timer_enable(b->SwapTimer, 0);
  b->NumberText = b->NameText = b->MessageText = b->SourceText = nullptr;
  b->Background = nullptr;
  b->NumberGround = nullptr;
  b->NameView = b->NumberView = b->MessageView = b->SourceView = nullptr;
  b->HideTimer = b->SwapTimer = nullptr;
}

// Reports the objects the banner refers to, including the receiver of its hide slot. A new object
// field in the struct needs an entry here, or the collector will not see it through the banner.
void ChannelBanner::Mark(XObject* self) {
  ChannelBanner* b = as_banner(self);
  for (XObject* o : {static_cast<XObject*>(b->NumberText), static_cast<XObject*>(b->NameText),
                     static_cast<XObject*>(b->MessageText), static_cast<XObject*>(b->SourceText),
                     static_cast<XObject*>(b->Background), static_cast<XObject*>(b->NumberGround),
                     static_cast<XObject*>(b->NameView), static_cast<XObject*>(b->NumberView),
                     static_cast<XObject*>(b->MessageView), static_cast<XObject*>(b->SourceView),
                     static_cast<XObject*>(b->HideTimer), static_cast<XObject*>(b->SwapTimer), b->OnHide.receiver})
    kit_mark(o);
}

void ChannelBanner::SetBounds(XObject* self, const KitRect* r) {
  ChannelBanner* b = as_banner(self);
  kit_view_set_bounds(b, *r);
  // The background uses the banner's own coordinates: (50, 30)-(430, 70) becomes (0, 0)-(380, 40).
  // The text views keep their fixed places.
  if (b->Background) kit_view_set_bounds(b->Background, {0, 0, r->x2 - r->x1, r->y2 - r->y1});
}

KeyRouters::KeyRoutingFormKitClass ChannelBannerClass =
    widget_class<KeyRouters::KeyRoutingFormKitClass>("ChannelBanner::ChannelBanner", &KeyRouters::KeyRoutingFormClass,
                                                     sizeof(ChannelBanner), [](KeyRouters::KeyRoutingFormKitClass& c) {
                                                       c.Init = ChannelBanner::Init;
                                                       c.Done = ChannelBanner::Done;
                                                       c.Mark = ChannelBanner::Mark;
                                                       c.SetBounds = ChannelBanner::SetBounds;
                                                     });

}  // namespace ChannelBanner
