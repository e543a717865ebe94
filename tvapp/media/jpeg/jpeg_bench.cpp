// Benchmark of the JPEG decoder beside djpeg: every good picture of the
// fixtures decoded at each scale N/8 (N = 1..16) by our decoder (a
// thumbnail decode sized for that scale, into a 4:2:2 picture) and by
// `djpeg -dct int -scale N/8` (to RGB, output discarded). djpeg's time
// includes starting its process for every file.
#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/fs/boardfs.h"
#include "tvapp/media/imaging/img_decode.h"
#include "tvapp/media/imaging/img_mem.h"
#include "tvapp/media/imaging/img_status.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

struct Picture {
  std::string path;  // host path, for djpeg
  std::string name;  // file name beneath the board root, for our decoder
  int width, height;
};

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// `path` is a target path beneath the board root.
bool read_size(const std::string& path, int* w, int* h) {
  FileReader* r = nullptr;
  if (reader_create(kReaderPlain, -1, &r) != 0) return false;
  bool ok = false;
  JpegDecoder c;
  if (reader_open(path.c_str(), r, 0) == 0 && jpeg_open(&c, r, 0) == 0) {
    ok = decode_read_header(&c) == 0;
    *w = c.width;
    *h = c.height;
    jpeg_close(&c);
  }
  reader_destroy(r);
  return ok;
}

// One decode at scale n; answers its status.
int decode_at(const Picture& p, int n, std::vector<uint8_t>& buffer) {
  uint32_t vw = static_cast<uint32_t>((p.width * n + 7) / 8), vh = static_cast<uint32_t>((p.height * n + 7) / 8);
  vw = std::max(vw, 1u);
  vh = std::max(vh, 1u);
  buffer.resize(size_t{vw} * vh * 2);
  FileReader* r = nullptr;
  int st = reader_create(kReaderPlain, -1, &r);
  if (st != 0) return st;
  JpegDecoder c;
  st = reader_open(("/" + p.name).c_str(), r, 0);
  if (st == 0) {
    st = jpeg_open(&c, r, 0);
    if (st == 0) st = decode_read_header(&c);
    if (st == 0) {
      ImageView view{kImageViewThumbnail, 1, buffer.data(), vw, vh, vw};
      DdmPhotoRecord record{};
      record.thumb_orientation = 1;
      record.view = &view;
      st = jpeg_decode_image(&c, nullptr, 1, &record);
    }
    jpeg_close(&c);
  }
  reader_destroy(r);
  return st;
}

int run_djpeg(const Picture& p, int n) {
  std::string scale = std::to_string(n) + "/8";
  const char* argv[] = {"djpeg", "-dct", "int", "-scale", scale.c_str(), "-outfile", "/dev/null", p.path.c_str(),
                        nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int st = posix_spawnp(&pid, "djpeg", &actions, nullptr, const_cast<char* const*>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (st != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir = argc > 1 ? argv[1] : std::string(VYR_DATA_DIR) + "/jpeg";
  int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
  if (rounds < 1) rounds = 1;
  // The pictures folder is the board root, so that the reader opens them
  // by target path.
  bfs::set_root(dir.c_str());
  mem_init(kMemPlain);

  std::vector<Picture> pictures;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string name = e->d_name;
      if (name.size() < 5 || name.compare(name.size() - 4, 4, ".jpg") != 0) continue;
      Picture p{dir + "/" + name, name, 0, 0};
      if (read_size("/" + p.name, &p.width, &p.height)) pictures.push_back(p);
    }
    closedir(d);
  }
  std::sort(pictures.begin(), pictures.end(), [](const Picture& a, const Picture& b) { return a.path < b.path; });
  // Only pictures our decoder decodes whole are timed.
  std::vector<uint8_t> buffer;
  std::vector<Picture> good;
  for (const Picture& p : pictures)
    if (decode_at(p, 8, buffer) == 0) good.push_back(p);
  if (good.empty()) {
    std::printf("no pictures in %s\n", dir.c_str());
    return 1;
  }
  std::printf("%zu pictures of %s, best of %d rounds per scale\n", good.size(), dir.c_str(), rounds);
  std::printf("%6s %12s %12s %8s\n", "scale", "ours (ms)", "djpeg (ms)", "ratio");
  int failures = 0;
  for (int n = 1; n <= 16; ++n) {
    double ours = 1e30, peer = 1e30;
    for (int round = 0; round < rounds; ++round) {
      Clock::time_point t = Clock::now();
      for (const Picture& p : good) {
        int st = decode_at(p, n, buffer);
        failures += st != 0 && st != IMG_PARAM_OUT_OF_RANGE;  // too small for this scale: nothing to draw
      }
      ours = std::min(ours, seconds_since(t));
      t = Clock::now();
      for (const Picture& p : good) {
        int st = run_djpeg(p, n);
        failures += st != 0 && st != 2;  // 2: djpeg warned about the data
      }
      peer = std::min(peer, seconds_since(t));
    }
    std::printf("%3d/8  %12.1f %12.1f %8.2f\n", n, ours * 1e3, peer * 1e3, ours / peer);
  }
  if (failures) std::printf("%d decodes failed\n", failures);
  return failures ? 1 : 0;
}
