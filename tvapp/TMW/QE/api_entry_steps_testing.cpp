// The middleware API's built entries that the board callbacks and the
// console commands call, as recorded stand-ins for the tests of those
// callers (link-time wrappers, TMW_API_ENTRY_STEPS in
// tvapp/TMW/CMakeLists.txt): each records its call under the entry's name
// and answers what a test scripts, so that the callers' tests look at
// their own calls and not through the entries into the agents.
#include <cstdint>

#include "platform/steps/step_journal.h"
#include "platform/steps/step_outputs.h"

using steps::clear_outputs;
using steps::step;

extern "C" {

int32_t __wrap__Z17tmw_switch_sourceii(int32_t path, int32_t source) {
  return step("tmw_switch_source", path, source);
}
int32_t __wrap__Z13TMW_SetSourceii(int32_t window, int32_t source) { return step("TMW_SetSource", window, source); }
int32_t __wrap__Z10TMW_SetPipj(uint32_t on) { return step("TMW_SetPip", on); }
int32_t __wrap__Z16TMW_SetSubwooferj(uint32_t on) { return step("TMW_SetSubwoofer", on); }
int32_t __wrap__Z15TMW_IsPipActivePj(uint32_t* active) {
  clear_outputs(active);
  return step("TMW_IsPipActive", active);
}
int32_t __wrap__Z15TMW_SwapWindowsv() { return step("TMW_SwapWindows"); }
int32_t __wrap__Z18TMW_SetPipPositionj(uint32_t position) { return step("TMW_SetPipPosition", position); }
int32_t __wrap__Z16TMW_GetAudioSwapPj(uint32_t* value) {
  clear_outputs(value);
  return step("TMW_GetAudioSwap", value);
}
int32_t __wrap__Z16TMW_SetAudioSwapj(uint32_t value) { return step("TMW_SetAudioSwap", value); }

}  // extern "C"
