// Benchmark of the JPEG decoder beside djpeg, whole process against whole
// process: for every photo (the 18 camera photos `Landscape_*` and
// `Portrait_*`, 1800x1200, and the 1744x2464 scanner photo) and each scale
// N/8 of 1, 2, 4 and 8, this program starts itself to decode the photo
// with our decoder (a thumbnail decode sized for that scale, into a 4:2:2
// picture) and `djpeg -dct int -scale N/8` (to RGB on its standard output).
// Both sides' times include starting their process; each side's figure is the
// sum over the photos of each photo's median time in its runs (every photo of
// the scanner set is run as often as the camera set's photos are together, so
// that both figures are medians of as many runs). Like with like, both sides
// write their picture into memory whose pages exist before the run: the
// picture our process decodes into stands for the set's video memory, made
// once by the benchmark (shared memory the decoding processes inherit), and
// djpeg's standard output is a shared memory file of the largest picture's
// size, made once too and written again from its start by every run. `jpeg_bench [--picture FD] --decode N FILE...` is
// the decoding process; `jpeg_bench --digest N FILE...` decodes the same way and prints each file's status and a digest
// of its picture.
#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/fs/boardfs.h"
#include "platform/testing/standin.h"
#include "tvapp/media/imaging/img_decode.h"
#include "tvapp/media/imaging/img_mem.h"
#include "tvapp/media/imaging/img_status.h"
#include "platform/testing/bench_result.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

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

// The largest picture the decoding process sizes (a 32-bit process): a
// photo asking for more is refused with a message, not a failed allocation.
constexpr uint64_t kMaxPictureBytes = uint64_t{256} << 20;

// The picture buffer of the decoding process, kept across its photos. On
// the set the picture goes to video memory that is mapped once; here the
// buffer is mapped with its pages present (MAP_POPULATE), so that the
// decode does not stop at a fault on every page (two where the writer
// reads a row's bytes before it writes them). Given the benchmark's shared
// memory (`fd`), the buffer maps its existing pages; else fresh ones.
struct Picture {
  uint8_t* bytes = nullptr;
  size_t size = 0;
  size_t used = 0;     // by the last photo
  bool clear = false;  // each photo's bytes set to 0x80 first (for digests)
  int fd = -1;
  Picture() = default;
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;
  ~Picture() { release(); }
  void release() {
    if (bytes) munmap(bytes, size);
    bytes = nullptr;
    size = 0;
  }
  bool reserve(size_t n) {
    used = 0;
    if (n > size) {
      release();
      // (A shared picture too small for this photo is not used: its end
      // would fault.)
      struct stat st{};
      bool shared = fd >= 0 && fstat(fd, &st) == 0 && static_cast<uint64_t>(st.st_size) >= n;
      void* p = shared ? mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, fd, 0)
                       : mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
      if (p == MAP_FAILED) return false;
      bytes = static_cast<uint8_t*>(p);
      size = n;
    }
    if (clear) std::memset(bytes, 0x80, n);
    used = n;
    return true;
  }
};

// The picture for a decode of a width x height photo at scale n, sized as
// the tests' decode sizes it; its status.
int size_picture(const std::string& name, int width, int height, int n, Picture& picture, uint32_t* vw, uint32_t* vh) {
  *vw = std::max(static_cast<uint32_t>((width * n + 7) / 8), 1u);
  *vh = std::max(static_cast<uint32_t>((height * n + 7) / 8), 1u);
  // A thumbnail's rows hold whole pixel pairs (Y Cb Y Cr), one at least.
  uint64_t bytes = uint64_t{std::max(*vw, 2u)} * *vh * 2;
  if (bytes > kMaxPictureBytes) {
    std::fprintf(stderr, "%s: a %ux%u picture at %d/8 needs %llu bytes, more than the %llu this benchmark sizes\n",
                 name.c_str(), *vw, *vh, n, static_cast<unsigned long long>(bytes),
                 static_cast<unsigned long long>(kMaxPictureBytes));
    return IMG_IMAGE_TOO_BIG;
  }
  if (!picture.reserve(static_cast<size_t>(bytes))) {
    std::fprintf(stderr, "%s: no memory for a %ux%u picture\n", name.c_str(), *vw, *vh);
    return IMG_IMAGE_TOO_BIG;
  }
  return 0;
}

// One decode of the file at target path `name` at scale n; answers its
// status. The file is opened once: its header gives the picture's size, as
// the media scan's probe gives it on the set.
int decode_at(const std::string& name, int n, Picture& picture) {
  picture.used = 0;
  FileReader* r = nullptr;
  int st = reader_create(kReaderPlain, -1, &r);
  if (st != 0) return st;
  JpegDecoder c;
  const bool opened = reader_open(name.c_str(), r, 0) == 0 && jpeg_open(&c, r, 0) == 0;
  st = opened && decode_read_header(&c) == 0 ? 0 : IMG_CORRUPT_IMAGE;
  uint32_t vw = 0, vh = 0;
  if (st == 0) st = size_picture(name, c.width, c.height, n, picture, &vw, &vh);
  if (st == 0) {
    ImageView view{kImageViewThumbnail, 1, picture.bytes, vw, vh, vw};
    DdmPhotoRecord record{};
    record.thumb_orientation = 1;
    record.view = &view;
    st = jpeg_decode_image(&c, nullptr, 1, &record);
  }
  if (opened) jpeg_close(&c);
  reader_destroy(r);
  return st;
}

// FNV-1a of the picture's bytes.
uint32_t digest(const uint8_t* p, size_t n) {
  uint32_t h = 2166136261u;
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 16777619u;
  return h;
}

// The decoding process: every file (host paths) at scale n, each folder
// made the board root in turn. With `digest` it prints each file's status
// and a digest of its picture, to compare decoder versions.
int decode_process(int n, int count, char** files, bool digests, int picture_fd) {
  mem_init(kMemPlain);
  Picture picture;
  picture.clear = digests;
  picture.fd = picture_fd;
  int failed = 0;
  for (int i = 0; i < count; ++i) {
    std::string path = files[i];
    size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
    bfs::set_root(folder.c_str());
    int st = decode_at(path.substr(slash == std::string::npos ? 0 : slash), n, picture);
    if (digests) std::printf("%s %d/8 status %d picture %08x\n", files[i], n, st, digest(picture.bytes, picture.used));
    else if (st != 0) std::fprintf(stderr, "%s: status %d\n", files[i], st);
    failed += st != 0;
  }
  return failed ? 1 : 0;
}

// The descriptor number the decoding process finds the shared picture at.
constexpr int kPictureFd = 100;

// Wall time of one process run, or -1 when it fails. A `picture` descriptor
// is handed to the process as kPictureFd; its standard output goes to `out`
// (from its start) when given, else to /dev/null.
double run(const std::vector<std::string>& args, int picture = -1, int out = -1) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (out >= 0 && lseek(out, 0, SEEK_SET) == 0) {
    posix_spawn_file_actions_adddup2(&actions, out, 1);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  }
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  if (picture >= 0) posix_spawn_file_actions_adddup2(&actions, picture, kPictureFd);
  Clock::time_point t = Clock::now();
  pid_t pid = 0;
  int st = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (st != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  double took = seconds_since(t);
  // djpeg answers 2 when it only warned about the data.
  return WIFEXITED(status) && (WEXITSTATUS(status) == 0 || (args[0] == "djpeg" && WEXITSTATUS(status) == 2)) ? took
                                                                                                             : -1;
}

}  // namespace

// In place of board control's BCM_IsMediaIdPresent (int32_t, int32_t*): the
// photos lie in host folders, always present.
VYR_STANDIN(int32_t, BCM_IsMediaIdPresent, (int32_t, int32_t* present)) {
  if (present) *present = 1;
  return 0;
}

namespace {

struct Set {
  const char* what;
  std::vector<std::string> files;
};

// The shared picture: memory of `bytes` (at most kMaxPictureBytes) whose
// pages exist, as the set's video memory does; -1 when there is none.
int make_shared_picture(uint64_t bytes) {
  if (bytes == 0 || bytes > kMaxPictureBytes) return -1;
  int fd = memfd_create("picture", MFD_CLOEXEC);
  if (fd < 0) return -1;
  size_t n = static_cast<size_t>(bytes);
  void* p = ftruncate(fd, static_cast<off_t>(n)) == 0
                ? mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, fd, 0)
                : MAP_FAILED;
  if (p == MAP_FAILED) {
    close(fd);
    return -1;
  }
  munmap(p, n);  // the pages stay with the descriptor
  return fd;
}

// The largest picture bytes the decoding process sizes for any of `files`
// (host paths) at 8/8.
uint64_t largest_picture(const std::vector<std::string>& files) {
  mem_init(kMemPlain);
  uint64_t most = 0;
  for (const std::string& path : files) {
    size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
    bfs::set_root(folder.c_str());
    int w = 0, h = 0;
    if (read_size(path.substr(slash == std::string::npos ? 0 : slash), &w, &h))
      most = std::max(most, uint64_t{static_cast<uint32_t>(std::max(w, 2))} * static_cast<uint32_t>(h) * 2);
  }
  return most;
}

}  // namespace

int main(int argc, char** argv) {
  int picture_fd = -1;
  if (argc >= 3 && std::strcmp(argv[1], "--picture") == 0) {
    picture_fd = std::atoi(argv[2]);
    argc -= 2;
    argv += 2;
  }
  if (argc >= 4 && std::strcmp(argv[1], "--decode") == 0)
    return decode_process(std::atoi(argv[2]), argc - 3, argv + 3, false, picture_fd);
  if (argc >= 4 && std::strcmp(argv[1], "--digest") == 0)
    return decode_process(std::atoi(argv[2]), argc - 3, argv + 3, true, -1);
  std::string dir = argc > 1 ? argv[1] : std::string(VYR_DATA_DIR) + "/jpeg";
  int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
  if (rounds < 1) rounds = 1;
  std::string self = "/proc/self/exe";
  char exe[4096] = {};
  if (ssize_t n = readlink(self.c_str(), exe, sizeof exe - 1); n > 0) self = exe;

  Set camera{"18 camera photos, 1800x1200", {}};
  for (const char* kind : {"Landscape", "Portrait"})
    for (int i = 0; i <= 8; ++i) camera.files.push_back(dir + "/" + kind + "_" + std::to_string(i) + ".jpg");
  Set scan{"scanner photo, 1744x2464", {dir + "/extraneous-bytes-after-sos.jpg"}};
  std::vector<std::string> all = camera.files;
  all.insert(all.end(), scan.files.begin(), scan.files.end());
  const uint64_t largest = largest_picture(all);
  const int picture = make_shared_picture(largest);
  // djpeg's output: 3 bytes a pixel where ours has 2, and the PPM header.
  const int peer_out = make_shared_picture(largest / 2 * 3 + 4096);
  if (peer_out < 0) {
    std::printf("no shared memory for djpeg's output\n");
    return 1;
  }
  const std::string fd = std::to_string(kPictureFd);
  std::printf("whole process against whole process, each photo's median of %d rounds (the scanner photo's of %d)\n",
              rounds, rounds * static_cast<int>(camera.files.size()));
  std::printf("%-28s %6s %12s %12s %8s\n", "photos", "scale", "ours (ms)", "djpeg (ms)", "ratio");
  int failures = 0;
  for (const Set& set : {camera, scan}) {
    // A set of fewer photos runs each of them more often: the same number of
    // runs a set, so that a single photo's figure is as steady.
    const int runs = rounds * std::max(1, static_cast<int>(camera.files.size() / set.files.size()));
    for (int n : {8, 4, 2, 1}) {
      // Each photo's median run on each side, summed: a moment of load on
      // the shared machine spoils one run of one photo, not its figure.
      std::vector<std::vector<double>> ours(set.files.size()), peer(set.files.size());
      for (int round = 0; round < runs; ++round) {
        for (size_t i = 0; i < set.files.size(); ++i) {
          const std::string& f = set.files[i];
          double a = picture >= 0 ? run({self, "--picture", fd, "--decode", std::to_string(n), f}, picture)
                                  : run({self, "--decode", std::to_string(n), f});
          double b = run({"djpeg", "-dct", "int", "-scale", std::to_string(n) + "/8", f}, -1, peer_out);
          failures += a < 0;
          failures += b < 0;
          ours[i].push_back(a);
          peer[i].push_back(b);
        }
      }
      double o = 0, p = 0;
      for (size_t i = 0; i < set.files.size(); ++i) {
        o += vyrbench::median(ours[i]);
        p += vyrbench::median(peer[i]);
      }
      std::printf("%-28s %4d/8 %12.1f %12.1f %8.2f\n", set.what, n, o * 1e3, p * 1e3, o / p);
      const std::string name =
          std::string(set.files.size() == 1 ? "jpeg_scanner_" : "jpeg_camera_") + std::to_string(n) + "of8";
      vyrbench::result(name.c_str(), o * 1e3, p * 1e3, "ms");
    }
  }
  if (failures) std::printf("%d runs failed\n", failures);
  return failures ? 1 : 0;
}
