// The overlay's colour-converter hook: each picture's format (or the mute)
// chooses the converter table its image-correction unit programs; the first
// unmuted programming after start marks boot stage 40 on the console. And
// the dynamic-contrast unit an overlay's hooks address.
#include "hwaccess/hkd/frame/hkd_frame.h"
#include "hwaccess/hkd/frame/hkd_neighbours.h"
#include "hwaccess/hkd/ic/hki_ic.h"
#include "hwaccess/hkd/ovl/ovl_msg.h"
#include "hwaccess/lld/lld_regs.h"
#include "platform/kernel/hostkernel.h"

namespace {

constexpr uint32_t kCounter = 0x296C;  // free-running down-counter, read inverted
constexpr uint32_t kMutedFormat = 1;

// The converter's source format of a picture format code.
uint32_t source_format(uint32_t code) {
  switch (code) {
    case 1:
    case 2:
    case 3:
    case 7: return 4;
    case 8: return 1;
    case 9: return 0;
    case 0:
    case 4:
    case 5:
    case 6: return 5;
    default: return 3;
  }
}

long millisecond_clock(tag_HKD_DEVICE_INFO* info) {
  const uint32_t ticks = ~lld_rd32(info->regbase, kCounter);
  const float half = static_cast<float>(hkd_get_ref_freq(info)) / 2.0f;
  return half > 0 ? static_cast<long>(static_cast<float>(ticks) / half * 1000.0f) : 0;
}

}  // namespace

uint32_t ovlhki_update_colcon(tag_HKD_DEVICE_INFO* info, uint32_t overlay, uint32_t format_code, uint32_t mute) {
  if (overlay >= OVL_UNITS) return 11;
  const long ms = millisecond_clock(info);
  uint32_t format = kMutedFormat;
  if (mute != 1) {
    format = source_format(format_code);
    if (!g_ovlhki.BootStage40Shown) {
      g_ovlhki.BootStage40Shown = 1;
      hk_printk("\nBOOTSTAGE40:%ldms\n", ms);
    }
  }
  return HkiIc_ProgramColourConverter(info, g_ovlhki.words[overlay].IcIndex, format, mute);
}

uint32_t ovlhki_dc_get_enabled(tag_HKD_DEVICE_INFO* info, uint32_t overlay, int32_t* unit) {
  if (!unit) return 0;
  if (g_hki_ic.dc_request == 2) {
    *unit = 1;
  } else {
    const uint32_t ic = overlay < OVL_UNITS ? g_ovlhki.words[overlay].IcIndex : OVL_NO_INDEX;
    *unit = ic >= 1 && ic <= kHkiIcUnits && HkiIc_IsDcEnabled(info, ic) ? static_cast<int32_t>(ic) : -1;
  }
  return 0;
}

// The display-list manager's dynamic-contrast hooks of a captured picture
// that need no field descriptor: the histogram read into the picture's
// block, and the analysis reset on a source change; 11 for an overlay
// without a dynamic-contrast unit.
uint32_t ovlhki_dc_readback(tag_HKD_DEVICE_INFO* info, uint32_t overlay, uint8_t* area) {
  int32_t unit = -1;
  ovlhki_dc_get_enabled(info, overlay, &unit);
  if (unit < 0 || !area) return 11;
  return HkiIc_DcReadHistogram(info, static_cast<uint32_t>(unit), reinterpret_cast<uint32_t*>(area));
}

uint32_t ovlhki_notify_source_reset(tag_HKD_DEVICE_INFO* info, uint32_t overlay) {
  int32_t unit = -1;
  ovlhki_dc_get_enabled(info, overlay, &unit);
  if (unit < 0) return 11;
  return HkiIc_DcResetAnalysis(info, static_cast<uint32_t>(unit));
}
