// The clock's conversions and queries and the API frame's path queries as
// recorded steps, for the tests that script the time and the paths (linked
// in by tmw_clock_as_steps, see tvapp/TMW/CMakeLists.txt): each records its
// call under the entry's name, clears the out-records it is given and
// answers (and fills) what a test scripts.
#include <cstdint>
#include <ctime>

#include "platform/steps/step_journal.h"
#include "platform/steps/step_outputs.h"
#include "tvapp/TMW/QE/tmw_time.h"

using steps::clear_outputs;
using steps::step;

extern "C" {

void __wrap__Z16tmw_get_gps_timeP15TMW_SYSTEM_TIME(TMW_SYSTEM_TIME* now) {
  clear_outputs(now);
  step("tmw_get_gps_time", now);
}
void __wrap__Z19tmw_gps_to_local_tmjP2tm(uint32_t gps_seconds, struct tm* local) {
  clear_outputs(local);
  step("tmw_gps_to_local_tm", gps_seconds, local);
}
void __wrap__Z15tmw_time_to_gpsPK2tmP15TMW_SYSTEM_TIME(const struct tm* local, TMW_SYSTEM_TIME* out) {
  clear_outputs(out);
  step("tmw_time_to_gps", local, out);
}
void __wrap__Z19tmw_xds_time_to_gpsPK12TMW_XDS_TIMEP15TMW_SYSTEM_TIME(const TMW_XDS_TIME* xds, TMW_SYSTEM_TIME* out) {
  clear_outputs(out);
  step("tmw_xds_time_to_gps", xds, out);
}
uint32_t __wrap__Z20tmw_get_time_requestv() { return static_cast<uint32_t>(step("tmw_get_time_request")); }
int32_t __wrap__Z16tmw_window_indexi(int32_t path) { return step("tmw_window_index", path); }
int32_t __wrap__Z17tmw_is_tuner_pathi(int32_t path) { return step("tmw_is_tuner_path", path); }

}  // extern "C"
