// The GUI program's test support (gui_app_testing.h).
#include "tvapp/gui/app/gui_app_testing.h"

#include "platform/steps/step_journal.h"
#include "platform/testing/standin.h"
#include "tvapp/BCM/bcm.h"
#include "tvapp/TMW/QE/api/tmw_api.h"
#include "tvapp/TMW/QE/api/tmw_api_settings.h"
#include "tvapp/TMW/QE/api/tmw_api_sources.h"
#include "tvapp/graphics/pmcm.h"

namespace guiapptest {

Sources g_sources;
std::vector<XObject*> g_seen;

namespace {
int32_t record(XObject*, XObject* event) {
  g_seen.push_back(event);
  return 1;
}
}  // namespace

KitClass RecorderClass = {"Test::Recorder", &Core::ViewClass, sizeof(Recorder), nullptr, nullptr, nullptr,
                          nullptr,          nullptr,          record,           nullptr, nullptr, nullptr};

Recorder* add_recorder(Core::Root* root) {
  auto* r = static_cast<Recorder*>(kit_new(&RecorderClass, root));
  if (r) {
    r->bounds = {0, 0, 0, 0};
    kit_focus(r);
  }
  return r;
}

}  // namespace guiapptest

using guiapptest::g_sources;

VYR_STANDIN(int32_t, TMW_GetCurrentSource, (int32_t window, int32_t* source)) {
  if (source) *source = g_sources.current;
  return steps::step("TMW_GetCurrentSource", window);
}
VYR_STANDIN(int32_t, TMW_GetSourceType, (uint32_t source, uint32_t* type)) {
  if (type) *type = g_sources.type;
  return steps::step("TMW_GetSourceType", source);
}
VYR_STANDIN(int32_t, TMW_EnableFrontKey, ()) { return steps::step("TMW_EnableFrontKey"); }
VYR_STANDIN(int32_t, TMW_ProcessFactoryCommand, (uint32_t context, BcmFactoryCommand* command)) {
  return steps::step("TMW_ProcessFactoryCommand", context, command->origin, command->code, command->function,
                     command->set, command->value);
}
VYR_STANDIN(int32_t, PMCM_Refresh, ()) { return steps::step("PMCM_Refresh"); }
VYR_STANDIN(int32_t, TMW_Standby, ()) { return steps::step("TMW_Standby"); }
