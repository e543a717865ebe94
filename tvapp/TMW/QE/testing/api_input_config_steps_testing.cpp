// Board control's input configuration as a recorded stand-in, for the API
// tests that read it (tmw_api_testing.h).
#include "platform/steps/step_journal.h"
#include "platform/steps/step_outputs.h"
#include "platform/testing/standin.h"
#include "tvapp/BCM/base/bcm_records.h"

VYR_STANDIN(int32_t, BCM_GetInputConfig, (int32_t source, uint32_t index, InputConfig* config)) {
  steps::clear_outputs(config);
  return steps::step("BCM_GetInputConfig", source, index, config);
}
