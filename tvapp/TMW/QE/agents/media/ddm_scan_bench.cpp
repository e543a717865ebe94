// Benchmark of the media scan beside exiftool, whole process against whole
// process: a FAT32 disk image of 3000 photos in 10 folders (each photo the
// first 16 KiB of one of the 18 camera photos, every header up to the scan
// and the start of its data) is made by mkfs.vfat and mcopy, and its files
// are copied out by mcopy as the board's FAT mount shows them. Over that
// tree this program starts itself to run the scan (a recursive walk of
// photos: every file's status, and every photo probed for its size,
// orientation, date and thumbnail through the imaging engine's reader and
// header parser) and runs `exiftool -fast2 -r -n -ImageSize -Orientation`.
// Both sides' times include starting their process; each is the best of
// the rounds. `ddm_scan_bench --scan FOLDER` is the scanning process.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/fs/boardfs.h"
#include "platform/testing/standin.h"
#include "tvapp/TMW/QE/agents/agent_source.h"
#include "tvapp/TMW/QE/frame/tmw_event.h"
#include "tvapp/TMW/QE/agents/media/ddm_agent_context.h"
#include "tvapp/TMW/DDM/ddm_api.h"
#include "tvapp/media/imaging/img_mem.h"
#include "platform/testing/bench_result.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kPhotos = 3000;
constexpr int kFolders = 10;
constexpr std::streamsize kPhotoBytes = 16384;

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

bool shell(const std::string& command) { return std::system(("export MTOOLS_SKIP_CHECK=1; " + command).c_str()) == 0; }

// The scanning process: the folder is the board root's internal storage.
int scan_process(const char* folder) {
  const fs::path root = fs::path(folder).parent_path();
  if (bfs::set_root(root.c_str()) != 0) return 2;
  mem_init(kMemPlain);
  int32_t word = 0;
  DDM_Initialize(&word);
  DdmAgentContext& c = ddm_agent_context();
  Ace_CreateMutex(&c.mutex);
  c.selector = -1;
  c.media_mask = DDM_SCAN_PHOTOS;
  DDM_CreatePhotoList(DDM_LIST_PHOTO);
  const std::string target = "/" + fs::path(folder).filename().string();
  const int32_t result = ddm_scan_directory(1, target.c_str());
  int32_t count = 0;
  DDM_GetNumPhotos(DDM_LIST_PHOTO, &count);
  std::fprintf(stderr, "scan: result %d, %d photos\n", static_cast<int>(result), static_cast<int>(count));
  return result == 0 && count == kPhotos ? 0 : 1;
}

// Wall time of one process run with its output discarded, or -1 when it fails.
double run(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  Clock::time_point t = Clock::now();
  pid_t pid = 0;
  int st = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (st != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  double took = seconds_since(t);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? took : -1;
}

// The tree, the image made of it and the tree as the mount shows it.
bool make_media(const fs::path& work, fs::path* shown) {
  const fs::path tree = work / "tree";
  std::vector<std::vector<char>> heads;
  for (const char* kind : {"Landscape", "Portrait"}) {
    for (int i = 0; i <= 8; ++i) {
      std::ifstream in(std::string(VYR_DATA_DIR) + "/jpeg/" + kind + "_" + std::to_string(i) + ".jpg",
                       std::ios::binary);
      std::vector<char> head(static_cast<size_t>(kPhotoBytes));
      in.read(head.data(), kPhotoBytes);
      if (in.gcount() != kPhotoBytes) return false;
      heads.push_back(head);
    }
  }
  for (int i = 0; i < kPhotos; ++i) {
    const fs::path folder = tree / ("Folder" + std::to_string(i % kFolders));
    fs::create_directories(folder);
    char name[32];
    std::snprintf(name, sizeof name, "IMG_%04d.JPG", i);
    const std::vector<char>& head = heads[static_cast<size_t>(i) % heads.size()];
    std::ofstream(folder / name, std::ios::binary).write(head.data(), kPhotoBytes);
  }
  const std::string image = (work / "photos.img").string();
  if (!shell("truncate -s 80M '" + image + "' && mkfs.vfat -F 32 '" + image + "' > /dev/null")) return false;
  if (!shell("mcopy -s -i '" + image + "' '" + tree.string() + "'/* ::/")) return false;
  *shown = work / "board" / "media";
  fs::create_directories(*shown);
  return shell("mcopy -s -n -p -m -i '" + image + "' '::*' '" + shown->string() + "'");
}

}  // namespace

// The scanning process has no middleware: its events go nowhere, and no
// viewing path shows a media source.
VYR_STANDIN(void, tmw_post_event, (uint32_t, uint32_t, uint32_t, const void*)) {}
VYR_STANDIN(int32_t, source_agent_get_path_source_info, (int32_t)) { return 0; }

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "--scan") == 0) return scan_process(argv[2]);
  int rounds = argc > 1 ? std::atoi(argv[1]) : 3;
  if (rounds < 1) rounds = 1;
  std::string self = "/proc/self/exe";
  char exe[4096] = {};
  if (ssize_t n = readlink(self.c_str(), exe, sizeof exe - 1); n > 0) self = exe;

  const fs::path work = fs::temp_directory_path() / ("vyr-ddm-scan-bench-" + std::to_string(::getpid()));
  fs::path shown;
  if (!make_media(work, &shown)) {
    std::printf("the disk image could not be made (mkfs.vfat, mcopy)\n");
    fs::remove_all(work);
    return 1;
  }
  std::printf("whole process against whole process, best of %d rounds\n", rounds);
  std::printf("%-36s %12s %14s %8s\n", "media", "ours (ms)", "exiftool (ms)", "ratio");
  double ours = 1e30, peer = 1e30;
  int failures = 0;
  for (int round = 0; round < rounds; ++round) {
    const double a = run({self, "--scan", shown.string()});
    const double b = run({"exiftool", "-fast2", "-r", "-n", "-ImageSize", "-Orientation", shown.string()});
    failures += a < 0;
    failures += b < 0;
    if (a >= 0) ours = std::min(ours, a);
    if (b >= 0) peer = std::min(peer, b);
  }
  std::printf("%-36s %12.1f %14.1f %8.2f\n", "3000 photos in 10 folders, FAT32", ours * 1e3, peer * 1e3, ours / peer);
  vyrbench::result("media_scan_3000_photos", ours * 1e3, peer * 1e3, "ms");
  if (failures) std::printf("%d runs failed\n", failures);
  fs::remove_all(work);
  return failures ? 1 : 0;
}
