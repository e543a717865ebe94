// The output register routines that the display's mode, output, enable and
// power programming share, the settings kept in NVM, the gamma buffer, and
// the status workers. None keeps state of its own: each works on the
// registers and, where named, on the display's DispState.
#pragma once

#include <cstdint>
#include <cstdio>

#include "tvapp/chiplib/display/base/hwl_disp.h"
#include "tvapp/chiplib/display/base/disp_timing.h"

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
float Disp_RefreshRate(uint32_t pll_hz, uint32_t denominator, uint32_t increment, uint32_t correction, uint32_t h_total,
                       uint32_t v_total, bool interlaced);
int Disp_GetCrtcSettings(DispInstance* instance, uint32_t* record8);
int Disp_GetScanPosition(DispInstance* instance, DispScanPosition* position);
void Disp_ReadCrtc0(uint32_t device, DispCrtc0Readback* out);
int Disp_Reserved();

// ---- Output-mode programming -------------------------------------------------------------
//
// One routine per mode kind sets the pixel clock, builds the mode's timing
// record, programs the CRTC of the display and the kind's output stage and
// stores the resulting output-format word. Each takes the display mutex
// itself once the pixel PLL is set; callers must not hold it. The 656 and
// panel routines (hwl_disp.h) take the caller's request.

int Disp_SetModeTvEncoder(DispInstance* instance, uint32_t mode);
int Disp_SetModeHd(DispInstance* instance, uint32_t mode);
int Disp_SetModePs2(DispInstance* instance, uint32_t mode);
// Without pixel doubling, with the clocks programmed.
int Disp_SetMode656Default(DispInstance* instance, uint32_t mode, DispModeRequest* request);
int Disp_SetModeDviDefault(DispInstance* instance, uint32_t mode, DispModeRequest* request);
// The digital-output block: loaded from the timing's port settings and
// CRTC words, then written to the port's registers (chip 0).
void Disp_LoadDigitalOutput(DispTiming* timing);
void Disp_ProgramDigitalOutput(const DispTiming* timing);
// Test entries of the 656 port: the enable alone, and its status.
void Disp_DigitalOutputOn(DispTiming* timing);
void Disp_DigitalOutputOff(DispTiming* timing);
struct DispDigitalStatus {
  uint32_t Ccir656En;
  uint32_t Ccir656Mode;
  uint32_t DigClkPattern;
};
// Fills the record from the port's control register; the pattern.
uint32_t Disp_GetDigitalOutputStatus(DispDigitalStatus* status);
void DispDigitalCntl(FILE* stream, const DispDigitalStatus* status);
// 0 (display 1's step before a mode change); the dual-view helper of the
// output programming answers 21.
int Disp_PrepareModeChange(DispInstance* instance);
int Disp_DualViewHelper(DispInstance* instance);

// ---- Output format, DAC routing, enable and power ----------------------------------------------

// The DAC channel multiplexer (channels 0 to 6): for the channels of the
// mask, the source nibbles of `sources`, the flag bits of `flags`, and the
// top bit. Under the chip-wide register lock, not the display mutex.
int Disp_SetDacMux(uint32_t chip, uint32_t mask, uint32_t sources, uint32_t flags, uint32_t top);
// A caller's routing: the multiplexer's enable (bit 28), the back end's
// bit 24, the channels, and a {source, flag} pair for each channel.
struct DispDacPair {
  uint32_t source;
  uint32_t flag;
};
struct DispDacRouting {
  uint32_t mux_enable;
  uint32_t backend_flag;
  uint32_t mask;
  const DispDacPair* channel[7];
};
static_assert(sizeof(DispDacRouting) == 40 && offsetof(DispDacRouting, channel) == 12);
// Modes of kinds 1 to 5 only (0x9000002); 1 for a missing record or pair.
int Disp_SetDacRouting(DispInstance* instance, const DispDacRouting* routing);
// Gives the shared DAC channels to display 1 or 2 (8 for another value).
int Disp_AssignDacs(DispInstance* instance, uint32_t display);
// The display block powered up with its output idle (first open);
// 0x9000006 on display 2 while display 1 drives all three TV outputs.
int Disp_PowerUpOutputs(DispInstance* instance);
// Display 1 driving the TV-encoder outputs (on), or giving them back.
int Disp_SetTvOutputsOnPrimary(DispInstance* instance, uint32_t on);
// The output-format word: checked against the mode's flags, the DAC
// channels powered and routed for it, a 656 or panel mode re-run with the
// live timing; 0x9000002 for a format the mode does not carry.
int Disp_SetOutputFormat(DispInstance* instance, uint32_t format);
int Disp_SetEnableOutput(DispInstance* instance, uint32_t enable);
// 1 power down, 2 power up (any other value: as up without the mark).
int Disp_SetPowerState(DispInstance* instance, uint32_t state);
// Single-register helpers of the mode change.
void Disp_ClearFlatPanelStart(uint32_t chip);
void Disp_SetBackendSelect(uint32_t chip, uint32_t on);
void Disp_SetBackendMode(uint32_t chip, uint32_t on);
// The TV encoder's fixed register set after a 525-line mode.
void Disp_LoadNtscEncoderDefaults(uint32_t chip);
// Two helpers that nothing calls: the panel output's start bits, and every
// DAC channel powered down.
void Disp_SetFlatPanelStart(uint32_t chip);
void Disp_PowerDownDacChannels(uint32_t chip);

// ---- Timing read-back, gamma load window, register dump ------------------------------------------

// The live timing as the kind-7 block (15 words; the last is not written)
// or the kind-6 block (18 words) of a mode request; the read-back's error.
int Disp_GetDviModeTiming(DispInstance* instance, uint32_t* block);
int Disp_Get656ModeTiming(DispInstance* instance, uint32_t* block);
// The kind-6 block's port words, and with `timing` set its timing words
// and the state's DTO preset and post-divider word as well.
int Disp_Read656Timing(DispInstance* instance, uint32_t* block, uint32_t timing);
// The gamma entries that fit into one vertical blank of the timing, for an
// XCLK and a loader of `clocks` clocks an entry; 26 when the timing cannot
// be used (no pixel clock, a vertical total of -1).
int Disp_GammaLoadEntries(const DispCrtcInfo* timing, uint32_t xclk, uint32_t clocks, uint32_t* entries);
// Programs the gamma loader with a table's video-memory offset (and the
// state's blender): the read-back's error, 26 while the timing is unusable.
int Disp_StartGammaLoad(DispInstance* instance, uint32_t table_offset);
// The CRTC, DTO, encoder and DAC registers of chip 0 on the console; 0.
int Disp_DumpCrtcRegisters();

// ---- The mode change --------------------------------------------------------------------------

// A mode value (or mode word) and the caller's request (may be null).
int Disp_SetModeWorker(DispInstance* instance, uint32_t mode, DispModeRequest* request);

// ---- Steps of the display's later work (empty steps for now) ---------------------------------------

// The output path's register default, before the first open's state is
// made, and the output path of the display programmed for it.
int Disp_SetOutputPathDefault(DispInstance* instance);
int Disp_SetupOutputPath(DispInstance* instance);
// Drops the process's VBI insertion queues at its last close of the display.
int Disp_ReleaseVbiQueues(DispInstance* instance);
// The VBI line geometry of a mode into the state (pass-through off).
int Disp_LoadVbiLineConfig(DispInstance* instance, uint32_t mode);
// The default colour converter of an overlay newly connected to the display.
int Disp_SelectDefaultConverter(DispInstance* instance, uint32_t overlay);
// One item of a connected image-correction instance's picture settings
// (instance index 0 or 1) read, changed and written back: the background
// colour (item mask 0x10) or the black level (0x800).
int Disp_SetIcPictureItem(HwlProcessContext* context, uint32_t ic_index, uint32_t item, uint32_t colour, double level);

// ---- The video overlays' blender registers ---------------------------------------------------------

// Routes overlay 4 or 5 to the display's blender and copies the display's
// pixel-clock selection to it (other names change nothing): 0, 21 for a
// display other than 1 or 2.
int Disp_RouteOverlayPlane(HWL_HANDLE display, uint32_t overlay);
// The pixel-clock copy alone.
int Disp_CopyOverlayEnable(HWL_HANDLE display, uint32_t overlay);
// Overlay 5's copy of display 2's line length and interlace.
int Disp_MirrorSecondaryTiming(uint32_t chip);
