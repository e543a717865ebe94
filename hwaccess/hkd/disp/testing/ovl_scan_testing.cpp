// Stand-ins of the overlay engine's scan timing for the display service's
// tests: each call is recorded in the step journal (display, overlay, and
// for the events the position word and the time's low word), then the real
// one runs.
#include <cstdint>

#include "hwaccess/hkd/ovl/engine/ovl_scan.h"
#include "platform/steps/step_journal.h"
#include "platform/testing/standin.h"

VYR_STANDIN(void, OvlHki_CalculateScanTiming,
            (tag_HKD_DEVICE_INFO* info, uint32_t display, uint32_t overlay, OvlScanTiming* timing)) {
  steps::step("OvlHki_CalculateScanTiming", info, display, overlay, timing);
  VYR_REAL(OvlHki_CalculateScanTiming)(info, display, overlay, timing);
}

VYR_STANDIN(void, OvlHki_ScanEvents,
            (tag_HKD_DEVICE_INFO* info, uint32_t display, uint32_t overlay, const OvlScanTiming* timing,
             uint32_t position, uint64_t time)) {
  steps::step("OvlHki_ScanEvents", info, display, overlay, timing, position, static_cast<uint32_t>(time));
  VYR_REAL(OvlHki_ScanEvents)(info, display, overlay, timing, position, time);
}
