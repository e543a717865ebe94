// Display 1's panel interface: the LVDS bit mapping and link format, the
// default LVDS state at start-up, dithering from the 10-bit pipeline down
// to the panel's depth, four output level registers, the horizontal sync
// widths of the CRTC and of the digital output, and the position and size
// trim of the active window.
#pragma once

#include <cstdint>

#include "tvapp/chiplib/display/base/hwl_disp.h"

// The panel module's state: the chip it programs.
struct DispPanelModule {
  uint32_t chip;
  uint32_t device_word;
};

// A panel table as the loader takes it (converted from the caller's
// request): option A only with selector 0, B only with selector 1.
struct DispPanelLoad {
  const uint8_t* table;  // null: the identity mapping
  uint32_t link_word;
  uint32_t selector;
  uint32_t link_format;
  uint32_t option_a;
  uint32_t option_b;
  uint32_t sync_polarity[3];  // of the digital output's horizontal (two) and vertical syncs
};

inline constexpr uint32_t kDispPanelTableBytes = 35;
inline constexpr uint32_t kDispLvdsMapRegisters = 7;

// Converts the request (null: selector 2) and loads it; 0, 3, 6.
int Disp_SetPanelTable(DispInstance* instance, const DispPanelTableRequest* request);
// 0; 3 null argument; 6 link format above 11 (the mapping and link bits
// are already written).
int Disp_LoadPanelTable(const DispPanelModule* module, const DispPanelLoad* request);
// The LVDS default at start-up (on) and the table-valid bit cleared.
void Disp_InitLvds(uint32_t on);

// Dither: random-dither enable, fixed-seed select, seed-length select (1
// long seed), distribution select, random-bits select, seed.
struct DispDitherRequest {
  uint32_t random_enable;
  uint32_t fixed_seed;
  uint32_t long_seed;
  uint32_t distribution;
  uint32_t random_bits;
  uint32_t seed;
};
static_assert(sizeof(DispDitherRequest) == 24);
// Panel modes only (0x9000002); input depth 8 or 10 and output depth 6, 8
// or 10, else 10. The request's seed is updated to the one written.
int Disp_SetDviDither(DispInstance* instance, uint32_t enable, uint32_t temporal, DispDitherRequest* request,
                      uint32_t input_depth, uint32_t output_depth);
int Disp_GetDviDither(DispInstance* instance, uint32_t* enable, uint32_t* temporal, DispDitherRequest* request,
                      uint32_t* input_depth, uint32_t* output_depth);

// Output level register 1 to 4 (0x954, 0xCC0, 0xCDC, 0x960), 10 bits;
// 0x9000001 for another.
int Disp_SetOutputLevel(DispInstance* instance, uint32_t which, uint32_t value);

int Disp_SetHSyncWidth(DispInstance* instance, uint32_t width);
int Disp_GetHSyncWidth(DispInstance* instance, uint32_t* width);
int Disp_SetDvoHSyncWidth(DispInstance* instance, uint32_t width);
int Disp_GetDvoHSyncWidth(DispInstance* instance, uint32_t* width);

// The active window trimmed: shifted and grown (negative: shrunk) in
// pixels and lines. The change against the previous trim is kept for the
// timing read-back, the overlays' modes are refreshed and CRTC0's window
// is rewritten from the read-back; the refresh's result.
int Disp_AdjustActiveWindow(DispInstance* instance, int32_t h_shift, int32_t v_shift, int32_t h_grow, int32_t v_grow);
