// The tuner path's lock type and fine-tuning entries as recorded steps for
// the channel map's scripted tests (beside cm_tuner_steps_testing.cpp):
// linked in place of board control's entries by link-time wrappers
// (tvapp/TMW/CMakeLists.txt).
#include <cstdint>

#include "platform/steps/step_journal.h"
#include "platform/steps/step_outputs.h"

extern "C" int32_t __wrap__Z15BCM_SetLockTypeij(int32_t board_path, uint32_t type) {
  return steps::step("BCM_SetLockType", board_path, type);
}

extern "C" int32_t __wrap__Z16BCM_IsAFTEnablediPj(int32_t board_path, uint32_t* enabled) {
  steps::clear_outputs(enabled);
  return steps::step("BCM_IsAFTEnabled", board_path, enabled);
}

extern "C" int32_t __wrap__Z13BCM_EnableAFTi(int32_t board_path) { return steps::step("BCM_EnableAFT", board_path); }

extern "C" int32_t __wrap__Z14BCM_DisableAFTi(int32_t board_path) { return steps::step("BCM_DisableAFT", board_path); }
