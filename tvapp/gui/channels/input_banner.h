// The input banner: what the guide keys show while the main window shows an
// input other than the TV tuner: a small dialog with the user's label of the
// input, the format of its picture ("480i", "720p", "1080i", or a computer
// timing "1024X768@60Hz") and, while two windows are shown, the second
// window's channel number or input label. Its time and date banner is shown
// with it; digits open the channel entry over it; OK, the guide and info
// keys, any key it does not use and an acquisition close it (the key and
// the event still reach the main screen). While it has the focus the
// channel banner of the main screen is hidden. GUI thread only.
#pragma once

#include <cstdint>

#include "tvapp/gui/kit/kit_views.h"
#include "tvapp/gui/widgets/base/dialog_box.h"

namespace Structures {
struct ChannelNavigator;
}
namespace ChannelEntry {
struct ChannelEntry;
}
namespace ChannelBanner {
struct ChannelBanner;
}

namespace Guide {

struct TimeDateBanner;

inline constexpr KitRect kInputBannerSize{0, 0, 210, 95};
inline constexpr int32_t kInputBannerShortHeight = 70;  // without the second-window line
inline constexpr KitRect kInputSourceText{20, 5, 180, 39};
inline constexpr KitRect kInputFormatText{20, 36, 169, 59};
inline constexpr KitRect kInputSecondText{20, 58, 180, 94};
inline constexpr KitRect kInputEntryBounds{50, 460, 190, 520};
inline constexpr uint8_t kInputBannerOpacity = 200;
inline constexpr int32_t kInputBannerTimeoutMs = 20000;
inline constexpr uint32_t kInputLabelColour = 0xFFFFFFFF, kInputFormatColour = 0xFF00C2FF;

struct InputBanner : ::DialogBox::DialogBoxClass {
  Views::Frame* Background;  // over the whole banner, opacity 200
  Views::Text* SourceText;
  Views::Text* FormatText;
  Views::Text* SecondText;
  TimeDateBanner* TimeBanner;               // set by the opener
  Structures::ChannelNavigator* Navigator;  // set by the opener, for the channel entry
  ChannelEntry::ChannelEntry* Entry;        // while one is open
  ChannelBanner::ChannelBanner* HiddenBanner;
  uint8_t HidChannelBanner;  // the banner hid the main screen's channel banner
  uint8_t pad2[3];

  // The three lines filled from the main window's source, its picture and the second window.
  void Update();
  // The entry removed, the time-out and time banner gone, the dialog ended.
  void Close();
  static void CloseSlot(XObject* self, XObject* sender);
  static void OnEntryClosed(XObject* self, XObject* sender);

  // The class slots its table binds.
  static void Init(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
  static void SetBounds(XObject* self, const KitRect* r);
  static int32_t HandleEvent(XObject* self, XObject* event);
  static int32_t OnFocusChanged(XObject* self, uint8_t focused);
};
extern ::DialogBox::DialogBoxKitClass InputBannerClass;

// The format line of a picture of `width` x `height` (scan 1 interlaced) with
// frame-rate code `rate` and computer-format flag `pc` on a source of `type`;
// empty when nothing fits.
Core::String* InputBanner_FormatLine(uint32_t type, uint32_t width, uint32_t height, uint32_t scan, uint32_t rate,
                                     uint32_t pc);

}  // namespace Guide
