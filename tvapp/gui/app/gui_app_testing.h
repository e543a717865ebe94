// Test support of the GUI program: what the middleware answers the GUI
// thread (stand-ins in gui_app_testing.cpp, recorded in the step journal),
// and a view the tests put into the root that records every event the
// root's dispatch hands it.
#pragma once

#include <cstdint>
#include <vector>

#include "tvapp/gui/kit/kit_view.h"

namespace guiapptest {

// The sources as the middleware answers TMW_GetCurrentSource (window 0
// `current`, window 1 `pip`), TMW_GetSourceType (`types` by index, `type`
// for an index past them; 2 for one not below `count` when `types` is
// given), TMW_GetNumSources, TMW_GetDualWindow and TMW_SetDualWindow (which
// takes the mode unless `dual_refused`), and TMW_GetSourceAvailability.
struct Sources {
  int32_t current = 0;
  uint32_t type = 1;  // the TV tuner
  int32_t pip = 0;
  std::vector<uint32_t> types;
  uint32_t count = 0;
  uint32_t dual = 0;
  int32_t dual_refused = 0;
  uint32_t available = 1;
};
extern Sources g_sources;

// The channel map as TMW_GetNextChannel walks it from (-1, -1) (8 when it
// is empty or nothing follows) and TMW_SetChannel finds a channel in it
// (8 when it is not there).
struct ChannelNumber {
  int32_t major, minor;
};
extern std::vector<ChannelNumber> g_channels;

// What TMW_GetStoredSettingsFound hands out: 1 when the middleware found its
// settings stored (a set started before), 0 on a first start.
extern uint32_t g_settings_found;

// A focusable view that takes every event it is handed (handled) and
// keeps it in `seen`, in order; the events stay alive until the next
// collection.
struct Recorder : Core::View {};
extern KitClass RecorderClass;
extern std::vector<XObject*> g_seen;

// A recorder in `root`, focused.
Recorder* add_recorder(Core::Root* root);

}  // namespace guiapptest
