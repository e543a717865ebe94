#include "tvapp/TMW/ace/ace_nvm.h"

#include "tvapp/BCM/bcm.h"
#include "tvapp/TMW/ace/ace_types.h"

namespace {
constexpr uint32_t kLastOffset = 0xFFFF;
}  // namespace

int32_t Ace_NvmReadBuffer(uint32_t offset, void* buffer, uint32_t length) {
  if (offset > kLastOffset) return ACE_ERROR_NVM_OFFSET;
  return BCM_NvmRead(BCM_NVM_ID_TMW, offset, buffer, length) == BCM_SUCCESS ? ACE_OK : ACE_ERROR_NVM_IO;
}

int32_t Ace_NvmWriteBuffer(uint32_t offset, const void* buffer, uint32_t length) {
  if (offset > kLastOffset) return ACE_ERROR_NVM_OFFSET;
  return BCM_NvmWrite(BCM_NVM_ID_TMW, offset, buffer, length) == BCM_SUCCESS ? ACE_OK : ACE_ERROR_NVM_IO;
}

int32_t Ace_NvmFlush() { return BCM_NvmFlush(BCM_NVM_ID_TMW); }
