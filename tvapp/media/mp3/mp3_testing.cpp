/*
 * Feeds MPEG audio files through the decoder and gathers everything it puts out, so that tests can
 * check frames, units and samples. Around that sit helpers to patch and read bit fields, load
 * reference samples, measure differences, and build songs with command line encoders. Songs come
 * in two steps: every_kind only composes names and shell commands, and make_songs runs them in a
 * folder after making the source waves they name. A separate part runs a call on its own thread
 * while the calling thread steps the clock, holding each step back until the process's other
 * threads have had a turn.
 */
#include "tvapp/media/mp3/mp3_testing.h"

#include <gtest/gtest.h>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <thread>

#include "platform/clock/clock.h"
#include "platform/testing/wait.h"
#include "tvapp/media/mp3/mp3_input.h"

namespace mp3test {

std::string vectors_dir() { return std::string(VYR_DATA_DIR) + "/mpeg-audio/vectors"; }
std::string tables_dir() { return std::string(VYR_DATA_DIR) + "/mpeg-audio/tables"; }
std::string vector_path(const std::string& name) { return vectors_dir() + "/" + name; }

std::unique_ptr<MpegAudioContext> new_context() {
  auto ctx = std::make_unique<MpegAudioContext>();
  // The context is wiped as raw bytes, so it must stay a plain struct; a member with a constructor
  // of its own would be destroyed by this.
  std::memset(ctx.get(), 0, sizeof *ctx);
  mpa_Reset(ctx.get());
  return ctx;
}

namespace {

// The other threads of this process as the clock's steps find them. A
// thread is behind while it is ready to run and has had no processor since
// the look before: one just started that has not yet run, or one the host
// put aside in the middle of its work. A thread that waits for the clock by
// spinning runs at every look and is never behind.
class Pace {
 public:
  explicit Pace(pid_t self) : self_(self) {}

  // Whether no thread is behind; the run times seen count for the next look.
  bool caught_up() {
    DIR* tasks = ::opendir("/proc/self/task");
    // Without a task list the steps go on unpaced instead of waiting for the wall bound.
    if (!tasks) return true;
    std::map<pid_t, uint64_t> now;
    bool behind = false;
    while (dirent* e = ::readdir(tasks)) {
      const pid_t tid = static_cast<pid_t>(std::atoi(e->d_name));
      // atoi turns "." and ".." into 0, which drops them here along with the thread that does the
      // looking.
      if (tid <= 0 || tid == self_) continue;
      uint64_t ran = 0;
      if (!run_time(tid, &ran)) continue;  // ended, or the host does not say
      now[tid] = ran;
      const auto before = seen_.find(tid);
      // A thread not seen before is measured against 0. Seen at 70000 ns and still at 70000, a
      // ready thread is behind; at 90000 it has run, and if it sleeps at 70000 it is waiting and
      // does not count.
      if (ready(tid) && ran == (before == seen_.end() ? 0 : before->second)) behind = true;
    }
    ::closedir(tasks);
    // Swapping the whole map also forgets the threads that have ended.
    seen_.swap(now);
    return !behind;
  }

 private:
  static bool read_text(pid_t tid, const char* file, char* text, size_t size) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/task/%d/%s", static_cast<int>(tid), file);
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    // One byte is kept back for the terminator, so text[n] stays inside the buffer even when the
    // read fills it.
    const ssize_t n = ::read(fd, text, size - 1);
    ::close(fd);
    if (n <= 0) return false;
    text[n] = 0;
    return true;
  }
  // Nanoseconds the thread has spent on a processor.
  static bool run_time(pid_t tid, uint64_t* ns) {
    char text[128];
    if (!read_text(tid, "schedstat", text, sizeof text)) return false;
    *ns = std::strtoull(text, nullptr, 10);
    return true;
  }
  static bool ready(pid_t tid) {
    char text[512];
    if (!read_text(tid, "stat", text, sizeof text)) return false;
    // The thread's name stands in parentheses before the state and may hold spaces or a ')'
    // itself. Searching from the end finds the right one: "412 (a) b) R 1" gives 'R'.
    const char* close = std::strrchr(text, ')');
    return close && close[1] == ' ' && close[2] == 'R';
  }

  pid_t self_;
  std::map<pid_t, uint64_t> seen_;
};

}  // namespace

void call_on_stepped_clock(const std::function<void()>& f) {
  std::atomic<bool> done{false};
  std::thread t([&] {
    f();
    done = true;
  });
  // The call's waits on the clock are bounded (the chip's open gives each
  // thread it starts a second to report in), and a loaded host may leave a
  // thread it started unrun for longer than a thousand quick steps take. A
  // step is taken only once every thread ready to run has run since the
  // last, so the clock moves no faster than the slowest of them. Past the
  // wall bound the clock moves on regardless, so that a call that never
  // returns cannot hang the test.
  Pace pace(static_cast<pid_t>(::gettid()));
  // The first look only sets the run times that the next one compares with, so its answer is
  // dropped.
  pace.caught_up();
  vyrtest::WallBound bound("every thread ready to run to run between the clock's steps");
  for (int i = 0; i < 200000 && !done; ++i) {
    while (!done && !pace.caught_up() && !bound.passed()) {
      // 20 microseconds of sleep give up the processor, which a thread that is behind may need.
      timespec nap{0, 20000};
      ::nanosleep(&nap, nullptr);
    }
    // The wait above also ends when the call finishes; the clock is then left where it is.
    if (done) break;
    pc::advance(1000000);
  }
  EXPECT_FALSE(bound.over()) << "a thread ready to run was left unrun between the clock's steps";
  t.join();
}

// A file that cannot be opened gives an empty result with ok false. Otherwise ok means that the
// decoder reported an end or that max_units was reached. frame_units holds the index of each
// frame's first unit: with three units a frame it reads 0, 3, 6.
Decoded decode_file(const std::string& path, size_t max_units) {
  Decoded d;
  auto ctx = new_context();
  ctx->file = std::fopen(path.c_str(), "rb");
  if (!ctx->file) return d;
  // This second reset must leave ctx->file as set, since the fclose calls below use it.
  mpa_Reset(ctx.get());
  // Every call either decodes, reads or ends; the bound only guards the test.
  for (long guard = 0; ctx->end_code == kMpaEndNone && guard < 50000000; ++guard) {
    mp3_ReadInput(ctx.get());
    // A nonzero result means no frame was parsed this time, so the loop goes back to read more
    // input.
    if (mpa_ParseFrame(ctx.get()) != 0) continue;
    d.frames++;
    d.frame_starts.push_back(ctx->frame_start);
    d.frame_units.push_back(d.units.size());
    while (ctx->frame_ready) {
      int n = mpa_DecodeUnit(ctx.get());
      if (n == 0) break;
      int ch = ctx->unit_channels;
      d.units.push_back({ch, n});
      // Both q31 channels are filled even for mono, where the second repeats the first, so they
      // stay equally long and unit_range works on either.
      for (int c = 0; c < 2; ++c) {
        const int32_t* s = mpa_UnitSamples(ctx.get(), c < ch ? c : 0);
        d.q31[c].insert(d.q31[c].end(), s, s + n);
      }
      d.pcm.insert(d.pcm.end(), ctx->output, ctx->output + 2 * n);
      // The check follows the append, so at least one unit is kept even for a limit of 0. On this
      // path search_bytes is not filled in.
      if (d.units.size() >= max_units) {
        std::fclose(ctx->file);
        d.end_code = ctx->end_code;
        d.ok = true;
        return d;
      }
    }
  }
  d.end_code = ctx->end_code;
  d.search_bytes = ctx->search_bytes;
  d.ok = ctx->end_code != kMpaEndNone;
  std::fclose(ctx->file);
  return d;
}

// The scratch folder outlives the decode, which has closed the file by the time the destructor
// removes it.
Decoded decode_bytes(const std::vector<uint8_t>& bytes) {
  ScratchDir dir;
  write_file(dir.file("in.bit"), bytes);
  return decode_file(dir.file("in.bit"));
}

// Bits count from the top of each byte, and the value's highest bit goes first. Writing 1011 at
// bit 6 makes the last two bits of byte 0 "10" and the first two of byte 1 "11"; the neighbours
// keep their values. The bytes must already reach past the last bit, and n may be at most 32.
void set_bits(std::vector<uint8_t>& bytes, size_t bit_pos, int n, uint32_t value) {
  for (int i = 0; i < n; ++i) {
    size_t p = bit_pos + static_cast<size_t>(i);
    uint8_t m = static_cast<uint8_t>(0x80 >> (p & 7));
    if ((value >> (n - 1 - i)) & 1) bytes[p >> 3] |= m;
    else bytes[p >> 3] &= static_cast<uint8_t>(~m);
  }
}

// Reads in the same order as set_bits: bytes 02 C0 at bit 6 with n 4 give 1011, which is 11.
uint32_t get_bits(const std::vector<uint8_t>& bytes, size_t bit_pos, int n) {
  uint32_t v = 0;
  for (int i = 0; i < n; ++i) {
    size_t p = bit_pos + static_cast<size_t>(i);
    v = v << 1 | ((bytes[p >> 3] >> (7 - (p & 7))) & 1);
  }
  return v;
}

// Takes units from up to but not including to. With units of 384 samples, from 1 and to 3 give
// samples 384 to 1151. A to past the end stops at the last unit, and a from at or beyond to gives
// nothing.
std::vector<int32_t> unit_range(const Decoded& d, int channel, size_t from, size_t to) {
  size_t a = 0, b = 0;
  for (size_t u = 0; u < d.units.size() && u < to; ++u) {
    if (u < from) a += static_cast<size_t>(d.units[u].samples);
    b += static_cast<size_t>(d.units[u].samples);
  }
  return std::vector<int32_t>(d.q31[channel].begin() + static_cast<long>(a),
                              d.q31[channel].begin() + static_cast<long>(b));
}

// pcm holds two values per sample, hence the doubling: with units of 384, unit 2 covers values
// 1536 to 2303. A unit that was never decoded counts as not silent, so a missing unit cannot pass
// for silence.
bool silent(const Decoded& d, size_t unit) {
  size_t from = 0;
  for (size_t u = 0; u < unit && u < d.units.size(); ++u) from += static_cast<size_t>(d.units[u].samples);
  if (unit >= d.units.size()) return false;
  for (size_t i = 2 * from; i < 2 * (from + static_cast<size_t>(d.units[unit].samples)); ++i)
    if (d.pcm[i] != 0) return false;
  return true;
}

// A file that cannot be opened looks the same as an empty one.
std::vector<uint8_t> read_file(const std::string& path) {
  std::vector<uint8_t> v;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return v;
  uint8_t buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) v.insert(v.end(), buf, buf + n);
  std::fclose(f);
  return v;
}

void write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

std::vector<int16_t> read_pcm16(const std::string& path) {
  std::vector<uint8_t> b = read_file(path);
  std::vector<int16_t> v(b.size() / 2);
  // Low byte first whatever the host's order: 34 FE becomes 0xFE34, or -460. An odd last byte is
  // dropped.
  for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<int16_t>(b[2 * i] | b[2 * i + 1] << 8);
  return v;
}

std::vector<float> read_f32(const std::string& path) {
  std::vector<uint8_t> b = read_file(path);
  std::vector<float> v(b.size() / 4);
  // Unlike read_pcm16, this takes the floats in the host's own byte order.
  std::memcpy(v.data(), b.data(), v.size() * 4);
  return v;
}

int16_t round16(int32_t q31) {
  // Adding half a step before the shift rounds halves upward: 32768 gives 1, 32767 and -32768 give
  // 0. The sum needs 64 bits, because the largest input would overflow 32. That input comes to
  // 32768 and is clamped; the smallest comes to -32768 and fits.
  int64_t v = (static_cast<int64_t>(q31) + 32768) >> 16;
  if (v > 32767) v = 32767;
  return static_cast<int16_t>(v);
}

// Only the common length is compared, so check count as well: a short or empty result can still
// show a small rms. Differences of 3 and -4 give a max of 4 and an rms of about 3.54.
Accuracy compare(const std::vector<double>& ours, const std::vector<double>& reference) {
  Accuracy a;
  a.count = ours.size() < reference.size() ? ours.size() : reference.size();
  double sum = 0;
  for (size_t i = 0; i < a.count; ++i) {
    double d = ours[i] - reference[i];
    sum += d * d;
    if (std::fabs(d) > a.max) a.max = std::fabs(d);
  }
  a.rms = a.count ? std::sqrt(sum / static_cast<double>(a.count)) : 0;
  return a;
}

ScratchDir::ScratchDir() {
  char tmpl[] = "/tmp/vyr-mp3-XXXXXX";
  char* p = mkdtemp(tmpl);
  path_ = p ? p : "/tmp";
}
ScratchDir::~ScratchDir() {
  std::error_code ec;
  // When mkdtemp failed, path_ is the shared /tmp, which must not be deleted. The error code keeps
  // a failed removal from throwing out of the destructor.
  if (path_ != "/tmp") std::filesystem::remove_all(path_, ec);
}

// The commands use bare file names and must run inside the song folder. Their
// src-rate-channels.wav names have to match the ones make_songs builds.
std::vector<SongKind> every_kind() {
  std::vector<SongKind> songs;
  const uint32_t layer3_rates[] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};
  for (uint32_t rate : layer3_rates) {
    const std::string r = std::to_string(rate);
    char khz[16];
    // lame takes kilohertz, and %g drops trailing zeros: 44100 becomes "44.1" and 8000 becomes
    // "8".
    std::snprintf(khz, sizeof khz, "%g", rate / 1000.0);
    // lame keeps the source's rate (it would resample a low bit rate's).
    const std::string lame = std::string("lame --quiet --resample ") + khz + " ";
    const std::string kbps = rate < 16000 ? "32" : rate < 32000 ? "64" : "128";
    songs.push_back({"l3-" + r + "-stereo-cbr.mp3",
                     lame + "-t -b " + kbps + " src-" + r + "-2.wav l3-" + r + "-stereo-cbr.mp3", rate, 2});
    songs.push_back(
        {"l3-" + r + "-mono-vbr.mp3", lame + "-V 5 src-" + r + "-1.wav l3-" + r + "-mono-vbr.mp3", rate, 1});
  }
  struct Layer2 {
    uint32_t rate;
    int channels;
  };
  for (const Layer2& l :
       {Layer2{32000, 1}, Layer2{44100, 2}, Layer2{48000, 1}, Layer2{16000, 2}, Layer2{22050, 1}, Layer2{24000, 2}}) {
    const std::string r = std::to_string(l.rate), c = std::to_string(l.channels);
    const std::string name = "l2-" + r + (l.channels == 1 ? "-mono" : "-stereo") + ".mp3";
    songs.push_back({name,
                     "twolame --quiet -m " + std::string(l.channels == 1 ? "m" : "j") + " -b " +
                         (l.channels == 1 ? "64" : "128") + " src-" + r + "-" + c + ".wav " + name,
                     l.rate, l.channels});
  }
  songs.push_back({"l2-ffmpeg-44100-stereo.mp3",
                   "ffmpeg -v error -i src-44100-2.wav -c:a mp2 -b:a 160k -f mp2 l2-ffmpeg-44100-stereo.mp3", 44100,
                   2});
  songs.push_back({"l2-ffmpeg-24000-mono.mp3",
                   "ffmpeg -v error -i src-24000-1.wav -c:a mp2 -b:a 48k -f mp2 l2-ffmpeg-24000-mono.mp3", 24000, 1});
  struct Layer1 {
    const char* vector;
    uint32_t rate;
    int channels;
  };
  for (const Layer1& l :
       {Layer1{"l1-fl4.bit", 32000, 1}, Layer1{"l1-fl6.bit", 44100, 2}, Layer1{"l1-fl3.bit", 48000, 2}}) {
    const std::string name = "l1-" + std::to_string(l.rate) + (l.channels == 1 ? "-mono" : "-stereo") + ".mp3";
    // The copy runs after a cd into the song folder, so VYR_DATA_DIR must be an absolute path.
    songs.push_back({name, "cp '" + vector_path(l.vector) + "' " + name, l.rate, l.channels});
  }
  return songs;
}

bool make_songs(const std::string& folder, const std::vector<SongKind>& songs) {
  const std::string cd = "cd '" + folder + "' && ";
  for (const SongKind& s : songs) {
    const std::string source = "src-" + std::to_string(s.rate) + "-" + std::to_string(s.channels) + ".wav";
    // Songs of equal rate and channel count share one source, made on first need. sox's -R keeps
    // the noise the same from run to run.
    if (!std::filesystem::exists(folder + "/" + source) &&
        !run(cd + "sox -R -q -n -r " + std::to_string(s.rate) + " -c " + std::to_string(s.channels) + " -b 16 " +
             source + " synth 0.7 sine 200-3000 pinknoise gain -12")) {
      return false;
    }
    if (!run(cd + s.command)) return false;
  }
  return true;
}

// Mono is doubled, so the result is interleaved stereo either way. Empty means the wave was not
// usable; rate is written once a format chunk is found, even if the result is then empty.
std::vector<int16_t> read_wav_stereo(const std::string& path, uint32_t* rate) {
  const std::vector<uint8_t> b = read_file(path);
  auto u16 = [&](size_t at) { return static_cast<uint32_t>(b[at] | b[at + 1] << 8); };
  auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
  if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0) return {};
  uint32_t channels = 0, bits = 0;
  for (size_t at = 12; at + 8 <= b.size();) {
    const uint32_t size = u32(at + 4);
    // The 24 bytes are the chunk's 8-byte header and the 16 of format fields read below.
    if (std::memcmp(b.data() + at, "fmt ", 4) == 0 && at + 24 <= b.size()) {
      channels = u16(at + 10);
      *rate = u32(at + 12);
      bits = u16(at + 22);
    } else if (std::memcmp(b.data() + at, "data", 4) == 0) {
      // The format chunk must come before the data; otherwise bits is still 0 and the file is
      // refused.
      if (bits != 16 || (channels != 1 && channels != 2)) return {};
      // A size larger than the file is cut to what is there: in 1044 bytes with the data chunk at
      // 36, 1000 remain, or 250 stereo samples.
      const size_t bytes = std::min<size_t>(size, b.size() - at - 8);
      const size_t n = bytes / (2 * channels);
      std::vector<int16_t> pcm(2 * n);
      for (size_t i = 0; i < n; ++i) {
        for (uint32_t c = 0; c < 2; ++c) {
          const size_t from = at + 8 + 2 * (channels * i + (channels == 2 ? c : 0));
          pcm[2 * i + c] = static_cast<int16_t>(u16(from));
        }
      }
      return pcm;
    }
    // Chunks are padded to an even length, so one of 5 bytes moves the position by 14.
    at += 8 + size + (size & 1);
  }
  return {};
}

// The path goes into the command in single quotes and so must not contain one. The wave is written
// beside the input and removed after reading.
std::vector<int16_t> mpg123_decode(const std::string& path, uint32_t* rate) {
  const std::string wav = path + ".mpg123.wav";
  if (!run("mpg123 -q -w '" + wav + "' '" + path + "'")) return {};
  std::vector<int16_t> pcm = read_wav_stereo(wav, rate);
  std::remove(wav.c_str());
  return pcm;
}

bool run(const std::string& command) { return std::system(command.c_str()) == 0; }

// Collects standard output only and drops the exit status, so a command that failed and one that
// printed nothing can look alike.
std::string output_of(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

}  // namespace mp3test
