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

void MainApp_SetupWizard_SetStep(MainApp::SetupWizard* self, int32_t step);
void MainApp_SetupWizard_LoadStep(MainApp::SetupWizard* self);
int32_t MainApp_SetupWizard_OnFocusChanged(XObject* self, uint8_t focused);
int32_t MainApp_SetupWizard_HandleEvent(XObject* self, XObject* event);
void MainApp_SetupWizard_OnDialogClosed(XObject* self, XObject* sender);

void MainApp_WizardData_SetLanguage(MainApp::WizardData* self, int32_t n);
// Stores the zone, then sets the middleware's zone (the same index) with its
// current daylight-saving flag; a refused zone is logged and the stored
// zone goes back to what it was.
void MainApp_WizardData_SetTimeZone(MainApp::WizardData* self, int32_t n);
// The stored zone, 0 to kWizardTimeZones - 1; anything else (nothing stored too) is 0.
int32_t MainApp_WizardData_GetTimeZone(MainApp::WizardData* self);
// The antenna (0) or cable (1) answer, kept in the record and the store, so
// a setup resumed at the scan scans the input chosen before the restart;
// with nothing stored the record's answer (1 at Init).
void MainApp_WizardData_SetRFInput(MainApp::WizardData* self, int32_t input);
int32_t MainApp_WizardData_GetRFInput(MainApp::WizardData* self);
void MainApp_WizardData_SetDaylightSaving(MainApp::WizardData* self, uint8_t flag);
bool MainApp_WizardData_GetDaylightSaving(MainApp::WizardData* self);
