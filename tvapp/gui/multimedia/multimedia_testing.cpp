// Test support of the media browser (multimedia_testing.h).
#include "tvapp/gui/multimedia/multimedia_testing.h"

#include "platform/testing/standin.h"
#include "tvapp/TMW/QE/api/tmw_api_media.h"

namespace mediatest {

Medium g_medium;

}  // namespace mediatest

using mediatest::g_medium;

// Succeeds even without a medium: absence shows only in `present`.
VYR_STANDIN(int32_t, TMW_IsMediaPresent, (int32_t* present)) {
  *present = g_medium.present;
  return 0;
}
VYR_STANDIN(int32_t, TMW_GetNumPhotos, (int32_t* count)) {
  *count = g_medium.photos;
  // The count is already written when this fails: photos = 3 with present = 0 gives 3 and 17.
  return g_medium.present ? 0 : 17;
}
VYR_STANDIN(int32_t, TMW_GetNumMp3s, (int32_t* count)) {
  *count = g_medium.songs;
  return g_medium.present ? 0 : 17;
}
// Ignores `g_medium`, so a scan is recorded with no medium present too.
VYR_STANDIN(int32_t, TMW_StartMediaScan, (uint32_t media_types)) { return steps::step("TMW_StartMediaScan", media_types); }
VYR_STANDIN(int32_t, TMW_SetPhotoDirectory, (int32_t mode, const char* directory, int32_t flag)) {
  // The journal step gets only mode and flag, so the path is kept here; `directory` must not be
  // null.
  g_medium.directories.push_back(std::string("photo ") + directory);
  return steps::step("TMW_SetPhotoDirectory", mode, flag);
}
VYR_STANDIN(int32_t, TMW_SetMp3Directory, (int32_t mode, const char* directory, int32_t flag)) {
  // One list keeps both kinds in call order, told apart by prefix: "photo /a", then "music /b".
  g_medium.directories.push_back(std::string("music ") + directory);
  return steps::step("TMW_SetMp3Directory", mode, flag);
}
VYR_STANDIN(int32_t, TMW_SetPhotoTransition, (uint32_t effect)) { return steps::step("TMW_SetPhotoTransition", effect); }
