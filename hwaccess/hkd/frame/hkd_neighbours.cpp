// Neutral steps for the routines of the display and capture services, the
// overlay and scaler engine and the deinterlacing passes that the frame
// calls (see hkd_neighbours.h). Initialisations succeed, parsers accept
// (the overlay's and image correction's answer a message whose sender
// waits, without words), tasklets and timers do nothing. Each is replaced
// here when its subsystem is built.
#include "hwaccess/hkd/frame/hkd_neighbours.h"

#include <cstring>

#include "hwaccess/hkd/frame/dlm.h"
#include "hwaccess/hkd/frame/hkd_frame.h"
#include "hwaccess/hkd/vdc/vdc.h"
#include "platform/steps/step_journal.h"

namespace {

// A message its sender waits for is answered at once and without words, as
// an engine with nothing to report answers it: the sender goes on instead
// of waiting out its time-out.
uint32_t answer_waiting(tag_HKD_DEVICE_INFO* info, uint32_t word) {
  // Bits 5 to 26. The reply repeats the slot bits, which show that the sender waits, with these
  // bits of its message, and drops the rest of the word. A word with no slot bit set gets no
  // reply, and both cases return 0.
  constexpr uint32_t kComponentAndCommand = 0x07FFFFE0u;
  if (word & HKD_MSG_SLOT_MASK) hkd_put_lld_message(info, word & (HKD_MSG_SLOT_MASK | kComponentAndCommand), nullptr);
  return 0;
}

}  // namespace

void HKIOVL_NMTasklet_intr(unsigned long) {}
void HKIOVL_NMTasklet_prog(unsigned long) {}

uint32_t VCHKI_Init(tag_HKD_DEVICE_INFO*) { return 0; }
uint32_t HkiIc_Init(tag_HKD_DEVICE_INFO*) { return 0; }
uint32_t HkiDispParseMsg(tag_HKD_DEVICE_INFO*, uint32_t, uint32_t*) { return 0; }
uint32_t HKI_ParseHdmiCommand(tag_HKD_DEVICE_INFO*, uint32_t, uint32_t*) { return 0; }
uint32_t HKI_ParseAVDCCommand(tag_HKD_DEVICE_INFO*, uint32_t, uint32_t*) { return 0; }
uint32_t HkiIcParseMsg(tag_HKD_DEVICE_INFO* info, uint32_t word, uint32_t*) { return answer_waiting(info, word); }
uint32_t HKI_ParseVCCommand(tag_HKD_DEVICE_INFO*, uint32_t, uint32_t*) { return 0; }
uint32_t gfxhki_parse_message(tag_HKD_DEVICE_INFO*, uint32_t, uint32_t*) { return 0; }
void c3hki_vblank_handler(tag_HKD_DEVICE_INFO*, uint32_t, uint32_t) {}
void HkdHdmi_Timer(tag_HKD_DEVICE_INFO*, uint32_t) {}

uint32_t ovlhki_parse_message(tag_HKD_DEVICE_INFO* info, uint32_t word, uint32_t*) {
  return answer_waiting(info, word);
}

void VCHKI_Interrupt_Handler(tag_HKD_DEVICE_INFO*, uint32_t, uint32_t) {}
void ovlhki_vlbop_handler(tag_HKD_DEVICE_INFO*, uint32_t, uint32_t) {}
void vlbop_isr_handler(tag_HKD_DEVICE_INFO*, uint32_t) {}
void hki_vline_handler(tag_HKD_DEVICE_INFO*, uint32_t, uint32_t) {}
void ovlhki_vline_handler() {}
void ovlhki_vtimer_vline_handler(tag_HKD_DEVICE_INFO*) {}
void disphki_vsync_handler(tag_HKD_DEVICE_INFO*, uint32_t, uint32_t) {}
void disphki_snapshot_handler(tag_HKD_DEVICE_INFO*, uint32_t, uint32_t) {}
void HkdHdmi_Isr(tag_HKD_DEVICE_INFO*, uint32_t, const uint8_t*) {}
void hki_vbi_handler(tag_HKD_DEVICE_INFO*, uint32_t, uint32_t) {}
void VCHKIModeDetect_HeartBeat(tag_HKD_DEVICE_INFO*, void*) {}

// ---- The display and capture services and the overlay engine as the
// display-list manager and the decoder host see them ----------------------

tag_DISP_TIMING disp_timing[HKD_DISPLAYS];
tag_DISP_VBI_PASSTHROUGH disp_vbi_passthrough[HKD_DISPLAYS];
uint32_t vc_danger_zone[HKD_CAPTURES][HKD_DISPLAYS];
uint32_t disp_reset_request[HKD_DISPLAYS];
tag_VC_DROP_STATE vc_drop_state;
uint32_t disp_time_word;

tag_GENLOCK_RECORD ovl_genlock[HKD_DISPLAYS];
tag_OVL_ENGINE_STATE ovl_engine_state[HKD_OVERLAYS];
// Zero before ovlhki_init runs, which reads as display 0, so the start has to come before the
// first refresh.
uint16_t ovl_overlay_display[HKD_OVERLAYS];
uint32_t ovl_wfrc_mode;
uint32_t ovl_latched_line[HKD_DISPLAYS];
tag_OVL_RASTER ovl_raster[HKD_DISPLAYS];
int64_t ovl_stc_offset[HKD_STCS];
int32_t ovl_stc_ppm[HKD_STCS];
tag_OVL_DISPLAY_RECORD ovl_display_record[HKD_DISPLAYS];
uint32_t subformat[HKD_SUBFORMATS];

// The display services' start: no reset request, no display passes VBI data.
uint32_t disphki_init(tag_HKD_DEVICE_INFO*) {
  std::memset(disp_timing, 0, sizeof disp_timing);
  std::memset(vc_danger_zone, 0, sizeof vc_danger_zone);
  vc_drop_state = {};
  disp_time_word = 0;
  for (uint32_t d = 0; d < HKD_DISPLAYS; ++d) {
    // Zero cannot stand for none here, so the idle value is written display by display instead of
    // by memset.
    disp_reset_request[d] = 0xFFFF;
    // Capture 0 is a real instance, so the field for no capture is 0xFFFF even though the enable
    // word is already 0.
    disp_vbi_passthrough[d] = {0, 0xFFFF};
  }
  return 0;
}

// The overlay engine's start: no overlay on a display, no genlock owner.
uint32_t ovlhki_init(tag_HKD_DEVICE_INFO*) {
  std::memset(ovl_engine_state, 0, sizeof ovl_engine_state);
  // Zeroed totals count as one dot and one line in ovl_snapshot, which adds 1 to each, so its
  // divisions work before a display mode is set.
  std::memset(ovl_display_record, 0, sizeof ovl_display_record);
  std::memset(subformat, 0, sizeof subformat);
  std::memset(ovl_latched_line, 0, sizeof ovl_latched_line);
  // Speed 0 means a standing clock: until a speed is set, ovl_snapshot reports ovl_latched_line
  // instead of a running raster.
  std::memset(ovl_raster, 0, sizeof ovl_raster);
  std::memset(ovl_stc_offset, 0, sizeof ovl_stc_offset);
  std::memset(ovl_stc_ppm, 0, sizeof ovl_stc_ppm);
  ovl_wfrc_mode = 0;
  // Index 0 would put all overlays on display 0, and ovlhki_refresh would fetch pictures for them.
  for (uint16_t& d : ovl_overlay_display) d = HKD_NO_DISPLAY;
  for (tag_GENLOCK_RECORD& g : ovl_genlock) {
    g = {};
    // Must follow the clearing, which would otherwise leave overlay 0 as owner.
    g.owner = 0xFFFF;
  }
  return 0;
}

uint32_t ovlhki_get_wfrc_mode(tag_HKD_DEVICE_INFO*) { return ovl_wfrc_mode; }

uint32_t disp_time_get(tag_HKD_DEVICE_INFO*, uint32_t display, uint32_t* time) {
  // A null pointer skips the write; the answer stays 1.
  if (time) *time = display == 1 ? disp_time_word : 0;
  return 1;
}

uint32_t ovlhki_process_PictDesc(tag_HKD_DEVICE_INFO* info, void* device_data, tag_PICT_DESC* picture, uint32_t overlay,
                                 uint32_t flag) {
  return static_cast<uint32_t>(steps::step("ovlhki_process_PictDesc", info, device_data, picture, overlay, flag));
}
void ovlhki_process_vblank(tag_HKD_DEVICE_INFO* info, void* device_data, uint32_t overlay) {
  steps::step("ovlhki_process_vblank", info, device_data, overlay);
}
void ovlhki_process_lb(tag_HKD_DEVICE_INFO* info, void* device_data, uint32_t overlay) {
  steps::step("ovlhki_process_lb", info, device_data, overlay);
}
uint32_t ovlhki_hb_clock(tag_HKD_DEVICE_INFO* info, uint32_t event, uint32_t channel) {
  // The step runs before the range test, so a refused event is still journalled; whatever a test
  // scripts for it, the answer is 1.
  int32_t r = steps::step("ovlhki_hb_clock", info, event, channel);
  return event > 3 ? 1 : static_cast<uint32_t>(r);
}
namespace {

constexpr uint64_t kStampHz = 27000000;

// Dots the display's raster has run by the time stamp `now`.
uint64_t raster_dots(const tag_OVL_RASTER& r, uint64_t now) {
  // A time stamp at or before the base counts as no time elapsed, so the unsigned subtraction
  // cannot wrap.
  const uint64_t t = now > r.base_time ? now - r.base_time : 0;
  // Whole seconds and the remainder are scaled apart to keep the products within 64 bits. At
  // 74,250,000 Hz, 40,500,000 ticks (1.5 s) give 74,250,000 + 13,500,000 * 74,250,000 / 27,000,000
  // = 111,375,000 dots on top of the base.
  return r.base_dots + t / kStampHz * r.speed_hz + t % kStampHz * r.speed_hz / kStampHz;
}

}  // namespace

void ovl_set_present_speed(tag_HKD_DEVICE_INFO* info, uint32_t display, uint32_t speed_hz) {
  if (display >= HKD_DISPLAYS) return;
  tag_OVL_RASTER& r = ovl_raster[display];
  const uint64_t now = hkd_timestamp64_of(info);
  // The dots run so far are banked first, because raster_dots still needs the old base time and
  // old speed. Changing either one earlier would make the raster jump.
  r.base_dots = raster_dots(r, now);
  r.base_time = now;
  r.speed_hz = speed_hz;
}

void ovl_snapshot(tag_HKD_DEVICE_INFO* info, uint32_t* record) {
  // Journalled before the display check, so a refused snapshot leaves its entry too.
  steps::step("ovl_snapshot", info, record);
  const uint32_t d = record[0];
  if (d >= HKD_DISPLAYS) {
    hki_assert(HKD_PRINT_ASSERT, "hkd/ovl/snapshot", __LINE__, "SS_Struct->WhichDisplay is not less than NO_DISPLAYS");
    return;
  }
  // One time stamp serves both the STC and the raster, so the two describe the same instant.
  const uint64_t now = hkd_timestamp64_of(info);
  const uint32_t n = record[6] % HKD_STCS;
  // The rate error in ticks, split at a million so that the product stays small. At 100 ppm and a
  // time stamp of 27,000,000 it is 27 * 100 + 0 = 2,700 ticks.
  const int64_t drift = static_cast<int64_t>(now / 1000000) * ovl_stc_ppm[n] +
                        static_cast<int64_t>(now % 1000000) * ovl_stc_ppm[n] / 1000000;
  // A negative sum becomes a large unsigned value, and the wrapping addition then subtracts it.
  const uint64_t stc27 = now + static_cast<uint64_t>(drift + ovl_stc_offset[n]);
  const uint64_t stc90 = stc27 / 300;
  // The 90 kHz count is split as a 33-bit clock: its upper 32 bits here, the lowest bit in word 16
  // and the 27 MHz remainder in word 17. An STC of 27,002,700 gives 90,009, stored as 45,004, 1
  // and 0.
  record[15] = static_cast<uint32_t>(stc90 >> 1);
  record[16] = static_cast<uint32_t>(stc90 & 1u);
  record[17] = static_cast<uint32_t>(stc27 % 300);
  const tag_OVL_RASTER& r = ovl_raster[d];
  const uint64_t dots = ovl_display_record[d].htotal_minus1 + 1ull;
  const uint64_t lines = ovl_display_record[d].vtotal_minus1 + 1ull;
  // With the clock standing only the line is reported. Words 9 and 11 are not written here, while
  // the STC words above are already filled.
  if (r.speed_hz == 0) {
    record[10] = ovl_latched_line[d];
    return;
  }
  const uint64_t run = raster_dots(r, now);
  record[9] = static_cast<uint32_t>(run % dots);
  record[10] = static_cast<uint32_t>(run / dots % lines);
  record[11] = static_cast<uint32_t>(run / (dots * lines));
}

void ovl_adjrrate(tag_HKD_DEVICE_INFO* info, tag_OVL_RATE_REQUEST* request) {
  if (!request || request->display >= HKD_DISPLAYS) return;
  const uint32_t d = request->display;
  uint32_t speed = ovl_raster[d].speed_hz;
  if (request->apply == 1) {
    // Signed 64-bit arithmetic lets a negative step lower the speed: 74,250,000 Hz at -20 ppm
    // moves by -1,485 to 74,248,515. The division drops fractions of a hertz, and a speed of 0
    // stays 0.
    const int64_t moved = static_cast<int64_t>(speed) + static_cast<int64_t>(speed) * request->step_ppm / 1000000;
    // A step below -1,000,000 ppm would turn the speed negative; it is held at 0, which stops the
    // raster for ovl_snapshot.
    speed = moved > 0 ? static_cast<uint32_t>(moved) : 0;
    ovl_set_present_speed(info, d, speed);
  }
  // Stored before the step, which may overwrite it through the pointer. A scripted value changes
  // only this report; ovl_raster keeps the computed speed.
  request->present_speed = speed;
  // The step and the present speed go into the journal; a test may script
  // the present speed reported (output through word 5) and the result.
  request->result = static_cast<uint32_t>(steps::step("ovl_adjrrate", info, d, request->step_ppm, request->apply,
                                                       speed, &request->present_speed));
}

uint32_t ovl_onfrc_event(tag_HKD_DEVICE_INFO* info, uint32_t old_code, uint32_t new_code) {
  return static_cast<uint32_t>(steps::step("ovl_onfrc_event", info, old_code, new_code));
}
void GenlockStateMachine(tag_HKD_DEVICE_INFO* info, uint32_t display, uint32_t event) {
  // The event is only passed to the journal; ovl_genlock is not advanced here.
  steps::step("GenlockStateMachine", info, display, event);
}
uint32_t ovlhki_dc_setup(tag_HKD_DEVICE_INFO* info, uint32_t overlay, uint32_t setup) {
  return static_cast<uint32_t>(steps::step("ovlhki_dc_setup", info, overlay, setup));
}
uint32_t ovlhki_dc_readback(tag_HKD_DEVICE_INFO* info, uint32_t overlay, uint8_t* area) {
  return static_cast<uint32_t>(steps::step("ovlhki_dc_readback", info, overlay, area));
}
uint32_t ovlhki_dc_pd_ready(tag_HKD_DEVICE_INFO* info, uint32_t overlay, uint32_t picture_counter) {
  return static_cast<uint32_t>(steps::step("ovlhki_dc_pd_ready", info, overlay, picture_counter));
}
uint32_t ovlhki_notify_source_reset(tag_HKD_DEVICE_INFO* info, uint32_t overlay) {
  return static_cast<uint32_t>(steps::step("ovlhki_notify_source_reset", info, overlay));
}
void PictureErrorReport(tag_HKD_DEVICE_INFO* info, uint32_t overlay_mask, uint32_t error, uint32_t detail) {
  steps::step("PictureErrorReport", info, overlay_mask, error, detail);
}

void ovlhki_refresh(tag_HKD_DEVICE_INFO* info, uint32_t display) {
  // Overlays take their pictures before play control runs for the decoders below.
  for (uint32_t o = 0; o < HKD_OVERLAYS; ++o) {
    if (ovl_overlay_display[o] == display) HKI_GetFrmDispList(info, o);
  }
  for (uint32_t p = 0; p < g_vdc.physical_count && p < VDC_PHYSICAL; ++p) {
    // Stays 0 when no overlay shows the decoder, so play control still runs, with display 0's
    // refresh.
    uint32_t shown_on = 0;
    bool found = false;
    for (uint32_t v = 0; v < VDC_VIRTUAL && !found; ++v) {
      // Virtual decoders are numbered across all physical ones, VDC_VIRTUAL to each; the answer
      // has one bit per overlay.
      const uint32_t mask = HKI_GetPhysicalOverlay(info, DLM_SOURCE_VDC, p * VDC_VIRTUAL + v);
      for (uint32_t o = 0; o < HKD_OVERLAYS && !found; ++o) {
        if (mask & (1u << o)) {
          // The lowest virtual decoder with an overlay decides, then the lowest overlay: a mask of
          // 6 picks overlay 1. If that overlay is on no display, the value matches neither display
          // and play control is not run for this decoder.
          shown_on = ovl_overlay_display[o];
          found = true;
        }
      }
    }
    // One call per physical decoder, made with its first virtual index whichever virtual decoder
    // was found above.
    if (shown_on == display) VDCHKI_WalkList(info, 0, p * VDC_VIRTUAL, nullptr, 0);
  }
}

// The display services' vertical blank: the refresh of display 0 (bit 0)
// and of display 1 (bit 25).
void hki_vblank_handler(tag_HKD_DEVICE_INFO* info, uint32_t, uint32_t flags) {
  // Both bits may be set in one call; display 0 is then refreshed first.
  if (flags & 1u) ovlhki_refresh(info, 0);
  if (flags & (1u << 25)) ovlhki_refresh(info, 1);
}
