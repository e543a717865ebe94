// The overlay engine's refresh of a display, as the display-list manager
// and the decoder host see it (see ovl_neighbours.h).
#include "hwaccess/hkd/disp/disp.h"
#include "hwaccess/hkd/dlm/dlm.h"
#include "hwaccess/hkd/frame/hkd_service_ops.h"
#include "hwaccess/hkd/ovl/engine/ovl_neighbours.h"

// Moves one display on at its vertical blank: its overlays fetch their next pictures first, then
// the lists of the decoders it shows are walked. A decoder's virtual sources are searched in
// order, and the lowest overlay in the first mask that names one settles the display. An unknown
// display number does nothing.
void ovlhki_refresh(tag_HKD_DEVICE_INFO* info, uint32_t, uint32_t display) {
  if (display >= HKD_DISPLAYS) return;
  for (uint32_t o = 0; o < HKD_OVERLAYS; ++o) {
    if (ovl_overlay_display[o] == display) HKI_GetFrmDispList(info, o);
  }
  for (uint32_t p = 0; p < hkd_service_ops()->vdc_physical_count() && p < VDC_PHYSICAL; ++p) {
    uint32_t shown_on = 0;
    bool found = false;
    for (uint32_t v = 0; v < VDC_VIRTUAL && !found; ++v) {
      // Sources are numbered in blocks of VDC_VIRTUAL per physical decoder, so decoder 1's first
      // is VDC_VIRTUAL.
      const uint32_t mask = HKI_GetPhysicalOverlay(info, DLM_SOURCE_VDC, p * VDC_VIRTUAL + v);
      for (uint32_t o = 0; o < HKD_OVERLAYS && !found; ++o) {
        if (mask & (1u << o)) {
          shown_on = ovl_overlay_display[o];
          found = true;
        }
      }
    }
    if (shown_on == display) hkd_service_ops()->vdc_walk_list(info, 0, p * VDC_VIRTUAL, nullptr, 0);
  }
}

uint32_t ovlhki_hook_refresh(tag_HKD_DEVICE_INFO* info, uint32_t display) {
  return display < HKD_DISPLAYS ? hki_add_vblank_callback(info, ovlhki_refresh, 0, display) : DISP_BAD;
}
