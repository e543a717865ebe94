// Stand-ins of the heartbeat's source changes and of the overlay enable for
// the overlay component's tests: each call is recorded in the step journal
// (its arguments in order), then the real one runs.
#include <cstdint>

#include "hwaccess/hkd/ovl/engine/ovl_heartbeat.h"
#include "hwaccess/hkd/ovl/engine/ovl_state.h"
#include "platform/steps/step_journal.h"
#include "platform/testing/standin.h"

VYR_STANDIN(void, ovlhki_hb_set,
            (tag_HKD_DEVICE_INFO* info, uint32_t record, uint32_t source, uint32_t dual, uint32_t second)) {
  steps::step("ovlhki_hb_set", info, record, source, dual, second);
  VYR_REAL(ovlhki_hb_set)(info, record, source, dual, second);
}

VYR_STANDIN(void, ovlhki_hb_dualsource, (tag_HKD_DEVICE_INFO* info, uint32_t record, uint32_t dual, uint32_t second)) {
  steps::step("ovlhki_hb_dualsource", info, record, dual, second);
  VYR_REAL(ovlhki_hb_dualsource)(info, record, dual, second);
}

VYR_STANDIN(void, ovlhki_enable_overlay,
            (tag_HKD_DEVICE_INFO* info, uint32_t unit, uint32_t mode, uint32_t bound_part, uint32_t enable)) {
  steps::step("ovlhki_enable_overlay", info, unit, mode, bound_part, enable);
  VYR_REAL(ovlhki_enable_overlay)(info, unit, mode, bound_part, enable);
}

// The video delay answers what a test scripts, else the real count.
VYR_STANDIN(int32_t, ovlhki_get_video_delay, (tag_HKD_DEVICE_INFO* info, uint32_t unit)) {
  constexpr int32_t kReal = 0x7FFFFFFE;
  const int32_t r = steps::step_or(kReal, "ovlhki_get_video_delay", info, unit);
  return r == kReal ? VYR_REAL(ovlhki_get_video_delay)(info, unit) : r;
}
