// The caption appearance record `CCAdvancedAppearance::CaptionProperty`: the
// GUI's copy of the eleven digital-caption appearance preferences, loaded
// all at once from the middleware (`TMW_GetCaptionPreference`) and written
// one at a time (`TMW_SetCaptionPreference`); a write leaves the record as it
// was until the next load. Index: 0 justification, 1 window fill colour,
// 2 window fill opacity, 3 pen size, 4 font style, 5 edge colour, 6 edge
// type, 7 text colour, 8 text opacity, 9 background colour, 10 background
// opacity. Each preference's "as broadcast" value keeps what the broadcast
// sends. GUI thread only.
#pragma once

#include <array>
#include <cstdint>

#include "tvapp/gui/kit/kit_object.h"

namespace CCAdvancedAppearance {

inline constexpr int32_t kPreferences = 11;
inline constexpr uint32_t kAsBroadcastColour = 0xFF000000;

// A colour as the record keeps it.
struct ColourBytes {
  uint8_t red;
  uint8_t green;
  uint8_t blue;
  uint8_t alpha;
};
static_assert(sizeof(ColourBytes) == 4);

struct CaptionProperty : XObject {
  uint16_t WindowOpacity;      // index 2, 0 to 3; 4 as broadcast
  uint16_t BackgroundOpacity;  // index 10, 0 to 3; 4
  uint16_t EdgeType;           // index 6, 0 to 5; 6
  uint16_t TextOpacity;        // index 8, 0 to 3; 4
  uint16_t Justification;      // index 0, 0 to 3; 4
  uint16_t PenSize;            // index 3, 0 to 2; 3
  uint16_t FontStyle;          // index 4, 0 to 6; 7
  uint16_t pad;
  ColourBytes TextColour;        // index 7
  ColourBytes EdgeColour;        // index 5
  ColourBytes BackgroundColour;  // index 9
  ColourBytes WindowColour;      // index 1

  // Reads the eleven preferences; always 0.
  int32_t Load();
  // Writes preference `index`; the middleware's result.
  int32_t SetProperty(int32_t index, uint32_t value);

  // The class slot its table binds: every preference as broadcast, the colours opaque white.
  static void Init(XObject* self);
};
extern KitClass CaptionPropertyClass;

// A 16-bit preference's as-broadcast value (its range is 0 to that less 1); 0 for a colour index.
uint16_t as_broadcast(int32_t index);
bool is_colour(int32_t index);

}  // namespace CCAdvancedAppearance
