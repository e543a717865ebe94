// The board API's entries of the VGA and HDMI inputs and the video window:
// each a thin wrapper over one operation of bcm_vga.h, bcm_hdmi.h or
// bcm_window.h.
#include "tvapp/BCM/bcm.h"
#include "tvapp/BCM/base/bcm_dbg.h"
#include "tvapp/BCM/hdmi/bcm_hdmi.h"
#include "tvapp/BCM/sources/bcm_vga.h"
#include "tvapp/BCM/display/bcm_window.h"

// Answers board queries from the input and window helpers and keeps no state of its own. Where an
// entry tests its output pointer, a null pointer is simply skipped and the answer is still
// BCM_SUCCESS. The rectangle calculation instead hands back its helper's own result.
int32_t BCM_GetVGAHtotal(int32_t, uint32_t* total) {
  BCM_ENTRY_TRACE();
  uint32_t t = 0;
  bcm_vga_GetClock(&t);
  if (total) *total = t;
  return BCM_SUCCESS;
}

// Both pointers go straight to the helper, without the null test of the neighbouring getters.
int32_t BCM_GetVgaModeTable(const void** table, uint32_t* size) {
  vga_GetModeTable(table, size);
  return BCM_SUCCESS;
}

int32_t BCM_GetHeadphoneStatus(uint32_t* answer) {
  BCM_ENTRY_TRACE();
  uint32_t status = 0;
  bcm_headphone_GetStatus(&status);
  if (answer) *answer = status;
  return BCM_SUCCESS;
}

int32_t BCM_IsViewModeAnamorphic(uint32_t view_mode, uint32_t* answer) {
  BCM_ENTRY_TRACE();
  if (answer) *answer = view_mode == BCM_VIEW_PANORAMIC ? 1 : 0;
  return BCM_SUCCESS;
}

int32_t BCM_CalculateVideoRectangle(uint32_t board_path, uint32_t unused, HWL_RECT* src, uint32_t src_code,
                                    HWL_RECT* dst, uint32_t dst_code, const uint32_t* view_mode) {
  BCM_ENTRY_TRACE();
  return bcm_CalculateVideoRectangle(board_path, unused, src, src_code, dst, dst_code, view_mode);
}

// The return value is the answer itself here, not a BCM status code.
int32_t BCM_IsHdmiDvi() { return HDMI_IsDVI(); }
uint32_t BCM_GetRefreshRate(float rate) { return bcm_get_refresh_rate(rate); }
uint32_t BCM_FrameRateCodeToHz(uint32_t code) { return bcm_RefreshRateToHz(code); }
