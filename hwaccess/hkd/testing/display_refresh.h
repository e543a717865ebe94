// A display's vertical blank switched on as the display service does it on
// its enable message, with the overlay engine's refresh hung on its list as
// the engine's overlay enable would: each vertical-blank interrupt of the
// display (bit 0 of GEN_INT_STATUS for display 0) then refreshes the
// overlays and the decoders they show. Call with the CPU held.
#pragma once

#include <cstdint>

#include "hwaccess/hkd/frame/hkd_neighbours.h"
#include "hwaccess/lld/lld_device.h"

namespace hkdtest {

inline uint32_t vblank_with_refresh(tag_HKD_DEVICE_INFO* info, uint32_t display = 0) {
  const uint32_t enable = DISP_COMPONENT << 21 | display << 17 | DISP_HKI_ENABLE_VBLANK << 5 | 1;
  const uint32_t r = HkiDispParseMsg(info, enable, nullptr);
  return r ? r : ovlhki_hook_refresh(info, display);
}

}  // namespace hkdtest
