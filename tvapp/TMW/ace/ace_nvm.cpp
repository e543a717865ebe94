/*
 * Checks offsets and turns board control's transfer results into the middleware's codes, while
 * flush results pass through unchanged. A flush asked for by a thread holding the watched mutex
 * only sets a flag for its file, and Ace_NvmFlushNoted later carries out what the flags ask. The
 * set-aside flag turns writes, cuts and flushes of the settings file into successes that touch
 * nothing.
 */
#include "tvapp/TMW/ace/ace_nvm.h"

#include <array>
#include <atomic>

#include "tvapp/BCM/bcm.h"
#include "tvapp/TMW/ace/ace_mutex.h"
#include "tvapp/TMW/ace/ace_types.h"

namespace {
constexpr uint32_t kLastOffset = 0xFFFF;
std::atomic<bool> g_set_aside{false};
// The files whose flush was asked for under the API mutex, by NVM id.
std::array<std::atomic<bool>, BCM_NVM_ID_COUNT> g_flush_noted{};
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

int32_t Ace_NvmFlush() { return g_set_aside ? ACE_OK : Ace_NvmFlushFile(BCM_NVM_ID_TMW); }

int32_t Ace_NvmFlushFile(uint32_t id) {
  // An id outside the table goes straight to board control, which also keeps the index into
  // g_flush_noted in range.
  if (id >= BCM_NVM_ID_COUNT) return BCM_NvmFlush(static_cast<BcmNvmId>(id));
  if (Ace_HoldsWatchedMutex()) {
    g_flush_noted[id] = true;
    return ACE_OK;
  }
  return BCM_NvmFlush(static_cast<BcmNvmId>(id));
}

// A failure is said by board control's NVM layer, which keeps the file
// dirty for the next flush.
void Ace_NvmFlushNoted() {
  for (uint32_t id = 0; id < BCM_NVM_ID_COUNT; ++id) {
    // The flag is cleared before the flush, so a request noted meanwhile stays for the next pass.
    // Several requests for one file become one flush.
    if (!g_flush_noted[id].exchange(false)) continue;
    // The file may have been set aside after its flush was noted, so this is tested again here.
    if (id == BCM_NVM_ID_TMW && g_set_aside) continue;
    BCM_NvmFlush(static_cast<BcmNvmId>(id));
  }
}
