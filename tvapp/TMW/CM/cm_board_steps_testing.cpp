// The tuner path's fine-tuning entries as recorded steps for the channel
// map's scripted tests (beside cm_tuner_steps_testing.cpp and, where the
// tuner is not the real front end, cm_lock_type_steps_testing.cpp): stand-ins
// of board control's entries.
#include <cstdint>

#include "platform/steps/step_journal.h"
#include "platform/steps/step_outputs.h"
#include "platform/testing/standin.h"

VYR_STANDIN(int32_t, BCM_IsAFTEnabled, (int32_t board_path, uint32_t* enabled)) {
  steps::clear_outputs(enabled);
  return steps::step("BCM_IsAFTEnabled", board_path, enabled);
}

VYR_STANDIN(int32_t, BCM_EnableAFT, (int32_t board_path)) { return steps::step("BCM_EnableAFT", board_path); }

VYR_STANDIN(int32_t, BCM_DisableAFT, (int32_t board_path)) { return steps::step("BCM_DisableAFT", board_path); }
