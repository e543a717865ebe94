// The channel navigator: channel up and down, recall of the channel seen
// before, direct tuning by number, the switch back to the TV source and the
// favourite list of a channel table. It keeps the channel to recall in the
// settings store across power cycles, and reports what went wrong as a
// channel event of its own status (kNavigator*) broadcast through its
// owner's application root. Only the GUI thread uses it.
#pragma once

#include <cstdint>

#include "tvapp/gui/app/gui_events.h"
#include "tvapp/gui/app/persistent_data.h"
#include "tvapp/gui/data/channel_table.h"
#include "tvapp/gui/kit/kit_timer.h"

// The navigator's own statuses of its channel events (window 0).
inline constexpr uint32_t kNavigatorNoChannel = 129;    // no current channel, or an empty map
inline constexpr uint32_t kNavigatorTuneRefused = 130;  // the middleware refused the tune
inline constexpr uint32_t kNavigatorNoTvWindow = 131;   // no window shows the TV source
inline constexpr uint32_t kNavigatorNoneActive = 132;   // channels, but none passes the step's filter

namespace Structures {

// The sources and windows as the navigator last read or set them: the
// source shown in each window and the last dual-window mode accepted.
struct NavigatorSources {
  uint8_t DualFlag;
  uint8_t pad[3];
  int32_t MainSource;
  int32_t PipSource;
  int32_t DualMode;
};

struct ChannelNavigator : XObject {
  uint8_t FirstFlag;  // 1 at creation
  uint8_t TimerFlag;  // cleared by the timer
  uint8_t pad[2];
  XObject* Owner;                       // the main screen; the navigator's events go to its application root
  TMW_VIRTUAL_CHANNEL RecallChannel;    // the channel recall returns to (also in the settings)
  TMW_VIRTUAL_CHANNEL FallbackChannel;  // recalled when RecallChannel is TunedChannel
  TMW_VIRTUAL_CHANNEL TunedChannel;     // the channel last asked for or reached
  NavigatorSources Sources;
  Core::Timer* Timer;  // 5,000 ms, once
  // The application root's settings store, which the owner lends the
  // navigator (empty: nothing is read from or stored in the settings).
  PersistentData::PersistentData* Store;
};
extern KitClass ChannelNavigatorClass;

}  // namespace Structures

// Every operation answers 1 when nothing is to be reported, 0 after it
// broadcast a channel event with its status.
int32_t ChannelNavigator_ChannelUp(Structures::ChannelNavigator* self);
int32_t ChannelNavigator_ChannelDown(Structures::ChannelNavigator* self);
int32_t ChannelNavigator_Step(Structures::ChannelNavigator* self, int32_t up);
int32_t ChannelNavigator_Recall(Structures::ChannelNavigator* self);
// Tunes the TV window to (major, minor) as given (an analogue minor -2
// too); a minor of -1 tunes the major's first channel.
int32_t ChannelNavigator_TuneChannel(Structures::ChannelNavigator* self, int32_t major, int32_t minor);
int32_t ChannelNavigator_SwitchToTV(Structures::ChannelNavigator* self);
// The table holds the members of favourite list `list` and the current
// channel (InList 0 when it is no member) in channel-map order; answers 1.
int32_t ChannelNavigator_LoadFavorites(Structures::ChannelNavigator* self, Structures::TMW_Channels* table,
                                       int32_t list);
// A new channel object: the channel recall would tune.
Structures::TMW_VIRTUAL_CHANNEL* ChannelNavigator_GetRecallChannel(Structures::ChannelNavigator* self);
void ChannelNavigator_SetRecallChannel(Structures::ChannelNavigator* self, int32_t major, int32_t minor);
// A decimal integer: an empty or absent text gives 0, a leading minus sign
// negates, reading stops at the first character that is not a digit.
int32_t ChannelNavigator_ParseNumber(const Core::String* text);

// The navigator's view of the sources (channel_navigator_sources.cpp), as
// the GUI's input-source access reads and sets them.
namespace navsrc {
// 0 when the main window shows the TV tuner, else 1 when the second window does, else -1.
int32_t tv_window(Structures::ChannelNavigator* self);
int32_t main_is_tv(Structures::ChannelNavigator* self);
int32_t pip_is_tv(Structures::ChannelNavigator* self);
int32_t dual_on(Structures::ChannelNavigator* self);
// The dual window off (the flag and mode 0).
void dual_off(Structures::ChannelNavigator* self);
// The main window's current source, read again.
int32_t update_main(Structures::ChannelNavigator* self);
int32_t current_source(int32_t window);
// The main window switched to the TV tuner unless it shows it.
void select_tv(Structures::ChannelNavigator* self);
}  // namespace navsrc
