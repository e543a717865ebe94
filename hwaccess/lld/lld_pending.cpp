// Empty steps for the services that are not built yet (see lld_pending.h).
#include "hwaccess/lld/lld_pending.h"

#include "hwaccess/lld/lld_os.h"
#include "platform/steps/step_journal.h"

// Firmware services built later: enables and disables change nothing,
// initialisations succeed, parsers accept, jobs and tasklets do nothing.
uint32_t HkiPVRIsrInit(tag_HKD_DEVICE_INFO*) { return 0; }
uint32_t fehki_init(tag_HKD_DEVICE_INFO*) { return 0; }
uint32_t HkiClockRecoveryInit(tag_HKD_DEVICE_INFO*) { return 0; }
uint32_t ISR_SMC_Init(tag_HKD_DEVICE_INFO*) { return 0; }
uint32_t HKI_SmcHandler(tag_HKD_DEVICE_INFO*, uint32_t, uint32_t*) { return 0; }
uint32_t HkiParseStcCommand(tag_HKD_DEVICE_INFO*, uint32_t, uint32_t*) { return 0; }
uint32_t HkiPVRParseMsg(tag_HKD_DEVICE_INFO*, uint32_t, uint32_t*) { return 0; }
uint32_t fehki_parse(tag_HKD_DEVICE_INFO*, uint32_t, uint32_t*) { return 0; }
void hkd_fe_monitor(tag_HKD_DEVICE_INFO*) {}

// Interrupt service routines built later: nothing to serve yet.
void MpIntIsr_TD1(tag_HKD_DEVICE_INFO*, uint32_t, uint32_t) {}
void MpIntIsr_TD2(tag_HKD_DEVICE_INFO*, uint32_t, uint32_t) {}
void MpIntIsr_TD3(tag_HKD_DEVICE_INFO*, uint32_t, uint32_t) {}
void MpIntIsr_TD4(tag_HKD_DEVICE_INFO*, uint32_t, uint32_t) {}
void Hki_StcErrExceeded(tag_HKD_DEVICE_INFO*, uint32_t, uint32_t) {}
void ISR_SMC_0_Handler(tag_HKD_DEVICE_INFO*, uint32_t, uint32_t) {}
void ISR_SMC_1_Handler(tag_HKD_DEVICE_INFO*, uint32_t, uint32_t) {}
void ISR_SMC_2_Handler(tag_HKD_DEVICE_INFO*, uint32_t, uint32_t) {}

// Clock recovery of an audio STC (0 or 1), which also returns the system
// PLL to exactly 27 MHz; the audio sync restarts call it.
void HkiAudioCR_Reset(tag_HKD_DEVICE_INFO* info, uint32_t stc) { steps::step("HkiAudioCR_Reset", info, stc); }
