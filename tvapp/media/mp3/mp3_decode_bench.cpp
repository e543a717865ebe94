// Benchmark: decodes the MPEG audio conformance streams to interleaved
// 16-bit PCM with our decoder, and runs `mpg123 -s` over the same files
// (one process, output discarded), in one run; prints both times and their
// ratio. Each side's time is the best of several rounds.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tvapp/media/mp3/mp3_input.h"
#include "tvapp/media/mp3/mpeg_audio.h"

extern char** environ;

namespace {

const char* const kStreams[] = {
    "l1-fl1",      "l1-fl2",      "l1-fl3",      "l1-fl4",          "l1-fl5",       "l1-fl6",
    "l1-fl7",      "l1-fl8",      "l2-fl10",     "l2-fl11",         "l2-fl12",      "l2-fl13",
    "l2-fl14",     "l2-fl15",     "l2-fl16",     "l2-test32",       "l3-compl",     "l3-he_32khz",
    "l3-he_44khz", "l3-he_free",  "l3-he_mode",  "l3-hecommon",     "l3-si",        "l3-si_block",
    "l3-si_huff",  "l3-sin1k0db", "l3-test46",   "M2L3_bitrate_16_all", "M2L3_bitrate_24_all",
    "M2L3_compl24", "M2L3_noise",
};
constexpr int kRounds = 7;

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Decodes one file; answers the sample frames produced and folds the PCM
// into a checksum so that nothing is optimised away.
uint64_t decode(MpegAudioContext* ctx, const std::string& path, uint32_t* checksum) {
  ctx->file = std::fopen(path.c_str(), "rb");
  if (!ctx->file) return 0;
  mpa_Reset(ctx);
  uint64_t frames = 0;
  while (ctx->end_code == kMpaEndNone) {
    mp3_ReadInput(ctx);
    if (mpa_ParseFrame(ctx) != 0) continue;
    while (ctx->frame_ready) {
      int n = mpa_DecodeUnit(ctx);
      if (n == 0) break;
      frames += static_cast<uint64_t>(n);
      *checksum = *checksum * 31 + static_cast<uint16_t>(ctx->output[n]);
    }
  }
  std::fclose(ctx->file);
  ctx->file = nullptr;
  return frames;
}

// Runs mpg123 -q -s over the files with its output discarded; the wall time,
// or a negative value when it cannot run.
double run_mpg123(const std::vector<std::string>& files) {
  std::vector<char*> argv;
  std::string prog = "mpg123", q = "-q", s = "-s";
  argv.push_back(prog.data());
  argv.push_back(q.data());
  argv.push_back(s.data());
  std::vector<std::string> copies(files);
  for (std::string& f : copies) argv.push_back(f.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  auto t0 = std::chrono::steady_clock::now();
  pid_t pid;
  int rc = posix_spawnp(&pid, "mpg123", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  double t = seconds_since(t0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? t : -1;
}

}  // namespace

int main() {
  std::string dir = std::string(VYR_DATA_DIR) + "/mpeg-audio/vectors/";
  std::vector<std::string> files;
  for (const char* s : kStreams) files.push_back(dir + s + ".bit");

  auto ctx = std::make_unique<MpegAudioContext>();
  std::memset(ctx.get(), 0, sizeof *ctx);
  double ours = 1e9, peer = 1e9;
  uint64_t samples = 0;
  uint32_t checksum = 0;
  for (int round = 0; round < kRounds; ++round) {
    auto t0 = std::chrono::steady_clock::now();
    samples = 0;
    for (const std::string& f : files) samples += decode(ctx.get(), f, &checksum);
    double t = seconds_since(t0);
    if (t < ours) ours = t;
    double m = run_mpg123(files);
    if (m < 0) {
      std::fprintf(stderr, "mpg123 could not be run\n");
      return 1;
    }
    if (m < peer) peer = m;
  }
  std::printf("MPEG audio conformance set: %zu files, %llu sample frames (checksum %08x)\n", files.size(),
              static_cast<unsigned long long>(samples), checksum);
  std::printf("  our decoder (fixed point, 16-bit PCM): %8.2f ms\n", ours * 1000);
  std::printf("  mpg123 -s (one process, best of %d):    %8.2f ms\n", kRounds, peer * 1000);
  std::printf("  ratio ours / mpg123: %.2f (%s)\n", ours / peer, ours <= peer ? "at least as fast" : "slower");
  return 0;
}
