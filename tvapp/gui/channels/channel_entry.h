// The channel number entry: a small skinned dialog into which the viewer
// types a channel number with the remote's digits, optionally the dot and a
// minor number. `ChannelEntry::ChannelEntryBox` is the shared base (the
// number field, the parse, the time-out counted from the last key, the
// close); `ChannelEntry::ChannelEntry` is the main screen's direct entry,
// which tunes what was typed (or scans that RF channel) after OK or 3,000 ms
// of silence; `ChannelEntry::JumpToDialog` is the list pages' jump box,
// which posts the typed text to the application root as an update event
// of code 3 after OK or 5,000 ms. A dismissing key or standby closes
// either without entering. GUI thread only.
#pragma once

#include <cstdint>

#include "tvapp/gui/data/channel_navigator.h"
#include "tvapp/gui/widgets/looks/skin_dialog.h"
#include "tvapp/gui/widgets/looks/skin_number_edit.h"

namespace ChannelEntry {

inline constexpr KitRect kEntryBoxSize{0, 0, 150, 60};
inline constexpr KitRect kNumberFieldBounds{10, 27, 135, 57};
inline constexpr int32_t kBoxTimeoutMs = 3000;
inline constexpr int32_t kJumpTimeoutMs = 5000;
inline constexpr int32_t kBoxMaxDigits = 6;
inline constexpr int32_t kEntryMaxDigits = 8;
inline constexpr uint16_t kUpdateJumpText = 3;  // the update event's code that carries a jump text

struct ChannelEntryBoxKitClass : ::DialogBox::DialogBoxKitClass {
  void (*Close)(XObject* self);
};

struct ChannelEntryBox : SkinBin::DialogBox {
  uint8_t HasSeparator;  // the last parse found the dot after the first character
  uint8_t pad3[3];
  SkinBin::NumberEditField* Field;
  Core::String* EnteredText;  // the characters of the last parse, without the field's mark
  int32_t Major;              // 0 until the first parse
  int32_t Minor;              // -1: none typed
  KitSlot OnEntered;          // sent with the box after a finished entry
  KitSlot OnClosed;           // posted with the box whenever it closes

  // Ends the box: the time-out stopped, the modal state ended when modal,
  // `OnClosed` posted. Through the class (the direct entry forgets its navigator first).
  void Close();
  // The field's caption without its mark parsed, `OnEntered`, then Close.
  void Enter();
  // The text parsed into major, minor and the separator flag; the field shows it.
  void ParseEntry(Core::String* text);
  static void EnterSlot(XObject* self, XObject* sender);
  static void CloseSlot(XObject* self, XObject* sender);
  static void OnFieldChanged(XObject* self, XObject* sender);
  static int32_t HandleEvent(XObject* self, XObject* event);
  static void OnClose(XObject* self);

  // The class slots its table binds.
  static void Init(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
  static void OnDismiss(XObject* self, XObject*);
};
extern ChannelEntryBoxKitClass ChannelEntryBoxClass;

struct ChannelEntry : ChannelEntryBox {
  Structures::ChannelNavigator* Navigator;  // set by the opener, forgotten by Close

  // The tuning of a finished entry (the main window on the TV source first).
  void TuneEntered();
  static void TuneEnteredSlot(XObject* self, XObject* sender);

  // The class slots its table binds.
  static void Init(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
  static void Close(XObject* self);
};
extern ChannelEntryBoxKitClass ChannelEntryClass;

struct JumpToDialog : ChannelEntryBox {
  // Posts the typed characters to the application root as an update event of code 3.
  void PostJumpText();
  static void PostJumpTextSlot(XObject* self, XObject* sender);

  // The class slot its table binds.
  static void Init(XObject* self);
};
extern ChannelEntryBoxKitClass JumpToDialogClass;

// A text's number: an optional leading '-', then the digits up to the first
// other character, at most 32,767 in magnitude; 0 for an empty text.
int32_t ParseNumber(const Core::String* text);
// The same over characters [from, to) of the text.
int32_t ParseNumberRange(const Core::String* text, uint32_t from, uint32_t to);

}  // namespace ChannelEntry
