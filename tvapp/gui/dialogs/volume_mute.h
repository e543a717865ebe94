// The volume bar `VolumeMute::VolumeMute` of the VOL+, VOL- and MUTE keys:
// an 860 x 65 strip at (50, 460) of the canvas with a slider of the volume
// (0 to 100, step 1) that becomes a small mute box while the sound is muted
// or the set's speakers are off. It never takes the focus: the main screen
// hands it those keys. 5,000 ms after the last of them its hide timer
// signals the hide slot the creator set. VOL- while muted lowers the volume
// and keeps the sound muted; VOL+ while muted brings the sound back at its
// old volume. The volume is read from the middleware at every key. GUI
// thread only.
#pragma once

#include <cstdint>

#include "tvapp/gui/kit/kit_timer.h"
#include "tvapp/gui/kit/kit_views.h"
#include "tvapp/gui/widgets/base/key_routers.h"
#include "tvapp/gui/widgets/looks/skin_slider.h"

namespace VolumeMute {

// Mute states.
inline constexpr int32_t kSoundOn = 0, kMuted = 1, kMutedLowering = 2;
inline constexpr int32_t kHideMs = 5000;
inline constexpr KitRect kBarBounds{50, 460, 910, 525};
inline constexpr uint32_t kBoxColour = 0x80000000;

struct VolumeMute : KeyRouters::KeyRoutingForm {
  int32_t Volume;   // the last volume set through the bar
  int32_t Minimum;  // 0
  int32_t Maximum;  // 100
  int32_t Step;     // 1
  Core::String* LabelText;
  int32_t MuteState;
  Views::Rectangle* VolumeBox;  // (0, 0)-(860, 65)
  SkinBin::Slider* Slider;      // (10, 30)-(850, 60)
  Views::Rectangle* MuteBox;    // (0, 0)-(220, 65)
  Views::Image* MuteIcon;       // (140, 5)-(214, 69)
  Views::Text* Label;           // (20, 0)-(140, 35)
  Core::Timer* HideTimer;       // 5,000 ms, once, running from construction
  KitSlot HideSlot;             // signalled with the bar as sender when the hide timer expires

  int32_t GetVolume();
  void SetVolume(int32_t volume);
  void SetMaxVolume(int32_t volume);
  void SetMinVolume(int32_t volume);
  void SetLabel(Core::String* text);
  int32_t UpdateMuteView();
  void SetMuteState(int32_t state, uint32_t flag = 0);

  // The class slots its table binds.
  static void Init(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
  static int32_t HandleEvent(XObject* self, XObject* event);
};
extern KeyRouters::KeyRoutingFormKitClass VolumeMuteClass;

}  // namespace VolumeMute
