// The channel map's table of the PSIP service's acquisition entries (see
// cm_psip_ops.h).
#include "tvapp/TMW/CM/cm_psip_ops.h"

#include <atomic>

namespace {
// Each call below loads this pointer once into a local, so its null test and its call use the same
// table even if another thread swaps it in between.
std::atomic<const CmPsipOps*> g_psip_ops{nullptr};
}  // namespace

// A call that has already loaded the old pointer still runs through the old table after this
// returns.
void cm_register_psip_ops(const CmPsipOps* ops) { g_psip_ops.store(ops); }

int32_t cm_psip_start_acquisition(uint32_t psip, int32_t tune, int32_t vct_selection, uint16_t physical_channel) {
  const CmPsipOps* ops = g_psip_ops.load();
  return ops ? ops->start_acquisition(psip, tune, vct_selection, physical_channel) : -1;
}

int32_t cm_psip_stop_acquisition(uint32_t psip) {
  const CmPsipOps* ops = g_psip_ops.load();
  return ops ? ops->stop_acquisition(psip) : 0;
}

int32_t cm_psip_set_current_channel(uint32_t psip, int32_t transaction, int32_t major, int32_t minor) {
  const CmPsipOps* ops = g_psip_ops.load();
  return ops ? ops->set_current_channel(psip, transaction, major, minor) : 0;
}

int32_t cm_psip_timeout(uint32_t psip, int32_t* timeout) {
  const CmPsipOps* ops = g_psip_ops.load();
  // Without a table the 0 does not mean the word was written, so it needs a value beforehand.
  return ops ? ops->timeout(psip, timeout) : 0;
}
