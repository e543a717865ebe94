// The set's panel on the host: the display side's frame (the chip model's
// screen) written as a PNG picture of the host's file system, the one way a
// screenshot is taken (see platform/chip/models/README.md).
#pragma once

#include <cstdint>

namespace board {

// The panel size when no display mode is programmed: the set's panel.
inline constexpr uint32_t kPanelWidth = 1920;
inline constexpr uint32_t kPanelHeight = 1080;

// Composes display 1's frame at width x height (the size of its programmed
// mode) and writes it to the host file `path` as an 8-bit RGB PNG, through
// a temporary file beside it that is renamed into place, so that a reader
// never sees half a picture. 0, or -1 with errno (EINVAL for a size the
// screen refuses, what the file system answers, EIO when libpng fails).
int panel_write_png(const char* path, uint32_t width, uint32_t height);

}  // namespace board
