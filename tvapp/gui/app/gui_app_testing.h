// Test support of the GUI program: what the middleware answers the GUI
// thread (stand-ins in gui_app_testing.cpp, recorded in the step journal),
// and a view the tests put into the root that records every event the
// root's dispatch hands it.
#pragma once

#include <cstdint>
#include <vector>

#include "tvapp/gui/kit/kit_view.h"

namespace guiapptest {

// The main window's source and that source's type, as the middleware
// answers TMW_GetCurrentSource and TMW_GetSourceType.
struct Sources {
  int32_t current = 0;
  uint32_t type = 1;  // the TV tuner
};
extern Sources g_sources;

// A focusable view that takes every event it is handed (handled) and
// keeps it in `seen`, in order; the events stay alive until the next
// collection.
struct Recorder : Core::View {};
extern KitClass RecorderClass;
extern std::vector<XObject*> g_seen;

// A recorder in `root`, focused.
Recorder* add_recorder(Core::Root* root);

}  // namespace guiapptest
