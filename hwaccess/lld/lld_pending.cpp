// Empty steps for the services that are not built yet (see lld_pending.h).
#include "hwaccess/lld/lld_pending.h"

#include "hwaccess/lld/lld_os.h"
#include "platform/steps/step_journal.h"

// Firmware services built later: enables and disables change nothing,
// initialisations succeed, parsers accept, jobs and tasklets do nothing.
uint32_t HkiAudIsrInit(tag_HKD_DEVICE_INFO*) { return 0; }
uint32_t HkiPVRIsrInit(tag_HKD_DEVICE_INFO*) { return 0; }
uint32_t fehki_init(tag_HKD_DEVICE_INFO*) { return 0; }
uint32_t HkiClockRecoveryInit(tag_HKD_DEVICE_INFO*) { return 0; }
uint32_t ISR_SMC_Init(tag_HKD_DEVICE_INFO*) { return 0; }
uint32_t HkiApr_ParseMsg(tag_HKD_DEVICE_INFO*, uint32_t, uint32_t*) { return 0; }
uint32_t HkiAudParseMsg(tag_HKD_DEVICE_INFO*, uint32_t, uint32_t*) { return 0; }
uint32_t HKI_SmcHandler(tag_HKD_DEVICE_INFO*, uint32_t, uint32_t*) { return 0; }
uint32_t HkiParseStcCommand(tag_HKD_DEVICE_INFO*, uint32_t, uint32_t*) { return 0; }
uint32_t HkiPVRParseMsg(tag_HKD_DEVICE_INFO*, uint32_t, uint32_t*) { return 0; }
uint32_t fehki_parse(tag_HKD_DEVICE_INFO*, uint32_t, uint32_t*) { return 0; }
void hkd_fe_monitor(tag_HKD_DEVICE_INFO*) {}
void hkd_apr_preprocess(tag_HKD_DEVICE_INFO*) {}
void HKIAPR_PostProcessTasklet(unsigned long) {}

// Interrupt service routines built later: nothing to serve yet.
void HkiAudIsrHandler(tag_HKD_DEVICE_INFO*, uint32_t, uint32_t) {}
void MpIntIsr_TD1(tag_HKD_DEVICE_INFO*, uint32_t, uint32_t) {}
void MpIntIsr_TD2(tag_HKD_DEVICE_INFO*, uint32_t, uint32_t) {}
void MpIntIsr_TD3(tag_HKD_DEVICE_INFO*, uint32_t, uint32_t) {}
void MpIntIsr_TD4(tag_HKD_DEVICE_INFO*, uint32_t, uint32_t) {}
void Hki_StcErrExceeded(tag_HKD_DEVICE_INFO*, uint32_t, uint32_t) {}
void ISR_SMC_0_Handler(tag_HKD_DEVICE_INFO*, uint32_t, uint32_t) {}
void ISR_SMC_1_Handler(tag_HKD_DEVICE_INFO*, uint32_t, uint32_t) {}
void ISR_SMC_2_Handler(tag_HKD_DEVICE_INFO*, uint32_t, uint32_t) {}
void HkiAdcFsDetection(tag_HKD_DEVICE_INFO*) {}
