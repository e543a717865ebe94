// The media agent's side of the media board event and the active medium:
// insertion, removal and unsupported media (events 38 to 41), the
// directory to scan and its source, the queries of counts, records and
// membership flags by id range, and the flags other agents read (the
// display change, the key activity, the scan's completion).
#include <cstdio>
#include <cstring>

#include "tvapp/TMW/QE/agents/agent_source.h"
#include "tvapp/TMW/QE/agents/agent_streaming.h"
#include "tvapp/TMW/QE/frame/app.h"
#include "tvapp/TMW/QE/frame/tmw_event.h"
#include "tvapp/TMW/QE/agents/media/ddm_agent.h"
#include "tvapp/TMW/QE/agents/media/ddm_agent_context.h"
#include "tvapp/TMW/DDM/ddm_api.h"
#include "tvapp/TMW/ace/tmw_console.h"
#include "tvapp/media/imaging/img_engine.h"

// Keeps track of which medium is active and answers queries about its lists. Board records enter
// through ddm_agent_media_changed, which hands an insertion or removal on; a medium that ends up
// as the sole one becomes active through make_active, while several at once are merely reported.
// The active medium and the directory live in the agent context under its mutex. When the active
// medium is pulled, its lists stay and deferred_deletion is set; they go when another medium takes
// over. The queries map an id to its list and pass the request to the database.
std::atomic<uint32_t> ddm_key_activity{0};

namespace {

constexpr int32_t kStatusNotSupported = 0;
constexpr int32_t kStatusInserted = 3;
constexpr int32_t kStatusRemoved = 4;
constexpr int32_t kResultBadId = 123;
constexpr int32_t kResultBadDirList = 126;

std::atomic<int32_t> g_display_changed{0};

void post(uint32_t event) { tmw_post_event(0, event, 0, nullptr); }

// Mutes the main picture only while that path shows a media source, so pulling or inserting a
// stick does not blank another source.
void blank_main_picture_on_media() {
  const int32_t info = source_agent_get_path_source_info(APP_MAIN);
  if (info == TMW_SOURCE_TYPE_MEDIA || info == TMW_SOURCE_TYPE_AUX_MEDIA) streaming_agent_mute_picture(0, 1, 1);
}

// Stops the scan (command 2) unless its walk of the medium already ended;
// under the agent mutex.
void stop_scan_locked() {
  DdmAgentContext& c = ddm_agent_context();
  if (!c.scan_complete) c.command = DDM_SCAN_STOP;
}

// Deletes the lists of the medium the agent leaves, once the scan thread's
// walk has stopped appending to them.
void delete_lists_of_the_walk(int32_t source_kind) {
  // The wait must not run under the agent mutex, so callers close their guard's scope first.
  // Deleting before the wait would let the walk append to lists that are going away.
  ddm_agent_wait_walk_stopped();
  ddm_delete_media_list(source_kind);
}

// Makes the medium the active one and creates its lists; then event 38.
void make_active(int32_t media_id, int32_t media_type, const char* mount_point) {
  {
    AceMutexGuard g(&ddm_agent_context().mutex);
    DdmAgentContext& c = ddm_agent_context();
    // Any selector other than -1 means the USB medium.
    c.selector = 0;
    c.media_type = media_type;
    c.media_id = media_id;
    std::snprintf(c.mount_point, sizeof c.mount_point, "%.79s", mount_point);
    // Cleared together with the change of medium, so that directory counts read as 0 until the new
    // medium's walk has ended.
    c.scan_complete = 0;
    ddm_create_media_list(1, media_id);
  }
  // Posted after the context and the lists are in place, so a receiver of the event finds the new
  // medium there.
  post(TMW_EVENT_MEDIA_INSERTED);
}

// Registers the medium and then acts on how many there are. One medium becomes active, a second
// raises the multiple-media event, and a third or later one is just logged; in the last two cases
// the active medium stays as it is.
void inserted(const BcmMediaStatusInfo& m) {
  DdmMediaRecord record{};
  record.media_type = m.mediaType;
  record.status = m.status;
  std::snprintf(record.mount_point, sizeof record.mount_point, "%.79s", m.mountPoint);
  DdmScanCounters& counters = ddm_scan_counters();
  // Lists left behind by a pulled medium go first, before new ones can be created for this one.
  if (counters.deferred_deletion) {
    delete_lists_of_the_walk(1);
    counters.deferred_deletion = 0;
  }
  int32_t count = 0;
  DDM_AddMedia(m.mediaId, &record, &count);
  DDM_GetNumMedia(&count);
  tmw_console("@@@@@@@@@@@@@########Media Inserted :  , Media Count : %d, MediaID: %d ####\n", static_cast<int>(count),
              static_cast<int>(m.mediaId));
  if (count == 2) {
    tmw_console("@@@@@@@@@@@@@#### Dispatching Multiple media detected Event ");
    post(TMW_EVENT_MULTIPLE_MEDIA_DETECTED);
    return;
  }
  if (count > 2) {
    tmw_console("@@@@@@@@@@@@@#### Media Count is : %d\n", static_cast<int>(count));
    return;
  }
  tmw_console("@@@@@@@@@@@@@###### Media Inserted !!! ####");
  // Read under the mutex and used after it, since the wait for the walk may not hold that lock.
  bool internal;
  {
    AceMutexGuard g(&ddm_agent_context().mutex);
    internal = ddm_agent_context().selector == -1;
    // The stop request and the silencing are set under one lock, so the walk cannot see the one
    // without the other.
    if (internal) {
      stop_scan_locked();
      ddm_scan_counters().walk_abandoned = 1;
    }
  }
  if (internal) {
    // The walk of the internal storage ends at its next file; its lists go once it has.
    delete_lists_of_the_walk(1);
    blank_main_picture_on_media();
  }
  make_active(m.mediaId, m.mediaType, m.mountPoint);
}

// Unregisters the medium, then handles two separate questions: whether it was the active one, and
// whether exactly one medium is left that should take over.
void removed(const BcmMediaStatusInfo& m) {
  int32_t count = 0;
  DDM_RemoveMedia(m.mediaId, &count);
  DDM_GetNumMedia(&count);
  ddm_agent_display_list();
  tmw_console("@@@@@@@@@@@@@###########Media Removed :  MediaID: %d, Media Count : %d\n", static_cast<int>(m.mediaId),
              static_cast<int>(count));
  DdmScanCounters& counters = ddm_scan_counters();
  bool active;
  {
    AceMutexGuard g(&ddm_agent_context().mutex);
    const DdmAgentContext& c = ddm_agent_context();
    // The id alone does not decide: media_id keeps the last stick's id while the internal storage
    // is selected, so the selector is tested as well.
    active = m.mediaId == c.media_id && c.selector != -1;
  }
  if (active) {
    tmw_console("@@@@@@@@@@@@@#######Active media is being removed ####");
    {
      // The walk stopped and silenced before the removal is told: no count
      // or scan end of this medium follows it.
      AceMutexGuard g(&ddm_agent_context().mutex);
      stop_scan_locked();
      // The lists are not deleted here. The flag leaves that to the next insertion, or to the
      // take-over below when one medium remains.
      counters.deferred_deletion = 1;
      counters.walk_abandoned = 1;
      post(TMW_EVENT_MEDIA_REMOVED);
    }
    blank_main_picture_on_media();
  }
  // With media 1 (active) and 2 present, pulling 1 leaves 2, which differs from the stored id and
  // becomes active. Pulling 2 leaves 1, which is already current, so nothing more happens.
  if (count == 1) {
    int32_t id = -1;
    DdmMediaRecord record{};
    DDM_GetFirstMediaId(&id);
    DDM_GetMediaInfo(id, &record);
    int32_t current;
    {
      AceMutexGuard g(&ddm_agent_context().mutex);
      current = ddm_agent_context().media_id;
    }
    if (id == current) return;
    // Set when the active medium has just been pulled; its lists must go before make_active
    // creates the new ones.
    if (counters.deferred_deletion) {
      delete_lists_of_the_walk(1);
      counters.deferred_deletion = 0;
    }
    make_active(id, record.media_type, record.mount_point);
  } else if (count >= 2) {
    tmw_console("@@@@@@@@@@@@@####### Media Removed !!! ####");
    post(TMW_EVENT_MEDIA_REMOVED);
  }
}

// The list of an id: below 3000 the main list, 3000..3999 the copies, 4000..4999 a type that names no list.
bool list_of(int32_t id, int32_t main_list, int32_t* list) {
  // The cast folds the test for negative ids into the upper bound: -1 becomes 4294967295 and is
  // refused. An id of 3005 gives main_list + 1, so the copies' list type has to follow directly
  // after the main one.
  const uint32_t u = static_cast<uint32_t>(id);
  if (u < 3000) {
    *list = main_list;
  } else if (u <= 3999) {
    *list = main_list + 1;
  } else if (u <= 4999) {
    *list = main_list + 2;
  } else {
    return false;
  }
  return true;
}

// Stores the one directory that photos and music share, and exchanges the lists when the source
// changes.
int32_t set_directory(int32_t selector, const char* directory, int32_t recursive, bool photos) {
  int32_t media_id;
  {
    AceMutexGuard g(&ddm_agent_context().mutex);
    DdmAgentContext& c = ddm_agent_context();
    // A null directory becomes an empty string, and a longer one is cut to the field's 255
    // characters.
    std::snprintf(c.directory, sizeof c.directory, "%s", directory ? directory : "");
    // Compared before the new selector is stored below; with the same source the existing lists
    // stay and just the directory and the recursive word change.
    if (selector != c.selector) {
      if (selector == -1) {
        ddm_delete_media_list(1);
        ddm_create_media_list(2, -1);
      } else {
        ddm_delete_media_list(2);
        ddm_create_media_list(1, c.media_id);
      }
    }
    c.recursive = static_cast<uint32_t>(recursive);
    c.selector = selector;
    // Copied under the mutex for the engine call that follows after it is released.
    media_id = c.media_id;
  }
  // Only a photo directory moves the imaging engine to the new source; a music directory leaves
  // the engine's source alone.
  if (photos) {
    if (selector == -1) {
      img_set_source(2, -1);
    } else {
      img_set_source(1, media_id);
    }
  }
  return 0;
}

int32_t get_directory(int32_t* selector, char* directory, int32_t* recursive) {
  AceMutexGuard g(&ddm_agent_context().mutex);
  const DdmAgentContext& c = ddm_agent_context();
  // The bound is the context field's size, so the caller's buffer must hold kDdmDirectoryBytes.
  if (directory) std::snprintf(directory, sizeof c.directory, "%s", c.directory);
  if (selector) *selector = c.selector;
  if (recursive) *recursive = static_cast<int32_t>(c.recursive);
  return 0;
}

}  // namespace

// ---- Flags other agents read --------------------------------------------------------------------

void ddm_agent_mark_display_changed() { g_display_changed.store(1); }
// Reads and clears in one atomic step, so a change marked at the same moment is either returned
// now or kept for the next call.
int32_t ddm_agent_take_display_changed() { return g_display_changed.exchange(0); }
void ddm_agent_set_key_activity(uint32_t value) { ddm_key_activity.store(value); }
// A result of 1 means that the walk of the current medium has ended, not that one is running.
int32_t ddm_agent_is_scanning() { return ddm_agent_is_scan_complete(); }

// ---- Media events and the active medium ------------------------------------------------------------

int32_t ddm_agent_media_changed(const BcmMediaStatusInfo* record) {
  // A null record is accepted and ignored.
  if (!record) return 0;
  BcmMediaStatusInfo m = *record;
  // The work is done on a copy so that the mount point can be terminated without writing to the
  // caller's record; the log and the later %s copies need that terminator.
  m.mountPoint[sizeof m.mountPoint - 1] = '\0';
  tmw_console("@@@@@@@@@@@@@#### Media changed Event Status: %d\n", static_cast<int>(m.status));
  tmw_console("@@@@@@@@@@@@@#### Media changed Event Media ID : %d\n", static_cast<int>(m.mediaId));
  tmw_console("@@@@@@@@@@@@@#### Media changed Event MediaType: %d\n", static_cast<int>(m.mediaType));
  tmw_console("@@@@@@@@@@@@@#### Media changed Event MountPoint: %s\n", m.mountPoint);
  switch (m.status) {
    case kStatusNotSupported:
      tmw_console("@@@@@@@@@@@@@###### Media Not Supported !!! ####");
      post(TMW_EVENT_MEDIA_NOT_SUPPORTED);
      break;
    case kStatusInserted: inserted(m); break;
    case kStatusRemoved: removed(m); break;
    // Other status values are logged above and change nothing.
    default: break;
  }
  return 0;
}

// The id stays that of the last USB medium while the internal storage is selected; read the
// selector too before relying on it.
int32_t ddm_agent_get_active_media_id(int32_t* media_id) {
  AceMutexGuard g(&ddm_agent_context().mutex);
  if (media_id) *media_id = ddm_agent_context().media_id;
  return 0;
}
int32_t ddm_agent_get_active_media_selector(int32_t* selector) {
  AceMutexGuard g(&ddm_agent_context().mutex);
  if (selector) *selector = ddm_agent_context().selector;
  return 0;
}
int32_t ddm_agent_get_active_media_type(int32_t* type) {
  AceMutexGuard g(&ddm_agent_context().mutex);
  if (type) *type = ddm_agent_context().media_type;
  return 0;
}
int32_t ddm_agent_is_media_present(int32_t* count) { return DDM_GetNumMedia(count); }

int32_t ddm_agent_display_list() {
  tmw_console("############Inside ddm_agent_display_list");
  DDM_PrintPhotoList(DDM_LIST_PHOTO);
  DDM_PrintMp3List(DDM_LIST_MP3);
  DDM_PrintPhotoList(2);
  DDM_PrintMp3List(5);
  return 0;
}

// ---- Directory selection -----------------------------------------------------------------------------

int32_t ddm_agent_set_photo_directory(int32_t selector, const char* directory, int32_t recursive) {
  return set_directory(selector, directory, recursive, true);
}
// Overwrites the directory, selector and recursive word set for photos, because the context holds
// one set for both.
int32_t ddm_agent_set_mp3_directory(int32_t selector, const char* directory, int32_t recursive) {
  return set_directory(selector, directory, recursive, false);
}
int32_t ddm_agent_get_photo_directory(int32_t* selector, char* directory, int32_t* recursive) {
  return get_directory(selector, directory, recursive);
}
int32_t ddm_agent_get_mp3_directory(int32_t* selector, char* directory, int32_t* recursive) {
  return get_directory(selector, directory, recursive);
}
// Moves the imaging engine's source without touching the context's selector or lists.
int32_t ddm_agent_select_reader(int32_t kind, int32_t value) { return img_set_source(kind, value); }

// ---- Counts and records ---------------------------------------------------------------------------------

int32_t ddm_agent_get_num_photos(int32_t* count) {
  const int32_t r = DDM_GetNumPhotos(DDM_LIST_PHOTO, count);
  // The pointer is tested just for the log line, which shows 0 for a null count.
  tmw_console("@@@@@@@@@@@@@#####Num Photos : %d\n", count ? static_cast<int>(*count) : 0);
  return r;
}
int32_t ddm_agent_get_num_slideshow_photos(int32_t* count) {
  const int32_t r = DDM_GetNumPhotos(DDM_LIST_SLIDESHOW, count);
  tmw_console("@@@@@@@@@@@@@#####Num Photos : %d\n", count ? static_cast<int>(*count) : 0);
  return r;
}
int32_t ddm_agent_get_num_mp3s(int32_t* count) {
  const int32_t r = DDM_GetNumMp3s(DDM_LIST_MP3, count);
  tmw_console("@@@@@@@@@@@@@#####MP3s : %d\n", count ? static_cast<int>(*count) : 0);
  return r;
}
int32_t ddm_agent_get_num_playlist_mp3s(int32_t* count) {
  const int32_t r = DDM_GetNumMp3s(DDM_LIST_PLAYLIST, count);
  tmw_console("@@@@@@@@@@@@@#####MP3s : %d\n", count ? static_cast<int>(*count) : 0);
  return r;
}

// The caller passes no list: the id's range picks it, and an id that is negative or above 4999
// returns 123 before the database is asked.
int32_t ddm_agent_get_photo_info(int32_t id, DdmPhotoRecord* record) {
  int32_t list;
  if (!list_of(id, DDM_LIST_PHOTO, &list)) return kResultBadId;
  return DDM_GetPhotoInfo(list, id, record);
}
int32_t ddm_agent_get_mp3_info(int32_t id, DdmMp3Record* record) {
  int32_t list;
  if (!list_of(id, DDM_LIST_MP3, &list)) return kResultBadId;
  return DDM_GetMp3Info(list, id, record);
}

// *member is written only when the record was found; otherwise it keeps its value and the
// database's error is returned.
int32_t ddm_agent_get_slideshow_membership(int32_t id, int32_t* member) {
  DdmPhotoRecord r{};
  const int32_t result = ddm_agent_get_photo_info(id, &r);
  if (result == DDM_OK && member) *member = r.slideshow;
  return result;
}
// Returns 0 whether or not the id was found. As *member is written only on success, a caller needs
// to preset it to tell the cases apart.
int32_t ddm_agent_get_mp3_membership(int32_t id, int32_t* member) {
  DdmMp3Record r{};
  if (ddm_agent_get_mp3_info(id, &r) == DDM_OK && member) *member = r.playlist_flag;
  return 0;
}

// On an error none of the three outputs is written.
int32_t ddm_agent_get_zoom_pan_settings(int32_t id, uint8_t* zoom, int16_t* pan_x, int16_t* pan_y) {
  DdmPhotoRecord r{};
  const int32_t result = ddm_agent_get_photo_info(id, &r);
  if (result != DDM_OK) return result;
  if (zoom) *zoom = r.zoom_level;
  if (pan_x) *pan_x = r.pan_x_step;
  if (pan_y) *pan_y = r.pan_y_step;
  return result;
}

int32_t ddm_agent_get_num_directories(uint32_t list, int32_t* count) {
  if (list != 1 && list != 2) return kResultBadDirList;
  // Until the walk has ended the count is reported as 0 with a good result, so a caller does not
  // see a half-built directory list.
  if (!ddm_agent_is_scan_complete()) {
    if (count) *count = 0;
    return 0;
  }
  return list == 1 ? DDM_GetNumPhotoDirs(count) : DDM_GetNumMp3Dirs(count);
}

// For a list other than 1 or 2 this returns 0 and leaves the record untouched.
int32_t ddm_agent_get_directory_info(uint32_t list, int32_t id, DdmDirRecord* record) {
  if (list == 1) return DDM_GetPhotoDirInfo(id, record);
  if (list == 2) return DDM_GetMp3DirInfo(id, record);
  return 0;
}
