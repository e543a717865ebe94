// The main page `MenuSystem::MainMenuSTB`: seven category rows between
// separator lines, one navigator shared by the rows; the manager places it
// at (110, 85). Highlighting a row opens its category in the panes, OK or
// RIGHT moves the focus there. The rows that make no sense for the main
// window's source are grey and skipped: "MultiMedia" unless a USB photo or
// music source is shown, "Channel" unless the TV tuner is. Its focus memory
// tracks main rows (`IsSubMenu` 0). The keys of the main screen's hidden
// service sequence (`MainApp::kServiceSequence`, which opens the factory
// menu) go to the main screen when it expects them next.
#pragma once

#include <cstdint>

#include "tvapp/gui/kit/kit_views.h"
#include "tvapp/gui/menupage/menu.h"
#include "tvapp/gui/menupage/menu_items.h"
#include "tvapp/gui/widgets/base/skin_button.h"

namespace MenuSystem {

inline constexpr int32_t kMainRows = 7;
inline constexpr uint32_t kDisabledTextColor = 0xFF777777;

// The rows in their order on the page.
enum MainRow { kSetUp, kAudio, kPicture, kChannel, kCaption, kParental, kMultiMedia };

struct MainMenuSTB : SkinBin::Menu {
  Views::Line* Lines[6];  // five above the sixth row, the sixth above the seventh
  MenuItem::MainMenuItem* Rows[kMainRows];
  SkinBin::Navigator* Navigator;

  // The class slots its table binds.
  static void Init(XObject* self);
  static void ReInit(XObject* self);
  static void Mark(XObject* self);
  static void UpdateFocusedItem(XObject* self);
  // The keys reach the page before its focused row (which takes OK
  // itself): a pressed key, when the menu manager's owner is the main
  // screen and that is enabled (its view can take the focus), starts the
  // hidden service sequence (`MainApp::kServiceSequence`) over unless it is
  // the one the main screen expects next; that one goes to the main screen,
  // whose answer is returned. Everything else goes on to the focused row.
  static int32_t DispatchEvent(XObject* self, XObject* event);
  // What the row leaves: the sequence's first and second digit restart the
  // inactivity timer and are consumed, the third is consumed; everything
  // else (OK too) as the page base.
  static int32_t HandleEvent(XObject* self, XObject* event);
  // The page's calls of the base's operations through the class.
  using ::Menu::MenuClass::UpdateFocusedItem;
};
extern Menu::MenuKitClass MainMenuSTBClass;

}  // namespace MenuSystem
