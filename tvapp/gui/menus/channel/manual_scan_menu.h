// The manual scan page `MenuSystem::ManualScanMenu` (menu id 0x63 of the
// channel category, right pane, "Find Channel"): the viewer types one RF
// channel into the channel tools' RF entry (../../channels/find_channel.h),
// moves down to "Seek" and presses OK; the middleware scans that channel
// (`TMW_ScanSingleChannel`) and the found list below the scan screens'
// (../../scanlists/scan_lists.h) shows the virtual channels the scan's result
// event carries. While the scan runs the page is locked: the entry takes
// no digits, every key but LEFT and RIGHT is swallowed and the inactivity
// timer is off, until the scan's result or abort event. RIGHT enters the
// found list when it holds channels, LEFT in it returns to the button it
// came from; LEFT elsewhere signals `OnBack` (the manager's `FocusLeftPane`).
// Each focus gain turns a second window off and shows the tuner in the
// main window. GUI thread only.
#pragma once

#include <cstdint>

#include "tvapp/gui/channels/find_channel.h"
#include "tvapp/gui/kit/kit_views.h"
#include "tvapp/gui/menupage/menu.h"
#include "tvapp/gui/scanlists/scan_lists.h"
#include "tvapp/gui/widgets/base/skin_button.h"

namespace MenuSystem {

inline constexpr uint32_t kSeekCaptionNormal = 0xFF000000;
inline constexpr uint32_t kSeekCaptionScanning = 0xFF808080;

struct ManualScanMenu : SkinBin::Menu {
  Views::Line* TitleRule;
  Views::Text* Title;
  Views::Rectangle* EntryBackground;
  FindChannel::ChannelEntryButton* EntryButton;
  SkinBin::Button* SeekButton;
  Views::MultilineText* Hint;
  SkinBin::Navigator* Navigator;
  SkinBin::FocusFrame* FocusFrame;
  ScanChannels::FindChannelList* FoundList;
  uint8_t Scanning;  // 1 from a scan the middleware started until its result or abort event
  uint8_t pad[3];
  ::Button::ButtonClass* ReturnButton;  // the button focused when the focus moved into the found list
  KitSlot OnBack;                       // signalled, the page as sender, to give the focus back

  // The number typed scanned: the found list emptied, `TMW_ScanSingleChannel`; a refusal prints
  // "single scan error: " with the result and empties the entry, a start locks the page.
  static void OnSeek(XObject* self, XObject* sender);
  // "*** DoneSlot signaled ***", the timer off, `OnBack` signalled.
  static void OnBackKey(XObject* self, XObject* sender);
  static int32_t HandleEvent(XObject* self, XObject* event);
  static int32_t OnFocusChanged(XObject* self, uint8_t focused);

  // The class slots its table binds.
  static void Init(XObject* self);
  static void ReInit(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
};
extern Menu::MenuKitClass ManualScanMenuClass;

// The page's back slot (none for another page).
KitSlot* ManualScan_BackSlot(Menu::MenuClass* page);

}  // namespace MenuSystem
