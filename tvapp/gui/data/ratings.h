// The GUI's access to the parental ratings: the US TV guideline grid
// (age-based and children's ratings with their content flags) as a menu's
// grid positions, and the downloadable rating region table (its region,
// dimensions and levels) for the rating menus. Neither keeps state: every
// query asks the middleware again. Only the GUI thread uses them.
#pragma once

#include <cstdint>

#include "tvapp/gui/kit/kit_string.h"

namespace Structures {
struct USTVRating : XObject {};
extern KitClass USTVRatingClass;
struct DynamicRating : XObject {};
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
};
extern KitClass RatingDataClass;
}  // namespace DynamicRatings

// The US TV grid's groups.
inline constexpr int32_t kUsTvChildGroup = 0;
inline constexpr int32_t kUsTvAgeGroup = 1;

// True when the cell (group, level, content) is blocked; a failed query or
// another group reads as not blocked.
bool USTVRating_IsBlocked(Structures::USTVRating* self, int32_t group, int32_t level, int32_t content);
// Blocks or unblocks the cell, the stricter ratings with it: 0 on success,
// the middleware's result on failure, 1 for another group.
int32_t USTVRating_SetBlocked(Structures::USTVRating* self, int32_t group, int32_t level, int32_t content,
                              int32_t blocked);
// The middleware's rating index of a grid level (0: none).
int32_t USTVRating_MapRatingIndex(int16_t group, int16_t level);
// The middleware's content mask of a grid column (6: every flag).
uint32_t USTVRating_MapContentMask(int32_t content);

// Blocks or unblocks the level the packed position names.
int32_t DynamicRating_SetRatingLevel(Structures::DynamicRating* self, uint32_t position, int32_t blocked);
// Fills the record from the middleware: kind 1 a dimension, 2 a level, any
// other the region. False, the record unchanged, when the middleware fails.
bool DynamicRating_Query(Structures::DynamicRating* self, int16_t kind, DynamicRatings::RatingData* record);
