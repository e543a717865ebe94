// The monitor thread (USB storage and the headphone jack, once a second
// after a 5-second start delay), the idle thread, and the dynamic
// backlight ("Super DCR"): it follows the main picture's average level
// through a brightness curve and sets the backlight from it, and after a
// long dark scene on a locked signal dims the backlight to 0. It runs only
// while the picture controls enable it; they keep the user's backlight
// levels here.
#pragma once

#include <cstdint>

// Creates the dynamic backlight's gate event, then starts the monitor
// (priority code 0x800000), idle (0x400000) and dynamic-backlight (0x800000)
// threads. 0.
int32_t bcm_monitor_start();
// Ends the monitor thread (it clears the stop flag on its way out). 0.
int32_t bcm_monitor_stop();

// Switches the dynamic backlight of the main path: on only for a non-zero
// `enable` and an input of the standard or high-definition colour group;
// off restores the user's level 80 ms later. Another path: nothing. 0.
int32_t bcm_superdcr_Enable(uint32_t path, int32_t enable);
// 1 while the dynamic backlight runs (the picture controls then leave the
// backlight level to it).
bool bcm_superdcr_IsEnabled();
// The user's backlight levels as the picture controls computed them: the
// curve-mapped level (percent, used for the dynamic backlight and for
// panel types 5 to 9) and the plain one (the other panels). 100 at start.
void bcm_superdcr_SetUserLevels(float curve_mapped, float plain);

// ---- One pass of the dynamic backlight --------------------------------------------------
// The thread gathers what a pass needs and applies what it answers; the
// pass itself is here for the thread and the tests.

struct DcrInputs {
  uint32_t apl;          // average picture level of the main path (0..1023)
  uint32_t main_locked;  // the main path's last polled lock status
  uint32_t last_locked;  // the last lock status of any path
  int32_t main_source;   // the main path's source (0 the tuner)
  int64_t wall_seconds;  // the wall clock in whole seconds
};

// The brightness curve: the backlight percentage for an average picture level.
float bcm_superdcr_Curve(uint32_t apl);
// One pass: true with the level to apply when it changed.
bool bcm_superdcr_Pass(const DcrInputs& in, float* level);

// The pass's counters (tests).
struct DcrCounters {
  int32_t dark_seconds;
  int32_t deep_seconds;
  int32_t holdoff;
  uint32_t last_level;
};
DcrCounters bcm_superdcr_HostCounters();
// Host: ends the monitor and the dynamic backlight's thread and deletes its
// gate (before the board powers off).
void bcm_monitor_HostEnd();
// Host: everything as at the start of the program (tests).
void bcm_monitor_HostForget();
// Host: the dynamic backlight's thread, or null (tests). Its stop hook in
// the board's chip context ends it at the chip's last close in the process.
void* bcm_superdcr_HostTask();
