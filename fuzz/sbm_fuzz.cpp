// A byte stream from the standby micro-controller on /dev/ttyS1 through the
// receive thread's frame assembly (bcm_sbm_ReceiveByte, what the thread does
// with each byte it reads): twelve-byte frames from a start byte, their end
// and checksum checks, and the notifications they carry (front-panel keys,
// SCART, timers, CEC fragments and their messages, factory remote codes,
// acknowledges and refusals, debug dumps).
//
// Input: the bytes, in one run; each input starts a frame afresh, as the
// thread does after a failed read.
#include <cstdint>

#include "fuzz/fuzz_bcm.h"
#include "tvapp/BCM/input/bcm_sbm.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzbcm::boot(false);
  BcmSbmFrameReader reader{};
  for (size_t i = 0; i < size; ++i) bcm_sbm_ReceiveByte(&reader, data[i]);
  return 0;
}
