// The overlay engine's records start, its refresh of a display and its
// neutral steps, as its neighbours see them (see ovl_neighbours.h). Each
// neutral step is replaced here when its part of the engine is built.
#include "hwaccess/hkd/ovl/engine/ovl_neighbours.h"

#include <cstring>

#include "hwaccess/hkd/dlm/dlm.h"
#include "hwaccess/hkd/frame/hkd_frame.h"
#include "hwaccess/hkd/ovl/bandwidth/calcbw.h"
#include "hwaccess/hkd/ovl/deint/deint_pass.h"
#include "hwaccess/hkd/ovl/loopback/dsptchlb.h"
#include "hwaccess/hkd/ovl/ovl_device.h"
#include "hwaccess/hkd/ovl/engine/ovl_clock.h"
#include "hwaccess/hkd/ovl/engine/ovl_fd.h"
#include "hwaccess/hkd/ovl/engine/ovl_handlers.h"
#include "hwaccess/hkd/ovl/engine/ovl_heartbeat.h"
#include "hwaccess/hkd/ovl/engine/ovl_legacy.h"
#include "hwaccess/hkd/ovl/engine/ovl_state.h"
#include "hwaccess/hkd/frame/hkd_service_ops.h"
#include "platform/steps/step_journal.h"

// The engine's start as far as it is neutral: no genlock followed, no
// frame-rate conversion; the capture services hold no danger zone, drop
// state or VBI format yet.
void ovl_engine_records_init(tag_HKD_DEVICE_INFO* info) {
  std::memset(ovl_engine_state, 0, sizeof ovl_engine_state);
  std::memset(ovl_display_record, 0, sizeof ovl_display_record);
  std::memset(ovl_scan_record, 0, sizeof ovl_scan_record);
  std::memset(vc_danger_zone, 0, sizeof vc_danger_zone);
  std::memset(vc_vbi_data_format, 0, sizeof vc_vbi_data_format);
  vc_drop_state = {};
  ovl_dither_level = 100;
  ovl_gnlk_init(info);
  ovl_state_init();
  ovl_fd_init();
  ovl_clock_init();
  ovl_heartbeat_init();
  ovl_handlers_init();
  ovl_legacy_init();
}

uint32_t ovlhki_overlay_busy(tag_HKD_DEVICE_INFO* info, uint32_t overlay) {
  return static_cast<uint32_t>(steps::step("ovlhki_overlay_busy", info, overlay));
}
uint32_t ovlhki_overlay_running(tag_HKD_DEVICE_INFO* info, uint32_t overlay) {
  return static_cast<uint32_t>(steps::step("ovlhki_overlay_running", info, overlay));
}

// ---- The overlay engine and the later request groups as the overlay
// component sees them ------------------------------------------------------

void ovlhki_refresh(tag_HKD_DEVICE_INFO* info, uint32_t, uint32_t display) {
  if (display >= HKD_DISPLAYS) return;
  for (uint32_t o = 0; o < HKD_OVERLAYS; ++o) {
    if (ovl_overlay_display[o] == display) HKI_GetFrmDispList(info, o);
  }
  for (uint32_t p = 0; p < hkd_service_ops()->vdc_physical_count() && p < VDC_PHYSICAL; ++p) {
    uint32_t shown_on = 0;
    bool found = false;
    for (uint32_t v = 0; v < VDC_VIRTUAL && !found; ++v) {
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
