// The RF channel entry of unit `FindChannel`: `FindChannel::ChannelEntryButton`,
// a skinned entry button the manual-scan page embeds, into which the viewer
// types a radio-frequency channel number with the digit keys: at most four
// characters, a dot separator allowed once after at least one digit. While
// the entry is incomplete and the button has the focus a placeholder follows
// the typed characters; the fourth character completes the entry (caption
// without placeholder, completion signalled once) and further characters
// are ignored until LEFT deletes one. LEFT with nothing typed goes to the
// owner, OK is consumed; every key restarts the owning menu page's
// inactivity timer. `Major` is the number typed before the separator (the
// RF channel the page scans), `Minor` the one after it. The find-channel
// dialog that would pair the entry with a result list is opened by no screen
// of this set and is not built. GUI thread only.
#pragma once

#include <array>
#include <cstdint>

#include "tvapp/gui/widgets/looks/skin_entry_button.h"

namespace FindChannel {

inline constexpr int32_t kEntryMaxLength = 4;

struct ChannelEntryButton : SkinBin::EntryButton {
  uint8_t ReadOnly;  // every event goes to the entry-button base
  uint8_t Complete;  // the last allowed character is typed
  uint8_t pad2[2];
  Core::String* Separator;
  int32_t MinorAccumulator;
  int32_t MaxLength;   // 4
  KitSlot OnComplete;  // signalled, the button as sender, when the entry becomes complete
  Core::String* Placeholder;
  int32_t Major;
  int32_t Minor;
  std::array<uint16_t, kEntryMaxLength> Typed;  // the characters typed so far
  int32_t TypedCount;

  // The caption becomes the placeholder; complete flag and numbers 0.
  void ClearEntry();

  // The class slots its table binds.
  static void Init(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
  static int32_t HandleEvent(XObject* self, XObject* event);
  static int32_t OnFocusChanged(XObject* self, uint8_t focused);
  static void OnSetCaption(XObject* self, Core::String* caption);
};
extern SkinBin::ButtonClassKitClass ChannelEntryButtonClass;

}  // namespace FindChannel
