// What the firmware frame calls of the kernel display and capture services,
// the overlay and scaler engine and the deinterlacing and noise-reduction
// passes. Those subsystems are built on their own; until they are, their
// routines are the neutral steps in hkd_neighbours.cpp, the one place to
// replace when each arrives.
#pragma once

#include <cstdint>

#include "hwaccess/lld/lld_device.h"

// Deinterlacing and noise reduction: the functions of tasklets 0 and 1.
void HKIOVL_NMTasklet_intr(unsigned long data);
void HKIOVL_NMTasklet_prog(unsigned long data);

// Display and capture services.
uint32_t disphki_init(tag_HKD_DEVICE_INFO* info);
uint32_t VCHKI_Init(tag_HKD_DEVICE_INFO* info);
uint32_t HkiIc_Init(tag_HKD_DEVICE_INFO* info);
uint32_t HkiDispParseMsg(tag_HKD_DEVICE_INFO* info, uint32_t word, uint32_t* payload);
uint32_t HKI_ParseHdmiCommand(tag_HKD_DEVICE_INFO* info, uint32_t word, uint32_t* payload);
uint32_t HKI_ParseAVDCCommand(tag_HKD_DEVICE_INFO* info, uint32_t word, uint32_t* payload);
uint32_t HkiIcParseMsg(tag_HKD_DEVICE_INFO* info, uint32_t word, uint32_t* payload);
uint32_t HKI_ParseVCCommand(tag_HKD_DEVICE_INFO* info, uint32_t word, uint32_t* payload);
uint32_t gfxhki_parse_message(tag_HKD_DEVICE_INFO* info, uint32_t word, uint32_t* payload);
void c3hki_vblank_handler(tag_HKD_DEVICE_INFO* info, uint32_t word, uint32_t display);
void HkdHdmi_Timer(tag_HKD_DEVICE_INFO* info, uint32_t arg);

// Overlay and scaler engine.
uint32_t ovlhki_init(tag_HKD_DEVICE_INFO* info);
uint32_t ovlhki_parse_message(tag_HKD_DEVICE_INFO* info, uint32_t word, uint32_t* payload);

// Interrupt routines of the display and capture services and of the overlay
// engine, reached from the interrupt core's service lists and its display
// event dispatch, and the per-tick jobs of the timer interrupt.
void VCHKI_Interrupt_Handler(tag_HKD_DEVICE_INFO* info, uint32_t status_register, uint32_t status);
void ovlhki_vlbop_handler(tag_HKD_DEVICE_INFO* info, uint32_t status_register, uint32_t status);
void vlbop_isr_handler(tag_HKD_DEVICE_INFO* info, uint32_t arg);
void hki_vline_handler(tag_HKD_DEVICE_INFO* info, uint32_t status_register, uint32_t flags);
void ovlhki_vline_handler();
void ovlhki_vtimer_vline_handler(tag_HKD_DEVICE_INFO* info);
// 0 off, 1 running on the virtual timer, 2 overlay 1 has a genlock partner.
uint32_t ovlhki_get_wfrc_mode(tag_HKD_DEVICE_INFO* info);
void hki_vblank_handler(tag_HKD_DEVICE_INFO* info, uint32_t status_register, uint32_t flags);
void disphki_vsync_handler(tag_HKD_DEVICE_INFO* info, uint32_t status_register, uint32_t flags);
void disphki_snapshot_handler(tag_HKD_DEVICE_INFO* info, uint32_t status_register, uint32_t flags);
void HkdHdmi_Isr(tag_HKD_DEVICE_INFO* info, uint32_t arg, const uint8_t* status_bytes);
void hki_vbi_handler(tag_HKD_DEVICE_INFO* info, uint32_t arg, uint32_t display);
void VCHKIModeDetect_HeartBeat(tag_HKD_DEVICE_INFO* info, void* arg);

// ---- What the display-list manager and the decoder host use of the display
// and capture services and of the overlay engine ------------------------------
//
// Neutral data: every value as those services would leave it after their
// start (ovlhki_init and disphki_init set it), changed by tests. Neutral
// routines record their calls in the step journal (platform/steps) and answer
// what a test scripts there, else 0.

struct tag_PICT_DESC;

inline constexpr uint32_t HKD_DISPLAYS = 2;
inline constexpr uint32_t HKD_OVERLAYS = 3;
inline constexpr uint32_t HKD_CAPTURES = 2;
inline constexpr uint16_t HKD_NO_DISPLAY = 0xFFFF;

// Display services: the timing record of each display.
struct tag_DISP_TIMING {
  uint32_t htotal_minus1;
  uint32_t vtotal_minus1;
  uint8_t interlace_shift;  // 1 for field timing
  uint8_t reserved[3];
  uint32_t pixel_clock_hz;
};
static_assert(sizeof(tag_DISP_TIMING) == 16);
extern tag_DISP_TIMING disp_timing[HKD_DISPLAYS];

// Per display: VBI pass-through on or off, and the capture instance whose VBI
// data goes to that display (0xFFFF: none).
struct tag_DISP_VBI_PASSTHROUGH {
  uint32_t enable;
  uint32_t capture;
};
extern tag_DISP_VBI_PASSTHROUGH disp_vbi_passthrough[HKD_DISPLAYS];
// Danger-zone flags per (capture instance, display).
extern uint32_t vc_danger_zone[HKD_CAPTURES][HKD_DISPLAYS];
// Display reset request per display (0xFFFF: none).
extern uint32_t disp_reset_request[HKD_DISPLAYS];
// Capture drop state: a value per capture instance and a mode word.
struct tag_VC_DROP_STATE {
  uint32_t value[HKD_CAPTURES];
  uint32_t mode;
};
extern tag_VC_DROP_STATE vc_drop_state;
// The capture services' VBI record of a picture, as far as the display-list
// manager uses it: how many pass-through overlays still insert its data.
struct tag_VBI_RECORD {
  uint8_t pending;
  uint8_t reserved[3];
};
// The display time word that disp_time_get answers for display 1.
extern uint32_t disp_time_word;
// Always 1; the display's time in 27 MHz ticks for display 1, else 0.
uint32_t disp_time_get(tag_HKD_DEVICE_INFO* info, uint32_t display, uint32_t* time);

// Overlay engine: the genlock record of each display.
struct tag_GENLOCK_RECORD {
  uint32_t owner;  // overlay index
  uint32_t state;
  uint32_t history_start;
  uint32_t history[19];
  uint32_t repeat_count;
  uint32_t short_interval_count;
};
static_assert(sizeof(tag_GENLOCK_RECORD) == 24 * 4);
extern tag_GENLOCK_RECORD ovl_genlock[HKD_DISPLAYS];

// Per overlay: what the engine keeps that the manager reads or writes.
struct tag_OVL_ENGINE_STATE {
  uint32_t hb_clock_mode;
  uint32_t hb_clock_channel;
  uint32_t genlock_partner;  // the overlay has a genlock partner
  uint32_t partner_overlay;
  uint32_t delayed_picture;  // a delayed field descriptor is in use
  uint32_t loopback_catchup;
  uint32_t throttle;         // the decoder throttle rows carry mode 5
  uint32_t loopback_active;
  uint32_t loopback_state[2];
};
extern tag_OVL_ENGINE_STATE ovl_engine_state[HKD_OVERLAYS];
// The display of each overlay (0, 1 or HKD_NO_DISPLAY).
extern uint16_t ovl_overlay_display[HKD_OVERLAYS];
// The frame-rate-conversion mode that ovlhki_get_wfrc_mode answers.
extern uint32_t ovl_wfrc_mode;
// The raster line of each display that ovl_snapshot latches while the
// display's clock stands still (present speed 0).
extern uint32_t ovl_latched_line[HKD_DISPLAYS];
// What ovl_snapshot latches: each display's raster runs at its present
// speed (pixel clock in Hz) from where it stood when the speed was last
// set, on the chip's 27 MHz time stamp; the STC that a snapshot's word 6
// selects (0 to 15) runs from the time stamp, off by that STC's rate
// (ppm), plus its offset (27 MHz ticks). A test sets both; ovl_adjrrate
// moves the speed.
struct tag_OVL_RASTER {
  uint32_t speed_hz;
  uint32_t reserved;
  uint64_t base_time;  // 27 MHz time stamp of the last speed change
  uint64_t base_dots;  // dots the raster had run by then
};
extern tag_OVL_RASTER ovl_raster[HKD_DISPLAYS];
inline constexpr uint32_t HKD_STCS = 16;
extern int64_t ovl_stc_offset[HKD_STCS];
extern int32_t ovl_stc_ppm[HKD_STCS];
// Sets a display's present speed; the raster goes on from where it is.
void ovl_set_present_speed(tag_HKD_DEVICE_INFO* info, uint32_t display, uint32_t speed_hz);

// The display record of each display and the table of display modes.
struct tag_OVL_DISPLAY_RECORD {
  uint32_t htotal_minus1;
  uint32_t vtotal_minus1;
  uint32_t reference_dot;
  uint32_t reference_line;
  uint32_t second_field_line;
  uint8_t interlaced;
  uint8_t mode_index;
  uint8_t reserved[2];
  uint32_t nominal_speed;
  uint32_t alt_nominal_speed;
};
extern tag_OVL_DISPLAY_RECORD ovl_display_record[HKD_DISPLAYS];
inline constexpr uint32_t HKD_SUBFORMATS = 64;
// Kind in bits 0-3, refresh rate in Hz in bits 24-30.
extern uint32_t subformat[HKD_SUBFORMATS];

// 0: the caller also runs the vertical-blank and loopback steps.
uint32_t ovlhki_process_PictDesc(tag_HKD_DEVICE_INFO* info, void* device_data, tag_PICT_DESC* picture, uint32_t overlay,
                                 uint32_t flag);
void ovlhki_process_vblank(tag_HKD_DEVICE_INFO* info, void* device_data, uint32_t overlay);
void ovlhki_process_lb(tag_HKD_DEVICE_INFO* info, void* device_data, uint32_t overlay);
// Events 1 to 3; events above 3 are refused (answer 1).
uint32_t ovlhki_hb_clock(tag_HKD_DEVICE_INFO* info, uint32_t event, uint32_t channel);
// The snapshot record of 19 words (display in word 0).
void ovl_snapshot(tag_HKD_DEVICE_INFO* info, uint32_t* record);
// The rate adjustment of a display: with apply 0 it only reports the
// display's present speed; with apply 1 it moves the speed by the step and
// leaves a result word.
struct tag_OVL_RATE_REQUEST {
  uint32_t display;
  uint32_t word1;
  int32_t step_ppm;
  uint32_t word3;
  uint32_t word4;
  uint32_t apply;
  uint32_t result;
  uint32_t ref_freq_hz;
  uint32_t present_speed;
  const tag_OVL_DISPLAY_RECORD* record;
};
static_assert(sizeof(tag_OVL_RATE_REQUEST) == 40);
void ovl_adjrrate(tag_HKD_DEVICE_INFO* info, tag_OVL_RATE_REQUEST* request);
// The decoded stream's frame-rate code changed: 0 on success.
uint32_t ovl_onfrc_event(tag_HKD_DEVICE_INFO* info, uint32_t old_code, uint32_t new_code);
void GenlockStateMachine(tag_HKD_DEVICE_INFO* info, uint32_t display, uint32_t event);
uint32_t ovlhki_dc_setup(tag_HKD_DEVICE_INFO* info, uint32_t overlay, uint32_t setup);
uint32_t ovlhki_dc_readback(tag_HKD_DEVICE_INFO* info, uint32_t overlay, uint8_t* area);
uint32_t ovlhki_dc_pd_ready(tag_HKD_DEVICE_INFO* info, uint32_t overlay, uint32_t picture_counter);
uint32_t ovlhki_notify_source_reset(tag_HKD_DEVICE_INFO* info, uint32_t overlay);
void PictureErrorReport(tag_HKD_DEVICE_INFO* info, uint32_t overlay_mask, uint32_t error, uint32_t detail);

// The overlay engine's refresh of a display, as the display-list manager and
// the decoder host see it: each enabled overlay on that display takes its
// next picture, and play control runs for each physical decoder whose
// pictures that display shows (the first overlay showing one of its virtual
// decoders decides; a decoder no overlay shows runs with display 0). The
// display services' vertical blank calls it for display 0 (bit 0 of the
// events) and display 1 (bit 25).
void ovlhki_refresh(tag_HKD_DEVICE_INFO* info, uint32_t display);
