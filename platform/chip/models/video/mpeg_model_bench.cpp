// Benchmark: the MPEG decoder model decoding the capture's video (the ATSC
// test stream's PID 0x31, looped 20 times: 1,800 pictures, a minute of
// stream) from its input FIFO into a frame store, beside ffmpeg decoding
// the same elementary stream with the same codec to nowhere (ffmpeg -threads
// 1 -c:v mpeg2video -i FILE -f null -), in one run. Both single-threaded,
// measured in CPU time (user and system); the ratio is the model's overhead
// (PES and start-code parsing, header registers, the tiled store, the CRC)
// over the codec itself. The same library's decode of the same pictures
// in this process is printed too: the host's ffmpeg is the 64-bit build,
// the model's codec the 32-bit one.
//
// The model runs as a minimal host drives it: every header is acknowledged
// and its picture ordered into the next of three buffers, while the board
// clock moves a millisecond at a time.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "hwaccess/uapi/vyr_strmif.h"
#include "hwaccess/uapi/vyr_vdc.h"
#include "platform/chip/chip.h"
#include "platform/chip/models/chip_blocks.h"
#include "platform/chip/models/video/mpeg_model.h"
#include "platform/chip/models/system/strmif_model.h"
#include "platform/clock/clock.h"
#include "platform/codec/codec.h"
#include "platform/shared/shared.h"
#include "platform/testing/ts_payload.h"
#include "platform/testing/bench_result.h"

namespace {

using namespace vyrvdc;

constexpr uint32_t kLoops = 20;
constexpr uint32_t kRing = 0x01000000, kLuma = 0x02000000, kChroma = 0x02400000;
constexpr uint32_t kWriter = 20, kReader = 21, kPitch = 768, kLines = 480, kBuffers = 3;

double process_cpu_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// ffmpeg's CPU time (user + system) for one decode of the file, or -1.
double ffmpeg_cpu_seconds(const std::string& file) {
  const pid_t pid = fork();
  if (pid == 0) {
    execlp("ffmpeg", "ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-threads", "1", "-c:v", "mpeg2video",
           "-i", file.c_str(), "-f", "null", "-", static_cast<char*>(nullptr));
    _exit(127);
  }
  if (pid < 0) return -1;
  int status = 0;
  rusage ru{};
  if (wait4(pid, &status, 0, &ru) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
         static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) * 1e-6;
}

// The host codec alone on the same pictures, in this process (the same
// 32-bit library the model decodes with): each unit from the headers after
// a picture's slices to the end of its own slices.
double codec_cpu_seconds(const std::vector<uint8_t>& es, uint32_t* frames) {
  const std::vector<size_t> cuts = tsdata::picture_units(es);
  *frames = 0;
  const double cpu0 = process_cpu_seconds();
  codec::VideoFrame f;
  for (size_t k = 0; k + 1 < cuts.size(); ++k) {
    if (codec::video_decode(3, 1, es.data() + cuts[k], static_cast<uint32_t>(cuts[k + 1] - cuts[k]), &f) == 1)
      ++*frames;
  }
  const double t = process_cpu_seconds() - cpu0;
  codec::video_release(3);
  return t;
}

}  // namespace

int main() {
  const std::string file = std::string(VYR_DATA_DIR) + "/ts/atsc-av-psip.ts";
  const std::vector<uint8_t> one = tsdata::ts_payload(file, 0x31);
  if (one.empty()) {
    std::fprintf(stderr, "no video in %s\n", file.c_str());
    return 1;
  }
  std::vector<uint8_t> pes;
  for (uint32_t k = 0; k < kLoops; ++k) pes.insert(pes.end(), one.begin(), one.end());
  // A sequence end closes the last picture; stuffing follows for the prefetch.
  const uint8_t end[] = {0, 0, 1, 0xE0, 0, 0, 0x80, 0, 0, 0, 0, 1, 0xB7};
  pes.insert(pes.end(), end, end + sizeof end);
  pes.insert(pes.end(), 4096, 0);
  const std::vector<uint8_t> es = tsdata::video_es(pes);
  char dir[] = "/tmp/mpeg_bench_XXXXXX";
  if (!mkdtemp(dir)) return 1;
  const std::string es_file = std::string(dir) + "/video.m2v";
  {
    std::ofstream out(es_file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(es.data()), static_cast<std::streamsize>(es.size()));
  }

  if (hs::share_kernel_globals() != 0 || hs::arena_init(16u << 20) != 0) return 1;
  pc::power_on();
  pc::use_manual();
  chip::Config config;
  if (chip::create(config) != 0) return 1;
  if (pes.size() > 0x00800000) return 1;
  std::memcpy(chip::kernel_view(kRing, static_cast<uint32_t>(pes.size())), pes.data(), pes.size());
  const uint32_t ring_end = kRing + 0x00800000;
  const uint32_t w[8] = {kRing + static_cast<uint32_t>(pes.size()),
                         vyrsi::kC2S,
                         kReader << 25 | vyrsi::kLinkEnable,
                         kRing,
                         ring_end,
                         0,
                         0,
                         0};
  const uint32_t r[8] = {kRing, 0, kWriter << 25 | vyrsi::kLinkEnable, kRing, ring_end, 0, 0, 0};
  chip::strmif::set_live(kWriter, w);
  chip::strmif::set_live(kReader, r);
  chip::reg_write(VyrSiEnableReg(kReader), VyrSiElementBit(kWriter) | VyrSiElementBit(kReader));
  chip::reg_write(0x3428, kReader);
  const uint32_t b = block(0);
  chip::reg_write(b + kRegLumaBase, kLuma);
  chip::reg_write(b + kRegChromaBase, kChroma);
  chip::reg_write(b + kRegConfig, kConfigTilingA | (kPitch / 64) << 8 | kLines / 16);

  const uint32_t pictures = 90 * kLoops;
  uint32_t headers = 0, decoded = 0;
  const double cpu0 = process_cpu_seconds();
  chip::reg_write(b + kRegControl, kControlEnable);
  for (uint64_t ms = 0; decoded < pictures && ms < 600000; ++ms) {
    pc::advance(1000000);
    const uint32_t status = chip::reg_read(b + kRegIntStatus);
    if (status & kIntPictureDecoded) ++decoded;
    if (status & kIntPictureHeader) ++headers;
    chip::reg_write(b + kRegIntStatus, status);
    if (status & kIntPictureHeader)
      chip::reg_write(b + kRegBufferControl, kBufferDecode | ((headers - 1) % kBuffers) << 8 | 3u << 24);
  }
  const double ours = process_cpu_seconds() - cpu0;
  const chip::mpeg::MpegModelStats st = chip::mpeg::stats(0);
  chip::destroy();
  uint32_t codec_frames = 0;
  const double codec_alone = codec_cpu_seconds(es, &codec_frames);
  const double peer = ffmpeg_cpu_seconds(es_file);
  std::system(("rm -rf '" + std::string(dir) + "'").c_str());

  const double seconds = pictures * 1001.0 / 30000.0;
  std::printf("stream: %u pictures of 720 x 480 (%.1f s), %zu PES bytes\n", pictures, seconds, pes.size());
  std::printf("model:  %.3f s CPU, %u headers, %u decoded, %u stored\n", ours, headers, st.decoded, st.stored);
  std::printf("codec:  %.3f s CPU for %u pictures (the model's 32-bit libavcodec alone); model / codec = %.2f\n",
              codec_alone, codec_frames, ours / codec_alone);
  vyrbench::result("mpeg_model_vs_codec", ours, codec_alone, "s_cpu");
  if (peer < 0) {
    std::printf("ffmpeg: did not run\n");
    return 1;
  }
  std::printf("ffmpeg: %.3f s CPU; model / ffmpeg = %.2f\n", peer, ours / peer);
  vyrbench::result("mpeg_model_vs_ffmpeg", ours, peer, "s_cpu");
  return decoded == pictures && st.stored == pictures ? 0 : 1;
}
