// The tuner path's lock type as a recorded step, for the channel map's
// scripted tests whose tuner is not the real front end (beside
// cm_board_steps_testing.cpp): a stand-in of board control's entry.
#include <cstdint>

#include "platform/steps/step_journal.h"
#include "platform/testing/standin.h"

VYR_STANDIN(int32_t, BCM_SetLockType, (int32_t board_path, uint32_t type)) { return steps::step("BCM_SetLockType", board_path, type); }
