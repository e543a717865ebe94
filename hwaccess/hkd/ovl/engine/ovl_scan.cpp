// The overlays' scan timing and scan events (see ovl_scan.h).
#include "hwaccess/hkd/ovl/engine/ovl_scan.h"

#include "hwaccess/hkd/dbg/hkd_dbg.h"
#include "hwaccess/hkd/disp/disp.h"
#include "hwaccess/hkd/dlm/dlm.h"
#include "hwaccess/hkd/ovl/ovl_engine.h"
#include "hwaccess/lld/lld_regs.h"
#include "hwaccess/hkd/ovl/engine/ovl_fd.h"

namespace {

// Works out from the live registers when an overlay's window is scanned out, and logs scan events
// with the address shown. OvlHki_CalculateScanTiming has to fill the timing first;
// OvlHki_ScanEvents takes its LineFactor and Start and combines them with the raster position and
// time it is given. No state is kept between calls.
constexpr char kFile[] = "hkd/ovl/ovlevents";
constexpr uint32_t kInterlaceReg = 0x50;
constexpr uint32_t kDisplayStride = 0x800;  // display 1's 0x18xx beside display 0's 0x10xx

// Per overlay: window start, window end, first-line word, base address,
// tiling word, pitch.
struct OverlayScanRegs {
  uint32_t window_start, window_end, first_line, base, tiling, pitch;
};
constexpr OverlayScanRegs kRegs[3] = {
    {0x1210, 0x1214, 0x1200, 0x1240, 0x1250, 0x1258},
    {0x1A10, 0x1A14, 0x1A00, 0x1A40, 0x1A50, 0x1A58},
    {0x1610, 0x1614, 0x1600, 0x1640, 0x1650, 0x1658},
};

// The chips whose clock generator word sits at 0x1060 and that have OV2's
// registers and the tiled surfaces.
bool newer_chip(uint32_t device_word) {
  const uint16_t id = ovl_device_id(device_word);
  return id == vyr::kDevice4865 || id == vyr::kDeviceM423 || id == vyr::kDeviceM433;
}

uint32_t rd(tag_HKD_DEVICE_INFO* info, uint32_t offset) { return lld_rd32(info->regbase, offset); }

// OV2's registers read as 0 on the chips without them.
uint32_t overlay_rd(tag_HKD_DEVICE_INFO* info, uint32_t overlay, uint32_t offset) {
  if (overlay == 2 && !newer_chip(info->chip_id)) return 0;
  return rd(info, offset);
}

uint32_t display_offset(uint32_t display) { return display == 1 ? kDisplayStride : 0; }

uint32_t horizontal_total(tag_HKD_DEVICE_INFO* info, uint32_t display) {
  return rd(info, 0x1000 + display_offset(display)) & 0x3FFF;
}

// The second nominal clock speed of the display's timing (0 without one).
uint64_t nominal_speed(uint32_t display) {
  // The range test comes first so that a bad display number is never looked up; 0 then makes the
  // callers skip their divisions.
  const ModeInfo* m = display < HKD_DISPLAYS ? disp_mode_info(display) : nullptr;
  return m ? m->ulNominalHz : 0;
}

}  // namespace

void OvlHki_CalculateScanTiming(tag_HKD_DEVICE_INFO* info, uint32_t display, uint32_t overlay, OvlScanTiming* timing) {
  if (overlay > 2) {
    hki_assert(HKD_PRINT_ASSERT, kFile, __LINE__, "Wrong Physical Overlay index");
    return;
  }
  if (!timing) return;
  const uint32_t at = display_offset(display);
  const uint64_t hr = horizontal_total(info, display);
  const uint32_t interlace = (rd(info, kInterlaceReg) >> (display == 1 ? 8 : 0)) & 1;
  const uint32_t g = rd(info, (newer_chip(info->chip_id) ? 0x1060 : 0x1000) + at);
  const uint64_t a = rd(info, 0x1064 + at);
  const uint64_t b = rd(info, 0x1068 + at);

  const OverlayScanRegs& r = kRegs[overlay];
  const uint32_t start = overlay_rd(info, overlay, r.window_start);
  const uint32_t s = (start >> 16) & 0x7FF;
  const uint64_t p = start & 0x3FFF;
  const uint32_t e = (overlay_rd(info, overlay, r.window_end) >> 16) & 0x7FF;
  // An end above the start counts as no lines instead of wrapping. From 100 to 1180 is 1080 lines,
  // or 540 per field when interlaced.
  const uint64_t lines = (e >= s ? e - s : 0) >> interlace;

  // Pixels per line times a million; dividing by the clock in Hz gives microseconds. With hr at
  // 2199 and 148500000 Hz, 1080 lines last 16000.
  uint64_t f = (hr + 1) * 1000000ull;
  const uint64_t value = g & 0xFFFFFFu;
  const uint64_t divisor = a * value + b;
  // A divisor of 0 (a clock generator never programmed) leaves the factor.
  if ((g & (1u << 31)) && divisor != 1 && divisor != 0) f = (f * (value + 1) * (1ull << 31)) / divisor;

  const uint64_t c = nominal_speed(display);
  timing->LineFactor = f;
  timing->Duration = c ? static_cast<uint32_t>(lines * f / c) : 0;
  // Whole lines above the window plus the part of a line left of it, in microseconds.
  timing->Start = c ? static_cast<uint32_t>(((s >> interlace) * f + (hr ? p * f / hr : 0)) / c) : 0;
}

void OvlHki_ScanEvents(tag_HKD_DEVICE_INFO* info, uint32_t display, uint32_t overlay, const OvlScanTiming* timing,
                       uint32_t position, uint64_t time) {
  if (overlay > 2) {
    hki_assert(HKD_PRINT_ASSERT, kFile, __LINE__, "Wrong Physical Overlay index");
    return;
  }
  uint32_t source = 0;
  // Only an overlay fed by the decoder gets scan events; other sources and a null timing leave the
  // log untouched.
  if (HKI_GetSource(info, overlay, nullptr, &source, nullptr) != 0 || source != kOvlSourceDecoder || !timing) return;

  const OverlayScanRegs& r = kRegs[overlay];
  const uint32_t base = overlay_rd(info, overlay, r.base);
  const uint64_t l = (overlay_rd(info, overlay, r.first_line) >> 16) & 0x1FFF;
  const uint64_t v = (overlay_rd(info, overlay, r.pitch) & 0x3FFF) >> 6;
  uint64_t n = 0, h = 0;
  if (newer_chip(info->chip_id)) {
    const uint32_t t = overlay_rd(info, overlay, r.tiling) & 0x7FFFFF;
    // Bit 8 chooses which two-bit field holds the buffer number. On the other chips n and h stay
    // 0, so only the first line moves the address.
    n = (t & (1u << 8)) ? (t & 3) : ((t >> 4) & 3);
    h = (t >> 12) & 0x7FF;
  }
  // Counted in units of 64 bytes and wrapped at 2^26 units, so the offset fits 32 bits. With v =
  // 32, h = 1088, n = 2 and l = 0 it is 0x440000.
  const uint32_t address = base + static_cast<uint32_t>(((v * (h * n + l)) % (1ull << 26)) * 64);

  const uint64_t c = nominal_speed(display);
  const uint64_t hr = horizontal_total(info, display);
  const uint64_t f = timing->LineFactor;
  const uint64_t line = (position >> 16) & 0x7FF;
  const uint64_t pixel = position & 0x3FFF;
  // Time since the top of the scan, at 27 ticks per microsecond.
  const uint64_t tp = c ? ((f * line + (hr ? f * pixel / hr : 0)) * 27) / c : 0;
  // Back to the top of the scan, then forward to the window; the result lies after `time` when the
  // raster has not reached it yet.
  const uint64_t scan_start = time - tp + static_cast<uint64_t>(timing->Start) * 27;
  // The overlay number goes into the event code from bit 14 up, so OV2 adds 0x8000.
  const uint32_t unit = overlay << 14;
  const uint32_t low = static_cast<uint32_t>(scan_start), high = static_cast<uint32_t>(scan_start >> 32);
  hkd_log_SwEventWithTime(info, OVL_SCAN_EVENT_START + unit, address, 0, low, high);
  hkd_log_SwEventWithTime(info, OVL_SCAN_EVENT_END + unit, address, 0, low, high);
}
