// Benchmark of the MPEG audio decoder beside mpg123 and ffmpeg, whole
// process against whole process: a 5-minute 192 kbit/s stereo MP3 made by
// lame (from sox's sweep and noise, the same on every run, in a scratch
// folder) is decoded to interleaved 16-bit PCM on standard output, discarded,
// by this program started as its own process (`--decode FILE`), by
// `mpg123 -q -s` and by `ffmpeg -threads 1 ... -f s16le -`. Each time is the
// best of the rounds; the ratios to both peers are printed, and the sample
// counts the three give.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tvapp/media/mp3/mp3_input.h"
#include "tvapp/media/mp3/mpeg_audio.h"
#include "platform/testing/bench_result.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// The decoding process: the file to standard output.
int decode_process(const char* path) {
  auto ctx = std::make_unique<MpegAudioContext>();
  std::memset(ctx.get(), 0, sizeof *ctx);
  ctx->file = std::fopen(path, "rb");
  if (!ctx->file) return 1;
  mpa_Reset(ctx.get());
  static char out_buffer[1 << 16];
  std::setvbuf(stdout, out_buffer, _IOFBF, sizeof out_buffer);
  while (ctx->end_code == kMpaEndNone) {
    mp3_ReadInput(ctx.get());
    if (mpa_ParseFrame(ctx.get()) != 0) continue;
    while (ctx->frame_ready) {
      int n = mpa_DecodeUnit(ctx.get());
      if (n == 0) break;
      std::fwrite(ctx->output, sizeof(int16_t), 2 * static_cast<size_t>(n), stdout);
    }
  }
  std::fclose(ctx->file);
  return std::fflush(stdout) == 0 ? 0 : 1;
}

// Runs a process with standard output to `out` (a file, or /dev/null);
// answers its wall time, or -1 when it fails.
double run(const std::vector<std::string>& args, const std::string& out = "/dev/null") {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  Clock::time_point t0 = Clock::now();
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  double t = seconds_since(t0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? t : -1;
}

long file_size(const std::string& path) {
  struct stat st{};
  return stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--decode") == 0) return decode_process(argv[2]);
  int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
  if (rounds < 1) rounds = 1;
  std::string self = "/proc/self/exe";
  char exe[4096] = {};
  if (ssize_t n = readlink(self.c_str(), exe, sizeof exe - 1); n > 0) self = exe;

  char folder[] = "/tmp/mp3_decode_bench.XXXXXX";
  if (!mkdtemp(folder)) return 1;
  std::string dir = folder, wav = dir + "/in.wav", mp3 = dir + "/five-minutes.mp3";
  int status = 0;
  if (run({"sox", "-R", "-q", "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "300", "sine", "100-8000",
           "pinknoise", "gain", "-10"}) < 0 ||
      run({"lame", "--quiet", "-b", "192", wav, mp3}) < 0) {
    std::fprintf(stderr, "sox or lame failed\n");
    status = 1;
  } else {
    const std::vector<std::string> ours = {self, "--decode", mp3};
    const std::vector<std::string> mpg123 = {"mpg123", "-q", "-s", mp3};
    const std::vector<std::string> ffmpeg = {
        "ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-threads", "1", "-i", mp3, "-f", "s16le", "-"};
    // Sample counts first, from the outputs written once.
    long counts[3] = {};
    const std::vector<std::string>* sides[3] = {&ours, &mpg123, &ffmpeg};
    for (int i = 0; i < 3; ++i) {
      std::string out = dir + "/out.raw";
      if (run(*sides[i], out) < 0) status = 1;
      counts[i] = file_size(out) / 4;
      std::remove(out.c_str());
    }
    double best[3] = {1e30, 1e30, 1e30};
    for (int round = 0; round < rounds; ++round)
      for (int i = 0; i < 3; ++i) {
        double t = run(*sides[i]);
        if (t < 0) status = 1;
        best[i] = std::min(best[i], t);
      }
    std::printf("5-minute 192 kbit/s stereo MP3 by lame to 16-bit PCM, whole process, best of %d rounds\n", rounds);
    std::printf("  ours:                 %8.1f ms, %ld sample frames\n", best[0] * 1e3, counts[0]);
    std::printf("  mpg123 -q -s:         %8.1f ms, %ld sample frames\n", best[1] * 1e3, counts[1]);
    std::printf("  ffmpeg -threads 1:    %8.1f ms, %ld sample frames\n", best[2] * 1e3, counts[2]);
    std::printf("  ratio ours / mpg123:  %.2f\n", best[0] / best[1]);
    std::printf("  ratio ours / ffmpeg:  %.2f\n", best[0] / best[2]);
    vyrbench::result("mp3_decode_vs_mpg123", best[0] * 1e3, best[1] * 1e3, "ms");
    vyrbench::result("mp3_decode_vs_ffmpeg", best[0] * 1e3, best[2] * 1e3, "ms");
    if (counts[0] != counts[1]) std::printf("  sample counts differ from mpg123's\n");
  }
  std::remove(wav.c_str());
  std::remove(mp3.c_str());
  rmdir(folder);
  return status;
}
