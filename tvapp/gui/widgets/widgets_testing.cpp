// What the widget tests' board answers for the set's neighbours: the
// middleware's standby request that the root's stand-in makes on a standby
// event (recorded, the middleware not asked) and board control's output
// configuration for the composition manager.
#include "platform/steps/step_journal.h"
#include "platform/testing/standin.h"
#include "tvapp/BCM/bcm.h"
#include "tvapp/BCM/base/bcm_records.h"
#include "tvapp/TMW/QE/api/tmw_api.h"

VYR_STANDIN(int32_t, TMW_Standby, ()) { return steps::step("TMW_Standby"); }

// The output configuration as board control answers it: 16:9.
VYR_STANDIN(int32_t, BCM_GetOutputConfig, (uint32_t destinations, BcmOutputConfig* config)) {
  if (config != nullptr) config->AspectRatio = 3;
  return steps::step("BCM_GetOutputConfig", destinations);
}
