// The overlays' loopback parts and the device tables the planner reads.
#include "hwaccess/hkd/ovl/loopback/vlb_info.h"

#include <cstring>

// Holds one zeroed-then-defaulted loopback record per overlay and the shared request tables; the
// init must run before a planner reads them.
VLB_Info g_vlb_info[OVL_UNITS];
VlbDeviceTables g_vlb_device;

VLB_Info* ovl_vlb_info(uint32_t overlay) { return overlay < OVL_UNITS ? &g_vlb_info[overlay] : nullptr; }

void ovl_vlb_info_init() {
  std::memset(g_vlb_info, 0, sizeof g_vlb_info);
  std::memset(&g_vlb_device, 0, sizeof g_vlb_device);
  for (uint32_t u = 0; u < OVL_UNITS; ++u) {
    VLB_Info& v = g_vlb_info[u];
    v.Overlay = u;
    // Zero would name a real operation, so the cleared word needs the explicit "none" value.
    v.LastStartedOp = kNoStartedOp;
    v.LoopbackCntrl.PassSet = 1;
    v.LoopbackCntrl.VRatio = v.LoopbackCntrl.FinalVRatio = v.LoopbackCntrl.HRatio = 0x20000;
    v.Anamorphic.HZoomPercent = v.Anamorphic.VZoomPercent = v.Anamorphic.AnamorphicScale = 100;
  }
}
