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

// Decides whether a code belongs to this engine at all, before the open and running guards are
// looked at, so an unserved code gets the same answer on a closed engine as on an open one. A code
// that passes here must have a case in run() or be one that VdecFrameCommand handles, because
// run()'s default sends everything else there.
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

// Code 0 is exempt because it is what opens the engine; 84 to 96 are exempt because they may be
// used before INIT. A handler for a code in that range therefore can't count on INIT having
// cleared or filled the state.
bool needs_open(uint32_t cmd) { return cmd != HFW_VDEC_CMD_INIT && !(cmd >= 84 && cmd <= 96); }

// Keeps the low eight bits, so 0x1FF becomes 0xFF.
uint32_t byte_of(uint32_t word) { return word & 0xFFu; }

uint32_t init(HfwVdecContext* c, HfwVdecState* s, HfwVdecHostCmd*) { return HfwVdec_Init(c, s); }

// Shared by CLOSE and STOP. The last reported lock is dropped only once the stop has succeeded; a
// failed stop leaves it as it was. The opened flag is not touched, so commands that need an open
// engine are still accepted afterwards, without another INIT.
uint32_t stop(HfwVdecContext* c, HfwVdecState* s, HfwVdecHostCmd*) {
  const uint32_t r = HfwVdec_Stop(c, s);
  if (r == HFW_VDEC_OK) s->lastLocked = 0;
  return r;
}

// The words are stored before they are applied, since HfwVdec_ApplyConnector is handed nothing but
// the context and the state. A failed apply therefore leaves the new selection in the state, where
// get_connector will report it. This command carries three inputs; inputs[3] keeps its value,
// which set_scart_connector can set.
uint32_t set_connector(HfwVdecContext* c, HfwVdecState* s, HfwVdecHostCmd* f) {
  s->connector = f->param1;
  s->inputs[0] = f->param2;
  s->inputs[1] = f->param3;
  s->inputs[2] = f->param4;
  return HfwVdec_ApplyConnector(c, s);
}

// Answers from the stored selection without reading the hardware, so it shows what was asked for
// last, or the reset defaults after INIT.
uint32_t get_connector(HfwVdecContext*, HfwVdecState* s, HfwVdecHostCmd* f) {
  f->param1 = s->connector;
  f->param2 = s->inputs[0];
  f->param3 = s->inputs[1];
  f->param4 = s->inputs[2];
  return HFW_VDEC_OK;
}

uint32_t set_standard(HfwVdecContext* c, HfwVdecState* s, HfwVdecHostCmd* f) {
  // The picture controls are reset only when the standard really changes; repeating the current
  // one keeps the caller's brightness and the rest but still programs the hardware below.
  if (f->param1 != s->standard) {
    // Stored ahead of the reset because the reset depends on the standard: for standard 0 it stops
    // at tint with an error.
    s->standard = f->param1;
    const uint32_t r = HfwVdec_ResetPictureControls(c, s);
    if (r != HFW_VDEC_OK) return r;  // stored, not programmed
  }
  return HfwVdec_ProgramStandard(c, s);
}

// Reports activeStandard, not the standard requested through set_standard. The two can differ:
// after INIT the requested one is the default 2 while this answers 0, and a standard whose reset
// failed is stored but never becomes the active one.
uint32_t get_standard(HfwVdecContext*, HfwVdecState* s, HfwVdecHostCmd* f) {
  f->param1 = s->activeStandard;
  return HFW_VDEC_OK;
}

uint32_t set_comb_buffer(HfwVdecContext* c, HfwVdecState* s, HfwVdecHostCmd* f) {
  s->combBuffer[0] = f->param1;
  s->combBuffer[1] = f->param2;
  s->combBuffer[2] = f->param3;
  return HfwVdec_ApplyCombBuffers(c, s);
}

// The three words are copied out whatever the read answers, so after a failure the caller gets
// what the state holds. The result code tells the two cases apart.
uint32_t get_comb_buffer(HfwVdecContext* c, HfwVdecState* s, HfwVdecHostCmd* f) {
  const uint32_t r = HfwVdec_ReadCombBuffers(c, s);
  f->param1 = s->combBuffer[0];
  f->param2 = s->combBuffer[1];
  f->param3 = s->combBuffer[2];
  return r;
}

uint32_t set_comb_filter(HfwVdecContext* c, HfwVdecState* s, HfwVdecHostCmd* f) {
  s->combFilterMode = f->param1;
  return HfwVdec_ApplyCombFilter(c, s);
}

// Unlike get_comb_buffer, a failed read leaves the caller's frame word as it was.
uint32_t get_comb_filter(HfwVdecContext* c, HfwVdecState* s, HfwVdecHostCmd* f) {
  const uint32_t r = HfwVdec_ReadCombFilter(c, s);
  if (r == HFW_VDEC_OK) f->param1 = s->combFilterMode;
  return r;
}

uint32_t start(HfwVdecContext* c, HfwVdecState* s, HfwVdecHostCmd*) { return HfwVdec_Start(c, s); }

uint32_t set_memory_buffer(HfwVdecContext*, HfwVdecState* s, HfwVdecHostCmd* f) {
  s->memBufferEnable = f->param1;
  s->memBufferAddress = f->param2;
  return VdecSetMemoryBuffer(s);
}

// Takes no connector word: the command itself implies SCART, which frees all four frame words for
// inputs. It overwrites the same connector and inputs that set_connector uses, so whichever of the
// two ran last decides the selection.
uint32_t set_scart_connector(HfwVdecContext* c, HfwVdecState* s, HfwVdecHostCmd* f) {
  s->connector = kVdecConnectorScart;
  s->inputs[0] = f->param1;
  s->inputs[1] = f->param2;
  s->inputs[2] = f->param3;
  s->inputs[3] = f->param4;
  return HfwVdec_ApplyConnector(c, s);
}

// Returns the four stored inputs without checking that SCART is the current connector. After a
// plain set_connector the first three are that command's inputs.
uint32_t get_scart_connector(HfwVdecContext*, HfwVdecState* s, HfwVdecHostCmd* f) {
  f->param1 = s->inputs[0];
  f->param2 = s->inputs[1];
  f->param3 = s->inputs[2];
  f->param4 = s->inputs[3];
  return HFW_VDEC_OK;
}

// Picture controls; getters copy back on success only.
uint32_t set_brightness(HfwVdecContext* c, HfwVdecState* s, HfwVdecHostCmd* f) {
  s->brightness = f->param1;
  return HfwVdec_ApplyBrightness(c, s);
}

// VdecReadBrightness refreshes the state's copy, which is then handed to the caller. Contrast,
// saturation and tint follow the same pattern.
uint32_t get_brightness(HfwVdecContext*, HfwVdecState* s, HfwVdecHostCmd* f) {
  const uint32_t r = VdecReadBrightness(s);
  if (r == HFW_VDEC_OK) f->param1 = s->brightness;
  return r;
}

uint32_t set_contrast(HfwVdecContext* c, HfwVdecState* s, HfwVdecHostCmd* f) {
  s->contrast = f->param1;
  return HfwVdec_ApplyContrast(c, s);
}

uint32_t get_contrast(HfwVdecContext*, HfwVdecState* s, HfwVdecHostCmd* f) {
  const uint32_t r = VdecReadContrast(s);
  if (r == HFW_VDEC_OK) f->param1 = s->contrast;
  return r;
}

uint32_t set_saturation(HfwVdecContext* c, HfwVdecState* s, HfwVdecHostCmd* f) {
  s->saturation = f->param1;
  return HfwVdec_ApplySaturation(c, s);
}

uint32_t get_saturation(HfwVdecContext*, HfwVdecState* s, HfwVdecHostCmd* f) {
  const uint32_t r = VdecReadSaturation(s);
  if (r == HFW_VDEC_OK) f->param1 = s->saturation;
  return r;
}

uint32_t set_tint(HfwVdecContext* c, HfwVdecState* s, HfwVdecHostCmd* f) {
  s->tint = f->param1;
  return HfwVdec_ApplyTint(c, s);
}

uint32_t get_tint(HfwVdecContext*, HfwVdecState* s, HfwVdecHostCmd* f) {
  const uint32_t r = VdecReadTint(s);
  if (r == HFW_VDEC_OK) f->param1 = s->tint;
  return r;
}

uint32_t set_crcb_gains(HfwVdecContext*, HfwVdecState* s, HfwVdecHostCmd* f) {
  s->crGain = f->param1;
  s->cbGain = f->param2;
  return VdecSetCrCbGains(s);
}

// Both words are copied whatever the read answers, unlike the brightness, contrast, saturation and
// tint getters; the offsets getter below does the same.
uint32_t get_crcb_gains(HfwVdecContext*, HfwVdecState* s, HfwVdecHostCmd* f) {
  const uint32_t r = VdecReadCrCbGains(s);
  f->param1 = s->crGain;
  f->param2 = s->cbGain;
  return r;
}

uint32_t set_crcb_offsets(HfwVdecContext*, HfwVdecState* s, HfwVdecHostCmd* f) {
  s->crOffset = f->param1;
  s->cbOffset = f->param2;
  return VdecSetCrCbOffsets(s);
}

uint32_t get_crcb_offsets(HfwVdecContext*, HfwVdecState* s, HfwVdecHostCmd* f) {
  const uint32_t r = VdecReadCrCbOffsets(s);
  f->param1 = s->crOffset;
  f->param2 = s->cbOffset;
  return r;
}

// Status.
uint32_t get_signal_status(HfwVdecContext* c, HfwVdecState* s, HfwVdecHostCmd* f) {
  const uint32_t r = HfwVdec_UpdateLock(c, s);
  (void)HfwVdec_ReadSignalToNoise(c, s);
  HfwVdec_ReadPhase(s);
  // Records the lock just handed to the host as the last reported one; stop() and INIT set it back
  // to 0.
  s->lastLocked = static_cast<uint32_t>(s->locked);
  f->param1 = static_cast<uint32_t>(s->locked);
  f->param2 = static_cast<uint32_t>(s->engineState);
  f->param3 = static_cast<uint32_t>(s->phase);
  f->param4 = static_cast<uint32_t>(s->snr);
  return r;
}

uint32_t get_phase(HfwVdecContext*, HfwVdecState* s, HfwVdecHostCmd* f) {
  HfwVdec_ReadPhase(s);
  f->param1 = static_cast<uint32_t>(s->phase);
  return HFW_VDEC_OK;
}

uint32_t set_hsync_lines(HfwVdecContext*, HfwVdecState* s, HfwVdecHostCmd* f) {
  s->hsyncLinesEnable = f->param1;
  s->hsyncLines = f->param2;
  return VdecSetHsyncLines(s);
}

// The lock comes out of the state after the read has run. In contrast to get_signal_status,
// lastLocked is not updated here.
uint32_t get_hsync_status(HfwVdecContext*, HfwVdecState* s, HfwVdecHostCmd* f) {
  const uint32_t r = VdecReadHsyncStatus(s);
  f->param1 = static_cast<uint32_t>(s->locked);
  return r;
}

uint32_t get_channel_lock(HfwVdecContext*, HfwVdecState* s, HfwVdecHostCmd* f) {
  const uint32_t r = VdecReadChannelLock(s);
  f->param1 = s->chanLock20ms;
  f->param2 = s->chanLock80ms;
  f->param3 = s->signalBit;
  return r;
}

uint32_t get_status_flag(HfwVdecContext*, HfwVdecState* s, HfwVdecHostCmd* f) {
  const uint32_t r = VdecReadStatusFlag(s);
  f->param1 = s->statusFlag;
  return r;
}

// Filters and coefficients.
uint32_t set_noise_reduction(HfwVdecContext*, HfwVdecState* s, HfwVdecHostCmd* f) {
  s->noiseReduction[0] = f->param1;
  s->noiseReduction[1] = f->param2;
  s->noiseReduction[2] = f->param3;
  return HFW_VDEC_OK;
}

uint32_t get_noise_reduction(HfwVdecContext*, HfwVdecState* s, HfwVdecHostCmd* f) {
  f->param1 = s->noiseReduction[0];
  f->param2 = s->noiseReduction[1];
  f->param3 = s->noiseReduction[2];
  return HFW_VDEC_OK;
}

uint32_t set_reg_a38c_a390(HfwVdecContext*, HfwVdecState* s, HfwVdecHostCmd* f) {
  s->regA38cA390[0] = f->param1;
  s->regA38cA390[1] = f->param2;
  s->regA38cA390[2] = f->param3;
  s->regA38cA390[3] = f->param4;
  return VdecSetRegA38cA390(s);
}

uint32_t get_reg_a38c_a390(HfwVdecContext*, HfwVdecState* s, HfwVdecHostCmd* f) {
  const uint32_t r = VdecReadRegA38cA390(s);
  f->param1 = s->regA38cA390[0];
  f->param2 = s->regA38cA390[1];
  f->param3 = s->regA38cA390[2];
  f->param4 = s->regA38cA390[3];
  return r;
}

// The first word selects one of the threshold pairs and indexes both arrays directly.
// HfwVdec_HostCommand has already refused anything above 3, so a new caller of this function must
// make the same check. The index is also kept in the state because VdecSetChromaThresholds
// receives only the state.
uint32_t set_chroma_thresholds(HfwVdecContext*, HfwVdecState* s, HfwVdecHostCmd* f) {
  s->chromaThreshIndex = f->param1;
  s->chromaThreshLow[f->param1] = f->param2;
  s->chromaThreshHigh[f->param1] = f->param3;
  return VdecSetChromaThresholds(s);
}

uint32_t get_chroma_thresholds(HfwVdecContext*, HfwVdecState* s, HfwVdecHostCmd* f) {
  // Must precede the read, which learns from the state which pair to fetch.
  s->chromaThreshIndex = f->param1;
  const uint32_t r = VdecReadChromaThresholds(s);
  f->param2 = s->chromaThreshLow[f->param1];
  f->param3 = s->chromaThreshHigh[f->param1];
  return r;
}

uint32_t get_signal_to_noise(HfwVdecContext*, HfwVdecState* s, HfwVdecHostCmd* f) {
  const uint32_t r = VdecReadNoiseStatus(s);
  f->param1 = s->noiseClass;
  f->param2 = s->chromaKill;
  return r;
}

// The delay is signed but travels in an unsigned frame word: 0xFFFFFFFE is stored as -2, and
// get_yc_delay casts it back to 0xFFFFFFFE.
uint32_t set_yc_delay(HfwVdecContext*, HfwVdecState* s, HfwVdecHostCmd* f) {
  s->ycDelayMode = f->param1;
  s->ycDelay = static_cast<int32_t>(f->param2);
  return VdecSetYcDelay(s);
}

uint32_t get_yc_delay(HfwVdecContext*, HfwVdecState* s, HfwVdecHostCmd* f) {
  // The mode is an input here as well: the caller names it in the first word and the delay comes
  // back in the second. Asking for a mode therefore also changes the stored one.
  s->ycDelayMode = f->param1;
  const uint32_t r = VdecReadYcDelay(s);
  f->param2 = static_cast<uint32_t>(s->ycDelay);
  return r;
}

uint32_t set_if_coeffs(HfwVdecContext*, HfwVdecState* s, HfwVdecHostCmd* f) {
  s->ifCoeffs[0] = f->param1;
  s->ifCoeffs[1] = f->param2;
  s->ifCoeffs[2] = f->param3;
  return VdecSetIfCoeffs(s);
}

uint32_t get_if_coeffs(HfwVdecContext*, HfwVdecState* s, HfwVdecHostCmd* f) {
  const uint32_t r = VdecReadIfCoeffs(s);
  f->param1 = s->ifCoeffs[0];
  f->param2 = s->ifCoeffs[1];
  f->param3 = s->ifCoeffs[2];
  return r;
}

// Stores one coefficient, and writes the registers only if the third word is nonzero. The write
// sends all ten stored coefficients, so a caller can load nine with a third word of 0 and pass 1
// with the last to program the set in one go. The index was limited to 0-9 in HfwVdec_HostCommand.
uint32_t set_decimator_coeffs(HfwVdecContext*, HfwVdecState* s, HfwVdecHostCmd* f) {
  s->decimatorCoeffs[f->param1] = f->param2;
  return f->param3 != 0 ? VdecWriteDecimatorCoeffs(s) : HFW_VDEC_OK;
}

// Reads the stored copy, not the register, so it also returns coefficients that have been set but
// not yet written.
uint32_t get_decimator_coeffs(HfwVdecContext*, HfwVdecState* s, HfwVdecHostCmd* f) {
  f->param2 = s->decimatorCoeffs[f->param1];
  return HFW_VDEC_OK;
}

uint32_t set_post_filter(HfwVdecContext*, HfwVdecState* s, HfwVdecHostCmd* f) {
  s->postFilter = f->param1;
  s->postFilterMode = f->param2;
  return VdecSetPostFilter(s);
}

uint32_t get_post_filter(HfwVdecContext*, HfwVdecState* s, HfwVdecHostCmd* f) {
  const uint32_t r = VdecReadPostFilter(s);
  f->param1 = s->postFilter;
  f->param2 = s->postFilterMode;
  return r;
}

uint32_t set_motion_speed(HfwVdecContext*, HfwVdecState* s, HfwVdecHostCmd* f) {
  s->motionSpeed = f->param1;
  return VdecSetMotionSpeed(s);
}

uint32_t get_motion_speed(HfwVdecContext*, HfwVdecState* s, HfwVdecHostCmd* f) {
  const uint32_t r = VdecReadMotionSpeed(s);
  f->param1 = s->motionSpeed;
  return r;
}

uint32_t set_luma_coring(HfwVdecContext*, HfwVdecState* s, HfwVdecHostCmd* f) {
  s->lumaCoring = f->param1;
  return VdecSetLumaCoring(s);
}

uint32_t get_luma_coring(HfwVdecContext*, HfwVdecState* s, HfwVdecHostCmd* f) {
  const uint32_t r = VdecReadLumaCoring(s);
  f->param1 = s->lumaCoring;
  return r;
}

// Only the low byte of the word is kept; the upper 24 bits are dropped without an error.
uint32_t set_tbc_tm_gain_adj(HfwVdecContext*, HfwVdecState* s, HfwVdecHostCmd* f) {
  s->tbcTmGainAdj = byte_of(f->param1);
  return VdecSetTbcTmGainAdj(s);
}

uint32_t get_tbc_tm_gain_adj(HfwVdecContext*, HfwVdecState* s, HfwVdecHostCmd* f) {
  const uint32_t r = VdecReadTbcTmGainAdj(s);
  f->param1 = s->tbcTmGainAdj;
  return r;
}

// VBI, blue switch, registers, detection.
uint32_t set_vbi_param(HfwVdecContext* c, HfwVdecState* s, HfwVdecHostCmd* f) {
  s->vbiLineMask = f->param1;
  s->vbiLastLineSel = f->param2;
  return HfwVdec_ApplyVbiLines(c, s);
}

uint32_t get_vbi_param(HfwVdecContext*, HfwVdecState* s, HfwVdecHostCmd* f) {
  f->param1 = s->vbiLineMask;
  f->param2 = s->vbiLastLineSel;
  return HFW_VDEC_OK;
}

uint32_t set_blue_switch_mode(HfwVdecContext* c, HfwVdecState* s, HfwVdecHostCmd* f) {
  s->blueSwitch[0] = f->param1;
  s->blueSwitch[1] = f->param2;
  s->blueSwitch[2] = f->param3;
  s->blueSwitch[3] = f->param4;
  return HfwVdec_ApplyBlueSwitch(c, s);
}

uint32_t get_blue_switch_mode(HfwVdecContext*, HfwVdecState* s, HfwVdecHostCmd* f) {
  f->param1 = s->blueSwitch[0];
  f->param2 = s->blueSwitch[1];
  f->param3 = s->blueSwitch[2];
  f->param4 = s->blueSwitch[3];
  return HFW_VDEC_OK;
}

uint32_t set_register(HfwVdecContext*, HfwVdecState* s, HfwVdecHostCmd* f) {
  s->regAddress = f->param1;
  s->regValue = f->param2;
  return VdecSetRegister(s);
}

// The address is an input and has to be in the state before the read; the value comes back in the
// second word, which is copied even when the read fails.
uint32_t get_register(HfwVdecContext*, HfwVdecState* s, HfwVdecHostCmd* f) {
  s->regAddress = f->param1;
  const uint32_t r = VdecReadRegister(s);
  f->param2 = s->regValue;
  return r;
}

// Uses the second and third words; the first is not read. Like the VBI setter, it is refused
// unless the engine is running.
uint32_t auto_detection(HfwVdecContext* c, HfwVdecState* s, HfwVdecHostCmd* f) {
  s->allowedStandards = f->param2;
  s->autoDetect = f->param3;
  return HfwVdec_AutoDetectSetup(c, s);
}

uint32_t nop(HfwVdecContext*, HfwVdecState*, HfwVdecHostCmd*) { return HFW_VDEC_OK; }

uint32_t detect_input_start(HfwVdecContext* c, HfwVdecState* s, HfwVdecHostCmd* f) {
  // Packs the four list positions into one word, first position in the lowest byte: 3, 255, 8, 255
  // become 0xFF08FF03. detect_input_result takes the list apart in the same order, so the two must
  // change together.
  s->inputDetectList = f->param1 | f->param2 << 8 | f->param3 << 16 | f->param4 << 24;
  const uint32_t r = HfwVdec_InputScanStart(c, s);
  // The service period and the engine state change only once the scan has started; a failed start
  // leaves both alone. While the state is INPUT_SCAN the engine does not count as running, so the
  // running-only commands are turned away.
  if (r == HFW_VDEC_OK) {
    s->servicePeriodMs = 50;
    s->engineState = HFW_VDEC_STATE_INPUT_SCAN;
  }
  return r;
}

// Gives one word per list position: 1 if the position is in use and its result bit is set,
// otherwise 0. With the list 3, 255, 8, 255 and result bits 0xF, the answer is 1, 0, 1, 0, because
// 255 marks an empty position. All four frame words are overwritten.
uint32_t detect_input_result(HfwVdecContext*, HfwVdecState* s, HfwVdecHostCmd* f) {
  uint32_t* out[4] = {&f->param1, &f->param2, &f->param3, &f->param4};
  for (uint32_t n = 0; n < 4; ++n) {
    *out[n] = 0;
    // Byte n of the list and bit n of the result describe the same position. An empty one stays at
    // the 0 just written, even if its result bit is set.
    if (((s->inputDetectList >> (8 * n)) & 0xFFu) != kVdecScanListEmpty) *out[n] = (s->inputDetectResult >> n) & 1u;
  }
  return HFW_VDEC_OK;
}

uint32_t set_overrides(HfwVdecContext* c, HfwVdecState* s, HfwVdecHostCmd* f) {
  s->overrides = f->param1;
  return HfwVdec_ApplyOverrides(c, s);
}

// SMPTE coefficients.
uint32_t set_smpte_filter_coeff(HfwVdecContext*, HfwVdecState* s, HfwVdecHostCmd* f) {
  s->smpteCoeffs[f->param1] = static_cast<uint16_t>(f->param2 & 0xFFFFu);
  return f->param3 != 0 ? VdecWriteSmpteCoeffs(s) : HFW_VDEC_OK;
}

// Returns the stored 16-bit value with the upper half zero, without a register read.
uint32_t get_smpte_filter_coeff(HfwVdecContext*, HfwVdecState* s, HfwVdecHostCmd* f) {
  f->param2 = s->smpteCoeffs[f->param1];
  return HFW_VDEC_OK;
}

uint32_t set_reg_a2ec_a2f4(HfwVdecContext*, HfwVdecState* s, HfwVdecHostCmd* f) {
  s->regA2ec = f->param1;
  s->regA2f4 = f->param2;
  return VdecSetRegA2ecA2f4(s);
}

uint32_t get_reg_a2ec_a2f4(HfwVdecContext*, HfwVdecState* s, HfwVdecHostCmd* f) {
  const uint32_t r = VdecReadRegA2ecA2f4(s);
  f->param1 = s->regA2ec;
  f->param2 = s->regA2f4;
  return r;
}

// Runs the command once the guards have passed: one handler per code.
uint32_t run(HfwVdecContext* c, HfwVdecState* s, HfwVdecHostCmd* f) {
  switch (f->cmd) {
    case HFW_VDEC_CMD_INIT: return init(c, s, f);
    // CLOSE does exactly what STOP does.
    case HFW_VDEC_CMD_CLOSE:
    case HFW_VDEC_CMD_STOP: return stop(c, s, f);
    case HFW_VDEC_CMD_SET_CONNECTOR: return set_connector(c, s, f);
    case HFW_VDEC_CMD_GET_CONNECTOR: return get_connector(c, s, f);
    case HFW_VDEC_CMD_SET_STANDARD: return set_standard(c, s, f);
    case HFW_VDEC_CMD_GET_STANDARD: return get_standard(c, s, f);
    case HFW_VDEC_CMD_SET_COMB_BUFFER: return set_comb_buffer(c, s, f);
    case HFW_VDEC_CMD_GET_COMB_BUFFER: return get_comb_buffer(c, s, f);
    case HFW_VDEC_CMD_SET_COMB_FILTER: return set_comb_filter(c, s, f);
    case HFW_VDEC_CMD_GET_COMB_FILTER: return get_comb_filter(c, s, f);
    case HFW_VDEC_CMD_START: return start(c, s, f);
    case HFW_VDEC_CMD_SET_MEMORY_BUFFER: return set_memory_buffer(c, s, f);
    case HFW_VDEC_CMD_SET_SCART_CONNECTOR: return set_scart_connector(c, s, f);
    case HFW_VDEC_CMD_GET_SCART_CONNECTOR: return get_scart_connector(c, s, f);

    // Picture controls; getters copy back on success only.
    case HFW_VDEC_CMD_SET_BRIGHTNESS: return set_brightness(c, s, f);
    case HFW_VDEC_CMD_GET_BRIGHTNESS: return get_brightness(c, s, f);
    case HFW_VDEC_CMD_SET_CONTRAST: return set_contrast(c, s, f);
    case HFW_VDEC_CMD_GET_CONTRAST: return get_contrast(c, s, f);
    case HFW_VDEC_CMD_SET_SATURATION: return set_saturation(c, s, f);
    case HFW_VDEC_CMD_GET_SATURATION: return get_saturation(c, s, f);
    case HFW_VDEC_CMD_SET_TINT: return set_tint(c, s, f);
    case HFW_VDEC_CMD_GET_TINT: return get_tint(c, s, f);
    case HFW_VDEC_CMD_SET_CRCB_GAINS: return set_crcb_gains(c, s, f);
    case HFW_VDEC_CMD_GET_CRCB_GAINS: return get_crcb_gains(c, s, f);
    case HFW_VDEC_CMD_SET_CRCB_OFFSETS: return set_crcb_offsets(c, s, f);
    case HFW_VDEC_CMD_GET_CRCB_OFFSETS: return get_crcb_offsets(c, s, f);

    // Status.
    case HFW_VDEC_CMD_GET_SIGNAL_STATUS: return get_signal_status(c, s, f);
    case HFW_VDEC_CMD_GET_PHASE: return get_phase(c, s, f);
    case HFW_VDEC_CMD_SET_HSYNC_LINES: return set_hsync_lines(c, s, f);
    case HFW_VDEC_CMD_GET_HSYNC_STATUS: return get_hsync_status(c, s, f);
    case HFW_VDEC_CMD_GET_CHANNEL_LOCK: return get_channel_lock(c, s, f);
    case HFW_VDEC_CMD_GET_STATUS_FLAG: return get_status_flag(c, s, f);

    // Filters and coefficients.
    case HFW_VDEC_CMD_SET_NOISE_REDUCTION: return set_noise_reduction(c, s, f);
    case HFW_VDEC_CMD_GET_NOISE_REDUCTION: return get_noise_reduction(c, s, f);
    case HFW_VDEC_CMD_SET_REG_A38C_A390: return set_reg_a38c_a390(c, s, f);
    case HFW_VDEC_CMD_GET_REG_A38C_A390: return get_reg_a38c_a390(c, s, f);
    case HFW_VDEC_CMD_SET_CHROMA_THRESHOLDS: return set_chroma_thresholds(c, s, f);
    case HFW_VDEC_CMD_GET_CHROMA_THRESHOLDS: return get_chroma_thresholds(c, s, f);
    case HFW_VDEC_CMD_GET_SIGNAL_TO_NOISE: return get_signal_to_noise(c, s, f);
    case HFW_VDEC_CMD_SET_YC_DELAY: return set_yc_delay(c, s, f);
    case HFW_VDEC_CMD_GET_YC_DELAY: return get_yc_delay(c, s, f);
    case HFW_VDEC_CMD_SET_IF_COEFFS: return set_if_coeffs(c, s, f);
    case HFW_VDEC_CMD_GET_IF_COEFFS: return get_if_coeffs(c, s, f);
    case HFW_VDEC_CMD_SET_DECIMATOR_COEFFS: return set_decimator_coeffs(c, s, f);
    case HFW_VDEC_CMD_GET_DECIMATOR_COEFFS: return get_decimator_coeffs(c, s, f);
    case HFW_VDEC_CMD_SET_POST_FILTER: return set_post_filter(c, s, f);
    case HFW_VDEC_CMD_GET_POST_FILTER: return get_post_filter(c, s, f);
    case HFW_VDEC_CMD_SET_MOTION_SPEED: return set_motion_speed(c, s, f);
    case HFW_VDEC_CMD_GET_MOTION_SPEED: return get_motion_speed(c, s, f);
    case HFW_VDEC_CMD_SET_LUMA_CORING: return set_luma_coring(c, s, f);
    case HFW_VDEC_CMD_GET_LUMA_CORING: return get_luma_coring(c, s, f);
    case HFW_VDEC_CMD_SET_TBC_TM_GAIN_ADJ: return set_tbc_tm_gain_adj(c, s, f);
    case HFW_VDEC_CMD_GET_TBC_TM_GAIN_ADJ: return get_tbc_tm_gain_adj(c, s, f);

    // VBI, blue switch, registers, detection.
    case HFW_VDEC_CMD_SET_VBI_PARAM: return set_vbi_param(c, s, f);
    case HFW_VDEC_CMD_GET_VBI_PARAM: return get_vbi_param(c, s, f);
    case HFW_VDEC_CMD_SET_BLUE_SWITCH_MODE: return set_blue_switch_mode(c, s, f);
    case HFW_VDEC_CMD_GET_BLUE_SWITCH_MODE: return get_blue_switch_mode(c, s, f);
    case HFW_VDEC_CMD_SET_REGISTER: return set_register(c, s, f);
    case HFW_VDEC_CMD_GET_REGISTER: return get_register(c, s, f);
    case HFW_VDEC_CMD_AUTO_DETECTION: return auto_detection(c, s, f);
    case HFW_VDEC_CMD_NOP1:
    case HFW_VDEC_CMD_NOP2: return nop(c, s, f);
    case HFW_VDEC_CMD_DETECT_INPUT_START: return detect_input_start(c, s, f);
    case HFW_VDEC_CMD_DETECT_INPUT_RESULT: return detect_input_result(c, s, f);
    case HFW_VDEC_CMD_SET_OVERRIDES: return set_overrides(c, s, f);

    // SMPTE coefficients.
    case HFW_VDEC_CMD_SET_SMPTE_FILTER_COEFF: return set_smpte_filter_coeff(c, s, f);
    case HFW_VDEC_CMD_GET_SMPTE_FILTER_COEFF: return get_smpte_filter_coeff(c, s, f);
    case HFW_VDEC_CMD_SET_REG_A2EC_A2F4: return set_reg_a2ec_a2f4(c, s, f);
    case HFW_VDEC_CMD_GET_REG_A2EC_A2F4: return get_reg_a2ec_a2f4(c, s, f);
    default: return VdecFrameCommand(s, f);  // 84, 85 and 88-96
  }
}

}  // namespace

// Brings the engine from any earlier content to its reset defaults. It relies on the caller for
// non-null pointers; HfwVdec_HostCommand has checked them. The order matters: clear, program the
// defaults, read the coefficients back, and only then mark the engine open.
uint32_t HfwVdec_Init(HfwVdecContext* context, HfwVdecState* state) {
  // Wipes everything, including the opened flag and whatever an earlier session selected. It has
  // to come before the defaults are programmed, since that step fills in state fields such as the
  // standard and the connector.
  std::memset(state, 0, sizeof *state);
  const uint32_t r = HfwVdec_ProgramResetDefaults(context, state);
  if (r != HFW_VDEC_OK) return r;  // stays not open
  // Eight registers hold sixteen coefficients, two per word with the even one in the low half. For
  // k = 1, register 0xA434 gives coefficients 2 and 3; for k = 7, 0xA44C gives 14 and 15. Without
  // this read-back, the first write requested through set_smpte_filter_coeff would put zeros in
  // place of the coefficients the host had not set.
  for (uint32_t k = 0; k < 8; ++k) {
    const uint32_t v = VdecRead(0xA430 + 4 * k);
    state->smpteCoeffs[2 * k] = static_cast<uint16_t>(v & 0xFFFFu);
    state->smpteCoeffs[2 * k + 1] = static_cast<uint16_t>(v >> 16);
  }
  state->opened = 1;
  return HFW_VDEC_OK;
}

// The entry for host commands. The guards run in a fixed order and that order decides which error
// a caller sees: a code that is not served is reported as unknown even on a closed engine, and a
// running-only code on a closed engine is reported as not open.
uint32_t HfwVdec_HostCommand(HfwVdecContext* context, HfwVdecHostCmd* frame, void*) {
  if (!context || !frame || !context->state) return HFW_VDEC_ERR_NULL;
  auto* state = static_cast<HfwVdecState*>(context->state);
  const uint32_t cmd = frame->cmd;
  if (!served(cmd)) return HFW_VDEC_ERR_UNKNOWN_COMMAND;
  // Compares with exactly 1, so other leftover content in a state block that has never been
  // initialised also counts as not open.
  if (needs_open(cmd) && state->opened != 1) return HFW_VDEC_ERR_NOT_OPEN;

  // Only the RUNNING state counts; an idle engine and one scanning its inputs are both treated as
  // not running.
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
      // These three are polled for status, so a stopped engine is a normal answer, not an error:
      // the first word reads 0 and the other words keep what the caller put there.
      if (!running) {
        frame->param1 = 0;
        return HFW_VDEC_OK;
      }
      break;
    case HFW_VDEC_CMD_SET_CHROMA_THRESHOLDS:
    case HFW_VDEC_CMD_GET_CHROMA_THRESHOLDS:
      // The words are unsigned, so one upper limit is enough: a negative index passed by the host
      // arrives as a huge number and is refused too. The limits here and below protect the array
      // accesses in the handlers.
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
