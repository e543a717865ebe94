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

// ---- Run-in picture ---------------------------------------------------------------------

// Thread body of the run-in colour cycle (bcm_runin_Start starts it).
void* bcm_runin_task(void* arg);

// ---- Board start-up's later steps -----------------------------------------------------
//
// What BCM_Init, BCM_Terminate and the constructor and destructor start and
// end of the parts still to come. Each answers 0.

int32_t bcm_dest_Init();      // destinations: path 0 main video and speakers
int32_t bcm_dtt_init();       // tuning data, and the tuning server when the set has a network
int32_t bcm_storage_Init();   // property storage
int32_t bcm_storage_Save();   // writes the board settings record
int32_t bcm_headphone_Init(); // the headphone detection
int32_t bcm_monitor_start();  // the monitor, idle and dynamic-backlight threads
int32_t bcm_monitor_stop();   // ends the monitor thread
int32_t usb_msd_Init();       // USB mass storage (constructor)
int32_t usb_msd_Terminate();  // (destructor)

// ---- Properties and picture values ---------------------------------------------------

// The path property of the stored backlight level, until the property ids
// are built.
inline constexpr uint32_t KOVA_PROP_VIDEO_BACKLIGHT = 36;

// Applies one stored path property to the hardware: 0, 2 or 3.
int32_t bcm_property_path_Apply(uint32_t path, uint32_t id);
// A stored path property: 0 with the value, or 2.
int32_t bcm_path_storage_Get(uint32_t path, uint32_t id, int32_t* value);
// Picture value 0 hue, 1 contrast, 2 saturation, 3 brightness, 4 backlight,
// 5 sharpness of a path, from its logical value.
int32_t bcm_video_ApplyPictureValue(uint32_t path, uint32_t type, int32_t value);

// ---- HDMI input ----------------------------------------------------------------------------

// 1 for a DVI source or a receiver without power, 0 for HDMI.
int32_t HDMI_IsDVI();
// The receiver's video report as a video record: 0.
int32_t HDMI_GetInputVideoSignalInfo(VideoSignalInfo* info);
// The receiver's audio report as an audio record: 1 when its further
// word is 1, else 0.
int32_t HDMI_GetInputAudioSignalInfo(AudioSignalInfo* info);

// ---- VGA input -----------------------------------------------------------------------------

// The VGA decoder's mode as a video record.
void VGA_GetInputVideoSignalInfo(VideoSignalInfo* info);

// ---- HDMI input (the receiver's side of source switching) -------------------------------------

int32_t bcm_hdmi_Open();
int32_t bcm_hdmi_Close();
// Selects receiver port 2, 3 or 4.
int32_t HDMI_SetSource(uint32_t port);
// Drops the HDMI input.
int32_t bcm_hdmi_disable();
// 1 locked, 0 not.
int32_t HDMI_GetLockStatus();
// A port line (ports 2-4) through the standby micro-controller.
int32_t bcm_hdmi_SetPortLine(uint32_t port, uint32_t value);

// ---- VGA input (continued) ----------------------------------------------------------------------

// 1 when the VGA input has a signal, else 0.
int32_t vga_GetLockStatus();
void vga_Init();
void vga_Terminate();

// ---- Destinations -------------------------------------------------------------------------------

// The path that has the audio focus: path 0 until the destinations move it.
uint32_t bcm_dest_GetAudioFocusPath();

// ---- Sources, paths and routing ---------------------------------------------------------
// The entries of bcm.h's block "Sources, paths and routing" are empty steps.
// Behind BCM_GetNumSources and BCM_GetInputConfig stands a host table of
// the board's sources that a test sets (empty at first): the count is the
// table's size and each source's configuration is its entry (a source past
// the table answers 2 with the record cleared). Scripted results and
// outputs land over what the table gives.
void bcm_pending_set_sources(const InputConfig* configs, uint32_t count);
void bcm_pending_reset_sources();

