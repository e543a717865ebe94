// The frame-rate conversion mode as the frame engine reads it, set for a
// test: OV1's loopback feature bit 13, the conversion request and OV1's
// partner (mode 2); mode 0 clears all three.
#pragma once

#include <cstdint>

#include "hwaccess/hkd/ovl/msg/ovl_msg.h"

namespace ovltest {

inline void set_wfrc_mode(uint32_t mode) {
  OvlhkiOverlayState& ov1 = g_ovlhki.unit[1];
  ov1.LoopbackFeatureMask = mode ? ov1.LoopbackFeatureMask | 1u << 13 : ov1.LoopbackFeatureMask & ~(1u << 13);
  g_ovlhki.WfrcRequest = mode ? 1 : 0;
  ov1.PartnerActive = mode == 2 ? 1 : 0;
}

}  // namespace ovltest
