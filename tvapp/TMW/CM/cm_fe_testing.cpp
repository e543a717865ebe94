// The tuner path's four board entries that the channel map calls, routed
// to board control's front-end control as the source manager routes them
// for the tuner: the channel map's tests tune the real front end over the
// chip model's RF environment. Stand-ins of the entries
// (platform/testing/standin.h): the real entries go through the
// source manager, which would need the board's sources set up and a source
// selected on the path, while these tests drive front-end control alone.
#include <cstdint>

#include "platform/testing/standin.h"
#include "tvapp/BCM/sources/bcm_fe.h"
#include "tvapp/chiplib/os/os_sync.h"

namespace {

// The source manager asks the front end for its lock up to four times,
// 300 ms apart, while an acquisition settles.
constexpr int kLockTries = 4;
constexpr uint32_t kLockPauseMs = 300;

}  // namespace

VYR_STANDIN(int32_t, BCM_SetFrequency, (int32_t, uint32_t frequency_khz, uint32_t format)) {
  return fe_SetFrequency(frequency_khz, format) == 0 ? 0 : 2;
}

VYR_STANDIN(int32_t, BCM_GetFrequency, (int32_t, uint32_t* frequency_khz, uint32_t* format)) {
  fe_GetFrequency(frequency_khz, format);
  return 0;
}

VYR_STANDIN(int32_t, BCM_GetLockStatus, (int32_t, uint32_t* locked)) {
  *locked = 0;
  for (int i = 0; i < kLockTries; ++i) {
    if (fe_GetLockStatus() == 1) {
      *locked = 1;
      break;
    }
    if (i + 1 < kLockTries) VyrCore_Sleep(kLockPauseMs);
  }
  return 0;
}

VYR_STANDIN(int32_t, BCM_GetSignalQuality, (int32_t, BcmSignalQuality* quality)) {
  *quality = {};
  return bcm_fe_GetSignalQuality(quality) == 0 ? 0 : 2;
}
