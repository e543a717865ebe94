// The LCD panel: its identity from the flash variables ("ptyp", "pcfg",
// "lvdsswap", "lvdseven"), its three controls (LCD power on GPIO 14 pin 2,
// the LVDS signal and the backlight lamp with its PWM level), switched in
// the panel type's own order and delays under the panel mutex, the panel
// block of the output configuration, and the USB media hot-plug event.
//
// Panel types: 0 "CMO", 1 "AUO", 2 "LG", 3 "S50HW", 4 "SONY", 5 "LG_32_60",
// 6 "LG_37_60", 7 "LG_42_60", 8 "LG_42_120", 9 "LG_47_120", 10 "CMO_32_60",
// 11 "CMO_37_60", 12 "CMO_42_60", 13 "CMO_42_120", 14 "CMO_47_120",
// 15 "AUO_32_60" (0 also for an unknown or missing "ptyp").
#pragma once

#include <cstdint>

#include "tvapp/BCM/base/bcm_records.h"

inline constexpr uint32_t kPanelTypeCount = 16;
inline constexpr uint32_t kPanelTimingWords = 15;

// The identity, then the panel off: the set starts dark.
void bcm_panel_Init();
// The power sequence of the panel type (under the panel mutex; it sleeps
// less than a second while holding it).
void bcm_panel_SetPower(uint32_t on);
// Releases the panel mutex.
void bcm_panel_Terminate();

void bcm_enable_lcdpower(uint32_t on);
void bcm_enable_backlight(uint32_t on);
void bcm_panel_SetLvdsPower(uint32_t on);
// 0.0 to 100.0 (values beyond are held to the ends); the integer part
// becomes the PWM level.
void bcm_SetBacklightLevel(float level);
// 1 locks the panel mutex without a time-out, 0 unlocks it.
void bcm_panel_Lock(uint32_t lock);

// Writes the panel block of the output configuration.
void bcm_panel_FillOutputConfig(BcmOutputConfig* config);
// The mode line (GPIO 14 pin 7): low for on.
void bcm_panel_SetModeLine(uint32_t on);

uint32_t bcm_panel_GetType();
uint32_t bcm_panel_GetResolutionIndex();  // 1
uint32_t bcm_panel_IsBacklightOn();
// *answer := 1 for the 120 Hz LG panels (types 8 and 9), else 0.
void bcm_panel_IsLgHighRate(uint32_t* answer);
// The "ptyp" text (at most 19 characters), or "UNKNOW" when it cannot be
// read; answers the read's result. `text` holds at least 20 bytes.
int32_t bcm_panel_GetTypeName(char* text);

// The panel's identity words (tests and the console).
uint32_t bcm_panel_GetConfig();
uint32_t bcm_panel_GetLvdsSwap();
uint32_t bcm_panel_GetLvdsEven();
uint32_t bcm_panel_GetTimingIndex();

// Posts BCM_EVENT_MEDIA_STATUS_CHANGED with the media status record (the
// mount point cut to 80 characters).
void bcm_media_StatusChanged(int32_t media_type, int32_t media_id, int32_t status, const char* mount_point);

// Host: sets the panel type alone, as if read at start (tests of the users
// of the type).
void bcm_panel_HostSetType(uint32_t type);
// Host: the identity, the GPIO handles and the backlight state as at the
// start of the program (tests).
void bcm_panel_HostForget();
