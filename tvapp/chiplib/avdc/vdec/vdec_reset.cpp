// The reset-default programming that INIT runs before the engine is marked
// open: the reset state, the ADC reset pulses, the reset-default register
// list, and the first comb-filter, picture-control and blue-switch
// programming.
#include "tvapp/chiplib/avdc/vdec/vdec_internal.h"

namespace vdec {

namespace {

constexpr uint32_t kAdcResetReg = 0xADB8;

// Reads as delay: the pulses are timed by register reads, not by the clock.
void read_times(uint32_t reg, int times) {
  for (int i = 0; i < times; ++i) (void)VdecRead(reg);
}

void set_reset_state(HfwVdecState* s) {
  s->standard = 2;
  s->connector = kVdecConnectorComposite;
  s->inputs[0] = 5;
  s->vbiLineMask = 0xFFFFFFFFu;
  s->servicePeriodMs = 50;
  s->blueSwitch[0] = 2;
  s->blueSwitch[1] = 1000;
  s->blueSwitch[2] = 1000;
  s->blueSwitch[3] = 0x1B2F806B;
  s->adaptState = 1;
  s->combBuffer[0] = s->combBuffer[1] = s->combBuffer[2] = 0;
  s->combFilterMode = 0;
  s->locked = 0;
  s->engineState = HFW_VDEC_STATE_IDLE;
}

void pulse_adc_reset() {
  VdecWriteField(kAdcResetReg, VdecBits(0, 1), 1);
  VdecWriteField(kAdcResetReg, VdecBit(12), 1);
  read_times(kAdcResetReg, 12);
  VdecWriteField(kAdcResetReg, VdecBit(12), 0);
  read_times(kAdcResetReg, 1);
  VdecWriteField(kAdcResetReg, VdecBit(12), 1);
  read_times(kAdcResetReg, 12);
  VdecWriteField(kAdcResetReg, VdecBit(12), 0);
  read_times(kAdcResetReg, 1);
}

void write_reset_list() {
  uint32_t count = 0;
  const VdecResetEntry* list = VdecResetList(&count);
  for (uint32_t i = 0; i < count; ++i) {
    const VdecResetEntry& e = list[i];
    VdecWrite(e.reg, e.keep ? (VdecRead(e.reg) & e.keep) | e.value : e.value);
  }
}

}  // namespace

uint32_t HfwVdec_ProgramResetDefaults(HfwVdecContext* context, HfwVdecState* state) {
  set_reset_state(state);
  VdecWrite(0xA904, 0);  // no ADC routed
  pulse_adc_reset();
  write_reset_list();
  HfwVdec_ReadScartFbRegs(state->scartFbSaved);
  uint32_t r = HfwVdec_ApplyCombBuffers(context, state);
  if (r == HFW_VDEC_OK) r = HfwVdec_ApplyCombFilter(context, state);
  if (r == HFW_VDEC_OK) r = HfwVdec_ResetPictureControls(context, state);
  if (r == HFW_VDEC_OK) r = HfwVdec_ApplyBlueSwitch(context, state);
  if (r != HFW_VDEC_OK) return r;
  VdecWrite(0xA8CC, 0x406E3080);
  VdecWrite(0xAA24, 0x0E67001C);
  VdecWrite(0xA2F0, 0x87200640);
  return HFW_VDEC_OK;
}

}  // namespace vdec
