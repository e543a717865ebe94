// The kernel overlay engine's part of a decoded picture's way to the panel
// (see picture_path_testing.h): display 0's ticker of the kernel's tests.
#include "tvapp/TMW/AVSM/picture_path_testing.h"

#include "hwaccess/hkd/testing/display_refresh.h"

namespace picturetest {

uint32_t show_decoder(uint32_t vdc_name) {
  const uint32_t r = hkdtest::show_decoder(vdc_name);
  if (r == 0) hkdtest::start_vblanks();
  return r;
}

void stop_vblanks() { hkdtest::stop_vblanks(); }

}  // namespace picturetest
