// The set's panel on the host: the display side's frame (the chip model's
// screen) written as a PNG picture of the host's file system, the one way a
// screenshot is taken (see platform/chip/models/README.md).
#pragma once

#include <cstdint>

namespace board {

// The panel size when no display mode is programmed: the set's panel.
inline constexpr uint32_t kPanelWidth = 1920;
inline constexpr uint32_t kPanelHeight = 1080;

// The panel's power as board control's lines hold it in the chip: the LCD
// power (pin 0x04 of GPIO group 14), the LVDS transmitter's power (bit 28 of
// 0x17A4) and the backlight PWM's output (bits 0x30800 of 0x179C). The panel
// is lit while all three are on, dark while one is off. At reset the pin is
// an input (its direction bit clear): nothing drives the panel's power, and
// the panel stays lit as a bench monitor shows what it is given (the
// fixtures that compose the display without board control). Board control
// makes the pin an output the first time it switches the panel (its start
// switches it off); from then on the three lines decide.
bool panel_lit();

// What the panel shows at width x height: display 1's frame composed by the
// chip model's screen while the panel is lit, black while it is dark. 0, or
// -1 for a size the screen refuses.
int panel_compose(uint32_t width, uint32_t height, uint32_t* frame);

// Composes display 1's frame at width x height (the size of its programmed
// mode), as the panel shows it (black while it is dark), and writes it to the host file `path` as an 8-bit RGB PNG,
// through a temporary file beside it that is renamed into place, so that a reader never sees half a picture. 0, or -1
// with errno (EINVAL for a size the screen refuses, what the file system answers, EIO when libpng fails).
int panel_write_png(const char* path, uint32_t width, uint32_t height);

}  // namespace board
