// The resolution report (the measured active size, reported once stable
// for two pictures and cleared when it goes) and VGA sampling-phase
// detection: the phase library started per channel, its notifications and
// the user side's steering opcodes.
#include <cstring>

#include "hwaccess/hfw/vga/hfw_vga.h"
#include "hwaccess/hkd/dbg/hkd_dbg.h"
#include "hwaccess/hkd/vc/hki_vc.h"
#include "hwaccess/lld/lld_os.h"
#include "hwaccess/hkd/ovl/msg/ovl_msg.h"

using namespace hkivc;

namespace {

// Polls of the free-running counter a wait may take: on the chip ten
// counter steps pass within a few reads; a counter that stands (a stopped
// clock) must not hold the caller with interrupts off for ever.
constexpr uint32_t kCounterPolls = 1000;
// A release that keeps failing ends after one try and 90 retries, so the request cannot spin for
// ever on a PLL that never answers.
constexpr uint32_t kReleaseAttempts = 91;

// Complementing makes a falling register read as a rising count: raw 100 followed by raw 90 gives
// a difference of 10. The unsigned subtraction in wait_counter keeps that difference right when
// the register wraps.
uint32_t counter(tag_HKD_DEVICE_INFO* info) { return ~vc_rd(info, vcreg::TIME_STAMP_LOW); }

// Returns when enough steps have passed or the polls run out, without telling which, so callers
// may treat it as a delay but not as proof of elapsed time.
void wait_counter(tag_HKD_DEVICE_INFO* info, uint32_t steps) {
  const uint32_t start = counter(info);
  for (uint32_t i = 0; i < kCounterPolls && counter(info) - start < steps; ++i) {
  }
}

// Library results end here: they are traced but not handed back, so the callers in this file go on
// and return their own codes even after a failed library call.
void log_vga(int r, const char* name) {
  if (r == 0) {
    hki_printf(VC_VGA_TRACE, "Call to %s suceeded.\n", name);
  } else {
    hki_printf(VC_VGA_ERROR, "Error: %s failed with %d.\n", name, r);
  }
}

// Addresses the detector by the channel's vga_kind, so VCHKI_EnableVGAPhaseDetection must have
// chosen the kind before an event can reach the matching one.
void vga_event(tag_HKD_DEVICE_INFO* info, VcChannel* ch, uint32_t event, void* data) {
  log_vga(HfwVGA_EventHandler(info, ch->index, ch->vga_kind, event, data), "HfwVGA_EventHandler");
}

void monitor(tag_HKD_DEVICE_INFO* info, VcChannel* ch) {
  const uint32_t c = ch->index;
  if (!ch->res_enable) return;
  const uint32_t m = vc_rd(info, vcreg::MEASURE[c]);
  // Bits 12 to 15 hold the measurement mode. Only mode 2, which VCHKI_EnableResolutionReport sets
  // by writing 0x2000, gives a size that this decoding fits.
  if (((m >> 12) & 0xF) != 2) return;
  const uint32_t width = (m & 0xFFF) + (vc_rd(info, vcreg::MEASURED_HOFFSET[c]) & 0xFFF) / 2;
  // The line count is forced odd: 479 stays 479, 478 also becomes 479, and 0 becomes 1. An empty
  // measurement therefore has height 1, which is why the picture test below looks at the raw
  // fields instead.
  const uint32_t height = (((m >> 16) & 0xFFF) & ~1u) + 1;
  const bool same = width == ch->last_width && height == ch->last_height;
  const bool reported = ch->reported_width || ch->reported_height;
  // Nothing measured (no width, no lines) is no picture, not a size.
  const bool picture = (m & 0xFFF) != 0 || ((m >> 16) & 0xFFF) != 0;
  // A size is sent only when it equals the previous picture's and none is outstanding. Going from
  // 720x479 straight to 704x575 sends zeros on the first new picture, and the new size on the
  // second.
  if (same && !reported && picture) {
    ch->reported_width = static_cast<uint16_t>(width);
    ch->reported_height = static_cast<uint16_t>(height);
    uint32_t words[4] = {width | height << 16, 0, 0, 0};
    vc_send(info, c, VC_HKI_RESOLUTION_REPORT, 4, words);
    // The overlay is told only of a new size, not of a loss. A failure is just logged: the size
    // already counts as reported, so the notice is not repeated on the next picture.
    if (ovl_onfrc_event(info, 0, 0) != 0) {
      hki_printf(VC_ERROR, "%s: ovl_onfrc_event failed\n", "VCHKI_ResolutionMonitor");
    }
  } else if (!same && reported) {
    // Clearing the reported pair re-arms the branch above; without it no later size could be sent.
    ch->reported_width = ch->reported_height = 0;
    uint32_t words[4] = {};
    vc_send(info, c, VC_HKI_RESOLUTION_REPORT, 4, words);
  }
  // Stored on each measured picture, reported or not, and only after the comparison, since the
  // next call needs this picture as its reference.
  ch->last_width = width;
  ch->last_height = height;
}

// The phase set: the library writes the phase, the request is released
// once the PLL took it.
void set_phase(tag_HKD_DEVICE_INFO* info, VcChannel* ch, uint32_t phase) {
  HfwPll_setVGAPhase(info, phase);
  wait_counter(info, 10);
  bool first_failed = false;
  // The request is retried until the PLL accepts it with 0, one counter step apart.
  for (uint32_t attempt = 0; attempt < kReleaseAttempts; ++attempt) {
    if (HfwPll_releaseReq(info) == 0) break;
    if (attempt == 0) first_failed = true;
    wait_counter(info, 1);
  }
  // The first answer alone decides the report. A release that fails once and then succeeds still
  // sends the error, just as one that uses up its attempts does.
  if (first_failed) {
    hki_printf(VC_VGA_ERROR, "OpCode VC_HKI_VGA_ADJUSTED_ERROR\n");
    hkd_log_SwEvent(info, 0x2400 + ch->index, 2);
    vc_send(info, ch->index, VC_HKI_VGA_ADJUSTED_ERROR, 0, nullptr);
  }
}

// A record or word of the caller's memory, read by a checked copy.
bool read_user(void* to, uint32_t address, uint32_t bytes) {
  // Address 0 is refused before the copy. A false result means the target must not be used, and
  // the callers then drop the command without a notice.
  if (!address) return false;
  return lld_os_copy_from_user(to, reinterpret_cast<const void*>(static_cast<uintptr_t>(address)), bytes) == 0;
}

}  // namespace

// Returns 6 for a missing device and 7 for a channel out of range. The register gets its mode
// before the flag is raised, so monitor finds the measurement set up once it is enabled.
uint32_t VCHKI_EnableResolutionReport(tag_HKD_DEVICE_INFO* info, uint32_t channel) {
  if (!info) {
    hki_printf(VC_ERROR, "%s: NULL pdevice pointer\n", "VCHKI_EnableResolutionReport");
    return 6;
  }
  if (channel >= HKD_CAPTURES) return 7;
  vc_wr(info, vcreg::MEASURE[channel], 0x2000);
  g_hkd_vc.channel[channel].res_enable = 1;
  return 0;
}

uint32_t VCHKI_DisableResolutionReport(tag_HKD_DEVICE_INFO* info, uint32_t channel) {
  if (!info) {
    hki_printf(VC_ERROR, "%s: NULL pdevice pointer\n", "VCHKI_DisableResolutionReport");
    return 6;
  }
  if (channel >= HKD_CAPTURES) return 7;
  // Only the flag drops; the measuring mode and the remembered sizes are left as they are.
  g_hkd_vc.channel[channel].res_enable = 0;
  return 0;
}

void VCHKI_ResolutionMonitor(tag_HKD_DEVICE_INFO* info, uint32_t status) {
  if (!info) return;
  // Bits 0 to 3 of the status belong to channel 0 and bits 16 to 19 to channel 1. A call counts as
  // one picture for the two-picture rule, so it must come once per picture.
  if (status & 0xF) {
    monitor(info, &g_hkd_vc.channel[0]);
  } else if (status & 0xF0000) {
    monitor(info, &g_hkd_vc.channel[1]);
  }
}

// Modes 0 and 3 mean off and succeed without touching the library. The others split into detector
// kind and output sub-mode: 1 gives (0, 0), 2 gives (1, 0), 4 gives (0, 1) and 5 gives (1, 1).
// Init comes before the output-mode event, which is addressed to that detector.
uint32_t VCHKI_EnableVGAPhaseDetection(tag_HKD_DEVICE_INFO* info, uint32_t channel) {
  VcChannel* ch = vc_channel(channel);
  if (!info) return 6;
  if (!ch || ch->vga_mode > 5) return VC_BAD;
  if (ch->vga_mode == 0 || ch->vga_mode == 3) return 0;
  ch->vga_kind = (ch->vga_mode == 1 || ch->vga_mode == 4) ? 0 : 1;
  log_vga(HfwVGA_Init(info, channel, ch->vga_kind, 0, HfwVGA_Notify), "HfwVGA_Init");
  uint32_t sub_mode = ch->vga_mode <= 2 ? 0 : 1;
  vga_event(info, ch, HFW_VGA_EVENT_OUTPUT_MODE, &sub_mode);
  return 0;
}

uint32_t VCHKI_RestartVGAPhaseDetection(tag_HKD_DEVICE_INFO* info, uint32_t channel) {
  VcChannel* ch = vc_channel(channel);
  if (!info) return 6;
  if (!ch || ch->vga_mode > 5) return VC_BAD;
  if (ch->vga_mode == 0 || ch->vga_mode == 3) return 0;
  // The running detection is ended before the start event begins a new one with the channel's
  // current mode. The library is not initialised here, so enabling has to come first.
  vga_event(info, ch, HFW_VGA_EVENT_DISCONTINUE, nullptr);
  hkd_log_SwEvent(info, 0x2400 + channel, 4);
  hki_printf(VC_VGA_TRACE, "HFW_VGA_EVENT_DISCONTINUE \n");
  vga_event(info, ch, HFW_VGA_EVENT_START, &ch->mode);
  return 0;
}

// The callback registered through HfwVGA_Init. It returns 0 when the notification was taken and 1
// when the device, the channel, required data or a buffer is missing.
int HfwVGA_Notify(tag_HKD_DEVICE_INFO* info, uint32_t channel, uint32_t, uint32_t kind, void* data) {
  VcChannel* ch = vc_channel(channel);
  if (!info || !ch) return 1;
  hki_printf(VC_VGA_TRACE, "VGA_Notify %d", static_cast<int>(kind));
  uint32_t* words = static_cast<uint32_t*>(data);
  switch (kind) {
    case HFW_VGA_NOTIFY_GET_BUF: {
      VcBuffer* b = VCHKI_LockLastBuffer(info, ch);
      if (!b || !words) return 1;
      // The library gets the buffer's plane 1 address as its handle and gives the same value back
      // in RELEASE_BUF, where the buffer is looked up by it.
      words[0] = ch->surfaces[b->index].plane1;
      hki_printf(VC_VGA_TRACE, "OpCode HFW_VGA_OPCODE_UNLOCK_BUF. \n");
      return 0;
    }
    case HFW_VGA_NOTIFY_RELEASE_BUF:
      if (!words) return 1;
      hki_printf(VC_VGA_TRACE, "HfwVGA_Notify release_buf 0x%08x", static_cast<unsigned>(words[0]));
      // The scan is bounded by both the channel's count and the array size. An address that
      // matches no buffer releases nothing and still returns 0.
      for (uint32_t b = 0; b < ch->buffer_count && b < VC_BUFFERS; ++b) {
        if (ch->surfaces[b].plane1 != words[0]) continue;
        VCHKI_ReleaseBuffer(info, ch, b, 0);
        hkd_log_SwEvent(info, 0x2400 + channel, b * 256 + 9);
      }
      return 0;
    case HFW_VGA_NOTIFY_ANALYSE: {
      if (!data) return 1;
      const uint8_t* d = static_cast<const uint8_t*>(data);
      // The 16-bit fields are copied out bytewise, so the record's alignment and type do not
      // matter.
      uint16_t at10 = 0, at12 = 0;
      std::memcpy(&at10, d + 10, 2);
      std::memcpy(&at12, d + 12, 2);
      // The record is packed into four words. With 0x123 at offset 10, 0x4567 at 12 and 3 at 8,
      // the third word is 0x12356703: only the low 12 bits of the second field are kept.
      uint32_t out[4] = {words[0], words[1],
                         static_cast<uint32_t>(at10) << 20 | (static_cast<uint32_t>(at12) & 0xFFF) << 8 | d[8],
                         static_cast<uint32_t>(d[9]) << 8 | d[16]};
      vc_send(info, channel, VC_HKI_VGA_ANALYSE, 4, out);
      hkd_log_SwEvent(info, 0x2400 + channel, 0);
      return 0;
    }
    case HFW_VGA_NOTIFY_FINAL_PHASE:
    case HFW_VGA_NOTIFY_SET_PHASE: {
      if (!words) return 1;
      const bool final = kind == HFW_VGA_NOTIFY_FINAL_PHASE;
      // The phase sits above an event code in the low byte: phase 21 logs 21 * 256 + 3 = 5379 when
      // final and 5381 when set.
      hkd_log_SwEvent(info, 0x2400 + channel, words[0] * 256 + (final ? 3 : 5));
      uint32_t w = words[0];
      vc_send(info, channel, final ? VC_HKI_VGA_FINAL_PHASE : VC_HKI_VGA_SET_PHASE, 1, &w);
      return 0;
    }
    case HFW_VGA_NOTIFY_TIMEOUT:
    case HFW_VGA_NOTIFY_FAILED:
      hkd_log_SwEvent(info, 0x2400 + channel, 2);
      vc_send(info, channel, kind == HFW_VGA_NOTIFY_TIMEOUT ? VC_HKI_VGA_TIMEOUT : VC_HKI_VGA_FAILED, 0, nullptr);
      return 0;
    default: return 0;
  }
}

// SETMODE and RESTART are handled first; what remains is a phase command with its sub-command in
// w[0] and its argument in w[1]. For 0 and 1 the argument is the value itself, for 5, 6 and 7 it
// is the address of a record in the caller's memory.
void vc_vga_message(tag_HKD_DEVICE_INFO* info, VcChannel* ch, uint32_t, uint32_t opcode, const uint32_t* w) {
  const uint32_t c = ch->index;
  if (opcode == VC_HKI_VGA_PHASE_DETECT_SETMODE) {
    hki_printf(VC_VGA_TRACE, "OpCode VC_HKI_VGA_PHASE_DETECT_SETMODE\n");
    ch->vga_mode = w[0] & 0xFF;
    // Enabling must precede the restart, because it picks the detector kind that the restart's
    // events are addressed to.
    VCHKI_EnableVGAPhaseDetection(info, c);
    VCHKI_RestartVGAPhaseDetection(info, c);
    return;
  }
  if (opcode == VC_HKI_VGA_PHASE_DETECT_RESTART) {
    hki_printf(VC_VGA_TRACE, "OpCode VC_HKI_VGA_PHASE_DETECT_RESTART\n");
    VCHKI_RestartVGAPhaseDetection(info, c);
    return;
  }
  uint32_t arg = w[1];
  switch (w[0]) {
    case 0:
      vga_event(info, ch, HFW_VGA_EVENT_RESULT, &arg);
      hkd_log_SwEvent(info, 0x2400 + c, 1);
      break;
    case 1:
      vga_event(info, ch, HFW_VGA_EVENT_STATUS, &arg);
      hkd_log_SwEvent(info, 0x2400 + c, 2);
      break;
    case 3:
      vga_event(info, ch, HFW_VGA_EVENT_PHASE_DONE, nullptr);
      hkd_log_SwEvent(info, 0x2400 + c, 6);
      break;
    case 4:
      vga_event(info, ch, HFW_VGA_EVENT_PHASE_AGAIN, nullptr);
      hkd_log_SwEvent(info, 0x2400 + c, 6);
      break;
    case 5: {
      hki_printf(VC_VGA_TRACE, "OpCode VC_HKI_VGA_PHASE_SET_CONFIG\n");
      uint8_t config[26];
      // The library sees only a complete kernel copy of the 26 bytes; if the copy fails, no event
      // is raised.
      if (read_user(config, w[1], sizeof config)) vga_event(info, ch, HFW_VGA_EVENT_CONFIG, config);
      break;
    }
    case 6: {
      hki_printf(VC_VGA_TRACE, "OpCode VC_HKI_VGA_PHASE_SET_MODE\n");
      uint32_t mode = 0;
      if (read_user(&mode, w[1], sizeof mode)) vga_event(info, ch, HFW_VGA_EVENT_OUTPUT_MODE, &mode);
      break;
    }
    case 7: {
      hki_printf(VC_VGA_TRACE, "OpCode VC_HKI_VGA_PHASE_SET\n");
      uint32_t phase = 0;
      if (read_user(&phase, w[1], sizeof phase)) set_phase(info, ch, phase);
      break;
    }
    case 8:
      hki_printf(VC_VGA_TRACE, "OpCode VC_HKI_VGA_PHASE_DETECTION_START\n");
      vga_event(info, ch, HFW_VGA_EVENT_START, &ch->mode);
      break;
    case 9:
      hki_printf(VC_VGA_TRACE, "OpCode VC_HKI_VGA_PHASE_DETECTION_STOP\n");
      vga_event(info, ch, HFW_VGA_EVENT_DISCONTINUE, nullptr);
      break;
    default: hki_printf(VC_VGA_TRACE, "VC_HKI VGA phase detection OpCode Not Recognized\n"); break;
  }
}
