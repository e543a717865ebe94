// Board control's NVM truncation and file sizes, for the parental-control
// entries' tests: the truncation is recorded and, when it succeeds, cuts the
// file tmw_api_guide_testing.h keeps; the rating region files hold 5,120
// bytes, as on the set, the others more.
#include "tvapp/TMW/QE/testing/tmw_api_guide_testing.h"

#include "platform/steps/step_journal.h"
#include "platform/testing/standin.h"
#include "tvapp/BCM/bcm.h"

using steps::step;

VYR_STANDIN(int32_t, BCM_NvmTruncate, (BcmNvmId id, uint32_t length)) {
  const int32_t r = step("BCM_NvmTruncate", id, length);
  if (r == 0) guidetest::file(id).resize(length);
  return r;
}
VYR_STANDIN(int32_t, BCM_NvmMaxSize, (BcmNvmId id, uint32_t* size)) {
  if (size) *size = id == BCM_NVM_ID_RRT_US || id == BCM_NVM_ID_RRT_CA ? 5120 : 0x10000;
  return 0;
}
