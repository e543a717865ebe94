// The board's platform controls, beside the factory commands: the factory
// output line, LVDS power, the backlight PWM and the panel's power
// sequencing delays. All of them are SoC register writes through the chip
// library's register access (chip 0).
#pragma once

#include <cstdint>

// ---- Factory output line (SoC pin 7 of 0x9F4 / 0x9F8 / 0xA00) ------------------------

// System property 49: drives the line high (non-zero) or low and keeps the
// level as the factory output flag. 0.
int bcm_factory_SetOutputProperty(uint32_t on);
// Makes the pin a driven output and drives it low (non-zero) or high.
void bcm_factory_SetOutputLine(uint32_t low);
// The line's level: 0 or 0x80.
uint32_t bcm_factory_GetOutputLine();
// The factory output flag: 1 when the line was last driven high by the property.
uint32_t bcm_factory_GetOutputFlag();

// ---- LVDS power and the backlight PWM ----------------------------------------------------

inline constexpr uint32_t kLvdsPowerReg = 0x17A4;   // bit 28
inline constexpr uint32_t kPwmControlReg = 0x179C;  // the duty in the low byte
inline constexpr uint32_t kPwmPeriodReg = 0x17A0;

void bcm_enable_lvdspower(uint32_t on);
// Level 0 to 100: the period for the panel and the duty (inverted when the
// panel's resolution index is 1; at most 210 on panel type 8). Answers the
// control register's value before the change.
uint32_t bcm_backlight_SetPwm(uint32_t level);

// ---- Panel power sequencing delays ---------------------------------------------------------

// Milliseconds, in their default order of use.
struct PanelPowerDelays {
  uint32_t power_to_signal;      // LCD power on to LVDS on
  uint32_t signal_to_backlight;  // LVDS on to backlight on
  uint32_t backlight_off_to_signal_off;
  uint32_t signal_off_to_power_off;
  uint32_t settle;  // after power off
};
static_assert(sizeof(PanelPowerDelays) == 20);

void bcm_panel_GetPowerDelays(uint32_t panel_type, PanelPowerDelays* delays);
// Stores 0 in the word: 0.
int bcm_panel_ClearIdentityWord(uint32_t* word);
