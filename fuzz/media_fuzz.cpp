// A folder tree of the internal storage built from the input, walked by the
// media agent's scan: names of any bytes (but "/" and the zero) up to 255
// of them, deep folders, links to anywhere (loops among them), many
// entries, photos and music files of the input's bytes. Entry: the scan of
// one directory (ddm_scan_directory, recursive or flat, for photos, music
// or both) into the photo, music and directory lists, as the scan thread
// runs it; the imaging engine's photo probe answers as in the scan's tests
// (ddm_probe_testing.h). Every listed photo and music file must have a
// path below the scanned folder that fits the path limit, and no list may
// pass its bound.
//
// The board root is a folder of its own for the process; each input's
// tree is removed after it, and the lists are emptied.
//
// Input: a first byte (bit 0 recursive, bit 1 photos, bit 2 music, bits 3
// and 4 the scanned folder: the tree's top, its first folder, a missing
// one, a file), then steps, each an operation byte and its bytes: 0 a
// folder, entered (name length, name); 1 back up one folder; 2 a file (name
// length, name, extension: none, .jpg, .JPG, .jpeg, .mp3, .MP3, .Mp3, .txt;
// length of 2 bytes, bytes); 3 a link (name length, name, target length,
// target); 4 empty photos and music files (count; 4000 in all at most).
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
#include "platform/fs/boardfs.h"
#include "platform/testing/standin.h"
#include "tvapp/TMW/QE/agents/agent_source.h"
#include "tvapp/TMW/QE/frame/tmw_event.h"
#include "tvapp/TMW/QE/agents/media/ddm_agent_context.h"
#include "tvapp/TMW/DDM/ddm_api.h"
#include "tvapp/media/imaging/img_mem.h"
#include "tvapp/media/mp3/mp3_track_info.h"

namespace fs = std::filesystem;

VYR_STANDIN(void, tmw_post_event, (uint32_t, uint32_t, uint32_t, const void*)) {}
VYR_STANDIN(int32_t, source_agent_get_path_source_info, (int32_t)) { return 0; }

namespace {

constexpr int kMostSteps = 256;
constexpr int kMostEmptyFiles = 4000;   // past the lists' 3000
constexpr const char* kTop = "/media";  // below the internal storage
const char* const kExtensions[] = {"", ".jpg", ".JPG", ".jpeg", ".mp3", ".MP3", ".Mp3", ".txt"};

std::string g_root;     // the board root (host path)
std::string g_storage;  // the internal storage's host folder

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
  std::string first_folder;          // target path of the first folder made
  int empty_files = 0;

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
          if (first_folder.empty()) first_folder = std::string(kTop) + "/" + name_of(name, n);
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
          const std::string path = here + "/e" + std::to_string(i) + (i % 2 ? ".mp3" : ".jpg");
          if (FILE* f = std::fopen(path.c_str(), "wbx")) std::fclose(f);
        }
        return true;
      }
    }
  }
};

void check_list(int32_t slot, const std::string& below) {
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
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzquiet::silence();
  char folder[] = "/tmp/vyr-media-fuzz-XXXXXX";
  if (!::mkdtemp(folder)) fail("no board root");
  g_root = folder;
  g_storage = g_root + kDdmInternalStorage;
  std::error_code error;
  fs::create_directories(g_storage, error);
  if (error || bfs::set_root(g_root.c_str()) != 0) fail("the board root could not be set");
  std::atexit([] {
    std::error_code ignored;
    fs::remove_all(g_root, ignored);
  });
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
  const std::string top = g_storage + kTop;
  std::error_code error;
  fs::remove_all(top, error);
  if (::mkdir(top.c_str(), 0755) != 0) fail("the tree's top could not be made");
  Builder b{data, size, 1, {top}, {}};
  for (int i = 0; i < kMostSteps && b.step(); ++i) {
  }

  const uint8_t flags = data[0];
  DdmAgentContext& c = ddm_agent_context();
  c.media_mask = (flags >> 1 & 3u) ? flags >> 1 & 3u : DDM_SCAN_PHOTOS;
  c.command = DDM_SCAN_RUN;
  DDM_CreatePhotoList(DDM_LIST_PHOTO);
  DDM_CreateMp3List(DDM_LIST_MP3);
  std::string directory = kTop;
  switch (flags >> 3 & 3u) {
    case 1:
      if (!b.first_folder.empty()) directory = b.first_folder;
      break;
    case 2: directory = "/missing"; break;
    case 3: directory = "/media/e0.jpg"; break;
    default: break;
  }
  const std::string below = std::string(kDdmInternalStorage) + directory;
  ddm_scan_directory(flags & 1u, below.c_str());
  check_list(DDM_LIST_PHOTO, below);
  check_list(DDM_LIST_MP3, below);
  int32_t word = 0;
  DDM_Initialize(&word);  // frees what the lists hold
  fs::remove_all(top, error);
  return 0;
}
