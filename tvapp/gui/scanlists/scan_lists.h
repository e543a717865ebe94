// The scan result lists of unit `ScanChannels`: `ChannelScanList` (eight
// first-family rows, in `ScanChannels::ScanChannels`), `ChannelScanListSTB`
// (eight rows, in `ScanChannels::ScanChannelsSTB` and the setup's scan step)
// and `FindChannelList` (seven second-family rows, in the manual-scan page).
// Each is a key-routing list form over a channel table of its own that it
// fills from the scan's progress events: a repeated channel (same major and
// minor) replaces its row. The first row shows table entry `First`; with an
// empty table `First` is -1 and no row shows. UP and DOWN move the focused
// row, scrolling the window at its ends; a progress event the owner handed
// down is consumed here, one that came through the focused list goes on to
// the owner, so every event is loaded once. GUI thread only.
#pragma once

#include <array>
#include <cstdint>

#include "tvapp/gui/data/channel_table.h"
#include "tvapp/gui/widgets/base/button.h"
#include "tvapp/gui/widgets/base/key_routers.h"
#include "tvapp/gui/widgets/base/skin_button.h"

namespace ScanChannels {

inline constexpr int32_t kMaxScanRows = 8;

struct ScanListForm : KeyRouters::KeyRoutingListForm {
  Structures::TMW_Channels* Table;
  Forms::ImageIndicator* LowerIndicator_;
  Forms::ImageIndicator* UpperIndicator_;
  std::array<::Button::ButtonClass*, kMaxScanRows> Rows;
  int32_t RowCount;  // 8, or 7 for the manual-scan page's list
  SkinBin::Navigator* Navigator;
  SkinBin::FocusFrame* FocusFrame;
  int32_t First;                      // table index of the first row's channel, -1 with none
  ::Button::ButtonClass* Remembered;  // the row focused when the list lost the focus
  KitSlot OnSelection;                // signalled, the list as sender, when UP or DOWN moved the selection
  XObject* Owner;                     // the screen that embeds the list
  const KitClass* OwnerClasses[2];    // the owners that hand the progress events down themselves

  // The window moved (mode 0 to value, 1 by value, 2 to value + count - 1,
  // other: the start); answers the new first index minus the old.
  int32_t Scroll(int32_t mode, int32_t value);
  // The rows bound again to the table from `First`, the arrows updated.
  void Reload();
  // Index of the focused row, -1 for none.
  int32_t FocusedRow() const;
  void UpdateArrows();

  // The slots the three lists' tables bind (each Init is its own).
  static void Done(XObject* self);
  static void Mark(XObject* self);
  static int32_t HandleEvent(XObject* self, XObject* event);
  static int32_t OnFocusChanged(XObject* self, uint8_t focused);
  static XObject* GetItem(XObject* self, int32_t index);
};

struct ChannelScanList : ScanListForm {
  static void Init(XObject* self);
};
struct ChannelScanListSTB : ScanListForm {
  static void Init(XObject* self);
};

// `FindChannelList::Clear`: the table emptied, every row hidden.
struct FindChannelList : ScanListForm {
  void Clear();

  // The class slots its table binds.
  static void Init(XObject* self);
};

extern Forms::ListFormKitClass ChannelScanListClass;
extern Forms::ListFormKitClass ChannelScanListSTBClass;
extern Forms::ListFormKitClass FindChannelListClass;

}  // namespace ScanChannels
