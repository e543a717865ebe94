// The equalizer floater `Equalizer::EqualizerFloater`: a small floating
// picture of five vertical bars, each one frame of the level strip
// (`kDialogEqLevels`, frames of 18 x 64, frame n level n), set from a packed
// band word (band i in bits 4i to 4i+3, drawn by bar 4 - i: band 0 the
// rightmost bar; bits 20 and up ignored). It draws only: no keys, timers or
// middleware calls. GUI thread only.
#pragma once

#include <cstdint>

#include "tvapp/gui/kit/kit_views.h"
#include "tvapp/gui/widgets/media/skin_help_floater.h"

namespace Equalizer {

inline constexpr int32_t kBars = 5;
inline constexpr int32_t kBarWidth = 18, kBarHeight = 64;
inline constexpr int32_t kFloaterWidth = 120, kFloaterHeight = 84;

struct EqualizerFloater : SkinBin::HelpFloater {
  Views::ImageList* Bars[kBars];  // left to right
  uint32_t Bands;                 // the packed band word last set, 0 at first

  void SetBands(uint32_t word);
  // The level bar `bar` (0 leftmost) shows.
  int32_t BarLevel(int32_t bar) const;

  // The class slots its table binds.
  static void Init(XObject* self);
  static void Mark(XObject* self);
};
extern SkinBin::HelpFloaterKitClass EqualizerFloaterClass;

// The level band `band` of a packed word.
constexpr int32_t band_level(uint32_t word, int32_t band) { return static_cast<int32_t>((word >> (4 * band)) & 15); }

}  // namespace Equalizer
