// Test support of the scan screens: the middleware's full-scan entries and
// the audio language entry stand in (scan_testing.cpp), recorded in the step
// journal ("TMW_StartChannelScan" with medium, analogue, digital and the
// keep-map flag; "TMW_AbortChannelScan"; "TMW_SetAudioLanguage" with the
// code's first three bytes), answering what the test scripted.
#pragma once

#include <cstdint>

namespace scantest {

struct ScanAnswers {
  int32_t start = 0;  // TMW_StartChannelScan's answer
  int32_t abort = 0;  // TMW_AbortChannelScan's answer
};
extern ScanAnswers g_scan;

}  // namespace scantest
