// Empty steps of board control's services still to come (see bcm_pending.h).
#include "tvapp/BCM/bcm_pending.h"

#include "platform/steps/step_journal.h"
#include "platform/steps/step_outputs.h"

// Passes each board service call to the step journal under the function's own name, with its
// arguments in their order, and hands the journal's answer back as the service's result. Nothing
// is computed or stored here, so no call depends on an earlier one. The run-in thread body and the
// two VGA entries have no status to return, so for them the answer is dropped. The same names are
// recorded by the wrappers in bcm_tuning_steps_testing.cpp, so a test reads the same journal
// whichever of the two is linked.
void* bcm_runin_task(void* arg) {
  steps::step("bcm_runin_task", arg);
  return nullptr;
}

// The wrapper for tests is bound to the mangled name, where jji spells the two uint32_t and the
// int32_t. A changed parameter type changes that name, so the wrapper must change with it.
int32_t bcm_video_ApplyPictureValue(uint32_t path, uint32_t type, int32_t value) {
  return steps::step("bcm_video_ApplyPictureValue", path, type, value);
}
int32_t bcm_audio_apply_sound(uint32_t path, uint32_t control, int32_t value) {
  return steps::step("bcm_audio_apply_sound", path, control, value);
}
int32_t bcm_audio_ApplyInputTuning(uint32_t path) { return steps::step("bcm_audio_ApplyInputTuning", path); }
int32_t bcm_audio_ApplyLineOut(uint32_t path) { return steps::step("bcm_audio_ApplyLineOut", path); }
int32_t bcm_video_ApplyColorTemp(uint32_t path, uint32_t kind, int32_t value) {
  return steps::step("bcm_video_ApplyColorTemp", path, kind, value);
}
int32_t bcm_video_ApplyNoiseReduction(uint32_t path, int32_t level) {
  return steps::step("bcm_video_ApplyNoiseReduction", path, level);
}
int32_t bcm_video_apply_DContrast(uint32_t path, int32_t level) {
  return steps::step("bcm_video_apply_DContrast", path, level);
}
int32_t bcm_video_apply_DNC3(uint32_t path, int32_t level) { return steps::step("bcm_video_apply_DNC3", path, level); }
int32_t bcm_video_ApplyFilmMode(uint32_t path, int32_t flag) {
  return steps::step("bcm_video_ApplyFilmMode", path, flag);
}
int32_t bcm_video_apply_LB(uint32_t path) { return steps::step("bcm_video_apply_LB", path); }
int32_t bcm_video_ApplyOvlClassA(uint32_t path) { return steps::step("bcm_video_ApplyOvlClassA", path); }
int32_t bcm_video_ApplyOvlClassB(uint32_t path) { return steps::step("bcm_video_ApplyOvlClassB", path); }
int32_t bcm_video_ApplyOvlClassC(uint32_t path) { return steps::step("bcm_video_ApplyOvlClassC", path); }
int32_t bcm_video_ApplyAvdcSettings(uint32_t path) { return steps::step("bcm_video_ApplyAvdcSettings", path); }
int32_t bcm_video_ApplyAdcSettings(uint32_t path) { return steps::step("bcm_video_ApplyAdcSettings", path); }
int32_t bcm_srs_ApplyLevel(uint32_t path, uint32_t id, int32_t level) {
  return steps::step("bcm_srs_ApplyLevel", path, id, level);
}
int32_t bcm_srs_ApplyTruVolume(uint32_t path, int32_t value) {
  return steps::step("bcm_srs_ApplyTruVolume", path, value);
}
int32_t bcm_cal_AutoCalibrate() { return steps::step("bcm_cal_AutoCalibrate"); }
int32_t bcm_factory_PatternGenerate(int32_t pattern) { return steps::step("bcm_factory_PatternGenerate", pattern); }

// The journal's answer is dropped, so a scripted failure cannot reach the caller.
void vga_Init() { steps::step("vga_Init"); }
void vga_Terminate() { steps::step("vga_Terminate"); }

// Only the pointer is handed on; the six values behind it are not read here.
int32_t bcm_factory_set_white_balance(uint32_t table, int32_t preset, const int32_t* values) {
  return steps::step("bcm_factory_set_white_balance", table, preset, values);
}
// Nothing is written to values, even though the answer is 0. A caller that goes on to use the
// buffer sees what it held before the call.
int32_t bcm_factory_get_white_balance(uint32_t table, int32_t preset, int32_t* values) {
  return steps::step("bcm_factory_get_white_balance", table, preset, values);
}
int32_t bcm_factory_set_adc(uint32_t index, const uint32_t* values) {
  return steps::step("bcm_factory_set_adc", index, values);
}
int32_t bcm_factory_get_adc(uint32_t index, uint32_t* values) { return steps::step("bcm_factory_get_adc", index, values); }
int32_t bcm_srs_SetVirtualization(uint32_t a, uint32_t b, uint32_t c) {
  return steps::step("bcm_srs_SetVirtualization", a, b, c);
}
// As with the other getters, out3 keeps its old contents.
int32_t bcm_srs_GetVirtualization(uint32_t* out3) { return steps::step("bcm_srs_GetVirtualization", out3); }
int32_t bcm_srs_SetTruVolume(uint32_t ignored, const uint32_t* p7) {
  return steps::step("bcm_srs_SetTruVolume", ignored, p7);
}
int32_t bcm_srs_GetTruVolume(uint32_t* out8) { return steps::step("bcm_srs_GetTruVolume", out8); }
int32_t bcm_video_ApplyScalingTuning(uint32_t path) { return steps::step("bcm_video_ApplyScalingTuning", path); }
