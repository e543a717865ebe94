// Benchmark of the imaging engine's photo render and turn beside djpeg and
// ImageMagick, whole process against whole process: a 4000 x 3000 photo
// (made from a fixture by ImageMagick and cjpeg in a scratch folder) is
// rendered for a 960 x 540 window, which decodes it at 3/8 (1500 x 1125),
// and the cached photo is turned a quarter clockwise; the peer is
// `djpeg -dct int -scale 3/8` piped to `convert - -rotate 90`. Each side is
// the best of the rounds; `img_engine_bench --render FILE` is our process.
// The process holds no chip: the media window is 32 MB of its own heap
// (img_window_testing.h).
#include <fcntl.h>
#include <spawn.h>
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
#include "tvapp/media/imaging/img_engine.h"
#include "platform/testing/bench_result.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Our process: render and turn the photo at a host path; 0 when both work.
int render_process(const char* file) {
  std::string path = file;
  size_t slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
  std::string name = slash == std::string::npos ? "/" + path : path.substr(slash);
  bfs::set_root(folder.c_str());
  if (img_set_source(kReaderPlain, -1) != 0 || img_init() != 0) return 2;
  std::vector<char> target(name.begin(), name.end());
  target.push_back('\0');
  ImageView view{kImageViewPhoto, 1, nullptr, 960, 540, 0};
  DdmPhotoRecord record{};
  record.path = target.data();
  record.view = &view;
  PhotoDetails details{};
  int st = img_get_photo_info(&record, &details, 0);
  RenderRequest request{};
  int32_t outcome = 0;
  if (st == 0) st = img_render_photo(1, &record, &request, &outcome);
  request.turn = 1;
  if (st == 0) st = img_render_photo(1, &record, &request, &outcome);
  if (st != 0 || outcome != kImgOutcomeTurned || view.width != 1125 || view.height != 1500) {
    std::fprintf(stderr, "%s: result %d, %ux%u\n", file, st, view.width, view.height);
    return 1;
  }
  img_terminate(kReaderPlain);
  return 0;
}

// Wall time of one process run with its output discarded, or -1 when it
// fails.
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
  double took = std::chrono::duration<double>(Clock::now() - t).count();
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? took : -1;
}

bool shell(const std::string& command) { return std::system(command.c_str()) == 0; }

// ImageMagick's own program, not a wrapper of the same name.
std::string convert_program() {
  for (const char* p : {"/usr/bin/convert-im6.q16", "/usr/bin/convert"})
    if (access(p, X_OK) == 0) return p;
  return "convert";
}

}  // namespace

// In place of board control's BCM_IsMediaIdPresent: the photo lies in a
// host folder, always present.
VYR_STANDIN(int32_t, BCM_IsMediaIdPresent, (int32_t, int32_t* present)) {
  if (present) *present = 1;
  return 0;
}

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "--render") == 0) return render_process(argv[2]);
  int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
  if (rounds < 1) rounds = 1;
  std::string self = "/proc/self/exe";
  char exe[4096] = {};
  if (ssize_t n = readlink(self.c_str(), exe, sizeof exe - 1); n > 0) self = exe;

  char pattern[] = "/tmp/vyr_img_bench_XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const std::string dir = pattern;
  const std::string photo = dir + "/photo4000.jpg";
  const std::string source = std::string(VYR_DATA_DIR) + "/jpeg/Landscape_1.jpg";
  const std::string convert = convert_program();
  if (!shell(convert + " " + source + " -resize 4000x3000! " + dir + "/photo4000.ppm") ||
      !shell("cjpeg -dct int -baseline -quality 90 -outfile " + photo + " " + dir + "/photo4000.ppm")) {
    std::printf("could not make the 4000 x 3000 photo\n");
    shell("rm -rf " + dir);
    return 1;
  }
  const std::string peer = "djpeg -dct int -scale 3/8 " + photo + " | " + convert + " - -rotate 90 ppm:- > /dev/null";
  std::printf("whole process against whole process, best of %d rounds\n", rounds);
  std::printf("%-44s %12s %16s %8s\n", "photo", "ours (ms)", "djpeg|convert", "ratio");
  double ours = 1e30, theirs = 1e30;
  int failures = 0;
  for (int round = 0; round < rounds; ++round) {
    double a = run({self, "--render", photo});
    double b = run({"bash", "-c", "set -o pipefail; " + peer});
    failures += a < 0;
    failures += b < 0;
    if (a >= 0) ours = std::min(ours, a);
    if (b >= 0) theirs = std::min(theirs, b);
  }
  std::printf("%-44s %12.1f %16.1f %8.2f\n", "4000x3000 at 3/8, turned a quarter", ours * 1e3, theirs * 1e3,
              ours / theirs);
  vyrbench::result("photo_render_4000x3000", ours * 1e3, theirs * 1e3, "ms");
  if (failures) std::printf("%d runs failed\n", failures);
  shell("rm -rf " + dir);
  return failures ? 1 : 0;
}
