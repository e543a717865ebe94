// Services of board control that other units build in their own files as
// they come. Until then each is an empty step, all of them here in
// bcm_pending.cpp: building a service means deleting its entry there (and
// its declaration here, when the service declares it in its own header)
// and implementing it in its own file.
//
// Every empty step records its name and argument words in the journal of
// empty steps (platform/steps/step_journal.h) and answers what a test has
// scripted for it, else 0.
#pragma once

#include <cstdint>

#include "tvapp/BCM/bcm.h"
#include "tvapp/BCM/bcm_records.h"

// ---- USB media -----------------------------------------------------------------------

// present = 1 when board control holds a mounted USB partition with that
// media id, else 0; answers 0.
int BCM_IsMediaIdPresent(int32_t media_id, int32_t* present);

// Host stand-in for the USB mounts behind BCM_IsMediaIdPresent: every media
// id counts as mounted until a test pulls it. Pulling and putting back act
// on one id; reset puts every id back.
void bcm_pending_set_media_present(int32_t media_id, bool present);
void bcm_pending_reset_media();

// ---- Board debug console ----------------------------------------------------------------

// Interprets a console text: 0 when it was a board command, 1 when not.
// Until the console is built no text is one: the step answers 1 unless a
// test scripts it.
int dbg_UserEvent(const char* text);

// ---- Board start-up's later steps -----------------------------------------------------
//
// What BCM_Init, BCM_Terminate and the constructor and destructor start and
// end of the parts still to come. Each answers 0.

int32_t bcm_monitor_start();  // the monitor, idle and dynamic-backlight threads
int32_t bcm_monitor_stop();   // ends the monitor thread
int32_t usb_msd_Init();       // USB mass storage (constructor)
int32_t usb_msd_Terminate();  // (destructor)

// ---- Picture and sound application --------------------------------------------------
// What the property dispatcher and the picture controls call of the parts
// still to come. Each answers 0.

int32_t bcm_superdcr_Enable(uint32_t path, int32_t enable);  // dynamic backlight
// The user backlight levels the dynamic backlight starts from: the level
// mapped through the tuning curve and the plain logical level.
void bcm_superdcr_SetUserLevels(float mapped, float plain);
// Whether the dynamic backlight runs (then it sets the backlight itself);
// false until it is built, unless a test scripts it.
bool bcm_superdcr_IsEnabled();

// ---- VGA input: start and end ------------------------------------------------------------

void vga_Init();
void vga_Terminate();
