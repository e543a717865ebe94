// The GUI's table of channels: one record per channel of a list page,
// favourite page or scan screen, filled from a scan-progress event or from
// the middleware's walk over the channel map, and the record "no channel"
// the pages show for an empty table. Only the GUI thread uses it.
#pragma once

#include <cstdint>

#include "tvapp/gui/app/gui_events.h"
#include "tvapp/gui/kit/kit_string.h"

namespace Structures {

// One channel of a list.
struct ChannelData : XObject {
  uint8_t InList;    // 1 when the channel belongs to the list being shown (favourite pages)
  uint8_t Locked;    // low byte of the channel's lock word (channel-map load)
  uint8_t Active;    // the active flag of the channel's information
  uint8_t ScanFlag;  // the information's flag of channel-map status bit 28 (scan load)
  uint8_t Digital;   // 1 for a digital channel (scan load)
  uint8_t pad[3];
  Core::String* Name;  // the stored default name until the information is read
  int32_t Major;
  int32_t Minor;
  double ScanWord0;  // the scan event's ScanWord0, read as an unsigned number
  int32_t SortKey;   // Major x 65,536 + Minor (scan load)
  // What a list row shows besides the number and name (the list pages fill
  // them; the favourite flag is InList, the lock flag Locked).
  uint8_t FirstRow;  // the record of a list's first row
  uint8_t LastRow;   // the record of a list's last row
  uint8_t ListFlag;  // the channel is in the master list (channel list 0)
  uint8_t pad2;
  uint32_t SignalStrength;  // percent: the scan progress event's ScanWord1

  // A new record of the channel (the default name, every flag 0).
  static ChannelData* New(int32_t major, int32_t minor);

  // The class slots.
  static void Init(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
};
extern KitClass ChannelDataClass;

inline constexpr uint32_t kChannelTableSize = 4096;

struct TMW_Channels : XObject {
  ChannelData* Channels[kChannelTableSize];
  uint32_t Count;  // in use, from index 0
  uint32_t Percent;
  uint32_t AnalogueCount;  // channels added by scan loads, analogue and digital
  uint32_t DigitalCount;
  uint32_t Word1Count;    // channels added by scan loads whose signal strength is 60 or more
  ChannelData NoChannel;  // (-1, -1) with the language's "no channel" name

  // Adds the channels of a scan-progress event in the order of their keys;
  // an event of another class changes nothing. Answers the table.
  static TMW_Channels* LoadFromScanEvent(TMW_Channels* self, XObject* event);
  // The table rebuilt from the channel map (every channel not left out by
  // status bit 30) with each channel's name, active flag and lock.
  static void LoadFromChannelMap(TMW_Channels* self);
  // The table rebuilt from the channel map's active channels with each
  // channel's name and its membership of list `list`; answers 1.
  static int32_t LoadForList(TMW_Channels* self, int8_t list);
  // Writes the trace line with `reason`, then empties the table and its
  // counters; answers 1.
  static int32_t Clear(TMW_Channels* self, int32_t reason);
  // Appends the record (a full table refuses it: 0); answers 1 when added.
  static int32_t Append(TMW_Channels* self, ChannelData* record);
  // Inserts the record at `index`, moving what follows up by one (a full
  // table refuses it: 0); answers 1 when added.
  static int32_t InsertAt(TMW_Channels* self, uint32_t index, ChannelData* record);

  // The class slots: the embedded "no channel" record lives inside the table,
  // given its class at Init and leaving it at Done.
  static void Init(XObject* self);
  static void ReInit(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
};
extern KitClass TMW_ChannelsClass;

}  // namespace Structures
