// The stream manager's media window: the 32 MB block of its video-memory
// pool that the media players, the streaming agent and the middleware's
// console borrow.
#include <cstdint>

#include "tvapp/TMW/AVSM/AVSM.h"
#include "tvapp/TMW/AVSM/avsm_context.h"
#include "tvapp/TMW/AVSM/avsm_entry.h"
#include "tvapp/TMW/AVSM/avsm_ops.h"
#include "tvapp/chiplib/os/os_sync.h"

namespace {

constexpr uint32_t kWindowRegion = 1;
constexpr uint32_t kWindowAlignment = 4096;

}  // namespace

// Region 1 emptied and the whole pool taken from its start, under the module
// mutex: the window layouts rebuild region 1 under it, so a media caller
// never sees a half-reset region. Every call hands out the same block. Before
// the pool exists there is no block: null and 0.
int32_t AVSM_GetVideoMemory(void** address, uint32_t* size) {
  void* block = nullptr;
  uint32_t bytes = 0;
  if (g_avsmMemoryInfo.initialised) {
    auto take = [&] {
      uint32_t offset = 0;
      avsm_vmem_reset(kWindowRegion);
      if (avsm_vmem_alloc(&offset, &block, AVSM_VIDEO_MEMORY_BYTES, kWindowAlignment, kWindowRegion) == AVSM_SUCCESS &&
          block) {
        bytes = AVSM_VIDEO_MEMORY_BYTES;
      } else {
        block = nullptr;
      }
    };
    if (gpAVSM && gpAVSM->mutex) {
      VyrCoreMutexGuard hold(gpAVSM->mutex);
      take();
    } else {
      take();
    }
  }
  if (address) *address = block;
  if (size) *size = bytes;
  return AVSM_SUCCESS;
}
