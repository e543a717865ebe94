// Test support of the scan screens (scan_testing.h).
#include "tvapp/gui/scan/scan_testing.h"

#include "platform/steps/step_journal.h"
#include "platform/testing/standin.h"
#include "tvapp/TMW/QE/api/tmw_api_audio.h"
#include "tvapp/TMW/QE/api/tmw_api_tuning.h"

namespace scantest {
// Zero in both fields means that the middleware accepts. Tests change the fields to script a
// refusal and reset the whole before each run.
ScanAnswers g_scan;
}  // namespace scantest

VYR_STANDIN(int32_t, TMW_StartChannelScan,
            (uint32_t medium, uint32_t add_analog, uint32_t add_digital, uint32_t add_to_map)) {
  steps::step("TMW_StartChannelScan", medium, add_analog, add_digital, add_to_map);
  return scantest::g_scan.start;
}

// Only records the request; the aborted event has to come from the test.
VYR_STANDIN(int32_t, TMW_AbortChannelScan, ()) {
  steps::step("TMW_AbortChannelScan");
  return scantest::g_scan.abort;
}

// Packs the first three bytes with the lowest first, so "eng" is journaled as 0x676E65, and null
// as 0. The buffer needs at least three readable bytes.
VYR_STANDIN(int32_t, TMW_SetAudioLanguage, (char* language)) {
  const uint32_t code = language ? static_cast<uint32_t>(static_cast<uint8_t>(language[0])) |
                                       static_cast<uint32_t>(static_cast<uint8_t>(language[1])) << 8 |
                                       static_cast<uint32_t>(static_cast<uint8_t>(language[2])) << 16
                                 : 0;
  steps::step("TMW_SetAudioLanguage", code);
  return 0;
}
