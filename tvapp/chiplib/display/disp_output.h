// The output register routines that the display's mode, output, enable and
// power programming share, the settings kept in NVM, the gamma buffer, and
// the status workers. None keeps state of its own: each works on the
// registers and, where named, on the display's DispState.
#pragma once

#include <cstdint>

#include "tvapp/chiplib/display/hwl_disp.h"
#include "tvapp/chiplib/display/disp_timing.h"

// ---- Output register routines ----------------------------------------------------------

// DAC0_CNTL (source display 1) or DAC1_CNTL: the standard in bits 0-1 and
// the two trims from byte ((standard AND 3) XOR 1) of the trim word.
void Disp_SetDacStandard(uint32_t chip, uint32_t source, uint32_t standard, uint32_t trim);
// 21 on the chips without the digital sync registers, else 0.
int Disp_SetDigitalSyncRanges(DispInstance* instance, uint32_t v_polarity, uint32_t h_polarity, uint32_t h_bit,
                              uint32_t v_start, uint32_t v_width, uint32_t h_start, uint32_t h_width);
int Disp_SetDigitalSyncPolarity(DispInstance* instance, uint32_t v_polarity, uint32_t h_polarity);
int Disp_SetDigitalOutputFlags(DispInstance* instance, uint32_t a, uint32_t b, uint32_t c);
int Disp_GetDigitalOutputFlags(DispInstance* instance, uint32_t* a, uint32_t* b, uint32_t* c);
// Display 1's pixel PLL back to its default: the crystal, divider 88.
void Disp_ResetPixelPll(uint32_t chip);
void Disp_SetDacPower(uint32_t chip, uint32_t display, uint32_t on);
void Disp_SetDacBankPower(uint32_t chip, uint32_t bank, uint32_t on);
// The TV encoder's filter level (0..100): 0, or 0x9000002 in a mode without it.
int Disp_SetFilterLevel(DispInstance* instance, uint32_t level);
// The display block powered down at the last close.
void Disp_PowerDown(DispInstance* instance);
void Disp_SetOutputBlanking(uint32_t chip, uint32_t display, uint32_t enable, uint32_t not_owner);
// Blanks the display's CRTC for a mode change; the mutex release's result.
int Disp_BlankOutput(DispInstance* instance);

// ---- Settings in NVM -----------------------------------------------------------------------

inline constexpr uint32_t kDispNvmSlotsPerDisplay = 16;
constexpr uint32_t DispNvmSlot(uint32_t base, uint32_t display) { return base + kDispNvmSlotsPerDisplay * display; }
// The default DAC settings word of a display.
constexpr uint32_t DispDefaultDacSettings(uint32_t display) { return display == 1 ? 0x88888788u : 0x88889899u; }
// The NVM slot (before the display's offset) of an RGB component (0 green,
// 1 blue, 2 red) of a picture-control slot (0 for slot 1).
uint32_t Disp_RgbNvmBase(uint32_t slot_index, uint32_t component);

// Fills the state from the store (first open); 0.
int Disp_LoadSettings(DispInstance* instance);
int Disp_SaveSettings(DispInstance* instance, uint32_t control, uint32_t slots, uint32_t defaults);

// ---- Gamma ------------------------------------------------------------------------------------

inline constexpr uint32_t kDispGammaBufferBytes = 0x9000;
inline constexpr uint32_t kDispGammaSlotBytes = 6144;  // three components of 1024 16-bit entries
inline constexpr uint32_t kDispGammaSlotEntries = 3 * kDispGammaEntries;
// Table type -> slot: 1 -> 5, 2 -> 0, 3 -> 1, 4 -> 2, 5 -> 3, 6 -> 4.
constexpr int DispGammaSlotOf(uint32_t type) {
  return type == 1 ? 5 : (type >= 2 && type <= 6) ? static_cast<int>(type) - 2 : -1;
}
// The pseudo-random test values of slot 2.
void Disp_FillGammaTestValues(uint16_t* entries, uint32_t count);
// Display 1's first open: the buffer is allocated and its fixed slots
// filled; 0, or 9 when it cannot be allocated. A later process shares it.
int Disp_AllocGammaBuffer(DispInstance* instance);
int Disp_ShareGammaBuffer(DispInstance* instance);
// This process's share of the buffer goes (the last share frees it).
void Disp_ReleaseGammaBuffer(DispInstance* instance);

// ---- Status ---------------------------------------------------------------------------------

// Refresh rate of a DTO-divided pixel PLL over the CRTC totals (double
// precision, stored as a float), doubled for an interlaced mode.
float Disp_RefreshRate(uint32_t pll_hz, uint32_t denominator, uint32_t increment, uint32_t correction,
                       uint32_t h_total, uint32_t v_total, bool interlaced);
int Disp_GetCrtcSettings(DispInstance* instance, uint32_t* record8);
int Disp_GetScanPosition(DispInstance* instance, DispScanPosition* position);
void Disp_ReadCrtc0(uint32_t device, DispCrtc0Readback* out);
int Disp_Reserved();

// ---- Steps of the output programming, built with it ----------------------------------------------

// The output path's register default, before the first open's state is
// made, and the output path of the display programmed for it.
int Disp_SetOutputPathDefault(DispInstance* instance);
int Disp_SetupOutputPath(DispInstance* instance);
// The display block powered up with its output idle (first open).
int Disp_PowerUpOutputs(DispInstance* instance);
int Disp_SetEnableOutput(DispInstance* instance, uint32_t enable);
// Programs the gamma loader with a table's video-memory offset (and the
// state's blender): 26 while the display timing is not running.
int Disp_StartGammaLoad(DispInstance* instance, uint32_t table_offset);
// Drops the process's VBI insertion queues at its last close of the display.
int Disp_ReleaseVbiQueues(DispInstance* instance);
// The mode change: a mode value (or mode word) and the caller's request
// (may be null).
int Disp_SetModeWorker(DispInstance* instance, uint32_t mode, DispModeRequest* request);
// The DAC channel multiplexer: for the channels of the mask, the source
// nibbles of `sources`, the flag bits of `flags`, and the top bit.
int Disp_SetDacMux(uint32_t chip, uint32_t mask, uint32_t sources, uint32_t flags, uint32_t top);
// Rebuilds the colour converters of a display's slots (selector 1 to 8).
int Disp_ApplyColourConversion(DispInstance* instance, uint32_t selector);
