// The channel banner: the one-line banner in the upper left corner that
// shows, after a channel or source change, the channel number and name (the
// TV source) or the source's label (another source), or a one-line message
// instead, and hides itself after a while. The programme manager owns it:
// it makes the banner on the first Show or Update, places it at (50, 30)-
// (430, 70), and drops it when the banner's hide slot (`OnHide`) is raised.
// The banner takes no keys. GUI thread only.
#pragma once

#include <cstdint>

#include "tvapp/gui/kit/kit_timer.h"
#include "tvapp/gui/kit/kit_views.h"
#include "tvapp/gui/widgets/base/key_routers.h"

namespace ChannelBanner {

inline constexpr KitRect kBannerSize{0, 0, 380, 40};
inline constexpr uint8_t kBannerOpacity = 240;
inline constexpr uint8_t kBackgroundOpacity = 200;
inline constexpr KitRect kNameBounds{140, 5, 202, 35};
inline constexpr KitRect kNumberBounds{39, 5, 81, 35};
inline constexpr KitRect kNumberGroundBounds{33, 0, 87, 40};  // the number's light ground, the banner's height
// The look's message view is (15, 5)-(132, 35), narrower than "No Channels Found" in the GUI's face; the message
// shows alone (the number and name views hidden), so it takes the source view's width within the banner.
inline constexpr KitRect kMessageBounds{15, 5, 260, 35};
inline constexpr KitRect kSourceBounds{10, 5, 260, 35};
// A channel that stays dark after its channel line (type 3) shows its message at the look's own place, (15, 5)-(132,
// 35), and its channel line after it, moved right by this much: the viewer keeps the channel's number and name.
inline constexpr KitRect kMessageBesideLine{15, 5, 132, 35};
inline constexpr int32_t kLineBesideMessage = 106;
inline constexpr uint32_t kNameColour = 0xFFFFFFFF;
inline constexpr uint32_t kNumberColour = 0xFF193EF4;
inline constexpr uint32_t kMessageColour = 0xFF00C2FF;
inline constexpr uint32_t kSourceColour = 0xFFFFFFFF;
inline constexpr int32_t kChannelLineMs = 3000;  // the channel line, and the messages without a stored time
inline constexpr int32_t kNoChannelMs = 5000;    // types 2 and 130
inline constexpr int32_t kSwapMs = 3000;

struct ChannelBanner : KeyRouters::KeyRoutingForm {
  Core::String* NumberText;
  Core::String* NameText;
  Core::String* MessageText;
  Core::String* SourceText;
  Views::Frame* Background;
  Views::Frame* NumberGround;  // the light ground under the number
  Views::Text* NameView;
  Views::Text* NumberView;
  Views::Text* MessageView;
  Views::Text* SourceView;
  Core::Timer* HideTimer;  // 3,000 ms, running from the making; raises OnHide
  KitSlot OnHide;          // raised with the banner when the hide timer expires
  Core::Timer* SwapTimer;  // 3,000 ms, stopped at the making; runs SwapMessage

  // Shows the banner for a banner type and arms the hide timer.
  void Show(int32_t type);
  // The channel line from the middleware (TV source), else the source's label.
  void Update();
  void ShowNumber(Core::String* text);
  void ShowName(Core::String* text);
  void ShowMessage(Core::String* text);
  void ShowSource(Core::String* text);
  // The hide period in ms (the timer's current one).
  int32_t HidePeriod() const;
  static void SwapMessage(XObject* self, XObject* sender);
  static void OnHideTimer(XObject* self, XObject* sender);

  // The class slots its table binds.
  static void Init(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
  static void SetBounds(XObject* self, const KitRect* r);
};
extern KeyRouters::KeyRoutingFormKitClass ChannelBannerClass;

// The banner time's settings key (the input labels' keys are the dialogs' source_label_key).
Core::String* ChannelBanner_TimeKey();

}  // namespace ChannelBanner
