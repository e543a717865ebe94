// A folder tree of a medium built from the input, scanned by the media
// agent as its scan thread scans it: names of any bytes (but "/" and the
// zero) up to 255 of them, deep folders, links to anywhere (loops among
// them), many entries, photos and music files of the input's bytes. Entry:
// one request of the scan thread (ddm_scan_serve: the photo, music and
// folder lists prepared for the media asked for, then ddm_scan_media from
// the medium's mount point or the internal storage, recursive or flat) into
// the photo, music and folder lists; the imaging engine's photo probe
// answers as in the scan's tests (ddm_probe_testing.h). Every listed photo
// and music file must have a path below the scanned folder that fits the
// path limit, every folder record a name, and no list may pass its bound.
// With VYR_MEDIA_FUZZ_REPORT set, each input's lists and list-full events
// are printed (the replay test of the seeds reads them).
//
// The board root is a folder of its own for the process; each input's
// tree is removed after it, and the lists are emptied.
//
// Input: a first byte (bit 0 recursive, bit 1 photos, bit 2 music, bits 3
// and 4 the scanned folder: the medium's top, its first folder, a missing
// one, a file; bit 5 the internal storage instead of the USB stick mounted
// at /mnt/sda1), then steps, each an operation byte and its bytes: 0 a
// folder, entered (name length, name); 1 back up one folder; 2 a file (name
// length, name, extension: none, .jpg, .JPG, .jpeg, .mp3, .MP3, .Mp3, .txt;
// length of 2 bytes, bytes); 3 a link (name length, name, target length,
// target); 4 copies of the last file made, with its extension (count; 4000
// in all at most; before any file, empty photos and music files in turn).
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/fuzz_quiet.h"
#include "platform/board/board_keeper.h"
#include "platform/fs/boardfs.h"
#include "platform/testing/standin.h"
#include "tvapp/TMW/QE/agents/agent_source.h"
#include "tvapp/TMW/QE/frame/tmw_event.h"
#include "tvapp/TMW/QE/agents/media/ddm_agent_context.h"
#include "tvapp/TMW/DDM/ddm_api.h"
#include "tvapp/media/imaging/img_mem.h"
#include "tvapp/media/mp3/mp3_track_info.h"

namespace fs = std::filesystem;

namespace {
uint32_t g_photo_list_full = 0, g_music_list_full = 0;  // the list-full events of the input
}  // namespace

VYR_STANDIN(void, tmw_post_event, (uint32_t, uint32_t event, uint32_t, const void*)) {
  if (event == TMW_EVENT_PHOTO_LIST_FULL) ++g_photo_list_full;
  if (event == TMW_EVENT_MP3_LIST_FULL) ++g_music_list_full;
}
VYR_STANDIN(int32_t, source_agent_get_path_source_info, (int32_t)) { return 0; }
// The stick at /mnt/sda1 (media id 1) stays mounted.
VYR_STANDIN(int32_t, BCM_GetMediaStatus, (uint32_t, uint32_t* status)) {
  if (status) *status = 2;
  return 0;
}
VYR_STANDIN(int32_t, BCM_Unmount, (uint32_t)) { return 0; }
VYR_STANDIN(int32_t, BCM_IsMediaIdPresent, (int32_t, int32_t* present)) {
  if (present) *present = 1;
  return 0;
}

namespace {

constexpr int kMostSteps = 256;
constexpr int kMostEmptyFiles = 4000;        // copies of files, past the lists' 3000
constexpr const char* kStick = "/mnt/sda1";  // the USB stick's mount point
const char* const kExtensions[] = {"", ".jpg", ".JPG", ".jpeg", ".mp3", ".MP3", ".Mp3", ".txt"};

// The board root, never destroyed: its keeper removes the folder when the process ends, however it ends (the replay's
// exit runs no exit handlers).
board::ScratchRoot* g_scratch = nullptr;
std::string g_root;  // its host path

[[noreturn]] void fail(const char* what, const std::string& detail = "") {
  std::fprintf(stderr, "media fuzz: %s %s\n", what, detail.c_str());
  std::abort();
}

std::string name_of(const uint8_t* p, size_t n) {
  std::string name;
  for (size_t i = 0; i < n; ++i) name += p[i] == '/' || p[i] == 0 ? '_' : static_cast<char>(p[i]);
  if (name.empty() || name == "." || name == "..") name += "_";
  return name;
}

struct Builder {
  const uint8_t* data;
  size_t size;
  size_t at;
  std::vector<std::string> folders;  // host paths, the top first
  std::string first_folder;          // path of the first folder made, from the medium's top
  int empty_files = 0;
  std::string last_bytes;  // the last file made
  const char* last_extension = nullptr;

  const uint8_t* take(size_t n) {
    if (size - at < n) return nullptr;
    const uint8_t* p = data + at;
    at += n;
    return p;
  }
  const uint8_t* take_sized(size_t* n) {
    const uint8_t* len = take(1);
    if (!len) return nullptr;
    *n = len[0];
    return take(*n);
  }

  bool step() {
    const uint8_t* op = take(1);
    if (!op) return false;
    const std::string& here = folders.back();
    switch (op[0] % 5) {
      case 0: {
        size_t n = 0;
        const uint8_t* name = take_sized(&n);
        if (!name) return false;
        const std::string path = here + "/" + name_of(name, n);
        if (::mkdir(path.c_str(), 0755) == 0) {
          if (first_folder.empty()) first_folder = "/" + name_of(name, n);
          folders.push_back(path);
        }
        return true;
      }
      case 1:
        if (folders.size() > 1) folders.pop_back();
        return true;
      case 2: {
        size_t n = 0;
        const uint8_t* name = take_sized(&n);
        const uint8_t* kind = name ? take(2 + 1) : nullptr;
        if (!kind) return false;
        size_t length = kind[1] | kind[2] << 8;
        if (length > size - at) length = size - at;
        const uint8_t* bytes = take(length);
        const std::string path = here + "/" + name_of(name, n) + kExtensions[kind[0] % 8];
        if (FILE* f = std::fopen(path.c_str(), "wbx")) {
          std::fwrite(bytes, 1, length, f);
          std::fclose(f);
        }
        last_bytes.assign(reinterpret_cast<const char*>(bytes), length);
        last_extension = kExtensions[kind[0] % 8];
        return true;
      }
      case 3: {
        size_t n = 0, t = 0;
        const uint8_t* name = take_sized(&n);
        const uint8_t* target = name ? take_sized(&t) : nullptr;
        if (!target) return false;
        std::string text(reinterpret_cast<const char*>(target), t);
        text = text.substr(0, std::strlen(text.c_str()));
        if (text.empty()) text = ".";
        ::symlink(text.c_str(), (here + "/" + name_of(name, n)).c_str());
        return true;
      }
      default: {
        const uint8_t* count = take(1);
        if (!count) return false;
        for (int i = 0; i < count[0] && empty_files < kMostEmptyFiles; ++i, ++empty_files) {
          const char* extension = last_extension ? last_extension : i % 2 ? ".mp3" : ".jpg";
          const std::string path = here + "/e" + std::to_string(i) + extension;
          if (FILE* f = std::fopen(path.c_str(), "wbx")) {
            std::fwrite(last_bytes.data(), 1, last_bytes.size(), f);
            std::fclose(f);
          }
        }
        return true;
      }
    }
  }
};

int32_t check_list(int32_t slot, const std::string& below) {
  std::vector<int32_t> keys(kDdmIndexSize);
  const int32_t n = ddm_index_keys(slot, keys.data(), kDdmIndexSize);
  if (n < 0 || n > kDdmIndexSize) fail("a list past its bound", std::to_string(n));
  for (int32_t i = 0; i < n; ++i) {
    const char* path = nullptr;
    DdmPhotoRecord photo{};
    DdmMp3Record song{};
    if (slot == DDM_LIST_PHOTO) {
      if (DDM_GetPhotoInfo(slot, keys[i], &photo) != 0) fail("a listed photo not found");
      path = photo.path;
    } else {
      if (DDM_GetMp3Info(slot, keys[i], &song) != 0) fail("a listed music file not found");
      path = song.path;
    }
    if (!path) fail("a listed file without a path");
    const size_t length = strnlen(path, kDdmPathBytes);
    if (length >= static_cast<size_t>(kDdmPathBytes)) fail("a path past the limit");
    if (std::strncmp(path, below.c_str(), below.size()) != 0 || path[below.size()] != '/')
      fail("a path outside the scanned folder", path);
  }
  return n;
}

// The folder records of a flat scan: each with its name, no list past its bound.
int32_t check_folders(int32_t slot) {
  std::vector<int32_t> keys(kDdmIndexSize);
  const int32_t n = ddm_index_keys(slot, keys.data(), kDdmIndexSize);
  if (n < 0 || n > kDdmIndexSize) fail("a folder list past its bound", std::to_string(n));
  for (int32_t i = 0; i < n; ++i) {
    DdmDirRecord r{};
    const int32_t found = slot == kDdmPhotoDirSlot ? DDM_GetPhotoDirInfo(keys[i], &r) : DDM_GetMp3DirInfo(keys[i], &r);
    if (found != 0 || !r.name || !r.name[0]) fail("a folder record without its name");
  }
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzquiet::silence();
  g_scratch = new board::ScratchRoot("vyr-media-fuzz");
  if (!g_scratch->ok()) fail("no board root");
  g_root = g_scratch->path();
  std::error_code error;
  fs::create_directories(g_root + kDdmInternalStorage, error);
  fs::create_directories(g_root + kStick, error);
  if (error || bfs::set_root(g_root.c_str()) != 0) fail("the board root could not be set");
  if (mem_init(kMemPlain) != 0) fail("mem_init");
  int32_t word = 0;
  DDM_Initialize(&word);
  DdmAgentContext& c = ddm_agent_context();
  if (Ace_CreateMutex(&c.mutex) != 0) fail("Ace_CreateMutex");
  c.selector = -1;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t flags = data[0];
  const std::string medium = flags & 0x20 ? kDdmInternalStorage : kStick;
  const std::string top = g_root + medium;
  std::error_code error;
  fs::remove_all(top, error);
  if (::mkdir(top.c_str(), 0755) != 0) fail("the medium's top could not be made");
  Builder b{data, size, 1, {top}, {}};
  for (int i = 0; i < kMostSteps && b.step(); ++i) {
  }

  std::string directory = "/";
  switch (flags >> 3 & 3u) {
    case 1:
      if (!b.first_folder.empty()) directory = b.first_folder;
      break;
    case 2: directory = "/missing"; break;
    case 3: directory = "/e0.jpg"; break;
    default: break;
  }
  DdmAgentContext& c = ddm_agent_context();
  {
    AceMutexGuard g(&c.mutex);
    c.selector = flags & 0x20 ? -1 : 0;
    c.media_id = flags & 0x20 ? -1 : 1;
    c.media_type = 1;
    std::snprintf(c.mount_point, sizeof c.mount_point, "%s", kStick);
    std::snprintf(c.directory, sizeof c.directory, "%s", directory.c_str());
    c.recursive = flags & 1u;
    c.scan_complete = 0;
    c.media_mask = (flags >> 1 & 3u) ? flags >> 1 & 3u : DDM_SCAN_PHOTOS;
    c.command = DDM_SCAN_RUN;
  }
  g_photo_list_full = 0;
  g_music_list_full = 0;
  ddm_scan_serve(&c);
  const std::string below = directory == "/" ? medium : medium + directory;
  const int32_t photos = check_list(DDM_LIST_PHOTO, below);
  const int32_t songs = check_list(DDM_LIST_MP3, below);
  const int32_t photo_folders = check_folders(kDdmPhotoDirSlot), music_folders = check_folders(kDdmMp3DirSlot);
  if (std::getenv("VYR_MEDIA_FUZZ_REPORT")) {
    std::fprintf(stderr,
                 "media fuzz: %d photos, %d songs, %d photo folders, %d music folders, photo list full %s, music list "
                 "full %s\n",
                 static_cast<int>(photos), static_cast<int>(songs), static_cast<int>(photo_folders),
                 static_cast<int>(music_folders), g_photo_list_full ? "yes" : "no", g_music_list_full ? "yes" : "no");
  }
  int32_t word = 0;
  DDM_Initialize(&word);  // frees what the lists hold
  fs::remove_all(top, error);
  return 0;
}
