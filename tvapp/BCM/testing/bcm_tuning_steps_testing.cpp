// The picture, sound, calibration and pattern parts as recorded steps, for
// the tests of the property dispatcher, the panel and the standby link:
// those tests check which part a property reaches with which arguments,
// not what the part then sends. Stand-ins of the real entries
// (platform/testing/standin.h); the parts themselves are tested in
// bcm_tuning_tests.
#include <cstdint>

#include "platform/steps/step_journal.h"
#include "platform/testing/standin.h"

#define STEP_STANDIN(name, params, ...) \
  VYR_STANDIN(int32_t, name, params) { return steps::step(#name __VA_OPT__(, ) __VA_ARGS__); }

STEP_STANDIN(bcm_video_ApplyPictureValue, (uint32_t p, uint32_t t, int32_t v), p, t, v)
STEP_STANDIN(bcm_audio_apply_sound, (uint32_t p, uint32_t c, int32_t v), p, c, v)
STEP_STANDIN(bcm_audio_ApplyInputTuning, (uint32_t p), p)
STEP_STANDIN(bcm_audio_ApplyLineOut, (uint32_t p), p)
STEP_STANDIN(bcm_video_ApplyColorTemp, (uint32_t p, uint32_t k, int32_t v), p, k, v)
STEP_STANDIN(bcm_video_ApplyNoiseReduction, (uint32_t p, int32_t v), p, v)
STEP_STANDIN(bcm_video_apply_DContrast, (uint32_t p, int32_t v), p, v)
STEP_STANDIN(bcm_video_apply_DNC3, (uint32_t p, int32_t v), p, v)
STEP_STANDIN(bcm_video_ApplyFilmMode, (uint32_t p, int32_t v), p, v)
STEP_STANDIN(bcm_video_apply_LB, (uint32_t p), p)
STEP_STANDIN(bcm_video_ApplyOvlClassA, (uint32_t p), p)
STEP_STANDIN(bcm_video_ApplyOvlClassB, (uint32_t p), p)
STEP_STANDIN(bcm_video_ApplyOvlClassC, (uint32_t p), p)
STEP_STANDIN(bcm_video_ApplyAvdcSettings, (uint32_t p), p)
STEP_STANDIN(bcm_video_ApplyAdcSettings, (uint32_t p), p)
STEP_STANDIN(bcm_srs_ApplyLevel, (uint32_t p, uint32_t id, int32_t v), p, id, v)
STEP_STANDIN(bcm_srs_ApplyTruVolume, (uint32_t p, int32_t v), p, v)
STEP_STANDIN(bcm_cal_AutoCalibrate, ())
STEP_STANDIN(bcm_factory_PatternGenerate, (int32_t v), v)

VYR_STANDIN(void*, bcm_runin_task, (void* arg)) {
  steps::step("bcm_runin_task", arg);
  return nullptr;
}
