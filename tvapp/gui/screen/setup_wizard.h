// The first-time setup wizard `MainApp::SetupWizard` and its answers
// `MainApp::WizardData` (records in ../app/main_screen.h): one setup dialog
// per step 1-8, shown each time the wizard gains the focus; step 9 ends the
// setup. Every step and answer is saved in the settings store at once, so a
// setup cut short by a power loss resumes at its step. GUI thread only.
#pragma once

#include <cstdint>

#include "tvapp/gui/app/main_screen.h"

namespace MainApp {
extern KitClass SetupWizardClass;
extern KitClass WizardDataClass;
}  // namespace MainApp

inline constexpr int32_t kWizardLastStep = 9;
// The time zones the wizard offers: indexes 0 to 8, the middleware's own.
inline constexpr int32_t kWizardTimeZones = 9;
inline constexpr KitRect kWizardDialogBounds{220, 105, 740, 435};
inline constexpr KitRect kWizardScanBounds{205, 70, 755, 470};
