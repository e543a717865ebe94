// The set's screenshot on the host: what the panel shows, written as a PNG
// picture. Every screenshot of the tree goes this way: the tests' helper
// (tvapp/graphics/graphics_testing.h) and `tvapp --screenshot FILE`; the
// panel's desktop window (`tvapp --window`, tvapp/host_window.h) shows the
// same frame, composed the same way.
//
// The frame is display 1's, composed by the chip model's screen at the
// panel size of display 1's programmed mode (the mode word's width, 1360
// meaning 1366, and lines), over display 1's background colour, as the
// display component holds them; with no mode programmed (or the display not
// open) the panel is dark at its own size, 1920 x 1080. The panel is black
// while board control has its power or backlight off (board::panel_lit).
#pragma once

#include <cstdint>
#include <vector>

// The panel size a screenshot takes now.
void host_panel_size(uint32_t* width, uint32_t* height);

// Writes the screenshot to the host file `path`: 0, or -1 with errno.
int host_screenshot(const char* path);

// Composes what the panel shows into `frame` (resized to width x height
// pixels 0x00RRGGBB, row by row), as a screenshot takes it: 0, or -1.
// Frames and screenshots of a process are composed one at a time.
int host_frame(std::vector<uint32_t>* frame, uint32_t* width, uint32_t* height);
