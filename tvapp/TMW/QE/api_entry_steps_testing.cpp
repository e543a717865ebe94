// The middleware API's built entries that the board callbacks and the
// console commands call, as recorded stand-ins for the tests of those
// callers (link-time wrappers, TMW_API_ENTRY_STEPS in
// tvapp/TMW/CMakeLists.txt): each records its call under the entry's name
// and answers what a test scripts, so that the callers' tests look at
// their own calls and not through the entries into the agents.
#include <cstdint>

#include "platform/steps/step_journal.h"

using steps::step;

extern "C" {

int32_t __wrap__Z17tmw_switch_sourceii(int32_t path, int32_t source) {
  return step("tmw_switch_source", path, source);
}
int32_t __wrap__Z13TMW_SetSourceii(int32_t window, int32_t source) { return step("TMW_SetSource", window, source); }
int32_t __wrap__Z10TMW_SetPipj(uint32_t on) { return step("TMW_SetPip", on); }
int32_t __wrap__Z16TMW_SetSubwooferj(uint32_t on) { return step("TMW_SetSubwoofer", on); }

}  // extern "C"
