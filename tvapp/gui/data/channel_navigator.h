// The channel navigator: channel up and down, recall of the channel seen
// before, direct tuning by number, the switch back to the TV source and the
// favourite list of a channel table. It keeps the channel to recall in the
// settings store across power cycles, and reports what went wrong as a
// channel event of its own status (kNavigator*) broadcast through its
// owner's application root. Only the GUI thread uses it.
#pragma once

#include <cstdint>

#include "tvapp/gui/app/gui_events.h"
#include "tvapp/gui/app/input_source.h"
#include "tvapp/gui/app/persistent_data.h"
#include "tvapp/gui/data/channel_table.h"
#include "tvapp/gui/kit/kit_timer.h"

// The navigator's own statuses of its channel events (window 0).
inline constexpr uint32_t kNavigatorNoChannel = 129;    // no current channel, or an empty map
inline constexpr uint32_t kNavigatorTuneRefused = 130;  // the middleware refused the tune
inline constexpr uint32_t kNavigatorNoTvWindow = 131;   // no window shows the TV source
inline constexpr uint32_t kNavigatorNoneActive = 132;   // channels, but none passes the step's filter

namespace Structures {

struct ChannelNavigator : XObject {
  uint8_t FirstFlag;  // 1 at creation
  uint8_t TimerFlag;  // cleared by the timer
  uint8_t pad[2];
  XObject* Owner;                       // the main screen; the navigator's events go to its application root
  TMW_VIRTUAL_CHANNEL RecallChannel;    // the channel recall returns to (also in the settings)
  TMW_VIRTUAL_CHANNEL FallbackChannel;  // recalled when RecallChannel is TunedChannel
  TMW_VIRTUAL_CHANNEL TunedChannel;     // the channel last asked for or reached
  InputSource Sources;                  // embedded
  Core::Timer* Timer;                   // 5,000 ms, once
  // The settings store the navigator reads and stores in when set; else
  // the one of its owner's application root (none: nothing is read or stored).
  PersistentData::PersistentData* Store;

  // Every operation answers 1 when nothing is to be reported, 0 after it
  // broadcast a channel event with its status.
  static int32_t ChannelUp(ChannelNavigator* self);
  static int32_t ChannelDown(ChannelNavigator* self);
  static int32_t Step(ChannelNavigator* self, int32_t up);
  static int32_t Recall(ChannelNavigator* self);
  // Tunes the TV window to (major, minor) as given (an analogue minor -2
  // too); a minor of -1 tunes the major's first channel.
  static int32_t TuneChannel(ChannelNavigator* self, int32_t major, int32_t minor);
  static int32_t SwitchToTV(ChannelNavigator* self);
  // The table holds the members of favourite list `list` and the current
  // channel (InList 0 when it is no member) in channel-map order; answers 1.
  static int32_t LoadFavorites(ChannelNavigator* self, TMW_Channels* table, int32_t list);
  // A new channel object: the channel recall would tune.
  static TMW_VIRTUAL_CHANNEL* GetRecallChannel(ChannelNavigator* self);
  static void SetRecallChannel(ChannelNavigator* self, int32_t major, int32_t minor);
  // A decimal integer: an empty or absent text gives 0, a leading minus sign
  // negates, reading stops at the first character that is not a digit.
  static int32_t ParseNumber(const Core::String* text);

  // The class slots and the timer's.
  static void Init(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
  static void OnTimer(XObject* self, XObject* sender);
};
extern KitClass ChannelNavigatorClass;

}  // namespace Structures
