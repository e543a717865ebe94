// The PSIP agent's surroundings in its rating tables' tests
// (psip_ratings_testing.h): the channel agent's parental lock switch and
// re-checks, the source agent's and the API's path questions, the API's
// events and the PSIP service's table refresh as recorded stand-ins.
#include <cstring>

#include "platform/steps/step_journal.h"
#include "platform/steps/step_outputs.h"
#include "platform/testing/standin.h"
#include "tvapp/TMW/QE/testing/psip_ratings_testing.h"

VYR_STANDIN(int32_t, channel_agent_get_lock_mode, (int32_t path, int32_t* enabled)) {
  steps::clear_outputs(enabled);
  steps::step("channel_agent_get_lock_mode", path, enabled);
  if (enabled) *enabled = ratingstest::lock_answer();
  return 0;
}

VYR_STANDIN(int32_t, channel_agent_recheck_rating, (int32_t path)) { return steps::step("channel_agent_recheck_rating", path); }

VYR_STANDIN(int32_t, source_agent_is_tuner_source, (int32_t path)) { return steps::step("source_agent_is_tuner_source", path); }

VYR_STANDIN(int32_t, tmw_is_tuner_path, (int32_t path)) { return steps::step("tmw_is_tuner_path", path); }

VYR_STANDIN(void, tmw_post_event, (uint32_t window, uint32_t event, uint32_t length, const void* payload)) {
  uint32_t word = 0;
  if (payload && length >= 4) std::memcpy(&word, payload, 4);
  steps::step("tmw_post_event", window, event, length, word);
  ratingstest::note_posted({event, word});
}

VYR_STANDIN(int32_t, PSIP_Request12, (uint32_t handle)) { return steps::step("PSIP_Request12", handle); }
