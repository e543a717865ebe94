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
