// The GUI's access to the parental ratings (ratings.h).
#include "tvapp/gui/data/ratings.h"

#include <cstdio>
#include <cstring>

#include "gui_data_texts.h"
#include "tvapp/TMW/QE/api/tmw_api_ratings.h"
#include "tvapp/gui/data/gui_data.h"
#include "tvapp/gui/gui_console.h"

namespace {

// The length stops at the first zero byte or at size, so a buffer filled to its last byte without
// a terminator is still read within bounds.
Core::String* text_of(const char* bytes, size_t size) {
  return kit_string_bytes(bytes, static_cast<uint32_t>(strnlen(bytes, size)));
}

// The middleware calls get these buffers without a size, so both constants must be at least as
// large as the longest text those calls write.
constexpr size_t kNameBytes = 33;
constexpr size_t kTextBytes = 151;

}  // namespace

namespace Structures {
// The methods of these two classes ignore their object pointer: the ratings themselves stay in the
// middleware, and each call asks or sets them there.
KitClass USTVRatingClass = widget_class<KitClass>("Structures::USTVRating", &XObjectClass, sizeof(USTVRating));
KitClass DynamicRatingClass = widget_class<KitClass>("Structures::DynamicRating", &XObjectClass, sizeof(DynamicRating));
}  // namespace Structures
namespace DynamicRatings {
KitClass RatingDataClass =
    widget_class<KitClass>("DynamicRatings::RatingData", &XObjectClass, sizeof(RatingData), [](KitClass& c) {
      c.Done = RatingData::Done;
      c.Mark = RatingData::Mark;
    });
}  // namespace DynamicRatings

// Only lets go of the strings; they belong to the collector and are not freed here.
void DynamicRatings::RatingData::Done(XObject* self) {
  auto* r = static_cast<RatingData*>(self);
  r->Name = nullptr;
  r->Text = nullptr;
}
// Reports both strings to the collector as in use. A string field added to the record has to be
// marked here too, or it may be reclaimed while the record still points to it.
void DynamicRatings::RatingData::Mark(XObject* self) {
  auto* r = static_cast<RatingData*>(self);
  kit_mark(r->Name);
  kit_mark(r->Text);
}

// Turns a row of the rating table into the middleware's index. The child group's levels 0 and 1
// become 1 and 2, while the age group's levels 2 to 5 are used unchanged; any other pair gives 0.
int32_t Structures::USTVRating::MapRatingIndex(int16_t group, int16_t level) {
  if (group == kUsTvChildGroup) {
    if (level == 0) return 1;
    if (level == 1) return 2;
    return 0;
  }
  if (group == kUsTvAgeGroup && level >= 2 && level <= 5) return level;
  return 0;
}

// The table is indexed by content and is not in bit order: content 2 gives 0x10000 but content 3
// gives 0x100, so sorting it would change the meaning. Anything outside 0 to 6 gives 0.
uint32_t Structures::USTVRating::MapContentMask(int32_t content) {
  // clang-format off
  constexpr uint32_t kMasks[] = {0x1, 0x10, 0x10000, 0x100, 0x1000000, 0x1000, 0x1111111};
  // clang-format on
  return content >= 0 && content < 7 ? kMasks[content] : 0;
}

// False means either not blocked or not known: a failed call and a group other than the two also
// give it, and only the failed call leaves a line on the console.
bool Structures::USTVRating::IsBlocked(USTVRating*, int32_t group, int32_t level, int32_t content) {
  const auto index = static_cast<uint32_t>(MapRatingIndex(static_cast<int16_t>(group), static_cast<int16_t>(level)));
  const uint32_t mask = MapContentMask(content);
  int32_t blocked = 0;
  if (group == kUsTvAgeGroup) {
    if (TMW_GetUsTvAgeRating(index, mask, &blocked) != 0) {
      gui_console("Get the US TV rating age group block status error!\n");
      return false;
    }
    return blocked != 0;
  }
  if (group == kUsTvChildGroup) {
    if (TMW_GetUsTvChildRating(index, mask, &blocked) != 0) {
      gui_console("Get the US TV rating child group block status error!\n");
      return false;
    }
    return blocked != 0;
  }
  return false;
}

int32_t Structures::USTVRating::SetBlocked(USTVRating*, int32_t group, int32_t level, int32_t content,
                                           int32_t blocked) {
  // Another group is refused with 1 before anything is traced or set; otherwise the result is the
  // middleware's own code, 0 for success.
  if (group != kUsTvAgeGroup && group != kUsTvChildGroup) return 1;
  const auto index = static_cast<uint32_t>(MapRatingIndex(static_cast<int16_t>(group), static_cast<int16_t>(level)));
  const uint32_t mask = MapContentMask(content);
  kit_trace_num(kit_text(gui_data_text(kGuiDataTexts_TRACE_RATING_INDEX)), static_cast<int32_t>(index));
  kit_trace_num(kit_text(gui_data_text(kGuiDataTexts_TRACE_RATING_MASK)), static_cast<int32_t>(mask));
  if (group == kUsTvAgeGroup) {
    const int32_t r = TMW_SetUsTvAgeRating(index, mask, blocked, 1);
    if (r != 0) gui_console("Set the US TV rating age group error!\n");
    return r;
  }
  const int32_t r = TMW_SetUsTvChildRating(index, mask, blocked, 1);
  if (r != 0) gui_console("Set the US TV rating child group error!\n");
  return r;
}

// The position packs three bytes: region in bits 0 to 7, dimension in bits 8 to 15, level in bits
// 16 to 23. So 0x020103 means region 3, dimension 1, level 2; higher bits are ignored.
int32_t Structures::DynamicRating::SetRatingLevel(DynamicRating*, uint32_t position, int32_t blocked) {
  const int32_t r = TMW_SetRrtLevelBlock(position & 0xFF, (position >> 8) & 0xFF, (position >> 16) & 0xFF, blocked, 1);
  // Both formats take exactly one %s, which is why the argument can be shared.
  gui_console(r == 0 ? "Set Rating leve to %s is OK.\n" : "Set Rating leve to %s is failed.\n",
              blocked ? "true" : "false");
  return r;
}

// The kind chooses how much of the record's position is used: 1 reads a dimension, 2 a level,
// anything else the region alone. Each failing path returns before the first assignment, so the
// record then keeps its old contents. Fields a kind does not fill also stay as they were, such as
// Text for a dimension.
bool Structures::DynamicRating::Query(DynamicRating*, int16_t kind, DynamicRatings::RatingData* record) {
  if (!record) return false;
  const uint32_t region = record->Position & 0xFF;
  const uint32_t dimension = (record->Position >> 8) & 0xFF;
  const uint32_t level = (record->Position >> 16) & 0xFF;
  // Zeroed so that a buffer the middleware leaves untouched reads as an empty text instead of
  // leftover stack bytes.
  char name[kNameBytes] = {};
  char text[kTextBytes] = {};
  if (kind == 1) {
    int32_t flag = 0;
    uint32_t count = 0;
    if (TMW_GetRrtDimensionInfo(region, dimension, name, &flag, &count) != 0) return false;
    record->Name = text_of(name, sizeof name);
    record->Count = static_cast<int32_t>(count);
    record->DimensionFlag = static_cast<uint8_t>(flag);
    return true;
  }
  if (kind == 2) {
    gui_console("Call TMW_GetRatingLevelInfo and TMW_GetRatingLevel..");
    TMW_GetRatingLevelInfo(region, dimension, level, name, text);
    int32_t blocked = 0;
    if (TMW_GetRatingLevel(region, dimension, level, &blocked) != 0) return false;
    record->Name = text_of(name, sizeof name);
    record->Text = text_of(text, sizeof text);
    // Any nonzero answer is stored as 1, so the field can be compared with 1 directly.
    record->Blocked = blocked ? 1 : 0;
    return true;
  }
  uint32_t count = 0;
  if (TMW_GetRrtInfo(region, name, &count) != 0) return false;
  record->Name = text_of(name, sizeof name);
  record->Count = static_cast<int32_t>(count);
  return true;
}
