// Neutral steps for the routines of the display and capture services, the
// overlay and scaler engine and the deinterlacing passes that the frame
// calls (see hkd_neighbours.h). Initialisations succeed, parsers accept,
// tasklets and timers do nothing. Each is replaced here when its subsystem
// is built.
#include "hwaccess/hkd/frame/hkd_neighbours.h"

void HKIOVL_NMTasklet_intr(unsigned long) {}
void HKIOVL_NMTasklet_prog(unsigned long) {}

uint32_t disphki_init(tag_HKD_DEVICE_INFO*) { return 0; }
uint32_t VCHKI_Init(tag_HKD_DEVICE_INFO*) { return 0; }
uint32_t HkiIc_Init(tag_HKD_DEVICE_INFO*) { return 0; }
uint32_t HkiDispParseMsg(tag_HKD_DEVICE_INFO*, uint32_t, uint32_t*) { return 0; }
uint32_t HKI_ParseHdmiCommand(tag_HKD_DEVICE_INFO*, uint32_t, uint32_t*) { return 0; }
uint32_t HKI_ParseAVDCCommand(tag_HKD_DEVICE_INFO*, uint32_t, uint32_t*) { return 0; }
uint32_t HkiIcParseMsg(tag_HKD_DEVICE_INFO*, uint32_t, uint32_t*) { return 0; }
uint32_t HKI_ParseVCCommand(tag_HKD_DEVICE_INFO*, uint32_t, uint32_t*) { return 0; }
uint32_t gfxhki_parse_message(tag_HKD_DEVICE_INFO*, uint32_t, uint32_t*) { return 0; }
void c3hki_vblank_handler(tag_HKD_DEVICE_INFO*, uint32_t, uint32_t) {}
void HkdHdmi_Timer(tag_HKD_DEVICE_INFO*, uint32_t) {}

uint32_t ovlhki_init(tag_HKD_DEVICE_INFO*) { return 0; }
uint32_t ovlhki_parse_message(tag_HKD_DEVICE_INFO*, uint32_t, uint32_t*) { return 0; }

void VCHKI_Interrupt_Handler(tag_HKD_DEVICE_INFO*, uint32_t, uint32_t) {}
void ovlhki_vlbop_handler(tag_HKD_DEVICE_INFO*, uint32_t, uint32_t) {}
void vlbop_isr_handler(tag_HKD_DEVICE_INFO*, uint32_t) {}
void hki_vline_handler(tag_HKD_DEVICE_INFO*, uint32_t, uint32_t) {}
void ovlhki_vline_handler() {}
void ovlhki_vtimer_vline_handler(tag_HKD_DEVICE_INFO*) {}
uint32_t ovlhki_get_wfrc_mode(tag_HKD_DEVICE_INFO*) { return 0; }
void hki_vblank_handler(tag_HKD_DEVICE_INFO*, uint32_t, uint32_t) {}
void disphki_vsync_handler(tag_HKD_DEVICE_INFO*, uint32_t, uint32_t) {}
void disphki_snapshot_handler(tag_HKD_DEVICE_INFO*, uint32_t, uint32_t) {}
void HkdHdmi_Isr(tag_HKD_DEVICE_INFO*, uint32_t, const uint8_t*) {}
void hki_vbi_handler(tag_HKD_DEVICE_INFO*, uint32_t, uint32_t) {}
void VCHKIModeDetect_HeartBeat(tag_HKD_DEVICE_INFO*, void*) {}
uint32_t HfwVdec_MonitorAgc(tag_HKD_DEVICE_INFO*) { return 0; }
