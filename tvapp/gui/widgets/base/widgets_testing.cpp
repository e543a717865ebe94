// The widget tests' root, and what their board answers for the set's
// neighbours: the middleware's standby request that the root makes on a
// standby event (recorded, the middleware not asked) and board control's
// output configuration for the composition manager.
#include "tvapp/gui/widgets/base/widgets_testing.h"

#include <cstdio>

#include "platform/steps/step_journal.h"
#include "platform/testing/standin.h"
#include "tvapp/BCM/bcm.h"
#include "tvapp/BCM/base/bcm_records.h"
#include "tvapp/TMW/QE/api/tmw_api.h"
#include "tvapp/gui/app/gui_events.h"

VYR_STANDIN(int32_t, TMW_Standby, ()) { return steps::step("TMW_Standby"); }

// The output configuration as board control answers it: 16:9.
VYR_STANDIN(int32_t, BCM_GetOutputConfig, (uint32_t destinations, BcmOutputConfig* config)) {
  if (config != nullptr) config->AspectRatio = 3;
  return steps::step("BCM_GetOutputConfig", destinations);
}

namespace {

int32_t test_root_handle(XObject*, XObject* event) {
  steps::step("MainApp::Root::HandleEvent", event);
  if (!kit_is(event, &Events::StandbyEventClass)) return 0;
  std::fflush(stdout);
  TMW_Standby();
  return 1;
}

}  // namespace

namespace widgettest {

KitClass TestRootClass = widget_class<KitClass>("test::Root", &Core::RootClass, sizeof(Core::Root),
                                                [](KitClass& c) { c.HandleEvent = test_root_handle; });

}  // namespace widgettest
