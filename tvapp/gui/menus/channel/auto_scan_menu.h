// The automatic scan page `MenuSystem::AutoScanMenu` (menu id 0x53 of the
// channel category, right pane, "Auto Channel Scan"): a warning that a
// full scan rebuilds the channel map and one "Start Scan" button. OK on
// it starts the scan's PIN handle (`VerifyPopup::ChannelScanPinSTB`,
// reset_handles.h) with the menu manager as owner: the PIN dialog first
// when a parental PIN is stored, then (or at once) the scan dialog at
// (205, 70) of the manager, the root's modal form. The page signals no
// item selection. GUI thread only.
#pragma once

#include "tvapp/gui/kit/kit_views.h"
#include "tvapp/gui/menupage/menu.h"
#include "tvapp/gui/widgets/base/skin_button.h"

namespace MenuSystem {

struct AutoScanMenu : SkinBin::Menu {
  Views::Line* TitleRule;
  Views::Text* Title;
  SkinBin::Button* StartButton;
  SkinBin::Navigator* Navigator;  // hidden
  SkinBin::FocusFrame* FocusFrame;
  Views::MultilineText* Warning;

  // The notify-owner override (OK on "Start Scan"): a new scan PIN handle owned by the manager, started.
  static void NotifyOwner(XObject* self);

  // The class slots its table binds.
  static void Init(XObject* self);
  static void ReInit(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
};
extern Menu::MenuKitClass AutoScanMenuClass;

}  // namespace MenuSystem
