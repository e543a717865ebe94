// Empty steps for the services that are not built yet (see lld_pending.h).
#include "hwaccess/lld/lld_pending.h"

#include "hwaccess/lld/lld_os.h"
#include "platform/steps/step_journal.h"

// Firmware services built later: enables and disables change nothing,
// initialisations succeed, parsers accept, jobs and tasklets do nothing.
uint32_t HkiApr_ParseMsg(tag_HKD_DEVICE_INFO*, uint32_t, uint32_t*) { return 0; }
void hkd_apr_preprocess(tag_HKD_DEVICE_INFO*) {}
void HKIAPR_PostProcessTasklet(unsigned long) {}

// The J offset base of the audio sync: 900 less 90 per millisecond of the
// post-processing latency; 900 while no post-processing instance runs.
uint32_t HkiApr_GetJOffsetBase(tag_HKD_DEVICE_INFO* info) {
  return static_cast<uint32_t>(steps::step_or(900, "HkiApr_GetJOffsetBase", info));
}
