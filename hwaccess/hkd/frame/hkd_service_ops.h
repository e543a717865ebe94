// What the frame, and each service, calls of the services above it (the
// display-list manager, the decoder host, the display, capture,
// image-correction and HDMI services and the overlay engine): a table of
// operations the module's entry fills and registers (hkd/module/hkd_module.cpp),
// the way the driver core calls the frame through LldFrameOps. The frame's
// scheduler, message dispatch and interrupt core, clock recovery, the display
// service, the HDMI receiver, the display-list manager and the overlay engine
// call the services above them through hkd_service_ops() only.
#pragma once

#include <cstdint>

#include "hwaccess/hkd/frame/hkd_records.h"
#include "hwaccess/lld/lld_device.h"

struct HFW_MODE_INFO;
struct tag_PICT_DESC;

struct HkdServiceOps {
  // The services' starts, in the order of the frame's component start, and
  // the HDMI receiver's data at the module's load.
  uint32_t (*ovl_init)(tag_HKD_DEVICE_INFO* info);
  uint32_t (*disp_init)(tag_HKD_DEVICE_INFO* info);
  uint32_t (*vdc_init)(tag_HKD_DEVICE_INFO* info);
  uint32_t (*vc_init)(tag_HKD_DEVICE_INFO* info);
  uint32_t (*ic_init)(tag_HKD_DEVICE_INFO* info);
  void (*dlm_init)(tag_HKD_DEVICE_INFO* info);
  void (*hdmi_module_init)();
  // The idle task's HDMI timer job and the noise measurement's tasklets.
  void (*hdmi_timer)(tag_HKD_DEVICE_INFO* info, uint32_t elapsed);
  void (*nm_tasklet_intr)(unsigned long data);
  void (*nm_tasklet_prog)(unsigned long data);
  // The components' message parsers and the interface table's entries.
  uint32_t (*vc_parse)(tag_HKD_DEVICE_INFO* info, uint32_t word, uint32_t* payload);
  uint32_t (*gfx_parse)(tag_HKD_DEVICE_INFO* info, uint32_t word, uint32_t* payload);
  void (*c3_vblank)(tag_HKD_DEVICE_INFO* info, uint32_t word, uint32_t display);
  uint32_t (*avdc_parse)(tag_HKD_DEVICE_INFO* info, uint32_t word, uint32_t* payload);
  uint32_t (*hdmi_parse)(tag_HKD_DEVICE_INFO* info, uint32_t word, uint32_t* payload);
  uint32_t (*disp_parse)(tag_HKD_DEVICE_INFO* info, uint32_t word, uint32_t* payload);
  uint32_t (*ic_parse)(tag_HKD_DEVICE_INFO* info, uint32_t word, uint32_t* payload);
  uint32_t (*ovl_parse)(tag_HKD_DEVICE_INFO* info, uint32_t word, uint32_t* payload);
  uint32_t (*vdc_parse)(tag_HKD_DEVICE_INFO* info, uint32_t word, uint32_t* payload);
  // The interrupt routines of the service lists and of the display event
  // dispatch, and the per-tick jobs of the timer interrupt.
  void (*vdc_picture)(tag_HKD_DEVICE_INFO* info, uint32_t status_register, uint32_t status);
  void (*vc_interrupt)(tag_HKD_DEVICE_INFO* info, uint32_t status_register, uint32_t status);
  void (*vlbop_interrupt)(tag_HKD_DEVICE_INFO* info, uint32_t status_register, uint32_t status);
  void (*vlbop_isr)(tag_HKD_DEVICE_INFO* info, uint32_t arg);
  void (*disp_vline)(tag_HKD_DEVICE_INFO* info, uint32_t status_register, uint32_t status);
  void (*disp_vblank)(tag_HKD_DEVICE_INFO* info, uint32_t status_register, uint32_t status);
  void (*disp_vsync)(tag_HKD_DEVICE_INFO* info, uint32_t status_register, uint32_t status);
  void (*disp_snapshot)(tag_HKD_DEVICE_INFO* info, uint32_t status_register, uint32_t status);
  void (*disp_vbi)(tag_HKD_DEVICE_INFO* info, uint32_t ignored, uint32_t display);
  void (*ovl_vline)();
  void (*ovl_vtimer_vline)(tag_HKD_DEVICE_INFO* info);
  uint32_t (*ovl_wfrc_mode)(tag_HKD_DEVICE_INFO* info);
  void (*hdmi_isr)(tag_HKD_DEVICE_INFO* info, uint32_t hwInst, const uint8_t* status);
  void (*vc_mode_heartbeat)(tag_HKD_DEVICE_INFO* info, void* arg);
  // What clock recovery asks of the decoder host when it reloads an STC: the
  // active, synchronising decoder on those STCs (255: none), and its genlock
  // restarted.
  uint32_t (*vdc_stc_decoder)(tag_HKD_DEVICE_INFO* info, uint32_t stc_first, uint32_t stc_second);
  void (*vdc_restart_genlock)(tag_HKD_DEVICE_INFO* info, uint32_t decoder_index, uint32_t keep_phase);
  // What the display service asks of the services above it: the capture's
  // display callback (c3_vblank above); of the overlay engine whether an
  // overlay is busy or running, its bound overlay, the frame-rate
  // conversion's compensation and each overlay's scan timing and events; of
  // the display-list manager an overlay's source, a list flushed, a VBI
  // pass-through set; of the decoder host a genlock restarted (above).
  uint32_t (*ovl_busy)(tag_HKD_DEVICE_INFO* info, uint32_t overlay);
  uint32_t (*ovl_running)(tag_HKD_DEVICE_INFO* info, uint32_t overlay);
  uint32_t (*ovl_bound_overlay)(tag_HKD_DEVICE_INFO* info, uint32_t overlay, uint32_t* bound);
  void (*ovl_frc_compensate)(tag_HKD_DEVICE_INFO* info);
  void (*ovl_scan_timing)(tag_HKD_DEVICE_INFO* info, uint32_t display, uint32_t overlay, OvlScanTiming* timing);
  void (*ovl_scan_events)(tag_HKD_DEVICE_INFO* info, uint32_t display, uint32_t overlay, const OvlScanTiming* timing,
                          uint32_t position, uint64_t time);
  uint32_t (*dlm_get_source)(tag_HKD_DEVICE_INFO* info, uint32_t overlay, uint32_t* slave, uint32_t* source,
                             uint32_t* instance);
  uint32_t (*dlm_flush)(tag_HKD_DEVICE_INFO* info, uint32_t source, uint32_t instance, uint32_t slot);
  // What the HDMI receiver reads of the capture service: a channel's
  // detected mode (nullptr for a channel above 1).
  const HFW_MODE_INFO* (*vc_channel_mode)(uint32_t channel);
  // What the overlay engine asks of the capture service: a channel's danger
  // zone updated from a display's snapshot line, a channel's capture port
  // source (0xFFFFFFFF for a channel above 1).
  void (*vc_update_dz)(tag_HKD_DEVICE_INFO* info, uint32_t channel, uint32_t display, uint32_t snapshot_line);
  uint32_t (*vc_channel_source)(uint32_t channel);
  // What the overlay engine and the display-list manager ask of the decoder
  // host: a decoder's display list walked (with a visitor and its value), PTS
  // compared with STC for a picture on a display, PTS minus STC in ms
  // (VDC_PTS_UNKNOWN while unknown), the chip's physical decoders; a genlock
  // restarted (vdc_restart_genlock above).
  uint32_t (*vdc_walk_list)(tag_HKD_DEVICE_INFO* info, uint32_t unused, uint32_t decoder_index,
                            void (*callback)(tag_HKD_DEVICE_INFO* info, uint32_t value), uint32_t value);
  void (*vdc_compare_pts)(tag_HKD_DEVICE_INFO* info, tag_PICT_DESC* picture, const tag_OVL_DISPLAY_RECORD* record,
                          uint32_t slot, uint32_t decoder_index, uint32_t flags);
  int32_t (*vdc_pts_minus_stc)(tag_HKD_DEVICE_INFO* info, uint32_t decoder_index);
  uint32_t (*vdc_physical_count)();
  // What the display-list manager asks of the overlay engine: a picture's
  // descriptor taken (0: the caller also runs the vertical-blank and
  // loopback steps), those steps, a display clock event, the dynamic-contrast
  // set-up, read-back, analysis and reset, a picture error reported.
  uint32_t (*ovl_process_pict_desc)(tag_HKD_DEVICE_INFO* info, void* device_data, tag_PICT_DESC* picture,
                                    uint32_t overlay, uint32_t flag);
  void (*ovl_process_vblank)(tag_HKD_DEVICE_INFO* info, void* device_data, uint32_t overlay);
  void (*ovl_process_lb)(tag_HKD_DEVICE_INFO* info, void* device_data, uint32_t overlay);
  uint32_t (*ovl_hb_clock)(tag_HKD_DEVICE_INFO* info, uint32_t event, uint32_t channel);
  uint32_t (*ovl_dc_setup)(tag_HKD_DEVICE_INFO* info, uint32_t overlay, uint32_t source, uint32_t instance,
                           const HkiIcSourceWindow* window, uint32_t picture_id, uint32_t* setup, uint32_t decimation,
                           uint32_t progressive);
  uint32_t (*ovl_dc_readback)(tag_HKD_DEVICE_INFO* info, uint32_t overlay, uint8_t* area);
  uint32_t (*ovl_dc_pd_ready)(tag_HKD_DEVICE_INFO* info, uint32_t overlay, uint32_t tag);
  uint32_t (*ovl_notify_source_reset)(tag_HKD_DEVICE_INFO* info, uint32_t overlay);
  void (*ovl_picture_error)(tag_HKD_DEVICE_INFO* info, uint32_t overlay_mask, uint32_t error, uint32_t detail);
  uint32_t (*dlm_set_vbi_pass_through)(tag_HKD_DEVICE_INFO* info, uint32_t source, uint32_t instance, uint32_t value,
                                       uint32_t display);
  // What the overlay engine's rooms and drivers ask of the rooms above them:
  // of the overlay component a unit's video-delay report, the cadence notice
  // (the send result), the per-field ASE and VSNR updates, the
  // edge-enhancement and de-ringing enables after a set-up; of the drivers
  // the decoder path's loopback step, the visitor of a decoder's list walk.
  void (*ovl_video_delay)(tag_HKD_DEVICE_INFO* info, uint32_t unit);
  uint32_t (*ovl_cadence_event)(tag_HKD_DEVICE_INFO* info, const uint32_t* code);
  void (*ovl_ase_field)(tag_HKD_DEVICE_INFO* info);
  void (*ovl_vsnr_field)(tag_HKD_DEVICE_INFO* info);
  void (*ovl_adjust_vee)(tag_HKD_DEVICE_INFO* info, uint32_t p1, uint32_t p23);
  void (*ovl_adjust_dr)(tag_HKD_DEVICE_INFO* info, uint32_t p1, uint32_t p23);
  void (*ovl_vdc_lb)(tag_HKD_DEVICE_INFO* info, uint32_t overlay);
};

// The services' operations (registered again: replaced).
void hkd_register_service_ops(const HkdServiceOps* ops);
const HkdServiceOps* hkd_service_ops();
