// The caption decoder on a generated transport stream: the test-only
// generator (testing/gen_caption_stream.py) writes a CEA-708 script for
// services 1 and 2 and CEA-608 pairs as A/53 cc_data after each picture
// header of testdata/ts/atsc-av-psip.ts's video and remuxes it. The stream
// plays into port B through the demultiplexer's PID filter and a
// stream-interface FIFO into video decoder 0, whose model parses each
// picture's user data into its FIFO; the decoder host writes the records
// into the caption decoder's user-data buffer and reports them and the
// pictures shown. The captions of service 1 are compared line for line
// with Debian zvbi's zvbi-atsc-cc on the same stream. The same user data,
// taken from the stream's video by the test and queued as the video
// decoder writes it, is checked the same way.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "hwaccess/hkd/frame/dlm.h"
#include "hwaccess/hkd/frame/hkd_neighbours.h"
#include "hwaccess/hkd/testing/display_refresh.h"
#include "hwaccess/lld/lld_device.h"
#include "hwaccess/lld/lld_os.h"
#include "platform/board/board_clock.h"
#include "platform/chip/chip.h"
#include "platform/chip/models/intc_model.h"
#include "platform/chip/models/mpeg_model.h"
#include "platform/chip/models/tsp_packet_model.h"
#include "platform/clock/clock.h"
#include "platform/kernel/hostkernel.h"
#include "platform/steps/step_journal.h"
#include "tvapp/TMW/ADCC/adcc_testing.h"
#include "tvapp/TMW/ADCC/decode/adccDecode_testing.h"
#include "tvapp/TMW/DMX/dmx.h"
#include "tvapp/chiplib/fw/hwl_context.h"
#include "tvapp/chiplib/os/os_memory.h"
#include "tvapp/chiplib/transport/si/hwl_si.h"
#include "tvapp/chiplib/transport/tspf/hwl_tspf.h"
#include "tvapp/chiplib/transport/tspf/tspf_testing.h"
#include "tvapp/chiplib/transport/vdc/hwl_vdc.h"
#include "tvapp/chiplib/transport/vdc/vdc_internal.h"

namespace {

std::vector<uint8_t> read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

std::vector<std::string> read_lines(const std::string& path) {
  std::ifstream f(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(f, line);) {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

bool run(const std::string& command) { return std::system(command.c_str()) == 0; }

// A window's rows as text, blank rows left out.
std::vector<std::string> text_of(const AdccWindow* w) {
  std::vector<std::string> rows;
  if (!w) return rows;
  for (std::string r : adcctest::rows_of(w)) {
    for (char& c : r) {
      if (c == '.') c = ' ';
    }
    while (!r.empty() && r.back() == ' ') r.pop_back();
    if (!r.empty()) rows.push_back(r);
  }
  return rows;
}

// Display 0's vertical blank on the board clock while the decoder plays.
std::atomic<bool> g_vblanks{false};
std::atomic<uint64_t> g_next_vblank{0};
constexpr uint64_t kRefreshNs = 16683333;  // 59.94 Hz
uint64_t vblank_next(void*) {
  if (!g_vblanks.load()) return UINT64_MAX;
  const uint64_t now = pc::now_ns(), next = g_next_vblank.load();
  return next < now ? now : next;
}
void vblank_on_time(void*, uint64_t now) {
  while (g_vblanks.load() && now >= g_next_vblank.load()) {
    g_next_vblank += kRefreshNs;
    chip::intc::set_status(chip::intc::kGenIntStatus, 1);
  }
}

// The digital video path of the stream: port B into the demultiplexer's
// pipe, the video PID's filter into a stream-interface FIFO that video
// decoder 0 (the caption decoder's observer name) reads, the frame store,
// and display 0's vertical blank at 59.94 Hz on the board clock so that
// play control shows the pictures. The kernel's overlay engine is not
// built: overlay 0 on display 0 shows decoder 0 through the display list
// directly, and the decoder's start and stop go to the decoder host
// without the chip library's overlay check. The path is set up once for
// the binary and taken down at its end; each play starts the decoder
// (which looks for a sequence header) and stops it, as a channel change
// does.
class VideoPath {
 public:
  static constexpr uint32_t kFifoName = 90;
  static constexpr uint32_t kFifoBytes = 1u << 20;

  static VideoPath& get() {
    static VideoPath p;
    return p;
  }

  int open(uint32_t video_pid) {
    if (context_) return 0;
    int r = Hwl_Open(0, &context_);
    if (!r) r = DMX_Open(0, &dmx_, 1, 2, 1);
    chip::reg_poke(0x7AD4, 1);  // the transport processor's interrupts reach the driver
    const uint32_t settings[DMX_SETTINGS_WORDS] = {1, 1, 1, 1, 1, 1, 1, 1, 0, 8};
    if (!r) r = DMX_SetInputSettings(dmx_, settings);
    if (!r) r = DMX_OpenDescrambler(dmx_, 0, 0, HWL_STREAM_PES, &filter_, nullptr);
    int exists = 0;
    if (!r) r = HwlVdc_Open(&vdc_, context_, HWL_VDC_OBSERVER_0, HWL_MODE_SHARED, &exists);
    HwlVdcPictureBuffers store = {3, 720, 480, 720, 480, 0, 0};
    uint32_t alignment = 0, channel = 1, offset = 0;
    if (!r) r = HwlVdc_GetFrameStoreSize(vdc_, &store, &store.size, &alignment);
    if (!r) {
      store_ = VyrCore_VideoMemAlloc(0, &channel, store.size, alignment, &offset, 3);
      store.base = offset;
      if (!store_) r = -1;
    }
    if (!r) r = HwlVdc_SetPictureBuffersConfig(vdc_, &store);
    uint32_t si_exists = 0;
    if (!r) r = HwlSi_Open(&si_, context_, kFifoName, HWL_MODE_SHARED, &si_exists, HWL_SI_BUFFER_FIFO);
    if (!r) r = HwlSi_SetMemoryType(si_, HWL_SI_MEMORY_VIDEO);
    if (!r) {
      channel = 1;
      fifo_ = VyrCore_VideoMemAlloc(0, &channel, kFifoBytes, 128, &offset, 3);
      if (!fifo_) r = -1;
    }
    const HWL_SI_BUFFER_INFO buffer = {offset, kFifoBytes, 1, 1, -1};
    if (!r) r = HwlSi_AppendBuffer(si_, 1, &buffer);
    if (!r) r = HwlSi_Connect(si_, HWL_VDC, vdc_, 0);
    if (!r) r = DMX_ConnectPidFilter(dmx_, filter_, DMX_CONNECT_SI_BASE + 1, si_);
    if (!r) r = DMX_SetPidFilter(dmx_, filter_, video_pid, nullptr);
    if (!r) {
      HkCpu cpu;
      IntsOff off;
      r = static_cast<int>(hkdtest::vblank_with_refresh(&vyr_dev.info, 0));
      ovl_overlay_display[0] = 0;
      HKI_RouteDispList(&vyr_dev.info, 0, DLM_SOURCE_VDC, 0);
      HKI_EnableOverlay(&vyr_dev.info, 0, 1);
    }
    if (!r) r = pc::add_listener({vblank_next, vblank_on_time, nullptr});
    if (!r) r = HwlSi_Start(si_);
    if (!r) r = DMX_StartPipe(dmx_, filter_);
    return r;
  }

  // The decoder starts and looks for a sequence header; the vertical
  // blank runs.
  int start() {
    g_next_vblank = pc::now_ns() + kRefreshNs;
    g_vblanks = true;
    VdcRecords records;
    int r = Vdc_Check(vdc_, &records);
    if (!r) r = Vdc_Send(records, VDC_START, HWL_VDC_IMMEDIATE);
    return r;
  }

  // The decoder stops; the host answers at a refresh, so the clock goes
  // on meanwhile.
  void stop() {
    VdcRecords records;
    if (vdc_ && Vdc_Check(vdc_, &records) == 0) {
      std::atomic<bool> done{false};
      std::thread stopper([&] {
        Vdc_SendReceive(records, VDC_STOP_PLAYBACK, 0, nullptr, 0, 5000);
        done = true;
      });
      while (!done.load()) {
        board::settle();
        pc::advance(kRefreshNs / 4);
      }
      stopper.join();
    }
    g_vblanks = false;
  }

  HWL_HANDLE decoder() const { return vdc_; }

  void close() {
    if (!context_) return;
    if (si_) {
      HwlSi_Stop(si_);
      if (dmx_) DMX_DisconnectPidFilter(dmx_, filter_, HWL_SI, si_);
      HwlSi_Disconnect(si_, HWL_VDC, vdc_);
      HwlSi_Close(si_);
    }
    if (vdc_) HwlVdc_Close(vdc_);
    if (dmx_) {
      if (filter_) DMX_ClosePidFilters(dmx_, filter_);
      DMX_Close(dmx_);
    }
    if (fifo_) VyrCore_VideoMemFree(0, fifo_);
    if (store_) VyrCore_VideoMemFree(0, store_);
    HwlClose(context_);
    context_ = nullptr;
    dmx_ = 0;
    filter_ = si_ = vdc_ = nullptr;
    fifo_ = store_ = nullptr;
  }

 private:
  HwlProcessContext* context_ = nullptr;
  uint32_t dmx_ = 0;
  HWL_HANDLE filter_ = nullptr, si_ = nullptr, vdc_ = nullptr;
  void* fifo_ = nullptr;
  void* store_ = nullptr;
};

// Takes the path down before the binary's machine goes (environments end
// in the reverse order of their registration, the machine's first).
class VideoPathEnvironment : public ::testing::Environment {
 public:
  void TearDown() override { VideoPath::get().close(); }
};
::testing::Environment* const g_video_path = ::testing::AddGlobalTestEnvironment(new VideoPathEnvironment);

class CaptionStream : public adcctest::Captions {
 protected:
  void SetUp() override {
    Captions::SetUp();
    dir_ = testing::TempDir() + "adcc_stream_" + std::to_string(getpid()) + "/";
    ASSERT_TRUE(run("mkdir -p " + dir_));
    ts_ = dir_ + "captions.ts";
    ASSERT_TRUE(
        run(std::string(VYR_PYTHON3) + " " + VYR_CAPTION_GENERATOR + " " + VYR_DATA_DIR + "/ts/atsc-av-psip.ts " + ts_))
        << "the generator";
    const std::string es = dir_ + "video.m2v";
    ASSERT_TRUE(run("ffmpeg -v error -y -i " + ts_ + " -map 0:v -c copy -f mpeg2video " + es));
    pictures_ = adcctest::picture_user_data(read_file(es));
    ASSERT_EQ(pictures_.size(), 90u);
  }
  void TearDown() override {
    run("rm -rf " + dir_);
    Captions::TearDown();
  }

  // Plays every picture through an instance showing the 708 service; the
  // window's rows each time the caption is cleared.
  std::vector<std::string> play(uint32_t service, uint32_t window_id) {
    const uint32_t h = open(0, 0);
    AdccInstance* inst = instance(h);
    EXPECT_NE(inst, nullptr);
    if (!inst) return {};
    inst->selected_708 = static_cast<uint8_t>(service);
    EXPECT_EQ(start(h, 0), 0);
    EXPECT_EQ(adcc_decode_render_on(inst), 0);
    EXPECT_EQ(adcc_decode_set_frame_rate(inst, 4), 0);  // 29.97 Hz
    std::vector<std::vector<uint8_t>> records;
    std::vector<std::string> shown, lines;
    uint32_t pts = 129003;
    adcc_user_data_notice(inst, 1, pts - 3003);
    for (size_t k = 0; k < pictures_.size(); ++k, pts += 3003) {
      records.push_back(adcctest::user_data_record(pictures_[k], pts, {static_cast<uint32_t>(k), 3, 0, 0}));
      adcc_queue_record(inst, records.back().data(), static_cast<uint32_t>(records.back().size()), false);
      adcc_user_data_notice(inst, 1, pts);  // the picture is shown
      AdccService* s = adccStream_GetService(inst, service);
      const std::vector<std::string> now = text_of(s ? s->windows[window_id] : nullptr);
      if (now.empty() && !shown.empty()) lines.insert(lines.end(), shown.begin(), shown.end());
      shown = now;
    }
    EXPECT_EQ(ADCC_Terminate(h), 0);
    return lines;
  }

  // Plays the stream through the transport path and the video decoder's
  // model into an instance showing the 708 service, the clock moving 2 ms
  // a step with every thread settled between steps; the window's rows
  // each time the caption is cleared.
  std::vector<std::string> play_stream(uint32_t service, uint32_t window_id) {
    // The picture's decoder is open before the captions start, as the
    // stream manager's is.
    VideoPath& path = VideoPath::get();
    tspftest::set_stamp(tspftest::Stamp::kAdvance);  // the processor's busy waits end
    EXPECT_EQ(path.open(0x100), 0);                  // ffmpeg's video PID of the remuxed stream
    tspftest::set_stamp(tspftest::Stamp::kReal);
    const uint32_t h = open(0, 0);
    AdccInstance* inst = instance(h);
    EXPECT_NE(inst, nullptr);
    if (!inst) return {};
    inst->selected_708 = static_cast<uint8_t>(service);
    EXPECT_EQ(start(h, 0), 0);
    EXPECT_EQ(adcc_decode_render_on(inst), 0);
    EXPECT_EQ(adcc_decode_set_frame_rate(inst, 4), 0);  // 29.97 Hz
    const uint32_t stored_before = chip::mpeg::stats(0).stored;
    EXPECT_EQ(path.start(), 0);
    EXPECT_TRUE(chip::tsp_packet::play(chip::tsp_packet::kPortB, ts_.c_str()));
    const uint32_t packets = chip::tsp_packet::packet_count(chip::tsp_packet::kPortB);
    std::vector<std::string> shown, lines;
    uint64_t end_ns = 0;
    for (int step = 0; step < 10000; ++step) {
      pc::advance(2'000'000);
      board::settle();
      if (!adcc_decode_take(inst->decode)) {
        ADD_FAILURE() << "the decodeLock";
        break;
      }
      AdccService* s = adccStream_GetService(inst, service);
      const std::vector<std::string> now = text_of(s ? s->windows[window_id] : nullptr);
      adcc_decode_give(inst->decode);
      if (now.empty() && !shown.empty()) lines.insert(lines.end(), shown.begin(), shown.end());
      shown = now;
      // Half a second more once the last packet went in and the last
      // picture but one was stored.
      if (!end_ns && chip::tsp_packet::packets_played(chip::tsp_packet::kPortB) == packets &&
          chip::mpeg::stats(0).stored - stored_before >= 89) {
        end_ns = pc::now_ns() + 500'000'000;
      }
      if (end_ns && pc::now_ns() >= end_ns) break;
    }
    EXPECT_NE(end_ns, 0u) << "played " << chip::tsp_packet::packets_played(chip::tsp_packet::kPortB) << " of "
                          << packets << " packets, stored " << chip::mpeg::stats(0).stored - stored_before
                          << " pictures"
                          << " starts " << chip::mpeg::stats(0).starts << " headers " << chip::mpeg::stats(0).pictures
                          << " decoded " << chip::mpeg::stats(0).decoded;
    EXPECT_EQ(chip::mpeg::stats(0).user_data_lost, 0u);
    EXPECT_EQ(inst->decode->queue_dropped, 0u);
    chip::tsp_packet::stop_playing(chip::tsp_packet::kPortB);
    path.stop();
    EXPECT_EQ(ADCC_Terminate(h), 0);
    // The decoder the picture keeps open writes no more records into the
    // caption decoder's freed buffer.
    HwlVdcUserDataConfig left{};
    EXPECT_EQ(HwlVdc_GetUserDataConfig(path.decoder(), &left), 0);
    EXPECT_EQ(left.size, 0u) << "user-data reports off with the caption decoder's context";
    return lines;
  }

  // Service 1's captions as Debian zvbi's zvbi-atsc-cc prints them.
  void zvbi_service_one(std::vector<std::string>* lines) {
    const std::string conf = dir_ + "channels.conf", out = dir_ + "s1.txt";
    {
      std::ofstream(conf) << "TEST:57028615:8VSB:256:257:1\n";
    }
    ASSERT_TRUE(run("zvbi-atsc-cc --atsc -T -e " + conf + " -p -9 " + out + " TEST < " + ts_ + " > /dev/null 2>&1") ||
                !read_lines(out).empty())
        << "zvbi-atsc-cc (Debian zvbi)";
    *lines = read_lines(out);
    ASSERT_EQ(lines->size(), 6u) << "three captions of two rows";
  }

  std::string dir_, ts_;
  std::vector<std::vector<uint8_t>> pictures_;
};

TEST_F(CaptionStream, ServiceOneEqualsZvbiAtscCc) {
  std::vector<std::string> zvbi;
  ASSERT_NO_FATAL_FAILURE(zvbi_service_one(&zvbi));
  EXPECT_EQ(play(1, 0), zvbi);
}

// The whole way: transport path, the decoder model's parse of each
// picture's user data, the decoder host's records and reports, the
// caption decoder's ordering by the pictures shown.
TEST_F(CaptionStream, ServiceOnePlayedThroughTheTransportPathEqualsZvbiAtscCc) {
  std::vector<std::string> zvbi;
  ASSERT_NO_FATAL_FAILURE(zvbi_service_one(&zvbi));
  EXPECT_EQ(play_stream(1, 0), zvbi);
}

TEST_F(CaptionStream, ServiceTwoPlayedThroughTheTransportPathShowsItsScript) {
  // zvbi-atsc-cc of Debian prints no text of service 2; its captions are
  // the generator's script.
  const std::vector<std::string> expected = {"SERVICE TWO SAYS HI", "ROW TWO OF TWO", "   AND THREE", "TWO IS DONE"};
  EXPECT_EQ(play_stream(2, 1), expected);
}

TEST_F(CaptionStream, ServiceTwoShowsItsScript) {
  // zvbi-atsc-cc of Debian prints no text of service 2; its captions are
  // the generator's script.
  const std::vector<std::string> expected = {"SERVICE TWO SAYS HI", "ROW TWO OF TWO", "   AND THREE", "TWO IS DONE"};
  EXPECT_EQ(play(2, 1), expected);
}

TEST_F(CaptionStream, TheLine21PairsOfTheStreamReachTheLine21Decoder) {
  const uint32_t h = open(0, 0);
  AdccInstance* inst = instance(h);
  ASSERT_NE(inst, nullptr);
  ASSERT_EQ(start(h, 0), 0);
  ASSERT_EQ(adcc_decode_set_frame_rate(inst, 4), 0);
  steps::clear();
  for (size_t k = 0; k < pictures_.size(); ++k) {
    const std::vector<uint8_t> r = adcctest::user_data_record(pictures_[k], 0, {static_cast<uint32_t>(k), 3, 0, 0});
    EXPECT_EQ(adcc_parse_user_data(inst, inst->decode, r.data(), static_cast<uint32_t>(r.size())), 0) << k;
  }
  // Pictures 2-4 carry 0x14 0x20 twice, 'H' 'I', 0x14 0x2F twice (odd parity).
  EXPECT_EQ(steps::count("adcc_line21_decode"), 5u);
  steps::Entry e{};
  ASSERT_TRUE(steps::last("adcc_line21_decode", &e));
  EXPECT_EQ(e.words[1], 1u);
  EXPECT_EQ(e.words[2], 0x94u);
  EXPECT_EQ(e.words[3], 0x2Fu);
}

}  // namespace
