// The tuner path's four board entries as recorded steps for the channel
// map's scripted tests: each call is recorded with its words, its outputs
// cleared first, and a test scripts the answer and the outputs (the lock,
// the signal quality record, the frequency) by the entry's name. Stand-ins
// of board control's entries (platform/testing/standin.h), since the real
// entries tune through the
// source manager, which these tests do not run.
#include <cstdint>
#include <cstring>

#include "platform/steps/step_journal.h"
#include "platform/steps/step_outputs.h"
#include "platform/testing/standin.h"
#include "tvapp/BCM/sources/bcm_fe.h"

VYR_STANDIN(int32_t, BCM_SetFrequency, (int32_t board_path, uint32_t frequency_khz, uint32_t demod)) {
  return steps::step("BCM_SetFrequency", board_path, frequency_khz, demod);
}

VYR_STANDIN(int32_t, BCM_GetFrequency, (int32_t board_path, uint32_t* frequency_khz, uint32_t* demod)) {
  steps::clear_outputs(frequency_khz, demod);
  return steps::step("BCM_GetFrequency", board_path, frequency_khz, demod);
}

VYR_STANDIN(int32_t, BCM_GetLockStatus, (int32_t board_path, uint32_t* locked)) {
  steps::clear_outputs(locked);
  return steps::step("BCM_GetLockStatus", board_path, locked);
}

VYR_STANDIN(int32_t, BCM_GetSignalQuality, (int32_t board_path, BcmSignalQuality* quality)) {
  if (quality) std::memset(quality, 0, sizeof *quality);
  return steps::step("BCM_GetSignalQuality", board_path, quality);
}
