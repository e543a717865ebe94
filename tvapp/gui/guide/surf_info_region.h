// The surf guide's info region: the panel that opens under the surf guide
// with the tuner's signal as a bar meter (read every second while the
// region is shown), the video format and sound labels, and the programme's
// description followed by its labels in a text that Up and Down scroll, with
// a scroll indicator at its right. The main screen makes it hidden with the
// surf guide, which fills, shows and hides it. GUI thread only.
#pragma once

#include <cstdint>

#include "tvapp/gui/kit/kit_forms.h"
#include "tvapp/gui/kit/kit_text_form.h"
#include "tvapp/gui/kit/kit_timer.h"
#include "tvapp/gui/kit/kit_views.h"
#include "tvapp/gui/widgets/base/key_routers.h"

namespace Guide {

inline constexpr KitRect kInfoRegionSize{0, 0, 724, 77};
inline constexpr uint8_t kInfoRegionOpacity = 240;
inline constexpr KitRect kInfoSeparator{177, 0, 179, 77};
// The look's caption box (10, 11)-(169, 30) is a pixel lower than the face's
// 20 and runs under the meter, and its background (8, 11)-(169, 30) lies
// over the top of the labels' box (8, 26)-(169, 52): the caption is given
// its face's height left of the meter, the labels the room below it.
inline constexpr KitRect kInfoLabels{8, 32, 169, 58};
inline constexpr KitRect kInfoSignalBackground{8, 10, 169, 30};
inline constexpr KitRect kInfoSignalCaption{10, 10, 101, 30};
inline constexpr KitRect kInfoMeter{102, 11, 170, 29};
inline constexpr KitRect kInfoDescription{182, 2, 690, 75};
inline constexpr KitRect kInfoScrollBar{690, 0, 715, 80};
inline constexpr int32_t kMeterFrameWidth = 64, kMeterFrameHeight = 18;
inline constexpr int32_t kSignalPeriodMs = 1000;
inline constexpr uint32_t kInfoSeparatorColour = 0xff6f6f6f;
inline constexpr uint32_t kInfoLabelColour = 0xff909090;
inline constexpr uint32_t kInfoDescriptionColour = 0xffa0a0a0;

// The description's scroll indicator: an up arrow at the top, a down arrow kept at the bottom edge.
struct InfoRegionScrollBar : Core::Group {
  Forms::ImageIndicator* Up;    // (0, 0)-(30, 15)
  Forms::ImageIndicator* Down;  // 15 high at the bottom

  // Both hidden when total < 1; else up while position >= 1, down while position < total - page.
  void UpdateIndicators(int32_t position, int32_t page, int32_t total);

  // The class slots its table binds.
  static void Init(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
  static void SetBounds(XObject* self, const KitRect* r);
};
extern KitClass InfoRegionScrollBarClass;

struct SurfGuideInfoRegion : KeyRouters::KeyRoutingForm {
  Views::Frame* Background;
  Views::Rectangle* Separator;
  Views::Text* VideoText;  // left-aligned
  Views::Text* AudioText;  // right-aligned in the same rectangle
  Views::Frame* SignalBackground;
  Views::Text* SignalCaption;
  Views::ImageList* Meter;  // frame n shows n bars
  Forms::TextForm* Description;
  InfoRegionScrollBar* ScrollBar;
  Core::Timer* SignalTimer;  // 1,000 ms while shown
  int32_t Level;             // the bars the meter shows

  // The courier's video label, audio label and description; back to the
  // description's first line while shown. Anything else is ignored.
  void SetData(XObject* courier);
  // Shown: the signal timer runs and a signal update is posted; hidden: the timer stops.
  void SetVisible(uint8_t visible);
  // The signal caption, meter and the two labels shown or hidden (no channel number known).
  void ShowSignal(uint8_t shown);
  // The signal quality read and shown as bars.
  void UpdateSignal();
  // The description scrolled by `lines` lines and the indicators set.
  void ScrollText(int32_t lines);
  void UpdateIndicators();
  static void SignalSlot(XObject* self, XObject* sender);

  // The class slots its table binds.
  static void Init(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
  static void SetBounds(XObject* self, const KitRect* b);
  static int32_t HandleEvent(XObject* self, XObject* event);
};
extern KeyRouters::KeyRoutingFormKitClass SurfGuideInfoRegionClass;

// The meter for a signal quality in percent: level = quality x 7 / 100, 0
// shown as one bar, 1-3 on the first strip, 4-7 on the second, above 7 as 7.
struct SignalBars {
  const Resources::Bitmap* strip;
  int32_t bars;
};
SignalBars InfoRegion_SignalBars(uint32_t quality);

}  // namespace Guide
