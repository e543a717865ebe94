// The board API's display, panel and level entries.
#include <atomic>
#include <cstring>

#include "tvapp/BCM/bcm.h"
#include "tvapp/BCM/base/bcm_dbg.h"
#include "tvapp/BCM/hdmi/bcm_hdmitx.h"
#include "tvapp/BCM/base/bcm_kernlog.h"
#include "tvapp/BCM/display/bcm_panel.h"
#include "tvapp/BCM/base/bcm_pending.h"
#include "tvapp/BCM/picture/bcm_picture.h"
#include "tvapp/BCM/settings/bcm_props.h"
#include "tvapp/BCM/settings/bcm_storage.h"

namespace {

// Thin entries that hand display requests to the panel, HDMI, picture and log code and mostly
// answer BCM_SUCCESS. Two atomics remember the last power and backlight requests; the lamp's real
// state stays with the panel code, which the power sequence also switches.
std::atomic<uint32_t> g_display_power{0};
// 0 off, 1 on, 2 dark (the lamp on at level 0).
std::atomic<uint32_t> g_backlight_mode{0};
constexpr uint32_t kPictureBacklight = 4;

}  // namespace

int32_t BCM_SetDisplayPower(uint32_t on) {
  BCM_ENTRY_TRACE();
  // Blocks through the panel's delays, for example 500 ms for type 8 on, so the flag changes and
  // HDMI powers up only after the sequence.
  bcm_panel_SetPower(on);
  g_display_power = on;
  if (on) bcm_hdmitx_PowerUp();
  return BCM_SUCCESS;
}

int32_t BCM_GetDisplayPower(uint32_t* on) {
  BCM_ENTRY_TRACE();
  if (on) *on = g_display_power;
  return BCM_SUCCESS;
}

int32_t BCM_SetDisplayBacklight(uint32_t mode) {
  BCM_ENTRY_TRACE();
  switch (mode) {
    case 0: bcm_enable_backlight(0); break;
    case 1:
      // From off, enabling the lamp also applies the stored level; from dark the lamp is still
      // lit, so only the level is restored. Repeating 1 does nothing.
      if (g_backlight_mode == 0) {
        bcm_enable_backlight(1);
      } else if (g_backlight_mode == 2) {
        int32_t level = 0;
        bcm_path_storage_Get(0, KOVA_PROP_VIDEO_BACKLIGHT, &level);
        bcm_video_ApplyPictureValue(0, kPictureBacklight, level);
      }
      break;
    case 2: bcm_video_ApplyPictureValue(0, kPictureBacklight, 0); break;
    // Returns before the store below, so a refused mode leaves the old one.
    default: return BCM_ERR_NOT_NOW;
  }
  g_backlight_mode = mode;
  return BCM_SUCCESS;
}

int32_t BCM_GetDisplayBacklight(uint32_t* mode) {
  // The lamp decides first: after a power-on with mode still 0 this answers 1.
  if (mode) *mode = bcm_panel_IsBacklightOn() == 0 ? 0 : g_backlight_mode == 2 ? 2 : 1;
  return BCM_SUCCESS;
}

int32_t BCM_IsPipSupport(uint32_t* answer) {
  BCM_ENTRY_TRACE();
  const uint32_t type = bcm_panel_GetType();
  if (answer) *answer = type == 8 || type == 9 || type == 13 || type == 14 ? 1 : 0;
  return BCM_SUCCESS;
}

// Needs 7 bytes; types without a model, such as 10, give "".
int32_t BCM_GetVendorModelName(char* text) {
  BCM_ENTRY_TRACE();
  if (!text) return BCM_SUCCESS;
  text[0] = 0;
  switch (bcm_panel_GetType()) {
    case 5:
    case 15: std::strcpy(text, "ZQ101K"); break;
    case 6:
    case 11: std::strcpy(text, "ZQ102K"); break;
    case 7:
    case 12: std::strcpy(text, "ZQ103K"); break;
    case 8:
    case 13: std::strcpy(text, "ZQ104K"); break;
    case 9:
    case 14: std::strcpy(text, "ZQ105K"); break;
    default: break;
  }
  return BCM_SUCCESS;
}

int32_t BCM_GetFrcEnable(uint32_t* answer) {
  BCM_ENTRY_TRACE();
  if (answer) *answer = 0;
  return BCM_SUCCESS;
}

int32_t BCM_SetDebugLevel(uint32_t mask) {
  BCM_ENTRY_TRACE();
  // Replaces the whole mask.
  g_bcmDbg = mask;
  return BCM_SUCCESS;
}

int32_t BCM_GetKernLogLevel(int32_t* level) {
  BCM_ENTRY_TRACE();
  // The result is the callee's own.
  return bcm_GetKernLogLevel(level);
}

int32_t BCM_SetKernLogLevel(int32_t level) {
  BCM_ENTRY_TRACE();
  return bcm_SetKernLogLevel(level);
}
