// The media agent's start, its lists of the active medium and the scan
// thread that walks the medium (or the internal storage) into the media
// database.
#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/board/block_devices.h"
#include "platform/board/board.h"
#include "platform/fs/boardfs.h"
#include "tvapp/BCM/bcm.h"
#include "tvapp/TMW/QE/agents/agent_media.h"
#include "tvapp/TMW/QE/agents/agent_source.h"
#include "tvapp/TMW/QE/frame/app.h"
#include "tvapp/TMW/QE/frame/tmw_event.h"
#include "tvapp/TMW/ace/tmw_console.h"
#include "tvapp/TMW/tz/tmw_tz.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/TMW/QE/agents/media/ddm_agent.h"
#include "tvapp/TMW/QE/agents/media/ddm_agent_context.h"
#include "tvapp/TMW/DDM/ddm_api.h"
#include "tvapp/media/imaging/img_engine.h"
#include "tvapp/media/mp3/mp3_player.h"
#include "tvapp/media/mp3/mp3_tag.h"

namespace {

constexpr uint32_t kMediaMounted = 2;  // board control's status of a mounted partition

DdmAgentContext g_context{};
DdmScanCounters g_counters{};

// The back-off while keys come: the sleep before the next entry and its step.
int32_t g_sleep_budget = 0;
int32_t g_sleep_step = 0;

// Entries a scan examined in folders it entered through a symbolic link
// (or below one). Only the internal storage has links; the depth bound
// alone ends a loop, but two loops in a folder would make a walk of 2^32
// folders, and a link to a big folder in each of them as many rounds of it.
int32_t g_linked_entries = 0;

bool is_link(const char* path) {
  std::vector<char> host(static_cast<size_t>(kDdmPathBytes) * 2);
  struct stat st{};
  return bfs::resolve_entry(path, host.data(), host.size()) == 0 && ::lstat(host.data(), &st) == 0 &&
         S_ISLNK(st.st_mode);
}

// The host folder of the scan's medium (the stick's mount point, the
// internal storage), links resolved: a link on the medium is followed only
// where it leads beneath it, so that a link such as "UP -> .." never takes
// the walk into the board's other folders.
std::string g_medium_host;
// Entries of the walk not scanned for their depth: below the depth bound,
// or with a path longer than the path limit. Said in one line at its end.
int32_t g_too_deep = 0;

std::string real_host_path(const char* target_path, bool entry) {
  std::vector<char> host(static_cast<size_t>(kDdmPathBytes) * 2);
  const int resolved = entry ? bfs::resolve_entry(target_path, host.data(), host.size())
                             : bfs::resolve(target_path, host.data(), host.size());
  if (resolved != 0) return std::string();
  char* real = ::realpath(host.data(), nullptr);
  if (!real) return std::string();
  std::string out(real);
  std::free(real);
  return out;
}

bool leads_within_medium(const char* path) {
  const std::string real = real_host_path(path, true);
  return !g_medium_host.empty() && !real.empty() && bfs::lies_beneath(real.c_str(), g_medium_host.c_str());
}

std::atomic<bool> g_thread_ended{false};

// Whether the scan thread is walking the medium (from its lists' preparation
// to the scan's end), for those who delete the lists it appends to.
std::mutex g_walk_lock;
std::condition_variable g_walk_changed;
bool g_walking = false;

void set_walking(bool walking) {
  std::lock_guard<std::mutex> g(g_walk_lock);
  g_walking = walking;
  g_walk_changed.notify_all();
}

void post(uint32_t event, uint32_t length = 0, const void* payload = nullptr) {
  tmw_post_event(0, event, length, payload);
}
// An event of the walk: none once its medium has been left (under the
// mutex, as the removal is posted under it).
void post_for_walk(uint32_t event, uint32_t length = 0, const void* payload = nullptr) {
  AceMutexGuard g(&g_context.mutex);
  if (g_counters.walk_abandoned) return;
  post(event, length, payload);
}
void post_pair(uint32_t event) {
  const int32_t zero[2] = {0, 0};
  post_for_walk(event, sizeof zero, zero);
}
void post_progress() {
  const int32_t words[3] = {g_counters.files_examined, g_counters.photo_count, g_counters.mp3_count};
  post_for_walk(TMW_EVENT_MEDIA_SCAN_PROGRESS, sizeof words, words);
}

int32_t board_now() {
  hk_timeval tv{};
  board::gettimeofday(&tv);
  return static_cast<int32_t>(tv.tv_sec);
}

bool mounted(int32_t media_id) {
  uint32_t status = 0;
  BCM_GetMediaStatus(static_cast<uint32_t>(media_id), &status);
  return status == kMediaMounted;
}

bool main_path_shows_media() {
  const int32_t info = source_agent_get_path_source_info(APP_MAIN);
  return info == TMW_SOURCE_TYPE_MEDIA || info == TMW_SOURCE_TYPE_AUX_MEDIA;
}

// The last `n` characters of the path equal the extension, case ignored.
bool ends_with(const char* path, size_t length, const char* extension) {
  const size_t n = std::strlen(extension);
  return length >= n && strcasecmp(path + length - n, extension) == 0;
}

struct tm local_date(time_t t) {
  struct tm out{};
  tmw_tz_localtime(t, &out);
  return out;
}

int32_t list_count(int32_t (*count)(int32_t, int32_t*), int32_t type) {
  int32_t n = 0;
  count(type, &n);
  return n;
}
int32_t dir_count(int32_t (*count)(int32_t*)) {
  int32_t n = 0;
  count(&n);
  return n;
}

void reset_photo_counters() {
  g_counters.photo_count = 0;
  g_counters.next_photo_id = 0;
  g_counters.photo_full = 0;
}
void reset_mp3_counters() {
  g_counters.mp3_full = 0;
  g_counters.mp3_count = 0;
  g_counters.next_mp3_id = 0;
}

// ---- One folder of the walk -----------------------------------------------------------------

// The result of the last append (the walk's result).
int32_t add_directory(const char* name, const struct stat& st, uint32_t mask) {
  int32_t result = DDM_OK;
  tmw_console("@@@@@@@@@@@@@I am trying to add dir:%s\n", name);
  struct Target {
    uint32_t bit;
    int32_t* next_id;
    int32_t* count;
    int32_t (*add)(int32_t, const DdmDirRecord*, int32_t*);
  };
  const Target targets[] = {
      {DDM_SCAN_PHOTOS, &g_counters.next_photo_dir_id, &g_counters.photo_dir_count, DDM_AddPhotoDir},
      {DDM_SCAN_MP3S, &g_counters.next_mp3_dir_id, &g_counters.mp3_dir_count, DDM_AddMp3Dir},
  };
  for (const Target& t : targets) {
    if (!(mask & t.bit)) continue;
    DdmDirRecord record{};
    record.id = *t.next_id;
    record.name = ::strdup(name);
    record.date = local_date(st.st_ctime);
    result = record.name ? t.add(*t.next_id, &record, t.count) : DDM_ERR_NO_MEMORY;
    if (result != DDM_OK) {
      std::free(record.name);
      continue;
    }
    tmw_console("@@@@@@@@@@@@@added dir:%d\n", static_cast<int>(*t.count));
    ++*t.next_id;
  }
  return result;
}

void scan_mp3(const char* path, size_t length, const struct stat& st) {
  if (g_counters.mp3_count >= kDdmMaxMp3s) {
    tmw_console("@@@@@@@@@@@@@Dispatching full Mp3 list event ");
    post_for_walk(TMW_EVENT_MP3_LIST_FULL);
    g_counters.mp3_full = 1;
    return;
  }
  DdmMp3Record record{};
  record.path = ::strdup(path);
  if (!record.path) return;
  record.size = static_cast<uint32_t>(st.st_size);
  record.date = local_date(st.st_ctime);
  tmw_console("@@@@@@@@@@@@@Mp3 FileName : %s, length : %d, FileSize : %lu\n", path, static_cast<int>(length),
              static_cast<unsigned long>(record.size));
  // Every rate a frame header names plays (MPEG-1, MPEG-2 and MPEG-2.5),
  // not only the three the outputs run at: the player brings the others to
  // one of those.
  uint16_t rate = 0;
  if (mp3_GetTag(&record, &rate) != 1 || !mpa_IsSampleRate(rate)) {
    std::free(record.path);
    return;
  }
  record.playlist_flag = 0;
  record.linked_id = -1;
  int32_t copy = -1;
  DdmMp3Record in_playlist{};
  if (DDM_FindMp3ByPath(DDM_LIST_PLAYLIST, &record, &copy) == 1 &&
      DDM_GetMp3Info(DDM_LIST_PLAYLIST, copy, &in_playlist) == DDM_OK) {
    record.playlist_flag = in_playlist.playlist_flag;
    record.linked_id = copy;
  }
  record.id = g_counters.next_mp3_id;
  if (DDM_AddMp3(DDM_LIST_MP3, record.id, &record, &g_counters.mp3_count) != DDM_OK) {
    std::free(record.path);
    return;
  }
  ++g_counters.next_mp3_id;
}

// 107 when the medium has gone away (the probe could not open the file).
int32_t scan_photo(const char* path, const struct stat& st) {
  if (g_counters.photo_count >= kDdmMaxPhotos) {
    tmw_console("@@@@@@@@@@@@@Dispatching Photo full list event ");
    post_for_walk(TMW_EVENT_PHOTO_LIST_FULL);
    g_counters.photo_full = 1;
    return DDM_OK;
  }
  DdmPhotoRecord record{};
  record.path = ::strdup(path);
  if (!record.path) return DDM_OK;
  record.date = local_date(st.st_ctime);
  record.size = static_cast<uint32_t>(st.st_size);
  int32_t probed;
  {
    AceMutexGuard g(&g_context.mutex);
    probed = ddm_probe_photo(&record);
  }
  if (probed != 0) {
    std::free(record.path);
    return probed == 101 ? int32_t{DDM_SCAN_STOPPED} : int32_t{DDM_OK};
  }
  record.slideshow = 0;
  record.linked_id = -1;
  int32_t copy = -1;
  DdmPhotoRecord in_show{};
  const bool shown = DDM_FindPhotoByPath(DDM_LIST_SLIDESHOW, &record, &copy) == 1 &&
                     DDM_GetPhotoInfo(DDM_LIST_SLIDESHOW, copy, &in_show) == DDM_OK;
  if (shown) {
    record.slideshow = in_show.slideshow;
    record.linked_id = copy;
  }
  record.id = g_counters.next_photo_id;
  if (DDM_AddPhoto(DDM_LIST_PHOTO, record.id, &record, &g_counters.photo_count) != DDM_OK) {
    std::free(record.path);
    return DDM_OK;
  }
  if (shown && record.slideshow == 1)
    DDM_SetPhotoOrientation(DDM_LIST_PHOTO, record.id, in_show.photo_orientation, in_show.thumb_orientation);
  ++g_counters.next_photo_id;
  return DDM_OK;
}

int32_t close_folder(DIR* d, const char* failure) {
  if (::closedir(d) != 0) {
    tmw_console("%s", failure);
    return DDM_SCAN_CLOSE_FAILED;
  }
  return DDM_OK;
}

// The folders a walk has entered, by device and inode: a folder that leads
// back to one of them (a link, a folder entry pointing at an earlier folder)
// is not entered again.
using EnteredFolders = std::set<std::pair<dev_t, ino_t>>;

int32_t walk(uint32_t recursive, const char* directory, int depth, EnteredFolders& entered, bool linked = false) {
  if (depth == 0) g_linked_entries = 0;
  int32_t result = DDM_OK;
  uint32_t mask;
  {
    AceMutexGuard g(&g_context.mutex);
    mask = g_context.media_mask;
  }
  DIR* d = bfs::opendir(directory);
  if (!d) {
    tmw_console("@@@ open dir failed for %s\n", directory);
    return DDM_SCAN_OPEN_FAILED;
  }
  std::vector<char> path(static_cast<size_t>(kDdmPathBytes));
  const size_t dir_length = std::strlen(directory);
  const char* separator = dir_length > 0 && directory[dir_length - 1] == '/' ? "" : "/";
  while (dirent* e = ::readdir(d)) {
    if (g_counters.photo_full && g_counters.mp3_full) break;
    if (g_counters.mp3_count > 20 && ddm_key_activity.exchange(0) != 0) {
      g_sleep_budget = 100;
      g_sleep_step = 0;
    }
    if (g_sleep_budget > 0) {
      VyrCore_Sleep(static_cast<uint32_t>(g_sleep_budget));
      ++g_sleep_step;
      g_sleep_budget -= g_sleep_step;
      if (g_sleep_budget < 0) g_sleep_budget = 0;
    }
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    if (linked && ++g_linked_entries > kDdmScanLinkedEntries) break;
    // A path that does not fit the limit is skipped, never cut short.
    const int n = std::snprintf(path.data(), path.size(), "%s%s%s", directory, separator, e->d_name);
    if (n < 0 || static_cast<size_t>(n) >= path.size()) {
      ++g_too_deep;
      continue;
    }
    const bool link = e->d_type == DT_LNK || (e->d_type == DT_UNKNOWN && is_link(path.data()));
    if (link && !leads_within_medium(path.data())) {
      tmw_console("@@@@@@@@@@@@@ link leads out of the medium, not followed: %s\n", path.data());
      continue;
    }
    struct stat st{};
    errno = 0;
    if (board::stat(path.data(), &st) != 0) {
      if (errno == EIO) {
        tmw_console("@@@@@@@@@@@@@DIR Stat Failed !!!...");
        errno = 0;
        ::closedir(d);
        return DDM_SCAN_STOPPED;  // the medium went away
      }
      continue;
    }
    if (S_ISDIR(st.st_mode)) {
      if (recursive) {
        if (depth + 1 > kDdmScanDepth) {  // so deep: not entered
          ++g_too_deep;
          continue;
        }
        if (!entered.insert({st.st_dev, st.st_ino}).second) {
          tmw_console("@@@@@@@@@@@@@ folder seen before, not entered: %s\n", path.data());
          continue;
        }
        if (walk(recursive, path.data(), depth + 1, entered, linked || link) == DDM_SCAN_STOPPED) {
          ::closedir(d);
          return DDM_SCAN_STOPPED;
        }
      } else {
        result = add_directory(e->d_name, st, mask);
      }
      continue;
    }
    if (std::strlen(e->d_name) > kDdmMaxNameLength) continue;
    ++g_counters.files_examined;
    if (st.st_size == 0 || static_cast<uint64_t>(st.st_size) > kDdmMaxFileSize) continue;
    const size_t length = static_cast<size_t>(n);
    if ((mask & DDM_SCAN_MP3S) && !g_counters.mp3_full && ends_with(path.data(), length, ".mp3"))
      scan_mp3(path.data(), length, st);
    if ((mask & DDM_SCAN_PHOTOS) && !g_counters.photo_full &&
        (ends_with(path.data(), length, ".jpg") || ends_with(path.data(), length, ".jpeg"))) {
      if (scan_photo(path.data(), st) == DDM_SCAN_STOPPED) {
        ::closedir(d);
        return DDM_SCAN_STOPPED;
      }
    }
    if (g_counters.files_examined % 5 == 0) post_progress();
    if (g_counters.photo_full && g_counters.mp3_full) {
      ::closedir(d);
      tmw_console("@@@@@@@@@@@@@#### Photo List is Full ####");
      return DDM_SCAN_LISTS_FULL;
    }
    int32_t command;
    {
      AceMutexGuard g(&g_context.mutex);
      command = g_context.command;
    }
    if (command == DDM_SCAN_STOP) {
      tmw_console("@@@@@@@@@@@@@#### ABORTING Scan Process... ####");
      close_folder(d, "@@@@@@@@@@@@@######## Close DIR Failed ####");
      return DDM_SCAN_STOPPED;
    }
  }
  const int32_t closed = close_folder(d, "@@@@@@@@@@@@@#### Close DIR Failed ####");
  return closed != DDM_OK ? closed : result;
}

// ---- The scan thread's preparation of the lists ------------------------------------------------

void prepare_photo_lists(uint32_t recursive) {
  const int32_t photos = list_count(DDM_GetNumPhotos, DDM_LIST_PHOTO);
  if (photos > 0) {
    ddm_agent_stop_render_photo();
    ddm_agent_reset_imaging();
    DDM_DeletePhotoList(DDM_LIST_PHOTO);
    DDM_FreeShuffle(DDM_LIST_PHOTO, photos);
  }
  reset_photo_counters();
  DDM_CreatePhotoList(DDM_LIST_PHOTO);
  if (!recursive) {
    if (dir_count(DDM_GetNumPhotoDirs) > 0) DDM_DeletePhotoDirList();
    g_counters.next_photo_dir_id = 0;
    g_counters.photo_dir_count = 0;
    DDM_CreatePhotoDirList();
  }
}

void prepare_mp3_lists(uint32_t recursive) {
  const int32_t songs = list_count(DDM_GetNumMp3s, DDM_LIST_MP3);
  if (songs > 0) {
    tmw_console("TTTTTTTTTT %s, %d TTTTTTTTTT\n", "ScanForFilesThread", 510);
    MediaMp3Status status{};
    media_agent_mp3_get_status(&status);
    if (status.state == 2) {
      tmw_console("mp3_status = %d\n", 2);
    } else {
      tmw_console("TTTTTTTTTT %s, %d TTTTTTTTTT\n", "ScanForFilesThread", 514);
      media_agent_mp3_stop();
    }
    DDM_DeleteMp3List(DDM_LIST_MP3);
    DDM_FreeShuffle(DDM_LIST_MP3, songs);
  }
  reset_mp3_counters();
  DDM_CreateMp3List(DDM_LIST_MP3);
  if (!recursive) {
    if (dir_count(DDM_GetNumMp3Dirs) > 0) DDM_DeleteMp3DirList();
    g_counters.next_mp3_dir_id = 0;
    g_counters.mp3_dir_count = 0;
    DDM_CreateMp3DirList();
  }
}

}  // namespace

// ---- Context, start and end ------------------------------------------------------------------

DdmAgentContext& ddm_agent_context() { return g_context; }
DdmScanCounters& ddm_scan_counters() { return g_counters; }

int32_t ddm_agent_init(uint32_t handle) {
  g_counters.path = handle;
  Ace_CreateMutex(&g_context.mutex);
  g_context.media_mask = 0;
  g_context.scan_event = VyrCore_EventCreate(0, 0);
  g_thread_ended.store(false);
  // Without its event nothing could ever wake the thread: it is not started.
  if (g_context.scan_event != 0)
    g_context.scan_thread = VyrCore_TaskCreate(ScanForFilesThread, &g_context, VYRCORE_PRIO_40);
  DDM_Initialize(&g_context.module_word);
  return 0;
}

int32_t ddm_agent_terminate() { return DDM_Terminate(); }

int32_t ddm_agent_start_scan(uint32_t media_types) {
  AceMutexGuard g(&g_context.mutex);
  g_context.media_mask = media_types;
  g_context.command = DDM_SCAN_RUN;
  VyrCore_EventSet(g_context.scan_event);
  return 0;
}

void ddm_agent_wait_walk_stopped() {
  std::unique_lock<std::mutex> g(g_walk_lock);
  g_walk_changed.wait(g, [] { return !g_walking; });
}

int32_t ddm_agent_is_scan_complete() {
  AceMutexGuard g(&g_context.mutex);
  return static_cast<int32_t>(g_context.scan_complete);
}

void ddm_agent_HostEnd() {
  if (g_context.scan_thread) {
    {
      AceMutexGuard g(&g_context.mutex);
      g_context.command = DDM_SCAN_END_THREAD;
      VyrCore_EventSet(g_context.scan_event);
    }
    // The thread ends at its next wake-up; a scan on the way stops at its next
    // file. A thread still not done after two seconds is cancelled.
    for (int i = 0; i < 2000 && !g_thread_ended.load(); ++i) {
      {
        AceMutexGuard g(&g_context.mutex);
        if (g_context.command != DDM_SCAN_END_THREAD) g_context.command = DDM_SCAN_END_THREAD;
      }
      VyrCore_EventSet(g_context.scan_event);
      struct timespec pause{0, 1000000};
      ::nanosleep(&pause, nullptr);
    }
    VyrCore_TaskDelete(g_context.scan_thread);
  }
  if (g_context.scan_event) VyrCore_EventDelete(g_context.scan_event);
  Ace_DeleteMutex(&g_context.mutex);
  g_context = DdmAgentContext{};
  g_counters = DdmScanCounters{};
  g_sleep_budget = g_sleep_step = 0;
  set_walking(false);
}

// ---- The lists of the active medium -------------------------------------------------------------

int32_t ddm_create_media_list(int32_t source_kind, int32_t media_id) {
  g_counters.files_examined = 0;
  reset_photo_counters();
  reset_mp3_counters();
  g_counters.slideshow_count = 0;
  g_counters.playlist_count = 0;
  g_counters.last_slideshow_id = kDdmCopyIdBase;
  g_counters.last_playlist_id = kDdmCopyIdBase;
  g_counters.next_photo_dir_id = g_counters.photo_dir_count = 0;
  g_counters.next_mp3_dir_id = g_counters.mp3_dir_count = 0;
  if (source_kind == 1) {
    img_set_source(1, media_id);
  } else {
    img_set_source(2, -1);
  }
  ddm_agent_set_render_path(0);
  DDM_CreatePhotoList(DDM_LIST_SLIDESHOW);
  DDM_InitShuffle(DDM_LIST_SLIDESHOW, kDdmIndexSize);
  DDM_ClearCopyIds(DDM_LIST_SLIDESHOW);
  mp3_SetHost(media_agent_player_host());
  mp3_Init();
  DDM_CreateMp3List(DDM_LIST_PLAYLIST);
  DDM_InitShuffle(DDM_LIST_PLAYLIST, kDdmIndexSize);
  DDM_ClearCopyIds(DDM_LIST_PLAYLIST);
  return 0;
}

int32_t ddm_delete_media_list(int32_t source_kind) {
  ddm_agent_stop_render_photo();
  img_terminate(source_kind);
  for (int32_t type : {DDM_LIST_PHOTO, DDM_LIST_SLIDESHOW}) {
    const int32_t n = list_count(DDM_GetNumPhotos, type);
    DDM_DeletePhotoList(type);
    DDM_FreeShuffle(type, n);
  }
  DDM_ClearCopyIds(DDM_LIST_SLIDESHOW);
  reset_photo_counters();
  g_counters.slideshow_count = 0;
  g_counters.last_slideshow_id = kDdmCopyIdBase;
  if (main_path_shows_media()) {
    mp3_SetMute(1);
    tmw_console("TTTTTTTTTT %s, %d TTTTTTTTTT\n", "ddm_delete_media_list", 183);
    media_agent_mp3_stop();
    media_agent_mp3_close();
  }
  for (int32_t type : {DDM_LIST_MP3, DDM_LIST_PLAYLIST}) {
    const int32_t n = list_count(DDM_GetNumMp3s, type);
    DDM_DeleteMp3List(type);
    DDM_FreeShuffle(type, n);
  }
  DDM_ClearCopyIds(DDM_LIST_PLAYLIST);
  reset_mp3_counters();
  g_counters.playlist_count = 0;
  g_counters.last_playlist_id = kDdmCopyIdBase;
  DDM_DeletePhotoDirList();
  DDM_DeleteMp3DirList();
  g_counters.next_photo_dir_id = g_counters.photo_dir_count = 0;
  g_counters.next_mp3_dir_id = g_counters.mp3_dir_count = 0;
  g_counters.files_examined = 0;
  return 0;
}

int32_t ddm_probe_photo(DdmPhotoRecord* record) {
  PhotoDetails details{};
  const int32_t result = img_get_photo_info(record, &details, 0);
  if (details.flags != 0) record->details = details;
  return result;
}

// ---- The scan -------------------------------------------------------------------------------------

// A walk from `directory` (which counts as entered) on the medium whose
// folder is `medium`.
static int32_t walk_from(uint32_t recursive, const char* directory, const char* medium) {
  EnteredFolders entered;
  struct stat st{};
  if (board::stat(directory, &st) == 0) entered.insert({st.st_dev, st.st_ino});
  g_medium_host = real_host_path(medium, false);
  g_too_deep = 0;
  const int32_t walked = walk(recursive, directory, 0, entered);
  if (g_too_deep > 0)
    tmw_console("@@@@@@@@@@@@@ %d entries lie deeper than the scan goes (%d folders, %d bytes of path): not scanned\n",
                static_cast<int>(g_too_deep), static_cast<int>(kDdmScanDepth), static_cast<int>(kDdmPathBytes));
  return walked;
}

int32_t ddm_scan_directory(uint32_t recursive, const char* directory) {
  return walk_from(recursive, directory, directory);
}

int32_t ddm_scan_media() {
  tmw_console(" ###########starting to scan :");
  char directory[kDdmDirectoryBytes];
  char mount_point[sizeof g_context.mount_point];
  uint32_t recursive;
  int32_t media_id, selector;
  {
    AceMutexGuard g(&g_context.mutex);
    std::memcpy(directory, g_context.directory, sizeof directory);
    directory[sizeof directory - 1] = '\0';
    std::memcpy(mount_point, g_context.mount_point, sizeof mount_point);
    mount_point[sizeof mount_point - 1] = '\0';
    recursive = g_context.recursive;
    media_id = g_context.media_id;
    selector = g_context.selector;
  }
  std::vector<char> path(static_cast<size_t>(kDdmPathBytes));
  const int n =
      std::snprintf(path.data(), path.size(), "%s%s", selector == -1 ? kDdmInternalStorage : mount_point, directory);
  tmw_console("###############Scan path:%s\n", path.data());
  struct stat st{};
  if (n < 0 || static_cast<size_t>(n) >= path.size() || board::stat(path.data(), &st) != 0) {
    tmw_console("@@@@@@@@@@@@@####DIR Stat Failed !!! ####");
    post_pair(TMW_EVENT_MEDIA_SCAN_FAILED);
    return DDM_SCAN_STAT_FAILED;
  }
  if (!S_ISDIR(st.st_mode)) {
    tmw_console("@@@@@@@@@@@@@##### INVALID Directory !!! ####");
    post_pair(TMW_EVENT_MEDIA_SCAN_FAILED);
    return DDM_SCAN_NOT_A_DIRECTORY;
  }
  const int32_t walked = walk_from(recursive, path.data(), selector == -1 ? kDdmInternalStorage : mount_point);
  if (walked == DDM_SCAN_LISTS_FULL)
    tmw_console("@@@@@@@@@@@@@#### Photo List is full..did not scan the entire media!!! ####");
  if (walked == DDM_SCAN_STOPPED) {
    if (selector == -1 || mounted(media_id)) {
      post_pair(TMW_EVENT_MEDIA_SCAN_DONE);
      return DDM_SCAN_STOPPED;
    }
    BCM_Unmount(static_cast<uint32_t>(media_id));
    return 0;
  }
  int32_t command;
  {
    AceMutexGuard g(&g_context.mutex);
    g_context.scan_complete = 1;
    command = g_context.command;
  }
  if (command == DDM_SCAN_STOP) {
    if (selector != -1) BCM_Unmount(static_cast<uint32_t>(media_id));
    return 0;
  }
  DDM_InitShuffle(DDM_LIST_PHOTO, g_counters.photo_count);
  DDM_InitShuffle(DDM_LIST_MP3, g_counters.mp3_count);
  if (g_counters.photo_count > 0 || g_counters.mp3_count > 0) {
    post_progress();
    tmw_console("@@@@@@@@@@@@@###### SENT Final Progress Event ####");
  }
  if (selector == -1 || mounted(media_id)) {
    post_pair(TMW_EVENT_MEDIA_SCAN_DONE);
    ddm_agent_display_list();
    return 0;
  }
  BCM_Unmount(static_cast<uint32_t>(media_id));
  return 0;
}

bool ddm_scan_serve(DdmAgentContext* c) {
  int32_t command, media_id, selector;
  uint32_t mask, recursive;
  {
    AceMutexGuard g(&g_context.mutex);
    command = c->command;
    media_id = c->media_id;
    selector = c->selector;
    mask = c->media_mask;
    recursive = c->recursive;
    g_counters.walk_abandoned = 0;
  }
  if (command == DDM_SCAN_END_THREAD) return false;
  if (command != DDM_SCAN_RUN) return true;  // a stop, or a word no request writes: back to waiting
  if (selector != -1 && !mounted(media_id)) return true;
  set_walking(true);
  g_counters.files_examined = 0;
  if (mask & DDM_SCAN_PHOTOS) prepare_photo_lists(recursive);
  if (mask & DDM_SCAN_MP3S) prepare_mp3_lists(recursive);
  const int32_t start = board_now();
  ddm_scan_media();
  const int32_t seconds = board_now() - start;
  set_walking(false);
  tmw_console("        ### DDM ### file scan time: [%02dm:%02ds]\n", static_cast<int>(seconds / 60),
              static_cast<int>(seconds % 60));
  return true;
}

void ScanForFilesThread(void* context) {
  auto* c = static_cast<DdmAgentContext*>(context);
  for (;;) {
    // A wait that fails (the event is gone) ends the thread rather than spin.
    if (VyrCore_EventWait(c->scan_event, 1, -1) == 2) break;
    if (!ddm_scan_serve(c)) break;
  }
  g_thread_ended.store(true);
}
