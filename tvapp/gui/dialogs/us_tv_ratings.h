// The US TV rating grid `USATVRatings::USATVRatingArraySTB`: the body of
// the parental menu's US TV page. Eighteen lock cells, one per rating of the
// US TV parental guidelines (TV-Y to TV-MA) and per content letter of a
// rating (FV, D, L, S, V), each bound to a record with its neighbours for
// the arrow keys and the cells it blocks or unblocks with it. The block
// states live in the middleware (Structures::USTVRating): the grid reads all
// eighteen when built and after every toggle, so it always shows what the
// middleware holds, its own cascade included. GUI thread only.
#pragma once

#include <array>
#include <cstdint>

#include "tvapp/gui/data/ratings.h"
#include "tvapp/gui/kit/kit_views.h"
#include "tvapp/gui/widgets/base/key_routers.h"
#include "tvapp/gui/widgets/rows/rating_item.h"
#include "tvapp/gui/widgets/base/skin_button.h"

namespace USATVRatings {

inline constexpr int32_t kCells = 18;
inline constexpr int32_t kListLength = 14;

struct USATVRatingData : XObject {
  uint8_t blocked;  // as last read from the middleware
  uint8_t pad;
  int16_t rating;   // 0 TV-Y, 1 TV-Y7, 2 TV-G, 3 TV-PG, 4 TV-14, 5 TV-MA
  int16_t group;    // 0 the children's, 1 the age group
  int16_t content;  // 0 the whole rating, 1 D, 2 V, 3 L, 4 FV, 5 S
  USATVRatingData* up;
  USATVRatingData* down;
  USATVRatingData* left;
  USATVRatingData* right;
  SkinBin::USTVRatingButton* button;
  std::array<int32_t, kListLength> blockList;    // cells blocked with this one
  std::array<int32_t, kListLength> unblockList;  // cells unblocked with this one
  int32_t blockCount;
  int32_t unblockCount;

  // The class slot its table binds.
  static void Mark(XObject* self);
};
extern KitClass USATVRatingDataClass;

struct USATVRatingArraySTB : KeyRouters::KeyRoutingForm {
  std::array<Views::Text*, 11> Labels;  // the five column headers, then the six row labels
  std::array<SkinBin::USTVRatingButton*, kCells> Buttons;
  SkinBin::FocusFrame* FocusFrame;
  SkinBin::Navigator* Navigator;
  USATVRatingData* Current;
  std::array<USATVRatingData*, kCells> Records;
  int32_t RecordCount;
  Structures::USTVRating* Access;
  KitSlot OnActivity;  // after every arrow key the grid handles and every toggle, the grid as sender

  // Reads all eighteen states from the middleware and shows them.
  void Refresh();
  // OK on the current cell: its opposite state written, then its list, then the refresh.
  void Toggle();
  static void ToggleSlot(XObject* self, XObject* sender);
  static int32_t HandleEvent(XObject* self, XObject* event);

  // The class slots its table binds.
  static void Init(XObject* self);
  static void ReInit(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
};
extern KeyRouters::KeyRoutingFormKitClass USATVRatingArraySTBClass;

// The record of a cell (0 to 17), or none.
USATVRatingData* USATVRatings_Record(const USATVRatingArraySTB* grid, int32_t cell);
// The cell index of the current cell, or -1.
int32_t USATVRatings_CurrentCell(const USATVRatingArraySTB* grid);

}  // namespace USATVRatings
