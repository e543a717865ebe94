#include "tvapp/TMW/ace/ace_nvm.h"

#include <atomic>

#include "tvapp/BCM/bcm.h"
#include "tvapp/TMW/ace/ace_mutex.h"
#include "tvapp/TMW/ace/ace_types.h"

namespace {
constexpr uint32_t kLastOffset = 0xFFFF;
std::atomic<bool> g_set_aside{false};
std::atomic<bool> g_flush_noted{false};  // a flush asked for under the API mutex
}  // namespace

void Ace_NvmSetAside(bool aside) { g_set_aside = aside; }
bool Ace_NvmIsSetAside() { return g_set_aside; }

int32_t Ace_NvmReadBuffer(uint32_t offset, void* buffer, uint32_t length) {
  if (offset > kLastOffset) return ACE_ERROR_NVM_OFFSET;
  return BCM_NvmRead(BCM_NVM_ID_TMW, offset, buffer, length) == BCM_SUCCESS ? ACE_OK : ACE_ERROR_NVM_IO;
}

int32_t Ace_NvmWriteBuffer(uint32_t offset, const void* buffer, uint32_t length) {
  if (offset > kLastOffset) return ACE_ERROR_NVM_OFFSET;
  if (g_set_aside) return ACE_OK;
  return BCM_NvmWrite(BCM_NVM_ID_TMW, offset, buffer, length) == BCM_SUCCESS ? ACE_OK : ACE_ERROR_NVM_IO;
}

int32_t Ace_NvmCut(uint32_t length) {
  if (g_set_aside) return ACE_OK;
  uint32_t size = 0;
  if (BCM_NvmSize(BCM_NVM_ID_TMW, &size) != BCM_SUCCESS) return ACE_ERROR_NVM_IO;
  if (size <= length) return ACE_OK;
  return BCM_NvmTruncate(BCM_NVM_ID_TMW, length) == BCM_SUCCESS ? ACE_OK : ACE_ERROR_NVM_IO;
}

int32_t Ace_NvmFlush() {
  if (g_set_aside) return ACE_OK;
  if (Ace_HoldsWatchedMutex()) {
    g_flush_noted = true;
    return ACE_OK;
  }
  return BCM_NvmFlush(BCM_NVM_ID_TMW);
}

// A failure is said by board control's NVM layer, which keeps the file
// dirty for the next flush.
void Ace_NvmFlushNoted() {
  if (g_flush_noted.exchange(false) && !g_set_aside) BCM_NvmFlush(BCM_NVM_ID_TMW);
}
