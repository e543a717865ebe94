// The clock's conversions and queries and the API frame's path queries as
// recorded steps, for the tests that script the time and the paths (linked
// in by tmw_clock_as_steps, see tvapp/TMW/CMakeLists.txt): each records its
// call under the entry's name, clears the out-records it is given and
// answers (and fills) what a test scripts.
#include <cstdint>
#include <ctime>

#include "platform/steps/step_journal.h"
#include "platform/steps/step_outputs.h"
#include "platform/testing/standin.h"
#include "tvapp/TMW/QE/frame/tmw_time.h"

using steps::clear_outputs;
using steps::step;

VYR_STANDIN(void, tmw_get_gps_time, (TMW_SYSTEM_TIME* now)) {
  clear_outputs(now);
  step("tmw_get_gps_time", now);
}
VYR_STANDIN(void, tmw_gps_to_local_tm, (uint32_t gps_seconds, struct tm* local)) {
  clear_outputs(local);
  step("tmw_gps_to_local_tm", gps_seconds, local);
}
VYR_STANDIN(void, tmw_time_to_gps, (const struct tm* local, TMW_SYSTEM_TIME* out)) {
  clear_outputs(out);
  step("tmw_time_to_gps", local, out);
}
VYR_STANDIN(void, tmw_xds_time_to_gps, (const TMW_XDS_TIME* xds, TMW_SYSTEM_TIME* out)) {
  clear_outputs(out);
  step("tmw_xds_time_to_gps", xds, out);
}
VYR_STANDIN(uint32_t, tmw_get_time_request, ()) { return static_cast<uint32_t>(step("tmw_get_time_request")); }
VYR_STANDIN(int32_t, tmw_window_index, (int32_t path)) { return step("tmw_window_index", path); }
VYR_STANDIN(int32_t, tmw_is_tuner_path, (int32_t path)) { return step("tmw_is_tuner_path", path); }
