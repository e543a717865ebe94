// What the kernel's overlay engine, not built yet, does for a decoded
// picture to reach the panel, for tests that play a stream through the
// video decoder: display 0's vertical blank switched on with the engine's
// refresh on its list, overlay 0 on display 0 routed to a decoder, and the
// display's vertical blank raised at 59.94 Hz on the board clock (the
// display raster's stand-in) so that the decoder host's play control runs
// and the decoder's frame reports come.
#pragma once

#include <cstdint>

namespace picturetest {

// Display 0's vertical blank and refresh on, overlay 0 on display 0
// showing video decoder `vdc_name`, and the vertical blanks coming from the
// next refresh period on. The kernel's answer (0 when it all worked).
uint32_t show_decoder(uint32_t vdc_name);
// No more vertical blanks (the display's list stays).
void stop_vblanks();

}  // namespace picturetest
