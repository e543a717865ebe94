// A display's vertical blank switched on as the display service does it on
// its enable message, with the overlay engine's refresh hung on its list as
// the engine's overlay enable would: each vertical-blank interrupt of the
// display (bit 0 of GEN_INT_STATUS for display 0) then refreshes the
// overlays and the decoders they show. Call with the CPU held.
//
// For the tests that play a stream through a video decoder
// (display_refresh.cpp, the support library hwaccess_display_refresh_testing):
// display 0 showing a decoder through overlay 0, and display 0's vertical
// blank raised on the board clock at 59.94 Hz (the display raster's stand-in)
// so that the decoder host's play control runs and the decoder's reports come.
#pragma once

#include <cstdint>

#include "hwaccess/hkd/ovl/engine/ovl_neighbours.h"
#include "hwaccess/lld/lld_device.h"
#include "hwaccess/hkd/disp/disp.h"

namespace hkdtest {

inline uint32_t vblank_with_refresh(tag_HKD_DEVICE_INFO* info, uint32_t display = 0) {
  const uint32_t enable = DISP_COMPONENT << 21 | display << 17 | DISP_HKI_ENABLE_VBLANK << 5 | 1;
  const uint32_t r = HkiDispParseMsg(info, enable, nullptr);
  return r ? r : ovlhki_hook_refresh(info, display);
}

// Display 0's refresh period (59.94 Hz).
inline constexpr uint64_t kRefreshNs = 16683333;

// Display 0's vertical blank with the refresh on its list, overlay 0 on
// display 0 and the display list routed to video decoder `vdc_name`, overlay
// 0 enabled. Takes the CPU. The kernel's answer (0 when it all worked).
uint32_t show_decoder(uint32_t vdc_name);

// Display 0's vertical blank (bit 0 of GEN_INT_STATUS) raised every refresh
// period on the board clock from the next period on; after each, when
// `vline_bit` is not 0, that interrupt bit too (the vertical line of a
// display the overlay engine itself runs). The listener is added once, at
// the first start: its result, else 0.
int start_vblanks(uint32_t vline_bit = 0);
// No more vertical blanks (what the display's list holds stays).
void stop_vblanks();

}  // namespace hkdtest
