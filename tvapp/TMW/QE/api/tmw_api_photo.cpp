// The middleware API's photo, directory and scan entries (see
// tmw_api_media.h).
#include <cstdio>
#include <cstring>

#include "tvapp/BCM/bcm.h"
#include "tvapp/TMW/QE/api/tmw_api.h"
#include "tvapp/TMW/QE/api/tmw_api_media.h"
#include "tvapp/TMW/QE/api/tmw_api_media_checks.h"
#include "tvapp/TMW/QE/api/tmw_api_mutex.h"
#include "tvapp/TMW/QE/frame/tmw_event.h"
#include "tvapp/TMW/ace/tmw_console.h"

namespace {

// Set, get, render and rotate all pass this one grid number, so the four thumbnail entries below
// work on the same layout.
constexpr uint32_t kGrid = 0;

// Media-manager codes of the list walks.
constexpr int32_t kPhotoListInvalid = 93;
// In the photo walks this code becomes TMW_MEDIA_LIST_END, in both directions.
constexpr int32_t kNotFound = 94;
// The forward walks, over photos and over directories, turn this code into TMW_MEDIA_LIST_END as
// well.
constexpr int32_t kNoFurther = 123;
constexpr int32_t kDirectoryListInvalid = 124;
constexpr int32_t kNoSuchList = 126;

}  // namespace

// Asks the agent for the active medium, then board control for that medium's state. Callers test
// the result with a plain if and return it when it is not zero, so this must keep giving TMW_OK,
// and TMW_OK must stay 0, for the case that lets them go on. It takes no lock itself; the entries
// here call it with the API mutex held.
int32_t tmw_media_check() {
  // Starting at -1 makes an agent call that leaves the variable untouched count as the -1 case,
  // which passes the check without asking board control.
  int32_t status = -1;
  ddm_agent_get_active_media_status(&status);
  if (status == -1) return TMW_OK;
  int32_t id = 0;
  ddm_agent_get_active_media_id(&id);
  uint32_t state = 0;
  // The agent's id picks the medium to ask about, so it has to be fetched before this call.
  BCM_GetMediaStatus(static_cast<uint32_t>(id), &state);
  return state == BCM_MEDIA_MOUNTED_STATE ? TMW_OK : TMW_MEDIA_NOT_MOUNTED;
}

// The agent's setter comes in as a function pointer, so one body gives the lock and the ready
// check to whichever directory entry passes its own setter. The setter's result goes back
// unchanged.
int32_t tmw_set_media_directory(TmwSetMediaDirectory set, int32_t mode, const char* directory, int32_t flag) {
  AceMutexGuard lock(tmw_api_mutex());
  if (!tmw_is_ready()) return TMW_NOT_READY;
  return set(mode, directory, flag);
}

// Reads through a local buffer, so the caller's buffer gets only the path's own bytes and a
// terminator. That buffer must hold the path plus one byte, at most TMW_MEDIA_PATH_BYTES. A null
// directory skips the copy, while mode and flag go straight to the getter.
int32_t tmw_get_media_directory(TmwGetMediaDirectory get, int32_t* mode, char* directory, int32_t* flag) {
  AceMutexGuard lock(tmw_api_mutex());
  if (!tmw_is_ready()) return TMW_NOT_READY;
  // Zero-filled, so a getter that writes nothing leaves an empty string. The copy below does not
  // depend on the getter's result, and the caller then receives that empty string along with the
  // error.
  char path[TMW_MEDIA_PATH_BYTES] = {};
  const int32_t r = get(mode, path, flag);
  // Ends the string even when the getter has filled every byte, before its length is measured.
  path[TMW_MEDIA_PATH_BYTES - 1] = '\0';
  if (directory) {
    // The bound keeps n at TMW_MEDIA_PATH_BYTES - 1 or less, so the terminator lands inside a
    // buffer of that size. For "/ab" n is 3: three bytes are copied and directory[3] becomes the
    // terminator.
    const size_t n = strnlen(path, TMW_MEDIA_PATH_BYTES - 1);
    std::memcpy(directory, path, n);
    directory[n] = '\0';
  }
  return r;
}

// ---- Directories ------------------------------------------------------------------------------

int32_t TMW_SetPhotoDirectory(int32_t mode, const char* directory, int32_t flag) {
  return tmw_set_media_directory(ddm_agent_set_photo_directory, mode, directory, flag);
}

int32_t TMW_GetPhotoDirectory(int32_t* mode, char* directory, int32_t* flag) {
  return tmw_get_media_directory(ddm_agent_get_photo_directory, mode, directory, flag);
}

int32_t TMW_GetNumDirectories(uint32_t list, int32_t* count) {
  AceMutexGuard lock(tmw_api_mutex());
  if (!tmw_is_ready()) return TMW_NOT_READY;
  // With a medium that is not mounted the entry ends here, and count is not written.
  if (int32_t m = tmw_media_check()) return m;
  return ddm_agent_get_num_directories(list, count);
}

int32_t TMW_GetDirectoryInfo(uint32_t list, int32_t id, char** name) {
  AceMutexGuard lock(tmw_api_mutex());
  if (!tmw_is_ready()) return TMW_NOT_READY;
  DdmDirRecord record{};
  const int32_t r = ddm_agent_get_directory_info(list, id, &record);
  if (name) *name = record.name;
  return r;
}

int32_t TMW_GetNextDirectory(uint32_t list, int32_t id, int32_t* next, uint32_t filter1, uint32_t filter2) {
  AceMutexGuard lock(tmw_api_mutex());
  if (!tmw_is_ready()) return TMW_NOT_READY;
  if (int32_t m = tmw_media_check()) return m;
  const int32_t r = ddm_agent_get_next_directory(list, id, next, filter1, filter2);
  // The agent's list codes become API codes here: 124 means the list is no longer valid, 123 and
  // 126 both mean the walk has ended. Other results come back as TMW_OK, so a caller learns only
  // of these cases.
  if (r == kDirectoryListInvalid) return TMW_MEDIA_LIST_INVALID;
  if (r == kNoFurther || r == kNoSuchList) return TMW_MEDIA_LIST_END;
  return TMW_OK;
}

int32_t TMW_GetPrevDirectory(uint32_t list, int32_t id, int32_t* prev, uint32_t filter1, uint32_t filter2) {
  AceMutexGuard lock(tmw_api_mutex());
  if (!tmw_is_ready()) return TMW_NOT_READY;
  if (int32_t m = tmw_media_check()) return m;
  const int32_t r = ddm_agent_get_prev_directory(list, id, prev, filter1, filter2);
  if (r == kDirectoryListInvalid) return TMW_MEDIA_LIST_INVALID;
  // Going backwards, 126 is the code that ends the walk.
  if (r == kNoSuchList) return TMW_MEDIA_LIST_END;
  return TMW_OK;
}

int32_t TMW_SetDirectoryOrder(uint32_t list, uint32_t order) {
  AceMutexGuard lock(tmw_api_mutex());
  if (!tmw_is_ready()) return TMW_NOT_READY;
  // The agent's answer is not passed on; TMW_OK says that the API was ready and the order was
  // handed over. The transition and photo order entries work the same way.
  ddm_agent_set_directory_order(list, order);
  return TMW_OK;
}

// ---- Photo list -------------------------------------------------------------------------------

int32_t TMW_SetPhotoTransition(uint32_t effect) {
  AceMutexGuard lock(tmw_api_mutex());
  if (!tmw_is_ready()) return TMW_NOT_READY;
  ddm_agent_set_photo_transition(effect);
  return TMW_OK;
}

int32_t TMW_GetNumPhotos(int32_t* count) {
  AceMutexGuard lock(tmw_api_mutex());
  if (!tmw_is_ready()) return TMW_NOT_READY;
  if (int32_t m = tmw_media_check()) return m;
  return ddm_agent_get_num_photos(count);
}

int32_t TMW_GetNextPhoto(int32_t id, int32_t* next, uint32_t flags, uint32_t filter, uint32_t mode, uint32_t wrap) {
  AceMutexGuard lock(tmw_api_mutex());
  if (!tmw_is_ready()) return TMW_NOT_READY;
  if (int32_t m = tmw_media_check()) return m;
  // A render still under way is stopped before the list is walked, so it is stopped even when the
  // walk then reports the end of the list. The backward walk does not stop it.
  ddm_agent_stop_render_photo();
  const int32_t r = ddm_agent_get_next_photo(id, next, flags, filter, mode, wrap);
  // 93 is the photo list's own invalid code, where the directory walks test for 124.
  if (r == kPhotoListInvalid) return TMW_MEDIA_LIST_INVALID;
  if (r == kNotFound || r == kNoFurther) return TMW_MEDIA_LIST_END;
  return TMW_OK;
}

int32_t TMW_GetPrevPhoto(int32_t id, int32_t* prev, uint32_t flags, uint32_t filter, uint32_t mode, uint32_t wrap) {
  AceMutexGuard lock(tmw_api_mutex());
  if (!tmw_is_ready()) return TMW_NOT_READY;
  if (int32_t m = tmw_media_check()) return m;
  const int32_t r = ddm_agent_get_prev_photo(id, prev, flags, filter, mode, wrap);
  if (r == kPhotoListInvalid) return TMW_MEDIA_LIST_INVALID;
  if (r == kNotFound) return TMW_MEDIA_LIST_END;
  return TMW_OK;
}

int32_t TMW_GetPhotoInfo(int32_t id, DdmPhotoRecord* record) {
  AceMutexGuard lock(tmw_api_mutex());
  if (!tmw_is_ready()) return TMW_NOT_READY;
  return ddm_agent_get_photo_info(id, record);
}

int32_t TMW_GetPhotoDetails(int32_t id, PhotoDetails* details) {
  AceMutexGuard lock(tmw_api_mutex());
  if (!tmw_is_ready()) return TMW_NOT_READY;
  return ddm_agent_get_photo_details(id, details);
}

int32_t TMW_ShufflePhotos() {
  AceMutexGuard lock(tmw_api_mutex());
  if (!tmw_is_ready()) return TMW_NOT_READY;
  return ddm_agent_shuffle_photos();
}

int32_t TMW_SetPhotoOrder(uint32_t order) {
  AceMutexGuard lock(tmw_api_mutex());
  if (!tmw_is_ready()) return TMW_NOT_READY;
  ddm_agent_set_photo_order(order);
  return TMW_OK;
}

// ---- Rendering --------------------------------------------------------------------------------

int32_t TMW_RenderPhoto(int32_t window, int32_t id) {
  AceMutexGuard lock(tmw_api_mutex());
  if (!tmw_is_ready()) return TMW_NOT_READY;
  // The running render is stopped first, and the new one starts under the same hold of the mutex,
  // so no other API entry can come between the two.
  ddm_agent_stop_render_photo();
  return ddm_agent_render_photo(tmw_window_to_path(window), id);
}

int32_t TMW_RenderPhotoInWindow(int32_t window, int32_t id, uint32_t parameter) {
  AceMutexGuard lock(tmw_api_mutex());
  if (!tmw_is_ready()) return TMW_NOT_READY;
  // Goes to the agent without stopping a running render first, unlike TMW_RenderPhoto.
  return ddm_agent_render_photo_in_window(tmw_window_to_path(window), id, parameter);
}

int32_t TMW_StopRenderPhoto(uint32_t) {
  AceMutexGuard lock(tmw_api_mutex());
  if (!tmw_is_ready()) return TMW_NOT_READY;
  return ddm_agent_stop_render_photo();
}

int32_t TMW_QueryDecodeProgress(int32_t id, uint32_t* percent) {
  AceMutexGuard lock(tmw_api_mutex());
  if (!tmw_is_ready()) return TMW_NOT_READY;
  return ddm_agent_query_decode_progress(id, percent);
}

int32_t TMW_SetThumbnailGrid(uint32_t rows, uint32_t columns, uint32_t first_left, uint32_t first_top,
                             uint32_t first_right, uint32_t first_bottom, uint32_t second_left, uint32_t second_top,
                             uint32_t second_right, uint32_t second_bottom, uint32_t width, uint32_t height,
                             uint32_t gap_x, uint32_t gap_y) {
  AceMutexGuard lock(tmw_api_mutex());
  if (!tmw_is_ready()) return TMW_NOT_READY;
  // The geometry is passed on as given, with no range check at this level. The render entries
  // below name a cell by row and column and carry no geometry of their own.
  return ddm_agent_set_thumbnail_grid(kGrid, rows, columns, first_left, first_top, first_right, first_bottom,
                                      second_left, second_top, second_right, second_bottom, width, height, gap_x,
                                      gap_y);
}

int32_t TMW_GetThumbnailGrid(uint32_t* rows, uint32_t* columns, uint32_t* first_left, uint32_t* first_top,
                             uint32_t* first_right, uint32_t* first_bottom, uint32_t* second_left, uint32_t* second_top,
                             uint32_t* second_right, uint32_t* second_bottom, uint32_t* width, uint32_t* height,
                             uint32_t* gap_x, uint32_t* gap_y) {
  AceMutexGuard lock(tmw_api_mutex());
  if (!tmw_is_ready()) return TMW_NOT_READY;
  return ddm_agent_get_thumbnail_grid(kGrid, rows, columns, first_left, first_top, first_right, first_bottom,
                                      second_left, second_top, second_right, second_bottom, width, height, gap_x,
                                      gap_y);
}

int32_t TMW_RenderThumbnail(uint32_t row, uint32_t column, int32_t id) {
  AceMutexGuard lock(tmw_api_mutex());
  if (!tmw_is_ready()) return TMW_NOT_READY;
  // Rotation 0 is the plain case of the call that TMW_RotateThumbnail makes, so rotating a
  // thumbnail means rendering its cell again with another last argument.
  return ddm_agent_render_thumbnail(kGrid, row, column, id, 0);
}

int32_t TMW_RotateThumbnail(uint32_t row, uint32_t column, int32_t id, uint32_t rotation) {
  AceMutexGuard lock(tmw_api_mutex());
  if (!tmw_is_ready()) return TMW_NOT_READY;
  return ddm_agent_render_thumbnail(kGrid, row, column, id, rotation);
}

// The value goes to the media agent unchanged: 1 ticks the photo into the agent's slide-show list, and the photo
// walks with the filter bit over the photo list (the viewer's slide show) pass over it; any other value clears it.
int32_t TMW_SetSlideShowMembership(int32_t id, int32_t member) {
  AceMutexGuard lock(tmw_api_mutex());
  ddm_agent_set_slideshow_membership(id, member);
  return TMW_OK;
}

int32_t TMW_GetSlideShowMembership(int32_t id, int32_t* member) {
  AceMutexGuard lock(tmw_api_mutex());
  ddm_agent_get_slideshow_membership(id, member);
  return TMW_OK;
}

int32_t TMW_IsMediaPresent(int32_t* present) {
  AceMutexGuard lock(tmw_api_mutex());
  if (!tmw_is_ready()) return TMW_NOT_READY;
  // There is no mounted check in front, since whether a medium is there is the very question
  // asked.
  return ddm_agent_is_media_present(present);
}

int32_t TMW_GetZoomPanSettings(int32_t id, uint8_t* zoom, int16_t* pan_x, int16_t* pan_y) {
  AceMutexGuard lock(tmw_api_mutex());
  if (!tmw_is_ready()) return TMW_NOT_READY;
  return ddm_agent_get_zoom_pan_settings(id, zoom, pan_x, pan_y);
}

int32_t TMW_ZoomPhoto(int32_t window, int32_t id, uint32_t zoom, int32_t pan_x, int32_t pan_y) {
  AceMutexGuard lock(tmw_api_mutex());
  if (!tmw_is_ready()) return TMW_NOT_READY;
  return ddm_agent_zoom_photo(tmw_window_to_path(window), id, zoom, pan_x, pan_y);
}

int32_t TMW_PanPhoto(int32_t window, int32_t id, uint32_t direction) {
  AceMutexGuard lock(tmw_api_mutex());
  if (!tmw_is_ready()) return TMW_NOT_READY;
  return ddm_agent_pan_photo(tmw_window_to_path(window), id, direction);
}

int32_t TMW_QueryPanDirections(int32_t id, uint8_t* directions) {
  AceMutexGuard lock(tmw_api_mutex());
  if (!tmw_is_ready()) return TMW_NOT_READY;
  return ddm_agent_query_pan_directions(id, directions);
}

// ---- The scan ---------------------------------------------------------------------------------

int32_t TMW_StartMediaScan(uint32_t media_types) {
  // Both are declared outside the block so that what is decided under the mutex is still known
  // after it is let go.
  int32_t id = 0;
  bool mount = false;
  {
    // This guard ends with the block, before the mount. The mutex is recursive, so a caller that
    // already holds it would keep it through the mount; call this entry without holding it.
    AceMutexGuard lock(tmw_api_mutex());
    if (!tmw_is_ready()) return TMW_NOT_READY;
    int32_t status = -1;
    ddm_agent_get_active_media_status(&status);
    // At status -1 mount stays false, and the call goes straight on to the scan.
    if (status != -1) {
      ddm_agent_get_active_media_id(&id);
      uint32_t state = 0;
      BCM_GetMediaStatus(static_cast<uint32_t>(id), &state);
      // A medium that is already mounted is not mounted again.
      mount = state != BCM_MEDIA_MOUNTED_STATE;
    }
  }
  // The mount reads the medium's file system: it runs with the mutex let go,
  // as every key's dispatch waits for it (board control's media mutex keeps
  // the mount whole). The scan itself checks that its medium is mounted.
  const bool refused = mount && BCM_Mount(static_cast<uint32_t>(id)) != 0;
  // Taken afresh for the rest of the function, so the event, the console lines and the start of
  // the scan are covered again.
  AceMutexGuard lock(tmw_api_mutex());
  // Handled before the second ready check, so a failed mount is announced even if the middleware
  // stopped being ready in the meantime.
  if (refused) {
    tmw_console("############Mount Failed !!!!: Media not supported\n");
    tmw_post_event(0, TMW_EVENT_MEDIA_NOT_SUPPORTED, 0, nullptr);
    return TMW_MEDIA_NOT_MOUNTED;
  }
  // The first answer may be out of date, because other threads could run API entries while the
  // mutex was free for the mount.
  if (!tmw_is_ready()) return TMW_NOT_READY;
  tmw_console("############Calling scan media type=%x\n", static_cast<unsigned>(media_types));
  return ddm_agent_start_scan(media_types);
}
