// The display's clocks: the pixel PLLs that the kernel's PLL service
// programs on request, the external spread-spectrum clock device, an
// external pixel clock for display 1, the wave generator (a 32-bit DTO
// that can replace the crystal as display 1's PLL reference so that the
// pixel clock can be trimmed in parts per million), the panel modes' clock
// table, the output signal generator of the digital and HD outputs and the
// internal spread spectrum of the pixel PLL.
//
// The set-PLL and get-PLL requests carry three blocks (212, 80 and 116
// bytes); the routines fill them by byte offset as the PLL service reads
// them. The crystal is the board's reference as the kernel reports it.
#pragma once

#include <cstdint>

#include "tvapp/chiplib/display/base/hwl_disp.h"

// ---- The PLL requests ------------------------------------------------------------------------

// The three blocks of a set-PLL or get-PLL request, cleared.
struct DispPllRequest {
  uint32_t a[53];  // the PLL record
  uint32_t b[20];  // the settings
  uint32_t c[29];  // the result
  // A word of a block by its byte offset.
  uint32_t& A(uint32_t byte) { return a[byte / 4]; }
  uint32_t& B(uint32_t byte) { return b[byte / 4]; }
  uint32_t& C(uint32_t byte) { return c[byte / 4]; }
};
static_assert(sizeof(DispPllRequest::a) == 212 && sizeof(DispPllRequest::b) == 80 && sizeof(DispPllRequest::c) == 116);

inline constexpr uint32_t kDispExtSpreadLimit = 172000000;  // the external device's highest pixel frequency

// ---- Display PLLs ---------------------------------------------------------------------------

// Sets the display's pixel PLL to twice the frequency (PLL 2 for display
// 2 and for mode 54 on display 1, else PLL 1). 0; 7 above 172 MHz while
// the external spread spectrum is on; 13 when the PLL service refuses.
// Takes the display mutex itself.
int Disp_SetPixelPll(DispInstance* instance, uint32_t frequency);
// The same from an external reference (source, its frequency); the
// frequency is not doubled. 0 or 13.
int Disp_SetPixelPllExternal(DispInstance* instance, uint32_t source, uint32_t reference, uint32_t frequency);
// The pixel PLL for a mode's refresh: 148,648,500 Hz at 60 Hz, else
// 148,500,000 Hz. 0.
int Disp_SetPllForRefresh(DispInstance* instance, uint32_t mode);

// The external spread-spectrum device (the request: hwl_disp.h).
int Disp_SetExternalSpreadSpectrum(DispInstance* instance, const DispExtSpreadRequest* request);

// Drives display 1 from an external pixel clock of the frequency (0:
// back to the crystal and the current mode set again), with the two clock
// polarities, the sync flag and the back end's start offset.
int Disp_SetExternalPixelClock(DispInstance* instance, uint32_t frequency, uint32_t polarity_a, uint32_t polarity_b,
                               uint32_t sync, uint32_t offset, DispModeRequest* request);

// ---- The wave generator (display 1; one per program) -------------------------------------------

int Disp_WaveGenInit(DispInstance* instance);
// On: the smallest reference divider k for which the generator's
// frequency 2·D·k·P / M (D the wave generator's pixel frequency, M and P
// display 1's PLL dividers) exceeds 1,999,999 Hz is engaged with the
// generator as the PLL's reference. 0 (the overlay refresh's result); 26
// not initialised; 0x9000005 already in that state; 7 when no divider of
// the 10-bit field reaches the frequency; 13 when the PLL does not take
// the new divider within 100 ms.
int Disp_WaveGenEngage(DispInstance* instance, uint32_t on);
// The generator's frequency in 1/100 Hz; 26 when not initialised.
int Disp_WaveGenSetFrequency(DispInstance* instance, uint32_t frequency);
// Parameter ids: 1 to 6 the generator's control fields, 7 the tolerance
// (up to 2500), 8 the frequency in 1/100 Hz, 9 an offset in ppm from the
// nominal frequency, 10 the dump, 11 the miscellaneous value; others 7.
int Disp_WaveGenSetParam(DispInstance* instance, uint32_t id, int32_t value);
int Disp_WaveGenGetParam(DispInstance* instance, uint32_t id, int32_t* value);
int Disp_WaveGenSetMisc(DispInstance* instance, uint32_t value);
void Disp_WaveGenDump(DispInstance* instance);
void Disp_WaveGenPrintClocks(DispInstance* instance);
// For tests: forgets the program's wave-generator state.
void Disp_WaveGenHostReset();

// ---- Panel clocks, output signal generator, internal spread spectrum ---------------------------

// The clock lookup's record (the caller clears it).
struct DispPanelClocks {
  uint32_t Divider;       // not written by the lookup
  uint32_t PllFrequency;  // F, Hz
  uint32_t TimingId;
  uint32_t DtoPreset;  // one byte
  uint32_t OutClock1;  // B1, Hz
  uint32_t OutClock2;  // B2, Hz
};
static_assert(sizeof(DispPanelClocks) == 24);

// A panel (kind-7) mode's clocks on display 1; mode 22 takes its pixel
// clock from the request's DVI timing (word 11). 0; 3 null instance;
// 0x9000002 for a mode without a row.
int Disp_LookupPanelClocks(DispInstance* instance, uint32_t mode, DispPanelClocks* out, const DispModeRequest* request);

// Generator types.
inline constexpr uint32_t kDispGeneratorDvi = 0;
inline constexpr uint32_t kDispGenerator656 = 1;
inline constexpr uint32_t kDispGeneratorHd = 2;  // HD or PS2 output
int Disp_StartOutputGenerator(DispInstance* instance, uint32_t type, uint32_t mode_flag, uint32_t value, int32_t level,
                              uint32_t option);
int Disp_StopOutputGenerator(DispInstance* instance);

struct DispSpreadSpectrum {
  uint32_t enable;
  uint32_t spread;  // 0 to 50
  uint32_t third;
};
// 0, or 13 when a PLL request is refused (the three words are kept).
int Disp_SetInternalSpreadSpectrum(DispInstance* instance, const DispSpreadSpectrum* record);
