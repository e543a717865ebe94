// What the media entries of the middleware API share.
#pragma once

#include <cstdint>

// Board control's state of a mounted medium.
inline constexpr uint32_t BCM_MEDIA_MOUNTED_STATE = 2;

// The medium test: 17 when the media manager has an active medium that
// board control no longer reports mounted; 0 otherwise (also with no
// active medium).
int32_t tmw_media_check();
// The photo and music directory entries: ready (4), then the media
// manager's own setter or getter. The getter's copy goes into a buffer of
// the manager's path length; the caller's buffer, when given, gets at most
// that with the NUL.
using TmwSetMediaDirectory = int32_t (*)(int32_t mode, const char* directory, int32_t flag);
using TmwGetMediaDirectory = int32_t (*)(int32_t* mode, char* directory, int32_t* flag);
int32_t tmw_set_media_directory(TmwSetMediaDirectory set, int32_t mode, const char* directory, int32_t flag);
int32_t tmw_get_media_directory(TmwGetMediaDirectory get, int32_t* mode, char* directory, int32_t* flag);
