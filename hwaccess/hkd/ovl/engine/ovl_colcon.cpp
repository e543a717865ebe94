// The overlay's colour-converter hook: each picture's format (or the mute)
// chooses the converter table its image-correction unit programs; the first
// unmuted programming after start marks boot stage 40 on the console. And
// the dynamic-contrast hooks of the display-list manager: the unit an
// overlay's hooks address, the histogram window, the read-back, the
// analysis when a picture is ready and the curve applied per field.
#include <cstring>

#include "hwaccess/hkd/dbg/hkd_dbg.h"
#include "hwaccess/hkd/frame/hkd_frame.h"
#include "hwaccess/hkd/ovl/engine/ovl_colcon.h"
#include "hwaccess/hkd/ovl/engine/ovl_neighbours.h"
#include "hwaccess/hkd/ic/hki_ic.h"
#include "hwaccess/hkd/ovl/delay_line.h"
#include "hwaccess/hkd/ovl/ovl_device.h"
#include "hwaccess/hkd/frame/hkd_service_ops.h"
#include "hwaccess/lld/lld_regs.h"
#include "platform/kernel/hostkernel.h"

namespace {

constexpr uint32_t kCounter = 0x296C;  // free-running down-counter, read inverted
constexpr uint32_t kMutedFormat = 1;
constexpr uint32_t kWarning = 0x60002000;
constexpr uint32_t kSearchedSlots = 5;     // the source line's five newest fields
constexpr uint32_t kCaptureWithoutDc = 4;  // a capture port source that takes no dynamic contrast
constexpr size_t kBlockBytes = 4 * kHkiIcXWords;
static_assert(sizeof(tag_PICT_DESC::dc_readback) == kBlockBytes);

// A field descriptor's histogram block, in the image-correction exchange layout.
uint32_t* block_of(OvlFieldDescriptor* fd) { return reinterpret_cast<uint32_t*>(fd->Picture.dc_readback); }

int32_t dc_unit(tag_HKD_DEVICE_INFO* info, uint32_t overlay) {
  int32_t unit = -1;
  ovlhki_dc_get_enabled(info, overlay, &unit);
  return unit;
}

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

uint32_t ovlhki_dc_setup(tag_HKD_DEVICE_INFO* info, uint32_t overlay, uint32_t source, uint32_t instance,
                         const HkiIcSourceWindow* window, uint32_t picture_id, uint32_t* setup, uint32_t decimation,
                         uint32_t progressive) {
  if (setup) *setup = 0;
  const int32_t unit = dc_unit(info, overlay);
  if (unit < 0) return 11;
  if (setup) *setup = 1;
  return HkiIc_DcHistogramSetup(info, static_cast<uint32_t>(unit), source, instance, window, picture_id, decimation,
                                progressive);
}

void ovlhki_update_cmng(tag_HKD_DEVICE_INFO* info, uint32_t overlay, OvlFieldDescriptor* fd) {
  if (!fd || overlay >= OVL_UNITS) return;
  if (hkd_service_ops()->vc_channel_source(overlay) == kCaptureWithoutDc) return;
  if (g_hki_ic.dc_request == 2) return;
  const int32_t unit = dc_unit(info, overlay);
  if (unit < 0 || static_cast<uint32_t>(unit) != g_ovlhki.words[overlay].IcIndex) return;
  HkiIc_DcApplyHistogram(info, static_cast<uint32_t>(unit), block_of(fd));
  HkiIc_DcApplyUserCurve(info, static_cast<uint32_t>(unit));
}

uint32_t ovlhki_dc_pd_ready(tag_HKD_DEVICE_INFO* info, uint32_t overlay, uint32_t tag) {
  const int32_t signed_unit = dc_unit(info, overlay);
  if (signed_unit < 0 || overlay >= OVL_UNITS) return 11;
  const uint32_t unit = static_cast<uint32_t>(signed_unit);
  OvlhkiOverlayState& s = g_ovlhki.unit[overlay];
  // The source line's fields from the oldest of the five newest to the
  // newest: the first with the tag reads the histogram, later ones take a
  // copy of the matching block.
  OvlFieldDescriptor* match = nullptr;
  const dl_line& line = g_dl_lines[overlay];
  for (uint32_t k = kSearchedSlots; k-- > 0;) {
    if (k >= line.num_slots) continue;
    auto* fd = static_cast<OvlFieldDescriptor*>(line.slot[k]);
    if (!fd) continue;
    uint32_t* block = block_of(fd);
    if (match) std::memmove(block, block_of(match), kBlockBytes);
    if (fd->Tag != tag) {
      block[kHkiIcXBinsRead] = 0;
      continue;
    }
    if (!match) HkiIc_DcReadHistogram(info, unit, block);
    if (g_hki_ic.dc_request == 2) HkiIc_HistEnable(info, overlay, 1);
    HkiIc_DcAnalyze(info, unit, block, fd->Picture.nFieldSequence);
    s.DcPictureValue[0] = block[kHkiIcXWords - 1];
    s.DcPictureValue[1] = block[kHkiIcXOutput];
    g_ovlhki.DcPictureValue = block[kHkiIcXWords - 1];
    ovl_dither_level = block[kHkiIcXWords - 1];
    ovlhki_update_cmng(info, overlay, fd);
    match = fd;
  }
  // The field being worked on takes the matching block, or reads its own.
  OvlFieldDescriptor* current = s.CurrentFieldDescriptor;
  if (ovlhki_fd_valid(current)) {
    uint32_t* block = block_of(current);
    if (match) {
      std::memmove(block, block_of(match), kBlockBytes);
    } else {
      HkiIc_DcReadHistogram(info, unit, block);
    }
    if (current->Tag != tag) {
      block[kHkiIcXBinsRead] = 0;
      hki_printf(kWarning, "Warning: Histo Bins read into non-matching PD (Tag %d not %d)",
                 static_cast<int>(current->Tag), static_cast<int>(tag));
    }
    match = current;
  }
  if (!match) {
    hki_printf(kWarning, "Warning:Could not find FD with TagSource %d.", static_cast<int>(tag));
    return 11;
  }
  return 0;
}

uint32_t ovlhki_notify_source_reset(tag_HKD_DEVICE_INFO* info, uint32_t overlay) {
  int32_t unit = -1;
  ovlhki_dc_get_enabled(info, overlay, &unit);
  if (unit < 0) return 11;
  return HkiIc_DcResetAnalysis(info, static_cast<uint32_t>(unit));
}
