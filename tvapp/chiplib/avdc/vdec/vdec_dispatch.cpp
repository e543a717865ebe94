// The VDEC engine's host-command dispatcher and INIT.
//
// Dispatch, in order: a null context, state or frame answers 3; codes the
// engine does not serve answer 5; every code but 0 and 84-96 needs the
// engine open (else 1); the running-only codes need the engine running
// (36, 37, 66, 74 answer 9, while 31, 33, 35 answer 0 with a zero first
// word); the index checks answer 6; then the command's input words go into
// the state, its handler runs and its output words come back from the
// state. Refusals up to there leave frame and state untouched.
#include <cstring>

#include "tvapp/chiplib/avdc/vdec/vdec_engine.h"
#include "tvapp/chiplib/avdc/vdec/vdec_internal.h"

namespace vdec {

namespace {

bool served(uint32_t cmd) {
  if (cmd > kHfwVdecLastCommand) return false;
  switch (cmd) {
    case 27:
    case 28:
    case 29:
    case 30:  // the component/VGA module's register codes
    case 32:  // no command
    case 40:
    case 41:
    case 61:
    case 62:
    case 63:
    case 64:
    case 65:
    case 70:
    case 71:
    case 80:
    case 81:
    case 82:
    case 83: return false;
    default: return true;
  }
}

bool needs_open(uint32_t cmd) { return cmd != HFW_VDEC_CMD_INIT && !(cmd >= 84 && cmd <= 96); }

uint32_t byte_of(uint32_t word) { return word & 0xFFu; }

// Runs the command once the guards have passed.
uint32_t run(HfwVdecContext* c, HfwVdecState* s, HfwVdecHostCmd* f) {
  uint32_t r = HFW_VDEC_OK;
  switch (f->cmd) {
    case HFW_VDEC_CMD_INIT: return HfwVdec_Init(c, s);
    case HFW_VDEC_CMD_CLOSE:
    case HFW_VDEC_CMD_STOP:
      r = HfwVdec_Stop(c, s);
      if (r == HFW_VDEC_OK) s->lastLocked = 0;
      return r;
    case HFW_VDEC_CMD_SET_CONNECTOR:
      s->connector = f->param1;
      s->inputs[0] = f->param2;
      s->inputs[1] = f->param3;
      s->inputs[2] = f->param4;
      return HfwVdec_ApplyConnector(c, s);
    case HFW_VDEC_CMD_GET_CONNECTOR:
      f->param1 = s->connector;
      f->param2 = s->inputs[0];
      f->param3 = s->inputs[1];
      f->param4 = s->inputs[2];
      return HFW_VDEC_OK;
    case HFW_VDEC_CMD_SET_STANDARD:
      if (f->param1 != s->standard) {
        s->standard = f->param1;
        r = HfwVdec_ResetPictureControls(c, s);
        if (r != HFW_VDEC_OK) return r;  // stored, not programmed
      }
      return HfwVdec_ProgramStandard(c, s);
    case HFW_VDEC_CMD_GET_STANDARD: f->param1 = s->activeStandard; return HFW_VDEC_OK;
    case HFW_VDEC_CMD_SET_COMB_BUFFER:
      s->combBuffer[0] = f->param1;
      s->combBuffer[1] = f->param2;
      s->combBuffer[2] = f->param3;
      return HfwVdec_ApplyCombBuffers(c, s);
    case HFW_VDEC_CMD_GET_COMB_BUFFER:
      r = HfwVdec_ReadCombBuffers(c, s);
      f->param1 = s->combBuffer[0];
      f->param2 = s->combBuffer[1];
      f->param3 = s->combBuffer[2];
      return r;
    case HFW_VDEC_CMD_SET_COMB_FILTER: s->combFilterMode = f->param1; return HfwVdec_ApplyCombFilter(c, s);
    case HFW_VDEC_CMD_GET_COMB_FILTER:
      r = HfwVdec_ReadCombFilter(c, s);
      if (r == HFW_VDEC_OK) f->param1 = s->combFilterMode;
      return r;
    case HFW_VDEC_CMD_START: return HfwVdec_Start(c, s);
    case HFW_VDEC_CMD_SET_MEMORY_BUFFER:
      s->memBufferEnable = f->param1;
      s->memBufferAddress = f->param2;
      return VdecSetMemoryBuffer(s);
    case HFW_VDEC_CMD_SET_SCART_CONNECTOR:
      s->connector = kVdecConnectorScart;
      s->inputs[0] = f->param1;
      s->inputs[1] = f->param2;
      s->inputs[2] = f->param3;
      s->inputs[3] = f->param4;
      return HfwVdec_ApplyConnector(c, s);
    case HFW_VDEC_CMD_GET_SCART_CONNECTOR:
      f->param1 = s->inputs[0];
      f->param2 = s->inputs[1];
      f->param3 = s->inputs[2];
      f->param4 = s->inputs[3];
      return HFW_VDEC_OK;

    // Picture controls; getters copy back on success only.
    case HFW_VDEC_CMD_SET_BRIGHTNESS: s->brightness = f->param1; return HfwVdec_ApplyBrightness(c, s);
    case HFW_VDEC_CMD_GET_BRIGHTNESS:
      r = VdecReadBrightness(s);
      if (r == HFW_VDEC_OK) f->param1 = s->brightness;
      return r;
    case HFW_VDEC_CMD_SET_CONTRAST: s->contrast = f->param1; return HfwVdec_ApplyContrast(c, s);
    case HFW_VDEC_CMD_GET_CONTRAST:
      r = VdecReadContrast(s);
      if (r == HFW_VDEC_OK) f->param1 = s->contrast;
      return r;
    case HFW_VDEC_CMD_SET_SATURATION: s->saturation = f->param1; return HfwVdec_ApplySaturation(c, s);
    case HFW_VDEC_CMD_GET_SATURATION:
      r = VdecReadSaturation(s);
      if (r == HFW_VDEC_OK) f->param1 = s->saturation;
      return r;
    case HFW_VDEC_CMD_SET_TINT: s->tint = f->param1; return HfwVdec_ApplyTint(c, s);
    case HFW_VDEC_CMD_GET_TINT:
      r = VdecReadTint(s);
      if (r == HFW_VDEC_OK) f->param1 = s->tint;
      return r;
    case HFW_VDEC_CMD_SET_CRCB_GAINS:
      s->crGain = f->param1;
      s->cbGain = f->param2;
      return VdecSetCrCbGains(s);
    case HFW_VDEC_CMD_GET_CRCB_GAINS:
      r = VdecReadCrCbGains(s);
      f->param1 = s->crGain;
      f->param2 = s->cbGain;
      return r;
    case HFW_VDEC_CMD_SET_CRCB_OFFSETS:
      s->crOffset = f->param1;
      s->cbOffset = f->param2;
      return VdecSetCrCbOffsets(s);
    case HFW_VDEC_CMD_GET_CRCB_OFFSETS:
      r = VdecReadCrCbOffsets(s);
      f->param1 = s->crOffset;
      f->param2 = s->cbOffset;
      return r;

    // Status.
    case HFW_VDEC_CMD_GET_SIGNAL_STATUS:
      r = HfwVdec_UpdateLock(c, s);
      (void)HfwVdec_ReadSignalToNoise(c, s);
      HfwVdec_ReadPhase(s);
      s->lastLocked = static_cast<uint32_t>(s->locked);
      f->param1 = static_cast<uint32_t>(s->locked);
      f->param2 = static_cast<uint32_t>(s->engineState);
      f->param3 = static_cast<uint32_t>(s->phase);
      f->param4 = static_cast<uint32_t>(s->snr);
      return r;
    case HFW_VDEC_CMD_GET_PHASE:
      HfwVdec_ReadPhase(s);
      f->param1 = static_cast<uint32_t>(s->phase);
      return HFW_VDEC_OK;
    case HFW_VDEC_CMD_SET_HSYNC_LINES:
      s->hsyncLinesEnable = f->param1;
      s->hsyncLines = f->param2;
      return VdecSetHsyncLines(s);
    case HFW_VDEC_CMD_GET_HSYNC_STATUS:
      r = VdecReadHsyncStatus(s);
      f->param1 = static_cast<uint32_t>(s->locked);
      return r;
    case HFW_VDEC_CMD_GET_CHANNEL_LOCK:
      r = VdecReadChannelLock(s);
      f->param1 = s->chanLock20ms;
      f->param2 = s->chanLock80ms;
      f->param3 = s->signalBit;
      return r;
    case HFW_VDEC_CMD_GET_STATUS_FLAG:
      r = VdecReadStatusFlag(s);
      f->param1 = s->statusFlag;
      return r;

    // Filters and coefficients.
    case HFW_VDEC_CMD_SET_NOISE_REDUCTION:
      s->noiseReduction[0] = f->param1;
      s->noiseReduction[1] = f->param2;
      s->noiseReduction[2] = f->param3;
      return HFW_VDEC_OK;
    case HFW_VDEC_CMD_GET_NOISE_REDUCTION:
      f->param1 = s->noiseReduction[0];
      f->param2 = s->noiseReduction[1];
      f->param3 = s->noiseReduction[2];
      return HFW_VDEC_OK;
    case HFW_VDEC_CMD_SET_REG_A38C_A390:
      s->regA38cA390[0] = f->param1;
      s->regA38cA390[1] = f->param2;
      s->regA38cA390[2] = f->param3;
      s->regA38cA390[3] = f->param4;
      return VdecSetRegA38cA390(s);
    case HFW_VDEC_CMD_GET_REG_A38C_A390:
      r = VdecReadRegA38cA390(s);
      f->param1 = s->regA38cA390[0];
      f->param2 = s->regA38cA390[1];
      f->param3 = s->regA38cA390[2];
      f->param4 = s->regA38cA390[3];
      return r;
    case HFW_VDEC_CMD_SET_CHROMA_THRESHOLDS:
      s->chromaThreshIndex = f->param1;
      s->chromaThreshLow[f->param1] = f->param2;
      s->chromaThreshHigh[f->param1] = f->param3;
      return VdecSetChromaThresholds(s);
    case HFW_VDEC_CMD_GET_CHROMA_THRESHOLDS:
      s->chromaThreshIndex = f->param1;
      r = VdecReadChromaThresholds(s);
      f->param2 = s->chromaThreshLow[f->param1];
      f->param3 = s->chromaThreshHigh[f->param1];
      return r;
    case HFW_VDEC_CMD_GET_SIGNAL_TO_NOISE:
      r = VdecReadNoiseStatus(s);
      f->param1 = s->noiseClass;
      f->param2 = s->chromaKill;
      return r;
    case HFW_VDEC_CMD_SET_YC_DELAY:
      s->ycDelayMode = f->param1;
      s->ycDelay = static_cast<int32_t>(f->param2);
      return VdecSetYcDelay(s);
    case HFW_VDEC_CMD_GET_YC_DELAY:
      s->ycDelayMode = f->param1;
      r = VdecReadYcDelay(s);
      f->param2 = static_cast<uint32_t>(s->ycDelay);
      return r;
    case HFW_VDEC_CMD_SET_IF_COEFFS:
      s->ifCoeffs[0] = f->param1;
      s->ifCoeffs[1] = f->param2;
      s->ifCoeffs[2] = f->param3;
      return VdecSetIfCoeffs(s);
    case HFW_VDEC_CMD_GET_IF_COEFFS:
      r = VdecReadIfCoeffs(s);
      f->param1 = s->ifCoeffs[0];
      f->param2 = s->ifCoeffs[1];
      f->param3 = s->ifCoeffs[2];
      return r;
    case HFW_VDEC_CMD_SET_DECIMATOR_COEFFS:
      s->decimatorCoeffs[f->param1] = f->param2;
      return f->param3 != 0 ? VdecWriteDecimatorCoeffs(s) : HFW_VDEC_OK;
    case HFW_VDEC_CMD_GET_DECIMATOR_COEFFS: f->param2 = s->decimatorCoeffs[f->param1]; return HFW_VDEC_OK;
    case HFW_VDEC_CMD_SET_POST_FILTER:
      s->postFilter = f->param1;
      s->postFilterMode = f->param2;
      return VdecSetPostFilter(s);
    case HFW_VDEC_CMD_GET_POST_FILTER:
      r = VdecReadPostFilter(s);
      f->param1 = s->postFilter;
      f->param2 = s->postFilterMode;
      return r;
    case HFW_VDEC_CMD_SET_MOTION_SPEED: s->motionSpeed = f->param1; return VdecSetMotionSpeed(s);
    case HFW_VDEC_CMD_GET_MOTION_SPEED:
      r = VdecReadMotionSpeed(s);
      f->param1 = s->motionSpeed;
      return r;
    case HFW_VDEC_CMD_SET_LUMA_CORING: s->lumaCoring = f->param1; return VdecSetLumaCoring(s);
    case HFW_VDEC_CMD_GET_LUMA_CORING:
      r = VdecReadLumaCoring(s);
      f->param1 = s->lumaCoring;
      return r;
    case HFW_VDEC_CMD_SET_TBC_TM_GAIN_ADJ: s->tbcTmGainAdj = byte_of(f->param1); return VdecSetTbcTmGainAdj(s);
    case HFW_VDEC_CMD_GET_TBC_TM_GAIN_ADJ:
      r = VdecReadTbcTmGainAdj(s);
      f->param1 = s->tbcTmGainAdj;
      return r;

    // VBI, blue switch, registers, detection.
    case HFW_VDEC_CMD_SET_VBI_PARAM:
      s->vbiLineMask = f->param1;
      s->vbiLastLineSel = f->param2;
      return HfwVdec_ApplyVbiLines(c, s);
    case HFW_VDEC_CMD_GET_VBI_PARAM:
      f->param1 = s->vbiLineMask;
      f->param2 = s->vbiLastLineSel;
      return HFW_VDEC_OK;
    case HFW_VDEC_CMD_SET_BLUE_SWITCH_MODE:
      s->blueSwitch[0] = f->param1;
      s->blueSwitch[1] = f->param2;
      s->blueSwitch[2] = f->param3;
      s->blueSwitch[3] = f->param4;
      return HfwVdec_ApplyBlueSwitch(c, s);
    case HFW_VDEC_CMD_GET_BLUE_SWITCH_MODE:
      f->param1 = s->blueSwitch[0];
      f->param2 = s->blueSwitch[1];
      f->param3 = s->blueSwitch[2];
      f->param4 = s->blueSwitch[3];
      return HFW_VDEC_OK;
    case HFW_VDEC_CMD_SET_REGISTER:
      s->regAddress = f->param1;
      s->regValue = f->param2;
      return VdecSetRegister(s);
    case HFW_VDEC_CMD_GET_REGISTER:
      s->regAddress = f->param1;
      r = VdecReadRegister(s);
      f->param2 = s->regValue;
      return r;
    case HFW_VDEC_CMD_AUTO_DETECTION:
      s->allowedStandards = f->param2;
      s->autoDetect = f->param3;
      return HfwVdec_AutoDetectSetup(c, s);
    case HFW_VDEC_CMD_NOP1:
    case HFW_VDEC_CMD_NOP2: return HFW_VDEC_OK;
    case HFW_VDEC_CMD_DETECT_INPUT_START:
      s->inputDetectList = f->param1 | f->param2 << 8 | f->param3 << 16 | f->param4 << 24;
      r = HfwVdec_InputScanStart(c, s);
      if (r == HFW_VDEC_OK) {
        s->servicePeriodMs = 50;
        s->engineState = HFW_VDEC_STATE_INPUT_SCAN;
      }
      return r;
    case HFW_VDEC_CMD_DETECT_INPUT_RESULT: {
      uint32_t* out[4] = {&f->param1, &f->param2, &f->param3, &f->param4};
      for (uint32_t n = 0; n < 4; ++n) {
        *out[n] = 0;
        if (((s->inputDetectList >> (8 * n)) & 0xFFu) != kVdecScanListEmpty) *out[n] = (s->inputDetectResult >> n) & 1u;
      }
      return HFW_VDEC_OK;
    }
    case HFW_VDEC_CMD_SET_OVERRIDES: s->overrides = f->param1; return HfwVdec_ApplyOverrides(c, s);

    // SMPTE coefficients.
    case HFW_VDEC_CMD_SET_SMPTE_FILTER_COEFF:
      s->smpteCoeffs[f->param1] = static_cast<uint16_t>(f->param2 & 0xFFFFu);
      return f->param3 != 0 ? VdecWriteSmpteCoeffs(s) : HFW_VDEC_OK;
    case HFW_VDEC_CMD_GET_SMPTE_FILTER_COEFF: f->param2 = s->smpteCoeffs[f->param1]; return HFW_VDEC_OK;

    case HFW_VDEC_CMD_SET_REG_A2EC_A2F4:
      s->regA2ec = f->param1;
      s->regA2f4 = f->param2;
      return VdecSetRegA2ecA2f4(s);
    case HFW_VDEC_CMD_GET_REG_A2EC_A2F4:
      r = VdecReadRegA2ecA2f4(s);
      f->param1 = s->regA2ec;
      f->param2 = s->regA2f4;
      return r;

    default: return VdecFrameCommand(s, f);  // 84, 85 and 88-96
  }
}

}  // namespace

uint32_t HfwVdec_Init(HfwVdecContext* context, HfwVdecState* state) {
  std::memset(state, 0, sizeof *state);
  const uint32_t r = HfwVdec_ProgramResetDefaults(context, state);
  if (r != HFW_VDEC_OK) return r;  // stays not open
  for (uint32_t k = 0; k < 8; ++k) {
    const uint32_t v = VdecRead(0xA430 + 4 * k);
    state->smpteCoeffs[2 * k] = static_cast<uint16_t>(v & 0xFFFFu);
    state->smpteCoeffs[2 * k + 1] = static_cast<uint16_t>(v >> 16);
  }
  state->opened = 1;
  return HFW_VDEC_OK;
}

uint32_t HfwVdec_HostCommand(HfwVdecContext* context, HfwVdecHostCmd* frame, void*) {
  if (!context || !frame || !context->state) return HFW_VDEC_ERR_NULL;
  auto* state = static_cast<HfwVdecState*>(context->state);
  const uint32_t cmd = frame->cmd;
  if (!served(cmd)) return HFW_VDEC_ERR_UNKNOWN_COMMAND;
  if (needs_open(cmd) && state->opened != 1) return HFW_VDEC_ERR_NOT_OPEN;

  const bool running = state->engineState == HFW_VDEC_STATE_RUNNING;
  switch (cmd) {
    case HFW_VDEC_CMD_GET_CHANNEL_LOCK:
    case HFW_VDEC_CMD_GET_STATUS_FLAG:
    case HFW_VDEC_CMD_SET_VBI_PARAM:
    case HFW_VDEC_CMD_AUTO_DETECTION:
      if (!running) return HFW_VDEC_ERR_NOT_RUNNING;
      break;
    case HFW_VDEC_CMD_GET_SIGNAL_STATUS:
    case HFW_VDEC_CMD_GET_PHASE:
    case HFW_VDEC_CMD_GET_HSYNC_STATUS:
      if (!running) {
        frame->param1 = 0;
        return HFW_VDEC_OK;
      }
      break;
    case HFW_VDEC_CMD_SET_CHROMA_THRESHOLDS:
    case HFW_VDEC_CMD_GET_CHROMA_THRESHOLDS:
      if (frame->param1 > 3) return HFW_VDEC_ERR_RANGE;
      break;
    case HFW_VDEC_CMD_SET_DECIMATOR_COEFFS:
    case HFW_VDEC_CMD_GET_DECIMATOR_COEFFS:
      if (frame->param1 > 9) return HFW_VDEC_ERR_RANGE;
      break;
    case HFW_VDEC_CMD_SET_SMPTE_FILTER_COEFF:
    case HFW_VDEC_CMD_GET_SMPTE_FILTER_COEFF:
      if (frame->param1 > 15) return HFW_VDEC_ERR_RANGE;
      break;
    default: break;
  }
  return run(context, state, frame);
}

}  // namespace vdec
