// The board API's NVM file entries.
#include "tvapp/BCM/bcm.h"
#include "tvapp/BCM/base/bcm_dbg.h"
#include "tvapp/BCM/nvm/bcm_nvm.h"

// Traces each board API call, then forwards it to its bcm_ counterpart, whose result code goes
// back unchanged, except that the two size calls store the returned size through the pointer and
// choose the code here.
int32_t BCM_NvmRead(BcmNvmId id, uint32_t offset, void* buffer, uint32_t length) {
  BCM_ENTRY_TRACE();
  return bcm_NvmRead(id, offset, buffer, length);
}

int32_t BCM_NvmWrite(BcmNvmId id, uint32_t offset, const void* buffer, uint32_t length) {
  BCM_ENTRY_TRACE();
  return bcm_NvmWrite(id, offset, buffer, length);
}

int32_t BCM_NvmTruncate(BcmNvmId id, uint32_t length) {
  BCM_ENTRY_TRACE();
  return bcm_NvmTruncate(id, length);
}

int32_t BCM_NvmFlush(BcmNvmId id) {
  BCM_ENTRY_TRACE();
  return bcm_NvmFlush(id);
}

int32_t BCM_NvmSize(BcmNvmId id, uint32_t* size) {
  BCM_ENTRY_TRACE();
  if (!size) return BCM_ERR_INVALID;
  *size = bcm_NvmSize(id);
  // Success even when the size is 0 because the id is invalid or its file cannot be opened.
  return BCM_SUCCESS;
}

int32_t BCM_NvmMaxSize(BcmNvmId id, uint32_t* size) {
  BCM_ENTRY_TRACE();
  if (!size) return BCM_ERR_INVALID;
  // Unused ids within the table, such as 12, pass this test and yield 0 with success.
  if (id > BCM_NVM_ID_LAST) {
    *size = 0;
    return BCM_ERR_INVALID;
  }
  *size = bcm_NvmMaxSize(id);
  return BCM_SUCCESS;
}

int32_t BCM_NvmMount() {
  BCM_ENTRY_TRACE();
  return bcm_NvmMount();
}

int32_t BCM_NvmUmount() {
  BCM_ENTRY_TRACE();
  return bcm_NvmUmount();
}
