// The Setup category's system information page `MenuSystem::SystemInfoMenu`
// (0x96, titled "System Infomation"): the factory menu's information list
// (`SystemInfo::SystemInfoListSTB`, ../../factory/system_info.h) of the current
// channel, read when the manager has placed the page and again at every
// change of the shared acquisition status, except a change whose status word
// has bit 0x10 or 0x80. The page observes the status only while it stands in
// its pane: at the first change after its removal it leaves the observers,
// and a change restarts its inactivity timer only while it has the focus.
// GUI thread only.
#pragma once

#include <cstdint>

#include "tvapp/gui/factory/system_info.h"
#include "tvapp/gui/kit/kit_views.h"
#include "tvapp/gui/menupage/menu.h"

namespace MenuSystem {

inline constexpr int32_t kIgnoredStatusBits = 0x10 | 0x80;

struct SystemInfoMenu : SkinBin::Menu {
  Views::Line* TitleLine;
  Views::Text* Title;
  SystemInfo::SystemInfoListSTB* List;
  Views::Image* Image;  // the 101 x 40 picture under the list
  uint8_t Observing;    // attached to the shared acquisition status
  uint8_t pad[3];

  // The shared status changed (slot of the status' observers).
  static void OnStatusChanged(XObject* self, XObject* sender);

  // The class slots its table binds.
  static void Init(XObject* self);
  static void ReInit(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
  static void UpdateFocusedItem(XObject* self);
  // The page's calls of the base's operations through the class.
  using ::Menu::MenuClass::UpdateFocusedItem;
};
extern Menu::MenuKitClass SystemInfoMenuClass;

}  // namespace MenuSystem
