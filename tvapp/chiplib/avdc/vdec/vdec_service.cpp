// The VDEC engine's periodic service: the adaptation pass and the lock
// report while the decoder runs, and the pacing of the standard
// auto-detection and of the input-signal scan.
#include "tvapp/chiplib/avdc/vdec/vdec_engine.h"
#include "tvapp/chiplib/avdc/vdec/vdec_internal.h"

namespace vdec {

uint32_t lastServiceMs = 0;

void VdecResetProcessVars() {
  lastServiceMs = 0;
  vdecAdaptApplied = 1;
  vdecA108LoopFlag = 0;
  vdecDetectStatusLast = 0;
  vdecA8c0SetCount = 0;
  vdecA8c0ClearCount = 0;
  vdecScartSwitchActive = 0;
  for (uint32_t& w : vdecScartSwitchSaved) w = 0;
  vdecLastMeasurements = {};
  VdecResetAutoDetectHold();
}

namespace {
// Strictly more than the period since the last step (unsigned, so a time
// stamp ahead of `now` never counts as due: the caller re-records first).
bool due(const HfwVdecState* s, uint32_t now) { return s->servicePeriodMs < now - lastServiceMs; }
}  // namespace

uint32_t HfwVdec_ProcessService(HfwVdecContext* context, uint32_t now, uint32_t, uint32_t) {
  if (!context || !context->state) return HFW_VDEC_SERVICE_LOCK_CHANGED;
  auto* s = static_cast<HfwVdecState*>(context->state);

  if (s->engineState == HFW_VDEC_STATE_RUNNING) {
    (void)HfwVdec_Adapt(context, s);
    if (HfwVdec_UpdateLock(context, s) == HFW_VDEC_OK && static_cast<uint32_t>(s->locked) != s->lastLocked) {
      s->lastLocked = static_cast<uint32_t>(s->locked);
      return HFW_VDEC_SERVICE_LOCK_CHANGED;
    }
  }
  if (lastServiceMs == 0 || now < lastServiceMs) {
    lastServiceMs = now;
    return HFW_VDEC_SERVICE_NONE;
  }
  if (s->autoDetect == 1 && s->engineState == HFW_VDEC_STATE_RUNNING && due(s, now)) {
    lastServiceMs = now;
    if (HfwVdec_AutoDetectStep(context, s) == HFW_VDEC_OK) return HFW_VDEC_SERVICE_STANDARD_DETECTED;
  }
  if (s->engineState != HFW_VDEC_STATE_INPUT_SCAN || !due(s, now)) return HFW_VDEC_SERVICE_NONE;
  (void)HfwVdec_InputScanStep(context, s);
  if (s->inputDetectIndex >= kVdecScanDone) {
    lastServiceMs = 0;
    s->engineState = HFW_VDEC_STATE_RUNNING;
    return HFW_VDEC_SERVICE_INPUT_SCAN_DONE;
  }
  lastServiceMs = now;
  return HFW_VDEC_SERVICE_NONE;
}

}  // namespace vdec
