// The middleware's standby request as the root's stand-in makes it on a
// standby event: recorded, the middleware not asked.
#include "platform/steps/step_journal.h"
#include "platform/testing/standin.h"
#include "tvapp/TMW/QE/api/tmw_api.h"

VYR_STANDIN(int32_t, TMW_Standby, ()) { return steps::step("TMW_Standby"); }
