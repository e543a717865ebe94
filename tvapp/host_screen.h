// The set's screenshot on the host: what the panel shows, written as a PNG
// picture. Every screenshot of the tree goes this way: the tests' helper
// (tvapp/graphics/graphics_testing.h) and `tvapp --screenshot FILE`.
//
// The frame is display 1's, composed by the chip model's screen at the
// panel size of display 1's programmed mode (the mode word's width, 1360
// meaning 1366, and lines), over display 1's background colour, as the
// display component holds them; with no mode programmed (or the display not
// open) the panel is dark at its own size, 1920 x 1080.
#pragma once

#include <cstdint>

// The panel size a screenshot takes now.
void host_panel_size(uint32_t* width, uint32_t* height);

// Writes the screenshot to the host file `path`: 0, or -1 with errno.
int host_screenshot(const char* path);
