// Empty steps for the services that are not built yet (see lld_pending.h).
#include "hwaccess/lld/lld_pending.h"

#include "hwaccess/lld/lld_os.h"
#include "platform/steps/step_journal.h"

// Firmware services built later: enables and disables change nothing,
// initialisations succeed, parsers accept, jobs and tasklets do nothing.
uint32_t HkiAudIsrInit(tag_HKD_DEVICE_INFO*) { return 0; }
uint32_t HkiApr_ParseMsg(tag_HKD_DEVICE_INFO*, uint32_t, uint32_t*) { return 0; }
uint32_t HkiAudParseMsg(tag_HKD_DEVICE_INFO*, uint32_t, uint32_t*) { return 0; }
void hkd_apr_preprocess(tag_HKD_DEVICE_INFO*) {}
void HKIAPR_PostProcessTasklet(unsigned long) {}

// Interrupt service routines built later: nothing to serve yet.
void HkiAudIsrHandler(tag_HKD_DEVICE_INFO*, uint32_t, uint32_t) {}
void HkiAdcFsDetection(tag_HKD_DEVICE_INFO*) {}

// The audio interrupt service's resynchronisation request of a PCM sync
// unit (0: the primary), which clock recovery raises after a PCR
// discontinuity.
void HkiAud_SetResyncRequest(tag_HKD_DEVICE_INFO* info, uint32_t unit) {
  steps::step("HkiAud_SetResyncRequest", info, unit);
}
