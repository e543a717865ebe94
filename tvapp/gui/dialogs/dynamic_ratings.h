// The downloadable rating screens over the middleware's rating region table
// (region 5): the short-lived `DynamicRatings::DynamicRating` bound to the
// GUI settings store (the region row of the parental menu, the new-table
// notice), the region and dimension row `DynamicRatings::RatingMenuItem`,
// and the rating dialog `DynamicRatings::RatingDialogBox` with its level
// list `DynamicRatings::RatingItemList`, in which each level of a dimension
// is blocked or unblocked at once in the middleware. The records are
// `DynamicRatings::RatingData` of the data layer (../data/ratings.h), queried
// through `Structures::DynamicRating`. GUI thread only.
#pragma once

#include <array>
#include <cstdint>

#include "tvapp/gui/app/persistent_data.h"
#include "tvapp/gui/data/ratings.h"
#include "tvapp/gui/kit/kit_views.h"
#include "tvapp/gui/menupage/menu.h"
#include "tvapp/gui/menupage/menu_items.h"
#include "tvapp/gui/widgets/base/key_routers.h"
#include "tvapp/gui/widgets/rows/rating_item.h"
#include "tvapp/gui/widgets/base/skin_button.h"
#include "tvapp/gui/widgets/looks/skin_dialog.h"
#include "tvapp/gui/widgets/rows/skin_menu_rows.h"

namespace DynamicRatings {

inline constexpr int32_t kRegion = 5;
inline constexpr int32_t kRegionPageId = 0x417;
inline constexpr int32_t kDimensionPageId = 0x1417;
// The level records a list keeps: the table's 4-bit level count never gives more than 15.
inline constexpr int32_t kMaxLevels = 100;
inline constexpr int32_t kLevelRows = 6;

struct NewRRTReceivedDialogBox;

struct DynamicRating : XObject {
  PersistentData::PersistentData* Store;  // none until the creator sets it

  // The region row of the parental menu shown and captioned with the
  // region's name once a table has been received; false (the row left
  // hidden) without a store, without a received table or when the region
  // cannot be read. The first showing after a new table marks it seen.
  bool ShowRegionMenuItem(struct RatingMenuItem* region_row);
  // The notice of a new table of `region`: the status entry set to the
  // new-table value first; none without a store.
  NewRRTReceivedDialogBox* CreateNewRRTDialog(int32_t region);
  // The rating menu of the region row's region; none without dimensions.
  struct RatingMenu* CreateRatingMenu(struct RatingMenuItem* region_row);

  // The class slots its table binds.
  static void Done(XObject* self);
  static void Mark(XObject* self);
};
extern KitClass DynamicRatingClass;

// A row of the parental menu (the region) or of the rating menu (a
// dimension): the menu's sub-menu row (the page it opens) with its record.
struct RatingMenuItem : MenuItem::SubMenuItem {
  RatingData* Data;

  RatingData* GetData() const { return Data; }
  // Keeps `object` when it is a record (the caption becomes its name), else none.
  void SetData(XObject* object);

  // The class slots its table binds.
  static void Done(XObject* self);
  static void Mark(XObject* self);
  static XObject* GetData(XObject* self);
  static XObject* SetData(XObject* self, XObject* item);
};
extern SkinBin::ButtonClassKitClass RatingMenuItemClass;

inline constexpr int32_t kMenuRows = 8;

// The rating menu (page 0x417): one row per dimension of the region, eight
// shown at a time, scrolling; the list's items are freshly queried
// dimension records. The dimension last focused is kept in the settings
// store and focused again on the next visit. A menu page: OK on a row
// signals the page's `OnItemSelect` (the menu manager opens the row's
// dialog), and up and down restart its inactivity time-out.
struct RatingMenu : SkinBin::Menu {
  SkinBin::Navigator* Navigator;  // hidden
  int32_t Cursor;                 // the focused dimension
  int32_t Count;                  // the region's dimensions
  int32_t Region;
  int32_t Remembered;  // the dimension index last stored
  Views::Line* Separator;
  Views::Text* Title;
  Views::Image* DownArrow;
  Views::Image* UpArrow;
  std::array<RatingMenuItem*, kMenuRows> Rows;
  PersistentData::PersistentData* Store;

  // The stored dimension read back and focused (the page's UpdateFocusedItem, which the manager calls after placing
  // it).
  static void UpdateFocusedItem(XObject* self);
  // The page's calls of it through the class.
  using ::Menu::MenuClass::UpdateFocusedItem;
  static int32_t HandleEvent(XObject* self, XObject* event);
  static int32_t OnFocusChanged(XObject* self, uint8_t focused);

  // The class slots its table binds.
  static void Init(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
  static XObject* GetItem(XObject* self, int32_t index);
};
extern ::Menu::MenuKitClass RatingMenuClass;

struct RatingItemList : KeyRouters::KeyRoutingListForm {
  int32_t Cursor;  // the focused level
  int32_t Count;
  Views::Image* UpArrow;
  Views::Image* DownArrow;
  std::array<SkinBin::DynamicRatingItem*, kLevelRows> Rows;
  SkinBin::FocusFrame* FocusFrame;
  SkinBin::Navigator* Navigator;
  std::array<RatingData*, kMaxLevels> Levels;
  RatingData* Dimension;

  void SetDimension(RatingData* dimension);
  // Queries every level of the dimension again (a graduated dimension's cascade).
  void LoadLevels();
  // The rating dialog of a dimension row; none for a negative level count.
  static struct RatingDialogBox* CreateRatingDialog(RatingMenuItem* dimension_row);
  static int32_t HandleEvent(XObject* self, XObject* event);

  // The class slots its table binds.
  static void Init(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
  static int32_t OnFocusChanged(XObject* self, uint8_t focused);
  static XObject* GetItem(XObject* self, int32_t index);
};
extern Forms::ListFormKitClass RatingItemListClass;

struct RatingDialogBox : SkinBin::DialogBox {
  SkinBin::Button* CloseButton;
  SkinBin::Navigator* Navigator;
  RatingItemList* List;

  void SetDimension(RatingData* dimension);
  // Stops the time-out, then ends the modal state (a close slot set) or leaves the owner.
  void Close();
  static void CloseSlot(XObject* self, XObject* sender);
  static int32_t HandleEvent(XObject* self, XObject* event);

  // The class slots its table binds.
  static void Init(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
  static void OnDismiss(XObject* self, XObject*);
};
extern ::DialogBox::DialogBoxKitClass RatingDialogBoxClass;

// The record the list shows at row `row` (0 to 5), or none.
RatingData* RatingItemList_RowData(RatingItemList* list, int32_t row);

}  // namespace DynamicRatings

// The settings store's keys of the rating-table status and of the last dimension.
Core::String* DynamicRatings_StatusKey();
Core::String* DynamicRatings_DimensionKey();
// The status entry's two values: a new table received, the table seen.
Core::String* DynamicRatings_NewTableValue();
Core::String* DynamicRatings_TableSeenValue();
