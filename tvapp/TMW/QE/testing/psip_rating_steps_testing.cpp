// The PSIP agent's rating entries that the other agents and the API call, as
// recorded steps for the tests that play that agent themselves: each records
// its call under the entry's name and answers what the test scripts.
#include <cstdint>

#include "platform/steps/step_journal.h"
#include "platform/testing/standin.h"

using steps::step;

VYR_STANDIN(int32_t, psip_agent_check_rating, (int32_t path)) { return step("psip_agent_check_rating", path); }
VYR_STANDIN(void, psip_agent_reset_ratings, ()) { step("psip_agent_reset_ratings"); }
VYR_STANDIN(void, psip_agent_clear_rrt, ()) { step("psip_agent_clear_rrt"); }
VYR_STANDIN(int32_t, psip_agent_apply_ratings, ()) { return step("psip_agent_apply_ratings"); }
VYR_STANDIN(void, psip_agent_reapply_ratings, (int32_t flag)) { step("psip_agent_reapply_ratings", flag); }
