// Empty steps for the services that are not built yet (see lld_pending.h).
#include "hwaccess/lld/lld_pending.h"

#include "hwaccess/lld/lld_os.h"
#include "platform/steps/step_journal.h"

void PmInit(tag_HKD_DEVICE_INFO*) {}
void PmProcessExit(tag_HKD_DEVICE_INFO*, hk_file*) {}

int lld_hw_init(void*, vyr_device*) { return 1; }
int lld_oshw_free_all(hk_file*, vyr_device*) { return 1; }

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
void RtcHeartBeat(tag_HKD_DEVICE_INFO*) {}
void lld_sign_of_life_print(tag_HKD_DEVICE_INFO*) {}

// Routines of the ioctl commands.

int lld_oshw_alloc(hk_file*, vyr_device*, const vyrhw_words3*) { return 0; }
int lld_oshw_free(hk_file*, vyr_device*, const vyrhw_words3*) { return 0; }

int RtcOperation(vyrhw_rtc_req*) { return 0; }

void PmPowerSaving(tag_HKD_DEVICE_INFO*, uint32_t, uint32_t, uint32_t, uint32_t) {}
void invalidate_data_cache(uint32_t, uint32_t) {}
int32_t lld_xclk_power_saving(tag_HKD_DEVICE_INFO*, vyrhw_xclk_req*) { return -1; }

void lld_print_reg_access_buff() {}
void lld_log_registers_access(uint32_t, uint32_t) {}
int lld_sign_of_life_print_en(uint32_t) { return 1; }
int lld_enable_heart_beat(tag_HKD_DEVICE_INFO*, uint32_t) { return 1; }
