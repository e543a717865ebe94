// The kernel's console message level: the first of the four printk levels.
#include "tvapp/BCM/base/bcm_kernlog.h"

#include <cstddef>

#include "platform/board/system_files.h"
#include "tvapp/BCM/bcm.h"

namespace {

constexpr int kCtlKern = 1;
constexpr int kKernPrintk = 6;

}  // namespace

int32_t bcm_GetKernLogLevel(int32_t* level) {
  const int name[2] = {kCtlKern, kKernPrintk};
  int32_t value = 0;
  // The size going in is that of one int, so only the first level is asked for.
  size_t size = sizeof value;
  if (board::sysctl(name, 2, &value, &size, nullptr, 0) != 0) return BCM_ERR_NOT_NOW;
  // Without an output the call still tells whether the level can be read.
  if (level) *level = value;
  return BCM_SUCCESS;
}

int32_t bcm_SetKernLogLevel(int32_t level) {
  const int name[2] = {kCtlKern, kKernPrintk};
  // Out-of-range levels wrap instead of being refused: 8 becomes 0 and -1 becomes 7.
  const int32_t value = level & 7;
  return board::sysctl(name, 2, nullptr, nullptr, &value, sizeof value) == 0 ? BCM_SUCCESS : BCM_ERR_NOT_NOW;
}
