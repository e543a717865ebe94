// The overlay engine's records at its start (see ovl_neighbours.h).
#include <cstring>

#include "hwaccess/hkd/disp/ovl_gnlk.h"
#include "hwaccess/hkd/ovl/engine/ovl_clock.h"
#include "hwaccess/hkd/ovl/engine/ovl_fd.h"
#include "hwaccess/hkd/ovl/engine/ovl_handlers.h"
#include "hwaccess/hkd/ovl/engine/ovl_heartbeat.h"
#include "hwaccess/hkd/ovl/engine/ovl_legacy.h"
#include "hwaccess/hkd/ovl/engine/ovl_neighbours.h"
#include "hwaccess/hkd/ovl/engine/ovl_state.h"

// No genlock followed, no frame-rate conversion; the capture services hold
// no danger zone, drop state or VBI format yet; every part of the engine
// starts its own records.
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
