// The board API's entries of the standby micro-controller: clock, timers,
// power reasons, front-panel lock, reset, HDMI status and CEC.
#include "tvapp/BCM/bcm.h"
#include "tvapp/BCM/base/bcm_dbg.h"
#include "tvapp/BCM/input/bcm_hostlink.h"
#include "tvapp/BCM/input/bcm_sbm.h"

// Forwards board API calls to the micro-controller's request layer, cutting 32-bit arguments down
// to bytes where that layer takes bytes. Most entries return BCM_SUCCESS whatever became of the
// request; only the DST, request 131 and HDMI status entries report its result.
int32_t BCM_SetRtcTime(uint32_t seconds) {
  BCM_ENTRY_TRACE();
  bcm_sbm_SetSystemTime(seconds);
  return BCM_SUCCESS;
}

int32_t BCM_GetRtcTime(uint32_t* seconds) {
  BCM_ENTRY_TRACE();
  bcm_sbm_GetSystemTime(seconds);
  return BCM_SUCCESS;
}

// Each argument keeps its low 8 bits only, so an id of 0x101 addresses timer 1.
int32_t BCM_SetTimer(uint32_t id, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  BCM_ENTRY_TRACE();
  bcm_sbm_SetTimer(static_cast<uint8_t>(id), static_cast<uint8_t>(a), static_cast<uint8_t>(b), static_cast<uint8_t>(c),
                   static_cast<uint8_t>(d));
  return BCM_SUCCESS;
}

int32_t BCM_GetTimer(uint32_t id, uint32_t* record4) {
  BCM_ENTRY_TRACE();
  bcm_sbm_GetTimer(static_cast<uint8_t>(id), record4);
  return BCM_SUCCESS;
}

int32_t BCM_SetDST(uint32_t time, uint32_t value) {
  BCM_ENTRY_TRACE();
  return bcm_sbm_SetDST(time, value);
}

int32_t BCM_SetPowerOffReason(uint32_t reason) {
  BCM_ENTRY_TRACE();
  bcm_sbm_StorePowerOffReason(static_cast<uint8_t>(reason));
  return BCM_SUCCESS;
}

// The second byte delivered with the reason is dropped. A null pointer is accepted, and the
// request is still made.
int32_t BCM_GetPowerOnReason(uint32_t* reason) {
  BCM_ENTRY_TRACE();
  uint8_t r = 0;
  uint8_t extra = 0;
  bcm_hostlink_GetPowerOnReason(&r, &extra);
  if (reason) *reason = r;
  return BCM_SUCCESS;
}

int32_t BCM_SetFrontPanelLock(uint32_t value) {
  BCM_ENTRY_TRACE();
  bcm_sbm_Request(SBM_REQ_SET_FP_LOCK, static_cast<uint8_t>(value));
  return BCM_SUCCESS;
}

// The result of the read is not passed on: v starts at 0, so a read that stores nothing is
// reported as 0 with BCM_SUCCESS.
int32_t BCM_GetFrontPanelLock(uint32_t* value) {
  BCM_ENTRY_TRACE();
  if (value) *value = 0;
  uint8_t v = 0;
  bcm_sbm_RequestRead(SBM_REQ_GET_FP_LOCK, &v);
  if (value) *value = v;
  return BCM_SUCCESS;
}

// bcm_sbm_Request answers nonzero for success, which is turned into the board API's codes here.
int32_t BCM_SbmRequest131() { return bcm_sbm_Request(SBM_REQ_131, 0) ? BCM_SUCCESS : BCM_ERR_NOT_NOW; }

int32_t BCM_Reboot() {
  bcm_sbm_Request(SBM_REQ_RESET, 1);
  return BCM_SUCCESS;
}

// The status is stored even when the returned code is a failure; it is 0 then unless the callee
// wrote a value.
int32_t BCM_GetHDMIStatus(uint32_t value, uint32_t* status) {
  BCM_ENTRY_TRACE();
  uint8_t s = 0;
  const int r = bcm_sbm_GetHdmiStatus(static_cast<uint8_t>(value), &s);
  if (status) *status = s;
  return r;
}

int32_t BCM_HdmiCecMsgWrite(const BcmCecMessage* message) {
  BCM_ENTRY_TRACE();
  bcm_sbm_WriteHdmiCecMsg(message);
  return BCM_SUCCESS;
}
