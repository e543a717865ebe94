// The progress bar and the thumb: a bar shows a value within [minimum,
// maximum] (the minimum wins when the range is empty) as a fill growing
// from the left or as a moving marker; a thumb is the image that rides on
// a slider's bar. Their skinned templates (SkinBin::ProgressBar,
// SkinBin::Thumb) are in skin_slider.h.
#pragma once

#include <cstdint>

#include "tvapp/gui/kit/kit_view.h"

namespace ProgressBar {

struct ProgressBarKitClass : KitClass {
  void (*OnSetValue)(XObject* self, int32_t value);
};

struct ProgressBarClass : Core::Group {
  int32_t Minimum;  // 0
  int32_t Maximum;  // 100
  int32_t Value;    // 0

  void SetValue(int32_t value);
  static void OnSetValue(XObject* self, int32_t value);
  // The class slot: range 0 to 100, 200 x 23.
  static void Init(XObject* self);
};
extern ProgressBarKitClass ProgressBarClassClass;

// `value` within [minimum, maximum], the minimum winning an empty range.
int32_t clamp_value(int32_t value, int32_t minimum, int32_t maximum);

}  // namespace ProgressBar

namespace Thumb {

struct ThumbClass : Core::Group {};
extern KitClass ThumbClassClass;

}  // namespace Thumb
