// What the GUI application core calls of the application root, which is
// built later: until then the GUI thread's root is the kit's root with the
// one duty the application root takes over (a standby event asks the
// middleware for standby), and the root's queries and its display-mode
// switch are empty steps kept in guiapp_pending.cpp. Each step records its
// call in the journal of empty steps (platform/steps/step_journal.h) and
// answers what a test scripts, else 0. Building a service moves it from
// there into its own file.
#pragma once

#include <cstdint>

#include "tvapp/gui/app/gui_program.h"
#include "tvapp/gui/kit/kit_view.h"

// The root's class: `Core::Root` with a HandleEvent that answers an
// `Events::StandbyEvent` with TMW_Standby.
extern KitClass GuiPlainRootClass;

// The root's queries the GUI loop asks every pass (step names
// "MainApp::Root::IsAnimating", "MainApp::Root::IsGuiShown"): non-zero for yes.
int32_t MainApp_Root_IsAnimating();
int32_t MainApp_Root_IsGuiShown();
// The display-mode switch key (step "MainApp::Root::OnSwitchChanged").
void MainApp_Root_OnSwitchChanged();
