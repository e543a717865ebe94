// The timers' source and channel chooser, unit `Timers`: a modal pop-up
// (`Timers::SourceChannelPopup`) holding one list (`Timers::SourceChannelList`)
// of eight rows (`Timers::SourceChannelButton`) over a table
// (`Timers::SourceAndChannel`) of entries (`Timers::SourceChannelData`): the
// input sources but the TV tuner and the two media sources, then every
// channel of the map the middleware walks with property 4, read once when
// the list is made. Every move of the selection is reported through the
// list's `Moved` slot at once; OK, Left, the time-out and standby close it.
// GUI thread only.
#pragma once

#include <array>
#include <cstdint>

#include "tvapp/gui/widgets/base/key_routers.h"
#include "tvapp/gui/widgets/base/skin_button.h"
#include "tvapp/gui/widgets/looks/skin_dialog.h"

namespace Timers {

inline constexpr int32_t kMaxEntries = 4096;
inline constexpr int32_t kListRows = 8;
// The channel walk's property: what the GUI's channel table walks.
inline constexpr uint32_t kChannelProperty = 4;

struct SourceChannelData : XObject {
  uint8_t IsChannel;  // 1 at Init
  uint8_t pad[3];
  int32_t Source;
  int32_t Major;  // -2 for an input source
  int32_t Minor;  // -2 for an input source, below 0 for a channel without one
  // The class slot: a channel entry at first.
  static void Init(XObject* self);
};
extern KitClass SourceChannelDataClass;

struct SourceAndChannel : XObject {
  std::array<SourceChannelData*, kMaxEntries> Entries;
  int32_t Count;

  // Empties the table and reads the sources and the channel map again.
  void Fill();
  // Appends an entry; 0 when the table is full (nothing is added).
  int Add(uint8_t is_channel, int32_t source, int32_t major, int32_t minor);

  // The class slots its table binds.
  static void Done(XObject* self);
  static void Mark(XObject* self);
};
extern KitClass SourceAndChannelClass;

struct SourceChannelButton : SkinBin::Button {
  SourceChannelData* Data;

  // The class slots its table binds.
  static XObject* SetData(XObject* self, XObject* item);

  // The class slots its table binds.
  static void Init(XObject* self);
  static void Mark(XObject* self);
  static XObject* GetData(XObject* self);
};
extern SkinBin::ButtonClassKitClass SourceChannelButtonClass;

struct SourceChannelList : KeyRouters::KeyRoutingListForm {
  std::array<SourceChannelButton*, kListRows> Rows;
  SkinBin::Navigator* Navigator;
  int32_t Top;  // the entry row 1 shows
  KitSlot Moved;
  SourceAndChannel* Table;

  int32_t GetCount() const { return Table ? Table->Count : 0; }
  // Sets Top (mode 0 to `amount`, 1 by `amount`, 2 to Count - 1 + `amount`,
  // clamped; any other mode to 0) and answers the change.
  int32_t Scroll(int32_t amount, int32_t mode);
  // The entry the focused row shows (-1: none).
  int32_t Selection() const;
  // Moves the selection to the first entry of these three values (nothing when there is none).
  void SelectEntry(int32_t source, int32_t major, int32_t minor);
  void UpdateArrows();
  static int32_t HandleEvent(XObject* self, XObject* event);
  static void OnRowActivated(XObject* self, XObject* sender);

  // The class slots its table binds.
  static void Init(XObject* self);
  static void Mark(XObject* self);
  static XObject* GetItem(XObject* self, int32_t index);
};
extern Forms::ListFormKitClass SourceChannelListClass;

struct SourceChannelPopup : SkinBin::DialogBox {
  SourceChannelList* List;
  KitSlot Chosen;
  int32_t Source;
  int32_t Major;
  int32_t Minor;

  void SetSourceChannel(XObject* receiver, KitSlotFn handler);
  void Commit();
  static void OnDismiss(XObject* self, XObject* sender);

  // The class slots its table binds.
  static void Init(XObject* self);
  static void Mark(XObject* self);
};
extern ::DialogBox::DialogBoxKitClass SourceChannelPopupClass;

// What a row or the timers page shows for a choice: a channel's "<major>"
// or "<major>-<minor>" (nothing for major -2); an input's label from the
// application root's settings store (empty outside the application root).
Core::String* choice_caption(uint8_t is_channel, int32_t source, int32_t major, int32_t minor);

}  // namespace Timers
