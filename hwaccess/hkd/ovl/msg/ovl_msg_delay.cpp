// The video-delay reports and the overlay component's other unsolicited
// notices: how late a unit shows its pictures, computed every field and
// reported when it has moved by more than the subscriber's threshold; the
// frame-rate-change and cadence notices.
#include <cstdlib>

#include "hwaccess/hkd/dbg/hkd_dbg.h"
#include "hwaccess/hkd/dlm/dlm.h"
#include "hwaccess/hkd/frame/hkd_frame.h"
#include "hwaccess/hkd/ovl/engine/ovl_neighbours.h"
#include "hwaccess/hkd/ovl/msg/ovl_msg.h"
#include "hwaccess/hkd/frame/hkd_service_ops.h"

using namespace ovlhki;

namespace {

constexpr char kFile[] = "hkd/ovl/ovl_msg";
constexpr uint32_t kDelayLevel = 0xE0000002;
constexpr uint32_t kErrorLevel = 0x80000200;
constexpr uint32_t kGenlockSearching = 1;

// An unsolicited overlay message: reply slot 0, payload flag, the command
// field and the word count.
constexpr uint32_t notice_word(uint32_t command, uint32_t words) {
  return HKD_MSG_PAYLOAD | OVL_COMPONENT << 21 | (command & 0xFFFF) << 5 | words;
}

// The part of the delay a capture source adds on display d: the time from
// the frame's start to the line at which its source's picture is due.
bool due_line_time(tag_HKD_DEVICE_INFO* info, uint32_t d, uint32_t* ms) {
  const ModeInfo* m = disp_mode_info(d);
  if (!m) return false;
  if (m->uwVTotal == 0) {
    hki_assert(HKD_PRINT_ASSERT, kFile, __LINE__, "ovlhki_video_delay_handler: uwVTotal = 0, div. by zero!!");
    return false;
  }
  const uint32_t frame_ms = HKI_GetRefreshPeriodIn_us(info, d) / 1000;
  *ms = ovl_genlock[d].target_line * frame_ms / m->uwVTotal;
  return true;
}

}  // namespace

void ovlhki_video_delay_handler(tag_HKD_DEVICE_INFO* info, uint32_t u) {
  if (u >= OVL_UNITS) return;
  OvlhkiOverlayState& s = g_ovlhki.unit[u];
  if (!s.VideoDelayCookie) return;
  uint32_t component = 0, instance = 0;
  HKI_GetSource(info, s.PhysicalOverlay, nullptr, &component, &instance);

  const int32_t c = ovlhki_get_video_delay(info, u);
  bool c_known = c != OVL_DELAY_UNKNOWN;
  int32_t d = 0;
  bool d_known = true;
  if (component == DLM_SOURCE_VDC) {
    const int32_t r = hkd_service_ops()->vdc_pts_minus_stc(info, instance);
    if (r == VDC_PTS_UNKNOWN || r == -VDC_PTS_UNKNOWN || r == INT32_MIN) {
      d_known = false;
    } else {
      d = -r >= -100 && -r <= 100 ? -r : 0;
    }
  } else if (component == DLM_SOURCE_CAPTURE) {
    const uint32_t display = ovl_overlay_display[u];
    if (display < HKD_DISPLAYS) {
      uint32_t own = 0;
      if (!due_line_time(info, display, &own)) return;
      if (ovl_genlock[display].state == kGenlockSearching && display != 0) {
        uint32_t first = 0;
        if (!due_line_time(info, 0, &first)) return;
        d = static_cast<int32_t>(first + own - HKI_GetRefreshPeriodIn_us(info, display) / 2000);
      } else {
        d = static_cast<int32_t>(own);
      }
    }
  }
  const int64_t total = static_cast<int64_t>(c_known ? c : 0) + (d_known ? d : 0);
  const bool valid = c_known && d_known && total >= 0 && total <= INT32_MAX;
  const int32_t f = static_cast<int32_t>(total < INT32_MIN ? INT32_MIN : total > INT32_MAX ? INT32_MAX : total);
  if (valid) {
    const uint32_t moved = static_cast<uint32_t>(std::llabs(static_cast<int64_t>(f) - s.VideoDelayReported));
    if (s.VideoDelayThreshold < moved) {
      s.VideoDelayReported = f;
      uint32_t words[3] = {s.VideoDelayCookie, s.VideoDelayThreshold, static_cast<uint32_t>(f)};
      const uint32_t sent = hkd_put_lld_message(info, notice_word(u << 12 | OVL_HKI_VIDEO_DELAY_EVENT, 3), words);
      hkd_log_SwEvent(info, (u << 14 & 0xC000) | 0x3A60, static_cast<uint32_t>(f));
      hki_printf(kDelayLevel, "OVL%d Delay %d ms\n", static_cast<int>(u), static_cast<int>(f));
      if (sent) hki_printf(kErrorLevel, "ERROR: ovlhki_video_delay_handler\n");
    }
  }
  hki_printf(OVL_NOTE, "ovlhki_video_delay_handler: %d (%d Overlay + %d Genlock) (%s)\n",
             static_cast<int>(std::llabs(static_cast<int64_t>(f))), static_cast<int>(c_known ? c : 0),
             static_cast<int>(d_known ? d : 0), valid ? "valid" : "invalid");
}

uint32_t ovl_onfrc_event(tag_HKD_DEVICE_INFO* info, uint32_t a, uint32_t b) {
  uint32_t words[2] = {(a & 0xFF) | (b & 0xFF) << 8, 0};
  return hkd_put_lld_message(info, notice_word(1u << 12 | OVL_HKI_FRC_EVENT, 2), words);
}

uint32_t ovl_CadenceDetection_event(tag_HKD_DEVICE_INFO* info, const uint32_t* code) {
  uint32_t words[4] = {code ? code[0] : 0, 0, 0, 0};
  return hkd_put_lld_message(info, notice_word(1u << 12 | OVL_HKI_CADENCE_EVENT, 4), words);
}
