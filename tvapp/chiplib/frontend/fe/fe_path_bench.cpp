// Benchmark: the digital path from the tuned channel's packets to the
// delivered sections and PES bytes, against ffmpeg remuxing the same file
// to nowhere (ffmpeg -i FILE -map 0 -c copy -f null -), in one run, whole
// process against whole process.
//
// The test stream is looped in a scratch folder: 20 copies for the runs at
// real time's multiples, 200 copies (about 190 MB) for the margin. Each side
// runs as its own process on the stream once and on the long loop (each the
// median of five runs): the difference of their CPU times (user and system)
// over the difference of their packets is the cost of one more packet at
// the margin, without either side's start-up; on so long a loop a loaded
// host's noise stays well below the margin, and a margin that is not
// positive fails the benchmark. Our process (`--feed FILE
// SPEED`) tunes the front end to the file's source and locks; then the
// manual clock moves the stream's length at once (SPEED 0: the feeder's
// pacing holds no packet back and the path runs as fast as it can) or at
// SPEED times real time; the player hands the path its packets in the
// real-time player's blocks (tsp_packet_model.h). The margin is measured
// twice: with both processes free to run on every processor of the host,
// and with each held to one processor, the same for both, as the set's
// one CPU runs them (the host kernel's CPU lock stands for that processor).
// On one processor a hand-off between the player and the interrupt
// retrieval thread is a thread switch; free, it can also wake an idle
// processor, which a many-core host charges to both threads. Every section
// the four section filters should deliver (95 a copy) is accounted for:
// delivered whole, reported with the hardware's error, or lost: as fast as
// it goes (free and on one processor), at real time (the stream once), at
// 10 and at 100 times real time (the looped stream). The goal:
// at most 0.4 us a packet at the margin, at most 2.5 times ffmpeg's, and
// no section lost at any speed.
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <utility>
#include <vector>
#include <iterator>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <thread>

#include "hwaccess/testing/test_machine.h"
#include "platform/chip/models/frontend/rf_model.h"
#include "platform/chip/models/transport/tsp_packet_model.h"
#include "platform/clock/clock.h"
#include "platform/testing/standin.h"
#include "tvapp/chiplib/core/vyrcore_init.h"
#include "tvapp/chiplib/frontend/fe/fe_path_testing.h"
#include "tvapp/chiplib/os/os_device.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "platform/testing/bench_result.h"

namespace {
uint64_t g_stamp = 0;
}
VYR_STANDIN(uint64_t, FwHkdReadTimestamp, (HwlProcessContext*)) { return g_stamp += 810; }

namespace {

constexpr double kVsbBitsPerSecond = 19.39e6;
std::atomic<bool> g_clock_follows{true};

// Until the front end locks, the status thread's sleeps move the clock;
// then it idles (a look at the front end every 20 ms of the host's time):
// its looks are no part of the transport path, whose time is measured.
void sleeper(uint32_t us) {
  if (g_clock_follows) pc::advance(static_cast<uint64_t>(us) * 1000u);
  std::this_thread::sleep_for(std::chrono::microseconds(g_clock_follows ? 20 : 20000));
}

// The processor both sides run on when they are held to one (-1: free).
int g_one_processor = -1;

// Called in a forked child before it runs its side: holds it to the one
// processor when asked.
void hold_to_one_processor(bool one) {
  if (!one || g_one_processor < 0) return;
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(g_one_processor, &set);
  sched_setaffinity(0, sizeof set, &set);
}

// The first processor this process may run on, or -1.
int first_processor() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return -1;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &set)) return cpu;
  }
  return -1;
}

double process_cpu_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// ffmpeg's CPU time (user + system) for one remux of the file, or -1.
double ffmpeg_cpu_seconds(const std::string& file, bool one) {
  const pid_t pid = fork();
  if (pid == 0) {
    hold_to_one_processor(one);
    execlp("ffmpeg", "ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-i", file.c_str(), "-map", "0", "-c",
           "copy", "-f", "null", "-", static_cast<char*>(nullptr));
    _exit(127);
  }
  if (pid < 0) return -1;
  int status = 0;
  rusage ru{};
  if (wait4(pid, &status, 0, &ru) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
         static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) * 1e-6;
}

int feed_process(const std::string& file, double speed) {
  VyrCore_HostSetSleeper(sleeper);
  vyrtest::MachineOptions o;
  o.manual_clock = true;
  o.tspf_microcode = VYR_TSPF_MICROCODE;
  auto machine = std::make_unique<vyrtest::TestMachine>(o);
  if (!machine->ok() || machine->load_result() != 0) {
    std::fprintf(stderr, "the host machine did not start\n");
    return 1;
  }
  // The player hands the engine its packets in blocks, as the set's
  // real-time player does: a block of every packet due in its window.
  chip::tsp_packet::set_window(chip::tsp_packet::kWindowNs);
  fepath::Rig rig;
  std::string why;
  chip::rf::RfSource s = {};
  s.frequency_hz = 57000000;
  s.format = 2;
  std::snprintf(s.ts_file, sizeof s.ts_file, "%s", file.c_str());
  s.snr_tenths_db = 300;
  s.agc = 0x4000;
  chip::rf::add_source(s);
  int status = 0;
  if (rig.open(&why) != 0 || rig.tune(57000, &why) != 0) {
    std::fprintf(stderr, "set-up failed: %s\n", why.c_str());
    status = 1;
  } else if (!rig.wait_events(2) || rig.events().back() != 4) {
    std::fprintf(stderr, "no lock\n");
    status = 1;
  } else {
    g_clock_follows = false;  // the status thread idles; the clock moves below only
    const uint32_t packets = chip::tsp_packet::packet_count(chip::tsp_packet::kPortB);
    const uint64_t first = chip::tsp_packet::due_ns(chip::tsp_packet::kPortB, 0),
                   last = chip::tsp_packet::due_ns(chip::tsp_packet::kPortB, packets - 1);
    const double stream_seconds = static_cast<double>(last - first) * 1e-9;
    size_t pes = 0;
    const double cpu0 = process_cpu_seconds();
    const auto wall0 = std::chrono::steady_clock::now();
    if (speed <= 0) {
      pc::advance(static_cast<uint64_t>((stream_seconds + 1.0) * 1e9));
    }
    // The clock moves at the speed asked for.
    uint64_t moved = 0;
    const auto end_by = std::chrono::steady_clock::now() + std::chrono::seconds(600);
    uint32_t settled = 0, last_count = 0;
    auto last_change = std::chrono::steady_clock::now();
    double cpu_done = 0;  // when every packet had played and the last section had come
    while (std::chrono::steady_clock::now() < end_by) {
      const bool all_played = chip::tsp_packet::packets_played(chip::tsp_packet::kPortB) >= packets;
      if (speed > 0 && !all_played) {
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
        const uint64_t due = static_cast<uint64_t>(wall * speed * 1e9);
        if (due > moved) {
          pc::advance(due - moved);
          moved = due;
        }
      }
      if (all_played) {
        // Sections go out on the interrupt queue's thread: wait until none
        // has come for a while, 500 looks and a second (on a loaded machine
        // that thread can wait its turn longer than 500 looks take, and the
        // sections still to come were counted lost). The path's time ends
        // with the last section; the looks after it are the benchmark's.
        const uint32_t count = rig.section_count();
        const auto now = std::chrono::steady_clock::now();
        if (count != last_count || cpu_done == 0) {
          last_change = now;
          cpu_done = process_cpu_seconds();
        }
        settled = count == last_count ? settled + 1 : 0;
        last_count = count;
        if (settled >= 500 && now - last_change >= std::chrono::seconds(1)) break;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    const double ours = (cpu_done != 0 ? cpu_done : process_cpu_seconds()) - cpu0;
    // What the FIFOs took (nothing reads them during the run: a longer
    // stream than their room fills them).
    pes = fepath::Rig::drain(rig.video()).size() + fepath::Rig::drain(rig.audio()).size();
    // Every section of the stream counts, also one delivered while the front
    // end locked (the stream plays from the lock on, before the timed run).
    const uint32_t got = rig.section_count();
    const uint32_t errors = rig.section_errors();
    // One line for the parent: packets, stream seconds, CPU seconds,
    // sections reported, of them with the error, PES bytes read.
    std::printf("%u %.6f %.6f %u %u %zu\n", packets, stream_seconds, ours, got, errors, pes);
  }
  rig.close();
  chip::tsp_packet::stop();
  while (HwlProcessContextTable[0]) HwlClose(HwlProcessContextTable[0]);
  VyrCore_Terminate();
  Os_Initialize(0);
  VyrCore_HostForgetCore();
  VyrCore_HostSetSleeper(nullptr);
  machine.reset();
  return status;
}

struct Feed {
  bool ok = false;
  uint32_t packets = 0, sections = 0, errors = 0;
  double stream_seconds = 0, cpu = 0;
  size_t pes = 0;
};

// Runs this program as its own process on a file; its CPU time is its own
// report (the time the path ran, the machine's start-up left out).
Feed run_feed(const std::string& self, const std::string& file, double speed, bool one = false) {
  Feed f;
  int out[2];
  if (pipe(out) != 0) return f;
  const std::string speed_text = std::to_string(speed);
  const pid_t pid = fork();
  if (pid == 0) {
    hold_to_one_processor(one);
    dup2(out[1], 1);
    close(out[0]);
    close(out[1]);
    execl(self.c_str(), self.c_str(), "--feed", file.c_str(), speed_text.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  std::string text;
  char buffer[256];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  // The report is the last line (the machine prints its start-up before).
  while (!text.empty() && text.back() == '\n') text.pop_back();
  const size_t line = text.rfind('\n');
  if (line != std::string::npos) text.erase(0, line + 1);
  f.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
         std::sscanf(text.c_str(), "%u %lf %lf %u %u %zu", &f.packets, &f.stream_seconds, &f.cpu, &f.sections,
                     &f.errors, &f.pes) == 6;
  return f;
}

constexpr int kRounds = 5;

// kRounds runs as fast as it goes: the median CPU time, and the sections of
// the worst run, so that a section lost in any run is reported.
Feed median_run(const std::string& self, const std::string& file, bool one) {
  Feed worst = run_feed(self, file, 0, one);
  std::vector<double> cpu{worst.cpu};
  for (int round = 1; round < kRounds && worst.ok; ++round) {
    Feed f = run_feed(self, file, 0, one);
    if (!f.ok) return f;
    cpu.push_back(f.cpu);
    if (f.sections - f.errors < worst.sections - worst.errors) worst = f;
  }
  worst.cpu = vyrbench::median(cpu);
  return worst;
}

// The median of kRounds of ffmpeg's CPU times on `file`, or -1.
double ffmpeg_median(const std::string& file, bool one) {
  std::vector<double> cpu;
  for (int round = 0; round < kRounds; ++round) {
    const double t = ffmpeg_cpu_seconds(file, one);
    if (t < 0) return -1;
    cpu.push_back(t);
  }
  return vyrbench::median(cpu);
}

// The margin: the stream once and the long loop, each side the median of
// its runs, free or held to one processor.
struct Margin {
  Feed one, many;
  double peer_one = -1, peer_many = -1;
  bool ok() const { return one.ok && many.ok && peer_one >= 0 && peer_many >= 0; }
  double extra() const { return static_cast<double>(many.packets - one.packets); }
  double ours_us() const { return (many.cpu - one.cpu) / extra() * 1e6; }
  double peer_us() const { return (peer_many - peer_one) / extra() * 1e6; }
};

Margin measure_margin(const std::string& self, const std::string& file, const std::string& long_loop, bool one) {
  Margin m;
  m.one = median_run(self, file, one);
  m.many = median_run(self, long_loop, one);
  m.peer_one = ffmpeg_median(file, one);
  m.peer_many = ffmpeg_median(long_loop, one);
  return m;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--feed") return feed_process(argv[2], std::atof(argv[3]));
  const std::string file = std::string(VYR_DATA_DIR) + "/ts/atsc-av-psip.ts";
  std::string self = "/proc/self/exe";
  char exe[4096] = {};
  if (ssize_t n = readlink(self.c_str(), exe, sizeof exe - 1); n > 0) self = exe;
  char folder[] = "/tmp/fe_path_bench.XXXXXX";
  if (!mkdtemp(folder)) return 1;
  const std::string looped = std::string(folder) + "/looped.ts", long_loop = std::string(folder) + "/long.ts";
  constexpr int kCopies = 20, kMarginCopies = 200;
  constexpr uint32_t kSectionsPerCopy = 95;  // PAT and the three PSIP tables of the file
  const auto write_loop = [&file](const std::string& path, int copies) {
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Each copy's PCRs go on from the last copy's, so the stream plays on
    // at its own rate for the whole loop.
    const size_t n = bytes.size() / 188;
    auto pcr_at = [&bytes](size_t k, uint64_t* v) {
      const auto* p = reinterpret_cast<const uint8_t*>(bytes.data()) + 188 * k;
      if (p[0] != 0x47 || !(p[3] & 0x20) || p[4] < 7 || !(p[5] & 0x10)) return false;
      const uint64_t base =
          uint64_t{p[6]} << 25 | uint64_t{p[7]} << 17 | uint64_t{p[8]} << 9 | uint64_t{p[9]} << 1 | p[10] >> 7;
      *v = base * 300 + ((p[10] & 1u) << 8 | p[11]);
      return true;
    };
    size_t first_k = n, last_k = 0;
    uint64_t first = 0, last = 0;
    for (size_t k = 0; k < n; ++k) {
      uint64_t v = 0;
      if (!pcr_at(k, &v)) continue;
      if (first_k == n) first_k = k, first = v;
      last_k = k;
      last = v;
    }
    const double per_packet =
        last_k > first_k ? static_cast<double>(last - first) / static_cast<double>(last_k - first_k) : 0;
    const uint64_t span = static_cast<uint64_t>(static_cast<double>(last - first) +
                                                per_packet * static_cast<double>(n - (last_k - first_k)));
    // A PES header's PTS and DTS go on by the copies' span too (90 kHz), so
    // that the looped stream's time stamps rise as its clock does.
    const auto shift_pes = [](uint8_t* p, uint64_t ticks) {
      if (!(p[1] & 0x40) || !(p[3] & 0x10)) return;  // no PES starts here, or no payload
      const size_t at = p[3] & 0x20 ? 5u + p[4] : 4u;
      if (at + 19 > 188) return;
      uint8_t* h = p + at;
      if (h[0] != 0 || h[1] != 0 || h[2] != 1 || (h[6] & 0xC0) != 0x80) return;
      const uint8_t flags = h[7] >> 6;
      for (int field = 0; field < (flags == 3 ? 2 : flags == 2 ? 1 : 0); ++field) {
        uint8_t* t = h + 9 + 5 * field;
        uint64_t v = static_cast<uint64_t>((t[0] >> 1) & 7u) << 30 | uint64_t{t[1]} << 22 |
                     static_cast<uint64_t>(t[2] >> 1) << 15 | uint64_t{t[3]} << 7 | static_cast<uint64_t>(t[4] >> 1);
        v = (v + ticks) & ((uint64_t{1} << 33) - 1);
        t[0] = static_cast<uint8_t>((t[0] & 0xF1) | ((v >> 29) & 0x0E));
        t[1] = static_cast<uint8_t>(v >> 22);
        t[2] = static_cast<uint8_t>(((v >> 14) & 0xFE) | 1);
        t[3] = static_cast<uint8_t>(v >> 7);
        t[4] = static_cast<uint8_t>(((v << 1) & 0xFE) | 1);
      }
    };
    std::ofstream out(path, std::ios::binary);
    for (int i = 0; i < copies; ++i) {
      std::string copy = bytes;
      for (size_t k = 0; k < n; ++k) {
        auto* packet = reinterpret_cast<uint8_t*>(copy.data()) + 188 * k;
        if (packet[0] == 0x47) shift_pes(packet, span * static_cast<uint64_t>(i) / 300);
        uint64_t v = 0;
        if (!pcr_at(k, &v)) continue;
        v += span * static_cast<uint64_t>(i);
        const uint64_t base = (v / 300) & ((uint64_t{1} << 33) - 1), ext = v % 300;
        auto* p = reinterpret_cast<uint8_t*>(copy.data()) + 188 * k;
        p[6] = static_cast<uint8_t>(base >> 25);
        p[7] = static_cast<uint8_t>(base >> 17);
        p[8] = static_cast<uint8_t>(base >> 9);
        p[9] = static_cast<uint8_t>(base >> 1);
        p[10] = static_cast<uint8_t>((base & 1) << 7 | (p[10] & 0x7E) | ext >> 8);
        p[11] = static_cast<uint8_t>(ext);
      }
      out.write(copy.data(), static_cast<std::streamsize>(copy.size()));
    }
    return static_cast<bool>(out);
  };
  if (!write_loop(looped, kCopies) || !write_loop(long_loop, kMarginCopies)) {
    std::printf("the looped streams could not be written in %s\n", folder);
    std::remove(looped.c_str());
    std::remove(long_loop.c_str());
    rmdir(folder);
    return 1;
  }
  int status = 0;
  g_one_processor = first_processor();
  const Margin free = measure_margin(self, file, long_loop, false), held = measure_margin(self, file, long_loop, true);
  const Feed real1 = run_feed(self, file, 1), real10 = run_feed(self, looped, 10),
             real100 = run_feed(self, looped, 100);
  std::remove(looped.c_str());
  std::remove(long_loop.c_str());
  rmdir(folder);
  if (!free.ok() || !held.ok() || !real1.ok || !real10.ok || !real100.ok) {
    std::printf("a run failed (ours %d %d %d %d %d %d %d, ffmpeg %.3f %.3f %.3f %.3f)\n", free.one.ok, free.many.ok,
                held.one.ok, held.many.ok, real1.ok, real10.ok, real100.ok, free.peer_one, free.peer_many,
                held.peer_one, held.peer_many);
    return 1;
  }
  const Feed& one = free.one;
  const double bits_per_second = static_cast<double>(free.many.packets) * 188.0 * 8.0 / free.many.stream_seconds;
  std::printf("stream: %u packets (%.1f s at %.2f Mbit/s), looped %d times: %u packets (%.1f s)\n", one.packets,
              one.stream_seconds, bits_per_second / 1e6, kMarginCopies, free.many.packets, free.many.stream_seconds);
  std::printf("once: %u sections, %u with the error, PES %zu bytes\n", one.sections, one.errors, one.pes);
  for (const auto& [m, how] :
       {std::pair{&free, "free on every processor"}, std::pair{&held, "each held to processor "}}) {
    std::printf("%s%s: path %.4f s and %.4f s CPU; ffmpeg: %.4f s and %.4f s CPU\n", how,
                m == &held ? std::to_string(g_one_processor).c_str() : "", m->one.cpu, m->many.cpu, m->peer_one,
                m->peer_many);
    std::printf("  per packet at the margin: path %.3f us, ffmpeg %.3f us, path / ffmpeg = %.2f\n", m->ours_us(),
                m->peer_us(), m->ours_us() / m->peer_us());
    if (!(m->ours_us() > 0) || !(m->peer_us() > 0)) {
      std::printf("a margin that is not positive (path %.3f us, ffmpeg %.3f us): nothing was measured\n", m->ours_us(),
                  m->peer_us());
      return 1;
    }
  }
  // Before the player handed its packets over in blocks: 1.49 us a packet
  // (free on every processor).
  constexpr double kBeforeUs = 1.49;
  vyrbench::result("transport_path_per_packet", free.ours_us(), free.peer_us(), "us", "ours<=0.4,ratio<=2.5",
                   kBeforeUs);
  vyrbench::result("transport_path_per_packet_one_processor", held.ours_us(), held.peer_us(), "us",
                   "ours<=0.4,ratio<=2.5");
  const double load = free.ours_us() * 1e-6 * kVsbBitsPerSecond / (188.0 * 8.0);
  std::printf("path at 19.39 Mbit/s: %.1f%% of one CPU\n", load * 100.0);
  if (one.sections != kSectionsPerCopy || one.errors != 0 || one.pes == 0) status = 1;
  struct Run {
    const char* what;
    const Feed& f;
    uint32_t copies;
  };
  uint32_t lost_anywhere = 0;
  for (const Run& r : {Run{"as fast as it goes", free.many, kMarginCopies},
                       Run{"on one processor", held.many, kMarginCopies}, Run{"at real time, once", real1, 1},
                       Run{"at 10x real time", real10, kCopies}, Run{"at 100x real time", real100, kCopies}}) {
    const uint32_t want = kSectionsPerCopy * r.copies;
    const uint32_t whole = r.f.sections - r.f.errors, lost = want > r.f.sections ? want - r.f.sections : 0;
    std::printf("sections %-18s: %u of %u whole, %u reported with the error, %u lost silently\n", r.what, whole, want,
                r.f.errors, lost);
    lost_anywhere += lost;
    if (lost) status = 1;
  }
  constexpr double kGoalUs = 0.4, kGoalRatio = 2.5;
  for (const auto& [m, how] : {std::pair{&free, "free"}, std::pair{&held, "on one processor"}}) {
    const bool met = m->ours_us() <= kGoalUs && m->ours_us() / m->peer_us() <= kGoalRatio && lost_anywhere == 0;
    std::printf("goal, %s: <= %.1f us a packet and <= %.1f x ffmpeg, no section lost: %s (%.3f us, %.2f x, %u lost)\n",
                how, kGoalUs, kGoalRatio, met ? "met" : "missed", m->ours_us(), m->ours_us() / m->peer_us(),
                lost_anywhere);
  }
  return status;
}
