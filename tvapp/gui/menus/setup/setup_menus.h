// The category pages of Set Up and Caption (left pane of categories 6 and 9).
// `MenuSystem::SetupMenu`: eight rows to the language choice (0x66, its state
// the menu language) and the setup pages (input labels, scale window, screen
// saver, timers, date and time, reset all, system information); "Scale
// Window" is offered only while path property 38 reads 6 and a picture or a
// USB source shows. `MenuSystem::CaptionMenu`: six rows, four of them state
// rows showing the caption display, basic and advanced caption service and
// decode mode as the middleware holds them, read at every refresh. The menu
// manager's choice table runs the refresh of the row whose choice page
// changed a value. GUI thread only.
#pragma once

#include <array>
#include <cstdint>

#include "tvapp/gui/menupage/menu.h"
#include "tvapp/gui/menupage/menu_items.h"

namespace MenuSystem {

inline constexpr int32_t kSetupRows = 8;
inline constexpr int32_t kCaptionRows = 6;
inline constexpr uint32_t kScaleWindowProperty = 38;  // path property: the scale window is offered when it reads 6
inline constexpr int32_t kScaleWindowAvailable = 6;

enum SetupRow : int32_t {
  kSetupLanguage,
  kSetupInputLabels,
  kSetupScaleWindow,
  kSetupScreenSaver,
  kSetupTimers,
  kSetupDateTime,
  kSetupResetAll,
  kSetupSystemInfo,
};

enum CaptionRow : int32_t {
  kCaptionMode,
  kCaptionBasic,
  kCaptionAdvanced,
  kCaptionStyle,
  kCaptionPreference,
  kCaptionReset,
};

struct SetupMenu : SkinBin::Menu {
  std::array<SkinBin::ButtonClass*, kSetupRows> Rows;  // top to bottom
  SkinBin::Navigator* Navigator;                       // hidden, shared by the rows

  // The language row: "English", "French" or "Spanish" for a stored 1 (also
  // none stored), 2 or 3; any other value leaves the row as it is.
  void RefreshLanguage();

  // The class slots its table binds.
  static void Init(XObject* self);
  static void ReInit(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
  static void RefreshItems(XObject* self);
  static void UpdateFocusedItem(XObject* self);
  // The page's calls of the base's operations through the class.
  using ::Menu::MenuClass::RefreshItems;
  using ::Menu::MenuClass::UpdateFocusedItem;
};
extern Menu::MenuKitClass SetupMenuClass;

struct CaptionMenu : SkinBin::Menu {
  std::array<SkinBin::ButtonClass*, kCaptionRows> Rows;  // top to bottom
  SkinBin::Navigator* Navigator;                         // hidden, shared by the rows

  // Each sets its row's state text; a value outside its table leaves the row.
  void RefreshCCMode();        // TMW_GetCaptionDisplay (window 0), 0 when the read fails
  void RefreshBasicCC();       // TMW_GetBasicCaptionService, 1 when the read fails
  void RefreshAdvancedCC();    // TMW_GetAdvancedCaptionService, 1 when the read fails
  void RefreshCCPreference();  // TMW_GetCaptionDecodeMode, 2 when the read fails

  // The class slots its table binds.
  static void Init(XObject* self);
  static void ReInit(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
  static void RefreshItems(XObject* self);
  // The page's calls of the base's operations through the class.
  using ::Menu::MenuClass::RefreshItems;
};
extern Menu::MenuKitClass CaptionMenuClass;

}  // namespace MenuSystem

// The refreshes as the manager's choice table calls them (nothing on another page).
void MenuSystem_SetupMenu_RefreshLanguage(Menu::MenuClass* pane);
void MenuSystem_CaptionMenu_RefreshCCMode(Menu::MenuClass* pane);
void MenuSystem_CaptionMenu_RefreshBasicCC(Menu::MenuClass* pane);
void MenuSystem_CaptionMenu_RefreshAdvancedCC(Menu::MenuClass* pane);
void MenuSystem_CaptionMenu_RefreshCCPreference(Menu::MenuClass* pane);
