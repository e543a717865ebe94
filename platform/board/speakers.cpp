// The speakers' recording (see speakers.h).
#include "platform/board/speakers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/chip/models/audio/audio_model.h"
#include "platform/fs/boardfs.h"

namespace board {
namespace {

constexpr const char* kTarget = "/host/speakers.wav";
constexpr uint32_t kHeaderBytes = 44;
// The most PCM bytes a WAVE file holds: its RIFF size (36 + data) is a
// 32-bit word. The file is written with 64-bit offsets (this source is
// built with _FILE_OFFSET_BITS=64), so this, not 2 GiB, is where it ends.
constexpr uint64_t kMaxDataBytes = 0xFFFFFFFFull - 36;
static_assert(sizeof(off_t) == 8, "the speakers' recording needs 64-bit file offsets");

// Process-local: each process writing the file keeps a descriptor of its own.
std::string g_path;
int g_fd = -1;
pid_t g_fd_pid = 0;
bool g_full_said = false;  // the line at the format's end, once a power-on

void put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

void put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

// The WAVE header of `data` bytes of 16-bit stereo at `rate`.
void header(uint8_t* h, uint32_t rate, uint32_t data) {
  std::memcpy(h, "RIFF", 4);
  put32(h + 4, 36 + data);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  put32(h + 16, 16);
  put16(h + 20, 1);  // PCM
  put16(h + 22, 2);
  put32(h + 24, rate);
  put32(h + 28, rate * 4);
  put16(h + 32, 4);
  put16(h + 34, 16);
  std::memcpy(h + 36, "data", 4);
  put32(h + 40, data);
}

int descriptor() {
  if (g_fd >= 0 && g_fd_pid == getpid()) return g_fd;
  if (g_fd >= 0) ::close(g_fd);  // inherited through a fork: this process opens its own
  g_fd = g_path.empty() ? -1 : bfs::open(kTarget, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  struct stat st{};
  if (g_fd >= 0 &&
      (::fstat(g_fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1 || ::fcntl(g_fd, F_SETFL, 0) != 0)) {
    ::close(g_fd);
    g_fd = -1;
  }
  g_fd_pid = getpid();
  return g_fd;
}

// The target path of the numbered file n (speakers-1.wav, ...), made and
// removed beneath the board root.
std::string numbered(uint32_t n) {
  const std::string target = kTarget;
  return target.substr(0, target.rfind(".wav")) + "-" + std::to_string(n) + ".wav";
}

// Copies the recording so far (its header whole) into the first numbered
// file not yet there.
void keep_recording(int fd, uint64_t data) {
  uint32_t n = 1;
  while (bfs::exists(numbered(n).c_str())) ++n;
  const int out = bfs::open(numbered(n).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (out < 0) return;
  uint8_t bytes[65536];
  const off_t total = static_cast<off_t>(kHeaderBytes) + data;
  for (off_t at = 0; at < total;) {
    const size_t want = static_cast<size_t>(total - at < static_cast<off_t>(sizeof bytes) ? total - at : sizeof bytes);
    const ssize_t got = ::pread(fd, bytes, want, at);
    if (got <= 0 || ::write(out, bytes, static_cast<size_t>(got)) != got) break;
    at += got;
  }
  ::close(out);
}

// Runs with the audio block's lock held, so writers of all processes take turns.
void on_frames(chip::audio::Output, const uint32_t* frames, uint32_t count, uint32_t rate, void*) {
  const int fd = descriptor();
  if (fd < 0 || count == 0 || rate == 0) return;
  uint8_t h[kHeaderBytes];
  if (::pread(fd, h, kHeaderBytes, 0) != static_cast<ssize_t>(kHeaderBytes)) return;
  const uint32_t file_rate = uint32_t{h[24]} | uint32_t{h[25]} << 8 | uint32_t{h[26]} << 16 | uint32_t{h[27]} << 24;
  struct stat st{};
  if (::fstat(fd, &st) != 0) return;
  uint64_t data = st.st_size > static_cast<off_t>(kHeaderBytes) ? static_cast<uint64_t>(st.st_size) - kHeaderBytes : 0;
  if (file_rate != rate) {
    // A new rate: what the file holds is kept as the next numbered file,
    // and the file starts afresh.
    if (data > 0) keep_recording(fd, data);
    if (::ftruncate(fd, kHeaderBytes) != 0) return;
    data = 0;
  }
  if (data + 4ull * count > kMaxDataBytes) {
    // The WAVE format's end: the recording stops, and says so once.
    if (!g_full_said)
      std::fprintf(stderr, "board: %s holds the 4 GiB a WAVE file can: the speakers are no longer recorded\n", kTarget);
    g_full_said = true;
    return;
  }
  uint8_t bytes[4096];
  uint32_t done = 0;
  while (done < count) {
    const uint32_t n = count - done < sizeof bytes / 4 ? count - done : sizeof bytes / 4;
    for (uint32_t i = 0; i < n; ++i) put32(bytes + 4 * i, frames[done + i]);
    if (::pwrite(fd, bytes, 4 * n, static_cast<off_t>(kHeaderBytes + data)) != static_cast<ssize_t>(4 * n)) {
      if (!g_full_said) std::fprintf(stderr, "board: cannot write %s: %s\n", kTarget, std::strerror(errno));
      g_full_said = true;
      return;
    }
    data += 4 * n;
    done += n;
  }
  header(h, rate, static_cast<uint32_t>(data));
  if (::pwrite(fd, h, kHeaderBytes, 0) != static_cast<ssize_t>(kHeaderBytes)) return;
}

}  // namespace

int speakers_power_on() {
  // A /host the board cannot hold leaves the speakers unrecorded, and says
  // so: the set still runs.
  char host[4096];
  g_path.clear();
  g_full_said = false;
  if (bfs::resolve(kTarget, host, sizeof host) != 0) {
    std::fprintf(stderr, "board: /host leads out of the board root: the speakers are not recorded\n");
    return 0;
  }
  uint8_t h[kHeaderBytes];
  header(h, 48000, 0);
  // The file starts afresh: whatever lies there (a link, a hard link to
  // another file, a FIFO) is replaced, never written through.
  if (bfs::mkdirs("/host") != 0 || bfs::replace_file(kTarget, h, sizeof h) != 0) {
    std::fprintf(stderr, "board: cannot write %s: %s: the speakers are not recorded\n", kTarget, std::strerror(errno));
    return 0;
  }
  g_path = host;
  // The numbered files of an earlier power-on go: the first change of this
  // one keeps speakers-1.wav.
  for (uint32_t n = 1; bfs::unlink(numbered(n).c_str()) == 0; ++n) {
  }
  chip::audio::set_output_sink(chip::audio::Output::kI2sOut1, on_frames, nullptr);
  return 0;
}

void speakers_power_off() {
  chip::audio::set_output_sink(chip::audio::Output::kI2sOut1, nullptr, nullptr);
  if (g_fd >= 0 && g_fd_pid == getpid()) ::close(g_fd);
  g_fd = -1;
}

std::string speakers_file() { return g_path; }

}  // namespace board
