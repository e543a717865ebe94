// Benchmark: the digital path from the tuned channel's packets to the
// delivered sections and PES bytes, against ffmpeg remuxing the same file
// to nowhere (ffmpeg -i FILE -map 0 -c copy -f null -), in one run.
//
// The front end tunes the test stream's source and locks; then the manual
// clock moves the whole stream's length at once, so the feeder's pacing
// holds no packet back and the path runs as fast as it can. Both sides are
// measured in CPU time (user and system) and given per second of stream,
// and the path's load at 8-VSB's 19.39 Mbit/s follows from its rate.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <string>
#include <thread>

#include "hwaccess/testing/test_machine.h"
#include "platform/chip/models/rf_model.h"
#include "platform/chip/models/tsp_packet_model.h"
#include "platform/clock/clock.h"
#include "platform/testing/standin.h"
#include "tvapp/chiplib/core/vyrcore_init.h"
#include "tvapp/chiplib/frontend/fe/fe_path_testing.h"
#include "tvapp/chiplib/os/os_device.h"
#include "tvapp/chiplib/os/os_sync.h"

namespace {
uint64_t g_stamp = 0;
}
VYR_STANDIN(uint64_t, FwHkdReadTimestamp, (HwlProcessContext*)) { return g_stamp += 810; }

namespace {

constexpr double kVsbBitsPerSecond = 19.39e6;
std::atomic<bool> g_clock_follows{true};

void sleeper(uint32_t us) {
  if (g_clock_follows) pc::advance(static_cast<uint64_t>(us) * 1000u);
  std::this_thread::sleep_for(std::chrono::microseconds(g_clock_follows ? 20 : 1000));
}

double process_cpu_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// ffmpeg's CPU time (user + system) for one remux of the file, or -1.
double ffmpeg_cpu_seconds(const std::string& file) {
  const pid_t pid = fork();
  if (pid == 0) {
    execlp("ffmpeg", "ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-i", file.c_str(), "-map", "0",
           "-c", "copy", "-f", "null", "-", static_cast<char*>(nullptr));
    _exit(127);
  }
  if (pid < 0) return -1;
  int status = 0;
  rusage ru{};
  if (wait4(pid, &status, 0, &ru) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
         static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) * 1e-6;
}

}  // namespace

int main() {
  const std::string file = std::string(VYR_DATA_DIR) + "/ts/atsc-av-psip.ts";
  VyrCore_HostSetSleeper(sleeper);
  vyrtest::MachineOptions o;
  o.manual_clock = true;
  o.tspf_microcode = VYR_TSPF_MICROCODE;
  auto machine = std::make_unique<vyrtest::TestMachine>(o);
  if (!machine->ok() || machine->load_result() != 0) {
    std::fprintf(stderr, "the host machine did not start\n");
    return 1;
  }
  fepath::Rig rig;
  std::string why;
  rfmodel::RfSource s = {};
  s.frequency_hz = 57000000;
  s.format = 2;
  std::snprintf(s.ts_file, sizeof s.ts_file, "%s", file.c_str());
  s.snr_tenths_db = 300;
  s.agc = 0x4000;
  rfmodel::add_source(s);
  int status = 0;
  if (rig.open(&why) != 0 || rig.tune(57000, &why) != 0) {
    std::fprintf(stderr, "set-up failed: %s\n", why.c_str());
    status = 1;
  } else if (!rig.wait_events(2, 60) || rig.events().back() != 4) {
    std::fprintf(stderr, "no lock\n");
    status = 1;
  } else {
    g_clock_follows = false;  // the status thread idles; the clock moves below only
    const uint32_t packets = tspmodel::packet_count(tspmodel::kPortB);
    const double stream_seconds =
        static_cast<double>(tspmodel::due_ns(tspmodel::kPortB, packets - 1) - tspmodel::due_ns(tspmodel::kPortB, 0)) *
        1e-9;
    const uint32_t sections_before = rig.section_count();
    const double cpu0 = process_cpu_seconds();
    const auto wall0 = std::chrono::steady_clock::now();
    pc::advance(static_cast<uint64_t>((stream_seconds + 1.0) * 1e9));
    // Sections go out on the interrupt queue's thread: wait for the last.
    const uint32_t want = 95;  // PAT and the three PSIP tables of the file
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (rig.section_count() - sections_before < want && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    const double ours = process_cpu_seconds() - cpu0;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    const size_t video = fepath::Rig::drain(rig.video()).size(), audio = fepath::Rig::drain(rig.audio()).size();
    const uint32_t got = rig.section_count() - sections_before;
    const double peer = ffmpeg_cpu_seconds(file);
    const double bits_per_second = static_cast<double>(packets) * 188.0 * 8.0 / stream_seconds;
    const double ours_per_s = ours / stream_seconds;
    std::printf("stream: %u packets, %.3f s at %.2f Mbit/s; delivered %u sections, PES %zu + %zu bytes\n", packets,
                stream_seconds, bits_per_second / 1e6, got, video, audio);
    std::printf("path:   %.4f s CPU (%.4f s wall), %.4f s CPU per s of stream\n", ours, wall, ours_per_s);
    if (peer >= 0) {
      std::printf("ffmpeg: %.4f s CPU, %.4f s CPU per s of stream; path / ffmpeg = %.2f\n", peer, peer / stream_seconds,
                  ours / peer);
    } else {
      std::printf("ffmpeg: did not run\n");
    }
    const double load = ours_per_s * kVsbBitsPerSecond / bits_per_second;
    std::printf("path at 19.39 Mbit/s: %.1f%% of one CPU (%s)\n", load * 100.0,
                load < 0.5 ? "keeps up with room to spare" : "too slow");
    if (got != want || video == 0 || audio == 0 || load >= 0.5) status = 1;
  }
  rig.close();
  tspmodel::stop();
  while (HwlProcessContextTable[0]) HwlClose(HwlProcessContextTable[0]);
  VyrCore_Terminate();
  Os_Initialize(0);
  VyrCore_HostForgetCore();
  VyrCore_HostSetSleeper(nullptr);
  machine.reset();
  return status;
}
