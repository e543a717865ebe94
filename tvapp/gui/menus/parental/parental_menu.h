// The parental category's page `MenuSystem::ParentalMenu` (left pane of
// category 7, shown once the PIN page accepted the PIN): eight rows to the
// PIN change, the channel locks, the unrated-show choice, the four rating
// systems and the lock reset, and a ninth row for the downloadable ratings
// that shows only when a rating region table has been received (its name as
// caption, 50 pixels high when the name takes two lines). The unrated-show
// row reads the middleware's block of unrated programmes at every refresh.
// Also the title and separator every page of the parental branch carries.
// GUI thread only.
#pragma once

#include <array>
#include <cstdint>

#include "tvapp/gui/app/persistent_data.h"
#include "tvapp/gui/dialogs/dynamic_ratings.h"
#include "tvapp/gui/menupage/menu_items.h"

namespace MenuSystem {

inline constexpr int32_t kParentalRows = 8;
inline constexpr uint32_t kParentalFocusColor = 0xFFFFC200;
inline constexpr uint32_t kParentalTitleColor = 0xFFDDDDDD;

struct ParentalMenu : SkinBin::Menu {
  std::array<SkinBin::ButtonClass*, kParentalRows> Rows;  // top to bottom; row 3 the unrated-show state row
  DynamicRatings::RatingMenuItem* RegionRow;              // row 9, hidden and disabled until a table shows it
  SkinBin::Navigator* Navigator;                          // hidden, shared by the rows
  PersistentData::PersistentData* Store;                  // the settings store the manager gave

  // Keeps the store and shows row 9 when a rating region table was received.
  void SetStore(PersistentData::PersistentData* store);
  // The page base's refresh, then the store again.
  void Refresh();
  // The unrated-show row's state text from TMW_GetUnratedBlock.
  void RefreshUnrated();

  // The class slots its table binds.
  static void Init(XObject* self);
  static void ReInit(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
  static void RefreshItems(XObject* self);
  // After the base's: a region row whose caption wraps is made two rows high, then the base's again.
  static void UpdateFocusedItem(XObject* self);
  // The page's calls of the base's operations through the class.
  using ::Menu::MenuClass::RefreshItems;
  using ::Menu::MenuClass::UpdateFocusedItem;
};
extern Menu::MenuKitClass ParentalMenuClass;

}  // namespace MenuSystem

void MenuSystem_ParentalMenu_SetStore(Menu::MenuClass* page, PersistentData::PersistentData* store);
