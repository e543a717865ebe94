// Bytes typed on the factory port (/dev/ttyS2) through the port's line
// discipline (bcm_factory_PortByte, what the port's thread does with each
// byte it reads): the echo, lines of at most 16 bytes ended by a carriage
// return, 'f' lines as factory commands (answered at once, fuzz_bcm.h),
// every other line a hostlink text (keys, the debug console, user texts).
//
// Input: the bytes, in one run. The echo goes nowhere (no port descriptor);
// the answers to factory commands go to the port's far end.
#include <cstdint>

#include "fuzz/fuzz_bcm.h"
#include "tvapp/BCM/console/bcm_factory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzbcm::boot(true);
  BcmFactoryLine line{};
  for (size_t i = 0; i < size; ++i) bcm_factory_PortByte(-1, &line, static_cast<char>(data[i]));
  fuzzbcm::end_input();
  return 0;
}
