// What the frame calls of the services above it (the display-list manager,
// the decoder host, the display, capture, image-correction and HDMI services
// and the overlay engine): a table of operations the module's entry fills
// and registers (hkd/module/hkd_module.cpp), the way the driver core calls
// the frame through LldFrameOps. The frame's scheduler, message dispatch and
// interrupt core call the services through hkd_service_ops() only.
#pragma once

#include <cstdint>

#include "hwaccess/lld/lld_device.h"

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
};

// The services' operations (registered again: replaced).
void hkd_register_service_ops(const HkdServiceOps* ops);
const HkdServiceOps* hkd_service_ops();
