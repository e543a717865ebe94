// The picture, sound, calibration and pattern parts as recorded steps, for
// the tests of the property dispatcher, the panel and the standby link:
// those tests check which part a property reaches with which arguments,
// not what the part then sends. Linked in place of the real entries by
// link-time wrappers (BCM_TUNING_STEP_WRAPS in tvapp/BCM/CMakeLists.txt);
// the parts themselves are tested in bcm_tuning_tests.
#include <cstdint>

#include "platform/steps/step_journal.h"

#define STEP_WRAP(mangled, name, params, ...) \
  extern "C" int32_t __wrap_##mangled params { return steps::step(name __VA_OPT__(, ) __VA_ARGS__); }

STEP_WRAP(_Z27bcm_video_ApplyPictureValuejji, "bcm_video_ApplyPictureValue", (uint32_t p, uint32_t t, int32_t v), p, t, v)
STEP_WRAP(_Z21bcm_audio_apply_soundjji, "bcm_audio_apply_sound", (uint32_t p, uint32_t c, int32_t v), p, c, v)
STEP_WRAP(_Z26bcm_audio_ApplyInputTuningj, "bcm_audio_ApplyInputTuning", (uint32_t p), p)
STEP_WRAP(_Z22bcm_audio_ApplyLineOutj, "bcm_audio_ApplyLineOut", (uint32_t p), p)
STEP_WRAP(_Z24bcm_video_ApplyColorTempjji, "bcm_video_ApplyColorTemp", (uint32_t p, uint32_t k, int32_t v), p, k, v)
STEP_WRAP(_Z29bcm_video_ApplyNoiseReductionji, "bcm_video_ApplyNoiseReduction", (uint32_t p, int32_t v), p, v)
STEP_WRAP(_Z25bcm_video_apply_DContrastji, "bcm_video_apply_DContrast", (uint32_t p, int32_t v), p, v)
STEP_WRAP(_Z20bcm_video_apply_DNC3ji, "bcm_video_apply_DNC3", (uint32_t p, int32_t v), p, v)
STEP_WRAP(_Z23bcm_video_ApplyFilmModeji, "bcm_video_ApplyFilmMode", (uint32_t p, int32_t v), p, v)
STEP_WRAP(_Z18bcm_video_apply_LBj, "bcm_video_apply_LB", (uint32_t p), p)
STEP_WRAP(_Z24bcm_video_ApplyOvlClassAj, "bcm_video_ApplyOvlClassA", (uint32_t p), p)
STEP_WRAP(_Z24bcm_video_ApplyOvlClassBj, "bcm_video_ApplyOvlClassB", (uint32_t p), p)
STEP_WRAP(_Z24bcm_video_ApplyOvlClassCj, "bcm_video_ApplyOvlClassC", (uint32_t p), p)
STEP_WRAP(_Z27bcm_video_ApplyAvdcSettingsj, "bcm_video_ApplyAvdcSettings", (uint32_t p), p)
STEP_WRAP(_Z26bcm_video_ApplyAdcSettingsj, "bcm_video_ApplyAdcSettings", (uint32_t p), p)
STEP_WRAP(_Z18bcm_srs_ApplyLeveljji, "bcm_srs_ApplyLevel", (uint32_t p, uint32_t id, int32_t v), p, id, v)
STEP_WRAP(_Z22bcm_srs_ApplyTruVolumeji, "bcm_srs_ApplyTruVolume", (uint32_t p, int32_t v), p, v)
STEP_WRAP(_Z21bcm_cal_AutoCalibratev, "bcm_cal_AutoCalibrate", ())
STEP_WRAP(_Z27bcm_factory_PatternGeneratei, "bcm_factory_PatternGenerate", (int32_t v), v)

extern "C" void* __wrap__Z14bcm_runin_taskPv(void* arg) {
  steps::step("bcm_runin_task", arg);
  return nullptr;
}
