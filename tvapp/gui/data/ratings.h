// The GUI's access to the parental ratings: the US TV guideline grid
// (age-based and children's ratings with their content flags) as a menu's
// grid positions, and the downloadable rating region table (its region,
// dimensions and levels) for the rating menus. Neither keeps state: every
// query asks the middleware again. Only the GUI thread uses them.
#pragma once

#include <cstdint>

#include "tvapp/gui/kit/kit_string.h"

namespace DynamicRatings {
struct RatingData;
}  // namespace DynamicRatings

namespace Structures {

// The US TV grid: a menu's (group, level, content) cells as the middleware's
// rating index and content mask.
struct USTVRating : XObject {
  // True when the cell (group, level, content) is blocked; a failed query or
  // another group reads as not blocked.
  static bool IsBlocked(USTVRating* self, int32_t group, int32_t level, int32_t content);
  // Blocks or unblocks the cell, the stricter ratings with it: 0 on success,
  // the middleware's result on failure, 1 for another group.
  static int32_t SetBlocked(USTVRating* self, int32_t group, int32_t level, int32_t content, int32_t blocked);
  // The middleware's rating index of a grid level (0: none).
  static int32_t MapRatingIndex(int16_t group, int16_t level);
  // The middleware's content mask of a grid column (6: every flag).
  static uint32_t MapContentMask(int32_t content);
};
extern KitClass USTVRatingClass;

// The downloadable rating region table: its region, dimensions and levels.
struct DynamicRating : XObject {
  // Blocks or unblocks the level the packed position names.
  static int32_t SetRatingLevel(DynamicRating* self, uint32_t position, int32_t blocked);
  // Fills the record from the middleware: kind 1 a dimension, 2 a level, any
  // other the region. False, the record unchanged, when the middleware fails.
  static bool Query(DynamicRating* self, int16_t kind, DynamicRatings::RatingData* record);
};
extern KitClass DynamicRatingClass;

}  // namespace Structures

namespace DynamicRatings {
// One region, dimension or level record of the downloadable table.
struct RatingData : XObject {
  uint32_t Position;  // region in bits 0-7, dimension in 8-15, level in 16-23
  uint8_t Blocked;
  uint8_t DimensionFlag;  // a level's: the graduated flag copied from its dimension
  uint8_t FirstLevel;     // set by the level list on the record of level 0
  uint8_t pad;
  Core::String* Name;
  int32_t Count;
  Core::String* Text;

  // The class slots.
  static void Done(XObject* self);
  static void Mark(XObject* self);
};
extern KitClass RatingDataClass;
}  // namespace DynamicRatings

// The US TV grid's groups.
inline constexpr int32_t kUsTvChildGroup = 0;
inline constexpr int32_t kUsTvAgeGroup = 1;
