// The pause-live-TV floater `PauseLiveTV::PLTVFloater`, one shared object
// (kit_shared) that the main screen shows for a paused live programme: a
// transport icon per mode and, expanded to 760 pixels, a time read from the
// middleware's time-shift service every 1,000 ms in modes 0, 4 and 5. In
// mode 3 it hides itself 5,000 ms after the mode was set unless mode 0, 4 or
// 5 comes first. GUI thread only.
#pragma once

#include <cstdint>

#include "tvapp/gui/kit/kit_signal.h"
#include "tvapp/gui/kit/kit_timer.h"
#include "tvapp/gui/widgets/media/skin_help_floater.h"

namespace PauseLiveTV {

inline constexpr int32_t kHideMs = 5000;
inline constexpr int32_t kUpdateMs = 1000;
inline constexpr int32_t kCollapsedWidth = 160, kExpandedWidth = 760;
inline constexpr uint32_t kLabelChars = 8;

struct PLTVFloater : SkinBin::HelpFloater {
  uint8_t Expanded;
  uint8_t pad2;
  uint16_t Mode;  // the transport state 0 to 5
  Views::Image* Icon;
  Core::Timer* HideTimer;  // once, 5,000 ms after it is enabled
  KitSlot HiddenSlot;      // signalled with the floater as sender when it hides itself
  Views::Text* TimeText;
  Core::Timer* UpdateTimer;  // every 1,000 ms

  void SetMode(uint16_t mode);
  void SetExpanded(bool expanded);
  void UpdateTime();

  // The class slots its table binds.
  static void Init(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
};
extern SkinBin::HelpFloaterKitClass PLTVFloaterClass;

}  // namespace PauseLiveTV
