// The application root's services still to come (see guiapp_pending.h).
#include "tvapp/gui/app/guiapp_pending.h"

#include <cstdio>

#include "platform/steps/step_journal.h"
#include "tvapp/TMW/QE/api/tmw_api.h"
#include "tvapp/gui/app/gui_events.h"

using steps::step;

namespace {

int32_t plain_root_handle(XObject*, XObject* event) {
  step("MainApp::Root::HandleEvent", event);
  if (!kit_is(event, &Events::StandbyEventClass)) return 0;
  std::fflush(stdout);
  TMW_Standby();
  return 1;
}

}  // namespace

KitClass GuiPlainRootClass = {"GuiApp::PlainRoot",
                              &Core::RootClass,
                              sizeof(Core::Root),
                              nullptr,
                              nullptr,
                              nullptr,
                              nullptr,
                              nullptr,
                              plain_root_handle,
                              nullptr,
                              nullptr,
                              nullptr};

int32_t MainApp_Root_IsAnimating() { return step("MainApp::Root::IsAnimating"); }
int32_t MainApp_Root_IsGuiShown() { return step("MainApp::Root::IsGuiShown"); }
void MainApp_Root_OnSwitchChanged() { step("MainApp::Root::OnSwitchChanged"); }
