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
// Video firmware library: the analogue decoder's gain monitor.
uint32_t HfwVdec_MonitorAgc(tag_HKD_DEVICE_INFO* info);
