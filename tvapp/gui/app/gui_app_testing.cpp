// The GUI program's test support (gui_app_testing.h).
#include "tvapp/gui/app/gui_app_testing.h"

#include "platform/steps/step_journal.h"
#include "platform/testing/standin.h"
#include "tvapp/BCM/bcm.h"
#include "tvapp/TMW/QE/api/tmw_api.h"
#include "tvapp/TMW/QE/api/tmw_api_settings.h"
#include "tvapp/TMW/QE/api/tmw_api_sources.h"
#include "tvapp/TMW/QE/api/tmw_api_system.h"
#include "tvapp/TMW/QE/api/tmw_api_tuning.h"
#include "tvapp/graphics/pmcm.h"

namespace guiapptest {

Sources g_sources;
std::vector<ChannelNumber> g_channels;
uint32_t g_settings_found = 0;
std::vector<XObject*> g_seen;

namespace {
// Keeps the pointer, not a copy, and ignores which view was called, so several recorders share one
// list in order of arrival.
int32_t record(XObject*, XObject* event) {
  g_seen.push_back(event);
  return 1;
}
}  // namespace

KitClass RecorderClass = widget_class<KitClass>("Test::Recorder", &Core::ViewClass, sizeof(Recorder),
                                                [](KitClass& c) { c.HandleEvent = record; });

Recorder* add_recorder(Core::Root* root) {
  auto* r = static_cast<Recorder*>(kit_new(&RecorderClass, root));
  if (r) {
    // The empty rectangle covers no area, so the recorder relies on the focus set next to be
    // handed events.
    r->bounds = {0, 0, 0, 0};
    kit_focus(r);
  }
  return r;
}

}  // namespace guiapptest

using guiapptest::g_channels;
using guiapptest::g_sources;

// Any window other than 0 gets `pip`. The output is filled before the step's result is known, so a
// nonzero result still comes with a source.
VYR_STANDIN(int32_t, TMW_GetCurrentSource, (int32_t window, int32_t* source)) {
  if (source) *source = window == 0 ? g_sources.current : g_sources.pip;
  return steps::step("TMW_GetCurrentSource", window);
}
VYR_STANDIN(int32_t, TMW_GetSourceType, (uint32_t source, uint32_t* type)) {
  // With types {1, 3} and count 3, source 1 gives 3, source 2 falls back to `type`, and source 3
  // returns 2 with `*type` untouched. With `types` empty, `count` is not checked.
  if (!g_sources.types.empty() && source >= g_sources.count) {
    steps::step("TMW_GetSourceType", source);
    return 2;
  }
  if (type) *type = source < g_sources.types.size() ? g_sources.types[source] : g_sources.type;
  return steps::step("TMW_GetSourceType", source);
}
VYR_STANDIN(int32_t, TMW_GetNumSources, (uint32_t* count)) {
  if (count) *count = g_sources.count;
  return steps::step("TMW_GetNumSources");
}
// Leaves `g_sources.current` and `pip` alone, so TMW_GetCurrentSource keeps its answer until the
// test changes them.
VYR_STANDIN(int32_t, TMW_SetSource, (int32_t window, int32_t source)) { return steps::step("TMW_SetSource", window, source); }
VYR_STANDIN(int32_t, TMW_GetDualWindow, (uint32_t* mode)) {
  if (mode) *mode = g_sources.dual;
  return steps::step("TMW_GetDualWindow");
}
VYR_STANDIN(int32_t, TMW_SetDualWindow, (uint32_t mode)) {
  const int32_t r = steps::step("TMW_SetDualWindow", mode);
  // The mode is kept only if neither the step nor `dual_refused` objects; the step's code wins
  // when both do.
  if (r == 0 && g_sources.dual_refused == 0) g_sources.dual = mode;
  return r != 0 ? r : g_sources.dual_refused;
}
VYR_STANDIN(int32_t, TMW_GetSourceAvailability, (int32_t window, int32_t source, uint32_t* allowed)) {
  if (allowed) *allowed = g_sources.available;
  return steps::step("TMW_GetSourceAvailability", window, source);
}
VYR_STANDIN(int32_t, TMW_GetNextChannel,
            (uint32_t ring, int32_t major, int32_t minor, CmChannelKey* next, uint32_t property_mask,
             uint32_t property_values, uint32_t option)) {
  const int32_t r = steps::step("TMW_GetNextChannel", ring, major, minor, property_mask, property_values, option);
  // Set before any return, so every failure leaves {-2, -2} instead of a stale channel.
  if (next) *next = {-2, -2};
  if (r != 0) return r;
  size_t at = 0;
  // With channels 2-1 and 4-1, (-1, -1) gives 2-1, 2-1 gives 4-1, and 4-1 gives 8, as does a
  // channel not in the map. The first match counts, so a duplicated channel would send the walk
  // back to its first successor.
  if (major != -1 || minor != -1) {
    while (at < g_channels.size() && (g_channels[at].major != major || g_channels[at].minor != minor)) ++at;
    ++at;
  }
  if (at >= g_channels.size()) return 8;
  if (next) *next = {g_channels[at].major, g_channels[at].minor};
  return 0;
}
VYR_STANDIN(int32_t, TMW_SetChannel, (int32_t window, int32_t major, int32_t minor)) {
  const int32_t r = steps::step("TMW_SetChannel", window, major, minor);
  // A nonzero step result takes precedence over the map lookup.
  if (r != 0) return r;
  for (const auto& c : g_channels) {
    if (c.major == major && c.minor == minor) return 0;
  }
  return 8;
}
VYR_STANDIN(int32_t, TMW_GetStoredSettingsFound, (uint32_t* found)) {
  if (found) *found = guiapptest::g_settings_found;
  return steps::step("TMW_GetStoredSettingsFound");
}
VYR_STANDIN(int32_t, TMW_ResetAllSettings, ()) { return steps::step("TMW_ResetAllSettings"); }
VYR_STANDIN(int32_t, TMW_NextDisplayMode, ()) { return steps::step("TMW_NextDisplayMode"); }
VYR_STANDIN(int32_t, TMW_SetPathProperty, (int32_t window, uint32_t property, int32_t value)) {
  return steps::step("TMW_SetPathProperty", window, property, value);
}
VYR_STANDIN(int32_t, TMW_EnableFrontKey, ()) { return steps::step("TMW_EnableFrontKey"); }
VYR_STANDIN(int32_t, TMW_ProcessFactoryCommand, (uint32_t context, BcmFactoryCommand* command)) {
  // Reads the fields through `command`, which must not be null; the step gets their values, not
  // the pointer.
  return steps::step("TMW_ProcessFactoryCommand", context, command->origin, command->code, command->function,
                     command->set, command->value);
}
VYR_STANDIN(int32_t, PMCM_Refresh, ()) { return steps::step("PMCM_Refresh"); }
VYR_STANDIN(int32_t, TMW_Standby, ()) { return steps::step("TMW_Standby"); }
