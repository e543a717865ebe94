// The tuner path's four board entries as recorded steps for the channel
// map's scripted tests: each call is recorded with its words, its outputs
// cleared first, and a test scripts the answer and the outputs (the lock,
// the signal quality record, the frequency) by the entry's name. Linked in
// place of board control's entries by link-time wrappers
// (tvapp/TMW/CMakeLists.txt), since the real entries tune through the
// source manager, which these tests do not run.
#include <cstdint>
#include <cstring>

#include "platform/steps/step_journal.h"
#include "platform/steps/step_outputs.h"
#include "tvapp/BCM/bcm_fe.h"

extern "C" int32_t __wrap__Z16BCM_SetFrequencyijj(int32_t board_path, uint32_t frequency_khz, uint32_t demod) {
  return steps::step("BCM_SetFrequency", board_path, frequency_khz, demod);
}

extern "C" int32_t __wrap__Z16BCM_GetFrequencyiPjS_(int32_t board_path, uint32_t* frequency_khz, uint32_t* demod) {
  steps::clear_outputs(frequency_khz, demod);
  return steps::step("BCM_GetFrequency", board_path, frequency_khz, demod);
}

extern "C" int32_t __wrap__Z17BCM_GetLockStatusiPj(int32_t board_path, uint32_t* locked) {
  steps::clear_outputs(locked);
  return steps::step("BCM_GetLockStatus", board_path, locked);
}

extern "C" int32_t __wrap__Z20BCM_GetSignalQualityiP16BcmSignalQuality(int32_t board_path, BcmSignalQuality* quality) {
  if (quality) std::memset(quality, 0, sizeof *quality);
  return steps::step("BCM_GetSignalQuality", board_path, quality);
}
