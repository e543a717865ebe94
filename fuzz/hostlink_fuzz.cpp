// A hostlink text (bcm_hostlink_ProcessMessage): in its framed form ("m:"
// and the text, raw 0) or as the console and the factory port pass a line
// (raw 1): the reset request, the key words, the debug console's commands,
// the user texts posted to the subscribers.
//
// Input: {form, text}: bit 0 of the first byte is raw; the text ends at the
// input's end (a terminator is added) or at its first zero byte.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz/fuzz_bcm.h"
#include "tvapp/BCM/input/bcm_hostlink.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  fuzzbcm::boot(true);
  char* text = static_cast<char*>(std::malloc(size));
  std::memcpy(text, data + 1, size - 1);
  text[size - 1] = 0;
  bcm_hostlink_ProcessMessage(text, data[0] & 1);
  std::free(text);
  fuzzbcm::end_input();
  return 0;
}
