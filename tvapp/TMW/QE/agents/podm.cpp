// The CableCARD manager's operations: nothing to do in this set (see podm.h).
#include "tvapp/TMW/QE/agents/podm.h"

#include "platform/steps/step_journal.h"

using steps::step;

// Each operation passes its own name and arguments to step and returns the answer it gets, so what
// a caller sees is decided by the journal. PODM_Initialize clears the caller's handle before its
// step, and skips that when the pointer is null. No state is kept between calls, and no order of
// calls is enforced.
int32_t PODM_Initialize(uint32_t* handle, int32_t instance) {
  if (handle) *handle = 0;
  return step("PODM_Initialize", handle, instance);
}
int32_t PODM_Terminate(uint32_t handle) { return step("PODM_Terminate", handle); }
int32_t PODM_InsertAcknowledge(uint32_t handle) { return step("PODM_InsertAcknowledge", handle); }
int32_t PODM_ReportStandbyStatus(uint32_t handle, int32_t standby) {
  return step("PODM_ReportStandbyStatus", handle, standby);
}
// A non-null pids must hold at least three entries, because entries 0, 1 and 2 are read whatever
// count says. A null pids is recorded as three zeros.
int32_t PODM_SetCurrentProgram(uint32_t handle, CmChannelKey channel, const uint8_t* pmt, uint32_t pmt_size,
                               const uint16_t* pids, uint32_t count) {
  // The PID list is the caller's: its three words are recorded.
  const uint32_t video = pids ? pids[0] : 0, audio = pids ? pids[1] : 0, pcr = pids ? pids[2] : 0;
  return step("PODM_SetCurrentProgram", handle, channel, pmt, pmt_size, video, audio, pcr, count);
}
int32_t PODM_HomingResponse(uint32_t handle, int32_t accepted) { return step("PODM_HomingResponse", handle, accepted); }
int32_t PODM_URLRequest(uint32_t handle, uint32_t transaction, const char* url) {
  return step("PODM_URLRequest", handle, transaction, url);
}
int32_t PODM_ReportDialogClose(uint32_t handle, uint32_t dialog) {
  return step("PODM_ReportDialogClose", handle, dialog);
}
int32_t PODM_GetFDCStatus(uint32_t handle, void* status) { return step("PODM_GetFDCStatus", handle, status); }
int32_t PODM_ForceTuneAcknowledge(uint32_t handle, int32_t tuned) {
  return step("PODM_ForceTuneAcknowledge", handle, tuned);
}
