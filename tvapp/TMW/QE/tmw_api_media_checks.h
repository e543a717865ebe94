// What the media entries of the middleware API share.
#pragma once

#include <cstdint>

// Board control's state of a mounted medium.
inline constexpr uint32_t BCM_MEDIA_MOUNTED_STATE = 2;

// The medium test: 17 when the media manager has an active medium that
// board control no longer reports mounted; 0 otherwise (also with no
// active medium).
int32_t tmw_media_check();
// Copies the media manager's path into the caller's buffer, at most the
// manager's path length with the NUL. 2 for a null buffer.
int32_t tmw_copy_media_path(char* out, const char* path);
